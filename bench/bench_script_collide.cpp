// The stage test of scripts (collideAddedStage) on a tile of 20,000 faces (a 100 x 100 grid of
// squares, 100 units across, gently waved), 10,000 vertical tests at seeded points, against
// Embree 3's rtcIntersect1 casting the same 10,000 segments into the same triangles on one thread,
// its scene built once outside the timing. The built-in places every vertex and walks every face
// at each call, as its definition says; Embree answers from its tree. Both find a hit at every
// point (checked once). Beside them, the face under the same points of the tile taken as a
// navigation mesh (getAddedNavMeshFace).
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"
#include "script/variable.h"
#include "scriptlib/script_collide.h"
#include "scriptlib/script_vars.h"

#include "peer_embree.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int CELLS = 100, TESTS = 10000;
constexpr float SIZE = 100.0f;

struct Setup {
    std::unique_ptr<ZOR> scene{new ZOR};
    std::vector<float> vertices, origins, directions;
    std::vector<int> triangles;
    PeerRayScene* peer = nullptr;
    // The arguments of one call: add, O, dir, coo, rot.
    Variable args[5];
    float O[3] = {0, 0, 0}, dir[3] = {0, 1, 0}, coo[3] = {0, 0, 0}, rot[3] = {0, 0, 0};
};

void vectorArg(Variable& v, float* f) {
    v.type = VAR_BLOCK;
    v.structIndex = 0;
    v.floatData = f;
    v.ownsData = 0;
}

Setup& setup() {
    static Setup s = [] {
        Setup s;
        CObject3D* o = new CObject3D;
        const int n = CELLS + 1;
        o->Init(n * n, 2 * CELLS * CELLS);
        for (int i = 0; i < n; i++)
            for (int k = 0; k < n; k++) {
                const float x = SIZE * (float)k / CELLS, z = SIZE * (float)i / CELLS;
                o->Vertices[i * n + k].Stok = vmake(x, 0.5f * std::sin(x * 0.3f) * std::cos(z * 0.2f), z);
            }
        int f = 0;
        for (int i = 0; i < CELLS; i++)
            for (int k = 0; k < CELLS; k++) {
                const int a = i * n + k, b = a + 1, c = a + n + 1, d = a + n;
                o->Faces[f++].Init(a, c, b);
                o->Faces[f++].Init(a, d, c);
            }
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].nT = 0;
        o->SetFaces();
        // The face radii a script start computes.
        for (int j = 0; j < o->nFaces; j++) {
            CFace& F = o->Faces[j];
            const CVector m = vscale(vadd(vadd(F.p0->Stok, F.p1->Stok), F.p2->Stok), 1.0f / 3.0f);
            float r2 = 0;
            for (CVertex* v : F.vp) r2 = std::fmax(r2, vdist2(v->Stok, m));
            F.coef = std::sqrt(r2);
        }
        o->Radius = o->CalculateRadius();
        s.scene->AddedObjects[0] = o;
        s.scene->NbAddedObjects = 1;
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            s.vertices.insert(s.vertices.end(), {p.x, p.y, p.z});
        }
        for (int j = 0; j < o->nFaces; j++) s.triangles.insert(s.triangles.end(), {o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2});
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(0.5f, SIZE - 0.5f);
        for (int t = 0; t < TESTS; t++) {
            const float x = u(rng), z = u(rng);
            // The segment of the test: from O - dir TEST_UP to O + dir TEST_DOWN.
            s.origins.insert(s.origins.end(), {x, -5.0f - INTERSECT_UP, z});
            s.directions.insert(s.directions.end(), {0.0f, 1.0f, 0.0f});
        }
        s.peer = PeerRaySceneOf(s.vertices.data(), o->nVertices, s.triangles.data(), o->nFaces);
        s.args[0].type = VAR_INT;
        s.args[0].intValue = 0;
        vectorArg(s.args[1], s.O);
        vectorArg(s.args[2], s.dir);
        vectorArg(s.args[3], s.coo);
        vectorArg(s.args[4], s.rot);
        return s;
    }();
    return s;
}

long stageTests(Setup& s) {
    ZOR* kept = ActualScene;
    ActualScene = s.scene.get();
    long hits = 0;
    for (int t = 0; t < TESTS; t++) {
        s.O[0] = s.origins[3 * t];
        s.O[1] = -5.0f;
        s.O[2] = s.origins[3 * t + 2];
        hits += script_collide_added_stage(s.args);
    }
    ActualScene = kept;
    return hits;
}

void BM_CollideAddedStage(benchmark::State& state) {
    Setup& s = setup();
    static bool checked = false;
    if (!checked) {
        const long ours = stageTests(s), theirs = s.peer ? PeerRayCast(s.peer, s.origins.data(), s.directions.data(), TESTS, TESTS,
                                                                       INTERSECT_UP + INTERSECT_DOWN, 1)
                                                         : -1;
        if (ours != TESTS || (s.peer && theirs != TESTS))
            std::fprintf(stderr, "bench_script_collide: hits %ld and %ld of %d\n", ours, theirs, TESTS);
        checked = true;
    }
    for (auto _ : state) benchmark::DoNotOptimize(stageTests(s));
    state.SetItemsProcessed(state.iterations() * TESTS);
}
BENCHMARK(BM_CollideAddedStage)->Unit(benchmark::kMillisecond);

void BM_EmbreeIntersect1(benchmark::State& state) {
    Setup& s = setup();
    if (!s.peer) {
        state.SkipWithError("Embree refused the scene");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PeerRayCast(s.peer, s.origins.data(), s.directions.data(), TESTS, TESTS, INTERSECT_UP + INTERSECT_DOWN, 1));
    state.SetItemsProcessed(state.iterations() * TESTS);
}
BENCHMARK(BM_EmbreeIntersect1)->Unit(benchmark::kMillisecond);

// getAddedNavMeshFace at the same 10,000 points, the tile as the navigation mesh of a second added
// object: the face under each point (one at every point, checked once).
long navFaces(Setup& s) {
    ZOR* kept = ActualScene;
    ActualScene = s.scene.get();
    Variable a[4];  // the last one empty: the call's end
    a[0].type = VAR_INT;
    a[0].intValue = 1;
    a[1].type = a[2].type = VAR_FLOAT;
    long found = 0;
    for (int t = 0; t < TESTS; t++) {
        a[1].floatValue = s.origins[3 * t];
        a[2].floatValue = s.origins[3 * t + 2];
        found += script_get_added_navmesh_face(a) >= 0;
    }
    ActualScene = kept;
    return found;
}

void BM_NavMeshFace(benchmark::State& state) {
    Setup& s = setup();
    if (s.scene->NbAddedObjects < 2) {
        CObject3D* o = new CObject3D;
        o->Init(4, 2);
        s.scene->AddedObjects[1] = o;
        s.scene->NbAddedObjects = 2;
    }
    AddedNavigationLink[1] = 0;
    const long found = navFaces(s);
    if (found != TESTS) std::fprintf(stderr, "bench_script_collide: navigation faces at %ld of %d points\n", found, TESTS);
    for (auto _ : state) benchmark::DoNotOptimize(navFaces(s));
    state.SetItemsProcessed(state.iterations() * TESTS);
    AddedNavigationLink[1] = -1;
}
BENCHMARK(BM_NavMeshFace)->Unit(benchmark::kMillisecond);

}  // namespace
