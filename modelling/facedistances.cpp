#include "modelling/facedistances.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>

float RAYON_MINIMAL_COLLIDE_REMODEL = 0.1f;

namespace {

// Screen corners: a pixel position bounded to +-2^30, so that the edge products stay within 64
// bits whatever the caller projects; a NaN position covers nothing.
struct Corner {
    long long x, y;
    float z;
};

long long pixelOf(float v)
{
    const float bound = 1073741824.0f;
    if (!(v > -bound)) return -(long long)bound;
    if (!(v < bound)) return (long long)bound;
    return (long long)v;
}

// P0 the topmost corner (smallest row; the later corner on ties, c before b before a), P1 and P2
// following it in the winding a -> b -> c.
void orderCorners(const CVector& a, const CVector& b, const CVector& c, Corner P[3], bool& finite)
{
    const CVector* q[3];
    if (c.y <= a.y && c.y <= b.y) {
        q[0] = &c, q[1] = &a, q[2] = &b;
    } else if (b.y <= a.y && b.y <= c.y) {
        q[0] = &b, q[1] = &c, q[2] = &a;
    } else {
        q[0] = &a, q[1] = &b, q[2] = &c;
    }
    finite = true;
    for (int k = 0; k < 3; k++) {
        finite = finite && !std::isnan(q[k]->x) && !std::isnan(q[k]->y);
        P[k] = {pixelOf(q[k]->x), pixelOf(q[k]->y), q[k]->z};
    }
}

// The facing test on the truncated corners: true when the triangle faces away.
bool facesAway(const Corner P[3], float cull)
{
    if (std::fabs(cull) <= SMALLF) return false;
    const long long s = (P[1].x - P[0].x) * (P[2].y - P[0].y) - (P[2].x - P[0].x) * (P[1].y - P[0].y);
    return (float)s * cull > 0;
}

struct Counts {
    long long hidden = 0, counted = 0;
};

// One span [left, right) of a row at depth zl rising by step per pixel; one instantiation per
// mode keeps the pixel loop free of mode tests.
template <int Mode>
void span(float* row, int width, long long left, long long right, float zl, float step, Counts& n)
{
    float z = zl;
    long long x = left;
    if (x < 0) {
        // Pixels left of the raster are passed over while the depth advances; far off it the
        // advance is taken in one product instead of one addition per pixel.
        if (-x <= 65536) {
            for (; x < 0 && x < right; x++) z += step;
        } else {
            z += step * (float)(-x);
            x = 0;
        }
    }
    const long long end = std::min(right, (long long)width);
    if (Mode == 0 || Mode == -1) {
        for (; x < end; x++, z += step) {
            float& d = row[x];
            if (Mode == 0) {
                if (!(z >= d)) d = z;
            } else {
                if (z > d) d = z;
            }
        }
    } else if (x < end) {
        // Counted in a local, which stays in a register across the span.
        n.counted += end - x;
        long long hidden = 0;
        for (; x < end; x++, z += step) hidden += z > row[x];
        n.hidden += hidden;
    }
}

// Rows [r0, r1) between the edges s0 -> e0 and s1 -> e1, clipped to the raster. Mode 3 counts as
// the tests do but stops at the row where a pixel shows: the answer of modes 1 and 33 is known.
template <int Mode>
void rows(float* raster, int width, long long r0, long long r1, const Corner& s0, const Corner& e0, const Corner& s1,
          const Corner& e1, Counts& n)
{
    for (long long y = std::max(r0, 0LL); y < std::min(r1, (long long)width); y++) {
        if (Mode == 3 && n.hidden != n.counted) return;
        const long long xa = s0.x + (y - s0.y) * (e0.x - s0.x) / (e0.y - s0.y);
        const float za = s0.z + (float)(y - s0.y) * (e0.z - s0.z) / (float)(e0.y - s0.y);
        const long long xb = s1.x + (y - s1.y) * (e1.x - s1.x) / (e1.y - s1.y);
        const float zb = s1.z + (float)(y - s1.y) * (e1.z - s1.z) / (float)(e1.y - s1.y);
        const long long left = std::min(xa, xb), right = std::max(xa, xb);
        if (right - left <= 0) continue;
        const float zl = xa <= xb ? za : zb, zr = xa <= xb ? zb : za;
        span<Mode>(raster + (size_t)y * (size_t)width, width, left, right, zl, (zr - zl) / (float)(right - left), n);
    }
}

template <int Mode>
void fill(float* raster, int width, const Corner P[3], Counts& n)
{
    const Corner &p0 = P[0], &p1 = P[1], &p2 = P[2];
    if (p1.y > p2.y) {
        if (p1.y <= p0.y) return;
        rows<Mode>(raster, width, p0.y, p2.y, p0, p2, p0, p1, n);
        rows<Mode>(raster, width, p2.y, p1.y, p2, p1, p0, p1, n);
    } else {
        if (p2.y <= p0.y) return;
        rows<Mode>(raster, width, p0.y, p1.y, p0, p1, p0, p2, n);
        rows<Mode>(raster, width, p1.y, p2.y, p1, p2, p0, p2, n);
    }
}

}  // namespace

bool TriZ(CVector& a, CVector& b, CVector& c, float* raster, int width, int mode, float cull)
{
    Corner P[3];
    bool finite;
    orderCorners(a, b, c, P, finite);
    if (facesAway(P, cull)) return true;
    Counts n;
    const bool draw = finite && width > 0;
    switch (mode) {
    case 0:
        if (draw) fill<0>(raster, width, P, n);
        return true;
    case -1:
        if (draw) fill<-1>(raster, width, P, n);
        return true;
    case 1:
    case 33:
        if (draw) fill<3>(raster, width, P, n);
        break;
    case 2:
    case -2:
        if (draw) fill<1>(raster, width, P, n);
        break;
    default:
        return true;
    }
    switch (mode) {
    case 1:
        return n.hidden == n.counted;
    case 2:
        return (float)n.hidden <= 0.97f * (float)n.counted;
    case 33:
        return n.hidden != n.counted;
    default:
        return (float)n.hidden > 0.9f * (float)n.counted;
    }
}

bool TriZBox(const CVector& a, const CVector& b, const CVector& c, int width, int box[4])
{
    if (std::isnan(a.x) || std::isnan(a.y) || std::isnan(b.x) || std::isnan(b.y) || std::isnan(c.x) || std::isnan(c.y))
        return false;
    // pixelOf never decreases: the box of the pixels is the pixels of the box.
    const long long x0 = pixelOf(std::min({a.x, b.x, c.x})), x1 = pixelOf(std::max({a.x, b.x, c.x}));
    const long long y0 = pixelOf(std::min({a.y, b.y, c.y})), y1 = pixelOf(std::max({a.y, b.y, c.y}));
    const long long w = width;
    box[0] = (int)std::max(x0, 0LL);
    box[1] = (int)std::max(y0, 0LL);
    box[2] = (int)std::min(x1, w);
    box[3] = (int)std::min(y1, w);
    return box[0] < box[2] && box[1] < box[3];
}

bool TriZCull(CVector& a, CVector& b, CVector& c, float cull)
{
    Corner P[3];
    bool finite;
    orderCorners(a, b, c, P, finite);
    return !facesAway(P, cull);
}

void PrecalcDistFaces(CObject3D* obj) { PrecalcDistFaces(obj, nullptr); }

bool PrecalcDistFaces(CObject3D* obj, bool (*stop)())
{
    for (int j = 0; j < obj->nFaces; j++) {
        if (stop && j % 65536 == 0 && stop()) return false;
        CFace& f = obj->Faces[j];
        const CVector &a = obj->Vertices[f.v0].Stok, &b = obj->Vertices[f.v1].Stok, &c = obj->Vertices[f.v2].Stok;
        f.Center = vscale(vadd(vadd(a, b), c), 1.0f / 3.0f);
        f.coef = std::sqrt(std::max(vdist2(a, f.Center), std::max(vdist2(b, f.Center), vdist2(c, f.Center))));
    }
    return true;
}

namespace {

// The weighted mean of the (2 rx + 1) x (2 ry + 1) window around (x, y); the offset along an axis
// of radius 0 counts as 0, so a radius 0 window is the sample itself. wrap: samples taken modulo
// the grid with the weight 8 (1 - s / sqrt 2)^2; otherwise samples off the grid left out and the
// weight 1 - s / sqrt 2.
float windowMean(const float* grid, int x, int y, int rx, int ry, int w, int h, bool wrap)
{
    if (w <= 0 || h <= 0) return 0.0f;
    rx = std::max(rx, 0);
    ry = std::max(ry, 0);
    double sum = 0, weights = 0;
    for (int i = -rx; i <= rx; i++)
        for (int j = -ry; j <= ry; j++) {
            long long cx = (long long)x + i, cy = (long long)y + j;
            if (wrap) {
                cx = ((cx % w) + w) % w;
                cy = ((cy % h) + h) % h;
            } else if (cx < 0 || cx >= w || cy < 0 || cy >= h) {
                continue;
            }
            const float u = rx ? (float)i / (float)rx : 0.0f, v = ry ? (float)j / (float)ry : 0.0f;
            const float s = std::sqrt(u * u + v * v);
            const float l = 1.0f - s / 1.41421356f;
            const float weight = wrap ? 8.0f * l * l : l;
            sum += (double)weight * grid[(size_t)cy * (size_t)w + (size_t)cx];
            weights += weight;
        }
    return weights > 0 ? (float)(sum / weights) : 0.0f;
}

}  // namespace

float moyennefloat(float* grid, int x, int y, int rx, int ry, int w, int h)
{
    return windowMean(grid, x, y, rx, ry, w, h, true);
}

float moyennefloatclip(float* grid, int x, int y, int rx, int ry, int w, int h)
{
    return windowMean(grid, x, y, rx, ry, w, h, false);
}
