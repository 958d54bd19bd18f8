#include "scriptlib/script_surfaces.h"

#include "core/maths.h"
#include "modelling/groupalter.h"
#include "modelling/welding.h"
#include "procedural/interior.h"
#include "procedural/marching2d.h"
#include "procedural/surfaces.h"
#include "scene/zor.h"
#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_objects.h"
#include "scriptlib/script_vars.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

CSurfacesScript CSS;
float TAG_MARCHING2D_BASEMENT = 0.0f;
int POST_MARCHING = 0;

CSurfacesScript::CSurfacesScript()
{
    search = BISECTION;
    firstCallQuads = true;
    std::strcpy(Object.Name, "Surfaces");
}

CSurfacesScript::~CSurfacesScript()
{
    ReleaseWork();
    if (Built) Object.Free();
    Built = 0;
    ifonction = -1;
    fonction = nullptr;
}

void CSurfacesScript::SetEquipotentielle(float l, float p)
{
    level = l;
    tolerance = p * 0.01f;
}

float CSurfacesScript::Potentiel(CVector* p)
{
    VAR_X = p->x;
    VAR_Y = p->y;
    VAR_Z = p->z;
    fonction->intExecute(nullptr, nullptr);
    return VAR_F;
}

float CSurfacesScript::Field(const CVector& p)
{
    // Stopped (a limit reached, or the function failed): below the level everywhere, so that the
    // rest of the grid adds nothing.
    if (stopped || !fonction || SCRIPT_RUNTIME_ERROR.load()) return level - 1.0f;
    if (VertexCount() > MAX_VERTICES || FaceCount() > MAX_FACES) {
        stopped = true;
        printfX("Surface stopped at %d vertices and %d faces (at most %d and %d).\n", VertexCount(), FaceCount(), MAX_VERTICES,
                MAX_FACES);
        return level - 1.0f;
    }
    CVector q = p;
    return Potentiel(&q);
}

void CSurfacesScript::Slab(int)
{
    // The window reaches back to the start of the previous slab (as the formula surfaces'), whose
    // vertices this slab shares.
    windowStart = slabStart;
    slabStart = VertexCount();
}

int CSurfacesScript::Calculate()
{
    if (Built) Free();
    stopped = false;
    vertices.clear();
    faces.clear();
    int cells = 0;
    if (fonction && cell > 0.0f) {
        for (int a = 0; a < 3; a++) {
            const float lo = a == 0 ? mini.x : a == 1 ? mini.y : mini.z, hi = a == 0 ? maxi.x : a == 1 ? maxi.y : maxi.z;
            imin[a] = (int)std::trunc(lo / cell);
            imax[a] = (int)std::trunc(hi / cell);
        }
        const long long nx = imax[0] - imin[0], ny = imax[1] - imin[1], nz = imax[2] - imin[2];
        if (nx > 0 && ny > 0 && nz > 0 && (double)(nx + 1) * (ny + 1) * (nz + 1) <= (double)MAX_SAMPLES) {
            window = (int)(ny * nz);
            windowStart = slabStart = 0;
            parity = 0;
            Polygonise();
            cells = (int)(nx * ny * nz);
        }
    }
    if (SCRIPT_RUNTIME_ERROR.load()) {
        vertices.clear();
        faces.clear();
    }
    SurfaceMeshFromResults(*this, Object, nullptr, false);
    Built = 1;
    ReleaseWork();
    return cells;
}

void CSurfacesScript::Free()
{
    if (Built) Object.Free();
    Built = 0;
}

namespace {

// CSS set up for one polygonisation of the field function named fn; false without one.
bool setUp(Variable* a, const char* fn) {
    Fonction* running = function_in_execution;
    const char* name = a[2].text;
    const int k = running && name ? running->QuelleFonction(name) : -1;
    Fonction* f = k >= 0 ? running->FonctionAt(k) : nullptr;
    // Only a script function of the program: a built-in's record runs no statements.
    if (!f || f->builtinKind != 0) {
        ScriptRuntimeError(fn, "Function not referenced.");
        return false;
    }
    CSS.fonction = f;
    CSS.ifonction = k;
    CSS.cell = std::max(7.0f * a[0].floatValue, 0.1f);
    CSS.SetEquipotentielle(a[1].floatValue, 0.0001f);
    CSS.tolerance = 0.000001f;
    CSS.search = CTetraPolygoniser::BISECTION;
    CSS.firstCallQuads = true;
    InitSalesCommunautes();
    CSS.Calculate();
    return true;
}

// The copy of CSS's mesh turned the scene's way; CSS's own mesh freed.
CObject3D* takeMesh() {
    CObject3D* o = CSS.Object.Duplicate2();
    CSS.Free();
    if (o) o->InverseOrientation();
    return o;
}

CObject3D* addedAt(int n) {
    ZOR* z = ActualScene;
    return z && n >= 0 && n < z->NbAddedObjects ? z->AddedObjects[n] : nullptr;
}

// The welded, finished marching mesh of the grey image in the string variable named name.
CObject3D* marching(Variable* a) {
    Fonction* f = function_in_execution;
    Variable* v = f && a[0].text ? f->QuelleVar(a[0].text) : nullptr;
    const int w = a[1].intValue, h = a[2].intValue;
    if (!v || v->type != VAR_STRING || !v->text || w <= 0 || h <= 0) return nullptr;
    // The image is one byte a pixel inside the string's buffer; a size past the buffer is refused.
    if (v->length <= 0 || (long long)w * h > v->length) return nullptr;
    // Marching2D reads four-byte pixels (the first byte): the grey image spread out.
    std::vector<char> rgba((size_t)w * h * 4, 0);
    for (size_t i = 0; i < (size_t)w * h; i++) rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = v->text[i];
    CObject3D* m = Marching2D(rgba.data(), w, h, a[3].intValue, a[4].intValue, a[5].intValue);
    if (!m) return nullptr;
    DoBasement(m, TAG_MARCHING2D_BASEMENT);
    CObject3D* welded = ConvertLinear(m, SMALLF, SMALLF2);
    m->Free();
    delete m;
    if (!welded) return nullptr;
    if (POST_MARCHING > 0) PostProcessMarching(welded, rgba.data(), w, h, POST_MARCHING);
    return welded;
}

}  // namespace

void DoBasement(CObject3D* obj, float depth) {
    if (!obj || !(depth >= SMALLF) || obj->nFaces <= 0) return;
    obj->SetF012();
    // Vertices of no face keep no displacement (they are not moved).
    std::vector<CVector> move((size_t)obj->nVertices, CVector{0, 0, 0});
    for (int i = 0; i < obj->nFaces; i++) {
        const CFace& f = obj->Faces[i];
        if (f.f01 < 0 && f.f12 < 0 && f.f20 < 0) continue;
        if (f.f01 < 0) move[(size_t)f.v2] = f.Norm;
        if (f.f12 < 0) move[(size_t)f.v0] = f.Norm;
        if (f.f20 < 0) move[(size_t)f.v1] = f.Norm;
    }
    for (int i = 0; i < obj->nVertices; i++) {
        CVector& p = obj->Vertices[i].Stok;
        const CVector& d = move[(size_t)i];
        p = CVector{p.x - d.x * depth, p.y - d.y * depth, p.z - d.z * depth};
    }
}

int script_new_nurbs(Variable* a) {
    if (!ActualScene || !setUp(a, "newNurbs")) return -1;
    CObject3D* o = takeMesh();
    return o ? AppendSceneObject(ActualScene, o, false) : -1;
}
int script_bornesup(Variable* a) {
    CSS.maxi = CVector{std::min(a[0].floatValue, 16.0f), std::min(a[1].floatValue, 16.0f), std::min(a[2].floatValue, 16.0f)};
    return 0;
}
int script_borneinf(Variable* a) {
    CSS.mini = CVector{std::max(a[0].floatValue, -16.0f), std::max(a[1].floatValue, -16.0f), std::max(a[2].floatValue, -16.0f)};
    return 0;
}
int script_modify_nurbs(Variable* a) {
    const int add = a[0].intValue;
    if (!addedAt(add) || !setUp(a + 1, "modifyNurbs")) return -1;
    CObject3D* o = takeMesh();
    if (!o) return -1;
    ReplaceScriptAdded(add, o);
    return add;
}
int script_new_marching(Variable* a) {
    if (!ActualScene) return -1;
    CObject3D* o = marching(a);
    return o ? AppendSceneObject(ActualScene, o, false) : -1;
}
int script_update_marching(Variable* a) {
    if (added_create < 0) return -666;
    if (!addedAt(added_create)) return -1;
    CObject3D* o = marching(a);
    if (!o) return -1;
    ReplaceScriptAdded(added_create, o);
    return added_create;
}
int script_set_marching(Variable* a) {
    TAG_MARCHING2D_BASEMENT = a[0].floatValue;
    return 0;
}
int script_set_marching_option(Variable* a) {
    POST_MARCHING = a[0].intValue;
    return 0;
}
