/*
 * Finds the face under the mouse on chosen objects and leaves the result in the globals FACE and
 * Pointer. The rigid picks all go through searchRigid, which rejects an object by its radius
 * before testing its faces; the tag picks go through tagPick, which can pose by bones and filter
 * hits. Each public function resets FACE before searching, so a miss never leaves an old face
 * behind.
 */
#include "editor/facepicking.h"

#include "core/framestate.h"
#include "editor/picking.h"
#include "editor/posing.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "modelling/replicate.h"
#include "scene/zor.h"
#include "textures/alphaselection.h"

namespace {

constexpr float SQUARED_BOUND = 50000.0f;

// Facing sign for FaceSearch: -1 only for world objects with a Status other than 0.
float rigidSign(const CObject3D* o, bool added) { return added || o->Status == 0 ? 1.0f : -1.0f; }

// One object: radius pre-test, rigid placement, squared measure (the light picks measure plain
// distances against the same bound).
bool searchRigid(const MouseRay& ray, CObject3D* o, float sign, float* best, int skip, bool squared = true) {
    // Distance from the object's origin to the ray's line. With C at 0, D = (0, 0, 2) and Coo =
    // (3, 4, 10), dd is 4, u is 5 and the distance is 5, so a radius above 5 passes. A zero
    // direction gives u = 0 instead of a division by zero.
    const CVector cq = vsub(o->Coo, ray.C);
    const float dd = ray.D.x * ray.D.x + ray.D.y * ray.D.y + ray.D.z * ray.D.z;
    const float u = dd > 0 ? (cq.x * ray.D.x + cq.y * ray.D.y + cq.z * ray.D.z) / dd : 0.0f;
    const float perpendicular = vsub(cq, vscale(ray.D, u)).Norme();
    const float radius = o->CalculateRadius();
    o->Calculate();
    // Written as a negated comparison so that a distance that is not a number is rejected too.
    if (!(perpendicular < radius) || o->nFaces <= 0) return false;
    CVector hit;
    const int f = FaceSearch(ray, o, sign, best, &hit, squared, skip);
    if (f < 0) return false;
    // Written only on a hit, so in a search over several objects these keep the last accepted one.
    FACE = f;
    Pointer = hit;
    return true;
}

int faceOfCurrent(int skip) {
    FACE = -1;
    CObject3D* o = CurrentObject();
    if (!o) return -1;
    const MouseRay ray = GetMouseRay();
    float best = SQUARED_BOUND;
    return searchRigid(ray, o, rigidSign(o, TOGGLE_ADDED != 0), &best, skip) ? Scene.CurrentWorldObject : -1;
}

bool opaqueEnough(CObject3D* o, int face, CVector& hit) { return AlphaTextureSelectionFace(o, face, hit) >= 17; }

// Picks on the current object without a radius pre-test, so all its faces go to FaceSearch. accept
// can refuse a hit; null takes every hit.
int tagPick(bool (*accept)(CObject3D*, int, CVector&)) {
    FACE = -1;
    ZOR& z = Scene;
    CObject3D* o = CurrentObject();
    if (!o) return -1;
    const int n = z.CurrentWorldObject;
    float sign = 1.0f;
    // A world object with a tree is posed by AltDOFrame instead of Calculate, and its sign is -1
    // whatever its Status.
    if (!TOGGLE_ADDED && z.WorldTrees && z.WorldTrees[n]) {
        AltDOFrame(n);
        sign = -1.0f;
    } else {
        o->Calculate();
        sign = rigidSign(o, TOGGLE_ADDED != 0);
    }
    if (o->nFaces <= 0) return -1;
    const MouseRay ray = GetMouseRay();
    float best = SQUARED_BOUND;
    CVector hit;
    const int f = FaceSearch(ray, o, sign, &best, &hit, false, NO_SKIP, accept);
    if (f < 0) return -1;
    FACE = f;
    Pointer = hit;
    return n;
}

}  // namespace

int GetFaceObjectMouse() { return faceOfCurrent(NO_SKIP); }

int GetFaceObjectMouse(int skip) { return faceOfCurrent(skip); }

// All objects share one ray and one best, so a later object replaces the result only with a nearer
// hit: squared distances 900, 400 and 2500 in turn leave the second object as the result.
int GetFaceObjectMouseAddedOrWorld() {
    FACE = -1;
    const bool added = TOGGLE_ADDED != 0;
    int count;
    CObject3D** table = ModeObjects(count);
    const MouseRay ray = GetMouseRay();
    float best = SQUARED_BOUND;
    int result = -1;
    for (int i = 0; i < count; i++)
        if (table[i] && searchRigid(ray, table[i], rigidSign(table[i], added), &best, NO_SKIP)) result = i;
    return result;
}

// n is only handed back on a hit, never used as an index, so the object need not be in a scene
// list.
int GetFaceObjectMouseObject(int n, CObject3D* object, float sign) {
    FACE = -1;
    if (!object) return -1;
    float best = SQUARED_BOUND;
    return searchRigid(GetMouseRay(), object, sign, &best, NO_SKIP) ? n : -1;
}

int GetFaceObjectMouseObj(CObject3D* object, float sign) {
    return GetFaceObjectMouseObject(Scene.CurrentWorldObject, object, sign);
}

int GetObjectMouseCloserTag() { return tagPick(nullptr); }

namespace {

// The last argument switches to plain distances. The returned index is valid because the callers
// got o through slot, which checks the range.
int lightPick(CObject3D* o, bool added) {
    FACE = -1;
    if (!o) return -1;
    float best = SQUARED_BOUND;
    return searchRigid(GetMouseRay(), o, rigidSign(o, added), &best, NO_SKIP, false) ? Scene.CurrentWorldObject : -1;
}

CObject3D* slot(CObject3D** table, int count, int n) { return n >= 0 && n < count ? table[n] : nullptr; }

}  // namespace

int GetObjectMouseCloserLight() {
    return lightPick(slot(Scene.WorldObjects, Scene.NbWorldObjects, Scene.CurrentWorldObject), false);
}

int GetObjectAddedMouseCloserLight() {
    return lightPick(slot(Scene.AddedObjects, Scene.NbAddedObjects, Scene.CurrentWorldObject), true);
}

int GetObjectMouseCloserTagFace() { return tagPick(opaqueEnough); }
