#include "editor/scriptrun.h"

#include "animation/bones/tree.h"
#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/framekeys.h"
#include "editor/globals.h"
#include "editor/init.h"
#include "editor/layout.h"
#include "editor/publicvariables.h"
#include "editor/renderscene.h"
#include "editor/scriptcompile.h"
#include "gui/edit.h"
#include "editor/scripttexts.h"
#include "editor/viewframe.h"
#include "editor/viewphases.h"
#include "fx/ibliss.h"
#include "fx/particleengine.h"
#include "fx/particles.h"
#include "fx/quickballdraw.h"
#include "fx/quickballs.h"
#include "fx/ribbon.h"
#include "fx/thunder.h"
#include "media/music.h"
#include "media/sound3d.h"
#include "media/soundbank.h"
#include "mesh/object3d.h"
#include "physics/physic.h"
#include "platform/shell/events.h"
#include "platform/shell/mouse.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/attributetext.h"
#include "scene/loadstate.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "scriptlib/linkedlists.h"
#include "scriptlib/physics_env.h"
#include "scriptlib/script_quads.h"
#include "scriptlib/secondaryscenes.h"
#include "scriptlib/script_shaders.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_threads.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_buffers.h"
#include "scriptlib/script_clones.h"
#include "scriptlib/script_drawset.h"
#include "scriptlib/script_emission.h"
#include "scriptlib/script_lighthooks.h"
#include "scriptlib/script_vars.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

int ScriptAnimSelectedWO = -1;
int DEFERRED_PROCESSING = 0;
char loadanotherzor[1024];
bool SCRIPT_RUN_OPENED = false;
CVector vector_multi_value;

namespace {
// The objects' transforms at the start of the run, which the full stop puts back. The keyframe
// record's start state is only taken when the scene has frames: a scene without keyframes would
// otherwise go back to the transforms of its last recording, not to where the user left it.
struct StartTransform {
    CVector position, rotation;
};
std::vector<StartTransform> startWorld, startAdded;
}  // namespace

namespace {

void sleepMs() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

template <class F>
void eachObject(ZOR& z, F f) {
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (z.WorldObjects[i]) f(z.WorldObjects[i], false, i);
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedObjects[i]) f(z.AddedObjects[i], true, i);
}

// The material objects the script built-ins make, deleted and their slots emptied.
void deleteMaterialObjects(ZOR& z, int first, int end) {
    if (!z.MaterialContexts) return;
    for (int k = first; k < end; k++) {
        if (!z.MaterialContexts[k]) continue;
        z.MaterialContexts[k]->Free();
        delete z.MaterialContexts[k];
        z.MaterialContexts[k] = nullptr;
    }
}

int navigationLink(const char* format, int i) {
    char name[32];
    std::snprintf(name, sizeof name, format, i);
    for (int k = 0; k < Scene.NbAddedObjects; k++)
        if (Scene.AddedObjects[k] && std::strcmp(Scene.AddedObjects[k]->Name, name) == 0) return k;
    return -1;
}

// The render state of the editing view after a frame that may have left a secondary surface current.
void viewBack() {
    C3DAPIBASE& R = Render;
    if (R.IsPrimarySurface()) return;
    R.SetParams(9, 13);
    R.Near = FRONT;
    R.Far = BACK;
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.SetProjection(RENDERX, RENDERY);
    R.LoadViewMatrix(MVIEW);
}

void rebuildMatrix(CObject3D* o) {
    o->MatrixObj.Id();
    o->MatrixObj.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    o->MatrixObj.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
}

bool containsNoCase(const std::string& line, const std::string& word) {
    if (word.empty()) return false;
    auto it = std::search(line.begin(), line.end(), word.begin(), word.end(),
                          [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
    return it != line.end();
}

// What a stop and a run-time error share: the secondary scenes leave the edited scene's list
// (with keepReferents, those that virtual objects show stay), the selection of the start, the
// editor's near and far planes and the script's lists and clone banks.
void leaveSecondaryScenesAndView(bool keepReferents) {
    ZOR& z = Scene;
    for (SecondaryScene* s : SCENES) {
        if (!s) continue;
        if (keepReferents && (s->ReferentSlot >= 0 || (s->Scene && s->Scene->ReferentCount > 0))) continue;
        if (s->Scene) s->Scene->resetClones();
        z.deleteSecondaryScene(s);
    }
    z.CurrentWorldObject = ScriptAnimSelectedWO;
    FreeAllLinkedList();
    FRONT = SAVE_FRONT_VALUE;
    Render.Near = SAVE_FRONT_VALUE;
    BACK = SAVE_BACK_VALUE;
    Render.Far = SAVE_BACK_VALUE;
    MUL_ZFAR_REFL = 1.5f;
    z.ResetTreePropsDuplicates();
    CleanBanksClones();
}

}  // namespace

// ---------------------------------------------------------------- small shared functions

void ClearScriptHooks() {
    function_glow_draw = function_before_draw = function_after_draw = nullptr;
    function_singleeye_draw = executezorfunc = nullptr;
    processs_vertices_function = nullptr;  // it points into the program that goes
}

int SearchNavigationMesh(int i) { return navigationLink("NAV%d", i); }
int SearchNavigationMeshAdded(int i) { return navigationLink("NAVADD%d", i); }


void PrecalcObjCoef1(CObject3D* obj) {
    if (!obj) return;
    obj->SetFaces();
    obj->Calculate();
    for (int i = 0; i < obj->nFaces; i++) {
        CFace& f = obj->Faces[i];
        const CVertex* v[3] = {&obj->Vertices[f.v0], &obj->Vertices[f.v1], &obj->Vertices[f.v2]};
        f.Centre = {(v[0]->Calc.x + v[1]->Calc.x + v[2]->Calc.x) / 3.0f, (v[0]->Calc.y + v[1]->Calc.y + v[2]->Calc.y) / 3.0f,
                    (v[0]->Calc.z + v[1]->Calc.z + v[2]->Calc.z) / 3.0f};
        const CVector m = {(v[0]->Stok.x + v[1]->Stok.x + v[2]->Stok.x) / 3.0f, (v[0]->Stok.y + v[1]->Stok.y + v[2]->Stok.y) / 3.0f,
                           (v[0]->Stok.z + v[1]->Stok.z + v[2]->Stok.z) / 3.0f};
        float r2 = 0;
        for (const CVertex* p : v) {
            const float dx = p->Stok.x - m.x, dy = p->Stok.y - m.y, dz = p->Stok.z - m.z;
            r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
        }
        // x times the reciprocal square root estimate refined by one Newton step.
        float radius = 0;
        if (r2 > 0) {
            const float r = 1.0f / std::sqrt(r2);
            radius = (r2 * r) * (-0.5f) * (r2 * r * r - 3.0f);
        }
        f.coef = radius;
    }
}

void ANIM_Start() {
    FLAG_NEWOBJECT = 0;
    if (Anim.nbFrames <= 0) return;
    ZOR& z = Scene;
    for (int i = 0; i < z.NbAddedObjects && i < ANIM_SLOTS; i++)
        if (CObject3D* o = z.AddedObjects[i]) {
            Anim.startPositionAdded[i] = o->Coo;
            Anim.startRotationAdded[i] = o->Rot;
        }
    for (int i = 0; i < z.NbWorldObjects && i < ANIM_SLOTS; i++)
        if (CObject3D* o = z.WorldObjects[i]) {
            Anim.startPosition[i] = o->Coo;
            Anim.startRotation[i] = o->Rot;
        }
}

// What a script may have set on the scene's interaction, as the start and the stop leave it: no
// script hooks, interaction on, every texture colliding, no attachment, glow or camera tag.
static void ResetInteraction(ZOR& z) {
    ClearScriptHooks();
    TOGGLE_ONINTERAC = 1;
    if (z.TextureCollision)
        for (int i = 0; i < 8192; i++) z.TextureCollision[i] = 1;
    TAG_ATTACH_TARGET = TAG_ATTACH_CAMERA = -1;
    MEGA_GLOW = MEGA_GLOW_FOCUS = -1;
    TAG_CAMERA = 0;
}

// The physics bookkeeping a run starts and ends with: no physics stepping, no world object in an
// environment nor bone tree following bodies, no added object a body of one, no sub-step time
// accumulated.
static void ResetPhysicsBookkeeping(ZOR& z) {
    z.PhysicsRunning = 0;
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++) {
        if (CObject3D* o = z.WorldObjects[i]; o && o->Rare.Made()) o->Rare->InPhysics = 0;
        // No bone tree follows bodies (a dropped link included).
        if (CTree* t = z.WorldTrees ? z.WorldTrees[i] : nullptr; t && t->DeformableBase >= 0) t->DeformableBase = -1;
    }
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        z.EnvSubstepTime[i] = 0;
        z.AddedPhysicSlot[i] = -666;
    }
}

void InitScene() {
    ANIM_Start();
    ZOR& z = Scene;
    ResetPhysicsBookkeeping(z);
    for (int i = 0; i < SCENE_OBJECTS; i++) z.AddedVisible[i] = z.WorldVisible[i] = 1;
    SETBACKGROUND = -1;
    eachObject(z, [](CObject3D* o, bool, int) { rebuildMatrix(o); });
    z.SetParams(33);
    z.SetParams(31);
    ROLL = 0;
    z.DaylightOn = z.LightsOn = 1;
    ResetInteraction(z);
}

// ---------------------------------------------------------------- deferred work, secondary surface

bool DeferringProcessing() {
    DEFERRED_PROCESSING = 0;
    int count = 0;
    if (ProcessDeferredTextures(Scene)) {
        DEFERRED_PROCESSING = 1;
        sleepMs();
        count++;
    }
    if (ProcessDeferredSecondaryScenes()) count++;
    return count > 0;
}

int SecondaryTextureSize(int w, int h, int wx) {
    auto step = [](float x) {
        for (int s = 1024; s <= 6144; s += 512)
            if ((float)s > x) return s;
        return 1024;
    };
    const float a = (float)w + 0.2222222f * (float)wx;
    return std::max(step(a), step((float)h));
}

void UpdateSecondaryTexture(int w, int h) {
    const int S = SecondaryTextureSize(w, h, WX);
    if (SECONDARY7_W != S || SECONDARY7_H != S) {
        if (Render.DeviceObjectsCreated) {
            Render.cleanRenderTexture(6);
            Render.setupRenderTexture(6, S, S);
        }
    }
    SECONDARY7_W = SECONDARY7_H = S;
}

// ---------------------------------------------------------------- start

void ScriptRunStart() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    startWorld.assign((size_t)std::max(0, std::min(z.NbWorldObjects, SCENE_OBJECTS)), StartTransform{});
    startAdded.assign((size_t)std::max(0, std::min(z.NbAddedObjects, SCENE_OBJECTS)), StartTransform{});
    for (size_t i = 0; i < startWorld.size(); i++)
        if (CObject3D* o = z.WorldObjects[i]) startWorld[i] = {o->Coo, o->Rot};
    for (size_t i = 0; i < startAdded.size(); i++)
        if (CObject3D* o = z.AddedObjects[i]) startAdded[i] = {o->Coo, o->Rot};
    // 1-3.
    warning_secondary_scene[0] = 0;
    SCRIPT_CHECK_START = SCRIPT_CHECK_ACTUAL = SCRIPT_CHECK;
    R.SetLOD(false);
    Reset3DSounds();
    if (R.DeviceObjectsCreated) INIT_QUICKBALLS();
    // The whole vector is kept (the scene file stores it), not only its y.
    vector_multi_value = VECTOR_MULTI;
    z.LightVarsOn = 0;
    z.SetupVarsShadowMapping(-1);
    z.LightVars = VECTOR_MULTI;
    // 4: the engine parameters scripts set.
    INTERSECT_UP = 1.0f;
    INTERSECT_DOWN = 100.0f;
    QUADS_R = QUADS_G = QUADS_B = QUADS_A = 1.0f;
    FSRActivated = 0;
    FSRSampleLevel0 = FSRSampleLevel1 = 0;
    // The environments' bookkeeping, the solver iterations and the rest thresholds.
    ScriptPhysicsStart(z);
    PhysicMultithreadToggle = 1;
    ENV_FRICTION = 0.3f;
    ENV_RESPONSE = 0.3f;
    OBJ_RESPONSE = 0.5f;
    OBJ_FRICTION = 0.3f;
    STATIC_METHOD_VALUE = 1;
    SCALE_DEFORM = 1.0f;
    // 5-8.
    R.SetParams(31, 0);
    INITZOZIZUZAZESCRIPTS();
    IblissReset();
    std::snprintf(loadanotherzor, sizeof loadanotherzor, "%s", NameOfZOR);
    INCALPHACOMMAND = -1.0f;
    TABCOMMAND = -1;
    z.clean_shaders();
    ForgetDrawSetFunctions();
    MEGA_GLOW = MEGA_GLOW_FOCUS = SETBACKGROUND = -1;
    // The stencil volumes' length of the scenes the script makes or loads.
    SHADOW_LENGTH_VALUE = 25.0f;
    Anim.loop = 0;
    FOG_set = 0;
    ResetPhysicsBookkeeping(z);
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        z.EnvKeyTime[i] = 0;
        z.TextureCollision[i] = 1;
    }
    for (int i = 0; i < SOUND_BANK; i++) Sound[i] = nullptr;
    ROLL = 0;
    ResetAllBankThunders();
    z.SetFrame();
    // 9-12: shadow toggles, navigation links, shown flags.
    for (int i = 0; i < SCENE_OBJECTS; i++) z.AddedShadowsToggle[i] = z.WorldShadowsToggle[i] = 0;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        WorldNavigationLink[i] = SearchNavigationMesh(i);
        z.WorldVisible[i] = 1;
        if (CObject3D* o = z.WorldObjects[i])
            if (o->Radius < 0) o->Radius = o->CalculateRadius();
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        AddedNavigationLink[i] = SearchNavigationMeshAdded(i);
        FSM_Execute(&z, i, 0);
        z.AddedVisible[i] = 1;
        if (CObject3D* o = z.AddedObjects[i])
            if (o->Radius < 0) o->Radius = o->CalculateRadius();
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        z.AddedVisible[i] = std::strcmp(o->Name, "TAG") == 0 || std::strstr(o->Name, "NAV") ? 0 : 1;
        o->Calculate();
    }
    z.Boxes();
    // 14: the methods a script chose, the environments' creation table and step functions.
    z.ForcedShadowMethod = z.DynamicLightsMethod = -1;
    std::memset(z.EnvCreation, 0, SCENE_ENV_CREATION);
    for (int i = 0; i < SCENE_OBJECTS; i++) z.EnvCollisionFunction[i] = nullptr;
    // 16-19.
    z.ShadowMapScriptDefaults();
    ZOBIOS = 0;
    TAG_CAMERA = 0;
    TAG_ATTACH_CAMERA = TAG_ATTACH_TARGET = -1;
    ClearScriptHooks();
    GLOW_PARAM_VALUE_MISC = 0.1f;
    GLOW_PARAM_VALUE_MISC_K = 48.0f;
    INITTHREADSZOR();
    // Taken whatever the script: the stop puts it back in every case.
    ScriptAnimSelectedWO = z.CurrentWorldObject;
    std::snprintf(backup_current_path, sizeof backup_current_path, "%s", current_path);
    if (init_anim_prog) {
        // 21-23: the objects' bounds, radii and per-face data.
        INIT_WINDOWING();
        INIT_IMAGES();
        VAR_NB_WORLD = z.NbWorldObjects;
        VAR_NB_ADDED = z.NbAddedObjects;
        z.BaseAddedCount = z.NbAddedObjects;
        VALUE_PARTICULES_SCALE = 1.0f;
        for (int i = 0; i < z.NbWorldObjects; i++) {
            CObject3D* o = z.WorldObjects[i];
            if (!o) continue;
            o->Bounds();
            PrecalcObjCoef1(o);
            if (o->Radius < 0) o->Radius = o->CalculateRadius();
        }
        for (int i = 0; i < z.NbAddedObjects; i++) {
            CObject3D* o = z.AddedObjects[i];
            if (!o) continue;
            o->Bounds();
            if (o->Radius < 0) o->Radius = o->CalculateRadius();
            if (AddedNavigationLink[i] < 0) {
                PrecalcObjCoef1(o);
                if (o->Lod) {
                    o->Lod->Coo = o->Coo;
                    o->Lod->Rot = o->Rot;
                    PrecalcObjCoef1(o->Lod);
                }
            }
        }
        z.init_shaders();
        // 26-29.
        deleteMaterialObjects(z, 0, 4096);
        TAG_ANIM_CAMERA = 0;
        TAG_ANIM_DRAWENV = 1;
        for (int& t : toggle_draw_particle) t = 1;
        ZFARGLOW = 10000.0f;
        MUL_MASS_SECONDARY = 1.0f;
        K_MUL_MASS = 10.0f;
        SCALE_DEFORM = 1.0f;
        DEFORMABLE_FRICTION_FIXED = 0.1f;
        DEFORMABLE_FRICTION = 0.9f;
        MESH_STYLE_DEFORMABLE = 0;
        BOOLEAN_LINKED_COLLISION = false;
        MUL_ZFAR_REFL = 1.5f;
        // 30-44.
        function_in_execution = AnimProg ? AnimProg->openFunction : nullptr;
        ResetAddedMethods(&z);
        ResetLightHooks(&z);
        ResetNbTexsScene(&z);
        SCRIPT_RUNTIME_ERROR_DEBUG[0] = 0;
        nShaderVariables = 0;
        MODE_EDIT_PUBLIC_SHADER_VARIABLES = 0;
        for (int i = 0; i < z.NbWorldObjects; i++)
            if (z.WorldTrees && z.WorldTrees[i]) z.WorldTrees[i]->ResetAlteration();
        const int added = z.NbAddedObjects;
        z.StartTreePropsDuplicates();
        SECONDARIES_RUNTIME_FLAG = nullptr;
        eachObject(z, [](CObject3D* o, bool, int) { o->OptimizedOcc(); });
        FreeAllLinkedList();
        InitTemporaryFilesProtocol();
        RENDERX = R.WindowWidth;
        initbufferstackptr();
        PLAY_prevdt = getPLAYTime();
        while (ProcessDeferredTextures(z)) sleepMs();
        z.TreesCenters();
        QUICKBALLS_f = 0.15f;
        QUICKBALLS_a = 1.0f;
        ZFARPARTICLECALC = -1.0f;
        DIST_MIN_SHADOWMAPPING_DAYLIGHT = 16.0f;
        if (AnimProg) AnimProg->ReInit();
        GAMEPAD = 0;
        MATRIXROTATIONLIGHTFOURTY.Id();
        customfn = nullptr;
        // 45: OPEN.
        if (R.DeviceObjectsCreated) R.BEGIN();
        if (AnimProg && AnimProg->openFunction) AnimProg->openFunction->intExecute(nullptr, nullptr);
        SCRIPT_RUN_OPENED = true;
        customfn = nullptr;
        if (R.DeviceObjectsCreated) R.END();
        // 46.
        if (z.NbAddedObjects != added) {
            for (int i = added; i < z.NbAddedObjects; i++)
                if (z.AddedObjects[i]) z.AddedObjects[i]->OptimizedOcc();
            z.BoxesAdded(added);
        }
        UPDATEMEGAZOB();
        if (SCRIPT_RUNTIME_ERROR.load()) ScriptManageDebugMode();
        if (z.CheckIfVariableNameShadersAreOk()) {
            SetScriptRuntimeError("Shader parameters 'COLOR' or 'AMBIENT' in upcase are now invalid.");
            SCRIPT_RUNTIME_ERROR_FN = "OPEN";
            SCRIPT_RUNTIME_ERROR_LINE = -1;
            ScriptManageDebugMode();
        } else {
            LEVELEDIT_TIME_DT = 1.0f;
            TimeInit();
        }
    }
    // 47.
    nstats = 0;
    stats_sat = 0;
    PLAY_prevdt = getPLAYTime();
}

// ---------------------------------------------------------------- frame

void ScriptRunLoop() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    nstats += LEVELEDIT_TIME_DT;
    WORLD_VIEW = R.World * R.View;
    WORLD_VIEW_PROJ = WORLD_VIEW * R.Projection;
    WORLD_VIEW_PROJ_VIEWPORT = WORLD_VIEW_PROJ * R.Viewport;
    VIEW_PROJ = R.View * R.Projection;
    VIEW_PROJ_VIEWPORT = VIEW_PROJ * R.Viewport;
    if (R.DeviceObjectsCreated) {
        R.SetParams(4, 1);
        R.SetParams(4, 5);
    }
    if (init_anim_prog && AnimProg && !SCRIPT_RUNTIME_ERROR.load()) {
        const int added = z.NbAddedObjects;
        function_in_execution = AnimProg->loopFunction;
        if (AnimProg->loopFunction) AnimProg->loopFunction->floatExecute(nullptr, nullptr);
        if (z.NbAddedObjects != added) z.BoxesAdded(added);
        ProcessAddedMethods(&z);
        if (SCRIPT_RUNTIME_ERROR.load()) ScriptManageDebugMode();
    }
    Process3DSounds();
    if (!R.DeviceObjectsCreated) return;
    R.Flush();
    R.SetOverClassQuadEffect(nullptr);
    R.SetParams(1, 1);
    viewBack();
}

// ---------------------------------------------------------------- stop

void ScriptRunStopAndPanel() {
    ChangePanelScriptOptions(SCRIPT_CHECK_START);
    ScriptRunStop(1);
}

namespace {

// The play clock and words cleared and the keyframes' start state applied, as every stop ends.
void rewindPlayback() {
    ANIM_DT = 0;
    ANIM = 0;
    Scene.PlayState = 0;
    Anim.key = 0;
    Anim.prevKey = 0;
    ANIM_GetKey(-1);
}

}  // namespace

void StopPlayback() {
    if (TAG_ANIM_EXECUTESCRIPT) ScriptRunStopAndPanel();
    rewindPlayback();
}

void ScriptRunStop(int full) {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    // 1-2: the script's parallel functions and threads end before anything they use is freed.
    if (TAG_ANIM_EXECUTESCRIPT && init_anim_prog && AnimProg) AnimProg->WaitParallels();
    Reset3DSounds();
    KILLTHREADSZOR();
    MODE_EDIT_PUBLIC_SHADER_VARIABLES = 0;
    // 5: the sleep, pack and awake jobs, then the deferred textures.
    WaitWorkTerminated();
    while (DeferringProcessing()) sleepMs();
    SETBACKGROUND = -1;
    // 7: CLOSE, when the run played (or ran OPEN outside a play, as the animation's
    // precalculation does) and no error is pending.
    if ((ANIM || SCRIPT_RUN_OPENED) && TAG_ANIM_EXECUTESCRIPT && init_anim_prog) {
        ResetAddedMethods(&z);
        if (R.DeviceObjectsCreated) {
            R.BEGIN();
            R.ClearVideoAndZBuffer();
        }
        ANIM = 0;
        if (!SCRIPT_RUNTIME_ERROR.load() && AnimProg) {
            function_in_execution = AnimProg->closeFunction;
            if (AnimProg->closeFunction) AnimProg->closeFunction->floatExecute(nullptr, nullptr);
            if (AnimProg) AnimProg->WaitParallels();
            if (SCRIPT_RUNTIME_ERROR.load()) ScriptManageDebugMode();
        }
        if (R.DeviceObjectsCreated) {
            R.END();
            SetMouseCursor(1);
        }
    }
    SCRIPT_RUN_OPENED = false;
    TextEditor.refresh = true;
    DIST_MIN_SHADOWMAPPING_DAYLIGHT = 16.0f;
    // 11-14: secondary scenes the script opened leave the list; referents of virtual objects stay.
    leaveSecondaryScenesAndView(true);
    deleteMaterialObjects(z, 0, 4096);
    ReleaseVoxelObject(&z);
    ZOBIOS = 0;
    z.ForcedShadowMethod = z.DynamicLightsMethod = -1;
    FREE_IMAGES();
    FREE_WINDOWING();
    ActualTextureScene = &Scene;
    GLOW_PARAM_VALUE_MISC = 0.1f;
    GLOW_PARAM_VALUE_MISC_K = 48.0f;
    // 19-20: every object awake again, once all its jobs have ended.
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++) AddToProcess(&z, i, 4);
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) AddToProcess(&z, i, 1);
    WaitWorkTerminated();
    FreeTemporaryFilesProtocol();
    SECONDARY7_W = R.SecondaryWidth[6];
    SECONDARY7_H = R.SecondaryHeight[6];
    UpdateSecondaryTexture(R.WindowWidth, R.WindowHeight);
    if (full) StopScriptAnimBasic();
}

void StopScriptAnimBasic() {
    ZOR& z = Scene;
    KILLTHREADSZOR();
    Render.SetLOD(false);
    z.ShadowMapScriptDefaults();
    deleteMaterialObjects(z, 0, 4096);
    VECTOR_MULTI = vector_multi_value;
    z.shaders_init();
    SETBACKGROUND = -1;
    // 7: every object back where the run found it.
    for (size_t i = 0; i < startWorld.size() && (int)i < z.NbWorldObjects; i++)
        if (CObject3D* o = z.WorldObjects[i]) {
            o->Coo = startWorld[i].position;
            o->Rot = startWorld[i].rotation;
        }
    for (size_t i = 0; i < startAdded.size() && (int)i < z.NbAddedObjects; i++)
        if (CObject3D* o = z.AddedObjects[i]) {
            o->Coo = startAdded[i].position;
            o->Rot = startAdded[i].rotation;
            rebuildMatrix(o);
        }
    // Put back once: a later stop without a run between (the shader editor's save resets the
    // playback) must not move objects the user has placed since to this run's start.
    startWorld.clear();
    startAdded.clear();
    z.SetParams(33);
    z.SetParams(31);
    std::snprintf(current_path, sizeof current_path, "%s", backup_current_path);
    ROLL = 0;
    freeAllParticleBanks();
    // 11: no step function outlives the run.
    for (int i = 0; i < SCENE_OBJECTS; i++) z.EnvCollisionFunction[i] = nullptr;
    ResetAllBankThunders();
    z.clean_shaders();
    ForgetDrawSetFunctions();
    z.DaylightOn = z.LightsOn = 1;
    // 16: the script's bodies and worlds (their workers joined), then the collision copies of
    // objects they held; the environments' fixed meshes stay for the next run.
    ScriptPhysicsStop(z);
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        z.AddedVisible[i] = z.WorldVisible[i] = 1;
        z.AddedShadowsToggle[i] = z.WorldShadowsToggle[i] = 0;
        z.AddedAnimated[i] = z.WorldAnimated[i] = 1;
    }
    z.resetClones();
    ResetLightHooks(&z);  // their functions go with the program
    // 18.
    ResetInteraction(z);
    ResetPhysicsBookkeeping(z);
    for (int i = 0; i < SCENE_OBJECTS; i++) z.EnvTransformationWO[i] = -1;
    z.RestoreShaders();
}

// ---------------------------------------------------------------- run-time errors

void ScriptManageDebugMode() {
    ZOR& z = Scene;
    const std::string secondary = SECONDARIES_RUNTIME_FLAG ? SECONDARIES_RUNTIME_FLAG : "";
    SKIP_RENDERSCENE = 0;
    ZOBIOS = 0;
    TAG_CAMERA = 0;
    TAG_ATTACH_CAMERA = TAG_ATTACH_TARGET = -1;
    while (DeferringProcessing()) sleepMs();
    leaveSecondaryScenesAndView(false);
    z.clean_shaders();
    ForgetDrawSetFunctions();
    deleteMaterialObjects(z, 0, 448);
    ClearAllSounds();
    // 12: the message and its line.
    const char* error = SCRIPT_RUNTIME_ERROR.load();
    const char* fn = SCRIPT_RUNTIME_ERROR_FN.load();
    std::string message;
    int line = 0;
    if (!edscript) {
        ALPHA_COUNTER_TEXTEDITOR = NUM_ALPHA_COUNTER_TEXTEDITOR;
        TextEditor.setText(Text_script_anim);
        edscript = 1;
    }
    if (fn) {
        const Fonction* running = function_in_execution;
        const char* named = SCRIPT_RUNTIME_ERROR_BOUNDS.load() && running ? running->name : fn;
        char m[2200];
        std::snprintf(m, sizeof m, "%s In calling function \"%s(...)\".", error ? error : "", named ? named : "");
        message = m;
        // The interpreter counts the lines of the script's text from 0, as the editor does (the
        // compiled text's opening brace comes first): its line is the editor's line.
        const int reported = SCRIPT_RUNTIME_ERROR_LINE.load();
        line = reported > 0 ? reported : 0;
        // The text names the failing built-in: the first run of lines that call it after the
        // running function's definition. A fault in the script's own code keeps the line.
        if (running && running->name && !SCRIPT_RUNTIME_ERROR_BOUNDS.load()) {
            std::vector<std::string> lines;
            size_t at = 0;
            const std::string t = TextEditor.text;
            while (true) {
                const size_t e = t.find('\n', at);
                lines.push_back(t.substr(at, e == std::string::npos ? std::string::npos : e - at));
                if (e == std::string::npos) break;
                at = e + 1;
            }
            const std::string head = std::string(running->name) + "(";
            int def = -1;
            for (int k = 0; k < (int)lines.size() && def < 0; k++)
                if (containsNoCase(lines[k], head)) def = k;
            if (def >= 0) {
                int k = def;
                while (k < (int)lines.size() && !containsNoCase(lines[k], fn)) k++;
                if (k < (int)lines.size()) {
                    while (k + 1 < (int)lines.size() && containsNoCase(lines[k + 1], fn)) k++;
                    if (k < (int)lines.size() - 1) line = k;
                }
            }
        }
    } else {
        message = std::string(std::strlen(SCRIPT_RUNTIME_ERROR_DEBUG) >= 2 ? SCRIPT_RUNTIME_ERROR_DEBUG : (error ? error : "")) + ".";
        line = 0;
    }
    if (message.size() > 1024) message.resize(1024);
    SCRIPT_RUNTIME_ERROR_DEBUG[0] = 0;
    if (!secondary.empty()) {
        char m[3200];
        std::snprintf(m, sizeof m, "%s (%s) SECONDARY FILE [%s]", error ? error : "", fn ? fn : "", secondary.c_str());
        message = m;
        SECONDARIES_RUNTIME_FLAG = nullptr;
        line = 0;
    }
    TextEditor.addError(message.c_str(), line);
    TextEditor.gotoLine(line);
    // 16-18.
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        z.AddedVisible[i] = z.WorldVisible[i] = 1;
        z.AddedShadowsToggle[i] = z.WorldShadowsToggle[i] = 0;
        z.AddedAnimated[i] = 1;
    }
    if (error && TAG_ANIM_EXECUTESCRIPT) StopScriptAnimBasic();
    rewindPlayback();
    TABCOMMAND = 0;
    SCRIPT_RUN_OPENED = false;
    ClearScriptRuntimeError();
    POK_INFO("Runtime Error in Script");
}
