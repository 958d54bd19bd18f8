// The script and shader editors' commands: the snippets in their slots under their titles, the
// built-in scripts (each compiles), the clipboard's shader declarations (lengths, CR LF), the value
// pastes and their bounds, the name lists, the shader save, the file under the caret; and the
// tables after snippet pastes and their undos against a whole analysis of the same text.
#include "editor/tests/meshcommandtests.h"

#include "animation/keyframes.h"
#include "core/log.h"
#include "editor/dialogbridges.h"
#include "editor/init.h"
#include "editor/layout.h"
#include "editor/scriptcompile.h"
#include "editor/shadereditor.h"
#include "editor/shaderpane.h"
#include "editor/snippets.h"
#include "gui/edit.h"
#include "gui/tests/bigscript.h"
#include "platform/shell/clipboard.h"
#include "render/3d_api_base.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

const char* const SCRIPT = "void OPEN()\n{\n}\n\nvoid LOOP()\n{\n}\n\nvoid CLOSE()\n{\n}\n";

std::string clipboard()
{
    UpdateClipBoard();
    char* s = GetClipBoard();
    std::string r = s ? s : "";
    std::free(s);
    return r;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string firstLine(const char* text)
{
    const char* end = std::strchr(text, '\n');
    return end ? std::string(text, end) : std::string(text);
}

struct ScriptEditorCommands : MeshCommandTest {
    std::string dir;
    void (*savedComment)(const char*) = CommentC;
    void SetUp() override
    {
        MeshCommandTest::SetUp();
        char t[] = "/tmp/kestomar-editorcmds-XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        editorText(SCRIPT);
    }
    void TearDown() override
    {
        CommentC = savedComment;
        ANIM = 0;
        TOGGLE_AMPOULES = 0;
        SelectedLight = -1;
        std::system(("rm -rf '" + dir + "'").c_str());
        MeshCommandTest::TearDown();
    }
    static void editorText(const char* text)
    {
        TextEditor.zero();
        TextEditor.setText(text);
        TextEditor.line = TextEditor.col = TextEditor.postext = 0;
    }
    // The editor's text after a paste at the start of its text.
    static std::string pasted(int id)
    {
        editorText(SCRIPT);
        run(id);
        return TextEditor.text;
    }
};

// Each snippet: its name, title and slots as the menu gives them, its first line, and its texts in
// the script once pasted, under its title when it has one.
TEST_F(ScriptEditorCommands, SnippetsInTheirSlotsUnderTheirTitles)
{
    const struct {
        int id;
        const char* name;
        const char* title;
        std::vector<int> slots;
        const char* first;  // the first line of the first text present (null: not fixed)
    } cases[] = {
        {15300, "script_quick1", nullptr, {1}, "setParam(CAMERA,OFF);"},
        {15301, "script_quick2", nullptr, {1}, "setParam(CAMERA,OFF);"},
        {15302, "script_quick3", nullptr, {1, 2}, "# set physic processing precision"},
        {15304, "script_quick51", nullptr, {0}, "createShader(0,\"shader.shd\");"},
        {15305, "script_quick52", nullptr, {0}, "createShader(0,\"shader.shd\");"},
        {15307, "script_quick54", nullptr, {0}, "createShader(0,\"shader.shd\");"},
        {15308, "script_quick55", nullptr, {0}, "createShader(0,\"shader.shd\");"},
        {15309, "script_quick56", nullptr, {0}, "createShader(0,\"shader.shd\");"},
        {15311, "script_quick7", nullptr, {0}, "setCloneWOAsAdditionnal(n,added);"},
        {15312, "script_quick8", nullptr, {0}, "setCloneWO(n,world);"},
        {15313, "script_quick9", nullptr, {0}, "setCloneWOAddedAsMorph(n,added);"},
        {15314, "script_quick10", "ALPHA BETA FUNC", {4}, nullptr},
        {15316, "script_quick12", nullptr, {0}, "# init sound system"},
        {15323, "script_quickshd1", nullptr, {4}, "int shader_proc()"},
        {15326, "script_quickDD2", nullptr, {0}, "drawWorldSetWO(n);"},
        {15327, "script_quickDD3", nullptr, {0}, "drawAddedSetWOTree(n);"},
        {15328, "script_quickDD4", nullptr, {0}, "drawAddedSetWO(n);"},
        {15508, "script_quicktoggle8", nullptr, {0}, "toggleAddedAnim(n,OFF);"},
        {15516, "script_quicktoggle2", nullptr, {0}, "toggleAddedVisible(n,ON);"},
        {15665, "script_quick_fx1", "BLOODY SUNDAY", {5}, "# BLOODY STUFF version 1.1"},
        {15667, "script_quick_fx3", "PLASMA EFFECT", {5}, "# PLASMA version 1.1"},
        {15668, "script_quick_fx4", "FIRED PLACE", {5}, "# FIRED version 1.1"},
        {15700, "script_quickkeys", nullptr, {2}, "if (Pad(RIGHT))"},
        {15719, "script_quick_new4", "ANIMATED WATER", {1, 5}, "# water and env"},
        {15730, "script_quick_door", "DOORS", {1, 4, 5}, "int n;"},
        {15731, "script_quick_object", "INTERACTIONS", {4}, "# return 1 if close and 666 if acting on"},
        {15763, "script_quick_sound2", nullptr, {1}, "initSound();"},
        {16213, "script_quick_omf", nullptr, {0}, "void object_interaction(int n,vector pos,vector rot)"},
        {16422, "script_quick_sprite", nullptr, {0}, "vector v; # position in world scene of the object"},
        {16439, "script_quick_snd1", nullptr, {1, 3, 5}, "secondarySceneLoad(0,\"scene.zor\");"},
        {16440, "script_quick_snd2", nullptr, {1, 3, 5}, "secondarySceneLoadFromScript(0,\"scene.zor\",2);"},
        {15303, "script_quick4", "DYNAMIC LIGHTS", {4}, nullptr},
        {15306, "script_quick53", nullptr, {0}, nullptr},
        {15310, "script_quick6", nullptr, {4}, nullptr},
        {15315, "script_quick11", "A STAR", {1}, nullptr},
        {15324, "script_quickshd2", nullptr, {4}, nullptr},
        {15325, "script_quickDD1", nullptr, {0}, nullptr},
        {15329, "script_quickDD5", nullptr, {0}, nullptr},
        {15330, "script_quickDD6", nullptr, {0}, nullptr},
        {15505, "script_quicktoggle5", nullptr, {0}, nullptr},
        {15506, "script_quicktoggle6", nullptr, {0}, nullptr},
        {15507, "script_quicktoggle7", nullptr, {0}, nullptr},
        {15515, "script_quicktoggle1", nullptr, {0}, nullptr},
        {15517, "script_quicktoggle3", nullptr, {0}, nullptr},
        {15518, "script_quicktoggle4", nullptr, {0}, nullptr},
        {15633, "script_quick_new1", "QUICKBALL PARTICLES", {4}, nullptr},
        {15634, "script_quick_new2", "LIGHT PARTICLES", {4}, nullptr},
        {15635, "script_quick_new3", "DOF", {5}, nullptr},
        {15666, "script_quick_fx2", "WATER FALLS", {5}, nullptr},
        {15701, "script_quicktags", nullptr, {0}, nullptr},
        {15702, "script_quickfade", nullptr, {0}, nullptr},
        {15762, "script_quick_sound1", nullptr, {1}, nullptr},
        {15764, "script_quick_sound3", nullptr, {0}, nullptr},
        {15765, "script_quick_sound4", nullptr, {3}, nullptr},
        {16036, "script_quick_fx5", "FOGGY", {1, 2, 3, 5}, nullptr},
        {16083, "script_quick_gamma", "LUMINOSITY - CONTRAST", {1, 2, 3, 5}, nullptr},
        {16211, "script_quick_video", nullptr, {1, 2, 3}, nullptr},
        {16212, "script_quick_gif", nullptr, {1, 2, 3}, nullptr},
        {16239, "script_quickfog", "VOLUMETRIX FOG", {1}, nullptr},
        {16283, "script_quick_cam1", nullptr, {0}, nullptr},
        {16284, "script_quick_cam2", nullptr, {0}, nullptr},
        {16285, "script_quick_cam3", nullptr, {0}, nullptr},
        {16286, "script_quick_cam4", nullptr, {0}, nullptr},
        {16421, "script_quick_high", "HIGHLIGHT", {0, 1, 3, 4, 5}, nullptr},
        {16438, "script_quick_sprite_manage", "SPRITE OBJECTS", {0}, nullptr},
        {16441, "script_quick_snd3", nullptr, {1, 3, 5}, nullptr},
        {16494, "script_quick_height", nullptr, {0}, nullptr},
        {16495, "script_quick_bees", nullptr, {0}, nullptr},
        {16496, "script_quick_fishes", nullptr, {0}, nullptr},
    };
    int count = 0;
    Snippets(count);
    EXPECT_EQ(count, (int)(sizeof cases / sizeof cases[0]));
    for (const auto& c : cases) {
        const Snippet* s = FindSnippet(c.id);
        ASSERT_NE(s, nullptr) << c.id;
        EXPECT_STREQ(s->name, c.name) << c.id;
        EXPECT_STREQ(s->title ? s->title : "", c.title ? c.title : "") << c.id;
        std::vector<int> present;
        for (int k = 0; k < 6; k++)
            if (s->pieces[k]) present.push_back(k);
        EXPECT_EQ(present, c.slots) << c.id;
        if (c.first) {
            EXPECT_EQ(firstLine(s->pieces[c.slots[0]]), c.first) << c.id;
        }
        const std::string text = pasted(c.id);
        for (int k : c.slots) {
            if (!s->pieces[k]) continue;
            const std::string piece = s->pieces[k];
            EXPECT_NE(text.find(piece), std::string::npos) << c.id << " slot " << k;
            // Slots 1 to 3 go inside their entry's braces, 4 after OPEN's block, 5 before OPEN.
            const size_t at = text.find(piece), open = text.find("void OPEN()"), loop = text.find("void LOOP()"),
                         close = text.find("void CLOSE()");
            if (k == 1 || k == 4) {
                EXPECT_TRUE(at > open && at < loop) << c.id << " slot " << k;
            }
            if (k == 2) {
                EXPECT_TRUE(at > loop && at < close) << c.id;
            }
            if (k == 3) {
                EXPECT_GT(at, close) << c.id;
            }
            if (k == 5) {
                EXPECT_LT(at, open) << c.id;
            }
        }
        // The title heads the texts at the caret, of functions and of declarations.
        const bool headed = s->pieces[0] || s->pieces[4] || s->pieces[5];
        EXPECT_EQ(text.find(std::string("#section ") + (c.title ? c.title : "")) != std::string::npos,
                  c.title && headed) << c.id;
        EXPECT_NE(text.find("void CLOSE()"), std::string::npos) << c.id;
    }
    // The door declaration and function parts begin as their menu says.
    const Snippet* door = FindSnippet(15730);
    EXPECT_EQ(firstLine(door->pieces[4]), "# Open/Close Doors");
    EXPECT_EQ(firstLine(door->pieces[5]), "struct Door");
}

// Every built-in script compiles; a command makes it the scene's script and the editor's text,
// without the editor's undo, and compiles it; while the script plays nothing changes.
TEST_F(ScriptEditorCommands, BuiltInScriptsReplaceAndCompile)
{
    const struct {
        int id;
        const char* name;
        const char* title;
    } cases[] = {
        {15101, "script_written1", "FPS auto script"},
        {15102, "script_written2", "Simple Physic auto script"},
        {15103, "script_written3", "ShaderToy style auto script"},
        {15104, "script_written4", "Alpha-Beta auto script"},
        {15105, "script_written5", "Module auto script"},
        {15106, "script_written6", "FPS with VR auto script"},
        {15107, "script_written7", "FPS with networking auto script"},
        {15108, "script_written8", "Open World auto script"},
        {16367, "script_written9", "Additionnals class auto script"},
        {16368, "script_writtenA", "Dialog Load/Save class auto script"},
        {16423, "script_writtenB", "Network class auto script"},
    };
    int count = 0;
    BuiltInScripts(count);
    EXPECT_EQ(count, 11);
    static std::string shown;
    POK_INFO = [](const char* text) { shown = text; };
    for (const auto& c : cases) {
        const BuiltInScript* s = FindBuiltInScript(c.id);
        ASSERT_NE(s, nullptr) << c.id;
        EXPECT_STREQ(s->name, c.name);
        EXPECT_STREQ(s->title, c.title);
        editorText("void OPEN()\n{\n\tmine();\n}\n");
        TextEditor.backupundo();
        shown.clear();
        run(c.id);
        EXPECT_STREQ(Text_script_anim, s->text) << c.id;
        EXPECT_STREQ(TextEditor.text, s->text) << c.id;
        EXPECT_TRUE(TextEditor.undos[TextEditor.undoslot].empty()) << c.id;
        // Compiled without a message from the compiler.
        EXPECT_EQ(shown, "Animation Script has been compiled.")
            << c.name << ": " << (SCRIPT_COMPILE_MESSAGES.empty() ? "" : SCRIPT_COMPILE_MESSAGES[0]);
    }
    ANIM = 1;
    editorText("mine");
    run(15101);
    EXPECT_STREQ(TextEditor.text, "mine");
    EXPECT_STREQ(Text_script_anim, FindBuiltInScript(16423)->text);
    EXPECT_EQ(std::string(str_Attention), "You cannot compile script when running.");
}

// The shader declarations go on the clipboard at their lengths, every line feed as CR LF.
TEST_F(ScriptEditorCommands, ShaderDeclarationsOnTheClipboard)
{
    const struct {
        int id;
        int length;
        const char* head;
    } cases[] = {
        {15728, 468, "\t# Shader Quads\n"}, {16477, 2169, nullptr}, {16817, 4574, nullptr},
        {16828, 2901, nullptr},            {16762, 1208, nullptr}, {16476, 662, nullptr},
    };
    for (const auto& c : cases) {
        const ClipboardShader* s = FindClipboardShader(c.id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ((int)std::strlen(s->text), c.length) << c.id;
        EXPECT_EQ(s->length, c.length);
        if (c.head) {
            EXPECT_EQ(std::string(s->text, std::strlen(c.head)), c.head);
        }
        run(c.id);
        const std::string got = clipboard();
        const int lines = (int)std::count(s->text, s->text + c.length, '\n');
        EXPECT_EQ((int)got.size(), c.length + lines) << c.id;
        EXPECT_EQ(std::count(got.begin(), got.end(), '\r'), lines) << c.id;
        EXPECT_EQ(got.find("\n\n"), std::string::npos) << c.id;
    }
    // The declarations name their shader texts; the occlusion variant declares the same text.
    EXPECT_NE(std::strstr(FindClipboardShader(15728)->text, "script_quads["), nullptr);
    EXPECT_NE(std::strstr(FindClipboardShader(16477)->text, "script_quads_shadows["), nullptr);
    EXPECT_NE(std::strstr(FindClipboardShader(16476)->text, "script_quads_xyz["), nullptr);
    const std::string reshade = FindClipboardShader(16817)->text, occlusion = FindClipboardShader(16828)->text;
    const std::string declaration = "\t# Shader ReShade\n\tchar script_reshade[";
    EXPECT_EQ(reshade.substr(0, declaration.size()), declaration);
    EXPECT_EQ(occlusion.substr(0, declaration.size()), declaration);
    EXPECT_NE(std::strstr(FindClipboardShader(16762)->text, "NORMAL"), nullptr);
}

// The value pastes: the angles' whole turns dropped (5120 gives 90.00), colours, positions,
// rotations; the longest numbers written whole; the refusals.
TEST_F(ScriptEditorCommands, ValuePastes)
{
    Scene.ViewAngleA = 5120;
    Scene.ViewAngleB = -1024;  // 3072 of the turn: 270 degrees
    Scene.ViewDistance = 12.5f;
    EXPECT_EQ(pasted(15703), "90.00,270.00,12.50" + std::string(SCRIPT));
    Scene.DaylightPosition = vmake(0.5f, -1, 0);
    EXPECT_EQ(pasted(15581).substr(0, 17), "0.50,-1.00,0.00vo");
    Scene.Ambient.Init(0.25f, 0.5f, 1, 1);
    EXPECT_EQ(pasted(15813).substr(0, 14), "0.25,0.50,1.00");
    Scene.AmbientSecond.Init(1e38f, -1e38f, std::nanf(""), 1);
    char whole[256];
    std::snprintf(whole, sizeof whole, "%3.2f,%3.2f,nan", 1e38f, -1e38f);
    EXPECT_EQ(pasted(15814), whole + std::string(SCRIPT));
    EXPECT_GT(std::strlen(whole), 80u);
    Scene.DaylightColor[0] = 1, Scene.DaylightColor[1] = 0.9f, Scene.DaylightColor[2] = 0.8f;
    EXPECT_EQ(pasted(15582).substr(0, 14), "1.00,0.90,0.80");
    // The light's colour only in light mode with a light selected.
    SelectedLight = 2;
    Render.Lights[2].Color[0] = 0.1f, Render.Lights[2].Color[1] = 0.2f, Render.Lights[2].Color[2] = 0.3f;
    EXPECT_EQ(pasted(15815), SCRIPT);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    TOGGLE_AMPOULES = 1;
    EXPECT_EQ(pasted(15815).substr(0, 14), "0.10,0.20,0.30");
    // Rotation and position of the current object; without one the rotation does nothing.
    EXPECT_EQ(pasted(15705), SCRIPT);
    EXPECT_EQ(std::string(str_Attention), "");
    EXPECT_EQ(pasted(15704), SCRIPT);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    World(Ball(1, 8, vmake(1, 2, 3)));
    Scene.WorldObjects[0]->Rot = vmake(45, 0, -90);
    Scene.CurrentWorldObject = 7;  // past the list: no current object
    EXPECT_EQ(pasted(15705), SCRIPT);
    Scene.CurrentWorldObject = 0;
    EXPECT_EQ(pasted(15705).substr(0, 17), "45.00,0.00,-90.00");
    EXPECT_EQ(pasted(15704).substr(0, 14), "1.00,2.00,3.00");
    TOGGLE_SELECTION = 1;
    EXPECT_EQ(pasted(15704), SCRIPT);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
}

// The names: pasted quoted, one a line in selection mode; on the clipboard a line feed before
// each selected name; a name filling its whole field without a terminator is cut at the field.
TEST_F(ScriptEditorCommands, NamesPastedAndCopied)
{
    EXPECT_EQ(pasted(15847), SCRIPT);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    for (const char* n : {"first", "second", "third"}) {
        CObject3D* o = Ball();
        std::snprintf(o->Name, sizeof o->Name, "%s", n);
        World(o);
    }
    std::memset(Scene.WorldObjects[2]->Name, 'x', sizeof Scene.WorldObjects[2]->Name);
    Scene.CurrentWorldObject = 1;
    EXPECT_EQ(pasted(15847), "\"second\"" + std::string(SCRIPT));
    run(15003);
    EXPECT_EQ(clipboard(), "second");
    TOGGLE_SELECTION = 1;
    EXPECT_EQ(pasted(15847), SCRIPT);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    WorldObjectSelected[0] = WorldObjectSelected[2] = 1;
    const std::string longName(128, 'x');
    EXPECT_EQ(pasted(15847), "\"first\"\n\"" + longName + "\"\n" + SCRIPT);
    run(15003);
    EXPECT_EQ(clipboard(), "\r\nfirst\r\n" + longName);
    // Added mode: the added list's names.
    TOGGLE_SELECTION = 0;
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = 0;
    run(15003);
    EXPECT_EQ(clipboard(), "");
}

// The attribute text of the current added object: refused without added mode, without a text or
// with an empty one (nothing pasted), else pasted.
TEST_F(ScriptEditorCommands, AttributeTextPaste)
{
    Added(Ball());
    Scene.CurrentWorldObject = 0;
    EXPECT_EQ(pasted(15848), SCRIPT);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    TOGGLE_ADDED = 1;
    EXPECT_EQ(pasted(15848), SCRIPT);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    Scene.AddedObjects[0]->KeyNames = strdup("DOOR\r\nOPEN");
    EXPECT_EQ(pasted(15848), "DOOR\r\nOPEN" + std::string(SCRIPT));
    TOGGLE_SELECTION = 1;
    EXPECT_EQ(pasted(15848), SCRIPT);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
}

// The shader save writes one byte more per line feed, says where in the debug editor; a text
// too long once its line feeds are doubled is refused with a message, the file left as it was.
TEST_F(ScriptEditorCommands, ShaderSave)
{
    const std::string path = dir + "/water.shd";
    std::snprintf(filename_shader, sizeof filename_shader, "%s", path.c_str());
    ShaderEditor.setText("[DEFINES]\n\tMATRIX WVP;\n[END]\n");
    run(15853);
    EXPECT_EQ(contents(path), "[DEFINES]\r\n\tMATRIX WVP;\r\n[END]\r\n");
    EXPECT_EQ(std::string(debug), "FILE: \"" + path + "\"\r\nSaved...");
    // 16,000 lines of 16 bytes: 256,000 bytes that the line ends make 272,000.
    std::string big;
    for (int i = 0; i < 16000; i++) big += "0123456789abcde\n";
    ASSERT_TRUE(ShaderEditor.setText(big.c_str()));
    run(15853);
    EXPECT_EQ(contents(path), "[DEFINES]\r\n\tMATRIX WVP;\r\n[END]\r\n");
    EXPECT_NE(std::string(debug).find("too long"), std::string::npos) << debug;
    EXPECT_EQ(access((path + ".saving").c_str(), F_OK), -1);
    ShaderEditor.setText("");
}

// The file under the caret: pictures and movies shown, sounds played, any other name (one without
// a dot taken whole as its kind) opened as a shader file of the scene's folder.
TEST_F(ScriptEditorCommands, FileUnderTheCaret)
{
    std::snprintf(current_path, sizeof current_path, "%s", dir.c_str());
    std::ofstream(dir + "/water") << "[DEFINES]\n";
    const struct {
        const char* line;
        int col;
        int image, sound;
        const char* shader;  // the shader file opened, null: none
    } cases[] = {
        {"load(\"wall.PNG\");", 8, 1, 0, nullptr},
        {"load(\"tex/wall.j2k\");", 18, 1, 0, nullptr},  // the caret just past the name
        {"play(\"intro.movie\");", 7, -1, 0, nullptr},
        {"sound(\"step.wav\");", 9, 0, 1, nullptr},
        {"createShader(0,\"water\");", 18, 0, 0, "/water"},
        {"x = png;", 5, 1, 0, nullptr},  // the whole name is its kind
        {"   ", 1, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        ONTHEFLY_SHOW_IMAGE = ONTHEFLY_PLAY_SOUND = 0;
        filename_shader[0] = 0;
        editorText(c.line);
        TextEditor.col = c.col;
        run(58001);
        EXPECT_EQ(ONTHEFLY_SHOW_IMAGE, c.image) << c.line;
        EXPECT_EQ(ONTHEFLY_PLAY_SOUND, c.sound) << c.line;
        EXPECT_EQ(std::string(filename_shader), c.shader ? dir + c.shader : std::string()) << c.line;
    }
    EXPECT_STREQ(ONTHEFLY_SHOW_IMAGE_STR, "png");
    editorText("load(\"tex/wall.j2k\");");
    TextEditor.col = 18;
    run(58001);
    EXPECT_STREQ(ONTHEFLY_SHOW_IMAGE_STR, "tex/wall.j2k");
    editorText("sound(\"step.wav\");");
    TextEditor.col = 9;
    run(58001);
    EXPECT_STREQ(ONTHEFLY_PLAY_SOUND_STR, "step.wav");
    ONTHEFLY_SHOW_IMAGE = ONTHEFLY_PLAY_SOUND = 0;
    edscript = edshaders = 0;
}

// The comment dialog opens on the scene's comment (empty without one).
TEST_F(ScriptEditorCommands, CommentDialog)
{
    static std::string opened;
    CommentC = [](const char* t) { opened = t; };
    run(451);
    EXPECT_EQ(opened, "");
    Scene.Comment = strdup("\"Level one\" of the game");
    run(451);
    EXPECT_EQ(opened, "\"Level one\" of the game");
    std::free(Scene.Comment);
    Scene.Comment = nullptr;
}


// Every table the analysis keeps, the caret's line, column and function, the widest line and the
// pool's use, as a whole analysis of the same text gives them.
void expectWholeTables(Edit& a, Edit& b, const std::string& where)
{
    ASSERT_EQ(std::string(a.text, (size_t)a.len), std::string(b.text, (size_t)b.len)) << where;
    ASSERT_EQ(a.nblines, b.nblines) << where;
    for (int i = 0; i <= a.nblines; i++) {
        ASSERT_EQ(a.lineStart(i), b.lineStart(i)) << where << " line " << i;
        ASSERT_EQ(a.lineLen(i), b.lineLen(i)) << where << " line " << i;
        ASSERT_EQ(a.lineComment(i), b.lineComment(i)) << where << " line " << i;
        ASSERT_EQ(a.lineOff(i), b.lineOff(i)) << where << " line " << i;
    }
    ASSERT_EQ(a.nbblocks, b.nbblocks) << where;
    for (int i = 0; i < a.nbblocks; i++) {
        const EditBlock x = a.blockAt(i), y = b.blockAt(i);
        ASSERT_EQ(x.col, y.col) << where << " block " << i;
        ASSERT_EQ(x.first, y.first) << where << " block " << i;
        ASSERT_EQ(x.last, y.last) << where << " block " << i;
        ASSERT_EQ(x.depth, y.depth) << where << " block " << i;
    }
    ASSERT_EQ(a.nbfn, b.nbfn) << where;
    for (int i = 0; i < a.nbfn; i++) {
        ASSERT_STREQ(a.fnname[i], b.fnname[i]) << where << " function " << i;
        ASSERT_STREQ(a.fnparams[i], b.fnparams[i]) << where << " function " << i;
        ASSERT_EQ(a.fnLine(i), b.fnLine(i)) << where << " function " << i;
        ASSERT_EQ(a.fnLast(i), b.fnLast(i)) << where << " function " << i;
        ASSERT_EQ(a.fnsource[i], b.fnsource[i]) << where << " function " << i;
    }
    ASSERT_EQ(a.nbsections, b.nbsections) << where;
    for (int i = 0; i < a.nbsections; i++) {
        ASSERT_STREQ(a.sectionlabel[i], b.sectionlabel[i]) << where << " section " << i;
        ASSERT_EQ(a.sectionFirst(i), b.sectionFirst(i)) << where << " section " << i;
        ASSERT_EQ(a.sectionLast(i), b.sectionLast(i)) << where << " section " << i;
        ASSERT_EQ(a.sectiondepth[i], b.sectiondepth[i]) << where << " section " << i;
    }
    ASSERT_EQ(a.nbstructs, b.nbstructs) << where;
    for (int i = 0; i < a.nbstructs; i++) ASSERT_STREQ(a.structnames[i], b.structnames[i]) << where;
    ASSERT_EQ(a.nbdefines, b.nbdefines) << where;
    for (int i = 0; i < a.nbdefines; i++) ASSERT_STREQ(a.defines[i].name, b.defines[i].name) << where;
    ASSERT_EQ(a.nbclasses, b.nbclasses) << where;
    ASSERT_EQ(a.line, b.line) << where;
    ASSERT_EQ(a.col, b.col) << where;
    ASSERT_STREQ(a.curfunc, b.curfunc) << where;
    ASSERT_EQ(a.maxwidth, b.maxwidth) << where;
    ASSERT_EQ(a.poolused, b.poolused) << where;
}

// Snippet pastes, chained with no whole analysis between them, at the text's start, middle and end,
// inside a function's braces, after a block's opening line, over a selection, and undone: after
// each, every table is what a whole analysis of the same text gives. The texts: the entry points
// alone, a long script with them at its end (the pastes far from the last change), and one whose
// entries hold nested blocks, sections, a struct and a switched-off part.
TEST(ScriptEditorPasteTables, PastesAndUndosLeaveTheTablesOfAWholeAnalysis)
{
    std::string nested = "#define ON 1\nstruct Door {\n int open;\n};\nint level;\n\n#section Setup\n"
                         "void helper(int a)\n{\n    if (a) {\n        a = a + 1;\n    }\n}\n#end\n\n"
                         "void OPEN()\n{\n    helper(1);\n    {\n        level = 2;\n    }\n}\n\n"
                         "#ifdef ON\nvoid LOOP()\n{\n    /* a { comment */\n    helper(2);\n}\n#endif\n\n"
                         "void CLOSE()\n{\n    print(\"} {\");\n}\n";
    // Sections inside a section (a later "#end" ends the outer one over the closed inner ones), a
    // block left open at the end; and the same with a line that opens two blocks, which the
    // reading of a few lines alone refuses.
    std::string sections = "#section Outer\n#section First\nint a;\n#end\n#section Second\nint b;\n#end\n"
                           "int c;\nvoid OPEN()\n{\n    a = 1;\n}\n\nvoid LOOP()\n{\n    b = 2;\n}\n#end\n"
                           "void CLOSE()\n{\n}\n\nvoid tail()\n{\n    if (a) {\n";
    std::string odd = sections;
    odd.insert(odd.find("    a = 1;"), "    if (b) { {\n        c = 3;\n    } }\n");
    const std::string texts[] = {SCRIPT, BigScript(3000), nested, sections, odd};
    int count = 0;
    const Snippet* all = Snippets(count);
    std::vector<const Snippet*> several, single;
    for (int i = 0; i < count; i++) {
        int parts = 0;
        for (const char* p : all[i].pieces) parts += p != nullptr;
        (parts > 1 ? several : single).push_back(&all[i]);
    }
    ASSERT_GT(several.size(), 10u);
    ASSERT_GT(single.size(), 10u);
    // Where the caret stands before a paste (the text's start, middle, end, inside OPEN's braces,
    // right after its opening brace's line), and whether a line is selected.
    enum Where { START, MIDDLE, END, BODY, AFTER_BRACE, SELECTED };
    auto place = [](Edit& e, int where) {
        const std::string t(e.text, (size_t)e.len);
        const size_t open = t.find("OPEN()");
        const size_t brace = open == std::string::npos ? std::string::npos : t.find("{\n", open);
        e.selline1 = e.selcol1 = e.selline2 = e.selcol2 = -1;
        switch (where) {
        case START: e.postext = 0; break;
        case MIDDLE: e.postext = e.nblines > 1 ? e.lineStart(e.nblines / 2) : 0; break;
        case END: e.postext = e.len; break;
        case BODY: e.postext = brace == std::string::npos ? 0 : (int)t.find('\n', brace + 2) + 1; break;
        case AFTER_BRACE: e.postext = brace == std::string::npos ? 0 : (int)brace + 2; break;
        default:
            e.selline1 = e.selline2 = std::min(e.nblines / 3, std::max(e.nblines - 1, 0));
            e.selcol1 = 0;
            e.selcol2 = e.lineLen(e.selline1);
            e.postext = e.lineStart(e.selline1);
        }
    };
    for (size_t t = 0; t < sizeof texts / sizeof texts[0]; t++) {
        auto e = std::make_unique<Edit>();
        auto whole = std::make_unique<Edit>();
        e->setText(texts[t].c_str());
        auto check = [&](const std::string& where) {
            whole->postext = e->postext;
            whole->setText(e->text);
            expectWholeTables(*e, *whole, where);
        };
        // Every snippet of several parts, then every fourth of one part, each at the next place;
        // each third paste undone at once, and the text given back in the end.
        std::vector<const Snippet*> order = several;
        for (size_t i = 0; i < single.size(); i += 4) order.push_back(single[i]);
        std::vector<std::string> before;
        for (size_t i = 0; i < order.size(); i++) {
            const Snippet* s = order[i];
            const int where = (int)((i + t) % 6);
            const std::string at = "text " + std::to_string(t) + " snippet " + std::to_string(s->id) +
                                   " place " + std::to_string(where);
            place(*e, where);
            before.push_back(std::string(e->text, (size_t)e->len));
            e->Paste(const_cast<const char**>(s->pieces), s->title);
            check(at);
            if (HasFatalFailure()) return;
            if (i % 3 == 2) {
                e->undo();
                e->formatText();
                ASSERT_EQ(std::string(e->text, (size_t)e->len), before.back()) << at;
                before.pop_back();
                check(at + " undone");
                if (HasFatalFailure()) return;
            }
        }
        while (!before.empty()) {
            e->undo();
            e->formatText();
            ASSERT_EQ(std::string(e->text, (size_t)e->len), before.back());
            before.pop_back();
        }
        ASSERT_EQ(std::string(e->text, (size_t)e->len), texts[t]);
    }
}

}  // namespace
