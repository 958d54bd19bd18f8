// Bevel: every flat region is shrunk inwards, the gaps along former shared edges are closed by
// strips of two triangles and the corners where strips meet by fans.
//
// The working result grows as needed and corner chains have no fixed length, so meshes that
// would pass fixed limits (16 times the split mesh, 128 chain points) are bevelled whole
// instead of written past an array's end.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "mesh/floodfill.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/pointhash.h"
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

// The open edges that the directed table (EdgeListD::AddEdge of every face's edges v0-v1, v1-v2,
// v2-v0, in face order) keeps: an edge closes the first still-open record running the other
// way, else it opens a record of its own. Written as pairs (a, b) in the table's order.
struct OpenRecord {
    int a, b;
    bool closed;
};
void openEdges(const CFace* faces, const std::vector<int>& region, std::vector<int>& out, std::vector<OpenRecord>& rec)
{
    using Rec = OpenRecord;
    rec.clear();
    out.clear();
    // Most regions are a face or a few: their records are searched in place, oldest first.
    if (region.size() <= 16) {
        for (int j : region) {
            const CFace& f = faces[j];
            const int v[3] = {f.v0, f.v1, f.v2};
            for (int e = 0; e < 3; e++) {
                const int a = v[e], b = v[(e + 1) % 3];
                bool closed = false;
                for (Rec& r : rec)
                    if (!r.closed && r.a == b && r.b == a) {
                        r.closed = closed = true;
                        break;
                    }
                if (!closed) rec.push_back({a, b, false});
            }
        }
    } else {
        std::unordered_map<uint64_t, std::vector<int>> open;  // (a, b) -> open records, oldest first
        auto key = [](int a, int b) { return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b; };
        for (int j : region) {
            const CFace& f = faces[j];
            const int v[3] = {f.v0, f.v1, f.v2};
            for (int e = 0; e < 3; e++) {
                const int a = v[e], b = v[(e + 1) % 3];
                auto it = open.find(key(b, a));
                if (it != open.end() && !it->second.empty()) {
                    rec[(size_t)it->second.front()].closed = true;
                    it->second.erase(it->second.begin());
                    continue;
                }
                open[key(a, b)].push_back((int)rec.size());
                rec.push_back({a, b, false});
            }
        }
    }
    for (const Rec& r : rec)
        if (!r.closed) {
            out.push_back(r.a);
            out.push_back(r.b);
        }
}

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

    // The result is gathered as positions and compact faces (every other field of its records
    // is zero) and written into its arrays once at the end.
    struct ResultFace {
        int a, b, c;
        short nT;
        unsigned char ref;
    };
    std::vector<CVector> RV;
    std::vector<ResultFace> RF;
    ReserveLarge(RV, 5 * (size_t)(nVertices > 0 ? nVertices : 0));
    ReserveLarge(RF, 4 * (size_t)(nFaces > 0 ? nFaces : 0));
    auto newVertex = [&](const CVector& p) {
        RV.push_back(p);
        return (int)RV.size() - 1;
    };
    auto newFace = [&](int a, int b, int c, int nT, unsigned char ref) { RF.push_back({a, b, c, (short)nT, ref}); };

    const int nT0 = nFaces > 0 ? Faces[0].nT : 0;
    for (int j = 0; j < nFaces; j++) Faces[j].tag = 0;
    for (int i = 0; i < nVertices; i++) Vertices[i].tag2 = -1;

    // Regions. The fills share one directed-edge table, a region's faces are the ones its fill
    // tagged, and its vertices are listed from its faces: no step scans the whole mesh per
    // region. Vertex group and tag get the last region's marks at the end, as marking every
    // vertex region by region leaves them.
    CoplanarFills fills(this);
    std::vector<std::pair<int, int>> all;  // every region's boundary edges, region by region
    std::vector<int> region, verts, boundary;
    std::vector<OpenRecord> records;
    std::vector<int> groupOf((size_t)(nVertices > 0 ? nVertices : 0), 0), tagOf(groupOf);
    float sMin = 0.0f;  // the smallest bevel size above 0 that a region uses
    int seed = 0, lastRegion = 0;
    for (int r = 1;; r++) {
        while (seed < nFaces && Faces[seed].tag != 0) seed++;
        if (seed >= nFaces) break;
        fills.Region(seed, r, region);
        lastRegion = r;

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
        if (s > 0.0f && (sMin == 0.0f || s < sMin)) sMin = s;

        verts.clear();
        for (int j : region) {
            const CFace& f = Faces[j];
            for (int v : {f.v0, f.v1, f.v2}) {
                if (groupOf[(size_t)v] != r) verts.push_back(v);
                groupOf[(size_t)v] = r;
            }
        }
        std::sort(verts.begin(), verts.end());
        openEdges(Faces, region, boundary, records);
        for (size_t k = 0; k < boundary.size(); k += 2) {
            all.emplace_back(boundary[k], boundary[k + 1]);
            tagOf[(size_t)boundary[k]] = tagOf[(size_t)boundary[k + 1]] = r;
        }

        CVector centre = vmake(0, 0, 0);
        int nb = 0;
        for (int i : verts)
            if (tagOf[(size_t)i] == r) {
                vaccum(centre, Vertices[i].Stok);
                nb++;
            }
        if (nb > 0) centre = vscale(centre, 1.0f / (float)nb);

        for (int i : verts) {
            CVector P = Vertices[i].Stok;
            if (tagOf[(size_t)i] == r && nb > 0) {
                CVector u = vsub(P, centre);
                u.Normalise();
                P = vsub(P, vscale(u, s));
            }
            Vertices[i].tag2 = newVertex(P);
        }
        for (int j : region) {
            const CFace& f = Faces[j];
            newFace(Vertices[f.v0].tag2, Vertices[f.v2].tag2, Vertices[f.v1].tag2, f.nT, f.ref);
        }
    }
    const int nRegionVertices = (int)RV.size();
    for (int i = 0; i < nVertices; i++) {
        Vertices[i].group = lastRegion > 0 && groupOf[(size_t)i] == lastRegion ? 1 : 0;
        Vertices[i].tag = lastRegion > 0 && tagOf[(size_t)i] == lastRegion ? 1 : 0;
    }

    // Points are matched within a tolerance relative to the bevel: the copies of one point
    // coincide, while the inset points of different regions lie about a bevel width apart, so
    // the absolute SMALLF joins wrong points on fine meshes. It never exceeds SMALLF (squared).
    const float rel = 0.01f * sMin;
    const float tol = sMin > 0.0f ? std::min(SMALLF, rel * rel) : FLT_MIN;

    // Strips along the edges that two regions shared: each edge's partner is the last unmarked
    // edge running the other way between the same points. The points near every point of the
    // split mesh are listed once, and the edges by their end point, so a partner is found among
    // the edges ending near the edge's start.
    const int nAll = (int)all.size();
    const int nSplit = nVertices > 0 ? nVertices : 0;
    NearSets near;
    near.Build(nSplit > 0 ? &Vertices[0].Stok : nullptr, sizeof(CVertex), nSplit, std::sqrt(tol));
    std::vector<int> byEndStart((size_t)nSplit + 1, 0), byEnd((size_t)nAll);
    for (const auto& e : all) byEndStart[(size_t)e.second + 1]++;
    for (int i = 0; i < nSplit; i++) byEndStart[(size_t)i + 1] += byEndStart[(size_t)i];
    {
        std::vector<int> fill(byEndStart.begin(), byEndStart.end() - 1);
        for (int m = 0; m < nAll; m++) byEnd[(size_t)fill[(size_t)all[(size_t)m].second]++] = m;
    }
    std::vector<char> mark((size_t)nAll, 0);
    std::vector<std::pair<int, int>> ends;  // strip end edges
    std::vector<int> endSource;             // for each strip end edge, the region vertices its ends copy
    for (int k = 0; k < nAll; k++) {
        const int ea = all[(size_t)k].first, eb = all[(size_t)k].second;
        mark[(size_t)k] = 1;
        int partner = -1;
        const CVector& A = Vertices[ea].Stok;
        const CVector& B = Vertices[eb].Stok;
        const int c = near.ClassOf(ea);
        if (c >= 0)
            for (const int* d = near.NearBegin(c); d != near.NearEnd(c); d++) {
                // The points of a class lie at one position: one test decides for all of them.
                if (!(vdist2(Vertices[near.Representative(*d)].Stok, A) < tol)) continue;
                for (const int* w = near.MembersBegin(*d); w != near.MembersEnd(*d); w++)
                    for (int t = byEndStart[(size_t)*w]; t < byEndStart[(size_t)*w + 1]; t++) {
                        const int m = byEnd[(size_t)t];
                        if (m > partner && mark[(size_t)m] == 0 && vdist2(Vertices[all[(size_t)m].first].Stok, B) < tol)
                            partner = m;
                    }
            }
        if (partner < 0) continue;
        mark[(size_t)partner] = 1;
        const int da = all[(size_t)partner].first, db = all[(size_t)partner].second;
        const int V = (int)RV.size();
        const int sa = Vertices[ea].tag2, sb = Vertices[eb].tag2, sc = Vertices[da].tag2, sd = Vertices[db].tag2;
        const CVector pa = RV[(size_t)sa], pb = RV[(size_t)sb], pc = RV[(size_t)sc], pd = RV[(size_t)sd];
        newVertex(pa);
        newVertex(pb);
        newVertex(pc);
        newVertex(pd);
        newFace(V, V + 1, V + 2, nT0, 0);
        newFace(V, V + 2, V + 3, nT0, 0);
        ends.emplace_back(V + 1, V + 2);
        endSource.push_back(sb);
        endSource.push_back(sc);
        ends.emplace_back(V + 3, V);
        endSource.push_back(sd);
        endSource.push_back(sa);
    }

    // Corner fans closing the chains of strip ends; the next edge of a chain is the first
    // unmarked one starting near the chain's end. Every strip end is a copy of a region's
    // point: the points near every region point are listed once, and the strip ends by the
    // region point they start at.
    const int nEnds = (int)ends.size();
    near.Build(nRegionVertices > 0 ? RV.data() : nullptr, sizeof(CVector), nRegionVertices, std::sqrt(tol));
    std::vector<int> byStartStart((size_t)nRegionVertices + 1, 0), byStart((size_t)nEnds);
    for (int m = 0; m < nEnds; m++) byStartStart[(size_t)endSource[2 * (size_t)m] + 1]++;
    for (int i = 0; i < nRegionVertices; i++) byStartStart[(size_t)i + 1] += byStartStart[(size_t)i];
    {
        std::vector<int> fill(byStartStart.begin(), byStartStart.end() - 1);
        for (int m = 0; m < nEnds; m++) byStart[(size_t)fill[(size_t)endSource[2 * (size_t)m]]++] = m;
    }
    std::vector<char> used((size_t)nEnds, 0);
    // The first unmarked edge starting near the end of edge k.
    auto nextAfter = [&](int k) {
        const int u = endSource[2 * (size_t)k + 1];
        const CVector& p = RV[(size_t)u];
        int best = -1;
        const int c = near.ClassOf(u);
        if (c >= 0)
            for (const int* d = near.NearBegin(c); d != near.NearEnd(c); d++) {
                if (!(vdist2(RV[(size_t)near.Representative(*d)], p) < tol)) continue;
                for (const int* w = near.MembersBegin(*d); w != near.MembersEnd(*d); w++)
                    for (int t = byStartStart[(size_t)*w]; t < byStartStart[(size_t)*w + 1]; t++) {
                        const int m = byStart[(size_t)t];
                        if (used[(size_t)m] == 0) {
                            if (best < 0 || m < best) best = m;
                            break;  // the list is in increasing order
                        }
                    }
            }
        return best;
    };
    std::vector<int> chain;
    for (int k = 0; k < nEnds; k++) {
        used[(size_t)k] = 1;
        chain.clear();
        chain.push_back(ends[(size_t)k].first);
        const CVector start = RV[(size_t)ends[(size_t)k].first];
        int next = nextAfter(k);
        while (next >= 0) {
            used[(size_t)next] = 1;
            chain.push_back(ends[(size_t)next].first);
            const CVector cur = RV[(size_t)ends[(size_t)next].second];
            if (vdist2(cur, start) <= tol) {
                chain.push_back(ends[(size_t)next].second);
                break;
            }
            // The b end is written only when no edge carries the chain on; the edge that does
            // is the chain's next one.
            const int last = next;
            next = nextAfter(last);
            if (next < 0) chain.push_back(ends[(size_t)last].second);
        }
        int n = (int)chain.size();
        if (n < 4) continue;
        // A fan of the points from the first (the faces' corners copied), first, third, second.
        auto fan = [&](const int* c, int m) {
            for (int i = 0; i <= m - 3; i++) {
                const int V = (int)RV.size();
                const CVector c0 = RV[(size_t)c[0]], c1 = RV[(size_t)c[i + 1]], c2 = RV[(size_t)c[i + 2]];
                newVertex(c0);
                newVertex(c1);
                newVertex(c2);
                newFace(V, V + 2, V + 1, nT0, 0);
            }
        };
        // A closed chain that passes a point twice (a strip end running back along the one
        // before it, where thin regions meet) is loops joined at that point: a fan over the
        // whole laid faces over each other and edges of four faces, so each loop of three
        // points or more gets its own fan and a loop of two (there and back) none.
        bool twice = false;
        const bool closed = vdist2(RV[(size_t)chain[(size_t)n - 1]], RV[(size_t)chain[0]]) <= tol;
        for (int i = 1; closed && i < n - 1 && !twice; i++)
            for (int q = 0; q < i && !twice; q++) twice = vdist2(RV[(size_t)chain[(size_t)i]], RV[(size_t)chain[(size_t)q]]) <= tol;
        if (!twice) {
            fan(chain.data(), n);
            continue;
        }
        std::vector<int> open;
        for (int i = 0; i < n; i++) {
            const CVector& p = RV[(size_t)chain[(size_t)i]];
            size_t at = open.size();
            for (size_t q = 0; q < open.size(); q++)
                if (vdist2(RV[(size_t)open[q]], p) <= tol) {
                    at = q;
                    break;
                }
            if (at == open.size()) {
                open.push_back(chain[(size_t)i]);
                continue;
            }
            fan(open.data() + at, (int)(open.size() - at));
            open.resize(at + 1);
        }
    }

    CObject3D* res = new CObject3D();
    CopyObjectName(res, this);
    // The result's arrays are written once, record by record from zero bytes (the fields an
    // allocation clears are among them); its faces point at their vertices as SetFaces would
    // make them. Tags stay 0: the normals do not touch them.
    const int nv = (int)RV.size(), nf = (int)RF.size();
    if (nv > 0) {
        res->Vertices = new CVertex[(size_t)nv];
        AdviseLargeArray(res->Vertices, sizeof(CVertex) * (size_t)nv);
        res->Faces = nf > 0 ? new CFace[(size_t)nf] : nullptr;
        if (nf > 0) AdviseLargeArray(res->Faces, sizeof(CFace) * (size_t)nf);
        res->nVertices = nv;
        res->nFaces = nf;
        res->Status = 0;
        for (int i = 0; i < nv; i++) {
            CVertex& v = res->Vertices[i];
            std::memset(static_cast<void*>(&v), 0, sizeof v);
            v.Stok = RV[(size_t)i];
        }
        for (int j = 0; j < nf; j++) {
            CFace& f = res->Faces[j];
            std::memset(static_cast<void*>(&f), 0, sizeof f);
            f.Init(RF[(size_t)j].a, RF[(size_t)j].b, RF[(size_t)j].c);
            f.p0 = &res->Vertices[f.v0];
            f.p1 = &res->Vertices[f.v1];
            f.p2 = &res->Vertices[f.v2];
            f.nT = RF[(size_t)j].nT;
            f.ref = RF[(size_t)j].ref;
        }
        res->CalculateNormals(-1);
    }
    CarryRebuildSettings(res, this, CARRY_ALL);
    return res;
}

CObject3D CObject3D::ApplyBevel(float x) { return ObjectByValue(ApplyBevel2(x)); }
