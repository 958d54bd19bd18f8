// Fracture of added objects while they fly (two or three pieces cut through the object's origin
// replace it in its environment, inherit its motion and are pushed apart), the plane split at a
// chosen place, the removal of everything the script added, and the switches that tune how bodies
// are made from meshes.
#include "scriptlib/physics_env.h"

#include "core/framestate.h"
#include "core/random.h"
#include "mesh/physicobject.h"
#include "mesh/vecops.h"
#include "modelling/fracture.h"
#include "modelling/split.h"
#include "physics/physic.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/physics_internal.h"
#include "scriptlib/runservices.h"

#include <algorithm>
#include <cmath>

using namespace physicsbuiltins;

int VALUE_MESHOUILLE = 6;

namespace {

CVector unit(CVector v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? vec(v.x / l, v.y / l, v.z / l) : vec(0, 0, 0);
}

// The broken object placed where its matrix holds it, and the cut's normal: a direction across
// the body's flight turned by three values of the fixed random table. target is the mesh that is
// cut: the object, or the source of an impostor instance (moved to the instance's place).
CVector cutDirection(ZOR* z, int add, const CPhysicObject* b, CObject3D*& target) {
    CObject3D* o = z->AddedObjects[add];
    o->Coo = o->MatrixObj.getTranslation();
    o->Rot = eulersDegrees(o->MatrixObj);
    const int r0 = staticrandom(), r1 = staticrandom(), r2 = staticrandom();
    const CVector R = unit(vec((float)(r0 % 100), (float)(r1 % 100), (float)(r2 % 100)));
    const CVector D = unit(b ? b->Velocity : vec(0, 0, 0));
    CVector E;
    E.Base(D, 0);
    target = o;
    if (isAdded(z, o->ImpostorIndex)) {
        target = z->AddedObjects[o->ImpostorIndex];
        target->Coo = o->Coo;
        target->Rot = o->Rot;
    }
    return unit(vec(E.x + R.x, E.y + R.y, E.z + R.z));
}

// The environment's world when it exists and the added table can take `count` more objects: the
// destroy built-ins refuse before any change otherwise.
CPhysic* fractureWorld(ZOR* z, int env, int count) {
    CPhysic* w = EnvWorld(z, env);
    if (!w || z->NbAddedObjects < 0 || z->NbAddedObjects + count > SCENE_OBJECTS) return nullptr;
    WaitEnvPhysic(z, env);
    return w;
}

// The broken object hidden and its body out of the environment's dynamic bodies; out of the
// environment's bookkeeping too, so the step no longer places it from that body.
void retire(ZOR* z, CPhysic* w, int add, CPhysicObject* b) {
    z->AddedVisible[add] = 0;
    if (b && w->isTemporary(b)) w->delTemporary(b);
    if (b) z->AddedPhysicSlot[add] = PHYSIC_NO_ENV;
    z->AddedObjects[add]->Placed = 0;
}

// Appends the pieces as added objects with bodies in env, each moving as b moved.
void appendPieces(ZOR* z, int env, CObject3D* const* pieces, int count, const CPhysicObject* b) {
    const int m = z->NbAddedObjects;
    for (int k = 0; k < count; k++) {
        pieces[k]->SceneGroup = z->SceneId;
        z->AddedObjects[m + k] = pieces[k];
        z->AddedVisible[m + k] = 1;
        z->AddedAnimated[m + k] = 0;
        z->AddedCollisionShape[m + k] = (unsigned char)(VALUE_MESHOUILLE & 0xff);
    }
    z->NbAddedObjects = m + count;
    for (int k = 0; k < count; k++)
        if (z->BuildBuffersNow) z->CreateVertexBufferAdded(m + k);
    for (int k = 0; k < count; k++) addaddedtoenv(z, env, m + k);
    for (int k = 0; k < count; k++) {
        CPhysicObject* p = z->AddedPhysicBodies[m + k];
        if (!p) continue;
        p->AwakeCount = STATIC_METHOD_VALUE;
        p->Velocity = b ? b->Velocity : vec(0, 0, 0);
        p->Omega = b ? b->Omega : vec(0, 0, 0);
        p->Sleeping = false;
    }
}

void push(CPhysicObject* p, float scale, const CVector& n) {
    if (!p) return;
    p->Force = vec(n.x * scale, n.y * scale, n.z * scale);
    p->PushPoint = CollisionPoint;
}

float massOf(const CPhysicObject* p) { return p ? p->Mass : 0.0f; }

}  // namespace

int script_lod_for_physic(Variable* a) {
    ACTIVATE_LOD_FOR_PHYSIC = a[0].intValue != 0 ? 1 : 0;
    return 0;
}

int script_sphere_partition(Variable* a) {
    VALUE_SPHERE_PARTITION = a[0].intValue;
    return 0;
}

int script_destroy_type(Variable* a) {
    VALUE_MESHOUILLE = a[0].intValue;
    return 0;
}

int script_split_added(Variable* a) {
    ZOR* z = ActualScene;
    // Both parts must fit: a split that could store only one would lose half the object.
    if (z->NbAddedObjects < 0 || z->NbAddedObjects + 2 > SCENE_OBJECTS) return -1;
    const int k = z->NbAddedObjects;
    AddedSimiliVoronoi(z, a[0].intValue, argVector(a[1]), argVector(a[2]), a[3].floatValue);
    if (z->NbAddedObjects > k) z->BoxesAdded(k);
    return z->NbAddedObjects - k;
}

namespace {

// What both destroy built-ins do first: the checks, then the first cut. 1 with both pieces; 0
// after the range error; -1 when refused or when the cut failed (nothing kept).
struct FirstCut {
    CPhysic* w = nullptr;
    CPhysicObject* b = nullptr;
    CVector N;
    CObject3D *P1 = nullptr, *P2 = nullptr;
};
int firstCut(ZOR* z, const char* fn, int env, int add, int pieces, FirstCut& c) {
    if (!isAdded(z, add)) {
        ScriptRuntimeError(fn, ADDED_OVER);
        return 0;
    }
    c.w = fractureWorld(z, env, pieces);
    if (!c.w) return -1;
    c.b = z->AddedPhysicBodies[add];
    if (c.b) WaitEnvPhysic(z, z->AddedPhysicSlot[add]);
    CObject3D* target = nullptr;
    c.N = cutDirection(z, add, c.b, target);
    CuttingPlane(target, c.N.x, c.N.y, c.N.z, 0.0f, &c.P1, &c.P2);
    if (c.P1 && c.P2) return 1;
    DeleteSceneMesh(c.P1);
    DeleteSceneMesh(c.P2);
    return -1;
}

}  // namespace

int script_destroy_simple_added(Variable* a) {
    ZOR* z = ActualScene;
    const int env = a[0].intValue, add = a[1].intValue;
    FirstCut c;
    const int r = firstCut(z, "destroyAdded", env, add, 2, c);
    if (r != 1) return r;
    CPhysic* w = c.w;
    CPhysicObject* b = c.b;
    const CVector N = c.N;
    CObject3D *P1 = c.P1, *P2 = c.P2;
    const int m = z->NbAddedObjects;
    retire(z, w, add, b);
    CObject3D* pieces[2] = {P2, P1};
    appendPieces(z, env, pieces, 2, b);
    CPhysicObject* bm = z->AddedPhysicBodies[m];
    CPhysicObject* bm1 = z->AddedPhysicBodies[m + 1];
    // Each piece's push is scaled by the other piece's mass.
    push(bm1, -massOf(bm), N);
    push(bm, massOf(bm1), N);
    z->BoxesAdded(m);
    return 0;
}

int script_destroy_added(Variable* a) {
    ZOR* z = ActualScene;
    const int env = a[0].intValue, add = a[1].intValue;
    FirstCut c;
    const int r = firstCut(z, "destroyAdded3Parts", env, add, 3, c);
    if (r != 1) return r;
    CPhysic* w = c.w;
    CPhysicObject* b = c.b;
    const CVector N = c.N;
    CObject3D *P1 = c.P1, *P2 = c.P2;
    CMatrix I;
    I.Id();
    P2->Calculate(&I, &I);
    // The second cut: the first normal reversed and turned about y by 20 to 89 degrees.
    const float angle = (float)(staticrandom() % 70 + 20);
    CMatrix M;
    M.Id();
    M.RotationDegre(0.0f, angle, 0.0f);
    const CVector N2 = vmulDir(vec(-N.x, -N.y, -N.z), M);
    CObject3D *Q1 = nullptr, *Q2 = nullptr;
    CuttingPlane(P2, N2.x, N2.y, N2.z, 0.0f, &Q1, &Q2);
    DeleteSceneMesh(P2);  // only the intermediate of the second cut
    if (!Q1 || !Q2) {
        DeleteSceneMesh(Q1);
        DeleteSceneMesh(Q2);
        DeleteSceneMesh(P1);
        return -1;
    }
    const int m = z->NbAddedObjects;
    retire(z, w, add, b);
    CObject3D* pieces[3] = {P1, Q1, Q2};
    appendPieces(z, env, pieces, 3, b);
    CPhysicObject* bm = z->AddedPhysicBodies[m];
    CPhysicObject* bm1 = z->AddedPhysicBodies[m + 1];
    CPhysicObject* bm2 = z->AddedPhysicBodies[m + 2];
    push(bm2, -massOf(bm), N2);
    push(bm1, massOf(bm1), N2);
    push(bm, 0.0f, N2);
    z->BoxesAdded(m);
    return 0;
}

int script_restore_objects_added(Variable*) {
    ZOR* z = ActualScene;
    const int k = z->BaseAddedCount;
    if (k >= 0 && k < z->NbAddedObjects) {
        const int n = std::min(z->NbAddedObjects, SCENE_OBJECTS);
        for (int i = k; i < n; i++) {
            if (z->SuperRenderMode) z->SRCleanWOAdded(i);
            // The body goes out of every environment and is freed with its own mesh copy.
            ReleaseEnvBody(z, z->AddedPhysicBodies[i]);
            z->AddedPhysicSlot[i] = PHYSIC_NO_ENV;
            DeleteSceneMesh(z->AddedObjects[i]);
        }
        z->NbAddedObjects = k;
        DeleteAllReferentsOntheFly();
        oldnbwoadded = -1;
        DirtVirtualObjects = 1;
    }
    if (TOGGLE_ADDED) {
        if (z->NbAddedObjects > 0) {
            z->CurrentWorldObject = 0;
        } else {
            z->CurrentWorldObject = -1;
            TOGGLE_ADDED = 0;
        }
    }
    return 0;
}
