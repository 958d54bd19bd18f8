#include "modelling/degen.h"

#include "animation/bones/tree.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/maths.h"
#include "mesh/extract.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/edgetable.h"
#include "modelling/welding.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

void clearMarks(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag = 0;
        o->Vertices[i].tag2 = 0;
    }
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].tag = 0;
        o->Faces[j].tag2 = 0;
    }
}

// The degenerate faces of a re-triangulated object, repaired so that every edge another face
// closed stays closed: a face whose corners lie on one line (a cap: one corner on its longest
// edge) goes, and the face across that edge is split at the corner instead (the longest edge is
// flipped); faces with a repeated or invalid corner go (their edges cancel out); two faces folded
// back onto each other (a fin: neighbours with near opposite normals, which then overlap) go when
// no other face runs along their edges, or when they hold the same three points. A crease between valid faces, however sharp, is no
// fault: faces whose removal would open the mesh stay. Removed faces get tag 1; the faces the
// splits add are appended.
class DegenerateRepair {
public:
    // The tables ask `stop` as they are made too; once it said so, the next table is cut at once.
    explicit DegenerateRepair(CObject3D* o, bool (*stop)() = nullptr)
        : o(o), n(o->nFaces), ids(positionIds(o, stop, &cut)), edges(o, ids, cut ? yes : stop), stop(stop)
    {
    }

    // False once the stop said so (asked every 4,096 faces): the object then half repaired, and
    // the tables (hundreds of megabytes on a mesh of millions of faces) freed behind the return.
    bool Run()
    {
        if (repair()) return true;
        edges.FreeLater();
        FreeLargeLater(ids);
        return false;
    }

private:
    bool repair()
    {
        if (cut || !edges.Complete()) return false;
        for (int j = 0; j < n; j++) o->Faces[j].tag = 0;
        gone.assign((size_t)n, 0);
        // Each split adds a face; the bound keeps a chain of splits around a vertex finite.
        int budget = 4 * n + 16;
        std::vector<int> work;
        for (int j = n - 1; j >= 0; j--) work.push_back(j);
        for (size_t step = 0; !work.empty(); step++) {
            if (step % 4096 == 0 && asked()) return false;
            const int j = work.back();
            work.pop_back();
            if (gone[(size_t)j]) continue;
            int c[3];
            corners(j, c);
            if (!valid(c)) {
                drop(j);
                continue;
            }
            int k;
            if (!cap(c, k)) continue;
            // The longest edge runs c[k] -> c[k + 1]; the corner c[k + 2] lies on it. The face
            // across runs back along it, Z -> X.
            const int X = c[k], Z = c[(k + 1) % 3], Y = c[(k + 2) % 3];
            const int g = edges.other(j, name(Z), name(X));
            if (g < 0 || gone[(size_t)g] || budget-- <= 0) {
                // Nothing across the edge: the cap lies on an open border, where it adds nothing.
                if (g < 0) drop(j);
                continue;
            }
            int d[3];
            corners(g, d);
            int r = 0;
            while (r < 3 && !(name(d[r]) == name(Z) && name(d[(r + 1) % 3]) == name(X))) r++;
            if (r == 3) continue;
            // A face across that has no area either: when its own longest edge is this one (two
            // caps back to back), it is split all the same, into halves whose longest edges are
            // shorter and run out to other faces; otherwise (a fan of caps along a straight run
            // of an outline) j waits until g is split itself, which looks at j again.
            int gk;
            const bool flatAcross = cap(d, gk);
            if (flatAcross && gk != r) continue;
            // g's own copies of the edge's ends (a region may have copies of its points).
            const int gz = d[r], gx = d[(r + 1) % 3], D = d[(r + 2) % 3];
            // A half that is a needle (Y next to an end, the half without area) would be split
            // again around that end without end: the cap stays.
            if (!flatAcross && (needle(gz, Y, D) || needle(Y, gx, D))) continue;
            drop(j);
            edges.Remove(g, name(d[0]), name(d[1]), name(d[2]));
            CFace h = face(g);
            face(g).Init(gz, Y, D);
            h.Init(Y, gx, D);
            added.push_back(h);
            gone.push_back(0);
            const int hj = n + (int)added.size() - 1;
            edges.Add(g, name(gz), name(Y), name(D));
            edges.Add(hj, name(Y), name(gx), name(D));
            work.push_back(g);
            work.push_back(hj);
            for (int m : {g, hj}) {
                int e[3];
                corners(m, e);
                for (int q = 0; q < 3; q++) {
                    const int across = edges.other(m, name(e[(q + 1) % 3]), name(e[q]));
                    if (across >= 0) work.push_back(across);
                }
            }
        }
        if (!markFins()) return false;
        finish();
        return true;
    }

    CObject3D* o;
    const int n;
    bool cut = false;  // the ids cut short by the stop
    std::vector<int> ids;
    DirectedEdgeFaces edges;
    std::vector<CFace> added;
    std::vector<unsigned char> gone;
    bool (*stop)();

    bool asked() const { return stop && stop(); }
    static bool yes() { return true; }

    CFace& face(int j) { return j < n ? o->Faces[j] : added[(size_t)(j - n)]; }
    int name(int v) const { return edges.name(v); }
    void corners(int j, int c[3])
    {
        const CFace& f = face(j);
        c[0] = f.v0, c[1] = f.v1, c[2] = f.v2;
    }
    bool valid(const int c[3]) const
    {
        for (int k = 0; k < 3; k++)
            if (c[k] < 0 || c[k] >= o->nVertices) return false;
        return name(c[0]) != name(c[1]) && name(c[1]) != name(c[2]) && name(c[0]) != name(c[2]);
    }
    const CVector& P(int v) const { return o->Vertices[v].Stok; }
    void drop(int j)
    {
        gone[(size_t)j] = 1;
        int c[3];
        corners(j, c);
        if (valid(c)) edges.Remove(j, name(c[0]), name(c[1]), name(c[2]));
    }
    // Whether the corners lie on one line: the corner across the longest edge k is no further
    // from it than a part in 10^6 of its length (some ten times a float's rounding), measured in
    // double; however short the face's other edges are, as the measure is of its shape.
    bool cap(const int c[3], int& k) const
    {
        double len2[3];
        for (int e = 0; e < 3; e++) {
            const CVector &a = P(c[e]), &b = P(c[(e + 1) % 3]);
            const double x = (double)b.x - a.x, y = (double)b.y - a.y, z = (double)b.z - a.z;
            len2[e] = x * x + y * y + z * z;
        }
        k = len2[0] >= len2[1] && len2[0] >= len2[2] ? 0 : (len2[1] >= len2[2] ? 1 : 2);
        return flat(P(c[k]), P(c[(k + 1) % 3]), P(c[(k + 2) % 3]), len2[k]);
    }
    // Whether y lies on the line x -> z within the tolerance of cap (l2: the squared length of the
    // longest edge of the three).
    static bool flat(const CVector& x, const CVector& z, const CVector& y, double l2)
    {
        const double ux = (double)z.x - x.x, uy = (double)z.y - x.y, uz = (double)z.z - x.z;
        const double vx = (double)y.x - x.x, vy = (double)y.y - x.y, vz = (double)y.z - x.z;
        const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
        return cx * cx + cy * cy + cz * cz <= 1e-12 * l2 * l2;
    }
    // Whether the face a, b, c has no area and an edge under a thousandth of its longest.
    bool needle(int a, int b, int c) const
    {
        int corner[3] = {a, b, c}, k;
        if (!cap(corner, k)) return false;
        const CVector &x = P(corner[(k + 1) % 3]), &y = P(corner[(k + 2) % 3]), &z = P(corner[k]);
        const double shortest = std::min(vdist2(x, y), vdist2(y, z)), longest = vdist2(x, z);
        return shortest <= 1e-6 * longest;
    }
    CVector normal(int j)
    {
        int c[3];
        corners(j, c);
        return vdirection(vcross(vsub(P(c[2]), P(c[0])), vsub(P(c[1]), P(c[0]))));
    }
    // Whether every face running back along an edge of a or b is a or b or already gone.
    bool removable(int a, int b)
    {
        for (int j : {a, b}) {
            int c[3];
            corners(j, c);
            for (int k = 0; k < 3; k++) {
                for (int g : edges.faces(name(c[(k + 1) % 3]), name(c[k])))
                    if (g != a && g != b && !gone[(size_t)g]) return false;
            }
        }
        return true;
    }
    // Whether b holds a's three points turned the other way: the two close each other's edges,
    // so they go together without opening anything, whatever else meets there.
    bool twins(int a, int b)
    {
        int c[3], d[3];
        corners(a, c);
        corners(b, d);
        for (int r = 0; r < 3; r++)
            if (name(c[0]) == name(d[r]) && name(c[1]) == name(d[(r + 2) % 3]) && name(c[2]) == name(d[(r + 1) % 3])) return true;
        return false;
    }
    bool markFins()
    {
        // Folded back: the normals within about 18 degrees of opposite.
        const float fold = -0.95f;
        const int total = n + (int)added.size();
        // The faces no longer change: their normals are taken once, in face order, instead of
        // reading a neighbour's face and corners at random for every edge.
        std::vector<CVector> normals;
        ReserveLarge(normals, (size_t)total);
        for (int j = 0; j < total; j++) normals.push_back(gone[(size_t)j] ? vmake(0, 0, 0) : normal(j));
        for (int j = 0; j < total; j++) {
            if (j % 4096 == 0 && asked()) return false;
            if (gone[(size_t)j]) continue;
            int c[3];
            corners(j, c);
            for (int k = 0; k < 3 && !gone[(size_t)j]; k++) {
                const int g = edges.other(j, name(c[(k + 1) % 3]), name(c[k]));
                if (g < 0 || gone[(size_t)g] || vdot(normals[(size_t)j], normals[(size_t)g]) >= fold || !(twins(j, g) || removable(j, g)))
                    continue;
                drop(j);
                drop(g);
            }
        }
        return true;
    }
    // Appends the added faces to the object and writes the marks into the face tags.
    void finish()
    {
        if (!added.empty()) {
            CFace* f = new CFace[(size_t)n + added.size()];
            for (int j = 0; j < n; j++) f[j] = o->Faces[j];
            for (size_t k = 0; k < added.size(); k++) f[(size_t)n + k] = added[k];
            delete[] o->Faces;
            o->Faces = f;
            o->nFaces = n + (int)added.size();
            o->SetFaces();
        }
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = gone[(size_t)j] ? 1 : 0;
    }
};

}  // namespace

namespace {

// Once the stop said so, each step's object is freed, its records behind the return (a cancel
// otherwise waited for hundreds of megabytes of pages to go back to the system).
CObject3D* dropped(CObject3D* made)
{
    FreeObjectLater(made);
    delete made;
    return nullptr;
}

// A step's input, freed once the next step has made its object, and the stop asked: once it said
// so, both go behind the return (freeing the field's re-triangulated copy held a cancel for tens
// of milliseconds).
bool handOn(CObject3D* done, CObject3D* made, bool (*stop)())
{
    if (stop && stop()) {
        dropped(done);
        dropped(made);
        return true;
    }
    ReleaseObject(done);
    return false;
}

}  // namespace

CObject3D* RepairDegenerateFaces(CObject3D* b, bool (*stop)())
{
    clearMarks(b);
    if (!DegenerateRepair(b, stop).Run()) return dropped(b);
    int kept = 0;
    for (int j = 0; j < b->nFaces; j++) kept += b->Faces[j].tag == 0;
    if (kept == b->nFaces) return b;
    if (kept == 0) {
        ReleaseObject(b);
        CObject3D* none = new CObject3D;
        none->Init(0, 0);
        return none;
    }
    bool cut = false;
    CObject3D* k = DuplicateSelected2(b, 0, stop, &cut);
    if (cut || !k) return dropped(b);
    if (handOn(b, k, stop)) return nullptr;
    return k;
}

CObject3D* Degen(CObject3D* o) { return Degen(o, nullptr); }

CObject3D* Degen(CObject3D* o, bool (*stop)())
{
    CObject3D* w = ConvertLinear(o, SMALLF, SMALLF2, 1, stop);
    if (!w) return nullptr;
    if (stop && stop()) return dropped(w);
    // The re-triangulation runs on this weld as it stands: the mesh weld in front of it in
    // OptimizeMeshBoolean joins points closer than about 0.003, which on a small object (a 0.1
    // cube with voids, edges of 0.0001) merged most of its vertices.
    // No result: the stop said so.
    CObject3D* b = w->OptimizeMeshBoolean_simple(stop);
    if (!b) return dropped(w);
    if (handOn(w, b, stop)) return nullptr;
    CObject3D* k = RepairDegenerateFaces(b, stop);
    if (!k) return nullptr;
    if (k->nFaces == 0) return k;
    CObject3D* r = ConvertLinear(k, SMALLF, SMALLF2, 1, stop);
    if (!r) return dropped(k);
    if (handOn(k, r, stop)) return nullptr;
    CObject3D* t = r->OptimizeMeshBoolean_simple(stop);
    if (!t) return dropped(r);
    if (handOn(r, t, stop)) return nullptr;
    // The second re-triangulation cuts ears of no area where an outline runs straight on through
    // a point again: they are repaired as the first ones were.
    CObject3D* result = RepairDegenerateFaces(t, stop);
    if (result) clearMarks(result);
    return result;
}

void TakeArraysOf(CObject3D* o, CObject3D* c)
{
    delete[] o->Vertices;
    delete[] o->Faces;
    o->Vertices = c->Vertices;
    o->nVertices = c->nVertices;
    o->Faces = c->Faces;
    o->nFaces = c->nFaces;
    c->Vertices = nullptr;
    c->Faces = nullptr;
    c->nVertices = c->nFaces = 0;
    // The copy's key records follow its vertices: the kept vertices keep theirs.
    const int nk = o->nKeys < 1024 ? o->nKeys : 1024;
    for (int k = 0; k < nk; k++) {
        delete[] o->Keys[k];
        o->Keys[k] = k < c->nKeys ? c->Keys[k] : nullptr;
        if (k < c->nKeys) c->Keys[k] = nullptr;
    }
    o->NeighboursValid = 0;
    o->FreeMCV();
    o->SetFaces();
    ReleaseObject(c);
}

void CleanFacesDegen(CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        o->Faces[j].tag = f.v0 < 0 || f.v1 < 0 || f.v2 < 0 ? 1 : 0;
    }
    CObject3D* c = o->DuplicateSelected2(0);
    if (c) TakeArraysOf(o, c);
}

void CleanObj(CObject3D* o)
{
    if (o) clearMarks(o);
}

void CleanObj(int i)
{
    const bool added = TOGGLE_ADDED != 0;
    const int n = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (i < 0 || i >= n) return;
    CObject3D* o = added ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
    CleanObj(o);
}

void CleanAll()
{
    for (int i = 0; i < Scene.NbWorldObjects;) {
        const CObject3D* o = Scene.WorldObjects[i];
        if (!o || (o->nVertices <= 0 && o->nFaces <= 0)) DeleteWorldbyNum(i);
        else i++;
    }
    for (int i = 0; i < Scene.NbAddedObjects;) {
        const CObject3D* o = Scene.AddedObjects[i];
        if (!o || o->nFaces <= 0) DeleteAddedbyNum(i);
        else i++;
    }
}

void Sanitizer(CObject3D* o, CTree* tree)
{
    int w = o->ReorderY();
    int n = 0;
    if (tree) tree->GetNbEntries(tree->Root, &n);
    const int nv = o->nVertices;
    if (nv <= 0) return;
    // The node pivots by id (the squared distances are taken when a vertex needs them).
    std::vector<CNode*> nodes((size_t)n, nullptr);
    for (int j = 0; j < n; j++) tree->GetNodeById(tree->Root, &nodes[(size_t)j], j);
    const unsigned N = (unsigned)n;
    for (bool again = true; again;) {
        again = false;
        for (int v = 0; v < nv; v++) {
            CVertex& x = o->Vertices[v];
            if (x.Index[0] >= N) {
                int choice = -1;
                float best = 10000000.0f;
                for (int j = 0; j < n; j++) {
                    if (!nodes[(size_t)j]) continue;
                    CVector d = vsub(nodes[(size_t)j]->Pivot, x.Stok);
                    if (vdot(d, d) < best) {
                        best = vdot(d, d);
                        choice = j;
                    }
                }
                const int lo = v - 2 * w > 0 ? v - 2 * w : 0;
                const int hi = v + 2 * w < nv ? v + 2 * w : nv;
                for (int u = lo; u < hi; u++) {
                    const CVertex& y = o->Vertices[u];
                    if (u == v || y.Index[0] >= N) continue;
                    CVector d = vsub(y.Stok, x.Stok);
                    float dd = vdot(d, d);
                    if (dd < best) {
                        best = dd;
                        choice = y.Index[0];
                    }
                }
                if (choice >= 0) {
                    x.Index[0] = (unsigned short)choice;
                    again = true;
                }
            }
            for (int k = 1; k < 4; k++)
                if (x.Index[k] >= N) x.Index[k] = x.Index[0];
        }
    }
}

int OBJScale(CObject3D* o)
{
    BakePlacement(o);
    CVector mn, mx;
    StokBox(o, mn, mx);
    o->BoxMin = mn;
    o->BoxMax = mx;
    o->BoxCenter.Init((mn.x + mx.x) * 0.5f, (mn.y + mx.y) * 0.5f, (mn.z + mx.z) * 0.5f);
    // A flat axis has no extent to divide by: it keeps scale 1 there.
    auto size = [](float a, float b) { return b - a > 0.0f ? b - a : 1.0f; };
    const float sx = size(mn.x, mx.x), sy = size(mn.y, mx.y), sz = size(mn.z, mx.z);
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        p.Init((p.x - o->BoxCenter.x) / sx, (p.y - o->BoxCenter.y) / sy, (p.z - o->BoxCenter.z) / sz);
    }
    return o->nVertices;
}

void OBJRestore(CObject3D* o, CObject3D* ref)
{
    o->Calculate();
    auto size = [](float a, float b) { return b - a > 0.0f ? b - a : 1.0f; };
    const float sx = size(ref->BoxMin.x, ref->BoxMax.x), sy = size(ref->BoxMin.y, ref->BoxMax.y),
                sz = size(ref->BoxMin.z, ref->BoxMax.z);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& w = o->Vertices[i].Calc;
        o->Vertices[i].Stok.Init(w.x * sx + ref->BoxCenter.x, w.y * sy + ref->BoxCenter.y, w.z * sz + ref->BoxCenter.z);
    }
    o->Coo = o->Centered();
}
