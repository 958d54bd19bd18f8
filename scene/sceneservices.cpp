// What the constructor and the resets call of the scene's effects, lighting, clones and loader:
// the tables those parts keep in the scene and their empty states. Operations that need work
// of those parts not built yet stop the program with a message, except the stand-ins that the
// video start, the resets and auto-saving call: those say so and do nothing.
#include "scene/zor.h"

#include "mesh/object3d.h"
#include "render/3d_api_base.h"

#include <cstdio>
#include <cstdlib>

float LIGHTDIST = 160.0f;

void ZOR::shaders_null() {
    for (CVertexBuffer*& e : EffectSlots) e = nullptr;
}

void ZOR::init_shaders() {
}

void ZOR::resetClone(int n) {
    if (n < 0 || n >= SCENE_CLONES) return;
    if (n >= ClonesPrepared) ClonesPrepared = n + 1;
    InfoClone& c = Clones[n];
    c.WorldMatrix.Id();
    c.Drawn = 1;
    c.Position.Init(0, 0, 0);
    c.Rotation.Init(0, 0, 0);
    c.Scale.Init(1, 1, 1);
    c.TagPosition.Init(0, 0, 0);
    c.WO = -1;
    c.Type = 0;
    c.Shadow = 1;
    c.Key1 = c.Key2 = 0;
    c.T1 = 0;
    c.SndKey1 = c.SndKey2 = 0;
    c.T2 = c.T = 0;
    c.TwoAnims = c.PivotMode = c.OnGround = 0;
    c.ShaderNumber = c.ShadowedShaderNumber = -1;
    c.ShaderFunction = c.ShadowedShaderFunction = c.PreShader = c.PreShaderShadows = nullptr;
    c.GenerateFunction = c.MethodFunction = nullptr;
    delete[] c.Pivots;
    c.Pivots = nullptr;
    c.DrawEnviro = 1;
    c.OnlyShadow = 0;
    c.DrawStatus = 0;
    c.VSParams.Init(0, 0, 0, 0);
    c.PSParams.Init(0, 0, 0, 0);
    for (int i = 0; i < 4; i++) {
        c.Values[i] = 0;
        c.FloatValues[i] = 0;
    }
    c.Param = 0;
    c.OptimizedOcclusion = 0;
    c.OcclusionRadius = -1.0f;
    c.OcclusionOffset.Init(0, 0, 0);
    c.Height = 1.5f;
    if (c.Physics) {
        DeleteSceneMesh(c.Physics->Mesh);
        delete c.Physics;  // its destructor frees the trees and the third block
        c.Physics = nullptr;
    }
}

void ZOR::resetClones() {
    NbClones = 0;
    for (int i = 0; i < ClonesPrepared; i++) resetClone(i);
}

void ZOR::CleanUpdates() {
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        TextureUpdate[s] = 0;
        BumpUpdate[s] = 0;
    }
}

void ZOR::FreeTetra() {
    if (PolarTetraBorrowed) {
        for (int t = 0; t < 4; t++) {
            PolarTetraVB[t] = nullptr;
            PolarTetraMesh[t] = nullptr;
        }
        PolarTetraEffect = nullptr;
        return;
    }
    for (int t = 0; t < 4; t++) {
        ReleaseSceneBuffer(PolarTetraVB[t]);
        DeleteSceneMesh(PolarTetraMesh[t]);
    }
    ReleaseSceneBuffer(PolarTetraEffect);
}
