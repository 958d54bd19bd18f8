// Border selection, the loop walk and the band between two border loops.
#include "junctioncheck.h"

#include "modelling/borders.h"
#include "modelling/tests/modelfixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace {

int selected(CObject3D* o, int value = -1)
{
    int n = 0;
    for (int i = 0; i < o->nVertices; i++) n += value < 0 ? o->Vertices[i].tag2 != 0 : o->Vertices[i].tag2 == value;
    return n;
}

// A flat grid of k x k quads in the x-z plane, every vertex selected.
CObject3D* grid(int k)
{
    CObject3D* o = new CObject3D;
    o->Init((k + 1) * (k + 1), 2 * k * k);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)o->nFaces);
    for (int i = 0; i <= k; i++)
        for (int j = 0; j <= k; j++) {
            o->Vertices[i * (k + 1) + j].Stok.Init((float)i, 0, (float)j);
            o->Vertices[i * (k + 1) + j].tag2 = 1;
        }
    int f = 0;
    for (int i = 0; i < k; i++)
        for (int j = 0; j < k; j++) {
            const int a = i * (k + 1) + j, b = a + 1, c = a + k + 1, d = c + 1;
            o->Faces[f++].Init(a, b, c);
            o->Faces[f++].Init(b, d, c);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    return mfix::placed(o);
}

}  // namespace

TEST(Borders, Filter)
{
    // A closed mesh: nothing stays selected.
    CObject3D* c = mfix::sphere(1, 12);
    for (int i = 0; i < c->nVertices; i++) c->Vertices[i].tag2 = 1;
    UnselectNonEdgesNear(c);
    EXPECT_EQ(selected(c), 0);
    mfix::release(c);
    // A grid: only its rim, marks 0 or 1; a rim vertex whose rim neighbours are unselected goes too.
    for (bool near : {false, true}) {
        CObject3D* g = grid(4);
        g->Vertices[0].tag2 = 3;
        near ? UnselectNonEdgesNear(g) : UnselectNonEdges(g);
        EXPECT_EQ(selected(g), 16);
        EXPECT_EQ(selected(g, 1), 16);
        EXPECT_EQ(g->Vertices[6].tag2, 0);  // interior
        mfix::release(g);
    }
    CObject3D* g = grid(4);
    for (int i = 0; i < g->nVertices; i++) g->Vertices[i].tag2 = i == 1;
    UnselectNonEdges(g);
    EXPECT_EQ(selected(g), 0);
    mfix::release(g);
}

TEST(Borders, MergeSingleBands)
{
    // Two rims of a tube (16 and 16, 8 and 16 points): a band of nA + nB triangles in which every
    // pair of consecutive rim vertices (the closing pair too) belongs to exactly one triangle.
    struct Case { int a, b; };
    for (Case c : {Case{16, 16}, Case{8, 16}}) {
        CObject3D* t = jfix::tube(c.a, 1.0f, 0.0f, 2.0f, 2);
        if (c.b != c.a) {
            CObject3D* u = jfix::tube(c.b, 1.0f, 2.5f, 4.0f, 2);
            t->Add(u);
            jfix::release(u);
        }
        for (int i = 0; i < t->nVertices; i++) t->Vertices[i].tag2 = 1;
        t->Faces[0].nT = 5;
        // The rims chosen: the tube's start rim and the last rim.
        const float xa = 0.0f, xb = c.b != c.a ? 4.0f : 2.0f;
        for (int i = 0; i < t->nVertices; i++) {
            const float x = t->Vertices[i].Stok.x;
            t->Vertices[i].tag2 = std::fabs(x - xa) < 1e-4f || std::fabs(x - xb) < 1e-4f;
        }
        for (int i = 0; i < t->nVertices; i++) t->Vertices[i].Map.Init((float)i, 0);
        CObject3D* band = UnselectNonEdgesMergeSingle(t);
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->nFaces, c.a + c.b);
        EXPECT_EQ(band->nVertices, 3 * (c.a + c.b));
        EXPECT_EQ(band->Status, 0);
        std::map<std::pair<long, long>, int> rimPairs;
        auto key = [](const CVector& p) { return std::lround(p.y * 1000) * 100000 + std::lround(p.z * 1000) + std::lround(p.x * 10) * 10000000000L; };
        for (int f = 0; f < band->nFaces; f++) {
            const CFace& F = band->Faces[f];
            EXPECT_EQ(F.nT, 5);
            const int v[3] = {F.v0, F.v1, F.v2};
            for (int k = 0; k < 3; k++) {
                const CVertex& p = band->Vertices[v[k]];
                const CVertex& q = band->Vertices[v[(k + 1) % 3]];
                // Each copy keeps the mapping of the vertex it copies.
                EXPECT_EQ(t->Vertices[(int)p.Map.x].Stok.y, p.Stok.y);
                if (std::fabs(p.Stok.x - q.Stok.x) < 1e-4f) {
                    long a = key(p.Stok), b = key(q.Stok);
                    if (a > b) std::swap(a, b);
                    rimPairs[{a, b}]++;
                }
            }
        }
        EXPECT_EQ((int)rimPairs.size(), c.a + c.b);
        for (const auto& e : rimPairs) EXPECT_EQ(e.second, 1);
        jfix::release(band);
        // One rim only: no band.
        for (int i = 0; i < t->nVertices; i++) t->Vertices[i].tag2 = std::fabs(t->Vertices[i].Stok.x - xa) < 1e-4f;
        EXPECT_EQ(UnselectNonEdgesMergeSingle(t), nullptr);
        jfix::release(t);
    }
    // A closed mesh: nothing survives the filter.
    CObject3D* s = mfix::sphere(1, 8);
    for (int i = 0; i < s->nVertices; i++) s->Vertices[i].tag2 = 1;
    EXPECT_EQ(UnselectNonEdgesMergeSingle(s), nullptr);
    mfix::release(s);
}

TEST(Borders, LoopWalk)
{
    // A tube's two rims: the walk from one rim marks that rim only.
    CObject3D* t = jfix::tube(12, 1.0f, 0.0f, 2.0f, 3);
    UnselectNonEdges(t);
    CVector p = t->Vertices[0].Stok;
    recursTag2(t, p);
    EXPECT_EQ(selected(t, 2), 12);
    EXPECT_EQ(selected(t, 1), 12);
    // A face with two corners at one rim position (a collapsed edge): the walk crosses it.
    CObject3D* c = jfix::tube(12, 1.0f, 0.0f, 2.0f, 2);
    c->Vertices[1].Stok = c->Vertices[0].Stok;
    c->SetF012();
    for (int i = 0; i < c->nVertices; i++) c->Vertices[i].tag2 = c->Vertices[i].Stok.x < 1.0f;
    CVector q = c->Vertices[5].Stok;
    recursTag2(c, q);
    EXPECT_EQ(selected(c, 2), 12);
    // A rim of 2,000 points is walked without nesting that deep.
    CObject3D* big = jfix::tube(2000, 100.0f, 0.0f, 2.0f, 2);
    UnselectNonEdges(big);
    CVector b = big->Vertices[0].Stok;
    recursTag2(big, b);
    EXPECT_EQ(selected(big, 2), 2000);
    for (CObject3D* o : {t, c, big}) jfix::release(o);
}

TEST(Borders, PlaneOfTheAngles)
{
    // Rims across the x axis (the tube along x spans y and z): angles in the y-z plane give a band;
    // rims across z (a tube along z) the x-y plane.
    CObject3D* t = jfix::tube(10, 1.0f, 0.0f, 0.2f, 2);
    CObject3D* band = UnselectNonEdgesMergeSingle(t);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->nFaces, 20);
    jfix::release(band);
    for (int i = 0; i < t->nVertices; i++) {
        CVector& s = t->Vertices[i].Stok;
        s.Init(s.y, s.z, s.x);
        t->Vertices[i].tag2 = 1;
    }
    band = UnselectNonEdgesMergeSingle(t);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->nFaces, 20);
    jfix::release(band);
    jfix::release(t);
}

TEST(Borders, SmallFunctions)
{
    CObject3D* g = grid(2);
    // The corners of one face are linked; the grid's opposite corners are not.
    const CFace& f0 = g->Faces[0];
    EXPECT_TRUE(IsInFace(g, 0, f0.v1));
    EXPECT_FALSE(IsInFace(g, 0, 8));
    EXPECT_FALSE(NonLinkNonEdgesMergeSingle(g, f0.v0, f0.v2));
    EXPECT_TRUE(NonLinkNonEdgesMergeSingle(g, 0, 8));
    CObject3D* e = new CObject3D;
    EXPECT_TRUE(NonLinkNonEdgesMergeSingle(e, 0, 0));
    jfix::release(e);
    CVector p = g->Vertices[4].Calc;
    UnSelect(g, p);
    EXPECT_EQ(g->Vertices[4].tag2, 0);
    EXPECT_EQ(g->Vertices[3].tag2, 1);
    // The weld keeps selected and unselected vertices apart; the copy carries the selection.
    CObject3D* twice = grid(1);
    CObject3D* other = grid(1);
    twice->Add(other);
    jfix::release(other);
    for (int i = 0; i < twice->nVertices; i++) {
        twice->Vertices[i].tag2 = i < 4;
        twice->Vertices[i].Map.Init(0.25f * (float)i, 0.5f);
    }
    for (int j = 0; j < twice->nFaces; j++) twice->Faces[j].tag2 = 1;
    CObject3D* w = ConvertLinearTag2(twice);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->nVertices, 8);
    EXPECT_EQ(selected(w), 4);
    // Each survivor keeps its own mapping.
    for (int i = 0; i < w->nVertices; i++) EXPECT_EQ(w->Vertices[i].Map.y, 0.5f);
    for (int j = 0; j < twice->nFaces; j++) EXPECT_EQ(twice->Faces[j].tag2, 0);
    for (CObject3D* o : {g, twice, w}) jfix::release(o);
}
