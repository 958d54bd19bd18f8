// The placement matrix of an object, as Calculate() places its vertices.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"

class CObject3D;

// Its rotation (Rot, Euler degrees), then the move to its position (Coo): a vertex v goes to v.M.
// The second form places at coo turned by rot.
CMatrix PlacementMatrix(const CObject3D* o);
CMatrix PlacementMatrix(const CVector& coo, const CVector& rot);
