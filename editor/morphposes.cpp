// The face-creation markers and the morph poses the view draws beside the scene's own passes.
#include "editor/viewaids.h"

#include "editor/facecreation.h"
#include "core/framestate.h"
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The editor's unit vectors: the fast reciprocal square root refined by one Newton step.
float fastInverseRoot(float x) {
    int32_t i;
    std::memcpy(&i, &x, sizeof i);
    i = 0x5f3759df - (i >> 1);
    float y;
    std::memcpy(&y, &i, sizeof y);
    return y * (1.5f - 0.5f * x * y * y);
}

void normalise(CVector& n) {
    const float l2 = n.x * n.x + n.y * n.y + n.z * n.z;
    if (l2 > 0) n = vscale(n, fastInverseRoot(l2));
}

// The object's vertices posed between keys a and b by t, shaded grey from their world normals;
// false (nothing changed) without keys or with a key outside the object's.
bool poseKeys(CObject3D* o, int a, int b, float t) {
    if (!o || o->nKeys <= 0 || a < 0 || b < 0 || a >= o->nKeys || b >= o->nKeys) return false;
    const float* A = o->Keys[a];
    const float* B = o->Keys[b];
    if (!A || !B) return false;
    for (int k = 0; k < o->nVertices; k++) {
        const float* p = A + 6 * (size_t)k;
        const float* q = B + 6 * (size_t)k;
        CVertex& v = o->Vertices[k];
        v.Stok = vmake(p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t, p[2] + (q[2] - p[2]) * t);
        v.Norm = vmake(p[3] + (q[3] - p[3]) * t, p[4] + (q[4] - p[4]) * t, p[5] + (q[5] - p[5]) * t);
        normalise(v.Norm);
    }
    for (int k = 0; k < o->nVertices; k++) {
        CVertex& v = o->Vertices[k];
        const float g = std::min(0.8f, std::max(0.3f, v.NormCalc.x + 0.3f * v.NormCalc.y + 0.5f * v.NormCalc.z));
        v.Diffuse.Init(g, g, g, 1.0f);
    }
    return true;
}

// The posed vertices into the buffer, as far as both hold vertices (a buffer built without the
// object's unused vertices is shorter), then drawn alpha-tested in the given winding.
void drawPosed(CObject3D* o, CVertexBuffer* vb, int winding) {
    C3DAPIBASE& R = Render;
    if (!vb) return;
    vb->LockVertices();
    const int n = std::min(vb->nVertices, o->nVertices);
    for (int i = 0; i < n; i++) {
        const CVertex& v = o->Vertices[i];
        vb->SetColor(i, v.Diffuse.r, v.Diffuse.g, v.Diffuse.b);
        vb->SetVertex(i, v.Stok);
    }
    vb->UnlockVertices();
    R.SetParams(4, winding);
    R.SetParams(21, 264);
    R.SetParams(21, 16);
    R.SetVertexBuffer(vb);
    R.DrawVertexBuffer();
    R.SetParams(21, 265);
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
    const int count = std::max(0, std::min(COMPTEUR_VERTEX, 3));
    for (int k = 0; k < count; k++) mark(SELECTED_VERTICES_TO_CREATE_FACE[k], 0, 0, 1);
    mark(TMP_SELECTED_VERTICES_TO_CREATE_FACE, 1, 0, 1);
    R.Flush();
}

void DrawKeyMorphObject(int index, CVector, int keyA, int keyB, float t) {
    ZOR& z = Scene;
    if (index < 0 || index >= z.NbWorldObjects) return;
    CObject3D* o = z.WorldObjects[index];
    if (!poseKeys(o, keyA, keyB, t)) return;
    drawPosed(o, z.WorldBonesVB[index], o->Status == 0 ? 5 : 4);
}

void DrawKeyMorphObjectAdded(int index, CVector, int keyA, int keyB, float t) {
    ZOR& z = Scene;
    if (index < 0 || index >= z.NbAddedObjects) return;
    CObject3D* o = z.AddedObjects[index];
    if (!poseKeys(o, keyA, keyB, t)) return;
    drawPosed(o, z.AddedVB[index], 5);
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
        R.SetParams(4, o->Status == 0 ? 5 : 4);
        s->KeyMorphEffect = s->EffectSlots[o->Status == 0 ? effect_MORPH_EMPTY : effect_MORPH_PLAIN];
        s->CurrentLightSlot = -1;
        s->DrawKeyMorph(-666, i, -1, o->Coo, 0, 0, 0.0f, 0, s->WorldBonesVB[i], nullptr, o, &Scene);
    }
}
