// Regions of faces grown from a start face through the faces' edge neighbours (f01, f12, f20,
// which these routines read and do not rebuild): the connected part tagged 1, and the coplanar
// region in the work marks. The macro lines TAGCLOSE and FULLTAGCLOSE, the editor's face
// selection and the mapping window pick face sets with them.
#pragma once

class CObject3D;

// Face start tagged 1, then tag 1 spreads from every face tagged 1 into the faces of tag 0 they
// reach (breadth first); faces of another tag are neither entered nor walked through. Nothing for
// a face outside the object.
void TagCloseToCloseFaces(CObject3D* obj, int start);

// The connected part of a mesh from one face: every face's work mark (Tag3) cleared and face's set
// to 1; the neighbour indices rebuilt through shared vertex indices (byIndex non-zero) or through
// coinciding positions (byIndex 0, which also clears every face's tag); then TagCloseToCloseFaces
// from face, so with byIndex non-zero faces already tagged 1 seed the region too. False, changing
// nothing, when face is not a face of obj (macro text names it).
bool TAGCLOSE(CObject3D* obj, int face, int byIndex);

// The work mark (Tag3) 1 spread from face over the connected faces lying in the plane of face
// ref: a face is accepted when its local normal n has n . n_ref > 1 - SMALLF2 (single precision)
// or is degenerate (|n|^2 < 0.01); faces already marked are barriers. An explicit stack (a flat
// region can hold every face). Nothing for a face or reference outside the object.
void TagCoplanarFaces4(CObject3D* obj, int face, int ref);
