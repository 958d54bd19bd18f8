// Drawing of the quick balls: a density pass splats every visible ball into secondary surface
// 50044, the balls are sorted by depth, and one screen quad per ball, nearest first, shades a
// continuous surface from the density with a composite effect (plain, smoke, cloud or a scene's).
#pragma once

#include "core/matrix.h"
#include "core/vector.h"

class CVertexBuffer;

// The script's drawing surface (13: the render of RENDERX x RENDERY) and whether it is scaled;
// set by setRenderTarget.
extern int secondary_rendertarget, scale_rendertarget;

// What the frame tells the quick-ball draw: the script camera's view matrix, the render size and
// the configured width of secondary surface 50044. The editor installs its own source; the
// default reads the render device (its view, the window size, the surface's width).
struct QuickBallFrame {
    CMatrix view;
    int renderX, renderY, secondary7W;
};
extern QuickBallFrame (*quickBallFrame)();

extern int shaderQZ_value;          // composite: 0 plain, 1 smoke, 2 cloud, -1 - k scene shader k
extern unsigned char init_quickballs;  // 1 until the resources exist
extern float save_alpha_qz;         // alpha in the quad colours (-1: none written)
extern int qbtab[];                 // per draw: ball index, depth, splat corner and side
extern float qbtabz[];
extern CVector qbtabV[];
extern int shaderQZ_pos, shaderQZ_locked;
extern CVertexBuffer *vbQZ, *shaderQZ, *shaderQZ2, *shaderQZ3, *basefxblack, *basefxblackmorph;
extern CVertexBuffer *fxblack, *fxblackmorph;  // the silhouette effects in use

extern const char shader_script_QZ[], shader_script_QZ_2[], shader_script_QZ_3[];
extern const char shader_script_black[], shader_script_black_morph[];

// Makes the resources once (splat texture, quad buffer, the five effects, the built-in
// silhouette effects chosen); later calls only make the splat again when it is gone.
void INIT_QUICKBALLS();
// Releases the resources (the program's end).
void FREE_QUICKBALLS();
// Density pass (when QUICKBALLS_DrawSilhouette is 1), sort and composite of the stored balls;
// nt is the composite's texture, a the quads' alpha, light the light vector.
void DRAW_QUICKBALLS(int nt, float a, CVector light);
void QZ(CVector light, float w, float h, float f2, float f3, float Ws, float Hs, float z, float f7, float x, float y,
        float qw, float qh);
void DRAWQZ(CVector light, float, float);
// Sorts entries lo..hi of qbtab by qbtabz, ascending.
void QZ_QuickSort(int lo, int hi);
// Whether added object n's box (its position +- its radius) meets the balls' volume.
bool QBInclusionAdded(int n);
// The silhouette effect (morph: of the morphing objects): scene shader slot shd, or the built-in
// one for a negative number or an empty slot; false, nothing changed, for a number past the slots.
bool setQuickBallShaderBlack(int shd, bool morph);
