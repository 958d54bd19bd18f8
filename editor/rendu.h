// The editor's frame function: the deferred and per-frame work, the view and modes kept
// consistent, the whole window drawn between the render device's BEGIN and END, presented, and
// the frame time measured. Main thread.
#pragma once

// One frame; a nested call (from a command run inside the frame) returns at once.
void Rendu();
// The view drawn again at the window's size under the open dialogs (MainFrame 0, the window
// resized): the device follows the size, the frame is drawn without input and not presented, and
// its end keeps it for the dialogs (DrawShellWindowsHook). False, nothing drawn, while the
// editor's frame or a command runs, or a script or module plays.
bool RedrawUnderDialogs();
// ManageReferentScenes four times, the catch-up of the first tab's frame.
void ManageReferentScenesX();
// The screenshot of F12: the window as "RepertoireCAPTURES/screenshotNNNN.tga".
void makeCapture();
// The frame's name rule: the name is printable (letters, digits, space, '_', '-') and ends within
// 48 bytes; otherwise it becomes fallback ("WORLD" or "ADDED"). True when it was replaced.
bool RepairObjectName(char* name, const char* fallback);
