// The scripts' own frames and scene passes: a frame opened with renderBEGIN and presented with
// renderEND (the editor's frame then skips its own drawing), the render target (the screen, 13,
// or a secondary surface), the scene drawn by the editor's scene pass (SCRIPT_RENDER_SCENE,
// scriptlib/editorhooks.h) with a secondary scene's lights put in the device for it, and the
// reflection planes and matrices set around a pass. Main thread.
#pragma once

#include <cstdint>

class C3DAPIBASE;
class CLightAPI;
class CMatrix;
class Fonction;
class Variable;

// The size of the device's current drawing surface (a secondary surface, else the window).
int ScriptSurfaceWidth(C3DAPIBASE& R);
int ScriptSurfaceHeight(C3DAPIBASE& R);
// The mirror about the plane a x + b y + c z + d = 0, the plane made unit first: the matrix
// assumes a unit normal, and a plane given as (0, 2, 0, -10) would mirror about y = 20.
CMatrix ScriptPlaneReflection(float a, float b, float c, float d);

// A planar reflection forced by a script's reflection plane (renderSetReflectionPlane with cull).
extern uint8_t force_reflection;
// The script's function that draws one eye in place of the scene (null: none).
extern Fonction* function_singleeye_draw;
// The render device's lights kept while a secondary scene's lights are installed (the one store
// of saved lights).
extern int n_lights_save;
constexpr int LIGHTS_SAVE = 1024;
extern CLightAPI lights_save[LIGHTS_SAVE];

int script_render_begin(Variable* a);
int script_render_end(Variable* a);
int script_render_draw_scene(Variable* a);
int script_render_draw_scene_shadows(Variable* a);
int script_render_daylight_to_screen(Variable* a);
int script_render_daylight_vector(Variable* a);
int script_render_draw_daylight(Variable* a);
int script_render_draw_lights(Variable* a);
int script_optimizations_shadows_one(Variable* a);
int script_render_skip_draw(Variable* a);
int script_render_view_to_texture(Variable* a);
int script_set_render_target(Variable* a);
int script_set_render_target_no_clear(Variable* a);
// The primary surface (13) gets the drawing back, with its full viewport and projection.
int script_restore_render_target(Variable* a);
int script_set_viewport_render_target(Variable* a);
int script_render_settings(Variable* a);
int script_render_offscreen_scale_particles(Variable* a);
int script_render_scale_particles(Variable* a);
int script_render_set_reflection_plane(Variable* a);
int script_render_reset_reflection_plane(Variable* a);
int script_render_set_reflection(Variable* a);
int script_render_set_reflection_abcd(Variable* a);
int script_render_reset_reflection(Variable* a);
int script_render_set_reflection_builtin(Variable* a);
int script_render_set_reflection_builtin_abcd(Variable* a);
int script_render_reset_reflection_builtin(Variable* a);
int script_set_texture_reflection(Variable* a);
