// The files bar and the layer tabs. The files bar runs across the top of the window: one tab per
// scene held in memory (1 to 4) with its file name, the current tab highlighted, the tabs the
// current tab's script borrowed marked, a close cross on each tab and the new-tab square after
// the last. While a script plays it slides up out of sight unless the mouse comes to the top.
// The layer tabs stand at the left edge of the view, one per layer of the scene: a click makes a
// layer current (each remembers its own selection), the current layer's four check boxes edit
// its visibility mask. Drawn in window pixels with the white texture 1023. Main thread.
#pragma once

class Fonte;

// The bar's height this frame; while a script plays the bar's vertical offset (0 or negative)
// and its lower edge, else both the height; the height while a script plays, else 0.
extern int SIZE_FILEBAR_H_TMP, SIZE_FILEBAR_H_TMP_ACTIVE, SIZE_FILEBAR_H_BASE;
// How far the bar is shown while a script plays (0 to 1); the pulse clock; the layer tabs'
// horizontal offset (-30 at start).
extern float DrawAlpha, tfiles, scrollonglet;
// The label tempStringFromChar made last.
extern char temp_str_filename[1024];

// The bar's height, a tab's width and a layer tab's width of this frame.
int FilesBarHeight();
int FilesBarTabWidth();
int LayerTabWidth();

// Draws the files bar; buttonDown is the left button as the frame began (the current tab's
// cross shows pressed with it).
void FilesBarDraw(int buttonDown);
// Draws the layer tabs, takes their clicks and the check boxes' (nothing while a script plays).
void Onglets();
// The bar's clicks and keys of this frame (Shift+F1, Shift+F2): true when it used them.
bool FilesBar();
// The current tab's render contexts made current around drawing of its textures, and the
// device's own again.
void ContextFilesbarON();
void ContextFilesbarOFF();
// Once a frame: the current tab saved when its compiled scripts changed (no script playing),
// and its render contexts published as the frame's defaults.
void BackupFilesBarContext();
// Tab n made current from the script editor (its pane opens).
void ChangeOngletSceneEditor(int n);
// Tab n made current as a click on it makes it (nothing for the current tab or one not in use).
void SwitchSceneTab(int n);
// Tab n is in the current tab's borrowed-tab list.
bool isUsedAsSecondaryForAnim(int n);
// A label for text narrower than width when drawn with font at scale: the text, a shortened
// copy in temp_str_filename ("head...tail" or "...tail"), or an empty text when not even "..."
// and one character fit.
char* tempStringFromChar(char* text, float width, Fonte* font, float scale);
