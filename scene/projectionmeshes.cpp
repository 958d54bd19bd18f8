// Shared set-up of the projected plant decals and projector lightmap meshes.
#include "scene/projectionmeshes.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

// These helpers bracket a projection build: tolerances are switched and given back by scope, and
// pixels are swapped in and out around the work. A ProjectionReceiver turns one object's faces
// into a welded world-space mesh with a collision tree, and points the device at the target
// buffer. ProjectionLight then sets the light to project from.
CObject3D* _Optimize(CObject3D* o);

// The mode is read in the initialiser list, before the body changes it; reading it later would
// lose the caller's setting.
StandardTolerances::StandardTolerances(ZOR* z) : z(z), high(z->HighPrecision) { z->SetLowPrecision(); }

StandardTolerances::~StandardTolerances() {
    if (high) z->SetHighPrecision();
    else z->SetLowPrecision();
}

void SwapRawPixelsIn(ZOR* z) {
    if (z->RawSwapPath[0] && z->RawSwapState == 0) z->RawData(1);
}

void SwapRawPixelsOut(ZOR* z) {
    if (z->RawSwapPath[0] && z->RawSwapState == 1) z->RawData(0);
}

C3DAPI* ProjectionDevice(ZOR* z) {
    C3DAPIBASE* R = z->RenderDevice;
    R->SetAmbient(z->Ambient.r, z->Ambient.g, z->Ambient.b);
    R->SetParams(17, 66);
    return static_cast<C3DAPI*>(R);  // the render device class of the system
}

void RebuildFakeBumpTextures(ZOR* z) {
    for (int i = 0; i < SCENE_TEXTURES; i++) {
        if (!z->Textures[i].used) continue;
        // The old texture is released before its replacement is generated; slot 3 frees texture
        // 2947.
        if (z->RenderDevice) z->RenderDevice->FreeTexture(2944 + i);
        z->GenerateFakeBumpTexture(i, z->Bumps[i].pixels, z->Bumps[i].width, z->Bumps[i].height);
    }
}

CVertexBuffer* NewProjectionBuffer(unsigned type) {
    CVertexBuffer* vb = new CVertexBuffer;
    vb->Type = type;
    vb->Init(PROJECTION_VERTICES, PROJECTION_INDICES);
    vb->nIndicesActif = 0;
    vb->nVerticesActif = 0;
    return vb;
}

ProjectionReceiver::ProjectionReceiver(CGenerator& g, CObject3D* o, CObject3D* copy, int depth, ZOR* z,
                                       CVertexBuffer* target) {
    // The generator is emptied first, so one reused for several objects does not carry over the
    // previous one's faces.
    g.nVertices = g.nFaces = 0;
    z->RenderDevice->ProjectionBuffer = target;
    // No face to receive (every face a mirror, or none at all): no receiver.
    if (copy && copy->nFaces <= 0) {
        copy->Free();
        delete copy;
        copy = nullptr;
    }
    if (!copy) return;
    copy->Coo = o->Coo;
    copy->Rot = o->Rot;
    copy->Mode = 0;
    copy->Calculate();
    g.AddCalc(copy);
    copy->Free();
    delete copy;
    CObject3D* raw = g.pResObjet();
    Mesh = _Optimize(raw);
    raw->Free();
    delete raw;
    Mesh->CalculateNormals(-1);
    // The placement is already in the vertices, so position and rotation are zeroed to keep it
    // from being applied twice.
    Mesh->Coo.Init(0, 0, 0);
    Mesh->Rot.Init(0, 0, 0);
    Mesh->Mode = 0;
    CMatrix I;
    I.Id();
    Collision.Init2(Mesh, 0, 0, depth);
    Collision.OwnerMatrix(I);
}

ProjectionReceiver::~ProjectionReceiver() {
    if (!Mesh) return;
    // The tree is freed before the mesh it was built from.
    Collision.Bsp.Free();
    Mesh->Free();
    delete Mesh;
}

void ProjectionLight(ZOR* z, int light, CVector position) {
    C3DAPIBASE* R = z->RenderDevice;
    const int count = R->NumberOfLights;
    R->SetLightPoint(light, position, 1, 1, 1, 0, 50);
    R->NumberOfLights = count;
}
