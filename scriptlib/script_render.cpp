/*
 * Answers the virtual-reality and shader-reset built-ins with constants, reading no argument and
 * changing nothing. The two shader-reference built-ins pass their arguments to the running scene
 * and turn a nonzero result into a runtime error. They read ActualScene directly, so a scene must
 * be set before a script calls them.
 */
#include "scriptlib/entries.h"

#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"

int script_is_googlevr(Variable*) { return 0; }
int script_is_googlevronly(Variable*) { return 0; }
int script_is_vr(Variable*) { return 0; }
int script_toggle_hands(Variable*) { return 0; }
int script_set_vr_scaling(Variable*) { return 0; }
int script_set_vr_hands_scaling(Variable*) { return 0; }
int script_render_vr_x(Variable*) { return 0; }
int script_render_vr_y(Variable*) { return 0; }
int script_reset_shaders(Variable*) { return 0; }
float script_mul_viewprojrhw(Variable*) { return 1.0f; }

// The registry swap of the scene's built-in effects: a script effect (0 to 63) stands in for the
// registered effect of a number (0 to 122) until it is put back.
static int ShaderReferenceFailure(int code) {
    // A code that matches neither named constant falls through to the message about the effect
    // number.
    const char* fn = "setShaderReference";
    if (code == SHADER_REFERENCE_NOT_A_SHADER) return ScriptRuntimeError(fn, "Error not a shader.");
    if (code == SHADER_REFERENCE_NOT_LOADED) return ScriptRuntimeError(fn, "Error shader not loaded.");
    return ScriptRuntimeError(fn, "Error not a built-in effect number.");
}

// Zero from the scene means success and is returned as it is.
int script_set_shader_reference(Variable* args) {
    int r = ActualScene->setShaderReference(args[0].intValue, args[1].intValue);
    return r ? ShaderReferenceFailure(r) : 0;
}

int script_restore_shader_reference(Variable* args) {
    if (ActualScene->restoreShaderReference(args[0].intValue))
        return ScriptRuntimeError("restoreShaderReference", "Error not a built-in effect number.");
    return 0;
}
