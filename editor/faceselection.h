// The click selection of the face mode: a click on a face of the current object selects that
// face, its element (the faces connected to it), the faces bound to its bone, or its coplanar
// region, by the mode switches the held modifier keys set. Main thread.
#pragma once

class CFace;

// The face mode's switches: element mode, single-face mode, element mode adding to the selection.
extern int TOGGLE_SELECTELEMENT, TOGGLE_SELECTSINGLEFACE, TOGGLE_SELECTELEMENT_ADD;

// The switches from the held modifiers, once a frame while the face mode is on: left Control alone
// the element (replacing), left Shift and left Control the element added, left Shift alone the
// single face, neither none. While geometry blending or taping is on only the adding switch
// follows left Shift, in element mode.
void FaceModeSwitches();

// The bone of a face: the first bone index that at least two of its vertices share, else vertex 0's.
int FaceBone(const CFace& f);

// The click on the release frame (before the region handler): picks the face under the mouse on
// the current object and selects by the switches; 1 when the selection changed. A release away
// from the press point while a face region is dragged is left to the region handler.
int SelectFaces2();
