// The compile diagnostics log: one process-wide log that every script reader and compiler reports
// through. Mode 2 collects entries in `list_debug_strings` (a script compiled when the list stays
// empty), mode 1 appends two lines per message to a file, mode 0 drops everything.
//
// A host compiles with: ActiveDebug(2); SetDebugFileName(""); read and prepare; read the list;
// CleanDebug(); ActiveDebug(0). One compilation uses the log at a time; a worker compile runs with
// the log off. The mode, line and function name are atomics so that such a worker never races the
// main thread's compile on them.
#pragma once

#include <atomic>

#include "core/list.h"

extern std::atomic<int> active_mode_debug;             // 0 off, 1 file, 2 list
extern std::atomic<int> position_in_script_debug;      // messages show this value minus 1
extern std::atomic<int> position_in_script_debug_prog;
extern std::atomic<const char*> function_in_script_debug;  // not owned
extern char filename_debug[1024];
extern CList<char*> list_debug_strings;  // each text a 512-byte heap buffer owned by the list

constexpr int DEBUG_ENTRY_SIZE = 512;
// Messages a compilation keeps (list entries, or file messages); the further ones are only
// counted, and the list ends with one more entry "N more messages not shown" (no line, no comma),
// the file with one line saying that further messages are not written. A limit of the whole
// program (functions, structure types, directives, global variables, lines of a function) is said
// once a compilation (AddDebugOnce): its repeats count among the messages not shown.
constexpr int DEBUG_MAX_ENTRIES = 100;

void ActiveDebug(int mode);
void SetDebugFileName(const char* name);
void AddDebug(const char* message, const char* detail);
void AddDebug2(const char* message, const char* detail);
void AddDebug00(const char* message, const char* detail);
// AddDebug for the first message of this text in the compilation; a repeat is only counted.
void AddDebugOnce(const char* message, const char* detail);
// Every message of the compilation since the log was last emptied: those kept and those counted.
int DebugMessageCount();
void SetLineDebug(int line);
void SetLineDebugProg(int line);
void SetFnDebug(const char* name);
void CleanDebug();
// The reader placed the text of include file `name` at `count` lines from line `first` (in the
// values position_in_script_debug takes): messages about those lines name the file and its line,
// and never show its text or the names read in it (a file that does not compile as a script may
// be anything). Lines that an earlier included text holds move its end. Kept while the log is on
// (ActiveDebug starts and ends a compilation); a log that is off records nothing.
void DebugIncludedLines(int first, int count, const char* name);

// Formats into 1,024 characters (longer results are cut) and prints to standard output; returns
// the length the full formatting would have had.
int printfX(const char* format, ...) __attribute__((format(printf, 1, 2)));
