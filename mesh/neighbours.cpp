// Face neighbour tables (f01, f12, f20) and single shared-edge lookups: by vertex index, by
// position, and by index after welding a copy so that faces touching without sharing vertices
// become neighbours.
#include "mesh/edgeneighbours.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/pointhash.h"
#include "mesh/vecops.h"

#include <cmath>
#include <vector>

int NEAR_BY_INDEX = 1;

namespace {

// Records between two questions to a stop.
constexpr int STRETCH = 65536;

// The faces around every vertex, in increasing face index, one entry per corner (a face that
// uses a vertex twice is listed twice). Flat arrays instead of one list per vertex: the order is
// all that matters. Corners that name no vertex of the object are left out.
struct VertexFaces {
    std::vector<int> start, faces;

    // `stop` (null: never asked) is asked every STRETCH faces; once it says so the lists are left
    // part-made and `stopped` is set.
    explicit VertexFaces(const CObject3D *o, bool (*stop)() = nullptr)
    {
        int nv = o->nVertices > 0 ? o->nVertices : 0;
        start.assign((size_t)nv + 1, 0);
        auto valid = [&](int v) { return v >= 0 && v < nv; };
        auto asked = [&](int i) { return stop && i % STRETCH == 0 && (stopped = stop()); };
        for (int i = 0; i < o->nFaces; i++) {
            if (asked(i)) return;
            const CFace &f = o->Faces[i];
            const int c[3] = {f.v0, f.v1, f.v2};
            for (int v : c)
                if (valid(v)) start[(size_t)v + 1]++;
        }
        for (int v = 0; v < nv; v++) start[(size_t)v + 1] += start[v];
        faces.resize(start[nv]);
        std::vector<int> at(start.begin(), start.end() - 1);
        for (int i = 0; i < o->nFaces; i++) {
            if (asked(i)) return;
            const CFace &f = o->Faces[i];
            const int c[3] = {f.v0, f.v1, f.v2};
            for (int v : c)
                if (valid(v)) faces[at[v]++] = i;
        }
    }
    bool stopped = false;
    // On a stop: the lists' memory goes behind the caller's return.
    void freeLater()
    {
        FreeLargeLater(start);
        FreeLargeLater(faces);
    }
    const int *begin(int v) const { return faces.data() + start[v]; }
    const int *end(int v) const { return faces.data() + start[(size_t)v + 1]; }
    bool valid(int v) const { return v >= 0 && (size_t)v + 1 < start.size(); }
    bool contains(int v, int face) const
    {
        for (const int *p = begin(v); p != end(v); p++)
            if (*p == face) return true;
        return false;
    }
    // First face other than i, in p's list, that is also in q's list; -1 when none. Both lists
    // run in increasing face order: walked side by side, each entry is read once (testing each of
    // p's faces against the whole of q's list read q's list once per face).
    int shared(int i, int p, int q) const
    {
        if (!valid(p) || !valid(q)) return -1;
        const int *a = begin(p), *ae = end(p), *b = begin(q), *be = end(q);
        while (a != ae && b != be) {
            if (*a < *b) a++;
            else if (*b < *a) b++;
            else if (*a != i) return *a;
            else a++;
        }
        return -1;
    }
};

inline void edgeOf(const CFace &f, int k, int &p, int &q)
{
    p = k == 0 ? f.v0 : k == 1 ? f.v1 : f.v2;
    q = k == 0 ? f.v1 : k == 1 ? f.v2 : f.v0;
}

inline int &neighbour(CFace &f, int k) { return k == 0 ? f.f01 : k == 1 ? f.f12 : f.f20; }
inline int neighbourOf(const CFace &f, int k) { return k == 0 ? f.f01 : k == 1 ? f.f12 : f.f20; }

// Face j runs from q to p along one of its edges.
inline bool runsBack(const CFace &g, int p, int q)
{
    return (g.v0 == q && g.v1 == p) || (g.v1 == q && g.v2 == p) || (g.v2 == q && g.v0 == p);
}

int searchByIndex(CObject3D *o, int i, int k)
{
    if (i < 0 || i >= o->nFaces) return -1;
    int p, q;
    edgeOf(o->Faces[i], k, p, q);
    for (int j = 0; j < o->nFaces; j++)
        if (j != i && runsBack(o->Faces[j], p, q)) return j;
    return -1;
}

int searchByPosition(CObject3D *o, int i, int k)
{
    if (i < 0 || i >= o->nFaces) return -1;
    int p, q;
    edgeOf(o->Faces[i], k, p, q);
    CVector P = o->Vertices[p].Stok, Q = o->Vertices[q].Stok;
    for (int j = 0; j < o->nFaces; j++) {
        if (j == i) continue;
        const CFace &g = o->Faces[j];
        for (int m = 0; m < 3; m++) {
            int a, b;
            edgeOf(g, m, a, b);
            if (ABClose(o->Vertices[a].Stok, Q) && ABClose(o->Vertices[b].Stok, P)) return j;
        }
    }
    return -1;
}

int searchOutward(CObject3D *o, int i, int k, int lo, int hi)
{
    if (i < 0 || i >= o->nFaces) return -1;
    if (lo < 0) lo = 0;
    if (hi > o->nFaces) hi = o->nFaces;
    int p, q;
    edgeOf(o->Faces[i], k, p, q);
    const CVector &P = o->Vertices[p].Stok, &Q = o->Vertices[q].Stok;
    auto matches = [&](int j) {
        const CFace &g = o->Faces[j];
        if (runsBack(g, p, q)) return true;
        for (int m = 0; m < 3; m++) {
            int a, b;
            edgeOf(g, m, a, b);
            if (vdist2(o->Vertices[a].Stok, Q) < SMALLF && vdist2(o->Vertices[b].Stok, P) < SMALLF) return true;
        }
        return false;
    };
    if (lo < i)
        for (int j = i - 1; j >= lo; j--)
            if (matches(j)) return j;
    for (int j = i + 1; j < hi; j++)
        if (matches(j)) return j;
    return -1;
}

// Neighbours of o by index, both searches of SetF012Inv (p's list, then q's) or p's list only.
// `stop` (null: never asked) is asked every STRETCH faces: false once it says so, the neighbours
// then part-made.
bool linkByIndex(CObject3D *o, bool both, bool (*stop)() = nullptr)
{
    VertexFaces vf(o, stop);
    auto quit = [&vf] {
        vf.freeLater();
        return false;
    };
    if (vf.stopped) return quit();
    for (int i = 0; i < o->nFaces; i++) {
        if (stop && i % STRETCH == 0 && stop()) return quit();
        CFace &f = o->Faces[i];
        for (int k = 0; k < 3; k++) {
            int p, q;
            edgeOf(f, k, p, q);
            int n = vf.shared(i, p, q);
            if (n < 0 && both) n = vf.shared(i, q, p);
            neighbour(f, k) = n;
        }
    }
    return true;
}

// The neighbours of linkNear from o's own indices, when they are sure to be those of the welded
// copy: no edge has two faces across it (the copy lists faces in another order, which would pick
// another one) and the weld would merge no vertex (no candidate of the weld lies within its
// tolerances of any other vertex), so the copy is o renumbered. False, with o unchanged, otherwise.
// `stop` as linkNear's: once it says so, `stopped` is set and o is left unchanged.
bool linkByOwnIndices(CObject3D *o, bool tagOpen, float mapTolerance, bool (*stop)(), bool &stopped)
{
    const int nv = o->nVertices, nf = o->nFaces;
    if (nv <= 0 || !o->Vertices || !o->Faces) return false;
    auto asked = [&](int i) { return stop && i % STRETCH == 0 && (stopped = stop()); };
    VertexFaces vf(o, stop);
    std::vector<int> across;
    // On a stop the tables go behind the caller's return (a hundred megabytes on a mesh of
    // millions of faces).
    auto quit = [&] {
        vf.freeLater();
        FreeLargeLater(across);
        return false;
    };
    if ((stopped = vf.stopped)) return quit();
    across.resize((size_t)nf * 3);
    std::vector<char> candidate((size_t)nv, 0);
    bool anyOpen = false;
    for (int i = 0; i < nf; i++) {
        if (asked(i)) return quit();
        const CFace &f = o->Faces[i];
        bool open = false;
        for (int k = 0; k < 3; k++) {
            int p, q;
            edgeOf(f, k, p, q);
            if (!vf.valid(p) || !vf.valid(q)) return false;
            int found = -1;
            for (const int *a = vf.begin(p); a != vf.end(p); a++) {
                if (*a == i || *a == found || !vf.contains(q, *a)) continue;
                if (found >= 0) return false;
                found = *a;
            }
            across[(size_t)i * 3 + (size_t)k] = found;
            open = open || found < 0;
        }
        if (open && tagOpen) {
            anyOpen = true;
            candidate[(size_t)f.v0] = candidate[(size_t)f.v1] = candidate[(size_t)f.v2] = 1;
        }
    }
    // The weld's candidates: the corners of the faces with an open edge, all vertices when none.
    if (!anyOpen) std::fill(candidate.begin(), candidate.end(), 1);
    const float tol = SMALLF * SMALLF;
    const float mapTol = mapTolerance < 0.0f ? 1000000.0f : mapTolerance * mapTolerance;
    if (tol > 0.0f) {
        // A doubled radius: the hash lists every point closer than it, the tests below decide.
        PointHash hash;
        if (!hash.Build(&o->Vertices[0].Stok, sizeof(CVertex), nv, 2.0f * std::sqrt(tol), 4.0, stop)) {
            stopped = true;
            return quit();
        }
        std::vector<int> near;
        for (int j = 0; j < nv; j++) {
            if (asked(j)) return quit();
            if (!candidate[(size_t)j]) continue;
            const CVertex &b = o->Vertices[j];
            if (!std::isfinite(b.Stok.x) || !std::isfinite(b.Stok.y) || !std::isfinite(b.Stok.z)) continue;
            near.clear();
            hash.Query(b.Stok, 0, nv, near);
            for (int k : near) {
                const CVertex &a = o->Vertices[k];
                if (k != j && vdist2(a.Stok, b.Stok) < tol && vdist2(a.Map, b.Map) < mapTol) return false;
            }
        }
    }
    if (stop && (stopped = stop())) return quit();
    for (int i = 0; i < nf; i++)
        for (int k = 0; k < 3; k++) neighbour(o->Faces[i], k) = across[(size_t)i * 3 + (size_t)k];
    return true;
}

// Neighbours through a welded copy: `tagOpen` lets only the corners of faces with an open edge
// merge; the weld tolerances are those of the caller. `stop` (null: never asked) is asked between
// the steps and every STRETCH records of the table by indices; once it says so, linkNear gives
// false with the neighbours left unset (NeighboursValid 0) and nothing it made kept.
bool linkNear(CObject3D *o, bool tagOpen, float mapTolerance, bool inv, bool (*stop)() = nullptr)
{
    if (o->nFaces <= 0) return true;
    o->NeighboursValid = 1;
    auto halt = [o] {
        o->NeighboursValid = 0;
        return false;
    };
    // A pass over every face record (on millions of faces, tens of milliseconds): asked too.
    for (int i = 0; i < o->nFaces; i++) {
        if (stop && i % STRETCH == 0 && stop()) return halt();
        o->Faces[i].tag = 0;
        o->Faces[i].nL = i;
    }
    bool stopped = false;
    if (NEAR_BY_INDEX && linkByOwnIndices(o, tagOpen, mapTolerance, stop, stopped)) {
        o->Modified = 1;
        return true;
    }
    if (stopped) return halt();
    CObject3D *copy = o->Duplicate2(stop);
    if (!copy) return halt();
    auto dropped = [&](CObject3D *c) {
        if (!stop || !stop()) return false;
        c->Free();
        delete c;
        return true;
    };
    if (tagOpen) {
        copy->SetF012();
        for (int i = 0; i < copy->nFaces; i++) {
            const CFace &f = copy->Faces[i];
            copy->Faces[i].tag = (f.f01 < 0 || f.f12 < 0 || f.f20 < 0) ? 1 : 0;
        }
    }
    if (dropped(copy)) return halt();
    CObject3D *welded = copy->ConvertLinearFull(SMALLF, mapTolerance);
    copy->Free();
    delete copy;
    if (welded && dropped(welded)) return halt();
    if (welded) {
        if (inv) welded->SetF012Inv();
        else welded->SetF012();
        for (int i = 0; i < welded->nFaces; i++) {
            const CFace &w = welded->Faces[i];
            int b = w.nL;
            if (b < 0 || b >= o->nFaces) continue;
            for (int k = 0; k < 3; k++) {
                int n = neighbourOf(w, k);
                int m = (n >= 0 && n < welded->nFaces) ? welded->Faces[n].nL : -1;
                neighbour(o->Faces[b], k) = (m >= 0 && m < o->nFaces) ? m : -1;
            }
        }
        welded->Free();
        delete welded;
    }
    o->Modified = 1;
    return true;
}

} // namespace

bool ABClose(CVector &A, CVector &B) { return vsub(A, B).Norme() < SMALLF2; }

void CObject3D::SetF012()
{
    if (nFaces <= 0) return;
    NeighboursValid = 1;
    linkByIndex(this, false);
}

bool CObject3D::SetF012(bool (*stop)())
{
    if (nFaces <= 0) return true;
    NeighboursValid = 1;
    if (linkByIndex(this, false, stop)) return true;
    NeighboursValid = 0;
    return false;
}

void CObject3D::SetF012Inv()
{
    if (nFaces <= 0) return;
    NeighboursValid = 1;
    linkByIndex(this, true);
}

void CObject3D::SetWF012()
{
    SetF012();
    for (int i = 0; i < nFaces; i++) Faces[i].coef = Faces[i].Norm.Norme2();
}

void CObject3D::SetF012Cull(float x)
{
    NeighboursValid = 1;
    for (int i = 0; i < nFaces; i++) Faces[i].f01 = Faces[i].f12 = Faces[i].f20 = -1;
    if (nFaces <= 0) return;
    VertexFaces vf(this);
    const int MAX_CANDIDATES = 8;
    for (int j = 0; j < nFaces; j++) {
        for (int k = 0; k < 3; k++) {
            if (neighbour(Faces[j], k) != -1) continue;
            int p, q;
            edgeOf(Faces[j], k, p, q);
            if (!vf.valid(p) || !vf.valid(q)) continue;
            // Candidates in the order of p's list, once per entry in q's list, at most 8.
            int cand[MAX_CANDIDATES];
            int nc = 0;
            for (const int *a = vf.begin(p); a != vf.end(p) && nc < MAX_CANDIDATES; a++) {
                if (*a == j) continue;
                for (const int *b = vf.begin(q); b != vf.end(q) && nc < MAX_CANDIDATES; b++)
                    if (*b == *a) cand[nc++] = *a;
            }
            int best = -1;
            float bestDot = 0.0f;
            for (int c = 0; c < nc; c++) {
                float d = vdot(Faces[cand[c]].Norm, Faces[j].Norm);
                if (!(d > x)) continue;
                if (best < 0 || d > bestDot) {
                    best = cand[c];
                    bestDot = d;
                }
            }
            if (best < 0) continue;
            neighbour(Faces[j], k) = best;
            CFace &t = Faces[best];
            for (int m = 0; m < 3; m++) {
                int a, b;
                edgeOf(t, m, a, b);
                if (a == q && b == p) neighbour(t, m) = j;
            }
        }
    }
}

void CObject3D::SetF012Near() { linkNear(this, true, 100.0f, false); }

bool CObject3D::SetF012Near(bool (*stop)()) { return linkNear(this, true, 100.0f, false, stop); }

void CObject3D::SetF012MapNear() { linkNear(this, false, SMALLF2, false); }

void CObject3D::SetF012NearInv() { linkNear(this, false, 100.0f, true); }

std::vector<int> EdgeNeighboursByIndex(const CObject3D* o)
{
    const int n = o->nFaces > 0 ? o->nFaces : 0;
    std::vector<int> out((size_t)n * 3, -1);
    VertexFaces vf(o);
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 3; k++) {
            int p, q;
            edgeOf(o->Faces[i], k, p, q);
            if (!vf.valid(p)) continue;
            // Every face running back from q to p holds p: its list, in increasing index, gives
            // the lowest such face as the search over all faces does.
            for (const int* a = vf.begin(p); a != vf.end(p); a++)
                if (*a != i && runsBack(o->Faces[*a], p, q)) {
                    out[(size_t)i * 3 + k] = *a;
                    break;
                }
        }
    return out;
}

int CObject3D::Face_01(int i) { return searchByIndex(this, i, 0); }
int CObject3D::Face_12(int i) { return searchByIndex(this, i, 1); }
int CObject3D::Face_20(int i) { return searchByIndex(this, i, 2); }

int CObject3D::FaceClose_01(int i) { return searchByPosition(this, i, 0); }
int CObject3D::FaceClose_12(int i) { return searchByPosition(this, i, 1); }
int CObject3D::FaceClose_20(int i) { return searchByPosition(this, i, 2); }

int CObject3D::Face_01QZ(int i, int lo, int hi) { return searchOutward(this, i, 0, lo, hi); }
int CObject3D::Face_12QZ(int i, int lo, int hi) { return searchOutward(this, i, 1, lo, hi); }
int CObject3D::Face_20QZ(int i, int lo, int hi) { return searchOutward(this, i, 2, lo, hi); }
