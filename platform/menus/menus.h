// The menus library's start: MenusHooks, called by the program after the start hooks of the lower
// libraries, points the editor's menu-bar and toolbar refreshes (UpdateMainMenuC, UpdateToolbarC,
// editor/menuhooks.h) at the menu bar and the toolbar of this library, and the shell's right click
// (ContextMenuHook, platform/shell/events.h) at the context menu (contextmenu.h).
#pragma once

void MenusHooks();
// UpdateToolbarC once set: the toolbar's manage (pictures reloaded when a state changed).
void MenusUpdateToolbar();
