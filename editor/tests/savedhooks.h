// The lower layers' hooks that EditorHooks() points at the editor's macro recorder and progress
// window, kept and put back, so that a test that starts the editor's hooks leaves the logging
// defaults to the tests that run after it in the same process.
#pragma once

#include "core/editorhooks.h"
#include "core/messages.h"
#include "scriptlib/editorhooks.h"

struct SavedEditorHooks {
    void (*addscript)(const char*) = ADDSCRIPT_LINE;
    void (*undo)(int, int) = backup_undo;
    void (*replaced)(int, int) = backup_undo_replaced;
    void (*init)(const char*) = InitProgressBar;
    void (*value)(float) = SetValueProgressBar;
    void (*end)() = EndProgressBar;
    void (*stop)() = SCRIPT_REQUEST_STOP;
    int (*width)() = SCRIPT_WINDOW_WIDTH;
    void (*dayNight)(float, float) = SCRIPT_DAY_NIGHT;
    ~SavedEditorHooks()
    {
        SCRIPT_REQUEST_STOP = stop;
        SCRIPT_WINDOW_WIDTH = width;
        SCRIPT_DAY_NIGHT = dayNight;
        ADDSCRIPT_LINE = addscript;
        backup_undo = undo;
        backup_undo_replaced = replaced;
        InitProgressBar = init;
        SetValueProgressBar = value;
        EndProgressBar = end;
    }
};
