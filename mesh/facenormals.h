// The face normals of triangles alone, for a reader that adds them to its vertices itself as it
// writes the faces.
#pragma once

#include "core/vector.h"

#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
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
// The eight-face functions are made for AVX whatever the build's target, for a processor that
// runs it (__builtin_cpu_supports("avx")).
// Positions a and b in the low and high halves (x, y, z and the float after each, which no lane
// uses): 16 bytes each in one load, where the three floats alone took two loads and a shuffle.
__attribute__((target("avx"))) inline __m256 widePair(const CVector &a, const CVector &b)
{
    return _mm256_loadu2_m128(&b.x, &a.x);
}
// lanesOf in each half.
__attribute__((target("avx"))) inline void wideLanesOf(__m256 r0, __m256 r1, __m256 r2, __m256 r3, __m256 &x, __m256 &y, __m256 &z)
{
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
    x = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    y = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    z = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
}

// The corners of the eight triangles F at positions P: c[k] corner k's x, y and z, lane l face l
// (faces k and k + 4 loaded side by side, so that the in-lane shuffles are lanesOf's).
template <class Triangle>
__attribute__((target("avx"))) inline void wideCorners(const CVector *P, const Triangle *F, __m256 c[3][3])
{
    wideLanesOf(widePair(P[F[0].v0], P[F[4].v0]), widePair(P[F[1].v0], P[F[5].v0]), widePair(P[F[2].v0], P[F[6].v0]),
                widePair(P[F[3].v0], P[F[7].v0]), c[0][0], c[0][1], c[0][2]);
    wideLanesOf(widePair(P[F[0].v1], P[F[4].v1]), widePair(P[F[1].v1], P[F[5].v1]), widePair(P[F[2].v1], P[F[6].v1]),
                widePair(P[F[3].v1], P[F[7].v1]), c[1][0], c[1][1], c[1][2]);
    wideLanesOf(widePair(P[F[0].v2], P[F[4].v2]), widePair(P[F[1].v2], P[F[5].v2]), widePair(P[F[2].v2], P[F[6].v2]),
                widePair(P[F[3].v2], P[F[7].v2]), c[2][0], c[2][1], c[2][2]);
}

// robustNormal's test and normal at corner o of eight triangles whose other corners are p (the
// one before, v2 for v0) and q (the one after), in eight lanes (laneEdges, decidedLanes and
// laneNormals): the edges a = p - o and b = q - o, the lanes whose corner decides (all ones)
// returned, the normals a x b divided by their length when it is not 0 into n.
__attribute__((target("avx"))) inline __m256 wideCornerNormals(const __m256 o[3], const __m256 p[3], const __m256 q[3],
                                                              __m256 n[3])
{
    const __m256 ax = _mm256_sub_ps(p[0], o[0]), ay = _mm256_sub_ps(p[1], o[1]), az = _mm256_sub_ps(p[2], o[2]);
    const __m256 bx = _mm256_sub_ps(q[0], o[0]), by = _mm256_sub_ps(q[1], o[1]), bz = _mm256_sub_ps(q[2], o[2]);
    const __m256 small = _mm256_set1_ps(SMALLF), limit = _mm256_set1_ps(1.0f - SMALLF), sign = _mm256_set1_ps(-0.0f);
    const __m256 la = _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ax, ax), _mm256_mul_ps(ay, ay)), _mm256_mul_ps(az, az)));
    const __m256 lb = _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(bx, bx), _mm256_mul_ps(by, by)), _mm256_mul_ps(bz, bz)));
    const __m256 dot = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ax, bx), _mm256_mul_ps(ay, by)), _mm256_mul_ps(az, bz));
    const __m256 cosv = _mm256_div_ps(dot, _mm256_mul_ps(la, lb));
    const __m256 decided = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(la, small, _CMP_GT_OS), _mm256_cmp_ps(lb, small, _CMP_GT_OS)),
                                         _mm256_cmp_ps(_mm256_andnot_ps(sign, cosv), limit, _CMP_LT_OS));
    const __m256 nx = _mm256_sub_ps(_mm256_mul_ps(ay, bz), _mm256_mul_ps(az, by));
    const __m256 ny = _mm256_sub_ps(_mm256_mul_ps(az, bx), _mm256_mul_ps(ax, bz));
    const __m256 nz = _mm256_sub_ps(_mm256_mul_ps(ax, by), _mm256_mul_ps(ay, bx));
    const __m256 ln = _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nx, nx), _mm256_mul_ps(ny, ny)), _mm256_mul_ps(nz, nz)));
    const __m256 divide = _mm256_cmp_ps(ln, _mm256_setzero_ps(), _CMP_GT_OS);
    n[0] = _mm256_or_ps(_mm256_and_ps(divide, _mm256_div_ps(nx, ln)), _mm256_andnot_ps(divide, nx));
    n[1] = _mm256_or_ps(_mm256_and_ps(divide, _mm256_div_ps(ny, ln)), _mm256_andnot_ps(divide, ny));
    n[2] = _mm256_or_ps(_mm256_and_ps(divide, _mm256_div_ps(nz, ln)), _mm256_andnot_ps(divide, nz));
    return decided;
}

// The face normals of the eight triangles F (corners v0, v1, v2) at positions P, as TriangleFaceNormals
// makes those it decides at once, in registers: faces k and k + 4 side by side in lanes k and k + 4,
// so that the in-lane shuffles are lanesOf's and vectorsOf's and each lane's operations are the
// four-lane pass's (the same bits). Face k's normal (x, y, z, 0) into r[k % 4]'s low half for k < 4,
// its high half else; returns the lanes that decide their face (all ones), the others' normals being
// for the caller to make anew (robustly).
template <class Triangle>
__attribute__((target("avx"))) inline __m256 eightLanes(const CVector *P, const Triangle *F, __m256 r[4])
{
    __m256 c[3][3];  // corner k's x, y, z
    wideCorners(P, F, c);
    __m256 n[3];
    const __m256 decided = wideCornerNormals(c[0], c[2], c[1], n);
    const __m256 nx = n[0], ny = n[1], nz = n[2], zero = _mm256_setzero_ps();
    // vectorsOf: lane pair k holds faces k and k + 4.
    const __m256 a0 = _mm256_unpacklo_ps(nx, ny), a1 = _mm256_unpackhi_ps(nx, ny);
    const __m256 b0 = _mm256_unpacklo_ps(nz, zero), b1 = _mm256_unpackhi_ps(nz, zero);
    r[0] = _mm256_shuffle_ps(a0, b0, _MM_SHUFFLE(1, 0, 1, 0));
    r[1] = _mm256_shuffle_ps(a0, b0, _MM_SHUFFLE(3, 2, 3, 2));
    r[2] = _mm256_shuffle_ps(a1, b1, _MM_SHUFFLE(1, 0, 1, 0));
    r[3] = _mm256_shuffle_ps(a1, b1, _MM_SHUFFLE(3, 2, 3, 2));
    return decided;
}
#endif
