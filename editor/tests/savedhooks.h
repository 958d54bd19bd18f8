// The lower layers' hooks that the editor's start points at the editor (its macro recorder, progress
// window, tooltips, messages, script services...), kept and put back, so that a test that starts the
// editor's hooks leaves the logging defaults to the tests that run after it in the same process.
#pragma once

#include "animation/keyframes.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/framekeys.h"
#include "io/exportfile.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "platform/shell/keyboard.h"
#include "scene/attributetext.h"
#include "scene/deletion.h"
#include "scene/scaling.h"
#include "scene/vegetal.h"
#include "scene/zor.h"
#include "scriptlib/editorhooks.h"

// Every hook EditorHooks() sets (with ScriptServiceHooks and the generation dialogs' bridges),
// kept at construction and put back at destruction: one left set (the tooltips' once) made the
// later tests that read the logging defaults fail.
struct SavedEditorHooks {
    // The initialisers read the globals as the struct is constructed, so an instance has to exist
    // before the first hook is replaced. MeshCommandTest holds one as its first member, and
    // googletest builds a new fixture object for each test before calling SetUp, so these lines
    // see the values from before SetUp's own assignments. The prefix kept_ matters: inside the
    // struct, a member with the hook's own name would hide the global and be initialised from
    // itself.
    decltype(SCRIPT_REQUEST_STOP) kept_SCRIPT_REQUEST_STOP = SCRIPT_REQUEST_STOP;
    decltype(SCRIPT_WINDOW_WIDTH) kept_SCRIPT_WINDOW_WIDTH = SCRIPT_WINDOW_WIDTH;
    decltype(SCRIPT_SET_FOCUS) kept_SCRIPT_SET_FOCUS = SCRIPT_SET_FOCUS;
    decltype(SCRIPT_RENDER_SCENE) kept_SCRIPT_RENDER_SCENE = SCRIPT_RENDER_SCENE;
    decltype(SCRIPT_CREATE_TEXTURE_PROBE) kept_SCRIPT_CREATE_TEXTURE_PROBE = SCRIPT_CREATE_TEXTURE_PROBE;
    decltype(SCRIPT_CREATE_TEXTURE_REFLECTION) kept_SCRIPT_CREATE_TEXTURE_REFLECTION = SCRIPT_CREATE_TEXTURE_REFLECTION;
    decltype(SCRIPT_DRAW_SECONDARY_PROBE) kept_SCRIPT_DRAW_SECONDARY_PROBE = SCRIPT_DRAW_SECONDARY_PROBE;
    decltype(SCRIPT_DRAW_SECONDARY_PROBE4) kept_SCRIPT_DRAW_SECONDARY_PROBE4 = SCRIPT_DRAW_SECONDARY_PROBE4;
    decltype(SCRIPT_PROBE_PARAMS) kept_SCRIPT_PROBE_PARAMS = SCRIPT_PROBE_PARAMS;
    decltype(SCRIPT_DRAW_BROUILLARD) kept_SCRIPT_DRAW_BROUILLARD = SCRIPT_DRAW_BROUILLARD;
    decltype(SCRIPT_UPDATE_FRAME) kept_SCRIPT_UPDATE_FRAME = SCRIPT_UPDATE_FRAME;
    decltype(SCRIPT_COMPUTE_LIGHTING) kept_SCRIPT_COMPUTE_LIGHTING = SCRIPT_COMPUTE_LIGHTING;
    decltype(SCRIPT_DAY_NIGHT) kept_SCRIPT_DAY_NIGHT = SCRIPT_DAY_NIGHT;
    // decltype takes the declared type from the hook itself, so a changed signature in its header
    // needs no edit here. What is kept is a plain copy of the variable's value: nothing is called,
    // and a hook that is null at construction is put back as null.
    decltype(TooltipMessage) kept_TooltipMessage = TooltipMessage;
    decltype(POK_WAIT) kept_POK_WAIT = POK_WAIT;
    // MeshCommandTest also keeps this one in savedInfo, because its SetUp silences POK_INFO. Both
    // copies are taken while the fixture is constructed, with no assignment in between, so they
    // hold the same value.
    decltype(POK_INFO) kept_POK_INFO = POK_INFO;
    decltype(InitTRenderTextures) kept_InitTRenderTextures = InitTRenderTextures;
    decltype(ProcessCompressTextures) kept_ProcessCompressTextures = ProcessCompressTextures;
    decltype(SceneTabPath) kept_SceneTabPath = SceneTabPath;
    decltype(SendMessage) kept_SendMessage = SendMessage;
    decltype(UpdateVertexBuffers) kept_UpdateVertexBuffers = UpdateVertexBuffers;
    decltype(ReadEventsBridge) kept_ReadEventsBridge = ReadEventsBridge;
    decltype(PlayScriptAnim) kept_PlayScriptAnim = PlayScriptAnim;
    decltype(StartScriptAnim) kept_StartScriptAnim = StartScriptAnim;
    // TabFixture, which has no SavedEditorHooks member, replaces this hook and
    // ChangePanelScriptOptions with empty functions and keeps its own copies of the two.
    decltype(StopScriptAnim) kept_StopScriptAnim = StopScriptAnim;
    decltype(EXPORT_WINDOW_TITLE) kept_EXPORT_WINDOW_TITLE = EXPORT_WINDOW_TITLE;
    // MeshCommandTest::SetUp points this hook and the two undo hooks below at the editor's macro
    // log and undo history, and its TearDown does not reset them. These three members are what
    // brings the earlier values back after a mesh command test.
    decltype(ADDSCRIPT_LINE) kept_ADDSCRIPT_LINE = ADDSCRIPT_LINE;
    decltype(backup_undo) kept_backup_undo = backup_undo;
    decltype(backup_undo_replaced) kept_backup_undo_replaced = backup_undo_replaced;
    // The three progress bar hooks are replaced and restored together, so that a bar begun through
    // one set of functions is not advanced or ended through another.
    decltype(InitProgressBar) kept_InitProgressBar = InitProgressBar;
    decltype(SetValueProgressBar) kept_SetValueProgressBar = SetValueProgressBar;
    decltype(EndProgressBar) kept_EndProgressBar = EndProgressBar;
    decltype(SECONDARY_SCENE_LOAD_IN_EDITOR) kept_SECONDARY_SCENE_LOAD_IN_EDITOR = SECONDARY_SCENE_LOAD_IN_EDITOR;
    decltype(UPDATE_SCRIPT_PTR_SECONDARY_SCENE_LOAD_IN_EDITOR) kept_UPDATE_SCRIPT_PTR_SECONDARY_SCENE_LOAD_IN_EDITOR = UPDATE_SCRIPT_PTR_SECONDARY_SCENE_LOAD_IN_EDITOR;
    decltype(UPDATE_VERTEX_BUFFER_ADDED) kept_UPDATE_VERTEX_BUFFER_ADDED = UPDATE_VERTEX_BUFFER_ADDED;
    decltype(AddShaderVariablePublic) kept_AddShaderVariablePublic = AddShaderVariablePublic;
    decltype(AddIntVariablePublic) kept_AddIntVariablePublic = AddIntVariablePublic;
    decltype(AddFloatVariablePublic) kept_AddFloatVariablePublic = AddFloatVariablePublic;
    decltype(AddVectorVariablePublic) kept_AddVectorVariablePublic = AddVectorVariablePublic;
    decltype(TEXTURE_FROM_WINDOW_TEXTURE) kept_TEXTURE_FROM_WINDOW_TEXTURE = TEXTURE_FROM_WINDOW_TEXTURE;
    decltype(CREATE_NEW_TEXTURE_FROM_OBJECT_SINGLE) kept_CREATE_NEW_TEXTURE_FROM_OBJECT_SINGLE = CREATE_NEW_TEXTURE_FROM_OBJECT_SINGLE;
    decltype(SCRIPT_SETCLIP) kept_SCRIPT_SETCLIP = SCRIPT_SETCLIP;
    decltype(SCRIPT_GET_PANEL_BY_NAME) kept_SCRIPT_GET_PANEL_BY_NAME = SCRIPT_GET_PANEL_BY_NAME;
    decltype(SCRIPT_ENV_LOAD) kept_SCRIPT_ENV_LOAD = SCRIPT_ENV_LOAD;
    decltype(SCRIPT_ENV_RESTORE) kept_SCRIPT_ENV_RESTORE = SCRIPT_ENV_RESTORE;
    decltype(SCRIPT_FONT_NORMAL) kept_SCRIPT_FONT_NORMAL = SCRIPT_FONT_NORMAL;
    decltype(SCRIPT_FONT_HIGHLIGHT) kept_SCRIPT_FONT_HIGHLIGHT = SCRIPT_FONT_HIGHLIGHT;
    decltype(SCRIPT_COMMAND) kept_SCRIPT_COMMAND = SCRIPT_COMMAND;
    decltype(SCRIPT_SCENE_CLEAN) kept_SCRIPT_SCENE_CLEAN = SCRIPT_SCENE_CLEAN;
    decltype(ShellEditAction) kept_ShellEditAction = ShellEditAction;
    decltype(CheckErrorShader) kept_CheckErrorShader = CheckErrorShader;
    decltype(SetPanelItem) kept_SetPanelItem = SetPanelItem;
    decltype(SetAnimationPanelItem) kept_SetAnimationPanelItem = SetAnimationPanelItem;
    decltype(GetPanelItem) kept_GetPanelItem = GetPanelItem;
    decltype(ChangePanelScriptOptions) kept_ChangePanelScriptOptions = ChangePanelScriptOptions;
    decltype(QuickChangePanelScriptOptions) kept_QuickChangePanelScriptOptions = QuickChangePanelScriptOptions;
    // LenghtC and TessRoundC are not among the callbacks kept here. A test that replaces them has
    // to keep them itself, as MeshCommandTest does with savedLength and savedTessRound.
    decltype(CloudsC) kept_CloudsC = CloudsC;
    decltype(GeneratedC) kept_GeneratedC = GeneratedC;
    ~SavedEditorHooks()
    {
        // googletest destroys the fixture after TearDown, so for a member of a fixture these
        // assignments come last and TearDown still runs with the test's hooks in place. They also
        // run when a fatal assertion has ended SetUp early. Every kept_ member needs its line
        // here: a hook that is only kept would compile and stay replaced for the following tests.
        SCRIPT_REQUEST_STOP = kept_SCRIPT_REQUEST_STOP;
        SCRIPT_WINDOW_WIDTH = kept_SCRIPT_WINDOW_WIDTH;
        SCRIPT_SET_FOCUS = kept_SCRIPT_SET_FOCUS;
        SCRIPT_RENDER_SCENE = kept_SCRIPT_RENDER_SCENE;
        SCRIPT_CREATE_TEXTURE_PROBE = kept_SCRIPT_CREATE_TEXTURE_PROBE;
        SCRIPT_CREATE_TEXTURE_REFLECTION = kept_SCRIPT_CREATE_TEXTURE_REFLECTION;
        SCRIPT_DRAW_SECONDARY_PROBE = kept_SCRIPT_DRAW_SECONDARY_PROBE;
        SCRIPT_DRAW_SECONDARY_PROBE4 = kept_SCRIPT_DRAW_SECONDARY_PROBE4;
        SCRIPT_PROBE_PARAMS = kept_SCRIPT_PROBE_PARAMS;
        SCRIPT_DRAW_BROUILLARD = kept_SCRIPT_DRAW_BROUILLARD;
        SCRIPT_UPDATE_FRAME = kept_SCRIPT_UPDATE_FRAME;
        SCRIPT_COMPUTE_LIGHTING = kept_SCRIPT_COMPUTE_LIGHTING;
        SCRIPT_DAY_NIGHT = kept_SCRIPT_DAY_NIGHT;
        // Instances may nest if the inner one is destroyed first. With a hook at A, the outer
        // instance keeps A; the test sets B, an inner instance keeps B, and the test sets C. The
        // inner destructor gives back B, then the outer one A. In the opposite order the hook
        // would end at B.
        TooltipMessage = kept_TooltipMessage;
        POK_WAIT = kept_POK_WAIT;
        POK_INFO = kept_POK_INFO;
        InitTRenderTextures = kept_InitTRenderTextures;
        ProcessCompressTextures = kept_ProcessCompressTextures;
        SceneTabPath = kept_SceneTabPath;
        SendMessage = kept_SendMessage;
        UpdateVertexBuffers = kept_UpdateVertexBuffers;
        ReadEventsBridge = kept_ReadEventsBridge;
        PlayScriptAnim = kept_PlayScriptAnim;
        StartScriptAnim = kept_StartScriptAnim;
        StopScriptAnim = kept_StopScriptAnim;
        EXPORT_WINDOW_TITLE = kept_EXPORT_WINDOW_TITLE;
        // Until this line the hook still holds the function that SetUp gave it. That function
        // captures nothing, so it does not depend on the fixture being destroyed here.
        ADDSCRIPT_LINE = kept_ADDSCRIPT_LINE;
        backup_undo = kept_backup_undo;
        backup_undo_replaced = kept_backup_undo_replaced;
        InitProgressBar = kept_InitProgressBar;
        SetValueProgressBar = kept_SetValueProgressBar;
        EndProgressBar = kept_EndProgressBar;
        SECONDARY_SCENE_LOAD_IN_EDITOR = kept_SECONDARY_SCENE_LOAD_IN_EDITOR;
        UPDATE_SCRIPT_PTR_SECONDARY_SCENE_LOAD_IN_EDITOR = kept_UPDATE_SCRIPT_PTR_SECONDARY_SCENE_LOAD_IN_EDITOR;
        UPDATE_VERTEX_BUFFER_ADDED = kept_UPDATE_VERTEX_BUFFER_ADDED;
        AddShaderVariablePublic = kept_AddShaderVariablePublic;
        AddIntVariablePublic = kept_AddIntVariablePublic;
        AddFloatVariablePublic = kept_AddFloatVariablePublic;
        AddVectorVariablePublic = kept_AddVectorVariablePublic;
        TEXTURE_FROM_WINDOW_TEXTURE = kept_TEXTURE_FROM_WINDOW_TEXTURE;
        CREATE_NEW_TEXTURE_FROM_OBJECT_SINGLE = kept_CREATE_NEW_TEXTURE_FROM_OBJECT_SINGLE;
        SCRIPT_SETCLIP = kept_SCRIPT_SETCLIP;
        SCRIPT_GET_PANEL_BY_NAME = kept_SCRIPT_GET_PANEL_BY_NAME;
        SCRIPT_ENV_LOAD = kept_SCRIPT_ENV_LOAD;
        SCRIPT_ENV_RESTORE = kept_SCRIPT_ENV_RESTORE;
        SCRIPT_FONT_NORMAL = kept_SCRIPT_FONT_NORMAL;
        SCRIPT_FONT_HIGHLIGHT = kept_SCRIPT_FONT_HIGHLIGHT;
        SCRIPT_COMMAND = kept_SCRIPT_COMMAND;
        SCRIPT_SCENE_CLEAN = kept_SCRIPT_SCENE_CLEAN;
        ShellEditAction = kept_ShellEditAction;
        CheckErrorShader = kept_CheckErrorShader;
        SetPanelItem = kept_SetPanelItem;
        SetAnimationPanelItem = kept_SetAnimationPanelItem;
        GetPanelItem = kept_GetPanelItem;
        ChangePanelScriptOptions = kept_ChangePanelScriptOptions;
        QuickChangePanelScriptOptions = kept_QuickChangePanelScriptOptions;
        CloudsC = kept_CloudsC;
        // The order of these assignments has no effect, since each one writes a different global
        // from its own member and calls nothing.
        GeneratedC = kept_GeneratedC;
    }
};

// The plant generator's hooks as they stood, put back at the end.
struct SavedPlantHooks {
    // SavedEditorHooks covers none of the VEGETAL_ hooks, so a test that replaces them needs an
    // instance of this struct too, made before the first replacement.
    decltype(VEGETAL_GEN) gen = VEGETAL_GEN;
    decltype(VEGETAL_HAZARD) hazard = VEGETAL_HAZARD;
    decltype(VEGETAL_RELEASE) release = VEGETAL_RELEASE;
    decltype(VEGETAL_FREEABLE) freeable = VEGETAL_FREEABLE;
    decltype(VEGETAL_FREE_UNUSEFUL) unuseful = VEGETAL_FREE_UNUSEFUL;
    decltype(VEGETAL_POSITION) position = VEGETAL_POSITION;
    decltype(VEGETAL_REGENERATE) regenerate = VEGETAL_REGENERATE;
    decltype(VEGETAL_CLONE_FLAG) cloneFlag = VEGETAL_CLONE_FLAG;
    decltype(VEGETAL_ISCLONE) isClone = VEGETAL_ISCLONE;
    // Named remove because delete is a C++ keyword.
    decltype(VEGETAL_DELETE) remove = VEGETAL_DELETE;
    decltype(VEGETAL_DRAW) draw = VEGETAL_DRAW;
    ~SavedPlantHooks()
    {
        // Assignment binds tighter than the comma, so each of these statements is a row of
        // separate assignments carried out from left to right. A hook added above needs its own
        // assignment in one of the rows.
        VEGETAL_GEN = gen, VEGETAL_HAZARD = hazard, VEGETAL_RELEASE = release, VEGETAL_FREEABLE = freeable;
        VEGETAL_FREE_UNUSEFUL = unuseful, VEGETAL_POSITION = position, VEGETAL_REGENERATE = regenerate;
        VEGETAL_CLONE_FLAG = cloneFlag, VEGETAL_ISCLONE = isClone, VEGETAL_DELETE = remove, VEGETAL_DRAW = draw;
    }
};
