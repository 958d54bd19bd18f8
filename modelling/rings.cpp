#include "modelling/rings.h"

#include "mesh/object3d.h"
#include "mesh/pointhash.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool coincide(const CVector& a, const CVector& b) { return vdist2(a, b) < SMALLF; }

float& axisOf(CVector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The faces with a corner at a vertex's position, in face order, for the ring step: every other
// face has no others for that vertex. Built on the positions of the moment.
class CoincidentFaces {
public:
    explicit CoincidentFaces(CObject3D* o) : o(o)
    {
        start.assign((size_t)o->nVertices + 1, 0);
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            start[(size_t)f.v0 + 1]++;
            start[(size_t)f.v1 + 1]++;
            start[(size_t)f.v2 + 1]++;
        }
        for (int i = 0; i < o->nVertices; i++) start[(size_t)i + 1] += start[(size_t)i];
        faces.resize((size_t)start.back());
        std::vector<int> at(start.begin(), start.end() - 1);
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            faces[(size_t)at[(size_t)f.v0]++] = j;
            faces[(size_t)at[(size_t)f.v1]++] = j;
            faces[(size_t)at[(size_t)f.v2]++] = j;
        }
        if (o->nVertices > 0)
            hash.Build(&o->Vertices[0].Stok, sizeof(CVertex), o->nVertices, std::sqrt(SMALLF) * 1.001f);
    }

    // The vertices lying on p (closer than the coincidence distance), in increasing order.
    void coinciding(const CVector& p, std::vector<int>& out) const
    {
        out.clear();
        hash.Query(p, 0, o->nVertices, out);
        out.erase(std::remove_if(out.begin(), out.end(), [&](int u) { return !coincide(p, o->Vertices[u].Stok); }), out.end());
    }
    struct Range {
        const int *b, *e;
        const int* begin() const { return b; }
        const int* end() const { return e; }
    };
    // The faces with a corner at vertex u, in increasing order.
    Range facesOf(int u) const { return Range{faces.data() + start[(size_t)u], faces.data() + start[(size_t)u + 1]}; }

    // Calls visit(m1, m2) for every face, in face order, that has others for vertex v.
    template <class F>
    void others(int v, F visit)
    {
        const CVector p = o->Vertices[v].Stok;
        near.clear();
        hash.Query(p, 0, o->nVertices, near);
        list.clear();
        for (int u : near)
            if (coincide(p, o->Vertices[u].Stok))
                list.insert(list.end(), faces.begin() + start[(size_t)u], faces.begin() + start[(size_t)u + 1]);
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        for (int j : list) {
            const CFace& f = o->Faces[j];
            int m1 = -1, m2 = -1;
            if (coincide(p, o->Vertices[f.v0].Stok)) m1 = f.v1, m2 = f.v2;
            if (coincide(p, o->Vertices[f.v1].Stok)) m1 = f.v0, m2 = f.v2;
            if (coincide(p, o->Vertices[f.v2].Stok)) m1 = f.v0, m2 = f.v1;
            if (m1 >= 0) visit(m1, m2);
        }
    }

private:
    CObject3D* o;
    std::vector<int> start, faces, near, list;
    PointHash hash;
};

void markOpenEdges(CObject3D* o, bool ownIndex)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    auto mark = [&](int v) { o->Vertices[v].tag = ownIndex ? v + 1 : 1; };
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        if (f.f01 < 0) mark(f.v0), mark(f.v1);
        if (f.f12 < 0) mark(f.v1), mark(f.v2);
        if (f.f20 < 0) mark(f.v2), mark(f.v0);
    }
}

}  // namespace

void magnet(CVector& v, float step)
{
    const float inv = 1.0f / step;
    if (!std::isfinite(step) || step == 0 || !std::isfinite(inv)) return;
    v.x = step * std::trunc(v.x * inv);
    v.y = step * std::trunc(v.y * inv);
    v.z = step * std::trunc(v.z * inv);
}

void SelectInvert(CObject3D* obj)
{
    for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag = 1 - obj->Vertices[i].tag;
}

void SelectEdges(CObject3D* obj) { markOpenEdges(obj, true); }
void SelectEdgesOne(CObject3D* obj) { markOpenEdges(obj, false); }

void SelectClose(CObject3D* obj)
{
    for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag2 = obj->Vertices[i].tag;
    CoincidentFaces rings(obj);
    for (int j = 0; j < obj->nVertices; j++) {
        const int value = obj->Vertices[j].tag2;
        if (!value) continue;
        rings.others(j, [&](int m1, int m2) { obj->Vertices[m1].tag = obj->Vertices[m2].tag = value; });
    }
}

int SelectCloseTag(CObject3D* obj, int level)
{
    CoincidentFaces rings(obj);
    int marked = 0;
    for (int j = 0; j < obj->nVertices; j++) {
        if (obj->Vertices[j].tag != level) continue;
        rings.others(j, [&](int m1, int m2) {
            for (int m : {m1, m2})
                if (obj->Vertices[m].tag == 0) {
                    obj->Vertices[m].tag = level + 1;
                    marked++;
                }
        });
    }
    return marked;
}

void MoveSelected(CObject3D* obj, int axis, float amount)
{
    if (axis < 0 || axis > 2) return;
    for (int i = 0; i < obj->nVertices; i++)
        if (obj->Vertices[i].tag) axisOf(obj->Vertices[i].Stok, axis) += amount;
}

int MoveLevel(CObject3D* obj, int axis, float amount, int mode)
{
    const int nv = obj->nVertices;
    for (int i = 0; i < nv; i++) obj->Vertices[i].coef = 0;
    CoincidentFaces rings(obj);
    int found = 0;
    for (int i = 0; i < nv; i++) {
        const int t = obj->Vertices[i].tag;
        if (!t) continue;
        const int r = t - 1;  // the border vertex this ring grew from
        rings.others(i, [&](int m1, int m2) {
            for (int m : {m1, m2}) {
                CVertex& v = obj->Vertices[m];
                if (v.tag != 0) continue;
                found = 1;
                if (r < 0 || r >= nv) continue;
                CVector& ref = obj->Vertices[r].Stok;
                if (!(mode & 1))
                    v.coef = std::sqrt(vdist2(v.Stok, ref));
                else if (axis >= 0 && axis <= 2)
                    v.coef = std::fabs(axisOf(v.Stok, axis) - axisOf(ref, axis));
            }
        });
    }
    float most = 0;
    for (int i = 0; i < nv; i++) most = std::max(most, obj->Vertices[i].coef);
    if (mode >= 2)
        for (int i = 0; i < nv; i++) obj->Vertices[i].coef = std::min(obj->Vertices[i].coef, 0.8f * most);
    if (axis >= 0 && axis <= 2)
        for (int i = 0; i < nv; i++) axisOf(obj->Vertices[i].Stok, axis) += obj->Vertices[i].coef * amount;
    return found;
}

void MergeClose(CObject3D* obj)
{
    obj->Modified = 1;
    const int nf = obj->nFaces;
    if (nf == 0 || obj->nVertices == 0) return;
    const int W = obj->ReorderY();
    // Grid step: the mean of the smallest coordinate difference along each edge.
    double sum = 0;
    for (int j = 0; j < nf; j++) {
        const CFace& f = obj->Faces[j];
        const int e[3][2] = {{f.v0, f.v1}, {f.v1, f.v2}, {f.v0, f.v2}};
        for (const auto& ab : e) {
            const CVector d = vsub(obj->Vertices[ab[0]].Stok, obj->Vertices[ab[1]].Stok);
            sum += std::min(std::fabs(d.x), std::min(std::fabs(d.y), std::fabs(d.z)));
        }
    }
    const float g = (float)(sum / (3.0 * nf));
    // A zero step (every edge flat along some axis, as on an axis-aligned grid) has no grid to
    // snap to: the positions stay as they are.
    CVector snapped;
    auto snap = [&](CVector p) {
        magnet(p, g);
        return p;
    };
    for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].Stok = snap(obj->Vertices[i].Stok);
    obj->SetF012Near();
    for (int i = 0; i < obj->nVertices; i++) {
        obj->Vertices[i].tag = obj->Vertices[i].tag2 = 0;
        obj->Vertices[i].group = 0;
    }
    markOpenEdges(obj, false);
    const int nv = obj->nVertices;
    for (int l = 0; l < nv; l++) {
        if (!obj->Vertices[l].tag) continue;
        const long long lo = std::max(0LL, (long long)l - 4LL * W), hi = std::min((long long)nv, (long long)l + 4LL * W);
        int best = -1;
        float bestD = 10000.0f;
        for (long long m = lo; m < hi; m++) {
            if (m == l) continue;
            const float d = vdist2(obj->Vertices[l].Stok, obj->Vertices[m].Stok);
            if (d < bestD) {
                bestD = d;
                best = (int)m;
            }
        }
        obj->Vertices[l].group = -1;
        if (best >= 0) {
            snapped = snap(vscale(vadd(obj->Vertices[l].Stok, obj->Vertices[best].Stok), 0.5f));
            obj->Vertices[l].Stok = obj->Vertices[best].Stok = snapped;
        }
    }
    // Faces turned over or collapsed by the moves: (v1 - v0) x (v2 - v0) no longer opposes the
    // stored normal (which is (v2 - v0) x (v1 - v0) of the positions before).
    for (int j = 0; j < nf; j++) {
        CFace& f = obj->Faces[j];
        const CVector &a = obj->Vertices[f.v0].Stok, &b = obj->Vertices[f.v1].Stok, &c = obj->Vertices[f.v2].Stok;
        f.tag2 = vdot(vcross(vsub(b, a), vsub(c, a)), f.Norm) >= 0 ? 2 : 0;
    }
    // The face sort moves the records: the neighbour links are renumbered through it.
    for (int j = 0; j < nf; j++) obj->Faces[j].tag = j;
    const int W2 = obj->ReorderYFaces();
    std::vector<int> where((size_t)nf);
    for (int j = 0; j < nf; j++) where[(size_t)obj->Faces[j].tag] = j;
    for (int j = 0; j < nf; j++) {
        CFace& f = obj->Faces[j];
        for (int* n : {&f.f01, &f.f12, &f.f20})
            if (*n >= 0 && *n < nf) *n = where[(size_t)*n];
    }
    obj->SetFaces();
    auto pos = [&](int v) -> const CVector& { return obj->Vertices[v].Stok; };
    auto neighbourOf = [&](int n, int f) {
        if (n < 0) return false;
        const CFace& g = obj->Faces[n];
        return g.f01 == f || g.f12 == f || g.f20 == f;
    };
    // Face l repeats face k when three of their directed edges lie on each other, or two and k
    // touches a neighbour of l.
    auto repeats = [&](const CFace& fl, int k) {
        const CFace& fk = obj->Faces[k];
        const int a[3] = {fl.v0, fl.v1, fl.v2}, b[3] = {fk.v0, fk.v1, fk.v2};
        int matches = 0;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                if (coincide(pos(a[i]), pos(b[j])) && coincide(pos(a[(i + 1) % 3]), pos(b[(j + 1) % 3]))) matches++;
        return matches == 3 ||
               (matches == 2 && (neighbourOf(fl.f01, k) || neighbourOf(fl.f12, k) || neighbourOf(fl.f20, k)));
    };
    // Every edge match needs a corner of k on a corner of l, so only the faces around the
    // vertices coinciding with l's corners are tried (the faces of the sort window 2 W2 on either
    // side, still unmarked, as a scan of the window would): the same marks in near-linear time.
    // Marks only rise during the pass, so trying the candidates in any order finds a repeat
    // exactly when the scan does.
    CoincidentFaces around(obj);
    std::vector<int> near;
    for (int l = 0; l < nf; l++) {
        CFace& fl = obj->Faces[l];
        if (fl.tag2 != 0) continue;
        const long long lo = std::max(0LL, (long long)l - 2LL * W2), hi = std::min((long long)nf, (long long)l + 2LL * W2);
        auto found = [&]() {
            for (int c : {fl.v0, fl.v1, fl.v2}) {
                around.coinciding(pos(c), near);
                for (int u : near)
                    for (int k : around.facesOf(u))
                        if (k != l && k >= lo && k < hi && obj->Faces[k].tag2 == 0 && repeats(fl, k)) return true;
            }
            return false;
        };
        if (found()) fl.tag2 = 1;
    }
    for (int j = 0; j < nf; j++) {
        CFace& f = obj->Faces[j];
        if (f.tag2 == 2) f.tag2 = 1;
        if (coincide(pos(f.v0), pos(f.v1)) || coincide(pos(f.v1), pos(f.v2)) || coincide(pos(f.v2), pos(f.v0))) f.tag2 = 1;
    }
}
