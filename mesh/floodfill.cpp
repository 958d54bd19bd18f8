// Face tagging by flood fill: regions grown from a start face across shared edges while a
// criterion holds, the numbering of connected parts, plane tagging, and the splitting of a mesh
// into coplanar regions that no longer share vertices.
//
// The fills walk depth first on a stack of their own, in the order a recursive walk would take
// (neighbours across edges 0, 1, 2), so that a region as large as the whole mesh does not
// exhaust the small stack of a worker thread.
#include "mesh/floodfill.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/polledsort.h"
#include "mesh/rebuildsettings.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

float COEF_MUL_OPTIMIZEFROM = 1.0f;

namespace {

inline void edgeOf(const CFace &f, int k, int &p, int &q)
{
    p = k == 0 ? f.v0 : k == 1 ? f.v1 : f.v2;
    q = k == 0 ? f.v1 : k == 1 ? f.v2 : f.v0;
}

inline int fieldNeighbour(const CObject3D *o, int g, int k)
{
    const CFace &f = o->Faces[g];
    int h = k == 0 ? f.f01 : k == 1 ? f.f12 : f.f20;
    return (h >= 0 && h < o->nFaces) ? h : -1;  // a stale table never leads outside the faces
}

// Directed edges of every face, (from, to) packed with the face, sorted: the table that answers
// Face_01, Face_12 and Face_20 without a scan.
// `stop` (null: never asked) is asked every 65,536 faces and in the sort: false once it says so,
// the table then cleared.
bool buildEdgeTable(const CObject3D *o, std::vector<std::pair<uint64_t, int>> &edges, bool (*stop)() = nullptr)
{
    edges.clear();
    edges.reserve((size_t)o->nFaces * 3);
    auto halted = [&] {
        if (!stop || !stop()) return false;
        edges.clear();
        return true;
    };
    for (int j = 0; j < o->nFaces; j++) {
        if (j % 65536 == 0 && halted()) return false;
        for (int m = 0; m < 3; m++) {
            int a, b;
            edgeOf(o->Faces[j], m, a, b);
            edges.emplace_back(((uint64_t)(uint32_t)a << 32) | (uint32_t)b, j);
        }
    }
    if (!stop) {
        std::sort(edges.begin(), edges.end());
        return true;
    }
    std::vector<std::pair<uint64_t, int>> scratch;
    return PolledSort(edges.data(), edges.size(), scratch, std::less<std::pair<uint64_t, int>>(), halted);
}

// The first face, in index order, running along edge k of face g the other way.
int tableNeighbour(const CObject3D *o, const std::vector<std::pair<uint64_t, int>> &edges, int g, int k)
{
    int p, q;
    edgeOf(o->Faces[g], k, p, q);
    uint64_t key = ((uint64_t)(uint32_t)q << 32) | (uint32_t)p;
    auto it = std::lower_bound(edges.begin(), edges.end(), std::make_pair(key, INT32_MIN));
    for (; it != edges.end() && it->first == key; ++it)
        if (it->second != g) return it->second;
    return -1;
}

// The first face, in index order, running along edge k of face g the other way (as Face_01,
// Face_12, Face_20). A fill that asks only a few times searches linearly; one that keeps asking
// builds a table of directed edges once, which gives the same answers without a scan per edge.
class IndexNeighbours {
public:
    explicit IndexNeighbours(CObject3D *obj) : o(obj) {}

    int operator()(int g, int k)
    {
        if (!built && ++asked > 64) {
            built = true;
            buildEdgeTable(o, edges);
        }
        if (!built) return k == 0 ? o->Face_01(g) : k == 1 ? o->Face_12(g) : o->Face_20(g);
        return tableNeighbour(o, edges, g, k);
    }

private:
    CObject3D *o;
    int asked = 0;
    bool built = false;
    std::vector<std::pair<uint64_t, int>> edges;
};

// Depth-first fill from face f. enter(g, from) tests a free face and tags it (true) or refuses
// it (false); next(g, k) names the face to step into across edge k of g, or -1.
template <class Enter, class Next>
void depthFirst(int f, int from, Enter enter, Next next, std::vector<std::pair<int, int>> &stack)
{
    stack.clear();  // face, next edge to try
    if (!enter(f, from)) return;
    stack.emplace_back(f, 0);
    while (!stack.empty()) {
        int g = stack.back().first;
        int k = stack.back().second;
        if (k == 3) {
            stack.pop_back();
            continue;
        }
        stack.back().second = k + 1;
        int h = next(g, k);
        if (h >= 0 && enter(h, g)) stack.emplace_back(h, 0);
    }
}

template <class Enter, class Next>
void depthFirst(int f, int from, Enter enter, Next next)
{
    std::vector<std::pair<int, int>> stack;
    depthFirst(f, from, enter, next, stack);
}

// A region number that reads as "free" in its field would make a fill run for ever.
bool regionUsable(int t, bool tag2, const char *who)
{
    if (tag2 ? (short)t != 0 : t != 0) return true;
    std::fprintf(stderr, "%s: region number %d reads as an untagged face\n", who, t);
    return false;
}

// The fills that test each face against a fixed reference r, in tag or tag2, by index search or
// through the neighbour fields.
template <class Test>
void fillAgainst(CObject3D *o, int f, int t, bool tag2, bool byIndex, const char *who, Test test)
{
    if (f < 0 || f >= o->nFaces || !regionUsable(t, tag2, who)) return;
    auto enter = [&](int g, int from) {
        CFace &face = o->Faces[g];
        if (tag2 ? face.tag2 != 0 : face.tag != 0) return false;
        if (!test(face, from)) return false;
        if (tag2) face.tag2 = (short)t;
        else face.tag = t;
        return true;
    };
    if (byIndex) {
        IndexNeighbours nb(o);
        depthFirst(f, f, enter, nb);
    } else {
        depthFirst(f, f, enter, [&](int g, int k) { return fieldNeighbour(o, g, k); });
    }
}

bool validFace(const CObject3D *o, int r) { return r >= 0 && r < o->nFaces; }

// n(g).n(r) above the limit, or a degenerate face (squared normal below 0.01).
auto coplanarOrDegenerate(CObject3D *o, int r, float limit)
{
    return [o, r, limit](const CFace &g, int) {
        return vdot(g.Norm, o->Faces[r].Norm) > limit || g.Norm.Norme2() < 0.01f;
    };
}

inline float mapDistance(const CVector2 &a, const CVector2 &b) { return std::sqrt(vdist2(a, b)); }

// Mapping continuity from face g into its index neighbour h across the edge p-q: h's far corner
// must carry the mapping that g's mapping predicts there.
bool mappingContinues(CObject3D *o, int g, int h, int p, int q)
{
    const CFace &fg = o->Faces[g];
    const CFace &fh = o->Faces[h];
    CVertex *V = o->Vertices;
    CMatrix M;
    M.Id();
    const int cg[3] = {fg.v0, fg.v1, fg.v2};
    for (int r = 0; r < 3; r++) {
        M.m[r][0] = V[cg[r]].Stok.x;
        M.m[r][1] = V[cg[r]].Stok.y;
        M.m[r][2] = V[cg[r]].Stok.z;
    }
    // A basis without inverse (a face whose plane passes through the object's origin) gives
    // weights that are not numbers, and those never block.
    if (M.Determinant3x3() == 0.0f) return true;
    CMatrix B;
    B.Inverse3x3(M.Transpose());
    int far = fh.v2;
    const int ch[3] = {fh.v0, fh.v1, fh.v2};
    for (int c : ch)
        if (c != p && c != q) {
            far = c;
            break;
        }
    CVector w = vmulPoint(V[far].Stok, B);
    float s = w.x + w.y + w.z;
    w.x /= s;
    w.y /= s;
    w.z /= s;
    CVector2 pred;
    pred.Init(w.x * V[cg[0]].Map.x + w.y * V[cg[1]].Map.x + w.z * V[cg[2]].Map.x,
              w.x * V[cg[0]].Map.y + w.y * V[cg[1]].Map.y + w.z * V[cg[2]].Map.y);
    return !(mapDistance(pred, V[far].Map) >= SMALLF3);  // not a number does not block
}

// Result object of the region splitters: `nv` vertex slots, `nf` faces, counts set later.
CObject3D *newResult(int nv, int nf)
{
    CObject3D *r = new CObject3D;
    if (nv > 0 && r->Init(nv, nf)) {
        r->nVertices = 0;
        r->nFaces = 0;
    }
    return r;
}

} // namespace

void CObject3D::TagCoplanarFaces2(int f, int r, int t)
{
    if (!validFace(this, r)) return;
    fillAgainst(this, f, t, true, true, "TagCoplanarFaces2",
                [&](const CFace &g, int) { return vdot(g.Norm, Faces[r].Norm) > 1.0f - SMALLF2; });
}

void CObject3D::TagNearToNearFaces(int f, int r, int t)
{
    if (!validFace(this, r)) return;
    fillAgainst(this, f, t, true, true, "TagNearToNearFaces",
                [&](const CFace &g, int) { return vdot(g.Norm, Faces[r].Norm) > 1.0f - SMALLF2; });
}

void CObject3D::TagGroupFaces(int f, int r, int t)
{
    if (!validFace(this, f) || !regionUsable(t, true, "TagGroupFaces")) return;
    if (Faces[f].tag2 == 0) Faces[f].tag2 = (short)t;
    IndexNeighbours nb(this);
    int n[3] = {nb(f, 0), nb(f, 1), nb(f, 2)};
    for (int h : n)
        if (h >= 0) TagNearToNearFaces(h, r, t);
}

void CObject3D::TagHCoplanarFaces(int f, int r, int t)
{
    if (!validFace(this, r)) return;
    fillAgainst(this, f, t, false, true, "TagHCoplanarFaces", coplanarOrDegenerate(this, r, 1.0f - SMALLF));
}

void CObject3D::TagSetHCoplanarFaces(int f, int r, int t)
{
    if (!validFace(this, r)) return;
    fillAgainst(this, f, t, false, false, "TagSetHCoplanarFaces", coplanarOrDegenerate(this, r, 1.0f - SMALLF));
}

void CObject3D::TagCoplanarFaces(int f, int r, int t)
{
    if (!validFace(this, r)) return;
    fillAgainst(this, f, t, false, true, "TagCoplanarFaces", coplanarOrDegenerate(this, r, 1.0f - SMALLF2));
}

CoplanarFills::CoplanarFills(CObject3D *obj, bool (*stop)()) : o(obj) { stopped = !buildEdgeTable(o, edges, stop); }

CoplanarFills::~CoplanarFills()
{
    if (freedLater) FreeLargeLater(edges);
}

void CoplanarFills::TagCoplanarFaces(int f, int r, int t, std::vector<int> *tagged)
{
    if (!validFace(o, r) || f < 0 || f >= o->nFaces || !regionUsable(t, false, "TagCoplanarFaces")) return;
    auto test = coplanarOrDegenerate(o, r, 1.0f - SMALLF2);
    auto enter = [&](int g, int from) {
        CFace &face = o->Faces[g];
        if (face.tag != 0 || !test(face, from)) return false;
        face.tag = t;
        if (tagged) tagged->push_back(g);
        return true;
    };
    depthFirst(f, f, enter, [&](int g, int k) { return tableNeighbour(o, edges, g, k); }, stack);
}

void CoplanarFills::Region(int seed, int t, std::vector<int> &region)
{
    region.clear();
    if (!validFace(o, seed)) return;
    TagCoplanarFaces(seed, seed, t, &region);
    if (o->Faces[seed].tag != t) region.push_back(seed);
    o->Faces[seed].tag = t;
    std::sort(region.begin(), region.end());
}

void CObject3D::TagCoplanarFacesSet(int f, int r, int t)
{
    if (!validFace(this, r)) return;
    fillAgainst(this, f, t, false, false, "TagCoplanarFacesSet", coplanarOrDegenerate(this, r, 1.0f - SMALLF2));
}

void CObject3D::TagCoplanarFacesCool(int f, int r, int t)
{
    if (!validFace(this, r)) return;
    fillAgainst(this, f, t, false, true, "TagCoplanarFacesCool", coplanarOrDegenerate(this, r, 0.8f));
}

void CObject3D::TagCoplanarFacesCool2(int f, int p, int t)
{
    if (!validFace(this, p) || !validFace(this, f) || !regionUsable(t, false, "TagCoplanarFacesCool2")) return;
    // The reference is the face the fill came from; the start face is compared with p.
    auto enter = [&](int g, int from) {
        CFace &face = Faces[g];
        if (face.tag != 0) return false;
        int ref = from < 0 ? p : from;
        if (!(vdot(face.Norm, Faces[ref].Norm) > 0.75f || face.Norm.Norme2() < 0.01f)) return false;
        face.tag = t;
        return true;
    };
    depthFirst(f, -1, enter, [&](int g, int k) { return fieldNeighbour(this, g, k); });
}

void CObject3D::TagCoplanarFaces_nTnLTag3(int f, int r, int t)
{
    if (!validFace(this, r)) return;
    fillAgainst(this, f, t, false, true, "TagCoplanarFaces_nTnLTag3", [&](const CFace &g, int) {
        const CFace &R = Faces[r];
        return g.nT == R.nT && g.nL == R.nL && g.Tag3 == R.Tag3 && vdot(g.Norm, R.Norm) > 1.0f - 0.1f * SMALLF2;
    });
}

void CObject3D::TagCoplanarFaces_nT(int f, int r, int t)
{
    if (!validFace(this, r)) return;
    fillAgainst(this, f, t, false, true, "TagCoplanarFaces_nT", [&](const CFace &g, int) {
        return g.nT == Faces[r].nT && vdot(g.Norm, Faces[r].Norm) > 1.0f - SMALLF2;
    });
}

void CObject3D::TagObjetCoplanarFacesTag(int f, int r, int t, int s)
{
    if (!validFace(this, r)) return;
    TagFlatCoplanarFacesTag(this, f, r, t, s, FlatDistance(this, r, MeshScale(this)));
}

float MeshScale(const CObject3D* o)
{
    if (o->nVertices <= 0) return 0.0f;
    CVector lo = o->Vertices[0].Stok, hi = lo;
    for (int i = 1; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const CVector d = vsub(hi, lo);
    const float far = std::max(std::max(std::max(std::fabs(lo.x), std::fabs(hi.x)), std::max(std::fabs(lo.y), std::fabs(hi.y))),
                               std::max(std::fabs(lo.z), std::fabs(hi.z)));
    return std::sqrt(vdot(d, d)) + far;
}

float FlatDistance(const CObject3D* o, int r, float scale)
{
    const CFace& R = o->Faces[r];
    const CVector& a = o->Vertices[R.v0].Stok;
    const CVector n = vcross(vsub(o->Vertices[R.v2].Stok, a), vsub(o->Vertices[R.v1].Stok, a));
    const float area = 0.5f * std::sqrt(vdot(n, n));
    return std::max(5e-5f * std::sqrt(area), 1e-6f * scale);
}

void TagFlatCoplanarFacesTag(CObject3D* o, int f, int r, int t, int s, float distance, std::vector<int>* tagged)
{
    if (!validFace(o, r) || !validFace(o, f) || !regionUsable(t, true, "TagObjetCoplanarFacesTag")) return;
    const CVector n = o->Faces[r].Norm;
    const CVector origin = o->Vertices[o->Faces[r].v0].Stok;
    const float c = 1.0f - COEF_MUL_OPTIMIZEFROM * SMALLF;
    // A face without a normal that lies in the plane and does not border a face of another
    // plane: one along a crease (closing a T-junction there) belongs to neither side, and the
    // side that took it would drop the points that the other side keeps.
    auto flat = [&](int g) {
        const CFace& face = o->Faces[g];
        for (int v : {face.v0, face.v1, face.v2})
            if (!(std::fabs(vdot(vsub(o->Vertices[v].Stok, origin), n)) <= distance)) return false;
        for (int k = 0; k < 3; k++) {
            const int h = fieldNeighbour(o, g, k);
            if (h >= 0 && !(o->Faces[h].coef < 0.01f) && !(vdot(o->Faces[h].Norm, n) > c)) return false;
        }
        return true;
    };
    auto enter = [&](int g, int) {
        CFace& face = o->Faces[g];
        if (face.tag2 != 0 || face.tag != s) return false;
        // A face without a usable normal passes the normal test whatever its plane: it must lie
        // in the plane of r, or it would carry points of other planes into the region.
        if (!(vdot(face.Norm, n) > c || (face.coef < 0.01f && flat(g)))) return false;
        face.tag2 = (short)t;
        if (g < o->Rare->CoplanarFaceRange[0]) o->Rare->CoplanarFaceRange[0] = g;
        else if (g > o->Rare->CoplanarFaceRange[1]) o->Rare->CoplanarFaceRange[1] = g;
        if (tagged) tagged->push_back(g);
        return true;
    };
    // The stack kept per thread between calls: the re-triangulation fills thousands of regions
    // of a few faces each.
    static thread_local std::vector<std::pair<int, int>> stack;
    depthFirst(f, f, enter, [&](int g, int k) { return fieldNeighbour(o, g, k); }, stack);
}

void CObject3D::TagCloseToCloseFaces2(int f, int, int t)
{
    fillAgainst(this, f, t, false, false, "TagCloseToCloseFaces2", [](const CFace &, int) { return true; });
}

void CObject3D::TagMappingCoordiantesFaces(int f, int, int t)
{
    if (!validFace(this, f) || !regionUsable(t, false, "TagMappingCoordiantesFaces")) return;
    auto enter = [&](int g, int) {
        if (Faces[g].tag != 0) return false;
        Faces[g].tag = t;
        return true;
    };
    auto next = [&](int g, int k) {
        int h = fieldNeighbour(this, g, k);
        if (h < 0) return -1;
        int p, q;
        edgeOf(Faces[g], k, p, q);
        return ChecFaceMapCoord(h, Vertices[p].Map, Vertices[q].Map) ? h : -1;
    };
    depthFirst(f, f, enter, next);
}

void CObject3D::TagCoplanarFacesMC(int f, int r, int t)
{
    if (!validFace(this, r) || !validFace(this, f) || !regionUsable(t, false, "TagCoplanarFacesMC")) return;
    auto enter = [&](int g, int) {
        CFace &face = Faces[g];
        if (face.tag != 0) return false;
        if (!(vdot(face.Norm, Faces[r].Norm) > 1.0f - SMALLF || face.Norm.Norme() < 0.1f)) return false;
        face.tag = t;
        return true;
    };
    IndexNeighbours nb(this);
    auto next = [&](int g, int k) {
        int h = nb(g, k);
        if (h < 0) return -1;
        int p, q;
        edgeOf(Faces[g], k, p, q);
        return mappingContinues(this, g, h, p, q) ? h : -1;
    };
    depthFirst(f, f, enter, next);
}

void CObject3D::TagCloseToCloseFaces(int f, int, int t)
{
    if (!validFace(this, f) || !regionUsable(t, false, "TagCloseToCloseFaces")) return;
    SetF012();
    Faces[f].tag = t;
    std::deque<int> queue;
    for (int i = 0; i < nFaces; i++)
        if (Faces[i].tag == t) queue.push_back(i);
    while (!queue.empty()) {
        int g = queue.front();
        queue.pop_front();
        for (int k = 0; k < 3; k++) {
            int h = fieldNeighbour(this, g, k);
            if (h >= 0 && Faces[h].tag == 0) {
                Faces[h].tag = t;
                queue.push_back(h);
            }
        }
    }
}

void CObject3D::TagCloseToCloseFaces(int f) { TagCloseToCloseFaces(f, f, 1); }

int CObject3D::TagGroupCloseToClose()
{
    for (int i = 0; i < nFaces; i++) Faces[i].tag = 0;
    int t = 1;
    // Faces before the cursor are all tagged: tags only go from 0 to a region number.
    for (int seed = 0; seed < nFaces; seed++) {
        if (Faces[seed].tag != 0) continue;
        TagCloseToCloseFaces2(seed, seed, t);
        t++;
    }
    return t;
}

void CObject3D::TagCoplanarOnlyFaces(int f, int t)
{
    if (!validFace(this, f)) return;
    const CFace &F = Faces[f];
    CVector nf = F.Norm;
    float d = vdot(nf, Vertices[F.v0].Stok);
    for (int i = 0; i < nFaces; i++) {
        if (i == f) continue;
        CFace &g = Faces[i];
        if (g.tag != 0) continue;
        const CVector &P0 = Vertices[g.v0].Stok;
        bool in;
        if (g.Norm.Norme() > 0.5f)
            in = vdot(g.Norm, nf) > 1.0f - SMALLF && f_abs(d - vdot(g.Norm, P0)) < SMALLF2;
        else
            in = f_abs(d - vdot(nf, P0)) < SMALLF2;
        if (in) g.tag = t;
    }
    Faces[f].tag = t;
}

void CObject3D::Tag2CoplanarOnlyFaces(int f, int t)
{
    if (!validFace(this, f)) return;
    const CFace &F = Faces[f];
    CVector nf = F.Norm;
    float d = vdot(nf, Vertices[F.v0].Stok);
    for (int i = 0; i < nFaces; i++) {
        if (i == f) continue;
        CFace &g = Faces[i];
        if (g.tag2 != 0) continue;
        if (vdot(g.Norm, nf) > 1.0f - SMALLF && f_abs(d - vdot(g.Norm, Vertices[g.v0].Stok)) < SMALLF) g.tag2 = (short)t;
    }
    Faces[f].tag2 = (short)t;
}

bool CObject3D::ChecFaceMapCoord(int g, CVector2 A, CVector2 B)
{
    if (!validFace(this, g)) return false;
    const CFace &f = Faces[g];
    const CVector2 uv[3] = {Vertices[f.v0].Map, Vertices[f.v1].Map, Vertices[f.v2].Map};
    for (int k = 0; k < 3; k++)
        if (mapDistance(B, uv[k]) < SMALLF && mapDistance(A, uv[(k + 1) % 3]) < SMALLF) return true;
    return false;
}

namespace {

// Copies the faces of every region t = 1 .. regions - 1 (in `tag`) with their own copies of the
// vertices they use, region after region; in each region vertices and faces keep source order.
// `remap` receives, per source vertex, its index in the result for the region being copied.
void copyRegions(CObject3D *src, CObject3D *dst, int regions, bool writeGroup)
{
    std::vector<int> order((size_t)src->nFaces);
    std::vector<int> start((size_t)regions + 1, 0);
    for (int i = 0; i < src->nFaces; i++) {
        int t = src->Faces[i].tag;
        if (t > 0 && t < regions) start[(size_t)t + 1]++;
    }
    for (int t = 0; t < regions; t++) start[(size_t)t + 1] += start[t];
    std::vector<int> at(start.begin(), start.end() - 1);
    for (int i = 0; i < src->nFaces; i++) {
        int t = src->Faces[i].tag;
        if (t > 0 && t < regions) order[at[t]++] = i;
    }
    std::vector<int> remap((size_t)src->nVertices, -1), used;
    for (int t = 1; t < regions; t++) {
        used.clear();
        for (int s = start[t]; s < start[(size_t)t + 1]; s++) {
            const CFace &f = src->Faces[order[s]];
            used.push_back(f.v0);
            used.push_back(f.v1);
            used.push_back(f.v2);
        }
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        for (int v : used) {
            int n = dst->nVertices++;
            dst->Vertices[n] = src->Vertices[v];
            remap[v] = n;
            if (writeGroup) src->Vertices[v].group = (short)n;
        }
        for (int s = start[t]; s < start[(size_t)t + 1]; s++) {
            const CFace &f = src->Faces[order[s]];
            CFace &d = dst->Faces[dst->nFaces++];
            d = f;
            d.v0 = remap[f.v0];
            d.v1 = remap[f.v1];
            d.v2 = remap[f.v2];
        }
    }
}

int countRegionVertices(CObject3D *src, int regions)
{
    // Each region counts the distinct vertices its faces use (faces taken region by region).
    std::vector<int> start((size_t)regions + 1, 0), order((size_t)src->nFaces);
    for (int i = 0; i < src->nFaces; i++) {
        int t = src->Faces[i].tag;
        if (t > 0 && t < regions) start[(size_t)t + 1]++;
    }
    for (int t = 0; t < regions; t++) start[(size_t)t + 1] += start[(size_t)t];
    std::vector<int> at(start.begin(), start.end() - 1);
    for (int i = 0; i < src->nFaces; i++) {
        int t = src->Faces[i].tag;
        if (t > 0 && t < regions) order[(size_t)at[(size_t)t]++] = i;
    }
    std::vector<int> stamp((size_t)src->nVertices, 0);
    int total = 0;
    for (int t = 1; t < regions; t++)
        for (int s = start[(size_t)t]; s < start[(size_t)t + 1]; s++) {
            const CFace &f = src->Faces[order[(size_t)s]];
            const int c[3] = {f.v0, f.v1, f.v2};
            for (int v : c)
                if (stamp[(size_t)v] != t) {
                    stamp[(size_t)v] = t;
                    total++;
                }
        }
    return total;
}

} // namespace

CObject3D *CObject3D::PlanarOptimize()
{
    for (int i = 0; i < nFaces; i++) {
        Faces[i].tag = 0;
        Faces[i].tag2 = 0;
    }
    SetF012();
    int t = 1;
    for (int seed = 0; seed < nFaces; seed++) {
        if (Faces[seed].tag != 0) continue;
        TagCoplanarFacesSet(seed, seed, t);
        Faces[seed].tag = t;
        t++;
    }
    // Arrays of the exact size: each region has its own copies of the vertices its faces use.
    CObject3D *r = newResult(countRegionVertices(this, t), nFaces);
    if (r->Vertices) copyRegions(this, r, t, false);
    r->SetFaces();
    r->CalculateNormals(-1);
    CarryRebuildSettings(r, this, CARRY_STATUS2 | CARRY_GROUP);
    return r;
}

CObject3D *CObject3D::ReMeshByMapping()
{
    for (int i = 0; i < nFaces; i++) Faces[i].tag = 0;
    int t = 1;
    for (int seed = 0; seed < nFaces; seed++) {
        if (Faces[seed].tag != 0) continue;
        TagCoplanarFacesMC(seed, seed, t);
        Faces[seed].tag = t;
        t++;
    }
    // The result indices are kept in a table of their own, so a result of more than 32768
    // vertices stays correct; the 16-bit group still receives them as its side result.
    CObject3D *r = newResult(countRegionVertices(this, t), nFaces);
    if (r->Vertices) copyRegions(this, r, t, true);
    r->SetFaces();
    r->CalculateNormals(-1);
    CarryRebuildSettings(r, this, CARRY_GROUP);
    return r;
}
