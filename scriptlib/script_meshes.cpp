/*
 * Compiles a short mesh script and runs it to build and edit an object in the scene. The text
 * becomes the body of LOOP in a whole program, is tried on a throwaway program first, and is then
 * compiled into GenMesh, which DoMeshScript executes after storing the radius and the bounds of
 * the drawn stroke. The script calls back through TranslateMesh: a primitive appends a world
 * object and makes it the current mesh, and the later calls edit or replace that mesh through
 * current(). A script must therefore create a primitive before its editing calls have any effect.
 */
#include "scriptlib/script_meshes.h"

#include "animation/keyframes.h"
#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/maths.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "modelling/genparams.h"
#include "modelling/welding.h"
#include "platform/shell/userfolder.h"
#include "scene/zor.h"
#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/variable.h"
#include "script/virtualtextfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// MeshScriptMessages builds its trial program with the same 64, and the two values must stay equal
// for the trial to predict what fits here.
Program GenMesh(64);
// Name of the last script installed from a file; a failed load leaves it unchanged.
char prev_mesh_script[1024] = "basic.mesh";
// Bounds of the stroke, refreshed at the start of each run. Scripts read them both as the
// variables X0 to Y1 and through the GetValue functions.
int32_t OBJECT_X0 = 0, OBJECT_Y0 = 0, OBJECT_X1 = 0, OBJECT_Y1 = 0;
// Extents, not maxima: a stroke from x = 20 to x = 120 gives OBJECT_MAXX = 100.
int32_t OBJECT_MAXX = 0, OBJECT_MAXY = 0;
float VAR_R = 1.0f;
float VAR_PI = 3.1415927f;
// The mesh the script is working on. The scene's world list holds the object; this pointer is only
// compared with the list's last entry before use, and it is cleared at the start of each run.
CObject3D* OBJECT_MESH_SCRIPT = nullptr;
TranslationClass ClassMeshes[] = {{-1, nullptr}};

namespace {

bool installed = false;  // GenMesh holds a compiled script

// ------------------------------------------------------------------ the stroke, the path, values
ArtistPoint strokePoint(int n) {
    CElement<ArtistPoint>* e = shape_artistmesh.first;
    if (!e) return ArtistPoint{0, 0};  // an empty stroke reads 0
    // The walk stops at the last element, so an index past the end reads the last point, and a
    // negative one reads the first.
    for (int i = 0; i < n && e->next; i++) e = e->next;
    return e->data;
}

CVector pathPoint(int n) {
    const int count = SHAPING.count;
    CElement<CVector>* e = SHAPING.first;
    if (count <= 0 || !e) return CVector{0, 0, 0};  // an empty path reads 0
    // Unlike the stroke, the path wraps round: with 4 points, index 5 reads point 1. A negative
    // remainder leaves the loop unused and reads the first point.
    n %= count;
    for (int i = 0; i < n && e->next; i++) e = e->next;
    return e->data;
}

// The result runs from 0 to n - 1, so 10 gives 0 to 9. Zero is answered directly, since a
// remainder by 0 is undefined.
int mesh_rand(Variable* a) { return a[0].intValue != 0 ? std::rand() % a[0].intValue : 0; }
// Answers 1 for an even number; the low bit also decides correctly for negative ones, -3 being
// odd.
int mesh_pair(Variable* a) { return (a[0].intValue & 1) == 0 ? 1 : 0; }
int mesh_impair(Variable* a) { return a[0].intValue & 1; }
int mesh_smooth_shape(Variable*) {
    SmoothShapeStroke();
    return 0;
}
int mesh_shape_length(Variable*) { return shape_artistmesh.count; }
int mesh_shape_x(Variable* a) { return strokePoint(a[0].intValue).x; }
int mesh_shape_y(Variable* a) { return strokePoint(a[0].intValue).y; }
int mesh_shape_max_x(Variable*) { return OBJECT_MAXX; }
int mesh_shape_max_y(Variable*) { return OBJECT_MAXY; }
float mesh_path_x(Variable* a) { return pathPoint(a[0].intValue).x; }
float mesh_path_y(Variable* a) { return pathPoint(a[0].intValue).y; }
float mesh_path_z(Variable* a) { return pathPoint(a[0].intValue).z; }
int mesh_path_nb(Variable*) { return SHAPING.count; }
int mesh_x0(Variable*) { return OBJECT_X0; }
int mesh_y0(Variable*) { return OBJECT_Y0; }
int mesh_x1(Variable*) { return OBJECT_X1; }
int mesh_y1(Variable*) { return OBJECT_Y1; }

// ------------------------------------------------------------------ the mesh being built
// The current mesh when it is still the newest world object of the scene (a script's later
// calls act on nothing before its first primitive, or once the object left the scene).
CObject3D* current() {
    CObject3D* o = OBJECT_MESH_SCRIPT;
    const int n = Scene.NbWorldObjects;
    // Only the pointer values are compared, so an object that has already been freed is never read
    // through the old pointer. The limits on n keep the index inside the table.
    if (!o || n <= 0 || n > SCENE_OBJECTS || Scene.WorldObjects[n - 1] != o) return nullptr;
    return o;
}
// Accepts a null mesh, so callers can pass current() straight in and make a single test.
bool vertexOk(const CObject3D* o, int n) { return o && n >= 0 && n < o->nVertices; }
bool faceOk(const CObject3D* o, int n) { return o && n >= 0 && n < o->nFaces; }

// For a mesh that never entered the scene; one taken out of its slot goes through ReleaseObject
// instead.
void release(CObject3D* o) {
    if (!o) return;
    o->Free();
    delete o;
}

// Largest detail a primitive is built with: beyond it the mesh would pass the object limits.
constexpr int PRIMITIVE_DETAIL_MAX = 2047;
// 4,194,304: bounds the vertices and faces a script may ask for, so a wild count is refused before
// anything is allocated.
constexpr int INIT_COUNT_MAX = 1 << 22;
// The side count of "Prism": its prototype gives no third value.
constexpr int PRISM_SIDES = 3;

// A new world object built by build, placed where new objects go; nothing when the world list is
// full or the build made no vertex.
template <class Build>
int primitive(Build build) {
    // Tested before the allocation, so a full list costs nothing and the current mesh stays
    // current.
    if (Scene.NbWorldObjects < 0 || Scene.NbWorldObjects >= SCENE_OBJECTS) return 0;
    const CVector at = ProcessGenerateParameters();
    CObject3D* o = new CObject3D;
    // The object is checked while it is still private to this function, so a failed build is freed
    // without the scene having seen it.
    if (!build(o) || o->nVertices <= 0) {
        release(o);
        return 0;
    }
    o->SetRefTexture();
    o->Rot.Init(0, 0, 0);
    o->Coo = at;
    o->Status2 = 0;
    o->SceneGroup = Scene.SceneId;
    o->Modified = 1;
    // Appending and recording the pointer go together, because current() accepts the mesh only as
    // the last entry of the list. An earlier mesh of the same run stays in the scene but can no
    // longer be edited.
    Scene.WorldObjects[Scene.NbWorldObjects++] = o;
    OBJECT_MESH_SCRIPT = o;
    return 0;
}
bool detailOk(int d) { return d >= 0 && d <= PRIMITIVE_DETAIL_MAX; }

// The current mesh replaced in its slot by r (kept when r is null).
void replace(CObject3D* r) {
    CObject3D* o = current();
    if (!o || !r) {
        release(r);
        return;
    }
    // The slot gets the new mesh before the old one is released, so the list never points at a
    // freed object.
    Scene.WorldObjects[Scene.NbWorldObjects - 1] = r;
    r->Modified = 1;
    ReleaseObject(o);
    // Without this, current() would compare the old pointer with the new entry and the rest of the
    // script would act on nothing.
    OBJECT_MESH_SCRIPT = r;
}

int mesh_init(Variable* a) {
    const int nv = a[0].intValue, nf = a[1].intValue;
    // At least one vertex is required, because primitive rejects a mesh without any; zero faces
    // are allowed and can be used for a bare set of points.
    if (nv < 1 || nv > INIT_COUNT_MAX || nf < 0 || nf > INIT_COUNT_MAX) return 0;
    return primitive([&](CObject3D* o) {
        if (!o->Init(nv, nf)) return false;
        // The records are cleared before SetFaces uses them, so no face carries leftover indices.
        // An index of 0 is valid in any mesh made here, since nv is at least 1.
        std::memset((void*)o->Vertices, 0, sizeof(CVertex) * (size_t)nv);
        if (nf > 0) std::memset((void*)o->Faces, 0, sizeof(CFace) * (size_t)nf);
        o->SetFaces();
        return true;
    });
}
int mesh_cube(Variable* a) {
    // The comma drops whatever Cube returns and answers true, so a failed build shows only as a
    // mesh without vertices, which primitive then frees. The other shapes follow the same pattern.
    return primitive([&](CObject3D* o) { return o->Cube(a[0].floatValue, a[1].floatValue, a[2].floatValue), true; });
}
int mesh_tore(Variable* a) {
    if (!detailOk(a[2].intValue)) return 0;
    return primitive([&](CObject3D* o) { return o->Tore(a[0].floatValue, a[1].floatValue, a[2].intValue), true; });
}
int mesh_sphere(Variable* a) {
    if (!detailOk(a[1].intValue)) return 0;
    return primitive([&](CObject3D* o) { return o->OpenSphereTri(a[0].floatValue, a[1].intValue), true; });
}
int mesh_prism(Variable* a) {
    return primitive([&](CObject3D* o) { return o->Cylindre2pair(a[0].floatValue, a[1].floatValue, PRISM_SIDES), true; });
}
int mesh_cylinder(Variable* a) {
    if (!detailOk(a[2].intValue)) return 0;
    return primitive([&](CObject3D* o) { return o->Cylindre2pair(a[0].floatValue, a[1].floatValue, a[2].intValue), true; });
}
int mesh_cone(Variable* a) {
    if (!detailOk(a[2].intValue)) return 0;
    return primitive([&](CObject3D* o) { return o->Cone(a[0].floatValue, a[1].floatValue, a[2].intValue), true; });
}

int mesh_set_name(Variable* a) {
    // The name is an argument of the format, not the format itself, so a percent sign in it stays
    // text. A name longer than the field is cut, and a null one empties it.
    if (CObject3D* o = current()) std::snprintf(o->Name, sizeof o->Name, "%s", a[0].text ? a[0].text : "");
    return 0;
}
int mesh_coo(Variable* a) {
    if (CObject3D* o = current()) o->Coo.Init(a[0].floatValue, a[1].floatValue, a[2].floatValue);
    return 0;
}
int mesh_rot(Variable* a) {
    if (CObject3D* o = current()) o->Rot.Init(a[0].floatValue, a[1].floatValue, a[2].floatValue);
    return 0;
}
float mesh_coo_x(Variable*) { return current() ? current()->Coo.x : 0.0f; }
float mesh_coo_y(Variable*) { return current() ? current()->Coo.y : 0.0f; }
float mesh_coo_z(Variable*) { return current() ? current()->Coo.z : 0.0f; }
int mesh_set_vertices(Variable* a) {
    CObject3D* o = current();
    // An index outside the mesh is ignored and the answer is still 0, so the script gets no sign
    // of it. Normals are not recomputed here; that is left to CalculateNormals.
    if (vertexOk(o, a[0].intValue)) o->Vertices[a[0].intValue].Stok.Init(a[1].floatValue, a[2].floatValue, a[3].floatValue);
    return 0;
}
int mesh_set_vertices_map(Variable* a) {
    CObject3D* o = current();
    if (vertexOk(o, a[0].intValue)) o->Vertices[a[0].intValue].Map.Init(a[1].floatValue, a[2].floatValue);
    return 0;
}
int mesh_set_vertices_color(Variable* a) {
    CObject3D* o = current();
    if (vertexOk(o, a[0].intValue)) o->Vertices[a[0].intValue].Diffuse.Init(a[1].floatValue, a[2].floatValue, a[3].floatValue, 1.0f);
    return 0;
}
int mesh_set_faces(Variable* a) {
    CObject3D* o = current();
    const int v[3] = {a[1].intValue, a[2].intValue, a[3].intValue};
    // A face naming a vertex outside the mesh would send every later operation outside it.
    if (faceOk(o, a[0].intValue) && vertexOk(o, v[0]) && vertexOk(o, v[1]) && vertexOk(o, v[2])) {
        CFace& f = o->Faces[a[0].intValue];
        f.Init(v[0], v[1], v[2]);
        // The face holds its corners twice, as indices and as pointers, and both are set together
        // so that they cannot disagree.
        for (int k = 0; k < 3; k++) f.vp[k] = &o->Vertices[v[k]];
    }
    return 0;
}
int mesh_set_faces_tag(Variable* a) {
    CObject3D* o = current();
    if (faceOk(o, a[0].intValue)) o->Faces[a[0].intValue].tag = a[1].intValue;
    return 0;
}
int mesh_set_faces_color(Variable* a) {
    CObject3D* o = current();
    if (!faceOk(o, a[0].intValue)) return 0;
    // The colour goes into the face's last words as the bits of its floats: red in its lightmap
    // number, green in its second lightmap value, blue in its second and third tags (the alpha,
    // always 1, is not kept).
    CFace& f = o->Faces[a[0].intValue];
    const float c[3] = {a[1].floatValue, a[2].floatValue, a[3].floatValue};
    std::memcpy(&f.nL, &c[0], 4);
    std::memcpy(&f.nLV, &c[1], 4);
    uint32_t w;
    std::memcpy(&w, &c[2], 4);
    // The bits are split, not rounded: a blue of 1.0 is 0x3F800000, which puts 0 in tag2 and
    // 0x3F80 = 16256 in Tag3. A reader has to join both halves again. The field tag is untouched,
    // so SetFacesTag and SetFacesColor can be combined.
    f.tag2 = (short)(w & 0xFFFF);
    f.Tag3 = (short)(w >> 16);
    return 0;
}
// The mesh's key count covers every key allocated (the mesh frees and copies those below it): a
// key is allocated at most one past the count, which then grows; a lower count frees the keys
// above it.
int mesh_vertices_keys(Variable* a) {
    CObject3D* o = current();
    const int key = a[0].intValue, nv = a[1].intValue;
    // Every reader of a key reads one record per vertex of the mesh: a key of another length is
    // refused.
    if (!o || key < 0 || key >= 1024 || key > o->nKeys || nv != o->nVertices || nv <= 0) return 0;
    // A reference to the slot, so that freeing and allocating update the table itself. Deleting is
    // harmless on a slot that was never filled, as it is null there or was set to null by SetKeys.
    float*& k = o->Keys[key];
    delete[] k;
    // Six floats per vertex, all starting at 0: 100 vertices take 600. SetKeyVertices fills the
    // first three of each record, and the other three stay 0 as far as these calls go.
    k = new float[6 * (size_t)nv]();
    if (key == o->nKeys) o->nKeys++;
    return 0;
}
int mesh_set_nkeys(Variable* a) {
    CObject3D* o = current();
    const int n = a[0].intValue;
    // The count can only be lowered here, since keys above nKeys have no storage yet;
    // InitVerticesKeys is the way to add them.
    if (!o || n < 0 || n > o->nKeys) return 0;
    for (int k = n; k < o->nKeys; k++) {
        delete[] o->Keys[k];
        // Cleared because the slot can be used again: InitVerticesKeys deletes what it finds
        // there, and a stale pointer would be freed twice.
        o->Keys[k] = nullptr;
    }
    o->nKeys = n;
    return 0;
}
int mesh_set_vertices_keys(Variable* a) {
    CObject3D* o = current();
    const int key = a[0].intValue, n = a[1].intValue;
    // The key must have been allocated by InitVerticesKeys or come with the mesh; an empty slot is
    // ignored.
    if (!o || key < 0 || key >= 1024 || !vertexOk(o, n) || !o->Keys[key]) return 0;
    // Vertex 10 starts at float 60 of the key.
    float* v = o->Keys[key] + 6 * (size_t)n;
    v[0] = a[2].floatValue;
    v[1] = a[3].floatValue;
    v[2] = a[4].floatValue;
    return 0;
}
// The angles are in degrees and the matrix starts from the identity, so each call adds its own
// turn to the mesh through Apply. Rotation, by contrast, only sets the object's Rot.
int mesh_apply(Variable* a) {
    if (CObject3D* o = current()) {
        CMatrix M;
        M.Id();
        M.RotationDegre(a[0].floatValue, a[1].floatValue, a[2].floatValue);
        o->Apply(M, M);
    }
    return 0;
}
int mesh_scaling(Variable* a) {
    if (CObject3D* o = current()) {
        CMatrix M;
        M.Id();
        M.Scaling(a[0].floatValue, a[1].floatValue, a[2].floatValue);
        o->Apply(M, M);
    }
    return 0;
}
int mesh_set_face_pointers(Variable*) {
    if (CObject3D* o = current()) o->SetFaces();
    return 0;
}
int mesh_calculate_normals(Variable*) {
    if (CObject3D* o = current()) o->CalculateNormals(-1);
    return 0;
}
int mesh_set_ref_texture(Variable*) {
    if (CObject3D* o = current()) o->SetRefTexture();
    return 0;
}
int mesh_inverse_orientation(Variable*) {
    if (CObject3D* o = current()) o->InverseOrientation();
    return 0;
}
// Maps the script's whole number to a length that falls as the scale rises: 0 gives 0.5, 200 gives
// 0.3, 500 gives 0 and 1000 gives -0.5.
float roundLength(int scale) { return (float)(scale - 500) * -0.001f; }
// The refining calls build a new mesh from the faces, so a mesh without any, as Init can make, is
// left as it is.
bool refinable(const CObject3D* o) { return o && o->nFaces > 0; }
int mesh_tesselateround_sel(Variable* a) {
    CObject3D* o = current();
    // The refined mesh is a new object that replace puts in the slot; a null result leaves the
    // current mesh in place.
    if (refinable(o)) replace(o->TesselateInfSelected2(roundLength(a[0].intValue)));
    return 0;
}
int mesh_tesselate_sel(Variable*) {
    CObject3D* o = current();
    if (refinable(o)) replace(o->TesselateSelected2(1));
    return 0;
}
int mesh_tesselateround(Variable* a) {
    CObject3D* o = current();
    if (refinable(o)) replace(o->TesselateInf2(roundLength(a[0].intValue)));
    return 0;
}
int mesh_tesselate(Variable*) {
    CObject3D* o = current();
    if (refinable(o)) replace(o->Tesselate2());
    return 0;
}
int mesh_bevel(Variable*) {
    CObject3D* o = current();
    if (refinable(o)) replace(o->ApplyBevel2(0.4f));
    return 0;
}
int mesh_optimize(Variable*) {
    CObject3D* o = current();
    if (!refinable(o)) return 0;
    // Optimizing takes two steps, each giving a separate object: the welded copy is only an
    // intermediate and is released as soon as the second step has read it. A failure of either
    // step leaves the current mesh unchanged.
    CObject3D* welded = ConvertLinear(o);
    if (!welded) return 0;
    CObject3D* r = welded->OptimizeMeshBoolean();
    ReleaseObject(welded);
    if (!r) return 0;
    // The name is carried over by hand, and before replace, because replace releases o.
    std::memcpy(r->Name, o->Name, sizeof r->Name);
    resetobjecttags(r);
    replace(r);
    return 0;
}

}  // namespace

// Rows for functions: the prototype text tells the compiler the name and the arguments, which
// arrive in a in the same order. The two macros differ in the column that holds the function, one
// for int results and one for float results.
#define MESH_INT(text, fn) {Proc, text, nullptr, nullptr, fn, nullptr, nullptr}
#define MESH_FLOAT(text, fn) {Proc, text, nullptr, nullptr, nullptr, fn, nullptr}

// Two groups, each closed by a row of kind -1: the variables first, then the functions. Variables
// are bound by address, so the values DoMeshScript stores before a run are the ones the script
// reads. A prototype changed here must be matched in the function's use of a, since nothing else
// ties the two together.
TranslationVars TranslateMesh[TRANSLATE_MESH_ROWS] = {
    {Entier, "", nullptr, nullptr, nullptr, nullptr, nullptr},
    {Flottant, "R", nullptr, &VAR_R, nullptr, nullptr, nullptr},
    {Flottant, "PI", nullptr, &VAR_PI, nullptr, nullptr, nullptr},
    {Entier, "X0", &OBJECT_X0, nullptr, nullptr, nullptr, nullptr},
    {Entier, "Y0", &OBJECT_Y0, nullptr, nullptr, nullptr, nullptr},
    {Entier, "X1", &OBJECT_X1, nullptr, nullptr, nullptr, nullptr},
    {Entier, "Y1", &OBJECT_Y1, nullptr, nullptr, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    MESH_INT("int rand(int n)", mesh_rand),
    MESH_INT("int pair(int n)", mesh_pair),
    MESH_INT("int impair(int n)", mesh_impair),
    MESH_INT("int SmoothShape()", mesh_smooth_shape),
    MESH_INT("int GetShapeLength()", mesh_shape_length),
    MESH_INT("int GetValueShapeX(int n)", mesh_shape_x),
    MESH_INT("int GetValueShapeY(int n)", mesh_shape_y),
    MESH_INT("int GetValueShapeMaxX()", mesh_shape_max_x),
    MESH_INT("int GetValueShapeMaxY()", mesh_shape_max_y),
    MESH_FLOAT("float xGetPathCoo(int n)", mesh_path_x),
    MESH_FLOAT("float yGetPathCoo(int n)", mesh_path_y),
    MESH_FLOAT("float zGetPathCoo(int n)", mesh_path_z),
    MESH_INT("int nbGetPathCoo()", mesh_path_nb),
    MESH_INT("int GetValueX0()", mesh_x0),
    MESH_INT("int GetValueY0()", mesh_y0),
    MESH_INT("int GetValueX1()", mesh_x1),
    MESH_INT("int GetValueY1()", mesh_y1),
    MESH_INT("int Init(int nv,int nf)", mesh_init),
    MESH_INT("int SetName(char *s)", mesh_set_name),
    MESH_INT("int Position(float x,float y,float z)", mesh_coo),
    MESH_INT("int Rotation(float x,float y,float z)", mesh_rot),
    MESH_FLOAT("float xCoo()", mesh_coo_x),
    MESH_FLOAT("float yCoo()", mesh_coo_y),
    MESH_FLOAT("float zCoo()", mesh_coo_z),
    MESH_INT("int SetVertices(int n,float x,float y,float z)", mesh_set_vertices),
    MESH_INT("int SetVerticesMap(int n,float x,float y)", mesh_set_vertices_map),
    MESH_INT("int SetVerticesColor(int n,float r,float g,float b)", mesh_set_vertices_color),
    MESH_INT("int SetFaces(int n,int a,int b,int c)", mesh_set_faces),
    MESH_INT("int SetFacesTag(int n,int tag)", mesh_set_faces_tag),
    MESH_INT("int SetFacesColor(int n,float r,float g,float b)", mesh_set_faces_color),
    MESH_INT("int InitVerticesKeys(int key,int nv)", mesh_vertices_keys),
    MESH_INT("int SetKeys(int nkeys)", mesh_set_nkeys),
    MESH_INT("int SetKeyVertices(int key,int n,float x,float y,float z)", mesh_set_vertices_keys),
    MESH_INT("int Apply(float rx,float ry,float rz)", mesh_apply),
    MESH_INT("int Scaling(float sx,float sy,float sz)", mesh_scaling),
    MESH_INT("int SetFacePointers()", mesh_set_face_pointers),
    MESH_INT("int CalculateNormals()", mesh_calculate_normals),
    MESH_INT("int SetRefTexture()", mesh_set_ref_texture),
    MESH_INT("int InverseOrientation()", mesh_inverse_orientation),
    MESH_INT("int TesselateRoundSelected(int scale)", mesh_tesselateround_sel),
    MESH_INT("int TesselateSelected()", mesh_tesselate_sel),
    MESH_INT("int TesselateRound(int scale)", mesh_tesselateround),
    MESH_INT("int Tesselate()", mesh_tesselate),
    MESH_INT("int Bevel()", mesh_bevel),
    MESH_INT("int Optimize()", mesh_optimize),
    MESH_INT("int Cube(float Dx,float Dy,float Dz)", mesh_cube),
    MESH_INT("int Tore(float R1,float R2,int def)", mesh_tore),
    MESH_INT("int Sphere(float R,int def)", mesh_sphere),
    MESH_INT("int Prism(float l,float m)", mesh_prism),
    MESH_INT("int Cylinder(float R,float h,int def)", mesh_cylinder),
    MESH_INT("int Cone(float R,float h,int def)", mesh_cone),
    MESH_INT("int SphereTriangle(float R,int def)", mesh_sphere),
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Smooths by cutting corners: each segment is replaced by its points at one third and two thirds,
// and the very last point is kept. The stroke (0,0), (30,0) becomes (10,0), (20,0), (30,0), so the
// start moves inward. n points become 2n - 1, and integer division drops fractions.
void SmoothShapeStroke() {
    CList<ArtistPoint>& s = shape_artistmesh;
    if (s.count < 2) return;
    std::vector<ArtistPoint> p;
    // Copied out first, because the list is emptied and refilled in place.
    for (CElement<ArtistPoint>* e = s.first; e; e = e->next) p.push_back(e->data);
    s.Free();
    for (size_t i = 0; i + 1 < p.size(); i++) {
        const ArtistPoint a = p[i], b = p[i + 1];
        *s.InsertLast() = ArtistPoint{(2 * a.x + b.x) / 3, (2 * a.y + b.y) / 3};
        *s.InsertLast() = ArtistPoint{(a.x + 2 * b.x) / 3, (a.y + 2 * b.y) / 3};
    }
    *s.InsertLast() = p.back();
    // The list was rebuilt, so a remembered position in it must not be used again.
    s.cached_index = -1;
}

namespace {

// The script as the body of the LOOP of a whole program; false when that passes the limit.
bool wrap(const char* text, std::string* out) {
    const char* head = "{\r\n\r\nvoid OPEN()\r\n{\r\n\r\n}\r\n\r\nvoid LOOP()\r\n{\r\n";
    const char* tail = "\r\n}\r\n\r\nvoid CLOSE()\r\n{\r\n\r\n}\r\n\r\n}\r\n";
    *out = std::string(head) + text + tail;
    // The limit applies to the wrapped text, so the added head and tail count against it.
    return out->size() < MESH_SCRIPT_MAX_TEXT;
}

// Reads and links text into p against the mesh table; the compiler's messages.
std::vector<std::string> compileInto(Program* p, const std::string& wrapped) {
    // Held for the whole compilation: the message list is global, and another compilation in
    // between would mix its messages with these.
    std::lock_guard<std::recursive_mutex> compiling(ScriptCompileLock());
    ActiveDebug(2);
    SetDebugFileName("");
    VirtualTextFile f;
    f.Mem(wrapped.c_str());
    p->SetNBArrays(64, 512);
    p->ReadProgramFromFile(&f);
    f.Free();
    // Linking is tried only when reading gave no message. A false answer from Prepare adds one, so
    // a script without LOOP cannot pass as correct.
    if (!list_debug_strings.first && !p->Prepare(TranslateMesh, ClassMeshes)) AddDebug("No LOOP function.", "");
    std::vector<std::string> messages;
    // Copied into strings before CleanDebug empties the list they come from.
    for (CElement<char*>* e = list_debug_strings.first; e; e = e->next) messages.push_back(e->data);
    CleanDebug();
    ActiveDebug(0);
    return messages;
}

}  // namespace

std::vector<std::string> MeshScriptMessages(const char* text) {
    // Empty text has no errors by definition, so CompileMeshScript goes on to install it as an
    // empty LOOP.
    if (!text || !*text) return {};
    std::string wrapped;
    if (!wrap(text, &wrapped)) return {"Mesh script too long (at most 65,536 bytes once wrapped)."};
    // The trial program has GenMesh's capacities, so a script that fits it fits GenMesh.
    Program trial(64);
    std::vector<std::string> messages = compileInto(&trial, wrapped);
    trial.Release();
    return messages;
}

bool VerifyErrorsScript2(const char* text) { return !MeshScriptMessages(text).empty(); }

bool CompileMeshScript(const char* text, std::vector<std::string>* messages) {
    // The trial comes first so that a faulty text leaves GenMesh, and the script installed in it,
    // as they were.
    std::vector<std::string> m = MeshScriptMessages(text);
    if (!m.empty()) {
        if (messages) *messages = m;
        return false;
    }
    std::string wrapped;
    // The result needs no test: the trial has already refused a text that is too long.
    wrap(text ? text : "", &wrapped);
    if (installed) GenMesh.Release();
    // Cleared before compiling, so that GenMesh counts as empty until the new script has been read
    // and linked.
    installed = false;
    m = compileInto(&GenMesh, wrapped);
    if (messages) *messages = m;
    installed = m.empty() && GenMesh.loopFunction;
    return installed;
}

namespace {

// The text of a file of the data folder's Scripts folder; false when the name leaves the folder
// or the file cannot be read (or is over a megabyte: a mesh script is a short text).
bool readScript(const char* name, std::string* text) {
    // Only a plain file name is accepted: a slash or two dots in a row would lead out of the
    // Scripts folder.
    if (!name || !*name || std::strchr(name, '/') || std::strstr(name, "..")) return false;
    char path[2200];
    // snprintf returns the length it would have needed, so a path that was cut is refused instead
    // of opening some other file.
    if (std::snprintf(path, sizeof path, "%s/data/Scripts/%s", bundleurl, name) >= (int)sizeof path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    text->clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text->size() <= (1u << 20)) text->append(buf, n);
    // Reading stops soon after the limit is passed, and the size test then refuses the file
    // instead of using its first part. A zero byte is refused as well, because the text travels on
    // as a C string and would end there.
    const bool ok = !std::ferror(f) && text->size() <= (1u << 20) && text->find('\0') == std::string::npos;
    std::fclose(f);
    return ok;
}

void show(const char* name, const std::vector<std::string>& messages) {
    std::string s = std::string("Mesh script \"") + name + "\" not installed:";
    for (const std::string& m : messages) s += "\n" + m;
    POK_INFO(s.c_str());
}

}  // namespace

bool LoadMeshScripts(const char* name) {
    std::string text;
    if (!readScript(name, &text)) {
        show(name ? name : "", {"the file cannot be read."});
        return false;
    }
    std::vector<std::string> messages;
    if (!CompileMeshScript(text.c_str(), &messages)) {
        show(name, messages);
        return false;
    }
    // Reached only after a successful installation, so the name always belongs to a script that
    // was compiled.
    std::snprintf(prev_mesh_script, sizeof prev_mesh_script, "%s", name);
    return true;
}

int DoMeshScript(float r) {
    VAR_R = r;
    int x0 = 100000, y0 = 100000, x1 = 0, y1 = 0;
    for (CElement<ArtistPoint>* e = shape_artistmesh.first; e; e = e->next) {
        x0 = std::min(x0, e->data.x);
        y0 = std::min(y0, e->data.y);
        x1 = std::max(x1, e->data.x);
        y1 = std::max(y1, e->data.y);
    }
    // Published before LOOP runs, and also when no script is installed, so the bounds always
    // describe the stroke of the latest call.
    OBJECT_X0 = x0;
    OBJECT_Y0 = y0;
    OBJECT_X1 = x1;
    OBJECT_Y1 = y1;
    OBJECT_MAXX = x1 - x0;
    OBJECT_MAXY = y1 - y0;
    // Makes the run start without a mesh: editing calls before its first primitive must not reach
    // the object of the previous run.
    OBJECT_MESH_SCRIPT = nullptr;
    if (!installed || !GenMesh.loopFunction) return 0;
    return GenMesh.loopFunction->intExecute(nullptr, nullptr);
}

// The second argument is ignored; only the radius reaches the script, as R.
int ArtistMesh(float r, int) { return DoMeshScript(r); }

// The flag makes a repeated call harmless and turns DoMeshScript into a call that answers 0.
// CompileMeshScript can fill GenMesh again afterwards.
void FreeMeshScripts() {
    if (installed) GenMesh.Release();
    installed = false;
}
