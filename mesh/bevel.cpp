// Bevel: every flat region is shrunk inwards, the gaps along former shared edges are closed by
// strips of two triangles and the corners where strips meet by fans.
//
// The working result grows as needed and corner chains have no fixed length, so meshes that
// would pass the historical limits (16 times the split mesh, 128 chain points) are bevelled
// whole instead of written past an array's end.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "mesh/object3d.h"
#include "mesh/rebuildsettings.h"
#include "mesh/vecops.h"

namespace {

// A position by the bits of its three coordinates: copies of one vertex compare equal.
struct PositionKey {
    uint32_t c[3];
    static PositionKey of(const CVector& p)
    {
        PositionKey k;
        std::memcpy(&k.c[0], &p.x, 4);
        std::memcpy(&k.c[1], &p.y, 4);
        std::memcpy(&k.c[2], &p.z, 4);
        return k;
    }
    bool operator==(const PositionKey& o) const { return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2]; }
};
struct PositionKeyHash {
    size_t operator()(const PositionKey& k) const
    {
        uint64_t h = k.c[0] * 0x9E3779B97F4A7C15ull;
        h ^= (k.c[1] + 0x7F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
        h ^= (k.c[2] + 0x94D049BBull) * 0x94D049BB133111EBull;
        return (size_t)(h ^ (h >> 31));
    }
};

}  // namespace

CObject3D* CObject3D::ApplyBevel2(float x)
{
    // Preparation: weld (positions only, mapping and bone indices cleared), split into flat
    // regions with their own vertices, and take the split mesh as this object's arrays.
    for (int j = 0; j < nFaces; j++) Faces[j].tag = Faces[j].tag2 = 0;
    for (int i = 0; i < nVertices; i++) {
        std::memset(Vertices[i].Index, 0, sizeof Vertices[i].Index);
        Vertices[i].Map.Init(0, 0);
    }
    CObject3D* welded = ConvertLinear(SMALLF);
    CObject3D* split = welded->PlanarOptimize();
    // The morph keys follow the split vertices: every split vertex is a copy of a welded one,
    // itself a whole copy of a kept source vertex (the weld left this object reordered with its
    // keys, and tag 1 on the kept vertices), so the exact position finds its key records.
    std::vector<int> origin;
    if (nKeys > 0) {
        std::unordered_map<PositionKey, int, PositionKeyHash> kept;
        for (int i = 0; i < nVertices; i++)
            if (Vertices[i].tag == 1) kept.emplace(PositionKey::of(Vertices[i].Stok), i);
        origin.assign((size_t)split->nVertices, -1);
        for (int i = 0; i < split->nVertices; i++) {
            auto it = kept.find(PositionKey::of(split->Vertices[i].Stok));
            if (it != kept.end()) origin[(size_t)i] = it->second;
        }
    }
    if (nVertices > 0) delete[] Vertices;
    if (nFaces > 0) delete[] Faces;
    Vertices = split->Vertices;
    Faces = split->Faces;
    nVertices = split->nVertices;
    nFaces = split->nFaces;
    split->Vertices = nullptr;
    split->Faces = nullptr;
    split->nVertices = split->nFaces = 0;
    split->Free();
    delete split;
    welded->Free();
    delete welded;
    if (nKeys > 0) RemapKeys(this, origin.data());
    SetFaces();
    Modified = 1;

    std::vector<CVertex> RV;
    std::vector<CFace> RF;
    RV.reserve(16 * (size_t)(nVertices > 0 ? nVertices : 0));
    RF.reserve(16 * (size_t)(nFaces > 0 ? nFaces : 0));
    auto newVertex = [&](const CVector& p) {
        CVertex v;
        std::memset(static_cast<void*>(&v), 0, sizeof v);
        v.Stok = p;
        RV.push_back(v);
        return (int)RV.size() - 1;
    };
    auto newFace = [&](int a, int b, int c, int nT, unsigned char ref) {
        CFace f;
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        f.Init(a, b, c);
        f.nT = (short)nT;
        f.ref = ref;
        RF.push_back(f);
    };

    EdgeListD all;
    all.Init(3 * nFaces);
    const int nT0 = nFaces > 0 ? Faces[0].nT : 0;
    for (int j = 0; j < nFaces; j++) Faces[j].tag = 0;
    for (int i = 0; i < nVertices; i++) Vertices[i].tag2 = -1;
    const float sm = SMALLF;

    // Regions.
    for (int r = 1;; r++) {
        int seed = -1;
        for (int j = 0; j < nFaces && seed < 0; j++)
            if (Faces[j].tag == 0) seed = j;
        if (seed < 0) break;
        TagCoplanarFaces(seed, seed, r);
        Faces[seed].tag = r;  // a seed without a usable normal is a region of its own
        std::vector<int> region;
        for (int j = 0; j < nFaces; j++)
            if (Faces[j].tag == r) region.push_back(j);

        // An infinite size starts from the largest finite one, so the halving ends; a size that
        // is not a number bevels nothing.
        float s = x != x ? 0.0f : (x > FLT_MAX ? FLT_MAX : (x < -FLT_MAX ? -FLT_MAX : x));
        for (int j : region) {
            const CVector& A = Vertices[Faces[j].v0].Stok;
            const CVector& B = Vertices[Faces[j].v1].Stok;
            const CVector& C = Vertices[Faces[j].v2].Stok;
            for (;;) {
                float l0 = std::sqrt(vdist2(A, B)), l1 = std::sqrt(vdist2(B, C)), l2 = std::sqrt(vdist2(C, A));
                if (!(l0 < 2 * s || l1 < 2 * s || l2 < 2 * s) || s == 0.0f) break;
                s *= 0.5f;
            }
        }

        EdgeListD E;
        E.Init(3 * (int)region.size());
        for (int j : region) {
            E.AddEdge(Faces[j].v0, Faces[j].v1);
            E.AddEdge(Faces[j].v1, Faces[j].v2);
            E.AddEdge(Faces[j].v2, Faces[j].v0);
        }
        for (int i = 0; i < nVertices; i++) Vertices[i].group = 0;
        for (int j : region) Vertices[Faces[j].v0].group = Vertices[Faces[j].v1].group = Vertices[Faces[j].v2].group = 1;
        for (int i = 0; i < nVertices; i++) Vertices[i].tag = 0;
        for (int k = 0; k < E.nList; k++) {
            all.AddEdge0(E.List[k].a, E.List[k].b, 0);
            Vertices[E.List[k].a].tag = 1;
            Vertices[E.List[k].b].tag = 1;
        }
        E.Free();

        CVector centre = vmake(0, 0, 0);
        int nb = 0;
        for (int i = 0; i < nVertices; i++)
            if (Vertices[i].tag == 1) {
                vaccum(centre, Vertices[i].Stok);
                nb++;
            }
        if (nb > 0) centre = vscale(centre, 1.0f / (float)nb);

        for (int i = 0; i < nVertices; i++) {
            if (Vertices[i].group != 1) continue;
            CVector P = Vertices[i].Stok;
            if (Vertices[i].tag == 1 && nb > 0) {
                CVector u = vsub(P, centre);
                u.Normalise();
                P = vsub(P, vscale(u, s));
            }
            Vertices[i].tag2 = newVertex(P);
            RV.back().tag2 = i;
        }
        for (int j : region) {
            const CFace& f = Faces[j];
            newFace(Vertices[f.v0].tag2, Vertices[f.v2].tag2, Vertices[f.v1].tag2, f.nT, f.ref);
        }
    }

    // Strips along the edges that two regions shared.
    EdgeListD ends;
    ends.Init(3 * all.nList);
    for (int k = 0; k < all.nList; k++) all.List[k].mark = 0;
    for (int k = 0; k < all.nList; k++) {
        EDGED& e = all.List[k];
        e.mark = 1;
        int partner = -1;
        for (int m = 0; m < all.nList; m++) {
            const EDGED& d = all.List[m];
            if (d.mark != 0) continue;
            if (vdist2(Vertices[d.b].Stok, Vertices[e.a].Stok) < sm && vdist2(Vertices[d.a].Stok, Vertices[e.b].Stok) < sm)
                partner = m;
        }
        if (partner < 0) continue;
        EDGED& d = all.List[partner];
        d.mark = 1;
        const int V = (int)RV.size();
        const CVector pa = RV[Vertices[e.a].tag2].Stok, pb = RV[Vertices[e.b].tag2].Stok;
        const CVector pc = RV[Vertices[d.a].tag2].Stok, pd = RV[Vertices[d.b].tag2].Stok;
        newVertex(pa);
        newVertex(pb);
        newVertex(pc);
        newVertex(pd);
        newFace(V, V + 1, V + 2, nT0, 0);
        newFace(V, V + 2, V + 3, nT0, 0);
        ends.AddEdge(V + 1, V + 2);
        ends.AddEdge(V + 3, V);
    }
    all.Free();

    // Corner fans closing the chains of strip ends.
    for (int k = 0; k < ends.nList; k++) ends.List[k].mark = 0;
    std::vector<int> chain;
    for (int k = 0; k < ends.nList; k++) {
        ends.List[k].mark = 1;
        chain.clear();
        chain.push_back(ends.List[k].a);
        const CVector start = RV[ends.List[k].a].Stok;
        CVector cur = RV[ends.List[k].b].Stok;
        for (;;) {
            int next = -1;
            for (int m = 0; m < ends.nList && next < 0; m++)
                if (ends.List[m].mark == 0 && vdist2(RV[ends.List[m].a].Stok, cur) < sm) next = m;
            if (next < 0) break;
            ends.List[next].mark = 1;
            chain.push_back(ends.List[next].a);
            cur = RV[ends.List[next].b].Stok;
            if (vdist2(cur, start) <= sm) {
                chain.push_back(ends.List[next].b);
                break;
            }
            // The b end is written only when no edge carries the chain on.
            bool more = false;
            for (int m = 0; m < ends.nList && !more; m++)
                if (ends.List[m].mark == 0 && vdist2(RV[ends.List[m].a].Stok, cur) < sm) more = true;
            if (!more) {
                chain.push_back(ends.List[next].b);
                break;
            }
        }
        int n = (int)chain.size();
        if (n < 4) continue;
        for (int i = 0; i <= n - 3; i++) {
            const int V = (int)RV.size();
            const CVector c0 = RV[chain[0]].Stok, c1 = RV[chain[i + 1]].Stok, c2 = RV[chain[i + 2]].Stok;
            newVertex(c0);
            newVertex(c1);
            newVertex(c2);
            newFace(V, V + 2, V + 1, nT0, 0);
        }
    }
    ends.Free();

    CObject3D* res = new CObject3D();
    CopyObjectName(res, this);
    if (!RV.empty() && res->Init((int)RV.size(), (int)RF.size())) {
        std::memcpy(static_cast<void*>(res->Vertices), RV.data(), RV.size() * sizeof(CVertex));
        if (!RF.empty()) std::memcpy(static_cast<void*>(res->Faces), RF.data(), RF.size() * sizeof(CFace));
        res->SetFaces();
        res->CalculateNormals(-1);
    }
    CarryRebuildSettings(res, this, CARRY_ALL);
    for (int i = 0; i < res->nVertices; i++) res->Vertices[i].tag = res->Vertices[i].tag2 = 0;
    for (int j = 0; j < res->nFaces; j++) res->Faces[j].tag = res->Faces[j].tag2 = 0;
    return res;
}

CObject3D CObject3D::ApplyBevel(float x) { return ObjectByValue(ApplyBevel2(x)); }
