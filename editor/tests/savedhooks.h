// The lower layers' hooks that EditorHooks() points at the editor's macro recorder and progress
// window, kept and put back, so that a test that starts the editor's hooks leaves the logging
// defaults to the tests that run after it in the same process.
#pragma once

#include "core/editorhooks.h"
#include "core/messages.h"
#include "scene/deletion.h"
#include "scene/scaling.h"
#include "scene/vegetal.h"
#include "scene/zor.h"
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
    WPanel* (*panelByName)(const char*) = SCRIPT_GET_PANEL_BY_NAME;
    ~SavedEditorHooks()
    {
        SCRIPT_REQUEST_STOP = stop;
        SCRIPT_WINDOW_WIDTH = width;
        SCRIPT_DAY_NIGHT = dayNight;
        SCRIPT_GET_PANEL_BY_NAME = panelByName;
        ADDSCRIPT_LINE = addscript;
        backup_undo = undo;
        backup_undo_replaced = replaced;
        InitProgressBar = init;
        SetValueProgressBar = value;
        EndProgressBar = end;
    }
};

// The plant generator's hooks as they stood, put back at the end.
struct SavedPlantHooks {
    decltype(VEGETAL_GEN) gen = VEGETAL_GEN;
    decltype(VEGETAL_HAZARD) hazard = VEGETAL_HAZARD;
    decltype(VEGETAL_RELEASE) release = VEGETAL_RELEASE;
    decltype(VEGETAL_FREEABLE) freeable = VEGETAL_FREEABLE;
    decltype(VEGETAL_FREE_UNUSEFUL) unuseful = VEGETAL_FREE_UNUSEFUL;
    decltype(VEGETAL_POSITION) position = VEGETAL_POSITION;
    decltype(VEGETAL_REGENERATE) regenerate = VEGETAL_REGENERATE;
    decltype(VEGETAL_CLONE_FLAG) cloneFlag = VEGETAL_CLONE_FLAG;
    decltype(VEGETAL_ISCLONE) isClone = VEGETAL_ISCLONE;
    decltype(VEGETAL_DELETE) remove = VEGETAL_DELETE;
    decltype(VEGETAL_DRAW) draw = VEGETAL_DRAW;
    ~SavedPlantHooks()
    {
        VEGETAL_GEN = gen, VEGETAL_HAZARD = hazard, VEGETAL_RELEASE = release, VEGETAL_FREEABLE = freeable;
        VEGETAL_FREE_UNUSEFUL = unuseful, VEGETAL_POSITION = position, VEGETAL_REGENERATE = regenerate;
        VEGETAL_CLONE_FLAG = cloneFlag, VEGETAL_ISCLONE = isClone, VEGETAL_DELETE = remove, VEGETAL_DRAW = draw;
    }
};
