// The navigation commands run as the frame runs them (RunCommand(666, id, 0)) on scenes built in
// memory: which builder each ID reaches, with its mode and level, and the refusal without a
// selection.
#include "core/framestate.h"
#include "editor/commands.h"
#include "editor/macroanswers.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "editor/tests/memoryscene.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using namespace memoryscene;

struct NavCommands : ::testing::Test {
    void SetUp() override
    {
        Clear();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        Scene.CurrentWorldObject = -1;
        Scene.RenderMode = 0;
        TabKeys[329] = 0;
        str_Attention[0] = 0;
    }
    void TearDown() override
    {
        Clear();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        TabKeys[329] = 0;
        Scene.CurrentWorldObject = -1;
    }
};

TEST_F(NavCommands, EachIdReachesItsBuilder)
{
    struct Case {
        const char* name;
        int id;
        bool shift;
        bool world;  // the result is a world object (voxel hulls), else an added one
        const char* result;
        int faces;  // 0: any
    };
    const Case cases[] = {
        {"box navigation mesh", 57005, false, false, "NAV0", 12},
        {"walkable box (Shift)", 57005, true, false, "NAV0", 12},
        {"voxel hull", 15660, false, true, "VOXELNAVMESH", 0},
        {"level voxel hull", 16021, false, true, "VOXELNAVMESH", 0},
        {"oriented boxes (low)", 15819, false, false, "NAV0", 0},
        {"oriented boxes (meta)", 15821, false, false, "NAV0", 0},
        {"box impostor", 16338, false, false, "IMPTEX", 0},
        {"star impostor", 16337, false, false, "IMPTEX", 16},
        {"star impostor subdivided three times (Shift)", 16334, true, false, "IMPTEX", 1024},
        {"sprite stack of 32 quads", 16661, false, false, "STACK", 0},
        {"sprite stack with normals", 16683, false, false, "STACK", 0},
    };
    for (const Case& c : cases) {
        Clear();
        TOGGLE_ADDED = 0;
        World(Box(vmake(1, 0, 2)));
        Scene.CurrentWorldObject = 0;
        TabKeys[329] = c.shift ? 1 : 0;
        RunCommand(666, c.id, 0);
        CObject3D* r = c.world ? (Scene.NbWorldObjects == 2 ? Scene.WorldObjects[1] : nullptr)
                               : (Scene.NbAddedObjects == 1 ? Scene.AddedObjects[0] : nullptr);
        ASSERT_NE(r, nullptr) << c.name << ": " << str_Attention;
        EXPECT_STREQ(r->Name, c.result) << c.name;
        if (c.faces) {
            EXPECT_EQ(r->nFaces, c.faces) << c.name;
        }
        if (std::strcmp(c.result, "IMPTEX") == 0 || std::strcmp(c.result, "STACK") == 0) {
            EXPECT_EQ(TOGGLE_ADDED, 1) << c.name;  // the impostor or stack becomes the selection
            EXPECT_EQ(Scene.CurrentWorldObject, 0) << c.name;
        }
    }
}

TEST_F(NavCommands, TextureNumberFromItsDialog)
{
    World(Box(vmake(1, 0, 2)));
    Scene.CurrentWorldObject = 0;
    // Without the dialog layer the command ends as a cancel; with a dialog, it opens it with no
    // number yet (the dialog's OK builds the meshes).
    RunCommand(666, 57006, 0);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    static int opened = 0;
    opened = 0;
    NavMeshTextureC = [] { opened += TextureEvictNumber == -1; };
    TextureEvictNumber = 5;
    RunCommand(666, 57006, 0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    NavMeshTextureC = nullptr;
}

TEST_F(NavCommands, EnteringAddedModeTakesTheNearestAddedObject)
{
    World(Box(vmake(0, 0, 0)));
    for (float x : {0.0f, 1.0f, 5.0f}) {
        Scene.AddedObjects[Scene.NbAddedObjects++] = Box(vmake(x, 0, 0));
    }
    struct Case {
        int current, expected;
    };
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{7, 0}, Case{-1, 0}}) {
        TOGGLE_ADDED = 0;
        Scene.CurrentWorldObject = c.current;
        RunCommand(666, 40164, 0);
        EXPECT_EQ(TOGGLE_ADDED, 1) << c.current;
        EXPECT_EQ(Scene.CurrentWorldObject, c.expected) << c.current;
        RunCommand(666, 40164, 0);  // back to the world objects: their index given back
        EXPECT_EQ(TOGGLE_ADDED, 0) << c.current;
        EXPECT_EQ(Scene.CurrentWorldObject, c.current) << c.current;
    }
}

// The star bones impostor: silent without a current object, refused in added-object mode even
// with a current added object, and on a world object without a bone tree with its message; the
// oriented boxes skip an added object showing another one's mesh (its base gets them).
TEST_F(NavCommands, BonesImpostorRefusalsAndInstancesSkipped)
{
    struct Case {
        const char* name;
        int id;
        bool added;
        int current;
        const char* message;
        int addedAfter;
    };
    const char* bones = "This processing can be done only on Bones Tree Meshes.";
    const Case cases[] = {
        {"bones impostor, no current object", 16501, false, -1, "", 2},
        {"bones impostor in added-object mode", 16502, true, 0, "There is nothing to do with your selection.", 2},
        {"bones impostor past the world list", 16503, false, 3, "", 2},
        {"bones impostor without a bone tree", 16504, false, 0, bones, 2},
        {"oriented boxes of an instance", 15819, true, 1, "", 2},
        {"oriented boxes of its base", 15819, true, 0, "", 3},
    };
    for (const Case& c : cases) {
        Clear();
        World(Box(vmake(0, 0, 0)));
        Scene.AddedObjects[Scene.NbAddedObjects++] = Box(vmake(1, 0, 0));
        CObject3D* instance = Box(vmake(4, 0, 0));
        instance->AddedReference = 0;
        Scene.AddedObjects[Scene.NbAddedObjects++] = instance;
        TOGGLE_ADDED = c.added;
        Scene.CurrentWorldObject = c.current;
        str_Attention[0] = 0;
        RunCommand(666, c.id, 0);
        EXPECT_EQ(std::string(str_Attention), c.message) << c.name;
        EXPECT_EQ(Scene.NbAddedObjects, c.addedAfter) << c.name;
        EXPECT_EQ(Scene.NbWorldObjects, 1) << c.name;
    }
}

// A full list refuses the commands that append to it with the message, and nothing is built:
// the impostor and the stack (the added list), the triangulated navigation mesh (the world list).
TEST_F(NavCommands, FullListsRefuseTheirAppends)
{
    struct Case {
        int id;
        bool worldFull;
    };
    for (const Case& c : {Case{16338, false}, Case{16334, false}, Case{16661, false}, Case{16775, true}}) {
        Clear();
        World(Box(vmake(0, 0, 0)));
        Scene.AddedObjects[Scene.NbAddedObjects++] = Box(vmake(3, 0, 0));
        Scene.CurrentWorldObject = 0;
        // The places past the first objects stay empty: only the counts are at the limit.
        int& count = c.worldFull ? Scene.NbWorldObjects : Scene.NbAddedObjects;
        const int kept = count;
        count = SCENE_OBJECTS;
        str_Attention[0] = 0;
        RunCommand(666, c.id, 0);
        EXPECT_EQ(std::string(str_Attention), "There is nothing to do with your selection.") << c.id;
        EXPECT_EQ(count, SCENE_OBJECTS) << c.id;
        count = kept;
        EXPECT_EQ(TOGGLE_ADDED, 0) << c.id;
        EXPECT_EQ(Scene.NbAddedObjects, 1) << c.id;
        EXPECT_EQ(Scene.NbWorldObjects, 1) << c.id;
    }
}

TEST_F(NavCommands, NothingSelected)
{
    World(Box(vmake(0, 0, 0)));
    // The oriented boxes say so; the impostors end silently.
    for (int id : {57005, 15819, 16338}) {
        str_Attention[0] = 0;
        RunCommand(666, id, 0);
        EXPECT_EQ(Scene.NbAddedObjects, 0) << id;
        if (id != 57005) {
            EXPECT_EQ(std::string(str_Attention), id == 15819 ? "There is nothing to do with your selection." : "") << id;
        }
    }
}

}  // namespace
