// The light tree and the solid trees of random closed meshes against ray parity: points away
// from the surface must be classified as the mesh encloses them.
#include "cmake/test_paths.h"
#include "collision/bspold.h"
#include "collision/bsplight.h"
#include "collision/bspvolumic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "mesh/tests/cgalmeshes.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/vecops.h"

namespace {

const int kStep = KESTOMAR_SANITIZED ? 2 : 1;  // a coarser grid under the sanitizers

using P3 = std::array<double, 3>;

struct Tri {
    P3 p[3];
};

std::vector<Tri> trianglesOf(const CObject3D* o)
{
    std::vector<Tri> t;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        Tri x;
        int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) x.p[k] = {o->Vertices[v[k]].Stok.x, o->Vertices[v[k]].Stok.y, o->Vertices[v[k]].Stok.z};
        t.push_back(x);
    }
    return t;
}

P3 sub(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
P3 cross(const P3& a, const P3& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
double dot(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Ray parity along an uneven direction (Moller-Trumbore in double precision). What depends on the
// triangle alone is worked out once a mesh (the same operations in the same order, so the same
// figures): asked for some thousands of points, each triangle's edges and determinant were most of
// the test's time.
const P3 kRay = {0.5773, 0.6031, 0.5505};

struct RayTri {
    double p0[3], e1[3], e2[3], h[3], det;
};

std::vector<RayTri> rayTriangles(const std::vector<Tri>& mesh)
{
    std::vector<RayTri> r;
    for (const Tri& t : mesh) {
        const P3 e1 = sub(t.p[1], t.p[0]), e2 = sub(t.p[2], t.p[0]);
        const P3 h = cross(kRay, e2);
        const double det = dot(e1, h);
        if (std::fabs(det) < 1e-15) continue;
        r.push_back({{t.p[0][0], t.p[0][1], t.p[0][2]}, {e1[0], e1[1], e1[2]}, {e2[0], e2[1], e2[2]}, {h[0], h[1], h[2]}, det});
    }
    return r;
}

bool inside(const std::vector<RayTri>& mesh, const P3& p)
{
    const double d[3] = {kRay[0], kRay[1], kRay[2]};
    int hits = 0;
    for (const RayTri& t : mesh) {
        const double s[3] = {p[0] - t.p0[0], p[1] - t.p0[1], p[2] - t.p0[2]};
        const double u = (s[0] * t.h[0] + s[1] * t.h[1] + s[2] * t.h[2]) / t.det;
        if (u < 0 || u > 1) continue;
        const double q[3] = {s[1] * t.e1[2] - s[2] * t.e1[1], s[2] * t.e1[0] - s[0] * t.e1[2], s[0] * t.e1[1] - s[1] * t.e1[0]};
        const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / t.det;
        if (v < 0 || u + v > 1) continue;
        if ((t.e2[0] * q[0] + t.e2[1] * q[1] + t.e2[2] * q[2]) / t.det > 0) hits++;
    }
    return hits & 1;
}

double distanceToTriangle(const P3& p, const Tri& t)
{
    // Closest point on a triangle (Ericson's region tests).
    const P3 &a = t.p[0], &b = t.p[1], &c = t.p[2];
    P3 ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    double d1 = dot(ab, ap), d2 = dot(ac, ap);
    auto len = [](const P3& v) { return std::sqrt(dot(v, v)); };
    if (d1 <= 0 && d2 <= 0) return len(ap);
    P3 bp = sub(p, b);
    double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return len(bp);
    double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        double v = d1 / (d1 - d3);
        return len(sub(ap, {ab[0] * v, ab[1] * v, ab[2] * v}));
    }
    P3 cp = sub(p, c);
    double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return len(cp);
    double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        double w = d2 / (d2 - d6);
        return len(sub(ap, {ac[0] * w, ac[1] * w, ac[2] * w}));
    }
    double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        P3 bc = sub(c, b);
        return len(sub(bp, {bc[0] * w, bc[1] * w, bc[2] * w}));
    }
    double den = 1.0 / (va + vb + vc);
    double v = vb * den, w = vc * den;
    P3 q = {a[0] + ab[0] * v + ac[0] * w, a[1] + ab[1] * v + ac[1] * w, a[2] + ab[2] * v + ac[2] * w};
    return len(sub(p, q));
}

// Whether a point lies within r of a mesh: the triangles filed in a grid by their boxes grown
// by r, so a point asks only the few of its cell. A triangle within r of the point has the point
// in its grown box, hence in one of its cells: the answer is the one every triangle would give.
class NearSurface {
public:
    NearSurface(const std::vector<Tri>& mesh, double r) : mesh_(mesh), r_(r)
    {
        lo_ = hi_ = mesh[0].p[0];
        for (const Tri& t : mesh)
            for (const P3& q : t.p)
                for (int k = 0; k < 3; k++) lo_[k] = std::min(lo_[k], q[k] - 2 * r), hi_[k] = std::max(hi_[k], q[k] + 2 * r);
        for (int k = 0; k < 3; k++) size_[k] = (hi_[k] - lo_[k]) / kCells;
        cells_.resize((size_t)kCells * kCells * kCells);
        // Grown a little past r, so rounding in the closest point never leaves a triangle out.
        const double grow = r * (1 + 1e-6) + 1e-12;
        for (size_t i = 0; i < mesh.size(); i++) {
            std::array<int, 3> a, b;
            for (int k = 0; k < 3; k++) {
                const P3* p = mesh[i].p;
                a[(size_t)k] = cell(std::min({p[0][k], p[1][k], p[2][k]}) - grow, k);
                b[(size_t)k] = cell(std::max({p[0][k], p[1][k], p[2][k]}) + grow, k);
            }
            for (int x = a[0]; x <= b[0]; x++)
                for (int y = a[1]; y <= b[1]; y++)
                    for (int z = a[2]; z <= b[2]; z++) cells_[((size_t)x * kCells + y) * kCells + z].push_back((int)i);
        }
    }
    // The point is within r of a triangle (points outside the grid are farther than r from all).
    bool Near(const P3& p) const
    {
        std::array<int, 3> c;
        for (int k = 0; k < 3; k++) {
            if (p[k] < lo_[k] || p[k] > hi_[k]) return false;
            c[(size_t)k] = cell(p[k], k);
        }
        for (int i : cells_[((size_t)c[0] * kCells + c[1]) * kCells + c[2]])
            if (distanceToTriangle(p, mesh_[(size_t)i]) <= r_) return true;
        return false;
    }

private:
    static const int kCells = 48;
    int cell(double x, int k) const { return std::max(0, std::min(kCells - 1, (int)std::floor((x - lo_[k]) / size_[k]))); }
    const std::vector<Tri>& mesh_;
    double r_;
    P3 lo_, hi_, size_;
    std::vector<std::vector<int>> cells_;
};

// Sphere(3, 12) turned and moved by random amounts: the two triangles of each quad are coplanar
// up to the rounding of the turn.
CObject3D* turnedSphere(unsigned seed)
{
    CObject3D* o = new CObject3D;
    o->Sphere(3.0f, 12);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> ang(0, 360), off(-0.3f, 0.3f);
    CMatrix M;
    M.Id();
    M.RotationDegre(ang(rng), ang(rng), ang(rng));
    CVector t = vmake(off(rng), off(rng), off(rng));
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vadd(vmulPoint(o->Vertices[i].Stok, M), t);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->CalculateNormals(-1);
    o->Calculate();
    return o;
}

// Grid points with their ray parity; the distance to the surface is measured only where a
// tree disagrees, and points within 0.02 of the surface do not count.
struct Probes {
    std::vector<Tri> mesh;
    std::vector<P3> points;
    std::vector<char> in;
};

Probes probes(const CObject3D* o)
{
    Probes r;
    r.mesh = trianglesOf(o);
    const std::vector<RayTri> rays = rayTriangles(r.mesh);
    for (int ix = -14; ix <= 14; ix += kStep)
        for (int iy = -14; iy <= 14; iy += kStep)
            for (int iz = -14; iz <= 14; iz += kStep) {
                P3 p = {ix * 0.25 + 0.013, iy * 0.25 + 0.007, iz * 0.25 + 0.011};
                r.points.push_back(p);
                r.in.push_back(inside(rays, p));
            }
    return r;
}

template <class Classify>
int mismatches(const Probes& pr, Classify classify)
{
    int bad = 0;
    for (size_t i = 0; i < pr.points.size(); i++) {
        const P3& p = pr.points[i];
        CVector q = vmake((float)p[0], (float)p[1], (float)p[2]);
        if (classify(q) == (pr.in[i] != 0)) continue;
        double near = 1e9;
        for (const Tri& t : pr.mesh) near = std::min(near, distanceToTriangle(p, t));
        if (near >= 0.02) bad++;
    }
    return bad;
}

template <class Classify>
int mismatches(const CObject3D* o, Classify classify)
{
    return mismatches(probes(o), classify);
}

// The light tree of a mesh: one plane per face, through its first corner, with the face as its
// only fragment.
void addLightTree(CBSPLight& bsp, const CObject3D* o)
{
    CList<CTriangles> planes;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        CTriangles* q = planes.InsertLast();
        q->N = f.Norm;
        q->P = o->Vertices[f.v0].Stok;
        q->flag = 0;
        CTriangle t;
        t.p0 = o->Vertices[f.v0].Stok;
        t.p1 = o->Vertices[f.v1].Stok;
        t.p2 = o->Vertices[f.v2].Stok;
        q->Triangles.Add(t);
    }
    bsp.Add(&planes, vmake(0, 0, 0));
    for (CElement<CTriangles>* e = planes.first; e; e = e->next) e->data.Triangles.Free();
    planes.Free();
}

// The face normal (v2 - v0) x (v1 - v0) points out of the sphere; the light tree's front of
// every plane is its shadow side, so a point is lit exactly when it is inside.
TEST(SolidTrees, LightTreeOfAClosedMeshMatchesRayParity)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        CObject3D* o = turnedSphere(seed);
        CBSPLight bsp;
        addLightTree(bsp, o);
        EXPECT_EQ(mismatches(o, [&](CVector p) { return bsp.Lighted(p); }), 0) << "seed " << seed;
        bsp.Free();
        fixtures::destroy(o);
    }
}

TEST(SolidTrees, SolidTreesOfAClosedMeshMatchRayParity)
{
    for (unsigned seed : {4u, 5u, 6u}) {
        CObject3D* o = turnedSphere(seed);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
        CBSPVolumic t;
        t.Build(o, 1.0f, 1.0f);
        EXPECT_EQ(mismatches(o, [&](CVector p) { return t.Inside(p); }), 0) << "seed " << seed;
        t.Free();
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
        CBSPVolumicOld old;
        old.Build(o, 1.0f, 1.0f);
        EXPECT_EQ(mismatches(o, [&](CVector p) { return old.Inside(p); }), 0) << "seed " << seed;
        old.Free();
        fixtures::destroy(o);
    }
}

// Sphere(3, 12) whose vertices are moved along their radius by up to `amount` of it: a closed
// star-shaped mesh whose neighbouring faces are nowhere coplanar.
CObject3D* perturbedSphere(unsigned seed, float amount)
{
    CObject3D* o = new CObject3D;
    o->Sphere(3.0f, 12);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vscale(o->Vertices[i].Stok, 1.0f + amount * u(rng));
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->CalculateNormals(-1);
    o->Calculate();
    return o;
}

// Cuts through a corner lying on a plane within the tolerance used to leave pieces without area
// (or thinner than the tolerance) that carried their face's plane alone into a subtree where the
// face has no surface: the light tree then disagreed with ray parity on every such mesh (about 4 %
// of the points, up to 3 units from the surface), the solid trees on two meshes in three. What
// remains comes from the splitters' rule that a triangle whose cuts both fall within SMALLF2 of
// its corners stays whole (a sliver of it is lost on the other side): a few meshes, a few points.
TEST(SolidTrees, PerturbedSpheresMatchRayParity)
{
    // Every perturbation level once under the sanitizers, twice (other seeds) otherwise.
    const int meshes = KESTOMAR_SANITIZED ? 12 : 24;
    int points = 0, light = 0, solid = 0, old = 0, lightWrong = 0, solidWrong = 0, oldWrong = 0;
    for (int k = 0; k < meshes; k++) {
        CObject3D* o = perturbedSphere(100 + k, 0.01f + 0.11f * (k % 12) / 11.0f);
        Probes pr = probes(o);
        points += (int)pr.points.size();
        CBSPLight bsp;
        addLightTree(bsp, o);
        int n = mismatches(pr, [&](CVector p) { return bsp.Lighted(p); });
        light += n;
        lightWrong += n > 0;
        bsp.Free();
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
        CBSPVolumic t;
        t.Build(o, 1.0f, 1.0f);
        n = mismatches(pr, [&](CVector p) { return t.Inside(p); });
        solid += n;
        solidWrong += n > 0;
        t.Free();
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
        CBSPVolumicOld ot;
        ot.Build(o, 1.0f, 1.0f);
        n = mismatches(pr, [&](CVector p) { return ot.Inside(p); });
        old += n;
        oldWrong += n > 0;
        ot.Free();
        fixtures::destroy(o);
    }
    // Most meshes agree everywhere, and the disagreements are rare.
    EXPECT_LE(lightWrong, meshes / 3) << light << " points";
    EXPECT_LE(solidWrong, meshes / 3) << solid << " points";
    EXPECT_LE(oldWrong, meshes / 3) << old << " points";
    EXPECT_LE(light, points / 2000);
    EXPECT_LE(solid, points / 2000);
    EXPECT_LE(old, points / 2000);
}

// A triangle lying just off a plane (of single-precision coefficients), at large coordinates
// where a single-precision evaluation of the distances errs by more than the threshold: both
// splitters must put it on the side its exact distances give.
TEST(SolidTrees, SplittersTestPlanesInDoublePrecision)
{
    std::mt19937 rng(40);
    std::uniform_real_distribution<float> u(-1, 1), far(2000, 9000);
    // Corners near p, offset off the plane by `off`, whose single-precision distance falls on
    // the other side of `limit` than the exact one.
    auto corners = [&](float a, float b, float c, float d, CVector p, float off, float limit, CVector* out) {
        int found = 0;
        for (int k = 0; k < 2000 && found < 3; k++) {
            CVector e = vmake(u(rng), u(rng), u(rng));
            float along = e.x * a + e.y * b + e.z * c;
            CVector q = vmake(p.x + e.x - a * (along - off), p.y + e.y - b * (along - off), p.z + e.z - c * (along - off));
            long double exact = (long double)a * q.x + (long double)b * q.y + (long double)c * q.z + d;
            float single = a * q.x + b * q.y + c * q.z + d;
            bool exactBeyond = off > 0 ? exact > limit + 2e-6L && exact < 1e-4L : exact < limit - 2e-6L && exact > -1e-4L;
            bool singleBeyond = off > 0 ? single > limit : single < limit;
            if (exactBeyond && !singleBeyond) out[found++] = q;
        }
        return found == 3;
    };
    int checked = 0;
    for (int n = 0; n < 400 && checked < 20; n++) {
        CVector N = vmake(u(rng), u(rng), u(rng));
        float len = N.Norme();
        if (len < 0.3f) continue;
        float a = N.x / len, b = N.y / len, c = N.z / len;
        CVector p = vmake(far(rng), far(rng), far(rng));
        float d = -(a * p.x + b * p.y + c * p.z);
        CVector q[3], r[3];
        if (!corners(a, b, c, d, p, 3e-5f, 1e-5f, q) || !corners(a, b, c, d, p, -3e-5f, -1e-5f, r)) continue;
        checked++;
        CTriangle t;
        t.p0 = q[0];
        t.p1 = q[1];
        t.p2 = q[2];
        CList<CTriangle> f, bk;
        DecoupeTRIANGLE(1.0f, &t, a, b, c, d, &f, &bk);  // in front: beyond SMALLF
        EXPECT_EQ(f.count, 1) << n;
        EXPECT_EQ(bk.count, 0) << n;
        t.p0 = r[0];
        t.p1 = r[1];
        t.p2 = r[2];
        CList<CTriangle> f3, b3;
        DecoupeTRIANGLE3(-1.0f, nullptr, nullptr, &t, a, b, c, d, &f3, &b3);  // behind -SMALLF
        EXPECT_EQ(f3.count, 0) << n;
        EXPECT_EQ(b3.count, 1) << n;
        for (CList<CTriangle>* l : {&f, &bk, &f3, &b3}) l->Free();
    }
    EXPECT_GE(checked, 5);
}


// Winding number of a closed mesh about p, from the solid angles of its triangles (van Oosterom
// and Strackee); the system's faces turn clockwise seen from outside, hence the sign.
double windingNumber(const std::vector<Tri>& mesh, const P3& p)
{
    double w = 0;
    for (const Tri& t : mesh) {
        const P3 a = sub(t.p[0], p), b = sub(t.p[1], p), c = sub(t.p[2], p);
        const double la = std::sqrt(dot(a, a)), lb = std::sqrt(dot(b, b)), lc = std::sqrt(dot(c, c));
        const double num = dot(a, cross(b, c));
        const double den = la * lb * lc + dot(a, b) * lc + dot(b, c) * la + dot(c, a) * lb;
        w += 2.0 * std::atan2(num, den);
    }
    return -w / (4.0 * M_PI);
}

// The solid trees the booleans build of libcgal-demo solids (of the welded copy, coplanar faces
// grouped, kept or turned inside out), with their faces in the file's order, reversed and shifted:
// random points of the box round the solid and its margins, farther than a hundredth of its size
// from its surface, are inside exactly where the winding number says so. A face crossing a node's
// plane by less than the splitting tolerance near an edge left a sliver within the tolerance of
// the plane on its other side, whose own plane then marked the wedge between the two planes as
// the face's inside, far from any face; a face lying in a node's plane but facing against it
// marked the whole cell behind it (rotor_small turned inside out: 74 of 6000 points wrong, up to
// a fifth of a unit from a surface 0.62 across); a face crossing a plane next to a corner, kept
// whole on the other side, left that corner's side without the face's plane (the cactus: 6 of
// 6000 points wrong, up to a third of its size from its surface).
TEST(SolidTrees, TreesOfCgalSolidsMatchWindingNumbersAwayFromTheSurface)
{
    for (const char* name : {"rotor_small", "couplingdown", "elephant", "cactus"}) {
        CObject3D* loaded = cgalmesh::Load(name);
        ASSERT_NE(loaded, nullptr) << name;
        loaded->CalculateNormals(-1);
        loaded->Calculate();
        CObject3D* solid = loaded->ConvertLinear(1);
        ASSERT_NE(solid, nullptr) << name;
        const std::vector<Tri> mesh = trianglesOf(solid);
        P3 lo = mesh[0].p[0], hi = lo;
        for (const Tri& t : mesh)
            for (const P3& q : t.p)
                for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], q[k]), hi[k] = std::max(hi[k], q[k]);
        const double size = std::sqrt(dot(sub(hi, lo), sub(hi, lo)));
        const NearSurface nearSurface(mesh, 0.01 * size);
        std::mt19937 rng(7);
        std::vector<P3> points;
        std::vector<char> in;
        const int wanted = KESTOMAR_SANITIZED ? 1500 : 6000;
        while ((int)points.size() < wanted) {
            P3 p;
            for (int k = 0; k < 3; k++) {
                const double m = 0.3 * (hi[k] - lo[k]);
                p[k] = std::uniform_real_distribution<double>(lo[k] - m, hi[k] + m)(rng);
            }
            if (nearSurface.Near(p)) continue;
            points.push_back(p);
            in.push_back(windingNumber(mesh, p) > 0.5);
        }
        const int nf = solid->nFaces;
        const std::vector<CFace> faces(solid->Faces, solid->Faces + nf);
        for (int order = 0; order < 3; order++)
            for (float a : {1.0f, -1.0f}) {
                SCOPED_TRACE(::testing::Message() << name << (order == 0 ? ", faces in order" : order == 1 ? ", reversed" : ", shifted")
                                                  << ", sign " << a);
                for (int j = 0; j < nf; j++)
                    solid->Faces[j] = faces[(size_t)(order == 0 ? j : order == 1 ? nf - 1 - j : (j + 101) % nf)];
                solid->SetFaces();
                solid->CalculateNormals(-1);
                solid->Calculate();
                for (int j = 0; j < nf; j++) solid->Faces[j].tag = 0;
                CBSPVolumic t;
                t.Coplanar = true;
                t.Build(solid, a, t.Tolerance);
                // The tree's inside is the solid's with sign 1, its outside with sign -1.
                int wrong = 0;
                for (size_t i = 0; i < points.size(); i++) {
                    CVector q = vmake((float)points[i][0], (float)points[i][1], (float)points[i][2]);
                    wrong += t.Inside(q) != ((in[i] != 0) == (a > 0));
                }
                EXPECT_EQ(wrong, 0) << "of " << points.size() << " points";
            }
        ReleaseObject(solid);
        cgalmesh::Release(loaded);
    }
}

}  // namespace
