/*
 * Connects script functions to the light passes. The set calls go through setHook, which finds the
 * named function in the running script and stores it in the running scene; the is and get calls
 * let that function ask what is being drawn. The scene's hook fields and globalActualLight are the
 * shared state, and this code only reads the latter. Script calls act on ScriptRunScene(), while
 * ResetLightHooks takes its scene from the caller.
 */
#include "scriptlib/script_lighthooks.h"

#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/scriptargs.h"


namespace {

// The values of globalActualLight the dynamic passes set while they draw.
constexpr int DYNAMIC_LIGHT = -1, DYNAMIC_LIGHT_SECONDARY = 3, SPOT = -2, SPOT_MAP = -3;

// The member pointer chooses the field to write, so one body serves the eight set calls. The
// lookup comes before the store, so a name that is not found leaves the earlier hook in place.
int setHook(Variable* a, const char* fn, Fonction* ZOR::*hook) {
    if (!ScriptArgKinds(fn, a, "s")) return -1;
    Fonction* f = nullptr;
    // Null or empty text skips the lookup with f still null, and the store below then clears the
    // hook.
    if (a[0].text && *a[0].text && !(f = RunningScriptFunction(a[0].text)))
        return ScriptRuntimeError(fn, "Function not referenced.");
    ScriptRunScene().*hook = f;
    return 0;
}

int whileDrawing(Variable* a, const char* fn, int value) {
    if (!ScriptArgKinds(fn, a, "")) return -1;
    return globalActualLight == value ? 1 : 0;
}

}  // namespace

// Unlike script_reset_preshader, this clears the dynamic pair too. A null scene is ignored.
void ResetLightHooks(ZOR* z) {
    if (!z) return;
    z->PreShaderExterior = z->PreShaderLighting = z->PreShaderDynamic = nullptr;
    z->PreShaderAfterClones = z->PreShaderAfterTime = nullptr;
    z->AfterShaderExterior = z->AfterShaderLighting = z->AfterShaderDynamic = nullptr;
}

int script_set_preshader_exterior(Variable* a) { return setHook(a, "setPreShaderExterior", &ZOR::PreShaderExterior); }
int script_set_preshader_lighting(Variable* a) { return setHook(a, "setPreShaderLighting", &ZOR::PreShaderLighting); }
int script_set_preshader_dynamic(Variable* a) { return setHook(a, "setPreShaderDynamic", &ZOR::PreShaderDynamic); }
int script_set_preshader_after_clones(Variable* a) {
    return setHook(a, "setPreShaderAfterClones", &ZOR::PreShaderAfterClones);
}
int script_set_preshader_after_time(Variable* a) { return setHook(a, "setPreShaderAfterTime", &ZOR::PreShaderAfterTime); }
int script_set_aftershader_lighting(Variable* a) {
    return setHook(a, "setAfterShaderLighting", &ZOR::AfterShaderLighting);
}
int script_set_aftershader_exterior(Variable* a) {
    return setHook(a, "setAfterShaderExterior", &ZOR::AfterShaderExterior);
}
int script_set_aftershader_dynamic(Variable* a) { return setHook(a, "setAfterShaderDynamic", &ZOR::AfterShaderDynamic); }

int script_reset_preshader(Variable* a) {
    if (!ScriptArgKinds("resetPreShader", a, "")) return -1;
    ZOR& z = ScriptRunScene();
    z.PreShaderExterior = z.PreShaderLighting = z.PreShaderAfterClones = z.PreShaderAfterTime = nullptr;
    z.AfterShaderExterior = z.AfterShaderLighting = nullptr;
    return 0;
}

int script_reset_aftershader(Variable* a) {
    if (!ScriptArgKinds("resetAfterShader", a, "")) return -1;
    ZOR& z = ScriptRunScene();
    z.AfterShaderExterior = z.AfterShaderLighting = nullptr;
    return 0;
}

// These four return the scene's fields as they stand and ignore their arguments, so a value is
// current only while a hook runs.
int script_get_preshader_light_index(Variable*) { return ScriptRunScene().PreShaderLightIndex; }
int script_get_preshader_shadowing(Variable*) { return ScriptRunScene().PreShaderShadowing; }
int script_get_preshader_light_type(Variable*) { return ScriptRunScene().PreShaderLightType; }
int script_get_preshader_details(Variable*) { return ScriptRunScene().PreShaderDetails; }

// These two skip the argument check of whileDrawing, so they return 0 or 1 and never -1.
int script_is_drawing_dynamic_light(Variable*) { return globalActualLight == DYNAMIC_LIGHT ? 1 : 0; }
int script_is_drawing_dynamic_light_secondary(Variable*) { return globalActualLight == DYNAMIC_LIGHT_SECONDARY ? 1 : 0; }
int script_is_drawing_spot(Variable* a) { return whileDrawing(a, "isWhileDrawingSpot", SPOT); }
int script_is_drawing_spot_map(Variable* a) { return whileDrawing(a, "isWhileDrawingSpotMap", SPOT_MAP); }
