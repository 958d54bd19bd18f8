/*
 * Tries a displacement on a rigid body first and simulates only when the displaced body touches
 * its surroundings. Nearby scene geometry is merged into one mesh in world coordinates, the body
 * is tested against it, and the resulting pose is copied back into the object's Coo and Rot.
 * Derived data has a fixed order: place turns Position and Q into matrices, then Calc turns those
 * into mesh positions, and both must run again after a pose change and before a collision test.
 * The cached body and its index outlive a call, while the physics world and the merged mesh last
 * for one.
 */
#include "modelling/physicmoves.h"

#include "collision/bspvolumic.h"
#include "collision/collisionmesh.h"
#include "core/framestate.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/pointcloudhooks.h"
#include "physics/physic.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

int selected_temp_fastworld = -1;
CPhysicObject* op_temp_fastworld = nullptr;

namespace {

// 180 / pi, for angles that come back in radians while Rot holds degrees.
const float DEGREES = 57.2957763671875f;

CVector rotated(const CVector& v, const CMatrix& R) { return vmulDir(v, R); }

CMatrix transposed(const CMatrix& M)
{
    CMatrix T;
    T.Transpose(M);
    return T;
}

// The body's matrices and world inertia from its orientation and position.
void place(CPhysicObject* b)
{
    const CMatrix R = b->ActualOrientationMatrix();
    b->Orientation = R;
    b->World = R;
    b->World.Translation(b->Position);
    const CMatrix Rt = transposed(R);
    // Vectors are rows here (v * M), so Rt takes a world vector into the body's frame, the body
    // inertia acts there, and R brings the result back.
    b->InertiaInvWorld = Rt * b->InertiaInv * R;
    b->InertiaWorld = Rt * b->Inertia * R;
}

// q + h (w (x) q), normalised.
CQuaternion turn(const CQuaternion& q, const CVector& w, float h)
{
    const float dw = -w.x * q.x - w.y * q.y - w.z * q.z;
    const float dx = w.x * q.w + w.y * q.z - w.z * q.y;
    const float dy = -w.x * q.z + w.y * q.w + w.z * q.x;
    const float dz = w.x * q.y - w.y * q.x + w.z * q.w;
    CQuaternion r;
    r.Init(q.w + h * dw, q.x + h * dx, q.y + h * dy, q.z + h * dz);
    r.Normalise();
    return r;
}

}  // namespace

int inter(CObject3D* a, CObject3D* b)
{
    // The box holds a minimum and maximum pair per axis; one axis with a gap is enough to keep the
    // boxes apart.
    const float *p = a->Rare->BoxMinMax, *q = b->Rare->BoxMinMax;
    for (int k = 0; k < 3; k++)
        if (p[2 * k] > q[2 * k + 1] || q[2 * k] > p[2 * k + 1]) return 0;
    return 1;
}

// Reads World and Orientation as place left them, so place has to run first.
void Calc(CPhysicObject* body)
{
    CObject3D* m = body->Mesh;
    if (!m) return;
    m->Calculate(&body->World, &body->Orientation);
    for (int j = 0; j < m->nFaces; j++) {
        CFace& f = m->Faces[j];
        const CVector &a = m->Vertices[f.v0].Calc, &b = m->Vertices[f.v1].Calc, &c = m->Vertices[f.v2].Calc;
        // The face centre is spread over two fields: x and y in mp0, z in mp1.x.
        f.mp0.x = (a.x + b.x + c.x) * 0.333333343f;
        f.mp0.y = (a.y + b.y + c.y) * 0.333333343f;
        f.mp1.x = (a.z + b.z + c.z) * 0.333333343f;
    }
}

CPhysicObject* AddProp(CPhysic* world, CObject3D* object)
{
    CPhysicObject* b = new CPhysicObject;
    b->nContacts = 0;
    b->Sleeping = false;
    // This clears the face tags of the caller's object itself, not of the copy made below.
    for (int j = 0; j < object->nFaces; j++) object->Faces[j].tag = 0;
    CPOBGenerator gen;
    b->Pob = gen.POBFrom2(object, 0, 0);
    b->IsAFullMesh();
    CObject3D* copy = object->nFaces >= 5001 && ReModelizeObjectTriangulate ? ReModelizeObjectTriangulate(object, 15, 0, 0)
                                                                            : nullptr;
    // Covers a smaller object, an absent remeshing hook and a hook that returned null.
    if (!copy) copy = object->Duplicate2();
    // The body's matrices carry the placement, so the copy keeps none of its own.
    copy->Coo.Init(0, 0, 0);
    copy->Rot.Init(0, 0, 0);
    copy->CalculateSphereFaceOnCoef1();
    b->Mesh = copy;
    const float r = object->CalculateRadius();
    object->Radius = r;
    // Volume of the bounding sphere, 4/3 pi r cubed, not of the mesh.
    object->Volume = 4.1887903f * r * r * r;
    b->InitRadius(r);
    b->SetMass(1);
    b->SetRestitution(0);
    b->Reset();
    b->InertiaTensor();
    b->Position = object->Coo;
    b->Orientation.Id();
    b->Velocity.Init(0, 0, 0);
    b->Force.Init(0, 0, 0);
    b->Torque.Init(0, 0, 0);
    b->Omega.Init(0, 0, 0);
    b->Q.Id();
    b->LastQ.Id();
    b->PrevQ.Id();
    b->Q.SetEuler(object->Rot.x, object->Rot.y, object->Rot.z);
    b->Moving = 1;
    world->addTemporary(b);
    return b;
}

void DelProp(CPhysicObject* body)
{
    if (!body) return;
    if (body->Mesh) ReleaseObject(body->Mesh);
    body->Mesh = nullptr;
    delete body;  // its box tree, sphere tree and partition go with it
}

void FreePhysicCollisionFastWorld()
{
    DelProp(op_temp_fastworld);
    op_temp_fastworld = nullptr;
    selected_temp_fastworld = -1;
}

void MoveSelectedADDPhi(float dx, float dy, float dz)
{
    const int n = Scene.CurrentWorldObject;
    if (n < 0 || n >= Scene.NbAddedObjects || n >= SCENE_OBJECTS || !Scene.AddedObjects[n]) return;
    CVector d = vmake(dx, dy, dz);
    PhysicCollisionFastWorld(&Scene, n, d);
}

void PhysicCollisionFastWorld(ZOR* scene, int added, CVector& d)
{
    if (!scene || added < 0 || added >= scene->NbAddedObjects || added >= SCENE_OBJECTS || !scene->AddedObjects[added])
        return;
    scene->Boxes();
    CObject3D* O = scene->AddedObjects[added];
    const float r = O->Radius;
    const float h = 1.5f * r;
    // Written after Boxes so that inter tests this cube: radius 2 at x = 10 gives h = 3 and a
    // range of 7 to 13.
    O->Rare->BoxMinMax[0] = O->Coo.x - h;
    O->Rare->BoxMinMax[1] = O->Coo.x + h;
    O->Rare->BoxMinMax[2] = O->Coo.y - h;
    O->Rare->BoxMinMax[3] = O->Coo.y + h;
    O->Rare->BoxMinMax[4] = O->Coo.z - h;
    O->Rare->BoxMinMax[5] = O->Coo.z + h;

    // The geometry near the object, in world positions.
    long long nv = 0, nf = 0;
    auto mark = [&](CObject3D* o) {
        // LinkDepth serves as a scratch flag that the two merging loops below read back; the
        // totals size the generator.
        o->Rare->LinkDepth = inter(o, O);
        if (o->Rare->LinkDepth) {
            nv += o->nVertices;
            nf += o->nFaces;
        }
    };
    for (int i = 0; i < scene->NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (scene->WorldObjects[i]) mark(scene->WorldObjects[i]);
    for (int i = 0; i < scene->NbAddedObjects && i < SCENE_OBJECTS; i++)
        if (i != added && scene->AddedObjects[i]) mark(scene->AddedObjects[i]);
    // The totals are 64-bit and clamped to the largest int before the casts, with 1000 spare
    // entries when there is room.
    CGenerator* gen = new CGenerator((int)std::min(nv + 1000, 0x7fffffffLL), (int)std::min(nf + 1000, 0x7fffffffLL));
    for (int i = 0; i < gen->nVerticesMax; i++) gen->Vertices[i].group = 0;
    for (int i = 0; i < scene->NbWorldObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = scene->WorldObjects[i];
        if (!o || !o->Rare->LinkDepth) continue;
        o->Calculate();
        // An object of another kind than 0 is seen from inside: added with its faces turned.
        if (o->Status) o->InverseOrientation();
        gen->AddCalc(o);
        // Turned back at once, so the scene object keeps its own facing.
        if (o->Status) o->InverseOrientation();
    }
    for (int i = 0; i < scene->NbAddedObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = scene->AddedObjects[i];
        if (i == added || !o || !o->Rare->LinkDepth) continue;
        o->Calculate();
        gen->AddCalc(o);
    }
    CObject3D* M = gen->pResObjet();
    delete gen;
    // The merged vertices are already world positions, so a placement here would move them twice.
    M->Coo.Init(0, 0, 0);
    M->Rot.Init(0, 0, 0);
    M->CalculateNormals(-1);
    M->CalculateSphereFaceOnCoef1();
    M->Modified = 1;

    CPhysic* W = new CPhysic;
    W->Reset();
    // With no face nearby mesh stays null and the direct move is kept.
    CCollisionMesh* mesh = M->nFaces > 0 ? W->AddMesh(M, 0.5f, 0.1f, 9) : nullptr;
    W->SetIterations(10);
    W->SetGravity(9.81f);
    W->SetApproximateTimeCollision(PHYSIC_APPROXIMATION != 0);
    W->setNormalStabilization();
    W->disableScaleTime();
    W->setScaleTimeMul(1.0f);
    W->enableEvents();
    W->setStaticDeterminationMethod(1);
    W->Init();

    CPhysicObject* body;
    if (selected_temp_fastworld == added && op_temp_fastworld) {
        body = op_temp_fastworld;
        // Only the pose is refreshed; Velocity and Omega carry over from the previous push.
        body->Position = O->Coo;
        body->Q.SetEuler(O->Rot.x, O->Rot.y, O->Rot.z);
        W->addTemporary(body);
    } else {
        FreePhysicCollisionFastWorld();
        body = AddProp(W, O);
        op_temp_fastworld = body;
    }
    selected_temp_fastworld = added;
    const int slot = W->IndexProp(body);
    body->Force = d;
    if (mesh) mesh->Actualise(1);

    // The direct move, kept when it touches nothing.
    const CVector start = body->Position;
    body->Position = vadd(start, d);
    place(body);
    Calc(body);
    if (mesh && slot >= 0 && W->IsObjCollidingMesh(slot, mesh, 0, 0)) {
        // Back to the start for 50 steps of 0.02. Position advances before Velocity, so a fresh
        // body with no contact would cover 0.0004 * 1225 = 0.49 of d in all.
        body->Position = start;
        for (int step = 0; step < 50; step++) {
            place(body);
            Calc(body);
            // A reference, not a copy: the spin update below uses the inertia of the old
            // orientation, the contact response that of the new one after place.
            const CMatrix& K = body->InertiaInvWorld;
            const CVector p0 = body->Position;
            const CQuaternion q0 = body->Q;
            body->Position = vadd(body->Position, vscale(body->Velocity, 0.02f));
            body->Velocity = vadd(body->Velocity, vscale(body->Force, 0.02f * body->InvMass));
            // Half of the 0.02 step, since a quaternion's rate of change is half the product of
            // spin and orientation.
            body->Q = turn(body->Q, body->Omega, 0.01f);
            body->Omega = vadd(body->Omega, vscale(rotated(body->Torque, K), 0.02f));
            CVector delta = vsub(body->Position, p0);
            const float L = std::sqrt(vdot(delta, delta));
            // The last step's force and torque have been used; what the contacts add from here
            // acts in the next step.
            body->Torque.Init(0, 0, 0);
            body->Force = d;
            place(body);
            Calc(body);
            W->Contacts[0].Free();
            if (W->IsObjCollidingMesh(slot, mesh, 1, 0) == 1) {
                const int count = W->Contacts[0].count;
                for (CElement<CContactPoint>* e = W->Contacts[0].first; e; e = e->next) {
                    const CVector n = e->data.normal;
                    const float along = vdot(n, delta);
                    // Removes the part of the motion that goes into the surface, leaving the
                    // slide: (1, -1, 0) against normal (0, 1, 0) becomes (1, 0, 0). Later contacts
                    // work on the reduced motion.
                    if (along < 0) delta = vsub(delta, vscale(n, along));
                    const CVector q = vsub(e->data.point, body->Position);
                    const float v = vdot(n, vadd(body->Velocity, vcross(body->Omega, q)));
                    // Only a point still approaching the surface gets a response.
                    if (v < 0 && count > 0) {
                        const float denom = vdot(n, n) * body->InvMass + vdot(n, vcross(rotated(vcross(q, n), K), q));
                        if (denom != 0 && std::isfinite(denom)) {
                            // 1.5 times the stopping impulse, so a lone contact leaves at half its
                            // approach speed. With v = -2 and denom = 1, j is 3 and the force 150,
                            // which over 0.02 changes the speed by 3, to +1. Dividing by count
                            // shares the response among the contacts.
                            const float j = -1.5f * v / denom;
                            const CVector force = vscale(n, j / ((float)count * 0.02f));
                            body->Force = vadd(body->Force, force);
                            body->Torque = vadd(body->Torque, vcross(q, force));
                        }
                    }
                }
                // The share of the step's length that survived the sliding; a step too short to
                // divide by counts as whole.
                const float ratio = L < SMALLF ? 1.0f : std::min(std::sqrt(vdot(delta, delta)) / L, 1.0f);
                // Runs from 4/7 when the motion was fully blocked to 1 when none was lost; the
                // slide above keeps 0.707, so t is about 0.87.
                const float t = 4.0f / 7.0f + 3.0f / 7.0f * ratio;
                body->Position = vadd(p0, vscale(delta, t));
                CQuaternion blended;
                // Turns the body by the same fraction as it moves; the result goes through a
                // separate quaternion because body->Q is an input.
                blended.Slerp(&q0, &body->Q, t);
                body->Q = blended;
                W->Contacts[0].Free();
            }
        }
    }
    // The last blend changed the pose after the matrices were built, and Eulers reads Orientation.
    place(body);
    float x, y, z;
    body->Orientation.Eulers(&x, &y, &z);
    O->Rot.Init(x * DEGREES, y * DEGREES, z * DEGREES);
    O->Coo = body->Position;
    O->Modified = 1;

    // Taken out before the world is torn down, because op_temp_fastworld keeps this body for the
    // next push.
    W->delTemporary(body);
    W->Reset();
    W->Free();
    W->KillTHs();
    delete W;
    ReleaseObject(M);
}
