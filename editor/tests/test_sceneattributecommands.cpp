// The attributes of added objects, the animation's start and stop, the details view, the snapshot requests, the reflection texture and the dialog launchers of the scene
// attribute family.
#include "editor/tests/meshcommandtests.h"

#include "animation/keyframes.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/init.h"
#include "editor/viewphases.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

using SceneAttributeCommands = MeshCommandTest;

const char* const SPLATS = "Splats, can not be modified.";

// The attribute commands over a selection of a splat cloud, two objects and a tag cube: the two
// change, the cloud and the cube do not, the splats reported; refused outside added mode.
TEST_F(SceneAttributeCommands, AddedAttributesTable)
{
    struct Case {
        int id;
        const char* tip;
        bool reportsSplats;
    };
    const Case cases[] = {{57019, "SET GLASS", true},        {46004, "SET TO ENV MAPPING", true},
                          {46005, "SET TO NON ENV MAPPING", true}, {46006, "SET TO MESH", false},
                          {46021, "SET NO CAST SHADOWS", false}};
    for (const Case& c : cases) {
        SetUp();
        Added(Box(vmake(0, 0, 0), 88));
        Added(Box(vmake(2, 0, 0), 2));
        Added(Box(vmake(4, 0, 0), 2));
        Added(Box(vmake(6, 0, 0), 2, "TAG"));
        for (int i = 0; i < 4; i++) {
            added(i)->Env = 1;
            added(i)->Status2 = 0x15;
            Scene.AddedCollisionShape[i] = 0;
        }
        run(c.id);
        EXPECT_EQ(std::string(str_Attention), NOTHING) << c.id;
        TOGGLE_ADDED = TOGGLE_SELECTION = 1;
        for (int i = 0; i < 4; i++) WorldObjectSelected[i] = 1;
        run(c.id);
        EXPECT_EQ(std::string(tooltipmsgstr), c.tip) << c.id;
        EXPECT_EQ(std::string(str_Attention), c.reportsSplats ? SPLATS : "") << c.id;
        for (int i = 0; i < 4; i++) {
            const CObject3D* o = added(i);
            const bool changed = (i == 1 || i == 2) || (!c.reportsSplats && i == 0) || (c.id == 46021 && i == 3);
            switch (c.id) {
            case 57019: EXPECT_EQ(o->Status == 4 && o->Env == 0, changed) << i; break;
            case 46004: EXPECT_EQ(o->Env, 1) << i; break;
            case 46005: EXPECT_EQ(o->Env == 0, changed) << i; break;
            case 46006: EXPECT_EQ(Scene.AddedCollisionShape[i] == 5, changed) << i; break;
            case 46021: EXPECT_EQ(o->Status2, changed ? 0x09 : 0x15) << i; break;
            }
        }
    }
}

// "Set Non Glass" turns kind 6 into 2 and leaves 2; the shadow bits: 0x15, 0x09, 0x01.
TEST_F(SceneAttributeCommands, NonGlassAndShadowBits)
{
    TOGGLE_ADDED = 1;
    Added(Box(vmake(0, 0, 0), 6));
    Scene.CurrentWorldObject = 0;
    run(57216);
    EXPECT_EQ(added(0)->Status, 2);
    run(57216);
    EXPECT_EQ(added(0)->Status, 2);
    EXPECT_EQ(std::string(tooltipmsgstr), "SET NON GLASS");
    added(0)->Status2 = 0x15;
    run(46021);
    EXPECT_EQ(added(0)->Status2, 0x09);
    run(46020);
    EXPECT_EQ(added(0)->Status2, 0x01);
    EXPECT_EQ(std::string(tooltipmsgstr), "SET CAST SHADOWS");
    // Undo gives the flag word back.
    run(40086);
    EXPECT_EQ(added(0)->Status2, 0x09);
}

// The animation starts with the tag cube's shown byte 0 and every other 1, and stops with all of
// them 1; in face selection it does nothing.
TEST_F(SceneAttributeCommands, AnimationStartAndStop)
{
    Added(Box(vmake(0, 0, 0)));
    Added(Box(vmake(2, 0, 0), 0, "TAG"));
    World(Box(vmake(4, 0, 0)));
    const int savedScript = TAG_ANIM_EXECUTESCRIPT;
    TAG_ANIM_EXECUTESCRIPT = 0;
    Scene.FaceSelectionMode = 1;
    ANIM = 0;
    run(57175);
    EXPECT_EQ(ANIM, 0);
    Scene.FaceSelectionMode = 0;
    run(57175);
    EXPECT_EQ(ANIM, 1);
    EXPECT_EQ(Scene.AddedVisible[0], 1);
    EXPECT_EQ(Scene.AddedVisible[1], 0);
    EXPECT_EQ(Scene.AddedAnimated[1], 1);
    EXPECT_EQ(Scene.AddedAnimationState[0], -666);
    run(57175);
    EXPECT_EQ(ANIM, 0);
    EXPECT_EQ(Scene.AddedVisible[1], 1);
    TAG_ANIM_EXECUTESCRIPT = savedScript;
}

// "Nurbs" twice shows the object plain again; "Nurbs" then "Nurbs low" leaves the low level; the
// object is marked changed; nothing in added or multi-selection mode or without a current world
// object; undo gives the level back.
TEST_F(SceneAttributeCommands, SmoothedDisplay)
{
    World(Box(vmake(0, 0, 0)));
    Added(Box(vmake(2, 0, 0)));
    CObject3D* o = world(0);
    const struct {
        int id;
        int toggleAdded, toggleSelection, current;
        int level;  // after the command
    } steps[] = {
        {57108, 0, 0, 0, 1}, {57108, 0, 0, 0, 0}, {57108, 0, 0, 0, 1}, {57109, 0, 0, 0, 2},
        {57109, 0, 0, 0, 0}, {57109, 1, 0, 0, 0}, {57108, 0, 1, 0, 0}, {57108, 0, 0, 5, 0},
        {57108, 0, 0, -1, 0},
    };
    for (const auto& s : steps) {
        TOGGLE_ADDED = s.toggleAdded;
        TOGGLE_SELECTION = s.toggleSelection;
        WorldObjectSelected[0] = s.toggleSelection;
        Scene.CurrentWorldObject = s.current;
        o->Modified = 0;
        run(s.id);
        EXPECT_EQ(o->Subdivision, s.level) << s.id << " " << s.toggleAdded << s.toggleSelection << s.current;
        EXPECT_EQ(o->Modified, s.toggleAdded || s.toggleSelection || s.current != 0 ? 0 : 1);
        EXPECT_EQ(added(0)->Subdivision, 0);
    }
    TOGGLE_ADDED = TOGGLE_SELECTION = WorldObjectSelected[0] = 0;
    Scene.CurrentWorldObject = 0;
    run(57108);
    run(57109);
    ASSERT_EQ(world(0)->Subdivision, 2);
    run(40086);
    EXPECT_EQ(world(0)->Subdivision, 1);
}

// Details only outside the editing view; the snapshot requests.
TEST_F(SceneAttributeCommands, DetailsAndSnapshots)
{
    const int details = SHOW_DETAILS;
    Scene.RenderMode = 0;
    run(57017);
    EXPECT_EQ(SHOW_DETAILS, details);
    Scene.RenderMode = 1;
    run(57017);
    EXPECT_EQ(SHOW_DETAILS, details ? 0 : 1);
    Scene.RenderMode = 0;
    SHOW_DETAILS = details;
    run(16079);
    EXPECT_EQ(TAG_SNAPSHOT_OBJECT, 11);
    run(16033);
    EXPECT_EQ(TAG_SNAPSHOT_OBJECT, 1);
    TAG_SNAPSHOT_OBJECT = 0;
}

// The reflection texture: refused outside face selection, before the scene is processed and
// without a tagged face; an invalid current index does nothing; the editing view at the end.
TEST_F(SceneAttributeCommands, ReflectionTextureRefusals)
{
    const int calculated = SCENE_CALCULATED;
    run(15111);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    Scene.FaceSelectionMode = 1;
    SCENE_CALCULATED = 0;
    run(15111);
    EXPECT_EQ(std::string(str_Attention), "Scene must be processed before.");
    SCENE_CALCULATED = 1;
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 7;
    run(15111);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    Scene.CurrentWorldObject = 0;
    run(15111);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(Scene.RenderMode, 0);
    SCENE_CALCULATED = calculated;
}

// The dimensions dialog is refused without objects and in multi-selection; the highlight outside
// added mode.
TEST_F(SceneAttributeCommands, DialogRefusals)
{
    run(15605);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    World(Box(vmake(0, 0, 0)));
    TOGGLE_SELECTION = 1;
    run(15605);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    run(15630);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    run(15587);
    EXPECT_EQ(ParamsValueDialog, 0);
}

}  // namespace
