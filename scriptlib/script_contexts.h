// The scripts' per-object shader contexts: a slot's effect put in place of the scene passes' own
// for one world object, added object or material (texture number) and one pass kind, the
// objects' vertex and pixel parameters and the shadow-map size parameter; the built-in effects a
// slot stands in for, the quad override and flip, and the reflection planes' blur. Main thread.
#pragma once

class Variable;

int script_set_world_context_ambient(Variable* a);
int script_set_world_context_light(Variable* a);
int script_set_world_context_light_spot_mapping(Variable* a);
int script_set_world_context_daylight(Variable* a);
int script_set_world_context_light_and_ambient(Variable* a);
int script_set_world_context_shadow_one(Variable* a);
int script_set_world_context_shadow_fourty(Variable* a);
int script_set_world_context_shadow_spotlight(Variable* a);
int script_set_world_context_shadow_spot(Variable* a);
int script_set_added_context_ambient(Variable* a);
int script_set_added_context_light(Variable* a);
int script_set_added_context_light_spot_mapping(Variable* a);
int script_set_added_context_daylight(Variable* a);
int script_set_added_context_light_and_ambient(Variable* a);
int script_set_added_context_shadow_one(Variable* a);
int script_set_added_context_shadow_fourty(Variable* a);
int script_set_added_context_shadow_spotlight(Variable* a);
int script_set_added_context_shadow_spot(Variable* a);
int script_set_material_context_ambient(Variable* a);
int script_set_material_context_light(Variable* a);
int script_set_material_context_light_spot_mapping(Variable* a);
int script_set_material_context_daylight(Variable* a);
int script_set_material_context_light_and_ambient(Variable* a);
int script_set_material_context_shadow_one(Variable* a);
int script_set_material_context_shadow_fourty(Variable* a);
int script_set_material_context_shadow_spotlight(Variable* a);
int script_set_material_context_shadow_spot(Variable* a);
int script_set_world_context_zbuffer(Variable* a);
int script_set_added_context_zbuffer(Variable* a);
int script_set_world_context_zbuffer_mapping(Variable* a);
int script_set_added_context_zbuffer_mapping(Variable* a);
int script_set_added_context_edges(Variable* a);
int script_set_material_context_zbuffer(Variable* a);
int script_set_material_context_zbuffer_mapping(Variable* a);
int script_set_material_context_edges(Variable* a);
int script_set_world_context_ambient_null(Variable* a);
int script_set_added_context_ambient_null(Variable* a);
int script_reset_world_context(Variable* a);
int script_reset_added_context(Variable* a);
int script_reset_material_context(Variable* a);
int script_set_world_vs_param(Variable* a);
int script_set_added_vs_param(Variable* a);
int script_set_world_ps_param(Variable* a);
int script_set_added_ps_param(Variable* a);
int script_set_shadow_map_size_var_name(Variable* a);
int script_get_shadow_map_one(Variable* a);
int script_get_shadow_map_fourty(Variable* a);

int script_set_quad_shader(Variable* a);
int script_reset_quad_shader(Variable* a);
int script_set_quad_flip(Variable* a);
int script_set_reflection_parameter(Variable* a);
int script_set_reflection_parameter_all(Variable* a);
