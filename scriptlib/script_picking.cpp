/*
 * Casts a ray from the camera against the running scene's world objects, then its added objects,
 * and leaves the nearest hit in the globals at the top, which the small query functions read
 * afterwards. A pick therefore has to run before the queries mean anything, and its result stands
 * until the next pick. GetPointer first drops objects by a radius test, then tests the faces of
 * the rest, both kinds sharing one best distance. The other functions write no pick state: box and
 * containment tests, a name test, and the rebuild of the AddedVisible marks from lights carried by
 * added objects.
 */
#include "scriptlib/script_picking.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "softrender/raytrace.h"
#include "scriptlib/scriptargs.h"

#include <cmath>
#include <cstring>

int OBJECT_At = -1, FACE_At = -1, WOADD_At = -1;
CVector Pointer_At = {0, 0, 0};

namespace {

constexpr const char* ADDED_OVER = "Number of -Additionnals- is overpassed.";

// Null for an index out of range or a missing table. A slot within the range can be null too, so
// callers test the pointer and not the index.
CObject3D* pickWorld(ZOR& z, int n) {
    return n >= 0 && n < z.NbWorldObjects && n < SCENE_OBJECTS && z.WorldObjects ? z.WorldObjects[n] : nullptr;
}
CObject3D* pickAdded(ZOR& z, int n) {
    return n >= 0 && n < z.NbAddedObjects && n < SCENE_OBJECTS && z.AddedObjects ? z.AddedObjects[n] : nullptr;
}

// While SCRIPT_RUNTIME_ERROR is set nothing more is reported, so a second failure adds no message
// to the first.
void raise(const char* fn, const char* message) {
    if (!SCRIPT_RUNTIME_ERROR.load()) ScriptRuntimeError(fn, message);
}

// The faces of o turned towards the ray (side s) against the segment c .. c + 1000 u; the nearest
// hit below *best recorded as object i of kind.
bool pickFaces(ZOR& z, CObject3D* o, int i, int kind, float s, CVector c, CVector u, float* best) {
    bool hit = false;
    const CVector far = vadd(c, vscale(u, 1000.0f));
    for (int j = 0; j < o->nFaces; j++) {
        CFace* f = &o->Faces[j];
        // The negated comparison also skips a face whose product is not a number. With s at 1 a
        // face passes when its normal points against u, with s at -1 when it points along u.
        if (!(vdot(f->NormCalc, u) * s < 0)) continue;
        if (!z.IntersectFace(c, far, f)) continue;
        // A distance in world units from c, so it compares with the caller's starting limit
        // whatever the length of u.
        const float d = std::sqrt(vdist2(z.HitPoint, c));
        if (!(d < *best)) continue;
        *best = d;
        OBJECT_At = i;
        FACE_At = j;
        WOADD_At = kind;
        Pointer_At = z.HitPoint;
        hit = true;
    }
    return hit;
}

// Whether o can meet the ray: its position's distance from the ray's line below its radius. The
// object is brought up to date for the face tests.
bool nearRay(CObject3D* o, CVector c, CVector u, float uu) {
    const CVector rel = vsub(o->Coo, c);
    // t places the point of the line closest to the object: for rel (3, 4, 0) and u (2, 0, 0), t
    // is 6 / 4 = 1.5, the closest point (3, 0, 0) and d 4. A negative t is not refused, so an
    // object behind the camera can pass here and is left to the face test.
    const float t = vdot(rel, u) / uu;
    const float d = std::sqrt(vdist2(rel, vscale(u, t)));
    const float r = o->CalculateRadius();
    // Has to come before pickFaces, which reads NormCalc. It runs even for an object that then
    // fails the radius test.
    o->Calculate();
    return d < r && o->nFaces > 0 && o->Faces;
}

// The point's place in the box of the local positions of o set at pos, turned by rot (degrees):
// both ends included.
bool insidePlacedBox(CObject3D* o, CVector p, CVector pos, CVector rot) {
    if (o->nVertices <= 0 || !o->Vertices) return false;
    CMatrix M;
    M.Id();
    M.RotationDegre(rot);
    const CMatrix inv = M.Inverse4x4();
    // The point goes into the box's space, translation undone first and rotation second, so the
    // box can stay aligned to the axes. The object's own Coo and Rot play no part; only pos and
    // rot place the box.
    const CVector q = vmulPoint(vsub(p, pos), inv);
    CVector lo = o->Vertices[0].Stok, hi = lo;
    for (int i = 1; i < o->nVertices; i++) {
        const CVector& v = o->Vertices[i].Stok;
        lo = vmake(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
        hi = vmake(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
    }
    return lo.x <= q.x && q.x <= hi.x && lo.y <= q.y && q.y <= hi.y && lo.z <= q.z && q.z <= hi.z;
}

int inclusion(CObject3D* a, CObject3D* b) { return a && b && ScriptRunScene().ObjectInclusion(a, b, 1.0f) ? 1 : 0; }

}  // namespace

int GetPointer(CVector u) {
    ZOR& z = ScriptRunScene();
    // The object number and hit point are not cleared, so after a pick it is WOADD_At that tells
    // whether they belong to it.
    FACE_At = -1;
    WOADD_At = -1;
    const float uu = vdot(u, u);
    // A zero (or not-a-number) direction is no ray.
    if (!(uu > 0)) return 0;
    const CVector c = Camera;
    float best = 50000.0f;
    int result = 0;
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = pickWorld(z, i);
        if (!o || !nearRay(o, c, u, uu)) continue;
        if (pickFaces(z, o, i, 1, o->Status == 0 ? 1.0f : -1.0f, c, u, &best)) result = 1;
    }
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = pickAdded(z, i);
        if (!o || !nearRay(o, c, u, uu)) continue;
        // Added objects are tested on their camera-facing faces whatever their Status, unlike the
        // world objects above.
        if (pickFaces(z, o, i, 2, 1.0f, c, u, &best)) result = 1;
    }
    return result;
}

int GetPointer(int x, int y, int w, int h) {
    // PickVecteur's result is taken as a point, and subtracting Camera makes it a direction. Its
    // distance from the camera thus also sets how far the ray reaches.
    return GetPointer(vsub(Render.PickVecteur((float)x, (float)y, w, h), Camera));
}

int script_set_pointer_xy(Variable* a) { return GetPointer(ScriptWhole(a[0]), ScriptWhole(a[1]), RENDERX, RENDERY); }
int script_set_pointer_xywh(Variable* a) { return GetPointer(ScriptWhole(a[0]), ScriptWhole(a[1]), ScriptWhole(a[2]), ScriptWhole(a[3])); }
int script_set_pointer_vector(Variable* a) { return GetPointer(ScriptReadVector(a[0])); }

int script_get_pointer_vector(Variable* a) {
    // After a miss this still gives the previous hit's point, or (0, 0, 0) when nothing has been
    // hit yet.
    ScriptWriteVector(a[0], Pointer_At);
    return 0;
}

int script_is_pointer_added(Variable*) { return WOADD_At == 2 ? 1 : 0; }
int script_is_pointer_world(Variable*) { return WOADD_At == 1 ? 1 : 0; }
int script_get_pointer_num(Variable*) { return OBJECT_At; }
int script_get_pointer_num_face(Variable*) { return FACE_At; }

int script_disable_unlighted_added_visible(Variable*) {
    ZOR& z = ScriptRunScene();
    const int n = z.NbAddedObjects < SCENE_OBJECTS ? z.NbAddedObjects : SCENE_OBJECTS;
    if (!z.AddedVisible || !z.AddedObjects) return 0;
    // All marks are cleared first and afterwards only set, so the order of the lights does not
    // matter. Each accepted light walks all added objects, which makes the cost quadratic in their
    // number.
    for (int k = 0; k < n; k++) z.AddedVisible[k] = 0;
    for (int j = 0; j < n; j++) {
        const CObject3D* o = z.AddedObjects[j];
        if (!o) continue;
        // Only the first light of an object counts, and an attenuation that is zero, negative or
        // not a number rules the object out as a carrier.
        const CObjectLight light = o->ObjectLights[0];
        if (!(light.Attenuation > 0)) continue;
        // The light's position is relative to its carrier, so MatrixObj takes it to the world
        // before it is compared with the camera and the other objects.
        CVector L = vmulPoint(light.Position, o->MatrixObj);
        if (!z.Occlusion(L, light.Range)) continue;
        if (!(std::sqrt(vdist2(L, Camera)) < z.ZFarShadows)) continue;
        for (int k = 0; k < n; k++) {
            CObject3D* other = z.AddedObjects[k];
            // Two spheres meeting: a radius of 2 and a range of 10 mark an object whose origin is
            // nearer than 12. The carrier itself is tested like the others.
            if (other && std::sqrt(vdist2(L, other->MatrixObj.Translation())) < other->Radius + light.Range) z.AddedVisible[k] = 1;
        }
    }
    return 0;
}

int script_is_added_inside_added(Variable* a) {
    ZOR& z = ScriptRunScene();
    return inclusion(pickAdded(z, ScriptWhole(a[0])), pickAdded(z, ScriptWhole(a[1])));
}
int script_is_added_inside_world(Variable* a) {
    ZOR& z = ScriptRunScene();
    return inclusion(pickAdded(z, ScriptWhole(a[0])), pickWorld(z, ScriptWhole(a[1])));
}
int script_is_world_inside_added(Variable* a) {
    ZOR& z = ScriptRunScene();
    return inclusion(pickWorld(z, ScriptWhole(a[0])), pickAdded(z, ScriptWhole(a[1])));
}
int script_is_world_inside_world(Variable* a) {
    ZOR& z = ScriptRunScene();
    return inclusion(pickWorld(z, ScriptWhole(a[0])), pickWorld(z, ScriptWhole(a[1])));
}

int script_is_navmesh(Variable* a) {
    const CObject3D* o = pickAdded(ScriptRunScene(), ScriptWhole(a[0]));
    return o && std::strncmp(o->Name, "NAVADD", 6) == 0 ? 1 : 0;
}

int script_inside_box_added(Variable* a) {
    CObject3D* o = pickAdded(ScriptRunScene(), ScriptWhole(a[0]));
    if (!o) {
        raise("insideBoxAdded", ADDED_OVER);
        return 0;
    }
    return insidePlacedBox(o, ScriptReadVector(a[1]), ScriptReadVector(a[2]), ScriptReadVector(a[3])) ? 1 : 0;
}

int script_inside_secondary_box_added(Variable* a) {
    const int snd = ScriptWhole(a[0]);
    // The slot is checked before SCENES is read. Failures here answer -1, where insideBoxAdded
    // answers 0.
    const SecondaryScene* s = snd >= 0 && snd < SECONDARY_SCENES ? SCENES[snd] : nullptr;
    if (!s || !s->Scene) {
        raise("insideSecondaryBoxAdded", "Parameters not initialized.");
        return -1;
    }
    CObject3D* o = pickAdded(*s->Scene, ScriptWhole(a[1]));
    if (!o) {
        raise("insideSecondaryBoxAdded", "Error bounding limits of Added in secondary.");
        return -1;
    }
    return insidePlacedBox(o, ScriptReadVector(a[2]), ScriptReadVector(a[3]), ScriptReadVector(a[4])) ? 1 : 0;
}

int script_is_in_a_box(Variable* a) {
    ZOR& z = ScriptRunScene();
    const int wo = ScriptWhole(a[0]);
    if (wo < 0 || wo >= z.NbAddedObjects || wo >= SCENE_OBJECTS) {
        raise("isInABox", ADDED_OVER);
        return 0;
    }
    const CObject3D* o = z.AddedObjects ? z.AddedObjects[wo] : nullptr;
    if (!o || !o->Vertices) return 0;
    CMatrix M;
    M.Id();
    M.RotationDegre(ScriptReadVector(a[1]));
    M.Translation(ScriptReadVector(a[2]));
    const CVector lo = ScriptReadVector(a[3]), hi = ScriptReadVector(a[4]);
    // The last argument is a share of the vertices: 0.5 of 8 vertices gives 4, and the count must
    // exceed it, so the fifth vertex inside answers 1. A share of 0 asks for a single vertex.
    const float threshold = (float)o->nVertices * ScriptNumber(a[5]);
    int count = 0;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector v = vmulPoint(o->Vertices[i].Stok, M);
        // A vertex lying on a side of the box does not count, unlike in insidePlacedBox, which
        // includes both ends.
        if (lo.x < v.x && v.x < hi.x && lo.y < v.y && v.y < hi.y && lo.z < v.z && v.z < hi.z && ++count > threshold) return 1;
    }
    return 0;
}
