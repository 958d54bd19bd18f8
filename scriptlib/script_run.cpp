#include "scriptlib/script_run.h"
#include "scriptlib/windowing.h"

#include "fx/ibliss.h"
#include "fx/particleengine.h"
#include "fx/quickballdraw.h"
#include "fx/thunder.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/virtualtextfile.h"
#include "scriptlib/hashmap.h"
#include "scriptlib/include.h"
#include "scriptlib/linkedlists.h"
#include "scriptlib/physics_env.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_lighthooks.h"
#include "scriptlib/script_threads.h"
#include "scriptlib/secondaryscenes.h"

std::vector<std::string> CompileSceneScript(Program* p, const std::string& source) {
    std::string text;
    text.reserve(source.size() + 8);
    for (size_t i = 0; i < source.size(); i++) {
        if (source[i] != '\r') text += source[i];
        else if (i + 1 >= source.size() || source[i + 1] != '\n') text += '\n';
    }
    text = "{\n" + text + "\n}\n";
    std::lock_guard<std::recursive_mutex> compiling(ScriptCompileLock());
    ScriptIncludeReader = methodGetDataInclude;
    ScriptHashMap = HashMap;
    ActiveDebug(2);
    SetDebugFileName("");
    VirtualTextFile f;
    f.Mem(text.c_str());
    p->ReadProgramFromFile(&f);
    f.Free();
    if (!list_debug_strings.first) {
        InitTranslate();
        p->Prepare(Translate, ClassPlayRender);
    }
    std::vector<std::string> entries;
    for (CElement<char*>* e = list_debug_strings.first; e; e = e->next) entries.push_back(e->data);
    CleanDebug();
    ActiveDebug(0);
    return entries;
}

bool RunSceneScript(Program* p, int frames) {
    p->ReInit();
    INITTHREADSZOR();
    // The script start and stop put the scene's shadow-map settings back.
    if (ActualScene) ActualScene->ShadowMapScriptDefaults();
    ResetAllBankThunders();  // the script start empties every bank of bolts
    IblissReset();           // and frees the flow fields
    FreeAllLinkedList();     // the lists start empty and end freed
    INIT_WINDOWING();        // and so do the script's menus, dialogs and handlers
    // The quick-ball resources, where a render device runs (a headless run draws nothing).
    if (Render.DeviceObjectsCreated) INIT_QUICKBALLS();
    if (ActualScene) ScriptPhysicsStart(*ActualScene);
    // The methods and light hooks of a run before name functions of another program.
    ResetAddedMethods(ActualScene);
    ResetLightHooks(ActualScene);
    if (p->openFunction) p->openFunction->intExecute(nullptr, nullptr);
    for (int n = 0; n < frames && !SCRIPT_RUNTIME_ERROR.load() && p->loopFunction; n++) {
        p->loopFunction->floatExecute(nullptr, nullptr);
        function_in_execution = p->loopFunction;
        ProcessAddedMethods(ActualScene);
        ProcessLoadingOnTheFly(true);  // the frame's end makes the scenes read on the fly
    }
    if (!SCRIPT_RUNTIME_ERROR.load() && p->closeFunction) p->closeFunction->floatExecute(nullptr, nullptr);
    KILLTHREADSZOR();  // the script's threads end before the program can be released
    p->WaitParallels();
    if (ActualScene) ScriptPhysicsStop(*ActualScene);  // bodies, worlds and copies freed
    freeAllParticleBanks();  // the script stop: its systems go, once their steps end
    ClearSecondaryScenes();  // and the secondary scenes it loaded
    FreeAllLinkedList();
    FREE_WINDOWING();
    if (ActualScene) ActualScene->ShadowMapScriptDefaults();
    function_in_execution = nullptr;  // the walkers leave it on the program, which may go next
    return SCRIPT_RUNTIME_ERROR.load() == nullptr;
}
