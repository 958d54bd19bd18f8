// Spatial reordering of faces and vertices along the longest axis, and the edge-side vectors of
// the fast point-in-face test.
//
// Elements go into 512 slices along the axis, old order kept inside a slice; a counting sort
// gives exactly the order of slice lists filled in element order.
#include "mesh/reorder.h"

#include "mesh/object3d.h"
#include "mesh/normals.h"

#include "mesh/largearrays.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <vector>

namespace {

const int SLICES = REORDER_SLICES;

float axis_of(const CVector& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

// Vertex positions read through a stride: the records of an object or a compact copy. The stride
// is a constant of the type, so that a read takes no multiplication (in the orders' loops it was
// one, with the stride loaded again after the stores).
template <size_t STRIDE>
struct Strided {
    const char* base;
    int n;
    const CVector& operator[](int i) const { return *reinterpret_cast<const CVector*>(base + STRIDE * (size_t)i); }
};
using Records = Strided<sizeof(CVertex)>;
using Compact = Strided<sizeof(CVector)>;

Records positions_of(const CObject3D* o) {
    if (!o->Vertices || o->nVertices <= 0) return Records{nullptr, 0};
    return Records{reinterpret_cast<const char*>(&o->Vertices[0].Stok), o->nVertices};
}

Compact compact(const CVector* positions, int n) { return Compact{reinterpret_cast<const char*>(positions), n}; }

// Vertex positions as an array for each coordinate.
struct Separate {
    const float* c[3];
    int n;
};

// One coordinate of the positions, read through a stride.
template <size_t STRIDE>
struct Coordinate {
    const char* base;
    float operator[](int i) const { return *reinterpret_cast<const float*>(base + STRIDE * (size_t)i); }
};

template <size_t STRIDE>
Coordinate<STRIDE> coordinate(const Strided<STRIDE>& P, int axis) {
    return Coordinate<STRIDE>{P.base + sizeof(float) * (size_t)axis};
}
Coordinate<sizeof(float)> coordinate(const Separate& P, int axis) {
    return Coordinate<sizeof(float)>{reinterpret_cast<const char*>(P.c[axis])};
}

template <size_t STRIDE>
const CVector& position(const Strided<STRIDE>& P, int i) { return P[i]; }
CVector position(const Separate& P, int i) { return vmake(P.c[0][i], P.c[1][i], P.c[2][i]); }

// Position i's x and y in the low lanes of a register, and its z in the lowest of another.
template <size_t STRIDE>
__m128 xy_of(const Strided<STRIDE>& P, int i) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&P[i].x)));
}
__m128 xy_of(const Separate& P, int i) { return _mm_unpacklo_ps(_mm_load_ss(P.c[0] + i), _mm_load_ss(P.c[1] + i)); }
template <size_t STRIDE>
__m128 z_of(const Strided<STRIDE>& P, int i) { return _mm_load_ss(&P[i].z); }
__m128 z_of(const Separate& P, int i) { return _mm_load_ss(P.c[2] + i); }

// The x, y and z of positions i to i + 3, a register each.
template <size_t STRIDE>
void four_of(const Strided<STRIDE>& P, int i, __m128& x, __m128& y, __m128& z) {
    x = _mm_setr_ps(P[i].x, P[i + 1].x, P[i + 2].x, P[i + 3].x);
    y = _mm_setr_ps(P[i].y, P[i + 1].y, P[i + 2].y, P[i + 3].y);
    z = _mm_setr_ps(P[i].z, P[i + 1].z, P[i + 2].z, P[i + 3].z);
}
void four_of(const Separate& P, int i, __m128& x, __m128& y, __m128& z) {
    x = _mm_loadu_ps(P.c[0] + i);
    y = _mm_loadu_ps(P.c[1] + i);
    z = _mm_loadu_ps(P.c[2] + i);
}

const float BIG = 10000000.0f;

// The box [mn, mx] widened to the positions [first, end) (StokBox's comparisons: a coordinate
// that is not a number changes nothing).
template <class Positions>
void grow_box(const Positions& P, int first, int end, CVector& mn, CVector& mx) {
    for (int i = first; i < end; i++) {
        const auto& p = position(P, i);
        if (p.x < mn.x) mn.x = p.x;
        if (p.y < mn.y) mn.y = p.y;
        if (p.z < mn.z) mn.z = p.z;
        if (p.x > mx.x) mx.x = p.x;
        if (p.y > mx.y) mx.y = p.y;
        if (p.z > mx.z) mx.z = p.z;
    }
}

// x when dx >= dy and dx >= dz, else y when dy >= dz, else z.
int box_axis(const CVector& mn, const CVector& mx) {
    float dx = mx.x - mn.x, dy = mx.y - mn.y, dz = mx.z - mn.z;
    if (dx >= dy && dx >= dz) return 0;
    if (dy >= dz) return 1;
    return 2;
}

// The longest axis of the box StokBox gives.
template <class Positions>
int longest_axis(const Positions& P) {
    CVector mn = vmake(BIG, BIG, BIG), mx = vmake(-BIG, -BIG, -BIG);
    grow_box(P, 0, P.n, mn, mx);
    return box_axis(mn, mx);
}

// Slice of coordinate c in [lo, hi].
int slice_of(float c, float lo, float hi) { return ReorderYSlice(c, lo, hi); }

// Stable order of elements by slice; returns the element order and fills the slice sizes.
std::vector<int> order_by_slice(const std::vector<int>& slice, std::vector<int>& size) {
    size.assign(SLICES, 0);
    for (int s : slice) size[s]++;
    std::vector<int> start(SLICES, 0);
    for (int s = 1; s < SLICES; s++) start[s] = start[s - 1] + size[s - 1];
    std::vector<int> order(slice.size());
    for (size_t i = 0; i < slice.size(); i++) order[start[slice[i]]++] = (int)i;
    return order;
}

void reorder_faces(CObject3D* o, const std::vector<int>& order) {
    CFace* nf = new CFace[o->nFaces];
    AdviseLargeArray(nf, sizeof(CFace) * (size_t)o->nFaces);
    for (int i = 0; i < o->nFaces; i++) nf[i] = o->Faces[order[i]];
    delete[] o->Faces;
    o->Faces = nf;
}

// The vertex order (new position -> old index): slices of the vertices' own coordinate range
// widened by SMALLF2. Returns the size of the fullest vertex slice.
template <class Positions>
int vertex_order(const Positions& P, int axis, std::vector<int>& order) {
    float lo = 10000000.0f, hi = -10000000.0f;
    for (int i = 0; i < P.n; i++) {
        float c = axis_of(P[i], axis);
        if (c < lo) lo = c;
        if (c > hi) hi = c;
    }
    lo -= SMALLF2;
    hi += SMALLF2;
    std::vector<int> slice((size_t)P.n);
    for (int i = 0; i < P.n; i++) slice[i] = slice_of(axis_of(P[i], axis), lo, hi);
    std::vector<int> size;
    order = order_by_slice(slice, size);
    int most = 0;
    for (int s : size)
        if (s > most) most = s;
    return most;
}

// Vertices into the given order; morph keys follow and faces are remapped.
void reorder_vertices(CObject3D* o, const std::vector<int>& order) {
    std::vector<int> newIndex((size_t)o->nVertices);
    CVertex* nv = new CVertex[o->nVertices];
    AdviseLargeArray(nv, sizeof(CVertex) * (size_t)o->nVertices);
    for (int i = 0; i < o->nVertices; i++) {
        nv[i] = o->Vertices[order[i]];
        newIndex[order[i]] = i;
    }
    for (int k = 0; k < o->nKeys && k < 1024; k++) {
        float* old = o->Keys[k];
        if (!old) continue;
        float* key = new float[(size_t)o->nVertices * 6];
        for (int i = 0; i < o->nVertices; i++)
            std::memcpy(&key[6 * newIndex[i]], &old[6 * i], 6 * sizeof(float));
        delete[] old;
        o->Keys[k] = key;
    }
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        f.v0 = newIndex[f.v0];
        f.v1 = newIndex[f.v1];
        f.v2 = newIndex[f.v2];
    }
    delete[] o->Vertices;
    o->Vertices = nv;
    o->SetFaces();
}

template <class Positions, class Face>
float centroid_on(const Positions& P, const Face& f, int axis) {
    return (axis_of(P[f.v0], axis) + axis_of(P[f.v1], axis) + axis_of(P[f.v2], axis)) * 0.33333334f;
}

// The face's centroid on the axis of the coordinate C (centroid_on's sum).
template <class Coord, class Face>
float centroid(const Coord& C, const Face& f) {
    return (C[f.v0] + C[f.v1] + C[f.v2]) * 0.33333334f;
}

// The slices of positions [first, end) by their coordinate C on the axis: the coordinates a block
// at a time into a row, whose slices (apart from the counting) are made several divisions at a time.
template <class Coord>
void slices_of(const Coord& C, int first, int end, float lo, float hi, int* slice) {
    constexpr int BLOCK = 256;
    float c[BLOCK];
    for (int b = first; b < end; b += BLOCK) {
        const int n = std::min(BLOCK, end - b);
        for (int k = 0; k < n; k++) c[k] = C[b + k];
        int* out = slice + b;
        for (int k = 0; k < n; k++) out[k] = slice_of(c[k], lo, hi);
    }
}

// The same from a row of the coordinates, read where it lies (the row and the slices apart).
void slices_of(const Coordinate<sizeof(float)>& C, int first, int end, float lo, float hi, int* __restrict slice) {
    const float* __restrict c = reinterpret_cast<const float*>(C.base);
    for (int i = first; i < end; i++) slice[i] = slice_of(c[i], lo, hi);
}

// The sizes of the slices of elements [first, end) added into count (SLICES of them). Neighbours
// mostly share a slice: eight tables, so that an element's count does not wait for the one before
// it (with four, each table's count of a slice waited on its own store one round before).
void count_slices(const int* slice, int first, int end, int* count) {
    constexpr int TABLES = 8;
    int part[TABLES][SLICES] = {};
    int i = first;
    for (; i + TABLES <= end; i += TABLES)
        for (int k = 0; k < TABLES; k++) part[k][slice[(size_t)i + (size_t)k]]++;
    for (; i < end; i++) part[0][slice[(size_t)i]]++;
    for (int s = 0; s < SLICES; s++) {
        int n = 0;
        for (int k = 0; k < TABLES; k++) n += part[k][s];
        count[s] += n;
    }
}

// The places of elements by their slices, taken from at (each slice's next place, advanced;
// SLICES + 1 entries, the last one working room). Every element stores its slice's next place, so
// that a change of slice, which a soup's corners make in a pattern the processor does not foresee,
// changes only which entry is read: an element in the slice of the one before takes its place from
// a register (its slice's entry would wait on the store the element before made) and reads the
// last entry, never stored to. With the stores on the change of slice alone, the vertices'
// placement took 1.15 times as long.
struct SlicePlaces {
    int* at;
    int current = -1, next = 0;

    explicit SlicePlaces(int* a) : at(a) { at[SLICES] = 0; }
    // The place of the next element, of slice s.
    size_t operator()(int s) {
        const bool same = s == current;
        const int stored = at[same ? SLICES : s];
        const int to = same ? next : stored;
        at[s] = to + 1;
        next = to + 1;
        current = s;
        return (size_t)to;
    }
};

// The places of four elements of slices slice[0] to slice[3] from at (each slice's next place,
// advanced), with no branch: each one's slice's entry before the four, plus the elements of its
// slice among those before it in the four; the entries stored in order, so that one stored twice
// keeps the later element's, the greater.
inline void four_places(const int* slice, int* at, size_t* to) {
    const int s0 = slice[0], s1 = slice[1], s2 = slice[2], s3 = slice[3];
    const int t0 = at[s0], t1 = at[s1] + (s1 == s0), t2 = at[s2] + (s2 == s0) + (s2 == s1),
              t3 = at[s3] + (s3 == s0) + (s3 == s1) + (s3 == s2);
    at[s0] = t0 + 1;
    at[s1] = t1 + 1;
    at[s2] = t2 + 1;
    at[s3] = t3 + 1;
    to[0] = (size_t)t0;
    to[1] = (size_t)t1;
    to[2] = (size_t)t2;
    to[3] = (size_t)t3;
}

// place(i, to) for elements [first, end) with slices `slice`, placed by SlicePlaces from at.
template <class Place>
void place_by_slice(const int* slice, int first, int end, int* at, Place&& place) {
    SlicePlaces places(at);
    for (int i = first; i < end; i++) place(i, places(slice[(size_t)i]));
}

// The same with a branch where the slice changes (its entry then stored and the new one's taken),
// each element's entry read before the comparison, so that a change the processor did not foresee
// finds it read: a sphere's faces change slice at most of them, and their placement took twice as
// long with the read after the comparison, and 1.1 times as long in place_by_slice's form (the
// elephant's soup, whose faces come more in runs, 0.73).
template <class Place>
void place_by_slice_branched(const int* slice, int first, int end, int* at, Place&& place) {
    if (first >= end) return;
    int current = slice[(size_t)first], next = at[current];
    for (int i = first; i < end; i++) {
        const int s = slice[(size_t)i];
        const int entry = at[s];
        if (s != current) {
            at[current] = next;
            current = s;
            next = entry;
        }
        place(i, (size_t)next++);
    }
    at[current] = next;
}

// Faces [j0, j1) of slices fslice placed from at (each slice's next place, advanced) into the face
// order and, with their centroids faceCoef, the sorted coefs. Four faces' places at a time with no
// branch (place_by_slice_branched's changes of slice were mispredicted on a mesh's irregular runs:
// the elephant's face order in 0.52 of its time, a sphere's of 1,000,000 faces 0.75, of 200,000
// 1.07 times). The two streams of each slice fetched a line (16 entries) ahead: with a mesh's
// faces going to many slices in turn, most lines fetched 6 ahead left the nearer caches before
// they were filled.
void place_faces(const int* fslice, int j0, int j1, int* at, const float* faceCoef, int* faceOrder, float* coefSorted) {
    auto one = [&](int i, size_t to) {
        __builtin_prefetch(&faceOrder[to + 16], 1);
        __builtin_prefetch(&coefSorted[to + 16], 1);
        faceOrder[to] = i;
        coefSorted[to] = faceCoef[(size_t)i];
    };
    int j = j0;
    for (; j + 4 <= j1; j += 4) {
        size_t to[4];
        four_places(fslice + j, at, to);
        for (int k = 0; k < 4; k++) one(j + k, to[k]);
    }
    for (; j < j1; j++) one(j, (size_t)at[fslice[(size_t)j]]++);
}

// The stop is asked at every POLL-th element of the passes (each pass over millions of elements
// takes tens of milliseconds, hundreds on a loaded machine).
constexpr int POLL = 65536;  // a power of two

// body(b, e) over [first, end) in pieces that end at multiples of POLL, the stop (when given)
// asked before each piece that starts at one. False, the rest left, once it answered true.
template <class Body>
bool in_pieces(const std::function<bool()>& stop, int first, int end, Body&& body) {
    for (int b = first; b < end;) {
        if (stop && (b & (POLL - 1)) == 0 && stop()) return false;
        const int e = (int)std::min<int64_t>(end, ((int64_t)b | (POLL - 1)) + 1);
        body(b, e);
        b = e;
    }
    return true;
}

// Stable counting sort of elements [0, n) by slice in `ranges` fixed ranges: count[r * SLICES + s]
// holds range r's elements of slice s and becomes where they go (a range's elements of a slice
// after the earlier ranges' ones, so the order is that of one pass). Returns the fullest slice.
int slice_starts(std::vector<int>& count, int ranges) {
    int at = 0, most = 0;
    for (int s = 0; s < SLICES; s++) {
        const int first = at;
        for (int r = 0; r < ranges; r++) {
            int& c = count[(size_t)r * SLICES + (size_t)s];
            const int n = c;
            c = at;
            at += n;
        }
        most = std::max(most, at - first);
    }
    return most;
}

// Face: a record with the corners v0, v1 and v2.
template <class Positions, class Face>
int orders(const Positions& P, const Face* faces, int nFaces, ReorderArrays& out, int ranges,
           const ReorderRunner& run) {
    out.coefMade = out.ordersMade = out.stopped = false;
    const int nVertices = P.n;
    if (nVertices < 256) return nVertices;
    ranges = std::max(ranges, 1);
    auto first = [ranges](int n, int r) { return (int)((int64_t)n * r / ranges); };
    // A range whose stop answered true leaves the rest of its pass; the pass's end then leaves.
    std::atomic<bool> halted{false};
    auto pieces = [&](int from, int to, auto&& body) {
        if (!in_pieces(out.stop, from, to, body)) halted.store(true, std::memory_order_relaxed);
    };
    auto left = [&] {
        if (!halted.load(std::memory_order_relaxed)) return false;
        out.coefMade = out.ordersMade = false;
        out.stopped = true;
        return true;
    };
    // Each range's box, merged in range order with the same comparisons: the bounds of one pass
    // (longest_axis's, and vertex_order's range on the axis).
    // The caller's box stands for one range's (the same comparisons from wider bounds).
    const int boxes = out.box ? 1 : ranges;
    std::vector<CVector> mn((size_t)boxes, vmake(BIG, BIG, BIG)), mx((size_t)boxes, vmake(-BIG, -BIG, -BIG));
    if (out.box) {
        mn[0] = out.box[0];
        mx[0] = out.box[1];
    } else {
        run(ranges, [&](int r) {
            CVector a = mn[(size_t)r], b = mx[(size_t)r];  // the range's own (the ranges' share cache lines)
            pieces(first(nVertices, r), first(nVertices, r + 1), [&](int i0, int i1) { grow_box(P, i0, i1, a, b); });
            mn[(size_t)r] = a;
            mx[(size_t)r] = b;
        });
        if (left()) return nVertices;
    }
    const Compact lows = compact(mn.data(), boxes), highs = compact(mx.data(), boxes);
    CVector low = vmake(BIG, BIG, BIG), high = vmake(-BIG, -BIG, -BIG), ignored = high;
    grow_box(lows, 0, boxes, low, ignored);  // the lowest of the ranges' lows
    ignored = low;
    grow_box(highs, 0, boxes, ignored, high);  // the highest of their highs
    const int axis = box_axis(low, high);
    const auto C = coordinate(P, axis);
    const float vlo = axis_of(low, axis) - SMALLF2, vhi = axis_of(high, axis) + SMALLF2;

    // The face centroids and their range; the vertices' slices, counted.
    float* faceCoef = out.faceCoef;
    int* vslice = out.vertexSlice;
    out.coefMade = true;
    std::vector<float> least((size_t)ranges, BIG), greatest((size_t)ranges, -BIG);
    std::vector<int> vcount((size_t)ranges * SLICES), fcount((size_t)ranges * SLICES);
    run(ranges, [&](int r) {
        float l = BIG, g = -BIG;
        pieces(first(nFaces, r), first(nFaces, r + 1), [&](int j0, int j1) {
            for (int i = j0; i < j1; i++) {
                float c = centroid(C, faces[i]);
                faceCoef[i] = c;
                if (c < l) l = c;
                if (c > g) g = c;
            }
        });
        least[(size_t)r] = l;
        greatest[(size_t)r] = g;
        pieces(first(nVertices, r), first(nVertices, r + 1), [&](int i0, int i1) {
            slices_of(C, i0, i1, vlo, vhi, vslice);
            count_slices(vslice, i0, i1, &vcount[(size_t)r * SLICES]);
        });
    });
    if (left()) return nVertices;
    float lf = BIG, gf = -BIG;
    for (int r = 0; r < ranges; r++) {
        if (least[(size_t)r] < lf) lf = least[(size_t)r];
        if (greatest[(size_t)r] > gf) gf = greatest[(size_t)r];
    }
    if (!(gf - lf > SMALLF2)) return nVertices;
    const float lo = lf - SMALLF2, hi = gf + SMALLF2;

    // The vertex order; the faces' slices, counted.
    const int most = slice_starts(vcount, ranges);
    // Range 0's elements of a slice come first in it.
    if (out.vertexSliceStart) std::copy(vcount.begin(), vcount.begin() + SLICES, out.vertexSliceStart);
    int* vertexOrder = out.vertexOrder;
    int* fslice = out.faceSlice;
    run(ranges, [&](int r) {
        int at[SLICES + 1];
        std::copy(vcount.begin() + (ptrdiff_t)r * SLICES, vcount.begin() + (ptrdiff_t)(r + 1) * SLICES, at);
        SortedVertex* const sorted = out.pairs ? out.sortedVertices : nullptr;
        const CVector2* const pairs = out.pairs;
        pieces(first(nVertices, r), first(nVertices, r + 1), [&](int i0, int i1) {
            if (sorted) {
                // Each slice's records go to its own stream: the stream's next lines are fetched
                // ahead, as the stores waited on each line read in. 16 records (six lines) ahead:
                // at 48, where a mesh's vertices go to many slices in turn (the elephant's soup, a
                // sphere of 1,000,000 faces), most lines fetched left the nearer caches before the
                // stores reached them.
                static_assert(sizeof(SortedVertex) == 24 && offsetof(SortedVertex, m) == 12 &&
                                  offsetof(SortedVertex, index) == 20,
                              "a sorted value is the position, the pair and the index, side by side");
                SlicePlaces places(at);
                int i = i0;
                // Four records at a time from the positions' and pairs' rows, turned into records
                // in registers: a record made alone took twelve loads and shuffles.
                for (; i + 4 <= i1; i += 4) {
                    size_t to[4];
                    for (int k = 0; k < 4; k++) {
                        to[k] = places(vslice[(size_t)i + (size_t)k]);
                        __builtin_prefetch(&sorted[to[k] + 16], 1);
                    }
                    __m128 x, y, z;
                    four_of(P, i, x, y, z);
                    const __m128 m01 = _mm_loadu_ps(&pairs[i].x), m23 = _mm_loadu_ps(&pairs[i + 2].x);
                    const __m128 mx = _mm_shuffle_ps(m01, m23, _MM_SHUFFLE(2, 0, 2, 0));
                    const __m128 my = _mm_shuffle_ps(m01, m23, _MM_SHUFFLE(3, 1, 3, 1));
                    const __m128 xy01 = _mm_unpacklo_ps(x, y), xy23 = _mm_unpackhi_ps(x, y);
                    const __m128 zm01 = _mm_unpacklo_ps(z, mx), zm23 = _mm_unpackhi_ps(z, mx);
                    const __m128 index = _mm_castsi128_ps(_mm_add_epi32(_mm_set1_epi32(i), _mm_setr_epi32(0, 1, 2, 3)));
                    const __m128 tail01 = _mm_unpacklo_ps(my, index), tail23 = _mm_unpackhi_ps(my, index);
                    // x, y, z and the pair's first, then the pair's second and the index.
                    float* const r0 = &sorted[to[0]].p.x;
                    float* const r1 = &sorted[to[1]].p.x;
                    float* const r2 = &sorted[to[2]].p.x;
                    float* const r3 = &sorted[to[3]].p.x;
                    _mm_storeu_ps(r0, _mm_movelh_ps(xy01, zm01));
                    _mm_storel_pi(reinterpret_cast<__m64*>(r0 + 4), tail01);
                    _mm_storeu_ps(r1, _mm_movehl_ps(zm01, xy01));
                    _mm_storeh_pi(reinterpret_cast<__m64*>(r1 + 4), tail01);
                    _mm_storeu_ps(r2, _mm_movelh_ps(xy23, zm23));
                    _mm_storel_pi(reinterpret_cast<__m64*>(r2 + 4), tail23);
                    _mm_storeu_ps(r3, _mm_movehl_ps(zm23, xy23));
                    _mm_storeh_pi(reinterpret_cast<__m64*>(r3 + 4), tail23);
                }
                for (; i < i1; i++) {
                    const size_t to = places(vslice[(size_t)i]);
                    // The record by two stores: x, y, z and the pair's first, then the pair's
                    // second and the index.
                    const __m128 xy = xy_of(P, i);
                    const __m128 m = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&pairs[i])));
                    const __m128 zm = _mm_unpacklo_ps(z_of(P, i), m);  // z, m.x, 0, m.y
                    char* const record = reinterpret_cast<char*>(&sorted[to]);
                    _mm_storeu_ps(reinterpret_cast<float*>(record), _mm_movelh_ps(xy, zm));
                    const __m128i tail = _mm_unpacklo_epi32(_mm_castps_si128(_mm_shuffle_ps(m, m, 1)), _mm_cvtsi32_si128(i));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(record + 16), tail);
                }
            } else {
                place_by_slice(vslice, i0, i1, at, [&](int i, size_t to) { vertexOrder[to] = i; });
            }
        });
        pieces(first(nFaces, r), first(nFaces, r + 1), [&](int j0, int j1) {
            for (int j = j0; j < j1; j++) fslice[(size_t)j] = slice_of(faceCoef[(size_t)j], lo, hi);
            count_slices(fslice, j0, j1, &fcount[(size_t)r * SLICES]);
        });
    });
    if (left()) return nVertices;
    // The face order.
    slice_starts(fcount, ranges);
    int* faceOrder = out.faceOrder;
    float* coefSorted = out.faceCoefSorted;
    out.ordersMade = true;
    run(ranges, [&](int r) {
        int at[SLICES];
        std::copy(fcount.begin() + (ptrdiff_t)r * SLICES, fcount.begin() + (ptrdiff_t)(r + 1) * SLICES, at);
        pieces(first(nFaces, r), first(nFaces, r + 1), [&](int j0, int j1) {
            if (coefSorted) {
                place_faces(fslice, j0, j1, at, faceCoef, faceOrder, coefSorted);
            } else {
                place_by_slice_branched(fslice, j0, j1, at, [&](int i, size_t to) { faceOrder[to] = i; });
            }
        });
    });
    if (left()) return nVertices;
    return most;
}

// One range after the other on the calling thread.
void run_inline(int ranges, const std::function<void(int)>& task) {
    for (int r = 0; r < ranges; r++) task(r);
}

// The orders into vectors, sized here and emptied when not made.
template <class Positions>
int orders_into(const Positions& P, const CFace* faces, int nFaces, std::vector<int>& faceOrder,
                std::vector<int>& vertexOrder, std::vector<float>& faceCoef, int ranges, const ReorderRunner& run) {
    const size_t nv = (size_t)std::max(P.n, 0), nf = (size_t)std::max(nFaces, 0);
    faceOrder.resize(nf);
    vertexOrder.resize(nv);
    faceCoef.resize(nf);
    std::vector<int> vslice(nv), fslice(nf);
    ReorderArrays out{vertexOrder.data(), faceOrder.data(), faceCoef.data(), vslice.data(), fslice.data()};
    const int w = orders(P, faces, nFaces, out, ranges, run);
    if (!out.coefMade) faceCoef.clear();
    if (!out.ordersMade) {
        faceOrder.clear();
        vertexOrder.clear();
    }
    return w;
}

}  // namespace

int ReorderYOrders(const CObject3D* o, std::vector<int>& faceOrder, std::vector<int>& vertexOrder,
                   std::vector<float>& faceCoef) {
    return orders_into(positions_of(o), o->Faces, o->nFaces, faceOrder, vertexOrder, faceCoef, 1, run_inline);
}

int ReorderYOrders(const CVector* positions, int n, const CFace* faces, int nFaces, std::vector<int>& faceOrder,
                   std::vector<int>& vertexOrder, std::vector<float>& faceCoef, int ranges, const ReorderRunner& run) {
    const Compact P = compact(positions, n);
    return orders_into(P, faces, nFaces, faceOrder, vertexOrder, faceCoef, ranges, run);
}

int ReorderYOrders(const CVector* positions, int n, const CFace* faces, int nFaces, ReorderArrays& out, int ranges,
                   const ReorderRunner& run) {
    const Compact P = compact(positions, n);
    return orders(P, faces, nFaces, out, ranges, run);
}

int ReorderYOrders(const CVector* positions, int n, const TriangleCorners* corners, int nFaces, ReorderArrays& out,
                   int ranges, const ReorderRunner& run) {
    const Compact P = compact(positions, n);
    return orders(P, corners, nFaces, out, ranges, run);
}

int ReorderYOrders(const PositionArrays& positions, int n, const TriangleCorners* corners, int nFaces,
                   ReorderArrays& out, int ranges, const ReorderRunner& run) {
    const Separate P{{positions.x, positions.y, positions.z}, n};
    return orders(P, corners, nFaces, out, ranges, run);
}

ReorderSlicing ReorderYSlicing(const CVector& low, const CVector& high) {
    // The box merged with the orders' starting bounds, as their own box is.
    CVector mn = vmake(BIG, BIG, BIG), mx = vmake(-BIG, -BIG, -BIG), ignored = mx;
    grow_box(compact(&low, 1), 0, 1, mn, ignored);
    ignored = mn;
    grow_box(compact(&high, 1), 0, 1, ignored, mx);
    const int axis = box_axis(mn, mx);
    return ReorderSlicing{axis, axis_of(mn, axis) - SMALLF2, axis_of(mx, axis) + SMALLF2};
}

bool ReorderYFaceOrder(const float* coefs, int nFaces, float least, float greatest, int* faceSlice, int* faceOrder,
                       float* faceCoefSorted) {
    if (!(greatest - least > SMALLF2)) return false;
    const float lo = least - SMALLF2, hi = greatest + SMALLF2;
    for (int j = 0; j < nFaces; j++) faceSlice[(size_t)j] = slice_of(coefs[(size_t)j], lo, hi);
    std::vector<int> count(SLICES, 0);
    count_slices(faceSlice, 0, nFaces, count.data());
    slice_starts(count, 1);
    int at[SLICES];
    std::copy(count.begin(), count.end(), at);
    place_faces(faceSlice, 0, nFaces, at, coefs, faceOrder, faceCoefSorted);
    return true;
}

int CObject3D::ReorderY() {
    std::vector<int> faceOrder, vertexOrder;
    std::vector<float> coef;
    int w = ReorderYOrders(this, faceOrder, vertexOrder, coef);
    for (int i = 0; i < (int)coef.size(); i++) Faces[i].coef = coef[i];
    if (vertexOrder.empty()) return w;
    reorder_faces(this, faceOrder);
    reorder_vertices(this, vertexOrder);
    return w;
}

int CObject3D::ReorderYFaces() {
    if (nVertices < 256) return nVertices;
    int axis = longest_axis(positions_of(this));
    float least = 10000000.0f, greatest = -10000000.0f;
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        Faces[i].coef = centroid_on(positions_of(this), f, axis);
        for (int v : {f.v0, f.v1, f.v2}) {
            float c = axis_of(Vertices[v].Stok, axis);
            if (c < least) least = c;
            if (c > greatest) greatest = c;
        }
    }
    for (int i = 0; i < nVertices; i++) Vertices[i].coef = axis_of(Vertices[i].Stok, axis);
    if (!(greatest - least > SMALLF2)) return nVertices;
    float lo = least - SMALLF2, hi = greatest + SMALLF2;
    std::vector<int> slice((size_t)nFaces);
    std::vector<int> counter(SLICES, 0);
    float shortest = 100000.0f, longest = 0.0f;
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        slice[i] = slice_of(f.coef, lo, hi);
        counter[slice[i]]++;
        counter[slice_of(Vertices[f.v0].coef, lo, hi)]++;
        counter[slice_of(Vertices[f.v1].coef, lo, hi)]++;
        counter[slice_of(Vertices[f.v2].coef, lo, hi)]++;
        float e[3] = {vdist2(Vertices[f.v0].Stok, Vertices[f.v1].Stok),
                      vdist2(Vertices[f.v1].Stok, Vertices[f.v2].Stok),
                      vdist2(Vertices[f.v2].Stok, Vertices[f.v0].Stok)};
        for (float d : e) {
            if (d < shortest) shortest = d;
            if (d > longest) longest = d;
        }
    }
    std::vector<int> size;
    reorder_faces(this, order_by_slice(slice, size));
    int W = 0;
    for (int c : counter)
        if (c > W) W = c;
    int k = 0;
    if (longest > 0.0f) {
        float ratio = 0.01f * std::sqrt(longest) / std::sqrt(shortest);
        // A zero-length edge makes the ratio infinite: the window then falls back to the
        // smallest factor, as an x86 integer conversion of the infinite ratio also gives.
        k = ratio < 2147483648.0f ? (int)std::floor(ratio) : 1;
    }
    if (k < 1) k = 1;
    std::vector<int> order;
    vertex_order(positions_of(this), axis, order);
    reorder_vertices(this, order);
    return W * k;
}

CObject3D* CObject3D::PrecomputeSides() {
    PrecomputeSides(0, nFaces);
    return this;
}

void CObject3D::PrecomputeSides(int first, int end) {
    for (int i = std::max(first, 0); i < std::min(end, nFaces); i++) {
        CFace& f = Faces[i];
        StoreFaceSides(f, f.NormCalc, f.p0->Calc, f.p1->Calc, f.p2->Calc);
    }
}

void StoreFaceSides(CFace& f, const CVector& n, const CVector& p0, const CVector& p1, const CVector& p2) {
    const CVector s0 = vcross(n, vsub(p1, p0));
    const CVector s1 = vcross(n, vsub(p2, p1));
    const CVector s2 = vcross(n, vsub(p0, p2));
    f.Center = s0;
    f.mp0.x = s1.x;
    f.mp0.y = s1.y;
    f.mp1.x = s1.z;
    f.mp1.y = s2.x;
    f.mp2.x = s2.y;
    f.mp2.y = s2.z;
}
