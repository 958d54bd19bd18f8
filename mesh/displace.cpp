// Displaced midpoint subdivision: four-way splits whose midpoints move along the averaged normal
// of their edge (seam copies first matched so that both sides move alike), the sphere
// derivation, and the displacement of vertices along their normals.
#include "mesh/object3d.h"
#include "mesh/quickedges.h"
#include "mesh/refine.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

using namespace refine;

namespace {

// All splits every face and matches coincident vertices first; Selected splits the faces whose tag
// is not zero and takes each vertex's own normal; Sphere splits every face but places vertices by
// formulas of its own.
enum class Kind { All, Selected, Sphere };

// rep[i]: the highest-indexed earlier vertex closer than SMALLF2 that is its own representative,
// or i. Coincident candidates are found through a grid of SMALLF2 cells instead of all pairs;
// the choice is the one the all-pairs search makes.
std::vector<int> representatives(CObject3D* o)
{
    const int n = o->nVertices;
    std::vector<int> rep((size_t)n);
    const float d = SMALLF2;
    const double cell = d > 0.0f ? (double)d : 1.0;
    auto cellOf = [cell](float c) { return (int64_t)std::floor((double)c / cell); };
    // Different cells may share a key. That only adds candidates, because the distance test
    // decides, and a list visited twice changes nothing as j must exceed best.
    auto key = [](int64_t x, int64_t y, int64_t z) {
        return (uint64_t)(x * 73856093) ^ (uint64_t)(y * 19349663) ^ (uint64_t)(z * 83492791);
    };
    std::unordered_map<uint64_t, std::vector<int>> grid;
    grid.reserve((size_t)n);
    for (int i = 0; i < n; i++) {
        CVertex& v = o->Vertices[i];
        rep[(size_t)i] = i;
        // Here tag means that the vertex is its own representative; the caller's vertex tags are
        // overwritten.
        v.tag = 1;
        const bool finite = std::isfinite(v.Stok.x) && std::isfinite(v.Stok.y) && std::isfinite(v.Stok.z);
        int64_t cx = finite ? cellOf(v.Stok.x) : 0, cy = finite ? cellOf(v.Stok.y) : 0, cz = finite ? cellOf(v.Stok.z) : 0;
        if (finite) {
            int best = -1;
            // Two points closer than d differ by at most one cell along each axis, so these 27
            // cells hold every match.
            for (int64_t x = cx - 1; x <= cx + 1; x++)
                for (int64_t y = cy - 1; y <= cy + 1; y++)
                    for (int64_t z = cz - 1; z <= cz + 1; z++) {
                        auto it = grid.find(key(x, y, z));
                        if (it == grid.end()) continue;
                        for (int j : it->second)
                            if (j > best && o->Vertices[j].tag == 1 && vsub(o->Vertices[j].Stok, v.Stok).Norme() < d)
                                best = j;
                    }
            if (best >= 0) {
                rep[(size_t)i] = best;
                v.tag = 0;
            }
        }
        grid[key(cx, cy, cz)].push_back(i);
    }
    return rep;
}

// Source vertices keep their indices 0 to nv - 1 and edge e of the table gets its midpoint at nv +
// e, which is how the faces name the new vertices.
CObject3D* displaced(CObject3D* s, float x, Kind kind)
{
    const int nv = s->nVertices, nf = s->nFaces;
    std::vector<int> rep;
    if (kind == Kind::All) rep = representatives(s);
    else {
        rep.resize((size_t)nv);
        for (int i = 0; i < nv; i++) {
            rep[(size_t)i] = i;
            if (kind == Kind::Selected) s->Vertices[i].tag = 1;
        }
    }
    QuickEdges qe = {};
    qe.Init(nv);
    int sel = 0;
    for (int i = 0; i < nf; i++) {
        const CFace& f = s->Faces[i];
        if (kind == Kind::Selected && f.tag == 0) continue;
        sel++;
        qe.RegisterFace(f.v0, f.v1, f.v2);
    }
    qe.BuildArrays();
    const int E = qe.nEdges;
    CObject3D* r = new CObject3D;
    if (kind != Kind::Sphere) CopyObjectName(r, s);
    // With 10 faces of which 3 are split, 4 * 3 + 7 gives 19 faces.
    allocate(r, nv + E, 4 * sel + (nf - sel));
    const bool keys = kind != Kind::Sphere && s->nKeys > 0;
    if (keys) allocateKeys(r, s, nv + E, nv);

    float R = 0.0f;
    if (kind == Kind::Sphere) {
        float R2 = 0.0f;
        for (int i = 0; i < nv; i++) R2 = std::fmax(R2, s->Vertices[i].Stok.Norme2());
        R = std::sqrt(R2);
    }
    for (int i = 0; i < nv; i++) {
        const CVertex& v = s->Vertices[i];
        CVertex& d = r->Vertices[i];
        if (kind != Kind::Sphere) {
            d = v;
            continue;
        }
        d.Stok = vadd(v.Stok, vscale(v.Norm, R));
        d.Norm = v.Norm;
        d.Map = v.Map;
        d.Map2 = v.Map2;
        for (int k = 0; k < 4; k++) d.Weights[k] = v.Weights[k];
    }
    for (int e = 0; e < E; e++) {
        const int a = qe.EdgeA[e], b = qe.EdgeB[e];
        const CVertex& A = s->Vertices[a];
        const CVertex& B = s->Vertices[b];
        CVertex& m = r->Vertices[nv + e];
        if (kind == Kind::Sphere) {
            m.Stok = vscale(vadd(A.Stok, B.Stok), 0.5f);
            m.Norm = vscale(vadd(A.Norm, B.Norm), 0.5f);
            m.Map = mid2(A.Map, B.Map);
            m.Map2 = mid2(A.Map2, B.Map2);
            for (int k = 0; k < 4; k++) m.Weights[k] = (A.Weights[k] + B.Weights[k]) * 0.5f;
            continue;
        }
        // A border edge of the selection stays straight.
        float L = (kind == Kind::Selected && !qe.EdgeShared[e]) ? 0.0f : vsub(A.Stok, B.Stok).Norme();
        m.tag = A.tag;
        // The representatives' normals give both copies of a seam edge the same direction, so the
        // seam stays closed. The average is not brought back to unit length: unit normals 90
        // degrees apart give about 0.71, and the midpoint moves less.
        m.Norm = vscale(vadd(s->Vertices[rep[(size_t)a]].Norm, s->Vertices[rep[(size_t)b]].Norm), 0.5f);
        // A positive x moves the midpoint against the normal: with L = 2, x = 0.1 and a unit
        // normal it goes back by 0.2.
        m.Stok = vsub(vscale(vadd(A.Stok, B.Stok), 0.5f), vscale(m.Norm, L * x));
        m.Map = v2((A.Map.x + B.Map.x) * 0.5f, (A.Map.y + B.Map.y) * 0.5f);
        m.Map2 = A.Map2;  // the eight bytes of Bones
        for (int k = 0; k < 4; k++) m.Weights[k] = A.Weights[k];
        if (keys)
            for (int k = 0; k < r->nKeys; k++) {
                if (!s->Keys[k]) continue;
                // Each key pose bends with its own normals but with the base mesh's edge length L,
                // so a border edge kept straight stays straight in the keys too.
                CVector n = vscale(vadd(keyNorm(s, k, rep[(size_t)a]), keyNorm(s, k, rep[(size_t)b])), 0.5f);
                CVector p = vsub(vscale(vadd(keyPos(s, k, a), keyPos(s, k, b)), 0.5f), vscale(n, L * x));
                setKeyRecord(r, k, nv + e, p, n);
            }
    }
    int n = 0;
    for (int i = 0; i < nf; i++) {
        const CFace& f = s->Faces[i];
        auto carry = [&f](CFace& d) {
            d.Norm = f.Norm;
            d.tag = f.tag;
            d.nT = f.nT;
            d.nT2 = f.nT2;
            d.flag = f.flag;
        };
        // An unsplit face keeps its three corners even where a neighbour's edge gained a midpoint;
        // that midpoint lies on the straight edge, since L was 0 there, so no gap opens.
        if (kind == Kind::Selected && f.tag == 0) {
            CFace& d = r->Faces[n++];
            d.Init(f.v0, f.v1, f.v2);
            d.mp0 = f.mp0;
            d.mp1 = f.mp1;
            d.mp2 = f.mp2;
            carry(d);
            continue;
        }
        int m01 = nv + qe.Lookup(f.v0, f.v1), m12 = nv + qe.Lookup(f.v1, f.v2), m20 = nv + qe.Lookup(f.v2, f.v0);
        CFace* out = &r->Faces[n];
        fourWay(out, f, m01, m12, m20);
        for (int k = 0; k < 4; k++) carry(out[k]);
        n += 4;
    }
    r->SetFaces();
    for (int i = 0; i < r->nFaces; i++) {
        r->Faces[i].tag = 0;
        r->Faces[i].tag2 = 0;
    }
    qe.Free();
    if (kind != Kind::Sphere) carrySettings(r, s);
    return r;
}

}  // namespace

CObject3D* CObject3D::TesselateInf2(float x) { return displaced(this, x, Kind::All); }
CObject3D* CObject3D::TesselateInfSelected2(float x) { return displaced(this, x, Kind::Selected); }
CObject3D* CObject3D::SphereDerivate2() { return displaced(this, 0.0f, Kind::Sphere); }
CObject3D CObject3D::TesselateInf(float x) { return ObjectByValue(TesselateInf2(x)); }
CObject3D CObject3D::TesselateInfSelected(float x) { return ObjectByValue(TesselateInfSelected2(x)); }

// Positive x moves along the normal, the opposite sense to the midpoint shift above. Stored
// normals and key positions stay as they were, and coincident vertices with different normals move
// apart.
void CObject3D::Displace(float x)
{
    for (int i = 0; i < nVertices; i++) {
        CVector n = Vertices[i].Norm;
        n.Normalise();
        Vertices[i].Stok = vadd(Vertices[i].Stok, vscale(n, x));
    }
}
