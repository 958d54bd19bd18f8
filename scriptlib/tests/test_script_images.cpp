// The scripts' images and texel access: reads outside the slots and images give 0 and writes
// there change nothing; pokes mark their slot once and UPDATEMEGAZOB clears the marks; buffers
// are checked against their storage; an image scaled into a slot keeps the nearest lower pixel;
// the deferred texture-table operation; the loaders hand over only images of the slot's size and
// kind, in the order they started, and FREE_IMAGES joins them.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "image/png.h"
#include "scene/zor.h"
#include "script/program.h"
#include "script/variable.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_images.h"
#include "scriptlib/tests/scriptruns.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {


// Texture slot 5 of 4 x 2 texels whose bytes count up from 0, bump slot 5 of 4 x 2 heights, and
// texture slot 6 in use without pixels; the marks cleared.
struct TextureSlots : testing::Test {
    void SetUp() override {
        ZOR& z = Scene;
        ActualScene = ActualTextureScene = &z;
        InfoTexture& t = z.Textures[5];
        t.used = 1;
        t.width = 4;
        t.height = 2;
        t.fullSize = 1;
        t.pixels = (unsigned char*)malloc(32);
        for (int i = 0; i < 32; i++) t.pixels[i] = (unsigned char)i;
        InfoTexture& b = z.Bumps[5];
        b.used = 1;
        b.width = 4;
        b.height = 2;
        b.pixels = (unsigned char*)malloc(8);
        for (int i = 0; i < 8; i++) b.pixels[i] = (unsigned char)(100 + i);
        InfoTexture& e = z.Textures[6];
        e.used = 1;
        e.width = 2;
        e.height = 2;
        e.fullSize = 1;
        for (int i = 0; i < SCENE_TEXTURES; i++) z.TextureUpdate[i] = z.BumpUpdate[i] = 0;
        INIT_IMAGES();
    }
    void TearDown() override {
        ZOR& z = Scene;
        for (int s : {0, 1, 5, 6}) {
            for (InfoTexture* t : {&z.Textures[s], &z.Bumps[s]}) {
                free(t->pixels);
                free(t->normalMap);
                *t = InfoTexture();
            }
        }
        for (int i = 0; i < SCENE_TEXTURES; i++) z.TextureUpdate[i] = z.BumpUpdate[i] = 0;
        FREE_IMAGES();
        OP_TEXTURES = -1;
    }
    int marks() {
        int n = 0;
        for (int i = 0; i < SCENE_TEXTURES; i++) n += Scene.TextureUpdate[i].load() + Scene.BumpUpdate[i].load();
        return n;
    }
};

}  // namespace

// Reads and writes at the edges of the slots: 0 and nothing written outside, the mark set once
// for however many writes.
TEST_F(TextureSlots, PeeksAndPokesStayInsideTheSlots) {
    const struct {
        const char* call;
        int value;
    } reads[] = {
        {"peekR(5, 0, 0)", 0},        {"peekG(5, 1, 0)", 5},       {"peekB(5, 3, 1)", 30},     {"peekA(5, 3, 1)", 31},
        {"peekR(5, -1, 0)", 0},       {"peekR(5, 4, 0)", 0},       {"peekR(5, 0, 2)", 0},      {"peekR(5, 0, -1)", 0},
        {"peekR(448, 0, 0)", 0},      {"peekR(-1, 0, 0)", 0},      {"peekR(7, 0, 0)", 0},      {"peekBump(5, 2, 1)", 106},
        {"peekBump(5, 4, 0)", 0},     {"peekBump(448, 0, 0)", 0},  {"getTextureX(5)", 4},      {"getTextureY(5)", 2},
        {"getTextureWidth(5)", 4},    {"getBumpY(5)", 2},          {"getTextureX(7)", 0},      {"getTextureX(9000)", 0},
        {"isTextureUsed(5)", 1},      {"isBumpUsed(6)", 0},        {"isTextureUsed(-3)", 0},   {"freeRessourceTexture(5)", 1},
        {"freeRessourceTexture(7)", 0},
    };
    ScriptLoopRuns runs;
    for (const auto& r : reads) {
        ASSERT_EQ(runs.run("int v;\n", std::string("v = ") + r.call + ";\n"), "") << r.call;
        EXPECT_EQ(runs.global("v").intValue, r.value) << r.call;
    }
    EXPECT_EQ(Scene.Textures[5].used, 1) << "freeRessourceTexture frees nothing";
    EXPECT_EQ(marks(), 0);
    // Writes outside change nothing and mark nothing.
    ASSERT_EQ(runs.run("", "pokeR(5, 4, 0, 9);\npokeR(5, -1, 0, 9);\npokeRGBA(448, 0, 0, 1, 2, 3, 4);\npokeBump(5, 0, 2, 9);\n"
                           "pokeR(7, 0, 0, 1);\n"),
              "");
    EXPECT_EQ(marks(), 0);
    for (int i = 0; i < 32; i++) ASSERT_EQ(Scene.Textures[5].pixels[i], i);
    // Writes inside: the low byte, the alpha kept by pokeRGB, one mark for the slot.
    ASSERT_EQ(runs.run("", "pokeR(5, 1, 1, 258);\npokeRGB(5, 0, 0, 7, 8, 9);\npokeA(5, 3, 0, 77);\npokeBump(5, 1, 0, 55);\n"), "");
    const unsigned char* p = Scene.Textures[5].pixels;
    EXPECT_EQ(p[20], 2);
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(p[2], 9);
    EXPECT_EQ(p[3], 3) << "pokeRGB keeps the alpha";
    EXPECT_EQ(p[15], 77);
    EXPECT_EQ(Scene.Bumps[5].pixels[1], 55);
    EXPECT_EQ(Scene.TextureUpdate[5].load(), 1);
    EXPECT_EQ(Scene.BumpUpdate[5].load(), 1);
    EXPECT_EQ(marks(), 2);
    UPDATEMEGAZOB();
    EXPECT_EQ(marks(), 0) << "the frame's step takes every mark";
    // A slot in use without pixels gets a zeroed buffer on its first write.
    ASSERT_EQ(runs.run("int a;\nint b;\n", "pokeRGB(6, 1, 1, 1, 2, 3);\na = peekA(6, 1, 1);\nb = peekR(6, 0, 0) + peekA(6, 0, 0);\n"), "");
    EXPECT_EQ(runs.global("a").intValue, 0);
    EXPECT_EQ(runs.global("b").intValue, 0);
}

// The buffers of floods and data copies are checked against the slot and the string's storage.
TEST_F(TextureSlots, BuffersAreCheckedAgainstTheirStorage) {
    ScriptLoopRuns runs;
    const std::string globals = "char big[64];\nchar small[16];\nint n;\n";
    // A short buffer and sizes other than the slot's write nothing.
    ASSERT_EQ(runs.run(globals, "floodTexture(5, \"small\", 4, 2);\nfloodTexture(5, \"big\", 2, 2);\nfloodBump(5, \"none\", 4, 2);\n"
                                "setDataTexture(5, \"small\", 4, 2);\ngetDataTexture(5, \"big\", 8, 8);\nsetDataTexture(6, \"big\", 2, 2);\n"),
              "");
    for (int i = 0; i < 32; i++) ASSERT_EQ(Scene.Textures[5].pixels[i], i);
    EXPECT_EQ(Scene.Textures[6].pixels, nullptr) << "a slot without pixels is not written";
    EXPECT_EQ(marks(), 0);
    // A buffer of the slot's size copies both ways; the flood marks, the data copy does not.
    ASSERT_EQ(runs.run(globals, "getDataTexture(5, \"big\", 4, 2);\nbig[0] = 'A';\nfloodTexture(5, \"big\", 4, 2);\n"
                                "getDataBump(5, \"small\", 4, 2);\nn = small[3];\n"),
              "");
    EXPECT_EQ(Scene.Textures[5].pixels[0], 'A');
    EXPECT_EQ(Scene.Textures[5].pixels[31], 31);
    EXPECT_EQ(runs.global("n").intValue, 103);
    EXPECT_EQ(Scene.TextureUpdate[5].load(), 1);
}

// An image scaled into a slot takes the nearest lower pixel: 2 x 2 into 4 x 4 gives blocks.
TEST_F(TextureSlots, AnImageScaledIntoASlot) {
    ZOR& z = Scene;
    InfoTexture& t = z.Textures[6];
    t.width = t.height = 4;
    IMAGE_DATAS& im = images[3];
    im.X = im.Y = 2;
    im.Grey = 0;
    im.data = (unsigned char*)malloc(16);
    for (int i = 0; i < 16; i++) im.data[i] = (unsigned char)(10 * (i / 4 + 1));
    ScriptLoopRuns runs;
    ASSERT_EQ(runs.run("", "floodTextureImage(6, 3);\nfloodBumpImage(5, 3);\nfloodTextureImage(6, 64);\n"), "");
    ASSERT_NE(t.pixels, nullptr);
    const int want[4][4] = {{10, 10, 20, 20}, {10, 10, 20, 20}, {30, 30, 40, 40}, {30, 30, 40, 40}};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(t.pixels[(y * 4 + x) * 4], want[y][x]) << x << " " << y;
    EXPECT_EQ(z.BumpUpdate[5].load(), 0) << "a colour image is no height map";
    EXPECT_EQ(z.TextureUpdate[6].load(), 1);
}

// Images read outside give 0; grey and colour pixels are told apart; an empty image copies
// nothing and a buffer too small for the image takes nothing; copyToImage makes a grey image.
TEST_F(TextureSlots, ImageReadsAndSizes) {
    ScriptLoopRuns runs;
    const std::string globals = "char buf[16];\nchar out[4];\nint v[9];\n";
    ASSERT_EQ(runs.run(globals, "buf[0] = 'a';\nbuf[5] = 'b';\ncopyToImage(2, \"buf\", 4, 2, 1);\nv[0] = typeImage(2);\n"
                                "v[1] = getImageGray(2, 1, 1);\nv[2] = getImageR(2, 0, 0);\nv[3] = getImageR(64, 0, 0);\n"
                                "v[4] = getImageR(-1, 0, 0);\nv[5] = getImageGray(2, 4, 0);\nv[6] = copyImage(9, \"out\");\n"
                                "v[7] = copyImage(2, \"out\");\nv[8] = copyImage(2, \"nothing\");\n"),
              "");
    const int want[9] = {0, 'b', 0, 0, 0, 0, 0, -1, -1};
    for (int k = 0; k < 9; k++) EXPECT_EQ(runs.global("v").intData[k], want[k]) << "v[" << k << "]";
    EXPECT_EQ(images[2].X, 4);
    EXPECT_EQ(images[2].Grey, 1);
}

// The deferred texture-table operation runs once and is reset: the two slots in use move down.
TEST_F(TextureSlots, TheDeferredTableOperationRunsOnce) {
    OP_TEXTURES = -666;
    UPDATEMEGAZOB();
    EXPECT_EQ(OP_TEXTURES, -1);
    EXPECT_EQ(Scene.Textures[0].used, 1);
    EXPECT_EQ(Scene.Textures[0].pixels[31], 31);
    EXPECT_EQ(Scene.Textures[1].used, 1);
    EXPECT_EQ(Scene.Textures[5].used, 0);
}

namespace {
std::string pngBytes(int w, int h, bool grey, unsigned char value) {
    IMAGE_DATAS im = {nullptr, w, h, 0, grey ? 1 : 0};
    std::string pixels((size_t)w * h * (grey ? 1 : 4), (char)value);
    for (size_t i = 3; !grey && i < pixels.size(); i += 4) pixels[i] = (char)255;
    im.data = (unsigned char*)pixels.data();
    char path[] = "/tmp/kestomar-images-XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    SAVE_PNG(path, &im, 2);
    FILE* f = fopen(path, "rb");
    std::string bytes;
    char chunk[4096];
    size_t n;
    while (f && (n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    if (f) fclose(f);
    unlink(path);
    return bytes;
}
}  // namespace

// Loads into slots from script strings: only an image of the slot's size and kind is handed over,
// the loads of one slot in the order they started; FREE_IMAGES joins what still runs.
TEST_F(TextureSlots, LoadersHandOverImagesOfTheSlotsSizeAndKind) {
    const std::string right = pngBytes(4, 2, false, 200), later = pngBytes(4, 2, false, 90), wrong = pngBytes(8, 8, false, 1),
                      grey = pngBytes(4, 2, true, 60);
    const std::string globals = "char a[" + std::to_string(right.size() + 1) + "];\nchar b[" + std::to_string(later.size() + 1) +
                                "];\nchar c[" + std::to_string(wrong.size() + 1) + "];\nchar g[" + std::to_string(grey.size() + 1) +
                                "];\nint v[6];\n";
    // The PNG bytes are put into the strings between the compile and the run.
    auto program = std::make_unique<Program>();
    InitTranslate();
    ASSERT_TRUE(CompileSceneScript(program.get(),
                                   ScriptWithLoop(globals, "v[0] = loadImageTextureMem(5, \"PNG\", \"c\", " + std::to_string(wrong.size()) +
                                                               ");\nv[1] = loadImageTextureMem(5, \"PNG\", \"a\", " + std::to_string(right.size()) +
                                                               ");\nv[2] = loadImageTextureMem(5, \"PNG\", \"b\", " + std::to_string(later.size()) +
                                                               ");\nv[3] = loadImageBumpMem(5, \"PNG\", \"a\", " + std::to_string(right.size()) +
                                                               ");\nv[4] = loadImageTextureMem(7, \"PNG\", \"a\", 10);\n"
                                                               "v[5] = loadImageTextureMem(5, \"PNG\", \"none\", 10);\n"))
                    .empty());
    Program& p = *program;
    const auto text = [&](const char* name) { return p.globals[p.FindGlobal(name)].text; };
    std::memcpy(text("a"), right.data(), right.size());
    std::memcpy(text("b"), later.data(), later.size());
    std::memcpy(text("c"), wrong.data(), wrong.size());
    std::memcpy(text("g"), grey.data(), grey.size());
    testing::internal::CaptureStdout();
    RunSceneScript(&p, 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(TakeScriptError(), "");
    const int* v = p.globals[p.FindGlobal("v")].intData;
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[4], 0) << "a slot not in use starts nothing";
    EXPECT_EQ(v[5], -1) << "a missing variable";
    // The run's stop joined the loaders; the frame's step hands the results over.
    FREE_IMAGES();
    EXPECT_EQ(ScriptImageLoadsPending(), 0);
    EXPECT_EQ(Scene.Textures[5].pixels[0], 90) << "the last load started wins; the 8 x 8 image was dropped";
    EXPECT_EQ(Scene.Textures[5].pixels[3], 255);
    EXPECT_EQ(Scene.TextureUpdate[5].load(), 1);
    EXPECT_EQ(Scene.BumpUpdate[5].load(), 0) << "a colour image is no height map";
    EXPECT_EQ(Scene.Bumps[5].normalMap, nullptr);
}
