// The whole-scene scaling line "FULLSCENESCALING" (each world object baked, scaled in the scene's
// axes and given its average vertex as pivot) and the scene's centring (command 667, run as the
// frame runs it) on 8,192 world objects of 250 vertices (2,048,000 vertices), against the same
// transforms written with Eigen's algebra over plain arrays (goal: within 1.5x each). One
// iteration of the scaling is a doubling and a halving, so the scene keeps its size.
#include "bench/benchgrid.h"
#include "bench/commandbench.h"
#include "editor/scriptcommand.h"
#include "peer_eigenscaling.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int OBJECTS = 8192, W = 10, H = 25;  // W x H = 250 vertices an object

void scene()
{
    static bool made = false;
    if (made) return;
    made = true;
    commandbench::Quiet();
    for (int k = 0; k < OBJECTS; k++) Scene.WorldObjects[k] = benchgrid::Grid(k, W, H, 90);
    Scene.NbWorldObjects = OBJECTS;
    Scene.NbAddedObjects = 0;
    Scene.CurrentWorldObject = 0;
    Scene.AnimContainer = nullptr;
    Scene.RenderDevice = nullptr;
}

std::vector<ScalingPeerObject> peerScene()
{
    scene();
    std::vector<ScalingPeerObject> out((size_t)OBJECTS);
    for (int k = 0; k < OBJECTS; k++) {
        const CObject3D* o = Scene.WorldObjects[k];
        ScalingPeerObject& p = out[(size_t)k];
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& s = o->Vertices[v].Stok;
            const CVector& n = o->Vertices[v].Norm;
            p.positions.insert(p.positions.end(), {s.x, s.y, s.z});
            p.normals.insert(p.normals.end(), {n.x, n.y, n.z});
        }
        p.position[0] = o->Coo.x, p.position[1] = o->Coo.y, p.position[2] = o->Coo.z;
        CMatrix R;
        R.Id();
        R.RotationDegre(o->Rot);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) p.rotation[3 * i + j] = R.m[i][j];
        p.radius = 0;
    }
    return out;
}

void line(const char* text)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    script_command(buffer, &Scene);
}

void SceneScaling(benchmark::State& state)
{
    scene();
    for (auto _ : state) {
        line("FULLSCENESCALING X 1 2 2 2 Y 0 0");
        line("FULLSCENESCALING X 1 0.5 0.5 0.5 Y 0 0");
    }
    state.SetItemsProcessed(state.iterations() * 2 * OBJECTS);
}

void SceneScalingEigen(benchmark::State& state)
{
    std::vector<ScalingPeerObject> objects = peerScene();
    for (auto _ : state) {
        EigenSceneScaling(objects, 2, 2, 2);
        EigenSceneScaling(objects, 0.5f, 0.5f, 0.5f);
    }
    state.SetItemsProcessed(state.iterations() * 2 * OBJECTS);
}

void CentreScene(benchmark::State& state)
{
    scene();
    for (auto _ : state) RunCommand(666, 667, 0);
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}

void CentreSceneEigen(benchmark::State& state)
{
    std::vector<ScalingPeerObject> objects = peerScene();
    for (auto _ : state) EigenCentreScene(objects);
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}

}  // namespace

BENCHMARK(SceneScaling)->Unit(benchmark::kMillisecond);
BENCHMARK(SceneScalingEigen)->Unit(benchmark::kMillisecond);
BENCHMARK(CentreScene)->Unit(benchmark::kMillisecond);
BENCHMARK(CentreSceneEigen)->Unit(benchmark::kMillisecond);
