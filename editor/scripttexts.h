// The editor's script state: its reset to that of an empty scene (the compiled scene script and
// check programs dropped, the four script slots given the default script), the keyframe numbers
// of the "Bones Edit" panel, and the accessors that give the script editor the text or the scene
// of a number (the edited scene's slots, a secondary scene, a scene held in another tab). Main
// thread.
#pragma once

class ZOR;

// The script slot chosen in the "Animation Script Options" panel (0 to 3).
extern int SCRIPT_CHECK;

// free_lists non-zero also frees the nodes of the script editor's per-slot lists (0 at the
// editor's start, 1 for a new scene).
void ResetScriptsEditor(int free_lists);
// The script editor's start: the built-in table, its font and help list, the apply and hot-replace
// callbacks, and the other scripts of the scene for its call graph.
void TextEditorInit();
// The "Bones Edit" panel's Key, Start and End rows from the keyframe numbers.
void UpdateBonesEdit();

// The edited scene's script text of slot k (1 to 3; slot 0 for any other k).
char* GetScriptFromMainScene(int k);
// The slot-0 script text of secondary scene n, or of the scene of the first of tabs 0 to 3 that
// was opened as secondary scene n; null when none. n outside the table of secondary scenes gives
// the edited scene's slot-0 text.
char* GetScriptFromSecondaryScene(int n);
// The same search giving the scene itself (its Name the text printed).
ZOR* GetNameSecondaryScene(int n);
