// The texture usage scan of a scene script: which texture numbers the script passes as literals
// to the texture-taking built-ins, so that the editor can free the textures nothing needs. A light
// pass over the raw text: it compiles nothing, reports nothing, skips what it cannot read.
#pragma once

#include <cstdint>

class VirtualTextFile;

constexpr int SCRIPT_TEXTURE_FLAGS = 448;  // texture slots of a scene
constexpr int FN_IN_SEARCH_ROWS = 512;
constexpr int FN_IN_SEARCH_LAST = 666;  // position of "the last argument"

// 1 for each texture number the last scan found, 0 otherwise.
extern int32_t tab_textures_used_in_script[SCRIPT_TEXTURE_FLAGS];

// One row of the search table: a built-in's name and the argument position holding its texture.
struct FnInSearch {
    char name[256];
    int32_t position;  // 0 the first argument, FN_IN_SEARCH_LAST the last
};
extern FnInSearch fn_in_search[FN_IN_SEARCH_ROWS];
extern int n_fn_in_search;

// Installs the 64 rows of the texture-taking built-ins and scans the script (wrapped in braces).
void ParseScriptForTextureUsage(const char* script);
// Clears the flags and scans a text whose first line holding '{' opens the scanned block.
void CheckScriptTextures(VirtualTextFile* file);
// Scans one function from its header, the line at the mark: the body from its opening brace to its
// closing one, wherever they stand; the cursor is left just after the closing brace.
void CheckFonctionFromFile(VirtualTextFile* file);
// Skips one structure body from the cursor; true.
bool CheckStructureFromFile(VirtualTextFile* file);
// Marks the texture number found at an argument position of an argument list.
void CheckParametres(int position, const char* arguments);
// The row named by the call in a statement, or -1.
int get_fn_in_search(const char* statement);
void init_fn_in_search();
// Appends a row (refused when the table is full); the row count.
int add_fn_in_search(const char* name, int position);
// -1 when s holds a character that is not a digit, else its value (0 for an empty text).
int CheckNumber(const char* s);
