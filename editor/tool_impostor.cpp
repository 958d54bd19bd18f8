#include "editor/tool_impostor.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/editmodes.h"
#include "editor/facepicking.h"
#include "editor/globals.h"
#include "editor/layout.h"
#include "editor/picking.h"
#include "editor/projection.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "mesh/vecops.h"
#include "modelling/autopatch.h"
#include "modelling/current.h"
#include "modelling/facetags.h"
#include "modelling/planecut.h"
#include "modelling/replicate.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int KEY_LEFT = 258, KEY_RIGHT = 259, KEY_PAGEUP = 300, KEY_PAGEDOWN = 301;
constexpr int KEY_LSHIFT = 329, KEY_LCONTROL = 332;
constexpr float PI = 3.14159265f;

// The patch texture: the selected entry of the texture strip, else the radial fade.
int patchTexture()
{
    if (SELECTED_TEXTURE >= 0 && SELECTED_TEXTURE < NBRE_TEXTURES_TRENDER && SELECTED_TEXTURE < 448)
        return CORRESPONDACE_TEXTURE[SELECTED_TEXTURE];
    return 1022;
}

void ring(const CVector& P, float alpha)
{
    const WindowPoint s = ProjectToWindow(Render, P);
    Render.Quad(s.x - 64, s.y - 64, 128, 128, 0, 0, 1, 1, 1, 1, 0, alpha);
}

// The frame start both brushes share: the keys, the current object, the pick and the ring. The
// object, or null when the frame ends here.
CObject3D* frameStart(int skip, bool quad)
{
    if (TabKeys[KEY_PAGEUP]) RADIUS_IMPOSTORS_PATCH += 0.01f;
    if (TabKeys[KEY_PAGEDOWN]) RADIUS_IMPOSTORS_PATCH -= 0.01f;
    RADIUS_IMPOSTORS_PATCH = std::min(32.0f, std::max(0.2f, RADIUS_IMPOSTORS_PATCH));
    if (!(RADIUS_IMPOSTORS_PATCH >= 0.2f)) RADIUS_IMPOSTORS_PATCH = 1.0f;  // not a number
    if (TabKeys[KEY_LEFT]) ANGLE_IMPOSTORS_PATCH -= 5;
    if (TabKeys[KEY_RIGHT]) ANGLE_IMPOSTORS_PATCH += 5;
    CObject3D* o = CurrentObject();
    if (!o) return nullptr;
    const int hit = quad ? GetFaceObjectMouse(skip) : GetFaceObjectMouse();
    if (hit < 0 || hit != Scene.CurrentWorldObject || FACE < 0 || FACE >= o->nFaces) return nullptr;
    CursorQuadStates();
    ring(Pointer, 1);
    EndCursorQuadStates();
    return o;
}

// The patch drawn in world positions: depth without writes, polygon offset, alpha blending and
// test, then the ring again at half strength.
void preview(CObject3D* patch, int texture, bool clockwise)
{
    C3DAPIBASE& R = Render;
    CVertexBuffer* vb = new CVertexBuffer;
    vb->SetAPI(&R);
    vb->CreateFrom(patch, 0, 0x187);
    R.SetParams(4, 1);
    R.SetParams(4, clockwise ? 5 : 4);
    R.SetParams(1, 17);
    R.SetParams(11, 8);
    R.SetParams(6, 1);
    R.SetParams(21, 264);
    R.SetParams(21, 128);
    R.SetTexture(texture);
    R.LoadWorldMatrixId();
    R.SetVertexBuffer(vb);
    R.DrawVertexBuffer();
    R.SetParams(11, 0);
    R.SetParams(21, 265);
    R.SetParams(1, 0);
    R.SetParams(4, 5);
    R.SetTexture(1026);
    R.SetParams(6, 1);
    ring(Pointer, 0.5f);
    R.SetParams(6, 0);
    R.SetParams(1, 1);
    vb->Release();
    delete vb;
}

// World positions (the patch's local ones) into the object's local space, the patch texture on
// every face.
void intoObject(CObject3D* patch, CObject3D* o, int texture)
{
    const CMatrix inv = PlacementMatrix(o).Inverse4x4();
    for (int i = 0; i < patch->nVertices; i++) patch->Vertices[i].Stok = vmulPoint(patch->Vertices[i].Stok, inv);
    for (int j = 0; j < patch->nFaces; j++) {
        patch->Faces[j].nT = (short)texture;
        patch->Faces[j].Flag = 0;
    }
    patch->Coo = o->Coo;
    patch->Rot = o->Rot;
}

// The patch's world positions made its own local positions at an identity placement.
void toWorld(CObject3D* patch)
{
    patch->Calculate();
    for (int i = 0; i < patch->nVertices; i++) {
        patch->Vertices[i].Stok = patch->Vertices[i].Calc;
        patch->Vertices[i].Norm = patch->Vertices[i].NormCalc;
    }
    patch->Coo = vmake(0, 0, 0);
    patch->Rot = vmake(0, 0, 0);
    patch->Calculate();
}

void lift(CObject3D* patch, float by)
{
    for (int i = 0; i < patch->nVertices; i++)
        patch->Vertices[i].Stok = vadd(patch->Vertices[i].Stok, vscale(patch->Vertices[i].Norm, by));
}

// The connected part of o around face f tagged 1, every other tag and work mark cleared.
void tagAround(CObject3D* o, int f)
{
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = o->Faces[j].Tag3 = 0;
    o->Faces[f].Tag3 = 1;
    o->SetF012();
    TagCloseToCloseFaces(o, f);
}

CObject3D* squareOn(const CVector c[4])
{
    CObject3D* q = new CObject3D;
    q->Quad(c[0], c[1], c[2], c[3]);
    lift(q, 0.01f);
    q->Calculate();
    return q;
}

}  // namespace

void DrawImpostor()
{
    const int texture = patchTexture();
    CObject3D* o = frameStart(0, false);
    if (!o) return;
    const float R = RADIUS_IMPOSTORS_PATCH;
    const float s = !TOGGLE_ADDED && o->Status != 0 ? -1.0f : 1.0f;
    // 1.
    o->Calculate();
    const CVector N = vscale(o->Faces[FACE].NormCalc, -s);
    CVector e0, e1;
    e0.Base(N, 0);
    e1.Base(N, 1);
    // 2. The faces near the hit point.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = vsub(o->Vertices[i].Calc, Pointer).Norme() > 2 * R ? 1 : 0;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        f.tag = o->Vertices[f.v0].tag && o->Vertices[f.v1].tag && o->Vertices[f.v2].tag ? 1 : 0;
    }
    CObject3D* patch = o->DuplicateSelected2(0);
    if (!patch) return;
    patch->Coo = o->Coo;
    patch->Rot = o->Rot;
    // 3. Turned over and lifted off the surface.
    patch->InverseOrientation();
    lift(patch, -0.01f * s);
    toWorld(patch);
    // 4. The planar mapping about the hit point, faded with the distance.
    const float A = ANGLE_IMPOSTORS_PATCH * PI / 360.0f;
    const float ca = std::cos(A), sa = std::sin(A);
    for (int i = 0; i < patch->nVertices; i++) {
        CVertex& v = patch->Vertices[i];
        const CVector d = vsub(Pointer, v.Stok);
        const float a = vdot(d, e0), b = vdot(d, e1), r = d.Norme() / (2 * R);
        v.Map.x = 0.5f + ca * a / (4 * R) + sa * b / (4 * R);
        v.Map.y = 0.5f + ca * b / (4 * R) - sa * a / (4 * R);
        v.Diffuse.Init(1, 0, 0, 1 - std::min(r, 1.0f));
    }
    // 5.
    preview(patch, texture, s < 0);
    // 6. A click sticks it on.
    if (Bouton[0]) {
        Bouton[0] = 0;
        if (backup_undo) backup_undo(40222, 0);
        intoObject(patch, o, texture);
        patch->InverseOrientation();
        o->Add(patch);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 0;
        o->Modified = 1;
        FLAG_NEWOBJECT = 999;
    }
    // 7.
    ReleaseObject(patch);
}

void DrawImpostorQuad()
{
    const int texture = patchTexture();
    const bool click = Bouton[0] != 0 && POS_XDEPYDEP == 0;
    if (!Bouton[0]) POS_XDEPYDEP = 0;
    CObject3D* o = frameStart(texture, true);
    if (!o) return;
    const float R = RADIUS_IMPOSTORS_PATCH;
    const float s = !TOGGLE_ADDED && o->Status != 0 ? -1.0f : 1.0f;
    const CVector P = Pointer;
    const int F = FACE;
    // 1. The tangent frame, turned about the normal.
    o->Calculate();
    const CVector Nw = o->Faces[F].NormCalc;
    CVector e0, e1;
    e0.Base(vscale(Nw, -s), 0);
    e1.Base(vscale(Nw, -s), 1);
    CMatrix turn;
    turn.Id();
    turn.RotationAngleVecteurDegre(Nw, s * ANGLE_IMPOSTORS_PATCH);
    e0 = vmulDir(e0, turn);
    e1 = vmulDir(e1, turn);
    // 2. The square.
    const CVector corners[4] = {vsub(vadd(P, vscale(e0, R)), vscale(e1, R)), vadd(vadd(P, vscale(e0, R)), vscale(e1, R)),
                                vadd(vsub(P, vscale(e0, R)), vscale(e1, R)), vsub(vsub(P, vscale(e0, R)), vscale(e1, R))};
    CObject3D* patch = squareOn(corners);
    const bool shift = TabKeys[KEY_LSHIFT] != 0, control = TabKeys[KEY_LCONTROL] != 0;
    // 3. Cut to the connected part around the hit face.
    if (shift || control) {
        tagAround(o, F);
        if (CObject3D* cut = CutByObjSelectedFacesQuad(patch, o)) {
            ReleaseObject(patch);
            patch = cut;
            patch->Calculate();
        }
    }
    // 4. Carried over onto the near pieces facing the camera.
    if (control) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].group = vsub(o->Vertices[i].Calc, P).Norme() < 1.5f * R ? 1 : 0;
        // The covered mark (Flag2, a run-time byte): the part the fit tagged counts as covered.
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].Flag2 = (unsigned char)(o->Faces[j].tag & 0xff);
        CVector dv = vsub(P, Camera), d2 = vsub(P, o->Coo);
        dv.Normalise();
        d2.Normalise();
        for (int j = 0; j < o->nFaces; j++) {
            CFace& f = o->Faces[j];
            if (f.Flag2) continue;
            for (int k = 0; k < o->nFaces; k++) o->Faces[k].tag = 0;
            const bool near = o->Vertices[f.v0].group == 1 || o->Vertices[f.v1].group == 1 || o->Vertices[f.v2].group == 1;
            if (!near || !(vdot(dv, f.NormCalc) * s < 0)) continue;
            CVector on[4];
            const CVector& p0 = o->Vertices[f.v0].Calc;
            bool all = true;
            for (int c = 0; c < 4; c++) {
                // The corner along d2 onto the face's plane.
                const CVector a = vsub(corners[c], vscale(d2, 100)), b = vadd(corners[c], vscale(d2, 100));
                const float da = vdot(vsub(a, p0), f.NormCalc), db = vdot(vsub(b, p0), f.NormCalc);
                if (!(std::fabs(da - db) > 0)) {
                    all = false;
                    break;
                }
                on[c] = vadd(a, vscale(vsub(b, a), da / (da - db)));
            }
            if (!all) continue;
            CObject3D* sq = squareOn(on);
            for (int k = 0; k < o->nFaces; k++) o->Faces[k].Tag3 = 0;
            f.Tag3 = 1;
            o->SetF012();
            TagCloseToCloseFaces(o, j);
            for (int k = 0; k < o->nFaces; k++)
                if (o->Faces[k].tag == 1) o->Faces[k].Flag2 = 1;
            if (CObject3D* piece = CutByObjSelectedFacesQuad(sq, o)) {
                patch->Add(piece);
                ReleaseObject(piece);
            }
            ReleaseObject(sq);
        }
        patch->Calculate();
    }
    toWorld(patch);
    // 5.
    preview(patch, texture, true);
    // 6. A click sticks it on, or stores it in the collecting added object.
    if (click) {
        Bouton[0] = 0;
        if (backup_undo) backup_undo(40222, 0);
        intoObject(patch, o, texture);
        if (s < 0) patch->InverseOrientation();
        if (!POZADDED_SINGLE) {
            o->Add(patch);
            o->Modified = 1;
        } else {
            StoreSingleCopy(patch, true);
        }
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 0;
        FLAG_NEWOBJECT = 999;
    }
    // 7.
    ReleaseObject(patch);
}
