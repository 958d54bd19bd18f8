// The scene drawn for scripts and probes: the camera resolved from its attachments, the fog layers
// by count and mode, the glow render that puts the far distance and the ambient light back, the
// draw flags, the catch-up step, the single-eye render's eye matrix.
#include "gui/toolkit.h"
#include "editor/renderscene.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/init.h"
#include "editor/tests/memoryscene.h"
#include "editor/vertexbuffers.h"
#include "editor/viewframe.h"
#include "editor/viewphases.h"
#include "effects/builtins.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "scriptlib/script_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace memoryscene;

namespace {

void expectVector(CVector a, CVector b, const char* what) {
    EXPECT_FLOAT_EQ(a.x, b.x) << what;
    EXPECT_FLOAT_EQ(a.y, b.y) << what;
    EXPECT_FLOAT_EQ(a.z, b.z) << what;
}

TEST(SceneCamera, ResolvedFromItsAttachments) {
    ZOR& z = Scene;
    World(Box(vmake(0, 0, 0)));
    Added(Box(vmake(5, 0, 0)));
    Added(Box(vmake(0, 7, 0)));
    z.Clones[0].Position = vmake(1, 2, 3);
    z.SceneCamera = vmake(9, 9, 9);
    z.SceneTarget = vmake(8, 8, 8);
    zobie = vmake(0, 0, 10);
    zobie2 = vmake(4, 4, 4);
    const CVector eye = vmake(-1, -1, -1), aim = vmake(-2, -2, -2);
    const struct {
        const char* name;
        int tag, attachCamera, attachTarget, zobios, current;
        bool singleEye;
        CVector camera, target;
    } cases[] = {
        {"free", 0, -1, -1, 0, -1, false, eye, aim},
        {"scene camera ignores attachments and ZOBIOS", 666, 0, 1, 1, -1, false, vmake(9, 9, 9), vmake(8, 8, 8)},
        {"camera on added 0, target on added 1", 0, 0, 1, 0, -1, false, vmake(5, 0, 0), vmake(0, 7, 0)},
        {"target -2: clone 0, camera behind it", 0, -1, -2, 0, -1, false, vmake(1, 2, 13), vmake(1, 2, 3)},
        {"target -1 changes nothing", 0, -1, -1, 0, -1, false, eye, aim},
        {"indices past the count are ignored", 0, 2, 5, 0, -1, false, eye, aim},
        {"a clone past the table is ignored", 0, -1, -2 - SCENE_CLONES, 0, -1, false, eye, aim},
        {"fixed focus", 0, -1, -1, 1, -1, false, vmake(4, 4, 14), vmake(4, 4, 4)},
        {"camera follows the target", 1, -1, 1, 0, -1, false, vmake(0, 7, 10), vmake(0, 7, 0)},
        {"single eye aims at the current added object", 0, -1, -1, 0, 0, true, eye, vmake(5, 0, 0)},
        {"the main view does not", 0, -1, -1, 0, 0, false, eye, aim},
    };
    for (const auto& c : cases) {
        Camera = eye;
        Target = aim;
        TAG_CAMERA = c.tag;
        TAG_ATTACH_CAMERA = c.attachCamera;
        TAG_ATTACH_TARGET = c.attachTarget;
        ZOBIOS = c.zobios;
        z.CurrentWorldObject = c.current;
        ResolveCameraTarget(Scene, c.singleEye, false);
        expectVector(Camera, c.camera, c.name);
        expectVector(Target, c.target, c.name);
        expectVector(TMP_Camera, c.camera, c.name);
    }
    TAG_CAMERA = ZOBIOS = 0;
    TAG_ATTACH_CAMERA = TAG_ATTACH_TARGET = -1;
    z.CurrentWorldObject = -1;
    Clear();
}

struct SceneRender : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        Scene.RenderDevice = &Render;
        Scene.RenderMode = 0;
        RENDERX = WIDTH;
        RENDERY = HEIGHT;
        ANIM = 0;
        tagprobe = 0;
        Render.NumberOfLights = 0;
        Look(vmake(0, 0, 10), vmake(0, 0, 0));
        ClearStandInLog();
    }
    void TearDown() override {
        Clear();
        ANIM = 0;
        FOG_set = 0;
        BROUILLARD_NB = 20;
        Scene.RenderMode = 0;
        GLTest::TearDown();
    }
};

// Each fog layer is white at 0.15 opacity over the whole surface: n of them over black leave
// 1 - 0.85^n of white.
TEST_F(SceneRender, FogLayersByCountAndMode) {
    const struct {
        const char* name;
        int fog, layers, anim, probe;
        bool full;
        int drawn;
    } cases[] = {
        // The background layer, then the layers far to near.
        {"two layers", 1, 2, 1, 0, true, 3},
        {"BROUILLARD_NB 0: no layer", 1, 0, 1, 0, true, 1},
        {"FOG_set 2", 2, 1, 1, 0, true, 2},
        {"FOG_set 3: states only", 3, 2, 1, 0, true, 0},
        {"editing", 1, 2, 0, 0, true, 0},
        {"a probe counts as playing", 1, 1, 0, 1, true, 2},
        {"the glow render has the background layer only", 1, 2, 1, 0, false, 1},
    };
    FOG_zfar1 = 0;
    FOG_zfar2 = 50;
    std::vector<unsigned char> plain(16 * 16 * 4, 255);
    Render.CreateTexture(77, 16, 16, plain.data(), 16, 16, 0);
    FOG_nt = 77;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FOG_set = c.fog;
        BROUILLARD_NB = c.layers;
        ANIM = c.anim;
        tagprobe = (uint8_t)c.probe;
        EXPECT_TRUE(Render.BEGIN());
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        RenderScene(c.full);
        Render.Flush();
        const std::vector<unsigned char> px = gltest_read_rgba(0, 0, WIDTH, HEIGHT);
        Render.END();
        const float grey = 255.0f * (1.0f - std::pow(0.85f, (float)c.drawn));
        EXPECT_NEAR(px[4 * (HEIGHT / 2 * WIDTH + WIDTH / 2)], grey, 3.0f);
    }
    tagprobe = 0;
    FOG_nt = 0;
}

// Before the lighting is computed (the editor's view mode) the scene pass of probes and poses
// and a script's glow pass draw nothing of the scene and leave the objects' draw flags as they
// were; a script's full pass (its own frame's renderDrawScene(1)) draws the edited scene's objects
// as the editor's view draws them.
TEST_F(SceneRender, BeforeTheLightingOnlyAScriptsFullPassDrawsAsTheView) {
    World(Box(vmake(0, 0, 0)));
    UpdateSceneVertexBuffers();
    const struct {
        const char* name;
        bool script, full;
        int probe;
        bool drawn;
    } cases[] = {{"a probe", false, true, 1, false},
                 {"the plain pass", false, true, 0, false},
                 {"a script's glow pass", true, false, 0, false},
                 {"a script's full pass", true, true, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene.WorldObjects[0]->Status5 = 0;
        tagprobe = (uint8_t)c.probe;
        EXPECT_TRUE(Render.BEGIN());
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        if (c.script) ScriptRenderScene(c.full);
        else RenderScene(c.full);
        Render.Flush();
        const std::vector<unsigned char> px = gltest_read_rgba(0, 0, WIDTH, HEIGHT);
        Render.END();
        const unsigned char* middle = &px[4 * (HEIGHT / 2 * WIDTH + WIDTH / 2)];
        EXPECT_EQ(middle[0] + middle[1] + middle[2] > 30, c.drawn) << (int)middle[0] << " " << (int)middle[1] << " " << (int)middle[2];
        if (!c.drawn) {
            EXPECT_EQ(Scene.WorldObjects[0]->Status5, 0);
        }
    }
    tagprobe = 0;
}

TEST_F(SceneRender, GlowRenderPutsTheFarDistanceAndAmbientBack) {
    if (!Scene.EffectSlots[effect_AMBIENT]) Scene.shaders_init();
    World(Box(vmake(0, 0, 0)));
    Scene.WorldObjects[0]->Status = 2;
    Scene.WorldSmoothing[0] = 1;
    UpdateSceneVertexBuffers();
    Scene.RenderMode = 1;
    Scene.Ambient.Init(0.2f, 0.4f, 0.6f);
    for (int anim : {0, 1}) {
        ANIM = anim;
        Scene.ZFar = Scene.ZFar3 = 500;
        EXPECT_TRUE(Render.BEGIN());
        Render.ClearVideoAndZBuffer();
        RenderScene(false);
        Render.END();
        // Editing sets the far distances to 10,000 first; playing keeps the script's.
        EXPECT_EQ(Scene.ZFar, anim ? 500.0f : 10000.0f) << anim;
        EXPECT_EQ(Scene.Ambient.r, 0.2f);
        EXPECT_EQ(Scene.Ambient.g, 0.4f);
        EXPECT_EQ(Scene.Ambient.b, 0.6f);
        EXPECT_EQ(Scene.WorldObjects[0]->Status5, 1);
        EXPECT_EQ(Scene.DrawingStarted, anim);  // a played frame marks that it drew the scene
        ClearStandInLog();
    }
    // While playing a posed object (temporary nodes) is not drawn and not pickable after.
    Scene.NbNodes[0] = 3;
    EXPECT_TRUE(Render.BEGIN());
    RenderScene(true);
    Render.END();
    EXPECT_EQ(Scene.WorldObjects[0]->Status5, 0);
    Scene.NbNodes[0] = 0;
    Scene.WorldSmoothing[0] = 0;
}

// A texture shift is taken back before the draw unless the full-texture glow uses it.
TEST_F(SceneRender, TextureShiftKeptOnlyForTheFullTextureGlow) {
    const struct {
        int shift, overglow, kept;
    } cases[] = {{3, 0, 0}, {3, 1, 3}, {0, 0, 0}, {-2, 0, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << " glow " << c.overglow);
        Scene.TextureShift = Render.TextureTranslate = c.shift;
        Scene.Overglow = c.overglow;
        Scene.DrawingStarted = 1;
        EXPECT_TRUE(Render.BEGIN());
        RenderScene(true);
        Render.END();
        EXPECT_EQ(Scene.TextureShift, c.kept);
        EXPECT_EQ(Render.TextureTranslate, c.kept);
        EXPECT_EQ(Scene.DrawingStarted, 0);  // nothing of the scene drawn
    }
    Scene.TextureShift = Render.TextureTranslate = 0;
    Scene.Overglow = 0;
}

TEST_F(SceneRender, CatchUpStepAndSingleEye) {
    Camera = vmake(0, 0, 10);
    Target = vmake(0, 0, 0);
    TAG_CAMERA = 0;
    // Not playing: the view only.
    Process();
    const CMatrix view = MVIEW;
    Look(Camera, Target);
    EXPECT_EQ(std::memcmp(&view, &MVIEW, sizeof view), 0);
    // One eye: the eye matrix applies for the call, then the scene is back to identity.
    CMatrix eye;
    eye.Id();
    eye.Translation(0.5f, 0, 0);
    ANIM = 0;
    SingleEyeRender(eye);
    EXPECT_FLOAT_EQ(MVIEW.m[3][0], view.m[3][0] + 0.5f);
    CMatrix id;
    id.Id();
    EXPECT_EQ(std::memcmp(&Scene.EyeMatrix, &id, sizeof id), 0);
    EXPECT_EQ(TAG_VARIABLE_VR, 0);
    // Playing, with the script GUI still to give to both eyes: the windowing pass runs for each
    // (it sizes the toolkit's screen to the view).
    ANIM = 1;
    STEREO_VR_PROCESS_WINDOWING = 2;
    const int eyes = EYE_TYPE_VR;
    GI.screenWidth = -1;
    SingleEyeRender(eye);
    EXPECT_EQ(GI.screenWidth, RENDERX);
    GI.screenWidth = -1;
    SingleEyeRender(eye);
    EXPECT_EQ(GI.screenWidth, RENDERX);
    EXPECT_EQ(EYE_TYPE_VR, eyes + 2);
    EXPECT_EQ(STEREO_VR_PROCESS_WINDOWING, 0);
    ANIM = 0;
}

}  // namespace
