// The wireframe of the render copies, the plants with the shadow maps and lightmaps, the frustum
// of interest, the black edges and the skinned shadow volume.
#include "editor/objectoverlays.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/selection.h"
#include "mesh/object3d.h"
#include "modelling/frustumtags.h"
#include "render/3d_api_base.h"
#include "render/builtin.h"
#include "render/vertexbuffer.h"
#include "scene/vegetal.h"
#include "scene/vertexbuffers.h"
#include "scene/zor.h"

#include <cmath>

void show_details() {
    ZOR& z = Scene;
    C3DAPI& R = Render;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldParts ? z.WorldParts[i] : nullptr;
        if (!o || o->nFaces <= 0 || !o->Vertices || !o->Faces) continue;
        CMatrix M;
        M.Id();
        M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
        M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
        R.LoadWorldMatrix(M);
        CVertexBuffer* vb = new CVertexBuffer;
        vb->SetAPI(&R);
        vb->Type = VB_POSITIONS | VB_COLORS;
        vb->Init(6 * o->nFaces, 3);
        vb->LockVertices();
        int n = 0;
        for (int k = 0; k < o->nFaces; k++) {
            const CFace& f = o->Faces[k];
            const int c[3] = {f.v0, f.v1, f.v2};
            bool inside = true;
            for (int v : c) inside = inside && v >= 0 && v < o->nVertices;
            if (!inside) continue;
            for (int e = 0; e < 3; e++) {
                vb->SetVertex(n, o->Vertices[c[e]].Stok);
                vb->SetColor(n++, 1, 1, 1, 1);
                vb->SetVertex(n, o->Vertices[c[(e + 1) % 3]].Stok);
                vb->SetColor(n++, 1, 1, 1, 1);
            }
        }
        vb->UnlockVertices();
        // Drawn as the device draws its own line batch.
        R.UpdateLines();
        CVertexBuffer* savedVB = R.CurrentVB;
        CVertexBuffer* savedEffect = R.CurrentEffect;
        R.BatchDrawing = 1;
        R.LinesDrawing = 1;
        effect_hll_diffuse_nomap.setMatrixWorldViewProj("MODEL");
        R.SetEffect(&effect_hll_diffuse_nomap);
        vb->nVerticesActif = n;
        R.SetVertexBuffer(vb);
        R.DrawVertexBuffer();
        R.LinesDrawing = 0;
        R.BatchDrawing = 0;
        R.CurrentVB = savedVB;
        R.CurrentEffect = savedEffect;
        vb->Release();
        delete vb;
    }
}

namespace {

void plantsAndMaps(ZOR* z, bool winding) {
    C3DAPI& R = Render;
    for (int i = 0; i < z->NbVegetals; i++) {
        CVegetal* nearPlant = z->Vegetals ? z->Vegetals[i][0] : nullptr;
        if (!nearPlant) continue;
        CMatrix M;
        M.Id();
        M.Translation(nearPlant->position.x, nearPlant->position.y, nearPlant->position.z);
        R.LoadWorldMatrix(M);
        const CVector d = {nearPlant->position.x - Camera.x, nearPlant->position.y - Camera.y,
                           nearPlant->position.z - Camera.z};
        if (winding) R.SetParams(4, 5);
        CVegetal* plant = d.Norme() < PLANT_NEAR_DISTANCE ? nearPlant : z->Vegetals[i][1];
        if (plant) plant->draw(Camera, z->DaylightPosition);
    }
    // The scene's processed flag is its rendered mode (the lighting computed).
    const bool processed = z->RenderMode != 0;
    if (STENCILSHADOW_MANIA && processed && z->NbVegetals >= 0) z->DrawShadowMaps();
    if (processed) z->DrawLightMaps();
}

}  // namespace

void DrawVegetauxShadowMapsandLightmaps() { plantsAndMaps(&Scene, true); }

void DrawVegetauxShadowMapsandLightmaps(ZOR* scene) {
    if (scene) plantsAndMaps(scene, false);
}

void ShowFrustumOfInterest(CObject3D* object) {
    if (!object) return;
    CVector p[5];
    FrustumOfInterest(object, p, 1.0f);
    C3DAPIBASE& R = Render;
    R.LoadWorldMatrixId();
    for (int k = 1; k <= 4; k++) R.Line(p[0], p[k], 0, 0.5f, 0.8f);
    for (int k = 1; k <= 4; k++) R.Line(p[k], p[k % 4 + 1], 0, 0.5f, 0.8f);
}

namespace {

// Every face's three edges as separate segments (shared edges twice), at the local positions, in
// the colour of the call that builds it.
CVertexBuffer* makeEdgeBuffer(CObject3D* o, float r, float g, float b) {
    const int F = o->nFaces;
    CVertexBuffer* vb = new CVertexBuffer;
    vb->Type = VB_GL | VB_COLORS | VB_POSITIONS;
    vb->Init(6 * F, 3);
    vb->LockVertices();
    int n = 0;
    for (int f = 0; f < F; f++) {
        const CFace& face = o->Faces[f];
        if (!face.p0 || !face.p1 || !face.p2) continue;  // a face from a file naming no vertex
        const CVertex* v[3] = {face.p0, face.p1, face.p2};
        for (int e = 0; e < 3; e++)
            for (int end = 0; end < 2; end++) {
                vb->SetVertex(n, v[(e + end) % 3]->Stok);
                vb->SetColor(n, r, g, b, 1);
                n++;
            }
    }
    vb->UnlockVertices();
    vb->nVerticesActif = n;
    return vb;
}

}  // namespace

void DrawEdgesObj(CObject3D* object, float r, float g, float b, float) {
    if (!object || object->nFaces <= 0 || !object->Faces || !eff_edges) return;
    // Built once per mesh change into the mesh's second buffer slot (the first holds its drawn
    // faces): the owner of the mesh releases it when it changes the mesh.
    if (!object->Buffer2) object->Buffer2 = makeEdgeBuffer(object, r, g, b);
    C3DAPI& R = Render;
    CVertexBuffer* savedVB = R.CurrentVB;
    CVertexBuffer* savedEffect = R.CurrentEffect;
    R.BatchDrawing = 1;
    R.SetParams(6, 0);
    const CMatrix world = R.World;
    const float nearPlane = R.Near, farPlane = R.Far;
    // A near plane pushed out a little gives every point a slightly smaller depth than its faces
    // were drawn with, so the edges on their own faces pass the depth test.
    R.Near = nearPlane + 8 * SMALLF;
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.SetProjection(RENDERX, RENDERY);
    R.LoadViewMatrix(MVIEW);
    R.LoadWorldMatrix(world);
    eff_edges->setMatrixWorldViewProj("MODEL");
    R.CurrentEffect = eff_edges;
    R.LinesDrawing = 1;
    R.CurrentVB = object->Buffer2;
    R.DrawVertexBuffer();
    R.LinesDrawing = 0;
    R.Near = nearPlane;
    R.Far = farPlane;
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.SetProjection(RENDERX, RENDERY);
    R.LoadViewMatrix(MVIEW);
    R.LoadWorldMatrix(world);
    R.CurrentVB = savedVB;
    R.CurrentEffect = savedEffect;
    R.BatchDrawing = 0;
}

void DrawEdgesObj(CObject3D* object, float) { DrawEdgesObj(object, 0, 0, 0); }

void DrawObjTreeShadowVolume(int n, CVector light, float range) {
    ZOR& z = Scene;
    C3DAPI& R = Render;
    if (n < 0 || n >= z.NbWorldObjects || !z.WorldEdgesVB || !z.WorldTrees) return;
    CVertexBuffer* vb = z.WorldEdgesVB[n];
    CTree* tree = z.WorldTrees[n];
    if (!vb || !tree || !tree->Palette) return;
    const float nearPlane = R.Near + 0.5f;
    CMatrix inverse;
    inverse.Inverse4x4(R.View);
    const CVector c = {inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]};
    CVector v = {inverse.m[2][0], inverse.m[2][1], inverse.m[2][2]};
    v.Normalise();
    const CVector p = {c.x + nearPlane * v.x, c.y + nearPlane * v.y, c.z + nearPlane * v.z};
    CPlane plane;
    plane.Init(v.x, v.y, v.z, -(v.x * p.x + v.y * p.y + v.z * p.z));
    if (plane.Distance(light) < 0) plane.Init(-plane.a, -plane.b, -plane.c, -plane.d);
    CMatrix S;
    S.Id();
    CVector4 point;
    point.Init(light);
    S.ShadowProjection(point, plane);
    vb->setVector("VAR", CVector{range, 0, nearPlane});
    vb->setPoint("Light", light);
    vb->setMatrixViewProj("VIEWPROJ");
    vb->setMatrix("PROJNEARPLANE", S);
    // The volume effect places each vertex against the near plane in view space: without the
    // view of this frame it would read whatever view an earlier draw left.
    vb->setMatrix("VIEW", R.View);
    int count = 0;
    tree->GetNbEntries(tree->Root, &count);
    for (int i = 0; i < count && i < BONE_PALETTE_LIMIT; i++)
        vb->setMatrixArrayElement("PALETTE", i, tree->Palette[i] * R.World);
    R.SetParams(9, 20);
    R.SetVertexBuffer(vb);
    R.DrawVertexBuffer();
    R.SetParams(9, 20);
}
