// The kind of context menu that the next right click in the editor window opens
// (contextmenuvalue, platform/shell/events.h), chosen once per frame from the editor's modes, the
// zone under the mouse and the current object.
#pragma once

// The right button's drag counter of the view: a click released after more than 34 frames of
// dragging opens no menu.
extern int ENTER_MOVING_OBJECT;

// Sets contextmenuvalue: 666666 the running module's items (once, after its script provided
// them), -1 none, else a menu kind (15750 a texture of the strip, 59000 to 59007 the editors and
// clouds, 105 to 3999 objects, plants, lights and the short menu).
void process_context_menu_id();
// Returns id; the menus are built in code.
int LoadMenu(int menu, int id);
