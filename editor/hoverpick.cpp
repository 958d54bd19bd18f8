#include "editor/hoverpick.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include <xmmintrin.h>

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/editmodes.h"
#include "editor/picking.h"
#include "editor/posing.h"
#include "editor/skinnedview.h"
#include "mesh/placementmatrix.h"
#include "modelling/replicate.h"
#include "editor/viewframe.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

SegmentList list_seg;
int HOVER_PICK_TREES = 1;

namespace {

// Boxes over an object's local face positions (split by least surface cost), four faces or fewer
// a leaf. Faces with a position that is not a finite number are kept apart and always tested.
struct PickTree {
    const CVertex* vertices = nullptr;
    const CFace* faces = nullptr;
    int nVertices = 0, nFaces = 0;
    struct Node {
        float lo[4], hi[4];       // the fourth place 0: four lanes of one slab test
        int first, count, right;  // count 0: children at this + 1 and right
        int least;                // lowest face index below
    };
    std::vector<Node> nodes;
    std::vector<int> order, apart;
    // Per place of `order`: the face's own box and its local normal, for the tests that pass a
    // face over before the exact one.
    struct FaceBox {
        float lo[4], hi[4];  // the fourth place 0, as the nodes'
        float n[3];
    };
    std::vector<FaceBox> boxes;
    float extent = 0;  // largest local coordinate
    // Per face: 0 never hit (a corner missing), 1 kept apart, 2 in the boxes. A refit keeps the
    // boxes' order only while every face stays of its kind.
    std::vector<unsigned char> kinds;
    bool made = false;   // false: only the arrays, counts and samples seen by a pick, no boxes
    bool moved = false;  // positions changed since the boxes were made (ForgetPickTree)
    CVector samples[3];  // first, middle and last positions: a mesh put in the place of another
    bool sampled(const CObject3D* o) const {
        if (nVertices == 0) return true;
        const int at[3] = {0, nVertices / 2, nVertices - 1};
        for (int k = 0; k < 3; k++) {
            const CVector& p = o->Vertices[at[k]].Stok;
            if (std::memcmp(&p, &samples[k], sizeof p) != 0) return false;
        }
        return true;
    }
};
std::unordered_map<const CObject3D*, std::unique_ptr<PickTree>> trees;

// The product as FaceSearch forms it.
float facingDot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
bool allFinite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float largestCoordinate(const CVector& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

int buildNode(PickTree& t, const std::vector<float>& centre, int first, int count) {
    const int index = (int)t.nodes.size();
    t.nodes.push_back({});
    PickTree::Node n{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}, first, count, 0, t.nFaces};
    for (int i = first; i < first + count; i++) n.least = std::min(n.least, t.order[(size_t)i]);
    for (int i = first; i < first + count; i++)
        for (const CVertex* v : t.faces[t.order[(size_t)i]].vp) {
            const float p[3] = {v->Stok.x, v->Stok.y, v->Stok.z};
            for (int a = 0; a < 3; a++) n.lo[a] = std::min(n.lo[a], p[a]), n.hi[a] = std::max(n.hi[a], p[a]);
        }
    if (count > 4) {
        float clo[3] = {1e30f, 1e30f, 1e30f}, chi[3] = {-1e30f, -1e30f, -1e30f};
        for (int i = first; i < first + count; i++)
            for (int a = 0; a < 3; a++) {
                const float c = centre[3 * (size_t)t.order[(size_t)i] + a];
                clo[a] = std::min(clo[a], c), chi[a] = std::max(chi[a], c);
            }
        int axis = 0;
        for (int a = 1; a < 3; a++)
            if (chi[a] - clo[a] > chi[axis] - clo[axis]) axis = a;
        // The split of least surface cost among 16 bins of the centres along the axis; the
        // median when the centres do not spread.
        constexpr int BINS = 16;
        const float span = chi[axis] - clo[axis];
        auto bin = [&](int f) {
            const int k = (int)((centre[3 * (size_t)f + axis] - clo[axis]) / span * BINS);
            return std::min(std::max(k, 0), BINS - 1);
        };
        int half = 0;
        auto b = t.order.begin() + first;
        if (span > 0) {
            float blo[BINS][3], bhi[BINS][3];
            int bcount[BINS] = {};
            for (int k = 0; k < BINS; k++)
                for (int a = 0; a < 3; a++) blo[k][a] = 1e30f, bhi[k][a] = -1e30f;
            for (int i = first; i < first + count; i++) {
                const int f = t.order[(size_t)i], k = bin(f);
                bcount[k]++;
                for (const CVertex* v : t.faces[f].vp) {
                    const float p[3] = {v->Stok.x, v->Stok.y, v->Stok.z};
                    for (int a = 0; a < 3; a++)
                        blo[k][a] = std::min(blo[k][a], p[a]), bhi[k][a] = std::max(bhi[k][a], p[a]);
                }
            }
            auto area = [](const float* lo, const float* hi) {
                const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
                return x < 0 ? 0.0f : x * y + y * z + z * x;
            };
            float rightArea[BINS];
            int rightCount[BINS];
            float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
            int c = 0;
            for (int k = BINS - 1; k > 0; k--) {
                for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], blo[k][a]), hi[a] = std::max(hi[a], bhi[k][a]);
                c += bcount[k];
                rightArea[k] = area(lo, hi);
                rightCount[k] = c;
            }
            for (int a = 0; a < 3; a++) lo[a] = 1e30f, hi[a] = -1e30f;
            c = 0;
            float best = 1e38f;
            int split = -1;
            for (int k = 1; k < BINS; k++) {
                for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], blo[k - 1][a]), hi[a] = std::max(hi[a], bhi[k - 1][a]);
                c += bcount[k - 1];
                if (c == 0 || rightCount[k] == 0) continue;
                const float cost = area(lo, hi) * (float)c + rightArea[k] * (float)rightCount[k];
                if (cost < best) best = cost, split = k;
            }
            if (split > 0) half = (int)(std::partition(b, b + count, [&](int f) { return bin(f) < split; }) - b);
        }
        if (half <= 0 || half >= count) {
            half = count / 2;
            std::nth_element(b, b + half, b + count, [&](int x, int y) {
                return centre[3 * (size_t)x + axis] < centre[3 * (size_t)y + axis];
            });
        }
        n.count = 0;
        buildNode(t, centre, first, half);
        n.right = buildNode(t, centre, first + half, count - half);
    }
    t.nodes[(size_t)index] = n;
    return index;
}

unsigned char faceKind(const CFace& face) {
    if (!face.vp[0] || !face.vp[1] || !face.vp[2]) return 0;
    return allFinite(face.vp[0]->Stok) && allFinite(face.vp[1]->Stok) && allFinite(face.vp[2]->Stok) ? 2 : 1;
}

void takeSamples(PickTree& t, const CObject3D* o) {
    for (int k = 0; k < 3 && o->nVertices > 0; k++)
        t.samples[k] = o->Vertices[k == 0 ? 0 : k == 1 ? o->nVertices / 2 : o->nVertices - 1].Stok;
}

// The extent, each face's box and normal from the current positions, in the order's places.
void fitFaces(PickTree& t, const CObject3D* o) {
    t.extent = 0;
    for (int f : t.order)
        for (const CVertex* v : o->Faces[f].vp) t.extent = std::max(t.extent, largestCoordinate(v->Stok));
    t.boxes.resize(t.order.size());
    for (size_t i = 0; i < t.order.size(); i++) {
        const CFace& face = o->Faces[t.order[i]];
        PickTree::FaceBox& b = t.boxes[i];
        for (int a = 0; a < 3; a++) b.lo[a] = 1e30f, b.hi[a] = -1e30f;
        b.lo[3] = b.hi[3] = 0;
        for (const CVertex* v : face.vp) {
            const float q[3] = {v->Stok.x, v->Stok.y, v->Stok.z};
            for (int a = 0; a < 3; a++) b.lo[a] = std::min(b.lo[a], q[a]), b.hi[a] = std::max(b.hi[a], q[a]);
        }
        b.n[0] = face.Norm.x, b.n[1] = face.Norm.y, b.n[2] = face.Norm.z;
    }
}

// What a pick saw of an object: its arrays, counts and sample positions.
std::unique_ptr<PickTree> seenTree(const CObject3D* o) {
    auto t = std::make_unique<PickTree>();
    t->vertices = o->Vertices;
    t->faces = o->Faces;
    t->nVertices = o->nVertices;
    t->nFaces = o->nFaces;
    takeSamples(*t, o);
    return t;
}

std::unique_ptr<PickTree> buildTree(const CObject3D* o) {
    auto t = seenTree(o);
    t->made = true;
    t->kinds.resize((size_t)std::max(o->nFaces, 0));
    std::vector<float> centre(3 * (size_t)std::max(o->nFaces, 0));
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& face = o->Faces[f];
        const unsigned char kind = t->kinds[(size_t)f] = faceKind(face);
        if (kind == 0) continue;  // never hit
        if (kind == 1) {
            t->apart.push_back(f);
            continue;
        }
        const CVector c = vscale(vadd(vadd(face.vp[0]->Stok, face.vp[1]->Stok), face.vp[2]->Stok), 1.0f / 3);
        centre[3 * (size_t)f] = c.x, centre[3 * (size_t)f + 1] = c.y, centre[3 * (size_t)f + 2] = c.z;
        t->order.push_back(f);
    }
    if (!t->order.empty()) buildNode(*t, centre, 0, (int)t->order.size());
    fitFaces(*t, o);
    return t;
}

// The boxes of a tree whose faces kept their kinds fitted again to moved positions, in the same
// order and shape (the nodes follow their children: a node's children come after it). A search
// tests the faces whose boxes the ray crosses, and takes the lowest index hit, so any order
// whose boxes hold their faces gives the same hits. False when a face changed its kind.
bool refitTree(PickTree& t, const CObject3D* o) {
    for (int f = 0; f < o->nFaces; f++)
        if (faceKind(o->Faces[f]) != t.kinds[(size_t)f]) return false;
    takeSamples(t, o);
    fitFaces(t, o);
    for (size_t k = t.nodes.size(); k-- > 0;) {
        PickTree::Node& n = t.nodes[k];
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        auto take = [&](const float* blo, const float* bhi) {
            for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], blo[a]), hi[a] = std::max(hi[a], bhi[a]);
        };
        if (n.count > 0) {
            for (int i = n.first; i < n.first + n.count; i++) take(t.boxes[(size_t)i].lo, t.boxes[(size_t)i].hi);
        } else {
            take(t.nodes[k + 1].lo, t.nodes[k + 1].hi);
            take(t.nodes[(size_t)n.right].lo, t.nodes[(size_t)n.right].hi);
        }
        for (int a = 0; a < 3; a++) n.lo[a] = lo[a], n.hi[a] = hi[a];
    }
    t.moved = false;
    return true;
}

// The object's tree, its boxes fitted to moved positions. Null (the plain search decides) at the
// first pick after its arrays or counts changed or a face changed its kind, and while its
// positions keep moving between picks: the tree is made at the next pick that finds the object as
// the last one saw it, so that an object changed before every pick (a brush's strokes split its
// faces) costs one plain search a pick rather than a tree made for a single search.
const PickTree* treeOf(const CObject3D* o) {
    if (trees.size() > 4096) trees.clear();  // objects gone long ago are never told
    std::unique_ptr<PickTree>& t = trees[o];
    const bool same = t && t->vertices == o->Vertices && t->faces == o->Faces && t->nVertices == o->nVertices &&
                      t->nFaces == o->nFaces;
    const bool still = same && !t->moved && t->sampled(o);
    if (same && t->made && (still || refitTree(*t, o))) return t.get();
    if (still) {
        t = buildTree(o);
        return t.get();
    }
    t = seenTree(o);
    return nullptr;
}

// FaceSearch's first face hit (the unbounded best of the hover pick) on the faces of `faces`
// placed by M, without placing the others: only the faces whose boxes the ray brought into local
// space passes (the boxes widened far beyond rounding) are tested, as the plain search tests
// them. -2 when the ray or placement is not a number or the object has no tree at this pick (the
// plain search then decides).
int treeFirstHit(const MouseRay& ray, CObject3D* faces, const CMatrix& M, float sign, CVector* hit) {
    const PickTree* tree = treeOf(faces);
    if (!tree) return -2;
    const PickTree& t = *tree;
    const CVector T = vmake(M.m[3][0], M.m[3][1], M.m[3][2]);
    auto local = [&](const CVector& w) {
        const CVector d = vsub(w, T);
        // The placement turns without scaling: its transpose brings a point back.
        return vmake(facingDot(d, vmake(M.m[0][0], M.m[0][1], M.m[0][2])),
                     facingDot(d, vmake(M.m[1][0], M.m[1][1], M.m[1][2])),
                     facingDot(d, vmake(M.m[2][0], M.m[2][1], M.m[2][2])));
    };
    const CVector a = local(ray.C), b = local(ray.E);
    if (!allFinite(a) || !allFinite(b) || !allFinite(T)) return -2;
    const float margin = 1e-4f * (largestCoordinate(a) + largestCoordinate(T) + t.extent) + 1e-20f;
    // Slabs without branches: a zero direction gives infinite parameters, and a NaN (a slab
    // face through the start) lets the slab pass: never a face wrongly left out.
    // The three slabs in three lanes, the fourth giving the whole segment [0, 1]: per lane
    // lo = max(0, min(t0, t1)) and hi = min(1, max(t0, t1)), a NaN leaving 0 and 1.
    const __m128 inv = _mm_setr_ps(1 / (b.x - a.x), 1 / (b.y - a.y), 1 / (b.z - a.z), 1);
    const __m128 low = _mm_setr_ps(-margin - a.x, -margin - a.y, -margin - a.z, 0);
    const __m128 high = _mm_setr_ps(margin - a.x, margin - a.y, margin - a.z, 1);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1);
    auto crossesBox = [&](const float* blo, const float* bhi) {
        const __m128 t0 = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(blo), low), inv);
        const __m128 t1 = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(bhi), high), inv);
        __m128 lo = _mm_max_ps(_mm_min_ps(t1, t0), zero);
        __m128 hi = _mm_min_ps(_mm_max_ps(t1, t0), one);
        lo = _mm_max_ps(lo, _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(1, 0, 3, 2)));
        lo = _mm_max_ps(lo, _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(2, 3, 0, 1)));
        hi = _mm_min_ps(hi, _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(1, 0, 3, 2)));
        hi = _mm_min_ps(hi, _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_comile_ss(lo, hi) != 0;
    };
    auto crosses = [&](const PickTree::Node& n) { return crossesBox(n.lo, n.hi); };
    // The facing test in local space, where the placement's turn leaves the product as it is up
    // to rounding: only a face clearly turned away is passed over (the exact test decides the
    // others, NaN included).
    const CVector d = vsub(b, a);
    const float dn = std::sqrt(facingDot(d, d)) * 1e-3f;
    auto away = [&](const PickTree::FaceBox& fb) {
        const float p = (fb.n[0] * d.x + fb.n[1] * d.y + fb.n[2] * d.z) * sign;
        return p > dn * (std::fabs(fb.n[0]) + std::fabs(fb.n[1]) + std::fabs(fb.n[2]));
    };
    // The plain search's test of one face, on the world positions and normal it would compute.
    auto exact = [&](int f) {
        CFace* face = &faces->Faces[f];
        face->NormCalc = vmulDir(face->Norm, M);
        if (facingDot(face->NormCalc, ray.D) * sign >= 0) return false;
        for (CVertex* v : face->vp) v->Calc = vmulPoint(v->Stok, M);
        return Scene.IntersectFace(ray.C, ray.E, face);
    };
    // The lowest face index hit is the plain search's first: subtrees holding only higher
    // indices than a hit found are passed over, the lower-index child searched first.
    int first = t.nFaces;
    for (int f : t.apart)
        if (exact(f)) {
            first = f;
            *hit = Scene.HitPoint;
            break;
        }
    static std::vector<int> stack;
    stack.clear();
    if (!t.nodes.empty()) stack.push_back(0);
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        const PickTree::Node& n = t.nodes[(size_t)at];
        if (n.least >= first || !crosses(n)) continue;
        if (n.count > 0) {
            for (int i = n.first; i < n.first + n.count; i++) {
                const int f = t.order[(size_t)i];
                const PickTree::FaceBox& fb = t.boxes[(size_t)i];
                if (f >= first || away(fb) || !crossesBox(fb.lo, fb.hi)) continue;
                if (exact(f)) {
                    first = f;
                    *hit = Scene.HitPoint;
                }
            }
        } else if (t.nodes[(size_t)n.right].least < t.nodes[(size_t)at + 1].least) {
            stack.push_back(at + 1);
            stack.push_back(n.right);
        } else {
            stack.push_back(n.right);
            stack.push_back(at + 1);
        }
    }
    if (first == t.nFaces) return -1;
    return vsub(*hit, ray.C).Norme() < 1e30f ? first : -1;
}

constexpr int MAX_PICKED_FACES = 524288;

struct Best {
    float distance = 50000.0f;
    int result = -1;
};

// The first face of `faces` the ray hits with the facing sign: recorded, and taken when nearer
// than the best so far.
// With a placement M the faces are searched through their tree when their buffers are current,
// else placed by M first (the posed skinned objects come placed).
void firstHit(const MouseRay& ray, CObject3D* faces, const CMatrix* M, float sign, bool added, bool steepPointer,
              int index, Best& best) {
    CVector h;
    int f = -2;
    if (M && HOVER_PICK_TREES && !faces->Modified) f = treeFirstHit(ray, faces, *M, sign, &h);
    if (f == -2) {
        if (M) faces->Calculate(const_cast<CMatrix*>(M), const_cast<CMatrix*>(M));
        float any = 1e30f;  // every hit counts as the object's first
        f = FaceSearch(ray, faces, sign, &any, &h, false, NO_SKIP, nullptr, true);
    }
    if (f < 0) return;
    FACE = f;
    list_seg.hits.push_back({h, Camera});
    const float d = vsub(h, ray.C).Norme();
    if (!(d < best.distance)) return;
    const CFace& face = faces->Faces[f];
    FACE_NT = TEXTURE_FACE_POINTER = face.nT;
    if (faces->Rare->SecondTexture) FACE_NT2 = TEXTURE_FACE_POINTER2 = face.nT2;
    STATE_TOGGLE_ADDED = added ? 1 : 0;
    best.distance = d;
    best.result = index;
    const float ny = std::fabs(face.NormCalc.y);
    if (steepPointer ? ny < 0.1f : ny > 0.1f) Pointer = h;
}

// Objects whose bounding sphere lies clearly off the mouse ray's line, before their own tests:
// a few products per object against the ray's unit direction, with a margin far beyond the
// rounding of ObjTest's sphere test and of the radius test, so that it passes over only objects
// both refuse (a NaN, a virtual object or a radius not yet computed is never passed over).
struct OffTheLine {
    CVector C, u;
    bool usable = false;
    explicit OffTheLine(const MouseRay& r) : C(r.C) {
        const float n = std::sqrt(facingDot(r.D, r.D));
        usable = HOVER_PICK_TREES && n > 0 && std::isfinite(n) && allFinite(r.C);
        u = usable ? vscale(r.D, 1 / n) : vmake(0, 0, 0);
    }
    bool operator()(const CObject3D* o) const {
        if (!usable || o->VirtualObject >= 0 || !(o->Radius >= 0)) return false;
        const CVector m = vsub(o->Coo, C);
        const float mm = facingDot(m, m), p = facingDot(m, u), R2 = o->Radius * o->Radius;
        return mm - p * p > 1.001f * R2 + 1e-4f * mm;
    }
};

}  // namespace

int TempGetObjectMouseCloser() {
    ZOR& z = Scene;
    // 1. Draw flags.
    Tag2SetDownDrawArtefact(&z);  // every object's draw flag, copies off under TAG_DONTDRAWIMP
    // 2-3.
    const MouseRay ray = GetMouseRay();
    FACE = -1;
    list_seg.Free();
    Best best;
    const OffTheLine off(ray);
    // 4. World objects.
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        const bool skinned = z.WorldTrees && z.WorldTrees[i];
        if (!skinned && off(o)) continue;
        if (!(ObjTest(ray.C, ray.E, o) || skinned) || o->nFaces >= MAX_PICKED_FACES) continue;
        if (o->Status == 2 ? !FILTER_FULL : !FILTER_VOID) continue;
        if (!LayerShown(z, o, true) || !o->Status5) continue;
        if (!(lineDistance(ray, o->Coo) < (skinned ? 3 * o->Radius : o->Radius))) continue;
        float sign = -1.0f;
        CMatrix M;
        if (skinned) {
            AltDOFrame(i);
        } else {
            M = PlacementMatrix(o);
            sign = o->Status == 0 ? 1.0f : -1.0f;
        }
        firstHit(ray, o, skinned ? nullptr : &M, sign, false, o->Status == 0, i, best);
    }
    // 5. Added objects, unless a placing tool is on.
    if (!TOGGLE_POZADDED && !TOGGLE_POZGREEN && !ADD_PET_ON_FACE && !ADD_REP_SEGMENT)
        for (int j = 0; j < z.NbAddedObjects; j++) {
            CObject3D* o = z.AddedObjects[j];
            if (!o || off(o) || !ObjTest(ray.C, ray.E, o) || o->nFaces >= MAX_PICKED_FACES) continue;
            if (!LayerShown(z, o, false) || !o->Status5) continue;
            const int s = o->AddedReference;
            CObject3D* source = s >= 0 && s < z.NbAddedObjects && s != j ? z.AddedObjects[s] : nullptr;
            CObject3D* faces = source ? source : o;
            if (!(lineDistance(ray, o->Coo) < faces->Radius)) continue;
            // A copy: the source's faces where the copy stands.
            const CMatrix M = PlacementMatrix(o);
            firstHit(ray, faces, &M, 1.0f, true, true, j, best);
        }
    return best.result;
}

void ForgetPickTree(const CObject3D* o) {
    const auto at = trees.find(o);
    if (at != trees.end()) at->second->moved = true;
}
