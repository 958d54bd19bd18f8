// The 3D physics world against Bullet 3 on the same scenes: spheres of radius 0.5 and mass 1
// dropped in layers of 10 x 10 onto a floor, gravity 9.81, steps of 0.035 s in 10 sub-steps of
// 0.0035 s, restitution and friction 0.3. Each run builds the scene (not timed) and times 100
// steps from the drop (fall, impacts, the pile settling); the time reported is per step.
// The world is timed single-threaded and on its worker pool; the counter ratio_to_bullet is our
// time over Bullet's for the same scene (Bullet runs first).
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include "physics/physic.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

const float STEP = 0.035f;
const int SUBSTEPS = 10;
const float RADIUS = 0.5f;
const int STEPS = 100;

// Sphere i: 10 x 10 per layer, 1.5 apart, layers 1.5 apart from 1 above the floor (our up is -y).
void place(int i, float* x, float* h, float* z)
{
    int layer = i / 100, k = i % 100;
    *x = (float)(k % 10) * 1.5f - 6.75f + 0.01f * (float)layer;
    *z = (float)(k / 10) * 1.5f - 6.75f;
    *h = 1.0f + 1.5f * (float)layer;
}

std::map<int, double>& bulletMs()
{
    static std::map<int, double> ms;
    return ms;
}

double timeSteps(const std::function<void()>& step)
{
    auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < STEPS; s++) step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Bullet(benchmark::State& state)
{
    const int n = (int)state.range(0);
    double total = 0.0;
    for (auto _ : state) {
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher(&config);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
        world.setGravity(btVector3(0, -9.81f, 0));
        btStaticPlaneShape ground(btVector3(0, 1, 0), 0);
        btRigidBody floorBody(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &ground));
        floorBody.setRestitution(0.3f);
        floorBody.setFriction(0.3f);
        world.addRigidBody(&floorBody);
        btSphereShape shape(RADIUS);
        btVector3 inertia;
        shape.calculateLocalInertia(1.0f, inertia);
        std::vector<std::unique_ptr<btDefaultMotionState>> motions;
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        for (int i = 0; i < n; i++) {
            float x, h, z;
            place(i, &x, &h, &z);
            btTransform t;
            t.setIdentity();
            t.setOrigin(btVector3(x, h, z));
            motions.emplace_back(new btDefaultMotionState(t));
            bodies.emplace_back(new btRigidBody(
                btRigidBody::btRigidBodyConstructionInfo(1.0f, motions.back().get(), &shape, inertia)));
            bodies.back()->setRestitution(0.3f);
            bodies.back()->setFriction(0.3f);
            world.addRigidBody(bodies.back().get());
        }
        double s = timeSteps([&] { world.stepSimulation(STEP, SUBSTEPS, STEP / SUBSTEPS); });
        state.SetIterationTime(s / STEPS);
        total += s / STEPS;
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeRigidBody(&floorBody);
    }
    bulletMs()[n] = total / (double)state.iterations() * 1000.0;
}

void BM_World(benchmark::State& state)
{
    const int n = (int)state.range(0);
    const bool pooled = state.range(1) != 0;
    double total = 0.0;
    for (auto _ : state) {
        PhysicMultithreadToggle = pooled ? 1 : 0;
        std::unique_ptr<CPhysic> w(new CPhysic);
        w->Reset();
        w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);
        w->SetIterations(SUBSTEPS);
        w->SetGravity(9.81f);
        w->setStaticDeterminationMethod(1);
        w->SetTimeInterval(STEP);
        CONSTANT_STATIC_VELOCITY = 0.03f;
        CONSTANT_STATIC_TORQUE = 0.03f;
        std::vector<std::unique_ptr<CPhysicObject>> bodies;
        for (int i = 0; i < n; i++) {
            CPhysicObject* b = new CPhysicObject;
            bodies.emplace_back(b);
            b->IsASphere();
            b->InitRadius(RADIUS);
            b->SetMass(1.0f);
            b->SetRestitution(0.3f);
            float x, h, z;
            place(i, &x, &h, &z);
            b->Position.Init(x, -h, z);
            b->Q.Id();
            b->Reset();
            b->InertiaTensor();
            w->addTemporary(b);
            b->Force.Init(0, 9.81f, 0);
            b->PushPoint = b->Position;
            b->AwakeCount = 1;
        }
        double s = timeSteps([&] { w->CalculateScene(); });
        state.SetIterationTime(s / STEPS);
        total += s / STEPS;
        w->Free();
        w->KillTHs();
    }
    PhysicMultithreadToggle = 1;
    const double ms = total / (double)state.iterations() * 1000.0;
    state.counters["ms_per_step"] = ms;
    if (bulletMs().count(n)) state.counters["ratio_to_bullet"] = ms / bulletMs()[n];
}

}  // namespace

BENCHMARK(BM_Bullet)->Arg(100)->Arg(500)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_World)
    ->ArgsProduct({{100, 500, 1000}, {0, 1}})
    ->ArgNames({"spheres", "pool"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
