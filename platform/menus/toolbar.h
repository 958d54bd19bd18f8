// The toolbar under the menu bar: the 45 buttons of the editor's button table (`buttons`,
// editor/toolbarstate.h) in button order. Each shows one of three pictures by its state: the gray
// one while disabled, the selected one for a selected toggle button, else the base one
// ("icons_base/toolbariconN", "icons_select/itoolbariconN", "icons_gray/gtoolbariconN", compiled
// into gui/builtinimages.h). A click posts the button's command into do_ID unless it is disabled,
// then refreshes the pictures (manage). Pictures are loaded again only when a state changed; a
// button whose slot still holds the texture of its picture keeps it. Main thread.
#pragma once

#include "editor/toolbarstate.h"

// The three picture sets.
enum ToolbarImageSet { TOOLBAR_BASE, TOOLBAR_SELECT, TOOLBAR_GRAY };

// Texture numbers of the buttons' pictures: TOOLBAR_TEXTURE + button.
constexpr int TOOLBAR_TEXTURE = 3900;

// The set a button shows for its state and kind.
ToolbarImageSet ToolbarImageChoice(int state, int kind);
// "icons_base/toolbaricon7" and the like: the picture's family and file name.
void ToolbarImageName(int button, ToolbarImageSet set, char* family, char* name);

struct AppToolbar {
    // The set each button shows, and whether its picture was found (a missing one: no image).
    ToolbarImageSet shown[TOOLBAR_BUTTONS] = {};
    bool hasImage[TOOLBAR_BUTTONS] = {};
    // Loads of the 45 pictures since the start (each start or reloading manage counts one).
    int loads = 0;
    // The last load made textures (a render device existed).
    bool uploaded = false;

    // Loads all 45 pictures from the current states (textures too, once a render device exists).
    void start();
    // Reloads the pictures when a state changed since the last load; records the states shown.
    void manage();
    // The action of button i: TBenabledvalidation of its command, then manage.
    void action(int i);
};

extern AppToolbar bar;
// Where the pictures are looked up (file_family_manager); tests replace it.
extern int (*ToolbarImageLookup)(const char* family, const char* name, const unsigned char** bytes);

// Every button whose command is id and whose state is enabled posts id into do_ID.
void TBenabledvalidation(int id);
