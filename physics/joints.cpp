// Base joints of the world: the seven operations that start a chain, the measure of the
// relaxation lengths and the solver of one chain (coupled or free velocity step, position
// correction by a second solve or by relaxation, sleep test).
#include "physics/physic.h"

#include "physics/chainsystem.h"

#include "mesh/vecops.h"

#include <cmath>
#include <vector>

namespace {

float len(const CVector& v)
{
    float s = v.Norme2();
    return s > 0.0f ? std::sqrt(s) : 0.0f;
}

// The fixed world never moves, whether or not an add has marked it anchored yet.
bool immovable(const CPhysicObject* o)
{
    return o == &FIXED || o->Anchored;
}

bool finite(const CMatrix_MxN* x)
{
    for (int i = 0; i < x->rows * x->columns; i++)
        if (!std::isfinite(x->data[i])) return false;
    return true;
}

}  // namespace

CPhysicJoint* CPhysic::newChain(int type, CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2)
{
    if (nJoints >= MAX_JOINTS) {
        PH_Log("joint chain refused: the world holds 2048 chains", nJoints);
        return nullptr;
    }
    CPhysicJoint* j = new CPhysicJoint;
    j->Type = type;
    j->Obj1 = b1;
    j->Anchor1 = a1;
    JointBody(b1, a1);
    if (b2) {
        j->Obj2 = b2;
        j->Anchor2 = a2;
        JointBody(b2, a2);
    } else {
        j->Obj2 = &FIXED;
        FIXED.Anchored = true;
    }
    Joints[nJoints++] = j;
    return j;
}

CPhysicJoint* CPhysic::AddBaseJoint(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2)
{
    return newChain(JOINT_MOBILE, b1, b2, a1, a2);
}

CPhysicJoint* CPhysic::AddBaseJointFixed(CVector point, CPhysicObject* b, CVector a)
{
    CPhysicJoint* j = newChain(JOINT_FIXED, b, nullptr, a, a);
    if (j) j->Point = point;
    return j;
}

CPhysicJoint* CPhysic::AddBaseJointPivot(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2, CVector axis1,
                                         CVector axis2)
{
    CPhysicJoint* j = newChain(JOINT_PIVOT, b1, b2, a1, a2);
    if (j) {
        j->Axis1 = axis1;
        j->Axis2 = axis2;
    }
    return j;
}

CPhysicJoint* CPhysic::AddBaseJointBall(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2)
{
    return newChain(JOINT_BALL, b1, b2, a1, a2);
}

CPhysicJoint* CPhysic::AddBaseJointSpring(CPhysicObject* b1, CPhysicObject* b2, CVector a1, CVector a2, float stiffness)
{
    CPhysicJoint* j = newChain(JOINT_SPRING, b1, b2, a1, a2);
    if (j) {
        j->Stiffness = stiffness;
        j->Length1 = a1.Norme();
        j->Length2 = a2.Norme();
        j->RestLength = len(vsub(b1->Position, b2->Position));
        j->Stretch = 0.0f;
    }
    return j;
}

CPhysicJoint* CPhysic::AddBasePivotFixed(CVector point, CPhysicObject* b, CVector a, CVector axis)
{
    CPhysicJoint* j = newChain(JOINT_FIXED_PIVOT, b, nullptr, a, a);
    if (j) {
        j->Point = point;
        j->Axis1 = axis;
    }
    return j;
}

CPhysicJoint* CPhysic::AddBaseSpringFixed(CVector point, CPhysicObject* b, CVector a, float stiffness)
{
    CPhysicJoint* j = newChain(JOINT_FIXED_SPRING, b, nullptr, a, a);
    if (j) {
        j->Point = point;
        j->Stiffness = stiffness;
        j->Length1 = j->RestLength = a.Norme();
        j->Stretch = 0.0f;
    }
    return j;
}

void CPhysic::PrecalculateBaseJointsRelaxation()
{
    for (int i = 0; i < nJoints; i++)
        for (CPhysicJoint* r = Joints[i]; r; r = r->Next) {
            if (r->RelaxLength >= 0.0f) continue;
            r->RelaxLength = r->TwoBodies() ? len(vsub(r->Obj1->Position, r->Obj2->Position))
                                            : len(vsub(r->Point, r->Obj1->Position));
        }
}

void CPhysic::ProcessBaseJoints(int i, float dt, float windDivisor)
{
    CPhysicJoint* head = Joints[i];
    if (!head) return;
    head->NbreOp();
    for (CPhysicJoint* r = head; r; r = r->Next)
        if ((r->Obj1 != &FIXED && r->Obj1->JointIndex < 0) || (r->Obj2 != &FIXED && r->Obj2->JointIndex < 0)) {
            PH_Log("joint chain skipped: more than 32 bodies", i);
            return;
        }
    CMatrix_MxN b;
    bool startKept = false;
    // The systems of the sub-step's start (whose columns the position correction keeps) and of
    // its end.
    JointChainSystem start, end;
    bool fixedBodies[CPhysicJoint::MAX_BODIES];
    // Scratch of the solve, per thread: chains are solved on several workers at once.
    thread_local std::vector<CVector> startSeparation;
    // Each body's velocity before the sub-step: a body whose velocity changes is not at rest, even
    // when it is slow for a moment (a pendulum at the top of its swing).
    CVector before[CPhysicJoint::MAX_BODIES];
    for (int k = 0; k < head->nObjs; k++) before[k] = head->Objs[k]->Velocity;
    bool movable = false;
    for (int k = 0; k < head->nObjs; k++) {
        CPhysicObject* o = head->Objs[k];
        if (o == &FIXED) continue;  // shared by every chain; nothing of it changes here
        o->DampingAxis = o->Omega;
        o->DampingAxis.Normalise();
        o->nContacts = 0;
        movable = movable || !immovable(o);
    }
    // The anchors' separation of a record that holds them together (a spring only pulls): the
    // position correction gives the velocities back the part of it that the sub-step's motion made.
    auto holds = [](const CPhysicJoint* r) { return r->Type != JOINT_SPRING && r->Type != JOINT_FIXED_SPRING; };
    auto separation = [](const CPhysicJoint* r) {
        const CVector P1 = vadd(r->Obj1->Position, vmulPoint(r->Anchor1, r->Obj1->Orientation));
        if (r->TwoBodies()) return vsub(vadd(r->Obj2->Position, vmulPoint(r->Anchor2, r->Obj2->Orientation)), P1);
        return vsub(r->Point, P1);
    };
    startSeparation.clear();
    for (CPhysicJoint* r = head; r; r = r->Next) startSeparation.push_back(separation(r));
    // The chain's energy, twice its kinetic energy; the forces' work over the sub-step is
    // F.(the move), the torques' dt T.w. The move takes the forces' part exactly, so this is the
    // energy the sub-step's end shows.
    auto force = [&](const CPhysicObject* o) {
        return o->PushAdds ? vadd(o->Force, vscale(DYNAMIC_WIND_FORCE, 1.0f / windDivisor)) : o->Force;
    };
    auto kept = [&] {
        float e = 0.0f;
        for (int k = 0; k < head->nObjs; k++) {
            const CPhysicObject* o = head->Objs[k];
            if (immovable(o)) continue;
            e += o->Mass * o->Velocity.Norme2() + vdot(o->Omega, vmulDir(o->Omega, o->InertiaWorld));
        }
        return e;
    };
    CVector startPosition[CPhysicJoint::MAX_BODIES];
    for (int k = 0; k < head->nObjs; k++) startPosition[k] = head->Objs[k]->Position;
    const float startKeeps = movable ? kept() : 0.0f;
    if (movable) {
        const int base = 6 * head->nObjs;
        const int N = head->nRows + base;
        b.Init(N, 1);
        // Momentum prediction: angular momentum and force of the sub-step.
        auto momentum = [&](CPhysicObject* o, CVector& L, CVector& F) {
            const CVector d = o->DampingAxis;
            const CVector p = vscale(d, vdot(o->Omega, d));
            const CVector w = vadd(vsub(o->Omega, p), vscale(p, 1.0f - o->AxisDamping));
            L = vadd(vmulPoint(w, o->InertiaWorld), vscale(o->Torque, dt));
            F = o->Force;
            if (o->PushAdds) F = vadd(F, vscale(DYNAMIC_WIND_FORCE, 1.0f / windDivisor));
        };
        if (!head->FreeStep) {
            for (CPhysicJoint* r = head; r; r = r->Next) {
                if (!(r->AngleLimit > 0.0f)) continue;
                const CVector r1 = vmulPoint(r->Anchor1, r->Obj1->Orientation);
                const CVector r2 = vmulPoint(r->Anchor2, r->Obj2->Orientation);
                const float l1 = len(r1), l2 = len(r2);
                if (!(l1 > SMALLF && l2 > SMALLF)) continue;
                float c = -vdot(vscale(r2, 1.0f / l2), vscale(r1, 1.0f / l1));
                c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);  // a cosine rounded past 1
                const float angle = std::acos(c);
                if (angle > r->AngleLimit) {
                    CVector u = vcross(r2, r1);
                    u.Normalise();
                    r->Obj1->DampingAxis = vadd(r->Obj1->DampingAxis, vscale(u, r->AngleLimit - angle));
                }
            }
            for (int k = 0; k < head->nObjs; k++) fixedBodies[k] = immovable(head->Objs[k]);
            start.Build(head, fixedBodies);
            for (int k = 0; k < head->nObjs; k++) {
                CPhysicObject* o = head->Objs[k];
                if (immovable(o)) continue;
                CVector L, F;
                momentum(o, L, F);
                const CVector P = vadd(vscale(o->Velocity, o->Mass), vscale(F, dt));
                const float v[6] = {L.x, L.y, L.z, P.x, P.y, P.z};
                for (int c = 0; c < 6; c++) b(6 * k + c, 0) = v[c];
            }
            startKept = true;
            bool singular = false;
            CMatrix_MxN* x = start.Solve(b, &singular);
            const bool solved = x && !singular && finite(x);
            if (!solved) PH_Log("joint chain: singular velocity system, its velocities kept", i);
            // The new velocities first, then the move with them: moving with the velocities of
            // before the solve (explicit Euler) feeds energy into every swing. The forces' part of
            // the move is the exact one of the sub-step (half their change of velocity): moved by
            // all of it, the weight's potential at the sub-step's end swung by dt F.v / 2 about
            // what the step keeps, and a chain whipping up measured more energy than it started with.
            for (int k = 0; k < head->nObjs; k++) {
                CPhysicObject* o = head->Objs[k];
                if (immovable(o)) continue;
                o->Sleeping = false;
                if (solved) {
                    o->Omega.Init(x->data[6 * k], x->data[6 * k + 1], x->data[6 * k + 2]);
                    o->Velocity.Init(x->data[6 * k + 3], x->data[6 * k + 4], x->data[6 * k + 5]);
                }
                if (o->LinkFriction > 0.0f) o->Omega = vscale(o->Omega, std::fmax(0.0f, 1.0f - o->LinkFriction * dt));
                o->Position = vadd(o->Position, vscale(vsub(o->Velocity, vscale(force(o), 0.5f * dt * o->InvMass)), dt));
                IntegrateOrientation(o->Q, o->Omega, dt);
            }
            delete x;
        } else {
            for (int k = 0; k < head->nObjs; k++) {
                CPhysicObject* o = head->Objs[k];
                if (immovable(o)) continue;
                CVector L, F;
                momentum(o, L, F);
                o->PrevPosition = o->Position;
                o->PrevVelocity = o->Velocity;
                o->PrevOmega = o->Omega;
                o->PrevQ = o->Q;
                o->Velocity = vscale(vadd(vscale(o->Velocity, o->Mass), vscale(F, dt)), o->InvMass);
                o->Position = vadd(o->Position, vscale(vsub(o->Velocity, vscale(F, 0.5f * dt * o->InvMass)), dt));
                o->Predicted = o->Position;
                if (o->AwakeCount < StaticDetermination) o->AwakeCount = StaticDetermination;
                o->Omega = vmulPoint(L, o->InertiaInvWorld);
                IntegrateOrientation(o->Q, o->Omega, dt);
                o->LastVelocity = o->Velocity;
                o->LastQ = o->Q;
                o->LastOmega = o->Omega;
                o->Displacement = vsub(o->Position, o->PrevPosition);
            }
        }

        // New matrices, then the position correction.
        b.Zero();
        for (int k = 0; k < head->nObjs; k++) {
            CPhysicObject* o = head->Objs[k];
            if (immovable(o)) continue;
            PlaceBodyMatrices(o);
        }
        if (head->RelaxPositions == 0) {
            CMatrix_MxN bv;
            bv.Init(N, 1);
            for (CPhysicJoint* r = head; r; r = r->Next) {
                if (!holds(r)) continue;
                const CVector drift = vsub(separation(r), startSeparation[(size_t)r->Index]);
                const int row = base + head->RowStart[r->Index];
                bv(row, 0) = drift.x;
                bv(row + 1, 0) = drift.y;
                bv(row + 2, 0) = drift.z;
            }
            for (CPhysicJoint* r = head; r; r = r->Next) {
                const CVector P1 = vadd(r->Obj1->Position, vmulPoint(r->Anchor1, r->Obj1->Orientation));
                CVector e;
                if (r->TwoBodies()) {
                    const CVector P2 = vadd(r->Obj2->Position, vmulPoint(r->Anchor2, r->Obj2->Orientation));
                    e = vsub(P2, P1);
                    if (r->Type == JOINT_SPRING) e = vscale(e, f_abs(r->Stretch * r->Stiffness));
                } else if (r->Type == JOINT_FIXED_SPRING) {
                    e = vscale(vsub(P1, r->Point),
                               (50.0f / (float)CurrentIterations) * (r->Stiffness * 0.02f * r->Stretch));
                } else {
                    e = vsub(r->Point, P1);
                }
                const int row = base + head->RowStart[r->Index];
                b(row, 0) = e.x;
                b(row + 1, 0) = e.y;
                b(row + 2, 0) = e.z;
            }
            for (int k = 0; k < head->nObjs; k++) fixedBodies[k] = immovable(head->Objs[k]);
            end.Build(head, fixedBodies);
            // The bodies move along the joints' directions of the sub-step's start (their rows
            // measure the error where the bodies are now): the part of the move that undoes the
            // drift of the sub-step's straight step then turns the velocities with it, so that a
            // body swinging or spinning about a joint keeps its speed (a hinged door kept 57 % of
            // its spin after 200 s, the straight step shaving it at every sub-step).
            if (startKept && !end.TakeColumns(start)) startKept = false;
            bool singular = false;
            CMatrix_MxN* x = end.Solve(b, &singular);
            CMatrix_MxN* xv = nullptr;
            if (!x || singular || !finite(x)) {
                PH_Log("joint chain: singular position system, no correction this sub-step", i);
            } else {
                if (startKept && dt > 0.0f) {
                    bool vSingular = false;
                    xv = end.Solve(bv, &vSingular);
                    if (xv && (vSingular || !finite(xv))) {
                        delete xv;
                        xv = nullptr;
                    }
                }
                for (int k = 0; k < head->nObjs; k++) {
                    CPhysicObject* o = head->Objs[k];
                    if (immovable(o) || o->nContacts != 0) continue;
                    o->Position = vadd(o->Position, vmake(x->data[6 * k + 3], x->data[6 * k + 4], x->data[6 * k + 5]));
                    IntegrateOrientation(o->Q, vmake(x->data[6 * k], x->data[6 * k + 1], x->data[6 * k + 2]), 1.0f);
                    if (!xv) continue;
                    o->Velocity = vadd(o->Velocity, vscale(vmake(xv->data[6 * k + 3], xv->data[6 * k + 4], xv->data[6 * k + 5]), 1.0f / dt));
                    o->Omega = vadd(o->Omega, vscale(vmake(xv->data[6 * k], xv->data[6 * k + 1], xv->data[6 * k + 2]), 1.0f / dt));
                }
            }
            delete x;
            delete xv;
            // The joints do no work: what the sub-step's motion keeps beyond the start and the
            // forces' work (twice) is taken off the velocities of the bodies the correction moved.
            // The turn of the velocities lengthens them (by the square of its angle, and much
            // more in a fast chain at a long sub-step), which fed energy into the chain.
            float work = 0.0f, moved = 0.0f;
            for (int k = 0; k < head->nObjs; k++) {
                const CPhysicObject* o = head->Objs[k];
                if (immovable(o)) continue;
                work += 2.0f * (vdot(force(o), vsub(o->Position, startPosition[k])) + dt * vdot(o->Torque, o->Omega));
                if (o->nContacts == 0) moved += o->Mass * o->Velocity.Norme2() + vdot(o->Omega, vmulDir(o->Omega, o->InertiaWorld));
            }
            const float excess = kept() - startKeeps - work;
            if (excess > 0.0f && moved > 0.0f) {
                const float s = std::sqrt(std::fmax(0.0f, moved - excess) / moved);
                for (int k = 0; k < head->nObjs; k++) {
                    CPhysicObject* o = head->Objs[k];
                    if (immovable(o) || o->nContacts != 0) continue;
                    o->Velocity = vscale(o->Velocity, s);
                    o->Omega = vscale(o->Omega, s);
                }
            }
        } else {
            // Relaxation toward the measured lengths; a record whose points coincide has no
            // direction and is skipped.
            for (int pass = 0; pass < 16; pass++)
                for (CPhysicJoint* r = head; r; r = r->Next) {
                    if (r->TwoBodies()) {
                        const CVector d = vsub(r->Obj2->Position, r->Obj1->Position);
                        const float l = len(d);
                        if (l == 0.0f) continue;
                        const CVector c = vscale(d, (l - r->RelaxLength) / 30.0f / l);
                        r->Obj1->Position = vadd(r->Obj1->Position, c);
                        r->Obj2->Position = vsub(r->Obj2->Position, c);
                    } else {
                        const CVector d = vsub(r->Point, r->Obj1->Position);
                        const float l = len(d);
                        if (l == 0.0f) continue;
                        r->Obj1->Position = vadd(r->Obj1->Position, vscale(d, (l - r->RelaxLength) * 0.05f / l));
                    }
                }
        }
        b.Free();
    }
    for (int k = 0; k < head->nObjs; k++) {
        CPhysicObject* o = head->Objs[k];
        if (o == &FIXED) continue;
        o->Touched.store(0, std::memory_order_relaxed);
        if (immovable(o) || o->PushAdds) continue;
        // At rest when slow and not speeding up: a pendulum at the top of its swing is slow but
        // still accelerated (by more than a twentieth of gravity).
        const float still = std::fmax(0.05f * f_abs(Gravity) * dt, 1e-4f);
        if (len(o->Velocity) <= 0.01f && len(o->Omega) <= 0.01f && len(vsub(o->Velocity, before[k])) <= still) {
            if (o->AwakeCount > 0) o->AwakeCount--;
            else o->Sleeping = true;
        } else if (o->AwakeCount < StaticDetermination) {
            // A moving body is granted its resting sub-steps again, as the step grants free bodies.
            o->AwakeCount = StaticDetermination;
        }
    }
}
