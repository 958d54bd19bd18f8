// The effect meshes the scripts draw from their draw callbacks: a bubble (an environment-mapped
// sphere), a column of smoke (a waving strip turned towards the camera) and a shock wave (a flat
// ring that widens). Each mesh and its blended effect are made at the first call and kept for the
// life of the program; without a render device the built-ins stop the script with a message. The effect texts are globals so the tests judge them. Main thread, inside
// the frame.
#pragma once

class CVertexBuffer;
class Variable;

extern CVertexBuffer *vb_bubble, *vb_bubble_fx, *vb_smoke, *vb_smoke_fx, *vb_wave, *vb_wave_fx;
extern const char *script_eff_bubble, *script_eff_smoke, *script_eff_wave;

int script_draw_bubble(Variable* a);
int script_draw_bubble_xyz(Variable* a);
int script_draw_fumee(Variable* a);
int script_draw_wave(Variable* a);
