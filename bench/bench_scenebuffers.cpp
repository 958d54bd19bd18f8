// Scene buffers: world-object buffers with three lights' shadow trees baked in, for walls of 2k to
// 128k faces behind a floating box (one CreateVertexBuffer in mode 1 per wall tile: an object
// buffer takes at most 32,768 faces, so the larger walls are two or four tiles); one stencil
// shadow-volume frame at 1024 x 768 (a wall, a 50,000-face caster drawn into depth, its volume for
// one light), run with LP_NUM_THREADS set to compare llvmpipe's thread counts; a curved caster's
// bake of its own shadows over sphere sizes; the scene build of a sphere of 1k to 1M faces and
// one light; and the splat merge
// sort of 10^6 keys beside libstdc++'s std::stable_sort of the same keys (descending).
#include "collision/bsplight.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/stencilframe.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The program's heap settings (its main sets them): the scene build's large working arrays are
// kept in the heap between uses, as in the program.
[[maybe_unused]] const bool HEAP_SET = (KeepFreedMemory(), true);

bool Context() {
    static bool ok = [] {
        if (!CreateHeadlessContext(1024, 768, false)) return false;
        return Render.InitVideoWindowed(1024, 768, 0) == 1;
    }();
    return ok;
}

// A wall tile of n x n cells (2 n^2 faces, side 16 / split) at depth 10 facing -z, centred on
// (cx, cy): split x split tiles cover the square -8..8.
CObject3D* Wall(int n, int split, float cx, float cy) {
    const float side = 16.0f / (float)split;
    CObject3D* o = new CObject3D;
    const int v = (n + 1) * (n + 1);
    o->Init(v, 2 * n * n);
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++) {
            o->Vertices[j * (n + 1) + i].Stok = vmake(side * ((float)i / n - 0.5f), side * ((float)j / n - 0.5f), 0);
            o->Vertices[j * (n + 1) + i].Map.Init(0, 0);
        }
    int f = 0;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            o->Faces[f++].Init(a, c, b);
            o->Faces[f++].Init(a, d, c);
        }
    for (int k = 0; k < o->nFaces; k++) o->Faces[k].nT = 0;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo = vmake(cx, cy, 10);
    o->Status = 1;
    return o;
}

CObject3D* Box() {
    CObject3D* o = new CObject3D;
    o->Cube(2, 2, 2);
    o->Coo = vmake(0, 0, 7);
    o->Status = 1;
    return o;
}

void WorldBuffers(benchmark::State& state) {
    if (!Context()) {
        state.SkipWithError("no headless context");
        return;
    }
    std::unique_ptr<ZOR> z{new ZOR};
    z->RenderDevice = &Render;
    const int faces = (int)state.range(0);
    const int tiles = faces > 32768 ? faces / 32768 : 1;  // 1, 2 or 4
    const int split = tiles == 1 ? 1 : 2;
    const int n = (int)std::lround(std::sqrt(faces / tiles / 2.0));
    for (int t = 0; t < tiles; t++) {
        const float c = split == 1 ? 0.0f : 4.0f;
        z->WorldObjects[t] = Wall(n, split, split == 1 ? 0 : (t & 1 ? c : -c), split == 1 ? 0 : (t & 2 ? c : -c));
    }
    z->WorldObjects[tiles] = Box();
    z->NbWorldObjects = tiles + 1;
    const CVector lights[3] = {vmake(0.7f, 0, 2), vmake(-2, 1.5f, 3), vmake(3, -3, 1)};
    for (int k = 0; k < 3; k++) Render.SetLightPoint(k, lights[k], 1, 1, 1, 1, 12);
    Render.NumberOfLights = 3;
    for (int i = 0; i < z->NbWorldObjects; i++) z->WorldObjects[i]->Calculate();
    z->CalcLinks();
    z->Boxes(-1);
    for (int k = 0; k < 3; k++) z->CalculeBSPLight(k);
    for (int t = 0; t < tiles; t++) {
        for (int k = 0; k < 3; k++) z->WorldObjects[t]->LightSlots[k] = k;
        z->WorldSmoothing[t] = 0;
    }
    for (auto _ : state) {
        for (int t = 0; t < tiles; t++) z->CreateVertexBuffer(t, 1);
        benchmark::DoNotOptimize(z->WorldBonesVB[0]);
    }
    int drawn = 0;
    for (int t = 0; t < tiles; t++) drawn += z->WorldParts[t] ? z->WorldParts[t]->nFaces : 0;
    state.counters["faces"] = 2.0 * n * n * tiles;
    state.counters["drawn_faces"] = drawn;
    Render.NumberOfLights = 0;
    z->Clean();
    z->RenderDevice = nullptr;
}
BENCHMARK(WorldBuffers)->Arg(2048)->Arg(8192)->Arg(32768)->Arg(65536)->Arg(131072)->Unit(benchmark::kMillisecond);

// A curved caster baking its own shadows: the primitive sphere of n bands (264 to 3,960 faces for
// 12 to 45) over a floor, one light, as render scene builds it (the plain objects turned over);
// one bake of the sphere by the light's trees (one per lit portion, about a third of its faces).
// Time per face grows with the trees: the faces / s counter compares the sizes.
void CurvedSelfShadowBake(benchmark::State& state) {
    std::unique_ptr<ZOR> z{new ZOR};
    z->RenderDevice = &Render;
    // Placed at its box centre, turned over.
    auto plain = [](CObject3D* o) {
        CVector lo = o->Vertices[0].Stok, hi = lo;
        for (int i = 1; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            lo = vmake(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
            hi = vmake(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
        }
        const CVector c = vscale(vadd(lo, hi), 0.5f);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vsub(o->Vertices[i].Stok, c);
        CObject3D* t = o->Inverse2();
        DeleteSceneMesh(o);
        t->CalculateNormals(-1);
        t->Coo = c;
        t->Rot = vmake(0, 0, 0);
        t->Status = 1;
        return t;
    };
    CObject3D* floor = new CObject3D;
    floor->CubeWorld(-5, -0.2f, -5, 5, 0, 5);
    CObject3D* ball = new CObject3D;
    ball->Sphere(1, (int)state.range(0));
    z->WorldObjects[0] = plain(floor);
    z->WorldObjects[1] = plain(ball);
    z->NbWorldObjects = 2;
    const CVector light = vmake(2, 4, 2);
    Render.SetLightPoint(0, light, 1, 1, 1, 1, 12);
    Render.NumberOfLights = z->NbLights = 1;
    for (int i = 0; i < z->NbWorldObjects; i++) z->WorldObjects[i]->Calculate();
    z->CalcLinks();
    z->Boxes(-1);
    z->CalculeBSPLight(0);
    CObject3D* lit = z->WorldObjects[1]->Inverse2();
    for (auto _ : state) {
        CObject3D* r = z->LightBSPs[0]->BspApply(lit, 1, light);
        benchmark::DoNotOptimize(r->nFaces);
        DeleteSceneMesh(r);
    }
    state.counters["faces"] = lit->nFaces;
    state.counters["trees"] = z->LightBSPs[0]->Trees.count;
    state.counters["faces/s"] = benchmark::Counter((double)lit->nFaces, benchmark::Counter::kIsIterationInvariantRate);
    DeleteSceneMesh(lit);
    Render.NumberOfLights = 0;
    z->Clean();
    z->RenderDevice = nullptr;
}
BENCHMARK(CurvedSelfShadowBake)->Arg(12)->Arg(20)->Arg(30)->Arg(45)->Unit(benchmark::kMillisecond);

// The scene build of `render scene` for one plain sphere of n bands (2 n (n - 1) faces: 1,012,
// 10,224, 19,800, 99,904 and 1,001,112 for 23, 72, 100, 224 and 708) and one point light, no shadows drawn:
// positions, links and boxes, the light's trees and the world buffers with the light baked in.
// With a second argument of 1 every face has three vertices of its own, as STL and many OFF
// files give them, and is wound the other way (a file whose faces turn inwards): the faces the
// light sees are then its backs, every face is a tree of its own and each tree's bake reaches
// the faces of the far side.
// The baked mesh's positions, normals, mappings, corners and tags folded into one number
// (FNV-1a), shown as the row's label so that two builds' results can be compared.
uint64_t BuiltHash(const CObject3D* o) {
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; i++) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    };
    if (!o) return 0;
    add(&o->nVertices, sizeof o->nVertices);
    add(&o->nFaces, sizeof o->nFaces);
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        add(&v.Stok, sizeof v.Stok);
        add(&v.Norm, sizeof v.Norm);
        add(&v.Map, sizeof v.Map);
    }
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        for (int x : {f.v0, f.v1, f.v2, f.tag, (int)f.nT, f.nL}) add(&x, sizeof x);
        add(&f.Norm, sizeof f.Norm);
    }
    return h;
}

// Builds the scene of one world object, the mesh `make` gives, and one point light below it.
template <class Make>
void BuildOneObjectScene(benchmark::State& state, Make make) {
    if (!Context()) {
        state.SkipWithError("no headless context");
        return;
    }
    int faces = 0, baked = 0;
    uint64_t built = 0;
    for (auto _ : state) {
        std::unique_ptr<ZOR> z{new ZOR};
        z->RenderDevice = &Render;
        CObject3D* t = make();
        faces = t->nFaces;
        t->CalculateNormals(-1);
        t->Coo = vmake(0, 0, 0);
        t->Rot = vmake(0, 0, 0);
        t->Status = 1;
        z->WorldObjects[0] = t;
        z->NbWorldObjects = 1;
        Render.SetLightPoint(0, vmake(0, -3, 0), 1, 1, 1, 1, 10);
        Render.NumberOfLights = z->NbLights = 1;
        z->WorldObjects[0]->Calculate();
        z->CalcLinks();
        z->Boxes(-1);
        z->CalculeBSPLight(0);
        PrepareFrameBuffers(*z);
        baked = z->WorldParts[0] ? z->WorldParts[0]->nFaces : 0;
        built = BuiltHash(z->WorldParts[0]);
        Render.NumberOfLights = 0;
        z->Clean();
        z->RenderDevice = nullptr;
    }
    state.counters["faces"] = faces;
    state.counters["baked_faces"] = baked;
    char label[32];
    std::snprintf(label, sizeof label, "built %016llx", (unsigned long long)built);
    state.SetLabel(label);
    state.counters["faces/s"] = benchmark::Counter((double)faces, benchmark::Counter::kIsIterationInvariantRate);
}

void SceneBuildSphere(benchmark::State& state) {
    BuildOneObjectScene(state, [&] {
        CObject3D* ball = new CObject3D;
        ball->Sphere(1, (int)state.range(0));
        if (state.range(1)) {
            CObject3D* split = new CObject3D;
            split->Init(3 * ball->nFaces, ball->nFaces);
            for (int f = 0; f < ball->nFaces; f++) {
                const CFace& F = ball->Faces[f];
                const int c[3] = {F.v0, F.v1, F.v2};
                for (int k = 0; k < 3; k++) split->Vertices[3 * f + k] = ball->Vertices[c[k]];
                split->Faces[f] = F;
                split->Faces[f].v0 = 3 * f;
                split->Faces[f].v1 = 3 * f + 2;
                split->Faces[f].v2 = 3 * f + 1;
            }
            split->SetFaces();
            DeleteSceneMesh(ball);
            ball = split;
        }
        CObject3D* t = ball->Inverse2();  // a plain object is kept turned over
        DeleteSceneMesh(ball);
        return t;
    });
}
BENCHMARK(SceneBuildSphere)
    ->Args({23, 0})->Args({72, 0})->Args({100, 0})->Args({224, 0})->Args({708, 0})
    ->Args({23, 1})->Args({41, 1})->Args({57, 1})->Args({72, 1})->Args({100, 1})->Args({224, 1})->Args({708, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// A latitude-longitude sphere of S slices and S / 2 stacks (S (S - 2) faces: 4,760, 14,160,
// 16,640 and 19,320 for 70, 120, 130 and 140) of separate faces turned inwards, as a mesh file
// writes it, kept turned over as a plain object. Its slivers along the shadow outlines once
// chained every later bake's regions together: 19,320 faces took minutes.
void SceneBuildLatLong(benchmark::State& state) {
    BuildOneObjectScene(state, [&] {
        const int slices = (int)state.range(0), stacks = slices / 2;
        auto at = [&](int i, int j) {
            const double th = M_PI * i / stacks, ph = 2 * M_PI * j / slices;
            return vmake((float)(std::sin(th) * std::cos(ph)), (float)std::cos(th), (float)(std::sin(th) * std::sin(ph)));
        };
        std::vector<CVector> corners;
        for (int i = 0; i < stacks; i++)
            for (int j = 0; j < slices; j++) {
                const CVector a = at(i, j), b = at(i, j + 1), c = at(i + 1, j), d = at(i + 1, j + 1);
                if (i > 0) corners.insert(corners.end(), {a, c, b});
                if (i < stacks - 1) corners.insert(corners.end(), {b, c, d});
            }
        const int n = (int)corners.size() / 3;
        CObject3D* o = new CObject3D;
        o->Init(3 * n, n);
        // Init leaves the records' other fields as they come: zero them, as a file's reader does.
        std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)(3 * n));
        std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)n);
        for (int k = 0; k < 3 * n; k++) o->Vertices[k].Stok = corners[(size_t)k];
        for (int f = 0; f < n; f++) {
            o->Faces[f].v0 = 3 * f;
            o->Faces[f].v1 = 3 * f + 1;
            o->Faces[f].v2 = 3 * f + 2;
        }
        o->SetFaces();
        if (!state.range(1)) return o;
        CObject3D* t = o->Inverse2();
        DeleteSceneMesh(o);
        return t;
    });
}
BENCHMARK(SceneBuildLatLong)->Args({70, 0})->Args({140, 0})->Args({70, 1})->Args({140, 1})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// A closed sphere of radius r at c: 200 slices, 126 stacks, 50,000 faces.
CObject3D* Sphere(CVector c, float r) {
    const int slices = 200, stacks = 126;
    CObject3D* o = new CObject3D;
    const int rings = stacks - 1;
    o->Init(2 + rings * slices, 2 * slices * (stacks - 1));
    o->Vertices[0].Stok = vmake(0, r, 0);
    o->Vertices[1].Stok = vmake(0, -r, 0);
    for (int j = 0; j < rings; j++) {
        const float t = 3.14159265f * (float)(j + 1) / (float)stacks;
        for (int i = 0; i < slices; i++) {
            const float p = 6.2831853f * (float)i / (float)slices;
            o->Vertices[2 + j * slices + i].Stok = vmake(r * std::sin(t) * std::cos(p), r * std::cos(t), r * std::sin(t) * std::sin(p));
        }
    }
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Map.Init(0, 0);
    auto at = [&](int j, int i) { return 2 + j * slices + (i % slices); };
    int f = 0;
    for (int i = 0; i < slices; i++) {
        o->Faces[f++].Init(0, at(0, i + 1), at(0, i));
        o->Faces[f++].Init(1, at(rings - 1, i), at(rings - 1, i + 1));
    }
    for (int j = 0; j + 1 < rings; j++)
        for (int i = 0; i < slices; i++) {
            o->Faces[f++].Init(at(j, i), at(j, i + 1), at(j + 1, i + 1));
            o->Faces[f++].Init(at(j, i), at(j + 1, i + 1), at(j + 1, i));
        }
    for (int k = 0; k < o->nFaces; k++) o->Faces[k].nT = 0;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo = c;
    return o;
}

// One frame of stencil shadows: the wall and the caster into depth, the caster's volume for one
// light into the stencil, finished on the device (glFinish).
void StencilVolumeFrame(benchmark::State& state) {
    if (!Context()) {
        state.SkipWithError("no headless context");
        return;
    }
    std::unique_ptr<ZOR> z{new ZOR};
    z->RenderDevice = &Render;
    CObject3D* caster = Sphere(vmake(0, 0, 5), 1.5f);
    z->AddedObjects[0] = caster;
    z->NbAddedObjects = 1;
    caster->Radius = caster->CalculateRadius();
    caster->BoundingRadius = caster->CalculateOptimalRadius();
    z->CreateVertexBufferAdded(0);
    if (!z->AddedEdgesVB[0] || !z->AddedVB[0]) {
        state.SkipWithError("no edge buffer for the caster");
        z->Clean();
        return;
    }
    z->ShadowVolumeLength = 60.0f;
    C3DAPI& R = Render;
    CMatrix view, world;
    view.Id();
    view.View(CVector{0, 0, 0}, CVector{0, 0, 1}, 0.0f);
    world.Id();
    world.Translation(0, 0, 5);
    R.Focal = 384.0f;
    R.Near = 0.5f;
    R.Far = 100.0f;
    R.SetLightPoint(0, vmake(-3, -2, 0), 1, 1, 1, 1, 1000);
    R.NumberOfLights = 1;
    for (auto _ : state) {
        R.LoadViewMatrix(view);
        R.LoadWorldMatrixId();
        R.SetViewport(0, 0, 1024, 768);
        R.SetProjection();
        R.SetParams(9, 20);
        R.SetParams(1, 1);
        R.SetParams(4, 0);
        R.ClearVideoAndZBuffer(0, 0, 0, 1);
        R.Quad_Flat(CVector{-30, -30, 10}, CVector{30, -30, 10}, CVector{30, 30, 10}, CVector{-30, 30, 10}, 0.5f, 0.5f, 0.5f);
        R.ClearStencilBuffer();
        R.LoadWorldMatrix(world);
        R.SetEffect(nullptr);
        R.SetVertexBuffer(z->AddedVB[0]);
        R.DrawVertexBuffer();
        z->DrawAddedShadowVolume(0, 0, world);
        R.SetParams(9, 20);
        glFinish();
    }
    // The shadow the last frame marked, to see the volume did its work.
    std::vector<unsigned char> stencil((size_t)1024 * 768);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1024, 768, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    state.counters["marked_pixels"] = (double)std::count_if(stencil.begin(), stencil.end(), [](unsigned char v) { return v != 0; });
    state.counters["caster_faces"] = caster->nFaces;
    state.counters["volume_triangles"] = z->AddedEdgesVB[0]->nIndices / 3;
    const char* threads = getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("LP_NUM_THREADS=") + (threads ? threads : "unset"));
    R.NumberOfLights = 0;
    z->Clean();
    z->RenderDevice = nullptr;
}
BENCHMARK(StencilVolumeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<sort_value> Keys() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(0, 1000);
    std::vector<sort_value> v(1000000);
    for (size_t i = 0; i < v.size(); i++) v[i] = {d(rng), (int32_t)i};
    return v;
}

void SplatMergeSort(benchmark::State& state) {
    std::unique_ptr<ZOR> z{new ZOR};
    const std::vector<sort_value> keys = Keys();
    std::vector<sort_value> work;
    z->SplatMergeLeft[0] = static_cast<sort_value*>(malloc(sizeof(sort_value) * keys.size()));
    z->SplatMergeRight[0] = static_cast<sort_value*>(malloc(sizeof(sort_value) * keys.size()));
    for (auto _ : state) {
        work = keys;
        z->MergeSort(0, work.data(), 0, (int)work.size() - 1);
        benchmark::DoNotOptimize(work.data());
    }
    free(z->SplatMergeLeft[0]);
    free(z->SplatMergeRight[0]);
    z->SplatMergeLeft[0] = z->SplatMergeRight[0] = nullptr;
}
BENCHMARK(SplatMergeSort)->Unit(benchmark::kMillisecond);

void StdStableSort(benchmark::State& state) {
    const std::vector<sort_value> keys = Keys();
    std::vector<sort_value> work;
    for (auto _ : state) {
        work = keys;
        std::stable_sort(work.begin(), work.end(), [](const sort_value& a, const sort_value& b) { return a.key > b.key; });
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(StdStableSort)->Unit(benchmark::kMillisecond);

}  // namespace
