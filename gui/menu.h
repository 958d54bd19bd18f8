// Menu bars, pull-down and context menus and the toolbar that scripts give their game, drawn by
// the toolkit (bwGraphicalInterface::DrawMenu, DrawToolbar). The records are filled by the script
// library; the add operations refuse items beyond a menu's 512 and tools beyond a toolbar's 128.
#pragma once

#include "gui/dialogitem.h"

#include <cstdint>

constexpr int MENU_MAX_ITEMS = 512;
constexpr int TOOLBAR_MAX_TOOLS = 128;

struct bwMenu;

// One entry of a menu. An owned entry (the script menus', bwMenu::AddOwned) holds a copy of its
// text and its submenu, freed with it: the submenu's entries from the last to the first, each
// freeing its own submenu. Other entries point at what their menu's creator keeps.
struct Item {
    const char* text = "";
    int32_t id = -1;
    bwMenu* submenu = nullptr;
    bool enabled = true;
    bool owned = false;
    int32_t x = 0, y = 0, width = 0, bottom = 0;  // screen rectangle of the last drawing

    Item() = default;
    ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    // Frees what the entry owns and makes it a new entry.
    void Clear();
};

struct bwMenu {
    bool bar = false;        // items side by side
    int32_t count = 0;
    Item items[MENU_MAX_ITEMS];
    bool open = false;
    int32_t scroll = 0;      // first item shown when a popup does not fit the screen
    bool flipLeft = false;   // placed left of its parent; its submenus follow
    bool placement = false;

    // Appends an item; false when the menu is full.
    bool Add(const char* text, int id, bwMenu* submenu = nullptr);
    // Appends an owned item: a copy of the text, and the submenu handed over (freed at once when
    // the menu is full or the copy fails, which answer false).
    bool AddOwned(const char* text, int id, bwMenu* submenu = nullptr);
    // Sets the enabled flag of every item with that id; other items pass it to their submenus.
    void Enable(int id, bool enabled);
};

struct bwTool : DialogItem {
    int32_t toggle = 0;      // stays pressed (a check tool)
    int32_t enabled = 1;
    int32_t checked = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // the icon in the toolbar texture
    float press = 0;         // 1 after a click, falling to 0
};

struct bwToolbar {
    DialogItem header;
    int32_t count = 0;
    bwTool tools[TOOLBAR_MAX_TOOLS];
    int32_t iconTexture = -1;  // enabled icons; the next texture greyed; negative: no toolbar

    // Appends a tool with its icon rectangle; false when the toolbar is full.
    bool Add(int id, bool toggle, float u0, float v0, float u1, float v1);
};
