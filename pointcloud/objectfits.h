// Rigid fits of mesh objects and point arrays by iterative closest points. The first object A is
// the one that moves (or whose frame the result is expressed in), the second B the reference.
// Fitters are built on A's points (the model) and fit B's points (the template); the fitted
// x -> R x + t becomes the engine transforms of FitterMatrices (pointcloud/icpfit.h), and A's new
// placement is its own matrix (RotationDegre(Rot), then Translation(Coo)) followed by them.
//
// ICP_FIT and its variants work on copies of the objects: a copy with fewer than an eighth of the
// other's vertices is tessellated twice, fewer than a quarter once, so that both clouds have a
// comparable density; only vertices used by faces take part. A fit with fewer than 5 model points
// changes nothing.
#pragma once

#include "core/maths.h"

class CObject3D;
class IcpPointToPlane;

// Point-to-plane fit of every face vertex: A's rotation and position rewritten.
void ICP_FIT(CObject3D* A, CObject3D* B);
// The same on the vertices of the selected faces (face tag2 non-zero).
void ICP_FIT_SEL(CObject3D* A, CObject3D* B);
// Translation fit: A's position only. A direction (x, y, z) longer than SMALLF keeps the shift
// near that line.
void ICP_FIT2(CObject3D* A, CObject3D* B, float x, float y, float z);
void ICP_FIT2_SEL(CObject3D* A, CObject3D* B, float x, float y, float z);
// The position A would take by a translation fit of plain copies (no tessellation); nothing moves.
CVector ICP_FIT_TRANSLATE(CObject3D* A, CObject3D* B);
// Point-to-point fit of the selected vertices' world positions (vertex tag2 non-zero; both
// objects calculated first): the transform carrying A's selection onto B's, the identity when
// either has none. Placements are not changed. The modelling tools' ICP_FIT_VERTICESSEL hook.
CMatrix IcpFitVerticesSel(CObject3D* A, CObject3D* B);
// Point-to-point fit of T onto M: x < 0 the whole transform, x >= 0 its translation part alone;
// the identity when either array is empty.
CMatrix ICP_FIT_VECTORS(CVector* M, int nM, CVector* T, int nT, float x);
// Both arrays flattened onto the plane of the view V at their mean view depth, then fitted:
// x >= 0 by a translation (the result moves by -x times the found shift, back in world
// directions); x < 0 by a rigid fit (the transform, in view space). Identity for an empty array.
CMatrix ICP_FIT_VECTORS_VIEW(CVector* M, int nM, CVector* T, int nT, float x, CMatrix& V);
// Propagates a consistent orientation of A's local normals from vertex i (reference normal n)
// over the fitter's 32-nearest-neighbour graph (the fitter's model is A's vertices in order):
// untagged neighbours get tag 1 and are negated when they face away from their visitor's normal
// (dot below -0.2); the walk goes depth-first into the first 8 newly reached ones, and stops once
// fewer than 32 vertices are untagged. Runs on an explicit stack.
void recursOrientationNormalsICP(IcpPointToPlane& icp, CObject3D* A, CVector n, int i);
// World positions calculated; every vertex tag 0 and tag2 1.
void Calc(CObject3D* A);

// The copy of o that the object fits use against an object of nOther vertices: tessellated
// twice below an eighth of them, once below a quarter, else a plain duplicate (the caller frees
// it), so that both clouds have a comparable density.
CObject3D* IcpWorkingCopy(CObject3D* o, int nOther);

// The engine matrix of an object's placement: RotationDegre(Rot), then Translation(Coo).
CMatrix ObjectPlacement(const CObject3D* A);
