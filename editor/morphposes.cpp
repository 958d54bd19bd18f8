// The face-creation markers and the morph poses the view draws beside the scene's own passes.
#include "editor/viewaids.h"

#include "editor/facecreation.h"
#include "core/framestate.h"
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <algorithm>
#include <vector>

// Fills vb with o's vertices blended from key a to key b and returns how many were written, or -1
// with vb untouched when an argument or key is unusable. t is not clamped: 0 gives key a, 1 gives
// key b, and a value outside that range extrapolates. A coordinate of 2 in a and 6 in b at t =
// 0.25 becomes 3.
int KeyMorphPose(const CObject3D* o, int a, int b, float t, CVertexBuffer* vb) {
    if (!o || !vb || o->nKeys <= 0 || a < 0 || b < 0 || a >= o->nKeys || b >= o->nKeys) return -1;
    const float* A = o->Keys[a];
    const float* B = o->Keys[b];
    if (!A || !B) return -1;
    // Buffer and object may differ in size, so the smaller count bounds both; buffer vertices past
    // n keep their old contents.
    const int n = std::min(vb->nVertices, o->nVertices);
    vb->LockVertices();
    for (int k = 0; k < n; k++) {
        // A key holds six floats per vertex, of which the first three are the position blended
        // here. The cast makes the offset a size_t product rather than an int one.
        const float* p = A + 6 * (size_t)k;
        const float* q = B + 6 * (size_t)k;
        const CVector& w = o->Vertices[k].NormCalc;
        // The grey comes from the object's own normal, not from the keys, so shading does not
        // follow the morph. A normal of (0, 0, 1) gives 0.5, (1, 0, 0) is cut to 0.8, and one
        // facing away is raised to 0.3.
        const float g = std::min(0.8f, std::max(0.3f, w.x + 0.3f * w.y + 0.5f * w.z));
        vb->SetColor(k, g, g, g);
        vb->SetVertex(k, p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t, p[2] + (q[2] - p[2]) * t);
    }
    vb->UnlockVertices();
    return n;
}

namespace {

// o drawn through vb in its KeyMorphPose, alpha-tested in the given winding. The pose is the
// clone's alone: the object keeps its rest vertices (the scene saves them, the tools edit them)
// and the buffer gets its own positions and colours back after the draw, so that neither the
// object itself nor its other clones are drawn in this clone's pose.
void drawPosed(CObject3D* o, int a, int b, float t, CVertexBuffer* vb, int winding) {
    if (!vb) return;
    // Kept across calls: the frame draws many clones.
    static std::vector<float> positions, colours;
    const size_t n = vb->nVertices > 0 ? (size_t)vb->nVertices : 0;
    if (vb->Positions) positions.assign(vb->Positions, vb->Positions + 3 * n);
    if (vb->Colors) colours.assign(vb->Colors, vb->Colors + 4 * n);
    // The copies above must precede this call, which overwrites both arrays. On refusal nothing
    // was written, so there is nothing to give back.
    if (KeyMorphPose(o, a, b, t, vb) < 0) return;
    C3DAPIBASE& R = Render;
    R.SetParams(4, winding);
    R.SetParams(21, 264);
    R.SetParams(21, 16);
    R.SetVertexBuffer(vb);
    R.DrawVertexBuffer();
    R.SetParams(21, 265);
    if (vb->Positions) std::copy(positions.begin(), positions.end(), vb->Positions);
    if (vb->Colors) std::copy(colours.begin(), colours.end(), vb->Colors);
    vb->LockVertices();
    vb->UnlockVertices();
}

CObject3D* faceObject(int i) {
    const int n = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    CObject3D** table = TOGGLE_ADDED ? Scene.AddedObjects : Scene.WorldObjects;
    return table && i >= 0 && i < n ? table[i] : nullptr;
}

}  // namespace

void DrawCreateFace() {
    C3DAPIBASE& R = Render;
    R.SetParams(4, 5);
    const CMatrix M = R.View * R.Projection * R.Viewport;
    R.SetTexture(1023);
    CObject3D* A = faceObject(Scene.CurrentWorldObject);
    CObject3D* B = faceObject(Scene.PreviousWorldObject);
    for (CObject3D* o : {A, B})
        if (o) o->Calculate();
    const float H = (float)R.GetHeight();
    // The sign of e tells the object: zero or more is a vertex of the current one, a negative
    // value is the complement of a vertex of the previous one. So 4 is vertex 4 of A and -5 is
    // vertex 4 of B.
    auto mark = [&](int e, float r, float g, float b) {
        CObject3D* o = e >= 0 ? A : B;
        const int v = e >= 0 ? e : ~e;
        if (!o || v >= o->nVertices) return;
        const CVector& p = o->Vertices[v].Calc;
        float out[4];
        for (int c = 0; c < 4; c++) out[c] = p.x * M.m[0][c] + p.y * M.m[1][c] + p.z * M.m[2][c] + M.m[3][c];
        if (out[3] == 0) return;
        const float x = out[0] / out[3], y = out[1] / out[3];
        R.Quad(x - H / 360, y - H / 360, H / 180, H / 180, 0, 0, 1, 1, r, g, b);
    };
    // The clamp keeps the loop within three picked vertices whatever the counter holds.
    const int count = std::max(0, std::min(COMPTEUR_VERTEX, 3));
    for (int k = 0; k < count; k++) mark(SELECTED_VERTICES_TO_CREATE_FACE[k], 0, 0, 1);
    mark(TMP_SELECTED_VERTICES_TO_CREATE_FACE, 1, 0, 1);
    R.Flush();
}

void DrawKeyMorphObject(int index, CVector, int keyA, int keyB, float t) {
    ZOR& z = Scene;
    if (index < 0 || index >= z.NbWorldObjects) return;
    CObject3D* o = z.WorldObjects[index];
    if (o) drawPosed(o, keyA, keyB, t, z.WorldBonesVB[index], o->Status == 0 ? 5 : 4);
}

void DrawKeyMorphObjectAdded(int index, CVector, int keyA, int keyB, float t) {
    ZOR& z = Scene;
    if (index < 0 || index >= z.NbAddedObjects) return;
    // A null object needs no test here, because KeyMorphPose refuses it before anything is drawn.
    drawPosed(z.AddedObjects[index], keyA, keyB, t, z.AddedVB[index], 5);
}

void DrawUpdateFrameWorldKeyMorph() {
    ZOR* s = ActualScene;
    C3DAPIBASE& R = Render;
    if (!s) return;
    for (int i = 0; i < s->NbWorldObjects; i++) {
        CObject3D* o = s->WorldObjects[i];
        if (!o || o->nKeys <= 0) continue;
        CMatrix M;
        M.Id();
        M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
        M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
        R.LoadWorldMatrix(M);
        // Winding and effect slot are chosen by the same Status test and have to stay in step.
        R.SetParams(4, o->Status == 0 ? 5 : 4);
        s->KeyMorphEffect = s->EffectSlots[o->Status == 0 ? effect_MORPH_EMPTY : effect_MORPH_PLAIN];
        s->CurrentLightSlot = -1;
        s->DrawKeyMorph(-666, i, -1, o->Coo, 0, 0, 0.0f, 0, s->WorldBonesVB[i], nullptr, o, &Scene);
    }
}
