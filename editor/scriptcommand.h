// The interpreter of the editor's macro command language: one line run against a scene. Its
// callers are the replay of the macro log, the typed command line (CommandExec,
// editor/commandline.h), the panel scripts and the scene-generation built-ins, and the executor's
// fixed "ALTER" lines.
//
// A line runs in this frame: tabs, line feeds and carriage returns are removed from it in place;
// it is split into words (str_parse_space2, core/str.h: word 0 the keyword, then sub-keywords and
// arguments, every word the line does not supply empty); the target objects are marked changed
// (the selected objects in multi-selection, else the current object); then the keyword chain
// below is tried in its order, and the first family that knows the line runs it. When none does,
// word 0 is looked up in script_strings (editor/macrolog.h) and an index from 24 to 91 goes to
// the single-word commands (ScriptStringCommands, editor/objectkeywords.h). A line of MACRO_LINE_SIZE characters or more, or
// with a word over MACRO_WORD_SIZE - 1, is refused before anything changes.
//
// No keyword records a macro line, takes an undo snapshot or redraws: the callers do that.
// Main thread.
#pragma once

class ZOR;

// True when the line's keyword was recognised (a keyword whose target is missing does nothing
// and is still recognised); false otherwise, the scene unchanged but for the changed marks.
bool script_command(char* line, ZOR* scene);

// The scene the running line works on (the edited scene for every caller but the secondary-scene
// built-in); null outside script_command. Families read it rather than Scene.
extern ZOR* ScriptCommandScene;
// True while the lines of a script run (GenScriptDo): a keyword that opens a file by a path its
// line names (IMPORT3D OPEN, LOADBANK ... OPEN) checks it with ScriptPathReadable
// (scene/scriptpaths.h) first and refuses it, unread, outside the folders a script may use, as a
// link or as anything but a regular file, as the script's file built-ins do.
extern bool ScriptCommandFromScript;

// One family of keywords: true when the line is one of its keywords (it then ran it), false to
// let the chain go on. words[0..count-1] are the line's words; words[count..MACRO_WORDS-1] are
// empty texts, so a family may read any word position below MACRO_WORDS.
using KeywordFamily = bool (*)(const char* const* words, int count);
struct KeywordFamilyRow {
    const char* name;  // what the family holds, for the chain's readers
    KeywordFamily run;
};
// The chain in the order of comparison, ended by a row whose run is null. The families of object
// attributes and display, texture mapping, the two mesh-editing groups, selection and placement,
// primitives and model import come before "BOUNDCENTERSIMILI"; the transforms, selection and
// tagging, refinement, object management, mapping numbers, face tagging, banks, displacement,
// clouds, picking and face creation and scene scaling follow in that order. Each keyword family
// inserts its row at its place.
extern const KeywordFamilyRow KEYWORD_CHAIN[];
