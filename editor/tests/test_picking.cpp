// Picking under the mouse, the posing of skinned objects, the input dispatcher's click and drag
// rules and the camera focus, on the headless context (the render device's view and projection).
#include "animation/bones/tree.h"
#include "animation/keyframes.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/clickhandlers.h"
#include "editor/editmodes.h"
#include "editor/facepicking.h"
#include "editor/faceselection.h"
#include "editor/globals.h"
#include "editor/framekeys.h"
#include "editor/hoverpick.h"
#include "editor/interactions.h"
#include "editor/picking.h"
#include "editor/posing.h"
#include "editor/skinnedview.h"
#include "editor/viewframe.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"
#include "editor/tests/memoryscene.h"
#include "platform/headless/gltest.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/tests/bonechain.h"
#include "scene/secondary.h"
#include "scene/vegetal.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"
#include "textures/alphaselection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;

// The macro lines recorded since the test's start.
std::vector<std::string> recorded;
void recordMacro(const char* line) { recorded.push_back(line); }
std::vector<std::string> macros() { return recorded; }

int toolbarState = -1;
void recordToolbar(int a, int b, int id, int state) {
    if (a == 1 && b == 12 && id == 40164) toolbarState = state;
}

struct Picking : GLTest {
    void (*savedMacroHook)(const char*) = nullptr;
    void SetUp() override {
        GLTest::SetUp();
        savedMacroHook = ADDSCRIPT_LINE;
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        Render.Focal = 768.0f;  // a frame test of the program may have left its own
        RENDERX = W;
        RENDERY = H;
        xMouse = W / 2;
        yMouse = H / 2;
        TOGGLE_SHOWRIGHTWINDOW = 0;
        TOGGLE_SHOWTEXTURES = 0;
        TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_GREEN = 0;
        FILTER_FULL = FILTER_VOID = 1;
        ResetEditModes();
        ANIM = TAG_ANIM_CAMERA = 0;
        CameraPosition = 0;
        Decalage = vmake(0, 0, 0);
        for (int& g : Scene.GroupMasks) g = 15;
        Scene.SceneId = 0;
        Scene.ViewAngleA = Scene.ViewAngleB = 0;
        Scene.ViewDistance = 10;
        Scene.CurrentWorldObject = -1;
        Scene.FaceSelectionMode = Scene.VertexSelection = Scene.FaceCreationMode = 0;
        std::fill(WorldObjectSelected, WorldObjectSelected + 8192, 0);
        std::fill(TabKeys, TabKeys + 512, 0);
        Bouton[0] = Bouton[1] = aBouton[0] = aBouton[1] = 0;
        PREVIOUS_CLICK = SELECTION = ENTERMOVING = 0;
        LEVELEDIT_TIME_DT = 1.0f;
        velZoom = 0;
        WHEEL = 0;
        SendMessage = recordToolbar;
        toolbarState = -1;
        recorded.clear();
        ADDSCRIPT_LINE = recordMacro;
        // Overlays and tools that other tests of the program may have left on.
        TEXTURES_GALLERY = VIEW_BANK_OBJECTS = VIEW_REPLICATE_ADDED = SELECT_FACES_MAPPING_COO = 0;
        MAPPEREDIT_MANIA = SPRAY_MANIA = UNDO_MANIA = SCULPT_MANIA = BRUSH_MANIA = 0;
        TOGGLE_AMPOULES = TOGGLE_SELECTPATHS = TOGGLE_SELECTSHAPE = 0;
        SCENEMODULE = nullptr;
        SELECTSHAPE = -1;
        Look(vmake(0, 0, 10), vmake(0, 0, 0));
    }
    void TearDown() override {
        // The frame's end draws what the test left queued, in this test's context (a later test
        // without one flushed it, and the effect's uniform locations were looked up in none).
        Render.END();
        for (int i = 0; i < Scene.NbWorldObjects; i++) {
            FreeObject(Scene.WorldObjects[i]);
            Scene.WorldObjects[i] = nullptr;
            Scene.WorldTrees[i] = nullptr;
        }
        for (int i = 0; i < Scene.NbAddedObjects; i++) {
            FreeObject(Scene.AddedObjects[i]);
            Scene.AddedObjects[i] = nullptr;
        }
        for (CTree* t : trees) {
            t->Free();
            delete[] t->Palette;
            delete[] t->Reference;
            delete t;
        }
        Scene.NbWorldObjects = Scene.NbAddedObjects = 0;
        Scene.FaceSelectionMode = 0;  // the face tests turn the mode on
        SELECTION_FACES_QUADSELECT = 0;
        SendMessage = nullptr;
        ADDSCRIPT_LINE = savedMacroHook;
        GLTest::TearDown();
    }
    static void FreeObject(CObject3D* o) {
        if (!o) return;
        o->Free();
        delete o;
    }
    // The camera at eye looking at target, the view loaded as the dispatcher loads it.
    static void Look(CVector eye, CVector target) {
        Camera = eye;
        Target = target;
        MVIEW.Id();
        MVIEW.View(eye, vsub(target, eye), 0);
        Render.SetViewport(0, 0, RENDERX, RENDERY);
        Render.SetProjection(RENDERX, RENDERY);
        Render.LoadViewMatrix(MVIEW);
    }
    // A box of the given size at p, of kind k.
    static CObject3D* Box(CVector p, float size = 2, int kind = 0) {
        CObject3D* o = new CObject3D;
        o->Cube(size, size, size);
        o->Coo = p;
        o->Rot = vmake(0, 0, 0);
        o->Status = kind;
        o->Radius = o->CalculateRadius();
        o->BoundingRadius = o->Radius;
        return o;
    }
    static int World(CObject3D* o) { return memoryscene::World(o); }
    static int Added(CObject3D* o) { return memoryscene::Added(o); }
    std::vector<CTree*> trees;
};

TEST_F(Picking, NothingUnderTheMouse) {
    World(Box(vmake(0, 0, 0)));
    xMouse = 2;
    yMouse = 2;
    Pointer = vmake(7, 7, 7);
    EXPECT_EQ(GetObjectMouseCloser(1), -1);
    EXPECT_EQ(FACE, -1);
    EXPECT_EQ(PointerDecalageWorldActive, 0);
    EXPECT_EQ(PointerDecalage.x, 0);
    EXPECT_EQ(PointerDecalageWorld.z, 0);
    EXPECT_EQ(Pointer.x, 7);  // left as it was
    EXPECT_TRUE(macros().empty());
}

TEST_F(Picking, Table) {
    const struct {
        const char* name;
        std::vector<CVector> world, added;  // positions of 2 x 2 x 2 boxes
        std::vector<int> worldKinds;
        int selection, addedMode, filterVoid, filterFull;
        int expect, expectAdded;
        float hitZ;                         // z of the hit point
    } cases[] = {
        {"world box", {{0, 0, 0}}, {}, {0}, 0, 0, 1, 1, 0, 0, 1},
        {"nearer added box", {{0, 0, 0}}, {{0, 0, 3}}, {0}, 0, 0, 1, 1, 0, 1, 4},
        {"nearer world box", {{0, 0, 3}}, {{0, 0, 0}}, {0}, 0, 1, 1, 1, 0, 0, 4},
        // Ties keep what was met first: the lower index, world before added.
        {"two world boxes at one place", {{0, 0, 0}, {0, 0, 0}}, {}, {0, 0}, 0, 0, 1, 1, 0, 0, 1},
        {"world and added at one place", {{0, 0, 0}}, {{0, 0, 0}}, {0}, 0, 1, 1, 1, 0, 0, 1},
        // Another kind is hit from inside only: its far face.
        {"kind 1", {{0, 0, 0}}, {}, {1}, 0, 0, 1, 1, 0, 0, -1},
        {"beyond 1000 ray lengths", {{0, 0, -2000}}, {}, {0}, 0, 0, 1, 1, -1, 0, 0},
        {"behind the camera", {{0, 0, 20}}, {}, {0}, 0, 0, 1, 1, -1, 0, 0},
        {"filter void off", {{0, 0, 0}}, {}, {0}, 0, 0, 0, 1, -1, 0, 0},
        {"filter void off, kind 2", {{0, 0, 0}}, {}, {2}, 0, 0, 0, 1, 0, 0, -1},
        {"filter full off, kind 2", {{0, 0, 0}}, {}, {2}, 0, 0, 1, 0, -1, 0, 0},
        // Multi-selection of world objects never returns an added one, and the reverse.
        {"selection of world objects", {{0, 0, 0}}, {{0, 0, 3}}, {0}, 1, 0, 1, 1, 0, 0, 1},
        {"selection of added objects", {{0, 0, 3}}, {{0, 0, 0}}, {0}, 1, 1, 1, 1, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (size_t i = 0; i < c.world.size(); i++) World(Box(c.world[i], 2, c.worldKinds[i]));
        for (const CVector& p : c.added) Added(Box(p));
        TOGGLE_SELECTION = c.selection;
        TOGGLE_ADDED = c.addedMode;
        FILTER_VOID = c.filterVoid;
        FILTER_FULL = c.filterFull;
        const int p = GetObjectMouseCloser(1);
        EXPECT_EQ(p, c.expect);
        if (p < 0) {
            EXPECT_EQ(FACE, -1);
            continue;
        }
        EXPECT_EQ(TOGGLE_ADDED, c.expectAdded);
        EXPECT_GE(FACE, 0);
        EXPECT_EQ(PointerDecalageWorldActive, 1);
        EXPECT_NEAR(PointerDecalageWorld.z, c.hitZ, 1e-4);
        EXPECT_NEAR(PointerDecalageWorld.x, 0, 1e-4);
        CObject3D* o = c.expectAdded ? Scene.AddedObjects[p] : Scene.WorldObjects[p];
        EXPECT_NEAR(PointerDecalage.z, c.hitZ - o->Coo.z, 1e-4);
        // The switch of list is recorded once.
        const std::vector<std::string> lines = macros();
        EXPECT_EQ(lines.size(), c.expectAdded != c.addedMode ? 1u : 0u);
        if (!lines.empty()) {
            EXPECT_EQ(lines[0], "TOGGLE ADDED");
        }
        if (!c.added.empty()) {
            EXPECT_EQ(toolbarState, TOGGLE_ADDED ? 3 : 1);
        }
    }
}

TEST_F(Picking, FlagZeroLeavesTheMode) {
    World(Box(vmake(0, 0, 0)));
    Added(Box(vmake(0, 0, 3)));
    EXPECT_EQ(GetObjectMouseCloser(0), 0);  // the added box, its list not told
    EXPECT_EQ(TOGGLE_ADDED, 0);
    EXPECT_TRUE(macros().empty());
}

TEST_F(Picking, PointerOnlyOnSteepFaces) {
    World(Box(vmake(0, 0, 0)));
    Look(vmake(0, -10, 0.01f), vmake(0, 0, 0));  // from above (up is -y)
    Pointer = vmake(7, 7, 7);
    EXPECT_EQ(GetObjectMouseCloser(1), 0);
    EXPECT_NEAR(PointerDecalageWorld.y, -1, 1e-3);
    EXPECT_EQ(Pointer.x, 7);  // a flat face leaves it
    Look(vmake(0, 0, 10), vmake(0, 0, 0));
    EXPECT_EQ(GetObjectMouseCloser(1), 0);
    EXPECT_NEAR(Pointer.z, 1, 1e-4);
}

TEST_F(Picking, PointCloudOnTheLineOverridesANearerHit) {
    World(Box(vmake(0, 0, 0)));
    CObject3D* cloud = new CObject3D;
    cloud->Coo = vmake(0, 0, 30);  // behind the camera, on the line
    cloud->BoundingRadius = 2;
    World(cloud);
    EXPECT_EQ(GetObjectMouseCloser(1), 1);
    EXPECT_EQ(FACE, -1);
    EXPECT_EQ(TEXTURE_FACE_POINTER, -1);
    EXPECT_NEAR(PointerDecalageWorld.z, 30, 1e-4);
}

TEST_F(Picking, SkinnedObjectPosedByItsBones) {
    // A box moved 5 along x by its second bone: picked where the pose put it.
    CObject3D* o = Box(vmake(0, 0, 0));
    o->Status = 0;
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Index[0] = o->Vertices[i].Index[1] = 1;
        o->Vertices[i].Weights[0] = 1;
    }
    const int n = World(o);
    CTree* t = BoneChain(2);
    trees.push_back(t);
    CNode* second = nullptr;
    t->GetNodeById(t->Root, &second, 1);
    ASSERT_NE(second, nullptr);
    second->Translation = vmake(5, 0, 0);
    Scene.WorldTrees[n] = t;
    o->Radius = 20;  // three radii cover the pose
    Look(vmake(5, 0, 10), vmake(5, 0, 0));
    // A posed skinned object is hit from inside: its far face.
    EXPECT_EQ(GetObjectMouseCloser(1), 0);
    EXPECT_NEAR(PointerDecalageWorld.z, -1, 1e-4);
    EXPECT_NEAR(PointerDecalageWorld.x, 5, 1e-4);
}

TEST_F(Picking, AltDOFrameBlendsTwoBones) {
    CObject3D* o = new CObject3D;
    o->Init(4, 0);
    const struct {
        int a, b;
        float w;
        float expectX;
    } cases[] = {{1, 0, 1, 11}, {1, 0, 0, 1}, {1, 0, 0.5f, 6}, {7, 1, 1, 1}, {1, 1, 0.2f, 11}};
    for (int i = 0; i < 4; i++) {
        CVertex& v = o->Vertices[i];
        v.Stok = vmake(1, 0, 0);
        v.Norm = vmake(0, 0, 1);
        v.Index[0] = (unsigned short)cases[i].a;
        v.Index[1] = (unsigned short)cases[i].b;
        v.Weights[0] = cases[i].w;
    }
    const int n = World(o);
    CTree* t = BoneChain(2);
    trees.push_back(t);
    CNode* second = nullptr;
    t->GetNodeById(t->Root, &second, 1);
    second->Translation = vmake(10, 0, 0);
    Scene.WorldTrees[n] = t;
    AltDOFrame(n);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(o->Vertices[i].Calc.x, cases[i].expectX, 1e-5) << i;  // index 7: entry 0
        EXPECT_NEAR(o->Vertices[i].NormCalc.z, 1, 1e-5) << i;
    }
    // The object's own placement is applied once, through the palette.
    o->Coo = vmake(0, 3, 0);
    AltDOFrame(n);
    EXPECT_NEAR(o->Vertices[0].Calc.y, 3, 1e-5);
    // Two bones turning the normal to opposite sides, weight 0.5: bone A's normal.
    o->Coo = vmake(0, 0, 0);
    second->Translation = vmake(0, 0, 0);
    second->Euler = vmake(0, 180, 0);
    o->Vertices[2].Index[0] = 1;
    o->Vertices[2].Index[1] = 0;
    o->Vertices[2].Weights[0] = 0.5f;
    AltDOFrame(n);
    EXPECT_NEAR(o->Vertices[2].NormCalc.z, -1, 1e-4);
    EXPECT_FALSE(std::isnan(o->Vertices[2].NormCalc.x));
}

// A deformable's skin follows the palette its bodies gave it this frame (world placements), not
// its tree's pose: linked and named by the deformable table; once the link is dropped, or with a
// table that names another object, the pose places it again.
TEST_F(Picking, AltDOFrameOfADeformableKeepsItsMappedPalette) {
    CObject3D* o = new CObject3D;
    o->Init(1, 0);
    o->Vertices[0].Stok = vmake(1, 0, 0);
    o->Vertices[0].Norm = vmake(0, 0, 1);
    o->Vertices[0].Index[0] = o->Vertices[0].Index[1] = 1;
    o->Vertices[0].Weights[0] = 1;
    const int n = World(o);
    CTree* t = BoneChain(2);
    trees.push_back(t);
    Scene.WorldTrees[n] = t;
    const struct {
        int base, wo;
        float expectX;
    } cases[] = {{0, n, 6}, {DEFORMABLE_DELETED, n, 1}, {0, n + 1, 1}, {-1, n, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "base " << c.base << " table object " << c.wo);
        t->DeformableBase = c.base;
        Scene.DeformableCount = 1;
        Scene.DeformableWO[0] = c.wo;
        Scene.WODeformable[n] = 0;
        for (int i = 0; i < 2; i++) {
            t->Palette[i].Id();
            t->Palette[i].Translation(5, 0, 0);  // what the bodies put there
        }
        AltDOFrame(n);
        EXPECT_NEAR(o->Vertices[0].Calc.x, c.expectX, 1e-5);
    }
    t->DeformableBase = -1;
    Scene.DeformableCount = 0;
    Scene.WODeformable[n] = 0;
}

// One frame of the programme's mouse part: the dispatcher, then the buttons kept for the next.
void Frame(int left, int x, int y) {
    Bouton[0] = left;
    xMouse = x;
    yMouse = y;
    onInteractions();
    aBouton[0] = Bouton[0];
    aBouton[1] = Bouton[1];
}

struct Dispatcher : Picking {
    void SetUp() override {
        Picking::SetUp();
        World(Box(vmake(0, 0, 0), 60));   // a wall across the view
        World(Box(vmake(0, 0, -80), 2));  // behind it
        Scene.CurrentWorldObject = 1;
        // The dispatcher's camera: the target on the current object, 10 along z.
        Look(vmake(0, 0, -70), vmake(0, 0, -80));
    }
    void Click(int x, int y) {
        Frame(1, x, y);
        Frame(0, x, y);
    }
};

TEST_F(Dispatcher, ClickSelectsAndRecords) {
    Scene.CurrentWorldObject = 1;
    Look(vmake(0, 0, -70), vmake(0, 0, -80));
    Click(W / 2, H / 2);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_EQ(macros(), (std::vector<std::string>{"SELECTED 1"}));
    EXPECT_EQ(TAG_DRAW_TOOLTIP, 1);
    EXPECT_EQ(PREVIOUS_CLICK, 0);
    EXPECT_EQ(SELECTION, 0);
    EXPECT_EQ(Bouton[0], 0);
}

TEST_F(Dispatcher, ClickVersusDrag) {
    const int x = W / 2, y = H / 2;
    // A press arms the click credit.
    Frame(1, x, y);
    EXPECT_EQ(PREVIOUS_CLICK, 10);
    EXPECT_EQ(ENTERMOVING, 1);
    // Motion with the button held orbits the view and suppresses the click.
    const int angle = Scene.ViewAngleA;
    Frame(1, x + 5, y);
    EXPECT_EQ(Scene.ViewAngleA, angle + 20);
    EXPECT_EQ(MegaBoutonGaucheReleased, -20);
    EXPECT_EQ(PREVIOUS_CLICK, 9);
    EXPECT_EQ(POS_XDEPYDEP, 14);
    recorded.clear();
    Frame(0, x + 5, y);
    EXPECT_TRUE(macros().empty());  // the release picks nothing
    // Twenty frames of button-up time bring it back to 0.
    EXPECT_EQ(MegaBoutonGaucheReleased, -19);
    for (int i = 0; i < 19; i++) Frame(0, x + 5, y);
    EXPECT_EQ(MegaBoutonGaucheReleased, 0);
    // Ten frames of motion use up the credit: the release is no click at all.
    Frame(1, x, y);
    for (int i = 1; i <= 10; i++) Frame(1, x + i, y);
    EXPECT_EQ(PREVIOUS_CLICK, 0);
}

TEST_F(Dispatcher, ClickRules) {
    const struct {
        const char* name;
        int x, control, selection, interac;
        std::vector<std::string> expectMacros;
    } cases[] = {
        {"ordinary", W / 2, 0, 0, 1, {"SELECTED 0"}},
        {"within 33 pixels of the left edge", 20, 0, 0, 1, {}},
        {"left Control: no selection", W / 2, 1, 0, 1, {}},
        {"multi-selection", W / 2, 0, 1, 1, {"SELECTED 0", "WOS 0"}},
        {"interaction off", W / 2, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        TabKeys[332] = c.control;
        TOGGLE_SELECTION = c.selection;
        TOGGLE_ONINTERAC = c.interac;
        // The camera 20 before the wall's face: the mouse ray meets the wall at every x.
        Scene.CurrentWorldObject = 0;
        Scene.ViewDistance = 50;
        Look(vmake(0, 0, 50), vmake(0, 0, 0));
        Click(c.x, H / 2);
        EXPECT_EQ(Scene.CurrentWorldObject, 0);
        EXPECT_EQ(macros(), c.expectMacros);
        EXPECT_EQ(WorldObjectSelected[0], c.selection);
    }
}

TEST_F(Dispatcher, ShiftClickOffsetsTheView) {
    Scene.CurrentWorldObject = 0;
    Scene.ViewDistance = 50;
    Look(vmake(0, 0, 50), vmake(0, 0, 0));
    TabKeys[329] = 1;
    Click(W / 2 + 10, H / 2);
    EXPECT_NEAR(Decalage.z, 30, 1e-3);  // the point on the wall's face, from its centre
    EXPECT_NE(Decalage.x, 0.0f);
}

// The rectangle rule of the shaping points and of the path keys: with Space the press starts the
// rectangle and the release ends it, never orbiting; without it the held button orbits and sets
// the mode's drag code even when the mouse stays.
TEST_F(Dispatcher, RectangleRuleOfShapingAndPaths) {
    const struct {
        const char* name;
        void (*handler)();
        int code;
    } modes[] = {{"shaping points", SelectShape, 5}, {"path keys", SelectPaths, 1}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        SELECTION_QUADSELECT = 0;
        POS_XDEPYDEP = 0;
        MegaBoutonGaucheReleased = 0;
        const int a = Scene.ViewAngleA, b = Scene.ViewAngleB;
        auto step = [&](int space, int left, int x, int y) {
            TabKeys[32] = space;
            Bouton[0] = left;
            xMouse = x;
            yMouse = y;
            activated = 0;
            m.handler();
            EXPECT_EQ(axMouse, x);
            EXPECT_EQ(ayMouse, y);
        };
        axMouse = 40;
        ayMouse = 50;
        step(1, 1, 40, 50);
        EXPECT_EQ(SELECTION_QUADSELECT, 1);
        EXPECT_EQ(SelX, 40);
        EXPECT_EQ(SelY, 50);
        EXPECT_EQ(activated, 1);
        step(1, 1, 90, 70);  // dragged: the corner stays, the view does not turn
        EXPECT_EQ(SelX, 40);
        EXPECT_EQ(Scene.ViewAngleA, a);
        step(1, 0, 90, 70);
        EXPECT_EQ(SELECTION_QUADSELECT, 0);
        EXPECT_EQ(activated, 1);
        step(0, 1, 90, 70);  // held, not moved: the code only
        EXPECT_EQ(POS_XDEPYDEP, m.code);
        EXPECT_EQ(Scene.ViewAngleA, a);
        EXPECT_EQ(MegaBoutonGaucheReleased, 0);
        step(0, 1, 93, 72);
        EXPECT_EQ(Scene.ViewAngleA, a + 12);
        EXPECT_EQ(Scene.ViewAngleB, b + 8);
        EXPECT_EQ(MegaBoutonGaucheReleased, -20);
        EXPECT_EQ(SELECTION_QUADSELECT, 0);
    }
    TabKeys[32] = 0;
}

// Free rotation: the motion turns the current object a quarter degree a pixel; a click ends it
// after that frame's turn; without a current object it ends at once.
TEST_F(Dispatcher, FreeRotation) {
    CObject3D* o = Scene.WorldObjects[1];
    auto step = [](int left, int right, int x, int y) {
        Bouton[0] = left;
        Bouton[1] = right;
        xMouse = x;
        yMouse = y;
        const bool on = EDITION_ROTATE_FREE == 1;
        RotateFree();
        if (on) { EXPECT_EQ(Oldx, x); }
        if (on) { EXPECT_EQ(Oldy, y); }
    };
    EDITION_ROTATE_FREE = 1;
    FLAG_NEWOBJECT = 0;
    Oldx = Oldy = 100;
    step(0, 0, 104, 98);
    EXPECT_EQ(o->Rot.x, 1.0f);
    EXPECT_EQ(o->Rot.y, -0.5f);
    EXPECT_EQ(o->Rot.z, 0.0f);
    EXPECT_EQ(EDITION_ROTATE_FREE, 1);
    step(0, 1, 112, 98);
    EXPECT_EQ(o->Rot.x, 3.0f);
    EXPECT_EQ(EDITION_ROTATE_FREE, 0);
    EXPECT_EQ(FLAG_NEWOBJECT, 888);
    step(0, 0, 140, 98);  // ended: nothing turns
    EXPECT_EQ(o->Rot.x, 3.0f);
    FLAG_NEWOBJECT = 0;
    EDITION_ROTATE_FREE = 1;
    Scene.CurrentWorldObject = 7;
    step(0, 0, 150, 98);
    EXPECT_EQ(EDITION_ROTATE_FREE, 0);
    EXPECT_EQ(FLAG_NEWOBJECT, 0);
    Bouton[1] = 0;
}

// Multi-selection: a press and drag orbit with code 6 and the release leaves a click; a new press
// while a click is pending flips the mark of the object under the mouse (or the current one when
// none) and records a change of the current object; a Space press and release selects the
// objects in the region from empty space without turning the view.
TEST_F(Dispatcher, MultiSelectionGestures) {
    TOGGLE_SELECTION = 1;
    Scene.CurrentWorldObject = 1;
    Scene.ViewDistance = 50;
    Look(vmake(0, 0, 50), vmake(0, 0, 0));
    auto step = [](int space, int left, int x, int y) {
        TabKeys[32] = space;
        Bouton[0] = left;
        xMouse = x;
        yMouse = y;
        ToggleSelection();
    };
    const int a = Scene.ViewAngleA;
    step(0, 1, 100, 100);
    EXPECT_EQ(PREVIOUS_CLICK, 10);
    EXPECT_EQ(ENTERMOVING, 1);
    step(0, 1, 103, 100);
    EXPECT_EQ(Scene.ViewAngleA, a + 12);
    EXPECT_EQ(POS_XDEPYDEP, 6);
    EXPECT_EQ(PREVIOUS_CLICK, 9);
    step(0, 0, 103, 100);
    EXPECT_EQ(SELECTION, 1);
    EXPECT_EQ(ENTERMOVING, 0);
    // A new press on the wall: it becomes current, its mark flips, the press is used.
    step(0, 1, W / 2, H / 2);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    EXPECT_EQ(WorldObjectSelected[0], 1);
    EXPECT_EQ(Scene.WorldObjects[0]->Modified, 1);
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(SELECTION, 0);
    EXPECT_EQ(PREVIOUS_CLICK, 0);
    EXPECT_EQ(macros(), (std::vector<std::string>{"SELECTED 0"}));
    // Pending again, the press beside every object: the current object's mark flips back.
    ENTERMOVING = 0;
    SELECTION = 1;
    PREVIOUS_CLICK = 3;
    Look(vmake(0, 0, 50), vmake(0, 500, 50));  // looking away
    step(0, 1, W / 2, H / 2);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    EXPECT_EQ(WorldObjectSelected[0], 0);
    EXPECT_EQ(macros().size(), 1u);
    ENTERMOVING = 0;
    Look(vmake(0, 0, 50), vmake(0, 0, 0));
    const struct {
        const char* name;
        int x1, y1, x2, y2;
        std::vector<int> marks;
    } regions[] = {
        {"press and release in place", W / 2, H / 2, W / 2, H / 2, {0, 0}},
        {"across the view", 5, 5, W - 5, H - 5, {1, 1}},  // no depth test: the box behind too
    };
    for (const auto& r : regions) {
        SCOPED_TRACE(r.name);
        std::fill(WorldObjectSelected, WorldObjectSelected + 2, 0);
        SELECTION = ENTERMOVING = SELECT_OBJECT = 0;
        const int angle = Scene.ViewAngleA;
        step(1, 1, r.x1, r.y1);
        EXPECT_EQ(SELECT_OBJECT, 2);
        step(1, 1, r.x2, r.y2);
        step(1, 0, r.x2, r.y2);
        EXPECT_EQ(SELECT_OBJECT, 0);
        EXPECT_EQ(std::vector<int>(WorldObjectSelected, WorldObjectSelected + 2), r.marks);
        EXPECT_EQ(Scene.ViewAngleA, angle);
    }
    TabKeys[32] = 0;
}

// A texture carried from the strip and dropped with the button up: on the wall it covers the two
// triangles of the side under the mouse; on an added object or empty space it is consumed and
// changes nothing.
TEST_F(Dispatcher, TextureDrop) {
    const struct {
        const char* name;
        bool addedInFront, wallAway;
        int space;
        int covered;
    } cases[] = {
        {"on the wall", false, false, 0, 2},
        {"on the wall with Space held", false, false, 1, 2},
        {"on an added object", true, false, 0, 0},
        {"on empty space", false, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Scene.CurrentWorldObject = 0;
        Scene.ViewDistance = 50;
        Look(vmake(0, 0, 50), vmake(0, 0, 0));
        CObject3D* wall = Scene.WorldObjects[0];
        // Faces of unit normal length (a face below 0.01 would join any region).
        for (int f = 0; f < wall->nFaces; f++) wall->Faces[f].coef = 1;
        if (c.wallAway) wall->Coo = vmake(1000, 0, 0);
        if (c.addedInFront) Added(Box(vmake(0, 0, 35), 2));
        TabKeys[32] = c.space;
        DROP_TEXTURE = 1;
        RENDER_SELECTED_TEXTURE = 7;
        Frame(0, W / 2, H / 2);
        EXPECT_EQ(DROP_TEXTURE, 0);
        int covered = 0, frontSide = 0;
        for (int f = 0; f < wall->nFaces; f++) {
            const CFace& face = wall->Faces[f];
            const bool front = face.p0->Stok.z > 29 && face.p1->Stok.z > 29 && face.p2->Stok.z > 29;
            frontSide += front;
            if (face.nT == 7) {
                covered++;
                EXPECT_TRUE(front);
            }
            EXPECT_EQ(face.tag, 0);
            EXPECT_EQ(face.tag2, 0);
        }
        EXPECT_EQ(frontSide, 2);
        EXPECT_EQ(covered, c.covered);
        if (c.addedInFront) {
            for (int f = 0; f < Scene.AddedObjects[0]->nFaces; f++) EXPECT_NE(Scene.AddedObjects[0]->Faces[f].nT, 7);
        }
        TabKeys[32] = 0;
    }
}

// A notch's first step is 3 % of the view distance, near or far (whatever the object's radius),
// and a frame's step at most a tenth of it.
TEST_F(Picking, FocusZoomSteps) {
    const struct {
        const char* name;
        float radius, distance;
        int wheel;
        float glide;  // velZoom before
        float expectStep;
    } cases[] = {
        {"near a small object", 1, 2, 1, 0, 0.06f},
        {"far from it", 1, 100, 1, 0, 3.0f},
        {"toward a large one", 1000, 100, -1, 0, -3.0f},
        {"clamped", 1, 100, -1, -50, -10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CObject3D* o = Box(vmake(0, 0, 0));
        o->Radius = c.radius;
        World(o);
        Scene.CurrentWorldObject = 0;
        Camera = vmake(0, 0, c.distance);
        Scene.ViewDistance = c.distance;
        velZoom = c.glide;
        WHEEL = c.wheel;
        SetFocus();
        EXPECT_NEAR(Scene.ViewDistance - c.distance, c.expectStep, 1e-4);
        EXPECT_EQ(WHEEL, 0);
        // (The glide carried in is damped once more first: a frame of a sixtieth of a second.)
        EXPECT_NEAR(velZoom, 0.85f * (c.wheel * 3.0f * c.distance * 0.01f + 0.85f * c.glide), 1e-4);
    }
}

TEST_F(Picking, FocusTargetAndBlocks) {
    World(Box(vmake(1, 2, 3)));
    Added(Box(vmake(4, 5, 6)));
    // Added mode with an index out of range: index 0, the first world object.
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = 9;
    Camera = vmake(0, 0, 0);
    SetFocus();
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    EXPECT_EQ(Target.x, 1);
    // The bank browser keeps the wheel; the camera still follows.
    toggle_bank_select = 1;
    WHEEL = 1;
    SetFocus();
    EXPECT_EQ(WHEEL, 1);
    toggle_bank_select = 0;
    // A script-driven camera: the wheel zooms, the target stays.
    ANIM = TAG_ANIM_CAMERA = 1;
    Target = vmake(9, 9, 9);
    const float before = Scene.ViewDistance;
    SetFocus();
    EXPECT_EQ(WHEEL, 0);
    EXPECT_NE(Scene.ViewDistance, before);
    EXPECT_EQ(Target.x, 9);
    ANIM = TAG_ANIM_CAMERA = 0;
}

TEST_F(Picking, IntersectFace2OnLocalPositions) {
    CObject3D* o = Box(vmake(100, 0, 0));  // its placement is not used
    CFace* hit = nullptr;
    for (int f = 0; f < o->nFaces && !hit; f++)
        if (IntersectFace2(vmake(0, 0, 10), vmake(0, 0, -10), &o->Faces[f])) hit = &o->Faces[f];
    ASSERT_NE(hit, nullptr);
    EXPECT_NEAR(std::fabs(Intersection.z), 1, 1e-5);
    // Only in front of a: a segment starting past the box meets nothing.
    for (int f = 0; f < o->nFaces; f++) EXPECT_FALSE(IntersectFace2(vmake(0, 0, 20), vmake(0, 0, 10), &o->Faces[f]));
    o->Calculate();  // the face normals it reads (it places the positions itself)
    EXPECT_TRUE(IntersectObjet(vmake(100, 0, 10), vmake(100, 0, -10), o, -12345));
    EXPECT_FALSE(IntersectObjet(vmake(0, 0, 10), vmake(0, 0, -10), o, -12345));
    FreeObject(o);
}

// One triangle in the plane z = 1, its normal (0, 0, 1) as the system makes it from its winding
// ((v2 - v0) x (v1 - v0)), or the same normal over the other winding; a segment from (x, y, za)
// to (x, y, zb) against it, seen from the front (side 1) or the back (side -1).
TEST(IntersectFaceSigned, SegmentAgainstOneTriangle) {
    const struct {
        const char* name;
        bool otherWinding;
        float side, x, y, za, zb;
        int hit;
        float t;  // the segment parameter of the hit
    } cases[] = {
        {"front, through the inside", false, 1, 0.2f, 0.2f, 3, -1, 1, 0.5f},
        {"front, segment the other way", false, 1, 0.2f, 0.2f, -1, 3, 1, 0.5f},
        {"front, past the hypotenuse", false, 1, 0.8f, 0.8f, 3, -1, 0, 0},
        {"front, off the left edge", false, 1, -0.1f, 0.2f, 3, -1, 0, 0},
        {"front, on an edge", false, 1, 0.5f, 0, 3, -1, 1, 0.5f},
        {"front, at a corner", false, 1, 0, 0, 2, 0, 1, 0.5f},
        {"both ends in front", false, 1, 0.2f, 0.2f, 3, 2, 0, 0},
        {"both ends behind", false, 1, 0.2f, 0.2f, -3, -1, 0, 0},
        {"one end on the plane", false, 1, 0.2f, 0.2f, 1, -1, 0, 0},
        {"other end on the plane", false, 1, 0.2f, 0.2f, 3, 1, 0, 0},
        {"in the plane", false, 1, 0.2f, 0.2f, 1, 1, 0, 0},
        {"side -1 on the front winding", false, -1, 0.2f, 0.2f, 3, -1, 0, 0},
        {"side 0 counts as the back", false, 0, 0.2f, 0.2f, 3, -1, 0, 0},
        {"other winding, side 1", true, 1, 0.2f, 0.2f, 3, -1, 0, 0},
        {"other winding, side -1", true, -1, 0.2f, 0.2f, 3, -1, 1, 0.5f},
        {"other winding, side 0", true, 0, 0.2f, 0.2f, -3, 2, 1, 0.8f},
        {"other winding, side -1, outside", true, -1, 0.8f, 0.8f, 3, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CObject3D* o = new CObject3D;
        ASSERT_EQ(o->Init(3, 1), 1);
        const CVector q[3] = {vmake(0, 0, 1), vmake(1, 0, 1), vmake(0, 1, 1)};
        for (int k = 0; k < 3; k++) o->Vertices[k].Calc = o->Vertices[k].Stok = q[k];
        CFace& f = o->Faces[0];
        if (c.otherWinding) f.Init(0, 1, 2);
        else f.Init(0, 2, 1);
        o->SetFaces();
        f.NormCalc = f.Norm = vmake(0, 0, 1);
        const CVector n = vcross(vsub(q[f.v2], q[f.v0]), vsub(q[f.v1], q[f.v0]));
        ASSERT_EQ(n.z > 0, !c.otherWinding);  // the winding the normal is made from, or not
        // A record from an earlier hit: kept on a miss.
        o->Rare->HitPoint = vmake(7, 7, 7);
        o->Rare->HitFraction = 7;
        o->Rare->HitNorm = vmake(7, 7, 7);
        CVector a = vmake(c.x, c.y, c.za), b = vmake(c.x, c.y, c.zb);
        ASSERT_EQ(IntersectFaceSigned(o, c.side, a, b, &f), c.hit);
        if (c.hit) {
            EXPECT_NEAR(o->Rare->HitFraction, c.t, 1e-6f);
            EXPECT_NEAR(vsub(o->Rare->HitPoint, vmake(c.x, c.y, 1)).Norme(), 0, 1e-6f);
            // The face's own normal, whichever side the triangle is seen from.
            EXPECT_EQ(o->Rare->HitNorm.z, 1);
        } else {
            EXPECT_EQ(o->Rare->HitFraction, 7);
            EXPECT_EQ(o->Rare->HitPoint.x, 7);
            EXPECT_EQ(o->Rare->HitNorm.z, 7);
        }
        memoryscene::FreeObject(o);
    }
}

}  // namespace

namespace {

TEST_F(Picking, FacesOfTheCurrentObject) {
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    Pointer = vmake(7, 7, 7);
    EXPECT_EQ(GetFaceObjectMouse(), 0);
    EXPECT_GE(FACE, 0);
    EXPECT_NEAR(Pointer.z, 1, 1e-4);
    // Every face of texture 3: skipping it leaves nothing.
    for (int f = 0; f < Scene.WorldObjects[0]->nFaces; f++) Scene.WorldObjects[0]->Faces[f].nT = 3;
    EXPECT_EQ(GetFaceObjectMouse(3), -1);
    EXPECT_EQ(FACE, -1);
    EXPECT_EQ(GetFaceObjectMouse(4), 0);
    // An empty current slot: none, with or without a texture to skip.
    Scene.CurrentWorldObject = 5;
    EXPECT_EQ(GetFaceObjectMouse(), -1);
    EXPECT_EQ(GetFaceObjectMouse(3), -1);
    EXPECT_EQ(GetObjectMouseCloserTag(), -1);
    EXPECT_EQ(GetFaceObjectMouseObj(nullptr, 1), -1);
}

TEST_F(Picking, FacesBeyondTheSquaredBound) {
    World(Box(vmake(0, 0, -300)));
    Scene.CurrentWorldObject = 0;
    EXPECT_EQ(GetFaceObjectMouse(), -1);  // 309 units: a square past 50000
    EXPECT_EQ(GetFaceObjectMouseObject(7, Scene.WorldObjects[0], 1), -1);
    EXPECT_EQ(GetObjectMouseCloserTag(), 0);  // plain distance
    EXPECT_NEAR(Pointer.z, -299, 1e-3);
}

TEST_F(Picking, FacesOfAListAndOfAGivenObject) {
    World(Box(vmake(0, 0, 0)));
    World(Box(vmake(0, 0, 3)));
    Added(Box(vmake(0, 0, 5)));
    EXPECT_EQ(GetFaceObjectMouseAddedOrWorld(), 1);
    TOGGLE_ADDED = 1;
    EXPECT_EQ(GetFaceObjectMouseAddedOrWorld(), 0);
    TOGGLE_ADDED = 0;
    // Sign -1: only faces seen from behind, the far side.
    EXPECT_EQ(GetFaceObjectMouseObject(9, Scene.WorldObjects[0], -1), 9);
    EXPECT_NEAR(Pointer.z, -1, 1e-4);
    Scene.CurrentWorldObject = 1;
    EXPECT_EQ(GetFaceObjectMouseObj(Scene.WorldObjects[0], 1), 1);
    EXPECT_NEAR(Pointer.z, 1, 1e-4);
}

TEST_F(Picking, TransparentTexelsAreSeenThrough) {
    // A 3 x 3 texture whose texel i has alpha 10 i; slot 5.
    InfoTexture& slot = Scene.Textures[5];
    unsigned char pixels[36] = {};
    for (int i = 0; i < 9; i++) pixels[4 * i + 3] = (unsigned char)(10 * i);
    slot.pixels = pixels;
    slot.width = slot.height = 3;
    CObject3D* o = Box(vmake(0, 0, 0));
    World(o);
    Scene.CurrentWorldObject = 0;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 5;
    // Every corner maps to (0, 0): alpha 0 everywhere, the front faces are seen through and the
    // back faces look away.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(0, 0);
    EXPECT_EQ(GetObjectMouseCloserTag(), 0);
    EXPECT_EQ(GetObjectMouseCloserTagFace(), -1);
    // At (0.5, 0.5): the centre texel, alpha 40.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(0.5f, 0.5f);
    EXPECT_EQ(GetObjectMouseCloserTagFace(), 0);
    // A point on a corner reads that corner's coordinates; out of range wraps.
    o->Calculate();
    const CFace& f = o->Faces[0];
    o->Vertices[f.v1].Map.Init(1.5f, 1.5f);  // wraps to (0.5, 0.5): texel 4
    CVector at = o->Vertices[f.v1].Calc;
    EXPECT_EQ(AlphaTextureSelectionFace(o, 0, at), 40);
    o->Vertices[f.v1].Map.Init(0, 1);  // (0, 0) after the wrap: texel 0
    EXPECT_EQ(AlphaTextureSelectionFace(o, 0, at), 0);
    slot.pixels = nullptr;
    EXPECT_EQ(AlphaTextureSelectionFace(o, 0, at), 255);  // no pixels: opaque
    slot.width = slot.height = 0;
    EXPECT_FLOAT_EQ(UNMOD(1.25f), 0.25f);
    EXPECT_FLOAT_EQ(UNMOD(-0.25f), 0.75f);
}

}  // namespace

namespace {

TEST_F(Picking, SurfaceForPlacing) {
    World(Box(vmake(0, 0, 0)));
    Added(Box(vmake(0, 0, 3)));
    Pointer = vmake(7, 7, 7);
    EXPECT_EQ(GetObjectMouseCloserPOZ(), 0);  // the added box, nearer
    EXPECT_NEAR(Pointer.z, 4, 1e-4);
    EXPECT_EQ(GetObjectMouseCloserPOZNOADD(), 0);  // the world box
    EXPECT_NEAR(Pointer.z, 1, 1e-4);
    // A clone of the world-placed added box, nearer still: passed over with TAG_DONTDRAWIMP.
    CObject3D* clone = new CObject3D;
    clone->Coo = vmake(0, 0, 6);
    clone->Rot = vmake(0, 0, 0);
    clone->AddedReference = 0;
    clone->Radius = Scene.AddedObjects[0]->Radius;
    Added(clone);
    EXPECT_EQ(GetObjectMouseCloserPOZ(), 1);
    EXPECT_NEAR(Pointer.z, 7, 1e-4);
    TAG_DONTDRAWIMP = 1;
    EXPECT_EQ(GetObjectMouseCloserPOZ(), 0);
    TAG_DONTDRAWIMP = 0;
    // Both selection switches set: added objects only, and none for the world-only pick.
    TOGGLE_SELECTION = TOGGLE_ADDED = 1;
    EXPECT_EQ(GetObjectMouseCloserPOZNOADD(), -1);
    Scene.AddedObjects[0]->Coo = vmake(50, 0, 0);
    Scene.AddedObjects[1]->Coo = vmake(50, 0, 0);
    Pointer = vmake(7, 7, 7);
    EXPECT_EQ(GetObjectMouseCloserPOZ(), -1);  // the world box is not searched
    EXPECT_EQ(Pointer.x, 7);
}

}  // namespace

namespace {

// An added object standing for an object of a secondary scene is hit on that object's faces,
// placed by the added object and scaled by its row; its texture numbers are not told.
TEST_F(Picking, VirtualObjectsHitOnTheirSource) {
    const struct {
        const char* name;
        int ready, referentKind, referentIndex, sourceKind;
        float scale, rotY;
        int expect, expectAdded;
        float hitZ;
    } cases[] = {
        {"world source", 1, 0, 0, 0, 1, 0, 0, 1, 3},
        {"scaled by the row", 1, 0, 0, 0, 2, 0, 0, 1, 4},
        {"turned by the added object", 1, 0, 0, 0, 1, 90, 0, 1, 3},
        // A world source of another kind is hit from inside, an added one by +1 whatever its kind.
        {"world source of kind 1", 1, 0, 0, 1, 1, 0, 0, 1, 1},
        {"added source of kind 1", 1, 1, 0, 1, 1, 0, 0, 1, 3},
        // Without its source the object has no faces: the world box behind it is picked.
        {"secondary scene not ready", 0, 0, 0, 0, 1, 0, 0, 0, -2},
        {"referent index past the list", 1, 0, 5, 0, 1, 0, 0, 0, -2},
    };
    constexpr int slot = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        World(Box(vmake(0, 0, -3)));
        SecondaryScene* s = new SecondaryScene;
        s->Index = slot;
        s->Scene = new ZOR;
        s->Ready = c.ready;
        CObject3D* source = Box(vmake(40, 0, 0), 2, c.sourceKind);  // its own place plays no part
        for (int f = 0; f < source->nFaces; f++) source->Faces[f].nT = 5;
        if (c.referentKind == 1)
            s->Scene->AddedObjects[s->Scene->NbAddedObjects++] = source;
        else
            s->Scene->WorldObjects[s->Scene->NbWorldObjects++] = source;
        SCENES[slot] = s;
        VirtualObject& row = OnTheFlyObjects[0];
        row = VirtualObject{};
        row.ReferentIndex = c.referentIndex;
        row.ReferentKind = c.referentKind;
        row.ReferentScene = s->Scene;
        row.SceneSlot = slot;
        row.Scale = c.scale;
        row.CloneIndex = -1;
        nbOnTheFlyObjects = 1;
        CObject3D* stand = new CObject3D;  // no faces of its own
        stand->Coo = vmake(0, 0, 2);
        stand->Rot = vmake(0, c.rotY, 0);
        stand->VirtualObject = 0;
        Added(stand);

        const int p = GetObjectMouseCloser(1);
        EXPECT_EQ(p, c.expect);
        EXPECT_EQ(TOGGLE_ADDED, c.expectAdded);
        EXPECT_NEAR(PointerDecalageWorld.z, c.hitZ, 1e-4);
        EXPECT_GE(FACE, 0);
        EXPECT_EQ(TEXTURE_FACE_POINTER, c.expectAdded ? -1 : 0);
        EXPECT_EQ(FACE_NT, c.expectAdded ? -1 : 0);
        if (c.expectAdded) {
            EXPECT_NEAR(PointerDecalage.z, c.hitZ - 2, 1e-4);
        }

        nbOnTheFlyObjects = 0;
        SCENES[slot] = nullptr;
        s->Scene->Clean();
        delete s->Scene;
        delete s;
    }
}

}  // namespace

namespace {

struct PlantPicking : Picking {
    void TearDown() override {
        for (int i = 0; i < Scene.NbVegetals; i++) Scene.Vegetals[i][0] = nullptr;
        Scene.NbVegetals = 0;
        for (CObject3D* m : meshes) FreeObject(m);
        Picking::TearDown();
    }
    // A plant at p whose one level mesh is a box of the given size.
    CVegetal* Plant(CVector p, float size) {
        plants.emplace_back(new CVegetal);
        CVegetal* v = plants.back().get();
        v->position = p;
        CObject3D* m = new CObject3D;
        if (size > 0) m->Cube(size, size, size);
        meshes.push_back(m);
        v->Levels[0] = m;
        v->Params = &params;
        Scene.Vegetals[Scene.NbVegetals][0] = v;
        Scene.NbVegetals++;
        return v;
    }
    std::vector<std::unique_ptr<CVegetal>> plants;
    std::vector<CObject3D*> meshes;
    CVegetalParams params;  // levels 0: the one level mesh is the last
};

TEST_F(PlantPicking, BoxesUnderTheMouse) {
    // The box covers the middle half of the enlarged extent: a mesh of 4 gives a box of +-1.05.
    CVegetal* v = Plant(vmake(0, 0, 0), 4);
    CObject3D* box = CubeVegetal(v);
    EXPECT_NEAR(box->CalculateRadius(), std::sqrt(3.0f) * 1.05f, 1e-4);
    box->Free();
    delete box;
    Pointer = vmake(7, 7, 7);
    EXPECT_EQ(GetVegetalMouseCloser(), 0);
    EXPECT_GE(FACE, 0);
    EXPECT_NEAR(Pointer.z, 1.05f, 1e-4);
    // Near the tips of the plant (x = 1.5 at its depth): missed.
    const CVector2 tip = Render.Project2D(vmake(1.5f, 0, 2));
    xMouse = (int)tip.x;
    EXPECT_EQ(GetVegetalMouseCloser(), -1);
    xMouse = W / 2;
    // A nearer plant wins; a plant without vertices is never hit.
    Plant(vmake(0, 0, 3), 4);
    Plant(vmake(0, 0, 6), 0);
    EXPECT_EQ(GetVegetalMouseCloser(), 1);
    // At the same distance the lower index stays.
    Plant(vmake(0, 0, 3), 4);
    EXPECT_EQ(GetVegetalMouseCloser(), 1);
}

TEST_F(PlantPicking, ClickInPlantMode) {
    Plant(vmake(0, 0, 0), 4);
    Plant(vmake(0, 0, 3), 4);
    TOGGLE_GREEN = 1;
    Scene.CurrentWorldObject = 0;
    Frame(1, W / 2, H / 2);
    Look(vmake(0, 0, 10), vmake(0, 0, 0));  // the view the frame's drawing would load
    Frame(0, W / 2, H / 2);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_EQ(Scene.PreviousWorldObject, 0);
    EXPECT_EQ(activated, 1);
    TOGGLE_GREEN = 0;
}

}  // namespace

namespace {

// The hover pick: the nearest first face hit of the objects the view draws, the list of every
// object's first hit, the globals of the winner (kept when nothing is hit).
TEST_F(Picking, HoverPickTable) {
    const float nan = std::nanf("");
    struct Obj {
        CVector at;
        int kind = 0, group = 0, source = -1;
    };
    const struct {
        const char* name;
        std::vector<Obj> world, added;
        std::function<void()> set;
        int expect, expectAdded, hits;
        float pointerZ;  // 99: Pointer kept
    } cases[] = {
        {"nothing under the mouse", {{{0, 0, 0}}}, {}, [] { xMouse = yMouse = 2; }, -1, 7, 0, 99},
        {"a world box", {{{0, 0, 0}}}, {}, [] {}, 0, 0, 1, 1},
        {"a nearer added box", {{{0, 0, 0}}}, {{{0, 0, 3}}}, [] {}, 0, 1, 2, 4},
        {"a nearer world box", {{{0, 0, 3}}}, {{{0, 0, 0}}}, [] {}, 0, 0, 2, 4},
        {"an equal later box does not win", {{{0, 0, 0}}, {{0, 0, 0}}}, {{{0, 0, 0}}}, [] {}, 0, 0, 3, 1},
        // Other kinds are hit from inside (their far face); Pointer only on flat faces then.
        {"kind 1 from inside", {{{0, 0, 0}, 1}}, {}, [] {}, 0, 0, 1, 99},
        {"an added box is hit from outside whatever its kind", {}, {{{0, 0, 0}, 1}}, [] {}, 0, 1, 1, 1},
        {"placing replicates: added objects passed over", {{{0, 0, 0}}}, {{{0, 0, 3}}},
         [] { TOGGLE_POZADDED = 1; }, 0, 0, 1, 1},
        {"placing on a face", {}, {{{0, 0, 3}}}, [] { ADD_PET_ON_FACE = 1; }, -1, 7, 0, 99},
        {"a hidden layer", {{{0, 0, 3}, 0, 2}}, {{{0, 0, 0}}}, [] { Scene.GroupMasks[0] = 11; }, 0, 1, 1, 1},
        {"metaballs pass a hidden layer", {{{0, 0, 3}, 666, 2}}, {}, [] { Scene.GroupMasks[0] = 11; }, 0, 0, 1, 99},
        {"added metaballs do not", {}, {{{0, 0, 3}, 666, 2}}, [] { Scene.GroupMasks[0] = 11; }, -1, 7, 0, 99},
        {"the current layer's mask", {{{0, 0, 3}, 0, 2}}, {}, [] { Scene.SceneId = 1; Scene.GroupMasks[1] = 4; }, 0, 0, 1, 4},
        {"world objects switched off", {{{0, 0, 3}}}, {{{0, 0, 0}}}, [] { DRAW_UPDATEFRAME_WORLDOBJECTS = 0; }, 0, 1, 1, 1},
        {"exterior objects filtered", {{{0, 0, 3}, 2}}, {}, [] { FILTER_FULL = 0; }, -1, 7, 0, 99},
        // A copy is hit on its source's faces where it stands, unless copies are hidden.
        {"a copy", {}, {{{50, 0, 0}}, {{0, 0, 3}, 0, 0, 0}}, [] {}, 1, 1, 1, 4},
        {"copies hidden", {{{0, 0, 0}}}, {{{50, 0, 0}}, {{0, 0, 3}, 0, 0, 0}}, [] { TAG_DONTDRAWIMP = 1; }, 0, 0, 1, 1},
        {"too many faces", {{{0, 0, 0}}}, {}, [] { Scene.WorldObjects[0]->nFaces = 524288; }, -1, 7, 0, 99},
        {"positions that are not numbers", {{{0, 0, 0}}}, {},
         [nan] {
             CObject3D* o = Scene.WorldObjects[0];
             for (int k = 0; k < o->nVertices; k++) o->Vertices[k].Stok.x = nan;
         },
         -1, 7, 0, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const Obj& o : c.world) {
            const int i = World(Box(o.at, 2, o.kind));
            Scene.WorldObjects[i]->SceneGroup = o.group;
            for (int f = 0; f < Scene.WorldObjects[i]->nFaces; f++) Scene.WorldObjects[i]->Faces[f].nT = (short)(10 + i);
        }
        for (const Obj& o : c.added) {
            const int j = Added(Box(o.at, 2, o.kind));
            Scene.AddedObjects[j]->SceneGroup = o.group;
            Scene.AddedObjects[j]->AddedReference = o.source;
            for (int f = 0; f < Scene.AddedObjects[j]->nFaces; f++) Scene.AddedObjects[j]->Faces[f].nT = (short)(20 + j);
        }
        STATE_TOGGLE_ADDED = 7;
        Pointer = vmake(99, 99, 99);
        TEXTURE_FACE_POINTER = FACE_NT = 77;
        list_seg.hits.assign(3, SegmentHit{});
        c.set();
        const int got = TempGetObjectMouseCloser();
        const int faces = !c.world.empty() ? Scene.WorldObjects[0]->nFaces : 0;
        if (faces == 524288) Scene.WorldObjects[0]->nFaces = 12;  // the box's own, freed after
        EXPECT_EQ(got, c.expect);
        EXPECT_EQ(STATE_TOGGLE_ADDED, c.expectAdded);
        EXPECT_EQ((int)list_seg.hits.size(), c.hits);
        EXPECT_EQ(list_seg.current, -1);
        EXPECT_NEAR(Pointer.z, c.pointerZ, 1e-4);
        if (got < 0) {
            EXPECT_EQ(FACE, -1);
            EXPECT_EQ(TEXTURE_FACE_POINTER, 77);
        } else {
            EXPECT_GE(FACE, 0);
            EXPECT_EQ(TEXTURE_FACE_POINTER, FACE_NT);
            // A copy shows its source's texture numbers.
            const int source = c.expectAdded && c.added[got].source >= 0 ? c.added[got].source : got;
            EXPECT_EQ(TEXTURE_FACE_POINTER, (c.expectAdded ? 20 : 10) + source);
        }
        for (const SegmentHit& h : list_seg.hits) EXPECT_EQ(h.camera.z, Camera.z);
        TOGGLE_POZADDED = ADD_PET_ON_FACE = TAG_DONTDRAWIMP = 0;
        DRAW_UPDATEFRAME_WORLDOBJECTS = 1;
        FILTER_FULL = 1;
    }
}

// The hover pick through each object's box tree against the plain search that places and tests
// every face: the same object, face, point, list and globals for random rays over scans and CAD
// parts placed turned as world objects, added objects and copies (one at its source, an equal
// later hit), also after a mesh is edited between picks.
TEST_F(Picking, HoverPickTreesMatchThePlainSearch) {
    struct Placed {
        const char* mesh;
        bool added;
        int kind, source;  // source: an added index for a copy
        CVector at, rot;
    };
    const Placed placed[] = {
        {"elephant-with-holes", false, 0, -1, {0, 0, 0}, {30, 60, 10}},
        {"fandisk", false, 1, -1, {2.5f, 1, -2}, {-45, 0, 120}},
        {"knot1", false, 0, -1, {-2.5f, -1, 1}, {0, 90, 0}},
        {"cactus", true, 0, -1, {1, -2, 2}, {10, 20, 30}},
        {"anchor", true, 0, -1, {-2, 2, -1}, {200, -15, 75}},
        {nullptr, true, 0, 0, {1, -2, 2}, {10, 20, 30}},    // a copy standing on its source
        {nullptr, true, 0, 1, {-1, 2.5f, 2}, {-60, 5, 0}},  // a copy elsewhere
    };
    for (const Placed& p : placed) {
        CObject3D* o = nullptr;
        if (p.mesh) {
            o = cgalmesh::Load(p.mesh);
            ASSERT_NE(o, nullptr) << p.mesh;
            // About three units across, centred.
            CVector lo = o->Vertices[0].Stok, hi = lo;
            for (int i = 0; i < o->nVertices; i++) {
                const CVector& v = o->Vertices[i].Stok;
                lo = vmake(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
                hi = vmake(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
            }
            const float size = std::max(hi.x - lo.x, std::max(hi.y - lo.y, hi.z - lo.z));
            for (int i = 0; i < o->nVertices; i++)
                o->Vertices[i].Stok = vscale(vsub(o->Vertices[i].Stok, vscale(vadd(lo, hi), 0.5f)), 3.0f / size);
            o->CalculateNormals(-1);
        } else {
            o = Box(vmake(0, 0, 0), 0.5f);  // its own faces are not searched
            o->AddedReference = p.source;
        }
        o->Coo = p.at;
        o->Rot = p.rot;
        o->Status = p.kind;
        o->Status5 = 1;
        o->Radius = o->BoundingRadius = o->CalculateRadius();
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)(f % 300);
        p.added ? Added(o) : World(o);
    }
    C3DAPIBASE* device = Scene.RenderDevice;
    Scene.RenderDevice = &Render;
    Scene.SuperRenderMode = 0;
    Scene.DaylightPosition = vmake(0, 0, -1);
    UpdateSceneVertexBuffers();  // the buffers take the meshes in: trees may be used
    for (int i = 0; i < Scene.NbWorldObjects; i++) ASSERT_EQ(Scene.WorldObjects[i]->Modified, 0);

    struct State {
        int result, face, added, texture, nt;
        CVector pointer;
        std::vector<SegmentHit> hits;
    };
    auto pick = [](int trees) {
        HOVER_PICK_TREES = trees;
        STATE_TOGGLE_ADDED = 7;
        Pointer = vmake(99, 99, 99);
        TEXTURE_FACE_POINTER = FACE_NT = 77;
        State s;
        s.result = TempGetObjectMouseCloser();
        s.face = FACE;
        s.added = STATE_TOGGLE_ADDED;
        s.texture = TEXTURE_FACE_POINTER;
        s.nt = FACE_NT;
        s.pointer = Pointer;
        s.hits = list_seg.hits;
        HOVER_PICK_TREES = 1;
        return s;
    };
    auto same = [](const CVector& a, const CVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    std::mt19937 random(121);
    int hits = 0, rays = 0;
    auto sweep = [&](const char* stage, int count) {
        SCOPED_TRACE(stage);
        for (int k = 0; k < count; k++) {
            // Rays near the middle of the view, where the objects stand, and some anywhere.
            xMouse = (int)(random() % W);
            yMouse = (int)(random() % H);
            if (k % 4) xMouse = W / 4 + xMouse / 2, yMouse = H / 4 + yMouse / 2;
            const State t = pick(1), plain = pick(0);
            SCOPED_TRACE(::testing::Message() << "mouse " << xMouse << ", " << yMouse);
            rays++;
            hits += plain.result >= 0;
            EXPECT_EQ(t.result, plain.result);
            EXPECT_EQ(t.added, plain.added);
            EXPECT_EQ(t.face, plain.face);
            EXPECT_EQ(t.texture, plain.texture);
            EXPECT_EQ(t.nt, plain.nt);
            EXPECT_TRUE(same(t.pointer, plain.pointer));
            ASSERT_EQ(t.hits.size(), plain.hits.size());
            for (size_t h = 0; h < t.hits.size(); h++) EXPECT_TRUE(same(t.hits[h].hit, plain.hits[h].hit)) << h;
        }
    };
    for (const CVector eye : {vmake(0, 0, 10), vmake(7, 4, -6), vmake(-3, -8, 2)}) {
        Look(eye, vmake(0, 0, 0));
        sweep("meshes as loaded", 150);
    }
    // Ties: the copy standing on its source is hit at the same distance and never wins.
    Look(vmake(1, -2, 12), vmake(1, -2, 2));
    xMouse = W / 2, yMouse = H / 2;
    const State tie = pick(1);
    EXPECT_EQ(tie.result, 0);
    EXPECT_EQ(tie.added, 1);
    ASSERT_GE(tie.hits.size(), 2u);
    EXPECT_TRUE(same(tie.hits[0].hit, tie.hits[1].hit));
    sweep("from the copies' side", 100);

    // A part of the elephant pulled out, picked while flagged and after the buffers take it in;
    // then faces dropped.
    Look(vmake(0, 0, 10), vmake(0, 0, 0));
    CObject3D* e = Scene.WorldObjects[0];
    for (int i = e->nVertices / 8; i < e->nVertices / 3; i++) e->Vertices[i].Stok = vscale(e->Vertices[i].Stok, 1.4f);
    e->CalculateNormals(-1);
    e->Modified = 1;  // as every editing operation flags it
    sweep("edited", 150);
    UpdateSceneVertexBuffers();
    ASSERT_EQ(e->Modified, 0);
    sweep("edited, buffers current", 150);
    e->nFaces -= 100;  // a count change is noticed without the flag
    sweep("fewer faces", 100);
    e->nFaces += 100;
    // Pulled again, as a brush does frame after frame: the boxes follow the moved positions.
    for (int round = 0; round < 3; round++) {
        for (int i = e->nVertices / 4; i < e->nVertices / 2; i++)
            e->Vertices[i].Stok = vadd(e->Vertices[i].Stok, vmake(0.15f, -0.1f * round, 0.2f));
        e->CalculateNormals(-1);
        e->Modified = 1;
        UpdateSceneVertexBuffers();
        sweep("pulled again, buffers current", 60);
    }
    // Faces given other corners; then a corner that is not a number (its faces tested apart).
    for (int f = 0; f + 1 < e->nFaces; f += 5) {
        std::swap(e->Faces[f].v1, e->Faces[f + 1].v2);
        std::swap(e->Faces[f].vp[1], e->Faces[f + 1].vp[2]);
    }
    e->CalculateNormals(-1);
    e->Modified = 1;
    UpdateSceneVertexBuffers();
    sweep("faces given other corners", 80);
    const CVector kept = e->Faces[0].vp[0]->Stok;
    e->Faces[0].vp[0]->Stok.x = std::numeric_limits<float>::quiet_NaN();
    e->Modified = 1;
    UpdateSceneVertexBuffers();
    sweep("a corner not a number", 80);
    e->Faces[0].vp[0]->Stok = kept;
    e->Modified = 1;
    UpdateSceneVertexBuffers();
    sweep("the corner back", 80);
    EXPECT_GT(hits, rays / 4);
    memoryscene::Clear();
    Scene.RenderDevice = device;
}

// The face search passes over the faces clearly off the ray's line before the exact test: the
// same face, hit point and measure as testing every face, on scans and CAD parts placed and
// turned, for rays through their faces' insides, corners and edge midpoints and anywhere, both
// facing signs, both measures, the first-hit form and a skipped texture; also with a corner that
// is not a number, a camera far away and one inside the mesh, and with every face's normal
// tilted by a twentieth of a degree off its corners' plane (the exact test measures through it).
TEST_F(Picking, FaceSearchMatchesTheTestOfEveryFace) {
    auto everyFace = [](const MouseRay& ray, CObject3D* obj, float sign, float* best, CVector* hit, bool squared,
                        int skip, bool firstOnly) {
        int found = -1;
        for (int f = 0; f < obj->nFaces; f++) {
            CFace* face = &obj->Faces[f];
            if (skip != NO_SKIP && face->nT == skip) continue;
            const CVector& n = face->NormCalc;
            if ((n.x * ray.D.x + n.y * ray.D.y + n.z * ray.D.z) * sign >= 0) continue;
            if (!Scene.IntersectFace(ray.C, ray.E, face)) continue;
            const CVector h = Scene.HitPoint, ch = vsub(h, ray.C);
            const float d = squared ? ch.x * ch.x + ch.y * ch.y + ch.z * ch.z : ch.Norme();
            if (d < *best) *best = d, found = f, *hit = h;
            if (firstOnly) break;
        }
        return found;
    };
    struct Case {
        const char* mesh;
        CVector at, rot;
        bool nanCorner, tilted;
    };
    const Case cases[] = {
        {"elephant-with-holes", {0, 0, 0}, {30, 60, 10}, false, false},
        {"fandisk", {2.5f, 1, -2}, {-45, 0, 120}, false, true},
        {"knot1", {-2.5f, -1, 1}, {0, 90, 0}, true, false},
    };
    std::mt19937 random(7);
    auto unit = [&] { return (float)(random() % 100000) / 100000.0f; };
    int hits = 0, rays = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        CObject3D* o = cgalmesh::Load(c.mesh);
        ASSERT_NE(o, nullptr);
        o->Coo = c.at;
        o->Rot = c.rot;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)(f % 7);
        if (c.nanCorner) o->Faces[o->nFaces / 2].vp[1]->Stok.y = std::numeric_limits<float>::quiet_NaN();
        o->Calculate();
        if (c.tilted)
            for (int f = 0; f < o->nFaces; f++) {
                // Turned by 0.05 degree about an axis across the normal.
                CVector& n = o->Faces[f].NormCalc;
                const CVector across = std::fabs(n.x) < 0.5f ? vmake(0, -n.z, n.y) : vmake(-n.y, n.x, 0);
                const float k = 8.7e-4f / std::max(across.Norme(), 1e-20f);
                n = vadd(n, vscale(vmake(n.y * across.z - n.z * across.y, n.z * across.x - n.x * across.z,
                                         n.x * across.y - n.y * across.x), k));
                n.Normalise();
            }
        const float r = o->CalculateRadius();
        const CVector centre = vmake(0, 0, 0);
        for (const CVector eye : {vadd(c.at, vmake(0, 0, 4 * r)), vadd(c.at, vmake(3 * r, -2 * r, r)),
                                  vadd(c.at, vmake(1e4f, 2e3f, -5e3f)), c.at}) {
            for (int k = 0; k < (cgalmesh::SANITIZED ? 8 : 48); k++) {
                // Through a point of a face (inside, a corner, an edge's midpoint) or anywhere.
                const CFace& f = o->Faces[random() % (unsigned)o->nFaces];
                CVector through;
                const float a = unit(), b = unit() * (1 - a);
                switch (k % 4) {
                case 0: through = vadd(vadd(vscale(f.vp[0]->Calc, a), vscale(f.vp[1]->Calc, b)), vscale(f.vp[2]->Calc, 1 - a - b)); break;
                case 1: through = f.vp[k % 3]->Calc; break;
                case 2: through = vscale(vadd(f.vp[0]->Calc, f.vp[1]->Calc), 0.5f); break;
                default: through = vadd(c.at, vadd(centre, vmake((unit() - 0.5f) * 3 * r, (unit() - 0.5f) * 3 * r, (unit() - 0.5f) * 3 * r)));
                }
                MouseRay ray;
                ray.C = eye;
                ray.D = vsub(through, eye);
                ray.E = vadd(ray.C, vscale(ray.D, 1000.0f));
                for (int form = 0; form < 8; form++) {
                    const float sign = form & 1 ? -1.0f : 1.0f;
                    const bool squared = form & 2, first = form & 4;
                    const int skip = form == 3 ? (int)f.nT : NO_SKIP;
                    float best = 5e4f, plainBest = 5e4f;
                    CVector hit = vmake(7, 7, 7), plainHit = hit;
                    const int found = FaceSearch(ray, o, sign, &best, &hit, squared, skip, nullptr, first);
                    const int plain = everyFace(ray, o, sign, &plainBest, &plainHit, squared, skip, first);
                    SCOPED_TRACE(::testing::Message() << "ray " << k << ", form " << form);
                    rays++;
                    hits += plain >= 0;
                    ASSERT_EQ(found, plain);
                    EXPECT_EQ(best, plainBest);
                    EXPECT_TRUE(hit.x == plainHit.x && hit.y == plainHit.y && hit.z == plainHit.z);
                }
            }
        }
        o->Free();
        delete o;
    }
    EXPECT_GT(hits, rays / 4);
}

TEST_F(Picking, QuickPick) {
    World(Box(vmake(0, 0, 0)));
    Added(Box(vmake(0, 0, 3)));
    std::vector<int> masks(std::begin(Scene.GroupMasks), std::end(Scene.GroupMasks));
    for (int& g : Scene.GroupMasks) g = 0;  // no group test here
    Scene.WorldObjects[0]->Status5 = 0;      // nor display flags
    EXPECT_EQ(QuickGetObjectMouseCloser(), 0);  // the added box, index shared
    EXPECT_EQ(TOGGLE_ADDED, 0);
    EXPECT_NEAR(Pointer.z, 4, 1e-4);
    Scene.AddedObjects[0]->Coo = vmake(50, 0, 0);
    EXPECT_EQ(QuickGetObjectMouseCloser(), 0);  // the world box
    EXPECT_NEAR(Pointer.z, 1, 1e-4);
    FILTER_VOID = 0;
    EXPECT_EQ(QuickGetObjectMouseCloser(), -1);
    EXPECT_EQ(FACE, -1);
    // the editor's settings, which the view tests after it draw with
    FILTER_VOID = 1;
    std::copy(masks.begin(), masks.end(), std::begin(Scene.GroupMasks));
}

}  // namespace

namespace {

TEST(FaceSelection, BoneOfAFaceIsItsVerticesMajority) {
    const struct {
        unsigned short a, b, c;
        int bone;
    } cases[] = {{4, 7, 4, 4}, {4, 7, 9, 4}, {4, 4, 7, 4}, {7, 4, 4, 4}, {4, 7, 7, 7}, {2, 2, 2, 2}};
    for (const auto& c : cases) {
        CVertex v[3];
        v[0].Index[0] = c.a;
        v[1].Index[0] = c.b;
        v[2].Index[0] = c.c;
        CFace f;
        for (int k = 0; k < 3; k++) f.vp[k] = &v[k];
        EXPECT_EQ(FaceBone(f), c.bone) << c.a << " " << c.b << " " << c.c;
    }
}

TEST(FaceSelection, ModifierKeysSetTheModeSwitches) {
    const struct {
        bool shift, control;
        int element, single, adding;
    } cases[] = {{false, false, 0, 0, 0}, {false, true, 1, 0, 0}, {true, true, 1, 0, 1},
                 // Without Control the adding switch keeps its value.
                 {true, false, 0, 1, 1}, {false, false, 0, 0, 1}, {false, true, 1, 0, 0}};
    GEOMETRY_BLENDING = GEOMETRY_TAPING = 0;
    // The switches as a new editor has them (the test's own last step leaves adding on).
    TOGGLE_SELECTELEMENT = TOGGLE_SELECTSINGLEFACE = TOGGLE_SELECTELEMENT_ADD = 0;
    for (const auto& c : cases) {
        TabKeys[329] = c.shift;
        TabKeys[332] = c.control;
        FaceModeSwitches();
        EXPECT_EQ(TOGGLE_SELECTELEMENT, c.element) << c.shift << c.control;
        EXPECT_EQ(TOGGLE_SELECTSINGLEFACE, c.single) << c.shift << c.control;
        EXPECT_EQ(TOGGLE_SELECTELEMENT_ADD, c.adding) << c.shift << c.control;
    }
    // While blending geometry only the adding switch follows left Shift.
    TabKeys[332] = 1;
    TabKeys[329] = 0;
    FaceModeSwitches();
    GEOMETRY_BLENDING = 1;
    TabKeys[332] = 0;
    TabKeys[329] = 1;
    FaceModeSwitches();
    EXPECT_EQ(TOGGLE_SELECTELEMENT, 1);
    EXPECT_EQ(TOGGLE_SELECTELEMENT_ADD, 1);
    EXPECT_EQ(TOGGLE_SELECTSINGLEFACE, 0);
    GEOMETRY_BLENDING = 0;
    TabKeys[329] = 0;
}

}  // namespace

// Clicks at the view's centre on a box at the origin hit a face of its front side (+z). The
// separate box has a piece of two triangles per side (its vertices split along the edges).
TEST_F(Picking, FaceClicksByModeSwitches) {
    auto side = [](const CObject3D* o, int face) {
        std::vector<int> s;
        for (int i = 0; i < o->nFaces; i++)
            if (vdot(o->Faces[i].Norm, o->Faces[face].Norm) > 0.99f) s.push_back(i);
        return s;
    };
    auto selected = [](const CObject3D* o) {
        std::vector<int> s;
        for (int i = 0; i < o->nFaces; i++)
            if (o->Faces[i].tag2) s.push_back(i);
        return s;
    };
    auto all = [](const CObject3D* o) {
        std::vector<int> s;
        for (int i = 0; i < o->nFaces; i++) s.push_back(i);
        return s;
    };
    enum Before { NONE, ALL, FAR_FACE, ALL_FAR_TAGGED };
    // ALL_BUT_SIDE_AND_FAR: the tagged far face's piece goes too.
    enum Expect { SIDE, EVERY, SIDE_AND_FAR, ALL_BUT_SIDE_AND_FAR, JUST_FACE, ALL_BUT_FACE, NOT_BACK, NOTHING };
    const struct {
        const char* name;
        bool split;
        int element, single, adding;
        std::vector<int> keys;
        Before before;
        Expect expect;
        int result;
        std::vector<std::string> lines;  // "%d" stands for the clicked face
    } cases[] = {
        {"coplanar region: the two triangles of one side", false, 0, 0, 0, {}, ALL, SIDE, 1, {"TAGS RESET", "TAG"}},
        {"element of a separate piece", true, 1, 0, 0, {}, ALL, SIDE, 1, {"TAGS RESET", "TAGCLOSE %d"}},
        {"element with X: pieces touching by position joined", true, 1, 0, 0, {'X'}, NONE, EVERY, 1,
         {"TAGS RESET", "TAGCLOSE %d"}},
        {"element added", true, 1, 0, 1, {}, FAR_FACE, SIDE_AND_FAR, 1, {"TAGCLOSE %d"}},
        {"element removed, earlier tags too", true, 1, 0, 1, {' '}, ALL_FAR_TAGGED, ALL_BUT_SIDE_AND_FAR, 1,
         {"TAGCLOSE %d"}},
        {"single face", false, 0, 1, 0, {}, NONE, JUST_FACE, 1, {"TAG %d"}},
        {"single face unselected", false, 0, 1, 0, {' '}, ALL, ALL_BUT_FACE, 1, {"UNTAG %d"}},
        {"right Option: the faces of the bone", false, 0, 0, 0, {336}, NONE, NOT_BACK, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < Scene.NbWorldObjects; i++) FreeObject(Scene.WorldObjects[i]);
        Scene.NbWorldObjects = 0;
        recorded.clear();
        CObject3D* o = new CObject3D;
        if (c.split)
            o->Cube2(2, 2, 2);
        else
            o->Cube(2, 2, 2);
        o->Coo = o->Rot = vmake(0, 0, 0);
        o->Radius = o->BoundingRadius = o->CalculateRadius();
        // Bone 4 for the front vertices, 7 for the back ones.
        for (int k = 0; k < o->nVertices; k++) o->Vertices[k].Index[0] = o->Vertices[k].Stok.z > 0 ? 4 : 7;
        Scene.CurrentWorldObject = World(o);
        o->Calculate();
        Scene.FaceSelectionMode = 1;
        TOGGLE_SELECTELEMENT = c.element;
        TOGGLE_SELECTSINGLEFACE = c.single;
        TOGGLE_SELECTELEMENT_ADD = c.adding;
        SelX = xMouse;
        SelY = yMouse;
        SELECTION_FACES_QUADSELECT = 3;  // the region's countdown, ended by a click in place
        // A face of the back side (-z) for the cases that start with one.
        int far = -1;
        for (int i = 0; i < o->nFaces && far < 0; i++)
            if (o->Faces[i].Norm.z < -0.99f) far = i;
        ASSERT_GE(far, 0);
        for (int i = 0; i < o->nFaces; i++) {
            o->Faces[i].tag2 = c.before == ALL || c.before == ALL_FAR_TAGGED || (c.before == FAR_FACE && i == far);
            o->Faces[i].tag = c.before == ALL_FAR_TAGGED && i == far;
        }
        for (int k : c.keys) TabKeys[k] = 1;
        EXPECT_EQ(SelectFaces2(), c.result);
        EXPECT_EQ(SELECTION_FACES_QUADSELECT, 0);
        ASSERT_GE(FACE, 0);
        ASSERT_GT(o->Faces[FACE].Norm.z, 0.99f);
        const std::vector<int> s = side(o, FACE);
        auto in = [](const std::vector<int>& v, int i) { return std::find(v.begin(), v.end(), i) != v.end(); };
        std::vector<int> expected;
        for (int i : all(o)) {
            bool keep = false;
            switch (c.expect) {
            case SIDE: keep = in(s, i); break;
            case EVERY: keep = true; break;
            case SIDE_AND_FAR: keep = in(s, i) || i == far; break;
            case ALL_BUT_SIDE_AND_FAR: keep = !in(s, i) && !in(side(o, far), i); break;
            case JUST_FACE: keep = i == FACE; break;
            case ALL_BUT_FACE: keep = i != FACE; break;
            case NOT_BACK: keep = o->Faces[i].Norm.z > -0.99f; break;
            case NOTHING: break;
            }
            if (keep) expected.push_back(i);
        }
        EXPECT_EQ(selected(o), expected);
        std::vector<std::string> lines;
        for (const std::string& l : c.lines) {
            char text[64];
            if (l == "TAG") {
                std::string t = "TAG";
                for (int i : expected) t += " " + std::to_string(i);
                lines.push_back(t);
                continue;
            }
            std::snprintf(text, sizeof text, l.c_str(), FACE);
            lines.push_back(text);
        }
        EXPECT_EQ(macros(), lines);
        std::fill(TabKeys, TabKeys + 512, 0);
    }
    TOGGLE_SELECTELEMENT = TOGGLE_SELECTSINGLEFACE = TOGGLE_SELECTELEMENT_ADD = 0;
}

// A release away from the press point while the face region's countdown runs is the region's;
// "W" shows the clicked face's bone and is used up, and is kept when no face is under the mouse.
TEST_F(Picking, FaceClickLeavesRegionsAndReadsThePivot) {
    CObject3D* o = Box(vmake(0, 0, 0));
    Scene.CurrentWorldObject = World(o);
    o->Calculate();
    Scene.FaceSelectionMode = 1;
    TOGGLE_SELECTELEMENT = TOGGLE_SELECTSINGLEFACE = TOGGLE_SELECTELEMENT_ADD = 0;
    SelX = xMouse + 1;
    SelY = yMouse;
    SELECTION_FACES_QUADSELECT = 3;
    EXPECT_EQ(SelectFaces2(), 0);
    EXPECT_EQ(SELECTION_FACES_QUADSELECT, 3);
    for (int i = 0; i < o->nFaces; i++) EXPECT_EQ(o->Faces[i].tag2, 0) << i;
    EXPECT_TRUE(macros().empty());
    SELECTION_FACES_QUADSELECT = 0;
    const struct {
        int face;
        bool cleared;
    } pivots[] = {{-1, false}, {0, true}};
    for (const auto& p : pivots) {
        FACE = p.face;
        TabKeys['W'] = TabKeys['w'] = 1;
        xMouse = 0;  // no face under the mouse: nothing more
        SelectFaces2();
        EXPECT_EQ(TabKeys['W'] == 0, p.cleared) << p.face;
        EXPECT_EQ(TabKeys['w'] == 0, p.cleared) << p.face;
        xMouse = W / 2;
    }
    TabKeys['W'] = TabKeys['w'] = 0;
}

// Space drags over a box at the origin seen straight on (its front side, +z, faces the camera;
// four sides are edge-on). Before each drag the back side's faces are selected.
TEST_F(Picking, FaceRegionsByRectangleEllipseAndKeys) {
    CObject3D* o = Box(vmake(0, 0, 0));
    Scene.CurrentWorldObject = World(o);
    Scene.FaceSelectionMode = 1;
    enum Expect { EVERY, FRONT, FRONT_AND_BACK, BACK, NOTHING_BUT_BACK_KEPT, NOTHING };
    const struct {
        const char* name;
        int frames, culling, continuous;
        std::vector<int> keys;
        Expect expect;
    } cases[] = {
        {"rectangle over the view: every face", 9, 0, 0, {}, EVERY},
        {"held eight frames: nothing changes", 8, 0, 0, {}, BACK},
        {"culling: the edge-on sides are left", 9, 1, 0, {}, FRONT},
        {"D adds", 9, 1, 0, {'D'}, FRONT_AND_BACK},
        {"C removes", 9, 0, 0, {'C'}, NOTHING},
        {"left Option unselects the tagged only", 9, 1, 0, {335}, BACK},
        {"ellipse", 9, 1, 0, {332}, FRONT},
        {"continuous: no 90 degree edge crossed", 9, 0, 1, {}, FRONT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorded.clear();
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = o->Faces[i].Norm.z < -0.99f;
        FILTER_CULLING = c.culling;
        SELECTCONTINUOUSFACES = c.continuous;
        SELECTION_FACES_QUADSELECT = 0;
        std::fill(TabKeys, TabKeys + 512, 0);
        TabKeys[32] = 1;
        for (int k : c.keys) TabKeys[k] = 1;
        xMouse = 1;
        yMouse = 1;
        Bouton[0] = 1;
        for (int f = 0; f < c.frames; f++) SelectFaces();
        xMouse = W - 1;
        yMouse = H - 1;
        Bouton[0] = 0;
        SelectFaces();
        EXPECT_EQ(SELECTION_FACES_QUADSELECT, 0);
        std::vector<int> expected;
        for (int i = 0; i < o->nFaces; i++) {
            const float z = o->Faces[i].Norm.z;
            const bool front = z > 0.99f, back = z < -0.99f;
            bool keep = false;
            switch (c.expect) {
            case EVERY: keep = true; break;
            case FRONT: keep = front; break;
            case FRONT_AND_BACK: keep = front || back; break;
            case BACK: keep = back; break;
            default: break;
            }
            if (keep) expected.push_back(i);
        }
        std::vector<int> got;
        for (int i = 0; i < o->nFaces; i++)
            if (o->Faces[i].tag2) got.push_back(i);
        EXPECT_EQ(got, expected);
        if (c.frames < 9) { EXPECT_TRUE(macros().empty()); }
    }
    FILTER_CULLING = SELECTCONTINUOUSFACES = 0;
    std::fill(TabKeys, TabKeys + 512, 0);
}

// Continuous faces over a cylinder of 16 segments standing across the view: from the face under
// the region's centre the flood crosses every 22.5 degree edge between the sides (round to the
// seam, whose two rings are not joined) and no 90 degree edge onto the caps.
TEST_F(Picking, FaceRegionContinuousOverACylinder) {
    CObject3D* o = new CObject3D;
    o->Cylindre(2, 1, 16);
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(90, 0, 0);
    o->Status = 0;
    Scene.CurrentWorldObject = World(o);
    Scene.FaceSelectionMode = 1;
    SELECTCONTINUOUSFACES = 1;
    FILTER_CULLING = 0;
    SELECTION_FACES_QUADSELECT = 0;
    std::fill(TabKeys, TabKeys + 512, 0);
    TabKeys[32] = 1;
    xMouse = yMouse = 1;
    Bouton[0] = 1;
    for (int f = 0; f < 9; f++) SelectFaces();
    xMouse = W - 1;
    yMouse = H - 1;
    Bouton[0] = 0;
    SelectFaces();
    std::vector<int> sides, selected;
    for (int i = 0; i < o->nFaces; i++) {
        if (std::fabs(o->Faces[i].Norm.z) < 0.5f) sides.push_back(i);
        if (o->Faces[i].tag2) selected.push_back(i);
    }
    EXPECT_EQ(sides.size(), 32u);
    EXPECT_EQ(selected, sides);
    SELECTCONTINUOUSFACES = 0;
    std::fill(TabKeys, TabKeys + 512, 0);
}

// A skinned world object's faces are tested where its bones put them, with the facing sign -1
// whatever its kind: with culling on, its far side is tagged, not the side toward the camera.
TEST_F(Picking, FaceRegionOnAPosedSkin) {
    CObject3D* o = Box(vmake(0, 0, 0));
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Index[0] = o->Vertices[i].Index[1] = 1;
        o->Vertices[i].Weights[0] = 1;
    }
    const int n = World(o);
    CTree* t = BoneChain(2);
    trees.push_back(t);
    CNode* second = nullptr;
    t->GetNodeById(t->Root, &second, 1);
    ASSERT_NE(second, nullptr);
    second->Translation = vmake(5, 0, 0);  // the box moved 5 along x
    Scene.WorldTrees[n] = t;
    Scene.CurrentWorldObject = n;
    Look(vmake(5, 0, 10), vmake(5, 0, 0));
    FILTER_CULLING = 1;
    for (int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        o->Status = kind;
        SelectVerticesSelectingFaces(W / 2 - 40, H / 2 - 40, W / 2 + 40, H / 2 + 40);
        std::vector<int> tagged, back;
        for (int i = 0; i < o->nFaces; i++) {
            if (o->Faces[i].tag) tagged.push_back(i);
            if (o->Faces[i].Norm.z < -0.99f) back.push_back(i);
        }
        EXPECT_EQ(back.size(), 2u);
        EXPECT_EQ(tagged, back);
    }
    FILTER_CULLING = 0;
}

// One big triangle centred on the origin, seen straight on: a face is in a region when its
// centroid or the midpoint toward one of its corners is, strictly inside; a region that crosses
// the face between those four points, or whose border or ellipse passes exactly through the
// centroid, leaves it out.
TEST_F(Picking, FaceRegionSamples) {
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    o->Vertices[0].Stok = vmake(-3, -3, 0);
    o->Vertices[1].Stok = vmake(3, -3, 0);
    o->Vertices[2].Stok = vmake(0, 6, 0);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[0].Norm = vmake(0, 0, 1);
    o->SetFaces();
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    o->Status = 0;
    Scene.CurrentWorldObject = World(o);
    ASSERT_EQ(Render.Project2D(vmake(0, 0, 0)).x, W / 2.0f);
    ASSERT_EQ(Render.Project2D(vmake(0, 0, 0)).y, H / 2.0f);
    const CVector2 mid = Render.Project2D(vmake(0, 3, 0)), low = Render.Project2D(vmake(0, -2.5f, 0));
    ASSERT_GT(std::fabs(mid.y - H / 2.0f), 100);  // the centroid far outside a small box around it
    const int c = W / 2, mx = (int)mid.x, my = (int)mid.y, lx = (int)low.x, ly = (int)low.y;
    const struct {
        const char* name;
        bool ellipse;
        int x1, y1, x2, y2, tag;
    } cases[] = {
        {"around the midpoint toward corner 2", false, mx - 5, my - 5, mx + 5, my + 5, 1},
        {"inside the face between the samples", false, lx - 5, ly - 5, lx + 5, ly + 5, 0},
        {"around the centroid", false, c - 5, c - 5, c + 5, c + 5, 1},
        {"left border through the centroid", false, c, c - 5, c + 20, c + 5, 0},
        {"ellipse through the centroid", true, c, c - 14, c + 60, c + 14, 0},
        {"ellipse just past it", true, c - 1, c - 14, c + 59, c + 14, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.ellipse)
            SelectVerticesSelectingFacesCircle(k.x1, k.y1, k.x2, k.y2);
        else
            SelectVerticesSelectingFaces(k.x1, k.y1, k.x2, k.y2);
        EXPECT_EQ(o->Faces[0].tag, k.tag);
    }
}

// A Gaussian-splat added object (kind 88) is tested at its splats' corners: a rectangle around
// the midpoint toward one corner, away from the splat's centre, tags its face; any other kind is
// tested where its vertices lie (all three at the centre) and is not tagged.
TEST_F(Picking, FaceRegionOnSplatCorners) {
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    for (int i = 0; i < 3; i++) {
        o->Vertices[i].Stok = vmake(0, 0, 0);
        o->Vertices[i].Norm = vmake(1, 0, 0);  // first axis; no second: corners on x at 0, +-3.46
        o->Vertices[i].Map.Init(0, 0);
    }
    o->Faces[0].Init(0, 1, 2);
    o->Faces[0].Norm = vmake(0, 0, 1);
    o->SetFaces();
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = Added(o);
    Look(vmake(0, 0, 40), vmake(0, 0, 0));
    const CVector2 mid = Render.Project2D(vmake(1.7320509f, 0, 0)), centre = Render.Project2D(vmake(0, 0, 0));
    ASSERT_GT(std::fabs(mid.x - centre.x), 20);
    for (int kind : {88, 0}) {
        SCOPED_TRACE(kind);
        o->Status = kind;
        SelectVerticesSelectingFaces((int)mid.x - 8, (int)mid.y - 8, (int)mid.x + 8, (int)mid.y + 8);
        EXPECT_EQ(o->Faces[0].tag, kind == 88 ? 1 : 0);
    }
    TOGGLE_ADDED = 0;
}

// The face lasso: a release point within 4 pixels of the last point is not added, nor one to a
// full lasso (its closing slot stays in the buffer); a lasso around the view's centre tags the
// faces seen there.
TEST_F(Picking, FaceLassoPointsAndTags) {
    CObject3D* o = Box(vmake(0, 0, 0));
    Scene.CurrentWorldObject = World(o);
    const struct {
        const char* name;
        int count, x, y, after;
    } cases[] = {
        {"far point added", 3, 400, 300, 4},
        {"exactly 4 pixels: not added", 3, 104, 100, 3},
        {"first point", 0, 10, 10, 1},
        {"full lasso: not added", LASSO_POINTS - 1, 600, 400, LASSO_POINTS - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < LASSO_POINTS; k++) LASSO[k][0] = LASSO[k][1] = 100;
        nLASSO = c.count;
        SelectVerticesSelectingFacesLasso(0, 0, c.x, c.y);
        EXPECT_EQ(nLASSO, c.after);
    }
    const int pts[4][2] = {{W / 2 - 40, H / 2 - 40}, {W / 2 + 40, H / 2 - 40}, {W / 2 + 40, H / 2 + 40}, {W / 2 - 40, H / 2 + 40}};
    for (int k = 0; k < 3; k++) {
        LASSO[k][0] = pts[k][0];
        LASSO[k][1] = pts[k][1];
    }
    nLASSO = 3;
    SelectVerticesSelectingFacesLasso(0, 0, pts[3][0], pts[3][1]);
    EXPECT_EQ(nLASSO, 4);
    EXPECT_FLOAT_EQ(CenterSelected[0], W / 2.0f);
    EXPECT_FLOAT_EQ(CenterSelected[1], H / 2.0f);
    // Front and back sides have their centroids at the centre; the others project outside.
    for (int i = 0; i < o->nFaces; i++) EXPECT_EQ(o->Faces[i].tag, std::fabs(o->Faces[i].Norm.z) > 0.99f ? 1 : 0) << i;
    nLASSO = 0;
}
