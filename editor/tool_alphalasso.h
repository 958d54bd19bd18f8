// The alpha paint selection: a free-hand lasso dragged over the 3D view (left Shift and the left
// button for nine frames, then the button let go with Shift held) gives alpha 0 to every texel of
// the current object's texture slots whose point on the surface projects inside it; Command-Z
// restores the slots the last lasso touched. The mode is SELECTION_ALPHA_QUADSELECT (-1 off, 0
// on and idle, 1 to 9 the countdown of a lasso being dragged); the frame function calls the tool
// once a frame while it is on, with the view's projection and MVIEW loaded. Main thread.
#pragma once

// Per texture slot, a copy of its pixels taken before the last lasso (null: none), with the size
// it had then.
extern unsigned char* raw_texture_alpha_lasso[448];
extern int raw_texture_alpha_lasso_size[448][2];

// One frame of the tool: the caption, the undo key, the orbit and zoom while idle, the lasso's
// points, its application and its drawing.
void SelectingForAlphaLasso();
// Every saved copy freed (a new scene, the mode's end).
void FreeAlphaLassoCopies();
