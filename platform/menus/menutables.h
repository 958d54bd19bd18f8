// The main menu bar as constant tables: the fourteen top-level menus in bar order, each menu and
// submenu one table whose entries stand at their positions (entry i at position i). An entry is a
// command item (title, action selector, the command ID it posts; -1 for the four actions that post
// none: quit_app:, id_module:, id_tutos:, id_online:), a caption (a title beginning with "__", no
// selector) or a submenu item (its table, whose title it bears). Two menus take entries from data:
// "Modules" (one item per editor module after its caption) and "Recent Files" (one record per
// slot, titled by the slot's path, shown only when the slot is filled).
#pragma once

struct MenuTable;

struct MenuEntry {
    const char* title;     // null for the recent-file slots (the title is the slot's path)
    const char* selector;  // null for captions and submenu items
    int id;                // the command ID the selector posts in do_ID; -1 when it posts none
    const MenuTable* submenu;
    // The context-menu kinds that show the entry (ContextKindBit bits, contexttables.h); 0: every
    // kind, and every entry of the bar.
    unsigned kinds = 0;
};

// MENU_ELEMENTS: one item per element name (NSSTRINGS, at most 32), entry k-1 the k-th one's.
enum MenuKind { MENU_FIXED, MENU_MODULES, MENU_RECENT_FILES, MENU_ELEMENTS };

struct MenuTable {
    const char* title;
    const MenuEntry* entries;
    int count;
    MenuKind kind;
};

constexpr int MAIN_MENU_COUNT = 14;
// "Kestomar", "Files", "Edition", "Viewing", "Scripting", "Textures", "Lighting",
// "Bank & Replicates", "World Objects", "Additionnals", "Impostors", "Miscellaneous", "More Metry", "?".
extern const MenuTable* const MAIN_MENUS[MAIN_MENU_COUNT];
