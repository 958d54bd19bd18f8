// Start-up and shutdown of the editor.
#include "animation/keyframes.h"
#include "core/editorhooks.h"
#include "editor/background.h"
#include "editor/probes.h"
#include "editor/realtimeprobe.h"
#include "editor/publicvariables.h"
#include "editor/panels.h"
#include "editor/shadercheck.h"
#include "editor/framekeys.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/environment.h"
#include "editor/objectshot.h"
#include "editor/hooks.h"
#include "editor/illumination.h"
#include "editor/menuhooks.h"
#include "editor/options.h"
#include "editor/scenefilecommands.h"
#include "editor/scriptcommand.h"
#include "editor/scriptcompile.h"
#include "editor/scriptrun.h"
#include "editor/interactions.h"
#include "editor/init.h"
#include "editor/commands.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/modules.h"
#include "editor/onglet.h"
#include "editor/othertabs.h"
#include "editor/prog.h"
#include "editor/renderscene.h"
#include "editor/viewframe.h"
#include "editor/splatorder.h"
#include "editor/thumbnails.h"
#include "editor/undo.h"
#include "editor/texturedetail.h"
#include "scene/attributetext.h"
#include "editor/texturestrip.h"
#include "editor/shaderpane.h"
#include "platform/shell/keyboard.h"
#include "editor/vertexbuffers.h"
#include "fx/quickballdraw.h"
#include "gui/edit.h"
#include "io/exportfile.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "modelling/randomtexture.h"
#include "platform/shell/clock.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/loadstate.h"
#include "scene/zor.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/script_meshes.h"
#include "editor/guitextures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Set by the shutdown and cleared by each start, so a process that starts the editor again can
// also shut it down again.
bool killed = false;

}  // namespace

// Rewrites Text_script_anim from its first byte: a row of hashes, then OPEN, LOOP and CLOSE with
// empty bodies, each followed by another row.
void ResetScriptAnimation() {
    const char* hashes = "################################################";
    char* t = Text_script_anim;
    int n = 0;
    // n is the write position, so each piece overwrites the terminator of the one before: after
    // the first line break n is 2 and the hashes start at t + 2. snprintf returns the length it
    // wanted to write, so n is exact only while the whole text fits SCRIPT_TEXT_SIZE.
    auto add = [&](const char* s) { n += std::snprintf(t + n, SCRIPT_TEXT_SIZE - n, "%s", s); };
    add("\r\n");
    add(hashes);
    add("\n\r\n");
    for (const char* f : {"void OPEN()", "void LOOP()", "void CLOSE()"}) {
        add(f);
        add("\r\n{\r\n}\r\n\r\n");
        add(hashes);
        add("\n\r\n");
    }
}

// Connects the script library to the editor through function pointers. The lambdas capture
// nothing, so they convert to plain pointers and work on the globals as they are when a script
// calls.
void ScriptServiceHooks() {
    SCRIPT_REQUEST_STOP = [] { load_another_zor = 666; };
    // Reads WX at each call, so a script gets the width of that moment and not the one at
    // start-up.
    SCRIPT_WINDOW_WIDTH = [] { return WX; };
    SCRIPT_SET_FOCUS = SetFocusAS;
    SCRIPT_RENDER_SCENE = ScriptRenderScene;
    SCRIPT_CREATE_TEXTURE_PROBE = [](int slot, CVector pos, Fonction* hook) { return CreateNewTextureProbe(slot, pos, hook); };
    SCRIPT_CREATE_TEXTURE_REFLECTION = CreateNewTextureReflection;
    SCRIPT_DRAW_SECONDARY_PROBE = DrawSecondaryProbe;
    SCRIPT_DRAW_SECONDARY_PROBE4 = DrawSecondaryProbe4;
    SCRIPT_PROBE_PARAMS = ProbeParams;
    SCRIPT_DRAW_BROUILLARD = [](float w, float h, float z, int t, float r, float g, float b, float a) {
        DrawBrouillard(w, h, z, t, r, g, b, a);
    };
    SCRIPT_UPDATE_FRAME = UpdateFrame;
    // Only the edited scene can be lit here: for another scene nothing runs and the caller gets
    // false.
    SCRIPT_COMPUTE_LIGHTING = [](ZOR* scene) {
        if (scene != &Scene) return false;
        ThreadDialog(nullptr);
        return true;
    };
    // night and red travel as the first two components of one vector, KOEF, with the third at 0.
    // While vbEnv is null the call has no effect.
    SCRIPT_DAY_NIGHT = [](float night, float red) {
        CVector koef;
        koef.Init(night, red, 0.0f);
        if (vbEnv) vbEnv->setVector("KOEF", koef);
    };
}

// Nearly all of this is pointer assignment, so a second start in the same process just sets the
// same targets again.
void EditorHooks() {
    TooltipMessage = TooltipMessageEditor;
    POK_WAIT = EditorPOK_WAIT;
    POK_INFO = POK_INFO_Editor;
    InitTRenderTextures = InitTRenderTexturesEditor;
    ProcessCompressTextures = ProcessCompressTexturesEditor;
    SceneTabPath = SceneTabFile;
    SendMessage = EditorSendMessage;
    UpdateVertexBuffers = UpdateSceneVertexBuffers;
    // Events are read before the flag is tested, so a quit that arrives during this reading
    // already gives false.
    ReadEventsBridge = [] {
        ReadEvents();
        return ShellQuit.load() == 0;
    };
    SetGenerationBridges();
    PlayScriptAnim = ScriptRunLoop;
    StartScriptAnim = ScriptRunStart;
    StopScriptAnim = ScriptRunStop;
    EXPORT_WINDOW_TITLE = [](const char* path) { WindowNameC(path); };
    ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
    backup_undo = backup_undo_editor;
    backup_undo_replaced = backup_undo_replaced_editor;
    InitProgressBar = InitProgressBarEditor;
    SetValueProgressBar = SetValueProgressBarEditor;
    EndProgressBar = EndProgressBarEditor;
    SECONDARY_SCENE_LOAD_IN_EDITOR = SecondarySceneLoadInEditor;
    UPDATE_SCRIPT_PTR_SECONDARY_SCENE_LOAD_IN_EDITOR = UpdateScriptPtrSecondarySceneLoadInEditor;
    UPDATE_VERTEX_BUFFER_ADDED = UpdateVertexBufferAdded;
    AddShaderVariablePublic = PublishShaderVariable;
    AddIntVariablePublic = PublishIntVariable;
    AddFloatVariablePublic = PublishFloatVariable;
    AddVectorVariablePublic = PublishVectorVariable;
    TEXTURE_FROM_WINDOW_TEXTURE = TextureFromWindowTexture;
    CREATE_NEW_TEXTURE_FROM_OBJECT_SINGLE = CreateNewTextureFromObjectSingle;
    SCRIPT_SETCLIP = SetClip;  // the script editor's clipboard
    SCRIPT_GET_PANEL_BY_NAME = GetPanelByName;
    SCRIPT_ENV_LOAD = ENVScriptLoad;
    SCRIPT_ENV_RESTORE = ENVScriptRestore;
    SCRIPT_FONT_NORMAL = &font;
    SCRIPT_FONT_HIGHLIGHT = &fontz;
    // The flag is up just for the length of script_command, so code reached from it can tell a
    // script's command from one given elsewhere. The result waits in known so that the flag drops
    // before the return.
    SCRIPT_COMMAND = [](char* line, ZOR* scene) {
        ScriptCommandFromScript = true;
        const bool known = script_command(line, scene);
        ScriptCommandFromScript = false;
        return known;
    };
    SCRIPT_SCENE_CLEAN = [] {
        ResetSceneRecords();
        lastWO = lastsWO = -1;
        VEGETAL_SELECTED = -1;
    };
    ShellEditAction = EditorEditAction;
    CheckErrorShader = CheckErrorShaderEditor;
    SetPanelItem = SetPanelItemEditor;
    SetAnimationPanelItem = SetAnimationPanelItemEditor;
    GetPanelItem = GetPanelItemEditor;
    ChangePanelScriptOptions = ChangePanelScriptOptionsEditor;
    QuickChangePanelScriptOptions = QuickChangePanelScriptOptionsEditor;
    ScriptServiceHooks();
    SetMessagesThread();
}

// The hooks go in first, so later steps that call through them reach the editor's functions. A
// failed MAIN_INIT is the one case that returns false: the steps after it are not run, while the
// hooks, the loaded configuration and the allocated script text stay.
bool GAMES_PROGRAMME_PRINCIPAL_INIT() {
    EditorHooks();
    killed = false;
    // 1-2.
    RandomTexture();
    ZOR_FILENAME[0] = 0;
    std::srand((unsigned)std::time(nullptr));
    // Has to come before the copy into zor_file_directory below, which starts from this path.
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", parentdir);
    // 3.
    LoadElementsFolder();
    WriteBuiltInShaders();
    InitModules();
    LoadLEVELEDITConfig();
    UpdateMainMenuC();
    ResetScriptAnimation();
    do_ID = -1;
    Scene.resetClones();
    // 4.
    std::snprintf(zor_file_directory, sizeof zor_file_directory, "%s", ExecutablePath);
    std::snprintf(current_path, sizeof current_path, "%s", OBJECTS_DIRECTORY);
    std::snprintf(current_path_textures, sizeof current_path_textures, "%s", TEXTURES_DIRECTORY);
    SetLoadURLC(current_path);
    // Adds a slash to the start directory, so a path Objects would become Objects/. At most 1022
    // characters are taken, so with the slash and the terminator the text never needs more than
    // 1024 bytes.
    std::snprintf(the_name_of_the_bisounours, sizeof the_name_of_the_bisounours, "%.1022s/", current_path);
    Scene.AnimContainer = &Anim;
    // 5.
    if (!Text_script) Text_script = (char*)std::calloc(1048576, 1);
    // 6.
    if (!MAIN_INIT()) return false;
    // 7.
    LoadMeshScriptsFolder();
    LoadMeshScripts("basic.mesh");
    // 8. The 3D view first, the script and shader panes closed (a start after another in one
    // process, as the window tests make, would otherwise open on the pane the last one left).
    edscript = edshaders = 0;
    ANIM = 0;
    ANIM_DT = 0;
    LEVELEDIT_TIME_DT = 1.0f;
    for (int& s : Scene.AddedAnimationState) s = -666;
    setParticulesEngine();
    // The quick balls are drawn from the script camera and the 3D view's size.
    quickBallFrame = [] { return QuickBallFrame{MVIEW, RENDERX, RENDERY, SECONDARY7_W}; };
    MemoryStrInit(0);
    RESETANIM();
    InitRenderUserOptions(1);
    // 9.
    InitPG(&PGDefault);
    InitPG(&PGActif);
    InitPG(&PGEdit);
    // 10-11.
    Scene.RenderMode = 0;
    // Every slot is set, used or not, so a slot filled later starts from visible and animated
    // unless other code changes it.
    for (int i = 0; i < SCENE_OBJECTS; i++) Scene.AddedVisible[i] = Scene.WorldVisible[i] = Scene.AddedAnimated[i] = 1;
    // 12.
    UpdateToolbarC();
    TimeInit();
    Scene.ViewDistance = 15.0f;
    // 13-14.
    LoadBanks();
    UnSplash();
    SetFocus();
    return true;
}

// The order matters: what still works on the scene's data is stopped first, then the scene is
// released, then the textures, and what MAIN_INIT set up is closed near the end.
void GAMES_PROGRAMME_PRINCIPAL_KILL() {
    // Frees what it does not null: at most once.
    if (killed) return;
    // Set before the work, so a call made during the teardown also returns at once.
    killed = true;
    // Runs while the scene is still whole, ahead of Scene.Clean and Scene.Kill.
    SaveBanks();
    killParticulesEngine();
    FREE_QUICKBALLS();
    // Clean and Kill thus run with the main renderer as the scene's device, whatever was assigned
    // before.
    Scene.RenderDevice = &Render;
    // Waits out the sorts in progress: each worker holds raw pointers to a buffer and an object,
    // which must outlive it. Orders that are ready are not installed here, as the scene is about
    // to go.
    JoinGaussianWorkers();
    // The texture decoders a load left running write into the slots the reset frees.
    JoinDeferredWorkers(Scene);
    // The undo records' object copies, which nothing else releases at the end.
    FreeUndo();
    Scene.Clean();
    Scene.Kill();
    ANIM_Kill();
    ENVRelease();
    Render.FreeAllTextures();
    AnimScript(0);
    MAIN_KILL();
    // Comes last, so the settings are saved as they stand after the teardown.
    SaveLEVELEDITConfig();
}
