// The 3D physics world against Bullet 3 on the same scenes, gravity 9.81, steps of 0.035 s in 10
// sub-steps of 0.0035 s, restitution and friction 0.3, mass 1:
// - spheres: spheres of radius 0.5 dropped in layers of 10 x 10 onto a floor (100, 500, 1000);
// - pyramid: a pyramid of unit boxes, 20 or 40 rows (210 or 820 boxes), on a floor;
// - mesh: 500 spheres dropped onto a static mesh of 2,000 triangles.
// Each run builds the scene (not timed) and times 100 steps from the start; the time reported is
// per step. The world is timed single-threaded and on its worker pool; ratio_to_bullet is our
// time over Bullet's for the same scene (Bullet runs first). For the pyramids, asleep_after_10s
// counts the boxes asleep (Bullet: deactivated) after 286 steps, measured once outside the timing.
// Dam-break: 2,000 or 10,000 fluid particles (h 0.4, spacing 0.2, mass 0.05) released from a
// column 2 wide and 4 deep at one end of a box of planes 8 x 4; steps of 0.02 s in 2 iterations of
// 2 particle sub-steps; 20 steps timed after 20 untimed, on the four particle threads (threads 1)
// or on the stepping thread (threads 0).
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include "mesh/object3d.h"
#include "physics/physic.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

const float STEP = 0.035f;
const int SUBSTEPS = 10;
const int STEPS = 100;
const int STEPS_10S = 286;

enum Scene { SPHERES = 0, PYRAMID = 1, MESH = 2 };

// One body of a scene, in y-up coordinates (ours takes y negated: its up is -y).
struct Body {
    bool box;
    float x, y, z;
};

// The mesh floor: a grid of 40 x 25 cells of 0.75 (2,000 triangles) centred on the origin, y = 0.
const int GRID_X = 40, GRID_Z = 25;
const float CELL = 0.75f;

std::vector<Body> scene(int kind, int n)
{
    std::vector<Body> bodies;
    if (kind == PYRAMID) {
        // n rows; row r (from the floor) holds n - r boxes 1.05 apart, 1.0 above the previous.
        for (int r = 0; r < n; r++)
            for (int k = 0; k < n - r; k++)
                bodies.push_back({true, ((float)k - (float)(n - r - 1) / 2.0f) * 1.05f, 0.5f + (float)r * 1.0f, 0.0f});
        return bodies;
    }
    for (int i = 0; i < n; i++) {
        int layer = i / 100, k = i % 100;
        bodies.push_back({false, (float)(k % 10) * 1.5f - 6.75f + 0.01f * (float)layer, 1.0f + 1.5f * (float)layer,
                          (float)(k / 10) * 1.5f - 6.75f});
    }
    return bodies;
}

// The grid's triangles as corner indices into (GRID_X + 1) x (GRID_Z + 1) points, wound so that
// their normals face up.
std::vector<int> gridTriangles()
{
    std::vector<int> t;
    auto id = [](int i, int j) { return j * (GRID_X + 1) + i; };
    for (int j = 0; j < GRID_Z; j++)
        for (int i = 0; i < GRID_X; i++) {
            int p00 = id(i, j), p10 = id(i + 1, j), p11 = id(i + 1, j + 1), p01 = id(i, j + 1);
            t.insert(t.end(), {p01, p11, p10, p01, p10, p00});
        }
    return t;
}

float gridX(int i) { return ((float)i - GRID_X / 2.0f) * CELL; }
float gridZ(int j) { return ((float)j - GRID_Z / 2.0f) * CELL; }

std::map<std::pair<int, int>, double>& bulletMs()
{
    static std::map<std::pair<int, int>, double> ms;
    return ms;
}

double timeSteps(int steps, const std::function<void()>& step)
{
    auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < steps; s++) step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Bullet(benchmark::State& state)
{
    const int kind = (int)state.range(0), n = (int)state.range(1);
    const std::vector<Body> bodies = scene(kind, n);
    double total = 0.0;
    int asleep = -1;
    for (auto _ : state) {
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher(&config);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
        world.setGravity(btVector3(0, -9.81f, 0));
        std::unique_ptr<btCollisionShape> ground;
        std::unique_ptr<btTriangleMesh> triangles;
        if (kind == MESH) {
            triangles.reset(new btTriangleMesh);
            std::vector<int> t = gridTriangles();
            auto point = [](int p) { return btVector3(gridX(p % (GRID_X + 1)), 0, gridZ(p / (GRID_X + 1))); };
            for (size_t k = 0; k < t.size(); k += 3) triangles->addTriangle(point(t[k]), point(t[k + 1]), point(t[k + 2]));
            ground.reset(new btBvhTriangleMeshShape(triangles.get(), true));
        } else {
            ground.reset(new btStaticPlaneShape(btVector3(0, 1, 0), 0));
        }
        btRigidBody floorBody(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, ground.get()));
        floorBody.setRestitution(0.3f);
        floorBody.setFriction(0.3f);
        world.addRigidBody(&floorBody);
        btSphereShape sphere(0.5f);
        btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
        btVector3 sphereInertia, boxInertia;
        sphere.calculateLocalInertia(1.0f, sphereInertia);
        box.calculateLocalInertia(1.0f, boxInertia);
        std::vector<std::unique_ptr<btDefaultMotionState>> motions;
        std::vector<std::unique_ptr<btRigidBody>> rigid;
        for (const Body& b : bodies) {
            btTransform t;
            t.setIdentity();
            t.setOrigin(btVector3(b.x, b.y, b.z));
            motions.emplace_back(new btDefaultMotionState(t));
            btCollisionShape* shape = b.box ? (btCollisionShape*)&box : (btCollisionShape*)&sphere;
            rigid.emplace_back(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(
                1.0f, motions.back().get(), shape, b.box ? boxInertia : sphereInertia)));
            rigid.back()->setRestitution(0.3f);
            rigid.back()->setFriction(0.3f);
            world.addRigidBody(rigid.back().get());
        }
        auto step = [&] { world.stepSimulation(STEP, SUBSTEPS, STEP / SUBSTEPS); };
        double s = timeSteps(STEPS, step);
        state.SetIterationTime(s / STEPS);
        total += s / STEPS;
        if (kind == PYRAMID && asleep < 0) {
            state.PauseTiming();
            timeSteps(STEPS_10S - STEPS, step);
            asleep = 0;
            for (auto& r : rigid) asleep += r->isActive() ? 0 : 1;
            state.ResumeTiming();
        }
        for (auto& r : rigid) world.removeRigidBody(r.get());
        world.removeRigidBody(&floorBody);
    }
    const double ms = total / (double)state.iterations() * 1000.0;
    bulletMs()[{kind, n}] = ms;
    state.counters["ms_per_step"] = ms;
    state.counters["bodies"] = (double)bodies.size();
    if (asleep >= 0) state.counters["asleep_after_10s"] = asleep;
}

void BM_World(benchmark::State& state)
{
    const int kind = (int)state.range(0), n = (int)state.range(1);
    const bool pooled = state.range(2) != 0;
    const std::vector<Body> bodies = scene(kind, n);
    double total = 0.0;
    int asleep = -1;
    for (auto _ : state) {
        PhysicMultithreadToggle = pooled ? 1 : 0;
        std::unique_ptr<CPhysic> w(new CPhysic);
        w->Reset();
        CObject3D* floor = nullptr;
        if (kind == MESH) {
            floor = new CObject3D;
            std::vector<int> t = gridTriangles();
            floor->Init((GRID_X + 1) * (GRID_Z + 1), (int)t.size() / 3);
            for (int p = 0; p < floor->nVertices; p++) {
                floor->Vertices[p].Stok.Init(gridX(p % (GRID_X + 1)), 0, gridZ(p / (GRID_X + 1)));
                floor->Vertices[p].Map.Init(0, 0);
            }
            for (int f = 0; f < floor->nFaces; f++) {
                floor->Faces[f].Init(t[3 * f], t[3 * f + 1], t[3 * f + 2]);
                floor->Faces[f].tag = 0;
                floor->Faces[f].nT = 0;
            }
            floor->SetFaces();
            floor->CalculateNormals(-1);
            w->AddMesh(floor, 0.3f, 0.3f, 6)->Static = 1;
        } else {
            w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);
        }
        w->SetIterations(SUBSTEPS);
        w->SetGravity(9.81f);
        w->setStaticDeterminationMethod(1);
        w->SetTimeInterval(STEP);
        CONSTANT_STATIC_VELOCITY = 0.03f;
        CONSTANT_STATIC_TORQUE = 0.03f;
        std::vector<std::unique_ptr<CPhysicObject>> objects;
        for (const Body& d : bodies) {
            CPhysicObject* b = new CPhysicObject;
            objects.emplace_back(b);
            if (d.box) {
                b->IsACube();
                b->InitCube_x(0.5f, {1, 0, 0});
                b->InitCube_y(0.5f, {0, 1, 0});
                b->InitCube_z(0.5f, {0, 0, 1});
                b->InitRadius(0.8660254f);
            } else {
                b->IsASphere();
                b->InitRadius(0.5f);
            }
            b->SetMass(1.0f);
            b->SetRestitution(0.3f);
            b->Position.Init(d.x, -d.y, d.z);
            b->Q.Id();
            b->Reset();
            b->InertiaTensor();
            w->addTemporary(b);
            b->Force.Init(0, 9.81f, 0);
            b->PushPoint = b->Position;
            b->AwakeCount = 1;
        }
        auto step = [&] { w->CalculateScene(); };
        double s = timeSteps(STEPS, step);
        state.SetIterationTime(s / STEPS);
        total += s / STEPS;
        if (kind == PYRAMID && asleep < 0) {
            state.PauseTiming();
            timeSteps(STEPS_10S - STEPS, step);
            asleep = 0;
            for (auto& b : objects) asleep += b->Sleeping ? 1 : 0;
            state.ResumeTiming();
        }
        w->Free();
        w->KillTHs();
        if (floor) {
            floor->Free();
            delete floor;
        }
    }
    PhysicMultithreadToggle = 1;
    const double ms = total / (double)state.iterations() * 1000.0;
    state.counters["ms_per_step"] = ms;
    state.counters["bodies"] = (double)bodies.size();
    if (asleep >= 0) state.counters["asleep_after_10s"] = asleep;
    auto ref = bulletMs().find({kind, n});
    if (ref != bulletMs().end()) state.counters["ratio_to_bullet"] = ms / ref->second;
}

void BM_DamBreak(benchmark::State& state)
{
    const int n = (int)state.range(0);
    const bool threads = state.range(1) != 0;
    double total = 0.0;
    for (auto _ : state) {
        PhysicMultithreadToggle = threads ? 1 : 0;
        std::unique_ptr<CPhysic> w(new CPhysic);
        w->Reset();
        w->SetGravity(9.81f);
        w->SetTimeInterval(0.02f);
        w->SetIterations(2);
        w->ParticleStep = 1.0f;
        w->ParticleIter = 2;
        w->AddPlan(0, -1, 0, 0, 0.2f, 0.1f);  // floor (up is -y)
        w->AddPlan(1, 0, 0, 2, 0.2f, 0.1f);
        w->AddPlan(-1, 0, 0, 6, 0.2f, 0.1f);
        w->AddPlan(0, 0, 1, 2, 0.2f, 0.1f);
        w->AddPlan(0, 0, -1, 2, 0.2f, 0.1f);
        w->ParticlesInit(n);
        w->SetConstantsSPH(0.4f);
        for (int i = 0; i < n; i++) {
            CVector p, v;
            p.Init(-1.9f + 0.2f * (i % 10), -0.1f - 0.2f * (i / 200), -1.9f + 0.2f * ((i / 10) % 20));
            v.Init(0, 0, 0);
            w->ParticlesAdd(p, v, 0.05f, false);
        }
        auto step = [&] { w->CalculateScene(); };
        timeSteps(20, step);
        const double s = timeSteps(20, step);
        state.SetIterationTime(s / 20);
        total += s / 20;
        w->Free();
        w->KillTHs();
    }
    PhysicMultithreadToggle = 1;
    state.counters["ms_per_step"] = total / (double)state.iterations() * 1000.0;
}

void scenes(benchmark::internal::Benchmark* b, bool pool)
{
    const std::vector<std::pair<int, int>> all = {{SPHERES, 100}, {SPHERES, 500}, {SPHERES, 1000},
                                                  {PYRAMID, 20},  {PYRAMID, 40},  {MESH, 500}};
    for (auto [kind, n] : all) {
        if (pool) {
            b->Args({kind, n, 0});
            b->Args({kind, n, 1});
        } else {
            b->Args({kind, n});
        }
    }
}

}  // namespace

BENCHMARK(BM_Bullet)
    ->Apply([](benchmark::internal::Benchmark* b) { scenes(b, false); })
    ->ArgNames({"scene", "n"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_World)
    ->Apply([](benchmark::internal::Benchmark* b) { scenes(b, true); })
    ->ArgNames({"scene", "n", "pool"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DamBreak)
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->ArgNames({"particles", "threads"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
