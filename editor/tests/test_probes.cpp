// The probe captures: the face table, the tile copy with its mirroring, the 180-degree turn, the
// probe and reflection textures (new slots, overwritten slots, no free slot, the dumps) and the
// state every capture puts back. The scene draws one fog layer (white at 0.15 over black) while a
// probe renders, so every captured tile is grey and the cells beside the cross stay zero.
#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/probes.h"
#include "editor/renderscene.h"
#include "editor/tests/capturestate.h"
#include "editor/tests/memoryscene.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "scriptlib/fogvars.h"
#include "scriptlib/probecross.h"
#include "softrender/raytrace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int CAPTURE = PROBE_SURFACE - SURFACE_SECONDARY;

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

struct Probes : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        Scene.RenderDevice = &Render;
        ActualTextureScene = &Scene;
        savedFocal = Render.Focal;
        savedCamera = Camera;
        savedTarget = Target;
        std::vector<unsigned char> plain(16 * 16 * 4, 255);
        Render.CreateTexture(77, 16, 16, plain.data(), 16, 16, 0);
        FOG_nt = 77;
        FOG_set = 1;
        BROUILLARD_NB = 0;  // the background layer alone
        std::snprintf(folder, sizeof folder, "/tmp/kestomar-probes-XXXXXX");
        ASSERT_NE(mkdtemp(folder), nullptr);
        std::snprintf(savedPath, sizeof savedPath, "%s", ExecutablePath);
        std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", folder);
        Surface(32, 32);
    }
    void TearDown() override {
        for (const char* f : {"probe_polaris.png", "probe_crux.png", "probe_relfection.png"})
            unlink((std::string(folder) + "/" + f).c_str());
        rmdir(folder);
        std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", savedPath);
        for (int s = 0; s < SCENE_TEXTURES; s++)
            if (Scene.Textures[s].used) Scene.EraseTexture(s);
        Render.cleanRenderTexture(CAPTURE);
        Render.FreeTexture(77);
        FOG_set = 0;
        FOG_nt = 0;
        BROUILLARD_NB = 20;
        retina = 1;
        ROLL = 0;
        Render.Focal = savedFocal;
        Camera = savedCamera;
        Target = savedTarget;
        memoryscene::Clear();
        GLTest::TearDown();
    }
    static void Surface(int w, int h) {
        Render.cleanRenderTexture(CAPTURE);
        ASSERT_TRUE(Render.setupRenderTexture(CAPTURE, w, h));
    }
    std::string Dumped(const char* name) const { return std::string(folder) + "/" + name; }
    char folder[64], savedPath[1024];
    float savedFocal = 0;
    CVector savedCamera, savedTarget;
};

TEST(ProbeTiles, FaceTableMirroringAndTurn) {
    const struct {
        int face, column, row, mx, my;
        CVector direction;
    } faces[] = {{0, 1, 1, 0, 0, {0, 0, 1}}, {1, 1, 3, 1, 1, {0, 0, -1}}, {2, 2, 1, 0, 0, {1, 0, 0}},
                 {3, 0, 1, 0, 0, {-1, 0, 0}}, {4, 1, 2, 0, 0, {0, 1, 0}}, {5, 1, 0, 0, 0, {0, -1, 0}}};
    for (const auto& f : faces) {
        SCOPED_TRACE(f.face);
        CMatrix view;
        int c, r, mx, my;
        CVector camera, target;
        ProbeParams(vmake(1, 2, 3), &view, f.face, &c, &r, &mx, &my, &camera, &target);
        EXPECT_EQ(c, f.column);
        EXPECT_EQ(r, f.row);
        EXPECT_EQ(mx, f.mx);
        EXPECT_EQ(my, f.my);
        EXPECT_EQ(target.x - camera.x, f.direction.x);
        EXPECT_EQ(target.y - camera.y, f.direction.y);
        EXPECT_EQ(target.z - camera.z, f.direction.z);
    }
    // A 2 x 2 capture (pixel k has red k + 1) into tile (1, 3), mirrored both ways, and into
    // (2, 1) as it is; alpha 255, every other byte of the cross zero.
    size_probic = 2;
    std::vector<unsigned char> cross(6 * 8 * 4, 0);
    probic = {cross.data(), 6, 8, 0, 0};
    for (int mirrored : {1, 0}) {
        unsigned char* px = (unsigned char*)std::calloc(16, 1);
        for (int k = 0; k < 4; k++) px[4 * k] = (unsigned char)(k + 1), px[4 * k + 3] = 7;
        setDataToProbe(px, mirrored ? 1 : 2, mirrored ? 3 : 1, mirrored, mirrored);
    }
    auto at = [&](int x, int y) { return cross.data() + 4 * (y * 6 + x); };
    EXPECT_EQ(*at(2, 6), 4);  // bottom tile: source (1, 1) at its top left
    EXPECT_EQ(*at(3, 6), 3);
    EXPECT_EQ(*at(2, 7), 2);
    EXPECT_EQ(*at(3, 7), 1);
    EXPECT_EQ(*at(4, 2), 1);
    EXPECT_EQ(*at(5, 3), 4);
    int nonzero = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 6; x++) {
            const bool tile = (x / 2 == 1 && y / 2 == 3) || (x / 2 == 2 && y / 2 == 1);
            if (tile) {
                EXPECT_EQ(at(x, y)[3], 255);
            } else {
                for (int c = 0; c < 4; c++) nonzero += at(x, y)[c] != 0;
            }
        }
    EXPECT_EQ(nonzero, 0);
    probic = {nullptr, 0, 0, 0, 0};
    // The turn: (row k, column i) to (size-1-k, size-1-i), colour bytes only, alpha 255.
    char* img = (char*)std::malloc(16);
    for (int k = 0; k < 16; k++) img[k] = (char)(k + 10);
    char* t = flippy(img, 2);
    const int want[16] = {22, 23, 24, -1, 18, 19, 20, -1, 14, 15, 16, -1, 10, 11, 12, -1};
    for (int k = 0; k < 16; k++) EXPECT_EQ((int)(unsigned char)t[k], want[k] < 0 ? 255 : want[k]) << k;
    std::free(t);
}

// Every capture puts back the drawing surface, view, focal length, screen scale, Camera, Target
// and ROLL, and leaves tagprobe clear; a new probe texture is 2,048 x 2,048 whatever the
// surface; the cross holds grey tiles at alpha 255 and zero cells beside them.
TEST_F(Probes, NewTexturesAndTheStateTheyPutBack) {
    struct Case {
        const char* name;
        int w, h;
        bool reflection;
    } cases[] = {{"probe, square surface", 32, 32, false},
                 {"probe, surface wider than tall: tiles of its height", 40, 24, false},
                 {"reflection", 32, 32, false}};
    cases[2].reflection = true;
    // The cross a script made and kept (initProbe) is freed by the first capture (a leak before).
    probic = {(unsigned char*)std::calloc(48 * 4 * 4, 1), 12, 16, 0, 0};
    size_probic = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface(c.w, c.h);
        CaptureStateCheck state;
        state.Set();
        IMAGE_DATAS cross = {nullptr, 0, 0, 0, 0};
        const int slot = c.reflection ? CreateNewTextureReflection(-1, vmake(0, 0, 0), vmake(1, 0, 0), nullptr, 0)
                                      : CreateNewTextureProbe(-1, vmake(0, 0, 0), nullptr, 0, &cross);
        ASSERT_GE(slot, 0);
        state.ExpectPutBack();
        const InfoTexture& t = Scene.Textures[slot];
        EXPECT_EQ(t.width, c.reflection ? c.w : 2048);
        EXPECT_EQ(t.height, c.reflection ? c.h : 2048);
        EXPECT_EQ(Scene.TextureUpdate[slot].load(), 1);
        if (c.reflection) continue;
        const int n = std::min(c.w, c.h);
        ASSERT_EQ(cross.X, 3 * n);
        ASSERT_EQ(cross.Y, 4 * n);
        int wrong = 0;
        for (int y = 0; y < cross.Y; y++)
            for (int x = 0; x < cross.X; x++) {
                const unsigned char* p = cross.data + 4 * ((size_t)y * cross.X + x);
                const bool tile = x / n == 1 || y / n == 1;
                wrong += tile ? p[3] != 255 || p[0] < 20 : p[0] || p[1] || p[2] || p[3];
            }
        EXPECT_EQ(wrong, 0);
        std::free(cross.data);
        EXPECT_EQ(probic.data, nullptr);
    }
    EXPECT_FALSE(exists(Dumped("probe_polaris.png")));
    EXPECT_FALSE(exists(Dumped("probe_relfection.png")));
}

// Overwritten slots keep their sizes (a slot taller than wide gets the square map's rows only)
// and are marked for upload, with no file written; dump 1 writes the three names; with every slot
// in use nothing is made and the answer is -1.
TEST_F(Probes, OverwrittenSlotsDumpsAndNoFreeSlot) {
    std::vector<unsigned char> px(64 * 32 * 4, 9);
    const int sizes[2][2] = {{64, 32}, {32, 64}};
    for (const int* size : sizes) {
        for (bool reflection : {false, true}) {
            SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + (reflection ? " reflection" : " probe"));
            Scene.InitTexture(3, px.data(), size[0], size[1]);
            Scene.TextureUpdate[3] = 0;
            const int slot = reflection ? CreateNewTextureReflection(3, vmake(0, 0, 0), vmake(0, 0, 1), nullptr, 1)
                                        : CreateNewTextureProbe(3, vmake(0, 0, 0), nullptr, 1);
            EXPECT_EQ(slot, 3);
            EXPECT_EQ(Scene.Textures[3].width, size[0]);
            EXPECT_EQ(Scene.Textures[3].height, size[1]);
            EXPECT_EQ(Scene.TextureUpdate[3].load(), 1);
            EXPECT_NE(Scene.Textures[3].pixels[3], 9);  // written over
        }
    }
    EXPECT_FALSE(exists(Dumped("probe_polaris.png")));
    EXPECT_FALSE(exists(Dumped("probe_relfection.png")));
    EXPECT_GE(CreateNewTextureProbe(-1, vmake(0, 0, 0), nullptr, 1), 0);
    EXPECT_TRUE(exists(Dumped("probe_polaris.png")));
    EXPECT_TRUE(exists(Dumped("probe_crux.png")));
    EXPECT_GE(CreateNewTextureReflection(-1, vmake(0, 0, 0), vmake(0, 0, 1), nullptr, 1), 0);
    EXPECT_TRUE(exists(Dumped("probe_relfection.png")));
    // Every slot in use.
    std::vector<uint8_t> used(SCENE_TEXTURES);
    for (int s = 0; s < SCENE_TEXTURES; s++) used[s] = Scene.Textures[s].used, Scene.Textures[s].used = 1;
    retina = 2;
    EXPECT_EQ(CreateNewTextureProbe(-1, vmake(0, 0, 0), nullptr, 0), -1);
    EXPECT_EQ(CreateNewTextureReflection(-1, vmake(0, 0, 0), vmake(0, 0, 1), nullptr, 0), -1);
    EXPECT_EQ(retina, 2.0f);
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = used[s];
    // A slot with no picture is refused alike.
    EXPECT_EQ(CreateNewTextureProbe(200, vmake(0, 0, 0), nullptr, 0), -1);
}

}  // namespace
