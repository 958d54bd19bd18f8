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

enum PassKind { PASS_STATE, PASS_COLLIDE, PASS_TIME };

// q += (dt / 2) (0, w) q, then normalised.
void integrateQ(CQuaternion& q, const CVector& w, float dt)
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

void blendEuler(CVector& out, const CVector& a, const CVector& b, float t)
{
    out.Init(a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t, a.z * (1.0f - t) + b.z * t);
}

}  // namespace

void CPhysic::CalculateScene()
{
    CalculateSceneNormal();
}

// At the step start, actualises the meshes that move or were never actualised and takes their
// current placement; within the step, places the moving meshes between their previous and
// current placement. Then FloorLevel is 20 below the lowest mesh (y 20 when there is none).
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
    FloorLevel += 20.0f;
}

// Candidate pairs: i < j with the lower slot Static, or whose predicted positions are closer than
// their reach (margins and radii) on each axis. A sweep along x over boxes widened by a small
// slack proposes the pairs; the exact test decides, so the set is that of the all-pairs loop.
void CPhysic::broadPhase(int n)
{
    if ((int)nearBySlot.size() < n) {
        nearBySlot.resize((size_t)n);
        nearByHeight.resize((size_t)n);
    }
    for (int i = 0; i < n; i++) nearBySlot[i].clear();
    auto pair = [&](int i, int j) {
        Bits[i * MAX_STEPPED + j] = 1;
        Bits[j * MAX_STEPPED + i] = 1;
        nearBySlot[i].push_back(j);
        nearBySlot[j].push_back(i);
    };
    sweep.resize((size_t)n);
    for (int i = 0; i < n; i++) {
        const CPhysicObject* b = Objects[i];
        if (b->Static)
            for (int j = i + 1; j < n; j++) pair(i, j);
        const float e = b->Margin + b->Radius;
        const float slack = 1e-4f * (1.0f + f_abs(b->Predicted.x) + e);
        sweep[i] = {b->Predicted.x - e - slack, b->Predicted.x + e + slack, i};
    }
    std::sort(sweep.begin(), sweep.end(), [](const SweepBox& a, const SweepBox& b) { return a.lo < b.lo; });
    for (int a = 0; a < n; a++) {
        for (int c = a + 1; c < n && sweep[c].lo <= sweep[a].hi; c++) {
            int i = sweep[a].index, j = sweep[c].index;
            if (i > j) std::swap(i, j);
            const CPhysicObject* A = Objects[i];
            const CPhysicObject* B = Objects[j];
            if (A->Static) continue;  // paired above
            float reach = B->Margin + B->Radius + A->Radius + A->Margin;
            if (f_abs(A->Predicted.x - B->Predicted.x) < reach && f_abs(A->Predicted.y - B->Predicted.y) < reach &&
                f_abs(A->Predicted.z - B->Predicted.z) < reach)
                pair(i, j);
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
    const int n = nObjects < MAX_STEPPED ? nObjects : MAX_STEPPED;
    nearBySlot.resize((size_t)std::max((int)nearBySlot.size(), n));
    nearByHeight.resize(nearBySlot.size());
    for (int i = 0; i < n; i++) {
        nearBySlot[i].clear();
        for (int o = 0; o < n; o++)
            if (o != i && Bits[o * MAX_STEPPED + i]) nearBySlot[i].push_back(o);
    }
    sortCandidates(n);
}

void CPhysic::runPass(int kind, const int* bodies, int n)
{
    const bool pooled = PhysicMultithreadToggle && Workers && Workers->nThreads > 0;
    if (!pooled) {
        for (int k = 0; k < n; k++) {
            if (kind == PASS_STATE) ProcessBodyStateUpdate(bodies[k], 0);
            else if (kind == PASS_COLLIDE) ProcessBodyCollisions(bodies[k], 0);
            else ProcessBodyTime(bodies[k], 0);
        }
        return;
    }
    PhysicThread* p = Workers;
    const int nt = p->nThreads;
    int* counts = kind == PASS_STATE ? p->nStateUpdateJobs : kind == PASS_COLLIDE ? p->nCollideJobs : p->nTimeJobs;
    std::atomic<int>* flags = kind == PASS_STATE ? p->StateUpdate : kind == PASS_COLLIDE ? p->Collide : p->Time;
    for (int k = 0; k < nt; k++) counts[k] = 0;
    for (int k = 0; k < n; k++) {
        int w = bodies[k] % nt;
        int* queue = kind == PASS_STATE ? p->StateUpdateJobs[w] : kind == PASS_COLLIDE ? p->CollideJobs[w] : p->TimeJobs[w];
        queue[counts[w]++] = bodies[k];
    }
    for (int k = 0; k < nt; k++)
        if (counts[k] > 0) flags[k].store(1, std::memory_order_release);
    for (int k = 0; k < nt; k++)
        while (flags[k].load(std::memory_order_acquire) >= 0) sched_yield();
}

// The chains of the sub-step: threaded chains on the pool (chain j on worker j mod the worker
// count), the others inline.
void CPhysic::jointPass(float dt)
{
    const bool pooled = PhysicMultithreadToggle && Workers && Workers->nThreads > 0;
    PhysicThread* p = Workers;
    if (pooled) {
        p->Dt = dt;
        p->Dt2 = Dt;
        for (int k = 0; k < p->nThreads; k++) p->nJointJobs[k] = 0;
    }
    bool queued = false;
    for (int j = 0; j < nJoints; j++) {
        if (pooled && Joints[j]->Threaded) {
            const int w = j % p->nThreads;
            if (p->nJointJobs[w] < PhysicThread::JOBS) {
                p->JointJobs[w][p->nJointJobs[w]++] = j;
                queued = true;
                continue;
            }
        }
        ProcessBaseJoints(j, dt, Dt);
    }
    if (!queued) return;
    for (int k = 0; k < p->nThreads; k++)
        if (p->nJointJobs[k] > 0) p->Joints[k].store(1, std::memory_order_release);
    for (int k = 0; k < p->nThreads; k++)
        while (p->Joints[k].load(std::memory_order_acquire) >= 0) sched_yield();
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

void CPhysic::CalculateSceneNormal()
{
    if (nObjects > MAX_STEPPED) {
        PH_Log("CalculateScene: more bodies than a stepped world holds, step refused", nObjects);
        return;
    }
    const int n = nObjects;

    // Start of the step.
    PrecalculateBaseJointsRelaxation();
    CONSTANT_STATIC_VELOCITY_SQUARE = CONSTANT_STATIC_VELOCITY * CONSTANT_STATIC_VELOCITY;
    CONSTANT_STATIC_TORQUE_SQUARE = CONSTANT_STATIC_TORQUE * CONSTANT_STATIC_TORQUE;
    CurrentIterations = Iterations;
    for (int i = 0; i < nMeshes; i++) {
        MeshHits[i].Min.Init(100000, 100000, 100000);
        MeshHits[i].Max.Init(-100000, -100000, -100000);
        MeshHits[i].Count = 0;
        MeshHits[i].Iter = CurrentIterations;
        MeshHits[i].Hit = false;
    }
    // Only rows below the body count are ever set: clearing them clears the whole set.
    std::memset(Bits, 0, (size_t)std::max(n, bitsRows) * MAX_STEPPED);
    bitsRows = n;
    meshesFloorLevel(true);

    EventList.Free();
    const float T = TimeInterval;
    const float dt = CurrentIterations > 0 ? T / (float)CurrentIterations : 0.0f;
    if (PhysicMultithreadToggle)
        for (int s = 0; s < SLOTS; s++) SlotEvents[s].Free();
    Dt = dt;

    // Broad phase.
    for (int i = 0; i < n; i++) {
        CPhysicObject* b = Objects[i];
        if (b->Static) b->Predicted = b->Position;
        else b->Predicted = vadd(b->Position, vscale(b->Velocity, T));
        b->Margin = b->InvMass * T * T * b->Force.Norme();
        Bits[i * (MAX_STEPPED + 1)] = 1;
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
    std::stable_sort(HeightOrder, HeightOrder + n, [](const HEIGHT_ORDER& a, const HEIGHT_ORDER& b) { return a.y > b.y; });
    sortCandidates(n);

    if (PhysicMultithreadToggle) {
        if (!Workers) {
            Workers = new PhysicThread;
            Workers->InitThreads(this);
        }
        Workers->Active.store(1, std::memory_order_release);
    }

    std::vector<int>& list = passList;
    list.resize((size_t)n);
    for (iterationNow = 0; iterationNow < CurrentIterations; iterationNow++) {
        COEF_ENVELOPPE = 0.0f;
        meshesFloorLevel(false);
        std::memset(static_cast<void*>(BitsC), 0, (size_t)std::max(n, bitsCRows) * MAX_STEPPED);
        bitsCRows = n;
        TagCollisionLinks();

        // Matrices and world inertia.
        for (int i = 0; i < n; i++) {
            CPhysicObject* b = Objects[i];
            CMatrix R = b->ActualOrientationMatrix();
            b->Orientation = R;
            b->World = R;
            b->World.Translation(b->Position.x, b->Position.y, b->Position.z);
            CMatrix Rt;
            Rt.Transpose(R);
            b->InertiaInvWorld = Rt * b->InertiaInv * R;
            b->InertiaWorld = Rt * b->Inertia * R;
            if (b->Type == PHYSIC_MESH && !b->Sleeping && b->Mesh) {
                CObject3D* m = b->Mesh;
                m->Calculate(&b->World, &b->Orientation);
                for (int f = 0; f < m->nFaces; f++) {
                    CFace& F = m->Faces[f];
                    const CVector& a = m->Vertices[F.v0].Calc;
                    const CVector& c = m->Vertices[F.v1].Calc;
                    const CVector& d = m->Vertices[F.v2].Calc;
                    // The face's world centre, where the collision preparation keeps it.
                    F.mp0.x = (a.x + c.x + d.x) * 0.333333343f;
                    F.mp0.y = (a.y + c.y + d.y) * 0.333333343f;
                    F.mp1.x = (a.z + c.z + d.z) * 0.333333343f;
                }
                if (b->Partition)
                    for (int c = 0; c < 64; c++)
                        b->Partition->cells[c].centreWorld = vmulPoint(b->Partition->cells[c].centre, b->World);
            }
        }

        // Integration of the free bodies.
        for (int i = 0; i < n; i++) {
            CPhysicObject* b = Objects[i];
            if (!b->Jointed) {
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
                Calculate(b, dt);
            }
            Velocities[i] = b->Velocity;
            Omegas[i] = b->Omega;
        }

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
            runPass(PASS_STATE, list.data(), m);
            COEF_ENVELOPPE = 0.0f;
            for (int i = 0; i < n; i++) {
                CPhysicObject* b = Objects[i];
                if (b->WakeUp.load(std::memory_order_relaxed)) {
                    b->Sleeping = false;
                    b->AwakeCount = StaticDetermination + 1;
                }
            }
        }

        // Forces of the next sub-step.
        for (int i = 0; i < n; i++) {
            CPhysicObject* b = Objects[i];
            Velocities[i] = b->Velocity;
            Omegas[i] = b->Omega;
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
        runPass(PASS_COLLIDE, list.data(), m);

        // Time pass.
        m = 0;
        for (int i = 0; i < n; i++)
            if (Objects[i]->Position.y < FloorLevel) list[m++] = i;
        runPass(PASS_TIME, list.data(), m);
    }

    // End of the step.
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
    const int slots = PhysicMultithreadToggle ? SLOTS : 1;
    if (PhysicMultithreadToggle && Workers) Workers->Active.store(0, std::memory_order_release);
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
    // A slow body that touched nothing and floated in no water in the last contact pass while a
    // force acts on it is in free flight (the top of a bounce), not at rest: it must not fall
    // asleep in the air.
    const bool freeFlight = b->ContactBits == 0 && (b->Force.Norme2() > 0.0f || b->Torque.Norme2() > 0.0f);
    const bool moving = b->Velocity.Norme2() > CONSTANT_STATIC_VELOCITY_SQUARE ||
                        b->Omega.Norme2() > CONSTANT_STATIC_TORQUE_SQUARE || b->Push.Norme2() > SMALLF || freeFlight;
    auto rest = [&](bool sleeping) {
        b->Force.Init(0, 0, 0);
        b->Torque.Init(0, 0, 0);
        b->Velocity.Init(0, 0, 0);
        b->Omega.Init(0, 0, 0);
        b->Predicted = b->Position;
        b->Sleeping = sleeping;
    };
    auto integrate = [&](bool raiseAwake) {
        b->Position = vadd(b->Position, vscale(b->Velocity, dt));
        b->Velocity.Init(b->Velocity.x + b->Force.x * dt * b->InvMass, b->Velocity.y + b->Force.y * dt * b->InvMass,
                         b->Velocity.z + b->Force.z * dt * b->InvMass);
        b->Predicted = b->Position;
        integrateQ(b->Q, b->Omega, dt);
        if (raiseAwake && b->AwakeCount < StaticDetermination) b->AwakeCount = StaticDetermination;
        b->AngularAcceleration = vmulPoint(b->Torque, b->InertiaInvWorld);
        b->Omega = vadd(b->Omega, vscale(b->AngularAcceleration, dt));
    };
    if (moving && b->Sleeping) {
        rest(false);
    } else if (moving) {
        b->Sleeping = false;
        integrate(true);
    } else if (b->AwakeCount > 0) {
        b->AwakeCount--;
        b->Sleeping = false;
        integrate(false);
    } else {
        rest(true);
    }
    b->LastVelocity = b->Velocity;
    b->LastQ = b->Q;
    b->LastOmega = b->Omega;
    b->Displacement = vsub(b->Position, b->PrevPosition);
}
