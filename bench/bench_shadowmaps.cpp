// One day-light shadow map of the shadow-map frames (ZOR::MainSingleShadowMapping at shadow level
// 1: casters into the map, receivers marked in the stencil buffer) over the stencil-frame
// benchmark's scene (an exterior floor of 3,200 faces, 3 rooms, 30 added cubes and spheres, 200
// clones, 4 point lights and the sun, 1024 x 768 window), with maps of 1024 and 2048 on llvmpipe
// (headless EGL). LP_NUM_THREADS sets llvmpipe's thread count: run the program once with 2 and
// once with 8. No other program renders these maps; the shadow-off view pass of the same scene
// (BM_ViewPassNoShadows) is the reference the maps' cost is read against.
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/tests/levels.h"
#include "scene/stencilframe.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace levels;

constexpr int W = 1024, H = 768;
constexpr int MAP_SURFACE = 50051 - SURFACE_SECONDARY;
const CVector EYE{0, -30, -70}, TARGET{0, 0, 0};

// A sphere of radius r, 12 x 8 quads, at the origin.
CObject3D* Ball(float r) {
    std::vector<Tri> t;
    const int U = 12, V = 8;
    auto at = [&](int u, int v) {
        const float a = 6.2831853f * u / U, b = 3.1415927f * v / V;
        return vmake(r * std::sin(b) * std::cos(a), r * std::cos(b), r * std::sin(b) * std::sin(a));
    };
    for (int u = 0; u < U; u++)
        for (int v = 0; v < V; v++) {
            const CVector a = at(u, v), b = at(u + 1, v), c = at(u + 1, v + 1), d = at(u, v + 1);
            const CVector n = vscale(vadd(vadd(a, b), vadd(c, d)), 0.25f);
            if (v == 0) Quad(t, a, c, d, d, n);
            else if (v == V - 1) Quad(t, a, b, c, c, n);
            else Quad(t, a, b, c, d, n);
        }
    return Mesh(t, vmake(0, 0, 0), 1);
}

struct Scene {
    std::unique_ptr<ZOR> z;
    wolight lit;
    bool ok = false;
    Scene() {
        if (!OpenHeadlessWindow(W, H)) return;
        z.reset(new ZOR);
        z->RenderDevice = &Render;
        if (z->InitVideoWindowed(W, H, 1.0f) != 1 || !Render.StencilAvailable) return;
        AddWorld(*z, Ground(-60, 60, -60, 60, 0, 40));  // 40 x 40 cells, 3,200 faces
        for (int k = 0; k < 3; k++) {
            const float x = -40.0f + 40.0f * k;
            AddWorld(*z, Room(vmake(x - 8, -8, 30), vmake(x + 8, 0, 46)));
        }
        for (int n = 0; n < 30; n++) {
            CObject3D* o = n % 2 ? Ball(1.2f) : new CObject3D;
            if (n % 2 == 0) o->Cube(2, 2, 2);
            o->Coo = vmake(-45.0f + 10.0f * (n % 10), -1.5f, -20.0f + 10.0f * (n / 10));
            o->Status2 = 2;  // exterior, day-lit
            o->LightSlots[0] = -666;
            AddAdded(*z, o);
        }
        const CVector lights[4] = {{-30, -10, -10}, {30, -10, -10}, {-30, -10, 20}, {30, -10, 20}};
        for (int l = 0; l < 4; l++) Render.SetLightPoint(l, lights[l], 1, 0.9f, 0.8f, 0.2f, 40);
        Render.NumberOfLights = z->NbLights = 4;
        z->DaylightPosition = vmake(0.5f, 1.0f, 0.3f);
        z->DaylightPosition.Normalise();
        for (float& c : z->DaylightColor) c = 0.8f;
        z->Ambient = CRGBA{0.2f, 0.2f, 0.2f, 1};
        z->ShadowVolumeLength = 60.0f;
        for (int i = 0; i < z->NbWorldObjects; i++) z->WorldObjects[i]->Calculate();
        z->CalcLinks();
        z->Boxes(-1);
        z->CalculeBSPDayLight();
        for (int l = 0; l < 4; l++) z->CalculeBSPLight(l);
        z->shadowMethod = 1;  // the shadow-map effects are built with the others
        PrepareFrameBuffers(*z);
        for (int i = 0; i < 200; i++) {
            z->resetClone(i);
            InfoClone& c = z->Clones[i];
            c.WO = (int16_t)(i % 30);
            c.Type = 2;
            c.Shadow = 1;
            c.Position = vmake(-50.0f + 5.0f * (i % 20), -1.5f, -50.0f + 3.0f * (i / 20));
            c.TagDirty = 1;
        }
        z->NbClones = 200;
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

}  // namespace

BENCHMARK(BM_ViewPassNoShadows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayLightMap)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
