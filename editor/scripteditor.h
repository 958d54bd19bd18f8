// The script text editor's state that the compile and run of the scene script reach: the text
// it shows, the cursor, selection and scroll values, the shown slot, the list of compile and
// run-time errors (each a message and the line it points at) and the refresh and switch-flash
// marks. The editing itself (keys, undo, drawing) is the script editor's text model, which keeps
// this state as its own when it lands. Main thread.
#pragma once

#include <string>
#include <vector>

// One entry of the error list: the message (at most 2053 bytes) and its line (0 the first).
struct ScriptEditorError {
    std::string text;
    int line = 0;
};

struct ScriptTextEditor {
    std::string text;
    // The cursor, the selection's two ends, the scroll position (in the text and in lines) and
    // the horizontal scroll: the nine values a script slot keeps.
    int line = 0, col = 0;
    int selline1 = 0, selcol1 = 0, selline2 = 0, selcol2 = 0;
    int postext = 0, posline = 0, scrollh = 0;
    int slot = 0;                 // the script slot shown (its undo history)
    int lineOffset = 0;           // first line of a function edited alone (hot replacement)
    std::vector<ScriptEditorError> errors;
    int currentError = -1;        // the error chosen in the list, -1 none
    bool refresh = false;         // redraw its help and colours on the next draw
    float flash = 0.0f;           // alpha of the grey overlay of a slot switch, lowered each frame
};

extern ScriptTextEditor ScriptEditor;

// Edit::setText: the editor shows text (cursor and scroll kept, clamped to the text's lines).
void ScriptEditorSetText(const char* text);
// The number of lines of the editor's text (1 for an empty text).
int ScriptEditorLineCount();
// The error list emptied (count 0, current index -1).
void ScriptEditorClearErrors();
// A message appended at the tail of the error list (cut to 2053 bytes, the node's text).
void ScriptEditorAddError(const char* text, int line);
// The cursor to line, column 0, the view scrolled so that the line shows.
void ScriptEditorGoToLine(int line);
