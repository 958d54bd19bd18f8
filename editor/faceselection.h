// The click selection of the face mode: a click on a face of the current object selects that
// face, its element (the faces connected to it), the faces bound to its bone, or its coplanar
// region, by the mode switches the held modifier keys set. Main thread.
#pragma once

class CFace;
class CObject3D;
class CVector;

// The face region handler, once a frame in the face mode while Space is held: a press starts a
// countdown of nine frames; a release after it tags the faces in the rectangle (SelX, SelY) to
// the mouse, the ellipse (left Control) or the lasso (left Shift), narrowed to the smooth patch
// under the region's centre when SELECTCONTINUOUSFACES is 1, and selects them: replacing, adding
// with D, removing with C; left Option unselects the tagged faces only. A shorter press selects
// nothing.
int SelectFaces();
// The smooth-patch flood from face f through tagged faces (tag 1, cleared on the way) across edges
// whose normals differ by less than about 25.8 degrees, or 60 when the neighbour's far corner is
// not in front of f's plane (behind for s = -1); reached faces get Tag3 = 1. direction is not read.
void selectTaggedFaces(CObject3D* o, int f, CVector& direction, float s);
// The edge test of that flood for edge `edge` of face f and its neighbour g, with f's plane
// (nx, ny, nz, d): true when the flood does not cross.
bool Concav(CObject3D* o, int f, int edge, int g, float s, float nx, float ny, float nz, float d);

// The face mode's switches: element mode, single-face mode, element mode adding to the selection.
extern int TOGGLE_SELECTELEMENT, TOGGLE_SELECTSINGLEFACE, TOGGLE_SELECTELEMENT_ADD;

// The switches from the held modifiers, once a frame while the face mode is on: left Control alone
// the element (replacing), left Shift and left Control the element added, left Shift alone the
// single face, neither none; without Control the adding switch keeps its value. While geometry blending or taping is on only the adding switch
// follows left Shift, in element mode.
void FaceModeSwitches();

// The bone of a face: the first bone index that at least two of its vertices share, else vertex 0's.
int FaceBone(const CFace& f);

// The click on the release frame (before the region handler): picks the face under the mouse on
// the current object and selects by the switches; 1 when the selection changed. A release away
// from the press point while a face region is dragged is left to the region handler.
int SelectFaces2();
