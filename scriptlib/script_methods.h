// The scripts' shadow, light and method switches on the scene being run (ActualScene) or, where
// the switch is the main scene's, on Scene: the clone shadows, the shadows' levels of detail, the
// dynamic lights' options and the list of visible lights, the waiting for the program's parallel
// functions, the shadow methods with their edge buffers and effects, the environment map. Each
// answers 0 unless said otherwise. Main thread.
#pragma once

class Variable;

int script_is_drawing_clone_shadows(Variable* a);  // the scene's clone-shadow byte
// The added object a plain clone casts into the shadow map in place of its own (the scene's
// CloneShadowObject, which each caster pass sets back to -1 before the clones' shadow functions
// run, so that a call from one of them holds for that pass).
int script_map_drawing_clone_shadows(Variable* a);
int script_shadows_lod(Variable* a);
int script_shadows_interior_lod(Variable* a);
int script_set_full_draw_dynamic_light(Variable* a);
int script_set_nitr_recurs_dynamic_light(Variable* a);
// The dynamic lights that pass the occlusion test of the current view: their count.
int script_visible_lights_calculate(Variable* a);
int script_visible_lights_get_nb(Variable* a);
// Visible light n, -1 for n outside the visible lights.
int script_visible_lights_get_index(Variable* a);
int script_visible_lights_reset(Variable* a);
// Waits for the running program's parallel functions. Called from a parallel function it would
// wait for itself: refused with "waitParallels inside a parallel function." and -1.
int script_wait_parallels(Variable* a);
int script_render_draw_shadow_mapping(Variable* a);
int script_render_draw_shadow_mapping_interior(Variable* a);
int script_render_draw_shadow_mapping_dynamic(Variable* a);
int script_render_draw_create_edges_buffers(Variable* a);
int script_render_draw_delete_edges_buffers(Variable* a);
int script_render_draw_initialize_shaders(Variable* a);
// The main scene's forced shadow method (-1 none), which the frame's passes take over the scene's.
int script_render_draw_choose_method_static(Variable* a);
// The main scene's dynamic-lights method (DynamicLightsMethod, -1 none).
int script_render_draw_choose_method_dynamic(Variable* a);
int script_set_enviro_precalc(Variable* a);
// The scene's rendered mode (its super-rendering flag): -1 when it already is toggle; else the
// shadow methods become the main scene's, switching on computes the lighting (the editor's
// SCRIPT_COMPUTE_LIGHTING), switching off computes nothing, and the answer is 1.
int script_toggle_super_rendu(Variable* a);
