// The mouse handlers through synthetic SDL events, the warp and the cursor shapes.
#include "platform/shell/mouse.h"
#include "platform/shell/tests/input_fixture.h"
#include "platform/shell/window.h"

namespace {

using Mouse = InputEvents;

void Motion(int x, int y) {
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    InputEvents::Push(e);
}

void Button(int button, bool down) {
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = (Uint8)button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 999;  // a button's own position is not read
    e.button.y = 999;
    InputEvents::Push(e);
}

void Wheel(int x, int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    e.wheel.direction = direction;
    InputEvents::Push(e);
}

TEST_F(Mouse, PositionAndButtons) {
    Motion(10, 20);
    ReadEvents(0);
    EXPECT_EQ(xMouse, 10);
    EXPECT_EQ(yMouse, 20);
    // A click without movement keeps the last moved position.
    Button(SDL_BUTTON_LEFT, true);
    ReadEvents(0);
    EXPECT_EQ(xMouse, 10);
    EXPECT_EQ(Bouton[0], 1);
    EXPECT_EQ(mouseDown, 1);
    // Dragging moves like a plain motion.
    Motion(15, 25);
    ReadEvents(0);
    EXPECT_EQ(xMouse, 15);
    EXPECT_EQ(yMouse, 25);
    Button(SDL_BUTTON_LEFT, false);
    ReadEvents(0);
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(mouseDown, 0);
    EXPECT_EQ(mouseUp, 1);
    // The right button reaches the engine in mode 0; the middle one never does.
    Button(SDL_BUTTON_RIGHT, true);
    Button(SDL_BUTTON_MIDDLE, true);
    ReadEvents(0);
    EXPECT_EQ(Bouton[1], 1);
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(MyUI.buttonOther, 1);
}

// A click within one pump (xdotool's press and release) is seen pressed by one snapshot.
TEST_F(Mouse, QuickClick) {
    Button(SDL_BUTTON_LEFT, true);
    Button(SDL_BUTTON_LEFT, false);
    ReadEvents(0);
    EXPECT_EQ(Bouton[0], 1);
    EXPECT_EQ(mouseDown, 1);
    ReadEvents(0);
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(mouseUp, 1);
}

TEST_F(Mouse, Wheel) {
    const struct {
        std::vector<std::pair<int, int>> scrolls;
        Uint32 direction;
        int expect;
    } cases[] = {
        {{{0, 1}}, SDL_MOUSEWHEEL_NORMAL, -1},
        {{{0, -1}}, SDL_MOUSEWHEEL_NORMAL, 1},
        {{{0, 3}}, SDL_MOUSEWHEEL_FLIPPED, 1},
        {{{2, 0}}, SDL_MOUSEWHEEL_NORMAL, 0},           // horizontal only
        {{{0, 1}, {0, -2}}, SDL_MOUSEWHEEL_NORMAL, 1},  // the last vertical scroll of the pump
        {{{0, -1}, {1, 0}}, SDL_MOUSEWHEEL_NORMAL, 1},  // a horizontal one leaves it
        {{}, SDL_MOUSEWHEEL_NORMAL, 0},
    };
    for (const auto& c : cases) {
        Clear();
        for (auto [x, y] : c.scrolls) Wheel(x, y, c.direction);
        ReadEvents(0);
        EXPECT_EQ(WHEEL, c.expect) << c.scrolls.size();
    }
    Wheel(0, 1);
    ReadEvents(0);
    ReadEvents(0);
    EXPECT_EQ(WHEEL, 0);  // one frame only
}

TEST_F(Mouse, Warp) {
    ASSERT_EQ(retina, 1.0f);
    VIRTUALXMOUSE = VIRTUALYMOUSE = 10;
    WarpMouse(400, 300);
    EXPECT_EQ(MyUI.mouseX, 400);
    EXPECT_EQ(MyUI.mouseY, 300);
    EXPECT_EQ(xMouse, 400);  // before the next frame
    EXPECT_EQ(yMouse, 300);
    EXPECT_EQ(WarpMousing, 1);
    EXPECT_EQ(VIRTUALXMOUSE, 0);
    EXPECT_EQ(VIRTUALYMOUSE, 0);
    // Frozen: nothing moves, only the virtual mouse is zeroed.
    WarpMousing = -1;
    VIRTUALXMOUSE = 10;
    WarpMouse(5, 6);
    EXPECT_EQ(MyUI.mouseX, 400);
    EXPECT_EQ(xMouse, 400);
    EXPECT_EQ(WarpMousing, -1);
    EXPECT_EQ(VIRTUALXMOUSE, 0);
}

TEST_F(Mouse, CursorShapes) {
    ChangeCursor(1);
    EXPECT_EQ(CursorShape, 1);
    ChangeCursor(2);
    EXPECT_EQ(CursorShape, 1);
    ChangeCursor(-1);
    EXPECT_EQ(CursorShape, 1);
    ChangeCursor(0);
    EXPECT_EQ(CursorShape, 0);
}

}  // namespace
