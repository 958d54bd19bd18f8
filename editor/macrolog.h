// The macro recorder: the log of the editor's operations as lines of its macro command language
// (one line per operation, a keyword of one or more upper-case words and its arguments, separated
// by single spaces), the keyword table that turns a command ID into its line, and the log's
// cleaning of undone steps and its writing to a text file.
//
// Every writer appends through ScriptEditAppend (ADDSCRIPT_LINE of core/editorhooks.h points at
// it once the editor starts): the line is copied into a scratch string (GetMemoryStr,
// editor/messages.h; all released together by MemoryStrReset at a new scene), so the log owns no
// text. An append that cannot be kept (the log full, the scratch pool full, a line too long)
// records nothing and says so once, in words (POK_ERRORMESSAGE).
//
// Threads: the main thread, or the command worker while the main thread waits for it.
#pragma once

#include <vector>

constexpr int SCRIPT_LOG_LINES = 32768;
// The longest line the log keeps (the keyword-and-text form of ADDSCRIPT writes up to this).
constexpr int SCRIPT_LOG_LINE_MAX = 8191;

struct ScriptLog {
    char* lines[SCRIPT_LOG_LINES];  // oldest first; entry i is line i
    int cursor;                     // the line being visited by the writer
    int count;                      // the number of lines; the next goes to lines[count]
};
// The live tab's log (each tab keeps its own copy in its SceneOnglet record).
extern ScriptLog ScriptEdit_Log;

// The one append: false, with a message, when the line is not kept.
bool ScriptEditAppend(const char* text);
// Empties the log (count and cursor 0); the texts stay in the scratch pool.
void ScriptEditClear();
// Drops the last line (an undo carried out); nothing when the log is empty.
void ScriptEditDropLast();
// A command over a selection cancelled part-way keeps the objects it did: its line `head`, the
// log's last at index `at`, becomes "head I..." naming them (several lines where one would pass
// the longest the interpreter reads back), so that a replay does those alone. Nothing when none
// was done or that line is not the last; true when the line was turned.
bool ScriptEditNameObjectsDone(int at, const char* head, const std::vector<int>& done);
// A command that did something other than what its line `head`, the log's last at index `at`,
// replays: the line becomes `text`. Nothing when that line is not the last; true when turned.
bool ScriptEditTurnLast(int at, const char* head, const char* text);
// A command that did nothing drops its line `head`, the log's last at index `at`, which would
// replay something. Nothing when that line is not the last; true when dropped.
bool ScriptEditDropIfLast(int at, const char* head);

// The keyword table: 133 rows of (keyword, command ID) ended by ("SELECTED", -1). A row's index
// is the type script_log takes.
struct ScriptCommandRow {
    const char* keyword;
    int id;
};
constexpr int SCRIPT_COMMAND_ROWS = 133;
extern const ScriptCommandRow script_commands[SCRIPT_COMMAND_ROWS];
// The 92 recordable command names, ended by an empty entry; the indices are part of the language
// (the interpreter selects primitives, booleans, rotations and single-word commands by them).
constexpr int SCRIPT_STRINGS = 92;
extern const char* const script_strings[SCRIPT_STRINGS + 1];

// The first row of script_commands holding the ID (the ending row excluded); -666 when none.
int script_getId(int id);
// The index of the name in script_strings (exact comparison); -666 when absent.
int script_getIdstr(const char* name);
// 1 when the script_strings index names an undoable command (the cleaner drops it before "UNDO").
int test_undo_ok(int index);
// The line of type t (a script_commands row; -1 "SELECTED %d" with the scene's current object
// index; -2 "TOK %s" with text), with the held-key suffixes of the stepped transforms, in a
// buffer of this thread valid until its next call; not appended. Null (nothing to record) for
// another type or a line over 63 characters.
const char* script_log(int type, const char* text);
// Removes every undoable command directly followed by the line "UNDO", with that line.
void script_clean();
// Writes every line followed by CR LF, then one zero byte, to the file `name` in ExecutablePath
// (core/log.h), through a temporary file and a rename. False, with a message, when the name is
// not a plain file name or the file cannot be written (the old file then stays).
bool script_writetofile(const char* name);
// Has no effect (kept for its callers).
void optimize_script_log();

// The undo snapshot's recording (backup_undo's macro half, editor/undo.h): the line of the
// command's row when script_getId(id) is above 0.
void MacroRecordCommand(int id, int param);
