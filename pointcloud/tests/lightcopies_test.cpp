// Light copies of meshes for the colour transfer and the float images of its bump maps.
#include "pointcloud/lightcopies.h"

#include "core/framestate.h"
#include "mesh/grid.h"
#include "remesh_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Two triangles over vertices 1 to 4 of six: 0 and 5 are used by no face.
ObjectPtr TwoFacesAmongSixVertices()
{
    ObjectPtr o(new CObject3D());
    o->Init(6, 2);
    for (int v = 0; v < 6; v++) {
        o->Vertices[v].Stok.Init((float)v, (float)(v % 2), 0);
        o->Vertices[v].Calc.Init((float)v, 10, 0);
        o->Vertices[v].Map.Init(0.1f * v, 0.2f * v);
    }
    o->Faces[0].Init(1, 2, 3);
    o->Faces[1].Init(2, 3, 4);
    for (int f = 0; f < 2; f++) {
        o->Faces[f].nT = (short)(5 + f);
        o->Faces[f].tag = 7 + f;
    }
    o->SetFaces();
    return o;
}

}  // namespace

TEST(LightCopies, QuickDupKeepsOnlyTheVerticesFacesUse)
{
    ObjectPtr o = TwoFacesAmongSixVertices();
    CVector unused;
    CObject3D* c = QuickDup(o.get(), unused, unused);
    ASSERT_EQ(c->nVertices, 4);
    ASSERT_EQ(c->nFaces, 2);
    EXPECT_EQ(c->Faces[0].v0, 0);  // vertex 1 became 0
    EXPECT_EQ(c->Faces[1].v2, 3);  // vertex 4 became 3
    for (int f = 0; f < 2; f++) {
        const CFace& F = c->Faces[f];
        EXPECT_EQ(F.nT, 5 + f);
        EXPECT_EQ(F.tag, 7 + f);
        for (int k = 0; k < 3; k++) {
            const int v = k == 0 ? F.v0 : k == 1 ? F.v1 : F.v2;
            EXPECT_EQ(F.vp[k], &c->Vertices[v]);  // pointers into the copy
        }
    }
    EXPECT_EQ(c->Vertices[0].Stok.x, 1);
    EXPECT_EQ(c->Vertices[0].Calc.y, 10);
    EXPECT_FLOAT_EQ(c->Vertices[3].Map.x, 0.4f);
    c->Free();
    delete c;
}

TEST(LightCopies, QuickDup2SharesTheVertices)
{
    ObjectPtr o = TwoFacesAmongSixVertices();
    CObject3D* all = QuickDup2(o.get());
    EXPECT_EQ(all->Vertices, o->Vertices);
    ASSERT_EQ(all->nFaces, 2);
    EXPECT_NE(all->Faces, o->Faces);
    EXPECT_EQ(all->Faces[1].p2, &o->Vertices[4]);
    EXPECT_EQ(all->Faces[1].tag, 8);
    const int list[2] = {1, 9};  // a face past the end is left out
    CObject3D* one = QuickDup2(o.get(), list, 2);
    ASSERT_EQ(one->nFaces, 1);
    EXPECT_EQ(one->Faces[0].v0, 2);
    EXPECT_EQ(one->Faces[0].nL, 1);  // its source face
    // Asking a stop: the same faces while it never says so; null once it does.
    CObject3D* asked = QuickDup2(o.get(), list, 2, +[] { return false; });
    ASSERT_NE(asked, nullptr);
    ASSERT_EQ(asked->nFaces, 1);
    const CFace &a = asked->Faces[0], &b = one->Faces[0];
    EXPECT_TRUE(a.v0 == b.v0 && a.v1 == b.v1 && a.v2 == b.v2 && a.p0 == b.p0 && a.nL == b.nL && a.tag == b.tag);
    EXPECT_EQ(QuickDup2(o.get(), list, 2, +[] { return true; }), nullptr);
    ReleaseQuickDup2(asked);
    ReleaseQuickDup2(all);
    ReleaseQuickDup2(one);
    EXPECT_EQ(o->Vertices[4].Stok.x, 4);  // the source's vertices outlive both
}

TEST(LightCopies, QuickDup3KeepsPointsStrictlyInsideFirst)
{
    std::vector<float> pts;
    for (int i = 0; i < 10; i++) pts.insert(pts.end(), {(float)i, 0.0f, 0.0f});
    ObjectPtr cloud = CloudObject(pts, {});
    for (int v = 0; v < 10; v++) {
        cloud->Vertices[v].Index[0] = (unsigned short)(100 + v);
        cloud->Vertices[v].Index[1] = 0xFF00;
    }
    CMatrix m;
    m.Id();
    m.Translation(0, 0, 5);
    int kept = -1;
    CVector qmin{-1, -1, -1}, qmax{20, 1, 1};
    // No grid: nothing.
    CObject3D* none = QuickDup3(cloud.get(), m, qmin, qmax, qmin, qmax, kept);
    EXPECT_EQ(kept, 0);
    EXPECT_EQ(none->nVertices, 0);
    delete none;
    GridObject3D* grid = new GridObject3D();
    grid->Affect(cloud.get(), 666);
    cloud->Grid = grid;
    struct Case {
        CVector lo, hi;
        int kept;
    } cases[] = {
        {{2.5f, -1, 4}, {6.5f, 1, 6}, 4},   // x 3 to 6 strictly inside
        {{3, -1, 4}, {6, 1, 6}, 2},         // 3 and 6 on the faces: out
        {{-1, -1, 5}, {20, 1, 6}, 0},       // every point on the z face
    };
    for (const Case& c : cases) {
        CVector lo = c.lo, hi = c.hi;
        CObject3D* d = QuickDup3(cloud.get(), m, lo, hi, qmin, qmax, kept);
        EXPECT_EQ(kept, c.kept);
        EXPECT_GE(d->nVertices, 10);  // the listed points, kept or not
        for (int k = 0; k < kept; k++) {
            EXPECT_GT(d->Vertices[k].Calc.x, c.lo.x);
            EXPECT_EQ(d->Vertices[k].Calc.z, 5);
            EXPECT_EQ(d->Vertices[k].Index[0], 100 + (int)d->Vertices[k].Calc.x);
            EXPECT_EQ(d->Vertices[k].Index[1], 0xFF00);
        }
        d->Free();
        delete d;
    }
    grid->FreeCells();
    delete grid;
    // A grid that lists points on cell sides in both cells (mode 0) lists more indices than the
    // cloud has points for a box over all of them: the copy takes no more than that room.
    grid = new GridObject3D();
    grid->Affect(cloud.get(), 0);
    cloud->Grid = grid;
    CVector all0{-100, -100, -100}, all1{100, 100, 100};
    CObject3D* d = QuickDup3(cloud.get(), m, all0, all1, all0, all1, kept);
    EXPECT_LE(d->nVertices, 10);
    EXPECT_LE(kept, 10);
    d->Free();
    delete d;
    grid->FreeCells();
    delete grid;
    cloud->Grid = nullptr;
}

TEST(LightCopies, CalcBumpAndRescaleImageFloatValues)
{
    float v[4] = {10, 5, 10.5f, -1};
    unsigned char* b = CalcBump(v, 2, 2, 0, 10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[0], 255);
    EXPECT_EQ(b[1], 127);
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(b[3], 0);
    std::free(b);

    float* s = static_cast<float*>(std::malloc(4 * sizeof(float)));
    const float rows[4] = {1, 2, 3, 4};
    std::memcpy(s, rows, sizeof rows);
    float* r = RescaleImageFloat(2, 2, s, 2, 2);  // frees s
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], 2);  // (1 + 2 + 3 + 4) / 4 truncated
    EXPECT_EQ(r[1], 3);  // 2, 4, 2, 4
    EXPECT_EQ(r[2], 3);  // last row: 3 and 4
    EXPECT_EQ(r[3], 4);
    // Sizes under 2 are refused and the source is kept.
    for (int w : {0, 1}) EXPECT_EQ(RescaleImageFloat(2, 2, r, w, 2), nullptr);
    EXPECT_EQ(RescaleImageFloat(2, 2, r, 2, 1), nullptr);
    EXPECT_EQ(r[3], 4);
    std::free(r);
}

TEST(LightCopies, SetBumpOptionNeedsTheLeftShiftKey)
{
    const int saved = TabKeys[329], bump = CalculateBumpMapColorRef;
    struct Case {
        int on, shift, bump;
    } cases[] = {{1, 0, 0}, {1, 1, 1}, {0, 1, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        TabKeys[329] = c.shift;
        SetBumpOption(c.on);
        EXPECT_EQ(CalculateBumpMapColorRef, c.bump) << c.on << " " << c.shift;
    }
    TabKeys[329] = saved;
    CalculateBumpMapColorRef = bump;
}

namespace {

int copyCalls = 0, copyStopAt = 0;
bool copyStop() { return ++copyCalls == copyStopAt; }

}  // namespace

// The copies asking a stop give the plain copies' records when it never answers true, and null
// when it answers true at any of its asks: a strip of 150,000 faces (several stretches) and a
// cloud of 150,000 points in its grid.
TEST(LightCopies, CopiesAskingAStop)
{
    const int n = 150000;
    ObjectPtr strip(new CObject3D());
    strip->Init(n + 2, n);
    for (int v = 0; v < n + 2; v++) {
        strip->Vertices[v].Stok.Init((float)(v / 2), (float)(v % 2), 0);
        strip->Vertices[v].Calc = strip->Vertices[v].Stok;
        strip->Vertices[v].Map.Init(0.5f * v, 0);
    }
    for (int f = 0; f < n; f++) {
        strip->Faces[f].Init(f, f + 1, f + 2);
        strip->Faces[f].nT = (short)(f % 7);
        strip->Faces[f].tag = f % 3;
    }
    strip->SetFaces();
    CVector unused;
    CObject3D* plain = QuickDup(strip.get(), unused, unused);
    copyCalls = 0;
    copyStopAt = -1;
    CObject3D* asked = QuickDup(strip.get(), unused, unused, copyStop);
    ASSERT_NE(asked, nullptr);
    const int asks = copyCalls;
    EXPECT_GE(asks, 6);
    ASSERT_EQ(asked->nVertices, plain->nVertices);
    ASSERT_EQ(asked->nFaces, plain->nFaces);
    for (int v = 0; v < plain->nVertices; v++) {
        const CVertex &a = plain->Vertices[v], &b = asked->Vertices[v];
        ASSERT_TRUE(a.Stok.x == b.Stok.x && a.Stok.y == b.Stok.y && a.Calc.x == b.Calc.x && a.Map.x == b.Map.x) << v;
    }
    for (int f = 0; f < plain->nFaces; f++) {
        const CFace &a = plain->Faces[f], &b = asked->Faces[f];
        ASSERT_TRUE(a.v0 == b.v0 && a.v1 == b.v1 && a.v2 == b.v2 && a.nT == b.nT && a.tag == b.tag) << f;
        ASSERT_EQ(b.p2, &asked->Vertices[b.v2]) << f;
    }
    for (CObject3D* c : {plain, asked}) {
        c->Free();
        delete c;
    }
    for (int at = 1; at <= asks; at++) {
        copyCalls = 0;
        copyStopAt = at;
        EXPECT_EQ(QuickDup(strip.get(), unused, unused, copyStop), nullptr) << at;
    }

    std::vector<float> pts;
    for (int i = 0; i < n; i++) pts.insert(pts.end(), {(float)(i % 400), (float)(i / 400), 0.0f});
    ObjectPtr cloud = CloudObject(pts, {});
    for (int v = 0; v < n; v++) cloud->Vertices[v].Index[0] = (unsigned short)v;
    GridObject3D* grid = new GridObject3D();
    grid->Affect(cloud.get(), 666);
    cloud->Grid = grid;
    CMatrix m;
    m.Id();
    CVector lo{-1, -1, -1}, hi{1000, 1000, 1};
    int keptPlain = -1, kept = -1;
    CObject3D* points = QuickDup3(cloud.get(), m, lo, hi, lo, hi, keptPlain);
    copyCalls = 0;
    copyStopAt = -1;
    CObject3D* pointsAsked = QuickDup3(cloud.get(), m, lo, hi, lo, hi, kept, copyStop);
    ASSERT_NE(pointsAsked, nullptr);
    const int pointAsks = copyCalls;
    EXPECT_GE(pointAsks, 4);
    ASSERT_EQ(kept, keptPlain);
    EXPECT_EQ(kept, n);
    for (int k = 0; k < kept; k++)
        ASSERT_TRUE(points->Vertices[k].Calc.x == pointsAsked->Vertices[k].Calc.x &&
                    points->Vertices[k].Index[0] == pointsAsked->Vertices[k].Index[0])
            << k;
    for (CObject3D* c : {points, pointsAsked}) {
        c->Free();
        delete c;
    }
    for (int at = 1; at <= pointAsks; at++) {
        copyCalls = 0;
        copyStopAt = at;
        EXPECT_EQ(QuickDup3(cloud.get(), m, lo, hi, lo, hi, kept, copyStop), nullptr) << at;
        EXPECT_EQ(kept, 0);
    }
    grid->FreeCells();
    delete grid;
    cloud->Grid = nullptr;
}
