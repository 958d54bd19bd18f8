/*
 * Builds the view's context menu, shows it as a popup at the mouse and runs the chosen action.
 * setContextMenu drives it: buildMenu makes a new theMenu from a fixed table or from the module's
 * checked records, track loops over events and frames, and ContextMenuStep draws one frame and
 * answers an action index or a negative state. The index points into theMenu's actions, so the
 * menu has to outlive the popup; ContextMenuRunAction reads it after the popup has closed. The
 * popup's place and its open flag are shared by these functions, and ContextMenuOpenAt must set
 * them before the first step.
 */
#include "platform/menus/contextmenu.h"

#include "editor/globals.h"
#include "platform/dialogs/dialogs.h"
#include "platform/menus/chrome.h"
#include "platform/menus/contexttables.h"
#include "platform/menus/menutables.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

AppOpenGLView AppView;
void (*ContextMenuTracking)() = nullptr;

namespace {

// The action of every live script item; its id is the item's represented value.
const MenuEntry SCRIPT_ITEM = {nullptr, "id_scenemodule:", -1, nullptr};

constexpr int KEY_ESCAPE = 27, KEY_LEFT_CONTROL = 332;

// Reads at most one character less than the array holds and stops at a zero byte, so a name
// without a terminator is cut and not overrun.
std::string nameOf(const ContextMenuTmpItem& r) { return std::string(r.name, strnlen(r.name, sizeof r.name - 1)); }

void addDisabled(bwMenu& menu, const char* text) {
    if (menu.Add(text, -1)) menu.items[menu.count - 1].enabled = false;
}

// The records of a checked list into the root and its submenus, in list order: a submenu takes its
// place in its parent when its end record is read.
void fillFromScript(MainMenuBar& b, int length) {
    bwMenu* menus[CONTEXT_MENU_LEVELS] = {&b.bar};
    std::string titles[CONTEXT_MENU_LEVELS];
    int level = 0;
    for (int i = 0; i < length; i++) {
        const ContextMenuTmpItem& r = ContextMenuTmpItems[i];
        if (r.type == 2) return;
        if (r.type == 1) {
            // Taking level-- yields the finished submenu and steps to its parent, where it is
            // added under the title kept at level + 1. For the records open A, item x, end of A,
            // item y, the item x goes into A, then A into the root, then y, so A stands before y.
            bwMenu* sub = menus[level--];
            menus[level]->Add(MenuShownTitle(b, titles[level + 1]), -1, sub);
        } else if (r.submenu) {
            menus[++level] = MenuNew(b);
            titles[level] = nameOf(r);
        } else if (r.grayed) {
            addDisabled(*menus[level], MenuShownTitle(b, nameOf(r)));
        } else {
            MenuAddCommand(b, *menus[level], MenuShownTitle(b, nameOf(r)), &SCRIPT_ITEM, r.id);
        }
    }
}

bool popupOpen = false;
int popupX = 0, popupY = 0;

void closePopup() {
    if (AppView.theMenu) ChromeGI.HideMenu(&AppView.theMenu->bar);
    popupOpen = false;
}

// The menu at the mouse, tracked with the window's events until it closes; answers the action
// chosen or POPUP_DISMISSED.
int track() {
    ContextMenuOpenAt(MyUI.mouseX, MyUI.mouseY);
    MyUI.mouseDownLatch = 0;
    // Starting from the present state keeps a right button or Escape that is already down from
    // counting as a new press; it has to be let go and pressed again.
    int right = MyUI.buttonRight, escape = MyUI.keys[KEY_ESCAPE];
    for (;;) {
        PumpEvents();
        PopupInput in;
        in.x = MyUI.mouseX;
        in.y = MyUI.mouseY;
        // The left button's latch, consumed here: a press counts even when the previous click's
        // release and this press came in one pump.
        in.press = MyUI.mouseDownLatch || (MyUI.buttonRight && !right);
        MyUI.mouseDownLatch = 0;
        in.escape = MyUI.keys[KEY_ESCAPE] && !escape;
        in.quit = ShellQuit.load() != 0 || !AppWnd;
        int width = 0, height = 0;
        GetWindowSizeC(&width, &height);
        in.resized = width != WX || height != WY;
        right = MyUI.buttonRight, escape = MyUI.keys[KEY_ESCAPE];
        Render.SetParams(9, SURFACE_WINDOW);
        Render.BEGIN();
        Render.SetViewport(0, 0, WX, WY);
        Render.ClearVideoAndZBuffer(0.2f, 0.2f, 0.2f, 1);
        DrawKeptFrame();
        Render.END();
        // Drawn as the window's chrome is, over the finished frame.
        const int result = ContextMenuStep(in);
        if (ContextMenuTracking) ContextMenuTracking();
        Render.FlipDoubleBuffer();
        if (result != POPUP_OPEN) return result;
        // Until the next event; the timeout draws the menu again now and then.
        SDL_WaitEventTimeout(nullptr, 20);
    }
}

}  // namespace

// The depth follows the open submenus: open, item, close, end answers 4 with the depth back at 0.
// fillFromScript relies on this check, because its arrays hold CONTEXT_MENU_LEVELS places with the
// root as the first, and it indexes them without a test of its own.
int ScriptItemListLength(const ContextMenuTmpItem* items, int capacity, std::string* why) {
    int depth = 0;
    char text[128];
    for (int i = 0; i < capacity; i++) {
        const ContextMenuTmpItem& r = items[i];
        if (r.type == 2) {
            if (depth == 0) return i + 1;
            std::snprintf(text, sizeof text, "the list ends with %d submenus open", depth);
            *why = text;
            return -1;
        }
        if (r.type == 1) {
            if (depth == 0) {
                std::snprintf(text, sizeof text, "record %d ends a submenu that no record opened", i);
                *why = text;
                return -1;
            }
            depth--;
        } else if (r.type != 0) {
            std::snprintf(text, sizeof text, "record %d has the unknown type %d", i, r.type);
            *why = text;
            return -1;
        } else if (r.submenu && ++depth >= CONTEXT_MENU_LEVELS) {
            std::snprintf(text, sizeof text, "record %d opens more than %d nested submenus", i, CONTEXT_MENU_LEVELS - 1);
            *why = text;
            return -1;
        }
    }
    std::snprintf(text, sizeof text, "no end record in %d records", capacity);
    *why = text;
    return -1;
}

void AppOpenGLView::selectMenu(int kind) {
    const MenuTable* t = ContextMenuTable(kind);
    if (t && theMenu) MenuFill(*theMenu, theMenu->bar, *t, ContextKindBit(kind));
}

void AppOpenGLView::id_scenemodule(int id) { SCENEMODULEACT = id; }

bool AppOpenGLView::buildMenu(int kind) {
    // Has to come before the delete, as hiding reaches the old menu through AppView.theMenu.
    closePopup();
    delete theMenu;
    theMenu = new MainMenuBar;
    theMenu->bar.bar = false;
    if (kind != SCRIPT_MENU_KIND) {
        selectMenu(kind);
        return true;
    }
    std::string why;
    const int length = ScriptItemListLength(ContextMenuTmpItems, CONTEXT_MENU_TMP_ITEMS, &why);
    if (length < 0) {
        std::fprintf(stderr, "kestomar: the module's context menu is not shown: %s\n", why.c_str());
        delete theMenu;
        theMenu = nullptr;
        return false;
    }
    fillFromScript(*theMenu, length);
    return true;
}

void AppOpenGLView::setContextMenu(void*) {
    if (contextmenuvalue < 0) return;
    if (buildMenu(contextmenuvalue) && AppWnd) {
        const int chosen = track();
        // Both popup answers are negative, so a dismissal runs nothing.
        if (chosen >= 0) ContextMenuRunAction(chosen);
        // The click that chose or dismissed is the menu's: the view does not see it.
        MyUI.buttonLeft = 0;
        MyUI.mouseDownLatch = MyUI.mouseUpLatch = 0;
    }
    MyUI.keys[KEY_LEFT_CONTROL] = 0;
    MyUI.buttonRight = 0;
}

void ContextMenuOpenAt(int x, int y) {
    if (!AppView.theMenu) return;
    bwMenu* root = &AppView.theMenu->bar;
    ChromeGI.HideMenu(root);
    root->open = true;
    root->flipLeft = false;
    popupX = x;
    popupY = y;
    popupOpen = true;
}

int ContextMenuStep(const PopupInput& in) {
    if (!popupOpen || !AppView.theMenu) return POPUP_DISMISSED;
    if (in.quit || in.escape || in.resized || !ChromeToolkit()) {
        closePopup();
        return POPUP_DISMISSED;
    }
    bwMenu* root = &AppView.theMenu->bar;
    const int W = Render.WindowWidth, viewH = Render.WindowHeight, H = viewH + ViewTop;
    ChromeGI.screenWidth = W;
    ChromeGI.screenHeight = H;
    // Below the bar and the toolbar: a menu too tall for the rest of the window scrolls.
    ChromeGI.popupTop = ViewTop;
    const int rowHeight = (int)(ChromeGI.lineHeight(ChromeGI.menuTextScale) + 4);
    // The menu is pulled in from the right edge: in a window 800 wide, a menu 120 wide asked for
    // at 750 opens at 680. The lower limits are applied last and win, so a menu that is too wide
    // starts at 0 and one that is too tall at ViewTop.
    const int x = std::max(std::min(popupX, W - ChromeGI.WidthMenu(root)), 0);
    const int y = std::max(std::min(popupY, H - rowHeight * root->count), ViewTop);

    Render.WindowHeight = H;
    Render.SetViewport(0, 0, W, H);
    Render.SetProjection();
    Render.LoadWorldMatrixId();
    Render.SetParams(1, 0);
    Render.SetParams(6, 1);
    // The popup's own input is lent to the toolkit through these globals for one DrawMenu call,
    // and the previous values return right after it.
    const int kx = xMouse, ky = yMouse, kb = Bouton[0];
    xMouse = in.x;
    yMouse = in.y;
    Bouton[0] = in.press ? 1 : 0;
    ChromeGI.menuChoice = -1;
    const int over = ChromeGI.DrawMenu(x, y, root);
    const int chosen = ChromeGI.menuChoice;
    const bool pressedOutside = in.press && Bouton[0] && !over;
    xMouse = kx, yMouse = ky, Bouton[0] = kb;
    Render.Flush();
    Render.SetParams(1, 1);
    Render.WindowHeight = viewH;
    Render.SetViewport(0, 0, W, viewH);
    // Closing hides the menu and keeps theMenu with its actions, so the index returned here can
    // still be looked up.
    if (chosen >= 0 || pressedOutside) closePopup();
    if (chosen >= 0) return chosen;
    return pressedOutside ? POPUP_DISMISSED : POPUP_OPEN;
}

void ContextMenuRunAction(int index) {
    const MainMenuBar* m = AppView.theMenu;
    if (!m || index < 0 || index >= (int)m->actions.size()) return;
    const MenuItemAction& a = m->actions[index];
    // A script item is recognised by the address of its entry; its id of -1 would fail the test
    // for a command. An id of 0 passes that test and is stored.
    if (a.entry == &SCRIPT_ITEM)
        AppView.id_scenemodule(a.represented);
    else if (a.entry->id >= 0)
        do_ID = a.entry->id;
}

int ContextItemByPath(const std::vector<std::string>& path) {
    return AppView.theMenu ? MenuItemByPathFrom(&AppView.theMenu->bar, path) : -1;
}

