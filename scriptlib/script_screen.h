// The screen, surface and object queries of scripts: the sizes and density of the screen and the
// render surfaces, an added object's animated placement, the clone a draw callback is drawing, an
// object's lowest point, a 2D segment crossing, a slot effect's sampler stages, a keyword of an
// added object's attribute text, the frame preparation, and the function executeZOR runs. Main
// thread.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"

class Variable;

// The point of the last segment crossing found.
struct Inter2D {
    float x, y;
};
extern Inter2D Inter2D_Point;
// 1 and the crossing of A1-A2 with B1-B2 in *p, or 0 (parallel, apart, or degenerate).
int IntersectionSegment(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2, Inter2D* p);

int script_get_screen_width(Variable* a);
int script_get_screen_height(Variable* a);
int script_get_screen_x(Variable* a);
int script_get_screen_y(Variable* a);
int script_get_surface_size(Variable* a);
float script_get_desktop_scale(Variable* a);
float script_get_screen_scale(Variable* a);
float script_get_screen_inches(Variable* a);
float script_get_screen_dpi(Variable* a);
int script_get_position_anim_added(Variable* a);
int script_get_rotation_anim_added(Variable* a);
// The clone in hand of the running scene's clone pass (ZOR::ActualClonePosition and its rotation
// and world matrix; the matrix identity outside the passes).
int script_get_position(Variable* a);
int script_get_rotation(Variable* a);
int script_get_matrix(Variable* a);
float script_get_world_distance_to_ground(Variable* a);
float script_get_added_distance_to_ground(Variable* a);
int script_get_added_script_tag(Variable* a);
int script_set_frame(Variable* a);
// A name that names no function of the running program: "Function not referenced." and -1, and
// no function set.
int script_set_execute_zor(Variable* a);
// Runs the function setExecuteZOR set (its file name is not read); 0, and nothing without one.
int script_execute_zor(Variable* a);
int script_set_association(Variable* a);
int script_intersection_segment(Variable* a);
float script_intersection_segment_x(Variable* a);
float script_intersection_segment_y(Variable* a);
