// The per-frame programme: posted commands, modules, function keys, animation start and stop,
// the actions posted by dialogs, the input hand-over and the frame.
#include "editor/prog.h"
#include "editor/bones.h"
#include "editor/sceneload.h"
#include "editor/onglet.h"
#include "editor/commands.h"
#include "editor/faceselection.h"

#include "animation/keyframes.h"
#include "core/editorhooks.h"
#include "core/files.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/str.h"
#include "editor/globals.h"
#include "io/exportfile.h"
#include "media/animplace.h"
#include "editor/contextmenu.h"
#include "editor/scenefilecommands.h"
#include "editor/commandline.h"
#include "editor/hooks.h"
#include "editor/panels.h"
#include "editor/dialogbridges.h"
#include "editor/menuhooks.h"
#include "scriptlib/script_meshes.h"
#include "editor/options.h"
#include "editor/scriptcompile.h"
#include "editor/scriptrun.h"
#include "editor/texturestrip.h"
#include "editor/shortcuts.h"
#include "editor/toolbarstate.h"
#include "editor/interactions.h"
#include "editor/init.h"
#include "editor/messages.h"
#include "editor/modules.h"
#include "editor/objectlist.h"
#include "editor/rendu.h"
#include "editor/unsaved.h"
#include "procedural/metaapprox.h"
#include "mesh/object3d.h"
#include "modelling/genparams.h"
#include "modelling/spray.h"
#include "platform/shell/window.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/attributetext.h"
#include "scene/textureslots.h"
#include "modelling/shaping.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// These index TabKeys; KEY_SPACE is also compared with KeyCodeUp.
constexpr int KEY_SPACE = 32, KEY_F1 = 260, KEY_F2 = 261, KEY_F3 = 262, KEY_F5 = 264, KEY_F6 = 265, KEY_F12 = 271;
constexpr int KEY_LEFT_SHIFT = 329;

// The result is dropped, so a command refused because another one runs is lost without a message.
void runGuarded(int c) { RunCommandGuarded(c, 0); }

// Goes through str_Attention, the buffer the deferred message also uses, and is cut at its size.
// The text is an argument of "%s", so a percent sign in it is harmless.
void message(const char* text) {
    std::snprintf(str_Attention, sizeof str_Attention, "%s", text);
    DialogInfos(str_Attention);
}

// The texture strip's list: every used slot, in slot order.
void rebuildStrip() { NBRE_TEXTURES_TRENDER = InitTRenderTexturesEditor(); }


// Sets up a fresh run, shared by F5 and the movie start. ANIM is already 1 when the script's start
// hook is called, and the hook is called only when TAG_ANIM_EXECUTESCRIPT is set and a hook is
// installed.
void startPlaying() {
    ANIM = 1;
    ANIM_DT = 0;
    LEVELEDIT_TIME_DT = 1.0f;
    for (int& s : Scene.AddedAnimationState) s = -666;
    if (TAG_ANIM_EXECUTESCRIPT && StartScriptAnim) StartScriptAnim();
    TimeInit();
}

// Overwrites whatever visibility a run or the user left, which is why it is called at the start
// and at the stop of an animation and before a movie.
void everythingDrawable() {
    ZOR& z = Scene;
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        // An added object with exactly the name TAG is hidden; an empty slot takes 1 like an
        // ordinary object.
        z.AddedVisible[i] = o && std::strcmp(o->Name, "TAG") == 0 ? 0 : 1;
        z.AddedAnimated[i] = 1;
    }
    for (int i = 0; i < z.NbWorldObjects; i++) z.WorldVisible[i] = 1;
}

// F5: the animation starts or stops, the light-bulb mode left first.
void animationKey() {
    // Consumed before any early return, so that one press is not acted on again in the next frame.
    TabKeys[KEY_F5] = 0;
    ToggleAmpoules();
    if (TemporaryNodesActive()) {
        message("You cannot run animation with Temporary Nodes Active.");
        return;
    }
    if (ANIM == 1) {
        everythingDrawable();
        StopPlayback();
        // Reopens the pane that was open when the animation started: 1 stands for the script text,
        // 2 for the shaders. The value is cleared here so that a later stop does not open a pane
        // the user has closed.
        if (RELOAD_EDITSCRIPT_STOPANIM == 1) {
            RELOAD_EDITSCRIPT_STOPANIM = 0;
            if (!edscript) ALPHA_COUNTER_TEXTEDITOR = NUM_ALPHA_COUNTER_TEXTEDITOR;
            edscript = 1;
        } else if (RELOAD_EDITSCRIPT_STOPANIM == 2) {
            RELOAD_EDITSCRIPT_STOPANIM = 0;
            if (!edscript) ALPHA_COUNTER_SHDEDITOR = NUM_ALPHA_COUNTER_TEXTEDITOR;
            edshaders = 1;
            edscript = 1;
        }
        return;
    }
    // With the script pane open, the text must compile before anything plays. After an error the
    // function returns with edscript still set and the animation not started.
    if (edscript) {
        EditScriptAnimationClose2();
        if (!AnimScript(1)) {
            message("Error(s) in script.");
            return;
        }
        // Has to come before the next line, which clears edshaders, the flag this value is chosen
        // by.
        RELOAD_EDITSCRIPT_STOPANIM = edshaders ? 2 : 1;
        edshaders = edscript = 0;
    }
    ANIM_Start();
    everythingDrawable();
    startPlaying();
}

// F6: the script editor pane.
void scriptEditorKey() {
    // F6 in the shader pane goes back to the script text instead of closing. From edshaders 1 and
    // edscript 1, the first press gives 0 and 1 with the counters at N and -N; the second gives
    // edscript 0 and the text counter at -N.
    TABCOMMAND = 0;
    const int N = NUM_ALPHA_COUNTER_TEXTEDITOR;
    if (edshaders) {
        edshaders = 0;
        ALPHA_COUNTER_TEXTEDITOR = N;
        ALPHA_COUNTER_SHDEDITOR = -N;
    } else {
        // The sign is chosen from edscript before it is flipped: -N for a pane about to close, N
        // for one about to open.
        ALPHA_COUNTER_TEXTEDITOR = edscript ? -N : N;
        edscript = !edscript;
    }
    if (edscript)
        EditScriptAnimation();
    else
        EditScriptAnimationClose2();
}

// A released Space over the 3D view opens the dialog of what is under the editor's selection.
void spaceReleased(bool overView) {
    ZOR& z = Scene;
    bool blocked = SCENEMODULE || ANIM || edscript || ACT_SPACE || TOGGLE_SELECTION || SCULPT_MANIA || ACTIVATE_TRANSFORM;
    if (overView && !blocked && KeyCodeUp == KEY_SPACE && TA_last) {
        int n = z.CurrentWorldObject;
        // The index is checked against the list and the slot against null here, because the tree
        // test below indexes WorldTrees with the same n.
        bool world = !TOGGLE_ADDED && n >= 0 && n < z.NbWorldObjects && z.WorldObjects[n];
        // The first match wins: the selected light in light-bulb mode, then a world object with a
        // tree, then the attributes of the current object. The last one also needs every listed
        // painting, blending and selecting mode to be off.
        if (TOGGLE_AMPOULES && SelectedLight >= 0) {
            LightParamC(SelectedLight);
            TA_last = 0;
        } else if (world && z.WorldTrees && z.WorldTrees[n] && !z.FaceSelectionMode && !TABCOMMAND) {
            FactorParamC();
            TA_last = 0;
        } else if (CurrentObject() && !z.FaceSelectionMode && !GEOMETRY_BLENDING && !GEOMETRY_TAPING &&
                   !TOGGLE_SELECTPATHS && !TOGGLE_SELECTSHAPE && !BRUSH_MANIA && !SPRAY_MANIA && !MAPPEREDIT_MANIA &&
                   !TOGGLE_SELECTION && !TABCOMMAND) {
            AttributesC(TOGGLE_ADDED, n);
        }
    }
    TA_last = 1;
    // The release is consumed whichever key it was and whether or not a dialog opened; otherwise
    // the next frame would handle it again.
    KeyUp = 0;
    KeyCodeUp = -666;
    // Any nonzero ACTIVATE_TRANSFORM blocks the dialog. A negative one blocks just this release,
    // then falls to 0 so that the next Space works.
    if (ACTIVATE_TRANSFORM < 0) ACTIVATE_TRANSFORM = 0;
}

// The freehand shape: points more than 50 pixels apart while the left button is held.
void freehandShape() {
    // The mode is 1 when armed, 2 while drawing and 0 when off. The press that moves it from 1 to
    // 2 also adds the first point in the same call.
    if (TOGGLE_ARTIST_MESH == 1 && Bouton[0]) TOGGLE_ARTIST_MESH = 2;
    if (TOGGLE_ARTIST_MESH != 2) return;
    if (Bouton[0]) {
        ArtistPoint p = {xMouse, yMouse};
        CList<ArtistPoint>& list = shape_artistmesh;
        if (list.count == 0) {
            list.Add(p);
            list.cached_index = -1;
        } else {
            const ArtistPoint& last = list.last->data;
            int dx = p.x - last.x, dy = p.y - last.y;
            // The squares are whole numbers, so 2501 means strictly more than 50 pixels. A move of
            // (30, 40) gives 2500 and adds nothing; (50, 1) gives 2501 and adds a point.
            if (dx * dx + dy * dy >= 2501) {
                list.Add(p);
                list.cached_index = -1;
            }
        }
        return;
    }
    // The button is up: the mode ends whether or not a mesh can be made.
    TOGGLE_ARTIST_MESH = 0;
    // Fewer than four points make no mesh. In added-object mode a mesh is made only when
    // TOGGLE_TEMPNOADDED is set, and that permission is used up by one shape.
    if (shape_artistmesh.count >= 4 && !(TOGGLE_ADDED && TOGGLE_TEMPNOADDED == 0)) {
        TOGGLE_TEMPNOADDED = 0;
        // The undo record is taken before ArtistMesh changes anything.
        backup_undo(6666666, 0);
        ArtistMesh((float)PGActif.dx);
    }
    // Freed on each release, also when no mesh was made, so the next shape starts from an empty
    // list.
    shape_artistmesh.Free();
}

// The movie start: the capture file's header, then the animation plays at the fixed step.
void movieStart() {
    // The pictures are TRI_screen_x x TRI_screen_y, which the settings and the options file set:
    // a size no picture can hold is refused before the file is opened.
    if (!AnimCheckSize(TRI_screen_x, TRI_screen_y)) {
        // The request must go back to 0: left negative, it would make the frame call movieStart
        // again each time.
        SAVE_ANIM_DIRECTX_RENDERING = 0;
        return;
    }
    everythingDrawable();
    int s = Anim.speed, f = Anim.nbFrames;
    // For speed 100 and 30 frames, k is 5, the step 1/5 = 0.2, the time step 0.2 * 100 / 10 = 2,
    // and the frame count 5 * 30 - 1 = 149. A speed of 0 or less would divide by zero or turn time
    // backwards, so it takes the plain step.
    int k = MovieStepsPerFrame(s);
    SAVE_ANIM_DIRECTX_RENDERING_INCDT = 1.0f / (float)k;
    SAVE_ANIM_DIRECTX_RENDERING_LEVELEDIT_TIME_DT =
        s > 0 ? SAVE_ANIM_DIRECTX_RENDERING_INCDT * 100.0f / ((float)s * 0.1f) : SAVE_ANIM_DIRECTX_RENDERING_INCDT;
    SAVE_ANIM_DIRECTX_RENDERING_FRAMES = k * f - 1;
    // A picture sequence has no single capture file, so no header is written for it.
    if (!export_as_sequence) {
        FILE_EXPORT_MOVIE = std::fopen(SAVE_ANIM_DIRECTX_RENDERING_str, "wb");
        if (FILE_EXPORT_MOVIE) {
            // The header is nine bytes: five letters, then the count with its low byte first,
            // whatever the machine's byte order. A count of 149 is written as 95 00 00 00 in
            // hexadecimal.
            int32_t count = SAVE_ANIM_DIRECTX_RENDERING_FRAMES;
            unsigned char le[4] = {(unsigned char)count, (unsigned char)(count >> 8), (unsigned char)(count >> 16),
                                   (unsigned char)(count >> 24)};
            std::fwrite("MOVIE", 1, 5, FILE_EXPORT_MOVIE);
            std::fwrite(le, 1, 4, FILE_EXPORT_MOVIE);
        }
    }
    startPlaying();
    // Replaces the -1 of the request, so the frame's test for a negative value no longer starts a
    // movie.
    SAVE_ANIM_DIRECTX_RENDERING = 1;
    ANIM_PLAY_FIRST = 0;
}

bool extensionIs(const char* path, const char* ext) { return std::strcmp(getExt(path), ext) == 0; }

// The path of a saved file: the extension appended unless it is already there; false, with a
// message, when it does not fit.
bool withExtension(char* out, size_t size, const char* path, const char* ext, const char* upper) {
    // The test uses the upper-case form and the appended text the other one. A path that already
    // matches is copied unchanged.
    int n = extensionIs(path, upper) ? std::snprintf(out, size, "%s", path)
                                     : std::snprintf(out, size, "%s.%s", path, ext);
    // snprintf returns the length it needed, not the length it wrote, so a result equal to size
    // already means the last character was cut.
    if (n >= 0 && (size_t)n < size) return true;
    message("The file name is too long.");
    return false;
}

void openScene() {
    if (!fexist(command_str)) return;
    // A load that replaces the scene asks first when the scene has changes not saved.
    if (!add_objects_to_the_scene && !TakeConfirmedLoad(command_str) && !ConfirmUnsaved(UnsavedRequest::Load)) return;
    // Both modes are set before LOAD_ZOR runs: import when adding to the scene, replacement
    // otherwise.
    Scene.ImportMode = add_objects_to_the_scene ? 1 : 0;
    Scene.RenderMode = 0;
    LOAD_ZOR(command_str);
    // The current folder and the recent list follow only a load that succeeded, replaced the scene
    // and took its textures; an import leaves them as they were.
    if (LoadZORFailed.empty() && !add_objects_to_the_scene && !dont_load_textures) {
        const char* slash = std::strrchr(command_str, '/');
        const char* back = std::strrchr(command_str, '\\');
        // Takes whichever separator comes last, so both path styles work. For "/data/demo/a.zor"
        // the cut is at 10: current_path becomes "/data/demo" and the scene folder "/data/demo/".
        const char* cut = back && (!slash || back > slash) ? back : slash;
        int len = cut ? (int)(cut - command_str) : 0;
        std::snprintf(current_path, sizeof current_path, "%.*s", len, command_str);
        std::snprintf(the_name_of_the_bisounours, sizeof the_name_of_the_bisounours, "%.1022s/", current_path);
        std::snprintf(str_scene_folder, sizeof str_scene_folder, "%s", the_name_of_the_bisounours);
        AddRecentFiles(command_str);
    }
    // Both flags serve one load and are cleared after a failed one too, so the next open is an
    // ordinary replacement.
    add_objects_to_the_scene = 0;
    dont_load_textures = 0;
    ViewFocusC();
}

// Runs one dialog action. The code must not be negative, since it indexes the table below;
// runPostedActions passes only 0 to 999999.
void action(int code) {
    // Indexed by action code, giving the command to run; -1 sends the code on to the switch. Code
    // 0 runs 40172 and code 49 runs 15642, while 50 goes to BonesFileAction. The order and the
    // length of 52 must be kept when a code is added.
    static const int RUNS[52] = {40172, 40173, 40174, 40175, 40116, 346, -1, -1, -1, -1, -1, 40089, 486, 40165,
                                 264,   40126, 40085, 40150, 40034, 40035, 40119, 324, 40153, 263, 265, 250,
                                 40151, 40210, 46010, 704,   57011, 57013, 519, 297, 15729, -1, -1, -1, 608, -1,
                                 -1,    -1,    -1,    629,   -1,    -1,    -1,  -1,  -1,    15642, -1, -1};
    if (code < 52 && RUNS[code] >= 0) {
        runGuarded(RUNS[code]);
        return;
    }
    char path[1024];
    switch (code) {
    case 7: {
        SetToolbarButtonState(getIndexTB(40179), 3);
        // Replaces the whole selection: a world object that does not match, or an empty slot, gets
        // 0. Modified is set on each object, matched or not.
        for (int i = 0; i < Scene.NbWorldObjects; i++) {
            CObject3D* o = Scene.WorldObjects[i];
            WorldObjectSelected[i] = o && str_cmp_match(o->Name, "SEARCH") ? 1 : 0;
            if (o) o->Modified = 1;
        }
        TOGGLE_SELECTION = 1;
        BIDULE_SELECTED = 1;
        break;
    }
    case 6:
    case 8:
    case 9:
    case 50:
    case 51:
        BonesFileAction(code);
        break;
    case 10:
        MegaFunction();
        break;
    case 36:
        message("There is nothing to do with your selection.");
        break;
    case 39:
        LoadANIMC();
        // Blocks here until the browser closes. A cancelled one leaves the animation as it is.
        if (WaitFileBrowser()) {
            if (!(ANIM_SINGLE_OBJECT ? Scene.LoadAnimSingle(filename_load) : Scene.LoadAnim(filename_load)))
                message("The animation file could not be read.");
            ValidateAnim();
        }
        break;
    case 40:
        SaveANIMC();
        // The save is tried only after a file was chosen, so a cancel gives no error message.
        if (WaitFileBrowser() && !(ANIM_SINGLE_OBJECT ? Scene.SaveAnimSingle(filename_save) : Scene.SaveAnim(filename_save)))
            message("The animation file could not be written.");
        break;
    case 41:
        openScene();
        break;
    case 42:
        doNewZOR();
        ViewFocusC();
        WindowNameC("");
        break;
    case 45:
        ANIM_Precalc();
        break;
    case 46:
        DoSaveZOR(command_str);
        ViewFocusC();
        break;
    case 47:
        if (export_file_format == 17) {
            if (export_as_sequence)
                std::snprintf(path, sizeof path, "%s", command_str);
            else if (!withExtension(path, sizeof path, command_str, "movie", "MOVIE"))
                break;
            // Only a request: the movie step, later in the same frame, sees the negative value and
            // calls movieStart, which opens the path stored here.
            SAVE_ANIM_DIRECTX_RENDERING = -1;
            std::snprintf(SAVE_ANIM_DIRECTX_RENDERING_str, sizeof SAVE_ANIM_DIRECTX_RENDERING_str, "%s", path);
            for (char* c = SAVE_ANIM_DIRECTX_RENDERING_str; *c; c++)
                if (*c == '\\') *c = '/';
        } else {
            doExportFile(command_str);
            ViewFocusC();
        }
        break;
    case 48:
        AnimInvertC();
        break;
    default:
        break;
    }
}

// The command a dialog posted as 1000000 + ID, the command COMMAND_CREATE_FUNCTION holds, then
// the dialog action code of command_act.
void runPostedActions() {
    // While another command runs, a posted command stays in command_act for a later pass. A value
    // of 1040172 runs command 40172.
    if (command_act >= 1000000 && recurs == 0) {
        runGuarded(command_act - 1000000);
        command_act = -1;
    }
    if (COMMAND_CREATE_FUNCTION >= 0) {
        runGuarded(COMMAND_CREATE_FUNCTION);
        COMMAND_CREATE_FUNCTION = -1;
    }
    if (command_act >= 0 && command_act < 1000000) {
        const int code = command_act;
        // Cleared before the action runs, so a follow-up that the action posts into command_act
        // survives until the next pass.
        command_act = -1;
        action(code);
    }
}

}  // namespace

// Acts as the key does, but the frame's tests for a playing module, the mapping editor and the
// face modes are not made here.
void AnimationPlayKey() { animationKey(); }

bool WaitFileBrowser() {
    const AnswerWait waiting;
    // The caller is held here, so the loop has to read events itself for the browser to be
    // answered; the sleep of one millisecond keeps it from using a whole processor. A negative
    // result ends the wait as a cancel.
    while (finish_loadsave == 0) {
        usleep(1000);
        ReadEvents();
    }
    return finish_loadsave > 0;
}

bool RunCommandGuarded(int id, int param) {
    // recurs is a flag, not a count: a command started from inside another is refused, not queued.
    if (recurs) return false;
    recurs = 1;
    RunCommand(666, id, param);
    TOGGLE_SHOWTEXTURES_DRAW = 1;
    // Released before the toolbar refresh, which therefore runs outside the guard.
    recurs = 0;
    SetEnablingStateToolBar();
    return true;
}

int RunPostedWork() {
    int rounds = 0;
    for (; rounds < POSTED_WORK_ROUNDS; rounds++) {
        // Only looks at the flag, so a round with nothing posted returns without touching it. One
        // command that posts nothing more runs in round 0, and round 1 returns 1.
        const bool message = DEFER.load(std::memory_order_acquire) != 0;
        if (!message && do_ID < 0 && COMMAND_CREATE_FUNCTION < 0 && command_act < 0) return rounds;
        // Reads and clears in one step, before the dialog opens, so a message posted while it is
        // up raises the flag again.
        if (DEFER.exchange(0, std::memory_order_acquire)) DialogInfos(str_Attention);
        if (do_ID >= 0 && recurs == 0) runGuarded(do_ID);
        // Cleared even when the guard kept the command from running, so it cannot hold the loop.
        do_ID = -1;
        runPostedActions();
        // A code with no action (-1975 and the like) is consumed as the frame consumes it.
        if (command_act < -1) command_act = -1;
    }
    return -1;
}

int MovieStepsPerFrame(int speed) {
    // The floor of 0.1 limits k to 5. Speed 200 gives 0.5 / 0.2 = 2.5, cut to 2; speed 600 gives
    // 0.83, cut to 0 and raised to 1, which keeps the caller's division by k valid.
    float m = std::max(0.001f * (float)speed, 0.1f);
    int k = (int)(0.5f / m);
    return k > 0 ? k : 1;
}

void EditorSendMessage(int target, int message, int value, int param) {
    if (target == 0) {
        // A nested request returns at once, without the toolbar refresh. Outside the guard, a
        // message other than 666 runs nothing but still refreshes it.
        if (recurs) return;
        recurs = 1;
        if (message == 666) {
            RunCommand(666, value, 0);
            TOGGLE_SHOWTEXTURES_DRAW = 1;
        }
        recurs = 0;
        SetEnablingStateToolBar();
    } else if (target == 1) {
        // A command without a button gives no state change, but the toolbar is updated all the
        // same.
        int index = getIndexTB(value);
        if (message == 12 && index >= 0) SetToolbarButtonState(index, param);
        UpdateToolbarC();
    }
}

int GAMES_PROGRAMME_PRINCIPAL_PLAY() {
    ZOR& z = Scene;
    // Counts frames in progress; the destructor takes the count back on return and on an
    // exception. A count, unlike a flag, stays right when a frame runs inside another.
    struct Depth {
        Depth() { EditorFrameDepth++; }
        ~Depth() { EditorFrameDepth--; }
    } depth;
    // Before the frame's commands: the record of the command whose dialog has just closed.
    SettleDialogUndoRecord();
    // 1: worker results, only while no worker command runs.
    if (exitThreadProc.load(std::memory_order_acquire) != 0) {
        UpdateNewTexture();
        if (tooltipmsgstr[0]) ToolTipC(tooltipmsgstr);
        if (tooltipmsgstr2[0]) ToolTipC2(tooltipmsgstr2);
        // Emptied so that each tooltip is shown once.
        tooltipmsgstr[0] = tooltipmsgstr2[0] = 0;
    }
    // 2-3.
    ReloadTextureColorRightMenus();
    Render.DisplayScale = KESTOMAR_FULL_ON_RETINA ? retina : 1.0f;
    // 4.
    if (UpdateStuffs.exchange(0, std::memory_order_acquire))
        for (int i = 0; i < z.NbAddedObjects; i++) FSM_Execute(&z, i, 0);
    // 5.
    if (WX != SIZE_MAINWINDOW_X || WY != SIZE_MAINWINDOW_Y) SaveLEVELEDITConfig();
    // 6. The transform tooltips' gate falls back as the tooltip does.
    if (WAIT_TOOLTIP > 0) {
        WAIT_TOOLTIP -= LEVELEDIT_TIME_DT;
        if (WAIT_TOOLTIP < 0) KillToolTipC();
    }
    // Rounding up takes at least 1 off for any positive step: 0.2 counts as 1. The maximum stops
    // the counter at 0.
    if (counter_scale_translation_rotation > 0)
        counter_scale_translation_rotation = std::max(0, counter_scale_translation_rotation - (int)std::ceil(LEVELEDIT_TIME_DT));
    // 7.
    if (DEFER.exchange(0, std::memory_order_acquire)) DialogInfos(str_Attention);
    // 8-9.
    process_context_menu_id();
    // The refresh is skipped while a load (41), a new scene (42) or a save (46) is waiting to run.
    // The value -1975 only asks for a refresh and is consumed here.
    if (command_act != 41 && command_act != 42 && command_act != 46) {
        SetEnablingStateToolBar();
        if (command_act == -1975) {
            command_act = -1;
            SetEnablingStateToolBar();
        }
    }
    // 10: a command posted while another runs is dropped.
    if (do_ID >= 0 && recurs == 0) runGuarded(do_ID);
    do_ID = -1;
    // 11.
    if (do_EXEC >= 0) {
        ModuleExec(do_EXEC);
        do_EXEC = -1;
    }
    // 12.
    InteractKeyboard();
    InteractTexturesWindow();
    // 13: F2, the panel column.
    if (TabKeys[KEY_F2] && !TabKeys[KEY_LEFT_SHIFT]) {
        TabKeys[KEY_F2] = 0;
        // While playing, F2 switches the forced panel, and switching it off sets the width to 0 so
        // that the view below gets the full window. When stopped, it switches the normal panel.
        if (ANIM) {
            FORCE_DRAW_RIGHT_WINDOW = !FORCE_DRAW_RIGHT_WINDOW;
            if (!FORCE_DRAW_RIGHT_WINDOW) SIZE_RIGHT_WINDOW = 0.0f;
        } else {
            TOGGLE_SHOWRIGHTWINDOW = !TOGGLE_SHOWRIGHTWINDOW;
        }
        TOGGLE_SHOWTEXTURES_DRAW = 1;
        rebuildStrip();
    }
    // 14: F1, the texture strip.
    if (TabKeys[KEY_F1] && !TabKeys[KEY_LEFT_SHIFT]) {
        TabKeys[KEY_F1] = 0;
        // The press is already consumed, so F1 in the mapping editor does nothing, now or later.
        if (!MAPPEREDIT_MANIA) {
            TOGGLE_SHOWTEXTURES = !TOGGLE_SHOWTEXTURES;
            TOGGLE_SHOWTEXTURES_DRAW = 1;
            if (TOGGLE_SHOWTEXTURES) rebuildStrip();
        }
    }
    // 15: the 3D view's size.
    H_SIZE_RRENDER_X = (int)((float)WX - (float)TOGGLE_SHOWRIGHTWINDOW * SIZE_RIGHT_WINDOW);
    H_SIZE_TRENDER_Y = WY - SIZE_TRENDER_Y * TOGGLE_SHOWTEXTURES;
    RENDERX = H_SIZE_RRENDER_X;
    RENDERY = H_SIZE_TRENDER_Y;
    // 16: F5, not while a module plays or the mapping editor or a face mode is on.
    if (TabKeys[KEY_F5] && !SCENEMODULE && !MAPPEREDIT_MANIA && !z.FaceSelectionMode && !z.VertexSelection)
        animationKey();
    // 17: F6.
    if (TabKeys[KEY_F6]) {
        // Consumed even while a module plays, so the press does not open the editor after the
        // module ends.
        TabKeys[KEY_F6] = 0;
        KeyDown = 0;
        if (!SCENEMODULE) scriptEditorKey();
    }
    // 18-19.
    if (KeyUp) spaceReleased(WhereIsItTheMouse() == 1);
    // Dropped only after spaceReleased has tested it, so the release that ends such an action does
    // not also open a dialog.
    if (!TabKeys[KEY_SPACE]) ACT_SPACE = 0;
    // 20: the input snapshot.
    ReadEvents(ANIM == 0 && contextmenuvalue >= 0 ? 1 : 0);
    // 21.
    if (TABCOMMAND) ManageCommandLine();
    // Taken after the events are read, so it holds this frame's wheel.
    WHEEL_VALUE = WHEEL;
    if (RELOAD_TEXTUREWINDOW == 1) {
        RELOAD_TEXTUREWINDOW = 0;
        TEXModifierC(0);
    }
    // 22.
    if (load_another_zor == 666) {
        load_another_zor = 0;
        StopPlayback();
    }
    // 23.
    if (temp_str_tooltip_message_drawed > 0) temp_str_tooltip_message_drawed -= LEVELEDIT_TIME_DT;
    // 24-26: posted commands and actions.
    runPostedActions();
    // 27: the mouse over the 3D view.
    if (WhereIsItTheMouse() == 1) {
        // While a freehand shape is drawn, the ordinary interactions get no mouse input. The shape
        // moves on only while the mouse is over the view.
        if ((TOGGLE_ARTIST_MESH == 1 && Bouton[0]) || TOGGLE_ARTIST_MESH == 2) {
            freehandShape();
        } else {
            onInteractions();
            // Copied after onInteractions, which can still compare the buttons with their earlier
            // state.
            aBouton[0] = Bouton[0];
            aBouton[1] = Bouton[1];
        }
    }
    // 28: a movie requested by the export action.
    if (SAVE_ANIM_DIRECTX_RENDERING < 0) {
        // A module and a movie cannot run together: the request is dropped, not delayed.
        if (SCENEMODULE)
            SAVE_ANIM_DIRECTX_RENDERING = 0;
        else
            movieStart();
    }
    // 29.
    if (MainFrame && FitSceneAfterImport) {
        // Cleared first, so the fit is done once. Without a MainFrame the flag waits.
        FitSceneAfterImport = false;
        PlaceTarget();
        FitSceneView();
    }
    if (MainFrame) Rendu();
    // 31: F12, the screenshot.
    if (TabKeys[KEY_F12]) {
        // Handled after Rendu, when this frame's picture has been drawn.
        TabKeys[KEY_F12] = 0;
        makeCapture();
    }
    // 32: F3, the stencil shadow mode. Every object casts shadows in every mode; the objects'
    // shadow-only bytes are left as they are (set, they would take every added and boned object
    // out of the lit view).
    if (TabKeys[KEY_F3]) {
        TabKeys[KEY_F3] = 0;
        // Goes 0, 1, 2 and back to 0.
        STENCILSHADOW_MANIA = (STENCILSHADOW_MANIA + 1) % 3;
    }
    return 0;
}
