// One step of a world: meshes and broad phase, then per sub-step the integration of the free
// bodies, the wake pass, gravity, the contact pass and the time pass; each pass ends on every
// worker before the next begins.
#include "physics/physic.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sched.h>
#include <vector>

namespace {

// The room each body's candidate and contact lists get once, and the contact records each slot
// of the contact pass keeps ready (the raw contacts of one body against everything it touches).
constexpr size_t CANDIDATE_ROOM = 64, CONTACT_ROOM = 8;
constexpr int SLOT_CONTACT_ROOM = 64;

template <class T>
void reserveAtLeast(std::vector<T>& v, size_t n)
{
    if (v.capacity() < n) v.reserve(n);
}

// A stable sort of the n items from a by `before`, its merges through scratch (which only grows):
// runs of 8 sorted by insertion, then merged in pairs, the left item first of two equal ones.
template <class T, class Before>
void stableSort(T* a, int n, std::vector<T>& scratch, Before before)
{
    const int RUN = 8;
    for (int s = 0; s < n; s += RUN) {
        const int e = std::min(n, s + RUN);
        for (int i = s + 1; i < e; i++) {
            const T x = a[i];
            int j = i;
            for (; j > s && before(x, a[j - 1]); j--) a[j] = a[j - 1];
            a[j] = x;
        }
    }
    if (n <= RUN) return;
    if (scratch.size() < (size_t)n) scratch.resize((size_t)n);
    T *from = a, *to = scratch.data();
    for (int w = RUN; w < n; w *= 2) {
        for (int s = 0; s < n; s += 2 * w) {
            const int m = std::min(n, s + w), e = std::min(n, s + 2 * w);
            int i = s, j = m, k = s;
            while (i < m && j < e) to[k++] = before(from[j], from[i]) ? from[j++] : from[i++];
            while (i < m) to[k++] = from[i++];
            while (j < e) to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    if (from != a) std::copy(from, from + n, a);
}

void blendEuler(CVector& out, const CVector& a, const CVector& b, float t)
{
    out.Init(a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t, a.z * (1.0f - t) + b.z * t);
}

}  // namespace

void WorldInertia(const CMatrix& R, const CMatrix& local, CMatrix& out)
{
    // transpose(R) local R on the 3 x 3 blocks; the fourth row and column are those of the
    // identity, as the 4 x 4 product of a rotation and an inertia gives them.
    float t[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) t[i][j] = local.m[i][0] * R.m[0][j] + local.m[i][1] * R.m[1][j] + local.m[i][2] * R.m[2][j];
    out.Id();
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) out.m[i][j] = R.m[0][i] * t[0][j] + R.m[1][i] * t[1][j] + R.m[2][i] * t[2][j];
}

void PlaceBodyMatrices(CPhysicObject* b)
{
    const CMatrix R = b->ActualOrientationMatrix();
    b->Orientation = R;
    b->World = R;
    b->World.Translation(b->Position.x, b->Position.y, b->Position.z);
    WorldInertia(R, b->InertiaInv, b->InertiaInvWorld);
    WorldInertia(R, b->Inertia, b->InertiaWorld);
}

void IntegrateOrientation(CQuaternion& q, const CVector& w, float dt)
{
    const float h = dt * 0.5f;
    // (0, w) * q, Hamilton product.
    float dw = -w.x * q.x - w.y * q.y - w.z * q.z;
    float dx = w.x * q.w + w.y * q.z - w.z * q.y;
    float dy = -w.x * q.z + w.y * q.w + w.z * q.x;
    float dz = w.x * q.y - w.y * q.x + w.z * q.w;
    q.Init(q.w + h * dw, q.x + h * dx, q.y + h * dy, q.z + h * dz);
    q.Normalise();
}

void CPhysic::CalculateScene()
{
    CalculateSceneNormal();
}

// At the step start, actualises the meshes that move or were never actualised and takes their
// current placement; within the step, places the moving meshes between their previous and
// current placement. Then FloorLevel is 20 below the lowest mesh (y 20 when there is none), and
// 20 below the lowest level plane: bodies past it are out of the world and skip the contact
// passes, which must not drop the bodies resting on a floor plane below y 0. A plane that is not
// level reaches every height.
void CPhysic::meshesFloorLevel(bool stepStart)
{
    FloorLevel = -10000000.0f;
    for (int i = 0; i < nMeshes; i++) {
        CCollisionMesh& m = Meshes[i];
        if (stepStart) {
            if (!(m.Static && nParticles <= 0 && m.Actual)) m.Actualise(i + 1);
            m.CurCoo = m.Object->Coo;
            m.CurRot = m.Object->Rot;
        } else if (!m.Static) {
            float t = (float)iterationNow / (float)CurrentIterations;
            blendEuler(m.Object->Coo, m.PrevCoo, m.CurCoo, t);
            blendEuler(m.Object->Rot, m.PrevRot, m.CurRot, t);
            m.Actualise(i + 1);
        }
        if (m.BoxMax.y > FloorLevel) FloorLevel = m.BoxMax.y;
    }
    if (FloorLevel < -10000.0f) FloorLevel = 0.0f;
    for (int i = 0; i < nPlans; i++) {
        const CPlane& p = Plans[i];
        const float level = p.a == 0.0f && p.c == 0.0f && p.b != 0.0f ? -p.d / p.b : 1.0e30f;
        if (level > FloorLevel) FloorLevel = level;
    }
    FloorLevel += 20.0f;
}

// Candidate pairs: i < j with the lower slot Static, or whose swept boxes overlap. A sweep along
// one axis proposes the pairs, the other two decide.
void CPhysic::broadPhase(int n)
{
    if ((int)nearBySlot.size() < n) {
        nearBySlot.resize((size_t)n);
        nearByHeight.resize((size_t)n);
    }
    // Room for the candidates a body usually has, made once: a step then allocates nothing.
    for (int i = 0; i < n; i++) {
        nearBySlot[i].clear();
        if (nearBySlot[i].capacity() < CANDIDATE_ROOM) nearBySlot[i].reserve(CANDIDATE_ROOM);
        if (nearByHeight[i].capacity() < CANDIDATE_ROOM) nearByHeight[i].reserve(CANDIDATE_ROOM);
    }
    auto pair = [&](int i, int j) {
        nearBySlot[i].push_back(j);
        nearBySlot[j].push_back(i);
    };
    // Each body's box covers its whole path of the step, from its position to its predicted one,
    // widened by its radius and margin: a fast body meets what lies along its path, not only
    // what lies near its two ends.
    swept.resize((size_t)n);
    sweep.resize((size_t)n);
    for (int i = 0; i < n; i++) {
        const CPhysicObject* b = Objects[i];
        if (b->Static)
            for (int j = i + 1; j < n; j++) pair(i, j);
        // A cylinder's Radius is that of its discs: its length reaches further.
        const float reach = b->Type == PHYSIC_CYLINDER ? std::sqrt(b->Radius * b->Radius + 0.25f * b->Length * b->Length) : b->Radius;
        const float e = b->Margin + reach;
        const CVector& p = b->Position;
        const CVector& q = b->Predicted;
        swept[(size_t)i] = {vmake(std::fmin(p.x, q.x) - e, std::fmin(p.y, q.y) - e, std::fmin(p.z, q.z) - e),
                            vmake(std::fmax(p.x, q.x) + e, std::fmax(p.y, q.y) + e, std::fmax(p.z, q.z) + e)};
    }
    // The sweep runs along the axis the bodies spread furthest along (a tower or a column of
    // falling bodies along y, a floor of them across it), where a box overlaps the fewest others.
    double sum[3] = {0, 0, 0}, sum2[3] = {0, 0, 0};
    for (int i = 0; i < n; i++) {
        const float c[3] = {swept[(size_t)i].lo.x + swept[(size_t)i].hi.x, swept[(size_t)i].lo.y + swept[(size_t)i].hi.y,
                            swept[(size_t)i].lo.z + swept[(size_t)i].hi.z};
        for (int k = 0; k < 3; k++) {
            sum[k] += c[k];
            sum2[k] += (double)c[k] * c[k];
        }
    }
    int axis = 0;
    double spread = -1.0;
    for (int k = 0; k < 3; k++) {
        const double v = sum2[k] - sum[k] * sum[k] / (n > 0 ? n : 1);
        if (v > spread) {
            spread = v;
            axis = k;
        }
    }
    auto lo = [&](const SweptBox& b, int k) { return k == 0 ? b.lo.x : (k == 1 ? b.lo.y : b.lo.z); };
    auto hi = [&](const SweptBox& b, int k) { return k == 0 ? b.hi.x : (k == 1 ? b.hi.y : b.hi.z); };
    for (int i = 0; i < n; i++) sweep[i] = {lo(swept[(size_t)i], axis), hi(swept[(size_t)i], axis), i};
    std::sort(sweep.begin(), sweep.end(), [](const SweepBox& a, const SweepBox& b) { return a.lo < b.lo; });
    const int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
    for (int a = 0; a < n; a++) {
        for (int c = a + 1; c < n && sweep[c].lo <= sweep[a].hi; c++) {
            int i = sweep[a].index, j = sweep[c].index;
            if (i > j) std::swap(i, j);
            if (Objects[i]->Static) continue;  // paired above
            const SweptBox& A = swept[(size_t)i];
            const SweptBox& B = swept[(size_t)j];
            if (lo(A, o1) <= hi(B, o1) && lo(B, o1) <= hi(A, o1) && lo(A, o2) <= hi(B, o2) && lo(B, o2) <= hi(A, o2)) pair(i, j);
        }
    }
}

// The candidates of each body in slot order (wake pass) and in height order (contact pass).
void CPhysic::sortCandidates(int n)
{
    heightRank.resize((size_t)n);
    for (int k = 0; k < n; k++) heightRank[HeightOrder[k].index] = k;
    for (int i = 0; i < n; i++) {
        std::vector<int>& s = nearBySlot[i];
        std::sort(s.begin(), s.end());
        nearByHeight[i] = s;
        std::sort(nearByHeight[i].begin(), nearByHeight[i].end(),
                  [&](int a, int b) { return heightRank[a] < heightRank[b]; });
    }
    candidatesValid = true;
}

void CPhysic::ensureCandidates()
{
    if (candidatesValid) return;
    const int n = nObjects;
    if (found.size() < (size_t)n) found.resize((size_t)n);
    if (sweptBack.size() < (size_t)n) sweptBack.resize((size_t)n, {false, vmake(0, 0, 0)});
    nearBySlot.resize((size_t)std::max((int)nearBySlot.size(), n));
    nearByHeight.resize(nearBySlot.size());
    // A body added or moved since: pairs naming slots beyond the bodies go.
    for (int i = 0; i < n; i++) {
        std::vector<int>& l = nearBySlot[i];
        l.erase(std::remove_if(l.begin(), l.end(), [&](int o) { return o >= n || o == i; }), l.end());
    }
    sortCandidates(n);
}

void CPhysic::runJob(PhysicThread::Kind kind, int job, int slot)
{
    switch (kind) {
    case PhysicThread::COLLIDE:
        ProcessBodyCollisions(job, slot);
        break;
    case PhysicThread::STATE_UPDATE:
        ProcessBodyStateUpdate(job, slot);
        break;
    case PhysicThread::TIME:
        ProcessBodyTime(job, slot);
        break;
    case PhysicThread::JOINTS:
        ProcessBaseJoints(job, Workers ? Workers->Dt : Dt, Workers ? Workers->Dt2 : Dt);
        break;
    case PhysicThread::SOLVE:
        solveIsland(job);
        break;
    case PhysicThread::SOLVE_SHARED:
        solveShared(job);
        break;
    case PhysicThread::INTEGRATE:
        integrateBody(job);
        break;
    case PhysicThread::PLACE:
        placeBody(job);
        break;
    case PhysicThread::SWEEP:
        sweepBodyPath(job, slot);
        break;
    }
}

void CPhysic::runPass(PhysicThread::Kind kind, const int* list, int n)
{
    // The pass's cost, about one unit per pair test: a body's candidates, planes and meshes (a
    // mesh body's tests weigh more); an island's contacts times the solve's passes; a body's
    // integration, placing or move about one unit.
    bool pooled = PhysicMultithreadToggle && Workers && Workers->nThreads > 0 && n > 1;
    if (pooled) {
        long cost = 0;
        for (int k = 0; k < n && cost < PoolWork; k++) {
            if (kind == PhysicThread::SOLVE) {
                cost += (long)(islandStart[(size_t)list[k] + 1] - islandStart[(size_t)list[k]]) * (solvePasses + 2);
                continue;
            }
            if (kind == PhysicThread::TIME || kind == PhysicThread::INTEGRATE || kind == PhysicThread::PLACE) {
                cost += 1;
                continue;
            }
            const CPhysicObject* b = Objects[list[k]];
            cost += 1 + (long)nearBySlot[(size_t)list[k]].size() + nPlans + 4 * nMeshes;
            if (b->Type == PHYSIC_MESH || b->Type == PHYSIC_SPHERETREE) cost += 8;
        }
        pooled = cost >= PoolWork;
    }
    if (!pooled) {
        for (int k = 0; k < n; k++) runJob(kind, list[k], 0);
        return;
    }
    Workers->Run(kind, list, n);
}

// The chains of the sub-step: threaded chains on the pool, the others inline.
void CPhysic::jointPass(float dt)
{
    const bool pooled = PhysicMultithreadToggle && Workers && Workers->nThreads > 0;
    jointList.clear();
    for (int j = 0; j < nJoints; j++) {
        if (pooled && Joints[j]->Threaded) jointList.push_back(j);
        else ProcessBaseJoints(j, dt, Dt);
    }
    if (jointList.empty()) return;
    Workers->Dt = dt;
    Workers->Dt2 = Dt;
    Workers->Run(PhysicThread::JOINTS, jointList.data(), (int)jointList.size());
}

// Springs between two bodies (kind 5) and from a body to a world point (kind 7) push the bodies
// toward their rest length; a spring whose two ends coincide has no direction and pushes nothing.
void CPhysic::springForces()
{
    for (int j = 0; j < nJoints; j++)
        for (CPhysicJoint* r = Joints[j]; r; r = r->Next) {
            if (r->Type != JOINT_SPRING && r->Type != JOINT_FIXED_SPRING) continue;
            CPhysicObject* A = r->Obj1;
            const CVector d = vsub(A->Position, r->Type == JOINT_SPRING ? r->Obj2->Position : r->Point);
            r->CurrentLength = d.Norme();
            CVector u = d;
            u.Normalise();
            r->Stretch = r->CurrentLength - r->RestLength;
            const float f = r->Type == JOINT_SPRING
                                ? r->Stretch * A->Mass * (float)(CurrentIterations * 10) * r->Stiffness
                                : r->Stretch * 15.0f * A->Mass * r->Stiffness;
            A->Force = vsub(A->Force, vscale(u, f));
            if (r->Type == JOINT_SPRING) r->Obj2->Force = vadd(r->Obj2->Force, vscale(u, f));
        }
}

// Each body's matrices and world inertia from its orientation and position; the mesh of a
// mesh body that is awake placed with it, with its face centres and partition cells.
void CPhysic::placeBody(int i)
{
    PlaceBodyMatrices(Objects[i]);
    Velocities[i] = Objects[i]->Velocity;
}

// The mesh of an awake mesh body placed with it: its world vertices and normals, the faces'
// world centres where the collision preparation keeps them, the partition's world centres.
static void placeBodyMesh(CPhysicObject* b)
{
    if (b->Type != PHYSIC_MESH || b->Sleeping || !b->Mesh) return;
    CObject3D* m = b->Mesh;
    m->Calculate(&b->World, &b->Orientation);
    for (int f = 0; f < m->nFaces; f++) {
        CFace& F = m->Faces[f];
        const CVector& a = m->Vertices[F.v0].Calc;
        const CVector& c = m->Vertices[F.v1].Calc;
        const CVector& d = m->Vertices[F.v2].Calc;
        F.mp0.x = (a.x + c.x + d.x) * 0.333333343f;
        F.mp0.y = (a.y + c.y + d.y) * 0.333333343f;
        F.mp1.x = (a.z + c.z + d.z) * 0.333333343f;
    }
    if (b->Partition)
        for (int c = 0; c < 64; c++) b->Partition->cells[c].centreWorld = vmulPoint(b->Partition->cells[c].centre, b->World);
}

void CalcProp(CPhysicObject* b)
{
    PlaceBodyMatrices(b);
    placeBodyMesh(b);
}

void CPhysic::placeBodies(int n)
{
    bodyList.resize((size_t)n);
    for (int i = 0; i < n; i++) bodyList[(size_t)i] = i;
    runPass(PhysicThread::PLACE, bodyList.data(), n);
    // On this thread: a mesh may be shared.
    for (int i = 0; i < n; i++) placeBodyMesh(Objects[i]);
}

void CPhysic::integrateBody(int i)
{
    CPhysicObject* b = Objects[i];
    woken[(size_t)i] = 0;
    if (b->Jointed) return;
    if (b->Fluid) {
        if (f_abs(b->Temperature - AmbientTemperature) >= SMALLF2) {
            float a = 1.0f / b->Radius;
            if (a > 0.01f) a = 0.01f;
            a /= (float)CurrentIterations;
            b->Temperature = (1.0f - a) * b->Temperature + a * AmbientTemperature;
        } else {
            b->Temperature = AmbientTemperature;
        }
    }
    const bool wasSleeping = b->Sleeping;
    Calculate(b, Dt);
    woken[(size_t)i] = wasSleeping && !b->Sleeping && b->SleepGroup != 0;
}

void CPhysic::wakeGroups()
{
    if (wokenGroups.empty()) return;
    std::sort(wokenGroups.begin(), wokenGroups.end());
    for (int i = 0; i < nObjects; i++) {
        CPhysicObject* b = Objects[i];
        if (!b->Sleeping || b->SleepGroup == 0) continue;
        if (!std::binary_search(wokenGroups.begin(), wokenGroups.end(), b->SleepGroup)) continue;
        b->Sleeping = false;
        b->AwakeCount = StaticDetermination + 1;
        b->RestTime = 0.0f;
    }
    wokenGroups.clear();
}

void CPhysic::CalculateSceneNormal()
{
    const int n = nObjects;

    // Start of the step.
    PrecalculateBaseJointsRelaxation();
    // Written only when the thresholds changed: worlds stepping on several threads at once read
    // the squares the script's start already set.
    const float velocity2 = CONSTANT_STATIC_VELOCITY * CONSTANT_STATIC_VELOCITY;
    const float torque2 = CONSTANT_STATIC_TORQUE * CONSTANT_STATIC_TORQUE;
    if (CONSTANT_STATIC_VELOCITY_SQUARE != velocity2) CONSTANT_STATIC_VELOCITY_SQUARE = velocity2;
    if (CONSTANT_STATIC_TORQUE_SQUARE != torque2) CONSTANT_STATIC_TORQUE_SQUARE = torque2;
    CurrentIterations = Iterations;
    for (int i = 0; i < nMeshes; i++) {
        MeshHits[i].Min.Init(100000, 100000, 100000);
        MeshHits[i].Max.Init(-100000, -100000, -100000);
        MeshHits[i].Count = 0;
        MeshHits[i].Iter = CurrentIterations;
        MeshHits[i].Hit = false;
    }
    for (std::vector<int>& l : nearBySlot) l.clear();
    selfPair.assign((size_t)n, 0);
    meshesFloorLevel(true);

    EventList.Free();
    const float T = TimeInterval;
    const float dt = CurrentIterations > 0 ? T / (float)CurrentIterations : 0.0f;
    // The switch as the step found it: the slots' events it empties are the ones it collects.
    const bool multithreaded = PhysicMultithreadToggle.load() != 0;
    if (multithreaded)
        for (int s = 0; s < SLOTS; s++) SlotEvents[s].Free();
    Dt = dt;

    // Broad phase.
    for (int i = 0; i < n; i++) {
        CPhysicObject* b = Objects[i];
        if (b->Static) b->Predicted = b->Position;
        else b->Predicted = vadd(b->Position, vscale(b->Velocity, T));
        b->Margin = b->InvMass * T * T * b->Force.Norme();
        selfPair[(size_t)i] = 1;
        b->nContacts = 0;
    }
    broadPhase(n);

    // The particle grid of the step and its four threads.
    gridReady = nParticles > 0 && particleGridBuild();
    if (gridReady) ParticlesThreads();
    particleForce.assign((size_t)n, vmake(0, 0, 0));
    particleTorque.assign((size_t)n, vmake(0, 0, 0));

    // Pushes become the force and torque of the first sub-step. A body without a push keeps the
    // force it carries (its weight and the last contact pass's impulses): replacing that by a
    // zero push would drop gravity from the first sub-step of every step.
    if (dt > 0.0f) {
        const float k = 1.0f / dt;
        for (int i = 0; i < n; i++) {
            CPhysicObject* b = Objects[i];
            if (b->Push.x == 0.0f && b->Push.y == 0.0f && b->Push.z == 0.0f) continue;
            CVector p = vscale(b->Push, k);
            CVector r = vsub(b->PushPoint, b->Position);
            CVector t = vcross(r, p);
            if (b->PushAdds) {
                b->Force = vadd(b->Force, p);
                b->Torque = vadd(b->Torque, t);
            } else {
                b->Force = p;
                b->Torque = t;
            }
        }
    }

    if (gridReady) particlePushes();

    for (int j = 0; j < nJoints; j++) Joints[j]->setupJacobian();

    // Lowest bodies first.
    for (int i = 0; i < n; i++) HeightOrder[i] = {Objects[i]->Position.y, i};
    stableSort(HeightOrder, n, heightScratch, [](const HEIGHT_ORDER& a, const HEIGHT_ORDER& b) { return a.y > b.y; });
    sortCandidates(n);

    if (multithreaded && !Workers) {
        Workers = new PhysicThread;
        Workers->InitThreads(this);
    }
    const bool pool = multithreaded && Workers && Workers->nThreads > 0;
    if (pool) Workers->Stepping(true);

    std::vector<int>& list = passList;
    list.resize((size_t)n);
    if (found.size() < (size_t)n) found.resize((size_t)n);
    if (sweptBack.size() < (size_t)n) sweptBack.resize((size_t)n, {false, vmake(0, 0, 0)});
    for (int i = 0; i < n; i++) {
        found[(size_t)i].clear();
        if (found[(size_t)i].capacity() < CONTACT_ROOM) found[(size_t)i].reserve(CONTACT_ROOM);
    }
    if (wokenGroups.capacity() < (size_t)n) wokenGroups.reserve((size_t)n);  // a group a body at most
    // The solve's lists of the sub-step's contacts and islands, made once for as many contacts as
    // the bodies' lists hold (an island has a body of its own): while no body finds more, a step
    // allocates nothing as its contacts grow in number.
    const size_t contactRoom = (size_t)n * CONTACT_ROOM;
    reserveAtLeast(contacts, contactRoom);
    reserveAtLeast(previousContacts, contactRoom);
    reserveAtLeast(contactIslands, contactRoom);
    reserveAtLeast(islandOrder, contactRoom);
    reserveAtLeast(islandStart, (size_t)n + 1);
    reserveAtLeast(islandFill, (size_t)n);
    reserveAtLeast(islandJobs, (size_t)n);
    for (int s = 0; s < (pool ? std::min(SLOTS, Workers->nThreads + 1) : 1); s++) keepContactNodes(s, SLOT_CONTACT_ROOM);
    // The first integration reads the matrices of the bodies as they stand.
    placeBodies(n);
    for (iterationNow = 0; iterationNow < CurrentIterations; iterationNow++) {
        COEF_ENVELOPPE = 0.0f;
        meshesFloorLevel(false);
        jointPairs.clear();
        TagCollisionLinks();

        // Integration of the free bodies, with the matrices the last contact solve used; a
        // sleeping body set moving wakes the bodies that fell asleep with it.
        woken.resize((size_t)n);
        runPass(PhysicThread::INTEGRATE, bodyList.data(), n);
        wokenGroups.clear();
        for (int i = 0; i < n; i++)
            if (woken[(size_t)i]) wokenGroups.push_back(Objects[i]->SleepGroup);
        wakeGroups();
        sweepFastBodies(n);
        placeBodies(n);

        particleStage();

        for (int i = 0; i < n; i++) {
            CPhysicObject* b = Objects[i];
            if (!b->Jointed) continue;
            b->PrevPosition = b->Position;
            b->PrevVelocity = b->Velocity;
            b->PrevOmega = b->Omega;
            b->PrevQ = b->Q;
        }
        jointPass(dt);
        for (int i = 0; i < n; i++) {
            CPhysicObject* b = Objects[i];
            if (!b->Jointed) continue;
            b->Predicted = b->Position;
            b->LastVelocity = b->Velocity;
            b->LastQ = b->Q;
            b->LastOmega = b->Omega;
            b->Displacement = vsub(b->Position, b->PrevPosition);
        }

        // Wake pass.
        if (StaticDetermination >= 0) {
            for (int i = 0; i < n; i++) Objects[i]->WakeUp.store(false, std::memory_order_relaxed);
            COEF_ENVELOPPE = SMALLF2;
            int m = 0;
            for (int i = 0; i < n; i++)
                if (Objects[i]->Position.y < FloorLevel) list[m++] = i;
            runPass(PhysicThread::STATE_UPDATE, list.data(), m);
            COEF_ENVELOPPE = 0.0f;
            wokenGroups.clear();
            for (int i = 0; i < n; i++) {
                CPhysicObject* b = Objects[i];
                if (b->WakeUp.load(std::memory_order_relaxed)) {
                    if (b->Sleeping && b->SleepGroup != 0) wokenGroups.push_back(b->SleepGroup);
                    b->Sleeping = false;
                    b->AwakeCount = StaticDetermination + 1;
                    b->RestTime = 0.0f;
                }
            }
            wakeGroups();
        }

        // Forces of the next sub-step.
        for (int i = 0; i < n; i++) {
            CPhysicObject* b = Objects[i];
            Velocities[i] = b->Velocity;
            b->Torque.Init(0, 0, 0);
            b->Force.Init(0, 0, 0);
            if (!b->Sleeping) b->Force.Init(0, Gravity * b->Mass, 0);
            // The particles' reactions of this sub-step.
            b->Force = vadd(b->Force, particleForce[i]);
            b->Torque = vadd(b->Torque, particleTorque[i]);
            particleForce[i].Init(0, 0, 0);
            particleTorque[i].Init(0, 0, 0);
            b->Push.Init(0, 0, 0);
            // A body is moving when either speed is fast: a body that slides or falls without
            // turning is no immovable wall for the bodies it meets.
            b->Moving = (b->Velocity.Norme2() > KD * CONSTANT_STATIC_VELOCITY_SQUARE ||
                         b->Omega.Norme2() > KDa * CONSTANT_STATIC_TORQUE_SQUARE)
                            ? 1
                            : 0;
        }

        springForces();

        // Contact pass, lowest bodies first.
        int m = 0;
        for (int k = 0; k < n; k++) {
            int i = HeightOrder[k].index;
            if (Objects[i]->Position.y < FloorLevel) list[m++] = i;
        }
        inContactPass = true;
        runPass(PhysicThread::COLLIDE, list.data(), m);
        inContactPass = false;
        SolveContacts();

        // Time pass.
        m = 0;
        for (int i = 0; i < n; i++)
            if (Objects[i]->Position.y < FloorLevel) list[m++] = i;
        runPass(PhysicThread::TIME, list.data(), m);
    }

    // End of the step.
    if (pool) Workers->Stepping(false);
    if (gridReady) {
        ParticlesThreadsEnd();
        particleGridClear();
        gridReady = false;
    }
    for (int i = 0; i < nMeshes; i++) {
        CCollisionMesh& mesh = Meshes[i];
        mesh.PrevCoo = mesh.CurCoo;
        mesh.PrevRot = mesh.CurRot;
        mesh.Object->Modified = 0;
    }
    const int slots = multithreaded ? SLOTS : 1;
    for (int s = 0; s < slots; s++) {
        for (CElement<CCollisionEvent>* e = SlotEvents[s].first; e; e = e->next) EventList.Add(e->data);
        SlotEvents[s].Free();
    }
}

void CPhysic::Calculate(CPhysicObject* b, float dt)
{
    b->PrevPosition = b->Position;
    b->PrevVelocity = b->Velocity;
    b->PrevOmega = b->Omega;
    b->PrevQ = b->Q;
    if (b->Sleeping) {
        // A sleeping body stays frozen until it is given speed or a push: it then wakes and moves
        // with what it was given.
        const bool moving = b->Velocity.Norme2() > CONSTANT_STATIC_VELOCITY_SQUARE ||
                            b->Omega.Norme2() > CONSTANT_STATIC_TORQUE_SQUARE || b->Push.Norme2() > SMALLF;
        if (moving) {
            b->Sleeping = false;
            if (b->AwakeCount < StaticDetermination) b->AwakeCount = StaticDetermination;
        } else {
            b->Force.Init(0, 0, 0);
            b->Torque.Init(0, 0, 0);
            b->Velocity.Init(0, 0, 0);
            b->Omega.Init(0, 0, 0);
        }
    }
    if (!b->Sleeping) {
        // Semi-implicit: the speeds first (the force carries the contact impulses of the last
        // solve), then the position and orientation with the new speeds.
        b->Velocity.Init(b->Velocity.x + b->Force.x * dt * b->InvMass, b->Velocity.y + b->Force.y * dt * b->InvMass,
                         b->Velocity.z + b->Force.z * dt * b->InvMass);
        b->Position = vadd(b->Position, vscale(b->Velocity, dt));
        b->AngularAcceleration = vmulPoint(b->Torque, b->InertiaInvWorld);
        b->Omega = vadd(b->Omega, vscale(b->AngularAcceleration, dt));
        IntegrateOrientation(b->Q, b->Omega, dt);
    }
    b->Predicted = b->Position;
    b->LastVelocity = b->Velocity;
    b->LastQ = b->Q;
    b->LastOmega = b->Omega;
    b->Displacement = vsub(b->Position, b->PrevPosition);
}
