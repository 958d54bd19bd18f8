/*
 * Script built-ins that switch shadow and lighting state, typically by storing an argument in a
 * scene field or handing it to a scene method. Many act on the scene being run, but the edge
 * buffers, the shader set-up and the two method choices go to the global Scene whichever scene is
 * running. The visible-light functions share one list: it is calculated first, then read by index
 * until it is reset or calculated again.
 */
#include "scriptlib/script_methods.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/scriptargs.h"
#include "softrender/raytrace.h"

#include <mutex>
#include <thread>

namespace {

// Whether this thread runs one of the program's parallel functions.
bool onParallelThread(Program& p) {
    // The lock covers the walk over the thread list and is released on return, so
    // script_wait_parallels does not hold it while it waits.
    std::lock_guard<std::mutex> lock(p.parallelMutex);
    for (const std::thread& t : p.parallelThreads)
        if (t.joinable() && t.get_id() == std::this_thread::get_id()) return true;
    return false;
}

}  // namespace

int script_is_drawing_clone_shadows(Variable*) { return ScriptRunScene().DrawingCloneShadows; }

int script_map_drawing_clone_shadows(Variable* a) {
    ScriptRunScene().CloneShadowObject = ScriptWhole(a[0]);
    return 0;
}

int script_shadows_lod(Variable* a) {
    // Only the value 1 switches this on; 2 switches it off, unlike the dynamic-light switch below,
    // where any non-zero value counts as on.
    ScriptRunScene().DayShadowsLOD = ScriptWhole(a[0]) == 1;
    return 0;
}

int script_shadows_interior_lod(Variable* a) {
    ScriptRunScene().InteriorShadowsLOD = ScriptWhole(a[0]) == 1;
    return 0;
}

int script_set_full_draw_dynamic_light(Variable* a) {
    ScriptRunScene().FullDrawDynamicLight = ScriptWhole(a[0]) != 0;
    return 0;
}

int script_set_nitr_recurs_dynamic_light(Variable* a) {
    ScriptRunScene().NiterRecursDynamicLight = ScriptWhole(a[0]);
    return 0;
}

int script_visible_lights_calculate(Variable*) {
    ZOR& z = ScriptRunScene();
    z.CalcVisibleLights();
    return z.VisibleLightCount;
}

int script_visible_lights_get_nb(Variable*) { return ScriptRunScene().VisibleLightCount; }

int script_visible_lights_get_index(Variable* a) {
    const ZOR& z = ScriptRunScene();
    const int n = ScriptWhole(a[0]);
    // Indices stop at 1024 even when the count is higher: with 1500 lights counted, n = 1100
    // answers -1. After a reset every n does.
    const int count = z.VisibleLightCount < 1024 ? z.VisibleLightCount : 1024;
    return n >= 0 && n < count ? z.VisibleLights[n] : -1;
}

int script_visible_lights_reset(Variable*) {
    ScriptRunScene().VisibleLightCount = 0;
    return 0;
}

int script_wait_parallels(Variable*) {
    Fonction* f = function_in_execution;
    Program* p = f ? f->program : nullptr;
    if (!p) return 0;
    if (onParallelThread(*p)) {
        // An error that is already pending is kept rather than replaced; the answer is -1 either
        // way.
        if (!SCRIPT_RUNTIME_ERROR.load()) ScriptRuntimeError("waitParallels", "waitParallels inside a parallel function.");
        return -1;
    }
    p->WaitParallels();
    return 0;
}

int script_render_draw_shadow_mapping(Variable* a) {
    ScriptRunScene().UpdateVertexBufferInChangeOfShadowsMethod(ScriptWhole(a[0]));
    return 0;
}

int script_render_draw_shadow_mapping_interior(Variable* a) {
    ScriptRunScene().UpdateVertexBufferInChangeOfShadowsMethodInterior(ScriptWhole(a[0]));
    return 0;
}

int script_render_draw_shadow_mapping_dynamic(Variable* a) {
    ScriptRunScene().UpdateVertexBufferInChangeOfShadowsMethodDynamic(ScriptWhole(a[0]));
    return 0;
}

int script_render_draw_create_edges_buffers(Variable*) {
    Scene.CreateFullEdgesBuffers();
    return 0;
}

int script_render_draw_delete_edges_buffers(Variable*) {
    Scene.DeleteFullEdgesBuffers();
    return 0;
}

int script_render_draw_initialize_shaders(Variable*) {
    Scene.full_shaders_init();
    return 0;
}

int script_render_draw_choose_method_static(Variable* a) {
    Scene.ForcedShadowMethod = ScriptWhole(a[0]);
    return 0;
}

int script_render_draw_choose_method_dynamic(Variable* a) {
    Scene.DynamicLightsMethod = ScriptWhole(a[0]);
    return 0;
}

int script_set_enviro_precalc(Variable* a) {
    ZOR& z = ScriptRunScene();
    const int nt = ScriptWhole(a[0]);
    // A negative number selects the scene's own environment texture.
    z.SetEnviroPrecalc(nt < 0 ? z.EnvironmentTexture : nt);
    return 0;
}

int script_toggle_super_rendu(Variable* a) {
    ZOR& z = ScriptRunScene();
    const int toggle = ScriptWhole(a[0]);
    // This -1 is also the answer when the lighting fails, so the script cannot tell the two apart
    // by the result.
    if (toggle == z.RenderMode) return -1;
    z.shadowMethod = z.shadowMethodInterior = z.shadowMethodDynamic = Scene.shadowMethod;
    // Lighting is computed only when leaving mode 0: going from 0 to 1 computes, from 1 to 0 or
    // from 1 to 2 does not.
    if (z.RenderMode == 0) {
        if (!SCRIPT_COMPUTE_LIGHTING || !SCRIPT_COMPUTE_LIGHTING(&z)) {
            EditorServiceLogLine("ToggleSuperRendu");
            if (!SCRIPT_RUNTIME_ERROR.load()) ScriptRuntimeError("ToggleSuperRendu", "No editor to compute the lighting.");
            return -1;
        }
        // The computation ends idle, with no result window left for the frames to show.
        processing_world_illumination = 0;
    }
    // Reached only after the lighting succeeded or was not needed. On failure RenderMode stays 0,
    // so a later call tries again, though the shadow methods have already been replaced.
    z.RenderMode = toggle;
    return 1;
}
