#include "collision/bspold.h"

#include "collision/tribox.h"
#include "mesh/vecops.h"
#include "solidcheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

enum { UNION, INTERSECTION, DIFFERENCE };

// A closed boolean of two closed meshes from the halves the tree operations give: the pieces of
// each operand inside or outside the other (the subtracted operand's inside pieces turned over).
std::vector<SoupTri> combine(CObject3D* a, CObject3D* b, int kind, bool& valid)
{
    CBSPVolumicOld t;
    CObject3D *pa = nullptr, *pb = nullptr;
    switch (kind) {
    case UNION:
        pa = t.Boolean(a, b, 0, 1.0f, 1.0f, true);
        pb = t.Boolean(b, a, 0, 1.0f, 1.0f, true);
        break;
    case INTERSECTION:
        pa = t.Boolean(a, b, 1, 1.0f, 1.0f, true);
        pb = t.Boolean(b, a, 1, 1.0f, 1.0f, true);
        break;
    default:
        pa = t.Boolean(a, b, 0, 1.0f, 1.0f, true);
        pb = t.Boolean(b, a, 1, 1.0f, 1.0f, true);
        break;
    }
    std::vector<SoupTri> soup;
    valid = appendSoup(soup, pa) && appendSoup(soup, pb, kind == DIFFERENCE);
    EXPECT_EQ(t.root, nullptr);
    EXPECT_EQ(t.Plans.count, 0);
    dropMesh(pa);
    dropMesh(pb);
    return soup;
}

double meshVolume(const CObject3D* o)
{
    std::vector<SoupTri> s;
    appendSoup(s, o);
    return soupVolume(s);
}

void expectClosed(const std::vector<SoupTri>& soup)
{
    ASSERT_FALSE(soup.empty());
    EXPECT_LT(soupClosureError(soup), 1e-3);
}

}  // namespace

TEST(BooleanOld, BoxBoxTable)
{
    // Unit boxes of size 2 at the origin and moved by (dx, dy, dz): overlap (2-|dx|)(2-|dy|)(2-|dz|).
    struct Case {
        float dx, dy, dz;
    } cases[] = {{1.0f, 0.5f, 0.25f}, {-0.7f, 0.3f, -1.1f}, {0.35f, -1.45f, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        CObject3D* a = makeBox(2, 2, 2, 0, 0, 0);
        CObject3D* b = makeBox(2, 2, 2, c.dx, c.dy, c.dz);
        double inter = (2 - std::fabs(c.dx)) * (2 - std::fabs(c.dy)) * (2 - std::fabs(c.dz));
        const double expect[3] = {16 - inter, inter, 8 - inter};
        for (int kind = 0; kind < 3; kind++) {
            bool valid;
            std::vector<SoupTri> soup = combine(a, b, kind, valid);
            EXPECT_TRUE(valid);
            EXPECT_NEAR(soupVolume(soup), expect[kind], 1e-3) << "kind " << kind;
            expectClosed(soup);
        }
        dropMesh(a);
        dropMesh(b);
    }
}

TEST(BooleanOld, BoxSphere)
{
    // A polyhedral sphere of 16 x 15 bands holds about 96% of the round sphere's volume.
    CObject3D* s = makeSphere(1.0f, 16, 0, 0, 0);
    const double vs = meshVolume(s);
    EXPECT_NEAR(vs, 4.0 / 3.0 * M_PI, 0.06 * 4.0 / 3.0 * M_PI);
    // The box holds the half x > 0 of the sphere (the sphere is symmetric in x).
    CObject3D* b = makeBox(2, 3, 3, 1.0f, 0.01f, 0.02f);
    bool valid;
    std::vector<SoupTri> half = combine(s, b, INTERSECTION, valid);
    EXPECT_TRUE(valid);
    EXPECT_NEAR(soupVolume(half), vs / 2, 2e-3);
    EXPECT_NEAR(soupVolume(half), 2.0 / 3.0 * M_PI, 0.06 * 2.0 / 3.0 * M_PI);
    expectClosed(half);
    std::vector<SoupTri> rest = combine(s, b, DIFFERENCE, valid);
    EXPECT_TRUE(valid);
    EXPECT_NEAR(soupVolume(rest), vs / 2, 2e-3);
    expectClosed(rest);
    std::vector<SoupTri> all = combine(s, b, UNION, valid);
    EXPECT_NEAR(soupVolume(all), 2 * 3 * 3 + vs / 2, 2e-3);
    expectClosed(all);
    dropMesh(b);

    // A box wholly inside the sphere: its inside part is itself.
    CObject3D* small = makeBox(0.5f, 0.5f, 0.5f, 0.1f, 0, 0);
    CBSPVolumicOld t;
    EXPECT_EQ(t.Boolean(small, s, 1, 1.0f, 1.0f, true), nullptr);  // no face meets the sphere
    dropMesh(small);
    dropMesh(s);
}

TEST(BooleanOld, NonTouchingOperandsGiveNothing)
{
    CObject3D* a = makeBox(1, 1, 1, 0, 0, 0);
    CObject3D* b = makeBox(1, 1, 1, 3, 0, 0);
    CBSPVolumicOld t;
    EXPECT_EQ(t.Boolean(a, b, 0, 1.0f, 1.0f, true), nullptr);
    EXPECT_EQ(t.Boolean(a, b, 1, 1.0f, 1.0f, false), nullptr);
    EXPECT_EQ(t.NumberOfPlanes(a, b, 0, 1.0f, 1.0f), 0);
    CObject3D *part = a, *rest = a;
    t.Boolean2Parts(a, b, 1, 1.0f, 1.0f, &part, &rest);
    EXPECT_EQ(part, nullptr);
    EXPECT_EQ(rest, nullptr);
    dropMesh(a);
    dropMesh(b);
}

TEST(BooleanOld, PlaneCountTwoPartsAndTags)
{
    CObject3D* a = makeBox(2, 2, 2, 0, 0, 0);
    CObject3D* b = makeBox(2, 2, 2, 1.0f, 0.5f, 0.25f);
    CBSPVolumicOld t;
    // Only b's faces x = 0, y = -0.5 and z = -0.75 cross a's surface; the others lie outside a.
    EXPECT_EQ(t.NumberOfPlanes(a, b, 0, 1.0f, 1.0f), 3);

    CObject3D *part = nullptr, *rest = nullptr;
    t.Boolean2Parts(a, b, 1, 1.0f, 1.0f, &part, &rest);
    ASSERT_NE(part, nullptr);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(part->nVertices, rest->nVertices);
    // Vertices made by the cut carry tag 1, the first mesh's own tag 0.
    for (int i = 0; i < part->nVertices; i++) EXPECT_EQ(part->Vertices[i].tag, i >= a->nVertices ? 1 : 0);
    std::vector<SoupTri> in, out;
    ASSERT_TRUE(appendSoup(in, part));
    ASSERT_TRUE(appendSoup(out, rest));
    // The part inside b and the rest make the whole surface of a back.
    std::vector<SoupTri> whole = in;
    whole.insert(whole.end(), out.begin(), out.end());
    EXPECT_NEAR(soupVolume(whole), 8.0, 1e-3);
    expectClosed(whole);
    dropMesh(part);
    dropMesh(rest);

    t.tagBoolean(a, b, 1.0f);
    int inside = 0;
    for (int i = 0; i < a->nFaces; i++) inside += a->Faces[i].tag == 0;
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, a->nFaces);
    dropMesh(a);
    dropMesh(b);
}

// Approximate pairing takes more faces as candidates but gives the same solid.
TEST(BooleanOld, ApproximatePairingAgrees)
{
    CObject3D* a = makeBox(2, 2, 2, 0, 0, 0);
    CObject3D* b = makeBox(2, 2, 2, 1.0f, 0.5f, 0.25f);
    CBSPVolumicOld t;
    CObject3D* exact = t.Boolean(a, b, 1, 1.0f, 1.0f, true);
    CObject3D* approx = t.Boolean(a, b, 1, 1.0f, 1.0f, false);
    ASSERT_TRUE(exact && approx);
    std::vector<SoupTri> e, p;
    appendSoup(e, exact);
    appendSoup(p, approx);
    EXPECT_NEAR(soupVolume(e), soupVolume(p), 1e-3);
    dropMesh(exact);
    dropMesh(approx);
    dropMesh(a);
    dropMesh(b);
}

TEST(BooleanOld, RandomBoxProperties)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> size(0.5f, 2.0f), pos(-1.0f, 1.0f);
    int overlapping = 0;
    for (int iter = 0; iter < 12; iter++) {
        SCOPED_TRACE(iter);
        CObject3D* a = makeBox(size(rng), size(rng), size(rng), pos(rng), pos(rng), pos(rng));
        CObject3D* b = makeBox(size(rng), size(rng), size(rng), pos(rng), pos(rng), pos(rng));
        double va = meshVolume(a), vb = meshVolume(b);
        bool valid;
        std::vector<SoupTri> u = combine(a, b, UNION, valid);
        EXPECT_TRUE(valid);
        std::vector<SoupTri> i = combine(a, b, INTERSECTION, valid);
        EXPECT_TRUE(valid);
        std::vector<SoupTri> d = combine(a, b, DIFFERENCE, valid);
        EXPECT_TRUE(valid);
        // Operands that do not touch give no pieces; the union is then both of them.
        double vu = u.empty() ? va + vb : soupVolume(u);
        double vi = i.empty() ? 0.0 : soupVolume(i);
        overlapping += !i.empty();
        double vd = d.empty() ? va : soupVolume(d);
        EXPECT_GE(vu, va - 1e-3);
        EXPECT_GE(vu, vb - 1e-3);
        EXPECT_LE(vi, va + 1e-3);
        EXPECT_LE(vi, vb + 1e-3);
        EXPECT_NEAR(vd + vi, va, 2e-3);
        EXPECT_NEAR(vu, va + vb - vi, 2e-3);
        if (!u.empty()) expectClosed(u);
        if (!i.empty()) expectClosed(i);
        if (!d.empty()) expectClosed(d);
        dropMesh(a);
        dropMesh(b);
    }
    EXPECT_GE(overlapping, 6);
}

// Passes run by callers on their own arrays stop at the arrays' capacity.
TEST(BooleanOld, CutPassesKeepToTheArrays)
{
    CObject3D* a = makeBox(2, 2, 2, 0, 0, 0);
    CBSPVolumicOld t;
    // The tree of one plane x = 0.3 through the box: every face on x = const stays whole.
    t.root = new CBSPNode;
    t.root->kind = 1;
    t.root->a = 1;
    t.root->b = t.root->c = 0;
    t.root->d = -0.3f;
    t.root->front = new CBSPNode;
    t.root->front->kind = 2;
    t.root->back = new CBSPNode;
    t.root->back->kind = 3;

    for (int room : {0, 4, 1000}) {
        SCOPED_TRACE(room);
        std::vector<CCutVertex> verts(a->nVertices + room);
        std::vector<CShortFaceMap> faces(a->nFaces + room);
        for (int i = 0; i < a->nVertices; i++) {
            verts[i].Stok = verts[i].Calc = a->Vertices[i].Stok;
            verts[i].Map = a->Vertices[i].Map;
            verts[i].source = i;
        }
        for (int i = 0; i < a->nFaces; i++) {
            faces[i].v0 = a->Faces[i].v0;
            faces[i].v1 = a->Faces[i].v1;
            faces[i].v2 = a->Faces[i].v2;
            for (int k = 0; k < 3; k++) faces[i].vp[k] = &verts[(&faces[i].v0)[k]];
            faces[i].state = 0;
            faces[i].Cut = 0;
        }
        t.Vertices = verts.data();
        t.FaceMaps = faces.data();
        t.MaxVertices = (int)verts.size();
        t.MaxFaceMaps = (int)faces.size();
        t.NbVertices = a->nVertices;
        t.NbFaces = a->nFaces;
        t.Overflow = false;
        t.InOut(0, 0, t.root, 1.0f);
        EXPECT_EQ(t.Overflow, room < 8);
        EXPECT_LE(t.NbFaces, t.MaxFaceMaps);
        EXPECT_LE(t.NbVertices, t.MaxVertices);
        double area[2] = {0, 0};
        for (int i = 0; i < t.NbFaces; i++) {
            const CShortFaceMap& f = faces[i];
            ASSERT_TRUE(f.state == -1 || f.state == -2);
            for (int k = 0; k < 3; k++) ASSERT_EQ(f.vp[k], &verts[(&f.v0)[k]]);
        }
        if (room == 1000) {
            // Eight faces straddle the plane (the four sides, two triangles each).
            EXPECT_EQ(t.NbFaces, a->nFaces + 16);
            int cut = 0;
            for (int i = 0; i < t.NbFaces; i++) cut += faces[i].Cut;
            EXPECT_EQ(cut, 24);
            (void)area;
        }
    }
    t.Vertices = nullptr;
    t.FaceMaps = nullptr;
    t.Free();
    dropMesh(a);
}

TEST(BooleanOld, TolerancesOnPlane)
{
    // A face whose corners lie on the plane goes behind it with a positive tolerance and in
    // front with a negative one.
    CCutVertex v[3];
    CShortFaceMap f;
    const float P[3][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 3; k++) {
        v[k].Calc.Init(P[k][0], P[k][1], P[k][2]);
        v[k].Stok = v[k].Calc;
        f.vp[k] = &v[k];
        (&f.v0)[k] = k;
    }
    CBSPVolumicOld t;
    t.root = new CBSPNode;
    t.root->kind = 1;
    t.root->a = 1;
    t.root->b = t.root->c = t.root->d = 0;
    t.root->front = new CBSPNode;
    t.root->front->kind = 3;  // inside in front, to tell the sides apart
    t.root->back = new CBSPNode;
    t.root->back->kind = 2;
    t.Vertices = v;
    t.FaceMaps = &f;
    t.MaxVertices = 3;
    t.MaxFaceMaps = 1;
    for (float tol : {1.0f, -1.0f}) {
        f.state = 0;
        t.NbFaces = 1;
        t.NbVertices = 3;
        t.InOut(0, 0, t.root, tol);
        EXPECT_EQ(f.state, tol > 0 ? -2 : -1);
    }
    t.Vertices = nullptr;
    t.FaceMaps = nullptr;
}

// One triangle (0,0,0), (10,0,0), (0,10,0) against the plane x = x0: the corner (10,0,0) lies
// alone in front, both crossings at t = (10 - x0) / 10 from it. Each pass has its own rule for
// cuts close to the lone corner.
TEST(BooleanOld, PassesNearTheLoneCorner)
{
    enum { MAP, NOMAP, INOUT, INOUTNOMAP };
    struct Case {
        int pass;
        float x0;
        int faces, vertices;
    } cases[] = {
        {MAP, 5.0f, 3, 5},        {MAP, 9.99995f, 3, 3},    // snapped onto the corner, degenerate pieces kept
        {NOMAP, 5.0f, 3, 5},      {NOMAP, 9.95f, 1, 3},     // within SMALLF3: not cut
        {INOUT, 5.0f, 3, 5},      {INOUT, 9.99995f, 1, 3},  // within SMALLF: whole to the other side
        {INOUTNOMAP, 5.0f, 3, 5}, {INOUTNOMAP, 9.95f, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass * 10 + c.x0);
        CCutVertex v[8];
        CShortFaceMap f[4];
        std::memset(static_cast<void*>(v), 0, sizeof v);
        std::memset(static_cast<void*>(f), 0, sizeof f);
        const float P[3][2] = {{0, 0}, {1, 0}, {0, 1}};
        for (int k = 0; k < 3; k++) {
            v[k].Calc.Init(10 * P[k][0], 10 * P[k][1], 0);
            v[k].Stok = v[k].Calc;
            v[k].Map.Init(P[k][0], P[k][1]);
            v[k].source = k;
            (&f[0].v0)[k] = k;
            f[0].vp[k] = &v[k];
        }
        CBSPVolumicOld t;
        t.Vertices = v;
        t.FaceMaps = f;
        t.MaxVertices = 8;
        t.MaxFaceMaps = 4;
        t.NbVertices = 3;
        t.NbFaces = 1;
        if (c.pass == MAP || c.pass == NOMAP) {
            CPlane p;
            p.Init(1, 0, 0, -c.x0);
            t.Plans.Add(p);
            t.NbFaces = c.pass == MAP ? t.CutFacesMap(0, f, 1, 1.0f) : t.CutFaces(0, f, 1, 1.0f);
        } else {
            t.root = new CBSPNode;
            t.root->kind = 1;
            t.root->a = 1;
            t.root->b = t.root->c = 0;
            t.root->d = -c.x0;
            t.root->front = new CBSPNode;
            t.root->front->kind = 3;
            t.root->back = new CBSPNode;
            t.root->back->kind = 2;
            if (c.pass == INOUT) t.InOut(0, 0, t.root, 1.0f);
            else t.InOutNoMap(0, 0, t.root, 1.0f);
        }
        EXPECT_EQ(t.NbFaces, c.faces);
        EXPECT_EQ(t.NbVertices, c.vertices);
        EXPECT_FALSE(t.Overflow);
        if (c.pass == INOUT && c.faces == 1) {
            EXPECT_EQ(f[0].state, -2);  // went back, not cut
        }
        if (c.vertices == 5) {
            // New points on the plane, mapping interpolated by the mapping passes.
            for (int i = 3; i < 5; i++) EXPECT_NEAR(v[i].Calc.x, c.x0, 1e-5);
            if (c.pass == MAP || c.pass == INOUT) {
                EXPECT_NEAR(v[3].Map.x, c.x0 / 10, 1e-6);
            }
        }
        t.Vertices = nullptr;
        t.FaceMaps = nullptr;
    }
}

// Cutting by every distinct plane gives the same solid as cutting down the tree.
TEST(BooleanOld, AllPlanesAgrees)
{
    CObject3D* a = makeBox(2, 2, 2, 0, 0, 0);
    CObject3D* b = makeBox(2, 2, 2, 1.0f, 0.5f, 0.25f);
    for (int op : {0, 1}) {
        CBSPVolumicOld tree, all;
        all.AllPlanes = 1;
        CObject3D* r1 = tree.Boolean(a, b, op, 1.0f, 1.0f, true);
        CObject3D* r2 = all.Boolean(a, b, op, 1.0f, 1.0f, true);
        ASSERT_TRUE(r1 && r2);
        EXPECT_NEAR(meshVolume(r1), meshVolume(r2), 1e-4);
        EXPECT_EQ(all.Plans.count, 0);
        dropMesh(r1);
        dropMesh(r2);
    }
    dropMesh(a);
    dropMesh(b);
}

namespace {

CObject3D* oneFace(CVector a, CVector b, CVector c)
{
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 3);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace));
    o->Vertices[0].Stok = a;
    o->Vertices[1].Stok = b;
    o->Vertices[2].Stok = c;
    o->Faces[0].Init(0, 1, 2);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Calculate();
    return o;
}

}  // namespace

// An edge of one face ending just short of (or just past) the plane of the other, inside it: the
// exact pairing answers as the face test itself does, both ways, on random pairs.
TEST(BooleanOld, ExactPairingMatchesTheFaceTest)
{
    std::mt19937 rng(202);
    std::uniform_real_distribution<float> u(-1, 1), gap(-0.003f, 0.003f), w(0.05f, 0.9f);
    int accepted = 0;
    for (int k = 0; k < 300; k++) {
        // A in the plane z = 0; B reaches down to a point above (or below) the inside of A.
        CVector a0 = vmake(-2, -2, 0), a1 = vmake(2, -2, 0), a2 = vmake(0, 2, 0);
        float s = w(rng), t = w(rng) * (1 - s);
        CVector x = vmake(a0.x + (a1.x - a0.x) * s + (a2.x - a0.x) * t, a0.y + (a1.y - a0.y) * s + (a2.y - a0.y) * t, 0);
        CVector top = vmake(x.x + u(rng), x.y + u(rng), 1.0f + u(rng) * 0.5f);
        CVector tip = vmake(x.x, x.y, gap(rng) * top.z);
        CObject3D* A = oneFace(a0, a1, a2);
        CObject3D* B = oneFace(tip, top, vmake(top.x + 0.5f, top.y - 0.3f, top.z));
        bool brute = CalcFacesCollision(&A->Faces[0], &B->Faces[0]) || CalcFacesCollision(&B->Faces[0], &A->Faces[0]);
        CBSPVolumicOld t2;
        bool paired = t2.NumberOfPlanes(A, B, 0, 1.0f, 1.0f) > 0;
        EXPECT_EQ(paired, brute) << k;
        accepted += brute;
        for (CObject3D* o : {A, B}) {
            o->Free();
            delete o;
        }
    }
    EXPECT_GT(accepted, 30);
}

// A plane threshold behind the plane (tolerance -1) with a corner between the threshold and the
// plane: every pass keeps its new points on the face's edges.
TEST(BooleanOld, CutPointsStayOnTheirEdges)
{
    enum { MAP, NOMAP, INOUT, INOUTNOMAP };
    for (int pass : {MAP, NOMAP, INOUT, INOUTNOMAP}) {
        SCOPED_TRACE(pass);
        CCutVertex v[8];
        CShortFaceMap f[4];
        std::memset(static_cast<void*>(v), 0, sizeof v);
        std::memset(static_cast<void*>(f), 0, sizeof f);
        const CVector corners[3] = {vmake(0, 0, -2e-5f), vmake(1, 0, -0.5e-5f), vmake(0, 1, 1)};
        for (int k = 0; k < 3; k++) {
            v[k].Calc = v[k].Stok = corners[k];
            v[k].source = k;
            (&f[0].v0)[k] = k;
            f[0].vp[k] = &v[k];
        }
        CBSPVolumicOld t;
        t.Vertices = v;
        t.FaceMaps = f;
        t.MaxVertices = 8;
        t.MaxFaceMaps = 4;
        t.NbVertices = 3;
        t.NbFaces = 1;
        if (pass == MAP || pass == NOMAP) {
            CPlane p;
            p.Init(0, 0, 1, 0);
            t.Plans.Add(p);
            t.NbFaces = pass == MAP ? t.CutFacesMap(0, f, 1, -1.0f) : t.CutFaces(0, f, 1, -1.0f);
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
        for (int i = 0; i < t.NbVertices; i++) {
            const CVector& p = v[i].Calc;
            EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.y <= 1.0f + 1e-6f && p.z >= -2e-5f && p.z <= 1) << i;
        }
        t.Vertices = nullptr;
        t.FaceMaps = nullptr;
    }
}
