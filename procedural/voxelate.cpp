/*
 * Covers the current object with replicate copies in two passes: its faces are sampled into an
 * occupancy grid, then the grid is scanned once and each run found is cleared and becomes a copy.
 * VoxelateCommand picks the variant and factor, and both public entry points lead to populate,
 * which works on duplicates so that neither the scene object nor the replicates are altered.
 * CPV_Bounds, and CPV_Scale in the scaled variant, must prepare the duplicates before CPV_Add
 * sizes copies from them. The refusals for size and cell count come before the selection is
 * cleared. Results go out through the global Scene, WorldObjectSelected and the two toggles.
 */
#include "procedural/voxelate.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/replicate.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One step of the filling pattern. The scaled variant reads scaledLength and the size variant
// sizeLength; slot picks one of the four replicates and quarters counts turns of 90 degrees about
// Y.
struct Entry {
    int scaledLength, sizeLength, slot, quarters;
};
const Entry PATTERN[16] = {{1, 1, 0, 0}, {3, 3, 1, 1}, {2, 2, 2, 1}, {1, 1, 3, 2}, {2, 3, 2, 0}, {3, 3, 3, 0},
                           {2, 2, 1, 1}, {3, 1, 0, 0}, {1, 1, 1, 2}, {2, 2, 3, 0}, {3, 3, 2, 2}, {2, 2, 0, 0},
                           {1, 1, 1, 3}, {3, 3, 2, 1}, {1, 2, 0, 0}, {2, 2, 3, 1}};
// An occupied cell is left after this many failed entries (a full turn of the pattern).
constexpr int ATTEMPTS = 16;

// Z runs fastest, then Y, then X: in a 3 x 3 x 3 grid, cell (1, 2, 0) is (1 * 3 + 2) * 3 + 0 = 15.
// The product is widened to size_t before it can overflow.
size_t cell(int ny, int nz, int ix, int iy, int iz) { return ((size_t)ix * ny + iy) * nz + iz; }

// Occupied cells of the run of length len from (ix, iy, iz) along axis, within the grid.
int runCount(const unsigned char* g, int nx, int ny, int nz, int ix, int iy, int iz, int axis, int len)
{
    int c = 0;
    for (int i = 0; i < len; i++) {
        const int x = ix + (axis == 0 ? i : 0), y = iy + (axis == 1 ? i : 0), z = iz + (axis == 2 ? i : 0);
        // Stopping at the edge leaves the count below len, which is how a run leaving the grid
        // fails the full test.
        if (x >= nx || y >= ny || z >= nz) break;
        c += g[cell(ny, nz, x, y, z)] != 0;
    }
    return c;
}

// Maps lo to cell 0 and lo + d to cell n - 1: with n = 4 and d = 2, a point 1 past lo gives 1.5,
// so cell 1. The clamp absorbs rounding at the ends. d must be above zero, which populate checks
// first.
int pointCell(float p, float lo, int n, float d)
{
    const int i = (int)((p - lo) * (float)(n - 1) / d);
    return std::min(std::max(i, 0), n - 1);
}

void populate(CObject3D* r1, CObject3D* r2, CObject3D* r3, CObject3D* r4, int factor, bool scaled)
{
    if (!r1) return;
    const bool added = TOGGLE_ADDED != 0;
    const int index = Scene.CurrentWorldObject;
    const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (index < 0 || index >= count || index >= SCENE_OBJECTS) return;
    CObject3D* current = added ? Scene.AddedObjects[index] : Scene.WorldObjects[index];
    if (!current) return;
    CObject3D* volume = current->Duplicate2();
    if (!volume) return;
    CObject3D* sources[4] = {r1, r2 ? r2 : r1, r3 ? r3 : r1, nullptr};
    // The second source is already resolved here, so a missing fourth replicate falls back to the
    // second, then to the first.
    sources[3] = r4 ? r4 : sources[1];
    CObject3D* slot[4];
    for (int k = 0; k < 4; k++) slot[k] = sources[k]->Duplicate2();
    // Each return below this point must call this first, or the five duplicates leak.
    auto release = [&] {
        for (CObject3D* s : slot) ReleaseObject(s);
        ReleaseObject(volume);
    };

    volume->Calculate();
    CVector centroid = vmake(0, 0, 0);
    for (int i = 0; i < volume->nVertices; i++) centroid = vadd(centroid, volume->Vertices[i].Calc);
    if (volume->nVertices > 0) centroid = vscale(centroid, 1.0f / (float)volume->nVertices);
    // The calculated positions become the stored ones, relative to the centroid, and the placement
    // is then zeroed. The grid therefore follows the axes of the placed object, and the centroid
    // is added back before copies are positioned.
    for (int i = 0; i < volume->nVertices; i++) volume->Vertices[i].Stok = vsub(volume->Vertices[i].Calc, centroid);
    volume->Coo.Init(0, 0, 0);
    volume->Rot.Init(0, 0, 0);
    volume->Calculate();
    CVector mn, mx;
    BoxCalc(volume, mn, mx);
    const CVector d = vsub(mx, mn);

    // Measured now because CPV_Bounds later rewrites every slot into a unit box and the real sizes
    // are gone.
    CVector size[4];
    for (int k = 0; k < 4; k++) {
        CVector lo, hi;
        Box(slot[k], lo, hi);
        size[k] = vsub(hi, lo);
    }
    // Written as negated comparisons so that a NaN extent is refused too. Passing this test is
    // what makes the divisions by size and by d below valid.
    bool flat = !(d.x > 0.0f && d.y > 0.0f && d.z > 0.0f) || volume->nFaces == 0;
    for (const CVector& s : size) flat = flat || !(s.x > 0.0f && s.y > 0.0f && s.z > 0.0f);
    if (flat) {
        const bool faceless = volume->nFaces == 0;
        if (!faceless) POK_INFO("The object or a replicate has no extent along an axis: nothing was placed.");
        release();
        if (faceless) {
            std::memset(WorldObjectSelected, 0, sizeof WorldObjectSelected);
            TOGGLE_SELECTION = TOGGLE_ADDED = 1;
            if (SendMessage) SendMessage(1, 12, 40179, 3);  // the editor's toolbar, when there is one
        }
        return;
    }
    long long n[3] = {0, 0, 0};
    for (int k = 0; k < 4; k++) {
        const float q[3] = {d.x / size[k].x, d.y / size[k].y, d.z / size[k].z};
        // The replicate needing most cells decides each axis: an extent of 4 with replicates of 1
        // and 0.5 gives max(4, 8) = 8 cells, or 16 at factor 2. The 1e9 limit keeps the conversion
        // to an integer in range.
        for (int a = 0; a < 3; a++) n[a] = std::max(n[a], (long long)std::min(q[a], 1e9f));
    }
    for (long long& v : n) v = std::max(v, 1LL) * factor;
    // Multiplied as doubles, since three counts near 1e9 would overflow a long long. An extent of
    // 1000 with a 0.5 replicate asks for 2000 cubed, 8e9 cells, and is refused.
    if ((double)n[0] * (double)n[1] * (double)n[2] > (double)VOXELATE_MAX_CELLS) {
        POK_INFO("The replicates are too small for this object: the grid would hold too many cells; nothing was placed.");
        release();
        return;
    }
    std::memset(WorldObjectSelected, 0, sizeof WorldObjectSelected);
    for (int k = 0; k < 4; k++) CPV_Bounds(slot[k]);
    if (scaled) {
        CVector m = vmake(1000, 1000, 1000);
        for (const CVector& s : size) m = vmake(std::min(m.x, s.x), std::min(m.y, s.y), std::min(m.z, s.z));
        // Factors relative to the smallest size on each axis: replicates of 1 and 0.5 get 2 and 1.
        for (int k = 0; k < 4; k++) CPV_Scale(slot[k], size[k].x / m.x, size[k].y / m.y, size[k].z / m.z);
    }
    const int nx = (int)n[0], ny = (int)n[1], nz = (int)n[2];
    std::vector<unsigned char> grid((size_t)nx * ny * nz, 0);
    const float cx = d.x / nx, cy = d.y / ny, cz = d.z / nz;
    float r = cx;
    if (cy < cx && cy < cz) r = cy;
    if (cz < cx && cz < cy) r = cz;
    // A face of at most this area gets one sample at its centre; with r = 0.5 the limit is about
    // 0.028.
    const float T = (r / 3) * (r / 3);
    auto mark = [&](const CVector& p) {
        grid[cell(ny, nz, pointCell(p.x, mn.x, nx, d.x), pointCell(p.y, mn.y, ny, d.y), pointCell(p.z, mn.z, nz, d.z))] = 1;
    };
    for (int j = 0; j < volume->nFaces; j++) {
        const CFace& f = volume->Faces[j];
        const CVector &a = f.p0->Calc, &b = f.p1->Calc, &c = f.p2->Calc;
        const float A = 0.5f * vcross(vsub(b, a), vsub(c, a)).Norme();
        if (A <= T) {
            mark(vscale(vadd(vadd(a, b), c), 1.0f / 3.0f));
            continue;
        }
        // The samples of a large face: A / T steps along its edges, but never finer than a
        // sixth of the smallest cell side over its longest edge. A / T grows with the square of
        // the face's size, and on a thin object (a scanned slab, its cells as thin as it is) it
        // asked for billions of samples a face.
        const CVector ab = vsub(b, a), bc = vsub(c, b);
        const float longest = std::max(ab.Norme(), std::max(bc.Norme(), vsub(a, c).Norme()));
        // A / T is above 1 here, so k is at least 1 and the divisions by k hold. With r = 0.5, a
        // right triangle with legs of 4 has A / T = 288 but 6 * 5.66 / 0.5 rounds up to 68, so k
        // is 68.
        const int k = (int)std::min(A / T, std::ceil(6.0f * longest / r));
        for (int i = 0; i <= k; i++)
            for (int jj = 0; jj <= k; jj++) {
                const float s = (float)i / (float)k, t = (float)jj / (float)k;
                // s moves from corner a towards the edge bc and t slides along that edge, so no
                // sample leaves the triangle and all three corners are hit. The whole row s = 0
                // falls on a.
                mark(vadd(a, vscale(vadd(ab, vscale(bc, t)), s)));
            }
    }
    // Only now, as the marking above needs the corner in centred coordinates while the copies need
    // it in scene coordinates.
    mn = vadd(mn, centroid);
    int counter = 0;
    bool full = false;
    for (int ix = 0; ix < nx && !full; ix++)
        for (int iy = 0; iy < ny && !full; iy++)
            for (int iz = 0; iz < nz && !full; iz++) {
                // Cells emptied by an earlier run are skipped, so no two runs share a cell.
                if (!grid[cell(ny, nz, ix, iy, iz)]) continue;
                for (int attempt = 0; attempt < ATTEMPTS; attempt++) {
                    // The counter carries over from cell to cell and advances before use, so the
                    // first entry tried is entry 1. Any sixteen attempts in a row visit the whole
                    // pattern, which includes entries of sizeLength 1; the size variant thus
                    // always finds a run for an occupied cell.
                    counter = (counter + 1) % 16;
                    const Entry& e = PATTERN[counter];
                    const int L = scaled ? e.scaledLength : e.sizeLength;
                    const CVector f = scaled ? slot[e.slot]->BoxMax : vmake(1, 1, 1);
                    const int dr = std::rand() % 100;
                    int axis;
                    if (scaled) {
                        const int lenY = (int)(f.y * (float)L);
                        const bool odd = e.quarters % 2 == 1;
                        const int lenX = (int)((odd ? f.x : f.z) * (float)L), lenZ = (int)((odd ? f.z : f.x) * (float)L);
                        axis = CPV_VoxelSize(grid.data(), nx, ny, nz, ix, iy, iz, lenX, lenY, lenZ, dr);
                    } else {
                        axis = CPV_Voxel(grid.data(), nx, ny, nz, ix, iy, iz, L, dr);
                    }
                    // Try the next entry. A cell still occupied after the last attempt stays
                    // uncovered for good, because runs only extend forward from their starting
                    // cell.
                    if (axis == 0) continue;
                    const float Lf = (float)L;
                    // S uses L alone: in the scaled variant the slot's own vertices already carry
                    // the relative factors.
                    const CVector S = axis == 1 ? vmake(Lf * cx, cy, cz) : axis == 2 ? vmake(cx, Lf * cy, cz) : vmake(cx, cy, Lf * cz);
                    const CVector O = axis == 1 ? vmake(Lf, 1, 1) : axis == 2 ? vmake(1, Lf, 1) : vmake(1, 1, Lf);
                    // The middle of L cells: with ix = 2, L = 3 along X and cx = 0.5, the offset
                    // is (2 + 1.5) * 0.5 = 1.75, halfway between 1.0 and 2.5.
                    const CVector pos = vmake(mn.x + ((float)ix + O.x / 2) * cx, mn.y + ((float)iy + O.y / 2) * cy,
                                              mn.z + ((float)iz + O.z / 2) * cz);
                    if (!CPV_Add(slot[e.slot], pos, vmake(0, (float)(e.quarters * 90), 0), vscale(S, 1.4f))) {
                        POK_INFO("The scene cannot hold more than 8192 added objects: the remaining copies were not added.");
                        // Ends all three scan loops, so the message appears once.
                        full = true;
                    }
                    break;
                }
            }
    release();
    TOGGLE_SELECTION = 1;
    TOGGLE_ADDED = 1;
    if (SendMessage) SendMessage(1, 12, 40179, 3);  // the editor's toolbar, when there is one
}

}  // namespace

CVector CPV_Bounds(CObject3D* obj)
{
    CVector mn = vmake(10000000.0f, 10000000.0f, 10000000.0f), mx = vmake(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < obj->nVertices; i++) {
        const CVector& p = obj->Vertices[i].Stok;
        mn = vmake(std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z));
        mx = vmake(std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z));
    }
    const CVector e = vsub(mx, mn);
    for (int i = 0; i < obj->nVertices; i++) {
        CVector& p = obj->Vertices[i].Stok;
        // An axis without extent collapses to 0 instead of dividing by zero. Otherwise a range of
        // 2 to 6 sends 3 to 0.25.
        p.Init(e.x > 0 ? (p.x - mn.x) / e.x : 0.0f, e.y > 0 ? (p.y - mn.y) / e.y : 0.0f, e.z > 0 ? (p.z - mn.z) / e.z : 0.0f);
    }
    obj->Centered();
    return e;
}

CObject3D* CPV_Scale(CObject3D* obj, float a, float b, float c)
{
    for (int i = 0; i < obj->nVertices; i++) {
        CVector& p = obj->Vertices[i].Stok;
        p.Init(p.x * a, p.y * b, p.z * c);
    }
    // populate reads these factors back to work out run lengths, so they must survive until the
    // last copy is placed.
    obj->BoxMax.Init(a, b, c);
    return obj;
}

bool CPV_Add(CObject3D* obj, CVector position, CVector rotation, CVector scale)
{
    // Tested before duplicating, so a refusal leaves no copy to free.
    if (Scene.NbAddedObjects >= SCENE_OBJECTS) return false;
    CObject3D* c = obj->Duplicate2();
    CMatrix M, R;
    M.Id();
    M.Scaling(scale.x, scale.y, scale.z);
    R.Id();
    // The scale goes in with an identity rotation; the turn is kept apart in Rot.
    c->Apply(M, R);
    const int i = Scene.NbAddedObjects;
    Scene.AddedObjects[i] = c;
    std::strcpy(c->Name, "VOXELATE");
    c->Coo = position;
    c->Rot = rotation;
    resetobjecttags(c);
    c->Status = c->Status2 = 2;
    c->CalculateNormals(-1);
    c->SceneGroup = Scene.SceneId;
    c->Modified = 1;
    WorldObjectSelected[i] = 1;
    Scene.NbAddedObjects++;
    return true;
}

int CPV_VoxelSize(unsigned char* grid, int nx, int ny, int nz, int ix, int iy, int iz, int lenX, int lenY, int lenZ, int d)
{
    const int len[3] = {lenX, lenY, lenZ};
    bool fullRun[3];
    // A length of zero or less never counts as full, so a returned axis always has at least one
    // cell to clear.
    for (int a = 0; a < 3; a++) fullRun[a] = len[a] > 0 && runCount(grid, nx, ny, nz, ix, iy, iz, a, len[a]) == len[a];
    int axis = -1;
    // With all three runs full this first branch wins, so Z is not chosen: d = 51 gives X and d =
    // 50 gives Y.
    if (fullRun[0] && fullRun[1]) axis = d > 50 ? 0 : 1;
    else if (fullRun[0] && fullRun[2]) axis = d > 50 ? 0 : 2;
    else if (fullRun[1] && fullRun[2]) axis = d > 50 ? 1 : 2;
    else if (fullRun[0]) axis = 0;
    else if (fullRun[1]) axis = 1;
    else if (fullRun[2]) axis = 2;
    if (axis < 0) return 0;
    // No bounds check is needed, since a full run was counted entirely inside the grid.
    for (int i = 0; i < len[axis]; i++)
        grid[cell(ny, nz, ix + (axis == 0 ? i : 0), iy + (axis == 1 ? i : 0), iz + (axis == 2 ? i : 0))] = 0;
    return axis + 1;
}

int CPV_Voxel(unsigned char* grid, int nx, int ny, int nz, int ix, int iy, int iz, int len, int d)
{
    return CPV_VoxelSize(grid, nx, ny, nz, ix, iy, iz, len, len, len, d);
}

void CreatePopulateVoxel(CObject3D* r1, CObject3D* r2, CObject3D* r3, CObject3D* r4, int factor)
{
    populate(r1, r2, r3, r4, factor, true);
}

// Despite its name this is the size variant: it passes false, so relative replicate sizes are
// ignored and each copy is fitted to its run.
void CreatePopulateVoxelScale(CObject3D* r1, CObject3D* r2, CObject3D* r3, CObject3D* r4, int factor)
{
    populate(r1, r2, r3, r4, factor, false);
}

bool VoxelateCommand(int id)
{
    if (id < 15670 || id > 15675) return false;
    // A refused command still returns true, as the ID was handled. A completed fill sets
    // TOGGLE_SELECTION itself, so another command is refused until that is cleared.
    if (TOGGLE_SELECTION || !ReplicateAdded) {
        POK_NOTHING();
        return true;
    }
    POK_WAIT();
    // Each block of three IDs gives factors 1 to 3: 15674 gives 4 % 3 + 1 = 2, in the size
    // variant.
    const int factor = (id - 15670) % 3 + 1;
    if (id <= 15672) CreatePopulateVoxel(ReplicateAdded, ReplicateAdded2, ReplicateAdded3, ReplicateAdded4, factor);
    else CreatePopulateVoxelScale(ReplicateAdded, ReplicateAdded2, ReplicateAdded3, ReplicateAdded4, factor);
    return true;
}
