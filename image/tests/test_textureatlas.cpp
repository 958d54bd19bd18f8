#include "image/textureatlas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

struct Placed { int x, y, w, h; bool turned; };

struct Packing
{
    int width = 0, height = 0, waste = 0;
    std::vector<Placed> places;
};

Packing pack(const std::vector<std::pair<int, int>>& sizes, int rule, bool roundHeight = false,
             bool squareStart = false)
{
    TexturePacker* p = createTexturePacker();
    p->setTextureCount((int)sizes.size());
    for (auto& s : sizes)
        p->addTexture(s.first, s.second);
    Packing r;
    r.waste = p->packTextures(r.width, r.height, roundHeight, squareStart, rule);
    for (int i = 0; i < (int)sizes.size(); i++) {
        Placed pl;
        pl.turned = p->getTextureLocation(i, pl.x, pl.y, pl.w, pl.h);
        r.places.push_back(pl);
    }
    releaseTexturePacker(p);
    return r;
}

TEST(TextureAtlas, FourSquaresWithRuleTwo)
{
    for (bool roundHeight : {false, true}) {
        Packing r = pack({{64, 64}, {64, 64}, {64, 64}, {64, 64}}, 2, roundHeight);
        EXPECT_EQ(r.width, 134);
        EXPECT_EQ(r.height, 128);
        EXPECT_EQ(r.waste, 134 * 128 - 4 * 64 * 64);
        const int expected[4][2] = {{0, 0}, {64, 0}, {0, 64}, {64, 64}};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(r.places[i].x, expected[i][0]) << i;
            EXPECT_EQ(r.places[i].y, expected[i][1]) << i;
            EXPECT_FALSE(r.places[i].turned);
        }
    }
}

TEST(TextureAtlas, SameWidthPlacesFlushAtTheTop)
{
    // After the 64 x 64 texture the free column right of it is 4 wide: the 4 x 30 texture fills
    // its top and the column shrinks from the top.
    TexturePacker* base = createTexturePacker();
    MyTexturePacker* p = static_cast<MyTexturePacker*>(base);
    p->setTextureCount(2);
    p->addTexture(64, 64);
    p->addTexture(4, 30);
    int w = 0, h = 0;
    p->packTextures(w, h, false, false, 0);
    EXPECT_EQ(w, 68);
    int x, y, tw, th;
    EXPECT_FALSE(p->getTextureLocation(1, x, y, tw, th));
    EXPECT_EQ(x, 64);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(tw, 4);
    EXPECT_EQ(th, 30);
    bool found = false;
    for (MyTexturePacker::FreeRect* f = p->freeList; f; f = f->next)
        found = found || (f->x == 64 && f->y == 30 && f->width == 4 && f->height == 34);
    EXPECT_TRUE(found);
    releaseTexturePacker(base);
}

TEST(TextureAtlas, TallTextureIsTurnedIntoAWideRectangle)
{
    // Rule 1 starts wider than high: 61 x 21 for one 10 x 40 texture, which lies turned.
    Packing r = pack({{10, 40}}, 1);
    EXPECT_EQ(r.width, 61);
    ASSERT_TRUE(r.places[0].turned);
    EXPECT_EQ(r.places[0].w, 40);
    EXPECT_EQ(r.places[0].h, 10);
    EXPECT_EQ(r.height, 10);
}

TEST(TextureAtlas, RuleTwoLeavesNoRoomForALongThinTexture)
{
    const std::vector<std::pair<int, int>> sizes = {{1000, 10}, {20, 20}, {30, 10}, {16, 16}};
    Packing r = pack(sizes, 2);
    for (const Placed& p : r.places) {
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
        EXPECT_FALSE(p.turned);
    }
    for (int rule : {0, 1}) {
        Packing ok = pack(sizes, rule);
        int covered = 0;
        for (const Placed& p : ok.places)
            covered += p.w * p.h;
        EXPECT_EQ(ok.waste, ok.width * ok.height - covered) << rule;
    }
}

TEST(TextureAtlas, FreeRectanglesSideBySideMerge)
{
    TexturePacker* base = createTexturePacker();
    MyTexturePacker* p = static_cast<MyTexturePacker*>(base);
    p->newFree(0, 0, 10, 5);
    p->newFree(10, 0, 7, 5);
    p->newFree(0, 9, 3, 3);
    EXPECT_TRUE(p->mergeNodes());
    EXPECT_FALSE(p->mergeNodes());
    int count = 0;
    bool merged = false;
    for (MyTexturePacker::FreeRect* f = p->freeList; f; f = f->next, count++)
        merged = merged || (f->x == 0 && f->y == 0 && f->width == 17 && f->height == 5);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(merged);
    // One on top of another with the same x and width.
    p->newFree(0, 5, 17, 4);
    EXPECT_TRUE(p->mergeNodes());
    releaseTexturePacker(base);
}

// Placed textures stay inside the atlas and never overlap, for every rule.
TEST(TextureAtlas, PlacedTexturesNeverOverlap)
{
    srand(7);
    for (int round = 0; round < 60; round++) {
        std::vector<std::pair<int, int>> sizes;
        const int n = 1 + rand() % 25;
        for (int i = 0; i < n; i++)
            sizes.push_back({1 + rand() % 90, 1 + rand() % 90});
        for (int rule : {0, 1, 2, 3, 666, 9}) {
            for (bool square : {false, true}) {
                Packing r = pack(sizes, rule, false, square);
                std::vector<const Placed*> placed;
                for (size_t i = 0; i < r.places.size(); i++) {
                    const Placed& p = r.places[i];
                    // An unplaced texture reads as (0, 0) unturned; skip what cannot be told apart.
                    if (p.x == 0 && p.y == 0 && !p.turned)
                        continue;
                    placed.push_back(&p);
                }
                for (const Placed* p : placed) {
                    EXPECT_GE(p->x, 0);
                    EXPECT_LE(p->x + p->w, r.width) << "rule " << rule;
                    EXPECT_LE(p->y + p->h, r.height) << "rule " << rule;
                    for (const Placed* q : placed) {
                        if (p != q) {
                            ASSERT_FALSE(p->x < q->x + q->w && q->x < p->x + p->w && p->y < q->y + q->h &&
                                         q->y < p->y + p->h)
                                << "rule " << rule << " round " << round;
                        }
                    }
                }
            }
        }
    }
}

TEST(TextureAtlas, SquareStartUsesWholeLongestEdges)
{
    // Longest edge 100 rounds to 128; sqrt(2 x 100 x 50) = 100, so (100 / 128 + 2) x 128.
    Packing r = pack({{100, 50}, {50, 100}}, 0, true, true);
    EXPECT_EQ(r.width, 256);
    EXPECT_EQ(r.height % 128, 0);
}

void addTooMany()
{
    TexturePacker* p = createTexturePacker();
    p->setTextureCount(1);
    p->addTexture(1, 1);
    p->addTexture(1, 1);
}

void locatePastTheCount()
{
    TexturePacker* p = createTexturePacker();
    p->setTextureCount(1);
    int x, y, w, h;
    p->getTextureLocation(1, x, y, w, h);
}

TEST(TextureAtlasDeathTest, CallerErrorsStopTheProgram)
{
    EXPECT_DEATH(addTooMany(), "more textures added");
    EXPECT_DEATH(locatePastTheCount(), "index out of range");
}

} // namespace
