#include "pointcloud/unseenfaces.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/degen.h"
#include "modelling/facedistances.h"

#include <algorithm>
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
    // Cleared once: a view fills only the tiles its tests read, and a face drawn across their edge
    // compares with the pixels beyond, which must hold a number.
    return std::unique_ptr<float[]>(new (std::nothrow) float[(size_t)width * (size_t)width]());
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

// The tiles of a view's raster that the faces still unseen may cover. Only those faces' pixels
// are read by the view's tests, and a pixel's depth comes from the faces that cover it alone, so
// the view fills just these tiles and draws just the faces that reach them: the same depths where
// the tests read, at the cost of the region still unseen (after the first views of a pass, a small
// part of the raster). Pixels outside keep what earlier views left; nothing reads them.
class Reached {
  public:
    void start(int width)
    {
        width_ = width;
        side_ = (width + TILE - 1) / TILE;
        marks_.assign((size_t)side_ * side_, 0);
    }
    // Marks the tiles of the pixels TriZ may touch for the corners (none for a NaN corner).
    void mark(const CVector& a, const CVector& b, const CVector& c)
    {
        int box[4];
        if (!TriZBox(a, b, c, width_, box)) return;
        for (int ty = box[1] / TILE; ty <= (box[3] - 1) / TILE; ty++)
            std::fill(&marks_[(size_t)ty * side_ + box[0] / TILE], &marks_[(size_t)ty * side_ + (box[2] - 1) / TILE] + 1, 1);
    }
    // The running sums of the marks, for meets(); then the marked tiles of raster set to `far`.
    void fill(float* raster, float far)
    {
        sums_.assign((size_t)(side_ + 1) * (side_ + 1), 0);
        for (int ty = 0; ty < side_; ty++)
            for (int tx = 0; tx < side_; tx++)
                sums_[(size_t)(ty + 1) * (side_ + 1) + tx + 1] = marks_[(size_t)ty * side_ + tx] + sums_[(size_t)ty * (side_ + 1) + tx + 1] +
                                                               sums_[(size_t)(ty + 1) * (side_ + 1) + tx] - sums_[(size_t)ty * (side_ + 1) + tx];
        for (int ty = 0; ty < side_; ty++)
            for (int tx = 0; tx < side_;) {
                if (!marks_[(size_t)ty * side_ + tx]) {
                    tx++;
                    continue;
                }
                const int first = tx;
                while (tx < side_ && marks_[(size_t)ty * side_ + tx]) tx++;
                const size_t x0 = (size_t)first * TILE, x1 = std::min((size_t)tx * TILE, (size_t)width_);
                for (int y = ty * TILE; y < std::min((ty + 1) * TILE, width_); y++)
                    std::fill(raster + (size_t)y * width_ + x0, raster + (size_t)y * width_ + x1, far);
            }
    }
    // True when TriZ may touch a marked tile for these corners.
    bool meets(const CVector& a, const CVector& b, const CVector& c) const
    {
        int box[4];
        if (!TriZBox(a, b, c, width_, box)) return false;
        const size_t w = (size_t)side_ + 1;
        const int x0 = box[0] / TILE, y0 = box[1] / TILE, x1 = (box[2] - 1) / TILE + 1, y1 = (box[3] - 1) / TILE + 1;
        return sums_[(size_t)y1 * w + x1] - sums_[(size_t)y0 * w + x1] - sums_[(size_t)y1 * w + x0] + sums_[(size_t)y0 * w + x0] > 0;
    }

  private:
    static constexpr int TILE = 32;
    int width_ = 0, side_ = 0;
    std::vector<unsigned char> marks_;
    std::vector<int> sums_;
};

// The valid faces no view has shown yet (tag 1). Tags only go from 1 to 0, so once this is 0 the
// views left change nothing that outlives the pass: the reduced copy keeps neither the world nor
// the second positions they would write.
int unseenFaces(const CObject3D* o)
{
    int n = 0;
    for (int j = 0; j < o->nFaces; j++) n += o->Faces[j].tag == 1 && faceValid(o, o->Faces[j]);
    return n;
}

// One view: the screen point of every vertex (axes sx, sy to pixels, sd the depth, hi's depth the
// far value), every face drawn (those that cannot reach an unseen face's pixels left out), then
// each face still unseen tested: one that shows is seen (tag 0), and so is one turned away with
// keepAway. Returns the faces still unseen.
int drawAndTest(CObject3D* o, const CVector& lo, const CVector& hi, int sx, int sy, int sd, float cull, float* raster,
                int width, bool keepAway, std::vector<CVector>& points, Reached& reached)
{
    const float S = (float)(width - 1);
    points.resize((size_t)o->nVertices);
    for (int i = 0; i < o->nVertices; i++) points[(size_t)i] = screen(o->Vertices[i].Calc, lo, hi, sx, sy, sd, S);
    auto corners = [&](const CFace& f, CVector*& a, CVector*& b, CVector*& c) {
        a = &points[(size_t)f.v0];
        b = &points[(size_t)f.v1];
        c = &points[(size_t)f.v2];
    };
    CVector *a, *b, *c;
    reached.start(width);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        if (f.tag != 1 || !faceValid(o, f)) continue;
        corners(f, a, b, c);
        reached.mark(*a, *b, *c);
    }
    reached.fill(raster, (&hi.x)[sd]);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        if (!faceValid(o, f)) continue;
        corners(f, a, b, c);
        if (reached.meets(*a, *b, *c)) TriZ(*a, *b, *c, raster, width, 0, cull);
    }
    // A face already seen stays seen: only the unseen ones are tested.
    int unseen = 0;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag != 1 || !faceValid(o, f)) continue;
        corners(f, a, b, c);
        if (!TriZ(*a, *b, *c, raster, width, 1, cull)) f.tag = 0;
        else if (keepAway && !TriZCull(*a, *b, *c, cull)) f.tag = 0;
        else unseen++;
    }
    return unseen;
}

// One view of the pass looking along y (screen x from x, screen y from z). keepAway: view 0's
// rule, a face turned away stays. second: write the screen corners into Stok2. Returns the faces
// still unseen.
int lookAlongY(CObject3D* o, const CMatrix& V, float cull, float* raster, int width, bool keepAway, bool second,
               std::vector<CVector>& points, Reached& reached)
{
    CVector lo, hi;
    if (!transform(o, V, 0, 2, lo, hi)) return unseenFaces(o);
    const int unseen = drawAndTest(o, lo, hi, 0, 2, 1, cull, raster, width, keepAway, points, reached);
    if (second)
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            if (!faceValid(o, f)) continue;
            for (int v : {f.v0, f.v1, f.v2}) o->Vertices[v].Stok2 = points[(size_t)v];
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

// The multi-view pass over a width x width raster the caller holds (what it holds is of no
// account: each view fills the part it reads).
CObject3D* multiView(CObject3D* object, CMatrix base, float cull, int views, int width, float* raster)
{
    for (int j = 0; j < object->nFaces; j++) object->Faces[j].tag = 1;
    // Without a valid face nothing is reduced and the last view's positions stay: no early end.
    const bool reducible = unseenFaces(object) > 0;
    std::vector<CVector> points;
    Reached reached;
    for (int i = 0; i < views; i++) {
        CMatrix V = base;
        if (i >= 1 && i <= 36) V.RotationDegre(TILTS[i - 1][0], TILTS[i - 1][1], TILTS[i - 1][2]);
        // Every face seen: the views left would only redraw (5 s on a cube in a 4096 raster).
        if (lookAlongY(object, V, cull, raster, width, i == 0, true, points, reached) == 0 && reducible) break;
    }
    return reduce(object) ? object : nullptr;
}

}  // namespace

CObject3D* OptimizeUnseenProjRaster(CObject3D* object, CMatrix base, float cull, int views, int width)
{
    std::unique_ptr<float[]> raster = allocRaster(width);
    if (!raster) return nullptr;
    return multiView(object, base, cull, views, width, raster.get());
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
    std::vector<CVector> points;
    Reached reached;
    lookAlongY(object, view, cull, raster.get(), UNSEEN_RASTER, true, false, points, reached);
    raster.reset();
    reduce(object);
}

void OptimizeVerticalUpperAround(CObject3D* object, float cull)
{
    // One raster for the seven passes: a new one each time cost the system's clearing of its
    // pages, a third of the command on a small mesh.
    std::unique_ptr<float[]> raster = allocRaster(UNSEEN_RASTER);
    if (!raster) return;
    for (int k = 0; k < 6; k++) {
        CVector d;
        d.Init(0.5f * std::cos((float)k * 1.0471976f), 0.3f, 0.5f * std::sin((float)k * 1.0471976f));
        d.Normalise();
        multiView(object, towards(d), cull, 37, UNSEEN_RASTER, raster.get());
    }
    CMatrix M;
    M.Id();
    multiView(object, M, cull, 37, UNSEEN_RASTER, raster.get());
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
    const float elevation = 3.14159265f / (float)steps, azimuth = 6.2831853f / (float)steps;
    std::vector<CVector> points;
    Reached reached;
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
            unseen = drawAndTest(object, lo, hi, 0, 1, 2, 0, raster.get(), width, false, points, reached);
        }
    }
    raster.reset();
    reduce(object);
}

void OptimizeVerticalUpper360(CObject3D* object, float, int)
{
    OptimizeVerticalUpper360Raster(object, UNSEEN_RASTER_360, 16);
}
