// What the editor's window shows around its view: the menu bar across the top, the toolbar below
// it and the open menus over the view, drawn by the GUI toolkit into the window's top rows just
// before each frame is presented (WindowChromeDraw, platform/shell/window.h). The engine's view is
// the rest of the window (ViewTop rows down). Clicks on the bar, the toolbar or while a menu is
// open are the chrome's: the engine does not see them (WindowChromeInput). Main thread.
#pragma once

#include "gui/toolkit.h"

#include <string>
#include <vector>

constexpr int MENU_BAR_HEIGHT = 18;
constexpr int TOOLBAR_ROW_HEIGHT = 30;
constexpr int CHROME_HEIGHT = MENU_BAR_HEIGHT + TOOLBAR_ROW_HEIGHT;
// A toolbar button's square and the step between two buttons, in pixels.
constexpr int TOOLBAR_ICON = 24;
constexpr int TOOLBAR_STEP = 26;

// The toolkit instance the chrome and the context menus draw with (fonts of its own, texture group
// "GI300"). ChromeToolkit makes its fonts once a render device exists; false while it cannot.
extern bwGraphicalInterface ChromeGI;
bool ChromeToolkit();

// Puts the chrome on the window: ViewTop rows reserved, the hooks set, a bar built when none is.
// ChromeClose takes it off and frees its fonts.
void ChromeOpen();
void ChromeClose();
bool ChromeIsOpen();

// The shell's hooks while the chrome is open.
bool ChromeInput(int x, int y, int left, int right);
void ChromeDraw();

// Opens the menus of a path of titles from the bar (each with its parents), closing any others;
// false when a title is not found (nothing is left open then).
bool MenuOpenPath(const std::vector<std::string>& path);
// True while any menu of the bar is open.
bool MenuIsOpen();
// The toolbar button under window point (x, y), -1 for none.
int ToolbarButtonAt(int x, int y);
