// One day-light shadow map of the shadow-map frames (ZOR::MainSingleShadowMapping at shadow level
// 1: casters into the map, receivers marked in the stencil buffer), and one four-map set of a point
// light (four ZOR::MainSingleShadowMappingFourty maps, then ZOR::MainSingleShadowMappingStencil
// marking its receivers) over the stencil-frame benchmark's scene (an interior floor of 3,200 faces, 3 rooms, 30 added cubes and spheres, 200
// clones, 4 point lights and the sun, 1024 x 768 window), with maps of 1024 and 2048 on llvmpipe
// (headless EGL). LP_NUM_THREADS sets llvmpipe's thread count: run the program once with 2 and
// once with 8. No other program renders these maps; the shadow-off view pass of the same scene
// (BM_ViewPassNoShadows) is the reference the maps' cost is read against.
#include "benchscene.h"
#include "effects/builtins.h"
#include "render/gl.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace benchscene;

constexpr int MAP_SURFACE = 50051 - SURFACE_SECONDARY;

struct Scene {
    std::unique_ptr<ZOR> z;
    wolight lit;
    bool ok = false;
    Scene() {
        z = Build(true);
        if (!z) return;
        for (int i = 0; i < z->NbWorldObjects; i++) lit.Objects.Add(i);
        z->ShadowMapEffect = z->EffectSlots[effect_SHADOWMAPPING1];
        z->ShadowMapEffectMorph = z->EffectSlots[effect_SHADOWMAPPING1_MORPH];
        z->ShadowMapEffectTree = z->EffectSlots[effect_SHADOWMAPPING1_TREE];
        z->ShadowLevel = 1;
        z->ShadowMapPrecision = 1;
        z->ScenePlaying = 1;  // clones cast into the maps
        VECTOR_MULTI = vmake(0.002f, 10, 0.001f);
        ok = z->ShadowMapEffect && z->EffectSlots[effect_SHADOWZBUFFER];
    }
    ~Scene() {
        lit.Objects.Free();
        if (!z) return;
        Render.cleanRenderTexture(MAP_SURFACE);
        Render.NumberOfLights = 0;
        z->RenderDevice = nullptr;
        z->Clean();
    }
    // The shadow-off view pass: it also prepares the frame's visibility for the map.
    void View() {
        SetFrameView(*z, EYE, TARGET, W, H);
        for (int i = 0; i < z->NbWorldObjects; i++) z->WorldFrame[i].FrameVisible = z->WorldFrame[i].FrameInView = 1;
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0.25f, 0.25f, 0.3f, 1.0f);
        Render.ClearStencilBuffer();
        z->Draw(EYE, TARGET, (float)W, (float)H, 0, false, true, false, true, 0, false);
        Render.END();
        glFinish();
        // The map pass reads the frame's in-view marks and the objects' world matrices.
        for (int n = 0; n < z->NbAddedObjects; n++) {
            CObject3D* o = z->AddedObjects[n];
            o->MatrixObj.Id();
            o->MatrixObj.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
            z->AddedFrame[n].FrameInView = 1;
        }
    }
    // Point light 0's set: the four tetrahedron directions, the added objects in its range kept
    // with it as their first light.
    int Four() {
        static const CVector DIRS[4] = {{0.577f, 0.577f, 0.577f}, {0.577f, -0.577f, -0.577f}, {-0.577f, 0.577f, -0.577f},
                                        {-0.577f, -0.577f, 0.577f}};
        Render.BEGIN();
        CMatrix view = z->CameraViewMatrix;
        for (int& d : z->ShadowMapsDirty) d = 1;
        z->ShadowStencilCleared = 0;
        int any = 0;
        for (int k = 0; k < 4; k++) {
            CVector d = DIRS[k];
            any |= z->MainSingleShadowMappingFourty(k, 0, view, &lit, 0, d, 13);
        }
        z->BackToDrawingSurface(13);
        Render.LoadViewMatrix(view);
        CVector last = DIRS[3];
        if (any) z->MainSingleShadowMappingStencil(0, view, &lit, 0, last, 13);
        Render.SetParams(9, 20);
        Render.SetParams(12, 258);
        Render.END();
        glFinish();
        return any;
    }
    int Map() {
        Render.BEGIN();
        CMatrix view = z->CameraViewMatrix;
        CVector direction = z->DaylightPosition;
        z->ShadowMapDirty = 1;
        z->ShadowStencilCleared = 0;
        const int r = z->MainSingleShadowMapping(0, view, &lit, -666, direction, 13);
        Render.SetParams(9, 20);
        Render.SetParams(12, 258);
        Render.END();
        glFinish();
        return r;
    }
};

Scene& TheScene() {
    static Scene s;
    return s;
}

void BM_ViewPassNoShadows(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL context with a stencil buffer and the shadow-map effects");
        return;
    }
    s.View();  // first use compiles the effects
    for (auto _ : state) s.View();
}

void BM_DayLightMap(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok || !Render.setupRenderTexture(MAP_SURFACE, (int)state.range(0), (int)state.range(0))) {
        state.SkipWithError("no headless OpenGL context, shadow-map effects or map surface");
        return;
    }
    s.View();
    int drawn = s.Map();
    for (auto _ : state) drawn = s.Map();
    state.counters["drawn"] = drawn;
    state.counters["orthoSize"] = s.z->ShadowOrthoSize;
}

void BM_FourMapSet(benchmark::State& state) {
    Scene& s = TheScene();
    const int size = (int)state.range(0);
    bool surfaces = s.ok;
    for (int k = 0; k < 4 && surfaces; k++) surfaces = Render.setupRenderTexture(MAP_SURFACE + k, size, size);
    if (!surfaces) {
        state.SkipWithError("no headless OpenGL context, shadow-map effects or map surfaces");
        return;
    }
    ZOR& z = *s.z;
    z.ShadowMapEffect = z.EffectSlots[effect_SHADOWMAPPING4];
    z.ShadowMapEffectMorph = z.EffectSlots[effect_SHADOWMAPPING4_MORPH];
    z.ShadowMapEffectTree = z.EffectSlots[effect_SHADOWMAPPING4_TREE];
    s.View();
    const CLightAPI& L = Render.Lights[0];
    int near = 0;
    for (int n = 0; n < z.NbAddedObjects; n++)
        if (vdist2(z.AddedObjects[n]->Coo, L.Position) < L.Range * L.Range) {
            z.AddedFrame[n].Lights[0] = 0;
            near++;
        }
    z.StoredLightsMode = 1;
    int drawn = s.Four();
    for (auto _ : state) drawn = s.Four();
    z.StoredLightsMode = 0;
    z.ShadowMapEffect = z.EffectSlots[effect_SHADOWMAPPING1];
    z.ShadowMapEffectMorph = z.EffectSlots[effect_SHADOWMAPPING1_MORPH];
    z.ShadowMapEffectTree = z.EffectSlots[effect_SHADOWMAPPING1_TREE];
    for (int k = 1; k < 4; k++) Render.cleanRenderTexture(MAP_SURFACE + k);
    state.counters["drawn"] = drawn;
    state.counters["casters"] = near;
}

}  // namespace

BENCHMARK(BM_ViewPassNoShadows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayLightMap)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourMapSet)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
