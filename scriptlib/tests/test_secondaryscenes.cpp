// Secondary scenes loaded by scripts: the on-the-fly load (a worker reads the file, the frame
// makes the scene), the waited load, the slot rules, the scene switch of a method call, and what
// freeing a slot still loading does.
#include <gtest/gtest.h>

#include "cmake/test_paths.h"
#include "core/framestate.h"
#include "procedural/reliefmesh.h"
#include "render/3d_api_base.h"
#include "scene/scriptpaths.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/runservices.h"
#include "scriptlib/secondaryscenes.h"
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
        ProceduralHooks();  // the scene holds plants, which the plant generator reads
        keptUser = parentdir;
        parentdir[0] = 0;  // the scenes' folder alone is granted
        folder = fs::current_path().string() + "/scenes";
        fs::create_directories(folder);
        const std::string seed = std::string(KESTOMAR_SOURCE_DIR) + "/scene/tests/fuzz/seeds/objects.zor";
        for (const char* name : {"one.zor", "two.zor"}) fs::copy_file(seed, folder + "/" + name, fs::copy_options::overwrite_existing);
        std::snprintf(the_name_of_the_bisounours, sizeof the_name_of_the_bisounours, "%s/", folder.c_str());
        SCRIPT_RUN_FOLDER = folder;
        ActualScene = &Scene;
        ClearScriptRuntimeError();
    }
    void TearDown() override {
        ClearSecondaryScenes();
        SCRIPT_RUN_FOLDER.clear();
        the_name_of_the_bisounours[0] = 0;
        std::snprintf(parentdir, sizeof parentdir, "%s", keptUser.c_str());
        ClearScriptRuntimeError();
    }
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
