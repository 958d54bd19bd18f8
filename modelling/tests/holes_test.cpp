// Hole closing and border junction.
#include "cmake/test_paths.h"
#include "modelfixtures.h"

#include "mesh/figure.h"
#include "mesh/vecops.h"
#include "modelling/edgetable.h"
#include "modelling/holes.h"

#include <random>

using namespace mfix;

namespace {

// o without the faces whose centre lies beyond 0.75 along any of the directions (one hole each).
CObject3D* holed(CObject3D* o, const std::vector<CVector>& dirs, float beyond = 0.75f)
{
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector c = vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3);
        bool cut = false;
        for (const CVector& d : dirs) cut = cut || vdot(c, d) > beyond;
        o->Faces[j].tag = cut ? 0 : 1;
    }
    CObject3D* r = o->DuplicateSelected2(1);
    release(o);
    return placed(r);
}

void selectAll(CObject3D* o, int v = 1)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = v;
}

}  // namespace

TEST(HoleClosing, SpheresWithHolesCloseOutwards)
{
    std::mt19937 rng(11);
    const int rounds = KESTOMAR_SANITIZED ? 6 : 30;
    for (int r = 0; r < rounds; r++) {
        // Whole latitude bands cut away at one or both poles (clean border rings), then the
        // sphere turned at random so that no border lies in an axis plane.
        std::vector<CVector> dirs{vmake(0, 1, 0)};
        if (r % 2) dirs.push_back(vmake(0, -1, 0));
        CObject3D* o = holed(sphere(1, 10 + (int)(rng() % 10)), dirs, 0.3f + 0.05f * (float)(rng() % 10));
        const float a = 0.1f * (float)(rng() % 30), b = 0.1f * (float)(rng() % 30);
        for (int i = 0; i < o->nVertices; i++) {
            CVector p = o->Vertices[i].Stok;
            p = vmake(p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a), p.z);
            o->Vertices[i].Stok = vmake(p.x, p.y * std::cos(b) - p.z * std::sin(b), p.y * std::sin(b) + p.z * std::cos(b));
        }
        placed(o);
        const int nf = o->nFaces, open = CountOpenEdges(o);
        ASSERT_GT(open, 0);
        for (int j = 0; j < nf; j++) o->Faces[j].nT = 3;
        std::vector<CVector> before;
        for (int i = 0; i < o->nVertices; i++) before.push_back(o->Vertices[i].Stok);
        int loops = 0;
        CloseOpenBorders(o, loops);
        EXPECT_EQ(loops, (int)dirs.size());
        valid(o);
        closed(o);
        EXPECT_EQ(CountOpenEdges(o), 0);
        // One cap per hole: a hole of k edges takes k - 2 triangles.
        EXPECT_EQ(o->nFaces, nf + open - 2 * (int)dirs.size());
        EXPECT_GT(volume(o), 0.0);
        EXPECT_LT(volume(o), 4.19);
        for (int i = 0; i < (int)before.size(); i++) EXPECT_EQ(vdist2(o->Vertices[i].Stok, before[(size_t)i]), 0.0f);
        for (int j = nf; j < o->nFaces; j++) {
            EXPECT_EQ(o->Faces[j].tag2, 1);
            EXPECT_EQ(o->Faces[j].nT, 3);
        }
        release(o);
    }
}

TEST(HoleClosing, RefusalsAndKeptFlatBorder)
{
    CObject3D* o = holed(sphere(1, 12), {vmake(0, 1, 0)}, 0.6f);
    const int nf = o->nFaces;
    selectAll(o, 0);
    o->Vertices[0].tag2 = o->Vertices[1].tag2 = 1;
    EXPECT_EQ(CloseObjectSelectedVertex(o, 1, false), 1);
    EXPECT_EQ(o->nFaces, nf);

    // With the border kept flat the selected vertices and the cap lie in one plane.
    selectAll(o);
    ASSERT_EQ(CloseObjectSelectedVertex(o, 1, true), 0);
    closed(o);
    float lo = 1e9f, hi = -1e9f;
    for (int j = nf; j < o->nFaces; j++)
        for (int k = 0; k < 3; k++) {
            lo = std::fmin(lo, o->Faces[j].vp[k]->Stok.y);
            hi = std::fmax(hi, o->Faces[j].vp[k]->Stok.y);
        }
    EXPECT_LT(hi - lo, 1e-4f);
    release(o);

    CObject3D* c = sphere(1, 10);
    selectAll(c);
    EXPECT_EQ(CloseObjectSelectedVertex(c, 1, false), 1) << "no open edge";
    CFigure f;
    EXPECT_FALSE(CalculateFigureClosingEdges(c, f));
    EXPECT_EQ(f.List.count, 0);
    release(c);
}

TEST(HoleClosing, AnnulusAroundAnIsland)
{
    // A sheet with a ring of faces removed: the island's border runs against the hole's and lies
    // inside it, so the cap is an annulus between them.
    CObject3D* g = new CObject3D;
    g->FlatGrid(10, 10, 30);
    placed(g);
    double removed = 0;
    for (int j = 0; j < g->nFaces; j++) {
        const CFace& f = g->Faces[j];
        const CVector c = vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3);
        const float d = std::sqrt(c.x * c.x + c.z * c.z);
        g->Faces[j].tag = d > 1.2f && d < 3 ? 0 : 1;
    }
    CObject3D* o = g->DuplicateSelected2(1);
    for (int j = 0; j < g->nFaces; j++)
        if (!g->Faces[j].tag) removed += shapecheck::area(g) >= 0 ? 0.5 * std::sqrt(shapecheck::normalOf(g, g->Faces[j]).Norme2()) : 0;
    release(g);
    placed(o);
    const int nf = o->nFaces, outerOpen = 4 * 30;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        o->Vertices[i].tag2 = p.x * p.x + p.z * p.z < 16;
    }
    ASSERT_EQ(CloseObjectSelectedVertex(o, 1, false), 0);
    // Straight runs of border points leave slivers without area in the cap; indices stay valid.
    valid(o, false);
    EXPECT_EQ(CountOpenEdges(o), outerOpen);
    double capArea = 0;
    for (int j = nf; j < o->nFaces; j++) capArea += 0.5 * std::sqrt(shapecheck::normalOf(o, o->Faces[j]).Norme2());
    EXPECT_NEAR(capArea, removed, 1e-3);
    release(o);
}

TEST(BorderJunction, BandBetweenTwoOpenBorders)
{
    CObject3D* a = holed(sphere(1, 12), {vmake(0, -1, 0)});
    CObject3D* b = holed(sphere(1, 16), {vmake(0, 1, 0)});
    for (int i = 0; i < b->nVertices; i++) {
        CVector& p = b->Vertices[i].Stok;
        p = vmake(p.x * 2.5f, p.y - 2.0f, p.z * 2.5f);
    }
    placed(b);
    CFigure fa, fb;
    ASSERT_TRUE(CalculateFigureClosingEdges(a, fa));
    ASSERT_TRUE(CalculateFigureClosingEdges(b, fb));
    EXPECT_EQ(fa.List.count, CountOpenEdges(a));
    const int na = fa.List.count, nb = fb.List.count;
    fa.Free();
    fb.Free();
    b->Faces[0].nT = 9;
    // With b wound the other way its border runs against a's, seen along y.
    for (int j = 0; j < b->nFaces; j++) b->Faces[j].Init(b->Faces[j].v0, b->Faces[j].v2, b->Faces[j].v1);
    b->SetFaces();
    CObject3D* band = CalulatejonctionReplace(a, b, vmake(0, 1, 0));
    ASSERT_TRUE(band);
    valid(band);
    EXPECT_EQ(band->nFaces, na + nb);
    EXPECT_EQ(band->Faces[0].nT, 9);
    // The band joins the two borders: its open edges are theirs.
    EXPECT_GE(CountOpenEdges(band), na + nb);
    EXPECT_LE(CountOpenEdges(band), na + nb + 2);
    release(band);
    CObject3D* c = sphere(1, 8);
    EXPECT_EQ(CalulatejonctionReplace(a, c, vmake(0, -1, 0)), nullptr);
    release(c);
    release(a);
    release(b);
}
