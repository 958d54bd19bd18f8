// Selection commands: "Convert to World" and "To First Added" of 4,000 selected objects out of
// 8,000 (every parallel table of the scene moves with the objects) beside one stable-partition
// pass over the same tables, and the face selection by normal ("Set Tag NY Positive", which
// recomputes the normals first) over an object of 1,000,000 faces beside a plain loop that
// computes each face's normal and tests it.
#include "core/framestate.h"
#include "editor/commands.h"
#include "editor/listconversion.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

const int OBJECTS = 8000;

CObject3D* small(int i)
{
    CObject3D* o = new CObject3D;
    o->Cube(1, 1, 1);
    o->Coo.Init((float)(i % 97), 0, (float)(i / 97));
    o->Rot.Init(0, 0, 0);
    return o;
}

void fill(bool added)
{
    ZOR& z = Scene;
    z.Clean();
    for (int i = 0; i < OBJECTS; i++) {
        (added ? z.AddedObjects : z.WorldObjects)[i] = small(i);
        WorldObjectSelected[i] = i % 2;
    }
    (added ? z.NbAddedObjects : z.NbWorldObjects) = OBJECTS;
    TOGGLE_ADDED = added ? 1 : 0;
    TOGGLE_SELECTION = 1;
}

void BM_ConvertToWorld4000(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        fill(true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ConvertToWorld(true));
    }
    Scene.Clean();
}
BENCHMARK(BM_ConvertToWorld4000)->Unit(benchmark::kMillisecond);

void BM_ToFirstAdded4000(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        fill(false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ConvertToAddedFirst(true));
    }
    Scene.Clean();
}
BENCHMARK(BM_ToFirstAdded4000)->Unit(benchmark::kMillisecond);

// The peer: one stable partition of the slots (pointer, collision byte, visibility, smoothing,
// method, selection flag) by the selection, as the conversion's list work would be on its own.
struct Slot {
    CObject3D* obj;
    unsigned char shape, visible, smoothing;
    int method, selected;
};

void BM_PeerStablePartition4000(benchmark::State& state)
{
    std::vector<CObject3D*> objects;
    for (int i = 0; i < OBJECTS; i++) objects.push_back(small(i));
    std::vector<Slot> slots((size_t)OBJECTS);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < OBJECTS; i++) slots[(size_t)i] = {objects[(size_t)i], 0, 1, 1, 0, i % 2};
        state.ResumeTiming();
        auto mid = std::stable_partition(slots.begin(), slots.end(), [](const Slot& s) { return !s.selected; });
        benchmark::DoNotOptimize(&*mid);
    }
    for (CObject3D* o : objects) {
        o->Free();
        delete o;
    }
}
BENCHMARK(BM_PeerStablePartition4000)->Unit(benchmark::kMillisecond);

// A grid of 1,000,000 faces (707 x 707 quads), bumped so that half its faces look up.
CObject3D* bigGrid()
{
    CObject3D* o = new CObject3D;
    o->FlatGrid(707, 707, 707);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.y = std::sin(o->Vertices[v].Stok.x * 3.0f);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    return o;
}

void BM_SelectByNormal1M(benchmark::State& state)
{
    ZOR& z = Scene;
    z.Clean();
    z.WorldObjects[0] = bigGrid();
    z.NbWorldObjects = 1;
    z.CurrentWorldObject = 0;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    for (auto _ : state) {
        RunCommand(666, 15678, 0);
        benchmark::DoNotOptimize(z.WorldObjects[0]->Faces[0].tag2);
    }
    state.counters["faces"] = (double)z.WorldObjects[0]->nFaces;
    z.Clean();
}
BENCHMARK(BM_SelectByNormal1M)->Unit(benchmark::kMillisecond);

void BM_PeerNormalLoop1M(benchmark::State& state)
{
    CObject3D* o = bigGrid();
    for (auto _ : state) {
        for (int f = 0; f < o->nFaces; f++) {
            CFace& face = o->Faces[f];
            const CVector n = vcross(vsub(face.p2->Stok, face.p0->Stok), vsub(face.p1->Stok, face.p0->Stok));
            const float l = std::sqrt(vdot(n, n));
            if (l > 0 && n.y / l > 0) face.tag2 = 1;
        }
        benchmark::DoNotOptimize(o->Faces[0].tag2);
    }
    o->Free();
    delete o;
}
BENCHMARK(BM_PeerNormalLoop1M)->Unit(benchmark::kMillisecond);

}  // namespace
