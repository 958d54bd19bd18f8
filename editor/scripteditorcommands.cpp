// The executor's cases of the script and shader editors: snippets pasted into the script editor,
// values of the scene pasted as text, names and shader declarations put on the system clipboard,
// the scene script replaced by a built-in script, the editors' cut, copy, paste and position
// history, the shader files' load, save, new file and compile, the file named under the caret
// opened, the scene reports and the comment dialog. Each runs inline on the main thread and
// records no macro line.
#include "editor/commands.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/dialogbridges.h"
#include "editor/framekeys.h"
#include "editor/globals.h"
#include "editor/init.h"
#include "editor/layout.h"
#include "editor/meshediting.h"
#include "editor/prog.h"
#include "editor/sceneload.h"
#include "editor/scenereport.h"
#include "editor/scriptcompile.h"
#include "editor/shadereditor.h"
#include "editor/shaderpane.h"
#include "editor/snippets.h"
#include "animation/keyframes.h"
#include "gui/edit.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace scripteditorcmds {

using namespace meshedit;

// The built-in snippet of the command at the caret and in the script's parts, under its title.
void snippet(int id, int)
{
    const Snippet* s = FindSnippet(id);
    if (!s) return;
    TextEditor.Paste(const_cast<const char**>(s->pieces), s->title);
}

// The built-in declaration of the command on the system clipboard, line feeds as CR LF.
void clipboardShader(int id, int)
{
    if (const ClipboardShader* c = FindClipboardShader(id)) SetClip(c->text, c->length);
}

// Three values as "%3.2f,%3.2f,%3.2f" at the caret. The buffer holds the longest float "%3.2f"
// writes (39 digits, sign, point, two decimals), three times.
void pasteValues(float a, float b, float c)
{
    char text[3 * 48 + 4];
    std::snprintf(text, sizeof text, "%3.2f,%3.2f,%3.2f", a, b, c);
    TextEditor.Paste(text);
}

// An object's name, bounded by its 128-byte field.
std::string nameOf(const CObject3D* o) { return std::string(o->Name, strnlen(o->Name, sizeof o->Name)); }

// 15705: the current object's rotation; without a valid current object nothing happens.
void pasteRotation(int, int)
{
    if (const CObject3D* o = current()) pasteValues(o->Rot.x, o->Rot.y, o->Rot.z);
}

// 15815: the selected light's colour, in light mode.
void pasteLightColour(int, int)
{
    if (!TOGGLE_AMPOULES || SelectedLight < 0 || SelectedLight >= NUMBER_OF_LIGHTS) return nothing();
    const float* c = Render.Lights[SelectedLight].Color;
    pasteValues(c[0], c[1], c[2]);
}

// 15582, 15581, 15813, 15814: the day light's colour and direction, the ambient and interior
// ambient colours.
void pasteDaylightColour(int, int) { pasteValues(Scene.DaylightColor[0], Scene.DaylightColor[1], Scene.DaylightColor[2]); }
void pasteDaylightVector(int, int)
{
    const CVector& v = Scene.DaylightPosition;
    pasteValues(v.x, v.y, v.z);
}
void pasteAmbient(int, int) { pasteValues(Scene.Ambient.r, Scene.Ambient.g, Scene.Ambient.b); }
void pasteInteriorAmbient(int, int) { pasteValues(Scene.AmbientSecond.r, Scene.AmbientSecond.g, Scene.AmbientSecond.b); }

// 15703: the view's two angles in degrees (their turn's 4096ths, whole turns dropped) and its
// distance.
void pasteCamera(int, int)
{
    constexpr float DEGREES = 0.08789062f;  // 360 / 4096
    pasteValues((float)(Scene.ViewAngleA & 4095) * DEGREES, (float)(Scene.ViewAngleB & 4095) * DEGREES, Scene.ViewDistance);
}

// 15704: the current object's position; refused with the selection on or an empty list.
void pastePosition(int, int)
{
    int n = 0;
    list(n);
    const CObject3D* o = current();
    if (TOGGLE_SELECTION || n <= 0 || !o) return nothing();
    pasteValues(o->Coo.x, o->Coo.y, o->Coo.z);
}

// 15847: the names of the selected objects, quoted, one a line; else the current object's.
void pasteNames(int, int)
{
    std::string text;
    if (TOGGLE_SELECTION) {
        eachSelected([&](int, CObject3D* o) { text += "\"" + nameOf(o) + "\"\n"; });
        if (text.empty()) return nothing();
    } else {
        const CObject3D* o = current();
        if (!o) return nothing();
        text = "\"" + nameOf(o) + "\"";
    }
    TextEditor.Paste(text.c_str());
}

// 15003: the names on the clipboard: in selection mode a line feed before each selected object's
// name, else the current object's name (empty without one).
void copyNames(int, int)
{
    std::string text;
    if (TOGGLE_SELECTION) {
        eachSelected([&](int, CObject3D* o) { text += "\n" + nameOf(o); });
    } else if (const CObject3D* o = current()) {
        text = nameOf(o);
    }
    SetClip(text.c_str(), (int)text.size());
}

// 15848: the current added object's attribute text at the caret.
void pasteAttributeText(int, int)
{
    const CObject3D* o = TOGGLE_ADDED && !TOGGLE_SELECTION && Scene.NbAddedObjects > 0 ? current() : nullptr;
    if (!o || !o->KeyNames || !o->KeyNames[0]) return nothing();
    TextEditor.Paste(o->KeyNames);
}

// 15101 to 15108, 16367, 16368, 16423: the scene script replaced by a built-in script, the editor
// emptied and refilled without its undo, then applied and compiled. Refused while the script
// plays, before anything changes (the apply would refuse to compile it then, leaving the scene with
// a script it does not run).
void builtInScript(int id, int)
{
    const BuiltInScript* s = FindBuiltInScript(id);
    if (!s) return;
    if (ANIM) return message("You cannot compile script when running.");
    if (!SetSceneScriptText(s->text)) return;
    TextEditor.zero();
    TextEditor.setText(Text_script_anim);
    TextEditor.clearUndo();
    EditScriptAnimationClose();
}

// 58000, 58002 to 58004, 16482, 16483: the script editor's declaration jump, cut, copy, paste and
// position history.
void gotoDeclaration(int, int) { TextEditor.GotoDecl(); }
void cut(int, int) { TextEditor.Cut(); }
void copy(int, int) { TextEditor.Copy(); }
void paste(int, int) { TextEditor.Paste(); }
void positionBack(int, int) { TextEditor.loadPosition(-1); }
void positionForward(int, int) { TextEditor.loadPosition(1); }

// 15852, 15854 to 15856: the shader editor's compile check, cut, copy and paste.
void shaderCompile(int, int) { FnCompile(); }
void shaderCut(int, int) { ShaderEditor.Cut(); }
void shaderCopy(int, int) { ShaderEditor.Copy(); }
void shaderPaste(int, int) { ShaderEditor.Paste(); }

// 705, 15857: a shader file chosen in the browser opened in the shader editor.
void shaderLoad(int, int)
{
    finish_loadsave = 0;
    LoadSHADERSC();
    if (WaitFileBrowser()) OpenSHADERS(filename_load);
}

// 15850: the scene folder's "shader.shd" in the shader editor.
void shaderNew(int, int) { OpenSHADERS((std::string(current_path) + "/shader.shd").c_str()); }

// 15853: the shader editor's text saved as it is (line feeds as CR LF) to its file; a text too
// long for the save buffer leaves the file untouched. The debug editor says what happened; the
// scene's files linked to the disk are read again after a save.
void shaderSave(int, int)
{
    char said[ATTENTION_SIZE];
    const bool saved = SaveShaderText(ShaderEditorText(), filename_shader, [](ZOR*, int, const char*) { return true; },
                                      said, sizeof said);
    ShaderEditorMessage(said);
    if (saved) UpdateZORFiles();
}

// The word under the script editor's caret (letters, digits, '_', '.', '/'); empty when none.
std::string caretWord()
{
    Edit& e = TextEditor;
    if (e.line < 0 || e.line >= e.nblines || e.len <= 0) return std::string();
    const int length = e.lineLen(e.line);
    int at = e.lineStart(e.line) + (e.col < length ? e.col : length);
    auto wordChar = [&](int p) {
        const unsigned char c = (unsigned char)e.text[p];
        return std::isalnum(c) || c == '_' || c == '.' || c == '/';
    };
    // The caret just past a word names it too.
    if ((at >= e.len || !wordChar(at)) && at > e.lineStart(e.line)) at--;
    if (at < 0 || at >= e.len || !wordChar(at)) return std::string();
    int a = at, b = at + 1;
    while (a > e.lineStart(e.line) && wordChar(a - 1)) a--;
    while (b < e.len && wordChar(b)) b++;
    return std::string(e.text + a, (size_t)(b - a));
}

// The kind of a file name by the text after its last '.' (the whole name without one), upper case.
std::string extensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? name : name.substr(dot + 1);
    for (char& c : ext) c = (char)std::toupper((unsigned char)c);
    return ext;
}

// 58001: the file named under the caret: a picture or a movie shown over the view, a sound
// played, anything else opened as a shader file (the scene's inside file of that name first).
void openFile(int, int)
{
    const std::string name = caretWord();
    if (name.empty()) return;
    const std::string ext = extensionOf(name);
    auto into = [&](char* dst, size_t size) { std::snprintf(dst, size, "%s", name.c_str()); };
    if (ext == "PNG" || ext == "TGA" || ext == "JP2" || ext == "J2K" || ext == "GIF") {
        into(ONTHEFLY_SHOW_IMAGE_STR, sizeof ONTHEFLY_SHOW_IMAGE_STR);
        ONTHEFLY_SHOW_IMAGE = 1;
    } else if (ext == "MOVIE") {
        into(ONTHEFLY_SHOW_IMAGE_STR, sizeof ONTHEFLY_SHOW_IMAGE_STR);
        ONTHEFLY_SHOW_IMAGE = -1;
    } else if (ext == "SND" || ext == "WAV" || ext == "OGG") {
        into(ONTHEFLY_PLAY_SOUND_STR, sizeof ONTHEFLY_PLAY_SOUND_STR);
        ONTHEFLY_PLAY_SOUND = 1;
    } else {
        GetShaderFile(name.c_str());
    }
}

// 15841, 16492: the scene's text report and the list of the files its scripts include.
void sceneReport(int, int)
{
    if (!LogScene("scene_infos.txt")) message(("The scene report could not be written: " + LastSceneReportError).c_str());
}
void includesReport(int, int)
{
    if (!LogSceneIncludes("includes_infos.txt", 0)) message("The list of the included files could not be written.");
}

// 451: the comment dialog on the scene's comment.
void comment(int, int) { CommentC(Scene.Comment ? Scene.Comment : ""); }

const CommandRow EDITOR_ROWS[] = {
    {15300, snippet, false}, {15301, snippet, false}, {15302, snippet, false}, {15304, snippet, false},
    {15305, snippet, false}, {15307, snippet, false}, {15308, snippet, false}, {15309, snippet, false},
    {15311, snippet, false}, {15312, snippet, false}, {15313, snippet, false}, {15314, snippet, false},
    {15316, snippet, false}, {15323, snippet, false}, {15326, snippet, false}, {15327, snippet, false},
    {15328, snippet, false}, {15508, snippet, false}, {15516, snippet, false}, {15665, snippet, false},
    {15667, snippet, false}, {15668, snippet, false}, {15700, snippet, false}, {15719, snippet, false},
    {15730, snippet, false}, {15731, snippet, false}, {15763, snippet, false}, {16213, snippet, false},
    {16422, snippet, false}, {16439, snippet, false}, {16440, snippet, false},
    {15728, clipboardShader, false}, {16477, clipboardShader, false},
    {15705, pasteRotation, false}, {15815, pasteLightColour, false}, {15582, pasteDaylightColour, false},
    {15847, pasteNames, false}, {15003, copyNames, false},
    {15101, builtInScript, false}, {15105, builtInScript, false}, {15107, builtInScript, false},
    {16423, builtInScript, false},
    {58000, gotoDeclaration, false}, {58002, cut, false}, {58003, copy, false}, {58004, paste, false},
    {16483, positionBack, false}, {15856, shaderPaste, false}, {705, shaderLoad, true}, {15857, shaderLoad, false},
    {15853, shaderSave, false}, {58001, openFile, false},
};

const CommandRow SNIPPET_ROWS[] = {
    {15303, snippet, false}, {15306, snippet, false}, {15310, snippet, false}, {15315, snippet, false},
    {15324, snippet, false}, {15325, snippet, false}, {15329, snippet, false}, {15330, snippet, false},
    {15505, snippet, false}, {15506, snippet, false}, {15507, snippet, false}, {15515, snippet, false},
    {15517, snippet, false}, {15518, snippet, false}, {15633, snippet, false}, {15634, snippet, false},
    {15635, snippet, false}, {15666, snippet, false}, {15701, snippet, false}, {15702, snippet, false},
    {15762, snippet, false}, {15764, snippet, false}, {15765, snippet, false}, {16036, snippet, false},
    {16083, snippet, false}, {16211, snippet, false}, {16212, snippet, false}, {16239, snippet, false},
    {16283, snippet, false}, {16284, snippet, false}, {16285, snippet, false}, {16286, snippet, false},
    {16421, snippet, false}, {16438, snippet, false}, {16441, snippet, false}, {16494, snippet, false},
    {16495, snippet, false}, {16496, snippet, false},
    {15102, builtInScript, false}, {15103, builtInScript, false}, {15104, builtInScript, false},
    {15106, builtInScript, false}, {15108, builtInScript, false}, {16367, builtInScript, false},
    {16368, builtInScript, false},
    {15581, pasteDaylightVector, false}, {15813, pasteAmbient, false}, {15814, pasteInteriorAmbient, false},
    {15703, pasteCamera, false}, {15704, pastePosition, false}, {15848, pasteAttributeText, false},
    {16817, clipboardShader, false}, {16828, clipboardShader, false}, {16762, clipboardShader, false},
    {16476, clipboardShader, false},
    {16482, positionForward, false}, {15850, shaderNew, false}, {15852, shaderCompile, false},
    {15854, shaderCut, false}, {15855, shaderCopy, false},
    {15841, sceneReport, false}, {16492, includesReport, false}, {451, comment, true},
};

}  // namespace scripteditorcmds

const CommandRow* ScriptEditorCommands(int& count) { return meshedit::rows(scripteditorcmds::EDITOR_ROWS, count); }
const CommandRow* ScriptSnippetCommands(int& count) { return meshedit::rows(scripteditorcmds::SNIPPET_ROWS, count); }
