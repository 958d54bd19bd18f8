#include "mesh/generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"
#include "mesh/vecops.h"

namespace {

CObject3D* strip(int nv)
{
    // nv vertices along x, faces (i, i+1, i+2) for the first nv - 2.
    CObject3D* o = new CObject3D();
    o->Init(nv, nv - 2);
    std::memset(o->Vertices, 0, sizeof(CVertex) * nv);
    if (o->Faces) std::memset(o->Faces, 0, sizeof(CFace) * (nv - 2));
    for (int i = 0; i < nv; i++) o->Vertices[i].Stok.Init((float)(i / 2), (float)(i % 2), 0);
    for (int j = 0; j < nv - 2; j++) o->Faces[j].Init(j, j + 1, j + 2);
    o->SetFaces();
    return o;
}

}  // namespace

TEST(Generator, ConstructionAndEmptyResult)
{
    CGenerator g(100, 50);
    EXPECT_EQ(g.nVertices, 0);
    EXPECT_EQ(g.nFaces, 0);
    EXPECT_EQ(g.FirstFace, -1);
    EXPECT_EQ(g.Vertices[7].group, 0);
    CObject3D* r = g.pResObjet();
    EXPECT_EQ(r->nVertices, 0);
    EXPECT_EQ(r->nFaces, 0);
    EXPECT_EQ(r->Vertices, nullptr);
    EXPECT_EQ(r->Coo.x, 0.0f);
    fixtures::destroy(r);
}

TEST(Generator, AddCopiesAndOffsets)
{
    CGenerator g(1000, 1000);
    CObject3D* cube = fixtures::cube();
    for (int j = 0; j < cube->nFaces; j++) {
        cube->Faces[j].nT = 4;
        cube->Faces[j].tag2 = 3;
    }
    cube->Vertices[5].group = 2;
    g.Add(cube);
    g.Add(cube);
    EXPECT_EQ(g.nVertices, 16);
    EXPECT_EQ(g.nFaces, 24);
    EXPECT_EQ(g.Faces[12].v0, cube->Faces[0].v0 + 8);
    EXPECT_EQ(g.Faces[12].nT, 4);
    EXPECT_EQ(g.Vertices[13].group, 2);
    CObject3D* r = g.pResObjet();
    shapecheck::checkValid(r);
    EXPECT_EQ(r->nFaces, 24);
    EXPECT_EQ(r->Faces[3].p1, &r->Vertices[r->Faces[3].v1]);
    EXPECT_EQ(r->Faces[3].tag2, 0);  // Add does not carry tag2
    fixtures::destroy(r);
    fixtures::destroy(cube);
}

TEST(Generator, CappedAddNeverKeepsADroppedVertex)
{
    // 148 vertices present, capacity 150: an object of 10 vertices and 8 faces keeps vertices
    // 0 and 1 only, and no face may refer to the vertices that did not fit.
    CGenerator g(150, 1000);
    g.nVertices = 148;
    CObject3D* s = strip(10);
    g.Add(s);
    EXPECT_EQ(g.nVertices, 150);
    for (int j = 0; j < g.nFaces; j++) {
        EXPECT_LT(g.Faces[j].v0, g.nVertices);
        EXPECT_LT(g.Faces[j].v1, g.nVertices);
        EXPECT_LT(g.Faces[j].v2, g.nVertices);
    }
    EXPECT_EQ(g.nFaces, 0);
    // Face capacity: the faces that fit are written, the count stops at the capacity.
    CGenerator h(100, 5);
    h.Add(s);
    EXPECT_EQ(h.nFaces, 5);
    EXPECT_EQ(h.nVertices, 10);
    fixtures::destroy(s);
}

TEST(Generator, AddInverseSwapsWinding)
{
    CGenerator g(100, 100);
    CObject3D* cube = fixtures::cube();
    g.AddInverse(cube);
    EXPECT_EQ(g.Faces[0].v1, cube->Faces[0].v2);
    EXPECT_EQ(g.Faces[0].v2, cube->Faces[0].v1);
    fixtures::destroy(cube);
}

TEST(Generator, AddMatrixTransformsIntoTheSource)
{
    CGenerator g(100, 100);
    CObject3D* cube = fixtures::cube();
    CMatrix M;
    std::memset(&M, 0, sizeof M);
    M.m[0][0] = M.m[1][1] = M.m[2][2] = M.m[3][3] = 1.0f;
    M.m[3][0] = 10.0f;  // translation x + 10
    g.AddMatrix(cube, M);
    EXPECT_EQ(g.Vertices[1].Stok.x, 11.0f);
    EXPECT_EQ(cube->Vertices[1].Calc.x, 11.0f);
    fixtures::destroy(cube);
}

TEST(Generator, AddSelectedTakesTaggedFaces)
{
    CGenerator g(100, 100);
    CObject3D* cube = fixtures::cube();
    for (int j = 0; j < cube->nFaces; j++) cube->Faces[j].tag = j < 2 ? 7 : 0;
    g.AddSelected(cube, 7);
    EXPECT_EQ(g.nFaces, 2);
    EXPECT_EQ(g.nVertices, 4);
    EXPECT_EQ(g.Vertices[0].tag, 1);
    CObject3D* r = g.pResObjet();
    shapecheck::checkValid(r);
    fixtures::destroy(r);
    // Too small a builder appends nothing.
    CGenerator small(3, 100);
    small.AddSelected(cube, 7);
    EXPECT_EQ(small.nVertices, 0);
    EXPECT_EQ(small.nFaces, 0);
    fixtures::destroy(cube);
}

TEST(Generator, AddPlanarModShiftsMapping)
{
    CGenerator g(100, 100);
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    o->Vertices[0].Map.Init(2.3f, 0.5f);
    o->Vertices[1].Map.Init(2.8f, 0.9f);
    o->Vertices[2].Map.Init(2.5f, 0.7f);
    EXPECT_EQ(g.AddPlanarMod(o), 1);
    ASSERT_EQ(g.nVertices, 3);
    EXPECT_NEAR(g.Vertices[0].Map.x, -0.7f, 1e-6);
    EXPECT_NEAR(g.Vertices[0].Map.y, -0.5f, 1e-6);
    EXPECT_NEAR(g.Vertices[1].Map.x, -0.2f, 1e-6);
    EXPECT_NEAR(g.Vertices[2].Map.y, -0.3f, 1e-6);
    o->Vertices[0].Map.Init(-0.5f, 0.5f);
    g.nVertices = g.nFaces = 0;
    g.AddPlanarMod(o);
    EXPECT_NEAR(g.Vertices[0].Map.x, -1.5f, 1e-6);  // shift of 1 in u
    fixtures::destroy(o);
}

TEST(Generator, AddTriAndMinimized)
{
    CGenerator g(100, 100);
    CVector a{0, 0, 0}, b{0, 1, 0}, c{1, 0, 0};
    g.AddTri(a, b, c);
    EXPECT_EQ(g.nVertices, 3);
    EXPECT_EQ(g.nFaces, 1);
    EXPECT_EQ(g.Faces[0].v2, 2);
    // AddMinimized drops a face with a repeated index.
    CObject3D* o = fixtures::make({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {0, 0, 1}});
    for (int i = 0; i < 3; i++) o->Vertices[i].Calc = o->Vertices[i].Stok;
    for (int j = 0; j < 2; j++) o->Faces[j].NormCalc.Init(0, 0, 1);
    EXPECT_EQ(g.AddMinimized(o), 1);
    EXPECT_EQ(g.nFaces, 2);
    CObject3D* r = g.pResObjet();
    shapecheck::checkValid(r);
    fixtures::destroy(r);
    fixtures::destroy(o);
}

TEST(Generator, FaceNormal)
{
    CVertex v[3];
    std::memset(v, 0, sizeof v);
    v[0].Stok.Init(0, 0, 0);
    v[1].Stok.Init(0.0005f, 0, 0);
    v[2].Stok.Init(0, 1, 0);
    CFace f;
    std::memset(&f, 0, sizeof f);
    f.Init(0, 1, 2);
    ASSERT_TRUE(FaceNormal(&f, v));  // from corner v2
    EXPECT_NEAR(f.Norm.z, -1.0f, 1e-3);
    v[1].Stok = v[0].Stok;
    f.Norm.Init(7, 7, 7);
    EXPECT_FALSE(FaceNormal(&f, v));
    EXPECT_EQ(f.Norm.x, 7.0f);
}

TEST(Generator, TopologyQueries)
{
    CGenerator g(100, 100);
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}, {2, 1, 3}});
    g.Add(o);
    EXPECT_EQ(g.Face_12(0), 1);  // edge 1-2 reversed (2->1) is in faces 1 and 2
    EXPECT_EQ(g.iFace_12(0), 2);
    EXPECT_EQ(g.FacePresent(3, 2, 1), 1);  // face (1, 3, 2) read from its second vertex
    EXPECT_EQ(g.FacePresent(1, 2, 3), 0);
    EXPECT_EQ(g.FaceWithEdges(3, 2), 1);
    EXPECT_EQ(g.FaceWithEdges(3, 2, 1), 2);
    g.FirstFace = 2;
    EXPECT_EQ(g.FacePresent(1, 2, 0), 0);  // face 0 lies before FirstFace
    g.SetTopo();
    EXPECT_EQ(g.Faces[0].f12, 2);
    EXPECT_EQ(g.Faces[2].f01, 0);
    // Faces 1 and 2 both run 1->3: inconsistent winding links nothing.
    EXPECT_EQ(g.Faces[1].f01, -1);
    fixtures::destroy(o);
}

// The face links as a plain scan in face order makes them: a slot not set yet takes the first
// other face running its edge the other way, which gets this face in its matching slot.
static void scanTopology(CGenerator& g, std::vector<int>& out)
{
    const int n = g.nFaces;
    out.assign((size_t)n * 3, -2);
    auto edge = [&](int f, int e, int& a, int& b) {
        const int v[3] = {g.Faces[f].v0, g.Faces[f].v1, g.Faces[f].v2};
        a = v[e];
        b = v[(e + 1) % 3];
    };
    for (int i = 0; i < n; i++)
        for (int e = 0; e < 3; e++) {
            if (out[3 * i + e] != -2) continue;
            int a, b, found = -1, which = -1;
            edge(i, e, a, b);
            for (int j = 0; j < n && found < 0; j++)
                for (int ej = 0; ej < 3 && j != i; ej++) {
                    int ja, jb;
                    edge(j, ej, ja, jb);
                    if (ja == b && jb == a) {
                        found = j;
                        which = ej;
                        break;
                    }
                }
            out[3 * i + e] = found;
            if (found >= 0) out[3 * found + which] = i;
        }
}

TEST(Generator, TopologyMatchesTheScanOnRandomFaces)
{
    // Few vertices, many faces: shared, repeated, reversed and non-manifold edges all occur.
    std::mt19937 rng(17);
    for (int trial = 0; trial < 30; trial++) {
        CGenerator g(1000, 1000);
        const int nv = 4 + (int)(rng() % 20), nf = 1 + (int)(rng() % 200);
        g.nVertices = nv;
        g.nFaces = nf;
        for (int f = 0; f < nf; f++) {
            int a = (int)(rng() % nv), b = (int)(rng() % nv), c = (int)(rng() % nv);
            g.Faces[f].Init(a, b, c);
        }
        std::vector<int> expected;
        scanTopology(g, expected);
        g.SetTopo();
        for (int f = 0; f < nf; f++) {
            EXPECT_EQ(g.Faces[f].f01, expected[3 * f]) << trial << " " << f;
            EXPECT_EQ(g.Faces[f].f12, expected[3 * f + 1]) << trial << " " << f;
            EXPECT_EQ(g.Faces[f].f20, expected[3 * f + 2]) << trial << " " << f;
        }
    }
}

TEST(Generator, EdgeConfondue)
{
    CGenerator g(100, 100);
    struct Case {
        float dy;
        bool perpendicular;
        bool expect;
    } cases[] = {{0.005f, false, true}, {0.02f, false, false}, {0.0f, true, false}};
    for (const Case& c : cases) {
        g.nVertices = g.nFaces = 0;
        CVector a{0, 0, 0}, b{1, 0, 0}, p{5, c.dy, 0}, q{6, c.dy, 0};
        if (c.perpendicular) {
            p.Init(0, 0, 0);
            q.Init(0, 1, 0);
        }
        g.AddTri(a, b, p);
        g.AddTri(q, q, q);
        // vertices: 0 a, 1 b, 2 p, 3 q
        EXPECT_EQ(g.EdgeConfondue(0, 1, 2, 3), c.expect) << c.dy;
    }
}

TEST(Generator, SortsPutNearestFirstAndFloodFills)
{
    CGenerator g(1000, 1000);
    CObject3D* cube = fixtures::cube();
    cube->CalculateNormals(-1);
    g.Add(cube);
    CVector far{-10, 0.5f, 0.5f};
    g.Tric(far);
    for (int j = 1; j < g.nFaces; j++) EXPECT_LE(g.Faces[j - 1].coef, g.Faces[j].coef);
    g.Tri(far);
    for (int j = 1; j < g.nFaces; j++) EXPECT_LE(g.Faces[j - 1].coef, g.Faces[j].coef);
    for (int j = 0; j < g.nFaces; j++) g.Faces[j].tag = 0;
    g.TagCoplanarFaces(0, 0, 5);
    int n = 0;
    for (int j = 0; j < g.nFaces; j++) n += g.Faces[j].tag == 5;
    EXPECT_EQ(n, 2);  // one side of the cube
    for (int j = 0; j < g.nFaces; j++) g.Faces[j].tag = 0;
    g.TagRecursNearToNear(0, 0, 1);
    n = 0;
    for (int j = 0; j < g.nFaces; j++) n += g.Faces[j].tag == 1;
    EXPECT_EQ(n, 12);
    fixtures::destroy(cube);
}

TEST(Generator, AddPlanarGivesEveryFlatRegionItsVertices)
{
    CGenerator g(1000, 1000);
    CObject3D* cube = fixtures::cube();
    cube->CalculateNormals(-1);
    EXPECT_EQ(g.AddPlanar(cube), 12);
    EXPECT_EQ(g.nVertices, 24);
    EXPECT_EQ(g.nFaces, 12);
    CObject3D* r = g.pResObjet();
    shapecheck::checkValid(r);
    shapecheck::checkClosed(r);
    fixtures::destroy(r);
    fixtures::destroy(cube);
}

namespace {

// The builder's planar append as its definition states it: one Tag2CoplanarOnlyFaces scan of
// all faces per region, then the region's vertices and faces in order.
void planarByScans(CGenerator& g, CObject3D* obj)
{
    for (int k = 0; k < obj->nFaces; k++) obj->Faces[k].tag2 = 0;
    for (int r = 1;; r++) {
        int seed = -1;
        for (int k = 0; k < obj->nFaces && seed < 0; k++)
            if (obj->Faces[k].tag2 == 0) seed = k;
        if (seed < 0) break;
        obj->Tag2CoplanarOnlyFaces(seed, r);
        for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag = 0;
        for (int k = 0; k < obj->nFaces; k++) {
            const CFace& f = obj->Faces[k];
            if (f.tag2 == r) obj->Vertices[f.v0].tag = obj->Vertices[f.v1].tag = obj->Vertices[f.v2].tag = 1;
        }
        for (int i = 0; i < obj->nVertices; i++) {
            if (obj->Vertices[i].tag != 1) continue;
            g.Vertices[g.nVertices].Stok = obj->Vertices[i].Stok;
            obj->Vertices[i].tag2 = g.nVertices++;
        }
        for (int k = 0; k < obj->nFaces; k++) {
            const CFace& s = obj->Faces[k];
            if (s.tag2 != r) continue;
            CFace& d = g.Faces[g.nFaces++];
            d.Init(obj->Vertices[s.v0].tag2, obj->Vertices[s.v1].tag2, obj->Vertices[s.v2].tag2);
        }
    }
}

// Random meshes of boxes turned and scaled at random, some with faces of zero normal, many
// sharing planes: the keyed append gives the very vertices and faces of the scans.
CObject3D* randomBoxes(unsigned& seed, int boxes)
{
    auto rnd = [&]() {
        seed = seed * 1103515245u + 12345u;
        return (float)((seed >> 8) & 0xFFFF) / 65536.0f;
    };
    CObject3D* all = new CObject3D;
    for (int b = 0; b < boxes; b++) {
        CObject3D box;
        // Steps of 0.5 put many sides of different boxes in one plane.
        box.CubeWorld(std::floor(rnd() * 6) * 0.5f, std::floor(rnd() * 6) * 0.5f, 0, 4, 4, 1 + std::floor(rnd() * 4) * 0.5f);
        if (b % 3 == 0) box.Rotation(rnd() * 90, rnd() * 90, 0);
        if (b % 5 == 0) box.Vertices[0].Stok = box.Vertices[1].Stok;  // faces without area
        all->Add(&box);
        box.Free();
    }
    all->CalculateNormals(-1);
    return all;
}

}  // namespace

TEST(Generator, AddPlanarMatchesTheScanOfEveryFace)
{
    unsigned seed = 99;
    for (int iter = 0; iter < 30; iter++) {
        CObject3D* o = randomBoxes(seed, 1 + iter % 12);
        CGenerator keyed(2000, 2000), scans(2000, 2000);
        keyed.AddPlanar(o);
        std::vector<short> tag2(o->nFaces);
        for (int k = 0; k < o->nFaces; k++) tag2[k] = o->Faces[k].tag2;
        planarByScans(scans, o);
        ASSERT_EQ(keyed.nVertices, scans.nVertices) << iter;
        ASSERT_EQ(keyed.nFaces, scans.nFaces) << iter;
        for (int i = 0; i < keyed.nVertices; i++) {
            EXPECT_EQ(keyed.Vertices[i].Stok.x, scans.Vertices[i].Stok.x);
            EXPECT_EQ(keyed.Vertices[i].Stok.y, scans.Vertices[i].Stok.y);
            EXPECT_EQ(keyed.Vertices[i].Stok.z, scans.Vertices[i].Stok.z);
        }
        for (int k = 0; k < keyed.nFaces; k++) {
            EXPECT_EQ(keyed.Faces[k].v0, scans.Faces[k].v0);
            EXPECT_EQ(keyed.Faces[k].v1, scans.Faces[k].v1);
            EXPECT_EQ(keyed.Faces[k].v2, scans.Faces[k].v2);
        }
        for (int k = 0; k < o->nFaces; k++) EXPECT_EQ(tag2[k], o->Faces[k].tag2);
        fixtures::destroy(o);
    }
}

// A cap of a unit sphere finely enough divided that a face's normal is within the planar turn of
// a few of its neighbours' and beyond it from the others', normals crossing cell bounds on every
// axis; some faces' normals made a little long or short (within the filed band, beyond the unit
// length the normals are made with, and beyond the band): the keyed append still gives the very
// vertices and faces of the scans.
TEST(Generator, AddPlanarOfAFinelyCurvedCapMatchesTheScans)
{
    const int n = 48;
    const float s = 0.012f;
    const CVector c = vmake(0.3f, -0.2f, 0.93f), e1 = vmake(0.95f, 0.31f, 0.0f), e2 = vmake(-0.2f, 0.6f, 0.77f);
    CObject3D* o = new CObject3D;
    o->Init((n + 1) * (n + 1), 2 * n * n);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)o->nFaces);
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= n; j++) {
            const float u = s * (2.0f * (float)i / n - 1.0f), v = s * (2.0f * (float)j / n - 1.0f);
            CVector p = vmake(c.x + u * e1.x + v * e2.x, c.y + u * e1.y + v * e2.y, c.z + u * e1.z + v * e2.z);
            p.Normalise();
            o->Vertices[i * (n + 1) + j].Stok = p;
        }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const int a = i * (n + 1) + j, b = a + 1, d = a + n + 1, e = d + 1;
            o->Faces[2 * (i * n + j)].Init(a, d, b);
            o->Faces[2 * (i * n + j) + 1].Init(b, d, e);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    for (int k = 0; k < o->nFaces; k++) {
        const float scale = k % 7 == 1 ? 1.0004f : k % 7 == 3 ? 0.9992f : k % 11 == 5 ? 1.003f : k % 17 == 2 ? 0.9999985f : 1.0f;
        o->Faces[k].Norm = vscale(o->Faces[k].Norm, scale);
    }
    CGenerator keyed(3 * o->nFaces, o->nFaces), scans(3 * o->nFaces, o->nFaces);
    keyed.AddPlanar(o);
    std::vector<short> tag2(o->nFaces);
    for (int k = 0; k < o->nFaces; k++) tag2[k] = o->Faces[k].tag2;
    planarByScans(scans, o);
    ASSERT_EQ(keyed.nVertices, scans.nVertices);
    ASSERT_EQ(keyed.nFaces, scans.nFaces);
    // Regions of several faces, and several regions, or the cap tests nothing.
    EXPECT_LT(keyed.nFaces, keyed.nVertices);
    EXPECT_LT(keyed.nVertices, 3 * keyed.nFaces);
    for (int i = 0; i < keyed.nVertices; i++) {
        ASSERT_EQ(keyed.Vertices[i].Stok.x, scans.Vertices[i].Stok.x) << i;
        ASSERT_EQ(keyed.Vertices[i].Stok.y, scans.Vertices[i].Stok.y) << i;
        ASSERT_EQ(keyed.Vertices[i].Stok.z, scans.Vertices[i].Stok.z) << i;
    }
    for (int k = 0; k < keyed.nFaces; k++) {
        ASSERT_EQ(keyed.Faces[k].v0, scans.Faces[k].v0) << k;
        ASSERT_EQ(keyed.Faces[k].v1, scans.Faces[k].v1) << k;
        ASSERT_EQ(keyed.Faces[k].v2, scans.Faces[k].v2) << k;
    }
    for (int k = 0; k < o->nFaces; k++) ASSERT_EQ(tag2[k], o->Faces[k].tag2) << k;
    fixtures::destroy(o);
}

// Regions are counted past the 16 bits of tag2: with more than 65,536 regions every face still
// keeps its own region (a folded strip whose every triangle lies in a plane of its own gets
// three vertices of its own per face).
TEST(Generator, AddPlanarCountsMoreThan65536Regions)
{
    const int nf = 70000;
    CObject3D* o = new CObject3D;
    o->Init(nf + 2, nf);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (nf + 2));
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * nf);
    unsigned seed = 7;
    for (int i = 0; i < nf + 2; i++) {
        seed = seed * 1103515245u + 12345u;
        o->Vertices[i].Stok.Init((float)(i / 2), (float)(i % 2), (float)((seed >> 8) & 0xFFFF) / 65536.0f);
    }
    for (int j = 0; j < nf; j++) o->Faces[j].Init(j, j + 1, j + 2);
    o->SetFaces();
    o->CalculateNormals(-1);
    CGenerator g(3 * nf, nf);
    g.AddPlanar(o);
    EXPECT_EQ(g.nFaces, nf);
    EXPECT_EQ(g.nVertices, 3 * nf);
    for (int k = 0; k < nf; k++) ASSERT_EQ(g.Faces[k].v0, 3 * k) << k;
    fixtures::destroy(o);
}

TEST(Generator, AddCalcTessSplitsOnlyDenseObjects)
{
    struct Case {
        int faces;
        float side;
        int expect;
    } cases[] = {{100, 10, 400}, {50, 10, 50}, {0, 10, 0}};
    for (const Case& c : cases) {
        CGenerator g(10000, 10000);
        CObject3D* s = strip(c.faces + 2);
        for (int i = 0; i < s->nVertices; i++) s->Vertices[i].Stok.x *= 0.1f;
        s->Vertices[0].Stok.Init(0, 0, 0);
        s->Vertices[c.faces + 1].Stok.Init(c.side, c.side, c.side);
        for (int i = 0; i < s->nVertices; i++) s->Vertices[i].Calc = s->Vertices[i].Stok;
        if (c.faces == 0) s->nFaces = 0;
        g.AddCalcTess(s);
        EXPECT_EQ(g.nFaces, c.expect) << c.faces;
        CObject3D* r = g.pResObjet();
        shapecheck::checkValid(r, false);
        fixtures::destroy(r);
        fixtures::destroy(s);
    }
}

TEST(Generator, AddMinimizedVerticesIndexingReusesPresentVertices)
{
    CGenerator g(100, 100);
    CObject3D* a = fixtures::make({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 1, 2}});
    a->CalculateNormals(-1);
    a->Calculate();
    g.AddMinimized(a);
    ASSERT_EQ(g.nVertices, 3);
    // A second triangle sharing the edge (0,1)-(1,0) by position: only its new corner is added.
    CObject3D* b = fixtures::make({{1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    b->CalculateNormals(-1);
    int n = g.AddMinimizedVerticesIndexing(b, 0.001f);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(g.nVertices, 4);
    EXPECT_EQ(g.nFaces, 2);
    CObject3D* r = g.pResObjet();
    shapecheck::checkValid(r);
    fixtures::destroy(r);
    fixtures::destroy(a);
    fixtures::destroy(b);
}

TEST(Generator, FaceMappingBecomesVertexMappingPerRegion)
{
    CGenerator g(1000, 1000);
    CObject3D* cube = fixtures::cube();
    for (int j = 0; j < cube->nFaces; j++) {
        cube->Faces[j].mp0.Init((float)j, 0.25f);
        cube->Faces[j].mp1.Init((float)j, 0.5f);
        cube->Faces[j].mp2.Init((float)j, 0.75f);
        cube->Faces[j].nT = (short)(j / 2);
    }
    EXPECT_EQ(g.AddConvertingFaceMappingToPerVertexMapping(cube), 12);
    EXPECT_EQ(g.nVertices, 24);  // 6 sides of 4 vertices
    EXPECT_EQ(g.nFaces, 12);
    for (int j = 0; j < g.nFaces; j++) {
        const CFace& f = g.Faces[j];
        EXPECT_EQ(f.mp0.x, 0.0f);
        // The first face of a side gives its vertices their mapping.
        EXPECT_EQ(g.Vertices[f.v0].Map.x, (float)(f.nT * 2)) << j;
    }
    CObject3D* r = g.pResObjet();
    shapecheck::checkValid(r);
    shapecheck::checkClosed(r);
    fixtures::destroy(r);
    fixtures::destroy(cube);
}

TEST(Generator, RegionTaggingAndByValueResult)
{
    CGenerator g(1000, 1000);
    CObject3D* cube = fixtures::cube();
    cube->CalculateNormals(-1);
    EXPECT_EQ(g.AddWithOptimization(cube), 12);
    EXPECT_EQ(g.nFaces, 0);
    int top = 0;
    for (int j = 0; j < cube->nFaces; j++) top = std::max(top, (int)cube->Faces[j].tag2);
    EXPECT_EQ(top, 6);
    g.Add(cube);
    for (int j = 0; j < g.nFaces; j++) g.Faces[j].tag = 0;
    EXPECT_EQ(g.TagAllCoplanarFaces(0, 4, 100), 4);
    int n = 0;
    for (int j = 0; j < g.nFaces; j++) n += g.Faces[j].tag == 4;
    EXPECT_EQ(n, 2);  // the seed's side (the opposite side lies in another plane)
    CObject3D r = g.ResObjet();
    EXPECT_EQ(r.nFaces, 12);
    EXPECT_EQ(r.nVertices, 8);
    shapecheck::checkValid(&r);
    r.Free();
    fixtures::destroy(cube);
}
