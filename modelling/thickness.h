// Thickness of scanned surfaces: an open shell gets a back side (a reversed copy pushed along x,
// y or z, its border vertices staying on the shell's border) and becomes a closed solid.
//
// The back is pushed toward +axis when more than half of the object's vertex normals point
// toward -axis, else toward -axis. An object without open edge has no border to keep: every
// operation here then refuses (returns 0) and changes nothing.
#pragma once

class CObject3D;

// Ring falloff: the inner vertices of the back pushed by 0.3 x the mean edge length at the
// border, then ring after ring further by its distance from the border (mode is MoveLevel's: bit
// 0 measures along the axis only) with a falloff of 0.9 per ring. The new back faces end
// selected, the old ones not, and the inner vertices of the back carry 1 in their selection mark.
int MakeThicknessScan(CObject3D* obj, int axis, int mode);
// The same with mode 0 and without the selection marks.
int MakeThicknessScanLessOld(CObject3D* obj, int axis);
// Level depths: a depth propagated inward from the border, level by level, pushes each inner
// vertex of the back by 1.75 x its own depth.
int MakeThicknessScanLess(CObject3D* obj, int axis);
// Helper of the level depths: averages size with the face's edge neighbours' half largest
// squared edge lengths and marks (group 1) their vertices near the face's centre.
void setTemp(CObject3D* obj, int face, float& size);
// The whole command: weld, level depths, weld, mapping back onto the vertices, nurbslow, weld at
// the mapping tolerance SMALLF2; the object takes the result's arrays.
int CompleteThickness(CObject3D* obj, int axis);
// The same with the progress bar "Thickness...", subdividing only while the left Shift key is
// held (a plain copy otherwise).
int CompleteThicknessDlg(CObject3D* obj, int axis);
