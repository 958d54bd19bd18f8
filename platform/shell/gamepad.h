// Gamepads and joysticks on SDL's joystick events. Up to 64 devices are recorded, in the order of
// their first event (that order is the player number; a 65th device is ignored); only the first
// two act: the first pad writes MyUI.keys (published as TabKeys) and gamepadbuttons, the second
// MyUI.keys2 (TabKeys2) and gamepadbuttons2. Controls are numbered as HID usages: button b is
// usage b + 1, axes 0 and 1 are usages 48 (X) and 49 (Y) scaled to 0-255 from SDL's range, the
// first hat is usage 57 (0 up, then clockwise by eighths to 7 up-left; 15 centred).
//
// A new device's X and Y axes press the arrow keys (left below 64, right from 192); from its
// first hat value on, the hat presses them instead and the first pad's stick moves the virtual
// mouse (VIRTUALXMOUSE, VIRTUALYMOUSE: -10, 0 or +10). Main thread, inside the event pump.
#pragma once

#include <SDL2/SDL_joystick.h>

union SDL_Event;

constexpr int GAMEPAD_SLOTS = 64;
extern SDL_JoystickID gamepads[GAMEPAD_SLOTS];
extern int nbgamepads;
extern int doublejoysticks[GAMEPAD_SLOTS];  // 1: axes as arrow keys; 0: hat mode
extern int gamepadbuttons[20], gamepadbuttons2[20];

// Element kinds of gamepadAction.
enum { GAMEPAD_MISC = 1, GAMEPAD_BUTTON = 2 };

// Opens the joystick subsystem (its devices then send events to the pump).
void SetupGamepad();
// Hands one SDL joystick event to the handlers (a new device is opened); false for another kind.
bool GamepadEvent(const SDL_Event& e);
// One control's value: kind GAMEPAD_BUTTON or GAMEPAD_MISC, the usage, the value (axes 0-255).
void gamepadAction(SDL_JoystickID device, int kind, int usage, int value);
// The device's player number, -1 when it never sent a value.
int getnumgamepad(SDL_JoystickID device);
// Forgets every device and clears the button tables.
void ResetGamepads();
