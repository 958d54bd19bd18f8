// RSScript: the text toolkit the whole script compiler works with, and the owner of its work
// buffers. `Program` and `Fonction` begin with an RSScript part; the global `RSS` serves the
// editor, the model readers and the script built-ins.
//
// Conventions of the operations:
// - a double quote toggles "inside a text"; a single quote toggles "inside a character" only
//   outside double quotes; where an operation is quote-aware, backslash + double quote is a pair
//   that never toggles;
// - depth counts '(' and ')' (for some operations '[' ']' or '{' '}'), depth 0 is outside all;
// - encoded operation texts hold two-byte items 'T' + raw row byte: the poslenrs_ operations work
//   on a range (start, length) of such a text and step over the byte after each 'T'.
// Operations that return text write into one of the work buffers below and return it (valid
// until the next call using that buffer); searches return an index or -1.
#pragma once

#include <cstdint>
#include <string>

class Fonction;
class Program;
class Variable;
class VirtualTextFile;
struct OpNode;

// Capacities of the work buffers.
constexpr int RS_RESULT_SIZE = 512;
constexpr int RS_PARSE_SIZE = 1024;
constexpr int RS_BIG_SIZE = 32768;
constexpr int RS_SCRATCH_SIZE = 512;
constexpr int RS_SCRATCH_COUNT = 5;
constexpr int RS_TAB_STRINGS = 8192;  // temporary strings between two resets
constexpr int RS_TAB_STRING_SIZE = 256;
constexpr int RS_LEVELS = 16;          // nesting levels of argument-list compilation
constexpr int RS_WIDE_SIZE = 1024;
constexpr int RS_SHORT_SIZE = 512;

// Operator texts of statements, by index: "", "==", "<=", ">=", "<", ">", "++", "--", "+=",
// "-=", "*=", "/=", "=", "~".
extern const char* const sOP[14];

class RSScript {
public:
    uint8_t owner = 0;              // 1: this object allocated the buffers and frees them
    char* resultText = nullptr;     // RS_RESULT_SIZE: single-pair copies
    char* parseText = nullptr;      // RS_PARSE_SIZE: rs_str_parse_char, vector reading
    float vector[3] = {0, 0, 0};    // rs_str_get_vector / rs_str_get_pixel
    char* bigText = nullptr;        // RS_BIG_SIZE: balanced pair extractions
    char* bigText2 = nullptr;       // RS_BIG_SIZE: rs_str_return_crochets_dim2
    char* scratch[RS_SCRATCH_COUNT] = {};  // work texts of the readers and the log; tabs -> [3]
    char** tabStrings = nullptr;    // RS_TAB_STRINGS temporary strings
    int32_t nbTabStrings = 0;
    int32_t tabCapacity = 0;
    char* spareText = nullptr;      // work text of the function reader
    char* levelTexts[RS_LEVELS] = {};
    int32_t level = 0;
    char* wideText = nullptr;       // RS_WIDE_SIZE: work text of the compiler
    char* shortText = nullptr;      // RS_SHORT_SIZE: work text of the compiler
    // Scale of the angles of cos, sin and tan in the constant evaluator (1: radians; the
    // evalFloatString built-in sets pi/180 around its call).
    float unitScale = 1.0f;

    // Own table of temporary strings of a function that shares its program's buffers (the
    // program's table would be overwritten by each function's count).
    bool ownTabStrings = false;
    // Set by rs_next when a statement reached 256 characters.
    bool nextOverflow = false;
    bool nextUnclosed = false;  // after an overflow: a parenthesis of the statement never closes
    // Set by rs_scan_fornext when a header's third clause is no step it can take.
    bool forStepRefused = false;

    // An empty reader part (no buffers): Program and Fonction start so.
    RSScript() = default;
    // A reader with its own buffers (the global RSS and standalone readers).
    explicit RSScript(bool);
    ~RSScript();
    RSScript(const RSScript&) = delete;
    RSScript& operator=(const RSScript&) = delete;

    // Allocates every work buffer and marks this part as their owner.
    void AllocBuffers();
    // Frees the buffers when owned (and the temporary strings).
    void FreeBuffers();
    // Uses the work buffers of another part without owning them (the temporary strings stay
    // this part's own).
    void ShareBuffers(const RSScript& o);

    // Temporary 256-byte strings, all freed together by the four reset names.
    char* memstring();
    char* rs_str_add(const char* a, const char* b);
    void InitTabStrings();
    void ResetTabStrings();
    void FreeTabStrings();
    void RS_FreeAll();

    // Cleaning, in place.
    void rs_str_clean(char* s);
    void rs_str_clean_gui(char* s);
    void rs_str_clean2(char* s);
    void rs_str_clean21(char* s);
    void rs_str_clean00(char* s);
    void rs_str_cleat_char10(char* s);

    // Character searches.
    int rs_str_char(const char* s, char c);
    int rs_str_char_from(const char* s, int i, char c);
    int rs_str_char_count(const char* s, char c);
    int rs_str_char_gui(const char* s, char c);
    int rs_str_char_gui2(const char* s, char c);
    int rs_str_char_prths(const char* s, char c);
    int rs_str_char_prths_guil(const char* s, char c);
    int rs_str_char_prths_from(char* s, int i, char c);
    int rs_str_charprthsgui(const char* s, char c);
    int rs_str_charprthsgui_e(const char* s, char c);
    int rs_str_pos_after_char(const char* s, char c);
    int poslenrs_str_char(const char* s, int start, int len, char c);
    int poslenrs_str_charX(const char* s, int start, int len, char c);
    int poslenrs_str_chartutu(const char* s, int start, int len, char c);
    int poslenrs_str_char2(const char* s, int start, int len, char c1, char c2);
    int poslenrs_str_char_prths(const char* s, int start, int len);
    int rs_str_char_fn_left(const char* s);
    int rs_str_getpos_last_string(const char* s);
    int rs_str_return_ptr_left_char(const char* s, char c);
    int rs_str_return_ptr_left_char2(const char* s, char c);
    int rs_str_return_ptr_left_char_nostar(const char* s, char c);
    static bool TEST(char c) { return c == 'T'; }

    // Pair extraction into the work buffers; null when the pair is missing or not closed.
    char* rs_str_return_parentheses(const char* s);
    char* rs_str_parentheses_return_str(const char* s);
    char* rs_str_parentheses_return_str2(const char* s);
    char* rs_str_parentheses_return_str3(const char* s);
    int rs_str_parentheses_end_return_ptr(const char* s);
    char* rs_str_return_guillemet(const char* s);
    char* rs_str_apostrophes_return_str(const char* s);
    char* rs_str_apostrophes_return_string(const char* s);
    char* rs_str_return_char(const char* s);
    char* rs_str_return_crochets(const char* s);
    char* rs_str_return_crochets_dim2(const char* s);
    // Five of them (rs_str_parentheses_return_str2, rs_str_return_guillemet, rs_str_return_char,
    // rs_str_return_crochets, rs_str_apostrophes_return_str) into `out` of `cap` bytes: statements
    // run them on any thread, and the work buffers are the program's, which its functions share.
    static char* ParenthesesText(const char* s, char* out, int cap);
    static char* LiteralText(const char* s, char* out, int cap);
    static char* QuotedText(const char* s, char* out, int cap);
    static char* ApostrophesText(const char* s, char* out, int cap);
    static char* BracketsText(const char* s, char* out, int cap);
    char* rs_str_intervals_return_str(const char* s);
    void rs_str_interval_get(const char* s, int* bracket, int* dot);
    int rs_str_interval_get_end_ptr(const char* s, int i);
    char* rs_str_parse_char(const char* s, int* pos, char c);
    float* rs_str_get_vector(const char* s);
    float* rs_str_get_pixel(const char* s);
    char* rs_str_cut(const char* s, int pos, int n, char* dst);
    void rs_str_remove_apostrophs(const char* s, char* dst);

    // Matching.
    bool rs_str_match(const char* s, const char* p);
    int rs_i_str_match(const char* s, const char* p);
    bool rs_str_matchbasic(const char* a, const char* b, int n);
    bool rs_str_match_gui(const char* s, const char* p);
    bool rs_str_matchg(const char* s, const char* p);
    bool rs_str_matching(const char* s, const char* p);
    bool rs_str_matchbasictab(const char* a, const char* b, int n);
    bool rs_str_matchtab(const char* s, const char* p);
    bool rs_str_matchtab_gui(const char* s, const char* p);
    bool rs_str_matchbasic_approx(const char* a, const char* b, int n);
    bool rs_str_match_approx(const char* s, const char* p);
    int rs_str_matchbasic_approx_err(const char* a, const char* b, int n);
    int rs_str_match_approx_err(const char* s, const char* p);

    // Parenthesis and validity tests.
    bool rs_str_test_if_valid(const char* s);
    bool rs_str_valid(const char* s) { return rs_str_test_if_valid(s); }
    bool rs_str_parentheses(const char* s);
    bool rs_str_is_parentheses_englobant(const char* s);
    bool rs_str_is_begin(const char* s);
    bool rs_str_is_end(const char* s);
    bool rs_str_text_void(const char* s);
    bool rs_str_return_string_apostrophes(const char* s);
    static bool isnumb(const char* s);
    int BadUseFunction(const char* s);

    // Operators of statements.
    int rs_str_return_operator(const char* s);
    int rs_str_test_operateur(const char* s);
    int rs_str_return_operator_if(const char* s);
    char* rs_str_return_operator_left(const char* s);   // malloc'ed, the caller frees
    char* rs_str_return_operator_right(const char* s);  // malloc'ed
    // The length of s up to its first ';' outside quoted text, or its whole length.
    static int rs_str_statement_end(const char* s);
    char* rs_str_return_operator_left2(const char* s);  // malloc'ed
    char* rs_str_return_operator_right2(const char* s); // malloc'ed

    // Formatting.
    static void rs_str_upcase(char* s);
    static void rs_str_add_parentheses(char* s);
    static int write_int(char* buf, int pos, int v);
    char* tabs(int n);
    static char* cnv(const char* src, char* dst);

    // Statement scanning of the readers.
    bool rs_next(VirtualTextFile* file, char end, char* out, int size);
    void rs_seek_end_else(VirtualTextFile* file);
    void rs_seek_end_condition(VirtualTextFile* file);
    bool rs_single_op_following(VirtualTextFile* file);
    // Splits a for header (cleaned in place) into the loop variable, the start value, the
    // condition and the step text ("++", "--", "+=N", "-=N" with N the whole amount, or empty for
    // an empty third clause); false when it has no "v = a; c; step" form, or (forStepRefused) when
    // the third clause is not a constant step of the loop variable.
    bool rs_scan_fornext(char* text, char** var, char** start, char** cond, char** step);
    // The step text of the third clause of a for header (both cleaned) for the loop variable:
    // v++, ++v, v--, --v, v += N, v -= N, v = v + N, v = v - N and v = N + v with N a whole number
    // of at most nine digits; an empty clause gives an empty text. False for anything else.
    static bool ForStepText(const char* variable, const char* clause, std::string& step);
    static bool Definition(const char* text);
    static bool IsAFonctionDefined(const char* text);

    // Declarations (global and local) and their helpers.
    void rs_program_get_def(VirtualTextFile* file, Program* program);
    void rs_function_get_def(VirtualTextFile* file, Fonction* f);
    bool TraitementDefinitionDeParametres(Fonction* f, char* list);
    char* regetaffectation(VirtualTextFile* file, bool array);
    static bool validdefarray(const char* text);

    // User structures: the structure array prefix indexed by the named variable in the next
    // body, or null.
    char* OptimizeStruct(VirtualTextFile* file, const char* index);

    // Ranges of encoded or plain text.
    bool Parenth(const char* text, int* start, int* length);
    bool Evictprth(const char* text, int* start, int* length);
    bool ParenthQ(const char* text, int* start, int* length);
    bool EvictprthQ(const char* text, int* start, int* length);
    unsigned TraitementParenthesesOperations(const char* text, int* start, int* length);
    unsigned TraitementParenthesesOperations2(const char* text, int* start, int* length);
    bool rs_str_test_if_validPosLen(const char* text, int start, int length);

    // Constant expressions of plain text.
    int evalueexpressionsimple(const char* text, int start, int length);
    // exactDivision: a quotient as floats give it (a scalar's initial value), not by the divisor's
    // integer part (an array element's).
    float evalueexpressionsimplefloat(const char* text, int start, int length, bool exactDivision = false);
    // Constant conditions of plain text ("&&", "||", comparisons; the basic form: '&', '|', '=').
    bool evaluebooleanexpressionsimple(const char* text, int start, int length);
    bool evaluebooleanexpressionsimplebasic(const char* text, int start, int length);
    // Enclosing parentheses removed; bit 0 when some were, then one bit per operator at depth 0:
    // '+' 1, '-' 2, '*' 3, '/' 4, '<' 5, '>' 6, '=' 7, '!' 8, '&' 9, '|' 10.
    unsigned TraitementParenthesesOperations3(const char* text, int* start, int* length);

    // Character literals and call arguments of compiled code.
    void ConvertApostrophesToNumber(char* text);
    OpNode* CompileNodeParamsFonctions(Fonction* caller, Fonction* callee, char* text);
    OpNode* CompileNodeParamsFonctionsArgs(Fonction* caller, Fonction* callee, char* text);
    bool TypeCharParam(Fonction* f, const char* text);
    bool TypeStructureParam(Fonction* f, const char* text);
    // A number, or the token of an int or float variable: no text storage.
    bool TypeNumberParam(Fonction* f, const char* text);

    // Binding of call arguments to the callee's parameters (from trees, for a self-call, from
    // encoded text) and the hand-back of text parameters after the call. From trees, `records` are
    // the call's (a built-in's call site's own or a copy of them, a script function's parameters).
    void AffecteValeursParametresFonctionTree(Fonction* caller, Fonction* callee, OpNode* list, Variable* records);
    void AffecteValeursParametresFonctionTreeREC(Fonction* caller, Fonction* callee, OpNode* list);
    // `records`: the records the arguments go to (the callee's parameters when null).
    void AffecteValeursParametresFonction(Fonction* caller, Fonction* callee, const char* arguments,
                                          Variable* records = nullptr);
    void AffecteValeursParametresFonctionReturn(Fonction* caller, Fonction* callee, const char* arguments,
                                                Variable* records = nullptr);
    // Comma-separated argument text into consecutive floats or ints (at most `max` of them).
    int MethodesParametresFonction(Fonction* f, float* values, const char* arguments, int max = 16);
    int MethodesParametresFonction2(Fonction* f, int* values, const char* arguments, int max = 16);
    // The 32-bit word of the structure field named by an encoded reference, or null.
    int32_t* PointerToFIeldStructure(const char* reference, Fonction* f);

    // Encoded condition text.
    int POSOPIF(const char* text, int start, int length);
    unsigned TraitementParenthesesOperationsBooleenes(const char* text, int* start, int* length);
    char* actual(const char* text, int position, int count);
    char* binary(uint32_t value);
};

// The process-wide reader.
extern RSScript RSS;

// Receives every text the script's text-logging built-ins log; does nothing with it.
void RES(const char* text);

// Replaces each character literal ('c') outside double-quoted text by its code, in place.
void cnv_char_from_apostrophes(char* text);
// Name tests of the constant evaluator's functions, and an int's absolute value.
bool isCos(const char* text);
bool isSin(const char* text);
bool isTan(const char* text);
bool isAbs(const char* text);
bool isAtan(const char* text);
int _i_abs(int v);
// True when every character is a decimal digit (an empty text too).
bool isentier(const char* text);
// True when every character is a digit or one of "()*+-/".
bool simpleexpression(const char* text);
// True for a range that is a number: an optional leading '-', then only digits and '.'.
bool numberscan(const char* text, int start, int length);
// Number literals of a range (digits, any '-' negates; with a '.', over 10 to the decimals).
int scanint(const char* text, int start, int length);
float scanfloat(const char* text, int start, int length);
bool isfloat(const char* text, int start, int length);
bool Match2(const char* text, int position, int length, const char* pattern);

// The element index trees and field code positions of the arguments of a call that name
// structure elements or fields (made at the compile, so that runs on other threads only read them).
void PrepareArgumentElements(Fonction* caller, OpNode* list);

// After a call whose callee has text parameters: hands copied texts to the caller's empty
// variables, frees the others, and clears the parameters' texts (in `records`, the call's).
void AffecteValeursParametresFonctionTreeReturn(Fonction* caller, Fonction* callee, OpNode* list, Variable* records);
