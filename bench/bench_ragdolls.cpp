// Ragdolls: 40 boned world objects of 15 nodes each (a spine of 5, two arms of 3 and two legs of
// 2, bones of length 1) made deformable by a scene script (setWOtoDeformable: 600 sphere bodies,
// 560 joints in one chain a ragdoll) over a floor plane, beside the same spheres and
// point-to-point joints in Bullet 3 (btPoint2PointConstraint, peer_bullet.cpp). Steps of 0.035 s
// in 10 sub-steps, gravity 9.81, 100 frames timed from the start, the scenes built untimed, the
// worlds stepped on the stepping thread alone (no pool), as Bullet steps.
// - BM_ScriptRagdolls: calculateEnvPhysic(0, 1.0) and the frame's mapping of the 40 skins onto
//   their bodies (MappingWOTree), as the editor's frame does it.
// - BM_BulletRagdolls: Bullet stepping the same spheres and joints and reading every position.
#include <benchmark/benchmark.h>

#include "peer_bullet.h"
#include "scriptscene.h"

#include "animation/bones/tree.h"
#include "mesh/object3d.h"
#include "physics/physic.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "scriptlib/deformables.h"
#include "scriptlib/physics_env.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int DOLLS = 40;
constexpr int NODES = 15;
constexpr int FRAMES = 100;

// The ragdoll's nodes: pivot (x, y up) and parent.
struct Node {
    float x, y;
    int parent;
};
const Node DOLL[NODES] = {
    {0, 6, -1}, {0, 5, 0},  {0, 4, 1},  {0, 3, 2},  {0, 2, 3},    // spine, head first
    {-1, 5, 1}, {-2, 5, 5}, {-3, 5, 6},                           // left arm
    {1, 5, 1},  {2, 5, 8},  {3, 5, 9},                            // right arm
    {-1, 1, 4}, {-1, 0, 11},                                      // left leg
    {1, 1, 4},  {1, 0, 13},                                       // right leg
};

// Where doll d stands: a grid of 8 x 5, 8 apart, its feet 1 above the floor.
void origin(int d, float* x, float* z) {
    *x = 8.0f * (float)(d % 8);
    *z = 8.0f * (float)(d / 8);
}

CTree* dollTree() {
    CTree* t = new CTree;
    t->MakeEmpty();
    CNode* n[NODES];
    for (int i = 0; i < NODES; i++) {
        n[i] = new CNode(DOLL[i].parent >= 0 ? n[DOLL[i].parent] : nullptr, i);
        n[i]->Pivot.Init(DOLL[i].x, -DOLL[i].y, 0);  // y down in the scene
        if (DOLL[i].parent >= 0) n[DOLL[i].parent]->Add(n[i]);
        else t->Root = n[i];
    }
    t->Palette = new CMatrix[NODES];
    t->Reference = new CMatrix[NODES];
    for (int i = 0; i < NODES; i++) {
        t->Palette[i].Id();
        t->Reference[i].Id();
    }
    return t;
}

void makeDolls() {
    ActualScene = &Scene;
    for (int d = 0; d < DOLLS; d++) {
        CObject3D* o = new CObject3D;
        o->Cube(1, 1, 1);
        float x, z;
        origin(d, &x, &z);
        o->Coo.Init(x, -2.0f, z);
        o->Rot.Init(0, 0, 0);
        Scene.WorldObjects[d] = o;
        Scene.WorldTrees[d] = dollTree();
    }
    Scene.NbWorldObjects = DOLLS;
}

void freeDolls() {
    ScriptPhysicsStop(Scene);
    for (int d = 0; d < DOLLS; d++) {
        DeleteSceneMesh(Scene.WorldObjects[d]);
        DeleteSceneTree(Scene.WorldTrees[d]);
    }
    Scene.NbWorldObjects = 0;
}

const char* SCRIPT =
    "int i;\n"
    "void OPEN()\n{\ncreateEnvPhysicVoid(0);\naddPlane(0, 0, -1, 0, 0);\n"
    "for (i = 0; i < 40; i++)\n{\nsetWOtoDeformable(0, i);\n}\n}\n"
    "void LOOP()\n{\ncalculateEnvPhysic(0, 1.0);\n}\n"
    "void CLOSE()\n{\n}\n";


void BM_ScriptRagdolls(benchmark::State& state) {
    int bodies = 0, joints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<benchscript::ScriptScene>(SCRIPT, makeDolls, freeDolls);
        bodies = Scene.EnvPhysic[0]->nObjects;
        joints = 0;
        for (int j = 0; j < Scene.EnvPhysic[0]->nJoints; j++)
            for (CPhysicJoint* r = Scene.EnvPhysic[0]->Joints[j]; r; r = r->Next) joints++;
        state.ResumeTiming();
        for (int f = 0; f < FRAMES; f++) {
            s->p.loopFunction->floatExecute(nullptr, nullptr);
            for (int d = 0; d < DOLLS; d++) MappingWOTree(d);
        }
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.counters["bodies"] = bodies;
    state.counters["joints"] = joints;
    state.SetItemsProcessed(state.iterations() * FRAMES);
}

void BM_BulletRagdolls(benchmark::State& state) {
    PeerScene scene;
    for (int d = 0; d < DOLLS; d++) {
        float x, z;
        origin(d, &x, &z);
        for (int i = 0; i < NODES; i++) {
            PeerBody b;
            b.shape = PeerBody::SPHERE;
            b.size[0] = 0.35f;  // the scripts' spheres: 0.7 x (0.3 x 1 + 0.7 x 1) x 0.5
            b.pos[0] = x + DOLL[i].x;
            b.pos[1] = 2.0f + DOLL[i].y;
            b.pos[2] = z;
            scene.bodies.push_back(b);
            if (DOLL[i].parent < 0) continue;
            const Node& p = DOLL[DOLL[i].parent];
            // The anchor 0.7 of the way from the child to the parent, as the scripts' joints.
            PeerScene::Link l{d * NODES + i, d * NODES + DOLL[i].parent,
                              {x + 0.7f * p.x + 0.3f * DOLL[i].x, 2.0f + 0.7f * p.y + 0.3f * DOLL[i].y, z}};
            scene.links.push_back(l);
        }
    }
    float sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<BulletScene>(scene);
        state.ResumeTiming();
        for (int f = 0; f < FRAMES; f++) {
            b->step();
            for (int i = 0; i < DOLLS * NODES; i++) sum += b->body(i).pos[1];
        }
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sum);
    state.counters["bodies"] = DOLLS * NODES;
    state.SetItemsProcessed(state.iterations() * FRAMES);
}

}  // namespace

BENCHMARK(BM_BulletRagdolls)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScriptRagdolls)->Unit(benchmark::kMillisecond)->Iterations(3);
