/*
 * Draws lit arrows by scaling and turning one shared mesh, so nothing is drawn until InitArrowMesh
 * has built it. The public forms differ only in the scale and the specular switch they hand to one
 * helper. That helper sets up its lights before each arrow and switches them off afterwards, even
 * when the arrow is skipped.
 */
#include "editor/litarrows.h"

#include "core/matrix.h"
#include "editor/init.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"

namespace {

constexpr int LIGHT_A = 666, LIGHT_B = 667;

void arrow(CVector a, CVector b, float sx, float sy, float sz, int specular, int texture) {
    C3DAPIBASE& R = Render;
    R.SetParams(4, 5);
    CVector la = vmake(1, 1, 1), lb = vmake(-1, 1, -1);
    la.Normalise();
    lb.Normalise();
    R.SetLightDirectionnal(LIGHT_A, la, 1, 1, 1);
    R.EnableLight(LIGHT_A);
    R.SetLightDirectionnal(LIGHT_B, lb, 1, 1, 1);
    R.EnableLight(LIGHT_B);
    R.SetParams(10, 1);
    R.SetParams(15, specular);
    R.SetParams(6, 0);
    const CVector d = vsub(b, a);
    if (d.Norme() > 0.01f && vbArrow) {
        CMatrix m;
        // The scale is given before the turn, so sz stretches the mesh along its own z: with sz =
        // 2 the tip lies 3 from a.
        m.Id();
        m.Scaling(sx, sy, sz);
        m.Orientation_z(a, d);
        R.LoadWorldMatrix(m);
        R.SetTexture(texture);
        R.SetVertexBuffer(vbArrow);
        R.DrawVertexBuffer();
    }
    R.LoadWorldMatrixId();
    R.SetParams(10, 0);
    R.DisableLight(LIGHT_A);
    R.DisableLight(LIGHT_B);
}

}  // namespace

void InitArrowMesh() {
    if (objArrow) {
        objArrow->Free();
        delete objArrow;
    }
    objArrow = new CObject3D;
    objArrow->Arrow(1.5f, 0.025f, 8);
    for (int i = 0; i < objArrow->nVertices; i++) objArrow->Vertices[i].Diffuse.Init(1, 1, 1);
    // delete accepts null, so the first call needs no test here.
    delete vbArrow;
    vbArrow = new CVertexBuffer;
    vbArrow->CreateFrom2(objArrow, 2097293);
}

void DrawArrow(CVector a, CVector b, float f, int texture) { arrow(a, b, 0.5f, 0.5f, f / 2, 1, texture); }
void DrawArrow(CVector a, CVector b, float thickness, float length, int texture) {
    arrow(a, b, thickness, thickness, length, 1, texture);
}
void DrawArrow2(CVector a, CVector b, float f, int texture) { arrow(a, b, 0.5f, 0.5f, f, 0, texture); }
void DrawArrow2aa(CVector a, CVector b, float f, int texture) { arrow(a, b, 1.5f, 1.5f, f, 0, texture); }
