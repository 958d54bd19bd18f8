// The texture dialog's list and actions on the scene's slots.
#include "editor/texturelist.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "editor/options.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/overlay.h"
#include "mesh/object3d.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Fills slots of the global Scene in memory, calls the list getters and texture actions on them,
// and reads slots, faces and messages back. The fixture starts each test with freed slots and a
// temporary TEXTURES_DIRECTORY, and puts a hook in POK_INFO that appends every message to this
// vector. The hook is a plain function pointer, so its lambda can capture nothing and the vector
// has to live at namespace scope. Tests that count messages clear it first. Scene, the hook and
// the mode flags outlive a test, so what is changed has to be put back.
std::vector<std::string> shown;

struct TextureList : Overlay {
    std::string folder;
    // Initialised when the fixture is constructed, before SetUp installs the recording hook, so it
    // still holds the earlier handler for TearDown.
    void (*keptInfo)(const char*) = POK_INFO;
    void SetUp() override {
        Overlay::SetUp();
        char dir[] = "/tmp/kestomar-texturelist-XXXXXX";
        // mkdtemp replaces the X characters in place, so dir must be a writable array and is
        // copied to folder only afterwards.
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        std::snprintf(TEXTURES_DIRECTORY, sizeof TEXTURES_DIRECTORY, "%s", dir);
        POK_INFO = [](const char* text) { shown.push_back(text); };
        shown.clear();
        // The tests name absolute slots and count entries, for instance expecting the first
        // created texture in slot 0, so nothing may remain from an earlier test.
        for (int s = 0; s < SCENE_TEXTURES; s++) Scene.FreeTexture(s);
    }
    void TearDown() override {
        memoryscene::Clear();
        for (int s = 0; s < SCENE_TEXTURES; s++) Scene.FreeTexture(s);
        POK_INFO = keptInfo;
        std::system(("rm -rf '" + folder + "'").c_str());
        Overlay::TearDown();
    }
    // A w x h texture of one colour (alpha a) in slot s.
    void fill(int s, int w, int h, unsigned char v, unsigned char a = 255) {
        std::vector<unsigned char> p((size_t)w * h * 4, v);
        // Pixels are four bytes with alpha last, so the alpha bytes are 3, 7, 11 and so on.
        for (size_t k = 3; k < p.size(); k += 4) p[k] = a;
        IMAGE_DATAS im = {p.data(), w, h, 1, 0};
        ASSERT_EQ(LoadTextureIM(s, &im, 100, 0, 0, 0, 0), 0);
    }
    void bump(int s, int w, int h) {
        // A bump map has one byte per texel, not four.
        std::vector<unsigned char> p((size_t)w * h, 9);
        Scene.InitBump(s, p.data(), w, h);
        Scene.Bumps[s].used = 1;
    }
};

TEST_F(TextureList, EntriesAreTheSlotsInUse) {
    fill(0, 16, 16, 1);
    fill(3, 32, 16, 2);
    fill(7, 8, 64, 3);
    bump(7, 4, 4);
    EXPECT_EQ(getNBTextureList(), 3);
    const int slots[] = {0, 3, 7};
    for (int k = 0; k < 3; k++) EXPECT_EQ(getTextureIndexAt(k), slots[k]);
    // The getters take a position in the list, not a slot number: entry 1 is slot 3, 32 wide, and
    // entry 2 is slot 7, 64 high.
    EXPECT_EQ(getTextureX(1), 32);
    EXPECT_EQ(getTextureY(2), 64);
    EXPECT_EQ(getTexturePtr(2), Scene.Textures[7].pixels);
    EXPECT_TRUE(isBump(2));
    EXPECT_FALSE(isBump(1));
    EXPECT_EQ(getBumpX(2), 4);
    // Past the list and before it.
    for (int k : {3, -1, 448}) {
        // The slot getter answers -1 because 0 is a real slot; sizes fall back to 0 and pointers
        // to null.
        EXPECT_EQ(getTextureIndexAt(k), -1);
        EXPECT_EQ(getTextureX(k), 0);
        EXPECT_EQ(getTextureY(k), 0);
        EXPECT_EQ(getTexturePtr(k), nullptr);
        EXPECT_EQ(getBumpX(k), 0);
        EXPECT_EQ(getBumpPtr(k), nullptr);
        EXPECT_FALSE(isBump(k));
    }
}

TEST_F(TextureList, DumpsAreNumbered) {
    fill(2, 8, 8, 100);
    // The confirmation of a dump is looked for on stderr, not in the recorded POK_INFO messages.
    testing::internal::CaptureStderr();
    for (int k = 0; k < 3; k++) DumpTexture(2);
    const std::string err = testing::internal::GetCapturedStderr();
    for (const char* name : {"dumptex0000.png", "dumptex0001.png", "dumptex0002.png"}) {
        struct stat st;
        EXPECT_EQ(stat((folder + "/" + name).c_str(), &st), 0) << name;
    }
    size_t confirmed = 0;
    // The at++ steps past the start of the match just found; without it find would return the same
    // position for ever.
    for (size_t at = 0; (at = err.find("message: An picture file (.png) has been saved with your choice.", at)) != std::string::npos; at++)
        confirmed++;
    EXPECT_EQ(confirmed, 3u) << err;
    DumpTexture(9);  // not in use: nothing
    bump(2, 4, 4);
    // Bump dumps have their own numbering: this one is 0000 although three texture dumps exist.
    DumpBump(2);
    struct stat st;
    EXPECT_EQ(stat((folder + "/dumpbump0000.png").c_str(), &st), 0);
    // Zeroed so that data is null if the read leaves it untouched, which the assertion below
    // relies on.
    IMAGE_DATAS back = {};
    READ_PNG((folder + "/dumptex0001.png").c_str(), &back, 0);
    ASSERT_NE(back.data, nullptr);
    EXPECT_EQ(back.X, 8);
    EXPECT_EQ(back.data[0], 100);
    std::free(back.data);
}

TEST_F(TextureList, InsertMovesTheSlotsAndTheirFaces) {
    // Each slot's grey is ten times its number, so a pixel tells where a moved texture came from.
    for (int s = 5; s <= 9; s++) fill(s, 16, 16, (unsigned char)(10 * s));
    fill(11, 16, 16, 110);
    CObject3D* w = Scene.WorldObjects[memoryscene::World(memoryscene::Box(vmake(0, 0, 0)))];
    CObject3D* a = Scene.AddedObjects[memoryscene::Added(memoryscene::Box(vmake(0, 0, 0)))];
    // Slot 4 lies below the insertion, 5, 7 and 9 in the run that moves, 10 is the free slot that
    // ends the run, and 11 lies beyond it.
    const short before[] = {4, 5, 7, 9, 10, 11};
    for (int f = 0; f < 6; f++) {
        w->Faces[f].nT = a->Faces[f].nT = before[f];
        // The reversed order gives every face two different numbers, so mixing up nT and nT2 would
        // show.
        a->Faces[f].nT2 = before[5 - f];
    }
    w->Modified = a->Modified = 0;
    InsertTexture(5);
    EXPECT_EQ(shown.back(), "The new texture has been created.");
    for (int s = 6; s <= 10; s++) {
        ASSERT_EQ(Scene.Textures[s].used, 1) << s;
        EXPECT_EQ(Scene.Textures[s].pixels[0], 10 * (s - 1)) << s;
    }
    EXPECT_EQ(Scene.Textures[11].pixels[0], 110);
    EXPECT_EQ(Scene.Textures[5].width, 128);
    EXPECT_EQ(Scene.Textures[5].pixels[0], 255);
    // Face 3 follows its texture from 9 to 10, while face 4, which already named the empty slot
    // 10, keeps its number.
    const short after[] = {4, 6, 8, 10, 10, 11};
    for (int f = 0; f < 6; f++) {
        EXPECT_EQ(w->Faces[f].nT, after[f]) << f;
        EXPECT_EQ(a->Faces[f].nT, after[f]) << f;
        EXPECT_EQ(a->Faces[f].nT2, after[5 - f]) << f;
    }
    EXPECT_EQ(w->Modified, 1);
    EXPECT_EQ(a->Modified, 1);
    // No free slot after it: refused, nothing moves.
    for (int s = 300; s < SCENE_TEXTURES; s++) InitTextureZero(s, 16);
    shown.clear();
    InsertTexture(300);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Can not insert a new texture.");
    EXPECT_EQ(Scene.Textures[300].width, 16);
    InsertTexture(200);  // not in use: nothing
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(TextureList, GlowOpacityAndBumpFitting) {
    fill(1, 8, 8, 50, 77);
    // The glow alone: the texture's own alpha stays; a new opacity refills it.
    SetTextureParams(1, 3, 4, 5, 2, 100);
    EXPECT_EQ(Scene.Textures[1].pixels[3], 77);
    // The three glow values are packed four bits apart: 3 + 64 + 1280 = 1347.
    EXPECT_EQ(Scene.Textures[1].glowValue, 3 + 16 * 4 + 256 * 5);
    EXPECT_EQ(Scene.Textures[1].glowMode, 2);
    EXPECT_EQ(shown.back(), "Settings have been saved.");
    SetTextureParams(1, 3, 4, 5, 2, 40);
    // Integer arithmetic: 40 * 255 / 100 = 102.
    EXPECT_EQ(Scene.Textures[1].pixels[3], 40 * 255 / 100);
    EXPECT_EQ(Scene.Textures[1].opacity, 40);

    const struct {
        int bw, bh, tw, th;
    } cases[] = {{256, 256, 256, 256}, {64, 32, 512, 256}};
    for (const auto& c : cases) {
        // Refilled on each pass, because the first case shrinks the texture to 256 x 256, while
        // the second enlarges the bump map to 512 x 256.
        fill(4, 512, 256, 9);
        bump(4, c.bw, c.bh);
        FitTextureBump(4);
        EXPECT_EQ(Scene.Textures[4].width, c.tw);
        EXPECT_EQ(Scene.Textures[4].height, c.th);
        EXPECT_EQ(Scene.Bumps[4].width, c.tw);
        EXPECT_EQ(Scene.Bumps[4].height, c.th);
    }
}

TEST_F(TextureList, CreateEraseAndTheBumpFromAnObject) {
    EXPECT_EQ(CreateNewTexture(), 0);
    EXPECT_EQ(Scene.Textures[0].width, 1024);
    EraseTexture(0);
    EXPECT_EQ(Scene.Textures[0].used, 0);
    EXPECT_EQ(shown.back(), "The selected texture has been deleted.");
    // Every slot in use: refused, nothing written.
    for (int s = 0; s < SCENE_TEXTURES; s++) InitTextureZero(s, 4);
    shown.clear();
    EXPECT_EQ(CreateNewTexture(), -1);
    ASSERT_EQ(shown.size(), 1u);
    // A width still at 4, not the 1024 of a new texture, shows that no slot was overwritten.
    for (int s = 0; s < SCENE_TEXTURES; s++) EXPECT_EQ(Scene.Textures[s].width, 4) << s;
    // The object's shape as slot 3's bump map: a cube seen from below is its bottom face, the
    // lowest surface of its box, everywhere.
    memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = 0;
    shown.clear();
    CreateBumpFromObject(3);
    ASSERT_EQ(Scene.Bumps[3].used, 1);
    EXPECT_EQ(Scene.Bumps[3].width, 4);
    // Row 1, column 1 of the 4-wide map, an interior texel.
    EXPECT_EQ(Scene.Bumps[3].pixels[1 * 4 + 1], 255);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The selected object values has been set to bump map.");
}

TEST_F(TextureList, ApplyByScope) {
    // The names differ because the last step picks its objects by name.
    CObject3D* a = Scene.WorldObjects[memoryscene::World(memoryscene::Box(vmake(0, 0, 0), 0, "a"))];
    CObject3D* b = Scene.WorldObjects[memoryscene::World(memoryscene::Box(vmake(5, 0, 0), 0, "b"))];
    TOGGLE_ADDED = 0;
    Scene.CurrentWorldObject = 0;
    TAG_ALL = TAG_GROUND = TAG_WHOLE_SCENE = 0;
    TOGGLE_SELECTION = 0;
    a->Faces[2].tag = 1;
    ApplyTextureToScene(6, false);  // the current object's tagged faces
    EXPECT_EQ(a->Faces[2].nT, 6);
    EXPECT_EQ(a->Faces[3].nT, 0);
    EXPECT_EQ(b->Faces[2].nT, 0);
    TAG_ALL = 1;
    // The second argument selects nT2 instead of nT; with TAG_ALL set, untagged faces change too.
    ApplyTextureToScene(7, true);  // every face's second number
    for (int f = 0; f < a->nFaces; f++) EXPECT_EQ(a->Faces[f].nT2, 7);
    TAG_WHOLE_SCENE = 1;
    ApplyTextureToScene(8, false);  // every world object
    EXPECT_EQ(b->Faces[0].nT, 8);
    // Whole scene in selection mode with nothing selected: the objects named as the current one.
    TOGGLE_SELECTION = 1;
    // An empty selection is what triggers the choice by name: a takes 9 and b keeps 8.
    for (int& s : WorldObjectSelected) s = 0;
    ApplyTextureToScene(9, false);
    EXPECT_EQ(a->Faces[0].nT, 9);
    EXPECT_EQ(b->Faces[0].nT, 8);
    // These flags are globals, so leaving them set would change the scope used by later tests.
    TAG_ALL = TAG_WHOLE_SCENE = 0;
    TOGGLE_SELECTION = 0;
}

}  // namespace
