#include "cmake/test_paths.h"
#include "modelling/split.h"

#include "modelling/caps.h"
#include "modelling/tests/modelfixtures.h"
#include "../../mesh/tests/cgalmeshes.h"

#include "mesh/edges.h"
#include "mesh/figure.h"
#include "scene/tagnl.h"
#include "modelling/degen.h"
#include "modelling/welding.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using mfix::release;

// World-space checks of a part: valid, closed by position, position at the vertex mean.
void checkPart(CObject3D* p, const char* what, float eps = 1e-4f)
{
    SCOPED_TRACE(what);
    ASSERT_NE(p, nullptr);
    mfix::valid(p, false);
    // The welds work in the unit box: section vertices of neighbouring faces may stay apart by
    // their tolerance times the box size.
    EXPECT_EQ(mfix::openEdgesSplit(p, eps), 0);
    CVector m;
    m.Init(0, 0, 0);
    p->Calculate();
    for (int i = 0; i < p->nVertices; i++) m.Init(m.x + p->Vertices[i].Calc.x, m.y + p->Vertices[i].Calc.y, m.z + p->Vertices[i].Calc.z);
    EXPECT_NEAR(m.x / p->nVertices, p->Coo.x, 1e-4);
    EXPECT_NEAR(m.y / p->nVertices, p->Coo.y, 1e-4);
    EXPECT_NEAR(m.z / p->nVertices, p->Coo.z, 1e-4);
}

// The lower half (y > h) of a solid as a cut leaves it: the cut vertices marked (tag2 1).
CObject3D* cutHalfAt(CObject3D* o, float h)
{
    CObject3D* tri = new CObject3D;
    tri->EquiTriangle(100);
    for (int i = 0; i < tri->nVertices; i++) tri->Vertices[i].Stok.y = h;
    CObject3D *A = nullptr, *B = nullptr;
    CBSPVolumic bsp;
    bsp.Tolerance = -1.0f;
    bsp.Boolean2Parts(o, tri, 1, 1.0f, 0.0f, &A, &B);
    bsp.Free();
    ReleaseObject(tri);
    if (B) ReleaseObject(B);
    return A;
}

// Off the rings of vertices that lie in y = 0, so that the cut makes its own vertices.
CObject3D* cutHalf(CObject3D* o) { return cutHalfAt(o, 0.0123f); }

std::set<int> groupsOf(CObject3D* o)
{
    std::set<int> g;
    for (int j = 0; j < o->nFaces; j++) g.insert(o->Faces[j].nL);
    return g;
}

}  // namespace

TEST(Caps, SquareAnnulusAndTwoBodies)
{
    // A cube cut through its middle: one square, group nl.
    CObject3D* cube = mfix::cube(1);
    CObject3D* half = cutHalf(cube);
    ASSERT_NE(half, nullptr);
    CObject3D* cap = AddCloseObjectSelectedVertex(half, 7);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(groupsOf(cap), std::set<int>{7});
    EXPECT_NEAR(mfix::area(cap), 1.0, 1e-4);
    // The half and its cap close each other.
    half->Add(cap);
    EXPECT_EQ(mfix::openEdgesSplit(half), 0);
    release(cap);
    release(half);
    release(cube);

    // A torus cut through its middle plane: an annulus, one group.
    CObject3D* t = mfix::torus(1, 0.35f, 24);
    half = cutHalf(t);
    ASSERT_NE(half, nullptr);
    cap = AddCloseObjectSelectedVertex(half, 3);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(groupsOf(cap), std::set<int>{3});
    const double ring = M_PI * (1.35 * 1.35 - 0.65 * 0.65);
    EXPECT_NEAR(mfix::area(cap), ring, 0.03 * ring);
    half->Add(cap);
    EXPECT_EQ(mfix::openEdgesSplit(half), 0);
    release(cap);
    release(half);
    release(t);

    // Two bodies, the larger one first: groups nl and nl + 1.
    CObject3D* a = mfix::cube(2);
    CObject3D* b = mfix::cube(1);
    for (int i = 0; i < b->nVertices; i++) b->Vertices[i].Stok.x += 5;
    b->Add(a);
    b->Calculate();
    half = cutHalf(b);
    ASSERT_NE(half, nullptr);
    cap = AddCloseObjectSelectedVertex(half, 1);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(groupsOf(cap), (std::set<int>{1, 2}));
    for (int j = 0; j < cap->nFaces; j++) {
        const CVector& p = cap->Vertices[cap->Faces[j].v0].Stok;
        EXPECT_EQ(cap->Faces[j].nL, std::fabs(p.x) < 1.5f ? 1 : 2);
    }
    release(cap);
    // Fewer than three section vertices: nothing to close.
    for (int i = 0; i < half->nVertices; i++) half->Vertices[i].tag2 = i < 2;
    EXPECT_EQ(AddCloseObjectSelectedVertex(half, 1), nullptr);
    release(half);
    release(b);
    release(a);
}

TEST(Caps, FineSections)
{
    // Section edges of about 0.002: still closed.
    CObject3D* c = mfix::cube(0.002f);
    CObject3D* half = cutHalfAt(c, 0.0001f);
    ASSERT_NE(half, nullptr);
    CObject3D* cap = AddCloseObjectSelectedVertex(half, 1);
    ASSERT_NE(cap, nullptr);
    EXPECT_NEAR(mfix::area(cap), 0.002 * 0.002, 1e-9);
    release(cap);
    release(half);
    release(c);
}

TEST(Caps, OpenChainBreaksOff)
{
    // An open chain 0 -> 1 -> 2 whose far end lies beyond the walk's reach of its start.
    CObject3D* o = new CObject3D;
    o->Init(3, 0);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 3);
    o->Vertices[1].Stok.Init(1, 0, 0);
    o->Vertices[2].Stok.Init(1000, 0, 0);
    _EdgeListD e;
    e.Init(8);
    e.AddEdgeNT(0, 1, 5);
    e.AddEdgeNT(1, 2, 5);
    EXPECT_EQ(GetFigureFromSelected(o, e), nullptr);
    EXPECT_EQ(e.List[0].mark, 1);
    e.Free();
    release(o);
}

TEST(Split, SolidsSplitClosedWithVolume)
{
    const float angles[][3] = {{67, 25, 0}, {25, 0, 67}, {0, 67, 25}};
    for (const mfix::Solid& s : mfix::solids()) {
      for (int inv = 0; inv < 2; inv++) {
        CObject3D* o = s.make();
        if (inv) o->InverseOrientation();
        o->Coo.Init(3, -1, 2);
        o->Rot.Init(10, 30, 0);
        tagNL(o);
        const double v = mfix::worldVolume(o);
        for (int k = 0; k < 3; k++) {
            SCOPED_TRACE(std::string(s.name) + " angle set " + std::to_string(k) + (inv ? " inverted" : ""));
            CObject3D *a = nullptr, *b = nullptr;
            SplitObject(o, (k * 7) % o->nFaces, 1.0f, angles[k][0], angles[k][1], angles[k][2], &a, &b);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            checkPart(a, "first");
            checkPart(b, "second");
            const double va = mfix::worldVolume(a), vb = mfix::worldVolume(b);
            EXPECT_GT(va * v, 0);
            EXPECT_GT(vb * v, 0);
            EXPECT_NEAR(va + vb, v, 1e-3 * std::fabs(v));
            release(a);
            release(b);
        }
        release(o);
      }
    }
}

// Random planes through curved solids, placed and turned, many far off the centre: both parts
// closed within 1e-4 of the size, volumes adding up.
TEST(Split, RandomCutsOfCurvedSolidsStayClosed)
{
    const int CUTS = KESTOMAR_SANITIZED ? 6 : 30;
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const std::vector<std::pair<const char*, std::function<CObject3D*()>>> shapes = {
        {"sphere", [] { return mfix::sphere(1.0f, 16); }},
        {"fine sphere", [] { return mfix::sphere(1.0f, 32); }},
        {"torus", [] { return mfix::torus(); }}};
    for (const auto& sh : shapes) {
        CObject3D* o = sh.second();
        o->Coo.Init(1, 2, -1);
        o->Rot.Init(20, 35, 5);
        tagNL(o);
        const double v = mfix::worldVolume(o);
        for (int k = 0; k < CUTS; k++) {
            CVector p, n;
            p.Init(1 + 1.2f * u(rng), 2 + 1.2f * u(rng), -1 + 1.2f * u(rng));
            n.Init(u(rng), u(rng), u(rng));
            if (vdot(n, n) < 1e-2f) continue;
            SCOPED_TRACE(std::string(sh.first) + " cut " + std::to_string(k));
            CObject3D *a = nullptr, *b = nullptr;
            SplitObjectPN(o, p, n, 1.0f, &a, &b);
            if (!a || !b) {  // the plane missed
                release(a);
                release(b);
                continue;
            }
            checkPart(a, "first");
            checkPart(b, "second");
            EXPECT_NEAR(mfix::worldVolume(a) + mfix::worldVolume(b), v, 1e-3 * std::fabs(v));
            release(a);
            release(b);
        }
        release(o);
    }
}

TEST(Split, PointNormalDownAndMiss)
{
    // A box twice as wide as high: normal (1, 1, 0) in the unit box is (1/2, 1, 0) in object units.
    CObject3D* o = new CObject3D;
    o->Cube(2, 1, 1);
    mfix::placed(o);
    // Off the centre, so that the plane misses the box's edges.
    CVector p, n;
    p.Init(0.2f, 0, 0);
    n.Init(1, 1, 0);
    CObject3D *a = nullptr, *b = nullptr;
    SplitObjectPN(o, p, n, 1.0f, &a, &b);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    checkPart(a, "a");
    checkPart(b, "b");
    // Every vertex of a part lies on one side of the plane 0.5 (x - 0.2) + y = 0.
    a->Calculate();
    b->Calculate();
    float sa = 0;
    for (int i = 0; i < a->nVertices; i++) {
        const float d = 0.5f * (a->Vertices[i].Calc.x - 0.2f) + a->Vertices[i].Calc.y;
        if (std::fabs(d) > 1e-4f) {
            if (sa == 0) sa = d > 0 ? 1.0f : -1.0f;
            EXPECT_GT(d * sa, 0) << i;
        }
    }
    for (int i = 0; i < b->nVertices; i++) {
        const float d = 0.5f * (b->Vertices[i].Calc.x - 0.2f) + b->Vertices[i].Calc.y;
        if (std::fabs(d) > 1e-4f) {
            EXPECT_LT(d * sa, 0) << i;
        }
    }
    release(a);
    release(b);
    // A plane beside the object: an unchanged copy and nothing.
    p.Init(5, 0, 0);
    n.Init(1, 0, 0);
    SplitObjectPN(o, p, n, 1.0f, &a, &b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(a->nFaces, o->nFaces);
    release(a);
    // The down variant moves both parts by 0.2 of the height towards +y.
    CObject3D *a0 = nullptr, *b0 = nullptr, *a1 = nullptr, *b1 = nullptr;
    SplitObject(o, 0, 1.0f, 67, 25, 0, &a0, &b0);
    SplitObjectDown = 1;
    SplitObject(o, 0, 1.0f, 67, 25, 0, &a1, &b1);
    SplitObjectDown = 0;
    ASSERT_TRUE(a0 && b0 && a1 && b1);
    // The parts together fill the object's box, 0.2 of its height lower (towards +y).
    auto yRange = [](CObject3D* p, CObject3D* q, float& lo, float& hi) {
        lo = 1e7f;
        hi = -1e7f;
        for (CObject3D* r : {p, q}) {
            r->Calculate();
            for (int i = 0; i < r->nVertices; i++) {
                lo = std::fmin(lo, r->Vertices[i].Calc.y);
                hi = std::fmax(hi, r->Vertices[i].Calc.y);
            }
        }
    };
    float lo0, hi0, lo1, hi1;
    yRange(a0, b0, lo0, hi0);
    yRange(a1, b1, lo1, hi1);
    EXPECT_NEAR(lo1 - lo0, 0.2, 1e-4);
    EXPECT_NEAR(hi1 - hi0, 0.2, 1e-4);
    for (CObject3D* r : {a0, b0, a1, b1}) release(r);
    release(o);
}

TEST(Split, FlatObjectAndHelpers)
{
    // A flat square (no extent along y): the unit box keeps that axis; the cut still works.
    CObject3D* sq = new CObject3D;
    sq->Init(4, 2);
    std::memset(static_cast<void*>(sq->Vertices), 0, sizeof(CVertex) * 4);
    std::memset(static_cast<void*>(sq->Faces), 0, sizeof(CFace) * 2);
    const float pts[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    for (int i = 0; i < 4; i++) sq->Vertices[i].Stok.Init(pts[i][0], pts[i][1], pts[i][2]);
    sq->Faces[0].Init(0, 1, 2);
    sq->Faces[1].Init(0, 2, 3);
    sq->SetFaces();
    sq->CalculateNormals(-1);
    mfix::placed(sq);
    CObject3D *a = nullptr, *b = nullptr;
    CVector p, n;
    p.Init(0.5f, 0, 0.5f);
    n.Init(1, 0, 0);
    SplitObjectPN(sq, p, n, 1.0f, &a, &b);
    for (CObject3D* r : {a, b}) {
        if (!r) continue;
        for (int i = 0; i < r->nVertices; i++) ASSERT_TRUE(std::isfinite(r->Vertices[i].Stok.x) && std::isfinite(r->Vertices[i].Stok.y));
    }
    release(a);
    release(b);

    // AddObjsI then AddObjs: a's faces face the other way and keep their numbers.
    CObject3D* c = mfix::cube();
    for (int j = 0; j < c->nFaces; j++) {
        c->Faces[j].nT = 4;
        c->Faces[j].nL = 9;
    }
    CObject3D* inv = AddObjsI(c, c);
    ASSERT_EQ(inv->nFaces, 2 * c->nFaces);
    EXPECT_NEAR(mfix::volume(inv), 0.0, 1e-6);
    for (int j = 0; j < c->nFaces; j++) {
        EXPECT_EQ(inv->Faces[j].nT, 4);
        EXPECT_EQ(inv->Faces[j].nL, 9);
        EXPECT_EQ(inv->Faces[j].v1, c->Faces[j].v2);
    }
    CObject3D* both = AddObjs(c, c);
    EXPECT_NEAR(mfix::volume(both), 2 * mfix::volume(c), 1e-5);
    // Nothing to simplify: one pass, the welded copy.
    CObject3D* x = OptimizeCPX(c);
    ASSERT_NE(x, nullptr);
    mfix::closed(x);
    CObject3D* d = DEGEN(c);
    ASSERT_NE(d, nullptr);
    mfix::closed(d);
    EXPECT_NEAR(mfix::volume(d), 1.0, 1e-4);
    for (CObject3D* r : {inv, both, x, d, c, sq}) release(r);
    EXPECT_EQ(absf(-2.5f), 2.5f);
}

namespace {

// The volume of a mesh's positions, and its open edges by position (cap copies of the section's
// vertices sit at exactly the section's positions).
double cutVolume(CObject3D* o) { return o ? mfix::volume(o) : 0.0; }

}  // namespace

TEST(CuttingPlane, ClosedStaysClosedBothMethods)
{
    struct Source {
        const char* name;
        CObject3D* o;
    };
    std::vector<Source> sources = {{"box", mfix::cube(1.0f)}, {"sphere", mfix::sphere(1.0f, 24)},
                                   {"torus", mfix::torus(1.0f, 0.35f, 24)}};
    for (const char* name : {"fandisk", "couplingdown", "elephant"}) {
        CObject3D* m = cgalmesh::Load(name);
        ASSERT_NE(m, nullptr) << name;
        m->Centered();  // the cut passes through the origin: put it inside
        sources.push_back({name, m});
    }
    const float normals[][3] = {{0, 1, 0}, {1, 0.3f, 0.2f}, {-0.4f, 0.7f, 0.6f}};
    const int saved = SplitObjectMethod;
    for (const Source& s : sources) {
        const double v = mfix::volume(s.o);  // negative for a mesh wound inside out
        for (int method : {1, 0}) {
            SplitObjectMethod = method;
            for (const auto& n : normals) {
                SCOPED_TRACE(std::string(s.name) + " method " + std::to_string(method) + " normal " +
                             std::to_string(n[0]) + " " + std::to_string(n[1]) + " " + std::to_string(n[2]));
                CObject3D *a = nullptr, *b = nullptr;
                CuttingPlane(s.o, n[0], n[1], n[2], 0.0f, &a, &b);
                ASSERT_NE(a, nullptr);
                ASSERT_NE(b, nullptr);
                for (CObject3D* p : {a, b}) {
                    mfix::valid(p, false);
                    mfix::closed(p);
                }
                EXPECT_NEAR(cutVolume(a) + cutVolume(b), v, 1e-3 * std::fabs(v));
                release(a);
                release(b);
                if (HasFatalFailure()) break;
            }
        }
    }
    SplitObjectMethod = saved;
    for (Source& s : sources) release(s.o);
}

TEST(CuttingPlane, PlacementCapsMissAndNoNormal)
{
    CObject3D* box = mfix::cube(2.0f);
    box->Coo.Init(10, 20, 30);
    box->Rot.Init(0, 0, 30);
    box->Calculate();
    std::strcpy(box->Name, "crate");
    for (int j = 0; j < box->nFaces; j++) {
        box->Faces[j].nT = 1;
        box->Faces[j].nT2 = 0;
    }
    box->Faces[box->nFaces - 1].nT = 7;
    box->Faces[box->nFaces - 1].nT2 = 3;
    CVector lo = box->Vertices[0].Calc, hi = lo;
    for (int i = 0; i < box->nVertices; i++) {
        const CVector& q = box->Vertices[i].Calc;
        lo.Init(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
        hi.Init(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
    }
    CMatrix R;
    R.Id();
    R.RotationDegre(0, 0, 30);
    const CVector up = vmulDir(vmake(0, 1, 0), R);  // the cutting plane's normal in the scene
    const int saved = SplitObjectMethod;
    for (int method : {1, 0}) {
        SplitObjectMethod = method;
        SCOPED_TRACE(method);
        CObject3D *a = nullptr, *b = nullptr, *a5 = nullptr, *b5 = nullptr;
        CuttingPlane(box, 0, 1, 0, 0.0f, &a, &b);
        CuttingPlane(box, 0, 1, 0, 5.0f, &a5, &b5);  // the fourth coefficient changes nothing
        ASSERT_TRUE(a && b && a5 && b5);
        EXPECT_EQ(a5->nFaces, a->nFaces);
        EXPECT_EQ(b5->nFaces, b->nFaces);
        EXPECT_FLOAT_EQ(a5->Coo.y, a->Coo.y);
        int side = -1;
        for (CObject3D* p : {a, b}) {
            mfix::closed(p);
            EXPECT_STREQ(p->Name, "crate");
            EXPECT_FLOAT_EQ(p->Rot.z, 30.0f);
            EXPECT_NEAR(p->Center().x, 0, 1e-5);
            EXPECT_NEAR(p->Center().y, 0, 1e-5);
            // Where that part of the box stands: inside the box, on its own side of the plane.
            p->Calculate();
            for (int i = 0; i < p->nVertices; i++) {
                const CVector& q = p->Vertices[i].Calc;
                EXPECT_TRUE(q.x > lo.x - 1e-4f && q.x < hi.x + 1e-4f && q.y > lo.y - 1e-4f && q.y < hi.y + 1e-4f) << q.x << " " << q.y;
                EXPECT_GE(side * vdot(vsub(q, box->Coo), up), -1e-4f);
            }
            EXPECT_NEAR(mfix::volume(p), 4.0, 1e-4);
            // The cap (the faces in the cutting plane) takes the last face's texture; every face
            // its second texture number.
            int cap = 0;
            for (int j = 0; j < p->nFaces; j++) {
                const CFace& f = p->Faces[j];
                EXPECT_EQ(f.nT2, 3);
                bool inPlane = true;
                for (int v : {f.v0, f.v1, f.v2})
                    inPlane = inPlane && std::fabs(vdot(vsub(p->Vertices[v].Calc, box->Coo), up)) < 1e-4f;
                if (inPlane) {
                    cap++;
                    EXPECT_EQ(f.nT, 7);
                }
            }
            EXPECT_GT(cap, 0);
            side = 1;
        }
        for (CObject3D* p : {a, b, a5, b5}) release(p);
    }
    SplitObjectMethod = saved;
    // A plane that misses the object (all of it above its origin) and one without a normal: a
    // copy and nothing.
    CObject3D* above = mfix::cube(1.0f);
    for (int i = 0; i < above->nVertices; i++) above->Vertices[i].Stok.y += 2.0f;
    const float planes[][3] = {{0, 1, 0}, {0, 0, 0}};
    for (const auto& n : planes) {
        CObject3D *a = nullptr, *b = nullptr;
        CuttingPlane(above, n[0], n[1], n[2], 0.0f, &a, &b);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(a->nFaces, above->nFaces);
        EXPECT_NEAR(mfix::volume(a), 1.0, 1e-5);
        release(a);
    }
    release(above);
    release(box);
}
