// The macro recorder and interpreter frame, the typed command line's running of a line, the
// command vocabulary and the executor frame around the cases, on scenes built in memory.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/str.h"
#include "editor/commandids.h"
#include "editor/commandline.h"
#include "editor/commands.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/macroanswers.h"
#include "editor/macrolog.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/modules.h"
#include "editor/prog.h"
#include "editor/scriptcommand.h"
#include "editor/undo.h"
#include "editor/vertexselection.h"
#include "editor/framekeys.h"
#include "gui/edit.h"
#include "modelling/spray.h"
#include "platform/shell/clipboard.h"
#include "platform/shell/events.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/savedhooks.h"
#include "io/add2basic3d.h"
#include "io/basic3d.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "modelling/scenehooks.h"
#include "platform/shell/userfolder.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using namespace memoryscene;

std::vector<std::string> shownMessages;
void recordShown(const char* kind, const char* text) { shownMessages.push_back(std::string(kind) + ": " + text); }

std::vector<std::string> logLines()
{
    std::vector<std::string> out;
    for (int i = 0; i < ScriptEdit_Log.count; i++) out.push_back(ScriptEdit_Log.lines[i] ? ScriptEdit_Log.lines[i] : "");
    return out;
}

void setLog(const std::vector<std::string>& lines)
{
    ScriptEditClear();
    for (const std::string& l : lines) ASSERT_TRUE(ScriptEditAppend(l.c_str()));
}

bool standIn(const std::string& line)
{
    const std::vector<std::string> log = StandInLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

// The commands' common tail ran: its restart of the keyframe record (ANIM_Start) cleared the
// new-object flag that each test sets when it clears the stand-in log.
bool tailRan() { return FLAG_NEWOBJECT == 0; }

struct Macro : ::testing::Test {
    SavedEditorHooks saved;
    void (*savedInfo)(const char*) = POK_INFO;
    void SetUp() override
    {
        Clear();
        ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
        backup_undo = MacroRecordCommand;
        InitProgressBar = InitProgressBarEditor;
        SetValueProgressBar = SetValueProgressBarEditor;
        EndProgressBar = EndProgressBarEditor;
        MemoryStrReset();
        ScriptEditClear();
        InitPG(&PGActif);
        InitPG(&PGEdit);
        std::fill(std::begin(TabKeys), std::end(TabKeys), 0);
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        Scene.RenderMode = 0;
        // The selection modes as a new scene has them (a vertex test of the program may have
        // left its mode on: the command line's refusal shows the modes' buttons).
        Scene.VertexSelection = Scene.FaceSelectionMode = Scene.FaceCreationMode = 0;
        SCENEMODULE = nullptr;
        LASTISABUG = 0;
        shownMessages.clear();
        MacroShown = recordShown;
        POK_INFO = POK_INFO_Editor;
        ClearStandInLog();
        FLAG_NEWOBJECT = 1;
        ClearEditorServiceLog();
    }
    void TearDown() override
    {
        POK_INFO = savedInfo;
        MacroShown = nullptr;
        CommandWaitEvents = nullptr;
        SCENEMODULE = nullptr;
        Clear();
        MemoryStrReset();
        ScriptEditClear();
    }
};

// ------------------------------------------------------------------ recording
TEST_F(Macro, CommandLinesFromTheGenerationParameters)
{
    struct Case {
        int row;
        ParamGen g;
        const char* line;
    };
    const Case cases[] = {
        {2, {8, 4, 4, 4, 8, 0, 0, 0, 2}, "ADD CYLINDER 4.000 4.000 16"},
        {3, {7, 4, 4, 4, 8, 0, 0, 0, 2}, "ADD TUNNEL 2.000 4.000 4.000 3"},
        {4, {8, 4, 4, 4, 8, 0, 0, 0, 2}, "ADD STAIRS1 8.000 4.000 4.000 4.000 8 -1.000 0.000"},
        {5, {8, 4, 4, 4, 8, 0, 0, 0, 2}, "ADD STAIRS2 8.000 4.000 4.000 4.000 8 3.000 11.250"},
        {5, {0, 4, 4, 4, 8, 0, 0, 0, 2}, "ADD STAIRS2 8.000 4.000 4.000 4.000 0 3.000 0.000"},  // no infinity
        {1, {8, 1, 2, 3, 8, 0, 0, 0, 2}, "ADD CUBE 1.000 2.000 3.000"},
        {7, {3, 2, 4, 5, 8, 0, 0, 0, 2}, "ADD GRID 6.000 15.000 3"},
        {9, {8, 4, 4, 4, 0, 0, 0, 0, 2}, "ADD ARC 4.000 0.000 8"},
        {14, {5, 4, 4, 6, 8, 0, 0, 0, 2}, "ADD TORUS 4.000 3.000 7"},
        {15, {8, 3, 4, 4, 8, 0, 0, 0, 2}, "ADD DISK 3.000 24 8"},
        {26, {8, 4, 4, 4, 8, 0, 0, 0, 2}, "BOOLEAN SUB"},
    };
    for (const Case& c : cases) {
        PGActif = c.g;
        EXPECT_STREQ(script_log(c.row, ""), c.line) << c.row;
    }
    Scene.CurrentWorldObject = 12;
    EXPECT_STREQ(script_log(-1, ""), "SELECTED 12");
    EXPECT_STREQ(script_log(-2, "X"), "TOK X");
    EXPECT_EQ(script_log(-2, std::string(80, 'X').c_str()), nullptr);  // no room in 64
    EXPECT_EQ(script_log(132, ""), nullptr);
    EXPECT_EQ(script_getId(40151), 33);  // two rows: the first
    EXPECT_EQ(script_getId(40157), 38);
    EXPECT_EQ(script_getId(-1), -666);  // the ending row is never found
    EXPECT_EQ(script_getIdstr("ATTR"), 91);
    EXPECT_EQ(script_getIdstr(""), -666);
    EXPECT_EQ(test_undo_ok(script_getIdstr("ROT X")), 1);
    EXPECT_EQ(test_undo_ok(script_getIdstr("FACES SELECT")), 0);
}

TEST_F(Macro, HeldKeysSuffixTheSteppedTransforms)
{
    struct Case {
        int row;
        std::vector<int> keys;
        const char* line;
    };
    const Case cases[] = {
        {84, {}, "TPOSX"},
        {84, {32}, "TPOSX SPACE"},
        {84, {32, 332}, "TPOSX SPACE CTRL"},
        {84, {32, 332, 13}, "TPOSX"},  // Control and Return: no suffix
        {96, {32, 13}, "SPOSX SPACE RETURN"},
        {96, {32}, "SPOSX SPACE"},
        {96, {32, 332}, "SPOSX SPACE CTRL"},
        {66, {32}, "SCALE MUL 0.75"},
    };
    for (const Case& c : cases) {
        std::fill(std::begin(TabKeys), std::end(TabKeys), 0);
        for (int k : c.keys) TabKeys[k] = 1;
        EXPECT_STREQ(script_log(c.row, ""), c.line) << c.row;
    }
    std::fill(std::begin(TabKeys), std::end(TabKeys), 0);
}

TEST_F(Macro, CleaningDropsUndoneCommands)
{
    struct Case {
        std::vector<std::string> log, cleaned;
    };
    const Case cases[] = {
        {{"ADD CUBE 4.000 4.000 4.000", "OPTIMIZE", "UNDO", "MERGE"}, {"ADD CUBE 4.000 4.000 4.000", "MERGE"}},
        {{"ROT X 90", "UNDO"}, {}},
        {{"FACES DEL", "UNDO"}, {"FACES DEL", "UNDO"}},  // "FACES" is looked up alone
        {{"OPTIMIZE", "UNDO", "UNDO"}, {"UNDO"}},
        {{"OPTIMIZE"}, {"OPTIMIZE"}},
        {{"SELECTED 3", "UNDO"}, {"SELECTED 3", "UNDO"}},
        {{"TPOSX SPACE", "UNDO", "ATTR 2", "UNDO"}, {}},
    };
    for (const Case& c : cases) {
        setLog(c.log);
        script_clean();
        EXPECT_EQ(logLines(), c.cleaned) << c.log.size();
    }
}

TEST_F(Macro, AFreshLogAndUndoOnAnEmptyLog)
{
    EXPECT_EQ(ScriptEdit_Log.count, 0);
    ScriptEditDropLast();
    EXPECT_EQ(ScriptEdit_Log.count, 0);
    setLog({"A", "B"});
    ScriptEditDropLast();
    EXPECT_EQ(logLines(), std::vector<std::string>{"A"});
}

// A full log, a full scratch pool and a line too long each refuse the line with one message and
// keep what was there.
TEST_F(Macro, AppendsThatCannotBeKeptAreRefusedWithOneMessage)
{
    ASSERT_TRUE(ScriptEditAppend("FIRST"));
    EXPECT_FALSE(ScriptEditAppend(std::string(SCRIPT_LOG_LINE_MAX + 1, 'A').c_str()));
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_NE(shownMessages[0].find("longer than 8191"), std::string::npos) << shownMessages[0];
    EXPECT_TRUE(ScriptEditAppend(std::string(SCRIPT_LOG_LINE_MAX, 'A').c_str()));

    // The formatted forms: a keyword and text past 8,191 characters.
    shownMessages.clear();
    const int before = ScriptEdit_Log.count;
    ADDSCRIPT("K", std::string(8190, 'T').c_str());
    EXPECT_EQ(ScriptEdit_Log.count, before);
    EXPECT_EQ(shownMessages.size(), 1u);
    ADDSCRIPT("MOVETO", vmake(1, 2, 3));
    ADDSCRIPT("COEF", 0.5f);
    ADDSCRIPT("TEXTURE", 7);
    ADDSCRIPT("BROKE", 3, 1);
    const std::vector<std::string> all = logLines();
    const std::vector<std::string> tail(all.end() - 4, all.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"MOVETO 1.000 2.000 3.000", "COEF 0.500", "TEXTURE 7", "BROKE 3 1"}));

    // The scratch pool holds 16,384 lines between two new scenes.
    shownMessages.clear();
    MemoryStrReset();
    ScriptEditClear();
    int kept = 0;
    while (kept < MEMORY_STR_BLOCKS && ScriptEditAppend("L")) kept++;
    EXPECT_EQ(kept, MEMORY_STR_BLOCKS);
    EXPECT_FALSE(ScriptEditAppend("L"));
    EXPECT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(ScriptEdit_Log.count, MEMORY_STR_BLOCKS);

    // The log itself holds 32,768 lines.
    shownMessages.clear();
    ScriptEdit_Log.count = SCRIPT_LOG_LINES;
    EXPECT_FALSE(ScriptEditAppend("L"));
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_NE(shownMessages[0].find("full"), std::string::npos);
    EXPECT_EQ(ScriptEdit_Log.count, SCRIPT_LOG_LINES);
    ScriptEditClear();
}

TEST_F(Macro, WritingTheLogToAFile)
{
    char folder[] = "/tmp/kestomar-macrolog-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string saved = ExecutablePath;
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", folder);
    setLog({"ADD CUBE 4.000 4.000 4.000", "MERGE"});
    ASSERT_TRUE(script_writetofile("script.txt"));
    std::ifstream in(std::string(folder) + "/script.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, std::string("ADD CUBE 4.000 4.000 4.000\r\nMERGE\r\n") + '\0');
    // A name that leaves the folder, and a folder that is not there: refused with a message.
    EXPECT_FALSE(script_writetofile("../x.txt"));
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s/missing", folder);
    shownMessages.clear();
    EXPECT_FALSE(script_writetofile("script.txt"));
    EXPECT_EQ(shownMessages.size(), 1u);
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", saved.c_str());
    unlink((std::string(folder) + "/script.txt").c_str());
    rmdir(folder);
}

// ------------------------------------------------------------------ the interpreter's frame
TEST_F(Macro, LinesTheChainDoesNotKnow)
{
    const int a = World(Box(vmake(0, 0, 0)));
    const int b = World(Box(vmake(4, 0, 0)));
    Scene.WorldObjects[a]->Modified = Scene.WorldObjects[b]->Modified = 0;
    Scene.CurrentWorldObject = a;
    char line[] = "\tNO SUCH\r\n";
    EXPECT_FALSE(script_command(line, &Scene));
    EXPECT_STREQ(line, "NO SUCH");  // cleaned in place
    EXPECT_EQ(Scene.WorldObjects[a]->Modified, 1);  // still marked
    EXPECT_EQ(Scene.WorldObjects[b]->Modified, 0);
    // Multi-selection with nothing selected marks nothing.
    Scene.WorldObjects[a]->Modified = 0;
    TOGGLE_SELECTION = 1;
    char again[] = "NO SUCH";
    EXPECT_FALSE(script_command(again, &Scene));
    EXPECT_EQ(Scene.WorldObjects[a]->Modified, 0);
    TOGGLE_SELECTION = 0;
    char empty[] = "";
    EXPECT_FALSE(script_command(empty, &Scene));
    // Too long a line or word: refused before anything changes.
    Scene.WorldObjects[a]->Modified = 0;  // the empty line marked it
    std::string longLine(4096, 'A');
    EXPECT_FALSE(script_command(&longLine[0], &Scene));
    std::string longWord = "\tK " + std::string(128, 'W');
    EXPECT_FALSE(script_command(&longWord[0], &Scene));
    EXPECT_EQ(longWord[0], '\t');
    EXPECT_EQ(Scene.WorldObjects[a]->Modified, 0);
}

TEST_F(Macro, SingleWordCommandsGoThroughTheirNames)
{
    // Word 0 alone is looked up: the words after it are the command's own.
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    char b[] = "DUPLICATE STAY";
    EXPECT_TRUE(script_command(b, &Scene));
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_FLOAT_EQ(Scene.WorldObjects[1]->Coo.y, 0.0f);
    char e[] = "ATTR 2";
    EXPECT_TRUE(script_command(e, &Scene));
    EXPECT_EQ(Scene.WorldObjects[1]->Status, 2);
    // In the table without an action of its own ("CENTERED"), or below index 24 ("UNDO"): false.
    char c[] = "CENTERED";
    EXPECT_FALSE(script_command(c, &Scene));
    char d[] = "UNDO";
    EXPECT_FALSE(script_command(d, &Scene));
    EXPECT_EQ(Scene.NbWorldObjects, 2);
}

// ------------------------------------------------------------------ the typed command line
TEST_F(Macro, ReturnRunsALineOnlyWithATarget)
{
    // No object: refused, and not recorded.
    EXPECT_EQ(CommandLineReturn("OPTIMIZE"), CommandLineResult::Refused);
    EXPECT_EQ(LASTISABUG, 1);
    FreeUndo();
    InitUndo();
    backup_undo = backup_undo_editor;
    EXPECT_EQ(CommandLineReturn("UNDO"), CommandLineResult::Refused);
    // A line that makes its own target runs without one ("LOAD" inside "LOADBANK").
    EXPECT_EQ(CommandLineReturn("LOADBANK 1 OPEN"), CommandLineResult::Ran);  // no file: no bank touched
    EXPECT_EQ(logLines(), (std::vector<std::string>{"LOADBANK 1 OPEN"}));
    EXPECT_EQ(prevcommandlines.count, 1);
    prevcommandlines.Free();
    prevcommandlines_pos = 0;

    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    FreeUndo();  // the record the last line made
    InitUndo();
    EXPECT_EQ(CommandLineReturn("UNDO"), CommandLineResult::Ran);  // nothing to undo: the line stays
    EXPECT_EQ(nb_Undo, 0);
    EXPECT_EQ(prevcommandlines.count, 0);  // undo makes no history entry
    // A recognised line: one history entry, cut to 127 characters; the generation style reset.
    PGActif.style = PGActif.application = 1;
    std::string line = "RETEXTURING";
    while (line.size() < 200) line += " X";
    EXPECT_EQ(CommandLineReturn(line.c_str()), CommandLineResult::Ran);
    ASSERT_EQ(prevcommandlines.count, 1);
    EXPECT_EQ(std::string(prevcommandlines.last->data.text), line.substr(0, 127));
    EXPECT_EQ(prevcommandlines_pos, 0);
    EXPECT_EQ(PGActif.style, 0);
    EXPECT_EQ(PGActif.application, 0);
    EXPECT_EQ(LASTISABUG, 0);
    // The line's undo record keeps the log as it was before the line: undoing it drops the
    // line and the typed UNDO with it.
    EXPECT_EQ(nb_Undo, 1);
    const std::vector<std::string> before = {"LOADBANK 1 OPEN", "UNDO"};
    EXPECT_EQ(CommandLineReturn("UNDO"), CommandLineResult::Ran);
    EXPECT_EQ(logLines(), before);
    EXPECT_EQ(nb_Undo, 0);
    prevcommandlines.Free();
    prevcommandlines_pos = 0;
    FreeUndo();
    InitUndo();
}

// The field: one key a frame, as the frame hands the snapshot to ManageCommandLine.
void key(int k)
{
    TabKeys[k] = 1;
    ManageCommandLine();
    TabKeys[k] = 0;
}
void type(const char* text)
{
    for (const char* c = text; *c; c++) {
        KeyDown = 1;
        LastKeyDown = (unsigned char)*c;
        TabKeys[(unsigned char)*c] = 1;
        ManageCommandLine();
    }
}
void clearField()
{
    str_commandline[0] = 0;
    str_commandline_pos = 0;
    // The field takes no keys while the light bulbs are edited: an earlier test's scene may have
    // left that mode on.
    Scene.LightBulbs = 0;
}

TEST_F(Macro, CommandLineTypingAndCompletion)
{
    clearField();
    // Lower case enters as upper case; a space at the start and the signs outside + - . _ are not
    // taken.
    type(" ad#d/ (x,1.5_-+");
    EXPECT_STREQ(str_commandline, "ADD X1.5_-+");
    EXPECT_EQ(str_commandline_pos, 11);
    EXPECT_EQ(LastKeyDown, -1);
    // Right at the end completes "AD" to the first prototype it begins, the caret after it.
    clearField();
    type("AD");
    key(259);
    EXPECT_STREQ(str_commandline, "ADD CUBE X Y Z");
    EXPECT_EQ(str_commandline_pos, 14);
    clearField();
    type("ZZZ");
    key(259);
    EXPECT_STREQ(str_commandline, "ZZZ");
    EXPECT_EQ(isprototype("MAPPER SC"), std::string("MAPPER SCALE2"));
    EXPECT_EQ(isprototype(""), nullptr);
    EXPECT_EQ(isprototype("add"), nullptr);  // the test tells upper from lower case
    EXPECT_STREQ(script_prototypes[258], "WARP \"XYZ\"");
    EXPECT_EQ(script_prototypes[SCRIPT_PROTOTYPES], nullptr);
    // Caret moves, insertion inside the line, Delete and Backspace.
    clearField();
    type("ABC");
    key(297);  // Home
    type("X");
    EXPECT_STREQ(str_commandline, "XABC");
    key(296);  // Delete at the caret
    EXPECT_STREQ(str_commandline, "XBC");
    key(299);  // End
    key(127);
    EXPECT_STREQ(str_commandline, "XB");
    key(297);
    key(127);  // Backspace at 0: the caret to the end, nothing deleted
    EXPECT_STREQ(str_commandline, "XB");
    EXPECT_EQ(str_commandline_pos, 2);
    // A paste replaces the whole line, the caret kept beyond it: typing appends, Backspace walks
    // the caret back first. A paste longer than the field is cut to its 1,023 characters.
    clearField();
    type("ABCDEFGH");
    SetClip("ADD", 4);
    UpdateClipBoard();
    TabKeys[338] = 1;
    key('v');
    TabKeys[338] = 0;
    EXPECT_STREQ(str_commandline, "ADD");
    EXPECT_EQ(str_commandline_pos, 8);
    key(127);
    EXPECT_STREQ(str_commandline, "ADD");
    EXPECT_EQ(str_commandline_pos, 7);
    type("Q");
    EXPECT_STREQ(str_commandline, "ADDQ");
    const std::string huge(3000, 'A');
    SetClip(huge.c_str(), (int)huge.size() + 1);
    UpdateClipBoard();
    TabKeys[338] = 1;
    key('V');
    TabKeys[338] = 0;
    EXPECT_EQ(std::strlen(str_commandline), (size_t)COMMAND_LINE_SIZE - 1);
    // On a full line a typed key is ignored.
    str_commandline_pos = COMMAND_LINE_SIZE - 1;
    type("B");
    EXPECT_EQ(std::strlen(str_commandline), (size_t)COMMAND_LINE_SIZE - 1);
    EXPECT_EQ(str_commandline[COMMAND_LINE_SIZE - 2], 'A');
    // The modes that own the keys leave the field alone.
    clearField();
    SPRAY_MANIA = 1;
    type("A");
    SPRAY_MANIA = 0;
    EXPECT_STREQ(str_commandline, "");
    clearField();
}

TEST_F(Macro, CommandLineReturnAndHistory)
{
    clearField();
    prevcommandlines.Free();
    prevcommandlines_pos = 0;
    FreeUndo();
    InitUndo();
    backup_undo = backup_undo_editor;
    static std::vector<std::vector<int>> buttons;
    buttons.clear();
    void (*keptSend)(int, int, int, int) = SendMessage;
    SendMessage = [](int a, int b, int id, int state) { buttons.push_back({a, b, id, state}); };
    // An empty scene: "BEVEL" is refused, the marker red, the field emptied, nothing changed.
    type("bevel");
    key(13);
    EXPECT_EQ(LASTISABUG, 1);
    EXPECT_STREQ(str_commandline, "");
    EXPECT_EQ(Scene.NbWorldObjects, 0);
    EXPECT_EQ(buttons, (std::vector<std::vector<int>>{{1, 12, 40179, 1}, {1, 12, 40096, 1}, {1, 12, 40222, 1},
                                                      {1, 12, 40202, 1}}));
    // Three lines that run (each makes its own target), then the history keys.
    for (const char* line : {"add cube 1 1 1", "add cube 2 2 2", "add cube 3 3 3"}) {
        type(line);
        key(13);
        EXPECT_EQ(LASTISABUG, 0) << line;
    }
    EXPECT_EQ(Scene.NbWorldObjects, 3);
    ASSERT_EQ(prevcommandlines.count, 3);
    key(256);
    EXPECT_STREQ(str_commandline, "ADD CUBE 3 3 3");
    EXPECT_EQ(fondu_commands[0], 1.0f);
    EXPECT_EQ(fondu_commands[7], 0.125f);
    key(256);
    EXPECT_STREQ(str_commandline, "ADD CUBE 2 2 2");
    key(257);
    EXPECT_STREQ(str_commandline, "ADD CUBE 2 2 2");  // Down moves first, then reads
    key(257);
    EXPECT_STREQ(str_commandline, "ADD CUBE 3 3 3");
    key(257);
    EXPECT_STREQ(str_commandline, "ADD CUBE 3 3 3");
    clearField();
    // "UNDO" removes the last cube and makes no history entry.
    type("UNDO");
    key(13);
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_EQ(prevcommandlines.count, 3);
    // A full macro log: Return runs nothing and turns the marker red.
    const int kept = ScriptEdit_Log.count;
    ScriptEdit_Log.count = SCRIPT_LOG_LINES;
    type("ADD CUBE 1 1 1");
    key(13);
    ScriptEdit_Log.count = kept;
    EXPECT_EQ(LASTISABUG, 1);
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_STREQ(str_commandline, "");
    SendMessage = keptSend;
    prevcommandlines.Free();
    prevcommandlines_pos = 0;
    FreeUndo();
    InitUndo();
}

// ------------------------------------------------------------------ the vocabulary
TEST_F(Macro, EveryActionPostsItsIdAndNoIdIsInTwoFamilies)
{
    std::set<std::string> names;
    std::set<int> ids;
    for (const MenuAction& a : menu_actions) {
        EXPECT_TRUE(names.insert(a.name).second) << a.name;
        ids.insert(a.id);
        EXPECT_EQ(MenuActionId(a.name), a.id) << a.name;
    }
    EXPECT_EQ(names.size(), 1479u);
    EXPECT_EQ(ids.size(), 1473u);
    EXPECT_EQ(MenuActionId("idm_addcube"), 40069);
    EXPECT_EQ(MenuActionId("val_40110:"), 40110);
    EXPECT_EQ(MenuActionId("remodeltexture2:"), 16507);
    EXPECT_EQ(MenuActionId("idm_nosuch:"), -1);
    // Every threaded command has a menu action.
    for (const int* p = functions_to_thread; *p != -666; p++) EXPECT_TRUE(ids.count(*p)) << *p;
    EXPECT_EQ(std::end(functions_to_thread) - std::begin(functions_to_thread), 123);

    std::set<int> held;
    int n = 0;
    for (auto family : {PointCloudCommands, TextureToolCommands, ResolutionCommands, NavigationCommands,
                         RemodelCommands, FrameToolCommands}) {
        const CommandRow* rows = family(n);
        for (int i = 0; i < n; i++) EXPECT_TRUE(held.insert(rows[i].id).second) << rows[i].id;
    }
}

// ------------------------------------------------------------------ the executor's frame
TEST_F(Macro, ExecutorFrameAroundTheCases)
{
    static int running;  // stands for a playing module: the executor only tests the pointer
    struct Case {
        const char* what;
        unsigned message;
        int id;
        bool module;
        int renderMode;
        const char* message_shown;  // null: none
        bool tail;                  // the animation record restarted
        bool recorded;              // the undo record opened (macro line or service log)
    };
    const Case cases[] = {
        {"a message other than 666", 665, 30000, true, 0, nullptr, false, false},
        {"refused while a module plays", 666, 40069, true, 0, "You can not apply this operation while in -Module- mode.",
         false, false},
        {"outside the refused list", 666, 40005, true, 0, nullptr, true, true},
        {"an ID no table holds", 666, 30000, false, 0, nullptr, true, true},
        {"a bad boolean selection", 666, 40035, false, 0, "Bad selection for boolean operation.", false, false},
        {"render mode 1: no tail", 666, 30000, false, 1, nullptr, false, true},
    };
    for (const Case& c : cases) {
        SetUp();
        backup_undo = [](int code, int param) {
            EditorServiceLogLine("undo " + std::to_string(code) + " " + std::to_string(param));
        };
        SCENEMODULE = c.module ? reinterpret_cast<SecondaryScene*>(&running) : nullptr;
        Scene.RenderMode = c.renderMode;
        RunCommand(c.message, c.id, 0);
        if (c.message_shown)
            EXPECT_EQ(shownMessages, std::vector<std::string>{std::string("message: ") + c.message_shown}) << c.what;
        else
            EXPECT_TRUE(shownMessages.empty()) << c.what;
        EXPECT_EQ(tailRan(), c.tail) << c.what;
        const std::vector<std::string> service = EditorServiceLog();
        EXPECT_EQ(std::count(service.begin(), service.end(), "undo " + std::to_string(c.id) + " 0"), c.recorded ? 1 : 0)
            << c.what;
        EXPECT_EQ(Scene.NbWorldObjects, 0) << c.what;
    }
    SCENEMODULE = nullptr;
    Scene.RenderMode = 0;

    // 40233 keeps the alpha selection; other IDs end it.
    SELECTION_ALPHA_QUADSELECT = 3;
    const int culling = FILTER_CULLING;
    RunCommand(666, 40233, 0);
    EXPECT_EQ(SELECTION_ALPHA_QUADSELECT, 3);
    EXPECT_EQ(FILTER_CULLING, culling ? 0 : 1);
    FILTER_CULLING = culling;
    RunCommand(666, 30000, 0);
    EXPECT_EQ(SELECTION_ALPHA_QUADSELECT, -1);

    // A primitive: recorded through the undo snapshot, no common tail.
    SetUp();
    RunCommand(666, 40069, 0);
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(logLines(), std::vector<std::string>{"ADD CUBE 4.000 4.000 4.000"});
    EXPECT_FALSE(tailRan());
    // The toolbar transforms' tooltip: only while its gate is down.
    counter_scale_translation_rotation = 0;
    RunCommand(666, 40045, 0);
    EXPECT_STREQ(tooltipmsgstr, "TRANSLATION /X");
    tooltipmsgstr[0] = 0;
    RunCommand(666, 40045, 0);
    EXPECT_STREQ(tooltipmsgstr, "");
    RunCommand(666, 347, 0);
    EXPECT_STREQ(tooltipmsgstr, "ALIGN /X");
    tooltipmsgstr[0] = 0;
    counter_scale_translation_rotation = 0;

    // Invalid coordinates of a modified object: mended, with the message, and no restart.
    ClearStandInLog();
    FLAG_NEWOBJECT = 1;
    shownMessages.clear();
    ModellingSceneHooks();
    Scene.WorldObjects[0]->Rot.x = std::nanf("");
    Scene.WorldObjects[0]->Modified = 1;
    RunCommand(666, 30000, 0);
    EXPECT_EQ(shownMessages,
              std::vector<std::string>{"message: Selected Object has incorrect vertex data (NaN)...has been corrected."});
    EXPECT_FALSE(std::isnan(Scene.WorldObjects[0]->Rot.x));
    EXPECT_FALSE(tailRan());
}

TEST_F(Macro, BooleanSubtractionIsRecordedWhenItSucceeds)
{
    World(Box(vmake(0, 0, 0)));
    World(Box(vmake(1, 0.5f, 0.25f)));
    Scene.CurrentWorldObject = 0;
    Scene.SecondSelectedObject = 1;
    RunCommand(666, 40035, 0);
    EXPECT_TRUE(shownMessages.empty());
    EXPECT_EQ(logLines(), std::vector<std::string>{"BOOLEAN SUB"});
    // The undo command never records "UNDO".
    RunCommand(666, 40086, 0);
    EXPECT_EQ(logLines(), std::vector<std::string>{"BOOLEAN SUB"});
}

// ------------------------------------------------------------------ scene elements
TEST_F(Macro, SceneElementsFromTheElementsFolder)
{
    // A bundle with one element, a cube made with every face's selection mark set.
    char kept[1024];
    std::memcpy(kept, bundleurl, sizeof kept);
    const std::string bundle = "/tmp/kestomar_elements_" + std::to_string(getpid());
    ASSERT_EQ(std::system(("rm -rf " + bundle + " && mkdir -p " + bundle + "/data/Elements").c_str()), 0);
    CObject3D* source = Box(vmake(0, 0, 0));
    for (int v = 0; v < source->nVertices; v++) source->Vertices[v].Stok.y += 0.5f;
    {
        BASIC3D model;
        CMatrix identity;
        identity.Id();
        CObject3D* copy = source->Duplicate2();
        ADD2BASIC3D(&model, 1, "cube", copy, identity);
        FreeObject(copy);
        ASSERT_TRUE(model.Save((bundle + "/data/Elements/cube.3d").c_str()));
    }
    std::snprintf(bundleurl, sizeof bundleurl, "%s", bundle.c_str());
    LoadElementsFolder();
    EXPECT_STREQ(listelement[0], "cube");
    EXPECT_STREQ(listelement[1], "<none>");
    struct Case {
        const char* what;
        int id, added, oneShot, style;
        const char* message;  // null: none
        int faces;            // of the new object; 0: nothing made
    };
    const Case cases[] = {
        {"an empty slot", 1501, 0, 0, 0, "The socket in \"data/elements/[item]\" is empty...", 0},
        {"added objects edited", 1500, 1, 0, 0, nullptr, 0},
        {"the element", 1500, 0, 0, 0, nullptr, 12},
        {"added objects edited, the one-shot request", 1500, 1, 1, 0, nullptr, 12},
        {"bevelled", 1500, 0, 0, 1, nullptr, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        backup_undo = [](int code, int param) {
            EditorServiceLogLine("undo " + std::to_string(code) + " " + std::to_string(param));
        };
        TOGGLE_ADDED = c.added;
        TOGGLE_TEMPNOADDED = c.oneShot;
        PGEdit.style = c.style;
        Decalage = vmake(0.37f, 0, 0);
        tooltipmsgstr[0] = 0;
        static std::vector<std::pair<int, bool>> steps;
        steps.clear();
        ExecutorCaseStep = [](int id, bool handled) { steps.emplace_back(id, handled); };
        RunCommand(666, c.id, 0);
        ExecutorCaseStep = nullptr;
        if (c.message)
            EXPECT_EQ(shownMessages, std::vector<std::string>{std::string("message: ") + c.message}) << c.what;
        else
            EXPECT_TRUE(shownMessages.empty()) << c.what;
        const std::vector<std::string> service = EditorServiceLog();
        const bool made = c.faces != 0;
        EXPECT_EQ(std::count(service.begin(), service.end(), "undo " + std::to_string(c.id) + " 0"), made ? 1 : 0)
            << c.what;
        // The element's own handler takes it, made or refused.
        EXPECT_EQ(steps, (std::vector<std::pair<int, bool>>{{c.id, true}})) << c.what;
        EXPECT_EQ(tailRan(), made) << c.what;  // an element ends through the tail
        ASSERT_EQ(Scene.NbWorldObjects, made ? 1 : 0) << c.what;
        if (!made) continue;
        const CObject3D* o = Scene.WorldObjects[0];
        EXPECT_EQ(Scene.CurrentWorldObject, 0) << c.what;
        EXPECT_EQ(o->Status, 1) << c.what;
        EXPECT_STREQ(tooltipmsgstr, "CREATE ELEMENT") << c.what;
        EXPECT_EQ(TOGGLE_TEMPNOADDED, 0) << c.what;
        EXPECT_FLOAT_EQ(o->Coo.x, 0.3f) << c.what;  // the creation point, in tenths
        EXPECT_EQ(Decalage.x, 0.0f) << c.what;
        if (c.faces > 0) {
            // The file's y and z turned over, the faces turned with them.
            ASSERT_EQ(o->nFaces, c.faces) << c.what;
            for (int v = 0; v < o->nVertices; v++) {
                EXPECT_EQ(o->Vertices[v].Stok.y, -source->Vertices[v].Stok.y) << c.what;
                EXPECT_EQ(o->Vertices[v].Stok.z, -source->Vertices[v].Stok.z) << c.what;
            }
            EXPECT_EQ(o->Faces[0].v1, source->Faces[0].v2) << c.what;
        } else {
            EXPECT_GT(o->nFaces, 12) << c.what;
            for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].tag2, 0) << c.what;
        }
    }
    PGEdit.style = 0;
    TOGGLE_ADDED = TOGGLE_TEMPNOADDED = 0;
    FreeObject(source);
    std::memcpy(bundleurl, kept, sizeof kept);
    LoadElementsFolder();
    std::system(("rm -rf " + bundle).c_str());
}

// ------------------------------------------------------------------ dialogs and browsers
// An answer's words, and what a dialog takes of it: quotes keep spaces and give empty values,
// \" and \\ inside them; the words of an answer without quotes as the spaces part them.
TEST_F(Macro, AnswerWordsAndQuotes)
{
    const struct {
        const char* answer;
        DialogAnswer::Kind kind;
        std::vector<std::string> values;
        const char* text;  // what a whole-text dialog takes
    } cases[] = {
        {"1 2  3", DialogAnswer::Values, {"1", "2", "3"}, "1 2  3"},
        {"a\\b c\"d e\"", DialogAnswer::Values, {"a\\b", "cd e"}, "a\\b c\"d e\""},
        {"\"a b\" c", DialogAnswer::Values, {"a b", "c"}, "\"a b\" c"},
        {"\"\"", DialogAnswer::Values, {""}, ""},
        {"x \"\" y", DialogAnswer::Values, {"x", "", "y"}, "x \"\" y"},
        {"#12=\"a b\"", DialogAnswer::Values, {"#12=a b"}, "#12=\"a b\""},
        {"  \"say \\\"hi\\\" \\\\ \\n\"", DialogAnswer::Values, {"say \"hi\" \\ \\n"}, "say \"hi\" \\ \\n"},
        {"\"cancel\"", DialogAnswer::Values, {"cancel"}, "cancel"},
        {"cancel", DialogAnswer::Cancel, {}, "cancel"},
        {"ok", DialogAnswer::Ok, {}, "ok"},
        // A quote left open: the words as the spaces part them.
        {"\"a b", DialogAnswer::Values, {"\"a", "b"}, "\"a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        std::vector<std::string> words;
        EXPECT_EQ(AnswerWords(c.answer, &words), std::string(c.answer) != "\"a b");
        QueueMacroAnswer(c.answer);
        const DialogAnswer a = TakeDialogAnswer();
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.values, c.values);
        EXPECT_EQ(a.text, c.text);
    }
}

TEST_F(Macro, DialogsAndBrowsersTakeTheQueuedAnswerFirst)
{
    // The browsers of the frame's actions: a path chosen; a save refused over a file with '!'.
    const std::string existing = "/tmp/kestomar_browser_" + std::to_string(getpid()) + ".anim";
    { std::ofstream(existing) << "x"; }
    const struct {
        int action;
        const char* answer;  // null: none queued
        int finished;
        const char* chosen;
    } browsers[] = {
        {39, "/a/b.anim", 1, "/a/b.anim"}, {39, "cancel", -1, nullptr}, {39, nullptr, -1, nullptr},
        {40, "+/a/c.anim", 1, "/a/c.anim"}, {9, "ok", -1, nullptr},
    };
    for (const auto& b : browsers) {
        filename_load[0] = filename_save[0] = 0;
        if (b.answer) QueueMacroAnswer(b.answer);
        command_act = b.action;
        RunPostedWork();
        EXPECT_EQ(finish_loadsave, b.finished) << b.action << " " << (b.answer ? b.answer : "none");
        if (b.chosen) {
            EXPECT_STREQ(b.action == 40 ? filename_save : filename_load, b.chosen) << b.action;
        }
    }
    QueueMacroAnswer("!" + existing);
    command_act = 40;
    RunPostedWork();
    EXPECT_EQ(finish_loadsave, -1);
    std::remove(existing.c_str());
    EXPECT_TRUE(standIn("LoadANIMC /a/b.anim"));

    // The one-window dialogs without the dialog layer: each bridge finds its own row, takes its
    // answer and is cancelled (the value dialog's Cancel answers its waiting caller).
    ClearStandInLog();
    SetGenerationBridges();  // the clouds and generation dialogs' rows, as the start-up sets them
    for (const OneWindowDialog& d : OneWindowDialogs()) {
        QueueMacroAnswer("ok");
        if (d.open)
            (*d.open)();
        else
            (*d.openWith)(2);
        ASSERT_FALSE(StandInLog().empty());
        EXPECT_EQ(StandInLog().back(), std::string(d.bridge) + (d.openWith ? " 2 ok" : " ok"));
    }
    EXPECT_EQ(StandInLog().size(), OneWindowDialogs().size());
    EXPECT_EQ(RETURNOFTHEREVENANT, 2);
    EXPECT_EQ(choice_value, -1.0f);
    RETURNOFTHEREVENANT = 0;
    choice_value = 0;
    EXPECT_FALSE(TakeMacroAnswer(nullptr));  // every answer was taken
    GeneratedC = nullptr;
    CloudsC = nullptr;
}

}  // namespace

// ------------------------------------------------------------------ the command worker
namespace dispatch {

// The worker's scripted work runs where the executor opens its undo record; the main thread's
// wait pumps through `pump`.
std::function<void()> work;
std::function<bool()> pump;
std::atomic<int> step{0}, gate{0};
int pumps = 0;

struct Dispatch : Macro {
    void SetUp() override
    {
        Macro::SetUp();
        step = gate = 0;
        pumps = 0;
        work = [] {};
        pump = [] { return false; };
        backup_undo = [](int, int) { work(); };
        CommandWaitEvents = [] {
            pumps++;
            return pump();
        };
        ClearStandInLog();
        FLAG_NEWOBJECT = 1;
    }
    void TearDown() override
    {
        CancelAtProgressCall = 0;
        Macro::TearDown();
    }
    static std::vector<std::string> window()
    {
        std::vector<std::string> out;
        for (const std::string& l : StandInLog())
            if (l.rfind("Base", 0) == 0) out.push_back(l);
        return out;
    }
};

constexpr int THREADED = 316;  // a threaded command, whose case refuses the tests' empty scene

TEST_F(Dispatch, ProgressReachesTheWindowInOrderAndTheLastValueOfAPassWins)
{
    work = [] {
        InitProgressBar("Work");
        SetValueProgressBar(0.25f);
        SetValueProgressBar(0.5f);
        step = 1;
        while (!gate) std::this_thread::yield();
        SetValueProgressBar(0.75f);  // and the window left open
    };
    pump = [] {
        if (pumps == 1)
            while (!step) std::this_thread::yield();  // the first pass sees both values
        if (pumps == 2) gate = 1;
        return false;
    };
    RunCommand(666, THREADED, 0);
    EXPECT_EQ(window(), (std::vector<std::string>{"BaseInitProgressBar Work", "BaseSetValueProgressBar 0.500",
                                                   "BaseSetValueProgressBar 0.750", "BaseEndProgressBar"}));
    EXPECT_FALSE(LastCommandCancelled);
    EXPECT_TRUE(tailRan());
    EXPECT_EQ(exitThreadProc.load(), 1);
}

TEST_F(Dispatch, EscapeBeforeAnyCaptionCancelsAndClosesNothing)
{
    work = [] {
        while (!COMMAND_CANCEL.load()) std::this_thread::yield();
        InitProgressBar("Late");
    };
    pump = [] { return true; };
    RunCommand(666, THREADED, 0);
    EXPECT_TRUE(LastCommandCancelled);
    EXPECT_TRUE(window().empty());
    EXPECT_FALSE(tailRan());  // the common tail does not run
    EXPECT_FALSE(COMMAND_CANCEL.load());
    // The next command starts clear.
    work = [] {};
    pump = [] { return false; };
    RunCommand(666, THREADED, 0);
    EXPECT_FALSE(LastCommandCancelled);
}

// A quit (SIGTERM, the window closed) while a worker command runs cancels it, as Escape does: the
// frame then ends the run.
TEST_F(Dispatch, AQuitCancelsTheWorkerCommand)
{
    work = [] {
        while (!COMMAND_CANCEL.load()) std::this_thread::yield();
    };
    pump = [] {
        ShellQuit.store(1);
        return false;
    };
    RunCommand(666, THREADED, 0);
    EXPECT_TRUE(LastCommandCancelled);
    EXPECT_FALSE(tailRan());
    EXPECT_FALSE(COMMAND_CANCEL.load());
    ShellQuit.store(0);
}

TEST_F(Dispatch, ACancelAtTheKthProgressCall)
{
    work = [] {
        InitProgressBar("A");
        SetValueProgressBar(0.1f);
        SetValueProgressBar(0.2f);
    };
    CancelAtProgressCall = 2;
    RunCommand(666, THREADED, 0);
    EXPECT_TRUE(LastCommandCancelled);
    EXPECT_EQ(CancelAtProgressCall, 0);  // taken by that command
    CancelAtProgressCall = 4;            // past the last call: it ends as it would
    RunCommand(666, THREADED, 0);
    EXPECT_FALSE(LastCommandCancelled);
}

// Progress calls of other threads while a worker command runs (a helper thread of the command, the
// main thread's) post as the worker's do but leave its count alone: the worker is cancelled at its
// own K-th call, whatever ran meanwhile.
TEST_F(Dispatch, ACancelCountsTheWorkerCommandsOwnProgressCallsOnly)
{
    static bool pendingAfterOthers;
    work = [] {
        InitProgressBar("A");
        std::thread other([] {
            InitProgressBar("B");
            SetValueProgressBar(0.5f);
            EndProgressBar();
        });
        other.join();
        pendingAfterOthers = CommandCancelled();
        SetValueProgressBar(0.1f);
        CommandCancelled();
        SetValueProgressBar(0.2f);
    };
    pendingAfterOthers = true;
    CancelAtProgressCall = 2;
    RunCommand(666, THREADED, 0);
    EXPECT_FALSE(pendingAfterOthers);
    EXPECT_TRUE(LastCommandCancelled);
}

TEST_F(Dispatch, OtherMessagesInlineIdsAndLostPosts)
{
    static bool ran;
    ran = false;
    work = [] { ran = true; };
    RunCommand(1, THREADED, 0);  // the worker starts and ends at once
    EXPECT_FALSE(ran);
    EXPECT_TRUE(StandInLog().empty());
    // An ID outside the table runs inline: no wait, so Escape is never read.
    pump = [] { return true; };
    pumps = 0;
    RunCommand(666, 30000, 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(pumps, 0);
    EXPECT_FALSE(LastCommandCancelled);
    // A window an inline command leaves open is closed when it returns.
    ClearStandInLog();
    FLAG_NEWOBJECT = 1;
    work = [] { InitProgressBar("Inline"); };
    RunCommand(666, 30000, 0);
    EXPECT_EQ(window(), (std::vector<std::string>{"BaseInitProgressBar Inline", "BaseEndProgressBar"}));
    // A menu pick while a worker command runs is lost.
    work = [] { step = 1; while (!gate) std::this_thread::yield(); };
    pump = [] {
        if (step && !gate) {
            do_ID = 30001;
            gate = 1;
        }
        return false;
    };
    step = gate = 0;
    ClearStandInLog();
    FLAG_NEWOBJECT = 1;
    do_ID = THREADED;
    str_Attention[0] = 0;
    static std::vector<int> came;
    came.clear();
    ExecutorCaseStep = [](int id, bool) { came.push_back(id); };
    RunPostedWork();
    ExecutorCaseStep = nullptr;
    EXPECT_EQ(do_ID, -1);
    EXPECT_EQ(std::count(came.begin(), came.end(), 30001), 0);  // the pick during the worker is lost
    EXPECT_STREQ(str_Attention, "There is nothing to do with your selection.");
}

// A square of two faces on texture slot 1 whose mapping fills the texture's lower right quarter,
// a 64 x 64 texture whose texels differ: the repacking cuts the texture to 32 rows.
struct Repackable {
    std::vector<unsigned char> pixels;
    std::vector<CVector2> maps;
    Repackable()
    {
        InfoTexture& t = Scene.Textures[1];
        t.used = 1;
        t.width = t.height = 64;
        t.pixels = (unsigned char*)std::malloc(64 * 64 * 4);
        for (int i = 0; i < 64 * 64; i++) {
            t.pixels[4 * i] = (unsigned char)(i % 64);
            t.pixels[4 * i + 1] = (unsigned char)(i / 64);
            t.pixels[4 * i + 2] = (unsigned char)i;
            t.pixels[4 * i + 3] = 255;
        }
        pixels.assign(t.pixels, t.pixels + 64 * 64 * 4);
        CObject3D* o = new CObject3D;
        o->Init(4, 2);
        const float corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int c = 0; c < 4; c++) {
            o->Vertices[c].Stok.Init(corner[c][0], corner[c][1], 0);
            o->Vertices[c].Map.Init(0.5f + 0.5f * corner[c][0], 0.5f * corner[c][1]);
            maps.push_back(o->Vertices[c].Map);
        }
        o->Faces[0].Init(0, 1, 2);
        o->Faces[1].Init(0, 2, 3);
        o->Faces[0].nT = o->Faces[1].nT = 1;
        o->Faces[0].tag = o->Faces[1].tag = 7;
        o->SetFaces();
        o->SetMappingFacesFromVertices();
        World(o);
        Scene.CurrentWorldObject = 0;
    }
    ~Repackable()
    {
        InfoTexture& t = Scene.Textures[1];
        std::free(t.pixels);
        t.pixels = nullptr;
        t.used = 0;
        t.width = t.height = 0;
    }
    bool untouched() const
    {
        const InfoTexture& t = Scene.Textures[1];
        const CObject3D* o = Scene.WorldObjects[0];
        if (t.width != 64 || t.height != 64 || std::memcmp(t.pixels, pixels.data(), pixels.size()) != 0) return false;
        for (int c = 0; c < 4; c++)
            if (o->Vertices[c].Map.x != maps[c].x || o->Vertices[c].Map.y != maps[c].y) return false;
        return o->Faces[0].tag == 7 && o->Faces[1].tag == 7;
    }
};

// The repacking of 16634 polls the cancel and leaves by its failure path: the object and its
// texture stay as they were, and the command ends without its tooltip.
TEST_F(Dispatch, ACancelledRepackingLeavesTheSceneAsItWas)
{
    Repackable r;
    tooltipmsgstr[0] = 0;
    CancelAtProgressCall = 2;
    RunCommand(666, 16634, 0);
    EXPECT_TRUE(LastCommandCancelled);
    EXPECT_TRUE(r.untouched());
    EXPECT_STREQ(tooltipmsgstr, "");
    EXPECT_FALSE(tailRan());
    // Run whole, the same command packs.
    RunCommand(666, 16634, 0);
    EXPECT_FALSE(LastCommandCancelled);
    EXPECT_EQ(Scene.Textures[1].height, 32);
}

// A worker that cannot start: the command runs on the calling thread, progress reaches the window
// at once, and the frame's steps and tail run as for an inline command.
TEST_F(Dispatch, AWorkerThatCannotStartRunsTheCommandInline)
{
    StartCommandWorker = [](void (*)(void*), void*) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    static std::thread::id ranOn;
    work = [] {
        ranOn = std::this_thread::get_id();
        InitProgressBar("Inline");
        SetValueProgressBar(0.5f);
        EndProgressBar();
    };
    CancelAtProgressCall = 1;  // no worker: nothing to cancel
    RunCommand(666, THREADED, 0);
    StartCommandWorker = [](void (*entry)(void*), void* record) { return std::thread(entry, record); };
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(pumps, 0);
    EXPECT_FALSE(LastCommandCancelled);
    EXPECT_EQ(window(), (std::vector<std::string>{"BaseInitProgressBar Inline", "BaseSetValueProgressBar 0.500",
                                                   "BaseEndProgressBar"}));
    EXPECT_TRUE(tailRan());
    EXPECT_EQ(exitThreadProc.load(), 1);
    // The next worker command starts clear.
    work = [] {};
    RunCommand(666, THREADED, 0);
    EXPECT_FALSE(LastCommandCancelled);
}

}  // namespace dispatch
