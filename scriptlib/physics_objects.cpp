// The matrix and Euler-angle built-ins, and the added-object copies, impostor placeholders and
// fixed objects that scripts prepare their environments with.
#include "scriptlib/physics_env.h"

#include <cstdio>
#include <cstring>

#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "physics/physic.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/generic.h"
#include "script/variable.h"
#include "scriptlib/physics_internal.h"
#include "scriptlib/script_anim.h"

using namespace physicsbuiltins;

namespace {


void putMatrix(const Variable& v, const CMatrix& m) {
    if (v.floatData) MatrixToScript(m, v.floatData);
}

// Degrees in, and the matrix starts as the identity. Callers go on to add a translation or a
// second rotation to the matrix returned here.
CMatrix rotated(float x, float y, float z) {
    CMatrix m;
    m.Id();
    m.RotationDegre(x, y, z);
    return m;
}


// Reports the bad index under fn and leaves the return value to the caller. The built-ins here
// answer 0 after it, while a full table is a separate case answered with -1.
bool addedCheck(ZOR* z, int n, const char* fn) {
    if (isAdded(z, n)) return true;
    ScriptRuntimeError(fn, "Number of -Additionnals- is overpassed.");
    return false;
}

// A copy placed, transformed, merged into PhysicGEN and freed.
void addFixed(CObject3D* copy) {
    // Takes ownership: the object is deleted at the end, so callers must hand over a fresh copy
    // and never an object still listed in the scene. Calculate has to run first, because AddCalc
    // merges what it computed.
    copy->Calculate();
    PhysicGEN()->AddCalc(copy);
    DeleteSceneMesh(copy);
}

// The boxes of the scene's objects from added object n on.
void boxesFrom(ZOR* z, int n) {
    for (int i = n; i < z->NbAddedObjects; i++) z->Boxes(i);
}

}  // namespace

// ---------------------------------------------------------------- matrices and Euler angles

int script_combine_eulers(Variable* a) {
    // The first triple is the left factor and the second the right one. Matrix products do not
    // commute, so swapping the arguments gives another orientation.
    const CVector p = argVector(a[0]), q = argVector(a[1]);
    const CMatrix m = rotated(p.x, p.y, p.z) * rotated(q.x, q.y, q.z);
    float x, y, z;
    m.EulersDegrees(&x, &y, &z);
    putVector(a[2], vec(x, y, z));
    return 0;
}

// Same product as the degrees version, but both the input angles and the result are in radians,
// hence Rotation and Eulers instead of RotationDegre and EulersDegrees.
int script_combine_eulers_radians(Variable* a) {
    const CVector p = argVector(a[0]), q = argVector(a[1]);
    CMatrix m1, m2;
    m1.Id();
    m1.Rotation(p.x, p.y, p.z);
    m2.Id();
    m2.Rotation(q.x, q.y, q.z);
    const CMatrix m = m1 * m2;
    float x, y, z;
    m.Eulers(&x, &y, &z);
    putVector(a[2], vec(x, y, z));
    return 0;
}

int script_matrix_transform(Variable* a) {
    CMatrix m = rotated(a[1].floatValue, a[2].floatValue, a[3].floatValue);
    m.Translation(a[4].floatValue, a[5].floatValue, a[6].floatValue);
    putMatrix(a[0], m);
    return 0;
}

int script_matrix_translate(Variable* a) {
    CMatrix m;
    m.Id();
    m.Translation(a[1].floatValue, a[2].floatValue, a[3].floatValue);
    putMatrix(a[0], m);
    return 0;
}

int script_matrix_eulers(Variable* a) {
    putMatrix(a[0], rotated(a[1].floatValue, a[2].floatValue, a[3].floatValue));
    return 0;
}

// The second triple is applied to the matrix that already holds the first, so the order of the two
// matters.
int script_matrix_eulers_two(Variable* a) {
    CMatrix m = rotated(a[1].floatValue, a[2].floatValue, a[3].floatValue);
    m.RotationDegre(a[4].floatValue, a[5].floatValue, a[6].floatValue);
    putMatrix(a[0], m);
    return 0;
}

// Builds a turn about y alone from the single angle, then applies the three angles of the vector
// to it, all in degrees.
int script_matrix_eulers_perso(Variable* a) {
    const CVector o = argVector(a[2]);
    CMatrix m = rotated(0, a[1].floatValue, 0);
    m.RotationDegre(o.x, o.y, o.z);
    putMatrix(a[0], m);
    return 0;
}

// Script matrices are read as rows of four floats with the translation at the end of each row:
// 0*4+3 = 3, 1*4+3 = 7, 2*4+3 = 11. CMatrix keeps it in m[3][0..2] instead, so the two layouts
// must not be mixed.
int script_convert_matrix_to_position(Variable* a) {
    if (a[0].floatData) putVector(a[1], vec(a[0].floatData[3], a[0].floatData[7], a[0].floatData[11]));
    return 0;
}

// Without a matrix array the output vector keeps its old value and the call still returns 0.
int script_convert_matrix_to_eulers(Variable* a) {
    if (a[0].floatData) {
        CMatrix m;
        MatrixFromScript(a[0].floatData, m);
        putVector(a[1], eulersDegrees(m));
    }
    return 0;
}

int script_convert_vector_to_eulers(Variable* a) {
    CVector d = argVector(a[0]);
    d.Normalise();
    CMatrix m;
    m.Id();
    const CVector origin = vec(0, 0, 0);
    // The selector picks which axis is oriented along the direction. A value other than 0, 1 or 2
    // leaves the identity, so the angles written are those of no rotation.
    switch (a[1].intValue) {
    case 0: m.Orientation_x(origin, d); break;
    case 1: m.Orientation_y(origin, d); break;
    case 2: m.Orientation_z(origin, d); break;
    default: break;
    }
    putVector(a[2], eulersDegrees(m));
    return 0;
}

// ---------------------------------------------------------------- added-object copies

int script_duplicate_added_to_scene(Variable* a) {
    ZOR* z = ActualScene;
    const int add = a[0].intValue;
    if (!addedCheck(z, add, "duplicateAdded")) return 0;
    const int n = z->NbAddedObjects;
    if (n >= SCENE_OBJECTS) return -1;  // the table is full: nothing changes
    // Slot n is filled before NbAddedObjects is raised, so the count does not cover a half-filled
    // entry. The new object is visible, not animated, and takes its collision shape from the
    // script.
    z->AddedObjects[n] = z->AddedObjects[add]->Duplicate2();
    z->AddedVisible[n] = 1;
    z->AddedAnimated[n] = 0;
    // The shape is stored in one byte, so only the low eight bits survive: 258 becomes 2.
    z->AddedCollisionShape[n] = (unsigned char)(a[1].intValue & 0xff);
    z->NbAddedObjects = n + 1;
    if (z->BuildBuffersNow) z->CreateVertexBufferAdded(n);
    // The count is now n + 1, so this updates the boxes of the new object alone.
    boxesFrom(z, n);
    return n;
}

int script_get_added_bounds(Variable* a) {
    ZOR* z = ActualScene;
    const int add = a[0].intValue;
    if (!addedCheck(z, add, "getAddedBounds")) return 0;
    const CObject3D* o = z->AddedObjects[add];
    // Inverted start values, so that the first vertex within 10000 units replaces both. An object
    // with no vertices returns them as they are: minimum 10000, maximum -10000. The object's Coo
    // and Rot are not applied to the result.
    CVector mn = vec(10000, 10000, 10000), mx = vec(-10000, -10000, -10000);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        if (p.x < mn.x) mn.x = p.x;
        if (p.y < mn.y) mn.y = p.y;
        if (p.z < mn.z) mn.z = p.z;
        if (p.x > mx.x) mx.x = p.x;
        if (p.y > mx.y) mx.y = p.y;
        if (p.z > mx.z) mx.z = p.z;
    }
    putVector(a[1], mn);
    putVector(a[2], mx);
    return 0;
}

int script_add_impostor_added(Variable* a) {
    ZOR* z = ActualScene;
    const int add = a[0].intValue;
    if (!addedCheck(z, add, "impostorAdded")) return 0;
    const int n = z->NbAddedObjects;
    if (n >= SCENE_OBJECTS) return -1;
    CObject3D* o = new CObject3D;
    o->Cube(0.5f, 0.5f, 0.5f);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].nT = 1023;
    std::strcpy(o->Name, "TAG");
    o->nKeys = 0;
    o->Rot = argVector(a[2]);
    o->Coo = argVector(a[1]);
    o->Status = 0;
    o->SceneGroup = z->SceneId;
    o->ImpostorIndex = add;
    // The link lives in the attribute text, which the interpreter reads again whenever an added
    // object is rebuilt; it draws its source's buffer, so none is made for it.
    char text[32];
    std::snprintf(text, sizeof text, "IMPOSTOR %d", add);
    // KeyNames needs its own heap copy because text is a local buffer. Nine characters of prefix,
    // at most eleven for the number and the terminator make 21, which fits the 32 bytes.
    o->KeyNames = strdup(text);
    o->Modified = 0;
    z->AddedObjects[n] = o;
    z->AddedVisible[n] = 1;
    z->AddedAnimated[n] = 0;
    z->AddedCollisionShape[n] = 0;
    z->NbAddedObjects = n + 1;
    boxesFrom(z, n);
    return n;
}

int script_set_added_linkcollision(Variable* a) {
    ZOR* z = ActualScene;
    const int add = a[0].intValue;
    if (add < 0 || add >= SCENE_OBJECTS) return 0;
    CPhysicObject* b = z->AddedPhysicBodies[add];
    if (!b) return ScriptRuntimeError("setAddedLinkCollision", "Parameters not initialized.");
    // The body may be in use by a step still running in its environment, so the flag is changed
    // only after that step has ended.
    WaitEnvPhysic(z, z->AddedPhysicSlot[add]);
    b->LinkCollision = a[1].intValue == 1;
    return 0;
}

int script_set_added_prop(Variable* a) {
    ZOR* z = ActualScene;
    const int add = a[0].intValue;
    // Only records the shape. It is read when addaddedtoenv builds a body, so a prop that already
    // has one keeps its kind until it is added again. Indices outside the table are ignored
    // without a message.
    if (add >= 0 && add < SCENE_OBJECTS) z->AddedCollisionShape[add] = (unsigned char)(a[1].intValue & 0xff);
    return 0;
}

int script_reset_tags(Variable*) {
    ZOR* z = ActualScene;
    // Clears the environment mark of every slot. The bodies themselves are neither removed nor
    // freed here.
    for (int i = 0; i < SCENE_OBJECTS; i++) z->AddedPhysicSlot[i] = PHYSIC_NO_ENV;
    return 0;
}

int script_delete_duplicates(Variable*) {
    ZOR* z = ActualScene;
    for (int i = 0; i < z->NbWorldObjects && i < SCENE_OBJECTS; i++) {
        if (!z->PhysicEnvObjects[i]) continue;
        // A world may still hold the copy as a mesh: the copy goes with the world then.
        bool held = false;
        for (int e = 0; e < PHYSIC_ENVIRONMENTS && !held; e++)
            if (const CPhysic* w = z->EnvPhysic[e]) {
                WaitEnvPhysic(z, e);
                for (int k = 0; k < w->nMeshes && !held; k++) held = w->Meshes[k].Object == z->PhysicEnvObjects[i];
            }
        if (held) continue;
        DeleteSceneMesh(z->PhysicEnvObjects[i]);
    }
    return 0;
}

// ---------------------------------------------------------------- fixed objects

int script_reset_fixed_objects(Variable*) {
    // Empties the accumulated fixed geometry by its counts alone; later addFixed calls fill it
    // again from the start.
    PhysicGEN()->nVertices = 0;
    PhysicGEN()->nFaces = 0;
    return 0;
}

int script_add_fixed_object(Variable* a) {
    ZOR* z = ActualScene;
    const int n = a[0].intValue;
    if (!isWorld(z, n)) {
        ScriptRuntimeError("addFixedObject", "Number of -World Objects- is overpassed.");
        return 0;
    }
    CObject3D* o = z->WorldObjects[n];
    // Either branch yields a separate object, which addFixed frees, so the world object stays in
    // the scene.
    addFixed(o->Status != 0 ? o->Inverse2() : o->Duplicate2());
    return 0;
}

int script_add_fixed_objectadded(Variable* a) {
    ZOR* z = ActualScene;
    const int n = a[0].intValue;
    if (!addedCheck(z, n, "addFixedObjectAdded")) return 0;
    // Merges the object's own mesh even when it is an impostor, which then means the placeholder
    // cube. The impostor variant below follows the link instead.
    addFixed(z->AddedObjects[n]->Duplicate2());
    return 0;
}

int script_add_fixed_objectaddedimp(Variable* a) {
    ZOR* z = ActualScene;
    const int n = a[0].intValue;
    if (!addedCheck(z, n, "addFixedObjectAddedImpostors")) return 0;
    CObject3D* o = z->AddedObjects[n];
    // An object without a valid link is treated as an ordinary added object.
    if (!isAdded(z, o->ImpostorIndex)) {
        addFixed(o->Duplicate2());
        return 0;
    }
    CObject3D* copy = z->AddedObjects[o->ImpostorIndex]->Duplicate2();
    // Placed by o's matrices rather than by its own placement.
    CMatrix world, rotation;
    world.Id();
    world.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    // Copied before the translation is added, so it holds the rotation alone.
    rotation = world;
    world.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    // In this state the placement comes from MatrixObj rather than from Coo and Rot. Its
    // translation sits in row 3 and is cleared in the second matrix to leave the rotation.
    if (o->Placed == 512) {
        world = o->MatrixObj;
        rotation = world;
        rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
    }
    copy->Calculate(&world, &rotation);
    PhysicGEN()->AddCalc(copy);
    DeleteSceneMesh(copy);
    return 0;
}
