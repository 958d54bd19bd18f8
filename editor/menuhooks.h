// The refreshes of the window's menu bar and toolbar that the editor asks for. The menus library
// sets both at start (MenusHooks, platform/menus/menus.h). Until then each call is one line of the
// service log (core/editorhooks.h: "UpdateMainMenuC", "UpdateToolbarC") and nothing else happens.
#pragma once

// The title tables (recent files, modules, element names) refreshed and the menu bar rebuilt.
extern void (*UpdateMainMenuC)();
// The toolbar's pictures brought up to the button states (editor/toolbarstate.h).
extern void (*UpdateToolbarC)();
