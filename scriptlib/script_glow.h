// The scripts' own glow passes: the glowing parts drawn by a script function into secondary
// surface 50039 (or a surface the script filled) blurred by the device's glow quad into 50040,
// which the script lays over its frame; the drawing surface, view and texture offset put back.
// And the height map: the scene's added objects seen from above, each pixel their height packed
// into its colour. Main thread.
#pragma once

class CVertexBuffer;
class Variable;

// The height map's effect, made at its first use and kept: a pixel's height t = (y - H.x) / H.y
// packed by halfValue16ToRGB(-1, t), so t = 2 (blue + green / 255) - 1.
extern const char* script_eff_relief;
extern CVertexBuffer* effheight;

// 50040, or 0 with nothing changed when the function is not one of the running program's.
int script_draw_glow(Variable* a);
int script_draw_glow_pow2(Variable* a);
int script_draw_glow_surface(Variable* a);
int script_draw_glow_surface_pow2(Variable* a);

// heightmapSceneDraw(sx, sz, center, hx, hy, drawclones): the visible added objects (and, with
// drawclones, the clones of added objects) drawn into the current surface looking down on center
// through an sx x sz orthographic lens; the view and lens stay loaded. 0; without a render device
// the script stops with a message (-1).
int script_render_scene_heightmap(Variable* a);
