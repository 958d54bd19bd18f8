// The toolbar's button records: SendMessage sets a button's state by command (the selection
// button normal, then pressed, redrawn through UpdateToolbarC: a service-log line until the menus
// library sets it), the command classifications, and the enabling rules over the edit modes,
// tools and current object.
#include "editor/toolbarstate.h"

#include "animation/anim.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/prog.h"
#include "editor/tests/memoryscene.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Checks a shared table of toolbar buttons from two sides: commands that write a button's state
// directly, and a rules pass that derives the enabled bit from editor globals. The first two tests
// are table-driven and cover the command lookup, the state message and the two command
// classifiers. The fixture tests set mode flags and build small scenes, call
// SetEnablingStateToolBar, then read the result back from the buttons. Buttons, mode flags and
// logs are global, so the tests clear the logs before counting refreshes and put back values that
// later tests rely on.
TEST(ToolbarState, SendMessageSetsTheButtonOfACommand) {
    SendMessage = EditorSendMessage;
    ClearStandInLog();
    ClearEditorServiceLog();
    // The index is the button's position in the table. 40179 comes twice, with 1 and then 3, to
    // show that a second message replaces the state of the same button.
    const struct {
        int command, state, index;
    } cases[] = {{40179, 1, 39}, {40179, 3, 39}, {40045, 0, 0}, {15566, 3, 44}, {40094, 1, 24}};
    for (const auto& c : cases) {
        SendMessage(1, 12, c.command, c.state);
        EXPECT_EQ(buttons[c.index].state, c.state) << c.command;
        EXPECT_EQ(buttons[c.index].command, c.command);
        EXPECT_EQ(getIndexTB(c.command), c.index);
    }
    const auto log = EditorServiceLog();
    // One refresh line is expected for each of the five messages, the repeated command included.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& s) { return s.find("UpdateToolbarC") != std::string::npos; }),
              5);
    // A command without a button changes nothing.
    EXPECT_EQ(getIndexTB(12345), -1);
    SendMessage(1, 12, 12345, 3);
    // Each record's index field equals its own position, so a stray write over a record would show
    // here.
    for (int i = 0; i < TOOLBAR_BUTTONS; i++) EXPECT_EQ(buttons[i].index, i);
    SetToolbarButtonState(45, 3);  // outside the table: ignored
    SetToolbarButtonState(-1, 3);
    buttons[0].state = 1;
    // The enabling pass leaves button 24 alone, and a later test expects to find it at 3, so the 1
    // sent above through 40094 must not remain.
    buttons[24].state = 3;
    buttons[44].state = 1;
}

TEST(ToolbarState, CommandClassifications) {
    // Neighbouring values pin the edges of the ranges: 1531 is an owner command with modifier 55,
    // while 1532 is neither. The two answers are independent: 15722 has modifier 55 without being
    // an owner command, and 40179 is the reverse.
    const struct {
        int command;
        bool owner;
        int modifier;
    } cases[] = {
        {0, true, 0},        {-1, false, 0},       {229, false, 0},     {230, true, 0},     {233, true, 0},
        {236, true, 0},      {237, false, 0},      {261, true, 55},     {293, true, 111},   {1500, true, 55},
        {1531, true, 55},    {1532, false, 0},     {15722, false, 55},  {15721, false, 111}, {40045, true, 111},
        {40069, true, 55},   {40179, true, 0},     {57275, true, 0},    {57278, true, 111}, {3666777, true, 55},
        {3666778, false, 0}, {888111, true, 0},    {16616, true, 55},  {16617, false, 0},  {40305, true, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_owner_command(c.command, 0), c.owner) << c.command;
        EXPECT_EQ(is_animation_modifier(c.command, 0), c.modifier) << c.command;
    }
}

namespace {

// Counts whole lines equal to the name since the last clearing of the log, so a caller clears it
// first to count its own refreshes.
int toolbarRefreshes() {
    const auto log = EditorServiceLog();
    return (int)std::count(log.begin(), log.end(), std::string("UpdateToolbarC"));
}

// Bit 0 of the state means enabled and bit 1 pressed, so 3 is both and 2 is pressed but disabled.
// The command must have a button: getIndexTB gives -1 for others, which would index before the
// table.
bool enabled(int command) { return buttons[getIndexTB(command)].state & 1; }

// The inputs of the enabling rules at their editing defaults, restored after each case.
struct EnablingRules : testing::Test {
    void SetUp() override { reset(); }
    void TearDown() override {
        reset();
        SELECTSHAPE = -1;
        memoryscene::Clear();
        // Runs last, so that the enabled bits match the defaults and the emptied scene.
        SetEnablingStateToolBar();
    }
    // Static and free of scene objects: it restores only flags and indices. The case loop calls it
    // too, and clears the objects separately.
    static void reset() {
        Scene.RenderMode = 0;
        Scene.FaceSelectionMode = Scene.VertexSelection = Scene.FaceCreationMode = 0;
        Scene.LightBulbs = 0;
        Scene.NbVegetals = 0;
        Scene.CurrentWorldObject = 0;
        TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_GREEN = TOGGLE_AMPOULES = 0;
        TOGGLE_POZGREEN = TOGGLE_POZADDED = 0;
        GEOMETRY_BLENDING = GEOMETRY_TAPING = MAPPEREDIT_MANIA = SPRAY_MANIA = BRUSH_MANIA = 0;
        TOGGLE_SELECTPATHS = TOGGLE_SELECTSHAPE = 0;
        // Zero counts as a clicked point here; -1 means none, and a case below sets it to see
        // 15563 and 15566 go off.
        SELECTSHAPE = 0;
        SelectedLight = -1;
        VEGETAL_SELECTED = -1;
        ANIM = 0;
        Anim.nbFrames = 0;
    }
};

}  // namespace

TEST_F(EnablingRules, ButtonsFollowModesToolsAndTheCurrentObject) {
    const std::vector<int> editable = {40096, 40202, 40222, 40179, 40230, 40232, 40233};
    const std::vector<int> moves = {40045, 40051, 40047, 40048, 40049, 40050};
    struct Case {
        const char* name;
        int worlds, added;
        std::function<void()> set;
        std::vector<std::pair<std::vector<int>, bool>> expect;
    };
    // Each case lists only its differences from the defaults and only the commands worth checking;
    // an unlisted button is not tested. In the empty scene the current index 0 already lies past
    // the list, so the editing buttons are off.
    const Case cases[] = {
        {"empty scene", 0, 0, [] {}, {{{40305, 40164}, false}, {editable, false}, {{45000, 57175}, true}}},
        {"a current world object", 1, 0, [] {},
         {{editable, true}, {moves, true}, {{40305, 40062, 40075, 40234, 40240, 40154, 15563, 15566}, true},
          {{40164, 40204, 40304, 45001}, false}}},
        {"an index past the list", 1, 0, [] { Scene.CurrentWorldObject = 1; },
         {{editable, false}, {moves, false}, {{40305}, true}}},
        {"light bulbs without a light", 1, 0, [] { TOGGLE_AMPOULES = 1; },
         {{moves, false}, {{40062, 40075, 40096, 40179}, false}}},
        {"light bulbs with a light", 1, 0,
         [] {
             TOGGLE_AMPOULES = 1;
             SelectedLight = 0;
         },
         {{moves, true}, {{40062}, false}}},
        {"brushing", 1, 1, [] { BRUSH_MANIA = 1; },
         {{moves, false},
          {{40062, 40075, 40234, 40240, 40096, 45000, 45001, 57175, 40154, 40179, 40230, 40232, 40115, 15566}, false},
          {{40305, 40164, 40233, 57275}, true}}},
        {"bend", 1, 0, [] { GEOMETRY_BLENDING = 1; },
         {{{40234, 40236, 40239, 40233}, true}, {{40240, 40241, 40242, 40045, 40154, 40179, 40230, 40232}, false}}},
        {"taper", 1, 0, [] { GEOMETRY_TAPING = 1; },
         {{{40240, 40241, 40242}, true}, {{40234, 40236, 40239, 57275}, false}}},
        {"face mode", 1, 0, [] { Scene.FaceSelectionMode = 1; },
         {{{57275, 40096, 40202, 40222, 40233}, true}, {moves, false}, {{40179, 40154, 40115, 15566}, false}}},
        {"vertex mode", 1, 0, [] { Scene.VertexSelection = 1; }, {{{57275, 40045}, true}, {{40179, 40204}, false}}},
        {"rendered view of added objects", 0, 1,
         [] {
             Scene.RenderMode = 1;
             TOGGLE_ADDED = 1;
         },
         {{{40045, 40062, 40075, 40234, 40154, 40164, 40305}, true}, {editable, false}, {{45000, 57275}, false}}},
        {"plants", 1, 0,
         [] {
             TOGGLE_GREEN = 1;
             Scene.NbVegetals = 1;
             VEGETAL_SELECTED = 0;
         },
         {{{40045, 40062, 40204, 40304}, true}, {{40234, 40240, 40179, 40154, 40115}, false}, {editable, false}}},
        {"points of a shape", 0, 0, [] { TOGGLE_SELECTSHAPE = 1; },
         {{{40045, 40062, 40075, 57275}, true}, {{15563, 15566}, false}}},
        {"no point clicked yet", 1, 0, [] { SELECTSHAPE = -1; }, {{{15563, 15566}, false}, {{40075}, true}}},
        {"paths", 0, 0, [] { TOGGLE_SELECTPATHS = 1; }, {{{40045, 40062}, true}, {{40075}, false}}},
        {"added list current", 0, 1, [] { TOGGLE_ADDED = 1; }, {{{15566}, true}, {{15563}, false}}},
        {"one animation frame", 0, 0, [] { Anim.nbFrames = 1; }, {{{45001}, true}}},
        {"animation playing", 1, 0, [] { ANIM = 1; }, {{{40115, 15566}, false}, {{40179}, true}}},
    };
    for (const Case& c : cases) {
        // The order matters: defaults, empty scene, new boxes, then the case's own settings, which
        // thus have the last word before the pass runs.
        reset();
        memoryscene::Clear();
        for (int i = 0; i < c.worlds; i++) memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
        for (int i = 0; i < c.added; i++) memoryscene::Added(memoryscene::Box(vmake(0, 0, 0)));
        c.set();
        SetEnablingStateToolBar();
        for (const auto& group : c.expect)
            for (int command : group.first) EXPECT_EQ(enabled(command), group.second) << c.name << ": " << command;
        // Set only by their commands.
        EXPECT_EQ(buttons[24].state, 3) << c.name;
        EXPECT_EQ(buttons[25].state, 3) << c.name;
    }
}

TEST_F(EnablingRules, SelectedBitSurvivesDisablingAndRefreshOnlyOnChange) {
    memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    // Settles the buttons for this scene first, so that the next pass finds nothing to change and
    // must log no refresh.
    SetEnablingStateToolBar();
    buttons[39].state = 3;  // 40179 pressed
    ClearStandInLog();
    ClearEditorServiceLog();
    // Cleared by hand because the pass is only seen to raise it, together with a refresh.
    UPDATE_TOOLBAR = 0;
    SetEnablingStateToolBar();
    EXPECT_EQ(toolbarRefreshes(), 0);
    EXPECT_EQ(UPDATE_TOOLBAR, 0);
    // Brushing disables many buttons at once, yet the pass logs a single refresh. Button 39 goes
    // from 3 to 2: the enabled bit drops and the pressed bit stays, so ending the brush brings
    // back 3.
    BRUSH_MANIA = 1;
    SetEnablingStateToolBar();
    EXPECT_EQ(buttons[39].state, 2);
    EXPECT_EQ(toolbarRefreshes(), 1);
    EXPECT_EQ(UPDATE_TOOLBAR, 1);
    SetEnablingStateToolBar();
    EXPECT_EQ(toolbarRefreshes(), 1);
    BRUSH_MANIA = 0;
    SetEnablingStateToolBar();
    EXPECT_EQ(buttons[39].state, 3);
    EXPECT_EQ(toolbarRefreshes(), 2);
    // Releases the button, since the pass in TearDown keeps a pressed bit and would carry it into
    // later tests.
    buttons[39].state = 1;
}
