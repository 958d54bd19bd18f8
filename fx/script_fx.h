// Entries of the particle built-ins: each reads its row's arguments from the call's records and
// works on the system of the current bank named by its first argument (particleengine.h).
#pragma once

// Declares the functions that carry out the script's particle calls. They share one shape: a
// pointer to the first of the call's Variable records goes in and one plain number comes back, int
// for all but two of them. No argument count travels with the pointer, so the caller must supply
// as many records as the entry reads. Variable is only forward-declared because nothing here needs
// its layout; code that fills the records, as the tests do, includes script/variable.h as well.
class Variable;

int script_petals_switch_base(Variable* args);
int script_petals_get_base(Variable* args);
int script_petals_log(Variable* args);
int script_petals_init(Variable* args);
int script_petals_kill(Variable* args);
int script_petals_reset(Variable* args);
int script_petals_set_translation(Variable* args);
int script_petals_set_rotation(Variable* args);
int script_petals_draw(Variable* args);
int script_petals_draw_reflection(Variable* args);
int script_petals_toggle_draw(Variable* args);
int script_petals_set_force(Variable* args);
int script_petals_scale(Variable* args);
int script_petals_set_active(Variable* args);
int script_petals_get_nb_particles(Variable* args);
int script_petals_get_xyz_particle(Variable* args);
int script_petals_get_prev_xyz_particle(Variable* args);
int script_petals_get_prev2_xyz_particle(Variable* args);
int script_petals_get_texture_particle(Variable* args);
// This entry and the next return float where the others return int. Code that keeps entries in
// function pointers must hold the two kinds apart, since calling through a pointer of the wrong
// type is undefined behaviour.
float script_petals_get_radius_particle(Variable* args);
float script_petals_get_time_lapse_particle(Variable* args);
int script_petals_down_limit(Variable* args);
int script_petals_up_limit(Variable* args);
int script_petals_set_alpha(Variable* args);
int script_petals_del_alpha_zero(Variable* args);
int script_petals_set_alpha_particles(Variable* args);
int script_petals_set_local(Variable* args);
int script_petals_set_radius(Variable* args);
int script_petals_calculate(Variable* args);
int script_petals_ortho(Variable* args);
int script_petals_set_static(Variable* args);
int script_petals_unset_static(Variable* args);
int script_petals_add_fire(Variable* args);
int script_petals_add_fire_lapse(Variable* args);
int script_petals_add_fire_chaos(Variable* args);
int script_petals_add_fire_blend(Variable* args);
int script_petals_add_fixed(Variable* args);
int script_petals_add_fixed_blend(Variable* args);
int script_petals_add_groove(Variable* args);
int script_petals_add_groove_lapse(Variable* args);
int script_petals_add_groove_rand(Variable* args);
int script_petals_add_groove_gravity(Variable* args);
int script_petals_add_groove_gravity_scale(Variable* args);
int script_petals_add_particule(Variable* args);
int script_petals_add_particule_random(Variable* args);
int script_petals_add_particule_blend(Variable* args);
int script_petals_add_clouds(Variable* args);
int script_petals_add_impostors(Variable* args);
int script_petals_add_particules_from_texture(Variable* args);
int script_petals_add_particules_groove_from_texture(Variable* args);
int script_zfar_particles_calculate(Variable* args);
