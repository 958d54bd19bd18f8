/*
 * Loads shader source from disk, from a file inside the scene or from the built-in folder into
 * TextShader, and hands it to ShaderEditor through openSequence, which also resets the message
 * pane. Compiling goes the other way: compileCheck reads ShaderEditor.text, writes its answer into
 * debug and the error line into ShaderEditor, and its callers then pass debug to DebugEditor. The
 * path being edited lives in filename_shader, with its caret in filename_shader_pos, and both are
 * changed by the openers and by the name line drawn above the messages. In a frame the name line
 * runs before the source editor, so it has first claim on keys and clicks.
 */
#include "editor/shaderpane.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/dialogbridges.h"
#include "editor/editmodes.h"
#include "editor/filesbar.h"
#include "editor/framekeys.h"
#include "editor/globals.h"
#include "editor/init.h"
#include "editor/onglet.h"
#include "editor/rendu.h"
#include "editor/scripttexts.h"
#include "editor/shadereditor.h"
#include "animation/keyframes.h"
#include "effects/builtins.h"
#include "effects/texts.h"
#include "gui/edit.h"
#include "gui/fonte.h"
#include "platform/shell/events.h"
#include "platform/shell/keyboard.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "shader/vertexprogram.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

// Blink phase of the name line's caret, wrapped at 50; the caret shows during the first half,
// below 25.
float fname_cligno = 0;
// Landing buffer for loaded files, terminator included. Edits happen in ShaderEditor.text, which
// is also what gets compiled, so this block is not the current source once the user types.
static char textShaderBlock[SHD_TEXT_SIZE];
char* TextShader = textShaderBlock;
char debug[SHADER_MESSAGE_SIZE] = "";
char listshaderscript[SHADER_SCRIPT_NAMES][SHADER_SCRIPT_NAME_SIZE];
// Number of valid entries in listshaderscript, rebuilt from zero by
// GetPrevNextShaderInsideScriptAnim.
int nlistshaderscript = 0;

namespace {

// Copies s into dst when it fits with its terminator.
bool copyInto(char* dst, size_t size, const std::string& s) {
    // Equality is refused because the terminator needs a byte: a 4-byte dst takes "abc" but not
    // "abcd". On refusal dst is untouched.
    if (s.size() >= size) return false;
    std::memcpy(dst, s.c_str(), s.size() + 1);
    return true;
}

// The text is cut to the buffer's room first, since copyInto would otherwise refuse a long message
// and leave the previous one to be shown.
void tell(const std::string& text) {
    copyInto(str_Attention, sizeof str_Attention, text.substr(0, sizeof str_Attention - 1));
    DialogInfos(str_Attention);
}

// The whole file into TextShader; false (a message shown, TextShader unchanged) when it cannot be
// read or is larger than the editor holds.
bool readShader(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::string bytes;
    char block[65536];
    size_t n;
    bool tooLarge = false;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        bytes.append(block, n);
        // Tested after each block, so an oversized file is given up at most one block past the
        // limit instead of being read whole. 262143 bytes still fit, the last byte of TextShader
        // being kept for the terminator.
        if (bytes.size() > (size_t)SHD_TEXT_SIZE - 1) {
            tooLarge = true;
            break;
        }
    }
    // The stream's error flag has to be read before fclose, after which f is no longer valid.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (tooLarge) {
        tell(std::string("The shader file ") + path + " is larger than the shader editor holds (" +
             std::to_string(SHD_TEXT_SIZE - 1) + " bytes).");
        return false;
    }
    if (failed) return false;
    // A NUL inside the file would end the text there: the file is refused rather than shown cut.
    if (bytes.find('\0') != std::string::npos) {
        tell(std::string("The shader file ") + path + " is not a text.");
        return false;
    }
    std::memcpy(TextShader, bytes.data(), bytes.size());
    TextShader[bytes.size()] = 0;
    return true;
}

bool tooLong(const char* path) {
    if (std::strlen(path) < (size_t)SHADER_PATH_SIZE) return false;
    tell("The shader file's path is too long.");
    return true;
}

// Written through a temporary file and a rename.
bool writeFile(const char* path, const char* data, size_t size) {
    // The temporary file sits beside the target so that rename stays on one volume and replaces
    // the old file in one step; until then the old content is intact.
    const std::string temp = std::string(path) + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose stands first in the test so the file is closed even after a short write, and because
    // buffered bytes may fail to reach the disk only at that point.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// A scene's inside file written to the user data folder and linked to it: its name becomes the
// disk path and its time the file's, so a later change on disk is read back (UpdateZORFiles).
bool linkInsideFile(ZORFile* file, const char* name, char* path, int size) {
    // Both lengths, the scene's name field and the caller's path, are checked before the disk is
    // touched. Callers must have passed name through nameAccepted, as it is appended to the folder
    // as is.
    const std::string disk = std::string(ExecutablePath) + "/" + name;
    if (disk.size() >= sizeof file->name || !copyInto(path, (size_t)size, disk)) return false;
    if (!writeFile(path, file->data ? file->data : "", file->data ? (size_t)file->size : 0)) return false;
    // The scene's entry is renamed after the write has succeeded, so a failed write leaves it as
    // it was. The copy cannot be refused here, its length having been checked above.
    copyInto(file->name, sizeof file->name, disk);
    struct stat st;
    // A failing stat or time conversion keeps the old time text and still counts as success. The
    // text keeps the newline that asctime_r ends with.
    if (stat(path, &st) == 0) {
        time_t t = st.st_mtime;
        struct tm parts;
        char when[64];
        if (gmtime_r(&t, &parts) && asctime_r(&parts, when))
            std::snprintf(file->text, sizeof file->text, "%s", when);
    }
    return true;
}

// Names from scripts and scenes stay inside their folder.
bool nameAccepted(const char* name) {
    if (!name || !*name || name[0] == '/' || name[0] == '\\') return false;
    const std::string n = name;
    // Refuses ".." as a whole path part, with either slash: "a/../b" and ".." are refused, while
    // "a..b" and "..." pass.
    for (size_t at = 0; (at = n.find("..", at)) != std::string::npos; at += 2) {
        const bool startPart = at == 0 || n[at - 1] == '/' || n[at - 1] == '\\';
        const bool endPart = at + 2 == n.size() || n[at + 2] == '/' || n[at + 2] == '\\';
        if (startPart && endPart) return false;
    }
    return true;
}

// Common end of the ways into the editor. filename_shader must already hold the new path, since
// the name caret is put at its end. With keepText the source and its undo list stay and shaderText
// is not read, so it may be null.
void openSequence(const char* shaderText, bool keepText) {
    filename_shader_pos = (int)std::strlen(filename_shader);
    ShaderEditor.Init(&TextEditor.font);
    ShaderEditor.setFunc(FnCompile);
    if (!keepText) {
        if (!ShaderEditor.setText(shaderText)) tell("The shader does not fit in the shader editor.");
        // Without this, undo could bring the previous file's text back under the new file's name.
        ShaderEditor.clearUndo();
    }
    DebugEditor.Init(&TextEditor.font);
    DebugEditor.setFixed();
    DebugEditor.zero();
    debug[0] = 0;
    DebugEditor.setText(debug);
    ShaderEditor.scale = TextEditor.scale;
    // Carries 30% of the enlargement past 1: a scale of 2 gives 1.3. It holds until
    // DrawShaderEditor gives the editors one common scale.
    DebugEditor.scale = (TextEditor.scale - 1) * 0.3f + 1;
    ALPHA_COUNTER_SHDEDITOR = NUM_ALPHA_COUNTER_TEXTEDITOR;
}

// The first source line a driver's log names ("0:LINE(" or "0:LINE:"), 0-based; -1 none.
int loggedLine(const char* message) {
    // Tries each "0:" in turn until one is followed by a positive number and then '(' or ':'.
    // "ERROR: 0:12: syntax" gives 11; a "0:" without such a number is passed over.
    for (const char* p = std::strstr(message, "0:"); p; p = std::strstr(p + 1, "0:")) {
        char* end = nullptr;
        const long n = std::strtol(p + 2, &end, 10);
        if (end != p + 2 && (*end == '(' || *end == ':') && n > 0) return (int)n - 1;
    }
    return -1;
}

// Compiles the editor's text on the current GL context: the message into debug (empty when it
// compiles) and the error line.
void compileCheck() {
    // A throwaway vertex buffer, needed just to run SetVertexProgram on the text; it is released
    // and deleted before returning, whatever the outcome.
    CVertexBuffer* vb = new CVertexBuffer();
    vb->SetAPI(&Render);
    STRICTSHADER = true;
    // A null answer means the text compiled. Otherwise the message belongs to this function, which
    // copies it into debug, cut to its size, before freeing it.
    char* message = vb->SetVertexProgram(ShaderEditor.text);
    STRICTSHADER = false;
    if (message) {
        int line = -1;
        if (vb->Program) {
            // A line found by the program itself (0 or more) wins; the driver's log is consulted
            // when this is negative.
            line = vb->Program->error_line;
            // A program the driver refused: the log's line mapped back to the source.
            for (int p = 0; line < 0 && p < 16; p++)
                if (vb->PassVertexText[p] && !vb->PassProgram[p]) {
                    // The first pass that has generated text but no program is the one refused.
                    // The log counts lines of that generated text, so LineDebugCompileVP is needed
                    // to get back to a line of the editor's source.
                    const int logged = loggedLine(message);
                    if (logged >= 0) line = LineDebugCompileVP(ShaderEditor.text, vb->Program, logged, vb->PassVertexText[p]);
                    break;
                }
        }
        ShaderEditor.errline = line;
        std::snprintf(debug, sizeof debug, "%s", message);
        std::free(message);
    } else {
        // Success leaves text in debug too, so an empty debug is not the sign of a compile that
        // passed.
        std::snprintf(debug, sizeof debug, "%s", "No error !");
        ShaderEditor.errline = -1;
    }
    vb->Release();
    delete vb;
}

// Blocks until finish_loadsave leaves 0, handling events meanwhile so the browser can be answered.
// The caller must set it to 0 before opening the browser. A positive value means a file was
// chosen, a negative one that there is none to read.
bool waitLoadBrowser() {
    const AnswerWait waiting;
    while (finish_loadsave == 0) {
        usleep(1000);
        ReadEvents();
    }
    return finish_loadsave > 0;
}

}  // namespace

void cnvslashies(char* text) {
    for (char* p = text; p && *p; p++)
        if (*p == '\\') *p = '/';
}

void InitFileNameShader(const char* folder) {
    std::snprintf(filename_shader, sizeof filename_shader, "%s/shader.shd", folder);
    filename_shader_pos = (int)std::strlen(filename_shader);
}

// Opens path, or, when it cannot be opened, lets the user pick a starting text from the built-in
// shaders. In that second case filename_shader keeps the requested path, not the picked file's.
bool OpenSHADERS(const char* path) {
    if (!path || tooLong(path)) return false;
    std::snprintf(filename_shader, sizeof filename_shader, "%s", path);
    FILE* probe = std::fopen(path, "rb");
    if (probe) {
        std::fclose(probe);
        cnvslashies(filename_shader);
        if (!readShader(path)) return false;
    } else {
        // current_path is borrowed to point the browser at the built-in folder and is put back
        // below, whether or not a file was picked.
        const std::string kept = current_path;
        copyInto(current_path, sizeof current_path, std::string(ExecutablePath) + "/Classes/BuiltInShaders");
        // Reset before the browser opens: a value left from an earlier dialog would end the wait
        // at once.
        finish_loadsave = 0;
        LoadSHADERSC();
        bool read = waitLoadBrowser() && readShader(filename_load);
        // A cancelled browser or an unreadable choice falls back to a built-in text, so the editor
        // still opens.
        if (!read) std::snprintf(TextShader, SHD_TEXT_SIZE, "%s", script_bump_wo_added);
        copyInto(current_path, sizeof current_path, kept);
    }
    openSequence(TextShader, false);
    edscript = edshaders = 1;
    return true;
}

bool GetShaderFile(const char* name) {
    if (!nameAccepted(name)) return false;
    char path[SHADER_PATH_SIZE];
    // A file inside the scene takes precedence over one of the same name in current_path, and is
    // written to disk first so that both cases go through readShader.
    ZORFile* inside = Scene.LoadingInsideFile(name);
    if (inside) {
        if (!linkInsideFile(inside, name, path, sizeof path)) return false;
    } else if (std::snprintf(path, sizeof path, "%s/%s", current_path, name) >= (int)sizeof path) {
        return false;
    }
    if (!readShader(path)) return false;
    // Set after the read has succeeded, so a refused file leaves the current name and text in
    // place.
    std::snprintf(filename_shader, sizeof filename_shader, "%s", path);
    cnvslashies(filename_shader);
    // Has to be read before edshaders is set below, or an open script editor could no longer be
    // told apart from an open shader editor.
    const bool scriptOpen = edscript && !edshaders;
    openSequence(TextShader, false);
    if (scriptOpen) ALPHA_COUNTER_TEXTEDITOR = -NUM_ALPHA_COUNTER_TEXTEDITOR;
    edscript = edshaders = 1;
    TOGGLE_EDIT_SHADERS = ANIM ? 1 : 0;
    return true;
}

// Lists the shader names the script passes to the create calls, finds the current file among them
// and opens its neighbour. The list stays in listshaderscript afterwards, even when nothing is
// opened.
void GetPrevNextShaderInsideScriptAnim(const char* script, int direction) {
    nlistshaderscript = 0;
    if (!script) return;
    const char* slash = std::strrchr(filename_shader, '/');
    const char* back = std::strrchr(filename_shader, '\\');
    // The later separator of either kind counts: "a/b\c.shd" gives "c.shd". Without one, the whole
    // name is compared.
    const char* cut = std::max(slash, back);
    const char* current = cut ? cut + 1 : filename_shader;
    static const char* const calls[] = {"createShader", "createShaderNormal", "createShaderMorph", "createShaderTree",
                                        "createShaderQuads"};
    const char* open = nullptr;
    for (const char* p = script; *p; p++) {
        if (*p != '"') continue;
        if (!open) {
            open = p + 1;
            continue;
        }
        // A string closes: the nearest '(' before its closing quote names the call.
        const char* paren = nullptr;
        for (const char* q = p; q >= script; q--)
            if (*q == '(') {
                paren = q;
                break;
            }
        const size_t n = (size_t)(p - open);
        if (paren)
            for (const char* call : calls) {
                // The call's name must end right at the parenthesis. The length test keeps the
                // comparison from starting before the script. As none of these names ends with
                // another, a string is listed at most once.
                const size_t k = std::strlen(call);
                if ((size_t)(paren - script) < k || std::strncmp(paren - k, call, k) != 0) continue;
                // Names past the list or longer than an entry are left out, never cut.
                if (nlistshaderscript < SHADER_SCRIPT_NAMES && n < (size_t)SHADER_SCRIPT_NAME_SIZE) {
                    std::memcpy(listshaderscript[nlistshaderscript], open, n);
                    listshaderscript[nlistshaderscript][n] = 0;
                    nlistshaderscript++;
                }
            }
        open = nullptr;
    }
    const int n = nlistshaderscript;
    if (n == 0) return;
    // A current file that is not in the list leads to the first entry.
    int chosen = 0;
    for (int i = 0; i < n; i++)
        if (std::strcmp(listshaderscript[i], current) == 0) {
            // Wraps at both ends: with 3 names, next from 2 is 0, and previous from 0 is (0 + 3 -
            // 1) % 3 = 2. Adding n keeps the left side from going negative.
            chosen = direction == 1 ? (i + 1) % n : (i + n - 1) % n;
            break;
        }
    const char* name = listshaderscript[chosen];
    if (!nameAccepted(name)) return;
    char path[SHADER_PATH_SIZE];
    if (std::snprintf(path, sizeof path, "%s/%s", current_path, name) >= (int)sizeof path) return;
    if (ZORFile* inside = Scene.LoadingInsideFile(name))
        if (!linkInsideFile(inside, name, path, sizeof path)) return;
    OpenSHADERS(path);
}

// The callback openSequence gives to ShaderEditor.
void FnCompile() {
    compileCheck();
    DebugEditor.setText(debug);
}

void PreCompileShader() {
    STRICTSHADER = true;
    ShaderEditor.errline = -1;
    compileCheck();
    DebugEditor.setText(debug);
}

void InitEditShd(const char* text) { openSequence(text, false); }

// Reopens the editor on the text it already holds, undo list included.
void OpenShaderEditor() { openSequence(nullptr, true); }

bool ShaderEditorShown() { return edscript && edshaders; }

const char* ShaderEditorText() { return ShaderEditor.text; }

void ShaderEditorMessage(const char* text) {
    std::snprintf(debug, sizeof debug, "%s", text ? text : "");
    DebugEditor.setText(debug);
}

void updateShaderList() { ShaderEditor.updateShaderList(&TextEditor); }

// Returns 1 when an open editor took the action, 0 when the caller may still handle it. A paste
// that does not fit also counts as taken.
int EditorEditAction(int action) {
    // While a dialog is up (the editor's frame stopped) its fields take the keys.
    if (MainFrame == 0) return 0;
    if (edscript && edshaders) {
        EditShd& e = ShaderEditor;
        if (action == EDIT_CUT) e.Cut();
        else if (action == EDIT_COPY) e.Copy();
        else if (action == EDIT_PASTE) e.Paste();
        else if (action == EDIT_SELECT_ALL) e.selectAll();
        else return 0;
        return 1;
    }
    if (!edscript) return 0;
    Edit& e = TextEditor;
    if (action == EDIT_CUT) {
        e.Cut();
    } else if (action == EDIT_COPY) {
        e.Copy();
    } else if (action == EDIT_PASTE) {
        e.Paste();
    } else if (action == EDIT_SELECT_ALL) {
        // The selection runs from the first character to the end of the last line; an empty script
        // gives a selection from (0, 0) to (0, 0).
        const int last = e.nblines > 0 ? e.nblines - 1 : 0;
        e.selline1 = e.selcol1 = 0;
        e.selline2 = last;
        e.selcol2 = e.nblines > 0 ? e.lineLen(last) : 0;
    } else {
        return 0;
    }
    return 1;
}

// ------------------------------------------------------------------ drawing
namespace {

// Switches to the renderer's own textures for the panes. The flush comes first so that geometry
// already queued is drawn with the containers it was queued under. DrawShaderEditor pairs it with
// tabContexts.
void ownContexts() {
    Render.Flush();
    Render.SetTextureContainer(Render.OwnTextures);
    Render.SetLightmapContainer(Render.OwnLightmaps);
    Render.LightmapList = &Render.OwnLightmapList;
}

void tabContexts() {
    Render.Flush();
    // An index outside the table counts as no tab, and the renderer's own containers then stay in
    // use, as they do for a container the tab lacks.
    SceneOnglet* t = NUM_SCN_ONGLETS >= 0 && NUM_SCN_ONGLETS < SCENE_TABS ? SCN_ONGLETS[NUM_SCN_ONGLETS] : nullptr;
    if (!t) return;
    if (t->Textures) Render.SetTextureContainer(t->Textures);
    if (t->Lightmaps) Render.SetLightmapContainer(t->Lightmaps);
    if (t->LightmapList) Render.LightmapList = t->LightmapList;
}

bool nameCharacter(int c) {
    return c == ' ' || c == '_' || c == '\\' || c == '-' || c == '.' || c == '/' || (c >= '0' && c <= '9') ||
           (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// Draws the path and edits filename_shader in place while the mouse is over the line or within 20
// pixels above or below it. Keys and clicks it uses are zeroed so that the source editor, drawn
// next, does not act on them too.
void DrawFileNameShader(float x1, float y1, float x2, float y2, float alpha) {
    C3DAPIBASE& R = Render;
    Fonte& F = TextEditor.font;
    if (TabKeys[267]) {
        // Done before the caret and length are read below, because opening another shader changes
        // both. This key works wherever the mouse is.
        GetPrevNextShaderInsideScriptAnim(Text_script_anim, TabKeys[329] ? -1 : 1);
        TabKeys[267] = 0;
        KeyDown = 0;
    }
    int& p = filename_shader_pos;
    int n = (int)std::strlen(filename_shader);
    // The path can be replaced from elsewhere, so a caret out of range goes to the end.
    if (p < 0 || p > n) p = n;
    const bool over = (float)xMouse > x1 && (float)xMouse < x2 && (float)yMouse > y1 - 20 && (float)yMouse < y2 + 20;
    if (over) {
        if (TabKeys[127]) {
            if (p > 0) {
                // The count includes the terminator: in "abc" with the caret at 2, two bytes ("c"
                // and the terminator) move down by one, giving "ac".
                std::memmove(filename_shader + p - 1, filename_shader + p, n - p + 1);
                p--;
                n--;
            }
            TabKeys[127] = 0;
        }
        if (TabKeys[296]) {
            if (p < n) {
                std::memmove(filename_shader + p, filename_shader + p + 1, n - p);
                n--;
            }
            TabKeys[296] = 0;
        }
        if (TabKeys[258]) {
            p = std::max(0, p - 1);
            TabKeys[258] = 0;
        }
        if (TabKeys[259]) {
            p = std::min(n, p + 1);
            TabKeys[259] = 0;
        }
        if (KeyDown) {
            const int c = LastKeyDown;
            // Characters of a path only, within the name's room.
            if (nameCharacter(c) && n + 1 < SHADER_PATH_SIZE) {
                // The tail moves up with its terminator. The test above leaves room for it: the
                // new text takes n + 2 bytes.
                std::memmove(filename_shader + p + 1, filename_shader + p, n - p + 1);
                filename_shader[p++] = (char)c;
                n++;
            }
            // Cleared for refused characters as well, so they do not end up in the source.
            KeyDown = 0;
        }
    }
    R.SetParams(4, 5);
    R.SetParams(1, 0);
    R.SetParams(6, 1);
    R.SetTexture(1023);
    if (over)
        R.Quad(x1, y1, x2 - x1, y2 - y1, 0, 0, 1, 1, 0, 0.4f, 0.7f, 1);
    else
        R.Quad(x1, y1, x2 - x1, y2 - y1, 0, 0, 1, 1, 0, 0.3f, 0.6f, 1);
    if (F.Empty()) return;
    const float s = R.DisplayScale;
    F.SetAlpha(alpha);
    const float z = 0.5f * TextEditor.scale * s;
    fname_cligno += 4 * LEVELEDIT_TIME_DT;
    while (fname_cligno > 50) fname_cligno -= 50;
    std::string shown = std::string("FILE:") + filename_shader;
    float x = x1;
    const float h = (float)F.height;
    // Runs one step past the last character so the caret can be drawn at the end of the path.
    // Indices are those of the shown text, 5 ahead of filename_shader because of the "FILE:"
    // label.
    for (int i = 0; i <= (int)shown.size(); i++) {
        if (i == p + 5 && fname_cligno < 25) F.AffCaractere1(x - 2, y1 + 1, '|', z, 0, 1, 1);
        if (i == (int)shown.size()) break;
        const char c = shown[i];
        const float adv = c == ' ' ? s * h / 3 : (float)F.Glyph(c).width * z + F.spacing * z;
        if (Bouton[0] && i >= 4 && (float)xMouse > x && (float)xMouse < x + adv && (float)yMouse > y1 &&
            (float)yMouse < y2) {
            // A click puts the caret after the character hit: the path's first letter is i = 5 and
            // gives 1, while the label's ':' is i = 4 and gives 0, the start.
            p = i - 4;
            Bouton[0] = 0;
        }
        if (c != ' ') F.AffCaractere1(x, y1 + 1, c, z, 0, 1, 1);
        x += adv;
        if (i == 4) x += 10;
    }
    R.Flush();
    F.SetAlpha(1);
}

// Stacks three bands from the bottom up: messages (dh), name line (fh), then the source up to the
// file bar. With a window height of 1000, a font height of 20 and both scales at 1, dh is 70 and
// fh is 10: messages from 930 to 1000, name from 920 to 930, source above 920.
void DrawShaderEditor(float alpha) {
    C3DAPIBASE& R = Render;
    // Nothing to draw on, nothing to take (the frame's tests without a window).
    if (!R.DeviceObjectsCreated) {
        // Leaves before ownContexts, so there are no containers to restore on this path.
        MAINSEL = 0;
        return;
    }
    const int W = RENDERX, Hv = RENDERY;
    const int r = FORCE_DRAW_RIGHT_WINDOW ? (int)saveSIZE_RIGHT_WINDOW : 0;
    const int h = TextEditor.font.height;
    const float s = R.DisplayScale;
    const int dh = (int)((float)(7 * h / 2) * s);
    const int fh = (int)((float)h * TextEditor.scale * s * 0.5f);
    const int top = SIZE_FILEBAR_H_TMP + SIZE_FILEBAR_H_BASE;
    TOGGLE_SHOWTEXTURES = 0;
    ShaderEditor.scale = DebugEditor.scale = TextEditor.scale;
    ownContexts();
    DrawFileNameShader(0, (float)(Hv - dh - fh), (float)(W - r), (float)(Hv - dh), alpha);
    R.SetViewport(0, 0, W, Hv);
    R.QuadOffset[1] = R.LineOffset[1] = 0;
    MAINSEL = ShaderEditor.draw(0, (float)top, (float)(W - r), (float)(Hv - fh - dh), LEVELEDIT_TIME_DT, alpha) ? 1 : 0;
    // Passes on a scale changed during ShaderEditor.draw before the messages are drawn, so both
    // panes match within the frame.
    TextEditor.scale = DebugEditor.scale = ShaderEditor.scale;
    R.SetViewport(0, 0, W, Hv);
    R.QuadOffset[1] = R.LineOffset[1] = 0;
    DebugEditor.draw(0, (float)(Hv - dh), (float)(W - r), (float)Hv, LEVELEDIT_TIME_DT, alpha);
    // ShaderEditor's scale is the one that lasts: a change made by DebugEditor.draw is overwritten
    // at the next frame.
    TextEditor.scale = ShaderEditor.scale;
    tabContexts();
}

const char* ShaderOwnerLabel(int owner, int index, char* out, int size) {
    if (owner == 0)
        std::snprintf(out, size, "Main Script  (%d)", index);
    else if (owner >= 1 && owner <= 3)
        std::snprintf(out, size, "Script Option %d  (%d)", owner, index);
    else {
        // Owner 1002 names secondary scene 2. An owner from 4 to 999, or a scene that is not
        // found, gets an empty name followed by the index.
        ZOR* z = owner >= 1000 ? GetNameSecondaryScene(owner - 1000) : nullptr;
        std::snprintf(out, size, "%.400s  (%d)", z ? z->Name : "", index);
    }
    cnvslashies(out);
    return out;
}

// Writes the built-in effects as .shd files for the browser of OpenSHADERS. Returns false when the
// folder cannot be made or a write failed.
bool WriteBuiltInShaders() {
    char folder[SHADER_PATH_SIZE];
    std::snprintf(folder, sizeof folder, "%s/Classes", ExecutablePath);
    // The result is not checked here: if this folder is missing, the next mkdir fails with
    // something other than EEXIST.
    mkdir(folder, 0755);
    std::snprintf(folder, sizeof folder, "%s/Classes/BuiltInShaders", ExecutablePath);
    if (mkdir(folder, 0755) != 0 && errno != EEXIST) return false;
    bool ok = true;
    for (const BuiltinEffect& e : BUILTIN_EFFECTS) {
        if (!e.text || !*e.text || e.slot < 0 || e.slot >= EFFECT_SLOTS) continue;
        const char* slot = EFFECT_SLOT_NAMES[e.slot];
        if (!slot) continue;
        // Drops the 7 letters of the prefix, so a slot named "effect_glow" would give "glow.shd".
        if (std::strncmp(slot, "effect_", 7) == 0) slot += 7;
        const std::string file = std::string(folder) + "/" + slot + ".shd";
        const char* path = file.c_str();
        struct stat st;
        // A file already there is kept, so a user's changes to it survive later calls.
        if (stat(path, &st) == 0) continue;
        std::string crlf;
        for (const char* c = *e.text; *c; c++) {
            // Line ends are written as carriage return plus newline; setText drops the carriage
            // returns when the file is loaded.
            if (*c == '\n') crlf += '\r';
            crlf += *c;
        }
        // writeFile stands before ok so that one failure does not keep the remaining effects from
        // being written.
        ok = writeFile(path, crlf.data(), crlf.size()) && ok;
    }
    return ok;
}
