// The 3D physics world CPhysic: fixed-capacity tables of bodies (not owned), collision meshes,
// solid and water planes and joint chains; the step CalculateScene and its worker pool; the
// contact lists and the pair tests of every pair of shape kinds.
//
// Coordinates: gravity acts along +y (up is -y, "below" is a larger y); angles in degrees.
//
// Threads: with PhysicMultithreadToggle set, the per-body passes of a step (integration, sweep of
// fast bodies, placing, wake, contact, time, and threaded joint chains) and the contact solve's
// islands (a large island's items shared by all the pool's threads) run on the world's pool
// (PhysicThread) when they are large enough to pay for the hand-over; the stepping thread works in them too, with slot 0, and worker k with slot k + 1:
// Contacts, SlotEvents, CollideValue, the sweep hits and the marks of that slot are its own. A
// job changes only its own body (or its island's bodies and contacts, and that body's list of
// found contacts); on other bodies it sets only the one-way flags Touched and WakeUp (relaxed
// atomics). Each pair of bodies is tested by one of them only (ownsPair) and each island is
// solved in its own order, so what a pass finds does not depend on which thread ran which job.
// The broad phase, the building of the solve's contacts, the islands' sleep and everything else
// run on the stepping thread between passes; the pool's hand-over orders those writes
// (release/acquire).
#pragma once

#include "collision/collisionmesh.h"
#include "core/list.h"
#include "core/maths.h"
#include "core/waitable.h"
#include "physics/joint.h"
#include "physics/manifold.h"
#include "physics/particle.h"
#include "mesh/physicobject.h"
#include "physics/physiclog.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CFace;
class CObject3D;
class CPhysic;

// One contact: the normal points from the other thing toward the body that owns the list.
class CContactPoint {
public:
    float depth;      // penetration along the normal; 0 when the test does not measure it
    CVector normal;
    CVector point;    // world
    int kind;         // 1 a plane, 2 another body, 3 a face of a collision mesh
    int index;        // plane number, body number, or mesh number x 16384
};

// One collision event of a step.
class CCollisionEvent {
public:
    unsigned char kind;   // 1 another body, 2 a plane, 3 a collision mesh
    unsigned char flags;  // 1, plus 4 for a soft contact (|speed| < 0.1)
    CVector point;
    int body;
    int other;
    float speed;          // normal relative speed, negative when approaching
};

// Particle hits of one collision mesh during a step.
struct MESH_HITS {
    CVector Min, Max;
    int Count;
    int Iter;
    bool Hit;
};

struct HEIGHT_ORDER {
    float y;
    int index;
};

// The worker pool of one world. A pass is handed over as a list of jobs (body or chain numbers)
// that the stepping thread and the workers take in chunks from a shared counter, so the work
// spreads by cost rather than by number; results do not depend on which thread took a job.
// Between passes a worker spins briefly (not where the threads outnumber the processors), then
// waits on a condition variable.
class PhysicThread {
public:
    static constexpr int MAX = 31;  // workers; with the stepping thread's slot 0 they use slots 0..31

    enum Kind { COLLIDE = 0, STATE_UPDATE = 1, TIME = 2, JOINTS = 3, SOLVE = 4, INTEGRATE = 5, PLACE = 6, SWEEP = 7, SOLVE_SHARED = 8 };

    CPhysic* World = nullptr;
    std::thread Handles[MAX];
    bool Started = false;
    int nThreads = 0;   // workers running
    float Dt = 0.0f;    // the two time arguments of queued chains
    float Dt2 = 0.0f;

    PhysicThread();
    ~PhysicThread();
    PhysicThread(const PhysicThread&) = delete;
    PhysicThread& operator=(const PhysicThread&) = delete;

    // Sizes the pool from the world (its nThreads, computed once) and starts the workers. A
    // worker that cannot be started ends the start-up: nThreads is then the count that runs
    // (0: the world steps inline, as it does where the process may use a single processor).
    void InitThreads(CPhysic* world);
    // Stops and joins every worker.
    void KillThreads();
    // Runs jobs[0..n) of the kind on the workers and on the calling thread (slot 0) and returns
    // when all are done.
    void Run(Kind kind, const int* jobs, int n);
    // While a step runs (on), the workers keep waiting for its passes awake rather than parked.
    void Stepping(bool on);
    // Whether a pass of that kind (collide, state update, time, joints) is running; the first idle
    // worker (0 between passes), -1 while a pass runs.
    bool ph_busy() const { return busy(COLLIDE); }
    bool ph2_busy() const { return busy(STATE_UPDATE); }
    bool ph3_busy() const { return busy(TIME); }
    bool ph4_busy() const { return busy(JOINTS); }
    int ph_full() const { return busy(COLLIDE) ? -1 : 0; }
    int ph2_full() const { return busy(STATE_UPDATE) ? -1 : 0; }
    int ph3_full() const { return busy(TIME) ? -1 : 0; }
    int ph4_full() const { return busy(JOINTS) ? -1 : 0; }

private:
    friend void ThreadPhysic(PhysicThread* pool, int k);
    // Generation of the pass (high 32 bits) and workers inside it (low 32 bits): a worker joins
    // a pass by raising the count under that generation, and a new pass is published only when
    // no worker is inside the last one, so its description is never read while it changes.
    std::atomic<uint64_t> state{0};
    std::atomic<int> kind{-1};
    std::atomic<const int*> jobs{nullptr};
    std::atomic<int> count{0}, chunk{1};
    std::atomic<int> done{0};
    // Where each thread's part of the running pass's jobs goes on (thread k + 1 is worker k):
    // each takes its own part first, then the rest of the others'.
    std::atomic<int> partNext[MAX + 1];
    std::atomic<bool> running{false};
    std::atomic<bool> stepping{false};
    std::atomic<bool> stop{false};
    std::atomic<int> parked{0};
    // More threads (workers and the stepping thread) than the processors the program may run on:
    // a worker between passes then parks at once, leaving its processor to the threads at work.
    bool crowded = false;
    std::mutex lock;
    std::condition_variable wake;

    bool busy(Kind k) const { return running.load(std::memory_order_acquire) && kind.load(std::memory_order_relaxed) == k; }
    // Takes chunks of the running pass until none is left.
    void work(int slot);
};

// The processors the program may run on (its affinity mask), at least 1.
int getNumThreads();
// Workers of a pool on a machine of that many processors: half of them, 2 below four, at most 31
// (with the stepping thread, one per contact slot).
int PhysicWorkerCount(int processors);
// The body of worker k (slot k + 1) of a pool.
void ThreadPhysic(PhysicThread* pool, int k);

// The fixed world: the second body of joints to the world.
extern CPhysicObject FIXED;

// Globals read by every world.
extern float KD;
extern float KDa;
// Read by every step (on whichever thread steps the world) and set by the scripts and by the
// threaded environment step of the script library: atomic.
extern std::atomic<int> PhysicMultithreadToggle;
extern CVector DYNAMIC_WIND_FORCE;
extern float CONSTANT_STATIC_VELOCITY;
extern float CONSTANT_STATIC_TORQUE;
extern float CONSTANT_STATIC_VELOCITY_SQUARE;
extern float CONSTANT_STATIC_TORQUE_SQUARE;
extern float COEF_ENVELOPPE;
// The approximate time-of-impact setting the tools give the temporary worlds they build (0 off).
extern unsigned char PHYSIC_APPROXIMATION;

void SetPhysicWindForce(CVector v);

// A vector of the contact solve in the four lanes of the vector unit (the fourth 0), so that its
// lanes take the operations of x, y and z at once.
struct alignas(16) SolverVec {
    float x, y, z, pad;
};

class CPhysic {
public:
    static constexpr int MAX_OBJECTS = 8192;
    static constexpr int MAX_MESHES = 128;
    static constexpr int MAX_PLANS = 128;
    static constexpr int MAX_JOINTS = 2048;
    static constexpr int SLOTS = 32;
    static constexpr int MAX_PARTICLES = 1 << 20;     // records of one particle pool
    static constexpr int MAX_GRID_CELLS = 1 << 21;    // cells of the particle grid
    static constexpr float SPH_RADIUS_MIN = 1.0e-3f;
    static constexpr float SPH_RADIUS_MAX = 1.0e5f;

    bool EventsEnabled = false;
    int Lod = 3;
    CList<CCollisionEvent> EventList;
    CList<CCollisionEvent> SlotEvents[SLOTS];
    int Stabilization = 1;
    CPhysicJoint** Joints;                // [MAX_JOINTS] chain heads
    int nJoints = 0;
    CCollisionMesh* Meshes;               // [MAX_MESHES]
    MESH_HITS* MeshHits;                  // [MAX_MESHES]
    int nMeshes = 0;
    CPhysicObject** Objects;              // [MAX_OBJECTS], not owned
    CVector* Velocities;                  // [MAX_OBJECTS] Velocity of each body as the step saved it
    int nObjects = 0;
    CPlane Plans[MAX_PLANS];
    int nPlans = 0;
    float PlanResponse[MAX_PLANS];        // negative: a water plane
    float PlanFriction[MAX_PLANS];
    float Gravity = 9.81f;
    float TimeInterval = 1.0f;
    int Iterations = 1;
    bool ApproximateTimeCollisionOn = false;
    bool ApproximateTimeCollisionIterationsOn = false;
    float CollideValue[SLOTS];            // least overlap of the box tests, per slot
    CVector CollideAxis[SLOTS];
    float ToiData[6];
    bool ScaleTime = true;
    CList<CContactPoint> Contacts[SLOTS];
    int StaticDetermination = 0;
    bool OldCodeStabilization = false;
    float ScaleTimeMul = 16.0f;
    int nThreads = -1;                    // workers of the pool; -1 until computed
    int CurrentIterations = 0;
    float Dt = 0.0f;
    HEIGHT_ORDER* HeightOrder;            // [MAX_OBJECTS]
    CPhysicParticle* Particles = nullptr;
    int nParticles = 0;
    // The step's particle grid: the particle numbers cell by cell (ascending within a cell), and
    // for each cell where its numbers start (one entry more than cells).
    std::vector<int> GridParticles, GridStart;
    float FluidDrag = 0.0f;
    float AmbientTemperature = 25.0f;
    float FluidRange = 5.0f;
    float FloorLevel = 0.0f;
    float ParticleStep = -1.0f;
    float InteractionMul = -1.0f, InteractionSat = 1000000.0f;
    float ParticleViscosity = 0.999f, ViscosityIn = 0.15f, ViscosityOut = 0.15f;
    int ParticleIter = 4;
    float ParticleDt = 1.0f;
    int GridDim[3] = {20, 20, 20};        // the least cells per axis of the particle grid
    int GridCount[3] = {0, 0, 0};         // cells per axis of the step's grid (GridDim at least)
    PhysicThread* Workers = nullptr;
    Waitable<bool> Ready{true};           // no threaded step running (waited for asleep)
    std::atomic<bool> Synced{true};       // the caller has taken the last step's results
    float SphKernel = 0.0f, SphRadius = 0.0f, SphRadius2 = 0.0f, SphKernel2 = 0.0f;
    CVector GridMin, GridMax;
    float CellSize[3] = {0, 0, 0};
    int KernelCells[3] = {0, 0, 0};
    float RestDensity = 1.0f, Pressure = 1.0f;
    PARTICLE_JOB ParticleJobs[4];
    std::atomic<int> ParticlePhase{0};    // particle threads: 1 run, 0 idle, -1 exit
    // The particle threads sleep on particleWake between passes (the step's other work runs
    // meanwhile) and the stepping thread on particleDone until each quarter is done; the phase
    // and the job states change under particleLock, so no wake-up is lost.
    std::mutex particleLock;
    std::condition_variable particleWake, particleDone;
    std::atomic<int> ParticleExit{-1};
    // The contact solve of each sub-step: sequential-impulse passes over the contacts, then
    // passes of the position correction.
    int ContactIterations = 10;
    int PositionIterations = 4;
    // The sub-step up to which those passes are taken; a longer one takes more (solver.cpp).
    static constexpr float FINE_SUBSTEP = 1.0f / 240.0f;
    // The least estimated cost of a pass (about one pair test per unit) run on the pool; smaller
    // passes run inline, where handing them over would cost more than it saves.
    int PoolWork = 1500;
    // Seconds a body under a force stays still before it may sleep.
    float RestWindow = 0.25f;
    // Seconds a body touching something stays in place (within the distance and turn the rest
    // speeds cover in that time) before it rests, however fast it rocks meanwhile.
    float PlaceWindow = 4.0f;
    // Approach speeds below this give no rebound (a resting body does not bounce).
    static constexpr float RESTITUTION_SPEED = 0.5f;

    CPhysic();
    // Releases the tables, the pool (joined), the event lists and the joints still held.
    ~CPhysic();
    CPhysic(const CPhysic&) = delete;
    CPhysic& operator=(const CPhysic&) = delete;

    // ------------------------------------------------------------------ settings (world.cpp)
    // The setters of Gravity, Iterations and TimeInterval refuse (logged, the old value kept,
    // false) a value that is not a number or lies beyond what a step can carry: |g| above 1e6,
    // more than 10,000 sub-steps, a time below 0 or above 1,000 s.
    bool SetGravity(float g);
    bool SetIterations(int n);
    void SetApproximateTimeCollision(bool on) { ApproximateTimeCollisionOn = on; }
    void SetApproximateTimeCollisionIterations(bool on) { ApproximateTimeCollisionIterationsOn = on; }
    void enableScaleTime() { ScaleTime = true; }
    void disableScaleTime() { ScaleTime = false; }
    void setScaleTimeMul(float m) { ScaleTimeMul = m; }
    void enableEvents() { EventsEnabled = true; }
    void disableEvents() { EventsEnabled = false; }
    void setStaticDeterminationMethod(int n) { StaticDetermination = n; }
    void setAverageStabilization() { Stabilization = 0; }
    void setNormalStabilization() { Stabilization = 1; OldCodeStabilization = false; }
    void setNormalOldCodeStabilization() { Stabilization = 1; OldCodeStabilization = true; }
    void setLCPStabilization() { Stabilization = 2; }
    bool SetTimeInterval(float dt);

    // ------------------------------------------------------------------ bodies (world.cpp)
    // Each returns the body's slot, or -1 (logged) when Objects is full.
    int NewObject(CPhysicObject* b);
    int NewObject(CPhysicObject* b, bool jointed);
    int addTemporary(CPhysicObject* b) { return NewObject(b); }
    int addTemporary(CPhysicObject* b, bool jointed) { return NewObject(b, jointed); }
    void delTemporary(CPhysicObject* b);
    bool isTemporary(CPhysicObject* b) const { return IndexProp(b) >= 0; }
    int numTemporary(CPhysicObject* b) const { return IndexProp(b); }
    int IndexProp(CPhysicObject* b) const;
    void Init();
    void FixProps();

    // ------------------------------------------------------------------ meshes and planes
    // Null (logged) when the table is full.
    CCollisionMesh* AddMesh(CObject3D* obj, float restitution, float friction, int depth);
    // The plane's number, or -1 (logged) when the table is full or the plane or its values are
    // unusable: a normal of zero length, a value that is not a number. AddPlan's restitution is
    // clamped to 0 to 1 (logged), AddMesh's to at most 1 (below 0 it marks water).
    int AddPlan(float a, float b, float c, float d, float response, float friction);
    int AddPlanWater(float a, float b, float c, float d, float value, float friction);
    void ResetScenePlanes() { nPlans = 0; }

    // ------------------------------------------------------------------ pair sets
    // The pair sets: the candidate pairs of the step (the broad phase's, over each body's whole
    // path, both ways, and every body with itself), and the pairs never tested in the sub-step
    // (bodies held by one joint). Pair (i, j) of bodies i and j; the byte numbering of the
    // Bit calls, n = i * PAIR_STRIDE + j, names the pairs of the first 1024 bodies. The setters are
    // for the stepping thread; the passes only read the sets.
    static constexpr int PAIR_STRIDE = 1024;
    void SetPair(int i, int j);
    bool TestPair(int i, int j) const;
    void SetPairC(int i, int j);
    bool TestPairC(int i, int j) const;
    void SetBit(int n) { SetPair(n / PAIR_STRIDE, n % PAIR_STRIDE); }
    int TestBit(int n) const { return TestPair(n / PAIR_STRIDE, n % PAIR_STRIDE) ? 1 : 0; }
    void SetBitC(int n) { SetPairC(n / PAIR_STRIDE, n % PAIR_STRIDE); }
    int TestBitC(int n) const { return TestPairC(n / PAIR_STRIDE, n % PAIR_STRIDE) ? 1 : 0; }
    void TagCollisionLinks();

    // ------------------------------------------------------------------ clearing
    void Reset();
    void ResetObjsArray();
    void ParticlesFree();
    void Free();

    // ------------------------------------------------------------------ base joints (joints.cpp)
    // Each starts a chain (null, logged, when the world holds 2048 chains).
    CPhysicJoint* AddBaseJoint(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2);
    CPhysicJoint* AddBaseJointFixed(CVector point, CPhysicObject* b, CVector a);
    CPhysicJoint* AddBaseJointPivot(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2, CVector axis1,
                                    CVector axis2);
    CPhysicJoint* AddBaseJointBall(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2);
    CPhysicJoint* AddBaseJointSpring(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2, float stiffness);
    CPhysicJoint* AddBasePivotFixed(CVector point, CPhysicObject* b, CVector a, CVector axis);
    CPhysicJoint* AddBaseSpringFixed(CVector point, CPhysicObject* b, CVector a, float stiffness);
    void PrecalculateBaseJointsRelaxation();
    // One sub-step of chain i. A singular system (a zero pivot or a result that is not a number)
    // leaves that solve's correction out for the sub-step and is logged.
    void ProcessBaseJoints(int i, float dt, float windDivisor);

    // ------------------------------------------------------------------ particles (particles.cpp)
    // Allocates n dead particles (a pool already held is released first); n outside
    // 1..MAX_PARTICLES is refused (logged) and leaves the world without particles.
    void ParticlesInit(int n);
    // Takes the first dead record, or with `recycle` the oldest one (none while every age is 0);
    // false when no record was taken.
    bool ParticlesAdd(CVector& pos, CVector& vel, float mass, bool recycle);
    bool ParticlesAdd(CVector& pos, CVector& vel, float mass, float viscosity, bool recycle);
    // A smoothing radius outside SPH_RADIUS_MIN to SPH_RADIUS_MAX (or not a number) is refused
    // (logged).
    void SetConstantsSPH(float h);
    void CalculateDensityParticle(int i);
    void CalculateGradientParticle(int i);
    void CalculateViscosityParticle(int i);
    // Starts the four particle threads on quarters of the pool; ParticlesDO(pass) runs a pass on
    // them and returns when every quarter is done; ParticlesThreadsEnd stops and joins them.
    void ParticlesThreads();
    void ParticlesDO(int pass);
    void ParticlesThreadsEnd();

    // ------------------------------------------------------------------ particle tests (particletests.cpp)
    // Segment a, b of a particle's sub-step against planes, meshes and bodies: 1 on a hit, with
    // record 1 the contact appended to Contacts[slot] (depth 0).
    int ParticleCollisionPlane(CVector& a, CVector& b, int plane, int record, int slot);
    int ParticleCollisionMesh(CVector& a, CVector& b, int m, CCollisionMesh* mesh, int record, int slot);
    int ParticleCollisionFace(CVector& a, CVector& b, CFace* face, int kind, int index, int record, int slot);
    int ParticleCollisionQuad(CVector& a, CVector& b, CVector& c0, CVector& c1, CVector& c2, CVector& c3, CVector& n,
                              int kind, int index, int record, int slot);
    int ParticleCollisionProp(CVector& a, CVector& b, int body, int record, int slot);
    int ParticleCollisionSphere(CVector& a, CVector& b, int body, int record, int slot);
    int ParticleCollisionPob(CVector& a, CVector& b, int body, CPOB* pob, int record, int slot);
    int ParticleCollisionCylinder(CVector& a, CVector& b, int body, int record, int slot);
    int ParticleCollisionObject(CVector& a, CVector& b, int body, int record, int slot);
    bool ParticleCollisionBall(CVector& a, CVector& b, CVector& centre, float radius);

    // ------------------------------------------------------------------ step (step.cpp)
    void CalculateScene();
    void CalculateSceneNormal();
    void Calculate(CPhysicObject* b, float dt);
    void KillTHs();

    // ------------------------------------------------------------------ dispatch (dispatch.cpp)
    int IsObj1CollidingObj2(int a, int b, int record, int slot);
    int IsThereCollision(CPhysicObject* p, CPhysicObject* q);

    // ------------------------------------------------------------------ spheres (spheretests.cpp)
    int IsSphere1CollidingSphere2(int a, int b, int record, int slot);
    int IsBall1CollidingSphere2(int a, int b, CVector& c, float r, int record, int slot);
    int IsSphere1CollidingBall2(int a, int b, CVector& c, float r, int record, int slot);
    int IsBall1CollidingBall2(int a, int b, CVector& c1, float r1, CVector& c2, float r2, int record, int slot);
    int IsSphereTree1CollidingSphere2(int a, int b, int n, int record, int slot);
    int IsSphere1CollidingSphereTree2(int a, int b, int n, int record, int slot);
    int IsSphereTree1CollidingSphereTree2(int a, int b, int na, int nb, int record, int slot, int depth);

    // ------------------------------------------------------------------ boxes (boxtests.cpp)
    int IsCube1CollidingCube2(int a, int b, int record, int slot);
    int IsCube1CollidingSphere2(int a, int b, int record, int slot);
    int IsSphere1CollidingCube2(int a, int b, int record, int slot);

    // ------------------------------------------------------------------ box-tree nodes (pobtests.cpp)
    int IsPobClosing1CollidingPobClosing2(int a, int b, CPOB* P, CPOB* Q, int record, int slot);
    int IsPobClosing1CollidingCube2(int a, int b, CPOB* P, int record, int slot);
    int IsPobClosing1CollidingSphere2(int a, int b, CPOB* P, int record, int slot);
    int IsPobClosing1CollidingBall2(int a, int b, CPOB* P, CVector& c, float r, int record, int slot);
    // Box node against a mesh face (pobface.cpp).
    int TrivialTestPobFace(int a, CPOB* P, CFace* face);
    int IsPobClosingCollidingFace(int a, CPOB* P, CFace* face, int record, int slot);

    // ------------------------------------------------------------------ box-tree walks (pobwalks.cpp)
    int IsPob1CollidingPob2(int a, int b, CPOB* P, CPOB* Q, int record, int slot, int depth);
    int IsPobTree1CollidingPobTree2(int a, int b, CPOB* P, CPOB* Q, int record, int slot, int depth);
    int IsPobMulti1CollidingPobTree2(int a, int b, CPOB* P, CPOB* Q, int record, int slot, int unused);
    int IsPobTree1CollidingPobMulti2(int a, int b, CPOB* P, CPOB* Q, int record, int slot, int unused);
    int IsPobMulti1CollidingPobMulti2(int a, int b, CPOB* P, CPOB* Q, int record, int slot, int unused);
    int IsPob1CollidingCube2(int a, int b, CPOB* P, int record, int slot);
    int IsPob1CollidingSphere2(int a, int b, CPOB* P, int record, int slot);
    int IsPOBCollidingFace(int a, CPOB* P, CFace* face, int record, int slot);
    int IsCube1CollidingPob2(int a, int b, CPOB* P, int record, int slot);
    int IsSphere1CollidingPob2(int a, int b, CPOB* P, int record, int slot);
    int IsPob1CollidingSphereTree2(int a, int b, CPOB* P, int s, int record, int slot);
    int IsPobClosing1CollidingSphereTree2(int a, int b, CPOB* P, int s, int record, int slot);
    int IsPobMulti1CollidingSphereTree2(int a, int b, CPOB* P, int s, int record, int slot);
    int IsPobTree1CollidingSphereTree2(int a, int b, CPOB* P, int s, int record, int slot);
    int IsSphereTree1CollidingPob2(int a, int b, int s, CPOB* P, int record, int slot);

    // ------------------------------------------------------------------ cylinders (cylinder.cpp)
    int IsCylinder1CollidingBall2(int cyl, int ball, CVector& P, float r, int record, int slot);
    int IsBall1CollidingCylinder2(int ball, int cyl, CVector& P, float r, int record, int slot);
    int IsCylinder1CollidingSphereTree2(int cyl, int tree, int node, int record, int slot);
    int IsSphereTree1CollidingCylinder2(int tree, int cyl, int node, int record, int slot);
    int IsCylinder1CollidingPobClosing2(int cyl, int owner, CPOB* node, int record, int slot);
    int IsPobClosing1CollidingCylinder2(int owner, int cyl, CPOB* node, int record, int slot);
    int IsCylinder1CollidingPob2(int cyl, int owner, CPOB* node, int record, int slot);
    int IsPob1CollidingCylinder2(int owner, int cyl, CPOB* node, int record, int slot);
    int IsCylinder1CollidingCylinder2(int a, int b, int record, int slot);
    int IsCylinderCollidingFace(int cyl, CFace* face, int record, int slot);

    // ------------------------------------------------------------------ faces (facetests.cpp)
    int IsObject1CollidingObject2(int a, int b, int record, int slot);
    int ObjectFacesCollisionIntermediate(CFace* f1, CFace* f2, int other, int record, int slot);
    int ObjectFacesCollisionIntermediate2(CFace* f1, CFace* f2, int other, int record, int slot);
    int FacesCollisionIntermediate(CFace* f1, CFace* f2, bool secondFace, int record, int slot);
    int IsFaceCollidingFace(CFace* f1, CFace* f2, int record, int slot);
    int EdgeCollisionFace(CObject3D* obj, int va, int vb, CFace* f, int kind, int index, int record, int slot);
    int SegmentCollisionFace(CObject3D* obj, CVector& a, CVector& b, CFace* f, int kind, int index, int record, int slot);
    // Records the sweep of a fast body through f and puts the body back in front of it.
    int PropGenEdgeCollisionFace(int i, CFace* f, int kind, int index, int record, int slot);

    // ------------------------------------------------------------------ meshes (meshtests.cpp)
    int IsObjCollidingMesh(int i, CCollisionMesh* mesh, int record, int slot);
    int IsPobSphere(CVector& c, float r, CVector& half, CMatrix& m, float boxRadius);
    int IsBallCollidingFace(CVector& c, float r, CFace* f, int record, int slot);
    int IsBallCollidingFace(CVector& c, float r, CFace* f, int record, int slot, float a, float b, float cc, float d);
    // IsBallCollidingFace(c, r, f[k], record, slot) for the count faces of f (1 to 4) side by
    // side, by the same operations; the contacts in the order of f. The number that touch.
    int IsBallCollidingFaces(const CVector& c, float r, CFace* const* f, int count, int record, int slot);
    int IsSphereTreeCollidingFace(int i, int node, CFace* f, int record, int slot);

    // ------------------------------------------------------------------ relaxation (relaxation.cpp)
    void ApproximateTimeCollision(int a, int b);
    bool IsObjVelocityTooHigh(int body, float dt, CVector& v, CVector& w);
    bool IsBallVelocityTooHigh(CVector& centre, float radius, float dt, CVector& v, CVector& w);
    bool IsPOBClosingVelocityTooHigh(int body, CPOB* node, float dt, CVector& v, CVector& w);
    bool IsPOBVelocityTooHigh(int body, CPOB* node, float dt, CVector& v, CVector& w);
    bool IsSphereTreeVelocityTooHigh(int body, int node, float dt, CVector& v, CVector& w);

    // ------------------------------------------------------------------ planes (planetests.cpp)
    int IsObjCollidingPlane(int body, int plane, int record, int slot);
    int IsPOBCollidingPlane(int body, CPOB* node, int plane, int record, int slot);
    int IsPOBClosingCollidingPlane(int body, CPOB* node, int plane, int record, int slot);
    int IsBallCollidingPlane(CVector& c, float r, int plane, int record, int slot);
    int IsCylinderCollidingPlane(int body, int plane, int record, int slot);
    int IsSphereTreeCollidingPlane(int body, int node, int plane, int record, int slot);
    float CalculateVolumePOB(CPOB* node);
    void CalculateMatriceInertiePOB(CPOB* node, CMatrix* M, float density);
    float VolumObjUnderPlane(int body, int plane);

    // ------------------------------------------------------------------ resolution
    // The contact pass of a body: its contacts with planes, meshes and the bodies whose pair it
    // owns (ownsPair), kept for the contact solve; fluid pull and buoyancy on its own force.
    void ProcessBodyCollisions(int body, int slot);
    void ProcessBodyStateUpdate(int body, int slot);
    // The contact solve of a sub-step, after the contact pass: the impulses of all contacts found
    // (restitution, friction, warm starting) added to the bodies' force and torque for the next
    // integration, the position correction kept for the time pass, events, Support and
    // ContactBits of both bodies of a pair; then resting islands fall asleep.
    void SolveContacts();
    // The time pass of a body: the position correction the contact solve found for it.
    void ProcessBodyTime(int body, int slot);
    // Whether body i tests the pair (i, o) in the contact pass: a pair is tested once, by a body
    // that is awake and tests bodies (NoCollide 0), the one of lower slot when both are.
    bool ownsPair(int i, int o) const;

    // Appends an empty contact to Contacts[slot] and returns it.
    CContactPoint* NewContact(int slot);
    // Appends a manifold's points to Contacts[slot] as contacts of kind 2 naming body `index`.
    void appendManifold(const ContactManifold& m, int index, int slot, int kind = 2);
    // Turns over the contacts from position `from` of the slot's list (normal negated, index
    // naming `other`): the contacts a swapped test appended for the other body.
    void TurnOverContacts(int slot, int from, int other);

private:
    // Every body's pair with itself, and the jointed pairs (i << 32 | j, sorted).
    std::vector<unsigned char> selfPair;
    std::vector<uint64_t> jointPairs;
    bool planeIsWater = false;  // AddPlan called by AddPlanWater
    // Node chains of emptied contact lists, per slot, taken again by NewContact.
    CElement<CContactPoint>* spareContacts[SLOTS] = {};
    // Empties Contacts[slot], keeping its nodes for NewContact.
    void emptyContacts(int slot);
    // Makes spare nodes until the slot holds `room` of them, in its list and spare: the contact
    // pass then takes nodes without allocating.
    void keepContactNodes(int slot, int room);
    int iterationNow = 0; // sub-step of the running step
    std::vector<int> passList, jointList;
    // The candidates of every body, by slot and by height order: nearBySlot[j] holds i when the
    // pair (i, j) is a candidate.
    std::vector<std::vector<int>> nearBySlot, nearByHeight;
    std::vector<int> heightRank;
    std::vector<HEIGHT_ORDER> heightScratch;  // the merges of the height order's sort
    bool candidatesValid = false;  // the lists are sorted, by slot and by HeightOrder
    struct SweepBox {
        float lo, hi;
        int index;
    };
    std::vector<SweepBox> sweep;
    struct SweptBox {
        CVector lo, hi;
    };
    std::vector<SweptBox> swept;
    // World centres of the two sphere trees of a tree-against-tree test, per slot.
    std::vector<CVector> TreeCentres[SLOTS][2];
    // The faces of the two meshes of a face-against-face test, per slot (its face marks).
    std::vector<int> SlotFaces[SLOTS][2];

    void freeJoints();
    void recordEvent(int slot, int kind, const CVector& p, int body, int other, float speed);
    void meshesFloorLevel(bool stepStart);
    void broadPhase(int n);
    void sortCandidates(int n);
    // Sorts the lists again when a caller changed a pair, the bodies or the order outside a
    // step (the passes called directly, on one thread).
    void ensureCandidates();
    template <class Leaf>
    int walkPob(CPOB* N, int record, int slot, Leaf leaf, bool turnOver, int other);
    int meshEdgesFace(int i, CFace* f, int record, int slot);
    CPhysicJoint* newChain(int type, CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2);
    void jointPass(float dt);
    void springForces();
    // Particles: the grid of the step (false, logged, when GridDim is unusable), its emptying,
    // the pushes of the step start, the stage of one iteration and its two collision passes.
    bool particleGridBuild();
    void particleGridClear();
    void particlePushes();
    void particleStage();
    void particleCollisions(bool second);
    CVector keepOutside(CPhysicParticle& P);
    std::thread particleThreads[4];
    bool particleThreadOn[4] = {false, false, false, false};
    bool gridReady = false;     // the grid of the running step is built
    // Reactions of the particles on the bodies in the sub-step, applied with the next
    // sub-step's forces (the force pass clears what the collision pass wrote).
    std::vector<CVector> particleForce, particleTorque;
    // Runs one per-body pass over the listed bodies: inline with slot 0 when the pass is too
    // small for the pool to pay (its estimated cost below PoolWork), otherwise on the pool.
    void runPass(PhysicThread::Kind kind, const int* bodies, int n);
    friend class PhysicThread;
    void runJob(PhysicThread::Kind kind, int job, int slot);

    // Set while the contact pass runs: a body found behind a face by the sweep of its path
    // (PropGenEdgeCollisionFace) is put back by the time pass, at sweptBack[body].
    bool inContactPass = false;
    struct SweptBack {
        bool set;
        CVector to;
    };
    std::vector<SweptBack> sweptBack;
    // Contacts each body's contact pass found (normals toward the body), by slot.
    std::vector<std::vector<CContactPoint>> found;
    // Cache-line aligned: islands solved on different threads write their own contacts and
    // bodies, which would otherwise share lines with their neighbours of other islands.
    struct alignas(64) SolverContact {
        int a, b;                // bodies; b -1 for a plane or a mesh face
        int kind, index;         // as the contact record
        const CPhysicObject* other;  // body b, to match contacts between sub-steps
        bool bMoves;             // b takes impulses (awake, movable, tests bodies)
        SolverVec n, rA, rB, t1, t2;
        CVector local;           // the point in a's axes
        float depth, slop, e, mu;
        float massN, massT1, massT2;
        float spin, massS;       // patch radius of the friction against turning and rolling (0: none)
        float massR1, massR2;    // against rolling about t1 and t2
        float bias;              // normal speed the contact aims at (the rebound)
        float Pn, Pt1, Pt2, Pp;  // accumulated impulses; Pp of the position correction
        float Ps, Pr1, Pr2;      // accumulated angular impulses about n, t1 and t2
    };
    struct alignas(64) SolverBody {
        SolverVec v, w;          // velocities in the solve
        SolverVec pv, pw;        // velocities of the position correction
        SolverVec J, T;          // impulse and its moment received in the solve
        SolverVec invI[3];       // the rows of the inverse inertia in world axes
        float invMass;
        bool moves;              // awake with a mass: takes impulses
        bool pulled;             // a force acted on it before the solve
    };
    std::vector<SolverContact> contacts, previousContacts;
    // The islands of the sub-step's contacts: each body's island (by its root, -1 for none), where
    // each island's contacts start in islandOrder (one entry more than islands), the contacts
    // island by island in their own order, and the islands as the pool takes them.
    std::vector<int> islandNumber, islandStart, islandOrder, islandJobs;
    std::vector<int> contactIslands, islandFill;  // each contact's island; the islands' next places
    // The manifolds of each island (where each island's start in manifoldOrder, one entry more
    // than islands) in the order the passes take them: by wave, a manifold's wave one past the
    // latest of the manifolds before it in the island's order that share a body taking impulses
    // with it, so that each body meets its manifolds in the island's order while manifolds that
    // follow each other share no body and the processor overlaps their work.
    struct Manifold {
        int first, count;  // in islandOrder
    };
    std::vector<Manifold> manifoldOrder, manifoldScratch;
    std::vector<int> manifoldStart, manifoldWave, bodyWave, waveCount, waveFirst;
    // Manifolds of one wave with the same number of contacts (1 to 4) and no contact patch are
    // solved side by side, eight lanes at once: a lane group holds their bodies' masses and
    // inverse inertias lane by lane, and a lane slot the values of their j-th contacts, with the
    // impulses the passes accumulate (written back to the contacts after them).
    static constexpr int LANES = 8;
    struct alignas(64) LaneGroup {
        int lanes, count;            // manifolds side by side (to LANES) and the contacts of each
        int slot;                    // its first lane slot; count slots follow
        int manifold[LANES];         // in manifoldOrder
        int a[LANES], b[LANES];      // bodies (-1 for none)
        alignas(32) unsigned aMask[LANES], bMask[LANES];  // all ones where a, b take impulses
        alignas(32) float ima[LANES], imb[LANES];
        alignas(32) float Ia[9][LANES], Ib[9][LANES];  // inverse inertias, row r column c at 3 r + c
    };
    struct alignas(64) LaneSlot {
        alignas(32) float n[3][LANES], rA[3][LANES], rB[3][LANES], t1[3][LANES], t2[3][LANES];
        alignas(32) float massN[LANES], bias[LANES], massT1[LANES], massT2[LANES], mu[LANES];
        alignas(32) unsigned fMask[LANES];  // friction: mu above 0
        alignas(32) float Pn[LANES], Pt1[LANES], Pt2[LANES];
        int contact[LANES];          // in contacts (-1 for an empty lane)
    };
    // An island's work in the passes' order: a lane group (>= 0), or a manifold alone (-1 - its
    // place in manifoldOrder); where each island's items start (one entry more than islands).
    std::vector<int> solveItems, solveItemStart;
    // Where each wave's items start in solveItems, island by island, and in a shared island each
    // share of a wave's (an island's entries from solveWaveFirst[i]: waves times shares, then its
    // items' end).
    std::vector<int> solveWaveStart, solveWaveFirst;
    // An island large enough is solved by the pool's threads at once, each taking the items of
    // one share of its bodies (by slot) pass after pass; an item that meets a body of another
    // share waits only until the item before it on that body is done, so each body meets its
    // items in the inline order whoever ran them. A thread whose shares wait takes a share no
    // thread has taken yet, so one thread alone solves the island too.
    std::vector<int> sharedIslands, sharedMembers;
    int sharedIsland = -1, sharedShares = 0;
    std::vector<int> sharedOrder, sharedOrderStart, sharedShareOf;  // each share's items, by share
    // The items each item waits for, from sharedWaitStart[item]: another share's, done through
    // the pass (samePass 1, the item before it on a body) or through the pass before (0, the
    // last item on a body the item is the first on).
    struct SharedWait {
        int item, samePass;
    };
    struct SharedFound {
        int item, wait, samePass;
    };
    std::vector<SharedWait> sharedWaits;
    std::vector<SharedFound> sharedFound;
    std::vector<int> sharedWaitStart, sharedFill, sharedFirstOn, sharedLastOn;
    int sharedCapacity = 0;
    std::unique_ptr<std::atomic<int>[]> sharedDone;  // per item: the passes done
    struct alignas(64) SharedShare {
        std::atomic<int> owner{-1};
        int pass = 0, at = 0;  // the owner's place in the share's items
    };
    SharedShare sharedState[PhysicThread::MAX + 1];
    // Lays out island i's items for `members` threads: the shares, the waits, the counters.
    void shareIsland(int i, int members);
    // Runs the owned share's items as far as they can go; true when it moved on.
    bool sharedAdvance(int share);
    void solveShared(int member);
    std::vector<LaneGroup> laneGroups;
    std::vector<LaneSlot> laneSlots;
    int solvePasses = 0, solvePositionPasses = 0;
    // Solves island i: warm start, sequential impulses, position correction, the impulses each
    // of its bodies received. It writes only its own contacts and bodies.
    void solveIsland(int i);
    // A part of island i's solve: 0 the warm start and the lane groups' values, 1 item `item`
    // of one pass, 2 the impulses back to the contacts, the position correction and the
    // impulses each body received.
    void solveIslandPart(int i, int part, int item);
    std::vector<const CPhysicObject*> previousOwner;
    std::vector<int> previousFirst, previousCount;
    float previousDt = 0.0f;
    std::vector<SolverBody> bodies;
    std::vector<int> islandParent;
    std::vector<unsigned char> islandFlags, islandHeld;
    int sleepGroups = 0;
    std::vector<int> wokenGroups;
    // The sweep of the bodies that moved more than half their inner size in the sub-step: each
    // is put back where its inner sphere first reaches into a body, a plane or a mesh face.
    void sweepFastBodies(int n);
    // The sweep of fast body i (a pool job): its earliest hit into sweepFirst[i], the other
    // body's share of a hit into the slot's list.
    void sweepBodyPath(int i, int slot);
    bool sweepMoves(const CPhysicObject* b) const;
    bool sweepFast(const CPhysicObject* b) const;
    std::vector<float> sweepFirst;  // each body's earliest hit of the sub-step (above 1: none)
    std::vector<int> fastList;
    struct SweepHit {
        int body;
        float t;
    };
    std::vector<SweepHit> sweepHits[SLOTS];
    float sweepRadius(const CPhysicObject* b) const;
    bool sweepBody(const CVector& p, const CVector& d, float r, int o, float& t);
    void sleepIslands();
    void placeBodies(int n);
    // Pool jobs of the step: one body's integration (woken[i] set when a sleeping body was set
    // moving), one body's matrices, mesh and saved velocity.
    void integrateBody(int i);
    void placeBody(int i);
    std::vector<unsigned char> woken;
    std::vector<int> bodyList;  // 0 .. n - 1
    // Wakes every sleeping body of the groups in wokenGroups, then empties it.
    void wakeGroups();
};

// The box of a box body, and the box of a node of a body's oriented-box tree, in the world (half
// sizes widened by COEF_ENVELOPPE).
BoxShape BodyBoxShape(const CPhysicObject* b);
BoxShape NodeBoxShape(const CPhysicObject* owner, const CPOB* P);
// A closing box node of a box body's own axes and half sizes, centred on the body.
CPOB BoxBodyNode(const CPhysicObject* b);

// out = transpose(R) local R: an inertia (or its inverse) of body axes in world axes, for the
// rotation R.
void WorldInertia(const CMatrix& R, const CMatrix& local, CMatrix& out);

// Sets b's Orientation, World and world inertias from its quaternion and position.
void PlaceBodyMatrices(CPhysicObject* b);
// PlaceBodyMatrices, then for an awake mesh body its mesh's world positions, face centres and
// partition centres: the placement a step gives a body, for tests run between steps.
void CalcProp(CPhysicObject* b);

// q += (dt / 2) (0, w) q, then normalised: the orientation turned by the angular velocity w
// (world axes) during dt.
void IntegrateOrientation(CQuaternion& q, const CVector& w, float dt);

// The projection of p onto the line through a along u.
CVector ProjectionPointSurAxe(CVector& p, CVector& a, CVector& u);
// Real roots of a t^2 + b t + c = 0: *disc always; x1, x2 only when disc >= 0.
void ResoudAttBtC(float a, float b, float c, float* x1, float* x2, float* disc);

