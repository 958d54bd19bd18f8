/*
 * Answers the scripts' calls on mouse, keyboard and gamepads from global tables, and consumes a
 * press by writing zero into the same table, so later readers no longer see it. Script key codes 0
 * to 33 pass through ScriptKeyEntries to become TabKeys entries, while the raw get and set calls
 * take entry numbers directly. Many calls first test a gate (input enabled, shader editing off,
 * editor pane closed), which differs from call to call. Pointer positions go through mouseFor,
 * which remembers the last value of each axis.
 */
#include "scriptlib/script_input.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "platform/shell/events.h"
#include "platform/shell/gamepad.h"
#include "platform/shell/mouse.h"
#include "platform/shell/userfolder.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "softrender/raytrace.h"
#include "scriptlib/scriptargs.h"

#include <cmath>
#include <cstring>

uint8_t VIRTUALMOUSECENTER = 0;
int VIRTUALMOUSECENTER_COUNTER = 0;
int EDIT_SHADERS_XMOUSE = 0, EDIT_SHADERS_YMOUSE = 0;

bool EditorOpened() { return edscript != 0; }

namespace {

constexpr int KEY_ENTRIES = 512;

// The TabKeys entries of the script key codes 0 to 33 (LCTRL has a second one, 332).
const int KEY_ENTRY[34] = {258, 259, 256, 257, 32, 13, 329, 330, 49, 50, 51, 52, 53, 54, 55, 56, 57, 48,
                           260, 261, 262, 263, 338, 339, 295, 127, 297, 296, 299, 301, 300, 9, 27, 336};

bool inputOn() { return Render.InputEnabled != 0; }
// The gate of the game keys: input on, no shader editing, the script editor pane closed.
bool gated() { return inputOn() && TOGGLE_EDIT_SHADERS == 0 && !EditorOpened(); }

// Codes the second player's table does not know.
bool firstPlayerOnly(int code) { return code >= 8 && code <= 21; }

// Down when one of the code's entries is set: code 22 answers to entry 338 or 332. An unknown code
// has 0 entries, so the loop does not run and the key reads as up.
bool keySet(const int* table, int code) {
    int e[2];
    const int n = ScriptKeyEntries(code, e);
    for (int k = 0; k < n; k++)
        if (table[e[k]]) return true;
    return false;
}

// The direction letters of codes 0 to 3 in TabKeysScans, by keyboard layout.
int directionLetter(int key) {
    // With layout 2, code 0 gives 'q' and code 2 gives 'z'; otherwise they give 'a' and 'w'. A key
    // outside 0 to 3 gives -1, which callers must test before indexing with it.
    const char* letters = KEYBOARD_LAYOUT == 2 ? "zsqd" : "wsad";
    static const int at[4] = {2, 3, 0, 1};  // LEFT the third, RIGHT the fourth, UP the first, DOWN the second
    return key >= 0 && key <= 3 ? letters[at[key]] : -1;
}

bool editorPaneOpen() { return edscript != 0 || edshaders != 0; }

// The mouse for scripts along one axis.
int mouseFor(int position, int renderSize, int virtualOffset, int* last) {
    // Frozen during shader editing: the value of the last call comes back and is not updated.
    if (TOGGLE_EDIT_SHADERS) return *last;
    int v;
    // With a pane open outside SCENEMODULE the scripts see the middle, 400 for a size of 800, so
    // pointer moves in the editor do not reach them. The middle is stored in last too.
    if (MODE_EDIT_PUBLIC_SHADER_VARIABLES || (editorPaneOpen() && !SCENEMODULE)) v = renderSize / 2;
    else if (VIRTUALMOUSECENTER && GAMEPAD == 1) v = (int)((float)position + (float)virtualOffset);
    else v = position;
    *last = v;
    return v;
}

}  // namespace

int ScriptKeyEntries(int code, int entries[2]) {
    if (code < 0 || code > 33) return 0;
    // entries[1] is written for code 22 alone and nothing for an unknown code, so callers must
    // loop over the returned count.
    entries[0] = KEY_ENTRY[code];
    if (code == 22) {
        entries[1] = 332;
        return 2;
    }
    return 1;
}

void MouseCenter() {
    VIRTUALMOUSECENTER = 1;
    VIRTUALMOUSECENTER_COUNTER = 0;
    WarpMouse(RENDERX / 2, Render.GetHeight() / 2);
}

void unpadgamerpad(int key) {
    const int c = directionLetter(key);
    if (c >= 0) TabKeysScans[c] = 0;
}

int script_bouton(Variable* a) {
    if (TOGGLE_EDIT_SHADERS) return 0;
    const int n = a[0].intValue;
    if (n == 0 || n == 1) return Bouton[n];
    return n == -1 ? WHEEL_VALUE : 0;
}

int script_bouton_double(Variable*) { return DOUBLECLIC != 0 && inputOn() && !TOGGLE_EDIT_SHADERS ? 1 : 0; }

int script_wheel(Variable*) { return inputOn() ? WHEEL_VALUE : 0; }

int script_bouton_void(Variable* a) {
    const int n = a[0].intValue;
    if (inputOn() && !TOGGLE_EDIT_SHADERS && (n == 0 || n == 1)) Bouton[n] = 0;
    return 0;
}

int script_mouse_cursor(Variable* a) {
    if (!TOGGLE_EDIT_SHADERS) SetMouseCursor(a[0].intValue != 0);
    return 0;
}

// Consumes the press whatever the key was and returns its distance from '0': '7' (55) gives 7, 'A'
// (65) gives 17. Without a press the result is -1.
int script_key_number(Variable*) {
    if (!inputOn() || !KeyDown) return -1;
    KeyDown = 0;
    return LastKeyDown - 48;
}

int script_key_get(Variable* a) {
    const int k = a[0].intValue;
    return inputOn() && k >= 0 && k < KEY_ENTRIES ? TabKeys[k] : 0;
}

int script_key_set(Variable* a) {
    const int k = a[0].intValue;
    if (inputOn() && k >= 0 && k < KEY_ENTRIES) TabKeys[k] = a[1].intValue;
    return 0;
}

int script_direct_key(Variable* a) {
    const int k = a[0].intValue;
    return k >= 0 && k < KEY_ENTRIES ? TabKeys[k] : 0;
}

int script_key_game_hard(Variable* a) {
    const int c = directionLetter(a[0].intValue);
    return c >= 0 && TabKeysScans[c] ? 1 : 0;
}

int script_gamepad_button(Variable* a) {
    const int b = a[0].intValue;
    return b >= 0 && b < 20 ? gamepadbuttons[b] : 0;
}

int script_gamepad_button2(Variable* a) {
    const int b = a[0].intValue;
    return b >= 0 && b < 20 ? gamepadbuttons2[b] : 0;
}

int script_key_dir(Variable* a) { return gated() && keySet(TabKeys, a[0].intValue) ? 1 : 0; }

// Codes 8 to 21 read as up for the second player, even if TabKeys2 has their entries set.
int script_key_dir2(Variable* a) {
    const int code = a[0].intValue;
    return gated() && !firstPlayerOnly(code) && keySet(TabKeys2, code) ? 1 : 0;
}

int script_unkey_dir(Variable* a) {
    if (!inputOn() || EditorOpened()) return 0;
    const int code = a[0].intValue;
    // The direction letter is cleared as well, or script_key_game_hard would go on reporting the
    // key as down.
    if (code >= 0 && code <= 3) unpadgamerpad(code);
    int e[2];
    const int n = ScriptKeyEntries(code, e);
    for (int k = 0; k < n; k++) {
        if (!TabKeys[e[k]]) continue;
        TabKeys[e[k]] = 0;
        // KeyDown is dropped only if an entry was down, and not for codes 8 to 21 and 23; with
        // code 22 it takes entry 332. A digit cleared here can thus still be fetched by
        // script_key_number.
        if ((code >= 0 && code <= 7) || (code >= 24 && code <= 33) || e[k] == 332) KeyDown = 0;
    }
    return 0;
}

int script_unkey_dir2(Variable* a) {
    if (!inputOn() || EditorOpened()) return 0;
    const int code = a[0].intValue;
    if (firstPlayerOnly(code)) return 0;
    int e[2];
    const int n = ScriptKeyEntries(code, e);
    for (int k = 0; k < n; k++) TabKeys2[e[k]] = 0;
    return 0;
}

int script_keyboardreset(Variable*) {
    std::memset(TabKeys, 0, sizeof(int) * KEY_ENTRIES);
    std::memset(TabKeys2, 0, sizeof(int) * KEY_ENTRIES);
    return 0;
}

int script_keydown(Variable*) { return gated() ? KeyDown : 0; }

int script_keyboardok(Variable*) {
    KeyDown = 0;
    return 0;
}

int script_key_alpha(Variable*) {
    if (!KeyDown) return -1;
    // The press is spent before the character is tested, so a key that is no letter or digit gives
    // -1 and is not offered again.
    KeyDown = 0;
    const int c = LastKeyDown;
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? c : -1;
}

namespace {

// The characters "isKeyEdit" accepts, the UTF-8 bytes of the accented letters after them.
const char EDIT_KEYS[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz \"@_$[](){}=%+-'^#/*|&<>.,;:\\!?"
    "\xc3\xa9\xc3\xa0\xc3\xa7\xc3\xa8\xc3\xb9\xc3\xaf\xc3\xbc\xc3\xaa\xc3\xae\xc3\xb4\xc3\xa2\xc3\xb6\xc3\xa4";
// é è ç ù â ê û î ô ë ü ï ö ñ ¿ À È É in ISO 8859-1, and the codes paired with them.
const unsigned char ACCENT_OUT[18] = {0xE9, 0xE8, 0xE7, 0xF9, 0xE2, 0xEA, 0xFB, 0xEE, 0xF4,
                                      0xEB, 0xFC, 0xEF, 0xF6, 0xF1, 0xBF, 0xC0, 0xC8, 0xC9};
const unsigned char ACCENT_IN[18] = {200, 203, 193, 216, 26, 205, 218, 211, 217, 206, 184, 212, 198, 210, 192, 193, 232, 233};

}  // namespace

int script_iskeyboardedit(Variable*) {
    if (EditorOpened()) return 0;
    // The low byte is taken as signed, so codes 128 to 255 become negative and are looked up in
    // the accent table: 0xE9 matches ACCENT_OUT[0] and returns 200 as a signed char, -56. KeyDown
    // is not cleared here; consuming the press is left to the script.
    const signed char c = (signed char)(LastKeyDown & 255);
    if (c < 0) {
        for (int k = 0; k < 18; k++)
            if ((unsigned char)c == ACCENT_OUT[k]) return (signed char)ACCENT_IN[k];
    }
    if (c != 0 && std::memchr(EDIT_KEYS, c, sizeof EDIT_KEYS - 1)) return LastKeyDown;
    return 0;
}

int script_toggle_interaction(Variable* a) {
    TOGGLE_ONINTERAC = a[0].intValue;
    return 0;
}

int script_mouse_center(Variable*) {
    if (MODE_EDIT_PUBLIC_SHADER_VARIABLES || editorPaneOpen()) VIRTUALMOUSECENTER = 0;
    else if (!TOGGLE_EDIT_SHADERS) MouseCenter();
    return 0;
}

int script_x_mouse(Variable*) { return mouseFor(xMouse, RENDERX, VIRTUALXMOUSE, &EDIT_SHADERS_XMOUSE); }
int script_y_mouse(Variable*) { return mouseFor(yMouse, RENDERY, VIRTUALYMOUSE, &EDIT_SHADERS_YMOUSE); }

int script_has_gamepad(Variable*) { return GAMEPAD; }

int script_x_virtual(Variable*) {
    // The offset is read before it is zeroed, so the call that clears it still returns the old
    // value.
    const int v = VIRTUALXMOUSE;
    if (editorPaneOpen()) VIRTUALXMOUSE = 0;
    return v;
}

int script_y_virtual(Variable*) {
    const int v = VIRTUALYMOUSE;
    if (editorPaneOpen()) VIRTUALYMOUSE = 0;
    return v;
}

int script_x_render(Variable*) { return Render.GetWidth(); }
int script_y_render(Variable*) { return Render.GetHeight(); }

int script_test_mouse(Variable* a) {
    const float dx = (float)(a[0].intValue - xMouse), dy = (float)(a[1].intValue - yMouse);
    // The distance is cut to an integer and must be below the radius: offsets 3 and 4 give 5,
    // inside radius 6 but outside radius 5.
    return (int)std::sqrt(dx * dx + dy * dy) < a[2].intValue ? 1 : 0;
}

// Tests the mouse against the screen rectangle around the object's projected vertices, not its
// outline, so a point in an empty corner of that rectangle counts as a hit.
int script_mouse_on_added(Variable* a) {
    ZOR& z = ScriptRunScene();
    const int n = a[0].intValue;
    if (n < 0 || n >= z.NbAddedObjects || !z.AddedObjects || !z.AddedObjects[n]) {
        ScriptRuntimeError("isMouseOnAdded", "Number of -Additionnals- is overpassed.");
        return 0;
    }
    CObject3D* o = z.AddedObjects[n];
    // Placed by its stored matrix, or by its own position and rotation.
    if (o->Placed == 512) {
        CMatrix world = o->MatrixObj, rotation = o->MatrixObj;
        rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
        o->Calculate(&world, &rotation);
    } else {
        o->Calculate();
    }
    C3DAPIBASE& R = Render;
    const int width = R.GetWidth(), height = R.GetHeight();
    // The box starts inside out, so an object without vertices leaves x0 at width and x1 at 0, and
    // no position passes the final test.
    int x0 = width, y0 = height, x1 = 0, y1 = 0;
    for (int i = 0; i < o->nVertices; i++) {
        float px, py;
        ScriptProjectPoint(R, o->Vertices[i].Calc.x, o->Vertices[i].Calc.y, o->Vertices[i].Calc.z, &px, &py);
        const int sx = (int)px, sy = (int)py;
        if (sx < x0) x0 = sx;
        if (sx > x1) x1 = sx;
        if (sy < y0) y0 = sy;
        if (sy > y1) y1 = sy;
    }
    return x0 < xMouse && xMouse < x1 && y0 < yMouse && yMouse < y1 ? 1 : 0;
}
