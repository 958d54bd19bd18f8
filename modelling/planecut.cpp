// Faces clipped to convex volumes (a half-space, a prism): every face clipped by each bounding
// plane in turn, the part on the inner side kept, and the pieces gathered with their cut points
// shared between the faces of one piece.
#include "modelling/planecut.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Inner side: n . p + d >= 0.
struct HalfSpace {
    CVector n;
    float d;
    float at(const CVector& p) const { return vdot(n, p) + d; }
};

// The value of p for h, 0 within the rounding of its terms (a corner on the plane, found a hair
// off it, would otherwise be cut off by a sliver).
float snapped(const HalfSpace& h, const CVector& p)
{
    const float s = h.at(p);
    const float scale = std::fabs(h.n.x * p.x) + std::fabs(h.n.y * p.y) + std::fabs(h.n.z * p.z) + std::fabs(h.d);
    return std::fabs(s) <= 1e-6f * scale ? 0.0f : s;
}

struct Corner {
    int id;  // a vertex of o (below o's count) or a cut point (o's count and up)
    CVector p;
    CVector2 m;
};

// A cut point: plane k crossing the edge from a to b (a < b).
struct CutKey {
    int a, b, k;
    bool operator==(const CutKey& o) const { return a == o.a && b == o.b && k == o.k; }
};
struct CutKeyHash {
    size_t operator()(const CutKey& c) const
    {
        return std::hash<uint64_t>()(((uint64_t)(uint32_t)c.a << 32 | (uint32_t)c.b) * 31u + (uint32_t)c.k);
    }
};

// The pieces made so far, as one mesh; each piece has its own vertices.
class PieceBuilder {
public:
    explicit PieceBuilder(CObject3D* o) : o(o), fromSource((size_t)(o->nVertices > 0 ? o->nVertices : 0), -1) {}

    // Clips every face of o to the volume (the intersection of the half-spaces) and adds the
    // faces inside as a new piece. strict: a face whose centre lies on a plane is outside.
    void cut(const std::vector<HalfSpace>& volume, bool strict)
    {
        for (int i : touched) fromSource[(size_t)i] = -1;
        touched.clear();
        cutPoints.clear();
        fromCut.clear();
        const int nv = o->nVertices;
        nextCut = nv;
        planes = volume.size();
        // The value of every vertex of o for each plane, once per volume.
        values.resize((size_t)nv * planes);
        for (int i = 0; i < nv; i++)
            for (size_t k = 0; k < planes; k++) values[(size_t)i * planes + k] = snapped(volume[k], o->Vertices[i].Calc);
        std::vector<Corner> poly, next;
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            const int v[3] = {f.v0, f.v1, f.v2};
            bool out = false, in = true;
            for (size_t k = 0; k < planes && !out; k++) {
                const float s0 = values[(size_t)v[0] * planes + k], s1 = values[(size_t)v[1] * planes + k],
                            s2 = values[(size_t)v[2] * planes + k];
                if (s0 < 0 && s1 < 0 && s2 < 0) out = true;
                if (!(s0 >= 0 && s1 >= 0 && s2 >= 0)) in = false;  // NaN is not inside
            }
            if (out) continue;
            poly.clear();
            for (int c = 0; c < 3; c++) poly.push_back({v[c], f.vp[c]->Calc, f.vp[c]->Map});
            if (!in)
                for (size_t k = 0; k < planes && poly.size() >= 3; k++) {
                    clip(poly, next, volume[k], (int)k);
                    poly.swap(next);
                }
            if (poly.size() < 3) continue;
            for (size_t c = 1; c + 1 < poly.size(); c++) add(poly[0], poly[c], poly[c + 1], f.nT, volume, strict);
        }
    }

    // The pieces as a new object; null without faces.
    CObject3D* result() const
    {
        const int nf = (int)tex.size(), nv = (int)pos.size();
        if (nf == 0) return nullptr;
        CObject3D* r = new CObject3D;
        r->Init(nv, nf);
        std::memset(static_cast<void*>(r->Vertices), 0, sizeof(CVertex) * (size_t)nv);
        std::memset(static_cast<void*>(r->Faces), 0, sizeof(CFace) * (size_t)nf);
        for (int i = 0; i < nv; i++) {
            CVertex& v = r->Vertices[i];
            v.Stok = v.Calc = pos[(size_t)i];
            v.Map = map[(size_t)i];
            v.Diffuse.Init(1, 1, 1, 1);
        }
        for (int j = 0; j < nf; j++) {
            r->Faces[j].Init(tri[3 * (size_t)j], tri[3 * (size_t)j + 1], tri[3 * (size_t)j + 2]);
            r->Faces[j].nT = tex[(size_t)j];
        }
        r->SetFaces();
        r->CalculateNormals(-1);
        return r;
    }

private:
    CObject3D* o;
    std::vector<int> fromSource;  // o's vertex -> vertex of the current piece, -1
    std::vector<int> touched;     // the entries of fromSource the current piece set
    std::unordered_map<CutKey, Corner, CutKeyHash> cutPoints;
    std::unordered_map<int, int> fromCut;  // cut point id -> vertex of the current piece
    int nextCut = 0;
    size_t planes = 0;
    std::vector<float> values;  // o's vertex x plane
    std::vector<CVector> pos;
    std::vector<CVector2> map;
    std::vector<int> tri;
    std::vector<short> tex;

    float value(const Corner& c, const HalfSpace& h, int k) const
    {
        return c.id < o->nVertices ? values[(size_t)c.id * planes + (size_t)k] : snapped(h, c.p);
    }

    // The point where plane k crosses the edge u v, the same for every face along the edge.
    Corner crossing(const Corner& u, const Corner& v, float su, float sv, int k)
    {
        const bool swap = v.id < u.id;
        const Corner& a = swap ? v : u;
        const Corner& b = swap ? u : v;
        const float sa = swap ? sv : su, sb = swap ? su : sv;
        const CutKey key{a.id, b.id, k};
        auto it = cutPoints.find(key);
        if (it != cutPoints.end()) return it->second;
        const float t = sa / (sa - sb);
        Corner c;
        c.id = nextCut++;
        c.p = vadd(a.p, vscale(vsub(b.p, a.p), t));
        c.m.Init(a.m.x + (b.m.x - a.m.x) * t, a.m.y + (b.m.y - a.m.y) * t);
        cutPoints.emplace(key, c);
        return c;
    }

    void clip(const std::vector<Corner>& in, std::vector<Corner>& out, const HalfSpace& h, int k)
    {
        out.clear();
        const size_t n = in.size();
        for (size_t i = 0; i < n; i++) {
            const Corner& u = in[i];
            const Corner& v = in[(i + 1) % n];
            const float su = value(u, h, k), sv = value(v, h, k);
            if (su >= 0) out.push_back(u);
            if ((su > 0 && sv < 0) || (su < 0 && sv > 0)) out.push_back(crossing(u, v, su, sv, k));
        }
    }

    int vertexOf(const Corner& c)
    {
        if (c.id < o->nVertices) {
            int& slot = fromSource[(size_t)c.id];
            if (slot < 0) {
                slot = newVertex(c);
                touched.push_back(c.id);
            }
            return slot;
        }
        auto it = fromCut.find(c.id);
        if (it != fromCut.end()) return it->second;
        const int i = newVertex(c);
        fromCut.emplace(c.id, i);
        return i;
    }

    int newVertex(const Corner& c)
    {
        pos.push_back(c.p);
        map.push_back(c.m);
        return (int)pos.size() - 1;
    }

    void add(const Corner& a, const Corner& b, const Corner& c, short nT, const std::vector<HalfSpace>& volume,
             bool strict)
    {
        // A sliver whose corners fell together or onto one line carries no area: its area against
        // its longest edge below what a sound face has.
        const CVector ab = vsub(b.p, a.p), ac = vsub(c.p, a.p), bc = vsub(c.p, b.p);
        const CVector n = vcross(ac, ab);
        const float e2 = std::fmax(vdot(ab, ab), std::fmax(vdot(ac, ac), vdot(bc, bc)));
        if (!(vdot(n, n) > 1e-10f * e2 * e2)) return;
        const CVector centre = vscale(vadd(vadd(a.p, b.p), c.p), 1.0f / 3.0f);
        for (const HalfSpace& h : volume) {
            const float s = h.at(centre);
            if (strict ? !(s > 0) : !(s >= 0)) return;
        }
        tri.push_back(vertexOf(a));
        tri.push_back(vertexOf(b));
        tri.push_back(vertexOf(c));
        tex.push_back(nT);
    }
};

CVector windingNormal(const CVector& p0, const CVector& p1, const CVector& p2)
{
    CVector n = vcross(vsub(p2, p0), vsub(p1, p0));
    const float l = n.Norme();
    return l > 0 ? vscale(n, 1.0f / l) : n;
}

// The prism over the polygon (corners in winding order) along N: inside where, for every edge c
// to c', (N x (c' - c)) . (p - c) is 0 or below.
std::vector<HalfSpace> prism(const CVector& N, const std::vector<CVector>& corners)
{
    std::vector<HalfSpace> v;
    for (size_t i = 0; i < corners.size(); i++) {
        const CVector& c = corners[i];
        const CVector& c2 = corners[(i + 1) % corners.size()];
        CVector s = vcross(N, vsub(c2, c));
        const float l = s.Norme();
        if (!(l > 0)) continue;  // a degenerate edge bounds nothing
        s = vscale(s, 1.0f / l);
        v.push_back({vscale(s, -1.0f), vdot(s, c)});
    }
    return v;
}

bool convex(const std::vector<HalfSpace>& volume, const std::vector<CVector>& corners)
{
    if (volume.size() != corners.size()) return false;
    for (const HalfSpace& h : volume)
        for (const CVector& c : corners)
            if (h.at(c) < -SMALLF) return false;
    return true;
}

CObject3D* cutByFaces(CObject3D* o, CObject3D* cutter, bool quads)
{
    if (!o || !cutter || o->nFaces <= 0) return nullptr;
    std::vector<int> tagged;
    for (int j = 0; j < cutter->nFaces; j++)
        if (cutter->Faces[j].tag == 1) tagged.push_back(j);
    if (tagged.empty()) return nullptr;
    std::vector<char> done((size_t)cutter->nFaces, 0);
    PieceBuilder pieces(o);
    for (int j : tagged) {
        if (done[(size_t)j]) continue;
        done[(size_t)j] = 1;
        const CFace& f = cutter->Faces[j];
        const CVector N = windingNormal(f.p0->Calc, f.p1->Calc, f.p2->Calc);
        std::vector<CVector> corners = {f.p0->Calc, f.p1->Calc, f.p2->Calc};
        std::vector<HalfSpace> volume;
        int edge = -1, corner = -1;
        const int other = quads && tagged.size() == 2 ? QuadPartner(cutter, j, done, edge, corner) : -1;
        if (other >= 0) {
            std::vector<CVector> quad = corners;
            quad.insert(quad.begin() + edge + 1, cutter->Vertices[corner].Calc);
            std::vector<HalfSpace> q = prism(N, quad);
            // A concave quad: the intersection of its sides would lose a part; two prisms.
            if (convex(q, quad)) {
                volume = q;
                done[(size_t)other] = 1;
            }
        }
        if (volume.empty()) volume = prism(N, corners);
        if (volume.size() < 3) continue;  // a face without area stands no prism
        pieces.cut(volume, false);
    }
    return pieces.result();
}

}  // namespace

int QuadPartner(CObject3D* faces, int f, const std::vector<char>& done, int& edge, int& corner)
{
    const CFace& F = faces->Faces[f];
    const CVector N = windingNormal(F.p0->Calc, F.p1->Calc, F.p2->Calc);
    const int v[3] = {F.v0, F.v1, F.v2};
    for (int e = 0; e < 3; e++)
        for (int g = 0; g < faces->nFaces; g++) {
            const CFace& G = faces->Faces[g];
            if (g == f || G.tag != 1 || done[(size_t)g]) continue;
            if (!(vdot(N, windingNormal(G.p0->Calc, G.p1->Calc, G.p2->Calc)) > 1.0f - SMALLF)) continue;
            const int w[3] = {G.v0, G.v1, G.v2};
            for (int k = 0; k < 3; k++)
                if (w[k] == v[(e + 1) % 3] && w[(k + 1) % 3] == v[e]) {
                    edge = e;
                    corner = w[(k + 2) % 3];
                    return g;
                }
        }
    return -1;
}

CObject3D* CutByPlaneSelectedFaces(CObject3D* o, float a, float b, float c, float d)
{
    if (!o || o->nFaces <= 0) return nullptr;
    o->Calculate();
    PieceBuilder pieces(o);
    pieces.cut({{vmake(a, b, c), d}}, true);
    return pieces.result();
}

CObject3D* CutByObjSelectedFaces(CObject3D* o, CObject3D* cutter) { return cutByFaces(o, cutter, true); }

CObject3D* CutByObjSelectedFacesQuad(CObject3D* o, CObject3D* cutter) { return cutByFaces(o, cutter, false); }

float MaxYObj(CObject3D* o)
{
    if (!o || o->nVertices <= 0) return -10000.0f;
    float y = o->Vertices[0].Stok.y;
    for (int i = 1; i < o->nVertices; i++) y = std::fmax(y, o->Vertices[i].Stok.y);
    return y;
}
