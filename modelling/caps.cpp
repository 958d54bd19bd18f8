#include "modelling/caps.h"

#include "core/maths.h"
#include "mesh/edges.h"
#include "mesh/figure.h"
#include "mesh/object3d.h"
#include "mesh/triangularisation.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

CVector unit(CVector v)
{
    const float l = std::sqrt(vdot(v, v));
    if (l > 0) v.Init(v.x / l, v.y / l, v.z / l);
    return v;
}

// The working copy holds no physics trees: its arrays and itself are all there is to free.
void drop(CObject3D* o)
{
    o->Free();
    delete o;
}

struct Outline {
    CFigure* figure;
    CVector c, n;
    float r;
    bool used;
};

// The border walk's next edge: among the unmarked edges, the one whose start has the smallest
// squared distance to P below 100000, the first in list order among equals. A hashed grid of
// cells about one edge long over the finite starts answers from the rings of cells around P once
// no unseen start can come closer; past a few rings (a gap in the border) the whole list is
// scanned, as a plain walk does at every step.
class StartGrid {
public:
    StartGrid(CObject3D* o, _EdgeListD& e) : o(o), e(e)
    {
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300}, length = 0;
        int n = 0;
        for (int i = 0; i < e.nList; i++) {
            const CVector &a = o->Vertices[e.List[i].a].Stok, &b = o->Vertices[e.List[i].b].Stok;
            if (!finite(a) || !finite(b)) continue;
            const double c[3] = {a.x, a.y, a.z};
            for (int k = 0; k < 3; k++) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
            length += std::sqrt((double)vdist2(a, b));
            n++;
        }
        if (n == 0) return;
        double span = 0;
        for (int k = 0; k < 3; k++) {
            origin[k] = lo[k];
            span = std::max(span, hi[k] - lo[k]);
        }
        cell = std::max(length / n, span * 1e-9);
        if (!(cell > 0) || !std::isfinite(cell)) return;
        usable = true;
        cells.reserve((size_t)n);
        for (int i = 0; i < e.nList; i++) {
            const CVector& a = o->Vertices[e.List[i].a].Stok;
            if (!finite(a)) continue;
            int64_t c[3];
            double m;
            coords(a, c, m);
            cells[key(c[0], c[1], c[2])].push_back(i);
        }
    }

    int nearest(const CVector& P) const
    {
        if (!usable || !finite(P)) return scan(P);
        int64_t c[3];
        double m;
        coords(P, c, m);
        int best = -1;
        float bestD = 100000.0f;
        for (int64_t r = 0; r <= 3; r++) {
            for (int64_t dz = -r; dz <= r; dz++)
                for (int64_t dy = -r; dy <= r; dy++)
                    for (int64_t dx = -r; dx <= r; dx++) {
                        if (std::max({std::llabs(dx), std::llabs(dy), std::llabs(dz)}) != r) continue;
                        auto it = cells.find(key(c[0] + dx, c[1] + dy, c[2] + dz));
                        if (it == cells.end()) continue;
                        for (int i : it->second) {
                            if (e.List[i].mark != 0) continue;
                            CVector d = vsub(o->Vertices[e.List[i].a].Stok, P);
                            const float dd = vdot(d, d);
                            if (dd < bestD || (best >= 0 && dd == bestD && i < best)) {
                                bestD = dd;
                                best = i;
                            }
                        }
                    }
            // Every start outside these rings lies at least this far from P.
            const double bound = (double)r * cell + m;
            if (0.999 * bound * bound > (double)bestD) return best;
        }
        return scan(P);
    }

private:
    static bool finite(const CVector& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

    static uint64_t key(int64_t x, int64_t y, int64_t z)
    {
        return (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^ (uint64_t)z * 0x165667B19E3779F9ull;
    }

    // Cell of p and the distance from p to the nearest side of that cell.
    void coords(const CVector& p, int64_t c[3], double& m) const
    {
        const double x[3] = {p.x, p.y, p.z};
        m = cell;
        for (int k = 0; k < 3; k++) {
            const double u = (x[k] - origin[k]) / cell, f = std::floor(u);
            c[k] = (int64_t)f;
            m = std::min(m, std::min(u - f, f + 1 - u) * cell);
        }
    }

    int scan(const CVector& P) const
    {
        int best = -1;
        float bestD = 100000.0f;
        for (int i = 0; i < e.nList; i++) {
            if (e.List[i].mark != 0) continue;
            CVector d = vsub(o->Vertices[e.List[i].a].Stok, P);
            const float dd = vdot(d, d);
            if (dd < bestD) {
                bestD = dd;
                best = i;
            }
        }
        return best;
    }

    CObject3D* o;
    _EdgeListD& e;
    bool usable = false;
    double cell = 1;
    double origin[3] = {0, 0, 0};
    std::unordered_map<uint64_t, std::vector<int>> cells;
};

}  // namespace

CFigure* GetFigureFromSelected(CObject3D* o, _EdgeListD& e)
{
    int s = -1;
    for (int i = 0; i < e.nList && s < 0; i++)
        if (e.List[i].mark == 0) s = i;
    if (s < 0) return nullptr;
    const StartGrid starts(o, e);
    CFigure* fig = new CFigure;
    fig->List.Add(e.List[s].a);
    e.List[s].mark = 1;
    int cur = s;
    bool closed = false, first = true;
    for (;;) {
        const int best = starts.nearest(o->Vertices[e.List[cur].b].Stok);
        if (first) {
            // The walk may come back to its first edge once it has left it.
            e.List[s].mark = 0;
            first = false;
        }
        if (best == s) {
            closed = true;
            break;
        }
        if (best < 0) break;
        e.List[best].mark = 1;
        fig->List.Add(e.List[best].a);
        cur = best;
    }
    e.List[s].mark = 1;
    fig->Extra = e.List[s].nt;
    if (!closed) {
        fig->Free();
        delete fig;
        return nullptr;
    }
    return fig;
}

CObject3D* AddCloseObjectSelectedVertex(CObject3D* part, int nl)
{
    CObject3D* D = part->Duplicate2();
    if (D->nVertices <= 0) {
        drop(D);
        return nullptr;
    }
    int marked = 0;
    for (int i = 0; i < D->nVertices; i++) marked += D->Vertices[i].tag2 != 0;
    if (marked < 3) {
        drop(D);
        return nullptr;
    }
    _EdgeListD edges;
    edges.Init(3 * D->nFaces);
    // Zeroed output records, grown before each outline to what its triangulation may write.
    std::vector<CVertex> outV(64);
    std::vector<CShortFace> outF(64);
    std::memset(static_cast<void*>(outV.data()), 0, outV.size() * sizeof(CVertex));
    std::memset(static_cast<void*>(outF.data()), 0, outF.size() * sizeof(CShortFace));
    int nv = 0, nf = 0;
    D->SetF012Near();
    for (int i = 0; i < D->nVertices; i++) D->Vertices[i].Calc = D->Vertices[i].Stok;
    for (int j = 0; j < D->nFaces; j++) {
        const CFace& f = D->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        const int nb[3] = {f.f01, f.f12, f.f20};
        for (int k = 0; k < 3; k++) {
            const int a = v[k], b = v[(k + 1) % 3];
            CVector d = vsub(D->Vertices[b].Stok, D->Vertices[a].Stok);
            // Edges longer than SMALLF: a squared length compared with SMALLF itself would drop
            // every section edge shorter than 0.003 and leave fine meshes uncut.
            if (vdot(d, d) > SMALLF * SMALLF && nb[k] < 0 && D->Vertices[a].tag2 != 0 && D->Vertices[b].tag2 != 0)
                edges.AddEdgeNT(a, b, f.nT);
        }
    }
    if (edges.nList == 0) {
        edges.Free();
        drop(D);
        return nullptr;
    }
    std::vector<Outline> outlines;
    for (CFigure* f; (f = GetFigureFromSelected(D, edges)) != nullptr;) outlines.push_back({f, {}, {}, 0, false});
    for (Outline& o : outlines) {
        CFigure* f = o.figure;
        if (f->List.count < 2) continue;
        CVector c;
        c.Init(0, 0, 0);
        for (CElement<int>* e = f->List.first; e; e = e->next) {
            const CVector& p = D->Vertices[e->data].Stok;
            c.Init(c.x + p.x, c.y + p.y, c.z + p.z);
        }
        c.Init(c.x / f->List.count, c.y / f->List.count, c.z / f->List.count);
        const CVector &p0 = D->Vertices[f->List.first->data].Stok, &p1 = D->Vertices[f->List.first->next->data].Stok;
        CVector n = unit(vcross(vsub(p0, c), vsub(p1, c)));
        CFigure hull;
        hull.Copy(f);
        hull.ConvexHull(D->Vertices, n);
        if (hull.List.count >= 2) {
            const CVector &h0 = D->Vertices[hull.List.first->data].Stok, &h1 = D->Vertices[hull.List.first->next->data].Stok;
            n = unit(vcross(vsub(h0, c), vsub(h1, c)));
        }
        hull.Free();
        float r = 0;
        for (CElement<int>* e = f->List.first; e; e = e->next) r = std::fmax(r, std::sqrt(vdot(vsub(D->Vertices[e->data].Stok, c), vsub(D->Vertices[e->data].Stok, c))));
        o.c = c;
        o.n = n;
        o.r = r;
    }
    for (size_t i = 0; i < outlines.size(); i++)
        for (size_t j = i + 1; j < outlines.size(); j++)
            if (outlines[j].r > outlines[i].r) std::swap(outlines[i], outlines[j]);
    for (size_t i = 0; i < outlines.size(); i++) {
        Outline& oi = outlines[i];
        if (oi.used) continue;
        oi.used = true;
        std::vector<size_t> holes;
        for (size_t j = 0; j < outlines.size(); j++) {
            Outline& oj = outlines[j];
            if (oj.used) continue;
            const CVector d = vsub(oj.c, oi.c);
            const float L = std::sqrt(vdot(d, d));
            CVector u = d;
            if (L > 0) u.Init(d.x / L, d.y / L, d.z / L);
            else u.Init(1, 0, 0);  // the same centre: the unit vector of no offset counts as length 1
            if (std::sqrt(vdot(u, u)) * (oj.r + L) < oi.r && vdot(oi.n, oj.n) < 0) {
                oj.used = true;
                holes.push_back(j);
            }
        }
        OPTIMIZE_FORDEGEN = 0;
        CVector N;
        N.Init(-oi.n.x, -oi.n.y, -oi.n.z);
        const int t = oi.figure->Extra;
        // The triangulation writes at most one vertex per outline point and a face per point and
        // bridge end: room for twice that.
        int points = oi.figure->List.count;
        for (size_t h : holes) points += outlines[h].figure->List.count + 2;
        const size_t need = (size_t)std::max(nv, nf) + 2 * (size_t)points + 3;
        if (outV.size() < need) {
            const size_t old = outV.size(), size = std::max(need, 2 * old);
            outV.resize(size);
            std::memset(static_cast<void*>(outV.data() + old), 0, (size - old) * sizeof(CVertex));
        }
        if (outF.size() < need) {
            const size_t old = outF.size(), size = std::max(need, 2 * old);
            outF.resize(size);
            std::memset(static_cast<void*>(outF.data() + old), 0, (size - old) * sizeof(CShortFace));
        }
        if (holes.empty()) {
            TriangularisationSimple(D->Vertices, oi.figure, N, outV.data(), outF.data(), &nv, &nf, t, 0, nl, (unsigned char)0, 1);
        } else {
            CList<CFigure> list;
            list.InsertLast()->Copy(oi.figure);
            for (size_t h : holes) list.InsertLast()->Copy(outlines[h].figure);
            Triangularisation2(D->Vertices, &list, N, outV.data(), outF.data(), &nv, &nf, t, 0, nl, 0, 0, 1);
            list.Free();
        }
        nl++;
    }
    for (Outline& o : outlines) {
        o.figure->Free();
        delete o.figure;
    }
    edges.Free();
    drop(D);
    if (nv == 0) return nullptr;
    CObject3D* cap = new CObject3D;
    cap->Init(nv, nf);
    for (int i = 0; i < nv; i++) {
        CVertex& v = cap->Vertices[i];
        v = outV[(size_t)i];
        v.Calc = v.Stok;
        v.Map.Init(0, 0);
        v.tag = 0;
        v.tag2 = 1;
    }
    for (int j = 0; j < nf; j++) {
        const CShortFace& s = outF[(size_t)j];
        CFace& f = cap->Faces[j];
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        f.Init(s.v0, s.v2, s.v1);
        f.nT = s.nT;
        f.nL = s.nL;
        f.tag = 0;
        f.tag2 = 1;
        f.Flag = 0;
    }
    cap->SetFaces();
    cap->CalculateNormals(-1);
    return cap;
}

void ResetTriangularisationCount() { count_number_of_triangularisation = 0; }
