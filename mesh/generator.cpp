// The mesh builder: appends, result objects, edge queries, flood fills and sorts.
#include "mesh/generator.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mesh/keyranges.h"
#include "mesh/largearrays.h"
#include "mesh/vecops.h"

namespace {

// Face fields every append carries ("fields A"), plus tag2 when asked ("fields B").
void copyFaceFields(CFace& d, const CFace& s, bool withTag2)
{
    d.tag = s.tag;
    d.nT = s.nT;
    d.nT2 = s.nT2;
    d.ref = s.ref;
    d.nL = s.nL;
    d.nLV = s.nLV;
    d.mp0 = s.mp0;
    d.mp1 = s.mp1;
    d.mp2 = s.mp2;
    d.Flag2 = s.Flag2;
    if (withTag2) d.tag2 = s.tag2;
}

// Length from the squared length: the processor's reciprocal square-root estimate refined by
// one Newton step, x.r.(3 - x.r^2)/2.
float approxLength(float x)
{
    if (x == 0.0f) return 0.0f;
    float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    return x * r * (3.0f - x * r * r) * 0.5f;
}

bool hasDirectedEdge(const CFace& f, int a, int b)
{
    return (f.v0 == a && f.v1 == b) || (f.v1 == a && f.v2 == b) || (f.v2 == a && f.v0 == b);
}

void edgeOf(const CFace& f, int e, int& a, int& b)
{
    if (e == 0) {
        a = f.v0;
        b = f.v1;
    } else if (e == 1) {
        a = f.v1;
        b = f.v2;
    } else {
        a = f.v2;
        b = f.v0;
    }
}

}  // namespace

bool FaceNormal(CFace* face, CVertex* vertices)
{
    const int idx[3] = {face->v0, face->v1, face->v2};
    for (int c = 0; c < 3; c++) {
        const CVector& P = vertices[idx[c]].Stok;
        const CVector& Nx = vertices[idx[(c + 1) % 3]].Stok;
        const CVector& Pv = vertices[idx[(c + 2) % 3]].Stok;
        CVector e1 = vsub(Nx, P), e2 = vsub(Pv, P);
        if (approxLength(vdot(e1, e1)) < 0.001f || approxLength(vdot(e2, e2)) < 0.001f) continue;
        // (v2 - v0) x (v1 - v0) at v0: the previous corner minus this one, crossed with the next.
        CVector n = vcross(e2, e1);
        float l = approxLength(vdot(n, n));
        if (l == 0.0f) continue;
        n = vscale(n, 1.0f / l);
        if (approxLength(vdot(n, n)) < 0.001f) continue;
        face->Norm = n;
        return true;
    }
    return false;
}

namespace {

// The minimizing appends: vertex s at its calculated position, its result index in s.tag2.
void appendCalcVertex(CGenerator& g, CVertex& s)
{
    CVertex& d = g.Vertices[g.nVertices];
    d.Stok = s.Calc;
    d.Norm = s.NormCalc;
    d.Map = s.Map;
    d.Diffuse = s.Diffuse;
    std::memcpy(d.Index, s.Index, sizeof d.Index);
    s.tag2 = g.nVertices++;
}

// The faces of obj re-indexed by idx, kept when not degenerate and facing their calculated
// normal; returns how many were appended.
template <class Index>
int appendFacingFaces(CGenerator& g, CObject3D* obj, Index idx)
{
    int n = 0;
    for (int k = 0; k < obj->nFaces; k++) {
        const CFace& s = obj->Faces[k];
        CFace& c = g.Faces[g.nFaces + n];
        c.v0 = idx(s.v0);
        c.v1 = idx(s.v1);
        c.v2 = idx(s.v2);
        FaceNormal(&c, g.Vertices);
        if (vdot(s.NormCalc, c.Norm) >= 0.0f && c.v0 != c.v1 && c.v1 != c.v2 && c.v0 != c.v2) {
            c.Norm = s.NormCalc;
            c.tag = 0;
            c.nT = s.nT;
            c.mp0.Init(0, 0);
            c.mp1.Init(0, 0);
            c.mp2.Init(0, 0);
            n++;
        }
    }
    g.nFaces += n;
    return n;
}

}  // namespace

CGenerator::CGenerator(int nv, int nf)
{
    nVerticesMax = nv > 0 ? nv : 0;
    nFacesMax = nf > 0 ? nf : 0;
    // Zeroed: slots read before being written (a candidate face's normal) hold 0, not leftovers
    // of the allocator. calloc leaves the pages of a large builder to the system until
    // they are written, so a program that never builds pays nothing for them.
    static_assert(std::is_trivial<CVertex>::value && std::is_trivial<CFace>::value, "records cleared by calloc");
    Vertices = nVerticesMax ? static_cast<CVertex*>(std::calloc((size_t)nVerticesMax, sizeof(CVertex))) : nullptr;
    Faces = nFacesMax ? static_cast<CFace*>(std::calloc((size_t)nFacesMax, sizeof(CFace))) : nullptr;
    if ((nVerticesMax && !Vertices) || (nFacesMax && !Faces)) throw std::bad_alloc();
}

CGenerator::~CGenerator()
{
    std::free(Vertices);
    std::free(Faces);
}

void CGenerator::FreeLater()
{
    FreeBlockLater(Vertices, sizeof(CVertex) * (size_t)nVerticesMax);
    FreeBlockLater(Faces, sizeof(CFace) * (size_t)nFacesMax);
    Vertices = nullptr;
    Faces = nullptr;
    nVertices = nFaces = nVerticesMax = nFacesMax = 0;
}

bool CGenerator::fits(int nv, int nf, const char* what)
{
    if (nv < 0 || nf < 0 || nVertices + nv > nVerticesMax || nFaces + nf > nFacesMax) {
        std::fprintf(stderr, "CGenerator::%s: %d vertices and %d faces do not fit (%d/%d, %d/%d used)\n",
                     what, nv, nf, nVertices, nVerticesMax, nFaces, nFacesMax);
        return false;
    }
    return true;
}

void CGenerator::appendCapped(CObject3D* obj, bool calc, bool withGroup, bool inverse)
{
    const int V0 = nVertices, F0 = nFaces;
    for (int j = 0; j < obj->nVertices && V0 + j < nVerticesMax; j++) {
        const CVertex& s = obj->Vertices[j];
        CVertex& d = Vertices[V0 + j];
        d.Stok = calc ? s.Calc : s.Stok;
        d.Norm = calc ? s.NormCalc : s.Norm;
        d.Map = s.Map;
        d.Diffuse = s.Diffuse;
        std::memcpy(d.Index, s.Index, sizeof d.Index);
        if (!inverse) {
            d.tag = s.tag;
            d.tag2 = s.tag2;
            if (withGroup) d.group = s.group;
        }
    }
    int nv = obj->nVertices;
    nVertices = V0 + nv < nVerticesMax ? V0 + nv : nVerticesMax;
    // A face whose vertex was dropped (or that names no vertex of the source) is dropped too, so
    // the builder never holds an index at or above nVertices.
    int w = F0;
    for (int k = 0; k < obj->nFaces && w < nFacesMax; k++) {
        const CFace& s = obj->Faces[k];
        if (s.v0 < 0 || s.v1 < 0 || s.v2 < 0 || s.v0 >= nv || s.v1 >= nv || s.v2 >= nv) continue;
        if (V0 + s.v0 >= nVertices || V0 + s.v1 >= nVertices || V0 + s.v2 >= nVertices) continue;
        CFace& d = Faces[w++];
        d.v0 = V0 + s.v0;
        d.v1 = V0 + (inverse ? s.v2 : s.v1);
        d.v2 = V0 + (inverse ? s.v1 : s.v2);
        d.Norm = calc ? s.NormCalc : s.Norm;
        copyFaceFields(d, s, calc);
    }
    nFaces = w;
}

void CGenerator::Add(CObject3D* obj) { appendCapped(obj, false, true, false); }

void CGenerator::AddCalc(CObject3D* obj) { appendCapped(obj, true, true, false); }

void CGenerator::AddInverse(CObject3D* obj) { appendCapped(obj, false, false, true); }

void CGenerator::AddMatrix(CObject3D* obj, CMatrix M)
{
    for (int j = 0; j < obj->nVertices; j++) {
        CVertex& v = obj->Vertices[j];
        v.Calc = vmulPoint(v.Stok, M);
        v.NormCalc = vmulDir(v.Norm, M);
        v.NormCalc.Normalise();
    }
    appendCapped(obj, true, false, false);
}

void CGenerator::AddCalcTess(CObject3D* obj)
{
    CVector mn, mx;
    StokBox(obj, mn, mx);
    float ex = mx.x - mn.x, ey = mx.y - mn.y, ez = mx.z - mn.z;
    if (ex < 1.0f) ex = 1.0f;
    if (ey < 1.0f) ey = 1.0f;
    if (ez < 1.0f) ez = 1.0f;
    bool plain = obj->nFaces <= 0 || ex * ey * ez / (float)obj->nFaces >= 16.0f;
    CObject3D* copy = plain ? obj->Duplicate2() : obj->Tesselate2full();
    AddCalc(copy);
    copy->Free();
    delete copy;
}

void CGenerator::AddSelected(CObject3D* obj, int t)
{
    std::vector<int> table(obj->nVertices > 0 ? obj->nVertices : 0, -1);
    for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag = 0;
    int nf = 0;
    for (int k = 0; k < obj->nFaces; k++) {
        const CFace& f = obj->Faces[k];
        if (f.tag != t) continue;
        obj->Vertices[f.v0].tag = obj->Vertices[f.v1].tag = obj->Vertices[f.v2].tag = 1;
        nf++;
    }
    int nv = 0;
    for (int i = 0; i < obj->nVertices; i++)
        if (obj->Vertices[i].tag == 1) table[i] = nv++;
    if (!fits(nv, nf, "AddSelected")) return;
    const int V0 = nVertices;
    for (int i = 0; i < obj->nVertices; i++) {
        if (table[i] < 0) continue;
        const CVertex& s = obj->Vertices[i];
        CVertex& d = Vertices[V0 + table[i]];
        d.Stok = s.Stok;
        d.Norm = s.Norm;
        d.Map = s.Map;
        d.Diffuse = s.Diffuse;
        std::memcpy(d.Index, s.Index, sizeof d.Index);
        d.tag = s.tag;
        d.tag2 = s.tag2;
    }
    int w = nFaces;
    for (int k = 0; k < obj->nFaces; k++) {
        const CFace& s = obj->Faces[k];
        if (s.tag != t) continue;
        CFace& d = Faces[w++];
        d.v0 = V0 + table[s.v0];
        d.v1 = V0 + table[s.v1];
        d.v2 = V0 + table[s.v2];
        d.Norm = s.Norm;
        d.tag = s.tag;
        d.nT = s.nT;
        d.mp0 = s.mp0;
        d.mp1 = s.mp1;
        d.mp2 = s.mp2;
    }
    nVertices += nv;
    nFaces += nf;
}

void CGenerator::AddSelectedCalc(CObject3D* obj, int t)
{
    const int V0 = nVertices;
    AddSelected(obj, t);
    // The same vertices, positioned from their transformed data.
    if (nVertices == V0) return;
    int n = V0;
    for (int i = 0; i < obj->nVertices; i++) {
        if (obj->Vertices[i].tag != 1) continue;
        Vertices[n].Stok = obj->Vertices[i].Calc;
        Vertices[n].Norm = obj->Vertices[i].NormCalc;
        n++;
    }
}

namespace {

// Lists of faces by cell key, side by side in one array (each in face order): a cell is no
// allocation of its own (a finely curved mesh fills a cell or two per face). Most of a seed's 81
// cells are empty, and on a large mesh each probe of the key table waited on memory: a bit per
// key's hash, eight bits a face, answers most of them first.
class CellLists {
public:
    // keys[i] is face faces[i]'s key; faces in increasing order.
    void Build(const std::vector<uint64_t>& keys, const std::vector<int>& faces)
    {
        ranges.Clear();
        list.clear();
        if (keys.empty()) return;
        ranges.Start(keys.size());
        bitShift = 64 - 6;
        while (((size_t)1 << (64 - bitShift)) < 8 * keys.size()) bitShift--;
        bits.assign(((size_t)1 << (64 - bitShift)) / 64, 0);
        std::vector<uint32_t> slot(keys.size());
        for (size_t i = 0; i < keys.size(); i++) {
            const uint64_t b = bitOf(keys[i]);
            bits[(size_t)(b >> 6)] |= 1ull << (b & 63);
            slot[i] = (uint32_t)ranges.Count(keys[i]);
        }
        list.resize((size_t)ranges.LayOut());
        for (size_t i = 0; i < keys.size(); i++) list[(size_t)ranges.Place(slot[i])] = faces[i];
    }
    bool Empty() const { return list.empty(); }
    // Calls take(i) for every face i of the key's list not yet done, in order; the faces done
    // leave the list for good.
    template <class Take>
    void Visit(uint64_t key, const std::vector<char>& done, Take take)
    {
        if (list.empty()) return;
        const uint64_t b = bitOf(key);
        if (!(bits[(size_t)(b >> 6)] >> (b & 63) & 1)) return;
        KeyRanges::Range& s = ranges.Find(key);
        if (s.begin < 0) return;
        int w = s.begin;
        for (int r = s.begin; r < s.end; r++) {
            const int i = list[(size_t)r];
            if (done[(size_t)i]) continue;
            list[(size_t)w++] = i;
            take(i);
        }
        s.end = w;
    }

private:
    KeyRanges ranges;
    std::vector<int> list;
    std::vector<uint64_t> bits;  // set for the hash of every key filed
    int bitShift = 58;
    uint64_t bitOf(uint64_t k) const { return (k * 0x9E3779B97F4A7C15ull) >> bitShift; }
};

// The faces that Tag2CoplanarOnlyFaces(f, t) tags are those g with n(g).n(f) > 1 - SMALLF and
// |n(f).P0(f) - n(g).P0(g)| < SMALLF. This index files every face by the direction of its
// normal and its plane offset in cells of a 4-D grid, so that a seed's candidates come from the
// 81 cells around its own instead of a scan of all faces; each candidate is then put to that
// very test. Faces that a unit seed can never pass (a normal far from unit length, or not a
// number) are left out of the cells; those with a long normal are listed apart and always
// tried. A seed whose normal is not near unit length is answered by the scan of every face.
// The direction cells are as wide as the widest turn between two normals of the length band
// that pass; normals within a hair of unit length (as normals are made) pass only about a ninth of
// that turn, and two of them are found in cells of that width: on a finely curved mesh a seed
// then meets the faces near it instead of hundreds from around the sphere.
class PlaneIndex {
public:
    void Build(const CObject3D* o)
    {
        eps = SMALLF;
        hn = std::sqrt(2.0 * (BAND + eps)) * 1.05;
        // The float dot product and threshold are within 1e-6 of the real ones.
        hu = std::sqrt(2.0 * (UNIT + eps + 1e-6)) * 1.05;
        hd = eps * 1.001;
        const int n = o->nFaces;
        kind.assign((size_t)(n > 0 ? n : 0), NEVER);
        std::vector<uint64_t> unitKeys, wideKeys;
        std::vector<int> wideFaces;
        unitFaces.clear();
        for (int i = 0; i < n; i++) {
            Cell c{}, u{};
            bool nearUnit = false;
            kind[(size_t)i] = classify(o, i, c, u, nearUnit);
            if (kind[(size_t)i] == INDEXED && nearUnit) {
                unitKeys.push_back(key(u.x, u.y, u.z, u.d));
                unitFaces.push_back(i);
            } else if (kind[(size_t)i] == INDEXED) {
                wideKeys.push_back(key(c.x, c.y, c.z, c.d));
                wideFaces.push_back(i);
            } else if (kind[(size_t)i] == LONG)
                longs.push_back(i);
        }
        fine.Build(unitKeys, unitFaces);
        wide.Build(wideKeys, wideFaces);
        unitWideMade = false;
    }

    // The faces not yet done that Tag2CoplanarOnlyFaces(f, ..) would tag, in face order.
    void Region(const CObject3D* o, int f, const std::vector<char>& done, std::vector<int>& out)
    {
        out.clear();
        const CFace& F = o->Faces[f];
        const CVector nf = F.Norm;
        const float d = vdot(nf, o->Vertices[F.v0].Stok);
        auto passes = [&](int i) {
            const CFace& g = o->Faces[i];
            return vdot(g.Norm, nf) > 1.0f - SMALLF && f_abs(d - vdot(g.Norm, o->Vertices[g.v0].Stok)) < SMALLF;
        };
        Cell c{}, u{};
        bool nearUnit = false;
        if (classify(o, f, c, u, nearUnit) != INDEXED) {
            for (int i = 0; i < o->nFaces; i++)
                if (i != f && !done[(size_t)i] && passes(i)) out.push_back(i);
            return;
        }
        auto take = [&](int i) {
            if (i != f && passes(i)) out.push_back(i);
        };
        auto around = [&](CellLists& lists, const Cell& at) {
            if (lists.Empty()) return;
            for (int a = -1; a <= 1; a++)
                for (int b = -1; b <= 1; b++)
                    for (int e = -1; e <= 1; e++)
                        for (int h = -1; h <= 1; h++) lists.Visit(key(at.x + a, at.y + b, at.z + e, at.d + h), done, take);
        };
        if (!nearUnit && !unitWideMade) {
            // A seed off the unit normals meets the unit ones in the wide cells, filed there at
            // the first such seed (the faces done by then are passed over as in any list).
            std::vector<uint64_t> keys;
            for (int i : unitFaces) {
                Cell ci{}, ui{};
                bool unitToo = false;
                classify(o, i, ci, ui, unitToo);
                keys.push_back(key(ci.x, ci.y, ci.z, ci.d));
            }
            unitWide.Build(keys, unitFaces);
            unitWideMade = true;
        }
        around(nearUnit ? fine : unitWide, nearUnit ? u : c);
        around(wide, c);
        for (int i : longs)
            if (i != f && !done[(size_t)i] && passes(i)) out.push_back(i);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    enum Kind : char { NEVER, INDEXED, LONG };
    struct Cell {
        int64_t x, y, z, d;
    };
    // Squared normal lengths within [1 - 2 BAND, 1 + BAND] are filed; below that no unit seed
    // reaches the face (its dot product stays under 1 - SMALLF), above it the face is listed.
    // Those within [1 - 2 UNIT, 1 + UNIT] are near unit length.
    static constexpr double BAND = 1e-3;
    static constexpr double UNIT = 1e-6;
    double eps = 1e-5, hn = 0.05, hu = 0.005, hd = 1e-5;
    std::vector<char> kind;
    CellLists fine;      // faces near unit length, by their cells of width hu
    CellLists wide;      // the other filed faces, by their cells of width hn
    CellLists unitWide;  // the faces of `fine` by their cells of width hn, made for the first seed off them
    bool unitWideMade = false;
    std::vector<int> unitFaces, longs;

    // The face's kind; for a filed face its cells c (direction cells of width hn) and u (of width
    // hu, with nearUnit, for a normal near unit length).
    Kind classify(const CObject3D* o, int i, Cell& c, Cell& u, bool& nearUnit) const
    {
        const CFace& g = o->Faces[i];
        const double nx = g.Norm.x, ny = g.Norm.y, nz = g.Norm.z;
        const double l2 = nx * nx + ny * ny + nz * nz;
        const double d = vdot(g.Norm, o->Vertices[g.v0].Stok);
        if (!(l2 >= 1.0 - 2.0 * BAND) || !std::isfinite(l2) || !std::isfinite(d)) return NEVER;
        if (l2 > 1.0 + BAND || std::fabs(d / hd) > 1e15) return LONG;
        const double l = std::sqrt(l2);
        c.x = (int64_t)std::floor(nx / l / hn);
        c.y = (int64_t)std::floor(ny / l / hn);
        c.z = (int64_t)std::floor(nz / l / hn);
        c.d = (int64_t)std::floor(d / hd);
        nearUnit = l2 >= 1.0 - 2.0 * UNIT && l2 <= 1.0 + UNIT;
        if (nearUnit) {
            u.x = (int64_t)std::floor(nx / l / hu);
            u.y = (int64_t)std::floor(ny / l / hu);
            u.z = (int64_t)std::floor(nz / l / hu);
            u.d = c.d;
        }
        return INDEXED;
    }
    static uint64_t key(int64_t x, int64_t y, int64_t z, int64_t d)
    {
        uint64_t h = (uint64_t)x * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 29)) + (uint64_t)y * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 31)) + (uint64_t)z * 0x94D049BB133111EBull;
        h = (h ^ (h >> 30)) + (uint64_t)d * 0xD6E8FEB86659FD93ull;
        return h ^ (h >> 32);
    }
};

}  // namespace

void CGenerator::appendPlanarRegions(CObject3D* obj, bool perFace)
{
    const int nf = obj->nFaces > 0 ? obj->nFaces : 0;
    for (int k = 0; k < nf; k++) obj->Faces[k].tag2 = 0;
    // Which faces belong to a region already appended, counted apart from the 16-bit tag2 that
    // receives the region number: 65,536 regions and more stay apart.
    std::vector<char> done((size_t)nf, 0);
    PlaneIndex index;
    if (!perFace) index.Build(obj);
    std::vector<int> region, verts;
    int seed = 0;  // every face before the seed is done
    for (int r = 1;; r++) {
        while (seed < nf && done[(size_t)seed]) seed++;
        if (seed >= nf) break;
        region.clear();
        if (perFace) {
            obj->Faces[seed].tag2 = (short)(seed + 1);
            region.push_back(seed);
        } else {
            index.Region(obj, seed, done, region);
            region.insert(std::lower_bound(region.begin(), region.end(), seed), seed);
            for (int k : region) obj->Faces[k].tag2 = (short)r;
        }
        for (int k : region) done[(size_t)k] = 1;
        // The region's vertices in index order (each once).
        verts.clear();
        for (int k : region) {
            const CFace& f = obj->Faces[k];
            verts.push_back(f.v0);
            verts.push_back(f.v1);
            verts.push_back(f.v2);
        }
        std::sort(verts.begin(), verts.end());
        verts.erase(std::unique(verts.begin(), verts.end()), verts.end());
        float mu = 10000000.0f, mv = 10000000.0f;
        for (int i : verts) {
            if (obj->Vertices[i].Map.x < mu) mu = obj->Vertices[i].Map.x;
            if (obj->Vertices[i].Map.y < mv) mv = obj->Vertices[i].Map.y;
        }
        if (!fits((int)verts.size(), (int)region.size(), perFace ? "AddPlanarMod" : "AddPlanar")) break;
        float su = std::trunc(mu) + 1.0f, sv = std::trunc(mv) + 1.0f;
        for (int i : verts) {
            CVertex& s = obj->Vertices[i];
            CVertex& d = Vertices[nVertices];
            d.Stok = s.Stok;
            d.Norm = s.Norm;
            d.Map = s.Map;
            if (perFace) {
                d.Map.x = s.Map.x - su;
                d.Map.y = s.Map.y - sv;
            }
            d.Diffuse = s.Diffuse;
            std::memcpy(d.Index, s.Index, sizeof d.Index);
            s.tag2 = nVertices++;
        }
        for (int k : region) {
            const CFace& s = obj->Faces[k];
            CFace& d = Faces[nFaces++];
            d = s;
            d.v0 = obj->Vertices[s.v0].tag2;
            d.v1 = obj->Vertices[s.v1].tag2;
            d.v2 = obj->Vertices[s.v2].tag2;
        }
    }
    // The vertex tags mark the last region's vertices, as tagging region by region leaves them.
    if (seed > 0 || !verts.empty()) {
        for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag = 0;
        for (int i : verts) obj->Vertices[i].tag = 1;
    }
}

int CGenerator::AddPlanar(CObject3D* obj)
{
    appendPlanarRegions(obj, false);
    return obj->nFaces;
}

int CGenerator::AddPlanarMod(CObject3D* obj)
{
    appendPlanarRegions(obj, true);
    return obj->nFaces;
}

int CGenerator::AddConvertingFaceMappingToPerVertexMapping(CObject3D* obj)
{
    for (int k = 0; k < obj->nFaces; k++) obj->Faces[k].tag = 0;
    obj->SetFaces();
    obj->CalculateNormals(-1);
    for (int r = 1;; r++) {
        int seed = -1;
        for (int k = 0; k < obj->nFaces && seed < 0; k++)
            if (obj->Faces[k].tag == 0) seed = k;
        if (seed < 0) break;
        TagObjetCoplanarFaces(obj, seed, seed, r);
        // A seed without a unit normal fails its own test; it still forms a region of its own.
        obj->Faces[seed].tag = r;
        for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag = 0;
        int nf = 0;
        for (int k = 0; k < obj->nFaces; k++) {
            const CFace& f = obj->Faces[k];
            if (f.tag != r) continue;
            nf++;
            const int idx[3] = {f.v0, f.v1, f.v2};
            const CVector2 mp[3] = {f.mp0, f.mp1, f.mp2};
            for (int c = 0; c < 3; c++) {
                CVertex& v = obj->Vertices[idx[c]];
                if (v.tag != 0) continue;
                v.Map = mp[c];
                v.tag = 1;
            }
        }
        int nv = 0;
        for (int i = 0; i < obj->nVertices; i++) nv += obj->Vertices[i].tag == 1;
        if (!fits(nv, nf, "AddConvertingFaceMappingToPerVertexMapping")) break;
        for (int i = 0; i < obj->nVertices; i++) {
            CVertex& s = obj->Vertices[i];
            if (s.tag != 1) continue;
            CVertex& d = Vertices[nVertices];
            d.Stok = s.Stok;
            d.Norm = s.Norm;
            d.Map = s.Map;
            d.Diffuse = s.Diffuse;
            std::memcpy(d.Index, s.Index, sizeof d.Index);
            s.tag2 = nVertices++;
        }
        for (int k = 0; k < obj->nFaces; k++) {
            const CFace& s = obj->Faces[k];
            if (s.tag != r) continue;
            CFace& d = Faces[nFaces++];
            d.v0 = obj->Vertices[s.v0].tag2;
            d.v1 = obj->Vertices[s.v1].tag2;
            d.v2 = obj->Vertices[s.v2].tag2;
            d.Norm = s.Norm;
            d.tag = 0;
            d.nT = s.nT;
            d.mp0.Init(0, 0);
            d.mp1.Init(0, 0);
            d.mp2.Init(0, 0);
        }
    }
    return obj->nFaces;
}

int CGenerator::AddMinimized(CObject3D* obj)
{
    if (!fits(obj->nVertices, obj->nFaces, "AddMinimized")) return 0;
    for (int i = 0; i < obj->nVertices; i++) appendCalcVertex(*this, obj->Vertices[i]);
    return appendFacingFaces(*this, obj, [obj](int v) { return obj->Vertices[v].tag2; });
}

int CGenerator::AddMinimizedVerticesIndexing(CObject3D* obj, float tolerance)
{
    // The weld runs without morph keys; the source keeps its key blocks (clearing the count for
    // good would leak them).
    const int keys = obj->nKeys;
    obj->nKeys = 0;
    CObject3D* copy = obj->ConvertLinearSimple(tolerance / SMALLF);
    obj->nKeys = keys;
    copy->Calculate();
    std::vector<int> table(copy->nVertices > 0 ? copy->nVertices : 0, -1);
    int fresh = 0;
    for (int i = 0; i < copy->nVertices; i++) {
        for (int j = 0; j < nVertices; j++) {
            CVector d = vsub(Vertices[j].Stok, copy->Vertices[i].Calc);
            if (std::sqrt(vdot(d, d)) < tolerance) table[i] = j;
        }
        if (table[i] < 0) fresh++;
    }
    int n = 0;
    if (fits(fresh, copy->nFaces, "AddMinimizedVerticesIndexing")) {
        for (int i = 0; i < copy->nVertices; i++) {
            if (table[i] >= 0) continue;
            appendCalcVertex(*this, copy->Vertices[i]);
        }
        auto idx = [&](int v) { return table[v] >= 0 ? table[v] : copy->Vertices[v].tag2; };
        n = appendFacingFaces(*this, copy, idx);
    }
    copy->Free();
    delete copy;
    return n;
}

int CGenerator::AddWithOptimization(CObject3D* obj)
{
    for (int k = 0; k < obj->nFaces; k++) obj->Faces[k].tag2 = 0;
    for (int r = 1;; r++) {
        int seed = -1;
        for (int k = 0; k < obj->nFaces && seed < 0; k++)
            if (obj->Faces[k].tag2 == 0) seed = k;
        if (seed < 0) break;
        obj->TagCoplanarFaces2(seed, seed, r);
        if (obj->Faces[seed].tag2 == 0) obj->Faces[seed].tag2 = (short)r;  // always progress
    }
    return obj->nFaces;
}

void CGenerator::AddTri(CVector& a, CVector& b, CVector& c)
{
    if (!fits(3, 1, "AddTri")) return;
    Vertices[nVertices].Stok = a;
    Vertices[nVertices + 1].Stok = b;
    Vertices[nVertices + 2].Stok = c;
    Faces[nFaces].Init(nVertices, nVertices + 1, nVertices + 2);
    nVertices += 3;
    nFaces += 1;
}

void CGenerator::AddTriNorm(CVector& p0, CVector& n0, CVector& p1, CVector& n1, CVector& p2, CVector& n2)
{
    if (!fits(3, 1, "AddTriNorm")) return;
    Vertices[nVertices].Stok = p0;
    Vertices[nVertices].Norm = n0;
    Vertices[nVertices + 1].Stok = p1;
    Vertices[nVertices + 1].Norm = n1;
    Vertices[nVertices + 2].Stok = p2;
    Vertices[nVertices + 2].Norm = n2;
    Faces[nFaces].Init(nVertices, nVertices + 1, nVertices + 2);
    nVertices += 3;
    nFaces += 1;
}

CObject3D* CGenerator::pResObjet()
{
    CObject3D* obj = new CObject3D();
    obj->Coo.Init(0, 0, 0);
    obj->Rot.Init(0, 0, 0);
    // Faces naming a vertex outside the builder (written directly by a caller) would make an
    // invalid mesh: they are left out.
    std::vector<int> keep;
    keep.reserve(nFaces);
    for (int j = 0; j < nFaces; j++) {
        const CFace& f = Faces[j];
        if (f.v0 >= 0 && f.v1 >= 0 && f.v2 >= 0 && f.v0 < nVertices && f.v1 < nVertices && f.v2 < nVertices)
            keep.push_back(j);
    }
    if ((int)keep.size() != nFaces)
        std::fprintf(stderr, "CGenerator::pResObjet: %d faces with a vertex index out of range left out\n",
                     nFaces - (int)keep.size());
    if (!obj->Init(nVertices, (int)keep.size())) return obj;
    std::memset(obj->Vertices, 0, sizeof(CVertex) * nVertices);
    for (int i = 0; i < nVertices; i++) {
        const CVertex& s = Vertices[i];
        CVertex& d = obj->Vertices[i];
        d.Stok = s.Stok;
        d.Norm = s.Norm;
        d.Map = s.Map;
        d.Diffuse = s.Diffuse;
        std::memcpy(d.Index, s.Index, sizeof d.Index);
        d.tag = s.tag;
        d.tag2 = s.tag2;
        d.group = s.group;
    }
    for (size_t j = 0; j < keep.size(); j++) {
        const CFace& s = Faces[keep[j]];
        CFace& d = obj->Faces[j];
        std::memset(&d, 0, sizeof d);
        d.v0 = s.v0;
        d.v1 = s.v1;
        d.v2 = s.v2;
        d.Norm = s.Norm;
        copyFaceFields(d, s, true);
    }
    obj->SetFaces();
    return obj;
}

CObject3D* CGenerator::pResObjetMap2() { return pResObjet(); }

CObject3D CGenerator::ResObjet()
{
    CObject3D* p = pResObjet();
    // The by-value result carries fewer fields: clear those it does not.
    for (int i = 0; i < p->nVertices; i++) {
        p->Vertices[i].tag = 0;
        p->Vertices[i].tag2 = 0;
        p->Vertices[i].group = 0;
    }
    for (int j = 0; j < p->nFaces; j++) {
        CFace& f = p->Faces[j];
        f.nT2 = 0;
        f.ref = 0;
        f.nL = 0;
        f.nLV = 0;
        f.Flag2 = 0;
        f.tag2 = 0;
    }
    return ObjectByValue(p);
}

void CGenerator::SetFaces()
{
    for (int j = 0; j < nFaces; j++) {
        CFace& f = Faces[j];
        f.p0 = &Vertices[f.v0];
        f.p1 = &Vertices[f.v1];
        f.p2 = &Vertices[f.v2];
    }
}

int CGenerator::reversedEdgeFace(int i, int a, int b, int exclude)
{
    for (int k = 0; k < nFaces; k++) {
        if (k == i || k == exclude) continue;
        if (hasDirectedEdge(Faces[k], b, a)) return k;
    }
    return -1;
}

int CGenerator::Face_01(int i) { return reversedEdgeFace(i, Faces[i].v0, Faces[i].v1, -1); }
int CGenerator::Face_12(int i) { return reversedEdgeFace(i, Faces[i].v1, Faces[i].v2, -1); }
int CGenerator::Face_20(int i) { return reversedEdgeFace(i, Faces[i].v2, Faces[i].v0, -1); }
int CGenerator::iFace_01(int i) { return reversedEdgeFace(i, Faces[i].v0, Faces[i].v1, Face_01(i)); }
int CGenerator::iFace_12(int i) { return reversedEdgeFace(i, Faces[i].v1, Faces[i].v2, Face_12(i)); }
int CGenerator::iFace_20(int i) { return reversedEdgeFace(i, Faces[i].v2, Faces[i].v0, Face_20(i)); }

bool CGenerator::EdgeConfondue(int a, int b, int c, int d)
{
    const CVector &A = Vertices[a].Stok, &B = Vertices[b].Stok, &C = Vertices[c].Stok, &D = Vertices[d].Stok;
    CVector u = vsub(B, A), w = vsub(D, C);
    u.Normalise();
    w.Normalise();
    if (f_abs(vdot(u, w)) <= 1.0f - SMALLF2) return false;
    float t = (vdot(u, C) - vdot(u, A)) / (vdot(u, C) - vdot(u, D));
    CVector P = vadd(C, vscale(vsub(D, C), t));
    return std::sqrt(vdist2(P, A)) < SMALLF3;
}

int CGenerator::facesAlong(int i, int a, int b, int* list, int* count)
{
    *count = 0;
    int last = -1;
    for (int k = 0; k < nFaces; k++) {
        if (k == i) continue;
        const CFace& f = Faces[k];
        bool listed = hasDirectedEdge(f, b, a);
        for (int e = 0; e < 3 && !listed; e++) {
            int ka, kb;
            edgeOf(f, e, ka, kb);
            listed = EdgeConfondue(ka, kb, b, a);
        }
        if (listed) list[(*count)++] = k;
        last = listed ? k : -1;
    }
    return last;
}

int CGenerator::Faces_01(int i, int* list, int* count) { return facesAlong(i, Faces[i].v0, Faces[i].v1, list, count); }
int CGenerator::Faces_12(int i, int* list, int* count) { return facesAlong(i, Faces[i].v1, Faces[i].v2, list, count); }
int CGenerator::Faces_20(int i, int* list, int* count) { return facesAlong(i, Faces[i].v2, Faces[i].v0, list, count); }

int CGenerator::FaceWithEdges(int a, int b) { return FaceWithEdges(a, b, -1); }

int CGenerator::FaceWithEdges(int a, int b, int skip)
{
    for (int k = FirstFace > 0 ? FirstFace : 0; k < nFaces; k++)
        if (k != skip && hasDirectedEdge(Faces[k], a, b)) return k;
    return -1;
}

int CGenerator::nbFaceWithEdges(int a, int b)
{
    int n = 0;
    for (int k = FirstFace > 0 ? FirstFace : 0; k < nFaces; k++) {
        const CFace& f = Faces[k];
        if (f.tag != 1) continue;
        n += (f.v0 == a && f.v1 == b) + (f.v1 == a && f.v2 == b) + (f.v2 == a && f.v0 == b);
    }
    return n;
}

int CGenerator::FacePresent(int a, int b, int c)
{
    for (int k = FirstFace > 0 ? FirstFace : 0; k < nFaces; k++) {
        const CFace& f = Faces[k];
        if ((f.v0 == a && f.v1 == b && f.v2 == c) || (f.v0 == b && f.v1 == c && f.v2 == a) ||
            (f.v0 == c && f.v1 == a && f.v2 == b))
            return 1;
    }
    return 0;
}

void CGenerator::SetTopo()
{
    // Each directed edge lists the faces running it, (face, edge) in ascending order: the face
    // across an edge is then the first other face of the reversed edge's list, as a scan of the
    // faces in order finds it, without the scan.
    std::unordered_map<uint64_t, std::vector<std::pair<int, int>>> runs;
    runs.reserve((size_t)nFaces * 3);
    auto key = [](int a, int b) { return (uint64_t)(uint32_t)a << 32 | (uint32_t)b; };
    for (int j = 0; j < nFaces; j++)
        for (int ej = 0; ej < 3; ej++) {
            int a, b;
            edgeOf(Faces[j], ej, a, b);
            runs[key(a, b)].push_back({j, ej});
        }
    for (int i = 0; i < nFaces; i++) Faces[i].f01 = Faces[i].f12 = Faces[i].f20 = -2;
    for (int i = 0; i < nFaces; i++) {
        for (int e = 0; e < 3; e++) {
            int* slot = e == 0 ? &Faces[i].f01 : (e == 1 ? &Faces[i].f12 : &Faces[i].f20);
            if (*slot != -2) continue;
            int a, b;
            edgeOf(Faces[i], e, a, b);
            int found = -1, which = -1;
            auto it = runs.find(key(b, a));
            if (it != runs.end())
                for (const std::pair<int, int>& r : it->second)
                    if (r.first != i) {
                        found = r.first;
                        which = r.second;
                        break;
                    }
            *slot = found;
            if (found >= 0) {
                CFace& g = Faces[found];
                (which == 0 ? g.f01 : (which == 1 ? g.f12 : g.f20)) = i;
            }
        }
    }
}

namespace {

// The flood order of a recursion into the first and second neighbours followed by a loop on the
// third, kept with an explicit stack so large regions cannot exhaust the call stack.
template <class Accept, class Neighbours>
void flood(int start, Accept accept, Neighbours neighbours)
{
    std::vector<int> stack;
    stack.push_back(start);
    while (!stack.empty()) {
        int f = stack.back();
        stack.pop_back();
        if (f < 0 || !accept(f)) continue;
        int n[3];
        neighbours(f, n);
        stack.push_back(n[2]);
        stack.push_back(n[1]);
        stack.push_back(n[0]);
    }
}

}  // namespace

void CGenerator::TagCoplanarFaces(int i, int ref, int value)
{
    const CVector Nr = Faces[ref].Norm;
    flood(i,
          [&](int f) {
              if (Faces[f].tag != 0 || !(vdot(Nr, Faces[f].Norm) > 1.0f - SMALLF2)) return false;
              Faces[f].tag = value;
              return true;
          },
          [&](int f, int* n) {
              n[0] = Face_01(f);
              n[1] = Face_12(f);
              n[2] = Face_20(f);
          });
}

void CGenerator::TagALLRecCoplanarFaces(int i, int ref, int value, int /*extra*/) { TagCoplanarFaces(i, ref, value); }

void CGenerator::TagCoplanarFacesTopo(int i, int ref, int value, std::vector<int>* tagged)
{
    const CVector Nr = Faces[ref].Norm;
    flood(i,
          [&](int f) {
              if (f >= nFaces || Faces[f].tag != 0 || !(vdot(Nr, Faces[f].Norm) > 1.0f - SMALLF2)) return false;
              Faces[f].tag = value;
              if (tagged) tagged->push_back(f);
              return true;
          },
          [&](int f, int* n) {
              n[0] = Faces[f].f01;
              n[1] = Faces[f].f12;
              n[2] = Faces[f].f20;
          });
}

void CGenerator::TagRecursNearToNear(int i, int /*extra*/, int value)
{
    flood(i,
          [&](int f) {
              if (Faces[f].tag != 0) return false;
              Faces[f].tag = value;
              return true;
          },
          [&](int f, int* n) {
              n[0] = Face_01(f);
              n[1] = Face_12(f);
              n[2] = Face_20(f);
          });
}

void CGenerator::TagObjetCoplanarFaces(CObject3D* obj, int i, int ref, int value)
{
    const CVector Nr = obj->Faces[ref].Norm;
    flood(i,
          [&](int f) {
              if (obj->Faces[f].tag != 0 || !(vdot(Nr, obj->Faces[f].Norm) > 1.0f - SMALLF2)) return false;
              obj->Faces[f].tag = value;
              return true;
          },
          [&](int f, int* n) {
              n[0] = obj->Face_01(f);
              n[1] = obj->Face_12(f);
              n[2] = obj->Face_20(f);
          });
}

int CGenerator::TagAllCoplanarFaces(int seed, int value, int max)
{
    if (max <= 0 || nFaces <= 0) return value;
    const CVector N = Faces[seed].Norm;
    const float d = vdot(N, Vertices[Faces[seed].v0].Stok);
    const float s2 = SMALLF2;
    int tagged = 0;
    for (int j = 0; j < nFaces && tagged < max; j++) {
        CFace& f = Faces[j];
        if (j == seed || f.tag != 0) continue;
        float nn = vdot(N, f.Norm);
        float dj = vdot(f.Norm, Vertices[f.v0].Stok);
        if ((nn > 1.0f - s2 && f_abs(d - dj) < s2) || (nn < s2 - 1.0f && f_abs(dj + d) < s2)) {
            f.tag = value;
            tagged++;
        }
    }
    Faces[seed].tag = value;
    return value;
}

void CGenerator::Tri(CVector p)
{
    for (int j = 0; j < nFaces; j++) {
        CFace& f = Faces[j];
        float m = 0.0f;
        for (int v : {f.v0, f.v1, f.v2}) {
            float l = std::sqrt(vdist2(p, Vertices[v].Stok));
            if (l > m) m = l;
        }
        f.coef = m;
    }
    for (int j = 0; j < nFaces; j++)
        for (int l = j + 1; l < nFaces; l++)
            if (Faces[l].coef < Faces[j].coef) std::swap(Faces[l], Faces[j]);
}

void CGenerator::Tric(CVector p)
{
    for (int j = 0; j < nFaces; j++) {
        CFace& f = Faces[j];
        CVector c = vscale(vadd(vadd(Vertices[f.v0].Stok, Vertices[f.v1].Stok), Vertices[f.v2].Stok), 0.33333334f);
        f.coef = std::sqrt(vdist2(p, c));
    }
    for (int j = 0; j < nFaces; j++)
        for (int l = j + 1; l < nFaces; l++)
            if (Faces[l].coef < Faces[j].coef) std::swap(Faces[l], Faces[j]);
}
