// The scripts' input: the mouse, the keyboard and gamepads read from the frame's snapshot (the
// shell's tables, written once a frame), presses consumed by writing into it, the virtual mouse
// of gamepads and the mouse tested against screen points and added objects. Nothing is buffered.
// Main thread.
#pragma once

#include <cstdint>

class Variable;

// The virtual mouse: centring on (VIRTUALMOUSECENTER) and its counter; the last values that
// xMouse and yMouse returned (given back unchanged in the shader editing mode).
extern uint8_t VIRTUALMOUSECENTER;
extern int VIRTUALMOUSECENTER_COUNTER;
extern int EDIT_SHADERS_XMOUSE, EDIT_SHADERS_YMOUSE;

// True while the script editor pane is open.
bool EditorOpened();
// Centring on, the pointer moved to the middle of the render area. The editor's frame calls it.
void MouseCenter();
// Clears the direction letter of key 0 to 3 (LEFT, RIGHT, UP, DOWN) in TabKeysScans.
void unpadgamerpad(int key);
// The entries of TabKeys a script key code reads (LCTRL two); 0 entries for an unknown code.
int ScriptKeyEntries(int code, int entries[2]);

int script_bouton(Variable* a);
int script_bouton_double(Variable* a);
int script_wheel(Variable* a);
int script_bouton_void(Variable* a);
int script_mouse_cursor(Variable* a);
int script_key_number(Variable* a);
int script_key_get(Variable* a);
int script_key_set(Variable* a);
int script_direct_key(Variable* a);
int script_key_game_hard(Variable* a);
int script_gamepad_button(Variable* a);
int script_gamepad_button2(Variable* a);
int script_key_dir(Variable* a);
int script_key_dir2(Variable* a);
int script_unkey_dir(Variable* a);
int script_unkey_dir2(Variable* a);
int script_keyboardreset(Variable* a);
int script_keydown(Variable* a);
int script_keyboardok(Variable* a);
int script_key_alpha(Variable* a);
int script_iskeyboardedit(Variable* a);
int script_toggle_interaction(Variable* a);
int script_mouse_center(Variable* a);
int script_x_mouse(Variable* a);
int script_y_mouse(Variable* a);
int script_has_gamepad(Variable* a);
int script_x_virtual(Variable* a);
int script_y_virtual(Variable* a);
int script_x_render(Variable* a);
int script_y_render(Variable* a);
int script_test_mouse(Variable* a);
int script_mouse_on_added(Variable* a);
