// The scripts' 2D physics: sixteen worlds of the 2D engine, the current world and body, the base
// frame the placements and joints take their points in, and the built-ins over them.
#pragma once

#include "script/variable.h"

class CPhysic2D;
class CPhysicObject2D;

constexpr int PH2D_WORLDS = 16;

// World n (0..15), made at its first use; it lives until the program ends.
CPhysic2D* Physic2DWorld(int n);
// The current world (world 0 until choose2DPhysics picks another) and the current body (null).
CPhysic2D* CurrentPhysic2D();
extern CPhysicObject2D* ph;
extern float base_ph_px, base_ph_py, base_ph_w;

// Worlds.
int script_ph2d_choose(Variable* a);
int script_ph2d_init(Variable* a);
int script_ph2d_free(Variable* a);
int script_ph2d_set_gravity(Variable* a);
int script_ph2d_set_iter(Variable* a);
int script_ph2d_levels(Variable* a);
int script_ph2d_reset(Variable* a);
int script_ph2d_process(Variable* a);
// Bodies.
int script_ph2d_add_static(Variable* a);
int script_ph2d_add_dynamic(Variable* a);
int script_ph2d_add_dynamic_ball(Variable* a);
int script_ph2d_del_dynamic(Variable* a);
int script_ph2d_del_static(Variable* a);
int script_ph2d_set_dynamic_instance(Variable* a);
int script_ph2d_set_static_instance(Variable* a);
// Outline of the current body.
int script_ph2d_add(Variable* a);
int script_ph2d_addsprite(Variable* a);
int script_ph2d_rotate(Variable* a);
int script_ph2d_translate(Variable* a);
int script_ph2d_scale(Variable* a);
int script_ph2d_center(Variable* a);
// Values of the current body.
int script_ph2d_set_coo_r(Variable* a);
int script_ph2d_set_coo_default(Variable* a);
int script_ph2d_set_coo_default_deg(Variable* a);
int script_ph2d_set_vit_w(Variable* a);
int script_ph2d_set_falling(Variable* a);
int script_ph2d_set_force(Variable* a);
int script_ph2d_set_mass(Variable* a);
int script_ph2d_set_momentum(Variable* a);
int script_ph2d_set_friction(Variable* a);
int script_ph2d_set_restitution(Variable* a);
int script_ph2d_set_el(Variable* a);
int script_ph2d_enable_collision(Variable* a);
// Queries on the current body.
int script_ph2d_is_ball(Variable* a);
float script_ph2d_get_R(Variable* a);
float script_ph2d_get_x(Variable* a);
float script_ph2d_get_y(Variable* a);
float script_ph2d_get_w(Variable* a);
float script_ph2d_get_vx(Variable* a);
float script_ph2d_get_vy(Variable* a);
float script_ph2d_get_vw(Variable* a);
int script_ph2d_static(Variable* a);
int script_ph2d_c_ground(Variable* a);
int script_ph2d_c_object(Variable* a);
int script_ph2d_get_nb_seg(Variable* a);
float script_ph2d_get_seg_x1(Variable* a);
float script_ph2d_get_seg_y1(Variable* a);
float script_ph2d_get_seg_x2(Variable* a);
float script_ph2d_get_seg_y2(Variable* a);
float script_ph2d_get_seg_x1a(Variable* a);
float script_ph2d_get_seg_y1a(Variable* a);
float script_ph2d_get_seg_x2a(Variable* a);
float script_ph2d_get_seg_y2a(Variable* a);
// Joints of the current world's current set.
int script_ph2d_addjointfixe(Variable* a);
int script_ph2d_addjointfixe_lim(Variable* a);
int script_ph2d_addjoint(Variable* a);
int script_ph2d_addjoint_lim(Variable* a);
int script_ph2d_addpivot(Variable* a);
int script_ph2d_addpivot_lim(Variable* a);
int script_ph2d_addspring(Variable* a);
int script_ph2d_addspring_lim(Variable* a);
int script_ph2d_deljoint(Variable* a);
int script_ph2d_deljointfixe(Variable* a);
int script_ph2d_deljointi(Variable* a);
int script_ph2d_get_nb_joints(Variable* a);
int script_ph2d_set_pos_joints(Variable* a);
float script_ph2d_get_joint_x(Variable* a);
float script_ph2d_get_joint_y(Variable* a);
int script_ph2d_get_joint_type(Variable* a);
int script_ph2d_set_joint_dynamic_instance1(Variable* a);
int script_ph2d_set_joint_dynamic_instance2(Variable* a);
