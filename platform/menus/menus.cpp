#include "platform/menus/menus.h"

#include "editor/menuhooks.h"
#include "platform/menus/mainmenu.h"
#include "platform/menus/toolbar.h"

void MenusUpdateToolbar() { bar.manage(); }

void MenusHooks() {
    UpdateMainMenuC = MenusUpdateMainMenu;
    UpdateToolbarC = MenusUpdateToolbar;
}
