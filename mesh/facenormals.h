// The face normals of triangles alone, for a reader that adds them to its vertices itself as it
// writes the faces.
#pragma once

#include "core/vector.h"

#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

struct TriangleCorners;

// The face normals TriangleNormals gives n triangles whose vertices stand at positions (the same
// bit for bit, whatever triangles are given together), each as four floats (x, y, z, 0) into out
// (16-byte aligned): one store each, and one load for a reader that adds it to its vertices' sums.
// made[k] says whether triangle k's is one that TriangleNormals adds to its corners (a degenerate
// triangle's, (0, 0, 0), is not). Each position may be read as 16 bytes, its three floats and the
// next one: positions holds one more than the triangles' vertices (its value never used).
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

#if defined(__SSE2__)
// Four vectors (x, y, z, any) as the x, y and z of four lanes, and back (the fourth lane 0).
inline void lanesOf(__m128 r0, __m128 r1, __m128 r2, __m128 r3, __m128 &x, __m128 &y, __m128 &z)
{
    const __m128 t0 = _mm_unpacklo_ps(r0, r1), t1 = _mm_unpacklo_ps(r2, r3);
    const __m128 t2 = _mm_unpackhi_ps(r0, r1), t3 = _mm_unpackhi_ps(r2, r3);
    x = _mm_movelh_ps(t0, t1);
    y = _mm_movehl_ps(t1, t0);
    z = _mm_movelh_ps(t2, t3);
}
inline void vectorsOf(__m128 x, __m128 y, __m128 z, __m128 r[4])
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 a0 = _mm_unpacklo_ps(x, y), a1 = _mm_unpackhi_ps(x, y);
    const __m128 b0 = _mm_unpacklo_ps(z, zero), b1 = _mm_unpackhi_ps(z, zero);
    r[0] = _mm_movelh_ps(a0, b0);
    r[1] = _mm_movehl_ps(b0, a0);
    r[2] = _mm_movelh_ps(a1, b1);
    r[3] = _mm_movehl_ps(b1, a1);
}

// NormaliseVertexSum of the four sums at s (four floats each, x, y, z and any; 16-byte aligned),
// its operations in four lanes, so the same bits: l = |n| and, where l > 0, n times 1 / l, with one
// square root and one division for the four. The normals (x, y, z, 0) into r.
inline void NormaliseFourSums(const float *s, __m128 r[4])
{
    __m128 x, y, z;
    lanesOf(_mm_load_ps(s), _mm_load_ps(s + 4), _mm_load_ps(s + 8), _mm_load_ps(s + 12), x, y, z);
    const __m128 l = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
    const __m128 scale = _mm_cmpgt_ps(l, _mm_setzero_ps()), inverse = _mm_div_ps(_mm_set1_ps(1.0f), l);
    x = _mm_or_ps(_mm_and_ps(scale, _mm_mul_ps(x, inverse)), _mm_andnot_ps(scale, x));
    y = _mm_or_ps(_mm_and_ps(scale, _mm_mul_ps(y, inverse)), _mm_andnot_ps(scale, y));
    z = _mm_or_ps(_mm_and_ps(scale, _mm_mul_ps(z, inverse)), _mm_andnot_ps(scale, z));
    vectorsOf(x, y, z, r);
}
#endif
