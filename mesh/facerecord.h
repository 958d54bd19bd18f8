// A face record written whole in one go, for the loops that make every record of a large array:
// corners, their vertices, the normal and the texture number, every other byte 0 (padding
// included), as a cleared record with those fields set would hold. Nine 16-byte stores instead of
// a cleared record's nine and then the fields' ten: a loop that writes an array larger than the
// caches waits on its stores, each of which holds its place until its line has come from memory.
#pragma once

#include "mesh/object3d.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline void WriteFaceRecord(CFace& f, int a, int b, int c, CVertex* vertices, const CVector& normal, short texture)
{
#if defined(__SSE2__)
    static_assert(sizeof(CFace) == 144 && offsetof(CFace, v0) == 0 && offsetof(CFace, p0) == 16 &&
                      offsetof(CFace, p2) == 32 && offsetof(CFace, Norm) == 40 && offsetof(CFace, NormCalc) == 52 &&
                      offsetof(CFace, nT) == 120,
                  "the face record's layout the stores below write");
    uint32_t n[3];
    std::memcpy(n, &normal, sizeof n);
    char* r = reinterpret_cast<char*>(&f);
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r), _mm_set_epi32(0, c, b, a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + 16),
                     _mm_set_epi64x((int64_t)(intptr_t)(vertices + b), (int64_t)(intptr_t)(vertices + a)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + 32),
                     _mm_set_epi64x((int64_t)((uint64_t)n[1] << 32 | n[0]), (int64_t)(intptr_t)(vertices + c)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + 48), _mm_cvtsi32_si128((int)n[2]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + 64), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + 80), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + 96), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + 112), _mm_set_epi16(0, 0, 0, texture, 0, 0, 0, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + 128), zero);
#else
    std::memset(static_cast<void*>(&f), 0, sizeof f);
    f.Init(a, b, c);
    f.p0 = vertices + a;
    f.p1 = vertices + b;
    f.p2 = vertices + c;
    f.Norm = normal;
    f.nT = texture;
#endif
}
