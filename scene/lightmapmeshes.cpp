// Light projectors: per world object the triangles a projector's light reaches, with the
// projector's texture thrown onto them, baked once into a buffer and blended over each frame.
#include "effects/builtins.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/projectionmeshes.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int PROJECTOR = 55;

bool IsProjector(const CObject3D* o) { return o && o->Status == PROJECTOR; }

// The light position of projector p: one unit from its origin against the mean of its face
// normals, placed by its own rotation and position.
CVector ProjectorLight(CObject3D* p) {
    p->Mode = 0;
    CMatrix M;
    M.Id();
    M.RotationDegre(p->Rot.x, p->Rot.y, p->Rot.z);
    M.Translation(p->Coo.x, p->Coo.y, p->Coo.z);
    CVector D = vmake(0, 0, 0);
    for (int f = 0; f < p->nFaces; f++) D = vadd(D, p->Faces[f].Norm);
    if (p->nFaces > 0) D = vscale(D, -1.0f / (float)p->nFaces);
    D.Normalise();
    return vmulPoint(D, M);
}

}  // namespace

void ZOR::LightMapsInit() {
    StandardTolerances tolerances(this);
    if (!RenderDevice) return;
    SwapRawPixelsIn(this);
    const int W = std::max(0, std::min(NbWorldObjects, SCENE_OBJECTS));
    std::vector<int> projectors;
    for (int j = 0; j < W; j++)
        if (IsProjector(WorldObjects[j]) && WorldObjects[j]->nFaces > 0) projectors.push_back(j);
    if (projectors.empty()) return;
    RebuildFakeBumpTextures(this);
    SwapRawPixelsOut(this);
    C3DAPIBASE* R = RenderDevice;
    C3DAPI* api = ProjectionDevice(this);
    CGenerator g(30000, 30000);
    for (int j = 0; j < W; j++) {
        CObject3D* o = WorldObjects[j];
        if (!o || IsProjector(o) || std::strcmp(o->Name, "NOEMITANCE") == 0) continue;
        ReleaseSceneBuffer(LightMaps[j]);
        CVertexBuffer* vb = NewProjectionBuffer(0x200087);
        LightMaps[j] = vb;
        {
            // The copy keeps the object's winding: the device lights the faces turned to the light.
            ProjectionReceiver target(g, o, o->Duplicate2(), 6, this, vb);
            bool first = true;
            for (int p : projectors) {
                if (!target.Mesh) break;
                CObject3D* P = WorldObjects[p];
                const CVector light = ProjectorLight(P);
                R->SetParams(4, 5);
                R->SetParams(6, 1);
                R->SetTexture(P->Faces[0].nT);
                const int n = R->NumberOfLights;
                ProjectionLight(this, n, light);
                api->LightProjectMesh(n, P, &target.Collision, first ? 1 : 0);
                first = false;
            }
        }
        if (vb->nVerticesActif == 0) ReleaseSceneBuffer(LightMaps[j]);
    }
    R->ProjectionBuffer = &R->WorkBuffers[2];  // the device's own projection buffer
}

void ZOR::LightMapsKill() {
    for (int j = 0; j < SCENE_OBJECTS; j++) ReleaseSceneBuffer(LightMaps[j]);
}

void ZOR::DrawLightMaps() {
    C3DAPIBASE* R = RenderDevice;
    if (!R) return;
    R->LoadWorldMatrixId();
    R->SetParams(1, 1);
    R->SetParams(1, 17);
    R->SetParams(4, 5);
    R->SetParams(6, 0);
    R->SetTextureTranslate(0);
    R->SetParams(11, 12);
    CVertexBuffer* effect = EffectSlots[effect_LIGHTMAPS];
    R->SetEffect(effect);
    const int W = std::max(0, std::min(NbWorldObjects, SCENE_OBJECTS));
    for (int j = 0; j < W; j++) {
        CObject3D* o = WorldObjects[j];
        if (!LightMaps[j] || !o || !o->VisitMark) continue;
        if (effect) {
            effect->setMatrixViewProj("VIEWPROJ");
            effect->setMatrixWorld("WORLD");
        }
        R->SetVertexBuffer(LightMaps[j]);
        R->DrawVertexBuffer();
    }
    R->SetEffect(nullptr);
    R->SetParams(11, 0);
    R->SetTextureTranslate(0);
}
