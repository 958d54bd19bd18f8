// Collision and scene queries of scripts: the results every ray test of the collision built-ins
// leaves (read back by pointI, normalI, faceI, worldI, addedI and resultI), the minimal collision
// radius, the height over a 4 x 4 grid of quarter heights, and the tag and texture-test switches.
// The script's thread only.
#pragma once

#include "core/vector.h"

class Variable;

// The last hit of any ray test: its point, unit normal, fraction of the test segment, a derived
// vector (zeroed by each stage hit, written by reflexion), and the face, added object and world
// object hit (-1: none, or the other kind).
extern CVector script_vpointI, script_vnormalI, script_vresultI;
extern float script_vtI;
extern int script_vfaceI, script_vaddedI, script_vworldI;

// The minimal collision radius, 3 at start.
extern float RAYON_MINIMAL_COLLIDE;

// The height at p over the grid whose rows q0 to q3 (along z; their x, y, z, w are the columns
// 0 to 3, along x) sit at the fractions 0, 0.333, 0.666 and 0.999 of the box (mini, its size
// bound): the band of fz = (p.z - mini.z) / bound.z picks the row pair (0, 1) below 0.333, (1, 2)
// below 0.666, else (2, 3), the band of fx the column pair likewise, each fraction within its
// band clamped to 0..1, and the four heights interpolated (a zero size on x or z gives that
// axis the fraction 0). `unused` is not read.
float height_translates(CVector p, CVector mini, CVector unused, CVector bound, const CVector4& q0, const CVector4& q1,
                        const CVector4& q2, const CVector4& q3);
// The same with each clamped fraction f bent to f - keof sin(2 pi f).
float height_translates_sin(CVector p, float keof, CVector mini, CVector unused, CVector bound, const CVector4& q0,
                            const CVector4& q1, const CVector4& q2, const CVector4& q3);

// minimalCollide(float r): the radius r, or 3 for a negative r; 0.
int script_minimal_collide(Variable* a);
// pointI(vector v), normalI(vector v), resultI(vector v): the hit point, normal and derived vector
// into v; 0. faceI(), worldI(), addedI(): the face, world object and added object of the hit.
int script_point_i(Variable* a);
int script_normal_i(Variable* a);
int script_result_i(Variable* a);
int script_face_i(Variable* a);
int script_world_i(Variable* a);
int script_added_i(Variable* a);
// setTagWorld(int n,int tag), setTagAdded(int n,int tag): the tag of world or added object n of
// the running scene; 0, or "Number of -World Objects- is overpassed." / "Number of -Additionnals-
// is overpassed." and -1 for an n outside its objects.
int script_set_tag_world(Variable* a);
int script_set_tag_added(Variable* a);
// setTexturesTest(int nt,int on): whether faces of texture nt take part in the ray tests; 0 (a
// number outside 0..8191 changes nothing).
int script_set_textures_test(Variable* a);
