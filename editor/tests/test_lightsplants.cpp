// Lights, plants and bone pivots by click: the light picks and the light added above the face,
// the walk to a floor face, the light cubes, plant placing with shared meshes, the bone pivots.
#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/facepicking.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/hooks.h"
#include "editor/interactions.h"
#include "editor/lightsplants.h"
#include "editor/picking.h"
#include "editor/tests/memoryscene.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "platform/headless/gltest.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/scaling.h"
#include "scene/tests/bonechain.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;

std::vector<std::string> recorded;
void recordMacro(const char* line) { recorded.push_back(line); }

struct ClickPlacing : GLTest {
    void (*savedMacro)(const char*) = nullptr;
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        Render.Focal = 768.0f;
        Scene.RenderDevice = &Render;
        RENDERX = W;
        RENDERY = H;
        xMouse = W / 2;
        yMouse = H / 2;
        TOGGLE_SHOWRIGHTWINDOW = 0;
        TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_GREEN = TOGGLE_AMPOULES = 0;
        FILTER_FULL = FILTER_VOID = 1;
        ResetEditModes();
        ANIM = 0;
        Scene.CurrentWorldObject = 0;
        Scene.FaceSelectionMode = Scene.VertexSelection = Scene.FaceCreationMode = 0;
        for (int& g : Scene.GroupMasks) g = 15;
        std::fill(TabKeys, TabKeys + 512, 0);
        std::fill(WorldObjectSelected, WorldObjectSelected + 8192, 0);
        Bouton[0] = aBouton[0] = 0;
        PREVIOUS_CLICK = SELECTION = ENTERMOVING = 0;
        MegaBoutonGaucheReleased = actMegaBoutonGauche = 0;
        Scene.NbLights = Render.NumberOfLights = 0;
        SelectedLight = -1;
        DOUBLECLIC = 0;
        LIGHTCOLOR = {1.0f, 0.5f, 0.25f, 0.0f};
        recorded.clear();
        savedMacro = ADDSCRIPT_LINE;
        ADDSCRIPT_LINE = recordMacro;
        ClearEditorServiceLog();
        ClearStandInLog();
        Look(vmake(0, 0, 10), vmake(0, 0, 0));
    }
    void TearDown() override {
        memoryscene::Clear();
        Scene.NbLights = Render.NumberOfLights = 0;
        ADDSCRIPT_LINE = savedMacro;
        GLTest::TearDown();
    }
    static void Look(CVector eye, CVector target) { memoryscene::Look(eye, target); }
    // A box of side `size` at p, of kind k, with its radii.
    static int Box(CVector p, float size = 2, int kind = 0) {
        CObject3D* o = memoryscene::Box(p, kind);
        o->Free();
        o->Cube(size, size, size);
        o->Status = kind;  // Free clears it
        o->Radius = o->BoundingRadius = o->CalculateRadius();
        return memoryscene::World(o);
    }
    static int Undos() {
        int n = 0;
        for (const std::string& l : EditorServiceLog()) n += l.rfind("undo ", 0) == 0;
        return n;
    }
};

// ---------------------------------------------------------------- lights above faces

TEST_F(ClickPlacing, LightAboveTheFaceHit) {
    // Up is -y: the camera above a kind-0 box sees its top face (normal -y), a camera inside a
    // kind-1 room sees a wall whose normal points out of the room.
    const struct {
        const char* name;
        float size;
        int kind;
        CVector eye, target, light;
        int walk;  // RecursPositionLight's answer
    } cases[] = {
        {"floor face of a kind-0 box", 2, 0, {0, -10, 0.001f}, {0, 0, 0}, {0, -1.25f, 0}, 1},
        {"wall of a kind-1 room", 10, 1, {0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {0.5f, 0.5f, 4.75f}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorded.clear();
        memoryscene::Clear();
        Scene.NbLights = Render.NumberOfLights = 3;
        const int n = Box(vmake(0, 0, 0), c.size, c.kind);
        CObject3D* o = Scene.WorldObjects[n];
        Scene.CurrentWorldObject = n;
        Look(c.eye, c.target);
        ASSERT_EQ(GetObjectMouseCloserLight(), n);
        const int face = FACE;
        AddLight();
        const CVector L = Render.Lights[3].Position;
        EXPECT_NEAR(L.x, c.light.x, 2e-3);
        EXPECT_NEAR(L.y, c.light.y, 2e-3);
        EXPECT_NEAR(L.z, c.light.z, 2e-3);
        EXPECT_EQ(Scene.NbLights, 4);
        EXPECT_EQ(Render.NumberOfLights, 4);
        EXPECT_EQ(Render.Lights[3].Shadow, 1);
        EXPECT_FLOAT_EQ(Scene.SoftPenumbra[3], 0.042f);
        ASSERT_EQ(recorded.size(), 1u);
        char line[256];
        std::snprintf(line, sizeof line,
                      "ADDLIGHT 3 POSITION %3.3f %3.3f %3.3f COLOR 1.000 0.500 0.250 AR 0.400 12.000 FO 0.042", L.x,
                      L.y, L.z);
        EXPECT_EQ(recorded[0], line);
        EXPECT_EQ(Undos(), 1);
        // The tags are the walk's: on the floor face only that face; on the wall a path that
        // ends on a face looking up.
        int tagged = 0, up = 0;
        for (int i = 0; i < o->nFaces; i++)
            if (o->Faces[i].tag) {
                tagged++;
                up += o->Faces[i].NormCalc.y < -0.2f;
            }
        EXPECT_EQ(o->Faces[face].tag, 1);
        if (c.kind == 0) { EXPECT_EQ(tagged, 1); }
        EXPECT_EQ(up, c.walk);
        ClearEditorServiceLog();
    }
}

TEST_F(ClickPlacing, NoLightWithoutAFaceOrPastTheTables) {
    CObject3D* empty = new CObject3D;
    empty->Coo = vmake(0, 0, 0);
    Scene.CurrentWorldObject = memoryscene::World(empty);
    EXPECT_EQ(GetObjectMouseCloserLight(), -1);
    EXPECT_EQ(FACE, -1);
    AddLight();
    EXPECT_EQ(Scene.NbLights, 0);
    // A full light table: refused with a message, nothing recorded or counted.
    memoryscene::Clear();
    Scene.CurrentWorldObject = Box(vmake(0, 0, 0));
    Scene.NbLights = MaxSceneLights();
    ASSERT_EQ(GetObjectMouseCloserLight(), 0);
    AddLight();
    EXPECT_EQ(Scene.NbLights, MaxSceneLights());
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(Undos(), 0);
    EXPECT_LE(MaxSceneLights(), NUMBER_OF_LIGHTS);
    // The added-object pick reads the added list, whatever the mode.
    memoryscene::Added(memoryscene::Box(vmake(0, 0, 0), 1));
    Scene.NbLights = 0;
    EXPECT_EQ(GetObjectAddedMouseCloserLight(), 0);
    AddLightAdded();  // kind 1 does not turn the offset on added objects
    EXPECT_NEAR(Render.Lights[0].Position.z, 1.25f, 1e-3);
}

// The walk with an explicit stack tags the faces the recursion over Face_01, Face_12 and Face_20
// tags, in that order, and answers the same.
int recursiveWalk(CObject3D* o, int f) {
    o->Faces[f].tag = 1;
    if (o->Faces[f].NormCalc.y < -0.2f) return 1;
    for (int n : {o->Face_01(f), o->Face_12(f), o->Face_20(f)})
        if (n >= 0 && o->Faces[n].tag == 0 && recursiveWalk(o, n)) return 1;
    return 0;
}

TEST_F(ClickPlacing, WalkToAFloorFaceAsTheRecursionDoes) {
    for (const char* name : {"sphere", "pinion_small"}) {
        SCOPED_TRACE(name);
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        for (float turn : {0.0f, 180.0f}) {  // turned over: the faces that looked up look down
            o->Coo = vmake(0, 0, 0);
            o->Rot = vmake(turn, 0, 0);
            o->Calculate();
            for (int start : {0, o->nFaces / 3, o->nFaces - 1}) {
                std::vector<int> expected(o->nFaces);
                for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
                const int want = recursiveWalk(o, start);
                for (int i = 0; i < o->nFaces; i++) expected[i] = o->Faces[i].tag, o->Faces[i].tag = 0;
                EXPECT_EQ(RecursPositionLight(o, start), want);
                for (int i = 0; i < o->nFaces; i++) ASSERT_EQ(o->Faces[i].tag, expected[i]) << i;
            }
        }
        // No face looks up: the walk covers what it reaches and answers 0.
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].NormCalc = vmake(0, 1, 0), o->Faces[i].tag = 0;
        EXPECT_EQ(RecursPositionLight(o, 0), 0);
        EXPECT_EQ(recursiveWalk(o, 0), 0);
        cgalmesh::Release(o);
    }
}

// ---------------------------------------------------------------- light cubes and the light mode

TEST_F(ClickPlacing, LightCubesUnderTheMouse) {
    Render.SetLightPoint(0, vmake(5, 0, 0), 1, 1, 1, 0.4f, 12);   // off the ray
    Render.SetLightPoint(1, vmake(0, 0, -3), 1, 1, 1, 0.4f, 12);  // farther, lower index
    Render.SetLightPoint(2, vmake(0, 0, 2), 1, 1, 1, 0.4f, 12);
    Render.NumberOfLights = Scene.NbLights = 3;
    EXPECT_TRUE(SelectLights());
    EXPECT_EQ(SelectedLight, 1);
    EXPECT_EQ(recorded, (std::vector<std::string>{"SELECTLIGHT 1"}));
    // Again, now selected: no line; a double click opens its dialog all the same.
    DOUBLECLIC = 50;
    EXPECT_TRUE(SelectLights());
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_EQ(DOUBLECLIC, 0);
    EXPECT_EQ(StandInLog(), (std::vector<std::string>{"LightParamC 1"}));
    xMouse = 3;
    EXPECT_FALSE(SelectLights());
    EXPECT_EQ(SelectedLight, -1);
}

// One frame of the programme's mouse part.
void Frame(int left) {
    Bouton[0] = left;
    onInteractions();
    aBouton[0] = Bouton[0];
}

TEST_F(ClickPlacing, LightModeClickOnTheCurrentObject) {
    // The dispatcher's camera sits 10 along z of the current object's target.
    const int cube = Box(vmake(0, 0, 0));
    Box(vmake(0, 0, -6));
    Scene.LightBulbs = 1;
    TOGGLE_AMPOULES = 1;
    Scene.ViewAngleA = 0;
    Scene.ViewAngleB = -1024;  // a quarter turn: looking along +y from above (up is -y)
    Scene.ViewDistance = 10;
    Decalage = vmake(0, 0, 0);
    // The view's target is the current object plus Decalage: the second case looks at the cube
    // while the object behind it is current.
    const struct {
        const char* name;
        int current, lights;
        CVector offset;
    } cases[] = {{"the current cube's top face", cube, 1, {0, 0, 0}},
                 {"another object is current", 1, 0, {0, 0, 6}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorded.clear();
        Scene.NbLights = Render.NumberOfLights = 0;
        Scene.CurrentWorldObject = c.current;
        Decalage = c.offset;
        Frame(1);
        Look(Camera, Target);
        Frame(0);
        EXPECT_EQ(Scene.NbLights, c.lights);
        EXPECT_EQ(recorded.size(), (size_t)c.lights);
        if (c.lights) {
            EXPECT_EQ(recorded[0].rfind("ADDLIGHT 0 POSITION", 0), 0u) << recorded[0];
            const CVector L = Render.Lights[0].Position;
            EXPECT_NEAR(L.y, -1.25f, 1e-3);  // 0.25 above the top face along its normal
        }
    }
    TOGGLE_AMPOULES = 0;
    Decalage = vmake(0, 0, 0);
}

// ---------------------------------------------------------------- plants

int grown = 0;
void countGrowth(CVegetal* v, CVegetalParams* p, float, int, int) {
    v->Params = p;
    grown++;
}

struct Plants : ClickPlacing {
    void SetUp() override {
        ClickPlacing::SetUp();
        savedGen = VEGETAL_GEN;
        VEGETAL_GEN = countGrowth;
        grown = 0;
        ground = Box(vmake(0, 0, 0));
    }
    void TearDown() override {
        for (int i = 0; i < Scene.NbVegetals; i++) {
            for (int k = 0; k < 2; k++) {
                CVegetal* v = Scene.Vegetals[i][k];
                if (k == 0 && v) delete v->Params;
                delete v;
                Scene.Vegetals[i][k] = nullptr;
            }
            std::free(Scene.VegetalRecords[i]);
            Scene.VegetalRecords[i] = nullptr;
        }
        for (CObject3D* m : meshes) memoryscene::FreeObject(m);
        Scene.NbVegetals = 0;
        VEGETAL_SELECTED = 0;
        VEGETAL_GEN = savedGen;
        ClickPlacing::TearDown();
    }
    // A plant of the given size whose level 0 is a mesh of its own.
    int Plant(float size) {
        const int n = Scene.NbVegetals;
        unsigned char* record = (unsigned char*)std::calloc(1, VEGETAL_RECORD_BYTES);
        std::memcpy(record + 36, &size, 4);
        Scene.VegetalRecords[n] = record;
        CVegetalParams* params = VegetalParams(record);
        for (int k = 0; k < 2; k++) {
            CVegetal* v = new CVegetal;
            v->Init();
            v->Params = params;
            v->Levels[0] = new CObject3D;
            meshes.push_back(v->Levels[0]);
            Scene.Vegetals[n][k] = v;
        }
        Scene.NbVegetals = n + 1;
        return n;
    }
    void (*savedGen)(CVegetal*, CVegetalParams*, float, int, int) = nullptr;
    std::vector<CObject3D*> meshes;
    int ground = 0;
};

TEST_F(Plants, PlacedAsACopySharingMeshes) {
    Plant(3);   // 0: the template
    Plant(4);   // 1: other parameters
    Plant(3);   // 2: identical to the template, later
    VEGETAL_SELECTED = 0;
    PoseGreenVegetals();
    ASSERT_EQ(Scene.NbVegetals, 4);
    CVegetal* v = Scene.Vegetals[3][0];
    // The last identical plant is the source, for each variant its own.
    EXPECT_EQ(v->Levels[0], Scene.Vegetals[2][0]->Levels[0]);
    EXPECT_EQ(Scene.Vegetals[3][1]->Levels[0], Scene.Vegetals[2][1]->Levels[0]);
    EXPECT_EQ(v->Clone, 1);
    EXPECT_EQ(v->Params, Scene.Vegetals[3][1]->Params);
    EXPECT_NEAR(v->position.z, 1, 1e-4);  // the front face of the ground box
    EXPECT_EQ(std::memcmp(Scene.VegetalRecords[3], Scene.VegetalRecords[0], VEGETAL_RECORD_BYTES), 0);
    EXPECT_NE(Scene.VegetalRecords[3], Scene.VegetalRecords[0]);
    EXPECT_EQ(Undos(), 1);
    EXPECT_EQ(grown, 0);
    // The template's slot no longer holds a plant of its parameters: grown afresh.
    Scene.Vegetals[1][0]->Params->levels = 3;
    VEGETAL_SELECTED = 1;
    PoseGreenVegetals();
    ASSERT_EQ(Scene.NbVegetals, 5);
    EXPECT_EQ(grown, 2);
    EXPECT_EQ(Scene.Vegetals[4][0]->Clone, 0);
}

TEST_F(Plants, NothingWithoutTemplateOrSurface) {
    Plant(3);
    const struct {
        const char* name;
        int templ, x;
    } cases[] = {{"no template", -1, W / 2}, {"template past the plants", 1, W / 2}, {"over empty space", 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VEGETAL_SELECTED = c.templ;
        xMouse = c.x;
        PoseGreenVegetals();
        EXPECT_EQ(Scene.NbVegetals, 1);
        EXPECT_EQ(Undos(), 0);
    }
}

// ---------------------------------------------------------------- bone pivots

struct Pivots : ClickPlacing {
    void SetUp() override {
        ClickPlacing::SetUp();
        // A 20-unit box with a chain of three nodes along x; the first segment starts at node 0.
        for (int i = 0; i < 2; i++) {
            const int n = Box(vmake(i * 100.0f, 0, 0), 20);
            CObject3D* o = Scene.WorldObjects[n];
            CTree* t = BoneChain(3);
            Scene.WorldTrees[n] = t;
            CNode* node = nullptr;
            for (int id = 0; id < 3; id++)
                if ((node = t->Node(id))) {
                    node->Pivot = vmake(-4.0f + 4.0f * id, 0, 0);
                    std::snprintf(node->Name, sizeof node->Name, "bone%d", id);
                }
            o->Rare->CurrentKeyPose = 10 + i;
        }
        Scene.CurrentWorldObject = 0;
        SELECTED_PIVOT = -1;
        Look(vmake(0, 0, 40), vmake(0, 0, 0));
        ClearEditorServiceLog();
    }
    void Click(CVector at) {
        const CVector2 s = Render.Project2D(at);
        xMouse = (int)s.x;
        yMouse = (int)s.y;
        actMegaBoutonGauche = 1;
        Trees();
    }
    static int Tooltips() {
        int n = 0;
        for (const std::string& l : EditorServiceLog()) n += l.rfind("tooltip bone", 0) == 0;
        return n;
    }
};

TEST_F(Pivots, NodeBeforeObjects) {
    Click(vmake(-4, 0, 0));
    EXPECT_EQ(SELECTED_PIVOT, 0);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    EXPECT_EQ(Tooltips(), 1);
    Click(vmake(-4, 0, 0));  // the same node: no new name
    EXPECT_EQ(Tooltips(), 1);
    Click(vmake(0, 0, 0));
    EXPECT_EQ(SELECTED_PIVOT, 1);
    EXPECT_EQ(Tooltips(), 2);
    // A drag that ends on a node selects nothing.
    SELECTED_PIVOT = -1;
    MegaBoutonGaucheReleased = -20;
    Click(vmake(-4, 0, 0));
    EXPECT_EQ(SELECTED_PIVOT, -1);
    MegaBoutonGaucheReleased = 0;
    // Over the panel column nothing changes.
    TOGGLE_SHOWRIGHTWINDOW = 1;
    SIZE_RIGHT_WINDOW = (float)W;
    Click(vmake(-4, 0, 0));
    EXPECT_EQ(SELECTED_PIVOT, -1);
    TOGGLE_SHOWRIGHTWINDOW = 0;
}

TEST_F(Pivots, AwayFromNodesPicksObjectsAndCarriesTheKey) {
    KEYFRAMER_KEYNUM = 7;
    Look(vmake(50, 0, 40), vmake(50, 0, 0));
    Click(vmake(100, 0, 10));
    EXPECT_EQ(SELECTED_PIVOT, -1);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_EQ(Scene.WorldObjects[0]->Rare->CurrentKeyPose, 7);
    EXPECT_EQ(KEYFRAMER_KEYNUM, 11);
    EXPECT_EQ(TAG_DRAW_TOOLTIP, 1);
    // In multi-selection the pivot is cleared and the clicked object's mark flips.
    TOGGLE_SELECTION = 1;
    SELECTED_PIVOT = 2;
    Scene.CurrentWorldObject = 1;
    Look(vmake(0, 0, 40), vmake(0, 0, 0));
    Click(vmake(-4, 0, 0));
    EXPECT_EQ(SELECTED_PIVOT, -1);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    EXPECT_EQ(WorldObjectSelected[0], 1);
    TOGGLE_SELECTION = 0;
}

}  // namespace
