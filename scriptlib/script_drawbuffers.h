// What scripts draw with besides the objects' own buffers: the diffuse buffer of an added object
// (a small textured quad per vertex of a tessellated copy, coloured by the object's texture under
// it), the questions asked before a shader is chosen (morph keys, environment mapping, glass, a
// bone tree), and the planar projections onto a plane or onto a plane just past the near plane.
// Main thread.
#pragma once

#include "core/vector.h"

class Variable;
class ZOR;

// The colour of texture slot nt of z at mapping (u, v), wrapped into the texture, each byte over
// 255; transparent black for a slot not in use, outside the table or without pixels.
CRGBA GetColorTexture(const ZOR& z, int nt, float u, float v);

int script_create_vb_diffuse(Variable* a);
int script_free_vb_diffuse(Variable* a);
int script_draw_added_is_morph(Variable* a);
int script_draw_added_is_envmapping(Variable* a);
int script_is_added_envmapping(Variable* a);
int script_draw_added_is_glass(Variable* a);
int script_draw_world_is_morph(Variable* a);
int script_draw_world_is_tree(Variable* a);
int script_matrix_project1(Variable* a);
int script_matrix_project2(Variable* a);
int script_matrix_project3(Variable* a);
