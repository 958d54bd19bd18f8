// The quick edit: mode keys, handle hits, drags along one axis with the two-pixel threshold,
// snapping to eighths of the extent and to 15 degrees, duplication every 20 frames, the refusals;
// the bone handles' accumulated steps.
#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/projection.h"
#include "editor/quickedit.h"
#include "editor/tests/memoryscene.h"
#include "mesh/vecops.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"
#include "platform/headless/gltest.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/attributetext.h"
#include "scene/secondary.h"
#include "scene/tests/bonechain.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;

struct QuickEdit : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        savedFocal = Render.Focal;
        savedDistance = Scene.ViewDistance;
        Render.Focal = 0.4f * W;  // as the frame function sets it for the window
        const std::vector<unsigned char> white(16 * 16 * 4, 255);  // the handles' ribbons are white-textured
        Render.CreateTexture(1023, 16, white.data(), 16, 0);
        RENDERX = W;
        RENDERY = H;
        std::fill(TabKeys, TabKeys + 512, 0);
        TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_AMPOULES = 0;
        std::fill(WorldObjectSelected, WorldObjectSelected + 8192, 0);
        Scene.VertexSelection = Scene.FaceSelectionMode = Scene.FaceCreationMode = 0;
        ACTIVATE_TRANSFORM = ACTIVATE_TRANSFORM_BONES = 0;
        BONES_TREE_QDX = BONES_TREE_QDY = -1;
        FLAG_NEWOBJECT = 0;
        quickedit_delay = 0;
        quickedit_bounding_ground = 0;
        activated_quickedit = nullptr;
        SELECTED_PIVOT = -1;
        Bouton[0] = 0;
        // Every mode that holds the handles back off, as a new editor has it (a script run left
        // the command line's fade, and the handles stayed still).
        SCULPT_MANIA = GEOMETRY_BLENDING = GEOMETRY_TAPING = TOGGLE_SELECTSHAPE = TOGGLE_SELECTPATHS = 0;
        SPRAY_MANIA = BRUSH_MANIA = MAPPEREDIT_MANIA = edscript = TABCOMMAND = 0;
        SCENEMODULE = nullptr;
        ClearStandInLog();
        ClearEditorServiceLog();
        Look(vmake(0, 0, 10), vmake(0, 0, 0));
        Scene.ViewDistance = 10;
        Scene.CurrentWorldObject = memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    }
    void TearDown() override {
        memoryscene::Clear();
        std::fill(TabKeys, TabKeys + 512, 0);
        ACTIVATE_TRANSFORM = ACTIVATE_TRANSFORM_BONES = 0;
        BONES_TREE_QDX = BONES_TREE_QDY = -1;
        PROCESS_QUICK_EDIT = 0;
        Render.Focal = savedFocal;
        Scene.ViewDistance = savedDistance;
        GLTest::TearDown();
    }
    float savedFocal = 0, savedDistance = 0;
    static void Look(CVector eye, CVector target) { memoryscene::Look(eye, target); }
    // One frame at window point (x, y) with the left button as given.
    static void Frame(float x, float y, int left) {
        xMouse = (int)std::lround(x);
        yMouse = (int)std::lround(y);
        Bouton[0] = left;
        ProcessQuickEdit();
    }
    // The window point three quarters of the way from the centre to the positive end of the
    // handle of direction d (the segment runs 1.5 x SizePrimitive3D x D / 8 either side; its hit
    // tolerance grows toward that end).
    static WindowPoint OnHandle(CVector centre, CVector d) {
        const float half = 1.5f * SizePrimitive3D * Scene.ViewDistance / 8;
        return ProjectToWindow(Render, vadd(centre, vscale(d, 0.75f * half)));
    }
    static int Undos(const char* code) {
        int n = 0;
        for (const std::string& l : EditorServiceLog()) n += l == std::string("undo ") + code + " 0";
        return n;
    }
    // Press on the handle, then `frames` frames dragging by (dx, dy) pixels each, then release.
    static void Drag(const WindowPoint& at, float dx, float dy, int frames) {
        Frame(at.x, at.y, 0);  // hover: the hit test sets the orientation
        Frame(at.x, at.y, 1);
        for (int i = 1; i <= frames; i++) Frame(at.x + dx * i, at.y + dy * i, 1);
        Frame(at.x + dx * frames, at.y + dy * frames, 0);
    }
    // +1 when the x handle runs to the right on the screen, -1 to the left.
    static float XSide() {
        return OnHandle(Target, vmake(1, 0, 0)).x > ProjectToWindow(Render, Target).x ? 1.0f : -1.0f;
    }
    CObject3D* Current() { return Scene.WorldObjects[Scene.CurrentWorldObject]; }
};

TEST_F(QuickEdit, KeysAndHandles) {
    const struct {
        const char* name;
        std::vector<int> keys;
        int segments, circles, process;
    } cases[] = {
        {"t", {'t'}, 3, 0, 1},
        {"t and r: move", {'t', 'r'}, 3, 0, 1},
        {"R", {'R'}, 0, 3, 1},
        {"left Command hides them", {'t', 338}, 0, 0, 0},
        {"no key", {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(TabKeys, TabKeys + 512, 0);
        for (int k : c.keys) TabKeys[k] = 1;
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Frame(3, 3, 0);
        // Seen from +z: the x segment is red where OnHandle points; the z arc lies in the view
        // plane around the centre, while the z segment points at the camera.
        Render.Flush();
        const std::vector<unsigned char> px = gltest_read_rgba(0, 0, W, H);
        const WindowPoint x = OnHandle(Target, vmake(1, 0, 0)), o = ProjectToWindow(Render, Target);
        const unsigned char* onX = &px[4 * ((H - 1 - (int)std::lround(x.y)) * W + (int)std::lround(x.x))];
        int blueAway = 0;
        for (int row = 0; row < H; row++)
            for (int col = 0; col < W; col++) {
                const unsigned char* p = &px[4 * (row * W + col)];
                blueAway += p[2] > 40 && p[0] < 20 && std::hypot(col - o.x, (H - 1 - row) - o.y) > 12;
            }
        EXPECT_EQ(onX[0] > 40 && onX[1] < 20, c.segments > 0);
        EXPECT_EQ(blueAway > 20, c.circles > 0);
        EXPECT_EQ(PROCESS_QUICK_EDIT, c.process);
    }
}

TEST_F(QuickEdit, MoveAlongOneAxisWithTheThreshold) {
    TabKeys['t'] = 1;
    Frame(3, 3, 0);  // SDD and the handle size
    const struct {
        const char* name;
        float pixels;  // per frame, along the screen
        float moved;   // along x after 4 frames
    } cases[] = {{"one pixel a frame: nothing", 1, 0}, {"two pixels: one step a frame", 2, 0.2f},
                 {"back to the left", -4, -0.4f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Current()->Coo = vmake(0, 0, 0);
        ClearEditorServiceLog();
        FLAG_NEWOBJECT = 0;
        // Motion along the handle's screen direction moves toward its positive end.
        Drag(OnHandle(Target, vmake(1, 0, 0)), c.pixels * XSide(), 0, 4);
        EXPECT_NEAR(Current()->Coo.x, c.moved, 1e-5);
        EXPECT_EQ(Current()->Coo.y, 0);
        EXPECT_EQ(Current()->Coo.z, 0);
        EXPECT_EQ(Undos("40045"), 1);
        EXPECT_EQ(FLAG_NEWOBJECT, 888);
        EXPECT_EQ(ACTIVATE_TRANSFORM, 0);
    }
    // The y handle follows vertical motion: up the screen is up in the world (-y).
    Current()->Coo = vmake(0, 0, 0);
    Drag(OnHandle(Target, vmake(0, 1, 0)), 0, 4, 2);
    EXPECT_EQ(Current()->Coo.x, 0);
    EXPECT_NEAR(std::fabs(Current()->Coo.y), 0.2f, 1e-5);
}

TEST_F(QuickEdit, SnappingToEighthsAnd15Degrees) {
    const struct {
        const char* name;
        int ground;
        float halfBase, halfTop, halfDepth;  // a frustum: base (largest y) and top half widths
        float step;                          // the snap step along x; 0: unsnapped
    } cases[] = {
        {"a cube: eighths of 2", 0, 1, 1, 1, 0.25f},
        {"narrow base, normal bound: the widest part", 0, 0.5f, 2, 1, 0.5f},
        {"narrow base, ground bound: the base", 1, 0.5f, 2, 1, 0.125f},
        {"no extent along x: unsnapped", 0, 0, 0, 1, 0},
    };
    TabKeys['t'] = 1;
    TabKeys[329] = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CObject3D* o = Current();
        for (int v = 0; v < o->nVertices; v++) {
            CVector& p = o->Vertices[v].Stok;
            const float half = p.y > 0 ? c.halfBase : c.halfTop;
            p = vmake(p.x > 0 ? half : -half, p.y, p.z > 0 ? c.halfDepth : -c.halfDepth);
        }
        o->Coo = vmake(0.01f, 0, 0);
        quickedit_bounding_ground = c.ground;
        activated_quickedit = nullptr;
        Frame(3, 3, 0);
        // Shift halves the move: 3 frames of 3 steps of 0.05 / 2 = 0.225 in all.
        Drag(OnHandle(Target, vmake(1, 0, 0)), 5 * XSide(), 0, 3);
        const float x = o->Coo.x;
        if (c.step > 0) {
            EXPECT_NEAR(x / c.step, std::round(x / c.step), 1e-4) << x;
            EXPECT_NEAR(x, std::trunc(0.235f / c.step) * c.step, 1e-4);
        } else {
            EXPECT_NEAR(x, 0.235f, 1e-4);
        }
    }
    // Rotation snaps each angle to 15 degrees toward zero.
    TabKeys['t'] = 0;
    TabKeys['r'] = 1;
    CObject3D* o = Current();
    Frame(3, 3, 0);
    for (float angle : {0.0f, 7.0f, 22.0f, -31.0f}) {
        o->Rot = vmake(angle, angle, angle);
        activated_quickedit = nullptr;
        ACTIVATE_TRANSFORM = 1;
        Bouton[0] = 1;
        xMouse = axMouseQE + 3;
        yMouse = ayMouseQE;
        CircleOrientation = 0;
        ProcessQuickEdit();
        for (float a : {o->Rot.x, o->Rot.y, o->Rot.z}) EXPECT_EQ(std::fmod(a, 15.0f), 0.0f) << a;
        ACTIVATE_TRANSFORM = 0;
    }
}

TEST_F(QuickEdit, CopiesEvery20Frames) {
    TabKeys['t'] = 1;
    TabKeys[329] = 1;
    for (int frame = 0; frame < 45; frame++) {
        TabKeys[32] = 1;  // a copy clears it
        Frame(3, 3, 0);
    }
    EXPECT_EQ(Scene.NbWorldObjects, 4);  // frames 0, 20 and 40
    EXPECT_EQ(Scene.CurrentWorldObject, 3);
    EXPECT_EQ(Scene.PreviousWorldObject, 2);
    // A full array takes no copy.
    const int n = Scene.NbWorldObjects;
    Scene.NbWorldObjects = 8192;
    quickedit_delay = 0;
    TabKeys[32] = 1;
    Frame(3, 3, 0);
    EXPECT_EQ(Scene.NbWorldObjects, 8192);
    EXPECT_EQ(Scene.CurrentWorldObject, 3);
    Scene.NbWorldObjects = n;
}

TEST_F(QuickEdit, ScaleHandlesAndRefusals) {
    TabKeys['s'] = 1;
    TabKeys[32] = 1;
    Frame(3, 3, 0);
    // Space alone: the uniform scale; with the multi-selection the per-axis handles.
    Frame(3, 3, 1);
    EXPECT_EQ(ACTIVATE_TRANSFORM, 4);
    Frame(3, 3, 0);
    EXPECT_EQ(ACTIVATE_TRANSFORM, -1);
    EXPECT_NE(FLAG_NEWOBJECT, 888);
    ACTIVATE_TRANSFORM = 0;
    TOGGLE_SELECTION = 1;
    const WindowPoint at = OnHandle(Target, vmake(1, 0, 0));
    Frame(at.x, at.y, 0);
    Frame(at.x, at.y, 1);
    EXPECT_EQ(ACTIVATE_TRANSFORM, 1);
    Frame(at.x, at.y, 0);
    TOGGLE_SELECTION = 0;
    // A uniform scale leaves a world object with a bone tree alone; an added object that refers
    // to another is not scaled by the axis handles.
    Scene.WorldTrees[Scene.CurrentWorldObject] = BoneChain(1);
    const float x0 = Current()->Vertices[0].Stok.x;
    ACTIVATE_TRANSFORM = 4;
    Frame(3, 3, 1);
    Frame(3, 0, 1);
    EXPECT_EQ(Current()->Vertices[0].Stok.x, x0);
    Frame(3, 0, 0);
    TabKeys[32] = 0;
    ACTIVATE_TRANSFORM = 0;
    memoryscene::Added(memoryscene::Box(vmake(0, 0, 0)));
    CObject3D* a = memoryscene::Box(vmake(0, 0, 0));
    a->AddedReference = 0;
    const int r = memoryscene::Added(a);
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = r;
    Drag(OnHandle(Target, vmake(1, 0, 0)), 8, 0, 3);
    EXPECT_EQ(a->Vertices[0].Stok.x, x0);
    // The other added object is.
    Scene.CurrentWorldObject = 0;
    Drag(OnHandle(Target, vmake(1, 0, 0)), 8, 0, 3);
    EXPECT_NE(Scene.AddedObjects[0]->Vertices[0].Stok.x, x0);
    TOGGLE_ADDED = 0;
}

TEST_F(QuickEdit, BoneHandlesAddSlowMotionsUp) {
    CTree* t = BoneChain(2);
    Scene.WorldTrees[Scene.CurrentWorldObject] = t;
    t->Node(1)->Pivot = vmake(0, 0, 0);
    SELECTED_PIVOT = 1;
    const struct {
        const char* name;
        char key;
        int space;
        float dx, dy;  // pixels a frame
        int frames;
        float rotated, scaled;  // about / along the x handle
    } cases[] = {
        // 180 / 256 of a step a pixel: a step every second frame.
        {"one pixel a frame adds up to rotation steps", 'r', 0, 1, 0, 6, 6, 0},
        {"Space: twice the rotation step", 'r', 1, 1, 0, 6, 12, 0},
        // 250 / 256 a pixel: three pixels make two steps a frame.
        {"scale", 's', 0, 0, -3, 2, 0, -0.0125f * 4},
        {"Space: eight times the scale step", 's', 1, 0, -3, 2, 0, -0.1f * 4},
        {"a diagonal of equal steps takes the vertical motion", 's', 0, 3, -3, 2, 0, -0.0125f * 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(TabKeys, TabKeys + 512, 0);
        TabKeys[(int)c.key] = 1;
        TabKeys[32] = c.space;
        CNode* n = t->Node(1);
        n->Euler = vmake(0, 0, 0);
        n->Scale = vmake(1, 1, 1);
        BonesTreeQuickEdit();
        ACTIVATE_TRANSFORM_BONES = 1;  // the x handle pressed
        Bouton[0] = 1;
        float x = 100, y = 100;
        for (int i = 0; i <= c.frames; i++) {
            xMouse = (int)x;
            yMouse = (int)y;
            BonesTreeQuickEdit();
            x += c.dx;
            y += c.dy;
        }
        EXPECT_EQ(PROCESS_QUICK_EDIT, 1);
        EXPECT_NEAR(n->Euler.x, c.rotated, 1e-4);
        EXPECT_NEAR(n->Scale.x - 1, c.scaled, 1e-4);
        EXPECT_EQ(n->Euler.y, 0);
        // While the drag has an origin the object handles stay still.
        const CVector before = Current()->Coo;
        ProcessQuickEdit();
        EXPECT_EQ(Current()->Coo.x, before.x);
        Bouton[0] = 0;
        BonesTreeQuickEdit();
        EXPECT_EQ(ACTIVATE_TRANSFORM_BONES, 0);
        EXPECT_EQ(BONES_TREE_QDX, -1);
    }
}

}  // namespace

namespace {

// The vertex mode: the handles at the selected vertices, a move in the object's own frame (a
// turned object's selected vertices go along the world x axis), a rotation about their centroid.
TEST_F(QuickEdit, SelectedVertices) {
    CObject3D* o = Current();
    o->Rot = vmake(0, 90, 0);
    o->Calculate();
    Scene.VertexSelection = 1;
    std::vector<CVector> rest;
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].tag2 = o->Vertices[v].Stok.y > 0;
        rest.push_back(o->Vertices[v].Stok);
    }
    TabKeys['t'] = 1;
    Frame(3, 3, 0);
    EXPECT_FLOAT_EQ(SizePrimitive3D, 0.6f);
    CVector centre = {0, 0, 0};
    int n = 0;
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag2) centre = vadd(centre, o->Vertices[v].Calc), n++;
    centre = vscale(centre, 1.0f / (float)n);
    const float side = OnHandle(centre, vmake(1, 0, 0)).x > ProjectToWindow(Render, centre).x ? 1.0f : -1.0f;
    Drag(OnHandle(centre, vmake(1, 0, 0)), 4 * side, 0, 2);
    o->Calculate();
    for (int v = 0; v < o->nVertices; v++) {
        const CVertex& x = o->Vertices[v];
        if (!x.tag2) {
            EXPECT_EQ(x.Stok.x, rest[v].x);
            EXPECT_EQ(x.Stok.z, rest[v].z);
            continue;
        }
        EXPECT_NEAR(x.Stok.y, rest[v].y, 1e-5);
        EXPECT_GT(std::fabs(x.Stok.z - rest[v].z), 1e-3);  // the world x axis is the object's z
        EXPECT_NEAR(x.Stok.x, rest[v].x, 1e-5);
    }
    // A rotation about z keeps each selected vertex's distance to the selection's centroid.
    TabKeys['t'] = 0;
    TabKeys['r'] = 1;
    CVector c = {0, 0, 0};
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag2) c = vadd(c, o->Vertices[v].Stok);
    c = vscale(c, 1.0f / (float)n);
    std::vector<float> before;
    for (int v = 0; v < o->nVertices; v++) before.push_back(vsub(o->Vertices[v].Stok, c).Norme());
    std::vector<CVector> moved;
    for (int v = 0; v < o->nVertices; v++) moved.push_back(o->Vertices[v].Stok);
    Frame(3, 3, 0);
    ACTIVATE_TRANSFORM = 3;
    CircleOrientation = 0;
    Bouton[0] = 1;
    xMouse = axMouseQE + 10;
    yMouse = ayMouseQE;
    ProcessQuickEdit();
    int turned = 0;
    for (int v = 0; v < o->nVertices; v++) {
        if (!o->Vertices[v].tag2) continue;
        EXPECT_NEAR(vsub(o->Vertices[v].Stok, c).Norme(), before[v], 1e-4);
        turned += vsub(o->Vertices[v].Stok, moved[v]).Norme() > 1e-4f;
        EXPECT_NEAR(o->Vertices[v].Stok.z, moved[v].z, 1e-5);
    }
    EXPECT_GT(turned, 0);
    // The x scale handle stretches the selected vertices along x about their centroid.
    TabKeys['r'] = 0;
    TabKeys['s'] = 1;
    for (int v = 0; v < o->nVertices; v++) moved[v] = o->Vertices[v].Stok;
    Frame(3, 3, 0);
    ACTIVATE_TRANSFORM = 1;
    CircleOrientation = 0;
    CircleOrientationSign = 1;
    Bouton[0] = 1;
    xMouse = axMouseQE + 40;
    yMouse = ayMouseQE;
    ProcessQuickEdit();
    int stretched = 0;
    for (int v = 0; v < o->nVertices; v++) {
        const CVector& p = o->Vertices[v].Stok;
        EXPECT_NEAR(p.y, moved[v].y, 1e-4);
        EXPECT_NEAR(p.z, moved[v].z, 1e-4);
        if (!o->Vertices[v].tag2) {
            EXPECT_EQ(p.x, moved[v].x);
        }
        stretched += std::fabs(p.x - moved[v].x) > 1e-4f;
    }
    EXPECT_GT(stretched, 0);
    TabKeys['s'] = 0;
    ACTIVATE_TRANSFORM = 0;
    Scene.VertexSelection = 0;
}

// The move handle of a bone pulls the chain by inverse kinematics: the node's ancestors turn.
TEST_F(QuickEdit, BoneMovePullsTheChain) {
    // Four nodes: the root's single son is held, the joint between turns.
    CTree* t = BoneChain(4);
    Scene.WorldTrees[Scene.CurrentWorldObject] = t;
    for (int id = 0; id < 4; id++) {
        t->Node(id)->Quaternion.Id();
        t->Node(id)->Pivot = vmake(0, -1.5f * id, 0);
    }
    SELECTED_PIVOT = 3;
    TabKeys['t'] = 1;
    BonesTreeQuickEdit();
    ACTIVATE_TRANSFORM_BONES = 1;
    Bouton[0] = 1;
    for (int i = 0; i < 4; i++) {
        xMouse = 100 + 20 * i;
        yMouse = 100;
        BonesTreeQuickEdit();
    }
    float turned = 0;
    for (int id = 0; id < 3; id++) {
        const CQuaternion& q = t->Node(id)->Quaternion;
        turned += q.x * q.x + q.y * q.y + q.z * q.z;
    }
    EXPECT_GT(turned, 0);
    Bouton[0] = 0;
    BonesTreeQuickEdit();
}

}  // namespace

namespace {

// Left Option in the vertex mode: the handles' axes become the frame of the extrusion normal and
// each selected vertex takes the move in the frame of its own normal, so the x handle moves every
// vertex along its own normal; without Option every vertex moves by one vector.
TEST_F(QuickEdit, OptionMovesVerticesAlongTheirNormals) {
    CObject3D* o = Current();
    Scene.VertexSelection = 1;
    NORMALEXTRUDE = vmake(0, 0, 1);  // its frame's first axis is (0, -1, 0)
    TabKeys['t'] = 1;
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option ? "left Option" : "plain");
        TabKeys[335] = option;
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 1;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;  // no face selected
        o->Calculate();
        std::vector<CVector> rest, normal;
        for (int v = 0; v < o->nVertices; v++) {
            rest.push_back(o->Vertices[v].Stok);
            normal.push_back(vdirection(o->Vertices[v].Norm));
        }
        Frame(3, 3, 0);
        CVector centre = {0, 0, 0};
        for (int v = 0; v < o->nVertices; v++) centre = vadd(centre, o->Vertices[v].Calc);
        centre = vscale(centre, 1.0f / (float)o->nVertices);
        const float side = OnHandle(centre, vmake(1, 0, 0)).x > ProjectToWindow(Render, centre).x ? 1.0f : -1.0f;
        // Two frames of 4 pixels toward the handle's end: two steps of 0.1, a quarter of each.
        Drag(OnHandle(centre, vmake(1, 0, 0)), 4 * side, 0, 2);
        const CVector first = vsub(o->Vertices[0].Stok, rest[0]);
        for (int v = 0; v < o->nVertices; v++) {
            const CVector d = vsub(o->Vertices[v].Stok, rest[v]);
            if (option) {
                // Along the vertex's own normal, the same way for all (the cube shrinks).
                const float along = vdot(d, normal[v]);
                EXPECT_NEAR(along, -0.05f, 1e-4) << v;
                EXPECT_NEAR(vsub(d, vscale(normal[v], along)).Norme(), 0, 1e-4) << v;
            } else {
                EXPECT_NEAR(std::fabs(d.x), 0.05f, 1e-5) << v;
                EXPECT_NEAR(vsub(d, first).Norme(), 0, 1e-5) << v;
            }
        }
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = rest[v];
    }
    NORMALEXTRUDE = vmake(0, -1, 0);
    Scene.VertexSelection = 0;
}

// An added object that stands for a virtual object: the scale handles change its "SCALE"
// attribute and its row's scale, not its vertices; moves and turns reach its clone in the loaded
// secondary scene, and nothing reaches a scene still loading.
TEST_F(QuickEdit, VirtualObjectsScaleByAttributeAndCarryTheirClone) {
    constexpr int slot = 7;
    SecondaryScene* s = new SecondaryScene;
    s->Index = slot;
    s->Scene = new ZOR;
    s->Ready = 1;
    SCENES[slot] = s;
    CObject3D* o = memoryscene::Box(vmake(0, 0, 0));
    o->KeyNames = static_cast<char*>(std::malloc(16));
    std::snprintf(o->KeyNames, 16, "SCALE 2\n");
    o->VirtualObject = 0;
    const int n = memoryscene::Added(o);
    VirtualObject& row = OnTheFlyObjects[0];
    row = VirtualObject{};
    row.Owner = &Scene;
    row.OwnerIndex = n;
    row.SceneSlot = slot;
    row.CloneIndex = 0;
    row.ReferentIndex = row.ReferentKind = -1;
    row.Scale = 2;
    nbOnTheFlyObjects = 1;
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = n;
    DirtVirtualObjects = 0;
    const CVector corner = o->Vertices[0].Stok;

    TabKeys['s'] = 1;
    Frame(3, 3, 0);
    // Two frames of 8 pixels toward the x handle's end: two increments of 0.25, each a factor
    // 1 + 0.005 x 0.25 of the attribute (which keeps three decimals).
    Drag(OnHandle(Target, vmake(1, 0, 0)), 8 * XSide(), 0, 2);
    const float expected = 2 * (1 + 0.00125f) * (1 + 0.00125f);
    EXPECT_NEAR(GetFieldf(o, "SCALE"), expected, 2e-3);
    EXPECT_NEAR(row.Scale, expected, 2e-3);
    EXPECT_GT(row.Scale, 2);
    EXPECT_EQ(DirtVirtualObjects, 1);
    EXPECT_EQ(o->Vertices[0].Stok.x, corner.x);
    EXPECT_EQ(o->Vertices[0].Stok.y, corner.y);
    TabKeys['s'] = 0;

    const struct {
        const char* name;
        char key;
        int ready;
    } cases[] = {{"move", 't', 1}, {"turn", 'r', 1}, {"move, the scene still loading", 't', 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s->Ready = c.ready;
        InfoClone& clone = s->Scene->Clones[0];
        clone.Position = vmake(9, 9, 9);
        clone.Rotation = vmake(9, 9, 9);
        o->Coo = o->Rot = vmake(0, 0, 0);
        TabKeys[(int)c.key] = 1;
        Frame(3, 3, 0);
        // Along the x handle for the move; the x ring of the turn lies across the view.
        const WindowPoint at = c.key == 't' ? OnHandle(Target, vmake(1, 0, 0)) : ProjectToWindow(Render, Target);
        if (c.key == 't') {
            Drag(at, 8 * XSide(), 0, 2);
        } else {
            Frame(at.x, at.y, 0);
            ACTIVATE_TRANSFORM = 1;
            CircleOrientation = 0;
            Frame(at.x + 8, at.y, 1);
            Frame(at.x + 8, at.y, 0);
        }
        TabKeys[(int)c.key] = 0;
        const CVector moved = c.key == 't' ? o->Coo : o->Rot, carried = c.key == 't' ? clone.Position : clone.Rotation;
        EXPECT_GT(moved.Norme(), 0.01f);
        if (c.ready) {
            EXPECT_EQ(carried.x, moved.x);
            EXPECT_EQ(carried.y, moved.y);
            EXPECT_EQ(carried.z, moved.z);
        } else {
            EXPECT_EQ(carried.x, 9);
        }
    }
    nbOnTheFlyObjects = 0;
    o->VirtualObject = -1;
    SCENES[slot] = nullptr;
    s->Scene->Clean();
    delete s->Scene;
    delete s;
    TOGGLE_ADDED = 0;
}

}  // namespace
