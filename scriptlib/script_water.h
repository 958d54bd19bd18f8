// The scripts' projection, water-effect and stereo settings: the device's projection and a view
// from two points, the depth ratio, the water and reflection effects of the scene being run and
// its daylight, and the desktop's answers to the VR queries (no headset: the hands follow the
// scene camera and the mouse buttons) with the per-eye settings of the stereo view. Main thread.
#pragma once

class Variable;

int script_set_projection(Variable* a);
int script_set_projection_xy(Variable* a);
int script_set_ortho_projection(Variable* a);
float script_get_q(Variable* a);
int script_set_camera_target(Variable* a);
int script_get_matrix_camera_target(Variable* a);
int script_set_daylight_scale(Variable* a);
int script_set_water_effect_level(Variable* a);
// The low detail of the reflected pass of the water (the scene's ReflectionLOD), on for 1 only.
int script_set_water_effect_lod(Variable* a);
// Whether the water's pass keeps the last projection size (the scene's ForceScale).
int script_set_water_effect_scaling(Variable* a);
int script_set_water_effect_aspect(Variable* a);
int script_set_water_effect_move(Variable* a);
int script_set_water_effect_wave(Variable* a);
int script_set_water_effect_speed(Variable* a);
int script_set_water_effect_speed_second(Variable* a);
int script_set_water_effect_hypnosis(Variable* a);
int script_set_water_effect_hypnosis_second(Variable* a);
int script_set_water_effect_reset(Variable* a);
int script_set_water_effect(Variable* a);
int script_set_water_effect_details(Variable* a);
int script_set_reflection_effect_details(Variable* a);
int script_set_daylight_spot(Variable* a);

int script_get_vr_hand_matrix(Variable* a);
int script_get_vr_hand_matrix_orientation(Variable* a);
int script_get_vr_hand_eulers(Variable* a);
int script_get_vr_hands_position(Variable* a);
int script_get_vr_hands_infos(Variable* a);
int script_set_distance_perspective(Variable* a);
int script_set_vr_single_eye_draw(Variable* a);
int script_set_vr_quads_decal(Variable* a);
int script_get_vr_decal(Variable* a);
int script_get_vr_eye(Variable* a);
