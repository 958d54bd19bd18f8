/*
 * Carries texture coordinates from a reference mesh onto a target mesh lying close to it. A
 * projection prepares both meshes, cuts the target's faces into ranges and gives each thread its
 * own duplicate of the reference and its own Grid3D, since probing writes into both; the target is
 * shared. Each worker casts segments along the corner normals of its faces, then runs the second
 * pass chosen by REMAP_CLOSE_TO_CLOSE on those still unmapped. Bounds, edge neighbours and world
 * slots must be ready before the duplicates are made, as nothing recomputes them there. Once the
 * threads have joined, the face mapping is merged into the vertices.
 */
#include "pointcloud/remap.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/facedistances.h"
#include "pointcloud/cancel.h"
#include "pointcloud/faceproximity.h"
#include "pointcloud/remeshlock.h"
#include "render/3d_api_base.h"

#include <algorithm>
#include <cmath>
#include <thread>

int REMAP_CLOSE_TO_CLOSE = 1;
int REMAP_THREADS = 0;

void Grid3D::Affect(CObject3D* object)
{
    // The box starts inverted so that the first centre replaces both ends.
    min = vmake(1e7f, 1e7f, 1e7f);
    max = vmake(-1e7f, -1e7f, -1e7f);
    for (int f = 0; f < object->nFaces; f++) {
        const CVector& c = object->Faces[f].Center;
        min = vmake(std::min(min.x, c.x), std::min(min.y, c.y), std::min(min.z, c.z));
        max = vmake(std::max(max.x, c.x), std::max(max.y, c.y), std::max(max.z, c.z));
    }
    // The margin keeps the size of each axis well above zero, even when all centres lie in one
    // plane, so the divisions by size here and in CellOf hold. It also keeps the centres strictly
    // inside the box.
    min = vsub(min, vmake(1, 1, 1));
    max = vadd(max, vmake(1, 1, 1));
    size = vsub(max, min);
    // Without faces the box stays inverted and the lists stay empty; CellOf may still return a
    // cell, but a search of it finds nothing.
    if (object->nFaces <= 0) return;
    // Both arrays grow together: the sphere of faces[i] starts at spheres[4 * i]. Candidates and
    // SegmentHits rely on this pairing.
    auto add = [object](Cell& cell, int f) {
        const CFace& F = object->Faces[f];
        cell.faces.push_back(f);
        cell.spheres.insert(cell.spheres.end(), {F.Center.x, F.Center.y, F.Center.z, F.coef});
    };
    if (object->nFaces < GRID3D_ALL_FACES) {
        everyCell = true;
        for (int f = 0; f < object->nFaces; f++) add(all, f);
        return;
    }
    // Scaling by 11 rather than 12 puts the centres in cells 0 to 10 of an axis, so the upper
    // neighbour i + 1 is at most 11 and needs no further bound.
    const float k = (float)(GRID3D_SIDE - 1);
    auto at = [this](int a, int b, int d) -> Cell& { return cells[a + GRID3D_SIDE * b + GRID3D_SIDE * GRID3D_SIDE * d]; };
    for (int f = 0; f < object->nFaces; f++) {
        const CVector& c = object->Faces[f].Center;
        const float fx = (c.x - min.x) * k / size.x, fy = (c.y - min.y) * k / size.y, fz = (c.z - min.z) * k / size.z;
        // A centre that is not a number has no cell.
        if (!(fx >= 0 && fy >= 0 && fz >= 0 && fx < k && fy < k && fz < k)) continue;
        const int i = (int)fx, j = (int)fy, l = (int)fz;
        add(at(i, j, l), f);
        const float rx = fx - (float)i, ry = fy - (float)j, rz = fz - (float)l;
        // Only neighbours across a wall are filled, not diagonal ones, so a face is in at most
        // four lists: its own and one per axis. With min.x = 0 and size.x = 22, a centre at x =
        // 5.6 gives fx = 2.8 and is listed in cells 2 and 3; one at x = 4.2 gives 2.1 and is
        // listed in cells 2 and 1.
        if (i > 0 && rx < 0.25f) add(at(i - 1, j, l), f);
        if (j > 0 && ry < 0.25f) add(at(i, j - 1, l), f);
        if (l > 0 && rz < 0.25f) add(at(i, j, l - 1), f);
        if (i <= 10 && rx > 0.75f) add(at(i + 1, j, l), f);
        if (j <= 10 && ry > 0.75f) add(at(i, j + 1, l), f);
        if (l <= 10 && rz > 0.75f) add(at(i, j, l + 1), f);
    }
}

// Accepts points a little beyond the box, since target vertices need not lie inside the box of the
// source's centres. With min.x = 0 and size.x = 22, x = -1 gives -0.5 and cell 0, x = 23 gives
// 11.5 and cell 11, and x = 24 gives 12 and is refused.
int Grid3D::CellOf(const CVector& p) const
{
    const float k = (float)(GRID3D_SIDE - 1);
    const float f[3] = {(p.x - min.x) * k / size.x, (p.y - min.y) * k / size.y, (p.z - min.z) * k / size.z};
    int c[3];
    for (int a = 0; a < 3; a++) {
        // Truncation toward zero: (-1, 0) is still cell 0.
        if (!(f[a] > -1.0f && f[a] < (float)GRID3D_SIDE)) return -1;
        c[a] = (int)f[a];
    }
    return c[0] + GRID3D_SIDE * c[1] + GRID3D_SIDE * GRID3D_SIDE * c[2];
}

namespace {

constexpr size_t FINE_INDEX_FROM = 256;  // lists shorter than this are scanned whole

// floor(f) kept within [lowest, highest] before it becomes an int (no overflow, NaN to lowest).
int clampedFloor(float f, int lowest, int highest)
{
    // The negated comparison is what sends NaN to the lowest value; written as f < lowest, it
    // would let NaN through to the conversion.
    if (!(f >= (float)lowest)) return lowest;
    if (f >= (float)highest) return highest;
    return (int)std::floor(f);
}

bool finiteSphere(const float* s)
{
    return std::isfinite(s[0]) && std::isfinite(s[1]) && std::isfinite(s[2]) && std::isfinite(s[3]);
}

// Builds the sub-cell index of one long list by a counting sort: the first pass counts the entries
// of each sub-cell, the second places them. A face is entered in each sub-cell that the box of its
// sphere touches, so a query has to remove duplicates, which the marks do.
void BuildFineIndex(Grid3D::Cell& c)
{
    // Set before anything can fail, so a list that cannot be indexed is not tried again at each
    // query. Candidates tells the two outcomes apart by whether start is empty.
    c.indexed = true;
    const size_t count = c.faces.size();
    CVector lo = vmake(1e30f, 1e30f, 1e30f), hi = vmake(-1e30f, -1e30f, -1e30f);
    for (size_t i = 0; i < count; i++) {
        const float* s = &c.spheres[4 * i];
        if (!finiteSphere(s)) continue;
        lo = vmake(std::min(lo.x, s[0] - s[3]), std::min(lo.y, s[1] - s[3]), std::min(lo.z, s[2] - s[3]));
        hi = vmake(std::max(hi.x, s[0] + s[3]), std::max(hi.y, s[1] + s[3]), std::max(hi.z, s[2] + s[3]));
    }
    // Aims at about four faces a sub-cell: 300 faces give cbrt(75) = 4.2, so 4 divisions an axis
    // and 64 sub-cells. The cap of 32 bounds the index at 32768 sub-cells.
    const int k = std::max(1, std::min(32, (int)std::cbrt((double)count / 4.0)));
    const float ext[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    // When no sphere was finite, lo and hi are still inverted and the negative extent ends the
    // build here as well.
    for (float e : ext)
        if (!(e >= 0) || !std::isfinite(e)) return;  // no index: the list is scanned whole
    for (int a = 0; a < 3; a++) c.n[a] = ext[a] > 0 ? k : 1;
    c.lo = lo;
    // An axis without extent has one division; its step of 1 avoids a division by zero in range
    // and in the query.
    c.step = vmake(ext[0] > 0 ? ext[0] / (float)c.n[0] : 1.0f, ext[1] > 0 ? ext[1] / (float)c.n[1] : 1.0f, ext[2] > 0 ? ext[2] / (float)c.n[2] : 1.0f);
    const size_t cells = (size_t)c.n[0] * c.n[1] * c.n[2];
    auto range = [&c](const float* s, int a, int& i0, int& i1) {
        const float l = a == 0 ? c.lo.x : (a == 1 ? c.lo.y : c.lo.z), st = a == 0 ? c.step.x : (a == 1 ? c.step.y : c.step.z);
        // The radius is enlarged a little so that rounding cannot leave a face out of a sub-cell
        // it just touches.
        const float r = s[3] * 1.001f + 1e-6f;
        i0 = clampedFloor((s[a] - r - l) / st, 0, c.n[a] - 1);
        i1 = clampedFloor((s[a] + r - l) / st, 0, c.n[a] - 1);
    };
    // One slot more than there are sub-cells: counting into cell + 1 makes the running sum give
    // each sub-cell's first entry. Counts of 2, 0 and 3 become 0, 2, 2, 5.
    std::vector<uint32_t> counts(cells + 1, 0);
    for (int pass = 0; pass < 2; pass++) {
        for (size_t i = 0; i < count; i++) {
            // A face whose bounds are not numbers cannot be met.
            if (!finiteSphere(&c.spheres[4 * i])) continue;
            int r[3][2];
            for (int a = 0; a < 3; a++) range(&c.spheres[4 * i], a, r[a][0], r[a][1]);
            for (int z = r[2][0]; z <= r[2][1]; z++)
                for (int y = r[1][0]; y <= r[1][1]; y++)
                    for (int x = r[0][0]; x <= r[0][1]; x++) {
                        const size_t cell = (size_t)x + (size_t)c.n[0] * ((size_t)y + (size_t)c.n[1] * (size_t)z);
                        if (pass == 0) counts[cell + 1]++;
                        else c.positions[counts[cell]++] = (uint32_t)i;
                    }
        }
        if (pass == 0) {
            for (size_t q = 0; q < cells; q++) counts[q + 1] += counts[q];
            c.start = counts;
            c.positions.resize(counts[cells]);
            c.marks.assign((count + 63) / 64, 0);
        }
    }
}

}  // namespace

// Changes the cell it reads: it may build the index and it uses the marks as scratch. Two threads
// therefore cannot query the same grid at once. What it returns are positions in the list, not
// face numbers.
void Grid3D::Candidates(int cell, const CVector& A, const CVector& B, std::vector<uint32_t>& out)
{
    Cell& c = everyCell ? all : cells[cell];
    out.clear();
    if (c.faces.size() >= FINE_INDEX_FROM && !c.indexed) BuildFineIndex(c);
    if (c.start.empty()) {
        out.resize(c.faces.size());
        for (size_t i = 0; i < out.size(); i++) out[i] = (uint32_t)i;
        return;
    }
    // The sub-cells within the segment's box that the segment meets (slab test, widened a little).
    const float a[3] = {A.x, A.y, A.z}, b[3] = {B.x, B.y, B.z};
    const float lo[3] = {c.lo.x, c.lo.y, c.lo.z}, st[3] = {c.step.x, c.step.y, c.step.z};
    int r[3][2];
    // Starts as an empty range: if no sub-cell is met, lowWord stays above highWord and the loops
    // over the words below do not run.
    size_t lowWord = c.marks.size(), highWord = 0;
    for (int k = 0; k < 3; k++) {
        const float m0 = std::min(a[k], b[k]), m1 = std::max(a[k], b[k]);
        // A segment whose box lies more than about one sub-cell outside the index on some axis has
        // no candidates. The marks are untouched at this point, so returning early leaves them
        // clear.
        if (!(m1 >= lo[k] - st[k]) || !(m0 <= lo[k] + st[k] * (float)(c.n[k] + 1))) return;
        // The range is widened by one sub-cell at each end against rounding, then clipped. With 4
        // divisions, a segment lying wholly in sub-cell 2 examines 1 to 3.
        r[k][0] = std::max(0, clampedFloor((m0 - lo[k]) / st[k], -1, c.n[k]) - 1);
        r[k][1] = std::min(c.n[k] - 1, clampedFloor((m1 - lo[k]) / st[k], -1, c.n[k]) + 1);
        if (r[k][0] > r[k][1]) return;
    }
    for (int z = r[2][0]; z <= r[2][1]; z++)
        for (int y = r[1][0]; y <= r[1][1]; y++)
            for (int x = r[0][0]; x <= r[0][1]; x++) {
                const int idx[3] = {x, y, z};
                // t0 to t1 is the part of the segment, as a fraction from A to B, still inside the
                // slabs tested so far; the sub-cell is missed once it becomes empty. Going from 0
                // to 10 on an axis, a slab from 4 to 6 leaves about 0.4 to 0.6.
                float t0 = 0, t1 = 1;
                bool meets = true;
                for (int k = 0; k < 3 && meets; k++) {
                    const float e = 1e-4f * st[k];
                    const float c0 = lo[k] + st[k] * (float)idx[k] - e, c1 = lo[k] + st[k] * (float)(idx[k] + 1) + e;
                    const float d = b[k] - a[k];
                    // Parallel to this pair of walls: there is no crossing to divide for, so the
                    // segment is either between them along its whole length or outside.
                    if (d == 0) {
                        meets = a[k] >= c0 && a[k] <= c1;
                        continue;
                    }
                    float u0 = (c0 - a[k]) / d, u1 = (c1 - a[k]) / d;
                    // A segment running toward lower coordinates meets the upper wall first.
                    if (u0 > u1) std::swap(u0, u1);
                    t0 = std::max(t0, u0);
                    t1 = std::min(t1, u1);
                    meets = t0 <= t1;
                }
                if (!meets) continue;
                const size_t q = (size_t)x + (size_t)c.n[0] * ((size_t)y + (size_t)c.n[1] * (size_t)z);
                const uint32_t first = c.start[q], end = c.start[q + 1];
                if (first == end) continue;
                // A sub-cell's positions are in increasing order.
                lowWord = std::min(lowWord, (size_t)(c.positions[first] >> 6));
                highWord = std::max(highWord, (size_t)(c.positions[end - 1] >> 6));
                // A face found through several sub-cells sets the same bit again, which is how it
                // comes out once.
                for (uint32_t i = first; i < end; i++) c.marks[c.positions[i] >> 6] |= uint64_t(1) << (c.positions[i] & 63);
            }
    // The marks counted first and the list sized once: a push per candidate (a capacity check
    // and, in the sanitizer build, a call) cost more than the marks' scan.
    size_t count = 0;
    for (size_t w = lowWord; w <= highWord && w < c.marks.size(); w++) count += (size_t)__builtin_popcountll(c.marks[w]);
    out.resize(count);
    uint32_t* o = out.data();
    for (size_t w = lowWord; w <= highWord && w < c.marks.size(); w++) {
        uint64_t bits = c.marks[w];
        // Clearing each word as it is read restores the all-clear state the next query starts
        // from. Counting above and reading here must cover the same words, or out would have the
        // wrong size.
        c.marks[w] = 0;
        while (bits) {
            *o++ = (uint32_t)(w * 64 + (size_t)__builtin_ctzll(bits));
            // Drops the lowest set bit, so positions come out in rising order: bit 5 of word 1 is
            // position 69.
            bits &= bits - 1;
        }
    }
}

namespace {

struct Hit {
    int face;
    CVector point;
};

// The hits of the segment p - k n .. p + k n on the faces of the cell's list, in list order. A
// face lies inside the sphere of its centre and radius: a segment that passes farther from the
// centre (with a margin against rounding) misses it without the triangle test.
void SegmentHits(CObject3D* source, Grid3D& grid, int cell, const CVertex& v, float k, std::vector<Hit>& hits,
                 std::vector<uint32_t>& candidates)
{
    hits.clear();
    CVector A = vsub(v.Stok, vscale(v.Norm, k)), B = vadd(v.Stok, vscale(v.Norm, k));
    const Grid3D::Cell& list = grid.List(cell);
    grid.Candidates(cell, A, B, candidates);
    const CVector d = vsub(B, A);
    // A segment of no length gets invL2 = 0, so t is 0 below and the distance is measured from A
    // instead of dividing by zero.
    const float L2 = vdot(d, d), invL2 = L2 > 0 ? 1.0f / L2 : 0.0f, slack = 1e-5f * std::sqrt(L2) + 1e-6f;
    for (uint32_t i : candidates) {
        const float* s = &list.spheres[4 * (size_t)i];
        const float cx = s[0] - A.x, cy = s[1] - A.y, cz = s[2] - A.z;
        // The point of the segment nearest the sphere's centre, clamped to its ends; the
        // comparison below uses squares and so needs no root.
        const float t = std::min(1.0f, std::max(0.0f, (cx * d.x + cy * d.y + cz * d.z) * invL2));
        const float ex = cx - t * d.x, ey = cy - t * d.y, ez = cz - t * d.z;
        const float reach = s[3] * 1.001f + slack;
        if (ex * ex + ey * ey + ez * ez > reach * reach) continue;
        const int g = list.faces[i];
        // The hit point is read from the source object itself right after the test and must be
        // copied before the next one. This is one reason each worker has its own source.
        if (source->IntersectFace(A, B, &source->Faces[g])) hits.push_back({g, source->Rare->HitPoint});
    }
}

float uvDistance(const CVector2& a, const CVector2& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The faces the flood of TagCloseFaceDistance reached with tag 1, in index order; every tag it
// set is cleared again (the source's tags stay 0 between faces).
void CollectAndClearTags(CObject3D* source, int seed, std::vector<int>& tagged, std::vector<int>& stack)
{
    tagged.clear();
    stack.assign(1, seed);
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        CFace& F = source->Faces[f];
        // A face can be pushed by several neighbours before it is visited; the later visits find
        // its tag already cleared.
        if (F.tag == 0) continue;
        const bool inside = F.tag == 1;
        F.tag = 0;
        // A tag other than 0 and 1 is cleared too, but the face is neither collected nor used to
        // go further.
        if (!inside) continue;
        tagged.push_back(f);
        for (int n : {F.f01, F.f12, F.f20})
            if (n >= 0 && source->Faces[n].tag != 0) stack.push_back(n);
    }
    // The order settles ties in NearestPass, which keeps the first of equally near vertices.
    std::sort(tagged.begin(), tagged.end());
}

// Maps one target face by trying the combinations of its three corners' hits. The face hit by
// corner 0 supplies the frame in which all three corners are expressed, so the triangle gets
// coordinates from a single source face. A corner without hits leaves the face unmapped for the
// second pass.
void RayPass(RemapJob* job, int f, std::vector<Hit> hits[3], std::vector<uint32_t>& candidates)
{
    CObject3D* source = job->source;
    CObject3D* target = job->target;
    CFace& F = target->Faces[f];
    if (F.visited != 0 || F.v0 < 0 || F.v0 >= target->nVertices) return;
    const int cell = job->grid->CellOf(target->Vertices[F.v0].Stok);
    if (cell < 0) return;
    const float k = job->radius * 0.2f;
    SegmentHits(source, *job->grid, cell, target->Vertices[F.v0], k, hits[0], candidates);
    if (hits[0].empty()) return;
    // The other corners are tested against the same cell (corner 0's).
    SegmentHits(source, *job->grid, cell, target->Vertices[F.v1], k, hits[1], candidates);
    SegmentHits(source, *job->grid, cell, target->Vertices[F.v2], k, hits[2], candidates);
    for (Hit& h0 : hits[0]) {
        const CVector2 uv0 = FaceMapCoord(source, h0.face, h0.point);
        // Starts afresh for each hit of corner 0, so the last hit face that yields an accepted
        // combination gives the mapping, and the order of the list matters.
        float best = 10000.0f;
        for (Hit& h1 : hits[1]) {
            // Both other corners in the frame of the face that corner 0 hit.
            const CVector2 uv1 = FaceMapCoord(source, h0.face, h1.point);
            for (Hit& h2 : hits[2]) {
                const CVector2 uv2 = FaceMapCoord(source, h0.face, h2.point);
                const float d01 = uvDistance(uv1, uv0), d02 = uvDistance(uv2, uv0), d12 = uvDistance(uv2, uv1);
                // A combination whose corners lie 0.05 or more apart in texture space is refused,
                // for instance when the segments met parts of the surface mapped far from each
                // other.
                if (!(d01 < 0.05f && d02 < 0.05f && d12 < 0.05f)) continue;
                if (!(d01 < best || d02 < best || d12 < best)) continue;
                F.mp0 = uv0;
                F.mp1 = uv1;
                F.mp2 = uv2;
                F.visited = 1;
                if (d01 < d02 && d01 < d12) best = d01;
                else if (d02 < d01 && d02 < d12) best = d02;
                else if (d12 < d01 && d12 < d02) best = d12;
            }
        }
    }
}

// Marks the unmapped face settled when no source face of its cell lies near its centre.
void FarPass(RemapJob* job, int f)
{
    CObject3D* source = job->source;
    CFace& F = job->target->Faces[f];
    if (F.visited != 0) return;
    const int cell = job->grid->CellOf(F.Center);
    // A centre outside the grid skips the search and is marked as well. The faces still at 0
    // afterwards are unmapped ones with source faces close by, which ProjectMappingFromSplit then
    // has split.
    if (cell >= 0)
        for (int g : job->grid->List(cell).faces) {
            const float d2 = vdist2(source->Faces[g].Center, F.Center);
            if (d2 < 10000.0f && d2 < job->radius * 0.05f) return;
        }
    F.visited = 1;
}

// Gives the unmapped face's corners the mapping of the nearest corners of the source faces
// around the source face nearest its centre.
void NearestPass(RemapJob* job, int f, std::vector<int>& tagged, std::vector<int>& stack)
{
    CObject3D* source = job->source;
    CObject3D* target = job->target;
    CFace& F = target->Faces[f];
    if (F.visited != 0) return;
    const int cell = job->grid->CellOf(F.Center);
    if (cell < 0) return;
    int nearest = -1;
    float best = 10000.0f;
    for (int g : job->grid->List(cell).faces) {
        const float d2 = vdist2(source->Faces[g].Center, F.Center);
        if (d2 < best) {
            best = d2;
            nearest = g;
        }
    }
    if (nearest < 0) return;
    // The square of twice the diagonal, to be compared with squared distances: a diagonal of 3
    // gives 36.
    float r2 = 4.0f * job->voxelDiagonal * job->voxelDiagonal;
    CVector centre = source->Faces[nearest].Center;
    int seed = nearest;
    TagCloseFaceDistance(0, source, seed, centre, r2);
    // Has to start from the same face as the flood, since it follows the tags outward from there;
    // tags left behind would spoil the search for the next target face.
    CollectAndClearTags(source, nearest, tagged, stack);
    const int corners[3] = {F.v0, F.v1, F.v2};
    CVector2* pairs[3] = {&F.mp0, &F.mp1, &F.mp2};
    for (int i = 0; i < 3; i++) {
        const CVector& p = target->Vertices[corners[i]].Stok;
        float d = 1000000.0f;
        int vertex = -1;
        for (int g : tagged) {
            const CFace& G = source->Faces[g];
            for (int v : {G.v0, G.v1, G.v2}) {
                const float d2 = vdist2(source->Vertices[v].Stok, p);
                if (d2 < d) {
                    d = d2;
                    vertex = v;
                }
            }
        }
        // Each corner takes the mapping of its own nearest vertex, so the three may come from
        // different source faces. With none found, the pair is left as it was.
        if (vertex >= 0) *pairs[i] = source->Vertices[vertex].Map;
    }
}

}  // namespace

void ThreadRemap(RemapJob* job)
{
    const int end = std::min(job->end, job->target->nFaces);
    std::vector<Hit> hits[3];
    std::vector<uint32_t> candidates;
    auto stop = [job] { return job->stopOnCancel && CloudCancelled(); };
    // Cancellation is looked at between faces, so a face is either finished by a pass or not
    // begun.
    for (int f = std::max(job->first, 0); f < end && !stop(); f++) RayPass(job, f, hits, candidates);
    if (REMAP_CLOSE_TO_CLOSE == 0) {
        for (int f = std::max(job->first, 0); f < end && !stop(); f++) FarPass(job, f);
    } else if (REMAP_CLOSE_TO_CLOSE == 1) {
        std::vector<int> tagged, stack;
        // NearestPass needs all tags at 0 when it starts, and this copy may have been made from a
        // reference with numbered pieces.
        for (int g = 0; g < job->source->nFaces; g++) job->source->Faces[g].tag = 0;
        for (int f = std::max(job->first, 0); f < end && !stop(); f++) NearestPass(job, f, tagged, stack);
    }
    job->done.store(1, std::memory_order_release);
}

std::vector<std::pair<int, int>> RemapRanges(int faces, int workers, bool single)
{
    std::vector<std::pair<int, int>> r;
    workers = std::max(1, workers);
    // The added 1 keeps per above zero and makes the jobs cover the remainder: 100 faces over 8
    // workers give 13 each and 9 for the last.
    const int per = faces / workers + 1;
    // With 8 workers, 247 faces give per = 31 and one job; 248 give 32 and are shared out.
    if (single && per < 32) {
        r.push_back({0, faces});
        return r;
    }
    for (int k = 0; k < workers; k++) {
        // Clipping both ends gives the surplus jobs an empty range: 5 faces over 8 workers leave
        // the last three jobs at 5 to 5.
        const int a = std::min(k * per, faces);
        const int b = k == workers - 1 ? faces : std::min(k * per + per, faces);
        r.push_back({a, b});
    }
    return r;
}

int RemapWorkerCount()
{
    const int n = REMAP_THREADS > 0 ? REMAP_THREADS : getNumCores();
    return std::max(1, std::min(n, 32));
}

void RunRemapJobs(std::vector<RemapJob>& jobs)
{
    for (RemapJob& j : jobs) j.done.store(0, std::memory_order_relaxed);
    std::vector<std::thread> threads;
    threads.reserve(jobs.size());
    // The threads hold pointers into the vector, so it must not be resized before they are joined.
    for (RemapJob& j : jobs) threads.emplace_back(ThreadRemap, &j);
    for (std::thread& t : threads) t.join();
    // The join orders the workers' writes before what follows; the done fields say the same.
    for (RemapJob& j : jobs) (void)j.done.load(std::memory_order_acquire);
}

// Duplicates the source as it stands, so its bounds must already be computed: Affect sorts the
// faces by their centres and stores their radii.
void PrepareRemapSources(std::vector<RemapJob>& jobs, CObject3D* source)
{
    for (RemapJob& j : jobs) {
        j.source = source->Duplicate2();
        j.grid = new Grid3D();
        j.grid->Affect(j.source);
    }
}

void ReleaseRemapSources(std::vector<RemapJob>& jobs)
{
    for (RemapJob& j : jobs) {
        ReleaseObject(j.source);
        j.source = nullptr;
        delete j.grid;
        j.grid = nullptr;
    }
}

namespace {

// World slots equal to the local ones: the workers probe in local coordinates.
void LocalAsWorld(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Calc = o->Vertices[i].Stok;
        o->Vertices[i].NormCalc = o->Vertices[i].Norm;
    }
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].NormCalc = o->Faces[j].Norm;
}

struct Probe {
    float R = 0;
    float cellDiagonal = 0;
};

// Steps common to both projections: the reference's radius and face bounds, the world slots,
// the probing cells. False (refused) when the cell count comes out 0.
bool PrepareProjection(CObject3D* target, CObject3D* reference, int cellsMax, Probe& p)
{
    if (!target || !reference || target->nFaces <= 0 || reference->nFaces <= 0 || cellsMax <= 0) return false;
    p.R = reference->CalculateRadius();
    PrecalcDistFaces(reference);
    CVector lo, hi;
    Box(reference, lo, hi);
    // The same 0.2 of the radius that the search segments reach on either side of a vertex.
    const float m = 0.2f * p.R;
    const CVector e = vsub(vadd(hi, vmake(m, m, m)), vsub(lo, vmake(m, m, m)));
    float a = 0;
    for (int f = 0; f < reference->nFaces; f++) a += reference->Faces[f].coef;
    a /= (float)reference->nFaces;
    const float ext[3] = {e.x, e.y, e.z};
    // The shortest axis, z when no other is strictly the shortest.
    const int s = ext[0] < ext[1] && ext[0] < ext[2] ? 0 : (ext[1] < ext[0] && ext[1] < ext[2] ? 1 : 2);
    if (!(a > 0) || !(ext[s] > 0) || !std::isfinite(ext[s] / a)) return false;
    // The shortest side is cut into cells of about the average radius and the others in
    // proportion. Sides of 10, 20 and 35 with an average of 1.5 give 6, 12 and 21 cells, each 1.67
    // wide, and a diagonal of about 2.89.
    const double ns = std::min((double)cellsMax, std::trunc((double)(ext[s] / a)));
    if (ns < 1) return false;
    double sum = 0;
    for (int q = 0; q < 3; q++) {
        const double nq = q == s ? ns : std::trunc(ns * ext[q] / ext[s]);
        if (nq < 1) return false;
        sum += (ext[q] / nq) * (ext[q] / nq);
    }
    p.cellDiagonal = (float)std::sqrt(sum);
    LocalAsWorld(target);
    LocalAsWorld(reference);
    return true;
}

std::vector<RemapJob> MakeJobs(const std::vector<std::pair<int, int>>& ranges, CObject3D* target, const Probe& p)
{
    // Built at its final size because a RemapJob holds an atomic and can be neither copied nor
    // moved. stopOnCancel keeps its default, so these projections run to the end.
    std::vector<RemapJob> jobs(ranges.size());
    for (size_t k = 0; k < ranges.size(); k++) {
        jobs[k].first = ranges[k].first;
        jobs[k].end = ranges[k].second;
        jobs[k].radius = p.R;
        jobs[k].voxelDiagonal = p.cellDiagonal;
        jobs[k].target = target;
    }
    return jobs;
}

}  // namespace

void ProjectMappingFrom(CObject3D* target, CObject3D* reference, int cellsMax)
{
    // The settings changed below are global, so a second projection running alongside would
    // disturb this one. The mutex is recursive: a caller already holding it can come in.
    std::lock_guard<std::recursive_mutex> hold(RemeshLock());
    Probe p;
    if (!PrepareProjection(target, reference, cellsMax, p)) return;
    reference->SetF012Near();
    for (int f = 0; f < reference->nFaces; f++) reference->Faces[f].tag = 0;
    PrecalcDistFaces(target);
    // RayPass and the second passes skip a face whose mark is not 0, so marks from earlier work
    // must go.
    for (int f = 0; f < target->nFaces; f++) target->Faces[f].visited = 0;
    std::vector<RemapJob> jobs = MakeJobs(RemapRanges(target->nFaces, RemapWorkerCount(), true), target, p);
    const float saved = RAYON_MINIMAL_COLLIDE_REMODEL;
    // Set before the threads start and put back after they are joined, so it does not change under
    // a running worker.
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.15f * p.R;
    PrepareRemapSources(jobs, reference);
    RunRemapJobs(jobs);
    ReleaseRemapSources(jobs);
    RAYON_MINIMAL_COLLIDE_REMODEL = saved;
    // Waits for all the workers because vertices are shared between faces of different ranges.
    target->SetMappingVerticesFromFaces();
}

CObject3D* ProjectMappingFromSplit(CObject3D* target, CObject3D* reference, int cellsMax)
{
    std::lock_guard<std::recursive_mutex> hold(RemeshLock());
    Probe p;
    if (!target || !reference || target->nFaces <= 0 || reference->nFaces <= 0) return target;
    // Works on a duplicate so that the target can be handed back intact on refusal; the target is
    // released only once the projection has been accepted, and the caller must then use the
    // returned object.
    CObject3D* W = target->Duplicate2();
    if (!PrepareProjection(W, reference, cellsMax, p)) {
        ReleaseObject(W);
        return target;
    }
    ReleaseObject(target);
    reference->SetF012Near();
    for (int f = 0; f < reference->nFaces; f++) reference->Faces[f].tag = 0;
    // The reference's connected pieces numbered 1, 2, ... in their faces' tags.
    for (int f = 0, k = 1; f < reference->nFaces; f++) {
        if (reference->Faces[f].tag != 0) continue;
        reference->TagCloseToCloseFaces2(f, f, k);
        reference->Faces[f].tag = k++;
    }
    PrecalcDistFaces(W);
    for (int f = 0; f < W->nFaces; f++) W->Faces[f].visited = 0;
    const int C = RemapWorkerCount();
    // Without single there are exactly C ranges whatever the face count. The second run depends on
    // this, as it gives these same jobs new ranges from a mesh with another number of faces.
    std::vector<RemapJob> jobs = MakeJobs(RemapRanges(W->nFaces, C, false), W, p);
    // In the first run the second pass only sorts out the far faces; the near ones left at 0 are
    // what the splitting works from.
    REMAP_CLOSE_TO_CLOSE = 0;
    const float saved = RAYON_MINIMAL_COLLIDE_REMODEL;
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.15f * p.R;
    PrepareRemapSources(jobs, reference);
    RunRemapJobs(jobs);
    // Cleared first, so that the vertices tagged 1 are exactly the corners of the faces still
    // unmapped.
    for (int i = 0; i < W->nVertices; i++) W->Vertices[i].tag = 0;
    for (int f = 0; f < W->nFaces; f++)
        if (W->Faces[f].visited == 0) W->Faces[f].p0->tag = W->Faces[f].p1->tag = W->Faces[f].p2->tag = 1;
    CObject3D* S = W->SplitEdges2();
    ReleaseObject(W);
    // The split mesh is a new object, and the second run reads its face centres.
    PrecalcDistFaces(S);
    const std::vector<std::pair<int, int>> ranges = RemapRanges(S->nFaces, C, false);
    // The sources and grids are used again as they are, since the reference has not changed; only
    // the range and the target of each job are replaced.
    for (size_t k = 0; k < jobs.size(); k++) {
        jobs[k].first = ranges[k].first;
        jobs[k].end = ranges[k].second;
        jobs[k].target = S;
    }
    REMAP_CLOSE_TO_CLOSE = 1;
    RunRemapJobs(jobs);
    ReleaseRemapSources(jobs);
    RAYON_MINIMAL_COLLIDE_REMODEL = saved;
    S->SetMappingVerticesFromFaces();
    return S;
}
