// Bodies of added objects ("props"), of clones and of impostors: their construction, their
// removal from the environments, and the built-ins that read and drive them.
#include "scriptlib/physics_env.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "collision/collisionmesh.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "modelling/physicmoves.h"
#include "physics/physic.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/generic.h"
#include "script/variable.h"
#include "scriptlib/physics_internal.h"
#include "scriptlib/runservices.h"

using namespace physicsbuiltins;

namespace {



// Tries the body's own Index first, and trusts it only if that table entry really is this body,
// since the index may belong to another world. Otherwise IndexProp searches. A null world or body
// counts as not held.
bool holds(const CPhysic* w, const CPhysicObject* b) {
    if (!w || !b) return false;
    if (b->Index >= 0 && b->Index < w->nObjects && w->Objects[b->Index] == b) return true;
    return w->IndexProp(const_cast<CPhysicObject*>(b)) >= 0;
}

// Clears the previous and last velocities along with the current ones, so a new body carries no
// leftover motion into its first step. Position and orientation are not touched.
void zeroMotion(CPhysicObject* b) {
    const CVector o = vec(0, 0, 0);
    b->Velocity = b->PrevVelocity = b->LastVelocity = o;
    b->Force = b->AngularAcceleration = b->Torque = o;
    b->Push = b->PushPoint = o;
    b->Omega = b->PrevOmega = b->LastOmega = o;
}

// The sphere partition of a body's mesh: by VALUE_SPHERE_PARTITION, else by the face count.
void partition(CPhysicObject* b, CObject3D* mesh) {
    // A negative setting means automatic: 32 faces give 3 cells, 33 give 4. Larger settings are
    // capped at 4, and 0 creates no partition at all.
    int cells = VALUE_SPHERE_PARTITION;
    if (cells < 0) cells = mesh->nFaces <= 32 ? 3 : 4;
    if (cells > 4) cells = 4;
    if (cells > 0) b->Partition = mesh->CreateSpherePartition(cells);
}

// A MASSADDENV of zero or more gives every body the same mass whatever its size. Otherwise the
// mass grows with the square root of the volume: a volume of 100 weighs 10 times the two factors,
// not 100 times. A volume of zero or less gives mass 0.
float bodyMass(float volume) {
    if (MASSADDENV >= 0.0f) return MASSADDENV * MUL_MASS_SECONDARY;
    return volume > 0.0f ? K_MUL_MASS * MUL_MASS_SECONDARY * std::sqrt(volume) : 0.0f;
}

// A body of a clone or impostor record: box tree of a copy of its shape object, the kind, radius
// and volume of the shape, the mass and the record's placement. The scene's objects are not
// changed (their face tags and radii are part of the scene file).
CPhysicObject* recordBody(ZOR* z, int source, const CVector& position, const CVector& rotation, int kind) {
    CObject3D* A = z->AddedObjects[source];
    CObject3D* S = A;
    // The shape comes from the linked source when the record names an impostor. Only one link is
    // followed, and the low-detail mesh is then taken if the setting asks for it and one exists.
    if (isAdded(z, A->ImpostorIndex)) S = z->AddedObjects[A->ImpostorIndex];
    if (ACTIVATE_LOD_FOR_PHYSIC && S->Lod) S = S->Lod;
    S->awake();
    CPhysicObject* b = new CPhysicObject;
    b->nAnchorDirs = 0;
    b->Jointed = false;
    CObject3D* C = S->Duplicate2();
    for (int i = 0; i < C->nFaces; i++) C->Faces[i].tag = 0;
    CPOBGenerator gen;
    b->Pob = gen.POBFrom2(C, 0, 0);
    // Kinds 2 and 3 collide with the mesh itself, so the body keeps the copy and ReleaseEnvBody
    // frees it later. For the other kinds the copy is needed only until the tree, radius and
    // volume have been computed.
    const bool keepsMesh = kind == 2 || kind == 3;
    if (kind == 0) b->IsAPob();
    else if (kind == 1) b->IsASphere();
    else if (kind == 2) b->IsAMesh();
    else if (kind == 3) b->IsAFullMesh();
    if (keepsMesh) {
        C->CalculateSphereFaceOnCoef1();
        b->Mesh = C;
        partition(b, C);
    }
    const float r = C->CalculateRadius(), V = C->CalculateVolum();
    C->Radius = r;
    C->Volume = V;
    b->InitRadius(r);
    // Mass and restitution are set before Reset and InertiaTensor, the order the setMass helper
    // also follows.
    b->SetMass(bodyMass(V));
    b->SetRestitution(OBJ_RESPONSE);
    b->Reset();
    b->InertiaTensor();
    b->Position = position;
    zeroMotion(b);
    b->Q.Id();
    b->LastQ.Id();
    b->PrevQ.Id();
    // A new body starts at rest; a script wakes it later through one of the dynamic, force or
    // velocity built-ins.
    b->Sleeping = true;
    b->Q.SetEuler(rotation.x, rotation.y, rotation.z);
    b->AwakeCount = 10;
    b->Friction = OBJ_FRICTION;
    // Must stay after the radius and volume have been read from the copy, and must skip the mesh
    // kinds, whose body still points to it.
    if (!keepsMesh) DeleteSceneMesh(C);
    return b;
}

// The check keeps a body from being listed twice in the same world. A null world is ignored.
void addToWorld(CPhysic* w, CPhysicObject* b) {
    if (w && !holds(w, b)) w->addTemporary(b);
}

// ---------------------------------------------------------------- argument checks

// The prop of argument k (reported as the common rules say, null then), its environment waited for.
CPhysicObject* propArg(const char* fn, const Variable* a, int k = 0) {
    ZOR* z = ActualScene;
    const int n = a[k].intValue;
    if (n < 0) {
        ScriptRuntimeError(fn, NEGATIVE);
        return nullptr;
    }
    // The range test comes first so that the table is not read out of bounds. An index past the
    // table and an empty slot give the same message.
    if (n >= SCENE_OBJECTS || !z->AddedPhysicBodies[n]) {
        ScriptRuntimeError(fn, NOT_INIT);
        return nullptr;
    }
    // A prop records the environment it was added to, so one wait is enough. Clones and impostors
    // keep no such record and go through waitHolders.
    WaitEnvPhysic(z, z->AddedPhysicSlot[n]);
    return z->AddedPhysicBodies[n];
}

// Waits for every environment of the scene that holds body b.
void waitHolders(ZOR* z, const CPhysicObject* b) {
    for (int e = 0; e < PHYSIC_ENVIRONMENTS; e++)
        if (holds(z->EnvPhysic[e], b)) WaitEnvPhysic(z, e);
}

CPhysicObject* cloneArg(const char* fn, const Variable* a, int k = 0) {
    ZOR* z = ActualScene;
    const int n = a[k].intValue;
    if (n < 0) {
        ScriptRuntimeError(fn, NEGATIVE);
        return nullptr;
    }
    // All three tests are needed in this order: the index has to be below both the table size and
    // the number of prepared clones before the entry may be read.
    if (n >= PHYSIC_CLONES || n >= z->ClonesPrepared || !z->Clones[n].Physics) {
        ScriptRuntimeError(fn, NOT_INIT);
        return nullptr;
    }
    waitHolders(z, z->Clones[n].Physics);
    return z->Clones[n].Physics;
}

// Returns the record rather than the body, so that the delete built-in can store the final
// placement in it. The body is guaranteed to be non-null when the record is returned.
ImpostorProperties* impostorArg(const char* fn, const Variable* a, int k = 0) {
    ZOR* z = ActualScene;
    const int n = a[k].intValue;
    if (n < 0) {
        ScriptRuntimeError(fn, NEGATIVE);
        return nullptr;
    }
    if (n >= SCENE_OBJECTS || !z->ImpostorProps[n] || !z->ImpostorProps[n]->Body) {
        ScriptRuntimeError(fn, NOT_INIT);
        return nullptr;
    }
    waitHolders(z, z->ImpostorProps[n]->Body);
    return z->ImpostorProps[n];
}

// ---------------------------------------------------------------- shared body operations

void statique(CPhysicObject* b) {
    // Puts the body to sleep and drops its linear and angular velocity. Force and PushPoint keep
    // their values.
    b->Sleeping = true;
    b->Velocity = b->Omega = vec(0, 0, 0);
}

// Wakes the body without setting a force. With stopped false it goes on with the velocities it
// had, which is how impostors use it.
void dynamicNoGravity(CPhysicObject* b, bool stopped) {
    b->Sleeping = false;
    b->AwakeCount = STATIC_METHOD_VALUE;
    if (stopped) b->Velocity = b->Omega = vec(0, 0, 0);
}

// The force points along positive y and equals mass times 9.81, so a mass of 2 gets 19.62. The
// countdown goes into AwakeCount; stopped decides whether old velocities are dropped.
void dynamic(CPhysicObject* b, const CVector& forcePoint, bool stopped, int countdown) {
    b->Force = vec(0, b->Mass * 9.81f, 0);
    b->PushPoint = forcePoint;
    if (stopped) b->Velocity = b->Omega = vec(0, 0, 0);
    b->Sleeping = false;
    b->AwakeCount = countdown;
}

void dynamicPush(CPhysicObject* b, float x, float y, float z) {
    CVector d = vec(x, y, z);
    // The vector's length counts here, in multiples of mass times 9.81: mass 2 with (0, 3, 0)
    // gives 58.86 along y. The force must therefore be computed before Normalise reduces the
    // vector to a direction.
    b->Force = vec(d.x * b->Mass * 9.81f, d.y * b->Mass * 9.81f, d.z * b->Mass * 9.81f);
    d.Normalise();
    // The push is applied at the point one radius behind the centre, opposite to the direction of
    // the force, so a push along +y acts at the bottom of the body.
    b->PushPoint = vec(b->Position.x - d.x * b->Radius, b->Position.y - d.y * b->Radius, b->Position.z - d.z * b->Radius);
    b->Sleeping = false;
    b->AwakeCount = STATIC_METHOD_VALUE;
}

// The vector is multiplied by the mass, so it acts as an acceleration: 3 on a mass of 2 becomes a
// force of 6. The body is woken and keeps its current velocities.
void setForce(CPhysicObject* b, const CVector& f, const CVector& point) {
    b->Sleeping = false;
    b->Force = vec(f.x * b->Mass, f.y * b->Mass, f.z * b->Mass);
    b->PushPoint = point;
    b->AwakeCount = STATIC_METHOD_VALUE;
}

void setMass(CPhysicObject* b, float m) {
    // The script's value is scaled by K_MUL_MASS, whereas the mass getters return the body's Mass
    // with no scaling back.
    b->SetMass(m * K_MUL_MASS);
    // Changing the mass also puts the restitution back to OBJ_RESPONSE. A script that wants its
    // own restitution has to set the mass first and the restitution after it.
    b->SetRestitution(OBJ_RESPONSE);
    b->Reset();
    b->InertiaTensor();
}

// Reset and InertiaTensor are run again after the change, as when the body was built.
void setRestitution(CPhysicObject* b, float r) {
    b->SetRestitution(r);
    b->Reset();
    b->InertiaTensor();
}

int getPlacement(CPhysicObject* b, const Variable* a) {
    // Position and angles come from one matrix and so belong to the same moment. The return value
    // tells whether the body sleeps (1) or moves (0), not whether the call succeeded; failures
    // were answered with -1 before this.
    const CMatrix m = b->ActualMatrix();
    putVector(a[1], m.getTranslation());
    putVector(a[2], eulersDegrees(m));
    return b->Sleeping ? 1 : 0;
}

// Body b out of environment env's world (waited for); its matrix then, false when the world does
// not hold it.
bool takeOut(ZOR* z, int env, CPhysicObject* b, CMatrix* m) {
    // The matrix is written only when true is returned. The body leaves the world but is not
    // freed, so the caller still owns it.
    CPhysic* w = EnvWorld(z, env);
    if (!w) return false;
    WaitEnvPhysic(z, env);
    if (!holds(w, b)) return false;
    *m = b->ActualMatrix();
    w->delTemporary(b);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- body builders

void ReleaseEnvBody(ZOR* z, CPhysicObject*& body) {
    // Takes the pointer by reference so that the table entry or record field itself becomes null
    // and cannot be used after the delete. A null body is a no-op, which lets the builders call
    // this without checking.
    if (!body) return;
    for (int e = 0; e < PHYSIC_ENVIRONMENTS; e++) {
        CPhysic* w = z->EnvPhysic[e];
        if (!w) continue;
        // Waiting comes before the membership test and the removal, so neither runs while a step
        // is working on that world. All environments are visited because a body may be held by
        // more than one.
        WaitEnvPhysic(z, e);
        if (holds(w, body)) w->delTemporary(body);
    }
    DeleteSceneMesh(body->Mesh);
    delete body;
    body = nullptr;
}

void addaddedtoenv(ZOR* z, int env, int n) {
    CPhysic* w = EnvWorld(z, env);
    // A missing world or an invalid index ends the call without a message; the built-in that calls
    // this reports the index itself.
    if (!w || !isAdded(z, n)) return;
    WaitEnvPhysic(z, env);
    CObject3D* O = z->AddedObjects[n];
    CObject3D* S = O;
    // An impostor lends only its placement. The shape is its source's mesh, or the source's
    // low-detail mesh when that setting is on.
    if (isAdded(z, O->ImpostorIndex)) {
        CObject3D* M = z->AddedObjects[O->ImpostorIndex];
        S = ACTIVATE_LOD_FOR_PHYSIC && M->Lod ? M->Lod : M;
    } else if (ACTIVATE_LOD_FOR_PHYSIC && O->Lod) {
        S = O->Lod;
    }
    CObject3D* C = S->Duplicate2();
    C->awake();
    // The copy may come from a source that stands elsewhere, so it is given the placement of
    // object n.
    C->Coo = O->Coo;
    C->Rot = O->Rot;
    // The former body leaves every environment before its slot is reused, so a prop has at most
    // one body, and adding it to a second environment moves it there.
    ReleaseEnvBody(z, z->AddedPhysicBodies[n]);
    CPhysicObject* b = new CPhysicObject;
    z->AddedPhysicBodies[n] = b;
    b->nAnchorDirs = 0;
    b->Jointed = false;
    z->AddedPhysicSlot[n] = env;
    for (int i = 0; i < C->nFaces; i++) C->Faces[i].tag = 0;
    CPOBGenerator gen;
    b->Pob = gen.POBFrom2(C, 0, 0);
    // Without a shape table every prop gets style 0.
    const int style = z->AddedCollisionShape ? z->AddedCollisionShape[n] : 0;
    // These style numbers differ from the kinds of recordBody: here the sphere is 4 and the full
    // mesh 6, there they are 1 and 3. Styles 0 and 4 do not need the mesh after construction.
    const bool keepsMesh = style != 0 && style != 4;
    if (style == 0) b->IsAPob();
    else if (style == 1 || style == 2 || style == 3 || style == 5) b->IsAMesh();
    else if (style == 4) b->IsASphere();
    else if (style == 6) b->IsAFullMesh();
    if (keepsMesh) {
        C->CalculateSphereFaceOnCoef1();
        b->Mesh = C;
        partition(b, C);
    }
    const float r = C->CalculateRadius(), V = C->CalculateVolum();
    C->Radius = r;
    C->Volume = V;
    b->InitRadius(r);
    b->SetMass(bodyMass(V));
    b->SetRestitution(OBJ_RESPONSE);
    b->Reset();
    b->InertiaTensor();
    // Position and rotation are taken from object n, not from the mesh the shape was copied from.
    b->Position = O->Coo;
    zeroMotion(b);
    b->Q.Id();
    b->LastQ.Id();
    b->PrevQ.Id();
    b->Sleeping = true;
    b->Q.SetEuler(O->Rot.x, O->Rot.y, O->Rot.z);
    b->Friction = OBJ_FRICTION;
    // Frees the copy for the styles that did not hand it to b->Mesh; for the others it now belongs
    // to the body.
    if (!keepsMesh) DeleteSceneMesh(C);
    addToWorld(w, b);
}

void addclonetoenv(ZOR* z, int env, int n, int kind) {
    CPhysic* w = EnvWorld(z, env);
    if (!w || n < 0 || n >= PHYSIC_CLONES || n >= z->ClonesPrepared) return;
    InfoClone& r = z->Clones[n];
    // The clone's shape source is checked before the old body is released, so a bad source leaves
    // the existing body in place.
    if (!isAdded(z, r.WO)) return;
    WaitEnvPhysic(z, env);
    ReleaseEnvBody(z, r.Physics);
    // Built from the placement stored in the record, which delPropClone updates. A clone removed
    // and added again thus resumes where it stopped.
    r.Physics = recordBody(z, r.WO, r.Position, r.Rotation, kind);
    addToWorld(w, r.Physics);
}

void addimpostorstoenv(ZOR* z, int env, ImpostorProperties* r, int kind) {
    CPhysic* w = EnvWorld(z, env);
    // As with clones, a null record or a bad source returns before the old body is touched.
    if (!w || !r || !isAdded(z, r->Source)) return;
    WaitEnvPhysic(z, env);
    ReleaseEnvBody(z, r->Body);
    r->Body = recordBody(z, r->Source, r->Position, r->Rotation, kind);
    addToWorld(w, r->Body);
}

// ---------------------------------------------------------------- props in and out

int script_add_prop(Variable* a) {
    ZOR* z = ActualScene;
    const int n = a[1].intValue;
    // An environment without a world answers 0 without a message, whereas a bad object index is
    // reported.
    if (!EnvWorld(z, a[0].intValue)) return 0;
    if (!isAdded(z, n)) return ScriptRuntimeError("addProp", "Number of -Additionnals- is overpassed.");
    addaddedtoenv(z, a[0].intValue, n);
    return 0;
}

int script_del_prop(Variable* a) {
    ZOR* z = ActualScene;
    CPhysicObject* b = propArg("delProp", a, 1);
    if (!b) return -1;
    CMatrix m;
    // A prop that exists but is not held by the named environment is no error: nothing changes and
    // 0 is returned.
    if (!takeOut(z, a[0].intValue, b, &m)) return 0;
    const int n = a[1].intValue;
    CObject3D* o = isAdded(z, n) ? z->AddedObjects[n] : nullptr;
    // Once out of the world the object would lose its simulated placement, so it is copied into
    // Coo and Rot and Placed is cleared. The body stays in AddedPhysicBodies, so the getters still
    // answer, unlike for clones and impostors, whose body is freed on removal.
    if (o && o->Placed != 0) {
        o->Coo = m.getTranslation();
        o->Rot = eulersDegrees(m);
        o->Placed = 0;
    }
    return 0;
}

// ---------------------------------------------------------------- prop getters

#define PROP_OR_FAIL(fn)                    \
    CPhysicObject* b = propArg(fn, a);      \
    if (!b) return -1;

// The macro declares b and leaves with -1 when the argument names no prop, after propArg has
// reported why. From here on b is non-null and its environment has been waited for.
int script_get_prop_position(Variable* a) {
    PROP_OR_FAIL("getPropPosition");
    putVector(a[1], b->Position);
    return 0;
}

int script_get_prop_velocity(Variable* a) {
    PROP_OR_FAIL("getPropVelocity");
    putVector(a[1], b->Velocity);
    return 0;
}

int script_get_prop_angular_velocity(Variable* a) {
    PROP_OR_FAIL("getPropAngularVelocity");
    putVector(a[1], b->Omega);
    return 0;
}

int script_get_prop_force(Variable* a) {
    PROP_OR_FAIL("getPropForce");
    putVector(a[1], b->Force);
    return 0;
}

int script_get_prop_orientation(Variable* a) {
    PROP_OR_FAIL("getPropOrientation");
    // The angles are recomputed from the orientation matrix, in degrees, so they may differ from
    // the ones a script set while describing the same orientation.
    putVector(a[1], eulersDegrees(b->ActualOrientationMatrix()));
    return 0;
}

float script_get_prop_velocity_norm(Variable* a) {
    ZOR* z = ActualScene;
    const int n = a[0].intValue;
    // An empty or too high slot answers -1 quietly, so a script can poll for a body. Only negative
    // indices go on to propArg and are reported. A real norm cannot be negative, so -1 is
    // unambiguous.
    if (n >= 0 && (n >= SCENE_OBJECTS || !z->AddedPhysicBodies[n])) return -1.0f;
    CPhysicObject* b = propArg("getPropVitesseNorm", a);
    return b ? b->Velocity.Norme() : -1.0f;
}

int script_get_prop_matrix(Variable* a) {
    PROP_OR_FAIL("getPropMatrix");
    // A missing array is skipped and the call still returns 0.
    if (a[1].floatData) MatrixToScript(b->ActualMatrix(), a[1].floatData);
    return 0;
}

int script_get_prop_matrix_orientation(Variable* a) {
    PROP_OR_FAIL("getPropMatrixOrientation");
    if (a[1].floatData) MatrixToScript(b->ActualOrientationMatrix(), a[1].floatData);
    return 0;
}

int script_prop_get(Variable* a) {
    PROP_OR_FAIL("propGet");
    return getPlacement(b, a);
}

int script_test_static_prop(Variable* a) {
    PROP_OR_FAIL("testStaticProp");
    return b->Sleeping ? 1 : 0;
}

float script_prop_get_mass(Variable* a) {
    CPhysicObject* b = propArg("propGetMass", a);
    return b ? b->Mass : -1.0f;
}

// ---------------------------------------------------------------- prop setters

int script_set_prop_position(Variable* a) {
    PROP_OR_FAIL("setPropPosition");
    // Writes the position directly, with no collision test, and leaves the velocity and the
    // sleeping state as they are.
    b->Position = argVector(a[1]);
    return 0;
}

int script_set_prop_velocity(Variable* a) {
    PROP_OR_FAIL("setPropVelocity");
    // Does not wake the prop, unlike cloneSetVelocity. propDynamic and propDynamicNoGravity clear
    // the velocity, so a script that wants both has to call them before this.
    b->Velocity = argVector(a[1]);
    return 0;
}

int script_set_prop_angular_velocity(Variable* a) {
    PROP_OR_FAIL("setPropAngularVelocity");
    b->Omega = argVector(a[1]);
    return 0;
}

int script_set_prop_orientation(Variable* a) {
    PROP_OR_FAIL("setPropOrientation");
    const CVector e = argVector(a[1]);
    // Q is put back to the identity first, so the new angles replace the old orientation.
    b->Q.Id();
    b->Q.SetEuler(e.x, e.y, e.z);
    return 0;
}

int script_prop_set_mass(Variable* a) {
    PROP_OR_FAIL("propSetMass");
    // Also resets the restitution, so propSetRestitution has to follow this call.
    setMass(b, a[1].floatValue);
    return 0;
}

int script_prop_set_restitution(Variable* a) {
    PROP_OR_FAIL("propSetRestitution");
    setRestitution(b, a[1].floatValue);
    return 0;
}

int script_prop_statique(Variable* a) {
    PROP_OR_FAIL("propStatique");
    statique(b);
    return 0;
}

int script_prop_dynamic_no_gravity(Variable* a) {
    PROP_OR_FAIL("propDynamicNoGravity");
    dynamicNoGravity(b, true);
    return 0;
}

int script_prop_dynamic(Variable* a) {
    PROP_OR_FAIL("propDynamic");
    // The force acts at the body's centre and any earlier motion is dropped. The countdown is the
    // shared value that script_set_static changes.
    dynamic(b, b->Position, true, STATIC_METHOD_VALUE);
    return 0;
}

int script_prop_dynamic_wait(Variable* a) {
    PROP_OR_FAIL("propDynamicWait");
    // Same as propDynamic, but the script supplies the countdown for this prop only.
    dynamic(b, b->Position, true, a[1].intValue);
    return 0;
}

int script_prop_dynamic_push(Variable* a) {
    PROP_OR_FAIL("propDynamicPush");
    dynamicPush(b, a[1].floatValue, a[2].floatValue, a[3].floatValue);
    return 0;
}

int script_prop_set_force(Variable* a) {
    PROP_OR_FAIL("propSetForce");
    setForce(b, vec(a[1].floatValue, a[2].floatValue, a[3].floatValue), b->Position);
    return 0;
}

int script_set_prop_force(Variable* a) {
    PROP_OR_FAIL("setPropForce");
    const CVector p = argVector(a[1]);
    // The first vector is an offset from the body's position, the second the force. The offset is
    // added as it stands, without the body's rotation: position (1, 2, 3) with offset (0, 1, 0)
    // pushes at (1, 3, 3).
    setForce(b, argVector(a[2]), vec(b->Position.x + p.x, b->Position.y + p.y, b->Position.z + p.z));
    return 0;
}

int script_prop_colliding(Variable* a) {
    PROP_OR_FAIL("propColliding");
    // The script says whether to collide and the field says the opposite: 1 stores 0, and any
    // other value stores 1.
    b->NoCollide = a[1].intValue == 1 ? 0 : 1;
    return 0;
}

int script_prop_fluid(Variable* a) {
    PROP_OR_FAIL("propFluid");
    // Turns the prop into a fluid body with its own viscosity and temperature. The settings shared
    // by the whole environment are set by script_set_env_params_fluid.
    b->Fluid = true;
    b->Viscosity = a[1].floatValue;
    b->Temperature = a[2].floatValue;
    return 0;
}

int script_set_env_params_fluid(Variable* a) {
    ZOR* z = ActualScene;
    CPhysic* w = EnvWorld(z, a[0].intValue);
    if (!w) return ScriptRuntimeError("setEnvParamsFluid", NOT_INIT);
    // The world's values are written only after a running step has ended, so one step does not see
    // a mixture of old and new settings.
    WaitEnvPhysic(z, a[0].intValue);
    w->FluidDrag = a[1].floatValue;
    w->AmbientTemperature = a[2].floatValue;
    w->FluidRange = a[3].floatValue;
    return 0;
}

int script_set_mul_mass(Variable* a) {
    // Enters bodyMass only, when a body is built. Existing bodies keep their mass, and propSetMass
    // does not use this factor.
    MUL_MASS_SECONDARY = a[0].floatValue;
    return 0;
}

int script_set_k_mass(Variable* a) {
    // Used in two places: in bodyMass, when the mass comes from the volume, and in setMass, for
    // masses given by scripts. Bodies already built are not changed.
    K_MUL_MASS = a[0].floatValue;
    return 0;
}

int script_set_static(Variable* a) {
    // Becomes the AwakeCount given by later dynamic and force calls; bodies already awake keep
    // theirs.
    STATIC_METHOD_VALUE = a[0].intValue;
    return 0;
}

// ---------------------------------------------------------------- clone bodies

int script_add_prop_clone(Variable* a) {
    const char* fn = "addPropClone";
    ZOR* z = ActualScene;
    const int n = a[1].intValue;
    if (n < 0) return ScriptRuntimeError(fn, NEGATIVE);
    if (n >= PHYSIC_CLONES) return ScriptRuntimeError(fn, NOT_INIT);
    // An unprepared clone, one of another Type or one whose source is no added object answers -1
    // without a message. The ClonesPrepared test stands first because it guards the read of the
    // entry.
    if (n >= z->ClonesPrepared || z->Clones[n].Type != 2 || !isAdded(z, z->Clones[n].WO)) return -1;
    addclonetoenv(z, a[0].intValue, n, a[2].intValue);
    return 0;
}

int script_del_prop_clone(Variable* a) {
    ZOR* z = ActualScene;
    CPhysicObject* b = cloneArg("delPropClone", a, 1);
    if (!b) return -1;
    CMatrix m;
    // When the named environment does not hold the clone, its body and record are left as they
    // were.
    if (!takeOut(z, a[0].intValue, b, &m)) return 0;
    InfoClone& r = z->Clones[a[1].intValue];
    // The final placement goes into the record before the body is freed, because the next
    // addPropClone builds from it.
    r.Position = m.getTranslation();
    r.Rotation = eulersDegrees(m);
    ReleaseEnvBody(z, r.Physics);
    return 0;
}

#define CLONE_OR_FAIL(fn)                   \
    CPhysicObject* b = cloneArg(fn, a);     \
    if (!b) return -1;

// CLONE_OR_FAIL works like the prop macro: it declares b, or returns -1 once cloneArg has reported
// the problem.
int script_prop_clone_get(Variable* a) {
    CLONE_OR_FAIL("propCloneGet");
    return getPlacement(b, a);
}

int script_test_static_clone(Variable* a) {
    CLONE_OR_FAIL("testStaticClone");
    return b->Sleeping ? 1 : 0;
}

int script_clone_statique(Variable* a) {
    CLONE_OR_FAIL("cloneStatique");
    statique(b);
    return 0;
}

int script_clone_set_velocity(Variable* a) {
    CLONE_OR_FAIL("cloneSetVelocity");
    // Wakes the clone, so the velocity needs no separate dynamic call. AwakeCount is not changed.
    b->Sleeping = false;
    b->Velocity = argVector(a[1]);
    return 0;
}

int script_clone_get_velocity(Variable* a) {
    CLONE_OR_FAIL("cloneGetVelocity");
    putVector(a[1], b->Velocity);
    return 0;
}

int script_clone_set_omega(Variable* a) {
    CLONE_OR_FAIL("cloneSetOmega");
    // Wakes the clone as well; the linear velocity stays as it was.
    b->Sleeping = false;
    b->Omega = argVector(a[1]);
    return 0;
}

int script_clone_get_omega(Variable* a) {
    CLONE_OR_FAIL("cloneGetOmega");
    putVector(a[1], b->Omega);
    return 0;
}

int script_clone_dynamic_no_gravity(Variable* a) {
    CLONE_OR_FAIL("cloneDynamicNoGravity");
    dynamicNoGravity(b, true);
    return 0;
}

int script_clone_dynamic(Variable* a) {
    CLONE_OR_FAIL("cloneDynamic");
    dynamic(b, b->Position, true, STATIC_METHOD_VALUE);
    return 0;
}

int script_clone_set_mass(Variable* a) {
    CLONE_OR_FAIL("cloneSetMass");
    // Resets the restitution too, so cloneSetRestitution belongs after it.
    setMass(b, a[1].floatValue);
    return 0;
}

float script_clone_get_mass(Variable* a) {
    CPhysicObject* b = cloneArg("cloneGetMass", a);
    return b ? b->Mass : -1.0f;
}

int script_clone_set_restitution(Variable* a) {
    CLONE_OR_FAIL("cloneSetRestitution");
    setRestitution(b, a[1].floatValue);
    return 0;
}

int script_clone_dynamic_push(Variable* a) {
    CLONE_OR_FAIL("cloneDynamicPush");
    dynamicPush(b, a[1].floatValue, a[2].floatValue, a[3].floatValue);
    return 0;
}

int script_clone_set_force(Variable* a) {
    CLONE_OR_FAIL("cloneSetForce");
    setForce(b, vec(a[1].floatValue, a[2].floatValue, a[3].floatValue), b->Position);
    return 0;
}

// ---------------------------------------------------------------- impostors

int script_add_prop_impostor(Variable* a) {
    const char* fn = "addPropImpostor";
    ZOR* z = ActualScene;
    const int n = a[1].intValue, add = a[2].intValue;
    if (n < 0) return ScriptRuntimeError(fn, NEGATIVE);
    // Reported with the highest valid slot, which is one less than the table size.
    if (n >= SCENE_OBJECTS) return ScriptOverbounds(fn, n, SCENE_OBJECTS - 1);
    if (!isAdded(z, add)) return ScriptRuntimeError(fn, "Number of -Additionnals- is overpassed.");
    // A record replaced in its slot goes with its body (out of every environment first).
    if (ImpostorProperties*& old = z->ImpostorProps[n]) {
        // The body must leave the worlds before its record is deleted, since the record holds the
        // only pointer used to find it here.
        ReleaseEnvBody(z, old->Body);
        delete old;
        old = nullptr;
    }
    ImpostorProperties* r = new ImpostorProperties;
    z->ImpostorProps[n] = r;
    r->Source = (int16_t)add;
    r->Radius = z->AddedObjects[add]->Radius;
    r->Position = argVector(a[3]);
    r->Rotation = argVector(a[4]);
    // The record is stored before the body is built, so it remains even if the environment has no
    // world and no body could be made.
    addimpostorstoenv(z, a[0].intValue, r, a[5].intValue);
    return 0;
}

int script_del_prop_impostor(Variable* a) {
    ZOR* z = ActualScene;
    ImpostorProperties* r = impostorArg("delPropImpostor", a, 1);
    if (!r) return -1;
    CMatrix m;
    if (!takeOut(z, a[0].intValue, r->Body, &m)) return 0;
    // The record survives with the last placement, while its body is freed and set to null. Other
    // impostor built-ins then report it as not initialised until a new one is added.
    r->Position = m.getTranslation();
    r->Rotation = eulersDegrees(m);
    ReleaseEnvBody(z, r->Body);
    return 0;
}

#define IMPOSTOR_OR_FAIL(fn)                        \
    ImpostorProperties* r = impostorArg(fn, a);     \
    if (!r) return -1;                              \
    CPhysicObject* b = r->Body;

// The macro gives both the record r and its body b; impostorArg has already made sure that neither
// is null.
int script_impostor_get(Variable* a) {
    IMPOSTOR_OR_FAIL("impostorGet");
    return getPlacement(b, a);
}

int script_impostor_statique(Variable* a) {
    IMPOSTOR_OR_FAIL("impostorStatique");
    statique(b);
    return 0;
}

int script_impostor_set_velocity(Variable* a) {
    IMPOSTOR_OR_FAIL("impostorSetVelocity");
    b->Sleeping = false;
    b->Velocity = argVector(a[1]);
    return 0;
}

int script_impostor_get_velocity(Variable* a) {
    IMPOSTOR_OR_FAIL("impostorGetVelocity");
    putVector(a[1], b->Velocity);
    return 0;
}

int script_impostor_set_omega(Variable* a) {
    IMPOSTOR_OR_FAIL("impostorSetOmega");
    b->Sleeping = false;
    b->Omega = argVector(a[1]);
    return 0;
}

int script_impostor_get_omega(Variable* a) {
    IMPOSTOR_OR_FAIL("impostorGetOmega");
    putVector(a[1], b->Omega);
    return 0;
}

int script_impostor_get_infos(Variable* a) {
    IMPOSTOR_OR_FAIL("impostorGetInfos");
    // The string argument by reference: its buffer and the bytes it holds.
    if (!a[1].text || a[1].length <= 0) return 0;
    // Cut to the buffer's size and always terminated, so a short script string receives the
    // beginning of the text.
    std::snprintf(a[1].text, (size_t)a[1].length,
                  "pos: %3.3f %3.3f %3.3f v: %3.3f %3.3f %3.3f w: %3.3f %3.3f %3.3f / %d / m: %3.3f -> %s",
                  (double)b->Position.x, (double)b->Position.y, (double)b->Position.z, (double)b->Velocity.x,
                  (double)b->Velocity.y, (double)b->Velocity.z, (double)b->Omega.x, (double)b->Omega.y,
                  (double)b->Omega.z, b->AwakeCount, (double)b->Mass, b->Sleeping ? "STATIC" : "MOVING");
    return 0;
}

int script_impostor_dynamic_no_gravity(Variable* a) {
    IMPOSTOR_OR_FAIL("impostorDynamicNoGravity");
    // Passes false, so the impostor keeps its velocities, where the prop and clone versions stop
    // the body first.
    dynamicNoGravity(b, false);
    return 0;
}

int script_impostor_dynamic(Variable* a) {
    IMPOSTOR_OR_FAIL("impostorDynamic");
    // The force is applied one unit above the centre instead of at it, and the current velocities
    // are kept.
    dynamic(b, vec(b->Position.x, b->Position.y + 1.0f, b->Position.z), false, STATIC_METHOD_VALUE);
    return 0;
}

int script_impostors_clean(Variable*) {
    ZOR* z = ActualScene;
    // Every body out of the environments that hold it before the records go.
    for (int i = 0; i < SCENE_OBJECTS; i++)
        if (ImpostorProperties* r = z->ImpostorProps[i]) ReleaseEnvBody(z, r->Body);
    // Called only now because it disposes of the records, and with them the body pointers that the
    // loop above needed.
    z->CleanImpostorsClones();
    return 0;
}

// ---------------------------------------------------------------- contacts of the last step

float SEUIL_VREL_SOUND = 3.2f;
// Multiplies SEUIL_VREL_SOUND to give the impact limit; the starting values make 3.2 * 1.5 = 4.8.
float K_SEUIL_VREL = 1.5f;
// Shared result of impactStrength: the mean point of the last query that found an impact. A query
// without one leaves the older point here.
CVector CollisionPoint = vec(0, 0, 0);

namespace {

// The environment argument a[0]: its world, after a threaded step of it has ended (its contact
// list is rebuilt by the step), or null with the message under fn.
CPhysic* contactEnv(const char* fn, const Variable* a) {
    ZOR* z = ActualScene;
    const int n = a[0].intValue;
    if (n < 0) {
        ScriptRuntimeError(fn, NEGATIVE);
        return nullptr;
    }
    CPhysic* w = EnvWorld(z, n);
    if (!w) {
        ScriptRuntimeError(fn, NOT_INIT);
        return nullptr;
    }
    WaitEnvPhysic(z, n);
    return w;
}

// The body's index in the world's body table, -1 when it has none.
int bodyPosition(const CPhysic* w, const CPhysicObject* b) {
    // The position found here is what contact events store in body and other, so it has to be
    // looked up in the same world whose events are read.
    for (int i = 0; i < w->nObjects; i++)
        if (w->Objects[i] == b) return i;
    return -1;
}

// Speeds are compared as negative values: with the starting limit of 4.8, a speed of -5 is an
// impact, while -4 or any positive speed is not.
bool impact(const CCollisionEvent& e) { return e.speed < -(SEUIL_VREL_SOUND * K_SEUIL_VREL); }
bool withEnv(const CCollisionEvent& e) { return e.kind == 2 || e.kind == 3; }
// A pair may be recorded in either order, so both are accepted.
bool joins(const CCollisionEvent& e, int p, int q) {
    return e.kind == 1 && ((e.body == p && e.other == q) || (e.body == q && e.other == p));
}
bool touches(const CCollisionEvent& e, int p) { return e.kind == 1 && (e.body == p || e.other == p); }

// Walks the last step's contacts with the list's cursor; true at the first that pred takes.
template <class Pred>
bool anyContact(CPhysic* w, Pred pred) {
    CList<CCollisionEvent>& l = w->EventList;
    // The cursor belongs to the list, not to this loop, so pred must not walk the same list. After
    // a match the cursor stays on that contact.
    for (l.current = l.first; l.current; l.current = l.current->next)
        if (pred(l.current->data)) return true;
    return false;
}

// The mean point of the contacts pred takes into p (each component not-a-number without one).
template <class Pred>
void meanPoint(CPhysic* w, Pred pred, const Variable& p) {
    CList<CCollisionEvent>& l = w->EventList;
    double x = 0, y = 0, zz = 0;
    int count = 0;
    for (l.current = l.first; l.current; l.current = l.current->next) {
        const CCollisionEvent& e = l.current->data;
        if (!pred(e)) continue;
        x += e.point.x;
        y += e.point.y;
        zz += e.point.z;
        count++;
    }
    // Not-a-number cannot be confused with a real contact point such as the origin, so a script
    // can tell that nothing was found.
    const float nan = std::nanf("");
    putVector(p, count ? vec((float)(x / count), (float)(y / count), (float)(zz / count)) : vec(nan, nan, nan));
}

// The mean strength of the impacts pred takes, their mean point into CollisionPoint; -666 (the
// point kept) without one.
template <class Pred>
float impactStrength(CPhysic* w, Pred pred) {
    CList<CCollisionEvent>& l = w->EventList;
    double s = 0, x = 0, y = 0, zz = 0;
    int count = 0;
    for (l.current = l.first; l.current; l.current = l.current->next) {
        const CCollisionEvent& e = l.current->data;
        // Weak contacts are left out even when pred accepts them, so they affect neither the
        // strength nor the point.
        if (!pred(e) || !impact(e)) continue;
        s += std::fabs(e.speed);
        x += e.point.x;
        y += e.point.y;
        zz += e.point.z;
        count++;
    }
    // Strengths are absolute values and never negative, so -666 stands apart from every real
    // result.
    if (!count) return -666.0f;
    CollisionPoint = vec((float)(x / count), (float)(y / count), (float)(zz / count));
    // Impacts at -5 and -7 give a strength of 6.
    return (float)(s / count);
}

using BodyArg = CPhysicObject* (*)(const char*, const Variable*, int);

// Body position of the prop or clone argument k in w: -2 with the message (no body), else the
// position (-1 when the body is not in w's table, which matches no contact).
int argPosition(const char* fn, const Variable* a, int k, CPhysic* w, BodyArg arg) {
    CPhysicObject* b = arg(fn, a, k);
    return b ? bodyPosition(w, b) : -2;
}

int testOne(Variable* a, const char* fn, BodyArg arg, bool env) {
    CPhysic* w = contactEnv(fn, a);
    if (!w) return -1;
    const int p = argPosition(fn, a, 1, w, arg);
    // -2 means that the argument was already reported; -1 is a valid body that is not in this
    // world, for which the answer is simply no.
    if (p == -2) return -1;
    if (p < 0) return 0;
    // With env true only contacts with the environment count, otherwise only those between bodies.
    // The speed is not examined, so a resting contact counts too.
    return anyContact(w, [&](const CCollisionEvent& e) { return env ? withEnv(e) && e.body == p : touches(e, p); }) ? 1 : 0;
}

int testPair(Variable* a, const char* fn, BodyArg arg) {
    CPhysic* w = contactEnv(fn, a);
    if (!w) return -1;
    const int p = argPosition(fn, a, 1, w, arg);
    if (p == -2) return -1;
    const int q = argPosition(fn, a, 2, w, arg);
    if (q == -2) return -1;
    // Two bodies can only have met if both are in this world's table.
    if (p < 0 || q < 0) return 0;
    return anyContact(w, [&](const CCollisionEvent& e) { return joins(e, p, q); }) ? 1 : 0;
}

int pointOne(Variable* a, const char* fn, BodyArg arg, bool env) {
    CPhysic* w = contactEnv(fn, a);
    if (!w) return -1;
    const int p = argPosition(fn, a, 1, w, arg);
    if (p == -2) return -1;
    // A body outside this world matches no contact, so a[2] receives not-a-number components while
    // the call still returns 0. Scripts have to check the point, not the return value.
    meanPoint(w, [&](const CCollisionEvent& e) { return p >= 0 && (env ? withEnv(e) && e.body == p : touches(e, p)); }, a[2]);
    return 0;
}

int pointPair(Variable* a, const char* fn, BodyArg arg) {
    CPhysic* w = contactEnv(fn, a);
    if (!w) return -1;
    const int p = argPosition(fn, a, 1, w, arg);
    if (p == -2) return -1;
    const int q = argPosition(fn, a, 2, w, arg);
    if (q == -2) return -1;
    // The pair takes arguments 1 and 2, so the point goes to a[3].
    meanPoint(w, [&](const CCollisionEvent& e) { return p >= 0 && q >= 0 && joins(e, p, q); }, a[3]);
    return 0;
}

// Two lookups with one signature, so each test and point function above serves both props and
// clones.
CPhysicObject* propBody(const char* fn, const Variable* a, int k) { return propArg(fn, a, k); }
CPhysicObject* cloneBody(const char* fn, const Variable* a, int k) { return cloneArg(fn, a, k); }

}  // namespace

int script_test_collision_env(Variable* a) {
    CPhysic* w = contactEnv("testCollisionEnv", a);
    if (!w) return -1;
    // Unlike the per-prop tests below, this one covers the whole environment and wants a real
    // impact, not just contact.
    return anyContact(w, [](const CCollisionEvent& e) { return withEnv(e) && impact(e); }) ? 1 : 0;
}
int script_test_collision_objs(Variable* a) {
    CPhysic* w = contactEnv("testCollisionObjs", a);
    if (!w) return -1;
    return anyContact(w, [](const CCollisionEvent& e) { return e.kind == 1 && impact(e); }) ? 1 : 0;
}
int script_test_collision_prop_env(Variable* a) { return testOne(a, "testCollisionPropEnv", propBody, true); }
int script_test_collision_prop_objs(Variable* a) { return testOne(a, "testCollisionPropObjs", propBody, false); }
int script_test_collision_prop_prop(Variable* a) { return testPair(a, "testCollisionPropProp", propBody); }
int script_test_collision_clone_env(Variable* a) { return testOne(a, "testCollisionCloneEnv", cloneBody, true); }
int script_test_collision_clone_objs(Variable* a) { return testOne(a, "testCollisionCloneObjs", cloneBody, false); }
int script_test_collision_clone_clone(Variable* a) { return testPair(a, "testCollisionCloneClone", cloneBody); }
int script_get_collision_prop_env(Variable* a) { return pointOne(a, "getCollisionPropEnv", propBody, true); }
int script_get_collision_prop_objs(Variable* a) { return pointOne(a, "getCollisionPropObjs", propBody, false); }
int script_get_collision_prop_prop(Variable* a) { return pointPair(a, "getCollisionPropProp", propBody); }
int script_get_collision_clone_env(Variable* a) { return pointOne(a, "getCollisionCloneEnv", cloneBody, true); }
int script_get_collision_clone_objs(Variable* a) { return pointOne(a, "getCollisionCloneObjs", cloneBody, false); }
int script_get_collision_clone_clone(Variable* a) { return pointPair(a, "getCollisionCloneClone", cloneBody); }

float script_test_collision_env_wo(Variable* a) {
    CPhysic* w = contactEnv("testCollisionEnvWo", a);
    if (!w) return -1.0f;
    // This is a position in the world's body table, not a prop or clone number, and it is not
    // checked: a position that no event carries gives -666. An invalid environment gives -1.
    const int p = a[1].intValue;
    return impactStrength(w, [&](const CCollisionEvent& e) { return withEnv(e) && e.body == p; });
}
float script_test_collision_wo(Variable* a) {
    CPhysic* w = contactEnv("testCollisionWo", a);
    if (!w) return -1.0f;
    const int p = a[1].intValue;
    // Takes contacts of every kind, but only those where the body is recorded as e.body; events
    // that list it as other are not counted.
    return impactStrength(w, [&](const CCollisionEvent& e) { return e.body == p; });
}
float script_test_collision_objs_wo(Variable* a) {
    CPhysic* w = contactEnv("testCollisionObjsWo", a);
    if (!w) return -1.0f;
    const int p = a[1].intValue;
    return impactStrength(w, [&](const CCollisionEvent& e) { return e.kind == 1 && e.body == p; });
}

int script_prop_dynamic_colliding_objs(Variable* a) {
    const char* fn = "propDynamicCollidingObjs";
    CPhysic* w = contactEnv(fn, a);
    if (!w) return -1;
    CPhysicObject* b = propArg(fn, a, 1);
    if (!b) return -1;
    if (w->EventList.count <= 0) return 1;
    const int p = bodyPosition(w, b);
    // Marks the partners first and acts afterwards, so a body that touched the prop several times
    // is woken only once.
    std::vector<unsigned char> marks((size_t)w->nObjects, 0);
    CList<CCollisionEvent>& l = w->EventList;
    for (l.current = l.first; l.current; l.current = l.current->next) {
        const CCollisionEvent& e = l.current->data;
        // A prop missing from this world marks nothing, and the call still returns 1.
        if (p < 0 || !touches(e, p)) continue;
        if (e.body >= 0 && e.body < w->nObjects) marks[(size_t)e.body] = 1;
        if (e.other >= 0 && e.other < w->nObjects) marks[(size_t)e.other] = 1;
    }
    // The prop's own contacts mark it as well, so it is excluded here. Each partner is woken with
    // its velocities cleared and a force at its centre.
    for (int i = 0; i < w->nObjects; i++)
        if (marks[(size_t)i] && i != p) dynamic(w->Objects[i], w->Objects[i]->Position, true, STATIC_METHOD_VALUE);
    return 1;
}

int script_set_collision_limit(Variable* a) {
    // Scales the impact limit: 1 gives 3.2, and 0 makes every negative speed an impact.
    K_SEUIL_VREL = a[0].floatValue;
    return 0;
}
int script_set_collision_enveloppe(Variable* a) {
    COEF_ENVELOPPE = a[0].floatValue;
    return 0;
}

int script_get_env_infos(Variable* a) {
    CPhysic* w = contactEnv("getEnvInfos", a);
    if (!w) return -1;
    // The text is held to the string variable's own bytes.
    if (!a[1].text || a[1].length <= 0) return 0;
    std::snprintf(a[1].text, (size_t)a[1].length, "%d props in %d env of g(%3.3f)", w->nObjects, w->nMeshes, (double)w->Gravity);
    return 0;
}

int script_move_physic_collision(Variable* a) {
    ZOR* z = ActualScene;
    const int n = a[0].intValue;
    if (!isAdded(z, n)) {
        ScriptRuntimeError("movePhysicCollision", ADDED_OVER);
        return 0;
    }
    CVector d = argVector(a[1]);
    PhysicCollisionFastWorld(z, n, d);
    return 0;
}

// ---------------------------------------------------------------- direct tests between steps

namespace {

// The environment and the body position of prop argument k: false with the message (-1 in *r),
// or true with *p -1 when the prop is no body of this environment (the test answers 0).
bool directArgs(const char* fn, const Variable* a, int k, CPhysic** w, int* p) {
    *w = contactEnv(fn, a);
    if (!*w) return false;
    CPhysicObject* b = propArg(fn, a, k);
    if (!b) return false;
    *p = bodyPosition(*w, b);
    return true;
}

}  // namespace

int script_is_prop_colliding_prop(Variable* a) {
    const char* fn = "isPropCollidingProp";
    CPhysic* w;
    int p, q;
    // Both calls fetch the same world from a[0], so p and q are positions in one table.
    if (!directArgs(fn, a, 1, &w, &p) || !directArgs(fn, a, 2, &w, &q)) return -1;
    if (p < 0 || q < 0) return 0;
    // CalcProp runs on both bodies before the test, since a script may have moved them since the
    // last step.
    CalcProp(w->Objects[p]);
    CalcProp(w->Objects[q]);
    return w->IsObj1CollidingObj2(p, q, 0, 0) ? 1 : 0;
}

int script_is_prop_colliding_objs(Variable* a) {
    CPhysic* w;
    int p;
    if (!directArgs("isPropCollidingObjs", a, 1, &w, &p)) return -1;
    if (p < 0) return 0;
    CalcProp(w->Objects[p]);
    for (int j = 0; j < w->nObjects; j++) {
        // Skips the prop itself and empty table entries. The search ends at the first hit, so
        // later bodies are not recalculated.
        if (j == p || !w->Objects[j]) continue;
        CalcProp(w->Objects[j]);
        if (w->IsObj1CollidingObj2(p, j, 0, 0)) return 1;
    }
    return 0;
}

int script_is_prop_colliding_env(Variable* a) {
    CPhysic* w;
    int p;
    if (!directArgs("isPropCollidingEnv", a, 1, &w, &p)) return -1;
    if (p < 0) return 0;
    CalcProp(w->Objects[p]);
    for (int j = 0; j < w->nMeshes; j++) {
        // A mesh no step has placed yet is placed as the first step would (its faces' world
        // positions and partition), so that a test before any step sees it.
        CCollisionMesh& m = w->Meshes[j];
        // Only for meshes without a placement yet; one that has it is tested where it stands.
        if (!m.Actual) m.Actualise(j + 1);
        // Only a result of exactly 1 counts as a collision.
        if (w->IsObjCollidingMesh(p, &m, 0, 0) == 1) return 1;
    }
    return 0;
}
