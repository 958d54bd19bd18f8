// The command vocabulary: the menu actions of the editor (methods of the main view's menu items),
// each with the command ID it posts in do_ID. 1,479 actions post 1,473 IDs (six IDs have two
// actions each); the four actions that post no ID (the module starters, the tutorials and the web
// site) are not in the table. Names keep their trailing colon.
#pragma once

struct MenuAction {
    const char* name;  // "idm_addcube:"
    int id;
};
constexpr int MENU_ACTIONS = 1479;
extern const MenuAction menu_actions[MENU_ACTIONS];

// The ID an action posts, by its name with or without the trailing colon; -1 when no action has
// that name.
int MenuActionId(const char* name);
