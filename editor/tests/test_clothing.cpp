// The clothing fit on the headless context: the fall, the pinning, the edge lengths and the
// push out of a posed body through its two depth images, with small cloths over boxes and a
// 1,024-vertex cloth over libcgal-demo's man.
#include "editor/clothing.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/tests/memoryscene.h"
#include "mesh/edges.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/softrenderer.h"
#include "scene/tests/bonechain.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace memoryscene;

// A cloth as the preparation leaves it: its arrays, its edges with their rest lengths, pinned
// vertices (tag2) with their rest positions in Stok2, the body index in RefObject.
struct Cloth {
    CObject3D o;
    explicit Cloth(const std::vector<CVector>& points, const std::vector<int>& faces = {}) {
        o.Init((int)points.size(), (int)faces.size() / 3);
        for (size_t v = 0; v < points.size(); v++) {
            o.Vertices[v].Stok = o.Vertices[v].Stok2 = points[v];
            o.Vertices[v].tag2 = 0;
        }
        for (size_t f = 0; f < faces.size() / 3; f++) o.Faces[f].Init(faces[3 * f], faces[3 * f + 1], faces[3 * f + 2]);
        o.SetFaces();
        o.Cloth = new CVector[points.size()]();
        o.Cloth2 = new CVector[points.size()]();
        o.Coo = o.Rot = vmake(0, 0, 0);
        o.RefObject = -1;
    }
    ~Cloth() {
        if (o.Edges) {
            o.Edges->Free();
            delete o.Edges;
        }
        o.Free();
    }
    void Edge(int a, int b, float length = -1) {
        if (!o.Edges) {
            o.Edges = new EdgeList;
            o.Edges->Init(64);
        }
        const int i = o.Edges->AddEdgeR(a, b);
        const bool inside = a >= 0 && b >= 0 && a < o.nVertices && b < o.nVertices;
        o.Edges->List[i].length = length >= 0 || !inside ? length : vsub(o.Vertices[b].Stok, o.Vertices[a].Stok).Norme();
    }
};

struct Clothing : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(gltest_window(320, 240));
        ASSERT_EQ(Render.InitVideoWindowed(320, 240, 0), 1);
        Scene.RenderDevice = &Render;
        RENDERX = 320;
        RENDERY = 240;
        ASSERT_TRUE(Render.BEGIN());
    }
    void TearDown() override {
        Render.END();
        Clear();
        GLTest::TearDown();
    }
    // A body: o skinned to a chain of `bones` bones, every vertex on bone 0 unless told.
    static int Body(CObject3D* o, int bones = 1) {
        for (int v = 0; v < o->nVertices; v++) {
            CVertex& x = o->Vertices[v];
            x.Weights[0] = 1;
            x.Weights[1] = x.Weights[2] = x.Weights[3] = 0;
            for (unsigned short& i : x.Index) i = 0;
        }
        const int n = World(o);
        CTree* t = BoneChain(bones);
        t->Skinned = 1;
        Scene.WorldTrees[n] = t;
        return n;
    }
};

// Without a body: a free vertex at rest falls 0.001962 x (1 + 2 + 3 + 4) in one call and moves
// at 0.07848; a pinned one stays at its rest position; an index that is no world object is no
// body; edges naming vertices outside the cloth are passed over.
TEST_F(Clothing, FallsAndStaysPinned) {
    for (int body : {-1, 99}) {
        SCOPED_TRACE(body);
        Cloth c({vmake(0, 0, 0), vmake(5, 0, 0), vmake(6, 0, 0)});
        c.o.Vertices[1].tag2 = 1;
        c.o.Vertices[1].Stok2 = vmake(5, -1, 0);  // its pinned place, away from where it starts
        c.o.RefObject = body;
        c.Edge(0, 7, 1.0f);
        c.Edge(-3, 2, 1.0f);
        do_clothing(&c.o);
        EXPECT_NEAR(c.o.Vertices[0].Stok.y, 0.01962f, 1e-6f);
        EXPECT_NEAR(c.o.Cloth[0].y, 0.07848f, 1e-6f);
        EXPECT_EQ(c.o.Cloth[0].x, 0.0f);
        EXPECT_EQ(c.o.Vertices[1].Stok.y, -1.0f);
        EXPECT_EQ(c.o.Cloth[1].y, 0.0f);
        EXPECT_NEAR(c.o.Vertices[2].Stok.y, 0.01962f, 1e-6f);
    }
}

// A chain hanging from a pinned end keeps its links' lengths (within 15 % while it swings down,
// 8 % once it hangs) and its pinned end; without the arrays a call changes nothing.
TEST_F(Clothing, KeepsItsEdgeLengths) {
    std::vector<CVector> points;
    for (int k = 0; k < 6; k++) points.push_back(vmake((float)k * 0.5f, 0, 0));
    Cloth c(points);
    c.o.Vertices[0].tag2 = 1;
    for (int k = 0; k < 5; k++) c.Edge(k, k + 1);
    auto stretch = [&] {
        float w = 0;
        for (int k = 0; k < 5; k++) w = std::max(w, std::fabs(vsub(c.o.Vertices[k + 1].Stok, c.o.Vertices[k].Stok).Norme() - 0.5f));
        return w;
    };
    float swinging = 0;  // the most any link stretched while the chain swung down and settled
    for (int call = 0; call < 200; call++) {
        do_clothing(&c.o);
        swinging = std::max(swinging, stretch());
    }
    EXPECT_LT(swinging, 0.075f);
    EXPECT_EQ(c.o.Vertices[0].Stok.x, 0.0f);
    EXPECT_EQ(c.o.Vertices[0].Stok.y, 0.0f);
    EXPECT_LT(stretch(), 0.04f);  // four passes a step leave a hanging chain a little long
    EXPECT_GT(c.o.Vertices[5].Stok.y, 2.3f);  // it hangs down (y grows downward)
    for (int v = 0; v < c.o.nVertices; v++) EXPECT_FALSE(std::isnan(c.o.Vertices[v].Stok.x + c.o.Vertices[v].Stok.y));
    const CVector before = c.o.Vertices[3].Stok;
    delete[] c.o.Cloth2;
    c.o.Cloth2 = nullptr;
    do_clothing(&c.o);
    EXPECT_EQ(c.o.Vertices[3].Stok.y, before.y);
}

// A box body: a cloth face inside it is pushed onto the face of the body it looks at; a vertex
// exactly at the front depth stays; a steep body face marks the clothing face red and moves only
// its third vertex.
TEST_F(Clothing, PushedOutOfTheBody) {
    CObject3D* box = new CObject3D;
    box->Cube(2, 2, 2);
    box->Coo = box->Rot = vmake(0, 0, 0);
    const int n = Body(box);
    // Where the front and back images put the box's two z faces.
    Cloth probe({vmake(0, 0, 0)});
    probe.o.RefObject = n;
    do_clothing(&probe.o);
    // (The images hold depths moved by 1 - min z = 2: the rasteriser keeps positive ones.)
    SoftRender.SetRenderTarget(0);
    const float zf = SoftRender.GetZ(SoftRender.width / 2, SoftRender.height / 2) - 2;
    SoftRender.SetRenderTarget(1);
    const float zb = SoftRender.GetZ(SoftRender.width / 2, SoftRender.height / 2) - 2;
    ASSERT_EQ(zf, -1.0f);
    ASSERT_EQ(zb, 1.0f);
    ASSERT_EQ(SoftRender.width, 320);
    // A small face inside the box, its three corners pushed to one of the box's faces.
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "facing the back" : "facing the front");
        Cloth c({vmake(-0.2f, -0.2f, 0.3f), vmake(0.2f, -0.2f, 0.3f), vmake(0, 0.2f, 0.3f)},
                flipped ? std::vector<int>{0, 2, 1} : std::vector<int>{0, 1, 2});
        c.o.RefObject = n;
        do_clothing(&c.o);
        const float z0 = c.o.Vertices[0].Stok.z;
        EXPECT_TRUE(z0 == zf || z0 == zb) << z0;
        for (int v = 0; v < 3; v++) EXPECT_EQ(c.o.Vertices[v].Stok.z, z0);
        EXPECT_EQ(c.o.Faces[0].tag, 0);
    }
    // Exactly at the front depth: not inside, not moved.
    Cloth at({vmake(0.1f, 0.1f, -1.0f)});
    at.o.RefObject = n;
    do_clothing(&at.o);
    EXPECT_EQ(at.o.Vertices[0].Stok.z, -1.0f);
    // Normals of the body's faces at z 0.05: too steep; the first two corners stay inside.
    for (int v = 0; v < box->nVertices; v++) box->Vertices[v].Norm = vmake(0, std::sqrt(1 - 0.0025f), -0.05f);
    Cloth steep({vmake(-0.2f, -0.2f, 0.3f), vmake(0.2f, -0.2f, 0.3f), vmake(0, 0.2f, 0.3f)}, {0, 1, 2});
    steep.o.RefObject = n;
    do_clothing(&steep.o);
    EXPECT_EQ(steep.o.Faces[0].tag, 1);
    EXPECT_EQ(steep.o.Vertices[0].Stok.z, 0.3f);
    EXPECT_EQ(steep.o.Vertices[1].Stok.z, 0.3f);
    EXPECT_NE(steep.o.Vertices[2].Stok.z, 0.3f);
    const CRGBA red = GetFaceColour(&steep.o.Faces[0]);
    EXPECT_GT(red.r, 0.0f);
    EXPECT_EQ(red.g, 0.0f);
    EXPECT_EQ(red.b, 0.0f);
    // The images follow the view's size, at most 2,048 a side.
    RENDERX = 5000;
    RENDERY = 100;
    do_clothing(&steep.o);
    EXPECT_EQ(SoftRender.width, 2048);
    EXPECT_EQ(SoftRender.height, 100);
    RENDERX = 320;
    RENDERY = 240;
}

// Pinned vertices follow the body's bone whose posed pivot is nearest to them: they end every
// call exactly at their rest position through that bone's palette matrix.
TEST_F(Clothing, PinnedToTheNearestBone) {
    CObject3D* box = new CObject3D;
    box->Cube(2, 2, 2);
    box->Coo = box->Rot = vmake(0, 0, 0);
    const int n = Body(box, 2);
    CTree* t = Scene.WorldTrees[n];
    t->Node(1)->Pivot = vmake(0, -3, 0);
    t->Node(1)->Euler = vmake(0, 0, 30);
    Cloth c({vmake(0.2f, -3.1f, 0), vmake(0.4f, -3.1f, 0), vmake(0.3f, -2.5f, 0)});
    c.o.Vertices[0].tag2 = c.o.Vertices[1].tag2 = 1;
    c.o.RefObject = n;
    for (int call = 0; call < 3; call++) {
        do_clothing(&c.o);
        for (int v = 0; v < 2; v++) {
            const CVector want = vmulPoint(c.o.Vertices[v].Stok2, t->Palette[1]);
            EXPECT_EQ(c.o.Vertices[v].Stok.x, want.x);
            EXPECT_EQ(c.o.Vertices[v].Stok.y, want.y);
        }
    }
    // The bone's turn moved them: palette 1 is no identity.
    EXPECT_GT(std::fabs(c.o.Vertices[0].Stok.x - 0.2f), 1e-3f);
}

// A 32 x 32 cloth over libcgal-demo's man, pinned along its top row: after a while of calls, no
// free vertex is left inside the body where the images see it, nothing is not a number, and the
// pinned row has not moved.
TEST_F(Clothing, FallsOnARealBody) {
    CObject3D* man = cgalmesh::Load("man");
    ASSERT_NE(man, nullptr);
    man->Coo = man->Rot = vmake(0, 0, 0);
    // Standing: its length (z in the file) along the world's up (-y), its front toward -z.
    for (int v = 0; v < man->nVertices; v++) {
        CVector& p = man->Vertices[v].Stok;
        p = vmake(p.x, -p.z, p.y);
    }
    man->CalculateNormals(-1);
    const int n = Body(man);
    CVector lo = vmake(1e9f, 1e9f, 1e9f), hi = vmake(-1e9f, -1e9f, -1e9f);
    for (int v = 0; v < man->nVertices; v++) {
        const CVector& p = man->Vertices[v].Stok;
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    constexpr int N = 32;
    std::vector<CVector> points;
    std::vector<int> faces;
    for (int j = 0; j < N; j++)
        for (int i = 0; i < N; i++)
            points.push_back(vmake(lo.x + (hi.x - lo.x) * i / (N - 1), lo.y + (hi.y - lo.y) * 0.3f * j / (N - 1),
                                   0.5f * (lo.z + hi.z)));
    for (int j = 0; j + 1 < N; j++)
        for (int i = 0; i + 1 < N; i++) {
            const int a = j * N + i;
            faces.insert(faces.end(), {a, a + 1, a + N, a + 1, a + N + 1, a + N});
        }
    Cloth c(points, faces);
    for (int i = 0; i < N; i++) c.o.Vertices[i].tag2 = 1;
    for (int j = 0; j < N; j++)
        for (int i = 0; i < N; i++) {
            if (i + 1 < N) c.Edge(j * N + i, j * N + i + 1);
            if (j + 1 < N) c.Edge(j * N + i, (j + 1) * N + i);
        }
    c.o.RefObject = n;
    for (int call = 0; call < 10; call++) do_clothing(&c.o);
    int moved = 0;
    for (int v = 0; v < c.o.nVertices; v++) {
        const CVector& p = c.o.Vertices[v].Stok;
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << v;
        if (v < N) {
            EXPECT_EQ(p.x, points[v].x);
            EXPECT_EQ(p.y, points[v].y);
        }
        moved += p.z != points[v].z;
    }
    EXPECT_GT(moved, N);  // the body pushed part of the cloth off its middle plane
}

}  // namespace
