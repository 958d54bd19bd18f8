/*
 * Turns constant menu tables and four title arrays into one owned bar of toolkit menus, and maps a
 * chosen item back to its effect. MenusUpdateMainMenu copies the editor's lists into the arrays,
 * then setScriptMainMenu deletes the old bar and fills a new one through MenuFill, which calls
 * itself for submenus. Commands get consecutive indices into the bar's actions; MenuRunAction
 * takes such an index and the path lookups return one. The indices shift with the number of
 * modules and recent files, so an index belongs to the bar that gave it.
 */
#include "platform/menus/mainmenu.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/modules.h"
#include "editor/options.h"
#include "platform/menus/menutables.h"
#include "platform/shell/events.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

std::string RECENTFILES[RECENT_FILE_TITLES];
std::string MODULEFILES[MODULE_TITLES];
std::string NUMBER[MODULE_TITLES];
std::string NSSTRINGS[ELEMENT_TITLES];
// May be larger than ELEMENT_TITLES, so MenuFill bounds its loop by both.
int nNSSTRINGS = 0;

MainMenuBar* theMenu = nullptr;
int MainMenuBuilds = 0, MainMenuBarsAlive = 0;
std::string OnlineAddress;

namespace {

// The action of every module item; its module is the item's represented number.
const MenuEntry MODULE_ITEM = {nullptr, "id_module:", -1, nullptr};

bool openURL(const char* url) { return SDL_OpenURL(url) == 0; }

// The decimal texts of the module numbers, set once.
struct Numbers {
    // NUMBER is defined earlier in the same file, so it is constructed before this object fills
    // it.
    Numbers() {
        for (int i = 0; i < MODULE_TITLES; i++) NUMBER[i] = std::to_string(i);
    }
} numbers;

void addCaption(bwMenu& menu, const char* text) {
    menu.Add(text, -1);
    menu.items[menu.count - 1].enabled = false;
}

}  // namespace

// Each title is a heap string of its own, so the returned pointer stays valid while b.shown grows.
// An 80-byte title loses its first 11 bytes and shows "..." and the last 69, 72 in all.
const char* MenuShownTitle(MainMenuBar& b, const std::string& title) {
    if ((int)title.size() <= MENU_TITLE_SHOWN) {
        b.shown.push_back(std::make_unique<std::string>(title));
    } else {
        b.shown.push_back(std::make_unique<std::string>("..." + title.substr(title.size() - (MENU_TITLE_SHOWN - 3))));
    }
    return b.shown.back()->c_str();
}

// The index is taken before the push, so the item's toolkit id and its place in b.actions agree.
void MenuAddCommand(MainMenuBar& b, bwMenu& menu, const char* text, const MenuEntry* e, int represented) {
    const int index = (int)b.actions.size();
    b.actions.push_back({e, represented});
    menu.Add(text, index);
}

bwMenu* MenuNew(MainMenuBar& b) {
    b.menus.push_back(std::make_unique<bwMenu>());
    return b.menus.back().get();
}

// Menus are held by pointer in b.menus, so the reference to menu stays valid while the recursion
// adds more of them.
void MenuFill(MainMenuBar& b, bwMenu& menu, const MenuTable& t, unsigned kind) {
    switch (t.kind) {
    case MENU_MODULES:
        addCaption(menu, t.entries[0].title);
        for (int i = 0; i < nModulesApp && i < MODULE_TITLES; i++)
            MenuAddCommand(b, menu, MenuShownTitle(b, MODULEFILES[i]), &MODULE_ITEM, std::atoi(NUMBER[i].c_str()));
        break;
    case MENU_RECENT_FILES:
        // One item per filled slot, in slot order; each posts its slot's ID.
        addCaption(menu, t.entries[0].title);
        // Entry 0 is the caption, so entry k goes with slot k - 1.
        for (int k = 1; k < t.count && k <= RECENT_FILE_TITLES; k++)
            if (!RECENTFILES[k - 1].empty())
                MenuAddCommand(b, menu, MenuShownTitle(b, RECENTFILES[k - 1]), &t.entries[k], -1);
        break;
    case MENU_ELEMENTS:
        for (int k = 0; k < nNSSTRINGS && k < ELEMENT_TITLES && k < t.count; k++)
            MenuAddCommand(b, menu, MenuShownTitle(b, NSSTRINGS[k]), &t.entries[k], -1);
        break;
    case MENU_FIXED:
        // Each nested submenu is built whole before the item that holds it is appended.
        for (int i = 0; i < t.count; i++) {
            // An entry whose kinds is 0 shows for every kind; the main bar passes kind 0 and gets
            // just those.
            const MenuEntry& e = t.entries[i];
            if (e.kinds && !(e.kinds & kind)) continue;
            if (e.submenu) {
                bwMenu* sub = MenuNew(b);
                MenuFill(b, *sub, *e.submenu, kind);
                menu.Add(e.title, -1, sub);
            } else if (e.selector) {
                MenuAddCommand(b, menu, e.title, &e, -1);
            } else {
                addCaption(menu, e.title);
            }
        }
        break;
    }
}

namespace {

}  // namespace

bool (*MenuOpenURL)(const char* url) = openURL;

// The old bar goes first with its menus, titles and actions, so no pointer or index taken from it
// may be kept across this call.
void setScriptMainMenu(void*) {
    if (theMenu) {
        delete theMenu;
        MainMenuBarsAlive--;
        theMenu = nullptr;
    }
    auto* b = new MainMenuBar;
    MainMenuBarsAlive++;
    MainMenuBuilds++;
    b->bar.bar = true;
    for (const MenuTable* t : MAIN_MENUS) {
        bwMenu* menu = MenuNew(*b);
        MenuFill(*b, *menu, *t, 0);
        b->bar.Add(t->title, -1, menu);
    }
    theMenu = b;
}

// The arrays are refreshed before the build because the shown titles are made from them. A null
// element name becomes an empty text.
void MenusUpdateMainMenu() {
    for (int k = 0; k < RECENT_FILE_TITLES; k++) RECENTFILES[k] = RecentFiles[k];
    for (int i = 0; i < nModulesApp && i < MODULE_TITLES; i++) MODULEFILES[i] = ModulesApp[i].name;
    const int names = n_array_elements < 0 ? 0 : n_array_elements;
    for (int j = 0; j < ELEMENT_TITLES; j++) NSSTRINGS[j] = j < names && array_elements[j] ? array_elements[j] : "";
    nNSSTRINGS = names;
    setScriptMainMenu(nullptr);
}

// A module number is tested first, as module items have ID -1; then come the three selectors whose
// entries have no ID, then do_ID. A caption's -1 fails the range test.
void MenuRunAction(int index) {
    if (!theMenu || index < 0 || index >= (int)theMenu->actions.size()) return;
    const MenuItemAction& a = theMenu->actions[index];
    const std::string selector = a.entry->selector ? a.entry->selector : "";
    if (a.represented >= 0) {
        do_EXEC = a.represented;
    } else if (selector == "quit_app:") {
        ShellQuit.store(QUIT_ASKS);
    } else if (selector == "id_tutos:") {
        const std::string url = std::string("file://") + parentdir + "/Tutorials/index.html";
        MenuOpenURL(url.c_str());
    } else if (selector == "id_online:") {
        if (!OnlineAddress.empty()) MenuOpenURL(OnlineAddress.c_str());
    } else if (a.entry->id >= 0) {
        do_ID = a.entry->id;
    }
}

bwMenu* MenuByPath(const std::vector<std::string>& path) { return theMenu ? MenuByPathFrom(&theMenu->bar, path) : nullptr; }

// An empty path gives root itself.
bwMenu* MenuByPathFrom(bwMenu* root, const std::vector<std::string>& path) {
    bwMenu* menu = root;
    for (const std::string& title : path) {
        bwMenu* next = nullptr;
        for (int i = 0; i < menu->count && !next; i++)
            if (menu->items[i].submenu && title == menu->items[i].text) next = menu->items[i].submenu;
        if (!next) return nullptr;
        menu = next;
    }
    return menu;
}

std::vector<std::string> MenuPathOf(const std::string& text) {
    std::vector<std::string> path;
    for (size_t from = 0;;) {
        const size_t k = text.find('>', from);
        path.push_back(text.substr(from, k == std::string::npos ? std::string::npos : k - from));
        if (k == std::string::npos) return path;
        from = k + 1;
    }
}

int MenuItemByPath(const std::vector<std::string>& path) {
    return theMenu ? MenuItemByPathFrom(&theMenu->bar, path) : -1;
}

int MenuItemByPathFrom(bwMenu* root, const std::vector<std::string>& path) {
    if (path.empty()) return -1;
    bwMenu* menu = MenuByPathFrom(root, std::vector<std::string>(path.begin(), path.end() - 1));
    if (!menu) return -1;
    const std::string& last = path.back();
    // "#3" is position 3, counted from 0 with captions included. Trailing text, a number past the
    // end, a submenu or a caption gives -1; a lone "#" is taken as a title.
    if (last.size() > 1 && last[0] == '#') {
        char* end = nullptr;
        const long n = std::strtol(last.c_str() + 1, &end, 10);
        if (*end || n < 0 || n >= menu->count) return -1;
        return menu->items[n].submenu ? -1 : menu->items[n].id;
    }
    for (int i = 0; i < menu->count; i++)
        if (!menu->items[i].submenu && menu->items[i].id >= 0 && last == menu->items[i].text) return menu->items[i].id;
    return -1;
}
