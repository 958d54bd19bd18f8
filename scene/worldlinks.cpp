// Links of world objects (two objects are linked when they touch or one holds the other), the
// queries on them, the containment tests, and the three ways of deciding which objects a light
// reaches: by the link walk, by the box reach test over added objects, and into the scene's vertex
// generator for the light's shadow trees. Also the guard of the scene's mark walks.
#include "scene/zor.h"

#include "collision/castercopy.h"
#include "mesh/generator.h"
#include "mesh/vecops.h"
#include "scene/linkdistance.h"
#include "scene/objectpasses.h"
#include "scene/worldboxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

SceneWalk::SceneWalk(ZOR* scene, const char* what) : z(scene), held(false), outer(false) {
    const std::thread::id me = std::this_thread::get_id();
    if (z->WalkOwner.load(std::memory_order_acquire) == me) {
        held = true;
        z->WalkDepth++;
        return;
    }
    std::thread::id none;
    if (z->WalkOwner.compare_exchange_strong(none, me, std::memory_order_acq_rel)) {
        held = outer = true;
        z->WalkDepth = 1;
        return;
    }
    fprintf(stderr, "scene: %s refused: another thread is walking this scene\n", what);
}

SceneWalk::~SceneWalk() {
    if (!held) return;
    if (--z->WalkDepth == 0) z->WalkOwner.store(std::thread::id(), std::memory_order_release);
}

void ZOR::AddLink(int a, int b) {
    // Lists hold 64 entries; links past them are dropped (every reader stops at the count).
    ZoneLinks& A = ZoneNeighbours[a];
    if (A.NbNeighbours < 64) A.Neighbours[A.NbNeighbours++] = (int16_t)b;
    ZoneLinks& B = ZoneNeighbours[b];
    if (B.NbNeighbours < 64) B.Neighbours[B.NbNeighbours++] = (int16_t)a;
}

namespace {

// How far past its box a pair test can reach: more than the contact margin of two objects'
// vertices (0.1, widened by 1.001 for rounding). Rounding is monotone, so a pair whose widened
// spans are apart on some axis fails both the contact and the holding test there.
constexpr float REACH = 0.25f;

// An object's span on each axis: its box widened by REACH, its box centre included (the centre
// of an object without vertices, 0, lies outside its empty box). A span that is not a number
// reaches everywhere.
struct Span {
    float lo[3], hi[3];
};

Span SpanOf(const float* b) {
    Span s;
    for (int k = 0; k < 3; k++) {
        const float c = 0.5f * (b[2 * k] + b[2 * k + 1]);
        float lo = b[2 * k] < c ? b[2 * k] : c, hi = b[2 * k + 1] > c ? b[2 * k + 1] : c;
        lo -= REACH;
        hi += REACH;
        if (std::isnan(lo) || std::isnan(hi) || std::isnan(c)) {
            lo = -std::numeric_limits<float>::infinity();
            hi = std::numeric_limits<float>::infinity();
        }
        s.lo[k] = lo;
        s.hi[k] = hi;
    }
    return s;
}

}  // namespace

std::vector<std::pair<int, int>> WorldLinkCandidates(CObject3D* const* objects, int n) {
    std::vector<Span> spans((size_t)(n > 0 ? n : 0));
    std::vector<int> order;
    for (int i = 0; i < n; i++)
        if (objects[i]) {
            spans[i] = SpanOf(objects[i]->Rare->BoxMinMax);
            order.push_back(i);
        }
    // A sweep along x: each object meets the ones starting inside its span, then y and z decide.
    std::sort(order.begin(), order.end(), [&spans](int a, int b) {
        return spans[a].lo[0] < spans[b].lo[0] || (spans[a].lo[0] == spans[b].lo[0] && a < b);
    });
    std::vector<std::pair<int, int>> pairs;
    for (size_t k = 0; k < order.size(); k++) {
        const Span& a = spans[order[k]];
        for (size_t m = k + 1; m < order.size() && spans[order[m]].lo[0] <= a.hi[0]; m++) {
            const Span& b = spans[order[m]];
            if (a.lo[1] <= b.hi[1] && b.lo[1] <= a.hi[1] && a.lo[2] <= b.hi[2] && b.lo[2] <= a.hi[2])
                pairs.emplace_back(std::min(order[k], order[m]), std::max(order[k], order[m]));
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

void ZOR::CalcLinks() {
    if (NbWorldObjects <= 0) return;
    SceneWalk walk(this, "the link computation");
    if (!walk.Held()) return;
    const int N = NbWorldObjects < SCENE_OBJECTS ? NbWorldObjects : SCENE_OBJECTS;
    ForEachObject(N, PassThreads(*this, WorldObjects, N), [this](int i) {
        ZoneNeighbours[i].NbNeighbours = 0;
        if (!WorldObjects[i]) return;
        BoxOfVertices(WorldObjects[i], true);
        WorldObjects[i]->Radius = WorldObjects[i]->CalculateRadius();
    });
    // Only pairs whose spans meet can touch or hold one another; taken in the order of i then j,
    // the lists come out as a walk over every pair makes them.
    const std::vector<std::pair<int, int>> pairs = WorldLinkCandidates(WorldObjects, N);
    for (const auto& [i, j] : pairs) {
        CObject3D* a = WorldObjects[i];
        CObject3D* b = WorldObjects[j];
        if (a->nFaces <= 511 && b->nFaces <= 511 && a->Linked(b)) {
            if (LinkOk(i, j)) AddLink(i, j);
        } else if ((WorldKind(a) == 2) == (WorldKind(b) == 2) && InsideBox(BoxCentre(b->Rare->BoxMinMax), a->Rare->BoxMinMax, 0.0f)) {
            AddLink(i, j);
        }
    }
    // An object left alone joins every object (itself included) that holds its box's centre: those
    // are among the pairs met above, in increasing order once the object itself is put in.
    std::vector<std::vector<int>> near((size_t)N);
    for (const auto& [i, j] : pairs) {
        near[i].push_back(j);
        near[j].push_back(i);
    }
    for (int i = 0; i < N; i++) {
        CObject3D* a = WorldObjects[i];
        if (!a || ZoneNeighbours[i].NbNeighbours != 0) continue;
        const CVector c = BoxCentre(a->Rare->BoxMinMax);
        std::vector<int>& holders = near[i];
        holders.insert(std::lower_bound(holders.begin(), holders.end(), i), i);
        for (int j : holders) {
            CObject3D* b = WorldObjects[j];
            if (WorldKind(b) != 1 && InsideBox(c, b->Rare->BoxMinMax, 0.0f)) AddLink(j, i);
        }
    }
}

bool ZOR::LinkOk(int a, int b) {
    CObject3D* A = WorldObjects[a];
    CObject3D* B = WorldObjects[b];
    if (!A || !B || WorldKind(A) != 2 || WorldKind(B) != 2) return true;
    const float* ba = A->Rare->BoxMinMax;
    const float* bb = B->Rare->BoxMinMax;
    const CVector topA = vmake(0.5f * (ba[0] + ba[1]), ba[2] - 1.0f, 0.5f * (ba[4] + ba[5]));
    const CVector topB = vmake(0.5f * (bb[0] + bb[1]), bb[2] - 1.0f, 0.5f * (bb[4] + bb[5]));
    const float H = std::fmax(ba[3] - ba[2], bb[3] - bb[2]);
    auto ground = [H](CObject3D* o, CVector q) {
        CVector end = vmake(q.x, q.y + H, q.z);
        return o->IntersectObjet(q, end, q);
    };
    if (!ground(A, topA) || !ground(B, topB)) return true;
    for (int k = 0; k < 16; k++) {
        const CVector q = vadd(topA, vscale(vsub(topB, topA), (float)k / 16.0f));
        if (!ground(A, q) && !ground(B, q)) return false;
    }
    return true;
}

namespace {
constexpr int LINK_DEPTH = 5;
constexpr int FROM_SLOTS = 65;  // the place of `from` in the object's list, 64 when absent
}  // namespace

LinkDistances::LinkDistances(const ZOR& scene) : z(scene) {
    objects = z.NbWorldObjects < 0 ? 0 : (z.NbWorldObjects > SCENE_OBJECTS ? SCENE_OBJECTS : z.NbWorldObjects);
    const size_t steps = (size_t)objects * FROM_SLOTS * (LINK_DEPTH + 1);
    stamps.assign(steps, 0);
    answers.assign(steps, -1);
}

void LinkDistances::Target(int b) {
    target = b;
    generation++;
}

int LinkDistances::Distance(int from, int a, int depth) {
    if (depth > LINK_DEPTH) return -1;
    if (a == target) return depth;
    if (a < 0 || a >= z.NbWorldObjects || a >= objects) return -1;
    const ZoneLinks& L = z.ZoneNeighbours[a];
    const int n = L.NbNeighbours;
    // Only whether `from` is skipped matters, and which value it is: its first place stands for it.
    int slot = FROM_SLOTS - 1;
    for (int k = 0; k < n && from >= 0; k++)
        if (L.Neighbours[k] == from) {
            slot = k;
            break;
        }
    const size_t step = ((size_t)a * FROM_SLOTS + (size_t)slot) * (LINK_DEPTH + 1) + (size_t)depth;
    if (stamps[step] == generation) return answers[step];
    int result = -1;
    for (int k = 0; k < n; k++) {
        const int c = L.Neighbours[k];
        if (c == from) continue;
        const int r = Distance(a, c, depth + 1);
        if (r != -1) result = r;
    }
    stamps[step] = generation;
    answers[step] = (int8_t)result;
    return result;
}

int ZOR::DistanceLinkWO(int from, int a, int b, int depth) {
    LinkDistances d(*this);
    d.Target(b);
    return d.Distance(from, a, depth);
}

int ZOR::TagWorldObjects(int from, int a, int b, int mask, int depth) {
    if (depth > 7) return 0;
    SceneWalk walk(this, "the path tagging");
    if (!walk.Held()) return 0;
    if (a == b) {
        for (int k = 0; k < depth; k++) {
            CObject3D* o = WorldObjects[LinkPath[k]];
            if (o && (o->RefObject & mask) == 0) o->RefObject += mask;
        }
        return 1;
    }
    if (a < 0 || a >= NbWorldObjects) return 0;
    LinkPath[depth] = a;
    const ZoneLinks& L = ZoneNeighbours[a];
    int r = 0;
    for (int k = 0; k < L.NbNeighbours && r != 1; k++) {
        const int c = L.Neighbours[k];
        if (c == from) continue;
        r = TagWorldObjects(a, c, b, mask, depth + 1);
    }
    return r;
}

bool ZOR::Inclusion(CObject3D* A, CObject3D* B) {
    if (!A || !B || A == B) return false;
    return InsideBoxFloor(A->Coo, B->Rare->BoxMinMax, 0.3f);
}

bool ZOR::ObjectInclusion(CObject3D* A, CObject3D* B, float margin) {
    if (!A || !B || A == B) return false;
    return InsideBox(A->Coo, B->Rare->BoxMinMax, margin);
}

void ZOR::Recurs_MergeObjectsLight(int holder, CVector, float, int depth) {
    if (NbWorldObjects <= 0) return;
    SceneWalk walk(this, "the light spreading");
    if (!walk.Held()) return;
    for (int i = 0; i < NbWorldObjects; i++)
        if (WorldObjects[i]) WorldObjects[i]->RefObject = 0;
    if (holder < 0 || holder >= NbWorldObjects) return;
    Recurs_CheckVisibility(-1, holder, 0, depth);
    for (int i = 0; i < NbWorldObjects; i++)
        if (WorldObjects[i] && WorldObjects[i]->VisitMark != 0) WorldObjects[i]->RefObject = 1;
}

// The box reach test: some edge of the box comes within R of p (an end, or one of fifteen points
// along it) while staying inside the vertical band; the inside of the box is not tested.
static bool BoxReached(const float* b, CVector p, float R, float band) {
    CVector c[8];
    for (int k = 0; k < 8; k++) c[k] = vmake(b[k & 1], b[2 + ((k >> 1) & 1)], b[4 + ((k >> 2) & 1)]);
    static const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                     {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const int* e : edges) {
        const CVector a = c[e[0]], d = c[e[1]];
        const CVector va = vsub(a, p), vd = vsub(d, p);
        if ((std::sqrt(vdot(va, va)) <= R || std::sqrt(vdot(vd, vd)) <= R) && std::fabs(va.y) < band &&
            std::fabs(vd.y) < band)
            return true;
        for (int k = 1; k < 16; k++) {
            const CVector q = vsub(vadd(a, vscale(vsub(d, a), (float)k / 16.0f)), p);
            if (std::sqrt(vdot(q, q)) < R && std::fabs(q.y) < band) return true;
        }
    }
    return false;
}

void ZOR::Recurs_MergeObjectsLightAdded(int holder, CVector position, float R, int) {
    if (NbAddedObjects <= 0) return;
    SceneWalk walk(this, "the light reach of added objects");
    if (!walk.Held()) return;
    for (int i = 0; i < NbAddedObjects; i++)
        if (AddedObjects[i]) AddedObjects[i]->RefObject = 0;
    if (holder >= 0 && holder < NbAddedObjects && AddedObjects[holder]) AddedObjects[holder]->RefObject = 0;
    const float band = 0.65f * BoxParameter;
    for (int i = 0; i < NbAddedObjects; i++)
        if (AddedObjects[i] && BoxReached(AddedObjects[i]->Rare->BoxMinMax, position, R, band)) AddedObjects[i]->RefObject = 1;
}

// Appends a world object's faces in world positions: solids and exterior objects turned inside out
// (their faces must face away from the volume they close), rooms as they are.
static void AddToGenerator(CGenerator* g, CObject3D* o) {
    const int kind = WorldKind(o);
    if (kind == 0) {
        o->Calculate();
        AddCaster(g, o);
    } else if (kind == 1 || kind == 2) {
        CObject3D* copy = o->Inverse2();
        copy->Coo = o->Coo;
        copy->Rot = o->Rot;
        copy->Calculate();
        AddCaster(g, copy);
        DeleteSceneMesh(copy);
    }
}

void ZOR::Recurs_MergeObjectsLightGen(int holder, CVector position, float R, int depth) {
    SceneWalk walk(this, "the shadow-tree gathering");
    if (!walk.Held()) return;
    if (!LightGenerator) LightGenerator = new CGenerator(150000, 50000);
    LightGenerator->nVertices = LightGenerator->nFaces = 0;
    if (NbWorldObjects <= 0) return;
    for (int i = 0; i < NbWorldObjects; i++)
        if (WorldObjects[i]) WorldObjects[i]->RefObject = 0;
    if (holder < 0 || holder >= NbWorldObjects) return;
    const float band = 0.65f * BoxParameter;
    const int N = NbWorldObjects;
    // A matrix built for another number of world objects does not describe this scene.
    const bool withPVS = PVS && PVSSize == N;
    if (!withPVS) Recurs_CheckVisibility(-1, holder, 0, depth);
    // A light in the open casts from every object within R, as the partition lights them all.
    const bool open = !LightInRoom(WorldObjects[holder], position);
    for (int i = 0; i < N; i++) {
        CObject3D* o = WorldObjects[i];
        if (!o || o->nFaces <= 0 || WorldTrees[i] || o->nKeys != 0) continue;
        const bool reached = withPVS ? PVS[(size_t)i * N + holder] != 0 : o->VisitMark != 0;
        if ((reached && BoxReached(o->Rare->BoxMinMax, position, R, band)) ||
            (open && BoxDistance(position, o->Rare->BoxMinMax) <= R))
            AddToGenerator(LightGenerator, o);
    }
}

void ZOR::RecursCoplanarFaces(int tag, int group, int face, int reference, CGenerator* g) {
    // A zero tag would leave the faces unmarked and the walk would never end.
    if (!g || tag == 0 || reference < 0 || reference >= g->nFaces) return;
    const CVector Nr = g->Faces[reference].Norm;
    // The order of a recursion into the faces across the first two edges followed by a loop over
    // the third, on an explicit stack.
    std::vector<int> stack{face};
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        if (f < 0 || f >= g->nFaces) continue;
        CFace& F = g->Faces[f];
        if (F.tag != group || F.tag2 != 0) continue;
        const bool coplanar = vdot(F.Norm, Nr) > 1.0f - SMALLF2;
        if (!coplanar && F.Norm.Norme() >= 0.5f) continue;
        F.tag2 = (short)tag;
        stack.push_back(g->Face_20(f));
        stack.push_back(g->Face_12(f));
        stack.push_back(g->Face_01(f));
    }
}
