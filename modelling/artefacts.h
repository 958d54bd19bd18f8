// Repairs of the artefacts that cuts, hole closing, booleans and imports leave: dangling faces,
// small, folded and crossing faces, mapping outside the unit square, and repeated faces or faces
// wound against an earlier neighbour. The in-place repairs keep every other value of the object
// (the kept vertices keep their morph-key records); an object whose every face would go is left
// unchanged.
#pragma once

#include "core/vector.h"

class CObject3D;
class CFace;

// Deletes every face with two or three open edges (neighbours by position); sets the changed flag.
void DeleteDoubleEdgesVoid(CObject3D* o);
// Deletes small faces (an edge shorter than SMALLF), faces folded back against a neighbour, and
// faces with an open edge that cross another face at a shared vertex or along the open border;
// sets the changed flag when it replaced the arrays.
void DeleteDegenNormals(CObject3D* o);
// Wraps every vertex's u and v into the unit square: the fraction of a positive value, one plus
// the fraction of a value of 0 or less (0 gives 1, -0.25 gives 0.75); NaN gives 0.
void ClampObjectToZeroOne(CObject3D* o);
// The unit sum of face n's local normal and those of its edge neighbours (f01, f12, f20).
CVector NormNeightboor(CObject3D* o, int n);
// True when face n has an edge shorter than SMALLF or two nearly parallel sides.
bool StrangeFace(CObject3D* o, int n);
// True when an edge of face a crosses face b, or an edge of b crosses a.
bool StrangeIntersect(CObject3D* o, int a, int b);
// True when the segment p-q crosses the face's triangle away from its corners; the hit point,
// the segment fraction and the face's world normal go into HitPoint, HitFraction and HitNorm.
bool IntersectMerge(CObject3D* o, CVector& p, CVector& q, CFace* f);

// A copy of o without every face that repeats an earlier face in the same winding or runs along
// an edge of an earlier face in the same direction (faces compared by vertex indices; the lowest
// index of each such group stays); tags and selection marks of the copy cleared. o's face tags
// are left as keep marks (1 keep, 0 drop). An object without faces gives a plain copy.
CObject3D* EraseBuggyFacesObject(CObject3D* o);
// EraseBuggyFacesObject on the current object of the active kind, or on every selected object
// in selection mode, replacing each in its slot.
void EraseBuggyFaces();
// True when some face other than f uses the first vertex of face g.
bool connected(CObject3D* o, int f, int g);
