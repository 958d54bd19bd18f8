// Brush scripts: a soft brush applied to an added object at a point of its surface (given in
// world space, as a face and a point, or picked at a screen position) pushes the vertices near it
// along their normals with a smooth falloff and refines the faces the push stretched; the object
// is replaced in its slot by the refined one. Every entry checks its object and face: before any
// brushSet, or with a number outside the object, nothing happens. Main thread.
#pragma once

#include "core/vector.h"

class Variable;

extern int BRUSH_OBJECT_IN_PROCESS;   // -1 none
extern float ScaleZozizUzaze;         // brush radius, a fraction of the object's radius (0.4)
extern float ForceZozizUzaze;         // the push at the centre (0.02)
extern float RadiusZozizUzaze_sc;     // the object's radius at the last application (-1)
extern float ZozizUzazeGloubiboulGa;  // stretch above which a face is refined (1.73)
extern int ZozizUzazeMethodExpand;    // 0: against the mean perimeter; else its own earlier one
extern int SHOW_POINTER_BRUSH;
extern int FACEBrushApply2D;
extern CVector PointerBrushApply2D;

// One application at p on face `face` of added object add.
void ApplyZozizUzaze(int add, int face, CVector p);

int script_brush_set(Variable* a);
int script_brush_setforce(Variable* a);
int script_brush_setscale(Variable* a);
float script_brush_force(Variable* a);
float script_brush_scale(Variable* a);
int script_brush_mania(Variable* a);
int script_brush_mania_2d(Variable* a);
int script_brush_mania_calc_2d(Variable* a);
int script_brush_mania_FACE(Variable* a);
int script_brush_enable_pointer(Variable* a);
int script_brush_mania_pi(Variable* a);
int script_brush_mania_get_FACE(Variable* a);
int script_brush_mania_koef(Variable* a);
int script_brush_mania_method(Variable* a);
