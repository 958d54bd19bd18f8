// Bone segments, node picking and skin tools: the segment list and its 2,048-record bound,
// picking with random rays against known nodes (checked against a plain box test), the screen
// circles, automatic weights (normalised, every vertex bound to the nearest nodes), the clean-up
// of first references with its 32-id and 125-neighbour bounds, skin boxes and the cloth
// preparation.
#include <gtest/gtest.h>

#include "cmake/test_paths.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

CVector V(float x, float y, float z) { return vmake(x, y, z); }

// A made tree with identity palette and reference; nodes are added with Add(parent id).
struct Tree {
    CTree* t = new CTree;
    std::vector<CNode*> nodes;
    Tree() { t->MakeEmpty(); }
    int Add(int parent, CVector pivot) {
        CNode* p = parent < 0 ? nullptr : nodes[parent];
        CNode* n = new CNode(p, (int)nodes.size());
        n->Pivot = pivot;
        if (p) p->Add(n);
        else t->Root = n;
        nodes.push_back(n);
        return n->Id;
    }
    void Arrays() {
        const int n = (int)nodes.size();
        t->Palette = new CMatrix[n];
        t->Reference = new CMatrix[n];
        for (int i = 0; i < n; i++) {
            t->Palette[i].Id();
            t->Reference[i].Id();
        }
    }
    ~Tree() {
        t->Free();
        delete[] t->Palette;
        delete[] t->Reference;
        delete t;
    }
};

struct Scene_ {
    std::unique_ptr<ZOR> z{new ZOR};
    ~Scene_() {
        z->RenderDevice = nullptr;
        z->Clean();
    }
};

CMatrix Identity() {
    CMatrix m;
    m.Id();
    return m;
}

// A w x h grid of vertices in the x-z plane (y = 0), two faces per cell.
void Grid(CObject3D& o, int w, int h, float step) {
    o.Init(w * h, 2 * (w - 1) * (h - 1));
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) o.Vertices[j * w + i].Stok = V(i * step, 0, j * step);
    int f = 0;
    for (int j = 0; j + 1 < h; j++)
        for (int i = 0; i + 1 < w; i++) {
            const int a = j * w + i, b = a + 1, c = a + w, d = c + 1;
            o.Faces[f++].Init(a, b, d);
            o.Faces[f++].Init(a, d, c);
        }
    o.SetFaces();
}

}  // namespace

TEST(SkinTools, SegmentsOfRootWithTwoLeaves) {
    Scene_ s;
    Tree t;
    t.Add(-1, V(0, 0, 0));
    t.Add(0, V(1, 0, 0));
    t.Add(0, V(0, 2, 0));
    t.Arrays();
    t.t->Reference[0].Translation(0, 0, 5);  // shown from the stored pose
    ZOR& z = *s.z;
    z.SegmentsLeafEnds = 0;
    z.CalcSegmentsNode(t.t, t.t->Root, Identity());
    ASSERT_EQ(z.NbSegments, 4);
    const BoneSegment* g = z.Segments;
    EXPECT_EQ(g[0].NodeA, 0);
    EXPECT_EQ(g[0].NodeB, 1);
    EXPECT_EQ(g[0].Weight, 2.0f);
    EXPECT_EQ(g[1].NodeB, 2);
    // Bones in the parent's pose: the root's reference moves both ends of its bones.
    EXPECT_FLOAT_EQ(g[0].A.z, 5);
    EXPECT_FLOAT_EQ(g[0].B.x, 1);
    EXPECT_FLOAT_EQ(g[0].B.z, 5);
    EXPECT_FLOAT_EQ(g[1].B.y, 2);
    for (int i = 2; i < 4; i++) {
        EXPECT_EQ(g[i].NodeA, i - 1);
        EXPECT_EQ(g[i].NodeB, -1);
        EXPECT_EQ(g[i].Weight, 1.0f);
        EXPECT_FLOAT_EQ(g[i].A.z, 0);  // the leaves' own palette entries
    }
    z.SegmentsLeafEnds = 1;
    z.CalcSegmentsNode(t.t, t.t->Root, Identity());
    ASSERT_EQ(z.NbSegments, 6);
    EXPECT_EQ(z.Segments[1].NodeB, -1);  // leaf end of child 1 from the root's pass
    EXPECT_FLOAT_EQ(z.Segments[1].A.x, 1);
    // From the pose: identity pose gives identity palette entries.
    z.SegmentsFromReference = 0;
    z.SegmentsLeafEnds = 0;
    z.CalcSegmentsNode(t.t, t.t->Root, Identity());
    ASSERT_EQ(z.NbSegments, 4);
    EXPECT_FLOAT_EQ(z.Segments[0].A.z, 0);
    EXPECT_FLOAT_EQ(t.t->Palette[0].m[3][2], 0);
    // A listing started below the root appends that subtree to the list.
    t.t->ResetFlags();
    z.CalcSegmentsNode(t.t, t.nodes[2], Identity());
    ASSERT_EQ(z.NbSegments, 5);
    EXPECT_EQ(z.Segments[4].NodeA, 2);
    EXPECT_FLOAT_EQ(z.Segments[4].A.y, 2);
}

TEST(SkinTools, SegmentTableKeepsTheFirst2048) {
    // 1 + 128 + 128 x 16 nodes: 128 + 2048 bones and 2048 leaf points, 4224 records wanted.
    Scene_ s;
    Tree t;
    t.Add(-1, V(0, 0, 0));
    for (int i = 0; i < 128; i++) {
        const int c = t.Add(0, V((float)i, 1, 0));
        for (int k = 0; k < 16; k++) t.Add(c, V((float)i, 2, (float)k));
    }
    t.Arrays();
    ZOR& z = *s.z;
    for (int leafEnds = 0; leafEnds < 2; leafEnds++) {
        z.SegmentsLeafEnds = (unsigned char)leafEnds;
        z.CalcSegmentsNode(t.t, t.t->Root, Identity());
        EXPECT_EQ(z.NbSegments, SCENE_SEGMENTS);
        // Walk order: the root's 128 bones, then the first child's 16 bones.
        EXPECT_EQ(z.Segments[0].NodeA, 0);
        EXPECT_EQ(z.Segments[127].NodeB, 1 + 17 * 127);
        // Then each child's block (child id 1 + 17c): 32 records (16 bones, 16 leaf points) or,
        // with leaf ends, 48; the table ends exactly with the last leaf point of child 59 or 39.
        const BoneSegment& last = z.Segments[SCENE_SEGMENTS - 1];
        EXPECT_EQ(last.NodeA, leafEnds ? 1 + 17 * 39 + 16 : 1 + 17 * 59 + 16);
        EXPECT_EQ(last.NodeB, -1);
    }
}

// Random trees of nodes far enough apart; rays from the eye at (0, 0, 0) through random screen
// points near the nodes' projections. The answer is the first node in walk order whose cube the
// ray meets, computed here with a plain slab test (cases within a margin of a cube's surface
// are skipped, where the two tests may round differently).
TEST(SkinTools, PickingRandomRaysAgainstKnownNodes) {
    Scene_ s;
    ZOR& z = *s.z;
    std::unique_ptr<C3DAPIBASE> device(new C3DAPIBASE);
    device->WindowWidth = 800;
    device->WindowHeight = 600;
    z.RenderDevice = device.get();  // identity view: the ray through (x, y) is (2x/W - 1, 2y/H - 1, 1)
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> U(0, 1);
    int hits = 0, misses = 0;
    const int trees = KESTOMAR_SANITIZED ? 20 : 80;
    for (int tr = 0; tr < trees; tr++) {
        Tree t;
        const int n = 2 + (int)(U(rng) * 20);
        for (int i = 0; i < n; i++) {
            CVector p;
            bool ok;
            do {
                p = V(-4 + 8 * U(rng), -3 + 6 * U(rng), 6 + 10 * U(rng));
                ok = true;
                for (CNode* o : t.nodes) ok = ok && vdist2(o->Pivot, p) > 0.25f;
            } while (!ok);
            t.Add(i == 0 ? -1 : (int)(U(rng) * i), p);
        }
        t.Arrays();
        const float size = 0.5f + U(rng);
        const float half = 0.5f * z.NodeSize * size;
        CMatrix m = Identity();
        const CVector shift = V(U(rng) - 0.5f, U(rng) - 0.5f, U(rng));
        m.Translation(shift);
        // Walk order of the nodes (every node starts at least one segment).
        std::vector<int> order;
        std::function<void(CNode*)> walk = [&](CNode* x) {
            order.push_back(x->Id);
            for (int i = 0; i < x->NbSons; i++) walk(x->Sons[i]);
        };
        walk(t.t->Root);
        for (int ray = 0; ray < 30; ray++) {
            const CNode* target = t.nodes[(int)(U(rng) * n) % n];
            CVector c = vadd(target->Pivot, shift);
            const float spread = ray % 3 == 0 ? 6 * half : 0.8f * half;
            c = vadd(c, V((2 * U(rng) - 1) * spread, (2 * U(rng) - 1) * spread, 0));
            const CVector dir = V(c.x / c.z, c.y / c.z, 1);
            const float x = (dir.x + 1) * device->WindowWidth / 2, y = (dir.y + 1) * device->WindowHeight / 2;
            const CVector ray_dir = z.RenderDevice->PickVecteur(x, y);
            // Slab test of the ray (0, 0, 0) + s ray_dir against the cube of half side h at p.
            auto meets = [&](const CVector& p, float h) {
                float lo = 0, hi = 1000;
                const float o[3] = {p.x, p.y, p.z}, d[3] = {ray_dir.x, ray_dir.y, ray_dir.z};
                for (int k = 0; k < 3; k++) {
                    float a = (o[k] - h) / d[k], b = (o[k] + h) / d[k];
                    if (a > b) std::swap(a, b);
                    lo = std::max(lo, a);
                    hi = std::min(hi, b);
                }
                return lo <= hi;
            };
            int expect = -1;
            bool clear = true;
            for (int id : order) {
                const CVector p = vadd(t.nodes[id]->Pivot, shift);
                const bool in = meets(p, half * 0.99f), out = !meets(p, half * 1.01f);
                if (!in && !out) {
                    clear = false;
                    break;
                }
                if (in) {
                    expect = id;
                    break;
                }
            }
            if (!clear) continue;
            const int got = z.SelectNode(t.t, m, V(0, 0, 0), V(0, 0, 0), x, y, V(0, 0, 0), size);
            ASSERT_EQ(got, expect) << "tree " << tr << " ray " << ray;
            (got >= 0 ? hits : misses)++;
        }
        EXPECT_EQ(z.SegmentsLeafEnds, 0);
        EXPECT_EQ(z.SegmentsFromReference, 0);
    }
    EXPECT_GT(hits, trees * 10);
    EXPECT_GT(misses, trees);
    // No tree, or no device: nothing picked.
    EXPECT_EQ(z.SelectNode(nullptr, Identity(), V(0, 0, 0), V(0, 0, 0), 1, 1, V(0, 0, 0), 1), -1);
}

namespace {

// The global render device on the GL test context, with identity placement matrices so a
// point (x, y, z) projects to screen (x, y) at view depth z.
struct Circles : GLTest {
    Scene_ s;
    CMatrix saved[4];
    float focal = 0;
    int width = 0;
    void SetUp() override {
        GLTest::SetUp();
        if (!Render.DeviceObjectsCreated) {
            ASSERT_EQ(Render.InitVideoWindowed(256, 256, 0), 1);
        }
        CMatrix* mats[4] = {&Render.EffectiveWorld, &Render.View, &Render.Projection, &Render.Viewport};
        for (int i = 0; i < 4; i++) {
            saved[i] = *mats[i];
            mats[i]->Id();
        }
        Render.UpdateLines();
        focal = Render.Focal;
        width = Render.WindowWidth;
        Render.Focal = 768;
        Render.WindowWidth = 256;
        s.z->RenderDevice = &Render;
    }
    void TearDown() override {
        Render.UpdateLines();
        CMatrix* mats[4] = {&Render.EffectiveWorld, &Render.View, &Render.Projection, &Render.Viewport};
        for (int i = 0; i < 4; i++) *mats[i] = saved[i];
        Render.Focal = focal;
        Render.WindowWidth = width;
        s.z->RenderDevice = nullptr;
        GLTest::TearDown();
    }
};

}  // namespace

TEST_F(Circles, SegmentCountsAndBehindTheViewer) {
    ZOR& z = *s.z;
    ASSERT_EQ(Render.ScreenLineCount, 0);
    z.DrawCircle(V(100, 100, -2), 1, 1, 1, 0);
    z.DrawCircle(V(100, 100, 0), 1, 1, 1, 0);
    EXPECT_EQ(Render.ScreenLineCount, 0);
    // Pixel radius 768 x 10 / 2 = 3840: 8 + 32 sqrt(3840 / 256) lies over 24.
    z.DrawCircle(V(100, 100, 2), 10, 1, 1, 0);
    EXPECT_EQ(Render.ScreenLineCount, 2 * 5 * 24);  // four outline lines and one circle line each
    Render.UpdateLines();
    // Radius 768 x 0.01 / 8 = 0.96 pixels: 8 + int(32 x sqrt(0.96 / 256)) = 9 segments.
    z.DrawCircle(V(100, 100, 8), 0.01f, 1, 1, 0, 0.25f);
    EXPECT_EQ(Render.ScreenLineCount, 2 * 5 * 9);
}

TEST_F(Circles, NodeMarkersOnePerSegment) {
    ZOR& z = *s.z;
    Tree t;
    t.Add(-1, V(50, 50, 4));
    t.Add(0, V(150, 50, 4));
    t.Arrays();
    z.SegmentsFromReference = 1;
    z.SegmentsLeafEnds = 1;
    EXPECT_EQ(z.AfficheTreeNodes(t.t, Identity()), 0);
    EXPECT_EQ(z.SegmentsFromReference, 0);
    EXPECT_EQ(z.SegmentsLeafEnds, 0);
    ASSERT_EQ(z.NbSegments, 2);
    // Radius 768 x 0.15 / 4 = 28.8 pixels: 8 + int(32 sqrt(28.8 / 256)) = 18 segments a circle.
    EXPECT_EQ(Render.ScreenLineCount, 2 * 2 * 5 * 18);
}

TEST(SkinTools, WeightsFromTheNearestNodes) {
    Scene_ s;
    ZOR& z = *s.z;
    {
        // Equidistant from nodes 2 and 5 (and nearer to them than to the others): 2 first.
        Tree t;
        const float xs[6] = {10, 20, -1, 30, 40, 1};
        for (int i = 0; i < 6; i++) t.Add(i ? 0 : -1, V(xs[i], 0, 0));
        t.Arrays();
        CObject3D o;
        o.Init(1, 0);
        o.Vertices[0].Stok = V(0, 0, 0);
        z.AffectationWeights2(&o, t.t, Identity());
        const CVertex& v = o.Vertices[0];
        EXPECT_EQ(v.Index[0], 2);
        EXPECT_EQ(v.Index[1], 5);
        EXPECT_EQ(v.Index[2], 0);
        EXPECT_EQ(v.Index[3], 0);
        EXPECT_FLOAT_EQ(v.Weights[0], 0.6f);
        EXPECT_FLOAT_EQ(v.Weights[1], 0.3f);
        EXPECT_FLOAT_EQ(v.Weights[2], 0.1f);
        EXPECT_FLOAT_EQ(v.Weights[3], 0.0f);
        o.Free();
    }
    // Random trees and meshes, then the clean-up: every vertex bound to nodes of the tree, the
    // weights adding up to 1, references 0 to 2 the nearest nodes (before the clean-up).
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> U(-2, 2);
    for (int round = 0; round < 40; round++) {
        Tree t;
        const int n = 1 + round % 45;
        for (int i = 0; i < n; i++) t.Add(i ? (int)((U(rng) + 2) / 4 * i) % i : -1, V(U(rng), U(rng), U(rng)));
        t.Arrays();
        CObject3D o;
        Grid(o, 12, 9, 0.35f);
        for (int i = 0; i < o.nVertices; i++) o.Vertices[i].Stok = vadd(o.Vertices[i].Stok, V(-2, U(rng) * 0.3f, -1.5f));
        z.AffectationWeights2(&o, t.t, Identity());
        for (int i = 0; i < o.nVertices; i++) {
            const CVertex& v = o.Vertices[i];
            float third = 0;
            for (int k = 0; k < 3; k++) {
                ASSERT_LT(v.Index[k], n);
                const float d = vdist2(v.Stok, t.nodes[v.Index[k]]->Pivot);
                if (n >= 3) {
                    ASSERT_GE(d, third);
                }
                third = d;
            }
            if (n >= 3) {
                std::set<int> three(v.Index, v.Index + 3);
                ASSERT_EQ(three.size(), 3u);
                for (int id = 0; id < n; id++)
                    if (!three.count(id)) {
                        ASSERT_GE(vdist2(v.Stok, t.nodes[id]->Pivot), third);
                    }
            }
            ASSERT_FLOAT_EQ(v.Weights[0] + v.Weights[1] + v.Weights[2] + v.Weights[3], 1.0f);
        }
        z.Fix_bugs(&o);
        for (int i = 0; i < o.nVertices; i++) {
            const CVertex& v = o.Vertices[i];
            for (int k = 0; k < 4; k++) ASSERT_LT(v.Index[k], n);
            ASSERT_FLOAT_EQ(v.Weights[0] + v.Weights[1] + v.Weights[2] + v.Weights[3], 1.0f);
        }
        o.Free();
    }
    // Nothing to bind to: the vertices are left as they were.
    Tree empty;
    CObject3D o;
    o.Init(1, 0);
    o.Vertices[0].Index[0] = 9;
    z.AffectationWeights2(&o, empty.t, Identity());
    EXPECT_EQ(o.Vertices[0].Index[0], 9);
    o.Free();
}

TEST(SkinTools, FixBugsVotesAndBounds) {
    Scene_ s;
    ZOR& z = *s.z;
    // A fan: centre 0 and a ring of k vertices, faces (0, i, i + 1).
    auto fan = [](CObject3D& o, int k) {
        o.Init(k + 1, k - 1);
        for (int i = 0; i <= k; i++) o.Vertices[i].Stok = V((float)i, 0, 0);
        for (int i = 1; i < k; i++) o.Faces[i - 1].Init(0, i, i + 1);
        o.SetFaces();
    };
    struct Case {
        int ring;        // ring vertices
        int centre;      // the centre's first reference
        int first, firstCount;  // the first firstCount ring vertices hold first, the rest second
        int second;
        bool changed;
        int result;
    };
    const Case cases[] = {
        {6, 4, 4, 6, 4, false, 4},      // neighbours agree with the centre
        {6, 4, 2, 3, 4, true, 2},       // three share another reference: 3 against 3, the lower id
        {6, 4, 7, 3, 4, false, 4},      // the same tie the other way round
        {6, 4, 9, 2, 4, false, 4},      // two are not enough
        {6, 2, 40, 6, 40, false, 2},    // references of 32 and more are not counted
        {6, 2, 31, 6, 31, true, 31},
        {300, 0, 3, 125, 4, true, 3},   // only the first 125 neighbours count: 3 wins over 175 x 4
        {300, 0, 40, 125, 5, false, 0}, // the first 125 hold uncounted ids: 175 x 5 are not seen
    };
    for (const Case& c : cases) {
        CObject3D o;
        fan(o, c.ring);
        o.Vertices[0].Index[0] = (unsigned short)c.centre;
        for (int i = 1; i <= c.ring; i++) o.Vertices[i].Index[0] = (unsigned short)(i <= c.firstCount ? c.first : c.second);
        const bool changed = z.Fix_bugs(&o);
        EXPECT_EQ(o.Vertices[0].Index[0], c.result) << c.ring << " " << c.first << " " << c.firstCount;
        if (!c.changed) {
            bool ringChanged = false;
            for (int i = 1; i <= c.ring; i++)
                ringChanged |= o.Vertices[i].Index[0] != (i <= c.firstCount ? c.first : c.second);
            EXPECT_EQ(changed, ringChanged);
        } else {
            EXPECT_TRUE(changed);
        }
        o.Free();
    }
}

TEST(SkinTools, SkinBoxes) {
    Scene_ s;
    ZOR& z = *s.z;
    Tree t;
    t.Add(-1, V(0, 0, 0));
    t.Add(0, V(0, 2, 0));
    t.Add(1, V(0, 3, 0));
    t.Add(1, V(1, 3, 0));
    t.Arrays();
    // Node 0 has one child: a bone of length 2 along y. Node 1 has two: a box around it.
    CObject3D o;
    o.Init(6, 0);
    const CVector p[6] = {V(0.5f, 1.5f, 0), V(0, 1.8f, -0.25f), V(0.9f, 0.2f, 0),  // node 0
                          V(0.2f, 2.5f, -0.7f), V(-0.4f, 1.0f, 0.1f), V(0, 0, 9)};
    const int ref[6][2] = {{0, 3}, {3, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 3}};
    for (int i = 0; i < 6; i++) {
        o.Vertices[i].Stok = p[i];
        o.Vertices[i].Index[0] = (unsigned short)ref[i][0];
        o.Vertices[i].Index[1] = (unsigned short)ref[i][1];
    }
    z.CalcApproxCubes(t.t, Identity(), &o, 2.0f);
    CNode* n0 = t.nodes[0];
    EXPECT_FLOAT_EQ(n0->BoxLength, 2);
    // Vertices nearer the child than the joint: radial distances 0.5 and 0.25; (0.9, 0.2) is
    // nearer the joint and does not count.
    for (float r : n0->BoxRadius) EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(n0->BoxAxis.y, 1);
    CNode* n1 = t.nodes[1];
    EXPECT_FLOAT_EQ(n1->BoxRadius[0], 0.4f);
    EXPECT_FLOAT_EQ(n1->BoxRadius[1], 0.7f);
    EXPECT_FLOAT_EQ(n1->BoxRadius[2], 0.4f);
    EXPECT_FLOAT_EQ(n1->BoxRadius[3], 0.7f);
    EXPECT_FLOAT_EQ(n1->BoxLength, 1.0f);
    EXPECT_FLOAT_EQ(n1->BoxAxis.y, 1);
    // A leaf: a box around the joint from the vertex (-0.4, 1, 0.1).
    EXPECT_FLOAT_EQ(t.nodes[2]->BoxLength, 2.0f);
    EXPECT_FLOAT_EQ(t.nodes[2]->BoxRadius[0], 0.4f);
    // A node with one child and no referencing vertices: radii 0, length the bone's.
    for (int i = 0; i < 6; i++) o.Vertices[i].Index[0] = o.Vertices[i].Index[1] = 3;
    z.CalcApproxCubes(t.t, Identity(), &o, 2.0f);
    EXPECT_FLOAT_EQ(n0->BoxLength, 2);
    for (float r : n0->BoxRadius) EXPECT_EQ(r, 0.0f);
    o.Free();
}

TEST(SkinTools, ClothPreparation) {
    Scene_ s;
    ZOR& z = *s.z;
    CObject3D o;
    Grid(o, 5, 4, 1.0f);
    for (int i = 0; i < o.nVertices; i++) o.Vertices[i].Stok = V(o.Vertices[i].Stok.x, o.Vertices[i].Stok.z, 0);
    o.Coo = V(0, 10, 0);
    o.Rot = V(0, 0, 90);
    o.Status = 7;
    std::vector<CVector> before(o.nVertices);
    for (int i = 0; i < o.nVertices; i++) before[i] = o.Vertices[i].Stok;
    o.Calculate();
    std::vector<CVector> world(o.nVertices);
    float top = 1e9f;
    for (int i = 0; i < o.nVertices; i++) {
        world[i] = o.Vertices[i].Calc;
        top = std::min(top, world[i].y);
    }
    const float r = o.CalculateRadius();
    for (int pass = 0; pass < 2; pass++) {  // a second preparation replaces the first's arrays
        if (pass == 1) {
            for (int i = 0; i < o.nVertices; i++) o.Vertices[i].Stok = before[i];
            o.Rot = V(0, 0, 90);
        }
        z.MakeObjectDoingLikeClothe(&o);
        EXPECT_EQ(o.Status, 3);
        EXPECT_EQ(o.Rot.z, 0);
        ASSERT_NE(o.Cloth, nullptr);
        ASSERT_NE(o.Cloth2, nullptr);
        for (int i = 0; i < o.nVertices; i++) {
            const CVertex& v = o.Vertices[i];
            EXPECT_EQ(v.tag2, top + 0.1f * r > world[i].y ? 1 : 0);
            EXPECT_NEAR(v.coef, world[i].y - top, 1e-4);
            EXPECT_EQ(v.Stok2.x, before[i].x);
            // The rotation went into the model position: it now sits where the world one was,
            // less the position.
            EXPECT_NEAR(v.Stok.x, world[i].x - o.Coo.x, 1e-4);
            EXPECT_NEAR(v.Stok.y, world[i].y - o.Coo.y, 1e-4);
            EXPECT_EQ(v.Calc.x, 0);
        }
        // Distinct edges of the grid: 4 x 4 + 5 x 3 + 4 x 3 diagonals = 43, each with its length.
        ASSERT_NE(o.Edges, nullptr);
        EXPECT_EQ(o.Edges->nList, 43);
        for (int e = 0; e < o.Edges->nList; e++) {
            const EDGE& E = o.Edges->List[e];
            EXPECT_NEAR(E.length, sqrtf(vdist2(o.Vertices[E.a].Stok, o.Vertices[E.b].Stok)), 1e-5);
        }
    }
    // The centred copy's radius: the grid's corner from its mean, sqrt(2^2 + 1.5^2).
    EXPECT_NEAR(o.Radius, 2.5f, 1e-4);
    // The edge table belongs to the cloth code, not to the mesh.
    o.Edges->Free();
    delete o.Edges;
    o.Edges = nullptr;
    o.Free();
}
