// The 3D physics world beside Bullet 3 (peer_bullet.cpp) on the same scenes: gravity 9.81, steps
// of 0.035 s in 10 sub-steps, mass 1, restitution and friction 0.3 unless a scene says otherwise.
// Bullet combines two bodies' values by their products, so its bodies take 1 where the floor's
// value is the one measured.
//
// Times (per step, 100 steps timed from the start, the scene built untimed): spheres of radius 0.5
// dropped in layers of 10 x 10 onto a floor plane (100, 1000, 5000), a pyramid of unit boxes with
// flush faces (20 rows, 210 boxes), and 500 spheres rained onto a mesh of 2,000 triangles, 3 runs
// each; ours inline (pool:0) and on a pool of 4 workers (pool:1); ratio_to_bullet is ours over
// Bullet's (Bullet first). A pile of 1,000 boxes in a bin once asleep (BM_AsleepPile): the cost
// of a step, ours and Bullet's.
//
// Figures (BM_Figures, measured once; each with Bullet's beside it, bullet_ prefix):
// - pyramidN_moved, pyramidN_asleep: largest travel and bodies asleep after 10 s, flush pyramids
//   of 4, 8 and 20 rows;
// - slope10_travel: a box on a 10 degree slope with friction 0.3 after 10 s; slope20_accel: its
//   acceleration on 20 degrees over the analytic g (sin - 0.3 cos), from the speed after 2 s;
// - rebound_sphere, _box, _cylinder: rebound over impact speed on a floor of restitution 0.6,
//   over 0.6;
// - momentum_error: the largest change of total momentum over the total, and energy_gain: the
//   largest rise of kinetic energy over the start, in head-on collisions of spheres, boxes and
//   cylinders (every pair), masses 1:1, 1:3, 1:10, centred or 0.3 off, 60 steps each;
// - pendulum: the widest swing in the last 10 s of 120 s of a pendulum of length 1 started at 0.3
//   rad (Bullet: a ball joint);
// - tunnel_sphere, _box, _mesh: passes through a sphere of radius 0.2, a box of half size 1 or a
//   one-face mesh by a sphere of radius 0.2 shot at 150 units/s, out of 16 start heights (Bullet
//   with its swept-sphere continuous collision).
// Rest figures (BM_RestFigures, measured once, Bullet's beside each):
// - towerN_moved, _sideways, _asleep: the largest move of a box between 1 s and 10 s, the largest
//   sideways offset at 10 s and the boxes asleep, towers of 15 and 20 unit boxes, at 1/60 s in one
//   sub-step (_60hz) and dropped with gaps of 0.02 (_dropped);
// - cylindersN_top_sink, _top_sideways: how far the top of N upright cylinders (radius 0.4,
//   length 1) sank below its stacked height, and strayed, after 10 s;
// - bin300_boxes_asleep_s, bin200_balls_asleep_s: seconds until every body of 300 boxes or 200
//   balls dropped into a bin sleeps (-1: not within 30 s), and _rest_s, the last time before then
//   that a body moved faster than 0.03;
// - hinge_spin_kept (_60hz): the spin a free door hinged along its edge keeps after 200 s, over
//   its start;
// - chain_boxes_N_rise, _end (chain_balls_..., _60hz): a chain of ten links hung by one end and
//   let go level, at 0.035 s in N sub-steps or at 1/60 s in one: the largest rise of its energy
//   above the start in 20 s, and its energy at the end over the start (Bullet: point-to-point
//   joints);
// - rebound_e15: rebound over impact speed on a floor given restitution 1.5;
// - tunnel_pair: passes through each other of spheres of radius 0.2 meeting head on at 150
//   units/s each, out of 16 start distances.
// The rain side by side (BM_RainSide): the 500 spheres on the mesh, ours inline and Bullet, 100
// steps from the start, five rounds alternated (ours, then Bullet's), the medians per step
// compared; allocations counts the memory requests (malloc, calloc, realloc and the aligned ones,
// through which new goes) our world made in the 100 steps, allocations_after_10 those after its
// tenth step (once the first spheres touch the mesh none are expected: a step reuses what the
// steps before kept), allocations_per_step_after_10 their mean over steps 11-100,
// allocating_steps_after_10 the steps that made any and most_in_a_step_after_10 the most one made
// (the largest of the five rounds each); a step that allocates is also reported on stderr.
// Dam-break: 2,000 or 10,000 fluid particles (h 0.4, spacing 0.2, mass 0.05) released from a
// column 2 wide and 4 deep at one end of a box of planes 8 x 4; steps of 0.02 s in 2 iterations of
// 2 particle sub-steps; 20 steps timed after 20 untimed, on the four particle threads (threads 1)
// or on the stepping thread (threads 0).
#include <benchmark/benchmark.h>

#include "peer_bullet.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "physics/physic.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The memory requests of the program counted while `countingAllocations` is set: the C library's
// own entry points do the work.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);
static std::atomic<bool> countingAllocations{false};
static std::atomic<long> allocationCount{0};
extern "C" void* malloc(size_t n)
{
    if (countingAllocations.load(std::memory_order_relaxed)) allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size)
{
    if (countingAllocations.load(std::memory_order_relaxed)) allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n)
{
    if (countingAllocations.load(std::memory_order_relaxed)) allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
// The aligned requests too: new of an over-aligned type (the solver's records) goes through them.
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void* memalign(size_t a, size_t n)
{
    if (countingAllocations.load(std::memory_order_relaxed)) allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(a, n);
}
extern "C" void* aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
extern "C" int posix_memalign(void** p, size_t a, size_t n)
{
    if (a < sizeof(void*) || (a & (a - 1)) != 0) return EINVAL;
    void* q = memalign(a, n);
    if (!q && n != 0) return ENOMEM;
    *p = q;
    return 0;
}
extern "C" void free(void* p) { __libc_free(p); }

namespace {

const float STEP = 0.035f;
const int SUBSTEPS = 10;
const int STEPS = 100;
const int STEPS_10S = 286;
const int POOL_WORKERS = 4;

// ------------------------------------------------------------------------------ the scenes

PeerBody sphere(float r, float x, float y, float z)
{
    PeerBody b;
    b.shape = PeerBody::SPHERE;
    b.size[0] = r;
    b.pos[0] = x, b.pos[1] = y, b.pos[2] = z;
    b.restitution = b.friction = 0.3f;
    return b;
}

PeerBody box(float h, float x, float y, float z)
{
    PeerBody b = sphere(h, x, y, z);
    b.shape = PeerBody::BOX;
    b.size[0] = b.size[1] = b.size[2] = h;
    return b;
}

PeerScene floorScene(float e = 0.3f, float mu = 0.3f)
{
    PeerScene s;
    s.step = STEP;
    s.substeps = SUBSTEPS;
    s.floorRestitution = e;
    s.floorFriction = mu;
    return s;
}

// Spheres of radius 0.5 in layers of 10 x 10, 1.5 apart.
PeerScene spheres(int n, bool mesh)
{
    PeerScene s = floorScene();
    for (int i = 0; i < n; i++) {
        const int layer = i / 100, k = i % 100;
        s.bodies.push_back(sphere(0.5f, (float)(k % 10) * 1.5f - 6.75f + 0.01f * (float)layer, 1.0f + 1.5f * (float)layer,
                                  (float)(k / 10) * 1.5f - 6.75f));
    }
    if (mesh) {
        // A grid of 40 x 25 cells of 0.75 (2,000 triangles) centred on the origin, facing up.
        const int nx = 40, nz = 25;
        for (int j = 0; j <= nz; j++)
            for (int i = 0; i <= nx; i++)
                s.meshVertices.insert(s.meshVertices.end(),
                                      {((float)i - nx / 2.0f) * 0.75f, 0.0f, ((float)j - nz / 2.0f) * 0.75f});
        auto id = [&](int i, int j) { return j * (nx + 1) + i; };
        for (int j = 0; j < nz; j++)
            for (int i = 0; i < nx; i++)
                s.meshTriangles.insert(s.meshTriangles.end(), {id(i, j + 1), id(i + 1, j + 1), id(i + 1, j),
                                                               id(i, j + 1), id(i + 1, j), id(i, j)});
    }
    return s;
}

// A pyramid of unit boxes with flush faces, n rows.
PeerScene pyramid(int n)
{
    PeerScene s = floorScene();
    for (int r = 0; r < n; r++)
        for (int k = 0; k < n - r; k++) s.bodies.push_back(box(0.5f, (float)k - 0.5f * (float)(n - r - 1), 0.5f + (float)r, 0));
    return s;
}

// A tower of n unit boxes on the floor, flush or with gaps; at 1/60 s in one sub-step when sixty.
PeerScene tower(int n, bool sixty, float gap = 0.0f)
{
    PeerScene s = floorScene();
    if (sixty) {
        s.step = 1.0f / 60.0f;
        s.substeps = 1;
    }
    for (int i = 0; i < n; i++) s.bodies.push_back(box(0.5f, 0, 0.5f + (1.0f + gap) * (float)i, 0));
    return s;
}

// n upright cylinders of radius 0.4 and length 1 stacked on the floor.
PeerScene cylinderStack(int n)
{
    PeerScene s = floorScene();
    for (int i = 0; i < n; i++) {
        PeerBody b = sphere(0.4f, 0, 0.5f + (float)i, 0);
        b.shape = PeerBody::CYLINDER_Y;
        b.size[1] = 0.5f;
        s.bodies.push_back(b);
    }
    return s;
}

// n boxes (turned every which way) or balls of size 1 dropped in layers 1.2 apart (4 x 4 in a
// bin 5 wide) into a bin of four walls.
PeerScene bin(int n, bool balls, float half = 2.5f)
{
    PeerScene s = floorScene();
    s.walls = {1, 0, 0, -half, -1, 0, 0, -half, 0, 0, 1, -half, 0, 0, -1, -half};
    const int row = std::max(1, (int)((2.0f * half - 0.4f) / 1.2f + 0.5f));
    const float from = -0.6f * (float)(row - 1);
    for (int i = 0; i < n; i++) {
        const int layer = i / (row * row), k = i % (row * row);
        const float x = from + 1.2f * (float)(k % row) + 0.05f * (float)(layer % 2), y = 1.0f + 1.3f * (float)layer,
                    z = from + 1.2f * (float)(k / row) + 0.03f * (float)(layer % 3);
        PeerBody b = balls ? sphere(0.5f, x, y, z) : box(0.5f, x, y, z);
        if (!balls) {
            const float ax = 1, ay = 2, az = 3.0f + (float)(i % 5), l = std::sqrt(ax * ax + ay * ay + az * az);
            const float a = 0.3f * (float)(i % 7);
            b.rot[0] = std::cos(0.5f * a);
            b.rot[1] = std::sin(0.5f * a) * ax / l;
            b.rot[2] = std::sin(0.5f * a) * ay / l;
            b.rot[3] = std::sin(0.5f * a) * az / l;
        }
        s.bodies.push_back(b);
    }
    return s;
}

// A door 1 x 2 x 0.1 hinged along its edge (the axis along gravity) and turned at 2 rad/s.
PeerScene door(bool sixty)
{
    PeerScene s = floorScene();
    s.planeNormal[1] = 0.0f;
    if (sixty) {
        s.step = 1.0f / 60.0f;
        s.substeps = 1;
    }
    PeerBody d = box(0.5f, 0.5f, 1.0f, 0);
    d.size[1] = 1.0f;
    d.size[2] = 0.05f;
    d.omega[1] = 2.0f;
    d.vel[2] = -1.0f;  // omega x r at r = (0.5, 0, 0)
    s.bodies.push_back(d);
    s.pinned = s.hinged = true;
    s.pin[1] = 1.0f;
    return s;
}

// ------------------------------------------------------------------------------ our world

// Our world built from a scene (y up there, -y up here).
struct Ours {
    std::unique_ptr<CPhysic> w{new CPhysic};
    std::vector<std::unique_ptr<CPhysicObject>> bodies;
    CObject3D* mesh = nullptr;

    Ours(const PeerScene& s, bool pooled)
    {
        PhysicMultithreadToggle = pooled ? 1 : 0;
        if (pooled) w->nThreads = POOL_WORKERS;
        w->Reset();
        w->SetIterations(s.substeps);
        w->SetGravity(s.gravity);
        w->setStaticDeterminationMethod(1);
        w->SetTimeInterval(s.step);
        CONSTANT_STATIC_VELOCITY = 0.03f;
        CONSTANT_STATIC_TORQUE = 0.03f;
        if (!s.meshTriangles.empty()) {
            mesh = new CObject3D;
            mesh->Init((int)s.meshVertices.size() / 3, (int)s.meshTriangles.size() / 3);
            for (int p = 0; p < mesh->nVertices; p++) {
                mesh->Vertices[p].Stok.Init(s.meshVertices[3 * p], -s.meshVertices[3 * p + 1], s.meshVertices[3 * p + 2]);
                mesh->Vertices[p].Map.Init(0, 0);
            }
            for (int f = 0; f < mesh->nFaces; f++) {
                mesh->Faces[f].Init(s.meshTriangles[3 * f], s.meshTriangles[3 * f + 1], s.meshTriangles[3 * f + 2]);
                mesh->Faces[f].tag = 0;
                mesh->Faces[f].nT = 0;
            }
            mesh->SetFaces();
            mesh->CalculateNormals(-1);
            w->AddMesh(mesh, s.floorRestitution, s.floorFriction, 6)->Static = 1;
        } else if (s.planeNormal[0] != 0 || s.planeNormal[1] != 0 || s.planeNormal[2] != 0) {
            w->AddPlan(s.planeNormal[0], -s.planeNormal[1], s.planeNormal[2], -s.planeOffset, s.floorRestitution,
                       s.floorFriction);
        }
        for (size_t k = 0; k + 3 < s.walls.size(); k += 4)
            w->AddPlan(s.walls[k], -s.walls[k + 1], s.walls[k + 2], -s.walls[k + 3], s.floorRestitution, s.floorFriction);
        for (const PeerBody& d : s.bodies) {
            CPhysicObject* b = new CPhysicObject;
            bodies.emplace_back(b);
            CVector x, y, z;
            x.Init(1, 0, 0), y.Init(0, 1, 0), z.Init(0, 0, 1);
            switch (d.shape) {
            case PeerBody::SPHERE:
                b->IsASphere();
                b->InitRadius(d.size[0]);
                break;
            case PeerBody::BOX:
                b->IsACube();
                b->InitCube_x(d.size[0], x);
                b->InitCube_y(d.size[1], y);
                b->InitCube_z(d.size[2], z);
                b->InitRadius(std::sqrt(d.size[0] * d.size[0] + d.size[1] * d.size[1] + d.size[2] * d.size[2]));
                break;
            case PeerBody::CYLINDER_Y:
                b->IsACylinder();
                b->InitCylinder(d.size[0], 2.0f * d.size[1], y);
                break;
            default:
                b->IsACylinder();
                b->InitCylinder(d.size[0], 2.0f * d.size[1], x);
                break;
            }
            b->SetMass(d.mass);
            // Ours takes the floor's restitution for a floor contact and the larger of two bodies'.
            b->SetRestitution(d.restitution < 1.0f ? d.restitution : 0.3f);
            b->Friction = d.friction < 1.0f ? d.friction : 0.3f;
            b->Position.Init(d.pos[0], -d.pos[1], d.pos[2]);
            // The mirror of y: a rotation (w, x, y, z) becomes (w, -x, y, -z).
            b->Q.Init(d.rot[0], -d.rot[1], d.rot[2], -d.rot[3]);
            b->Reset();
            b->InertiaTensor();
            w->addTemporary(b);
            b->Velocity.Init(d.vel[0], -d.vel[1], d.vel[2]);
            // The mirror of y turns angular velocities about x and z the other way.
            b->Omega.Init(-d.omega[0], d.omega[1], -d.omega[2]);
            b->Force.Init(0, s.gravity * b->Mass, 0);
            b->PushPoint = b->Position;
            b->AwakeCount = 1;
        }
        if (s.pinned) {
            CVector pin;
            pin.Init(s.pin[0], -s.pin[1], s.pin[2]);
            if (s.hinged) {
                CVector axis;
                axis.Init(s.hingeAxis[0], -s.hingeAxis[1], s.hingeAxis[2]);
                w->AddBasePivotFixed(pin, bodies[0].get(), vsub(pin, bodies[0]->Position), axis);
            } else {
                CPhysicJoint* head = w->AddBaseJointFixed(pin, bodies[0].get(), vsub(pin, bodies[0]->Position));
                // The links of the scene, in the chain of the pin (the bodies start unturned).
                for (const PeerScene::Link& l : s.links) {
                    CVector at;
                    at.Init(l.at[0], -l.at[1], l.at[2]);
                    head->AddJoint(bodies[(size_t)l.a].get(), bodies[(size_t)l.b].get(), vsub(at, bodies[(size_t)l.a]->Position),
                                   vsub(at, bodies[(size_t)l.b]->Position));
                }
            }
            const CVector v = bodies[0]->Velocity, o = bodies[0]->Omega;
            w->Init();
            bodies[0]->Velocity = v;
            bodies[0]->Omega = o;
            for (auto& b : bodies) b->Force.Init(0, s.gravity * b->Mass, 0);
        }
    }
    ~Ours()
    {
        w->Free();
        w->KillTHs();
        if (mesh) {
            mesh->Free();
            delete mesh;
        }
        PhysicMultithreadToggle = 1;
    }
    void step() { w->CalculateScene(); }
    PeerBodyState body(int i) const
    {
        const CPhysicObject* b = bodies[(size_t)i].get();
        return {{b->Position.x, -b->Position.y, b->Position.z},
                {b->Velocity.x, -b->Velocity.y, b->Velocity.z},
                {-b->Omega.x, b->Omega.y, -b->Omega.z},
                b->Sleeping};
    }
    int count() const { return (int)bodies.size(); }
};

int bodiesOf(const BulletScene&, const PeerScene& s) { return (int)s.bodies.size(); }
int bodiesOf(const Ours& o, const PeerScene&) { return o.count(); }

double timeSteps(int steps, const std::function<void()>& step)
{
    auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < steps; s++) step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ------------------------------------------------------------------------------ times

enum Scene { SPHERES = 0, PYRAMID = 1, MESH = 2 };

PeerScene timed(int kind, int n)
{
    return kind == PYRAMID ? pyramid(n) : spheres(n, kind == MESH);
}

std::map<std::pair<int, int>, double>& bulletMs()
{
    static std::map<std::pair<int, int>, double> ms;
    return ms;
}

void BM_Bullet(benchmark::State& state)
{
    const int kind = (int)state.range(0), n = (int)state.range(1);
    const PeerScene scene = timed(kind, n);
    double total = 0.0;
    for (auto _ : state) {
        BulletScene b(scene);
        const double s = timeSteps(STEPS, [&] { b.step(); });
        state.SetIterationTime(s / STEPS);
        total += s / STEPS;
    }
    const double ms = total / (double)state.iterations() * 1000.0;
    bulletMs()[{kind, n}] = ms;
    state.counters["ms_per_step"] = ms;
    state.counters["bodies"] = (double)scene.bodies.size();
}

void BM_World(benchmark::State& state)
{
    const int kind = (int)state.range(0), n = (int)state.range(1);
    const bool pooled = state.range(2) != 0;
    const PeerScene scene = timed(kind, n);
    double total = 0.0;
    for (auto _ : state) {
        Ours o(scene, pooled);
        const double s = timeSteps(STEPS, [&] { o.step(); });
        state.SetIterationTime(s / STEPS);
        total += s / STEPS;
    }
    const double ms = total / (double)state.iterations() * 1000.0;
    state.counters["ms_per_step"] = ms;
    state.counters["bodies"] = (double)scene.bodies.size();
    auto ref = bulletMs().find({kind, n});
    if (ref != bulletMs().end()) state.counters["ratio_to_bullet"] = ms / ref->second;
}

double median5(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_RainSide(benchmark::State& state)
{
    const PeerScene scene = timed(MESH, 500);
    std::vector<double> ours, theirs;
    // Over every round: the requests of the 100 steps, of steps 11-100, the steps among those
    // that made any and the most one of them made.
    long allocations = 0, after10 = 0, allocatingSteps = 0, mostInAStep = 0;
    for (auto _ : state) {
        for (int round = 0; round < 5; round++) {
            {
                Ours o(scene, false);
                allocationCount = 0;
                long before = 0, at10 = 0, steps = 0, most = 0;
                auto t0 = std::chrono::steady_clock::now();
                countingAllocations = true;
                for (int k = 0; k < STEPS; k++) {
                    o.step();
                    const long now = allocationCount;
                    if (k == 9) at10 = now;
                    if (k >= 10 && now > before) {
                        steps++;
                        most = std::max(most, now - before);
                    }
                    before = now;
                }
                countingAllocations = false;
                ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / STEPS);
                allocations = std::max(allocations, (long)allocationCount);
                after10 = std::max(after10, allocationCount - at10);
                allocatingSteps = std::max(allocatingSteps, steps);
                mostInAStep = std::max(mostInAStep, most);
            }
            BulletScene b(scene);
            theirs.push_back(timeSteps(STEPS, [&] { b.step(); }) / STEPS);
        }
        state.SetIterationTime(median5(ours));
    }
    state.counters["ms_per_step"] = median5(ours) * 1e3;
    state.counters["bullet_ms_per_step"] = median5(theirs) * 1e3;
    state.counters["ratio_to_bullet"] = median5(ours) / median5(theirs);
    state.counters["allocations"] = (double)allocations;
    state.counters["allocations_after_10"] = (double)after10;
    state.counters["allocations_per_step_after_10"] = (double)after10 / (double)(STEPS - 10);
    state.counters["allocating_steps_after_10"] = (double)allocatingSteps;
    state.counters["most_in_a_step_after_10"] = (double)mostInAStep;
    // Once the first contacts are made a step allocates nothing: say so loudly when one does.
    if (after10 > 0)
        std::fprintf(stderr, "BM_RainSide: %ld memory requests in steps 11-%d (%ld steps, at most %ld in one); none expected\n",
                     after10, STEPS, allocatingSteps, mostInAStep);
}

void scenes(benchmark::internal::Benchmark* b, bool pool)
{
    for (auto [kind, n] : std::vector<std::pair<int, int>>{{SPHERES, 100}, {SPHERES, 1000}, {SPHERES, 5000}, {PYRAMID, 20}, {MESH, 500}}) {
        if (pool) {
            b->Args({kind, n, 0});
            b->Args({kind, n, 1});
        } else {
            b->Args({kind, n});
        }
    }
}

// ------------------------------------------------------------------------------ figures

float distance(const float* a, const float* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Largest travel and count asleep after `steps`.
template <class World>
void settle(const PeerScene& s, int steps, float* moved, int* asleep)
{
    World w(s, false);
    for (int k = 0; k < steps; k++) w.step();
    *moved = 0.0f;
    *asleep = 0;
    for (int i = 0; i < (int)s.bodies.size(); i++) {
        const PeerBodyState b = w.body(i);
        *moved = std::fmax(*moved, distance(b.pos, s.bodies[(size_t)i].pos));
        *asleep += b.asleep ? 1 : 0;
    }
}

// A unit box on a slope of `degrees` (plane through the origin) with friction mu: its travel
// after `steps`, and its speed then.
PeerScene slope(float degrees)
{
    const float a = degrees * 3.14159265f / 180.0f;
    PeerScene s = floorScene(0.0f, 0.3f);
    s.planeNormal[0] = -std::sin(a);
    s.planeNormal[1] = std::cos(a);
    PeerBody b = box(0.5f, -0.5f * std::sin(a), 0.5f * std::cos(a), 0);
    b.rot[0] = std::cos(0.5f * a);
    b.rot[3] = std::sin(0.5f * a);
    b.friction = 1.0f;
    b.restitution = 0.0f;
    s.bodies.push_back(b);
    return s;
}

template <class World>
void slide(float degrees, int steps, float* travel, float* speed)
{
    const PeerScene s = slope(degrees);
    World w(s, false);
    for (int k = 0; k < steps; k++) w.step();
    const PeerBodyState b = w.body(0);
    *travel = distance(b.pos, s.bodies[0].pos);
    *speed = std::sqrt(b.vel[0] * b.vel[0] + b.vel[1] * b.vel[1] + b.vel[2] * b.vel[2]);
}

// Rebound over impact speed of a body dropped from 5 onto a floor of restitution e.
template <class World>
float rebound(PeerBody body, float e)
{
    PeerScene s = floorScene(e, 0.3f);
    body.restitution = 1.0f;
    body.pos[1] = 5.0f;
    s.bodies.push_back(body);
    World w(s, false);
    float before = 0.0f;
    for (int k = 0; k < 200; k++) {
        before = w.body(0).vel[1];
        w.step();
        const float after = w.body(0).vel[1];
        if (before < 0.0f && after > 0.0f) return -after / before;
    }
    return 0.0f;
}

// Head-on collisions without gravity: the largest momentum change over the total momentum of the
// approach, and the largest rise of kinetic energy over the start.
template <class World>
void headOn(float* momentum, float* energy)
{
    *momentum = *energy = 0.0f;
    const PeerBody::Shape shapes[] = {PeerBody::SPHERE, PeerBody::BOX, PeerBody::CYLINDER_X};
    for (PeerBody::Shape sa : shapes)
        for (PeerBody::Shape sb : shapes)
            for (float ratio : {1.0f, 3.0f, 10.0f})
                for (float offset : {0.0f, 0.3f}) {
                    PeerScene s = floorScene();
                    s.planeNormal[1] = 0.0f;  // no floor
                    s.gravity = 0.0f;
                    PeerBody a = box(0.5f, -1.5f, 0, 0), b = box(0.5f, 1.5f, offset, 0.001f);
                    a.shape = sa;
                    b.shape = sb;
                    if (sa == PeerBody::CYLINDER_X) a.size[1] = 0.5f;
                    if (sb == PeerBody::CYLINDER_X) b.size[1] = 0.5f;
                    b.mass = ratio;
                    a.vel[0] = 4.0f;
                    b.vel[0] = -4.0f;
                    s.bodies.push_back(a);
                    s.bodies.push_back(b);
                    World w(s, false);
                    const float scale = 4.0f * (1.0f + ratio);
                    auto kinetic = [&](const PeerBodyState& q, float m) {
                        return 0.5f * m * (q.vel[0] * q.vel[0] + q.vel[1] * q.vel[1] + q.vel[2] * q.vel[2]);
                    };
                    const float e0 = kinetic(w.body(0), 1.0f) + kinetic(w.body(1), ratio);
                    for (int k = 0; k < 60; k++) {
                        w.step();
                        const PeerBodyState p = w.body(0), q = w.body(1);
                        float d = 0.0f;
                        for (int c = 0; c < 3; c++) {
                            const float start = c == 0 ? 4.0f - 4.0f * ratio : 0.0f;
                            d += (p.vel[c] + ratio * q.vel[c] - start) * (p.vel[c] + ratio * q.vel[c] - start);
                        }
                        *momentum = std::fmax(*momentum, std::sqrt(d) / scale);
                        *energy = std::fmax(*energy, (kinetic(p, 1.0f) + kinetic(q, ratio)) / e0 - 1.0f);
                    }
                }
}

// The widest swing (radians) in the last 10 s of 120 s of a pendulum of length 1 from 0.3 rad.
template <class World>
float pendulum()
{
    PeerScene s = floorScene();
    s.planeNormal[1] = 0.0f;
    s.pinned = true;
    s.pin[1] = 5.0f;
    PeerBody b = sphere(0.1f, std::sin(0.3f), 5.0f - std::cos(0.3f), 0);
    s.bodies.push_back(b);
    World w(s, false);
    float widest = 0.0f;
    const int steps = (int)(120.0f / STEP);
    for (int k = 0; k < steps; k++) {
        w.step();
        if (k < steps - (int)(10.0f / STEP)) continue;
        const PeerBodyState p = w.body(0);
        widest = std::fmax(widest, std::atan2(std::fabs(p.pos[0]), s.pin[1] - p.pos[1]));
    }
    return widest;
}

// Passes through a target by a sphere of radius 0.2 shot down at 150 from 16 start heights.
template <class World>
int tunnel(int target)
{
    int passes = 0;
    for (int k = 0; k < 16; k++) {
        PeerScene s = floorScene();
        s.planeNormal[1] = 0.0f;
        s.gravity = 0.0f;
        s.sweptRadius = 0.1f;
        float top = 0.0f;
        if (target == 0) {
            PeerBody t = sphere(0.2f, 0, 0, 0);
            t.mass = 0.0f;
            s.bodies.push_back(t);
            top = 0.2f;
        } else if (target == 1) {
            PeerBody t = box(1.0f, 0, 0, 0);
            t.mass = 0.0f;
            s.bodies.push_back(t);
            top = 1.0f;
        } else {
            s.meshVertices = {-2, 0, -2, 2, 0, -2, 2, 0, 2, -2, 0, 2};
            s.meshTriangles = {3, 2, 1, 3, 1, 0};
        }
        PeerBody shot = sphere(0.2f, 0, top + 3.0f + 0.033f * (float)k, 0);
        shot.vel[1] = -150.0f;
        s.bodies.push_back(shot);
        World w(s, false);
        const int i = bodiesOf(w, s) - 1;
        bool through = false;
        for (int step = 0; step < 10; step++) {
            w.step();
            through = through || w.body(i).pos[1] < top - 0.05f;
        }
        passes += through ? 1 : 0;
    }
    return passes;
}

template <class World>
void figures(benchmark::State& state, const char* prefix)
{
    auto put = [&](const std::string& name, double v) { state.counters[prefix + name] = v; };
    for (int rows : {4, 8, 20}) {
        float moved;
        int asleep;
        settle<World>(pyramid(rows), STEPS_10S, &moved, &asleep);
        put("pyramid" + std::to_string(rows) + "_moved", moved);
        put("pyramid" + std::to_string(rows) + "_asleep", asleep);
    }
    float travel, speed;
    slide<World>(10.0f, STEPS_10S, &travel, &speed);
    put("slope10_travel", travel);
    slide<World>(20.0f, 57, &travel, &speed);
    const float a = 9.81f * (std::sin(20.0f * 3.14159265f / 180.0f) - 0.3f * std::cos(20.0f * 3.14159265f / 180.0f));
    put("slope20_accel", speed / (57.0f * STEP) / a);
    PeerBody cyl = sphere(0.5f, 0, 0, 0);
    cyl.shape = PeerBody::CYLINDER_X;
    put("rebound_sphere", rebound<World>(sphere(0.5f, 0, 0, 0), 0.6f) / 0.6f);
    put("rebound_box", rebound<World>(box(0.5f, 0, 0, 0), 0.6f) / 0.6f);
    put("rebound_cylinder", rebound<World>(cyl, 0.6f) / 0.6f);
    float momentum, energy;
    headOn<World>(&momentum, &energy);
    put("momentum_error", momentum);
    put("energy_gain", energy);
    put("pendulum", pendulum<World>());
    put("tunnel_sphere", tunnel<World>(0));
    put("tunnel_box", tunnel<World>(1));
    put("tunnel_mesh", tunnel<World>(2));
}

// Towers: the largest move of a box between 1 s and 10 s, the largest sideways offset at 10 s,
// and the boxes asleep then.
template <class World>
void towerFigures(const PeerScene& s, float* moved, float* sideways, int* asleep)
{
    World w(s, false);
    const int second = (int)std::lround(1.0f / s.step);
    std::vector<PeerBodyState> at1;
    for (int k = 0; k < 10 * second; k++) {
        w.step();
        if (k + 1 == second)
            for (int i = 0; i < (int)s.bodies.size(); i++) at1.push_back(w.body(i));
    }
    *moved = *sideways = 0.0f;
    *asleep = 0;
    for (int i = 0; i < (int)s.bodies.size(); i++) {
        const PeerBodyState b = w.body(i);
        *moved = std::fmax(*moved, distance(b.pos, at1[(size_t)i].pos));
        *sideways = std::fmax(*sideways, std::hypot(b.pos[0], b.pos[2]));
        *asleep += b.asleep ? 1 : 0;
    }
}

// Seconds until every body of the scene sleeps (-1: not within `limit` seconds), and the last
// time before then that a body moved faster than the rest threshold of ours (0.03).
template <class World>
float secondsToSleep(const PeerScene& s, float limit, float* lastFast)
{
    World w(s, false);
    const int steps = (int)(limit / s.step);
    *lastFast = 0.0f;
    for (int k = 1; k <= steps; k++) {
        w.step();
        bool all = true;
        for (int i = 0; i < (int)s.bodies.size(); i++) {
            const PeerBodyState b = w.body(i);
            all = all && b.asleep;
            if (b.vel[0] * b.vel[0] + b.vel[1] * b.vel[1] + b.vel[2] * b.vel[2] > 0.03f * 0.03f) *lastFast = (float)k * s.step;
        }
        if (all) return (float)k * s.step;
    }
    return -1.0f;
}

// Head-on spheres of radius 0.2 at 150 units/s each from 16 start distances: passes.
template <class World>
int pairTunnel()
{
    int passes = 0;
    for (int k = 0; k < 16; k++) {
        PeerScene s = floorScene();
        s.planeNormal[1] = 0.0f;
        s.gravity = 0.0f;
        s.sweptRadius = 0.1f;
        PeerBody a = sphere(0.2f, 0, -3.0f - 0.033f * (float)k, 0), b = sphere(0.2f, 0.06f, 3.0f + 0.021f * (float)k, 0);
        a.vel[1] = 150.0f;
        b.vel[1] = -150.0f;
        s.bodies.push_back(a);
        s.bodies.push_back(b);
        World w(s, false);
        bool through = false;
        for (int step = 0; step < 10; step++) {
            w.step();
            through = through || w.body(0).pos[1] > w.body(1).pos[1];
        }
        passes += through ? 1 : 0;
    }
    return passes;
}

// A chain of ten links (boxes 1 x 0.2 x 0.2, or balls of radius 0.2 with their joints half a unit
// out) hung by its first end and let go level, 20 s at `substeps` of `step`: the largest rise of
// its energy (kinetic and the weight's potential, at the steps' ends) above the start, and its
// energy at the end over the start.
template <class World>
void chainEnergy(int substeps, float step, bool balls, float* rise, float* end)
{
    PeerScene s = floorScene();
    s.planeNormal[1] = 0.0f;
    s.step = step;
    s.substeps = substeps;
    s.pinned = true;
    for (int i = 0; i < 10; i++) {
        PeerBody b = balls ? sphere(0.2f, 0.5f + (float)i, 0, 0) : box(0.5f, 0.5f + (float)i, 0, 0);
        if (!balls) b.size[1] = b.size[2] = 0.1f;
        s.bodies.push_back(b);
        if (i > 0) s.links.push_back({i - 1, i, {(float)i, 0, 0}});
    }
    World w(s, false);
    auto energy = [&] {
        float e = 0;
        for (int i = 0; i < 10; i++) {
            const PeerBodyState b = w.body(i);
            e += 0.5f * (b.vel[0] * b.vel[0] + b.vel[1] * b.vel[1] + b.vel[2] * b.vel[2]) + 9.81f * b.pos[1];
            if (balls) e += 0.5f * 0.016f * (b.omega[0] * b.omega[0] + b.omega[1] * b.omega[1] + b.omega[2] * b.omega[2]);
            else e += 0.5f * (1.04f / 12.0f) * (b.omega[2] * b.omega[2] + b.omega[1] * b.omega[1]) + 0.5f * (0.08f / 12.0f) * b.omega[0] * b.omega[0];
        }
        return e;
    };
    const float e0 = energy();
    *rise = 0;
    for (int k = 0; k < (int)(20.0f / step); k++) {
        w.step();
        *rise = std::fmax(*rise, energy() - e0);
    }
    *end = energy() - e0;
}

template <class World>
void restFigures(benchmark::State& state, const char* prefix)
{
    auto put = [&](const std::string& name, double v) { state.counters[prefix + name] = v; };
    struct Tower {
        const char* name;
        int boxes;
        bool sixty;
        float gap;
    };
    for (const Tower& t : {Tower{"tower15", 15, false, 0}, Tower{"tower20", 20, false, 0}, Tower{"tower20_60hz", 20, true, 0},
                           Tower{"tower20_60hz_dropped", 20, true, 0.02f}}) {
        float moved, sideways;
        int asleep;
        towerFigures<World>(tower(t.boxes, t.sixty, t.gap), &moved, &sideways, &asleep);
        put(std::string(t.name) + "_moved", moved);
        put(std::string(t.name) + "_sideways", sideways);
        put(std::string(t.name) + "_asleep", asleep);
    }
    for (int n : {2, 3, 5}) {
        const PeerScene s = cylinderStack(n);
        World w(s, false);
        for (int k = 0; k < STEPS_10S; k++) w.step();
        const PeerBodyState top = w.body(n - 1);
        put("cylinders" + std::to_string(n) + "_top_sink", 0.5f + (float)(n - 1) - top.pos[1]);
        put("cylinders" + std::to_string(n) + "_top_sideways", std::hypot(top.pos[0], top.pos[2]));
    }
    for (bool balls : {false, true}) {
        float rest;
        const float asleep = secondsToSleep<World>(bin(balls ? 200 : 300, balls), 30.0f, &rest);
        put(balls ? "bin200_balls_asleep_s" : "bin300_boxes_asleep_s", asleep);
        put(balls ? "bin200_balls_rest_s" : "bin300_boxes_rest_s", rest);
    }
    for (bool sixty : {false, true}) {
        const PeerScene s = door(sixty);
        World w(s, false);
        const int steps = (int)(200.0f / s.step);
        for (int k = 0; k < steps; k++) w.step();
        put(sixty ? "hinge_spin_kept_60hz" : "hinge_spin_kept", w.body(0).omega[1] / 2.0f);
    }
    for (bool balls : {false, true})
        for (auto sub : {std::make_pair(10, STEP), std::make_pair(4, STEP), std::make_pair(1, 1.0f / 60.0f)}) {
            float rise, end;
            chainEnergy<World>(sub.first, sub.second, balls, &rise, &end);
            const std::string name = std::string(balls ? "chain_balls" : "chain_boxes") + (sub.first == 1 ? "_60hz" : "_" + std::to_string(sub.first));
            put(name + "_rise", rise);
            put(name + "_end", end);
        }
    PeerBody ball = sphere(0.5f, 0, 0, 0);
    put("rebound_e15", rebound<World>(ball, 1.5f));
    put("tunnel_pair", pairTunnel<World>());
}

// Bullet's world with the constructor ours takes.
struct Bullet : BulletScene {
    Bullet(const PeerScene& s, bool) : BulletScene(s) {}
};

void BM_Figures(benchmark::State& state)
{
    for (auto _ : state) {
        figures<Ours>(state, "");
        figures<Bullet>(state, "bullet_");
    }
}

// Figures of coming to rest and of energy (towers, cylinder stacks, bins, a hinge, a floor of
// restitution 1.5, head-on fast pairs), each with Bullet's beside it (bullet_ prefix).
void BM_RestFigures(benchmark::State& state)
{
    for (auto _ : state) {
        restFigures<Ours>(state, "");
        restFigures<Bullet>(state, "bullet_");
    }
}

// A pile of 1,000 boxes in a bin, once asleep: the cost of a step (100 steps timed), ours
// (pool:0 inline, pool:1 on 4 workers) and Bullet's.
template <class World>
double asleepPileMs(bool pooled)
{
    const PeerScene s = bin(1000, false, 4.0f);
    World w(s, pooled);
    for (int k = 0; k < (int)(40.0f / s.step); k++) {
        w.step();
        bool all = true;
        for (int i = 0; i < (int)s.bodies.size() && all; i++) all = w.body(i).asleep;
        if (all) break;
    }
    return timeSteps(STEPS, [&] { w.step(); }) / STEPS * 1000.0;
}

void BM_AsleepPile(benchmark::State& state)
{
    const bool pooled = state.range(0) != 0;
    for (auto _ : state) {
        const double ms = asleepPileMs<Ours>(pooled), bullet = asleepPileMs<Bullet>(false);
        state.SetIterationTime(ms / 1000.0);
        state.counters["ms_per_step"] = ms;
        state.counters["bullet_ms_per_step"] = bullet;
        state.counters["ratio_to_bullet"] = ms / bullet;
    }
}

// The bits of every body's position, velocity and spin after a run (FNV-1a): the same states give
// the same hash.
uint32_t statesHash(const Ours& o)
{
    uint32_t h = 2166136261u;
    for (int i = 0; i < o.count(); i++) {
        const PeerBodyState b = o.body(i);
        for (const float* v : {b.pos, b.vel, b.omega})
            for (int k = 0; k < 3; k++) {
                uint32_t bits;
                std::memcpy(&bits, &v[k], 4);
                for (int byte = 0; byte < 4; byte++) h = (h ^ ((bits >> (8 * byte)) & 0xFF)) * 16777619u;
            }
    }
    return h;
}

// 500 boxes (turned every which way) falling into a pile in a bin of half width 4 (6 x 6 a
// layer), 200 steps from the start: ours inline, ours on a pool of `workers` (with the stepping
// thread, workers + 1 threads) and Bullet, the scene built untimed, rounds alternated in that
// order; the medians per step compared, with the lowest and highest of the rounds' own ratios. The
// hash of the bodies' states after the inline run (statesHash) goes to stderr; pool_same_states
// is 1 when the pool's run ends in the same states, asleep the bodies asleep at the end.
void BM_BoxPile(benchmark::State& state)
{
    const int workers = (int)state.range(0), rounds = 5, steps = 200;
    const PeerScene scene = bin(500, false, 4.0f);
    std::vector<double> inline_, pooled, bullet;
    uint32_t inlineHash = 0, poolHash = 0;
    int asleep = 0;
    for (auto _ : state) {
        for (int r = 0; r < rounds; r++) {
            {
                Ours o(scene, false);
                inline_.push_back(timeSteps(steps, [&] { o.step(); }) / steps);
                inlineHash = statesHash(o);
                asleep = 0;
                for (int i = 0; i < o.count(); i++) asleep += o.body(i).asleep ? 1 : 0;
            }
            {
                Ours o(scene, true);
                o.w->nThreads = workers;
                pooled.push_back(timeSteps(steps, [&] { o.step(); }) / steps);
                poolHash = statesHash(o);
            }
            BulletScene b(scene);
            bullet.push_back(timeSteps(steps, [&] { b.step(); }) / steps);
        }
        state.SetIterationTime(median5(inline_));
    }
    auto range = [&](const std::vector<double>& ours, const char* name) {
        double lo = 1e30, hi = 0.0;
        for (size_t r = 0; r < ours.size(); r++) {
            lo = std::min(lo, ours[r] / bullet[r]);
            hi = std::max(hi, ours[r] / bullet[r]);
        }
        state.counters[std::string(name) + "_ratio_to_bullet"] = median5(ours) / median5(bullet);
        state.counters[std::string(name) + "_ratio_lowest"] = lo;
        state.counters[std::string(name) + "_ratio_highest"] = hi;
    };
    state.counters["inline_ms_per_step"] = median5(inline_) * 1e3;
    state.counters["pool_ms_per_step"] = median5(pooled) * 1e3;
    state.counters["bullet_ms_per_step"] = median5(bullet) * 1e3;
    range(inline_, "inline");
    range(pooled, "pool");
    state.counters["pool_over_inline"] = median5(pooled) / median5(inline_);
    std::fprintf(stderr, "BM_BoxPile/workers:%d: states hash %08x\n", workers, inlineHash);
    state.counters["pool_same_states"] = inlineHash == poolHash ? 1.0 : 0.0;
    state.counters["asleep"] = (double)asleep;
}

// ------------------------------------------------------------------------------ fluid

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

}  // namespace

BENCHMARK(BM_Bullet)
    ->Apply([](benchmark::internal::Benchmark* b) { scenes(b, false); })
    ->ArgNames({"scene", "n"})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_World)
    ->Apply([](benchmark::internal::Benchmark* b) { scenes(b, true); })
    ->ArgNames({"scene", "n", "pool"})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RainSide)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Figures)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestFigures)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsleepPile)->Arg(0)->Arg(1)->ArgName("pool")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxPile)->Arg(1)->Arg(4)->ArgName("workers")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DamBreak)
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->ArgNames({"particles", "threads"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
