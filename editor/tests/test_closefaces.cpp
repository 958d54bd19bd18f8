// The close-face brush: the faces grown from the face under the mouse across convex and nearly
// flat edges within the radius, the brush's keys, click and bone-weight painting.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/bones.h"
#include "editor/closefaces.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/picking.h"
#include "editor/tests/column.h"
#include "editor/tests/memoryscene.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "platform/headless/gltest.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;

// A grid of n x n unit squares (two faces each) in the plane z = 0 from (x0, y0), normals +z;
// rows of vertices along x. bend: the part at x > hinge turns about the line x = hinge by that
// angle in degrees (positive: toward +z, a concave fold seen from +z).
CObject3D* Grid(int n, float x0, float y0, float hinge = 1e9f, float bend = 0) {
    CObject3D* o = fixtures::squares(n, n);
    const float a = bend * 3.14159265f / 180.0f;
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++) {
            float x = x0 + i, z = 0;
            if (x > hinge) {
                const float d = x - hinge;
                x = hinge + d * std::cos(a);
                z = d * std::sin(a);
            }
            o->Vertices[j * (n + 1) + i].Stok = vmake(x, y0 + j, z);
        }
    o->CalculateNormals(-1);
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    o->SetF012();
    o->Calculate();
    return o;
}

struct CloseFaces : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(memoryscene::ViewAtRest(W, H));
        Render.Focal = 768.0f;
        xMouse = W / 2;
        yMouse = H / 2;
        TOGGLE_ADDED = TOGGLE_PAINTWEIGHTS = 0;
        Scene.VertexSelection = 1;
        RADIUS_SELECT = 0.5f;
        Bouton[0] = 0;
        Look(vmake(0.3f, 0.4f, 10), vmake(0.3f, 0.4f, 0));
    }
    void TearDown() override {
        // The frame's end draws what the test left queued, in this test's context (a later test
        // without one flushed it, and the effect's uniform locations were looked up in none).
        Render.END();
        memoryscene::Clear();
        Scene.VertexSelection = 0;
        std::fill(TabKeys, TabKeys + 512, 0);
        GLTest::TearDown();
    }
    static void Look(CVector eye, CVector target) { memoryscene::Look(eye, target); }
    static int FacesTagged(const CObject3D* o) {
        int n = 0;
        for (int i = 0; i < o->nFaces; i++) n += o->Faces[i].tag != 0;
        return n;
    }
    static int VerticesTagged(const CObject3D* o) {
        int n = 0;
        for (int i = 0; i < o->nVertices; i++) n += o->Vertices[i].tag != 0;
        return n;
    }
};

// The faces a plain flood over the neighbour table reaches through faces with a vertex within r.
std::vector<int> FloodNear(CObject3D* o, int f, float r) {
    const CFace& s = o->Faces[f];
    const CVector G = vscale(vadd(vadd(s.p0->Stok, s.p1->Stok), s.p2->Stok), 1.0f / 3.0f);
    auto nearby = [&](int i) {
        for (CVertex* p : o->Faces[i].vp)
            if (vdist2(p->Stok, G) < r * r) return true;
        return false;
    };
    std::vector<int> tag(o->nFaces, 0), todo = {f};
    tag[f] = 1;
    while (!todo.empty()) {
        const int i = todo.back();
        todo.pop_back();
        for (int n : {o->Faces[i].f01, o->Faces[i].f12, o->Faces[i].f20})
            if (n >= 0 && !tag[n] && nearby(n)) tag[n] = 1, todo.push_back(n);
    }
    return tag;
}

// The face and vertex tags one of the two walks leaves.
struct Tags {
    std::vector<int> faces, vertices;
    bool operator==(const Tags& t) const { return faces == t.faces && vertices == t.vertices; }
};
Tags Walk(void (*walk)(CObject3D*, int, float, float), CObject3D* o, int f, float r, float s) {
    walk(o, f, r, s);
    Tags t;
    for (int i = 0; i < o->nFaces; i++) t.faces.push_back(o->Faces[i].tag);
    for (int i = 0; i < o->nVertices; i++) t.vertices.push_back(o->Vertices[i].tag);
    return t;
}

// The flood gives the tags of the passes on real meshes, with every key rule; a table with a link
// not returned takes the passes.
bool LinksReturned(const CObject3D* o) {
    for (int i = 0; i < o->nFaces; i++)
        for (int n : {o->Faces[i].f01, o->Faces[i].f12, o->Faces[i].f20})
            if (n >= 0 && o->Faces[n].f01 != i && o->Faces[n].f12 != i && o->Faces[n].f20 != i) return false;
    return true;
}

TEST_F(CloseFaces, FloodAndPassesAgree) {
    int flooded = 0, grown = 0;
    for (const char* name : {"pinion_small", "sphere", "patch-01"}) {
        SCOPED_TRACE(name);
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        o->Coo = vmake(0, 0, 0);
        o->Rot = vmake(0, 0, 0);
        o->SetF012Near();
        o->Calculate();
        const float radius = o->CalculateRadius();
        flooded += LinksReturned(o);
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 1;
        int checked = 0;
        for (char key : {'\0', 'X', 'W', 'Q'})
            for (float s : {1.0f, -1.0f})
                for (float part : {0.1f, 0.4f}) {
                    std::fill(TabKeys, TabKeys + 512, 0);
                    if (key) TabKeys[(int)key] = 1;
                    const int start = (checked * 7919) % o->nFaces;
                    const Tags a = Walk(TagCloseToCloseFacesByPasses, o, start, part * radius, s);
                    const Tags b = Walk(TagCloseToCloseFacesVertexSelect, o, start, part * radius, s);
                    EXPECT_TRUE(a == b) << key << " " << s << " " << part;
                    grown += std::count(a.faces.begin(), a.faces.end(), 1) > 20;
                    checked++;
                }
        cgalmesh::Release(o);
    }
    EXPECT_GE(flooded, 2);  // the flood ran
    EXPECT_GE(grown, 10);   // on sets of some size
}

TEST_F(CloseFaces, GrowthRules) {
    const struct {
        const char* name;
        int shape;  // 0 flat grid, 1 box, 2 grid folded 5 degrees at x = 0
        float r, s;
        char key;
        int faces;  // -1: the plain flood's set, -2: its faces on the flat side of the fold
    } cases[] = {
        {"radius below every vertex distance", 0, 0.1f, 1, 0, 1},
        {"flat grid", 0, 2.5f, 1, 0, -1},
        {"flat grid, any edge", 0, 2.5f, 1, 'X', -1},
        {"box with s = +1 crosses its convex edges", 1, 3, 1, 0, 12},
        {"box with s = -1 stays on its side", 1, 3, -1, 0, 2},
        {"box, W: faces turned away left out", 1, 3, 1, 'W', 10},
        {"5 degrees across a concave edge", 2, 3, 1, 0, -2},
        {"5 degrees across a concave edge, X", 2, 3, 1, 'X', -1},
        {"Q: normals at right angles to the main axis", 0, 2.5f, 1, 'Q', 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(TabKeys, TabKeys + 512, 0);
        if (c.key) TabKeys[(int)c.key] = 1;
        CObject3D* o;
        int start;
        if (c.shape == 1) {
            o = memoryscene::Box(vmake(0, 0, 0));
            o->SetF012Near();
            o->Calculate();
            start = 0;
            // The start face looks at the camera (+z) for the W case.
            for (int i = 0; i < o->nFaces; i++)
                if (o->Faces[i].NormCalc.z > 0.9f) start = i;
        } else {
            o = Grid(6, -3, -3, c.shape == 2 ? 0.0f : 1e9f, c.shape == 2 ? 5.0f : 0.0f);
            start = 2 * (2 * 6 + 2);  // a face of the square at (-1, -1)
        }
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 1;  // the main axis's input
        const Tags passes = Walk(TagCloseToCloseFacesByPasses, o, start, c.r, c.s);
        EXPECT_TRUE(passes == Walk(TagCloseToCloseFacesVertexSelect, o, start, c.r, c.s));
        std::vector<int> flood = FloodNear(o, start, c.r);
        if (c.faces == -2)
            for (int i = 0; i < o->nFaces; i++)
                if (o->Faces[i].p0->Stok.x > 0 || o->Faces[i].p1->Stok.x > 0 || o->Faces[i].p2->Stok.x > 0) flood[i] = 0;
        const int expected = c.faces >= 0 ? c.faces : (int)std::count(flood.begin(), flood.end(), 1);
        EXPECT_EQ(FacesTagged(o), expected);
        EXPECT_GT(expected, 0);
        if (c.faces < 0) {
            for (int i = 0; i < o->nFaces; i++) EXPECT_EQ(o->Faces[i].tag, flood[i]) << i;
        }
        if (c.r < 0.5f) { EXPECT_EQ(VerticesTagged(o), 0); }
        // Every tagged vertex lies within the radius (without Q, which closes over faces).
        if (c.key != 'Q') {
            const CFace& s = o->Faces[start];
            const CVector G = vscale(vadd(vadd(s.p0->Stok, s.p1->Stok), s.p2->Stok), 1.0f / 3.0f);
            for (int v = 0; v < o->nVertices; v++)
                if (o->Vertices[v].tag) { EXPECT_LT(vdist2(o->Vertices[v].Stok, G), c.r * c.r); }
        }
        memoryscene::FreeObject(o);
    }
}

TEST(BoneWeights, PaintingOneVertex) {
    const struct {
        const char* name;
        unsigned short a, b;
        float wa, wb, distance;  // pixels from the brush centre; the half-size is 10
        unsigned short a2, b2;
        float wa2, wb2;
    } cases[] = {
        {"at the centre: the painted bone becomes first", 1, 2, 1, 0, 0, 5, 1, 1, 0},
        {"half-way: cube fall-off, then exchanged", 1, 2, 1, 0, 5, 5, 1, 0.875f, 0.125f},
        {"at the half-size: no weight, second bone set", 1, 2, 1, 0, 10, 1, 5, 1, 0},
        {"already first, second weight gone: second bone cleared", 5, 2, 1, 0.000001f, 0, 5, 0, 1, 0.000001f},
        {"already first with a second weight: unchanged", 5, 2, 0.6f, 0.4f, 0, 5, 2, 0.6f, 0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CObject3D o;
        o.Init(1, 0);
        std::memset(static_cast<void*>(o.Vertices), 0, sizeof(CVertex));
        CVertex& v = o.Vertices[0];
        v.Index[0] = c.a;
        v.Index[1] = c.b;
        v.Weights[0] = c.wa;
        v.Weights[1] = c.wb;
        v.Stok2 = vmake(100 + c.distance, 50, 0);
        PaintBoneWeight(&o, 0, 5, 10, 100, 50);
        EXPECT_EQ(v.Index[0], c.a2);
        EXPECT_EQ(v.Index[1], c.b2);
        EXPECT_NEAR(v.Weights[0], c.wa2, 1e-6);
        EXPECT_NEAR(v.Weights[1], c.wb2, 1e-6);
        o.Free();
    }
}

TEST_F(CloseFaces, BrushKeysClickAndPainting) {
    CObject3D* o = Grid(6, -3, -3);
    Scene.CurrentWorldObject = memoryscene::World(o);
    // The radius keys, clamped; the dispatcher's handler adds its own step in the same frame.
    TabKeys['='] = 1;
    RADIUS_SELECT = 31.995f;
    DrawSelectClose();
    EXPECT_FLOAT_EQ(RADIUS_SELECT, 32);
    TabKeys['='] = 0;
    TabKeys['-'] = 1;
    RADIUS_SELECT = 0.105f;
    DrawSelectClose();
    EXPECT_FLOAT_EQ(RADIUS_SELECT, 0.1f);
    TabKeys['-'] = 0;
    // A click selects the marked vertices; with C it deselects them and nothing else.
    RADIUS_SELECT = 1.2f;
    Bouton[0] = 1;
    DrawSelectClose();
    EXPECT_EQ(Bouton[0], 0);
    std::vector<int> marked;
    for (int v = 0; v < o->nVertices; v++) {
        EXPECT_EQ(o->Vertices[v].tag2, o->Vertices[v].tag);
        if (o->Vertices[v].tag) marked.push_back(v);
    }
    ASSERT_FALSE(marked.empty());
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 1;
    TabKeys['C'] = 1;
    Bouton[0] = 1;
    DrawSelectClose();
    for (int v = 0; v < o->nVertices; v++)
        EXPECT_EQ(o->Vertices[v].tag2, std::count(marked.begin(), marked.end(), v) ? 0 : 1) << v;
    TabKeys['C'] = 0;
    // Nothing under the mouse: nothing marked, the press kept.
    Look(vmake(50, 0, 10), vmake(50, 0, 0));
    Bouton[0] = 1;
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
    DrawSelectClose();
    EXPECT_EQ(VerticesTagged(o), 0);
    EXPECT_EQ(Bouton[0], 1);
}

// "Paint Weights" of the "Bones Edit" panel switches the brush to painting: a click gives the
// vertices under it the selected temporary node; a second press switches it off.
TEST_F(CloseFaces, PaintWeightsFromTheBonePanel) {
    // No panel column (a column test leaves one built): the press goes to the bone frame's own
    // rows, not to a built column's, whose mode and values an earlier test set.
    column::None();
    CObject3D* o = Grid(6, -3, -3);
    const int n = memoryscene::World(o);
    Scene.CurrentWorldObject = n;
    TOGGLE_SELECTION = 0;
    for (int k = 0; k < 3; k++) ASSERT_TRUE(NewTempNode(n, vmake((float)k, 0, 0)));
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].Index[0] = 0;
        o->Vertices[v].Weights[0] = 1;
    }
    SELECTED_TEMP_NODE = 2;
    ASSERT_TRUE(PressPanelItem("Bones Edit", 31744));
    EXPECT_EQ(TOGGLE_PAINTWEIGHTS, 1);
    RADIUS_SELECT = 1.2f;
    Bouton[0] = 1;
    DrawSelectClose();
    int painted = 0;
    for (int v = 0; v < o->nVertices; v++) painted += o->Vertices[v].Index[0] == 2 || o->Vertices[v].Index[1] == 2;
    EXPECT_GT(painted, 0);
    PressPanelItem("Bones Edit", 31744);
    EXPECT_EQ(TOGGLE_PAINTWEIGHTS, 0);
    for (int k = 0; k < 3; k++) {
        delete Scene.Nodes[n][k];
        Scene.Nodes[n][k] = nullptr;
    }
    Scene.NbNodes[n] = 0;
    SELECTED_TEMP_NODE = -1;
}

TEST_F(CloseFaces, NoWeightBehindTheCamera) {
    // A floor under a camera that looks along it: the brush reaches vertices behind the camera,
    // whose window positions (here all on the mouse) are an earlier frame's.
    CObject3D* o = Grid(10, -5, -5);
    Scene.CurrentWorldObject = memoryscene::World(o);
    Look(vmake(0.3f, -2.5f, 1), vmake(0.3f, 3, 0));
    const CVector2 at = Render.Project2D(vmake(0.3f, 0.4f, 0));
    xMouse = (int)at.x;
    yMouse = (int)at.y;
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        x.Stok2 = vmake((float)xMouse, (float)yMouse, 0);
        x.Index[0] = 1;
        x.Index[1] = 0;
        x.Weights[0] = 1;
        x.Weights[1] = 0;
    }
    TOGGLE_PAINTWEIGHTS = 1;
    SELECTED_TEMP_NODE = 3;
    RADIUS_SELECT = 8;
    Bouton[0] = 1;
    DrawSelectClose();
    int painted = 0, behind = 0;
    for (int v = 0; v < o->nVertices; v++) {
        const CVertex& x = o->Vertices[v];
        if (!x.tag) continue;
        const bool front = vmulPoint(x.Calc, Render.View).z > 0;
        if (!front) {
            behind++;
            EXPECT_EQ(x.Index[1], 0) << v;
            EXPECT_EQ(x.Weights[0], 1) << v;
        } else {
            painted += x.Index[0] == 3 || x.Index[1] == 3;
        }
    }
    EXPECT_GT(behind, 0);
    EXPECT_GT(painted, 0);
    TOGGLE_PAINTWEIGHTS = 0;
}

}  // namespace

namespace {

// The brush on the screen: texture 1026's disc (a quarter of the quad's side in radius) in yellow,
// red while W is held, its width 2 x S x radius / distance pixels: twice the distance, half the
// brush.
TEST_F(CloseFaces, BrushDrawnInverselyToTheDistance) {
    MAIN_INIT_SCENE_TEXTURES();  // 1023 plain white, 1026 the disc
    CObject3D* o = Grid(6, -3, -3);
    Scene.CurrentWorldObject = memoryscene::World(o);
    RADIUS_SELECT = 0.5f;
    const struct {
        const char* name;
        float distance;
        char key;
        bool green;  // yellow: red and green; red alone with W
    } cases[] = {{"distance 10", 10, 0, true}, {"distance 20", 20, 0, true}, {"W held", 10, 'W', false}};
    std::vector<int> widths;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(TabKeys, TabKeys + 512, 0);
        if (c.key) TabKeys[(int)c.key] = 1;
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, 13);
        Render.SetViewport(0, 0, W, H);
        Render.ClearVideoAndZBuffer();
        Look(vmake(0.3f, 0.4f, c.distance), vmake(0.3f, 0.4f, 0));
        DrawSelectClose();
        Render.Flush();
        const std::vector<unsigned char> px = gltest_read_rgba(0, 0, W, H);
        Render.END();
        // The brush's span along the mouse's row, by its colour.
        int left = W, right = -1;
        const int row = H - 1 - yMouse;
        for (int x = 0; x < W; x++) {
            const unsigned char* p = &px[4 * ((size_t)row * W + x)];
            const bool brush = p[0] > 60 && p[2] < 30 && (c.green ? p[1] > 60 : p[1] < 30);
            if (brush) left = std::min(left, x), right = std::max(right, x);
        }
        const float B = 2 * Render.Focal * RADIUS_SELECT / vsub(Pointer, Camera).Norme();
        ASSERT_GE(right, left);
        EXPECT_NEAR((float)(right - left + 1), B, 3.0f);
        EXPECT_NEAR((float)(left + right) / 2, (float)xMouse, 2.0f);
        widths.push_back(right - left + 1);
    }
    EXPECT_NEAR((float)widths[0] / (float)widths[1], 2.0f, 0.15f);
}

}  // namespace
