// The typed command line's running of a line: what Return does with the line typed, and
// CommandExec, which runs it through the macro interpreter (editor/scriptcommand.h). The field
// itself (typing, completion, the history rows, drawing) belongs to the panel column's code,
// which calls these. Main thread.
#pragma once

#include "core/list.h"

// 1 when the last line entered was refused or failed (the field's marker turns red).
extern int LASTISABUG;
// The lines that ran, oldest first, each cut to its first 127 characters, and the index of the
// entry Up shows next (after a line ran: that line's entry).
struct CommandLineEntry {
    char text[128];
};
extern CList<CommandLineEntry> prevcommandlines;
extern int prevcommandlines_pos;

// What Return did with a line.
enum class CommandLineResult { Ran, Refused, Failed };
// Return: the line is appended to the macro log whatever follows; it runs (CommandExec) when a
// target exists (multi-selection with the current object valid or an object selected, else a
// valid current object, of the current kind) or when it holds "ADD", "IMPORT", "LOAD", "CLOUDS",
// "SHAPE" or "STYLE"; otherwise it is refused and LASTISABUG becomes 1.
CommandLineResult CommandLineReturn(const char* line);
// Runs one line: "UNDO" undoes the newest record; any other line takes an undo snapshot (57150
// for a line holding "IMPOSTORS", 57133 for "PLUME", else 99999) and goes to script_command on the
// edited scene; a line it does not recognise sets LASTISABUG and makes no history entry; one that
// ran becomes the newest history entry, clears PGActif's style and application, and has the
// partition boxes of the added objects it made computed.
void CommandExec(const char* line);
