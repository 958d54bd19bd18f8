#include "editor/closefaces.h"

#include "core/framestate.h"
#include "editor/facepicking.h"
#include "editor/picking.h"
#include "editor/projection.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "modelling/orientedboxes.h"
#include "modelling/replicate.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <vector>

int TOGGLE_PAINTWEIGHTS = 0;

namespace {

bool held(char upper) { return TabKeys[(int)upper] || TabKeys[(int)upper + 32]; }

float dist2(const CVector& a, const CVector& b) { return vdist2(a, b); }

}  // namespace

void TagCloseToCloseFacesVertexSelect(CObject3D* o, int f, float r, float s) {
    if (!o || f < 0 || f >= o->nFaces) return;
    CVector V = vsub(Target, Camera);
    V.Normalise();
    CFace* F = o->Faces;
    const int nf = o->nFaces;
    for (int i = 0; i < nf; i++) F[i].tag = 0;
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
    const float r2 = r * r;
    const CVector G = vscale(vadd(vadd(F[f].p0->Stok, F[f].p1->Stok), F[f].p2->Stok), 1.0f / 3.0f);
    auto tagClose = [&](CFace& face) {
        for (CVertex* p : face.vp)
            if (dist2(p->Stok, G) < r2) p->tag = 1;
    };
    F[f].tag = 1;
    tagClose(F[f]);
    const bool Q = held('Q'), W = held('W'), X = held('X');
    CVector A = {0, 0, 0};
    if (Q) A = getAxeSelected(o);
    else ClearMappingPOB();
    const float T = Q ? 0.99f : 0.9985f;
    bool accepted = true;
    while (accepted) {
        accepted = false;
        for (int i = 0; i < nf; i++) {
            CFace& fi = F[i];
            if (fi.tag != 0) continue;
            bool nearby = dist2(fi.p0->Stok, G) < r2 || dist2(fi.p1->Stok, G) < r2 || dist2(fi.p2->Stok, G) < r2;
            if (W && vdot(fi.NormCalc, V) * s > 0) nearby = false;
            if (!nearby || (Q && std::fabs(vdot(fi.NormCalc, A)) < 0.5f)) continue;
            const int next[3] = {fi.f01, fi.f12, fi.f20};
            CVertex* const opposite[3] = {fi.p2, fi.p0, fi.p1};
            bool touching = false, joins = false;
            for (int k = 0; k < 3; k++) {
                const int n = next[k];
                if (n < 0 || n >= nf || F[n].tag != 1) continue;
                fi.tag = 1;
                touching = true;
                const CVector M = vscale(F[n].NormCalc, s);
                const bool convex = vdot(M, vsub(opposite[k]->Calc, F[n].p0->Calc)) < -SMALLF;
                const bool flat = vdot(M, fi.NormCalc) * s > T;
                joins = joins || convex || flat;
            }
            if (!touching) continue;
            if (X || joins) {
                tagClose(fi);
                accepted = true;
            } else {
                fi.tag = 0;
            }
        }
    }
    if (Q) {
        for (int i = 0; i < nf; i++) F[i].tag3 = (F[i].p0->tag || F[i].p1->tag || F[i].p2->tag) ? 1 : 0;
        for (int i = 0; i < nf; i++)
            if (F[i].tag3 == 1)
                for (CVertex* p : F[i].vp) p->tag = 1;
    }
}

void PaintBoneWeight(CObject3D* o, int vertex, int bone, float half, float mx, float my) {
    CVertex& v = o->Vertices[vertex];
    float& wa = v.Weights[0];
    float& wb = v.Weights[1];
    if ((int)v.Index[0] == bone) {
        if (wb < SMALLF) v.Index[1] = 0;
        return;
    }
    const double dx = (double)v.Stok2.x - mx, dy = (double)v.Stok2.y - my;
    double d = half > 0 ? std::sqrt(dx * dx + dy * dy) / half : 1.0;
    d = std::clamp(d, 0.0, 1.0);
    const float e = (float)(1.0 - d * d * d);
    wa -= e;
    wb += e;
    v.Index[1] = (unsigned short)bone;
    if (wa < 0) wa = 0;
    if (wb > 1) wb = 1;
    if (wb > wa) {
        std::swap(wa, wb);
        std::swap(v.Index[0], v.Index[1]);
    }
}

void DrawSelectClose() {
    if (TabKeys['=']) RADIUS_SELECT += 0.01f;
    if (TabKeys['-']) RADIUS_SELECT -= 0.01f;
    RADIUS_SELECT = std::max(0.1f, std::min(RADIUS_SELECT, 32.0f));
    CObject3D* o = CurrentObject();
    const int picked = GetFaceObjectMouse();
    if (!o || picked != Scene.CurrentWorldObject || picked < 0 || FACE < 0 || FACE >= o->nFaces) return;
    C3DAPI& R = Render;
    const WindowPoint P = ProjectToWindow(R, Pointer);
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    R.SetParams(1, 0);
    R.SetParams(6, 1);
    R.SetParams(21, 264);
    R.SetParams(21, 128);
    R.SetTexture(1026);
    const float distance = vsub(Pointer, Camera).Norme();
    const float B = distance > 0 ? 2.0f * R.Focal * RADIUS_SELECT / distance : 0.0f;
    const bool facing = held('W');
    R.Quad(P.x - B, P.y - B, 2 * B, 2 * B, 0, 0, 1, 1, 1, facing ? 0.0f : 1.0f, 0, 0.5f);
    R.SetParams(21, 265);
    R.SetParams(6, 0);
    R.SetParams(1, 1);
    const float s = TOGGLE_ADDED ? 1.0f : (o->Status > 0 ? -1.0f : 1.0f);
    TagCloseToCloseFacesVertexSelect(o, FACE, RADIUS_SELECT, s);
    if (Scene.VertexSelection)
        for (int i = 0; i < o->nFaces; i++)
            if (o->Faces[i].tag)
                for (CVertex* p : o->Faces[i].vp) p->tag = 1;
    R.SetTexture(1023);
    R.SetParams(4, 5);
    const float side = (float)R.GetHeight() * 0.0055555557f, halfSide = (float)R.GetHeight() * 0.0027777778f;
    // The vertices given a window position this frame: one at or behind the camera gets no
    // marker, and no weight from a position an earlier frame left.
    std::vector<int> placed;
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        if (!x.tag) continue;
        const WindowPoint p = ProjectToWindow(R, x.Calc, -0.1f);
        if (!p.front) continue;
        placed.push_back(v);
        x.Stok2 = vmake(p.x, p.y, 0);
        R.QuadZ(p.depth, 1, p.x - halfSide, p.y - halfSide, side, side, 0, 0, 1, 1, 1, 0, 0);
    }
    if (Bouton[0] != 1) return;
    if (TOGGLE_PAINTWEIGHTS) {
        for (int v : placed) PaintBoneWeight(o, v, SELECTED_TEMP_NODE, B, (float)xMouse, (float)yMouse);
    } else {
        const int flag = held('C') ? 0 : 1;
        for (int v = 0; v < o->nVertices; v++)
            if (o->Vertices[v].tag) o->Vertices[v].tag2 = flag;
    }
    Bouton[0] = 0;
}
