/*
 * Runs one editor module at a time through three entry points: LoadZORModule, PlayZORModule and
 * StopZORModule. Loading builds a scene, containers and a compiled program inside one record, and
 * publishes that record in SCENEMODULE only once nothing can be refused any more. Each entry point
 * then follows one pattern: point ActualScene and the render device at the module, run one script
 * function between popDataClones and pushDataClones, and point both back at the edited scene. The
 * saved angles, zoom and shadow method link load to stop, and freeModule serves both the failed
 * load and the stop.
 */
#include "editor/modulescene.h"

#include "animation/bones/animclass.h"
#include "core/framestate.h"
#include "core/list.h"
#include "core/log.h"
#include "core/random.h"
#include "editor/background.h"
#include "editor/globals.h"
#include "editor/layout.h"
#include "editor/messages.h"
#include "editor/onglet.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/textures.h"
#include "scene/attributetext.h"
#include "scene/scenefile.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"
#include "scriptlib/secondaryscenes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int scenerendering = 0;
int xxDep = 0, yyDep = 0;
float zzZoom = 0.0f;

namespace {

// A full turn is 4096 units, so 1024 is a quarter turn, about 1.5708 radians.
constexpr float ANGLE_UNIT = 6.2831853f / 4096.0f;  // the orbit angles' unit
constexpr int SPOT_SIDE = 128, WHITE_SIDE = 32;
// What the wrap adds to the script: "{\n", "\n}\n" and the terminator.
constexpr size_t WRAP_BYTES = 6;

void moduleMessage(const char* text) { POK_INFO_Editor(text); }

// Null when the tab number is out of range, and also when the slot itself is empty, so callers
// test the result.
SceneOnglet* moduleCurrentTab() {
    return NUM_SCN_ONGLETS >= 0 && NUM_SCN_ONGLETS < SCENE_TABS ? SCN_ONGLETS[NUM_SCN_ONGLETS] : nullptr;
}

// The device's own containers and lightmap list, as between frames.
void deviceDefaults(C3DAPIBASE& r) {
    // The two containers are pointers that may still be null, and a null one leaves the selection
    // as it is. The lightmap list is a member of the device, so it needs no test.
    if (r.OwnTextures) r.SetTextureContainer(r.OwnTextures);
    if (r.OwnLightmaps) r.SetLightmapContainer(r.OwnLightmaps);
    r.LightmapList = &r.OwnLightmapList;
}

// A null member leaves the device's current selection in place. freeModule relies on this, since
// it also takes a record whose load failed.
void useModule(C3DAPIBASE& r, SecondaryScene* m) {
    if (m->TextureContainer) r.SetTextureContainer(m->TextureContainer);
    if (m->LightmapContainer) r.SetLightmapContainer(m->LightmapContainer);
    if (m->LightmapList) r.LightmapList = m->LightmapList;
}

// The current tab's containers (a shared module draws with them); the device's own without a tab.
void useCurrentTab(C3DAPIBASE& r) {
    SceneOnglet* t = moduleCurrentTab();
    if (!t || !t->Textures) return deviceDefaults(r);
    r.SetTextureContainer(t->Textures);
    if (t->Lightmaps) r.SetLightmapContainer(t->Lightmaps);
    if (t->LightmapList) r.LightmapList = t->LightmapList;
}

// Clears the pointer after the delete, so a second call does nothing.
void freeLightmapList(SecondaryScene* m) {
    if (!m->LightmapList) return;
    m->LightmapList->Free();
    delete m->LightmapList;
    m->LightmapList = nullptr;
}

// The scene object, the program, the containers and the record of a module that is going away.
// Every tab's copy of the edited scene forgets the module scene as a borrower of its effects, so
// that no snapshot names it once it is deleted.
void freeModule(SecondaryScene* m, bool shared) {
    // The module's containers are selected first, so that Clean runs with them and not with the
    // device's own. `shared` decides who owns the textures: a shared module only borrowed its
    // texture container, so the pointer is dropped without a delete. The lightmap container and
    // list belong to the module in both cases.
    C3DAPIBASE& r = Render;
    useModule(r, m);
    if (ZOR* z = m->Scene) {
        z->Clean();
        delete z;
        for (SceneOnglet* t : SCN_ONGLETS)
            if (t && !t->noScene) {
                std::vector<ZOR*>& b = t->scene.EffectBorrowers;
                // k stays put after an erase because the next entry slides into its place. With A,
                // z, z, B both z go at k = 1, then B is checked there and the loop ends at k = 2.
                for (size_t k = 0; k < b.size();)
                    if (b[k] == z) b.erase(b.begin() + (long)k);
                    else k++;
            }
        m->Scene = nullptr;
    }
    if (m->Program) {
        m->Program->Release();
        delete m->Program;
        m->Program = nullptr;
    }
    if (!shared && m->TextureContainer) {
        // The module's container must be the selected one while its two textures are freed, and
        // the device goes back to its own before the container is deleted, so that it keeps no
        // pointer to it.
        r.SetTextureContainer(m->TextureContainer);
        r.FreeTexture(1022);
        r.FreeTexture(1023);
        deviceDefaults(r);
        m->TextureContainer->clean();
        delete m->TextureContainer;
    }
    m->TextureContainer = nullptr;
    if (m->LightmapContainer) {
        // With unshared textures the device has already left this container. For a shared module
        // it may still be selected from the top of the function.
        if (r.Lightmaps == m->LightmapContainer) deviceDefaults(r);
        m->LightmapContainer->clean();
        delete m->LightmapContainer;
        m->LightmapContainer = nullptr;
    }
    freeLightmapList(m);
    deviceDefaults(r);
    delete m;
}

// The shared keyframe record of secondary scenes emptied of its keys.
void emptyDefaultAnimation() {
    // An inactive record is left alone. Loading calls this after the file is read, so keys present
    // in the record by then are dropped too.
    anim_class& a = anim_container_by_default_secondary;
    if (!a.active) return;
    ANIM_ReleaseTracks(&a);
    a.active = 0;
    a.nbFrames = 0;
    a.speed = 10;
    a.key = 0;
}

// The module's own textures: 1023 plain white, 1022 the round spot.
void moduleTextures(C3DAPIBASE& r) {
    // 32 x 32 pixels of 4 bytes, all 255: white and fully opaque.
    std::vector<unsigned char> white((size_t)WHITE_SIDE * WHITE_SIDE * 4, 255);
    r.SetParams(7, 15);
    r.CreateTexture(1023, WHITE_SIDE, white.data(), WHITE_SIDE, 0);
    std::vector<unsigned char> spot((size_t)SPOT_SIDE * SPOT_SIDE * 4);
    ModuleSpotPixels(spot.data());
    r.CreateTexture(1022, SPOT_SIDE, spot.data(), SPOT_SIDE, 1);  // with its alpha
}

// The module's program from the scene's script; nullptr with `refused` when the text does not
// fit the module buffer or does not compile (the reason shown), nullptr alone without a script.
Program* compileModule(ZOR* z, bool* refused) {
    *refused = false;
    // Only the first script text is compiled. An empty one is no refusal: the module then plays
    // with a null Program, which every caller tests before running a function.
    const char* text = z->ScriptTexts[0];
    if (!text || !text[0]) return nullptr;
    const size_t length = std::strlen(text);
    // The longest accepted text is 131072 - 6 = 131066 bytes. One byte more makes 131073 and is
    // refused.
    if (length + WRAP_BYTES > (size_t)MODULE_SCRIPT_BUFFER) {
        char why[256];
        std::snprintf(why, sizeof why, "The module script is too long: %zu bytes (at most %zu).", length,
                      (size_t)MODULE_SCRIPT_BUFFER - WRAP_BYTES);
        moduleMessage(why);
        *refused = true;
        return nullptr;
    }
    Program* p = new Program();
    const std::vector<std::string> errors = CompileSceneScript(p, text);
    // On errors the partly built program is released before its delete, and only the first error
    // is shown.
    if (errors.empty()) return p;
    p->Release();
    delete p;
    char why[1024];
    std::snprintf(why, sizeof why, "The module script does not compile: %s", errors[0].c_str());
    moduleMessage(why);
    *refused = true;
    return nullptr;
}

}  // namespace

// The caller provides 128 x 128 x 4 = 65536 bytes. At column 96, row 64, d is 32 / 64 = 0.5, so
// grey is 127 and alpha 63; the centre pixel gets 255 for both.
void ModuleSpotPixels(unsigned char* rgba) {
    for (int row = 0; row < SPOT_SIDE; row++)
        for (int column = 0; column < SPOT_SIDE; column++) {
            const float dx = (float)column - 64.0f, dy = (float)row - 64.0f;
            float d = std::sqrt(dx * dx + dy * dy) / 64.0f;
            // Corners lie beyond the radius: (0, 0) has d of about 1.41. Without the clamp v would
            // be negative, and converting that to an unsigned byte is undefined.
            if (d > 1.0f) d = 1.0f;
            const float v = 1.0f - d;
            unsigned char* p = rgba + ((size_t)row * SPOT_SIDE + column) * 4;
            p[0] = p[1] = p[2] = (unsigned char)(v * 255.0f);
            p[3] = (unsigned char)(v * v * 255.0f);
        }
}

void getColorWindow() { color_window = CRGBA{1.0f, 1.0f, 1.0f, 1.0f}; }

void LoadZORModule(const char* name, const char* path, int shared) {
    // These refusals come before the first allocation, so returning here leaves nothing to undo.
    if (SCENEMODULE) return moduleMessage("Only one module can be loaded at a time.");
    if (ANIM == 1) return moduleMessage("Modules can not be loaded in this render mode.");
    if (!path || !path[0]) return moduleMessage("The module has no scene file.");
    if (LOGING) LIB3DLog("LoadZORMODULE");
    C3DAPIBASE& r = Render;
    const bool share = shared != 0;
    // 3-4: the record, its containers.
    SecondaryScene* m = new SecondaryScene;
    m->Shared = share ? 1 : 0;
    SceneOnglet* tab = moduleCurrentTab();
    // A shared module borrows the tab's textures, or the device's own without a tab. It still gets
    // a lightmap container and list of its own below.
    if (share) {
        m->TextureContainer = tab && tab->Textures ? tab->Textures : r.OwnTextures;
    } else {
        m->TextureContainer = new CTextureAPIContainer;
        m->TextureContainer->init(&r);
    }
    m->LightmapContainer = new CTextureAPIContainer;
    m->LightmapContainer->init(&r);
    m->LightmapList = new CList<CLightmap>;
    m->LightmapList->cached_index = -1;
    // A path too long for FileName is cut here, but Load below receives the whole path.
    std::snprintf(m->FileName, sizeof m->FileName, "%s", path);
    // 5-6: the scene object, reset as every secondary scene is.
    ZOR* z = new ZOR;
    m->Scene = z;
    z->TextureShift = 0;
    z->RenderDevice = &r;
    z->AnimContainer = m->AnimRecord = &anim_container_by_default_secondary;
    z->KeepLights = 0;
    z->ResetWorldObjectsAndTextures();
    z->SetEnviroPrecalc(z->EnviroTexture);
    for (int code : {18, 16, 3, 6, 27}) z->SetParams(code);
    z->SetShadowVolumeLength(SHADOW_LENGTH_VALUE);
    z->resetClones();
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        z->AddedVisible[i] = z->WorldVisible[i] = 1;
        z->AddedShadowsToggle[i] = z->WorldShadowsToggle[i] = 0;
        z->AddedAnimated[i] = z->WorldAnimated[i] = 1;
    }
    z->RenderMode = 0;
    // 7: the edited scene's effects lent, then the file, read into the module's containers.
    MOVZORSHADERS(z, &Scene);
    // Bit 16 carries the shared choice (65536 when set); the edited scene's default options are
    // merged in.
    const unsigned options = ((unsigned)(share ? 1 : 0) << 16) | SCENE_LOAD_SECONDARY | SCENE_LOAD_SHADOW_LEVEL2 |
                             SCENE_LOAD_KEEP_RESOURCES | Scene.DefaultLoadOptions;
    useModule(r, m);
    // ActualScene names the module only during the load and is put back before the result is
    // examined, so a refusal leaves it unchanged.
    ZOR* keptActual = ActualScene;
    ActualScene = z;
    const bool loaded = z->Load(path, options);
    ActualScene = keptActual;
    bool refused = false;
    Program* program = nullptr;
    if (loaded) program = compileModule(z, &refused);
    // Both failures end here. compileModule has already shown its message and freed its program,
    // so only a failed load needs a message. SCENEMODULE is still null, and freeModule also
    // returns the device to its defaults.
    if (!loaded || refused) {
        if (!loaded) {
            char why[1024];
            std::snprintf(why, sizeof why, "The module \"%s\" could not be loaded: %s", name ? name : "",
                          z->loadError.empty() ? "unreadable scene file." : z->loadError.c_str());
            moduleMessage(why);
        }
        freeModule(m, share);
        return;
    }
    m->Program = program;
    // 3 (the rest): the module is set, the edited scene's camera and methods remembered.
    xxDep = Scene.ViewAngleA;
    yyDep = Scene.ViewAngleB;
    zzZoom = Scene.ViewDistance;
    SCENEMODULE = m;
    std::snprintf(module_name, sizeof module_name, "%s Module", name ? name : "");
    present = 0.0f;
    // Must be read before the edited scene takes the module's shadow method below, or stopping
    // would restore the module's value.
    scenerendering = Scene.shadowMethod;
    ActualScene = &Scene;
    // 8.
    if (!share) moduleTextures(r);
    // 9: the edited scene at the module's shadow method, its effects lent again.
    Scene.shadowMethod = Scene.shadowMethodInterior = Scene.shadowMethodDynamic = z->shadowMethod;
    // The shadow words are set before shaders_init, and the effects lent before the load are lent
    // anew after it. Keep this order.
    Scene.shaders_init();
    MOVZORSHADERS(z, &Scene);
    z->RegisterShaders();
    // 10-12.
    if (!share) z->FreeRessourcesForRealtimeExceptRawTexture();
    z->CleanUpdates();
    emptyDefaultAnimation();
    z->Boxes();
    for (int i = 0; i < z->NbAddedObjects; i++) FSM_Execute(z, i, 0);
    // 14-15.
    z->IsSecondaryScene = 1;
    LoadInitScene(z);
    TimeInit();
    popDataClones(m);
    ActualScene = z;
    z->ViewDistance = 15.0f;
    initrandom();
    // Windowing and images are set up before OPEN runs. StopZORModule frees them in reverse order,
    // after CLOSE.
    INIT_WINDOWING();
    INIT_IMAGES();
    CameraPosition = 0;
    if (!share) useModule(r, m);
    // 16: OPEN, its errors not checked here.
    if (Program* p = m->Program) {
        p->ReInit();
        // Set even when the script has no such function, so that it names no function of another
        // program.
        function_in_execution = p->openFunction;
        if (p->openFunction) p->openFunction->intExecute(nullptr, nullptr);
    }
    // 17-18.
    ActualScene = &Scene;
    pushDataClones(m);
    deviceDefaults(r);
    Target = vmake(0, 0, 0);
    z->SceneTarget = vmake(0, 0, 0);
    if (LOGING) LIB3DLog("LoadZORMODULE ok");
}

void PlayZORModule() {
    SecondaryScene* m = SCENEMODULE;
    if (!m || !m->Scene) return;
    ZOR* z = m->Scene;
    C3DAPIBASE& r = Render;
    // The light count is zeroed for the module's frame and restored at the end. A return added in
    // between would lose it.
    const int lights = r.NumberOfLights;
    r.NumberOfLights = 0;
    ActualScene = z;
    if (m->Shared) {
        r.Flush();
        useCurrentTab(r);
    } else {
        useModule(r, m);
    }
    // 3: the module's own orbit.
    if (z->ViewDistance < 0.5f) z->ViewDistance = 0.5f;
    const float zoom = z->ViewDistance;
    const float a = (float)z->ViewAngleA * ANGLE_UNIT, b = (float)z->ViewAngleB * ANGLE_UNIT;
    // Places the camera on a sphere around the origin. With a distance of 15, angles (0, 0) give
    // (0, 0, 15), (1024, 0) gives about (15, 0, 0) and (0, 1024) about (0, 15, 0).
    Camera = vmake(std::sin(a) * std::cos(b) * zoom, std::sin(b) * zoom, std::cos(a) * std::cos(b) * zoom);
    Target = vmake(0, 0, 0);
    z->SceneCamera = Camera;
    z->SceneTarget = Target;
    MVIEW.Id();
    MVIEW.View(Camera, vsub(Target, Camera), ROLL);
    r.SetViewport(0, 0, RENDERX, RENDERY);
    r.SetProjection(RENDERX, RENDERY);
    r.LoadViewMatrix(MVIEW);
    // The direction from the camera to the picked point under the mouse. It comes after the
    // viewport, projection and view matrix are loaded, so that the pick uses this frame's view.
    mousevector = vsub(r.PickVecteur((float)xMouse, (float)yMouse, RENDERX, RENDERY), Camera);
    if (TAG_ANIM_SHOWGRID) DrawGrid();
    popDataClones(m);
    z->CleanUpdates();
    r.DepthQuads = 0;
    if (Program* p = m->Program) {
        function_in_execution = p->loopFunction;
        if (p->loopFunction) p->loopFunction->floatExecute(nullptr, nullptr);
    }
    ActualScene = &Scene;
    pushDataClones(m);
    if (m->Shared) r.Flush();
    deviceDefaults(r);
    r.NumberOfLights = lights;
}

void StopZORModule() {
    SecondaryScene* m = SCENEMODULE;
    if (!m) return;
    if (LOGING) LIB3DLog("StopZORMODULE");
    C3DAPIBASE& r = Render;
    // All three words take the single value saved at load.
    Scene.shadowMethod = Scene.shadowMethodInterior = Scene.shadowMethodDynamic = scenerendering;
    ActualScene = m->Scene;
    useModule(r, m);
    popDataClones(m);
    if (Program* p = m->Program) {
        function_in_execution = p->closeFunction;
        if (p->closeFunction) p->closeFunction->floatExecute(nullptr, nullptr);
        // Waits before anything is freed, because freeModule deletes the program and the scene.
        p->WaitParallels();
    }
    FREE_IMAGES();
    FREE_WINDOWING();
    useModule(r, m);
    pushDataClones(m);
    ActualScene = &Scene;
    const bool shared = m->Shared != 0;
    // Cleared before the record is freed, so that the global never points at a deleted module.
    SCENEMODULE = nullptr;
    freeModule(m, shared);
    Scene.ViewAngleA = xxDep;
    Scene.ViewAngleB = yyDep;
    Scene.ViewDistance = zzZoom;
    // A negative value becomes 1 only now that the module is gone; zero and positive values are
    // left as they are.
    if (RELOAD_TEXTUREWINDOW < 0) RELOAD_TEXTUREWINDOW = 1;
    if (LOGING) LIB3DLog("StopZORMODULE ok");
}
