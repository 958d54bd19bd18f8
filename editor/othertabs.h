// Other scene tabs while a script plays. Tabs that were playing when the user left them go on
// playing in the background, one animation frame each per editor frame, drawing off; and a
// script that opens as a secondary scene a file that another tab holds gets that tab's scene in
// memory (its objects, textures, lightmaps and compiled script) instead of a fresh copy from
// disk. The borrowed tab is listed in the current tab's borrowed-tab list until the files bar
// gives it back at the first frame without animation (GiveBackBorrowedTabs). Main thread only.
#pragma once

class Program;

// The tab whose compiled script is awaited after SecondarySceneLoadInEditor (-1 none).
extern int ONGLET_TEMP_SCRIPT;

// Once per frame: while the current tab plays and has borrowed no tab, every other tab that was
// saved playing plays one animation frame with the device's drawing off, saved back at once; the
// current tab is live again before it returns. Ends with NUM_SCN_ONGLETS_ACTIVE =
// NUM_SCN_ONGLETS. The second form takes tab `current` as the current one.
void RunAllOtherFilesInBar();
void RunAllOtherFilesInBar(int current);

// The script's secondary scene `slot` opened from `file` (relative to the edited scene's folder,
// backslashes read as slashes): 1 when a tab other than the current one holds the file and now
// serves the slot (SCENES[slot] its scene, the built-in then compiles its script), 666 when that
// tab's scene is not set to be rendered (render mode 0), 0 when no other tab holds the file, the
// slot is outside SCENES or already in use, or the current tab's list holds 64 borrowed tabs
// (the built-in then reads the file from disk).
int SecondarySceneLoadInEditor(int slot, const char* file);
// The program compiled for the tab of the last SecondarySceneLoadInEditor becomes that tab's
// saved scene program and slot-0 program (which program it replaces is the compiler's to free).
void UpdateScriptPtrSecondarySceneLoadInEditor(Program* p);
// The first of tabs 0 to 3 whose scene serves SCENES slot `slot`, else -1.
int OpenedSceneInEditor(int slot);
// The edited scene's built-in effects lent to every secondary scene, every tab scene and the
// secondary scenes of every tab's saved table.
void UpdateSecondarySceneShaders();

// The current tab's borrowed tabs given back (no animation plays): each one's secondary-scene
// record freed and its slot emptied, its scene's clones, per-object switches and run state reset,
// its objects back where they were borrowed and its base placement the identity; the list empty.
// An entry naming a tab that no longer exists frees its slot alone.
void GiveBackBorrowedTabs();
