// A face record written whole in one go, for the loops that make every record of a large array:
// corners, their vertices, the normal, the tag and the texture numbers, every other byte 0 (padding
// included), as a cleared record with those fields set would hold. Nine 16-byte stores instead of
// a cleared record's nine and then the fields' ten: a loop that writes an array larger than the
// caches waits on its stores, each of which holds its place until its line has come from memory.
#pragma once

#include "mesh/object3d.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace facerecord_detail {
template <bool Stream>
inline void Write(CFace& f, int a, int b, int c, CVertex* vertices, const CVector& normal, short texture, int tag,
                  short texture2)
{
#if defined(__SSE2__)
    static_assert(sizeof(CFace) == 144 && offsetof(CFace, v0) == 0 && offsetof(CFace, p0) == 16 &&
                      offsetof(CFace, p2) == 32 && offsetof(CFace, Norm) == 40 && offsetof(CFace, NormCalc) == 52 &&
                      offsetof(CFace, tag) == 64 && offsetof(CFace, nT) == 120 && offsetof(CFace, nT2) == 122,
                  "the face record's layout the stores below write");
    uint32_t n[3];
    std::memcpy(n, &normal, sizeof n);
    __m128i* r = reinterpret_cast<__m128i*>(&f);
    const __m128i zero = _mm_setzero_si128();
    const __m128i parts[9] = {
        _mm_set_epi32(0, c, b, a),
        _mm_set_epi64x((int64_t)(intptr_t)(vertices + b), (int64_t)(intptr_t)(vertices + a)),
        _mm_set_epi64x((int64_t)((uint64_t)n[1] << 32 | n[0]), (int64_t)(intptr_t)(vertices + c)),
        _mm_cvtsi32_si128((int)n[2]),
        _mm_cvtsi32_si128(tag),
        zero,
        zero,
        _mm_set_epi16(0, 0, texture2, texture, 0, 0, 0, 0),
        zero};
    for (int i = 0; i < 9; i++) {
        if (Stream) _mm_stream_si128(r + i, parts[i]);
        else _mm_storeu_si128(r + i, parts[i]);
    }
#else
    std::memset(static_cast<void*>(&f), 0, sizeof f);
    f.Init(a, b, c);
    f.p0 = vertices + a;
    f.p1 = vertices + b;
    f.p2 = vertices + c;
    f.Norm = normal;
    f.tag = tag;
    f.nT = texture;
    f.nT2 = texture2;
#endif
}
}  // namespace facerecord_detail

inline void WriteFaceRecord(CFace& f, int a, int b, int c, CVertex* vertices, const CVector& normal, short texture,
                            int tag = 0, short texture2 = 0)
{
    facerecord_detail::Write<false>(f, a, b, c, vertices, normal, texture, tag, texture2);
}

// The same record written past the caches (the record 16-byte aligned, as every record of an
// array from new[] is): for an array far larger than the caches, whose lines then need not be
// read from memory before they are overwritten. The writer calls FaceRecordsStreamed() after the
// last one, before anything reads them.
inline void StreamFaceRecord(CFace& f, int a, int b, int c, CVertex* vertices, const CVector& normal, short texture,
                             int tag = 0, short texture2 = 0)
{
    facerecord_detail::Write<true>(f, a, b, c, vertices, normal, texture, tag, texture2);
}

inline void FaceRecordsStreamed()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// n bytes of records made aside (in a small array the caches hold) copied past the caches where
// dst is 16-byte aligned, the first and last few bytes written as usual: for records whose size
// is not a multiple of 16 bytes, which cannot be streamed one by one. FaceRecordsStreamed()
// after the last, before anything reads them.
inline void StreamRecordBytes(void* dst, const void* src, size_t n)
{
    char* d = static_cast<char*>(dst);
    const char* s = static_cast<const char*>(src);
#if defined(__SSE2__)
    const size_t head = std::min(n, (size_t)((16 - ((uintptr_t)d & 15)) & 15));
    std::memcpy(d, s, head);
    d += head;
    s += head;
    n -= head;
    for (; n >= 16; n -= 16, d += 16, s += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
#endif
    std::memcpy(d, s, n);
}

// Record bytes from which an array's records go past the caches: the lines of arrays this size
// that a reader gets back from the heap are no longer cached (what ran since evicted them), so
// ordinary stores would first read every line from memory only to overwrite it whole; smaller
// arrays stay cached.
constexpr size_t RECORDS_STREAMED_FROM = size_t(256) << 10;
// Vertex records made aside at a time before they go on past the caches (a record alone is not
// 16-byte aligned).
constexpr size_t RECORDS_STAGED = 64;

// Whether n face records from faces go past the caches (StreamFaceRecord needs them aligned).
inline bool StreamsFaceRecords(const CFace* faces, size_t n)
{
    return n * sizeof(CFace) >= RECORDS_STREAMED_FROM && ((uintptr_t)faces & 15) == 0;
}

inline bool StreamsVertexRecords(size_t n) { return n * sizeof(CVertex) >= RECORDS_STREAMED_FROM; }

// Every vertex record of vertices[0, n) made by make(record, i), in place or, for a large array,
// RECORDS_STAGED at a time in a small array and copied past the caches. True when they went
// past the caches: FaceRecordsStreamed() then, before anything reads them.
template <class Make>
bool WriteVertexRecords(CVertex* vertices, size_t n, Make make)
{
    const bool streamed = StreamsVertexRecords(n);
    CVertex stage[RECORDS_STAGED];
    for (size_t i0 = 0; i0 < n; i0 += RECORDS_STAGED) {
        const size_t i1 = std::min(n, i0 + RECORDS_STAGED);
        for (size_t i = i0; i < i1; i++) make(streamed ? stage[i - i0] : vertices[i], i);
        if (streamed) StreamRecordBytes(&vertices[i0], stage, (i1 - i0) * sizeof(CVertex));
    }
    return streamed;
}
