// Translation fits of overlapping scans restricted to the region each sees of the other (the
// frustum of interest, modelling/frustumtags.h) or to surfaces of a given slope. They move the
// first object A by a change of its position only; B is the reference.
#pragma once

#include "core/maths.h"

class CObject3D;

// Region by type: 0 every vertex of both; 1 or -1 the vertices of the faces inside each other's
// frustum of interest (margin 1.5); 2 or -2 those on walls (world normal |y| < 0.3); other values
// the selection marks (tag2) as the objects carry them. Translation fits both ways (10 steps;
// type >= 2 keeps off the vertical); the shift of the smaller residual (the second on a tie)
// moves A, unless it reaches a sixth of A's box diagonal and type >= 0.
void ICP_FIT_FRUSTUM(CObject3D* A, CObject3D* B, int type);
// The move of A that ICP_FIT_FRUSTUM takes from its two one-way fits: fit 1 (B's points onto
// A's, residual r1, shift t1) moves A by -t1 when |r1| < |r2|; otherwise, ties included, A moves
// by fit 2's shift t2.
CVector FrustumFitMove(float r1, CVector t1, float r2, CVector t2);
// Four region trials (frustum, then the three slope forms), each a translation fit of B's
// selected face vertices onto A's; the trial of smallest residual (the earlier on a tie) moves A.
// allSelected: every vertex of B counts as selected; limitDistance: B's vertices beyond the
// middle of its nearest and farthest distances from its origin are left out.
void ICP_FIT2_FRUSTUM(CObject3D* A, CObject3D* B, bool allSelected, bool limitDistance);
// ICP_FIT2_FRUSTUM on reduced copies (ReduceSimplyfierEdges 50, kept in the objects' Child
// slots for later calls), A's pose copied back; returns A's reduced copy.
CObject3D* ICP_FIT2_FRUSTUM_REDUCE(CObject3D* A, CObject3D* B);

// Colour fits: translation fits of records (position, normal, colour) weighted by colour
// gradients; vertices with colour alpha 0.1 or less take no part.
// One way, A onto B (selected vertices, world values, 10 steps): the shift in out ((0, 0, 0)
// when it reaches an eighth of A's box diagonal, is not a number, or there are fewer than 5 model
// points); returns the residual (0 without a fit).
float ICP_FIT_COLOR_SIDE(CObject3D* A, CObject3D* B, CVector& out);
// Vertex colours refreshed from the textures (level 3), the region of type 0, 1 or 2 (others:
// the marks as they are), both ways; the side of the smaller residual moves A.
void ICP_FIT_COLOR(CObject3D* A, CObject3D* B, int type);
// In local coordinates, 100 steps: A's placement followed by the found translation (its
// rotation re-expressed); a position that is not a number is not taken. Returns the residual.
// x, y and z are not used.
float ICP_FIT2_COLOR_TR(CObject3D* A, CObject3D* B, float x, float y, float z);
// In world coordinates, 50 steps: A's position += the translation unless it is not a number.
void ICP_FIT2_COLOR_TR_Z(CObject3D* A, CObject3D* B, float x, float y, float z);
// A takes B's pose, then the better of the fits A onto B and B onto A (the smaller residual, B's
// on a tie) is kept: returns 1 when B moved, 0 when A did.
int ICP_FIT2_COLOR(CObject3D* A, CObject3D* B, float x, float y, float z);
// ICP_FIT2_COLOR, then three world refinements of the moved object at colour levels 3, 2 and 1,
// with progress (step i of n).
void ICP_FIT2_COLOR_TR_SCALING(CObject3D* A, CObject3D* B, float x, float y, float z, int i, int n);
