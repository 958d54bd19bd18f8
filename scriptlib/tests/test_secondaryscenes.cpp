// Secondary scenes loaded by scripts: the on-the-fly load (a worker reads the file, the frame
// makes the scene), the waited load, the slot rules, the scene switch of a method call, and what
// freeing a slot still loading does.
#include <gtest/gtest.h>

#include "cmake/test_paths.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/runservices.h"
#include "scriptlib/secondaryscenes.h"
#include "scriptlib/tests/scenefolder.h"
#include "scriptlib/tests/scriptruns.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A folder holding copies of the object scene of the scene tests, as the running scene's.
struct SecondaryScenes : ::testing::Test {
    std::string folder, keptUser;
    void SetUp() override {
        folder = EnterSceneFolder("scenes", keptUser);
        const std::string seed = std::string(KESTOMAR_SOURCE_DIR) + "/scene/tests/fuzz/seeds/objects.zor";
        for (const char* name : {"one.zor", "two.zor"}) fs::copy_file(seed, folder + "/" + name, fs::copy_options::overwrite_existing);
    }
    void TearDown() override { LeaveSceneFolder(keptUser); }
};

}  // namespace

GTEST_TEST_F(SecondaryScenes, OnTheFlyLoadsFinishInTheFrame) {
    ASSERT_EQ(secondarySceneLoadOnTheFly(3, "one.zor"), 0) << TakeScriptError();
    ASSERT_EQ(secondarySceneLoadOnTheFly(4, "two.zor"), 0) << TakeScriptError();
    ASSERT_NE(SCENES[3], nullptr);
    // The frame makes the scenes once their files are read.
    while (ProcessLoadingOnTheFly()) {
    }
    ProcessLoadingOnTheFly();
    for (int slot : {3, 4}) {
        ASSERT_NE(SCENES[slot], nullptr) << slot;
        ASSERT_NE(SCENES[slot]->Scene, nullptr) << slot;
        EXPECT_EQ(SCENES[slot]->LoadFinished.load(), 1);
        EXPECT_GT(SCENES[slot]->Scene->NbWorldObjects + SCENES[slot]->Scene->NbAddedObjects, 0);
        EXPECT_EQ(SecondarySceneBaseAddedCount(slot), SCENES[slot]->Scene->NbAddedObjects);
        EXPECT_EQ(SCENES[slot]->Scene->IsSecondaryScene, 1);
    }
    EXPECT_EQ(ActualScene, &Scene);
    EXPECT_EQ(TakeScriptError(), "");
    // The same file again keeps the scene; another file replaces it.
    ZOR* kept = SCENES[3]->Scene;
    ASSERT_EQ(secondarySceneLoad(3, "one.zor"), 0);
    EXPECT_EQ(SCENES[3]->Scene, kept);
    ASSERT_EQ(secondarySceneLoad(3, "two.zor"), 0) << TakeScriptError();
    EXPECT_NE(SCENES[3]->Scene, nullptr);
    freeSecondaryScene(3);
    freeSecondaryScene(4);
    EXPECT_EQ(SCENES[3], nullptr);
    EXPECT_EQ(SCENES[4], nullptr);
}

// A slot freed while its worker reads waits for the worker; nothing is left to finish.
GTEST_TEST_F(SecondaryScenes, FreeingALoadingSlotWaitsForItsReader) {
    for (int round = 0; round < 20; round++) {
        ASSERT_EQ(secondarySceneLoadOnTheFly(7, "one.zor"), 0) << TakeScriptError();
        EXPECT_EQ(SCENES[7]->LoadFinished.load(), 0);
        freeSecondaryScene(7);
        EXPECT_EQ(SCENES[7], nullptr);
        EXPECT_FALSE(ProcessLoadingOnTheFly());
    }
}

GTEST_TEST_F(SecondaryScenes, RefusedLoads) {
    const struct {
        int slot;
        const char* file;
        std::string message;
    } cases[] = {
        {8192, "one.zor", "Overbounds (scn in secondarySceneLoadOnTheFly) 8192 of [0..8191]"},
        {-1, "one.zor", "Overbounds (scn in secondarySceneLoadOnTheFly) -1 of [0..8191]"},
        {2, "none.zor", folder + "/none.zor does not exist."},
        {2, "../one.zor", "Access denied: " + folder + "/../one.zor."},
        {2, "", "Parameters not initialized."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(secondarySceneLoadOnTheFly(c.slot, c.file), -1) << c.file;
        EXPECT_EQ(TakeScriptError(), c.message) << c.file;
        if (c.slot >= 0 && c.slot < SECONDARY_SCENES) {
            EXPECT_EQ(SCENES[c.slot], nullptr);
        }
    }
    // A file that is no scene: the slot is empty again after the frame, said on standard error.
    FILE* f = std::fopen((folder + "/bad.zor").c_str(), "wb");
    std::fputs("no scene here", f);
    std::fclose(f);
    ASSERT_EQ(secondarySceneLoadOnTheFly(2, "bad.zor"), 0);
    testing::internal::CaptureStderr();
    while (ProcessLoadingOnTheFly()) {
    }
    ProcessLoadingOnTheFly();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("secondary scene 2: "), std::string::npos);
    EXPECT_EQ(SCENES[2], nullptr);
    EXPECT_EQ(secondarySceneLoad(2, "bad.zor"), -1);
    EXPECT_NE(TakeScriptError().find("damaged"), std::string::npos);
    EXPECT_EQ(SCENES[2], nullptr);
}

// A method call switches to the scene for its run and back, TOGGLE_ADDED and the device's
// containers with it; a method of an empty slot or a missing name is refused.
GTEST_TEST_F(SecondaryScenes, TheSwitchOfAMethodCallIsUndone) {
    ASSERT_EQ(secondarySceneLoad(5, "one.zor"), 0) << TakeScriptError();
    C3DAPIBASE* device = SCENES[5]->Scene->RenderDevice;
    ASSERT_NE(device, nullptr);
    CTextureAPIContainer* textures = device->Textures;
    TOGGLE_ADDED = 1;
    Variable args[20];
    args[0].type = 2;
    args[0].intValue = 5;
    args[0].floatValue = 5;
    char name[] = "missing";
    args[1].type = 3;
    args[1].text = name;
    EXPECT_EQ(script_execute_secondary_method(args), -1);
    EXPECT_EQ(TakeScriptError(), "Function not referenced.");
    args[0].intValue = 6;
    EXPECT_EQ(script_execute_secondary_method(args), -1);
    EXPECT_EQ(TakeScriptError(), "Parameters not initialized.");
    {
        SecondarySceneSwitch to(5);
        EXPECT_EQ(ActualScene, SCENES[5]->Scene);
        EXPECT_EQ(device->Textures, SCENES[5]->TextureContainer);
        TOGGLE_ADDED = 0;
    }
    EXPECT_EQ(ActualScene, &Scene);
    EXPECT_EQ(TOGGLE_ADDED, 1);
    EXPECT_EQ(device->Textures, textures);
    EXPECT_EQ(SCENES[5]->Scene->ToggleAdded, 0);
}

// Push takes the scene object's placement back into the record, pop puts the record's into the
// scene object; the draw, push and pop refuse slots outside the table and empty ones.
GTEST_TEST_F(SecondaryScenes, PushAndPopExchangeThePlacement) {
    ASSERT_EQ(secondarySceneLoad(5, "one.zor"), 0) << TakeScriptError();
    ZOR* z = SCENES[5]->Scene;
    Variable args[2];
    args[0].type = 2;
    args[0].intValue = 5;
    z->SceneBaseTranslation.Init(4, 5, 6);
    EXPECT_EQ(script_snd_scene_push(args), 0);
    EXPECT_EQ(SCENES[5]->BaseTranslation.y, 5.0f);
    SCENES[5]->BaseTranslation.Init(1, 2, 3);
    SCENES[5]->BaseRotation.Init(0, 90, 0);
    EXPECT_EQ(script_snd_scene_pop(args), 0);
    EXPECT_EQ(z->SceneBaseTranslation.z, 3.0f);
    EXPECT_EQ(z->SceneBaseRotation.y, 90.0f);
    const struct {
        int slot;
        const char* error;
    } refused[] = {{8192, "Overbounds (scn in %s) 8192 of [0..8191]"},
                   {-1, "Overbounds (scn in %s) -1 of [0..8191]"},
                   {6, "Parameters not initialized."}};
    const struct {
        const char* name;
        int (*entry)(Variable*);
    } entries[] = {{"secondaryScenePush", script_snd_scene_push},
                   {"secondaryScenePop", script_snd_scene_pop},
                   {"secondarySceneDraw", script_snd_scene_draw}};
    for (const auto& e : entries)
        for (const auto& c : refused) {
            args[0].intValue = c.slot;
            char want[256];
            std::snprintf(want, sizeof want, c.error, e.name);
            EXPECT_EQ(e.entry(args), -1) << e.name << " " << c.slot;
            EXPECT_EQ(TakeScriptError(), want);
        }
}

namespace {

// Argument records of a direct call of a built-in: ints, then empty records.
struct Args {
    Variable v[VARIADIC_ARGS + 4];
    float blocks[4][16] = {};
    Args(std::initializer_list<int> ints) {
        int k = 0;
        for (int i : ints) {
            v[k].type = VAR_INT;
            v[k++].intValue = i;
        }
    }
    // Record k becomes a vector (structure 0) or a matrix (1) over blocks[k].
    Args& block(int k, int structure) {
        v[k].type = VAR_BLOCK;
        v[k].structIndex = structure;
        v[k].floatData = blocks[k];
        v[k].ownsData = 0;
        return *this;
    }
};

}  // namespace

// A duplicate shares its source's scene object, program and containers; freeing the source
// leaves the scene to the duplicate. The light switches, the draw order, the registration with
// the edited scene and the placement getters read and write the record.
GTEST_TEST_F(SecondaryScenes, DuplicatesSwitchesAndPlacement) {
    ASSERT_EQ(secondarySceneLoad(5, "one.zor"), 0) << TakeScriptError();
    SecondaryScene* source = SCENES[5];
    ASSERT_EQ(script_snd_scene_duplicate(Args({6, 5}).v), 0) << TakeScriptError();
    SecondaryScene* copy = SCENES[6];
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Scene, source->Scene);
    EXPECT_EQ(copy->Program, source->Program);
    EXPECT_EQ(copy->TextureContainer, source->TextureContainer);
    EXPECT_EQ(copy->SourceIndex, 5);
    EXPECT_EQ(copy->Index, 6);
    EXPECT_EQ(source->Duplicated, 1);
    EXPECT_EQ(copy->Duplicated, 1);

    const struct {
        int (*entry)(Variable*);
        unsigned char SecondaryScene::*field;
    } switches[] = {{script_snd_scene_toggle_lights, &SecondaryScene::Lights},
                    {script_snd_scene_toggle_fixed_lights, &SecondaryScene::FixedLights},
                    {script_snd_scene_force_dynamic_lights, &SecondaryScene::DynamicLights},
                    {script_snd_scene_draw_time, &SecondaryScene::DrawAfter}};
    for (const auto& s : switches) {
        EXPECT_EQ(s.entry(Args({6, 1}).v), 0);
        EXPECT_EQ(copy->*s.field, 1);
        EXPECT_EQ(source->*s.field, 0);
        EXPECT_EQ(s.entry(Args({6, 0}).v), 0);
        EXPECT_EQ(copy->*s.field, 0);
    }

    const int registered = Scene.SecondaryScenes.count;
    EXPECT_EQ(script_snd_scene_register_as_main(Args({6}).v), 0);
    EXPECT_EQ(Scene.SecondaryScenes.count, registered + 1);
    EXPECT_EQ(script_snd_scene_unregister_as_main(Args({6}).v), 0);
    EXPECT_EQ(Scene.SecondaryScenes.count, registered);

    copy->BaseTranslation.Init(1, 2, 3);
    copy->BaseRotation.Init(0, 45, 0);
    Args m({6});
    m.block(1, 1);
    for (int i = 0; i < 16; i++) m.blocks[1][i] = (float)i;
    EXPECT_EQ(script_snd_scene_set_matrix(m.v), 0);
    EXPECT_EQ(copy->BaseMatrix.m[3][1], 13.0f);
    Args t({6}), r({6}), g({6});
    t.block(1, 0);
    r.block(1, 0);
    g.block(1, 1);
    EXPECT_EQ(script_snd_scene_get_base_translation(t.v), 0);
    EXPECT_EQ(script_snd_scene_get_base_rotation(r.v), 0);
    EXPECT_EQ(script_snd_scene_get_base_matrix(g.v), 0);
    EXPECT_EQ(t.blocks[1][2], 3.0f);
    EXPECT_EQ(r.blocks[1][1], 45.0f);
    EXPECT_EQ(g.blocks[1][7], 7.0f);
    // The running scene's own placement: the edited scene's, then the duplicate's under its switch.
    Args actual({});
    actual.block(0, 0);
    EXPECT_EQ(script_snd_scene_get_actual_base_translation(actual.v), 0);
    EXPECT_EQ(actual.blocks[0][0], 0.0f);
    {
        script_snd_scene_pop(Args({6}).v);
        SecondarySceneSwitch to(6);
        EXPECT_EQ(script_snd_scene_get_actual_base_translation(actual.v), 0);
        EXPECT_EQ(actual.blocks[0][1], 2.0f);
    }

    const struct {
        int (*entry)(Variable*);
        Args args;
        const char* error;
    } refused[] = {
        {script_snd_scene_duplicate, Args({6, 6}), "Invalid parameter."},
        {script_snd_scene_duplicate, Args({7, 9}), "Parameters not initialized."},
        {script_snd_scene_duplicate, Args({8192, 5}), "Overbounds (scn in secondarySceneDuplicate) 8192 of [0..8191]"},
        {script_snd_scene_toggle_lights, Args({6}), "Invalid parameter."},
        {script_snd_scene_register_as_main, Args({9}), "Parameters not initialized."},
        {script_snd_scene_get_base_translation, Args({6, 1}), "Invalid parameter."},
    };
    for (const auto& c : refused) {
        Variable* v = const_cast<Variable*>(c.args.v);
        EXPECT_EQ(c.entry(v), -1) << c.error;
        EXPECT_EQ(TakeScriptError(), c.error);
    }
    EXPECT_EQ(SCENES[7], nullptr);

    // Freeing the source keeps the shared scene for the duplicate.
    ZOR* shared = source->Scene;
    freeSecondaryScene(5);
    EXPECT_EQ(SCENES[5], nullptr);
    ASSERT_EQ(SCENES[6]->Scene, shared);
    EXPECT_GT(shared->NbWorldObjects + shared->NbAddedObjects, 0);
    freeSecondaryScene(6);
}
