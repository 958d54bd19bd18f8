// The command executor and its point-cloud cases, run as the frame runs them (RunCommand(666, id,
// 0)) on scenes built in memory: the message and module rules, the refusals on bad selections,
// the fits moving scans back onto their references, the selecting commands entering vertex
// selection, and the common tail mending invalid coordinates.
#include "core/framestate.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/tests/memoryscene.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/scenehooks.h"
#include "modelling/shaping.h"
#include "pointcloud/opposednormals.h"
#include "pointcloud/tests/sheet_fixture.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace memoryscene;

const std::string NOTHING = "There is nothing to do with your selection.";

// The registration tests' sheet over [0, 2]^2 placed at `at`.
CObject3D* Sheet(CVector at, int n = 16) {
    CObject3D* o = BumpySheet(n, 2.0f);
    o->Coo = at;
    o->Calculate();
    return o;
}

std::vector<std::pair<int, int>> buttons;
void RecordButton(int a, int b, int id, int state) {
    if (a == 1 && b == 12) buttons.emplace_back(id, state);
}

bool Logged(const std::string& line) {
    const std::vector<std::string> log = StandInLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

struct Commands : ::testing::Test {
    void SetUp() override {
        Clear();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        Scene.VertexSelection = Scene.FaceSelectionMode = 0;
        Scene.RenderMode = 0;
        str_Attention[0] = 0;
        tooltipmsgstr[0] = 0;
        buttons.clear();
        SendMessage = RecordButton;
        ClearStandInLog();
    }
    void TearDown() override {
        Clear();
        SendMessage = nullptr;
        SCENEMODULE = nullptr;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    }
};

TEST_F(Commands, MessagesOtherThan666AndIdsWithoutACase) {
    const int a = World(Sheet(vmake(0.05f, 0, 0)));
    const int b = World(Sheet(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = a;
    Scene.PreviousWorldObject = b;
    RunCommand(665, 16292, 0);
    EXPECT_EQ(Scene.WorldObjects[a]->Coo.x, 0.05f);
    EXPECT_TRUE(StandInLog().empty());
    RunCommand(666, 30000, 0);
    EXPECT_TRUE(Logged("RunCommand 30000"));
    EXPECT_FALSE(Logged("ANIM_Start"));  // no case, no common tail
}

TEST_F(Commands, ModuleRefusesOnlyItsCommands) {
    World(Sheet(vmake(0, 0, 0), 4));
    Scene.CurrentWorldObject = 0;
    static int running;  // stands for a playing module: the executor only tests the pointer
    SCENEMODULE = reinterpret_cast<SecondaryScene*>(&running);
    RunCommand(666, 16516, 0);  // normals estimate: refused
    EXPECT_EQ(std::string(str_Attention), "You can not apply this operation while in -Module- mode.");
    EXPECT_STREQ(tooltipmsgstr, "");
    str_Attention[0] = 0;
    RunCommand(666, 16538, 0);  // density selection: runs
    EXPECT_STREQ(str_Attention, "");
    EXPECT_STREQ(tooltipmsgstr, "DENSITY POINT CLOUD");
}

TEST_F(Commands, FitsRefuseBadSelections) {
    struct Case {
        int id;
        int added, multi;
        bool samePrevious;
        const char* message;
    };
    const std::string cannot = "You can not apply this without overpassing face and vertex limitation.";
    const Case cases[] = {
        {16293, 0, 0, false, NOTHING.c_str()},  // a sequence needs multi-selection
        {16726, 1, 1, false, NOTHING.c_str()},  // of world objects
        {16292, 0, 1, false, NOTHING.c_str()},  // a pair fit refuses it
        {16243, 0, 0, true, cannot.c_str()},    // onto itself
        {16342, 0, 0, true, NOTHING.c_str()},   // vertex selection off
        {16449, 0, 0, true, NOTHING.c_str()},
    };
    for (const Case& c : cases) {
        SetUp();
        const int a = World(Sheet(vmake(0.05f, 0, 0), 4));
        World(Sheet(vmake(0, 0, 0), 4));
        WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
        TOGGLE_ADDED = c.added;
        TOGGLE_SELECTION = c.multi;
        Scene.CurrentWorldObject = a;
        Scene.PreviousWorldObject = c.samePrevious ? a : 1;
        RunCommand(666, c.id, 0);
        EXPECT_EQ(std::string(str_Attention), c.message) << c.id;
        EXPECT_EQ(Scene.WorldObjects[a]->Coo.x, 0.05f) << c.id;
    }
    // "Fit Selected" onto itself, with vertex selection on: silent.
    SetUp();
    World(Sheet(vmake(0.05f, 0, 0), 4));
    Scene.CurrentWorldObject = Scene.PreviousWorldObject = 0;
    Scene.VertexSelection = 1;
    RunCommand(666, 16342, 0);
    EXPECT_STREQ(str_Attention, "");
}

TEST_F(Commands, FitsBringScansBack) {
    struct Case {
        int id;
        bool multi;
        const char* tooltip;
    };
    const Case cases[] = {{16292, false, "APPLY ICP TRANSLATION"},
                          {16243, false, "APPLY ICP ORIENTATION"},
                          {16293, true, ""},
                          {16754, true, ""}};
    for (const Case& c : cases) {
        SetUp();
        // Twin scans: a sequence keeps the one of larger box diagonal (they differ by rounding
        // alone) and brings the other onto it.
        const int ref = World(Sheet(vmake(0, 0, 0)));
        const int moved = World(Sheet(vmake(0.04f, -0.02f, 0.03f)));
        WorldObjectSelected[ref] = WorldObjectSelected[moved] = 1;
        TOGGLE_SELECTION = c.multi;
        Scene.CurrentWorldObject = moved;
        Scene.PreviousWorldObject = ref;
        RunCommand(666, c.id, 0);
        const CVector r = Scene.WorldObjects[ref]->Coo, m = Scene.WorldObjects[moved]->Coo;
        EXPECT_LT(vsub(m, r).Norme(), 0.002f) << c.id;
        EXPECT_TRUE(r.Norme() == 0.0f || vsub(m, vmake(0.04f, -0.02f, 0.03f)).Norme() == 0.0f) << c.id;
        EXPECT_STREQ(tooltipmsgstr, c.tooltip) << c.id;
        EXPECT_TRUE(Logged("ANIM_Start")) << c.id;  // the common tail restarted the record
    }
}

TEST_F(Commands, PreviousVerticesKeepTheWorldPlaceAndTheTailMendsNaN) {
    const int a = World(Sheet(vmake(1, 2, 3), 4));
    const int b = World(Sheet(vmake(0, 0, 0), 4));
    Scene.CurrentWorldObject = a;
    Scene.PreviousWorldObject = b;
    CObject3D* A = Scene.WorldObjects[a];
    const CVector before = A->Vertices[7].Calc;
    RunCommand(666, 16449, 0);
    A->Calculate();
    EXPECT_LT(vsub(A->Vertices[7].Calc, before).Norme(), 1e-5f);
    EXPECT_EQ(A->Coo.Norme(), 0.0f);
    EXPECT_STREQ(tooltipmsgstr, "FIT OBJECT VERTICES");
    // An invalid rotation left in the modified object: mended, with the message.
    ModellingSceneHooks();
    ClearStandInLog();
    A->Rot.x = std::nanf("");
    Scene.WorldObjects[b]->Coo.Init(0.5f, 0, 0);
    RunCommand(666, 16449, 0);
    EXPECT_FALSE(std::isnan(A->Rot.x));
    EXPECT_EQ(std::string(str_Attention), "Selected Object has incorrect vertex data (NaN)...has been corrected.");
    EXPECT_FALSE(Logged("ANIM_Start"));
}

TEST_F(Commands, CloudCommandsSelectAndEnterVertexSelection) {
    // A cloud: a sheet's vertices without faces (black: colours zero).
    CObject3D* sheet = Sheet(vmake(0, 0, 0), 12);
    CObject3D* cloud = new CObject3D();
    cloud->Init(sheet->nVertices, 0);
    std::memcpy(static_cast<void*>(cloud->Vertices), sheet->Vertices, sizeof(CVertex) * (size_t)sheet->nVertices);
    cloud->Coo = sheet->Coo;
    cloud->Rot = sheet->Rot;
    FreeObject(sheet);
    World(cloud);
    Scene.CurrentWorldObject = 0;
    Scene.FaceSelectionMode = 1;
    TOGGLE_SELECTSHAPE = 1;
    RunCommand(666, 16576, 0);  // intensity 0.1: the black points
    int selected = 0;
    for (int i = 0; i < cloud->nVertices; i++) selected += cloud->Vertices[i].tag2 ? 1 : 0;
    EXPECT_EQ(selected, cloud->nVertices);
    EXPECT_EQ(Scene.VertexSelection, 1);
    EXPECT_EQ(Scene.FaceSelectionMode, 0);
    EXPECT_EQ(TOGGLE_SELECTSHAPE, 0);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0], std::make_pair(40202, 3));
    EXPECT_STREQ(tooltipmsgstr, "COLOR INTENSITY POINT CLOUD");

    // Added-object mode: the refusal without added objects, nothing at all with some.
    struct Case {
        int added;
        const char* message;
    };
    for (const Case& c : {Case{0, NOTHING.c_str()}, Case{1, ""}}) {
        str_Attention[0] = tooltipmsgstr[0] = 0;
        if (c.added) Added(Sheet(vmake(0, 0, 0), 2));
        TOGGLE_ADDED = 1;
        RunCommand(666, 16517, 0);
        EXPECT_EQ(std::string(str_Attention), c.message) << c.added;
        EXPECT_STREQ(tooltipmsgstr, "") << c.added;
    }
}

TEST_F(Commands, SameScaleWithoutSelectionTakesAHundredthOfTheRadius) {
    World(Sheet(vmake(0, 0, 0), 4));
    Scene.CurrentWorldObject = 0;
    for (int id : {15863, 15862}) {
        str_Attention[0] = 0;
        RunCommand(666, id, 0);
        EXPECT_EQ(SVCCalcFull, id == 15863 ? 1 : 0) << id;
        EXPECT_STREQ(str_Attention, "Object Radius x 0.01 Select Vertices") << id;
    }
}

TEST_F(Commands, FigureAppendsAWorldObjectAndSplatCommandsCheckTheKind) {
    Scene.CurrentWorldObject = World(Sheet(vmake(0, 0, 0), 8));
    CObject3D* sheet = Scene.WorldObjects[0];
    RunCommand(666, 16736, 0);  // nothing selected: no figure
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    for (int i = 0; i < sheet->nVertices; i++) sheet->Vertices[i].tag2 = 1;
    RunCommand(666, 16736, 0);
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_EQ(Scene.WorldObjects[1]->Status, 2);
    EXPECT_EQ(Scene.WorldObjects[1]->nVertices, sheet->nVertices);  // the selected points, flattened

    // The splat commands work on the current added object, of the splat kind only.
    struct Case {
        int id;
        int added;
        const char* message;
    };
    const Case cases[] = {{16744, 0, NOTHING.c_str()},  // no added object at all
                          {16747, 1, "This is not Gaussian Splats."},
                          {16744, 1, NOTHING.c_str()},
                          {16743, 0, ""}};  // world mode: silent
    for (const Case& c : cases) {
        str_Attention[0] = 0;
        TOGGLE_ADDED = c.added;
        if (c.added && Scene.NbAddedObjects == 0) Added(Sheet(vmake(0, 0, 0), 2));
        RunCommand(666, c.id, 0);
        EXPECT_EQ(std::string(str_Attention), c.message) << c.id;
    }
    EXPECT_EQ(Scene.NbAddedObjects, 1);
}

TEST_F(Commands, JustCloseSelectsTheCloudsNeighboursAndLeavesMeshesToTheirTool) {
    // A cloud: a far point fixing the radius, a selected point and one beside it.
    CObject3D* cloud = new CObject3D();
    cloud->Init(3, 0);
    std::memset(static_cast<void*>(cloud->Vertices), 0, sizeof(CVertex) * 3);
    cloud->Vertices[0].Stok.Init(10, 0, 0);
    cloud->Vertices[1].Stok.Init(1, 1, 1);
    cloud->Vertices[2].Stok.Init(1.001f, 1, 1);
    cloud->Vertices[1].tag2 = 1;
    Scene.CurrentWorldObject = World(cloud);
    RunCommand(666, 16013, 0);
    int selected = 0;
    for (int i = 0; i < 3; i++) selected += cloud->Vertices[i].tag2 ? 1 : 0;
    EXPECT_EQ(selected, 2);
    EXPECT_STREQ(tooltipmsgstr, "JUST CLOSE VERTICES");
    Scene.CurrentWorldObject = World(Sheet(vmake(0, 0, 0), 2));
    RunCommand(666, 16248, 0);
    EXPECT_TRUE(Logged("JustOnlyCloseEdgesSelect"));
}

}  // namespace

namespace {

// The per-object texture tools: the guards, and a few rows run on a cube.
TEST_F(Commands, TextureToolRowsGuardTheirSelectionAndRun) {
    for (int id : {16634, 16568, 16571, 16685, 16712, 16759, 16407}) {
        str_Attention[0] = 0;
        RunCommand(666, id, 0);  // nothing in the lists
        EXPECT_STREQ(str_Attention, NOTHING.c_str()) << id;
    }
    Scene.CurrentWorldObject = World(Box(vmake(0, 0, 0)));
    const int corners = Scene.WorldObjects[0]->nVertices;
    RunCommand(666, 16718, 0);  // quads, level 0
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    EXPECT_STREQ(Scene.AddedObjects[0]->Name, "IMPOSTORS");
    EXPECT_EQ(Scene.AddedObjects[0]->nVertices, 4 * corners);
    str_Attention[0] = 0;
    RunCommand(666, 16502, 0);
    EXPECT_STREQ(str_Attention, "This processing can be done only on Bones Tree Meshes.");
    ToolTipShown.clear();
    RunCommand(666, 16478, 0);
    EXPECT_EQ(ToolTipShown, "SYMETRIC /X VERTICES");
    // The box of two selected corners takes the place of the marked faces.
    CObject3D* cube = Scene.WorldObjects[0];
    for (int v = 0; v < cube->nVertices; v++) cube->Vertices[v].tag2 = v < 2;
    for (int f = 0; f < cube->nFaces; f++) cube->Faces[f].tag = 0;
    RunCommand(666, 16571, 0);
    EXPECT_EQ(cube->nFaces, 12 + 12);
    TOGGLE_SELECTION = 1;
    str_Attention[0] = 0;
    RunCommand(666, 16571, 0);
    EXPECT_STREQ(str_Attention, NOTHING.c_str());
    EXPECT_EQ(cube->nFaces, 24);
}

}  // namespace
