#include "modelling/welding.h"

#include "collision/bspvolumic.h"
#include "core/maths.h"
#include "mesh/object3d.h"
#include "mesh/rebuildsettings.h"
#include "mesh/reorder.h"
#include "modelling/cleanup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

bool finite3(const CVector& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool nan3(const CVector& p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

float dist2(const CVector& a, const CVector& b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

float dist2(const CVector2& a, const CVector2& b)
{
    float du = a.x - b.x, dv = a.y - b.y;
    return du * du + dv * dv;
}

// The object as the weld reads it: in ReorderY's order, without moving the input's arrays.
struct SortedView {
    std::vector<int> vOrder;   // sorted position -> input vertex (empty: the input's own order)
    std::vector<int> fOrder;   // sorted position -> input face (empty: the input's own order)
    std::vector<float> fCoef;  // the coef ReorderY leaves in each input face (empty: unchanged)
    std::vector<int> vRank;    // input vertex -> sorted position
    int w = 0;                 // ReorderY's result

    // P: the input's positions.
    SortedView(const std::vector<CVector>& P, const CObject3D* o)
    {
        w = ReorderYOrders(P, o->Faces, o->nFaces, fOrder, vOrder, fCoef);
        if (!vOrder.empty()) {
            vRank.resize(vOrder.size());
            for (size_t i = 0; i < vOrder.size(); i++) vRank[(size_t)vOrder[i]] = (int)i;
        }
    }
    int vertex(int i) const { return vOrder.empty() ? i : vOrder[(size_t)i]; }
    int face(int j) const { return fOrder.empty() ? j : fOrder[(size_t)j]; }
    // The sorted position of an input vertex index; an index out of range stays as it is.
    int rank(int v, int nv) const { return vOrder.empty() || v < 0 || v >= nv ? v : vRank[(size_t)v]; }
    float coef(const CFace& f, int input) const { return fCoef.empty() ? f.coef : fCoef[(size_t)input]; }
};

// Floor of a double well inside the int64 range, without a library call.
int64_t floorInt(double x)
{
    const int64_t i = (int64_t)x;
    return i - (x < (double)i ? 1 : 0);
}

// A vertex as the grid holds it: its sorted position and what the weld compares.
struct GridVertex {
    int rank;
    CVector p;
    CVector2 m;
};

// A cell grid over the positions that finds, for each vertex, the earliest candidate in the
// sorted order within the position (and mapping) tolerance. Cells are wider than the tolerance
// (a reach of 1.001 times it, so a float distance that passes never lies outside it); a vertex
// looks in the cells that its box of that reach touches, mostly its own cell only. A hash of the
// cell coordinates gives the cell numbers, and each cell lists its vertices contiguously, by
// sorted position, so the first match is found by scanning each cell from the window's start.
// When the tolerance is too large or too small for the coordinates to give a useful grid,
// `usable` is false and the caller scans the window.
class WeldGrid {
public:
    bool usable = false;

    // P, M: positions and mappings in the input's order; s gives their sorted positions.
    WeldGrid(const std::vector<CVector>& P, const std::vector<CVector2>& M, const SortedView& s, float tolerance)
    {
        const double t = std::fabs((double)tolerance);
        if (!(t > 0) || !std::isfinite(t)) return;
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        size_t n = 0;
        for (const CVector& p : P) {
            if (!finite3(p)) continue;
            const double c[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; k++) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
            n++;
        }
        if (n == 0) return;
        reach = t * 1.001;
        double span = 0;
        for (int k = 0; k < 3; k++) {
            origin[k] = lo[k];
            span = std::max(span, hi[k] - lo[k]);
        }
        // Too coarse: every vertex would fall in a few cells. Too fine: the cell numbers overflow.
        if (span / reach < 4 || span / reach > 1e15) return;
        // Wide cells, so that most vertices look in their own cell only; where the points lie
        // so densely that a wide cell would list many of them, cells of two tolerances.
        usable = true;
        build(P, M, s, n, std::min(16 * reach, span / 4));
        if (start.size() * 32 < n && 2 * reach < cell) build(P, M, s, n, 2 * reach);
    }

    // Calls match(l, k) for every vertex l that may merge (may[l]) with the earliest vertex k in
    // [l - span, l) (sorted positions) that passes test(l's record, k's record), -1 for none.
    template <class Test, class Match>
    void firstMatches(const std::vector<char>& may, int64_t span, Test test, Match match) const
    {
        std::vector<int> boxCells;
        bool boxCached = false;
        int64_t cachedLo[3] = {0, 0, 0}, cachedHi[3] = {0, 0, 0};
        const size_t nCells = start.size() - 1;
        for (size_t c = 0; c < nCells; c++) {
            const GridVertex* b = members.data() + start[c];
            const GridVertex* e = members.data() + start[c + 1];
            // The table is far larger than the caches: the slots of the box of a cell some cells
            // ahead (its first vertex's) are fetched meanwhile.
            if (c + 8 < nCells) {
                int64_t lo[3], hi[3];
                box(members[(size_t)start[c + 8]].p, lo, hi);
                if (lo[0] != hi[0] || lo[1] != hi[1] || lo[2] != hi[2])
                    for (int64_t z = lo[2]; z <= hi[2]; z++)
                        for (int64_t y = lo[1]; y <= hi[1]; y++)
                            for (int64_t xx = lo[0]; xx <= hi[0]; xx++) __builtin_prefetch(&table[home(key(xx, y, z))]);
            }
            for (const GridVertex* v = b; v != e; ++v) {
                const int l = v->rank;
                if (!may[(size_t)l]) continue;
                const int from = (int)std::max<int64_t>(0, l - span);
                int best = -1;
                auto scan = [&](const GridVertex* m, const GridVertex* end) {
                    m = std::lower_bound(m, end, from, [](const GridVertex& x, int r) { return x.rank < r; });
                    const int limit = best >= 0 ? best : l;
                    for (; m != end && m->rank < limit; ++m)
                        if (test(*v, *m)) {
                            best = m->rank;
                            return;
                        }
                };
                int64_t lo[3], hi[3];
                box(v->p, lo, hi);
                if (lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2]) {
                    scan(b, v);  // the box lies inside the vertex's own cell
                } else {
                    // Vertices at one place (a cell lists them together) share their box: its
                    // cells are looked up in the table once for them all.
                    if (!boxCached || !std::equal(lo, lo + 3, cachedLo) || !std::equal(hi, hi + 3, cachedHi)) {
                        boxCells.clear();
                        for (int64_t z = lo[2]; z <= hi[2]; z++)
                            for (int64_t y = lo[1]; y <= hi[1]; y++)
                                for (int64_t xx = lo[0]; xx <= hi[0]; xx++) {
                                    const Slot& s = table[slot(key(xx, y, z))];
                                    if (s.cell >= 0) boxCells.push_back(s.cell);
                                }
                        std::copy(lo, lo + 3, cachedLo);
                        std::copy(hi, hi + 3, cachedHi);
                        boxCached = true;
                    }
                    for (int c : boxCells)
                        scan(members.data() + start[(size_t)c], members.data() + start[(size_t)c + 1]);
                }
                match(l, best);
            }
        }
    }

private:
    // Lists the n finite vertices by cells of the given width.
    void build(const std::vector<CVector>& P, const std::vector<CVector2>& M, const SortedView& s, size_t n, double width)
    {
        cell = width;
        inv = 1 / cell;
        size_t size = 1024;
        while (size < n / 2) size *= 2;
        table.clear();
        grow(size);
        const int nv = (int)P.size();
        std::vector<int> cellOf((size_t)nv, -1);
        std::vector<int> count;
        // The table is far larger than the caches: each vertex's key is computed some vertices
        // ahead and its first slot fetched meanwhile.
        const int AHEAD = 16;
        uint64_t ahead[AHEAD];
        auto keyOf = [&](int i) {
            if (!finite3(P[(size_t)i])) return uint64_t(0);
            int64_t c[3];
            coords(P[(size_t)i], c);
            const uint64_t k = key(c[0], c[1], c[2]);
            __builtin_prefetch(&table[home(k)]);
            return k;
        };
        for (int i = 0; i < AHEAD && i < nv; i++) ahead[i] = keyOf(i);
        for (int i = 0; i < nv; i++) {
            const uint64_t k = ahead[i % AHEAD];
            if (i + AHEAD < nv) ahead[i % AHEAD] = keyOf(i + AHEAD);
            if (!finite3(P[(size_t)i])) continue;
            const size_t h = slot(k);
            int id = table[h].cell;
            if (id < 0) {
                id = (int)count.size();
                table[h].key = k;
                table[h].cell = id;
                count.push_back(0);
                if (count.size() * 2 > table.size()) grow(table.size() * 2);
            }
            cellOf[(size_t)i] = id;
            count[(size_t)id]++;
        }
        start.assign(count.size() + 1, 0);
        for (size_t c = 0; c < count.size(); c++) start[c + 1] = start[c] + count[c];
        members.resize(n);
        std::vector<int> at(start.begin(), start.end() - 1);
        for (int i = 0; i < nv; i++)
            if (cellOf[(size_t)i] >= 0)
                members[(size_t)at[(size_t)cellOf[(size_t)i]]++] = GridVertex{s.rank(i, nv), P[(size_t)i], M[(size_t)i]};
        // Each cell by sorted position.
        auto byRank = [](const GridVertex& x, const GridVertex& y) { return x.rank < y.rank; };
        for (size_t c = 0; c < count.size(); c++) {
            GridVertex* b = members.data() + start[c];
            GridVertex* e = members.data() + start[c + 1];
            if (e - b > 16) {
                std::sort(b, e, byRank);
                continue;
            }
            for (GridVertex* i = b + 1; i < e; ++i)  // small cells: an insertion sort
                if (i->rank < (i - 1)->rank) {
                    const GridVertex v = *i;
                    GridVertex* j = i;
                    for (; j > b && (j - 1)->rank > v.rank; --j) *j = *(j - 1);
                    *j = v;
                }
        }
    }

    struct Slot {
        uint64_t key;
        int cell;  // -1: empty
    };
    double reach = 1, cell = 1, inv = 1;  // cell numbers are floor((x - origin) * inv), monotone in x
    double origin[3] = {0, 0, 0};
    std::vector<Slot> table;  // open addressing, at most half full
    std::vector<int> start;   // each cell's members: [start[c], start[c + 1])
    std::vector<GridVertex> members;

    // The cells that p's box of the reach touches, from lo to hi on each axis.
    void box(const CVector& p, int64_t lo[3], int64_t hi[3]) const
    {
        const double x[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; k++) {
            lo[k] = floorInt((x[k] - reach - origin[k]) * inv);
            hi[k] = floorInt((x[k] + reach - origin[k]) * inv);
        }
    }

    void coords(const CVector& p, int64_t c[3]) const
    {
        const double x[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; k++) c[k] = floorInt((x[k] - origin[k]) * inv);
    }

    // Cells whose keys collide share one list, still by sorted position: a collision costs
    // candidates, never a match.
    static uint64_t key(int64_t x, int64_t y, int64_t z)
    {
        return (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^ (uint64_t)z * 0x165667B19E3779F9ull;
    }

    // The first slot probed for key k.
    size_t home(uint64_t k) const { return (size_t)(k ^ (k >> 29) ^ (k >> 47)) & (table.size() - 1); }

    // The slot holding key k, or the empty slot where it would go.
    size_t slot(uint64_t k) const
    {
        const size_t mask = table.size() - 1;
        size_t h = home(k);
        while (table[h].cell >= 0 && table[h].key != k) h = (h + 1) & mask;
        return h;
    }

    void grow(size_t size)
    {
        std::vector<Slot> old;
        old.swap(table);
        table.assign(size, Slot{0, -1});
        for (const Slot& s : old)
            if (s.cell >= 0) table[slot(s.key)] = s;
    }
};

// The input's positions and mappings (NaN mapping coordinates as 0), read straight through.
void readVertices(const CObject3D* o, std::vector<CVector>& P, std::vector<CVector2>& M)
{
    P.resize((size_t)o->nVertices);
    M.resize((size_t)o->nVertices);
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        P[(size_t)i] = v.Stok;
        CVector2 m = v.Map;
        if (std::isnan(m.x)) m.x = 0.0f;
        if (std::isnan(m.y)) m.y = 0.0f;
        M[(size_t)i] = m;
    }
}

// Steps 1 to 5 of the weld on the sorted view: which vertices may be merged, and the merge table
// (the surviving vertex each merged vertex points at, -1 for a survivor), in sorted positions.
// window is the factor of the fullest slice (2 for the core weld, 4 for the snapping one); the
// mapping test is skipped when withMapping is false.
std::vector<int> mergeTable(const CObject3D* o, const SortedView& s, const std::vector<CVector>& P,
                            const std::vector<CVector2>& M, float a, float b, int window, bool withMapping)
{
    const int nv = o->nVertices;
    const int w = std::min(s.w, nv);
    bool anySelected = false;
    for (int j = 0; j < o->nFaces && !anySelected; j++) anySelected = o->Faces[j].tag2 != 0;
    std::vector<char> may((size_t)nv, anySelected ? 0 : 1);
    if (anySelected)
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            if (f.tag2 == 0) continue;
            for (int v : {f.v0, f.v1, f.v2}) {
                const int r = s.rank(v, nv);
                if (r >= 0 && r < nv) may[(size_t)r] = 1;
            }
        }
    for (int i = 0; i < nv; i++)
        if (nan3(P[(size_t)i])) may[(size_t)s.rank(i, nv)] = 0;

    const float a2 = a * a;
    const float b2 = b < 0.0f ? 1000000.0f : b * b;
    auto test = [&](const GridVertex& l, const GridVertex& k) {
        return dist2(l.p, k.p) < a2 && (!withMapping || dist2(l.m, k.m) < b2);
    };
    const int64_t span = (int64_t)window * w;
    std::vector<int> first((size_t)nv, -1);
    WeldGrid grid(P, M, s, a);
    if (grid.usable) {
        // A distance to a position that is not finite never passes: such vertices are not in it.
        grid.firstMatches(may, span, test, [&](int l, int m) { first[(size_t)l] = m; });
    } else {
        std::vector<GridVertex> sorted((size_t)nv);
        for (int i = 0; i < nv; i++) {
            const int r = s.rank(i, nv);
            sorted[(size_t)r] = GridVertex{r, P[(size_t)i], M[(size_t)i]};
        }
        for (int l = 0; l < nv; l++) {
            if (!may[(size_t)l]) continue;
            for (int k = (int)std::max<int64_t>(0, l - span); k < l; k++)
                if (test(sorted[(size_t)l], sorted[(size_t)k])) {
                    first[(size_t)l] = k;
                    break;
                }
        }
    }
    // Each merged vertex points at the survivor its match points at (matches come earlier, so
    // their entries are already final when rewritten in place).
    for (int l = 0; l < nv; l++) {
        const int m = first[(size_t)l];
        if (m >= 0 && first[(size_t)m] >= 0) first[(size_t)l] = first[(size_t)m];
    }
    return first;
}

// The face fields a weld carries from its source face; the others stay zero.
void copyFace(CFace& d, const CFace& s)
{
    d.Norm = s.Norm;
    d.tag = s.tag;
    d.coef = s.coef;
    d.mp0 = s.mp0;
    d.mp1 = s.mp1;
    d.mp2 = s.mp2;
    d.nT = s.nT;
    d.nT2 = s.nT2;
    d.flag = s.flag;
    d.nL = s.nL;
    d.nLV = s.nLV;
    d.tag2 = s.tag2;
    d.Flag = s.Flag;
}

CObject3D* newZeroed(int nv, int nf)
{
    CObject3D* r = new CObject3D;
    r->Init(nv, nf);
    if (r->Vertices) std::memset(static_cast<void*>(r->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    if (r->Faces) std::memset(static_cast<void*>(r->Faces), 0, sizeof(CFace) * (size_t)nf);
    return r;
}

// Step 9: pointers, normals and the carried object values.
void finishWeld(CObject3D* r, CObject3D* o)
{
    r->SetFaces();
    r->CalculateNormals(-1);
    CarryRebuildSettings(r, o, CARRY_ALL);
    CopyObjectName(r, o);
    r->KeyNames = CopyKeyNames(o);
}

void clearFaceMarks(CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].tag = 0;
        o->Faces[j].tag2 = 0;
    }
}

// Each face's group number into its tag, its selection mark cleared.
void groupsIntoTags(CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].tag = o->Faces[j].nL;
        o->Faces[j].tag2 = 0;
    }
}

// The repeated weld and coplanar re-triangulation (OptimizeZ): while a pass lowers the face count.
CObject3D* OptimizeZ(CObject3D* obj)
{
    CObject3D* c = obj->Duplicate2();
    int F = c->nFaces;
    CObject3D* o = nullptr;
    for (;;) {
        clearFaceMarks(c);
        CObject3D* w = ConvertLinear(c, SMALLF, SMALLF2);
        ReleaseObject(c);
        if (!w) return o;  // nothing left to weld: the last good pass (null on the first)
        clearFaceMarks(w);
        int G;
        CObject3D* r = w->OptimizeMeshBooleanTag(1, false);
        if (!r) {
            r = w->Duplicate2();
            G = r->nFaces;
        } else {
            G = r->nFaces;
            if (G > F) {
                ReleaseObject(r);
                r = w->Duplicate2();
            }
        }
        ReleaseObject(w);
        if (o) ReleaseObject(o);
        o = r;
        if (G >= F) break;
        F = G;
        c = o->Duplicate2();
    }
    o->Group = obj->Group;
    return o;
}

}  // namespace

CObject3D* ConvertLinear(CObject3D* o, float a, float b, int mode)
{
    if (!o || o->nVertices <= 0 || !o->Vertices || o->nFaces <= 0 || !o->Faces) return nullptr;
    const int nv = o->nVertices, nf0 = o->nFaces;
    std::vector<CVector> P;
    std::vector<CVector2> M;
    readVertices(o, P, M);
    const SortedView s(P, o);
    const std::vector<int> rep = mergeTable(o, s, P, M, a, b, 2, true);

    // New indices in sorted positions: survivors in order; a merged vertex takes its survivor's,
    // which comes earlier.
    std::vector<int> index((size_t)nv);
    int kept = 0;
    for (int l = 0; l < nv; l++) index[(size_t)l] = rep[(size_t)l] < 0 ? kept++ : index[(size_t)rep[(size_t)l]];
    // Each input face's new corners (-1 first when it collapses), then its place in the result,
    // which keeps the sorted face order. The records are then written in the input's order.
    std::vector<int> tri((size_t)nf0 * 3);
    for (int j = 0; j < nf0; j++) {
        const CFace& f = o->Faces[j];
        int* t = &tri[(size_t)j * 3];
        const int c[3] = {s.rank(f.v0, nv), s.rank(f.v1, nv), s.rank(f.v2, nv)};
        for (int k = 0; k < 3; k++) t[k] = c[k] < 0 || c[k] >= nv ? -1 : index[(size_t)c[k]];
        if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) t[0] = -1;
    }
    std::vector<int> place((size_t)nf0, -1), sortedAt((size_t)nf0);
    int nf = 0;
    for (int j = 0; j < nf0; j++) {
        const int fi = s.face(j);
        sortedAt[(size_t)fi] = j;
        if (tri[(size_t)fi * 3] >= 0) place[(size_t)fi] = nf++;
    }
    if (nf == 0) return nullptr;

    CObject3D* r = new CObject3D;
    r->Init(kept, nf);
    const int nk = std::min(o->nKeys, 1024);
    for (int k = 0; k < nk; k++) r->Keys[k] = new float[(size_t)kept * 6];
    r->nKeys = nk;
    for (int i = 0; i < nv; i++) {
        const int l = s.rank(i, nv);
        if (rep[(size_t)l] >= 0) continue;
        const size_t at = (size_t)index[(size_t)l];
        r->Vertices[at] = o->Vertices[i];
        for (int k = 0; k < nk; k++) {
            if (o->Keys[k]) std::memcpy(r->Keys[k] + at * 6, o->Keys[k] + (size_t)i * 6, sizeof(float) * 6);
            else std::memset(r->Keys[k] + at * 6, 0, sizeof(float) * 6);
        }
    }
    for (int fi = 0; fi < nf0; fi++) {
        if (place[(size_t)fi] < 0) continue;
        const int* t = &tri[(size_t)fi * 3];
        const CFace& f = o->Faces[fi];
        CFace& d = r->Faces[place[(size_t)fi]];
        std::memset(static_cast<void*>(&d), 0, sizeof d);
        d.Init(t[0], t[1], t[2]);
        copyFace(d, f);
        d.coef = s.coef(f, fi);
        if (mode == 0) d.nL = sortedAt[(size_t)fi];
    }
    finishWeld(r, o);
    return r;
}

CObject3D* ConvertLinear(CObject3D* o, float a, float b) { return ConvertLinear(o, a, b, 1); }

CObject3D* ConvertLinearA(CObject3D* o, float a, float b) { return ConvertLinear(o, a, b, 1); }

CObject3D* ConvertLinear(CObject3D* o) { return ConvertLinear(o, SMALLF, 0.001f, 1); }

CObject3D* ConvertLinearSel(CObject3D* o, float a, float b)
{
    CleanNaN(o);
    bool selected = false, unselected = false;
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].tag = o->Faces[j].tag2 ? 1 : 0;
        if (o->Faces[j].tag2) selected = true;
        else unselected = true;
    }
    if (selected && unselected) {
        CObject3D* sel = o->DuplicateSelected2(1);
        CObject3D* rest = o->DuplicateSelected2(0);
        CObject3D* welded = sel ? ConvertLinear(sel, a, b, 1) : nullptr;
        if (sel) ReleaseObject(sel);
        if (welded && rest) {
            rest->Add(welded);
            ReleaseObject(welded);
            return rest;
        }
        if (welded) ReleaseObject(welded);
        if (rest) ReleaseObject(rest);
        return o->Duplicate2();
    }
    if (!selected) return o->Duplicate2();
    return ConvertLinear(o, a, b, 1);
}

CObject3D* zConvertLinear(CObject3D* o, float a, float /*b*/)
{
    CleanNaN(o);
    if (o->nVertices <= 0 || !o->Vertices || o->nFaces <= 0 || !o->Faces) return nullptr;
    const int nv = o->nVertices;
    std::vector<CVector> P;
    std::vector<CVector2> M;
    readVertices(o, P, M);
    const SortedView s(P, o);
    const std::vector<int> rep = mergeTable(o, s, P, M, a, 0.0f, 4, false);
    auto corners = [&](int j, int c[3]) {
        const CFace& f = o->Faces[s.face(j)];
        c[0] = s.rank(f.v0, nv);
        c[1] = s.rank(f.v1, nv);
        c[2] = s.rank(f.v2, nv);
        return c[0] != c[1] && c[1] != c[2] && c[0] != c[2];
    };
    int nf = 0;
    for (int j = 0; j < o->nFaces; j++) {
        int c[3];
        if (corners(j, c)) nf++;
    }
    if (nf == 0) return nullptr;
    CObject3D* r = newZeroed(nv, nf);
    for (int i = 0; i < nv; i++) {
        CVertex& d = r->Vertices[i];
        d = o->Vertices[s.vertex(i)];
        if (rep[(size_t)i] >= 0) d.Stok = o->Vertices[s.vertex(rep[(size_t)i])].Stok;
    }
    int at = 0;
    for (int j = 0; j < o->nFaces; j++) {
        int c[3];
        if (!corners(j, c)) continue;
        const int fi = s.face(j);
        const CFace& f = o->Faces[fi];
        CFace& d = r->Faces[at++];
        d.Init(c[0], c[1], c[2]);
        copyFace(d, f);
        d.coef = s.coef(f, fi);
    }
    finishWeld(r, o);
    return r;
}

CObject3D* Optimize(CObject3D* o)
{
    CObject3D* w = ConvertLinear(o, SMALLF, 0.001f, 1);
    if (!w) return nullptr;
    clearFaceMarks(w);
    CObject3D* r = w->OptimizeMeshBooleanTag(1, false);
    if (!r) r = w->Duplicate2();
    ReleaseObject(w);
    r->Group = o->Group;
    r->RefObject = o->RefObject;
    return r;
}

namespace {

float faceArea(const CFace& f)
{
    const CVector &p0 = f.p0->Calc, &p1 = f.p1->Calc, &p2 = f.p2->Calc;
    float ux = p1.x - p0.x, uy = p1.y - p0.y, uz = p1.z - p0.z;
    float vx = p2.x - p0.x, vy = p2.y - p0.y, vz = p2.z - p0.z;
    float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    return 0.5f * std::sqrt(cx * cx + cy * cy + cz * cz);
}

}  // namespace

float AverageArea(CObject3D* o)
{
    if (o->nFaces <= 0) return 0.0f;
    float s = 0;
    for (int j = 0; j < o->nFaces; j++) s += faceArea(o->Faces[j]);
    return s / (float)o->nFaces;
}

float MinimumArea(CObject3D* o)
{
    if (o->nFaces <= 0) return 0.0f;
    float m = 10000000.0f;
    for (int j = 0; j < o->nFaces; j++) m = std::min(m, faceArea(o->Faces[j]));
    return m;
}

CObject3D* ConvertLinearTag(CObject3D* obj, float dpos, float dmap)
{
    const int nv = obj->nVertices;
    for (int i = 0; i < nv; i++) obj->Vertices[i].tag = 0;
    for (int j = 0; j < obj->nFaces; j++) {
        const CFace& f = obj->Faces[j];
        for (int v : {f.v0, f.v1, f.v2})
            if (v >= 0 && v < nv) obj->Vertices[v].tag = f.tag;
    }
    // Grid keys over the bounding sphere; vertices meet only inside one key, so each vertex is
    // compared with the earlier vertices of its own key (in index order) only.
    float R2 = 0;
    for (int i = 0; i < nv; i++) {
        const CVector& p = obj->Vertices[i].Stok;
        float l2 = p.x * p.x + p.y * p.y + p.z * p.z;
        if (l2 > R2) R2 = l2;
    }
    const float R = std::sqrt(R2);
    const float s = R > 0 ? 256.0f / R : 0.0f;
    auto axis = [&](float x) {
        float t = x * s + 256.0f;
        return t >= 0.0f && t <= 512.0f ? (int)t : -1;
    };
    std::vector<int> key((size_t)nv);
    for (int i = 0; i < nv; i++) {
        const CVector& p = obj->Vertices[i].Stok;
        int xi = axis(p.x), yi = axis(p.y), zi = axis(p.z);
        key[(size_t)i] = xi < 0 || yi < 0 || zi < 0 ? -1 - i : (zi * 512 + yi) * 512 + xi;
        obj->Vertices[i].tag2 = key[(size_t)i];
    }
    std::vector<int> m((size_t)nv, -1);
    std::unordered_map<int, std::vector<int>> byKey;
    byKey.reserve((size_t)nv);
    const float p2 = dpos * dpos, m2 = dmap * dmap;
    for (int i = 0; i < nv; i++) {
        CVertex& vi = obj->Vertices[i];
        std::vector<int>& same = byKey[key[(size_t)i]];
        if (i >= 1 && vi.tag >= 0) {
            const int own = vi.tag;
            for (int j : same) {
                const CVertex& vj = obj->Vertices[j];
                if (!(dist2(vi.Stok, vj.Stok) < p2 && dist2(vi.Map, vj.Map) < m2)) continue;
                vi.tag = -1;
                if (vj.tag == own) {
                    m[(size_t)i] = j;
                    break;
                }
                vi.Stok = vj.Stok;
            }
        }
        same.push_back(i);
    }
    int kept = 0;
    for (int i = 0; i < nv; i++)
        if (m[(size_t)i] < 0) obj->Vertices[i].tag2 = kept++;
    auto newIndex = [&](int v) {
        if (v < 0 || v >= nv) return -1;
        return m[(size_t)v] < 0 ? obj->Vertices[v].tag2 : obj->Vertices[m[(size_t)v]].tag2;
    };
    int nf = 0;
    for (int j = 0; j < obj->nFaces; j++) {
        const CFace& f = obj->Faces[j];
        int a0 = newIndex(f.v0), a1 = newIndex(f.v1), a2 = newIndex(f.v2);
        if (a0 >= 0 && a1 >= 0 && a2 >= 0 && a0 != a1 && a1 != a2 && a0 != a2) nf++;
    }
    CObject3D* r = newZeroed(kept, nf);
    for (int i = 0, at = 0; i < nv; i++) {
        if (m[(size_t)i] >= 0) continue;
        const CVertex& s0 = obj->Vertices[i];
        CVertex& d = r->Vertices[at++];
        d.Stok = s0.Stok;
        d.Calc = s0.Calc;
        d.Norm = s0.Norm;
        d.NormCalc = s0.NormCalc;
        d.Map = s0.Map;
        d.Diffuse = s0.Diffuse;
        std::memcpy(d.Index, s0.Index, sizeof d.Index);
    }
    for (int j = 0, at = 0; j < obj->nFaces; j++) {
        const CFace& f = obj->Faces[j];
        int a0 = newIndex(f.v0), a1 = newIndex(f.v1), a2 = newIndex(f.v2);
        if (a0 < 0 || a1 < 0 || a2 < 0 || a0 == a1 || a1 == a2 || a0 == a2) continue;
        CFace& d = r->Faces[at++];
        d.Init(a0, a1, a2);
        d.Norm = f.Norm;
        d.NormCalc = f.NormCalc;
        d.tag = f.tag;
        d.nT = f.nT;
        d.nT2 = f.nT2;
        d.flag = f.flag;
        d.nL = f.nL;
        d.Tag3 = (short)(f.Tag3 & 0xFF);
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    r->Coo = obj->Coo;
    r->Rot = obj->Rot;
    CopyObjectName(r, obj);
    std::memcpy(r->Params, obj->Params, sizeof r->Params);
    r->nPlanes = obj->nPlanes;
    for (int k = 0; k < 16; k++) r->Attribut[k] = obj->Attribut[k];
    r->Status = obj->Status;
    r->Status3 = obj->Status3;
    r->Status4 = obj->Status4;
    r->Env = obj->Env;
    r->Group = obj->Group;
    return r;
}

CObject3D* PostBoolCP(CObject3D* o)
{
    groupsIntoTags(o);
    CObject3D* r = ConvertLinearTag(o, SMALLF, SMALLF2);
    r->Group = o->Group;
    return r;
}

CObject3D* OptimizeCP(CObject3D* o)
{
    CObject3D* z = OptimizeZ(o);
    if (!z) return nullptr;
    groupsIntoTags(z);
    CObject3D* r = ConvertLinearTag(z, SMALLF, SMALLF2);
    ReleaseObject(z);
    r->Group = o->Group;
    return r;
}

CObject3D* OEF_Function(CObject3D* o, float x)
{
    if (!(x > 0.0f) || !std::isfinite(x)) return o->Duplicate2();  // no scale to rebuild at
    CObject3D* c = o->Duplicate2();
    CMatrix S, I;
    S.Id();
    S.Scaling(1.0f / x, 1.0f / x, 1.0f / x);
    I.Id();
    c->Apply(S, I);
    CObject3D* w = ConvertLinear(c, SMALLF, SMALLF2 * 0.1f);
    ReleaseObject(c);
    if (!w) return o->Duplicate2();
    CObject3D* b = w->OptimizeMeshBoolean();
    ReleaseObject(w);
    if (!b) return o->Duplicate2();
    S.Id();
    S.Scaling(x, x, x);
    b->Apply(S, I);
    CObject3D* r = ConvertLinear(b, SMALLF, SMALLF2 * 0.1f);
    ReleaseObject(b);
    if (!r) return o->Duplicate2();
    CopyObjectName(r, o);
    r->Group = o->Group;
    return r;
}

void ResetWO(CObject3D* o)
{
    o->Modified = 1;
    clearFaceMarks(o);
    CVector mn, mx;
    mn.Init(10000000.0f, 10000000.0f, 10000000.0f);
    mx.Init(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        mn.x = std::min(mn.x, p.x);
        mn.y = std::min(mn.y, p.y);
        mn.z = std::min(mn.z, p.z);
        mx.x = std::max(mx.x, p.x);
        mx.y = std::max(mx.y, p.y);
        mx.z = std::max(mx.z, p.z);
    }
    o->BoxMin = mn;
    o->BoxMax = mx;
}
