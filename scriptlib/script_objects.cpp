/*
 * Implements the script calls that create meshes in the active scene, select one, and then edit,
 * refine or relax it. Creation calls build a mesh, hand it to AppendSceneObject and return its
 * index without selecting it. Selection stores the object in object_create and its index in
 * added_create or world_create, and the vertex, face, key and state calls work on that pointer, so
 * a script must select before it edits. Edits to the geometry set Modified so that the buffers get
 * rebuilt. Code that frees or replaces an object has to clear or redirect object_create first,
 * because the scene list owns the object and the selection only points to it.
 */
#include "scriptlib/script_objects.h"

#include "core/maths.h"
#include "mesh/object3d.h"
#include "modelling/replicate.h"
#include "render/3d_api_base.h"
#include "scene/banks.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/entries.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The pad calls have nothing to do and report 0, while the keyboard and editor queries answer a
// constant 1; none of them reads its arguments.
int script_update_virtual_pad(Variable*) { return 0; }
int script_forget_virtual_pad(Variable*) { return 0; }
int script_active_pad(Variable*) { return 0; }
int script_haskeyboard(Variable*) { return 1; }
int script_is_editor(Variable*) { return 1; }

// The selected object, borrowed from the scene list. select sets the index of the list it came
// from and resets the other to -1, so the two indices tell which list holds it.
CObject3D* object_create = nullptr;
int added_create = -1;
int world_create = -1;

// Takes ownership of o in every case: it ends up in the list or is freed here. After -1 the caller
// must not touch the pointer again.
int AppendSceneObject(ZOR* z, CObject3D* o, bool world) {
    int* count = z ? (world ? &z->NbWorldObjects : &z->NbAddedObjects) : nullptr;
    if (!count || *count < 0 || *count >= SCENE_OBJECTS) {
        // Runs before the delete so that a selection of this object does not outlive it.
        ForgetSelectedObject(o);
        o->Free();
        delete o;
        return -1;
    }
    (world ? z->WorldObjects : z->AddedObjects)[*count] = o;
    o->Modified = 1;
    // Returns the index before the increment: with 7 objects the new one is stored at 7, 7 is
    // returned and the count becomes 8.
    return (*count)++;
}

// Expects a scene and an index already checked by the caller, and takes ownership of o. The index
// is unchanged, so script variables holding it now reach the new object.
void ReplaceScriptAdded(int n, CObject3D* o) {
    ZOR* z = ActualScene;
    CObject3D* old = z->AddedObjects[n];
    z->AddedObjects[n] = o;
    o->Modified = 1;
    // Putting the same object back only marks it Modified; without the second test it would be
    // freed while still in the list.
    if (old && old != o) {
        // Moves the selection before the old object goes. added_create needs no change because the
        // slot number is the same.
        if (old == object_create) object_create = o;
        old->Free();
        delete old;
    }
}

// Does nothing unless o is the selected object; otherwise the pointer and both indices are cleared
// together. Call it before deleting, as the comparison needs the pointer while it is still valid.
void ForgetSelectedObject(const CObject3D* o) {
    if (!o || o != object_create) return;
    object_create = nullptr;
    added_create = -1;
    world_create = -1;
}

namespace {

CObject3D* addedAt(int n) {
    ZOR* z = ActualScene;
    return z && n >= 0 && n < z->NbAddedObjects ? z->AddedObjects[n] : nullptr;
}
// True for an empty slot as well, where addedAt gives null. Calls that fill a slot, such as
// script_modify_object, need this weaker test.
bool addedInRange(int n) { return ActualScene && n >= 0 && n < ActualScene->NbAddedObjects; }

// Accepts null, so a bank slot that was never filled can be dropped like any other.
void dropObject(CObject3D* o) {
    if (!o) return;
    ForgetSelectedObject(o);
    o->Free();
    delete o;
}

int append(CObject3D* o, bool world) { return AppendSceneObject(ActualScene, o, world); }

void replaceAdded(int n, CObject3D* o) { ReplaceScriptAdded(n, o); }

// A mesh needs at least one vertex but may have no faces; both counts share the same upper limit.
bool countOk(int n, bool faces) { return n >= (faces ? 0 : 1) && n <= SCRIPT_MESH_MAX_COUNT; }

// A new mesh of nv vertices and nf faces, every field zero (a script fills them); null when the
// counts are refused.
CObject3D* emptyMesh(int nv, int nf) {
    if (!countOk(nv, false) || !countOk(nf, true)) return nullptr;
    CObject3D* o = new CObject3D;
    // When Init fails the object is deleted here, so the caller sees only null and has nothing to
    // release.
    if (!o->Init(nv, nf)) {
        delete o;
        return nullptr;
    }
    std::memset((void*)o->Vertices, 0, sizeof(CVertex) * (size_t)nv);
    if (nf > 0) std::memset((void*)o->Faces, 0, sizeof(CFace) * (size_t)nf);
    // Zeroed faces have corner indices 0, 0, 0, so their pointers are aimed at vertex 0 to agree.
    // A face the script never fills is then degenerate but still readable.
    for (int f = 0; f < nf; f++) o->Faces[f].vp[0] = o->Faces[f].vp[1] = o->Faces[f].vp[2] = o->Vertices;
    return o;
}

int newEmpty(Variable* a, bool world) {
    // Tested before the mesh is built, since the scene's id is copied into the new object below.
    if (!ActualScene) return -1;
    CObject3D* o = emptyMesh(a[0].intValue, a[1].intValue);
    if (!o) return -1;
    o->SceneGroup = ActualScene->SceneId;
    return append(o, world);
}

// Primitive builders' detail: beyond it the mesh would pass the count limit.
constexpr int PRIMITIVE_MAX_DETAIL = 2047;

// Shared path of the primitives: build fills an empty object, which is then turned and appended to
// the added list. Only the upper detail limit is tested beforehand; a build that leaves no
// vertices is caught afterwards.
template <class Build>
int newPrimitive(int detail, Build build) {
    if (!ActualScene || detail > PRIMITIVE_MAX_DETAIL) return -1;
    CObject3D* o = new CObject3D;
    build(o);
    if (o->nVertices <= 0) {
        dropObject(o);
        return -1;
    }
    o->InverseOrientation();
    return append(o, false);
}

// The bank slots 1 to 4 and the replicate slot (0).
CObject3D*& slotOf(int k) { return k == 0 ? ReplicateAdded : Bank_Object[k - 1]; }
// Indexed by the same k as slotOf, so that an error names the call the script made.
const char* const SLOT_SETTERS[5] = {"setObjectReplicate", "setObjectBank1", "setObjectBank2", "setObjectBank3",
                                     "setObjectBank4"};

int setSlot(int k, int add) {
    CObject3D* src = addedAt(add);
    if (!src) {
        ScriptRuntimeError(SLOT_SETTERS[k], "Number of -Additionnals- is overpassed.");
        // Returns 0 here as on success; the runtime error is what signals the failure.
        return 0;
    }
    CObject3D* copy = src->Duplicate2();
    // The stored copy is put at the origin without rotation, so it does not carry the placement of
    // the object it came from.
    copy->Coo.Init(0, 0, 0);
    copy->Rot.Init(0, 0, 0);
    CObject3D*& slot = slotOf(k);
    // The previous content is freed only after the new duplicate exists, and the slot is
    // reassigned straight away because dropObject leaves it pointing to freed memory.
    dropObject(slot);
    slot = copy;
    return 0;
}

int newFromSlot(int k) {
    CObject3D* s = slotOf(k);
    if (!s || !ActualScene || s->nVertices <= 0) return -1;
    // Appends another duplicate, not the slot's object, so the slot stays filled and can be used
    // again; the scene owns its own copy.
    CObject3D* copy = s->Duplicate2();
    copy->Coo.Init(0, 0, 0);
    copy->Rot.Init(0, 0, 0);
    return append(copy, false);
}

// The three floats of a vector argument; null when the record holds no vector.
float* vec(Variable& v) {
    if (!v.floatData || v.type != VAR_BLOCK || v.structIndex != 0) return nullptr;
    return v.floatData;
}

}  // namespace

// This and script_new_object_a do the same thing, adding to the added list; only the w form adds
// to the world list.
int script_new_object(Variable* a) { return newEmpty(a, false); }
int script_new_object_w(Variable* a) { return newEmpty(a, true); }
int script_new_object_a(Variable* a) { return newEmpty(a, false); }

int script_modify_object(Variable* a) {
    const int wo = a[0].intValue;
    if (!addedInRange(wo)) return -1;
    // The new mesh is built before the old one is touched, so refused counts leave the object as
    // it was. Apart from the scene group nothing is carried over, neither placement nor name.
    CObject3D* o = emptyMesh(a[1].intValue, a[2].intValue);
    if (!o) return -1;
    o->SceneGroup = ActualScene->SceneId;
    replaceAdded(wo, o);
    return wo;
}

int script_new_sphere(Variable* a) {
    const float r = a[0].floatValue;
    const int def = a[1].intValue;
    // def serves twice, as the detail checked against the limit and as the argument of the
    // builder.
    return newPrimitive(def, [&](CObject3D* o) { o->OpenSphereTri(r, def); });
}
int script_new_cube(Variable* a) {
    const float x = a[0].floatValue, y = a[1].floatValue, z = a[2].floatValue;
    // A cube has no detail setting, so 0 is passed and the limit never applies.
    return newPrimitive(0, [&](CObject3D* o) { o->Cube2i(x, y, z); });
}
int script_new_grid(Variable* a) {
    const float x = a[0].floatValue, y = a[1].floatValue;
    const int def = a[2].intValue;
    return newPrimitive(def, [&](CObject3D* o) { o->FlatGrid(x, y, def); });
}
int script_new_tore(Variable* a) {
    const float r1 = a[0].floatValue, r2 = a[1].floatValue;
    const int def = a[2].intValue;
    return newPrimitive(def, [&](CObject3D* o) { o->Tore(r1, r2, def); });
}

int script_new_duplicate(Variable* a) {
    CObject3D* src = addedAt(a[0].intValue);
    if (!src || src->nVertices <= 0) return -1;
    // The duplicate is appended as it comes, without the reset of Coo and Rot that the slot copies
    // get.
    return append(src->Duplicate2(), false);
}

int script_scale_add(Variable* a) {
    CObject3D* o = addedAt(a[0].intValue);
    if (!o) return -1;
    CMatrix M;
    M.Id();
    CMatrix S;
    S.Id();
    S.Scaling(a[1].floatValue, a[2].floatValue, a[3].floatValue);
    // M is the identity, so the product is just the scaling. The loop below still applies a full
    // matrix with its translation in row 3.
    M.Mul(S);
    for (int i = 0; i < o->nVertices; i++) {
        // p must be a copy: q refers to the same vertex, and writing q.x would otherwise spoil the
        // values used for q.y and q.z. Scaling by 2, 3, 4 turns (1, 1, 1) into (2, 3, 4).
        const CVector p = o->Vertices[i].Stok;
        CVector& q = o->Vertices[i].Stok;
        q.x = p.x * M.m[0][0] + p.y * M.m[1][0] + p.z * M.m[2][0] + M.m[3][0];
        q.y = p.x * M.m[0][1] + p.y * M.m[1][1] + p.z * M.m[2][1] + M.m[3][1];
        q.z = p.x * M.m[0][2] + p.y * M.m[1][2] + p.z * M.m[2][2] + M.m[3][2];
    }
    o->Modified = 1;
    return 0;
}

int script_set_object1(Variable* a) { return setSlot(1, a[0].intValue); }
int script_set_object2(Variable* a) { return setSlot(2, a[0].intValue); }
int script_set_object3(Variable* a) { return setSlot(3, a[0].intValue); }
int script_set_object4(Variable* a) { return setSlot(4, a[0].intValue); }
int script_set_replicate(Variable* a) { return setSlot(0, a[0].intValue); }
int script_new_object1(Variable*) { return newFromSlot(1); }
int script_new_object2(Variable*) { return newFromSlot(2); }
int script_new_object3(Variable*) { return newFromSlot(3); }
int script_new_object4(Variable*) { return newFromSlot(4); }
int script_new_replicate(Variable*) { return newFromSlot(0); }
float script_value_near(Variable*) { return Render.Near; }
float script_value_far(Variable*) { return Render.Far; }

// ---------------------------------------------------------------- selection and access

namespace {

int select(int wo, bool world) {
    ZOR* z = ActualScene;
    const int count = z ? (world ? z->NbWorldObjects : z->NbAddedObjects) : 0;
    if (wo < 0 || wo >= count) return -1;
    CObject3D* o = (world ? z->WorldObjects : z->AddedObjects)[wo];
    // Assigned before the null test, so selecting an empty slot returns -1 and also drops the
    // previous selection. An index out of range returns earlier and keeps it.
    object_create = o;
    if (!o) return -1;
    added_create = world ? -1 : wo;
    world_create = world ? wo : -1;
    // Selecting already marks the object, before any edit is made.
    o->Modified = 1;
    return 0;
}

// The one guard for vertex access: null when nothing is selected, the mesh has no vertices or n is
// out of range. faceOf does the same for faces.
CVertex* vertexOf(int n) {
    CObject3D* o = object_create;
    return o && o->Vertices && n >= 0 && n < o->nVertices ? &o->Vertices[n] : nullptr;
}
CFace* faceOf(int n) {
    CObject3D* o = object_create;
    return o && o->Faces && n >= 0 && n < o->nFaces ? &o->Faces[n] : nullptr;
}
// Reads object_create without a test, so callers check a faceOf result first and rely on the short
// circuit.
bool vertexIndex(int i) { return i >= 0 && i < object_create->nVertices; }

// A change of the selected mesh: the frame's update pass rebuilds its buffers.
int changed() {
    // Needs a selection; callers reach this only after they have found one.
    object_create->Modified = 1;
    return 0;
}

int writeVec(Variable& v, const CVector& p) {
    float* f = vec(v);
    if (!f) return -1;
    f[0] = p.x;
    f[1] = p.y;
    f[2] = p.z;
    return 0;
}

// The float variable of the running function called name; null when none.
Variable* floatVariable(const char* name) {
    Fonction* f = function_in_execution;
    Variable* v = f && name ? f->QuelleVar(name) : nullptr;
    // The type is not checked here. getVertexMap accepts integer variables too and tests the type
    // itself.
    return v;
}

void storeFloat(Variable* v, float x) {
    // Conversion to an integer cuts toward zero, so 0.75 is stored as 0 and -1.5 as -1.
    if (v->type == VAR_INT) v->intValue = (int)x;
    else v->floatValue = x;
}

}  // namespace

int script_select_object(Variable* a) { return select(a[0].intValue, false); }
int script_select_world(Variable* a) { return select(a[0].intValue, true); }
// -1 means that nothing is selected, while 0 is a real count, as for a mesh without faces.
int script_get_vertices(Variable*) { return object_create ? object_create->nVertices : -1; }
int script_get_faces(Variable*) { return object_create ? object_create->nFaces : -1; }

int script_get_vertice2(Variable* a) {
    CVertex* v = vertexOf(a[0].intValue);
    return v ? writeVec(a[1], v->Stok) : -1;
}
int script_get_normal2(Variable* a) {
    CVertex* v = vertexOf(a[0].intValue);
    return v ? writeVec(a[1], v->Norm) : -1;
}
int script_get_map2(Variable* a) {
    CVertex* v = vertexOf(a[0].intValue);
    float* m = v ? vec(a[1]) : nullptr;
    if (!m) return -1;
    // Only the first two floats of the vector are written; the third keeps its value.
    m[0] = v->Map.x;
    m[1] = v->Map.y;
    return 0;
}
int script_get_map(Variable* a) {
    CVertex* v = vertexOf(a[0].intValue);
    if (!v) return -1;
    // The results go to variables given by name. An unknown name raises an error, whereas a known
    // variable that is neither float nor integer just returns -1.
    Variable* x = floatVariable(a[1].text);
    Variable* y = floatVariable(a[2].text);
    if (!x || !y) {
        ScriptRuntimeError("getVertexMap", "Pointer to unreferenced variable.");
        return -1;
    }
    // Both types are checked before either value is stored, so a failure changes neither variable.
    if ((x->type != VAR_FLOAT && x->type != VAR_INT) || (y->type != VAR_FLOAT && y->type != VAR_INT)) return -1;
    storeFloat(x, v->Map.x);
    storeFloat(y, v->Map.y);
    return 0;
}
int script_set_vertice(Variable* a) {
    CVertex* v = vertexOf(a[0].intValue);
    float* p = v ? vec(a[1]) : nullptr;
    if (!p) return -1;
    // Moves the vertex only. The normals keep their values until script_prepare or script_normals
    // recomputes them.
    v->Stok.Init(p[0], p[1], p[2]);
    return changed();
}
int script_set_vertice_map(Variable* a) {
    CVertex* v = vertexOf(a[0].intValue);
    if (!v) return -1;
    v->Map.Init(a[1].floatValue, a[2].floatValue);
    return changed();
}

int script_face_normal2(Variable* a) {
    CFace* f = faceOf(a[0].intValue);
    return f ? writeVec(a[1], f->Norm) : -1;
}
int script_face_i0(Variable* a) {
    CFace* f = faceOf(a[0].intValue);
    return f ? f->v0 : -1;
}
int script_face_i1(Variable* a) {
    CFace* f = faceOf(a[0].intValue);
    return f ? f->v1 : -1;
}
int script_face_i2(Variable* a) {
    CFace* f = faceOf(a[0].intValue);
    return f ? f->v2 : -1;
}

namespace {
// Face corners from indices already checked; the vertex pointers follow the indices so that the
// mesh operations that read them never see a stale one.
void setCorners(CFace& f, int i0, int i1, int i2) {
    CObject3D* o = object_create;
    f.Init(i0, i1, i2);
    f.vp[0] = &o->Vertices[i0];
    f.vp[1] = &o->Vertices[i1];
    f.vp[2] = &o->Vertices[i2];
}
}  // namespace

int script_set_face(Variable* a) {
    CFace* f = faceOf(a[0].intValue);
    const int i0 = a[1].intValue, i1 = a[2].intValue, i2 = a[3].intValue;
    // f comes first because vertexIndex relies on the selection that a valid face proves. All
    // indices are checked before the face is changed.
    if (!f || !vertexIndex(i0) || !vertexIndex(i1) || !vertexIndex(i2)) return -1;
    setCorners(*f, i0, i1, i2);
    return changed();
}
int script_set_face_carre(Variable* a) {
    const int n = a[0].intValue;
    CFace* f = faceOf(n);
    // The quad fills faces n and n + 1, and the guard keeps n + 1 from overflowing. The last face
    // of a mesh is refused because it has no successor.
    CFace* g = n < INT32_MAX ? faceOf(n + 1) : nullptr;
    const int i0 = a[1].intValue, i1 = a[2].intValue, i2 = a[3].intValue, i3 = a[4].intValue;
    if (!f || !g || !vertexIndex(i0) || !vertexIndex(i1) || !vertexIndex(i2) || !vertexIndex(i3)) return -1;
    // Splits the quad along the i0-i2 diagonal with both triangles in the same winding: corners
    // 10, 11, 12, 13 give 10, 11, 12 and 10, 12, 13.
    setCorners(*f, i0, i1, i2);
    setCorners(*g, i0, i2, i3);
    return changed();
}
int script_set_tag(Variable* a) {
    CFace* f = faceOf(a[0].intValue);
    if (!f) return -1;
    // Tags are set without marking the mesh Modified, unlike the face reference and textures.
    f->tag = a[1].intValue;
    return 0;
}
int script_gettag(Variable* a) {
    CFace* f = faceOf(a[0].intValue);
    return f ? f->tag : -1;
}
int script_set_ref(Variable* a) {
    CFace* f = faceOf(a[0].intValue);
    if (!f) return -1;
    // Only the low byte survives, so 300 reads back as 44.
    f->ref = (unsigned char)(a[1].intValue & 0xFF);
    return changed();
}
int script_getref(Variable* a) {
    CFace* f = faceOf(a[0].intValue);
    return f ? (int)f->ref : -1;
}
int script_set_facetexture(Variable* a) {
    CFace* f = faceOf(a[0].intValue);
    if (!f) return -1;
    // Kept as a signed 16-bit value: 40000 reads back as -25536 and 65535 as -1, the value the
    // getter also returns for a bad face.
    f->nT = (short)(uint16_t)(a[1].intValue & 0xFFFF);
    return changed();
}
int script_set_facetexture2(Variable* a) {
    CFace* f = faceOf(a[0].intValue);
    if (!f) return -1;
    f->nT2 = (short)(uint16_t)(a[1].intValue & 0xFFFF);
    return changed();
}
int script_get_facetexture(Variable* a) {
    CFace* f = faceOf(a[0].intValue);
    return f ? (int)f->nT : -1;
}
int script_get_facetexture2(Variable* a) {
    CFace* f = faceOf(a[0].intValue);
    return f ? (int)f->nT2 : -1;
}

namespace {
// Each vertex has four influence slots, and the same number picks an entry in both Weights and
// Index.
bool slotOk(int i) { return i >= 0 && i < 4; }
}  // namespace

float script_get_weight(Variable* a) {
    CVertex* v = vertexOf(a[0].intValue);
    return v && slotOk(a[1].intValue) ? v->Weights[a[1].intValue] : -1.0f;
}
int script_set_weight(Variable* a) {
    CVertex* v = vertexOf(a[0].intValue);
    if (!v || !slotOk(a[1].intValue)) return -1;
    v->Weights[a[1].intValue] = a[2].floatValue;
    return changed();
}
int script_get_index(Variable* a) {
    CVertex* v = vertexOf(a[0].intValue);
    // Index holds the script's number times four, so the shift undoes what script_set_index did: 5
    // is stored as 20 and read as 5.
    return v && slotOk(a[1].intValue) ? (int)(v->Index[a[1].intValue] >> 2) : -1;
}
int script_set_index(Variable* a) {
    CVertex* v = vertexOf(a[0].intValue);
    if (!v || !slotOk(a[1].intValue)) return -1;
    // The shift is done unsigned so that a negative argument is well defined. Just 14 bits of the
    // number fit: 16383 is kept, but 16384 becomes 0.
    v->Index[a[1].intValue] = (unsigned short)(((uint32_t)a[2].intValue << 2) & 0xFFFF);
    return changed();
}

int script_init_keys(Variable* a) {
    CObject3D* o = object_create;
    const int n = a[0].intValue;
    // Zero is allowed and simply frees all existing keys.
    if (!o || n < 0 || n > 1024) return -1;
    for (int k = 0; k < o->nKeys && k < 1024; k++) {
        delete[] o->Keys[k];
        o->Keys[k] = nullptr;
    }
    // The count stays 0 while the arrays are allocated and is raised only once every key exists,
    // so it never covers a key without data.
    o->nKeys = 0;
    for (int k = 0; k < n; k++) {
        // The trailing parentheses zero the array. Its size follows the vertex count at this
        // moment: 100 vertices give 600 floats per key.
        o->Keys[k] = new float[6 * (size_t)o->nVertices]();
    }
    o->nKeys = n;
    return changed();
}
int script_set_vertice_key(Variable* a) {
    CObject3D* o = object_create;
    const int n = a[0].intValue, k = a[1].intValue;
    float* p = vec(a[2]);
    if (!o || !p || n < 0 || n >= o->nVertices || k < 0 || k >= o->nKeys || k >= 1024 || !o->Keys[k]) return -1;
    // Vertex 3 starts at element 18. Only the three position floats are written; the other three
    // keep what they held, zero after script_init_keys.
    float* d = o->Keys[k] + 6 * (size_t)n;
    d[0] = p[0];
    d[1] = p[1];
    d[2] = p[2];
    return changed();
}

// ---------------------------------------------------------------- state, tags and refinement

namespace {
// The bit is tested before 8 is added or subtracted, so repeating a call cannot disturb the other
// bits: 5 becomes 13 and then stays 13. A value other than 0 or 1 changes nothing.
void shadowBit(CObject3D* o, int onoff) {
    if (onoff == 1 && !(o->Status2 & 8)) o->Status2 += 8;
    else if (onoff == 0 && (o->Status2 & 8)) o->Status2 -= 8;
}

// Refinement of the selected added mesh by make, which returns a new mesh.
template <class Make>
int refine(Make make) {
    CObject3D* o = object_create;
    if (!o) return -1;
    // The selection must still be the object in its added slot, since the result goes back into
    // that slot. A selected world object has added_create at -1 and gets -666, distinct from the
    // -1 of other failures.
    if (added_create < 0 || !addedInRange(added_create) || ActualScene->AddedObjects[added_create] != o) return -666;
    if (o->nVertices <= 0 || o->nFaces <= 0) return -1;
    CObject3D* n = make(o);
    // Without a result the selected mesh stays in place unchanged in the list.
    if (!n) return -1;
    // Frees o, so nothing may use it after this line; the selection continues on the refined mesh
    // under the same index.
    replaceAdded(added_create, n);
    object_create = n;
    return 0;
}
}  // namespace

int script_settagshadow_added(Variable* a) {
    if (!addedInRange(a[0].intValue)) return -1;
    // An empty slot inside the range is skipped and still returns 0; only an index out of range
    // gives -1.
    if (CObject3D* o = addedAt(a[0].intValue)) shadowBit(o, a[1].intValue);
    return 0;
}
int script_settagshadow(Variable* a) {
    if (object_create) shadowBit(object_create, a[0].intValue);
    return 0;
}
int script_envmap(Variable* a) {
    CObject3D* o = object_create;
    if (!o) return -1;
    // Other values leave Env as it is, but the object is marked Modified all the same.
    if (a[0].intValue == 0) o->Env = 0;
    else if (a[0].intValue == 1) o->Env = 1;
    o->Modified = 1;
    return 0;
}
int script_invorientation(Variable*) {
    if (!object_create) return -1;
    object_create->InverseOrientation();
    return changed();
}
int script_set_status(Variable* a) {
    if (!object_create) return -1;
    // The row declares no parameter: a call passes nothing, and the first record then holds the
    // zero the table gives unused records.
    object_create->Status2 = a[0].type == VAR_INT ? a[0].intValue : 0;
    return changed();
}
int script_prepare(Variable*) {
    CObject3D* o = object_create;
    if (!o) return -1;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& g = o->Faces[f];
        // Every face is checked before anything is rebuilt, because a script can leave corner
        // indices that do not fit. One bad corner refuses the whole call with the mesh untouched.
        if (g.v0 < 0 || g.v0 >= o->nVertices || g.v1 < 0 || g.v1 >= o->nVertices || g.v2 < 0 || g.v2 >= o->nVertices)
            return -1;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return changed();
}
int script_normals(Variable*) {
    CObject3D* o = object_create;
    if (!o) return -1;
    o->SetFaces();
    o->CalculateNormals2(-1);
    return changed();
}
int script_backup_object(Variable*) {
    CObject3D* o = object_create;
    if (!o) return -1;
    // One level of backup: a second call overwrites the first. The visible positions do not
    // change, so Modified is not set.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok2 = o->Vertices[i].Stok;
    return 0;
}
int script_retrieve_object(Variable*) {
    CObject3D* o = object_create;
    if (!o) return -1;
    // Brings back positions only, so the normals are recomputed from them. On a mesh made by
    // emptyMesh and never backed up, Stok2 is still zero and all vertices collapse to the origin.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = o->Vertices[i].Stok2;
    o->CalculateNormals(-1);
    return changed();
}
int script_setdefault(Variable*) {
    CObject3D* o = object_create;
    if (!o) return -1;
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->SetRefTexture();
    o->Modified = 1;
    return 0;
}
int script_tagcoplanar(Variable* a) {
    CObject3D* o = object_create;
    const int nf = a[0].intValue;
    // The starting face is checked here and then passed as both of the first arguments.
    if (!o || nf < 0 || nf >= o->nFaces) return -1;
    o->TagCoplanarFaces(nf, nf, a[1].intValue);
    return 0;
}
int script_tagrecurs(Variable* a) {
    CObject3D* o = object_create;
    const int nf = a[0].intValue;
    if (!o || nf < 0 || nf >= o->nFaces) return -1;
    o->TagNearToNearFaces(nf, nf, a[1].intValue);
    return 0;
}
int script_resettag(Variable*) {
    CObject3D* o = object_create;
    if (!o) return -1;
    // Clears tag alone; tag2 is left as it is.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    return 0;
}
int script_setcoo(Variable* a) {
    if (!object_create) return -1;
    // Placement is kept apart from the vertices, so moving or turning the object does not mark the
    // mesh Modified.
    object_create->Coo.Init(a[0].floatValue, a[1].floatValue, a[2].floatValue);
    return 0;
}
int script_setrot(Variable* a) {
    if (!object_create) return -1;
    object_create->Rot.Init(a[0].floatValue, a[1].floatValue, a[2].floatValue);
    return 0;
}
int script_centered(Variable*) {
    if (!object_create) return -1;
    object_create->Centered();
    return changed();
}
int script_boundcentered(Variable*) {
    if (!object_create) return -1;
    object_create->BoundingCentered();
    return changed();
}
int script_setname(Variable* a) {
    CObject3D* o = object_create;
    if (!o) return -1;
    // Longer texts are cut to the 127 characters the name holds.
    std::snprintf(o->Name, sizeof o->Name, "%s", a[0].text ? a[0].text : "");
    return 0;
}
int script_tesselate(Variable*) {
    return refine([](CObject3D* o) { return o->Tesselate2(); });
}
int script_tesselatesel(Variable* a) {
    const int tag = a[0].intValue;
    return refine([tag](CObject3D* o) { return o->TesselateSelected2(tag); });
}
int script_RTPatch(Variable* a) {
    // The integer is converted but not limited to plus or minus one.
    const float sign = (float)a[0].intValue;
    return refine([sign](CObject3D* o) { return o->RTPatch2(sign); });
}

// ---------------------------------------------------------------- relaxation

namespace {

// relax indexes the vertex array directly with the corners, so faces that fail this test are
// skipped instead of stopping the call.
bool faceValid(const CObject3D* o, const CFace& f) {
    return f.v0 >= 0 && f.v0 < o->nVertices && f.v1 >= 0 && f.v1 < o->nVertices && f.v2 >= 0 && f.v2 < o->nVertices;
}

// The shortening step on the edge a-b with half length h: centred keeps the midpoint, the plain
// form averages a with its target.
void shorten(CVector& a, CVector& b, float h, bool centred) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const float L = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Edges of length 2h or less are left alone, so this step only shortens and never stretches.
    // Written as a negation, the test also returns when the length is not a number, and for h of
    // zero or more it keeps a zero length out of the division.
    if (!(L > 2.0f * h)) return;
    const float inv = 1.0f / L;
    const float ux = dx * inv, uy = dy * inv, uz = dz * inv;
    const float mx = (a.x + b.x) * 0.5f, my = (a.y + b.y) * 0.5f, mz = (a.z + b.z) * 0.5f;
    // Example with a at 10, b at 0 and h = 2: the midpoint is 5 and the target of a is 7. Centred
    // gives a = 7 and b = 3; the plain form gives a = 8.5 and b = 4.5, so the midpoint drifts
    // toward a.
    float nx = mx + h * ux, ny = my + h * uy, nz = mz + h * uz;
    if (!centred) {
        nx = (a.x + nx) * 0.5f;
        ny = (a.y + ny) * 0.5f;
        nz = (a.z + nz) * 0.5f;
    }
    a.Init(nx, ny, nz);
    // b is set from the new a, so the edge is exactly 2h long in both forms.
    b.Init(nx - 2.0f * h * ux, ny - 2.0f * h * uy, nz - 2.0f * h * uz);
}

float edgeLength(const CVector& a, const CVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Two modes in one call: with rest set and a negative N it records the present edge lengths,
// otherwise it runs N shortening passes. N = 0 does nothing.
int relax(int N, float len, bool rest, bool centred) {
    CObject3D* o = object_create;
    if (!o) return -1;
    CVertex* V = o->Vertices;
    // A script records the rest lengths with a negative N before it relaxes. Without that, the
    // passes use whatever mp0 to mp2 hold, and a zero there pulls the edge together to a point.
    if (rest && N < 0) {
        for (int f = 0; f < o->nFaces; f++) {
            CFace& F = o->Faces[f];
            if (!faceValid(o, F)) continue;
            // The x fields hold the edges v0-v1, v1-v2 and v2-v0 in this order, which the passes
            // below must read back in the same way.
            F.mp0.x = edgeLength(V[F.v0].Stok, V[F.v1].Stok);
            F.mp1.x = edgeLength(V[F.v1].Stok, V[F.v2].Stok);
            F.mp2.x = edgeLength(V[F.v2].Stok, V[F.v0].Stok);
        }
        return 0;
    }
    // Vertices move in place, so each edge sees the moves made by earlier ones and the face order
    // influences the result. Fixing one edge can lengthen its neighbour again, which is why
    // several passes are run.
    for (int pass = 0; pass < N; pass++)
        for (int f = 0; f < o->nFaces; f++) {
            CFace& F = o->Faces[f];
            if (!faceValid(o, F)) continue;
            // shorten expects a half length: a recorded length of 6 is passed as 3 and cuts longer
            // edges back to 6. Without rest lengths len is already the half, so 2 allows edges up
            // to 4.
            shorten(V[F.v0].Stok, V[F.v1].Stok, rest ? F.mp0.x * 0.5f : len, centred);
            shorten(V[F.v1].Stok, V[F.v2].Stok, rest ? F.mp1.x * 0.5f : len, centred);
            shorten(V[F.v2].Stok, V[F.v0].Stok, rest ? F.mp2.x * 0.5f : len, centred);
        }
    if (N > 0) o->Modified = 1;
    return 0;
}

}  // namespace

int script_relaxation(Variable* a) {
    if (!object_create) return -1;
    // Counts below 1 return 0 here, after the selection test, so a call without a selected object
    // still gives -1.
    return a[0].intValue < 1 ? 0 : relax(a[0].intValue, a[1].floatValue, false, false);
}
// Both mesh forms work with recorded lengths and ignore len, hence the 0; the second one keeps
// edge midpoints in place.
int script_relaxation_mesh(Variable* a) { return relax(a[0].intValue, 0, true, false); }
int script_relaxation_mesh2(Variable* a) { return relax(a[0].intValue, 0, true, true); }
