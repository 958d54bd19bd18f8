/*
 * Makes a texture atlas for a target mesh, painted from a reference mesh, a reference point cloud
 * or no reference. The target is cut into patches of faces with similar normals; each is projected
 * along its mean normal and handed, with its own pixel buffer, to a worker thread. After all
 * workers are joined, the buffers are packed into one image, stored in a scene texture slot, and
 * the faces' mapping is moved into it. Job slots and settings are globals shared with the workers,
 * so two runs must not overlap, and whatever the workers read must outlive the join.
 */
#include "pointcloud/colorref.h"

#include "pointcloud/cancel.h"
#include "pointcloud/jobslots.h"

#include "core/messages.h"
#include "mesh/grid.h"
#include "mesh/object3d.h"
#include "mesh/polledsort.h"
#include "mesh/vecops.h"
#include "modelling/atlastiles.h"
#include "modelling/boxes.h"
#include "modelling/normalgroups.h"
#include "pointcloud/cellgrid.h"
#include "pointcloud/lightcopies.h"
#include "pointcloud/patchatlas.h"
#include "pointcloud/principalaxes.h"
#include "pointcloud/shading.h"
#include "render/3d_api_base.h"
#include "scene/textureslots.h"
#include "scene/zor.h"
#include "textures/atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// Thread ths[k] works on record datacolorref[k], so a record may be rewritten only once its thread
// has been joined.
ColorRefJob datacolorref[COLORREF_SLOTS];
std::thread ths[COLORREF_THREADS];
// Stays at -1 until the first upload fixes the number of slots.
std::atomic<int> COLREF_NB{-1};

int PROJECT_COLOREF_POINTCLOUD = 0;
int STRICT_MAPPING_COLORREF = 0;
int POINTCLOUD_PROJECT_ADDITIONNALS = 0;
char* PROJECT_COLOREF_POINTCLOUD_PTRTEX = nullptr;
int PROJECT_COLOREF_POINTCLOUD_SIZE = 0;
CObject3D* PROJECT_COLOREF_POINTCLOUD_OBJ = nullptr;
float PROJECT_COLOREF_POINTCLOUD_SCALE = 1.0f;
float COLORREF_VIEW_SCALE = 15.0f;
unsigned char blanc[256];
namespace {
// Filled once, when the program starts, before any worker can read it.
const bool BLANC_FILLED = (std::memset(blanc, 255, sizeof blanc), true);
}  // namespace
int COLORREF_PATCHES = 0;
int COLORREF_PATCH_LIMIT = TEXCOO_ROWS;

namespace {

// The lower clamp makes the unset value -1 count as one slot.
int slotsInUse()
{
    const int n = COLREF_NB.load(std::memory_order_relaxed);
    return std::min(std::max(n, 1), COLORREF_THREADS);
}

}  // namespace

// Sorts the faces into a uniform grid by their centres, with a counting sort: cell c owns
// faces[start[c]] up to but excluding faces[start[c + 1]], in ascending order. Center and coef,
// the face's enclosing sphere, must be set beforehand. Faces whose sphere is not finite cannot be
// placed and are listed apart in always.
void ListColorRefCells(const CObject3D* copy, ColorRefCells& cells)
{
    cells = ColorRefCells();
    CVector mn = vmake(0, 0, 0), mx = vmake(0, 0, 0);
    bool any = false;
    std::vector<char> finite((size_t)copy->nFaces, 0);
    for (int f = 0; f < copy->nFaces; f++) {
        const CFace& F = copy->Faces[f];
        const CVector& c = F.Center;
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(F.coef)) {
            cells.always.push_back(f);
            continue;
        }
        finite[(size_t)f] = 1;
        if (!any) mn = mx = c;
        any = true;
        mn.Init(std::min(mn.x, c.x), std::min(mn.y, c.y), std::min(mn.z, c.z));
        mx.Init(std::max(mx.x, c.x), std::max(mx.y, c.y), std::max(mx.z, c.z));
    }
    // About 32 faces a cell, at most 32 cells an axis.
    const CVector size = vsub(mx, mn);
    const float sz[3] = {size.x, size.y, size.z}, lo[3] = {mn.x, mn.y, mn.z};
    // For 3200 faces want is 100; in a box of 10 x 10 x 10 the side is cbrt(1000 / 100) = 2.15,
    // giving ceil(10 / 2.15) = 5 cells an axis. The floor of 1e-30 keeps a flat box's volume above
    // zero: the flat axis gets one cell, and the cap of 32 bounds the others.
    const double want = std::max(1.0, copy->nFaces / 32.0);
    const double side = std::cbrt(std::max((double)sz[0], 1e-30) * std::max((double)sz[1], 1e-30) *
                                  std::max((double)sz[2], 1e-30) / want);
    int n[3];
    float step[3];
    for (int k = 0; k < 3; k++) {
        n[k] = side > 0 ? (int)std::min(32.0, std::max(1.0, std::ceil(sz[k] / side))) : 1;
        step[k] = sz[k] > 0 ? sz[k] / (float)n[k] : 1.0f;
    }
    const size_t count = (size_t)n[0] * n[1] * n[2];
    std::vector<int> at((size_t)copy->nFaces, -1);
    cells.start.assign(count + 1, 0);
    for (int f = 0; f < copy->nFaces; f++) {
        if (!finite[(size_t)f]) continue;
        const CVector& c = copy->Faces[f].Center;
        const float p[3] = {c.x, c.y, c.z};
        int q[3];
        // A centre on the upper bound divides to n[k], one past the last cell, and is clamped back
        // into it.
        for (int k = 0; k < 3; k++) q[k] = std::min(n[k] - 1, std::max(0, (int)((p[k] - lo[k]) / step[k])));
        at[(size_t)f] = (q[2] * n[1] + q[1]) * n[0] + q[0];
        // Counts go one place up so that the running sum below turns them into start positions:
        // counts of 2, 0 and 3 become 0, 2, 2, 5.
        cells.start[(size_t)at[(size_t)f] + 1]++;
    }
    for (size_t k = 1; k <= count; k++) cells.start[k] += cells.start[k - 1];
    cells.faces.resize((size_t)cells.start[count]);
    // A separate write position for each cell, because start has to survive as the cells' bounds.
    std::vector<int> fill(cells.start.begin(), cells.start.end() - 1);
    for (int f = 0; f < copy->nFaces; f++)
        if (at[(size_t)f] >= 0) cells.faces[(size_t)fill[(size_t)at[(size_t)f]]++] = f;
    // Each cell's sphere: the middle of its centres' box, reaching the farthest face sphere.
    cells.centre.assign(count, vmake(0, 0, 0));
    cells.radius.assign(count, 0.0f);
    for (size_t c = 0; c < count; c++) {
        if (cells.start[c] == cells.start[c + 1]) continue;
        CVector a = copy->Faces[cells.faces[(size_t)cells.start[c]]].Center, b = a;
        for (int k = cells.start[c]; k < cells.start[c + 1]; k++) {
            const CVector& p = copy->Faces[cells.faces[(size_t)k]].Center;
            a.Init(std::min(a.x, p.x), std::min(a.y, p.y), std::min(a.z, p.z));
            b.Init(std::max(b.x, p.x), std::max(b.y, p.y), std::max(b.z, p.z));
        }
        const CVector m = vscale(vadd(a, b), 0.5f);
        float r = 0;
        for (int k = cells.start[c]; k < cells.start[c + 1]; k++) {
            const CFace& F = copy->Faces[cells.faces[(size_t)k]];
            // By the triangle inequality, distance to the face's centre plus the face's radius
            // reaches past any point of that face's sphere, so the largest such sum covers the
            // whole cell.
            r = std::max(r, std::sqrt(vdist2(F.Center, m)) + F.coef);
        }
        cells.centre[c] = m;
        cells.radius[c] = r;
    }
}

// Hands one patch to a worker, waiting if the chosen slot is still busy. The boxes, matrices and
// the Texs record are copied into the job, but the meshes and the cell list are kept as pointers
// and must stay alive until the thread is joined.
void UploadThreadColorRef(CObject3D* target, CObject3D* reference, CVector& direction, int patch, Texs* texture,
                          CVector& viewMin, CVector& viewMax, CVector& localMin, CVector& localMax, CMatrix& view,
                          CMatrix& alignment, int flag, CObject3D* patchFaces, const CObject3D* referenceCopy,
                          const ColorRefCells* referenceCells)
{
    int expected = -1;
    // The exchange succeeds only while the count is still -1, so later calls keep the first
    // choice: twice the cores, at most COLORREF_THREADS.
    COLREF_NB.compare_exchange_strong(expected, std::min(2 * getNumCores(), COLORREF_THREADS));
    const int n = slotsInUse();
    // The slot does not change the result.
    static uint64_t started[COLORREF_THREADS], starts = 0;
    const int slot = IdleOrOldestSlot(n, started, [](int k) { return datacolorref[k].done.load(std::memory_order_acquire) != 0; });
    // Needed even when the worker has finished: assigning to a joinable std::thread ends the
    // program. After the join the record can be rewritten.
    if (ths[slot].joinable()) ths[slot].join();
    // The running number orders the slots by age. These counters have no lock, so uploads must
    // come from one thread at a time.
    started[slot] = ++starts;
    ColorRefJob& job = datacolorref[slot];
    job.target = target;
    job.reference = reference;
    job.patch = patch;
    job.texture = *texture;
    job.viewMin = viewMin;
    job.viewMax = viewMax;
    job.localMin = localMin;
    job.localMax = localMax;
    job.view = view;
    job.alignment = alignment;
    job.direction = direction;
    job.flag = flag;
    job.patchFaces = patchFaces;
    job.referenceCopy = referenceCopy;
    job.referenceCells = referenceCells;
    job.done.store(0, std::memory_order_relaxed);
    // Starting the thread publishes the slot's contents to it.
    ths[slot] = std::thread(COLORREF_thread, &job);
}

// Goes over all slots, not just those in use, and does nothing for slots without a thread.
void WaitThreadColorRef()
{
    for (int k = 0; k < COLORREF_THREADS; k++)
        if (ths[k].joinable()) ths[k].join();
}

bool GenerateTextureFromVerticesColorRef(CObject3D* target, CObject3D* reference, int pointCloud)
{
    return GenerateTextureFromVerticesColorRef(target, reference, pointCloud, 0);
}

// Returns true once the texture is stored and the target's mapping rewritten. On false no texture
// slot has been filled, but the target's tags, patch numbers and corner coordinates may already
// have changed. A nonzero flag raises the pixel scale to 6144.
bool GenerateTextureFromVerticesColorRef(CObject3D* target, CObject3D* reference, int pointCloud, int flag)
{
    const float R = target->CalculateRadius();
    COLORREF_PATCHES = 0;
    InitProgressBar("Remeshing Textures...");
    PROJECT_COLOREF_POINTCLOUD = pointCloud;
    // Each pass below over the records of millions of vertices or faces takes tens of
    // milliseconds: a cancel is seen between them, before anything is made.
    auto stopped = [] {
        if (!CloudCancelled()) return false;
        EndProgressBar();
        return true;
    };
    if (stopped()) return false;
    if (pointCloud && reference && reference->nVertices > 0) {
        auto byte = [](float c) { return (uint32_t)std::min(std::max((int)(c * 255.0f), 0), 255); };
        for (int i = 0; i < reference->nVertices; i++) {
            CVertex& v = reference->Vertices[i];
            // Opaque colour with red above green above blue: a diffuse of (1, 0.5, 0) becomes
            // 0xFFFF7F00. It overwrites the first four bytes of the vertex's Index.
            const uint32_t packed = 0xFF000000u + byte(v.Diffuse.r) * 65536u + byte(v.Diffuse.g) * 256u + byte(v.Diffuse.b);
            std::memcpy(v.Index, &packed, sizeof packed);
        }
        // Workers read this once each; they never change it.
        if (PROJECT_COLOREF_POINTCLOUD_NB == 0) PROJECT_COLOREF_POINTCLOUD_NB = 1;
    }
    if (stopped()) return false;
    CVector bmin, bmax;
    Box(target, bmin, bmax);
    // The diagonal of the target's box; patch sizes are taken as fractions of it.
    const float D = vsub(bmax, bmin).Norme();
    // A cancel in the neighbours leaves before anything is made.
    if (!target->SetF012Near(CloudCancelled)) {
        EndProgressBar();
        return false;
    }
    for (int f = 0; f < target->nFaces; f++) {
        if ((f & 65535) == 0 && stopped()) return false;
        target->Faces[f].tag = 0;
    }

    const bool noReference = reference == nullptr;
    bool strict;
    int S = 4096;
    GridObject3D* savedGrid = nullptr;
    GridObject3D* grid = nullptr;
    if (noReference) {
        // strict is worked out before the global is forced to 1, otherwise it would be true in
        // every run without a reference. finish sets the global back to 0.
        strict = STRICT_MAPPING_COLORREF != 0 || POINTCLOUD_PROJECT_ADDITIONNALS != 0;
        POINTCLOUD_PROJECT_ADDITIONNALS = 1;
    } else {
        const int mode = POINTCLOUD_PROJECT_ADDITIONNALS;
        strict = mode ? true : reference->nFaces == 0 || STRICT_MAPPING_COLORREF != 0;
        bool marks[SCENE_TEXTURES] = {};
        for (int f = 0; f < reference->nFaces; f++) {
            const int t = reference->Faces[f].nT;
            if (t >= 0 && t < SCENE_TEXTURES) marks[t] = true;
        }
        double sum = 0;
        for (int s = 0; s < SCENE_TEXTURES; s++)
            if (marks[s] && Scene.Textures[s].pixels) sum += (double)Scene.Textures[s].width * Scene.Textures[s].height;
        // Twice the side of a square with the area of all textures the reference uses: a single
        // 1024 x 1024 texture gives 2048. Without textures it is 0, which means patches of one
        // pixel unless a case below replaces it.
        S = sum > 0 ? (int)(2 * std::sqrt(sum)) : 0;
        if (S >= 4097) S = 4096;
        if (mode || PROJECT_COLOREF_POINTCLOUD) S = 4096;
        // Point-cloud references are looked up by their grid (QuickDup3); meshes need none.
        if (pointCloud) {
            // The reference's own grid is set aside and put back by finish. A return that bypasses
            // finish must therefore come before the new grid is installed, as the cancelled build
            // does.
            savedGrid = reference->Grid;
            grid = new GridObject3D();
            if (!grid->Affect(reference, 666, CloudCancelled)) {  // cancelled: nothing else made yet
                delete grid;
                EndProgressBar();
                return false;
            }
            reference->Grid = grid;
        }
    }
    const int mode = POINTCLOUD_PROJECT_ADDITIONNALS;
    const bool refFaces = reference && reference->nFaces > 0;
    const int B = flag ? 6144 : S;
    if (pointCloud && PROJECT_COLOREF_POINTCLOUD_PTRTEX) {
        // One copy shared by the whole run through the global; it is freed after the workers are
        // joined.
        PROJECT_COLOREF_POINTCLOUD_OBJ = target->Duplicate2();
        for (int f = 0; f < PROJECT_COLOREF_POINTCLOUD_OBJ->nFaces; f++) PROJECT_COLOREF_POINTCLOUD_OBJ->Faces[f].tag = 0;
    }
    // The compact copy of a mesh reference that every worker reads; the run keeps writing the
    // reference's own view positions and tags (its principal axes) while they paint.
    CObject3D* refCopy = nullptr;
    ColorRefCells refCells;
    if (reference && !pointCloud && mode == 0) {
        refCopy = QuickDup(reference, bmin, bmax, CloudCancelled);
        if (!refCopy) {  // cancelled; a mesh reference has no grid or point-cloud copy made
            EndProgressBar();
            return false;
        }
        // Every face drawn; its sphere (centre, radius) lets a worker pass over the faces far from
        // its patch.
        for (int f = 0; f < refCopy->nFaces; f++) {
            CFace& F = refCopy->Faces[f];
            F.tag = 1;
            // A sphere about the centroid that reaches the farthest corner encloses the triangle.
            // It has to be set before ListColorRefCells, which builds the cells' spheres from it.
            F.Center = vscale(vadd(vadd(F.p0->Stok, F.p1->Stok), F.p2->Stok), 1.0f / 3.0f);
            F.coef = std::sqrt(std::max({vdist2(F.Center, F.p0->Stok), vdist2(F.Center, F.p1->Stok), vdist2(F.Center, F.p2->Stok)}));
        }
        ListColorRefCells(refCopy, refCells);
    }

    const float t1 = mode == 0 && reference && !refFaces ? 0.8f : STRICT_MAPPING_COLORREF ? 0.995f : 0.985f;
    // Compared below with the dot product of a face's normal and the patch's mean normal: 0.9
    // admits about 26 degrees, 0.8 about 37.
    const float t2 = flag == 0 && refFaces ? 0.9f : 0.8f;
    std::vector<Texs> patches;
    bool refused = false;
    // p is the patch number written into the tags. It starts at 1 because 0 means not yet
    // assigned, and -1 marks faces dropped without a patch; patch p is entry p - 1 of patches.
    int p = 1, mark = 0, cursor = 0;
    std::vector<int> faces, queue, scratch;
    std::vector<unsigned char> seen((size_t)target->nFaces, 0);  // faces gathered into their patch
    // A patch may hold most of the mesh: its loops ask the cancel every 65,536 steps, its sorts
    // between blocks, and a cancel ends the patches as a refusal does.
    auto cancelledAt = [&refused](size_t k) {
        if (k % 65536 != 65535 || !CloudCancelled()) return false;
        refused = true;
        return true;
    };
    auto sorted = [&](std::vector<int>& list) {
        if (PolledSort(list.data(), list.size(), scratch, std::less<int>(), CloudCancelled)) return true;
        refused = true;
        return false;
    };
    for (int v = 0; v < target->nVertices; v++) target->Vertices[v].tag = 0;  // then the patch id of each
    // The reference's faces by place, made at the first patch that needs its axes (none when the
    // reference is the target, whose marks the patches use).
    std::unique_ptr<JacobiRefIndex> axes;
    while (true) {
        while (cursor < target->nFaces && target->Faces[cursor].tag != 0) cursor++;
        if (cursor >= target->nFaces) break;
        // A cancel ends the patches as a refusal does: the workers joined, nothing stored.
        if (CloudCancelled()) {
            refused = true;
            break;
        }
        if ((int)patches.size() >= std::min(COLORREF_PATCH_LIMIT, TEXCOO_ROWS)) {
            // The tile table names no more rectangles: the texture cannot be stored.
            refused = true;
            break;
        }
        const int seed = cursor;
        // Bounded by the growth's own threshold from the seed's normal: the step-by-step test alone
        // lets a patch wrap round a smooth surface, whose far side one view cannot see.
        if (!TagCloseToCloseFacesNCone(target, seed, p, t1, t2, CloudCancelled)) {
            refused = true;
            break;
        }
        const int q = (int)(100LL * seed / target->nFaces);
        // The bar is moved only after the seed has advanced by more than 8 percent of the faces.
        if (q > mark + 8) {
            SetValueProgressBar((float)q * 0.01f);
            mark = q;
        }
        // The faces tagged p: the flood is connected through edge neighbours.
        queue.assign(1, seed);
        seen[(size_t)seed] = 1;
        // queue is both the work list and the result. It grows while k walks it, so it is read by
        // index: push_back may move its storage.
        for (size_t k = 0; k < queue.size() && !cancelledAt(k); k++) {
            const CFace& F = target->Faces[queue[k]];
            for (int nb : {F.f01, F.f12, F.f20})
                if (nb >= 0 && nb < target->nFaces && target->Faces[nb].tag == p && !seen[(size_t)nb]) {
                    seen[(size_t)nb] = 1;
                    queue.push_back(nb);
                }
        }
        // Ascending order makes the float sums below independent of the order in which the flood
        // met the faces.
        if (refused || !sorted(queue)) break;
        CVector C = vmake(0, 0, 0), N = vmake(0, 0, 0);
        for (size_t k = 0; k < queue.size() && !cancelledAt(k); k++) {
            const CFace& F = target->Faces[queue[k]];
            for (const CVertex* v : F.vp) vaccum(C, v->Stok);
            vaccum(N, F.Norm);
        }
        if (refused) break;
        // The mean over the faces' corners, so a vertex shared by several faces of the patch
        // counts once for each.
        C = vscale(C, 1.0f / (3.0f * (float)queue.size()));
        N.Normalise();
        // Growth along the patch's normal.
        faces = queue;
        // A second growth compares with the patch's mean normal instead of the seed's and takes
        // untagged faces only. Tagging a face before it is pushed keeps it from being added twice.
        for (size_t k = 0; k < faces.size() && !cancelledAt(k); k++) {
            const CFace& F = target->Faces[faces[k]];
            for (int nb : {F.f01, F.f12, F.f20}) {
                if (nb < 0 || nb >= target->nFaces) continue;
                CFace& G = target->Faces[nb];
                if (G.tag != 0 || !(vdot(G.Norm, N) > t2)) continue;
                G.tag = p;
                faces.push_back(nb);
            }
        }
        if (refused || !sorted(faces)) break;
        // Summed again because the second growth has added faces; C stays the centre of the first
        // growth.
        N = vmake(0, 0, 0);
        for (size_t k = 0; k < faces.size() && !cancelledAt(k); k++) vaccum(N, target->Faces[faces[k]].Norm);
        if (refused) break;
        N.Normalise();
        CMatrix View;
        // The view starts one unit out from the centre and looks back along the normal, so the
        // patch spreads over view x and y with its relief along z.
        View.View(vadd(C, N), vscale(N, -1.0f), 0);
        // The patch's vertices, once each (their tag marks the patch).
        std::vector<CVertex*> verts;
        for (size_t k = 0; k < faces.size() && !cancelledAt(k); k++)
            for (CVertex* v : target->Faces[faces[k]].vp)
                if (v->tag != p) {
                    v->tag = p;
                    verts.push_back(v);
                }
        if (refused) break;
        // Two boxes are kept: vmin and vmax in view space, which size and map the patch, and lmin
        // and lmax in the target's local space for the worker.
        CVector vmin = vmake(10000, 10000, 10000), vmax = vmake(-10000, -10000, -10000);
        CVector lmin = vmin, lmax = vmax;
        auto widen = [](CVector& lo, CVector& hi, const CVector& q) {
            lo.Init(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
            hi.Init(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
        };
        for (size_t k = 0; k < verts.size() && !cancelledAt(k); k++) {
            CVertex* v = verts[k];
            v->Calc = vmulPoint(v->Stok, View);
            widen(vmin, vmax, v->Calc);
            widen(lmin, lmax, v->Stok);
        }
        if (refused) break;
        CMatrix J;
        J.Id();
        if (mode == 0 && refFaces) {
            if (reference != target) {
                if (!axes) axes.reset(new JacobiRefIndex(reference));
                J = axes->Axes(View, vmin, vmax);
            } else {
                J = JacobiRef(reference, View, vmin, vmax);
            }
            const CMatrix VJ = View * J;
            CVector amin = vmake(10000, 10000, 10000), amax = vmake(-10000, -10000, -10000);
            for (size_t k = 0; k < verts.size() && !cancelledAt(k); k++) {
                CVertex* v = verts[k];
                v->Stok2 = vmulPoint(v->Stok, VJ);
                widen(amin, amax, v->Stok2);
            }
            if (refused) break;
            auto diagonal = [](const CVector& lo, const CVector& hi) {
                return std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y));
            };
            // The turned frame is kept only if its x-y rectangle has the shorter diagonal: 1 x 4.5
            // (4.61) beats 3 x 4 (5). Box and Calc then change together; otherwise J goes back to
            // the identity, because the worker receives J along with the box and both must
            // describe the same frame.
            if (diagonal(amin, amax) < diagonal(vmin, vmax)) {
                vmin = amin;
                vmax = amax;
                for (CVertex* v : verts) v->Calc = v->Stok2;
            } else {
                J.Id();
            }
        }
        if (reference && (refFaces || mode == 0)) {
            // A reference surface need not lie exactly on the target, so the box gets 0.15 R of
            // depth on both sides; sideways the margin is scaled by SMALLF, as it also takes up
            // texture space.
            const float e = SMALLF * 0.15f * R, z = 0.15f * R;
            vmin = vsub(vmin, vmake(e, e, z));
            vmax = vadd(vmax, vmake(e, e, z));
            lmin = vsub(lmin, vmake(z, z, z));
            lmax = vadd(lmax, vmake(z, z, z));
        } else {
            const CVector m = vmake(0.001f, 0.001f, 0.001f);
            vmin = vsub(vmin, m);
            vmax = vadd(vmax, m);
            lmin = vsub(lmin, m);
            lmax = vadd(lmax, m);
        }
        double dx = (vmax.x - vmin.x) / D, dy = (vmax.y - vmin.y) / D;
        // The negated tests also catch NaN. Dropped faces get tag -1 so that the cursor passes
        // them, and p is not advanced because no entry was added to patches.
        if (!(dx > 0) || !(dy >= 0)) {
            for (int f : faces) target->Faces[f].tag = -1;
            continue;
        }
        // The power shrinks small patches more than large ones: 0.5 becomes 0.44 and 0.1 becomes
        // 0.068. A dy of 0 goes through log as minus infinity and comes back as 0.
        if (mode == 0) {
            dx = std::exp(1.17 * std::log(dx));
            dy = std::exp(1.17 * std::log(dy));
        }
        Texs tex;
        // The extra 1 guarantees a pixel: dx = 0.25 with B = 4096 gives 1025. The limit of 1e9 is
        // applied before the conversion, since a double beyond the int range must not be
        // converted.
        tex.width = std::min((int)std::min(dx * B + 1, 1e9), 4096);
        tex.height = std::min((int)std::min(dy * B + 1, 1e9), 4096);
        tex.pixels = static_cast<unsigned char*>(std::calloc((size_t)tex.width * tex.height, 4));
        if (CalculateBumpMapColorRef)
            tex.depth = static_cast<float*>(std::calloc((size_t)tex.width * tex.height, sizeof(float)));
        // Until the push into patches, the buffers belong to this iteration, so each early exit
        // down to there frees both itself; afterwards FreePatches does.
        if (!tex.pixels || (CalculateBumpMapColorRef && !tex.depth)) {
            std::free(tex.pixels);
            std::free(tex.depth);
            refused = true;  // no memory for the patch
            break;
        }
        if (CloudCancelled()) {
            std::free(tex.pixels);
            std::free(tex.depth);
            refused = true;
            break;
        }
        // The worker gets its own copy of the patch because the next patches overwrite Calc and
        // the tags of shared vertices while it is still running.
        CObject3D* own = QuickDup2(target, faces.data(), (int)faces.size(), CloudCancelled);
        if (!own) {
            std::free(tex.pixels);
            std::free(tex.depth);
            refused = true;
            break;
        }
        UploadThreadColorRef(target, reference, N, p, &tex, vmin, vmax, lmin, lmax, View, J, flag, own, refCopy,
                             refCopy ? &refCells : nullptr);
        // The job holds its own Texs record, so a reallocation of this vector does not disturb the
        // worker; the pixel buffers are the same ones and must not be freed before the join.
        patches.push_back(tex);
        const float sx = vmax.x - vmin.x, sy = vmax.y - vmin.y;
        for (size_t i = 0; i < faces.size() && !cancelledAt(i); i++) {
            CFace& F = target->Faces[faces[i]];
            F.nL = p - 1;
            CVector2* m[3] = {&F.mp0, &F.mp1, &F.mp2};
            for (int k = 0; k < 3; k++) {
                // Corner positions as fractions of the patch's rectangle, from 0 to 1. They are
                // taken now because Calc of a vertex on the border is overwritten by the
                // neighbouring patch.
                const CVector& c = F.vp[k]->Calc;
                m[k]->Init((c.x - vmin.x) / sx, sy > 0 ? (c.y - vmin.y) / sy : 0.0f);
            }
        }
        if (refused) break;
        p++;
    }
    if (axes) axes->Finish();
    WaitThreadColorRef();
    // A cancel after the last patch was handed out still cuts the workers' rays short.
    if (CloudCancelled()) refused = true;
    // The copies the workers read may be freed from here on, since all threads have been joined.
    if (PROJECT_COLOREF_POINTCLOUD_OBJ) {
        PROJECT_COLOREF_POINTCLOUD_OBJ->Free();
        delete PROJECT_COLOREF_POINTCLOUD_OBJ;
        PROJECT_COLOREF_POINTCLOUD_OBJ = nullptr;
    }
    if (refCopy) {
        refCopy->Free();
        delete refCopy;
    }

    // The common end of the exits below: it undoes the temporary changes to the reference and the
    // globals and passes the result through.
    auto finish = [&](bool made) {
        if (grid) {
            grid->FreeCells();
            delete grid;
            reference->Grid = savedGrid;
        }
        if (noReference) POINTCLOUD_PROJECT_ADDITIONNALS = 0;
        EndProgressBar();
        return made;
    };
    if (patches.empty() || refused) {
        FreePatches(patches);
        return finish(false);
    }

    // The height range comes from depths smaller than 0.05 in size, so a few far hits do not
    // flatten the relief.
    float zmin = 100000, zmax = -100000;
    if (CalculateBumpMapColorRef)
        for (const Texs& t : patches)
            for (size_t k = 0; t.depth && k < (size_t)t.width * t.height; k++)
                if (std::fabs(t.depth[k]) < 0.05f) {
                    zmin = std::min(zmin, t.depth[k]);
                    zmax = std::max(zmax, t.depth[k]);
                }
    int W = 0, H = 0;
    std::vector<PatchPlace> places;
    const bool fits = PackPatches(patches, nullptr, false, strict, W, H, places);
    unsigned char* atlas = fits ? static_cast<unsigned char*>(std::calloc((size_t)W * H, 4)) : nullptr;
    // A free texture slot is checked for before anything is pasted. The atlas may be null here,
    // which free accepts.
    if (!atlas || Scene.GetIndexTextureNotUsed() < 0) {
        std::free(atlas);
        FreePatches(patches);
        return finish(false);
    }
    unsigned char* heights = CalculateBumpMapColorRef ? static_cast<unsigned char*>(std::calloc((size_t)W * H, 1)) : nullptr;
    std::vector<unsigned char> levels;
    for (size_t k = 0; k < patches.size(); k++) {
        const Texs& t = patches[k];
        PastePatch(atlas, W, t.pixels, t.width, places[k], 4);
        if (heights && t.depth) {
            levels.resize((size_t)t.width * t.height);
            for (size_t i = 0; i < levels.size(); i++) {
                const float d = t.depth[i];
                // Maps the range onto 0 to 255: with zmin = -0.03125 and zmax = 0.03125, a depth
                // of 0 gives 127. Depths outside the range get 0, and so does everything when the
                // range is empty, which also avoids a division by zero.
                levels[i] = zmin <= d && d <= zmax && zmax > zmin ? (unsigned char)(int)(255 * (d - zmin) / (zmax - zmin)) : 0;
            }
            PastePatch(heights, W, levels.data(), t.width, places[k], 1);
        }
    }
    // places runs parallel to patches, so its rows match the number p - 1 stored in each face's
    // nL.
    RecordPatchPlaces(places, W, H);
    COLORREF_PATCHES = (int)patches.size();
    FreePatches(patches);
    ShadingTexture(atlas, W, H);
    const int h = StoreAtlasSlot(atlas, W, H);
    // The height map goes into the bump slot with the texture's index, after that slot's former
    // buffers are freed, and the slot owns it from then on. If its allocation failed, the texture
    // is stored without one.
    if (heights) {
        ShadingTextureOne(heights, W, H);
        InfoTexture& bump = Scene.Bumps[h];
        std::free(bump.pixels);
        std::free(bump.png);
        bump.used = 1;
        bump.pixels = heights;
        bump.width = W;
        bump.height = H;
        bump.png = nullptr;
        bump.pngSize = 0;
        PostDeferredUpload(UploadTextureBumpDeferred, UploadTextureBumpDeferred2, h);
    }
    // The corners go into their patches' rectangles before the vertices are split by mapping: a
    // vertex shared by two patches whose corners had the same patch coordinates stays one.
    PTTS_remapMpsNL(target, h);
    target->SetMappingVerticesFromFaces();
    for (int f = 0; f < target->nFaces; f++) target->Faces[f].nT = (short)h;
    target->Modified = 1;
    return finish(true);
}
