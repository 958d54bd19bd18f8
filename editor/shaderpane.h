// The shader editor pane: the file name bar, the shader editor and below it the read-only debug
// editor with the compiler's answer; shader files opened from disk, from the scene's inside files,
// from the built-in shaders folder or as the next or previous file named in the scene script; the
// compile check on the current GL context. The frame owns the pane's visibility (edscript,
// edshaders, editor/globals.h) and its fades. Main thread.
#pragma once

constexpr int SHADER_PATH_SIZE = 4096;     // filename_shader, terminator included
constexpr int SHADER_MESSAGE_SIZE = 32768; // debug, terminator included
constexpr int SHADER_SCRIPT_NAMES = 128;   // listshaderscript entries
constexpr int SHADER_SCRIPT_NAME_SIZE = 128;

extern float fname_cligno;
// The file read before it goes to the editor: as large as the editor's text.
extern char* TextShader;
// What the debug editor shows: a compiler message (cut to SHADER_MESSAGE_SIZE - 1 bytes),
// "No error !" or empty.
extern char debug[SHADER_MESSAGE_SIZE];
extern char listshaderscript[SHADER_SCRIPT_NAMES][SHADER_SCRIPT_NAME_SIZE];
extern int nlistshaderscript;

// The pane at an opacity; the shader editor's answer goes to MAINSEL.
void DrawShaderEditor(float alpha);
// The file name bar (F8 and Shift + F8 step through the script's shader files).
void DrawFileNameShader(float x1, float y1, float x2, float y2, float alpha);
// Opens a shader file; a missing one lets the user pick a file of the built-in shaders folder,
// and without a choice the built-in bump effect's source is opened under the given path. False
// (nothing opened, a message shown) for a path over SHADER_PATH_SIZE - 1 characters or a file
// larger than the editor holds.
bool OpenSHADERS(const char* path);
// Opens the shader file `name` of the current scene: its inside file (written to the user data
// folder and linked there) or the file of the current folder. False when it cannot be opened or
// the name is refused (absolute, or with a ".." part).
bool GetShaderFile(const char* name);
// Opens the next (direction 1) or previous shader file named in the script's shader calls.
void GetPrevNextShaderInsideScriptAnim(const char* script, int direction);
// The compile check (the shader editor's F7): the compiler's message, or "No error !", in the
// debug editor and the error line marked.
void FnCompile();
// The same check run by the frame.
void PreCompileShader();
// Opens the editors on a text.
void InitEditShd(const char* text);
// The opening sequence without touching the shader text and its undo list (F4).
void OpenShaderEditor();
void InitFileNameShader(const char* folder);
void cnvslashies(char* text);
// The pane is open, its text, and a message put in the debug editor.
bool ShaderEditorShown();
const char* ShaderEditorText();
void ShaderEditorMessage(const char* text);
// The shader editor's list of the scene's shader files, from the script editor's.
void updateShaderList();
// Which script names a shader file of the scripts' list (owner 0 the main script, 1 to 3 a script
// option, 1000 + n secondary scene n) and the entry's number, with slashes for backslashes.
const char* ShaderOwnerLabel(int owner, int index, char* out, int size);
// Writes the built-in effects' sources as ExecutablePath/Classes/BuiltInShaders/NAME.shd (each
// through a temporary file and a rename; existing files are kept). False when a file could not
// be written.
bool WriteBuiltInShaders();
// The shell's Command + X, C, V and A (ShellEditAction): cut, copy, paste and select-all of the
// open text editor, the shader editor when its pane is open, else the script editor; 0 (the key
// goes on) when neither is open or a dialog is up (MainFrame 0: its focused field takes them).
int EditorEditAction(int action);
