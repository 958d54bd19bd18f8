// Normals and smoothing groups: face normals, vertex normals accumulated from the faces around
// each vertex, face tags as smoothing groups, seams smoothed across coincident vertices, and the
// normals of morph keys.
#include "mesh/normals.h"

#include "mesh/facenormals.h"
#include "mesh/grid.h"
#include "mesh/object3d.h"
#include "mesh/pointhash.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace {

const int MCV_STRIDE = 32;  // 31 numbers and the -1 end mark per vertex

// The position key travels in the float coef of a vertex as the bits of a 32-bit integer.
inline void setKey(CVertex &v, int32_t k) { std::memcpy(&v.coef, &k, sizeof k); }
inline int32_t getKey(const CVertex &v)
{
    int32_t k;
    std::memcpy(&k, &v.coef, sizeof k);
    return k;
}

int32_t quantise(float p, float mn, float mx)
{
    float ext = mx - mn;
    if (!(ext > 0.0f)) return 0;  // an axis of zero extent gives every vertex the same value
    float q = (p - mn) * 1024.0f / ext;
    if (!(q >= 0.0f)) return 0;
    if (q > 1024.0f) q = 1024.0f;
    return (int32_t)q;
}

// Position key of every vertex into its coef.
void computeKeys(CObject3D *o)
{
    CVector mn, mx;
    StokBox(o, mn, mx);
    for (int i = 0; i < o->nVertices; i++) {
        CVertex &v = o->Vertices[i];
        int32_t k = quantise(v.Stok.x, mn.x, mx.x) + quantise(v.Stok.y, mn.y, mx.y) * 1024 +
                    quantise(v.Stok.z, mn.z, mx.z) * 1048576;
        setKey(v, k);
    }
}

// |a|, as CVector::Norme computes it (the same operations in the same order), inline for the
// loops of this file.
inline float length(const CVector &a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Unit (v2 - v0) x (v1 - v0) of three positions.
CVector baseNormal(const CVector &a, const CVector &b, const CVector &c)
{
    return vdirection(vcross(vsub(c, a), vsub(b, a)));
}

// First corner (v0, v1, v2) whose two edges are longer than SMALLF and not parallel within
// SMALLF gives the normal, kept in the orientation of (v2 - v0) x (v1 - v0).
bool robustNormal(const CVector &P0, const CVector &P1, const CVector &P2, CVector &n)
{
    const CVector *P[3] = {&P0, &P1, &P2};
    for (int c = 0; c < 3; c++) {
        // At v0 the edges are (v2 - v0, v1 - v0); at v1 (v0 - v1, v2 - v1); at v2 (v1 - v2, v0 - v2).
        const CVector &o = *P[c];
        CVector a = vsub(*P[(c + 2) % 3], o);
        CVector b = vsub(*P[(c + 1) % 3], o);
        float la = length(a), lb = length(b);
        if (!(la > SMALLF) || !(lb > SMALLF)) continue;
        float cosv = vdot(a, b) / (la * lb);
        if (!(f_abs(cosv) < 1.0f - SMALLF)) continue;
        n = vdirection(vcross(a, b));
        return true;
    }
    n.Init(0, 0, 0);
    return false;
}

#if defined(__SSE2__)
// Four faces side by side, lane l face l: at its first corner v0 the edges a = v2 - v0 and
// b = v1 - v0.
struct LaneEdges {
    __m128 ax, ay, az, bx, by, bz;
};
inline LaneEdges laneEdges(__m128 x0, __m128 y0, __m128 z0, __m128 x1, __m128 y1, __m128 z1, __m128 x2, __m128 y2,
                           __m128 z2)
{
    return {_mm_sub_ps(x2, x0), _mm_sub_ps(y2, y0), _mm_sub_ps(z2, z0),
            _mm_sub_ps(x1, x0), _mm_sub_ps(y1, y0), _mm_sub_ps(z1, z0)};
}
// The lanes whose first corner decides robustNormal's answer (bit l for lane l): both edges longer
// than SMALLF and not nearly parallel.
inline int decidedLanes(const LaneEdges &e)
{
    const __m128 small = _mm_set1_ps(SMALLF), limit = _mm_set1_ps(1.0f - SMALLF), sign = _mm_set1_ps(-0.0f);
    const __m128 la = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(e.ax, e.ax), _mm_mul_ps(e.ay, e.ay)), _mm_mul_ps(e.az, e.az)));
    const __m128 lb = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(e.bx, e.bx), _mm_mul_ps(e.by, e.by)), _mm_mul_ps(e.bz, e.bz)));
    const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e.ax, e.bx), _mm_mul_ps(e.ay, e.by)), _mm_mul_ps(e.az, e.bz));
    const __m128 cosv = _mm_div_ps(dot, _mm_mul_ps(la, lb));
    return _mm_movemask_ps(_mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(la, small), _mm_cmpgt_ps(lb, small)),
                                      _mm_cmplt_ps(_mm_andnot_ps(sign, cosv), limit)));
}
// Those lanes' normals: a x b, then divided by its length when that is not 0.
inline void laneNormals(const LaneEdges &e, __m128 &nx, __m128 &ny, __m128 &nz)
{
    const __m128 zero = _mm_setzero_ps();
    nx = _mm_sub_ps(_mm_mul_ps(e.ay, e.bz), _mm_mul_ps(e.az, e.by));
    ny = _mm_sub_ps(_mm_mul_ps(e.az, e.bx), _mm_mul_ps(e.ax, e.bz));
    nz = _mm_sub_ps(_mm_mul_ps(e.ax, e.by), _mm_mul_ps(e.ay, e.bx));
    const __m128 ln = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz)));
    const __m128 divide = _mm_cmpgt_ps(ln, zero);
    nx = _mm_or_ps(_mm_and_ps(divide, _mm_div_ps(nx, ln)), _mm_andnot_ps(divide, nx));
    ny = _mm_or_ps(_mm_and_ps(divide, _mm_div_ps(ny, ln)), _mm_andnot_ps(divide, ny));
    nz = _mm_or_ps(_mm_and_ps(divide, _mm_div_ps(nz, ln)), _mm_andnot_ps(divide, nz));
}
#endif

// The robustNormal of each of n faces and whether it was made, from the positions pos(v) of their
// vertices. Four faces at a time where the first corner decides (nearly always): SSE rounds each
// operation as the scalar code does, and the operations are the scalar code's in its order, so
// the results are the same bit for bit; the faces whose first corner does not decide go through
// robustNormal.
template <class Face, class Pos>
void faceNormals(const Face *faces, int n, Pos pos, CVector *out, unsigned char *made)
{
    int f = 0;
#if defined(__SSE2__)
    for (; f + 4 <= n; f += 4) {
        alignas(16) float c[9][4];  // per lane: v0, v1, v2 (x, y, z each)
        for (int l = 0; l < 4; l++) {
            const Face &F = faces[f + l];
            const CVector *P[3] = {&pos(F.v0), &pos(F.v1), &pos(F.v2)};
            for (int k = 0; k < 3; k++) {
                c[3 * k][l] = P[k]->x;
                c[3 * k + 1][l] = P[k]->y;
                c[3 * k + 2][l] = P[k]->z;
            }
        }
        const LaneEdges e = laneEdges(_mm_load_ps(c[0]), _mm_load_ps(c[1]), _mm_load_ps(c[2]), _mm_load_ps(c[3]),
                                      _mm_load_ps(c[4]), _mm_load_ps(c[5]), _mm_load_ps(c[6]), _mm_load_ps(c[7]),
                                      _mm_load_ps(c[8]));
        const int mask = decidedLanes(e);
        if (mask != 0) {
            __m128 nx, ny, nz;
            laneNormals(e, nx, ny, nz);
            _mm_store_ps(c[0], nx);
            _mm_store_ps(c[1], ny);
            _mm_store_ps(c[2], nz);
        }
        for (int l = 0; l < 4; l++) {
            if (mask & (1 << l)) {
                out[f + l].Init(c[0][l], c[1][l], c[2][l]);
                made[f + l] = 1;
            } else {
                const Face &F = faces[f + l];
                made[f + l] = robustNormal(pos(F.v0), pos(F.v1), pos(F.v2), out[f + l]);
            }
        }
    }
#endif
    for (; f < n; f++) made[f] = robustNormal(pos(faces[f].v0), pos(faces[f].v1), pos(faces[f].v2), out[f]);
}

// Each face's normal of faces [first, end) into its Norm, made[k] whether face first + k's was made.
void faceNormalsOnly(CObject3D *o, int first, int end, unsigned char *made)
{
    constexpr int BLOCK = 64;
    CVector fn[BLOCK];
    const CVertex *V = o->Vertices;
    for (int b = first; b < end; b += BLOCK) {
        const int n = std::min(BLOCK, end - b);
        faceNormals(o->Faces + b, n, [V](int v) -> const CVector & { return V[v].Stok; }, fn, made + (b - first));
        for (int k = 0; k < n; k++) o->Faces[b + k].Norm = fn[k];
    }
}

// FaceNormalePrecalc over faces [first, end) in order: each face's normal, added to its corners'
// normals when it was made; a block of faces at a time, whose normals stay in the caches.
void precalcFaces(CObject3D *o, int first, int end)
{
    constexpr int BLOCK = 64;
    unsigned char made[BLOCK];
    CVertex *V = o->Vertices;
    for (int b = first; b < end; b += BLOCK) {
        const int n = std::min(BLOCK, end - b);
        faceNormalsOnly(o, b, b + n, made);
        for (int k = 0; k < n; k++) {
            const CFace &face = o->Faces[b + k];
            if (!made[k]) continue;
            vaccum(V[face.v0].Norm, face.Norm);
            vaccum(V[face.v1].Norm, face.Norm);
            vaccum(V[face.v2].Norm, face.Norm);
        }
    }
}

void precalcAllFaces(CObject3D *o) { precalcFaces(o, 0, o->nFaces); }

inline bool coincides(const CVertex &w, int32_t kw, const CVertex &c, int32_t kc)
{
    return kw == kc && vdist2(w.Stok, c.Stok) < SMALLF;
}

// The vertex j matches when it coincides with v0, else v1, else v2: at most once per face.
inline void addIfCoincident(CVertex &w, const CVertex *C[3], const int32_t K[3], const CVector &n)
{
    if (!w.tag2) return;
    int32_t kw = getKey(w);
    if (coincides(w, kw, *C[0], K[0]) || coincides(w, kw, *C[1], K[1]) || coincides(w, kw, *C[2], K[2])) {
        vaccum(w.Norm, n);
        w.tag++;
    }
}

// Vertices with tag2 set, grouped by position key; inside a key in increasing index. Only a
// vertex of equal key can coincide with a corner, so visiting the buckets of the corners' keys
// gives the same sums as a walk over every vertex.
class KeyIndex {
public:
    explicit KeyIndex(CObject3D *o)
    {
        std::vector<std::pair<int32_t, int>> keyed;
        for (int j = 0; j < o->nVertices; j++)
            if (o->Vertices[j].tag2) keyed.emplace_back(getKey(o->Vertices[j]), j);
        std::sort(keyed.begin(), keyed.end());
        order.resize(keyed.size());
        size_t b = 0;
        for (size_t i = 0; i < keyed.size(); i++) {
            order[i] = keyed[i].second;
            if (i + 1 == keyed.size() || keyed[i + 1].first != keyed[i].first) {
                ranges[keyed[i].first] = std::make_pair((int)b, (int)i + 1);
                b = i + 1;
            }
        }
    }

    // Calls fn(j) for every vertex j in [lo, hi) whose key is one of the corners' keys, once.
    template <class Fn>
    void forCandidates(const int32_t K[3], int lo, int hi, Fn fn) const
    {
        for (int c = 0; c < 3; c++) {
            bool again = false;
            for (int d = 0; d < c; d++) again = again || K[d] == K[c];
            if (again) continue;
            auto it = ranges.find(K[c]);
            if (it == ranges.end()) continue;
            const int *b = order.data() + it->second.first;
            const int *e = order.data() + it->second.second;
            for (const int *q = std::lower_bound(b, e, lo); q != e && *q < hi; q++) fn(*q);
        }
    }

    // Adds n to every vertex in [lo, hi) that coincides with a corner of f.
    void accumulate(CObject3D *o, const CFace &f, const CVector &n, int lo, int hi) const
    {
        const CVertex *C[3] = {&o->Vertices[f.v0], &o->Vertices[f.v1], &o->Vertices[f.v2]};
        const int32_t K[3] = {getKey(*C[0]), getKey(*C[1]), getKey(*C[2])};
        forCandidates(K, lo, hi, [&](int j) { addIfCoincident(o->Vertices[j], C, K, n); });
    }

private:
    std::vector<int> order;
    std::unordered_map<int32_t, std::pair<int, int>> ranges;
};

// The grid cells each vertex is listed in (a vertex may be listed in a cell more than once
// when a zero cell count folds cells together). With the key index this answers "the
// vertices of the centroid's cell that coincide with a corner" from the few vertices of equal
// key, instead of walking a cell that may hold a large part of the mesh; a vertex listed m
// times receives the normal m times, as the walk gives it.
class GridListing {
public:
    GridListing(const GridObject3D &g, int nv) : start((size_t)nv + 1, 0)
    {
        for (int cell = 0; cell < GridObject3D::Entries; cell++)
            for (int v : g.Cell(cell))
                if (v >= 0 && v < nv) start[(size_t)v + 1]++;
        for (int v = 0; v < nv; v++) start[(size_t)v + 1] += start[v];
        cells.resize(start[nv]);
        std::vector<int> at(start.begin(), start.end() - 1);
        for (int cell = 0; cell < GridObject3D::Entries; cell++)
            for (int v : g.Cell(cell))
                if (v >= 0 && v < nv) cells[at[v]++] = cell;
    }
    int times(int v, int cell) const
    {
        int m = 0;
        for (int i = start[v]; i < start[(size_t)v + 1]; i++) m += cells[i] == cell;
        return m;
    }

private:
    std::vector<int> start, cells;
};

// The index window [lo, hi) of the index-window smoothing.
void smoothingWindow(CObject3D *o, const CFace &f, int &lo, int &hi)
{
    lo = 0;
    hi = o->nVertices;
    if (o->SmoothingGroup >= 0) {
        int mn = std::min(f.v0, std::min(f.v1, f.v2));
        int mx = std::max(f.v0, std::max(f.v1, f.v2));
        lo = std::max(0, mn - o->SmoothingGroup);
        hi = std::min(o->nVertices, mx + o->SmoothingGroup);
    }
}

void accumulateLinear(CObject3D *o, const CFace &f, const CVector &n, int lo, int hi)
{
    const CVertex *C[3] = {&o->Vertices[f.v0], &o->Vertices[f.v1], &o->Vertices[f.v2]};
    const int32_t K[3] = {getKey(*C[0]), getKey(*C[1]), getKey(*C[2])};
    for (int j = lo; j < hi; j++) addIfCoincident(o->Vertices[j], C, K, n);
}

void accumulateMcv(CObject3D *o, const CFace &f, const CVector &n)
{
    const int *mcv = static_cast<const int *>(o->mcv);
    const int corners[3] = {f.v0, f.v1, f.v2};
    for (int c : corners) {
        const int *list = mcv + (size_t)c * MCV_STRIDE;
        for (int s = 0; s < MCV_STRIDE && list[s] >= 0; s++) {
            int j = list[s];
            if (j >= o->nVertices) continue;
            CVertex &w = o->Vertices[j];
            if (w.tag2) {
                vaccum(w.Norm, n);
                w.tag++;
            }
        }
    }
}

void normaliseAll(CObject3D *o)
{
    for (int i = 0; i < o->nVertices; i++) NormaliseVertexSum(o->Vertices[i].Norm);
}

bool keyUsable(CObject3D *o, int k) { return k < 1024 && o->Keys[k] != nullptr; }

void keyToStok(CObject3D *o, int k)
{
    const float *b = o->Keys[k];
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.Init(b[6 * i], b[6 * i + 1], b[6 * i + 2]);
}

void normToKey(CObject3D *o, int k)
{
    float *b = o->Keys[k];
    for (int i = 0; i < o->nVertices; i++) {
        b[6 * i + 3] = o->Vertices[i].Norm.x;
        b[6 * i + 4] = o->Vertices[i].Norm.y;
        b[6 * i + 5] = o->Vertices[i].Norm.z;
    }
}

#if defined(__SSE2__)
// (x, y, z, 0) of a vector, reading its 12 bytes alone, and back.
inline __m128 load3(const CVector &p)
{
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(&p.x)));
    return _mm_movelh_ps(xy, _mm_load_ss(&p.z));
}
inline void store3(CVector &p, __m128 v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i *>(&p.x), _mm_castps_si128(v));
    _mm_store_ss(&p.z, _mm_movehl_ps(v, v));
}
// The normals of the four faces F (faceNormals' four-lane operations) into r, and the mask of the
// lanes whose normal they decide; a lane outside it needs robustNormal.
template <class Face>
inline int fourNormals(const CVector *P, const Face *const F[4], __m128 r[4])
{
    __m128 x0, y0, z0, x1, y1, z1, x2, y2, z2;
    lanesOf(load3(P[F[0]->v0]), load3(P[F[1]->v0]), load3(P[F[2]->v0]), load3(P[F[3]->v0]), x0, y0, z0);
    lanesOf(load3(P[F[0]->v1]), load3(P[F[1]->v1]), load3(P[F[2]->v1]), load3(P[F[3]->v1]), x1, y1, z1);
    lanesOf(load3(P[F[0]->v2]), load3(P[F[1]->v2]), load3(P[F[2]->v2]), load3(P[F[3]->v2]), x2, y2, z2);
    const LaneEdges e = laneEdges(x0, y0, z0, x1, y1, z1, x2, y2, z2);
    const int mask = decidedLanes(e);
    __m128 nx, ny, nz;
    laneNormals(e, nx, ny, nz);
    vectorsOf(nx, ny, nz, r);
    return mask;
}

// Whether the processor runs the 256-bit AVX instructions (set before main).
const bool WIDE_PROCESSOR = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();

// eightLanes' normals stored: into out (four floats each, as TriangleFaceNormals; those of the
// lanes that do not decide their face for the caller to make anew) and made 1 where the lanes
// decide, else 0; returns the mask of those lanes (bit l for face l).
__attribute__((target("avx"))) int eightNormals(const CVector *P, const TriangleCorners *F, float *out,
                                                 unsigned char *made)
{
    __m256 r[4];
    const __m256 decided = eightLanes(P, F, r);
    // Every lane's normal stored, decided or not (the caller makes the others anew over theirs),
    // and made in one store, its bytes packed from the lanes' masks (faces 0 to 3 the low half's):
    // no branch and no store of its own a lane.
    for (int k = 0; k < 4; k++) {
        _mm_store_ps(out + 4 * k, _mm256_castps256_ps128(r[k]));
        _mm_store_ps(out + 4 * (k + 4), _mm256_extractf128_ps(r[k], 1));
    }
    const __m128i halves = _mm_packs_epi32(_mm_castps_si128(_mm256_castps256_ps128(decided)),
                                           _mm_castps_si128(_mm256_extractf128_ps(decided, 1)));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(made), _mm_and_si128(_mm_packs_epi16(halves, halves), _mm_set1_epi8(1)));
    return _mm256_movemask_ps(decided);
}

// Whether the processor runs the 512-bit AVX-512 instructions (set before main).
const bool WIDEST_PROCESSOR = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}();

// Shuffles, roots and extracts below go through their masked forms with every lane taken: this
// compiler's plain ones warn of the unset lanes they start from.
// Positions a, b, c and d in the four 128-bit quarters (each read as 16 bytes, as widePair reads
// them).
__attribute__((target("avx512f"))) inline __m512 quarters(const CVector &a, const CVector &b, const CVector &c,
                                                          const CVector &d)
{
    __m512 r = _mm512_castps128_ps512(_mm_loadu_ps(&a.x));
    r = _mm512_insertf32x4(r, _mm_loadu_ps(&b.x), 1);
    r = _mm512_insertf32x4(r, _mm_loadu_ps(&c.x), 2);
    return _mm512_insertf32x4(r, _mm_loadu_ps(&d.x), 3);
}
__attribute__((target("avx512f"))) inline __m512 sixteenRoots(__m512 x) { return _mm512_maskz_sqrt_ps(0xffff, x); }
// wideCornerNormals in sixteen lanes: the lanes whose corner o decides returned, the normals of
// the others' edges (divided where their length is not 0) into n.
__attribute__((target("avx512f"))) inline __mmask16 sixteenCornerNormals(const __m512 o[3], const __m512 p[3],
                                                                         const __m512 q[3], __m512 n[3])
{
    const __m512 ax = _mm512_sub_ps(p[0], o[0]), ay = _mm512_sub_ps(p[1], o[1]), az = _mm512_sub_ps(p[2], o[2]);
    const __m512 bx = _mm512_sub_ps(q[0], o[0]), by = _mm512_sub_ps(q[1], o[1]), bz = _mm512_sub_ps(q[2], o[2]);
    const __m512 small = _mm512_set1_ps(SMALLF), limit = _mm512_set1_ps(1.0f - SMALLF);
    const __m512 la = sixteenRoots(_mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(ax, ax), _mm512_mul_ps(ay, ay)), _mm512_mul_ps(az, az)));
    const __m512 lb = sixteenRoots(_mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(bx, bx), _mm512_mul_ps(by, by)), _mm512_mul_ps(bz, bz)));
    const __m512 dot = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(ax, bx), _mm512_mul_ps(ay, by)), _mm512_mul_ps(az, bz));
    const __m512 cosv = _mm512_div_ps(dot, _mm512_mul_ps(la, lb));
    const __mmask16 decided = _mm512_cmp_ps_mask(la, small, _CMP_GT_OS) & _mm512_cmp_ps_mask(lb, small, _CMP_GT_OS) &
                              _mm512_cmp_ps_mask(_mm512_abs_ps(cosv), limit, _CMP_LT_OS);
    const __m512 nx = _mm512_sub_ps(_mm512_mul_ps(ay, bz), _mm512_mul_ps(az, by));
    const __m512 ny = _mm512_sub_ps(_mm512_mul_ps(az, bx), _mm512_mul_ps(ax, bz));
    const __m512 nz = _mm512_sub_ps(_mm512_mul_ps(ax, by), _mm512_mul_ps(ay, bx));
    const __m512 ln = sixteenRoots(_mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(nx, nx), _mm512_mul_ps(ny, ny)), _mm512_mul_ps(nz, nz)));
    const __mmask16 divide = _mm512_cmp_ps_mask(ln, _mm512_setzero_ps(), _CMP_GT_OS);
    n[0] = _mm512_mask_div_ps(nx, divide, nx, ln);
    n[1] = _mm512_mask_div_ps(ny, divide, ny, ln);
    n[2] = _mm512_mask_div_ps(nz, divide, nz, ln);
    return decided;
}

// TriangleFaceNormals of sixteen faces F in 512-bit registers: faces k, k + 4, k + 8 and k + 12
// side by side in the four quarters, so that the in-quarter shuffles are lanesOf's and
// vectorsOf's; each lane takes the first corner that decides it (eightNormals' and
// eightLaterCorners' operations, robustNormal's, so the same bits), (0, 0, 0) not made when none
// does.
__attribute__((target("avx512f"))) void sixteenNormals(const CVector *P, const TriangleCorners *F, float *out,
                                                       unsigned char *made)
{
    __m512 c[3][3];  // corner k's x, y, z, lane l face l
    for (int k = 0; k < 3; k++) {
        const auto at = [k](const TriangleCorners &t) { return k == 0 ? t.v0 : k == 1 ? t.v1 : t.v2; };
        __m512 r[4];
        for (int q = 0; q < 4; q++) r[q] = quarters(P[at(F[q])], P[at(F[q + 4])], P[at(F[q + 8])], P[at(F[q + 12])]);
        const __m512 t0 = _mm512_maskz_unpacklo_ps(0xffff, r[0], r[1]), t1 = _mm512_maskz_unpacklo_ps(0xffff, r[2], r[3]);
        const __m512 t2 = _mm512_maskz_unpackhi_ps(0xffff, r[0], r[1]), t3 = _mm512_maskz_unpackhi_ps(0xffff, r[2], r[3]);
        c[k][0] = _mm512_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        c[k][1] = _mm512_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        c[k][2] = _mm512_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    }
    // At v0 the edges v2 - v0 and v1 - v0, at v1 v0 - v1 and v2 - v1, at v2 v1 - v2 and v0 - v2.
    __m512 n[3];
    __mmask16 done = sixteenCornerNormals(c[0], c[2], c[1], n);
    for (int corner = 1; corner <= 2 && done != 0xffff; corner++) {
        __m512 later[3];
        const __mmask16 take = sixteenCornerNormals(c[corner], c[(corner + 2) % 3], c[(corner + 1) % 3], later) & ~done;
        for (int k = 0; k < 3; k++) n[k] = _mm512_mask_mov_ps(n[k], take, later[k]);
        done |= take;
    }
    const __m512 zero = _mm512_setzero_ps();
    const __m512 nx = _mm512_maskz_mov_ps(done, n[0]), ny = _mm512_maskz_mov_ps(done, n[1]), nz = _mm512_maskz_mov_ps(done, n[2]);
    // vectorsOf in each quarter: r[k]'s quarter q holds face 4q + k.
    const __m512 a0 = _mm512_maskz_unpacklo_ps(0xffff, nx, ny), a1 = _mm512_maskz_unpackhi_ps(0xffff, nx, ny);
    const __m512 b0 = _mm512_maskz_unpacklo_ps(0xffff, nz, zero), b1 = _mm512_maskz_unpackhi_ps(0xffff, nz, zero);
    const __m512 r[4] = {_mm512_shuffle_ps(a0, b0, _MM_SHUFFLE(1, 0, 1, 0)), _mm512_shuffle_ps(a0, b0, _MM_SHUFFLE(3, 2, 3, 2)),
                         _mm512_shuffle_ps(a1, b1, _MM_SHUFFLE(1, 0, 1, 0)), _mm512_shuffle_ps(a1, b1, _MM_SHUFFLE(3, 2, 3, 2))};
    // The quarter's number is an immediate: written out, as an unoptimised build (the sanitizers'
    // -Og) does not unroll a loop over it.
    for (int k = 0; k < 4; k++) {
        _mm_store_ps(out + 4 * k, _mm512_maskz_extractf32x4_ps(0xf, r[k], 0));
        _mm_store_ps(out + 4 * (k + 4), _mm512_maskz_extractf32x4_ps(0xf, r[k], 1));
        _mm_store_ps(out + 4 * (k + 8), _mm512_maskz_extractf32x4_ps(0xf, r[k], 2));
        _mm_store_ps(out + 4 * (k + 12), _mm512_maskz_extractf32x4_ps(0xf, r[k], 3));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(made),
                     _mm512_maskz_cvtepi32_epi8(0xffff, _mm512_maskz_mov_epi32(done, _mm512_set1_epi32(1))));
}

// robustNormal's later corners for the lanes of eight faces F whose first corner did not decide
// (those outside mask), over what eightNormals stored for them: at corner 1 the edges v0 - v1 and
// v2 - v1, at corner 2 v1 - v2 and v0 - v2, each lane taking the first corner that decides it, by
// eightLanes' operations on those edges (robustNormal's, so the same bits), and (0, 0, 0), not
// made, when none does. Eight lanes at once: a face's corners one after another in robustNormal
// wait on each other's square roots and divisions.
__attribute__((target("avx"))) void eightLaterCorners(const CVector *P, const TriangleCorners *F, float *out,
                                                      unsigned char *made, int mask)
{
    __m256 c[3][3];  // corner k's x, y, z, lane l face l
    wideCorners(P, F, c);
    int done = mask;
    alignas(32) float n[3][8];  // the lanes' normals, x, y and z
    for (int corner = 1; corner <= 2 && done != 0xff; corner++) {
        __m256 r[3];
        const int take = _mm256_movemask_ps(wideCornerNormals(c[corner], c[(corner + 2) % 3], c[(corner + 1) % 3], r)) & ~done;
        if (take == 0) continue;
        done |= take;
        for (int k = 0; k < 3; k++) _mm256_store_ps(n[k], r[k]);
        for (int l = 0; l < 8; l++)
            if (take & (1 << l)) {
                float *to = out + 4 * (size_t)l;
                to[0] = n[0][l];
                to[1] = n[1][l];
                to[2] = n[2][l];
                to[3] = 0.0f;
                made[l] = 1;
            }
    }
    for (int l = 0; l < 8; l++)
        if (!(done & (1 << l))) {
            float *to = out + 4 * (size_t)l;
            to[0] = to[1] = to[2] = to[3] = 0.0f;
            made[l] = 0;
        }
}
#endif

// The normals CalculateNormals(-1) gives without keys, from positions P apart from the records:
// each face's into faceOut(f), and each vertex's sum of the made face normals around it (in face
// order, from 0) divided by its length into vertexOut(v). The sums are kept four floats a vertex
// and added a face at a time as its normal is made (one load and store a corner, the normal in a
// register); the operations on each value are those of faceNormals, vaccum and NormaliseVertexSum,
// in their order, so the results are the same bit for bit.
template <class Face, class FaceOut, class VertexOut>
void compactNormals(const Face *faces, int nf, const CVector *P, int nv, FaceOut faceOut, VertexOut vertexOut)
{
    int f = 0, i = 0;
#if defined(__SSE2__)
    struct alignas(16) Sum {
        float v[4];
    };
    std::vector<Sum> sums((size_t)std::max(nv, 0));  // zeros
    float *S = sums.empty() ? nullptr : sums[0].v;
    const auto add = [S](int v, __m128 n) { _mm_store_ps(S + 4 * (size_t)v, _mm_add_ps(_mm_load_ps(S + 4 * (size_t)v), n)); };
    for (; f + 4 <= nf; f += 4) {
        const Face *F[4] = {&faces[f], &faces[f + 1], &faces[f + 2], &faces[f + 3]};
        __m128 r[4];
        const int mask = fourNormals(P, F, r);
        for (int l = 0; l < 4; l++) {
            const Face &q = *F[l];
            CVector &out = faceOut(f + l);
            if (mask & (1 << l)) store3(out, r[l]);
            else if (robustNormal(P[q.v0], P[q.v1], P[q.v2], out)) r[l] = load3(out);
            else continue;
            add(q.v0, r[l]);
            add(q.v1, r[l]);
            add(q.v2, r[l]);
        }
    }
    for (; f < nf; f++) {
        const Face &q = faces[f];
        CVector &out = faceOut(f);
        if (!robustNormal(P[q.v0], P[q.v1], P[q.v2], out)) continue;
        const __m128 n = load3(out);
        add(q.v0, n);
        add(q.v1, n);
        add(q.v2, n);
    }
    for (; i + 4 <= nv; i += 4) {
        __m128 r[4];
        NormaliseFourSums(S + 4 * (size_t)i, r);
        for (int k = 0; k < 4; k++) store3(vertexOut(i + k), r[k]);
    }
    for (; i < nv; i++) {
        CVector &n = vertexOut(i);
        store3(n, _mm_load_ps(S + 4 * (size_t)i));
        NormaliseVertexSum(n);
    }
#else
    std::vector<CVector> sums((size_t)std::max(nv, 0), CVector{0, 0, 0});
    for (; f < nf; f++) {
        const Face &q = faces[f];
        CVector &out = faceOut(f);
        if (!robustNormal(P[q.v0], P[q.v1], P[q.v2], out)) continue;
        vaccum(sums[(size_t)q.v0], out);
        vaccum(sums[(size_t)q.v1], out);
        vaccum(sums[(size_t)q.v2], out);
    }
    for (; i < nv; i++) {
        CVector &n = vertexOut(i);
        n = sums[(size_t)i];
        NormaliseVertexSum(n);
    }
#endif
}

// Every usable key's normals from its own positions, as CalculateNormalsSimple computes them with
// the key's positions in the vertices: the same faces in the same order give the same sums. The
// positions are read from the key itself, not moved through the vertex records; the faces keep
// the normals of the last usable key and the vertices the marks the simple pass leaves.
void keyNormalsSimple(CObject3D *o)
{
    int last = -1;
    for (int k = 0; k < o->nKeys; k++)
        if (keyUsable(o, k)) last = k;
    if (last < 0) return;
    const int nv = o->nVertices, nf = o->nFaces;
    std::vector<CVector> p((size_t)nv), n((size_t)nv), fn((size_t)nf);
    const CVector *P = p.data();
    for (int k = 0; k <= last; k++) {
        if (!keyUsable(o, k)) continue;
        float *b = o->Keys[k];
        for (int i = 0; i < nv; i++) p[(size_t)i].Init(b[6 * i], b[6 * i + 1], b[6 * i + 2]);
        compactNormals(o->Faces, nf, P, nv, [&fn](int f) -> CVector & { return fn[(size_t)f]; },
                       [&n](int v) -> CVector & { return n[(size_t)v]; });
        if (k == last)
            for (int f = 0; f < nf; f++) o->Faces[f].Norm = fn[(size_t)f];
        for (int i = 0; i < nv; i++) {
            const CVector &m = n[(size_t)i];
            b[6 * i + 3] = m.x;
            b[6 * i + 4] = m.y;
            b[6 * i + 5] = m.z;
        }
    }
    for (int i = 0; i < nv; i++) {
        o->Vertices[i].tag = 0;
        o->Vertices[i].tag2 = 1;
    }
}

// Distinct face tags in order of first appearance.
std::vector<int> distinctTags(CObject3D *o)
{
    std::vector<int> tags;
    std::unordered_set<int> seen;
    for (int i = 0; i < o->nFaces; i++)
        if (seen.insert(o->Faces[i].tag).second) tags.push_back(o->Faces[i].tag);
    return tags;
}

// Normals of every morph key with the all-smoothing rule. Stok is put back afterwards: the
// local positions are the mesh itself, not scratch.
void keyNormalsBasic(CObject3D *o)
{
    if (o->nKeys <= 0) return;
    std::vector<CVector> saved((size_t)o->nVertices);
    for (int i = 0; i < o->nVertices; i++) saved[i] = o->Vertices[i].Stok;
    for (int k = 0; k < o->nKeys; k++) {
        if (!keyUsable(o, k)) continue;
        keyToStok(o, k);
        o->CalculateNormalsBasic(-1);
        normToKey(o, k);
    }
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = saved[i];
}

// Objects of up to this many faces are smoothed through the key index alone, larger ones through
// their grid's cells as well.
constexpr int SMALL_SMOOTHING = 32767;

// The grid of a large object's smoothing, set as the object's grid while it lives, with the cells
// each vertex is listed in.
class SmoothingGrid {
public:
    explicit SmoothingGrid(CObject3D *o) : o(o), g(affected(o)), listing(*g, o->nVertices) {}
    ~SmoothingGrid()
    {
        g->FreeCells();
        delete g;
        o->Grid = nullptr;
    }
    SmoothingGrid(const SmoothingGrid &) = delete;
    SmoothingGrid &operator=(const SmoothingGrid &) = delete;
    int CellOf(const CVector &p) const { return g->CellOf(p); }
    int Times(int v, int cell) const { return listing.times(v, cell); }

private:
    CObject3D *o;
    GridObject3D *g;
    GridListing listing;
    static GridObject3D *affected(CObject3D *o)
    {
        GridObject3D *g = new GridObject3D;
        o->Grid = g;
        g->Affect(o, 0);
        return g;
    }
};

// CalculateNormals2a(t), with the object's grid when it has more than SMALL_SMOOTHING faces.
void smoothing2a(CObject3D *o, int t, const SmoothingGrid *grid)
{
    if (t != -1) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = -1;
        for (int i = 0; i < o->nFaces; i++) {
            const CFace &f = o->Faces[i];
            if (f.tag != t) continue;
            o->Vertices[f.v0].tag = 0;
            o->Vertices[f.v1].tag = 0;
            o->Vertices[f.v2].tag = 0;
        }
    } else {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    }
    computeKeys(o);
    for (int i = 0; i < o->nVertices; i++) {
        if (o->Vertices[i].tag == 0) o->Vertices[i].Norm.Init(0, 0, 0);
        o->Vertices[i].tag2 = 0;
    }
    auto concerned = [&](const CFace &f) { return t == -1 || f.tag == t; };
    for (int i = 0; i < o->nFaces; i++) {
        const CFace &f = o->Faces[i];
        if (!concerned(f)) continue;
        o->Vertices[f.v0].tag2 = 1;
        o->Vertices[f.v1].tag2 = 1;
        o->Vertices[f.v2].tag2 = 1;
    }
    if (!grid) {
        KeyIndex index(o);
        for (int i = 0; i < o->nFaces; i++) {
            if (!concerned(o->Faces[i])) continue;
            FaceNormalePrecalcBase(&o->Faces[i], o);
            int lo, hi;
            smoothingWindow(o, o->Faces[i], lo, hi);
            index.accumulate(o, o->Faces[i], o->Faces[i].Norm, lo, hi);
        }
    } else {
        // FaceNormalePrecalc_allsmoothing_a_grid on each face, answered through the key index.
        KeyIndex index(o);
        for (int i = 0; i < o->nFaces; i++) {
            CFace &f = o->Faces[i];
            if (!concerned(f)) continue;
            FaceNormalePrecalcBase(&f, o);
            const CVertex *C[3] = {&o->Vertices[f.v0], &o->Vertices[f.v1], &o->Vertices[f.v2]};
            const int32_t K[3] = {getKey(*C[0]), getKey(*C[1]), getKey(*C[2])};
            int cell = grid->CellOf(vscale(vadd(vadd(C[0]->Stok, C[1]->Stok), C[2]->Stok), 0.33333334f));
            index.forCandidates(K, 0, o->nVertices, [&](int j) {
                for (int m = grid->Times(j, cell); m > 0; m--) addIfCoincident(o->Vertices[j], C, K, f.Norm);
            });
        }
    }
    normaliseAll(o);
}

} // namespace

// ------------------------------------------------------------------------ face routines

void TriangleNormals(const TriangleCorners *triangles, int nf, const CVector *positions, int nv, CVector *faceNormals,
                     CVector *vertexNormals)
{
    compactNormals(triangles, nf, positions, nv, [faceNormals](int f) -> CVector & { return faceNormals[f]; },
                   [vertexNormals](int v) -> CVector & { return vertexNormals[v]; });
}

// compactNormals' face normals, sixteen at a time on a processor with AVX-512, eight with AVX,
// else four, in registers (each lane decides its face alone, so the faces given together do not
// change them).
void TriangleFaceNormals(const TriangleCorners *triangles, int n, const CVector *positions, float *out,
                         unsigned char *made)
{
    const CVector *P = positions;
    const auto robust = [&](int f, const TriangleCorners &t) {
        CVector c;
        made[f] = robustNormal(P[t.v0], P[t.v1], P[t.v2], c);
        float *o = out + 4 * (size_t)f;
        o[0] = c.x;
        o[1] = c.y;
        o[2] = c.z;
        o[3] = 0.0f;
    };
    int f = 0;
#if defined(__SSE2__)
    if (WIDEST_PROCESSOR)
        for (; f + 16 <= n; f += 16) sixteenNormals(P, triangles + f, out + 4 * (size_t)f, made + f);
    if (WIDE_PROCESSOR)
        for (; f + 8 <= n; f += 8) {
            const int mask = eightNormals(P, triangles + f, out + 4 * (size_t)f, made + f);
            if (mask != 0xff) eightLaterCorners(P, triangles + f, out + 4 * (size_t)f, made + f, mask);
        }
    for (; f + 4 <= n; f += 4) {
        const TriangleCorners *F[4] = {&triangles[f], &triangles[f + 1], &triangles[f + 2], &triangles[f + 3]};
        __m128 r[4];
        const int mask = fourNormals(P, F, r);
        for (int l = 0; l < 4; l++) {
            if (mask & (1 << l)) {
                _mm_store_ps(out + 4 * (size_t)(f + l), r[l]);
                made[f + l] = 1;
            } else {
                robust(f + l, *F[l]);
            }
        }
    }
#endif
    for (; f < n; f++) robust(f, triangles[f]);
}

bool MirrorTriangleNormals(const TriangleCorners *triangles, int nf, const CVector *positions, int nv, const float sign[3],
                           CVector *fn, CVector *vn)
{
    for (int k = 0; k < 3; k++)
        if (sign[k] != 1.0f && sign[k] != -1.0f) return false;
    static_assert(sizeof(CVector) == 3 * sizeof(float), "the arrays are read as x, y, z of each in turn");
    // Not finite: all exponent bits set. Looked at whole, without a branch per value.
    const float *pf = reinterpret_cast<const float *>(positions);  // x, y, z of each in turn
    uint32_t notFinite = 0;
    for (size_t i = 0; i < (size_t)nv * 3; i++) {
        uint32_t b;
        std::memcpy(&b, pf + i, sizeof b);
        notFinite |= (uint32_t)((b & 0x7f800000u) == 0x7f800000u);
    }
    if (notFinite) return false;
    // (a x b)_x is a_y b_z - a_z b_y: the turn multiplies it by sign_y sign_z.
    const bool flip[3] = {sign[1] * sign[2] < 0, sign[2] * sign[0] < 0, sign[0] * sign[1] < 0};
    // Every face component that is not 0 turned; a face with a 0 one is computed again.
    // Components are multiples of 2^-113 then, so are the vertex sums, and a sum not 0 divided
    // by its length (below 2^33) stays above the smallest float.
    const auto pos = [positions](int v) -> const CVector & { return positions[v]; };
    const auto again = [&](int f) {
        // Through the same four-lane code as the direct pass, so a face it decides comes out
        // as that pass gives it.
        const TriangleCorners four[4] = {triangles[f], triangles[f], triangles[f], triangles[f]};
        CVector out[4];
        unsigned char made[4];
        faceNormals(four, 4, pos, out, made);
        fn[f] = out[0];
    };
    float *c = reinterpret_cast<float *>(fn);
    int f = 0;
#if defined(__SSE2__)
    {
        // Four faces' components are three vectors; the flips of each, as they repeat x, y, z.
        __m128 turn[3];
        for (int v = 0; v < 3; v++) {
            alignas(16) float m[4];
            for (int l = 0; l < 4; l++) m[l] = flip[(4 * v + l) % 3] ? -0.0f : 0.0f;
            turn[v] = _mm_load_ps(m);
        }
        const __m128 signBit = _mm_set1_ps(-0.0f), least = _mm_set1_ps(0x1p-90f), most = _mm_set1_ps(2.0f);
        __m128 bad = _mm_setzero_ps();
        for (; f + 4 <= nf; f += 4) {
            __m128 zeros = _mm_setzero_ps();
            for (int v = 0; v < 3; v++) {
                float *at = c + 3 * (size_t)f + 4 * (size_t)v;
                const __m128 x = _mm_loadu_ps(at), a = _mm_andnot_ps(signBit, x);
                const __m128 z = _mm_cmpeq_ps(a, _mm_setzero_ps());
                const __m128 in = _mm_and_ps(_mm_cmpge_ps(a, least), _mm_cmple_ps(a, most));
                bad = _mm_or_ps(bad, _mm_andnot_ps(_mm_or_ps(in, z), _mm_castsi128_ps(_mm_set1_epi32(-1))));
                zeros = _mm_or_ps(zeros, z);
                _mm_storeu_ps(at, _mm_xor_ps(x, turn[v]));
            }
            if (_mm_movemask_ps(zeros) != 0)
                for (int g = f; g < f + 4; g++)
                    if (fn[g].x == 0.0f || fn[g].y == 0.0f || fn[g].z == 0.0f) again(g);
        }
        if (_mm_movemask_ps(bad) != 0) return false;
    }
#endif
    for (; f < nf; f++) {
        bool zero = false;
        for (int k = 0; k < 3; k++) {
            float &x = c[3 * (size_t)f + (size_t)k];
            const float a = std::fabs(x);
            if (a == 0.0f) {
                zero = true;
                continue;
            }
            if (!(a >= 0x1p-90f && a <= 2.0f)) return false;
            if (flip[k]) x = -x;
        }
        if (zero) again(f);
    }
    // A sum that is 0 started from +0 and is +0 whichever the signs of its terms; 0 - x keeps it.
    float *w = reinterpret_cast<float *>(vn);
    const size_t nw = (size_t)std::max(nv, 0) * 3;
    size_t i = 0;
#if defined(__SSE2__)
    __m128 take[3];
    for (int v = 0; v < 3; v++) {
        alignas(16) uint32_t m[4];
        for (int l = 0; l < 4; l++) m[l] = flip[(4 * v + l) % 3] ? ~0u : 0u;
        take[v] = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i *>(m)));
    }
    for (; i + 12 <= nw; i += 12)
        for (int v = 0; v < 3; v++) {
            const __m128 x = _mm_loadu_ps(w + i + 4 * v), t = _mm_sub_ps(_mm_setzero_ps(), x);
            _mm_storeu_ps(w + i + 4 * v, _mm_or_ps(_mm_and_ps(take[v], t), _mm_andnot_ps(take[v], x)));
        }
#endif
    for (; i < nw; i++)
        if (flip[i % 3]) w[i] = 0.0f - w[i];
    return true;
}

void CalculateNormalsAt(CObject3D *o, const CVector *positions)
{
    if (o->nFaces == 0 || o->Status == 88 || o->nKeys > 0) {
        o->CalculateNormals(-1);
        return;
    }
    // The passes of CalculateNormals(-1) (normals from 0, each face's added to its corners in
    // face order, then each divided by its length), the positions and sums read from compact
    // arrays the caches hold rather than from the vertex records, which are written once.
    CFace *faces = o->Faces;
    CVertex *vertices = o->Vertices;
    compactNormals(faces, o->nFaces, positions, o->nVertices, [faces](int f) -> CVector & { return faces[f].Norm; },
                   [vertices](int v) -> CVector & { return vertices[v].Norm; });
}

void VertexFaceLists::Make(const CObject3D *obj)
{
    nVertices = obj->nVertices;
    nFaces = obj->nFaces;
    faces = obj->Faces;
    first.assign((size_t)nVertices + 1, 0);
    for (int f = 0; f < nFaces; f++) {
        const CFace &F = obj->Faces[f];
        for (int v : {F.v0, F.v1, F.v2})
            if (v >= 0 && v < nVertices) first[(size_t)v + 1]++;
    }
    for (int v = 0; v < nVertices; v++) first[(size_t)v + 1] += first[(size_t)v];
    list.assign((size_t)first[(size_t)nVertices], 0);
    std::vector<int> at(first.begin(), first.end() - 1);
    for (int f = 0; f < nFaces; f++) {
        const CFace &F = obj->Faces[f];
        const int c[3] = {F.v0, F.v1, F.v2};
        for (int k = 0; k < 3; k++) {
            const int v = c[k];
            // A face with a corner repeated is listed once for it.
            if (v < 0 || v >= nVertices || (k > 0 && v == c[0]) || (k > 1 && v == c[1])) continue;
            list[(size_t)at[(size_t)v]++] = f;
        }
    }
    // Repeated corners left slots at the lists' ends: the counts are those of the distinct ones.
    for (int v = 0; v < nVertices; v++) {
        const int used = at[(size_t)v] - first[(size_t)v];
        for (int k = first[(size_t)v] + used; k < first[(size_t)v + 1]; k++) list[(size_t)k] = -1;
    }
}

bool VertexFaceLists::Of(const CObject3D *obj) const
{
    return obj && faces == obj->Faces && nVertices == obj->nVertices && nFaces == obj->nFaces;
}

bool CalculateNormalsMoved(CObject3D *o, const int *moved, int nMoved, const VertexFaceLists &lists,
                           std::vector<int> *vertices, std::vector<int> *faces)
{
    if (o->nFaces == 0 || o->Status == 88) return false;
    if (o->nKeys > 0 || !lists.Of(o)) {
        o->CalculateNormals(-1);
        return false;
    }
    // The faces of the moved vertices change their normals; every vertex of those faces its sum,
    // which takes every face it is a corner of, in face order as the full pass adds them.
    static thread_local std::vector<int> vertexMark, faceMark, ring, around;
    static thread_local int stamp = 0;
    if (vertexMark.size() < (size_t)o->nVertices) vertexMark.resize((size_t)o->nVertices, 0);
    if (faceMark.size() < (size_t)o->nFaces) faceMark.resize((size_t)o->nFaces, 0);
    if (++stamp == 0) {
        std::fill(vertexMark.begin(), vertexMark.end(), 0);
        std::fill(faceMark.begin(), faceMark.end(), 0);
        stamp = 1;
    }
    const int mark = stamp;
    auto facesOf = [&](int v, auto f) {
        for (int k = lists.first[(size_t)v]; k < lists.first[(size_t)v + 1]; k++)
            if (lists.list[(size_t)k] >= 0) f(lists.list[(size_t)k]);
    };
    ring.clear();
    around.clear();
    for (int i = 0; i < nMoved; i++) {
        const int v = moved[i];
        if (v < 0 || v >= o->nVertices) continue;
        facesOf(v, [&](int f) {
            const CFace &F = o->Faces[f];
            for (int c : {F.v0, F.v1, F.v2})
                if (vertexMark[(size_t)c] != mark) {
                    vertexMark[(size_t)c] = mark;
                    ring.push_back(c);
                }
        });
    }
    for (int v : ring)
        facesOf(v, [&](int f) {
            if (faceMark[(size_t)f] != mark) {
                faceMark[(size_t)f] = mark;
                around.push_back(f);
            }
        });
    std::sort(around.begin(), around.end());
    static thread_local std::vector<TriangleCorners> corners;
    static thread_local std::vector<CVector> normal;
    static thread_local std::vector<unsigned char> made;
    corners.resize(around.size());
    normal.resize(around.size());
    made.resize(around.size());
    for (size_t k = 0; k < around.size(); k++) {
        const CFace &F = o->Faces[around[k]];
        corners[k] = TriangleCorners{F.v0, F.v1, F.v2};
    }
    const CVertex *V = o->Vertices;
    faceNormals(corners.data(), (int)corners.size(), [V](int v) -> const CVector & { return V[v].Stok; }, normal.data(),
                made.data());
    for (int v : ring) o->Vertices[v].Norm.Init(0, 0, 0);
    for (size_t k = 0; k < around.size(); k++) {
        CFace &F = o->Faces[around[k]];
        F.Norm = normal[k];
        if (!made[k]) continue;
        for (int c : {F.v0, F.v1, F.v2})
            if (vertexMark[(size_t)c] == mark) vaccum(o->Vertices[c].Norm, normal[k]);
    }
    for (int v : ring) NormaliseVertexSum(o->Vertices[v].Norm);
    if (vertices) vertices->assign(ring.begin(), ring.end());
    if (faces) faces->assign(around.begin(), around.end());
    return true;
}

void FaceNormalePrecalcRange(CObject3D *obj, int first, int end) { precalcFaces(obj, std::max(first, 0), std::min(end, obj->nFaces)); }

void FaceNormalsRange(CObject3D *obj, int first, int end, unsigned char *made)
{
    faceNormalsOnly(obj, std::max(first, 0), std::min(end, obj->nFaces), made);
}

void NormaliseVertexNormals(CObject3D *obj) { normaliseAll(obj); }

void NormaliseVertexNormals(CObject3D *obj, int first, int end)
{
    for (int i = std::max(first, 0); i < std::min(end, obj->nVertices); i++) NormaliseVertexSum(obj->Vertices[i].Norm);
}

void FaceNormalePrecalc(CFace *face, CObject3D *obj)
{
    CVertex *V = obj->Vertices;
    CVector n;
    if (!robustNormal(V[face->v0].Stok, V[face->v1].Stok, V[face->v2].Stok, n)) {
        face->Norm = n;
        return;
    }
    face->Norm = n;
    vaccum(V[face->v0].Norm, n);
    vaccum(V[face->v1].Norm, n);
    vaccum(V[face->v2].Norm, n);
}

void FaceNormalePrecalcTag(CFace *face, CObject3D *obj)
{
    CVertex *V = obj->Vertices;
    CVector n;
    if (!robustNormal(V[face->v0].Stok, V[face->v1].Stok, V[face->v2].Stok, n)) {
        face->Norm = n;
        return;
    }
    face->Norm = n;
    const int corners[3] = {face->v0, face->v1, face->v2};
    for (int c : corners)
        if (V[c].tag == 0) vaccum(V[c].Norm, n);
}

void FaceNormalePrecalcBase(CFace *face, CObject3D *obj)
{
    CVertex *V = obj->Vertices;
    face->Norm = baseNormal(V[face->v0].Stok, V[face->v1].Stok, V[face->v2].Stok);
}

void FaceNormalePrecalcBase2(CFace *face, CObject3D *obj)
{
    CVertex *V = obj->Vertices;
    face->NormCalc = baseNormal(V[face->v0].Calc, V[face->v1].Calc, V[face->v2].Calc);
}

void FaceNormalePrecalc2(CFace face, CObject3D *obj)
{
    CVertex *V = obj->Vertices;
    const CVector &a = V[face.v0].Stok;
    CVector n = vcross(vsub(V[face.v2].Stok, a), vsub(V[face.v1].Stok, a));
    vaccum(V[face.v0].NormCalc, n);
    vaccum(V[face.v1].NormCalc, n);
    vaccum(V[face.v2].NormCalc, n);
}

void FaceNormalePrecalcXX(CFace *face, CObject3D *obj)
{
    CVertex *V = obj->Vertices;
    const CVector &P0 = V[face->v0].Stok, &P1 = V[face->v1].Stok, &P2 = V[face->v2].Stok;
    CVector c0 = vcross(vsub(P2, P0), vsub(P1, P0));
    CVector c1 = vcross(vsub(P0, P1), vsub(P2, P1));
    CVector n = vdirection(c1.Norme2() > c0.Norme2() ? c1 : c0);
    face->Norm = n;
    vaccum(V[face->v0].Norm, n);
    vaccum(V[face->v1].Norm, n);
    vaccum(V[face->v2].Norm, n);
}

void FaceNormalePrecalcXX2(CFace *face, CObject3D *obj)
{
    CVertex *V = obj->Vertices;
    const CVector &a = V[face->v0].Stok;
    CVector n = vcross(vsub(V[face->v2].Stok, a), vsub(V[face->v1].Stok, a));
    face->Norm = n;
    vaccum(V[face->v0].Norm, n);
    vaccum(V[face->v1].Norm, n);
    vaccum(V[face->v2].Norm, n);
}

void FaceNormalePrecalc_allsmoothing(CFace *face, CObject3D *obj)
{
    FaceNormalePrecalcBase(face, obj);
    if (obj->mcv) accumulateMcv(obj, *face, face->Norm);
    else accumulateLinear(obj, *face, face->Norm, 0, obj->nVertices);
}

void FaceNormalePrecalc_allsmoothing_a(CFace *face, CObject3D *obj)
{
    FaceNormalePrecalcBase(face, obj);
    int lo, hi;
    smoothingWindow(obj, *face, lo, hi);
    accumulateLinear(obj, *face, face->Norm, lo, hi);
}

void FaceNormalePrecalc_allsmoothing_a_grid(CFace *face, CObject3D *obj)
{
    FaceNormalePrecalcBase(face, obj);
    GridObject3D *g = obj->Grid;
    if (!g) return;
    CVertex *V = obj->Vertices;
    const CVector &P0 = V[face->v0].Stok, &P1 = V[face->v1].Stok, &P2 = V[face->v2].Stok;
    CVector c = vscale(vadd(vadd(P0, P1), P2), 0.33333334f);
    const CVertex *C[3] = {&V[face->v0], &V[face->v1], &V[face->v2]};
    const int32_t K[3] = {getKey(*C[0]), getKey(*C[1]), getKey(*C[2])};
    for (int v : g->Cell(g->CellOf(c)))
        if (v >= 0 && v < obj->nVertices) addIfCoincident(V[v], C, K, face->Norm);
}

// ------------------------------------------------------------------------ object routines

void CObject3D::CalculateNormals(int t)
{
    if (nFaces == 0 || Status == 88) return;
    if (nKeys > 0) {
        for (int i = 0; i < nVertices; i++) {
            Vertices[i].Calc = Vertices[i].Stok;
            Vertices[i].NormCalc = Vertices[i].Norm;
        }
        if (t == -2) {
            for (int k = 0; k < nKeys; k++) {
                if (!keyUsable(this, k)) continue;
                keyToStok(this, k);
                CalculateNormalsBasic(-1);
                normToKey(this, k);
            }
            for (int i = 0; i < nVertices; i++) {
                Vertices[i].Stok = Vertices[i].Calc;
                Vertices[i].Norm = Vertices[i].NormCalc;
            }
        } else {
            keyNormalsSimple(this);
        }
    }
    if (t == -1) {
        for (int i = 0; i < nVertices; i++) Vertices[i].Norm.Init(0, 0, 0);
        precalcAllFaces(this);
        normaliseAll(this);
        return;
    }
    for (int i = 0; i < nVertices; i++) Vertices[i].tag = -1;
    for (int i = 0; i < nFaces; i++) {
        const CFace &f = Faces[i];
        if (f.tag != t) continue;
        Vertices[f.v0].tag = 0;
        Vertices[f.v1].tag = 0;
        Vertices[f.v2].tag = 0;
    }
    for (int i = 0; i < nVertices; i++)
        if (Vertices[i].tag == 0) Vertices[i].Norm.Init(0, 0, 0);
    for (int i = 0; i < nFaces; i++)
        if (Faces[i].tag == t) FaceNormalePrecalcTag(&Faces[i], this);
    for (int i = 0; i < nVertices; i++)
        if (Vertices[i].tag == 0) NormaliseVertexSum(Vertices[i].Norm);
}

bool CObject3D::CalculateNormals(int t, bool (*stop)())
{
    // The forms of an object without keys ask on the way: the same passes in the same order, a
    // stretch at a time. The key normals run whole (a keyed object is a small animated one).
    if (!stop || nKeys > 0 || nFaces == 0 || Status == 88) {
        CalculateNormals(t);
        return !(stop && stop());
    }
    constexpr int STRETCH = 65536;
    auto asked = [stop](int i) { return i % STRETCH == 0 && stop(); };
    if (t == -1) {
        for (int i = 0; i < nVertices; i++) {
            if (asked(i)) return false;
            Vertices[i].Norm.Init(0, 0, 0);
        }
        for (int b = 0; b < nFaces; b += STRETCH) {
            if (stop()) return false;
            precalcFaces(this, b, std::min(b + STRETCH, nFaces));
        }
        for (int i = 0; i < nVertices; i++) {
            if (asked(i)) return false;
            NormaliseVertexSum(Vertices[i].Norm);
        }
        return true;
    }
    for (int i = 0; i < nVertices; i++) {
        if (asked(i)) return false;
        Vertices[i].tag = -1;
    }
    for (int i = 0; i < nFaces; i++) {
        if (asked(i)) return false;
        const CFace &f = Faces[i];
        if (f.tag != t) continue;
        Vertices[f.v0].tag = 0;
        Vertices[f.v1].tag = 0;
        Vertices[f.v2].tag = 0;
    }
    for (int i = 0; i < nVertices; i++) {
        if (asked(i)) return false;
        if (Vertices[i].tag == 0) Vertices[i].Norm.Init(0, 0, 0);
    }
    for (int i = 0; i < nFaces; i++) {
        if (asked(i)) return false;
        if (Faces[i].tag == t) FaceNormalePrecalcTag(&Faces[i], this);
    }
    for (int i = 0; i < nVertices; i++) {
        if (asked(i)) return false;
        if (Vertices[i].tag == 0) NormaliseVertexSum(Vertices[i].Norm);
    }
    return true;
}

void CObject3D::CalculateNormalsSimple(int)
{
    for (int i = 0; i < nVertices; i++) {
        Vertices[i].tag = 0;
        Vertices[i].Norm.Init(0, 0, 0);
        Vertices[i].tag2 = 1;
    }
    precalcAllFaces(this);
    normaliseAll(this);
}

void CObject3D::CalculateNormalsBasic(int)
{
    for (int i = 0; i < nVertices; i++) {
        Vertices[i].tag = 0;
        Vertices[i].Norm.Init(0, 0, 0);
    }
    computeKeys(this);
    for (int i = 0; i < nVertices; i++) Vertices[i].tag2 = 1;
    if (mcv) {
        for (int i = 0; i < nFaces; i++) FaceNormalePrecalc_allsmoothing(&Faces[i], this);
    } else {
        KeyIndex index(this);
        for (int i = 0; i < nFaces; i++) {
            FaceNormalePrecalcBase(&Faces[i], this);
            index.accumulate(this, Faces[i], Faces[i].Norm, 0, nVertices);
        }
    }
    normaliseAll(this);
}

void CObject3D::CalculateNormalsQuick()
{
    for (int i = 0; i < nVertices; i++) Vertices[i].Norm.Init(0, 0, 0);
    for (int i = 0; i < nFaces; i++) FaceNormalePrecalcXX2(&Faces[i], this);
    normaliseAll(this);
}

void CObject3D::CalculateNormalsSmoothingGroups()
{
    keyNormalsBasic(this);
    for (int tag : distinctTags(this)) CalculateNormals(tag);
}

int CObject3D::CalculateNormalsSmoothingGroups2()
{
    if (Status == 88) return 0;
    SmoothingGroup = ReorderY();
    keyNormalsBasic(this);
    const std::vector<int> tags = distinctTags(this);
    if (nFaces <= SMALL_SMOOTHING) {
        for (int tag : tags) smoothing2a(this, tag, nullptr);
    } else {
        // The grid depends on the positions alone: one serves every tag.
        SmoothingGrid grid(this);
        for (int tag : tags) smoothing2a(this, tag, &grid);
    }
    return 1;
}

void CObject3D::CalculateNormals2a(int t)
{
    if (nFaces <= SMALL_SMOOTHING) {
        smoothing2a(this, t, nullptr);
    } else {
        SmoothingGrid grid(this);
        smoothing2a(this, t, &grid);
    }
}

void CObject3D::CalculateFaceNormals()
{
    for (int i = 0; i < nFaces; i++) {
        CFace &f = Faces[i];
        const CVector &P0 = Vertices[f.v0].Stok, &P1 = Vertices[f.v1].Stok, &P2 = Vertices[f.v2].Stok;
        float d01 = vdist2(P0, P1), d02 = vdist2(P0, P2), d12 = vdist2(P1, P2);
        CVector n;
        if (d01 < d02 && d01 < d12) n = vcross(vsub(P1, P2), vsub(P0, P2));       // corner v2
        else if (d02 < d01 && d02 < d12) n = vcross(vsub(P0, P1), vsub(P2, P1));  // corner v1
        else n = vcross(vsub(P2, P0), vsub(P1, P0));                               // corner v0
        f.Norm = vdirection(n);
    }
}

void CObject3D::CalculateFaceNormalsCalc()
{
    for (int i = 0; i < nFaces; i++) {
        CFace &f = Faces[i];
        const CVector &P0 = Vertices[f.v0].Calc, &P1 = Vertices[f.v1].Calc, &P2 = Vertices[f.v2].Calc;
        float d01 = vdist2(P0, P1), d02 = vdist2(P0, P2), d12 = vdist2(P1, P2);
        CVector n;
        if (d01 < d02 && d01 < d12) n = vcross(vsub(P1, P2), vsub(P0, P2));
        else if (d02 < d01 && d02 < d12) n = vcross(vsub(P0, P1), vsub(P2, P1));
        else n = vcross(vsub(P2, P0), vsub(P1, P0));
        f.NormCalc = vdirection(n);
    }
}

void CObject3D::InvertNormals()
{
    for (int i = 0; i < nFaces; i++) Faces[i].Norm.neg();
    for (int i = 0; i < nVertices; i++) Vertices[i].Norm.neg();
}

void CObject3D::CreateMCV()
{
    FreeMCV();
    if (nVertices <= 0) return;
    int *table = static_cast<int *>(std::malloc(sizeof(int) * MCV_STRIDE * (size_t)nVertices));
    if (!table) {
        std::fprintf(stderr, "CreateMCV: no memory for %d vertices\n", nVertices);
        return;
    }
    mcv = table;
    for (int i = 0; i < nVertices; i++) table[(size_t)i * MCV_STRIDE] = -1;
    // Candidates within SMALLF2, tested in index order: the same lists as the all-pairs walk.
    PointHash hash;
    hash.Build(&Vertices[0].Stok, sizeof(CVertex), nVertices, SMALLF2);
    std::vector<int> cand;
    for (int i = 0; i < nVertices; i++) {
        cand.clear();
        hash.Query(Vertices[i].Stok, 0, nVertices, cand);
        for (int j : cand)
            if (std::sqrt(vdist2(Vertices[i].Stok, Vertices[j].Stok)) < SMALLF2) MCVSet(i, j);
    }
}

void CObject3D::MCVSet(int j, int k)
{
    if (!mcv || j < 0 || j >= nVertices) return;
    int *list = static_cast<int *>(mcv) + (size_t)j * MCV_STRIDE;
    int n = 0;
    while (n < MCV_STRIDE - 1 && list[n] >= 0) n++;
    if (n >= MCV_STRIDE - 1) return;  // full: 31 numbers and the end mark
    list[n] = k;
    list[n + 1] = -1;
}

int CObject3D::MCVGet(int, int) { return 0; }

void CObject3D::FreeMCV()
{
    std::free(mcv);
    mcv = nullptr;
}
