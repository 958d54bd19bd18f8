// Gamepads: SDL's virtual joystick through the pump, and the control rules by usage.
#include "platform/shell/tests/input_fixture.h"

namespace {

struct Gamepad : InputEvents {
    static void SetUpTestSuite() {
        InputEvents::SetUpTestSuite();
        SetupGamepad();
        ASSERT_TRUE(SDL_WasInit(SDL_INIT_JOYSTICK)) << SDL_GetError();
    }
    static void TearDownTestSuite() {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        InputEvents::TearDownTestSuite();
    }
    // A virtual pad of 2 axes, 12 buttons and 1 hat, opened; its events reach the pump.
    SDL_Joystick* Attach() {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 12, 1);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* j = SDL_JoystickOpen(index);
        EXPECT_NE(j, nullptr) << SDL_GetError();
        attached.push_back(index);
        return j;
    }
    void TearDown() override {
        for (SDL_Joystick* j : opened) SDL_JoystickClose(j);
        opened.clear();
        // Detaching by index: the newest first, so the indexes of the others stay.
        for (auto it = attached.rbegin(); it != attached.rend(); ++it) SDL_JoystickDetachVirtual(*it);
        attached.clear();
    }
    // Sets the pad's controls and takes two snapshots (the update, then the events).
    static void Frame() {
        SDL_JoystickUpdate();
        ReadEvents(0);
    }
    std::vector<int> attached;
    std::vector<SDL_Joystick*> opened;
};

TEST_F(Gamepad, VirtualPadAxesHatAndButtons) {
    SDL_Joystick* pad = Attach();
    opened.push_back(pad);
    Frame();
    // The axes press the arrows, scaled from SDL's range: a small deflection is centred.
    const struct {
        int axis;
        Sint16 value;
        int left, right, up, down;
    } axes[] = {
        {0, -32768, 1, 0, 0, 0}, {0, -100, 0, 0, 0, 0}, {0, 32767, 0, 1, 0, 0},
        {0, 0, 0, 0, 0, 0},      {1, -32768, 0, 0, 1, 0}, {1, 32767, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, 0},
    };
    for (const auto& a : axes) {
        SDL_JoystickSetVirtualAxis(pad, a.axis, a.value);
        Frame();
        EXPECT_EQ(TabKeys[258], a.left) << a.axis << " " << a.value;
        EXPECT_EQ(TabKeys[259], a.right) << a.axis << " " << a.value;
        EXPECT_EQ(TabKeys[256], a.up) << a.axis << " " << a.value;
        EXPECT_EQ(TabKeys[257], a.down) << a.axis << " " << a.value;
    }
    EXPECT_EQ(nbgamepads, 1);
    EXPECT_EQ(getnumgamepad(SDL_JoystickInstanceID(pad)), 0);

    // Button 2 (SDL's button 1) presses Return and right Option.
    SDL_JoystickSetVirtualButton(pad, 1, SDL_PRESSED);
    Frame();
    EXPECT_EQ(TabKeys[13], 1);
    EXPECT_EQ(TabKeys[336], 1);
    EXPECT_EQ(gamepadbuttons[1], 1);
    EXPECT_EQ(GAMEPAD, 1);
    SDL_JoystickSetVirtualButton(pad, 1, SDL_RELEASED);
    Frame();
    EXPECT_EQ(TabKeys[13], 0);
    EXPECT_EQ(gamepadbuttons[1], 0);

    // The first hat value: hat mode. The hat presses the arrows, the stick moves the virtual mouse.
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_LEFTUP);
    Frame();
    EXPECT_EQ(doublejoysticks[0], 0);
    EXPECT_EQ(TabKeys[256], 1);
    EXPECT_EQ(TabKeys[258], 1);
    EXPECT_EQ(TabKeys[257], 0);
    SDL_JoystickSetVirtualAxis(pad, 0, -32768);
    Frame();
    EXPECT_EQ(VIRTUALXMOUSE, -10);
    EXPECT_EQ(TabKeys[259], 0);
    Frame();  // each snapshot restores the pad's value
    EXPECT_EQ(VIRTUALXMOUSE, -10);
    SDL_JoystickSetVirtualAxis(pad, 1, 32767);
    Frame();
    EXPECT_EQ(VIRTUALYMOUSE, 10);
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_CENTERED);
    Frame();
    for (int k = 256; k <= 259; k++) EXPECT_EQ(TabKeys[k], 0) << k;
}

TEST_F(Gamepad, Usages) {
    const SDL_JoystickID first = 1000, second = 1001, third = 1002;
    // Button 6 presses Space without a button slot.
    gamepadAction(first, GAMEPAD_BUTTON, 6, 1);
    EXPECT_EQ(MyUI.keys[32], 1);
    for (int slot = 0; slot < 20; slot++) EXPECT_EQ(gamepadbuttons[slot], 0) << slot;
    // The second pad writes the second player's tables; GAMEPAD is the first pad's.
    GAMEPAD = 0;
    gamepadAction(second, GAMEPAD_BUTTON, 4, 1);
    EXPECT_EQ(MyUI.keys2[330], 1);
    EXPECT_EQ(gamepadbuttons2[4], 1);
    EXPECT_EQ(GAMEPAD, 0);
    // A third pad is recorded and changes nothing.
    gamepadAction(third, GAMEPAD_BUTTON, 1, 1);
    gamepadAction(third, GAMEPAD_MISC, 48, 0);
    EXPECT_EQ(nbgamepads, 3);
    EXPECT_EQ(MyUI.keys[258], 0);
    EXPECT_EQ(MyUI.keys2[258], 0);
    EXPECT_EQ(gamepadbuttons[0], 0);
    // Hat 9 changes no arrow, but switches the pad's mode and sets GAMEPAD; 15 clears them.
    MyUI.keys[256] = 1;
    GAMEPAD = 0;
    gamepadAction(first, GAMEPAD_MISC, 57, 9);
    EXPECT_EQ(MyUI.keys[256], 1);
    EXPECT_EQ(doublejoysticks[0], 0);
    EXPECT_EQ(GAMEPAD, 1);
    gamepadAction(first, GAMEPAD_MISC, 57, 15);
    EXPECT_EQ(MyUI.keys[256], 0);
    // The eight directions of the hat.
    const int up[8] = {1, 1, 0, 0, 0, 0, 0, 1}, right[8] = {0, 1, 1, 1, 0, 0, 0, 0};
    const int down[8] = {0, 0, 0, 1, 1, 1, 0, 0}, left[8] = {0, 0, 0, 0, 0, 1, 1, 1};
    for (int v = 0; v < 8; v++) {
        gamepadAction(first, GAMEPAD_MISC, 57, v);
        EXPECT_EQ(MyUI.keys[256], up[v]) << v;
        EXPECT_EQ(MyUI.keys[257], down[v]) << v;
        EXPECT_EQ(MyUI.keys[258], left[v]) << v;
        EXPECT_EQ(MyUI.keys[259], right[v]) << v;
    }
    // The second pad's stick in hat mode moves nothing.
    gamepadAction(second, GAMEPAD_MISC, 57, 15);
    gamepadAction(second, GAMEPAD_MISC, 48, 0);
    EXPECT_EQ(MyUI.keys2[258], 0);
    EXPECT_EQ(VIRTUALXMOUSE, 0);
}

TEST_F(Gamepad, The65thDeviceIsIgnored) {
    for (int d = 0; d < GAMEPAD_SLOTS + 1; d++) gamepadAction(2000 + d, GAMEPAD_BUTTON, 1, 0);
    EXPECT_EQ(nbgamepads, GAMEPAD_SLOTS);
    EXPECT_EQ(getnumgamepad(2000 + GAMEPAD_SLOTS), -1);
    EXPECT_EQ(getnumgamepad(2000 + GAMEPAD_SLOTS - 1), GAMEPAD_SLOTS - 1);
}

}  // namespace
