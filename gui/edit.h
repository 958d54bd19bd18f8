// The script editor's text model: one flat text with its line table, caret, selection and scroll,
// an undo list per script slot, the history of visited positions, and what the analysis finds in
// it after every change (comment and switched-off lines, brace blocks, the script's functions,
// sections, "#define" and "#class" names, struct names, shader names), the lexical classes that
// colour it, the help list of built-in names, completion, declarations and the call graph of its
// functions. There is one instance, TextEditor; every table is a fixed block allocated when it is
// constructed but the lines' facts, so an edit allocates its undo snapshot and the facts of the
// lines it changed. Main thread.
#pragma once

#include "gui/fonte.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

struct TranslationVars;

constexpr int EDIT_TEXT_SIZE = 16777216;     // bytes of the text block, terminator included
constexpr int EDIT_MAX_LINES = 1048576;      // entries of the line table (the sentinel included)
constexpr int EDIT_LINE_SIZE = 1024;         // a line as the analysis reads it, terminator included
constexpr int EDIT_MAX_BLOCKS = 262144;
constexpr int EDIT_MAX_FUNCTIONS = 16384;
constexpr int EDIT_MAX_SECTIONS = 16384;
constexpr int EDIT_MAX_NAMES = 8192;         // struct names, "#define" and "#class" names, built-ins
constexpr int EDIT_NAME_SIZE = 128;
constexpr int EDIT_MAX_SHADERS = 1024;
constexpr int EDIT_POSITIONS = 4096;
constexpr int EDIT_SLOTS = 4;                // script slots of the main scene
constexpr int EDIT_SECONDARY = 8192;         // secondary scenes with a script
constexpr int EDIT_BLOCK_DEPTHS = 512;
constexpr int EDIT_POOL_SIZE = 8 << 20;      // names, parameters and section labels of one analysis
constexpr size_t EDIT_UNDO_BUDGET = (size_t)256 << 20;  // bytes of a slot's snapshots past its first

// Result buffers of the line getters and the word extractors: valid until the next call.
extern char line_str[EDIT_LINE_SIZE];
extern char s_keyword[EDIT_LINE_SIZE];
// Accented letters are stored as internal codes: accentin[i] stands for the Latin-1 letter
// accentout[i] (18 entries; the first match wins both ways).
extern const unsigned char* accentin;
extern const unsigned char* accentout;
constexpr int ACCENT_COUNT = 18;
// The scene script's name from its "#name " line, "..." when none.
extern char NAME_OF_THE_SCRIPT[EDIT_LINE_SIZE];
// Colour (r, g, b) of each lexical class.
extern const float syntaxcolors[15][3];
// Set by wordstr3: the word is preceded by '&'; it is followed by '.'.
extern int offset_wordstr;
extern unsigned char definewithpointaftername;
extern const char* const innerfunctions[33];  // 32 prototypes, then null
extern const char* const str_methods[26];     // each begins with a blank
extern char innerfn[32][33];

// Small text functions of the editors.
int strlen2(const char* text);
void delcar(char* text, int len, int pos);
void delcars(char* text, int len, int pos, int n);
int ed_str_char(const char* text, char c);
int str_nbchar(const char* text, char c);
int nb_char(const char* text, char c);
int nb_char(const char* text, int len, char c);
bool _str_fixed_match(const char* text, const char* pattern);
int _str_match(const char* text, const char* pattern);
void _str_clean(char* text);
bool lessy(unsigned char a, unsigned char b);
bool iss1lesss2(const char* a, const char* b);

// Word extractors: each returns s_keyword (wordstrmethod: null when refused).
char* wordstr(const char* text, int pos);
char* wordstr2(const char* text, int pos);
char* wordstr00(const char* text, int pos);
char* wordstr2b(const char* text, int pos);
char* wordstrmethod(const char* text, int pos);
char* wordstr3(const char* text, int pos);
char* wordstrstrc(const char* text, int pos);
int structure(const char* text, int pos);
// The identifier fragment that ends at the caret (null when none); wordstrXpos also gives the
// whole word around the caret and its columns.
char* wordstrX(const char* line, int ignored, int caret);
char* wordstrXpos(const char* line, int ignored, int caret, int& start, int& end);
bool str_match_start(const char* s, const char* text);
bool str_match_secondz(const char* s, const char* text);
bool str_match_second(const char* s, const char* text);

// Help list tests.
bool isafunction(const char* line);
int seek_beginI(const char* text);
int seek_endI(const char* text);
void underscore(char* dst, const char* src);
// The mouse (xMouse, yMouse) strictly inside the rectangle.
bool zonar(int x0, int y0, int x1, int y1);
bool numbonly(const char* text);
char char_upcase(char c);
bool alpha(char c);

// Call graph text utilities.
int getfns(const char* statement, char* out, int& count, int size);
char* tabul(int n);
int convertab(char* dst, const char* src);
void str_cleanz(char* text);
bool ab(const char* text, char c);

// The text clipboard of the editors: CR LF line ends out; in, CR dropped and only the editors'
// characters kept (printable ASCII but the grave accent and the tilde, tab, newline and bytes of
// 128 and above). GetClip writes at most capacity - 1 bytes and a terminator and returns the
// count; a longer clipboard text is cut.
void SetClip(const char* text, int len);
int GetClip(char* dst, int capacity);
bool matching(const char* s, const char* text, int off);
int offsetaccolade(const char* text, int pos, int len);

struct ErrorMark {
    std::string text;      // at most 2053 bytes
    int line = 0;          // 0 the first
    std::string linetext;  // the line's text when the error was recorded
    bool exact = false;    // the marker stays on its line; else it follows the line's text
    bool matched = false;  // placed by the frame's drawing already
};

struct EditBlock {
    int col, first, last, depth;
};

struct EditPosition {
    int postext, posline, col, line;
};

struct DefineRec {
    char name[EDIT_NAME_SIZE];
    char namef[EDIT_NAME_SIZE];  // name followed by "f"
    int value;
};

struct EditShader {
    char name[256];
    int owner;
};

// The tables' reading between two lines: inside a block comment, the brace depth the headers are
// read at, the depth of the brace blocks, the section depth and the function level.
struct EditReadState {
    int depth = 0, blockDepth = 0, sectionDepth = 0, level = 0;
    unsigned char inComment = 0;
    bool operator==(const EditReadState& o) const {
        return depth == o.depth && blockDepth == o.blockDepth && sectionDepth == o.sectionDepth && level == o.level &&
               inComment == o.inComment;
    }
};

// What the analysis reads from one line of the text alone (flags, brace counts, the first brace's
// column), kept per line so that a change reads again only the lines it touched; and the tables'
// reading before the line, as they were last built, so that a change whose lines leave that reading
// as it was is read alone.
struct EditLineFacts {
    int call = -1;        // the function record's offset in the store, -1 none
    int net = 0;          // '{' less '}' over the whole line, strings and comments included
    int column = -1;      // the first '{''s column
    uint16_t flags = 0;
    int16_t codeopens = 0, codecloses = 0;  // braces outside comments and strings
    int16_t section = -1;                   // the column of "#section"
    // The line is longer than the analysis reads, holds a zero byte, or opens two blocks or more.
    unsigned char odd = 0;
    EditReadState before;
};

// One byte range of an undo step: the newer text's bytes [at, at + len) were `old`.
struct EditUndoHunk {
    int at = 0, len = 0;
    std::string old;
};

// One step of an undo list: the text it gives back, as the changes from the next newer step's text
// (the editor's own text for a slot's newest step) or whole, and the caret with it. A slot's newest
// step is whole unless that slot is the one whose changes are being noted (`Edit::undolive`).
struct EditUndoStep {
    std::vector<EditUndoHunk> hunks;  // by `at`, apart
    std::string whole;
    bool isWhole = false;
    int pos = 0;
    size_t bytes = 1;  // what the step holds, counted against the budget
};

// Line tables of another script (a script slot or a secondary scene): one entry per line, offsets
// into that script's text.
struct EditScriptLines {
    const char* text = nullptr;
    std::vector<int> start, length;
    std::vector<unsigned char> comment;
    int count = 0;
};

struct HelpEntry {
    std::string text;  // the prototype, or the name for variables and constants
    std::string name;
    std::string info;  // one-line description from the tutorial page
    int kind = 0;
};

// One node of the call tree: a callee (the first child) and the next callee of the same caller.
struct fnLinks {
    const char* name = nullptr;
    fnLinks* child = nullptr;
    fnLinks* next = nullptr;
    int unique = 1;
    int source = 0;
};
void killLinks(fnLinks* node);

// The lines' facts in one block with a gap where the last change was, so that a change moves only
// the facts between it and the one before, not every later line's.
class EditFactsGap {
public:
    size_t size() const { return n; }
    EditLineFacts& operator[](size_t i) { return buf[i < gapAt ? i : i + gapLen]; }
    void clear() {
        buf.clear();
        gapAt = gapLen = n = 0;
    }
    // A line appended, the gap after it.
    void push_back(const EditLineFacts& f);
    // The gap before line p, at least `room` lines wide.
    void moveGap(size_t p, size_t room = 0);
    // Lines [at, at + removed) replaced by `fresh`.
    void replace(size_t at, size_t removed, const std::vector<EditLineFacts>& fresh);

private:
    std::vector<EditLineFacts> buf;  // the lines before the gap, the gap, the lines after it
    size_t gapAt = 0, gapLen = 0, n = 0;
};

// The tables' reading of a few lines alone, from the reading before them: what they add to the
// tables (line numbers as they stand), their flags, the reading after them and the writes they make
// to entries of earlier lines (kind, entry or depth, line).
struct EditLocalRead {
    bool followed = true;  // no line the reading alone cannot follow (a name, switch or entry line)
    EditReadState after;
    std::vector<EditReadState> states;  // before each line
    std::vector<unsigned char> comments, heads, bodies;
    std::vector<EditBlock> blocks;
    std::vector<int> openAt;             // the block opened at each depth below the depth after, -1 none
    std::vector<int> recordCall, recordLine, recordLast;  // -1 last: left open
    std::vector<int> sectionLine, sectionLast, sectionDepth;
    std::vector<int> outer;              // triples
};

// An entry index in each of the tables of blocks, function records and sections.
struct EditTableIndex {
    int block = 0, record = 0, section = 0;
};

// A table's pending move: its entries from `from` on stand for lines `by` later than stored.
struct EditEntryMove {
    int from = 0x7fffffff, by = 0;
    int at(int i) const { return i >= from ? by : 0; }
};

class Edit {
public:
    Fonte font;
    char* text = nullptr;  // EDIT_TEXT_SIZE bytes, NUL-terminated
    char* clip = nullptr;  // the last copied or pasted text
    int line = 0, col = 0;
    int selline1 = -1, selcol1 = -1, selline2 = -1, selcol2 = -1;
    int nblines = 0;
    EditScriptLines slotlines[EDIT_SLOTS];
    EditScriptLines* sndlines = nullptr;  // EDIT_SECONDARY
    int len = 0;
    float blink = 0, pulse = 0;
    int posline = 0;
    int mousesel1 = 0, mousesel2 = 0;  // the drawing's mouse selection, cleared by setText
    int margin = 0;                    // lines the drawing keeps below the caret
    unsigned char insert = 1;
    int postext = 0;
    int selstart = 0, selend = 0;
    int cliplen = 0;
    int numwidth = 0;
    float scale = 1.0f;
    int maxwidth = 0;
    int scrollh = 0;
    int nbvisible = 0;
    void (*func)() = nullptr;
    bool (*hotfunc)(const char* name, const char* text) = nullptr;
    unsigned char fieldactive = 0;
    char field[1027] = {};
    int fieldpos = 0;
    int nbblocks = 0;
    EditPosition positions[EDIT_POSITIONS] = {};
    int posindex = 0;
    const TranslationVars* vars = nullptr;
    // Undo steps per slot, newest first, each giving back the text a snapshot (backupundo) saw,
    // with its caret; the bytes held past the oldest (the slot's first step, which is always kept).
    std::list<EditUndoStep> undos[EDIT_SLOTS];
    size_t undobytes[EDIT_SLOTS] = {};
    size_t undobudget = EDIT_UNDO_BUDGET;
    int undoslot = 0;
    std::vector<ErrorMark> errors;
    int currentError = -1;    // the error chosen in the list, -1 none
    int lineOffset = 0;       // first line of a function edited alone (hot replacement)
    bool refresh = false;     // redraw help and colours on the next draw
    float flash = 0.0f;       // alpha of the grey overlay of a slot switch
    std::vector<HelpEntry> help;
    int nbhelpbuiltin = 0;
    char retvar[EDIT_LINE_SIZE] = {};
    char declword[EDIT_LINE_SIZE] = {};
    unsigned char completion = 0;  // the drawing's completion hint is shown
    unsigned char copyflag = 0;    // set by Cut and Copy
    // The right-click context of the word under the mouse: 1 a script function or "$" reference,
    // 2 a quoted media or shader file name, 0 other; negated with a selection (0 then -666),
    // -555 after a copy with nothing selected.
    int menuContext = 0;
    char menuword[EDIT_LINE_SIZE] = {};
    char curfunc[512] = {};
    char funcline[512] = {};
    const char** fnname = nullptr;
    const char** fnparams = nullptr;
    int* fnsource = nullptr;
    int nbfn = 0;
    int* sectiondepth = nullptr;
    const char** sectionlabel = nullptr;
    int nbsections = 0;
    DefineRec* defines = nullptr;
    int nbdefines = 0;
    DefineRec* classes = nullptr;
    int nbclasses = 0;
    char (*bifnames)[EDIT_NAME_SIZE] = nullptr;
    int16_t* bifnamelen = nullptr;
    int nbbif = 0;
    char (*bivnames)[EDIT_NAME_SIZE] = nullptr;
    int16_t* bivnamelen = nullptr;
    int nbbiv = 0;
    char (*structnames)[EDIT_NAME_SIZE] = nullptr;
    int nbstructs = 0;
    char scratch[EDIT_LINE_SIZE] = {};
    char helpword[EDIT_LINE_SIZE] = {};
    EditShader* shaders = nullptr;
    int nbshaders = 0;
    fnLinks* links = nullptr;
    fnLinks* linkpath[64] = {};
    int linkdepth = 1000;
    char graphword[EDIT_LINE_SIZE] = {};
    int shaderscroll = 0;
    // The texts of the other scripts: script slot k of the main scene, the script of secondary
    // scene n; null when there is none (the editor sets them).
    char* (*mainScript)(int k) = nullptr;
    char* (*secondaryScript)(int n) = nullptr;
    // Names, parameter texts and section labels of the current analysis.
    char* pool = nullptr;
    int poolused = 0;
    // The pane's drawing and input (editor/scripteditor.h): the help rows shown, their first entry
    // and the hiding by Escape, the double click and its timer, a press that began in the pane,
    // the error rows of the frame, the scroll-bar drag (-1 none) and its bar, the section menu,
    // the function handed to the hot replacement and its first line, the position restored after
    // a jump out of the call graph (-1 none), the graph's target, the Shift anchor, the help
    // rebuild, a press in the text, and the find field's last text and count.
    int helpon = 1, helpfirst = 0, helptop = 0, helpbottom = 0;
    unsigned char helpoff = 0, dblclick = 0;
    int clicktimer = 0, pressin = 0, extrarows = 0, dragoffset = -1, dragbar = 0;
    int sectionmenu = 0, menufirst = 0;
    std::string hotcode;
    int hotline = 0;
    int pendingpos[2] = {-1, 0};
    int graphline = 0, graphcol = 0, graphslot = -1, funcscroll = 0;
    int selanchor = 0;
    unsigned char helprebuild = 1;
    int textpress = 0;
    char findlast[sizeof field] = {};
    int findcount = 0;

    // The line table: line i's first byte in text and its length; entry nblines: the last byte (-1
    // when empty) and 0. lineAt(pos): the count of lines that start at or before pos.
    int lineStart(int i) const {
        return i < linegap    ? linestarts[i]
               : i < nblines ? linestarts[i + lineshift] + (i < linesplit ? splitbase : linebase)
                             : lastbyte;
    }
    int lineLen(int i) const { return i < linegap ? linelens[i] : i < nblines ? linelens[i + lineshift] : 0; }
    int lineAt(int pos) const;
    // Line i inside a block comment (1) and switched off by "#ifdef" and its kin (1); 0 for the
    // sentinel entry nblines.
    unsigned char lineComment(int i) const { return i < nblines ? linecomments[slot(i)] : 0; }
    unsigned char lineOff(int i) const { return i < nblines ? lineoffs[slot(i)] : 0; }
    // The line numbers of the tables: the brace blocks (first and last line), the functions (header
    // and last line; the line count for one left open) and the sections (first and last line).
    EditBlock blockAt(int i) const {
        EditBlock b = blocks[i];
        const int by = blockMove.at(i);
        b.first = shifted(b.first + by), b.last = shifted(b.last + by);
        return b;
    }
    int fnLine(int i) const { return shifted(fnline[i] + fnMove.at(i)); }
    int fnLast(int i) const { return fnlast[i] < 0 ? nblines : shifted(fnlast[i] + fnMove.at(i)); }
    int sectionFirst(int i) const { return shifted(sectionfirst[i] + sectionMove.at(i)); }
    int sectionLast(int i) const { return shifted(sectionlast[i] + sectionMove.at(i)); }

    Edit();
    ~Edit();
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;

    // Start-up: the built-in table, the font (when a render device exists), the inner function
    // names and the help list.
    void Init(const char* ignored, const TranslationVars* table);
    // The font made again from the fixed path /fonts/consola.ttf.
    void Reload();
    void Free();

    void setText(const char* t);
    char* getText() { return text; }
    char* getLine(int n);
    char* getsndLine(int k, int n);
    void zero();
    void setFunc(void (*f)()) { func = f; }
    void setHotFunc(bool (*f)(const char*, const char*)) { hotfunc = f; }
    // Refused (false, nothing changed) when the text would pass its block.
    bool InsertCar(int c, int mode);
    void DeleteCar(int mode);
    int selection();
    void localize();
    int localize(int line, char* out);

    // The error list of compiles and runs.
    void clearErrors();
    void addError(const char* message, int line);
    // The caret to the line's start, the view scrolled to show it.
    void gotoLine(int line);

    // Undo and positions. A snapshot (backupundo) holds only what the primitives change after it
    // (InsertCar, DeleteCar, the pastes, replaceBytes, setText): every other write to the text must
    // go through them.
    void backupundo();
    void undo();
    void clearUndo();
    // Every slot's lists emptied and slot 0 made current.
    void resetUndo();
    // The text step i (0 the newest) of slot k's list gives back.
    std::string undoText(int k, size_t i) const;
    // The bytes [from, to) replaced by bytes[0, n), noted for the analysis and the undo; no
    // analysis (formatText or the next primitive's follows). Refused (false) past the text's block.
    bool replaceBytes(int from, int to, const char* bytes, int n);
    void savePosition();
    void loadPosition(int dir);

    // Clipboard.
    void Copy();
    void Cut();
    void Paste();
    void Paste(const char* t);
    void Paste(const char** pieces);
    void Paste(const char** pieces, const char* name);

    // Analysis. formatText reads the whole text again; the editing primitives (InsertCar, DeleteCar,
    // the pastes) read again only the lines they changed, so a change made to text directly must
    // be followed by formatText before the next primitive.
    void formatText();
    // The caret moved and the text did not: only the caret's line, column, function and the scroll
    // are found again (the analysis of the pending change, or of the tables, when one is due).
    void caretMoved();
    void formatScript(int k);
    void formatScriptSecondary(int n);
    int isBEGIN(const char* line);
    int isEND(const char* line);
    char* isFUNC(const char* line);
    int Okish(const char* word);
    char* suppressP(const char* line);

    // Lexical classes.
    int def(const char* line, int pos);
    int TypeVars(const char* word);
    static void ConvertInner();
    int numinnerfn(const char* name);

    // Completion, help and declarations.
    const char* CompletionFunc(const char* prefix);
    const char* CompletionFuncParams(const char* prefix);
    void Seer();
    char* ReturnVars(const char* prefix);
    char* ReturnVarsMethods(const char* prefix);
    void GotoDecl();

    // Call graph.
    void GetFunctionsLinks(const char* name);
    void linkRec(int depth, fnLinks* node);
    void linkGetRec(int depth, const char* name, const char* c1, const char* c2, fnLinks** path, fnLinks* node);
    void linkGetRec(int depth, const char* name, const char* c1, fnLinks** path, fnLinks* node);
    void linkGetRec(int depth, const char* name, fnLinks** path, fnLinks* node);
    int nFunc(const char* name);
    void linkPrintRec(int depth, FILE* file, fnLinks* node);

    // The right-click context (the drawing calls these): the word at a text offset, the reset when
    // a drawing starts and the marks when it ends.
    int menuContextAt(int offset);
    void menuContextStart();
    void menuContextEnd();

    // One frame of the pane in width x height (editor/scripteditor.cpp): true when the editor
    // took the frame's input.
    bool draw(int width, int height, float dt, float fade);
    // The call graph view over the pane (editor/scriptgraph.cpp): the whole view in W x V; the
    // nodes of one level hanging from a parent at x, y and the selected node's callees below them
    // (1 when a node was hovered); the header and body of function `index` listed from x, y.
    void DrawRoot(float W, float V);
    int nodeRec(int depth, float x, float y, float W, float V, fnLinks* first, float right);
    void DrawFunc(int index, float x, float y, float right, float V);

private:
    void placeMarkers(int line, const std::function<void(const ErrorMark&)>& place);
    void navigate(bool command, bool& took);
    void editKeys(bool shift, bool command, bool& took);
    void indentBlock(bool outdent);
    void find(float textScale, float s);
    void openGraph();
    void leaveGraph();
    void mouseInText(float mx, float my, float lh, float right, float cw, float c1, float W1, bool& took);
    void buildFont(const char* path);
    bool makeRoom(int n);
    void insertBytes(const char* bytes, int n);
    void pasteBytes(const char* bytes, int n);
    void placePiece(const char* head, const char* piece, const char* tail);
    int findDeclaration(const char* word, int from, int to);
    const char* keep(const char* s, int n);
    void addFunction(const char* work, int line, int last, int source);
    void addFunctionRecord(const char* name, int n, const char* params, int m, int line, int last, int source);
    void indexScript(const char* t, EditScriptLines& lines, int owner);
    void pathSearch(int depth, const char* name, const char* c1, const char* c2, int form, fnLinks** path,
                    fnLinks* node);
    void buildBuiltinNames();
    // The bytes [from, to) of the text are about to be replaced by `added` bytes (by a primitive).
    void noteChange(int from, int to, int added);
    // The slot whose newest undo step is a change from the text (-1 none); that step made whole
    // from the text as it stands (before the text is replaced whole, or another slot's is noted).
    int undolive = -1;
    void undoDetach();
    void undoNote(int from, int to, int added);
    // The analysis after a change: the lines noted as changed read again when the tables hold the
    // rest (else the whole text), then the tables built from the lines' facts.
    void analyse();
    // The line table and facts brought up to the text (the changed lines or the whole text).
    void rereadLines();
    bool spliceLines();
    void splitAll();
    void buildTables();
    // The tables kept after a change whose changed lines add nothing to them (no brace, comment
    // mark, directive, header or function record, old or new): the later lines' entries moved.
    void shiftTables();
    // The caret's function text (from the header line `around`, -1 none), the sentinel entry and
    // the scroll that keeps the caret shown.
    void finishTables(int around);
    // The caret's line, column and function from the current tables, then finishTables.
    void placeCaret();

    // The line table in one block of EDIT_MAX_LINES entries: the lines before the gap (at the last
    // change) from the block's start, the later ones at its end, their starts kept less the text's
    // length (`linebase`, the length they were read at), so that a change moves only the entries
    // between it and the one before, and no later start. The per-line flags share the layout:
    // inside a block comment, switched off, a typed function header at brace depth 0, inside a
    // function's braces after the line.
    int* linestarts = nullptr;
    int* linelens = nullptr;
    unsigned char* linecomments = nullptr;
    unsigned char* lineoffs = nullptr;
    unsigned char* headers = nullptr;
    unsigned char* bodies = nullptr;
    int slot(int i) const { return i < linegap ? i : i + lineshift; }
    int linegap = 0, lineafter = 0;  // lines before and after the gap
    int lineshift = 0;               // an entry's place in the block past the gap, less its line
    int linebase = 0;
    // The later lines before `linesplit` (a change among the later lines was after them) are kept
    // less `splitbase`; the block's entries past the later lines' end (`lineend`) are free.
    int linesplit = 0, splitbase = 0, lineend = EDIT_MAX_LINES;
    void rebaseLines(int from, int to, int by);
    int lastbyte = -1;               // the sentinel entry's start
    // The gap before line p, the flags moved with the entries when asked (tables to be built again
    // from the facts rewrite them all).
    void moveLineGap(int p, bool withFlags);
    // The per-line flags of entries [from, from + n) moved to [to, to + n), all before the gap.
    void moveLineFlags(int from, int to, int n);
    EditFactsGap facts;  // one per line of the line table
    // The tables' line numbers as stored: the entries of a table from `from` on stand for lines
    // `by` later (a change of lines that added entries moved the entries after them so), then a
    // stored line from `lineShiftFrom` on stands for the line `lineShiftBy` later (a change of lines
    // that added nothing to the tables moved them so), so that a change does not rewrite every
    // later entry. settleLines writes both moves in.
    EditEntryMove blockMove, fnMove, sectionMove;
    EditBlock* blocks = nullptr;
    int* fnline = nullptr;
    int* fnlast = nullptr;
    int* sectionfirst = nullptr;
    int* sectionlast = nullptr;
    int lineShiftFrom = 0x7fffffff, lineShiftBy = 0;
    int shifted(int l) const { return l >= lineShiftFrom ? l + lineShiftBy : l; }
    void settleLines();
    // The lines' function records (name and parameter text), those of replaced lines until the
    // store is compacted; its size when it last held only the lines' records.
    std::string callstore;
    size_t callkept = 0;
    void compactCalls();
    bool analysed = false;             // the line table and facts match the text but the noted change
    int analysedLen = 0;
    int changeHead = -1, changeTail = -1;  // bytes unchanged before and after the change, -1 none
    // The tables against the line table: 0 current, 1 one change of lines that add nothing to them
    // (the old lines [shiftAt, shiftFrom) replaced by shiftAdded new ones; the widest line
    // removed and added), 2 to be built from every line's facts.
    int tablesState = 2;
    int shiftAt = 0, shiftFrom = 0, shiftAdded = 0, shiftRemovedWidth = 0, shiftAddedWidth = 0;
    // A change of lines that add to the tables (state 3): the reading before them, and the old
    // lines' reading alone (what they wrote to earlier entries, the reading after them).
    EditReadState shiftState;
    EditLocalRead shiftOld;
    // The tables built last held every entry (no table or the pool was full); the entry points'
    // sections come first; the lines the reading alone refuses (EditLineFacts::odd).
    bool tablesWhole = false, poolShort = false;
    int nbentries = 0;
    int oddLines = 0;
    void readAlone(const EditLineFacts* f, int count, int first, const EditReadState& before, EditLocalRead& out);
    // The tables brought up to a change of state 3 from the lines it added; false when the change
    // reaches further (the tables are then to be built from every line's facts).
    bool localTables();
    // The working arrays of a change's reading (spliceLines, localTables), kept from one change to
    // the next: a paste of several parts otherwise made and freed a dozen of them per part.
    std::vector<int> spliceStarts, spliceLens, localOpen;
    std::vector<EditLineFacts> spliceOld, spliceFresh, localLines;
    EditLocalRead localRead;
    std::vector<std::string> localLabels;
    std::vector<const char*> localSpare, localNames, localNewLabels;
    // The tables' entries of the lines from the old line `from` on moved by `by` lines (their later
    // entries' moves kept pending), the entries of the changed lines ([first, first + old) of each
    // table) left as they are; `depth` is the block depth after the changed lines.
    void moveEntries(int from, int by, int depth, const EditTableIndex& first, const EditTableIndex& old);
    // The tables brought up to the line table when that needs no building from every line (state
    // 2 is then left for the analysis to build).
    void keepTables();
    // The line table and the tables match the text.
    bool tablesCurrent() const;
    // The label of the section opened at line i (its word at `column`) at section depth `depth`.
    void sectionLabel(int i, int column, int depth, char* label);
    // The first offset of an entry's name ("OPEN()", "LOOP()", "CLOSE()") in the text, -1 none.
    int entryOffset(int e);
};

extern Edit TextEditor;
