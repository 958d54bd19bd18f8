#include "pointcloud/unseenfaces.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/degen.h"
#include "modelling/facedistances.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

const int UNSEEN_RASTER = 4096;
const int UNSEEN_RASTER_360 = 2048;

namespace {

// The tilts of views 1 to 36 (Euler angles in degrees applied after the base).
const float TILTS[36][3] = {
    {45, 0, 0},   {-45, 0, 0},  {0, 0, 45},   {0, 0, -45},  {25, 0, 0},   {-25, 0, 0},  {0, 0, 25},   {0, 0, -25},
    {65, 0, 0},   {-65, 0, 0},  {0, 0, 65},   {0, 0, -65},  {80, 0, 0},   {-80, 0, 0},  {0, 0, 80},   {0, 0, -80},
    {12, 0, 0},   {-12, 0, 0},  {0, 0, 12},   {0, 0, -12},  {33, 0, 0},   {-33, 0, 0},  {0, 0, 33},   {0, 0, -33},
    {6, 0, 0},    {-6, 0, 0},   {0, 0, 6},    {0, 0, -6},   {20, 20, 0},  {-20, 20, 0}, {0, 20, 20},  {0, 20, -20},
    {20, -20, 0}, {-20, -20, 0}, {0, -20, 20}, {0, -20, -20},
};

std::unique_ptr<float[]> allocRaster(int width)
{
    if (width <= 0) return nullptr;
    return std::unique_ptr<float[]>(new (std::nothrow) float[(size_t)width * (size_t)width]);
}

// World positions = local x V; the box of them. False when the two screen axes (sx, sy: 0 x,
// 1 y, 2 z) have no finite extent: such a view shows nothing.
bool transform(CObject3D* o, const CMatrix& V, int sx, int sy, CVector& lo, CVector& hi)
{
    lo.Init(10000000.0f, 10000000.0f, 10000000.0f);
    hi.Init(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        v.Calc = vmulPoint(v.Stok, V);
        const CVector& w = v.Calc;
        lo.Init(std::fmin(lo.x, w.x), std::fmin(lo.y, w.y), std::fmin(lo.z, w.z));
        hi.Init(std::fmax(hi.x, w.x), std::fmax(hi.y, w.y), std::fmax(hi.z, w.z));
    }
    const float* l = &lo.x;
    const float* h = &hi.x;
    const float ex = h[sx] - l[sx], ey = h[sy] - l[sy];
    return ex > 0 && ey > 0 && std::isfinite(ex) && std::isfinite(ey) && std::isfinite(1.0f / ex) &&
           std::isfinite(1.0f / ey);
}

// Screen corner of a world position: axes sx, sy to pixels, axis sd the depth.
CVector screen(const CVector& w, const CVector& lo, const CVector& hi, int sx, int sy, int sd, float S)
{
    const float* p = &w.x;
    const float* l = &lo.x;
    const float* h = &hi.x;
    CVector s;
    s.Init((p[sx] - l[sx]) * S * (1.0f / (h[sx] - l[sx])), (p[sy] - l[sy]) * S * (1.0f / (h[sy] - l[sy])), p[sd]);
    return s;
}

bool faceValid(const CObject3D* o, const CFace& f)
{
    return f.v0 >= 0 && f.v1 >= 0 && f.v2 >= 0 && f.v0 < o->nVertices && f.v1 < o->nVertices && f.v2 < o->nVertices;
}

// The valid faces no view has shown yet (tag 1). Tags only go from 1 to 0, so once this is 0 the
// views left change nothing that outlives the pass: the reduced copy keeps neither the world nor
// the second positions they would write.
int unseenFaces(const CObject3D* o)
{
    int n = 0;
    for (int j = 0; j < o->nFaces; j++) n += o->Faces[j].tag == 1 && faceValid(o, o->Faces[j]);
    return n;
}

// One view of the pass looking along y: draw every face, then untag those that show. keepAway:
// view 0's rule, a face turned away stays. second: write the screen corners into Stok2. Returns
// the faces still unseen.
int lookAlongY(CObject3D* o, const CMatrix& V, float cull, float* raster, int width, bool keepAway, bool second)
{
    CVector lo, hi;
    if (!transform(o, V, 0, 2, lo, hi)) return unseenFaces(o);
    std::fill(raster, raster + (size_t)width * (size_t)width, hi.y);
    const float S = (float)(width - 1);
    std::vector<CVector> corners((size_t)o->nFaces * 3);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        if (!faceValid(o, f)) continue;
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            CVector& s = corners[(size_t)j * 3 + k];
            s = screen(o->Vertices[v[k]].Calc, lo, hi, 0, 2, 1, S);
            if (second) o->Vertices[v[k]].Stok2 = s;
        }
        TriZ(corners[(size_t)j * 3], corners[(size_t)j * 3 + 1], corners[(size_t)j * 3 + 2], raster, width, 0, cull);
    }
    // A face already seen stays seen: only the unseen ones are tested.
    int unseen = 0;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag != 1 || !faceValid(o, f)) continue;
        CVector &a = corners[(size_t)j * 3], &b = corners[(size_t)j * 3 + 1], &c = corners[(size_t)j * 3 + 2];
        if (!TriZ(a, b, c, raster, width, 1, cull)) f.tag = 0;
        else if (keepAway && !TriZCull(a, b, c, cull)) f.tag = 0;
        else unseen++;
    }
    return unseen;
}

// Keeps only the faces of tag 0; false (object unchanged) when there is none.
bool reduce(CObject3D* o)
{
    CObject3D* copy = o->DuplicateSelected2(0);
    if (!copy) return false;
    TakeArraysOf(o, copy);
    o->Modified = 1;
    return true;
}

CMatrix towards(CVector d)
{
    CVector origin;
    origin.Init(0, 0, 0);
    CMatrix M;
    M.Id();
    M.Orientation_y(origin, d);
    return M.Inverse4x4();
}

CMatrix cameraBase()
{
    CVector d = vsub(Target, Camera);
    d.Normalise();
    return towards(d);
}

}  // namespace

CObject3D* OptimizeUnseenProjRaster(CObject3D* object, CMatrix base, float cull, int views, int width)
{
    std::unique_ptr<float[]> raster = allocRaster(width);
    if (!raster) return nullptr;
    for (int j = 0; j < object->nFaces; j++) object->Faces[j].tag = 1;
    // Without a valid face nothing is reduced and the last view's positions stay: no early end.
    const bool reducible = unseenFaces(object) > 0;
    for (int i = 0; i < views; i++) {
        CMatrix V = base;
        if (i >= 1 && i <= 36) V.RotationDegre(TILTS[i - 1][0], TILTS[i - 1][1], TILTS[i - 1][2]);
        // Every face seen: the views left would only redraw (5 s on a cube in a 4096 raster).
        if (lookAlongY(object, V, cull, raster.get(), width, i == 0, true) == 0 && reducible) break;
    }
    raster.reset();
    return reduce(object) ? object : nullptr;
}

CObject3D* OptimizeUnseenProj(CObject3D* object, CMatrix base, float cull, int views)
{
    return OptimizeUnseenProjRaster(object, base, cull, views, UNSEEN_RASTER);
}

CObject3D* OptimizeUnseenProj(CObject3D* object, CMatrix base, float cull)
{
    return OptimizeUnseenProj(object, base, cull, 37);
}

CObject3D* OptimizeUnseenProj(CObject3D* object, float a, float b, float c, float cull)
{
    CMatrix M;
    M.Id();
    M.RotationDegre(a, b, c);
    return OptimizeUnseenProj(object, M, cull, 37);
}

CObject3D* OptimizeVerticalUpper(CObject3D* object, float cull)
{
    CMatrix M;
    M.Id();
    return OptimizeUnseenProj(object, M, cull, 37);
}

CObject3D* OptimizeVerticalUpperView(CObject3D* object, float cull)
{
    return OptimizeUnseenProj(object, cameraBase(), cull, 37);
}

void OptimizeVerticalUpperView2(CObject3D* object, float cull)
{
    OptimizeUnseenProj2(object, cameraBase(), cull);
}

void OptimizeUnseenProj2(CObject3D* object, CMatrix view, float cull)
{
    std::unique_ptr<float[]> raster = allocRaster(UNSEEN_RASTER);
    if (!raster) return;
    for (int j = 0; j < object->nFaces; j++) object->Faces[j].tag = 1;
    lookAlongY(object, view, cull, raster.get(), UNSEEN_RASTER, true, false);
    raster.reset();
    reduce(object);
}

void OptimizeVerticalUpperAround(CObject3D* object, float cull)
{
    for (int k = 0; k < 6; k++) {
        CVector d;
        d.Init(0.5f * std::cos((float)k * 1.0471976f), 0.3f, 0.5f * std::sin((float)k * 1.0471976f));
        d.Normalise();
        OptimizeUnseenProj(object, towards(d), cull, 37);
    }
    OptimizeVerticalUpper(object, cull);
}

void OptimizeVerticalUpperOrientation(CObject3D* object, float cull)
{
    for (int j = 0; j < object->nFaces; j++) object->Faces[j].tag = 0;
    object->Calculate();
    CPOBGenerator gen;
    CPOB* box = gen.POBFrom2(object, 0, 0);
    if (!box) return;
    // The thinnest axis, the later one on ties, scaled by its half size.
    const CVector axes[3] = {box->axis1, box->axis2, box->axis3};
    int k = 0;
    for (int a = 1; a < 3; a++)
        if (box->upper[a] <= box->upper[k]) k = a;
    CVector d = vscale(axes[k], box->upper[k]);
    object->Physic->FreePob(box);
    int vote = 0;
    for (int j = 0; j < object->nFaces; j++) vote += vdot(object->Faces[j].NormCalc, d) * cull > 0 ? 1 : -1;
    if (vote > 0) d = vscale(d, -1.0f);
    OptimizeUnseenProj(object, towards(d), cull, 37);
}

void OptimizeVerticalUpper360Raster(CObject3D* object, int width, int steps)
{
    // Without faces there is nothing to see: spare the 256 raster fills.
    if (object->nFaces == 0 || steps <= 0) return;
    std::unique_ptr<float[]> raster = allocRaster(width);
    if (!raster) return;
    for (int j = 0; j < object->nFaces; j++) object->Faces[j].tag = 1;
    const float S = (float)(width - 1);
    const float elevation = 3.14159265f / (float)steps, azimuth = 6.2831853f / (float)steps;
    std::vector<CVector> corners((size_t)object->nFaces * 3);
    int unseen = unseenFaces(object);
    const bool reducible = unseen > 0;
    for (int b = -steps / 2; b < steps - steps / 2; b++) {
        if (SetValueProgressBar) SetValueProgressBar((float)(b + steps / 2) * (0.99f / (float)steps));
        // Every face seen: the views left would change no tag (the progress still runs its course).
        for (int c = -steps / 2; c < steps - steps / 2 && (unseen > 0 || !reducible); c++) {
            const float e = (float)b * elevation, a = (float)c * azimuth;
            CVector eye, dir;
            eye.Init(std::cos(a) * std::cos(e), std::sin(e), std::cos(e) * std::sin(a));
            dir = vscale(eye, -1.0f);
            CMatrix V;
            V.Id();
            V.View(eye, dir, 0);
            CVector lo, hi;
            if (!transform(object, V, 0, 1, lo, hi)) continue;
            std::fill(raster.get(), raster.get() + (size_t)width * (size_t)width, hi.z);
            for (int j = 0; j < object->nFaces; j++) {
                const CFace& f = object->Faces[j];
                if (!faceValid(object, f)) continue;
                const int v[3] = {f.v0, f.v1, f.v2};
                for (int k = 0; k < 3; k++)
                    corners[(size_t)j * 3 + k] = screen(object->Vertices[v[k]].Calc, lo, hi, 0, 1, 2, S);
                TriZ(corners[(size_t)j * 3], corners[(size_t)j * 3 + 1], corners[(size_t)j * 3 + 2], raster.get(),
                     width, 0, 0);
            }
            for (int j = 0; j < object->nFaces; j++) {
                CFace& f = object->Faces[j];
                if (f.tag != 1 || !faceValid(object, f)) continue;
                if (!TriZ(corners[(size_t)j * 3], corners[(size_t)j * 3 + 1], corners[(size_t)j * 3 + 2], raster.get(),
                          width, 1, 0)) {
                    f.tag = 0;
                    unseen--;
                }
            }
        }
    }
    raster.reset();
    reduce(object);
}

void OptimizeVerticalUpper360(CObject3D* object, float, int)
{
    OptimizeVerticalUpper360Raster(object, UNSEEN_RASTER_360, 16);
}
