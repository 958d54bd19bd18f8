// The scene script's compile from the editor: the four script slots the script options panel
// switches between (each a text, the editor's cursor and scroll values, a compiled program), the
// compile on play, from the menu and for the check command, the backup copy of every compiled
// text, the error list with the cursor on the first error, and the hot replacement of one
// function of a compiled program. Main thread.
#pragma once

#include <string>
#include <vector>

class Program;
class VirtualTextFile;

// Per slot (0 the scene's script, 1 to 3 the panel scripts): the editor's nine cursor and scroll
// values (the texts, programs and flags are animation/keyframes.h's Text_script_anim_stack,
// AnimProgCheck and init_anim_prog_check).
extern int TextEditorline[4], TextEditorcol[4], TextEditorselline1[4], TextEditorselcol1[4];
extern int TextEditorselline2[4], TextEditorselcol2[4], TextEditorpostext[4], TextEditorposline[4];
extern int TextEditorscrollh[4];
// 1 when the script text contains "setVRSingleEyeDraw" (anywhere, comments too).
extern int VR_AVAIABLE;
// "%d Variables, %d Structures and %d Functions" of the compiled script, "..." when none.
extern char SCRIPT_INFOS_MISC[256];
// 1 while the scene counts as modified since its last save (a compile marks it).
extern int SCENE_MODIFIED;
// The compiler's messages of the last compile, in the log's form "In line %d, ..." (what
// LogScriptErrors moves into the editor's error list).
extern std::vector<std::string> SCRIPT_COMPILE_MESSAGES;

void PushTextEditor(int k);
void PopTextEditor(int k);
// Compiles Text_script_anim: 0 discards the program, 1 compiles, 666 also compiles the panel
// slots. False only when the compile of Text_script_anim failed.
bool AnimScript(int mode);
// A new program compiled from text (a backup written first when text is not empty), or null
// when the compiler reported any message (kept in SCRIPT_COMPILE_MESSAGES).
Program* CompileAndVerifyErrorsScript(const char* text);
// dst := "{\n" src "\n}\n" (dst holds strlen(src) + 6 bytes).
void DupScript(char* dst, const char* src);
// The compiler's messages into the editor's error list, the cursor on the first one's line;
// the first form also shows "Errors found in script...Cannot compile !".
void LogScriptErrors();
void LogScriptErrors(int offset);
// The path of the backup of the scene's script ("<user folder>/bak/<scene file name>.backup.script.txt").
std::string ScriptBackupPath();
// The editor's text into Text_script_anim and the scene's script text; false (nothing copied,
// a message shown) when it does not fit the 2 MB buffer.
bool CopyEditorScriptText();
// The scene's script text becomes text; false (nothing changed, a message) when it does not fit
// the 2 MB buffer.
bool SetSceneScriptText(const char* text);

void EditScriptAnimation();
void EditScriptAnimationClose();
void EditScriptAnimationClose2();
void EditScriptAnimationDebug();

// The definitions a hot replacement applies to its text at most (a program holds no more).
constexpr int HOT_DEFINITIONS_MAX = 4096;
// Function `name` of the running program replaced by `text` (the function's whole text, header
// and body): the name "LOOP" stands for the loop function. False without a program or such a
// function; the function keeps its identity, so that its callers reach the new code.
bool EditScriptAnimationCloseHot(const char* name, const char* text);
// Reads and compiles text into function `index` of prog (below 0: its LOOP); with check, the text
// is compiled first into a scratch function and a text that does not compile changes nothing
// (its errors listed with the editor's line offset). False when the check failed.
bool UpdateFunction(VirtualTextFile& text, int index, Program* prog, bool check);
