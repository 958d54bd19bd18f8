// Silhouettes: the band table of one card, the cards of boxes (eight bands, an empty band that
// moves the bands above it down, the fallback quad of a narrow object) and the three crossing
// cards placed like their source.
#include <gtest/gtest.h>

#include "mesh/object3d.h"
#include "scene/tests/levels.h"
#include "scene/zor.h"

#include <memory>

using namespace levels;

namespace {

struct Silhouettes : ::testing::Test {
    std::unique_ptr<ZOR> z{new ZOR};
};

CMatrix Identity() {
    CMatrix m;
    m.Id();
    return m;
}

TEST_F(Silhouettes, BandsWidenAlongEachEdge) {
    CObject3D o;
    o.Init(2, 0);
    struct Case {
        CVector a, b;            // quantised second positions: x, band
        int band, min, max;      // one band to check
        int widened;             // bands changed
    } cases[] = {
        {vmake(3, 2, 0), vmake(3, 2, 0), 2, 3, 3, 1},   // no height: the start point still counts
        {vmake(0, 0, 0), vmake(7, 7, 0), 4, 4, 4, 8},   // one x per band on the diagonal
        {vmake(-2, 7, 0), vmake(5, 8, 0), 7, -2, -2, 1}, // band 8 (the top) is ignored
        {vmake(1, -1, 0), vmake(1, -3, 0), 0, 10000, -10000, 0},
    };
    for (const Case& c : cases) {
        int mins[8], maxs[8];
        for (int b = 0; b < 8; b++) {
            mins[b] = 10000;
            maxs[b] = -10000;
        }
        o.Vertices[0].Stok2 = c.a;
        o.Vertices[1].Stok2 = c.b;
        z->SilhouetteLine(&o, 0, 1, mins, maxs);
        EXPECT_EQ(mins[c.band], c.min) << c.a.x;
        EXPECT_EQ(maxs[c.band], c.max) << c.a.x;
        int widened = 0;
        for (int b = 0; b < 8; b++) widened += mins[b] != 10000;
        EXPECT_EQ(widened, c.widened) << c.a.x;
    }
    o.Free();
}

TEST_F(Silhouettes, CardOfABoxHasEightBands) {
    CObject3D* box = Solid(vmake(-2, 0, -1), vmake(2, 8, 1));
    CObject3D* card = z->Create3DSilhouettePartial(box, Identity());
    ASSERT_EQ(card->nVertices, 16);
    EXPECT_EQ(card->nFaces, 14);
    for (int k = 0; k < 8; k++) {
        // Local positions: the box is centred on its position (y from -4 to 4).
        EXPECT_FLOAT_EQ(card->Vertices[2 * k].Stok.x, -2.0f);
        EXPECT_FLOAT_EQ(card->Vertices[2 * k + 1].Stok.x, 2.0f);
        EXPECT_FLOAT_EQ(card->Vertices[2 * k].Stok.y, -4.0f + k);
        EXPECT_FLOAT_EQ(card->Vertices[2 * k].Stok.z, 0.0f);
    }
    EXPECT_EQ(card->Status, 2);
    EXPECT_FLOAT_EQ(card->Coo.y, box->Coo.y);
    DeleteSceneMesh(card);
    DeleteSceneMesh(box);
}

TEST_F(Silhouettes, AnEmptyBandMovesTheBandsAboveItDown) {
    // Two walls, y 0..2 and 6..8: bands 0 to 2 (the lower wall's top quantises to band 2) and 6, 7
    // filled, the three between empty; the cards stack the five filled bands one height apart.
    std::vector<Tri> t;
    for (float y0 : {0.0f, 6.0f}) {
        const CVector lo = vmake(-2, y0, -1), hi = vmake(2, y0 + 2, 1);
        Quad(t, vmake(lo.x, lo.y, lo.z), vmake(hi.x, lo.y, lo.z), vmake(hi.x, hi.y, lo.z), vmake(lo.x, hi.y, lo.z), vmake(0, 0, -1));
    }
    CObject3D* o = Mesh(t, vmake(0, 0, 0), 1);
    CObject3D* card = z->Create3DSilhouettePartial(o, Identity());
    ASSERT_EQ(card->nVertices, 10);
    for (int k = 0; k < 5; k++) EXPECT_FLOAT_EQ(card->Vertices[2 * k].Stok.y, (float)k);
    DeleteSceneMesh(card);
    DeleteSceneMesh(o);
}

TEST_F(Silhouettes, ANarrowObjectFallsBackToOneQuad) {
    CObject3D* thin = Solid(vmake(-0.4f, 0, -0.4f), vmake(0.4f, 8, 0.4f));
    CObject3D* card = z->Create3DSilhouettePartial(thin, Identity());
    ASSERT_EQ(card->nVertices, 4);
    EXPECT_EQ(card->nFaces, 2);
    EXPECT_FLOAT_EQ(card->Vertices[0].Stok.x, -0.4f);
    EXPECT_FLOAT_EQ(card->Vertices[3].Stok.x, 0.4f);
    EXPECT_FLOAT_EQ(card->Vertices[3].Stok.y, 4.0f);
    DeleteSceneMesh(card);
    DeleteSceneMesh(thin);
}

TEST_F(Silhouettes, ThreeCardsPlacedLikeTheSource) {
    CObject3D* box = Solid(vmake(-2, 0, -2), vmake(2, 8, 2), 1);
    box->Coo = vmake(10, -4, 3);
    box->Rot = vmake(0, 30, 0);
    CObject3D* s = z->Create3DSilhouette(box);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->nVertices, 3 * 16);
    EXPECT_EQ(s->nFaces, 3 * 14);
    EXPECT_FLOAT_EQ(s->Coo.x, 10.0f);
    EXPECT_FLOAT_EQ(s->Rot.y, 30.0f);
    EXPECT_EQ(s->Status, 1);
    // The cards share the vertical axis: every card vertex lies in a vertical plane through it.
    for (int i = 0; i < s->nVertices; i++) EXPECT_LE(std::fabs(s->Vertices[i].Stok.y), 4.0f + 1e-4f);
    // A second call reuses the builder.
    CObject3D* again = z->Create3DSilhouette(box);
    EXPECT_EQ(again->nVertices, s->nVertices);
    DeleteSceneMesh(again);
    DeleteSceneMesh(s);
    DeleteSceneMesh(box);
}

}  // namespace
