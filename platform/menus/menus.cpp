/*
 * Stores three callbacks and builds nothing itself; bar, toolbar and context menu follow when the
 * editor or shell calls them.
 */
#include "platform/menus/menus.h"

#include "editor/menuhooks.h"
#include "platform/menus/contextmenu.h"
#include "platform/menus/mainmenu.h"
#include "platform/menus/toolbar.h"
#include "platform/shell/events.h"

void MenusUpdateToolbar() { bar.manage(); }

void MenusHooks() {
    UpdateMainMenuC = MenusUpdateMainMenu;
    UpdateToolbarC = MenusUpdateToolbar;
    ContextMenuHook = [] { AppView.setContextMenu(nullptr); };
}
