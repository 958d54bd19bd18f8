#include "editor/scripteditor.h"

#include <algorithm>
#include <cstring>

ScriptTextEditor ScriptEditor;

void ScriptEditorSetText(const char* text) {
    ScriptEditor.text = text ? text : "";
    const int last = ScriptEditorLineCount() - 1;
    ScriptEditor.line = std::min(std::max(ScriptEditor.line, 0), last);
    ScriptEditor.posline = std::min(std::max(ScriptEditor.posline, 0), last);
    ScriptEditor.refresh = true;
}

int ScriptEditorLineCount() {
    return 1 + (int)std::count(ScriptEditor.text.begin(), ScriptEditor.text.end(), '\n');
}

void ScriptEditorClearErrors() {
    ScriptEditor.errors.clear();
    ScriptEditor.currentError = -1;
}

void ScriptEditorAddError(const char* text, int line) {
    ScriptEditorError e;
    e.text.assign(text ? text : "", text ? std::min<size_t>(std::strlen(text), 2053) : 0);
    e.line = line;
    ScriptEditor.errors.push_back(e);
    ScriptEditor.currentError = -1;
}

void ScriptEditorGoToLine(int line) {
    ScriptEditor.line = line < 0 ? 0 : line;
    ScriptEditor.col = 0;
    ScriptEditor.posline = ScriptEditor.line;
    ScriptEditor.refresh = true;
}
