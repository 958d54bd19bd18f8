#include "platform/shell/mouse.h"

#include "core/framestate.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"

#include <SDL2/SDL.h>

int CursorShape = 0;

namespace {

// The position a warp moved the cursor to, until its motion event arrives.
bool warpPending = false;
int warpX = 0, warpY = 0;
SDL_Cursor* cursors[2] = {nullptr, nullptr};
// A button pressed and released within one pump keeps its release for the next pump, so that one
// snapshot sees the press (left, right, other).
bool pressedThisPump[3], releaseNextPump[3];

void setButton(int b, int down) {
    if (b == 0) {
        MyUI.buttonLeft = down;
        MyUI.mouseDownLatch = down;
        MyUI.mouseUpLatch = 1 - down;
    } else if (b == 1) {
        MyUI.buttonRight = down;
    } else {
        MyUI.buttonOther = down;
    }
}

}  // namespace

void MousePumpStart() {
    for (int b = 0; b < 3; b++) {
        if (releaseNextPump[b]) setButton(b, 0);
        releaseNextPump[b] = pressedThisPump[b] = false;
    }
}

bool MouseEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEMOTION:
        if (warpPending && e.motion.x == warpX && e.motion.y == warpY) {
            warpPending = false;
            return true;
        }
        MyUI.mouseX = e.motion.x;
        MyUI.mouseY = e.motion.y;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            setButton(b, 1);
            pressedThisPump[b] = true;
            releaseNextPump[b] = false;
        } else if (pressedThisPump[b]) {
            releaseNextPump[b] = true;
        } else {
            setButton(b, 0);
        }
        return true;
    }
    case SDL_MOUSEWHEEL: {
        int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        // Away from the user (y > 0) is -1, as the engine counts.
        if (y > 0) MyUI.wheel = -1;
        if (y < 0) MyUI.wheel = 1;
        return true;
    }
    default:
        return false;
    }
}

void ResetMouse() {
    warpPending = false;
    for (int b = 0; b < 3; b++) pressedThisPump[b] = releaseNextPump[b] = false;
}

void SetMousePositionC(int x, int y) {
    MyUI.mouseX = x;
    MyUI.mouseY = y;
    if (AppWnd) {
        warpPending = true;
        warpX = x;
        warpY = y;
        SDL_WarpMouseInWindow(AppWnd, x, y);
    }
}

void WarpMouse(int x, int y) {
    if (WarpMousing >= 0) {
        const float inv = 1.0f / retina;
        // The engine's y is the view's: the window's rows above it are added back.
        SetMousePositionC((int)((float)x * inv), (int)((float)(y + ViewTop) * inv));
        xMouse = (int)((float)MyUI.mouseX * retina);
        yMouse = (int)((float)MyUI.mouseY * retina) - ViewTop;
        WarpMousing = 1;
    }
    VIRTUALXMOUSE = VIRTUALYMOUSE = 0;
}

void SetMouseCursor(int show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void ChangeCursorC(int kind) {
    if (kind != 0 && kind != 1) return;
    CursorShape = kind;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (!cursors[kind]) cursors[kind] = SDL_CreateSystemCursor(kind ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
    if (cursors[kind]) SDL_SetCursor(cursors[kind]);
}

void ChangeCursor(int kind) { ChangeCursorC(kind); }

void FreeCursors() {
    for (SDL_Cursor*& c : cursors) {
        if (c) SDL_FreeCursor(c);
        c = nullptr;
    }
}
