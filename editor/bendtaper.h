// The bend and taper tools: while one is on (GEOMETRY_BLENDING, GEOMETRY_TAPING: 0 off, the
// absolute value the axis 1 x, 2 y, 3 z, the sign the end that keeps its shape), holding the right
// button over the 3D view recomputes the current object's vertices from their rest positions
// (Stok2): taper scales across the axis, bend turns, by the mouse's offsets from the view's centre,
// each vertex following by its weight. A vertex's deformation weight is its 16-bit `group`
// (32000 full weight; the tools' toolbar commands fill it), its working weight `coef`. Main thread.
#pragma once

// The weight curve 0 to 2 (X cycles it in the frame function).
extern int BENDTAP;

// One frame of the tools; apply non-zero deforms without the right button.
void BlendingandTaping(int apply);
