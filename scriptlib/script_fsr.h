// The scripts' upscaling and exposure quads: the sharpening pass of full-screen quads (automatic
// after globalFSR, or asked with quadFSR), sharpening with exposure, the exposure quad and the
// mean brightness of a picture measured on one call in thirteen. The four effects are compiled
// from the texts here at their first use and kept for the life of the program; without a render
// device the built-ins stop the script with a message. Main thread.
#pragma once

class Variable;
class CVertexBuffer;

extern float FSR_VALUE;            // sharpness of the automatic pass (0 strongest, each unit halves it)
extern float exposition_state;     // last measured mean brightness, 0 to 255
extern int exposition_counter;     // 0 to 12: the call that measures is the one at 0
extern const char* script_quads_rcas;
extern const char* script_quads_rcas_expo;
extern const char* script_exposure;
extern const char* script_grayscale;

// The automatic pass of a quad of texture nt (its device number t) at (0, 0, w, h): the sharpened
// picture queued and drawn with the first colour register; false (nothing drawn) without the
// sharpening effect (no render device).
bool DrawAutomaticQuadFSR(int t, int w, int h);

int script_render_global_fsr(Variable* a);
// quadFSR, QuadFSR, quadFSRDim, QuadFSRDim, quadFSRExposure, QuadFSRExposure, quadExposure and
// QuadExposure: the same draws, each naming itself in its messages.
int script_render_quad_fsr(Variable* a);
int script_render_quad_fsr_upper(Variable* a);
int script_render_quad_fsr_dim(Variable* a);
int script_render_quad_fsr_dim_upper(Variable* a);
int script_render_quad_fsr_expo(Variable* a);
int script_render_quad_fsr_expo_upper(Variable* a);
int script_render_quad_expo(Variable* a);
int script_render_quad_expo_upper(Variable* a);
float script_render_calculate_exposition(Variable* a);
