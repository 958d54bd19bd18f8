/*
 * Turns SDL joystick events into the key entries, button slots and virtual mouse offsets the
 * engine reads. GamepadEvent translates an event into a control kind, a usage number and a value;
 * gamepadAction finds or assigns the device's player number and writes the result. Key entries go
 * into the MyUI record, which ReadEvents fills before the pump and publishes after it, while the
 * button tables and the virtual mouse are globals written directly.
 */
#include "platform/shell/gamepad.h"

#include "platform/shell/events.h"

#include <SDL2/SDL.h>

#include <cstring>

SDL_JoystickID gamepads[GAMEPAD_SLOTS];
int nbgamepads = 0;
int doublejoysticks[GAMEPAD_SLOTS];
int gamepadbuttons[20], gamepadbuttons2[20];

namespace {

// The codes keyCode in keyboard.cpp gives the arrow keys, so pad and keyboard share these entries.
enum { UP = 256, DOWN = 257, LEFT = 258, RIGHT = 259 };
constexpr int USAGE_X = 48, USAGE_Y = 49, USAGE_HAT = 57;

// By usage 1 to 12: the two key entries set (0: none) and the button slot (-1: none).
struct ButtonMap {
    int key1, key2, slot;
};
// Indexed by usage directly; row 0 only pads the table. SDL button 2 is usage 3: it sets key entry
// 27 and slot 12.
const ButtonMap BUTTONS[13] = {
    {0, 0, -1},    {32, 0, 0},   {336, 13, 1}, {27, 0, 12}, {330, 0, 4}, {329, 0, 5},  {32, 0, -1},
    {338, 0, 7},   {339, 0, 8},  {0, 0, -1},   {9, 0, 11},  {9, 0, 11},  {27, 0, 12},
};

// Axis thresholds on the 0-255 scale: -1 below 64, +1 from 192, else 0.
int axisSide(int v) { return v <= 63 ? -1 : v >= 192 ? 1 : 0; }

// Writes all four entries, so a direction left behind is released without an event of its own.
void directions(int* keys, bool up, bool down, bool left, bool right) {
    keys[UP] = up;
    keys[DOWN] = down;
    keys[LEFT] = left;
    keys[RIGHT] = right;
}

// SDL's hat bits as a HID hat value.
int hatValue(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 1;
    case SDL_HAT_RIGHT: return 2;
    case SDL_HAT_RIGHTDOWN: return 3;
    case SDL_HAT_DOWN: return 4;
    case SDL_HAT_LEFTDOWN: return 5;
    case SDL_HAT_LEFT: return 6;
    case SDL_HAT_LEFTUP: return 7;
    default: return 15;
    }
}

// SDL's axis range -32768..32767 onto 0..255.
int axisValue(Sint16 v) { return ((int)v + 32768) * 255 / 65535; }

}  // namespace

int getnumgamepad(SDL_JoystickID device) {
    for (int i = 0; i < nbgamepads; i++)
        if (gamepads[i] == device) return i;
    return -1;
}

void gamepadAction(SDL_JoystickID device, int kind, int usage, int v) {
    int p = getnumgamepad(device);
    if (p < 0) {
        if (nbgamepads >= GAMEPAD_SLOTS) return;
        p = nbgamepads++;
        gamepads[p] = device;
        doublejoysticks[p] = 1;
    }
    // Later devices keep their player number but write nothing.
    if (p > 1) return;
    int* keys = p == 0 ? MyUI.keys : MyUI.keys2;
    int* buttons = p == 0 ? gamepadbuttons : gamepadbuttons2;
    if (kind == GAMEPAD_BUTTON) {
        if (p == 0) GAMEPAD = 1;
        // A button past the twelfth writes no entry, though on the first pad it has already set
        // GAMEPAD.
        if (usage >= 1 && usage <= 12) {
            const ButtonMap& b = BUTTONS[usage];
            if (b.key1) keys[b.key1] = v;
            if (b.key2) keys[b.key2] = v;
            if (b.slot >= 0) buttons[b.slot] = v;
        }
        return;
    }
    if (kind != GAMEPAD_MISC) return;
    if (usage == USAGE_HAT) {
        // Even a centred hat makes this switch, and it lasts until ResetGamepads.
        doublejoysticks[p] = 0;
        if (p == 0) GAMEPAD = 1;
        // Diagonals press two arrows: 7 passes the up and left tests, 3 the down and right ones.
        if (v == 15)
            directions(keys, false, false, false, false);
        else if (v >= 0 && v <= 7)
            directions(keys, v == 7 || v <= 1, v >= 3 && v <= 5, v >= 5, v >= 1 && v <= 3);
        return;
    }
    if (doublejoysticks[p] == 1) {
        const int side = axisSide(v);
        if (usage == USAGE_X) {
            keys[LEFT] = side < 0;
            keys[RIGHT] = side > 0;
        } else if (usage == USAGE_Y) {
            keys[UP] = side < 0;
            keys[DOWN] = side > 0;
        }
    } else if (p == 0) {
        const int side = axisSide(v);
        if (usage == USAGE_X || usage == USAGE_Y) {
            (usage == USAGE_X ? VIRTUALXMOUSE : VIRTUALYMOUSE) = 10 * side;
            if (side) GAMEPAD = 1;
        }
        // ReadEvents reloads the virtual mouse from these copies before each pump. A stick held
        // still sends no new event, so without them its offset would be lost.
        oldVIRTUALXMOUSE = VIRTUALXMOUSE;
        oldVIRTUALYMOUSE = VIRTUALYMOUSE;
    }
}

void SetupGamepad() {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_InitSubSystem(SDL_INIT_JOYSTICK);
}

bool GamepadEvent(const SDL_Event& e) {
    switch (e.type) {
    // Here SDL's which is a device index, not the instance id that the other events carry and
    // gamepads stores.
    case SDL_JOYDEVICEADDED:
        // An open device sends its events; it stays open (unplugging changes nothing).
        SDL_JoystickOpen(e.jdevice.which);
        return true;
    case SDL_JOYDEVICEREMOVED:
        return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        gamepadAction(e.jbutton.which, GAMEPAD_BUTTON, e.jbutton.button + 1, e.jbutton.state == SDL_PRESSED ? 1 : 0);
        return true;
    case SDL_JOYAXISMOTION:
        // A resting axis, 0, becomes 32768 * 255 / 65535 = 127, between the thresholds, so it
        // presses nothing.
        if (e.jaxis.axis <= 1) gamepadAction(e.jaxis.which, GAMEPAD_MISC, USAGE_X + e.jaxis.axis, axisValue(e.jaxis.value));
        return true;
    case SDL_JOYHATMOTION:
        if (e.jhat.hat == 0) gamepadAction(e.jhat.which, GAMEPAD_MISC, USAGE_HAT, hatValue(e.jhat.value));
        return true;
    default:
        return false;
    }
}

// The ids in gamepads may stay, since searches stop at nbgamepads; the next device to send a value
// becomes player 0.
void ResetGamepads() {
    nbgamepads = 0;
    std::memset(doublejoysticks, 0, sizeof doublejoysticks);
    std::memset(gamepadbuttons, 0, sizeof gamepadbuttons);
    std::memset(gamepadbuttons2, 0, sizeof gamepadbuttons2);
}
