#include "mesh/pobgenerator.h"
#include "mesh/object3d.h"
#include "mesh/physicobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

void release(CPOB* t)
{
    CPhysicObject body;
    body.FreePob(t);
}

// A mesh of the given corners and triangles; local and world positions alike, every tag 0.
void makeMesh(CObject3D& o, const std::vector<CVector>& pts, const std::vector<std::array<int, 3>>& tris)
{
    o.Init((int)pts.size(), (int)tris.size());
    for (size_t i = 0; i < pts.size(); i++) {
        o.Vertices[i].Stok = pts[i];
        o.Vertices[i].Calc = pts[i];
        o.Vertices[i].tag = 0;
    }
    for (size_t i = 0; i < tris.size(); i++) {
        CFace& f = o.Faces[i];
        f.Init(tris[i][0], tris[i][1], tris[i][2]);
        f.tag = 0;
        f.nT = 0;
        f.Norm.Init(0, 1, 0);
    }
    o.SetFaces();
}

CVector V(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

float dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
CVector sub(const CVector& a, const CVector& b) { return V(a.x - b.x, a.y - b.y, a.z - b.z); }
const CVector& axis(const CPOB* b, int k) { return k == 0 ? b->axis1 : k == 1 ? b->axis2 : b->axis3; }

bool inside(const CPOB* b, const CVector& p, float tol)
{
    CVector d = sub(p, b->centre);
    for (int k = 0; k < 3; k++) {
        float t = dot(d, axis(b, k));
        if (t < b->lower[k] - tol || t > b->upper[k] + tol) return false;
    }
    return true;
}

bool faceInside(const CPOB* b, const CObject3D& o, const CFace& f, float tol, bool world = false)
{
    for (int v : {f.v0, f.v1, f.v2})
        if (!inside(b, world ? o.Vertices[v].Calc : o.Vertices[v].Stok, tol)) return false;
    return true;
}

// Every node in depth-first order, child1 side first, with its level.
void walk(const CPOB* t, const std::function<void(const CPOB*, int)>& fn)
{
    std::vector<std::pair<const CPOB*, int>> stack{{t, 0}};
    while (!stack.empty()) {
        auto [n, lv] = stack.back();
        stack.pop_back();
        fn(n, lv);
        if (n->child2) stack.push_back({n->child2, lv + 1});
        if (n->child1) stack.push_back({n->child1, lv + 1});
    }
}

std::vector<const CPOB*> leaves(const CPOB* t)
{
    std::vector<const CPOB*> r;
    walk(t, [&](const CPOB* n, int) {
        if (n->type == 2) r.push_back(n);
    });
    return r;
}

// Finite fields and unit, mutually orthogonal axes.
void expectSoundBox(const CPOB* b, const std::string& what)
{
    SCOPED_TRACE(what);
    const float f[] = {b->centre.x, b->centre.y, b->centre.z, b->upper[0], b->upper[1], b->upper[2],
                       b->lower[0], b->lower[1], b->lower[2]};
    for (float x : f) EXPECT_TRUE(std::isfinite(x));
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(std::sqrt(dot(axis(b, i), axis(b, i))), 1.0f, 1e-4);
        for (int j = i + 1; j < 3; j++) EXPECT_NEAR(dot(axis(b, i), axis(b, j)), 0.0f, 1e-4);
    }
}

// Node kinds of the generators: 1 with both children, 2 with none; child0 never set.
int expectSoundTree(const CPOB* t, const std::string& what)
{
    int maxLevel = 0;
    walk(t, [&](const CPOB* n, int lv) {
        expectSoundBox(n, what);
        EXPECT_EQ(n->child0, nullptr);
        if (n->type == 1) {
            EXPECT_NE(n->child1, nullptr);
            EXPECT_NE(n->child2, nullptr);
        } else {
            EXPECT_EQ(n->type, 2);
            EXPECT_EQ(n->child1, nullptr);
            EXPECT_EQ(n->child2, nullptr);
        }
        maxLevel = std::max(maxLevel, lv);
    });
    return maxLevel;
}

struct Shape {
    const char* name;
    std::function<void(CObject3D&)> make;
};

const Shape shapes[] = {
    {"box", [](CObject3D& o) { o.Cube2(2, 3, 5); }},
    {"sphere", [](CObject3D& o) { o.Sphere(1.5f, 10); }},
    {"cylinder", [](CObject3D& o) { o.Cylindre(4, 0.5f, 12); }},
    {"grid", [](CObject3D& o) { o.FlatGrid(2, 6, 5); }},
    {"torus", [](CObject3D& o) { o.Tore(3, 0.7f, 12); }},
};

using TreeBuilder = CPOB* (*)(CPOBGenerator&, CObject3D*, int, int);
struct TreeCase {
    const char* name;
    TreeBuilder build;
    bool everyFaceInALeaf;  // crossing faces go to both sides; else some faces belong to no child
    bool marksVertices;
};

const TreeCase trees[] = {
    {"POBFrom2", [](CPOBGenerator& g, CObject3D* o, int T, int D) { return g.POBFrom2(o, T, D); }, true, true},
    {"POBFrom2zero", [](CPOBGenerator& g, CObject3D* o, int T, int D) { return g.POBFrom2zero(o, T, D); }, false, true},
    {"POBFrom2F", [](CPOBGenerator& g, CObject3D* o, int T, int D) { return g.POBFrom2F(o, T, D); }, true, true},
    {"POBFrom1", [](CPOBGenerator& g, CObject3D* o, int T, int D) { return g.POBFrom1(o, T, D); }, false, false},
};

// Every builder, as a tree of depth D or as a single box.
using AnyBuilder = std::function<CPOB*(CPOBGenerator&, CObject3D*, int)>;
struct AnyCase {
    const char* name;
    AnyBuilder build;
};
const AnyCase allBuilders[] = {
    {"POBFrom2", [](CPOBGenerator& g, CObject3D* o, int D) { return g.POBFrom2(o, 0, D); }},
    {"POBFrom2zero", [](CPOBGenerator& g, CObject3D* o, int D) { return g.POBFrom2zero(o, 0, D); }},
    {"POBFrom2F", [](CPOBGenerator& g, CObject3D* o, int D) { return g.POBFrom2F(o, 0, D); }},
    {"POBFrom1", [](CPOBGenerator& g, CObject3D* o, int D) { return g.POBFrom1(o, 0, D); }},
    {"POBFrom2Topo", [](CPOBGenerator& g, CObject3D* o, int) { return g.POBFrom2Topo(o, 0); }},
    {"POBFromEvictNT", [](CPOBGenerator& g, CObject3D* o, int) { return g.POBFromEvictNT(o, 99); }},
    {"POBFromPoints", [](CPOBGenerator& g, CObject3D* o, int) { return g.POBFromPoints(o, 0); }},
    {"POBFrom", [](CPOBGenerator& g, CObject3D* o, int D) { return g.POBFrom(o, D); }},
};

// The eigen equation A v = lambda v for each of the first three rows of V, and orthonormal rows.
void expectEigenvectors(const CMatrix& A, const CMatrix& V, float tol)
{
    for (int r = 0; r < 3; r++) {
        CVector v = V.row(r);
        EXPECT_NEAR(dot(v, v), 1.0f, 1e-4);
        float Av[3];
        for (int i = 0; i < 3; i++) Av[i] = A.m[i][0] * v.x + A.m[i][1] * v.y + A.m[i][2] * v.z;
        float lambda = Av[0] * v.x + Av[1] * v.y + Av[2] * v.z;
        EXPECT_NEAR(Av[0], lambda * v.x, tol);
        EXPECT_NEAR(Av[1], lambda * v.y, tol);
        EXPECT_NEAR(Av[2], lambda * v.z, tol);
        for (int s = r + 1; s < 3; s++) EXPECT_NEAR(dot(v, V.row(s)), 0.0f, 1e-4);
    }
}

}  // namespace

TEST(POBGenerator, JacobiQuotedCases)
{
    using Solver = CMatrix (*)(CMatrix);
    const struct {
        const char* name;
        Solver solve;
    } solvers[] = {{"Jacobi", Jacobi}, {"JacobiNew", JacobiNew}};
    for (const auto& s : solvers) {
        SCOPED_TRACE(s.name);
        // Already diagonal: no rotation, the identity comes back.
        CMatrix A;
        A.Id();
        A.m[0][0] = 3;
        A.m[1][1] = 2;
        CMatrix V = s.solve(A);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) EXPECT_EQ(V.m[i][j], i == j ? 1.0f : 0.0f);

        // Only A01 = A10 with equal A00 and A11: the eigenvectors lie at 45 degrees in the xy
        // plane (the angle is not left at 0 for want of a diagonal gap).
        A.Id();
        A.m[0][1] = A.m[1][0] = 0.5f;
        V = s.solve(A);
        expectEigenvectors(A, V, 1e-5f);
        for (int r = 0; r < 2; r++) {
            EXPECT_NEAR(std::fabs(V.m[r][0]), std::sqrt(0.5f), 1e-6);
            EXPECT_NEAR(std::fabs(V.m[r][1]), std::sqrt(0.5f), 1e-6);
        }
        EXPECT_EQ(V.m[2][2], 1.0f);

        // A bar lying at 45 degrees in a tiny mesh: every covariance element below the gap
        // tolerance, yet the axes must follow the bar.
        A.Id();
        A.m[0][0] = A.m[1][1] = 4e-6f;
        A.m[0][1] = A.m[1][0] = 3e-6f;
        A.m[2][2] = 1e-7f;
        V = s.solve(A);
        expectEigenvectors(A, V, 1e-9f);
        EXPECT_NEAR(std::fabs(V.m[0][0]), std::sqrt(0.5f), 1e-5);

        // A zero covariance (no face, or every corner at one point): the identity.
        A.Id();
        A.m[0][0] = A.m[1][1] = A.m[2][2] = 0;
        V = s.solve(A);
        for (int i = 0; i < 3; i++) EXPECT_EQ(V.m[i][i], 1.0f);
    }
}

TEST(POBGenerator, JacobiFindsTheEigenvectors)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (int trial = 0; trial < 50; trial++) {
        CMatrix A;
        A.Id();
        for (int i = 0; i < 3; i++)
            for (int j = i; j < 3; j++) A.m[i][j] = A.m[j][i] = u(rng);
        A.m[0][0] += 6.0f;  // well separated eigenvalues
        A.m[2][2] -= 6.0f;
        SCOPED_TRACE(trial);
        expectEigenvectors(A, Jacobi(A), 2e-3f);
        expectEigenvectors(A, JacobiNew(A), 2e-3f);
    }
}

TEST(POBGenerator, InitCube)
{
    CPOB b;
    CPOB other;
    b.child0 = &other;
    b.child1 = b.child2 = &other;
    b.InitCube(2, 4, 6);
    EXPECT_EQ(b.type, 2);
    EXPECT_EQ(b.child0, &other);  // untouched
    EXPECT_EQ(b.child1, nullptr);
    EXPECT_EQ(b.child2, nullptr);
    const float up[3] = {1, 2, 3};
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(b.upper[k], up[k]);
        EXPECT_EQ(b.lower[k], -up[k]);
        EXPECT_EQ(axis(&b, k).x, k == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(axis(&b, k).y, k == 1 ? 1.0f : 0.0f);
        EXPECT_EQ(axis(&b, k).z, k == 2 ? 1.0f : 0.0f);
    }
    EXPECT_EQ(b.centre.x, 0.0f);
    EXPECT_EQ(b.centre.y, 0.0f);
    EXPECT_EQ(b.centre.z, 0.0f);
}

TEST(POBGenerator, DepthZeroIsOneLeaf)
{
    CObject3D c;
    c.Cube2(1, 2, 3);
    for (int i = 0; i < c.nFaces; i++) c.Faces[i].tag = 0;
    const struct {
        const char* name;
        CPOB* (CPOBGenerator::*build)(CObject3D*, int, int);
        int number;  // -1: not set by this builder
    } cases[] = {{"POBFrom2", &CPOBGenerator::POBFrom2, 1}, {"POBFrom2zero", &CPOBGenerator::POBFrom2zero, 1},
                 {"POBFrom2F", &CPOBGenerator::POBFrom2F, 5}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CPOBGenerator g;
        g.count = 5;
        CPOB* b = (g.*k.build)(&c, 0, 0);
        EXPECT_EQ(b->type, 2);
        EXPECT_EQ(b->number, k.number);
        EXPECT_EQ(g.count, k.number == 5 ? 6 : 1);
        for (int i = 0; i < c.nFaces; i++) EXPECT_TRUE(faceInside(b, c, c.Faces[i], 1e-4f));
        release(b);
    }
    c.Free();
}

// Four points of a flat square: one axis along its normal, with no thickness along it.
TEST(POBGenerator, FlatSquareHasNoThickness)
{
    CObject3D sq;
    makeMesh(sq, {V(-1, 0, -2), V(1, 0, -2), V(1, 0, 2), V(-1, 0, 2)}, {{{0, 1, 2}}, {{0, 2, 3}}});
    for (const auto& k : allBuilders) {
        SCOPED_TRACE(k.name);
        CPOBGenerator g;
        CPOB* b = k.build(g, &sq, 0);
        expectSoundBox(b, k.name);
        int flat = 0;
        for (int i = 0; i < 3; i++)
            if (std::fabs(axis(b, i).y) > 0.999f) {
                flat++;
                EXPECT_NEAR(b->upper[i], 0.0f, 1e-5);
                EXPECT_NEAR(b->lower[i], 0.0f, 1e-5);
            }
        EXPECT_EQ(flat, 1);
        for (int i = 0; i < sq.nFaces; i++) EXPECT_TRUE(faceInside(b, sq, sq.Faces[i], 1e-4f));
        release(b);
    }
    sq.Free();
}

// Eight mirrored triangles, one per octant, with integer corners: the covariance is exactly
// diagonal, so the axes are the world axes and the half sizes are a, b, c. The split must
// follow the strictly largest half size, and axis1 on a tie between the two largest.
TEST(POBGenerator, SplitAxisFollowsTheLargestHalfSize)
{
    const struct {
        float a, b, c;
        int axis;
    } cases[] = {{6, 2, 2, 0}, {2, 6, 2, 1}, {2, 2, 6, 2}, {6, 6, 2, 0}, {6, 2, 6, 0}, {2, 6, 6, 0}, {6, 6, 6, 0}};
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.a << " " << t.b << " " << t.c);
        std::vector<CVector> pts;
        std::vector<std::array<int, 3>> tris;
        for (int o = 0; o < 8; o++) {
            float sx = (o & 1) ? -1.0f : 1.0f, sy = (o & 2) ? -1.0f : 1.0f, sz = (o & 4) ? -1.0f : 1.0f;
            int base = (int)pts.size();
            pts.push_back(V(sx * t.a, sy * t.b, sz * t.c));
            pts.push_back(V(sx * (t.a - 1), sy * t.b, sz * t.c));
            pts.push_back(V(sx * t.a, sy * (t.b - 1), sz * t.c));
            tris.push_back({base, base + 1, base + 2});
        }
        CObject3D o;
        makeMesh(o, pts, tris);
        CPOBGenerator g;
        CPOB* t1 = g.POBFrom2(&o, 0, 1);
        ASSERT_EQ(t1->type, 1);
        EXPECT_EQ(t1->upper[0], t.a);
        EXPECT_EQ(t1->upper[1], t.b);
        EXPECT_EQ(t1->upper[2], t.c);
        // The negative side in child1, the positive side in child2, along the chosen axis only.
        const float sizes[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; k++) {
            const float c1 = k == 0 ? t1->child1->centre.x : k == 1 ? t1->child1->centre.y : t1->child1->centre.z;
            const float c2 = k == 0 ? t1->child2->centre.x : k == 1 ? t1->child2->centre.y : t1->child2->centre.z;
            if (k == t.axis) {
                EXPECT_LT(c1, -0.5f * sizes[k]);
                EXPECT_GT(c2, 0.5f * sizes[k]);
            } else {
                EXPECT_NEAR(c1, 0.0f, 1e-3);
                EXPECT_NEAR(c2, 0.0f, 1e-3);
            }
        }
        EXPECT_EQ(t1->number, 2);
        release(t1);
        o.Free();
    }
}

// Fewer than two faces wholly on the positive side: a leaf that records the remaining depth.
TEST(POBGenerator, FailedSplitRecordsTheDepth)
{
    CObject3D o;
    makeMesh(o, {V(0, 0, 0), V(4, 0, 0), V(0, 1, 0)}, {{{0, 1, 2}}});
    CPOBGenerator g;
    CPOB* b = g.POBFrom2(&o, 0, 5);
    EXPECT_EQ(b->type, 2);
    EXPECT_EQ(g.depth, 5);
    EXPECT_EQ(b->number, 1);
    EXPECT_EQ(o.Faces[0].tag, 0);
    release(b);

    // The same with POBFrom2zero and its threshold of eight faces.
    g.depth = 0;
    b = g.POBFrom2zero(&o, 0, 3);
    EXPECT_EQ(b->type, 2);
    EXPECT_EQ(g.depth, 3);
    release(b);
    o.Free();
}

// A face that straddles the plane through the box centre belongs to no child.
TEST(POBGenerator, ZeroSplitLeavesStraddlingFacesOut)
{
    std::vector<CVector> pts;
    std::vector<std::array<int, 3>> tris;
    for (float side : {-1.0f, 1.0f})
        for (int i = 0; i < 8; i++) {
            float y = (float)(i % 4) * 0.25f, z = (float)(i / 4) * 0.25f;
            int base = (int)pts.size();
            pts.push_back(V(side * 10, y, z));
            pts.push_back(V(side * 9, y, z));
            pts.push_back(V(side * 10, y + 0.2f, z + 0.2f));
            tris.push_back({base, base + 1, base + 2});
        }
    int base = (int)pts.size();
    pts.push_back(V(-5, 0.3f, 0.1f));
    pts.push_back(V(5, 0.3f, 0.1f));
    pts.push_back(V(0, 0.5f, 0.2f));
    tris.push_back({base, base + 1, base + 2});
    CObject3D o;
    makeMesh(o, pts, tris);
    CPOBGenerator g;
    CPOB* t = g.POBFrom2zero(&o, 0, 1);
    ASSERT_EQ(t->type, 1);
    const CFace& straddler = o.Faces[o.nFaces - 1];
    EXPECT_TRUE(faceInside(t, o, straddler, 1e-4f));
    for (const CPOB* c : {t->child1, t->child2}) {
        EXPECT_FALSE(faceInside(c, o, straddler, 1e-3f));
        for (int k = 0; k < 8; k++) {
            // child2 holds the positive cluster (built first), child1 the negative one.
            const CFace& f = o.Faces[c == t->child2 ? 8 + k : k];
            EXPECT_TRUE(faceInside(c, o, f, 1e-3f));
        }
    }
    EXPECT_GT(t->child2->centre.x, 8.0f);
    EXPECT_LT(t->child1->centre.x, -8.0f);
    EXPECT_EQ(t->number, 2);
    EXPECT_EQ(g.count, 2);
    release(t);
    o.Free();
}

TEST(POBGenerator, FullTreeNumbersItsLeaves)
{
    CObject3D c;
    c.Sphere(1, 8);
    for (int i = 0; i < c.nFaces; i++) c.Faces[i].tag = 0;
    CPOBGenerator g;
    CPOB* t = g.POBFrom2F(&c, 0, 2);
    ASSERT_EQ(t->type, 1);
    const CPOB* grand[4] = {t->child1->child1, t->child1->child2, t->child2->child1, t->child2->child2};
    for (int i = 0; i < 4; i++) {
        ASSERT_NE(grand[i], nullptr);
        EXPECT_EQ(grand[i]->type, 2);
        EXPECT_EQ(grand[i]->number, i);
    }
    EXPECT_EQ(g.count, 4);
    EXPECT_EQ(g.depth, 0);
    release(t);

    // Numbering goes on from the caller's count.
    t = g.POBFrom2F(&c, 0, 1);
    EXPECT_EQ(t->child1->number, 4);
    EXPECT_EQ(t->child2->number, 5);
    EXPECT_EQ(g.count, 6);
    release(t);
    c.Free();
}

// Every tree builder over several shapes and depths, for all faces (tag 0) and for a subset
// (tag 1): face tags come back, the structure is sound, the root encloses its faces, and where
// crossing faces go to both children every face lies in some leaf.
TEST(POBGenerator, TreesCoverTheirFaces)
{
    for (const Shape& s : shapes)
        for (const TreeCase& k : trees)
            for (int T : {0, 1})
                for (int D = 0; D <= 4; D++) {
                    const std::string what = std::string(s.name) + " " + k.name + " T=" + std::to_string(T) +
                                             " D=" + std::to_string(D);
                    SCOPED_TRACE(what);
                    CObject3D o;
                    s.make(o);
                    // Tag 1 on about two faces in three, so the subset is scattered.
                    for (int i = 0; i < o.nFaces; i++) o.Faces[i].tag = T == 0 ? 0 : (i % 3 != 0 ? 1 : 0);
                    for (int i = 0; i < o.nVertices; i++) o.Vertices[i].tag = 7;
                    const float tol = 1e-4f * (1.0f + o.CalculateRadius());
                    CPOBGenerator g;
                    CPOB* t = k.build(g, &o, T, D);
                    const int levels = expectSoundTree(t, what);
                    EXPECT_LE(levels, D);
                    for (int i = 0; i < o.nFaces; i++)
                        EXPECT_EQ(o.Faces[i].tag, T == 0 ? 0 : (i % 3 != 0 ? 1 : 0)) << "face " << i;
                    for (int i = 0; i < o.nVertices; i++) {
                        if (k.marksVertices) EXPECT_TRUE(o.Vertices[i].tag == 0 || o.Vertices[i].tag == 1);
                        else EXPECT_EQ(o.Vertices[i].tag, 7);
                    }
                    std::vector<const CPOB*> ls = leaves(t);
                    for (int i = 0; i < o.nFaces; i++) {
                        if (o.Faces[i].tag != T) continue;
                        EXPECT_TRUE(faceInside(t, o, o.Faces[i], tol)) << "face " << i << " outside the root";
                        if (!k.everyFaceInALeaf) continue;
                        bool found = false;
                        for (const CPOB* l : ls) found = found || faceInside(l, o, o.Faces[i], tol);
                        EXPECT_TRUE(found) << "face " << i << " in no leaf";
                    }
                    // Leaves are tight: each side of a non-empty box touches a corner of the mesh.
                    for (const CPOB* l : ls) {
                        if (l->upper[0] < 0) continue;  // the open box of an empty face set
                        for (int a = 0; a < 3; a++) {
                            float hi = -1e30f, lo = 1e30f;
                            for (int i = 0; i < o.nFaces; i++) {
                                const CFace& f = o.Faces[i];
                                if (f.tag != T || !faceInside(l, o, f, tol)) continue;
                                for (int v : {f.v0, f.v1, f.v2}) {
                                    float p = dot(sub(o.Vertices[v].Stok, l->centre), axis(l, a));
                                    hi = std::max(hi, p);
                                    lo = std::min(lo, p);
                                }
                            }
                            EXPECT_NEAR(hi, l->upper[a], tol);
                            EXPECT_NEAR(lo, l->lower[a], tol);
                        }
                    }
                    if (T == 0 && (k.build == trees[0].build || k.build == trees[1].build)) {
                        EXPECT_EQ(t->number, (int)ls.size());
                        EXPECT_EQ(g.count, (int)ls.size());
                    }
                    if (k.build == trees[2].build) {  // full tree: 2^D leaves numbered in order
                        EXPECT_EQ((int)ls.size(), 1 << D);
                        for (size_t i = 0; i < ls.size(); i++) EXPECT_EQ(ls[i]->number, (int)i);
                    }
                    release(t);
                    o.Free();
                }
}

// A set that the split cannot shrink (two faces wholly above the plane and one crossing it)
// repeats itself at every level: a very deep request must not exhaust the call stack.
TEST(POBGenerator, VeryDeepChainBuildsWithoutRecursion)
{
    CObject3D o;
    makeMesh(o,
             {V(10, 0, 0), V(11, 0.1f, 0), V(10, 0, 0.1f), V(10, 0.2f, 0), V(11, 0.3f, 0), V(11, 0.2f, 0.1f),
              V(-30, 0, 0), V(12, 0.1f, 0.1f), V(12, 0.3f, 0)},
             {{{0, 1, 2}}, {{3, 4, 5}}, {{6, 7, 8}}});
    const int D = 200000;
    CPOBGenerator g;
    CPOB* t = g.POBFrom2(&o, 0, D);
    int chain = 0;
    for (const CPOB* n = t; n->type == 1; n = n->child2) {
        chain++;
        ASSERT_EQ(n->child1->type, 2);
    }
    EXPECT_EQ(chain, D);
    EXPECT_EQ(t->number, D + 1);
    for (int i = 0; i < o.nFaces; i++) EXPECT_EQ(o.Faces[i].tag, 0);
    release(t);

    // Scratch tags near the top of the int range: the depth stops where T + D would overflow.
    for (int i = 0; i < o.nFaces; i++) o.Faces[i].tag = 2147483640;
    t = g.POBFrom2(&o, 2147483640, 100);
    int levels = expectSoundTree(t, "high tags");
    EXPECT_LE(levels, 7);
    for (int i = 0; i < o.nFaces; i++) EXPECT_EQ(o.Faces[i].tag, 2147483640);
    release(t);
    o.Free();
}

// Degenerate meshes (no face, no vertex, every corner at one point, flat) give finite boxes
// from every builder.
TEST(POBGenerator, DegenerateMeshesGiveFiniteBoxes)
{
    const struct {
        const char* name;
        std::function<void(CObject3D&)> make;
    } meshes[] = {
        {"no vertex", [](CObject3D&) {}},
        {"no face", [](CObject3D& o) { o.Init(3, 0); for (int i = 0; i < 3; i++) o.Vertices[i].Stok = o.Vertices[i].Calc = V((float)i, 0, 0); }},
        {"one point", [](CObject3D& o) {
             makeMesh(o, {V(1, 1, 1), V(1, 1, 1), V(1, 1, 1)}, {{{0, 1, 2}}, {{0, 2, 1}}});
         }},
        {"all at the origin", [](CObject3D& o) { o.Cube2(0, 0, 0); }},
        {"flat", [](CObject3D& o) { o.FlatGrid(3, 3, 4); }},
        {"a line", [](CObject3D& o) { makeMesh(o, {V(0, 0, 0), V(1, 2, 3), V(2, 4, 6)}, {{{0, 1, 2}}}); }},
        {"facing down", [](CObject3D& o) {
             o.FlatGrid(3, 5, 2);
             for (int i = 0; i < o.nFaces; i++) o.Faces[i].Norm.Init(0, -1, 0);
         }},
    };
    for (const auto& m : meshes)
        for (const AnyCase& k : allBuilders)
            for (int D : {0, 2}) {
                const std::string what = std::string(m.name) + " " + k.name + " D=" + std::to_string(D);
                SCOPED_TRACE(what);
                CObject3D o;
                m.make(o);
                for (int i = 0; i < o.nFaces; i++) o.Faces[i].tag = 0;
                for (int i = 0; i < o.nVertices; i++) o.Vertices[i].Calc = o.Vertices[i].Stok;
                CPOBGenerator g;
                CPOB* t = k.build(g, &o, D);
                expectSoundTree(t, what);
                for (int i = 0; i < o.nFaces; i++) EXPECT_TRUE(faceInside(t, o, o.Faces[i], 1e-4f));
                release(t);
                o.Free();
            }
}

// POBFrom2Topo: extents symmetric about the corner mean, the largest projection on each axis.
TEST(POBGenerator, TopoBoxIsSymmetricAboutTheMean)
{
    CObject3D o;
    // A right triangle: the mean (1, 1, 0) is off the middle of the bounds.
    makeMesh(o, {V(0, 0, 0), V(3, 0, 0), V(0, 3, 0)}, {{{0, 1, 2}}});
    CPOBGenerator g;
    g.count = 9;
    CPOB* b = g.POBFrom2Topo(&o, 0);
    EXPECT_EQ(g.count, 0);
    EXPECT_EQ(b->type, 2);
    expectSoundBox(b, "topo");
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(b->lower[k], -b->upper[k]);
        float hi = -1e30f;
        for (int v = 0; v < 3; v++) hi = std::max(hi, dot(sub(o.Vertices[v].Stok, V(1, 1, 0)), axis(b, k)));
        EXPECT_NEAR(b->upper[k], hi, 1e-5);
    }
    delete b;

    // Without the tag 0, the count is left alone.
    o.Faces[0].tag = 4;
    g.count = 9;
    b = g.POBFrom2Topo(&o, 4);
    EXPECT_EQ(g.count, 9);
    delete b;
    o.Free();
}

// POBFromEvictNT: the faces of every texture but N, in world positions, with raw extents about
// the corner mean.
TEST(POBGenerator, EvictNTBoxesTheOtherTexturesInTheWorld)
{
    CObject3D c;
    c.Cube2(2, 2, 2);
    for (int i = 0; i < c.nVertices; i++) c.Vertices[i].Calc = V(c.Vertices[i].Stok.x + 100, c.Vertices[i].Stok.y,
                                                                   c.Vertices[i].Stok.z);
    for (int i = 0; i < c.nFaces; i++) c.Faces[i].nT = i < 2 ? 3 : 0;  // the first side has texture 3
    CPOBGenerator g;
    for (int N : {0, 3}) {
        SCOPED_TRACE(N);
        CPOB* b = g.POBFromEvictNT(&c, N);
        expectSoundBox(b, "evict");
        EXPECT_EQ(b->type, 2);
        EXPECT_GT(b->centre.x, 98.0f);
        int kept = 0;
        for (int i = 0; i < c.nFaces; i++) {
            if (c.Faces[i].nT == N) continue;
            kept++;
            EXPECT_TRUE(faceInside(b, c, c.Faces[i], 1e-4f, true));
        }
        EXPECT_EQ(kept, N == 0 ? 2 : 10);
        for (int k = 0; k < 3; k++) EXPECT_LE(b->lower[k], b->upper[k]);
        if (N == 0) {  // one side: flat along its normal
            int flat = 0;
            for (int k = 0; k < 3; k++) flat += std::fabs(b->upper[k] - b->lower[k]) < 1e-5f;
            EXPECT_EQ(flat, 1);
        }
        delete b;
    }
    c.Free();
}

// POBFromPoints: faces whose normal points down weigh nothing in the axes.
TEST(POBGenerator, PointsWeighTheFacesByTheirNormal)
{
    // Two thin strips crossing at the origin: one along x facing up, one along x = z facing down.
    std::vector<CVector> pts = {V(-5, 0, -0.01f), V(5, 0, -0.01f), V(5, 0, 0.01f), V(-5, 0, 0.01f)};
    const float r = 5 / std::sqrt(2.0f), w = 0.1f / std::sqrt(2.0f);
    for (float s : {-1.0f, 1.0f})
        for (float t : {-1.0f, 1.0f}) pts.push_back(V(s * r + t * w, 0.01f, s * r - t * w));
    CObject3D o;
    makeMesh(o, pts, {{{0, 1, 2}}, {{0, 2, 3}}, {{4, 6, 7}}, {{4, 7, 5}}});
    o.Faces[2].Norm.Init(0, -1, 0);
    o.Faces[3].Norm.Init(0, -1, 0);
    CPOBGenerator g;
    CPOB* b = g.POBFromPoints(&o, 0);
    expectSoundBox(b, "points");
    bool alongX = false;
    for (int k = 0; k < 3; k++) alongX = alongX || std::fabs(axis(b, k).x) > 0.9999f;
    EXPECT_TRUE(alongX);
    for (int i = 0; i < o.nFaces; i++) EXPECT_TRUE(faceInside(b, o, o.Faces[i], 1e-4f));
    delete b;
    // Unweighted, the axes lie between the two strips.
    b = g.POBFrom2Topo(&o, 0);
    for (int k = 0; k < 3; k++) EXPECT_LT(std::fabs(axis(b, k).x), 0.99f);
    delete b;
    o.Free();
}

// POBFrom1: world axes; the split axis has the highest ratio of faces whose centroid lies above
// the mean, and child1 is that side.
TEST(POBGenerator, AxisAlignedTreeSplitsByCentroids)
{
    // Small triangles centred at (2, 0, 1), (-2, 0, 1), (0, 0, 1) and (0, 0, -3): the corner mean
    // is the origin; one centroid in four is above it on x, none on y, three on z.
    std::vector<CVector> pts;
    std::vector<std::array<int, 3>> tris;
    for (const CVector& P : {V(2, 0, 1), V(-2, 0, 1), V(0, 0, 1), V(0, 0, -3)}) {
        int base = (int)pts.size();
        pts.push_back(V(P.x - 0.25f, P.y - 0.25f, P.z));
        pts.push_back(V(P.x + 0.25f, P.y - 0.25f, P.z));
        pts.push_back(V(P.x, P.y + 0.5f, P.z));
        tris.push_back({base, base + 1, base + 2});
    }
    CObject3D o;
    makeMesh(o, pts, tris);
    for (int i = 0; i < o.nVertices; i++) o.Vertices[i].tag = 3;
    CPOBGenerator g;
    CPOB* t = g.POBFrom1(&o, 0, 1);
    ASSERT_EQ(t->type, 1);
    for (const CPOB* n : {t, t->child1, t->child2}) {
        EXPECT_EQ(n->axis1.x, 1.0f);
        EXPECT_EQ(n->axis2.y, 1.0f);
        EXPECT_EQ(n->axis3.z, 1.0f);
        EXPECT_EQ(n->lower[0], -n->upper[0]);
    }
    EXPECT_EQ(t->upper[0], 2.25f);
    EXPECT_EQ(t->upper[2], 2.0f);
    EXPECT_EQ(t->centre.z, -1.0f);
    EXPECT_EQ(t->child1->centre.z, 1.0f);   // the three faces above on z
    EXPECT_EQ(t->child1->upper[0], 2.25f);
    EXPECT_EQ(t->child2->centre.z, -3.0f);  // the one below
    EXPECT_EQ(t->child2->upper[0], 0.25f);
    EXPECT_EQ(g.count, 0);  // no leaf counting
    for (int i = 0; i < o.nVertices; i++) EXPECT_EQ(o.Vertices[i].tag, 3);
    release(t);
    o.Free();
}

// POBFrom: a refined copy of the whole mesh, the given mesh unchanged.
TEST(POBGenerator, FromRefinedCopy)
{
    CObject3D c;
    c.Cube2(2, 4, 6);
    for (int i = 0; i < c.nFaces; i++) c.Faces[i].tag = 5 + (i % 2);
    const int nv = c.nVertices, nf = c.nFaces;
    CPOBGenerator g;
    CPOB* t = g.POBFrom(&c, 3);
    EXPECT_EQ(c.nVertices, nv);
    EXPECT_EQ(c.nFaces, nf);
    for (int i = 0; i < nf; i++) EXPECT_EQ(c.Faces[i].tag, 5 + (i % 2));
    expectSoundTree(t, "from");
    EXPECT_EQ(t->number, (int)leaves(t).size());
    for (int i = 0; i < nf; i++) EXPECT_TRUE(faceInside(t, c, c.Faces[i], 1e-3f));
    release(t);
    c.Free();
}

// A bar lying at 45 degrees in the xy plane has equal variances along x and y: its box still
// follows the bar instead of staying axis aligned.
TEST(POBGenerator, DiagonalBarGetsATightBox)
{
    CObject3D c;
    c.Cube2(10, 1, 1);
    const float h = std::sqrt(0.5f);
    for (int i = 0; i < c.nVertices; i++) {
        CVector& p = c.Vertices[i].Stok;
        p = V(h * (p.x - p.y), h * (p.x + p.y), p.z);
    }
    for (int i = 0; i < c.nFaces; i++) c.Faces[i].tag = 0;
    CPOBGenerator g;
    CPOB* b = g.POBFrom2(&c, 0, 0);
    expectSoundBox(b, "bar");
    float sizes[3] = {b->upper[0], b->upper[1], b->upper[2]};
    std::sort(sizes, sizes + 3);
    EXPECT_NEAR(sizes[0], 0.5f, 1e-4);
    EXPECT_NEAR(sizes[1], 0.5f, 1e-4);
    EXPECT_NEAR(sizes[2], 5.0f, 1e-4);
    for (int i = 0; i < c.nFaces; i++) EXPECT_TRUE(faceInside(b, c, c.Faces[i], 1e-4f));
    release(b);
    c.Free();
}
