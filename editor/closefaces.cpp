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

namespace {

// The rule of one call: the start face's centroid, the radius, the keys' switches and the tests a
// face must pass to join the set through a tagged neighbour.
struct CloseRule {
    CObject3D* o;
    CFace* F;
    int nf;
    float r2, s, T;
    CVector G, V, A;
    bool Q, W, X;

    bool nearby(const CFace& f) const {
        return dist2(f.p0->Stok, G) < r2 || dist2(f.p1->Stok, G) < r2 || dist2(f.p2->Stok, G) < r2;
    }
    // Face i may join at all: a vertex within the radius, turned to the camera with W, the main
    // axis's test with Q.
    bool eligible(const CFace& fi) const {
        if (W && vdot(fi.NormCalc, V) * s > 0) return false;
        if (!nearby(fi)) return false;
        return !(Q && std::fabs(vdot(fi.NormCalc, A)) < 0.5f);
    }
    // Face i joins across its edge k from the tagged neighbour n: any edge with X, else a convex
    // or nearly flat one.
    bool joins(const CFace& fi, int k, const CFace& n) const {
        if (X) return true;
        CVertex* const opposite[3] = {fi.p2, fi.p0, fi.p1};
        const CVector M = vscale(n.NormCalc, s);
        return vdot(M, vsub(opposite[k]->Calc, n.p0->Calc)) < -SMALLF || vdot(M, fi.NormCalc) * s > T;
    }
    void tagClose(CFace& f) const {
        for (CVertex* p : f.vp)
            if (dist2(p->Stok, G) < r2) p->tag = 1;
    }
};

int neighbourAt(const CFace& f, int k) { return k == 0 ? f.f01 : k == 1 ? f.f12 : f.f20; }

// The faces as passes over the face array in index order until a pass accepts none.
void byPasses(const CloseRule& c) {
    CFace* F = c.F;
    for (bool accepted = true; accepted;) {
        accepted = false;
        for (int i = 0; i < c.nf; i++) {
            CFace& fi = F[i];
            if (fi.tag != 0 || !c.eligible(fi)) continue;
            bool touching = false, joins = false;
            for (int k = 0; k < 3; k++) {
                const int n = neighbourAt(fi, k);
                if (n < 0 || n >= c.nf || F[n].tag != 1) continue;
                fi.tag = 1;
                touching = true;
                joins = c.joins(fi, k, F[n]) || joins;
            }
            if (!touching) continue;
            if (joins) {
                c.tagClose(fi);
                accepted = true;
            } else {
                fi.tag = 0;
            }
        }
    }
}

// The same set by a flood from the start face: a face joins once one tagged neighbour lets it,
// and tags never go back, so the order of the visits does not change the set. Needs every link
// returned (i lists n whenever n lists i), which the caller checked.
void byFlood(const CloseRule& c, int start) {
    CFace* F = c.F;
    std::vector<int> todo = {start};
    while (!todo.empty()) {
        const int n = todo.back();
        todo.pop_back();
        for (int e = 0; e < 3; e++) {
            const int i = neighbourAt(F[n], e);
            if (i < 0 || F[i].tag != 0 || !c.eligible(F[i])) continue;
            for (int k = 0; k < 3; k++)
                if (neighbourAt(F[i], k) == n && c.joins(F[i], k, F[n])) {
                    F[i].tag = 1;
                    c.tagClose(F[i]);
                    todo.push_back(i);
                    break;
                }
        }
    }
}

// The set's rule and the cleared tags; false when the arguments name no face.
bool prepare(CObject3D* o, int f, float r, float s, CloseRule& c, bool* linksReturned) {
    if (!o || f < 0 || f >= o->nFaces) return false;
    c.o = o;
    c.F = o->Faces;
    c.nf = o->nFaces;
    c.V = vsub(Target, Camera);
    c.V.Normalise();
    *linksReturned = true;
    for (int i = 0; i < c.nf; i++) {
        CFace& fi = c.F[i];
        fi.tag = 0;
        for (int k = 0; k < 3; k++) {
            const int n = neighbourAt(fi, k);
            if (n == -1) continue;
            if (n < 0 || n >= c.nf || n == i) {
                *linksReturned = false;
                continue;
            }
            const CFace& g = c.F[n];
            if (g.f01 != i && g.f12 != i && g.f20 != i) *linksReturned = false;
        }
    }
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
    c.r2 = r * r;
    c.s = s;
    const CFace& start = c.F[f];
    c.G = vscale(vadd(vadd(start.p0->Stok, start.p1->Stok), start.p2->Stok), 1.0f / 3.0f);
    c.Q = held('Q');
    c.W = held('W');
    c.X = held('X');
    c.A = vmake(0, 0, 0);
    if (c.Q) c.A = getAxeSelected(o);
    else ClearMappingPOB();
    c.T = c.Q ? 0.99f : 0.9985f;
    c.F[f].tag = 1;
    c.tagClose(c.F[f]);
    return true;
}

void closeOverFaces(const CloseRule& c) {
    if (!c.Q) return;
    CFace* F = c.F;
    for (int i = 0; i < c.nf; i++) F[i].tag3 = (F[i].p0->tag || F[i].p1->tag || F[i].p2->tag) ? 1 : 0;
    for (int i = 0; i < c.nf; i++)
        if (F[i].tag3 == 1)
            for (CVertex* p : F[i].vp) p->tag = 1;
}

}  // namespace

void TagCloseToCloseFacesVertexSelect(CObject3D* o, int f, float r, float s) {
    CloseRule c;
    bool returned;
    if (!prepare(o, f, r, s, c, &returned)) return;
    if (returned) byFlood(c, f);
    else byPasses(c);
    closeOverFaces(c);
}

void TagCloseToCloseFacesByPasses(CObject3D* o, int f, float r, float s) {
    CloseRule c;
    bool returned;
    if (!prepare(o, f, r, s, c, &returned)) return;
    byPasses(c);
    closeOverFaces(c);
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
