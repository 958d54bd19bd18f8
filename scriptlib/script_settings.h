// The scene render settings scripts set (shadows, exterior reflections, occlusion, detail, point
// clouds, what the planar reflections include, shared effects), the object toggles and queries
// (shown, shadow only, lit, animated, singly or by group; morph, impostor, detail, boxes), the
// glow and fog settings, and the small arithmetic and clock functions that go with them. Each
// stores into the running scene (ActualScene) or a global that the scene's passes and the
// editor's frame read. Main thread.
#pragma once

class Variable;

int script_draw_extreflocc(Variable* a);
int script_draw_extrefl(Variable* a);
int script_calc_extshadows(Variable* a);
int script_activateLOD(Variable* a);
int script_set_occlusion(Variable* a);
int script_set_shadows_length(Variable* a);
int script_set_shadows_penumbra(Variable* a);
// Penumbra of one of the scene's lights: a number outside its lights stores nothing.
int script_set_shadows_soft_penumbra(Variable* a);
int script_set_method_shaders(Variable* a);
int script_set_shadowmapping_precision(Variable* a);
int script_set_shadowmapping_lowrender(Variable* a);
int script_set_shadows(Variable* a);
int script_auto_clone_shaders(Variable* a);
int script_set_pointcloudsize(Variable* a);
int script_set_pointcloudtex(Variable* a);
int script_set_dynamiclights_draw_refl(Variable* a);
int script_set_secondaries_draw_refl(Variable* a);
int script_set_clones_draw_refl(Variable* a);

// The toggles and queries take the object's low 8 bits of their value; an index out of range
// raises its "Number of -..." message and answers 0.
int script_toggle_added_lighting(Variable* a);
int script_toggle_added_visible(Variable* a);
int script_toggle_world_visible(Variable* a);
int script_toggle_added_shadows(Variable* a);
int script_toggle_world_shadows(Variable* a);
int script_toggle_anim_on_added(Variable* a);
int script_toggle_anim_on_added_rot(Variable* a);
int script_toggle_anim_on_world(Variable* a);
int script_toggle_added_visible_group(Variable* a);
int script_toggle_world_visible_group(Variable* a);
int script_set_scene_id(Variable* a);
int script_get_scene_id(Variable* a);
int script_get_loop(Variable* a);
int script_is_added_morph(Variable* a);
int script_is_added_impostor(Variable* a);
int script_has_added_lod(Variable* a);
int script_mini_maxi_bound_world(Variable* a);
int script_mini_maxi_bound_world_calc(Variable* a);
int script_mini_maxi_bound_added(Variable* a);
int script_mini_maxi_bound_added_calc(Variable* a);
// The remainder with the quotient truncated towards zero (0 for m 0); x less its truncation for
// x above 0, else x + 1 less it (frc(0) is 1); the play clock's milliseconds.
int script_modi(Variable* a);
float script_fmodun(Variable* a);
float script_get_ticks(Variable* a);
float ScriptFrc(float x);

int script_set_glow(Variable* a);
int script_set_glow_misc(Variable* a);
int script_set_glow_shd(Variable* a);
int script_set_shadows_glow(Variable* a);
int script_set_glow_texture_shift(Variable* a);
int script_set_glow_texture_shift_reload(Variable* a);

int script_set_fog(Variable* a);
int script_set_fog_noerase(Variable* a);
int script_unset_fog(Variable* a);
int script_set_fog_alpha(Variable* a);
int script_set_detail_fog(Variable* a);
int script_set_color_fog(Variable* a);

// toggleDrawClones and its shadow-pass forms; secondarySceneDrawClones for a secondary scene's
// slot ("Parameters not initialized, negative value." / "Parameters not initialized.", -1).
int script_toggle_draw_clones(Variable* a);
int script_toggle_draw_clones_shadows(Variable* a);
int script_toggle_draw_clones_shadows_fourty(Variable* a);
int script_secondary_scene_draw_clones(Variable* a);
