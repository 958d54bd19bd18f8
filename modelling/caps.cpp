#include "modelling/caps.h"

#include "core/maths.h"
#include "mesh/edges.h"
#include "mesh/figure.h"
#include "mesh/object3d.h"
#include "mesh/pointhash.h"
#include "mesh/triangularisation.h"
#include "mesh/vecops.h"
#include "modelling/edgetable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// The working copy holds no physics trees: its arrays and itself are all there is to free.
void drop(CObject3D* o)
{
    o->Free();
    delete o;
}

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

std::vector<BorderLoop> ChainBorderLoops(CObject3D* o, const std::vector<BorderEdge>& edges, const std::vector<CVector>& normals)
{
    std::vector<BorderLoop> loops;
    const int ne = (int)edges.size();
    if (ne == 0 || o->nVertices <= 0) return loops;
    // Points within SMALLF of an earlier border point take its number.
    PointHash near;
    near.Build(&o->Vertices[0].Stok, sizeof(CVertex), o->nVertices, SMALLF);
    std::unordered_map<int, int> id;
    std::vector<int> seen, found;
    auto number = [&](int v) {
        auto it = id.find(v);
        if (it != id.end()) return it->second;
        found.clear();
        near.Query(o->Vertices[v].Stok, 0, o->nVertices, found);
        int n = -1;
        for (int u : found) {
            auto jt = id.find(u);
            if (jt != id.end() && vdist2(o->Vertices[u].Stok, o->Vertices[v].Stok) <= SMALLF * SMALLF) {
                n = jt->second;
                break;
            }
        }
        if (n < 0) n = (int)id.size();
        id.emplace(v, n);
        return n;
    };
    std::vector<int> from((size_t)ne), to((size_t)ne);
    std::unordered_map<int, std::vector<int>> leaving;
    for (int e = 0; e < ne; e++) {
        from[(size_t)e] = number(edges[(size_t)e].a);
        to[(size_t)e] = number(edges[(size_t)e].b);
        leaving[from[(size_t)e]].push_back(e);
    }
    auto dir = [&](int e) { return vsub(o->Vertices[edges[(size_t)e].b].Stok, o->Vertices[edges[(size_t)e].a].Stok); };
    // The clockwise turn from the way back along edge `in` to edge `out`, seen along the normal:
    // the edge that turns least keeps the enclosed side on its left.
    auto turn = [&](int in, int out) {
        const CVector& nrm = normals.size() == edges.size() ? normals[(size_t)in] : normals[0];
        const CVector back = vscale(dir(in), -1.0f), d = dir(out);
        const double x = vdot(back, d), y = vdot(nrm, vcross(back, d));
        double ccw = std::atan2(y, x);
        if (ccw <= 0) ccw += 2 * 3.14159265358979;
        return 2 * 3.14159265358979 - ccw;
    };
    std::vector<unsigned char> used((size_t)ne, 0);
    std::vector<int> chain, cands;
    for (int e0 = 0; e0 < ne; e0++) {
        if (used[(size_t)e0]) continue;
        used[(size_t)e0] = 1;
        chain.assign(1, e0);
        bool closed = false;
        for (int cur = e0, steps = 0; steps < ne; steps++) {
            const int at = to[(size_t)cur];
            // Back at its start: the loop closes there, and edges still leaving that point make
            // loops of their own (a loop touching itself at a point becomes two that touch).
            if (at == from[(size_t)e0]) {
                closed = true;
                break;
            }
            cands.clear();
            for (int c : leaving[at])
                if (!used[(size_t)c]) cands.push_back(c);
            if (cands.empty()) break;
            int pick = cands[0];
            if (cands.size() > 1) {
                double best = 1e300;
                for (int c : cands) {
                    const double t = turn(cur, c);
                    if (t < best) {
                        best = t;
                        pick = c;
                    }
                }
            }
            used[(size_t)pick] = 1;
            chain.push_back(pick);
            cur = pick;
        }
        if (!closed || chain.size() < 2) continue;
        BorderLoop loop;
        loop.texture = edges[(size_t)e0].texture;
        loop.simple = true;
        seen.clear();
        for (int e : chain) {
            loop.points.push_back(edges[(size_t)e].a);
            seen.push_back(from[(size_t)e]);
        }
        std::sort(seen.begin(), seen.end());
        loop.simple = std::adjacent_find(seen.begin(), seen.end()) == seen.end();
        loops.push_back(std::move(loop));
    }
    return loops;
}

namespace {

// Loop points in the plane of a normal, for areas and containment.
struct Flat {
    CVector u, v;
    explicit Flat(const CVector& n)
    {
        const CVector a = std::fabs(n.x) < 0.6f ? vmake(1, 0, 0) : vmake(0, 1, 0);
        u = vdirection(vcross(n, a));
        v = vcross(n, u);
    }
    double x(const CVector& p) const { return (double)vdot(u, p); }
    double y(const CVector& p) const { return (double)vdot(v, p); }
};

// Twice the area a loop encloses, positive when it turns counter-clockwise seen along the normal.
double loopArea(CObject3D* o, const Flat& f, const std::vector<int>& pts)
{
    double s = 0;
    for (size_t k = 0; k < pts.size(); k++) {
        const CVector &a = o->Vertices[pts[k]].Stok, &b = o->Vertices[pts[(k + 1) % pts.size()]].Stok;
        s += f.x(a) * f.y(b) - f.x(b) * f.y(a);
    }
    return s;
}

// Whether point p lies inside the loop (crossing count).
bool insideLoop(CObject3D* o, const Flat& f, const std::vector<int>& pts, const CVector& p)
{
    const double px = f.x(p), py = f.y(p);
    bool in = false;
    for (size_t k = 0, m = pts.size() - 1; k < pts.size(); m = k++) {
        const CVector &a = o->Vertices[pts[k]].Stok, &b = o->Vertices[pts[m]].Stok;
        const double ax = f.x(a), ay = f.y(a), bx = f.x(b), by = f.y(b);
        if ((ay > py) != (by > py) && px < (bx - ax) * (py - ay) / (by - ay) + ax) in = !in;
    }
    return in;
}

}  // namespace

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
    // The border: edges between section vertices that no face runs back along, points compared
    // by exact position (the cuts give the faces on both sides of an edge the same points; a
    // match within a tolerance took section edges that pass near other points for closed).
    const DirectedEdgeFaces across(D, positionIds(D));
    std::vector<BorderEdge> border;
    for (int j = 0; j < D->nFaces; j++) {
        const CFace& f = D->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            const int a = v[k], b = v[(k + 1) % 3];
            if (D->Vertices[a].tag2 != 0 && D->Vertices[b].tag2 != 0 && across.name(a) != across.name(b) &&
                across.across(D, j, k) < 0)
                border.push_back({a, b, f.nT});
        }
    }
    // The border's normal: the outer outlines turn counter-clockwise round it.
    CVector c = vmake(0, 0, 0), nb = vmake(0, 0, 0);
    for (const BorderEdge& e : border) vaccum(c, D->Vertices[e.a].Stok);
    if (!border.empty()) c = vscale(c, 1.0f / (float)border.size());
    for (const BorderEdge& e : border) vaccum(nb, vcross(vsub(D->Vertices[e.a].Stok, c), vsub(D->Vertices[e.b].Stok, c)));
    if (border.empty() || !(vdot(nb, nb) > 0)) {
        drop(D);
        return nullptr;
    }
    nb = vdirection(nb);
    std::vector<BorderLoop> loops = ChainBorderLoops(D, border, {nb});
    const Flat flat(nb);
    std::vector<double> area;
    for (const BorderLoop& l : loops) area.push_back(loopArea(D, flat, l.points));
    // Loops enclosing no area (where the section doubles back on itself along a sliver of the
    // mesh) are closed by a fan of flat faces of their own: as holes they would leave their
    // outline no region to triangulate.
    double largest = 0;
    for (double a : area) largest = std::max(largest, std::fabs(a));
    std::vector<size_t> outers, flats;
    for (size_t i = 0; i < loops.size(); i++) {
        if (std::fabs(area[i]) <= 1e-10 * largest) flats.push_back(i);
        else if (area[i] > 0) outers.push_back(i);
    }
    std::stable_sort(outers.begin(), outers.end(), [&](size_t a, size_t b) { return area[a] > area[b]; });
    // Each hole with the smallest outer outline around most of its points.
    std::vector<std::vector<size_t>> holes(loops.size());
    for (size_t h = 0; h < loops.size(); h++) {
        if (!(area[h] < 0) || std::fabs(area[h]) <= 1e-10 * largest) continue;
        for (size_t k = outers.size(); k-- > 0;) {
            const size_t i = outers[k];
            if (area[i] < -area[h]) continue;
            int in = 0;
            for (int p : loops[h].points) in += insideLoop(D, flat, loops[i].points, D->Vertices[p].Stok) ? 1 : -1;
            if (in > 0) {
                holes[i].push_back(h);
                break;
            }
        }
    }
    // Zeroed output records, grown before each outline to what its triangulation may write.
    std::vector<CVertex> outV(64);
    std::vector<CShortFace> outF(64);
    std::memset(static_cast<void*>(outV.data()), 0, outV.size() * sizeof(CVertex));
    std::memset(static_cast<void*>(outF.data()), 0, outF.size() * sizeof(CShortFace));
    int nv = 0, nf = 0;
    const CVector N = vscale(nb, -1.0f);
    for (size_t i : outers) {
        CList<CFigure> list;
        int points = 0;
        CFigure* f = list.InsertLast();
        for (int p : loops[i].points) f->List.Add(p);
        points += (int)loops[i].points.size();
        for (size_t h : holes[i]) {
            CFigure* g = list.InsertLast();
            for (int p : loops[h].points) g->List.Add(p);
            points += (int)loops[h].points.size() + 2;
        }
        // The triangulation writes at most one vertex per outline point and a face per point and
        // bridge end: room for twice that.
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
        OPTIMIZE_FORDEGEN = 0;
        const int nv0 = nv, nf0 = nf;
        if (!TriangularisationChecked(D->Vertices, &list, N, outV.data(), outF.data(), &nv, &nf, loops[i].texture, 0, nl,
                                      (unsigned char)0, 1)) {
            // What a failed triangulation wrote is not kept: that outline stays open.
            nv = nv0;
            nf = nf0;
        }
        list.Free();
        nl++;
    }
    for (size_t i : flats) {
        const std::vector<int>& pts = loops[i].points;
        const size_t need = (size_t)std::max(nv, nf) + pts.size() + 3;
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
        const int first = nv;
        for (int p : pts) outV[(size_t)nv++] = D->Vertices[p];
        for (size_t k = 1; k + 1 < pts.size(); k++) {
            CShortFace& f = outF[(size_t)nf++];
            f.v0 = first;
            f.v1 = first + (int)k;
            f.v2 = first + (int)k + 1;
            f.nT = (short)loops[i].texture;
            f.nL = nl;
        }
    }
    drop(D);
    if (nv == 0) return nullptr;
    return CapFromTriangles(outV.data(), nv, outF.data(), nf);
}

CObject3D* CapFromTriangles(const CVertex* outV, int nv, const CShortFace* outF, int nf)
{
    CObject3D* cap = new CObject3D;
    cap->Init(nv, nf);
    for (int i = 0; i < nv; i++) {
        CVertex& v = cap->Vertices[i];
        v = outV[i];
        v.Calc = v.Stok;
        v.tag = 0;
        v.tag2 = 1;
    }
    for (int j = 0; j < nf; j++) {
        const CShortFace& s = outF[j];
        CFace& f = cap->Faces[j];
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        f.Init(s.v0, s.v2, s.v1);
        f.nT = s.nT;
        f.nL = s.nL;
        f.tag2 = 1;
    }
    cap->SetFaces();
    cap->CalculateNormals(-1);
    return cap;
}

void ResetTriangularisationCount() { count_number_of_triangularisation = 0; }
