// Generator command lines of scripts: a store of editor macro lines (the language of the typed
// command line) that a script fills and runs on the scene it works on, as panel scripts do for the
// editor's tools; the scene emptied as a new scene is, keeping the categories a script asks for.
// The script's thread, which is the main thread.
#pragma once

class Variable;

constexpr int SCRIPT_PANEL_COMMANDS = 512;      // lines in the store
constexpr int SCRIPT_PANEL_COMMAND_SIZE = 128;  // bytes a line: 127 characters at most
constexpr int SCRIPT_SPLIT_LINE_SIZE = 1024;    // bytes of the line buffer of a split text

// The store (the editor panels' own run of generated lines uses it too) and its count.
extern char script_panel_command[SCRIPT_PANEL_COMMANDS][SCRIPT_PANEL_COMMAND_SIZE];
extern int nscript_panel_commands;
// The line a split text's reading left (sc_str_parse).
extern char str_TemporaryStringbc[SCRIPT_SPLIT_LINE_SIZE];

// The next line of text from *position: null at the end of the text; otherwise tabs, line feeds
// and blanks are skipped, the characters up to the next line feed (or the end) are copied into
// str_TemporaryStringbc and *position moves past them and the line feed. A line of 1,024
// characters or more is not copied: *overlong is set and the buffer emptied.
char* sc_str_parse(const char* text, int* position, bool* overlong);

// GenScriptClean(): the store emptied, the generation style and placement mode 0; 0.
int script_panel_genscriptclean(Variable* a);
// GenScriptAdd(char *op): a text without line feed is stored whole (even empty); otherwise each
// of its non-empty lines without its leading blanks, tabs and line feeds. A line past 127
// characters ("Generator line too long.") or past the 512 of the store ("Too many generator
// lines.") is refused with -1 (the lines before it stay stored); else 0.
int script_panel_genscriptaddop(Variable* a);
// GenScriptDo(): each stored line run by the macro interpreter on the scene the script works on
// (with a secondary scene's lights in the render device meanwhile); the partition boxes of the
// added objects the lines made computed; the style and placement mode 0 and the frame time 1. The
// lines stay stored. Without an editor (SCRIPT_COMMAND null) each line is logged and skipped. A
// line whose model file the file built-ins' guard refuses raises "Access denied: PATH." and ends
// the run of the lines (those before it ran). 0.
int script_panel_genscriptdo2(Variable* a);
// SceneClean(int wo,int woadd,int veg,int textures,int light): the scene the script works on
// emptied of each category whose argument is 0 (world objects, added objects, plants, textures,
// lights), the undo history, the macro log, the file name and the lightmaps reset, the replicate
// object freed, texture slot 0 the white 128 x 128 square; 0.
int script_sceneclean(Variable* a);
