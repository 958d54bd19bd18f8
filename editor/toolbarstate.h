// The editor toolbar's 45 button records in toolbar order: the command each posts, its state (bit 0
// enabled, bit 1 selected) and kind (1 plain, 2 toggle). SendMessage(1, 12, command, state) sets a
// button's whole state through getIndexTB and SetToolbarButtonState (declared in editor/hooks.h);
// the command classifications sit beside them.
#pragma once

constexpr int TOOLBAR_BUTTONS = 45;

struct ToolbarButton {
    int index;
    int command;
    int state;
    int kind;
    int spare1, spare2, last;
};

extern ToolbarButton buttons[TOOLBAR_BUTTONS];
// Set when a recomputation of the enabled bits changed a state.
extern unsigned char UPDATE_TOOLBAR;

// True for the commands that change the scene's objects (the second argument is not read).
bool is_owner_command(int command, int);
// 55 or 111 for the two sets of commands that modify the animation, else 0.
int is_animation_modifier(int command, int);

// The button index of a command (-1: none) and the setting of a button's whole state.
int getIndexTB(int command);
void SetToolbarButtonState(int index, int state);
// Recomputes the enabled bit of every button from the edit modes, the tools and the current
// object (the selected bit is kept); when a state changed, sets UPDATE_TOOLBAR and asks the
// toolbar to redraw (UpdateToolbarC).
void SetEnablingStateToolBar();

// Sets (enable) or clears the enabled bit of the button of command id; UPDATE_TOOLBAR becomes 1
// only when its state changed (an unknown id or an unchanged state leave everything).
void TBset(unsigned id, bool enable);
// Button 15566 pressed while the bank selection toggle is set, else released; the toolbar
// refreshed.
void ToolbarBank();
// Every edit mode left (selection, lights, added objects, faces, vertices, spray, mapper, plants)
// and their buttons released; 40115 pressed in the rendered view; the enabled bits recomputed.
void ResetToolBarAndFunctions();
// Button 40179 pressed in multiple selection, else released; the enabled bits recomputed and
// every object marked modified, so that its buffers show the new selection.
void UpdateSelctionToolbar();
