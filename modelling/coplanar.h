// Coplanar conflicts between objects: faces of two objects lying in one plane and facing the
// same way flicker where they overlap; the second object of such a pair is pushed behind.
#pragma once

#include "core/maths.h"

class CObject3D;

// The push of a conflicting object, and (divided by 3) the plane tolerance of the test.
extern float CONST_REPLACEMENT_CONFLICT_COPLANAR;
// World normal of the face found by the last positive CoplanarConflictObjects.
extern CVector NCCO;

// A face of the object (world normals and positions) in the plane through point with the given
// normal, facing the same way.
bool CoplanarConflict(CObject3D* o, CVector& point, CVector& normal);
// A face of a and a face of b coplanar and facing the same way; sets NCCO.
bool CoplanarConflictObjects(CObject3D* a, CObject3D* b);
// Five passes over the selected world (added) objects pushing the later object of each
// conflicting pair by -CONST_REPLACEMENT_CONFLICT_COPLANAR x NCCO.
void DissociateCoplanarsWorld();
void DissociateCoplanarsAdded();
