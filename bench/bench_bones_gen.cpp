// The piece grouping of "Nebulate" (the face neighbours built from the shared edges, the pieces
// numbered, every vertex bound, a node per piece) on a mesh of 500 pieces and 200,000 faces,
// against Boost.Graph's connected_components over the same face adjacency (the graph built from
// the faces' edges, then the components): goal within 2x.
// The cloth of "Clothing" (18176: one morph key a key) over 24 keys of a walk: a 2,000-vertex cape
// (40 x 50, its top row fixed to the neck) on the built-in male body tessellated to 20,000
// vertices, 17 substeps of 8 relaxations a key against the body's collision spheres, beside Bullet
// 3's btSoftBody of the same particles, links (the cape's face edges) and spheres (kinematic
// btSphereShape bodies), 17 steps of 8 position iterations a key from rest, the spheres and the
// fixed particles put where the body's pose puts them (their paths computed untimed): goal within 2x.
#include "peer_softbody.h"

#include "animation/bones/animclass.h"
#include "animation/bones/gaits.h"
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/bones.h"
#include "editor/editmodes.h"
#include "mesh/object3d.h"
#include "modelling/boxes.h"
#include "mesh/vecops.h"
#include "scene/stream/myfile.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

extern const unsigned char FILE_biped_zor[];
extern const int SIZE_biped_zor;

namespace {

constexpr int PIECES = 500, QUADS_X = 20, QUADS_Z = 10;  // 400 faces a piece, 200,000 in all

// Each piece a grid of quads, the pieces side by side along x.
CObject3D* pieces()
{
    const int vp = (QUADS_X + 1) * (QUADS_Z + 1), fp = 2 * QUADS_X * QUADS_Z;
    CObject3D* o = new CObject3D;
    o->Init(PIECES * vp, PIECES * fp);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)(PIECES * vp));
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)(PIECES * fp));
    int f = 0;
    for (int p = 0; p < PIECES; p++) {
        const int b = p * vp;
        for (int i = 0; i <= QUADS_X; i++)
            for (int k = 0; k <= QUADS_Z; k++)
                o->Vertices[b + i * (QUADS_Z + 1) + k].Stok = vmake((float)(p * (QUADS_X + 2) + i), 0.01f * (float)(i * k % 7), (float)k);
        for (int i = 0; i < QUADS_X; i++)
            for (int k = 0; k < QUADS_Z; k++) {
                const int a = b + i * (QUADS_Z + 1) + k, c = a + QUADS_Z + 1;
                o->Faces[f++].Init(a, c, a + 1);
                o->Faces[f++].Init(a + 1, c, c + 1);
            }
    }
    o->SetFaces();
    o->Coo = o->Rot = vmake(0, 0, 0);
    return o;
}

void BM_Nebulate(benchmark::State& state)
{
    ZOR& z = Scene;
    z.NbWorldObjects = 1;
    z.WorldObjects[0] = pieces();
    z.CurrentWorldObject = 0;
    for (auto _ : state) command_wotree_misc(44801);
    if (TempNodeCount(0) != PIECES + 1) state.SkipWithError("the pieces were not found");
    state.counters["faces"] = z.WorldObjects[0]->nFaces;
    state.counters["nodes"] = TempNodeCount(0);
    SetTempNodes(0, 0);
    DeleteSceneMesh(z.WorldObjects[0]);
    z.NbWorldObjects = 0;
}

// The same faces' adjacency through their shared edges, as a Boost graph, and its components.
void BM_BoostComponents(benchmark::State& state)
{
    CObject3D* o = pieces();
    int count = 0;
    for (auto _ : state) {
        using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
        Graph g((size_t)o->nFaces);
        std::unordered_map<uint64_t, int> edges;
        edges.reserve((size_t)o->nFaces * 2);
        for (int f = 0; f < o->nFaces; f++) {
            const int c[3] = {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2};
            for (int e = 0; e < 3; e++) {
                const uint32_t a = (uint32_t)std::min(c[e], c[(e + 1) % 3]), b = (uint32_t)std::max(c[e], c[(e + 1) % 3]);
                const auto r = edges.emplace(((uint64_t)a << 32) | b, f);
                if (!r.second) boost::add_edge((size_t)r.first->second, (size_t)f, g);
            }
        }
        std::vector<int> component((size_t)o->nFaces);
        count = boost::connected_components(g, component.data());
        benchmark::DoNotOptimize(component.data());
    }
    if (count != PIECES) state.SkipWithError("the pieces were not found");
    state.counters["faces"] = o->nFaces;
    DeleteSceneMesh(o);
}

// ---------------------------------------------------------------- cloth

constexpr int KEYS = 24, CAPE_X = 40, CAPE_Y = 50, SUBSTEPS = 17, RELAX = 8, SCRATCH = NODE_KEYS - 1;

struct ClothScene {
    CObject3D* body = nullptr;
    CTree* tree = nullptr;
    CObject3D* cape = nullptr;
    int neck = -1;
    PeerCloth peer;
    // Per key and substep, every sphere's centre and every fixed particle's place.
    std::vector<float> spherePaths, fixedPaths;
    std::vector<int> fixedIds;
};

int nodeNamed(CTree* t, const char* name)
{
    CNode* n = nullptr;
    t->GetNodeByName(t->Root, &n, name);
    return n ? n->Id : -1;
}

ClothScene& clothScene()
{
    static std::unique_ptr<ClothScene> made;
    if (made) return *made;
    made = std::make_unique<ClothScene>();
    ClothScene& c = *made;
    // The built-in male body with its tree.
    std::unique_ptr<ZOR> t(new ZOR);
    std::unique_ptr<anim_class> keys(new anim_class);
    std::memset(static_cast<void*>(keys.get()), 0, sizeof *keys);
    t->AnimContainer = keys.get();
    SetZORTemporaryFile((char*)FILE_biped_zor, SIZE_biped_zor);
    t->Load("biped.zor", 0x8A008);
    ClearZORTemporaryFile();
    CObject3D* base = t->WorldObjects[0];
    c.tree = t->WorldTrees[0];
    t->WorldObjects[0] = nullptr;
    t->WorldTrees[0] = nullptr;
    ANIM_ReleaseTracks(keys.get());
    t->AnimContainer = nullptr;
    t->Clean();
    // Tessellated to about 20,000 vertices (the last pass over the first faces only, as many as
    // that takes), each vertex taking the skinning of the nearest vertex of the body as built.
    CObject3D* o = base->Duplicate2();
    for (;;) {
        CObject3D* finer = o->Tesselate2();
        if (finer->nVertices >= 20000) {
            DeleteSceneMesh(finer);
            break;
        }
        DeleteSceneMesh(o);
        o = finer;
    }
    int first = 0, last = o->nFaces;
    CObject3D* part = nullptr;
    while (first < last) {
        const int mid = (first + last) / 2;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = f < mid ? 1 : 0;
        CObject3D* t = o->TesselateSelected2(1);
        const bool enough = t->nVertices >= 20000;
        if (enough) {
            last = mid;
            DeleteSceneMesh(part);
            part = t;
        } else {
            first = mid + 1;
            DeleteSceneMesh(t);
        }
    }
    DeleteSceneMesh(o);
    o = part;
    for (int v = 0; v < o->nVertices; v++) {
        int best = 0;
        float d = 1e30f;
        for (int w = 0; w < base->nVertices; w++) {
            const float e = vdist2(o->Vertices[v].Stok, base->Vertices[w].Stok);
            if (e < d) d = e, best = w;
        }
        for (int j = 0; j < 4; j++) {
            o->Vertices[v].Index[j] = base->Vertices[best].Index[j];
            o->Vertices[v].Weights[j] = base->Vertices[best].Weights[j];
        }
    }
    DeleteSceneMesh(base);
    o->Coo = o->Rot = vmake(0, 0, 0);
    c.body = o;
    DoFrameWalkRunJump(c.tree, 0, 0, KEYS / 2, 3, 20, 5, nodeNamed(c.tree, "L_elbow"), nodeNamed(c.tree, "R_elbow"),
                       nodeNamed(c.tree, "L_knee"), nodeNamed(c.tree, "R_knee"));
    c.neck = nodeNamed(c.tree, "neck");
    // The cape: from the shoulders down behind the back, its top row fixed.
    CNode* R = c.tree->Node(nodeNamed(c.tree, "R_shoulder"));
    CNode* L = c.tree->Node(nodeNamed(c.tree, "L_shoulder"));
    CVector lo, hi;
    Box(o, lo, hi);
    CObject3D* cape = new CObject3D;
    cape->Init(CAPE_X * CAPE_Y, 2 * (CAPE_X - 1) * (CAPE_Y - 1));
    std::memset(static_cast<void*>(cape->Vertices), 0, sizeof(CVertex) * (size_t)cape->nVertices);
    std::memset(static_cast<void*>(cape->Faces), 0, sizeof(CFace) * (size_t)cape->nFaces);
    const float x0 = R->Pivot.x, x1 = L->Pivot.x, top = R->Pivot.y, drop = 0.6f * (hi.y - top);
    for (int j = 0; j < CAPE_Y; j++)
        for (int i = 0; i < CAPE_X; i++) {
            CVertex& v = cape->Vertices[j * CAPE_X + i];
            v.Stok = vmake(x0 + (x1 - x0) * (float)i / (CAPE_X - 1), top + drop * (float)j / (CAPE_Y - 1), hi.z + 0.3f);
            v.tag2 = j == 0 ? 1 : 0;
        }
    int f = 0;
    for (int j = 0; j + 1 < CAPE_Y; j++)
        for (int i = 0; i + 1 < CAPE_X; i++) {
            const int a = j * CAPE_X + i;
            cape->Faces[f++].Init(a, a + 1, a + CAPE_X);
            cape->Faces[f++].Init(a + 1, a + CAPE_X + 1, a + CAPE_X);
        }
    cape->SetFaces();
    cape->CalculateNormals(-1);
    cape->Coo = cape->Rot = vmake(0, 0, 0);
    c.cape = cape;
    // The peer's cloth: the same particles, the face edges once each, the same spheres (the
    // command's own, made by a first untimed run).
    ZOR& z = Scene;
    z.WorldObjects[0] = c.body;
    z.WorldTrees[0] = c.tree;
    z.WorldObjects[1] = c.cape;
    z.NbWorldObjects = 2;
    z.CurrentWorldObject = 0;
    z.PreviousWorldObject = 1;
    SELECTED_PIVOT = c.neck;
    KEYFRAMER_KEYNUM = KEYS;
    command_wotree_misc(18176);
    if (z.NbWorldObjects == 3) {
        DeleteSceneMesh(z.WorldObjects[2]);
        z.NbWorldObjects = 2;
    }
    for (int v = 0; v < cape->nVertices; v++) {
        for (float q : {cape->Vertices[v].Stok.x, cape->Vertices[v].Stok.y, cape->Vertices[v].Stok.z}) c.peer.vertices.push_back(q);
        if (cape->Vertices[v].tag2 == 1) c.peer.pinned.push_back(v), c.fixedIds.push_back(v);
    }
    std::set<std::pair<int, int>> edges;
    for (int k = 0; k < cape->nFaces; k++) {
        const int q[3] = {cape->Faces[k].v0, cape->Faces[k].v1, cape->Faces[k].v2};
        for (int e = 0; e < 3; e++) edges.insert({std::min(q[e], q[(e + 1) % 3]), std::max(q[e], q[(e + 1) % 3])});
    }
    for (const auto& e : edges) c.peer.links.push_back(e.first), c.peer.links.push_back(e.second);
    for (int i = 0; i < nBallsTree; i++)
        for (float q : {BallsTree[i].centre.x, BallsTree[i].centre.y, BallsTree[i].centre.z, BallsTree[i].radius}) c.peer.spheres.push_back(q);
    c.peer.iterations = RELAX;
    // The paths: the pose blended from the rest pose into each key, as the command poses it.
    CTree* T = c.tree;
    const int N = T->NbNodes();
    for (int id = 0; id < N; id++)
        if (CNode* x = T->Node(id)) {
            x->KeyQuaternion[SCRATCH].Id();
            x->KeyEuler[SCRATCH] = vmake(0, 0, 0);
            x->KeyTranslation[SCRATCH] = x->KeyTranslation[255];
            x->KeyScale[SCRATCH] = x->KeyScale[255];
        }
    CVector F = vmake(0, 0, 0);
    for (int v : c.fixedIds) F = vadd(F, cape->Vertices[v].Stok);
    F = vscale(F, 1.0f / (float)c.fixedIds.size());
    for (int key = 0; key < KEYS; key++)
        for (int s = 0; s < SUBSTEPS; s++) {
            T->InterpolateKeys(SCRATCH, key, (float)s / 16.0f);
            T->MatrixPalette();
            for (int i = 0; i < nBallsTree; i++) {
                const CVector p = vmulPoint(BallsTree[i].centre, T->Palette[BallsTree[i].a]);
                for (float q : {p.x, p.y, p.z}) c.spherePaths.push_back(q);
            }
            const CVector O = vsub(vmulPoint(T->Node(c.neck)->Pivot, T->Palette[c.neck]), F);
            for (int v : c.fixedIds) {
                const CVector p = vadd(cape->Vertices[v].Stok, O);
                for (float q : {p.x, p.y, p.z}) c.fixedPaths.push_back(q);
            }
        }
    return c;
}

void BM_Cloth(benchmark::State& state)
{
    ClothScene& c = clothScene();
    ZOR& z = Scene;
    int keys = 0;
    for (auto _ : state) {
        command_wotree_misc(18176);
        state.PauseTiming();
        if (z.NbWorldObjects == 3) {
            keys = z.WorldObjects[2]->nKeys;
            DeleteSceneMesh(z.WorldObjects[2]);
            z.NbWorldObjects = 2;
        }
        state.ResumeTiming();
    }
    if (keys != KEYS) state.SkipWithError("the cloth made no keys");
    state.counters["body"] = c.body->nVertices;
    state.counters["cloth"] = c.cape->nVertices;
    state.counters["spheres"] = nBallsTree;
}

void BM_BulletCloth(benchmark::State& state)
{
    ClothScene& c = clothScene();
    BulletCloth cloth(c.peer);
    const int ns = (int)(c.peer.spheres.size() / 4), nf = (int)c.fixedIds.size();
    float y = 0;
    for (auto _ : state) {
        for (int key = 0; key < KEYS; key++) {
            cloth.rest();
            for (int s = 0; s < SUBSTEPS; s++) {
                const float* sp = c.spherePaths.data() + (size_t)(key * SUBSTEPS + s) * 3 * ns;
                for (int i = 0; i < ns; i++) cloth.placeSphere(i, sp[3 * i], sp[3 * i + 1], sp[3 * i + 2]);
                const float* fp = c.fixedPaths.data() + (size_t)(key * SUBSTEPS + s) * 3 * nf;
                for (int i = 0; i < nf; i++) cloth.placeParticle(c.fixedIds[(size_t)i], fp[3 * i], fp[3 * i + 1], fp[3 * i + 2]);
                cloth.step(1, 1.0f / 60.0f);
            }
            y += cloth.y(c.peer.vertices.size() / 3 - 1);
        }
    }
    benchmark::DoNotOptimize(y);
    if (!std::isfinite(y)) state.SkipWithError("the peer's cloth left the numbers");
    state.counters["cloth"] = (double)(c.peer.vertices.size() / 3);
    state.counters["links"] = (double)(c.peer.links.size() / 2);
    state.counters["spheres"] = ns;
}

}  // namespace

BENCHMARK(BM_Cloth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletCloth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nebulate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostComponents)->Unit(benchmark::kMillisecond);
