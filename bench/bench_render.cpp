// The render device on llvmpipe (headless EGL): filling and uploading a 1,000,000-vertex buffer,
// creating a 2048 x 2048 texture with its mipmap chain, capturing a 1024 x 768 window, drawing
// 100,000 lit triangles; the edge buffer and stencil shadow of a closed 99,904-face mesh, and the
// projected shadow of a 19,800-face caster. LP_NUM_THREADS sets llvmpipe's thread count. The
// shadow benchmarks report the process's peak resident size (peak_kb): run each alone
// (--benchmark_filter) to read its own peak.
// The depth raster's triangle drawing (TriZ) filling a 4096 x 4096 raster with 100,000 triangles
// against llvmpipe's depth-only drawing of them into a 4096 x 4096 depth buffer (read back).
#include "collision/collisionmesh.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "modelling/facedistances.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/gl.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The static is initialised by the first call alone, so the context and the device are created
// once and shared by the benchmarks that call this. A failure is remembered too: it is not
// retried, and each later caller skips in the same way.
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
    // Three position floats, three normal floats and two texture coordinates make the 32 bytes a
    // vertex counted in SetBytesProcessed below.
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
        // OpenGL may return before its work is done; waiting here puts the upload inside the timed
        // pass instead of leaving it to the next one.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * V);
    // One pass counts 1,000,000 x 32 bytes of vertices plus 500,000 triangles x 12 bytes (three
    // 4-byte indices), 38,000,000 bytes in all.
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
    // Noise that is the same in each run: the product's bits 24 to 31 become the byte. For i = 1
    // the product is 0x9E3779B1 and the byte 0x9E; for i = 2 it is 0x13C6EF362, and the cast keeps
    // 0x3C.
    for (size_t i = 0; i < px.size(); i++) px[i] = (unsigned char)(i * 2654435761u >> 24);
    for (auto _ : state) {
        Render.CreateTexture(10, N, N, px.data(), N, N, 1 | 16);
        glFinish();
    }
    Render.FreeTexture(10);
    // Only the base level is counted, 2048 x 2048 x 4 = 16,777,216 bytes a pass; the smaller
    // mipmap levels add time but no bytes to the rate.
    state.SetBytesProcessed(state.iterations() * (int64_t)px.size());
}
BENCHMARK(BM_Texture2048WithMipmaps)->Unit(benchmark::kMillisecond);

void BM_Capture1024x768(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    // Cleared once, outside the loop, so a pass times the capture alone.
    Render.ClearVideoAndZBuffer(0.2f, 0.4f, 0.6f, 1.0f);
    for (auto _ : state) {
        IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
        unsigned char* p = Render.GetScreenRAW(&image);
        benchmark::DoNotOptimize(p);
        // The caller owns the captured pixels. Freeing them in each pass keeps memory flat over
        // the run, and its cost is part of the measured time.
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
    // The light stands at the camera's position, 2.5 from the centre of the unit sphere, so the
    // side in view is the lit one.
    Render.SetLightPoint(0, CVector{0, 0, -2.5f}, 1, 1, 1, 1, 100);
    Render.EnableLight(0);
    Render.NumberOfLights = 1;
    for (auto _ : state) {
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0.2f, 0.2f, 0.2f, 1.0f);
        // The buffer and the effect are device state that DrawVertexBuffer takes no arguments for,
        // so both have to be set before it.
        Render.SetVertexBuffer(&vb);
        Render.SetEffect(nullptr);
        Render.DrawVertexBuffer();
        Render.END();
        glFinish();
    }
    // Read here because the mesh is freed a few lines below.
    state.counters["triangles"] = (double)sphere->nFaces;
    // This only labels the result. getenv returns null when the variable is unset, and a null
    // pointer must not be appended to a std::string, hence the "default" text.
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("LP_NUM_THREADS=") + (threads ? threads : "default"));
    vb.Release();
    sphere->Free();
    delete sphere;
}
BENCHMARK(BM_Draw100kLitTriangles)->Unit(benchmark::kMillisecond);

// Linux gives ru_maxrss in kilobytes. It is a high-water mark: freeing memory never lowers it, so
// temporary meshes count as well.
long peakKb() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A closed sphere of 2 n (n - 1) faces (n = 224: 99,904), placed at `at`.
CObject3D* sphere(int n, float radius, CVector at) {
    CObject3D* o = new CObject3D;
    o->Sphere(radius, n);
    o->Coo = at;
    return o;
}

// Counterpart of sphere(), also used for the hand-built floor. Free() is called on the object, so
// it has to come before the delete.
void release(CObject3D* o) {
    o->Free();
    delete o;
}

// The scene's edge buffer of the mesh (side quads and caps, GL mode): hashed edge discovery.
void BM_EdgeBuffer100kFaces(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    CObject3D* o = sphere(224, 1.0f, CVector{0, 0, 0});
    CVertexBuffer vb;
    for (auto _ : state) {
        // The same buffer object is rebuilt in each pass, so the time covers repeated builds and
        // the counters below describe the last one.
        if (!vb.CreateDegeneratedEdgesDynamicMerged(o, 4109 | 0x200000)) state.SkipWithError("edge buffer refused");
        glFinish();
    }
    state.counters["faces"] = (double)o->nFaces;
    // An edge's side quad is two triangles, hence the halving. In a closed triangle mesh each edge
    // is shared by two faces, so 99,904 faces have 3 x 99,904 / 2 = 149,856 edges.
    state.counters["edges"] = (double)(vb.SideTriangles / 2);
    state.counters["peak_kb"] = (double)peakKb();
    vb.Release();
    release(o);
}
BENCHMARK(BM_EdgeBuffer100kFaces)->Unit(benchmark::kMillisecond);

// Common frame of the shadow benchmarks: the camera looks along +z at a wall at z = 10.
void shadowScene() {
    CMatrix view;
    view.Id();
    view.View(CVector{0, 0, 0}, CVector{0, 0, 1}, 0.0f);
    Render.LoadViewMatrix(view);
    Render.LoadWorldMatrixId();
    Render.SetViewport(0, 0, 1024, 768);
    Render.SetProjection();
    // Off the camera's axis, so the shadow falls to one side of the mesh: the ray from here
    // through a centre at (0, 0, 5) reaches the plane z = 10 at (3, 2, 10).
    Render.SetLightPoint(0, CVector{-3, -2, 0}, 1, 1, 1, 1, 1000);
}

// The stencil shadow of the mesh from one light: the processor silhouette extruded and counted in
// two passes (DrawShadowVolume), and the edge buffer extruded by the built-in stencil effect.
void BM_StencilShadow100kFaces(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const bool gpu = state.range(0) != 0;
    CObject3D* o = sphere(224, 1.0f, CVector{0, 0, 5});
    CVertexBuffer edges;
    if (gpu) {
        // The edge buffer is built from a mesh at the origin, and the world matrix `at` moves it
        // to (0, 0, 5) when drawn, where the other variant has its object. The mesh is released
        // once the buffer is built, but it still counts in peak_kb.
        CObject3D* local = sphere(224, 1.0f, CVector{0, 0, 0});
        edges.CreateDegeneratedEdgesDynamicMerged(local, 4109 | 0x200000);
        edges.StencilLight = 0;
        edges.LightParameter = 60.0f;
        release(local);
    }
    shadowScene();
    CMatrix at;
    at.Id();
    at.Translation(0, 0, 5);
    for (auto _ : state) {
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.SetParams(4, 1);
        Render.SetEffect(nullptr);
        if (gpu) {
            Render.LoadWorldMatrix(at);
            Render.SetVertexBuffer(&edges);
            Render.DrawVertexBuffer();
            // The world matrix stays set on the device, so it goes back to identity after the draw
            // instead of leaking into later work.
            Render.LoadWorldMatrixId();
        } else {
            Render.DrawShadowVolume(0, o);
        }
        Render.SetParams(9, 20);
        glFinish();
    }
    state.counters["faces"] = (double)o->nFaces;
    // Four vertices make one silhouette edge's quad, so 400 active vertices would mean 100 edges.
    // The count is that of the last pass, and only the DrawShadowVolume variant reports it.
    if (!gpu) state.counters["silhouette_edges"] = (double)(Render.WorkBuffers[0].nVerticesActif / 4);
    state.counters["peak_kb"] = (double)peakKb();
    state.SetLabel(gpu ? "edge buffer, built-in stencil effect" : "DrawShadowVolume");
    edges.Release();
    release(o);
}
BENCHMARK(BM_StencilShadow100kFaces)->Arg(0)->Arg(1)->ArgName("gpu")->Unit(benchmark::kMillisecond);

// The projected shadow of a 19,800-face caster: onto a 2-triangle receiver (object variant), onto
// the plane under it (flat variant), and onto the face groups of a 20 x 20-quad collision mesh.
void BM_ProjectedShadow20kFaces(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int variant = (int)state.range(0);
    // Up is -y in this scene: the caster spans y = -3 to -1 and hangs 1 above the floor at y = 0,
    // with the light higher still at y = -9.
    CObject3D* caster = sphere(100, 1.0f, CVector{0, -2, 0});
    CObject3D* floor = new CObject3D;
    // Variant 2 gets 21 x 21 = 441 vertices and 800 triangles; the others need only one quad of 4
    // vertices and 2 triangles.
    const int n = variant == 2 ? 20 : 1;
    floor->Init((n + 1) * (n + 1), 2 * n * n);
    for (int k = 0; k <= n; k++)
        for (int j = 0; j <= n; j++) {
            // Vertices are stored row by row along x, and the face loop below relies on this
            // order. The grid spans -6 to 6 in x and z, so with n = 20 the step is 0.6.
            CVertex& v = floor->Vertices[k * (n + 1) + j];
            v.Stok.Init(-6.0f + 12.0f * (float)j / (float)n, 0, -6.0f + 12.0f * (float)k / (float)n);
            v.Norm.Init(0, -1, 0);
            v.Map.Init((float)j / (float)n, (float)k / (float)n);
        }
    int f = 0;
    for (int k = 0; k < n; k++)
        for (int j = 0; j < n; j++) {
            // With n = 20, k = 1 and j = 0 the corners are p00 = 21, p10 = 22, p01 = 42 and p11 =
            // 43, giving faces (21, 43, 22) and (21, 42, 43). Both are wound the same way.
            int p00 = k * (n + 1) + j, p10 = p00 + 1, p01 = p00 + n + 1, p11 = p01 + 1;
            floor->Faces[f++].Init(p00, p11, p10);
            floor->Faces[f++].Init(p00, p01, p11);
        }
    for (int j = 0; j < floor->nFaces; j++) {
        floor->Faces[j].tag = 0;
        floor->Faces[j].nT = 0;
        floor->Faces[j].nL = floor->Faces[j].nLV = 0;
        // The floor is flat, so one normal serves every face; it points to -y, the side of the
        // caster and the light.
        floor->Faces[j].Norm.Init(0, -1, 0);
    }
    floor->SetFaces();
    CCollisionMesh mesh;
    if (variant == 2) mesh.Init2(floor, 0, 0, 3);
    CMatrix view;
    view.Id();
    view.View(CVector{0, -12, -3}, CVector{0, 12, 3}, 0.0f);
    Render.LoadViewMatrix(view);
    Render.SetViewport(0, 0, 1024, 768);
    Render.SetProjection();
    // The ray through the caster's centre (0, -2, 0) meets the floor near (0.29, 0, 0.14), so the
    // shadow lands close to the middle of the 12 x 12 floor.
    Render.SetLightPoint(0, CVector{-1, -9, -0.5f}, 1, 1, 1, 1, 1000);
    for (auto _ : state) {
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        if (variant == 0) Render.LightShadowsObjectMapping(0, caster, floor);
        else if (variant == 1) Render.LightShadowsPlaneFlat(0, caster, 0, 1, 0, 0);
        else Render.LightShadowsMeshMapping2(0, caster, &mesh);
        glFinish();
    }
    // The flat variant's triangles are counted in the second work buffer, those of the two mapped
    // variants in ProjectionBuffer.
    CVertexBuffer* vb = variant == 1 ? &Render.WorkBuffers[1] : Render.ProjectionBuffer;
    state.counters["caster_faces"] = (double)caster->nFaces;
    state.counters["triangles"] = (double)(vb->nIndicesActif / 3);
    state.counters["peak_kb"] = (double)peakKb();
    // Indexed by the benchmark argument, so a further variant needs its name here as well.
    static const char* const NAMES[3] = {"object receiver", "plane (flat)", "collision mesh groups"};
    state.SetLabel(NAMES[variant]);
    release(caster);
    release(floor);
}
BENCHMARK(BM_ProjectedShadow20kFaces)->Arg(0)->Arg(1)->Arg(2)->ArgName("variant")->Unit(benchmark::kMillisecond);

// 100,000 triangles of about 40 pixels a side over a 4096 x 4096 raster, depths in (0, 1).
std::vector<CVector>& depthTriangles() {
    // Built on the first call and then shared, so the processor raster and OpenGL draw exactly the
    // same triangles.
    static std::vector<CVector> t = [] {
        std::vector<CVector> v;
        unsigned s = 4096;
        auto next = [&] {
            // Unsigned arithmetic wraps modulo 2^32. The top 24 bits fit a float exactly, so the
            // result lies in [0, 1) and never reaches 1. The first call gives s = 3536831327, then
            // 13815747 / 16777216, about 0.823.
            s = s * 1664525u + 1013904223u;
            return (float)(s >> 8) / 16777216.0f;
        };
        for (int i = 0; i < 100000; i++) {
            // A base of at most 4056 plus an offset of at most 40 keeps the corners within the
            // 4096 raster. z is drawn once per triangle, from 0.05 to 0.95, so each triangle has
            // constant depth.
            const float x = next() * 4056, y = next() * 4056, z = 0.05f + 0.9f * next();
            for (int k = 0; k < 3; k++) {
                CVector c;
                c.Init(x + next() * 40, y + next() * 40, z);
                v.push_back(c);
            }
        }
        return v;
    }();
    return t;
}

void BM_TriZ4096(benchmark::State& state) {
    std::vector<CVector>& t = depthTriangles();
    std::vector<float> raster((size_t)4096 * 4096);
    for (auto _ : state) {
        // Refilled in each pass, as glClear does in the OpenGL benchmark; otherwise later passes
        // would start from the depths already drawn.
        std::fill(raster.begin(), raster.end(), 1.0f);
        for (size_t i = 0; i < t.size(); i += 3) TriZ(t[i], t[i + 1], t[i + 2], raster.data(), 4096, 0, 0.0f);
        benchmark::DoNotOptimize(raster.data());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)(t.size() / 3));
}
BENCHMARK(BM_TriZ4096)->Unit(benchmark::kMillisecond);

void BM_GLDepth4096(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const std::vector<CVector>& t = depthTriangles();
    GLuint fbo, depth;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 4096, 4096);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    // The framebuffer has no colour attachment. Without GL_NONE for both buffers, some OpenGL
    // versions report it as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        state.SkipWithError("no 4096 x 4096 depth buffer");
        return;
    }
    // Program 0 selects the fixed pipeline, which is what makes the matrices loaded below take
    // effect.
    glUseProgram(0);
    glViewport(0, 0, 4096, 4096);
    // The corners are random, so triangles come in both windings; culling would drop part of them
    // and the two benchmarks would no longer do the same work.
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The mask governs glClear as well as drawing: with it off, the depth buffer would be neither
    // cleared nor written.
    glDepthMask(1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With near 0 and far -1, z maps to 2z - 1 in clip space and back to z in the default depth
    // range: 0.05 becomes -0.9 and is stored as 0.05. Depths thus match the raster's, and x and y
    // are pixels.
    glOrtho(0, 4096, 0, 4096, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<float> out((size_t)4096 * 4096);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(CVector), t.data());
    for (auto _ : state) {
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, (GLsizei)t.size());
        // Reading into client memory has to wait for the drawing, so no glFinish is needed; the
        // transfer of the 4096 x 4096 floats is part of the time.
        glReadPixels(0, 0, 4096, 4096, GL_DEPTH_COMPONENT, GL_FLOAT, out.data());
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    // The window's framebuffer is bound again before the deletes, so that later benchmarks do not
    // draw into this one.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fbo);
    state.SetItemsProcessed(state.iterations() * (int64_t)(t.size() / 3));
}
BENCHMARK(BM_GLDepth4096)->Unit(benchmark::kMillisecond);

}  // namespace
