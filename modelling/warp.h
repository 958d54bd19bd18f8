// Warp along the shaping outline (SHAPING, read as a closed polygon: segment i from point i to
// point i + 1, the last back to the first): the current world object's extent along X, Y or Z is
// spread over the outline's length, every vertex carried to the outline point at its fraction of
// that extent in a frame following the outline's direction there, the outline's mean point moved
// to the origin.
#pragma once

#include "core/maths.h"

class ZOR;

// The outline's length (0 for an empty outline).
float getShapinglen();
// The segment taken for fraction x is the first whose running length sum (itself included)
// exceeds x times the length: its start point, its end point and the fraction of the length at
// which it starts. None for x >= 1 or a length of 0: (0, 0, 0) and 0.
CVector getMiddle(float x);
CVector getMiddleNext(float x);
float getMiddleWeight(float x);

// Warp the world object at scene->CurrentWorldObject along X, Y or Z in place: each vertex's
// coef keeps its fraction t along the axis, normals are recomputed and Modified is set. An
// outline of fewer than two distinct points (no direction anywhere) or an index naming no world
// object leaves everything unchanged. A fraction that rounding puts past the last segment takes
// the last segment of some length.
void TransformWarpObjectX(ZOR* scene);
void TransformWarpObjectY(ZOR* scene);
void TransformWarpObjectZ(ZOR* scene);
