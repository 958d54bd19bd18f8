#include "scriptlib/runservices.h"

#include "render/textures.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "scriptlib/secondaryscenes.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "scriptlib/script_brushes.h"

#include <algorithm>
#include <cstdlib>

char* str_objects[SCRIPT_OBJECT_TEXTS];
char* str_objects_added[SCRIPT_OBJECT_TEXTS];
ScriptTextAnim list_text[SCRIPT_TEXT_ANIMS];
char SCRIPT_RUNTIME_ERROR_DEBUG[1024];
const char* SECONDARIES_RUNTIME_FLAG = nullptr;
Fonction* customfn = nullptr;
int PHYSIC_ITERATIONS = 10;
float ENV_FRICTION = 0.3f, ENV_RESPONSE = 0.3f, OBJ_RESPONSE = 0.5f, OBJ_FRICTION = 0.3f;
int STATIC_METHOD_VALUE = 1;
float SCALE_DEFORM = 1.0f, DEFORMABLE_FRICTION_FIXED = 0.1f, DEFORMABLE_FRICTION = 0.9f;
int MESH_STYLE_DEFORMABLE = 0;
bool BOOLEAN_LINKED_COLLISION = false;
float MUL_MASS_SECONDARY = 1.0f, K_MUL_MASS = 10.0f;

void FreeScriptObjectTexts() {
    for (int i = 0; i < SCRIPT_OBJECT_TEXTS; i++) {
        std::free(str_objects[i]);
        std::free(str_objects_added[i]);
        str_objects[i] = str_objects_added[i] = nullptr;
    }
}

void AnimScriptInit() {
    for (int i = 0; i < SCRIPT_OBJECT_TEXTS; i++) str_objects[i] = str_objects_added[i] = nullptr;
}

void ResetAddedMethods(ZOR* scene) {
    if (!scene || !scene->AddedMethods) return;
    for (int i = 0; i < SCENE_OBJECTS; i++) scene->AddedMethods[i] = 0;
}

void ProcessAddedMethods(ZOR* scene) {
    if (!scene || !scene->AddedMethods) return;
    // The methods are functions of the program whose LOOP has just run, by their place in it.
    Fonction* running = function_in_execution;
    Program* p = running ? running->program : nullptr;
    const int n = std::min(scene->NbAddedObjects, SCENE_OBJECTS);
    for (int i = 0; i < n && !SCRIPT_RUNTIME_ERROR.load(); i++) {
        const int m = scene->AddedMethods[i];
        if (m <= 0) continue;
        Fonction* f = p ? p->functions : nullptr;
        for (int k = 1; f && k < m; k++) f = f->next;
        if (!f || f->builtinKind != 0 || f->nbParams > 1) {
            scene->AddedMethods[i] = 0;
            ScriptRuntimeError("registerAddedMethod", "Function not referenced.");
            return;
        }
        if (f->nbParams == 1) f->params[0].intValue = i;
        f->intExecute(nullptr, nullptr);
        function_in_execution = running;
    }
}

// The brush scripts' size, force, radius and object (their factor, method and pointer stay).
// (UPDATEMEGAZOB, INIT_IMAGES and FREE_IMAGES are scriptlib/script_images.cpp's, ResetNbTexsScene
// scriptlib/script_details.cpp's, the windowing's scriptlib/windowing.cpp's, the light stack
// scriptlib/script_renderpass.cpp's.)
void INITZOZIZUZAZESCRIPTS() {
    ScaleZozizUzaze = 0.4f;
    ForceZozizUzaze = 0.02f;
    RadiusZozizUzaze_sc = -1.0f;
    BRUSH_OBJECT_IN_PROCESS = -1;
}

void freeSecondaryScene(int i) {
    if (i < 0 || i >= SECONDARY_SCENES) return;
    WaitSecondarySceneLoader(i);  // a worker still reading the slot's file
    WaitWorkTerminated();         // and the queued jobs, which may hold its objects
    if (!SCENES[i]) return;
    SecondaryScene* s = SCENES[i];
    SCENES[i] = nullptr;
    Scene.deleteSecondaryScene(s);
    if (ActualScene == s->Scene) ActualScene = &Scene;
    // An editor tab's scene: everything but the record is the tab's.
    if (s->ServedByTab) {
        delete s;
        return;
    }
    bool duplicated = false;
    for (SecondaryScene* o : SCENES) duplicated = duplicated || (o && o->Scene == s->Scene);
    if (!duplicated) {
        if (s->Program) {
            s->Program->Release();
            delete s->Program;
        }
        if (!s->Shared) {
            delete s->TextureContainer;
            delete s->LightmapContainer;
        }
        if (s->Scene) {
            s->Scene->Clean();
            delete s->Scene;
        }
    }
    s->Scene = nullptr;
    s->Program = nullptr;
    delete s;
}
