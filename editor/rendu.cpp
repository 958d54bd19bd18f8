#include "editor/rendu.h"
#include "scriptlib/script_camera.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/closefaces.h"
#include "editor/commands.h"
#include "editor/editmodes.h"
#include "editor/gizmos.h"
#include "editor/background.h"
#include "editor/environment.h"
#include "editor/globals.h"
#include "io/exportfile.h"
#include "editor/guitextures.h"
#include "editor/framekeys.h"
#include "editor/hooks.h"
#include "editor/panels.h"
#include "editor/filesbar.h"
#include "editor/othertabs.h"
#include "editor/scriptrun.h"
#include "editor/publicvariables.h"
#include "editor/replay.h"
#include "editor/texturestrip.h"
#include "editor/init.h"
#include "editor/layout.h"
#include "editor/messages.h"
#include "editor/modulescene.h"
#include "scriptlib/runservices.h"
#include "editor/objectlist.h"
#include "editor/quickedit.h"
#include "editor/renderscene.h"
#include "editor/splatorder.h"
#include "editor/texturedetail.h"
#include "editor/thumbnails.h"
#include "editor/tool_brushing.h"
#include "editor/tool_sculpt.h"
#include "editor/tool_snapshot.h"
#include "editor/toolwindows.h"
#include "editor/pathkeys.h"
#include "editor/vertexbuffers.h"
#include "editor/vertexselection.h"
#include "editor/viewframe.h"
#include "fx/particleengine.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "core/editorhooks.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"
#include "platform/shell/clock.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/virtualobjects.h"
#include "scene/loadstate.h"
#include "scene/zor.h"
#include "scriptlib/secondaryscenes.h"
#include "scriptlib/fogvars.h"
#include "scriptlib/script_callbacks.h"
#include "script/fonction.h"
#include "editor/selectionoverlays.h"
#include "fx/quickballdraw.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr float WATER_PERIOD = 301.5929f;  // 96 pi as a float

// The current object index brought back into range (not while plants are edited or the scene is
// empty): to the other list when valid there, else 0.
void validCurrentObject() {
    ZOR& z = Scene;
    if (TOGGLE_GREEN || (z.NbWorldObjects == 0 && z.NbAddedObjects == 0)) return;
    int n = z.CurrentWorldObject;
    auto valid = [&](bool added) {
        return added ? n >= 0 && n < z.NbAddedObjects && z.AddedObjects[n]
                     : n >= 0 && n < z.NbWorldObjects && z.WorldObjects[n];
    };
    if (valid(TOGGLE_ADDED)) return;
    if (valid(!TOGGLE_ADDED))
        TOGGLE_ADDED = !TOGGLE_ADDED;
    else
        z.CurrentWorldObject = 0;
}

// The frame's glow amount: MEGA_GLOW, or the scene's own while MEGA_GLOW is negative; 0 none.
int frameGlow() { return MEGA_GLOW >= 0 ? MEGA_GLOW : Scene.Glow; }

// The frame's glow passes: the glowing parts drawn into surface 50039 (the editor's pass: the 3D
// view again, its middle darkened by the round spot of texture 1022; the script's pass: its glow
// function, without stencil shadows), blurred into 50040 by the device's glow quad and added onto
// the view.
void glowPass(bool script) {
    C3DAPIBASE& R = Render;
    ZOR& z = Scene;
    R.TextureTranslate = z.TextureShift = TEXTURESHIFT;
    R.SetParams(9, 50039);
    R.SetParams(8, 36);
    R.SetParams(1, 1);
    R.ClearVideoAndZBuffer();
    R.SetProjection(RENDERX, RENDERY);
    R.LoadViewMatrix(MVIEW);
    scale_rendertarget = 1;
    secondary_rendertarget = 50039;
    CARTOONTAG = 0;
    if (script) {
        const int stencil = STENCILSHADOW_MANIA;
        STENCILSHADOW_MANIA = 0;
        function_glow_draw->intExecute(nullptr, nullptr);
        STENCILSHADOW_MANIA = stencil;
        CARTOONTAG = 1;
    } else {
        UpdateFrame(SHADOWS_GLOW_ACTIVATED != 0);
        CARTOONTAG = 1;
        R.SetParams(4, 5);
        R.SetParams(21, 265);
        R.SetParams(1, 0);
        R.SetParams(6, TIME_MACHINE ? 71 : 1);
        R.SetTexture(1022);
        R.Quad(0, 0, (float)R.GetWidth(), (float)R.GetHeight(), 0, 0, 1, 1, 0, 0, 0, 1);
        R.Flush();
        if (z.DaylightSprite) z.DrawDayLight();
    }
    R.SetParams(1, 1);
    R.SetParams(9, 50040);
    R.SetParams(8, 37);
    R.SetParams(6, 0);
    R.SetParams(21, 265);
    R.SetTexture(-2);
    R.SetParams(1, 0);
    const int focus = MEGA_GLOW_FOCUS >= 0 ? MEGA_GLOW_FOCUS : LEVEL_HIGHLIGHT;
    const float aspect = RENDERY != 0 ? (float)RENDERX / (float)RENDERY : 1.0f;
    R.Glow(0, 0, (float)R.GetWidth(), (float)R.GetHeight(), GlowStep, focus, GLOW_PARAM_VALUE_MISC, aspect);
    R.SetParams(6, 0);
    scale_rendertarget = 0;
    secondary_rendertarget = 13;
    R.SetParams(9, 13);
    R.SetParams(6, 18);
    R.SetTexture(-3);
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.SetProjection(RENDERX, RENDERY);
    R.SetParams(1, 0);
    R.Quad(0, 0, (float)RENDERX, (float)RENDERY, 0, 0, 1, 1, 1, 1, 1, 1);
    R.SetParams(6, 0);
    R.Flush();
    R.SetParams(1, 1);
}

// The left button as this frame began.
int buttonAtStart = 0;

// The device at the window's size; a change of height alone keeps the focal value and the panels.
void followWindowSize() {
    C3DAPIBASE& R = Render;
    if (R.WindowWidth != WX) {
        R.InitVideoWindowed(WX, WY, 3);
        UpdateSecondaryTexture(WX, WY);
        RESIZERMENU();
        R.Focal = (float)WX * 0.4f;
    }
    if (R.WindowHeight != WY) {
        R.InitVideoWindowed(WX, WY, 3);
        UpdateSecondaryTexture(WX, WY);
    }
}

// Set while RedrawUnderDialogs draws: the tools that change meshes and the captures and views the
// commands asked for wait for the next frame.
bool drawOnly = false;

// The frame's drawing between BEGIN and END (BEGIN failed: only the late 2D part runs), then, with
// `present`, shown and paced.
void draw(bool present) {
    C3DAPIBASE& R = Render;
    if (R.BEGIN()) {
        const int keptX = RENDERX, keptY = RENDERY;
        RENDERY = R.WindowHeight;
        if (TabKeys[266] && !edscript) Touch();  // F7 still held while playing
        CaptureMapperMouse();
        ToolWindowPositions();
        R.TextureTranslate = Scene.TextureShift = 0;
        R.SetParams(9, PRIMARY_RENDER);
        R.ViewportMargin = 0;
        R.SetViewport(0, 0, R.WindowWidth, RENDERY);
        R.SetParams(1, 1);
        R.ClearVideoAndZBuffer();
        R.Near = FRONT;
        R.Far = BACK;
        R.SetParams(1, 0);
        DrawBack();
        R.SetParams(1, 1);
        if (SCENEMODULE) {
            // The module frame replaces everything else.
            if (load_another_zor == 777) {
                load_another_zor = 0;
                StopZORModule();
            } else {
                PlayZORModule();
                DrawModuleBar();
            }
            R.SetViewport(0, 0, R.WindowWidth, R.WindowHeight);
            RenderRightMenus();
            RenderTextureMenu();
            R.Flush();
            WHEEL_VALUE = 0;
            // The texture work the module's script left pending (uploads, bump maps).
            UPDATEMEGAZOB();
            if (DrawShellWindowsHook) DrawShellWindowsHook();
            R.END();
            if (present) R.FlipDoubleBuffer();
            RendringInProgress = 0;
            return;
        }
        RENDERX = keptX;
        RENDERY = keptY;
        PanelColumn();
        PRIMARY_RENDER = 13;
        R.SetViewport(0, 0, RENDERX, RENDERY);
        R.SetProjection(RENDERX, RENDERY);
        R.LoadViewMatrix(MVIEW);
        mousevector = vsub(R.PickVecteur((float)xMouse, (float)yMouse, RENDERX, RENDERY), Camera);
        DrawGrid();
        FrameKeyBlock('I');
        // The 3D view; the stencil shadows are off while an editor pane is open.
        int stencil = STENCILSHADOW_MANIA;
        if (edscript) STENCILSHADOW_MANIA = 0;
        // The texture work of the last frame (a script's writes, finished loads) reaches the
        // device before the view draws.
        UPDATEMEGAZOB();
        UpdateFrame(true);
        STENCILSHADOW_MANIA = stencil;
        DrawMeasure();
        DrawSprayCursor();
        DrawBendTaperGuides();
        if (TOGGLE_GRID && !ANIM) DrawDecalage();
        if (!edscript && TabKeys[330] && TOGGLE_GRID && !BRUSH_MANIA && !ANIM) DrawRotation();
        if (!ANIM && !edscript && !MAPPEREDIT_MANIA && !Scene.FaceSelectionMode && !Scene.FaceCreationMode) {
            ZOR& z = Scene;
            ProcessQuickEdit();
            const int n = z.CurrentWorldObject;
            if (!TOGGLE_ADDED && n >= 0 && n < z.NbWorldObjects && z.WorldTrees[n]) BonesTreeQuickEdit();
        }
        R.SetViewport(0, 0, RENDERX, RENDERY);
        R.SetProjection(RENDERX, RENDERY);
        R.LoadViewMatrix(MVIEW);
        FrameKeyBlock('J');
        R.SetViewport(0, 0, RENDERX, RENDERY);
        R.SetProjection(RENDERX, RENDERY);
        R.LoadViewMatrix(MVIEW);
        if (!drawOnly) {
            if (SCULPT_MANIA == 1) DoSculpt();
            if (BRUSH_MANIA) Zozizuzaze();
            ManageZozizUzaze();
            // The snapshot and pose requests of the menu's commands (each capture puts the view back).
            if (TAG_SNAPSHOT_OBJECT || TAG_PROBE_POSE) ProcessSnapshotRequests();
            if (VIEW_REPLICATE_ADDED && ViewReplicatesAdded()) VIEW_REPLICATE_ADDED = 0;
            if (VIEW_BANK_OBJECTS && ViewBankObjects()) VIEW_BANK_OBJECTS = 0;
        }
        FrameKeyBlock('K');
        FrameKeyBlock('L');
        R.SetViewport(0, 0, RENDERX, RENDERY);
        AnimationUpdateButton();
        R.LoadViewMatrix(MVIEW);
        if (frameGlow() != 0 && !function_glow_draw && PRIMARY_RENDER == 13) glowPass(false);
        R.TextureTranslate = Scene.TextureShift = 0;
        FrameKeyBlock('M');
        if (ANIM) {
            ANIM_Play();
            Scene.PlayState = 15;
            if (RenderingClosed) {
                // The running script ended and presented this frame itself.
                RenderingClosed = 0;
                RendringInProgress = 0;
                return;
            }
            R.SetViewport(0, 0, RENDERX, RENDERY);
            R.SetProjection(RENDERX, RENDERY);
            R.LoadViewMatrix(MVIEW);
            PlainView = 0;
        }
        if (Scene.RenderMode == 1 && frameGlow() != 0 && function_glow_draw && PRIMARY_RENDER == 13) glowPass(true);
        R.SetViewport(0, 0, RENDERX, RENDERY);
        R.SetParams(1, 1);
        R.SetViewport(0, 0, RENDERX, RENDERY);
        if (TEXTURES_GALLERY) RenduGallery();
        if (!SCENEMODULE) DrawEditorPanes();
        R.SetViewport(0, 0, RENDERX, RENDERY);
        R.SetProjection(RENDERX, RENDERY);
        R.LoadViewMatrix(MVIEW);
        R.LoadWorldMatrixId();
        if (MODE_EDIT_PUBLIC_SHADER_VARIABLES && ANIM) DrawPublicVariables(20, 50);
        DrawVertexInfo();
        R.SetViewport(0, 0, RENDERX, RENDERY);
        R.SetProjection(RENDERX, RENDERY);
        R.LoadViewMatrix(MVIEW);
        DrawRegionSelection();
        if (!ANIM) {
            // The tool windows back to front, in screen pixels; then the stack follows the tools.
            R.SetViewport(0, 0, R.WindowWidth, R.WindowHeight);
            R.SetProjection();
            DrawToolWindows();
            UpdateToolWindowStack();
        }
    }
    // The late 2D part: panels, tabs, texture strip.
    R.SetViewport(0, 0, R.WindowWidth, R.WindowHeight);
    R.SetProjection();
    R.Flush();
    RenderRightMenus();
    ActForTexturesWindow();
    if (!processing_world_illumination && !edscript && !ANIM) Onglets();
    R.SetParams(1, 0);
    RenderTextureMenu();
    R.SetParams(1, 1);
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.Flush();
    DrawCommandLineBar();
    R.Flush();
    FrameKeyBlock('O');
    ObjectListAndBanks();
    DrawDebugMark();
    FrameKeyBlock('P');
    RunAllOtherFilesInBar();
    if (!SAVE_ANIM_DIRECTX_RENDERING) FilesBarDraw(buttonAtStart);
    DrawStatusLines();
    OnTheFlyOverlays();
    if (DrawShellWindowsHook) DrawShellWindowsHook();
    R.END();
    if (!present) return;
    R.FlipDoubleBuffer();
    MovieCapture();
    // The pacing spares a user's processor between frames: no faster than the display's refresh,
    // and, while nothing on the view moves and no input came for half a second, a frame at the
    // next event or after a quarter second. A headless run has no user (PaceFrame: no wait), so
    // its frames are the same without it.
    const bool quiet = PlainView && !ANIM && !MINIPLAY && !SAVE_ANIM_DIRECTX_RENDERING && !Bouton[0] && !Bouton[1] &&
                       std::fabs(velZoom) < 1e-4f * Scene.ViewDistance && !LoadState(Scene).DeferredActive &&
                       SecondsSinceInput() > 0.5;
    PaceFrame(quiet);
    cligno += LEVELEDIT_TIME_DT;
    while (cligno > 100) cligno -= 100;
}

}  // namespace

bool RepairObjectName(char* name, const char* fallback) {
    int i = 0;
    for (; i < 48 && name[i]; i++) {
        unsigned char c = (unsigned char)name[i];
        if (!std::isalnum(c) && c != ' ' && c != '_' && c != '-') break;
    }
    if (i < 48 && !name[i]) return false;
    std::strcpy(name, fallback);
    return true;
}

void ManageReferentScenesX() {
    for (int i = 0; i < 4; i++) ManageReferentScenes();
}

void makeCapture() {
    char prefix[1100], why[1400] = "";
    std::snprintf(prefix, sizeof prefix, "%s/screenshot", RepertoireCAPTURES);
    // The folder is made at start; something else may have taken its name since (a failed F12
    // wrote nothing and said nothing).
    struct stat st;
    if (stat(RepertoireCAPTURES, &st) != 0 && mkdir(RepertoireCAPTURES, 0700) != 0)
        std::snprintf(why, sizeof why, "the folder %s cannot be made: %s", RepertoireCAPTURES, std::strerror(errno));
    else if (stat(RepertoireCAPTURES, &st) == 0 && !S_ISDIR(st.st_mode))
        std::snprintf(why, sizeof why, "%s is a file, not a folder", RepertoireCAPTURES);
    else if (!Render.SaveScreenTGA(prefix))
        std::snprintf(why, sizeof why, "%s", IMAGE_LastReport().text);
    if (!why[0]) return;
    char text[1500];
    std::snprintf(text, sizeof text, "The screenshot is not saved: %s.", why);
    std::fprintf(stderr, "kestomar: %s\n", text);
    POK_ERRORMESSAGE(text);
}

void Rendu() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    // 1-3.
    if (RendringInProgress) return;
    // The files bar shows its cross pressed with the button as the frame began (the bar's click
    // handling may have used it since).
    buttonAtStart = Bouton[0];
    FrameKeyBlock('A');
    RendringInProgress = 1;
    // 4: pending sizes of the secondary surfaces.
    for (int i = 0; i < 32; i++) {
        int w = ResizeWidthHeightSecondarySurface[i][0], h = ResizeWidthHeightSecondarySurface[i][1];
        if (w > 0 && i < SECONDARY_SURFACES) {
            R.cleanRenderTexture(i);
            R.setupRenderTexture(i, w, h);
        }
        ResizeWidthHeightSecondarySurface[i][0] = ResizeWidthHeightSecondarySurface[i][1] = -1;
    }
    // 6-8: deferred work, the referent scenes, the environment picture. On a stepping clock (a
    // reproducible run) a scene read on the fly is waited for, so that it is made in the frame
    // after its load whatever the machine's speed.
    ProcessLoadingOnTheFly(FrameClock != getRealTime);
    DeferringProcessing();
    if (NUM_SCN_ONGLETS == 0) ManageReferentScenesX();
    ENVHandOver();
    FrameKeyBlock('B');
    DynamicallyTexturesDetails();
    if (ANIM == 0 && SIZE_RIGHT_WINDOW > 0) saveSIZE_RIGHT_WINDOW = SIZE_RIGHT_WINDOW;
    if (z.bumpSource != scene_notbumpfromheight) {
        scene_notbumpfromheight = z.bumpSource;
        z.TextureNTplusONEorBump(scene_notbumpfromheight);
    }
    FrameKeyBlock('C');
    // 14: values that are not numbers are repaired before use.
    if (std::isnan(z.ViewDistance)) z.ViewDistance = 15.0f;
    UPDATE_TOGGLE_SELECTION();
    FrameKeyBlock('D');
    if (edscript != old_edscript) {
        old_edscript = edscript;
        for (int k : {'S', 'T', 'R', 's', 't', 'r'}) TabKeys[k] = 0;
    }
    if (ANIM == 1)
        for (int i = 0; i < z.NbAddedObjects; i++)
            if (z.AddedObjects[i] && std::strcmp(z.AddedObjects[i]->Name, "TAG") == 0) z.AddedVisible[i] = 0;
    // 21.
    if (std::isnan(z.ViewDistance) || std::isnan(velZoom)) {
        z.ViewDistance = 15.0f;
        velZoom = 0;
    }
    if (std::isnan(LEVELEDIT_TIME_DT)) LEVELEDIT_TIME_DT = 1.0f;
    z.SetRadiusCalc();
    if (counter_scale_translation_rotation >= 0) counter_scale_translation_rotation -= (int)LEVELEDIT_TIME_DT;
    // 25: nothing is being edited: the frame may sleep at its end.
    PlainView = !z.FaceSelectionMode && !ANIM && !z.FaceCreationMode && !SPRAY_MANIA && !SCULPT_MANIA &&
                !MAPPEREDIT_MANIA && !z.VertexSelection && !TOGGLE_SELECTION && !GEOMETRY_BLENDING && !GEOMETRY_TAPING;
    if (DOUBLECLIC > 0) DOUBLECLIC--;
    FrameKeyBlock('E');
    FrameKeyBlock('F');
    FrameKeyBlock('G');
    // 29: frames computed without drawing; their time is not counted.
    if (SKIPFRAMECAUSEPROCESSING > 0) {
        for (int i = 0; i < SKIPFRAMECAUSEPROCESSING; i++) Process();
        TimeGet();
        SKIPFRAMECAUSEPROCESSING = 0;
    }
    // 30.
    followWindowSize();
    TAG_RESIZE_TARGET = 0;
    // 32: object names stay printable.
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (z.WorldObjects[i]) RepairObjectName(z.WorldObjects[i]->Name, "WORLD");
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedObjects[i]) RepairObjectName(z.AddedObjects[i]->Name, "ADDED");
    // 33: the panels' icons read again from the family the settings chose.
    if (TAG_RELOAD_ICONS == 1) {
        TAG_RELOAD_ICONS = 0;
        for (CElement<WPanel>* e = Panels.first; e; e = e->next) e->data.reloadIcons();
    }
    // 34.
    if (!processing_world_illumination) {
        validCurrentObject();
        ManagePanels();
        // The face selection's style from "Modes".
        if (WItem* continuous = PanelRow("Modes", 2)) SELECTCONTINUOUSFACES = continuous->value;
        // The spray paints the bump maps while "Mapper/Painting" shows "BumpMap".
        if (WPanel* mapper = GetPanelByName("Mapper/Painting"); mapper && mapper->expanded)
            if (WItem* target = PanelRow("Mapper/Painting", 3)) TAG_BUMP_TEXTURE = target->value;
    }
    // 35: the glow step.
    int g = MEGA_GLOW >= 0 ? MEGA_GLOW : z.Glow;
    GlowStep = g > 0 ? (1.0f / GLOW_PARAM_VALUE_MISC_K) / (float)g : 0.0f;
    angle_light += LEVELEDIT_TIME_DT * 0.1f;
    // 37-39.
    ResolveCameraTarget(Scene, false, false);
    ComposeViewMatrix(Scene, ROLL);
    UpdateVertexBuffers();
    FrameKeyBlock('H');
    BackupFilesBarContext();
    // 42: while a lightmap computation or a module command runs, only a shown strip draws.
    if (!((processing_world_illumination || execute_module_tag) && !TOGGLE_SHOWTEXTURES)) {
        if (SAVE_ANIM_DIRECTX_RENDERING > 0) LEVELEDIT_TIME_DT = SAVE_ANIM_DIRECTX_RENDERING_LEVELEDIT_TIME_DT;
        draw(true);
        if (!RendringInProgress) return;  // the module frame or a script's own presentation
    }
    // 78-81: the epilogue.
    UpdateGaussianSplats();
    RendringInProgress = 0;
    WHEEL_VALUE = 0;
    float t = TimeGet();
    LEVELEDIT_TIME_DT = t > 100.0f ? 1.0f : t;
    TIME_WATER += LEVELEDIT_TIME_DT * 0.1f;
    while (TIME_WATER > WATER_PERIOD) TIME_WATER -= WATER_PERIOD;
}

namespace {

// The AnswerWait scopes standing (main thread).
int answerWaits = 0;

// RedrawUnderDialogs' draw, the scene the main thread's.
bool redrawWithoutInput() {
    // The view's size as the frame computes it (GAMES_PROGRAMME_PRINCIPAL_PLAY's step 15).
    H_SIZE_RRENDER_X = (int)((float)WX - (float)TOGGLE_SHOWRIGHTWINDOW * SIZE_RIGHT_WINDOW);
    H_SIZE_TRENDER_Y = WY - SIZE_TRENDER_Y * TOGGLE_SHOWTEXTURES;
    RENDERX = H_SIZE_RRENDER_X;
    RENDERY = H_SIZE_TRENDER_Y;
    followWindowSize();
    // The input belongs to the dialogs: the frame sees no button, key, wheel or pointer.
    int keys[512];
    std::memcpy(keys, TabKeys, sizeof keys);
    std::memset(TabKeys, 0, sizeof TabKeys);
    const int buttons[2] = {Bouton[0], Bouton[1]}, mouse[2] = {xMouse, yMouse}, wheel = WHEEL_VALUE;
    Bouton[0] = Bouton[1] = 0;
    xMouse = yMouse = -10000;
    WHEEL_VALUE = 0;
    buttonAtStart = 0;
    // Draw only: a command posted meanwhile is not run from inside it (the frame it suspends may
    // be running one).
    const int outerRecurs = recurs;
    recurs = 1;
    drawOnly = true;
    RendringInProgress = 1;
    draw(false);
    RendringInProgress = 0;
    drawOnly = false;
    recurs = outerRecurs;
    std::memcpy(TabKeys, keys, sizeof keys);
    Bouton[0] = buttons[0];
    Bouton[1] = buttons[1];
    xMouse = mouse[0];
    yMouse = mouse[1];
    WHEEL_VALUE = wheel;
    return true;
}

}  // namespace

AnswerWait::AnswerWait() { answerWaits++; }
AnswerWait::~AnswerWait() { answerWaits--; }

bool RedrawUnderDialogs(bool modalRest) {
    // Not while a draw is under way (a progress call from inside it), a script or module plays or
    // a lightmap computes, nor before the editor has started its device (the start's own pumps).
    if (!Render.DeviceObjectsCreated || RendringInProgress || ANIM || SCENEMODULE || processing_world_illumination ||
        execute_module_tag)
        return false;
    // A frame's work, a command or a dialog's action on this thread may be changing the scene,
    // unless it waits on an answer; a worker command's scene is the main thread's once it is held.
    const bool worker = exitThreadProc.load(std::memory_order_acquire) == 0;
    if (!worker && answerWaits == 0 && !(modalRest && !EditorFrameDepth && !recurs)) return false;
    return WithCommandWorkerHeld(redrawWithoutInput);
}
