// Synthetic SDL events through the event pump and the snapshot: the fixture clears the record and
// the engine's input globals, pushes events on SDL's queue and takes snapshots (ReadEvents).
#pragma once

#include "core/framestate.h"
#include "core/log.h"
#include "platform/shell/events.h"
#include "platform/shell/gamepad.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

struct InputEvents : testing::Test {
    static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
    void SetUp() override { Clear(); }
    static void Clear() {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ResetInputRecord();
        ResetGamepads();
        std::memset(TabKeys, 0, sizeof(int) * 512);
        std::memset(TabKeys2, 0, sizeof TabKeys2);
        std::memset(TabKeysScans, 0, sizeof TabKeysScans);
        std::memset(timelapse, 0, sizeof timelapse);
        Bouton[0] = Bouton[1] = 0;
        KeyDown = KeyUp = KeyDownPass = Capital = 0;
        KeyCodeUp = -666;
        LastKeyDown = -1;
        mouseDown = mouseUp = 0;
        WarpMousing = 0;
        GAMEPAD = 0;
        VIRTUALXMOUSE = VIRTUALYMOUSE = oldVIRTUALXMOUSE = oldVIRTUALYMOUSE = 0;
        xMouse = yMouse = 0;
        prevxMouse = prevyMouse = 0;
        contextmenuvalue = -1;
        MainFrame = 1;  // no idle sleep
        ANIM = 0;
        ReadEvents(0);  // a pump with nothing pending ends any deferred release
    }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void Key(bool down, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0) {
        SDL_Event e;
        SDL_memset(&e, 0, sizeof e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        Push(e);
    }
    static void Text(const char* utf8) {
        SDL_Event e;
        SDL_memset(&e, 0, sizeof e);
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        Push(e);
    }
};
