// How selected objects stand out in the editor's 3D view: the additive translucent overlay laid
// over each selected, second or multiply selected object after it is drawn (…2), and the
// cartoon-style glow, the object rendered flat into the glow surface which is then laid over the
// whole view through a pulsing blend (…_select renders one object into the surface for the
// view's pre-pass over every selected object; do_aff_sel_wo and do_aff_sel_woadded render and
// lay one object by itself). World objects while TOGGLE_ADDED is 0, added objects while it is 1.
// Main thread, between the render device's begin and end.
#pragma once

class CVertexBuffer;

// 1: the glow is drawn (the overlays are drawn either way).
extern unsigned char CARTOONTAG;
// 1 (the default): the glow surface is laid over the silhouette's neighbourhood only, the pixels
// it can change; 0: over the whole view (the same picture, slower). HALO_BOXES counts the layings
// that were narrowed.
extern unsigned char HALO_OVER_ITS_BOX;
extern int HALO_BOXES;
// The glow surface (a secondary render surface) and the texture number that reads it.
constexpr int GLOW_SURFACE = 50045;
constexpr int GLOW_TEXTURE = -8;

void do_aff_sel_wo_select(int index);
void do_aff_sel_wo(int index);
void do_aff_sel_wo2(int index);
void do_aff_sel_woadded_select(int index);
void do_aff_sel_woadded(int index);
void do_aff_sel_woadded2(int index);
// The glow surface laid over the view (HALO_OVER_ITS_BOX) through quad effect Q with the pulse (the larger of
// 0.3 and sin(Ts)); ends with blending and the alpha test off and the depth test on.
void LayGlowOverView(CVertexBuffer* Q);
// Once a frame after the added objects: the silhouettes' colour white, the pulse time advanced,
// the glow tinted by the icon family (HaloTint, editor/viewframe.h).
void ANIM_SELECTION();
