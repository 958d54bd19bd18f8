// Growing face selections (the face selection is the faces' tag2, non-zero when selected; the
// face tag is the work mark and is left holding the old or the new selection). The floods walk
// explicit work lists, so regions of any size are filled.
#pragma once

class CObject3D;
class CVector;

// One ring: every face sharing an edge (by vertex index) with a selected face is selected; the
// tags keep the old selection.
void CloseSelectionWithSelectedFaces(CObject3D* object);
// Notch filling: every unselected face with exactly two selected neighbours (touching by
// position) is selected.
void CloseSelectionWithSelectedFacesMinimalEdges(CObject3D* object);
// Smooth-region growth: from every selected face, the faces reached across edges (by position)
// whose normals agree within about 20 degrees (dot product above 0.94) with the face they are
// reached from become selected.
void SelectContinuousSameNormals(CObject3D* object);
// The flood behind it: face f, when its tag is 0 and its normal's dot product with n exceeds
// 0.94, gets tag 1 and the flood goes on to its untagged neighbours with f's own normal, depth
// first in edge order, as the recursive definition visits them.
void TagCloseFacesZ(CObject3D* object, CVector n, int face);
// Tag 1 over the whole edge-connected part that holds the face.
void TagCloseFaces(CObject3D* object, int face);
