// The face, vertex and object selection commands run as the frame runs them (RunCommand(666, id,
// 0)) on scenes built in memory: what each selects, the lines they record, their refusals.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/commands.h"
#include "editor/editmodes.h"
#include "editor/hooks.h"
#include "editor/macroanswers.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/savedhooks.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;

std::vector<std::string> logLines()
{
    std::vector<std::string> out;
    for (int i = 0; i < ScriptEdit_Log.count; i++) out.push_back(ScriptEdit_Log.lines[i] ? ScriptEdit_Log.lines[i] : "");
    return out;
}

struct Selections : ::testing::Test {
    SavedEditorHooks saved;
    void SetUp() override
    {
        MemoryStrReset();
        reset();
    }
    void TearDown() override
    {
        reset();
        TabKeys[329] = 0;
    }
    void reset()
    {
        Clear();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = 0;
        Scene.VertexSelection = Scene.FaceSelectionMode = 0;
        ScriptEditClear();
        str_Attention[0] = 0;
        TabKeys[329] = 0;
        ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
    }
    static CObject3D* box(CVector p, int kind = 0)
    {
        CObject3D* o = Box(p, kind);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = 0;
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = o->Vertices[v].tag2 = 0;
        o->CalculateNormals(-1);
        return o;
    }
    static int tagged(const CObject3D* o)
    {
        int n = 0;
        for (int f = 0; f < o->nFaces; f++) n += o->Faces[f].tag2 != 0;
        return n;
    }
    static int selectedVertices(const CObject3D* o)
    {
        int n = 0;
        for (int v = 0; v < o->nVertices; v++) n += o->Vertices[v].tag2 != 0;
        return n;
    }
};

TEST_F(Selections, DirectionsAndNormals)
{
    // The box's local corners lie at -1 and 1 on every axis; its faces point along the axes, two
    // triangles a side.
    struct Case {
        const char* name;
        int id;
        bool shift;
        int kind;
        float x;       // the box's local x offset
        int expected;  // faces tagged
        const char* line;
    };
    const Case cases[] = {
        {"x >= 0 on an object at negative x", 15650, false, 0, -3, 0, "COOXPOS"},
        {"x >= 0 on an object at positive x", 15650, false, 0, 3, 12, "COOXPOS"},
        {"x >= 0 on a centred object: the +x side", 15650, false, 0, 0, 2, "COOXPOS"},
        {"x <= 0 on a centred object", 15653, false, 0, 0, 2, "COOXNEG"},
        {"Shift without selected faces, positive", 15651, true, 0, 0, 0, "COOYPOS"},
        {"Shift without selected faces, negative", 15655, true, 0, 0, 0, "COOZNEG"},
        {"normal y up", 15678, false, 0, 0, 2, "NORMYPOS"},
        {"normal y up on an exterior world object", 15678, false, 2, 0, 2, "NORMYPOS"},
        {"normal x down", 15677, false, 0, 0, 2, "NORMXNEG"},
        {"vertical normals", 16678, false, 0, 0, 8, "NORM VERTICAL"},
    };
    for (const Case& c : cases) {
        reset();
        CObject3D* o = box(vmake(0, 0, 0), c.kind);
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.x += c.x;
        World(o);
        TabKeys[329] = c.shift ? 1 : 0;
        RunCommand(666, c.id, 0);
        EXPECT_EQ(tagged(o), c.expected) << c.name;
        EXPECT_EQ(logLines(), std::vector<std::string>{c.line}) << c.name;
        EXPECT_EQ(Scene.FaceSelectionMode, 1) << c.name;
    }
    // The exterior object selects the opposite side: its faces point up where the plain one's
    // point down.
    reset();
    CObject3D* plain = box(vmake(0, 0, 0), 0);
    CObject3D* exterior = box(vmake(0, 0, 0), 2);
    World(plain);
    World(exterior);
    RunCommand(666, 15678, 0);
    Scene.CurrentWorldObject = 1;
    RunCommand(666, 15678, 0);
    for (int f = 0; f < plain->nFaces; f++)
        if (plain->Faces[f].tag2) {
            EXPECT_GT(plain->Faces[f].Norm.y, 0.5f);
        }
    for (int f = 0; f < exterior->nFaces; f++)
        if (exterior->Faces[f].tag2) {
            EXPECT_LT(exterior->Faces[f].Norm.y, -0.5f);
        }
    // In multi-selection: refused.
    TOGGLE_SELECTION = 1;
    ScriptEditClear();
    RunCommand(666, 15650, 0);
    EXPECT_STREQ(str_Attention, "Cannot select multiple objects.");
    EXPECT_EQ(ScriptEdit_Log.count, 0);
}

TEST_F(Selections, SpreadAndTwoObjectRows)
{
    // Fewer than 25 faces: every tag cleared.
    CObject3D* o = box(vmake(0, 0, 0));
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 1;
    World(o);
    RunCommand(666, 16466, 0);
    EXPECT_EQ(tagged(o), 0);
    EXPECT_EQ(Scene.FaceSelectionMode, 1);
    // A grid of 100 faces: four of them.
    CObject3D* grid = new CObject3D;
    grid->FlatGrid(10, 10, 5);
    for (int f = 0; f < grid->nFaces; f++) grid->Faces[f].tag2 = 0;
    grid->Coo = grid->Rot = vmake(0, 0, 0);
    Scene.CurrentWorldObject = World(grid);
    RunCommand(666, 16466, 0);
    EXPECT_EQ(tagged(grid), grid->nFaces / 25);
    // The volume rows need two different objects.
    Scene.PreviousWorldObject = Scene.CurrentWorldObject;
    for (int id : {16232, 16231}) {
        str_Attention[0] = 0;
        RunCommand(666, id, 0);
        EXPECT_STREQ(str_Attention, "This apply to two objects.") << id;
    }
}

TEST_F(Selections, VertexRows)
{
    CObject3D* o = box(vmake(0, 0, 0));
    World(o);
    // Outside vertex mode the inversion does nothing and the growth is refused.
    RunCommand(666, 16025, 0);
    EXPECT_EQ(selectedVertices(o), 0);
    RunCommand(666, 15694, 0);
    EXPECT_STREQ(str_Attention, "You can not apply such operation without select vertices.");
    Scene.VertexSelection = 1;
    RunCommand(666, 16025, 0);
    EXPECT_EQ(selectedVertices(o), o->nVertices);
    RunCommand(666, 16227, 0);
    EXPECT_EQ(selectedVertices(o), 0);
    // The growth takes the vertices at the same place as a selected one.
    o->Vertices[0].tag2 = 1;
    int same = 0;
    for (int v = 0; v < o->nVertices; v++) same += vdist2(o->Vertices[v].Stok, o->Vertices[0].Stok) < SMALLF;
    RunCommand(666, 15694, 0);
    EXPECT_EQ(selectedVertices(o), same);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 1;
    RunCommand(666, 16228, 0);
    EXPECT_EQ(tagged(o), 0);
}

TEST_F(Selections, ImpostorBasesAndLinks)
{
    for (int i = 0; i < 4; i++) Added(box(vmake((float)i, 0, 0)));
    Scene.AddedObjects[2]->ImpostorIndex = 0;
    Scene.AddedObjects[3]->ImpostorIndex = 2;
    // Outside added mode: refused.
    RunCommand(666, 15579, 0);
    EXPECT_STREQ(str_Attention, "There is nothing to do with your selection.");
    TOGGLE_ADDED = 1;
    // No base: the index stays and nothing is recorded; a base becomes current, recorded.
    Scene.CurrentWorldObject = 1;
    RunCommand(666, 15579, 0);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_EQ(ScriptEdit_Log.count, 0);
    Scene.CurrentWorldObject = 3;
    RunCommand(666, 15579, 0);
    EXPECT_EQ(Scene.CurrentWorldObject, 2);
    EXPECT_EQ(logLines(), std::vector<std::string>{"SELECTADDEDBASE"});
    // Linked impostors outside multi-selection: the current object first, then the impostors of
    // the selected bases (one step).
    Scene.CurrentWorldObject = 0;
    RunCommand(666, 15005, 0);
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    std::vector<int> got;
    for (int i = 0; i < 4; i++)
        if (WorldObjectSelected[i]) got.push_back(i);
    EXPECT_EQ(got, (std::vector<int>{0, 2}));
    // The referents: the bases of every impostor.
    RunCommand(666, 15007, 0);
    got.clear();
    for (int i = 0; i < 4; i++)
        if (WorldObjectSelected[i]) got.push_back(i);
    EXPECT_EQ(got, (std::vector<int>{0, 2}));
    // By morphing: only the objects with morph keys.
    Scene.AddedObjects[1]->nKeys = 0;
    RunCommand(666, 15009, 0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(WorldObjectSelected[i], 0) << i;
}

TEST_F(Selections, NameDialog)
{
    TOGGLE_ADDED = 1;
    ClearStandInLog();
    RunCommand(666, 15578, 0);
    EXPECT_STREQ(str_Attention, "There is nothing to do with your selection.");
    EXPECT_TRUE(StandInLog().empty());
    Added(box(vmake(0, 0, 0)));
    RunCommand(666, 15578, 0);
    EXPECT_STREQ(SELECTBYNAME_search_name, "SEARCH");
    const std::vector<std::string> log = StandInLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "addSelectNamesStrictC"), log.end());
    // Without the dialog layer the answer is only taken.
    QueueMacroAnswer("door");
    RunCommand(666, 15578, 0);
    EXPECT_EQ(StandInLog().back(), "addSelectNamesStrictC door");
}

}  // namespace
