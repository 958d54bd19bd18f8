#include "pointcloud/voxelise.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/facedistances.h"
#include "pointcloud/faceproximity.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace {

float comp(const CVector& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }

float perimeter(const CObject3D* o, const CFace& f)
{
    const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
    return vsub(b, a).Norme() + vsub(c, b).Norme() + vsub(a, c).Norme();
}

// Sorted ascending along the axis by exchanges (i against every later j), as the reduction
// below expects of equal coordinates.
void sortHits(RayHit* h, int count, int axis)
{
    for (int i = 0; i < count; i++)
        for (int j = i + 1; j < count; j++)
            if (comp(h[i].point, axis) > comp(h[j].point, axis)) std::swap(h[i], h[j]);
}

// Of two successive exits the earlier stays, of two successive entries the later.
int reduceHits(RayHit* h, int count, int axis)
{
    int i = 0;
    while (i < count - 1) {
        const float na = comp(h[i].normal, axis), nb = comp(h[i + 1].normal, axis);
        int drop = -1;
        if (na > 0 && nb > 0) drop = i + 1;
        else if (na < 0 && nb < 0) drop = i;
        if (drop < 0) {
            i++;
            continue;
        }
        for (int k = drop; k < count - 1; k++) h[k] = h[k + 1];
        count--;
    }
    return count;
}

int voxelIndex(float c, float lo, float extent, int n)
{
    const float f = (c - lo) * (float)n * (1.0f / extent);
    // Below the box (a lone crossing's slab reaching past it) clamps to 0, as past the top to n - 1.
    if (!(f >= 0)) return 0;
    if (f >= (float)n) return n - 1;
    return (int)f;
}

void sweep(CObject3D* o, int axis, unsigned char* volume, int n, const CVector& min, const CVector& max,
           const CVector& spacing, const VoxelSweepOptions& opt, std::vector<RayHit>& hits)
{
    if (n < 2 || !volume) return;
    hits.resize(VOXEL_RAY_HITS);
    // The two axes across the rays: (outer, inner) loop order of each sweep.
    const int outerAxis = axis == 2 ? 0 : 2;
    const int innerAxis = axis == 1 ? 0 : 1;
    const CVector extent = vsub(max, min);
    const float lo = comp(min, axis), e = comp(extent, axis);
    const size_t nn = (size_t)n;
    const size_t stride[3] = {1, nn, nn * nn};
    // The faces each row of rays (one outer index) may pass, in index order: a face's centre
    // must lie within its radius and the margin of a ray across both axes, so on the outer axis
    // only the rows near it can take it. The rows are widened by one each side and the exact
    // test still decides for every ray.
    // The rows are counted, then filled into one array (rowStart[a] .. rowStart[a + 1]): growing a
    // list per row moved the lists of a large mesh over and over. A polled sweep (one with a
    // progress) asks the cancel every 65,536 faces here too, and leaves at once once it came.
    const bool polled = opt.progress != nullptr;
    auto cancelledAt = [polled](int f) { return polled && f % 65536 == 0 && CloudCancelled(); };
    // The rays' indices along `across` (the outer or the inner axis) that may take face f.
    auto spanOn = [&](int across, int f, int& a0, int& a1) {
        const float so = comp(spacing, across), lo0 = comp(min, across);
        const CFace& F = o->Faces[f];
        const float reach = RAYON_MINIMAL_COLLIDE_REMODEL + F.coef, c = comp(F.Center, across);
        a0 = 0;
        a1 = n - 1;
        if (so > 0 && std::isfinite(reach) && std::isfinite(c)) {
            const float f0 = std::floor((c - reach - lo0) / so) - 1, f1 = std::ceil((c + reach - lo0) / so) + 1;
            a0 = f0 <= 0 ? 0 : (f0 >= (float)n ? n : (int)f0);
            a1 = f1 >= (float)(n - 1) ? n - 1 : (f1 < 0 ? -1 : (int)f1);
        }
    };
    auto span = [&](int f, int& a0, int& a1) { spanOn(outerAxis, f, a0, a1); };
    std::vector<size_t> rowStart(nn + 1, 0);
    for (int f = 0; f < o->nFaces; f++) {
        if (cancelledAt(f)) return;
        int a0, a1;
        span(f, a0, a1);
        for (int a = a0; a <= a1; a++) rowStart[(size_t)a + 1]++;
    }
    for (size_t a = 0; a < nn; a++) rowStart[a + 1] += rowStart[a];
    std::vector<int> rowFaces(rowStart[nn]);
    std::vector<size_t> fill(rowStart.begin(), rowStart.end() - 1);
    for (int f = 0; f < o->nFaces; f++) {
        if (cancelledAt(f)) return;
        int a0, a1;
        span(f, a0, a1);
        for (int a = a0; a <= a1; a++) rowFaces[fill[(size_t)a]++] = f;
    }
    // Within a row, the faces each ray may pass, in index order, by the same test across the
    // inner axis (the ray's two coordinates are tested alike): a ray reads the few near it, not
    // the whole row.
    std::vector<size_t> cellStart(nn + 1), cellFill(nn);
    std::vector<int> cellFaces;
    for (int a = 0; a < n; a++) {
        if (polled) {
            if (CloudCancelled()) return;
            (*opt.progress)((double)a / (double)n);
        }
        std::fill(cellStart.begin(), cellStart.end(), 0);
        for (size_t k = rowStart[(size_t)a]; k < rowStart[(size_t)a + 1]; k++) {
            int b0, b1;
            spanOn(innerAxis, rowFaces[k], b0, b1);
            for (int b = b0; b <= b1; b++) cellStart[(size_t)b + 1]++;
        }
        for (size_t b = 0; b < nn; b++) cellStart[b + 1] += cellStart[b];
        cellFaces.resize(cellStart[nn]);
        std::copy(cellStart.begin(), cellStart.end() - 1, cellFill.begin());
        for (size_t k = rowStart[(size_t)a]; k < rowStart[(size_t)a + 1]; k++) {
            int b0, b1;
            spanOn(innerAxis, rowFaces[k], b0, b1);
            for (int b = b0; b <= b1; b++) cellFaces[cellFill[(size_t)b]++] = rowFaces[k];
        }
        for (int b = 0; b < n; b++) {
            const int* const rowBegin = cellFaces.data() + cellStart[(size_t)b];
            const int* const rowEnd = cellFaces.data() + cellStart[(size_t)b + 1];
            float from[3], to[3];
            for (int k = 0; k < 3; k++) from[k] = comp(min, k);
            from[outerAxis] += (float)a * comp(spacing, outerAxis);
            from[innerAxis] += (float)b * comp(spacing, innerAxis);
            for (int k = 0; k < 3; k++) to[k] = from[k];
            to[axis] = comp(max, axis);
            CVector A = vmake(from[0], from[1], from[2]), B = vmake(to[0], to[1], to[2]);
            int count = 0, last = -1;
            for (const int* at = rowBegin; at != rowEnd; at++) {
                const int f = *at;
                const int near = axis == 2 ? ClosieFaceZ(o, f, A) : (axis == 0 ? ClosieFaceX(o, f, A) : ClosieFaceY(o, f, A));
                if (!near || !o->IntersectFace(A, B, &o->Faces[f])) continue;
                last = f;
                if (count >= VOXEL_RAY_HITS) continue;
                RayHit& h = hits[(size_t)count++];
                h.point = o->Rare->HitPoint;
                h.normal = opt.negateNormals ? vscale(o->Faces[f].NormCalc, -1.0f) : o->Faces[f].NormCalc;
                h.colour = opt.colours ? FaceColorie(o, f, h.point) : 0xFFFFFF;
            }
            if (count == 1 && opt.loneCrossing) {
                const float L = perimeter(o, o->Faces[last]);
                RayHit& h = hits[1];
                h.point = vsub(hits[0].point, vscale(hits[0].normal, L));
                h.normal = vscale(hits[0].normal, -1.0f);
                h.colour = hits[0].colour;
                count = 2;
            }
            sortHits(hits.data(), count, axis);
            count = reduceHits(hits.data(), count, axis);
            size_t cell[3] = {0, 0, 0};
            cell[outerAxis] = (size_t)a;
            cell[innerAxis] = (size_t)b;
            const size_t base = cell[0] * stride[0] + cell[1] * stride[1] + cell[2] * stride[2];
            for (int m = 0; m + 1 < count; m += 2) {
                const int i0 = voxelIndex(comp(hits[(size_t)m].point, axis), lo, e, n);
                const int i1 = voxelIndex(comp(hits[(size_t)m + 1].point, axis), lo, e, n);
                for (int t = i0; t < i1; t++) volume[base + (size_t)t * stride[axis]] = 255;
                if (axis != 2) continue;
                if (opt.outward && comp(hits[(size_t)m].normal, 2) < 0) *opt.outward = true;
                if (opt.span) (*opt.span)(hits[(size_t)m], hits[(size_t)m + 1], a, b, i0, i1);
            }
        }
    }
}

}  // namespace

void PrepareRaySource(CObject3D* object)
{
    for (int i = 0; i < object->nVertices; i++) {
        object->Vertices[i].Calc = object->Vertices[i].Stok;
        object->Vertices[i].NormCalc = object->Vertices[i].Norm;
    }
    for (int j = 0; j < object->nFaces; j++) object->Faces[j].NormCalc = object->Faces[j].Norm;
}

void VoxelSweep(CObject3D* object, int axis, unsigned char* volume, int n, const CVector& min, const CVector& max,
                const VoxelSweepOptions& options)
{
    if (n < 2) return;
    const CVector s = vscale(vsub(max, min), 1.0f / (float)(n - 1));
    std::vector<RayHit> hits;
    sweep(object, axis, volume, n, min, max, s, options, hits);
}

bool CalculateMergedVoxel(CObject3D* obj, int n, unsigned char* volumeZ, unsigned char* volumeX,
                          unsigned char* volumeY, CVector& min, CVector& max, float sx, float sy, float sz,
                          CloudProgress* progress)
{
    if (n < 2) return false;
    bool outward = false;
    const float from = progress ? progress->from : 0, third = progress ? (progress->to - from) / 3 : 0;
    CloudProgress stage[3] = {{from, from + third}, {from + third, from + 2 * third}, {from + 2 * third, from + 3 * third}};
    VoxelSweepOptions z, x, y;
    z.outward = &outward;
    if (progress) {
        z.progress = &stage[0];
        x.progress = &stage[1];
        y.progress = &stage[2];
    }
    const CVector s = vmake(sx, sy, sz);
    std::vector<RayHit> hits;
    sweep(obj, 2, volumeZ, n, min, max, s, z, hits);
    sweep(obj, 0, volumeX, n, min, max, s, x, hits);
    sweep(obj, 1, volumeY, n, min, max, s, y, hits);
    return outward;
}

void VoteVolumes(unsigned char* volumeZ, const unsigned char* volumeX, const unsigned char* volumeY, size_t count)
{
    // A sweep whose rays run within a flat surface crosses it nowhere (or along a strip where it
    // bends): it sees the surface edge on and has no say. Without this, a flat mesh, marked by
    // the sweep across it alone, lost every voxel and came out empty.
    const unsigned char* volumes[3] = {volumeZ, volumeX, volumeY};
    size_t marked[3] = {0, 0, 0};
    for (int a = 0; a < 3; a++)
        for (size_t k = 0; k < count; k++) marked[a] += volumes[a][k] != 0;
    const size_t most = std::max(marked[0], std::max(marked[1], marked[2]));
    bool votes[3];
    int voters = 0;
    for (int a = 0; a < 3; a++) voters += votes[a] = most > 0 && marked[a] * 8 >= most;
    for (size_t k = 0; k < count; k++) {
        int inside = 0;
        for (int a = 0; a < 3; a++) inside += votes[a] && volumes[a][k] != 0;
        volumeZ[k] = 2 * inside > voters ? 255 : 0;
    }
}

namespace {

struct Kernel {
    struct Tap {
        int dx, dy, dz;
        float w;
    };
    std::vector<Tap> taps;  // the offsets of non-zero weight, dz outermost, then dy, then dx
    float sum = 0;
    Kernel()
    {
        for (int dz = -2; dz <= 2; dz++)
            for (int dy = -2; dy <= 2; dy++)
                for (int dx = -2; dx <= 2; dx++) {
                    const float d = std::sqrt((float)(dx * dx + dy * dy + dz * dz));
                    float v = 1.0f - std::fmin(0.5f * d, 1.0f);
                    if (dx == 0 && dy == 0 && dz == 0) v = 5.0f;
                    sum += v;
                    if (v != 0.0f) taps.push_back({dx, dy, dz, v});
                }
    }
};

const Kernel& kernel()
{
    static const Kernel k;
    return k;
}

}  // namespace

float SmoothKernelSum() { return kernel().sum; }

void SmoothVolume(const unsigned char* in, unsigned char* out, int n, bool lastLayer)
{
    const Kernel& K = kernel();
    const float inv = 1.0f / K.sum;
    const int top = lastLayer ? n - 1 : n - 2;
    const ptrdiff_t nn = n;
    // The taps' offsets, steps and weights on the stack, read at every tap of every voxel near the
    // surface: from the heap, the race checker watched each of those reads.
    constexpr int MOST = 125;  // the 5 x 5 x 5 window
    const int taps = (int)std::min(K.taps.size(), (size_t)MOST);
    int dx[MOST], dy[MOST], dz[MOST];
    float w[MOST];
    ptrdiff_t step[MOST];
    for (int t = 0; t < taps; t++) {
        const Kernel::Tap& o = K.taps[(size_t)t];
        dx[t] = o.dx;
        dy[t] = o.dy;
        dz[t] = o.dz;
        w[t] = o.w;
        step[t] = o.dx + nn * (o.dy + nn * o.dz);
    }
    // Voxels with no solid voxel within 2 on every axis sum to 0: a dilated mask finds them.
    const size_t n3 = (size_t)n * n * n;
    std::vector<unsigned char> near(n3), pass(n3);
    for (size_t k = 0; k < n3; k++) near[k] = in[k] != 0;
    for (int a = 0; a < 3; a++) {
        const ptrdiff_t st = a == 0 ? 1 : (a == 1 ? nn : nn * nn);
        for (int z = 0; z < n; z++)
            for (int y = 0; y < n; y++)
                for (int x = 0; x < n; x++) {
                    const int i = a == 0 ? x : (a == 1 ? y : z);
                    const ptrdiff_t k = x + nn * (y + nn * z);
                    unsigned char m = 0;
                    for (int d = std::max(-2, -i); d <= std::min(2, n - 1 - i) && !m; d++) m = near[(size_t)(k + d * st)];
                    pass[(size_t)k] = m;
                }
        near.swap(pass);
    }
    for (int z = 0; z < n; z++)
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) {
                const ptrdiff_t k = x + nn * (y + nn * z);
                if (!near[(size_t)k]) {
                    out[k] = 0;
                    continue;
                }
                // Away from the borders every offset is inside the window.
                const bool inner = x >= 2 && y >= 2 && z >= 2 && x + 2 <= top && y + 2 <= top && z + 2 <= top;
                float s = 0;
                for (int t = 0; t < taps; t++) {
                    if (!inner && (x + dx[t] < 0 || y + dy[t] < 0 || z + dz[t] < 0 || x + dx[t] > top || y + dy[t] > top ||
                                   z + dz[t] > top))
                        continue;
                    s += w[t] * (float)in[k + step[t]];
                }
                out[k] = (unsigned char)(s * inv);
            }
}
