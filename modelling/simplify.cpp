#include "modelling/simplify.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/parallel.h"
#include "mesh/largearrays.h"
#include "mesh/polledsort.h"
#include "mesh/object3d.h"
#include "mesh/rebuildsettings.h"
#include "mesh/vecops.h"
#include "modelling/welding.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

const char* const SELECT_FACES_MESSAGE = "You must select faces in this edition mode.";

double quadricError(const double* q, double x, double y, double z)
{
    return x * (q[0] * x + 2 * (q[1] * y + q[2] * z + q[3])) + y * (q[4] * y + 2 * (q[5] * z + q[6])) + z * (q[7] * z + 2 * q[8]) +
           q[9];
}

// Adds the quadric w (n.p + d)^2 of the plane (n, d).
void addPlane(double* q, double nx, double ny, double nz, double d, double w)
{
    const double p[4] = {nx, ny, nz, d};
    int k = 0;
    for (int r = 0; r < 4; r++)
        for (int c = r; c < 4; c++) q[k++] += w * p[r] * p[c];
}

// The normal (p1 - p0) x (p2 - p0) of a triangle, in double.
void normalOf(const CVector& p0, const CVector& p1, const CVector& p2, double n[3])
{
    const double e1[3] = {(double)p1.x - p0.x, (double)p1.y - p0.y, (double)p1.z - p0.z};
    const double e2[3] = {(double)p2.x - p0.x, (double)p2.y - p0.y, (double)p2.z - p0.z};
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
}

void clearVertex(CVertex& v)
{
    std::memset(static_cast<void*>(&v), 0, sizeof v);
}

// f(begin, end, part) over [0, n) cut into parts, run on the shared pool's threads; every part
// has run when it returns. Each part writes only what its range owns, and the cut depends on
// `parts` alone, so the result does not depend on which thread ran which part, nor on how many
// threads there were.
template <class F>
void inParts(size_t n, int parts, const F& f)
{
    if (parts <= 1) {
        f((size_t)0, n, 0);
        return;
    }
    const size_t count = (size_t)parts;
    ParallelFor(count, 1, [&](size_t first, size_t last) {
        for (size_t k = first; k < last; k++) f(n * k / count, n * (k + 1) / count, (int)k);
    });
}

// Sections of a pass's collapses (on threads) for a mesh of n triangles: none below 1,024, then
// two for every 100,000 up to 8. Set by the size alone, so the faces made do not depend on the
// processors. (From 8,192 only, the last passes of a reduction of 10,000 faces ran on one thread:
// with the pool waking a part's own worker, two sections gain down to about a thousand faces.)
int sectionsFor(size_t n)
{
    if (n < 1024) return 1;
    return (int)std::min<size_t>(8, 2 * std::max<size_t>(1, n / 100000));
}

// Parts of the other loops for n items, whose results do not depend on them: as many as the
// sections, no more than the processors the process may use (asked only where there is work for
// two). Spread thinner than the collapses, the loops' records came to the collapsing thread from
// the other processors' caches, and on 8 processors reductions of 50,000 to 100,000 faces took 1.2
// times as long as on one.
int partsFor(size_t n)
{
    const int most = sectionsFor(n);
    if (most < 2) return 1;
    return std::min(most, AllowedProcessors());
}

// Records a stretch between two asks of the stop: a few megabytes of the working arrays.
constexpr size_t STRETCH = 65536;

// How far ahead of the listing's vertex its quadric and record are asked for: past most of the
// neighbours that the vertices before it reach (the welded order keeps a face's corners within a
// few hundred places), so that their first touch as an edge's far end finds them near.
constexpr size_t LEAD = 512;

// v grown to n records a stretch at a time (value-initialised, as one resize makes them), `halted`
// asked between stretches; the room is reserved first, so no stretch moves the records. False once
// halted.
template <class T, class H>
bool grow(std::vector<T>& v, size_t n, const H& halted)
{
    if (v.capacity() < n) v.reserve(n);
    while (v.size() < n) {
        if (halted()) return false;
        v.resize(std::min(n, v.size() + STRETCH));
    }
    return true;
}

// The k-th smallest of the values (the one std::nth_element puts at k; k below their count), found
// by the order of their bits, 11, 11 and 10 bits a walk: on the scans' errors, many of them alike,
// nth_element took 140 us a pass where this takes about 30. The first walk counts every value,
// four counts a digit taken in turn (a run of equal digits made each count wait on the one
// before); the keys of the digit found are kept, and the other two walks read those alone.
float kthSmallest(const std::vector<float>& values, size_t k)
{
    // A float's bits as an unsigned number in the floats' order.
    const auto key = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
    };
    const size_t n = values.size();
    uint32_t counts[4][2048] = {};
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (int l = 0; l < 4; l++) counts[l][key(values[i + (size_t)l]) >> 21]++;
    for (; i < n; i++) counts[0][key(values[i]) >> 21]++;
    uint32_t digit = 0;
    for (;; digit++) {
        const uint32_t count = counts[0][digit] + counts[1][digit] + counts[2][digit] + counts[3][digit];
        if (k < count) break;
        k -= count;
    }
    std::vector<uint32_t> kept(n);
    size_t m = 0;
    for (const float f : values) {
        const uint32_t u = key(f);
        kept[m] = u;
        m += (u >> 21) == digit;
    }
    uint32_t prefix = digit << 21, known = 0xFFE00000u;  // the key's bits found so far, and which they are
    const int shifts[2] = {10, 0}, widths[2] = {11, 10};
    for (int w = 0; w < 2; w++) {
        uint32_t* const count = counts[0];
        std::fill(count, count + 2048, 0u);
        const uint32_t mask = (1u << widths[w]) - 1;
        for (size_t j = 0; j < m; j++) {
            const uint32_t u = kept[j];
            if ((u & known) == prefix) count[(u >> shifts[w]) & mask]++;
        }
        uint32_t d = 0;
        while (k >= count[d]) k -= count[d++];
        prefix |= d << shifts[w];
        known |= mask << shifts[w];
    }
    const uint32_t u = (prefix & 0x80000000u) ? (prefix & 0x7fffffffu) : ~prefix;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Weight of the planes that hold an open border in place, beside the faces' own planes (weight 1
// each): a border edge keeps its line as a crease of the surface would.
constexpr double BORDER_PLANE_WEIGHT = 10.0;

}  // namespace

CVector barycentric(const CVector& p, const CVector& a, const CVector& b, const CVector& c)
{
    const CVector v0 = vsub(b, a), v1 = vsub(c, a), v2 = vsub(p, a);
    const float d00 = vdot(v0, v0), d01 = vdot(v0, v1), d11 = vdot(v1, v1), d20 = vdot(v2, v0), d21 = vdot(v2, v1);
    const float denom = d00 * d11 - d01 * d01;
    const float v = (d11 * d20 - d01 * d21) / denom, w = (d00 * d21 - d01 * d20) / denom;
    return vmake(1.0f - v - w, v, w);
}

bool Simplifyier::halted()
{
    if (stopped.load(std::memory_order_relaxed)) return true;
    if (!stop || !stop()) return false;
    stopped = true;
    return true;
}

void Simplifyier::load(CObject3D* object, int mode)
{
    triangles.clear();
    corners.clear();
    vertices.clear();
    quadrics.clear();
    attributes.clear();
    refs.clear();
    open.clear();
    loadedRefs = false;
    // Large pages for the arrays of a large mesh: their first touches, a page fault each, took a
    // fifth of a million-face reduction.
    ReserveLarge(triangles, (size_t)object->nFaces);
    ReserveLarge(corners, (size_t)object->nFaces);
    ReserveLarge(vertices, (size_t)object->nVertices);
    ReserveLarge(attributes, (size_t)object->nVertices);
    ReserveLarge(refs, (size_t)object->nFaces * 3);
    auto asked = [this] { return halted(); };
    if (!grow(vertices, (size_t)object->nVertices, asked) || !grow(attributes, (size_t)object->nVertices, asked) ||
        !grow(triangles, (size_t)object->nFaces, asked) || !grow(corners, (size_t)object->nFaces, asked))
        return;
    inParts(vertices.size(), partsFor(vertices.size()), [&](size_t begin, size_t end, int) {
        for (size_t i = begin; i < end; i++) {
            if ((i - begin) % STRETCH == 0 && halted()) return;
            const CVertex& cv = object->Vertices[i];
            SimplifyierVertex& v = vertices[i];
            v.p = cv.Stok;
            v.tstart = v.tcount = v.border = 0;
            SimplifyierAttributes& a = attributes[i];
            std::memcpy(a.bones, cv.Index, sizeof a.bones);
            for (int k = 0; k < 4; k++) a.colour[k] = cv.Weights[k];
        }
    });
    if (halted()) return;
    inParts(triangles.size(), partsFor(triangles.size()), [&](size_t begin, size_t end, int) {
        for (size_t j = begin; j < end; j++) {
            if ((j - begin) % STRETCH == 0 && halted()) return;
            const CFace& f = object->Faces[j];
            SimplifyierTriangle& t = triangles[j];
            t.v[0] = f.v0;
            t.v[1] = f.v1;
            t.v[2] = f.v2;
            t.deleted = t.locked = 0;
            SimplifyierCorners& c = corners[j];
            std::memset(&c, 0, sizeof c);
            c.uvs[0] = f.mp0;
            c.uvs[1] = f.mp1;
            c.uvs[2] = f.mp2;
            c.texture = f.nT;
            c.texture2 = f.nT2;
            c.reflection = f.flag;
        }
    });
    if (halted()) return;
    loaded(mode);
}

void Simplifyier::loaded(int mode)
{
    refs.clear();
    open.clear();
    loadedRefs = loadedSums = false;
    const auto sameMapping = [this] {
        bool same = true;
        for (size_t j = 0; j < corners.size() && same; j++)
            for (const CVector2& uv : corners[j].uvs) same = same && uv.x == corners[0].uvs[0].x && uv.y == corners[0].uvs[0].y;
        return same;
    };
    if (mode == 0) {
        one_mapping = sameMapping();
    } else if (sumsAlone()) {
        // The first pass's sums need no references: the calling thread makes the sums while the
        // pool's other thread makes the references. The vertices' ranges are set after: written
        // beside the sums' reads of the positions, each line of the records went back and forth.
        std::vector<int> starts;
        ParallelFor(2, 1, [&](size_t first, size_t last) {
            for (size_t k = first; k < last; k++) {
                if (k == 0) {
                    plane_sums();
                    continue;
                }
                one_mapping = sameMapping();
                build_refs(&starts);
            }
        });
        if (halted()) return;
        set_ranges(starts);
        loadedSums = true;
    } else {
        one_mapping = sameMapping();
        build_refs();
    }
    if (mode != 0) {
        if (halted()) return;
        find_open_corners();
        if (halted()) return;
        // Each part its triangles' locks and their references' (taken from the marks, which the
        // locks are made of).
        inParts(triangles.size(), partsFor(triangles.size()), [&](size_t begin, size_t end, int) {
            for (size_t i = begin; i < end; i++) triangles[i].locked = open[3 * i] | open[3 * i + 1] | open[3 * i + 2];
            for (size_t k = 3 * begin; k < 3 * end; k++) {
                SimplifyierRef& r = refs[k];
                const size_t t = 3 * (size_t)r.tid;
                r.locked = open[t] | open[t + 1] | open[t + 2];
            }
        });
        loadedRefs = true;
    }
    mark.assign(vertices.size(), 0);
    stamp = 0;
}

namespace {

// The error of the quadric qa + qb at an end of the segment p1 p2, its middle, or (not on a border)
// its best point, which point receives: the collapse's place when the quadric's own best point is
// not taken.
[[gnu::noinline]] double endsOrSegment(const double* qa, const double* qb, const CVector& p1, const CVector& p2, bool border,
                                       CVector& point)
{
    double q[10];
    for (int k = 0; k < 10; k++) q[k] = qa[k] + qb[k];
    const CVector p3 = vscale(vadd(p1, p2), 0.5f);
    const double dx = (double)p2.x - p1.x, dy = (double)p2.y - p1.y, dz = (double)p2.z - p1.z;
    // An end or the middle, the last of equal errors winning.
    const double e1 = quadricError(q, p1.x, p1.y, p1.z), e2 = quadricError(q, p2.x, p2.y, p2.z),
                 e3 = quadricError(q, p3.x, p3.y, p3.z);
    double error = std::min(e1, std::min(e2, e3));
    if (e1 == error) point = p1;
    if (e2 == error) point = p2;
    if (e3 == error) point = p3;
    if (!border) {
        // Or the best point of the segment: the quadric along it is a parabola in t.
        const double ax = p1.x, ay = p1.y, az = p1.z;
        const double gx = q[0] * ax + q[1] * ay + q[2] * az + q[3], gy = q[1] * ax + q[4] * ay + q[5] * az + q[6],
                     gz = q[2] * ax + q[5] * ay + q[7] * az + q[8];
        const double dad = dx * (q[0] * dx + q[1] * dy + q[2] * dz) + dy * (q[1] * dx + q[4] * dy + q[5] * dz) +
                           dz * (q[2] * dx + q[5] * dy + q[7] * dz);
        if (dad > 0) {
            const double t = -(dx * gx + dy * gy + dz * gz) / dad;
            if (t > 0 && t < 1) {
                const CVector p = vmake((float)(ax + t * dx), (float)(ay + t * dy), (float)(az + t * dz));
                const double e = quadricError(q, p.x, p.y, p.z);
                if (e < error - 1e-9 * std::fabs(error)) {
                    point = p;
                    error = e;
                }
            }
        }
    }
    return error > 0 ? error : 0;
}

}  // namespace

double Simplifyier::calculate_error(int a, int b, CVector& point)
{
    const SimplifyierVertex &va = vertices[(size_t)a], &vb = vertices[(size_t)b];
    const double *qa = quadrics[(size_t)a].q, *qb = quadrics[(size_t)b].q;
    const bool border = (va.border & vb.border) != 0;
    const CVector p1 = va.p, p2 = vb.p;
    if (!border) {
        // The point where the quadric is smallest: A p = -(a14, a24, a34), taken when the system
        // is well posed and the point stays within an edge length of the edge (a nearly flat
        // neighbourhood puts it anywhere along the surface: a spike). The symmetric matrix's
        // cofactors give its determinant and, over it, its inverse.
        const double q0 = qa[0] + qb[0], q1 = qa[1] + qb[1], q2 = qa[2] + qb[2], q4 = qa[4] + qb[4], q5 = qa[5] + qb[5],
                     q7 = qa[7] + qb[7];
        const double c00 = q4 * q7 - q5 * q5, c01 = q2 * q5 - q1 * q7, c02 = q1 * q5 - q2 * q4;
        const double det = q0 * c00 + q1 * c01 + q2 * c02;
        const double trace = q0 + q4 + q7;
        if (trace > 0 && std::fabs(det) > 1e-12 * trace * trace * trace) {
            const double q3 = qa[3] + qb[3], q6 = qa[6] + qb[6], q8 = qa[8] + qb[8];
            const double c11 = q0 * q7 - q2 * q2, c12 = q1 * q2 - q0 * q5, c22 = q0 * q4 - q1 * q1;
            const double inverse = -1.0 / det;
            const double x = (c00 * q3 + c01 * q6 + c02 * q8) * inverse;
            const double y = (c01 * q3 + c11 * q6 + c12 * q8) * inverse;
            const double z = (c02 * q3 + c12 * q6 + c22 * q8) * inverse;
            // Its squared distance to the segment within the squared length l2 (times l2 where it
            // lies beside the segment: no division).
            const double dx = (double)p2.x - p1.x, dy = (double)p2.y - p1.y, dz = (double)p2.z - p1.z;
            const double l2 = dx * dx + dy * dy + dz * dz;
            const double fx = x - p1.x, fy = y - p1.y, fz = z - p1.z;
            const double along = fx * dx + fy * dy + fz * dz, from1 = fx * fx + fy * fy + fz * fz;
            bool near;
            if (along <= 0) near = from1 <= l2;
            else if (along >= l2) near = from1 - 2 * along + l2 <= l2;
            else near = from1 * l2 - along * along <= l2 * l2;
            if (near && std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) {
                point = vmake((float)x, (float)y, (float)z);
                const double X = point.x, Y = point.y, Z = point.z;
                const double e = X * (q0 * X + 2 * (q1 * Y + q2 * Z + q3)) + Y * (q4 * Y + 2 * (q5 * Z + q6)) +
                                 Z * (q7 * Z + 2 * q8) + (qa[9] + qb[9]);
                return e > 0 ? e : 0;
            }
        }
    }
    return endsOrSegment(qa, qb, p1, p2, border, point);
}

void Simplifyier::pair_errors(SimplifyierCandidate& c0, SimplifyierCandidate& c1)
{
#if defined(__SSE2__)
    // calculate_error's steps for the quadric's own best point, operation for operation (so to
    // the same bits), the two candidates in the two halves of the registers: the listing's errors
    // cost about half as many instructions. A candidate that takes another point goes through
    // calculate_error itself.
    const SimplifyierVertex &a0 = vertices[(size_t)c0.a], &b0 = vertices[(size_t)c0.b];
    const SimplifyierVertex &a1 = vertices[(size_t)c1.a], &b1 = vertices[(size_t)c1.b];
    const double *qa0 = quadrics[(size_t)c0.a].q, *qb0 = quadrics[(size_t)c0.b].q;
    const double *qa1 = quadrics[(size_t)c1.a].q, *qb1 = quadrics[(size_t)c1.b].q;
    __m128d q[10];
    for (int k = 0; k < 10; k += 2) {
        const __m128d s0 = _mm_add_pd(_mm_loadu_pd(qa0 + k), _mm_loadu_pd(qb0 + k));
        const __m128d s1 = _mm_add_pd(_mm_loadu_pd(qa1 + k), _mm_loadu_pd(qb1 + k));
        q[k] = _mm_unpacklo_pd(s0, s1);
        q[k + 1] = _mm_unpackhi_pd(s0, s1);
    }
    const auto mul = [](__m128d x, __m128d y) { return _mm_mul_pd(x, y); };
    const auto add = [](__m128d x, __m128d y) { return _mm_add_pd(x, y); };
    const auto sub = [](__m128d x, __m128d y) { return _mm_sub_pd(x, y); };
    const __m128d zero = _mm_setzero_pd(), two = _mm_set1_pd(2.0);
    const __m128d c00 = sub(mul(q[4], q[7]), mul(q[5], q[5])), c01 = sub(mul(q[2], q[5]), mul(q[1], q[7])),
                  c02 = sub(mul(q[1], q[5]), mul(q[2], q[4]));
    const __m128d det = add(add(mul(q[0], c00), mul(q[1], c01)), mul(q[2], c02));
    const __m128d trace = add(add(q[0], q[4]), q[7]);
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), det);
    __m128d take = _mm_and_pd(_mm_cmpgt_pd(trace, zero),
                              _mm_cmpgt_pd(magnitude, mul(mul(mul(_mm_set1_pd(1e-12), trace), trace), trace)));
    const __m128d c11 = sub(mul(q[0], q[7]), mul(q[2], q[2])), c12 = sub(mul(q[1], q[2]), mul(q[0], q[5])),
                  c22 = sub(mul(q[0], q[4]), mul(q[1], q[1]));
    const __m128d inverse = _mm_div_pd(_mm_set1_pd(-1.0), det);
    const __m128d x = mul(add(add(mul(c00, q[3]), mul(c01, q[6])), mul(c02, q[8])), inverse);
    const __m128d y = mul(add(add(mul(c01, q[3]), mul(c11, q[6])), mul(c12, q[8])), inverse);
    const __m128d z = mul(add(add(mul(c02, q[3]), mul(c12, q[6])), mul(c22, q[8])), inverse);
    const __m128d p1x = _mm_set_pd(a1.p.x, a0.p.x), p1y = _mm_set_pd(a1.p.y, a0.p.y), p1z = _mm_set_pd(a1.p.z, a0.p.z);
    const __m128d dx = sub(_mm_set_pd(b1.p.x, b0.p.x), p1x), dy = sub(_mm_set_pd(b1.p.y, b0.p.y), p1y),
                  dz = sub(_mm_set_pd(b1.p.z, b0.p.z), p1z);
    const __m128d l2 = add(add(mul(dx, dx), mul(dy, dy)), mul(dz, dz));
    const __m128d fx = sub(x, p1x), fy = sub(y, p1y), fz = sub(z, p1z);
    const __m128d along = add(add(mul(fx, dx), mul(fy, dy)), mul(fz, dz));
    const __m128d from1 = add(add(mul(fx, fx), mul(fy, fy)), mul(fz, fz));
    const __m128d before = _mm_cmple_pd(along, zero), beyond = _mm_andnot_pd(before, _mm_cmpge_pd(along, l2));
    const __m128d nearBefore = _mm_cmple_pd(from1, l2);
    const __m128d nearBeyond = _mm_cmple_pd(add(sub(from1, mul(two, along)), l2), l2);
    const __m128d nearBeside = _mm_cmple_pd(sub(mul(from1, l2), mul(along, along)), mul(l2, l2));
    const __m128d near = _mm_or_pd(_mm_and_pd(before, nearBefore),
                                   _mm_or_pd(_mm_and_pd(beyond, nearBeyond), _mm_andnot_pd(_mm_or_pd(before, beyond), nearBeside)));
    const __m128d finite = _mm_and_pd(_mm_cmpeq_pd(sub(x, x), zero), _mm_and_pd(_mm_cmpeq_pd(sub(y, y), zero), _mm_cmpeq_pd(sub(z, z), zero)));
    take = _mm_and_pd(take, _mm_and_pd(near, finite));
    // The point in float, as the candidate keeps it, and the error there.
    const __m128 fpx = _mm_cvtpd_ps(x), fpy = _mm_cvtpd_ps(y), fpz = _mm_cvtpd_ps(z);
    const __m128d X = _mm_cvtps_pd(fpx), Y = _mm_cvtps_pd(fpy), Z = _mm_cvtps_pd(fpz);
    const __m128d t1 = mul(X, add(mul(q[0], X), mul(two, add(add(mul(q[1], Y), mul(q[2], Z)), q[3]))));
    const __m128d t2 = mul(Y, add(mul(q[4], Y), mul(two, add(mul(q[5], Z), q[6]))));
    const __m128d t3 = mul(Z, add(mul(q[7], Z), mul(two, q[8])));
    const __m128d e = _mm_max_pd(add(add(add(t1, t2), t3), q[9]), zero);
    const int taken = _mm_movemask_pd(take);
    alignas(16) double errors[2];
    alignas(16) float px[4], py[4], pz[4];
    _mm_store_pd(errors, e);
    _mm_store_ps(px, fpx);
    _mm_store_ps(py, fpy);
    _mm_store_ps(pz, fpz);
    if ((taken & 1) && !(a0.border & b0.border)) {
        c0.p = vmake(px[0], py[0], pz[0]);
        c0.error = (float)errors[0];
    } else {
        c0.error = (float)calculate_error(c0.a, c0.b, c0.p);
    }
    if ((taken & 2) && !(a1.border & b1.border)) {
        c1.p = vmake(px[1], py[1], pz[1]);
        c1.error = (float)errors[1];
    } else {
        c1.error = (float)calculate_error(c1.a, c1.b, c1.p);
    }
#else
    c0.error = (float)calculate_error(c0.a, c0.b, c0.p);
    c1.error = (float)calculate_error(c1.a, c1.b, c1.p);
#endif
}

#if defined(__x86_64__)
namespace {

__attribute__((target("avx"), always_inline)) inline __m256d wideMul(__m256d x, __m256d y) { return _mm256_mul_pd(x, y); }
__attribute__((target("avx"), always_inline)) inline __m256d wideAdd(__m256d x, __m256d y) { return _mm256_add_pd(x, y); }
__attribute__((target("avx"), always_inline)) inline __m256d wideSub(__m256d x, __m256d y) { return _mm256_sub_pd(x, y); }

// pair_errors's steps four candidates wide (AVX): the same operations in the same order on each
// lane, so to the same bits. Bit k of the result is set when candidate k takes the quadric's own
// best point; its error and point are then written.
__attribute__((target("avx"))) int bestPointsFour(const SimplifyierVertex* vertices, const SimplifyierQuadric* quadrics,
                                                  SimplifyierCandidate* c)
{
    __m256d q[10];
    for (int k = 0; k < 10; k += 2) {
        __m128d s[4];
        for (int j = 0; j < 4; j++)
            s[j] = _mm_add_pd(_mm_loadu_pd(quadrics[(size_t)c[j].a].q + k), _mm_loadu_pd(quadrics[(size_t)c[j].b].q + k));
        q[k] = _mm256_set_m128d(_mm_unpacklo_pd(s[2], s[3]), _mm_unpacklo_pd(s[0], s[1]));
        q[k + 1] = _mm256_set_m128d(_mm_unpackhi_pd(s[2], s[3]), _mm_unpackhi_pd(s[0], s[1]));
    }
    const __m256d zero = _mm256_setzero_pd(), two = _mm256_set1_pd(2.0);
    const __m256d c00 = wideSub(wideMul(q[4], q[7]), wideMul(q[5], q[5])), c01 = wideSub(wideMul(q[2], q[5]), wideMul(q[1], q[7])),
                  c02 = wideSub(wideMul(q[1], q[5]), wideMul(q[2], q[4]));
    const __m256d det = wideAdd(wideAdd(wideMul(q[0], c00), wideMul(q[1], c01)), wideMul(q[2], c02));
    const __m256d trace = wideAdd(wideAdd(q[0], q[4]), q[7]);
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), det);
    __m256d take = _mm256_and_pd(_mm256_cmp_pd(trace, zero, _CMP_GT_OQ),
                                 _mm256_cmp_pd(magnitude, wideMul(wideMul(wideMul(_mm256_set1_pd(1e-12), trace), trace), trace), _CMP_GT_OQ));
    const __m256d c11 = wideSub(wideMul(q[0], q[7]), wideMul(q[2], q[2])), c12 = wideSub(wideMul(q[1], q[2]), wideMul(q[0], q[5])),
                  c22 = wideSub(wideMul(q[0], q[4]), wideMul(q[1], q[1]));
    const __m256d inverse = _mm256_div_pd(_mm256_set1_pd(-1.0), det);
    const __m256d x = wideMul(wideAdd(wideAdd(wideMul(c00, q[3]), wideMul(c01, q[6])), wideMul(c02, q[8])), inverse);
    const __m256d y = wideMul(wideAdd(wideAdd(wideMul(c01, q[3]), wideMul(c11, q[6])), wideMul(c12, q[8])), inverse);
    const __m256d z = wideMul(wideAdd(wideAdd(wideMul(c02, q[3]), wideMul(c12, q[6])), wideMul(c22, q[8])), inverse);
    const SimplifyierVertex *a[4], *b[4];
    for (int j = 0; j < 4; j++) {
        a[j] = &vertices[(size_t)c[j].a];
        b[j] = &vertices[(size_t)c[j].b];
    }
    const __m256d p1x = _mm256_set_pd(a[3]->p.x, a[2]->p.x, a[1]->p.x, a[0]->p.x),
                  p1y = _mm256_set_pd(a[3]->p.y, a[2]->p.y, a[1]->p.y, a[0]->p.y),
                  p1z = _mm256_set_pd(a[3]->p.z, a[2]->p.z, a[1]->p.z, a[0]->p.z);
    const __m256d dx = wideSub(_mm256_set_pd(b[3]->p.x, b[2]->p.x, b[1]->p.x, b[0]->p.x), p1x),
                  dy = wideSub(_mm256_set_pd(b[3]->p.y, b[2]->p.y, b[1]->p.y, b[0]->p.y), p1y),
                  dz = wideSub(_mm256_set_pd(b[3]->p.z, b[2]->p.z, b[1]->p.z, b[0]->p.z), p1z);
    const __m256d l2 = wideAdd(wideAdd(wideMul(dx, dx), wideMul(dy, dy)), wideMul(dz, dz));
    const __m256d fx = wideSub(x, p1x), fy = wideSub(y, p1y), fz = wideSub(z, p1z);
    const __m256d along = wideAdd(wideAdd(wideMul(fx, dx), wideMul(fy, dy)), wideMul(fz, dz));
    const __m256d from1 = wideAdd(wideAdd(wideMul(fx, fx), wideMul(fy, fy)), wideMul(fz, fz));
    const __m256d before = _mm256_cmp_pd(along, zero, _CMP_LE_OQ),
                  beyond = _mm256_andnot_pd(before, _mm256_cmp_pd(along, l2, _CMP_GE_OQ));
    const __m256d nearBefore = _mm256_cmp_pd(from1, l2, _CMP_LE_OQ);
    const __m256d nearBeyond = _mm256_cmp_pd(wideAdd(wideSub(from1, wideMul(two, along)), l2), l2, _CMP_LE_OQ);
    const __m256d nearBeside = _mm256_cmp_pd(wideSub(wideMul(from1, l2), wideMul(along, along)), wideMul(l2, l2), _CMP_LE_OQ);
    const __m256d near = _mm256_or_pd(_mm256_and_pd(before, nearBefore),
                                      _mm256_or_pd(_mm256_and_pd(beyond, nearBeyond), _mm256_andnot_pd(_mm256_or_pd(before, beyond), nearBeside)));
    const __m256d finite = _mm256_and_pd(_mm256_cmp_pd(wideSub(x, x), zero, _CMP_EQ_OQ),
                                         _mm256_and_pd(_mm256_cmp_pd(wideSub(y, y), zero, _CMP_EQ_OQ), _mm256_cmp_pd(wideSub(z, z), zero, _CMP_EQ_OQ)));
    take = _mm256_and_pd(take, _mm256_and_pd(near, finite));
    const __m128 fpx = _mm256_cvtpd_ps(x), fpy = _mm256_cvtpd_ps(y), fpz = _mm256_cvtpd_ps(z);
    const __m256d X = _mm256_cvtps_pd(fpx), Y = _mm256_cvtps_pd(fpy), Z = _mm256_cvtps_pd(fpz);
    const __m256d t1 = wideMul(X, wideAdd(wideMul(q[0], X), wideMul(two, wideAdd(wideAdd(wideMul(q[1], Y), wideMul(q[2], Z)), q[3]))));
    const __m256d t2 = wideMul(Y, wideAdd(wideMul(q[4], Y), wideMul(two, wideAdd(wideMul(q[5], Z), q[6]))));
    const __m256d t3 = wideMul(Z, wideAdd(wideMul(q[7], Z), wideMul(two, q[8])));
    const __m256d e = _mm256_max_pd(wideAdd(wideAdd(wideAdd(t1, t2), t3), q[9]), zero);
    int taken = _mm256_movemask_pd(take);
    alignas(32) double errors[4];
    alignas(16) float px[4], py[4], pz[4];
    _mm256_store_pd(errors, e);
    _mm_store_ps(px, fpx);
    _mm_store_ps(py, fpy);
    _mm_store_ps(pz, fpz);
    for (int j = 0; j < 4; j++) {
        if (!((taken >> j) & 1) || (a[j]->border & b[j]->border)) {
            taken &= ~(1 << j);
            continue;
        }
        c[j].p = vmake(px[j], py[j], pz[j]);
        c[j].error = (float)errors[j];
    }
    return taken;
}

}  // namespace
#endif

void Simplifyier::four_errors(SimplifyierCandidate* c)
{
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx") != 0;
    if (wide) {
        const int taken = bestPointsFour(vertices.data(), quadrics.data(), c);
        for (int j = 0; j < 4; j++)
            if (!((taken >> j) & 1)) c[j].error = (float)calculate_error(c[j].a, c[j].b, c[j].p);
        return;
    }
#endif
    pair_errors(c[0], c[1]);
    pair_errors(c[2], c[3]);
}

void Simplifyier::gather(int i, int other, std::vector<SimplifyierRingFace>& ring)
{
    const SimplifyierVertex& v = vertices[(size_t)i];
    const size_t m = (size_t)v.tcount;
    ring.resize(m);
    // The faces that stay from the front, those that go with the edge from the back: the checks
    // pass over the gone ones, and at random places in the ring that branch missed.
    size_t n = 0, g = 0;
    for (size_t k = 0; k < m; k++) {
        const SimplifyierRef r = refs[(size_t)v.tstart + k];
        const SimplifyierTriangle& t = triangles[(size_t)r.tid];
        if (t.deleted) continue;
        // The corners' mapping that a collapse interpolates, asked for while it is checked.
        if (!one_mapping) __builtin_prefetch(&corners[(size_t)r.tid]);
        // The corners after and before by table: the corner's place is as likely 0, 1 as 2, and
        // branches on it missed two times in three.
        static const unsigned char after[3] = {1, 2, 0}, before[3] = {2, 0, 1};
        const int id1 = t.v[after[r.tvertex]], id2 = t.v[before[r.tvertex]];
        const bool gone = id1 == other || id2 == other;
        SimplifyierRingFace& f = ring[gone ? m - 1 - g : n];
        n += !gone;
        g += gone;
        f.tid = r.tid;
        f.corner = r.tvertex;
        f.id1 = id1;
        f.id2 = id2;
        f.gone = gone;
        f.p1 = vertices[(size_t)id1].p;
        f.p2 = vertices[(size_t)id2].p;
    }
    // The gone ones moved to follow the staying ones (no check depends on the ring's order):
    // those already within [n, n + g) stay.
    for (size_t to = n, from = std::max(m - g, n + g); from < m; to++, from++) ring[to] = ring[from];
    ring.resize(n + g);
}

bool Simplifyier::keeps_manifold(int a, int b, const std::vector<SimplifyierRingFace>& ra, const std::vector<SimplifyierRingFace>& rb,
                                 int now)
{
    const int stamp = now;
    // The corners facing the edge, in the triangles holding both ends.
    int facing[2] = {-1, -1}, shared = 0;
    for (const SimplifyierRingFace& f : ra) {
        mark[(size_t)f.id1] = mark[(size_t)f.id2] = stamp;
        if (f.gone) {
            if (shared == 2) return false;  // an edge of more than two faces
            facing[shared++] = f.id1 == b ? f.id2 : f.id1;
        }
    }
    if (shared == 0) return false;
    // An inner edge between two border vertices pinches the border into one point.
    if (shared == 2 && vertices[(size_t)a].border && vertices[(size_t)b].border) return false;
    if (shared == 2 && facing[0] == facing[1]) return false;  // two faces on one corner: back to back already
    for (const SimplifyierRingFace& f : rb) {
        if (f.gone) continue;
        for (int v : {f.id1, f.id2}) {
            // A vertex that both ends see and that faces no triangle of the edge: the collapse
            // would give the edge to it four faces.
            if (mark[(size_t)v] == stamp && v != facing[0] && v != facing[1]) return false;
        }
        // Both facing corners in one triangle of b: with a triangle of a holding them too, the two
        // end up back to back.
        if (shared == 2 && ((f.id1 == facing[0] && f.id2 == facing[1]) || (f.id1 == facing[1] && f.id2 == facing[0]))) {
            for (const SimplifyierRingFace& g : ra)
                if ((g.id1 == facing[0] && g.id2 == facing[1]) || (g.id1 == facing[1] && g.id2 == facing[0])) return false;
        }
    }
    // Nothing would be left around the merged vertex.
    return (int)ra.size() + (int)rb.size() - 2 * shared > 0;
}

namespace {

// Whether one of the faces (p, f.p1, f.p2) of the count from f on comes within `enough` (a squared
// distance) of `end`, by vclosest.
bool nearOneOf(const CVector& end, const CVector& p, double enough, const SimplifyierRingFace* f, size_t count)
{
#if defined(__SSE2__)
    // vclosest's steps four faces at once, every region's point made and the first region that
    // holds chosen as its branches choose: the same bits, without the branches, which missed
    // about once a face.
    const __m128 zero = _mm_setzero_ps();
    const __m128 Ax = _mm_set1_ps(p.x), Ay = _mm_set1_ps(p.y), Az = _mm_set1_ps(p.z);
    const __m128 Px = _mm_set1_ps(end.x), Py = _mm_set1_ps(end.y), Pz = _mm_set1_ps(end.z);
    const __m128d limit = _mm_set1_pd(enough);
    const auto pick = [](__m128 m, __m128 x, __m128 y) { return _mm_or_ps(_mm_and_ps(m, x), _mm_andnot_ps(m, y)); };
    const auto dot = [](__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
    };
    const __m128 apx = _mm_sub_ps(Px, Ax), apy = _mm_sub_ps(Py, Ay), apz = _mm_sub_ps(Pz, Az);
    for (size_t j = 0; j < count; j += 4) {
        // A last block of fewer than four faces repeats its first.
        const SimplifyierRingFace* g[4];
        for (size_t l = 0; l < 4; l++) g[l] = &f[j + l < count ? j + l : j];
        const __m128 Bx = _mm_set_ps(g[3]->p1.x, g[2]->p1.x, g[1]->p1.x, g[0]->p1.x),
                     By = _mm_set_ps(g[3]->p1.y, g[2]->p1.y, g[1]->p1.y, g[0]->p1.y),
                     Bz = _mm_set_ps(g[3]->p1.z, g[2]->p1.z, g[1]->p1.z, g[0]->p1.z);
        const __m128 Cx = _mm_set_ps(g[3]->p2.x, g[2]->p2.x, g[1]->p2.x, g[0]->p2.x),
                     Cy = _mm_set_ps(g[3]->p2.y, g[2]->p2.y, g[1]->p2.y, g[0]->p2.y),
                     Cz = _mm_set_ps(g[3]->p2.z, g[2]->p2.z, g[1]->p2.z, g[0]->p2.z);
        const __m128 abx = _mm_sub_ps(Bx, Ax), aby = _mm_sub_ps(By, Ay), abz = _mm_sub_ps(Bz, Az);
        const __m128 acx = _mm_sub_ps(Cx, Ax), acy = _mm_sub_ps(Cy, Ay), acz = _mm_sub_ps(Cz, Az);
        const __m128 d1 = dot(abx, aby, abz, apx, apy, apz), d2 = dot(acx, acy, acz, apx, apy, apz);
        const __m128 bpx = _mm_sub_ps(Px, Bx), bpy = _mm_sub_ps(Py, By), bpz = _mm_sub_ps(Pz, Bz);
        const __m128 d3 = dot(abx, aby, abz, bpx, bpy, bpz), d4 = dot(acx, acy, acz, bpx, bpy, bpz);
        const __m128 vc = _mm_sub_ps(_mm_mul_ps(d1, d4), _mm_mul_ps(d3, d2));
        const __m128 cpx = _mm_sub_ps(Px, Cx), cpy = _mm_sub_ps(Py, Cy), cpz = _mm_sub_ps(Pz, Cz);
        const __m128 d5 = dot(abx, aby, abz, cpx, cpy, cpz), d6 = dot(acx, acy, acz, cpx, cpy, cpz);
        const __m128 vb = _mm_sub_ps(_mm_mul_ps(d5, d2), _mm_mul_ps(d1, d6));
        const __m128 va = _mm_sub_ps(_mm_mul_ps(d3, d6), _mm_mul_ps(d5, d4));
        const __m128 d43 = _mm_sub_ps(d4, d3), d56 = _mm_sub_ps(d5, d6);
        const __m128 atA = _mm_and_ps(_mm_cmple_ps(d1, zero), _mm_cmple_ps(d2, zero));
        const __m128 atB = _mm_and_ps(_mm_cmpge_ps(d3, zero), _mm_cmple_ps(d4, d3));
        const __m128 onAB = _mm_and_ps(_mm_cmple_ps(vc, zero), _mm_and_ps(_mm_cmpge_ps(d1, zero), _mm_cmple_ps(d3, zero)));
        const __m128 atC = _mm_and_ps(_mm_cmpge_ps(d6, zero), _mm_cmple_ps(d5, d6));
        const __m128 onAC = _mm_and_ps(_mm_cmple_ps(vb, zero), _mm_and_ps(_mm_cmpge_ps(d2, zero), _mm_cmple_ps(d6, zero)));
        const __m128 onBC = _mm_and_ps(_mm_cmple_ps(va, zero), _mm_and_ps(_mm_cmpge_ps(d43, zero), _mm_cmpge_ps(d56, zero)));
        const __m128 den = _mm_add_ps(_mm_add_ps(va, vb), vc);
        const __m128 flat = _mm_cmpngt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), den), zero);
        // Inside, then from the last region to the first, each overriding what follows it.
        const __m128 v = _mm_div_ps(vb, den), w = _mm_div_ps(vc, den);
        __m128 Qx = _mm_add_ps(Ax, _mm_add_ps(_mm_mul_ps(abx, v), _mm_mul_ps(acx, w)));
        __m128 Qy = _mm_add_ps(Ay, _mm_add_ps(_mm_mul_ps(aby, v), _mm_mul_ps(acy, w)));
        __m128 Qz = _mm_add_ps(Az, _mm_add_ps(_mm_mul_ps(abz, v), _mm_mul_ps(acz, w)));
        Qx = pick(flat, Ax, Qx);
        Qy = pick(flat, Ay, Qy);
        Qz = pick(flat, Az, Qz);
        const __m128 tBC = _mm_div_ps(d43, _mm_add_ps(d43, d56));
        Qx = pick(onBC, _mm_add_ps(Bx, _mm_mul_ps(_mm_sub_ps(Cx, Bx), tBC)), Qx);
        Qy = pick(onBC, _mm_add_ps(By, _mm_mul_ps(_mm_sub_ps(Cy, By), tBC)), Qy);
        Qz = pick(onBC, _mm_add_ps(Bz, _mm_mul_ps(_mm_sub_ps(Cz, Bz), tBC)), Qz);
        const __m128 tAC = _mm_div_ps(d2, _mm_sub_ps(d2, d6));
        Qx = pick(onAC, _mm_add_ps(Ax, _mm_mul_ps(acx, tAC)), Qx);
        Qy = pick(onAC, _mm_add_ps(Ay, _mm_mul_ps(acy, tAC)), Qy);
        Qz = pick(onAC, _mm_add_ps(Az, _mm_mul_ps(acz, tAC)), Qz);
        Qx = pick(atC, Cx, Qx);
        Qy = pick(atC, Cy, Qy);
        Qz = pick(atC, Cz, Qz);
        const __m128 tAB = _mm_div_ps(d1, _mm_sub_ps(d1, d3));
        Qx = pick(onAB, _mm_add_ps(Ax, _mm_mul_ps(abx, tAB)), Qx);
        Qy = pick(onAB, _mm_add_ps(Ay, _mm_mul_ps(aby, tAB)), Qy);
        Qz = pick(onAB, _mm_add_ps(Az, _mm_mul_ps(abz, tAB)), Qz);
        Qx = pick(atB, Bx, Qx);
        Qy = pick(atB, By, Qy);
        Qz = pick(atB, Bz, Qz);
        Qx = pick(atA, Ax, Qx);
        Qy = pick(atA, Ay, Qy);
        Qz = pick(atA, Az, Qz);
        const __m128 dx = _mm_sub_ps(Px, Qx), dy = _mm_sub_ps(Py, Qy), dz = _mm_sub_ps(Pz, Qz);
        const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128d lo = _mm_cvtps_pd(d), hi = _mm_cvtps_pd(_mm_movehl_ps(d, d));
        if (_mm_movemask_pd(_mm_or_pd(_mm_cmple_pd(lo, limit), _mm_cmple_pd(hi, limit)))) return true;
    }
    return false;
#else
    for (size_t j = 0; j < count; j++)
        if (vdist2(end, vclosest(end, p, f[j].p1, f[j].p2)) <= enough) return true;
    return false;
#endif
}

// The faces of a ring that stay: all before the gone ones, which gather puts last.
size_t stayingFaces(const std::vector<SimplifyierRingFace>& ring)
{
    size_t n = ring.size();
    while (n > 0 && ring[n - 1].gone) n--;
    return n;
}

#if defined(__x86_64__)
__attribute__((target("avx"), always_inline)) inline __m256 eightPick(__m256 m, __m256 x, __m256 y)
{
    return _mm256_or_ps(_mm256_and_ps(m, x), _mm256_andnot_ps(m, y));
}
__attribute__((target("avx"), always_inline)) inline __m256 eightDot(__m256 ax, __m256 ay, __m256 az, __m256 bx, __m256 by, __m256 bz)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ax, bx), _mm256_mul_ps(ay, by)), _mm256_mul_ps(az, bz));
}

// nearOneOf's steps for both ends at once, eight lanes (AVX): lanes 0-3 end0 against the faces
// f0[0..n0), lanes 4-7 end1 against f1[0..n1) (1 to 4 faces each; a short side repeats its first
// face), with the same operations in the same order on each lane, so to the same bits. Bit e of the
// result is set when end e comes within `enough` of one of its faces.
__attribute__((target("avx"))) int nearBothEnds(const CVector& end0, const CVector& end1, const CVector& p, double enough,
                                                const SimplifyierRingFace* f0, size_t n0, const SimplifyierRingFace* f1,
                                                size_t n1)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 Ax = _mm256_set1_ps(p.x), Ay = _mm256_set1_ps(p.y), Az = _mm256_set1_ps(p.z);
    const __m256 Px = _mm256_setr_ps(end0.x, end0.x, end0.x, end0.x, end1.x, end1.x, end1.x, end1.x);
    const __m256 Py = _mm256_setr_ps(end0.y, end0.y, end0.y, end0.y, end1.y, end1.y, end1.y, end1.y);
    const __m256 Pz = _mm256_setr_ps(end0.z, end0.z, end0.z, end0.z, end1.z, end1.z, end1.z, end1.z);
    const SimplifyierRingFace* g[8];
    for (size_t l = 0; l < 4; l++) {
        g[l] = &f0[l < n0 ? l : 0];
        g[4 + l] = &f1[l < n1 ? l : 0];
    }
#define KESTOMAR_LANES(field) \
    _mm256_setr_ps(g[0]->field, g[1]->field, g[2]->field, g[3]->field, g[4]->field, g[5]->field, g[6]->field, g[7]->field)
    const __m256 Bx = KESTOMAR_LANES(p1.x), By = KESTOMAR_LANES(p1.y), Bz = KESTOMAR_LANES(p1.z);
    const __m256 Cx = KESTOMAR_LANES(p2.x), Cy = KESTOMAR_LANES(p2.y), Cz = KESTOMAR_LANES(p2.z);
#undef KESTOMAR_LANES
    const __m256 apx = _mm256_sub_ps(Px, Ax), apy = _mm256_sub_ps(Py, Ay), apz = _mm256_sub_ps(Pz, Az);
    const __m256 abx = _mm256_sub_ps(Bx, Ax), aby = _mm256_sub_ps(By, Ay), abz = _mm256_sub_ps(Bz, Az);
    const __m256 acx = _mm256_sub_ps(Cx, Ax), acy = _mm256_sub_ps(Cy, Ay), acz = _mm256_sub_ps(Cz, Az);
    const __m256 d1 = eightDot(abx, aby, abz, apx, apy, apz), d2 = eightDot(acx, acy, acz, apx, apy, apz);
    const __m256 bpx = _mm256_sub_ps(Px, Bx), bpy = _mm256_sub_ps(Py, By), bpz = _mm256_sub_ps(Pz, Bz);
    const __m256 d3 = eightDot(abx, aby, abz, bpx, bpy, bpz), d4 = eightDot(acx, acy, acz, bpx, bpy, bpz);
    const __m256 vc = _mm256_sub_ps(_mm256_mul_ps(d1, d4), _mm256_mul_ps(d3, d2));
    const __m256 cpx = _mm256_sub_ps(Px, Cx), cpy = _mm256_sub_ps(Py, Cy), cpz = _mm256_sub_ps(Pz, Cz);
    const __m256 d5 = eightDot(abx, aby, abz, cpx, cpy, cpz), d6 = eightDot(acx, acy, acz, cpx, cpy, cpz);
    const __m256 vb = _mm256_sub_ps(_mm256_mul_ps(d5, d2), _mm256_mul_ps(d1, d6));
    const __m256 va = _mm256_sub_ps(_mm256_mul_ps(d3, d6), _mm256_mul_ps(d5, d4));
    const __m256 d43 = _mm256_sub_ps(d4, d3), d56 = _mm256_sub_ps(d5, d6);
    const __m256 atA = _mm256_and_ps(_mm256_cmp_ps(d1, zero, _CMP_LE_OS), _mm256_cmp_ps(d2, zero, _CMP_LE_OS));
    const __m256 atB = _mm256_and_ps(_mm256_cmp_ps(d3, zero, _CMP_GE_OS), _mm256_cmp_ps(d4, d3, _CMP_LE_OS));
    const __m256 onAB = _mm256_and_ps(_mm256_cmp_ps(vc, zero, _CMP_LE_OS),
                                      _mm256_and_ps(_mm256_cmp_ps(d1, zero, _CMP_GE_OS), _mm256_cmp_ps(d3, zero, _CMP_LE_OS)));
    const __m256 atC = _mm256_and_ps(_mm256_cmp_ps(d6, zero, _CMP_GE_OS), _mm256_cmp_ps(d5, d6, _CMP_LE_OS));
    const __m256 onAC = _mm256_and_ps(_mm256_cmp_ps(vb, zero, _CMP_LE_OS),
                                      _mm256_and_ps(_mm256_cmp_ps(d2, zero, _CMP_GE_OS), _mm256_cmp_ps(d6, zero, _CMP_LE_OS)));
    const __m256 onBC = _mm256_and_ps(_mm256_cmp_ps(va, zero, _CMP_LE_OS),
                                      _mm256_and_ps(_mm256_cmp_ps(d43, zero, _CMP_GE_OS), _mm256_cmp_ps(d56, zero, _CMP_GE_OS)));
    const __m256 den = _mm256_add_ps(_mm256_add_ps(va, vb), vc);
    const __m256 flat = _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), den), zero, _CMP_NGT_US);
    // Inside, then from the last region to the first, each overriding what follows it.
    const __m256 v = _mm256_div_ps(vb, den), w = _mm256_div_ps(vc, den);
    __m256 Qx = _mm256_add_ps(Ax, _mm256_add_ps(_mm256_mul_ps(abx, v), _mm256_mul_ps(acx, w)));
    __m256 Qy = _mm256_add_ps(Ay, _mm256_add_ps(_mm256_mul_ps(aby, v), _mm256_mul_ps(acy, w)));
    __m256 Qz = _mm256_add_ps(Az, _mm256_add_ps(_mm256_mul_ps(abz, v), _mm256_mul_ps(acz, w)));
    Qx = eightPick(flat, Ax, Qx);
    Qy = eightPick(flat, Ay, Qy);
    Qz = eightPick(flat, Az, Qz);
    const __m256 tBC = _mm256_div_ps(d43, _mm256_add_ps(d43, d56));
    Qx = eightPick(onBC, _mm256_add_ps(Bx, _mm256_mul_ps(_mm256_sub_ps(Cx, Bx), tBC)), Qx);
    Qy = eightPick(onBC, _mm256_add_ps(By, _mm256_mul_ps(_mm256_sub_ps(Cy, By), tBC)), Qy);
    Qz = eightPick(onBC, _mm256_add_ps(Bz, _mm256_mul_ps(_mm256_sub_ps(Cz, Bz), tBC)), Qz);
    const __m256 tAC = _mm256_div_ps(d2, _mm256_sub_ps(d2, d6));
    Qx = eightPick(onAC, _mm256_add_ps(Ax, _mm256_mul_ps(acx, tAC)), Qx);
    Qy = eightPick(onAC, _mm256_add_ps(Ay, _mm256_mul_ps(acy, tAC)), Qy);
    Qz = eightPick(onAC, _mm256_add_ps(Az, _mm256_mul_ps(acz, tAC)), Qz);
    Qx = eightPick(atC, Cx, Qx);
    Qy = eightPick(atC, Cy, Qy);
    Qz = eightPick(atC, Cz, Qz);
    const __m256 tAB = _mm256_div_ps(d1, _mm256_sub_ps(d1, d3));
    Qx = eightPick(onAB, _mm256_add_ps(Ax, _mm256_mul_ps(abx, tAB)), Qx);
    Qy = eightPick(onAB, _mm256_add_ps(Ay, _mm256_mul_ps(aby, tAB)), Qy);
    Qz = eightPick(onAB, _mm256_add_ps(Az, _mm256_mul_ps(abz, tAB)), Qz);
    Qx = eightPick(atB, Bx, Qx);
    Qy = eightPick(atB, By, Qy);
    Qz = eightPick(atB, Bz, Qz);
    Qx = eightPick(atA, Ax, Qx);
    Qy = eightPick(atA, Ay, Qy);
    Qz = eightPick(atA, Az, Qz);
    const __m256 dx = _mm256_sub_ps(Px, Qx), dy = _mm256_sub_ps(Py, Qy), dz = _mm256_sub_ps(Pz, Qz);
    const __m256 d = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
    const __m256d limit = _mm256_set1_pd(enough);
    const int lo = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(d)), limit, _CMP_LE_OS));
    const int hi = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(d, 1)), limit, _CMP_LE_OS));
    return (lo != 0) | (hi != 0) << 1;
}
#endif

}  // namespace

bool Simplifyier::deviates(const CVector& end0, const CVector& end1, const CVector& p, double enough,
                           const std::vector<SimplifyierRingFace>& r0, const std::vector<SimplifyierRingFace>& r1)
{
    // Each end looks first among the faces around itself, where it stood (those that go with the
    // edge left out).
    const CVector ends[2] = {end0, end1};
    const std::vector<SimplifyierRingFace>* rings[2][2] = {{&r0, &r1}, {&r1, &r0}};
    const size_t staying[2] = {stayingFaces(r0), stayingFaces(r1)};
    bool near[2] = {vdist2(end0, p) <= enough, vdist2(end1, p) <= enough};
    // Where both ends have to look, each at its first four faces in one step: one end is
    // mostly found near one of them.
    size_t from[2] = {0, 0};
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx") != 0;
    if (wide && !near[0] && !near[1] && staying[0] > 0 && staying[1] > 0) {
        const int found = nearBothEnds(end0, end1, p, enough, r0.data(), std::min<size_t>(staying[0], 4), r1.data(),
                                       std::min<size_t>(staying[1], 4));
        for (int e = 0; e < 2; e++) {
            near[e] = (found >> e) & 1;
            from[e] = std::min<size_t>(staying[e], 4);
        }
    }
#endif
    for (int e = 0; e < 2; e++) {
        if (!near[e]) near[e] = nearOneOf(ends[e], p, enough, rings[e][0]->data() + from[e], staying[e] - from[e]);
        if (!near[e]) near[e] = nearOneOf(ends[e], p, enough, rings[e][1]->data(), staying[1 - e]);
        if (!near[e]) return true;
    }
    return false;
}

namespace {

// Whether moving the corner at `from` of one of the faces (from, f.p1, f.p2) of the count from f on
// to p folds, flattens or degenerates it.
bool foldsOneOf(const CVector& p, const CVector& from, const SimplifyierRingFace* f, size_t count)
{
    for (size_t j = 0; j < count; j++) {
        const CVector d1 = vsub(f[j].p1, p), d2 = vsub(f[j].p2, p);
        const double l1 = vdot(d1, d1), l2 = vdot(d2, d2), c = vdot(d1, d2);
        // A corner of a quarter of a degree or less, unless the face had it already: a face about
        // to vanish into a line. (A bound of a few degrees refused most collapses across the long
        // thin faces of CAD parts, and the reduction then took their features away instead.)
        if (c * c > 0.99998 * l1 * l2) {
            const CVector e1 = vsub(f[j].p1, from), e2 = vsub(f[j].p2, from);
            const double m1 = vdot(e1, e1), m2 = vdot(e2, e2), m = vdot(e1, e2);
            if (c * c * m1 * m2 > m * m * l1 * l2) return true;
        }
        // The face turned by more than about 84 degrees from where it stands: folded, or not a
        // number.
        const CVector n = vcross(d1, d2), was = vcross(vsub(f[j].p1, from), vsub(f[j].p2, from));
        const double along = vdot(n, was);
        if (!(along > 0 && along * along >= 0.01 * (double)vdot(n, n) * (double)vdot(was, was))) return true;
    }
    return false;
}

#if defined(__x86_64__)
__attribute__((target("avx"), always_inline)) inline __m256d lowHalf(__m256 x) { return _mm256_cvtps_pd(_mm256_castps256_ps128(x)); }
__attribute__((target("avx"), always_inline)) inline __m256d highHalf(__m256 x) { return _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)); }

// foldsOneOf's rules in double for four lanes, from their float terms: whether one lane folds.
__attribute__((target("avx"), always_inline)) inline bool foldsFour(__m256d c, __m256d l1, __m256d l2, __m256d m1, __m256d m2, __m256d m,
                                                                   __m256d along, __m256d nn, __m256d ww)
{
    const __m256d cc = _mm256_mul_pd(c, c);
    const __m256d line = _mm256_cmp_pd(cc, _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.99998), l1), l2), _CMP_GT_OQ);
    const __m256d was = _mm256_cmp_pd(_mm256_mul_pd(_mm256_mul_pd(cc, m1), m2), _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(m, m), l1), l2),
                                      _CMP_GT_OQ);
    const __m256d kept = _mm256_and_pd(_mm256_cmp_pd(along, _mm256_setzero_pd(), _CMP_GT_OQ),
                                       _mm256_cmp_pd(_mm256_mul_pd(along, along),
                                                     _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.01), nn), ww), _CMP_GE_OQ));
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
    return _mm256_movemask_pd(_mm256_or_pd(_mm256_and_pd(line, was), _mm256_andnot_pd(kept, all))) != 0;
}

// foldsOneOf for both ends at once, eight lanes (AVX): lanes 0-3 the faces f0[0..n0) moved from
// from0, lanes 4-7 f1[0..n1) moved from from1 (1 to 4 faces each; a short side repeats its first
// face), the same operations in the same order on each lane, in float and then in double, so to the
// same answers.
__attribute__((target("avx"))) bool foldsBothEnds(const CVector& p, const CVector& from0, const CVector& from1,
                                                  const SimplifyierRingFace* f0, size_t n0, const SimplifyierRingFace* f1, size_t n1)
{
    const SimplifyierRingFace* g[8];
    for (size_t l = 0; l < 4; l++) {
        g[l] = &f0[l < n0 ? l : 0];
        g[4 + l] = &f1[l < n1 ? l : 0];
    }
#define KESTOMAR_LANES(field) \
    _mm256_setr_ps(g[0]->field, g[1]->field, g[2]->field, g[3]->field, g[4]->field, g[5]->field, g[6]->field, g[7]->field)
    const __m256 Bx = KESTOMAR_LANES(p1.x), By = KESTOMAR_LANES(p1.y), Bz = KESTOMAR_LANES(p1.z);
    const __m256 Cx = KESTOMAR_LANES(p2.x), Cy = KESTOMAR_LANES(p2.y), Cz = KESTOMAR_LANES(p2.z);
#undef KESTOMAR_LANES
    const __m256 Px = _mm256_set1_ps(p.x), Py = _mm256_set1_ps(p.y), Pz = _mm256_set1_ps(p.z);
    const __m256 Fx = _mm256_setr_ps(from0.x, from0.x, from0.x, from0.x, from1.x, from1.x, from1.x, from1.x);
    const __m256 Fy = _mm256_setr_ps(from0.y, from0.y, from0.y, from0.y, from1.y, from1.y, from1.y, from1.y);
    const __m256 Fz = _mm256_setr_ps(from0.z, from0.z, from0.z, from0.z, from1.z, from1.z, from1.z, from1.z);
    const __m256 d1x = _mm256_sub_ps(Bx, Px), d1y = _mm256_sub_ps(By, Py), d1z = _mm256_sub_ps(Bz, Pz);
    const __m256 d2x = _mm256_sub_ps(Cx, Px), d2y = _mm256_sub_ps(Cy, Py), d2z = _mm256_sub_ps(Cz, Pz);
    const __m256 e1x = _mm256_sub_ps(Bx, Fx), e1y = _mm256_sub_ps(By, Fy), e1z = _mm256_sub_ps(Bz, Fz);
    const __m256 e2x = _mm256_sub_ps(Cx, Fx), e2y = _mm256_sub_ps(Cy, Fy), e2z = _mm256_sub_ps(Cz, Fz);
    const __m256 l1 = eightDot(d1x, d1y, d1z, d1x, d1y, d1z), l2 = eightDot(d2x, d2y, d2z, d2x, d2y, d2z);
    const __m256 c = eightDot(d1x, d1y, d1z, d2x, d2y, d2z);
    const __m256 m1 = eightDot(e1x, e1y, e1z, e1x, e1y, e1z), m2 = eightDot(e2x, e2y, e2z, e2x, e2y, e2z);
    const __m256 m = eightDot(e1x, e1y, e1z, e2x, e2y, e2z);
    const __m256 nx = _mm256_sub_ps(_mm256_mul_ps(d1y, d2z), _mm256_mul_ps(d1z, d2y));
    const __m256 ny = _mm256_sub_ps(_mm256_mul_ps(d1z, d2x), _mm256_mul_ps(d1x, d2z));
    const __m256 nz = _mm256_sub_ps(_mm256_mul_ps(d1x, d2y), _mm256_mul_ps(d1y, d2x));
    const __m256 wx = _mm256_sub_ps(_mm256_mul_ps(e1y, e2z), _mm256_mul_ps(e1z, e2y));
    const __m256 wy = _mm256_sub_ps(_mm256_mul_ps(e1z, e2x), _mm256_mul_ps(e1x, e2z));
    const __m256 wz = _mm256_sub_ps(_mm256_mul_ps(e1x, e2y), _mm256_mul_ps(e1y, e2x));
    const __m256 along = eightDot(nx, ny, nz, wx, wy, wz);
    const __m256 nn = eightDot(nx, ny, nz, nx, ny, nz), ww = eightDot(wx, wy, wz, wx, wy, wz);
    return foldsFour(lowHalf(c), lowHalf(l1), lowHalf(l2), lowHalf(m1), lowHalf(m2), lowHalf(m), lowHalf(along), lowHalf(nn),
                     lowHalf(ww)) ||
           foldsFour(highHalf(c), highHalf(l1), highHalf(l2), highHalf(m1), highHalf(m2), highHalf(m), highHalf(along),
                     highHalf(nn), highHalf(ww));
}
#endif

}  // namespace

bool Simplifyier::flipped(const CVector& p, const CVector& end0, const CVector& end1, const std::vector<SimplifyierRingFace>& r0,
                          const std::vector<SimplifyierRingFace>& r1)
{
    const size_t staying[2] = {stayingFaces(r0), stayingFaces(r1)};
    size_t from[2] = {0, 0};
#if defined(__x86_64__)
    // Both ends' first four faces in one step: most rings have about that many that stay.
    static const bool wide = __builtin_cpu_supports("avx") != 0;
    if (wide && staying[0] > 0 && staying[1] > 0) {
        from[0] = std::min<size_t>(staying[0], 4);
        from[1] = std::min<size_t>(staying[1], 4);
        if (foldsBothEnds(p, end0, end1, r0.data(), from[0], r1.data(), from[1])) return true;
    }
#endif
    return foldsOneOf(p, end0, r0.data() + from[0], staying[0] - from[0]) || foldsOneOf(p, end1, r1.data() + from[1], staying[1] - from[1]);
}

void Simplifyier::update_uvs(const CVector& from0, const CVector& from1, const CVector& p, const std::vector<SimplifyierRingFace>& ring0,
                             const std::vector<SimplifyierRingFace>& ring1)
{
    const size_t n0 = stayingFaces(ring0), n = n0 + stayingFaces(ring1);
#if defined(__SSE2__)
    // barycentric's steps and the interpolation for four staying faces at once (both rings' in one
    // run, the last run's spare lanes masked): the same operations in the same order on each lane,
    // so the same bits. The four faces' mappings are asked for together: on two processors most
    // lie in the other one's cache, and one face at a time waited on each in turn.
    // Each corner is read as four floats: those past a face's p2 are still its record's.
    static_assert(offsetof(SimplifyierRingFace, p2) + 4 * sizeof(float) <= sizeof(SimplifyierRingFace), "p2 read as four floats");
    alignas(16) float ends[2][4] = {{from0.x, from0.y, from0.z, 0.0f}, {from1.x, from1.y, from1.z, 0.0f}};
    const __m128 px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z), one = _mm_set1_ps(1.0f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), infinity = _mm_set1_ps(HUGE_VALF);
    for (size_t s = 0; s < n; s += 4) {
        const SimplifyierRingFace* f[4];
        __m128 a[4], b[4], c[4];
        for (int l = 0; l < 4; l++) {
            const size_t k = std::min(s + (size_t)l, n - 1);
            f[l] = k < n0 ? &ring0[k] : &ring1[k - n0];
            // The triangle's corners in their order, the ring's end at its own corner.
            const float* at[3] = {ends[k < n0 ? 0 : 1], &f[l]->p1.x, &f[l]->p2.x};
            const int corner = f[l]->corner;
            a[l] = _mm_loadu_ps(at[(3 - corner) % 3]);
            b[l] = _mm_loadu_ps(at[(4 - corner) % 3]);
            c[l] = _mm_loadu_ps(at[(5 - corner) % 3]);
        }
        _MM_TRANSPOSE4_PS(a[0], a[1], a[2], a[3]);
        _MM_TRANSPOSE4_PS(b[0], b[1], b[2], b[3]);
        _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]);
        const __m128 v0x = _mm_sub_ps(b[0], a[0]), v0y = _mm_sub_ps(b[1], a[1]), v0z = _mm_sub_ps(b[2], a[2]);
        const __m128 v1x = _mm_sub_ps(c[0], a[0]), v1y = _mm_sub_ps(c[1], a[1]), v1z = _mm_sub_ps(c[2], a[2]);
        const __m128 v2x = _mm_sub_ps(px, a[0]), v2y = _mm_sub_ps(py, a[1]), v2z = _mm_sub_ps(pz, a[2]);
        const auto dot = [](__m128 x0, __m128 y0, __m128 z0, __m128 x1, __m128 y1, __m128 z1) {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x0, x1), _mm_mul_ps(y0, y1)), _mm_mul_ps(z0, z1));
        };
        const __m128 d00 = dot(v0x, v0y, v0z, v0x, v0y, v0z), d01 = dot(v0x, v0y, v0z, v1x, v1y, v1z),
                     d11 = dot(v1x, v1y, v1z, v1x, v1y, v1z), d20 = dot(v2x, v2y, v2z, v0x, v0y, v0z),
                     d21 = dot(v2x, v2y, v2z, v1x, v1y, v1z);
        const __m128 denom = _mm_sub_ps(_mm_mul_ps(d00, d11), _mm_mul_ps(d01, d01));
        const __m128 v = _mm_div_ps(_mm_sub_ps(_mm_mul_ps(d11, d20), _mm_mul_ps(d01, d21)), denom);
        const __m128 w = _mm_div_ps(_mm_sub_ps(_mm_mul_ps(d00, d21), _mm_mul_ps(d01, d20)), denom);
        const __m128 u = _mm_sub_ps(_mm_sub_ps(one, v), w);
        __m128 uv01[4], uv2[4];
        for (int l = 0; l < 4; l++) {
            const CVector2* uvs = corners[(size_t)f[l]->tid].uvs;
            uv01[l] = _mm_loadu_ps(&uvs[0].x);
            uv2[l] = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&uvs[2].x)));
        }
        _MM_TRANSPOSE4_PS(uv01[0], uv01[1], uv01[2], uv01[3]);
        _MM_TRANSPOSE4_PS(uv2[0], uv2[1], uv2[2], uv2[3]);
        const __m128 x = _mm_add_ps(_mm_add_ps(_mm_mul_ps(u, uv01[0]), _mm_mul_ps(v, uv01[2])), _mm_mul_ps(w, uv2[0]));
        const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(u, uv01[1]), _mm_mul_ps(v, uv01[3])), _mm_mul_ps(w, uv2[1]));
        // A face of one mapping keeps it; a face of no area has no barycentric coordinates (its
        // corner keeps its mapping too).
        const __m128 single = _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(uv01[0], uv01[2]), _mm_cmpeq_ps(uv01[0], uv2[0])),
                                         _mm_and_ps(_mm_cmpeq_ps(uv01[1], uv01[3]), _mm_cmpeq_ps(uv01[1], uv2[1])));
        const __m128 finite = _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(x, magnitude), infinity), _mm_cmplt_ps(_mm_and_ps(y, magnitude), infinity));
        const int write = _mm_movemask_ps(_mm_andnot_ps(single, finite)) & (int)(0xfu >> (4 - std::min<size_t>(4, n - s)));
        if (!write) continue;
        alignas(16) float xs[4], ys[4];
        _mm_store_ps(xs, x);
        _mm_store_ps(ys, y);
        for (int l = 0; l < 4; l++)
            if ((write >> l) & 1) corners[(size_t)f[l]->tid].uvs[f[l]->corner].Init(xs[l], ys[l]);
    }
#else
    for (size_t k = 0; k < n; k++) {
        const SimplifyierRingFace& f = k < n0 ? ring0[k] : ring1[k - n0];
        SimplifyierCorners& t = corners[(size_t)f.tid];
        // A face of one mapping keeps it.
        if (t.uvs[0].x == t.uvs[1].x && t.uvs[0].x == t.uvs[2].x && t.uvs[0].y == t.uvs[1].y && t.uvs[0].y == t.uvs[2].y) continue;
        CVector c[3];
        c[f.corner] = k < n0 ? from0 : from1;
        c[(f.corner + 1) % 3] = f.p1;
        c[(f.corner + 2) % 3] = f.p2;
        const CVector w = barycentric(p, c[0], c[1], c[2]);
        CVector2 uv;
        uv.Init(w.x * t.uvs[0].x + w.y * t.uvs[1].x + w.z * t.uvs[2].x, w.x * t.uvs[0].y + w.y * t.uvs[1].y + w.z * t.uvs[2].y);
        // A face of no area has no barycentric coordinates: its corner keeps its mapping.
        if (std::isfinite(uv.x) && std::isfinite(uv.y)) t.uvs[f.corner] = uv;
    }
#endif
}

void Simplifyier::update_triangles(int i0, const std::vector<SimplifyierRingFace>& ring, int& deleted_triangles)
{
    for (const SimplifyierRingFace& f : ring) {
        SimplifyierTriangle& t = triangles[(size_t)f.tid];
        if (t.deleted) continue;  // the other end's ring had it
        if (f.gone) {
            t.deleted = 1;
            deleted_triangles++;
            continue;
        }
        t.v[f.corner] = i0;
    }
}

bool Simplifyier::may_collapse(int i0, int i1, const CVector& p, std::vector<SimplifyierRingFace>& r0,
                               std::vector<SimplifyierRingFace>& r1, int now, bool measured, float limit)
{
    gather(i0, i1, r0);
    gather(i1, i0, r1);
    if (!keeps_manifold(i0, i1, r0, r1, now)) return false;
    const CVector p0 = vertices[(size_t)i0].p, p1 = vertices[(size_t)i1].p;
    if (flipped(p, p0, p1, r0, r1)) return false;
    return !(measured && deviates(p0, p1, p, limit, r0, r1));
}

void Simplifyier::collapse(int i0, int i1, const CVector& p, const std::vector<SimplifyierRingFace>& ring0,
                           const std::vector<SimplifyierRingFace>& ring1, int& deleted_triangles)
{
    SimplifyierVertex &v0 = vertices[(size_t)i0], &v1 = vertices[(size_t)i1];
    if (!one_mapping) {
        update_uvs(v0.p, v1.p, p, ring0, ring1);
    }
    v0.p = p;
    double* q0 = quadrics[(size_t)i0].q;
    const double* q1 = quadrics[(size_t)i1].q;
    for (int k = 0; k < 10; k++) q0[k] += q1[k];
    update_triangles(i0, ring0, deleted_triangles);
    update_triangles(i0, ring1, deleted_triangles);
}

#if defined(__SSE2__)
namespace {

// A vertex's fan of up to eight references as lanes, two halves of four: the corners after (next)
// and before (prev) the vertex's own in each triangle, -1 in the lanes past the fan; which lanes
// are the fan's, and which of those hold an unlocked triangle. The listing's searches of a fan for
// a neighbour are then a compare of the lanes each, where the loops over the fan missed their
// branches at every other neighbour.
struct FanLanes {
    __m128i next[2], prev[2];
    unsigned lanes, unlocked;
    alignas(16) int nextAt[8], prevAt[8];
};

inline unsigned laneBits(__m128i low, __m128i high)
{
    return (unsigned)_mm_movemask_ps(_mm_castsi128_ps(low)) | (unsigned)_mm_movemask_ps(_mm_castsi128_ps(high)) << 4;
}

// The lanes of v equal to b.
inline unsigned lanesOf(const __m128i* v, int b)
{
    const __m128i x = _mm_set1_epi32(b);
    return laneBits(_mm_cmpeq_epi32(v[0], x), _mm_cmpeq_epi32(v[1], x));
}

static_assert(sizeof(SimplifyierRef) == 16 && offsetof(SimplifyierRef, next) == 4 && offsetof(SimplifyierRef, prev) == 8 &&
                  offsetof(SimplifyierRef, locked) == 13,
              "a reference is read as four lanes");

// The n (at most 8) references from r as lanes: each one read whole and the four of a half
// transposed into tid, next, prev and the bytes after.
inline void fanLanes(const SimplifyierRef* r, size_t n, FanLanes& f)
{
    static const SimplifyierRef none{0, -1, -1, 0, 1};
    unsigned unlocked = 0;
    for (size_t h = 0; h < 2; h++) {
        __m128i l[4];
        for (size_t j = 0; j < 4; j++) {
            const size_t k = 4 * h + j;
            l[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k < n ? r + k : &none));
        }
        const __m128i t0 = _mm_unpacklo_epi32(l[0], l[1]), t1 = _mm_unpacklo_epi32(l[2], l[3]);
        const __m128i t2 = _mm_unpackhi_epi32(l[0], l[1]), t3 = _mm_unpackhi_epi32(l[2], l[3]);
        f.next[h] = _mm_unpackhi_epi64(t0, t1);
        f.prev[h] = _mm_unpacklo_epi64(t2, t3);
        const __m128i locked = _mm_and_si128(_mm_srli_epi32(_mm_unpackhi_epi64(t2, t3), 8), _mm_set1_epi32(0xFF));
        unlocked |= (unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(locked, _mm_setzero_si128()))) << (4 * h);
        _mm_store_si128(reinterpret_cast<__m128i*>(f.nextAt + 4 * h), f.next[h]);
        _mm_store_si128(reinterpret_cast<__m128i*>(f.prevAt + 4 * h), f.prev[h]);
    }
    f.lanes = (1u << n) - 1;
    f.unlocked = unlocked & f.lanes;
}

// The lanes of v outside [low, high].
inline unsigned outside(const __m128i* v, __m128i low, __m128i high)
{
    return laneBits(_mm_or_si128(_mm_cmplt_epi32(v[0], low), _mm_cmpgt_epi32(v[0], high)),
                    _mm_or_si128(_mm_cmplt_epi32(v[1], low), _mm_cmpgt_epi32(v[1], high)));
}

inline unsigned above(const __m128i* v, int a)
{
    const __m128i x = _mm_set1_epi32(a);
    return laneBits(_mm_cmpgt_epi32(v[0], x), _mm_cmpgt_epi32(v[1], x));
}

}  // namespace
#endif

void Simplifyier::build_refs(std::vector<int>* starts)
{
    // Counted and placed in compact arrays of their own: the counts scattered into the vertex
    // records cost a miss a corner.
    const size_t nv = vertices.size();
    std::vector<int> own, cursor;
    std::vector<int>& first = starts ? *starts : own;
    first.assign(nv + 1, 0);
    for (const SimplifyierTriangle& t : triangles)
        for (int j = 0; j < 3; j++) first[(size_t)t.v[j] + 1]++;
    if (halted()) return;
    for (size_t i = 0; i < nv; i++) first[i + 1] += first[i];
    if (starts) cursor = first;
    else set_ranges(first);
    std::vector<int>& at = starts ? cursor : first;  // each vertex's next reference
    if (refs.size() > triangles.size() * 3) refs.resize(triangles.size() * 3);
    if (!grow(refs, triangles.size() * 3, [this] { return halted(); })) return;
    for (size_t i = 0; i < triangles.size(); i++) {
        if (i % STRETCH == 0 && halted()) return;
        const SimplifyierTriangle& t = triangles[i];
        const int c[3] = {t.deleted ? -1 : t.v[0], t.deleted ? -1 : t.v[1], t.deleted ? -1 : t.v[2]};
        refs[(size_t)at[(size_t)t.v[0]]++] = SimplifyierRef{(int)i, c[1], c[2], 0, t.locked};
        refs[(size_t)at[(size_t)t.v[1]]++] = SimplifyierRef{(int)i, c[2], c[0], 1, t.locked};
        refs[(size_t)at[(size_t)t.v[2]]++] = SimplifyierRef{(int)i, c[0], c[1], 2, t.locked};
    }
}

void Simplifyier::set_ranges(const std::vector<int>& first)
{
    for (size_t i = 0; i < vertices.size(); i++) {
        vertices[i].tstart = first[i];
        vertices[i].tcount = first[i + 1] - first[i];
    }
}

void Simplifyier::find_open_corners()
{
    // Around each vertex: the edge from its corner to the next is shared when another of its
    // triangles holds that next vertex too (either way round). Each corner is written by its own
    // vertex alone.
    if (!grow(open, triangles.size() * 3, [this] { return halted(); })) return;
    inParts(vertices.size(), partsFor(triangles.size()), [&](size_t begin, size_t end, int) {
        constexpr size_t FAN = 32;
        int nextHere[FAN], prevHere[FAN];
        std::vector<int> wide;
        for (size_t i = begin; i < end; i++) {
            if ((i - begin) % STRETCH == 0 && halted()) return;
            const SimplifyierVertex& v = vertices[i];
            const size_t n = (size_t)v.tcount;
#if defined(__SSE2__)
            if (n <= 8) {
                // The steps below lane-wise: an edge is shared when another lane holds b.
                FanLanes f;
                const SimplifyierRef* r = refs.data() + v.tstart;
                fanLanes(r, n, f);
                for (size_t k = 0; k < n; k++) {
                    const int b = f.nextAt[k];
                    if (b < 0) continue;
                    const unsigned others = (lanesOf(f.prev, b) | lanesOf(f.next, b)) & f.lanes & ~(1u << k);
                    open[3 * (size_t)r[k].tid + (size_t)r[k].tvertex] = others == 0 ? 1 : 0;
                }
                continue;
            }
#endif
            int *next = nextHere, *prev = prevHere;
            if (n > FAN) {
                wide.resize(2 * n);
                next = wide.data();
                prev = next + n;
            }
            for (size_t k = 0; k < n; k++) {
                const SimplifyierRef& r = refs[(size_t)v.tstart + k];
                next[k] = r.next;
                prev[k] = r.prev;
            }
            for (size_t k = 0; k < n; k++) {
                const int b = next[k];
                if (b < 0) continue;
                // The edge's other triangle mostly comes in from b.
                size_t m = 0;
                while (m < n && !(prev[m] == b && m != k)) m++;
                if (m == n) {
                    m = 0;
                    while (m < n && !(next[m] == b && m != k)) m++;
                }
                const SimplifyierRef& r = refs[(size_t)v.tstart + k];
                open[3 * (size_t)r.tid + (size_t)r.tvertex] = m == n ? 1 : 0;
            }
        }
    });
}

bool Simplifyier::sumsAlone() const { return partsFor(triangles.size()) <= 2; }

// Quadrics in double: the planes of a dense smooth mesh differ in the last bits of a float, and a
// single-precision solve put collapsed vertices far off the surface. Each face's plane counts once,
// whatever its area (weighed by area, small faces at thin features were cheap to take away).
bool Simplifyier::plane_of(size_t i, double* plane) const
{
    const SimplifyierTriangle& t = triangles[i];
    const CVector &p0 = vertices[(size_t)t.v[0]].p, &p1 = vertices[(size_t)t.v[1]].p, &p2 = vertices[(size_t)t.v[2]].p;
    double n[3];
    normalOf(p0, p1, p2, n);
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(l > 0)) {
        plane[0] = plane[1] = plane[2] = plane[3] = 0;
        return false;
    }
    for (int k = 0; k < 3; k++) plane[k] = n[k] / l;
    plane[3] = -(plane[0] * p0.x + plane[1] * p0.y + plane[2] * p0.z);
    return true;
}

#if defined(__x86_64__)
namespace {

// plane_of's steps for the triangles t[0, 4), four wide (AVX): the same operations in the same
// order on each lane, so to the same bits. One triangle at a time, the square roots and divisions
// waited on one divider.
__attribute__((target("avx"))) void planesFour(const SimplifyierTriangle* t, const SimplifyierVertex* v, double (*plane)[4],
                                               bool* made)
{
    alignas(32) double c[9][4];  // x, y, z of the three corners, lane by lane
    for (int l = 0; l < 4; l++)
        for (int j = 0; j < 3; j++) {
            const CVector& p = v[(size_t)t[l].v[j]].p;
            c[3 * j][l] = p.x;
            c[3 * j + 1][l] = p.y;
            c[3 * j + 2][l] = p.z;
        }
    const __m256d x0 = _mm256_load_pd(c[0]), y0 = _mm256_load_pd(c[1]), z0 = _mm256_load_pd(c[2]);
    const __m256d e1x = _mm256_sub_pd(_mm256_load_pd(c[3]), x0), e1y = _mm256_sub_pd(_mm256_load_pd(c[4]), y0),
                  e1z = _mm256_sub_pd(_mm256_load_pd(c[5]), z0);
    const __m256d e2x = _mm256_sub_pd(_mm256_load_pd(c[6]), x0), e2y = _mm256_sub_pd(_mm256_load_pd(c[7]), y0),
                  e2z = _mm256_sub_pd(_mm256_load_pd(c[8]), z0);
    const __m256d nx = _mm256_sub_pd(_mm256_mul_pd(e1y, e2z), _mm256_mul_pd(e1z, e2y));
    const __m256d ny = _mm256_sub_pd(_mm256_mul_pd(e1z, e2x), _mm256_mul_pd(e1x, e2z));
    const __m256d nz = _mm256_sub_pd(_mm256_mul_pd(e1x, e2y), _mm256_mul_pd(e1y, e2x));
    const __m256d len =
        _mm256_sqrt_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(nx, nx), _mm256_mul_pd(ny, ny)), _mm256_mul_pd(nz, nz)));
    // !(l > 0) (none, or not a number): zeros.
    const __m256d some = _mm256_cmp_pd(len, _mm256_setzero_pd(), _CMP_GT_OQ);
    const __m256d px = _mm256_and_pd(some, _mm256_div_pd(nx, len)), py = _mm256_and_pd(some, _mm256_div_pd(ny, len)),
                  pz = _mm256_and_pd(some, _mm256_div_pd(nz, len));
    // The sign flipped (as -x: 0 - x would give +0 for +0).
    const __m256d d = _mm256_and_pd(
        some, _mm256_xor_pd(_mm256_set1_pd(-0.0),
                            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(px, x0), _mm256_mul_pd(py, y0)), _mm256_mul_pd(pz, z0))));
    alignas(32) double out[4][4];
    _mm256_store_pd(out[0], px);
    _mm256_store_pd(out[1], py);
    _mm256_store_pd(out[2], pz);
    _mm256_store_pd(out[3], d);
    const int lanes = _mm256_movemask_pd(some);
    for (int l = 0; l < 4; l++) {
        for (int k = 0; k < 4; k++) plane[l][k] = out[k][l];
        made[l] = (lanes >> l) & 1;
    }
}

}  // namespace
#endif

void Simplifyier::plane_sums()
{
    const bool zeroed = quadrics.empty();  // grown from nothing: value-initialised
    if (!grow(quadrics, vertices.size(), [this] { return halted(); })) return;
    // Each triangle's plane goes straight to its corners' sums, in triangle order: the order (and
    // so the bits) of the sums over the references on threads.
    if (!zeroed) std::memset(static_cast<void*>(quadrics.data()), 0, sizeof(SimplifyierQuadric) * quadrics.size());
    // The planes of a block of triangles first, apart from the sums: their square roots and
    // divisions overlap instead of waiting on each other through the sums.
    constexpr size_t BLOCK = 32;
    double planes[BLOCK][4];
    bool made[BLOCK];
    for (size_t start = 0; start < triangles.size(); start += BLOCK) {
        if (start % STRETCH == 0 && halted()) return;
        const size_t n = std::min(BLOCK, triangles.size() - start);
        size_t b = 0;
#if defined(__x86_64__)
        static const bool wide = __builtin_cpu_supports("avx") != 0;
        if (wide)
            for (; b + 4 <= n; b += 4) planesFour(&triangles[start + b], vertices.data(), planes + b, made + b);
#endif
        for (; b < n; b++) made[b] = plane_of(start + b, planes[b]);
        for (b = 0; b < n; b++) {
            if (!made[b]) continue;
            const double* plane = planes[b];
            // The plane's products once for its three corners (as addPlane's at weight 1).
            double products[10];
            int k = 0;
            for (int r = 0; r < 4; r++)
                for (int c = r; c < 4; c++) products[k++] = plane[r] * plane[c];
            for (int j = 0; j < 3; j++) {
                double* q = quadrics[(size_t)triangles[start + b].v[j]].q;
                for (k = 0; k < 10; k++) q[k] += products[k];
            }
        }
    }
}

void Simplifyier::update_mesh(int pass)
{
    if (pass > 0) {
        size_t dst = 0;
        for (size_t i = 0; i < triangles.size(); i++)
            if (!triangles[i].deleted) {
                triangles[dst] = triangles[i];
                corners[dst++] = corners[i];
            }
        triangles.resize(dst);
        corners.resize(dst);
    }
    if (halted()) return;
    // The references load made serve pass 0 (nothing moved since), and the sums it made beside them.
    if (pass == 0 && !loadedRefs && sumsAlone()) {
        std::vector<int> starts;  // as loaded() makes them
        ParallelFor(2, 1, [&](size_t first, size_t last) {
            for (size_t k = first; k < last; k++) k == 1 ? build_refs(&starts) : plane_sums();
        });
        if (halted()) return;
        set_ranges(starts);
        loadedSums = true;
    } else if (!(pass == 0 && loadedRefs)) {
        build_refs();
    }
    loadedRefs = false;
    const bool summed = loadedSums;
    loadedSums = false;
    if (pass != 0 || halted()) return;
    // Two parts took longer than the one thread (sumsAlone): the second part's sums fetch the
    // references and planes from the other processor's cache.
    const int parts = sumsAlone() ? 1 : partsFor(triangles.size());
    if (parts == 1) {
        if (!summed) plane_sums();
        if (halted()) return;
        for (SimplifyierVertex& v : vertices) v.border = 0;
    }
    const auto planeOf = [this](size_t i, double* plane) { return plane_of(i, plane); };
    if (parts > 1 && !grow(quadrics, vertices.size(), [this] { return halted(); })) return;
    // On threads: each triangle's plane, then each vertex's sum over its triangles in their order.
    std::vector<double> planes;
    LeftoversIfStopped later([this] { return stopped.load(std::memory_order_relaxed); }, [&planes] { FreeLargeLater(planes); });
    if (parts > 1 && !grow(planes, triangles.size() * 4, [this] { return halted(); })) return;
    if (parts > 1) inParts(triangles.size(), parts, [&](size_t begin, size_t end, int) {
        for (size_t i = begin; i < end; i++) {
            if ((i - begin) % STRETCH == 0 && halted()) return;
            planeOf(i, &planes[4 * i]);
        }
    });
    if (halted()) return;
    if (parts > 1) inParts(vertices.size(), partsFor(vertices.size()), [&](size_t begin, size_t end, int) {
        for (size_t i = begin; i < end; i++) {
            if ((i - begin) % STRETCH == 0 && halted()) return;
            SimplifyierVertex& v = vertices[i];
            double* q = quadrics[i].q;
            std::memset(q, 0, sizeof quadrics[i].q);
            v.border = 0;
            for (int k = 0; k < v.tcount; k++) {
                const double* plane = &planes[4 * (size_t)refs[(size_t)(v.tstart + k)].tid];
                if (plane[0] != 0 || plane[1] != 0 || plane[2] != 0) addPlane(q, plane[0], plane[1], plane[2], plane[3], 1.0);
            }
        }
    });
    if (halted()) return;
    if (open.size() != triangles.size() * 3) find_open_corners();
    if (halted()) return;
    // The ends of an open edge (one that a single triangle holds) are on the border, and planes
    // through the edge, square to its face, hold the border's line.
    for (size_t i = 0; i < triangles.size(); i++) {
        if (!(open[3 * i] | open[3 * i + 1] | open[3 * i + 2])) continue;
        const SimplifyierTriangle& t = triangles[i];
        for (int j = 0; j < 3; j++) {
            if (!open[3 * i + (size_t)j]) continue;
            const int a = t.v[j], b = t.v[(j + 1) % 3];
            vertices[(size_t)a].border = vertices[(size_t)b].border = 1;
            const CVector pa = vertices[(size_t)a].p, pb = vertices[(size_t)b].p;
            const double e[3] = {(double)pb.x - pa.x, (double)pb.y - pa.y, (double)pb.z - pa.z};
            double plane[4];
            planeOf(i, plane);
            const double n[3] = {(float)plane[0], (float)plane[1], (float)plane[2]};
            double m[3] = {e[1] * n[2] - e[2] * n[1], e[2] * n[0] - e[0] * n[2], e[0] * n[1] - e[1] * n[0]};
            const double l = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            if (!(l > 0)) continue;
            m[0] /= l;
            m[1] /= l;
            m[2] /= l;
            const double d = -(m[0] * pa.x + m[1] * pa.y + m[2] * pa.z);
            addPlane(quadrics[(size_t)a].q, m[0], m[1], m[2], d, BORDER_PLANE_WEIGHT);
            addPlane(quadrics[(size_t)b].q, m[0], m[1], m[2], d, BORDER_PLANE_WEIGHT);
        }
    }
    open.clear();
}

void Simplifyier::compact_mesh()
{
    for (SimplifyierVertex& v : vertices) v.tcount = 0;
    size_t dst = 0;
    for (size_t i = 0; i < triangles.size(); i++) {
        if (triangles[i].deleted) continue;
        triangles[dst] = triangles[i];
        corners[dst++] = corners[i];
        for (int j = 0; j < 3; j++) vertices[(size_t)triangles[i].v[j]].tcount = 1;
    }
    triangles.resize(dst);
    corners.resize(dst);
    dst = 0;
    for (size_t i = 0; i < vertices.size(); i++) {
        if (!vertices[i].tcount) continue;
        vertices[i].tstart = (int)dst;
        vertices[dst].p = vertices[i].p;
        attributes[dst] = attributes[i];
        dst++;
    }
    for (SimplifyierTriangle& t : triangles)
        for (int j = 0; j < 3; j++) t.v[j] = vertices[(size_t)t.v[j]].tstart;
    vertices.resize(dst);
    attributes.resize(dst);
    quadrics.clear();
}

namespace {

// Errors grouped in quarter octaves below the pass's limit (those far below it share the first
// group): candidates of one group are taken in the order they were listed (by vertex, so
// neighbours come together in memory) instead of being sorted one by one.
// Group 66: beyond the limit. The errors and the limit are never negative nor NaN, so their bits
// order them as the numbers do: compared as integers, without branches (about half a pass's errors
// lie beyond the limit, and a branch on it missed every other time).
struct ErrorGroups {
    explicit ErrorGroups(float limit)
    {
        const float low = limit * (1.0f / 65536.0f);
        std::memcpy(&l, &low, 4);
        std::memcpy(&most, &limit, 4);
    }
    unsigned operator()(float error) const
    {
        uint32_t e;
        std::memcpy(&e, &error, 4);
        const uint32_t above = 1 + ((e - l) >> 21);
        const uint32_t group = (e > l) * (above < 65 ? above : 65);
        // By a product: the compiler made the choice of group 66 a branch.
        const uint32_t beyond = e > most;
        return group + beyond * (66 - group);
    }
    uint32_t l, most;
};

}  // namespace

void Simplifyier::simplify_mesh(int target, float aggressiveness)
{
    for (SimplifyierTriangle& t : triangles) t.deleted = 0;
    int deleted_triangles = 0;
    std::vector<SimplifyierRingFace> ring0, ring1;
    std::vector<SimplifyierCandidate> candidates, ordered;
    std::vector<float> sample;
    std::vector<std::vector<float>> samples;  // each part's share of the sample
    std::vector<unsigned char> group;
    ReserveLarge(candidates, triangles.size() * 3 / 2 + 16);
    // Listed in parts, the candidates are placed from the parts' lists into `candidates`; a single
    // list is `candidates` itself, placed into `ordered`.
    if (partsFor(triangles.size()) == 1) ReserveLarge(ordered, triangles.size() * 3 / 2 + 16);
    std::vector<std::vector<SimplifyierCandidate>> listed;
    std::vector<std::vector<uint32_t>> sectionLists(8);
    std::vector<unsigned char> inner;
    std::vector<unsigned char> touched;
    // A stopped reduction leaves its lists to the background frees.
    LeftoversIfStopped later([this] { return stopped.load(std::memory_order_relaxed); }, [&] {
        FreeLargeLater(candidates);
        FreeLargeLater(ordered);
        for (std::vector<SimplifyierCandidate>& list : listed) FreeLargeLater(list);
    });
    mark.assign(vertices.size(), 0);
    stamp = 0;
    const int triangle_count = (int)triangles.size();
    // How far past the error of the collapse that would meet the pass's goal a pass goes before it
    // weighs the errors again: the cheap collapses of a pass lock their neighbours' edges.
    const double reach = aggressiveness >= 10.0f ? 3.0 : 1.5;
    for (int pass = 0; triangle_count - deleted_triangles > target; pass++) {
        update_mesh(pass);
        if (halted()) return;
        // The sections of the pass's collapses (below): vertices first[k] to first[k + 1] - 1.
        const size_t nv = vertices.size();
        const int sections = sectionsFor(triangles.size());
        int first[9];
        for (int k = 0; k <= sections; k++) first[k] = (int)(nv * (size_t)k / (size_t)sections);
        const auto sectionOf = [&](size_t v) {
            int k = 0;
            for (int j = 1; j < sections; j++) k += (int)v >= first[j];
            return k;
        };
        if (sections > 1) inner.resize(nv);
        // Every edge held by a triangle that is not locked, once, from its lower end, with its
        // error and point; with sections, whether each vertex's neighbours are all of its section.
        const int parts = partsFor(triangles.size());
        listed.resize((size_t)parts);
        inParts(vertices.size(), parts, [&](size_t begin, size_t end, int part) {
            // The part grows a list of its own, given back to its place as it ends: the lists'
            // records stand side by side in `listed`, and two threads' appends wrote one cache
            // line (each part took as long as the whole listing on one thread).
            std::vector<SimplifyierCandidate>& place = parts == 1 ? candidates : listed[(size_t)part];
            std::vector<SimplifyierCandidate> list;
            list.swap(place);
            struct GiveBack {
                std::vector<SimplifyierCandidate>& to;
                std::vector<SimplifyierCandidate>& from;
                ~GiveBack() { to.swap(from); }
            } giveBack{place, list};
            list.clear();
            if (list.capacity() == 0) ReserveLarge(list, (end - begin) * 3 + 16);
            // Per live triangle around the vertex: the corners after and before its own, and
            // whether the triangle is unlocked (in place for the usual fans, in `wide` beyond).
            constexpr size_t FAN = 32;
            int nextHere[FAN], prevHere[FAN];
            unsigned char freeHere[FAN];
            std::vector<int> wide;
            size_t errorsDone = 0;  // the list's candidates up to there have their errors
            int section = sectionOf(begin);
            for (size_t i = begin; i < end; i++) {
                if ((i - begin) % STRETCH == 0 && halted()) return;
                if (i + LEAD < vertices.size()) {
                    const char* q = reinterpret_cast<const char*>(&quadrics[i + LEAD]);
                    __builtin_prefetch(q);
                    __builtin_prefetch(q + 64);
                    __builtin_prefetch(&vertices[i + LEAD]);
                }
                const SimplifyierVertex& va = vertices[i];
                const int a = (int)i;
                const size_t n = (size_t)va.tcount;
#if defined(__SSE2__)
                if (n <= 8) {
                    // The scalar steps below, lane-wise (the same edges in the same order).
                    FanLanes f;
                    fanLanes(refs.data() + va.tstart, n, f);
                    if (sections > 1) {
                        while ((int)i >= first[section + 1]) section++;
                        const __m128i low = _mm_set1_epi32(first[section]), high = _mm_set1_epi32(first[section + 1] - 1);
                        inner[i] = ((outside(f.next, low, high) | outside(f.prev, low, high)) & f.lanes) == 0;
                    }
                    const auto take = [&](unsigned k, int b, unsigned inNext) {
                        const bool unlocked = ((f.unlocked >> k) & 1) || ((inNext | lanesOf(f.prev, b)) & f.unlocked);
                        if (!unlocked || vertices[(size_t)b].border != va.border) return;
                        SimplifyierCandidate c;
                        c.a = a;
                        c.b = b;
                        list.push_back(c);
                    };
                    for (unsigned out = above(f.next, a) & f.lanes; out; out &= out - 1) {
                        const unsigned k = (unsigned)__builtin_ctz(out);
                        const int b = f.nextAt[k];
                        const unsigned same = lanesOf(f.next, b);
                        if (!(same & ((1u << k) - 1))) take(k, b, same);
                    }
                    for (unsigned in = above(f.prev, a) & f.lanes; in; in &= in - 1) {
                        const unsigned k = (unsigned)__builtin_ctz(in);
                        const int b = f.prevAt[k];
                        if (lanesOf(f.next, b) & f.lanes) continue;
                        if (!(lanesOf(f.prev, b) & ((1u << k) - 1))) take(k, b, 0);
                    }
                    for (; errorsDone + 3 < list.size(); errorsDone += 4) four_errors(&list[errorsDone]);
                    continue;
                }
#endif
                int *next = nextHere, *prev = prevHere;
                unsigned char* free = freeHere;
                if (n > FAN) {
                    wide.resize(3 * n);
                    next = wide.data();
                    prev = next + n;
                    free = reinterpret_cast<unsigned char*>(prev + n);
                }
                // From the references alone: the pass has changed no triangle yet.
                for (size_t k = 0; k < n; k++) {
                    const SimplifyierRef& r = refs[(size_t)va.tstart + k];
                    next[k] = r.next;
                    prev[k] = r.prev;
                    free[k] = !r.locked;
                }
                if (sections > 1) {
                    while ((int)i >= first[section + 1]) section++;
                    int least = first[section], most = least;
                    for (size_t k = 0; k < n; k++) {
                        least = std::min(least, std::min(next[k], prev[k]));
                        most = std::max(most, std::max(next[k], prev[k]));
                    }
                    inner[i] = least >= first[section] && most < first[section + 1];
                }
                // An edge to a neighbour above the vertex from its first place in the fan: its first
                // triangle going out to it, else its first coming in from it; taken when an
                // unlocked triangle holds it.
                const auto take = [&](size_t k, int b) {
                    bool unlocked = free[k] != 0;
                    for (size_t m = 0; m < n && !unlocked; m++) unlocked = free[m] && (next[m] == b || prev[m] == b);
                    if (!unlocked || vertices[(size_t)b].border != va.border) return;
                    SimplifyierCandidate c;
                    c.a = a;
                    c.b = b;
                    list.push_back(c);
                };
                for (size_t k = 0; k < n; k++) {
                    const int b = next[k];
                    if (b <= a) continue;
                    size_t m = 0;
                    while (m < k && next[m] != b) m++;
                    if (m == k) take(k, b);
                }
                for (size_t k = 0; k < n; k++) {
                    const int b = prev[k];
                    if (b <= a) continue;
                    size_t m = 0;
                    while (m < n && next[m] != b) m++;
                    if (m < n) continue;
                    m = 0;
                    while (m < k && prev[m] != b) m++;
                    if (m == k) take(k, b);
                }
                // The errors four by four as the list grows, while the ends' records are near.
                for (; errorsDone + 3 < list.size(); errorsDone += 4) four_errors(&list[errorsDone]);
            }
            for (; errorsDone + 1 < list.size(); errorsDone += 2) pair_errors(list[errorsDone], list[errorsDone + 1]);
            if (errorsDone < list.size()) {
                SimplifyierCandidate& c = list[errorsDone];
                c.error = (float)calculate_error(c.a, c.b, c.p);
            }
        });
        if (halted()) return;
        // The parts' lists stand one after the other in list order: part k's from at[k] on.
        const auto listOf = [&](int k) -> const std::vector<SimplifyierCandidate>& { return parts == 1 ? candidates : listed[(size_t)k]; };
        size_t at[9] = {0};
        for (int k = 0; k < parts; k++) at[k + 1] = at[k] + listOf(k).size();
        const size_t listedCount = at[parts];
        if (listedCount == 0) break;
        auto cheaper = [](const SimplifyierCandidate& x, const SimplifyierCandidate& y) {
            if (x.error != y.error) return x.error < y.error;
            if (x.a != y.a) return x.a < y.a;
            return x.b < y.b;
        };
        // A collapse takes two faces away (one on an open border).
        const size_t goal = (size_t)std::max(1, (triangle_count - deleted_triangles - target + 1) / 2);
        float limit = std::numeric_limits<float>::infinity();
        size_t within = listedCount;
        if (goal < listedCount) {
            // The goal's error from an evenly spaced sample of the errors (the limit is a reach
            // beyond that error anyway).
            const size_t step = std::max<size_t>(1, listedCount / 16384);
            const auto share = [&](int k, std::vector<float>& into) {
                const std::vector<SimplifyierCandidate>& list = listOf(k);
                for (size_t c = (at[k] + step - 1) / step * step; c < at[k + 1]; c += step) into.push_back(list[c - at[k]].error);
            };
            sample.clear();
            if (parts == 1) {
                share(0, sample);
            } else {
                // Each part's share taken on its own thread: read on the calling thread, the
                // other parts' lists came back from their processors' caches whole, for one
                // value of each candidate (below 32,768 candidates the sample is every error).
                samples.resize((size_t)parts);
                inParts((size_t)parts, parts, [&](size_t, size_t, int k) {
                    samples[(size_t)k].clear();
                    share(k, samples[(size_t)k]);
                });
                for (const std::vector<float>& part : samples) sample.insert(sample.end(), part.begin(), part.end());
            }
            const size_t middle = std::min(sample.size() - 1, goal / step);
            limit = (float)(reach * kthSmallest(sample, middle));
            std::vector<SimplifyierCandidate>& into = parts == 1 ? ordered : candidates;
            if (!grow(into, listedCount, [this] { return halted(); })) return;
            into.resize(listedCount);  // a longer list of an earlier pass leaves no stale tail
            // Those within reach by groups of error, in list order within a group; then the rest.
            // Each part's list counts its groups and places its candidates on its own thread: a
            // group's candidates of part k come after those of the parts before it, as in the
            // lists' order.
            size_t count[8][67];
            group.resize(listedCount);
            inParts((size_t)parts, parts, [&](size_t, size_t, int k) {
                size_t* n = count[k];
                std::fill(n, n + 67, (size_t)0);
                const SimplifyierCandidate* list = listOf(k).data();
                const size_t listed = listOf(k).size();
                unsigned char* g = &group[at[k]];
                const ErrorGroups groupOf(limit);
                for (size_t c = 0; c < listed; c++) {
                    const unsigned to = groupOf(list[c].error);
                    g[c] = (unsigned char)to;
                    n[to]++;
                }
            });
            size_t place = 0;
            for (int g = 0; g < 67; g++) {
                if (g == 66) within = place;
                for (int k = 0; k < parts; k++) {
                    const size_t n = count[k][g];
                    count[k][g] = place;
                    place += n;
                }
            }
            if (halted()) return;
            inParts((size_t)parts, parts, [&](size_t, size_t, int k) {
                size_t* to = count[k];
                const std::vector<SimplifyierCandidate>& list = listOf(k);
                const unsigned char* g = &group[at[k]];
                for (size_t c = 0; c < list.size(); c++) into[to[g[c]]++] = list[c];
            });
            if (parts == 1) candidates.swap(ordered);
        } else {
            if (parts > 1) {
                candidates.clear();
                for (const std::vector<SimplifyierCandidate>& list : listed) candidates.insert(candidates.end(), list.begin(), list.end());
            }
            if (!PolledSort(candidates.data(), candidates.size(), ordered, cheaper, [this] { return halted(); })) return;
        }
        bool restSorted = within == candidates.size();
        if (halted()) return;
        touched.assign(vertices.size(), 0);
        int collapses = 0;
        // Each check takes a stamp above those before it; the sections take theirs from ranges
        // of their own, one stamp a candidate.
        if ((long long)stamp + (long long)within + (long long)candidates.size() + 2 >= 0x7fffffffLL) {
            std::fill(mark.begin(), mark.end(), 0);
            stamp = 0;
        }
        if (sections > 1 && within > 0) {
            // The candidates within reach first by sections of the vertex numbers, on threads:
            // a section takes a collapse only when both ends and every vertex around them are
            // its own, so no section reads what another writes, and those it passes over go to
            // the whole list's walk below. Each section may take away its share of the faces
            // still to go, so they never overshoot the target together. The sections are cut by
            // the mesh's size alone: the faces do not depend on the processors.
            const long long remaining = (long long)triangle_count - deleted_triangles - target;
            // Each section's candidates, in list order: those whose ends see their own section
            // only. A collapse of the section merges two of its vertices whose neighbours are its
            // own, so such an end's neighbours stay its section's; no section reads what another
            // writes.
            for (int k = 0; k < sections; k++) sectionLists[(size_t)k].clear();
            for (size_t c = 0; c < within; c++) {
                const SimplifyierCandidate& e = candidates[c];
                if (inner[(size_t)e.a] && inner[(size_t)e.b]) sectionLists[(size_t)sectionOf((size_t)e.a)].push_back((uint32_t)c);
            }
            int stampAt[9];
            stampAt[0] = stamp;
            for (int k = 0; k < sections; k++) stampAt[k + 1] = stampAt[k] + (int)sectionLists[(size_t)k].size();
            int deletedIn[8] = {0}, collapsesIn[8] = {0};
            inParts((size_t)sections, sections, [&](size_t, size_t, int k) {
                const int lo = first[k], hi = first[k + 1];
                const long long share = remaining * (hi - lo) / (long long)nv;
                const std::vector<uint32_t>& list = sectionLists[(size_t)k];
                std::vector<SimplifyierRingFace> r0, r1;
                int now = stampAt[k], deleted = 0, done = 0;
                for (size_t n = 0; n < list.size(); n++) {
                    if (n % 4096 == 0 && halted()) return;
                    const size_t c = list[n];
                    const int i0 = candidates[c].a, i1 = candidates[c].b;
                    if (touched[(size_t)i0] || touched[(size_t)i1]) continue;
                    if (deleted + 2 > share) break;
                    const CVector p = candidates[c].p;
                    if (!may_collapse(i0, i1, p, r0, r1, ++now, done > 0, limit)) continue;
                    touched[(size_t)i0] = touched[(size_t)i1] = 1;
                    done++;
                    collapse(i0, i1, p, r0, r1, deleted);
                }
                deletedIn[k] = deleted;
                collapsesIn[k] = done;
            });
            if (halted()) return;
            stamp = stampAt[sections];
            for (int k = 0; k < sections; k++) {
                deleted_triangles += deletedIn[k];
                collapses += collapsesIn[k];
            }
        }
        for (size_t c = 0; c < candidates.size(); c++) {
            if (c % 4096 == 0 && halted()) return;
            if (triangle_count - deleted_triangles <= target) break;
            if (c == within) {
                // Past the pass's reach: go on only when it has done nothing, then up to the
                // pass's reach beyond the first collapse found.
                if (collapses > 0) break;
                // The list's old order is the merges' room.
                if (!restSorted && !PolledSort(candidates.data() + within, candidates.size() - within, ordered, cheaper,
                                               [this] { return halted(); }))
                    return;
                restSorted = true;
            }
            if (c > within && collapses > 0 && candidates[c].error > limit) break;
            const int i0 = candidates[c].a, i1 = candidates[c].b;
            if (touched[(size_t)i0] || touched[(size_t)i1]) continue;
            // The quadrics a collapse adds, asked for while the fans are gathered and checked.
            for (const int e : {i0, i1}) {
                const char* q = reinterpret_cast<const char*>(&quadrics[(size_t)e]);
                __builtin_prefetch(q);
                __builtin_prefetch(q + 64);
            }
            const CVector p = candidates[c].p;
            // What the quadric misses: a thin tip pulled in (its squared deviation against the
            // pass's limit of errors, which are sums of squared distances) waits for the limit to
            // reach it, unless nothing else may collapse.
            if (!may_collapse(i0, i1, p, ring0, ring1, ++stamp, collapses > 0, limit)) continue;
            touched[(size_t)i0] = touched[(size_t)i1] = 1;
            if (c >= within && collapses == 0) limit = (float)(reach * candidates[c].error);
            collapses++;
            collapse(i0, i1, p, ring0, ring1, deleted_triangles);
        }
        if (collapses == 0) break;  // no edge may collapse: the mesh allows no further reduction
    }
    if (halted()) return;
    compact_mesh();
}

CObject3D* Simplifyier::get()
{
    auto asked = [this] { return halted(); };
    std::vector<CVertex> out;
    std::vector<char> mapped;
    if (!grow(out, vertices.size(), asked) || !grow(mapped, vertices.size(), asked)) return nullptr;
    for (size_t i = 0; i < vertices.size(); i++) {
        if (i % STRETCH == 0 && halted()) return nullptr;
        CVertex& cv = out[i];
        clearVertex(cv);
        cv.Stok = vertices[i].p;
        std::memcpy(cv.Index, attributes[i].bones, sizeof cv.Index);
        for (int k = 0; k < 4; k++) cv.Weights[k] = attributes[i].colour[k];
    }
    std::vector<CFace> faces;
    if (!grow(faces, triangles.size(), asked)) return nullptr;
    for (size_t j = 0; j < triangles.size(); j++) {
        if (j % STRETCH == 0 && halted()) return nullptr;
        const SimplifyierTriangle& t = triangles[j];
        const SimplifyierCorners& k = corners[j];
        int corner[3];
        for (int c = 0; c < 3; c++) {
            int i = t.v[c];
            const CVector2 uv = k.uvs[c];
            if (mapped[(size_t)i] && std::sqrt(vdist2(out[(size_t)i].Map, uv)) > SMALLF2) {
                CVertex copy = out[(size_t)i];
                copy.tag = copy.tag2 = 0;
                out.push_back(copy);
                mapped.push_back(0);
                i = (int)out.size() - 1;
            }
            out[(size_t)i].Map = uv;
            mapped[(size_t)i] = 1;
            corner[c] = i;
        }
        CFace& f = faces[j];
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        f.Init(corner[0], corner[1], corner[2]);
        f.flag = k.reflection;
        f.nT = k.texture;
        f.nT2 = k.texture2;
        f.mp0 = k.uvs[0];
        f.mp1 = k.uvs[1];
        f.mp2 = k.uvs[2];
        f.f01 = f.f12 = f.f20 = -1;
    }
    if (halted()) return nullptr;
    CObject3D* o = new CObject3D;
    if (!out.empty() || !faces.empty()) {
        o->Init((int)(out.empty() ? 1 : out.size()), (int)faces.size());
        o->nVertices = (int)out.size();
        if (!out.empty()) std::memcpy(static_cast<void*>(o->Vertices), out.data(), sizeof(CVertex) * out.size());
        if (!faces.empty()) std::memcpy(static_cast<void*>(o->Faces), faces.data(), sizeof(CFace) * faces.size());
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

namespace {

// LinearMappingApprox with its weld asking `stop` (null: never asked); a stopped weld leaves the
// object as it is too.
void linearMappingApprox(CObject3D* object, bool (*stop)())
{
    const float tolerance = TabKeys[329] ? 4.0f * SMALLF3 : 0.5f * SMALLF2;
    CObject3D* W = ConvertLinear(object, SMALLF, tolerance, 1, stop);
    if (!W) return;
    std::swap(object->Vertices, W->Vertices);
    std::swap(object->nVertices, W->nVertices);
    std::swap(object->Faces, W->Faces);
    std::swap(object->nFaces, W->nFaces);
    std::swap(object->nKeys, W->nKeys);
    object->Keys.Swap(W->Keys);
    object->FreeMCV();
    object->NeighboursValid = 0;
    object->SetFaces();
    object->Modified = 1;
    ReleaseObject(W);
}

}  // namespace

void LinearMappingApprox(CObject3D* object) { linearMappingApprox(object, nullptr); }

namespace {

void carry(CObject3D* r, CObject3D* s)
{
    std::memcpy(r->Name, s->Name, sizeof r->Name);
    CarryRebuildSettings(r, s, CARRY_STATUS2);
    r->VertexBufferFlag = s->VertexBufferFlag;
    r->Mode = s->Mode;
}

// The faces' mapping from their vertices', in parts, asking the stop (when not null) every 65,536
// faces (on millions of faces the pass takes a tenth of a second): false once it answered true.
// Faces that the caches hold (below 32 MB of records) are written on the calling thread: the weld
// reads them all there next, and it took those written on another processor back from its cache
// line by line (a reduction of 10,000 faces on two processors whose caches lie far apart took 2 %
// longer).
bool faceMappingFromVertices(CObject3D* o, bool (*stop)())
{
    std::atomic<bool> stopped{false};
    const size_t n = (size_t)std::max(o->nFaces, 0);
    const int parts = n * sizeof(CFace) < ((size_t)32 << 20) ? 1 : partsFor(n);
    inParts(n, parts, [&](size_t begin, size_t end, int) {
        for (size_t j = begin; j < end; j++) {
            if (stop && ((j - begin) & 65535) == 0 && (stopped.load(std::memory_order_relaxed) || stop())) {
                stopped = true;
                return;
            }
            CFace& f = o->Faces[j];
            f.mp0 = o->Vertices[f.v0].Map;
            f.mp1 = o->Vertices[f.v1].Map;
            f.mp2 = o->Vertices[f.v2].Map;
        }
    });
    return !stopped;
}

bool asked(bool (*stop)()) { return stop && stop(); }

// Null and o released when the stop says so (its records behind the caller's return).
CObject3D* unlessStopped(CObject3D* o, bool (*stop)())
{
    if (!o || !asked(stop)) return o;
    FreeObjectLater(o);
    delete o;
    return nullptr;
}

// The weld's vertices and faces straight into the simplifier's arrays, as load reads them from
// the welded object's records: the weld writes no 108- and 144-byte records to be read back.
class IntoSimplifier final : public WeldReceiver {
public:
    explicit IntoSimplifier(Simplifyier& z) : z(z) {}
    // Room for every input face (the faces kept are known at the end: finish) and the vertices.
    bool room(int vertices, int faces) override
    {
        ReserveLarge(z.triangles, (size_t)faces);
        ReserveLarge(z.corners, (size_t)faces);
        ReserveLarge(z.vertices, (size_t)vertices);
        ReserveLarge(z.attributes, (size_t)vertices);
        ReserveLarge(z.refs, (size_t)faces * 3);
        const auto asked = [this] { return z.halted(); };
        return grow(z.vertices, (size_t)vertices, asked) && grow(z.attributes, (size_t)vertices, asked) &&
               grow(z.triangles, (size_t)faces, asked) && grow(z.corners, (size_t)faces, asked);
    }
    void faces(int first, const WeldedFace* f, int n) override
    {
        SimplifyierTriangle* const t = z.triangles.data() + first;
        SimplifyierCorners* const c = z.corners.data() + first;
        for (int k = 0; k < n; k++) {
            for (int j = 0; j < 3; j++) t[k].v[j] = f[k].v[j];
            for (int j = 0; j < 3; j++) c[k].uvs[j] = f[k].mp[j];
            c[k].texture = f[k].nT;
            c[k].texture2 = f[k].nT2;
            c[k].reflection = f[k].flag;
        }
    }
    void vertices(int first, const CObject3D* o, const int* input, int n) override
    {
        // The records lie apart (in the input's order): asked for some survivors ahead.
        constexpr int AHEAD = 16;
        for (int k = 0; k < n; k++) {
            if (k + AHEAD < n) {
                const char* r = reinterpret_cast<const char*>(&o->Vertices[input[k + AHEAD]]);
                __builtin_prefetch(r);
                __builtin_prefetch(r + sizeof(CVertex) - 1);
            }
            const CVertex& cv = o->Vertices[input[k]];
            z.vertices[(size_t)first + (size_t)k].p = cv.Stok;
            SimplifyierAttributes& a = z.attributes[(size_t)first + (size_t)k];
            std::memcpy(a.bones, cv.Index, sizeof a.bones);
            for (int c = 0; c < 4; c++) a.colour[c] = cv.Weights[c];
        }
    }
    // The faces kept, once the weld handed them on.
    void finish(int faces)
    {
        z.triangles.resize((size_t)faces);
        z.corners.resize((size_t)faces);
    }

private:
    Simplifyier& z;
};

// Weld, load, reduce to percent % and rebuild; null when the weld leaves no face, or once `stop`
// (null: never asked) says so.
CObject3D* reduce(CObject3D* s, int percent, int mode, float aggressiveness, bool (*stop)() = nullptr)
{
    // The passes' loops come a few hundred microseconds apart: their workers watch between them.
    const ParallelRun run;
    if (!faceMappingFromVertices(s, stop) || asked(stop)) return nullptr;
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    Simplifyier simplifier;
    simplifier.stop = stop;
    IntoSimplifier into(simplifier);
    const int welded = ConvertLinearInto(s, SMALLF, 100.0f, stop, into);
    CObject3D* W = nullptr;
    if (welded < 0) {
        W = unlessStopped(ConvertLinear(s, SMALLF, 100.0f, 1, stop), stop);
        if (!W) return nullptr;
        simplifier.load(W, mode);
    } else {
        if (welded == 0 || asked(stop)) {
            FreeLargeLater(simplifier.triangles);
            FreeLargeLater(simplifier.vertices);
            return nullptr;
        }
        into.finish(welded);
        simplifier.loaded(mode);
    }
    const int target = (int)((long long)percent * (long long)simplifier.triangles.size() / 100);
    if (!simplifier.halted()) simplifier.simplify_mesh(target, aggressiveness);
    CObject3D* R = simplifier.halted() ? nullptr : simplifier.get();
    if (!R && simplifier.halted()) {
        // Stopped: the arrays and the welded copy are freed behind the caller's return.
        FreeLargeLater(simplifier.triangles);
        FreeLargeLater(simplifier.vertices);
        FreeLargeLater(simplifier.refs);
        if (W) {
            FreeObjectLater(W);
            delete W;
        }
        return nullptr;
    }
    if (W) ReleaseObject(W);
    return unlessStopped(R, stop);
}

CObject3D* whole(CObject3D* s, int percent, int mode, float aggressiveness, bool (*stop)() = nullptr)
{
    CObject3D* R = reduce(s, percent, mode, aggressiveness, stop);
    if (!R) return nullptr;
    linearMappingApprox(R, stop);
    R = unlessStopped(R, stop);
    if (!R) return nullptr;
    carry(R, s);
    R->Modified = 1;
    return R;
}

// The selection variants that reduce the selected part through a whole-object front.
CObject3D* selected(CObject3D* s, int percent, CObject3D* (*front)(CObject3D*, int))
{
    if (s->nFaces == 0) {
        POK_INFO(SELECT_FACES_MESSAGE);
        return nullptr;
    }
    bool any = false;
    for (int j = 0; j < s->nFaces; j++) {
        s->Faces[j].tag = s->Faces[j].tag2;
        any = any || s->Faces[j].tag2 != 0;
    }
    CObject3D* U = s->DuplicateSelected2(0);
    if (!any) {
        POK_INFO(SELECT_FACES_MESSAGE);
        if (U) carry(U, s);
        return U;
    }
    CObject3D* S = s->DuplicateSelected2(1);
    if (!S) {
        POK_INFO(SELECT_FACES_MESSAGE);
        if (U) ReleaseObject(U);
        return s->Duplicate2();
    }
    CObject3D* R = front(S, percent);
    ReleaseObject(S);
    if (!R) return U;
    LinearMappingApprox(R);
    if (U) {
        U->Add(R);
        ReleaseObject(R);
        R = U;
    }
    carry(R, s);
    R->Modified = 1;
    return R;
}

}  // namespace

CObject3D* ReduceSimplyfier(CObject3D* object, int percent) { return whole(object, percent, 1, 7.0f); }
CObject3D* ReduceSimplyfierAgressive(CObject3D* object, int percent) { return whole(object, percent, 1, 10.0f); }
CObject3D* ReduceSimplyfierEdges(CObject3D* object, int percent) { return whole(object, percent, 0, 10.0f); }
CObject3D* ReduceSimplyfier(CObject3D* object, int percent, bool (*stop)()) { return whole(object, percent, 1, 7.0f, stop); }
CObject3D* ReduceSimplyfierEdges(CObject3D* object, int percent, bool (*stop)())
{
    return whole(object, percent, 0, 10.0f, stop);
}
CObject3D* ReduceSimplyfierSelect(CObject3D* object, int percent) { return selected(object, percent, ReduceSimplyfier); }
CObject3D* ReduceSimplyfierAggressiveSelect(CObject3D* object, int percent)
{
    return selected(object, percent, ReduceSimplyfierAgressive);
}

CObject3D* ReduceSimplyfierEdgesSelect(CObject3D* object, int percent)
{
    bool any = false;
    for (int j = 0; j < object->nFaces; j++) {
        object->Faces[j].tag = object->Faces[j].tag2;
        any = any || object->Faces[j].tag2 != 0;
    }
    CObject3D* U = object->DuplicateSelected2(0);
    // Every face selected takes the case of no selection (nothing to merge the reduction into).
    if (!any || !U) {
        POK_INFO(SELECT_FACES_MESSAGE);
        if (!U) return object->nFaces ? object->Duplicate2() : nullptr;
        LinearMappingApprox(U);
        carry(U, object);
        return U;
    }
    CObject3D* S = object->DuplicateSelected2(1);
    if (S) {
        CObject3D* R = reduce(S, percent, 0, 10.0f);
        ReleaseObject(S);
        if (R) {
            U->Add(R);
            ReleaseObject(R);
        }
    }
    LinearMappingApprox(U);
    carry(U, object);
    U->Modified = 1;
    return U;
}

CObject3D* ReduceSimplyfierAgressiveEdgesSelect(CObject3D* object, int percent)
{
    return Scene.FaceSelectionMode ? ReduceSimplyfierAggressiveSelect(object, percent) : ReduceSimplyfierEdges(object, percent);
}

CObject3D* ReduceSimplyfierAgressiveSelect(CObject3D* object, int percent)
{
    return Scene.FaceSelectionMode ? ReduceSimplyfierAggressiveSelect(object, percent) : ReduceSimplyfierAgressive(object, percent);
}
