// Command 15767 run as the frame runs it: two selected tubes facing each other get a JUNCTION
// object appended, with the command's tooltip; a refused selection appends nothing and shows none.
#include "core/framestate.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/tests/memoryscene.h"
#include "modelling/tests/junctioncheck.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

TEST(JunctionCommand, AppendsTheJunctionWithItsTooltip)
{
    using namespace memoryscene;
    Clear();
    TOGGLE_ADDED = 0;
    Scene.RenderMode = 0;
    World(jfix::tube(12, 1.0f, -4.0f, -0.5f, 3, true, false));
    World(jfix::tube(12, 1.0f, 0.5f, 4.0f, 3, false, true));
    std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
    // One object selected: nothing to join.
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = 1;
    tooltipmsgstr[0] = 0;
    str_Attention[0] = 0;
    RunCommand(666, 15767, 0);
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_STREQ(str_Attention, "Can not apply the junction edges function.");
    EXPECT_STREQ(tooltipmsgstr, "");
    WorldObjectSelected[1] = 1;
    RunCommand(666, 15767, 0);
    ASSERT_EQ(Scene.NbWorldObjects, 3);
    EXPECT_STREQ(Scene.WorldObjects[2]->Name, "JUNCTION");
    EXPECT_GT(Scene.WorldObjects[2]->nFaces, 0);
    EXPECT_STREQ(tooltipmsgstr, "JUNCTION EDGES CLOSE");
    std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
    TOGGLE_SELECTION = 0;
    Clear();
}
