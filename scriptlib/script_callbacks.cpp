/*
 * Keeps the script functions to be run at set points of drawing, a millisecond clock, and the
 * built-ins that reset script settings. The setters look a name up in the running script and store
 * the function found, and the resets put null back.
 */
#include "scriptlib/script_callbacks.h"

#include "physics/physic.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "scriptlib/fogvars.h"
#include "scriptlib/runservices.h"
#include "scriptlib/scriptargs.h"

Fonction *function_before_draw = nullptr, *function_after_draw = nullptr, *function_glow_draw = nullptr;
int SETBACKGROUND = -1;
Fonction* executezorfunc = nullptr;
double PLAY_prevdt = 0;

double getPLAYTime() { return FrameClock(); }
void TimeInitPLAY() { PLAY_prevdt = getPLAYTime(); }
float TimeGetPLAY() {
    const double now = getPLAYTime();
    // The difference is taken in double and narrowed only afterwards, so a long running time does
    // not cost precision: 12.500 to 12.516 seconds gives 16 ms.
    const float ms = (float)((now - PLAY_prevdt) * 1000.0);
    PLAY_prevdt = now;
    return ms;
}

namespace {

// An argument that is not a string is looked up as a null name.
Fonction* callbackNamed(const Variable& v) { return RunningScriptFunction(v.type == VAR_STRING ? v.text : nullptr); }

}  // namespace

int script_set_draw_glow_func(Variable* a) {
    function_glow_draw = callbackNamed(a[0]);
    return 0;
}

int script_set_draw_func(Variable* a) {
    function_after_draw = callbackNamed(a[0]);
    return 0;
}

int script_set_draw_func2(Variable* a) {
    function_before_draw = callbackNamed(a[0]);
    return 0;
}

int script_reset_draw_func(Variable*) {
    function_glow_draw = function_before_draw = function_after_draw = nullptr;
    ScriptRunScene().ReflectionInteriorFunction = nullptr;
    return 0;
}

int script_draw_reflection(Variable* a) {
    // An unknown name keeps the function set before.
    if (Fonction* f = callbackNamed(a[0])) ScriptRunScene().ReflectionInteriorFunction = f;
    return 0;
}

int script_reset_settings(Variable*) {
    // The reflection function is not cleared here, unlike in script_reset_draw_func.
    function_glow_draw = function_before_draw = function_after_draw = nullptr;
    PHYSIC_ITERATIONS = 10;
    CONSTANT_STATIC_VELOCITY = 0.03f;
    CONSTANT_STATIC_TORQUE = 0.03f;
    PhysicMultithreadToggle = 1;
    SETBACKGROUND = -1;
    FOG_set = 0;
    // The glow settings as a script start leaves them.
    MEGA_GLOW = MEGA_GLOW_FOCUS = -1;
    GLOW_PARAM_VALUE_MISC = 0.1f;
    GLOW_PARAM_VALUE_MISC_K = 48.0f;
    SHADOWS_GLOW_ACTIVATED = 0;
    INITZOZIZUZAZESCRIPTS();  // the brush scripts' size, force, radius and object
    ZOR& z = ScriptRunScene();
    // Covers all slots, not just those in use, so objects added later also meet these values.
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        z.EnvKeyTime[i] = 0.0f;
        z.AddedPhysicSlot[i] = -666;
        z.TextureCollision[i] = 1;
    }
    return 0;
}
