// The scripts' own glow passes: the glowing parts drawn by a script function into secondary
// surface 50039 (or a surface the script filled) blurred by the device's glow quad into 50040,
// which the script lays over its frame; the drawing surface, view and texture offset put back.
// Main thread.
#pragma once

class Variable;

// 50040, or 0 with nothing changed when the function is not one of the running program's.
int script_draw_glow(Variable* a);
int script_draw_glow_pow2(Variable* a);
int script_draw_glow_surface(Variable* a);
int script_draw_glow_surface_pow2(Variable* a);
