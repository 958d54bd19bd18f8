// The render device on llvmpipe (headless EGL): filling and uploading a 1,000,000-vertex buffer,
// creating a 2048 x 2048 texture with its mipmap chain, and capturing a 1024 x 768 window.
// LP_NUM_THREADS sets llvmpipe's thread count.
#include "image/image.h"
#include "mesh/object3d.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/gl.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool started() {
    static bool ok = [] {
        if (!CreateHeadlessContext(1024, 768, false)) return false;
        return Render.InitVideoWindowed(1024, 768, 0) == 1;
    }();
    return ok;
}

void BM_FillAndUpload1MVertices(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int V = 1000000;
    const bool gl = state.range(0) != 0;
    CVertexBuffer vb;
    vb.Type = VB_POSITIONS | VB_NORMALS | VB_TEXCOO0 | (gl ? (uint32_t)VB_GL : 0u);  // layout 5
    vb.Init(V, 3 * (V / 2));
    for (auto _ : state) {
        vb.LockVertices();
        for (int v = 0; v < V; v++) {
            vb.SetVertex(v, (float)(v % 1000), (float)(v / 1000), 1.0f);
            vb.SetNormal(v, 0.0f, 0.0f, -1.0f);
            vb.SetTexCoo(v, (float)(v % 1000) * 0.001f, (float)(v / 1000) * 0.001f);
        }
        vb.UnlockVertices();
        vb.LockIndices();
        for (int f = 0; f < V / 2; f++) vb.SetIndices(f, f, f + 1, f + 2 < V ? f + 2 : 0);
        vb.UnlockIndices();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * V);
    state.SetBytesProcessed(state.iterations() * ((int64_t)V * 32 + (int64_t)V / 2 * 12));
}
BENCHMARK(BM_FillAndUpload1MVertices)->Arg(1)->Arg(0)->ArgName("glmode")->Unit(benchmark::kMillisecond);

void BM_Texture2048WithMipmaps(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int N = 2048;
    std::vector<unsigned char> px((size_t)N * N * 4);
    for (size_t i = 0; i < px.size(); i++) px[i] = (unsigned char)(i * 2654435761u >> 24);
    for (auto _ : state) {
        Render.CreateTexture(10, N, N, px.data(), N, N, 1 | 16);
        glFinish();
    }
    Render.FreeTexture(10);
    state.SetBytesProcessed(state.iterations() * (int64_t)px.size());
}
BENCHMARK(BM_Texture2048WithMipmaps)->Unit(benchmark::kMillisecond);

void BM_Capture1024x768(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    Render.ClearVideoAndZBuffer(0.2f, 0.4f, 0.6f, 1.0f);
    for (auto _ : state) {
        IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
        unsigned char* p = Render.GetScreenRAW(&image);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)1024 * 768 * 4);
}
BENCHMARK(BM_Capture1024x768)->Unit(benchmark::kMillisecond);

// A vertex-lit mesh of about 100,000 triangles drawn each frame on a 1024 x 768 window (the
// built-in "TNL" effect, one point light); run with LP_NUM_THREADS=2 and 8 to compare.
void BM_Draw100kLitTriangles(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    CObject3D* sphere = new CObject3D;
    sphere->Sphere(1.0f, 224);  // 224 segments: about 100,000 faces
    CMatrix id;
    id.Id();
    sphere->Calculate(&id, &id);
    CVertexBuffer vb;
    vb.CreateFrom2(sphere, VB_POSITIONS | VB_TEXCOO0 | VB_NORMALS | VB_WORLD | VB_GL);
    CMatrix view;
    view.Id();
    view.View(CVector{0, 0, -2.5f}, CVector{0, 0, 1}, 0.0f);
    Render.LoadViewMatrix(view);
    Render.LoadWorldMatrixId();
    Render.SetViewport(0, 0, 1024, 768);
    Render.SetProjection();
    Render.SetParams(10, 1);
    Render.SetParams(15, 0);
    Render.SetLightPoint(0, CVector{0, 0, -2.5f}, 1, 1, 1, 1, 100);
    Render.EnableLight(0);
    Render.NumberOfLights = 1;
    for (auto _ : state) {
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0.2f, 0.2f, 0.2f, 1.0f);
        Render.SetVertexBuffer(&vb);
        Render.SetEffect(nullptr);
        Render.DrawVertexBuffer();
        Render.END();
        glFinish();
    }
    state.counters["triangles"] = (double)sphere->nFaces;
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("LP_NUM_THREADS=") + (threads ? threads : "default"));
    vb.Release();
    sphere->Free();
    delete sphere;
}
BENCHMARK(BM_Draw100kLitTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
