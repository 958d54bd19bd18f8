// The face normals of triangles alone, for a reader that adds them to its vertices itself as it
// writes the faces.
#pragma once

#include "core/vector.h"

#include <cmath>

struct TriangleCorners;

// The face normals TriangleNormals gives n triangles whose vertices stand at positions (the same
// bit for bit, whatever triangles are given together), each as four floats (x, y, z, 0) into out
// (16-byte aligned): one store each, and one load for a reader that adds it to its vertices' sums.
// made[k] says whether triangle k's is one that TriangleNormals adds to its corners (a degenerate
// triangle's, (0, 0, 0), is not).
void TriangleFaceNormals(const TriangleCorners *triangles, int n, const CVector *positions, float *out,
                         unsigned char *made);

// A vertex's normal from the sum of its faces' normals, as TriangleNormals makes it: the sum times
// 1 / its length (CVector::Norme's operations); a sum of length 0 keeps (0, 0, 0) instead of
// becoming not-a-number, so an unused or fully degenerate vertex does not poison exports and
// shading.
inline void NormaliseVertexSum(CVector &n)
{
    const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (l > 0.0f) {
        const float s = 1.0f / l;
        n.x *= s;
        n.y *= s;
        n.z *= s;
    }
}
