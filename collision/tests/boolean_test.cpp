#include "collision/bspvolumic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "mesh/tests/cgalmeshes.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/vecops.h"

namespace {

const float kPi = 3.14159265f;

// Outward normals (the mesh's face normal (v2 - v0) x (v1 - v0) points away from the solid).
CObject3D* box(CVector mn, CVector mx)
{
    CObject3D* o = fixtures::cube();
    o->InverseOrientation(0);
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        p.Init(mn.x + p.x * (mx.x - mn.x), mn.y + p.y * (mx.y - mn.y), mn.z + p.z * (mx.z - mn.z));
    }
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->CalculateNormals(-1);
    return o;
}

double signedVolume(CObject3D* o)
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

// Turned by an uneven rotation so that no edge of it lies in an axis plane of the boxes.
CObject3D* sphere(CVector c, float r, int n)
{
    CObject3D* o = new CObject3D;
    o->Sphere(r, n);
    if (signedVolume(o) < 0) o->InverseOrientation(1);
    CMatrix M;
    M.Id();
    M.RotationDegre(13.7f, 27.1f, 41.3f);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vadd(vmulPoint(o->Vertices[i].Stok, M), c);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->CalculateNormals(-1);
    return o;
}

// Every directed edge (by vertex index) has its reverse as often.
int openEdges(CObject3D* o)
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

CVector V(float x, float y, float z) { return vmake(x, y, z); }

// Every face names vertices of the object.
void checkIndices(CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        ASSERT_TRUE(f.v0 >= 0 && f.v0 < o->nVertices && f.v1 >= 0 && f.v1 < o->nVertices && f.v2 >= 0 &&
                    f.v2 < o->nVertices)
            << "face " << j;
    }
}

double area(CObject3D* o)
{
    double s = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector& a = o->Vertices[f.v0].Stok;
        s += 0.5 * vcross(vsub(o->Vertices[f.v2].Stok, a), vsub(o->Vertices[f.v1].Stok, a)).Norme();
    }
    return s;
}

TEST(SolidTree, ConvexSolidInsideOutside)
{
    CObject3D* o = box(V(0, 0, 0), V(1, 1, 1));
    CBSPVolumic t;
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    t.Build(o, 1.0f, 1.0f);
    CVector centre = V(0.5f, 0.5f, 0.5f), beyond = V(1.5f, 0.5f, 0.5f), onFace = V(1, 0.5f, 0.5f);
    EXPECT_TRUE(t.Inside(centre));
    EXPECT_FALSE(t.Inside(beyond));
    EXPECT_TRUE(t.Outside(beyond));
    EXPECT_FALSE(t.Inside(onFace));  // on a face plane: in front of it
    t.ListePlans(t.root);
    EXPECT_EQ(t.Plans.count, 6);
    t.Free();
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    t.Build(o, -1.0f, 1.0f);
    EXPECT_FALSE(t.Inside(centre));
    EXPECT_TRUE(t.Inside(beyond));
    t.Free();
    CBSPVolumic empty;
    EXPECT_FALSE(empty.Inside(centre));
    EXPECT_FALSE(empty.Outside(centre));
    fixtures::destroy(o);
}

TEST(SolidTree, OneGroupIsAHalfSpace)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 2, 1}});
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->CalculateNormals(-1);  // normal +z
    o->Faces[0].tag = 0;
    CBSPVolumic t;
    t.Build(o, 1.0f, 1.0f);
    ASSERT_NE(t.root, nullptr);
    EXPECT_EQ(t.root->front->kind, 2);
    EXPECT_EQ(t.root->back->kind, 3);
    CVector below = V(50, -30, -0.1f), above = V(0, 0, 0.1f);
    EXPECT_TRUE(t.Inside(below));
    EXPECT_FALSE(t.Inside(above));
    EXPECT_EQ(o->Faces[0].tag, 1);
    fixtures::destroy(o);
}

TEST(SolidTree, SplitterCases)
{
    struct Case {
        const char* name;
        CTriangle t;
        int front, back;
    };
    auto tri = [](CVector a, CVector b, CVector c) {
        CTriangle t;
        t.p0 = a;
        t.p1 = b;
        t.p2 = c;
        return t;
    };
    const Case cases[] = {
        {"in plane goes back", tri(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), 0, 1},
        {"on-plane corner Q, others apart", tri(V(0, 0, 1), V(1, 0, -1), V(0, 1, 0)), 1, 2},
        {"lone corner on plane, others in front", tri(V(0, 0, 0), V(1, 0, 1), V(0, 1, 1)), 1, 0},
        {"crossing", tri(V(0, 0, -1), V(1, 0, 1), V(0, 1, 1)), 2, 1},
        // A cut next to the corners keeps the triangle whole on the side of its larger part, and
        // the sliver beyond the plane still goes to its own side (it carries the face's plane there).
        {"cut next to the lone corner", tri(V(0, 0, 0.002f), V(1, 0, -1), V(0, 1, -1)), 1, 1},
        {"cut next to the lone corner and the corner Q", tri(V(0, 0, 0.002f), V(1, 0, -1), V(0, 1, -1e-6f)), 1, 1},
        {"cut next to the corners P and Q", tri(V(0, 0, 1), V(1, 0, -0.002f), V(0, 1, -0.002f)), 1, 2},
    };
    for (const Case& c : cases) {
        CList<CTriangle> f, b;
        CTriangle t = c.t;
        DecoupeTRIANGLE(1.0f, &t, 0, 0, 1, 0, &f, &b);
        EXPECT_EQ(f.count, c.front) << c.name;
        EXPECT_EQ(b.count, c.back) << c.name;
    }
}

TEST(Boolean, NonTouchingOperandsGiveNull)
{
    CObject3D* a = box(V(0, 0, 0), V(1, 1, 1));
    CObject3D* b = box(V(3, 0, 0), V(4, 1, 1));
    CObject3D* inner = box(V(0.25f, 0.25f, 0.25f), V(0.75f, 0.75f, 0.75f));
    for (CObject3D* other : {b, inner}) {
        CBSPVolumic t;
        EXPECT_EQ(t.Boolean(a, other, 1, 1.0f, 1.0f, true), nullptr);
        EXPECT_EQ(t.Boolean(a, other, 2, 1.0f, 1.0f, true), nullptr);
        CObject3D *o1 = (CObject3D*)1, *o2 = (CObject3D*)1;
        t.Boolean2Parts(a, other, 1, 1.0f, 1.0f, &o1, &o2);
        EXPECT_EQ(o1, nullptr);
        EXPECT_EQ(o2, nullptr);
        EXPECT_EQ(t.NumberOfPlanes(a, other, 0, 1.0f, 0.0f), 0);
    }
    fixtures::destroy(a);
    fixtures::destroy(b);
    fixtures::destroy(inner);
}

struct Op {
    const char* name;
    int kind;
};

void checkResult(CObject3D* r, double expected, double tol, const char* what)
{
    ASSERT_NE(r, nullptr) << what;
    checkIndices(r);
    EXPECT_EQ(openEdges(r), 0) << what;
    EXPECT_NEAR(signedVolume(r), expected, tol) << what;
}

TEST(Boolean, BoxBoxVolumes)
{
    // Overlap [0.5, 1] x [0.25, 1] x [0.1, 0.9]... with no shared face plane.
    CObject3D* a = box(V(0, 0, 0), V(1, 1, 1));
    CObject3D* b = box(V(0.5f, 0.25f, 0.1f), V(1.5f, 1.3f, 0.9f));
    double va = 1.0, vb = 1.0 * 1.05 * 0.8, vi = 0.5 * 0.75 * 0.8;
    struct Case {
        int kind;
        double volume;
    } cases[] = {{MESH_UNION, va + vb - vi}, {MESH_INTERSECT, vi}, {MESH_SUBTRACT, va - vi}};
    for (const Case& c : cases) {
        CObject3D* r = MeshBoolean(a, b, c.kind);
        checkResult(r, c.volume, 1e-4, "box/box");
        fixtures::destroy(r);
    }
    // The one-sided pieces: A outside B and A inside B together make A's surface.
    CBSPVolumic t;
    CObject3D* out = t.Boolean(a, b, 2, 1.0f, 1.0f, true);
    CObject3D* in = t.Boolean(a, b, 1, 1.0f, 1.0f, true);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    EXPECT_NEAR(area(out) + area(in), 6.0, 1e-3);
    checkIndices(out);
    fixtures::destroy(out);
    fixtures::destroy(in);
    fixtures::destroy(a);
    fixtures::destroy(b);
}

TEST(Boolean, BoxSphereVolumes)
{
    // A sphere centred on a box corner: the box keeps one octant of the sphere, an eighth of the
    // analytic volume up to the faceting (the mesh itself is within 1% of the analytic sphere).
    CObject3D* s = sphere(V(0, 0, 0), 1.0f, 32);
    double vs = signedVolume(s), octant = 4.0 / 3.0 * kPi / 8;
    EXPECT_NEAR(vs, 8 * octant, 0.01 * 8 * octant);
    CObject3D* b = box(V(0, 0, 0), V(2, 2, 2));
    // The faceting error grows with the share of the sphere a result keeps.
    struct Case {
        int kind;
        double volume, tol;
    } cases[] = {{MESH_INTERSECT, octant, 0.012 * octant},
                 {MESH_UNION, 8 + 7 * octant, 0.012 * 7 * octant},
                 {MESH_SUBTRACT, 8 - octant, 0.012 * octant}};
    for (const Case& c : cases) {
        CObject3D* r = MeshBoolean(b, s, c.kind);
        checkResult(r, c.volume, c.tol, "box/sphere");
        fixtures::destroy(r);
    }
    fixtures::destroy(s);
    fixtures::destroy(b);
}

TEST(Boolean, RandomBoxesAndSpheres)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-0.6f, 0.6f), r(0.5f, 1.0f);
    for (int k = 0; k < 40; k++) {
        CObject3D* a;
        CObject3D* b;
        if (k % 2 == 0) {
            CVector c = V(u(rng), u(rng), u(rng));
            a = box(V(-0.7f, -0.6f, -0.5f), V(0.6f, 0.7f, 0.8f));
            b = box(vadd(c, V(-r(rng), -r(rng), -r(rng))), vadd(c, V(r(rng), r(rng), r(rng))));
        } else {
            a = sphere(V(u(rng), u(rng), u(rng)), r(rng), 12);
            b = k % 4 == 1 ? sphere(V(u(rng), u(rng), u(rng)), r(rng), 10)
                           : box(V(u(rng) - 0.7f, u(rng) - 0.7f, u(rng) - 0.7f), V(u(rng) + 0.7f, u(rng) + 0.7f, u(rng) + 0.7f));
        }
        double va = signedVolume(a), vb = signedVolume(b);
        CObject3D* un = MeshBoolean(a, b, MESH_UNION);
        CObject3D* in = MeshBoolean(a, b, MESH_INTERSECT);
        CObject3D* su = MeshBoolean(a, b, MESH_SUBTRACT);
        if (!un) {  // no touching pair: one operand inside the other, or apart
            EXPECT_EQ(in, nullptr);
            EXPECT_EQ(su, nullptr);
            fixtures::destroy(a);
            fixtures::destroy(b);
            continue;
        }
        ASSERT_NE(in, nullptr) << k;
        ASSERT_NE(su, nullptr) << k;
        for (CObject3D* o : {un, in, su}) {
            checkIndices(o);
            EXPECT_EQ(openEdges(o), 0) << "case " << k;
        }
        double vu = signedVolume(un), vi = signedVolume(in), vd = signedVolume(su);
        double tol = 1e-3 * (va + vb);
        EXPECT_GE(vu, std::max(va, vb) - tol) << k;
        EXPECT_LE(vi, std::min(va, vb) + tol) << k;
        EXPECT_NEAR(vd + vi, va, tol) << k;
        EXPECT_NEAR(vu + vi, va + vb, tol) << k;
        for (CObject3D* o : {un, in, su, a, b}) fixtures::destroy(o);
    }
}

TEST(Boolean, WorkersRunSideBySide)
{
    // Each worker owns its tree and its copies, as the editor's boolean threads do.
    CObject3D* a = sphere(V(0, 0, 0), 1.0f, 12);
    CObject3D* b = sphere(V(0.5f, 0.2f, 0.1f), 0.8f, 12);
    double expected = 0;
    {
        CObject3D* r = MeshBoolean(a, b, MESH_UNION);
        ASSERT_NE(r, nullptr);
        expected = signedVolume(r);
        fixtures::destroy(r);
    }
    double got[4] = {0, 0, 0, 0};
    std::vector<std::thread> th;
    for (int i = 0; i < 4; i++)
        th.emplace_back([&, i]() {
            CObject3D* ca = a->Duplicate2();
            CObject3D* cb = b->Duplicate2();
            CObject3D* r = MeshBoolean(ca, cb, MESH_UNION);
            got[i] = r ? signedVolume(r) : -1;
            for (CObject3D* o : {ca, cb, r}) fixtures::destroy(o);
        });
    for (std::thread& t : th) t.join();
    for (double g : got) EXPECT_DOUBLE_EQ(g, expected);
    fixtures::destroy(a);
    fixtures::destroy(b);
}

}  // namespace

namespace {

// A plane threshold behind the plane (tolerance -1) with a corner between the threshold and the
// plane: every cutting pass keeps its new points on the face's edges.
TEST(Boolean, CutPointsStayOnTheirEdges)
{
    enum { MAP, NOMAP, INOUT, INOUTNOMAP };
    for (int pass : {MAP, NOMAP, INOUT, INOUTNOMAP}) {
        SCOPED_TRACE(pass);
        CObject3D* o = fixtures::make({{0, 0, -2e-5f}, {1, 0, -0.5e-5f}, {0, 1, 1}}, {{0, 1, 2}});
        o->Coo.Init(0, 0, 0);
        o->Rot.Init(0, 0, 0);
        o->CalculateNormals(-1);
        o->Calculate();
        o->Faces[0].tag = 0;
        CBSPVolumic t;
        t.FillLists(o);
        if (pass == MAP || pass == NOMAP) {
            CPlane p;
            p.Init(0, 0, 1, 0);
            t.Plans.Add(p);
            t.nCutFaces = pass == MAP ? t.CutFacesMap(0, t.ShortFaces, t.nCutFaces, -1.0f)
                                      : t.CutFaces(0, t.ShortFaces, t.nCutFaces, -1.0f);
        } else {
            t.root = new CBSPNode;
            t.root->kind = 1;
            t.root->a = t.root->b = 0;
            t.root->c = 1;
            t.root->d = 0;
            t.root->front = new CBSPNode;
            t.root->front->kind = 2;
            t.root->back = new CBSPNode;
            t.root->back->kind = 3;
            if (pass == INOUT) t.InOut(0, 0, t.root, -1.0f);
            else t.InOutNoMap(0, 0, t.root, -1.0f);
        }
        for (CElement<CCutVertex>* e = t.CutVertices.first; e; e = e->next) {
            const CVector& p = e->data.Calc;
            EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.y <= 1.0f + 1e-6f && p.z >= -2e-5f && p.z <= 1)
                << p.x << " " << p.y << " " << p.z;
        }
        t.EmptyLists();
        t.Free();
        fixtures::destroy(o);
    }
}

}  // namespace

namespace {

// Object 1 is two boxes: one reaching through the +x face of the unit cube (object 2), the other
// wholly outside it, above it and far from every face, so that only the cube's +x face touches
// object 1. Behind that one face lies all the space left of x = 1, the second box included: the
// pieces are classified by the tree of the whole cube, which puts the second box outside it.
TEST(Boolean, FacesFarFromTheTouchingRegionGoByTheWholeSolid)
{
    CObject3D* through = box(V(0.8f, 0.3f, 0.3f), V(1.5f, 0.6f, 0.6f));
    CObject3D* above = box(V(0.2f, 2.0f, 0.2f), V(0.5f, 2.3f, 0.5f));
    CObject3D* a = new CObject3D;
    a->Add(through);
    a->Add(above);
    a->CalculateNormals(-1);
    CObject3D* cube = box(V(0, 0, 0), V(1, 1, 1));
    // The outside holds the second box (6 x 0.09) and the part of the first beyond x = 1; the
    // inside the part of the first within the cube.
    struct Case {
        int op;
        double area;
    } cases[] = {{2, 0.54 + 0.09 + 4 * 0.5 * 0.3}, {1, 0.09 + 4 * 0.2 * 0.3}};
    for (bool exact : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "op " << c.op << (exact ? " exact" : " tolerance"));
            CBSPVolumic t;
            CObject3D* r = t.Boolean(a, cube, c.op, 1.0f, 1.0f, exact);
            ASSERT_NE(r, nullptr);
            checkIndices(r);
            EXPECT_NEAR(area(r), c.area, 1e-4);
            fixtures::destroy(r);
            CObject3D *in = nullptr, *out = nullptr;
            t.Boolean2Parts(a, cube, c.op, 1.0f, 1.0f, &in, &out);
            ASSERT_NE(in, nullptr);
            EXPECT_NEAR(area(in), c.area, 1e-4);
            fixtures::destroy(in);
            fixtures::destroy(out);
        }
    for (CObject3D* o : {through, above, a, cube}) fixtures::destroy(o);
}

}  // namespace

namespace {

// A unit box whose top is a flat pyramid: four faces meeting at (0.5, 0.5, 1 + h).
CObject3D* roofedBox(float h)
{
    CObject3D* o = box(V(0, 0, 0), V(1, 1, 1));
    std::vector<CVector> p;
    std::vector<std::array<int, 3>> t;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector* c[3] = {&o->Vertices[f.v0].Stok, &o->Vertices[f.v1].Stok, &o->Vertices[f.v2].Stok};
        if (c[0]->z > 0.5f && c[1]->z > 0.5f && c[2]->z > 0.5f) continue;
        for (int k = 0; k < 3; k++) p.push_back(*c[k]);
        t.push_back({(int)p.size() - 3, (int)p.size() - 2, (int)p.size() - 1});
    }
    // Outward seen from above: a face normal is (v2 - v0) x (v1 - v0).
    const CVector top[4] = {V(0, 0, 1), V(1, 0, 1), V(1, 1, 1), V(0, 1, 1)};
    for (int k = 0; k < 4; k++) {
        p.push_back(top[k]);
        p.push_back(top[(k + 1) % 4]);
        p.push_back(V(0.5f, 0.5f, 1 + h));
        t.push_back({(int)p.size() - 3, (int)p.size() - 1, (int)p.size() - 2});
    }
    fixtures::destroy(o);
    CObject3D* r = new CObject3D;
    r->Init((int)p.size(), (int)t.size());
    std::memset(static_cast<void*>(r->Vertices), 0, sizeof(CVertex) * p.size());
    std::memset(static_cast<void*>(r->Faces), 0, sizeof(CFace) * t.size());
    for (size_t i = 0; i < p.size(); i++) r->Vertices[i].Stok = p[i];
    for (size_t j = 0; j < t.size(); j++) r->Faces[j].Init(t[j][0], t[j][1], t[j][2]);
    r->SetFaces();
    r->Coo.Init(0, 0, 0);
    r->Rot.Init(0, 0, 0);
    r->CalculateNormals(-1);
    return r;
}

// A post through the top of a box whose top rises a thousandth to its middle: the four faces of
// the top, whose normals agree within SMALLF, are one coplanar group of the tree, but the post's
// pieces are cut along each face, not along the plane of the one that seeds the group.
TEST(Boolean, PiecesAreCutAlongTheFacesOfAnAlmostFlatTop)
{
    const float h = 0.001f;
    CObject3D* roofed = roofedBox(h);
    ASSERT_NEAR(signedVolume(roofed), 1 + h / 3, 1e-6);
    CObject3D* post = box(V(0.3f, 0.35f, 0.5f), V(0.65f, 0.6f, 1.5f));
    for (bool exact : {true, false}) {
        SCOPED_TRACE(exact ? "exact" : "tolerance");
        CBSPVolumic t;
        CObject3D* r = t.Boolean(post, roofed, 1, 1.0f, 1.0f, exact);
        ASSERT_NE(r, nullptr);
        checkIndices(r);
        r->Calculate();
        double worst = 0;
        for (int j = 0; j < r->nFaces; j++)
            for (int v : {r->Faces[j].v0, r->Faces[j].v1, r->Faces[j].v2}) {
                const CVector& q = r->Vertices[v].Calc;
                if (q.z < 0.9f) continue;
                const double roof = 1 + h * (1 - 2 * std::max(std::fabs(q.x - 0.5), std::fabs(q.y - 0.5)));
                worst = std::max(worst, std::fabs(q.z - roof));
            }
        EXPECT_LT(worst, 1e-5);
        fixtures::destroy(r);
    }
    fixtures::destroy(post);
    fixtures::destroy(roofed);
}

}  // namespace

namespace {

// The booleans classify all their faces in one walk of the tree: each face lands where its own
// walk from the root (FaceInside) puts it. Trees of libcgal-demo solids, as the booleans build them
// (coplanar faces grouped, the solid kept or turned inside out), a dense convex one among them,
// whose tree is a chain as deep as its faces; the faces of the solid itself (centres on its
// planes) and of a copy of it turned and moved by a tenth of its size, at each tolerance factor.
TEST(Boolean, FacesClassifiedTogetherLandAsEachAlone)
{
    for (const char* name : {"ellipe0.003", "elephant", "knot1", "couplingdown"}) {
        SCOPED_TRACE(name);
        CObject3D* solid = cgalmesh::Load(name);
        ASSERT_NE(solid, nullptr);
        CVector mn, mx;
        StokBox(solid, mn, mx);
        CObject3D* other = cgalmesh::Load(name);
        other->Coo.Init((mx.x - mn.x) / 10, (mx.y - mn.y) / 10, (mx.z - mn.z) / 10);
        other->Rot.Init(17, 29, 41);
        for (CObject3D* o : {solid, other}) {
            o->CalculateNormals(-1);
            o->Calculate();
        }
        for (float b : {1.0f, -1.0f}) {
            CBSPVolumic t;
            t.Coplanar = true;
            for (int j = 0; j < solid->nFaces; j++) solid->Faces[j].tag = 0;
            t.Build(solid, b, t.Tolerance);
            ASSERT_NE(t.root, nullptr);
            for (CObject3D* o : {solid, other}) {
                std::vector<int> corners;
                for (int j = 0; j < o->nFaces; j++)
                    for (int v : {o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2}) corners.push_back(v);
                for (float c : {1.0f, -1.0f, 0.0f}) {
                    SCOPED_TRACE(::testing::Message() << "b " << b << ", c " << c << (o == solid ? ", own faces" : ", moved copy"));
                    std::vector<char> inside;
                    t.PiecesInside(o->Vertices, corners.data(), o->nFaces, c, inside);
                    ASSERT_EQ(inside.size(), (size_t)o->nFaces);
                    int differ = 0, in = 0;
                    for (int j = 0; j < o->nFaces; j++) {
                        const bool alone = t.FaceInside(t.root, &o->Faces[j], c);
                        differ += alone != (inside[(size_t)j] != 0);
                        in += alone;
                    }
                    EXPECT_EQ(differ, 0);
                    // The moved copy's faces reach inside and outside leaves (the solid's own lie on
                    // its planes: all behind them at c 1, all in front at c -1).
                    if (o == other) {
                        EXPECT_GT(in, 0);
                        EXPECT_LT(in, o->nFaces);
                    }
                }
            }
        }
        cgalmesh::Release(other);
        cgalmesh::Release(solid);
    }
}

}  // namespace

namespace {

// A cut leaves slivers between a node's plane and a corner just beyond it, by more than the
// splitting tolerance, whose centres lie within the tolerance: each lies wholly on its corner's
// side, and must be classified there at either tolerance sign (the two halves of a boolean use
// opposite signs). A sliver of the elephant's sole, 2.8e-5 below the box over its corner, was
// dropped by the mesh's half and left a hole in the seam.
TEST(Boolean, SliversBesideAPlaneGoWithTheirFarCorner)
{
    CObject3D* solid = box(vmake(0, 0, 0), vmake(1, 1, 1));
    solid->Calculate();
    for (float b : {1.0f, -1.0f}) {
        CBSPVolumic t;
        t.Coplanar = true;
        for (int j = 0; j < solid->nFaces; j++) solid->Faces[j].tag = 0;
        t.Build(solid, b, t.Tolerance);
        ASSERT_NE(t.root, nullptr);
        for (float c : {1.0f, -1.0f}) {
            for (float off : {2.8e-5f, -2.8e-5f, 1.5e-5f, -1.5e-5f}) {
                SCOPED_TRACE(::testing::Message() << "b " << b << ", c " << c << ", corner off the side x = 1 by " << off);
                // Two corners on the plane x = 1, the third off it: the centre within 1e-5.
                CObject3D* piece = fixtures::make({{1, 0.3f, 0.3f}, {1, 0.6f, 0.3f}, {1 + off, 0.45f, 0.6f}}, {{0, 1, 2}});
                piece->Calculate();
                const int corners[3] = {0, 1, 2};
                std::vector<char> inside;
                t.PiecesInside(piece->Vertices, corners, 1, c, inside);
                ASSERT_EQ(inside.size(), 1u);
                CVector beyond = vmake(off > 0 ? 1.01f : 0.99f, 0.45f, 0.4f);
                EXPECT_EQ(inside[0] != 0, t.Inside(beyond));
                EXPECT_EQ(t.FaceInside(t.root, &piece->Faces[0], c), t.Inside(beyond));
                fixtures::destroy(piece);
            }
        }
    }
    fixtures::destroy(solid);
}

}  // namespace
