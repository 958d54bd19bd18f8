// The editor's frame function: the deferred and per-frame work, the view and modes kept
// consistent, the whole window drawn between the render device's BEGIN and END, presented, and
// the frame time measured. Main thread.
#pragma once

// One frame; a nested call (from a command run inside the frame) returns at once.
void Rendu();
// The view drawn again at the window's size under the windows the main thread waits on (the
// window resized): the device follows the size, the frame is drawn without input and not
// presented, its end keeps it for the dialogs (DrawShellWindowsHook). Draw only: no tool acts, no
// command runs and no capture a command asked is taken from inside it. modalRest: the modal loop's
// own frame, no dialog action at work. False, nothing drawn, while the scene may be changing: a
// frame's work or a command runs on this thread (unless it waits on an answer), a script or
// module plays, a draw is under way; a worker command is held at its next progress call for the
// draw (none within a quarter of a second: no draw).
bool RedrawUnderDialogs(bool modalRest);
// Stands while the main thread waits for the user's answer to a browser or a question, inside a
// frame, a command or a dialog's action that has changed nothing yet: the scene is at rest, and a
// resize draws the editor again under them.
struct AnswerWait {
    AnswerWait();
    ~AnswerWait();
};
// ManageReferentScenes four times, the catch-up of the first tab's frame.
void ManageReferentScenesX();
// The screenshot of F12: the window as "RepertoireCAPTURES/screenshotNNNN.tga".
void makeCapture();
// The frame's name rule: the name is printable (letters, digits, space, '_', '-') and ends within
// 48 bytes; otherwise it becomes fallback ("WORLD" or "ADDED"). True when it was replaced.
bool RepairObjectName(char* name, const char* fallback);
