// The context menu of the editor's view: on a right click (or a Command-click) the event poll
// calls setContextMenu (through the shell's ContextMenuHook), which builds the menu of the kind the
// frame chose (contextmenuvalue, editor/contextmenu.h) from the tables of contexttables.h, or the
// playing module's item list (kind 666666), into a toolkit popup at the mouse. The popup holds the
// main thread as a desktop menu's tracking does: a loop draws the editor's last frame with the
// open menu and takes the input until an item is chosen or the menu is dismissed (Escape, a click
// outside, the window closing, ShellQuit); a chosen command item then stores its ID in do_ID, a
// script item its id in SCENEMODULEACT. Captions and disabled script items cannot be chosen.
// Main thread.
#pragma once

#include "core/framestate.h"
#include "platform/menus/mainmenu.h"

#include <string>

constexpr int SCRIPT_MENU_KIND = 666666;

class AppOpenGLView {
public:
    // The menu of the last opening (its root a popup titled "Contextual Menu"); it is freed when
    // the next one is built. Null before the first opening.
    MainMenuBar* theMenu = nullptr;

    // The menu of contextmenuvalue built and popped up at the mouse, tracked until it closes; then
    // the right button, left Control (key 332) and the left button's click of MyUI are cleared.
    // A kind below 0 does nothing at all. Without a window no one can choose: the menu is built
    // and closes at once. The argument is not used.
    void setContextMenu(void* unused);
    // Appends the content of a kind to theMenu's root; nothing for a kind without a table.
    void selectMenu(int kind);
    // The action of every live script item: its id into SCENEMODULEACT.
    void id_scenemodule(int id);
    // A new theMenu for a kind (the previous one freed): the kind's tables, or the script item list
    // for 666666. False, and no menu, for a malformed list (one line on stderr says why).
    bool buildMenu(int kind);
};
extern AppOpenGLView AppView;

// Checks a script item list (see ContextMenuTmpItems): answers the number of its records up to and
// with its end record, or -1 with the reason in *why: no end record within the capacity, an end
// record without its opener, more than CONTEXT_MENU_LEVELS - 1 nested levels, an unknown type, or
// a list that ends with submenus still open.
int ScriptItemListLength(const ContextMenuTmpItem* items, int capacity, std::string* why);

// The open popup's input for one frame, in window coordinates: the pointer, a button just pressed,
// Escape just pressed, the run asked to end, the window resized since the menu opened (it was
// placed and is drawn over a frame of the old size).
struct PopupInput {
    int x = 0, y = 0;
    bool press = false, escape = false, quit = false, resized = false;
};
constexpr int POPUP_OPEN = -1, POPUP_DISMISSED = -2;

// Opens theMenu's root at window point (x, y), moved in so that it fits below the window's chrome.
void ContextMenuOpenAt(int x, int y);
// One frame of the open popup: draws it over the window's current frame and applies the input.
// Answers the action index of the item chosen (the menu then closes), POPUP_OPEN, or
// POPUP_DISMISSED (Escape, a press outside every open menu, a quit, a resize, no render device).
int ContextMenuStep(const PopupInput& in);
// Called once per frame of the tracking loop, after the open menu is drawn and before it is
// presented (the window tests look at the frame and click through it); null: nothing.
extern void (*ContextMenuTracking)();
// Runs action index of theMenu: a command item's ID into do_ID, a script item's id into
// SCENEMODULEACT; nothing for an index out of range.
void ContextMenuRunAction(int index);
// The action index of the item at the end of a path of titles from theMenu's root ("Operations",
// "Duplicate"), as MenuItemByPath reads paths; -1 when the path leads to no command item.
int ContextItemByPath(const std::vector<std::string>& path);
