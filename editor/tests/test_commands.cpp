// The command executor and its point-cloud cases, run as the frame runs them (RunCommand(666, id,
// 0)) on scenes built in memory: the message and module rules, the refusals on bad selections,
// the fits moving scans back onto their references, the selecting commands entering vertex
// selection, and the common tail mending invalid coordinates.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "editor/macroanswers.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/tests/dialogfakes.h"
#include "editor/tests/memoryscene.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "modelling/bumprelief.h"
#include "modelling/scenehooks.h"
#include "modelling/shaping.h"
#include "platform/shell/clipboard.h"
#include "pointcloud/opposednormals.h"
#include "pointcloud/scanregistration.h"
#include "pointcloud/tests/sheet_fixture.h"
#include "scene/loadstate.h"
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

// The commands' common tail ran: its restart of the keyframe record (ANIM_Start) cleared the
// new-object flag that each test sets when it clears the stand-in log.
bool tailRan() { return FLAG_NEWOBJECT == 0; }

// The executor's state a test starts and ends with.
void CommandsStart() {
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
    FLAG_NEWOBJECT = 1;
}

void CommandsEnd() {
    Clear();
    SendMessage = nullptr;
    SCENEMODULE = nullptr;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
}

struct Commands : ::testing::Test {
    void SetUp() override { CommandsStart(); }
    void TearDown() override { CommandsEnd(); }
};

TEST_F(Commands, MessagesOtherThan666AndIdsWithoutACase) {
    const int a = World(Sheet(vmake(0.05f, 0, 0)));
    const int b = World(Sheet(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = a;
    Scene.PreviousWorldObject = b;
    RunCommand(665, 16292, 0);
    EXPECT_EQ(Scene.WorldObjects[a]->Coo.x, 0.05f);
    EXPECT_TRUE(StandInLog().empty());
    static std::vector<std::pair<int, bool>> steps;
    steps.clear();
    ExecutorCaseStep = [](int id, bool hasCase) { steps.emplace_back(id, hasCase); };
    RunCommand(666, 30000, 0);
    ExecutorCaseStep = nullptr;
    EXPECT_EQ(steps, (std::vector<std::pair<int, bool>>{{30000, false}}));
    EXPECT_TRUE(tailRan());  // no case, yet the common tail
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

// "Fit Selected Translate" and its walls form take the negative mode (-1, -2: the fit is taken
// however far it moves) while Shift is held; the colour forms ignore Shift. Each row's command
// gives what the fit with its mode gives, and the fit with the opposite mode gives another place
// (flat sheets for the frustum rows, sheets standing on their side for the walls rows).
TEST_F(Commands, FitsOfTheSelectedTakeShiftsMode) {
    struct Case {
        int id;
        bool shift;
        float offset;
        bool standing;
        int type, colour;
    };
    const Case cases[] = {{16731, false, 0.8f, false, 1, 0}, {16731, true, 0.8f, false, -1, 0},
                          {16732, false, 0.3f, true, 2, 0},  {16732, true, 0.3f, true, -2, 0},
                          {16733, true, 0.1f, false, 1, 1},  {16734, true, 0.3f, true, 2, 1}};
    for (const Case& c : cases) {
        // The selected sheet at the offset, the unselected one at the origin.
        auto scans = [&c] {
            CommandsStart();
            const int a = World(Sheet(vmake(c.offset, 0.05f, 0.1f)));
            World(Sheet(vmake(0, 0, 0)));
            if (c.standing) Scene.WorldObjects[0]->Rot = Scene.WorldObjects[1]->Rot = vmake(0, 0, 90);
            WorldObjectSelected[a] = 1;
            return a;
        };
        auto fitted = [&scans](int type, int colour) {
            const int a = scans();
            ApplyFitPointCloudTranslateSelected(Scene.WorldObjects, Scene.NbWorldObjects, WorldObjectSelected, type, colour);
            return Scene.WorldObjects[a]->Coo;
        };
        const CVector expected = fitted(c.type, c.colour), other = fitted(-c.type, c.colour);
        EXPECT_GT(vsub(expected, other).Norme(), 0.01f) << c.id << " " << c.shift;
        const int a = scans();
        TOGGLE_SELECTION = 1;
        Scene.CurrentWorldObject = a;
        TabKeys[329] = c.shift;
        RunCommand(666, c.id, 0);
        TabKeys[329] = 0;
        const CVector got = Scene.WorldObjects[a]->Coo;
        EXPECT_TRUE(got.x == expected.x && got.y == expected.y && got.z == expected.z)
            << c.id << " " << c.shift << ": " << got.x << " " << got.y << " " << got.z;
    }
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
        EXPECT_TRUE(tailRan()) << c.id;  // the common tail restarted the record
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
    FLAG_NEWOBJECT = 1;
    A->Rot.x = std::nanf("");
    Scene.WorldObjects[b]->Coo.Init(0.5f, 0, 0);
    RunCommand(666, 16449, 0);
    EXPECT_FALSE(std::isnan(A->Rot.x));
    EXPECT_EQ(std::string(str_Attention), "Selected Object has incorrect vertex data (NaN)...has been corrected.");
    EXPECT_FALSE(tailRan());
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

// The radius taken is told in the information window (not as a refusal of the selection).
TEST_F(Commands, SameScaleWithoutSelectionTakesAHundredthOfTheRadius) {
    World(Sheet(vmake(0, 0, 0), 4));
    Scene.CurrentWorldObject = 0;
    static std::string informed;
    void (*const savedInfo)(const char*) = POK_INFO;
    POK_INFO = [](const char* text) { informed = text; };
    for (int id : {15863, 15862}) {
        informed.clear();
        RunCommand(666, id, 0);
        EXPECT_EQ(SVCCalcFull, id == 15863 ? 1 : 0) << id;
        EXPECT_EQ(informed, "Object Radius x 0.01 Select Vertices") << id;
    }
    POK_INFO = savedInfo;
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

TEST_F(Commands, JustCloseSelectsTheNeighboursOfCloudsAndMeshes) {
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
    // A mesh: its selected vertex's ring, grown (16013) or alone (16248).
    CObject3D* sheet = Sheet(vmake(0, 0, 0), 2);
    Scene.CurrentWorldObject = World(sheet);
    int corner = -1;  // a corner vertex of the 2 x 2 sheet: it has neighbours
    for (int i = 0; i < sheet->nVertices && corner < 0; i++) {
        int faces = 0;
        for (int j = 0; j < sheet->nFaces; j++) {
            const CFace& f = sheet->Faces[j];
            faces += f.v0 == i || f.v1 == i || f.v2 == i;
        }
        if (faces > 0) corner = i;
    }
    ASSERT_GE(corner, 0);
    auto count = [&] {
        int n = 0;
        for (int i = 0; i < sheet->nVertices; i++) n += sheet->Vertices[i].tag2 ? 1 : 0;
        return n;
    };
    for (int i = 0; i < sheet->nVertices; i++) sheet->Vertices[i].tag2 = i == corner;
    RunCommand(666, 16013, 0);
    const int grown = count();
    EXPECT_GT(grown, 1);
    EXPECT_EQ(sheet->Vertices[corner].tag2, 1);
    for (int i = 0; i < sheet->nVertices; i++) sheet->Vertices[i].tag2 = i == corner;
    RunCommand(666, 16248, 0);
    EXPECT_EQ(count(), grown - 1);
    EXPECT_EQ(sheet->Vertices[corner].tag2, 0);
    EXPECT_STREQ(tooltipmsgstr, "JUST ONLY CLOSE VERTICES");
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

// Slot s filled with a w x h picture of grey g (texture) or heights g (bump map).
void Fill(InfoTexture& t, int w, int h, int g, int bytes) {
    std::free(t.pixels);
    std::free(t.normalMap);
    t.normalMap = nullptr;
    t.pixels = (unsigned char*)std::malloc((size_t)w * h * bytes);
    std::memset(t.pixels, g, (size_t)w * h * bytes);
    t.width = w;
    t.height = h;
    t.used = 1;
}

// The rows upload the slots they change: a context of their own (the render device keeps its
// containers from an earlier test's context, so an upload without one would reach GL unbound).
struct ResolutionRows : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        Scene.RenderDevice = &Render;
        CommandsStart();
    }
    void TearDown() override {
        for (int s = 0; s < SCENE_TEXTURES; s++)
            for (InfoTexture* t : {&Scene.Textures[s], &Scene.Bumps[s]}) {
                std::free(t->pixels);
                std::free(t->png);
                std::free(t->jp2);
                std::free(t->pixels512);
                std::free(t->normalMap);
                *t = InfoTexture();
            }
        SELECTED_TEXTURE = -1;
        TabKeys[329] = TabKeys[330] = 0;
        LoadState(Scene).DeferredActive = 0;
        CommandsEnd();
        GLTest::TearDown();
    }
};

TEST_F(ResolutionRows, GallerySlotRowsResizeUpscaleAndTile) {
    InfoTexture& t = Scene.Textures[5];
    InfoTexture& b = Scene.Bumps[5];
    Fill(t, 513, 513, 90, 4);
    Fill(b, 64, 64, 40, 1);
    SELECTED_TEXTURE = -1;
    RunCommand(666, 16264, 0);  // nothing picked in the gallery: nothing done
    EXPECT_EQ(t.width, 513);
    SELECTED_TEXTURE = 2;
    CORRESPONDACE_TEXTURE[2] = 5;
    struct Case {
        int id;
        int width, height, bumpWidth;
        const char* tooltip;
    };
    const Case cases[] = {
        {16264, 256, 256, 64, "CONVERT TO HALF"},     // "Resize /2" of 513
        {15781, 256, 256, 64, "CONVERT TO 512"},     // "Resize 512px" never enlarges
        {16499, 192, 192, 64, "CONVERT TO 3/4"},
        {16265, 192, 192, 32, "CONVERT BUMP TO HALF"},
        {16053, 384, 384, 32, "UPSCALE TEXTURE 2X"},
        {16055, 768, 768, 64, "UPSCALE TEXTURE AND BUMP 2X"},
        {16474, 1536, 1536, 64, "UPSCALE TEXTURE AND BUMP 2X"},
    };
    for (const Case& c : cases) {
        tooltipmsgstr[0] = 0;
        TEXTURE_NT = -1;
        RunCommand(666, c.id, 0);
        EXPECT_EQ(TEXTURE_NT, 5) << c.id;
        EXPECT_EQ(t.width, c.width) << c.id;
        EXPECT_EQ(t.height, c.height) << c.id;
        EXPECT_EQ(b.width, c.bumpWidth) << c.id;
        EXPECT_STREQ(tooltipmsgstr, c.tooltip) << c.id;
        EXPECT_EQ(WAIT_TOOLTIP, 50.0f) << c.id;
    }
    // The table-wide upscale: slots of at most 256 doubled, slot 5 (1536) left.
    Fill(Scene.Textures[7], 200, 100, 30, 4);
    RunCommand(666, 16056, 0);
    EXPECT_EQ(Scene.Textures[7].width, 400);
    EXPECT_EQ(t.width, 1536);
}

TEST_F(ResolutionRows, TableRowsWaitForTheLoadAndMergeBumps) {
    Fill(Scene.Textures[1], 1024, 1024, 90, 4);
    Fill(Scene.Bumps[1], 1024, 1024, 40, 1);
    LoadState(Scene).DeferredActive = 1;
    RunCommand(666, 57120, 0);  // "Pack to 512x512" while textures still decode: the frame waits
    EXPECT_EQ(LoadState(Scene).DeferredActive, 0);
    EXPECT_STREQ(str_Attention, "");
    EXPECT_EQ(Scene.Textures[1].width, 512);
    Fill(Scene.Textures[1], 1024, 1024, 90, 4);
    Fill(Scene.Bumps[1], 1024, 1024, 40, 1);
    RunCommand(666, 16671, 0);  // "Pack Three-Quarter-size for All"
    EXPECT_EQ(Scene.Textures[1].width, 768);
    EXPECT_EQ(Scene.Bumps[1].width, 512);

    // "Merge-Compile Bump Maps" in selection mode: the selection mask on the clipboard.
    for (int i = 0; i < 3; i++) World(Box(vmake(3.0f * (float)i, 0, 0)));
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[2] = 1;
    RunCommand(666, 16621, 0);
    UpdateClipBoard();
    char* clip = GetClipBoard();
    EXPECT_STREQ(clip, "{ 1,0,1 }");
    std::free(clip);
    TOGGLE_SELECTION = 0;

    // "Compile to Alpha": texture and bump map of one size; the heights become the alpha;
    // "... and Delete" drops the bump map (in the lit views a flat 16 x 16 one stands in).
    SELECTED_TEXTURE = 0;
    CORRESPONDACE_TEXTURE[0] = 1;
    str_Attention[0] = 0;
    RunCommand(666, 16619, 0);  // 768 against 512
    EXPECT_STREQ(str_Attention, NOTHING.c_str());
    Fill(Scene.Bumps[1], 768, 768, 40, 1);
    RunCommand(666, 16626, 0);
    EXPECT_EQ(Scene.Textures[1].pixels[3], 40);
    EXPECT_EQ(Scene.Bumps[1].used, 0);
    EXPECT_STREQ(tooltipmsgstr, "COMPILE BUMP To ALPHA TEXTURE");
    Fill(Scene.Bumps[1], 768, 768, 50, 1);
    Scene.RenderMode = 1;
    Scene.BumpUpdate[1] = 0;
    RunCommand(666, 16626, 0);
    Scene.RenderMode = 0;
    EXPECT_EQ(Scene.Textures[1].pixels[3], 50);
    EXPECT_EQ(Scene.Bumps[1].width, 16);
    EXPECT_EQ(Scene.BumpUpdate[1], 1);  // the flat map waits for its upload
    EXPECT_EQ(Scene.Bumps[1].pixels[0], 0);
    // With the right Shift key: the alpha shifted three pixels.
    for (int p = 0; p < 4; p++) Scene.Textures[1].pixels[4 * p + 3] = (unsigned char)(10 * (p + 1));
    TabKeys[330] = 1;
    RunCommand(666, 16619, 0);
    EXPECT_EQ(Scene.Textures[1].pixels[4 * 3 + 3], 10);
    EXPECT_STREQ(tooltipmsgstr, "DECAL COMPILE BUMP To ALPHA TEXTURE");
    TabKeys[330] = 0;
    // "Sized Bump as Alpha": the texture brought to the bump map's size.
    RunCommand(666, 16620, 0);
    EXPECT_EQ(Scene.Textures[1].width, 16);
    EXPECT_STREQ(tooltipmsgstr, "MERGE SIZE BUMP To ALPHA TEXTURE");

    // "Suppress Bump Maps", then the relief generators: a white texture gives 255, 127, 89.
    RunCommand(666, 57016, 0);
    EXPECT_EQ(Scene.Bumps[1].used, 0);
    Fill(Scene.Textures[1], 8, 8, 255, 4);
    for (auto [id, height] : {std::pair{57200, 255}, {15321, 127}, {15322, 89}}) {
        RunCommand(666, id, 0);
        ASSERT_TRUE(Scene.Bumps[1].pixels) << id;
        EXPECT_EQ(Scene.Bumps[1].pixels[0], height) << id;
    }
    // "Tesselate Bump" without its dialog ends as a cancel; after it, the current object (a
    // world object seen from outside) is pushed out along its normals by its bump map.
    CObject3D* box = Scene.WorldObjects[0];
    for (int f = 0; f < box->nFaces; f++) box->Faces[f].nT = 1;
    const float x = box->Vertices[0].Stok.x;
    Scene.CurrentWorldObject = 0;
    RunCommand(666, 57130, 0);
    EXPECT_EQ(Scene.WorldObjects[0], box);
    void (*saved)() = TessBumpC;
    TessBumpC = dialogfakes::TessBump;
    // Levels past the faces an object may reach are refused, the object kept.
    for (const char* levels : {"30 100 0", "2147483647 100 0"}) {
        QueueMacroAnswer(levels);
        RunCommand(666, 57130, 0);
        EXPECT_EQ(Scene.WorldObjects[0], box) << levels;
        EXPECT_EQ(std::string(str_Attention), "The levels ask for more than 4194304 faces: nothing was tessellated.");
    }
    QueueMacroAnswer("1 100 0");  // the dialog's levels, depth and borders
    RunCommand(666, 57130, 0);
    TessBumpC = saved;
    EXPECT_NE(Scene.WorldObjects[0], box);
    EXPECT_GT(std::fabs(Scene.WorldObjects[0]->Vertices[0].Stok.x), std::fabs(x));
    const std::vector<std::string> log = EditorServiceLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "macro TESSELATEBUMP 1 100 0"), log.end());
}

}  // namespace
