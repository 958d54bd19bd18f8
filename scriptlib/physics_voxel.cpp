// The scene's voxel object: a height-field grid between two corners, its heights from a script
// function of (x, z) or from the bytes of a script string, kept in the scene (VoxelMesh), added to
// the fixed objects of PhysicGEN, updated in place (wholly or inside a rectangle), copied into the
// water voxel's collision copy and drawn as a wireframe.
#include "scriptlib/physics_env.h"

#include "mesh/generator.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/physics_internal.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/scriptargs.h"

#include <cmath>

unsigned char SaveVoxelObject = 1;
unsigned char VoxelObjUpdatePartial = 0;
float VoxelObjUpdatePartialx1 = 0, VoxelObjUpdatePartialz1 = 0, VoxelObjUpdatePartialx2 = 0,
      VoxelObjUpdatePartialz2 = 0;

using namespace physicsbuiltins;

namespace {

// Grids past this many vertices are refused (a terrain of 2,048 x 2,048 cells fits).
constexpr long long MAX_GRID_VERTICES = 2049LL * 2049LL;

// Where the heights come from: a script function of (x, z) or a script string's bytes.
struct Source {
    Fonction* function = nullptr;
    const unsigned char* bytes = nullptr;
    float scale = 0, base = 0;  // array: y = byte x scale + base
    int dimz = 0;

    float height(int i, int j, float x, float z) const {
        if (function) {
            function->params[0].floatValue = x;
            function->params[0].intValue = (int)x;
            function->params[1].floatValue = z;
            function->params[1].intValue = (int)z;
            return function->floatExecute(nullptr, nullptr);
        }
        return (float)bytes[(size_t)i * (size_t)dimz + (size_t)j] * scale + base;
    }
};

// The grid of a source: cells along x and z, vertices per row.
struct Grid {
    int cx = 0, cz = 0, s = 0;
    CVector mini, maxi;
    int vertices() const { return (cx + 1) * s; }
    int faces() const { return 2 * cx * cz; }
    float x(int i) const { return mini.x + (float)i * (maxi.x - mini.x) / (float)cx; }
    float z(int j) const { return mini.z + (float)j * (maxi.z - mini.z) / (float)cz; }
};

// The source and grid of a call (name, dimx, dimz, mini, maxi); false when the source is missing
// or the grid has no cell along an axis, is too large, or (an array) its string is too short.
bool sourceOf(Variable* a, bool array, Source* src, Grid* g) {
    Fonction* running = function_in_execution;
    const char* name = a[0].text;
    const int dimx = a[1].intValue, dimz = a[2].intValue;
    if (!running || !name) return false;
    g->cx = array ? dimx - 1 : dimx;
    g->cz = array ? dimz - 1 : dimz;
    g->s = array ? dimz : dimz + 1;
    g->mini = argVector(a[3]);
    g->maxi = argVector(a[4]);
    if (g->cx < 1 || g->cz < 1 || (long long)(g->cx + 1) * (g->cz + 1) > MAX_GRID_VERTICES) return false;
    if (array) {
        const Variable* v = running->QuelleVar(name);
        if (!v || v->type != VAR_STRING || !v->text || v->length < 0 || (long long)dimx * dimz > v->length) return false;
        src->bytes = (const unsigned char*)v->text;
        src->scale = (g->maxi.y - g->mini.y) * 0.00392156886f;
        src->base = g->mini.y;
        src->dimz = dimz;
        return true;
    }
    const int k = running->QuelleFonction(name);
    Fonction* f = k >= 0 ? running->FonctionAt(k) : nullptr;
    // Only a script function of the program: a built-in's record runs no statements.
    if (!f || f->builtinKind != 0) return false;
    src->function = f;
    return true;
}

// Each face's centre (the mean of its corners) and radius (the farthest corner) in Center and coef,
// which the collision tests read.
void faceSpheres(CObject3D* o) {
    for (int f = 0; f < o->nFaces; f++) {
        CFace& F = o->Faces[f];
        const CVector& A = o->Vertices[F.v0].Stok;
        const CVector& B = o->Vertices[F.v1].Stok;
        const CVector& C = o->Vertices[F.v2].Stok;
        const CVector c = vec((A.x + B.x + C.x) / 3.0f, (A.y + B.y + C.y) / 3.0f, (A.z + B.z + C.z) / 3.0f);
        float r2 = 0;
        for (const CVector* p : {&A, &B, &C}) {
            const float dx = p->x - c.x, dy = p->y - c.y, dz = p->z - c.z;
            r2 = std::fmax(r2, dx * dx + dy * dy + dz * dz);
        }
        F.Center = c;
        F.coef = std::sqrt(r2);
    }
}

void finish(CObject3D* o) {
    o->CalculateNormals(-1);
    o->Calculate();
    faceSpheres(o);
}

// The grid's mesh with the source's heights; null when it cannot be allocated.
CObject3D* build(const Source& src, const Grid& g) {
    CObject3D* o = new CObject3D;
    if (!o->Init(g.vertices(), g.faces())) {
        delete o;
        return nullptr;
    }
    for (int i = 0; i <= g.cx; i++)
        for (int j = 0; j < g.s; j++) {
            const float x = g.x(i), z = g.z(j);
            o->Vertices[i * g.s + j].Stok = vec(x, src.height(i, j, x, z), z);
        }
    for (int i = 0; i < g.cx; i++)
        for (int j = 0; j < g.cz; j++) {
            const int a = i * g.s + j, f = 2 * (i * g.cz + j);
            o->Faces[f].Init(a, a + 1, a + g.s + 1);
            o->Faces[f + 1].Init(a, a + g.s + 1, a + g.s);
        }
    o->SetFaces();
    finish(o);
    return o;
}

// The add and setup built-ins: built, added to PhysicGEN (add), kept as the scene's voxel object
// (setup always, add while SaveVoxelObject is set).
int make(Variable* a, bool array, bool add, bool keep) {
    Source src;
    Grid g;
    if (!sourceOf(a, array, &src, &g)) return -1;
    CObject3D* o = build(src, g);
    if (!o) return -1;
    if (add) PhysicGEN()->AddCalc(o);
    if (!keep) {
        DeleteSceneMesh(o);
        return 0;
    }
    ReleaseVoxelObject(ActualScene);
    ActualScene->VoxelMesh = o;
    return 0;
}

// The update built-ins: the heights of the kept grid recomputed from the source, inside the
// rectangle only while partial updating is on. A grid of other dimensions is refused.
int update(Variable* a, bool array) {
    ZOR* z = ActualScene;
    CObject3D* o = z ? z->VoxelMesh : nullptr;
    Source src;
    Grid g;
    if (!sourceOf(a, array, &src, &g)) return -1;
    if (!o) return 0;
    if (o->nVertices != g.vertices() || o->nFaces != g.faces()) return -1;
    for (int i = 0; i <= g.cx; i++)
        for (int j = 0; j < g.s; j++) {
            const float x = g.x(i), zz = g.z(j);
            if (VoxelObjUpdatePartial &&
                !(VoxelObjUpdatePartialx1 <= x && x <= VoxelObjUpdatePartialx2 && VoxelObjUpdatePartialz1 <= zz &&
                  zz <= VoxelObjUpdatePartialz2))
                continue;
            o->Vertices[i * g.s + j].Stok.y = src.height(i, j, x, zz);
        }
    finish(o);
    // The draw set makes its buffer again from the new shape.
    ReleaseSceneBuffer(z->VoxelVB);
    return 0;
}

}  // namespace

void ReleaseVoxelObject(ZOR* z) {
    if (!z) return;
    ReleaseSceneBuffer(z->VoxelVB);
    if (!z->VoxelMesh) return;
    CObject3D* o = z->VoxelMesh;
    z->VoxelMesh = nullptr;
    if (z->WaterVoxelMesh == o) {
        // Added to a world directly: the world's collision mesh until the world goes.
        z->WaterVoxelMesh = nullptr;
        RetireEnvMesh(z, o);
        return;
    }
    DeleteSceneMesh(o);
}

int script_keep_voxel_object(Variable* a) {
    SaveVoxelObject = a[0].intValue != 0 ? 1 : 0;
    return 0;
}

int script_add_voxel_object(Variable* a) { return make(a, false, true, SaveVoxelObject != 0); }
int script_add_voxel_array(Variable* a) { return make(a, true, true, SaveVoxelObject != 0); }
int script_voxel_object(Variable* a) { return make(a, false, false, true); }
int script_voxel_array(Variable* a) { return make(a, true, false, true); }
int script_update_voxel_object(Variable* a) { return update(a, false); }
int script_update_voxel_array(Variable* a) { return update(a, true); }

int script_parts_voxel_object(Variable* a) {
    if (a[0].intValue != 1) {
        VoxelObjUpdatePartial = 0;
        return 0;
    }
    VoxelObjUpdatePartial = 1;
    VoxelObjUpdatePartialx1 = a[1].floatValue;
    VoxelObjUpdatePartialz1 = a[2].floatValue;
    VoxelObjUpdatePartialx2 = a[3].floatValue;
    VoxelObjUpdatePartialz2 = a[4].floatValue;
    return 0;
}

int script_physic_voxel_object(Variable*) {
    ZOR* z = ActualScene;
    const CObject3D* o = z ? z->VoxelMesh : nullptr;
    CObject3D* copy = z ? z->WaterVoxelMesh : nullptr;
    if (!o || !copy || copy == o || copy->nVertices != o->nVertices || copy->nFaces < o->nFaces) return 0;
    for (int v = 0; v < o->nVertices; v++) {
        copy->Vertices[v].Stok = o->Vertices[v].Stok;
        copy->Vertices[v].Norm = o->Vertices[v].Norm;
    }
    for (int f = 0; f < o->nFaces; f++) {
        copy->Faces[f].Norm = o->Faces[f].Norm;
        copy->Faces[f].Center = o->Faces[f].Center;
        copy->Faces[f].coef = o->Faces[f].coef;
    }
    return 0;
}

int script_add_voxel(Variable*) {
    ZOR* z = ActualScene;
    if (z && z->VoxelMesh) PhysicGEN()->AddCalc(z->VoxelMesh);
    return 0;
}

int script_draw_stuffs_object(Variable*) {
    ZOR* z = ActualScene;
    const CObject3D* o = z ? z->VoxelMesh : nullptr;
    if (!o || o->nFaces <= 0) return 0;
    C3DAPIBASE& R = ScriptRenderDevice();
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        const CVector& A = o->Vertices[F.v0].Stok;
        const CVector& B = o->Vertices[F.v1].Stok;
        const CVector& C = o->Vertices[F.v2].Stok;
        if (!(vmulPoint(A, R.View).z > 0 || vmulPoint(B, R.View).z > 0 || vmulPoint(C, R.View).z > 0)) continue;
        if (A.y >= 1000 || B.y >= 1000 || C.y >= 1000) continue;
        R.Line(A, B, 1, 1, 1);
        R.Line(B, C, 1, 1, 1);
        R.Line(C, A, 1, 1, 1);
    }
    return 0;
}
