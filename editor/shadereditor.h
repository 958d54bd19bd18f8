// The shader editor's text model: one text of the shader language with its line table, caret, a
// two-point selection, a one-line find field, an undo list of whole-text snapshots, the editors'
// text clipboard (SetClip, GetClip of gui/edit.h), a compile callback and the lexical classes
// of the shader language that colour it and drive its completion. Two instances live for the
// program's life: ShaderEditor holds the edited shader file, DebugEditor (read-only) the
// compiler's answer. The pane, its files and the compile check are editor/shaderpane.h.
// Main thread.
#pragma once

#include <list>
#include <string>

class Fonte;
class Edit;

constexpr int SHD_TEXT_SIZE = 262144;   // bytes of the text block, terminator included
constexpr int SHD_MAX_LINES = 16384;    // entries of the line table, the sentinel included
constexpr int SHD_MAX_SHADERS = 256;    // entries of the scene's shader list
constexpr int SHD_FIELD_SIZE = 1027;
constexpr size_t SHD_UNDO_BUDGET = (size_t)64 << 20;  // bytes of snapshots kept past the oldest

// One row of the shader language's vocabulary: its class (1 functions, registers and render
// words; 2 sampling functions; 3 packing functions; 4 macro-like, declaration and section words;
// 5 types; -1 ends the table), the word and its argument hint (null when none). Row 0 is empty.
struct ShdWord {
    int cls;
    const char* word;
    const char* hint;
};
extern const ShdWord defvars[];
constexpr int SHD_VOCABULARY = 369;  // rows before the end row, row 0 included

// Colour (r, g, b) of each lexical class of shader source (0 to 9; 7 and 8 are not used).
extern const float shdcolors[10][3];

// Class (0 to 6) of the character at pos of a line of shader source.
int defshd(const char* line, int pos);
// The letters run at pos when a '.' directly precedes it (a swizzle or modifier), in s_keyword;
// else the empty string.
char* wordstrmodifiers(const char* line, int pos);
// Vocabulary class of the first row (from row 1) whose word equals word; -1 when none.
int ColorPredef(const char* word);
// The start of the operand written before the last c of s: the index just after the nearest
// ' ', '*' or '=' left of it; 0 when none precedes it or c does not occur.
int ed_str_return_ptr_left_char(const char* s, char c);

struct ShdShaderName {
    char name[256];
    int owner;  // 0 the main script, 1 to 3 the script options, 1000 + n secondary scene n
};

class EditShd {
public:
    Fonte* font = nullptr;
    char* text = nullptr;  // SHD_TEXT_SIZE bytes, NUL-terminated, no carriage return
    char* clip = nullptr;  // SHD_TEXT_SIZE bytes: the last cut, copied or pasted text
    int line = 0, col = 0;
    int selline1 = -1, selcol1 = -1;
    int selline2 = -1, selcol2 = -1;
    // Offsets into text of each line and its length without '\n'; entry nblines is the sentinel
    // (start len - 1, length 0).
    int linestart[SHD_MAX_LINES] = {};
    int linelen[SHD_MAX_LINES] = {};
    int nblines = 0;
    int len = 0;
    float blink = 0;
    int posline = 0;
    int mousesel = 0;
    int shiftsel = 0;
    unsigned char insert = 1;
    int postext = 0;
    int selstart = 0, selend = 0;
    int cliplen = 0;
    int numwidth = 0;
    int maxwidth = 0;
    int scrollx = 0;
    int nbvisible = 0;
    void (*func)() = nullptr;
    unsigned char fieldactive = 0;
    char field[SHD_FIELD_SIZE] = {};
    int fieldpos = 0;
    char compword[1024] = {};
    unsigned char fixed = 0;
    int errline = -1;
    std::list<std::string> undotext;  // oldest first
    std::list<int> undopos;
    size_t undobytes = 0;              // bytes of the snapshots past the oldest
    int dragoff = -1;
    float scale = 1.0f;
    ShdShaderName shaders[SHD_MAX_SHADERS] = {};
    int nbshaders = 0;
    int shaderscroll = 0;
    char comphint[256] = {};
    // The x of every drawn cell of the visible rows and of the cell past each row's end, for the
    // mouse (rows past SHD_HIT_ROWS or cells past SHD_HIT_CELLS are not hit).
    static constexpr int SHD_HIT_ROWS = 256, SHD_HIT_CELLS = 1024;
    float (*cellx)[SHD_HIT_CELLS + 1] = nullptr;
    int cellcount[SHD_HIT_ROWS] = {};
    float rowend[SHD_HIT_ROWS] = {};

    EditShd();
    ~EditShd();
    EditShd(const EditShd&) = delete;
    EditShd& operator=(const EditShd&) = delete;

    void Init(Fonte* f);
    void setFunc(void (*f)()) { func = f; }
    void setFixed() { fixed = 1; }
    // The shader names of the script editor's list, at most SHD_MAX_SHADERS.
    void updateShaderList(const Edit* script);

    // Refused (false, nothing changed) when the text, carriage returns dropped, passes
    // SHD_TEXT_SIZE - 1 bytes or SHD_MAX_LINES - 1 lines.
    bool setText(const char* t);
    char* getText() { return text; }
    char* getLine(int n);
    void zero();
    void formatText();
    int selection();
    // Refused (false, nothing written) when the text or the find field is full, or a line break
    // would pass the line table.
    bool InsertCar(int c, int mode);
    void DeleteCar(int mode);

    void backupundo();
    void undo();
    void clearUndo();

    void Cut();
    void Copy();
    // Refused (false) when the clipboard text does not fit; the selection is removed all the same.
    bool Paste();

    char* ReturnVars(const char* prefix);

    // One frame of drawing and input in the rectangle (x1, y1)-(x2, y2) (a part of the pane):
    // true when the editor took the frame's input.
    bool draw(float x1, float y1, float x2, float y2, float dt, float alpha);
    bool draw(float x2, float y2, float dt, float alpha) { return draw(0, 0, x2, y2, dt, alpha); }

    // The selection over the whole text (Command + A).
    void selectAll();

private:
    int newlines = 0;  // '\n' bytes of text
    int dragbar = 0;   // the scroll bar being dragged: 1 horizontal, 2 vertical
    // Tab over a selection: a tab put at (or taken from) the start of every line of the block.
    void indentBlock(bool outdent);
    bool roomFor(const char* bytes, int n) const;
    void insertBytes(int at, const char* bytes, int n);
    void removeBytes(int at, int n);
};

extern EditShd ShaderEditor;
extern EditShd DebugEditor;
