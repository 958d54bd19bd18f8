// The texture coordinates of points of one face of a placed mesh (Calc positions), in two steps:
// what depends on the face alone, worked out once, and then each point. For the many points of a
// few faces (a panorama's millions of view rays onto the twelve faces of a box).
// CObject3D::CalculateMappingFromPointAndFace(i, P) is MapPointOnFace(MappingOfFace(o, i), P).
#pragma once

#include "core/matrix.h"
#include "core/vector.h"

class CObject3D;

struct FaceMapping {
    bool face = false;     // i named a face of the mesh: otherwise every point maps to (0, 0)
    bool inverse = false;  // the frame of the three corners has an inverse: weights from it first
    CMatrix inv;           // the inverse of the transposed frame
    CVector2 mapA, mapB, mapC;
    // The weights in the face's plane, when the frame gives none: corner A, the edges from it and
    // their products.
    CVector a, e1, e2;
    float d11 = 0, d12 = 0, d22 = 0, den = 0;
};

FaceMapping MappingOfFace(const CObject3D& o, int i);
CVector2 MapPointOnFace(const FaceMapping& m, const CVector& P);
