// Vertex welding and clean-up: the sweep welds over a spatially sorted order (ConvertLinear,
// ConvertLinearFull), the grid weld (Regroupe2), and their reverses and clean-ups (Dedouble2,
// Triangles, Minimal, ReArr).
//
// The welds are defined as walks comparing each vertex with earlier ones; they find their
// candidates among the vertices near each one (NearSets) or in a cell table instead and test them
// in the same order, so the results are those of the walks at close to linear cost.
#include "mesh/object3d.h"
#include "mesh/pointhash.h"
#include "mesh/rebuildsettings.h"
#include "mesh/refine.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// The welds keep vertex indices in coef as the bits of a 32-bit integer: a float would lose
// indices above 2^24.
using refine::setCoefInt;

// A result object with arrays for nv vertices and nf faces, counts left at 0 for appending.
// The welds size it once the sweep has counted the kept vertices: the source counts bound the
// result, so no larger reserve is needed.
CObject3D *appendTarget(int nv, int nf)
{
    CObject3D *r = new CObject3D;
    if (nv > 0 && r->Init(nv, nf)) {
        r->nVertices = 0;
        r->nFaces = 0;
    }
    return r;
}

// Appended records start from zero bytes, so fields a weld does not copy hold no garbage.
CVertex &nextVertex(CObject3D *r)
{
    CVertex &v = r->Vertices[r->nVertices++];
    std::memset(static_cast<void *>(&v), 0, sizeof v);
    return v;
}
CFace &nextFace(CObject3D *r)
{
    CFace &f = r->Faces[r->nFaces++];
    std::memset(static_cast<void *>(&f), 0, sizeof f);
    return f;
}

int keptCount(const std::vector<int> &target)
{
    int n = 0;
    for (int t : target) n += t < 0;
    return n;
}

// A face array left with no face is released here: Free releases only arrays with a count.
void dropEmptyFaces(CObject3D *r)
{
    if (r->nFaces == 0 && r->Faces) {
        delete[] r->Faces;
        r->Faces = nullptr;
    }
}

// The sweep of ConvertLinear and ConvertLinearFull: each candidate vertex j is compared with the
// vertices k of [j - window, j), in increasing order; the first match merges j into k (or into
// the vertex k was merged into). Leaves coef = -1 for kept vertices, the target otherwise, and
// tag 0 on merged vertices. Returns the merge target of every vertex (-1: kept).
template <class Match>
std::vector<int> sweep(CObject3D *o, int window, float posTolerance2, const std::vector<char> &candidate, Match match)
{
    int n = o->nVertices;
    std::vector<int> target((size_t)n, -1);
    for (int i = 0; i < n; i++) setCoefInt(o->Vertices[i], -1);
    if (!(posTolerance2 > 0.0f)) return target;  // nothing lies closer than a zero distance
    float radius = std::sqrt(posTolerance2);
    // The vertices near each vertex, found once for all; where a tolerance spanning much of the
    // mesh would make those lists quadratic in size, each vertex looks its candidates up.
    NearSets near;
    PointHash hash;
    bool hashed = n > 0 && std::isfinite(radius) && radius < 1.0e15f;
    bool listed = hashed && near.Build(&o->Vertices[0].Stok, sizeof(CVertex), n, radius, 16 * (size_t)n + 1000000);
    if (hashed && !listed) hash.Build(&o->Vertices[0].Stok, sizeof(CVertex), n, radius);
    std::vector<int> cand;
    auto merge = [&](int j, int k) {
        o->Vertices[j].tag = 0;
        int t = target[k] < 0 ? k : target[k];
        target[j] = t;
        setCoefInt(o->Vertices[j], t);
    };
    for (int j = 0; j < n; j++) {
        if (!candidate[j]) continue;
        int lo = std::max(0, j - window);
        cand.clear();
        if (listed) {
            const int c = near.ClassOf(j);
            if (c >= 0) {
                for (const int *d = near.NearBegin(c); d != near.NearEnd(c); d++)
                    for (const int *k = std::lower_bound(near.MembersBegin(*d), near.MembersEnd(*d), lo);
                         k != near.MembersEnd(*d) && *k < j; k++)
                        cand.push_back(*k);
                if (near.NearEnd(c) - near.NearBegin(c) > 1) std::sort(cand.begin(), cand.end());
            }
        } else if (hashed) {
            const int k = hash.First(o->Vertices[j].Stok, lo, j, [&](int c) { return match(c, j); });
            if (k >= 0) merge(j, k);
            continue;
        } else {
            for (int k = lo; k < j; k++) cand.push_back(k);
        }
        for (int k : cand)
            if (match(k, j)) {
                merge(j, k);
                break;
            }
    }
    return target;
}

int sweepWindow(CObject3D *o)
{
    int W = o->ReorderY();
    return 2 * std::min(W, o->nVertices);
}

} // namespace

CObject3D *CObject3D::ConvertLinear(float x)
{
    int window = sweepWindow(this);
    for (int i = 0; i < nFaces; i++) {
        const CFace &f = Faces[i];
        short g = (short)(f.tag & 0xFFFF);
        Vertices[f.v0].group = g;
        Vertices[f.v1].group = g;
        Vertices[f.v2].group = g;
    }
    for (int i = 0; i < nVertices; i++) Vertices[i].tag = 1;
    std::vector<char> all((size_t)nVertices, 1);
    float tol = SMALLF * x;
    float mapTol = SMALLF2;
    // What the test reads, side by side: in dense cells a vertex is compared with hundreds of
    // others, and their records span two cache lines each.
    struct Compared {
        CVector p;
        int group;
        CVector2 map;
    };
    std::vector<Compared> compared((size_t)nVertices);
    for (int i = 0; i < nVertices; i++) compared[(size_t)i] = {Vertices[i].Stok, Vertices[i].group, Vertices[i].Map};
    std::vector<int> target = sweep(this, window, tol, all, [&](int k, int j) {
        const Compared &a = compared[(size_t)k], &b = compared[(size_t)j];
        return a.group == b.group && vdist2(a.p, b.p) < tol && vdist2(a.map, b.map) < mapTol;
    });
    CObject3D *r = appendTarget(keptCount(target), nFaces);
    if (r->Vertices) {
        for (int i = 0; i < nVertices; i++) {
            if (target[i] >= 0) continue;
            int n = r->nVertices++;
            r->Vertices[n] = Vertices[i];
            Vertices[i].tag2 = n;
        }
        for (int i = 0; i < nFaces; i++) {
            const CFace &f = Faces[i];
            auto res = [&](int v) { return Vertices[target[v] < 0 ? v : target[v]].tag2; };
            int a = res(f.v0), b = res(f.v1), c = res(f.v2);
            if (a == b || b == c || a == c) continue;
            CFace &d = r->Faces[r->nFaces++];
            d = f;
            d.v0 = a;
            d.v1 = b;
            d.v2 = c;
        }
    }
    dropEmptyFaces(r);
    r->SetFaces();
    r->CalculateNormals(-1);
    CarryRebuildSettings(r, this, 0);
    CopyObjectName(r, this);
    return r;
}

CObject3D *CObject3D::ConvertLinearFull(float a, float b)
{
    int window = sweepWindow(this);
    bool anyTagged = false;
    for (int i = 0; i < nFaces && !anyTagged; i++) anyTagged = Faces[i].tag != 0;
    std::vector<char> candidate((size_t)nVertices, anyTagged ? 0 : 1);
    for (int i = 0; i < nVertices; i++) Vertices[i].tag = anyTagged ? 0 : 1;
    if (anyTagged)
        for (int i = 0; i < nFaces; i++) {
            const CFace &f = Faces[i];
            if (f.tag == 0) continue;
            const int c[3] = {f.v0, f.v1, f.v2};
            for (int v : c) {
                Vertices[v].tag = 1;
                candidate[v] = 1;
            }
        }
    float tol = a * a;
    float mapTol = b < 0.0f ? 1000000.0f : b * b;
    std::vector<int> target = sweep(this, window, tol, candidate, [&](int k, int j) {
        const CVertex &p = Vertices[k], &q = Vertices[j];
        return vdist2(p.Stok, q.Stok) < tol && vdist2(p.Map, q.Map) < mapTol;
    });
    CObject3D *r = appendTarget(keptCount(target), nFaces);

    std::vector<int> kept;
    if (r->Vertices) {
        for (int i = 0; i < nVertices; i++) {
            if (target[i] >= 0) continue;
            int n = r->nVertices;
            CVertex &d = nextVertex(r);
            const CVertex &s = Vertices[i];
            d.Stok = s.Stok;
            d.Norm = s.Norm;
            d.Map = s.Map;
            d.tag = s.tag;
            d.tag2 = s.tag2;
            d.group = s.group;
            d.Diffuse = s.Diffuse;
            for (int c = 0; c < 4; c++) d.Index[c] = s.Index[c];
            Vertices[i].tag2 = n;
            kept.push_back(i);
        }
        for (int k = 0; k < nKeys && k < 1024; k++) {
            float *blk = new float[6 * (size_t)(kept.empty() ? 1 : kept.size())];
            for (size_t j = 0; j < kept.size(); j++)
                if (Keys[k]) std::memcpy(blk + 6 * j, Keys[k] + 6 * (size_t)kept[j], sizeof(float) * 6);
            r->Keys[k] = blk;
        }
        r->nKeys = nKeys;
        for (int i = 0; i < nFaces; i++) {
            const CFace &f = Faces[i];
            auto res = [&](int v) { return Vertices[target[v] < 0 ? v : target[v]].tag2; };
            CFace &d = nextFace(r);
            d.v0 = res(f.v0);
            d.v1 = res(f.v1);
            d.v2 = res(f.v2);
            d.Norm = f.Norm;
            d.tag = f.tag;
            d.coef = f.coef;
            d.mp0 = f.mp0;
            d.mp1 = f.mp1;
            d.mp2 = f.mp2;
            d.nT = f.nT;
            d.nT2 = f.nT2;
            d.ref = f.ref;
            d.nL = f.nL;
            d.nLV = f.nLV;
            d.tag2 = f.tag2;
            d.Flag = f.Flag;
            d.Tag3 = f.Tag3;
        }
    }
    if (nFaces <= 0) {
        r->Free();
        delete r;
        return nullptr;
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    CarryRebuildSettings(r, this, CARRY_STATUS2 | CARRY_GROUP);
    std::memcpy(r->Name, Name, 128);
    r->KeyNames = KeyNames;
    KeyNames = nullptr;
    return r;
}

CObject3D *CObject3D::Regroupe2(float x)
{
    // The cell size: the integer part of 1/x in single precision (999 for 0.001f), kept inside
    // the range of an int for a zero or tiny x.
    float inv = 1.0f / x;
    if (!(inv < 2147483520.0f)) inv = 2147483520.0f;
    if (!(inv > -2147483520.0f)) inv = -2147483520.0f;
    float s = (float)(int32_t)inv;

    struct CellKey {
        uint32_t c[3];
        bool operator==(const CellKey &o) const { return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2]; }
    };
    struct CellHash {
        size_t operator()(const CellKey &k) const
        {
            uint64_t h = k.c[0] * 0x9E3779B97F4A7C15ull;
            h ^= k.c[1] * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
            h ^= k.c[2] * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
            return (size_t)h;
        }
    };
    // The cell of a coordinate is its scaled value truncated toward zero; -0 is cell 0 too, and
    // every not-a-number shares one cell.
    auto cellOf = [s](float c) {
        float t = std::trunc(s * c) + 0.0f;
        uint32_t u;
        if (t != t) return 0x7FC00000u;
        std::memcpy(&u, &t, sizeof u);
        return u;
    };
    // The first vertex of a cell is always kept: the cell names it.
    std::unordered_map<CellKey, int, CellHash> first;
    first.reserve((size_t)(nVertices > 0 ? nVertices : 1));
    int kept = 0;
    for (int i = 0; i < nVertices; i++) {
        CVertex &v = Vertices[i];
        CellKey key = {{cellOf(v.Stok.x), cellOf(v.Stok.y), cellOf(v.Stok.z)}};
        auto it = first.find(key);
        if (it != first.end()) {
            v.tag = 0;
            v.tag2 = Vertices[it->second].tag2;
        } else {
            first.emplace(key, i);
            v.tag = 1;
            v.tag2 = kept++;
        }
    }
    CObject3D *r = appendTarget(kept, nFaces);
    if (r->Vertices) {
        for (int k = 0; k < nKeys && k < 1024; k++) {
            float *blk = new float[6 * (size_t)nVertices];
            std::memset(blk, 0, sizeof(float) * 6 * (size_t)nVertices);
            int at = 0;
            for (int i = 0; i < nVertices; i++)
                if (Vertices[i].tag == 1) {
                    if (Keys[k]) std::memcpy(blk + 6 * (size_t)at, Keys[k] + 6 * (size_t)i, sizeof(float) * 6);
                    at++;
                }
            r->Keys[k] = blk;
        }
        r->nKeys = nKeys;
        for (int i = 0; i < nVertices; i++) {
            const CVertex &s = Vertices[i];
            if (s.tag != 1) continue;
            CVertex &d = nextVertex(r);
            d.Stok = s.Stok;
            d.Norm = s.Norm;
            d.Map = s.Map;
            for (int c = 0; c < 4; c++) d.Index[c] = s.Index[c];
            d.Diffuse = s.Diffuse;
        }
        for (int i = 0; i < nFaces; i++) {
            const CFace &f = Faces[i];
            int a = Vertices[f.v0].tag2, b = Vertices[f.v1].tag2, c = Vertices[f.v2].tag2;
            if (a == b && b == c) continue;
            CFace &d = nextFace(r);
            d.v0 = a;
            d.v1 = b;
            d.v2 = c;
            d.Norm = f.Norm;
            d.tag = f.tag;
            d.nT = f.nT;
            d.nT2 = f.nT2;
            d.ref = f.ref;
            d.mp0 = f.mp0;
            d.mp1 = f.mp1;
            d.mp2 = f.mp2;
            d.tag2 = (short)i;
        }
    }
    dropEmptyFaces(r);
    r->SetFaces();
    CarryRebuildSettings(r, this, CARRY_GROUP);
    CopyObjectName(r, this);
    return r;
}

CObject3D *CObject3D::Regroupe2() { return Regroupe2(SMALLF2); }

CObject3D CObject3D::Regroupe() { return ObjectByValue(Regroupe2()); }

CObject3D *CObject3D::Dedouble2()
{
    int N = nVertices, F = nFaces;
    CObject3D *r = new CObject3D;
    if (N > 0 && r->Init(2 * N, 2 * F)) {
        std::memcpy(static_cast<void *>(r->Vertices), Vertices, sizeof(CVertex) * (size_t)N);
        std::memcpy(static_cast<void *>(r->Vertices + N), Vertices, sizeof(CVertex) * (size_t)N);
        for (int i = 0; i < F; i++) {
            const CFace &f = Faces[i];
            r->Faces[2 * i] = f;
            CFace &b = r->Faces[2 * i + 1];
            b = f;
            b.v0 = N + f.v0;
            b.v1 = N + f.v2;
            b.v2 = N + f.v1;
        }
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    CarryRebuildSettings(r, this, CARRY_STATUS2 | CARRY_GROUP);
    CopyObjectName(r, this);
    return r;
}

CObject3D CObject3D::Dedouble() { return ObjectByValue(Dedouble2()); }

CObject3D *CObject3D::Triangles()
{
    for (int i = 0; i < nFaces; i++) {
        Faces[i].tag = 0;
        Faces[i].tag2 = 0;
    }
    CObject3D *r = new CObject3D;
    if (nFaces > 0 && r->Init(3 * nFaces, nFaces)) {
        for (int i = 0; i < nFaces; i++) {
            const CFace &f = Faces[i];
            r->Vertices[3 * i] = Vertices[f.v0];
            r->Vertices[3 * i + 1] = Vertices[f.v1];
            r->Vertices[3 * i + 2] = Vertices[f.v2];
            CFace &d = r->Faces[i];
            d = f;
            d.v0 = 3 * i;
            d.v1 = 3 * i + 1;
            d.v2 = 3 * i + 2;
        }
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    CarryRebuildSettings(r, this, CARRY_STATUS2 | CARRY_GROUP);
    return r;
}

CObject3D *CObject3D::Minimal()
{
    for (int i = 0; i < nFaces; i++) Faces[i].tag = 0;
    CObject3D *copy = DuplicateSelected2(0);
    Modified = 1;
    if (!copy) return nullptr;
    delete[] Vertices;
    delete[] Faces;
    Vertices = copy->Vertices;
    Faces = copy->Faces;
    nVertices = copy->nVertices;
    nFaces = copy->nFaces;
    copy->Vertices = nullptr;
    copy->Faces = nullptr;
    copy->nVertices = 0;
    copy->nFaces = 0;
    // The key blocks follow the compacted vertices: the extraction carried each kept vertex's
    // records, while the old blocks are indexed by the old vertex numbers.
    for (int k = 0; k < nKeys && k < 1024; k++) {
        if (k < copy->nKeys && copy->Keys[k]) {
            delete[] Keys[k];
            Keys[k] = copy->Keys[k];
            copy->Keys[k] = nullptr;
        }
    }
    copy->Free();
    delete copy;
    SetFaces();
    return this;
}

CObject3D *CObject3D::ReArr()
{
    // Texture classes in order of first appearance; no limit on their number.
    std::vector<int> classes;
    std::unordered_map<int, int> classOf;
    for (int i = 0; i < nFaces; i++) {
        const CFace &f = Faces[i];
        auto it = classOf.find(f.nT);
        int c;
        if (it == classOf.end()) {
            c = (int)classes.size();
            classes.push_back(f.nT);
            classOf.emplace(f.nT, c);
        } else {
            c = it->second;
        }
        Vertices[f.v0].tag = c;
        Vertices[f.v1].tag = c;
        Vertices[f.v2].tag = c;
    }
    // Sorted by class (compared unsigned, so a negative class of an unused vertex goes last),
    // then by index; 64-bit keys lift the 65536-vertex limit of a packed 32-bit key.
    std::vector<uint64_t> keys((size_t)nVertices);
    for (int i = 0; i < nVertices; i++) keys[i] = ((uint64_t)(uint32_t)Vertices[i].tag << 32) | (uint32_t)i;
    std::sort(keys.begin(), keys.end());
    CObject3D *r = new CObject3D;
    if (nVertices > 0 && r->Init(nVertices, nFaces)) {
        std::vector<int> renum((size_t)nVertices);
        for (int k = 0; k < nVertices; k++) {
            int src = (int)(keys[k] & 0xFFFFFFFFu);
            r->Vertices[k] = Vertices[src];
            renum[src] = k;
        }
        for (int i = 0; i < nFaces; i++) {
            r->Faces[i] = Faces[i];
            r->Faces[i].v0 = renum[Faces[i].v0];
            r->Faces[i].v1 = renum[Faces[i].v1];
            r->Faces[i].v2 = renum[Faces[i].v2];
        }
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    return r;
}

int CObject3D::search_value_in_tab(int *tab, int n, int v)
{
    for (int i = 0; i < n; i++)
        if (tab[i] == v) return i;
    return -1;
}
