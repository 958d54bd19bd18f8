#include "modelling/welding.h"

#include "collision/bspvolumic.h"
#include "core/maths.h"
#include "mesh/object3d.h"
#include "mesh/rebuildsettings.h"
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

void setCoefInt(CVertex& v, int32_t k) { std::memcpy(&v.coef, &k, sizeof k); }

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

// A cell grid over the positions that finds, for a vertex, the candidates within the position
// tolerance t. Cells are 8t wide, so a vertex's candidates lie in its own cell and, on each axis
// where it is within t of a cell side, the cell across it (about two cells per vertex). Every
// finite vertex is listed up front, each cell's list in increasing index order (one counting pass
// and one filling pass through an open-addressing table, lists stored back to back), so the first
// match in index order below a limit is found by scanning each cell from the window's start.
// When the tolerance is too large or too small for the coordinates to give a useful grid,
// `usable` is false and the caller scans the window.
class WeldGrid {
public:
    bool usable = false;

    WeldGrid(const CObject3D* o, float tolerance)
    {
        double t = std::fabs((double)tolerance);
        if (!(t > 0) || !std::isfinite(t)) return;
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        int n = 0;
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            if (!finite3(p)) continue;
            const double c[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; k++) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
            n++;
        }
        if (n == 0) return;
        cell = 8 * t;
        reach = t * 1.001;
        double span = 0;
        for (int k = 0; k < 3; k++) {
            origin[k] = lo[k];
            span = std::max(span, hi[k] - lo[k]);
        }
        // Too coarse: every vertex would fall in a few cells. Too fine: the cell numbers overflow.
        if (span / cell < 4 || span / cell > 1e15) return;
        usable = true;
        size_t size = 16;
        while (size < 2 * (size_t)n) size *= 2;
        mask = size - 1;
        slots.assign(size, Slot{0, -1, 0});
        std::vector<uint32_t> slotOf((size_t)o->nVertices, UINT32_MAX);
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            if (!finite3(p)) continue;
            const size_t s = insert(key(cellOf(p.x, 0, 0), cellOf(p.y, 1, 0), cellOf(p.z, 2, 0)));
            slotOf[(size_t)i] = (uint32_t)s;
            slots[s].end++;
        }
        int total = 0;
        for (Slot& s : slots)
            if (s.begin >= 0) {
                const int count = s.end;
                s.begin = s.end = total;
                total += count;
            }
        entries.resize((size_t)total);
        for (int i = 0; i < o->nVertices; i++)
            if (slotOf[(size_t)i] != UINT32_MAX) entries[(size_t)slots[slotOf[(size_t)i]].end++] = i;
    }

    // The cell number on axis k of coordinate x moved by d.
    int64_t cellOf(double x, int k, double d) const { return (int64_t)std::floor((x + d - origin[k]) / cell); }

    // Cells whose keys collide share one list, which is still in increasing index order: a
    // collision costs candidates, never a match.
    static uint64_t key(int64_t x, int64_t y, int64_t z)
    {
        return (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^ (uint64_t)z * 0x165667B19E3779F9ull;
    }

    // Calls test(m) for the listed vertices m in [from, to) of the cells that can hold a candidate
    // for p, in increasing order within each cell, and returns the smallest m for which it is true
    // (-1 for none).
    template <class Test>
    int first(const CVector& p, int from, int to, Test test) const
    {
        const double x[3] = {p.x, p.y, p.z};
        int64_t lo[3], hi[3];
        for (int k = 0; k < 3; k++) {
            lo[k] = cellOf(x[k], k, -reach);
            hi[k] = cellOf(x[k], k, reach);
        }
        int best = -1;
        for (int64_t cz = lo[2]; cz <= hi[2]; cz++)
            for (int64_t cy = lo[1]; cy <= hi[1]; cy++)
                for (int64_t cx = lo[0]; cx <= hi[0]; cx++) {
                    const Slot* s = find(key(cx, cy, cz));
                    if (!s) continue;
                    const int* e = entries.data() + s->end;
                    const int* m = std::lower_bound(entries.data() + s->begin, e, from);
                    int limit = best >= 0 ? best : to;
                    for (; m != e && *m < limit; ++m)
                        if (test(*m)) {
                            best = *m;
                            break;
                        }
                }
        return best;
    }

private:
    // One table entry: the cell's key and its run of vertices in `entries` (begin -1: empty).
    struct Slot {
        uint64_t key;
        int begin, end;
    };

    size_t home(uint64_t k) const { return (size_t)((k ^ (k >> 29) ^ (k >> 47)) & mask); }

    size_t insert(uint64_t k)
    {
        size_t s = home(k);
        while (slots[s].begin >= 0 && slots[s].key != k) s = (s + 1) & mask;
        slots[s].begin = 0;
        slots[s].key = k;
        return s;
    }

    const Slot* find(uint64_t k) const
    {
        for (size_t s = home(k);; s = (s + 1) & mask) {
            if (slots[s].begin < 0) return nullptr;
            if (slots[s].key == k) return &slots[s];
        }
    }

    double cell = 1, reach = 1;
    double origin[3] = {0, 0, 0};
    size_t mask = 0;
    std::vector<Slot> slots;
    std::vector<int> entries;
};

// The first candidate m in [from, l) (index order) that passes test, through the grid when it is
// usable, else by scanning.
template <class Test>
int firstCandidate(const WeldGrid& grid, const CVector& p, int from, int l, Test test)
{
    if (grid.usable) {
        if (!finite3(p)) return -1;  // a distance to a position that is not finite never passes
        return grid.first(p, from, l, test);
    }
    for (int m = from; m < l; m++)
        if (test(m)) return m;
    return -1;
}

// Steps 1 to 5 of the weld: sorts the object, marks the vertices that may be merged (tag 1) and
// returns the merge table (the surviving vertex each merged vertex points at, -1 for a survivor).
// window is the factor of the fullest slice (2 for the core weld, 4 for the snapping one); the
// mapping test is skipped when withMapping is false.
std::vector<int> mergeTable(CObject3D* o, float a, float b, int window, bool withMapping, std::vector<CVertex>& saved)
{
    const int nv = o->nVertices;
    int w = o->ReorderY();
    if (w > nv) w = nv;
    saved.assign(o->Vertices, o->Vertices + nv);
    for (int i = 0; i < nv; i++) {
        CVertex& v = o->Vertices[i];
        if (std::isnan(v.Map.x)) v.Map.x = 0.0f;
        if (std::isnan(v.Map.y)) v.Map.y = 0.0f;
    }
    bool anySelected = false;
    for (int j = 0; j < o->nFaces && !anySelected; j++) anySelected = o->Faces[j].tag2 != 0;
    for (int i = 0; i < nv; i++) o->Vertices[i].tag = anySelected ? 0 : 1;
    if (anySelected)
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            if (f.tag2 == 0) continue;
            for (int v : {f.v0, f.v1, f.v2})
                if (v >= 0 && v < nv) o->Vertices[v].tag = 1;
        }
    for (int i = 0; i < nv; i++)
        if (nan3(o->Vertices[i].Stok)) o->Vertices[i].tag = 0;

    std::vector<int> rep((size_t)nv, -1);
    for (int i = 0; i < nv; i++) setCoefInt(o->Vertices[i], -1);
    const float a2 = a * a;
    const float b2 = b < 0.0f ? 1000000.0f : b * b;
    WeldGrid grid(o, a);
    const int64_t span = (int64_t)window * w;
    for (int l = 0; l < nv; l++) {
        CVertex& vl = o->Vertices[l];
        if (vl.tag) {
            const int from = (int)std::max<int64_t>(0, l - span);
            int m = firstCandidate(grid, vl.Stok, from, l, [&](int k) {
                const CVertex& vk = o->Vertices[k];
                return dist2(vl.Stok, vk.Stok) < a2 && (!withMapping || dist2(vl.Map, vk.Map) < b2);
            });
            if (m >= 0) {
                vl.tag = 0;
                int r = rep[(size_t)m] >= 0 ? rep[(size_t)m] : m;
                rep[(size_t)l] = r;
                setCoefInt(vl, r);
            }
        }
    }
    return rep;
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
    const int nv = o->nVertices;
    std::vector<CVertex> saved;
    std::vector<int> rep = mergeTable(o, a, b, 2, true, saved);

    // Survivors: new indices in the input's selection value.
    std::vector<int> kept;
    kept.reserve((size_t)nv);
    for (int l = 0; l < nv; l++)
        if (rep[(size_t)l] < 0) {
            o->Vertices[l].tag2 = (int)kept.size();
            kept.push_back(l);
        }
    auto newIndex = [&](int v) {
        if (v < 0 || v >= nv) return -1;
        int r = rep[(size_t)v] >= 0 ? rep[(size_t)v] : v;
        return o->Vertices[r].tag2;
    };
    int nf = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        int a0 = newIndex(f.v0), a1 = newIndex(f.v1), a2 = newIndex(f.v2);
        if (a0 >= 0 && a1 >= 0 && a2 >= 0 && a0 != a1 && a1 != a2 && a0 != a2) nf++;
    }
    if (nf == 0) return nullptr;

    CObject3D* r = newZeroed((int)kept.size(), nf);
    for (size_t i = 0; i < kept.size(); i++) r->Vertices[i] = saved[(size_t)kept[i]];
    const int nk = std::min(o->nKeys, 1024);
    for (int k = 0; k < nk; k++) {
        r->Keys[k] = new float[kept.size() * 6];
        for (size_t i = 0; i < kept.size(); i++) {
            if (o->Keys[k]) std::memcpy(r->Keys[k] + i * 6, o->Keys[k] + (size_t)kept[i] * 6, sizeof(float) * 6);
            else std::memset(r->Keys[k] + i * 6, 0, sizeof(float) * 6);
        }
    }
    r->nKeys = nk;
    int at = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        int a0 = newIndex(f.v0), a1 = newIndex(f.v1), a2 = newIndex(f.v2);
        if (a0 < 0 || a1 < 0 || a2 < 0 || a0 == a1 || a1 == a2 || a0 == a2) continue;
        CFace& d = r->Faces[at++];
        d.Init(a0, a1, a2);
        copyFace(d, f);
        if (mode == 0) d.nL = j;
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
    std::vector<CVertex> saved;
    std::vector<int> rep = mergeTable(o, a, 0.0f, 4, false, saved);
    int nf = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        if (f.v0 != f.v1 && f.v1 != f.v2 && f.v0 != f.v2) nf++;
    }
    if (nf == 0) return nullptr;
    CObject3D* r = newZeroed(nv, nf);
    for (int i = 0; i < nv; i++) {
        CVertex& d = r->Vertices[i];
        const CVertex& s = saved[(size_t)i];
        d = s;
        d.Stok = rep[(size_t)i] >= 0 ? saved[(size_t)rep[(size_t)i]].Stok : s.Stok;
    }
    int at = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        if (f.v0 == f.v1 || f.v1 == f.v2 || f.v0 == f.v2) continue;
        CFace& d = r->Faces[at++];
        d.Init(f.v0, f.v1, f.v2);
        copyFace(d, f);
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
