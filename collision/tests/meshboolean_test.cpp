// Whole-mesh booleans checked by properties over random operands: closed results, volumes that
// match the operands' (boxes exactly, convex solids against an independent clipping of the
// polyhedron), only used vertices, and results that do not depend on the number of threads.
#include "cmake/test_paths.h"
#include "collision/bspvolumic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mesh/tests/cgalmeshes.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/vecops.h"

namespace {

const int kScale = KESTOMAR_SANITIZED ? 4 : 1;  // fewer cases under the sanitizers

using P3 = std::array<double, 3>;

double signedVolume(const CObject3D* o)
{
    double v = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
        v -= ((double)a.x * ((double)b.y * c.z - (double)b.z * c.y) + (double)a.y * ((double)b.z * c.x - (double)b.x * c.z) +
              (double)a.z * ((double)b.x * c.y - (double)b.y * c.x)) / 6.0;
    }
    return v;
}

// Directed edges (by vertex index) without their reverse as often.
int openEdges(const CObject3D* o)
{
    std::map<std::pair<int, int>, int> count;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        int v[3] = {f.v0, f.v1, f.v2};
        for (int e = 0; e < 3; e++) count[{v[e], v[(e + 1) % 3]}]++;
    }
    int open = 0;
    for (auto& kv : count) {
        auto rev = count.find({kv.first.second, kv.first.first});
        if (rev == count.end() || rev->second != kv.second) open++;
    }
    return open;
}

bool allVerticesUsed(const CObject3D* o)
{
    std::vector<char> used(o->nVertices, 0);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        for (int v : {f.v0, f.v1, f.v2}) {
            if (v < 0 || v >= o->nVertices) return false;
            used[v] = 1;
        }
    }
    return std::all_of(used.begin(), used.end(), [](char c) { return c != 0; });
}

CObject3D* orientOutward(CObject3D* o)
{
    if (signedVolume(o) < 0) o->InverseOrientation(1);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->CalculateNormals(-1);
    return o;
}

CObject3D* box(P3 mn, P3 mx)
{
    CObject3D* o = new CObject3D;
    o->CubeWorld((float)mn[0], (float)mn[1], (float)mn[2], (float)mx[0], (float)mx[1], (float)mx[2]);
    return orientOutward(o);
}

// A convex solid turned by an uneven rotation and moved to c.
CObject3D* placed(CObject3D* o, P3 c, float rx, float ry, float rz)
{
    CMatrix M;
    M.Id();
    M.RotationDegre(rx, ry, rz);
    for (int i = 0; i < o->nVertices; i++)
        o->Vertices[i].Stok = vadd(vmulPoint(o->Vertices[i].Stok, M), vmake((float)c[0], (float)c[1], (float)c[2]));
    return orientOutward(o);
}

// A half-space n . x + d <= 0.
struct Plane {
    P3 n;
    double d;
};

double dot3(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
P3 cross3(const P3& a, const P3& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

std::vector<Plane> boxPlanes(P3 mn, P3 mx)
{
    std::vector<Plane> p;
    for (int k = 0; k < 3; k++) {
        P3 n = {0, 0, 0};
        n[k] = 1;
        p.push_back({n, -mx[k]});
        n[k] = -1;
        p.push_back({n, mn[k]});
    }
    return p;
}

// The outward face planes of a convex closed mesh (normal (v2 - v0) x (v1 - v0)).
std::vector<Plane> facePlanes(const CObject3D* o)
{
    std::vector<Plane> p;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
        P3 A = {a.x, a.y, a.z}, B = {b.x, b.y, b.z}, C = {c.x, c.y, c.z};
        P3 n = cross3({C[0] - A[0], C[1] - A[1], C[2] - A[2]}, {B[0] - A[0], B[1] - A[1], B[2] - A[2]});
        double l = std::sqrt(dot3(n, n));
        if (l < 1e-12) continue;
        n = {n[0] / l, n[1] / l, n[2] / l};
        Plane q = {n, -dot3(n, A)};
        // The two triangles of a flat quad give one plane.
        bool seen = false;
        for (const Plane& e : p)
            seen = seen || (std::fabs(e.d - q.d) < 1e-6 && std::fabs(dot3(e.n, q.n) - 1) < 1e-9);
        if (!seen) p.push_back(q);
    }
    return p;
}

// Volume of a convex closed mesh clipped by half-spaces, computed apart from the booleans: every
// face polygon is clipped by each plane in turn, and each plane's cap is the convex hull of the
// points the clipping made on it.
double clippedVolume(const CObject3D* o, const std::vector<Plane>& planes)
{
    std::vector<std::vector<P3>> polys;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        std::vector<P3> p;
        for (int v : {f.v0, f.v1, f.v2}) {
            const CVector& s = o->Vertices[v].Stok;
            p.push_back({s.x, s.y, s.z});
        }
        polys.push_back(p);
    }
    std::vector<double> dist;
    for (const Plane& pl : planes) {
        std::vector<std::vector<P3>> next;
        next.reserve(polys.size() + 1);
        std::vector<P3> capPts;
        for (auto& p : polys) {
            dist.resize(p.size());
            bool beyond = false;  // a polygon wholly inside adds no cap point
            for (size_t i = 0; i < p.size(); i++) {
                dist[i] = dot3(pl.n, p[i]) + pl.d;
                beyond = beyond || dist[i] > 0;
            }
            // Wholly inside, the polygon is kept as it is (no corner crosses or lies on the plane
            // beyond it); most are, away from the plane.
            if (!beyond) {
                if (p.size() >= 3) next.push_back(std::move(p));
                continue;
            }
            std::vector<P3> q;
            for (size_t i = 0; i < p.size(); i++) {
                const P3& a = p[i];
                const P3& b = p[(i + 1) % p.size()];
                double da = dist[i], db = dist[(i + 1) % p.size()];
                if (da <= 0) q.push_back(a);
                if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
                    double t = da / (da - db);
                    P3 x = {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
                    q.push_back(x);
                    capPts.push_back(x);
                } else if (da == 0 && beyond) {
                    capPts.push_back(a);
                }
            }
            if (q.size() >= 3) next.push_back(q);
        }
        if (capPts.size() >= 3) {
            // Ordered round their centre, turning clockwise seen from outside (the system's winding).
            P3 c = {0, 0, 0};
            for (const P3& x : capPts)
                for (int k = 0; k < 3; k++) c[k] += x[k] / (double)capPts.size();
            P3 u = std::fabs(pl.n[0]) < 0.9 ? cross3(pl.n, {1, 0, 0}) : cross3(pl.n, {0, 1, 0});
            P3 w = cross3(pl.n, u);
            auto angle = [&](const P3& x) {
                P3 r = {x[0] - c[0], x[1] - c[1], x[2] - c[2]};
                return std::atan2(dot3(r, w), dot3(r, u));
            };
            std::sort(capPts.begin(), capPts.end(), [&](const P3& a, const P3& b) { return angle(a) > angle(b); });
            next.push_back(capPts);
        }
        polys.swap(next);
    }
    double v = 0;
    for (const auto& p : polys)
        for (size_t i = 1; i + 1 < p.size(); i++) {
            const P3 &a = p[0], &b = p[i], &c = p[i + 1];
            v -= (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
        }
    return v;
}

struct Expect {
    double un, in, su;
};

void checkOps(CObject3D* a, CObject3D* b, const Expect& e, const std::string& what, bool exactEmpty = true)
{
    const int kinds[3] = {MESH_UNION, MESH_INTERSECT, MESH_SUBTRACT};
    const double want[3] = {e.un, e.in, e.su};
    const char* names[3] = {"union", "intersect", "subtract"};
    double scale = std::max(signedVolume(a), signedVolume(b));
    for (int k = 0; k < 3; k++) {
        CObject3D* r = MeshBoolean(a, b, kinds[k]);
        std::string msg = what + " " + names[k];
        if (want[k] <= 1e-9 * scale) {
            // Empty, up to pieces of no volume where the solids touch at a grazing angle.
            if (r) {
                EXPECT_NEAR(signedVolume(r), 0.0, 1e-6 * scale) << msg;
            }
            if (exactEmpty) {
                EXPECT_EQ(r, nullptr) << msg;
            }
        } else {
            ASSERT_NE(r, nullptr) << msg;
            EXPECT_EQ(openEdges(r), 0) << msg;
            EXPECT_TRUE(allVerticesUsed(r)) << msg;
            EXPECT_NEAR(signedVolume(r), want[k], 1e-4 * want[k]) << msg;
        }
        fixtures::destroy(r);
    }
}

double boxVolume(P3 mn, P3 mx) { return (mx[0] - mn[0]) * (mx[1] - mn[1]) * (mx[2] - mn[2]); }

// Random boxes on a coarse grid, so that shared faces, shared edges, flush faces, nesting and
// identical operands come up often.
TEST(MeshBoolean, RandomBoxPairs)
{
    std::mt19937 rng(1101);
    std::uniform_int_distribution<int> g(0, 6);
    for (int n = 0; n < 240 / kScale; n++) {
        P3 amn, amx, bmn, bmx;
        for (int k = 0; k < 3; k++) {
            int a0 = g(rng), a1 = g(rng), b0 = g(rng), b1 = g(rng);
            if (a0 == a1) a1 = a0 + 1;
            if (b0 == b1) b1 = b0 + 1;
            amn[k] = 0.5 * std::min(a0, a1);
            amx[k] = 0.5 * std::max(a0, a1);
            bmn[k] = 0.5 * std::min(b0, b1);
            bmx[k] = 0.5 * std::max(b0, b1);
        }
        if (n % 17 == 0) bmn = amn, bmx = amx;  // identical operands
        double va = boxVolume(amn, amx), vb = boxVolume(bmn, bmx), vi = 1;
        for (int k = 0; k < 3; k++) vi *= std::max(0.0, std::min(amx[k], bmx[k]) - std::max(amn[k], bmn[k]));
        CObject3D* a = box(amn, amx);
        CObject3D* b = box(bmn, bmx);
        checkOps(a, b, {va + vb - vi, vi, va - vi}, "boxes " + std::to_string(n));
        fixtures::destroy(a);
        fixtures::destroy(b);
    }
}

// Spheres and cylinders against boxes: apart, crossing, nested either way.
TEST(MeshBoolean, ConvexSolidsAgainstBoxes)
{
    std::mt19937 rng(1102);
    std::uniform_real_distribution<double> u(-1.5, 1.5), r(0.3, 1.6), ang(0, 360);
    for (int n = 0; n < 120 / kScale; n++) {
        CObject3D* s = new CObject3D;
        if (n % 2 == 0) s->Sphere((float)r(rng), 6 + n % 7);
        else s->Cylindre((float)r(rng) * 2, (float)r(rng), 8 + n % 9);
        P3 c = {u(rng), u(rng), u(rng)};
        if (n % 5 == 0) c = {0, 0, 0};  // nested one way or the other
        placed(s, c, (float)ang(rng), (float)ang(rng), (float)ang(rng));
        P3 mn = {-1, -1.2, -0.8}, mx = {1.1, 0.9, 1.3};
        CObject3D* b = box(mn, mx);
        double va = signedVolume(b), vb = signedVolume(s), vi = clippedVolume(s, boxPlanes(mn, mx));
        ASSERT_GT(vb, 0) << n;
        checkOps(b, s, {va + vb - vi, vi, va - vi}, "box/solid " + std::to_string(n), false);
        checkOps(s, b, {va + vb - vi, vi, vb - vi}, "solid/box " + std::to_string(n), false);
        fixtures::destroy(s);
        fixtures::destroy(b);
    }
}

// Sphere pairs (convex polyhedra): the intersection's volume is one sphere clipped by the other's
// face planes.
TEST(MeshBoolean, SpherePairs)
{
    std::mt19937 rng(1103);
    std::uniform_real_distribution<double> u(-0.8, 0.8), r(0.5, 1.2), ang(0, 360);
    for (int n = 0; n < 40 / kScale; n++) {
        CObject3D* a = new CObject3D;
        a->Sphere((float)r(rng), 8 + n % 9);
        placed(a, {u(rng), u(rng), u(rng)}, (float)ang(rng), (float)ang(rng), (float)ang(rng));
        CObject3D* b = new CObject3D;
        b->Sphere((float)r(rng), 10 + n % 7);
        placed(b, {u(rng), u(rng), u(rng)}, (float)ang(rng), (float)ang(rng), (float)ang(rng));
        double va = signedVolume(a), vb = signedVolume(b), vi = clippedVolume(a, facePlanes(b));
        EXPECT_NEAR(vi, clippedVolume(b, facePlanes(a)), 1e-7 * (va + vb)) << n;  // the reference agrees with itself
        checkOps(a, b, {va + vb - vi, vi, va - vi}, "spheres " + std::to_string(n), false);
        fixtures::destroy(a);
        fixtures::destroy(b);
    }
}

// Operands that do not touch: the union keeps both, the difference the first; only the
// intersection is empty. A nested operand: the difference is the outer one with a cavity.
TEST(MeshBoolean, ApartAndNested)
{
    CObject3D* a = box({0, 0, 0}, {1, 1, 1});
    CObject3D* apart = box({3, 0, 0}, {4, 1, 1});
    CObject3D* inner = box({0.25, 0.25, 0.25}, {0.75, 0.75, 0.75});
    checkOps(a, apart, {2.0, 0.0, 1.0}, "apart");
    checkOps(a, inner, {1.0, 0.125, 0.875}, "nested");
    checkOps(inner, a, {1.0, 0.125, 0.0}, "nested inside");
    CObject3D* s = new CObject3D;
    s->Sphere(1.0f, 12);
    placed(s, {0, 0, 0}, 13, 27, 41);
    CObject3D* cube = box({-2, -2, -2}, {2, 2, 2});
    double vs = signedVolume(s);
    checkOps(cube, s, {64.0, vs, 64.0 - vs}, "sphere in cube");
    for (CObject3D* o : {a, apart, inner, s, cube}) fixtures::destroy(o);
}

// World positions of an operand's vertices and its faces' planes (the system's winding).
struct World {
    std::vector<P3> p;
    std::vector<std::array<int, 3>> f;

    explicit World(CObject3D* o)
    {
        o->Calculate();
        for (int i = 0; i < o->nVertices; i++) p.push_back({o->Vertices[i].Calc.x, o->Vertices[i].Calc.y, o->Vertices[i].Calc.z});
        for (int j = 0; j < o->nFaces; j++) f.push_back({o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2});
    }
};

P3 sub3(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// (c - a) x (b - a): outward for the system's winding.
P3 faceNormal(const P3& a, const P3& b, const P3& c) { return cross3(sub3(c, a), sub3(b, a)); }

// Distance from x to triangle a b c.
double triangleDistance(const P3& x, const P3& a, const P3& b, const P3& c)
{
    const P3 ab = sub3(b, a), ac = sub3(c, a), ax = sub3(x, a);
    auto at = [&](double v, double w) {
        P3 q = {a[0] + ab[0] * v + ac[0] * w, a[1] + ab[1] * v + ac[1] * w, a[2] + ab[2] * v + ac[2] * w};
        P3 d = sub3(x, q);
        return std::sqrt(dot3(d, d));
    };
    auto segment = [&](const P3& p, const P3& q) {
        const P3 pq = sub3(q, p), px = sub3(x, p);
        const double l2 = dot3(pq, pq);
        const double t = l2 > 0 ? std::min(1.0, std::max(0.0, dot3(px, pq) / l2)) : 0;
        P3 d = {px[0] - pq[0] * t, px[1] - pq[1] * t, px[2] - pq[2] * t};
        return std::sqrt(dot3(d, d));
    };
    const double d00 = dot3(ab, ab), d01 = dot3(ab, ac), d11 = dot3(ac, ac), d20 = dot3(ax, ab), d21 = dot3(ax, ac);
    const double den = d00 * d11 - d01 * d01;
    if (den > 0) {
        const double v = (d11 * d20 - d01 * d21) / den, w = (d00 * d21 - d01 * d20) / den;
        if (v >= 0 && w >= 0 && v + w <= 1) return at(v, w);
    }
    return std::min(segment(a, b), std::min(segment(b, c), segment(c, a)));
}

bool nearSurface(const World& w, const P3& x, double tol)
{
    for (const auto& t : w.f) {
        const P3 &a = w.p[(size_t)t[0]], &b = w.p[(size_t)t[1]], &c = w.p[(size_t)t[2]];
        bool far = false;
        for (int k = 0; k < 3 && !far; k++)
            far = x[k] < std::min(a[k], std::min(b[k], c[k])) - tol || x[k] > std::max(a[k], std::max(b[k], c[k])) + tol;
        if (!far && triangleDistance(x, a, b, c) <= tol) return true;
    }
    return false;
}

// Each result face against the face it came from (the result copies the source faces' records,
// so a number put in their lightmap field comes through): every face of some area lies in its
// source face's plane and turns its way (turned over in a difference's second operand), and every
// vertex is a corner of an operand or lies on both surfaces. Cut faces are triangulated once on
// the turns of their kept outline: a vertex that a cut line made only to keep the pieces convex
// (away from the seam) would fail, and so would a triangle folded over by the triangulation.
// Real meshes against a moved and turned copy, CAD parts against each other, primitives through
// a scan and a grid-faced cube, and grid-faced cubes whose sides lie in one plane.
TEST(MeshBoolean, ResultFacesLieOnTheirSourcesAndVerticesOnTheSeam)
{
    struct Case {
        const char* what;
        std::function<CObject3D*()> a, b;
    };
    auto archive = [](const char* name, float dx, float dy, float dz) {
        return [=]() {
            CObject3D* o = cgalmesh::Load(name);
            if (o) o->Coo.Init(dx, dy, dz);
            return o;
        };
    };
    // Turned by (17, 29, 41) degrees and moved by its box over (9, 13, 7).
    auto turned = [](const char* name) {
        return [=]() {
            CObject3D* o = cgalmesh::Load(name);
            if (!o) return o;
            CVector mn, mx;
            StokBox(o, mn, mx);
            o->Coo.Init((mx.x - mn.x) / 9, (mx.y - mn.y) / 13, (mx.z - mn.z) / 7);
            o->Rot.Init(17, 29, 41);
            return o;
        };
    };
    auto primitive = [](bool sphere, float size, P3 at) {
        return [=]() {
            CObject3D* o = new CObject3D;
            if (sphere) o->Sphere(size, 10);
            else o->Cube(size, size, size);
            orientOutward(o);
            o->Coo.Init((float)at[0], (float)at[1], (float)at[2]);
            return o;
        };
    };
    const Case cases[] = {
        {"eight and a moved copy", archive("eight", 0, 0, 0), archive("eight", 0.07f, 0.019f, 0.11f)},
        {"anchor and rotor", archive("anchor", 0, 0, 0), archive("rotor", 0.05f, 0.1f, 0.02f)},
        {"a box through joint", archive("joint", 0, 0, 0), primitive(false, 0.4f, {0.15, 0.1, 0.2})},
        {"a sphere through cube-meshed", archive("cube-meshed", 0, 0, 0), primitive(true, 0.6f, {0.8, 0.3, 0.1})},
        {"cube-meshed and a copy along x", archive("cube-meshed", 0, 0, 0), archive("cube-meshed", 0.5f, 0, 0)},
        // Turned copies: seams running straight over the other's face diagonals (small_cube), cut
        // lines crossed at one point by two faces of the other (u), a face of no area between
        // collinear corners (mpi_triang).
        {"eight and a turned copy", archive("eight", 0, 0, 0), turned("eight")},
        {"small_cube and a turned copy", archive("small_cube", 0, 0, 0), turned("small_cube")},
        {"u and a turned copy", archive("u", 0, 0, 0), turned("u")},
        {"mpi_triang and a turned copy", archive("mpi_triang", 0, 0, 0), turned("mpi_triang")},
    };
    const int kinds[3] = {MESH_UNION, MESH_SUBTRACT, MESH_INTERSECT};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObject3D* a = c.a();
        CObject3D* b = c.b();
        ASSERT_TRUE(a && b);
        for (int j = 0; j < a->nFaces; j++) a->Faces[j].nL = j;
        for (int j = 0; j < b->nFaces; j++) b->Faces[j].nL = a->nFaces + j;
        const World wa(a), wb(b);
        double scale = 0;
        for (const World* w : {&wa, &wb})
            for (const P3& q : w->p)
                for (double x : q) scale = std::max(scale, std::fabs(x));
        const double tol = 1e-5 * scale;
        for (int kind : kinds) {
            SCOPED_TRACE(kind);
            CObject3D* r = MeshBoolean(a, b, kind);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(cgalmesh::OpenEdgesByIndex(r), 0);
            int folded = 0, offPlane = 0, stray = 0;
            for (int j = 0; j < r->nFaces; j++) {
                const CFace& f = r->Faces[j];
                const P3 p[3] = {{f.p0->Stok.x, f.p0->Stok.y, f.p0->Stok.z},
                                 {f.p1->Stok.x, f.p1->Stok.y, f.p1->Stok.z},
                                 {f.p2->Stok.x, f.p2->Stok.y, f.p2->Stok.z}};
                const P3 n = faceNormal(p[0], p[1], p[2]);
                if (std::sqrt(dot3(n, n)) < 1e-9 * scale * scale) continue;
                const bool second = f.nL >= a->nFaces;
                const World& w = second ? wb : wa;
                const auto& t = w.f[(size_t)(second ? f.nL - a->nFaces : f.nL)];
                const P3 s = faceNormal(w.p[(size_t)t[0]], w.p[(size_t)t[1]], w.p[(size_t)t[2]]);
                const double sl = std::sqrt(dot3(s, s));
                for (const P3& q : p) offPlane += std::fabs(dot3(s, sub3(q, w.p[(size_t)t[0]]))) > tol * sl;
                folded += (dot3(n, s) > 0) == (second && kind == MESH_SUBTRACT);
            }
            for (int i = 0; i < r->nVertices; i++) {
                const P3 x = {r->Vertices[i].Stok.x, r->Vertices[i].Stok.y, r->Vertices[i].Stok.z};
                bool corner = false;
                for (const World* w : {&wa, &wb})
                    for (const P3& q : w->p) corner = corner || (std::fabs(q[0] - x[0]) <= tol && std::fabs(q[1] - x[1]) <= tol && std::fabs(q[2] - x[2]) <= tol);
                if (!corner && !(nearSurface(wa, x, tol) && nearSurface(wb, x, tol))) stray++;
            }
            EXPECT_EQ(folded, 0);
            EXPECT_EQ(offPlane, 0);
            EXPECT_EQ(stray, 0) << "of " << r->nVertices << " vertices";
            fixtures::destroy(r);
        }
        cgalmesh::Release(a);
        cgalmesh::Release(b);
    }
}

TEST(MeshBoolean, ResultsDoNotDependOnThreads)
{
    CObject3D* a = new CObject3D;
    a->Sphere(1.0f, 16);
    placed(a, {0, 0, 0}, 13, 27, 41);
    CObject3D* b = new CObject3D;
    b->Sphere(0.8f, 14);
    placed(b, {0.5, 0.2, 0.1}, 5, 7, 9);
    auto bytes = [](CObject3D* r) {
        std::vector<float> v;
        for (int i = 0; i < r->nVertices; i++)
            for (float x : {r->Vertices[i].Stok.x, r->Vertices[i].Stok.y, r->Vertices[i].Stok.z}) v.push_back(x);
        for (int j = 0; j < r->nFaces; j++)
            for (int x : {r->Faces[j].v0, r->Faces[j].v1, r->Faces[j].v2}) v.push_back((float)x);
        return v;
    };
    CObject3D* r0 = MeshBoolean(a, b, MESH_UNION);
    ASSERT_NE(r0, nullptr);
    std::vector<float> expected = bytes(r0);
    fixtures::destroy(r0);
    std::vector<std::vector<float>> got(4);
    std::vector<std::thread> th;
    for (int i = 0; i < 4; i++)
        th.emplace_back([&, i]() {
            CObject3D* r = MeshBoolean(a, b, MESH_UNION);
            if (r) got[i] = bytes(r);
            fixtures::destroy(r);
        });
    for (std::thread& t : th) t.join();
    for (const auto& g : got) EXPECT_TRUE(g == expected);
    fixtures::destroy(a);
    fixtures::destroy(b);
}

}  // namespace
