// The modelling tests' reference computations whose loops over every vertex or edge do the
// work, compiled optimised (modelling/CMakeLists.txt) where the test sources are not: at -O0 the
// welding comparison spent almost all its time in its reference weld.
#include "modelling/tests/modelfixtures.h"
#include "modelling/tests/weldrules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

// The weld by its rules, as a plain windowed scan over a sorted copy (ReorderY moves it).
CObject3D* weldByRules(CObject3D* o, float a, float b, int mode, int window, bool snap)
{
    // ReorderY works on o itself, so the copy, the vertex count and the face corners are read only
    // after it. The caller's object stays changed, even when the result is nullptr.
    const int nv0 = o->nVertices;
    int w = o->ReorderY();
    if (w > nv0) w = nv0;
    const int nv = o->nVertices;
    std::vector<CVertex> rec(o->Vertices, o->Vertices + nv);
    std::vector<CVector2> map((size_t)nv);
    for (int i = 0; i < nv; i++) {
        // A NaN coordinate would make the mapping test below false and block the weld, so it
        // counts as 0 here. The copied vertex keeps its own Map.
        map[i] = rec[i].Map;
        if (std::isnan(map[i].x)) map[i].x = 0;
        if (std::isnan(map[i].y)) map[i].y = 0;
    }
    bool anySelected = false;
    for (int j = 0; j < o->nFaces; j++) anySelected = anySelected || o->Faces[j].tag2 != 0;
    // Without a selected face every vertex may weld. With one, only corners of selected faces may
    // be replaced, though they can still join an earlier vertex that is not selected.
    std::vector<char> may((size_t)nv, anySelected ? 0 : 1);
    for (int j = 0; j < o->nFaces && anySelected; j++)
        if (o->Faces[j].tag2)
            for (int v : {o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2})
                if (v >= 0 && v < nv) may[v] = 1;
    // A negative b all but switches the mapping test off: mappings less than 1000 apart still
    // pass.
    const float a2 = a * a, b2 = b < 0 ? 1000000.0f : b * b;
    std::vector<int> rep((size_t)nv, -1);
    for (int l = 0; l < nv; l++) {
        const CVector& p = rec[l].Stok;
        if (!may[l] || std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) continue;
        // Only the window * w vertices before l are searched: with window 2, w 5 and l 12 the scan
        // starts at vertex 2.
        for (int m = std::max(0, l - window * w); m < l; m++) {
            const CVector& q = rec[m].Stok;
            float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
            float du = map[l].x - map[m].x, dv = map[l].y - map[m].y;
            if (dx * dx + dy * dy + dz * dz < a2 && (snap || du * du + dv * dv < b2)) {
                // Taking over the match's own representative keeps rep one step deep. With
                // vertices at 0, 0.6a and 1.2a, the third matches the second and gets rep 0,
                // although it is farther than a from it.
                rep[l] = rep[m] >= 0 ? rep[m] : m;
                break;
            }
        }
    }
    std::vector<int> index((size_t)nv, -1);
    int kept = 0;
    for (int l = 0; l < nv; l++) {
        // Snapping keeps every vertex, so index[l] is l. Otherwise only representatives are
        // numbered: rep {-1, 0, -1} gives index {0, -1, 1}.
        if (snap || rep[l] < 0) index[l] = kept++;
    }
    // New number of an old corner, or -1 for a corner out of range, which drops its face below.
    auto at = [&](int v) { return v < 0 || v >= nv ? -1 : (snap ? v : index[rep[v] >= 0 ? rep[v] : v]); };
    std::vector<int> faces;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        int c[3] = {at(f.v0), at(f.v1), at(f.v2)};
        if (c[0] >= 0 && c[1] >= 0 && c[2] >= 0 && c[0] != c[1] && c[1] != c[2] && c[0] != c[2]) faces.push_back(j);
    }
    if (faces.empty()) return nullptr;
    CObject3D* r = new CObject3D;
    r->Init(kept, (int)faces.size());
    std::memset(static_cast<void*>(r->Vertices), 0, sizeof(CVertex) * (size_t)kept);
    std::memset(static_cast<void*>(r->Faces), 0, sizeof(CFace) * faces.size());
    for (int l = 0, k = 0; l < nv; l++) {
        // Vertices are copied in the order they were numbered, so k equals index[l] and the face
        // corners from at() fit.
        if (index[l] < 0 || (!snap && rep[l] >= 0)) continue;
        r->Vertices[k] = rec[l];
        // A snapped vertex takes only the position of its representative; its mapping and other
        // fields stay its own.
        if (snap && rep[l] >= 0) r->Vertices[k].Stok = rec[rep[l]].Stok;
        k++;
    }
    r->nKeys = snap ? 0 : std::min(o->nKeys, 1024);  // the snapping weld carries no keys
    for (int k = 0; k < r->nKeys; k++) {
        r->Keys[k] = new float[(size_t)kept * 6]();
        for (int l = 0, i = 0; l < nv; l++)
            if (snap || rep[l] < 0) {
                // Each key holds six floats per vertex, packed with the same filter as the
                // vertices. A key absent from o leaves zeros.
                if (o->Keys[k]) std::memcpy(r->Keys[k] + (size_t)i * 6, o->Keys[k] + (size_t)l * 6, sizeof(float) * 6);
                i++;
            }
    }
    for (size_t k = 0; k < faces.size(); k++) {
        const CFace& f = o->Faces[faces[k]];
        CFace& d = r->Faces[k];
        d.Init(at(f.v0), at(f.v1), at(f.v2));
        d.tag = f.tag;
        d.coef = f.coef;
        d.nT = f.nT;
        // In mode 0 nL records the number of the source face instead of copying its value.
        d.nL = mode == 0 ? faces[k] : f.nL;
        d.tag2 = f.tag2;
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    return r;
}

namespace mfix {

namespace {

// Points in cubic cells of side h, for the searches near a point or along a segment.
struct Cells {
    double h;
    std::unordered_map<uint64_t, std::vector<int>> at;
    explicit Cells(double side) : h(side) {}
    // Floor keeps cells equally wide on both sides of zero: with h 1, -0.2 falls in cell -1 and
    // 0.2 in cell 0.
    int64_t cell(double x) const { return (int64_t)std::floor(x / h); }
    static uint64_t key(int64_t i, int64_t j, int64_t k)
    {
        // Each index keeps its low 21 bits, so cells 2097152 apart on an axis share a bucket. A
        // search can therefore hand out far points, and callers must test the distance themselves.
        return ((uint64_t)(i & 0x1fffff) << 42) | ((uint64_t)(j & 0x1fffff) << 21) | (uint64_t)(k & 0x1fffff);
    }
    void add(const CVector& p, int id) { at[key(cell(p.x), cell(p.y), cell(p.z))].push_back(id); }
    // Calls f(id) for the points of every cell meeting the box [lo, hi].
    template <class F> void each(const double lo[3], const double hi[3], F f) const
    {
        for (int64_t i = cell(lo[0]); i <= cell(hi[0]); i++)
            for (int64_t j = cell(lo[1]); j <= cell(hi[1]); j++)
                for (int64_t k = cell(lo[2]); k <= cell(hi[2]); k++) {
                    auto it = at.find(key(i, j, k));
                    if (it == at.end()) continue;
                    for (int id : it->second) f(id);
                }
    }
};

}  // namespace

// Vertices are merged into points, each edge is cut at the points lying on it, and the directed
// pieces are counted against their reverses. So a long edge A to B facing B to M and M to A is not
// open. Face corners must be valid vertex numbers, and with eps 0 nothing merges.
int openEdgesSplit(CObject3D* o, float eps)
{
    std::vector<CVector> pts;
    std::vector<int> id((size_t)o->nVertices);
    const double e2 = (double)eps * eps;
    auto d2 = [](const CVector& p, const CVector& q) {
        const double x = p.x - q.x, y = p.y - q.y, z = p.z - q.z;
        return x * x + y * y + z * z;
    };
    // Each vertex joins the first point within eps, in the order the points were made.
    Cells near(std::max((double)eps, 1e-12));
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        const double lo[3] = {p.x - (double)eps, p.y - (double)eps, p.z - (double)eps};
        const double hi[3] = {p.x + (double)eps, p.y + (double)eps, p.z + (double)eps};
        // The next free number stands for no match. Cells are not visited in point order, so the
        // smallest matching number is kept. Distances are taken to the point itself, not along a
        // chain: vertices at 0, 0.8 eps and 1.6 eps make two points.
        int k = (int)pts.size();
        near.each(lo, hi, [&](int q) {
            if (q < k && d2(pts[(size_t)q], p) < e2) k = q;
        });
        if (k == (int)pts.size()) {
            pts.push_back(p);
            near.add(p, k);
        }
        id[(size_t)i] = k;
    }
    // The points that lie on an edge are looked for in cells of about an edge's length.
    double length = 0;
    int edges = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        // Only the first edge of each face is sampled; the average affects the speed of the
        // search, not which points pass its distance test.
        length += std::sqrt(d2(o->Vertices[f.v0].Stok, o->Vertices[f.v1].Stok));
        edges++;
    }
    Cells along(std::max(edges ? length / edges : 1.0, (double)eps));
    for (int k = 0; k < (int)pts.size(); k++) along.add(pts[(size_t)k], k);
    std::map<std::pair<int, int>, int> count;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {id[(size_t)f.v0], id[(size_t)f.v1], id[(size_t)f.v2]};
        for (int e = 0; e < 3; e++) {
            const int ia = v[e], ib = v[(e + 1) % 3];
            // An edge whose ends merged has no direction to match. With eps above zero, distinct
            // points are at least eps apart, so L2 below is not zero.
            if (ia == ib) continue;
            const CVector &a = pts[(size_t)ia], &b = pts[(size_t)ib];
            const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z, L2 = dx * dx + dy * dy + dz * dz;
            std::vector<std::pair<double, int>> on = {{0.0, ia}, {1.0, ib}};
            const double lo[3] = {std::min(a.x, b.x) - (double)eps, std::min(a.y, b.y) - (double)eps, std::min(a.z, b.z) - (double)eps};
            const double hi[3] = {std::max(a.x, b.x) + (double)eps, std::max(a.y, b.y) + (double)eps, std::max(a.z, b.z) + (double)eps};
            along.each(lo, hi, [&](int k) {
                if (k == ia || k == ib) return;
                const CVector& q = pts[(size_t)k];
                const double t = ((q.x - a.x) * dx + (q.y - a.y) * dy + (q.z - a.z) * dz) / L2;
                // Only points strictly between the ends count, so ia and ib stay first and last
                // after the sort.
                if (t <= 0 || t >= 1) return;
                const double ex = a.x + t * dx - q.x, ey = a.y + t * dy - q.y, ez = a.z + t * dz - q.z;
                if (ex * ex + ey * ey + ez * ez < e2) on.push_back({t, k});
            });
            std::sort(on.begin(), on.end());
            // A point 7 at t 0.25 turns the edge into the pieces ia to 7 and 7 to ib.
            for (size_t k = 0; k + 1 < on.size(); k++) count[{on[k].second, on[k + 1].second}]++;
        }
    }
    int open = 0;
    for (auto& kv : count) {
        // find does not add missing reverse pieces to the map being walked, as the index operator
        // would.
        auto it = count.find({kv.first.second, kv.first.first});
        const int back = it == count.end() ? 0 : it->second;
        // Only the direction in excess adds: three pieces one way and one back give 2, and the
        // reverse entry gives nothing.
        if (kv.second > back) open += kv.second - back;
    }
    return open;
}

}  // namespace mfix
