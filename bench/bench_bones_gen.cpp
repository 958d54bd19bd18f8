// The piece grouping of "Nebulate" (the face neighbours built from the shared edges, the pieces
// numbered, every vertex bound, a node per piece) on a mesh of 500 pieces and 200,000 faces,
// against Boost.Graph's connected_components over the same face adjacency (the graph built from
// the faces' edges, then the components): goal within 2x.
#include "editor/bones.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr int PIECES = 500, QUADS_X = 20, QUADS_Z = 10;  // 400 faces a piece, 200,000 in all

// Each piece a grid of quads, the pieces side by side along x.
CObject3D* pieces()
{
    const int vp = (QUADS_X + 1) * (QUADS_Z + 1), fp = 2 * QUADS_X * QUADS_Z;
    CObject3D* o = new CObject3D;
    o->Init(PIECES * vp, PIECES * fp);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)(PIECES * vp));
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)(PIECES * fp));
    int f = 0;
    for (int p = 0; p < PIECES; p++) {
        const int b = p * vp;
        for (int i = 0; i <= QUADS_X; i++)
            for (int k = 0; k <= QUADS_Z; k++)
                o->Vertices[b + i * (QUADS_Z + 1) + k].Stok = vmake((float)(p * (QUADS_X + 2) + i), 0.01f * (float)(i * k % 7), (float)k);
        for (int i = 0; i < QUADS_X; i++)
            for (int k = 0; k < QUADS_Z; k++) {
                const int a = b + i * (QUADS_Z + 1) + k, c = a + QUADS_Z + 1;
                o->Faces[f++].Init(a, c, a + 1);
                o->Faces[f++].Init(a + 1, c, c + 1);
            }
    }
    o->SetFaces();
    o->Coo = o->Rot = vmake(0, 0, 0);
    return o;
}

void BM_Nebulate(benchmark::State& state)
{
    ZOR& z = Scene;
    z.NbWorldObjects = 1;
    z.WorldObjects[0] = pieces();
    z.CurrentWorldObject = 0;
    for (auto _ : state) command_wotree_misc(44801);
    if (TempNodeCount(0) != PIECES + 1) state.SkipWithError("the pieces were not found");
    state.counters["faces"] = z.WorldObjects[0]->nFaces;
    state.counters["nodes"] = TempNodeCount(0);
    SetTempNodes(0, 0);
    DeleteSceneMesh(z.WorldObjects[0]);
    z.NbWorldObjects = 0;
}

// The same faces' adjacency through their shared edges, as a Boost graph, and its components.
void BM_BoostComponents(benchmark::State& state)
{
    CObject3D* o = pieces();
    int count = 0;
    for (auto _ : state) {
        using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
        Graph g((size_t)o->nFaces);
        std::unordered_map<uint64_t, int> edges;
        edges.reserve((size_t)o->nFaces * 2);
        for (int f = 0; f < o->nFaces; f++) {
            const int c[3] = {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2};
            for (int e = 0; e < 3; e++) {
                const uint32_t a = (uint32_t)std::min(c[e], c[(e + 1) % 3]), b = (uint32_t)std::max(c[e], c[(e + 1) % 3]);
                const auto r = edges.emplace(((uint64_t)a << 32) | b, f);
                if (!r.second) boost::add_edge((size_t)r.first->second, (size_t)f, g);
            }
        }
        std::vector<int> component((size_t)o->nFaces);
        count = boost::connected_components(g, component.data());
        benchmark::DoNotOptimize(component.data());
    }
    if (count != PIECES) state.SkipWithError("the pieces were not found");
    state.counters["faces"] = o->nFaces;
    DeleteSceneMesh(o);
}

}  // namespace

BENCHMARK(BM_Nebulate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostComponents)->Unit(benchmark::kMillisecond);
