// The frame function on the headless context, and the editor initialisation: the nested call,
// the repairs of values that are not numbers, the frame time, the object names, the secondary
// surface sizes, the selection effects, the icons read again after the settings changed their
// family.
#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/init.h"
#include "editor/onglet.h"
#include "editor/panels.h"
#include "editor/prog.h"
#include "editor/rendu.h"
#include "editor/selection.h"
#include "effects/tests/textcheck.h"
#include "fx/particleengine.h"
#include "gui/builtinimages.h"
#include "gui/panel.h"
#include "mesh/object3d.h"
#include "platform/headless/gltest.h"
#include "platform/shell/clock.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

double fakeNow = 0;
double fakeClock() { return fakeNow; }

struct RenduTest : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        WX = WIDTH;
        WY = HEIGHT;
        RENDERX = WIDTH;
        RENDERY = HEIGHT;
        RendringInProgress = 0;
        // The script and shader panes closed and done fading (a pane test leaves one fading, and
        // the frame drew it into a viewport of negative height).
        edscript = edshaders = 0;
        ALPHA_COUNTER_TEXTEDITOR = ALPHA_COUNTER_SHDEDITOR = 0;
        FrameClock = fakeClock;
        fakeNow = 10.0;
        old_dt = 1.0f;
        TimeInit();
    }
    void TearDown() override {
        FrameClock = getRealTime;
        GLTest::TearDown();
    }
};

TEST_F(RenduTest, NestedCallReturnsAtOnce) {
    RendringInProgress = 1;
    LEVELEDIT_TIME_DT = 3.0f;
    fakeNow += 1.0 / 60.0;
    Rendu();
    EXPECT_EQ(LEVELEDIT_TIME_DT, 3.0f);  // no frame time measured
    EXPECT_EQ(RendringInProgress, 1);
    RendringInProgress = 0;
}

TEST_F(RenduTest, RepairsAndFrameTime) {
    Scene.ViewDistance = NAN;
    velZoom = NAN;
    LEVELEDIT_TIME_DT = NAN;
    fakeNow += 1.0 / 60.0;
    Rendu();
    EXPECT_EQ(Scene.ViewDistance, 15.0f);
    EXPECT_EQ(velZoom, 0.0f);
    EXPECT_NEAR(LEVELEDIT_TIME_DT, 1.0f, 1e-4f);
    EXPECT_EQ(RendringInProgress, 0);
    // After a long pause (a dialog, a long computation) the frame advances one normal step.
    fakeNow += 10.0;
    Rendu();
    EXPECT_EQ(LEVELEDIT_TIME_DT, 1.0f);
    fakeNow += 0.5;  // 30 x 0.9 + 540.1 x 0.1 (the timer's memory of the pause)
    Rendu();
    EXPECT_NEAR(LEVELEDIT_TIME_DT, 81.01f, 0.01f);
}

TEST_F(RenduTest, NamesStayPrintable) {
    CObject3D* w = new CObject3D;
    CObject3D* a = new CObject3D;
    std::strcpy(w->Name, "bad/name");
    std::strcpy(a->Name, "good name");
    Scene.WorldObjects[0] = w;
    Scene.AddedObjects[0] = a;
    Scene.NbWorldObjects = Scene.NbAddedObjects = 1;
    fakeNow += 1.0 / 60.0;
    Rendu();
    EXPECT_STREQ(w->Name, "WORLD");
    EXPECT_STREQ(a->Name, "good name");
    Scene.WorldObjects[0] = Scene.AddedObjects[0] = nullptr;
    Scene.NbWorldObjects = Scene.NbAddedObjects = 0;
    delete w;
    delete a;
}

TEST_F(RenduTest, IconsReadAgainFromTheChosenFamily) {
    // An icon of the first family that the second one draws too.
    const char* name = nullptr;
    for (const BuiltinImage* b = BUILTIN_IMAGES; b->family && !name; b++) {
        const unsigned char* other = nullptr;
        if (std::strcmp(b->family, "Icons1") == 0 && file_family_manager("Icons2", b->name, &other) > 0) name = b->name;
    }
    ASSERT_NE(name, nullptr);
    const int savedFamily = params_icons_family;
    params_icons_family = 0;
    WPanel* p = Panels.InsertLast();
    p->render = &Render;
    p->addIcon(name);
    ASSERT_EQ(p->icon_count, 1);
    const int texture = p->icon_textures[0];
    ASSERT_GE(texture, 0);
    // The settings' OK: the second family, the reload asked of the next frame, which does it once.
    params_icons_family = 1;
    TAG_RELOAD_ICONS = 1;
    fakeNow += 1.0 / 60.0;
    Rendu();
    EXPECT_EQ(TAG_RELOAD_ICONS, 0);
    EXPECT_EQ(p->icon_textures[0], texture);  // the same number, its picture from Icons2
    EXPECT_EQ(p->icon_count, 1);
    Panels.DelEl(Panels.last);  // the panels other tests made stay
    params_icons_family = savedFamily;
}

TEST(SecondarySurfaces, Sizes) {
    const struct {
        int width, height, w7, h7, s8;
    } cases[] = {
        {1600, 1080, 2048, 1536, 512},  // 1600 x 11/9 = 1955.6
        {1324, 1024, 2048, 1536, 512},  // a height of exactly 1024 takes the next step
        {800, 600, 1024, 1024, 512},
        {2048, 900, 2560, 1024, 512},
        {2049, 900, 2560, 1024, 1024},
        {5027, 6144, 1024, 1024, 1024},  // 11/9 of the width reaches 6144
    };
    for (const auto& c : cases) {
        int sizes[21][2];
        SecondarySurfaceSizes(c.width, c.height, sizes);
        EXPECT_EQ(sizes[6][0], c.w7) << c.width;
        EXPECT_EQ(sizes[6][1], c.h7) << c.height;
        EXPECT_EQ(sizes[7][0], c.s8) << c.width;
        const int fixed[21] = {128, 256, 128, 1024, 1024, 1024, 0, 0, 2048, 1024, 1024,
                               1024, 1024, 512, 512, 512, 512, 128, 128, 128, 128};
        for (int k = 0; k < 21; k++)
            if (fixed[k]) {
                EXPECT_EQ(sizes[k][0], fixed[k]) << k;
                EXPECT_EQ(sizes[k][1], fixed[k]) << k;
            }
    }
}

TEST_F(GLTest, SelectionEffectsCompileValidateAndLink) {
    for (const SelectionEffectText& e : SELECTION_EFFECTS) EXPECT_EQ(CheckEffectText(e.name, e.text), "") << e.name;
}

TEST(SceneTab, FreshRecord) {
    const int keptFilter = FILTER_VOID;
    FILTER_VOID = 1;
    std::unique_ptr<SceneOnglet> tab(new SceneOnglet);
    EXPECT_EQ(tab->ActualScene, &tab->scene);
    EXPECT_EQ(tab->ActualTextureScene, &tab->scene);
    // The record starts as the live state stands.
    EXPECT_EQ(tab->FILTER_VOID, 1);
    EXPECT_EQ(tab->sceneselectedwo, sceneselectedwo);
    EXPECT_FALSE(tab->noScene);
    for (int s = 0; s < 4; s++) EXPECT_EQ(tab->ScriptTexts[s][0], 0);
    EXPECT_EQ(tab->ANIM, 0);
    EXPECT_EQ(tab->Anim.nbFrames, 0);
    EXPECT_EQ(tab->Lights[0].Enabled, 0);
    EXPECT_EQ(tab->NumberOfLights, 0);
    FILTER_VOID = keptFilter;
}

}  // namespace

TEST_F(RenduTest, FrameDrawsTheParticleBankWhileAScriptRuns) {
    // The dynamic draw starts the system's box afresh (10,000 and -10,000) before it finds an
    // invisible system (alpha 0) has nothing to queue: the box tells whether the frame drew it.
    ASSERT_TRUE(initParticleSystem(0, 1));
    particules* s = particleSystem(0);
    s->addfixed2(1, 2, 3, 1, 1, 1, 1, 0);
    s->alphaScale = 0;
    toggle_draw_particle[0] = 1;
    const int anim = ANIM, script = TAG_ANIM_EXECUTESCRIPT;
    TAG_ANIM_EXECUTESCRIPT = 0;  // the playback alone: no script program is linked here
    for (int running : {0, 1}) {
        s->boundsMin = {0, 0, 0};
        ANIM = running;
        fakeNow += 1.0 / 60.0;
        Rendu();
        EXPECT_EQ(s->boundsMin.z, running ? 10000.0f : 0.0f) << running;
    }
    ANIM = anim;
    TAG_ANIM_EXECUTESCRIPT = script;
    freeAllParticleBanks();
}
