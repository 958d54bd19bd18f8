// The main menu bar: built from the constant tables (menutables.h) into toolkit menus (bwMenu,
// gui/menu.h) and drawn across the top of the window, above the toolbar and the engine's view.
// It is never edited in place: setScriptMainMenu builds a whole new bar from the title tables and
// frees the previous one; UpdateMainMenuC (MenusUpdateMainMenu) refreshes the title tables from the editor's data first.
// Choosing an item runs its action: a command item stores its ID in do_ID; "Quit" takes the
// shell's quit path (ShellQuit); a module item stores its module's number in do_EXEC; "Tutorials"
// and "Kestomar Online" open a page through MenuOpenURL. No entry has a key equivalent. Main thread.
#pragma once

#include "gui/menu.h"

#include <memory>
#include <string>
#include <vector>

struct MenuEntry;
struct MenuTable;

constexpr int RECENT_FILE_TITLES = 10;
constexpr int MODULE_TITLES = 128;
constexpr int ELEMENT_TITLES = 32;
// Titles longer than this are shown cut ("..." and their end); the item still posts its own ID.
constexpr int MENU_TITLE_SHOWN = 72;

// The title tables: recent file k in entry k-1 ("" for a free slot), module i's title, the decimal
// texts "0" to "127" (the represented object of module item i) and the first 32 element names ("" past
// their count) with the count of element names (which may exceed 32).
extern std::string RECENTFILES[RECENT_FILE_TITLES];
extern std::string MODULEFILES[MODULE_TITLES];
extern std::string NUMBER[MODULE_TITLES];
extern std::string NSSTRINGS[ELEMENT_TITLES];
extern int nNSSTRINGS;

// One item's action in a built bar.
struct MenuItemAction {
    const MenuEntry* entry;  // its table entry (null never)
    int represented;         // the module's number for id_module:, else -1
};

// A built bar: the toolkit menus (the bar itself and every menu below it) and the action of each
// command item (an item's toolkit id is its action's index; captions and submenu items hold -1
// and are disabled, so they cannot be chosen).
struct MainMenuBar {
    bwMenu bar;
    std::vector<std::unique_ptr<bwMenu>> menus;  // every menu and submenu, in build order
    std::vector<MenuItemAction> actions;
    std::vector<std::unique_ptr<std::string>> shown;  // cut titles, alive with the bar
};

// The builder of the bar and of the context menus (contextmenu.h). MenuNew: a new empty menu owned
// by b. MenuFill: appends the entries of table t to menu, those of every kind or of the given
// context-menu kind (ContextKindBit), each nested submenu filled whole before its item is appended;
// a caption is a disabled item; a command item's toolkit id is its action's index in b. A command
// item added by hand (MenuAddCommand) takes the next action index; its title is kept alive with b
// when it comes from MenuShownTitle, which cuts a title longer than MENU_TITLE_SHOWN.
bwMenu* MenuNew(MainMenuBar& b);
void MenuFill(MainMenuBar& b, bwMenu& menu, const MenuTable& t, unsigned kind);
void MenuAddCommand(MainMenuBar& b, bwMenu& menu, const char* text, const MenuEntry* e, int represented);
const char* MenuShownTitle(MainMenuBar& b, const std::string& title);

// The bar last built; null before the first build.
extern MainMenuBar* theMenu;
// Bars built since the start (each build counts one); bars alive now (0 or 1).
extern int MainMenuBuilds, MainMenuBarsAlive;

// Builds a new bar from the title tables and frees the previous one. The argument is not used.
void setScriptMainMenu(void* unused);
// UpdateMainMenuC (editor/menuhooks.h) once MenusHooks has set it: refreshes the title tables from
// the recent files, the editor's modules and the element names (at most 10, 128 and 32 taken),
// then rebuilds the bar.
void MenusUpdateMainMenu();

// Runs the action of item `index` of the bar (its toolkit id); nothing for an index out of range.
void MenuRunAction(int index);
// The menu of a path of titles from the bar ({"More Metry", "Remodelize by Reduce"}), null when
// there is none; and the entries of a menu as the toolkit holds them.
bwMenu* MenuByPath(const std::vector<std::string>& path);
// A path of titles as the command line and macro files write it: "Files>Export" (titles never
// hold '>'); an empty text gives one empty title.
std::vector<std::string> MenuPathOf(const std::string& text);

// The action index of the item at the end of a path of titles ({"Files", "New..."}): the last
// title names an item of the menu the others lead to (the first of that title), or "#N" the item at
// position N; -1 when the path leads to no command item.
int MenuItemByPath(const std::vector<std::string>& path);
// The same from another root menu (a context menu's).
bwMenu* MenuByPathFrom(bwMenu* root, const std::vector<std::string>& path);
int MenuItemByPathFrom(bwMenu* root, const std::vector<std::string>& path);

// Opens a page in the desktop's browser (SDL_OpenURL); tests replace it. Answers true when opened.
extern bool (*MenuOpenURL)(const char* url);
// The address "Kestomar Online" opens; empty (the default): nothing opens.
extern std::string OnlineAddress;
