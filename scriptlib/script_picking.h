// The scripts' pointer picking and inside tests on ActualScene. A pick follows the ray from Camera
// along a direction (from a screen point through the render device's PickVecteur, or given by the
// script) and keeps its nearest hit in the pointer globals that the queries read; the inside
// tests place a point or an added object's vertices against boxes; the light test hides the
// added objects that no visible carried light reaches. Main thread.
#pragma once

#include "core/maths.h"

class Variable;

// The last pick: the object hit (world or added numbering; -1 at start, kept by a miss), its face
// (-1 after a miss), 1 world, 2 added, -1 nothing, and the world point of the hit (kept by a
// miss).
extern int OBJECT_At, FACE_At, WOADD_At;
extern CVector Pointer_At;

// Picks along the ray from Camera with direction u, at most 1000 x |u| long and 50000 from the
// camera: world objects (faces turned to the camera, their back faces for a status other than 0)
// before added objects; a later hit wins only when strictly nearer. 1 on a hit.
int GetPointer(CVector u);
// The same through screen point (x, y) of a w x h screen.
int GetPointer(int x, int y, int w, int h);

int script_set_pointer_xy(Variable* a);
int script_set_pointer_xywh(Variable* a);
int script_set_pointer_vector(Variable* a);
int script_get_pointer_vector(Variable* a);
int script_is_pointer_added(Variable* a);
int script_is_pointer_world(Variable* a);
int script_get_pointer_num(Variable* a);
int script_get_pointer_num_face(Variable* a);
int script_disable_unlighted_added_visible(Variable* a);
// The first object's position strictly inside the second's partition box grown by 1: 1, else 0
// (also for an index that names no object, and for an object against itself).
int script_is_added_inside_added(Variable* a);
int script_is_added_inside_world(Variable* a);
int script_is_world_inside_added(Variable* a);
int script_is_world_inside_world(Variable* a);
// 1 for an added object named from "NAVADD" (six characters compared), 0 otherwise and for an
// index that names no added object.
int script_is_navmesh(Variable* a);
int script_inside_box_added(Variable* a);
int script_inside_secondary_box_added(Variable* a);
int script_is_in_a_box(Variable* a);
