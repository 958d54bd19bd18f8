// The scripts' physics layer beside the direct step and Bullet 3 (peer_bullet.cpp): the pyramid of
// bench_physics.cpp (20 rows, 210 unit boxes on a floor plane, steps of 0.035 s in 10 sub-steps,
// gravity 9.81), 100 frames timed from the start, the scene built untimed, the world stepped on the
// stepping thread alone (no pool), as Bullet steps.
// - BM_ScriptFrame: one frame of a scene script: calculateEnvPhysic(0, 1.0) (the step, the cached
//   matrices, the copy into the 210 added objects) and getPropPosition of every prop.
// - BM_DirectStep: the same world, made by the same script, stepped by CPhysic::CalculateScene
//   alone: the script layer's share is BM_ScriptFrame over it.
// - BM_BulletFrame: Bullet stepping the pyramid and reading every body's position.
// Ours builds the boxes as scripts do (the box tree of each added cube).
#include <benchmark/benchmark.h>

#include "peer_bullet.h"
#include "scriptscene.h"

#include "mesh/object3d.h"
#include "physics/physic.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "scriptlib/physics_env.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int ROWS = 20;
constexpr int FRAMES = 100;

int boxes() { return ROWS * (ROWS + 1) / 2; }

// The pyramid as the scene's added objects: unit cubes, the rows from the floor up (-y is up).
void makePyramid() {
    ActualScene = &Scene;
    int i = 0;
    for (int r = 0; r < ROWS; r++)
        for (int k = 0; k < ROWS - r; k++, i++) {
            CObject3D* o = new CObject3D;
            o->Cube(1, 1, 1);
            o->Coo.Init((float)k - 0.5f * (float)(ROWS - r - 1), -(0.5f + (float)r), 0);
            o->Rot.Init(0, 0, 0);
            Scene.AddedObjects[i] = o;
        }
    Scene.NbAddedObjects = i;
}

void freePyramid() {
    ScriptPhysicsStop(Scene);
    for (int i = 0; i < Scene.NbAddedObjects; i++) DeleteSceneMesh(Scene.AddedObjects[i]);
    Scene.NbAddedObjects = 0;
}

const char* SCRIPT =
    "vector p;\nint i;\nint n;\n"
    "void OPEN()\n{\nn = 210;\ncreateEnvPhysicVoid(0);\naddPlane(0, 0, -1, 0, 0);\n"
    "for (i = 0; i < n; i++)\n{\naddProp(0, i);\npropDynamic(i);\n}\n}\n"
    "void LOOP()\n{\ncalculateEnvPhysic(0, 1.0);\nfor (i = 0; i < n; i++) getPropPosition(i, p);\n}\n"
    "void CLOSE()\n{\n}\n";

void BM_ScriptFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<benchscript::ScriptScene>(SCRIPT, makePyramid, freePyramid);
        state.ResumeTiming();
        for (int f = 0; f < FRAMES; f++) s->p.loopFunction->floatExecute(nullptr, nullptr);
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.counters["boxes"] = boxes();
    state.SetItemsProcessed(state.iterations() * FRAMES);
}

void BM_DirectStep(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<benchscript::ScriptScene>(SCRIPT, makePyramid, freePyramid);
        CPhysic* w = Scene.EnvPhysic[0];
        w->SetTimeInterval(0.035f);
        state.ResumeTiming();
        for (int f = 0; f < FRAMES; f++) w->CalculateScene();
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * FRAMES);
}

void BM_BulletFrame(benchmark::State& state) {
    PeerScene scene;
    scene.floorRestitution = 0.3f;
    scene.floorFriction = 0.3f;
    for (int r = 0; r < ROWS; r++)
        for (int k = 0; k < ROWS - r; k++) {
            PeerBody b;
            b.shape = PeerBody::BOX;
            b.pos[0] = (float)k - 0.5f * (float)(ROWS - r - 1);
            b.pos[1] = 0.5f + (float)r;
            b.restitution = 1.0f;
            b.friction = 1.0f;
            scene.bodies.push_back(b);
        }
    float sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<BulletScene>(scene);
        state.ResumeTiming();
        for (int f = 0; f < FRAMES; f++) {
            b->step();
            for (int i = 0; i < boxes(); i++) sum += b->body(i).pos[1];
        }
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * FRAMES);
}

}  // namespace

BENCHMARK(BM_BulletFrame)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScriptFrame)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DirectStep)->Unit(benchmark::kMillisecond)->Iterations(3);
