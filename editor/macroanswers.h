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
#include <vector>

// The oldest queued answer, removed from the queue; false when none is queued.
bool TakeMacroAnswer(std::string* answer);

// The words of an answer: runs of characters between spaces (or tabs), where a part between double
// quotes keeps its spaces and tabs (`"a b"` one word, `""` an empty word, `x="a b"` the word
// `x=a b`) and, inside quotes, \" stands for a quote and \\ for a backslash (any other backslash
// is itself). Outside quotes every character is itself. False for a quote left open.
bool AnswerWords(const std::string& text, std::vector<std::string>* words);

// What a dialog makes of the answer it takes: Cancel (none queued, or "cancel"), OK with the
// values the dialog shows ("ok"), or OK with values (any other text: its words (AnswerWords) in
// the order of the dialog's fields, or a path; text holds the whole answer, but for an answer of
// one quoted word, which it holds unquoted: `"cancel"` is that text, not a Cancel).
struct DialogAnswer {
    enum Kind { Cancel, Ok, Values } kind = Cancel;
    std::string text;
    std::vector<std::string> values;
    // Value k read as an integer (the whole word; "on" 1, "off" 0) into *field when it is there
    // and reads; the field keeps its value otherwise.
    void Int(size_t k, int* field) const;
};
DialogAnswer TakeDialogAnswer();
void QueueMacroAnswer(const std::string& answer);
void ClearMacroAnswers();
// Whether a macro run drives the editor (its dialogs then never wait for a user).
extern bool MacroRunning;

// Called with "message" or "tooltip" and the text shown; null: nobody listens.
extern void (*MacroShown)(const char* kind, const char* text);
