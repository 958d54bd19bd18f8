#include "platform/shell/keyboard.h"

#include "platform/shell/events.h"

#include <SDL2/SDL.h>

#include <cstring>

int (*ShellEditAction)(int action) = nullptr;

namespace {

enum {
    K_SHIFT = 328, K_LSHIFT = 329, K_RSHIFT = 330, K_CONTROL = 331, K_LCONTROL = 332, K_RCONTROL = 333,
    K_ALT = 334, K_LALT = 335, K_RALT = 336, K_GUI = 337, K_LGUI = 338, K_RGUI = 339, K_CAPS = 340,
};
constexpr int BACKTAB = 25;

// The key tables name the Command key (GUI entries 337 to 339) and the Control key (331 to 333)
// of the keyboard they were made for, where Command does what Ctrl does on Linux (Command+A
// selects all, Command+C copies) and Control is a modifier of its own. On Linux Ctrl is taken as
// Command and Super (the Windows key) as Control, as cross-platform toolkits map them; only this
// snapshot knows it.
constexpr Uint16 MOD_COMMAND = KMOD_CTRL, MOD_CONTROL = KMOD_GUI;

// Engine codes set by one key's press, cleared by its release: a composed character or one
// typed with Shift has another code than the key's own.
constexpr int CODES_PER_KEY = 4;
int pressCodes[SDL_NUM_SCANCODES][CODES_PER_KEY];
int nPressCodes[SDL_NUM_SCANCODES];
// The key whose text events follow (SDL sends the text after the key's press).
int textScancode = SDL_SCANCODE_UNKNOWN;
// The press was routed to the edit responder: its text is dropped.
bool textConsumed = false;
// Codes set during this pump; a release of one of them waits for the next pump.
bool pressedThisPump[512];
constexpr int DEFERRED = 64;
SDL_Event deferred[DEFERRED];
int nDeferred = 0;
// A press set a code during this pump: the snapshot holds one typed key (LastKeyDown), so the
// next press waits for the next pump.
bool pressedAKey = false;
// The last press handled may still type one character of the text that follows it.
bool pressText = false;
// The last press handled was a repeat.
bool pressRepeated = false;
// The event kept for the next pump: a press that came after this pump's typed key, or the
// remaining characters of a text that carried several.
SDL_Event held;
bool holding = false;

// The engine code of an unmodified key, -1 for none.
int keyCode(SDL_Keycode k) {
    switch (k) {
    case SDLK_TAB: return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_BACKSPACE: return 127;
    case SDLK_UP: return 256;
    case SDLK_DOWN: return 257;
    case SDLK_LEFT: return 258;
    case SDLK_RIGHT: return 259;
    case SDLK_INSERT: return 295;
    case SDLK_DELETE: return 296;
    case SDLK_HOME: return 297;
    case SDLK_END: return 299;
    case SDLK_PAGEUP: return 300;
    case SDLK_PAGEDOWN: return 301;
    default: break;
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) return 260 + (int)(k - SDLK_F1);
    if (k >= SDLK_F13 && k <= SDLK_F24) return 272 + (int)(k - SDLK_F13);
    if (k > 0 && k < 256) return (int)k;
    return -1;
}

// Keys that give no text: their code is the character typed as well.
bool producesNoText(int code) { return code == 9 || code == 13 || code == 27 || code == 127 || code > 255; }

// The keys whose press never counts as typed text in the scan table.
bool special(int c) {
    return c == 9 || c == 13 || c == 27 || c == 127 || c == 296 || c == 300 || c == 301 || (c >= 256 && c <= 271);
}

int modifierEntry(SDL_Keycode k) {
    switch (k) {
    case SDLK_LSHIFT: return K_LSHIFT;
    case SDLK_RSHIFT: return K_RSHIFT;
    case SDLK_LCTRL: return K_LGUI;  // Command
    case SDLK_RCTRL: return K_RGUI;
    case SDLK_LALT: return K_LALT;
    case SDLK_RALT: return K_RALT;
    case SDLK_LGUI: return K_LCONTROL;  // Control
    case SDLK_RGUI: return K_RCONTROL;
    case SDLK_CAPSLOCK: return K_CAPS;
    default: return -1;
    }
}

// The entries of the modifiers whose flag the event lacks are cleared (a missed release would
// leave them held), and the either-side entries follow the sides.
void syncModifiers(Uint16 mod) {
    int* keys = MyUI.keys;
    if (!(mod & KMOD_SHIFT)) keys[K_LSHIFT] = keys[K_RSHIFT] = 0;
    if (!(mod & MOD_CONTROL)) keys[K_LCONTROL] = keys[K_RCONTROL] = 0;
    if (!(mod & KMOD_ALT)) keys[K_LALT] = keys[K_RALT] = 0;
    if (!(mod & MOD_COMMAND)) keys[K_LGUI] = keys[K_RGUI] = 0;
    keys[K_SHIFT] = keys[K_LSHIFT] || keys[K_RSHIFT];
    keys[K_CONTROL] = keys[K_LCONTROL] || keys[K_RCONTROL];
    keys[K_ALT] = keys[K_LALT] || keys[K_RALT];
    keys[K_GUI] = keys[K_LGUI] || keys[K_RGUI];
}

void setKey(int c, int v) {
    MyUI.keys[c] = v;
    if (v) pressedThisPump[c] = pressedAKey = true;
}

// Scan table: letters at their lower-case index.
int scanIndex(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The dead key's composition, or c unchanged.
int compose(int c, int dead) {
    static const char plain[] = "aeiouAEIOU";
    static const int circumflex[] = {226, 234, 238, 244, 251, 194, 202, 206, 212, 219};
    static const int diaeresis[] = {228, 235, 239, 246, 252, 196, 203, 207, 214, 220};
    const char* at = c > 0 && c < 128 ? std::strchr(plain, c) : nullptr;
    if (!at) return c;
    return (dead == 1 ? circumflex : diaeresis)[at - plain];
}

void remember(int scancode, int c) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return;
    int& n = nPressCodes[scancode];
    for (int k = 0; k < n; k++)
        if (pressCodes[scancode][k] == c) return;
    if (n < CODES_PER_KEY) pressCodes[scancode][n++] = c;
}

// One typed character (the characters of a press).
void typed(int c, int scancode) {
    if (MyUI.deadKey) {
        c = compose(c, MyUI.deadKey);
        MyUI.deadKey = 0;
    }
    if (c == BACKTAB) {
        setKey(9, 1);
        MyUI.keyDown = 0;
        remember(scancode, 9);
        return;
    }
    setKey(c, 1);
    MyUI.keyDown = MyUI.keyDownPass = 1;
    MyUI.lastKeyDown = c;
    if ((c >= 256 && c <= 271) || c == 300 || c == 301) MyUI.keyDown = 0;
    remember(scancode, c);
}

// The key's scancode; an event that carries none (a synthetic one) is given its key's, or
// without SDL's keymap (no video) the shared slot 0.
int scancodeOf(const SDL_Keysym& s) {
    return s.scancode != SDL_SCANCODE_UNKNOWN ? (int)s.scancode : (int)SDL_GetScancodeFromKey(s.sym);
}

void modifierKey(const SDL_KeyboardEvent& k, int entry) {
    if (entry == K_CAPS) {
        // Toggled by each press; the release changes nothing.
        if (k.type == SDL_KEYDOWN) {
            MyUI.keys[K_CAPS] = !MyUI.keys[K_CAPS];
            MyUI.capsLock = (uint8_t)MyUI.keys[K_CAPS];
        }
    } else {
        MyUI.keys[entry] = k.type == SDL_KEYDOWN ? 1 : 0;
        if (entry == K_LALT || entry == K_RALT || entry == K_LGUI || entry == K_RGUI) clearkeys();
    }
    syncModifiers(k.keysym.mod);
}

// Command alone (Caps Lock counts as another modifier) with X, C, V or A: the edit action, -1 none.
int editAction(const SDL_Keysym& s) {
    const Uint16 others = KMOD_SHIFT | MOD_CONTROL | KMOD_ALT | KMOD_CAPS | KMOD_MODE;
    if (!(s.mod & MOD_COMMAND) || (s.mod & others)) return -1;
    switch (s.sym) {
    case SDLK_x: return EDIT_CUT;
    case SDLK_c: return EDIT_COPY;
    case SDLK_v: return EDIT_PASTE;
    case SDLK_a: return EDIT_SELECT_ALL;
    default: return -1;
    }
}

void keyDown(const SDL_KeyboardEvent& k) {
    int action = editAction(k.keysym);
    if (action >= 0 && ShellEditAction && ShellEditAction(action)) {
        textScancode = scancodeOf(k.keysym);
        textConsumed = true;
        return;
    }
    syncModifiers(k.keysym.mod);
    const int scancode = scancodeOf(k.keysym);
    textScancode = scancode;
    textConsumed = false;
    // The dead key sits right of P (the circumflex key of the French layout).
    if (scancode == SDL_SCANCODE_LEFTBRACKET) {
        if (MyUI.deadKey) {
            MyUI.deadKey = 0;
            MyUI.keyDown = MyUI.keyDownPass = 1;
            MyUI.lastKeyDown = '^';
            pressedAKey = true;
        } else {
            MyUI.deadKey = MyUI.keys[K_SHIFT] ? 2 : 1;
        }
    }
    const int c = keyCode(k.keysym.sym);
    if (c < 0) return;
    if (special(c)) {
        setKey(c, 1);
        MyUI.keyDown = MyUI.keyDownPass = 0;
        MyUI.lastKeyDown = -1;
        remember(scancode, c);
    } else {
        MyUI.keysScans[scanIndex(c)] = 1;
    }
    if (producesNoText(c)) {
        typed(c == 9 && (k.keysym.mod & KMOD_SHIFT) ? BACKTAB : c, scancode);
    } else if ((k.keysym.mod & MOD_CONTROL) && c >= 'a' && c <= 'z') {
        typed(c - 'a' + 1, scancode);  // a control character: SDL sends no text for it
    } else if ((k.keysym.mod & MOD_COMMAND) && c >= 'a' && c <= 'z') {
        // Command with a letter types nothing (no text comes with Ctrl), but the frame's Command
        // shortcuts (Command+C, V, Z...) read the letter's entry: it is held until its release.
        setKey(c, 1);
        remember(scancode, c);
    }
}

void keyUp(const SDL_KeyboardEvent& k) {
    const int scancode = scancodeOf(k.keysym);
    syncModifiers(k.keysym.mod);
    const int c = keyCode(k.keysym.sym);
    if (c >= 0) {
        if (special(c))
            MyUI.keys[c] = 0;
        else
            MyUI.keysScans[scanIndex(c)] = 0;
    }
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return;
    // What the press set, composed and shifted characters included.
    for (int i = 0; i < nPressCodes[scancode]; i++) {
        const int code = pressCodes[scancode][i];
        MyUI.keys[code] = 0;
        MyUI.keyTimers[code] = 0;
        MyUI.keyUp = 1;
        MyUI.keyCodeUp = code;
    }
    nPressCodes[scancode] = 0;
}

// The release of a key whose code was set during this pump.
bool releaseTooEarly(const SDL_KeyboardEvent& k) {
    const int scancode = scancodeOf(k.keysym);
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return false;
    for (int i = 0; i < nPressCodes[scancode]; i++)
        if (pressedThisPump[pressCodes[scancode][i]]) return true;
    return false;
}

// The code points of a UTF-8 text, each handed to f until f answers false; malformed bytes are
// skipped. Returns where it stopped: the code point f refused, or the text's end.
template <class F>
const char* codePoints(const char* s, F f) {
    const unsigned char* p = (const unsigned char*)s;
    while (*p) {
        const unsigned char* start = p;
        unsigned c = *p;
        int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (more < 0) {
            p++;
            continue;
        }
        if (more) c &= 0x3F >> more;
        int i = 1;
        for (; i <= more && (p[i] & 0xC0) == 0x80; i++) c = (c << 6) | (p[i] & 0x3F);
        if (i <= more) {
            p += i;
            continue;
        }
        p += more + 1;
        if (!f(c)) return (const char*)start;
    }
    return (const char*)p;
}

// A text event: its characters typed, up to one typed key a pump; what remains is held.
void text(const SDL_Event& e) {
    const char* rest = codePoints(e.text.text, [](unsigned c) {
        if (c == 0 || c > 255) return true;
        if (pressedAKey && !pressText) return false;
        typed((int)c, textScancode);
        pressText = false;
        return true;
    });
    if (!*rest) return;
    held = e;
    std::memmove(held.text.text, rest, std::strlen(rest) + 1);
    holding = true;
}

}  // namespace

void clearkeys() {
    static const int codes[] = {9, 13, 127, 296, 300, 301, 256, 257, 258, 259};
    for (int c : codes) MyUI.keys[c] = MyUI.keyTimers[c] = 0;
}

void KeyboardPumpStart() {
    std::memset(pressedThisPump, 0, sizeof pressedThisPump);
    pressedAKey = pressText = false;
    const int n = nDeferred;
    nDeferred = 0;
    for (int i = 0; i < n; i++) keyUp(deferred[i].key);
}

bool KeyboardHoldsBack(const SDL_Event& e) {
    if (!pressedAKey) return false;
    // A click could take the focus from the field the key was typed for.
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        held = e;
        holding = true;
        return true;
    }
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return false;
    const bool modifier = modifierEntry(e.key.keysym.sym) >= 0;
    // A release needs no frame of its own (that of a key pressed in this pump waits anyway for
    // the next), but a modifier's change would alter what the frame's typed key means.
    if (e.type == SDL_KEYUP && !modifier) return false;
    // A held key's repeats that come faster than the frames replace each other, so that the key
    // stops when it is let go rather than repeating on for the frames it got ahead. Not the
    // first after the press, though: SDL takes a key let go and pressed again within 2 ms (a
    // typing program's double letter) for its repeat.
    if (!modifier && e.key.repeat && pressRepeated && scancodeOf(e.key.keysym) == textScancode) return false;
    held = e;
    holding = true;
    return true;
}

bool KeyboardHolding() { return holding; }

bool TakeHeldEvent(SDL_Event* e) {
    if (!holding) return false;
    holding = false;
    *e = held;
    return true;
}

void ResetKeyboard() {
    std::memset(nPressCodes, 0, sizeof nPressCodes);
    std::memset(pressedThisPump, 0, sizeof pressedThisPump);
    nDeferred = 0;
    textScancode = SDL_SCANCODE_UNKNOWN;
    textConsumed = false;
    pressedAKey = pressText = pressRepeated = false;
    holding = false;
}

bool KeyboardEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int entry = modifierEntry(e.key.keysym.sym);
        if (entry >= 0) {
            modifierKey(e.key, entry);
        } else if (e.type == SDL_KEYDOWN) {
            pressText = true;
            pressRepeated = e.key.repeat != 0;
            keyDown(e.key);
        } else if (releaseTooEarly(e.key) && nDeferred < DEFERRED) {
            deferred[nDeferred++] = e;
        } else {
            keyUp(e.key);
        }
        return true;
    }
    case SDL_TEXTINPUT:
        if (!textConsumed) text(e);
        return true;
    default:
        return false;
    }
}

int DetectKeyboardLayout() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    if (SDL_GetKeyFromScancode(SDL_SCANCODE_Q) == SDLK_a) return 2;
    if (SDL_GetKeyFromScancode(SDL_SCANCODE_Y) == SDLK_z) return 1;
    return 0;
}

int convertkeymap(int c, bool shift, bool option) {
    static const struct {
        int c, plain, shift, option, both;
    } table[] = {
        {33, 33, 56, 32, 32},    {34, 34, 51, 32, 32},    {38, 38, 49, 32, 32},    {39, 39, 52, 32, 32},
        {40, 40, 53, 123, 91},   {41, 41, 32, 125, 93},   {44, 44, 63, 32, 32},    {45, 45, 95, 32, 32},
        {58, 58, 47, 32, 92},    {59, 59, 46, 32, 32},    {60, 60, 62, 32, 32},    {61, 61, 43, 32, 32},
        {64, 64, 35, 32, 32},    {167, 32, 54, 32, 32},   {224, 224, 48, 32, 191}, {231, 231, 57, 32, 199},
        {232, 232, 55, 32, 200}, {233, 233, 50, 32, 201}, {249, 249, 37, 32, 217},
    };
    for (const auto& row : table)
        if (row.c == c) return shift && option ? row.both : shift ? row.shift : option ? row.option : row.plain;
    return c;
}
