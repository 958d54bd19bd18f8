// The toolbar's button records: SendMessage sets a button's state by command (the selection
// button normal, then pressed, redrawn through UpdateToolbarC), and the command classifications.
#include "editor/toolbarstate.h"

#include "core/framestate.h"
#include "editor/hooks.h"
#include "editor/prog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(ToolbarState, SendMessageSetsTheButtonOfACommand) {
    SendMessage = EditorSendMessage;
    ClearStandInLog();
    const struct {
        int command, state, index;
    } cases[] = {{40179, 1, 39}, {40179, 3, 39}, {40045, 0, 0}, {15566, 3, 44}, {40094, 1, 24}};
    for (const auto& c : cases) {
        SendMessage(1, 12, c.command, c.state);
        EXPECT_EQ(buttons[c.index].state, c.state) << c.command;
        EXPECT_EQ(buttons[c.index].command, c.command);
        EXPECT_EQ(getIndexTB(c.command), c.index);
    }
    const auto log = StandInLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& s) { return s.find("UpdateToolbarC") != std::string::npos; }),
              5);
    // A command without a button changes nothing.
    EXPECT_EQ(getIndexTB(12345), -1);
    SendMessage(1, 12, 12345, 3);
    for (int i = 0; i < TOOLBAR_BUTTONS; i++) EXPECT_EQ(buttons[i].index, i);
    SetToolbarButtonState(45, 3);  // outside the table: ignored
    SetToolbarButtonState(-1, 3);
    buttons[0].state = 1;
    buttons[24].state = 3;
    buttons[44].state = 1;
}

TEST(ToolbarState, CommandClassifications) {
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
