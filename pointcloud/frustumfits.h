// Translation fits of overlapping scans restricted to the region each sees of the other (the
// frustum of interest, modelling/frustumtags.h) or to surfaces of a given slope. They move the
// first object A by a change of its position only; B is the reference.
#pragma once

class CObject3D;

// Region by type: 0 every vertex of both; 1 or -1 the vertices of the faces inside each other's
// frustum of interest (margin 1.5); 2 or -2 those on walls (world normal |y| < 0.3); other values
// the selection marks (tag2) as the objects carry them. Translation fits both ways (10 steps;
// type >= 2 keeps off the vertical); the shift of the smaller residual (the second on a tie)
// moves A, unless it reaches a sixth of A's box diagonal and type >= 0.
void ICP_FIT_FRUSTUM(CObject3D* A, CObject3D* B, int type);
// Four region trials (frustum, then the three slope forms), each a translation fit of B's
// selected face vertices onto A's; the trial of smallest residual (the earlier on a tie) moves A.
// allSelected: every vertex of B counts as selected; limitDistance: B's vertices beyond the
// middle of its nearest and farthest distances from its origin are left out.
void ICP_FIT2_FRUSTUM(CObject3D* A, CObject3D* B, bool allSelected, bool limitDistance);
