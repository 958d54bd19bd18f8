// Editor modules played beside the edited scene: a module's OPEN, LOOP and CLOSE on its own scene
// (and CLOSE reaching the edited one), the edited scene's camera and shadow methods put back, the
// refusals (a second module, the animation playing, a file that is no scene, a script too long
// for the module buffer or one that does not compile), a module without a script, the zoom floor,
// the textures of its own against shared ones, the spot texture's pixels, and the frame function
// playing the module, drawing its black band and stopping it on load_another_zor = 777.
#include "editor/modulescene.h"

// The script reader names a member TEST, which is gtest's macro here.
#pragma push_macro("TEST")
#undef TEST
#include "script/program.h"
#pragma pop_macro("TEST")

#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/layout.h"
#include "editor/rendu.h"
#include "editor/tests/memoryscene.h"
#include "platform/headless/gltest.h"
#include "platform/shell/clock.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "render/textures.h"
#include "scene/scenefile.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "script/variable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace memoryscene;

namespace {

double fakeNow = 0;
double fakeClock() { return fakeNow; }

// OPEN tags the module's object 42, each LOOP 100 + its frame count, CLOSE tags the edited
// scene's object 7 (scene -1 is the edited scene).
const char* const TOOL_SCRIPT =
    "int frames;\n"
    "void OPEN()\n{\nframes = 0;\nsetTagWorld(0, 42);\n}\n"
    "void LOOP()\n{\nframes = frames + 1;\nsetTagWorld(0, 100 + frames);\n}\n"
    "void CLOSE()\n{\nsceneSet(-1);\nsetTagWorld(0, 7);\n}\n";

struct ModuleTest : GLTest {
    std::string dir;
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        WX = RENDERX = WIDTH;
        WY = RENDERY = HEIGHT;
        RendringInProgress = 0;
        FrameClock = fakeClock;
        fakeNow = 10.0;
        TimeInit();
        dir = "modulescene_" + std::to_string(getpid());
        ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()), 0);
        ANIM = 0;
        load_another_zor = 0;
        str_Attention[0] = 0;
        Clear();
        World(Box(vmake(0, 0, 0), 1, "edited"));
        Scene.WorldTags[0] = 1;
        // The editor's white texture, which the band is drawn with.
        if (!Render.OwnTextures->is(1023)) {
            const std::vector<unsigned char> white(32 * 32 * 4, 255);
            Render.SetTextureContainer(Render.OwnTextures);
            Render.CreateTexture(1023, 32, white.data(), 32, 0);
        }
    }
    void TearDown() override {
        if (SCENEMODULE) StopZORModule();
        Clear();
        FrameClock = getRealTime;
        (void)!std::system(("rm -rf " + dir).c_str());
        GLTest::TearDown();
    }
    // A module scene file of one world object with `script` (none: no script); the edited
    // scene's objects and script are kept aside meanwhile.
    std::string module(const char* file, const char* script) {
        const std::string path = dir + "/" + file;
        CObject3D* kept = Scene.WorldObjects[0];
        const int keptCount = Scene.NbWorldObjects;
        char* keptScript = Scene.ScriptTexts[0];
        Scene.NbWorldObjects = 0;
        World(Box(vmake(0, 0, 0), 1, "tool"));
        Scene.ScriptTexts[0] = script ? strdup(script) : nullptr;
        EXPECT_TRUE(Scene.Save(path.c_str(), false, 0, false, SCENE_SAVE_RAW_RECORDS));
        std::free(Scene.ScriptTexts[0]);
        Scene.ScriptTexts[0] = keptScript;
        FreeObject(Scene.WorldObjects[0]);
        Scene.WorldObjects[0] = kept;
        Scene.NbWorldObjects = keptCount;
        return path;
    }
    static int global(const char* name) {
        Program* p = SCENEMODULE->Program;
        const int k = p->FindGlobal(name);
        return k < 0 ? -1 : p->globals[k].intValue;
    }
};

TEST_F(ModuleTest, RunsBesideTheEditedSceneAndPutsItsCameraBack) {
    const std::string path = module("tool.zor", TOOL_SCRIPT);
    Scene.ViewAngleA = 300;
    Scene.ViewAngleB = -50;
    Scene.ViewDistance = 22.0f;
    Scene.shadowMethod = Scene.shadowMethodInterior = Scene.shadowMethodDynamic = 1;
    CTextureAPIContainer* own = Render.OwnTextures;
    present = 0.7f;
    LoadZORModule("Tool", path.c_str(), 0);
    ASSERT_NE(SCENEMODULE, nullptr) << str_Attention;
    ZOR* z = SCENEMODULE->Scene;
    EXPECT_STREQ(module_name, "Tool Module");
    EXPECT_EQ(present, 0.0f);
    EXPECT_EQ(scenerendering, 1);
    EXPECT_EQ(Scene.shadowMethod, z->shadowMethod);
    EXPECT_EQ(Scene.shadowMethodDynamic, z->shadowMethod);
    EXPECT_EQ(z->WorldTags[0], 42);  // OPEN ran on the module's scene
    EXPECT_EQ(Scene.WorldTags[0], 1);
    EXPECT_EQ(z->ViewDistance, 15.0f);
    EXPECT_EQ(ActualScene, &Scene);
    EXPECT_EQ(Render.Textures, own);  // the device's own containers between frames
    EXPECT_NE(SCENEMODULE->TextureContainer, own);
    // Its own spot and white textures.
    EXPECT_TRUE(SCENEMODULE->TextureContainer->is(1022));
    EXPECT_TRUE(SCENEMODULE->TextureContainer->is(1023));
    for (int f = 1; f <= 3; f++) PlayZORModule();
    EXPECT_EQ(global("frames"), 3);
    EXPECT_EQ(z->WorldTags[0], 103);
    EXPECT_EQ(ActualScene, &Scene);
    EXPECT_EQ(Render.Textures, own);
    // The module's own orbit at zoom 15 round the origin.
    const float a = z->ViewAngleA * 6.2831853f / 4096, b = z->ViewAngleB * 6.2831853f / 4096;
    EXPECT_NEAR(Camera.x, std::sin(a) * std::cos(b) * 15, 1e-3f);
    EXPECT_NEAR(Camera.y, std::sin(b) * 15, 1e-3f);
    EXPECT_NEAR(Camera.z, std::cos(a) * std::cos(b) * 15, 1e-3f);
    EXPECT_EQ(Target.x, 0.0f);
    // The edited scene's camera moved meanwhile comes back with the stop, as its methods do.
    Scene.ViewAngleA = 5;
    Scene.ViewDistance = 3.0f;
    RELOAD_TEXTUREWINDOW = -1;
    StopZORModule();
    EXPECT_EQ(SCENEMODULE, nullptr);
    EXPECT_EQ(Scene.WorldTags[0], 7);  // CLOSE ran
    EXPECT_EQ(Scene.ViewAngleA, 300);
    EXPECT_EQ(Scene.ViewAngleB, -50);
    EXPECT_EQ(Scene.ViewDistance, 22.0f);
    EXPECT_EQ(Scene.shadowMethod, 1);
    EXPECT_EQ(Scene.shadowMethodInterior, 1);
    EXPECT_EQ(RELOAD_TEXTUREWINDOW, 1);
    RELOAD_TEXTUREWINDOW = 0;
    EXPECT_EQ(ActualScene, &Scene);
    EXPECT_EQ(Render.Textures, own);
    Scene.shadowMethod = Scene.shadowMethodInterior = Scene.shadowMethodDynamic = 0;
}

TEST_F(ModuleTest, RefusalsLeaveEverythingAsItWas) {
    const std::string tool = module("tool.zor", TOOL_SCRIPT);
    std::string body;
    while (body.size() < (size_t)MODULE_SCRIPT_BUFFER) body += "// " + std::string(60, 'x') + "\n";
    const std::string entries = "void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n";
    // The wrapped text fills the buffer exactly at 131,066 characters of script.
    const size_t room = (size_t)MODULE_SCRIPT_BUFFER - 6;
    const std::string fits = entries + body.substr(0, room - entries.size());
    const std::string over = entries + body.substr(0, room + 1 - entries.size());
    ASSERT_EQ(fits.size(), room);
    const std::string longest = module("longest.zor", fits.c_str());
    const std::string tooLong = module("toolong.zor", over.c_str());
    const std::string broken = module("broken.zor", "void OPEN()\n{\nundefinedThing(;\n}\nvoid LOOP()\n{\n}\n");
    const std::string notScene = dir + "/notes.zor";
    FILE* f = std::fopen(notScene.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a scene at all", f);
    std::fclose(f);
    CTextureAPIContainer* own = Render.OwnTextures;
    const struct {
        const char* what;
        std::string path;
        int anim;
        const char* message;  // the start of the message shown
    } cases[] = {
        {"animation playing", tool, 1, "Modules can not be loaded in this render mode."},
        {"too long", tooLong, 0, "The module script is too long: 131067 bytes (at most 131066)."},
        {"does not compile", broken, 0, "The module script does not compile: "},
        {"no scene", notScene, 0, "The module \"M\" could not be loaded: "},
        {"missing", dir + "/absent.zor", 0, "The module \"M\" could not be loaded: "},
    };
    for (const auto& c : cases) {
        str_Attention[0] = 0;
        ANIM = c.anim;
        LoadZORModule("M", c.path.c_str(), 0);
        ANIM = 0;
        EXPECT_EQ(SCENEMODULE, nullptr) << c.what;
        EXPECT_EQ(std::string(str_Attention).rfind(c.message, 0), 0u) << c.what << ": " << str_Attention;
        EXPECT_EQ(ActualScene, &Scene) << c.what;
        EXPECT_EQ(Render.Textures, own) << c.what;
    }
    // The longest script that fits loads; a second module is refused while it plays.
    str_Attention[0] = 0;
    LoadZORModule("Longest", longest.c_str(), 0);
    ASSERT_NE(SCENEMODULE, nullptr) << str_Attention;
    SecondaryScene* playing = SCENEMODULE;
    LoadZORModule("Tool", tool.c_str(), 0);
    EXPECT_STREQ(str_Attention, "Only one module can be loaded at a time.");
    EXPECT_EQ(SCENEMODULE, playing);
    EXPECT_STREQ(module_name, "Longest Module");
    StopZORModule();
}

TEST_F(ModuleTest, WithoutScriptSharedTexturesAndTheZoomFloor) {
    const std::string plain = module("plain.zor", nullptr);
    CTextureAPIContainer* own = Render.OwnTextures;
    const bool spot = own->is(1022), white = own->is(1023);
    LoadZORModule("Plain", plain.c_str(), 1);
    ASSERT_NE(SCENEMODULE, nullptr) << str_Attention;
    EXPECT_EQ(SCENEMODULE->Program, nullptr);
    EXPECT_EQ(SCENEMODULE->TextureContainer, own);  // the current tab's (the device's here)
    EXPECT_EQ(own->is(1022), spot);
    EXPECT_EQ(own->is(1023), white);
    ZOR* z = SCENEMODULE->Scene;
    z->ViewDistance = 0.2f;
    for (int f = 0; f < 2; f++) {
        PlayZORModule();
        EXPECT_EQ(z->ViewDistance, 0.5f) << f;
    }
    EXPECT_NEAR(std::sqrt(Camera.x * Camera.x + Camera.y * Camera.y + Camera.z * Camera.z), 0.5f, 1e-4f);
    StopZORModule();
    EXPECT_EQ(SCENEMODULE, nullptr);
    // Shared textures are neither made nor freed.
    EXPECT_EQ(own->is(1022), spot);
    EXPECT_EQ(own->is(1023), white);
}

TEST(ModuleSpot, WhiteAtItsCentreClearFromSixtyFourOn) {
    std::vector<unsigned char> rgba(128 * 128 * 4);
    ModuleSpotPixels(rgba.data());
    const struct {
        int column, row;
        unsigned char grey, alpha;
    } cases[] = {
        {64, 64, 255, 255},  // the centre
        {96, 64, 127, 63},   // half way: v 0.5, alpha 0.25
        {0, 64, 0, 0},       // a distance of 64
        {64, 0, 0, 0},
        {127, 64, 3, 0},     // 63 away: v 1/64
        {0, 0, 0, 0},        // beyond 64
        {127, 127, 0, 0},
    };
    for (const auto& c : cases) {
        const unsigned char* p = &rgba[((size_t)c.row * 128 + c.column) * 4];
        EXPECT_EQ(p[0], c.grey) << c.column << "," << c.row;
        EXPECT_EQ(p[1], c.grey) << c.column << "," << c.row;
        EXPECT_EQ(p[2], c.grey) << c.column << "," << c.row;
        EXPECT_EQ(p[3], c.alpha) << c.column << "," << c.row;
    }
}

TEST_F(ModuleTest, FramePlaysTheModuleUnderItsBandAndStopsOnRequest) {
    const std::string path = module("tool.zor", TOOL_SCRIPT);
    LoadZORModule("Tool", path.c_str(), 0);
    ASSERT_NE(SCENEMODULE, nullptr) << str_Attention;
    ZOR* z = SCENEMODULE->Scene;
    LEVELEDIT_TIME_DT = 1.0f;
    for (int f = 0; f < 50; f++) {
        fakeNow += 1.0 / 60.0;
        Rendu();
    }
    EXPECT_EQ(global("frames"), 50);
    EXPECT_EQ(z->WorldTags[0], 150);
    EXPECT_EQ(present, 1.0f);  // 0.025 a frame, held at 1
    // The band across the bottom rows in color_window: black, or white once getColorWindow ran.
    // The module frame draws the panel column over its right side, and the column (290 pixels)
    // is wider than this window: it is hidden here so that the whole band shows.
    const int band = HEIGHT / 45;
    const CRGBA kept = color_window;
    const int column = TOGGLE_SHOWRIGHTWINDOW;
    TOGGLE_SHOWRIGHTWINDOW = 0;
    for (bool whiteBand : {false, true}) {
        if (whiteBand) getColorWindow();
        fakeNow += 1.0 / 60.0;
        Rendu();
        const std::vector<unsigned char> bottom = gltest_read_rgba(0, 0, WIDTH, band);
        int matching = 0;
        for (size_t k = 0; k + 3 < bottom.size(); k += 4)
            matching += bottom[k] == (whiteBand ? 255 : 0) && bottom[k + 1] == bottom[k] && bottom[k + 2] == bottom[k];
        EXPECT_GT(matching, WIDTH * band * 3 / 4) << whiteBand;
    }
    color_window = kept;
    TOGGLE_SHOWRIGHTWINDOW = column;
    EXPECT_EQ(kept.r + kept.g + kept.b, 0.0f);  // black from start-up
    // The script's request: the next frame stops the module and clears it.
    load_another_zor = 777;
    fakeNow += 1.0 / 60.0;
    Rendu();
    EXPECT_EQ(SCENEMODULE, nullptr);
    EXPECT_EQ(load_another_zor, 0);
    EXPECT_EQ(Scene.WorldTags[0], 7);
}

}  // namespace
