// The sculpt tool: its start on a world object or an empty work object, the working plane's glide,
// size and keys, clicks on the plane and on vertices, triangles and Shift polygons, the stroke's
// undo and flip, the cut by the plane (also on libcgal-demo meshes) and the write-back.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/tests/memoryscene.h"
#include "editor/tool_sculpt.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "modelling/edgetable.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// A named namespace: the tests are compiled in unity batches.
namespace sculpt_test {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;

std::vector<std::string> shownMessages;
void captureInfo(const char* text) { shownMessages.push_back(text); }

struct Sculpt : GLTest {
    void (*savedInfo)(const char*) = nullptr;
    float savedRadius = SMALLFSC;  // the tool sets the shared click radius
    void SetUp() override {
        GLTest::SetUp();
        savedRadius = SMALLFSC;
        ASSERT_TRUE(memoryscene::ViewAtRest(W, H));
        Render.Focal = 768.0f;
        TOGGLE_ADDED = 0;
        velZoom = 0;
        // The plane's size eases toward distance x 8 / 15: 5, its start.
        Scene.ViewDistance = 75.0f / 8.0f;
        SCULPT_BASE = vmake(0, 0, 0);
        SELECTED_TEXTURE = -1;
        memoryscene::Look(vmake(0, 0, 10), vmake(0, 0, 0));
        savedInfo = POK_INFO;
        POK_INFO = captureInfo;
        shownMessages.clear();
    }
    void TearDown() override {
        // The work object outlives the test; its edge buffer belongs to this test's context.
        if (SCULPT_OBJECT && SCULPT_OBJECT->Buffer2) {
            SCULPT_OBJECT->Buffer2->Release();
            delete SCULPT_OBJECT->Buffer2;
            SCULPT_OBJECT->Buffer2 = nullptr;
        }
        POK_INFO = savedInfo;
        SMALLFSC = savedRadius;
        SCULPT_MANIA = 0;
        SCULPT_NUMPOINTS = SCULPT_TRIANGULE = 0;
        memoryscene::Clear();
        std::fill(TabKeys, TabKeys + 512, 0);
        Bouton[0] = 0;
        GLTest::TearDown();
    }
    // The tool on an empty work object with the plane facing the camera: the plane z = 0.
    static void StartEmpty() {
        InitSculpt(-1);
        SCULPT_OBJECT_ROT = vmake(0, 0, 0);
    }
    static void Frame() {
        ASSERT_TRUE(Render.BEGIN());
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection(W, H);
        Render.LoadViewMatrix(MVIEW);
        DoSculpt();
        Render.END();
    }
    static CVector2 Screen(CVector p) {
        Render.LoadWorldMatrixId();
        return Render.Project2D(p);
    }
    static void Mouse(CVector p) {
        const CVector2 s = Screen(p);
        xMouse = (int)std::lround(s.x);
        yMouse = (int)std::lround(s.y);
    }
    // A press at p's pixel for one frame, then a frame with the button up.
    static void Click(CVector p) {
        Mouse(p);
        Bouton[0] = 1;
        Frame();
        Bouton[0] = 0;
        Frame();
    }
    static int Faces() { return SCULPT_OBJECT->nFaces; }
    static int Vertices() { return SCULPT_OBJECT->nVertices; }
};

TEST_F(Sculpt, ThreeClicksMakeOneTriangleInClickOrder) {
    SCULPT_NT = 7;
    StartEmpty();
    EXPECT_EQ(SCULPT_MANIA, 1);
    const CVector p[3] = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    Click(p[0]);
    Click(p[1]);
    EXPECT_EQ(SCULPT_NUMPOINTS, 2);
    EXPECT_EQ(Faces(), 0);
    Click(p[2]);
    ASSERT_EQ(Faces(), 1);
    EXPECT_EQ(SCULPT_NUMPOINTS, 0);
    const CFace& f = SCULPT_OBJECT->Faces[0];
    EXPECT_EQ(f.nT, 7);
    EXPECT_EQ(f.nL, 0);  // the vertex count before the stroke
    const int v[3] = {f.v0, f.v1, f.v2};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(SCULPT_OBJECT->Vertices[v[k]].Stok.x, p[k].x, 0.02f) << k;
        EXPECT_NEAR(SCULPT_OBJECT->Vertices[v[k]].Stok.y, p[k].y, 0.02f) << k;
        EXPECT_NEAR(SCULPT_OBJECT->Vertices[v[k]].Stok.z, 0, 1e-4f) << k;
    }
    // Holding the button adds one point: the press is consumed.
    Mouse(vmake(0.5f, 0.5f, 0));
    Bouton[0] = 1;
    Frame();
    EXPECT_EQ(Bouton[0], 0);
    Frame();
    EXPECT_EQ(SCULPT_NUMPOINTS, 1);
}

TEST_F(Sculpt, ClicksNearVerticesReuseTheLowestIndex) {
    StartEmpty();
    // The pick radius is 1 % of the render width.
    Frame();
    EXPECT_FLOAT_EQ(SMALLFSC, (float)W * 0.01f);
    CObject3D* o = SCULPT_OBJECT;
    // Two vertices a pixel apart on screen; the farther one has the lower index.
    const CVector2 c = Screen(vmake(0, 0, 0));
    const float unit = std::fabs(Screen(vmake(1, 0, 0)).x - c.x);  // pixels per unit at z = 0
    ASSERT_GT(unit, 10);
    o->Vertices[0].Stok = vmake(2.0f / unit, 0, 0);
    o->Vertices[1].Stok = vmake(0.5f / unit, 0, 0);
    o->nVertices = 2;
    EXPECT_EQ(SelectVertex(vmake(0, 0, 0)), 0);
    EXPECT_EQ(AddVertex(vmake(0, 0, 0)), 0);
    // Farther than the radius: a new vertex at the point.
    const float far = (2.0f + 1.5f * SMALLFSC) / unit;
    EXPECT_EQ(SelectVertex(vmake(far, 0, 0)), -1);
    EXPECT_EQ(AddVertex(vmake(far, 0, 0)), 2);
    EXPECT_EQ(o->nVertices, 3);
    // A click snaps to the vertex under the mouse, and off the square it counts only on one.
    o->nVertices = 0;
    const CVector corner = vmake(3, 3, 0), outside = vmake(7, 0, 0);
    o->Vertices[0].Stok = outside;
    o->nVertices = 1;
    Click(vmake(outside.x + 0.4f / unit, 0, 0));
    ASSERT_EQ(SCULPT_NUMPOINTS, 1);
    EXPECT_FLOAT_EQ(SCULPT_POINTS[0].x, outside.x);
    Click(vmake(0, 6.5f, 0));  // off the square, on no vertex
    EXPECT_EQ(SCULPT_NUMPOINTS, 1);
    Click(corner);
    EXPECT_EQ(SCULPT_NUMPOINTS, 2);
}

TEST_F(Sculpt, ShiftStrokeIsOnePolygonAndOneUndoRemovesIt) {
    StartEmpty();
    Click(vmake(-2, -2, 0));
    Click(vmake(-1, -2, 0));
    Click(vmake(0, 1, 0));
    ASSERT_EQ(Faces(), 1);
    const int before = Vertices();
    const CVector quad[4] = {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
    TabKeys[329] = 1;
    for (const CVector& q : quad) Click(q);
    EXPECT_EQ(SCULPT_TRIANGULE, 1);
    EXPECT_EQ(Faces(), 1);
    // The arrows do nothing while a Shift stroke has points.
    TabKeys[256] = 1;
    Frame();
    EXPECT_FLOAT_EQ(SCULPT_OBJECT_ROT.x, 0);
    TabKeys[256] = 0;
    TabKeys[329] = 0;
    Frame();
    ASSERT_EQ(Faces(), 3);
    EXPECT_EQ(Vertices(), before + 4);
    EXPECT_EQ(SCULPT_OBJECT->Faces[1].nL, before);
    EXPECT_EQ(SCULPT_OBJECT->Faces[2].nL, before);
    // Space flips only the newest face.
    const CFace f1 = SCULPT_OBJECT->Faces[1], f2 = SCULPT_OBJECT->Faces[2];
    TabKeys[32] = 1;
    Frame();
    EXPECT_EQ(TabKeys[32], 0);
    EXPECT_EQ(SCULPT_OBJECT->Faces[2].v1, f2.v2);
    EXPECT_EQ(SCULPT_OBJECT->Faces[2].v2, f2.v1);
    EXPECT_EQ(SCULPT_OBJECT->Faces[1].v1, f1.v1);
    // Left Command + Z undoes the whole quadrilateral and its vertices; the rotation stays.
    SCULPT_OBJECT_ROT = vmake(0, 0, 10);
    TabKeys[338] = 1;
    TabKeys['z'] = 1;
    Frame();
    TabKeys[338] = 0;
    EXPECT_EQ(Faces(), 1);
    EXPECT_EQ(Vertices(), before);
    EXPECT_FLOAT_EQ(SCULPT_OBJECT_ROT.z, 10);
    // Without the left Command key (the right one held) Z resets the rotation.
    TabKeys[339] = 1;
    TabKeys['z'] = 1;
    Frame();
    TabKeys[339] = 0;
    EXPECT_EQ(Faces(), 1);
    EXPECT_FLOAT_EQ(SCULPT_OBJECT_ROT.z, 0);
    // Backspace drops a stroke; forward delete undoes the newest stroke.
    Click(vmake(1, 1, 0));
    TabKeys[127] = 1;
    Frame();
    EXPECT_EQ(SCULPT_NUMPOINTS, 0);
    TabKeys[296] = 1;
    Frame();
    EXPECT_EQ(Faces(), 0);
    EXPECT_EQ(Vertices(), 0);
}

TEST_F(Sculpt, PlaneGlideSizeAndKeys) {
    StartEmpty();
    SCULPT_BASE = vmake(10, 0, 0);
    Frame();
    EXPECT_NEAR(SCULPT_BASE.x, 9.0f, 1e-5f);  // 10 % of the way home (the origin) a frame
    // The size holds while the view zooms fast, then eases 5 % a frame toward distance x 8 / 15.
    KSX = 5;
    Scene.ViewDistance = 30;
    velZoom = 0.2f;
    Frame();
    EXPECT_FLOAT_EQ(KSX, 5);
    velZoom = 0;
    Frame();
    EXPECT_NEAR(KSX, 0.95f * 5 + 0.05f * 16, 1e-4f);
    // Held arrows turn 8 degrees a frame; letters set the presets.
    const struct {
        int key;
        CVector rot;
    } turns[] = {{256, {8, 0, 0}}, {257, {-8, 0, 0}}, {258, {0, 8, 0}}, {259, {0, -8, 0}}, {300, {0, 0, 8}},
                 {301, {0, 0, -8}}, {'x', {0, -90, 0}}, {'Y', {-90, 0, 0}}};
    for (const auto& t : turns) {
        SCULPT_OBJECT_ROT = vmake(0, 0, 0);
        TabKeys[t.key] = 1;
        Frame();
        EXPECT_FLOAT_EQ(SCULPT_OBJECT_ROT.x, t.rot.x) << t.key;
        EXPECT_FLOAT_EQ(SCULPT_OBJECT_ROT.y, t.rot.y) << t.key;
        EXPECT_FLOAT_EQ(SCULPT_OBJECT_ROT.z, t.rot.z) << t.key;
        TabKeys[t.key] = 0;
    }
    // Nudges: world axes, or the plane's own with left Shift and no stroke point.
    SCULPT_OBJECT_ROT = vmake(0, 0, 0);
    SCULPT_DECAL = vmake(0, 0, 0);
    TabKeys['i'] = 1;
    TabKeys['O'] = 1;
    Frame();
    EXPECT_FLOAT_EQ(SCULPT_DECAL.x, 0.5f);
    EXPECT_FLOAT_EQ(SCULPT_DECAL.y, -0.5f);
    TabKeys[329] = 1;
    TabKeys['p'] = 1;
    Frame();
    TabKeys[329] = 0;
    EXPECT_NEAR(std::fabs(SCULPT_DECAL.z), 0.5f, 1e-5f);  // along the unit normal (0, 0, +-1)
    // Tab shows the selected texture only when one is selected.
    TabKeys[9] = 1;
    Frame();
    EXPECT_EQ(DOSCULPT_TEXTURE, 0);
    SELECTED_TEXTURE = 0;
    TabKeys[9] = 1;
    Frame();
    EXPECT_EQ(DOSCULPT_TEXTURE, 1);
}

TEST_F(Sculpt, RefusalsAndBounds) {
    StartEmpty();
    // A ray parallel to the plane gives no point: no click counts.
    SCULPT_OBJECT_ROT = vmake(0, 90, 0);
    Click(vmake(0, 0, 0));
    EXPECT_EQ(SCULPT_NUMPOINTS, 0);
    SCULPT_OBJECT_ROT = vmake(0, 0, 0);
    // Strokes stop at 512 points.
    TabKeys[329] = 1;
    SCULPT_NUMPOINTS = SCULPT_STROKE;
    SCULPT_TRIANGULE = 1;
    Click(vmake(0, 0, 0));
    EXPECT_EQ(SCULPT_NUMPOINTS, SCULPT_STROKE);
    SCULPT_NUMPOINTS = 0;
    SCULPT_TRIANGULE = 0;
    TabKeys[329] = 0;
    // A stroke past the capacity is refused with a message, nothing changed.
    CObject3D* o = SCULPT_OBJECT;
    o->nVertices = 3;
    o->Vertices[0].Stok = vmake(4, 4, 0);
    o->Vertices[1].Stok = vmake(4.5f, 4, 0);
    o->Vertices[2].Stok = vmake(4, 4.5f, 0);
    o->nFaces = SCULPT_FACES;
    for (int f = 0; f < SCULPT_FACES; f++) o->Faces[f].Init(0, 1, 2), o->Faces[f].nL = -1;
    o->SetFaces();
    Click(vmake(-1, -1, 0));
    Click(vmake(1, -1, 0));
    Click(vmake(0, 1, 0));
    EXPECT_EQ(Faces(), SCULPT_FACES);
    EXPECT_EQ(Vertices(), 3);
    ASSERT_FALSE(shownMessages.empty());
    SCULPT_OBJECT->nFaces = 0;
    SCULPT_MANIA = 0;
    // World objects over 20,000 faces or 60,000 vertices are refused; the tool stays off.
    CObject3D* many = new CObject3D;
    many->Init(3, SCULPT_FACES + 1);
    CObject3D* wide = new CObject3D;
    wide->Init(SCULPT_VERTICES + 1, 1);
    const int a = memoryscene::World(many), b = memoryscene::World(wide);
    shownMessages.clear();
    InitSculpt(a);
    InitSculpt(b);
    EXPECT_EQ(SCULPT_MANIA, 0);
    EXPECT_EQ(shownMessages, (std::vector<std::string>{"Object contains too much faces", "Object contains too much vertices"}));
}

TEST_F(Sculpt, StartOnWorldObjectUndoAndWriteBack) {
    CObject3D* box = memoryscene::Box(vmake(4, 0, 0));
    const int n = memoryscene::World(box);
    const int faces = box->nFaces, world = Scene.NbWorldObjects;
    box->Faces[0].nT = 3;
    InitSculpt(n);
    ASSERT_EQ(SCULPT_MANIA, 1);
    EXPECT_EQ(SCULPT_NT, 3);
    EXPECT_FLOAT_EQ(SCULPT_BASE_COO.x, 4);
    EXPECT_EQ(Faces(), faces);
    EXPECT_NEAR(SCULPT_OBJECT->Vertices[0].Stok.x, box->Vertices[0].Stok.x + 4, 1e-5f);  // world positions
    for (int f = 0; f < Faces(); f++) EXPECT_EQ(SCULPT_OBJECT->Faces[f].nL, -1);
    // The plane glides toward the object's position; an undo right away removes nothing.
    Frame();
    EXPECT_NEAR(SCULPT_BASE.x, 0.4f, 1e-5f);
    SculptUndoStroke();
    EXPECT_EQ(Faces(), faces);
    // Leaving writes the work object into the slot once, centred and placed where it was drawn.
    EndSculpt();
    EXPECT_EQ(SCULPT_MANIA, 0);
    EXPECT_EQ(Scene.NbWorldObjects, world);
    CObject3D* back = Scene.WorldObjects[n];
    EXPECT_EQ(back->nFaces, faces);
    EXPECT_NEAR(back->Coo.x, 4, 1e-4f);
    EXPECT_EQ(back->Modified, 1);
    // Started empty, a face-less work object leaves the scene untouched; with a face it is added.
    StartEmpty();
    EndSculpt();
    EXPECT_EQ(Scene.NbWorldObjects, world);
    StartEmpty();
    Click(vmake(-1, -1, 0));
    Click(vmake(1, -1, 0));
    Click(vmake(0, 1, 0));
    EndSculpt();
    ASSERT_EQ(Scene.NbWorldObjects, world + 1);
    EXPECT_EQ(Scene.WorldObjects[world]->nFaces, 1);
    EXPECT_EQ(SCULPT_OBJECT_WO, world);
}

// The cut keeps one side of the plane: closed meshes stay closed, by position and by shared
// corners (the elephant's half through its centre came out as 7,608 vertices for 3,242 faces),
// no vertex lies beyond the plane, and no face keeps a stroke marker. (libcgal-demo's cow crosses
// itself: it has no inside for a cut to close.)
TEST_F(Sculpt, CutByThePlaneKeepsAClosedHalf) {
    std::vector<CObject3D*> meshes = {memoryscene::Box(vmake(0, 0, 0))};
    for (const char* name : {"elephant", "dino"}) meshes.push_back(cgalmesh::Load(name));
    for (CObject3D* mesh : meshes) {
        ASSERT_NE(mesh, nullptr);
        SCOPED_TRACE(mesh->nFaces);
        mesh->Coo = mesh->Rot = vmake(0, 0, 0);
        mesh->Calculate();
        const int n = memoryscene::World(mesh);
        InitSculpt(n);
        ASSERT_EQ(SCULPT_MANIA, 1);
        // The plane through the mesh's centre, facing +z; then one off the mesh.
        SCULPT_BASE = SCULPT_OBJECT->Center();
        const CVector normal = vmake(0, 0, 1);
        const int before = Faces(), points = Vertices();
        SCULPT_BASE.z += 1000;
        SculptCut(normal);
        EXPECT_EQ(Faces(), before);
        EXPECT_EQ(Vertices(), points);
        EXPECT_TRUE(shownMessages.empty()) << shownMessages[0];
        SCULPT_BASE.z -= 1000;
        const float z = SCULPT_BASE.z;
        SculptCut(normal);
        EXPECT_TRUE(shownMessages.empty()) << shownMessages[0];
        ASSERT_GT(Faces(), 0);
        EXPECT_EQ(CountOpenEdges(SCULPT_OBJECT), 0);
        EXPECT_EQ(cgalmesh::OpenEdgesByIndex(SCULPT_OBJECT), 0);
        EXPECT_FALSE(cgalmesh::HasNaN(SCULPT_OBJECT));
        float lo = 1e30f, hi = -1e30f;
        for (int i = 0; i < Vertices(); i++) {
            lo = std::min(lo, SCULPT_OBJECT->Vertices[i].Stok.z);
            hi = std::max(hi, SCULPT_OBJECT->Vertices[i].Stok.z);
        }
        // One side only, whichever the split keeps, with the cap on the plane.
        const float eps = 1e-3f * std::max(1.0f, hi - lo);
        EXPECT_TRUE(hi <= z + eps || lo >= z - eps) << lo << " " << hi << " " << z;
        for (int f = 0; f < Faces(); f++) EXPECT_EQ(SCULPT_OBJECT->Faces[f].nL, -1);
        SCULPT_MANIA = 0;
    }
}

}  // namespace sculpt_test
