/*
 * Lays out lists of sizes with the texture packer and compares atlas size, waste and places with
 * hand-worked numbers or with a second, plain implementation. pack drives the packer through its
 * whole cycle and returns a Packing, while reference_pack computes the same Packing from a vector
 * of free rectangles. The random test demands exact equality of the two, so a change to the order
 * of choosing, splitting or merging in one must be matched in the other. Two tests cast to
 * MyTexturePacker to look at the free list itself, and the death tests check that misuse ends the
 * process.
 */
#include "image/textureatlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// w and h are the edges as laid, so they are swapped against the added size when turned is set. A
// texture that was set aside keeps its added size, at 0, 0 and unturned.
struct Placed
{
    int x, y, w, h;
    bool turned, placed;
    bool operator==(const Placed& o) const
    {
        return x == o.x && y == o.y && w == o.w && h == o.h && turned == o.turned && placed == o.placed;
    }
};

// places follows the order in which textures were added, not the order in which they were packed.
// waste is INT32_MAX as soon as one texture is unplaced.
struct Packing
{
    int width = 0, height = 0, waste = 0, unplaced = 0;
    std::vector<Placed> places;
};

Packing pack(const std::vector<std::pair<int, int>>& sizes, int rule, bool roundHeight = false,
             bool squareStart = false)
{
    // The count is set before any texture is added, and everything is copied out before the packer
    // is released, so the Packing does not depend on it.
    TexturePacker* p = createTexturePacker();
    p->setTextureCount((int)sizes.size());
    for (auto& s : sizes)
        p->addTexture(s.first, s.second);
    Packing r;
    r.waste = p->packTextures(r.width, r.height, roundHeight, squareStart, rule);
    for (int i = 0; i < (int)sizes.size(); i++) {
        Placed pl;
        pl.turned = p->getTextureLocation(i, pl.x, pl.y, pl.w, pl.h);
        pl.placed = p->isTexturePlaced(i);
        r.places.push_back(pl);
    }
    r.unplaced = p->getUnplacedCount();
    releaseTexturePacker(p);
    return r;
}

// The packing as a walk over a plain list would do it (the indexed packer must give the same
// places): each pass takes the unplaced texture with the longest edge (then the larger area,
// then the earlier one), sets it aside when no free rectangle holds it, and merges free
// rectangles pair by pair in list order.
Packing reference_pack(const std::vector<std::pair<int, int>>& sizes, int rule, bool roundHeight, bool squareStart)
{
    struct Free { int x, y, w, h; };
    std::vector<Free> list;  // front = head of the list (newest)
    const int n = (int)sizes.size();
    int L = 0, S = 0;
    for (auto& s : sizes) { L = std::max(L, std::max(s.first, s.second)); S += s.first * s.second; }
    Packing r;
    // The square start replaces the start size of the rule, but the rule still affects placing.
    // Rule 666 needs no widening here, as each side is at least twice the longest edge.
    if (squareStart) {
        L = (L + 127) / 128 * 128;
        const int m = (int)sqrt((double)S);
        // Without textures L is 0; the condition avoids a division by zero and leaves the atlas at
        // 0 x 0.
        if (L > 0) r.width = r.height = (m / L + 2) * L;
    } else if (L > 0) {
        // These products are cut to int and compared exactly with the packer's, so the order of
        // the operations and the use of inv matter: an algebraically equal form can land one
        // lower. For one 10 x 40 texture L is 40, S is 400 and fm is 21, so rule 1 gives 40 * (21
        // / 40 + 1) = 61 by 21.
        const float fL = (float)L, inv = 1.0f / fL, fm = (float)(int)(1.05f * sqrtf((float)S));
        switch (rule) {
        case 0: case 666: r.width = (int)(fm * (fL * inv)); r.height = (int)(fL * (fm * inv + 1.0f)); break;
        case 1: r.width = (int)(fL * (fm * inv + 1.0f)); r.height = (int)((fL * fm) * inv); break;
        case 2: r.width = (int)((fL * inv) * fm); r.height = (int)((fL * fm) * inv); break;
        case 3: r.width = r.height = (int)(fL * (fm * inv + 1.0f)); break;
        default: r.width = r.height = (int)fm;
        }
        // Rule 666 takes a turned fit only where an edge matches, so the atlas must be at least as
        // wide as the widest texture for that one to go in upright.
        if (rule == 666)
            for (auto& s : sizes) r.width = std::max(r.width, s.first);
    }
    list.insert(list.begin(), Free{0, 0, r.width, r.height});
    r.places.assign((size_t)n, Placed{0, 0, 0, 0, false, false});
    std::vector<bool> done((size_t)n, false);
    for (int pass = 0; pass < n; pass++) {
        int t = -1;
        for (int i = 0; i < n; i++) {
            if (done[(size_t)i]) continue;
            const int le = std::max(sizes[(size_t)i].first, sizes[(size_t)i].second), a = sizes[(size_t)i].first * sizes[(size_t)i].second;
            if (t < 0) { t = i; continue; }
            const int lt = std::max(sizes[(size_t)t].first, sizes[(size_t)t].second), at = sizes[(size_t)t].first * sizes[(size_t)t].second;
            if (le > lt || (le == lt && a > at)) t = i;
        }
        // Marked before the search, so a texture that finds no room is not tried again: each pass
        // settles one texture and n passes settle them all.
        done[(size_t)t] = true;
        const int W = sizes[(size_t)t].first, H = sizes[(size_t)t].second;
        int best = -1, bestEdges = 0;
        for (int k = 0; k < (int)list.size(); k++) {
            const Free& f = list[(size_t)k];
            const bool up = W <= f.w && H <= f.h, tu = H <= f.w && W <= f.h;
            if (!up && !tu) continue;
            int e = ((W == f.w && H == f.h) || (W == f.h && H == f.w)) ? 2 : (W == f.w || W == f.h || H == f.w || H == f.h) ? 1 : 0;
            if (rule == 666 && e == 0 && !up) continue;
            // The first exact fit in list order wins at once, even over a rectangle higher up.
            // Otherwise the topmost and then leftmost one is taken whatever its edge count, and a
            // full tie keeps the one nearer the front.
            if (e == 2) { best = k; bestEdges = 2; break; }
            if (best < 0 || f.y < list[(size_t)best].y || (f.y == list[(size_t)best].y && f.x < list[(size_t)best].x)) { best = k; bestEdges = e; }
        }
        if (best < 0) { r.unplaced++; continue; }
        Free& f = list[(size_t)best];
        Placed& pl = r.places[(size_t)t];
        pl.x = f.x; pl.y = f.y; pl.placed = true;
        bool turned = false;
        if (bestEdges == 2) {
            turned = !(W == f.w && H == f.h);
            list.erase(list.begin() + best);
        } else if (bestEdges == 1) {
            // The orientation that makes the equal edge flush is sure to fit. If W equals f.w and
            // only the turned fit had passed, then H <= f.w = W <= f.h, so upright fits as well.
            // The remainder is not empty, because a match on both edges was handled above.
            if (W == f.w) { f.y += H; f.h -= H; }
            else if (H == f.h) { f.x += W; f.w -= W; }
            else if (W == f.h) { turned = true; f.x += H; f.w -= H; }
            else { turned = true; f.y += W; f.h -= W; }
        } else {
            // The longer edge lies along the width if the rectangle is wide enough for it,
            // otherwise it stands. A 10 x 40 texture in a 61 wide rectangle is turned to 40 x 10;
            // in a 30 wide one it stays upright. Squares are not turned.
            turned = std::max(W, H) <= f.w ? H > W : H < W;
            if (rule == 666) turned = false;
            const int lw = turned ? H : W, lh = turned ? W : H;
            // The old rectangle is copied because f is overwritten with the strip on the right,
            // which is only as high as the texture. The strip below takes the full old width and
            // becomes the new head. f must not be used after the insert, which may move the
            // elements. Example: 64 x 64 in 68 x 132 leaves 4 x 64 at (64, 0) and 68 x 68 at (0,
            // 64).
            const Free old = f;
            f = Free{old.x + lw, old.y, old.w - lw, lh};
            list.insert(list.begin(), Free{old.x, old.y + lh, old.w, old.h - lh});
        }
        pl.turned = turned;
        pl.w = turned ? H : W;
        pl.h = turned ? W : H;
        // One merge can make another possible, so the scan starts again from the front after each
        // one and ends after a scan without any. The rectangle at a grows and the one at c goes;
        // which of them survives matters, since list order decides between exact fits.
        for (bool merged = true; merged;) {
            merged = false;
            for (size_t a = 0; a < list.size() && !merged; a++)
                for (size_t c = 0; c < list.size() && !merged; c++) {
                    if (a == c) continue;
                    Free &F = list[a], &C = list[c];
                    if (F.x == C.x && F.w == C.w) {
                        if (C.y + C.h == F.y) { F.y = C.y; F.h += C.h; merged = true; }
                        else if (F.y + F.h == C.y) { F.h += C.h; merged = true; }
                    } else if (F.y == C.y && F.h == C.h) {
                        if (C.x + C.w == F.x) { F.x = C.x; F.w += C.w; merged = true; }
                        else if (F.x + F.w == C.x) { F.w += C.w; merged = true; }
                    }
                    // The erase invalidates F and C, and the merged flag ends both loops before
                    // they are touched again.
                    if (merged) list.erase(list.begin() + (long)c);
                }
        }
    }
    for (size_t i = 0; i < r.places.size(); i++)
        if (!r.places[i].placed) { r.places[i].w = sizes[i].first; r.places[i].h = sizes[i].second; }
    int bottom = 0;
    for (const Placed& pl : r.places)
        if (pl.placed) bottom = std::max(bottom, pl.y + pl.h);
    // The start height only bounds the packing; the result ends at the lowest placed edge, rounded
    // up to a multiple of 128 on request (129 gives 256).
    r.height = roundHeight ? (bottom + 127) / 128 * 128 : bottom;
    // S holds the area of all textures, so the subtraction is meaningful only when none was set
    // aside.
    r.waste = r.unplaced ? INT32_MAX : r.width * r.height - S;
    return r;
}

TEST(TextureAtlas, FourSquaresWithRuleTwo)
{
    for (bool roundHeight : {false, true}) {
        Packing r = pack({{64, 64}, {64, 64}, {64, 64}, {64, 64}}, 2, roundHeight);
        // The area is 16384, its root 128, and 1.05 * 128 = 134.4 is cut to 134. The start is 134
        // high too, but the two rows end at 128, already a multiple of 128, so both values of
        // roundHeight agree.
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
    // The area is 64 * 64 + 4 * 30 = 4216, its root about 64.9, and 1.05 times that is cut to 68.
    EXPECT_EQ(w, 68);
    int x, y, tw, th;
    EXPECT_FALSE(p->getTextureLocation(1, x, y, tw, th));
    EXPECT_EQ(x, 64);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(tw, 4);
    EXPECT_EQ(th, 30);
    bool found = false;
    // The search covers the whole list, as the position of the rectangle in it is not part of what
    // is checked. 30 + 34 is the full height of the first texture.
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

TEST(TextureAtlas, ATextureThatDoesNotFitIsSetAsideAndTheRestPack)
{
    // Rule 2 leaves no room for the long thin texture: it is set aside and reported; the small
    // ones still pack, and the waste says the atlas lost a texture.
    const std::vector<std::pair<int, int>> sizes = {{1000, 10}, {20, 20}, {30, 10}, {16, 16}};
    // The area of 10956 gives a start of about 109 x 109, far too short for an edge of 1000. Rules
    // 0 and 1 add the longest edge to the height or the width, so there it finds room.
    Packing r = pack(sizes, 2);
    EXPECT_EQ(r.unplaced, 1);
    EXPECT_EQ(r.waste, INT32_MAX);
    EXPECT_FALSE(r.places[0].placed);
    EXPECT_EQ(r.places[0].x, 0);
    EXPECT_EQ(r.places[0].y, 0);
    EXPECT_FALSE(r.places[0].turned);
    for (int i = 1; i < 4; i++) EXPECT_TRUE(r.places[(size_t)i].placed) << i;
    for (int rule : {0, 1}) {
        Packing ok = pack(sizes, rule);
        EXPECT_EQ(ok.unplaced, 0);
        int covered = 0;
        for (const Placed& p : ok.places)
            covered += p.w * p.h;
        EXPECT_EQ(ok.waste, ok.width * ok.height - covered) << rule;
    }
    // 1,000 random textures of 4 to 63 pixels: the start sizes leave too little room for all,
    // but a texture that does not fit no longer stops the smaller ones after it
    std::mt19937 rng(467);
    std::vector<std::pair<int, int>> many;
    for (int i = 0; i < 1000; i++) many.push_back({4 + (int)(rng() % 60), 4 + (int)(rng() % 60)});
    for (int rule : {0, 1, 3, 666}) {
        Packing r = pack(many, rule);
        // If nothing is set aside, largestAside stays 0, and if no smaller texture is placed,
        // smallestPlacedAfter stays INT32_MAX. Either way the comparison below fails, so it
        // demands both a texture set aside and a smaller one placed.
        int largestAside = 0, smallestPlacedAfter = INT32_MAX;
        for (size_t i = 0; i < many.size(); i++)
            if (!r.places[i].placed) largestAside = std::max(largestAside, many[i].first * many[i].second);
        for (size_t i = 0; i < many.size(); i++)
            if (r.places[i].placed && many[i].first * many[i].second < largestAside)
                smallestPlacedAfter = std::min(smallestPlacedAfter, many[i].first * many[i].second);
        EXPECT_LT(smallestPlacedAfter, largestAside) << rule;
        EXPECT_LT(r.unplaced, 250) << rule;
    }
}

TEST(TextureAtlas, RuleSixSixSixLaysTexturesAsTheyStand)
{
    // The widest texture is wider than rule 0's start: the atlas widens to it, and all three
    // lie unturned inside it.
    Packing r = pack({{5, 18}, {96, 8}, {94, 35}}, 666);
    EXPECT_EQ(r.unplaced, 0);
    // The area of 4148 gives a start width of 67, which is then raised to the 96 of the second
    // texture.
    EXPECT_EQ(r.width, 96);
    for (const Placed& p : r.places) {
        EXPECT_TRUE(p.placed);
        EXPECT_FALSE(p.turned);
        EXPECT_LE(p.x + p.w, r.width);
        EXPECT_LE(p.y + p.h, r.height);
    }
    EXPECT_EQ(r.places[1].y, 0);  // the longest edge goes first, flush along the top
}

TEST(TextureAtlas, FreeRectanglesSideBySideMerge)
{
    TexturePacker* base = createTexturePacker();
    MyTexturePacker* p = static_cast<MyTexturePacker*>(base);
    p->newFree(0, 0, 10, 5);
    p->newFree(10, 0, 7, 5);
    p->newFree(0, 9, 3, 3);
    // The first two rectangles touch at x = 10 with equal y and height and become 17 x 5. The
    // third shares x = 0 with the result but not its width, so the second call finds nothing.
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

// Placed textures stay inside the atlas and never overlap, for every rule; the textures set
// aside are counted; and the packing is the one the plain list walk gives.
TEST(TextureAtlas, PlacedTexturesNeverOverlapAndMatchTheListWalk)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 80; round++) {
        std::vector<std::pair<int, int>> sizes;
        const int n = 1 + (int)(rng() % (round < 40 ? 25 : 200));
        const int side = round % 3 == 0 ? 8 : 90;  // small sides give many equal edges and merges
        for (int i = 0; i < n; i++)
            sizes.push_back({1 + (int)(rng() % side), 1 + (int)(rng() % side)});
        // Rule 9 is not one of the named rules and covers the default start size.
        for (int rule : {0, 1, 2, 3, 666, 9}) {
            for (bool square : {false, true}) {
                SCOPED_TRACE(testing::Message() << "round " << round << " rule " << rule << " square " << square);
                Packing r = pack(sizes, rule, round % 2 == 0, square);
                Packing want = reference_pack(sizes, rule, round % 2 == 0, square);
                ASSERT_EQ(r.width, want.width);
                ASSERT_EQ(r.height, want.height);
                ASSERT_EQ(r.waste, want.waste);
                ASSERT_EQ(r.unplaced, want.unplaced);
                // Compares the places in full, including turned and the entries of textures set
                // aside.
                ASSERT_TRUE(r.places == want.places);
                int unplaced = 0;
                for (size_t i = 0; i < r.places.size(); i++) {
                    const Placed& p = r.places[i];
                    if (!p.placed) { unplaced++; continue; }
                    ASSERT_GE(p.x, 0);
                    ASSERT_GE(p.y, 0);
                    ASSERT_LE(p.x + p.w, r.width);
                    ASSERT_LE(p.y + p.h, r.height);
                    for (size_t j = 0; j < i; j++) {
                        const Placed& q = r.places[j];
                        if (q.placed) {
                            // Rectangles that only touch do not overlap: with x = 64 against 0 +
                            // 64 the strict comparison is false. Taking j below i checks each pair
                            // once.
                            ASSERT_FALSE(p.x < q.x + q.w && q.x < p.x + p.w && p.y < q.y + q.h && q.y < p.y + p.h) << i << " " << j;
                        }
                    }
                }
                ASSERT_EQ(unplaced, r.unplaced);
                ASSERT_EQ(r.waste == INT32_MAX, unplaced > 0);
            }
        }
    }
}

TEST(TextureAtlas, SquareStartUsesWholeLongestEdges)
{
    // Longest edge 100 rounds to 128; sqrt(2 x 100 x 50) = 100, so (100 / 128 + 2) x 128.
    Packing r = pack({{100, 50}, {50, 100}}, 0, true, true);
    EXPECT_EQ(r.width, 256);
    // roundHeight is on here, so the height must be a multiple of 128 as well.
    EXPECT_EQ(r.height % 128, 0);
}

void addTooMany()
{
    TexturePacker* p = createTexturePacker();
    p->setTextureCount(1);
    p->addTexture(1, 1);
    // The count was set to 1, so this second texture is the one that must end the process.
    p->addTexture(1, 1);
}

void locatePastTheCount()
{
    TexturePacker* p = createTexturePacker();
    p->setTextureCount(1);
    int x, y, w, h;
    // With a count of 1 the only valid index is 0.
    p->getTextureLocation(1, x, y, w, h);
}

TEST(TextureAtlasDeathTest, CallerErrorsStopTheProgram)
{
    // EXPECT_DEATH runs the call in a child process and matches the text against its stderr, so
    // the test program itself goes on.
    EXPECT_DEATH(addTooMany(), "more textures added");
    EXPECT_DEATH(locatePastTheCount(), "index out of range");
}

} // namespace
