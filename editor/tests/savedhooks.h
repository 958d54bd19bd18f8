// The lower layers' hooks that EditorHooks() points at the editor's macro recorder and progress
// window, kept and put back, so that a test that starts the editor's hooks leaves the logging
// defaults to the tests that run after it in the same process.
#pragma once

#include "core/editorhooks.h"
#include "core/messages.h"

struct SavedEditorHooks {
    void (*addscript)(const char*) = ADDSCRIPT_LINE;
    void (*undo)(int, int) = backup_undo;
    void (*replaced)(int, int) = backup_undo_replaced;
    void (*init)(const char*) = InitProgressBar;
    void (*value)(float) = SetValueProgressBar;
    void (*end)() = EndProgressBar;
    ~SavedEditorHooks()
    {
        ADDSCRIPT_LINE = addscript;
        backup_undo = undo;
        backup_undo_replaced = replaced;
        InitProgressBar = init;
        SetValueProgressBar = value;
        EndProgressBar = end;
    }
};
