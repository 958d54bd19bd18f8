// What a macro run (`kestomar macro run`, platform/cli_macro.cpp) hands the editor's dialogs and
// takes from its messages.
//
// Answers: the macro's "@answer TEXT" lines queue texts that every dialog and file browser,
// stand-in or real, takes first, oldest first, before it waits for the user: "cancel", "ok", the
// dialog's values in the order of its fields, or a path for a browser (a leading '+' or '!' kept
// for the browser to read). With no answer queued a dialog of a macro run ends as a Cancel.
//
// Observers: while a macro runs, the information window and the tooltips report what they would
// show through MacroShown (null otherwise).
//
// Main thread.
#pragma once

#include <string>

// The oldest queued answer, removed from the queue; false when none is queued.
bool TakeMacroAnswer(std::string* answer);
void QueueMacroAnswer(const std::string& answer);
void ClearMacroAnswers();
// Whether a macro run drives the editor (its dialogs then never wait for a user).
extern bool MacroRunning;

// Called with "message" or "tooltip" and the text shown; null: nobody listens.
extern void (*MacroShown)(const char* kind, const char* text);
