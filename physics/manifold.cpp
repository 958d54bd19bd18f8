// Box manifolds. Separation s along a unit axis L is |d.L| minus the two boxes' reaches along L:
// s > 0 separates, s <= 0 overlaps by -s. The axis of least overlap gives the normal; a face axis
// is preferred to an edge axis, and a face of the first box to one of the second, unless the
// other overlaps clearly less, so that resting stacks keep one reference face.
#include "physics/manifold.h"

#include "mesh/vecops.h"

#include <immintrin.h>

#include <cmath>
#include <vector>

namespace {

float reach(const BoxShape& b, const CVector& L)
{
    return b.h[0] * f_abs(vdot(b.u[0], L)) + b.h[1] * f_abs(vdot(b.u[1], L)) + b.h[2] * f_abs(vdot(b.u[2], L));
}

// The largest overlap that still counts as touching when none was measured (rounding of flush
// faces): a thousandth of a millimetre at unit scale.
const float TOUCH = 1e-5f;

void add(ContactManifold& m, const CVector& p, float depth)
{
    if (m.count >= ContactManifold::MAX) return;
    m.point[m.count] = p;
    m.depth[m.count] = depth > 0.0f ? depth : 0.0f;
    m.count++;
}

// Clips the polygon `in` (n points) to the half space (p - o).s <= e; returns the new count.
int clip(const CVector* in, int n, const CVector& s, float e, CVector* out)
{
    int k = 0;
    for (int i = 0; i < n; i++) {
        const CVector& p = in[i];
        const CVector& q = in[(i + 1) % n];
        const float dp = vdot(p, s) - e, dq = vdot(q, s) - e;
        if (dp <= 0.0f) out[k++] = p;
        if ((dp < 0.0f && dq > 0.0f) || (dp > 0.0f && dq < 0.0f)) out[k++] = vadd(p, vscale(vsub(q, p), dp / (dp - dq)));
    }
    return k;
}

// The face of box b whose outward normal looks most against n: its four corners in order.
void incidentFace(const BoxShape& b, const CVector& n, CVector out[4])
{
    int m = 0;
    float best = -1.0f;
    for (int k = 0; k < 3; k++) {
        const float d = f_abs(vdot(b.u[k], n));
        if (d > best) {
            best = d;
            m = k;
        }
    }
    const float sign = vdot(b.u[m], n) > 0.0f ? -1.0f : 1.0f;
    const int j = (m + 1) % 3, k = (m + 2) % 3;
    const CVector c = vadd(b.c, vscale(b.u[m], sign * b.h[m]));
    const CVector a = vscale(b.u[j], b.h[j]), e = vscale(b.u[k], b.h[k]);
    out[0] = vadd(vadd(c, a), e);
    out[1] = vadd(vsub(c, a), e);
    out[2] = vsub(vsub(c, a), e);
    out[3] = vsub(vadd(c, a), e);
}

// Contacts of the face of box `ref` along axis i facing n (n points from ref toward the other box)
// with the incident face of `inc`; the manifold's normal points toward the first box, which is
// `ref` when refIsFirst.
void faceContacts(const BoxShape& ref, int i, const CVector& n, const BoxShape& inc, bool refIsFirst, ContactManifold& m)
{
    CVector poly[4], buf1[8], buf2[8];
    incidentFace(inc, n, poly);
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    int count = 4;
    const CVector* cur = poly;
    CVector* out = buf1;
    // The four side planes of the reference face: |(p - c).u_j| <= h_j, |(p - c).u_k| <= h_k.
    const struct {
        CVector s;
        float e;
    } planes[4] = {{ref.u[j], vdot(ref.c, ref.u[j]) + ref.h[j]},
                   {vscale(ref.u[j], -1.0f), -vdot(ref.c, ref.u[j]) + ref.h[j]},
                   {ref.u[k], vdot(ref.c, ref.u[k]) + ref.h[k]},
                   {vscale(ref.u[k], -1.0f), -vdot(ref.c, ref.u[k]) + ref.h[k]}};
    // Points on a side plane are kept: a tolerance scaled to the face lets flush borders count.
    const float tol = 1e-5f * (1.0f + ref.h[j] + ref.h[k]);
    for (int p = 0; p < 4 && count > 0; p++) {
        count = clip(cur, count, planes[p].s, planes[p].e + tol, out);
        cur = out;
        out = out == buf1 ? buf2 : buf1;
    }
    const float top = vdot(ref.c, n) + ref.h[i];
    m.normal = refIsFirst ? vscale(n, -1.0f) : n;
    for (int p = 0; p < count; p++) {
        const float depth = top - vdot(cur[p], n);
        if (depth < -TOUCH * (1.0f + ref.h[i])) continue;
        // Halfway between the incident point and the reference face.
        add(m, vadd(cur[p], vscale(n, 0.5f * depth)), depth);
    }
}

// The closest points of segments p + s d (|s| <= a) and q + t e (|t| <= b).
void closestOnSegments(const CVector& p, const CVector& d, float a, const CVector& q, const CVector& e, float b,
                       CVector& x, CVector& y)
{
    const CVector r = vsub(p, q);
    const float dd = vdot(d, e), rd = vdot(r, d), re = vdot(r, e);
    const float den = 1.0f - dd * dd;
    float s = den > 1e-8f ? (dd * re - rd) / den : 0.0f;
    s = s < -a ? -a : (s > a ? a : s);
    float t = re + dd * s;
    t = t < -b ? -b : (t > b ? b : t);
    s = vdot(vsub(vadd(q, vscale(e, t)), p), d);
    s = s < -a ? -a : (s > a ? a : s);
    x = vadd(p, vscale(d, s));
    y = vadd(q, vscale(e, t));
}

// The box's edge along axis i that reaches furthest along n: its centre.
CVector supportEdge(const BoxShape& b, int i, const CVector& n)
{
    CVector c = b.c;
    for (int k = 0; k < 3; k++) {
        if (k == i) continue;
        c = vadd(c, vscale(b.u[k], vdot(b.u[k], n) >= 0.0f ? b.h[k] : -b.h[k]));
    }
    return c;
}

struct Axis {
    float s = -1e30f;  // separation (<= 0: overlap)
    int kind = -1;     // 0 face of a, 1 face of b, 2 edge pair
    int i = 0, j = 0;
    CVector L;
};

// The separating-axis pass; false when an axis separates. The dot products of a's axes with b's
// are taken once for both boxes' face axes, and the nine edge axes four lanes at a time, each lane
// the same operations in the same order as one axis alone (so the same separations, bit for bit).
bool boxAxes(const BoxShape& a, const BoxShape& b, Axis& face, Axis& edge)
{
    const CVector d = vsub(b.c, a.c);
    float R[3][3];  // R[i][j] = b.u[j] . a.u[i]
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) R[i][j] = vdot(b.u[j], a.u[i]);
    Axis fa, fb;
    for (int i = 0; i < 3; i++) {
        const float rb = b.h[0] * f_abs(R[i][0]) + b.h[1] * f_abs(R[i][1]) + b.h[2] * f_abs(R[i][2]);
        const float s = f_abs(vdot(d, a.u[i])) - (a.h[i] + rb);
        if (s > 0.0f) return false;
        if (s > fa.s) fa = {s, 0, i, 0, a.u[i]};
    }
    for (int j = 0; j < 3; j++) {
        const float ra = a.h[0] * f_abs(R[0][j]) + a.h[1] * f_abs(R[1][j]) + a.h[2] * f_abs(R[2][j]);
        const float s = f_abs(vdot(d, b.u[j])) - (ra + b.h[j]);
        if (s > 0.0f) return false;
        if (s > fb.s) fb = {s, 1, j, 0, b.u[j]};
    }
    // Lane j of row i: the axis a.u[i] x b.u[j]; the fourth lane has b's axis 0, so no axis.
    const __m128 sign = _mm_set1_ps(-0.0f);
    auto lanes = [](float x, float y, float z) { return _mm_setr_ps(x, y, z, 0.0f); };
    const __m128 bx = lanes(b.u[0].x, b.u[1].x, b.u[2].x), by = lanes(b.u[0].y, b.u[1].y, b.u[2].y),
                 bz = lanes(b.u[0].z, b.u[1].z, b.u[2].z);
    auto along = [&](const CVector& u, __m128 Lx, __m128 Ly, __m128 Lz) {
        const __m128 t = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(u.x), Lx), _mm_mul_ps(_mm_set1_ps(u.y), Ly)),
                                    _mm_mul_ps(_mm_set1_ps(u.z), Lz));
        return _mm_andnot_ps(sign, t);
    };
    auto reach4 = [&](const BoxShape& q, __m128 Lx, __m128 Ly, __m128 Lz) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(q.h[0]), along(q.u[0], Lx, Ly, Lz)),
                                     _mm_mul_ps(_mm_set1_ps(q.h[1]), along(q.u[1], Lx, Ly, Lz))),
                          _mm_mul_ps(_mm_set1_ps(q.h[2]), along(q.u[2], Lx, Ly, Lz)));
    };
    alignas(16) float sep[3][4], lx[3][4], ly[3][4], lz[3][4];
    alignas(16) int axis[3][4];
    for (int i = 0; i < 3; i++) {
        const __m128 ax = _mm_set1_ps(a.u[i].x), ay = _mm_set1_ps(a.u[i].y), az = _mm_set1_ps(a.u[i].z);
        __m128 Lx = _mm_sub_ps(_mm_mul_ps(ay, bz), _mm_mul_ps(az, by));
        __m128 Ly = _mm_sub_ps(_mm_mul_ps(az, bx), _mm_mul_ps(ax, bz));
        __m128 Lz = _mm_sub_ps(_mm_mul_ps(ax, by), _mm_mul_ps(ay, bx));
        const __m128 l2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Lx, Lx), _mm_mul_ps(Ly, Ly)), _mm_mul_ps(Lz, Lz));
        // Parallel edges (l2 below 1e-6) have no axis of their own: the face axes cover them.
        _mm_store_si128((__m128i*)axis[i], _mm_castps_si128(_mm_cmpnlt_ps(l2, _mm_set1_ps(1e-6f))));
        const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(l2));
        Lx = _mm_mul_ps(Lx, inv);
        Ly = _mm_mul_ps(Ly, inv);
        Lz = _mm_mul_ps(Lz, inv);
        const __m128 s = _mm_sub_ps(along(d, Lx, Ly, Lz), _mm_add_ps(reach4(a, Lx, Ly, Lz), reach4(b, Lx, Ly, Lz)));
        _mm_store_ps(sep[i], s);
        _mm_store_ps(lx[i], Lx);
        _mm_store_ps(ly[i], Ly);
        _mm_store_ps(lz[i], Lz);
    }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            if (!axis[i][j]) continue;
            const float s = sep[i][j];
            if (s > 0.0f) return false;
            if (s > edge.s) edge = {s, 2, i, j, vmake(lx[i][j], ly[i][j], lz[i][j])};
        }
    // A face of b only when it overlaps clearly less than the best face of a.
    face = (fb.s > 0.98f * fa.s + 1e-4f) ? fb : fa;
    return true;
}

}  // namespace

bool BoxBoxApart(const BoxShape& a, const BoxShape& b)
{
    Axis face, edge;
    return !boxAxes(a, b, face, edge);
}

bool BoxBoxContacts(const BoxShape& a, const BoxShape& b, ContactManifold& m)
{
    m.count = 0;
    Axis face, edge;
    if (!boxAxes(a, b, face, edge)) return false;
    const CVector d = vsub(b.c, a.c);
    // An edge pair only when it overlaps clearly less than every face.
    if (edge.kind == 2 && edge.s > 0.95f * face.s + 1e-3f * (1.0f + a.h[0] + b.h[0])) {
        CVector n = vdot(edge.L, d) < 0.0f ? vscale(edge.L, -1.0f) : edge.L;  // from a toward b
        const CVector pa = supportEdge(a, edge.i, n);
        const CVector pb = supportEdge(b, edge.j, vscale(n, -1.0f));
        CVector x, y;
        closestOnSegments(pa, a.u[edge.i], a.h[edge.i], pb, b.u[edge.j], b.h[edge.j], x, y);
        m.normal = vscale(n, -1.0f);
        add(m, vscale(vadd(x, y), 0.5f), -edge.s);
        return true;
    }
    if (face.kind == 0) {
        const CVector n = vdot(a.u[face.i], d) < 0.0f ? vscale(a.u[face.i], -1.0f) : a.u[face.i];
        faceContacts(a, face.i, n, b, true, m);
    } else {
        const CVector n = vdot(b.u[face.i], d) > 0.0f ? vscale(b.u[face.i], -1.0f) : b.u[face.i];
        faceContacts(b, face.i, n, a, false, m);
    }
    if (m.count == 0) {
        // Overlapping boxes always touch somewhere: the deepest point of a along the normal.
        const CVector n = m.normal;  // toward a
        CVector p = a.c;
        for (int k = 0; k < 3; k++) p = vadd(p, vscale(a.u[k], vdot(a.u[k], n) > 0.0f ? -a.h[k] : a.h[k]));
        add(m, p, -face.s);
    }
    ReduceManifold(m, 4);
    return true;
}

bool BoxTriangleContacts(const BoxShape& a, const CVector v[3], const CVector& n, ContactManifold& m)
{
    m.count = 0;
    m.normal = n;
    const float plane = vdot(n, v[0]);
    // Wholly in front of the plane: apart; wholly behind it: beyond the face (a face holds what
    // reaches it from the front).
    const float along = vdot(n, a.c), r = reach(a, n);
    if (along - r > plane || along + r < plane) return false;
    CVector poly[4], buf1[8], buf2[8];
    incidentFace(a, n, poly);
    int count = 4;
    const CVector* cur = poly;
    CVector* out = buf1;
    // The triangle's side planes (points inside satisfy (p - Vk).((Vk+1 - Vk) x n) >= 0), with a
    // small tolerance so that a box over a shared edge is held by both faces.
    float size = 0.0f;
    for (int k = 0; k < 3; k++) size = std::fmax(size, std::sqrt(vdist2(v[k], v[(k + 1) % 3])));
    const float tol = 1e-5f * (1.0f + size);
    for (int k = 0; k < 3 && count > 0; k++) {
        const CVector s = vcross(vsub(v[(k + 1) % 3], v[k]), n);
        const float l = std::sqrt(s.Norme2());
        if (!(l > 0.0f)) return false;  // a degenerate triangle holds nothing
        const CVector inward = vscale(s, 1.0f / l);
        count = clip(cur, count, vscale(inward, -1.0f), -vdot(v[k], inward) + tol, out);
        cur = out;
        out = out == buf1 ? buf2 : buf1;
    }
    for (int p = 0; p < count; p++) {
        const float depth = plane - vdot(n, cur[p]);
        if (depth < -TOUCH * (1.0f + size)) continue;
        add(m, vadd(cur[p], vscale(n, 0.5f * depth)), depth);
    }
    ReduceManifold(m, 4);
    return m.count > 0;
}

bool BoxSphereContact(const BoxShape& a, const CVector& s, float r, ContactManifold& m)
{
    m.count = 0;
    const CVector d = vsub(s, a.c);
    float local[3], clamped[3];
    bool inside = true;
    for (int k = 0; k < 3; k++) {
        local[k] = vdot(d, a.u[k]);
        clamped[k] = local[k] < -a.h[k] ? -a.h[k] : (local[k] > a.h[k] ? a.h[k] : local[k]);
        if (clamped[k] != local[k]) inside = false;
    }
    CVector q = a.c;
    for (int k = 0; k < 3; k++) q = vadd(q, vscale(a.u[k], clamped[k]));
    if (!inside) {
        const CVector g = vsub(s, q);  // from the box toward the centre
        const float dist2 = g.Norme2();
        if (dist2 > r * r) return false;
        const float dist = std::sqrt(dist2);
        m.normal = dist > 0.0f ? vscale(g, -1.0f / dist) : vmake(0, 0, 0);
        add(m, q, r - dist);
        return true;
    }
    // The centre is inside: out through the nearest face.
    int best = 0;
    float least = 1e30f;
    for (int k = 0; k < 3; k++) {
        const float gap = a.h[k] - f_abs(local[k]);
        if (gap < least) {
            least = gap;
            best = k;
        }
    }
    const CVector out = vscale(a.u[best], local[best] < 0.0f ? -1.0f : 1.0f);  // from the box outward
    m.normal = vscale(out, -1.0f);
    add(m, vadd(s, vscale(out, least)), r + least);
    return true;
}

namespace {

CVector unit(const CVector& v)
{
    const float l2 = v.Norme2();
    return l2 > 0.0f ? vscale(v, 1.0f / std::sqrt(l2)) : v;
}

// Reach of a cylinder along the unit direction v: its cap's along the axis, its radius across.
float cylinderReach(const CylinderShape& s, const CVector& v)
{
    const float a = f_abs(vdot(s.u, v));
    const float b = 1.0f - a * a;
    return s.h * a + s.R * (b > 0.0f ? std::sqrt(b) : 0.0f);
}

// The unit part of d across the axis u, or false when d runs along it.
bool acrossUnit(const CVector& d, const CVector& u, CVector& out)
{
    const CVector x = vsub(d, vscale(u, vdot(d, u)));
    const float l2 = x.Norme2();
    if (!(l2 > 1e-12f)) return false;
    out = vscale(x, 1.0f / std::sqrt(l2));
    return true;
}

// What a cylinder presents along the unit direction o (pointing out of it): a cap disc when o
// runs along its axis, a side line when o lies across it, otherwise the rim point furthest along o.
struct CylinderFeature {
    enum Kind { POINT = 0, LINE = 1, DISC = 2 } kind;
    CVector p[2];     // the point; the line's two ends
    CVector centre;   // the disc's centre
    CVector w;        // the way across the axis toward o
};

const int DISC_SIDES = 12;

CylinderFeature cylinderFeature(const CylinderShape& s, const CVector& o)
{
    CylinderFeature f;
    const float a = vdot(s.u, o);
    const float sign = a < 0.0f ? -1.0f : 1.0f;
    const bool across = acrossUnit(o, s.u, f.w);
    if (!across) f.w.Base(s.u, 0), f.w = unit(f.w);
    if (f_abs(a) > 0.995f) {
        f.kind = CylinderFeature::DISC;
        f.centre = vadd(s.c, vscale(s.u, sign * s.h));
    } else if (f_abs(a) < 0.1f) {
        f.kind = CylinderFeature::LINE;
        const CVector side = vadd(s.c, vscale(f.w, s.R));
        f.p[0] = vadd(side, vscale(s.u, s.h));
        f.p[1] = vsub(side, vscale(s.u, s.h));
    } else {
        f.kind = CylinderFeature::POINT;
        f.p[0] = vadd(vadd(s.c, vscale(s.u, sign * s.h)), vscale(f.w, s.R));
    }
    return f;
}

// The corners of a disc (centre e, axis u, radius R) as a polygon of DISC_SIDES sides.
void discPolygon(const CVector& e, const CVector& u, float R, CVector* out)
{
    CVector b1, b2;
    b1.Base(u, 0);
    b1 = unit(b1);
    b2 = vcross(u, b1);
    for (int k = 0; k < DISC_SIDES; k++) {
        const float t = 6.28318531f * (float)k / (float)DISC_SIDES;
        out[k] = vadd(e, vadd(vscale(b1, R * std::cos(t)), vscale(b2, R * std::sin(t))));
    }
}

}  // namespace

bool CylinderCylinderContacts(const CylinderShape& a, const CylinderShape& b, ContactManifold& m)
{
    m.count = 0;
    const CVector d = vsub(a.c, b.c);
    struct Candidate {
        CVector v;
        float s;
        bool cap;
    };
    Candidate best{vmake(0, 0, 0), -1e30f, true}, bestCap{vmake(0, 0, 0), -1e30f, true};
    bool separated = false;
    auto test = [&](CVector v, bool cap) {
        const float l2 = v.Norme2();
        if (!(l2 > 1e-12f) || separated) return;
        v = vscale(v, 1.0f / std::sqrt(l2));
        const float s = f_abs(vdot(d, v)) - (cylinderReach(a, v) + cylinderReach(b, v));
        if (s > 0.0f) {
            separated = true;
            return;
        }
        if (vdot(d, v) < 0.0f) v = vscale(v, -1.0f);  // from b toward a
        Candidate& slot = cap ? bestCap : best;
        if (s > slot.s) slot = {v, s, cap};
    };
    test(a.u, true);
    test(b.u, true);
    // The closest points of the two axes' segments.
    CVector x, y;
    closestOnSegments(a.c, a.u, a.h, b.c, b.u, b.h, x, y);
    test(vsub(x, y), false);
    test(vcross(a.u, b.u), false);
    // The lines between the rims of each pair of caps, at the rim points nearest each other.
    for (float sa : {-1.0f, 1.0f})
        for (float sb : {-1.0f, 1.0f}) {
            const CVector E = vadd(a.c, vscale(a.u, sa * a.h)), F = vadd(b.c, vscale(b.u, sb * b.h));
            CVector ra, rb;
            if (!acrossUnit(vsub(F, E), a.u, ra)) continue;
            const CVector P = vadd(E, vscale(ra, a.R));
            if (!acrossUnit(vsub(P, F), b.u, rb)) continue;
            test(vsub(P, vadd(F, vscale(rb, b.R))), false);
        }
    if (separated) return false;
    // A cap axis unless another overlaps clearly less, so that stacked cylinders keep their discs.
    const float scale = 1.0f + std::fmax(a.R, b.R);
    const Candidate& axis = best.s > 0.95f * bestCap.s + 1e-3f * scale ? best : bestCap;
    const CVector n = axis.v;  // from b toward a
    m.normal = n;

    // The reference feature is the more face-like of the two (a's on a tie); its outward normal o
    // points toward the other body.
    const CylinderFeature fa = cylinderFeature(a, vscale(n, -1.0f)), fb = cylinderFeature(b, n);
    const bool refIsA = fa.kind >= fb.kind;
    const CylinderShape& rs = refIsA ? a : b;
    const CylinderFeature& rf = refIsA ? fa : fb;
    const CylinderFeature& inf = refIsA ? fb : fa;
    const CylinderShape& is = refIsA ? b : a;
    const CVector o = refIsA ? vscale(n, -1.0f) : n;
    const float top = rf.kind == CylinderFeature::DISC ? vdot(rf.centre, o) : vdot(rf.p[0], o);
    auto keep = [&](const CVector& X) {
        const float depth = top - vdot(X, o);
        if (depth < -TOUCH * scale) return;
        add(m, vadd(X, vscale(o, 0.5f * depth)), depth);
    };

    // The incident feature as a polygon (a disc's corners, a line's two ends, a point).
    CVector poly[DISC_SIDES], buf1[2 * DISC_SIDES + 4], buf2[2 * DISC_SIDES + 4];
    int count;
    if (inf.kind == CylinderFeature::DISC) {
        discPolygon(inf.centre, is.u, is.R, poly);
        count = DISC_SIDES;
    } else {
        poly[0] = inf.p[0];
        poly[1] = inf.p[1];
        count = inf.kind == CylinderFeature::LINE ? 2 : 1;
    }
    const float tol = 1e-5f * scale;
    const CVector* cur = poly;
    CVector* out = buf1;
    auto clipBy = [&](const CVector& sdir, float e) {
        if (count == 1) {
            if (vdot(cur[0], sdir) - e > 0.0f) count = 0;
            return;
        }
        if (count == 2) {
            // A segment: clipped without closing it into a polygon.
            const float d0 = vdot(cur[0], sdir) - e, d1 = vdot(cur[1], sdir) - e;
            if (d0 > 0.0f && d1 > 0.0f) {
                count = 0;
                return;
            }
            out[0] = cur[0];
            out[1] = cur[1];
            if (d0 > 0.0f) out[0] = vadd(cur[0], vscale(vsub(cur[1], cur[0]), d0 / (d0 - d1)));
            if (d1 > 0.0f) out[1] = vadd(cur[1], vscale(vsub(cur[0], cur[1]), d1 / (d1 - d0)));
            cur = out;
            out = out == buf1 ? buf2 : buf1;
            return;
        }
        count = clip(cur, count, sdir, e, out);
        cur = out;
        out = out == buf1 ? buf2 : buf1;
    };
    if (rf.kind == CylinderFeature::DISC) {
        // Within the reference disc: the half spaces of its polygon's sides.
        CVector ring[DISC_SIDES];
        discPolygon(rf.centre, rs.u, rs.R, ring);
        for (int k = 0; k < DISC_SIDES && count > 0; k++) {
            const CVector edge = vsub(ring[(k + 1) % DISC_SIDES], ring[k]);
            CVector outward = vcross(edge, rs.u);
            if (vdot(outward, vsub(ring[k], rf.centre)) < 0.0f) outward = vscale(outward, -1.0f);
            outward = unit(outward);
            clipBy(outward, vdot(ring[k], outward) + tol);
        }
    } else if (rf.kind == CylinderFeature::LINE) {
        // Within the slab between the ends of the reference side line.
        clipBy(rs.u, vdot(rs.c, rs.u) + rs.h + tol);
        clipBy(vscale(rs.u, -1.0f), -vdot(rs.c, rs.u) + rs.h + tol);
    }
    for (int k = 0; k < count; k++) keep(cur[k]);
    if (m.count == 0) {
        // Overlapping cylinders always touch somewhere: at the incident feature's deepest point.
        add(m, vadd(inf.p[0], vscale(o, -0.5f * axis.s)), -axis.s);
        if (inf.kind == CylinderFeature::DISC) m.point[0] = vadd(inf.centre, vscale(o, -0.5f * axis.s));
    }
    ReduceManifold(m, 4);
    return true;
}

int SpreadPoints(const CVector* p, const float* depth, int n, const CVector& normal, int keep, int* chosen)
{
    if (n <= keep) {
        for (int k = 0; k < n; k++) chosen[k] = k;
        return n;
    }
    std::vector<char> used((size_t)n, 0);
    int count = 0;
    auto take = [&](int k) {
        if (k < 0) return;
        chosen[count++] = k;
        used[(size_t)k] = 1;
    };
    auto best = [&](auto score) {
        int b = -1;
        float s = -1e30f;
        for (int k = 0; k < n; k++)
            if (!used[(size_t)k] && score(k) > s) {
                s = score(k);
                b = k;
            }
        return b;
    };
    int deepest = 0;
    for (int k = 1; k < n; k++)
        if (depth[k] > depth[deepest]) deepest = k;
    take(deepest);
    const CVector p0 = p[deepest];
    if (keep >= 2) take(best([&](int k) { return vdist2(p[k], p0); }));
    if (keep >= 3) {
        const CVector p1 = p[chosen[1]];
        auto side = [&](int k) { return vdot(vcross(vsub(p1, p0), vsub(p[k], p0)), normal); };
        const int k2 = best([&](int k) { return f_abs(side(k)); });
        take(k2);
        const float s2 = side(k2) < 0.0f ? -1.0f : 1.0f;
        // Then the widest on the other side of the first two (and, for more, the next widest).
        while (count < keep && count < n) take(best([&](int k) { return -s2 * side(k) + 1e-3f * vdist2(p[k], p[k2]); }));
    }
    return count;
}

void ReduceManifold(ContactManifold& m, int keep)
{
    if (m.count <= keep) return;
    int chosen[ContactManifold::MAX];
    const int n = SpreadPoints(m.point, m.depth, m.count, m.normal, keep, chosen);
    ContactManifold r;
    r.normal = m.normal;
    r.count = n;
    for (int k = 0; k < n; k++) {
        r.point[k] = m.point[chosen[k]];
        r.depth[k] = m.depth[chosen[k]];
    }
    m = r;
}
