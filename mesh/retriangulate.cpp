// Coplanar re-triangulation: every connected flat region of a mesh is replaced by a fresh
// triangulation of its outline. The source keeps its geometry (its scratch fields change); the
// result is a new object.
//
// The output grows as regions are added (the triangulation itself writes through raw arrays, so
// room for a region's worst case is made before each call), and a region whose triangulation
// fails keeps its own faces in the plain variant instead of being passed on as a success.
//
// A triangulation that answers true is checked (TriangulationCheck) before it replaces its region:
// holes it could not join and outlines cut short by the trace otherwise vanished from the result
// and opened the mesh; and a region that is only nearly flat keeps its faces. In the tag variants
// a refused region keeps its own faces too (one region refused the whole mesh before), and the
// regions around it keep the points of its outline.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "mesh/figure.h"
#include "mesh/floodfill.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/pointhash.h"
#include "mesh/positionnumbers.h"
#include "mesh/rebuildsettings.h"
#include "mesh/vecops.h"
#include "mesh/triangularisation.h"

namespace {

enum class Variant { Plain, Tag, Preserve };

// v made n records long, the new ones zeros. With `stop`, into an array asked for large pages, a
// piece of about 4 MB at a time, asking before each: false once it said so, v then as it was (the
// pieces made so far freed behind the return).
// The output of a mesh whose regions are single faces grows to three points a face, and one
// reallocation of it copied a gigabyte with no chance to ask.
template <class T>
bool grown(std::vector<T>& v, size_t n, bool (*stop)())
{
    if (!stop) {
        v.resize(n);
        return true;
    }
    const size_t piece = std::max<size_t>(1, ((size_t)4 << 20) / sizeof(T));
    std::vector<T> w;
    ReserveLarge(w, n);
    for (size_t i = 0; i < n; i += piece) {
        if (stop()) {
            FreeLargeLater(w);
            return false;
        }
        const size_t e = std::min(n, i + piece);
        if (i < v.size()) w.insert(w.end(), v.begin() + (std::ptrdiff_t)i, v.begin() + (std::ptrdiff_t)std::min(e, v.size()));
        w.resize(e);
    }
    v.swap(w);
    return true;
}

struct Output {
    std::vector<CVertex> V;
    std::vector<CShortFace> F;
    int nv = 0, nf = 0;
    // Set while a stop may end the run: the arrays (up to gigabytes, three points a face on a
    // mesh whose regions are single faces) are then freed behind the return.
    bool freedLater = false;

    Output() = default;
    Output(Output&&) = default;
    Output& operator=(Output&&) = default;
    ~Output()
    {
        if (!freedLater) return;
        FreeLargeLater(V);
        FreeLargeLater(F);
    }

    // Room for a region of at most `points` outline points and `outlines` outlines: one vertex
    // per point, and (merged length - 2) faces where every hole adds two points. New slots hold
    // zeros: the record fields the triangulation does not write stay 0. False once `stop` said
    // so while the room grew.
    bool reserveFor(int points, int outlines, bool (*stop)() = nullptr)
    {
        size_t needV = (size_t)nv + points + 3;
        size_t needF = (size_t)nf + points + 2 * outlines + 3;
        return room(V, needV, stop) && room(F, needF, stop);
    }

private:
    // Within the capacity reserved beforehand the array grows to what is needed, in place (only
    // the new records' pages are made); past it, to twice its size.
    template <class T>
    static bool room(std::vector<T>& v, size_t need, bool (*stop)())
    {
        if (v.size() >= need) return true;
        if (need <= v.capacity()) {
            v.resize(need);
            return true;
        }
        return grown(v, need > 2 * v.size() ? need : 2 * v.size(), stop);
    }
};

void zeroFill(std::vector<CVertex>& v, size_t from)
{
    if (v.size() > from) std::memset(static_cast<void*>(&v[from]), 0, (v.size() - from) * sizeof(CVertex));
}

void copyOutVertex(CVertex& d, const CVertex& s)
{
    d.Stok = s.Stok;
    d.Calc = s.Calc;
    d.Norm = s.Norm;
    d.Map = s.Map;
    d.Diffuse = s.Diffuse;
    std::memcpy(d.Index, s.Index, sizeof d.Index);
    d.tag2 = s.tag2;
}

// Drops the triangles of [nf0, out.nf) with two corners at one point, and then the points of
// [nv0, out.nv) that no triangle uses any more. Where an outline passes one point twice (a pinch,
// a hole touching the outline) the triangulation joins the two copies of that point by faces of
// no area: their edges cancel out by position, so the region's outline and area stay without
// them, but a later weld made them faces of two corners on one vertex.
void dropPinchFaces(Output& out, int nv0, int nf0)
{
    auto same = [](const CVector& a, const CVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    int nf = nf0;
    for (int j = nf0; j < out.nf; j++) {
        const CShortFace& f = out.F[(size_t)j];
        const CVector &a = out.V[(size_t)f.v0].Stok, &b = out.V[(size_t)f.v1].Stok, &c = out.V[(size_t)f.v2].Stok;
        if (same(a, b) || same(b, c) || same(a, c)) continue;
        out.F[(size_t)nf++] = f;
    }
    if (nf == out.nf) return;
    std::memset(static_cast<void*>(&out.F[(size_t)nf]), 0, (size_t)(out.nf - nf) * sizeof(CShortFace));
    out.nf = nf;
    thread_local std::vector<int> at;
    at.assign((size_t)(out.nv - nv0), -1);
    for (int j = nf0; j < out.nf; j++)
        for (int v : {out.F[(size_t)j].v0, out.F[(size_t)j].v1, out.F[(size_t)j].v2}) at[(size_t)(v - nv0)] = 0;
    int nv = nv0;
    for (int i = nv0; i < out.nv; i++) {
        if (at[(size_t)(i - nv0)] < 0) continue;
        at[(size_t)(i - nv0)] = nv;
        if (nv != i) out.V[(size_t)nv] = out.V[(size_t)i];
        nv++;
    }
    std::memset(static_cast<void*>(&out.V[(size_t)nv]), 0, (size_t)(out.nv - nv) * sizeof(CVertex));
    out.nv = nv;
    for (int j = nf0; j < out.nf; j++)
        for (int* v : {&out.F[(size_t)j].v0, &out.F[(size_t)j].v1, &out.F[(size_t)j].v2}) *v = at[(size_t)(*v - nv0)];
}

// Writes the faces of a region as they are (each vertex once) when its triangulation failed.
// The vertex map is kept between calls, all -1 again after each, rather than made for every
// region: on a mesh of many small regions that fill was the whole run, growing as regions x vertices.
// False once `stop` said so while the output grew, nothing written.
bool keepRegion(CObject3D* obj, const std::vector<int>& faces, Output& out, int tag, bool (*stop)() = nullptr)
{
    thread_local std::vector<int> map;
    if (map.size() < (size_t)obj->nVertices) map.resize((size_t)obj->nVertices, -1);
    if (!out.reserveFor((int)faces.size() * 3, 0, stop)) return false;
    for (int k : faces) {
        const CFace& f = obj->Faces[k];
        int idx[3] = {f.v0, f.v1, f.v2};
        for (int c = 0; c < 3; c++)
            if (map[idx[c]] < 0) {
                copyOutVertex(out.V[out.nv], obj->Vertices[idx[c]]);
                map[idx[c]] = out.nv++;
            }
        CShortFace& s = out.F[out.nf++];
        std::memset(&s, 0, sizeof s);
        s.v0 = map[f.v0];
        s.v1 = map[f.v1];
        s.v2 = map[f.v2];
        s.nT = f.nT;
        s.nT2 = f.nT2;
        s.nL = f.nL;
        s.nLV = f.nLV;
        s.tag = (short)tag;
        s.flag = f.ref;
    }
    for (int k : faces) {
        const CFace& f = obj->Faces[k];
        map[f.v0] = map[f.v1] = map[f.v2] = -1;
    }
    return true;
}

// Directed edges of o without a face running back along them, vertices compared by position:
// each pair of points counts the edges one way less those the other way, and every edge left
// over is open. An open-addressed table of the points and the edges filed by point rather than
// sorts: the lighting code counts a whole mesh twice per shadow tree.
int openByPosition(const CObject3D* o)
{
    const int nv = o->nVertices > 0 ? o->nVertices : 0;
    std::vector<int> id;
    const int ids = PositionNumbers(nv, [o](int i) -> const CVector& { return o->Vertices[i].Stok; }, id);
    // Per unordered pair of points: edges low to high less edges high to low. Each edge is filed
    // under its lower point (twice the higher point's number, plus 1 from low to high), and each
    // point's few are summed by pair in two arrays over the points: four bytes an edge, where a
    // table of pairs took sixteen bytes a slot at a quarter full, read at random.
    const int nf = o->nFaces > 0 ? o->nFaces : 0;
    std::vector<size_t> start((size_t)ids + 2, 0);
    auto edgesOf = [&](auto&& file) {
        for (int j = 0; j < nf; j++) {
            const CFace& f = o->Faces[j];
            const int v[3] = {id[(size_t)f.v0], id[(size_t)f.v1], id[(size_t)f.v2]};
            for (int k = 0; k < 3; k++) {
                const int a = v[k], b = v[(k + 1) % 3];
                if (a != b) file(a, b);
            }
        }
    };
    edgesOf([&](int a, int b) { start[(size_t)std::min(a, b) + 2]++; });
    for (size_t i = 2; i < start.size(); i++) start[i] += start[i - 1];
    // start[p + 1] is point p's cursor while filing, and the end of its edges after.
    std::vector<uint32_t> ends(start.back());
    edgesOf([&](int a, int b) {
        const int lo = std::min(a, b), hi = std::max(a, b);
        ends[start[(size_t)lo + 1]++] = 2 * (uint32_t)hi + (a < b ? 1u : 0u);
    });
    std::vector<int> at((size_t)ids, -1), balance((size_t)ids, 0);
    int open = 0;
    for (int p = 0; p < ids; p++) {
        const uint32_t* const first = ends.data() + start[(size_t)p];
        const uint32_t* const last = ends.data() + start[(size_t)p + 1];
        for (const uint32_t* e = first; e < last; e++) {
            const uint32_t hi = *e >> 1;
            if (at[hi] != p) {
                at[hi] = p;
                balance[hi] = 0;
            }
            balance[hi] += (*e & 1) ? 1 : -1;
        }
        for (const uint32_t* e = first; e < last; e++) {
            const uint32_t hi = *e >> 1;
            if (at[hi] != p) continue;
            at[hi] = -1;  // each pair once
            open += balance[hi] < 0 ? -balance[hi] : balance[hi];
        }
    }
    return open;
}

int pointsOf(CList<CFigure>& list, int& outlines)
{
    int n = 0;
    outlines = 0;
    for (CElement<CFigure>* e = list.first; e; e = e->next) {
        n += e->data.List.count;
        outlines++;
    }
    return n;
}

CVector unitTo(const CVector& from, const CVector& to)
{
    CVector d = vsub(to, from);
    float l2 = vdot(d, d);
    return l2 > 0.0f ? vscale(d, 1.0f / std::sqrt(l2)) : d;
}

CVector unitOf(const CVector& d)
{
    float l2 = vdot(d, d);
    return l2 > 0.0f ? vscale(d, 1.0f / std::sqrt(l2)) : d;
}

// Branching trace of the tag variants: at a vertex with several open edges, the edge that
// turns least (smallest angle from the way back) is followed.
void traceBranching(CObject3D* obj, _EdgeListD& E, const CVector& N, CList<CFigure>& list)
{
    const float sm = SMALLF;
    const float pi = 3.14159265f;
    // Kept per thread between regions, as the vectors of triangulateRegion.
    static thread_local std::vector<int> chain, cands, from;
    // The open edges by their first end, each vertex's in the list's order: the first unmarked
    // edge leaving a vertex without a search of the whole list at every step (an outline of
    // thousands of points, a floor around a detailed mesh's shadow, took minutes).
    from.clear();
    for (int i = 0; i < E.nList; i++) from.push_back(i);
    std::sort(from.begin(), from.end(), [&](int x, int y) { return E.List[x].a != E.List[y].a ? E.List[x].a < E.List[y].a : x < y; });
    auto next = [&](int v) {
        auto k = std::lower_bound(from.begin(), from.end(), v, [&](int x, int w) { return E.List[x].a < w; });
        for (; k != from.end() && E.List[*k].a == v; ++k)
            if (E.List[*k].mark == 0) return *k;
        return -1;
    };
    // Marks only go on between outlines, so the next start is never before the last.
    int first = 0;
    for (;;) {
        int s = -1;
        for (; first < E.nList && s < 0; first++)
            if (E.List[first].mark == 0) s = first;
        if (s < 0) break;
        chain.clear();
        chain.push_back(E.List[s].a);
        E.List[s].mark = 1;
        int e = next(E.List[s].b);
        E.List[s].mark = 0;
        while (e != -1 && e != s) {
            E.List[e].mark = 1;
            chain.push_back(E.List[e].a);
            cands.clear();
            for (int c = next(E.List[e].b); c != -1; c = next(E.List[e].b)) {
                E.List[c].mark = 1;
                cands.push_back(c);
            }
            if (cands.empty()) {
                E.List[s].mark = 1;
                e = -1;
                break;
            }
            for (int c : cands) E.List[c].mark = 0;
            if (cands.size() == 1) {
                e = cands[0];
                continue;
            }
            const CVector& A = obj->Vertices[E.List[e].a].Stok;
            const CVector& B = obj->Vertices[E.List[e].b].Stok;
            CVector d0 = unitTo(B, A);
            CVector p0 = unitOf(vcross(d0, N));
            float best = 2.0f * pi;
            int choice = cands[0];
            for (int c : cands) {
                CVector d = unitTo(B, obj->Vertices[E.List[c].b].Stok);
                CVector p = unitOf(vcross(d, N));
                float q = vdot(d, d0), sv = vdot(p, p0);
                float ang;
                if (q <= sm && q >= -sm) ang = sv > 0.0f ? pi / 2 : 3 * pi / 2;
                else if (q > sm) {
                    ang = std::atan(sv / q);
                    // A negative angle becomes 2pi - angle, beyond 2pi: such turns lose to any other.
                    if (ang < 0.0f) ang = 2 * pi - ang;
                } else
                    ang = pi - std::atan(-sv / q);
                if (ang < best) {
                    best = ang;
                    choice = c;
                }
            }
            e = choice;
        }
        E.List[s].mark = 1;
        if (e == s) {
            CFigure* f = list.InsertLast();
            for (int v : chain) f->List.Add(v);
        }
    }
}

// Directed edges of o (vertices compared by position) that another edge runs along the same way:
// each beyond the first of its pair of points counts. A face written twice, or a face and a
// triangle of another region over it turned the other way, meet an edge so.
int repeatedByPosition(const CObject3D* o)
{
    const int nv = o->nVertices > 0 ? o->nVertices : 0;
    std::vector<int> id;
    PositionNumbers(nv, [o](int i) -> const CVector& { return o->Vertices[i].Stok; }, id);
    std::vector<uint64_t> edges;
    edges.reserve(3 * (size_t)(o->nFaces > 0 ? o->nFaces : 0));
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {id[(size_t)f.v0], id[(size_t)f.v1], id[(size_t)f.v2]};
        for (int k = 0; k < 3; k++)
            if (v[k] != v[(k + 1) % 3]) edges.push_back((uint64_t)(uint32_t)v[k] << 32 | (uint32_t)v[(k + 1) % 3]);
    }
    std::sort(edges.begin(), edges.end());
    int repeated = 0;
    for (size_t i = 1; i < edges.size(); i++) repeated += edges[i] == edges[i - 1];
    return repeated;
}

// The new object of the output; with `stop`, asked every 65,536 records: null once it said so,
// nothing kept (its records, gigabytes on a mesh of millions of single-face regions, freed behind
// the return: freeing them took 600 ms of a cancel on a machine short of memory).
CObject3D* buildResult(CObject3D* src, Output& out, Variant var, bool coloursOff, bool (*stop)() = nullptr)
{
    CObject3D* r = new CObject3D();
    auto dropped = [r] {
        FreeObjectLater(r);
        delete r;
        return nullptr;
    };
    auto asked = [stop](int i) { return stop && i % 65536 == 0 && stop(); };
    // Each record is cleared as it is written: the arrays may be kept ones holding old records.
    if (out.nv > 0 && r->InitUncleared(out.nv, out.nf)) {
        for (int i = 0; i < out.nv; i++) {
            if (asked(i)) return dropped();
            const CVertex& s = out.V[i];
            CVertex& d = r->Vertices[i];
            std::memset(static_cast<void*>(&d), 0, sizeof d);
            d.Stok = s.Stok;
            if (var != Variant::Plain) d.Calc = s.Calc;
            d.Map = s.Map;
            std::memcpy(d.Index, s.Index, sizeof d.Index);
            if (!(var == Variant::Tag && coloursOff)) d.Diffuse = s.Diffuse;
            if (var == Variant::Preserve) d.tag2 = s.tag2;
        }
        for (int j = 0; j < out.nf; j++) {
            if (asked(j)) return dropped();
            const CShortFace& s = out.F[j];
            CFace& d = r->Faces[j];
            std::memset(static_cast<void*>(&d), 0, sizeof d);
            d.v0 = s.v0;
            d.v1 = s.v1;
            d.v2 = s.v2;
            d.nT = s.nT;
            d.nT2 = s.nT2;
            d.nL = s.nL;
            d.ref = s.flag;
            if (var != Variant::Plain) {
                d.tag = s.tag;
                d.nLV = s.nLV;
            }
        }
    }
    CarryRebuildSettings(r, src, CARRY_GROUP);
    if (stop && stop()) return dropped();
    r->SetFaces();
    if (r->nVertices > 0 && !r->CalculateNormals(-1, stop)) return dropped();
    r->Group = src->Group;
    r->Env = src->Env;
    return r;
}

}  // namespace

CObject3D* CObject3D::OptimizeMeshBoolean()
{
    CObject3D* w = ConvertLinear(1);
    CObject3D* r = w->OptimizeMeshBoolean_simple();
    w->Free();
    delete w;  // the destructor releases the body's box tree, sphere tree and partition
    r->Group = Group;
    r->Env = Env;
    return r;
}

CObject3D* CObject3D::OptimizeMeshBoolean_simple() { return OptimizeMeshBoolean_simple(nullptr); }

CObject3D* CObject3D::OptimizeMeshBoolean_simple(bool (*stop)())
{
    auto asked = [stop] { return stop && stop(); };
    Calculate();
    if (asked()) return nullptr;
    Output out;
    out.freedLater = stop != nullptr;
    // Grows by region (reserveFor); made zeros.
    if (!grown(out.V, (size_t)(nVertices > 0 ? nVertices : 0) + 16, stop) ||
        !grown(out.F, (size_t)(nFaces > 0 ? nFaces : 0) + 16, stop))
        return nullptr;
    for (int j = 0; j < nFaces; j++) Faces[j].tag = 0;
    // One edge table for all the fills, and a seed cursor: faces only go from untagged to a region,
    // so a face passed over never becomes a seed again. Linear in the faces, even when every face
    // is a region of its own.
    if (asked()) return nullptr;
    CoplanarFills fills(this, stop);
    fills.freedLater = stop != nullptr;
    if (fills.stopped) return nullptr;
    TriangulationCheck check;
    std::vector<int> region;
    int seed = 0;
    for (int H = 1;; H++) {
        if (H % 4096 == 0 && asked()) return nullptr;
        while (seed < nFaces && !(Faces[seed].tag == 0 && vdot(Faces[seed].Norm, Faces[seed].Norm) > 0.25f)) seed++;
        if (seed >= nFaces) break;
        fills.Region(seed, H, region);
        CVector N = Faces[seed].Norm;
        for (int j : region)
            if (vdot(Faces[j].Norm, Faces[j].Norm) > 0.25f) N = Faces[j].Norm;
        const CFace& sf = Faces[seed];
        if (region.size() == 1) {
            if (!out.reserveFor(3, 1, stop)) return nullptr;
            CShortFace& o = out.F[out.nf++];
            std::memset(&o, 0, sizeof o);
            int idx[3] = {sf.v0, sf.v1, sf.v2};
            for (int c = 0; c < 3; c++) {
                CVertex& d = out.V[out.nv];
                const CVertex& s = Vertices[idx[c]];
                d.Stok = s.Stok;
                d.Map = s.Map;
                std::memcpy(d.Index, s.Index, sizeof d.Index);
                d.Diffuse = s.Diffuse;
                (&o.v0)[c] = out.nv++;
            }
            o.nT = sf.nT;
            o.nT2 = sf.nT2;
            o.nL = sf.nL;
            o.flag = sf.ref;
            continue;
        }
        _EdgeListD E;
        E.Init(2 * 3 * (int)region.size());
        for (int j : region) {
            E.AddEdge(Faces[j].v0, Faces[j].v1);
            E.AddEdge(Faces[j].v1, Faces[j].v2);
            E.AddEdge(Faces[j].v2, Faces[j].v0);
        }
        // The triangles must close on the whole boundary of the region.
        check.Clear(N);
        check.Surface(this, region);
        for (int i = 0; i < E.nList; i++) check.Expect(Vertices, E.List[i].a, E.List[i].b);
        CList<CFigure> list;
        // Plain trace: follows the first open edge found at each vertex, at most 251 points.
        for (;;) {
            int s = -1;
            for (int i = 0; i < E.nList && s < 0; i++)
                if (E.List[i].mark == 0) s = i;
            if (s < 0) break;
            CFigure* f = list.InsertLast();
            f->List.Add(E.List[s].a);
            E.List[s].mark = 1;
            int e = E.Next(E.List[s].b);
            E.List[s].mark = 0;
            for (int k = 1; e != s && k <= 250; k++) {
                if (e == -1) break;
                E.List[e].mark = 1;
                f->List.Add(E.List[e].a);
                e = E.Next(E.List[e].b);
            }
            E.List[s].mark = 1;
        }
        list.GetFirst();
        while (list.current) {
            CFigure tmp;
            tmp.Copy(&list.current->data);
            tmp.OptimizeFrom(Vertices);
            if (tmp.List.count < 3) list.DeleteAndGetNext();
            else list.GetNext();
        }
        // A stop while the output grows ends the run (the lists freed first).
        bool stopped = false;
        int outlines = 0;
        const int points = pointsOf(list, outlines);
        if (list.count == 0 && E.nList > 0) {
            // No outline of three points or more: the region keeps its faces.
            stopped = !keepRegion(this, region, out, 0, stop);
        } else if (list.count > 0 && !(stopped = !out.reserveFor(points, outlines, stop))) {
            int nv0 = out.nv, nf0 = out.nf;
            bool ok = Triangularisation(Vertices, &list, N, out.V.data(), out.F.data(), &out.nv, &out.nf,
                                        sf.nT, sf.nT2, sf.nL, sf.ref);
            if (ok) dropPinchFaces(out, nv0, nf0);
            if (ok) ok = check.Passes(out.V.data(), out.F.data(), nf0, out.nf);
            if (!ok) {
                // Only the records the triangulation wrote go back to zeros.
                std::memset(static_cast<void*>(&out.V[(size_t)nv0]), 0, (size_t)(out.nv - nv0) * sizeof(CVertex));
                out.nv = nv0;
                out.nf = nf0;
                stopped = !keepRegion(this, region, out, 0, stop);
            }
        }
        list.Free();
        E.Free();
        if (stopped) return nullptr;
    }
    if (asked()) return nullptr;
    CObject3D* r = buildResult(this, out, Variant::Plain, false, stop);
    out.freedLater = fills.freedLater = !r;
    return r;
}

namespace {

// The corners of region outlines where the faces outside the region lie in two planes or more:
// there the seam between two other regions meets the outline, and those regions keep the point as
// a corner of their own. Dropping it from this outline because it turns little here would leave a
// slit along the seam, so such points stay. Faces are found by position (regions may hold their
// own copies of a point, with their own mapping); copies lie within a millionth of the size.
class SeamCorners {
public:
    explicit SeamCorners(CObject3D* obj) : o(obj)
    {
        const int nv = o->nVertices > 0 ? o->nVertices : 0;
        keep.assign((size_t)nv, 0);
        start.assign((size_t)nv + 1, 0);
        for (int j = 0; j < o->nFaces; j++)
            for (int v : {o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2})
                if (v >= 0 && v < nv) start[(size_t)v + 1]++;
        for (int i = 0; i < nv; i++) start[(size_t)i + 1] += start[(size_t)i];
        faces.resize((size_t)start[(size_t)nv]);
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int j = 0; j < o->nFaces; j++)
            for (int v : {o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2})
                if (v >= 0 && v < nv) faces[(size_t)fill[(size_t)v]++] = j;
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        for (int i = 0; i < nv; i++) {
            const CVector& p = o->Vertices[i].Stok;
            const float c[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; k++) {
                if (i == 0 || c[k] < lo[k]) lo[k] = c[k];
                if (i == 0 || c[k] > hi[k]) hi[k] = c[k];
            }
        }
        const float d = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                  (hi[2] - lo[2]) * (hi[2] - lo[2]));
        radius = d > 0 ? 1e-6f * d : 1e-12f;
        // Wide cells: copies lie far apart compared with the radius, so most lookups read one cell.
        if (nv > 0) near.Build(&o->Vertices[0].Stok, sizeof(CVertex), nv, radius, 16.0);
        pinned.assign((size_t)nv, 0);
        copyRun.assign((size_t)nv, {-1, -1});
        markBorder();
    }
    // Points that an outline keeps, or that faces staying as they were have: every outline
    // through one of them (or a copy) keeps it from then on. Answers whether a point was pinned
    // that was not before.
    bool Pin(const std::vector<int>& points)
    {
        bool more = false;
        for (int v : points) {
            if (v < 0 || v >= (int)pinned.size() || pinned[(size_t)v]) continue;
            const std::pair<int, int> run = copiesOf(v);
            pinned[(size_t)v] = 1;
            for (int i = run.first; i < run.second; i++) pinned[(size_t)copies[(size_t)i]] = 1;
            more = true;
        }
        return more;
    }
    bool Pinned(int v) const { return v >= 0 && v < (int)pinned.size() && pinned[(size_t)v]; }
    // Marks the points of the outlines (plane normal N) that must stay; returns the marks.
    const unsigned char* Mark(CList<CFigure>& list, const CVector& N)
    {
        marked.clear();
        for (CElement<CFigure>* e = list.first; e; e = e->next)
            for (CElement<int>* p = e->data.List.first; p; p = p->next)
                if (p->data >= 0 && p->data < (int)keep.size() &&
                    (pinned[(size_t)p->data] || borderTurn(e->data, p) || seamCorner(p->data, N))) {
                    // A pinned point stays even beside a point closer than the short-edge
                    // tolerance: the faces kept beyond the outline have it.
                    keep[(size_t)p->data] = pinned[(size_t)p->data] ? 2 : 1;
                    marked.push_back(p->data);
                }
        return keep.data();
    }
    void Clear()
    {
        for (int v : marked) keep[(size_t)v] = 0;
        marked.clear();
    }

private:
    CObject3D* o;
    std::vector<int> start, faces, found, marked;
    // The points within the radius of each point (copies, itself among them), in increasing
    // order, as runs of `copies`: looked up once a point (a corner lies on the outlines of
    // several regions, and is asked for again each time).
    std::vector<int> copies;
    std::vector<std::pair<int, int>> copyRun;  // {-1, -1}: not looked up yet
    std::pair<int, int> copiesOf(int v)
    {
        std::pair<int, int>& run = copyRun[(size_t)v];
        if (run.first < 0) {
            const CVector& p = o->Vertices[v].Stok;
            found.clear();
            near.Query(p, 0, o->nVertices, found);
            run.first = (int)copies.size();
            for (int u : found)
                if (vdist2(o->Vertices[u].Stok, p) <= radius * radius) copies.push_back(u);
            run.second = (int)copies.size();
        }
        return run;
    }
    std::vector<unsigned char> keep, pinned;
    std::vector<CVector> planes;
    PointHash near;
    float radius = 0;

    // The points on the object's open border: an edge (by position) that no face runs the other
    // way. Beyond such a border lies another object (a boolean's other half, cut along the same
    // seam), whose faces keep the seam's points as they are: a point dropped here where the seam
    // turns little (a flat box face cut where the other half turns onto a neighbouring face at a
    // dot of 0.9996) leaves a slit along it.
    std::vector<unsigned char> border;
    void markBorder()
    {
        const int nv = (int)keep.size();
        border.assign((size_t)nv, 0);
        if (nv == 0) return;
        // Each point by its first copy.
        std::vector<int> first((size_t)nv);
        for (int v = 0; v < nv; v++) {
            const std::pair<int, int> run = copiesOf(v);
            first[(size_t)v] = run.first < run.second ? std::min(v, copies[(size_t)run.first]) : v;
        }
        // Each edge by its two points, lower first, and its direction in the lowest bit: one
        // sort of one array (reserved to its known size) brings both directions of an edge
        // together. An edge met more often one way than the other is open; its two points are
        // the same whichever way is the more frequent.
        std::vector<uint64_t> edges;
        edges.reserve(3 * (size_t)(o->nFaces > 0 ? o->nFaces : 0));
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            const int c[3] = {f.v0, f.v1, f.v2};
            bool inRange = true;
            for (int k = 0; k < 3; k++) inRange = inRange && c[k] >= 0 && c[k] < nv;
            if (!inRange) continue;
            for (int k = 0; k < 3; k++) {
                const int a = first[(size_t)c[k]], b = first[(size_t)c[(k + 1) % 3]];
                if (a == b) continue;
                const uint32_t lo = (uint32_t)std::min(a, b), hi = (uint32_t)std::max(a, b);
                edges.push_back((uint64_t)lo << 32 | (uint64_t)hi << 1 | (a > b ? 1u : 0u));
            }
        }
        std::sort(edges.begin(), edges.end());
        for (size_t i = 0; i < edges.size();) {
            size_t j = i, back = 0;
            while (j < edges.size() && edges[j] >> 1 == edges[i] >> 1) back += edges[j++] & 1;
            if (2 * back != j - i) {
                border[(size_t)(edges[i] >> 32)] = 1;
                border[(size_t)(edges[i] >> 1 & 0x7fffffffu)] = 1;
            }
            i = j;
        }
        for (int v = 0; v < nv; v++)
            if (border[(size_t)first[(size_t)v]]) border[(size_t)v] = 1;
    }

    // A point of the open border that lies off the line through its outline neighbours by more
    // than ten times as far as copies lie apart (a hundred-thousandth of the size).
    bool borderTurn(CFigure& f, CElement<int>* p)
    {
        const int v = p->data;
        if (!border[(size_t)v] || f.List.count < 3) return false;
        const int a = p->prev ? p->prev->data : f.List.last->data;
        const int b = p->next ? p->next->data : f.List.first->data;
        if (a < 0 || b < 0 || a >= (int)keep.size() || b >= (int)keep.size()) return false;
        const CVector &A = o->Vertices[a].Stok, &B = o->Vertices[b].Stok, &P = o->Vertices[v].Stok;
        const double dx = (double)B.x - A.x, dy = (double)B.y - A.y, dz = (double)B.z - A.z;
        const double px = (double)P.x - A.x, py = (double)P.y - A.y, pz = (double)P.z - A.z;
        const double L2 = dx * dx + dy * dy + dz * dz;
        if (!(L2 > 0)) return false;
        const double cx = py * dz - pz * dy, cy = pz * dx - px * dz, cz = px * dy - py * dx;
        const double off2 = (cx * cx + cy * cy + cz * cz) / L2;
        return off2 > 100.0 * (double)radius * radius;
    }

    bool seamCorner(int v, const CVector& N)
    {
        const float c = 1.0f - COEF_MUL_OPTIMIZEFROM * SMALLF;
        const std::pair<int, int> run = copiesOf(v);
        planes.clear();
        for (int i = run.first; i < run.second; i++) {
            const int u = copies[(size_t)i];
            for (int k = start[(size_t)u]; k < start[(size_t)u + 1]; k++) {
                const CFace& f = o->Faces[faces[(size_t)k]];
                if (!(f.coef > 0.25f) || vdot(f.Norm, N) > c) continue;
                bool seen = false;
                for (const CVector& q : planes) seen = seen || vdot(q, f.Norm) > c;
                if (seen) continue;
                planes.push_back(f.Norm);
                if (planes.size() >= 2) return true;
            }
        }
        return false;
    }
};

// One coplanar region of the tag variants: its faces (a slice of Regions::faces), the seed whose
// attributes its triangles take, its tag value, the span of the output its triangles (or its own
// faces) fill, and the outline points its simplification dropped (a slice of Regions::dropped).
struct Region {
    size_t faces0, faces1;
    size_t dropped0 = 0, dropped1 = 0;
    int seed, t;
    int nv0 = 0, nv1 = 0, nf0 = 0, nf1 = 0;
    bool kept = false;  // its own faces, its triangulation refused
};

struct Regions {
    std::vector<Region> list;
    std::vector<int> faces, dropped;
    bool moved = false;  // a region wrote its output again at the end: spans are out of order
    float rounding = 0;  // how far points may sit off their plane by rounding alone (cut points)
};

// The outlines as point lists into `outlines` (its vectors reused).
void outlinesOf(CList<CFigure>& list, std::vector<std::vector<int>>& outlines)
{
    size_t n = 0;
    for (CElement<CFigure>* e = list.first; e; e = e->next) {
        if (outlines.size() == n) outlines.emplace_back();
        std::vector<int>& o = outlines[n++];
        o.clear();
        for (CElement<int>* p = e->data.List.first; p; p = p->next) o.push_back(p->data);
    }
    outlines.resize(n);
}

// The outlines reordered so that the one enclosing the most area along N comes first (the outer one).
void outerFirst(const CObject3D* obj, std::vector<std::vector<int>>& outlines, const CVector& N)
{
    double best = -1;
    size_t first = 0;
    for (size_t i = 0; i < outlines.size(); i++) {
        const std::vector<int>& o = outlines[i];
        double area = 0;
        for (size_t k = 1; k + 1 < o.size(); k++) {
            const CVector& a = obj->Vertices[o[0]].Stok;
            area += vdot(vcross(vsub(obj->Vertices[o[k]].Stok, a), vsub(obj->Vertices[o[k + 1]].Stok, a)), N);
        }
        if (std::fabs(area) > best) {
            best = std::fabs(area);
            first = i;
        }
    }
    if (first > 0) std::swap(outlines[0], outlines[first]);
}

// A region of one face whose outline is that face's three points, none of which the
// simplification drops, and whose triangle passes the checks: the tracing, the simplification,
// the triangulation and the checks of triangulateRegion give back that face, and it is written
// here at once, the region's spans and its list of dropped points (none) as they would set them.
// False, nothing changed but the room reserved, for any other region.
bool oneFace(CObject3D* obj, Regions& rs, Region& R, int face, const CVector& N, Variant var, Output& out,
             const std::vector<unsigned char>& seen)
{
    const CFace& f = obj->Faces[face];
    const int n = (int)seen.size();
    // The volume check's bound grows with the rounding allowed: a NaN one refuses every region.
    if (!(rs.rounding >= 0)) return false;
    for (int v : {f.v0, f.v1, f.v2})
        if (v < 0 || v >= n) return false;
    const CVertex* V = obj->Vertices;
    if (!CFigure::KeepsEveryCorner(V[f.v0].Stok, V[f.v1].Stok, V[f.v2].Stok)) return false;
    const size_t oldV = out.V.size();
    out.reserveFor(3, 1);
    zeroFill(out.V, oldV);
    const int nv0 = out.nv, nf0 = out.nf;
    const CFace& sf = obj->Faces[R.seed];
    // The volume the triangle keeps is the face's own (same points, same order, same origin).
    if (!TriangularisationOfTriangle(obj->Vertices, f.v0, f.v1, f.v2, N, out.V.data(), out.F.data(), &out.nv,
                                     &out.nf, sf.nT, sf.nT2, sf.nL, sf.ref, var == Variant::Preserve ? 0 : R.t))
        return false;
    R.dropped0 = R.dropped1 = rs.dropped.size();
    R.nv0 = nv0;
    R.nf0 = nf0;
    R.nv1 = out.nv;
    R.nf1 = out.nf;
    R.kept = false;
    return true;
}

// The open edges of the region's faces into E, as AddEdge of every face's three edges in turn
// leaves them (an edge closes the oldest open edge that runs the other way; the survivors keep
// their order), found by sorting the edges by their pair of ends: AddEdge searches the whole open
// list at each edge, and a region of a hundred thousand faces (a floor cut by the shadow of a
// detailed mesh) took minutes.
void openEdges(const CObject3D* obj, const std::vector<int>& region, _EdgeListD& E)
{
    // Per thread between regions, as the lists of triangulateRegion.
    static thread_local std::vector<std::array<int, 2>> edges;
    static thread_local std::vector<std::pair<uint64_t, int>> byPair;  // (lower end, higher end), then order
    static thread_local std::vector<unsigned char> open;
    edges.clear();
    byPair.clear();
    for (int j : region) {
        const CFace& f = obj->Faces[j];
        edges.push_back({f.v0, f.v1});
        edges.push_back({f.v1, f.v2});
        edges.push_back({f.v2, f.v0});
    }
    for (size_t i = 0; i < edges.size(); i++) {
        const uint32_t lo = (uint32_t)std::min(edges[i][0], edges[i][1]), hi = (uint32_t)std::max(edges[i][0], edges[i][1]);
        byPair.emplace_back(((uint64_t)lo << 32) | hi, (int)i);
    }
    std::sort(byPair.begin(), byPair.end());
    open.assign(edges.size(), 1);
    // Within a pair, in order: an edge closes the oldest open one of the other direction, else stays
    // open (an edge from a point to itself closes the oldest open one of its own).
    for (size_t g = 0; g < byPair.size();) {
        size_t h = g;
        while (h < byPair.size() && byPair[h].first == byPair[g].first) h++;
        const int lowEnd = edges[(size_t)byPair[g].second][0] < edges[(size_t)byPair[g].second][1]
                               ? edges[(size_t)byPair[g].second][0]
                               : edges[(size_t)byPair[g].second][1];
        size_t oldest[2] = {g, g};  // the next of each direction to be closed is at or after these
        auto waitingOf = [&](int dir, size_t upTo) {
            for (size_t& k = oldest[dir]; k < upTo; k++) {
                const int e = byPair[k].second;
                const bool forward = edges[(size_t)e][0] == lowEnd && edges[(size_t)e][0] != edges[(size_t)e][1];
                if (open[(size_t)e] && (forward ? 0 : 1) == dir) return e;
            }
            return -1;
        };
        for (size_t k = g; k < h; k++) {
            const int e = byPair[k].second;
            const bool loop = edges[(size_t)e][0] == edges[(size_t)e][1];
            const int dir = edges[(size_t)e][0] == lowEnd && !loop ? 0 : 1;
            const int match = waitingOf(loop ? dir : 1 - dir, k);
            if (match >= 0) {
                open[(size_t)match] = 0;
                open[(size_t)e] = 0;
            }
        }
        g = h;
    }
    for (size_t i = 0; i < edges.size(); i++)
        if (open[i]) E.AddEdge0(edges[i][0], edges[i][1], 0);
}

// Traces, simplifies, triangulates and checks one region, appending to out; when the
// triangulation fails or its check refuses it (a region only nearly flat, a hole or an outline
// the triangulation could not join), the output goes back and the region's own faces are written
// instead, and their points are pinned so that the neighbouring regions' outlines keep them.
// Answers whether it pinned points that were not pinned before.
bool triangulateRegion(CObject3D* obj, Regions& rs, size_t k, Variant var, SeamCorners& seams,
                       TriangulationCheck& check, Output& out, std::vector<unsigned char>& seen)
{
    Region& R = rs.list[k];
    // Lists kept per thread between calls (not re-entered): a re-triangulation runs thousands of
    // regions of a few faces, for which making them anew cost more than using them.
    static thread_local std::vector<int> region, traced, kept;
    static thread_local std::vector<std::vector<int>> given;
    region.assign(rs.faces.begin() + (ptrdiff_t)R.faces0, rs.faces.begin() + (ptrdiff_t)R.faces1);
    CVector N = obj->Faces[R.seed].Norm;
    for (int j : region)
        if (obj->Faces[j].coef > 0.25f) N = obj->Faces[j].Norm;
    if (region.size() == 1 && oneFace(obj, rs, R, region[0], N, var, out, seen)) {
        kept.assign({obj->Faces[region[0]].v0, obj->Faces[region[0]].v1, obj->Faces[region[0]].v2});
        return seams.Pin(kept);
    }
    _EdgeListD E;
    E.Init(3 * (int)region.size());
    openEdges(obj, region, E);
    CList<CFigure> list;
    traceBranching(obj, E, N, list);
    // The outline points before the simplification; those it drops are listed with the region.
    traced.clear();
    for (CElement<CFigure>* e = list.first; e; e = e->next)
        for (CElement<int>* p = e->data.List.first; p; p = p->next) traced.push_back(p->data);
    const unsigned char* keep = seams.Mark(list, N);
    list.GetFirst();
    while (list.current) {
        CFigure& f = list.current->data;
        if (var == Variant::Preserve) f.OptimizeFromPreserve(obj->Vertices, keep);
        else f.OptimizeFrom(obj->Vertices, keep);
        if (f.List.count < 3) list.DeleteAndGetNext();
        else list.GetNext();
    }
    seams.Clear();
    kept.clear();
    for (CElement<CFigure>* e = list.first; e; e = e->next)
        for (CElement<int>* p = e->data.List.first; p; p = p->next)
            if (p->data >= 0 && p->data < (int)seen.size()) {
                seen[(size_t)p->data] = 1;
                kept.push_back(p->data);
            }
    R.dropped0 = rs.dropped.size();
    for (int v : traced)
        if (v >= 0 && v < (int)seen.size() && !seen[(size_t)v]) rs.dropped.push_back(v);
    R.dropped1 = rs.dropped.size();
    for (int v : traced)
        if (v >= 0 && v < (int)seen.size()) seen[(size_t)v] = 0;
    R.nv0 = R.nv1 = out.nv;
    R.nf0 = R.nf1 = out.nf;
    R.kept = false;
    // Every boundary edge in a closed outline, and an outline left after the simplification:
    // otherwise the triangles would leave part of the region open.
    bool passes = false;
    if (list.count > 0 && traced.size() == (size_t)E.nList) {
        int outlines;
        int points = pointsOf(list, outlines);
        size_t oldV = out.V.size();
        out.reserveFor(points, outlines);
        zeroFill(out.V, oldV);
        const CFace& sf = obj->Faces[R.seed];
        // The triangles must close on the outlines as simplified.
        check.Clear(N);
        check.Surface(obj, region, rs.rounding);
        check.ExpectOutlines(obj->Vertices, list);
        const int nv0 = out.nv, nf0 = out.nf;
        outlinesOf(list, given);  // the triangulation consumes the list
        // A single outline's triangles come back checked against that outline (edges and
        // sides): only their volume is left to check here.
        const bool single = list.count == 1;
        if (var == Variant::Preserve) OPTIMIZE_FORDEGEN = 1;
        bool ok = Triangularisation2(obj->Vertices, &list, N, out.V.data(), out.F.data(), &out.nv, &out.nf, sf.nT,
                                     sf.nT2, sf.nL, sf.nLV, sf.ref, var == Variant::Preserve ? 0 : R.t);
        if (var == Variant::Preserve) OPTIMIZE_FORDEGEN = 0;
        if (ok) dropPinchFaces(out, nv0, nf0);
        passes = ok && (single ? check.KeepsVolume(out.V.data(), out.F.data(), nf0, out.nf)
                               : check.Passes(out.V.data(), out.F.data(), nf0, out.nf));
        // Only the records the triangulation wrote go back to zeros.
        auto undo = [&] {
            std::memset(static_cast<void*>(&out.V[(size_t)nv0]), 0, (size_t)(out.nv - nv0) * sizeof(CVertex));
            out.nv = nv0;
            out.nf = nf0;
        };
        if (!passes) {
            // The checked ear clipping, which keeps every point: points that the outlines keep for
            // their neighbours, where the outline runs on almost straight, fold the fast ears.
            undo();
            outerFirst(obj, given, N);
            passes = TriangularisationEars(obj->Vertices, given, N, out.V.data(), out.F.data(),
                                           &out.nv, &out.nf, sf.nT, sf.nT2, sf.nL, sf.ref,
                                           var == Variant::Preserve ? 0 : R.t);
            if (passes) dropPinchFaces(out, nv0, nf0);
            passes = passes && check.Passes(out.V.data(), out.F.data(), nf0, out.nf);
        }
        if (!passes) undo();
    }
    if (!passes) {
        keepRegion(obj, region, out, var == Variant::Preserve ? 0 : R.t);
        R.kept = true;
        R.dropped1 = R.dropped0;
        kept.clear();
        for (int j : region)
            for (int v : {obj->Faces[j].v0, obj->Faces[j].v1, obj->Faces[j].v2}) kept.push_back(v);
    }
    const bool pinnedMore = seams.Pin(kept);
    R.nv1 = out.nv;
    R.nf1 = out.nf;
    list.Free();
    E.Free();
    return pinnedMore;
}

// The output of the regions in their order, each region's current span once.
void compactRegions(const Regions& rs, Output& out)
{
    Output c;
    c.V.resize((size_t)out.nv + 16);
    c.F.resize((size_t)out.nf + 16);
    zeroFill(c.V, 0);
    std::memset(static_cast<void*>(c.F.data()), 0, c.F.size() * sizeof(CShortFace));
    for (const Region& R : rs.list) {
        for (int i = R.nv0; i < R.nv1; i++) c.V[(size_t)c.nv + (i - R.nv0)] = out.V[(size_t)i];
        for (int j = R.nf0; j < R.nf1; j++) {
            CShortFace f = out.F[(size_t)j];
            for (int* v : {&f.v0, &f.v1, &f.v2}) {
                // A region's triangles use the points it wrote, none of another region's.
                if (*v < R.nv0 || *v >= R.nv1) {
                    std::fprintf(stderr, "optimizeTagged: a face of region %d uses a point outside it\n", R.seed);
                    std::abort();
                }
                *v = *v - R.nv0 + c.nv;
            }
            c.F[(size_t)c.nf + (j - R.nf0)] = f;
        }
        c.nv += R.nv1 - R.nv0;
        c.nf += R.nf1 - R.nf0;
    }
    out = std::move(c);
}

// Drops the pairs of faces of the output that run over the same three points the two ways round
// (by position), and then the points no face uses. A sliver written as it is beside a region
// whose outline keeps its points may come back from that region's triangulation turned over: the
// two cover nothing, and their edges, met once each way, only close each other.
void dropFins(Output& out)
{
    struct Key {
        float c[9];
        bool operator<(const Key& o) const { return std::lexicographical_compare(c, c + 9, o.c, o.c + 9); }
    };
    auto keyOf = [&](int a, int b, int c) {
        const int v[3] = {a, b, c};
        int first = 0;
        for (int k = 1; k < 3; k++) {
            const CVector &p = out.V[(size_t)v[k]].Stok, &q = out.V[(size_t)v[first]].Stok;
            if (std::make_tuple(p.x, p.y, p.z) < std::make_tuple(q.x, q.y, q.z)) first = k;
        }
        Key key;
        for (int k = 0; k < 3; k++) {
            const CVector& p = out.V[(size_t)v[(first + k) % 3]].Stok;
            key.c[3 * k] = p.x + 0.0f;
            key.c[3 * k + 1] = p.y + 0.0f;
            key.c[3 * k + 2] = p.z + 0.0f;
        }
        return key;
    };
    std::map<Key, std::vector<int>> faces;
    for (int j = 0; j < out.nf; j++) {
        const CShortFace& f = out.F[(size_t)j];
        faces[keyOf(f.v0, f.v1, f.v2)].push_back(j);
    }
    std::vector<unsigned char> drop((size_t)out.nf, 0);
    bool any = false;
    for (int j = 0; j < out.nf; j++) {
        if (drop[(size_t)j]) continue;
        const CShortFace& f = out.F[(size_t)j];
        auto it = faces.find(keyOf(f.v0, f.v2, f.v1));
        if (it == faces.end()) continue;
        for (int k : it->second)
            if (!drop[(size_t)k] && k != j) {
                drop[(size_t)j] = drop[(size_t)k] = 1;
                any = true;
                break;
            }
    }
    if (!any) return;
    int nf = 0;
    for (int j = 0; j < out.nf; j++)
        if (!drop[(size_t)j]) out.F[(size_t)nf++] = out.F[(size_t)j];
    std::memset(static_cast<void*>(&out.F[(size_t)nf]), 0, (size_t)(out.nf - nf) * sizeof(CShortFace));
    out.nf = nf;
    std::vector<int> at((size_t)out.nv, -1);
    for (int j = 0; j < out.nf; j++)
        for (int v : {out.F[(size_t)j].v0, out.F[(size_t)j].v1, out.F[(size_t)j].v2}) at[(size_t)v] = 0;
    int nv = 0;
    for (int i = 0; i < out.nv; i++) {
        if (at[(size_t)i] < 0) continue;
        at[(size_t)i] = nv;
        if (nv != i) out.V[(size_t)nv] = out.V[(size_t)i];
        nv++;
    }
    std::memset(static_cast<void*>(&out.V[(size_t)nv]), 0, (size_t)(out.nv - nv) * sizeof(CVertex));
    out.nv = nv;
    for (int j = 0; j < out.nf; j++)
        for (int* v : {&out.F[(size_t)j].v0, &out.F[(size_t)j].v1, &out.F[(size_t)j].v2}) *v = at[(size_t)*v];
}

// The faces of tag t that no region took (no usable normal, and along a crease or off every
// neighbouring plane: the sliver between two nearly flat sides whose outlines reach a point a
// little off the crease) and that span more than rounding across are written as they are, and
// their points pinned: the sides keep those points, and the sliver closes the gap between them
// that dropping it would leave open. Faces thinner than that close no gap that the weld sees.
// Answers whether it pinned points that were not pinned before.
bool keepUntaken(CObject3D* obj, Regions& rs, int t, Variant var, SeamCorners& seams, Output& out, bool* carried)
{
    static thread_local std::vector<int> faces, points;
    faces.clear();
    const int nv = obj->nVertices;
    for (int j = 0; j < obj->nFaces; j++) {
        const CFace& f = obj->Faces[j];
        if (f.tag2 != 0 || f.tag != t) continue;
        if (f.v0 < 0 || f.v1 < 0 || f.v2 < 0 || f.v0 >= nv || f.v1 >= nv || f.v2 >= nv) continue;
        const CVector &a = obj->Vertices[f.v0].Stok, &b = obj->Vertices[f.v1].Stok, &c = obj->Vertices[f.v2].Stok;
        const double u[3] = {(double)b.x - a.x, (double)b.y - a.y, (double)b.z - a.z};
        const double w[3] = {(double)c.x - a.x, (double)c.y - a.y, (double)c.z - a.z};
        const double x[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const double twiceArea = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        const double e[3] = {u[0] * u[0] + u[1] * u[1] + u[2] * u[2], w[0] * w[0] + w[1] * w[1] + w[2] * w[2],
                             vdist2(b, c)};
        const double longest = std::sqrt(std::max(e[0], std::max(e[1], e[2])));
        if (longest > 0 && twiceArea / longest > (double)rs.rounding) faces.push_back(j);
    }
    if (faces.empty()) return false;
    *carried = true;
    Region R;
    R.seed = faces[0];
    R.t = t;
    R.faces0 = rs.faces.size();
    rs.faces.insert(rs.faces.end(), faces.begin(), faces.end());
    R.faces1 = rs.faces.size();
    R.dropped0 = R.dropped1 = rs.dropped.size();
    R.nv0 = out.nv;
    R.nf0 = out.nf;
    keepRegion(obj, faces, out, var == Variant::Preserve ? 0 : t);
    R.nv1 = out.nv;
    R.nf1 = out.nf;
    R.kept = true;
    rs.list.push_back(R);
    points.clear();
    for (int j : faces)
        for (int v : {obj->Faces[j].v0, obj->Faces[j].v1, obj->Faces[j].v2}) points.push_back(v);
    return seams.Pin(points);
}

CObject3D* optimizeTagged(CObject3D* obj, int n, bool coloursOff, Variant var, bool keepSlivers)
{
    bool carried = false;  // slivers that no region took were written as they are
    obj->SetF012();
    for (int j = 0; j < obj->nFaces; j++) obj->Faces[j].coef = vdot(obj->Faces[j].Norm, obj->Faces[j].Norm);
    Output out;
    // A region writes at most three points a face of its own (a region of one face, or one that
    // keeps its faces, writes three) and, in nearly every mesh, no more faces than it had: the
    // arrays are reserved for that, so that they grow in place (reserveFor) instead of being
    // copied at every doubling. A pass that triangulates regions again may still outgrow them.
    const size_t nf = (size_t)(obj->nFaces > 0 ? obj->nFaces : 0);
    ReserveLarge(out.V, std::max((size_t)(obj->nVertices > 0 ? obj->nVertices : 0), 3 * nf) + 16);
    ReserveLarge(out.F, nf + 16);
    out.V.resize((size_t)(obj->nVertices > 0 ? obj->nVertices : 0) + 16);
    out.F.resize(nf + 16);
    zeroFill(out.V, 0);
    std::memset(static_cast<void*>(out.F.data()), 0, out.F.size() * sizeof(CShortFace));
    SeamCorners seams(obj);
    TriangulationCheck check;
    const float scale = MeshScale(obj);
    Regions rs;
    rs.rounding = 1e-6f * scale;
    std::vector<unsigned char> seen((size_t)(obj->nVertices > 0 ? obj->nVertices : 0), 0);
    bool pinned = false;
    std::vector<int> tagged;
    if (var == Variant::Preserve)
        for (int j = 0; j < obj->nFaces; j++) obj->Faces[j].tag2 = 0;
    for (int t = 0; t < n; t++) {
        if (var != Variant::Preserve)
            for (int j = 0; j < obj->nFaces; j++) obj->Faces[j].tag2 = 0;
        int from = 0;
        for (;;) {
            int seed = -1;
            for (int j = from; j < obj->nFaces && seed < 0; j++) {
                const CFace& f = obj->Faces[j];
                if (f.tag2 == 0 && f.tag == t && f.coef > 0.25f) seed = j;
            }
            if (seed < 0) break;
            from = seed;
            obj->Rare->CoplanarFaceRange[0] = obj->Rare->CoplanarFaceRange[1] = seed;
            tagged.clear();
            TagFlatCoplanarFacesTag(obj, seed, seed, -1, t, FlatDistance(obj, seed, scale), &tagged);
            if (obj->Faces[seed].tag2 != -1) tagged.push_back(seed);
            obj->Faces[seed].tag2 = -1;
            // The region's faces in face order, from the fill's list: the faces between its
            // lowest and highest one span most of a large mesh when the region does.
            std::sort(tagged.begin(), tagged.end());
            Region R;
            R.seed = seed;
            R.t = t;
            R.faces0 = rs.faces.size();
            rs.faces.insert(rs.faces.end(), tagged.begin(), tagged.end());
            R.faces1 = rs.faces.size();
            rs.list.push_back(R);
            pinned = triangulateRegion(obj, rs, rs.list.size() - 1, var, seams, check, out, seen) || pinned;
            for (int j : tagged) obj->Faces[j].tag2 = 1;
        }
        if (keepSlivers && keepUntaken(obj, rs, t, var, seams, out, &carried)) pinned = true;
        if (var == Variant::Preserve) break;
    }
    // Every point an outline kept, and every point of a region that kept its faces, is pinned:
    // the regions before it that dropped one of them are triangulated again (at the end of the
    // output), so that both sides of a seam have the same points; that may refuse and pin more.
    while (pinned) {
        pinned = false;
        for (size_t k = 0; k < rs.list.size(); k++) {
            const Region& R = rs.list[k];
            bool redo = false;
            for (size_t d = R.dropped0; d < R.dropped1 && !redo; d++) redo = seams.Pinned(rs.dropped[d]);
            if (!redo) continue;
            rs.moved = true;
            pinned = triangulateRegion(obj, rs, k, var, seams, check, out, seen) || pinned;
        }
    }
    if (rs.moved) compactRegions(rs, out);
    if (carried) dropFins(out);
    CObject3D* r = buildResult(obj, out, var, coloursOff);
    // Faces that no region takes (without a usable normal, off the plane or along a crease) are
    // not carried into the result: where that leaves a slit, the result is refused, and the
    // callers keep their weld.
    // A result closed by position is never refused: the source's count is not needed then.
    const int open = openByPosition(r);
    if ((open > 0 && open > openByPosition(obj)) || (carried && repeatedByPosition(r) > repeatedByPosition(obj))) {
        r->Free();
        delete r;
        return nullptr;
    }
    return r;
}

}  // namespace

CObject3D* CObject3D::OptimizeMeshBooleanTag(int n, bool coloursOff, bool keepSlivers)
{
    return optimizeTagged(this, n, coloursOff, Variant::Tag, keepSlivers);
}

CObject3D* CObject3D::OptimizeMeshBooleanPreserveTag2()
{
    return optimizeTagged(this, 1, false, Variant::Preserve, false);
}
