// The import front end against Assimp, and the posing and post-import set-up of a large model.
//
// BM_PreLoadImport / BM_Assimp: the largest real 3DS file on the system (fels.3ds of
// assimp-testmodels, 768 triangles) read into the import model and released again, against
// Assimp::Importer::ReadFile with aiProcess_Triangulate on a fresh importer (Assimp runs first);
// ratio_to_assimp is ours over Assimp's time per read (goal: at most 1).
//
// BM_ComputeFrameDoStuffs: a model of 100 meshes of 200,000 faces each (a 316 x 316 grid of
// quads, 100,806 vertices; about 4 GB in all, built once, not timed) posed at rest and set up as
// the import stages do (options 0 and 2 cleared: the face step of DoStuffs, then ComputeFrame).
#include <benchmark/benchmark.h>

#include "peer_assimp.h"
#include "core/messages.h"
#include "io/add2basic3d.h"
#include "io/basic3d.h"
#include "io/import.h"
#include "mesh/object3d.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

const char* const LARGEST_3DS = "/usr/share/assimp/models/3DS/fels.3ds";
constexpr int MESHES = 100;
constexpr int GRID = 316;  // 2 x 316 x 316 = 199,712 faces; one more row's worth makes 200,000
constexpr int FACES = 200000;

double AssimpSeconds = 0;

void BM_Assimp(benchmark::State& state) {
    size_t triangles = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) triangles = AssimpReadTriangles(LARGEST_3DS);
    AssimpSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                    (double)state.iterations();
    state.counters["triangles"] = (double)triangles;
    if (!triangles) state.SkipWithError("Assimp refused the file");
}
BENCHMARK(BM_Assimp)->Unit(benchmark::kMicrosecond);

void BM_PreLoadImport(benchmark::State& state) {
    long long faces = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!PreLoadImport(LARGEST_3DS)) {
            state.SkipWithError("the file was refused");
            return;
        }
        faces = 0;
        for (BASIC3D_Mesh* m = Import.meshes.GetFirst(); m; m = Import.meshes.GetNext()) faces += m->object->nFaces;
        Import.Free();
        Loaded = false;
    }
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                        (double)state.iterations();
    state.counters["triangles"] = (double)faces;
    if (AssimpSeconds > 0) state.counters["ratio_to_assimp"] = ours / AssimpSeconds;
}
BENCHMARK(BM_PreLoadImport)->Unit(benchmark::kMicrosecond);

// A grid of quads in the x-z plane with its mapping, cut to exactly `faces` triangles.
CObject3D* Grid(int faces) {
    const int side = GRID + 1, rows = GRID + 1;
    CObject3D* o = new CObject3D;
    o->Init(side * (rows + 1), faces);
    for (int r = 0; r <= rows; r++)
        for (int c = 0; c < side; c++) {
            CVertex& v = o->Vertices[r * side + c];
            v.Stok.Init((float)c, 0, (float)r);
            v.Norm.Init(0, -1, 0);
            v.Map.Init((float)c / GRID, (float)r / GRID);
        }
    int f = 0;
    for (int r = 0; r <= rows && f < faces; r++)
        for (int c = 0; c < GRID && f < faces; c++) {
            const int a = r * side + c;
            o->Faces[f].Init(a, a + side, a + 1);
            o->Faces[f++].nT = 0;
            if (f < faces) {
                o->Faces[f].Init(a + 1, a + side, a + side + 1);
                o->Faces[f++].nT = 1;
            }
        }
    o->SetFaces();
    return o;
}

void BM_ComputeFrameDoStuffs(benchmark::State& state) {
    BASIC3D model;
    CObject3D* grid = Grid(FACES);
    CMatrix id;
    id.Id();
    for (int m = 0; m < MESHES; m++) {
        const std::string name = "mesh" + std::to_string(m);
        BASIC3D_Mesh* mesh = ADD2BASIC3D(&model, m, name.c_str(), grid, id);
        mesh->parent = m > 0 ? m - 1 : 0;  // a chain: every hierarchy level in turn
    }
    grid->Free();
    delete grid;
    ADD2BASIC3DMATERIAL(&model, 0, "a.png");
    ADD2BASIC3DMATERIAL(&model, 1, "b.png");
    model.SetFlag(2, 0);
    model.SetFlag(0, 0);
    for (auto _ : state) {
        model.DoStuffs(0, nullptr);
        model.ComputeFrame(-1, 0.0f);
    }
    state.counters["faces"] = (double)MESHES * FACES;
    model.Free();
}
BENCHMARK(BM_ComputeFrameDoStuffs)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
