// The pixel commands on the texture strip's chosen slot, run as the frame runs them
// (RunCommand(666, id, 0)) on slots filled in memory: the quoted cases of each rule, the face mask
// of every rule, the flips and turns against ImageMagick on a real photograph, the outlines,
// alpha growth and posterise levels, the refusals, and the frame's undo and the texture undo
// giving back the slot's bytes.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/macrolog.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/savedhooks.h"
#include "editor/texturecommon.h"
#include "editor/undo.h"
#include "editor/vertexbuffers.h"
#include "image/dispatch.h"
#include "image/image.h"
#include "pointcloud/textureblur.h"
#include "modelling/bumprelief.h"
#include "scene/loadstate.h"
#include "scene/texturefill.h"
#include "scene/textureloader.h"
#include "scene/zor.h"
#include "textures/slotops.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace memoryscene;
using Pixels = std::vector<unsigned char>;

// Every ID of the pixel, filter and key families.
std::vector<int> FamilyIds()
{
    std::vector<int> ids;
    for (auto family : {TexturePixelCommands, TextureFilterCommands, TextureKeyCommands}) {
        int n = 0;
        const CommandRow* rows = family(n);
        for (int i = 0; i < n; i++) ids.push_back(rows[i].id);
    }
    return ids;
}

std::vector<std::string> Told;

struct TexturePixels : ::testing::Test {
    SavedEditorHooks saved;
    C3DAPIBASE* device = nullptr;
    void (*info)(const char*) = nullptr;
    void SetUp() override
    {
        Clear();
        device = Scene.RenderDevice;
        Scene.RenderDevice = nullptr;  // the slots are filled, not uploaded
        info = POK_INFO;
        POK_INFO = [](const char* t) { Told.push_back(t); };
        Told.clear();
        FreeUndo();
        InitUndo();
        ScriptEditClear();
        ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
        backup_undo = backup_undo_editor;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        Scene.FaceSelectionMode = Scene.VertexSelection = 0;
        Scene.RenderMode = 0;
        for (int k : {329, 330}) TabKeys[k] = 0;
        tooltipmsgstr[0] = 0;
        SELECTED_TEXTURE = -1;
    }
    void TearDown() override
    {
        Clear();
        FreeUndo();
        InitUndo();
        ScriptEditClear();
        for (int s = 0; s < SCENE_TEXTURES; s++) {
            Scene.FreeBackupTexture(s);
            for (InfoTexture* t : {&Scene.Textures[s], &Scene.Bumps[s]}) {
                Scene.WaitThreads();
                std::free(t->pixels);
                std::free(t->png);
                t->pixels = t->png = nullptr;
                t->pngSize = 0;
                t->used = 0;
                t->width = t->height = 0;
            }
        }
        // The texture clipboard is kept for the process: a copy (every row of the families runs
        // one) must not fill the paste of a later test.
        CopyTexture(-1);
        Scene.RenderDevice = device;
        POK_INFO = info;
        for (int k : {329, 330}) TabKeys[k] = 0;
        SELECTED_TEXTURE = -1;
        Scene.FaceSelectionMode = 0;
    }

    // Slot s filled with w x h RGBA pixels, without a bump map, and chosen in the strip (entry 0).
    int Slot(const Pixels& px, int w, int h, int s = 5)
    {
        Scene.WaitThreads();
        InfoTexture& b = Scene.Bumps[s];
        if (b.used == 1) Scene.EmptyBumpSlot(s);
        std::free(b.pixels);
        b.pixels = nullptr;
        b.used = 0;
        IMAGE_DATAS im{const_cast<unsigned char*>(px.data()), w, h, 1, 0};
        LoadTextureIM(s, &im, 100, 0, 0, 0, 0);
        Scene.WaitThreads();
        CORRESPONDACE_TEXTURE[0] = s;
        SELECTED_TEXTURE = 0;
        return s;
    }
    void Bump(int s, const Pixels& heights, int w, int h)
    {
        Scene.InitBump(s, heights.data(), w, h);
    }
    static Pixels Texture(int s)
    {
        const InfoTexture& t = Scene.Textures[s];
        return t.pixels ? Pixels(t.pixels, t.pixels + (size_t)t.width * t.height * 4) : Pixels();
    }
    static Pixels BumpBytes(int s)
    {
        const InfoTexture& b = Scene.Bumps[s];
        return b.pixels && b.used ? Pixels(b.pixels, b.pixels + (size_t)b.width * b.height) : Pixels();
    }
    static void Run(int id, std::initializer_list<int> keys = {})
    {
        for (int k : keys) TabKeys[k] = 1;
        RunCommand(666, id, 0);
        for (int k : keys) TabKeys[k] = 0;
    }
};

// A w x h picture of colour bands with an alpha ramp, the same for a given size.
Pixels Bands(int w, int h)
{
    Pixels px((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* p = &px[4 * ((size_t)y * w + x)];
            p[0] = (unsigned char)(17 + 230 * x / std::max(1, w));
            p[1] = (unsigned char)(9 + 240 * y / std::max(1, h));
            p[2] = (unsigned char)((x * 37 + y * 91) % 256);
            p[3] = (unsigned char)(255 - (x + y) % 200);
        }
    return px;
}

TEST_F(TexturePixels, NoEntryOrUnusedSlotDoesNothing)
{
    const int s = Slot(Bands(4, 4), 4, 4);
    Bump(s, Pixels(16, 90), 4, 4);
    const Pixels before = Texture(s), heights = BumpBytes(s);
    for (int id : FamilyIds()) {
        if (id == 16772) continue;  // the object operation tests no slot: its own test below
        for (int entry : {-1, 1}) {
            // Entry 1 names slot 9, which is not in use.
            CORRESPONDACE_TEXTURE[1] = 9;
            SELECTED_TEXTURE = entry;
            tooltipmsgstr[0] = 0;
            Told.clear();
            Run(id);
            EXPECT_EQ(Texture(s), before) << id;
            EXPECT_EQ(BumpBytes(s), heights) << id;
            EXPECT_EQ(Scene.Textures[9].used, 0) << id;
            EXPECT_STREQ(tooltipmsgstr, "") << id << " entry " << entry;
            EXPECT_TRUE(Told.empty()) << id;
        }
    }
}

// One texel through each rule.
TEST_F(TexturePixels, QuotedTexelCases)
{
    struct Case {
        int id;
        std::vector<int> keys;
        Pixels in, out;
        const char* tooltip;
    } const cases[] = {
        {25100, {}, {250, 10, 10, 7}, {255, 10, 10, 7}, "COLORS"},
        {25110, {329}, {20, 50, 60, 7}, {0, 50, 60, 7}, "COLORS"},
        {25103, {329}, {10, 20, 30, 7}, {34, 44, 30, 7}, "COLORS"},
        {16763, {}, {200, 100, 50, 9}, {125, 125, 125, 9}, "DESATURATE COLORS"},
        {16766, {}, {200, 180, 20, 9}, {170, 170, 170, 9}, "DESATURATE COLORS"},
        {16765, {}, {200, 180, 20, 9}, {200, 180, 20, 9}, "DESATURATE COLORS"},
        {15760, {}, {0, 128, 255, 3}, {0, 165, 255, 3}, "LIGHTER"},
        {16040, {}, {255, 255, 255, 0}, {255, 255, 255, 255}, "ALPHA INTENSITY"},
        {16040, {}, {0, 0, 255, 0}, {0, 0, 255, 25}, "ALPHA INTENSITY"},
        {15752, {}, {10, 5, 4, 99}, {10, 5, 4, 0}, "ALPHA BLACK"},
        {15752, {}, {10, 5, 5, 99}, {10, 5, 5, 255}, "ALPHA BLACK"},
        {15751, {}, {250, 250, 245, 99}, {250, 250, 245, 0}, "ALPHA WHITE"},
        {15751, {}, {250, 250, 244, 99}, {250, 250, 244, 255}, "ALPHA WHITE"},
        {16574, {}, {0, 255, 0, 1}, {0, 255, 0, 1}, "POLYNOMIAL"},
        {16575, {}, {0, 255, 0, 1}, {0, 255, 0, 1}, "ORGANIC"},
        {15864, {}, {200, 100, 0, 1}, {168, 108, 48, 1}, "SATURATE"},
        {16217, {}, {250, 100, 0, 1}, {255, 100, 0, 1}, "SATURATE"},
        {16573, {}, {200, 100, 0, 1}, {240, 90, 0, 1}, "SATURATE"},
        // Products in floats, truncated: 255 x 0.7 gives 178.
        {15761, {}, {100, 200, 255, 1}, {70, 140, 178, 1}, "DARKER"},
        {16702, {}, {1, 2, 3, 200}, {1, 2, 3, 0}, "ALPHA ZERO"},
        {16364, {}, {1, 2, 3, 200}, {1, 2, 3, 150}, "3 QUARTS ALPHA"},
        {15755, {}, {1, 2, 3, 200}, {1, 2, 3, 255}, "NO ALPHA"},
        {16614, {}, {1, 2, 3, 0}, {0, 0, 0, 0}, "RGB ZERO ALPHA"},
        {16614, {}, {1, 2, 3, 1}, {1, 2, 3, 1}, "RGB ZERO ALPHA"},
        // Delighting with no bright texel: every texel up to 749 goes black.
        {16781, {}, {200, 10, 0, 5}, {0, 0, 0, 5}, "DELIGHT"},
    };
    for (const Case& c : cases) {
        const int s = Slot(c.in, 1, 1);
        tooltipmsgstr[0] = 0;
        for (int k : c.keys) TabKeys[k] = 1;
        RunCommand(666, c.id, 0);
        for (int k : c.keys) TabKeys[k] = 0;
        EXPECT_EQ(Texture(s), c.out) << c.id;
        EXPECT_STREQ(tooltipmsgstr, c.tooltip) << c.id;
    }
}

TEST_F(TexturePixels, DelightingTakesTheBrightMean)
{
    // Two bright texels (luminance 2550 and 1200) and two dark ones (740, 750).
    const Pixels px = {255, 255, 255, 1, 200, 100, 0, 2, 100, 60, 80, 3, 50, 100, 0, 4};
    const int s = Slot(px, 2, 2);
    Run(16781);
    const int m[3] = {(255 + 200) / 2, (255 + 100) / 2, (255 + 0) / 2};
    Pixels want = px;
    for (int c = 0; c < 3; c++) want[8 + c] = (unsigned char)((740 / 10) * m[c] / 75);
    EXPECT_EQ(Texture(s), want);
}

// The current object's mapped grid covering the texture; faces of the left half selected.
struct Masked {
    int object;
    Masked(int slot, int w)
    {
        CObject3D* o = MappedGrid(4, 4, (short)slot);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = (f / 2) % 4 < 2 ? 1 : 0;
        object = World(o);
        Scene.CurrentWorldObject = object;
        Scene.FaceSelectionMode = 1;
        (void)w;
    }
};

TEST_F(TexturePixels, FaceMaskLimitsEveryRule)
{
    const int w = 16, h = 16;
    const Pixels px = Bands(w, h);
    std::set<int> changedSomewhere;
    for (int id : FamilyIds()) {
        if (id == 16087 || id == 15776 || id == 15849 || id == 16443 || id == 15753 || id == 16222 || id == 16019 || id == 16772 ||
            id == 16063 || (id >= 15757 && id <= 15759) || id == 16426 || id == 16436)
            continue;  // whole-image, bump map and clipboard rows: below
        Clear();
        const int s = Slot(px, w, h);
        Masked m(s, w);
        // A texel is under the left half when its column is left of the middle, with a one-texel
        // margin for the rasterised edge.
        Run(id);
        const Pixels out = Texture(s);
        for (int y = 0; y < h; y++)
            for (int x = w / 2 + 1; x < w; x++)
                for (int c = 0; c < 4; c++)
                    ASSERT_EQ(out[4 * (y * w + x) + c], px[4 * (y * w + x) + c]) << id << " at " << x << "," << y;
        if (out != px) changedSomewhere.insert(id);
        // Without the face-selection mode every texel is edited.
        Scene.FaceSelectionMode = 0;
        Slot(px, w, h);
        Run(id);
        // (The bands hold no transparent texel for the outlines and the alpha-keyed black.)
        if (id != 16225 && id != 16224 && id != 16614 && id != 16792 && id != 16592) {
            EXPECT_NE(Texture(s), px) << id;
        }
    }
    for (int id : {16565, 16566, 16636, 16637, 16638, 16639, 16225, 15864, 16781, 25100})
        EXPECT_TRUE(changedSomewhere.count(id)) << id << " changed nothing under the mask";
}

TEST_F(TexturePixels, ContrastOnAnEmptyMaskLeavesEverything)
{
    const Pixels px = Bands(8, 8);
    const int s = Slot(px, 8, 8);
    CObject3D* o = MappedGrid(2, 2, (short)s);  // no face selected
    Scene.CurrentWorldObject = World(o);
    Scene.FaceSelectionMode = 1;
    for (int id : {16225, 16224}) {
        tooltipmsgstr[0] = 0;
        Run(id);
        EXPECT_EQ(Texture(s), px);
        EXPECT_STREQ(tooltipmsgstr, "");
    }
    // A face whose mapping is not numbers covers nothing either.
    o->Faces[0].tag2 = 1;
    o->Vertices[o->Faces[0].v1].Map.x = std::nanf("");
    Run(16225);
    EXPECT_EQ(Texture(s), px);
}

TEST_F(TexturePixels, AlphaGrowth)
{
    // Opaque stays opaque (s = 2805); a lone texel among transparent ones is cleared.
    Pixels opaque(4 * 4 * 4, 255);
    int s = Slot(opaque, 4, 4);
    Run(16019);
    EXPECT_EQ(Texture(s), opaque);
    EXPECT_STREQ(tooltipmsgstr, "EXTEND ALPHA");
    Pixels lone(5 * 5 * 4, 0);
    lone[4 * 12 + 3] = 255;
    s = Slot(lone, 5, 5);
    Run(16063);
    for (size_t p = 0; p < 25; p++) EXPECT_EQ(Texture(s)[4 * p + 3], 0) << p;
    EXPECT_STREQ(tooltipmsgstr, "EXTEND ALPHA MORE");
}

TEST_F(TexturePixels, TurnsAndFlipsGiveTheBytesBack)
{
    for (auto [w, h] : {std::pair<int, int>{1, 1}, {3, 5}, {256, 128}}) {
        const Pixels px = Bands(w, h);
        Pixels heights((size_t)w * h);
        for (size_t p = 0; p < heights.size(); p++) heights[p] = (unsigned char)(p * 7);
        const int s = Slot(px, w, h);
        Bump(s, heights, w, h);
        Run(15759);
        EXPECT_EQ(Scene.Textures[s].width, h);
        EXPECT_EQ(Scene.Textures[s].height, w);
        EXPECT_EQ(Scene.Bumps[s].width, h);
        EXPECT_STREQ(tooltipmsgstr, "ROTATE");
        for (int k = 0; k < 3; k++) Run(15759);
        EXPECT_EQ(Texture(s), px) << w << "x" << h;
        EXPECT_EQ(BumpBytes(s), heights);
        for (int id : {15757, 15758}) {
            Run(id);
            if (w > 1) {
                EXPECT_NE(Texture(s), px) << id;
            }
            Run(id);
            EXPECT_EQ(Texture(s), px) << id;
            EXPECT_EQ(BumpBytes(s), heights) << id;
        }
    }
}

// ImageMagick's photograph turned and flipped by it and by the commands.
TEST_F(TexturePixels, TurnsAndFlipsMatchImageMagick)
{
    char dir[] = "/tmp/kestomar-pixels-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    auto read = [](const std::string& path, int& w, int& h) {
        IMAGE_DATAS im{};
        READ_IMAGESTRICT(path.c_str(), &im, 0);
        Pixels px;
        if (im.data) px.assign(im.data, im.data + (size_t)im.X * im.Y * 4);
        w = im.X, h = im.Y;
        std::free(im.data);
        return px;
    };
    ASSERT_EQ(std::system(("convert rose: -alpha opaque " + d + "/rose.png").c_str()), 0);
    struct {
        int id;
        const char* op;
    } const cases[] = {{15759, "-rotate 90"}, {15757, "-flop"}, {15758, "-flip"}};
    int w = 0, h = 0;
    const Pixels rose = read(d + "/rose.png", w, h);
    ASSERT_EQ(w, 70);
    for (const auto& c : cases) {
        const std::string out = d + "/ref.png";
        ASSERT_EQ(std::system(("convert " + d + "/rose.png " + c.op + " " + out).c_str()), 0);
        int rw = 0, rh = 0;
        const Pixels ref = read(out, rw, rh);
        const int s = Slot(rose, w, h);
        Run(c.id);
        EXPECT_EQ(Scene.Textures[s].width, rw) << c.op;
        EXPECT_EQ(Texture(s), ref) << c.op;
    }
    std::system(("rm -rf " + d).c_str());
}

TEST_F(TexturePixels, Outlines)
{
    // An opaque red 2 x 2 square in the middle of a transparent 6 x 6 texture.
    const int w = 6;
    Pixels px((size_t)w * w * 4, 0);
    auto at = [w](Pixels& p, int x, int y) { return &p[4 * ((size_t)y * w + x)]; };
    for (int y = 2; y <= 3; y++)
        for (int x = 2; x <= 3; x++) {
            unsigned char* q = at(px, x, y);
            q[0] = 255, q[3] = 255;
        }
    int s = Slot(px, w, w);
    Run(16592);
    Pixels out = Texture(s);
    int opaque = 0;
    for (size_t p = 0; p < (size_t)w * w; p++) opaque += out[4 * p + 3] == 255;
    EXPECT_EQ(opaque, 4 + 8);  // one texel on each side, no diagonal
    EXPECT_EQ(at(out, 1, 1)[3], 0);
    EXPECT_EQ(at(out, 1, 2)[0], 255);
    EXPECT_STREQ(tooltipmsgstr, "OUTLINE");
    // Red on the left, green above: green wins.
    Pixels two((size_t)3 * 3 * 4, 0);
    two[4 * 3 + 0] = 255, two[4 * 3 + 3] = 255;  // (0, 1) red
    two[4 * 1 + 1] = 255, two[4 * 1 + 3] = 255;  // (1, 0) green
    s = Slot(two, 3, 3);
    Run(16592);
    out = Texture(s);
    EXPECT_EQ(Pixels(out.begin() + 16, out.begin() + 20), (Pixels{0, 255, 0, 255}));
    // The alpha outline of a one-texel gap between opaque rows above and below: the upper
    // neighbour's alpha; the border never changes.
    Pixels gap((size_t)3 * 3 * 4, 0);
    for (int x = 0; x < 3; x++) {
        gap[4 * x + 3] = 200;
        gap[4 * (6 + x) + 3] = 190;
    }
    s = Slot(gap, 3, 3);
    Run(16792);
    out = Texture(s);
    EXPECT_EQ(out[4 * 4 + 3], 200);
    EXPECT_EQ(out[4 * 3 + 3], 0);
    EXPECT_STREQ(tooltipmsgstr, "ALPHA OUTLINE");
}

TEST_F(TexturePixels, PosteriseLevels)
{
    const Pixels px = Bands(32, 32);
    struct {
        int id;
        std::vector<int> keys;
        size_t levels;
    } const cases[] = {{16636, {329}, 4}, {16636, {}, 5}, {16637, {329}, 8}, {16637, {}, 12}, {16639, {}, 2}, {16638, {}, 1}};
    for (const auto& c : cases) {
        const int s = Slot(px, 32, 32);
        for (int k : c.keys) TabKeys[k] = 1;
        RunCommand(666, c.id, 0);
        for (int k : c.keys) TabKeys[k] = 0;
        std::set<unsigned> colours;
        const Pixels out = Texture(s);
        for (size_t p = 0; p < out.size(); p += 4) colours.insert(out[p] | out[p + 1] << 8 | out[p + 2] << 16);
        EXPECT_LE(colours.size(), c.levels) << c.id;
        EXPECT_GE(colours.size(), std::min<size_t>(c.levels, 2)) << c.id;
    }
}

TEST_F(TexturePixels, BumpRowsAndGlow)
{
    const int s = Slot(Bands(64, 64), 64, 64);
    Pixels heights(64 * 64);
    for (size_t p = 0; p < heights.size(); p++) heights[p] = (unsigned char)(p % 251);
    Bump(s, heights, 64, 64);
    Run(16426);
    for (size_t p = 0; p < heights.size(); p++) ASSERT_EQ(BumpBytes(s)[p], heights[p] >> 2);
    EXPECT_STREQ(tooltipmsgstr, "BUMP /4");
    Bump(s, heights, 64, 64);
    Run(16436);
    for (size_t p = 0; p < heights.size(); p++) ASSERT_EQ(BumpBytes(s)[p], (int)(heights[p] * 0.6666667f));
    Run(15753);
    EXPECT_EQ(Scene.Bumps[s].used, 0);
    EXPECT_STREQ(tooltipmsgstr, "DELETE BUMP");
    // The glow map of the bands: brighter to the right, the middle near 127.
    Run(16443);
    ASSERT_EQ(Scene.Bumps[s].used, 1);
    ASSERT_EQ(Scene.Bumps[s].width, 64);
    const Pixels glow = BumpBytes(s);
    EXPECT_LT(glow[32 * 64 + 2], glow[32 * 64 + 61]);
    EXPECT_STREQ(tooltipmsgstr, "GENERATE BUMP GLOW");
    // Paste alpha with an empty clipboard says so.
    Told.clear();
    Run(15849);
    ASSERT_FALSE(Told.empty());
    EXPECT_EQ(Told.back(), "Nothing to paste.");
}

// Every row, then the frame's undo; every row, then the texture undo: the slot's bytes back.
TEST_F(TexturePixels, UndoGivesTheBytesBack)
{
    const int w = 8, h = 8;
    const Pixels px = Bands(w, h);
    Pixels heights((size_t)w * h, 100);
    for (int id : FamilyIds()) {
        if (id == 16087 || id == 15776 || id == 16772) continue;
        for (bool frame : {true, false}) {
            const int s = Slot(px, w, h);
            Bump(s, heights, w, h);
            FreeUndo();
            InitUndo();
            Run(id);
            if (frame) execute_undo();
            else Run(16087);
            EXPECT_EQ(Texture(s), px) << id << (frame ? " frame undo" : " texture undo");
            EXPECT_EQ(BumpBytes(s), heights) << id << (frame ? " frame undo" : " texture undo");
            EXPECT_EQ(Scene.Textures[s].width, w) << id;
        }
    }
}

}  // namespace

namespace {

std::vector<int> BumpIds()
{
    int n = 0;
    const CommandRow* rows = BumpCommands(n);
    std::vector<int> ids;
    for (int i = 0; i < n; i++) ids.push_back(rows[i].id);
    return ids;
}

TEST_F(TexturePixels, BumpByteRules)
{
    const Pixels heights = {0, 1, 2, 100, 128, 200, 254, 255};
    struct Case {
        int id;
        Pixels out;
        const char* tooltip;
    } const cases[] = {
        {16221, {0, 0, 1, 50, 64, 100, 127, 127}, "BUMP /2"},
        {16437, {0, 0, 0, 33, 42, 66, 84, 85}, "BUMP /3"},
        {16220, {0, 2, 4, 200, 255, 255, 255, 255}, "BUMP X2"},
        {16226, {255, 254, 253, 155, 127, 55, 1, 0}, "BUMP INVERT"},
        {16680, {0, 0, 0, 0, 0, 0, 0, 0}, "BUMP ZERO"},
        {16818, {0, 0, 0, 39, 64, 156, 253, 255}, "BUMP POW 2"},
        {16819, {0, 15, 22, 159, 180, 225, 254, 255}, "BUMP POW 0.5"},
    };
    for (const Case& c : cases) {
        const int s = Slot(Bands(8, 1), 8, 1);
        Bump(s, heights, 8, 1);
        tooltipmsgstr[0] = 0;
        Run(c.id);
        EXPECT_EQ(BumpBytes(s), c.out) << c.id;
        EXPECT_STREQ(tooltipmsgstr, c.tooltip) << c.id;
    }
    // The alpha rows on the texture's alpha.
    Pixels px(8 * 4, 0);
    for (int p = 0; p < 8; p++) px[4 * p + 3] = heights[p];
    struct Alpha {
        int id;
        Pixels out;
    } const alphas[] = {
        {16676, {0, 0, 1, 50, 64, 100, 127, 127}},
        {16675, {0, 0, 1, 66, 85, 133, 169, 170}},
        {16674, {0, 2, 4, 200, 255, 255, 255, 255}},
        {16679, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Alpha& a : alphas) {
        const int s = Slot(px, 8, 1);
        Run(a.id);
        Pixels got;
        for (int p = 0; p < 8; p++) got.push_back(Texture(s)[4 * p + 3]);
        EXPECT_EQ(got, a.out) << a.id;
    }
}

TEST_F(TexturePixels, BumpNoise)
{
    const int w = 32, h = 32;
    Pixels heights((size_t)w * h);
    for (size_t p = 0; p < heights.size(); p++) heights[p] = (unsigned char)(p % 40);
    for (int shift : {0, 1}) {
        const int s = Slot(Bands(w, h), w, h);
        Bump(s, heights, w, h);
        if (shift) TabKeys[329] = 1;
        Run(16223);
        TabKeys[329] = 0;
        const Pixels out = BumpBytes(s);
        int lowered = 0, deepest = 0;
        for (size_t p = 0; p < out.size(); p++) {
            ASSERT_LE(out[p], heights[p]);  // never above the input, never wrapped below 0
            lowered += out[p] < heights[p];
            deepest = std::max(deepest, heights[p] - out[p]);
        }
        EXPECT_GT(lowered, 0);
        EXPECT_LE(deepest, shift ? 26 : 6);
    }
    // The range-scaled noise on a uniform map changes nothing; on a ramp the top moves most.
    int s = Slot(Bands(w, h), w, h);
    Bump(s, Pixels((size_t)w * h, 77), w, h);
    Run(16475);
    EXPECT_EQ(BumpBytes(s), Pixels((size_t)w * h, 77));
    EXPECT_STREQ(tooltipmsgstr, "BUMP NOISE");
    Bump(s, heights, w, h);
    Run(16475);
    for (size_t p = 0; p < heights.size(); p++) {
        ASSERT_LE(BumpBytes(s)[p], heights[p]);
        ASSERT_LE(heights[p] - BumpBytes(s)[p], (heights[p] - 0) * 16 / 39);
    }
}

TEST_F(TexturePixels, BumpGeneration)
{
    const Pixels px = {255, 255, 255, 7, 0, 0, 255, 9, 100, 50, 0, 200, 10, 20, 30, 0};
    struct Case {
        int id;
        Pixels heights;
    } const cases[] = {
        {15756, {255, 25, 60, 18}},  // (3R + 6G + B) / 10
        {16427, {85, 8, 20, 6}},     // / 30
        {16826, {154, 108, 115, 106}},  // from the flat 128: 128 + L / 50 - 25
    };
    for (const Case& c : cases) {
        const int s = Slot(px, 2, 2);
        Scene.BumpUpdate[s] = 0;
        Run(c.id);
        EXPECT_EQ(BumpBytes(s), c.heights) << c.id;
        EXPECT_STREQ(tooltipmsgstr, "GENERATE BUMP") << c.id;
        EXPECT_EQ(Scene.BumpUpdate[s], 1) << c.id;  // the new bump map waits for its upload
    }
    // The detail added to the heights there were.
    int s = Slot(px, 2, 2);
    Bump(s, {10, 250, 0, 40}, 2, 2);
    Run(16826);
    EXPECT_EQ(BumpBytes(s), (Pixels{36, 230, 0, 18}));
    // The alpha as the bump map; the texture opaque in memory, its upload not asked for.
    s = Slot(px, 2, 2);
    Scene.TextureUpdate[s] = 1;
    Run(16627);
    EXPECT_EQ(BumpBytes(s), (Pixels{7, 9, 200, 0}));
    for (int p = 0; p < 4; p++) EXPECT_EQ(Texture(s)[4 * p + 3], 255);
    EXPECT_EQ(Scene.TextureUpdate[s], 0);
    EXPECT_EQ(Scene.BumpUpdate[s], 1);
    EXPECT_STREQ(tooltipmsgstr, "GENERATE BUMP FROM ALPHA TEXTURE");
}

TEST_F(TexturePixels, BumpRowsUnderTheMaskAndUndone)
{
    const int w = 16, h = 16;
    Pixels heights((size_t)w * h);
    for (size_t p = 0; p < heights.size(); p++) heights[p] = (unsigned char)(p % 200 + 20);
    for (int id : BumpIds()) {
        if (id == 15777) continue;  // the clipboard's paste: below
        Clear();
        const int s = Slot(Bands(w, h), w, h);
        Bump(s, heights, w, h);
        Masked m(s, w);
        const Pixels px = Texture(s);
        FreeUndo();
        InitUndo();
        Run(id);
        if (id != 15756 && id != 16427 && id != 16826 && id != 16627 && id != 16491 && id != 15788) {
            for (int y = 0; y < h; y++)
                for (int x = w / 2 + 1; x < w; x++) {
                    const size_t p = (size_t)y * w + x;
                    ASSERT_EQ(BumpBytes(s)[p], heights[p]) << id << " at " << x << "," << y;
                    ASSERT_EQ(Texture(s)[4 * p + 3], px[4 * p + 3]) << id;
                }
        }
        execute_undo();
        EXPECT_EQ(Texture(s), px) << id;
        EXPECT_EQ(BumpBytes(s), heights) << id;
        Run(id);
        Run(16087);
        EXPECT_EQ(Texture(s), px) << id << " texture undo";
        EXPECT_EQ(BumpBytes(s), heights) << id << " texture undo";
    }
    // Copy, then paste into the chosen slot and, with none chosen, into the first free one.
    const Pixels a = Bands(4, 4);
    const int s = Slot(a, 4, 4, 6);
    Run(15776);
    const int t = Slot(Pixels(4 * 4 * 4, 9), 4, 4, 7);
    Run(15777);
    EXPECT_EQ(Texture(t), a);
    EXPECT_STREQ(tooltipmsgstr, "PASTE");
    SELECTED_TEXTURE = -1;
    const int free = Scene.GetIndexTextureNotUsed();
    Run(15777);
    EXPECT_EQ(Texture(free), a);
    execute_undo();
    EXPECT_EQ(Scene.Textures[free].used, 0);
    (void)s;
}

}  // namespace

namespace {

TEST_F(TexturePixels, SlotRows)
{
    // Targets only shrink: 512 x 512 stays; 3/4 of 1000 x 600 is 750 x 450.
    int s = Slot(Bands(512, 512), 512, 512);
    for (int id : {16464, 15782, 16468, 16434, 15789}) {
        Run(id);
        EXPECT_EQ(Scene.Textures[s].width, 512) << id;
    }
    s = Slot(Bands(1000, 600), 1000, 600);
    Run(16499);
    EXPECT_EQ(Scene.Textures[s].width, 750);
    EXPECT_EQ(Scene.Textures[s].height, 450);
    EXPECT_STREQ(tooltipmsgstr, "CONVERT TO 3/4");
    // Half of 512 x 256 is 256 x 128.
    s = Slot(Bands(512, 256), 512, 256);
    Run(16264);
    EXPECT_EQ(Scene.Textures[s].width, 256);
    EXPECT_EQ(Scene.Textures[s].height, 128);
    EXPECT_STREQ(tooltipmsgstr, "CONVERT TO HALF");

    // The duplicate goes to the lowest free slot with the bump map; none when all are in use.
    const Pixels px = Bands(4, 4);
    s = Slot(px, 4, 4);
    Bump(s, Pixels(16, 33), 4, 4);
    const int free = Scene.GetIndexTextureNotUsed();
    Run(16088);
    EXPECT_EQ(Texture(free), px);
    EXPECT_EQ(BumpBytes(free), Pixels(16, 33));
    EXPECT_EQ(TEXTURE_NT, s);
    EXPECT_STREQ(tooltipmsgstr, "TEXTURE DUPLICATE");
    execute_undo();
    EXPECT_EQ(Scene.Textures[free].used, 0);
    EXPECT_EQ(Scene.Bumps[free].used, 0);
    std::vector<int> filled;
    for (int k = 0; k < SCENE_TEXTURES; k++)
        if (Scene.Textures[k].used != 1) {
            Scene.Textures[k].used = 1;  // in use without pixels: nothing is read from them
            filled.push_back(k);
        }
    tooltipmsgstr[0] = 0;
    Run(16088);
    EXPECT_STREQ(tooltipmsgstr, "");
    for (int k : filled) Scene.Textures[k].used = 0;

    // The texture cache (editor/texturecache.h): an empty cache folder reports 0.
    char kept[sizeof TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES];
    std::memcpy(kept, TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, sizeof kept);
    char cache[] = "/tmp/kestomar-rawcache-XXXXXX";
    ASSERT_NE(mkdtemp(cache), nullptr);
    std::snprintf(TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, sizeof kept, "%s/", cache);
    Told.clear();
    Run(16777);
    std::memcpy(TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, kept, sizeof kept);
    rmdir(cache);
    ASSERT_FALSE(Told.empty());
    EXPECT_EQ(Told.back(), "Texture cache of 0.000 Mo deleted.");
}

TEST_F(TexturePixels, TableRowsWaitForTheLoad)
{
    const int s = Slot(Bands(64, 64), 64, 64);
    for (int id : {16622, 16677, 57027, 57002, 57023, 57022, 57277, 16059, 16056}) {
        LoadState(Scene).DeferredActive = 1;
        // The frame waits for the decoding of the rows that read textures; the others refuse.
        Told.clear();
        str_comment_kestomar[0] = 0;
        Run(id);
        const bool waited = LoadState(Scene).DeferredActive == 0;
        LoadState(Scene).DeferredActive = 0;
        if (!waited) {
            ASSERT_FALSE(Told.empty()) << id;
            EXPECT_EQ(Told.back(), "Wait before all data is loaded.") << id;
            EXPECT_STREQ(str_comment_kestomar, "") << id;
        }
    }
    for (int id : {16622, 57277}) {
        str_comment_kestomar[0] = 0;
        Run(id);
        const std::string text = str_comment_kestomar;
        EXPECT_EQ(text.rfind(id == 57277 ? "Packing textures to PNG in " : "Packing textures in ", 0), 0u) << text;
    }
    EXPECT_EQ(Scene.Textures[s].used, 1);
}

TEST_F(TexturePixels, UnusedTexturesDeleted)
{
    // Every texture used: 0 and 0.
    const int s = Slot(Bands(4, 4), 4, 4);
    CObject3D* o = MappedGrid(1, 1, (short)s);
    World(o);
    for (int k = 0; k < SCENE_TEXTURES; k++)
        if (k != s && Scene.Textures[k].used == 1) o->Faces[0].nT = (short)k;  // (none in this fixture)
    Told.clear();
    Run(57285);
    ASSERT_FALSE(Told.empty());
    EXPECT_EQ(Told.back(), "0 textures and 0 bumpmaps deleted.");
    // A slot no face uses goes, with its bump map.
    const int t = Slot(Bands(4, 4), 4, 4, 8);
    Bump(t, Pixels(16, 5), 4, 4);
    Run(57285);
    EXPECT_EQ(Told.back(), "1 textures and 1 bumpmaps deleted.");
    EXPECT_EQ(Scene.Textures[t].used, 0);
    EXPECT_EQ(Scene.Bumps[t].used, 0);
    EXPECT_EQ(Scene.Textures[s].used, 1);
}

TEST_F(TexturePixels, MappingEditToggle)
{
    Told.clear();
    Run(15859);
    ASSERT_FALSE(Told.empty());
    EXPECT_EQ(Told.back(), "There is nothing to do with your selection.");
    CObject3D* one = MappedGrid(1, 1, 3);
    one->nFaces = 1;  // one face, whatever its texture
    Scene.CurrentWorldObject = World(one);
    SELECT_FACES_MAPPING_COO = 0;
    Run(15859);
    EXPECT_EQ(SELECT_FACES_MAPPING_COO, 1);
    EXPECT_EQ(Scene.FaceSelectionMode, 1);
    Run(15859);
    EXPECT_EQ(SELECT_FACES_MAPPING_COO, 0);
    CObject3D* two = MappedGrid(1, 1, 3);
    two->Faces[1].nT = 4;
    Scene.CurrentWorldObject = World(two);
    Run(15859);
    EXPECT_EQ(Told.back(), "Multi-textured object can not be edited like this.");
    EXPECT_EQ(SELECT_FACES_MAPPING_COO, 0);
    one->nFaces = 2;
}

}  // namespace

namespace {

TEST_F(TexturePixels, SubdivideWithTheObjectNeedsOneCurrentObject)
{
    Slot(Bands(8, 8), 8, 8);
    for (bool selection : {false, true}) {
        if (selection) Scene.CurrentWorldObject = World(MappedGrid(2, 2, 5));
        TOGGLE_SELECTION = selection;
        Told.clear();
        Run(16772);
        ASSERT_FALSE(Told.empty());
        EXPECT_EQ(Told.back(), "There is nothing to do with your selection.");
    }
    TOGGLE_SELECTION = 0;
    Run(16772);
    EXPECT_EQ(TEXTURE_NT, 5);
}

}  // namespace

namespace {

// A picture of hashed bytes: interpolations land on every fraction, the running truncations
// included.
Pixels Noise(int w, int h)
{
    Pixels px((size_t)w * h * 4);
    unsigned v = 2463534242u;
    for (unsigned char& b : px) {
        v ^= v << 13, v ^= v >> 17, v ^= v << 5;
        b = (unsigned char)(v >> 7);
    }
    return px;
}

// The blur kernel's rows give Flou's and FlouRGB's texels exactly, at every size and radius,
// under a mask, on smooth and on noisy pictures (the large ones on several workers: the largest
// just over the workers' 65,536 texels, its last row band and last lanes short). One test a radius
// and channel set: the largest picture's reference takes seconds under the thread sanitizer.
struct TextureBlur : testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(TextureBlur, TablesGiveTheTexelBlurBytes)
{
    const auto [r, rgb] = GetParam();
    for (auto [w, h] : {std::pair<int, int>{1, 1}, {2, 2}, {3, 5}, {17, 9}, {64, 40}, {260, 253}})
        for (bool noisy : {false, true}) {
            if (noisy && r == 0) continue;
#if defined(__SANITIZE_THREAD__)
            // The workers' hand-over is what the thread sanitizer looks at: the largest picture
            // (the one on several workers) once, noisy, as its reference takes seconds.
            if (w == 260 && !noisy && r > 0) continue;
#endif
            const Pixels px = noisy ? Noise(w, h) : Bands(w, h);
            std::vector<unsigned char> mask((size_t)w * h);
            for (size_t p = 0; p < mask.size(); p++) mask[p] = (p * 7) % 5 != 0;
            Pixels want = px;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    const size_t p = (size_t)y * w + x;
                    if (!mask[p]) continue;
                    int c[4];
                    char* src = (char*)const_cast<unsigned char*>(px.data());
                    if (rgb) FlouRGB(x, y, w, h, w, h, &c[0], &c[1], &c[2], &c[3], src, r);
                    else Flou(x, y, w, h, w, h, &c[0], &c[1], &c[2], &c[3], src, r);
                    for (int k = 0; k < 4; k++) want[4 * p + k] = (unsigned char)std::clamp(c[k], 0, 255);
                }
            Pixels got = px;
            ASSERT_TRUE(texturecommon::BlurTexels(got.data(), w, h, mask, r, rgb));
            ASSERT_EQ(got, want) << w << "x" << h << " radius " << r << (rgb ? " rgb" : "") << (noisy ? " noise" : "");
        }
}

INSTANTIATE_TEST_SUITE_P(Radii, TextureBlur, testing::Combine(testing::Values(0, 2, 4), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<int, bool>>& i) {
                             return "Radius" + std::to_string(std::get<0>(i.param)) + (std::get<1>(i.param) ? "Rgb" : "Grey");
                         });

}  // namespace
