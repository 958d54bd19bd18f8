// Spray painting: the undo history of a slot (records, the 1,024 cap, the refresh region, a
// changed slot), the brush on texture and bump pixels (falloff, blends, wrapping, the face test,
// the flood) and the tool in the view (a drag, W strokes, Space flood, picking from the inside,
// the colour picker, the Spray window's rectangle, Command-Z).
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/gizmos.h"
#include "editor/globals.h"
#include "editor/layout.h"
#include "editor/picking.h"
#include "editor/shortcuts.h"
#include "editor/tests/memoryscene.h"
#include "editor/tool_spray.h"
#include "editor/toolwindows.h"
#include "editor/undo.h"
#include "gui/textpanel.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/spray.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// A named namespace: the tests are compiled in unity batches.
namespace spray_test {

constexpr int SLOT = 301;

// Texture (and bump) slot SLOT filled with a pattern, freed at the end; the spray settings at
// their start values; a 1 x 1 mapped grid (two faces over the unit square) as the current object.
struct SpraySlot : ::testing::Test {
    CObject3D* object = nullptr;
    void SetUp() override {
        Fill(Scene.Textures[SLOT], 256, 256, 4);
        Fill(Scene.Bumps[SLOT], 128, 128, 1);
        SPRAY_COLOR.Init(1, 0, 0);
        SPRAY_WIDTH = 16;
        SPRAY_OPACITY = 1.0f;
        TAG_BUMP_TEXTURE = 0;
        TOGGLE_ADDED = 0;
        std::fill(TabKeys, TabKeys + 512, 0);
        object = memoryscene::MappedGrid(1, 1, SLOT);
        Scene.CurrentWorldObject = memoryscene::World(object);
        TAG_BUMP_COLOR_SPRAY_FACE = 0;
        TAG_BUMP_COLOR_SPRAY_BASE_OBJECT = object;
    }
    void TearDown() override {
        ReleaseSprayUndo();
        for (InfoTexture* t : {&Scene.Textures[SLOT], &Scene.Bumps[SLOT]}) {
            std::free(t->pixels);
            *t = InfoTexture();
        }
        Scene.TextureUpdate[SLOT] = Scene.BumpUpdate[SLOT] = 0;
        memoryscene::Clear();
        Scene.CurrentWorldObject = -1;
        std::fill(TabKeys, TabKeys + 512, 0);
        TAG_BUMP_TEXTURE = 0;
    }
    static void Fill(InfoTexture& t, int w, int h, int bpp) {
        std::free(t.pixels);
        t = InfoTexture();
        t.used = 1;
        t.width = w;
        t.height = h;
        t.pixels = static_cast<unsigned char*>(std::malloc((size_t)w * h * bpp));
        for (size_t k = 0; k < (size_t)w * h * bpp; k++) t.pixels[k] = (unsigned char)(k * 7 % 251);
    }
    static std::vector<unsigned char> Pixels(const InfoTexture& t, int bpp) {
        return std::vector<unsigned char>(t.pixels, t.pixels + (size_t)t.width * t.height * bpp);
    }
    static unsigned char* Texel(int col, int row) {
        return Scene.Textures[SLOT].pixels + ((size_t)row * 256 + col) * 4;
    }
    // One frame of painting as the tool records it: a dab, then the frame's record.
    static void PaintFrame(float u, float v) {
        if (TAG_BUMP_TEXTURE) {
            PatchBumpMap(SLOT, u, v);
            InfoTexture& b = Scene.Bumps[SLOT];
            undo_manager[SLOT][1].actual(SLOT, b.pixels, b.width, b.height, 1);
        } else {
            PatchTexture(SLOT, u, v);
            InfoTexture& t = Scene.Textures[SLOT];
            undo_manager[SLOT][0].actual(SLOT, t.pixels, t.width, t.height, 4);
        }
    }
};

// ------------------------------------------------------------------ undo history

TEST_F(SpraySlot, FramesUndoneOneByOneGiveBackEachStateExactly) {
    for (int bump : {0, 1}) {
        TAG_BUMP_TEXTURE = bump;
        SPRAY_COLOR.Init(1, 0, 0);
        SPRAY_OPACITY = bump ? 0.3f : 0.6f;  // the bump brush lowers the heights
        const InfoTexture& t = bump ? Scene.Bumps[SLOT] : Scene.Textures[SLOT];
        const int bpp = bump ? 1 : 4;
        std::vector<std::vector<unsigned char>> states{Pixels(t, bpp)};
        for (int f = 0; f < 3; f++) {
            PaintFrame(0.2f + 0.05f * f, 0.25f);
            states.push_back(Pixels(t, bpp));
            EXPECT_NE(states.back(), states[states.size() - 2]) << "bump " << bump << " frame " << f;
        }
        undo_spray_mgr& h = undo_manager[SLOT][bump];
        EXPECT_EQ(h.records.count, 3);
        for (int k = 3; k > 0; k--) {
            SprayUndoAll(bump == 1);
            EXPECT_EQ(Pixels(t, bpp), states[k - 1]) << "bump " << bump << " after undo " << 4 - k;
        }
        EXPECT_EQ(bump ? Scene.BumpUpdate[SLOT].load() : Scene.TextureUpdate[SLOT].load(), 1);
        Scene.TextureUpdate[SLOT] = Scene.BumpUpdate[SLOT] = 0;
        // A fourth step: nothing left, nothing flagged.
        SprayUndoAll(bump == 1);
        EXPECT_EQ(Pixels(t, bpp), states[0]);
        EXPECT_EQ(Scene.TextureUpdate[SLOT].load() + Scene.BumpUpdate[SLOT].load(), 0);
    }
}

TEST_F(SpraySlot, PastTheCapTheCountStaysAndReplaysStayExact) {
    SPRAY_WIDTH = 2;
    std::vector<unsigned char> before;
    for (int f = 0; f < SPRAY_UNDO_RECORDS + 40; f++) {
        if (f == SPRAY_UNDO_RECORDS + 39) before = Pixels(Scene.Textures[SLOT], 4);
        // Dabs walk over the texture so records cover different places.
        PaintFrame(0.1f + 0.0005f * (float)(f % 700), 0.2f + 0.0004f * (float)(f / 7));
    }
    undo_spray_mgr& h = undo_manager[SLOT][0];
    EXPECT_EQ(h.records.count, SPRAY_UNDO_RECORDS);
    SprayUndoAll(false);
    EXPECT_EQ(Pixels(Scene.Textures[SLOT], 4), before);
    EXPECT_EQ(h.records.count, SPRAY_UNDO_RECORDS - 1);
}

TEST_F(SpraySlot, UndoRefreshesTheUndoneBoxWithATenPixelMargin) {
    undo_spray_mgr& h = undo_manager[SLOT][0];
    InfoTexture& t = Scene.Textures[SLOT];
    const struct {
        int x, y, w, h;
        int refreshed[4];
    } cases[] = {
        {0, 0, 5, 5, {0, 0, 15, 15}},
        {100, 50, 20, 10, {90, 40, 40, 30}},
        {240, 250, 16, 6, {230, 240, 25, 15}},  // clamped to width - 1 and height - 1
    };
    for (const auto& c : cases) {
        h.Init(SLOT, t.pixels, 256, 256, 4);
        h.saveinstant(c.x, c.y, c.w, c.h, t.pixels, 256, 256, 4);
        h.undo(1);
        for (int k = 0; k < 4; k++) EXPECT_EQ(h.refreshed[k], c.refreshed[k]) << c.x << " " << k;
    }
}

TEST_F(SpraySlot, AChangedSlotDropsItsHistoryInsteadOfOverwritingIt) {
    PaintFrame(0.25f, 0.25f);
    undo_spray_mgr& h = undo_manager[SLOT][0];
    ASSERT_EQ(h.records.count, 1);
    // Another tool writes the pixels: the undo keeps that work and the history goes.
    Texel(200, 200)[0] ^= 0xff;
    const std::vector<unsigned char> changed = Pixels(Scene.Textures[SLOT], 4);
    SprayUndoAll(false);
    EXPECT_EQ(Pixels(Scene.Textures[SLOT], 4), changed);
    EXPECT_EQ(h.slot, -1);
    // A resized slot: likewise, and a new dab starts a fresh history of the new size.
    PaintFrame(0.25f, 0.25f);
    Fill(Scene.Textures[SLOT], 128, 64, 4);
    SprayUndoAll(false);
    EXPECT_EQ(h.slot, -1);
    PaintFrame(0.25f, 0.25f);
    EXPECT_EQ(h.width, 128);
    EXPECT_EQ(h.height, 64);
    EXPECT_EQ(h.records.count, 1);
}

TEST_F(SpraySlot, SaveRecordsOnlyPastThreeTimesTheFirstDab) {
    undo_spray_mgr& h = undo_manager[SLOT][0];
    InfoTexture& t = Scene.Textures[SLOT];
    h.Init(SLOT, t.pixels, 256, 256, 4);
    h.save(10, 10, 10, 10, t.pixels, 256, 256, 4);  // reference 100
    h.save(15, 10, 10, 10, t.pixels, 256, 256, 4);  // 150
    h.save(25, 10, 10, 10, t.pixels, 256, 256, 4);  // 250 (not above 300)
    EXPECT_EQ(h.records.count, 0);
    h.save(30, 10, 10, 10, t.pixels, 256, 256, 4);  // 300
    EXPECT_EQ(h.records.count, 0);
    h.save(31, 10, 10, 10, t.pixels, 256, 256, 4);  // 310: a record of (10, 10)-(41, 20)
    ASSERT_EQ(h.records.count, 1);
    const UndoSprayRecord& r = h.records.last->data;
    EXPECT_EQ(r.empty, 0);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.w, 31);
    EXPECT_EQ(h.reference, -1.0f);
    // A rectangle outside the image records an empty record.
    h.Init(SLOT, t.pixels, 256, 256, 4);
    h.saveinstant(300, 300, 5, 5, t.pixels, 256, 256, 4);
    EXPECT_EQ(h.records.last->data.empty, 1);
}

// ------------------------------------------------------------------ brush

TEST_F(SpraySlot, BrushCases) {
    const struct {
        const char* name;
        float r, g, b, opacity;
        int key;  // held key (0 none)
        float u, v;
        int col, row;           // texel checked
        int channel;            // 0 to 3
        int expected;           // -1: unchanged
    } cases[] = {
        {"centre takes the colour", 1, 0, 0, 1, 0, 0.25f, 0.25f, 64, 64, 0, 255},
        {"centre green gone", 1, 0, 0, 1, 0, 0.25f, 0.25f, 64, 64, 1, 0},
        {"distance 16 unchanged", 1, 0, 0, 1, 0, 0.25f, 0.25f, 80, 64, 0, -1},
        {"corner of the square unchanged", 1, 0, 0, 1, 0, 0.25f, 0.25f, 76, 76, 1, -1},
        {"Control at 0.5 keeps alpha", 1, 0, 0, 0.5f, 332, 0.25f, 0.25f, 64, 64, 3, -1},
        {"Control at 0 lowers alpha by 16", 1, 0, 0, 0, 332, 0.25f, 0.25f, 64, 64, 3, -16},
        {"Control keeps the colour", 1, 0, 0, 0, 332, 0.25f, 0.25f, 64, 64, 0, -1},
        {"u = -0.25 paints column 192", 0, 0, 1, 1, 0, -0.25f, 0.25f, 192, 64, 2, 255},
    };
    for (const auto& c : cases) {
        Fill(Scene.Textures[SLOT], 256, 256, 4);
        ReleaseSprayUndo();
        SPRAY_COLOR.Init(c.r, c.g, c.b);
        SPRAY_OPACITY = c.opacity;
        std::fill(TabKeys, TabKeys + 512, 0);
        if (c.key) TabKeys[c.key] = 1;
        const int before = Texel(c.col, c.row)[c.channel];
        PatchTexture(SLOT, c.u, c.v);
        const int after = Texel(c.col, c.row)[c.channel];
        if (c.expected == -1) EXPECT_EQ(after, before) << c.name;
        else if (c.expected < 0) EXPECT_EQ(after, std::max(before + c.expected, 0)) << c.name;
        else EXPECT_EQ(after, c.expected) << c.name;
    }
}

TEST_F(SpraySlot, OnlyTexelsInsideTheBrushAndTheFaceTestChange) {
    const std::vector<unsigned char> before = Pixels(Scene.Textures[SLOT], 4);
    SPRAY_OPACITY = 0.7f;
    for (int key : {0, (int)'X', (int)'W', 332}) {
        std::fill(TabKeys, TabKeys + 512, 0);
        if (key) TabKeys[key] = 1;
        Fill(Scene.Textures[SLOT], 256, 256, 4);
        // Face 1 of the grid: its face test cuts the dab near the diagonal.
        TAG_BUMP_COLOR_SPRAY_FACE = 1;
        TAG_BUMP_COLOR_SPRAY_OBJ = object;
        TAG_BUMP_COLOR_SPRAY_W = TAG_BUMP_COLOR_SPRAY_H = 256;
        PatchTexture(SLOT, 0.5f, 0.45f);
        int changed = 0;
        for (int row = 0; row < 256; row++)
            for (int col = 0; col < 256; col++) {
                const size_t k = ((size_t)row * 256 + col) * 4;
                if (std::memcmp(&before[k], Texel(col, row), 4) == 0) continue;
                changed++;
                const float d = std::hypot((float)(col - 128), (float)(row - 115));
                EXPECT_LT(d, 16.0f) << key << " " << col << " " << row;
                EXPECT_TRUE(test_bound_face(col, row)) << key << " " << col << " " << row;
            }
        EXPECT_GT(changed, 100) << key;
    }
}

TEST_F(SpraySlot, BlackTintDarkensByATenthOfTheStrength) {
    SPRAY_COLOR.Init(0, 0, 0);
    SPRAY_OPACITY = 1;
    TabKeys['w'] = 1;
    unsigned char* p = Texel(64, 64);
    p[0] = p[1] = p[2] = 200;
    PatchTexture(SLOT, 0.25f, 0.25f);
    // s = 0.1 at the centre: 200 x 0.9.
    for (int ch = 0; ch < 3; ch++) EXPECT_EQ(p[ch], 180);
}

TEST_F(SpraySlot, BumpBrushRaisesLowersAndRedZeroChangesNothing) {
    TAG_BUMP_TEXTURE = 1;
    unsigned char* h = Scene.Bumps[SLOT].pixels + 32 * 128 + 32;
    const struct {
        float red, opacity;
        int start, expected;
    } cases[] = {
        {1, 1, 100, 124}, {1, 0.2f, 100, 76}, {1, 1, 250, 255}, {1, 0.2f, 10, 0}, {0, 1, 100, 100}, {0, 0, 100, 100},
    };
    for (const auto& c : cases) {
        SPRAY_COLOR.Init(c.red, 0, 0);
        SPRAY_OPACITY = c.opacity;
        *h = (unsigned char)c.start;
        const std::vector<unsigned char> texture = Pixels(Scene.Textures[SLOT], 4);
        EXPECT_EQ(PatchBumpMap(SLOT, 0.25f, 0.25f), 1);
        EXPECT_EQ(*h, c.expected) << c.red << " " << c.opacity << " " << c.start;
        EXPECT_EQ(Pixels(Scene.Textures[SLOT], 4), texture);
        EXPECT_EQ(NT_NUM_BUMPMAP, SLOT);
    }
    EXPECT_EQ(Scene.BumpUpdate[SLOT].load(), 1);
    EXPECT_EQ(Scene.TextureUpdate[SLOT].load(), 0);
}

TEST_F(SpraySlot, FloodFillsTheMarkedFacesInsideTheTextureOnly) {
    // Face 0 mapped partly outside [0, 1]: (−0.5, 0), (0, 1.5), (1, 0) in place of the grid's.
    object->Vertices[0].Map.Init(-0.5f, 0);
    object->Vertices[2].Map.Init(0, 1.5f);
    object->Faces[0].Tag3 = 1;
    object->Faces[1].Tag3 = 0;
    SPRAY_COLOR.Init(0, 1, 0);
    const std::vector<unsigned char> before = Pixels(Scene.Textures[SLOT], 4);
    FloodTexture(object);
    InfoTexture& t = Scene.Textures[SLOT];
    undo_manager[SLOT][0].actual(SLOT, t.pixels, t.width, t.height, 4);  // the frame's end
    int filled = 0;
    for (int row = 0; row < 256; row++)
        for (int col = 0; col < 256; col++) {
            const unsigned char* p = Texel(col, row);
            const size_t k = ((size_t)row * 256 + col) * 4;
            EXPECT_EQ(p[3], before[k + 3]);  // alpha kept
            if (std::memcmp(p, &before[k], 3) == 0) continue;
            filled++;
            EXPECT_EQ(p[0], 0);
            EXPECT_EQ(p[1], 255);
            // Under face 0's long edge from (1, 0) to (0, 1.5), within two texels.
            const float u = (col + 0.5f) / 256, v = (row + 0.5f) / 256;
            EXPECT_LE(u + v / 1.5f, 1.0f + 2.0f / 256) << col << " " << row;
        }
    EXPECT_GT(filled, 20000);
    // Undone in one step (the flood's record before the fill).
    SprayUndoAll(false);
    EXPECT_EQ(Pixels(Scene.Textures[SLOT], 4), before);
}

TEST(SprayLine, RowExtremesOfSegments) {
    int xmin[8], xmax[8];
    std::fill(xmin, xmin + 8, 100);
    std::fill(xmax, xmax + 8, 0);
    line(2, 1, 8, 4, xmin, xmax, 8);
    EXPECT_EQ(xmin[1], 2);
    EXPECT_EQ(xmax[4], 8);
    EXPECT_EQ(xmin[2], 4);
    line(5, 6, 1, 6, xmin, xmax, 8);  // horizontal
    EXPECT_EQ(xmin[6], 1);
    EXPECT_EQ(xmax[6], 5);
    line(0, -3, 0, 20, xmin, xmax, 8);  // rows outside skipped
    EXPECT_EQ(xmin[0], 0);
    EXPECT_EQ(xmin[7], 0);
}

// ------------------------------------------------------------------ the tool in the view

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;

struct SprayTool : GLTest {
    CObject3D* object = nullptr;
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(memoryscene::ViewAtRest(W, H));
        Render.Focal = 768.0f;
        TOGGLE_ADDED = TOGGLE_SHOWTEXTURES = TOGGLE_SHOWRIGHTWINDOW = 0;
        MAPPEREDIT_MANIA = UNDO_MANIA = 0;
        SPRAY_MANIA = 1;
        sprayeditmania[0] = sprayeditmania[1] = -10000;
        MAINTAIN_SPRAY_MANIA_X = MAINTAIN_SPRAY_MANIA_Y = -1;
        SPRAY_COLOR.Init(0, 0, 1);
        SPRAY_WIDTH = 8;
        SPRAY_OPACITY = 1;
        TAG_BUMP_TEXTURE = 0;
        ListUpdateTextures.Free();
        SpraySlot::Fill(Scene.Textures[SLOT], 256, 256, 4);
        // An 8 x 8 grid of unit squares facing the camera at z = 10.
        object = memoryscene::MappedGrid(8, 8, SLOT);
        object->Coo = vmake(-4, -4, 0);
        object->Calculate();
        Scene.CurrentWorldObject = memoryscene::World(object);
        // The grid's faces look along +z.
        memoryscene::Look(vmake(0, 0, 10), vmake(0, 0, 0));
    }
    void TearDown() override {
        ReleaseSprayUndo();
        std::free(Scene.Textures[SLOT].pixels);
        Scene.Textures[SLOT] = InfoTexture();
        Scene.TextureUpdate[SLOT] = 0;
        ListUpdateTextures.Free();
        memoryscene::Clear();
        Scene.CurrentWorldObject = -1;
        SPRAY_MANIA = 0;
        std::fill(TabKeys, TabKeys + 512, 0);
        Bouton[0] = Bouton[1] = 0;
        GLTest::TearDown();
    }
    void Mouse(CVector p) {
        Render.SetProjection(RENDERX, RENDERY);
        Render.LoadViewMatrix(MVIEW);
        Render.LoadWorldMatrixId();
        const CVector2 s = Render.Project2D(p);
        xMouse = (int)std::lround(s.x);
        yMouse = (int)std::lround(s.y);
    }
    // The texel under world point p of the grid (its mapping is its position over 8).
    static int Col(CVector p) { return (int)((p.x + 4) / 8 * 256); }
    static int Row(CVector p) { return (int)((p.y + 4) / 8 * 256); }
    static std::vector<unsigned char> Pixels() { return SpraySlot::Pixels(Scene.Textures[SLOT], 4); }
    // Texels changed between a and b farther than d texels from every point of the path.
    static int ChangedAway(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                           const std::vector<CVector>& path, float d) {
        int away = 0;
        for (int row = 0; row < 256; row++)
            for (int col = 0; col < 256; col++) {
                const size_t k = ((size_t)row * 256 + col) * 4;
                if (std::memcmp(&a[k], &b[k], 4) == 0) continue;
                float best = 1e9f;
                for (const CVector& p : path) best = std::min(best, std::hypot((float)(col - Col(p)), (float)(row - Row(p))));
                if (best > d) away++;
            }
        return away;
    }
};

// A dab on the corner of four faces paints all four: the brush spreads over the hit face's
// neighbours. An object made where a freed one was (a later scene's, its faces too) has the same
// addresses and the same face count; it spreads over its own neighbours all the same, shown here
// by the grid's links unset as a new object's are.
TEST_F(SprayTool, ADabSpreadsOverTheNeighboursOfAnObjectMadeWhereAnotherWas) {
    const CVector corner = vmake(-1, 0.5f, 0);  // texel (96, 144): the corner of four squares
    const unsigned char* c = Scene.Textures[SLOT].pixels + ((size_t)Row(corner) * 256 + Col(corner)) * 4;
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        if (round == 1) {
            ReleaseSprayUndo();
            SpraySlot::Fill(Scene.Textures[SLOT], 256, 256, 4);
            c = Scene.Textures[SLOT].pixels + ((size_t)Row(corner) * 256 + Col(corner)) * 4;
            for (int k = 0; k < object->nFaces; k++) object->Faces[k].f01 = object->Faces[k].f12 = object->Faces[k].f20 = -1;
            object->NeighboursValid = 0;
        }
        Bouton[0] = 1;
        Mouse(corner);
        Spraymania();
        Bouton[0] = 0;
        Spraymania();
        EXPECT_GT(c[2], 240);
        EXPECT_LT(c[0], 15);
    }
}

TEST_F(SprayTool, ADragPaintsNearThePathAndCommandZStepsBack) {
    const std::vector<unsigned char> start = Pixels();
    std::vector<std::vector<unsigned char>> states{start};
    const std::vector<CVector> path = {vmake(-1, 0.5f, 0), vmake(0, 0.6f, 0), vmake(1, 0.7f, 0)};
    // The slot's encoded copy (what a save writes) no longer shows it once painted.
    InfoTexture& t = Scene.Textures[SLOT];
    t.png = static_cast<unsigned char*>(std::malloc(16));
    t.pngSize = 16;
    Bouton[0] = 1;
    for (const CVector& p : path) {
        Mouse(p);
        Spraymania();
        states.push_back(Pixels());
        EXPECT_EQ(Scene.TextureUpdate[SLOT].load(), 1);
        // The centre took the colour.
        const unsigned char* c = Scene.Textures[SLOT].pixels + ((size_t)Row(p) * 256 + Col(p)) * 4;
        EXPECT_GT(c[2], 240);
        EXPECT_LT(c[0], 15);
    }
    Bouton[0] = 0;
    Spraymania();
    EXPECT_EQ(t.png, nullptr);
    EXPECT_EQ(t.pngSize, 0);
    ASSERT_EQ(ListUpdateTextures.count, 1);
    EXPECT_EQ(ListUpdateTextures.first->data, SLOT);
    EXPECT_EQ(ChangedAway(start, Pixels(), path, 8 + 2.0f), 0);
    EXPECT_EQ(undo_manager[SLOT][0].records.count, 3);
    for (int k = 3; k > 0; k--) {
        SprayUndoAll(false);
        EXPECT_EQ(Pixels(), states[k - 1]);
    }
}

TEST_F(SprayTool, StraightStrokeDabsEveryThreePixelsWithoutTheEnd) {
    TabKeys['w'] = 1;
    SPRAY_WIDTH = 1;  // a one-texel dab: each dab shows alone
    SPRAY_OPACITY = 1;
    const CVector a = vmake(-1.2f, 0, 0), b = vmake(1.2f, 0, 0);
    Mouse(a);
    Bouton[0] = 1;
    Spraymania();  // the anchor
    EXPECT_GE(MAINTAIN_SPRAY_MANIA_X, 0);
    Bouton[0] = 0;
    Spraymania();  // W held: the anchor stays
    EXPECT_GE(MAINTAIN_SPRAY_MANIA_X, 0);
    const std::vector<unsigned char> before = Pixels();
    const int ax = xMouse;
    Mouse(b);
    const int n = std::abs(xMouse - ax);
    Bouton[0] = 1;
    Spraymania();
    EXPECT_EQ(MAINTAIN_SPRAY_MANIA_X, xMouse);
    // Tinted (W): texels along the row changed, the end texel not.
    const std::vector<unsigned char> after = Pixels();
    int dabs = 0;
    for (int col = 0; col < 256; col++) {
        const size_t k = ((size_t)Row(a) * 256 + col) * 4;
        if (std::memcmp(&before[k], &after[k], 3) != 0) dabs++;
    }
    EXPECT_GE(n, 9);
    EXPECT_GE(dabs, 2);
    // The growing segment records on the way (past three times the first dab); undoing every
    // record gives back the image before the stroke.
    const int records = undo_manager[SLOT][0].records.count;
    EXPECT_GE(records, 2);
    for (int k = 0; k < records; k++) SprayUndoAll(false);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(SprayTool, SpaceFloodsTheCoplanarRegionOnce) {
    TabKeys[32] = 1;
    Mouse(vmake(0.5f, 0.5f, 0));
    Bouton[0] = 1;
    Spraymania();
    EXPECT_EQ(TabKeys[32], 0);  // consumed
    // The flood reaches within K_ITER_SPRAY steps; the hit square is wholly blue.
    const unsigned char* p = Scene.Textures[SLOT].pixels + ((size_t)Row(vmake(0.5f, 0.5f, 0)) * 256 + 140) * 4;
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[0], 0);
    SprayUndoAll(false);
    EXPECT_EQ(undo_manager[SLOT][0].records.count, 1);  // the flood's own record stays
}

TEST_F(SprayTool, PickingFacesTheCameraOrTheInsideByVolumeKind) {
    const struct {
        int kind;
        CVector eye;
        bool hit;
    } cases[] = {
        {0, vmake(0, 0, 10), true},    // faces the camera
        {0, vmake(0, 0, -10), false},  // seen from behind
        {1, vmake(0, 0, -10), true},   // a volume is painted from the inside
        {1, vmake(0, 0, 10), false},
    };
    for (const auto& c : cases) {
        object->Status = c.kind;
        memoryscene::Look(c.eye, vmake(0, 0, 0));
        Mouse(vmake(0.3f, 0.3f, 0));
        EXPECT_EQ(CalcSprayApply(Scene.CurrentWorldObject, xMouse, yMouse) >= 0, c.hit) << c.kind << " " << c.eye.z;
        EXPECT_EQ(FACE >= 0, c.hit);
        EXPECT_EQ(ListTEX.count > 0, c.hit);
    }
}

TEST_F(SprayTool, ColourPickerAndTheSprayWindowRectangle) {
    unsigned char* p = Scene.Textures[SLOT].pixels + ((size_t)Row(vmake(1, 1, 0)) * 256 + Col(vmake(1, 1, 0))) * 4;
    p[0] = 10;
    p[1] = 200;
    p[2] = 30;
    TabKeys['c'] = 1;
    Mouse(vmake(1.01f, 1.01f, 0));
    Bouton[0] = 1;
    const std::vector<unsigned char> before = Pixels();
    Spraymania();
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(TabKeys['c'], 0);
    EXPECT_NEAR(SPRAY_COLOR.g, 200 / 255.0f, 0.01f);
    EXPECT_EQ(Pixels(), before);
    // A press over the Spray window paints nothing.
    sprayeditmania[0] = (float)xMouse - 10;
    sprayeditmania[1] = (float)yMouse - 30;
    Bouton[0] = 1;
    Spraymania();
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(undo_manager[SLOT][0].records.count, 0);
}

}  // namespace spray_test
