#include "modelling/simplify.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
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
#include <cstring>
#include <limits>
#include <thread>

namespace {

const char* const SELECT_FACES_MESSAGE = "You must select faces in this edition mode.";

double quadricError(const double* q, double x, double y, double z)
{
    return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y + 2 * q[5] * y * z +
           2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
}

double det3(double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32, double a33)
{
    return a11 * a22 * a33 + a13 * a21 * a32 + a12 * a23 * a31 - a13 * a22 * a31 - a11 * a23 * a32 - a12 * a21 * a33;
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

// f(begin, end, part) over [0, n) cut into parts, on threads for a large n; joined before it
// returns. Each part writes only what its range owns, so the result does not depend on which
// thread ran first.
template <class F>
void inParts(size_t n, int parts, const F& f)
{
    if (parts <= 1) {
        f((size_t)0, n, 0);
        return;
    }
    std::vector<std::thread> threads;
    for (int k = 1; k < parts; k++) threads.emplace_back([&, k] { f(n * (size_t)k / (size_t)parts, n * (size_t)(k + 1) / (size_t)parts, k); });
    f((size_t)0, n / (size_t)parts, 0);
    for (std::thread& t : threads) t.join();
}

// Parts for n items: a thread per 100,000, at most 8.
int partsFor(size_t n)
{
    static const int processors = AllowedProcessors();
    return (int)std::max<size_t>(1, std::min<size_t>({n / 100000, (size_t)processors, 8}));
}

// Records a stretch between two asks of the stop: a few megabytes of the working arrays.
constexpr size_t STRETCH = 65536;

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
    vertices.clear();
    refs.clear();
    // Large pages for the arrays of a large mesh: their first touches, a page fault each, took a
    // fifth of a million-face reduction.
    ReserveLarge(triangles, (size_t)object->nFaces * 2);
    ReserveLarge(vertices, (size_t)object->nVertices * 2);
    ReserveLarge(refs, (size_t)object->nVertices * 16);
    auto asked = [this] { return halted(); };
    if (!grow(vertices, (size_t)object->nVertices, asked) || !grow(triangles, (size_t)object->nFaces, asked)) return;
    inParts(vertices.size(), partsFor(vertices.size()), [&](size_t begin, size_t end, int) {
        for (size_t i = begin; i < end; i++) {
            if ((i - begin) % STRETCH == 0 && halted()) return;
            const CVertex& cv = object->Vertices[i];
            SimplifyierVertex& v = vertices[i];
            std::memset(&v, 0, sizeof v);
            v.p = cv.Stok;
            std::memcpy(v.bones, cv.Index, sizeof v.bones);
            for (int k = 0; k < 4; k++) v.colour[k] = cv.Weights[k];
        }
    });
    if (halted()) return;
    inParts(triangles.size(), partsFor(triangles.size()), [&](size_t begin, size_t end, int) {
        for (size_t j = begin; j < end; j++) {
            if ((j - begin) % STRETCH == 0 && halted()) return;
            const CFace& f = object->Faces[j];
            SimplifyierTriangle& t = triangles[j];
            std::memset(&t, 0, sizeof t);
            t.v[0] = f.v0;
            t.v[1] = f.v1;
            t.v[2] = f.v2;
            t.n = f.Norm;
            t.uvs[0] = f.mp0;
            t.uvs[1] = f.mp1;
            t.uvs[2] = f.mp2;
            t.texture = f.nT;
            t.texture2 = f.nT2;
            t.reflection = f.flag;
        }
    });
    if (halted()) return;
    if (mode != 0) {
        build_refs();
        if (halted()) return;
        inParts(triangles.size(), partsFor(triangles.size()), [&](size_t begin, size_t end, int) {
            for (size_t i = begin; i < end; i++) {
                if ((i - begin) % STRETCH == 0 && halted()) return;
                triangles[i].locked = open_edges(i) ? 1 : 0;
            }
        });
        if (halted()) return;
    }
    mark.assign(vertices.size(), 0);
    stamp = 0;
}

double Simplifyier::calculate_error(int a, int b, CVector& point)
{
    const SimplifyierVertex &va = vertices[(size_t)a], &vb = vertices[(size_t)b];
    double q[10];
    for (int k = 0; k < 10; k++) q[k] = va.q[k] + vb.q[k];
    const bool border = (va.border & vb.border) != 0;
    const CVector p1 = va.p, p2 = vb.p, p3 = vscale(vadd(p1, p2), 0.5f);
    const double dx = (double)p2.x - p1.x, dy = (double)p2.y - p1.y, dz = (double)p2.z - p1.z;
    const double length2 = dx * dx + dy * dy + dz * dz;
    if (!border) {
        // The point where the quadric is smallest: A p = -(a14, a24, a34), by Cramer's rule, taken
        // when the system is well posed and the point stays within an edge length of the edge (a
        // nearly flat neighbourhood puts it anywhere along the surface: a spike).
        const double det = det3(q[0], q[1], q[2], q[1], q[4], q[5], q[2], q[5], q[7]);
        const double trace = q[0] + q[4] + q[7];
        if (trace > 0 && std::fabs(det) > 1e-12 * trace * trace * trace) {
            const double b0 = -q[3], b1 = -q[6], b2 = -q[8];
            const double x = det3(b0, q[1], q[2], b1, q[4], q[5], b2, q[5], q[7]) / det;
            const double y = det3(q[0], b0, q[2], q[1], b1, q[5], q[2], b2, q[7]) / det;
            const double z = det3(q[0], q[1], b0, q[1], q[4], b1, q[2], q[5], b2) / det;
            // Distance to the segment.
            double t = length2 > 0 ? ((x - p1.x) * dx + (y - p1.y) * dy + (z - p1.z) * dz) / length2 : 0;
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            const double ex = x - (p1.x + t * dx), ey = y - (p1.y + t * dy), ez = z - (p1.z + t * dz);
            if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && ex * ex + ey * ey + ez * ez <= length2) {
                point = vmake((float)x, (float)y, (float)z);
                const double e = quadricError(q, point.x, point.y, point.z);
                return e > 0 ? e : 0;
            }
        }
    }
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

bool Simplifyier::flipped(const CVector& p, int, int i1, SimplifyierVertex& v0, SimplifyierVertex&, std::vector<int>& deleted)
{
    for (int k = 0; k < v0.tcount; k++) {
        const SimplifyierRef& r = refs[(size_t)(v0.tstart + k)];
        const SimplifyierTriangle& t = triangles[(size_t)r.tid];
        if (t.deleted) continue;
        const int s = r.tvertex, id1 = t.v[(s + 1) % 3], id2 = t.v[(s + 2) % 3];
        if (id1 == i1 || id2 == i1) {
            deleted[(size_t)k] = 1;
            continue;
        }
        const CVector d1 = vsub(vertices[(size_t)id1].p, p), d2 = vsub(vertices[(size_t)id2].p, p);
        const double l1 = vdot(d1, d1), l2 = vdot(d2, d2), c = vdot(d1, d2);
        // A corner of a quarter of a degree or less, unless the face had it already: a face about
        // to vanish into a line. (A bound of a few degrees refused most collapses across the long
        // thin faces of CAD parts, and the reduction then took their features away instead.)
        if (c * c > 0.99998 * l1 * l2) {
            const CVector e1 = vsub(vertices[(size_t)id1].p, v0.p), e2 = vsub(vertices[(size_t)id2].p, v0.p);
            const double m1 = vdot(e1, e1), m2 = vdot(e2, e2), m = vdot(e1, e2);
            if (c * c * m1 * m2 > m * m * l1 * l2) return true;
        }
        // The face turned by more than about 84 degrees: folded, or not a number.
        const CVector n = vcross(d1, d2);
        const double along = vdot(n, t.n);
        deleted[(size_t)k] = 0;
        if (!(along > 0 && along * along >= 0.01 * ((double)n.x * n.x + (double)n.y * n.y + (double)n.z * n.z))) return true;
    }
    return false;
}

bool Simplifyier::keeps_manifold(int a, int b)
{
    const SimplifyierVertex &va = vertices[(size_t)a], &vb = vertices[(size_t)b];
    if (++stamp == 0x7fffffff) {
        std::fill(mark.begin(), mark.end(), 0);
        stamp = 1;
    }
    // The corners facing the edge, in the triangles holding both ends.
    int facing[2] = {-1, -1}, shared = 0, aliveA = 0;
    for (int k = 0; k < va.tcount; k++) {
        const SimplifyierRef& r = refs[(size_t)(va.tstart + k)];
        const SimplifyierTriangle& t = triangles[(size_t)r.tid];
        if (t.deleted) continue;
        aliveA++;
        const int s = r.tvertex, id1 = t.v[(s + 1) % 3], id2 = t.v[(s + 2) % 3];
        mark[(size_t)id1] = mark[(size_t)id2] = stamp;
        if (id1 == b || id2 == b) {
            if (shared == 2) return false;  // an edge of more than two faces
            facing[shared++] = id1 == b ? id2 : id1;
        }
    }
    if (shared == 0) return false;
    // An inner edge between two border vertices pinches the border into one point.
    if (shared == 2 && va.border && vb.border) return false;
    if (shared == 2 && facing[0] == facing[1]) return false;  // two faces on one corner: back to back already
    int aliveB = 0;
    for (int k = 0; k < vb.tcount; k++) {
        const SimplifyierRef& r = refs[(size_t)(vb.tstart + k)];
        const SimplifyierTriangle& t = triangles[(size_t)r.tid];
        if (t.deleted) continue;
        aliveB++;
        const int s = r.tvertex, id1 = t.v[(s + 1) % 3], id2 = t.v[(s + 2) % 3];
        if (id1 == a || id2 == a) continue;
        for (int v : {id1, id2}) {
            // A vertex that both ends see and that faces no triangle of the edge: the collapse
            // would give the edge to it four faces.
            if (mark[(size_t)v] == stamp && v != facing[0] && v != facing[1]) return false;
        }
        // Both facing corners in one triangle of b: with a triangle of a holding them too, the two
        // end up back to back.
        if (shared == 2 && ((id1 == facing[0] && id2 == facing[1]) || (id1 == facing[1] && id2 == facing[0]))) {
            for (int k2 = 0; k2 < va.tcount; k2++) {
                const SimplifyierRef& r2 = refs[(size_t)(va.tstart + k2)];
                const SimplifyierTriangle& t2 = triangles[(size_t)r2.tid];
                if (t2.deleted) continue;
                const int s2 = r2.tvertex, j1 = t2.v[(s2 + 1) % 3], j2 = t2.v[(s2 + 2) % 3];
                if ((j1 == facing[0] && j2 == facing[1]) || (j1 == facing[1] && j2 == facing[0])) return false;
            }
        }
    }
    // Nothing would be left around the merged vertex.
    return aliveA + aliveB - 2 * shared > 0;
}

double Simplifyier::deviation(int i0, int i1, const CVector& p, double enough)
{
    const CVector ends[2] = {vertices[(size_t)i0].p, vertices[(size_t)i1].p};
    double far[2] = {vdist2(ends[0], p), vdist2(ends[1], p)};
    for (int i : {i0, i1}) {
        const SimplifyierVertex& v = vertices[(size_t)i];
        for (int k = 0; k < v.tcount; k++) {
            const SimplifyierRef& r = refs[(size_t)(v.tstart + k)];
            const SimplifyierTriangle& t = triangles[(size_t)r.tid];
            if (t.deleted) continue;
            CVector c[3];
            bool both = false;
            for (int j = 0; j < 3; j++) {
                both = both || (t.v[j] != i && (t.v[j] == i0 || t.v[j] == i1));
                c[j] = t.v[j] == i0 || t.v[j] == i1 ? p : vertices[(size_t)t.v[j]].p;
            }
            if (both) continue;  // goes with the edge
            for (int e = 0; e < 2; e++)
                if (far[e] > enough) far[e] = std::min(far[e], (double)vdist2(ends[e], vclosest(ends[e], c[0], c[1], c[2])));
            if (far[0] <= enough && far[1] <= enough) return std::max(far[0], far[1]);
        }
    }
    return std::max(far[0], far[1]);
}

void Simplifyier::update_uvs(int, const SimplifyierVertex& v, const CVector& p, std::vector<int>& deleted)
{
    for (int k = 0; k < v.tcount; k++) {
        const SimplifyierRef& r = refs[(size_t)(v.tstart + k)];
        SimplifyierTriangle& t = triangles[(size_t)r.tid];
        if (t.deleted || deleted[(size_t)k]) continue;
        const CVector w = barycentric(p, vertices[(size_t)t.v[0]].p, vertices[(size_t)t.v[1]].p, vertices[(size_t)t.v[2]].p);
        CVector2 uv;
        uv.Init(w.x * t.uvs[0].x + w.y * t.uvs[1].x + w.z * t.uvs[2].x, w.x * t.uvs[0].y + w.y * t.uvs[1].y + w.z * t.uvs[2].y);
        // A face of no area has no barycentric coordinates: its corner keeps its mapping.
        if (std::isfinite(uv.x) && std::isfinite(uv.y)) t.uvs[r.tvertex] = uv;
    }
}

void Simplifyier::update_triangles(int i0, SimplifyierVertex& v, std::vector<int>& deleted, int& deleted_triangles)
{
    for (int k = 0; k < v.tcount; k++) {
        const SimplifyierRef r = refs[(size_t)(v.tstart + k)];
        SimplifyierTriangle& t = triangles[(size_t)r.tid];
        if (t.deleted) continue;
        if (deleted[(size_t)k]) {
            t.deleted = 1;
            deleted_triangles++;
            continue;
        }
        t.v[r.tvertex] = i0;
        t.dirty = 1;
        double n[3];
        normalOf(vertices[(size_t)t.v[0]].p, vertices[(size_t)t.v[1]].p, vertices[(size_t)t.v[2]].p, n);
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (l > 0) t.n = vmake((float)(n[0] / l), (float)(n[1] / l), (float)(n[2] / l));
        refs.push_back(r);
    }
}

void Simplifyier::build_refs()
{
    // Counted and placed in compact arrays of their own: the counts scattered into the vertex
    // records (two cache lines each) cost a miss a corner.
    const size_t nv = vertices.size();
    std::vector<int> at(nv + 1, 0);
    for (const SimplifyierTriangle& t : triangles)
        for (int j = 0; j < 3; j++) at[(size_t)t.v[j] + 1]++;
    if (halted()) return;
    for (size_t i = 0; i < nv; i++) at[i + 1] += at[i];
    for (size_t i = 0; i < nv; i++) {
        vertices[i].tstart = at[i];
        vertices[i].tcount = at[i + 1] - at[i];
    }
    if (refs.size() > triangles.size() * 3) refs.resize(triangles.size() * 3);
    if (!grow(refs, triangles.size() * 3, [this] { return halted(); })) return;
    for (size_t i = 0; i < triangles.size(); i++) {
        if (i % STRETCH == 0 && halted()) return;
        const SimplifyierTriangle& t = triangles[i];
        for (int j = 0; j < 3; j++) refs[(size_t)at[(size_t)t.v[j]]++] = SimplifyierRef{(int)i, j};
    }
}

unsigned Simplifyier::open_edges(size_t i) const
{
    const SimplifyierTriangle& t = triangles[i];
    unsigned open = 0;
    for (int j = 0; j < 3; j++) {
        const int a = t.v[j], b = t.v[(j + 1) % 3];
        const SimplifyierVertex& va = vertices[(size_t)a];
        bool shared = false;
        for (int k = 0; k < va.tcount && !shared; k++) {
            const SimplifyierRef& r = refs[(size_t)(va.tstart + k)];
            if ((size_t)r.tid == i) continue;
            const SimplifyierTriangle& u = triangles[(size_t)r.tid];
            shared = !u.deleted && (u.v[(r.tvertex + 1) % 3] == b || u.v[(r.tvertex + 2) % 3] == b);
        }
        if (!shared) open |= 1u << j;
    }
    return open;
}

void Simplifyier::update_mesh(int pass)
{
    if (pass > 0) {
        size_t dst = 0;
        for (size_t i = 0; i < triangles.size(); i++)
            if (!triangles[i].deleted) triangles[dst++] = triangles[i];
        triangles.resize(dst);
    }
    if (halted()) return;
    build_refs();
    if (pass != 0 || halted()) return;
    // Quadrics in double: the planes of a dense smooth mesh differ in the last bits of a float,
    // and a single-precision solve put collapsed vertices far off the surface. Each face's plane
    // counts once, whatever its area (weighed by area, small faces at thin features were cheap to
    // take away).
    // Each triangle's plane, then each vertex's sum over its triangles in their order.
    std::vector<double> planes;
    LeftoversIfStopped later([this] { return stopped.load(std::memory_order_relaxed); }, [&planes] { FreeLargeLater(planes); });
    if (!grow(planes, triangles.size() * 4, [this] { return halted(); })) return;
    inParts(triangles.size(), partsFor(triangles.size()), [&](size_t begin, size_t end, int) {
        for (size_t i = begin; i < end; i++) {
            if ((i - begin) % STRETCH == 0 && halted()) return;
            SimplifyierTriangle& t = triangles[i];
            const CVector p0 = vertices[(size_t)t.v[0]].p, p1 = vertices[(size_t)t.v[1]].p, p2 = vertices[(size_t)t.v[2]].p;
            double n[3];
            normalOf(p0, p1, p2, n);
            const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            double* plane = &planes[4 * i];
            if (!(l > 0)) {
                plane[0] = plane[1] = plane[2] = plane[3] = 0;
                continue;
            }
            for (int k = 0; k < 3; k++) plane[k] = n[k] / l;
            plane[3] = -(plane[0] * p0.x + plane[1] * p0.y + plane[2] * p0.z);
            t.n = vmake((float)plane[0], (float)plane[1], (float)plane[2]);
        }
    });
    if (halted()) return;
    inParts(vertices.size(), partsFor(vertices.size()), [&](size_t begin, size_t end, int) {
        for (size_t i = begin; i < end; i++) {
            if ((i - begin) % STRETCH == 0 && halted()) return;
            SimplifyierVertex& v = vertices[i];
            std::memset(v.q, 0, sizeof v.q);
            v.border = 0;
            for (int k = 0; k < v.tcount; k++) {
                const double* plane = &planes[4 * (size_t)refs[(size_t)(v.tstart + k)].tid];
                if (plane[0] != 0 || plane[1] != 0 || plane[2] != 0) addPlane(v.q, plane[0], plane[1], plane[2], plane[3], 1.0);
            }
        }
    });
    if (halted()) return;
    std::vector<unsigned char> open(triangles.size());
    inParts(triangles.size(), partsFor(triangles.size()), [&](size_t begin, size_t end, int) {
        for (size_t i = begin; i < end; i++) {
            if ((i - begin) % STRETCH == 0 && halted()) return;
            open[i] = (unsigned char)open_edges(i);
        }
    });
    if (halted()) return;
    // The ends of an open edge (one that a single triangle holds) are on the border, and planes
    // through the edge, square to its face, hold the border's line.
    for (size_t i = 0; i < triangles.size(); i++) {
        if (!open[i]) continue;
        const SimplifyierTriangle& t = triangles[i];
        for (int j = 0; j < 3; j++) {
            if (!(open[i] >> j & 1)) continue;
            const int a = t.v[j], b = t.v[(j + 1) % 3];
            vertices[(size_t)a].border = vertices[(size_t)b].border = 1;
            const CVector pa = vertices[(size_t)a].p, pb = vertices[(size_t)b].p;
            const double e[3] = {(double)pb.x - pa.x, (double)pb.y - pa.y, (double)pb.z - pa.z};
            double m[3] = {e[1] * t.n.z - e[2] * t.n.y, e[2] * t.n.x - e[0] * t.n.z, e[0] * t.n.y - e[1] * t.n.x};
            const double l = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            if (!(l > 0)) continue;
            m[0] /= l;
            m[1] /= l;
            m[2] /= l;
            const double d = -(m[0] * pa.x + m[1] * pa.y + m[2] * pa.z);
            addPlane(vertices[(size_t)a].q, m[0], m[1], m[2], d, BORDER_PLANE_WEIGHT);
            addPlane(vertices[(size_t)b].q, m[0], m[1], m[2], d, BORDER_PLANE_WEIGHT);
        }
    }
}

void Simplifyier::compact_mesh()
{
    for (SimplifyierVertex& v : vertices) v.tcount = 0;
    size_t dst = 0;
    for (size_t i = 0; i < triangles.size(); i++) {
        if (triangles[i].deleted) continue;
        triangles[dst++] = triangles[i];
        for (int j = 0; j < 3; j++) vertices[(size_t)triangles[i].v[j]].tcount = 1;
    }
    triangles.resize(dst);
    dst = 0;
    for (size_t i = 0; i < vertices.size(); i++) {
        if (!vertices[i].tcount) continue;
        vertices[i].tstart = (int)dst;
        vertices[dst].p = vertices[i].p;
        std::memcpy(vertices[dst].bones, vertices[i].bones, sizeof vertices[dst].bones);
        std::memcpy(vertices[dst].colour, vertices[i].colour, sizeof vertices[dst].colour);
        dst++;
    }
    for (SimplifyierTriangle& t : triangles)
        for (int j = 0; j < 3; j++) t.v[j] = vertices[(size_t)t.v[j]].tstart;
    vertices.resize(dst);
}

namespace {

// Errors grouped in quarter octaves below the pass's limit (those far below it share the first
// group): candidates of one group are taken in the order they were listed (by triangle, so
// neighbours come together in memory) instead of being sorted one by one.
unsigned errorGroup(float error, float limit)
{
    const float low = limit * (1.0f / 65536.0f);
    if (!(error > low)) return 0;
    uint32_t e, l;
    std::memcpy(&e, &error, 4);
    std::memcpy(&l, &low, 4);
    return std::min<unsigned>(1 + ((e - l) >> 21), 65);
}

}  // namespace

void Simplifyier::simplify_mesh(int target, float aggressiveness)
{
    for (SimplifyierTriangle& t : triangles) t.deleted = 0;
    int deleted_triangles = 0;
    std::vector<int> deleted0, deleted1;
    std::vector<SimplifyierCandidate> candidates, ordered;
    ReserveLarge(candidates, triangles.size() * 3 / 2 + 16);
    ReserveLarge(ordered, triangles.size() * 3 / 2 + 16);
    std::vector<std::vector<SimplifyierCandidate>> listed;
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
        for (SimplifyierTriangle& t : triangles) t.dirty = 0;
        // Every edge of a triangle that is not locked, once, with its error and point.
        const int parts = partsFor(triangles.size());
        listed.resize((size_t)parts);
        inParts(triangles.size(), parts, [&](size_t begin, size_t end, int part) {
            std::vector<SimplifyierCandidate>& list = listed[(size_t)part];
            list.clear();
            if (list.capacity() == 0) ReserveLarge(list, (end - begin) * 3 / 2 + 16);
            for (size_t i = begin; i < end; i++) {
                if ((i - begin) % STRETCH == 0 && halted()) return;
                const SimplifyierTriangle& t = triangles[i];
                if (t.locked) continue;
                for (int j = 0; j < 3; j++) {
                    const int a = t.v[j], b = t.v[(j + 1) % 3];
                    if (vertices[(size_t)a].border != vertices[(size_t)b].border) continue;
                    if (a > b) {
                        // Taken from the other triangle of the edge, unless that one is locked.
                        const SimplifyierVertex& va = vertices[(size_t)a];
                        bool other = false;
                        for (int k = 0; k < va.tcount && !other; k++) {
                            const SimplifyierRef& r = refs[(size_t)(va.tstart + k)];
                            if ((size_t)r.tid == i) continue;
                            const SimplifyierTriangle& u = triangles[(size_t)r.tid];
                            other = !u.locked && u.v[(r.tvertex + 2) % 3] == b;
                        }
                        if (other) continue;
                    }
                    SimplifyierCandidate c;
                    c.a = a;
                    c.b = b;
                    c.error = (float)calculate_error(a, b, c.p);
                    list.push_back(c);
                }
            }
        });
        if (halted()) return;
        candidates.clear();
        for (const std::vector<SimplifyierCandidate>& list : listed) {
            if (halted()) return;
            candidates.insert(candidates.end(), list.begin(), list.end());
        }
        if (candidates.empty()) break;
        auto cheaper = [](const SimplifyierCandidate& x, const SimplifyierCandidate& y) {
            if (x.error != y.error) return x.error < y.error;
            if (x.a != y.a) return x.a < y.a;
            return x.b < y.b;
        };
        // A collapse takes two faces away (one on an open border).
        const size_t goal = (size_t)std::max(1, (triangle_count - deleted_triangles - target + 1) / 2);
        float limit = std::numeric_limits<float>::infinity();
        size_t within = candidates.size();
        if (goal < candidates.size()) {
            // The goal's error from a copy, so the list keeps its order; of a long list, from an
            // evenly spaced sample of it (the limit is a reach beyond that error anyway).
            const size_t step = std::max<size_t>(1, candidates.size() / 65536);
            ordered.clear();
            for (size_t c = 0; c < candidates.size(); c += step) ordered.push_back(candidates[c]);
            const size_t at = std::min(ordered.size() - 1, goal / step);
            std::nth_element(ordered.begin(), ordered.begin() + (long)at, ordered.end(), cheaper);
            limit = (float)(reach * ordered[at].error);
            if (!grow(ordered, candidates.size(), [this] { return halted(); })) return;
            // Those within reach by groups of error, in list order within a group; then the rest.
            size_t count[67] = {0};
            within = 0;
            for (const SimplifyierCandidate& c : candidates)
                if (c.error <= limit) {
                    count[errorGroup(c.error, limit) + 1]++;
                    within++;
                }
            for (int g = 1; g < 67; g++) count[g] += count[g - 1];
            if (halted()) return;
            size_t rest = within;
            for (const SimplifyierCandidate& c : candidates) {
                if (c.error <= limit) ordered[count[errorGroup(c.error, limit)]++] = c;
                else ordered[rest++] = c;
            }
            candidates.swap(ordered);
        } else if (!PolledSort(candidates.data(), candidates.size(), ordered, cheaper, [this] { return halted(); })) {
            return;
        }
        bool restSorted = within == candidates.size();
        if (halted()) return;
        touched.assign(vertices.size(), 0);
        int collapses = 0;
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
            SimplifyierVertex &v0 = vertices[(size_t)i0], &v1 = vertices[(size_t)i1];
            if (!keeps_manifold(i0, i1)) continue;
            const CVector p = candidates[c].p;
            deleted0.assign((size_t)v0.tcount, 0);
            deleted1.assign((size_t)v1.tcount, 0);
            if (flipped(p, i0, i1, v0, v1, deleted0) || flipped(p, i1, i0, v1, v0, deleted1)) continue;
            // What the quadric misses: a thin tip pulled in (its squared deviation against the
            // pass's limit of errors, which are sums of squared distances) waits for the limit to
            // reach it, unless nothing else may collapse.
            if (collapses > 0 && deviation(i0, i1, p, limit) > limit) continue;
            touched[(size_t)i0] = touched[(size_t)i1] = 1;
            if (c >= within && collapses == 0) limit = (float)(reach * candidates[c].error);
            collapses++;
            update_uvs(i0, v0, p, deleted0);
            update_uvs(i0, v1, p, deleted1);
            v0.p = p;
            for (int k = 0; k < 10; k++) v0.q[k] += v1.q[k];
            const int tstart = (int)refs.size();
            update_triangles(i0, v0, deleted0, deleted_triangles);
            update_triangles(i0, v1, deleted1, deleted_triangles);
            const int tcount = (int)refs.size() - tstart;
            if (tcount <= v0.tcount) {
                if (tcount)
                    std::memmove(&refs[(size_t)v0.tstart], &refs[(size_t)tstart], sizeof(SimplifyierRef) * (size_t)tcount);
            } else {
                v0.tstart = tstart;
            }
            v0.tcount = tcount;
            v1.tcount = 0;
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
        std::memcpy(cv.Index, vertices[i].bones, sizeof cv.Index);
        for (int k = 0; k < 4; k++) cv.Weights[k] = vertices[i].colour[k];
    }
    std::vector<CFace> faces;
    if (!grow(faces, triangles.size(), asked)) return nullptr;
    for (size_t j = 0; j < triangles.size(); j++) {
        if (j % STRETCH == 0 && halted()) return nullptr;
        const SimplifyierTriangle& t = triangles[j];
        int corner[3];
        for (int c = 0; c < 3; c++) {
            int i = t.v[c];
            const CVector2 uv = t.uvs[c];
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
        f.flag = t.reflection;
        f.nT = t.texture;
        f.nT2 = t.texture2;
        f.mp0 = t.uvs[0];
        f.mp1 = t.uvs[1];
        f.mp2 = t.uvs[2];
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

// The faces' mapping from their vertices', asking the stop (when not null) every 65,536 faces (on
// millions of faces the pass takes a tenth of a second): false once it answered true.
bool faceMappingFromVertices(CObject3D* o, bool (*stop)())
{
    for (int j = 0; j < o->nFaces; j++) {
        if (stop && (j & 65535) == 0 && stop()) return false;
        CFace& f = o->Faces[j];
        f.mp0 = o->Vertices[f.v0].Map;
        f.mp1 = o->Vertices[f.v1].Map;
        f.mp2 = o->Vertices[f.v2].Map;
    }
    return true;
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

// Weld, load, reduce to percent % and rebuild; null when the weld leaves no face, or once `stop`
// (null: never asked) says so.
CObject3D* reduce(CObject3D* s, int percent, int mode, float aggressiveness, bool (*stop)() = nullptr)
{
    if (!faceMappingFromVertices(s, stop) || asked(stop)) return nullptr;
    CObject3D* W = unlessStopped(ConvertLinear(s, SMALLF, 100.0f, 1, stop), stop);
    if (!W) return nullptr;
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    Simplifyier simplifier;
    simplifier.stop = stop;
    simplifier.load(W, mode);
    const int target = (int)((long long)percent * W->nFaces / 100);
    if (!simplifier.halted()) simplifier.simplify_mesh(target, aggressiveness);
    CObject3D* R = simplifier.halted() ? nullptr : simplifier.get();
    if (!R && simplifier.halted()) {
        // Stopped: the arrays and the welded copy are freed behind the caller's return.
        FreeLargeLater(simplifier.triangles);
        FreeLargeLater(simplifier.vertices);
        FreeLargeLater(simplifier.refs);
        FreeObjectLater(W);
        delete W;
        return nullptr;
    }
    ReleaseObject(W);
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
