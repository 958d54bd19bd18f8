// The edit-mode toggles, the active list's switch, undo, delete, the recent files and the replay
// of the macro log, run as the frame runs them, on scenes built in memory.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/init.h"
#include "editor/macroanswers.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/options.h"
#include "editor/scriptcommand.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/savedhooks.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/shaping.h"
#include "modelling/booleans.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace modecommandtests {

using namespace memoryscene;

std::vector<std::string> logLines()
{
    std::vector<std::string> out;
    for (int i = 0; i < ScriptEdit_Log.count; i++) out.push_back(ScriptEdit_Log.lines[i] ? ScriptEdit_Log.lines[i] : "");
    return out;
}

std::map<int, int> buttons;

void offModes()
{
    TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_GREEN = TOGGLE_AMPOULES = TOGGLE_TREEEDIT = BIDULE_SELECTED = 0;
    TOGGLE_SELECTSHAPE = TOGGLE_SELECTPATHS = 0;
    SELECTSHAPE = -1;
    Scene.VertexSelection = Scene.FaceSelectionMode = Scene.FaceCreationMode = 0;
    Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
    backup_SWO = backup_AWO = -1;
    std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
    TabKeys[329] = 0;
    str_Attention[0] = 0;
}

struct ModeCommands : ::testing::Test {
    SavedEditorHooks saved;
    void (*savedSend)(int, int, int, int) = SendMessage;
    void SetUp() override
    {
        Clear();
        offModes();
        FreeUndo();
        InitUndo();
        MemoryStrReset();
        ScriptEditClear();
        ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
        backup_undo = backup_undo_editor;
        backup_undo_replaced = backup_undo_replaced_editor;
        buttons.clear();
        SendMessage = [](int, int, int id, int state) { buttons[id] = state; };
    }
    void TearDown() override
    {
        Clear();
        offModes();
        FreeUndo();
        InitUndo();
        ScriptEditClear();
        SendMessage = savedSend;
    }
};

TEST_F(ModeCommands, FacesFromAVertexSelectionAndBack)
{
    CObject3D* o = Box(vmake(0, 0, 0));
    World(o);
    Scene.CurrentWorldObject = 0;
    Scene.VertexSelection = 1;
    const int v = o->Faces[3].v1;
    o->Vertices[v].tag2 = 1;
    RunCommand(666, 40096, 0);
    EXPECT_EQ(Scene.VertexSelection, 0);
    EXPECT_EQ(Scene.FaceSelectionMode, 1);
    for (int f = 0; f < o->nFaces; f++) {
        const bool uses = o->Faces[f].v0 == v || o->Faces[f].v1 == v || o->Faces[f].v2 == v;
        EXPECT_EQ(o->Faces[f].tag2, uses ? 1 : 0) << f;
    }
    EXPECT_EQ(buttons[40096], 3);
    EXPECT_EQ(buttons[40202], 1);
    EXPECT_EQ(logLines(), std::vector<std::string>{"FACES SELECT"});
    // Back to vertices with Shift: the tags stay as they were.
    for (int k = 0; k < o->nVertices; k++) o->Vertices[k].tag2 = k == 0;
    TabKeys[329] = 1;
    RunCommand(666, 40202, 0);
    TabKeys[329] = 0;
    EXPECT_EQ(Scene.VertexSelection, 1);
    for (int k = 0; k < o->nVertices; k++) EXPECT_EQ(o->Vertices[k].tag2, k == 0 ? 1 : 0) << k;
    // Without Shift the three vertices of every selected face.
    RunCommand(666, 40096, 0);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = f == 5;
    RunCommand(666, 40202, 0);
    int tagged = 0;
    for (int k = 0; k < o->nVertices; k++) tagged += o->Vertices[k].tag2;
    EXPECT_EQ(tagged, 3);
}

TEST_F(ModeCommands, SelectionModesExcludeFaceCreation)
{
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    RunCommand(666, 40222, 0);
    EXPECT_EQ(Scene.FaceCreationMode, 1);
    RunCommand(666, 40096, 0);
    RunCommand(666, 40202, 0);
    EXPECT_EQ(Scene.FaceSelectionMode, 0);
    EXPECT_EQ(Scene.VertexSelection, 0);
    RunCommand(666, 40222, 0);
    EXPECT_EQ(Scene.FaceCreationMode, 0);
    RunCommand(666, 40096, 0);
    RunCommand(666, 40222, 0);
    EXPECT_EQ(Scene.FaceCreationMode, 0);
    EXPECT_EQ(Scene.FaceSelectionMode, 1);
    // Shape and path selection switch every other mode off.
    RunCommand(666, 45000, 0);
    EXPECT_EQ(Scene.FaceSelectionMode, 0);
    EXPECT_EQ(TOGGLE_SELECTSHAPE, 1);
    EXPECT_EQ(SELECTSHAPE, 1);
    RunCommand(666, 45001, 0);
    EXPECT_EQ(TOGGLE_SELECTSHAPE, 0);
    EXPECT_EQ(TOGGLE_SELECTPATHS, 1);
    EXPECT_EQ(TOGGLE_SELECTPATHS_OBJECT, 0);
    EXPECT_EQ(buttons[45001], 3);
    EXPECT_EQ(buttons[45000], 1);
}

TEST_F(ModeCommands, MultiSelectionIsRecordedAndClearsTheFlags)
{
    World(Box(vmake(0, 0, 0)));
    WorldObjectSelected[0] = 1;
    RunCommand(666, 40179, 0);
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    EXPECT_EQ(BIDULE_SELECTED, 1);
    EXPECT_EQ(WorldObjectSelected[0], 0);
    EXPECT_EQ(buttons[40179], 3);
    WorldObjectSelected[0] = 1;
    Scene.WorldObjects[0]->Modified = 0;
    RunCommand(666, 40179, 0);
    EXPECT_EQ(TOGGLE_SELECTION, 0);
    EXPECT_EQ(Scene.WorldObjects[0]->Modified, 1);
    EXPECT_EQ(WorldObjectSelected[0], 0);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"TOGGLE SELECTION", "TOGGLE SELECTION"}));
    // Another tool owning the selection: the button is released and nothing else.
    BIDULE_SELECTED = 1;
    RunCommand(666, 40179, 0);
    EXPECT_EQ(TOGGLE_SELECTION, 0);
    EXPECT_EQ(buttons[40179], 1);
    EXPECT_EQ(ScriptEdit_Log.count, 2);
}

TEST_F(ModeCommands, TheActiveListSwitch)
{
    World(Box(vmake(0, 0, 0)));
    World(Box(vmake(5, 0, 0)));
    Scene.CurrentWorldObject = 1;
    Scene.PreviousWorldObject = 0;
    // No added object: world mode stays, the line is still recorded.
    RunCommand(666, 40164, 0);
    EXPECT_EQ(TOGGLE_ADDED, 0);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"ADDED EDIT", "TOGGLE ADDED"}));
    // With added objects: in, then out with the world indices given back.
    Added(Box(vmake(0, 0, 0)));
    Added(Box(vmake(9, 0, 0)));
    Added(Box(vmake(1, 0, 0)));
    RunCommand(666, 40164, 0);
    EXPECT_EQ(TOGGLE_ADDED, 1);
    EXPECT_EQ(Scene.CurrentWorldObject, Scene.PreviousWorldObject);
    Scene.CurrentWorldObject = 2;
    RunCommand(666, 40164, 0);
    EXPECT_EQ(TOGGLE_ADDED, 0);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_EQ(Scene.PreviousWorldObject, 0);
    EXPECT_EQ(TOGGLE_TEMPNOADDED, 1);
    EXPECT_STREQ(tooltipmsgstr, "ADDED SELECTION");
}

TEST_F(ModeCommands, UndoSetsTheLogBack)
{
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    RunCommand(666, 40024, 0);  // "ROT X 90"
    RunCommand(666, 40179, 0);  // no record: its line stays
    RunCommand(666, 40179, 0);
    RunCommand(666, 40045, 0);  // "TPOSX"
    EXPECT_EQ(ScriptEdit_Log.count, 4);
    RunCommand(666, 40086, 0);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"ROT X 90", "TOGGLE SELECTION", "TOGGLE SELECTION"}));
    EXPECT_LT(Scene.WorldObjects[0]->Coo.Norme(), 1e-6);
    RunCommand(666, 40086, 0);
    EXPECT_EQ(ScriptEdit_Log.count, 0);
    EXPECT_LT(Scene.WorldObjects[0]->Rot.Norme(), 1e-6);
    EXPECT_EQ(UndoRecordCount(), 0);
}

TEST_F(ModeCommands, DeletingTheLastOfAListSwitchesTheMode)
{
    World(Box(vmake(0, 0, 0)));
    Added(Box(vmake(1, 0, 0)));
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = 0;
    RunCommand(666, 40110, 0);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    EXPECT_EQ(TOGGLE_ADDED, 0);
    EXPECT_STREQ(tooltipmsgstr, "DELETE");
    // The undo gives it back.
    RunCommand(666, 40086, 0);
    EXPECT_EQ(Scene.NbAddedObjects, 1);
    // The last world object with added objects left: added mode.
    TOGGLE_ADDED = 0;
    Scene.CurrentWorldObject = 0;
    RunCommand(666, 40110, 0);
    EXPECT_EQ(Scene.NbWorldObjects, 0);
    EXPECT_EQ(TOGGLE_ADDED, 1);
}

TEST_F(ModeCommands, ShiftDeleteFreesTheTexturesAndSaysSo)
{
    CObject3D* o = Box(vmake(0, 0, 0));
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 3;
    World(o);
    World(Box(vmake(4, 0, 0)));
    Scene.CurrentWorldObject = 0;
    // A slot of pixels alone: the render device (another test's) holds nothing of it.
    C3DAPIBASE* device = Scene.RenderDevice;
    Scene.RenderDevice = nullptr;
    InfoTexture& t = Scene.Textures[3];
    std::free(t.pixels);
    t.used = 1;
    t.width = t.height = 8;
    t.pixels = static_cast<unsigned char*>(std::calloc(8 * 8 * 4, 1));
    TabKeys[329] = 1;
    RunCommand(666, 40110, 0);
    TabKeys[329] = 0;
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_NE(Scene.Textures[3].used, 1);
    EXPECT_STREQ(str_Attention, "The selected object(s) and texture(s) have been deleted.");
    Scene.RenderDevice = device;
}

TEST_F(ModeCommands, RecentFilesPostTheOpenAction)
{
    struct Case {
        const char* path;
        int act;
    } cases[] = {{"x", -7}, {"/tmp/a.zor", 41}};
    for (const Case& c : cases) {
        std::snprintf(recent_file_3, sizeof recent_file_3, "%s", c.path);
        command_act = -7;
        command_str[0] = 0;
        RunCommand(666, 1466, 0);
        EXPECT_EQ(command_act, c.act) << c.path;
        EXPECT_STREQ(command_str, c.act == 41 ? c.path : "") << c.path;
    }
    recent_file_3[0] = 0;
    command_act = -1;
    command_str[0] = 0;
}

TEST_F(ModeCommands, ObjectSelections)
{
    World(Box(vmake(0, 0, 0), 2));
    World(Box(vmake(3, 0, 0), 1));
    World(Box(vmake(6, 0, 0), 2));
    for (int i = 0; i < 3; i++) Added(Box(vmake((float)i, 4, 0)));
    Scene.AddedObjects[1]->KeyNames = static_cast<char*>(std::malloc(8));
    std::snprintf(Scene.AddedObjects[1]->KeyNames, 8, "LIGHT");
    // Script-less added objects: the last one is current.
    RunCommand(666, 646, 0);
    EXPECT_EQ(TOGGLE_ADDED, 1);
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    EXPECT_EQ(Scene.CurrentWorldObject, 2);
    EXPECT_EQ(std::vector<int>(WorldObjectSelected, WorldObjectSelected + 3), (std::vector<int>{1, 0, 1}));
    // Exterior in added mode: the world objects of kind 2 by the shared flags, the list stays.
    RunCommand(666, 639, 0);
    EXPECT_EQ(TOGGLE_ADDED, 1);
    EXPECT_EQ(std::vector<int>(WorldObjectSelected, WorldObjectSelected + 3), (std::vector<int>{1, 0, 1}));
    RunCommand(666, 640, 0);
    EXPECT_EQ(std::vector<int>(WorldObjectSelected, WorldObjectSelected + 3), (std::vector<int>{0, 1, 0}));
    RunCommand(666, 516, 0);
    EXPECT_EQ(TOGGLE_ADDED, 0);
    EXPECT_EQ(std::vector<int>(WorldObjectSelected, WorldObjectSelected + 3), (std::vector<int>{1, 1, 1}));
    RunCommand(666, 628, 0);
    EXPECT_EQ(std::vector<int>(WorldObjectSelected, WorldObjectSelected + 3), (std::vector<int>{0, 0, 0}));
    // Exterior and interior in added mode record the lines that replay them: the interior
    // objects, inverted for the exterior ones, and the added list back.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"SELECTADDEDWITHOUTSCRIPT", "ALLINTERIOR", "INVSELECTION",
                                                    "TOGGLE ADDED", "ALLINTERIOR", "TOGGLE ADDED", "ALLWORLD",
                                                    "INVSELECTION"}));
    // A search opens its dialog on "SEARCH", whose OK records the line (none without the dialog
    // layer: the answer is only taken).
    ScriptEditClear();
    ClearStandInLog();
    RunCommand(666, 470, 0);
    QueueMacroAnswer("box");
    RunCommand(666, 509, 0);
    EXPECT_TRUE(logLines().empty());
    EXPECT_EQ(StandInLog(), (std::vector<std::string>{"SelectNamesC", "addSelectByScriptC box"}));
    EXPECT_STREQ(SELECTBYNAME_search_name, "SEARCH");
    EXPECT_EQ(buttons[40096], 3);
    // Clear all tags: every vertex and face mark of both lists.
    Scene.WorldObjects[0]->Vertices[0].tag2 = Scene.AddedObjects[2]->Faces[0].tag2 = 1;
    Scene.AddedObjects[2]->Faces[1].tag = 5;
    RunCommand(666, 359, 0);
    EXPECT_EQ(Scene.WorldObjects[0]->Vertices[0].tag2, 0);
    EXPECT_EQ(Scene.AddedObjects[2]->Faces[0].tag2, 0);
    EXPECT_EQ(Scene.AddedObjects[2]->Faces[1].tag, 0);
    EXPECT_STREQ(tooltipmsgstr, "CLEAR TAGS");
}

TEST_F(ModeCommands, InvertSelectionWithNoObjectIsStillRecorded)
{
    RunCommand(666, 628, 0);
    EXPECT_EQ(logLines(), std::vector<std::string>{"INVSELECTION"});
    for (int id : {515, 516, 646}) {
        str_Attention[0] = 0;
        RunCommand(666, id, 0);
        EXPECT_STREQ(str_Attention, "There is nothing to do with your selection.") << id;
    }
}

TEST_F(ModeCommands, SceneFileDialogs)
{
    // Load: a path posts the open action; no answer cancels.
    command_act = -7;
    RunCommand(666, 40003, 0);
    EXPECT_EQ(command_act, -7);
    QueueMacroAnswer("/tmp/some.zor");
    RunCommand(666, 40003, 0);
    EXPECT_EQ(command_act, 41);
    EXPECT_STREQ(command_str, "/tmp/some.zor");
    command_act = -1;
    command_str[0] = 0;
    // New: the browsers' folder kept; a cancel leaves the scene.
    World(Box(vmake(0, 0, 0)));
    std::snprintf(current_path, sizeof current_path, "%s", "/tmp/here");
    RunCommand(666, 40084, 0);
    EXPECT_STREQ(backup_current_path, "/tmp/here");
    EXPECT_EQ(Scene.NbWorldObjects, 1);
}

TEST_F(ModeCommands, ReplayRunsTheCleanedLogOnAnEmptyScene)
{
    // An empty log: the message, the scene as it was.
    World(Box(vmake(0, 0, 0)));
    RunCommand(666, 40213, 0);
    EXPECT_STREQ(str_Attention, "There is nothing to do with your selection.");
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    // A log: the scene emptied, the undone pair left out, every other line in order ("GHOST" ran
    // once: the switch flipped).
    const int ghost = GHOST_MANIA;
    for (const char* line : {"GHOST", "INVNORMALS", "UNDO", "TOGGLE SELECTION"}) ScriptEditAppend(line);
    Scene.VertexSelection = 1;
    RunCommand(666, 40213, 0);
    EXPECT_EQ(Scene.NbWorldObjects, 0);
    EXPECT_EQ(GHOST_MANIA, 1 - ghost);
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    EXPECT_EQ(Scene.VertexSelection, 0);
    EXPECT_EQ(Scene.CurrentWorldObject, -1);
    GHOST_MANIA = ghost;
    TOGGLE_SELECTION = 0;
}

}  // namespace modecommandtests

namespace modecommandtests {

// Every command ID has one case: a second row in another family would never run. The executor's
// own list of families is read, so that a family added there is checked too.
TEST(CommandFamilies, NoIdInTwoFamilies) { EXPECT_EQ(RepeatedCommandIds(), std::vector<int>()); }

}  // namespace modecommandtests
