// The conversions between the world and added lists: the commands 378 and 277 run as the frame
// runs them, and their keyword lines, on scenes built in memory; the scene's parallel tables move
// with their objects.
#include "animation/bones/animclass.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/commands.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/scriptcommand.h"
#include "editor/tests/memoryscene.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;

const auto run = RunLine;

struct Conversion : ::testing::Test {
    // The conversions refresh the rendered view's lightmap pages, render textures of the device:
    // these tests run without one, leaving the GL state of the process's other tests alone.
    struct NoDevice {
        C3DAPIBASE* device = Scene.RenderDevice;
        NoDevice() { Scene.RenderDevice = nullptr; }
        ~NoDevice() { Scene.RenderDevice = device; }
    } noDevice;
    std::unique_ptr<anim_class> anim;
    anim_class* savedAnim = nullptr;
    void SetUp() override
    {
        savedAnim = Scene.AnimContainer;
        reset();
        MemoryStrReset();
        ScriptEditClear();
    }
    void TearDown() override
    {
        reset();
        if (anim) ANIM_ReleaseTracks(anim.get());
        Scene.AnimContainer = savedAnim;
        ScriptEditClear();
    }
    void reset()
    {
        Clear();
        TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_GREEN = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = 0;
        Scene.NbLinks = 0;
    }
    // A keyframe record of 3 frames whose added track k holds (k, 0, 0) at every key.
    void keys()
    {
        anim.reset(new anim_class());
        ANIM_AllocateTracks(anim.get(), 4);
        anim->active = 1;
        anim->frame = 3;
        for (int k = 0; k < Scene.NbAddedObjects; k++) {
            anim->startPositionAdded[k] = vmake((float)k, 0, 0);
            for (int f = 0; f < 4; f++) anim->positionAddedKeys[k][f] = vmake((float)k, 0, 0);
        }
        Scene.AnimContainer = anim.get();
    }
    static std::vector<std::string> names(bool added)
    {
        std::vector<std::string> out;
        const int n = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
        for (int i = 0; i < n; i++) out.push_back((added ? Scene.AddedObjects : Scene.WorldObjects)[i]->Name);
        return out;
    }
    static std::vector<int> selected(int n)
    {
        std::vector<int> out;
        for (int i = 0; i < n; i++)
            if (WorldObjectSelected[i]) out.push_back(i);
        return out;
    }
};

TEST_F(Conversion, ConvertToWorldOnASelection)
{
    // Added objects 1 and 2 of 3 selected: both go (2 moves into 1 and is examined again), the two
    // new world objects are selected and nothing else; the kept added object keeps its collision
    // byte; the same from the keyword line.
    for (bool keyword : {false, true}) {
        reset();
        World(Box(vmake(0, 0, 0), 0, "w0"));
        for (const char* n : {"a0", "a1", "a2"}) Added(Box(vmake(0, 0, 0), 0, n));
        Scene.AddedCollisionShape[0] = 4;
        Scene.AddedCollisionShape[1] = 1;
        TOGGLE_ADDED = TOGGLE_SELECTION = 1;
        WorldObjectSelected[1] = WorldObjectSelected[2] = 1;
        ScriptEditClear();
        if (keyword) EXPECT_TRUE(run("CONVERT TO WORLD"));
        else RunCommand(666, 277, 0);
        EXPECT_EQ(names(false), (std::vector<std::string>{"w0", "a1", "a2"})) << keyword;
        EXPECT_EQ(names(true), std::vector<std::string>{"a0"}) << keyword;
        EXPECT_EQ(Scene.AddedCollisionShape[0], 4) << keyword;
        EXPECT_EQ(selected(8), (std::vector<int>{1, 2})) << keyword;
        EXPECT_EQ(TOGGLE_ADDED, 0);
        EXPECT_EQ(TOGGLE_SELECTION, 1);
        EXPECT_EQ(Scene.WorldObjects[1]->Status, 2);
        EXPECT_EQ(Scene.WorldSmoothing[2], 1);
        if (!keyword) {
            ASSERT_EQ(ScriptEdit_Log.count, 1);
            EXPECT_STREQ(ScriptEdit_Log.lines[0], "CONVERT TO WORLD");
        }
    }
}

TEST_F(Conversion, ToFirstAddedTurnsAnExteriorObjectAndMovesTheTables)
{
    World(Box(vmake(0, 0, 0), 0, "w0"));
    CObject3D* ext = Box(vmake(5, 6, 7), 2, "exterior");
    World(ext);
    const int v0 = ext->Faces[0].v0, v1 = ext->Faces[0].v1;
    Added(Box(vmake(1, 0, 0), 0, "a0"));
    Added(Box(vmake(2, 0, 0), 0, "a1"));
    Scene.AddedCollisionShape[0] = 4;
    Scene.AddedCollisionShape[1] = 5;
    keys();
    Scene.CurrentWorldObject = 1;
    RunCommand(666, 378, 0);
    EXPECT_EQ(names(true), (std::vector<std::string>{"exterior", "a0", "a1"}));
    EXPECT_EQ(names(false), std::vector<std::string>{"w0"});
    CObject3D* o = Scene.AddedObjects[0];
    EXPECT_EQ(o->Status, 0);
    EXPECT_FALSE(o->Faces[0].v0 == v0 && o->Faces[0].v1 == v1) << "turned inside out";
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    EXPECT_EQ(Scene.PreviousWorldObject, 0);
    EXPECT_EQ(TOGGLE_ADDED, 1);
    // Each other added object moved up one place with its collision byte and track; the new first
    // track holds the object's position at every key.
    EXPECT_EQ(Scene.AddedCollisionShape[0], 0);
    EXPECT_EQ(Scene.AddedCollisionShape[1], 4);
    EXPECT_EQ(Scene.AddedCollisionShape[2], 5);
    for (int f = 0; f < 4; f++) {
        EXPECT_FLOAT_EQ(anim->positionAddedKeys[0][f].x, 5) << f;
        EXPECT_FLOAT_EQ(anim->positionAddedKeys[1][f].x, 0) << f;
        EXPECT_FLOAT_EQ(anim->positionAddedKeys[2][f].x, 1) << f;
    }
    EXPECT_FLOAT_EQ(anim->startPositionAdded[2].x, 1);
    ASSERT_EQ(ScriptEdit_Log.count, 1);
    EXPECT_STREQ(ScriptEdit_Log.lines[0], "CONVERT TO ADDED FIRST");
}

TEST_F(Conversion, ToFirstAddedOnASelection)
{
    // Nothing selected: the line is still recorded, the editor ends in added multi-selection.
    World(Box(vmake(0, 0, 0), 0, "w0"));
    TOGGLE_SELECTION = 1;
    RunCommand(666, 378, 0);
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(TOGGLE_ADDED, 1);
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    ASSERT_EQ(ScriptEdit_Log.count, 1);
    EXPECT_STREQ(ScriptEdit_Log.lines[0], "CONVERT TO ADDED FIRST");

    // World objects 0 and 2 of 3: at the head of the added list in their order, selected; the
    // trees of the world objects that stay move down with them, the moved object's stays behind.
    reset();
    for (const char* n : {"w0", "w1", "w2"}) World(Box(vmake(0, 0, 0), 0, n));
    Added(Box(vmake(0, 0, 0), 0, "a0"));
    CTree* tree = new CTree();
    Scene.WorldTrees[1] = tree;
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[2] = 1;
    EXPECT_TRUE(run("CONVERT TO ADDED FIRST"));
    EXPECT_EQ(names(true), (std::vector<std::string>{"w0", "w2", "a0"}));
    EXPECT_EQ(names(false), std::vector<std::string>{"w1"});
    EXPECT_EQ(Scene.WorldTrees[0], tree);
    EXPECT_EQ(Scene.WorldTrees[1], nullptr);
    EXPECT_EQ(selected(8), (std::vector<int>{0, 1}));
    EXPECT_EQ(Scene.AddedObjects[0]->Status, 2);
}

TEST_F(Conversion, RefusalsChangeNothing)
{
    struct Case {
        const char* name;
        int id, added, selection, current;
    };
    const Case cases[] = {
        {"to added without a current world object", 378, 0, 0, 5},
        {"to world without a current added object", 277, 1, 0, 5},
        {"to world outside added mode", 277, 0, 0, 0},
    };
    for (const Case& c : cases) {
        reset();
        World(Box(vmake(0, 0, 0), 0, "w0"));
        Added(Box(vmake(0, 0, 0), 0, "a0"));
        TOGGLE_ADDED = c.added;
        TOGGLE_SELECTION = c.selection;
        Scene.CurrentWorldObject = c.current;
        ScriptEditClear();
        RunCommand(666, c.id, 0);
        EXPECT_EQ(names(false), std::vector<std::string>{"w0"}) << c.name;
        EXPECT_EQ(names(true), std::vector<std::string>{"a0"}) << c.name;
        EXPECT_EQ(ScriptEdit_Log.count, 0) << c.name;
    }
}

}  // namespace
