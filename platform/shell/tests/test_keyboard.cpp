// The keyboard handlers through synthetic SDL key and text events, pump and snapshot included.
#include "platform/shell/keyboard.h"
#include "platform/shell/tests/input_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using Keyboard = InputEvents;

// On Linux the tables' Command is Ctrl and their Control is Super (SDL's GUI).
constexpr Uint16 SHIFT = KMOD_LSHIFT, COMMAND = KMOD_LCTRL, CONTROL = KMOD_LGUI;

// One step of a case: a key press ('d'), a held key's repeat ('r'), a release ('u'), a text
// ('t'), a left click ('c', press and release), the system's quit ('q'), the window's close
// ('w') or a snapshot ('|').
struct Step {
    char kind;
    SDL_Scancode sc;
    SDL_Keycode sym;
    Uint16 mod;
    const char* text;
};
Step D(SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0) { return {'d', sc, sym, mod, nullptr}; }
Step U(SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0) { return {'u', sc, sym, mod, nullptr}; }
Step R(SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0) { return {'r', sc, sym, mod, nullptr}; }
Step T(const char* text) { return {'t', SDL_SCANCODE_UNKNOWN, 0, 0, text}; }
const Step FRAME = {'|', SDL_SCANCODE_UNKNOWN, 0, 0, nullptr};
const Step CLICK = {'c', SDL_SCANCODE_UNKNOWN, 0, 0, nullptr};
const Step QUIT = {'q', SDL_SCANCODE_UNKNOWN, 0, 0, nullptr};
const Step CLOSE = {'w', SDL_SCANCODE_UNKNOWN, 0, 0, nullptr};

void PushStep(const Step& s) {
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    switch (s.kind) {
    case 't': InputEvents::Text(s.text); return;
    case 'd':
    case 'u': InputEvents::Key(s.kind == 'd', s.sc, s.sym, s.mod); return;
    case 'r':
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = 1;
        e.key.keysym.scancode = s.sc;
        e.key.keysym.sym = s.sym;
        e.key.keysym.mod = s.mod;
        break;
    case 'c':
        for (bool down : {true, false}) {
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            InputEvents::Push(e);
        }
        return;
    case 'q': e.type = SDL_QUIT; break;
    case 'w':
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        break;
    }
    InputEvents::Push(e);
}

void Play(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (s.kind == '|')
            ReadEvents(0);
        else
            PushStep(s);
    }
    ReadEvents(0);
}

// What one snapshot shows, consumed as the engine consumes it: the typed key (a character, or
// <code>), ~ and the released code, S while Shift is held, * for a left press, ! for a quit.
std::string Seen() {
    auto code = [](int c) { return c > 32 && c < 127 ? std::string(1, (char)c) : "<" + std::to_string(c) + ">"; };
    std::string s;
    if (KeyDown || KeyDownPass) s += code(LastKeyDown);
    if (KeyCodeUp != -666) s += "~" + code(KeyCodeUp);
    if (TabKeys[328]) s += "S";
    if (mouseDown) s += "*";
    if (ShellQuit.load()) s += "!";
    KeyDown = KeyDownPass = 0;
    mouseDown = mouseUp = 0;
    ShellQuit.store(0);
    return s;
}

TEST_F(Keyboard, Cases) {
    const SDL_Scancode DEAD = SDL_SCANCODE_LEFTBRACKET;
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::function<void()> check;
    } cases[] = {
        {"Return", {D(SDL_SCANCODE_RETURN, SDLK_RETURN)},
         [] {
             EXPECT_EQ(TabKeys[13], 1);
             EXPECT_EQ(KeyDown, 1);
             EXPECT_EQ(KeyDownPass, 1);
             EXPECT_EQ(LastKeyDown, 13);
             EXPECT_EQ(KeyCodeUp, -666);
         }},
        {"Return released", {D(SDL_SCANCODE_RETURN, SDLK_RETURN), FRAME, U(SDL_SCANCODE_RETURN, SDLK_RETURN)},
         [] {
             EXPECT_EQ(TabKeys[13], 0);
             EXPECT_EQ(timelapse[13], 0);
             EXPECT_EQ(KeyUp, 1);
             EXPECT_EQ(KeyCodeUp, 13);
         }},
        {"arrow", {D(SDL_SCANCODE_LEFT, SDLK_LEFT)},
         [] {
             EXPECT_EQ(TabKeys[258], 1);
             EXPECT_EQ(KeyDown, 0);
             EXPECT_EQ(KeyDownPass, 1);
             EXPECT_EQ(LastKeyDown, 258);
         }},
        {"Page Down", {D(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN)},
         [] {
             EXPECT_EQ(TabKeys[301], 1);
             EXPECT_EQ(KeyDown, 0);
             EXPECT_EQ(LastKeyDown, 301);
         }},
        {"Home types like a character", {D(SDL_SCANCODE_HOME, SDLK_HOME)},
         [] {
             EXPECT_EQ(TabKeys[297], 1);
             EXPECT_EQ(KeyDown, 1);
             EXPECT_EQ(LastKeyDown, 297);
         }},
        {"Shift-Tab", {D(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, SHIFT), D(SDL_SCANCODE_TAB, SDLK_TAB, SHIFT)},
         [] {
             EXPECT_EQ(TabKeys[9], 1);
             EXPECT_EQ(KeyDown, 0);
             EXPECT_EQ(TabKeys[328], 1);
             EXPECT_EQ(TabKeys[329], 1);
         }},
        {"Shift-Tab released",
         {D(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, SHIFT), D(SDL_SCANCODE_TAB, SDLK_TAB, SHIFT), FRAME,
          U(SDL_SCANCODE_TAB, SDLK_TAB, SHIFT)},
         [] {
             EXPECT_EQ(TabKeys[9], 0);
             EXPECT_EQ(KeyCodeUp, 9);
         }},
        {"Shift-A", {D(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, SHIFT), D(SDL_SCANCODE_A, SDLK_a, SHIFT), T("A")},
         [] {
             EXPECT_EQ(TabKeys[65], 1);
             EXPECT_EQ(TabKeysScans[97], 1);
             EXPECT_EQ(LastKeyDown, 65);
             EXPECT_EQ(KeyDown, 1);
         }},
        {"Shift-A released",
         {D(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, SHIFT), D(SDL_SCANCODE_A, SDLK_a, SHIFT), T("A"), FRAME,
          U(SDL_SCANCODE_A, SDLK_a, SHIFT)},
         [] {
             EXPECT_EQ(TabKeys[65], 0);
             EXPECT_EQ(TabKeysScans[97], 0);
             EXPECT_EQ(KeyCodeUp, 65);
         }},
        {"dead key then e", {D(DEAD, SDLK_CARET), D(SDL_SCANCODE_E, SDLK_e), T("e")},
         [] {
             EXPECT_EQ(LastKeyDown, 234);
             EXPECT_EQ(TabKeys[234], 1);
         }},
        // The release clears what the press set: the composed character's entry.
        {"dead key then e released", {D(DEAD, SDLK_CARET), D(SDL_SCANCODE_E, SDLK_e), T("e"), FRAME, U(SDL_SCANCODE_E, SDLK_e)},
         [] {
             EXPECT_EQ(TabKeys[234], 0);
             EXPECT_EQ(KeyCodeUp, 234);
         }},
        {"Shift dead key then u",
         {D(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, SHIFT), D(DEAD, SDLK_CARET, SHIFT), U(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT),
          D(SDL_SCANCODE_U, SDLK_u), T("u")},
         [] { EXPECT_EQ(LastKeyDown, 252); }},
        {"dead key then x", {D(DEAD, SDLK_CARET), D(SDL_SCANCODE_X, SDLK_x), T("x")}, [] { EXPECT_EQ(LastKeyDown, 'x'); }},
        {"dead key twice", {D(DEAD, SDLK_CARET), U(DEAD, SDLK_CARET), D(DEAD, SDLK_CARET)},
         [] {
             EXPECT_EQ(LastKeyDown, 94);
             EXPECT_EQ(KeyDown, 1);
             EXPECT_EQ(KeyDownPass, 1);
             EXPECT_EQ(TabKeys[94], 0);
         }},
        // Where the key gives a character of its own, that character consumes the dead key.
        {"bracket of the US layout", {D(DEAD, SDLK_LEFTBRACKET), T("["), D(SDL_SCANCODE_E, SDLK_e), T("e"), FRAME},
         [] {
             EXPECT_EQ(TabKeys['['], 1);
             EXPECT_EQ(LastKeyDown, 'e');
         }},
        {"Caps Lock on", {D(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS), U(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS)},
         [] {
             EXPECT_EQ(TabKeys[340], 1);
             EXPECT_EQ(Capital, 1);
         }},
        {"Caps Lock on and off",
         {D(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS), U(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS),
          D(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK)},
         [] {
             EXPECT_EQ(TabKeys[340], 0);
             EXPECT_EQ(Capital, 0);
         }},
        {"the euro sign sets nothing", {T("\xE2\x82\xAC")},
         [] {
             EXPECT_EQ(LastKeyDown, -1);
             EXPECT_EQ(KeyDown, 0);
         }},
        {"Latin-1 text", {D(SDL_SCANCODE_2, SDLK_2), T("\xC3\xA9")}, [] { EXPECT_EQ(LastKeyDown, 233); }},
        // Super is the tables' Control: with a letter it types the control character.
        {"Control-A", {D(SDL_SCANCODE_LGUI, SDLK_LGUI, CONTROL), D(SDL_SCANCODE_A, SDLK_a, CONTROL)},
         [] {
             EXPECT_EQ(LastKeyDown, 1);
             EXPECT_EQ(TabKeys[331], 1);
             EXPECT_EQ(TabKeys[332], 1);
             EXPECT_EQ(TabKeys[337], 0);
         }},
        // Ctrl is the tables' Command: with a letter it types nothing of its own (SDL sends no
        // text), and the letter is held, in the key table too, where the Command shortcuts read it.
        {"Command-S", {D(SDL_SCANCODE_LCTRL, SDLK_LCTRL, COMMAND), D(SDL_SCANCODE_S, SDLK_s, COMMAND)},
         [] {
             EXPECT_EQ(TabKeys[337], 1);
             EXPECT_EQ(TabKeys[338], 1);
             EXPECT_EQ(TabKeys[331], 0);
             EXPECT_EQ(TabKeysScans['s'], 1);
             EXPECT_EQ(TabKeys['s'], 1);
             EXPECT_NE(LastKeyDown, 19);
             EXPECT_EQ(KeyDown, 0);
         }},
        // An event without the Shift flag clears both Shift entries, even after a missed release.
        {"Shift flag absent", {D(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, SHIFT), FRAME, D(SDL_SCANCODE_B, SDLK_b)},
         [] {
             EXPECT_EQ(TabKeys[329], 0);
             EXPECT_EQ(TabKeys[328], 0);
         }},
        // A key pressed and released within one pump is seen held by one snapshot.
        {"quick key", {D(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), U(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)},
         [] {
             EXPECT_EQ(TabKeys[27], 1);
             ReadEvents(0);
             EXPECT_EQ(TabKeys[27], 0);
             EXPECT_EQ(KeyCodeUp, 27);
         }},
        // An event without a scancode (a synthetic one) counts as its key's.
        {"quick key without scancode", {D(SDL_SCANCODE_UNKNOWN, SDLK_F12), U(SDL_SCANCODE_UNKNOWN, SDLK_F12)},
         [] {
             EXPECT_EQ(TabKeys[271], 1);
             ReadEvents(0);
             EXPECT_EQ(TabKeys[271], 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        Play(c.steps);
        c.check();
    }
}

// Keys typed faster than the frames: each snapshot carries one typed key, so every key arrives,
// in order, one frame each; what comes behind the keys keeps its place after them, but the quit
// and the window's close do not wait, and a held key's repeats do not pile up.
TEST_F(Keyboard, OneTypedKeyAFrame) {
    const SDL_Scancode A = SDL_SCANCODE_A, B = SDL_SCANCODE_B, L = SDL_SCANCODE_L, RET = SDL_SCANCODE_RETURN;
    const SDL_Scancode LSHIFT = SDL_SCANCODE_LSHIFT;
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> frames;
    } cases[] = {
        {"two characters", {D(A, SDLK_a), T("a"), U(A, SDLK_a), D(B, SDLK_b), T("b"), U(B, SDLK_b)},
         {"a", "b~a", "~b"}},
        {"two characters, no releases", {D(A, SDLK_a), T("a"), D(B, SDLK_b), T("b")}, {"a", "b"}},
        // The second key's press and its text on either side of a snapshot.
        {"a press and its text apart",
         {D(A, SDLK_a), T("a"), D(B, SDLK_b), FRAME, T("b"), U(A, SDLK_a), U(B, SDLK_b)},
         {"a", "b~a", "~b"}},
        {"a press alone, its text a frame later", {D(A, SDLK_a), FRAME, T("a"), U(A, SDLK_a)}, {"", "a", "~a"}},
        {"one key twice, released between",
         {D(L, SDLK_l), T("l"), U(L, SDLK_l), D(L, SDLK_l), T("l"), U(L, SDLK_l)},
         {"l", "l~l", "~l"}},
        {"keys without text", {D(RET, SDLK_RETURN), U(RET, SDLK_RETURN), D(SDL_SCANCODE_LEFT, SDLK_LEFT)},
         {"<13>", "<258>~<13>"}},
        {"a text of several characters", {T("hey")}, {"h", "e", "y"}},
        {"a text behind a key", {D(A, SDLK_a), T("a"), T("bc")}, {"a", "b", "c"}},
        // Shift's release waits for the frame of the key it went with.
        {"Shift let go with its key",
         {D(LSHIFT, SDLK_LSHIFT, SHIFT), D(A, SDLK_a, SHIFT), T("A"), U(A, SDLK_a, SHIFT), U(LSHIFT, SDLK_LSHIFT),
          D(B, SDLK_b), T("b"), U(B, SDLK_b)},
         {"AS", "b~A", "~b"}},
        {"Shift pressed after a key",
         {D(A, SDLK_a), T("a"), D(LSHIFT, SDLK_LSHIFT, SHIFT), D(B, SDLK_b, SHIFT), T("B"), U(B, SDLK_b, SHIFT),
          U(LSHIFT, SDLK_LSHIFT)},
         {"a", "BS", "~B"}},
        {"a click after typing", {D(A, SDLK_a), T("a"), D(B, SDLK_b), T("b"), CLICK}, {"a", "b", "*"}},
        {"a click after typing and releases",
         {D(A, SDLK_a), T("a"), U(A, SDLK_a), D(B, SDLK_b), T("b"), U(B, SDLK_b), CLICK},
         {"a", "b~a", "~b*"}},
        {"a click before typing", {CLICK, D(A, SDLK_a), T("a"), D(B, SDLK_b), T("b")}, {"a*", "b"}},
        {"the quit behind keys",
         {D(A, SDLK_a), T("a"), D(B, SDLK_b), T("b"), D(A, SDLK_a), T("a"), D(B, SDLK_b), T("b"), QUIT},
         {"a!", "b", "a", "b"}},
        {"the window closed behind keys", {D(A, SDLK_a), T("a"), T("bcd"), CLOSE}, {"a!", "b", "c", "d"}},
        // Repeats that come faster than the frames replace each other (the first after the press
        // excepted: a double letter typed within 2 ms comes so); the key stops at its release.
        {"a held key's repeats",
         {D(A, SDLK_a), T("a"), R(A, SDLK_a), T("a"), R(A, SDLK_a), T("a"), R(A, SDLK_a), T("a"), U(A, SDLK_a),
          D(B, SDLK_b), T("b")},
         {"a", "a", "b~a"}},
        {"a held key's repeats behind a frame",
         {D(A, SDLK_a), T("a"), FRAME, R(A, SDLK_a), T("a"), R(A, SDLK_a), T("a"), R(A, SDLK_a), T("a"), U(A, SDLK_a)},
         {"a", "a", "~a"}},
        {"a double letter taken for a repeat", {D(L, SDLK_l), T("l"), R(L, SDLK_l), T("l"), U(L, SDLK_l)},
         {"l", "l", "~l"}},
        {"repeats a frame apart", {D(A, SDLK_a), T("a"), FRAME, R(A, SDLK_a), T("a"), FRAME, R(A, SDLK_a), T("a")},
         {"a", "a", "a"}},
        {"a repeat of another key waits", {D(A, SDLK_a), T("a"), R(B, SDLK_b), T("b")}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        ShellQuit.store(0);
        std::vector<std::string> frames;
        for (const Step& s : c.steps) {
            if (s.kind != '|') {
                PushStep(s);
                continue;
            }
            ReadEvents(0);
            frames.push_back(Seen());
        }
        // Frames until the queue is empty and nothing more shows.
        for (int idle = 0; idle < 3;) {
            ReadEvents(0);
            frames.push_back(Seen());
            idle = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || !frames.back().empty() ? 0 : idle + 1;
            ASSERT_LT(frames.size(), 100u);
        }
        frames.resize(frames.size() - 3);
        EXPECT_EQ(frames, c.frames);
    }
    ShellQuit.store(0);
}

TEST_F(Keyboard, FunctionAndEditingKeyCodes) {
    const struct {
        SDL_Scancode sc;
        SDL_Keycode sym;
        int code;
    } keys[] = {
        {SDL_SCANCODE_TAB, SDLK_TAB, 9},          {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 27},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 127}, {SDL_SCANCODE_UP, SDLK_UP, 256},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, 257},      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 259},
        {SDL_SCANCODE_F1, SDLK_F1, 260},          {SDL_SCANCODE_F12, SDLK_F12, 271},
        {SDL_SCANCODE_F13, SDLK_F13, 272},        {SDL_SCANCODE_F24, SDLK_F24, 283},
        {SDL_SCANCODE_INSERT, SDLK_INSERT, 295},  {SDL_SCANCODE_DELETE, SDLK_DELETE, 296},
        {SDL_SCANCODE_END, SDLK_END, 299},        {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 300},
    };
    for (const auto& k : keys) {
        Clear();
        Key(true, k.sc, k.sym);
        ReadEvents(0);
        EXPECT_EQ(TabKeys[k.code], 1) << k.code;
        Key(false, k.sc, k.sym);
        ReadEvents(0);
        EXPECT_EQ(TabKeys[k.code], 0) << k.code;
        EXPECT_EQ(KeyCodeUp, k.code);
    }
}

TEST_F(Keyboard, ModifierEntries) {
    const struct {
        SDL_Keycode sym;
        Uint16 mod;
        int side, either;
    } mods[] = {
        {SDLK_LSHIFT, KMOD_LSHIFT, 329, 328}, {SDLK_RSHIFT, KMOD_RSHIFT, 330, 328}, {SDLK_LGUI, KMOD_LGUI, 332, 331},
        {SDLK_RGUI, KMOD_RGUI, 333, 331},     {SDLK_LALT, KMOD_LALT, 335, 334},     {SDLK_RALT, KMOD_RALT, 336, 334},
        {SDLK_LCTRL, KMOD_LCTRL, 338, 337},   {SDLK_RCTRL, KMOD_RCTRL, 339, 337},
    };
    for (const auto& m : mods) {
        Clear();
        Key(true, SDL_GetScancodeFromKey(m.sym), m.sym, m.mod);
        ReadEvents(0);
        EXPECT_EQ(TabKeys[m.side], 1) << m.side;
        EXPECT_EQ(TabKeys[m.either], 1) << m.side;
        Key(false, SDL_GetScancodeFromKey(m.sym), m.sym, 0);
        ReadEvents(0);
        EXPECT_EQ(TabKeys[m.side], 0) << m.side;
        EXPECT_EQ(TabKeys[m.either], 0) << m.side;
    }
}

// Command (Ctrl) or Alt going down or up clears Tab, Return, the arrows... whose release a
// shortcut may have swallowed.
TEST_F(Keyboard, CommandAndAltClearTheEditingKeys) {
    for (SDL_Keycode sym : {SDLK_LCTRL, SDLK_RALT}) {
        Clear();
        for (int c : {9, 13, 127, 296, 300, 301, 256, 257, 258, 259}) TabKeys[c] = timelapse[c] = 1;
        TabKeys[297] = 1;
        Key(true, SDL_GetScancodeFromKey(sym), sym, sym == SDLK_LCTRL ? KMOD_LCTRL : KMOD_RALT);
        ReadEvents(0);
        for (int c : {9, 13, 127, 296, 300, 301, 256, 257, 258, 259}) {
            EXPECT_EQ(TabKeys[c], 0) << c;
            EXPECT_EQ(timelapse[c], 0) << c;
        }
        EXPECT_EQ(TabKeys[297], 1);  // Home is not among them
    }
}

int answered = -1, handles = 1;
int responder(int action) {
    answered = action;
    return handles;
}

// Ctrl + X, C, V, A (the tables' Command) route to the edit actions, as Linux programs take them;
// Super + A (the tables' Control) is an ordinary key (it selected all).
TEST_F(Keyboard, CommandShortcutsRouteToTheEditActions) {
    ShellEditAction = responder;
    const struct {
        SDL_Keycode sym;
        Uint16 mod;
        int handled, expectAction, expectScan;
    } cases[] = {
        {SDLK_x, COMMAND, 1, EDIT_CUT, 0},
        {SDLK_c, COMMAND, 1, EDIT_COPY, 0},
        {SDLK_v, COMMAND, 1, EDIT_PASTE, 0},
        {SDLK_a, COMMAND, 1, EDIT_SELECT_ALL, 0},
        {SDLK_a, KMOD_RCTRL, 1, EDIT_SELECT_ALL, 0},
        {SDLK_a, CONTROL, 1, -1, 1},
        // Caps Lock, Shift or Control is part of the flags: no routing, an ordinary key.
        {SDLK_c, COMMAND | KMOD_CAPS, 1, -1, 1},
        {SDLK_c, COMMAND | SHIFT, 1, -1, 1},
        {SDLK_c, COMMAND | CONTROL, 1, -1, 1},
        {SDLK_b, COMMAND, 1, -1, 1},
        // No responder handled it: the key goes through.
        {SDLK_c, COMMAND, 0, EDIT_COPY, 1},
    };
    for (const auto& c : cases) {
        Clear();
        answered = -1;
        handles = c.handled;
        Key(true, SDL_GetScancodeFromKey(c.sym), c.sym, c.mod);
        char text[2] = {(char)c.sym, 0};
        Text(text);
        ReadEvents(0);
        EXPECT_EQ(answered, c.expectAction) << (char)c.sym;
        EXPECT_EQ(TabKeysScans[c.sym], c.expectScan) << (char)c.sym;
        EXPECT_EQ(TabKeys[c.sym], c.expectScan) << (char)c.sym;
    }
    ShellEditAction = nullptr;
}

TEST(KeyboardLayout, FrenchConversionTable) {
    const struct {
        int c;
        bool shift, option;
        int expect;
    } cases[] = {
        {40, true, false, 53}, {40, false, true, 123}, {40, true, true, 91}, {40, false, false, 40},
        {65, true, true, 65},  {167, false, false, 32}, {249, true, false, 37}, {58, true, true, 92},
        {224, true, true, 191},
    };
    for (const auto& c : cases) EXPECT_EQ(convertkeymap(c.c, c.shift, c.option), c.expect) << c.c;
}

TEST(KeyboardLayout, NoVideoNoLayout) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "video is up";
    EXPECT_EQ(DetectKeyboardLayout(), 0);
}

}  // namespace
