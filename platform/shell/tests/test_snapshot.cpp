// The per-frame input snapshot without a display: the exchange between the engine's globals and
// the event record, the right-click and Command-click rules, the frozen mouse.
#include "core/framestate.h"
#include "core/log.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Snapshot : testing::Test {
    void SetUp() override {
        ResetInputRecord();
        std::memset(TabKeys, 0, sizeof(int) * 512);
        Bouton[0] = Bouton[1] = 0;
        KeyDown = KeyUp = KeyDownPass = 0;
        KeyCodeUp = -666;
        LastKeyDown = -1;
        mouseDown = mouseUp = 0;
        WarpMousing = 0;
        contextmenuvalue = 311;
        ContextMenuRequests = 0;
        MainFrame = 1;  // no idle sleep
        ANIM = 0;
    }
};

TEST_F(Snapshot, NoEventsLeavesTheGlobals) {
    TabKeys[260] = 1;
    KeyDown = 1;
    KeyUp = 1;
    LastKeyDown = 65;
    WHEEL = 1;
    KeyCodeUp = 261;
    xMouse = 5;  // the record's pointer (0) is published: the mouse is not frozen
    ReadEvents(0);
    EXPECT_EQ(TabKeys[260], 1);
    EXPECT_EQ(KeyDown, 1);
    EXPECT_EQ(KeyUp, 1);  // stays until the engine clears it
    EXPECT_EQ(LastKeyDown, 65);
    EXPECT_EQ(WHEEL, 0);
    EXPECT_EQ(KeyCodeUp, -666);
    EXPECT_EQ(WX, 0);  // no window: 0 x 0
    EXPECT_EQ(WY, 0);
}

TEST_F(Snapshot, ConsumedInputStaysConsumed) {
    MyUI.keyDown = 1;  // a handler wrote it during an earlier pump
    KeyDown = 0;       // the engine consumed it between frames
    ReadEvents(0);
    EXPECT_EQ(KeyDown, 0);
}

TEST_F(Snapshot, RightAndCommandClicks) {
    const struct {
        int left, right, command, option, control, space, mode, menu;
        int expectLeft, expectRight, expectCommand, expectRequests;
    } cases[] = {
        // A right click in the editor's mode opens the menu and never reaches the engine.
        {0, 1, 0, 0, 0, 0, 1, 311, 0, 0, 0, 1},
        // In mode 0 the engine sees it...
        {0, 1, 0, 0, 0, 0, 0, 311, 0, 1, 0, 0},
        // ...unless the running script's own menu is up.
        {0, 1, 0, 0, 0, 0, 0, 666666, 0, 0, 0, 1},
        // A negative kind opens nothing and the click is dropped.
        {0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0},
        // Left Command with a left click is a right click, Command released.
        {1, 0, 1, 0, 0, 0, 0, 311, 0, 1, 0, 0},
        {1, 0, 1, 0, 0, 0, 1, 311, 0, 0, 0, 1},
        // With Option, Control or Space also held it stays a left click.
        {1, 0, 1, 1, 0, 0, 0, 311, 1, 0, 1, 0},
        {1, 0, 1, 0, 1, 0, 0, 311, 1, 0, 1, 0},
        {1, 0, 1, 0, 0, 1, 0, 311, 1, 0, 1, 0},
    };
    int row = 0;
    for (const auto& c : cases) {
        SetUp();
        Bouton[0] = c.left;
        Bouton[1] = c.right;
        TabKeys[338] = c.command;
        TabKeys[335] = c.option;
        TabKeys[332] = c.control;
        TabKeys[32] = c.space;
        contextmenuvalue = c.menu;
        ReadEvents(c.mode);
        EXPECT_EQ(Bouton[0], c.expectLeft) << row;
        EXPECT_EQ(Bouton[1], c.expectRight) << row;
        EXPECT_EQ(TabKeys[338], c.expectCommand) << row;
        EXPECT_EQ(ContextMenuRequests, c.expectRequests) << row;
        row++;
    }
}

TEST_F(Snapshot, FrozenMouse) {
    // After a warp, left Command freezes the mouse; that snapshot still publishes the pointer.
    WarpMousing = 1;
    MyUI.mouseX = 7;
    TabKeys[338] = 1;
    TabKeys[335] = 1;  // keeps the click rule out of the way
    ReadEvents(0);
    EXPECT_EQ(WarpMousing, -1);
    EXPECT_EQ(xMouse, 7);
    // Frozen: the pointer, the buttons and the latches are not published.
    MyUI.mouseX = 50;
    Bouton[0] = 0;
    mouseDown = 1;  // a press (the engine's latch, copied into the record)
    ReadEvents(0);
    EXPECT_EQ(xMouse, 7);
    EXPECT_EQ(WarpMousing, 0);  // the press unfreezes from the next snapshot on
    ReadEvents(0);
    EXPECT_EQ(xMouse, 50);
}

TEST_F(Snapshot, MovingTheMouseTakesControlFromTheGamepad) {
    GAMEPAD = 1;
    prevxMouse = xMouse = 0;
    prevyMouse = yMouse = 0;
    ReadEvents(0);
    EXPECT_EQ(GAMEPAD, 1);
    MyUI.mouseY = 1;
    ReadEvents(0);
    EXPECT_EQ(GAMEPAD, 0);
}

TEST_F(Snapshot, VirtualMouseRestored) {
    oldVIRTUALXMOUSE = 12;
    oldVIRTUALYMOUSE = 34;
    VIRTUALXMOUSE = VIRTUALYMOUSE = 0;
    ReadEvents(0);
    EXPECT_EQ(VIRTUALXMOUSE, 12);
    EXPECT_EQ(VIRTUALYMOUSE, 34);
}

}  // namespace
