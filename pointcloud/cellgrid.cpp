/*
 * Thins a cloud out by binning its points in a grid and making at most one vertex per cell.
 * CloudGridFrame sizes the grid, CloudGridBin sums positions and normals per cell, the two filters
 * empty unwanted cells, and CloudGridVertices writes what is left into the builder, in that order.
 * A cell's count carries the state between them: a number of points at first, a builder vertex
 * index at the end, and -1 for empty throughout. Vertices are written slice by slice along x, so
 * that band can turn a range of slices into a run of builder vertices. CloudLayeredResample is a
 * separate path that copies source vertices and needs only the frame.
 */
#include "pointcloud/cellgrid.h"

#include "pointcloud/cancel.h"

#include "core/framestate.h"
#include "mesh/generator.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/polledsort.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

// CloudGridVertices uses this as a running sum and turns it into a mean only at its end, so after
// a cancel it may hold 0 or a partial sum. The division is between integers: 1000 points over 300
// vertices give 3.
int PROJECT_COLOREF_POINTCLOUD_NB = 0;

void CloudGrid::cellOf(const CVector& p, int& ix, int& iy, int& iz) const
{
    // Points inside the widened frame fall inside; the clamp only guards rounding at its faces.
    auto axis = [](float v, float lo, float k, int n) {
        const float f = (v - lo) * k;
        // The range is tested on the float, so a NaN, which fails both comparisons, lands in cell
        // 0 and a huge value never reaches the int conversion. With lo = -1, k = 10 and n = 20, v
        // = 0.25 gives f = 12.5 and cell 12.
        int i = f >= 0 && f < (float)n ? (int)f : (f >= (float)n ? n - 1 : 0);
        return std::min(std::max(i, 0), n - 1);
    };
    ix = axis(p.x, min.x, kx, nx);
    iy = axis(p.y, min.y, ky, ny);
    iz = axis(p.z, min.z, kz, nz);
}

void CloudGrid::band(int x, int w, int N, int& begin, int& end) const
{
    // For x inside the grid, start is read only at slices 0 to nx - 1. With nx = 10 and w = 2, x =
    // 1 gives 0 to start[3], and x = 8 gives start[6] to N.
    begin = x < w ? 0 : start[x - w];
    end = x >= nx - w ? N : start[x + w];
}

void FreeCloudGridLater(CloudGrid& g)
{
    // Taken before FreeLargeLater gives the cells away; CloudGridBin makes pos and norm with one
    // vector per cell, so the cells' capacity serves for their size.
    const size_t vectors = g.cells.capacity() * sizeof(CVector);
    for (CloudCellVectors* v : {&g.pos, &g.norm}) {
        FreeBlockLater(v->data, vectors);
        // The destructor of CloudCellVectors frees data, so without this the block would be freed
        // twice.
        v->data = nullptr;
    }
    FreeLargeLater(g.cells);
}

bool CloudGridFrame(CObject3D* source, int cells, CloudGrid& g)
{
    float R = 0;
    // The bounds start inverted: with no tagged vertex the sizes stay negative and the test below
    // returns false. A NaN coordinate loses its comparison in min and max and leaves the bounds as
    // they were.
    CVector lo = vmake(10000000.0f, 10000000.0f, 10000000.0f), hi = vmake(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < source->nVertices; i++) {
        if ((i & 65535) == 0 && CloudCancelled()) return false;
        const CVertex& v = source->Vertices[i];
        if (v.tag != 1) continue;
        R = std::max(R, v.Stok.Norme());
        lo.Init(std::min(lo.x, v.Stok.x), std::min(lo.y, v.Stok.y), std::min(lo.z, v.Stok.z));
        hi.Init(std::max(hi.x, v.Stok.x), std::max(hi.y, v.Stok.y), std::max(hi.z, v.Stok.z));
    }
    // The margin follows the distance from the origin, not the extent, so a cloud that is flat on
    // one axis still gets a thickness of 0.2 R there.
    const float m = 0.1f * R;
    g.R = R;
    g.min = vsub(lo, vmake(m, m, m));
    g.max = vadd(hi, vmake(m, m, m));
    g.d = vsub(g.max, g.min);
    const CVector& d = g.d;
    // A frame without size on an axis would give infinite cell scales.
    if (!(d.x > 0 && d.y > 0 && d.z > 0) || !std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z))
        return false;

    const float ext[3] = {d.x, d.y, d.z};
    const int s = d.x < d.y && d.x < d.z ? 0 : (d.y < d.x && d.y < d.z ? 1 : 2);
    const int a = (s + 1) % 3, b = (s + 2) % 3;
    long long n[3];
    // A slab thinner than an eighth of both other sizes gets 4 cells of thickness, as dividing by
    // its thickness would give the other axes more than eight times the requested cells. Their
    // counts then come from the extents in cloud units: cells = 160 and an extent of 2 give 40.
    // Otherwise the cells are nearly cubic: cells = 100 over a thickness of 1 gives 250 along an
    // extent of 2.5.
    if (ext[s] < 0.125f * ext[a] && ext[s] < 0.125f * ext[b]) {
        n[s] = 4;
        n[a] = (long long)(0.125f * (float)cells * ext[a]);
        n[b] = (long long)(0.125f * (float)cells * ext[b]);
    } else {
        n[s] = cells;
        n[a] = (long long)(ext[a] * (float)cells / ext[s]);
        n[b] = (long long)(ext[b] * (float)cells / ext[s]);
    }
    for (long long v : n)
        if (v < 1 || v > CLOUD_GRID_MAX_CELLS) return false;
    // index() works in int, which 2^28 cells stay well inside, and the slice limit keeps x within
    // the start table.
    if (n[0] > CLOUD_GRID_SLICES || n[0] * n[1] * n[2] > CLOUD_GRID_MAX_CELLS) return false;
    g.nx = (int)n[0];
    g.ny = (int)n[1];
    g.nz = (int)n[2];
    g.kx = (float)g.nx / d.x;
    g.ky = (float)g.ny / d.y;
    g.kz = (float)g.nz / d.z;
    return true;
}

bool CloudGridBin(CObject3D* source, CloudGrid& g, int normalCheck)
{
    // The cancel is asked every this many cells filled and points binned (a fine grid of a large
    // cloud takes hundreds of milliseconds, most of it the first writes into fresh pages).
    constexpr size_t STRETCH = 1 << 16;
    const size_t n = (size_t)g.nx * g.ny * g.nz;
    CloudCell empty{};
    empty.count = -1;
    g.cells.clear();
    // Reserved in full first, so the inserts, up to 1,048,576 cells between two polls, never move
    // the block.
    g.cells.reserve(n);
    for (size_t at = 0; at < n; at += 16 * STRETCH) {
        if (CloudCancelled()) return false;
        g.cells.insert(g.cells.end(), std::min(16 * STRETCH, n - at), empty);
    }
    g.pos.assign(n);
    g.norm.assign(n);
    g.occupied = 0;
    for (int i = 0; i < source->nVertices; i++) {
        if ((size_t)i % STRETCH == 0 && CloudCancelled()) return false;
        const CVertex& v = source->Vertices[i];
        if (v.tag != 1) continue;
        // Written as a negated test so that a NaN product is dropped too. The sign is ignored: two
        // unit normals pass when their lines are within about 28 degrees, even if they point
        // opposite ways.
        if (normalCheck && !(std::fabs(vdot(v.Norm, v.NormCalc)) > 0.88f)) continue;
        int ix, iy, iz;
        g.cellOf(v.Stok, ix, iy, iz);
        const int c = g.index(ix, iy, iz);
        CloudCell& cell = g.cells[c];
        // A point with a NaN normal still counts for the position but adds nothing to the normal,
        // as a single NaN would spoil the whole sum of the cell.
        const bool normalOk = !std::isnan(v.Norm.x) && !std::isnan(v.Norm.y) && !std::isnan(v.Norm.z);
        // The first point replaces the -1 and sets the colour; later ones only add to the sums. No
        // mean is taken yet, since CloudGridVertices divides by count.
        if (cell.count < 0) {
            cell.count = 1;
            cell.red = (unsigned char)(int)(255 * v.Diffuse.r);
            cell.green = (unsigned char)(int)(255 * v.Diffuse.g);
            cell.blue = (unsigned char)(int)(255 * v.Diffuse.b);
            g.pos[c] = v.Stok;
            g.norm[c] = normalOk ? v.Norm : vmake(0, 0, 0);
            g.occupied++;
        } else {
            cell.count++;
            vaccum(g.pos[c], v.Stok);
            if (normalOk) vaccum(g.norm[c], v.Norm);
        }
    }
    return true;
}

void CloudGridInteriorFilter(CloudGrid& g)
{
    if (!TabKeys[32]) return;
    TabKeys[32] = 0;
    for (CloudCell& c : g.cells) c.scan[0] = c.scan[1] = c.scan[2] = 0;
    // One line of cells along an axis: its length and the cell index of position i.
    auto line = [&](int axis, int n, auto cellAt) {
        // These are sums, not unit normals, so the 0.3 limits below also depend on the number of
        // points: three components of 0.2 add up to 0.6 and pass. An empty cell reads as 0.
        auto comp = [&](int i) { return axis == 0 ? g.norm[cellAt(i)].x : axis == 1 ? g.norm[cellAt(i)].y : g.norm[cellAt(i)].z; };
        auto flag = [&](int i) -> signed char& { return g.cells[cellAt(i)].scan[axis]; };
        auto filled = [&](int i) { return g.cells[cellAt(i)].count >= 0; };
        int i = 0;
        while (i < n - 1) {
            // A filled cell facing up the axis opens a run, and the cells after it are marked -1
            // until a sum falls to -0.3 or less or the last cell is reached. Empty cells do not
            // stop the run. Sums of 0.9, 0, 0, -0.8, 0 get the flags 1, -1, -1, 0, 0 in this pass.
            if (filled(i) && i + 1 < n - 1 && comp(i) > 0.3f) {
                flag(i) = 1;
                int j = i + 1;
                while (j < n - 1 && comp(j) > -0.3f) flag(j++) = -1;
                i = j;
            } else {
                i++;
            }
        }
        i = n - 1;
        // The mirrored walk from the far end, which may overwrite flags of the first. The example
        // above ends as 1, -1, -1, 1, 0.
        while (i >= 1) {
            if (filled(i) && i >= 2 && comp(i) < -0.3f) {
                flag(i) = 1;
                int j = i - 1;
                while (j >= 1 && comp(j) < 0.3f) flag(j--) = -1;
                i = j;
            } else {
                i--;
            }
        }
    };
    for (int z = 0; z < g.nz; z++)
        for (int y = 0; y < g.ny; y++) line(0, g.nx, [&](int i) { return g.index(i, y, z); });
    for (int z = 0; z < g.nz; z++)
        for (int x = 0; x < g.nx; x++) line(1, g.ny, [&](int i) { return g.index(x, i, z); });
    for (int y = 0; y < g.ny; y++)
        for (int x = 0; x < g.nx; x++) line(2, g.nz, [&](int i) { return g.index(x, y, i); });
    for (CloudCell& c : g.cells) {
        // A surface flag on one axis is enough to keep a cell, even when the other axes take it
        // for interior.
        const bool inner = c.scan[0] == -1 || c.scan[1] == -1 || c.scan[2] == -1;
        const bool surface = c.scan[0] == 1 || c.scan[1] == 1 || c.scan[2] == 1;
        if (inner && !surface) c.count = -1;
    }
}

void CloudGridIsolatedFilter(CloudGrid& g)
{
    // The outermost cells are left out, so the six neighbours below exist without a range test.
    for (int x = 1; x < g.nx - 1 && !CloudCancelled(); x++)
        for (int y = 1; y < g.ny - 1; y++)
            for (int z = 1; z < g.nz - 1; z++) {
                CloudCell& c = g.cells[g.index(x, y, z)];
                if (c.count <= 0) continue;
                const int around[6] = {g.index(x - 1, y, z), g.index(x + 1, y, z), g.index(x, y - 1, z),
                                       g.index(x, y + 1, z), g.index(x, y, z - 1), g.index(x, y, z + 1)};
                int n = 0;
                for (int k : around) n += g.cells[k].count > 0;
                // The drop takes effect at once: it lowers the neighbour count of cells visited
                // later, so the result depends on the scan order.
                if (n < 3) c.count = -1;
            }
}

bool CloudGridVertices(CloudGrid& g, CGenerator& builder, int refine)
{
    g.start.assign(CLOUD_GRID_SLICES + 1, 0);
    PROJECT_COLOREF_POINTCLOUD_NB = 0;
    const float wx = 0.4f / g.kx, wy = 0.4f / g.ky, wz = 0.4f / g.kz;
    // Vertex made for each cell so far (-1 none), for the duplicate test.
    std::vector<int> made(g.cells.size(), -1);
    // The cells holding points, x-slice by x-slice, each slice's by y then z: found in one pass in
    // memory order (z, then y, then x) rather than by a walk whose every step strides a slice.
    std::vector<std::pair<long long, int>> held;
    for (int z = 0; z < g.nz; z++) {
        if (CloudCancelled()) return false;
        for (int y = 0; y < g.ny; y++)
            for (int x = 0; x < g.nx; x++) {
                const int c = g.index(x, y, z);
                // The key puts x first, then y, then z. With ny = 10 and nz = 20, cell (3, 4, 5)
                // has the key (3 * 10 + 4) * 20 + 5 = 685, and 685 / 200 gives back slice 3 in the
                // loop below.
                if (g.cells[c].count > 0) held.emplace_back(((long long)x * g.ny + y) * g.nz + z, c);
            }
    }
    // The keys are the cells' own: the order is std::sort's.
    std::vector<std::pair<long long, int>> room;
    if (!PolledSort(held.data(), held.size(), room, std::less<std::pair<long long, int>>(), [] { return CloudCancelled(); }))
        return false;
    size_t next = 0;
    for (int x = 0; x < g.nx; x++) {
        // Set for slices without vertices too, so that such a slice reads as an empty run from
        // start[x] to start[x + 1].
        g.start[x] = builder.nVertices;
        for (; next < held.size() && held[next].first / ((long long)g.ny * g.nz) == x; next++) {
            if ((next & 4095) == 0 && CloudCancelled()) return false;
            // Undoes index(): with nx = 30 and ny = 10, cell (3, 4, 5) is number 1623; 1623 / 30 =
            // 54, which splits into y = 4 and z = 5.
            const int c = held[next].second, y = c / g.nx % g.ny, z = c / g.nx / g.ny;
            CloudCell& cell = g.cells[c];
            // Has to come before count is replaced by a vertex index. Points of a cell that is
            // refused below are in the sum as well.
            PROJECT_COLOREF_POINTCLOUD_NB += cell.count;
            CVector mean;
            mean.Init(g.pos[c].x / cell.count, g.pos[c].y / cell.count, g.pos[c].z / cell.count);
            CVector normal = g.norm[c];
            normal.Normalise();
            if (refine) {
                const CVector centre = vmake(g.min.x + g.d.x * (x + 0.5f) / g.nx, g.min.y + g.d.y * (y + 0.5f) / g.ny,
                                             g.min.z + g.d.z * (z + 0.5f) / g.nz);
                // The mean weighs three times the centre: a mean at 0.2 of the cell's width moves
                // to (0.6 + 0.5) / 4 = 0.275. The result stays in the cell, which the 27-cell
                // search of CloudGridNearVertex relies on.
                mean = vscale(vadd(vscale(mean, 3.0f), centre), 0.25f);
            }
            g.pos[c] = mean;
            // The search goes through made and not through count, because cells still to come hold
            // point totals there, which look just like vertex indices.
            const bool duplicate = CloudGridNearVertex(g, made, builder, x, y, z, mean, wx, wy, wz);
            // A full builder refuses the cell but does not end the loop, so the remaining cells
            // become -1 and the remaining slices still get their start.
            if (duplicate || builder.nVertices >= builder.nVerticesMax) {
                cell.count = -1;
                continue;
            }
            CVertex& v = builder.Vertices[builder.nVertices];
            v = CVertex{};
            v.Stok = mean;
            v.Norm = normal;
            v.Diffuse.Init(cell.red / 255.0f, cell.green / 255.0f, cell.blue / 255.0f, 1.0f);
            made[c] = builder.nVertices;
            cell.count = builder.nVertices++;
        }
    }
    // Closes the last slice: start[nx] and the entries after it hold the final vertex count.
    for (int x = g.nx; x <= CLOUD_GRID_SLICES; x++) g.start[x] = builder.nVertices;
    // An empty builder has no mean: the count stays the sum (0).
    if (builder.nVertices > 0) PROJECT_COLOREF_POINTCLOUD_NB /= builder.nVertices;
    return true;
}

bool CloudGridNearVertex(const CloudGrid& g, const std::vector<int>& made, const CGenerator& builder, int x, int y, int z,
                         const CVector& p, float wx, float wy, float wz)
{
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++)
            for (int dz = -1; dz <= 1; dz++) {
                const int X = x + dx, Y = y + dy, Z = z + dz;
                if (X < 0 || Y < 0 || Z < 0 || X >= g.nx || Y >= g.ny || Z >= g.nz) continue;
                const int v = made[g.index(X, Y, Z)];
                // -1 covers cells that are empty, refused or still to come, the current one
                // included.
                if (v < 0) continue;
                const CVector& q = builder.Vertices[v].Stok;
                if (std::fabs(q.x - p.x) < wx && std::fabs(q.y - p.y) < wy && std::fabs(q.z - p.z) < wz) return true;
            }
    return false;
}

void CloudLayeredResample(CObject3D* source, const CloudGrid& g, int cells, CGenerator& builder)
{
    float ymin = 10000000.0f, ymax = -10000000.0f;
    for (int i = 0; i < source->nVertices; i++) {
        ymin = std::min(ymin, source->Vertices[i].Stok.y);
        ymax = std::max(ymax, source->Vertices[i].Stok.y);
    }
    // Only the frame's min and max are read from g, so CloudGridFrame has to have run.
    const float h = (g.max.y - g.min.y) / (float)cells;
    const float span = ymax - ymin;
    for (int j = 0; j < source->nFaces; j++) {
        CFace& f = source->Faces[j];
        const float y = (source->Vertices[f.v0].Stok.y + source->Vertices[f.v1].Stok.y + source->Vertices[f.v2].Stok.y) *
                        (1.0f / 3.0f);
        f.coef = y;
        const float l = span > 0 ? (y - ymin) * (float)(cells - 1) / span : 0.0f;
        const int L = std::isfinite(l) ? (int)l : 0;
        // The mean height of a face picks the layer, from 0 at ymin to cells - 1 at ymax: with
        // cells = 101, a face halfway up gets 50. A vertex shared by several faces keeps the layer
        // of the last one. This overwrites the tags by which CloudGridFrame and CloudGridBin
        // choose vertices.
        source->Vertices[f.v0].tag = source->Vertices[f.v1].tag = source->Vertices[f.v2].tag = L;
    }
    std::vector<int> layer;
    for (int k = 0; k < cells; k++) {
        layer.clear();
        float minx = 10000000.0f, maxx = -10000000.0f, minz = 10000000.0f, maxz = -10000000.0f;
        for (int i = 0; i < source->nVertices; i++) {
            const CVertex& v = source->Vertices[i];
            if (v.tag != k) continue;
            layer.push_back(i);
            minx = std::min(minx, v.Stok.x);
            maxx = std::max(maxx, v.Stok.x);
            minz = std::min(minz, v.Stok.z);
            maxz = std::max(maxz, v.Stok.z);
        }
        if (layer.empty()) continue;
        const float wx = maxx - minx, wz = maxz - minz;
        // Two slots per layer height, counted along the shorter side: wx = 3, wz = 2 and h = 0.5
        // give 12 and 8, so side becomes 8.
        const float mx = h > 0 ? wx * 2 / h : 0, mz = h > 0 ? wz * 2 / h : 0;
        // Slots per side, bounded so that a thin layer of a tall frame cannot ask for a huge grid.
        long long m = (long long)std::min(std::min(mx, mz), 65536.0f);
        const int side = (int)std::max(1LL, m);
        std::vector<int> slot((size_t)side * side, -1);
        std::vector<float> best((size_t)side * side, 100000.0f);
        for (int i : layer) {
            const CVertex& v = source->Vertices[i];
            // Scaling by side - 1 puts minx in slot 0 and maxx in the last slot. A layer without
            // width uses slot 0 instead of dividing by zero.
            const int si = wx > 0 ? std::min(side - 1, std::max(0, (int)((v.Stok.x - minx) * (side - 1) / wx))) : 0;
            const int sj = wz > 0 ? std::min(side - 1, std::max(0, (int)((v.Stok.z - minz) * (side - 1) / wz))) : 0;
            const float ox = (v.Stok.x - minx) - (si + 0.5f) * wx / side, oz = (v.Stok.z - minz) - (sj + 0.5f) * wz / side;
            const float dist = std::sqrt(ox * ox + v.Stok.y * v.Stok.y + oz * oz);
            const size_t s = (size_t)sj * side + si;
            // The comparison is strict, so on a tie the vertex that comes first in the array keeps
            // the slot.
            if (dist < best[s]) {
                best[s] = dist;
                slot[s] = i;
            }
        }
        for (int i : slot) {
            if (i < 0 || builder.nVertices >= builder.nVerticesMax) continue;
            const CVertex& src = source->Vertices[i];
            CVertex& v = builder.Vertices[builder.nVertices++];
            v = CVertex{};
            v.Stok = src.Stok;
            v.Norm = src.Norm;
            v.Diffuse = src.Diffuse;
        }
    }
}
