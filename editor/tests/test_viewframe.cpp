// The 3D view frame on the headless context (640 x 480), scenes built in memory: what the editing
// view draws, the selection halo, the kinds and filters, the preparation of added objects, the
// distance sort and the frame counters. Pixels are read back after each frame.
#include "core/framestate.h"
#include "core/log.h"
#include "editor/animpaths.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/viewaids.h"
#include "editor/picking.h"
#include "editor/selection.h"
#include "editor/vertexbuffers.h"
#include "editor/selectedfaces.h"
#include "editor/objectdrawing.h"
#include "editor/objectoverlays.h"
#include "editor/selectionoverlays.h"
#include "editor/viewframe.h"
#include "editor/viewphases.h"
#include "editor/projection.h"
#include "editor/facecreation.h"
#include "editor/init.h"
#include "modelling/replicate.h"
#include "scene/vegetal.h"
#include "editor/guitextures.h"
#include "scene/secondary.h"
#include "scene/virtualobjects.h"
#include "scene/worldboxes.h"
#include "gui/panel.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"
#include "procedural/metaballs.h"
#include "editor/tests/memoryscene.h"
#include "editor/pose.h"
#include "core/editorhooks.h"
#include "core/messages.h"
#include "effects/builtins.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/tests/bonechain.h"
#include "scene/zor.h"
#include "physics/physic.h"
#include "scriptlib/deformables.h"

#include "image/image.h"
#include "image/png.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace memoryscene;

constexpr int W = 640, H = 480;

struct Pixels {
    std::vector<unsigned char> rgba;
    // Pixel (x, y), y down from the top as the projection gives it.
    const unsigned char* at(int x, int y) const { return &rgba[4 * ((size_t)(H - 1 - y) * W + x)]; }
    // Outside the window nothing is lit (a point projected off it reads no pixel).
    bool lit(int x, int y) const {
        if (x < 0 || y < 0 || x >= W || y >= H) return false;
        const unsigned char* p = at(x, y);
        return p[0] + p[1] + p[2] > 0;
    }
};

struct ViewFrame : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(gltest_window(W, H));
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        ASSERT_TRUE(Render.setupRenderTexture(7, W, H));
        InitShadersSelection();
        static unsigned char texels[8 * 8 * 4];
        std::memset(texels, 255, sizeof texels);
        white = Render.AddTexture(8, 8, texels, 8, 8, 0);
        Scene.RenderDevice = &Render;
        Scene.RenderMode = 0;
        Scene.DaylightPosition = vmake(0, 0, -1);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        RENDERX = W;
        RENDERY = H;
        PRIMARY_RENDER = SURFACE_WINDOW;
        xMouse = W / 2;
        yMouse = H / 2;
        TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_GREEN = 0;
        FILTER_FULL = FILTER_VOID = 1;
        ANIM = 0;
        SCULPT_MANIA = SPRAY_MANIA = MAPPEREDIT_MANIA = 0;
        // What another test of the program may leave set stops the hover pick.
        GEOMETRY_BLENDING = GEOMETRY_TAPING = 0;
        MegaBoutonGaucheReleased = 0;
        toggle_bank_select = 0;
        edscript = 0;
        Scene.FaceSelectionMode = 0;
        Scene.VertexSelection = 0;
        params_icons_family = 0;
        Ts = 1.5708f;  // the halo at full strength
        LEVELEDIT_TIME_DT = 0;
        prevsceneadded = 0;
        TMPSELWO = -1;  // another test's hover would outline this test's object
        // The hover pick comes every fourth frame: counted from here, not from the frames other
        // tests of the process drew (the first frame here is no pick frame).
        count_tempwo = 0;
        std::memset(WorldObjectSelected, 0, sizeof(int) * 8192);
        // The device's own focal length (another test of the process may leave the editor's).
        Render.Focal = 768.0f;
        Camera = vmake(0, 0, 10);
        MVIEW.Id();
        MVIEW.View(Camera, vmake(0, 0, -10), 0);
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection(W, H);
        Render.LoadViewMatrix(MVIEW);
        // No object's placement in the world matrix (an earlier test's last draw may leave one):
        // the tests' projections of world points are the frame's.
        Render.LoadWorldMatrixId();
    }
    void TearDown() override {
        Clear();
        Render.cleanRenderTexture(7);
        GLTest::TearDown();
    }
    // A cube whose faces show the white texture under their baked shade.
    static CObject3D* Box(CVector p, int kind = 0, const char* name = "box") {
        CObject3D* o = memoryscene::Box(p, kind, name);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)white;
        return o;
    }
    static int white;
    // One frame: buffers brought up to date, the view drawn, the pixels read back.
    static Pixels Frame(bool primary = true) {
        UpdateSceneVertexBuffers();
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetViewport(0, 0, W, H);
        Render.SetParams(1, 1);
        Render.ClearVideoAndZBuffer();
        Render.SetProjection(W, H);
        Render.LoadViewMatrix(MVIEW);
        UpdateFrame(primary);
        Render.Flush();
        Pixels p{gltest_read_rgba(0, 0, W, H)};
        Render.END();
        // With KESTOMAR_TEST_SHOTS set to a folder, each frame is kept there to be looked at.
        if (const char* folder = std::getenv("KESTOMAR_TEST_SHOTS")) {
            static int n = 0;
            std::vector<unsigned char> rows(p.rgba.size());
            for (int y = 0; y < H; y++)
                std::copy(&p.rgba[4 * (size_t)(H - 1 - y) * W], &p.rgba[4 * (size_t)(H - y) * W], &rows[4 * (size_t)y * W]);
            IMAGE_DATAS image = {rows.data(), W, H, 1, 0};
            char path[2048];
            std::snprintf(path, sizeof path, "%s/%s-frame-%d.png", folder,
                          ::testing::UnitTest::GetInstance()->current_test_info()->name(), n++);
            QUICKSAVE_PNG(path, &image, 0);
        }
        return p;
    }
    // The projected box of a 2 x 2 x 2 cube at c.
    static void ProjectedBox(CVector c, float* x0, float* x1, float* y0, float* y1) {
        *x0 = *y0 = 1e9f;
        *x1 = *y1 = -1e9f;
        for (int k = 0; k < 8; k++) {
            const CVector2 p = Render.Project2D(vadd(c, vmake(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1)));
            *x0 = std::min(*x0, p.x);
            *x1 = std::max(*x1, p.x);
            *y0 = std::min(*y0, p.y);
            *y1 = std::max(*y1, p.y);
        }
    }
};

int ViewFrame::white = 0;

TEST_F(ViewFrame, CubeCoversItsProjectedBoxOnly) {
    World(Box(vmake(0, 0, 0)));
    const Pixels px = Frame();
    float x0, x1, y0, y1;
    ProjectedBox(vmake(0, 0, 0), &x0, &x1, &y0, &y1);
    int inside = 0, outside = 0, covered = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const bool in = x >= x0 - 1 && x <= x1 + 1 && y >= y0 - 1 && y <= y1 + 1;
            const bool lit = px.lit(x, y);
            outside += lit && !in;
            inside += in;
            covered += lit && in;
        }
    EXPECT_TRUE(px.lit(W / 2, H / 2));
    EXPECT_EQ(outside, 0);
    EXPECT_GT(covered, inside * 9 / 10);
}

// A selected cube with the selection glow: a ring just outside its silhouette, of the family's
// tint; none without the glow, none for an object with a bone tree.
TEST_F(ViewFrame, SelectionHalo) {
    const struct {
        const char* name;
        int selection, family;
        bool skinned, ring;
    } cases[] = {
        {"glow on", 1, 0, false, true},
        {"glow off", 0, 0, false, false},
        {"family 5: grey", 1, 5, false, true},
        {"bone tree: no silhouette", 1, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const int i = World(Box(vmake(0, 0, 0)));
        if (c.skinned) Scene.WorldTrees[i] = BoneChain(1);
        TOGGLE_SELECTION = c.selection;
        WorldObjectSelected[i] = 1;
        params_icons_family = c.family;
        Frame();  // the tint is set for the next frame's halo
        const Pixels px = Frame();
        float x0, x1, y0, y1;
        ProjectedBox(vmake(0, 0, 0), &x0, &x1, &y0, &y1);
        // Just outside the silhouette's right edge, on the centre row (the ring is about two
        // pixels wide at this size).
        const int xr = (int)std::ceil(x1);
        // The cube itself (a skinned buffer needs the skinned drawing, not the stand-in's).
        if (!c.skinned) {
            EXPECT_TRUE(px.lit(xr - 3, H / 2));
        }
        const unsigned char* p = px.at(xr, H / 2);
        EXPECT_EQ(px.lit(xr, H / 2), c.ring) << (int)p[0] << " " << (int)p[1] << " " << (int)p[2];
        EXPECT_FALSE(px.lit(xr + 40, H / 2));  // far outside: nothing
        if (!c.ring) continue;
        if (c.family == 5) {
            EXPECT_NEAR(p[0], p[1], 2);
            EXPECT_NEAR(p[1], p[2], 2);
        } else {
            EXPECT_GT(p[0], p[1]);  // (1, 0.4, 0)
            EXPECT_GT(p[1], p[2]);
        }
    }
    EXPECT_EQ(HaloTint(1).y, 0.8f);
    EXPECT_EQ(HaloTint(2).z, 0.8f);
}

// The halo laid over the silhouette's neighbourhood only gives the picture of the halo laid over
// the whole view, byte for byte: the current cube's (two rings) and a selection's (one ring), at
// the middle, near the corners, large and close, and reaching past an edge (laid over the whole
// view then).
TEST_F(ViewFrame, HaloOverItsBoxIsTheHaloOverTheWholeView) {
    const struct {
        const char* name;
        CVector at;
        int selection;
        bool narrowed;
    } cases[] = {
        {"middle", vmake(0, 0, 0), 0, true},
        {"upper right", vmake(2, 1.2f, 0), 0, true},
        {"lower left", vmake(-2, -1.2f, 0), 0, true},
        {"close", vmake(0.5f, -0.3f, 4), 0, true},
        {"past the right edge", vmake(4.6f, 0.5f, 0), 0, false},
        {"selection, upper left", vmake(-2, 1.2f, 0), 1, true},
        {"selection, lower right", vmake(2.5f, -1.5f, -3), 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        xMouse = yMouse = -100;  // no hover outline
        const int i = World(Box(c.at));
        Scene.CurrentWorldObject = i;
        TOGGLE_SELECTION = c.selection;
        WorldObjectSelected[i] = c.selection;
        auto frames = [&](unsigned char narrowed, unsigned char glow) {
            HALO_OVER_ITS_BOX = narrowed;
            CARTOONTAG = glow;
            count_tempwo = 0;  // no hover pick in these two frames
            TMPSELWO = -1;
            Frame();  // the tint is set for the next frame's halo
            return Frame();
        };
        const Pixels none = frames(1, 0);
        const Pixels whole = frames(0, 1);
        const int boxes = HALO_BOXES;
        const Pixels box = frames(1, 1);
        HALO_OVER_ITS_BOX = CARTOONTAG = 1;
        EXPECT_EQ(HALO_BOXES > boxes, c.narrowed);
        EXPECT_NE(whole.rgba, none.rgba);  // a halo to compare
        EXPECT_TRUE(box.rgba == whole.rgba);
    }
}

// The current object's tagged faces are tinted yellow over their own pixels only, and faces
// touching the bone editor's node blue (both blended at their alpha); a tagged face behind the
// cube stays hidden.
TEST_F(ViewFrame, SelectedFacesTintTheirPixelsOnly) {
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    CObject3D* o = Scene.WorldObjects[0];
    std::vector<int> front, back;
    for (int f = 0; f < o->nFaces; f++) {
        if (o->Faces[f].Norm.z > 0.9f) front.push_back(f);
        if (o->Faces[f].Norm.z < -0.9f) back.push_back(f);
    }
    ASSERT_EQ(front.size(), 2u);
    ASSERT_EQ(back.size(), 2u);
    float x0, x1, y0, y1;
    ProjectedBox(vmake(0, 0, 0), &x0, &x1, &y0, &y1);
    // The front square's pixels: on the silhouette of the near face (z = 1), 1 px inside.
    const CVector2 a = Render.Project2D(vmake(-1, -1, 1)), b = Render.Project2D(vmake(1, 1, 1));
    const int sx0 = (int)std::min(a.x, b.x) + 1, sx1 = (int)std::max(a.x, b.x) - 1;
    const int sy0 = (int)std::min(a.y, b.y) + 1, sy1 = (int)std::max(a.y, b.y) - 1;
    // The mouse off the cube: no hover outline. A first frame sets the glow's tint.
    xMouse = yMouse = 5;
    Frame();
    struct Row {
        const char* what;
        std::vector<int> tagged;
        int node;        // SELECTED_TEMP_NODE, with every vertex on bone 3
        bool yellow, blue;
    } rows[] = {
        {"no face tagged", {}, -1, false, false},
        {"one front triangle", {front[0]}, -1, true, false},
        {"the back faces: hidden", back, -1, false, false},
        {"the node of every vertex", {}, 3, false, true},
        {"another node", {}, 4, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Index[0] = 3;
        // The base frame with the same bones (their coloured edges), nothing tagged or taken.
        SELECTED_TEMP_NODE = -1;
        Scene.NbNodes[0] = r.node >= 0 ? 1 : 0;
        const Pixels base = Frame();
        for (int f : r.tagged) o->Faces[f].tag2 = 1;
        SELECTED_TEMP_NODE = r.node;
        const Pixels px = Frame();
        int changed = 0, outside = 0, yellow = 0, blue = 0, square = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                const unsigned char *p = px.at(x, y), *q = base.at(x, y);
                const bool inSquare = x >= sx0 && x <= sx1 && y >= sy0 && y <= sy1;
                square += inSquare;
                const bool diff = std::abs(p[0] - q[0]) > 2 || std::abs(p[1] - q[1]) > 2 || std::abs(p[2] - q[2]) > 2;
                if (!diff) continue;
                changed++;
                outside += x < (int)x0 - 1 || x > (int)x1 + 1 || y < (int)y0 - 1 || y > (int)y1 + 1;
                // Blended over the grey: 0.6 of yellow, 0.3 of (0, 0.4, 1).
                yellow += std::abs(p[0] - (153 + q[0] * 4 / 10)) <= 3 && std::abs(p[1] - (153 + q[1] * 4 / 10)) <= 3 &&
                          std::abs(p[2] - q[2] * 4 / 10) <= 3;
                blue += std::abs(p[0] - q[0] * 7 / 10) <= 3 && std::abs(p[1] - (31 + q[1] * 7 / 10)) <= 3 &&
                        std::abs(p[2] - (77 + q[2] * 7 / 10)) <= 3;
            }
        EXPECT_EQ(outside, 0);
        if (r.yellow) {
            // One triangle of the front square: about half of it, every changed pixel yellower.
            EXPECT_GT(changed, square * 4 / 10);
            EXPECT_LT(changed, square * 6 / 10);
            EXPECT_GE(yellow, changed * 95 / 100);
        } else if (r.blue) {
            EXPECT_GE(changed, square);
            EXPECT_GE(blue, changed * 95 / 100);
        } else {
            EXPECT_EQ(changed, 0);
        }
    }
    SELECTED_TEMP_NODE = -1;
    Scene.NbNodes[0] = 0;
    Scene.CurrentWorldObject = -1;
}

// A posed object's tagged faces are drawn at their world positions, whatever world matrix is
// loaded, with the culling of posed skins (the faces whose winding turns away from the eye: here
// the cube's back).
TEST_F(ViewFrame, SelectedFacesOfAPosedObjectAtTheirWorldPositions) {
    CObject3D* o = Box(vmake(1.5f, 0, 0));
    o->Calculate();  // the pose: the cube at x = 1.5
    o->Coo = vmake(-40, 0, 0);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = o->Faces[f].Norm.z < -0.9f;
    World(o);
    EXPECT_TRUE(Render.BEGIN());
    Render.SetParams(9, SURFACE_WINDOW);
    Render.SetViewport(0, 0, W, H);
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    Render.SetProjection(W, H);
    Render.LoadViewMatrix(MVIEW);
    Render.SetParams(1, 1);
    CMatrix far;
    far.Id();
    far.Translation(-40, 0, 0);
    Render.LoadWorldMatrix(far);
    drawSelectedFacesTree(o);
    Render.Flush();
    const Pixels px{gltest_read_rgba(0, 0, W, H)};
    Render.END();
    const CVector2 a = Render.Project2D(vmake(0.5f, -1, -1)), b = Render.Project2D(vmake(2.5f, 1, -1));
    int inside = 0, wrong = 0, square = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned char* p = px.at(x, y);
            const bool in = x > std::min(a.x, b.x) + 1 && x < std::max(a.x, b.x) - 1 && y > std::min(a.y, b.y) + 1 &&
                            y < std::max(a.y, b.y) - 1;
            const bool out = x < std::min(a.x, b.x) - 1 || x > std::max(a.x, b.x) + 1 || y < std::min(a.y, b.y) - 1 ||
                             y > std::max(a.y, b.y) + 1;
            const bool tinted = std::abs(p[0] - 153) <= 3 && std::abs(p[1] - 153) <= 3 && p[2] <= 3;
            square += in;
            inside += in && tinted;
            wrong += out && (p[0] | p[1] | p[2]) != 0;
        }
    EXPECT_GT(square, 1000);
    EXPECT_EQ(inside, square);
    EXPECT_EQ(wrong, 0);
}

TEST_F(ViewFrame, KindsAndFilters) {
    const struct {
        const char* name;
        int kind, filterVoid, filterFull;
        bool nanPosition, drawn;
    } cases[] = {
        {"kind 0", 0, 1, 1, false, true},
        {"kind 3 is never drawn", 3, 1, 1, false, false},
        {"kind 1 hidden by the void filter", 1, 0, 1, false, false},
        {"kind 0 hidden by the void filter", 0, 0, 1, false, false},
        {"kind 2 kept by the full filter", 2, 0, 1, false, true},
        {"kind 2 hidden by the full filter", 2, 1, 0, false, false},
        {"position not a number", 0, 1, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        World(Box(c.nanPosition ? vmake(NAN, 0, 0) : vmake(0, 0, 0), c.kind));
        FILTER_VOID = c.filterVoid;
        FILTER_FULL = c.filterFull;
        const Pixels px = Frame();
        // Another kind than 0 is drawn with the other culling: its inner faces show.
        EXPECT_EQ(px.lit(W / 2, H / 2), c.drawn);
    }
}

TEST_F(ViewFrame, AddedObjectsPreparedWhenTheirCountChanges) {
    for (int k = 0; k < 4; k++) Added(Box(vmake(50, 0, 0)));
    Added(Box(vmake(50, 0, 0), 0, "NAVADD3"));
    Added(Box(vmake(50, 0, 0), 0, "NAVADD3"));  // a second one of that name is not taken
    const int tag = Added(Box(vmake(50, 0, 0), 0, "TAG"));
    Scene.AddedObjects[tag]->Faces[0].nT = 5;
    Frame();
    EXPECT_EQ(AddedNavMesh[3], 4);
    EXPECT_EQ(AddedNavMesh[0], -1);
    EXPECT_EQ(Scene.AddedObjects[tag]->Faces[0].nT, 1023);
    EXPECT_EQ(Scene.AddedObjects[tag]->Faces[3].nT2, 1023);
    // Not again while the count stays; again after it changes.
    Scene.AddedObjects[tag]->Faces[0].nT = 5;
    Frame();
    EXPECT_EQ(Scene.AddedObjects[tag]->Faces[0].nT, 5);
    Added(Box(vmake(50, 0, 0)));
    Frame();
    EXPECT_EQ(Scene.AddedObjects[tag]->Faces[0].nT, 1023);
}

TEST_F(ViewFrame, DistanceSortFarthestSideFirst) {
    World(Box(vmake(0, 0, 0)));   // distance 10
    World(Box(vmake(0, 0, -20)));  // 30
    World(Box(vmake(0, 0, 5)));   // 5
    for (int i = 0; i < 3; i++) Scene.WorldObjects[i]->Radius = Scene.WorldObjects[i]->CalculateRadius();
    Scene.WorldObjects[2]->Radius = NAN;  // its key counts as 0
    EditingViewPrepare();
    EXPECT_EQ(values[0].index, 1);
    EXPECT_EQ(values[1].index, 0);
    EXPECT_EQ(values[2].index, 2);
    EXPECT_EQ(values[2].key, 0.0f);
    EXPECT_NEAR(values[0].key, 30 + std::sqrt(3.0f), 1e-3);
}

// The hover object is picked again on one frame in four and kept on the three between.
TEST_F(ViewFrame, HoverPickedOnEveryFourthFrame) {
    World(Box(vmake(0, 0, 0)));
    Scene.WorldObjects[0]->Radius = Scene.WorldObjects[0]->CalculateRadius();
    int picked = 0, kept = 0;
    for (int f = 0; f < 8; f++) {
        TMPSELWO = 77;
        Frame();
        if (TMPSELWO == 0) picked++;
        if (TMPSELWO == 77) kept++;
    }
    EXPECT_EQ(picked, 2);
    EXPECT_EQ(kept, 6);
}

// Return in added mode runs the virtual-object command, not with a shift or control key held.
TEST_F(ViewFrame, ReturnShortcut) {
    static int sent = 0;
    void (*saved)(int, int, int, int) = SendMessage;
    SendMessage = [](int a, int b, int id, int) {
        if (a == 0 && b == 666 && id == 16782) sent++;
    };
    Added(Box(vmake(50, 0, 0)));
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = 0;
    const struct {
        const char* name;
        int held;
        int sent;
    } cases[] = {{"Return alone", 0, 1}, {"with left shift", 329, 0}, {"with right control", 333, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sent = 0;
        std::fill(TabKeys, TabKeys + 512, 0);
        TabKeys[13] = 1;
        if (c.held) TabKeys[c.held] = 1;
        Frame();
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(TabKeys[13], c.sent ? 0 : 1);
    }
    std::fill(TabKeys, TabKeys + 512, 0);
    SendMessage = saved;
}

}  // namespace

namespace {

// Lines the device drew for the scene's links, in vertices (two a line).
int LinkVertices() {
    EXPECT_TRUE(Render.BEGIN());
    Render.SetViewport(0, 0, W, H);
    Render.SetProjection(W, H);
    Render.LoadViewMatrix(MVIEW);
    Render.LoadWorldMatrixId();
    Render.UpdateLines();
    const int before = Render.Counters[0];
    DrawLinks();
    Render.UpdateLines();
    const int drawn = Render.Counters[0] - before;
    Render.END();
    return drawn;
}

// Each pair of a world link: 16 x 3 + 8 x 16 x 2 tube and dome lines and two circles of 16
// screen lines; each attachment of an added link: a circle and one line.
TEST_F(ViewFrame, LinkGizmoLines) {
    const struct {
        const char* name;
        int worldLink, children, renderMode;
        int lines;
    } cases[] = {
        {"world link, one pair", 1, 1, 0, 16 * 3 + 8 * 16 * 2 + 32},
        {"world link, two pairs", 1, 2, 0, 2 * (16 * 3 + 8 * 16 * 2 + 32)},
        {"added link, two attachments", 0, 2, 0, 2 * (16 + 1)},
        {"rendered view: none", 1, 1, 1, 0},
        {"no further object", 1, 0, 0, 0},
    };
    for (int k = 0; k < 3; k++) {
        World(Box(vmake(3.0f * k - 3, 0, 0)));
        Added(Box(vmake(3.0f * k - 3, 3, 0)));
    }
    for (int k = 0; k < 3; k++) Scene.WorldObjects[k]->BoundingRadius = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRecord& link = Scene.Links[0];
        link.Parent = 0;
        link.NbChildren = (int16_t)c.children;
        link.WorldLink = c.worldLink;
        for (int k = 0; k < LINK_CHILDREN; k++) {
            link.Children[k] = (int16_t)(k + 1);
            link.Offsets[k] = vmake(0, 1, 0);
        }
        Scene.NbLinks = 1;
        Scene.RenderMode = c.renderMode;
        EXPECT_EQ(LinkVertices(), 2 * c.lines);
    }
    Scene.NbLinks = 0;
    Scene.RenderMode = 0;
}

}  // namespace

namespace {

TEST_F(ViewFrame, ScreenTexts) {
    const struct {
        float blink;
        const char* text;
    } indicator[] = {{-1, nullptr}, {0, "PLAY"}, {24.9f, "PLAY"}, {25, "PLAY>"}, {50, "PLAY>>"}, {75, "PLAY>>>"}, {1e9f, "PLAY>>>"}};
    for (const auto& c : indicator) {
        SCOPED_TRACE(c.blink);
        const char* t = PlayIndicatorText(c.blink);
        if (!c.text) {
            EXPECT_EQ(t, nullptr);
        } else {
            EXPECT_STREQ(t, c.text);
        }
    }
    const int keptStrip = SIZE_TRENDER_Y, keptShow = TOGGLE_SHOWTEXTURES;
    SIZE_TRENDER_Y = 160;
    TOGGLE_SHOWTEXTURES = 0;
    EXPECT_EQ(TooltipMessageY(H), H - 25);
    TOGGLE_SHOWTEXTURES = 1;
    EXPECT_EQ(TooltipMessageY(H), H - 160 - 25);
    SIZE_TRENDER_Y = keptStrip;
    TOGGLE_SHOWTEXTURES = keptShow;
}

// The artist-mesh stroke: one line a point, open; nothing while frames are rendered out.
TEST_F(ViewFrame, ArtistMeshStroke) {
    const struct {
        const char* name;
        int points, state, renderingOut, lines;
    } cases[] = {
        {"three points", 3, 2, 0, 3},
        {"one point: a zero-length line", 1, 2, 0, 1},
        {"tool armed, not drawing", 3, 1, 0, 0},
        {"rendering frames out", 3, 2, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shape_artistmesh.Free();
        for (int k = 0; k < c.points; k++) *shape_artistmesh.InsertLast() = ArtistPoint{100 + 10 * k, 100};
        TOGGLE_ARTIST_MESH = c.state;
        SAVE_ANIM_DIRECTX_RENDERING = c.renderingOut;
        EXPECT_TRUE(Render.BEGIN());
        Render.UpdateLines();
        const int before = Render.Counters[0];
        DrawViewTexts(true);
        Render.UpdateLines();
        EXPECT_EQ(Render.Counters[0] - before, 2 * c.lines);
        Render.END();
    }
    shape_artistmesh.Free();
    TOGGLE_ARTIST_MESH = 0;
    SAVE_ANIM_DIRECTX_RENDERING = 0;
}

}  // namespace

namespace {

// Lines the metaball phase drew, in vertices.
int MetaballVertices() {
    EXPECT_TRUE(Render.BEGIN());
    Render.SetViewport(0, 0, W, H);
    Render.SetProjection(W, H);
    Render.LoadViewMatrix(MVIEW);
    Render.UpdateLines();
    const int before = Render.Counters[0];
    MetaballPreview();
    Render.UpdateLines();
    const int drawn = Render.Counters[0] - before;
    Render.END();
    return drawn;
}

TEST_F(ViewFrame, MetaballPreview) {
    const struct {
        const char* name;
        std::vector<int> kinds;
        int linkKind;  // a link from object 0 to object 1 when not 0 (2: a link of added objects)
        int balls, tubes, subtractTube;
    } cases[] = {
        {"no metaball object", {0, 1}, 0, 0, 0, 0},
        {"one adding ball", {666, 0}, 0, 1, 0, 0},
        {"adding and subtracting balls", {666, 667}, 0, 2, 0, 0},
        {"linked objects take part as a tube only", {666, 666}, 1, 0, 1, 0},
        {"a negative link subtracts its tube", {666, 0}, -1, 0, 1, 1},
        {"a link of added objects adds no tube", {666, 666}, 2, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (size_t k = 0; k < c.kinds.size(); k++) World(Box(vmake(2.0f * (float)k, 0, 0), c.kinds[k]));
        Scene.NbLinks = 0;
        if (c.linkKind) {
            LinkRecord& link = Scene.Links[0];
            link.Parent = 0;
            link.Children[0] = 1;
            link.NbChildren = 1;
            link.WorldLink = c.linkKind == 2 ? 0 : c.linkKind;
            Scene.NbLinks = 1;
        }
        METABALLS.nBalls = METABALLS.nTubes = 0;
        CALC_METABALLS = 1;
        const int vertices = MetaballVertices();
        EXPECT_EQ(CALC_METABALLS, 0);
        EXPECT_EQ(METABALLS.nBalls, c.balls);
        EXPECT_EQ(METABALLS.nTubes, c.tubes);
        if (c.tubes) {
            EXPECT_EQ(METABALLS.Tubes[0].Subtract, c.subtractTube);
        }
        const bool any = c.balls + c.tubes > 0;
        EXPECT_EQ(vertices, any ? 6 * METABALLS.Object.nFaces : 0);
        if (any && !c.subtractTube) {
            EXPECT_GT(METABALLS.Object.nFaces, 0);
        }
        // Not rebuilt while the flag stays down, even after a move.
        if (c.balls > 0) {
            const CVector centre = METABALLS.Balls[0].Centre;
            Scene.WorldObjects[0]->Coo = vmake(9, 9, 9);
            MetaballVertices();
            EXPECT_EQ(METABALLS.Balls[0].Centre.x, centre.x);
        }
    }
    Scene.NbLinks = 0;
}

}  // namespace

namespace {

bool Logged(const std::string& line) {
    const std::vector<std::string> log = StandInLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

int LoggedCount(const std::string& name) {
    int n = 0;
    for (const std::string& line : StandInLog()) n += line.compare(0, name.size(), name) == 0;
    return n;
}

// Two morph keys on o: key 0 its own positions and normals, key 1 the same moved by d.
void MorphKeys(CObject3D* o, CVector d) {
    for (int k = 0; k < 2; k++) {
        float* key = new float[6 * (size_t)o->nVertices];
        for (int v = 0; v < o->nVertices; v++) {
            const CVertex& x = o->Vertices[v];
            const float e[6] = {x.Stok.x + k * d.x, x.Stok.y + k * d.y, x.Stok.z + k * d.z, x.Norm.x, x.Norm.y, x.Norm.z};
            std::memcpy(key + 6 * (size_t)v, e, sizeof e);
        }
        o->Keys[k] = key;
    }
    o->nKeys = 2;
}

// A cube of side s, as small as the marker tests need.
CObject3D* SmallBox(CVector p, float s, const char* name) {
    CObject3D* o = memoryscene::Box(p, 0, name);
    o->Free();
    o->Cube(s, s, s);
    o->Coo = p;  // Free resets the object
    o->Status5 = 1;
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    return o;
}

// The marker names and what they decide: the icon, hiding in the rendered view, the bounding box.
TEST_F(ViewFrame, MarkerNameRules) {
    const struct {
        const char* name;
        MarkerName kind;
        bool hidden, box;
    } cases[] = {
        {"TAG", MARKER_TAG, true, false},
        {"TAG ", MARKER_NONE, false, true},
        {"TAGX", MARKER_NONE, false, true},
        {"PLAYER", MARKER_PLAYER, false, true},
        {"PLAYER 2", MARKER_NONE, false, true},
        {"CAMERA", MARKER_CAMERA, true, false},
        {"CAMERA front", MARKER_CAMERA, true, false},
        {"CAMERA1", MARKER_NONE, false, true},
        {"CAMERAS", MARKER_NONE, false, true},
        {"BOT", MARKER_BOT, true, false},
        {"BOT guard", MARKER_BOT, true, false},
        {"BOTTLE", MARKER_NONE, false, true},
        {"bot", MARKER_NONE, false, true},
        {"", MARKER_NONE, false, true},
    };
    Added(Box(vmake(0, 0, 0)));
    Scene.RenderMode = 1;
    TOGGLE_ADDED = 1;
    TOGGLE_INFOS_USER_FRIENDLY = 1;
    Scene.CurrentWorldObject = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CObject3D* o = Scene.AddedObjects[0];
        std::snprintf(o->Name, sizeof o->Name, "%s", c.name);
        EXPECT_EQ(MarkerObjectName(o), c.kind);
        Scene.AddedVisible[0] = 1;
        EXPECT_TRUE(Render.BEGIN());
        RenderedViewPasses(true);
        Render.END();
        EXPECT_EQ(Scene.AddedVisible[0] == 0, c.hidden);
        o->Rare->BoxMinMax[0] = 12345.0f;
        SelectionAxes();
        EXPECT_EQ(o->Rare->BoxMinMax[0] != 12345.0f, c.box);  // the box marks store the bounds
    }
    // A name filling its field without a terminator is read no further than the field.
    CObject3D* o = Scene.AddedObjects[0];
    std::memset(o->Name, 'T', sizeof o->Name);
    EXPECT_EQ(MarkerObjectName(o), MARKER_NONE);
    EXPECT_EQ(MarkerObjectName(nullptr), MARKER_NONE);
    Scene.RenderMode = 0;
}

// One object's own drawing alone, into a black view.
Pixels DrawnAlone(void (*draw)(int), int index) {
    UpdateSceneVertexBuffers();
    EXPECT_TRUE(Render.BEGIN());
    Render.SetParams(9, SURFACE_WINDOW);
    Render.SetViewport(0, 0, W, H);
    Render.SetParams(1, 1);
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    Render.SetProjection(W, H);
    Render.LoadViewMatrix(MVIEW);
    draw(index);
    Render.Flush();
    Pixels p{gltest_read_rgba(0, 0, W, H)};
    Render.END();
    return p;
}

// The layer filter, the shown switches and the kinds the filter lets through, for world and added
// objects alike (added objects of no kind pass a hidden layer; their shown switch counts only in
// the rendered view).
TEST_F(ViewFrame, ObjectDrawingLayersAndShownSwitches) {
    const struct {
        const char* name;
        bool added;
        int layer, kind, mask, shown, renderMode;
        bool drawn;
    } rows[] = {
        {"world, layer 2 under mask 11", false, 2, 0, 11, 1, 0, false},
        {"world, layer 2 under mask 15", false, 2, 0, 15, 1, 0, true},
        {"world metaball (add) on the hidden layer", false, 2, 666, 11, 1, 0, true},
        {"world metaball (subtract) on the hidden layer", false, 2, 667, 11, 1, 0, true},
        {"world, layer 7 under mask 0", false, 7, 0, 0, 1, 0, true},
        {"world, not shown", false, 0, 0, 15, 0, 0, false},
        {"added, layer 3 under mask 7", true, 3, 0, 7, 1, 0, false},
        {"added metaball kind on the hidden layer", true, 3, 666, 7, 1, 0, false},
        {"added, layer 7 under mask 0", true, 7, 0, 0, 1, 0, true},
        {"added, not shown, editing view", true, 0, 0, 15, 0, 0, true},
        {"added, not shown, rendered view", true, 0, 0, 15, 0, 1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        CObject3D* o = Box(vmake(0, 0, 0), r.kind);
        o->SceneGroup = r.layer;
        const int i = r.added ? Added(o) : World(o);
        Scene.SceneId = 1;
        Scene.GroupMasks[1] = r.mask;
        (r.added ? Scene.AddedVisible : Scene.WorldVisible)[i] = (unsigned char)r.shown;
        Scene.RenderMode = r.renderMode;
        const Pixels px = DrawnAlone(r.added ? do_aff_woadded : do_aff_wo, i);
        EXPECT_EQ(px.lit(W / 2, H / 2), r.drawn);
        Scene.WorldVisible[i] = Scene.AddedVisible[i] = 1;
        Scene.RenderMode = 0;
        Scene.GroupMasks[1] = 15;
        Scene.SceneId = 0;
    }
}

// Blue squares on the selected object's selected vertices in front of the camera, magenta on the
// second object's; an added object's only in added-object mode; none behind the camera. (The
// squares are read from the quad batch, which the device draws at the next state change.)
TEST_F(ViewFrame, ObjectDrawingVertexMarkers) {
    const struct {
        const char* name;
        bool added, second, addedMode;
        CVector position;
        int blue, magenta;  // squares expected
    } rows[] = {
        {"selected added object, added mode", true, false, true, vmake(0, 0, 0), 1, 0},
        {"second added object", true, true, true, vmake(0, 0, 0), 0, 1},
        {"selected added object, world mode", true, false, false, vmake(0, 0, 0), 0, 0},
        {"the vertex behind the camera", true, false, true, vmake(0, 0, 10.5f), 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        CObject3D* o = Box(r.position);
        // One corner marked: (1, 1, 1) from the centre.
        int marked = -1;
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Stok;
            o->Vertices[v].tag2 = 0;
            if (p.x > 0.5f && p.y > 0.5f && p.z > 0.5f) {
                o->Vertices[v].tag2 = 1;
                marked = v;
            }
        }
        ASSERT_GE(marked, 0);
        const int i = r.added ? Added(o) : World(o);
        TOGGLE_ADDED = r.addedMode;
        Scene.CurrentWorldObject = r.second ? 5 : i;
        Scene.PreviousWorldObject = r.second ? i : -1;
        Scene.VertexSelection = 1;
        o->Calculate();
        // Without the object's buffer: nothing drawn after the squares, which stay queued.
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection(W, H);
        Render.LoadViewMatrix(MVIEW);
        Render.Flush();
        (r.added ? do_aff_woadded : do_aff_wo)(i);
        // The queued squares, H / 180 pixels wide, centred on the corner's projection.
        const WindowPoint c = ProjectToWindow(Render, vadd(r.position, vmake(1, 1, 1)));
        int blue = 0, magenta = 0;
        for (int k = 0; k < Render.QuadCount; k++) {
            const float* q = Render.QuadBatch.Positions + 12 * k;
            const float* rgb = Render.QuadBatch.Colors + 16 * k;
            EXPECT_NEAR(q[3] - q[0], H / 180.0f, 1e-3f);
            EXPECT_NEAR((q[0] + q[3]) / 2 + Render.Viewport.m[3][0], c.x, 0.01f);
            blue += rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 1;
            magenta += rgb[0] == 1 && rgb[1] == 0 && rgb[2] == 1;
        }
        Render.Flush();
        Render.END();
        Scene.VertexSelection = 0;
        TOGGLE_ADDED = 0;
        EXPECT_EQ(blue, r.blue);
        EXPECT_EQ(magenta, r.magenta);
    }
}

// The selected world object's selected vertex shows its blue square in the drawn frame, over
// the cube's own pixels at the corner's projection.
TEST_F(ViewFrame, ObjectDrawingWorldVertexMarkerSeen) {
    xMouse = yMouse = 5;
    CObject3D* o = Box(vmake(0, 0, 0));
    for (int v = 0; v < o->nVertices; v++) {
        const CVector& p = o->Vertices[v].Stok;
        o->Vertices[v].tag2 = p.x > 0.5f && p.y > 0.5f && p.z > 0.5f;
    }
    Scene.CurrentWorldObject = World(o);
    // The plain white marker texture the editor makes at start-up.
    static unsigned char marker[8 * 8 * 4];
    std::memset(marker, 255, sizeof marker);
    Render.CreateTexture(1023, 8, marker, 8, 0);
    CARTOONTAG = 0;
    Frame();
    const Pixels plain = Frame();
    Scene.VertexSelection = 1;
    const Pixels px = Frame();
    Scene.VertexSelection = 0;
    CARTOONTAG = 1;
    const WindowPoint c = ProjectToWindow(Render, vmake(1, 1, 1));
    int blue = 0, before = 0;
    for (int y = (int)c.y - 2; y <= (int)c.y + 2; y++)
        for (int x = (int)c.x - 2; x <= (int)c.x + 2; x++) {
            const unsigned char* p = px.at(x, y);
            const unsigned char* q = plain.at(x, y);
            blue += p[2] > 200 && p[0] < 60 && p[1] < 60;
            before += q[2] > 200 && q[0] < 60 && q[1] < 60;
        }
    EXPECT_GT(blue, 4);
    EXPECT_EQ(before, 0);
    Scene.CurrentWorldObject = -1;
}

// The bone nodes of the selected mesh: with the mouse over none of 30 the hovered node is -1 and
// the last one found stays highlighted; over one, that one (the nearest when two overlap).
TEST_F(ViewFrame, ObjectDrawingHoveredBoneNode) {
    CTree* tree = BoneChain(30);
    const int i = World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = i;
    for (int k = 0; k < 30; k++) {
        CNode* n = tree->Node(k);
        n->Pivot = vmake(-3.0f + 0.2f * (float)k, 2.5f, 0);  // a row above the cube
        Scene.Nodes[i][k] = n;
    }
    Scene.NbNodes[i] = 30;
    struct Row {
        const char* name;
        int mouseOver;  // node under the mouse, -1 none
        int overlapping;  // a second node moved onto it, nearer the eye, -1 none
        int temp, blue;
    } rows[] = {
        {"mouse over none", -1, -1, -1, 7},
        {"over node 12", 12, -1, 12, 12},
        {"over node 12 with node 20 in front of it", 12, 20, 20, 20},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SELECTIONNODE_TEMP = 3;
        SELECTIONNODE_TEMP_BLUE = 7;
        // Nearer on the same line of sight.
        if (r.overlapping >= 0)
            tree->Node(r.overlapping)->Pivot = vadd(Camera, vscale(vsub(tree->Node(r.mouseOver)->Pivot, Camera), 0.8f));
        const CVector2 m = Render.Project2D(r.mouseOver >= 0 ? tree->Node(r.mouseOver)->Pivot : vmake(0, -3, 0));
        xMouse = (int)m.x;
        yMouse = (int)m.y;
        DrawnAlone(do_aff_wo, i);
        EXPECT_EQ(SELECTIONNODE_TEMP, r.temp);
        EXPECT_EQ(SELECTIONNODE_TEMP_BLUE, r.blue);
    }
    Scene.NbNodes[i] = 0;
    for (int k = 0; k < 30; k++) Scene.Nodes[i][k] = nullptr;
    FreeTree(tree);
    SELECTIONNODE_TEMP = SELECTIONNODE_TEMP_BLUE = -1;
}

// The bone-coloured edges: a face's colour from its three vertices' first bones, 6 vertices a
// face in edge order at the local positions.
TEST(ObjectDrawing, BoneEdgeBuffer) {
    EXPECT_EQ(BoneEdgeColour(23, 24, 25), nodescolors[0]);  // 72 / 3 = 24, mod 24
    EXPECT_EQ(BoneEdgeColour(0, 0, 2), nodescolors[0]);     // integer division
    EXPECT_EQ(BoneEdgeColour(3, 3, 5), nodescolors[3]);
    EXPECT_EQ(BoneEdgeColour(65535, 65535, 65535), nodescolors[65535 % 24]);
    EXPECT_FLOAT_EQ(nodescolors[23][2], 0.8f);
    EXPECT_EQ(MakeBoneEdges(nullptr), nullptr);
}

// The cartoon glow and the translucent overlay of a selected cube, by role and switch: the glow
// rings the silhouette (through the first halo effect for the selected object, the second for
// the second object), the overlay brightens the cube (0.65 of its shade added for the selected
// object, 0.3 for the second only); neither with a shape selection in progress, and only the
// overlay with the glow switched off.
TEST_F(ViewFrame, SelectionGlowAndOverlayByRole) {
    const struct {
        const char* name;
        int current, previous, cartoon, shape;
        bool ring;
        float gain;  // the cube's brightness over the unselected cube's
    } rows[] = {
        {"selected", 0, -1, 1, -1, true, 1.65f},
        {"selected, glow off", 0, -1, 0, -1, false, 1.65f},
        {"selected and second", 0, 0, 1, -1, true, 1.65f},
        {"second only", 5, 0, 1, -1, true, 1.3f},
        {"shape selection in progress", 0, -1, 1, 1, false, 1.0f},
        {"not selected", -1, -1, 1, -1, false, 1.0f},
    };
    xMouse = yMouse = 5;  // no hover outline
    // The grid off: with it the selected object's axes are drawn too, the x arrow across the
    // ring's pixel (once the editor's arrow is made, as its start and the gizmo tests make it).
    const int grid = TOGGLE_GRID;
    TOGGLE_GRID = 0;
    World(Box(vmake(0, 0, 0)));
    float x0, x1, y0, y1;
    ProjectedBox(vmake(0, 0, 0), &x0, &x1, &y0, &y1);
    Frame();  // the tint of the glow, for the next frames
    const Pixels plain = Frame();
    // A dim face: the added overlay must not saturate it.
    int sx = W / 2, sy = H / 2, darkest = 999;
    for (int x = (int)x0 + 3; x < (int)x1 - 3; x += 4) {
        const unsigned char* p = plain.at(x, (int)(y0 + 3));
        if (p[0] > 20 && p[0] < darkest) darkest = p[0], sx = x, sy = (int)(y0 + 3);
    }
    ASSERT_LT(darkest, 140);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Scene.CurrentWorldObject = r.current;
        Scene.PreviousWorldObject = r.previous;
        CARTOONTAG = (unsigned char)r.cartoon;
        SELECTSHAPE = r.shape;
        const Pixels px = Frame();
        const int xr = (int)std::ceil(x1);
        EXPECT_EQ(px.lit(xr, H / 2), r.ring);
        EXPECT_FALSE(px.lit(xr + 40, H / 2));
        const float gain = (float)px.at(sx, sy)[0] / (float)plain.at(sx, sy)[0];
        EXPECT_NEAR(gain, r.gain, 0.08f);
    }
    CARTOONTAG = 1;
    SELECTSHAPE = -1;
    TOGGLE_GRID = grid;
    Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
}

// Texture numbers that a file may hold outside the table (0 to 447, negative or far beyond) draw
// their faces untextured; the rest of the object is drawn as ever.
TEST_F(ViewFrame, ObjectDrawingTextureNumbersOutsideTheTable) {
    for (const int n : {-3, 448, 5000, 32767}) {
        SCOPED_TRACE(n);
        TearDown();
        SetUp();
        CObject3D* o = Box(vmake(0, 0, 0));
        for (int f = 0; f < o->nFaces; f++)
            if (o->Faces[f].Norm.z > 0.9f) o->Faces[f].nT = (short)n;
        const int i = World(o);
        const Pixels px = DrawnAlone(do_aff_wo, i);
        EXPECT_TRUE(px.lit(W / 2, H / 2));
    }
}

// The mapping editor's faces: the triangles wound as the face with a positive orientation and
// the other way otherwise (0 included); the culling that is in force shows one winding.
TEST_F(ViewFrame, MappingFacesWindingByOrientation) {
    CObject3D* o = Box(vmake(0, 0, 0));
    World(o);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = o->Faces[f].Norm.z > 0.9f;
    const struct {
        float orientation;
        bool seen;
    } rows[] = {{1.0f, true}, {-1.0f, false}, {0.0f, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.orientation);
        static float orientation;
        orientation = r.orientation;
        const Pixels px = DrawnAlone(
            [](int) {
                Render.LoadWorldMatrixId();
                Render.SetParams(4, 5);
                drawSelectedFaces4(Scene.WorldObjects[0], orientation);
            },
            0);
        const unsigned char* p = px.at(W / 2 + 20, H / 2 - 20);
        EXPECT_EQ(p[0] > 40, r.seen) << (int)p[0];
        EXPECT_LT(p[2], 10);  // yellow only
    }
}

struct ViewPhases : ViewFrame {
    void SetUp() override {
        ViewFrame::SetUp();
        MAIN_INIT_SCENE_TEXTURES();
        TOGGLE_INFOS_USER_FRIENDLY = 1;
        TOGGLE_AMPOULES = 0;
        SelectedLight = -1;
        Render.NumberOfLights = 0;
        ClearStandInLog();
    }
    void TearDown() override {
        Render.NumberOfLights = 0;
        ANIM = 0;
        ViewFrame::TearDown();
    }
    // An empty scene again, on the same context (the GUI textures are slow to make).
    static void Fresh() {
        Clear();
        prevsceneadded = 0;
        ANIM = 0;
        Render.NumberOfLights = 0;
        TOGGLE_INFOS_USER_FRIENDLY = 1;
        Scene.CurrentWorldObject = -1;
        ClearStandInLog();
    }
    // Pixels in the box [x0, x1) x [y0, y1) whose red stands above green and blue.
    static int Reddish(const Pixels& px, float x0, float x1, float y0, float y1) {
        int n = 0;
        for (int y = std::max(0, (int)y0); y < std::min(H, (int)y1); y++)
            for (int x = std::max(0, (int)x0); x < std::min(W, (int)x1); x++) {
                const unsigned char* p = px.at(x, y);
                n += p[0] > p[1] + 20 && p[0] > p[2] + 20;
            }
        return n;
    }
};

// A "TAG" object shows its icon standing on its projected point: not behind a wall, not behind
// the camera, not while playing, not in the glow pass; its drawable mark is set all the same.
TEST_F(ViewPhases, TagIcon) {
    const struct {
        const char* name;
        CVector at;
        bool wall, primary;
        int anim;
        bool icon;
    } cases[] = {
        {"in front", vmake(0, 0, 0), false, true, 0, true},
        {"behind a wall", vmake(0, 0, 0), true, true, 0, false},
        {"behind the camera", vmake(0, 0, 20), false, true, 0, false},
        {"while playing", vmake(0, 0, 0), false, true, 1, false},
        {"glow pass", vmake(0, 0, 0), false, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const int i = Added(SmallBox(c.at, 0.05f, "TAG"));
        if (c.wall) {
            CObject3D* wall = Box(vmake(0, 0, 5));
            wall->Free();
            wall->Cube(20, 20, 0.2f);
            for (int f = 0; f < wall->nFaces; f++) wall->Faces[f].nT = (short)white;
            World(wall);
        }
        ANIM = c.anim;
        Frame(c.primary);
        const Pixels px = Frame(c.primary);
        const WindowPoint s = ProjectToWindow(Render, c.at);
        const int red = s.front ? Reddish(px, s.x - 30, s.x + 30, s.y - 70, s.y - 10) : 0;
        EXPECT_EQ(red > 100, c.icon) << red;
        if (!c.anim && c.primary) {
            EXPECT_EQ(Scene.AddedVisible[i], 1);
        }
        // Nothing red outside the icon's square.
        EXPECT_EQ(Reddish(px, 0, W, 0, s.front ? s.y - 90 : H), 0);
    }
}

// Render lights: a glow at the projected position; range circles at F / (z x attenuation)
// pixels, none for attenuation 0 or in the rendered view; nothing for a light behind the camera.
TEST_F(ViewPhases, LightGlowAndRangeCircles) {
    const struct {
        const char* name;
        CVector at;
        float attenuation;
        int renderMode;
        bool glow, circle;
    } cases[] = {
        {"in front", vmake(0, 0, 0), 0.5f, 0, true, true},
        {"attenuation 0: no circles", vmake(0, 0, 0), 0.0f, 0, true, false},
        {"rendered view: no circles", vmake(0, 0, 0), 0.5f, 1, true, false},
        {"behind the camera", vmake(0, 0, 20), 0.5f, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        TOGGLE_INFOS_USER_FRIENDLY = 0;  // the bulb icon would cover the glow's centre
        World(SmallBox(vmake(50, 0, 0), 0.1f, "far"));  // a scene that is drawn, out of view
        Scene.RenderMode = c.renderMode;
        Render.NumberOfLights = 1;
        Render.Lights[0].Position = c.at;
        Render.Lights[0].Attenuation = c.attenuation;
        const Pixels px = Frame();
        const WindowPoint s = ProjectToWindow(Render, c.at);
        const int cx = (int)s.x, cy = (int)s.y;
        EXPECT_EQ(s.front && px.lit(cx, cy), c.glow);
        if (!s.front) continue;
        const float radius = Render.Focal / (s.viewZ * 0.5f);
        bool ring = false;
        for (int x = (int)radius - 3; x <= (int)radius + 3; x++) ring = ring || px.lit(cx + x, cy);
        EXPECT_EQ(ring, c.circle) << radius;
        // Between the glow and the inner circle: dark.
        EXPECT_FALSE(px.lit(cx + (int)(0.6f * radius), cy));
    }
    Scene.RenderMode = 0;
}

// The fog layers of a playing scene: each a white layer of 0.15 opacity over the whole view, so n
// of them over black leave 1 - 0.85^n of white; none while editing, in a frame that is not the main
// view, or for no layer.
TEST_F(ViewPhases, FogLayers) {
    const struct {
        const char* name;
        int layers, anim;
        bool primary;
        int drawn;
    } cases[] = {
        {"three layers", 3, 1, true, 3},
        {"one layer", 1, 1, true, 1},
        {"no layer", 0, 1, true, 0},
        {"editing", 3, 0, true, 0},
        {"render to texture", 3, 1, false, 0},
    };
    FOG_set = 1;
    FOG_zfar1 = 100;
    FOG_zfar2 = 400;
    FOG_nt = 1023;  // plain white
    Look(vmake(0, 0, -10), vmake(0, 0, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BROUILLARD_NB = c.layers;
        ANIM = c.anim;
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, 13);
        Render.SetViewport(0, 0, W, H);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.SetProjection(W, H);
        LateSceneEffects(c.primary);
        Render.Flush();
        Pixels px{gltest_read_rgba(0, 0, W, H)};
        Render.END();
        const float grey = 255.0f * (1.0f - std::pow(0.85f, (float)c.drawn));
        for (int y : {20, H / 2, H - 20}) EXPECT_NEAR(px.at(W / 2, y)[0], grey, 3.0f) << y;
    }
    FOG_set = BROUILLARD_NB = FOG_nt = 0;
}

// The rendered view draws the scene through the scene's own frame: lit by the scene's ambient
// light in the main pass and by half of it in the glow pass, hidden objects left out; the glow
// pass puts the ambient light and the far distance back.
TEST_F(ViewPhases, RenderedViewPasses) {
    const struct {
        const char* name;
        bool primary, hidden;
        int stencil, glowShadows, low;
        float brightness;  // of the centre, against the main pass without shadows
    } cases[] = {
        {"main, stencil shadows off", true, false, 0, 0, 0, 1.0f},
        {"main, stencil shadows on, degraded", true, false, 2, 0, 1, 1.0f},
        {"main, object hidden", true, true, 0, 0, 0, 0.0f},
        {"glow, shadows off", false, false, 0, 0, 0, 0.5f},
        {"glow, shadows 2", false, false, 0, 2, 0, 0.5f},
    };
    if (!Scene.EffectSlots[effect_AMBIENT]) Scene.shaders_init();
    World(Box(vmake(0, 0, 0)));
    Scene.WorldObjects[0]->Status = 2;  // exterior: lit by the scene's ambient light
    Scene.WorldSmoothing[0] = 1;    // drawn through the scene's effects
    Scene.RenderMode = 1;
    Scene.Ambient.Init(0.2f, 0.4f, 0.6f);
    float reference = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        STENCILSHADOW_MANIA = c.stencil;
        SHADOWS_GLOW = c.glowShadows;
        LOWRENDERBOOL = c.low;
        Scene.WorldVisible[0] = !c.hidden;
        const Pixels px = Frame(c.primary);
        const unsigned char* p = px.at(W / 2, H / 2);
        const float sum = (float)p[0] + p[1] + p[2];
        if (reference == 0) reference = sum;
        ASSERT_GT(reference, 0.0f);
        EXPECT_NEAR(sum / reference, c.brightness, 0.05f);
        if (c.brightness > 0) { EXPECT_GT(p[2], p[0]); }  // the ambient colour's hue
        EXPECT_EQ(Scene.Ambient.g, 0.4f);
        EXPECT_EQ(Scene.ZFar, 10000.0f);
        EXPECT_EQ(Scene.ShadowMapPrecision, 0);
        EXPECT_EQ(SUPERRENDU, 1);
    }
    Scene.WorldVisible[0] = 1;
    Scene.WorldSmoothing[0] = 0;
    STENCILSHADOW_MANIA = SHADOWS_GLOW = LOWRENDERBOOL = 0;
    Scene.RenderMode = 0;
}

// The morph-keyed world objects drawn again at their key 0 after the rendered view's scene, in
// the main view only: a hidden keyed object shows there alone.
TEST_F(ViewPhases, MorphKeyGhosts) {
    if (!Scene.EffectSlots[effect_AMBIENT]) Scene.shaders_init();
    World(Box(vmake(0, 0, 0)));
    MorphKeys(Scene.WorldObjects[0], vmake(0, 0, 0));
    Scene.WorldObjects[0]->Status = 2;
    Scene.WorldSmoothing[0] = 1;
    Scene.RenderMode = 1;
    Scene.WorldVisible[0] = 0;
    for (bool primary : {true, false}) {
        SCOPED_TRACE(primary ? "main view" : "glow surface");
        const Pixels px = Frame(primary);
        EXPECT_EQ(px.lit(W / 2, H / 2), primary);
        EXPECT_FALSE(px.lit(5, 5));
    }
    Scene.WorldVisible[0] = 1;
    Scene.WorldSmoothing[0] = 0;
    Scene.RenderMode = 0;
}

// The rendered view's dynamic lights: an added object carries a point light just above the
// floor's middle. The view's pass gathers it only with the scene's dynamic lighting on, and the
// floor under it is lit where its far corner keeps the ambient light alone.
TEST_F(ViewPhases, ADynamicLightLightsTheFloorUnderIt) {
    if (!Scene.EffectSlots[effect_AMBIENT]) Scene.shaders_init();
    CObject3D* floor = new CObject3D;
    floor->Cube(20, 0.2f, 20);
    floor->Coo = vmake(0, -0.1f, 0);
    floor->Rot = vmake(0, 0, 0);
    floor->Status5 = 1;
    World(floor);
    Scene.WorldObjects[0]->Status = 2;  // exterior: lit by the scene's ambient light
    Scene.WorldSmoothing[0] = 1;
    const int carrier = Added(Box(vmake(5, 1, 3)));  // in view, beside the light
    Scene.AddedVisible[carrier] = 1;
    UpdateSceneVertexBuffers();
    CObject3D* c = Scene.AddedObjects[carrier];
    c->BoundingRadius = c->CalculateOptimalRadius();
    CObjectLight& l = c->ObjectLights[0];
    l.Position = vmake(-5, -0.5f, -3);  // in the carrier's space: 0.5 above the floor's middle
    l.Color = CRGBA{1, 1, 1, 1};
    l.Attenuation = 0.05f;
    l.Range = 4.0f;
    l.Kind = 0;
    Scene.RenderMode = 1;
    Scene.DaylightOn = Scene.LightsOn = 0;
    Scene.Ambient.Init(0.2f, 0.2f, 0.2f);
    Look(vmake(0, 12, 12), vmake(0, 0, 0));
    const int dynamic = Scene.DynamicLighting;
    Pixels shot[2];
    for (int on : {0, 1}) {
        Scene.DynamicLighting = on;
        Render.NumberOfLights = 0;
        DRAWDYNAMICLIGHTS_NB = -1;
        shot[on] = Frame(true);
        EXPECT_EQ(DRAWDYNAMICLIGHTS_NB, on ? 1 : -1) << on;
    }
    Scene.DynamicLighting = dynamic;
    Scene.WorldSmoothing[0] = 0;
    Scene.RenderMode = 0;
    const CVector4 middle = Render.Project(vmake(0, 0, 0)), corner = Render.Project(vmake(-9, 0, -9));
    auto red = [&](int on, CVector4 p) { return (int)shot[on].at((int)p.x, (int)p.y)[0]; };
    ASSERT_TRUE(middle.x >= 0 && middle.x < W && middle.y >= 0 && middle.y < H);
    ASSERT_TRUE(corner.x >= 0 && corner.x < W && corner.y >= 0 && corner.y < H);
    EXPECT_GT(red(1, corner), 10);  // the floor is drawn, by its ambient light
    EXPECT_GT(red(1, middle), red(1, corner) + 100);
    EXPECT_GE(red(1, middle), red(0, middle));
    Fresh();
}

// Trees whose nodes follow physics bodies get their node matrices each drawn frame; unlinked
// trees, dropped links and frames that draw no scene leave the palette as it is.
TEST_F(ViewPhases, LinkedTreeNodeMatrices) {
    const struct {
        const char* name;
        int link;
        unsigned char skip;
        bool mapped;
    } cases[] = {
        {"linked", 0, 0, true},
        {"linked to a later body", 12, 0, true},
        {"no link", -1, 0, false},
        {"link dropped", DEFORMABLE_DELETED, 0, false},
        {"scene drawing skipped", 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const int i = World(SmallBox(vmake(60, 0, 0), 0.1f, "posed"));
        CTree* t = BoneChain(2);
        Scene.WorldTrees[i] = t;
        t->DeformableBase = c.link;
        t->Root->Sons[0]->Translation = vmake(0, 3, 0);
        SKIP_RENDERSCENE = c.skip;
        count_tempwo = 0;  // not a hover-pick frame: the pick poses trees by their bones
        Frame();
        SKIP_RENDERSCENE = 0;
        // The second node carries its translation only once the palette follows the pose.
        EXPECT_FLOAT_EQ(t->Palette[1].m[3][1], c.mapped ? 3.0f : 0.0f);
        EXPECT_FLOAT_EQ(t->Palette[0].m[3][1], 0.0f);
    }
    MappingWOTree(-1);  // numbers outside the world objects touch nothing
    MappingWOTree(Scene.NbWorldObjects);
}

// The joints of the script's deformables are marked in the editing view: a 5 x 5 blue square on
// each joint anchor in front of the camera (one per record of a chain), none for a joint behind
// it or outside the deformables' ranges.
TEST_F(ViewPhases, DeformableJointMarkers) {
    Fresh();
    World(SmallBox(vmake(60, 0, 0), 0.1f, "far"));  // a scene that is drawn
    CPhysic* w = new CPhysic;
    Scene.EnvPhysic[3] = w;
    CPhysicObject a, b, c;
    a.Position = vmake(0, 0, 0);
    b.Position = vmake(2, 0, 0);
    c.Position = vmake(0, 0, 20);  // behind the camera
    for (CPhysicObject* o : {&a, &b, &c}) o->Q.Id();
    CPhysicJoint* head = w->AddBaseJoint(&a, &b, vmake(1, 0, 0), vmake(-1, 0, 0));
    head->AddJoint(&b, &a, vmake(0, -1, 0), vmake(0, 0, 0));
    w->AddBaseJointFixed(vmake(0, 0, 20), &c, vmake(0, 0, 0));
    w->AddBaseJointFixed(vmake(-2, 0, 0), &a, vmake(-2, 0, 0));  // of no deformable
    Scene.DeformableCount = 2;
    Scene.DeformableEnv[0] = Scene.DeformableEnv[1] = 3;
    Scene.DeformableJoints[0] = {0, 1};
    Scene.DeformableJoints[1] = {1, 2};
    const Pixels px = Frame();
    auto blue = [&](CVector p) {
        const WindowPoint s = ProjectToWindow(Render, p);
        int n = 0;
        for (int y = (int)s.y - 4; y <= (int)s.y + 4; y++)
            for (int x = (int)s.x - 4; x <= (int)s.x + 4; x++) {
                if (x < 0 || y < 0 || x >= W || y >= H) continue;
                const unsigned char* q = px.at(x, y);
                n += q[2] > 200 && q[0] < 40 && q[1] < 40;
            }
        return n;
    };
    EXPECT_GE(blue(vmake(1, 0, 0)), 20);   // the first record: a's anchor
    EXPECT_GE(blue(vmake(2, -1, 0)), 20);  // the chained record: b's anchor
    EXPECT_EQ(blue(vmake(-2, 0, 0)), 0);   // a joint of no deformable's range
    EXPECT_LE(blue(vmake(1, 0, 0)), 36);   // 5 x 5, with the edges the rasterizer rounds
    Scene.DeformableCount = 0;
    Scene.DestroyEnvPhysic(3);
}

// The face cursor of the mapping editor: selected faces under the mouse that look towards the
// camera (by the object's facing sign) get the hover mark and a red outline, all of them when
// they overlap; unselected faces, faces turned away and a mouse inside the mapping editor's
// window get none.
TEST_F(ViewPhases, MappingFaceCursor) {
    const struct {
        const char* name;
        int kind;
        bool selected, inWindow, backFacesTurned, added;
        int hovered;   // faces with the hover mark
        int towardZ;   // sign of the hovered faces' normal z, 0 for none
        const char* overlay;
    } cases[] = {
        {"front face under the mouse", 0, true, false, false, false, 1, 1, "drawSelectedFaces4 +1"},
        {"added object", 0, true, false, false, true, 1, 1, "drawSelectedFaces4 +1"},
        {"unselected faces", 0, false, false, false, false, 0, 0, "drawSelectedFaces4 +1"},
        {"kind 1: the facing sign turns", 1, true, false, false, false, 1, -1, "drawSelectedFaces4 -1"},
        {"overlapping faces all outlined", 0, true, false, true, false, 2, 1, "drawSelectedFaces4 +1"},
        {"mouse in the mapping window", 0, true, true, false, false, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        TOGGLE_GRID = 0;
        CARTOONTAG = 0;  // the selected object's orange glow would count as red
        CObject3D* o = Box(vmake(0, 0, 0), c.kind, "mapped");
        // Other kinds are hit from the back of their triangles: their faces wound against their
        // normals.
        if (c.kind != 0) o->InverseOrientation(0);
        if (c.backFacesTurned)
            for (int f = 0; f < o->nFaces; f++) {
                CFace& face = o->Faces[f];
                if (face.Norm.z > -0.5f) continue;
                std::swap(face.v1, face.v2);
                face.Norm = vscale(face.Norm, -1.0f);
            }
        o->SetFaces();
        for (int f = 0; f < o->nFaces; f++) {
            o->Faces[f].tag2 = c.selected ? 1 : 0;
            o->Faces[f].Tag3 = 1;  // left from an earlier frame
        }
        o->Calculate();
        TOGGLE_ADDED = c.added;
        Scene.CurrentWorldObject = c.added ? Added(o) : World(o);
        MAPPEREDIT_MANIA = 1;
        // The window's texture view (0.8 H square) under the mouse or beside it.
        mappereditmania[0] = c.inWindow ? W / 2 - 50 : W / 2 + 10;
        mappereditmania[1] = c.inWindow ? H / 2 - 50 : H / 2 + 10;
        xMouse = W / 2;
        yMouse = H / 2;
        mousevector = vmake(0.03f, 0.02f, -1.0f);  // off the diagonal of the front quad
        const Pixels px = Frame();
        MAPPEREDIT_MANIA = 0;
        TOGGLE_ADDED = 0;
        int hovered = 0;
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& face = o->Faces[f];
            if (!face.Tag3) continue;
            hovered++;
            EXPECT_EQ(face.Norm.z > 0 ? 1 : -1, c.towardZ) << f;
        }
        EXPECT_EQ(hovered, c.hovered);
        // The mapping faces tinted fainter yellow (blue drops) outside the mapping window.
        const unsigned char* q = px.at(W / 2 + 30, H / 2 - 30);
        EXPECT_EQ(q[0] - q[2] > 40, c.selected && c.overlay != nullptr) << (int)q[0] << " " << (int)q[2];
        // The outlines are the only red of the frame.
        EXPECT_EQ(Reddish(px, 0, W, 0, H) > 100, c.hovered > 0) << Reddish(px, 0, W, 0, H);
    }
    CARTOONTAG = 1;
}

// The exterior reflection of the main view: a cube over a water floor shows its mirrored image in
// the water surface; none when the pass is switched off, without a reflection plane, in the glow
// pass or when the cube reaches more than 2 units above the water (left out of the pass unless
// the reflection has its own surface). The pass puts back the reflection matrix, the culling, the
// drawing surface and the low-detail switch.
TEST_F(ViewPhases, ExteriorReflection) {
    const struct {
        const char* name;
        bool primary;
        int off, planes;
        unsigned char ownSurface;
        float y;  // the cube's centre: its top 0.1 below the water's level + 2, or 1 above it
        bool reflected;
    } cases[] = {
        {"main view", true, 0, 1, 0, -0.6f, true},
        {"tall cube left out", true, 0, 1, 0, 0.5f, false},
        {"tall cube with the reflection's own surface", true, 0, 1, 1, 0.5f, true},
        {"switched off", true, 1, 1, 0, -0.6f, false},
        {"no reflection plane", true, 0, 0, 0, -0.6f, false},
        {"glow pass", false, 0, 1, 0, -0.6f, false},
    };
    if (!Scene.EffectSlots[effect_AMBIENT]) Scene.shaders_init();
    ASSERT_TRUE(Render.StencilAvailable);
    const int water = Scene.WaterTexture - SURFACE_SECONDARY;
    ASSERT_TRUE(Render.setupRenderTexture(water, W, H));
    const int cube = World(Box(vmake(0, 0.5f, 0)));
    CObject3D* floor = Box(vmake(0, -1.5f, 0), 2, "floor");
    floor->Free();
    floor->Plane(10);
    for (int f = 0; f < floor->nFaces; f++) floor->Faces[f].nT = (short)white;
    floor->Coo = vmake(0, -1.5f, 0);
    CPlane up;
    ASSERT_TRUE(Scene.MirrorPlaneOf(floor, &up));
    if (up.b < 0) floor->InverseOrientation(1);
    // The reflection plane y = -1.5, its positive side away from the eye.
    floor->Rare->Planes[0].Init(0, -1, 0, -1.5f);
    const int mirror = World(floor);
    ASSERT_EQ(mirror, 1);
    for (int i : {cube, mirror}) {
        Scene.WorldObjects[i]->Status = 2;
        Scene.WorldSmoothing[i] = 1;
    }
    Scene.WaterEffect = 1;  // the main pass leaves the floor to the water effects
    Scene.RenderMode = 1;
    Scene.Ambient.Init(0.2f, 0.4f, 0.6f);
    Look(vmake(0, 2, 10), vmake(0, -1, 0));
    ActualScene = &Scene;
    Scene.ReflectionLOD = 1;
    Frame(true);  // the mirror is chosen among the objects the last frame found in view
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        floor->Rare->nPlanes = c.planes;
        Scene.ExteriorReflectionsOff = c.off;
        Scene.ReflectionSurface = c.ownSurface;
        for (int i : {cube, mirror}) {
            CObject3D* o = Scene.WorldObjects[i];
            if (i == cube) o->Coo.y = c.y;
            o->Calculate();
            BoxOfVertices(o, true);  // the world boxes the mirror test reads
        }
        Render.LOD = 0;
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, Scene.WaterTexture);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.SetParams(9, SURFACE_WINDOW);
        Render.END();
        const Pixels px = Frame(c.primary);
        EXPECT_EQ(Render.States.getState(74), SURFACE_WINDOW);
        // The water surface is the window's size and projection, its rows top first (the way a
        // texture is read).
        const WindowPoint image = ProjectToWindow(Render, vmake(0, -3 - c.y, 0));
        unsigned char* surface = nullptr;
        int sw = 0, sh = 0;
        Render.GetDataSecondary(Scene.WaterTexture, &surface, &sw, &sh);
        ASSERT_EQ(sw, W);
        const bool inside = image.x >= 0 && image.y >= 0 && (int)image.x < sw && (int)image.y < sh;
        EXPECT_TRUE(inside) << image.x << ", " << image.y;
        const unsigned char* p = inside ? &surface[4 * ((size_t)image.y * W + (int)image.x)] : nullptr;
        EXPECT_EQ(p && p[0] + p[1] + p[2] > 0, c.reflected);
        std::free(surface);
        const WindowPoint object = ProjectToWindow(Render, vmake(0, c.y, 1));
        EXPECT_TRUE(px.lit((int)object.x, (int)object.y));  // the cube itself, drawn after
        EXPECT_EQ(Scene.InverseCulling, 0);
        EXPECT_EQ(Render.LOD, 0);
        CMatrix id;
        id.Id();
        EXPECT_EQ(std::memcmp(&Render.Reflection, &id, sizeof id), 0);
    }
    Render.cleanRenderTexture(water);
    Scene.MirrorObject = -1;
    Scene.ExteriorReflectionsOff = 0;
    Scene.ReflectionSurface = Scene.ReflectionLOD = 0;
    Scene.WaterEffect = 0;
    for (int i : {cube, mirror}) Scene.WorldSmoothing[i] = 0;
    Scene.RenderMode = 0;
}

// What the reflection pass leaves out of a horizontal mirror (a 10 x 10 plane at y = 0, its box
// from the scene's box pass): objects over it reaching more than 2 units above its bottom, unless
// they are nearly as wide as the mirror or lie mostly below it around a position under it; nothing
// beside the mirror, nothing of a tilted mirror or of one with two reflection planes.
TEST_F(ViewPhases, PlaneReflLeavesOutWhatReachesAcrossTheMirror) {
    const struct {
        const char* name;
        CVector at, size;
        float lift;     // the box's centre above the object's position
        int planes;     // the mirror's reflection planes
        CVector normal; // of its first plane
        bool leftOut;
    } cases[] = {
        {"standing 3 high on the mirror", vmake(0, 1.5f, 0), vmake(1, 3, 1), 0, 1, vmake(0, 1, 0), true},
        {"1 high", vmake(0, 0.5f, 0), vmake(1, 1, 1), 0, 1, vmake(0, 1, 0), false},
        {"top exactly 2 above", vmake(0, 1, 0), vmake(1, 2, 1), 0, 1, vmake(0, 1, 0), false},
        {"high above", vmake(0, 10, 0), vmake(1, 1, 1), 0, 1, vmake(0, 1, 0), true},
        {"far to the side", vmake(50, 1.5f, 0), vmake(1, 3, 1), 0, 1, vmake(0, 1, 0), false},
        {"on the shore, beside the edge", vmake(5.6f, 1.5f, 0), vmake(1, 3, 1), 0, 1, vmake(0, 1, 0), false},
        {"on the shore, over the edge", vmake(5.4f, 1.5f, 0), vmake(1, 3, 1), 0, 1, vmake(0, 1, 0), true},
        {"wholly below", vmake(0, -3, 0), vmake(1, 1, 1), 0, 1, vmake(0, 1, 0), false},
        {"mostly below, centred under", vmake(0, -2, 0), vmake(1, 9, 1), 0, 1, vmake(0, 1, 0), false},
        {"mostly below, position above", vmake(0, 0.5f, 0), vmake(1, 9, 1), -2.5f, 1, vmake(0, 1, 0), true},
        {"crossing, mostly above", vmake(0, 1, 0), vmake(1, 6, 1), 0, 1, vmake(0, 1, 0), true},
        {"footprint 0.81 of the mirror's", vmake(0, 1.5f, 0), vmake(9, 3, 9), 0, 1, vmake(0, 1, 0), false},
        {"footprint 0.79 of the mirror's", vmake(0, 1.5f, 0), vmake(8.9f, 3, 8.9f), 0, 1, vmake(0, 1, 0), true},
        {"long and thin", vmake(0, 1.5f, 0), vmake(40, 3, 1), 0, 1, vmake(0, 1, 0), true},
        {"mirror with two planes", vmake(0, 1.5f, 0), vmake(1, 3, 1), 0, 2, vmake(0, 1, 0), false},
        {"mirror with no plane", vmake(0, 1.5f, 0), vmake(1, 3, 1), 0, 0, vmake(0, 1, 0), false},
        {"plane facing down, not unit", vmake(0, 1.5f, 0), vmake(1, 3, 1), 0, 1, vmake(0, -5, 0), true},
        {"tilted, |y| 0.95", vmake(0, 1.5f, 0), vmake(1, 3, 1), 0, 1, vmake(0.31225f, 0.95f, 0), true},
        {"tilted, |y| 0.85", vmake(0, 1.5f, 0), vmake(1, 3, 1), 0, 1, vmake(0.52678f, 0.85f, 0), false},
    };
    CObject3D* floor = SmallBox(vmake(0, 0, 0), 1, "floor");
    floor->Free();
    floor->Plane(5);
    floor->Coo = vmake(0, 0, 0);
    World(floor);
    floor->Calculate();
    BoxOfVertices(floor, true);
    ASSERT_EQ(floor->Rare->BoxMinMax[0], -5);
    ASSERT_EQ(floor->Rare->BoxMinMax[2], 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        floor->Rare->nPlanes = c.planes;
        floor->Rare->Planes[0].Init(c.normal.x, c.normal.y, c.normal.z, 0);
        CObject3D* o = SmallBox(c.at, 1, "object");
        o->Free();
        o->Cube(c.size.x, c.size.y, c.size.z);
        for (int k = 0; k < o->nVertices; k++) o->Vertices[k].Stok.y += c.lift;
        o->Coo = c.at;
        o->Calculate();
        BoxOfVertices(o, true);
        EXPECT_EQ(PlaneRefl(o, floor), c.leftOut);
        EXPECT_FALSE(PlaneRefl(floor, floor));  // the mirror itself
        FreeObject(o);
    }
    // An object without faces, even one with a box that reaches across.
    floor->Rare->nPlanes = 1;
    floor->Rare->Planes[0].Init(0, 1, 0, 0);
    CObject3D* empty = new CObject3D;
    const float tall[6] = {-1, 1, 0, 5, -1, 1};
    std::copy(tall, tall + 6, empty->Rare->BoxMinMax);
    EXPECT_FALSE(PlaneRefl(empty, floor));
    FreeObject(empty);
}

// The guards of the later phases: what an empty scene, a frame drawn for a script's texture and a
// playing scene leave out.
TEST_F(ViewPhases, LaterPhaseGuards) {
    const struct {
        const char* name;
        bool objects, primary;
        int anim;
        bool axes, paths, preview;
    } cases[] = {
        {"editing", true, true, 0, true, true, true},
        {"empty scene", false, true, 0, false, true, false},
        {"render to texture", true, false, 0, false, true, true},
        {"playing", true, true, 1, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        if (c.objects) World(Box(vmake(0, 0, 0)));
        Scene.CurrentWorldObject = c.objects ? 0 : -1;
        TOGGLE_GRID = 1;
        ADD_REP_SEGMENT = 1;
        ANIM = c.anim;
        ClearStandInLog();
        LEVELEDIT_TIME_DT = 1;
        const float clock = PATH_TIME_DT;  // the paths' pulse clock runs at every call
        Frame(c.primary);
        EXPECT_EQ(c.objects && std::fabs(Scene.WorldObjects[0]->Rare->BoxMinMax[1] - 1.05f) < 1e-5f, c.axes);
        EXPECT_EQ(PATH_TIME_DT != clock, c.paths);
        // The segment tool, reached, switches itself off with the placing switch off.
        EXPECT_EQ(ADD_REP_SEGMENT == 0, c.preview);
        EXPECT_FALSE(Logged("AddPetOnFace"));  // the segment tool comes first
        ADD_REP_SEGMENT = 0;
    }
}

// Clones posed while playing: by kind, free slots and the zeroed records past those prepared
// skipped, an added clone without its buffer not drawn, nothing when the scene does not play.
TEST_F(ViewPhases, ClonePoses) {
    // The keyed objects stand out of view; their clones in it.
    World(Box(vmake(60, 0, 0), 0, "world"));
    Added(Box(vmake(60, 0, 0), 0, "added"));
    const int prepared = Scene.ClonesPrepared;
    Scene.ClonesPrepared = 12;
    // Past the prepared records, whatever they hold is no clone (a zeroed one names object 0).
    for (int s = 0; s < 16384; s++) {
        Scene.Clones[s].WO = s < 12 ? -1 : 0;
        Scene.Clones[s].Type = 1;
    }
    auto clone = [](int s, int wo, int type, CVector at) {
        InfoClone& c = Scene.Clones[s];
        c.WO = (int16_t)wo;
        c.Type = (int8_t)type;
        c.Key1 = c.Key2 = 0;
        c.T = c.T1 = 0;
        c.TwoAnims = 0;
        c.Position = at;
        c.Rotation = vmake(0, 0, 0);
        c.Physics = nullptr;
    };
    // Both well inside the view, so that the posed corner's point is on the window.
    const CVector at[2] = {vmake(-2, 0, 0), vmake(2, 0, 0)};
    clone(3, 0, 1, at[0]);
    clone(7, 0, 3, at[1]);
    clone(9, 5, 1, at[0]);  // no world object 5
    clone(11, 0, 0, at[0]);  // no bone tree
    // Both objects keyed: key 1 is key 0 moved by (1, 2, 3); the clones pose them halfway.
    CObject3D* keyed[2] = {Scene.WorldObjects[0], Scene.AddedObjects[0]};
    for (CObject3D* o : keyed) MorphKeys(o, vmake(1, 2, 3));
    for (int s : {3, 7}) {
        Scene.Clones[s].Key2 = 1;
        Scene.Clones[s].T = 0.5f;
    }
    UpdateSceneVertexBuffers();
    CVertexBuffer* buffers[2] = {Scene.WorldBonesVB[0], Scene.AddedVB[0]};
    // The objects' rest and their buffers' positions and colours, which the clones' poses keep.
    auto state = [&](int k) {
        std::vector<float> v;
        for (int i = 0; i < keyed[k]->nVertices; i++) {
            const CVertex& x = keyed[k]->Vertices[i];
            v.insert(v.end(), {x.Stok.x, x.Stok.y, x.Stok.z, x.Norm.x, x.Norm.y, x.Norm.z, x.Diffuse.r});
        }
        if (CVertexBuffer* b = buffers[k]) {
            v.insert(v.end(), b->Positions, b->Positions + 3 * (size_t)b->nVertices);
            if (b->Colors) v.insert(v.end(), b->Colors, b->Colors + 4 * (size_t)b->nVertices);
        }
        return v;
    };
    const std::vector<float> rest[2] = {state(0), state(1)};
    for (int k = 0; k < 2; k++) ASSERT_TRUE(buffers[k]) << k;
    // The factor setCloneAnim gives, not the first animation's of a blend of two.
    for (int s : {3, 7}) Scene.Clones[s].T1 = 0;
    ANIM = 1;
    ClearStandInLog();
    const Pixels px = Frame();
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k ? "added" : "world");
        // Drawn posed: moved by (0.5, 1, 1.5), it covers a point past the rest cube's corner and
        // leaves one inside the rest cube's opposite corner.
        const WindowPoint posed = ProjectToWindow(Render, vadd(at[k], vmake(1.3f, 1.7f, 1.5f)));
        const WindowPoint left = ProjectToWindow(Render, vadd(at[k], vmake(-0.8f, -0.8f, 0)));
        EXPECT_TRUE(px.lit((int)posed.x, (int)posed.y));
        EXPECT_FALSE(px.lit((int)left.x, (int)left.y));
        EXPECT_TRUE(state(k) == rest[k]) << "the pose stayed";
    }
    EXPECT_EQ(LoggedCount("do_aff_objtree2"), 0);
    ANIM = 0;
    Frame();
    for (int k = 0; k < 2; k++) EXPECT_TRUE(state(k) == rest[k]);
    for (int s = 0; s < 16384; s++) Scene.Clones[s].WO = -1;
    Scene.ClonesPrepared = prepared;
}

}  // namespace

namespace {

// Virtual objects: drawn as their referent once its secondary scene is ready; the referent found
// by name (world objects first) and found again when a deletion left a stale index in the record.
TEST_F(ViewPhases, VirtualObjects) {
    const struct {
        const char* name;
        int ready;
        std::vector<const char*> world, added;  // the secondary scene's objects by name
        int kind, index;                        // the record as a lookup left it
        int expectKind, expectIndex;
        bool drawn;
        bool keyed;  // the world referent has morph keys
        bool copy;   // VirtualObjectReferent gives a copy
    } cases[] = {
        {"added referent", 1, {}, {"rock"}, -1, -1, 1, 0, true, false, true},
        {"scene still loading", 0, {}, {"rock"}, -1, -1, -1, -1, false, false, false},
        {"world object first; no keys, no tree: not drawn", 1, {"rock"}, {"rock"}, -1, -1, 0, 0, false, false, true},
        {"morph-keyed world referent", 1, {"rock"}, {}, -1, -1, 0, 0, true, true, false},
        {"stale index found again", 1, {}, {"pebble", "rock"}, 1, 0, 1, 1, true, false, true},
        {"stale index past the list, no such name", 1, {}, {"pebble"}, 1, 3, 1, 3, false, false, false},
    };
    constexpr int slot = 9;
    const CVector at = vmake(2, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // The stand's buffer is built first: its attribute text (none) is read then, and a record
        // made afterwards stays.
        CObject3D* stand = SmallBox(at, 0.01f, "stand");
        Added(stand);
        UpdateSceneVertexBuffers();
        SecondaryScene* s = new SecondaryScene;
        s->Index = slot;
        s->Scene = new ZOR;
        s->Ready = c.ready;
        s->TextureContainer = s->LightmapContainer = nullptr;
        for (const char* n : c.world) s->Scene->WorldObjects[s->Scene->NbWorldObjects++] = Box(vmake(40, 0, 0), 0, n);
        if (c.keyed) MorphKeys(s->Scene->WorldObjects[0], vmake(0, 0, 0));
        for (const char* n : c.added) s->Scene->AddedObjects[s->Scene->NbAddedObjects++] = Box(vmake(40, 0, 0), 0, n);
        SCENES[slot] = s;
        VirtualObject& row = OnTheFlyObjects[0];
        row = VirtualObject{};
        std::snprintf(row.ReferentName, sizeof row.ReferentName, "rock");
        row.ReferentKind = c.kind;
        row.ReferentIndex = c.index;
        row.ReferentScene = s->Scene;
        row.SceneSlot = slot;
        row.Scale = 1;
        row.CloneIndex = -1;
        nbOnTheFlyObjects = 1;
        stand->VirtualObject = 0;
        const Pixels px = Frame();
        EXPECT_EQ(row.ReferentKind, c.expectKind);
        EXPECT_EQ(row.ReferentIndex, c.expectIndex);
        const WindowPoint p = ProjectToWindow(Render, vadd(at, vmake(0.5f, 0.5f, 0)));
        EXPECT_EQ(px.lit((int)p.x, (int)p.y), c.drawn);
        // The referent's copy, scaled by the record's factor.
        row.Scale = 1.5f;
        CObject3D* copy = VirtualObjectReferent(0);
        EXPECT_EQ(copy != nullptr, c.copy);
        if (copy) {
            float lo = 1e9f, hi = -1e9f;
            for (int v = 0; v < copy->nVertices; v++) lo = std::min(lo, copy->Vertices[v].Stok.y), hi = std::max(hi, copy->Vertices[v].Stok.y);
            EXPECT_NEAR(hi - lo, 3.0f, 1e-5f);
            FreeObject(copy);
        }
        stand->VirtualObject = -1;  // a plain added object stands for nothing
        EXPECT_EQ(VirtualObjectReferent(0), nullptr);
        stand->VirtualObject = 0;
        SCENES[slot] = nullptr;  // its scene freed: no stale mesh
        EXPECT_EQ(VirtualObjectReferent(0), nullptr);
        nbOnTheFlyObjects = 0;
        SCENES[slot] = nullptr;
        s->Scene->Clean();  // its objects and the cached buffers
        delete s->Scene;
        delete s;
    }
}

// The selected cube's wire edges in the edit modes: black along its silhouette and across the
// front square's diagonal (edges lying on their own faces pass the depth test), nothing in the
// plain mode; the segments built once into the object's buffer, kept while the mesh stands and
// built again after a change; the view's viewport and projection in force afterwards.
TEST_F(ViewFrame, SelectedObjectEdgesInTheEditModes) {
    CObject3D* o = Box(vmake(0, 0, 0));
    World(o);
    // A grey wall behind it, so that black is the edges' alone.
    CObject3D* wall = Box(vmake(0, 0, -6));
    for (int v = 0; v < wall->nVertices; v++) wall->Vertices[v].Stok.x *= 10, wall->Vertices[v].Stok.y *= 10;
    World(wall);
    Scene.CurrentWorldObject = 0;
    CARTOONTAG = 0;
    xMouse = yMouse = 5;
    const CVector2 a = Render.Project2D(vmake(-1, -1, 1)), b = Render.Project2D(vmake(1, 1, 1));
    const int left = (int)std::lround(std::min(a.x, b.x)), right = (int)std::lround(std::max(a.x, b.x));
    const int top = (int)std::lround(std::min(a.y, b.y)), bottom = (int)std::lround(std::max(a.y, b.y));
    auto black = [](const Pixels& px, int x, int y) {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                const unsigned char* p = px.at(x + dx, y + dy);
                if (p[0] + p[1] + p[2] < 12) return true;
            }
        return false;
    };
    // Points of the front square: the middles of its four sides, its centre, and one point a
    // quarter along each diagonal (a cube's square is two triangles: one diagonal is an edge).
    const int cx = (left + right) / 2, cy = (top + bottom) / 2, qx = (right - left) / 4, qy = (bottom - top) / 4;
    const int sides[4][2] = {{cx, top}, {cx, bottom}, {left, cy}, {right, cy}};
    const Pixels plain = Frame();
    EXPECT_EQ(o->Buffer2, nullptr);
    for (const auto& p : sides) EXPECT_FALSE(black(plain, p[0], p[1])) << p[0] << ", " << p[1];
    EXPECT_FALSE(black(plain, cx, cy));
    for (int mode = 0; mode < 2; mode++) {
        SCOPED_TRACE(mode ? "vertex mode" : "face mode");
        Scene.FaceSelectionMode = mode == 0;
        Scene.VertexSelection = mode == 1;
        const Pixels px = Frame();
        for (const auto& p : sides) EXPECT_TRUE(black(px, p[0], p[1])) << p[0] << ", " << p[1];
        EXPECT_TRUE(black(px, cx, cy));
        const bool d1 = black(px, cx - qx, cy - qy) && black(px, cx + qx, cy + qy);
        const bool d2 = black(px, cx + qx, cy - qy) && black(px, cx - qx, cy + qy);
        EXPECT_NE(d1, d2);
        // Every pixel the edges changed is black.
        int changed = 0, notBlack = 0;
        for (int y = top + 4; y < bottom - 4; y++)
            for (int x = left + 4; x < right - 4; x++) {
                const unsigned char *p = px.at(x, y), *q = plain.at(x, y);
                if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) <= 6) continue;
                changed++;
                notBlack += p[0] + p[1] + p[2] >= 12;
            }
        if (mode == 0) {
            EXPECT_GT(changed, 0);
            EXPECT_EQ(notBlack, 0);
        }
    }
    ASSERT_NE(o->Buffer2, nullptr);
    EXPECT_EQ(o->Buffer2->nVerticesActif, 6 * o->nFaces);
    // The same buffer while the mesh stands; another after it changed.
    CVertexBuffer* first = o->Buffer2;
    Frame();
    EXPECT_EQ(o->Buffer2, first);
    // Whatever viewport and projection stood before, the view's afterwards.
    EXPECT_TRUE(Render.BEGIN());
    Render.SetViewport(0, 0, 10, 10);
    Render.SetProjection(10, 10);
    Render.LoadWorldMatrixId();
    DrawEdgesObj(o, 0, 0, 0);
    EXPECT_EQ(Render.ViewportBottom - Render.ViewportTop, H);
    const CMatrix after = Render.Projection;
    Render.SetProjection(W, H);
    EXPECT_EQ(std::memcmp(&after, &Render.Projection, sizeof after), 0);
    EXPECT_EQ(Render.States.getState(78), 0);
    Render.END();
    o->Modified = 1;
    UpdateSceneVertexBuffers();
    EXPECT_EQ(o->Buffer2, nullptr);
    Frame();
    EXPECT_NE(o->Buffer2, nullptr);
    // A mesh without faces builds nothing and draws nothing.
    CObject3D empty;
    DrawEdgesObj(&empty, 0, 0, 0);
    EXPECT_EQ(empty.Buffer2, nullptr);
    // An added object's edges go with its change too, its drawn buffer kept apart.
    CObject3D* added = Scene.AddedObjects[Added(Box(vmake(50, 0, 0)))];
    Frame();
    ASSERT_TRUE(Render.BEGIN());
    DrawEdgesObj(added, 0, 0, 0);
    Render.END();
    ASSERT_NE(added->Buffer2, nullptr);
    added->Modified = 1;
    UpdateSceneVertexBuffers();
    EXPECT_EQ(added->Buffer2, nullptr);
    Scene.FaceSelectionMode = Scene.VertexSelection = 0;
    CARTOONTAG = 1;
    Scene.CurrentWorldObject = -1;
}

}  // namespace

namespace {

// The placing tool over a floor (a slab whose top is y = 0, the world's up being -y) seen from
// above: what the frame leaves in Pointer and the slots, and where the preview shows.
struct Placing : ViewPhases {
    CObject3D* floor = nullptr;
    CObject3D* slot[4] = {};
    void SetUp() override {
        ViewPhases::SetUp();
        floor = Box(vmake(0, 0.1f, 0), 1, "floor");
        for (int v = 0; v < floor->nVertices; v++) {
            CVector& p = floor->Vertices[v].Stok;
            p = vmake(p.x * 14, p.y * 0.1f, p.z * 4);
        }
        World(floor);
        // The slot objects face outward, as models do (the test cubes face inward, as rooms).
        for (int k = 0; k < 4; k++) {
            slot[k] = Box(vmake(0, 0, 0), 0, "slot");
            for (int f = 0; f < slot[k]->nFaces; f++) {
                std::swap(slot[k]->Faces[f].v1, slot[k]->Faces[f].v2);
                slot[k]->Faces[f].nT = (short)white;  // the thumbnails' effect takes the texture's alpha
            }
            slot[k]->SetFaces();
            slot[k]->CalculateNormals(-1);
        }
        // The thumbnails' surface and effect (one made in an earlier test's context is gone).
        ASSERT_TRUE(Render.setupRenderTexture(0, 256, 256));
        Scene.shaders_null();
        Scene.shaders_init();
        ReplicateAdded = slot[0];
        ReplicateAdded2 = slot[1];
        ReplicateAdded3 = nullptr;  // an empty slot
        ReplicateAdded4 = slot[3];
        ROTATION_POZADDED = 0;
        POZADDED_SELECTMODE = 0;
        TOGGLE_POZADDED = 1;
        shownPanels = TOGGLE_SHOWRIGHTWINDOW;
        TOGGLE_SHOWRIGHTWINDOW = 0;  // the whole window is the view
        Look(vmake(0, -12, 8), vmake(0, 0, 0));
    }
    int shownPanels = 0;
    void TearDown() override {
        TOGGLE_SHOWRIGHTWINDOW = shownPanels;
        TOGGLE_POZADDED = 0;
        ReplicateAdded = ReplicateAdded2 = ReplicateAdded3 = ReplicateAdded4 = nullptr;
        replicate_used = nullptr;
        for (CObject3D* o : slot) FreeObject(o);
        std::memset(TabKeys, 0, sizeof TabKeys);
        ViewPhases::TearDown();
    }
    // The mouse over the floor's point p; the point the pick finds there, on the 0.1 grid.
    static CVector MouseAt(CVector p) {
        UpdateSceneVertexBuffers();
        const WindowPoint w = ProjectToWindow(Render, p);
        xMouse = (int)std::lround(w.x);
        yMouse = (int)std::lround(w.y);
        EXPECT_GE(GetObjectMouseCloserPOZ(), 0);
        return vmake(std::trunc(10 * Pointer.x) * 0.1f, Pointer.y, std::trunc(10 * Pointer.z) * 0.1f);  // y: the hit's
    }
};

// The hit point's x and z truncated to the grid toward zero, the preview resting on the floor
// (its lowest point, local y 1, on y = 0); the slot keys swap only with filled slots and are
// consumed; y turns the preview; the preview is drawn where the point is, and follows the mouse.
TEST_F(Placing, PreviewOnTheFloor) {
    const CVector grid = MouseAt(vmake(-1.27f, 0, 0.5f));
    ASSERT_LT(grid.x, -1.15f);
    ASSERT_GT(grid.x, -1.25f);  // the hit lies between -1.3 and -1.2: truncation keeps -1.2
    Frame();
    EXPECT_NEAR(Pointer.x, grid.x, 1e-6f);
    EXPECT_NEAR(Pointer.z, grid.z, 1e-6f);
    EXPECT_NEAR(Pointer.y, grid.y - 1.0f, 1e-5f);  // the cube's lowest point (local y 1) on the floor
    EXPECT_EQ(vb_poseadded != nullptr && replicate_used == slot[0], true);
    EXPECT_EQ(NFACESREP, slot[0]->nFaces);
    // The 2 key swaps slots 1 and 2; the 3 key finds slot 3 empty: nothing swapped, key consumed.
    TabKeys[50] = 1;
    Frame();
    EXPECT_EQ(TabKeys[50], 0);
    EXPECT_EQ(ReplicateAdded, slot[1]);
    EXPECT_EQ(ReplicateAdded2, slot[0]);
    EXPECT_EQ(replicate_used, slot[1]);  // the cache follows the object
    TabKeys[51] = 1;
    Frame();
    EXPECT_EQ(TabKeys[51], 0);
    EXPECT_EQ(ReplicateAdded, slot[1]);
    EXPECT_EQ(ReplicateAdded3, nullptr);
    // The y key, either case, turns by 90 degrees up to 270, then back to 0.
    for (int k = 0; k < 4; k++) {
        TabKeys[k % 2 ? 89 : 121] = 1;
        Frame();
        EXPECT_EQ(ROTATION_POZADDED, k == 3 ? 0 : 90 * (k + 1));
        EXPECT_EQ(TabKeys[121] + TabKeys[89], 0);
    }
    // Drawn at the picked point in the shaded preview colours, and moved with the mouse.
    const CVector at[2] = {vmake(-3, 0, 0), vmake(3, 0, 0)};
    for (int k = 0; k < 2; k++) {
        MouseAt(at[k]);
        const Pixels px = Frame();
        const WindowPoint top = ProjectToWindow(Render, vmake(Pointer.x, Pointer.y - 1, Pointer.z));
        const WindowPoint other = ProjectToWindow(Render, vmake(-at[k].x, -2, 0));
        const unsigned char* p = px.at((int)top.x, (int)top.y);
        const unsigned char* q = px.at((int)other.x, (int)other.y);
        SCOPED_TRACE(k);
        EXPECT_GT(p[1] + p[2], 2 * p[0] + 40);  // the preview's cyan (red at half its green)
        EXPECT_LT(std::abs(q[1] + q[2] - 2 * q[0]), 20);  // over the floor's grey
    }
    // The four thumbnails at the view's lower right, each the slot's preview through the
    // secondary surface: the three filled slots show their lit cube, the empty one nothing.
    const auto thumbnails = [](const Pixels& px) {
        const float rows[4] = {0.22f, 0.165f, 0.11f, 0.055f};
        std::vector<bool> shown;
        for (float row : rows) {
            const int x = (int)((float)W - 0.055f * W + 0.025f * W), y = (int)((float)H - row * W + 0.025f * W);
            const unsigned char* p = px.at(x, y);
            shown.push_back(p[0] > 100 && p[0] == p[1] && p[1] == p[2]);  // the preview's lit white
        }
        return shown;
    };
    EXPECT_EQ(thumbnails(Frame()), (std::vector<bool>{true, true, false, true}));
    // Nothing under the mouse: no preview, Pointer kept, thumbnails drawn.
    Look(vmake(0, -12, 8), vmake(0, -30, 8));
    Pointer = vmake(7, 7, 7);
    const Pixels none = Frame();
    EXPECT_EQ(Pointer.x, 7.0f);
    EXPECT_EQ(thumbnails(none), (std::vector<bool>{true, true, false, true}));
}

// Snapping with the x key against an added box whose low x is 10: the preview's high side abuts
// it; without the key the point stays on the grid. The lift onto a crossed surface, and a
// neighbour at exactly twice its radius passed over.
TEST_F(Placing, SnapAndLift) {
    CObject3D* box = Box(vmake(11, 0, 0), 0, "neighbour");
    Added(box);
    Look(vmake(10, -12, 8), vmake(10, 0, 0));
    const CVector grid = MouseAt(vmake(9.5f, 0, 0));
    ASSERT_LT(grid.x, 10.0f);
    Frame();
    EXPECT_NEAR(Pointer.x, grid.x, 1e-6f);
    TabKeys[120] = 1;
    Frame();
    EXPECT_EQ(Pointer.x, 9.0f);  // 10 - the preview's own half width
    EXPECT_EQ(TabKeys[120], 1);  // held, not consumed
    TabKeys[120] = 0;
    TabKeys[90] = 1;  // z held: the point lies inside the box's z range, pushed in to fit
    Frame();
    EXPECT_NEAR(Pointer.z, 0.0f, 1e-6f);
    TabKeys[90] = 0;
    // A slab over the point 2r away: its surface at y = -3 lifts the preview, unless its
    // horizontal distance is exactly twice its radius.
    box->Free();
    box->Cube(4, 0.2f, 4);
    box->Coo = vmake(grid.x + 2, -2.9f, grid.z);
    box->Modified = 1;
    Frame();
    const float dx = grid.x - box->Coo.x, dz = grid.z - box->Coo.z;
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k ? "just inside" : "exactly twice the radius");
        box->Radius = std::sqrt(dx * dx + dz * dz) / 2;
        if (k) box->Radius = std::nextafter(box->Radius, 10.0f);
        Frame();
        EXPECT_NEAR(Pointer.y, k ? -4.0f : grid.y - 1.0f, 1e-4f);
    }
}

// The placing click (PoseAdded) on the same floor, each case from a fresh list of added objects:
// what it adds, where, and the undo records it opens.
struct Posing : Placing {
    static std::vector<std::pair<int, int>>& records() {
        static std::vector<std::pair<int, int>> r;
        return r;
    }
    static void record(int code, int param) { records().push_back({code, param}); }
    void (*keptUndo)(int, int) = nullptr;
    void (*keptInfo)(const char*) = nullptr;
    static std::string& message() {
        static std::string m;
        return m;
    }
    void SetUp() override {
        Placing::SetUp();
        keptUndo = backup_undo;
        backup_undo = record;
        keptInfo = POK_INFO;
        POK_INFO = [](const char* text) { message() = text; };
        records().clear();
        message().clear();
        // Wound outward as the system's meshes are, so the pick finds a copy's top.
        for (CObject3D* o : slot) {
            for (int f = 0; f < o->nFaces; f++) std::swap(o->Faces[f].v1, o->Faces[f].v2);
            o->SetFaces();
            o->CalculateNormals(-1);
        }
        POZADDED_SINGLE = 0;
        POZADDED_SINGLE_START = -666;
        FLAG_NEWOBJECT = 0;
        for (CObject3D* o : slot) o->Radius = o->CalculateRadius();
    }
    void TearDown() override {
        backup_undo = keptUndo;
        POK_INFO = keptInfo;
        POZADDED_SINGLE = 0;
        POZADDED_SINGLE_START = -666;
        POZADDED_SELECTMODE = 0;
        ROTATION_POZADDED = 0;
        Placing::TearDown();
    }
    // The pose at the floor's point p; the object it added (null when none).
    static CObject3D* PoseAt(CVector p) {
        MouseAt(p);
        const int before = Scene.NbAddedObjects;
        PoseAdded();
        return Scene.NbAddedObjects > before ? Scene.AddedObjects[Scene.NbAddedObjects - 1] : nullptr;
    }
    static float Lowest(const CObject3D* o) {  // world y of the lowest point (largest y)
        float y = -1e9f;
        for (int i = 0; i < o->nVertices; i++) y = std::max(y, o->Vertices[i].Stok.y);
        return o->Coo.y + y;
    }
};

// The grid by truncation towards zero; with left Shift the copy stands on the floor, without it
// its centre is the picked point; a click over a posed copy lands on its top; one undo record a
// pose and the editor's change marker.
TEST_F(Posing, GridShiftAndStacking) {
    for (float x : {1.27f, -1.27f}) {
        SCOPED_TRACE(x);
        const CVector grid = MouseAt(vmake(x, 0, 0.5f));
        CObject3D* o = PoseAt(vmake(x, 0, 0.5f));
        ASSERT_NE(o, nullptr);
        EXPECT_NEAR(o->Coo.x, x > 0 ? 1.2f : -1.2f, 1e-6f);
        EXPECT_NEAR(o->Coo.x, grid.x, 1e-6f);
        EXPECT_NEAR(o->Coo.y, grid.y, 1e-5f);  // no Shift: the centre on the floor
        EXPECT_STREQ(o->Name, "SINGLE");
        EXPECT_EQ(o->nFaces, slot[0]->nFaces);
        EXPECT_NE(o, slot[0]);  // a copy
    }
    EXPECT_EQ(FLAG_NEWOBJECT, 999);
    EXPECT_EQ(records(), (std::vector<std::pair<int, int>>{{-555, 0}, {-555, 0}}));
    TabKeys[329] = 1;
    const float floorY = MouseAt(vmake(-4, 0, 0)).y;  // the floor's surface as the pick finds it
    CObject3D* first = PoseAt(vmake(-4, 0, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(Lowest(first), floorY, 1e-4f);
    // Over the posed copy: it stands on the first one's top, 2 above the floor.
    CObject3D* second = PoseAt(vmake(first->Coo.x, floorY - 2, first->Coo.z));
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(second->Coo.x, first->Coo.x, 1e-6f);
    EXPECT_NEAR(Lowest(second), floorY - 2, 1e-4f);
}

// The x-key snap left of a neighbour and inside its range, with the footprint turned by the
// placing rotation; a non-zero placing mode picks the world only, without stacking or snapping.
TEST_F(Posing, SnapRotationAndPlacingMode) {
    // A long replicate: x half 2, z half 0.5.
    for (int i = 0; i < slot[0]->nVertices; i++) {
        CVector& p = slot[0]->Vertices[i].Stok;
        p = vmake(p.x * 2, p.y, p.z * 0.5f);
    }
    slot[0]->Radius = slot[0]->CalculateRadius();
    const PlacingFootprint straight = PlacingFootprintOf(slot[0], 0), turned = PlacingFootprintOf(slot[0], 90);
    EXPECT_NEAR(straight.maxX - straight.minX, 4.0f, 1e-5f);
    EXPECT_NEAR(turned.maxX - turned.minX, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.maxZ - turned.minZ, 4.0f, 1e-5f);
    CObject3D* wall = Box(vmake(0, 0, 0), 0, "wall");  // x from 10 to 16, 2 high on the floor
    for (int i = 0; i < wall->nVertices; i++) {
        CVector& p = wall->Vertices[i].Stok;
        p = vmake(p.x * 3, p.y, p.z * 3);
    }
    wall->Coo = vmake(13, -1, 0);
    wall->Radius = wall->CalculateRadius();
    Added(wall);
    Look(vmake(10, -12, 8), vmake(10, 0, 0));
    const float floorY = MouseAt(vmake(8, 0, 0)).y;  // beside the wall
    struct Case {
        const char* name;
        float x;
        int rotation, mode;
        float expected;  // the copy's x
    } cases[] = {
        {"left of the wall: its largest x on 10", 8.75f, 0, 0, 8.0f},
        {"turned: the half width 0.5", 8.75f, 90, 0, 9.5f},
        {"inside the range, over its low end", 10.55f, 0, 0, 12.0f},
        {"placing mode 4: no snap", 8.75f, 0, 4, 8.7f},
    };
    TabKeys[120] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ROTATION_POZADDED = c.rotation;
        POZADDED_SELECTMODE = c.mode;
        CObject3D* o = PoseAt(vmake(c.x, 0, 1));
        ASSERT_NE(o, nullptr);
        EXPECT_NEAR(o->Coo.x, c.expected, 1e-4f);
        EXPECT_EQ(o->Rot.y, (float)c.rotation);
    }
    TabKeys[120] = 0;
    // Over the wall's top (y = -2): placing mode 4 picks through it to the floor, no stacking.
    POZADDED_SELECTMODE = 4;
    ROTATION_POZADDED = 0;
    CObject3D* o = PoseAt(vmake(13, -2, 0));
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(o->Coo.y, floorY, 1e-4f);
    POZADDED_SELECTMODE = 0;
    o = PoseAt(vmake(13, -2, 0));
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(o->Coo.y, -2.0f, 1e-4f);
}

// An impostor replicate poses a 0.5 cube of texture 1023 naming its mesh object; Group Single
// appends to the collecting object (one -666666 record, the copy where it was clicked), and a
// collecting index past the list starts a new one; what is refused changes nothing and opens no
// record.
TEST_F(Posing, ImpostorGroupAndRefusals) {
    CObject3D* mesh = Box(vmake(30, 0, 0), 0, "mesh");
    for (int i = 0; i < mesh->nVertices; i++) mesh->Vertices[i].Stok.y *= 3;  // local y to 3
    const int g = Added(mesh);
    slot[0]->ImpostorIndex = g;
    TabKeys[329] = 1;
    const float floorY = MouseAt(vmake(2, 0, 0)).y;
    CObject3D* cube = PoseAt(vmake(2, 0, 0));
    slot[0]->ImpostorIndex = -1;
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->nFaces, 12);
    float extent = 0;
    for (int i = 0; i < cube->nVertices; i++) extent = std::max(extent, std::fabs(cube->Vertices[i].Stok.x));
    EXPECT_NEAR(extent, 0.25f, 1e-6f);
    for (int f = 0; f < cube->nFaces; f++) EXPECT_EQ(cube->Faces[f].nT, 1023);
    ASSERT_NE(cube->KeyNames, nullptr);
    EXPECT_STREQ(cube->KeyNames, "IMPOSTORNAME \"mesh\"");
    EXPECT_NEAR(cube->Coo.y, floorY - 3, 1e-4f);  // lifted by the mesh object's largest local y
    TabKeys[329] = 0;
    // Group Single: the first pose starts "SINGLE", the next two join it.
    POZADDED_SINGLE = 1;
    records().clear();
    CObject3D* single = PoseAt(vmake(-2, 0, 0));
    ASSERT_NE(single, nullptr);
    const int collecting = Scene.NbAddedObjects - 1;
    EXPECT_EQ(POZADDED_SINGLE_START, collecting);
    const int faces = single->nFaces;
    EXPECT_EQ(PoseAt(vmake(-5, 0, 0)), nullptr);
    EXPECT_EQ(PoseAt(vmake(-5, floorY - 1, 0)), nullptr);  // on the appended copy's top
    EXPECT_EQ(single->nFaces, 3 * faces);
    EXPECT_EQ(records(), (std::vector<std::pair<int, int>>{{-555, 0}, {-666666, collecting}, {-666666, collecting}}));
    // The appended copies keep their world places: the second one's lowest world point on the
    // floor below x = -5, the third on its top.
    single->Calculate();
    float low = -1e9f, high = 1e9f;
    for (int i = faces / 12 * 8; i < single->nVertices; i++) {
        const CVector& p = single->Vertices[i].Calc;
        if (std::fabs(p.x + 5) < 1.01f) low = std::max(low, p.y), high = std::min(high, p.y);
    }
    EXPECT_NEAR(low, floorY + 1, 1e-4f);   // centre on the floor, half height 1 below it
    EXPECT_NEAR(high, floorY - 2, 1e-4f);  // the third's top: centre on the second's top
    // A collecting index past the list: a new "SINGLE".
    POZADDED_SINGLE_START = Scene.NbAddedObjects + 5;
    CObject3D* fresh = PoseAt(vmake(4, 0, 0));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(POZADDED_SINGLE_START, Scene.NbAddedObjects - 1);
    POZADDED_SINGLE = 0;
    // Refused: an impostor source that names no object; a full list; no replicate; no hit.
    const int count = Scene.NbAddedObjects;
    records().clear();
    slot[0]->ImpostorIndex = 4000;
    EXPECT_EQ(PoseAt(vmake(1, 0, 0)), nullptr);
    EXPECT_NE(message().find("nothing posed"), std::string::npos);
    slot[0]->ImpostorIndex = -1;
    message().clear();
    Scene.NbAddedObjects = SCENE_OBJECTS;  // the slots past count stay empty
    PoseAdded();
    Scene.NbAddedObjects = count;
    EXPECT_NE(message().find("8192"), std::string::npos);
    ReplicateAdded = nullptr;
    PoseAdded();
    ReplicateAdded = slot[0];
    Look(vmake(0, -12, 8), vmake(0, -30, 8));  // the sky
    PoseAdded();
    EXPECT_EQ(Scene.NbAddedObjects, count);
    EXPECT_TRUE(records().empty());
}

}  // namespace

namespace {

// The box marks: a side-2 cube's stored bounds 1.05 out, its marks 1/sqrt(3) long along each
// axis pointing inward; a plant without levels marks its position with 24 empty lines.
TEST_F(ViewPhases, BoxMarks) {
    CObject3D* o = Box(vmake(0, 0, 0));
    World(o);
    CubeEng(o);
    const float* b = o->Rare->BoxMinMax;
    for (int k = 0; k < 6; k++) EXPECT_NEAR(b[k], k % 2 ? 1.05f : -1.05f, 1e-6f);
    CVector marks[48];
    CubeMarks(vmake(b[0], b[2], b[4]), vmake(b[1], b[3], b[5]), marks);
    for (int k = 0; k < 24; k++) {
        const CVector d = vsub(marks[2 * k + 1], marks[2 * k]);
        EXPECT_NEAR(d.Norme(), 1.0f / std::sqrt(3.0f), 1e-5f);
        const float along[3] = {d.x, d.y, d.z};
        const float from[3] = {marks[2 * k].x, marks[2 * k].y, marks[2 * k].z};
        const int axis = k % 3;
        EXPECT_LT(along[axis] * from[axis], 0.0f);  // inward
        for (int a = 0; a < 3; a++) {
            if (a != axis) {
                EXPECT_EQ(along[a], 0.0f);
            }
        }
    }
    // An object turned by 90 degrees about y: its turned positions bound it.
    o->Free();
    o->Cube(4, 2, 2);
    o->Rot = vmake(0, 90, 0);
    o->Coo = vmake(1, 0, 0);
    CubeEng(o);
    EXPECT_NEAR(b[1] - b[0], 2.1f, 1e-4f);
    EXPECT_NEAR(b[5] - b[4], 4.2f, 1e-4f);
    EXPECT_NEAR((b[0] + b[1]) / 2, 1.0f, 1e-4f);
    // Without vertices the bounds stay inverted.
    CObject3D empty;
    CubeEng(&empty);
    EXPECT_EQ(empty.Rare->BoxMinMax[0], 100000.0f);
    EXPECT_EQ(empty.Rare->BoxMinMax[1], -100000.0f);
    // A plant with no level: 24 lines of zero length at its position, in the world batch.
    CVegetal plant;
    plant.Init();
    plant.position = vmake(3, -1, 2);
    ASSERT_EQ(plant.lastLevel(), -1);
    ASSERT_TRUE(Render.BEGIN());
    Render.Flush();
    CubeEng(&plant);
    Render.Flush();  // the batch drawn keeps what it held
    ASSERT_EQ(Render.WorldLines.nVerticesActif, 48);
    for (int v = 0; v < 48; v++) {
        const float* p = Render.WorldLines.Positions + 3 * (size_t)v;
        EXPECT_EQ(p[0], 3.0f);
        EXPECT_EQ(p[1], -1.0f);
        EXPECT_EQ(p[2], 2.0f);
    }
    Render.Flush();
    Render.END();
}

// Added morph poses: t = 0 gives key a, the grey stays within 0.3 and 0.8; a buffer with fewer
// vertices than the object (built without its unused vertices) is written no further than its
// own count.
TEST_F(ViewPhases, AddedMorphPose) {
    CObject3D* o = Box(vmake(0, 0, 0));
    MorphKeys(o, vmake(0, 4, 0));
    Added(o);
    UpdateSceneVertexBuffers();
    CVertexBuffer* vb = Scene.AddedVB[0];
    ASSERT_TRUE(vb);
    const CVector rest = o->Vertices[5].Stok;
    // The pose: t = 0 gives key a, t = 0.5 halfway; the grey from the world normals as last
    // computed, (0, 1, 0) giving 0.3 and (1, 0, 0) 0.8, every other within 0.3 to 0.8.
    o->Vertices[0].NormCalc = vmake(0, 1, 0);
    o->Vertices[1].NormCalc = vmake(1, 0, 0);
    for (float t : {0.0f, 0.5f}) {
        SCOPED_TRACE(t);
        ASSERT_EQ(KeyMorphPose(o, 0, 1, t, vb), o->nVertices);
        EXPECT_EQ(vb->Positions[3 * 5], rest.x);
        EXPECT_NEAR(vb->Positions[3 * 5 + 1], rest.y + 4 * t, 1e-5f);
        EXPECT_NEAR(vb->Colors[0], 0.3f, 1e-6f);
        EXPECT_NEAR(vb->Colors[4], 0.8f, 1e-6f);
        for (int v = 0; v < o->nVertices; v++) {
            EXPECT_GE(vb->Colors[4 * v], 0.3f);
            EXPECT_LE(vb->Colors[4 * v], 0.8f);
        }
    }
    // A buffer shorter than the object: only its own vertices written; keys outside the
    // object's: nothing.
    const int full = vb->nVertices;
    vb->nVertices = 3;
    EXPECT_EQ(KeyMorphPose(o, 0, 1, 1.0f, vb), 3);
    vb->nVertices = full;
    EXPECT_EQ(KeyMorphPose(o, 0, 2, 1.0f, vb), -1);
    EXPECT_EQ(KeyMorphPose(o, 0, 1, 1.0f, nullptr), -1);
    // Drawn, the pose is the draw's alone: the object and its buffer keep what they held.
    UpdateSceneVertexBuffers();
    const std::vector<float> positions(vb->Positions, vb->Positions + 3 * (size_t)vb->nVertices);
    ASSERT_TRUE(Render.BEGIN());
    DrawKeyMorphObjectAdded(0, vmake(0, 0, 0), 0, 1, 0.5f);
    Render.END();
    EXPECT_EQ(o->Vertices[5].Stok.y, rest.y);
    EXPECT_TRUE(std::equal(positions.begin(), positions.end(), vb->Positions));
}

// The face-creation markers: the chosen vertices in blue, of the current object and (-1) vertex
// 0 of the previous one, the candidate in magenta; -1 with no previous object is skipped.
TEST_F(ViewPhases, FaceCreationMarkers) {
    CObject3D* a = Box(vmake(-1.5f, 0, 0));
    CObject3D* b = Box(vmake(1.5f, 0, 0));
    World(a);
    World(b);
    Scene.CurrentWorldObject = 0;
    Scene.PreviousWorldObject = 1;
    Scene.FaceCreationMode = 1;
    auto colourAt = [](const Pixels& px, CVector p) {
        const WindowPoint w = ProjectToWindow(Render, p);
        const unsigned char* c = px.at((int)w.x, (int)w.y);
        return (c[0] > 200 ? 1 : 0) + (c[1] > 200 ? 2 : 0) + (c[2] > 200 ? 4 : 0);
    };
    a->Calculate();
    b->Calculate();
    const CVector a0 = a->Vertices[0].Calc, b0 = b->Vertices[0].Calc, a3 = a->Vertices[3].Calc;
    SELECTED_VERTICES_TO_CREATE_FACE[0] = 0;
    SELECTED_VERTICES_TO_CREATE_FACE[1] = -1;
    COMPTEUR_VERTEX = 2;
    TMP_SELECTED_VERTICES_TO_CREATE_FACE = 3;
    Pixels px = Frame();
    EXPECT_EQ(colourAt(px, a0), 4);
    EXPECT_EQ(colourAt(px, b0), 4);
    EXPECT_EQ(colourAt(px, a3), 5);
    Scene.PreviousWorldObject = -1;
    px = Frame();
    EXPECT_EQ(colourAt(px, a0), 4);
    EXPECT_NE(colourAt(px, b0), 4);
    Scene.FaceCreationMode = 0;
    COMPTEUR_VERTEX = 0;
    TMP_SELECTED_VERTICES_TO_CREATE_FACE = -1;
}

}  // namespace

namespace {

// The keyboard posing of the current skinned object's node 1 (a chain 0-1-2 along x) through the
// view frame, and the toolbar's commands without a skinned object.
struct KeyPosing : ViewPhases {
    static std::vector<int>& Posted() {
        static std::vector<int> ids;
        return ids;
    }
    static void Record(int target, int, int id, int) {
        if (target == 0) Posted().push_back(id);
    }
    void (*saved)(int, int, int, int) = nullptr;
    CTree* tree = nullptr;
    void SetUp() override {
        ViewPhases::SetUp();
        saved = SendMessage;
        SendMessage = Record;
        Posted().clear();
        World(Box(vmake(0, 0, 0)));
        tree = BoneChain(3);
        // Room in the palette for node 7, a second child that one test adds to node 1.
        delete[] tree->Palette;
        delete[] tree->Reference;
        tree->Palette = new CMatrix[8];
        tree->Reference = new CMatrix[8];
        for (int i = 0; i < 8; i++) tree->Palette[i].Id(), tree->Reference[i].Id();
        CNode* node = tree->Root;
        for (int i = 0; i < 3; i++, node = node->NbSons ? node->Sons[0] : nullptr) node->Pivot = vmake((float)i, 0, 0);
        Scene.WorldTrees[0] = tree;
        Scene.CurrentWorldObject = 0;
        SELECTED_PIVOT = 1;
        KEYFRAMER_KEYNUM = 0;
        SCENE_CALCULATED = 0;
        std::memset(TabKeys, 0, sizeof TabKeys);
    }
    void TearDown() override {
        std::memset(TabKeys, 0, sizeof TabKeys);
        SendMessage = saved;
        SELECTED_PIVOT = -1;
        KEYFRAMER_KEYNUM = 0;
        ViewPhases::TearDown();
    }
    CNode* Node(int id) {
        CNode* n = nullptr;
        tree->GetNodeById(tree->Root, &n, id);
        return n;
    }
    // One frame with these keys down; the letters let go after it.
    static void Keys(std::initializer_list<int> codes) {
        for (int c : codes) TabKeys[c] = 1;
        Frame();
        for (int c : codes)
            if (c < 256) TabKeys[c] = 0;
    }
};

TEST_F(KeyPosing, TurnMoveAndScale) {
    CNode* N = Node(1);
    // x and y held, one Up: the press is the x axis's alone; with left Shift a finer step.
    Keys({'x', 'y', 256});
    EXPECT_EQ(N->Euler.x, -8.0f);
    EXPECT_EQ(N->Euler.y, 0.0f);
    EXPECT_EQ(TabKeys[256], 0);  // consumed
    Keys({'X', 329, 257});
    EXPECT_EQ(N->Euler.x, -7.0f);
    TabKeys[329] = 0;
    // w: the root moves along the first held axis; the node does not turn.
    Keys({'x', 'y', 'w', 256});
    EXPECT_EQ(tree->Root->Translation.x, -0.25f);
    EXPECT_EQ(tree->Root->Translation.y, 0.0f);
    EXPECT_EQ(N->Euler.x, -7.0f);
    // s: the node's scale on that axis.
    const float sy = N->Scale.y;
    Keys({'y', 's', 257});
    EXPECT_NEAR(N->Scale.y, sy - 0.01f, 1e-6f);
    // Right Option on a node of one child turns its quaternion about the bone's axis frame: a
    // twist (y) about the bone, here the x axis.
    const CQuaternion before = N->Quaternion;
    Keys({'y', 336, 256});
    EXPECT_EQ(N->Euler.y, 0.0f);
    CVector axis;
    float angle = 0;
    CQuaternion turn = QuaternionProduct(before.Conjugate(), N->Quaternion);
    turn.GetAxisAngle(&axis, &angle);
    EXPECT_NEAR(std::fabs(angle), 8 * 0.017453292f, 1e-4f);
    EXPECT_NEAR(std::fabs(axis.x), 1.0f, 1e-4f);
    // Page Up held lengthens the bone every frame, not consumed: node 2 moves out along it.
    const float x0 = Node(2)->Pivot.x;
    TabKeys[300] = 1;
    Frame();
    Frame();
    EXPECT_EQ(TabKeys[300], 1);
    TabKeys[300] = 0;
    EXPECT_NEAR(Node(2)->Pivot.x, x0 + 0.1f, 1e-5f);
    // On a node of two children the Euler angles turn instead.
    CNode* extra = new CNode(N, 7);
    N->Add(extra);
    Keys({'y', 336, 256});
    EXPECT_EQ(N->Euler.y, -8.0f);
    TabKeys[336] = 0;
    EXPECT_TRUE(Posted().empty());
    // Return posts 15686.
    Keys({13});
    EXPECT_EQ(Posted(), std::vector<int>{15686});
    EXPECT_EQ(TabKeys[13], 0);
}

TEST_F(KeyPosing, Keys) {
    CNode* N = Node(1);
    // q stores the pose in the current slot; n steps and reads the next one (the root stays).
    N->Euler = vmake(10, 0, 0);
    Keys({'q'});
    EXPECT_EQ(KEYFRAMER_KEYNUM, 0);
    N->Euler = vmake(20, 0, 0);
    Keys({'q', 'n'});  // stores first, then moves on: slot 0 now holds 20
    EXPECT_EQ(KEYFRAMER_KEYNUM, 1);
    KEYFRAMER_KEYNUM = 1023;
    N->Euler = vmake(30, 0, 0);
    Keys({'Q'});  // stored into 1023, the number kept there
    EXPECT_EQ(KEYFRAMER_KEYNUM, 1023);
    N->Euler = vmake(40, 0, 0);
    tree->Root->Translation = vmake(5, 0, 0);
    Keys({'n'});  // 1023 read again
    EXPECT_EQ(KEYFRAMER_KEYNUM, 1023);
    EXPECT_EQ(N->Euler.x, 30.0f);
    EXPECT_EQ(tree->Root->Translation.x, 5.0f);
    KEYFRAMER_KEYNUM = -1;  // back to slot 0 through the step
    Keys({'n'});
    EXPECT_EQ(KEYFRAMER_KEYNUM, 1);
    KEYFRAMER_KEYNUM = 0;
    tree->ReadKey(0);
    EXPECT_EQ(N->Euler.x, 20.0f);
    // Playing or a processed scene: the keys do nothing.
    for (int c = 0; c < 2; c++) {
        ANIM = c == 0;
        SCENE_CALCULATED = c == 1;
        Keys({'x', 256});
        EXPECT_EQ(N->Euler.x, 20.0f);
        TabKeys[256] = 0;
    }
    ANIM = SCENE_CALCULATED = 0;
}

// Without a skinned current object the axis and arrow post the toolbar's move commands, the
// first held axis taking the press; no tree changes.
TEST_F(KeyPosing, ToolbarCommandsWithoutASkeleton) {
    Scene.WorldTrees[0] = nullptr;
    const struct {
        std::vector<int> keys;
        std::vector<int> posted;
    } cases[] = {
        {{'x', 256}, {40062}},   {{'x', 257}, {40063}},       {{'Y', 256}, {40064}},
        {{'y', 257}, {40065}},   {{'z', 256}, {40066}},       {{'Z', 257}, {40067}},
        {{'x', 'z', 256}, {40062}}, {{'x', 256, 257}, {40062, 40063}}, {{256}, {}},
    };
    for (const auto& c : cases) {
        Posted().clear();
        for (int k : c.keys) TabKeys[k] = 1;
        Frame();
        std::memset(TabKeys, 0, sizeof TabKeys);
        EXPECT_EQ(Posted(), c.posted);
    }
    Scene.WorldTrees[0] = tree;
    EXPECT_EQ(Node(1)->Euler.x, 0.0f);
    TOGGLE_ADDED = 1;  // the added objects' mode has no skeleton to pose
    Posted().clear();
    Keys({'x', 256});
    EXPECT_EQ(Posted(), std::vector<int>{40062});
    TOGGLE_ADDED = 0;
}

}  // namespace
