// The scripts' lights: the two dynamic lights an added object carries, the scene's ambient,
// daylight and underwater colours, the render device's point lights and the light trees; the
// shadow and lighting values handed to script effects; and the scripted passes that draw the
// world lit by one light (its shadows with it or not), each on a device light borrowed after the
// lights in use and given back black, so that the count of lights in use is the same afterwards.
// Main thread.
#pragma once

#include "render/3d_api_base.h"

class Variable;

// The device's basic lights (getNumberLights).
constexpr int NUMBASICLIGHT_RENDER = 8;
// The borrowed light's record, kept across a pass (pushlight), written back after it black
// (poplight: the saved record with colour 0, a point light).
extern CLightAPI savelighttemp;
void pushlight(int n);
void poplight(int n);

int script_is_dynamic_light(Variable* a);
int script_set_dynamic_light(Variable* a);
int script_get_dynamic_light_position(Variable* a);
int script_get_dynamic_light_world_position(Variable* a);
int script_get_dynamic_light_color(Variable* a);
float script_get_dynamic_light_attenuation(Variable* a);
int script_is_second_dynamic_light(Variable* a);
int script_set_second_dynamic_light(Variable* a);
int script_get_second_dynamic_light_position(Variable* a);
int script_get_second_dynamic_light_world_position(Variable* a);
int script_get_second_dynamic_light_color(Variable* a);
float script_get_second_dynamic_light_attenuation(Variable* a);

int script_get_ambient(Variable* a);
int script_get_ambient_second(Variable* a);
int script_set_ambient(Variable* a);
int script_set_ambient_second(Variable* a);
int script_set_primary_ambient(Variable* a);
int script_set_primary_ambient_second(Variable* a);
int script_get_daylight_color(Variable* a);
int script_set_daylight_color(Variable* a);
int script_get_daylight_vector(Variable* a);
int script_set_daylight_vector(Variable* a);
int script_get_underwater_color(Variable* a);
int script_set_underwater_color(Variable* a);

// Device lights: a number outside the device's table (negative ones in the setters and the two
// float getters) changes and writes nothing and answers 0.
int script_get_light_color(Variable* a);
int script_get_light_position(Variable* a);
float script_get_light_attenuation(Variable* a);
float script_get_light_range(Variable* a);
int script_set_light_color(Variable* a);
int script_set_light_position(Variable* a);
int script_set_light_attenuation(Variable* a);
int script_set_light_range(Variable* a);
int script_set_light(Variable* a);
int script_get_number_lights(Variable* a);
int script_get_light_closer(Variable* a);
int script_get_second_light_closer(Variable* a);
int script_get_bsp_daylight(Variable* a);
int script_get_bsp_light(Variable* a);
int script_get_wo_insider(Variable* a);
int script_get_wo_status(Variable* a);

// Shadow values for script effects: the slot must hold an effect ("Error not a shader.", "Error
// shader not loaded.", -1).
int script_set_dynamic_light_params(Variable* a);
int script_set_dynamic_light_params_names(Variable* a);
int script_draw_render_set_exterior_multi(Variable* a);
int script_draw_render_set_multi(Variable* a);
int script_draw_render_set_light(Variable* a);
int script_draw_render_set_ref(Variable* a);
int script_distance_shadows_builtin(Variable* a);
int script_force_shadowmap_distance(Variable* a);
int script_set_daylight_distance(Variable* a);
float script_get_daylight_distance(Variable* a);
int script_get_light_exterior(Variable* a);
int script_set_secondary_fourty(Variable* a);
int script_set_texture_fourty(Variable* a);
int script_set_texture_shadowmap(Variable* a);
// The view direction of four-map `fourty` (a zero vector outside 0 to 3) and the tetrahedron's
// centre.
int script_get_render_target_fourty(Variable* a);
int script_get_render_target_fourty_center(Variable* a);
int script_shadows_fourty_vertical_angulus(Variable* a);

// The passes: the shadowed passes of one light or of the daylight, and the lit passes of a point
// light, a spot light and a spot map. With every device light in use the pass is skipped (0).
int script_draw_render_shadows(Variable* a);
int script_draw_render_shadows_builtin(Variable* a);
int script_draw_light(Variable* a);
int script_draw_light_range(Variable* a);
int script_draw_spot_light(Variable* a);
int script_draw_spot_light_range(Variable* a);
int script_draw_spot_map(Variable* a);
int script_draw_spot_map_range(Variable* a);
int script_set_falloff_dynamic_light(Variable* a);
int script_light_draw_threshold(Variable* a);
int script_set_vars_lights(Variable* a);
int script_draw_env_mapping_in_light(Variable* a);
int script_draw_each_enviro(Variable* a);
int script_set_texture_enviro(Variable* a);
int script_draw_enviro(Variable* a);
