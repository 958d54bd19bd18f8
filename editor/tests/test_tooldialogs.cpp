// The tool dialog commands and the list order, view and layout commands, run as the frame runs
// them (RunCommand(666, id, 0)) on scenes in memory with no dialog layer: which dialog each opens
// (its bridge's log line), the refusals, the breaking commands' invalid indices, the texture
// quarters through the command, the list moves, the views, the fit, the grid layout, the probe
// browser cancelled and the gallery toggled twice.
#include "editor/dialogbridges.h"
#include "editor/editmodes.h"
#include "editor/renderscene.h"
#include "editor/tests/meshcommandtests.h"
#include "io/exportfile.h"
#include "modelling/fracture.h"
#include "scriptlib/script_images.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace meshcommandtests;

bool LoggedBridge(const std::string& line)
{
    const std::vector<std::string> log = StandInLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

struct ToolDialogs : MeshCommandTest {
    void SetUp() override
    {
        MeshCommandTest::SetUp();
        ClearStandInLog();
        Scene.RenderMode = 0;
    }
    // Three boxes: 0 of kind 0, 1 and 2 plain; 0 current, 1 previous.
    static void boxes()
    {
        for (int k = 0; k < 3; k++) memoryscene::World(memoryscene::Box(vmake(3.0f * k, 0, 0), k == 0 ? 0 : 1));
        Scene.CurrentWorldObject = 0;
        Scene.PreviousWorldObject = 1;
    }
};

TEST_F(ToolDialogs, EachCommandOpensItsDialogOrRefuses)
{
    struct Case {
        const char* what;
        int id;
        int added, multi, current, previous, renderMode;
        bool objects;
        const char* message;  // "" none
        const char* bridge;   // the dialog opened, null none
        const char* tip;      // the tooltip, "" none
    };
    const char* plainOnly = "Broke function applies only to a PLAIN/EXTERIOR world Object.";
    const char* plainOnlyAdded = "Broke function applies only to a PLAIN/EXTERIOR world object.";
    const char* dual = "Broke patch function applies only to a dual selected world Object.";
    const char* additionals = "Can not apply to World Object only Additionnals.";
    const Case cases[] = {
        {"import", 40121, 0, 0, 0, 1, 0, true, "", "ImporterC", ""},
        {"import in a render mode", 40121, 0, 0, 0, 1, 2, true, "You can not import meshes in this render mode.", nullptr, ""},
        {"import multiple", 16325, 0, 0, 0, 1, 0, false, "", "ImporterObjsC", ""},
        {"STL export", 57008, 0, 0, 0, 1, 0, true, "", "Export2C", ""},
        {"STL export of an empty scene", 57008, 0, 0, -1, -1, 0, false, NOTHING.c_str(), nullptr, ""},
        {".3DS export", 238, 0, 0, 0, 1, 0, true, "", "Export1C", ""},
        {".ASC export", 236, 0, 0, 0, 1, 0, true, "", "Export0C", ""},
        {"broken objects in added mode", 57024, 1, 0, 0, 1, 0, true, plainOnlyAdded, nullptr, ""},
        {"broken objects of kind 0", 57024, 0, 0, 0, 1, 0, true, plainOnly, nullptr, ""},
        {"broken plain object", 57024, 0, 0, 1, 0, 0, true, "", "BrokenC", "BREAKING OBJECT"},
        {"broken selection", 57024, 0, 1, 0, 1, 0, true, "", "BrokenC", "BREAKING OBJECTS"},
        {"broken, current index past the list", 57024, 0, 0, 7, 1, 0, true, NOTHING.c_str(), nullptr, ""},
        {"broken, no current object", 57024, 0, 0, -1, 1, 0, true, NOTHING.c_str(), nullptr, ""},
        {"patch, the same object twice", 57217, 0, 0, 1, 1, 0, true, dual, nullptr, ""},
        {"patch in multi-selection", 57217, 0, 1, 1, 2, 0, true, dual, nullptr, ""},
        {"patch over a kind 0 object", 57217, 0, 0, 1, 0, 0, true, plainOnly, nullptr, ""},
        {"patch", 57217, 0, 0, 2, 1, 0, true, "", "BrokenC", "BREAKING OBJECT"},
        {"patch, previous index past the list", 57217, 0, 0, 1, 9, 0, true, NOTHING.c_str(), nullptr, ""},
        {"patch, previous index negative", 57217, 0, 0, 1, -1, 0, true, NOTHING.c_str(), nullptr, ""},
        {"warp", 57132, 0, 0, 1, 0, 0, true, "", "WarpC", ""},
        {"warp in added mode", 57132, 1, 0, 1, 0, 0, true, NOTHING.c_str(), nullptr, ""},
        {"fur without a current object", 57133, 0, 0, -1, 0, 0, true, NOTHING.c_str(), nullptr, ""},
        {"fur", 57133, 0, 0, 1, 0, 0, true, "", "PlumeC", ""},
        {"wind on world objects", 15001, 0, 0, 1, 0, 0, true, additionals, nullptr, ""},
        {"wind", 15001, 1, 0, 0, 0, 0, true, "", "GenerateHazardMorphC", ""},
        {"impostor morph of an empty scene", 57170, 0, 0, -1, -1, 0, false, NOTHING.c_str(), nullptr, ""},
        {"impostor morph", 57170, 0, 0, 0, 1, 0, true, "", "GenerateHazardMorphC", ""},
        {"added impostors", 57150, 0, 0, 0, 1, 0, true, "", "MeshImpC", ""},
        {"added impostors without a world object", 57150, 0, 0, 5, 1, 0, true, NOTHING.c_str(), nullptr, ""},
        {"data files", 57202, 0, 0, 0, 1, 0, false, "", "InsideZORC", ""},
        {"cutting", 15400, 0, 0, 0, 1, 0, true, "", "Cutting3X3C", ""},
        {"cutting in multi-selection", 15400, 0, 1, 0, 1, 0, true, NOTHING.c_str(), nullptr, ""},
        {"flatten onto itself", 629, 0, 0, 1, 1, 0, true, "", nullptr, ""},
        {"wind and sway on world objects", 15664, 0, 0, 1, 0, 0, true, additionals, nullptr, ""},
        {"fractal without a current object", 16346, 0, 0, -1, 0, 0, true, NOTHING.c_str(), nullptr, ""},
        {"fractal", 16346, 0, 0, 1, 0, 0, true, "", "FractalC", ""},
        {"procedural texture", 16410, 0, 0, -1, -1, 0, false, "", "ProceduralC", ""},
        {"walk poses", 15642, 0, 0, -1, -1, 0, false, "", "WalkPosesC", ""},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.objects) boxes();
        ClearStandInLog();
        TOGGLE_ADDED = c.added;
        TOGGLE_SELECTION = c.multi;
        if (c.multi) WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
        Scene.CurrentWorldObject = c.current;
        Scene.PreviousWorldObject = c.previous;
        Scene.RenderMode = c.renderMode;
        run(c.id);
        Scene.RenderMode = 0;
        EXPECT_STREQ(str_Attention, c.message) << c.what;
        EXPECT_STREQ(tooltipmsgstr, c.tip) << c.what;
        const std::vector<std::string> log = StandInLog();
        for (const char* bridge : {"ImporterC", "ImporterObjsC", "Export0C", "Export1C", "Export2C", "BrokenC", "WarpC",
                                   "PlumeC", "GenerateHazardMorphC", "MeshImpC", "InsideZORC", "Cutting3X3C",
                                   "FractalC", "ProceduralC", "WalkPosesC", "FlattenC"}) {
            const bool want = c.bridge && std::string(bridge) == c.bridge;
            EXPECT_EQ(LoggedBridge(bridge), want) << c.what << ": " << bridge;
        }
        EXPECT_EQ(Scene.NbWorldObjects, c.objects ? 3 : 0) << c.what;
    }
    // The breaking patch's inputs: the current and previous objects; after a refusal on invalid
    // indices neither is left for the dialog.
    SetUp();
    boxes();
    Scene.CurrentWorldObject = 2;
    Scene.PreviousWorldObject = 1;
    run(57217);
    EXPECT_EQ(SimiliVoronoiPatch, 2);
    EXPECT_EQ(SimiliVoronoiPatchBroke, 1);
    Scene.PreviousWorldObject = 40;
    run(57217);
    EXPECT_EQ(SimiliVoronoiPatch, -1);
    EXPECT_EQ(SimiliVoronoiPatchBroke, -1);
    // The exports' formats.
    const struct {
        int id, format;
    } formats[] = {{236, 1}, {238, 2}, {532, 9}, {15565, 26}, {15858, 29}, {16409, 33}, {16498, 34},
                   {57008, 25}, {15770, 28}, {16408, 32}};
    for (const auto& f : formats) {
        export_file_format = -1;
        run(f.id);
        EXPECT_EQ(export_file_format, f.format) << f.id;
    }
    // The wind dialogs' poses: 1 following the wind, 0 random, 2 with sway.
    TOGGLE_ADDED = 1;
    memoryscene::Added(memoryscene::Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    run(15001);
    EXPECT_EQ(REGARDSTOWINDMORPH, 1);
    run(15664);
    EXPECT_EQ(REGARDSTOWINDMORPH, 2);
    run(57170);
    EXPECT_EQ(REGARDSTOWINDMORPH, 0);
}

TEST_F(ToolDialogs, TexturesDuplicatesAndQuarters)
{
    // "Delete Duplicates" without a texture chosen posts nothing; in a render mode it refuses.
    OP_TEXTURES = -1;
    SELECTED_TEXTURE = -1;
    run(15889);
    EXPECT_EQ(OP_TEXTURES, -1);
    EXPECT_STREQ(str_Attention, "");
    Scene.RenderMode = 1;
    run(15889);
    Scene.RenderMode = 0;
    EXPECT_STREQ(str_Attention, "Optimizations of textures can not be run in Render mode");

    // Two textures in use (and slot 0): img0.png to img7.png, slot 0 never.
    std::vector<std::pair<int, uint8_t>> others;
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (Scene.Textures[s].used) {
            others.emplace_back(s, Scene.Textures[s].used);
            Scene.Textures[s].used = 0;
        }
    char pattern[] = "/tmp/kestomar-extract-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    char kept[sizeof current_path];
    std::memcpy(kept, current_path, sizeof kept);
    std::snprintf(current_path, sizeof current_path, "%s", pattern);
    std::vector<unsigned char> pixels(8 * 8 * 4, 200);
    const int slots[3] = {0, 3, 7};
    InfoTexture keptSlots[3];  // what earlier tests of the process left in the slots used here
    for (int k = 0; k < 3; k++) keptSlots[k] = Scene.Textures[slots[k]];
    for (int s : slots) {
        Scene.Textures[s] = InfoTexture();
        Scene.Textures[s].used = 1;
        Scene.Textures[s].pixels = pixels.data();
        Scene.Textures[s].width = Scene.Textures[s].height = 8;
    }
    run(15860);
    for (int k = 0; k < 3; k++) Scene.Textures[slots[k]] = keptSlots[k];
    for (const auto& o : others) Scene.Textures[o.first].used = o.second;
    std::memcpy(current_path, kept, sizeof kept);
    for (int n = 0; n < 9; n++) {
        const std::string file = std::string(pattern) + "/img" + std::to_string(n) + ".png";
        EXPECT_EQ(access(file.c_str(), F_OK) == 0, n < 8) << file;
    }
    std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
}

TEST_F(ToolDialogs, ListOrderViewsFitAndGrid)
{
    boxes();
    // "To first": the current world object moves to index 0, the others down one.
    CObject3D* third = world(2);
    Scene.CurrentWorldObject = 2;
    run(382);
    EXPECT_EQ(world(0), third);
    EXPECT_STREQ(tooltipmsgstr, "CHANGE WORLD OBJECT INDEX");
    tooltipmsgstr[0] = 0;
    run(382);  // already first: silent
    EXPECT_STREQ(tooltipmsgstr, "");
    EXPECT_STREQ(str_Attention, "");
    Scene.CurrentWorldObject = 0;
    run(383);
    EXPECT_EQ(world(2), third);
    run(385);  // outside added mode
    EXPECT_STREQ(str_Attention, NOTHING.c_str());
    TOGGLE_SELECTION = 1;
    run(382);
    EXPECT_STREQ(str_Attention, NOTHING.c_str());
    TOGGLE_SELECTION = 0;
    // The added list.
    for (int k = 0; k < 2; k++) memoryscene::Added(memoryscene::Box(vmake(0, 0, (float)k)));
    TOGGLE_ADDED = 1;
    CObject3D* first = added(0);
    Scene.CurrentWorldObject = 0;
    run(386);
    EXPECT_EQ(added(1), first);
    EXPECT_STREQ(tooltipmsgstr, "CHANGE ADDED OBJECT INDEX");
    TOGGLE_ADDED = 0;

    // "Solid" and "Wireframe" mark every world and added object modified.
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < Scene.NbWorldObjects; i++) world(i)->Modified = 0;
        for (int i = 0; i < Scene.NbAddedObjects; i++) added(i)->Modified = 0;
        run(pass == 0 ? 604 : 603);
        EXPECT_EQ(TAG_VIEW_WIREFRAME, pass == 0 ? 1 : 0);
        for (int i = 0; i < Scene.NbWorldObjects; i++) EXPECT_EQ(world(i)->Modified, 1) << pass << " world " << i;
        for (int i = 0; i < Scene.NbAddedObjects; i++) EXPECT_EQ(added(i)->Modified, 1) << pass << " added " << i;
    }

    // The fit: the boxes' corners lie sqrt(3) from their origins, the farthest box at x = 6.
    Target = vmake(0, 0, 0);
    run(615);
    const float r = std::sqrt(3.0f);
    EXPECT_NEAR(world(0)->Radius, r, 1e-5f);
    // The box takes in x from -r to 6 + r, y and z from -r to 1 + r (the added boxes at z 0, 1).
    const float toMax = std::sqrt((6 + r) * (6 + r) + 2 * (1 + r) * (1 + r)), toMin = std::sqrt(3 * r * r);
    EXPECT_NEAR(Scene.ViewDistance, std::fmin(toMax, toMin), 1e-4f);

    // The gallery twice is off again.
    const int gallery = TEXTURES_GALLERY;
    TEXTURES_GALLERY = 0;
    run(16567);
    run(16567);
    EXPECT_EQ(TEXTURES_GALLERY, 0);
    TEXTURES_GALLERY = gallery;
}

TEST_F(ToolDialogs, GridOfFiveSelectedObjects)
{
    // Five boxes of planar radius sqrt(2): s = 2, h = 1, step 1.5 sqrt(2); rows -1, 0, 1 and
    // columns -1, 0, the fifth in row 1, column -1.
    for (int k = 0; k < 5; k++) {
        memoryscene::World(memoryscene::Box(vmake(10.0f * k, 5, 3)));
        WorldObjectSelected[k] = 1;
    }
    run(15640);
    EXPECT_STREQ(str_Attention, NOTHING.c_str());  // not in multi-selection
    TOGGLE_SELECTION = 1;
    str_Attention[0] = 0;
    run(15640);
    const float step = 1.5f * std::sqrt(2.0f);
    const int rows[5] = {-1, -1, 0, 0, 1}, columns[5] = {-1, 0, -1, 0, -1};
    for (int k = 0; k < 5; k++) {
        EXPECT_NEAR(world(k)->Coo.x, rows[k] * step, 1e-5f) << k;
        EXPECT_EQ(world(k)->Coo.y, 0.0f) << k;
        EXPECT_NEAR(world(k)->Coo.z, columns[k] * step, 1e-5f) << k;
    }
}

std::vector<std::string> probeShown;

TEST_F(ToolDialogs, ACancelledProbeBrowserChangesNothing)
{
    boxes();
    probeShown.clear();
    POK_INFO = [](const char* text) { probeShown.push_back(text); };
    // No answer: the browser is cancelled; nothing is made, nothing is said.
    run(15727);
    EXPECT_TRUE(LoggedBridge("LoadIMGC2"));
    EXPECT_EQ(LOADIMGLINK, 0);
    EXPECT_EQ(Scene.NbWorldObjects, 3);
    run(16076);
    EXPECT_EQ(Scene.NbWorldObjects, 3);
    EXPECT_TRUE(probeShown.empty());
    EXPECT_STREQ(str_Attention, "");
    // An unreadable picture chosen: "Sizes not matching for Probe Image Load".
    QueueMacroAnswer("/nonexistent/probe.png");
    run(15727);
    EXPECT_EQ(probeShown, std::vector<std::string>{"Sizes not matching for Probe Image Load"});
    EXPECT_EQ(Scene.NbWorldObjects, 3);
}

TEST_F(ToolDialogs, MarksAndSmoothNormals)
{
    boxes();
    CObject3D* o = world(0);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = f < 3 ? 1 : 0;
    run(230);
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].ref, f < 3 ? 1 : 0) << f;
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Diffuse.Init(0.5f, 0, 0, 0.5f);
    run(235);
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].ref, 0) << f;
    EXPECT_EQ(o->Vertices[0].Diffuse.r, 1.0f);
    EXPECT_EQ(o->Vertices[0].Diffuse.a, 1.0f);
    run(250);
    EXPECT_EQ(logged("SMOOTHNORMALS"), 1);
    EXPECT_STREQ(tooltipmsgstr, "SMOOTH NORMALS");
}

}  // namespace

namespace {

TEST_F(ToolDialogs, CopyToReleaseAndTheDataFiles)
{
    char pattern[] = "/tmp/kestomar-release-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    char keptPath[sizeof current_path], keptName[sizeof ZOR_FILENAME];
    std::memcpy(keptPath, current_path, sizeof keptPath);
    std::memcpy(keptName, ZOR_FILENAME, sizeof keptName);
    std::snprintf(current_path, sizeof current_path, "%s", pattern);
    std::snprintf(ZOR_FILENAME, sizeof ZOR_FILENAME, "%s/castle.zor", pattern);
    if (FILE* f = std::fopen(ZOR_FILENAME, "wb")) {
        std::fputs("scene bytes", f);
        std::fclose(f);
    }
    run(16493);
    EXPECT_STREQ(str_Attention, "Do not forget to play the script before Release.");
    EXPECT_EQ(access((dir + "/Release/gameprod.zor").c_str(), F_OK), 0);
    EXPECT_EQ(access((dir + "/castle.zor.files.txt").c_str(), F_OK), 0);
    // Without a scene file the report goes into the current folder.
    ZOR_FILENAME[0] = 0;
    run(16493);
    EXPECT_EQ(access((dir + "/includes_infos.txt").c_str(), F_OK), 0);
    std::memcpy(current_path, keptPath, sizeof keptPath);
    std::memcpy(ZOR_FILENAME, keptName, sizeof keptName);
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
