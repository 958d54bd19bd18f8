// The clothing fit: a cloth of 100 x 100 particles (10,000, with 19,800 structural links, its top
// row pinned) hanging over a skinned sphere of at least 50,000 faces, beside Bullet 3's soft body
// of the same particles and links over the same sphere as a btBvhTriangleMeshShape
// (peer_softbody.cpp). Both do four steps a call with four position iterations a step; the
// scenes are built untimed.
// - BM_ClothingFit: do_clothing (the body posed and rasterised into its two depth images, four
//   steps), the drawing switched off (Render.DrawingEnabled 0: the draws return at once).
// - BM_BulletCloth: btSoftRigidDynamicsWorld::stepSimulation of four steps of 0.1, against the
//   mesh through the soft body's sparse distance field (SDF_RS), whose cells a first untimed
//   call makes.
#include <benchmark/benchmark.h>

#include "peer_softbody.h"

#include "animation/bones/tree.h"
#include "editor/clothing.h"
#include "editor/globals.h"
#include "mesh/edges.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <memory>
#include <vector>

namespace {

constexpr int SIDE = 100;

struct Scene3 {
    CObject3D* body = nullptr;
    CObject3D cloth;
    PeerCloth peer;
};

// The sphere of radius 1 at the origin with at least 50,000 faces, every vertex on bone 0.
CObject3D* sphere() {
    CObject3D* o = new CObject3D;
    for (int n = 100;; n += 10) {
        o->Free();
        o->Sphere(1.0f, n);
        if (o->nFaces >= 50000) break;
    }
    o->CalculateNormals(-1);
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        x.Weights[0] = 1;
        x.Weights[1] = x.Weights[2] = x.Weights[3] = 0;
        for (unsigned short& i : x.Index) i = 0;
    }
    return o;
}

Scene3& scene() {
    static std::unique_ptr<Scene3> s;
    if (s) return *s;
    s = std::make_unique<Scene3>();
    CreateHeadlessContext(640, 480, false);
    Render.InitVideoWindowed(640, 480, 0);
    Render.DrawingEnabled = 0;
    RENDERX = 640;
    RENDERY = 480;
    Scene.RenderDevice = &Render;
    s->body = sphere();
    s->body->Coo = s->body->Rot = vmake(0, 0, 0);
    Scene.WorldObjects[0] = s->body;
    Scene.NbWorldObjects = 1;
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Root = new CNode(nullptr, 0);
    t->Palette = new CMatrix[1];
    t->Reference = new CMatrix[1];
    t->Palette[0].Id();
    t->Reference[0].Id();
    t->Skinned = 1;
    Scene.WorldTrees[0] = t;
    // The cloth: a square 2.4 wide in x-y just in front of the sphere's middle, falling onto it.
    CObject3D& c = s->cloth;
    c.Init(SIDE * SIDE, 2 * (SIDE - 1) * (SIDE - 1));
    for (int j = 0; j < SIDE; j++)
        for (int i = 0; i < SIDE; i++) {
            CVertex& x = c.Vertices[j * SIDE + i];
            x.Stok = x.Stok2 = vmake(-1.2f + 2.4f * i / (SIDE - 1), -1.4f + 2.4f * j / (SIDE - 1), -0.2f);
            x.tag2 = j == 0;
            s->peer.vertices.insert(s->peer.vertices.end(), {x.Stok.x, x.Stok.y, x.Stok.z});
            if (j == 0) s->peer.pinned.push_back(i);
        }
    int f = 0;
    for (int j = 0; j + 1 < SIDE; j++)
        for (int i = 0; i + 1 < SIDE; i++) {
            const int a = j * SIDE + i;
            c.Faces[f++].Init(a, a + 1, a + SIDE);
            c.Faces[f++].Init(a + 1, a + SIDE + 1, a + SIDE);
        }
    c.SetFaces();
    c.Cloth = new CVector[SIDE * SIDE]();
    c.Cloth2 = new CVector[SIDE * SIDE]();
    c.Edges = new EdgeList;
    c.Edges->Init(2 * SIDE * SIDE);
    auto link = [&](int a, int b) {
        const int e = c.Edges->AddEdgeR(a, b);
        c.Edges->List[e].length = vsub(c.Vertices[b].Stok, c.Vertices[a].Stok).Norme();
        s->peer.links.insert(s->peer.links.end(), {a, b});
    };
    for (int j = 0; j < SIDE; j++)
        for (int i = 0; i < SIDE; i++) {
            if (i + 1 < SIDE) link(j * SIDE + i, j * SIDE + i + 1);
            if (j + 1 < SIDE) link(j * SIDE + i, (j + 1) * SIDE + i);
        }
    c.RefObject = 0;
    c.Coo = c.Rot = vmake(0, 0, 0);
    for (int v = 0; v < s->body->nVertices; v++) {
        const CVector& p = s->body->Vertices[v].Stok;
        s->peer.bodyVertices.insert(s->peer.bodyVertices.end(), {p.x, p.y, p.z});
    }
    for (int k = 0; k < s->body->nFaces; k++) {
        const CFace& F = s->body->Faces[k];
        s->peer.bodyTriangles.insert(s->peer.bodyTriangles.end(), {F.v0, F.v1, F.v2});
    }
    return *s;
}

void BM_ClothingFit(benchmark::State& state) {
    Scene3& s = scene();
    for (auto _ : state) do_clothing(&s.cloth);
    state.counters["body_faces"] = (double)s.body->nFaces;
    state.SetItemsProcessed(state.iterations() * SIDE * SIDE);
}
BENCHMARK(BM_ClothingFit)->Unit(benchmark::kMillisecond);

void BM_BulletCloth(benchmark::State& state) {
    Scene3& s = scene();
    BulletCloth cloth(s.peer);
    cloth.step(4, 0.1f);  // untimed: the sparse distance field's cells round the body are made once
    for (auto _ : state) cloth.step(4, 0.1f);
    state.counters["body_faces"] = (double)s.body->nFaces;
    state.SetItemsProcessed(state.iterations() * SIDE * SIDE);
}
BENCHMARK(BM_BulletCloth)->Unit(benchmark::kMillisecond);

}  // namespace
