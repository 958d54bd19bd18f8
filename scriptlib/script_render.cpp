#include "scriptlib/entries.h"

int script_is_googlevr(Variable*) { return 0; }
int script_is_googlevronly(Variable*) { return 0; }
int script_is_vr(Variable*) { return 0; }
int script_toggle_hands(Variable*) { return 0; }
int script_set_vr_scaling(Variable*) { return 0; }
int script_set_vr_hands_scaling(Variable*) { return 0; }
int script_render_vr_x(Variable*) { return 0; }
int script_render_vr_y(Variable*) { return 0; }
int script_reset_shaders(Variable*) { return 0; }
float script_mul_viewprojrhw(Variable*) { return 1.0f; }
