// The grouped keyword reader: description files made of named groups, each a brace block of key
// lines ("KEY = value") and named sub-groups (whose header may carry a column, "NAME:2"), with '#'
// comments. The caller describes the file with a table of `els` records and reads its own
// variables afterwards; keys the file does not give keep the caller's values.
#pragma once

#include <cstddef>
#include <cstdint>

class Program;
class VirtualTextFile;

// Record kinds of a description table.
enum : uint8_t {
    ELS_END = 0,          // end of the table
    ELS_GROUP = 1,
    ELS_TEXT = 2,         // "text": a new text into `texts`
    ELS_INT = 3,          // an int into `ints`
    ELS_GROUP_END = 6,
    ELS_SUBGROUP = 7,
    ELS_SUBGROUP_END = 8,
    ELS_PAGE_BOX = 9,     // "(x,y),(x,y)" into `areas`' page_box
    ELS_QUAD = 10,        // "(a,b,c,d)" into `quads`
    ELS_BOX = 11,         // "(a,b,c,d)" into `areas`' box
    ELS_INT_LIST = 12,    // ints separated by commas, ended by -1, into `ints`
    ELS_PROGRAM = 13,     // a script program read by ActualProgram
};

struct ElsArea {
    float box[4];
    float page_box[4];
    int32_t page_box_set;
};

struct ElsQuad {
    float v[4];
};

struct els {
    uint8_t kind;
    const char* name;
    char** texts;
    int32_t* ints;
    ElsArea* areas;
    ElsQuad* quads;
};

// Every text value the readings allocated (the caller frees them all with FreeScript).
constexpr int LIST_CHAINE_READSCRIPT = 1024;
extern char* list_chaine_readscript[LIST_CHAINE_READSCRIPT];
extern int nlist_chaine_readscript;

extern Program* ActualProgram;  // the program a program group is read into (null: skipped)
extern int32_t REMAPPAGEX, REMAPPAGEY;  // subtracted from the second point of a page box
extern float SIZE_TEXTURE;              // page boxes are divided by it
extern int32_t LONGUEUR_DE_LISTE_MAX;   // room of one column of an integer list (32)
// Columns a sub-group header may name (0 to this - 1): the targets of sub-group keys must have
// that many elements (integer lists that many times LONGUEUR_DE_LISTE_MAX). A larger column
// reads nothing.
extern int32_t READSCRIPT_COLUMNS;

void ReadScript(els* table, const char* path);
// The same on a text in memory (at most 2^31 - 3 bytes; its lines end with carriage returns).
void ReadScriptText(els* table, const char* text, size_t length);
void ReadGroup(VirtualTextFile* file, els* table, int group);
void ReadSousGroup(VirtualTextFile* file, els* table, int subgroup, int column);
void FreeScript();
