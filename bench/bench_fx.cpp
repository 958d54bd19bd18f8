// Particle systems: steps of 100,000 records (kinds 0 and 7) on one system and on the workers of
// 16 systems at once, and draws of 100,000 records one by one (the quad batch) and baked into a
// static buffer (one draw call), 10,000 quick balls (density pass and composite) and 512
// thunderbolts, on llvmpipe (headless EGL; LP_NUM_THREADS sets its threads).
#include "fx/particleengine.h"
#include "fx/particles.h"
#include "fx/quickballdraw.h"
#include "fx/quickballs.h"
#include "fx/thunder.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/gl.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const int RECORDS = 100000;

// 100,000 records of the kind spread over a 100 x 100 x 10 block, limits and lives out of reach
// so that every step visits every record.
std::unique_ptr<particules> filled(int kind, int slot) {
    auto s = std::make_unique<particules>(RECORDS);
    s->seed(particleSeed(7, 0, slot));
    s->minY = -1e9f;
    s->maxY = 1e9f;
    s->start = {50, 0, 50};
    for (int i = 0; i < RECORDS; i++) {
        const float x = (float)(i % 100), y = (float)(i / 10000), z = (float)(i / 100 % 100);
        if (kind == 0) s->addpart(x, y, z, 1, 0.5f, 0.2f, 0.1f, -1, 0, 1, 0);
        else s->addfiredt2(x, y, z, 1, 0.5f, 0.2f, 1000, 0);
    }
    for (int i = 0; i < RECORDS; i++) s->items[i].life = 1e9f;
    return s;
}

void BM_StepOneSystem(benchmark::State& state) {
    auto s = filled((int)state.range(0), 0);
    const CVector camera = {0, 0, 0};
    for (auto _ : state) s->anim(1.0f, camera, -1.0f);
    state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(BM_StepOneSystem)->Arg(0)->Arg(7)->ArgName("kind")->Unit(benchmark::kMillisecond);

// One step request on each of 16 systems, then all awaited (the workers of a script that steps
// its systems every frame).
void BM_StepSixteenSystemsOnWorkers(benchmark::State& state) {
    std::vector<std::unique_ptr<particules>> systems;
    for (int k = 0; k < 16; k++) systems.push_back(filled((int)state.range(0), k));
    const CVector camera = {0, 0, 0};
    for (auto _ : state) {
        for (auto& s : systems) s->requestStep(1.0f, camera, -1.0f);
        for (auto& s : systems) s->waitSteps();
    }
    state.SetItemsProcessed(state.iterations() * 16 * RECORDS);
}
BENCHMARK(BM_StepSixteenSystemsOnWorkers)->Arg(0)->Arg(7)->ArgName("kind")->Unit(benchmark::kMillisecond)->UseRealTime();

bool started() {
    static bool ok = [] {
        if (!CreateHeadlessContext(1024, 768, false)) return false;
        if (Render.InitVideoWindowed(1024, 768, 0) != 1) return false;
        Render.SetParams(9, SURFACE_WINDOW);
        CMatrix view;
        view.Id();
        view.View(CVector{50, -20, -60}, CVector{0, 0.2f, 1}, 0.0f);
        Render.Focal = 384.0f;
        Render.Near = 0.5f;
        Render.Far = 1000.0f;
        Render.LoadViewMatrix(view);
        Render.LoadWorldMatrixId();
        Render.SetViewport(0, 0, 1024, 768);
        Render.SetProjection();
        return true;
    }();
    return ok;
}

int whiteTexture() {
    static int n = [] {
        std::vector<unsigned char> px(16 * 16 * 4, 255);
        return Render.AddTexture(16, 16, px.data(), 16, 16, 1);
    }();
    return n;
}

// state.range(0): 0 draws the records one by one, 1 the static buffer.
void BM_Draw100k(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    auto s = filled(3, 0);
    const int tex = whiteTexture();
    for (int i = 0; i < RECORDS; i++) s->items[i].texture = tex;
    const bool baked = state.range(0) != 0;
    if (baked) {
        SetEffectForParticules();
        makeParticleSystemStatic(s.get());
    }
    CMatrix id;
    id.Id();
    const CVector camera = {50, -20, -60};
    for (auto _ : state) {
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        drawParticleSystem(s.get(), camera, 1000.0f, id);
        Render.END();
        glFinish();
    }
    if (baked) {
        s->unsetStatic();
        FreeEffectForParticules();
    }
    state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(BM_Draw100k)->Arg(0)->Arg(1)->ArgName("static")->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 balls of radius 1 to 2 in a 100 x 100 x 10 block before the camera: one density pass
// and one composite.
void BM_QuickBalls10k(benchmark::State& state) {
    if (!started() || !Render.setupRenderTexture(6, 1024, 1024)) {
        state.SkipWithError("no headless GL context");
        return;
    }
    quickballReset();
    for (int i = 0; i < 10000; i++)
        quickballAdd((float)(i % 100), (float)(i / 1000) - 5, (float)(i / 100 % 10) * 10, 1 + (float)(i % 7) / 7);
    INIT_QUICKBALLS();
    const int tex = whiteTexture();
    for (auto _ : state) {
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        DRAW_QUICKBALLS(tex, 1, CVector{0.4f, -0.4f, 0.8f});
        Render.END();
        glFinish();
    }
    nQuickBalls = 0;
    FREE_QUICKBALLS();
    Render.cleanRenderTexture(6);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_QuickBalls10k)->Unit(benchmark::kMillisecond)->UseRealTime();

// 512 bolts (a full bank) across the view: one reshaping of each and one draw of the bank.
void BM_Bolts512(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    GenereThunderBolt();
    ResetAllBankThunders();
    ThunderBoltBank& bank = currentThunderBank();
    const int tex = whiteTexture();
    for (int i = 0; i < 512; i++) {
        const CVector a = {(float)(i % 32) * 3, -30, (float)(i / 32) * 5 + 20}, b = {a.x + 2, 10, a.z};
        bank.AddThunder(a, b, tex);
    }
    const CVector axis = {0, 0, 1};
    for (auto _ : state) {
        for (int n = 0; n < bank.count; n++) ThunderBoltAnim(bank, bank.bolts[n].A, bank.bolts[n].B, axis);
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        bank.AffThunderBolts();
        Render.END();
        glFinish();
    }
    ResetAllBankThunders();
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_Bolts512)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
