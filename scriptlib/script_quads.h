// The scripts' screen quads: rectangles of the current drawing surface queued in the render
// device's quad batch with the texture, corner coordinates, colours and depth their built-in
// gives, each wrapped in its render-state recipe while MACHINE_STATE is set; the second quad
// colour register; the copy of depth and stencil between surfaces. Every built-in answers 0.
// Main thread.
#pragma once

class Variable;

// The second quad colour register (the end colour of gradient quads), 1 each; never reset.
extern float QUADS_R2, QUADS_G2, QUADS_B2, QUADS_A2;
// The automatic sharpening switch of full-screen quads, cleared at each script start.
extern unsigned char FSRActivated;

// The device's number for a script texture number: 50038 to 50058 become the secondary surfaces'
// codes -1 to -21 (shown upright), every other number stays.
int ScriptQuadTexture(int nt);
// The automatic sharpening pass offered the quads of QuadNA, QuadBlend and QuadBlendColor: true
// when it drew the quad itself. False unless FSRActivated is set and the quad covers the screen
// with the picture of surface 50041 to 50043.
bool AutomaticQuadFSR(int nt, int x, int y, int w, int h);

int script_set_color_quad_rgba2(Variable* a);
int script_set_color_quad_rgb2(Variable* a);
int script_render_quad(Variable* a);
int script_render_quadnoalpha(Variable* a);
int script_render_quad_blend(Variable* a);
int script_render_quad_color(Variable* a);
int script_render_quadrot_color(Variable* a);
int script_render_quadrot_color_full(Variable* a);
int script_render_quadgradient(Variable* a);
int script_render_quadfour(Variable* a);
int script_render_quadzob(Variable* a);
int script_render_quadz(Variable* a);
int script_render_quad_blendz(Variable* a);
int script_render_quad_colorz(Variable* a);
int script_render_quadrot_colorz(Variable* a);
int script_render_quadrot_colorz_full(Variable* a);
int script_render_quad_blendz2(Variable* a);
// Depth and stencil of secondary surface src (50038 to 50061) blitted to the screen (dest 13) or
// to secondary surface dest, corner to corner; any other src or dest copies nothing.
int script_render_quadzbuffer(Variable* a);
