#include "render/visibletriangles.h"

#include "core/parallel.h"
#include "render/gl.h"
#include "render/surfaceink.h"
#include "render/vertexbuffer.h"

#include <algorithm>
#include <emmintrin.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

bool VISIBLE_TRIANGLES = true;
VisibleTriangleCounts VISIBLE_TRIANGLE_COUNTS;

namespace {

// A bound of the rounding of a position's clip coordinates, here and in the vertex program,
// relative to |p| x |a| x |b| (the terms' magnitudes through both products): a few units of the
// last place for each 4-term dot product of either side, doubled.
constexpr float DOT_ERROR = 32.0f / 16777216.0f;
// The rasteriser snaps window positions to 1/256 pixel; the viewport transform's own rounding is
// relative to the size of the coordinates that stay inside the viewport.
constexpr float SNAP = 1.0f / 256.0f, WINDOW_ERROR = 1.0f / 1048576.0f;
constexpr float INF = std::numeric_limits<float>::infinity();

struct Entry {
    uint32_t uploads = 0;  // 0: empty
    CMatrix a, b;
    int32_t viewport[4] = {0, 0, 0, 0};
    int32_t culled = 0;           // the side culled: 1 counter-clockwise, -1 clockwise, 0 none
    std::vector<int32_t> ranges;  // first, end of each requested range
    std::vector<int32_t> first, count;
    GLuint elements = 0;
    uint64_t used = 0;
};

constexpr int ENTRIES = 3;
constexpr size_t GRAIN = 65536;  // vertices of a part of the shared passes  // the frame's surfaces an object is drawn into (view, glow, reflection)

}  // namespace

struct VisibleTriangles {
    uint32_t uploads = 0;  // the buffer's upload stamp when positions and indices were read
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    // Normalised device x and y of each vertex and the bounds of their errors (infinite for a
    // vertex that cannot be placed), for the matrices of `projected` at the stamp `projectedAt`.
    std::vector<float> ndc;
    CMatrix projected[2];
    uint32_t projectedAt = 0;
    // Per vertex for one viewport: -(x - e), x + e, -(y - e), y + e in pixels, so that the box of a
    // triangle is the largest of its corners' values lane by lane.
    std::vector<float> box;
    std::vector<uint32_t> kept;
    Entry entries[ENTRIES];
    uint64_t clock = 0;
};

namespace {

bool sameMatrix(const CMatrix& p, const CMatrix& q) { return std::memcmp(&p.m[0][0], &q.m[0][0], sizeof p.m) == 0; }

// The positions and indices as the GL buffers hold them.
bool readBack(CVertexBuffer* vb, VisibleTriangles& v) {
    v.positions.resize((size_t)vb->nVertices * 3);
    v.indices.resize((size_t)vb->nIndices);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, vb->GLArray);
    glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, (GLintptrARB) reinterpret_cast<size_t>(vb->PositionsRef),
                          (GLsizeiptrARB)v.positions.size() * 4, v.positions.data());
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, vb->GLElements);
    glGetBufferSubDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0, (GLsizeiptrARB)v.indices.size() * 4, v.indices.data());
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    if (glGetError() != GL_NO_ERROR) return false;
    v.uploads = vb->Uploads;
    v.projectedAt = 0;
    return true;
}

// Normalised device positions of every vertex through a then b, with the bounds of their
// rounding. The values go through the product a x b, whose own rounding the bound covers as it
// covers the program's two products: both stay within DOT_ERROR x |p| |a| |b| of the exact value,
// and |p| |a| |b| is at most max(|x|, |y|, |z|, 1) times the column sums of |a| |b|. Four vertices
// at a time; out: x, y and the two errors per vertex, the errors infinite for a vertex that cannot
// be placed (on or behind the eye plane, not finite).
void project(VisibleTriangles& v, const CMatrix& a, const CMatrix& b) {
    const size_t n = v.positions.size() / 3;
    v.ndc.resize(4 * n);
    const CMatrix m = a * b;
    float sum[4];
    for (int k = 0; k < 4; k++) {
        sum[k] = 0;
        for (int j = 0; j < 4; j++) {
            float column = 0;
            for (int i = 0; i < 4; i++) column += std::fabs(a.m[i][j]);
            sum[k] += column * std::fabs(b.m[j][k]);
        }
        sum[k] *= 1.0f + 1e-5f;  // the sums' own rounding
    }
    auto splat = [](float f) { return _mm_set1_ps(f); };
    const __m128 m00 = splat(m.m[0][0]), m10 = splat(m.m[1][0]), m20 = splat(m.m[2][0]), m30 = splat(m.m[3][0]);
    const __m128 m01 = splat(m.m[0][1]), m11 = splat(m.m[1][1]), m21 = splat(m.m[2][1]), m31 = splat(m.m[3][1]);
    const __m128 m03 = splat(m.m[0][3]), m13 = splat(m.m[1][3]), m23 = splat(m.m[2][3]), m33 = splat(m.m[3][3]);
    const __m128 s0 = splat(sum[0]), s1 = splat(sum[1]), s3 = splat(sum[3]);
    const __m128 one = splat(1.0f), two = splat(2.0f), dot = splat(DOT_ERROR), inf = splat(INF), slack = splat(1.0001f);
    const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const float* p = v.positions.data();
    float* out = v.ndc.data();
    ParallelFor(n, GRAIN, [&](size_t from, size_t to) {
    size_t i = from;
    for (; i + 4 <= to; i += 4) {
        const float* q = p + 3 * i;
        const __m128 X = _mm_setr_ps(q[0], q[3], q[6], q[9]), Y = _mm_setr_ps(q[1], q[4], q[7], q[10]);
        const __m128 Z = _mm_setr_ps(q[2], q[5], q[8], q[11]);
        const __m128 cx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(X, m00), _mm_mul_ps(Y, m10)), _mm_add_ps(_mm_mul_ps(Z, m20), m30));
        const __m128 cy = _mm_add_ps(_mm_add_ps(_mm_mul_ps(X, m01), _mm_mul_ps(Y, m11)), _mm_add_ps(_mm_mul_ps(Z, m21), m31));
        const __m128 w = _mm_add_ps(_mm_add_ps(_mm_mul_ps(X, m03), _mm_mul_ps(Y, m13)), _mm_add_ps(_mm_mul_ps(Z, m23), m33));
        const __m128 P = _mm_mul_ps(
            _mm_max_ps(_mm_max_ps(_mm_and_ps(X, sign), _mm_and_ps(Y, sign)), _mm_max_ps(_mm_and_ps(Z, sign), one)), dot);
        const __m128 dw = _mm_mul_ps(P, s3);
        // Placeable: w beyond twice its error, everything finite (NaNs fail the comparisons).
        const __m128 ok = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(w, _mm_mul_ps(two, dw)), _mm_cmplt_ps(P, inf)),
                                     _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(cx, sign), inf), _mm_cmplt_ps(_mm_and_ps(cy, sign), inf)));
        const __m128 inv = _mm_div_ps(one, w), nx = _mm_mul_ps(cx, inv), ny = _mm_mul_ps(cy, inv);
        // w may be low by dw: the error of c / w is at most (dc + |c / w| dw) / (w - dw).
        const __m128 d = _mm_mul_ps(_mm_div_ps(one, _mm_sub_ps(w, dw)), slack);
        __m128 ex = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(P, s0), _mm_mul_ps(_mm_and_ps(nx, sign), dw)), d);
        __m128 ey = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(P, s1), _mm_mul_ps(_mm_and_ps(ny, sign), dw)), d);
        const __m128 zero = _mm_setzero_ps();
        __m128 r0 = _mm_or_ps(_mm_and_ps(ok, nx), _mm_andnot_ps(ok, zero));
        __m128 r1 = _mm_or_ps(_mm_and_ps(ok, ny), _mm_andnot_ps(ok, zero));
        __m128 r2 = _mm_or_ps(_mm_and_ps(ok, ex), _mm_andnot_ps(ok, inf));
        __m128 r3 = _mm_or_ps(_mm_and_ps(ok, ey), _mm_andnot_ps(ok, inf));
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(out + 4 * i, r0);
        _mm_storeu_ps(out + 4 * i + 4, r1);
        _mm_storeu_ps(out + 4 * i + 8, r2);
        _mm_storeu_ps(out + 4 * i + 12, r3);
    }
    for (; i < to; i++) {
        const float x = p[3 * i], y = p[3 * i + 1], z = p[3 * i + 2];
        const float cx = x * m.m[0][0] + y * m.m[1][0] + (z * m.m[2][0] + m.m[3][0]);
        const float cy = x * m.m[0][1] + y * m.m[1][1] + (z * m.m[2][1] + m.m[3][1]);
        const float w = x * m.m[0][3] + y * m.m[1][3] + (z * m.m[2][3] + m.m[3][3]);
        const float P = std::max(std::max(std::fabs(x), std::fabs(y)), std::max(std::fabs(z), 1.0f)) * DOT_ERROR;
        const float dw = P * sum[3];
        float* o = out + 4 * i;
        if (!(w > 2.0f * dw) || !(P < INF) || !(std::fabs(cx) < INF) || !(std::fabs(cy) < INF)) {
            o[0] = o[1] = 0;
            o[2] = o[3] = INF;
            continue;
        }
        const float inv = 1.0f / w, nx = cx * inv, ny = cy * inv;
        const float d = 1.0f / (w - dw) * 1.0001f;
        o[0] = nx;
        o[1] = ny;
        o[2] = (P * sum[0] + std::fabs(nx) * dw) * d;
        o[3] = (P * sum[1] + std::fabs(ny) * dw) * d;
    }
    });
}

// Window x, y and the error bound of every vertex for one viewport (four floats, the last unused).
void place(VisibleTriangles& v, const int32_t* vp) {
    const size_t n = v.ndc.size() / 4;
    v.box.resize(4 * n);
    const float hw = 0.5f * (float)vp[2], hh = 0.5f * (float)vp[3];
    const float cx = (float)vp[0] + hw, cy = (float)vp[1] + hh;
    // The viewport transform's rounding, for the coordinates that stay in the viewport (a corner
    // far outside it only moves the side of the box that the viewport cuts off), and the snap.
    const float near = SNAP + WINDOW_ERROR * (std::fabs(cx) + std::fabs(cy) + 2 * (hw + hh));
    const __m128 scale = _mm_setr_ps(hw, hh, hw, hh), centre = _mm_setr_ps(cx, cy, 0, 0);
    const __m128 margin = _mm_set1_ps(near);
    const float* ndc = v.ndc.data();
    float* box = v.box.data();
    ParallelFor(n, GRAIN, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; i++) {
            // (x, y, ex, ey) in pixels, then the larger error in the third lane.
            const __m128 r = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(ndc + 4 * i), scale), centre);
            const __m128 e = _mm_add_ps(_mm_max_ps(_mm_shuffle_ps(r, r, _MM_SHUFFLE(2, 2, 2, 2)),
                                                   _mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 3, 3, 3))),
                                        margin);
            _mm_storeu_ps(box + 4 * i, _mm_shuffle_ps(r, e, _MM_SHUFFLE(0, 0, 1, 0)));
        }
    });
}

// The largest integers not above f (four lanes), for f within the viewports' range; rounding can
// only make them larger, which keeps a triangle that might have been left out.
inline __m128 floorOf(__m128 f) {
    const __m128 shift = _mm_set1_ps(32768.0f);
    return _mm_sub_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(f, shift))), shift);
}

// Where the point p lies from the edge a -> b, as the doubled area of (a, b, p) (positive on the left
// of a counter-clockwise triangle's edges), moved towards zero by what the corners' errors e and
// the rounding can change it; zero when its sign is in doubt. Both signs zero: on the edge.
inline __m128 edge(__m128 ax, __m128 ay, __m128 bx, __m128 by, __m128 px, __m128 py, __m128 e) {
    const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 ux = _mm_sub_ps(bx, ax), uy = _mm_sub_ps(by, ay), wx = _mm_sub_ps(px, ax), wy = _mm_sub_ps(py, ay);
    const __m128 p = _mm_mul_ps(ux, wy), q = _mm_mul_ps(uy, wx), s = _mm_sub_ps(p, q);
    // a moved by e changes (ux, uy) by 2e and (wx, wy) by e: 2e (|wx| + |wy|) + e (|ux| + |uy|) + 4e^2.
    const __m128 doubt = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_add_ps(e, e), _mm_add_ps(_mm_and_ps(wx, sign), _mm_and_ps(wy, sign))),
                   _mm_mul_ps(e, _mm_add_ps(_mm_and_ps(ux, sign), _mm_and_ps(uy, sign)))),
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(4.0f), _mm_mul_ps(e, e)),
                   _mm_mul_ps(_mm_set1_ps(1e-5f), _mm_add_ps(_mm_add_ps(_mm_and_ps(p, sign), _mm_and_ps(q, sign)), e))));
    // Shrunk towards zero by the doubt; an infinite or NaN doubt leaves nothing certain (zero).
    const __m128 shrunk = _mm_sub_ps(_mm_and_ps(s, sign), doubt);
    const __m128 certain = _mm_cmpgt_ps(shrunk, _mm_setzero_ps());
    const __m128 negative = _mm_and_ps(s, _mm_castsi128_ps(_mm_set1_epi32((int)0x80000000u)));
    return _mm_and_ps(certain, _mm_or_ps(shrunk, negative));
}

// Writes the triangles of [first, end) whose box, clipped to the viewport, holds a pixel centre
// (k + 0.5, l + 0.5), and whose window area cannot have the culled sign (`culled` 1: positive,
// counter-clockwise; -1 negative; 0 none), at v.kept[used...]; returns the new count. The boxes and
// areas take the largest error of the three corners. v.kept has room for every triangle and twelve
// more indices: each triangle is written, the cursor moving on past the kept ones only. Four
// triangles at a time.
size_t keep(VisibleTriangles& v, size_t used, int32_t first, int32_t end, const int32_t* vp, int culled) {
    const uint32_t n = (uint32_t)(v.box.size() / 4);
    const uint32_t* ix = v.indices.data();
    const float* box = v.box.data();
    uint32_t* out = v.kept.data() + used;
    uint32_t* const start = out;
    const __m128 x0 = _mm_set1_ps((float)vp[0]), x1 = _mm_set1_ps((float)(vp[0] + vp[2]));
    const __m128 y0 = _mm_set1_ps((float)vp[1]), y1 = _mm_set1_ps((float)(vp[1] + vp[3]));
    const __m128 half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f), eight = _mm_set1_ps(8.0f);
    const __m128 relative = _mm_set1_ps(1e-5f);
    const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    static const float DUMMY[4] = {0, 0, std::numeric_limits<float>::infinity(), 0};
    int32_t i = first;
    for (; i + 12 <= end; i += 12) {
        const uint32_t* t = ix + i;
        const float* c[12];
        bool outside = false;
        for (int k = 0; k < 12; k++) {
            outside |= t[k] >= n;
            c[k] = t[k] < n ? box + 4 * (size_t)t[k] : DUMMY;
        }
        // Corner k of the four triangles: x, y, e lanes by triangle.
        __m128 ax = _mm_loadu_ps(c[0]), ay = _mm_loadu_ps(c[3]), ae = _mm_loadu_ps(c[6]), aw = _mm_loadu_ps(c[9]);
        _MM_TRANSPOSE4_PS(ax, ay, ae, aw);
        __m128 bx = _mm_loadu_ps(c[1]), by = _mm_loadu_ps(c[4]), be = _mm_loadu_ps(c[7]), bw = _mm_loadu_ps(c[10]);
        _MM_TRANSPOSE4_PS(bx, by, be, bw);
        __m128 cx = _mm_loadu_ps(c[2]), cy = _mm_loadu_ps(c[5]), ce = _mm_loadu_ps(c[8]), cw = _mm_loadu_ps(c[11]);
        _MM_TRANSPOSE4_PS(cx, cy, ce, cw);
        const __m128 e = _mm_max_ps(ae, _mm_max_ps(be, ce));
        const __m128 lx = _mm_max_ps(_mm_sub_ps(_mm_min_ps(ax, _mm_min_ps(bx, cx)), e), x0);
        const __m128 hx = _mm_min_ps(_mm_add_ps(_mm_max_ps(ax, _mm_max_ps(bx, cx)), e), x1);
        const __m128 ly = _mm_max_ps(_mm_sub_ps(_mm_min_ps(ay, _mm_min_ps(by, cy)), e), y0);
        const __m128 hy = _mm_min_ps(_mm_add_ps(_mm_max_ps(ay, _mm_max_ps(by, cy)), e), y1);
        // The highest pixel centre of the box in each axis, and whether the box holds any.
        const __m128 kx = floorOf(_mm_sub_ps(hx, half)), ky = floorOf(_mm_sub_ps(hy, half));
        const __m128 lowx = _mm_sub_ps(lx, half), lowy = _mm_sub_ps(ly, half);
        __m128 in = _mm_and_ps(_mm_cmpge_ps(kx, lowx), _mm_cmpge_ps(ky, lowy));
        const __m128 ux = _mm_sub_ps(bx, ax), uy = _mm_sub_ps(by, ay), vx = _mm_sub_ps(cx, ax), vy = _mm_sub_ps(cy, ay);
        const __m128 p = _mm_mul_ps(ux, vy), q = _mm_mul_ps(vx, uy), area = _mm_sub_ps(p, q);
        if (culled) {
            // Each corner moved by e changes the doubled area by at most 2e (|ux| + |uy| + |vx| + |vy|)
            // + 8e^2; the products' and the difference's own rounding is relative to their size.
            const __m128 lengths = _mm_add_ps(_mm_add_ps(_mm_and_ps(ux, sign), _mm_and_ps(uy, sign)),
                                              _mm_add_ps(_mm_and_ps(vx, sign), _mm_and_ps(vy, sign)));
            const __m128 doubt = _mm_add_ps(
                _mm_add_ps(_mm_mul_ps(_mm_mul_ps(two, e), lengths), _mm_mul_ps(eight, _mm_mul_ps(e, e))),
                _mm_mul_ps(relative, _mm_add_ps(_mm_add_ps(_mm_and_ps(p, sign), _mm_and_ps(q, sign)), e)));
            // A NaN doubt (an infinite error times a zero length) culls nothing.
            const __m128 gone = culled > 0 ? _mm_cmpgt_ps(area, doubt)
                                           : _mm_cmplt_ps(area, _mm_sub_ps(_mm_setzero_ps(), doubt));
            in = _mm_andnot_ps(gone, in);
        }
        // A box of one pixel centre (the usual triangle, smaller than a pixel): the centre is
        // tested against the three edges, each widened by what the corners' errors can move it.
        const __m128 single = _mm_and_ps(_mm_cmplt_ps(_mm_sub_ps(kx, one), lowx), _mm_cmplt_ps(_mm_sub_ps(ky, one), lowy));
        const __m128 px = _mm_add_ps(kx, half), py = _mm_add_ps(ky, half);
        const __m128 sa = edge(ax, ay, bx, by, px, py, e), sb = edge(bx, by, cx, cy, px, py, e), sc = edge(cx, cy, ax, ay, px, py, e);
        // Outside: beyond some edge on the side of each winding (a triangle of either winding, or
        // of no area, covers the centre only on the inner side of all three).
        const __m128 zero = _mm_setzero_ps();
        const __m128 outPositive = _mm_or_ps(_mm_cmplt_ps(sa, zero), _mm_or_ps(_mm_cmplt_ps(sb, zero), _mm_cmplt_ps(sc, zero)));
        const __m128 outNegative = _mm_or_ps(_mm_cmpgt_ps(sa, zero), _mm_or_ps(_mm_cmpgt_ps(sb, zero), _mm_cmpgt_ps(sc, zero)));
        in = _mm_andnot_ps(_mm_and_ps(single, _mm_and_ps(outPositive, outNegative)), in);
        int mask = _mm_movemask_ps(in);
        if (outside) {
            // A triangle naming a vertex past the buffer is drawn as the draw would draw it.
            for (int k = 0; k < 4; k++)
                if (t[3 * k] >= n || t[3 * k + 1] >= n || t[3 * k + 2] >= n) mask |= 1 << k;
        }
        for (int k = 0; k < 4; k++) {
            out[0] = t[3 * k];
            out[1] = t[3 * k + 1];
            out[2] = t[3 * k + 2];
            out += (mask >> k) & 1 ? 3 : 0;
        }
    }
    // The last triangles one at a time, through the same test with the other lanes empty.
    for (; i + 3 <= end; i += 3) {
        const uint32_t a = ix[i], b = ix[i + 1], c = ix[i + 2];
        bool in = a >= n || b >= n || c >= n;
        if (!in) {
            const float *A = box + 4 * (size_t)a, *B = box + 4 * (size_t)b, *C = box + 4 * (size_t)c;
            const float e = std::max(A[2], std::max(B[2], C[2]));
            const float lx = std::max(std::min(A[0], std::min(B[0], C[0])) - e, (float)vp[0]);
            const float hx = std::min(std::max(A[0], std::max(B[0], C[0])) + e, (float)(vp[0] + vp[2]));
            const float ly = std::max(std::min(A[1], std::min(B[1], C[1])) - e, (float)vp[1]);
            const float hy = std::min(std::max(A[1], std::max(B[1], C[1])) + e, (float)(vp[1] + vp[3]));
            alignas(16) float f[4];
            _mm_store_ps(f, floorOf(_mm_setr_ps(hx - 0.5f, hy - 0.5f, 0, 0)));
            in = f[0] >= lx - 0.5f && f[1] >= ly - 0.5f;
            if (in && culled) {
                const float ux = B[0] - A[0], uy = B[1] - A[1], vx = C[0] - A[0], vy = C[1] - A[1];
                const float p = ux * vy, q = vx * uy, area = p - q;
                const float doubt = 2.0f * e * (std::fabs(ux) + std::fabs(uy) + std::fabs(vx) + std::fabs(vy)) +
                                    8.0f * e * e + 1e-5f * (std::fabs(p) + std::fabs(q) + e);
                in = !(culled > 0 ? area > doubt : area < -doubt);
            }
        }
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out += in ? 3 : 0;
    }
    return used + (size_t)(out - start);
}

// keep() over [first, end) shared out in blocks, each written where its own triangles lie and then
// moved down behind the ones before it, in order.
size_t keepShared(VisibleTriangles& v, size_t used, int32_t first, int32_t end, const int32_t* vp, int culled) {
    constexpr int32_t BLOCK = 3 * 32768;
    const int32_t count = (end - first) / 3 * 3;
    const size_t blocks = (size_t)((count + BLOCK - 1) / BLOCK);
    std::vector<size_t> kept(blocks);
    ParallelFor(blocks, 1, [&](size_t b0, size_t b1) {
        for (size_t b = b0; b < b1; b++) {
            const int32_t from = first + (int32_t)b * BLOCK, to = std::min(first + count, from + BLOCK);
            const size_t at = used + (size_t)(from - first);
            kept[b] = keep(v, at, from, to, vp, culled) - at;
        }
    });
    size_t cursor = used;
    for (size_t b = 0; b < blocks; b++) {
        const size_t at = used + (size_t)b * BLOCK;
        if (at != cursor) std::memmove(v.kept.data() + cursor, v.kept.data() + at, kept[b] * sizeof(uint32_t));
        cursor += kept[b];
    }
    return cursor;
}

bool eligible(const CVertexBuffer* vb) {
    static const bool processor = SoftwareRasterizer();
    if (!VISIBLE_TRIANGLES || !processor || !vb->GLMode || !vb->GLArray || !vb->GLElements || vb->nIndices < VISIBLE_TRIANGLES_FROM) return false;
    if (vb->Layout == 0 || vb->Layout == 10) return false;  // no positions in the GL buffer
    // Morph and skinned positions are the vertex program's own.
    if (vb->Type & (VB_MORPH | VB_MORPH_PER_KEY | VB_SKINNING)) return false;
    GLint buffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    return buffers == 0;
}

}  // namespace

bool BindVisibleTriangles(CVertexBuffer* vb, const CMatrix& a, const CMatrix& b, const int32_t* first,
                          const int32_t* end, int n, int32_t* outFirst, int32_t* outCount) {
    if (!vb || n <= 0 || !eligible(vb)) return false;
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    if (vp[2] <= 0 || vp[3] <= 0) return false;
    // The side the rasteriser culls, as a sign of the window area (counter-clockwise positive).
    int culled = 0;
    if (glIsEnabled(GL_CULL_FACE)) {
        GLint mode = GL_BACK, front = GL_CCW;
        glGetIntegerv(GL_CULL_FACE_MODE, &mode);
        glGetIntegerv(GL_FRONT_FACE, &front);
        const int frontSign = front == GL_CW ? -1 : 1;
        culled = mode == GL_BACK ? -frontSign : mode == GL_FRONT ? frontSign : 2;
    }
    if (culled == 2) culled = 0;  // both sides: the draw draws nothing, as it is
    if (!vb->Visible) vb->Visible = new VisibleTriangles;
    VisibleTriangles& v = *vb->Visible;
    v.clock++;
    Entry* hit = nullptr;
    for (Entry& e : v.entries) {
        if (e.uploads != vb->Uploads || !sameMatrix(e.a, a) || !sameMatrix(e.b, b) ||
            std::memcmp(e.viewport, vp, sizeof e.viewport) != 0 || e.culled != culled || e.ranges.size() != (size_t)2 * n)
            continue;
        bool same = true;
        for (int i = 0; i < n && same; i++) same = e.ranges[2 * i] == first[i] && e.ranges[2 * i + 1] == end[i];
        if (same) hit = &e;
    }
    if (!hit) {
        if (v.uploads != vb->Uploads && !readBack(vb, v)) {
            v.uploads = 0;
            glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, vb->GLElements);
            return false;
        }
        hit = &v.entries[0];
        for (Entry& e : v.entries)
            if (e.used < hit->used) hit = &e;
        if (v.projectedAt != vb->Uploads || !sameMatrix(v.projected[0], a) || !sameMatrix(v.projected[1], b)) {
            project(v, a, b);
            v.projected[0] = a;
            v.projected[1] = b;
            v.projectedAt = vb->Uploads;
        }
        place(v, vp);
        if (v.kept.size() < (size_t)vb->nIndices + 12) v.kept.resize((size_t)vb->nIndices + 12);
        size_t used = 0;
        hit->ranges.resize((size_t)2 * n);
        hit->first.resize((size_t)n);
        hit->count.resize((size_t)n);
        int64_t asked = 0;
        for (int i = 0; i < n; i++) {
            hit->ranges[2 * i] = first[i];
            hit->ranges[2 * i + 1] = end[i];
            hit->first[i] = (int32_t)used;
            const int32_t f = std::max(first[i], 0), l = std::min(end[i], vb->nIndices);
            if (l > f) {
                used = keepShared(v, used, f, l, vp, culled);
                asked += (l - f) / 3;
            }
            hit->count[i] = (int32_t)used - hit->first[i];
        }
        if (!hit->elements) glGenBuffersARB(1, &hit->elements);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, hit->elements);
        glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLsizeiptrARB)std::max<size_t>(used, 1) * 4, v.kept.data(),
                        GL_STREAM_DRAW_ARB);
        hit->uploads = vb->Uploads;
        hit->a = a;
        hit->b = b;
        std::memcpy(hit->viewport, vp, sizeof hit->viewport);
        hit->culled = culled;
        VISIBLE_TRIANGLE_COUNTS.computed++;
        VISIBLE_TRIANGLE_COUNTS.kept += (int64_t)used / 3;
        VISIBLE_TRIANGLE_COUNTS.left += asked - (int64_t)used / 3;
    } else {
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, hit->elements);
    }
    hit->used = v.clock;
    for (int i = 0; i < n; i++) {
        outFirst[i] = hit->first[i];
        outCount[i] = hit->count[i];
    }
    return true;
}

void ReleaseVisibleTriangles(CVertexBuffer* vb) {
    if (!vb || !vb->Visible) return;
    for (Entry& e : vb->Visible->entries)
        if (e.elements) glDeleteBuffersARB(1, &e.elements);
    delete vb->Visible;
    vb->Visible = nullptr;
}
