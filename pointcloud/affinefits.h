// Face component tagging, cleaning and tolerant box tests, and affine fits of two clouds from the
// displacements of nearest-vertex pairs (a rotation part from the eigenvectors of their weighted
// covariance, then their weighted mean as translation).
#pragma once

#include "core/maths.h"

class CObject3D;
class CFace;

// Margin added on every side of both boxes by CalcFacesCollisionK (0 outside the affine fits).
extern float K_CFCK;

// Labels the edge-connected face components (face tag, copied to tag3), tags the vertices of the
// largest (the first among equals) and returns its label; -1 without faces.
int TagWithNeartoNear(CObject3D* A);
// A new object without the faces that have two or three open edges (a plain copy when that
// leaves nothing).
CObject3D* Cleaner(CObject3D* A);
// True when the closed boxes overlap (touching counts).
bool _BoxBoxK(CVector& min1, CVector& max1, CVector& min2, CVector& max2);
// True when the boxes of the two faces' world corners, scaled about their centres and widened by
// K_CFCK, overlap.
bool CalcFacesCollisionK(CFace* a, CFace* b, float scale);

// The transform moving source towards target from one pairing of every source vertex with the
// nearest unused target vertex (the identity when nothing pairs).
CMatrix AffineTransformPointCloudBasic(CObject3D* source, CObject3D* target, int up);
// The refined fit: dangling faces dropped, overlapping faces paired with each other and weighted
// 16 in the up variant (which also pairs with the overlap turned by +/-50 degrees about the
// vertical and flags the source faces that overlap nothing, grown by five rings, in tag2), then a
// second pass on the translation.
CMatrix AffineTransformPointCloud(CObject3D* source, CObject3D* target, int up);
// The moving object's placement changed by the basic fit (computed from the object with fewer
// faces).
void MakeAffineTransformFit(CObject3D* moving, CObject3D* fixed);
// The moving object's local vertices moved by the refined fit of the up variant; normals rebuilt.
void MakeAffineTransformFitRotateUp(CObject3D* moving, CObject3D* fixed);
