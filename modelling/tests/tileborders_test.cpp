// Tileable borders of grid meshes: the strips beyond the low sides of a regular grid repeat the
// high sides, a denser side takes the strip, copies shifted by the extents meet rim to rim; the
// refusals (not a grid, too wide, no free border edge), a side without recognised vertices, the
// inverted winding, and the search and sort helpers.
#include "modelfixtures.h"
#include "tilecheck.h"

#include "core/messages.h"
#include "modelling/boxes.h"
#include "modelling/tileborders.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tileborders_test {

using mfix::heightGrid;

std::vector<std::string> said;
void record(const char* text) { said.push_back(text); }

struct Tile : ::testing::Test {
    void (*saved)(const char*) = nullptr;
    void SetUp() override {
        saved = POK_INFO;
        POK_INFO = record;
        said.clear();
    }
    void TearDown() override { POK_INFO = saved; }
};

float bump(int i, int j) { return 0.2f * std::sin(0.9f * (float)i) * std::cos(1.3f * (float)j) + 0.05f * (float)((i * 7 + j * 3) % 5); }

// A mesh from points and triangles, each triangle wound to face up (normal with negative y).
CObject3D* fromTriangles(const std::vector<CVector>& p, const std::vector<std::array<int, 3>>& t)
{
    CObject3D* o = new CObject3D;
    o->Init((int)p.size(), (int)t.size());
    for (size_t i = 0; i < p.size(); i++) {
        o->Vertices[i].Stok = p[i];
        o->Vertices[i].Diffuse.Init(1, 1, 1, 1);
    }
    for (size_t j = 0; j < t.size(); j++) {
        const CVector n = vcross(vsub(p[(size_t)t[j][2]], p[(size_t)t[j][0]]), vsub(p[(size_t)t[j][1]], p[(size_t)t[j][0]]));
        if (n.y < 0) o->Faces[j].Init(t[j][0], t[j][1], t[j][2]);
        else o->Faces[j].Init(t[j][0], t[j][2], t[j][1]);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

std::set<std::tuple<float, float>> rimOf(CObject3D* o, int firstNew, float CVector::*across, float out)
{
    std::set<std::tuple<float, float>> rim;
    for (int i = firstNew; i < o->nVertices; i++) {
        const CVector& v = o->Vertices[i].Stok;
        if (v.*across == out) rim.insert({across == &CVector::z ? v.x : v.z, v.y});
    }
    return rim;
}

TEST_F(Tile, RegularGridStripsBeyondTheLowSidesRepeatTheHighSides)
{
    const int n = 8;
    CObject3D* o = heightGrid(n, n, 1.0f, bump);
    EXPECT_GT(tilecheck::SeamOpenEdges(o, (float)n, (float)n, 1e-3f), 0) << "the grid alone does not repeat";
    const int nv = o->nVertices, nf = o->nFaces;
    FlattenEdgesRaccordable(o, 0, 1);
    EXPECT_TRUE(said.empty());
    // Two triangles a border edge on each strip, two in the corner.
    EXPECT_EQ(o->nFaces, nf + 2 * n * 2 + 2);
    EXPECT_EQ(o->nVertices, nv + 3 * (2 * n * 2 + 2));
    // The mean border edge.
    double sum = 0;
    for (int i = 0; i < n; i++)
        for (int side : {0, n}) {
            auto d = [&](int a, int b) { return vsub(o->Vertices[a].Stok, o->Vertices[b].Stok).Norme(); };
            sum += d(i * (n + 1) + side, (i + 1) * (n + 1) + side) + d(side * (n + 1) + i, side * (n + 1) + i + 1);
        }
    const float L = (float)(sum / (4 * n));
    CVector mn, mx;
    Box(o, mn, mx);
    ASSERT_NEAR(mn.x, -L, 1e-5f);
    ASSERT_EQ(mn.x, mn.z);
    // The z strip's rim at z = -L holds the high-z side's x and heights; the x strip's at x = -L
    // the high-x side's z and heights; both with the corner's height at (-L, -L).
    std::set<std::tuple<float, float>> highZ, highX;
    for (int i = 0; i <= n; i++) {
        highZ.insert({(float)i, bump(i, n)});
        highX.insert({(float)i, bump(n, i)});
    }
    auto zRim = rimOf(o, nv, &CVector::z, mn.z), xRim = rimOf(o, nv, &CVector::x, mn.x);
    for (const auto& p : highZ) EXPECT_TRUE(zRim.count(p)) << std::get<0>(p);
    for (const auto& p : highX) EXPECT_TRUE(xRim.count(p)) << std::get<0>(p);
    EXPECT_TRUE(zRim.count({mn.x, bump(n, n)}));
    // The side bits stay on the mesh's vertices, two at a corner.
    EXPECT_EQ(o->Vertices[0].tag, 1 | 8);
    EXPECT_EQ(o->Vertices[n * (n + 1) + n].tag, 2 | 4);
    EXPECT_EQ(o->Vertices[4 * (n + 1)].tag, 1);
    EXPECT_EQ(o->Vertices[4 * (n + 1) + 4].tag, 0);
    // The strips' vertices carry no mapping, colour or mark; their faces the first face's texture.
    for (int i = nv; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        EXPECT_EQ(v.Map.x, 0.0f);
        EXPECT_EQ(v.Map.y, 0.0f);
        EXPECT_EQ(v.Diffuse.a, 0.0f);
        EXPECT_EQ(v.tag2, 0);
    }
    for (int j = nf; j < o->nFaces; j++) EXPECT_EQ(o->Faces[j].nT, o->Faces[0].nT);
    EXPECT_EQ(o->Modified, 1);
    EXPECT_FLOAT_EQ(mx.x - mn.x, n + L);
    EXPECT_FLOAT_EQ(mx.z - mn.z, n + L);
    EXPECT_EQ(tilecheck::SeamOpenEdges(o, mx.x - mn.x, mx.z - mn.z, 1e-3f), 0);
    EXPECT_TRUE(mfix::allFinite(o));
    mfix::release(o);
}

// A high-z side of 9 vertices against a low-z side of 5: the strip goes beyond the high-z side and
// its rim holds the 5 low-z vertices; several high pairs share one rim vertex.
TEST_F(Tile, DenserSideTakesTheStrip)
{
    std::vector<CVector> p;
    std::vector<std::array<int, 3>> t;
    const int m = 4;  // rows 1..m of 9 vertices, row 0 of 5
    auto h = [](float x, float z) { return 0.1f * std::sin(x + 2 * z); };
    for (int a = 0; a <= 4; a++) p.push_back(vmake(2.0f * a, h(2.0f * a, 0), 0));
    auto fine = [&](int i, int j) { return 5 + (j - 1) * 9 + i; };
    for (int j = 1; j <= m; j++)
        for (int i = 0; i <= 8; i++) p.push_back(vmake((float)i, h((float)i, (float)j), (float)j));
    for (int a = 0; a < 4; a++) {
        t.push_back({a, fine(2 * a, 1), fine(2 * a + 1, 1)});
        t.push_back({a, fine(2 * a + 1, 1), a + 1});
        t.push_back({a + 1, fine(2 * a + 1, 1), fine(2 * a + 2, 1)});
    }
    for (int j = 1; j < m; j++)
        for (int i = 0; i < 8; i++) {
            t.push_back({fine(i, j), fine(i + 1, j), fine(i, j + 1)});
            t.push_back({fine(i + 1, j), fine(i + 1, j + 1), fine(i, j + 1)});
        }
    CObject3D* o = fromTriangles(p, t);
    const int nv = o->nVertices;
    FlattenEdgesRaccordable(o, 0, 1);
    EXPECT_TRUE(said.empty());
    CVector mn, mx;
    Box(o, mn, mx);
    // One strip width (the mean border edge) beyond the high-z side and, the x sides alike, beyond
    // the low-x one.
    EXPECT_GT(mx.z, (float)m);
    EXPECT_FLOAT_EQ(mx.z - m, -mn.x);
    EXPECT_EQ(mn.z, 0.0f);
    auto rim = rimOf(o, nv, &CVector::z, mx.z);
    std::set<std::tuple<float, float>> low;
    for (int a = 0; a <= 4; a++) low.insert({2.0f * a, h(2.0f * a, 0)});
    low.insert({mn.x, h(8.0f, 0)});  // the corner's, from the far low-z end
    EXPECT_EQ(rim, low);
    EXPECT_EQ(tilecheck::SeamOpenEdges(o, mx.x - mn.x, mx.z - mn.z, 1e-3f), 0);
    mfix::release(o);
}

// Refusals: a hemisphere (probes miss near its border), a grid wider than the match search, and a
// mesh whose open edges all lie against a reversed part (mode 0 finds a border, no free edge).
TEST_F(Tile, Refusals)
{
    // The upper half of a sphere.
    CObject3D* s = mfix::sphere(2.0f, 16);
    std::vector<CVector> hp;
    std::vector<std::array<int, 3>> ht;
    for (int j = 0; j < s->nFaces; j++) {
        const CFace& f = s->Faces[j];
        if (s->Vertices[f.v0].Stok.y > -1e-4f && s->Vertices[f.v1].Stok.y > -1e-4f && s->Vertices[f.v2].Stok.y > -1e-4f) {
            for (int v : {f.v0, f.v1, f.v2}) hp.push_back(s->Vertices[v].Stok);
            ht.push_back({(int)hp.size() - 3, (int)hp.size() - 2, (int)hp.size() - 1});
        }
    }
    mfix::release(s);
    ASSERT_FALSE(ht.empty());
    CObject3D* wide = heightGrid(4, 4, 3000.0f, bump);
    // A square of two triangles over a fan of eight the other way round its midpoints.
    std::vector<CVector> qp = {vmake(0, 0, 0), vmake(1, 0, 0), vmake(1, 0, 1), vmake(0, 0, 1), vmake(0.5f, 0, 0),
                               vmake(1, 0, 0.5f), vmake(0.5f, 0, 1), vmake(0, 0, 0.5f), vmake(0.5f, 0, 0.5f)};
    CObject3D* q = new CObject3D;
    q->Init(9, 10);
    for (int i = 0; i < 9; i++) q->Vertices[i].Stok = qp[(size_t)i];
    q->Faces[0].Init(0, 1, 3);
    q->Faces[1].Init(1, 2, 3);
    const int ring[8] = {0, 4, 1, 5, 2, 6, 3, 7};
    for (int k = 0; k < 8; k++) q->Faces[2 + k].Init(8, ring[(k + 1) % 8], ring[k]);
    q->SetFaces();
    q->CalculateNormals(-1);
    struct Case {
        const char* name;
        CObject3D* o;
        int mode;
        const char* message;
    } cases[] = {{"hemisphere", fromTriangles(hp, ht), 1, "Cannot make raccordable other sort of grid mesh."},
                 {"wide", wide, 1, "Cannot make raccordable other sort of grid mesh."},
                 {"reversed rim", q, 0, "nd==0"}};
    for (Case& c : cases) {
        said.clear();
        const int nv = c.o->nVertices, nf = c.o->nFaces;
        FlattenEdgesRaccordable(c.o, 0, c.mode);
        ASSERT_EQ(said.size(), 1u) << c.name;
        EXPECT_EQ(said[0], c.message) << c.name;
        EXPECT_EQ(c.o->nVertices, nv) << c.name;
        EXPECT_EQ(c.o->nFaces, nf) << c.name;
        mfix::release(c.o);
    }
}

// A low-z side of edges at exactly 45 degrees takes no side bit: no z strip, no corner, the x strip
// alone (a strip matched against an empty side would read past it).
TEST_F(Tile, SideWithoutVerticesGetsNoStrip)
{
    const int n = 8;
    CObject3D* o = heightGrid(n, n, 1.0f, bump);
    for (int i = 1; i < n; i += 2) o->Vertices[i * (n + 1)].Stok.z = -1.0f;
    const int nv = o->nVertices, nf = o->nFaces;
    FlattenEdgesRaccordable(o, 0, 1);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(o->nFaces, nf + 2 * n);
    EXPECT_EQ(o->nVertices, nv + 3 * 2 * n);
    for (int i = nv; i < o->nVertices; i++) EXPECT_LE(o->Vertices[i].Stok.x, 0.0f);
    mfix::release(o);
}

// invert reverses every added face; the mesh's own faces stay as they were.
TEST_F(Tile, InvertReversesOnlyTheStrips)
{
    CObject3D* a = heightGrid(6, 6, 1.0f, bump);
    CObject3D* b = heightGrid(6, 6, 1.0f, bump);
    const int nf = a->nFaces;
    FlattenEdgesRaccordable(a, 0, 1);
    FlattenEdgesRaccordable(b, 1, 1);
    ASSERT_EQ(a->nFaces, b->nFaces);
    for (int j = 0; j < a->nFaces; j++) {
        const CFace &f = a->Faces[j], &g = b->Faces[j];
        if (j < nf) {
            EXPECT_EQ(std::make_tuple(f.v0, f.v1, f.v2), std::make_tuple(g.v0, g.v1, g.v2));
        } else {
            EXPECT_NEAR(vdot(f.Norm, g.Norm), -1.0f, 1e-4f) << j;
            // Inverted, the strips face up (negative y) as the grid does.
            EXPECT_LT(g.Norm.y, 0.0f) << j;
        }
    }
    mfix::release(a);
    mfix::release(b);
}

TEST(TileHelpers, SearchesAndSorts)
{
    CVector list[5] = {vmake(3, 0, 9), vmake(1, 0, 2), vmake(4, 0, 2), vmake(1, 0, 7), vmake(-2, 0, 5)};
    CVector p = vmake(1.2f, 0, 6.9f);
    EXPECT_EQ(FER_closestX(list, 5, p), 1);  // the first of two equally near
    EXPECT_EQ(FER_closestZ(list, 5, p), 3);
    EXPECT_EQ(indexTabSupX(p, list, 5), 1);
    CVector far = vmake(5000, 0, 5000);
    EXPECT_EQ(indexTabSupX(far, list, 5), -1);  // nothing within 1000
    EXPECT_EQ(FER_closestX(list, 5, far), 2);
    CVector farther = vmake(20000, 0, 0);
    EXPECT_EQ(FER_closestX(list, 5, farther), -1);
    sortVX(list, 5);
    for (int i = 0; i + 1 < 5; i++) EXPECT_LE(list[i].x, list[i + 1].x);
    EXPECT_EQ(list[0].x, -2.0f);
    sortVZ(list, 5);
    for (int i = 0; i + 1 < 5; i++) EXPECT_LE(list[i].z, list[i + 1].z);
    CObject3D* g = heightGrid(2, 2, 1.0f, [](int, int) { return 0.0f; });
    for (int i = 0; i < g->nVertices; i++) g->Vertices[i].Calc = g->Vertices[i].Stok;
    CVector a = vmake(0.5f, -1, 0.5f), b = vmake(0.5f, 1, 0.5f), c = vmake(3, -1, 0.5f), d = vmake(3, 1, 0.5f);
    EXPECT_TRUE(IntersectObjectApprox(g, a, b));
    EXPECT_FALSE(IntersectObjectApprox(g, c, d));
    mfix::release(g);
}

}  // namespace tileborders_test
