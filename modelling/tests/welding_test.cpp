#include "modelling/welding.h"

#include "modelling/tests/modelfixtures.h"

#include "core/maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using mfix::release;

// Two triangles of a unit square, each with its own three vertices: the diagonal (0,0)-(1,1)
// is duplicated; uv of the second triangle's diagonal corners moves by du.
CObject3D* twoTriangles(float du)
{
    CObject3D* o = new CObject3D;
    o->Init(6, 2);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 6);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2);
    const float p[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 6; i++) {
        o->Vertices[i].Stok.Init(p[i][0], p[i][1], p[i][2]);
        o->Vertices[i].Map.Init(p[i][0], p[i][2]);
    }
    o->Vertices[3].Map.x += du;
    o->Vertices[5].Map.x += du;
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(3, 4, 5);
    o->SetFaces();
    o->CalculateNormals(-1);
    return mfix::placed(o);
}

// The weld as a plain windowed scan, for comparison with the grid search (same sort, same
// window): the number of survivors and the surviving positions in order.
std::vector<CVector> referenceWeld(CObject3D* src, float a, float b)
{
    CObject3D* o = src->Duplicate2();
    int w = o->ReorderY();
    if (w > o->nVertices) w = o->nVertices;
    const int n = o->nVertices;
    std::vector<int> rep(n, -1);
    const float a2 = a * a, b2 = b < 0 ? 1000000.0f : b * b;
    for (int l = 0; l < n; l++) {
        for (int m = l - 2 * w > 0 ? l - 2 * w : 0; m < l; m++) {
            const CVertex &vl = o->Vertices[l], &vm = o->Vertices[m];
            float dx = vl.Stok.x - vm.Stok.x, dy = vl.Stok.y - vm.Stok.y, dz = vl.Stok.z - vm.Stok.z;
            float du = vl.Map.x - vm.Map.x, dv = vl.Map.y - vm.Map.y;
            if (dx * dx + dy * dy + dz * dz < a2 && du * du + dv * dv < b2) {
                rep[l] = rep[m] >= 0 ? rep[m] : m;
                break;
            }
        }
    }
    std::vector<CVector> kept;
    for (int l = 0; l < n; l++)
        if (rep[l] < 0) kept.push_back(o->Vertices[l].Stok);
    release(o);
    return kept;
}

}  // namespace

TEST(Welding, SharedEdgeByMapping)
{
    struct Case {
        float du, b;
        int vertices;
    } cases[] = {
        {0.0f, 0.001f, 4},     // identical position and mapping
        {0.5f, 0.001f, 6},     // mapping differs: apart at SMALLF2
        {0.5f, 100.0f, 4},     // a large mapping tolerance welds
        {0.5f, -1.0f, 4},      // negative: any mapping closer than 1000
        {2000.0f, -1.0f, 6},   // ... but not farther
    };
    for (const Case& c : cases) {
        CObject3D* o = twoTriangles(c.du);
        CObject3D* r = ConvertLinear(o, SMALLF, c.b);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->nVertices, c.vertices) << c.du << " " << c.b;
        EXPECT_EQ(r->nFaces, 2);
        mfix::valid(r);
        release(r);
        release(o);
    }
}

TEST(Welding, CollapsedFacesAndChains)
{
    // A triangle with two corners within a is dropped; only such triangles give null.
    CObject3D* o = twoTriangles(0);
    o->Vertices[1].Stok.Init(0.000001f, 0, 0);
    o->Vertices[1].Map = o->Vertices[0].Map;
    CObject3D* r = ConvertLinear(o, SMALLF, 0.001f);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nFaces, 1);
    release(r);
    release(o);
    o = twoTriangles(0);
    o->Vertices[1].Stok = o->Vertices[0].Stok;
    o->Vertices[1].Map = o->Vertices[0].Map;
    o->Vertices[4].Stok = o->Vertices[3].Stok;
    o->Vertices[4].Map = o->Vertices[3].Map;
    EXPECT_EQ(ConvertLinear(o, SMALLF, 0.001f), nullptr);
    release(o);

    // Three in a row 0.6 apart with a = 1: the second merges into the first; the third (1.2 from
    // the first) is within a of the second only, whose representative it takes.
    o = new CObject3D;
    o->Init(5, 2);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 5);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2);
    o->Vertices[0].Stok.Init(0, 0, 0);
    o->Vertices[1].Stok.Init(0.6f, 0, 0);
    o->Vertices[2].Stok.Init(1.2f, 0, 0);
    o->Vertices[3].Stok.Init(0, 10, 0);
    o->Vertices[4].Stok.Init(0, 0, 10);
    o->Faces[0].Init(0, 3, 4);
    o->Faces[1].Init(2, 4, 3);
    o->SetFaces();
    r = ConvertLinear(o, 1.0f, 0.001f);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nVertices, 3);
    EXPECT_EQ(r->nFaces, 2);  // both faces now use the same three vertices, the second in the other winding
    release(r);
    release(o);
}

TEST(Welding, SelectionModeKeysAndGroups)
{
    // A cube of separate faces (36 vertices) with one face selected: only that face's vertices
    // may be merged away, into vertices of other faces.
    CObject3D* c = mfix::cube();
    CObject3D* s = mfix::soup(c);
    for (int j = 0; j < s->nFaces; j++) s->Faces[j].tag2 = j == 5 ? 1 : 0;
    CObject3D* r = ConvertLinear(s, SMALLF, 100.0f);
    ASSERT_NE(r, nullptr);
    // The 33 unselected vertices all stay; the selected ones merge when an earlier vertex (in
    // the sorted order) lies at their place.
    EXPECT_GE(r->nVertices, 33);
    EXPECT_LT(r->nVertices, 36);
    EXPECT_EQ(r->nFaces, 12);
    release(r);

    // Morph keys follow the survivors; mode 0 numbers the faces by their source.
    CObject3D* k = mfix::soup(c);
    k->nKeys = 2;
    for (int key = 0; key < 2; key++) {
        k->Keys[key] = new float[(size_t)k->nVertices * 6];
        for (int i = 0; i < k->nVertices; i++) {
            const CVector& p = k->Vertices[i].Stok;
            float rec[6] = {p.x * (key + 1), p.y * (key + 1), p.z * (key + 1), 0, 0, 1};
            std::memcpy(k->Keys[key] + i * 6, rec, sizeof rec);
        }
    }
    r = ConvertLinear(k, SMALLF, 100.0f, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nVertices, 8);
    EXPECT_EQ(r->nKeys, 2);
    for (int i = 0; i < r->nVertices; i++) EXPECT_FLOAT_EQ(r->Keys[1][i * 6], 2 * r->Vertices[i].Stok.x);
    std::vector<int> seen(12, 0);
    for (int j = 0; j < r->nFaces; j++) {
        ASSERT_GE(r->Faces[j].nL, 0);
        ASSERT_LT(r->Faces[j].nL, 12);
        seen[r->Faces[j].nL]++;
    }
    for (int v : seen) EXPECT_EQ(v, 1);
    release(r);
    release(k);
    release(s);
    release(c);
}

TEST(Welding, SnapSelectionCopiesAndAreas)
{
    CObject3D* o = twoTriangles(0);
    o->Vertices[3].Stok.x += 0.000001f;
    CObject3D* z = zConvertLinear(o, SMALLF, 123.0f);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->nVertices, 6);
    EXPECT_EQ(z->nFaces, 2);
    // Every vertex now sits on one of the four corners, each twice at most.
    int moved = 0;
    for (int i = 0; i < 6; i++)
        for (int k = i + 1; k < 6; k++)
            if (std::memcmp(&z->Vertices[i].Stok, &z->Vertices[k].Stok, sizeof(CVector)) == 0) moved++;
    EXPECT_EQ(moved, 2);
    release(z);
    release(o);

    // No selected face: an identical copy.
    o = twoTriangles(0.5f);
    CObject3D* c = ConvertLinearSel(o, SMALLF, 100.0f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->nVertices, 6);
    EXPECT_EQ(c->nFaces, 2);
    release(c);
    // One of two selected: the selected face is welded alone, the other stays as it was.
    o->Faces[0].tag2 = 1;
    c = ConvertLinearSel(o, SMALLF, 100.0f);
    EXPECT_EQ(c->nVertices, 6);
    EXPECT_EQ(c->nFaces, 2);
    release(c);
    o->Calculate();
    EXPECT_FLOAT_EQ(AverageArea(o), 0.5f);
    EXPECT_FLOAT_EQ(MinimumArea(o), 0.5f);
    release(o);
    CObject3D* empty = new CObject3D;
    EXPECT_EQ(AverageArea(empty), 0.0f);
    EXPECT_EQ(MinimumArea(empty), 0.0f);
    EXPECT_EQ(ConvertLinear(empty), nullptr);
    release(empty);
}

// Welded soups of the four solids are closed again, keep their volume, and the grid search
// gives exactly the survivors of the plain windowed scan.
TEST(Welding, SolidsWeldClosed)
{
    for (const mfix::Solid& s : mfix::solids()) {
        CObject3D* o = s.make();
        const double v = mfix::volume(o);
        CObject3D* sp = mfix::soup(o);
        std::vector<CVector> ref = referenceWeld(sp, SMALLF, 100.0f);
        CObject3D* w = ConvertLinear(sp, SMALLF, 100.0f);
        ASSERT_NE(w, nullptr) << s.name;
        mfix::valid(w);
        mfix::closed(w);
        EXPECT_NEAR(mfix::volume(w), v, 1e-4 * std::fabs(v)) << s.name;
        ASSERT_EQ((size_t)w->nVertices, ref.size()) << s.name;
        for (int i = 0; i < w->nVertices; i++)
            EXPECT_EQ(std::memcmp(&w->Vertices[i].Stok, &ref[i], sizeof(CVector)), 0) << s.name << " " << i;
        CObject3D* opt = Optimize(w);
        ASSERT_NE(opt, nullptr);
        mfix::valid(opt);
        mfix::closed(opt);
        EXPECT_NEAR(mfix::volume(opt), v, 1e-4 * std::fabs(v)) << s.name;
        release(opt);
        release(w);
        release(sp);
        release(o);
    }
}

// Random clusters of near-coincident points (many within and around the tolerance): the grid
// search and the windowed scan agree for positive, negative and large tolerances.
TEST(Welding, GridMatchesScan)
{
    std::mt19937 rng(7);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int rounds = 6;
#else
    const int rounds = 30;
#endif
    for (int round = 0; round < rounds; round++) {
        const int nf = 300 + round * 20;
        CObject3D* o = new CObject3D;
        o->Init(nf * 3, nf);
        std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nf * 3);
        std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)nf);
        std::uniform_int_distribution<int> cell(0, 40);
        std::uniform_real_distribution<float> jitter(-0.02f, 0.02f);
        for (int i = 0; i < nf * 3; i++) {
            o->Vertices[i].Stok.Init(cell(rng) * 0.05f + jitter(rng), cell(rng) * 0.05f + jitter(rng),
                                     (round % 3) * cell(rng) * 0.05f + jitter(rng));
            o->Vertices[i].Map.Init(cell(rng) * 0.01f, 0);
        }
        for (int j = 0; j < nf; j++) o->Faces[j].Init(3 * j, 3 * j + 1, 3 * j + 2);
        o->SetFaces();
        const float tolerances[][2] = {{0.01f, 100}, {-0.015f, 0.05f}, {0.03f, -1}, {5.0f, 100}};
        for (auto& t : tolerances) {
            std::vector<CVector> ref = referenceWeld(o, t[0], t[1]);
            CObject3D* copy = o->Duplicate2();
            CObject3D* w = ConvertLinear(copy, t[0], t[1]);
            if (w) {
                ASSERT_EQ((size_t)w->nVertices, ref.size()) << round << " " << t[0];
                for (int i = 0; i < w->nVertices; i++)
                    ASSERT_EQ(std::memcmp(&w->Vertices[i].Stok, &ref[i], sizeof(CVector)), 0);
                mfix::valid(w);
            }
            release(w);
            release(copy);
        }
        release(o);
    }
}

TEST(Welding, TagWeldAndCleanUps)
{
    // Tags 0 and 0: 4 vertices; tags 0 and 1: 6, the copies of each diagonal corner at one place.
    for (int t : {0, 1}) {
        CObject3D* o = twoTriangles(0);
        o->Faces[1].tag = t;
        CObject3D* r = ConvertLinearTag(o, SMALLF, SMALLF2);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->nVertices, t == 0 ? 4 : 6);
        EXPECT_EQ(r->nFaces, 2);
        release(r);
        release(o);
    }
    for (const mfix::Solid& s : mfix::solids()) {
        CObject3D* o = s.make();
        const double v = mfix::volume(o);
        CObject3D* sp = mfix::soup(o);
        for (int j = 0; j < sp->nFaces; j++) sp->Faces[j].nL = 1;
        CObject3D* cp = OptimizeCP(sp);
        ASSERT_NE(cp, nullptr) << s.name;
        SCOPED_TRACE(s.name);
        mfix::valid(cp);
        mfix::closed(cp);
        EXPECT_NEAR(mfix::volume(cp), v, 1e-4 * std::fabs(v)) << s.name;
        CObject3D* pb = PostBoolCP(sp);
        mfix::valid(pb);
        mfix::closed(pb);
        // The boolean simplification inside may fan through straight corners (zero-area faces);
        // the shape is unchanged.
        CObject3D* oef = OEF_Function(o, 2.0f);
        ASSERT_NE(oef, nullptr);
        mfix::valid(oef, false);
        mfix::closed(oef);
        EXPECT_NEAR(mfix::volume(oef), v, 1e-3 * std::fabs(v)) << s.name;
        release(oef);
        release(pb);
        release(cp);
        release(sp);
        release(o);
    }
}
