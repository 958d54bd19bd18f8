// Placement matrices and stored placements of objects, bounds, mapping, welding, transforms and
// face references of whole objects, and the paired sort (scriptlib/script_objects.h).
#include "scriptlib/script_objects.h"

#include "core/maths.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/mapping.h"
#include "modelling/welding.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"

#include <algorithm>

namespace {

// Returns null without a scene or for an index outside the chosen list; the slot itself can be
// null too, so callers need just one test.
CObject3D* objectAt(int n, bool world) {
    ZOR* z = ActualScene;
    const int count = z ? (world ? z->NbWorldObjects : z->NbAddedObjects) : 0;
    return n >= 0 && n < count ? (world ? z->WorldObjects : z->AddedObjects)[n] : nullptr;
}

// Gives the floats only when the variable is a block of the requested structure with storage
// behind it. Structure 0 is used as a vector and 1 as a matrix, so a vector passed where a matrix
// is expected yields null instead of an overrun.
float* block(Variable& v, int structure) {
    return v.type == VAR_BLOCK && v.structIndex == structure && v.floatData ? v.floatData : nullptr;
}
float* vec(Variable& v) { return block(v, 0); }
float* mat(Variable& v) { return block(v, 1); }

// Script matrices are stored column by column: script element 4i + j is engine row j, column i.
void toEngine(const float* s, CMatrix& M) {
    // Example: script element 3 (i = 0, j = 3) lands in M.m[3][0], the x translation, since row 3
    // holds the translation in the engine's layout.
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) M.m[j][i] = s[4 * i + j];
}
// Uses the same index pairing as toEngine, so a matrix written to an object and read back returns
// element for element. Change both together.
void toScript(const CMatrix& M, float* s) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) s[4 * i + j] = M.m[j][i];
}

}  // namespace

int script_set_matrices(Variable* a) {
    CObject3D* o = objectAt(a[0].intValue, false);
    float* m = mat(a[1]);
    float* r = mat(a[2]);
    // All three arguments are resolved before anything is written, so a refused call leaves both
    // of the object's matrices as they were.
    if (!o || !m || !r) return -1;
    toEngine(m, o->MatrixObj);
    toEngine(r, o->Rare->MatrixObj2);
    return 0;
}
int script_toggle_matrices(Variable* a) {
    CObject3D* o = objectAt(a[0].intValue, false);
    if (!o) return -1;
    // Mode is assigned whole, not combined: any nonzero argument gives exactly 512 and zero gives
    // 0.
    o->Mode = a[1].intValue ? 512 : 0;
    return 0;
}

namespace {
// Shared body of the four object matrix getters: world picks the list and orientation picks
// MatrixObj2 over MatrixObj. On -1 the script's matrix is left unwritten.
int readMatrix(Variable* a, bool world, bool orientation) {
    CObject3D* o = objectAt(a[0].intValue, world);
    float* m = mat(a[1]);
    if (!o || !m) return -1;
    toScript(orientation ? o->Rare->MatrixObj2 : o->MatrixObj, m);
    return 0;
}
}  // namespace

int script_get_add_matrices(Variable* a) { return readMatrix(a, false, false); }
int script_get_add_or_matrices(Variable* a) { return readMatrix(a, false, true); }
int script_get_wld_matrices(Variable* a) { return readMatrix(a, true, false); }
int script_get_wld_or_matrices(Variable* a) { return readMatrix(a, true, true); }
int script_get_world_matrix(Variable* a) {
    float* m = mat(a[0]);
    if (!m) return -1;
    toScript(Render.World, m);
    return 0;
}

namespace {
// Stored placement k (1 to 4) of added object nobj: which 0 position, 1 rotation, 2 scaling.
int storedPlacement(Variable* a, int k, int which, const char* name) {
    ZOR* z = ActualScene;
    const int n = a[0].intValue;
    float* v = vec(a[1]);
    // A bad index or an absent table returns -1 quietly, whereas an empty placement slot below
    // also raises a script error.
    if (!z || n < 0 || n >= z->NbAddedObjects || !z->AddedTransforms) return -1;
    // k counts from 1 in the script names but the row counts from 0: getPositionAdded3 reads
    // element 2.
    const AddedTransform* t = z->AddedTransforms[n][k - 1];
    if (!t) {
        ScriptRuntimeError(name, "Pointer to unreferenced variable.");
        return -1;
    }
    // The vector is tested after the placement, so an unset placement is reported even when the
    // vector argument is bad as well.
    if (!v) return -1;
    const CVector& p = which == 0 ? t->Position : which == 1 ? t->Rotation : t->Scale;
    v[0] = p.x;
    v[1] = p.y;
    v[2] = p.z;
    return 0;
}
}  // namespace

int script_position1(Variable* a) { return storedPlacement(a, 1, 0, "getPositionAdded1"); }
int script_position2(Variable* a) { return storedPlacement(a, 2, 0, "getPositionAdded2"); }
int script_position3(Variable* a) { return storedPlacement(a, 3, 0, "getPositionAdded3"); }
int script_position4(Variable* a) { return storedPlacement(a, 4, 0, "getPositionAdded4"); }
int script_rotation1(Variable* a) { return storedPlacement(a, 1, 1, "getRotationAdded1"); }
int script_rotation2(Variable* a) { return storedPlacement(a, 2, 1, "getRotationAdded2"); }
int script_rotation3(Variable* a) { return storedPlacement(a, 3, 1, "getRotationAdded3"); }
int script_rotation4(Variable* a) { return storedPlacement(a, 4, 1, "getRotationAdded4"); }
int script_scaling1(Variable* a) { return storedPlacement(a, 1, 2, "getScalingAdded1"); }
int script_scaling2(Variable* a) { return storedPlacement(a, 2, 2, "getScalingAdded2"); }
int script_scaling3(Variable* a) { return storedPlacement(a, 3, 2, "getScalingAdded3"); }
int script_scaling4(Variable* a) { return storedPlacement(a, 4, 2, "getScalingAdded4"); }

// ---------------------------------------------------------------- bounds

namespace {

// Accumulates a box that starts inside out, so that the first point replaces both corners: adding
// (2, 3, 4) to a fresh box makes both corners (2, 3, 4). With no point added, the script receives
// 10000 as minimum and -10000 as maximum.
struct Bounds {
    CVector mini = vmake(10000, 10000, 10000), maxi = vmake(-10000, -10000, -10000);
    void add(float x, float y, float z) {
        mini = vmake(std::min(mini.x, x), std::min(mini.y, y), std::min(mini.z, z));
        maxi = vmake(std::max(maxi.x, x), std::max(maxi.y, y), std::max(maxi.z, z));
    }
    int write(Variable& vmin, Variable& vmax) const {
        float* a = vec(vmin);
        float* b = vec(vmax);
        // Both targets are checked before either is written, so the script never gets half a box.
        if (!a || !b) return -1;
        a[0] = mini.x, a[1] = mini.y, a[2] = mini.z;
        b[0] = maxi.x, b[1] = maxi.y, b[2] = maxi.z;
        return 0;
    }
};

// The mesh an added object draws: its own, or that of the added object it takes its mesh from.
CObject3D* meshSource(CObject3D* o) {
    // Follows one reference only. An unset, out of range, empty or self reference falls back to
    // the object itself, so the result is never null for a valid o.
    CObject3D* s = o->AddedReference >= 0 ? objectAt(o->AddedReference, false) : nullptr;
    return s && s != o ? s : o;
}

// WORLD_POSITIONS measures Calc, which is recomputed just before; LOCAL_POSITIONS measures Stok as
// stored, without the placement.
enum BoundsKind { WORLD_POSITIONS, LOCAL_POSITIONS };

// Resolves the object and both vectors first, then measures the vertices of the mesh source, which
// for an added object may belong to another object.
int bounds(Variable* a, bool world, BoundsKind kind) {
    CObject3D* o = objectAt(a[0].intValue, world);
    if (!o || !vec(a[1]) || !vec(a[2])) return -1;
    Bounds b;
    CObject3D* m = world ? o : meshSource(o);
    if (kind == WORLD_POSITIONS) {
        if (m == o) {
            o->Calculate();
        } else {
            // The vertices belong to another object, so its own placement would be the wrong one.
            // This object's rotation and position are built here and passed in; the source's Calc
            // values are left describing this placement afterwards.
            CMatrix M;
            M.Id();
            M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
            // Copied before the translation goes into row 3, so R stays rotation only. Taking the
            // copy later would give both matrices the translation.
            CMatrix R = M;
            M.m[3][0] += o->Coo.x;
            M.m[3][1] += o->Coo.y;
            M.m[3][2] += o->Coo.z;
            m->Calculate(&M, &R);
        }
        for (int i = 0; i < m->nVertices; i++) b.add(m->Vertices[i].Calc.x, m->Vertices[i].Calc.y, m->Vertices[i].Calc.z);
    } else {
        for (int i = 0; i < m->nVertices; i++) b.add(m->Vertices[i].Stok.x, m->Vertices[i].Stok.y, m->Vertices[i].Stok.z);
    }
    return b.write(a[1], a[2]);
}

// Same as bounds but for one stored key: the key index sits in a[1], which moves the two result
// vectors to a[2] and a[3].
int keyBounds(Variable* a, bool world) {
    CObject3D* o = objectAt(a[0].intValue, world);
    if (!o || !vec(a[2]) || !vec(a[3])) return -1;
    CObject3D* m = world ? o : meshSource(o);
    const int k = a[1].intValue;
    // The limit of 1024 matches the number of keys script_init_keys accepts and holds even if
    // nKeys were larger; a key slot without data is refused too.
    if (k < 0 || k >= m->nKeys || k >= 1024 || !m->Keys[k]) return -1;
    Bounds b;
    const float* K = m->Keys[k];
    // Each vertex takes six floats in a key and the first three are its position, so vertex 2 is
    // read from elements 12 to 14.
    for (int i = 0; i < m->nVertices; i++) b.add(K[6 * i], K[6 * i + 1], K[6 * i + 2]);
    return b.write(a[2], a[3]);
}

}  // namespace

int script_bounds_world(Variable* a) { return bounds(a, true, WORLD_POSITIONS); }
int script_bounds_added(Variable* a) { return bounds(a, false, WORLD_POSITIONS); }
int script_bounds_world_stok(Variable* a) { return bounds(a, true, LOCAL_POSITIONS); }
int script_bounds_added_stok(Variable* a) { return bounds(a, false, LOCAL_POSITIONS); }
int script_bounds_world_morph(Variable* a) { return keyBounds(a, true); }
int script_bounds_added_morph(Variable* a) { return keyBounds(a, false); }

// ---------------------------------------------------------------- mapping, welding, transforms

namespace {

void clearFaceMarks(CObject3D* o) {
    for (int f = 0; f < o->nFaces; f++) {
        o->Faces[f].tag = 0;
        o->Faces[f].tag2 = 0;
    }
}
// Also clears the vertex marks, for operations that replace or rewrite the mesh; the mappings
// clear the face marks alone.
void clearMarks(CObject3D* o) {
    clearFaceMarks(o);
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag = 0;
        o->Vertices[i].tag2 = 0;
    }
}

// An added object with a mesh the whole-object operations can work on.
CObject3D* wholeObject(int wo) {
    // Vertices are required, but a mesh without faces is accepted, and only then may Faces be
    // null. weld asks for at least one face on top of this.
    CObject3D* o = objectAt(wo, false);
    return o && o->nVertices > 0 && o->Vertices && (o->nFaces == 0 || o->Faces) ? o : nullptr;
}

// Runs one mapping operation on a whole added object: check, clear the face marks, apply, then set
// Modified. The operation's own outcome is not examined, so -1 means only that the object was
// refused.
template <class Op>
int mapping(int wo, Op op) {
    CObject3D* o = wholeObject(wo);
    if (!o) return -1;
    clearFaceMarks(o);
    op(o);
    o->Modified = 1;
    return 0;
}

// Welding yields a new mesh, so the added object at index wo is exchanged for it while the index
// stays valid for the script.
int weld(int wo, float mappingThreshold) {
    CObject3D* o = wholeObject(wo);
    if (!o || o->nFaces <= 0) return -1;
    clearFaceMarks(o);
    CObject3D* n = ConvertLinear(o, SMALLF, mappingThreshold);
    // Without a result the old object keeps its place; only its face marks have changed.
    if (!n) return -1;
    // The scene slot and the selection must point to the new mesh before the old one is freed, or
    // both would be left dangling.
    ActualScene->AddedObjects[wo] = n;
    if (object_create == o) object_create = n;
    o->Free();
    delete o;
    clearMarks(n);
    n->Modified = 1;
    return 0;
}

}  // namespace

int script_mapping_planar(Variable* a) {
    return mapping(a[0].intValue, [](CObject3D* o) { o->PlanarMapping(); });
}
int script_mapping_spherical(Variable* a) {
    return mapping(a[0].intValue, [](CObject3D* o) { o->SphericalMapping(); });
}
int script_mapping_cylindrical(Variable* a) {
    return mapping(a[0].intValue, [](CObject3D* o) { o->CylindricalMapping(); });
}
int script_mapping_bounds(Variable* a) {
    return mapping(a[0].intValue, [](CObject3D* o) { o->PlanarMappingBound(); });
}
int script_mapping_bounds_ortho(Variable* a) {
    return mapping(a[0].intValue, [](CObject3D* o) { o->PlanarMappingBoundOrtho(); });
}
int script_mapping_bounds_xyz(Variable* a) {
    const float* mi = vec(a[1]);
    const float* ma = vec(a[2]);
    if (!mi || !ma) return -1;
    // The corners are copied by value, so the mapping works on the numbers as they were at the
    // call.
    const CVector lo = vmake(mi[0], mi[1], mi[2]), hi = vmake(ma[0], ma[1], ma[2]);
    return mapping(a[0].intValue, [&](CObject3D* o) {
        // Refreshes the Calc positions first, as bounds does for an object with its own mesh.
        o->Calculate();
        o->PlanarMappingBoundXYZ(lo, hi);
    });
}
int script_mapping_paradize(Variable* a) {
    return mapping(a[0].intValue, [](CObject3D* o) { MappingParadize(o); });
}
int script_mapping_invert(Variable* a) {
    const int x = a[1].intValue, y = a[2].intValue;
    return mapping(a[0].intValue, [&](CObject3D* o) {
        // Only the exact value 1 inverts an axis; any other value leaves it alone, though the
        // object is still marked Modified.
        if (x == 1) o->InvertXMap();
        if (y == 1) o->InvertYMap();
    });
}
int script_mapping_left(Variable* a) {
    return mapping(a[0].intValue, [](CObject3D* o) { o->RotateLeftMap(); });
}
int script_mapping_right(Variable* a) {
    return mapping(a[0].intValue, [](CObject3D* o) { o->RotateRightMap(); });
}
int script_mapping_scale(Variable* a) {
    const float sx = a[1].floatValue, sy = a[2].floatValue;
    return mapping(a[0].intValue, [&](CObject3D* o) { o->MappingScale(sx, sy); });
}
// The two welds differ only in the mapping threshold they pass: a tenth of SMALLF2 here and 100 in
// the full form.
int script_mesh_linear(Variable* a) { return weld(a[0].intValue, SMALLF2 * 0.1f); }
int script_mesh_linear_full(Variable* a) { return weld(a[0].intValue, 100.0f); }

int script_mesh_applyx(Variable* a) {
    CObject3D* o = wholeObject(a[0].intValue);
    const float* m = mat(a[1]);
    if (!o || !m) return -1;
    CMatrix M;
    toEngine(m, M);
    o->Apply(M, M);
    // The vertices have just been transformed, so the face data and then the normals are rebuilt
    // from the new positions; the order matters.
    o->SetFaces();
    o->CalculateNormals(-1);
    clearMarks(o);
    o->Modified = 1;
    return 0;
}
int script_mesh_setref(Variable* a) {
    CObject3D* o = wholeObject(a[0].intValue);
    if (!o) return -1;
    // Only the low byte is kept: 300 is stored as 44 and -1 as 255.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].ref = (unsigned char)(a[1].intValue & 0xFF);
    clearMarks(o);
    o->Modified = 1;
    return 0;
}

int script_bubble_sort(Variable* a, Program* p) {
    // The arguments carry variable names, not values, so a function is needed to look them up. The
    // program's own running function comes first and function_in_execution is the fallback.
    Fonction* f = p && p->running.load() ? p->running.load() : function_in_execution;
    Variable* n = f && a[0].text ? f->QuelleVar(a[0].text) : nullptr;
    Variable* z = f && a[1].text ? f->QuelleVar(a[1].text) : nullptr;
    if (!n || !z) {
        ScriptRuntimeError("bubbleSort", "Pointer to unreferenced variable.");
        return -1;
    }
    // Known variables of the wrong type, or without storage, return 0 with nothing sorted; only an
    // unknown name is an error.
    if (n->type != VAR_INT_ARRAY || z->type != VAR_FLOAT_ARRAY || !n->intData || !z->floatData) return 0;
    // At most the shorter array is sorted.
    const long long room = std::min((long long)n->length * std::max(1, n->dim2), (long long)z->length * std::max(1, z->dim2));
    // Example: arrays of 10 and 4 x 2 elements with a requested count of 20 sort 8 pairs. A second
    // dimension of 0 counts as 1, and a zero or negative count sorts nothing.
    const int nb = (int)std::min<long long>(a[2].intValue, room);
    int* N = n->intData;
    float* Z = z->floatData;
    // Exchange sort, ascending on Z: after pass i, Z[i] is the smallest of what remained. With Z =
    // 3, 1, 2 and N = 0, 1, 2 the result is Z = 1, 2, 3 and N = 1, 2, 0. The work grows with the
    // square of nb.
    for (int i = 0; i < nb; i++)
        for (int j = i + 1; j < nb; j++)
            if (Z[i] > Z[j]) {
                // Both arrays swap together, which keeps each integer with its key.
                std::swap(Z[i], Z[j]);
                std::swap(N[i], N[j]);
            }
    return 0;
}
