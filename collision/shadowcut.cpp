// Baking the shadows of the light trees into meshes: the faces facing a light are cut by the
// distinct planes of its tree with cut vertices shared along edges, each piece is sorted down the
// tree into the lit or the shadowed set, and a new mesh carries the light bit on its lit faces.
// Also the older applier that walks the tree with the faces, and its plane-by-plane cutter.
#include "collision/bsplight.h"

#include "mesh/placementmatrix.h"
#include "mesh/positionnumbers.h"
#include "mesh/rebuildsettings.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <xmmintrin.h>

namespace {

inline short removeBit(short tag, int type) { return (tag & type) != 0 ? (short)(tag - type) : tag; }

inline uint64_t edgeKey(int a, int b)
{
    uint32_t lo = (uint32_t)(a < b ? a : b), hi = (uint32_t)(a < b ? b : a);
    return ((uint64_t)lo << 32) | hi;
}

// Lone corner of a face whose corners have distances d and m of them count as front (1 or 2).
int loneCorner(const float d[3], int m)
{
    float q = m == 1 ? 1.0f : -1.0f;
    int L = -1;
    for (int i = 0; i < 3; i++) {
        float v = q * d[i];
        if (v >= -q * SMALLF && (L < 0 || v > q * d[L])) L = i;
    }
    return L < 0 ? 0 : L;
}

inline float centreDist(const CShortFace& f, const CBSPLightNode* n)
{
    CVector c = vscale(vadd(vadd(f.vp[0]->Calc, f.vp[1]->Calc), f.vp[2]->Calc), 0.33333334f);
    return n->a * c.x + n->b * c.y + n->c * c.z + n->d;
}

inline float nodeDist(const CBSPLightNode* n, const CVector& p) { return n->a * p.x + n->b * p.y + n->c * p.z + n->d; }

// The distances of f's corners to n's plane, and how many count as in front of it.
inline int frontCorners(const CBSPLightNode* n, const CShortFace& f, float d[3])
{
    int m = 0;
    for (int k = 0; k < 3; k++) {
        d[k] = nodeDist(n, f.vp[k]->Calc);
        if (d[k] >= -SMALLF) m++;
    }
    return m;
}

// A node's two sides queued for a walk whose waiting faces lie in one array, each job's a range
// of it from `begin` to the end: the back side first, so the front is taken first.
template <class Job, class T>
void queueSides(std::vector<Job>& jobs, std::vector<T>& waiting, const CBSPLightNode* n, const std::vector<T>& front,
                const std::vector<T>& back)
{
    if (!back.empty()) {
        jobs.push_back({n->right, waiting.size()});
        waiting.insert(waiting.end(), back.begin(), back.end());
    }
    if (!front.empty()) {
        jobs.push_back({n->left, waiting.size()});
        waiting.insert(waiting.end(), front.begin(), front.end());
    }
}

inline void setCorner(CShortFace& f, int k, int index, CVertex* v)
{
    (&f.v0)[k] = index;
    f.vp[k] = v;
}

// (L, P1, P2), (P2, P1, N), (P2, N, A) from face f with corners L, N, A at positions l, l+1, l+2.
void pieces(const CShortFace& f, int l, int i1, CVertex* p1, int i2, CVertex* p2, CShortFace out[3])
{
    int idx[3] = {f.v0, f.v1, f.v2};
    int n = (l + 1) % 3, a = (l + 2) % 3;
    for (int k = 0; k < 3; k++) out[k] = f;
    setCorner(out[0], 0, idx[l], f.vp[l]);
    setCorner(out[0], 1, i1, p1);
    setCorner(out[0], 2, i2, p2);
    setCorner(out[1], 0, i2, p2);
    setCorner(out[1], 1, i1, p1);
    setCorner(out[1], 2, idx[n], f.vp[n]);
    setCorner(out[2], 0, i2, p2);
    setCorner(out[2], 1, idx[n], f.vp[n]);
    setCorner(out[2], 2, idx[a], f.vp[a]);
}

// One face record of an object face, its corners in the working vertices.
CShortFace shortFace(const CFace& f, const std::vector<CVertex*>& work)
{
    CShortFace s;
    std::memset(&s, 0, sizeof s);
    s.v0 = f.v0;
    s.v1 = f.v1;
    s.v2 = f.v2;
    s.nT = f.nT;
    s.nL = f.nL;
    s.tag = (short)(f.tag & 0xFFFF);
    s.flag = f.flag;
    s.vp[0] = work[f.v0];
    s.vp[1] = work[f.v1];
    s.vp[2] = work[f.v2];
    return s;
}

void takeOver(CObject3D* r, const CObject3D* obj)
{
    r->Rot = obj->Rot;
    r->Coo = obj->Coo;
    if (r->Rare.EitherMade(obj->Rare)) {
        std::memcpy(r->Rare->Params, obj->Rare->Params, sizeof r->Rare->Params);
        r->Rare->ParamsInt = obj->Rare->ParamsInt;
    }
    r->Attribut.CopyFirst(obj->Attribut, 16);
    r->Status = obj->Status;
    r->Status3 = obj->Status3;
    r->Status4 = obj->Status4;
}

bool validFaces(const CObject3D* obj)
{
    for (int i = 0; i < obj->nFaces; i++) {
        const CFace& f = obj->Faces[i];
        if (f.v0 < 0 || f.v1 < 0 || f.v2 < 0 || f.v0 >= obj->nVertices || f.v1 >= obj->nVertices ||
            f.v2 >= obj->nVertices)
            return false;
    }
    return true;
}

// The mesh being baked once a first tree has cut all of it. A later tree changes the mesh only
// where a piece of a face it cuts and sorts (one facing the light with the light's bit, or one
// without a usable normal) reaches one of its shadow leaves (or a missing node): elsewhere the cut
// splits faces into pieces that all keep their bit, which the re-triangulation joins again. Those
// faces, with the faces in their planes that touch them (the re-triangulation's regions), are cut
// out, baked on their own and put back, so that a mesh of many faces, one tree per few of them,
// costs what the trees reach rather than every tree times every face. Pieces lie inside their
// face, so a face whose corners all lie clearly on one side of a node's plane sends all its
// pieces' centres that way; boxes of faces are sorted down the trees the same way.
class BakeParts {
public:
    BakeParts(const CObject3D* first, int type, CVector light, bool directional)
        : type(type), light(light), directional(directional), M(PlacementMatrix(first)),
          side(first->Status != 0 ? -1.0f : 1.0f)
    {
        V.assign(first->Vertices, first->Vertices + first->nVertices);
        at.resize(V.size());
        float reach = 0.0f;
        for (size_t i = 0; i < V.size(); i++) {
            at[i] = vmulPoint(V[i].Stok, M);
            reach = std::max(reach, std::fabs(at[i].x) + std::fabs(at[i].y) + std::fabs(at[i].z));
        }
        // Well above the rounding of cut points and piece centres at these coordinates.
        margin = 1e-4f + 1e-5f * reach;
        thin = 1e-5f * reach;
        for (int i = 0; i < first->nFaces; i++)
            if (!sliver(first->Faces[i])) addFace(first->Faces[i]);
        rebuild();
    }

    // The faces the tree may change, with the faces sharing a region with them (empty: none).
    const std::vector<int>& Reached(const CBSPLightNode* root)
    {
        picked.clear();
        const float cut = -SMALLF;
        shadowPaths(root);
        stack.Clear();
        if (!nodes.empty()) stack.Push({root, 0});
        while (!stack.Empty()) {
            const Visit v = stack.Pop();
            const CBSPLightNode* n = v.node;
            if (v.box >= 0 && (nodes[(size_t)v.box].candidates == 0 || !mayShade(v.box))) continue;
            if (v.box < 0 && (!live(-1 - v.box) || !info[(size_t)(-1 - v.box)].candidate)) continue;
            const bool leaf = !n || n->kind != -1;
            if (leaf && n && n->kind != 0) continue;  // lit
            float lo = 0.0f, hi = 0.0f;
            if (!leaf) range(n, v.box, lo, hi);
            if (!leaf && lo > cut + margin) {
                stack.Push({n->left, v.box});
            } else if (!leaf && hi < cut - margin) {
                stack.Push({n->right, v.box});
            } else if (v.box >= 0) {
                // A box across the plane or in the shadow: its two parts, or its faces.
                const Box& b = nodes[(size_t)v.box];
                // What they lead to is fetched while the visits before them on the stack run.
                if (b.part < 0) {
                    for (int f = b.face; f >= 0; f = nextInBox[(size_t)f]) {
                        _mm_prefetch(reinterpret_cast<const char*>(&info[(size_t)f]), _MM_HINT_T0);
                        _mm_prefetch(reinterpret_cast<const char*>(&corners[(size_t)f]), _MM_HINT_T0);
                        stack.Push({n, -1 - f});
                    }
                } else {
                    const char* parts = reinterpret_cast<const char*>(&nodes[(size_t)b.part]);
                    for (size_t at = 0; at < 2 * sizeof(Box); at += 32) _mm_prefetch(parts + at, _MM_HINT_T0);
                    _mm_prefetch(parts + 2 * sizeof(Box) - 1, _MM_HINT_T0);
                    stack.Push({n, b.part});
                    stack.Push({n, b.part + 1});
                }
            } else if (leaf) {
                pick(-1 - v.box);
            } else {
                stack.Push({n->left, v.box});
                stack.Push({n->right, v.box});
            }
        }
        // Regions, as the re-triangulation grows them: the faces touching a picked face in the
        // plane of the region's face, across faces without a usable normal (which join any).
        // Each is compared with the region's face, never with the face that reached it: compared
        // in a chain, faces a hair apart walk around a finely curved mesh (a sphere's polar rings).
        refs.assign(picked.size(), -1);
        for (size_t k = 0; k < picked.size(); k++)
            if (info[(size_t)picked[k]].flat) refs[k] = picked[k];
        // The faces are searched in rounds: the faces picked so far that were not searched yet
        // go down the boxes together, each box read once for all of them, and each keeps the
        // faces that meet it in the order its own search would find them. The searches before
        // walked the top boxes once per face, waiting on memory for the same boxes each time.
        // What a face's search finds depends only on the faces in use, never on the picks, so
        // taking them in turn afterwards picks the same faces in the same order.
        for (size_t done = 0; done < picked.size();) {
            const size_t end = picked.size();
            findNear(done, end);
            for (size_t k = done; k < end; k++) {
                const int ref = refs[k];
                for (size_t h = hitBegin[k - done]; h < hitBegin[k - done + 1]; h++) {
                    const int g = hits[h];
                    const Info& G = info[(size_t)g];
                    if (G.mark) continue;
                    if (!G.flat) {
                        pick(g);
                        refs.push_back(ref);
                    } else if (ref < 0 || inPlane(ref, g)) {
                        pick(g);
                        refs.push_back(ref < 0 ? g : ref);
                    }
                }
            }
            done = end;
        }
        for (int f : picked) info[(size_t)f].mark = false;
        return picked;
    }

    // The picked faces as a mesh of their own, with the placement and settings of `like`.
    CObject3D* Extract(const std::vector<int>& faces, const CObject3D* like)
    {
        std::vector<int> used;
        vmap.resize(V.size(), -1);
        for (int f : faces)
            for (int c : {F[(size_t)f].v0, F[(size_t)f].v1, F[(size_t)f].v2})
                if (vmap[(size_t)c] < 0) {
                    vmap[(size_t)c] = (int)used.size();
                    used.push_back(c);
                }
        CObject3D* x = new CObject3D;
        x->Init((int)used.size(), (int)faces.size());
        for (size_t i = 0; i < used.size(); i++) x->Vertices[i] = V[(size_t)used[i]];
        for (size_t i = 0; i < faces.size(); i++) {
            CFace& d = x->Faces[i];
            d = F[(size_t)faces[i]];
            d.v0 = vmap[(size_t)d.v0];
            d.v1 = vmap[(size_t)d.v1];
            d.v2 = vmap[(size_t)d.v2];
        }
        for (int c : used) vmap[(size_t)c] = -1;
        x->SetFaces();
        CopyCarriedSettings(x, like);
        return x;
    }

    // The picked faces give way to the baked mesh g.
    void Replace(const std::vector<int>& faces, const CObject3D* g)
    {
        for (int f : faces) info[(size_t)f].dead = true;
        // The boxes that held them, before the new faces may turn a leaf into boxes.
        stale.clear();
        if (!nodes.empty())
            for (int f : faces)
                if (boxOf[(size_t)f] >= 0) stale.push_back(boxOf[(size_t)f]);
        liveCount -= faces.size();
        const int base = (int)V.size();
        for (int i = 0; i < g->nVertices; i++) {
            V.push_back(g->Vertices[i]);
            at.push_back(vmulPoint(g->Vertices[i].Stok, M));
        }
        // Each new face goes down the boxes to the leaf it enlarges least, growing the boxes on
        // its way. (Putting all of a bake's faces in the box of its first old face grew that box
        // and its parents over the whole reach of the tree: on a mesh of separate faces every
        // search then opened about a thousand boxes per face.)
        touched.clear();
        for (int i = 0; i < g->nFaces; i++) {
            CFace f = g->Faces[i];
            f.v0 += base;
            f.v1 += base;
            f.v2 += base;
            if (sliver(f)) continue;
            const int k = addFace(f);
            if (nodes.empty()) continue;
            const Info& I = info[(size_t)k];
            int b = 0;
            for (;;) {
                Box& B = nodes[(size_t)b];
                B.lo = vmake(std::min(B.lo.x, I.lo.x), std::min(B.lo.y, I.lo.y), std::min(B.lo.z, I.lo.z));
                B.hi = vmake(std::max(B.hi.x, I.hi.x), std::max(B.hi.y, I.hi.y), std::max(B.hi.z, I.hi.z));
                B.candidates += I.candidate;
                liveBounds[(size_t)b].Take(I.lo, I.hi);
                if (B.part < 0) break;
                // The live bounds of the next box are fetched while its box is: the way down
                // waited on both in turn at every box.
                _mm_prefetch(reinterpret_cast<const char*>(&liveBounds[(size_t)B.part]), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(&liveBounds[(size_t)B.part + 1]), _MM_HINT_T0);
                b = growth(B.part, I) <= growth(B.part + 1, I) ? B.part : B.part + 1;
            }
            Box& leaf = nodes[(size_t)b];
            nextInBox[(size_t)k] = leaf.face;
            leaf.face = k;
            liveBounds[(size_t)b].face = k;
            if (leaf.count++ == 16) touched.push_back(b);
            boxOf[(size_t)k] = b;
        }
        if (nodes.empty() || F.size() > 2 * built) {
            rebuild();
            return;
        }
        // A box holding many faces gets boxes of its own over those still in use.
        for (int b : touched) {
            order.clear();
            for (int f = nodes[(size_t)b].face; f >= 0; f = nextInBox[(size_t)f])
                if (live(f)) order.push_back(entry(f));
            if (!order.empty()) build(b, 0, (int)order.size());
            stale.push_back(b);
        }
        // The faces given way leave the lists, and the live bounds shrink to what is left.
        std::sort(stale.begin(), stale.end());
        stale.erase(std::unique(stale.begin(), stale.end()), stale.end());
        for (int b : stale) {
            Box& B = nodes[(size_t)b];
            if (B.part >= 0) continue;  // made into boxes above: its bounds are made
            LiveBounds L;
            int* link = &B.face;
            for (int f = B.face; f >= 0; f = nextInBox[(size_t)f])
                if (live(f)) {
                    *link = f;
                    link = &nextInBox[(size_t)f];
                    L.Take(info[(size_t)f].lo, info[(size_t)f].hi);
                }
            *link = -1;
            liveBounds[(size_t)b].Set(L);
            liveBounds[(size_t)b].face = B.face;
        }
        // The boxes above them take the bounds of their two parts, each box once and after its
        // parts (a box's parts are made after it: the higher numbers first), which gives the
        // bounds of making each way up again in turn: those ways shared their top boxes.
        above.clear();
        if (aboveMark.size() < nodes.size()) aboveMark.resize(nodes.size(), 0);
        for (int b : stale)
            for (int p = nodes[(size_t)b].parent; p >= 0 && !aboveMark[(size_t)p]; p = nodes[(size_t)p].parent) {
                aboveMark[(size_t)p] = 1;
                above.push_back(p);
            }
        std::sort(above.begin(), above.end(), [](int u, int v) { return u > v; });
        for (int p : above) {
            aboveMark[(size_t)p] = 0;
            const int c = nodes[(size_t)p].part;
            LiveBounds L = liveBounds[(size_t)c];
            L.Take(liveBounds[(size_t)c + 1]);
            liveBounds[(size_t)p].Set(L);
        }
    }

    // The mesh: the faces kept in their order, then the baked ones, with their vertices; the
    // settings as the re-triangulation gives them (from `like`).
    CObject3D* Make(const CObject3D* like)
    {
        compact();
        CObject3D* r = new CObject3D;
        r->Init((int)V.size(), (int)F.size());
        std::copy(V.begin(), V.end(), r->Vertices);
        std::copy(F.begin(), F.end(), r->Faces);
        CarryRebuildSettings(r, like, CARRY_GROUP);
        r->SetFaces();
        if (r->nVertices > 0) r->CalculateNormals(-1);
        r->Group = like->Group;
        r->Env = like->Env;
        return r;
    }

private:
    struct Info {
        CVector lo, hi, normal;
        bool candidate, flat;
        bool dead = false;  // given way to a bake
        bool mark = false;  // picked by the search under way
    };
    struct Box {
        CVector lo, hi;
        int face;  // a box without parts: the first of its faces (then nextInBox)
        int part;  // the first of its two parts, or -1
        int parent;
        int count;  // faces of a box without parts
        int candidates;
    };
    // The bounds of the faces in use below a box (empty: none), three lanes of four a corner,
    // with the box's parts and faces (as in Box) in the fourth: the search for a face's region
    // neighbours reads nothing else of a box.
    struct alignas(16) LiveBounds {
        float lo[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF};
        int part = -1;
        float hi[3] = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
        int face = -1;
        void Take(const CVector& a, const CVector& b)
        {
            lo[0] = std::min(lo[0], a.x), lo[1] = std::min(lo[1], a.y), lo[2] = std::min(lo[2], a.z);
            hi[0] = std::max(hi[0], b.x), hi[1] = std::max(hi[1], b.y), hi[2] = std::max(hi[2], b.z);
        }
        void Take(const LiveBounds& o)
        {
            for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], o.lo[k]), hi[k] = std::max(hi[k], o.hi[k]);
        }
        // The bounds of o, the box's own links kept.
        void Set(const LiveBounds& o)
        {
            for (int k = 0; k < 3; k++) lo[k] = o.lo[k], hi[k] = o.hi[k];
        }
    };
    struct Visit {
        const CBSPLightNode* node;
        int box;  // a box of the hierarchy, or -1 - f for face f on its own
    };
    int type;
    CVector light;
    bool directional;
    CMatrix M;
    float side;  // -1 for a mesh turned over
    float margin = 0.0f;
    float thin = 0.0f;  // a face less high than this over its longest side is a segment

    // A face without a usable normal that is no more than a segment at these coordinates: the
    // cuts and welds leave such faces along the shadow outlines, and as faces without a normal
    // join any region of the re-triangulation they chained the regions of later trees together
    // (on a sphere of 17k separate faces each bake reached thousands of faces more than the
    // last). They carry no surface, and the lit copy leaves them out.
    bool sliver(const CFace& f) const
    {
        if (!(f.Norm.Norme2() < 0.01f)) return false;
        const CVector a = at[(size_t)f.v0], b = at[(size_t)f.v1], c = at[(size_t)f.v2];
        const CVector n = vcross(vsub(b, a), vsub(c, a));
        const float longest = std::max(vsub(b, a).Norme2(), std::max(vsub(c, b).Norme2(), vsub(a, c).Norme2()));
        // twice the area over the longest side is the height: compared squared
        return vdot(n, n) <= thin * thin * longest;
    }
    std::vector<CVertex> V;
    std::vector<CVector> at;  // world positions of V
    std::vector<CFace> F;
    std::vector<Info> info;
    std::vector<std::array<CVector, 3>> corners;  // world positions of F's corners, for the walk
    std::vector<int> vmap;
    size_t liveCount = 0;
    std::vector<Box> nodes;
    std::vector<LiveBounds> liveBounds;  // by box
    std::vector<int> stale;              // boxes whose faces changed
    std::vector<int> above;              // the boxes above them
    std::vector<uint8_t> aboveMark;      // by box: in above
    std::vector<int> nextInBox, boxOf;  // by face
    size_t built = 0;                   // faces when the boxes were made
    std::vector<int> picked, refs, touched;
    // A face as the making of boxes reads it, the faces of a box side by side (read through
    // info, the bounds and the splits waited on memory at every face).
    struct Entry {
        CVector lo, hi;
        int face;
        int candidate;
    };
    std::vector<Entry> order;
    Entry entry(int f) const
    {
        const Info& I = info[(size_t)f];
        return {I.lo, I.hi, f, I.candidate ? 1 : 0};
    }
    // A stack of the searches, its pushes inline (a vector's push_back was a call per box).
    template <class T>
    class Stack {
    public:
        void Clear() { top = 0; }
        bool Empty() const { return top == 0; }
        void Push(const T& x)
        {
            if (top == items.size()) grow();
            items[top++] = x;
        }
        T Pop() { return items[--top]; }

    private:
        std::vector<T> items;
        size_t top = 0;
        __attribute__((noinline)) void grow() { items.resize(items.empty() ? 256 : 2 * items.size()); }
    };
    // The search for the faces that meet picked faces, a round of them at a time.
    struct alignas(16) Reach {
        __m128 lo, hi;  // a picked face's bounds
        __m128 top;     // hi widened by the margin
    };
    struct NearJob {
        int box;
        int from, to;  // the picked faces of the round that meet the box, in active
    };
    std::vector<Reach> reaches;
    std::vector<int> active;
    std::vector<std::pair<int, int>> found;  // (picked face of the round, face it meets)
    std::vector<int> hits;
    std::vector<size_t> hitBegin;
    Stack<NearJob> nearJobs;

    // For each face picked[begin, end), the faces in use whose bounds overlap its own, in the
    // order of a search down the boxes from the first, second parts first, with each box's own
    // faces in their order: hits[hitBegin[q], hitBegin[q + 1]) for picked[begin + q]. Boxes are
    // compared by the bounds of the faces in use below them, widened by the margin (a face that
    // meets the picked face lies inside them), as two of three lanes each (the fourth left out).
    void findNear(size_t begin, size_t end)
    {
        const size_t n = end - begin;
        reaches.resize(n);
        const __m128 reach = _mm_set1_ps(margin);
        for (size_t q = 0; q < n; q++) {
            const Info& P = info[(size_t)picked[begin + q]];
            reaches[q].lo = _mm_setr_ps(P.lo.x, P.lo.y, P.lo.z, 0.0f);
            reaches[q].hi = _mm_setr_ps(P.hi.x, P.hi.y, P.hi.z, 0.0f);
            reaches[q].top = _mm_add_ps(reaches[q].hi, reach);
        }
        auto meets = [&](const Reach& R, const LiveBounds& L) {
            const __m128 lo = _mm_load_ps(L.lo), hi = _mm_add_ps(_mm_load_ps(L.hi), reach);
            return (_mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(lo, R.top), _mm_cmple_ps(R.lo, hi))) & 7) == 7;
        };
        // overlap() of the picked face and a face of bounds lo, hi, lane by lane.
        auto overlaps = [](const Reach& R, __m128 lo, __m128 hi) {
            return (_mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(R.lo, hi), _mm_cmple_ps(lo, R.hi))) & 7) == 7;
        };
        // What a box that meets a face leads to is fetched while the boxes before it on the
        // stack are searched.
        auto ahead = [&](const LiveBounds& L) {
            if (L.part >= 0) _mm_prefetch(reinterpret_cast<const char*>(&liveBounds[(size_t)L.part]), _MM_HINT_T0);
            else if (L.face >= 0) _mm_prefetch(reinterpret_cast<const char*>(&info[(size_t)L.face]), _MM_HINT_T0);
        };
        // The faces that meet a box are written in turn and kept by a count that moves only for
        // those that meet it: whether a face meets the next box is a toss-up, and as a branch it
        // was missed about every other time.
        size_t nActive = 0, nFound = 0;
        auto room = [](auto& v, size_t used, size_t more) {
            if (used + more > v.size()) v.resize(std::max(2 * v.size(), used + more));
        };
        nearJobs.Clear();
        if (!nodes.empty()) {
            room(active, 0, n);
            for (size_t q = 0; q < n; q++) {
                active[nActive] = (int)q;
                nActive += meets(reaches[q], liveBounds[0]);
            }
            if (nActive > 0) nearJobs.Push({0, 0, (int)nActive});
        }
        while (!nearJobs.Empty()) {
            const NearJob j = nearJobs.Pop();
            const LiveBounds& L = liveBounds[(size_t)j.box];
            const size_t m = (size_t)(j.to - j.from);
            if (L.part < 0) {
                for (int g = L.face; g >= 0; g = nextInBox[(size_t)g]) {
                    const Info& G = info[(size_t)g];
                    // A face picked before the round stays picked: every face passes it by.
                    if (G.dead || G.mark) continue;
                    const __m128 lo = _mm_setr_ps(G.lo.x, G.lo.y, G.lo.z, 0.0f);
                    const __m128 hi = _mm_setr_ps(G.hi.x, G.hi.y, G.hi.z, 0.0f);
                    room(found, nFound, m);
                    for (int i = j.from; i < j.to; i++) {
                        const int q = active[(size_t)i];
                        found[nFound] = {q, g};
                        nFound += overlaps(reaches[(size_t)q], lo, hi);
                    }
                }
                continue;
            }
            const LiveBounds &A = liveBounds[(size_t)L.part], &B = liveBounds[(size_t)L.part + 1];
            room(active, nActive, 2 * m);
            int* act = active.data();
            const size_t a0 = nActive;
            for (int i = j.from; i < j.to; i++) {
                const int q = act[i];
                act[nActive] = q;
                nActive += meets(reaches[(size_t)q], A);
            }
            const size_t a1 = nActive;
            for (int i = j.from; i < j.to; i++) {
                const int q = act[i];
                act[nActive] = q;
                nActive += meets(reaches[(size_t)q], B);
            }
            const size_t b1 = nActive;
            if (a1 > a0) {
                ahead(A);
                nearJobs.Push({L.part, (int)a0, (int)a1});
            }
            if (b1 > a1) {
                ahead(B);
                nearJobs.Push({L.part + 1, (int)a1, (int)b1});
            }
        }
        // Each face's finds together, in the order found.
        hitBegin.assign(n + 1, 0);
        for (size_t h = 0; h < nFound; h++) hitBegin[(size_t)found[h].first + 1]++;
        for (size_t q = 0; q < n; q++) hitBegin[q + 1] += hitBegin[q];
        hits.resize(nFound);
        for (size_t h = 0; h < nFound; h++) hits[hitBegin[(size_t)found[h].first]++] = found[h].second;
        for (size_t q = n; q > 0; q--) hitBegin[q] = hitBegin[q - 1];
        hitBegin[0] = 0;
    }

    // How much box b's extents grow to take a face of bounds I. Each term without a branch (taken
    // or not at random, the branches cost more than the sums): maxss(x, 0) is std::max(0, x) to
    // the bit, 0 for a NaN as for -0.
    float growth(int b, const Info& I) const
    {
        const Box& B = nodes[(size_t)b];
        auto pos = [](float x) { return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(x), _mm_setzero_ps())); };
        return pos(B.lo.x - I.lo.x) + pos(I.hi.x - B.hi.x) + pos(B.lo.y - I.lo.y) + pos(I.hi.y - B.hi.y) +
               pos(B.lo.z - I.lo.z) + pos(I.hi.z - B.hi.z);
    }
    Stack<Visit> stack;

    // The ways down the tree to its shadow leaves (and missing nodes): the nodes passed and the
    // side taken, one way after the other (pathEnd: where each ends; pathShared: how many first
    // steps it has in common with the way before it). Left empty (no pruning) for a tree of many
    // such leaves.
    std::vector<std::pair<const CBSPLightNode*, bool>> paths, path;
    std::vector<size_t> pathEnd;
    std::vector<size_t> pathShared;
    void shadowPaths(const CBSPLightNode* root)
    {
        paths.clear();
        path.clear();
        pathEnd.clear();
        pathShared.clear();
        bool many = false;
        std::function<void(const CBSPLightNode*)> down = [&](const CBSPLightNode* n) {
            if (many) return;
            if (!n || n->kind == 0) {
                if (pathEnd.size() >= 32) {
                    many = true;
                    return;
                }
                const size_t begin = pathEnd.empty() ? 0 : pathEnd.back();
                const size_t before = pathEnd.size() < 2 ? 0 : pathEnd[pathEnd.size() - 2];
                size_t shared = 0;
                while (!pathEnd.empty() && shared < path.size() && before + shared < begin &&
                       paths[before + shared] == path[shared])
                    shared++;
                paths.insert(paths.end(), path.begin(), path.end());
                pathEnd.push_back(paths.size());
                pathShared.push_back(shared);
                return;
            }
            if (n->kind != -1) return;
            path.push_back({n, true});
            down(n->left);
            path.back().second = false;
            down(n->right);
            path.pop_back();
        };
        down(root);
        if (many) {
            paths.clear();
            pathEnd.clear();
            pathShared.clear();
        }
        usePaths = !many;
    }
    bool usePaths = false;

    // False when no point of the box can reach a shadow leaf of the tree. A way's first steps in
    // common with the way before it are known open for the box up to where that one closed:
    // only the steps after them are tested (the same answer as testing every step of every way).
    bool mayShade(int box) const
    {
        if (!usePaths) return true;
        const float cut = -SMALLF;
        size_t begin = 0;
        size_t open = 0;  // first steps of the last way tested that are open for the box
        for (size_t w = 0; w < pathEnd.size(); w++) {
            const size_t end = pathEnd[w], length = end - begin, shared = pathShared[w];
            if (open >= shared) {
                size_t k = shared;
                for (; k < length; k++) {
                    const auto& step = paths[begin + k];
                    float lo, hi;
                    range(step.first, box, lo, hi);
                    if (step.second ? !(hi > cut - margin) : !(lo <= cut + margin)) break;
                }
                if (k == length) return true;
                open = k;
            }
            // Otherwise the way closes at the same step as the one before it.
            begin = end;
        }
        return false;
    }

    bool live(int f) const { return !info[(size_t)f].dead; }
    void pick(int f)
    {
        if (info[(size_t)f].mark) return;
        info[(size_t)f].mark = true;
        picked.push_back(f);
    }
    static bool overlap(const Info& a, const Info& b)
    {
        return a.lo.x <= b.hi.x && b.lo.x <= a.hi.x && a.lo.y <= b.hi.y && b.lo.y <= a.hi.y && a.lo.z <= b.hi.z &&
               b.lo.z <= a.hi.z;
    }
    // Faces f and g turned the same way closely enough to share a region of the re-triangulation,
    // which keeps its faces within its tolerance of the region's first face: two of them may differ
    // by twice that angle, four times the tolerance (a face more is baked, never one less).
    bool inPlane(int f, int g) const
    {
        return vdot(info[(size_t)f].normal, info[(size_t)g].normal) > 1.0f - 4.0f * COEF_MUL_OPTIMIZEFROM * SMALLF;
    }

    int addFace(const CFace& f)
    {
        const CVector a = at[(size_t)f.v0], b = at[(size_t)f.v1], c = at[(size_t)f.v2];
        Info I;
        I.lo = vmake(std::min(a.x, std::min(b.x, c.x)) - margin, std::min(a.y, std::min(b.y, c.y)) - margin,
                     std::min(a.z, std::min(b.z, c.z)) - margin);
        I.hi = vmake(std::max(a.x, std::max(b.x, c.x)) + margin, std::max(a.y, std::max(b.y, c.y)) + margin,
                     std::max(a.z, std::max(b.z, c.z)) + margin);
        I.flat = !(f.Norm.Norme2() < 0.01f);
        I.normal = vmulDir(f.Norm, M);
        I.candidate = !I.flat;
        if (!I.candidate && ((short)(f.tag & 0xFFFF) & type) != 0) {
            const float s = side;
            if (directional) {
                I.candidate = s * vdot(light, I.normal) < 0.0f;
            } else {
                const CVector C = vscale(vadd(vadd(a, b), c), 0.33333334f);
                I.candidate = s * vdot(vsub(light, C), I.normal) > 0.0f;
            }
        }
        F.push_back(f);
        info.push_back(I);
        nextInBox.push_back(-1);
        boxOf.push_back(-1);
        corners.push_back({a, b, c});
        liveCount++;
        return (int)F.size() - 1;
    }

    void range(const CBSPLightNode* n, int box, float& lo, float& hi) const
    {
        if (box >= 0) {
            const Box& b = nodes[(size_t)box];
            const CVector c = vscale(vadd(b.lo, b.hi), 0.5f), e = vscale(vsub(b.hi, b.lo), 0.5f);
            const float m = nodeDist(n, c);
            const float r = std::fabs(n->a) * e.x + std::fabs(n->b) * e.y + std::fabs(n->c) * e.z;
            lo = m - r;
            hi = m + r;
            return;
        }
        const std::array<CVector, 3>& f = corners[(size_t)(-1 - box)];
        lo = hi = nodeDist(n, f[0]);
        for (const CVector& c : {f[1], f[2]}) {
            const float d = nodeDist(n, c);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    }

    // Drops the faces given way and the vertices no face uses, keeping the order of the others.
    void compact()
    {
        std::vector<int> vnew(V.size(), -1);
        size_t nf = 0;
        for (size_t f = 0; f < F.size(); f++)
            if (!info[f].dead) {
                F[nf] = F[f];
                info[nf] = info[f];
                corners[nf] = corners[f];
                nf++;
                for (int c : {F[f].v0, F[f].v1, F[f].v2}) vnew[(size_t)c] = 0;
            }
        F.resize(nf);
        info.resize(nf);
        corners.resize(nf);
        size_t nv = 0;
        for (size_t v = 0; v < V.size(); v++)
            if (vnew[v] == 0) {
                vnew[v] = (int)nv;
                V[nv] = V[v];
                at[nv] = at[v];
                nv++;
            }
        V.resize(nv);
        at.resize(nv);
        for (CFace& f : F) {
            f.v0 = vnew[(size_t)f.v0];
            f.v1 = vnew[(size_t)f.v1];
            f.v2 = vnew[(size_t)f.v2];
        }
        liveCount = nf;
    }

    // Boxes over every face, made again once enough faces were added.
    void rebuild()
    {
        compact();
        nodes.clear();
        liveBounds.clear();
        vmap.assign(V.size(), -1);
        built = F.size();
        nextInBox.assign(F.size(), -1);
        boxOf.assign(F.size(), -1);
        if (F.empty()) return;
        order.resize(F.size());
        for (size_t i = 0; i < order.size(); i++) order[i] = entry((int)i);
        nodes.reserve(2 * F.size());
        liveBounds.reserve(2 * F.size());
        nodes.push_back({});
        liveBounds.push_back({});
        nodes[0].parent = -1;
        build(0, 0, (int)F.size());
    }

    // Box 'box' over the faces order[begin, end), split at the median of its longest side.
    void build(int box, int begin, int end)
    {
        CVector lo = order[(size_t)begin].lo, hi = order[(size_t)begin].hi;
        int candidates = 0;
        for (int i = begin; i < end; i++) {
            const Entry& I = order[(size_t)i];
            lo = vmake(std::min(lo.x, I.lo.x), std::min(lo.y, I.lo.y), std::min(lo.z, I.lo.z));
            hi = vmake(std::max(hi.x, I.hi.x), std::max(hi.y, I.hi.y), std::max(hi.z, I.hi.z));
            candidates += I.candidate;
        }
        Box& b = nodes[(size_t)box];
        b.lo = lo;
        b.hi = hi;
        b.candidates = candidates;
        LiveBounds& L = liveBounds[(size_t)box];
        L = LiveBounds();
        L.Take(lo, hi);
        if (end - begin == 1) {
            b.face = L.face = order[(size_t)begin].face;
            b.part = L.part = -1;
            b.count = 1;
            boxOf[(size_t)b.face] = box;
            nextInBox[(size_t)b.face] = -1;
            return;
        }
        const CVector e = vsub(hi, lo);
        const int axis = e.x >= e.y && e.x >= e.z ? 0 : e.y >= e.z ? 1 : 2;
        auto centre = [&](const Entry& I) {
            return axis == 0 ? I.lo.x + I.hi.x : axis == 1 ? I.lo.y + I.hi.y : I.lo.z + I.hi.z;
        };
        // The same comparisons as on the faces' numbers, so the same faces on each side.
        const int mid = begin + (end - begin) / 2;
        std::nth_element(order.begin() + begin, order.begin() + mid, order.begin() + end,
                         [&](const Entry& u, const Entry& v) { return centre(u) < centre(v); });
        const int part = (int)nodes.size();
        nodes[(size_t)box].face = liveBounds[(size_t)box].face = -1;
        nodes[(size_t)box].part = liveBounds[(size_t)box].part = part;
        nodes.push_back({});
        nodes.push_back({});
        liveBounds.resize(nodes.size());
        nodes[(size_t)part].parent = nodes[(size_t)part + 1].parent = box;
        build(part, begin, mid);
        build(part + 1, mid, end);
    }
};

}  // namespace

bool Valid(CShortFace* face) { return face->v0 != face->v1 && face->v1 != face->v2 && face->v0 != face->v2; }

// A new working vertex at t from L toward N (position, world position and both mappings).
static CVertex* newWork(CWorkVertices& work, const CVertex* L, const CVertex* N, float t)
{
    t = std::min(1.0f, std::max(0.0f, t));  // kept on the edge whatever the threshold
    CVertex* v = work.InsertLast();
    v->Stok = vmake((N->Stok.x - L->Stok.x) * t + L->Stok.x, (N->Stok.y - L->Stok.y) * t + L->Stok.y,
                    (N->Stok.z - L->Stok.z) * t + L->Stok.z);
    v->Calc = vmake((N->Calc.x - L->Calc.x) * t + L->Calc.x, (N->Calc.y - L->Calc.y) * t + L->Calc.y,
                    (N->Calc.z - L->Calc.z) * t + L->Calc.z);
    v->Map.Init((N->Map.x - L->Map.x) * t + L->Map.x, (N->Map.y - L->Map.y) * t + L->Map.y);
    v->Map2.Init((N->Map2.x - L->Map2.x) * t + L->Map2.x, (N->Map2.y - L->Map2.y) * t + L->Map2.y);
    v->group = 0;
    return v;
}

// Working copies of obj's vertices, placed in the world by M (obj's own Calc is set too).
static std::vector<CVertex*> placeWork(CWorkVertices& workList, CObject3D* obj, const CMatrix& M)
{
    std::vector<CVertex*> work;
    for (int i = 0; i < obj->nVertices; i++) {
        CVertex& src = obj->Vertices[i];
        src.Calc = vmulPoint(src.Stok, M);
        CVertex* v = workList.InsertLast();
        v->Stok = src.Stok;
        v->Calc = src.Calc;
        v->Map = src.Map;
        v->Map2 = src.Map2;
        work.push_back(v);
    }
    return work;
}

// Edge -> its cut point, for one plane's cuts: an open-addressed table kept for all the planes of
// a cut (a hash map made per plane took a block per cut edge, on every tree of a bake).
class EdgeCuts {
public:
    // Empties the table, with room for n edges.
    void Reset(size_t n)
    {
        size_t size = 16;
        while (size < 2 * n) size *= 2;
        if (size > keys.size()) {
            keys.assign(size, FREE);
            values.resize(size);
        } else {
            for (size_t i : used) keys[i] = FREE;
        }
        used.clear();
        mask = keys.size() - 1;
    }
    std::pair<int, CVertex*>* Find(uint64_t key)
    {
        for (size_t at = slot(key);; at = (at + 1) & mask) {
            if (keys[at] == key) return &values[at];
            if (keys[at] == FREE) return nullptr;
        }
    }
    void Insert(uint64_t key, std::pair<int, CVertex*> value)
    {
        if (2 * (used.size() + 1) > keys.size()) grow();
        size_t at = slot(key);
        while (keys[at] != FREE && keys[at] != key) at = (at + 1) & mask;
        if (keys[at] == FREE) used.push_back(at);
        keys[at] = key;
        values[at] = value;
    }

private:
    static constexpr uint64_t FREE = ~0ull;  // the key of corners -1 and -1, which no face has
    std::vector<uint64_t> keys;
    std::vector<std::pair<int, CVertex*>> values;
    std::vector<size_t> used;
    size_t mask = 0;
    size_t slot(uint64_t key) const
    {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdull;
        key ^= key >> 33;
        return (size_t)key & mask;
    }
    void grow()
    {
        std::vector<uint64_t> k;
        std::vector<std::pair<int, CVertex*>> v;
        k.swap(keys);
        v.swap(values);
        std::vector<size_t> u;
        u.swap(used);
        keys.assign(2 * k.size(), FREE);
        values.resize(keys.size());
        mask = keys.size() - 1;
        for (size_t i : u) Insert(k[i], v[i]);
    }
};

// The cut point at t along edge a-b of f (corner indices idx), made once per edge so the faces on
// both sides share the new vertex. With snap, a cut within SMALLF2 of an end reuses that end.
static std::pair<int, CVertex*> cutEdge(EdgeCuts& cuts, CWorkVertices& work, int& nWork, const CShortFace& f,
                                        const int idx[3], int a, int b, float t, bool snap)
{
    const uint64_t key = edgeKey(idx[a], idx[b]);
    if (const std::pair<int, CVertex*>* hit = cuts.Find(key)) return *hit;
    std::pair<int, CVertex*> r;
    if (snap && t < SMALLF2) r = {idx[a], f.vp[a]};
    else if (snap && t > 1.0f - SMALLF2) r = {idx[b], f.vp[b]};
    else {
        CVertex* v = newWork(work, f.vp[a], f.vp[b], t);
        r = {work.count - 1, v};
        nWork = r.first;
    }
    cuts.Insert(key, r);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Face cutting by a light tree

void CBSPLight::PlaneList(CBSPLightNode* node)
{
    std::vector<CBSPLightNode*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        CBSPLightNode* n = stack.back();
        stack.pop_back();
        if (n->kind != -1) continue;
        CPlane p;
        p.Init(n->a, n->b, n->c, n->d);
        p.Normalise();
        bool dup = false;
        for (CElement<CPlane>* e = Planes.first; e && !dup; e = e->next) {
            const CPlane& q = e->data;
            float dot = p.a * q.a + p.b * q.b + p.c * q.c;
            if ((dot > 0.999f && f_abs(p.d - q.d) < SMALLF) || (dot < -0.999f && f_abs(q.d + p.d) < SMALLF)) dup = true;
        }
        if (!dup) Planes.Add(p);
        if (n->right) stack.push_back(n->right);
        if (n->left) stack.push_back(n->left);
    }
}

// The first n faces cut in place by the planes from depth on, the pieces appended to faces.
static void cutByPlanes(CBSPLight& bsp, int depth, std::vector<CShortFace>& faces, int n, float k)
{
    CWorkVertices& WorkVertices = bsp.WorkVertices;
    int& nWork = bsp.nWork;
    // The recursion of one call per plane is a loop here.
    std::vector<CPlane> planes;
    for (CElement<CPlane>* e = bsp.Planes.first; e; e = e->next) planes.push_back(e->data);
    const float S2 = SMALLF2;
    EdgeCuts cuts;
    for (; depth < (int)planes.size(); depth++) {
        const CPlane pl = planes[depth];
        cuts.Reset((size_t)n * 3);
        for (int i = 0; i < WorkVertices.count; i++) {
            CVertex& v = WorkVertices[i];
            v.coef = pl.a * v.Calc.x + pl.b * v.Calc.y + pl.c * v.Calc.z + pl.d;
        }
        int count = n;
        for (int i = 0; i < n && i < (int)faces.size(); i++) {
            // A reference into faces lasts until the pieces are appended below.
            CShortFace& f = faces[(size_t)i];
            float d[3] = {f.vp[0]->coef, f.vp[1]->coef, f.vp[2]->coef};
            int m = (d[0] >= k * SMALLF) + (d[1] >= k * SMALLF) + (d[2] >= k * SMALLF);
            if (m == 0 || m == 3) continue;
            int L = loneCorner(d, m), N = (L + 1) % 3, A = (L + 2) % 3;
            float G = d[L] / (d[L] - d[N]), H = d[L] / (d[L] - d[A]);
            if ((G < S2 || 1.0f - G < S2) && (H < S2 || 1.0f - H < S2)) continue;
            int idx[3] = {f.v0, f.v1, f.v2};
            auto cut = [&](int a, int b, float t) {
                return cutEdge(cuts, WorkVertices, nWork, f, idx, a, b, t, true);
            };
            std::pair<int, CVertex*> P1 = cut(L, N, G);
            std::pair<int, CVertex*> P2 = cut(L, A, H);
            CShortFace out[3];
            pieces(f, L, P1.first, P1.second, P2.first, P2.second, out);
            f = out[0];
            faces.push_back(out[1]);
            faces.push_back(out[2]);
            count += 2;
        }
        n = count;
    }
}

// The faces of a tree's cut taken down the tree together, each cut only by the planes of the
// nodes it reaches, and sorted into the shadowed and the lit faces at the leaves. Cutting every
// face by every distinct plane of the tree sliced a floor across its whole width by the side
// planes of every shadow (infinite planes), thousands of pieces a tree, which a refused
// re-triangulation then kept and the next tree sliced again. Here a face is cut only where it
// meets the cells it reaches, and a face whose pieces all end on one side comes out whole.
//
// Cut points are shared along edges by position: a mesh baked before holds its own copy of each
// point for every region it was re-triangulated in (the lit and the shadowed parts of a floor meet
// along copies). A point is made once per edge and plane, and every copy of the edge (the faces of
// one node, another subtree meeting the plane again) gets a point at exactly that position, with
// its own mapping.
class TreeWalkCut {
public:
    void Run(CBSPLight& bsp, CBSPLightNode* root, const std::vector<CShortFace>& toCut, int type,
             std::vector<CShortFace>& shadow, std::vector<CShortFace>& lit)
    {
        work = &bsp.WorkVertices;
        nWork = &bsp.nWork;
        onEdge.clear();
        cutsMade.clear();
        waiting.clear();
        jobs.clear();
        ends.clear();
        canonical();
        for (size_t i = 0; i < toCut.size(); i++) waiting.push_back({toCut[i], (int)i});
        if (!waiting.empty()) jobs.push_back({root, 0});
        while (!jobs.empty()) {
            const Job job = jobs.back();
            jobs.pop_back();
            cur.assign(waiting.begin() + (std::ptrdiff_t)job.begin, waiting.end());
            waiting.resize(job.begin);
            const CBSPLightNode* n = job.node;
            if (!n || n->kind != -1) {
                const bool isLit = n && n->kind != 0;  // a missing node counts as shadow
                for (const Piece& p : cur) ends.push_back({p, isLit});
                continue;
            }
            split(n);
            queueSides(jobs, waiting, n, front, back);
        }
        // Each face whole when its pieces all ended on one side, else its pieces.
        state.assign(toCut.size(), 0);  // 1 lit, 2 shadow, 3 both
        for (const End& e : ends) state[(size_t)e.piece.origin] |= e.lit ? 1 : 2;
        for (size_t i = 0; i < toCut.size(); i++)
            if (state[i] == 1 || state[i] == 2) {
                CShortFace f = toCut[i];
                if (state[i] == 2) f.tag = removeBit(f.tag, type);
                (state[i] == 1 ? lit : shadow).push_back(f);
            }
        for (const End& e : ends)
            if (state[(size_t)e.piece.origin] == 3) {
                CShortFace f = e.piece.f;
                if (!e.lit) f.tag = removeBit(f.tag, type);
                (e.lit ? lit : shadow).push_back(f);
            }
        dropFlat(shadow);
        dropFlat(lit);
        if (cutsMade.empty()) return;
        // Which points the faces use, then the faces along the cut get the points on their edges.
        used.assign((size_t)work->count, 0);
        for (const std::vector<CShortFace>* set : {&shadow, &lit})
            for (const CShortFace& f : *set)
                for (int v : {f.v0, f.v1, f.v2}) used[(size_t)canon[(size_t)v]] = 1;
        mendJunctions(shadow);
        mendJunctions(lit);
    }

private:
    struct Piece {
        CShortFace f;
        int origin;  // the face of toCut it comes from
    };
    struct Job {
        const CBSPLightNode* node;
        size_t begin;  // its pieces: waiting[begin, end)
    };
    struct End {
        Piece piece;
        bool lit;
    };
    // A point made on an edge (by the canonical numbers of its ends): its first vertex, which
    // gives its position, and the vertex of each copy of the edge (its ends' own numbers).
    struct Cut {
        int first;
        std::vector<std::array<int, 3>> copies;  // {end a, end b, vertex}
    };
    CWorkVertices* work = nullptr;
    int* nWork = nullptr;
    std::vector<Job> jobs;
    std::vector<Piece> waiting, cur, front, back;
    std::vector<End> ends;
    std::vector<unsigned char> state;
    EdgeCuts cuts;
    std::vector<int> canon;  // by working vertex: the first vertex at its position
    std::unordered_map<uint64_t, std::vector<int>> onEdge;  // canonical edge -> its cuts
    std::vector<Cut> cutsMade;
    std::vector<unsigned char> used;  // by canonical vertex
    std::vector<int> ring, found;
    std::vector<unsigned char> corner;  // by ring point
    std::vector<CShortFace> mended;

    // Copies of a point share the first vertex at exactly their world position.
    void canonical()
    {
        PositionNumbers(work->count, [this](int i) -> const CVector& { return (*work)[i].Calc; }, canon, nullptr, nullptr, true);
    }

    // The faces without area (a corner on the line of the other two, as the walk's pieces of
    // slivers left them) are left out, and a corner between the ends of the opposite edge is
    // given to the faces beyond that edge as a point on it. Kept, such a face was all that closed
    // its neighbours' points along the edge: the re-triangulation drops it, and the mesh opened.
    void dropFlat(std::vector<CShortFace>& set)
    {
        size_t keep = 0;
        for (const CShortFace& f : set) {
            const int idx[3] = {f.v0, f.v1, f.v2};
            // The longest edge, i to j, and the corner k across it.
            int i = 0;
            float longest = -1.0f;
            for (int e = 0; e < 3; e++) {
                const float l = vdist2(f.vp[e]->Calc, f.vp[(e + 1) % 3]->Calc);
                if (l > longest) longest = l, i = e;
            }
            const int j = (i + 1) % 3, k = (i + 2) % 3;
            const CVector &A = f.vp[i]->Calc, &B = f.vp[j]->Calc, &P = f.vp[k]->Calc;
            const CVector d = vsub(B, A), q = vsub(P, A);
            const float reach = std::fabs(A.x) + std::fabs(A.y) + std::fabs(A.z) + std::fabs(B.x) + std::fabs(B.y) + std::fabs(B.z);
            const float close = 1e-5f * (1.0f + reach);
            const CVector c = vcross(d, q);
            const float len = std::sqrt(longest), t = longest > 0.0f ? vdot(q, d) / longest : 0.0f;
            if (!(len > 0.0f) || vdot(c, c) > close * close * longest || t * len < close || (1.0f - t) * len < close) {
                set[keep++] = f;
                continue;
            }
            const int p = canon[(size_t)idx[k]];
            cutsMade.push_back({p, {}});
            onEdge[edgeKey(canon[(size_t)idx[i]], canon[(size_t)idx[j]])].push_back((int)cutsMade.size() - 1);
        }
        set.resize(keep);
    }

    // Edge a-b's vertex of cut k (a and b this face's own ends), made for this copy if needed.
    int copyOf(int k, int a, int b)
    {
        Cut& c = cutsMade[(size_t)k];
        for (const std::array<int, 3>& e : c.copies)
            if ((e[0] == a && e[1] == b) || (e[0] == b && e[1] == a)) return e[2];
        // Where the first lies along a-b, for the mapping of this copy.
        const CVertex &A = (*work)[a], &B = (*work)[b], &P = (*work)[c.first];
        const CVector d = vsub(B.Calc, A.Calc);
        const float l2 = vdot(d, d);
        const float t = l2 > 0.0f ? vdot(vsub(P.Calc, A.Calc), d) / l2 : 0.0f;
        CVertex* v = newWork(*work, &A, &B, t);
        v->Stok = P.Stok;
        v->Calc = P.Calc;
        const int i = work->count - 1;
        *nWork = i;
        canon.push_back(c.first);
        c.copies.push_back({a, b, i});
        return i;
    }

    // The point on edge a-b of f (corner positions) where the plane of n cuts it.
    std::pair<int, CVertex*> cutAt(const CBSPLightNode* n, const CShortFace& f, const int idx[3], int a, int b, float t)
    {
        const uint64_t key = edgeKey(idx[a], idx[b]);
        if (const std::pair<int, CVertex*>* hit = cuts.Find(key)) return *hit;
        std::pair<int, CVertex*> r;
        // Near an end, along the edge or by a rounding of the positions at their distance from
        // the origin: the planes of the trees that meet at one shadowed corner cut its edges a
        // hair apart, and the points and slivers they left gathered there tree after tree.
        const CVector &A = f.vp[a]->Calc, &B = f.vp[b]->Calc;
        const float reach = std::fabs(A.x) + std::fabs(A.y) + std::fabs(A.z) + std::fabs(B.x) + std::fabs(B.y) + std::fabs(B.z);
        const float len = std::sqrt(vdist2(A, B));
        const float close = 1e-5f * (1.0f + reach);
        if (t < SMALLF2 || t * len < close) r = {idx[a], f.vp[a]};
        else if (t > 1.0f - SMALLF2 || (1.0f - t) * len < close) r = {idx[b], f.vp[b]};
        else {
            const uint64_t at = edgeKey(canon[(size_t)idx[a]], canon[(size_t)idx[b]]);
            int k = -1;
            const auto it = onEdge.find(at);
            if (it != onEdge.end()) {
                // A point of the edge on this plane, within the rounding of cut points here.
                const float tol = SMALLF + 1e-6f * reach;
                for (int c : it->second)
                    if (std::fabs(nodeDist(n, (*work)[cutsMade[(size_t)c].first].Calc)) <= tol) {
                        k = c;
                        break;
                    }
            }
            int v;
            if (k >= 0) {
                v = copyOf(k, idx[a], idx[b]);
            } else {
                newWork(*work, f.vp[a], f.vp[b], t);
                v = work->count - 1;
                *nWork = v;
                canon.push_back(v);
                cutsMade.push_back({v, {{idx[a], idx[b], v}}});
                onEdge[at].push_back((int)cutsMade.size() - 1);
            }
            r = {v, &(*work)[v]};
        }
        cuts.Insert(key, r);
        return r;
    }

    // The cuts on the canonical edge a-b, and on the parts of it they made, that a face uses.
    void pointsOn(int a, int b)
    {
        const auto it = onEdge.find(edgeKey(a, b));
        if (it == onEdge.end()) return;
        for (int k : it->second) {
            const int p = cutsMade[(size_t)k].first;
            if (used[(size_t)p]) found.push_back(k);
            pointsOn(a, p);
            pointsOn(p, b);
        }
    }

    // The faces of set with points of other faces on their edges (a face kept whole, one that
    // only borders the cut, one that reached another subtree than its neighbour) are cut into
    // triangles through those points: a convex outline, its sharpest corner cut off in turn.
    void mendJunctions(std::vector<CShortFace>& set)
    {
        mended.clear();
        size_t keep = 0;
        for (size_t i = 0; i < set.size(); i++) {
            const CShortFace f = set[i];
            const int idx[3] = {f.v0, f.v1, f.v2};
            ring.clear();
            bool more = false;
            for (int e = 0; e < 3; e++) {
                const int a = idx[e], b = idx[(e + 1) % 3];
                ring.push_back(a);
                found.clear();
                pointsOn(canon[(size_t)a], canon[(size_t)b]);
                if (found.empty()) continue;
                const size_t at = ring.size();
                for (int k : found) ring.push_back(copyOf(k, a, b));
                // Along a-b, in order.
                const CVector A = (*work)[a].Calc, D = vsub((*work)[b].Calc, A);
                std::sort(ring.begin() + (std::ptrdiff_t)at, ring.end(), [&](int u, int v) {
                    return vdot(vsub((*work)[u].Calc, A), D) < vdot(vsub((*work)[v].Calc, A), D);
                });
                ring.erase(std::unique(ring.begin() + (std::ptrdiff_t)at, ring.end()), ring.end());
                more = true;
            }
            if (!more) {
                set[keep++] = f;
                continue;
            }
            const CVector n = vcross(vsub(f.vp[1]->Calc, f.vp[0]->Calc), vsub(f.vp[2]->Calc, f.vp[0]->Calc));
            auto turn = [&](int a, int b, int c) {
                const CVector &A = (*work)[a].Calc, &B = (*work)[b].Calc, &C = (*work)[c].Calc;
                return vdot(vcross(vsub(B, A), vsub(C, A)), n);
            };
            // The ring's corners by how it was made, not by a tolerance on its turns: the face's
            // own corners, and each point beside a corner cut off (the ring turns there from then
            // on). The widest ear is cut off, but while there are points along the edges, never
            // the last of three corners between two corners: that would leave the points along
            // one edge alone, a triangle without area whose edges were all that closed the mesh
            // where the face met its neighbours' points.
            corner.assign(ring.size(), 0);
            int corners = 0;
            for (size_t k = 0; k < ring.size(); k++)
                corners += corner[k] = ring[k] == idx[0] || ring[k] == idx[1] || ring[k] == idx[2];
            for (;;) {
                const size_t m = ring.size();
                size_t best = 0;
                float most = -HUGE_VALF;
                for (size_t k = 0; k < m && m > 3; k++) {
                    const size_t p = (k + m - 1) % m, q = (k + 1) % m;
                    if (corners <= 3 && corner[k] && corner[p] && corner[q]) continue;
                    const float t = turn(ring[p], ring[k], ring[q]);
                    if (t > most) {
                        most = t;
                        best = k;
                    }
                }
                CShortFace g = f;
                const int c[3] = {ring[(best + m - 1) % m], ring[best], ring[(best + 1) % m]};
                for (int k = 0; k < 3; k++) setCorner(g, k, c[k], &(*work)[c[k]]);
                mended.push_back(g);
                if (m == 3) break;
                corners -= corner[best];
                for (size_t k : {(best + m - 1) % m, (best + 1) % m}) {
                    corners += !corner[k];
                    corner[k] = 1;
                }
                ring.erase(ring.begin() + (std::ptrdiff_t)best);
                corner.erase(corner.begin() + (std::ptrdiff_t)best);
            }
        }
        set.resize(keep);
        set.insert(set.end(), mended.begin(), mended.end());
    }

    // cur split by the plane of n into front and back.
    void split(const CBSPLightNode* n)
    {
        front.clear();
        back.clear();
        cuts.Reset(3 * cur.size());
        const float S2 = SMALLF2;
        for (const Piece& p : cur) {
            const CShortFace& f = p.f;
            float d[3];
            const int m = frontCorners(n, f, d);
            if (m == 3 || m == 0) {
                (m == 3 ? front : back).push_back(p);
                continue;
            }
            const int L = loneCorner(d, m), N = (L + 1) % 3, A = (L + 2) % 3;
            const float G = d[L] / (d[L] - d[N]), H = d[L] / (d[L] - d[A]);
            if ((G < S2 || 1.0f - G < S2) && (H < S2 || 1.0f - H < S2)) {
                // The cut hugs the corners: the face goes whole, by its centre.
                (centreDist(f, n) > -SMALLF ? front : back).push_back(p);
                continue;
            }
            const int idx[3] = {f.v0, f.v1, f.v2};
            const std::pair<int, CVertex*> P1 = cutAt(n, f, idx, L, N, G);
            const std::pair<int, CVertex*> P2 = cutAt(n, f, idx, L, A, H);
            CShortFace o[3];
            pieces(f, L, P1.first, P1.second, P2.first, P2.second, o);
            const bool lFront = m == 1;
            for (int k = 0; k < 3; k++) {
                // A cut point placed on a corner leaves a piece without area: it bounds nothing.
                if (o[k].v0 == o[k].v1 || o[k].v1 == o[k].v2 || o[k].v2 == o[k].v0) continue;
                ((k == 0) == lFront ? front : back).push_back({o[k], p.origin});
            }
        }
    }

};

void CBSPLight::CutFacesFast(int depth, CList<CShortFace>* faces, int n, float k)
{
    std::vector<CShortFace> cut;
    for (CElement<CShortFace>* e = faces->first; e; e = e->next) cut.push_back(e->data);
    cutByPlanes(*this, depth, cut, n, k);
    // The faces cut in place, the pieces after them.
    size_t i = 0;
    for (CElement<CShortFace>* e = faces->first; e; e = e->next) e->data = cut[i++];
    for (; i < cut.size(); i++) faces->Add(cut[i]);
    Pieces.Free();
    for (CElement<CShortFace>* e = faces->first; e; e = e->next) Pieces.Add(e->data);
}

// The faces of `list` sent down the tree from node by their centres: lit(f) for those that end in
// a lit leaf, shadow(f) (the light's bit taken away) for those in a shadow leaf, in the order of
// a walk front side first. Each node's faces are a range of the list, split in place into the
// front ones then the back ones, both in their order (the faces are not copied at every node).
template <class Lit, class Shadow>
static void sortDown(CBSPLightNode* node, std::vector<const CShortFace*>& list, int type, Lit lit, Shadow shadow)
{
    struct Job {
        CBSPLightNode* node;
        size_t begin, end;
    };
    std::vector<const CShortFace*> back;
    std::vector<Job> jobs;
    if (!list.empty()) jobs.push_back({node, 0, list.size()});
    while (!jobs.empty()) {
        const Job job = jobs.back();
        jobs.pop_back();
        CBSPLightNode* n = job.node;
        if (!n) continue;
        if (n->kind == -1) {
            back.clear();
            size_t split = job.begin;
            for (size_t i = job.begin; i < job.end; i++) {
                const CShortFace* f = list[i];
                if (centreDist(*f, n) > -SMALLF) list[split++] = f;
                else back.push_back(f);
            }
            std::copy(back.begin(), back.end(), list.begin() + (std::ptrdiff_t)split);
            if (split < job.end) jobs.push_back({n->right, split, job.end});
            if (split > job.begin) jobs.push_back({n->left, job.begin, split});
        } else if (n->kind != 0) {
            for (size_t i = job.begin; i < job.end; i++) lit(*list[i]);
        } else {
            for (size_t i = job.begin; i < job.end; i++) {
                CShortFace f = *list[i];
                f.tag = removeBit(f.tag, type);
                shadow(f);
            }
        }
    }
}

void CBSPLight::ShadowTraitment(CBSPLightNode* node, CList<CShortFace>* faces, float, int type)
{
    std::vector<const CShortFace*> list;
    for (CElement<CShortFace>* e = faces->first; e; e = e->next) list.push_back(&e->data);
    sortDown(node, list, type, [&](const CShortFace& f) { LitFaces.Add(f); },
             [&](const CShortFace& f) { ShadowFaces.Add(f); });
}

bool CBSPLight::FaceShadowTraitment(CBSPLightNode* node, CShortFace* face, float, int type)
{
    const CBSPLightNode* n = node;
    while (n && n->kind == -1) n = centreDist(*face, n) > -SMALLF ? n->left : n->right;
    if (n && n->kind == 0) {
        face->tag = removeBit(face->tag, type);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Shadow baking

bool CBSPLight::TestIfShadows(CObject3D* obj, CBSPLightNode* root, CVector)
{
    std::vector<CVertex*> work;
    for (int i = 0; i < obj->nVertices; i++) {
        CVertex* v = WorkVertices.InsertLast();
        v->Calc = obj->Vertices[i].Stok;
        work.push_back(v);
    }
    bool result = false;
    if (obj->nFaces > 0 && validFaces(obj)) {
        CList<CShortFace> list;
        for (int i = 0; i < obj->nFaces; i++) list.Add(shortFace(obj->Faces[i], work));
        ShadowFound = 0;
        ApplyToFacesGruged(root, &list);
        result = ShadowFound == 1;
    }
    WorkVertices.Free();
    nWork = 0;
    return result;
}

bool CBSPLight::TestIfShadowsExt(CObject3D* obj, CBSPLightNode* root, CVector v) { return TestIfShadows(obj, root, v); }

static void shadowSearch(CBSPLight& bsp, CBSPLightNode* node, const std::vector<CShortFace>& faces);

void CBSPLight::ApplyToFacesGruged(CBSPLightNode* node, CList<CShortFace>* faces)
{
    std::vector<CShortFace> first;
    for (CElement<CShortFace>* e = faces->first; e; e = e->next) first.push_back(e->data);
    shadowSearch(*this, node, first);
}

// ApplyToFacesGruged on faces given as a vector.
static void shadowSearch(CBSPLight& bsp, CBSPLightNode* node, const std::vector<CShortFace>& faces)
{
    CWorkVertices& WorkVertices = bsp.WorkVertices;
    int& ShadowFound = bsp.ShadowFound;
    // The faces of the jobs waiting lie in one array, each job's a range of it: a job is taken
    // from the top of the stack, and its range from the end of the array (the two go together),
    // so no job holds an array of its own.
    struct Job {
        CBSPLightNode* node;
        size_t begin;
    };
    // Kept per thread between calls (not re-entered): a bake runs a search for every tree it
    // tests, and growing the arrays anew each time cost more than many of the searches.
    static thread_local std::vector<Job> jobs;
    static thread_local std::vector<CShortFace> waiting, cur, front, back;
    jobs.clear();
    waiting.assign(faces.begin(), faces.end());
    jobs.push_back({node, 0});
    const float S2 = SMALLF2;
    auto isShadow = [](const CBSPLightNode* c) { return c && c->kind == 0; };
    while (!jobs.empty() && ShadowFound == 0) {
        const Job job = jobs.back();
        jobs.pop_back();
        cur.assign(waiting.begin() + (std::ptrdiff_t)job.begin, waiting.end());
        waiting.resize(job.begin);
        CBSPLightNode* n = job.node;
        if (!n || n->kind != -1) continue;
        front.clear();
        back.clear();
        for (const CShortFace& f : cur) {
            float d[3];
            int m = 0;
            for (int k = 0; k < 3; k++) {
                d[k] = nodeDist(n, f.vp[k]->Calc);
                if (d[k] >= -SMALLF) m++;
            }
            auto toSide = [&](bool isFront) {
                if (isShadow(isFront ? n->left : n->right)) {
                    ShadowFound = 1;
                    return false;
                }
                (isFront ? front : back).push_back(f);
                return true;
            };
            if (m == 3 || m == 0) {
                if (!toSide(m == 3)) return;
                continue;
            }
            int L = loneCorner(d, m), N = (L + 1) % 3, A = (L + 2) % 3;
            float t1 = d[L] / (d[L] - d[N]), t2 = d[L] / (d[L] - d[A]);
            t1 = std::min(1.0f, std::max(0.0f, t1));
            t2 = std::min(1.0f, std::max(0.0f, t2));
            bool lFront = m == 1;
            if (t1 < S2 && t2 < S2) {
                if (!toSide(!lFront)) return;
                continue;
            }
            if (1.0f - t1 < S2 && 1.0f - t2 < S2) {
                if (!toSide(lFront)) return;
                continue;
            }
            if (isShadow(n->right) || isShadow(n->left)) {
                ShadowFound = 1;
                return;
            }
            CVertex* p1 = WorkVertices.InsertLast();
            p1->Calc = vadd(f.vp[L]->Calc, vscale(vsub(f.vp[N]->Calc, f.vp[L]->Calc), t1));
            int i1 = WorkVertices.count - 1;
            CVertex* p2 = WorkVertices.InsertLast();
            p2->Calc = vadd(f.vp[L]->Calc, vscale(vsub(f.vp[A]->Calc, f.vp[L]->Calc), t2));
            int i2 = WorkVertices.count - 1;
            CShortFace out[3];
            pieces(f, L, i1, p1, i2, p2, out);
            (lFront ? front : back).push_back(out[0]);
            (lFront ? back : front).push_back(out[1]);
            (lFront ? back : front).push_back(out[2]);
        }
        queueSides(jobs, waiting, n, front, back);
    }
}

CObject3D* CBSPLight::RootApply(CBSPLightNode* root, CObject3D* obj, int type, CVector light)
{
    return rootApplyCommon(root, obj, type, light, false);
}

CObject3D* CBSPLight::RootApplyDirectionnal(CBSPLightNode* root, CObject3D* obj, int type, CVector dir)
{
    return rootApplyCommon(root, obj, type, dir, true);
}

// The mesh of the working vertices and the shadowed then lit faces, or a copy of obj when one
// of the two sets is empty. lightBitsOnLit: the older applier adds the bit to lit faces.
CObject3D* CBSPLight::assemble(CObject3D* obj, int type, bool lightBitsOnLit, const std::vector<CShortFace>& shadow,
                               const std::vector<CShortFace>& lit)
{
    nWork = WorkVertices.count;
    CObject3D* r;
    if (!lit.empty() && !shadow.empty()) {
        r = new CObject3D;
        r->Init(nWork, (int)(shadow.size() + lit.size()));
        std::memset(static_cast<void*>(r->Faces), 0, sizeof(CFace) * (size_t)r->nFaces);
        for (int i = 0; i < nWork; i++) {
            CVertex& v = r->Vertices[i];
            const CVertex& w = WorkVertices[i];
            std::memset(static_cast<void*>(&v), 0, sizeof v);
            v.Stok = w.Stok;
            v.Map = w.Map;
            v.Map2 = w.Map2;
        }
        int k = 0;
        for (const std::vector<CShortFace>* set : {&shadow, &lit})
            for (const CShortFace& s : *set) {
                CFace& f = r->Faces[k++];
                f.Init(s.v0, s.v1, s.v2);
                f.nT = s.nT;
                f.nL = s.nL;
                f.tag = (int)s.tag;
                if (lightBitsOnLit && set == &lit) f.tag += type;
                f.flag = s.flag;
            }
    } else {
        r = obj->Duplicate2();
        if (lightBitsOnLit) {
            if (shadow.empty())
                for (int i = 0; i < r->nFaces; i++) r->Faces[i].tag += type;
        } else if (lit.empty()) {
            for (int i = 0; i < r->nFaces; i++)
                if ((r->Faces[i].tag & type) != 0) r->Faces[i].tag -= type;
        }
    }
    takeOver(r, obj);
    r->SetFaces();
    return r;
}

CObject3D* CBSPLight::rootApplyCommon(CBSPLightNode* root, CObject3D* obj, int type, CVector light, bool directional)
{
    CMatrix M = PlacementMatrix(obj);
    std::vector<CShortFace>& toCut = treeCut;
    std::vector<CShortFace>& shadow = treeShadow;
    std::vector<CShortFace>& lit = treeLit;
    toCut.clear();
    shadow.clear();
    lit.clear();
    ToCut.Free();
    ShadowFaces.Free();
    WorkVertices.Free();
    nWork = 0;
    std::vector<CVertex*> work = placeWork(WorkVertices, obj, M);
    if (!validFaces(obj)) {
        // Faces naming missing vertices cannot be cut: the mesh comes back as it was.
        WorkVertices.Free();
        CObject3D* r = obj->Duplicate2();
        takeOver(r, obj);
        return r;
    }
    float s = obj->Status != 0 ? -1.0f : 1.0f;
    for (int i = 0; i < obj->nFaces; i++) {
        CFace& f = obj->Faces[i];
        CShortFace sf = shortFace(f, work);
        f.NormCalc = vmulDir(f.Norm, M);
        if (f.Norm.Norme2() < 0.01f) {
            f.tag2 = -1;
            toCut.push_back(sf);
            continue;
        }
        bool facing;
        if (directional) {
            facing = s * vdot(light, f.NormCalc) < 0.0f;
        } else {
            CVector C = vscale(vadd(vadd(work[f.v0]->Calc, work[f.v1]->Calc), work[f.v2]->Calc), 0.33333334f);
            facing = s * vdot(vsub(light, C), f.NormCalc) > 0.0f;
        }
        if (facing && (sf.tag & type) != 0) {
            toCut.push_back(sf);
            f.tag2 = 0;
        } else {
            sf.tag = removeBit(sf.tag, type);
            shadow.push_back(sf);
            f.tag2 = 1;
        }
    }
    if (!toCut.empty()) {
        static thread_local TreeWalkCut walk;
        walk.Run(*this, root, toCut, type, shadow, lit);
    }
    CObject3D* r = assemble(obj, type, false, shadow, lit);
    nWork = 0;
    WorkVertices.Free();
    // The lists are kept for the next tree unless a large mesh grew them.
    for (std::vector<CShortFace>* v : {&toCut, &shadow, &lit})
        if (v->capacity() > kKeptFaces) std::vector<CShortFace>().swap(*v);
        else v->clear();
    LitFaces.Free();
    ShadowFaces.Free();
    ToCut.Free();
    Pieces.Free();
    return r;
}

CObject3D* CBSPLight::bspApplyCommon(CObject3D* obj, int type, CVector light, bool directional)
{
    obj->Calculate();
    CVector mn = obj->Coo, mx = obj->Coo;
    for (int i = 0; i < obj->nVertices; i++) {
        const CVector& p = obj->Vertices[i].Calc;
        if (p.x < mn.x) mn.x = p.x;
        if (p.y < mn.y) mn.y = p.y;
        if (p.z < mn.z) mn.z = p.z;
        if (p.x > mx.x) mx.x = p.x;
        if (p.y > mx.y) mx.y = p.y;
        if (p.z > mx.z) mx.z = p.z;
    }
    obj->Rare->BoxMinMax[0] = mn.x;
    obj->Rare->BoxMinMax[1] = mx.x;
    obj->Rare->BoxMinMax[2] = mn.y;
    obj->Rare->BoxMinMax[3] = mx.y;
    obj->Rare->BoxMinMax[4] = mn.z;
    obj->Rare->BoxMinMax[5] = mx.z;

    CObject3D* box = new CObject3D;
    box->Init(8, 12);
    std::memset(static_cast<void*>(box->Vertices), 0, sizeof(CVertex) * 8);
    std::memset(static_cast<void*>(box->Faces), 0, sizeof(CFace) * 12);
    const float c[8][3] = {{mn.x, mx.y, mx.z}, {mx.x, mx.y, mx.z}, {mx.x, mn.y, mx.z}, {mn.x, mn.y, mx.z},
                           {mn.x, mx.y, mn.z}, {mx.x, mx.y, mn.z}, {mx.x, mn.y, mn.z}, {mn.x, mn.y, mn.z}};
    for (int i = 0; i < 8; i++) box->Vertices[i].Stok.Init(c[i][0], c[i][1], c[i][2]);
    box->Carre(0, 0, 1, 2, 3);
    box->Carre(2, 3, 2, 6, 7);
    box->Carre(4, 0, 3, 7, 4);
    box->Carre(6, 1, 0, 4, 5);
    box->Carre(8, 2, 1, 5, 6);
    box->Carre(10, 4, 7, 6, 5);
    box->SetFaces();
    // TestIfShadows of the box for every tree, its corners and faces made once.
    std::vector<CVertex> boxCorners(8);
    std::memset(static_cast<void*>(boxCorners.data()), 0, sizeof(CVertex) * boxCorners.size());
    std::vector<CVertex*> boxWork;
    for (int i = 0; i < 8; i++) {
        boxCorners[(size_t)i].Calc = box->Vertices[i].Stok;
        boxWork.push_back(&boxCorners[(size_t)i]);
    }
    std::vector<CShortFace> boxFaces;
    for (int i = 0; i < box->nFaces; i++) boxFaces.push_back(shortFace(box->Faces[i], boxWork));
    auto shadowsTheBox = [&](CBSPLightNode* root) {
        ShadowFound = 0;
        shadowSearch(*this, root, boxFaces);
        WorkVertices.Free();
        nWork = 0;
        return ShadowFound == 1;
    };

    CObject3D* work = obj->Duplicate2();
    for (int i = 0; i < work->nFaces; i++) work->Faces[i].tag = type == 1 ? 1 : work->Faces[i].tag + type;
    int tags = type == 8 ? 16 : type == 4 ? 8 : type == 2 ? 4 : type == 1 ? 2 : 1;
    const int kMaxOptimizedTag = 4096;  // one re-triangulation pass per tag value

    // One tree baked into a mesh: cut, welded and re-triangulated; `in` is released.
    auto bake = [&](CBSPLightNode* root, CObject3D* in) {
        CObject3D* r = rootApplyCommon(root, in, type, light, directional);
        CObject3D* w = r->ConvertLinearMap2(SMALLF * SMALLF);
        CObject3D* g = nullptr;
        if (OPTIMIZE) {
            // The re-triangulation handles the tag values 0 .. n - 1 and drops any other face:
            // n covers every tag present (a tag that already had the bit carried past the
            // light's range); negative or very large tags, or a result that lost every face,
            // take the failure path instead of an emptied mesh.
            int n = tags;
            bool representable = w != nullptr;
            for (int i = 0; w && i < w->nFaces && representable; i++) {
                int t = w->Faces[i].tag;
                if (t < 0 || t >= kMaxOptimizedTag) representable = false;
                else n = std::max(n, t + 1);
            }
            g = representable ? w->OptimizeMeshBooleanTag(n, true) : nullptr;
            if (g && g->nFaces == 0 && w->nFaces > 0) {
                g->Free();
                delete g;
                g = nullptr;
            }
            if (!g && representable && w->nFaces > 0) {
                // A refused re-triangulation keeps the cut faces as they are: falling back to the
                // mesh before this tree lost the tree's shadow (the walls of a room behind a wall
                // with a doorway stayed lit where the wall hides the light).
                g = w;
                w = nullptr;
                TRIANGULARISATION_ERROR = true;
                TRIANGULARISATION_ERROR_HERE = true;
            }
            if (!g) {
                g = in->Duplicate2();
                TRIANGULARISATION_ERROR = true;
                TRIANGULARISATION_ERROR_HERE = true;
            }
        } else {
            g = in->Duplicate2();
        }
        for (CObject3D* o : {w, r, in})
            if (o) {
                o->Free();
                delete o;
            }
        return g;
    };

    // The first tree bakes the whole mesh (and takes the bit from the faces turned away); each
    // later one only the faces it can change.
    std::unique_ptr<BakeParts> parts;
    for (CBSPLightNode** root = Trees.GetFirst(); root; root = Trees.GetNext()) {
        if (!shadowsTheBox(*root)) continue;
        if (!parts) {
            work = bake(*root, work);
            parts.reset(new BakeParts(work, type, light, directional));
            continue;
        }
        const std::vector<int>& reached = parts->Reached(*root);
        if (reached.empty()) continue;
        const std::vector<int> faces = reached;
        CObject3D* g = bake(*root, parts->Extract(faces, work));
        parts->Replace(faces, g);
        g->Free();
        delete g;
    }
    if (parts) {
        CObject3D* r = parts->Make(work);
        work->Free();
        delete work;
        work = r;
    }
    box->Free();
    delete box;
    return work;
}

CObject3D* CBSPLight::BspApply(CObject3D* obj, int type, CVector light) { return bspApplyCommon(obj, type, light, false); }

CObject3D* CBSPLight::BspDirectionnalApply(CObject3D* obj, int type, CVector dir)
{
    return bspApplyCommon(obj, type, dir, true);
}

// ---------------------------------------------------------------------------------------------
// Tree-walking applier

void CBSPLight::ApplyToFaces(CBSPLightNode* node, CList<CShortFace>* faces)
{
    struct Job {
        CBSPLightNode* node;
        std::vector<CShortFace> faces;
    };
    std::vector<Job> jobs;
    Job first{node, {}};
    for (CElement<CShortFace>* e = faces->first; e; e = e->next) first.faces.push_back(e->data);
    jobs.push_back(std::move(first));
    const float S2 = SMALLF2;
    EdgeCuts cuts;
    while (!jobs.empty()) {
        Job job = std::move(jobs.back());
        jobs.pop_back();
        CBSPLightNode* n = job.node;
        if (!n) continue;
        if (n->kind != -1) {
            for (const CShortFace& f : job.faces) (n->kind == 1 ? LitFaces : ShadowFaces).Add(f);
            continue;
        }
        cuts.Reset(3 * job.faces.size());
        std::vector<CShortFace> front, back;
        for (const CShortFace& f : job.faces) {
            float d[3];
            const int m = frontCorners(n, f, d);
            if (m == 3 || m == 0) {
                (m == 3 ? front : back).push_back(f);
                continue;
            }
            int L = loneCorner(d, m), N = (L + 1) % 3, A = (L + 2) % 3;
            float t1 = d[L] / (d[L] - d[N]), t2 = d[L] / (d[L] - d[A]);
            bool lFront = m == 1;
            if (t1 < S2 && t2 < S2) {
                (lFront ? back : front).push_back(f);
                continue;
            }
            if (1.0f - t1 < S2 && 1.0f - t2 < S2) {
                (lFront ? front : back).push_back(f);
                continue;
            }
            int idx[3] = {f.v0, f.v1, f.v2};
            auto cut = [&](int a, int b, float t) {
                return cutEdge(cuts, WorkVertices, nWork, f, idx, a, b, t, false);
            };
            std::pair<int, CVertex*> P1 = cut(L, N, t1);
            std::pair<int, CVertex*> P2 = cut(L, A, t2);
            CShortFace out[3];
            pieces(f, L, P1.first, P1.second, P2.first, P2.second, out);
            (lFront ? front : back).push_back(out[0]);
            (lFront ? back : front).push_back(out[1]);
            (lFront ? back : front).push_back(out[2]);
        }
        if (!back.empty()) jobs.push_back({n->right, std::move(back)});
        if (!front.empty()) jobs.push_back({n->left, std::move(front)});
    }
}

void CBSPLight::CutFaces(int depth, CList<CShortFace>* faces)
{
    std::vector<CPlane> planes;
    for (CElement<CPlane>* e = Planes.first; e; e = e->next) planes.push_back(e->data);
    const float S2 = SMALLF2;
    std::vector<CShortFace> cur;
    for (CElement<CShortFace>* e = faces->first; e; e = e->next) cur.push_back(e->data);
    EdgeCuts cuts;
    for (; depth < (int)planes.size(); depth++) {
        const CPlane pl = planes[depth];
        cuts.Reset(3 * cur.size());
        std::vector<CShortFace> next;
        for (const CShortFace& f : cur) {
            float d[3];
            int m = 0;
            for (int k = 0; k < 3; k++) {
                const CVector& p = f.vp[k]->Calc;
                d[k] = pl.a * p.x + pl.b * p.y + pl.c * p.z + pl.d;
                if (d[k] >= -SMALLF) m++;
            }
            if (m == 0 || m == 3) {
                next.push_back(f);
                continue;
            }
            int L = loneCorner(d, m), N = (L + 1) % 3, A = (L + 2) % 3;
            float t1 = d[L] / (d[L] - d[N]), t2 = d[L] / (d[L] - d[A]);
            if ((t1 < S2 && t2 < S2) || (1.0f - t1 < S2 && 1.0f - t2 < S2)) {
                next.push_back(f);
                continue;
            }
            int idx[3] = {f.v0, f.v1, f.v2};
            auto cut = [&](int a, int b, float t) {
                return cutEdge(cuts, WorkVertices, nWork, f, idx, a, b, t, true);
            };
            std::pair<int, CVertex*> P1 = cut(L, N, t1);
            std::pair<int, CVertex*> P2 = cut(L, A, t2);
            CShortFace out[3];
            pieces(f, L, P1.first, P1.second, P2.first, P2.second, out);
            next.push_back(out[0]);
            next.push_back(out[1]);
            next.push_back(out[2]);
        }
        cur.swap(next);
    }
    for (const CShortFace& f : cur) Pieces.Add(f);
}

CObject3D* CBSPLight::Apply(CObject3D* obj, int type, CVector light)
{
    CMatrix M = PlacementMatrix(obj);
    ShadowFaces.Free();
    LitFaces.Free();
    WorkVertices.Free();
    nWork = 0;
    std::vector<CVertex*> work = placeWork(WorkVertices, obj, M);
    CList<CShortFace> F;
    if (validFaces(obj)) {
        float s = obj->Status == 1 ? -1.0f : 1.0f;
        for (int i = 0; i < obj->nFaces; i++) {
            CFace& f = obj->Faces[i];
            CShortFace sf = shortFace(f, work);
            f.NormCalc = vmulDir(f.Norm, M);
            CVector C = vscale(vadd(vadd(work[f.v0]->Calc, work[f.v1]->Calc), work[f.v2]->Calc), 0.33333334f);
            if (s * vdot(vsub(light, C), f.NormCalc) > 0.0f) F.Add(sf);
            else ShadowFaces.Add(sf);
        }
    }
    for (CBSPLightNode** root = Trees.GetFirst(); root; root = Trees.GetNext()) {
        LitFaces.Free();
        if (F.count > 0) ApplyToFaces(*root, &F);
        F = LitFaces;
    }
    std::vector<CShortFace> shadow, lit;
    for (CElement<CShortFace>* e = ShadowFaces.first; e; e = e->next) shadow.push_back(e->data);
    for (CElement<CShortFace>* e = LitFaces.first; e; e = e->next) lit.push_back(e->data);
    CObject3D* r = assemble(obj, type, true, shadow, lit);
    r->CalculateNormals(-1);
    nWork = 0;
    LitFaces.Free();
    ShadowFaces.Free();
    F.Free();
    WorkVertices.Free();
    Pieces.Free();
    return r;
}
