/*
 * Carries out the scripts' drawing built-ins by setting state on one render device and leaving the
 * scene itself to hooks the editor installs. A script opens a frame with script_render_begin, sets
 * targets, reflections and passes, and presents it with script_render_end. Functions that change
 * the target or projection load MVIEW again as their last device setting or just before drawing.
 * Saved lights have a single global store, so PUSH_LIGHTS and POP_LIGHTS must pair and cannot
 * nest. Reflections go to the device or to saREFLECTION and stay until they are replaced or reset.
 */
#include "scriptlib/script_renderpass.h"

#include "core/framestate.h"
#include "core/editorhooks.h"
#include "fx/particles.h"
#include "fx/quickballdraw.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_anim.h"
#include "softrender/raytrace.h"
#include "scriptlib/scriptargs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

uint8_t force_reflection = 0;
Fonction* function_singleeye_draw = nullptr;
int n_lights_save = 0;
CLightAPI lights_save[LIGHTS_SAVE];

// The device's lights are saved before the scene is examined, so POP_LIGHTS has valid data to
// restore even when z is null or has no records.
void PUSH_LIGHTS(ZOR* z) {
    C3DAPIBASE& R = ScriptRenderDevice();
    // The device's own records, copied whole, within both tables.
    n_lights_save = R.NumberOfLights < 0 ? 0 : std::min(R.NumberOfLights, std::min(NUMBER_OF_LIGHTS, LIGHTS_SAVE));
    for (int i = 0; i < n_lights_save; i++) lights_save[i] = R.Lights[i];
    if (!z || !z->LightRecords) return;
    // The count is held within 0 to NUMBER_OF_LIGHTS, so a larger scene has only its first lights
    // installed.
    const int count = z->NbLights < 0 ? 0 : std::min(z->NbLights, NUMBER_OF_LIGHTS);
    for (int i = 0; i < count; i++) {
        const CLightAPI& L = z->LightRecords[i];
        R.SetLightPoint(i, L.Position, L.Color[0], L.Color[1], L.Color[2], L.Attenuation, L.Range);
        R.DisableLight(i);
    }
    R.NumberOfLights = count;
}

// Each record is put back whole, then its values are sent through SetLightPoint again, because
// that call carries only position, colour, attenuation and range.
void POP_LIGHTS() {
    C3DAPIBASE& R = ScriptRenderDevice();
    R.NumberOfLights = n_lights_save;
    for (int i = 0; i < n_lights_save; i++) {
        R.Lights[i] = lights_save[i];
        const CLightAPI& L = lights_save[i];
        R.SetLightPoint(i, L.Position, L.Color[0], L.Color[1], L.Color[2], L.Attenuation, L.Range);
        R.DisableLight(i);
    }
}

namespace {

// The editor's scene pass, or the failure of the built-in without it.
bool scenePass(const char* fn, bool full) {
    if (!SCRIPT_RENDER_SCENE) {
        EditorServiceLogLine(std::string("RenderScene ") + fn);
        ScriptRuntimeError(fn, "No editor to draw the scene.");
        return false;
    }
    SCRIPT_RENDER_SCENE(full);
    return true;
}

// The scene pass with a secondary scene's lights in the device for its duration.
void drawScene(const char* fn, bool full) {
    // A loaded scene module takes precedence and swaps only the texture and lightmap containers.
    // Otherwise a running scene other than Scene, with light records, has its lights installed for
    // the pass. In the remaining cases the pass runs with the device as it is.
    C3DAPIBASE& R = ScriptRenderDevice();
    if (SCENEMODULE && SCENEMODULE->Scene) {
        R.SetTextureContainer(SCENEMODULE->TextureContainer ? SCENEMODULE->TextureContainer : R.OwnTextures);
        R.SetLightmapContainer(SCENEMODULE->LightmapContainer ? SCENEMODULE->LightmapContainer : R.OwnLightmaps);
        scenePass(fn, full);
        // The device's own containers are put back whether or not the pass could draw, since
        // scenePass reports failure by returning.
        R.SetTextureContainer(R.OwnTextures);
        R.SetLightmapContainer(R.OwnLightmaps);
        return;
    }
    ZOR* z = ActualScene;
    if (!z || z == &Scene || !z->LightRecords) {
        scenePass(fn, full);
        return;
    }
    PUSH_LIGHTS(z);
    scenePass(fn, full);
    POP_LIGHTS();
}

void screenView(C3DAPIBASE& R) {
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.SetProjection(RENDERX, RENDERY);
}

int renderTarget(Variable* a, bool clear) {
    C3DAPIBASE& R = ScriptRenderDevice();
    const int secondary = ScriptWhole(a[0]), scale = ScriptWhole(a[1]);
    // Any positive scale is recorded as 1; the exact value 2 matters only for the projection
    // further down.
    scale_rendertarget = scale > 0 ? 1 : 0;
    secondary_rendertarget = secondary;
    R.SetParams(1, 1);
    R.SetParams(9, secondary);
    R.SetParams(8, scale ? 36 : 37);
    R.SetParams(1, 1);
    SCALING_PARTICLES_OFFSCREEN = 1.0f;
    R.Near = FRONT;
    R.Far = BACK;
    // The screen gets its full viewport and projection but is not cleared here, even when clear is
    // true.
    if (secondary == 13) {
        screenView(R);
    } else {
        if (clear) {
            // The viewport covers the whole surface before the clear. Without a clear it is set
            // after the projection instead, so both paths end with the full surface.
            R.SetViewport(0, 0, ScriptSurfaceWidth(R), ScriptSurfaceHeight(R));
            R.ClearVideoAndZBuffer();
        }
        // A scale of 2 projects with the screen's dimensions even though the target is a secondary
        // surface.
        if (scale == 2)
            R.SetProjection(RENDERX, RENDERY);
        else
            R.SetProjection();
        if (!clear) R.SetViewport(0, 0, ScriptSurfaceWidth(R), ScriptSurfaceHeight(R));
    }
    R.LoadViewMatrix(MVIEW);
    return 0;
}

// The plane passes through P, so d is minus the dot product of P and N. P = (0, 5, 0) and N = (0,
// 2, 0) give d = -10, which becomes the unit plane (0, 1, 0, -5), a mirror about y = 5.
CMatrix reflectionThrough(Variable& p, Variable& n) {
    const CVector P = ScriptReadVector(p), N = ScriptReadVector(n);
    return ScriptPlaneReflection(N.x, N.y, N.z, -(P.x * N.x + P.y * N.y + P.z * N.z));
}

}  // namespace

// A SecondaryActive outside the table of surfaces means the window is being drawn to.
int ScriptSurfaceWidth(C3DAPIBASE& R) {
    const int s = R.SecondaryActive;
    return s >= 0 && s < SECONDARY_SURFACES ? R.SecondaryWidth[s] : R.WindowWidth;
}
int ScriptSurfaceHeight(C3DAPIBASE& R) {
    const int s = R.SecondaryActive;
    return s >= 0 && s < SECONDARY_SURFACES ? R.SecondaryHeight[s] : R.WindowHeight;
}

// The mirror about the plane a x + b y + c z + d = 0. The plane is made unit first: the matrix
// assumes a unit normal, and a plane given as (0, 2, 0, -10) would mirror about y = 20.
CMatrix ScriptPlaneReflection(float a, float b, float c, float d) {
    const float l = std::sqrt(a * a + b * b + c * c);
    // d is divided with the normal, or the plane would move. A zero normal is left as it is to
    // avoid dividing by zero.
    if (l > 0.0f) a /= l, b /= l, c /= l, d /= l;
    CMatrix M;
    M.Id();
    M.Reflection(a, b, c, d);
    return M;
}

// ---------------------------------------------------------------- frames and scene passes

int script_render_begin(Variable*) {
    // RenderingClosed stays 0 from here until script_render_end has flipped the buffer and sets it
    // to 1.
    C3DAPIBASE& R = ScriptRenderDevice();
    RenderingClosed = 0;
    R.BEGIN();
    R.TextureTranslate = Scene.TextureShift = 0;
    R.SetParams(9, 13);
    R.ViewportMargin = 0;
    screenView(R);
    R.LoadViewMatrix(MVIEW);
    return 0;
}

int script_render_end(Variable*) {
    C3DAPIBASE& R = ScriptRenderDevice();
    R.END();
    UPDATEMEGAZOB();
    R.FlipDoubleBuffer();
    RenderingClosed = 1;
    return 0;
}

int script_render_draw_scene(Variable* a) {
    // Only the value 1 asks for the full pass; any other number gives false.
    drawScene("renderDrawScene", ScriptWhole(a[0]) == 1);
    return 0;
}

int script_render_draw_scene_shadows(Variable* a) {
    // The shadow setting holds for this pass alone and is put back even if it fails. The call goes
    // to scenePass directly, so no containers or lights are swapped.
    const int kept = STENCILSHADOW_MANIA;
    STENCILSHADOW_MANIA = ScriptWhole(a[1]);
    scenePass("renderDrawSceneShadows", ScriptWhole(a[0]) == 1);
    STENCILSHADOW_MANIA = kept;
    return 0;
}

int script_render_daylight_to_screen(Variable*) {
    ScriptRenderDevice().SetParams(4, 5);
    ScriptRunScene().DrawDayLight();
    return 0;
}

int script_render_daylight_vector(Variable* a) {
    ScriptRenderDevice().SetParams(4, 5);
    ScriptRunScene().DrawLightVector(ScriptReadVector(a[0]));
    return 0;
}

int script_render_draw_daylight(Variable* a) {
    // The switch is stored in the running scene and stays until the next call; any value but 1
    // turns it off.
    ScriptRunScene().DaylightOn = ScriptWhole(a[0]) == 1;
    return 0;
}
int script_render_draw_lights(Variable* a) {
    ScriptRunScene().LightsOn = ScriptWhole(a[0]) == 1;
    return 0;
}
int script_optimizations_shadows_one(Variable* a) {
    ScriptRunScene().OptimizationsShadowsOne = ScriptWhole(a[0]) == 1;
    return 0;
}
int script_render_skip_draw(Variable* a) {
    SKIP_RENDERSCENE = ScriptWhole(a[0]) == 1;
    return 0;
}

int script_render_view_to_texture(Variable*) {
    C3DAPIBASE& R = ScriptRenderDevice();
    // The hook is tested before END, so a failed call leaves the script's frame open.
    if (!SCRIPT_UPDATE_FRAME) {
        EditorServiceLogLine("UpdateFrame renderToTexture");
        return ScriptRuntimeError("renderToTexture", "No editor to draw the scene.");
    }
    // The script's frame is closed around the editor's update and opened again afterwards, so the
    // script can go on drawing.
    R.END();
    R.ClearVideoAndZBuffer();
    R.SetProjection();
    R.LoadViewMatrix(MVIEW);
    SCRIPT_UPDATE_FRAME(false);
    R.BEGIN();
    return 0;
}

// ---------------------------------------------------------------- render targets

int script_set_render_target(Variable* a) { return renderTarget(a, true); }
int script_set_render_target_no_clear(Variable* a) { return renderTarget(a, false); }

int script_restore_render_target(Variable*) {
    Scene.BackToDrawingSurface(13);
    ScriptRenderDevice().LoadViewMatrix(MVIEW);
    return 0;
}

int script_set_viewport_render_target(Variable* a) {
    C3DAPIBASE& R = ScriptRenderDevice();
    const int w = ScriptWhole(a[2]), h = ScriptWhole(a[3]);
    R.SetViewport(ScriptWhole(a[0]), ScriptWhole(a[1]), w, h);
    // A width or height of zero or less changes the viewport but keeps the previous projection.
    if (w > 0 && h > 0) R.SetProjection(w, h);
    R.LoadViewMatrix(MVIEW);
    return 0;
}

int script_render_settings(Variable*) {
    C3DAPIBASE& R = ScriptRenderDevice();
    R.SetProjection(RENDERX, RENDERY);
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.LoadViewMatrix(MVIEW);
    return 0;
}

int script_render_offscreen_scale_particles(Variable* a) {
    // The argument 1 gives the ratio of window width to RENDERX, for instance 1920 / 960 = 2, in
    // floating point. Any other argument, or a RENDERX not above 0, gives 1.
    SCALING_PARTICLES_OFFSCREEN = ScriptWhole(a[0]) == 1 && RENDERX > 0 ? (float)ScriptRenderDevice().WindowWidth / (float)RENDERX : 1.0f;
    return 0;
}
int script_render_scale_particles(Variable* a) {
    // Selecting a render target sets this factor back to 1, so a script must call this after
    // choosing the target.
    SCALING_PARTICLES_OFFSCREEN = ScriptNumber(a[0]);
    return 0;
}

// ---------------------------------------------------------------- reflections

int script_render_set_reflection_plane(Variable* a) {
    // The device gets the mirror matrix and the running scene the normalised plane in both cases.
    // Only a nonzero a[4] goes on to invert culling and force the planar reflection.
    C3DAPIBASE& R = ScriptRenderDevice();
    ZOR& z = ScriptRunScene();
    const float A = ScriptNumber(a[0]), B = ScriptNumber(a[1]), C = ScriptNumber(a[2]), D = ScriptNumber(a[3]);
    R.LoadReflectionMatrix(ScriptPlaneReflection(A, B, C, D));
    z.MirrorObject = 0;
    CPlane p;
    p.Init(A, B, C, D);
    p.Normalise();
    z.ScriptReflectionPlane = p;
    if (ScriptWhole(a[4]) == 0) {
        z.SetInverseCulling(false);
        return 0;
    }
    // A mirror reverses the winding of triangles, so culling must be inverted or the wrong faces
    // would be dropped.
    z.SetInverseCulling(true);
    force_reflection = 1;
    z.ReflectionPlaneActive = 1;
    R.SetViewport(0, 0, ScriptSurfaceWidth(R), ScriptSurfaceHeight(R));
    // The window's stored projection size is used when both dimensions are positive, otherwise the
    // device's default projection.
    if (R.WindowProjWidth > 0 && R.WindowProjHeight > 0)
        R.SetProjection(R.WindowProjWidth, R.WindowProjHeight);
    else
        R.SetProjection();
    R.LoadViewMatrix(MVIEW);
    return 0;
}

int script_render_reset_reflection_plane(Variable*) {
    // An identity matrix mirrors nothing. Culling and both reflection flags are reset with it,
    // since script_render_set_reflection_plane may have set them.
    CMatrix id;
    id.Id();
    ScriptRenderDevice().LoadReflectionMatrix(id);
    ZOR& z = ScriptRunScene();
    z.SetInverseCulling(false);
    z.ReflectionPlaneActive = 0;
    force_reflection = 0;
    return 0;
}

int script_render_set_reflection(Variable* a) {
    // This goes to saREFLECTION and leaves the device's matrix alone; the builtin variants below
    // do the reverse.
    saREFLECTION = reflectionThrough(a[0], a[1]);
    return 0;
}
int script_render_set_reflection_abcd(Variable* a) {
    saREFLECTION = ScriptPlaneReflection(ScriptNumber(a[0]), ScriptNumber(a[1]), ScriptNumber(a[2]), ScriptNumber(a[3]));
    return 0;
}
int script_render_reset_reflection(Variable*) {
    saREFLECTION.Id();
    return 0;
}
int script_render_set_reflection_builtin(Variable* a) {
    ScriptRenderDevice().LoadReflectionMatrix(reflectionThrough(a[0], a[1]));
    return 0;
}
int script_render_set_reflection_builtin_abcd(Variable* a) {
    ScriptRenderDevice().LoadReflectionMatrix(ScriptPlaneReflection(ScriptNumber(a[0]), ScriptNumber(a[1]), ScriptNumber(a[2]), ScriptNumber(a[3])));
    return 0;
}
int script_render_reset_reflection_builtin(Variable*) {
    CMatrix id;
    id.Id();
    ScriptRenderDevice().LoadReflectionMatrix(id);
    return 0;
}

int script_set_texture_reflection(Variable* a) {
    const int stage = ScriptWhole(a[0]);
    // A stage outside 0 to 7 is ignored without an error.
    if (stage < 0 || stage > 7) return 0;
    ScriptRenderDevice().SetTexture(stage, ScriptRunScene().ReflectionTexture);
    return 0;
}
