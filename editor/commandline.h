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

// ------------------------------------------------------------------ the field
// The line being typed (at most 1,023 characters) and the caret (an index; after a paste it may
// lie beyond the end).
constexpr int COMMAND_LINE_SIZE = 1024;
extern char str_commandline[COMMAND_LINE_SIZE];
extern int str_commandline_pos;
// The 337 prototypes of the macro command language, in order, ended by a null entry: completion
// takes the first one the line begins (case told apart), the hints show the further ones.
constexpr int SCRIPT_PROTOTYPES = 337;
extern const char* const script_prototypes[SCRIPT_PROTOTYPES + 1];
// The first prototype the text begins, or null for an empty text or none.
const char* isprototype(const char* text);
// One key of the frame edited, navigated or run (nothing in the modes that own the keys). A paste
// is cut to the field's 1,023 characters; a character typed into a full line is ignored; Return
// with a full macro log runs nothing and turns the marker red.
void ManageCommandLine();
// The bar along the bottom of the view (x, y its top left, width its right edge, h its height):
// the marker, the line with its caret and completion, the hints and the eight history rows.
void DrawCommandLine(int x, int y, int width, int h);
void contextuals(const char* line, int x, int y, int width, int h);
void dotextfonducommand(int k, int x, int y, int width, int h);
// The toolbar's selection, face, face-creation and vertex buttons from their modes.
void UpdatingToolbarCOmmandTab();
