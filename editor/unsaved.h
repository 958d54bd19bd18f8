// The question asked before a quit, the window's close or a scene load would drop changes not
// saved: Save (the scene saved under its file name, or through the save browser when it has none,
// then the request goes on), Discard (the request goes on) or Cancel (nothing happens). A scene
// counts as changed (SCENE_MODIFIED, editor/scriptcompile.h; each tab keeps its own) from a
// command that takes an undo record, an undo or a script compile, until it is saved, loaded or
// made new.
//
// A quit request of the user (ShellQuit QUIT_ASKS: the menu's Quit, the window's close, the
// system's quit) asks about the current scene and then about every other tab whose scene is
// changed (that tab shown first); a quit signal (QUIT_AT_ONCE) never asks.
//
// The question is the dialog layer's (UnsavedChangesC); where nobody can answer (a macro run) it
// takes the queued answer at once: "save" (or "ok"), "discard" or "cancel"; without one the request
// is refused with a message. Main thread.
#pragma once

enum class UnsavedRequest { Quit, Load };

// Whether the request may go on now: true when the scene it drops is not changed (for a quit: no
// tab's). Otherwise the question is asked and false: its answer carries the request out (a load:
// the path and options of command_str and the load dialog as they are now).
bool ConfirmUnsaved(UnsavedRequest request);
// The main loop's end of a turn: whether the run ends now (a quit signal, or a quit request with
// nothing left to ask, which becomes QUIT_AT_ONCE). A quit request that asks is lowered to 0 until
// its answer raises it again.
bool QuitNow();
// The question's answer: 1 save, 0 discard, -1 cancel.
void UnsavedAnswered(int answer);
// The question ended with nobody to answer it (a macro run without an answer): the request is
// dropped with the message "The scene has changes that are not saved: the quit (load) was
// refused." (MacroShown's "refused", else POK_INFO).
void UnsavedRefused();
// A load the question let go on: the next load of that path asks nothing (taken by it).
bool TakeConfirmedLoad(const char* path);
// The save browser the question opened ended (the frame's save action, or its Cancel): the request
// goes on when the scene was saved, and is dropped otherwise.
void UnsavedSaveEnded(bool saved);
// Shows the question; unset (the editor without its dialogs): answered at once from the macro's
// queue as above. The text the question shows.
extern void (*UnsavedChangesC)();
extern const char* const UNSAVED_QUESTION;
