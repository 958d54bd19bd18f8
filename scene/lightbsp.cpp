// Shadow trees of the lights and of the day light. The faces of the world objects a light reaches
// go into the scene's vertex generator; those that do not face the light occlude it. Occluders are
// grouped into regions of coplanar, edge-connected faces, each region cut into portions of at most
// six faces; the outline of a portion and the light give the side planes of the portion's shadow
// volume, its faces the cap, and each portion becomes one tree of the light's set.
#include "scene/zor.h"

#include "collision/bsplight.h"
#include "collision/castercopy.h"
#include "mesh/generator.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/vegetal.h"
#include "scene/worldboxes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <vector>

namespace {

// The faces running each directed edge, in ascending order, so that the face across an edge is
// found as the generator's Face_01, Face_12 and Face_20 find it (the first other face that runs
// the edge the other way) without scanning every face.
class EdgeIndex {
public:
    explicit EdgeIndex(const CGenerator* g) {
        faces.reserve((size_t)g->nFaces * 3);
        for (int f = 0; f < g->nFaces; f++) {
            const CFace& F = g->Faces[f];
            const int v[3] = {F.v0, F.v1, F.v2};
            for (int e = 0; e < 3; e++) faces[Key(v[e], v[(e + 1) % 3])].push_back(f);
        }
    }
    // The face across edge a -> b of face f (the first other face running b -> a), or -1.
    int Across(int f, int a, int b) const {
        auto it = faces.find(Key(b, a));
        if (it == faces.end()) return -1;
        for (int g : it->second)
            if (g != f) return g;
        return -1;
    }

private:
    static uint64_t Key(int a, int b) { return (uint64_t)(uint32_t)a << 32 | (uint32_t)b; }
    std::unordered_map<uint64_t, std::vector<int>> faces;
};

// How far a portion's cap stands behind its faces' plane: well above the trees' plane tolerance
// and the rounding of world positions at the point's distance from the origin.
float CapClearance(CVector p) {
    const float reach = std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z);
    return 0.001f + 1e-6f * reach;
}

// A portion's shadow lies beyond its cap, away from the light. The tree takes the sides' planes
// first and the cap last, and where two sides are nearly one plane (a corner of the outline
// turned the other way by a rounding, as the portions about a sphere's pole away from the light
// have) a thin cell between them is reached by no fragment of the cap: in front of the sides, it
// was shadow from the light onwards, and cut a lit sphere along a meridian (a line of dark specks
// across its lit side). Every shadow leaf not under the cap's plane is put behind it.
void ShadowOnlyBeyondTheCap(CBSPLightNode* root, const CTriangles& cap) {
    // The cap's plane as the tree's builder makes it.
    const float len = cap.N.Norme();
    const CVector n = vmake(cap.N.x / len, cap.N.y / len, cap.N.z / len);
    const float d = -(n.x * cap.P.x + n.y * cap.P.y + n.z * cap.P.z);
    auto isCap = [&](const CBSPLightNode* c) { return c->a == n.x && c->b == n.y && c->c == n.z && c->d == d; };
    std::vector<std::pair<CBSPLightNode*, bool>> stack;
    if (root) stack.push_back({root, false});
    while (!stack.empty()) {
        CBSPLightNode* c = stack.back().first;
        const bool under = stack.back().second;
        stack.pop_back();
        if (c->kind == -1) {
            const bool below = under || isCap(c);
            if (c->left) stack.push_back({c->left, below});
            if (c->right) stack.push_back({c->right, below});
        } else if (c->kind == 0 && !under) {
            c->kind = -1;
            c->a = n.x;
            c->b = n.y;
            c->c = n.z;
            c->d = d;
            c->flag = (unsigned char)(cap.flag & 0xFF);
            c->left = new CBSPLightNode();
            c->left->kind = 0;
            c->right = new CBSPLightNode();
            c->right->kind = 1;
        }
    }
}

// Regions and portions of the generator's occluders (tag 0), each portion turned into one tree of
// `trees` (none added when trees is null). Point lights give their position; the day light none.
void BuildPortions(ZOR* z, CGenerator* g, CBSPLight* trees, bool point, CVector light) {
    const EdgeIndex edges(g);
    std::vector<int> region;
    int next = 0;  // faces below it are tagged already
    for (int t = 2;; t++) {
        while (next < g->nFaces && g->Faces[next].tag != 0) next++;
        if (next >= g->nFaces) break;
        const int f = next;
        // The region in the order of the faces: those the fill tags, and f, which it may not
        // (a face without a normal). Gathered by the fill, not by a pass over the faces from f
        // on, which made a mesh of many small regions cost its regions times its faces (a
        // sphere of separate faces is one region a face).
        region.clear();
        region.push_back(f);
        g->TagCoplanarFacesTopo(f, f, t, &region);
        g->Faces[f].tag = t;
        std::sort(region.begin(), region.end());
        region.erase(std::unique(region.begin(), region.end()), region.end());
        for (int i : region) g->Faces[i].tag2 = 0;
        // Each pass marks the six lowest-index faces not marked yet: the next six of the region.
        for (int k = 1;; k++) {
            const size_t first = (size_t)(k - 1) * 6;
            if (first >= region.size()) break;
            const size_t last = first + 6 < region.size() ? first + 6 : region.size();
            const std::vector<int> portion(region.begin() + first, region.begin() + last);
            for (int i : portion) g->Faces[i].tag2 = (short)k;
            for (int i : portion) {
                CFace& F = g->Faces[i];
                const int v[3] = {F.v0, F.v1, F.v2};
                for (int e = 0; e < 3; e++) {
                    const int a = v[e], b = v[(e + 1) % 3];
                    const int across = edges.Across(i, a, b);
                    // Faces of other regions hold no mark of this portion.
                    if (across >= 0 && g->Faces[across].tag == t && g->Faces[across].tag2 == k) continue;
                    z->PortionEdges.Add({g->Vertices[a].Stok, g->Vertices[b].Stok, across, a, b, 0});
                }
            }
            CList<CTriangles> list;
            if (point) z->AddPortion(&list, light);
            else z->AddPortionDirectionnal(&list);
            if (list.count >= 3) {
                CTriangles* cap = list.InsertLast();
                bool normal = false;
                bool firstFace = true;
                for (int i : portion) {
                    const CFace& F = g->Faces[i];
                    const CVector p0 = g->Vertices[F.v0].Stok, p1 = g->Vertices[F.v1].Stok, p2 = g->Vertices[F.v2].Stok;
                    cap->Triangles.Add({p0, p1, p2});
                    if (firstFace) cap->P = p0;
                    firstFace = false;
                    if (F.Norm.Norme() > 0.5f) {
                        cap->N = F.Norm;
                        normal = true;
                    }
                }
                cap->flag = 0;
                // The cap stands a clearance behind its faces' plane, away from the light: a point
                // on the plane itself counts as lit. A lit face on that plane (the wall of the next
                // room, which shares it with this one's back) lies inside the sides, and with the
                // cap on the plane the whole of it fell on the shadow side.
                if (normal) {
                    CVector n = cap->N;
                    n.Normalise();
                    const float clearance = CapClearance(cap->P);
                    cap->P = vadd(cap->P, vscale(n, clearance));
                }
                if (trees && normal) {
                    trees->Add(&list, point ? light : vmake(0, 0, 0));
                    ShadowOnlyBeyondTheCap(trees->Trees.last->data, *cap);
                }
            }
            z->PortionEdges.Free();
        }
    }
}

}  // namespace

void ZOR::SetLowPrecision() {
    SMALLF = 0.00001f;
    SMALLF2 = 0.001f;
    SMALLF3 = 0.01f;
    HighPrecision = 0;
}

void ZOR::SetHighPrecision() {
    SMALLF = 0.000001f;
    SMALLF2 = 0.00001f;
    SMALLF3 = 0.001f;
    HighPrecision = 1;
}

void ZOR::BSPHighPrecision() {}

void ZOR::BSPLowPrecision() {}

void ZOR::CalculeBSPLight(int n) { CalculeBSPLight(n, 1.0f, 1.0f); }

void ZOR::CalculeBSPLight(int n, float rebuild) { CalculeBSPLight(n, rebuild, 1.0f); }

void ZOR::CalculeBSPLight(int n, float rebuild, float rangeScale) {
    const CLightAPI* light = DeviceLight(n);
    if (!light) return;
    if (n >= SCENE_LIGHT_BSPS) {
        fprintf(stderr, "scene: light %d has no shadow trees (the scene keeps them for lights 0 to %d)\n", n,
                SCENE_LIGHT_BSPS - 1);
        return;
    }
    SceneWalk walk(this, "the shadow-tree build");
    if (!walk.Held()) return;
    const CVector L = light->Position;
    if (!LightBSPs[n]) LightBSPs[n] = new CBSPLight;
    int holder = -1;
    for (int i = 0; i < NbWorldObjects && holder < 0; i++) {
        CObject3D* o = WorldObjects[i];
        if (o && WorldKind(o) == 0 && InsideBox(L, o->Rare->BoxMinMax, 0.0f)) holder = i;
    }
    for (int i = 0; i < NbWorldObjects && holder < 0; i++) {
        CObject3D* o = WorldObjects[i];
        if (!o || WorldKind(o) != 2 || o->nFaces <= 0 || !InsideBox(L, o->Rare->BoxMinMax, 0.0f)) continue;
        const ZoneLinks& links = ZoneNeighbours[i];
        for (int k = 0; k < links.NbNeighbours && holder < 0; k++) {
            const int c = links.Neighbours[k];
            if (c >= 0 && c < NbWorldObjects && WorldObjects[c] && WorldKind(WorldObjects[c]) == 0) holder = i;
        }
    }
    if (holder < 0) {
        float best = 10000000.0f;
        for (int i = 0; i < NbWorldObjects; i++) {
            CObject3D* o = WorldObjects[i];
            if (!o || o->nFaces <= 0) continue;
            const float d = std::sqrt(vdist2(o->Coo, L));
            if (d < best) {
                best = d;
                holder = i;
            }
        }
    }
    CBSPLight* trees = rebuild > 0.0f ? LightBSPs[n] : nullptr;
    if (trees) {
        trees->Free();
        trees->Holder = holder;
    }
    Recurs_MergeObjectsLightGen(holder, L, 2.0f * BoxParameter * rangeScale, 7);
    CGenerator* g = LightGenerator;
    g->SetFaces();
    for (int f = 0; f < g->nFaces; f++) {
        CFace& F = g->Faces[f];
        const CVector N = F.Norm;
        if (N.Norme() < 0.5f) {
            F.tag = 0;
            continue;
        }
        const bool faces = vdot(vsub(L, F.p0->Stok), N) > 0.0f || vdot(vsub(L, F.p1->Stok), N) > 0.0f ||
                           vdot(vsub(L, F.p2->Stok), N) > 0.0f;
        F.tag = faces ? 1 : 0;
    }
    g->SetTopo();
    BuildPortions(this, g, trees, true, L);
    delete LightGenerator;
    LightGenerator = nullptr;
}

void ZOR::CalculeBSPDayLight() { CalculeBSPDayLight(VideoMode); }

void ZOR::CalculeBSPDayLight(int mode) {
    SceneWalk walk(this, "the day-light shadow-tree build");
    if (!walk.Held()) return;
    if (!BaseBSP) BaseBSP = new CBSPLight;
    BaseBSP->Free();
    if (!LightGenerator) LightGenerator = new CGenerator(150000, 50000);
    CGenerator* g = LightGenerator;
    g->nVertices = g->nFaces = 0;
    const int W = NbWorldObjects;
    for (int i = 0; i < W; i++)
        if (WorldObjects[i]) WorldObjects[i]->RefObject = 0;
    auto append = [g](CObject3D* o, bool reversed) {
        CObject3D* copy = reversed ? o->Inverse2() : o->Duplicate2();
        copy->Coo = o->Coo;
        copy->Rot = o->Rot;
        copy->Calculate();
        AddCaster(g, copy);
        DeleteSceneMesh(copy);
    };
    // Exterior hosts cast from their undersides; the rooms and solids they hold or touch join.
    for (int h = 0; h < W; h++) {
        CObject3D* H = WorldObjects[h];
        if (!H || H->nFaces <= 0 || WorldKind(H) != 2 || WorldTrees[h] || H->Rare->Emitting || H->nKeys != 0) continue;
        const ZoneLinks& links = ZoneNeighbours[h];
        for (int m = 0; m < W; m++) {
            CObject3D* M = WorldObjects[m];
            if (!M || (WorldKind(M) != 0 && WorldKind(M) != 1)) continue;
            if (InsideBox(M->Coo, H->Rare->BoxMinMax, 0.0f)) M->RefObject = 1;
            bool linked = false;
            for (int k = 0; k < links.NbNeighbours && !linked; k++) linked = links.Neighbours[k] == m;
            if (!linked) continue;
            M->RefObject = 1;
            const ZoneLinks& mine = ZoneNeighbours[m];
            for (int k = 0; k < mine.NbNeighbours; k++) {
                const int c = mine.Neighbours[k];
                if (c >= 0 && c < W && WorldObjects[c]) WorldObjects[c]->RefObject = 1;
            }
        }
        append(H, true);
    }
    for (int i = 0; i < W; i++) {
        CObject3D* o = WorldObjects[i];
        if (!o || o->nFaces <= 0 || o->RefObject == 0 || WorldTrees[i] || o->nKeys != 0) continue;
        if (WorldKind(o) == 0) append(o, false);
        else if (WorldKind(o) == 1) append(o, true);
    }
    // Plants cast with all their levels but the leaves (whose shadow the plant maps give), from the
    // coarse variant unless mode -2 asks for the detailed one. The meshes are placed in place: a
    // clone's shared meshes take each plant's position in turn, appended at once.
    if (mode != 1 && VegetalShadowMode == 0)
        for (int p = 0; p < std::min(NbVegetals, SCENE_OBJECTS); p++) {
            CVegetal* fine = Vegetals[p][0];
            CVegetal* v = mode == -2 ? fine : Vegetals[p][1];
            if (!fine || !v || fine->LastLevelOnly) continue;
            for (int l = 0; l < v->lastLevel(); l++) {
                CObject3D* o = v->Levels[l];
                if (!o) continue;
                o->Rot.Init(0, 0, 0);
                o->Coo = fine->position;
                o->Calculate();
                g->AddCalc(o);
            }
        }
    g->SetFaces();
    const CVector D = DaylightPosition;
    for (int f = 0; f < g->nFaces; f++) g->Faces[f].tag = vdot(D, g->Faces[f].Norm) <= 0.0f ? 1 : 0;
    g->SetTopo();
    BuildPortions(this, g, BaseBSP, false, vmake(0, 0, 0));
    delete LightGenerator;
    LightGenerator = nullptr;
}

// Closed contours of the portion's outline edges, each followed from its first unused edge: the
// next edge is the first unused one starting where the contour ends. Open contours and contours
// of fewer than three corners are dropped.
static void Contours(ZOR* z, const std::function<void(const std::vector<CVector>&)>& side) {
    std::vector<CVector> corners;
    for (;;) {
        PortionEdge* q = z->GetEdge();
        if (!q) return;
        corners.assign(1, q->A);
        int end = q->IndexB;
        bool closed = false;
        for (;;) {
            PortionEdge* e = z->Suivante(end);
            if (!e) break;
            if (e == q) {
                closed = true;
                break;
            }
            e->Used = 1;
            corners.push_back(e->A);
            end = e->IndexB;
        }
        q->Used = 1;
        if (closed && corners.size() >= 3) side(corners);
    }
}

void ZOR::AddPortion(CList<CTriangles>* list, CVector light) {
    Contours(this, [&](const std::vector<CVector>& c) {
        const size_t m = c.size();
        for (size_t i = 0; i < m; i++) {
            const CVector a = c[i], b = c[(i + 1) % m];
            CVector da = vsub(a, light), db = vsub(b, light);
            CTriangles* s = list->InsertLast();
            CVector n = vcross(db, da);
            n.Normalise();
            s->N = n;
            s->P = a;
            da.Normalise();
            db.Normalise();
            const CVector a2 = vadd(a, da), b2 = vadd(b, db);
            s->Triangles.Add({a, a2, b2});
            s->Triangles.Add({a, b2, b});
            s->flag = 1;
        }
    });
}

void ZOR::AddPortionDirectionnal(CList<CTriangles>* list) {
    const CVector D = DaylightPosition;
    Contours(this, [&](const std::vector<CVector>& c) {
        const size_t m = c.size();
        for (size_t i = 0; i < m; i++) {
            const CVector a = c[i], b = c[(i + 1) % m];
            const CVector a2 = vadd(a, D), b2 = vadd(b, D);
            CTriangles* s = list->InsertLast();
            CVector n = vcross(vsub(b2, a), D);
            n.Normalise();
            s->N = n;
            s->P = a;
            s->Triangles.Add({a, a2, b2});
            s->Triangles.Add({a, b2, b});
            s->flag = 1;
        }
    });
}

PortionEdge* ZOR::GetEdge() {
    for (PortionEdge* e = PortionEdges.GetFirst(); e; e = PortionEdges.GetNext())
        if (e->Used == 0) return e;
    return nullptr;
}
