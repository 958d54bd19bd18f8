// Text toolkit shared by the readers of the system's small languages (shader language, scripts,
// command line, attribute text).
//
// Functions that produce text return a pointer into one of a few buffers, valid until the next call
// that uses the same buffer. The buffers are per thread: each thread that parses gets its own, so
// the loaders and compilers that run on worker threads do not overwrite each other's results.
// Cursor parsers take the text and an int cursor, return the next field (at most 256 characters)
// and advance the cursor; they return null at the end of the text.
#pragma once

class CVector4;
class CMatrix;

// Result buffers (see each function for which one it uses).
extern thread_local char str_TemporaryString[1024];
extern thread_local char str_TemporaryString2[1024];
extern thread_local char str_TemporaryStringprt[1024];
extern thread_local char str_TemporaryStringb[1024];
extern thread_local char str_sname[4096];
extern thread_local CVector4 temp_vector;
extern thread_local CMatrix temp_mat;

// Line counter advanced by str_parse_rl; its users reset it.
extern thread_local int VPLINEINSCRIPT;

// Pools of 64-character work strings taken by newString/newString2; callers reset the counts.
extern thread_local char strings[1024][64];
extern thread_local int nstrings;
extern thread_local char strings2[1024][64];
extern thread_local int nstrings2;

// Formatting. The text is complete before it is copied, so dst may also be an argument.
// _sprintf is limited to 1,023 characters and _sprintf2 to 65,535: longer results are truncated.
int _sprintf(char* dst, const char* format, ...) __attribute__((format(printf, 2, 3)));
int _sprintf2(char* dst, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Tests.
int str_int(const char* s);
int chiffre(char c);
int numb(const char* s);
int str_simple(const char* s);
int str_valid(const char* s);
int str_parentheses(const char* s);

// In-place edits.
void str_upcase(char* s);
void str_clean(char* s);
void str_clean2(char* s);

// Searches.
int str_char(const char* s, char c);
int str_char_count(const char* s, char c);
int str_char_prt(const char* s, char c);
int str_last_char(const char* s, char c);

// Prefix and substring matching: 1 for a match, else 0 (ii_str_cmp_match: index, 0 when absent).
int str_fixed_match(const char* s, const char* p);
int str_match00(const char* s, const char* p);
int str_strcmp_match(const char* s, const char* p);
int str_mm(const char* s, const char* p);
int str_match0(const char* s, const char* name);
int str_match(const char* s, const char* p);
int str_cmp_match(const char* s, const char* p);
int ii_str_cmp_match(const char* s, const char* p);

// Cursor parsers.
char* str_parse(const char* s, int* pos);
char* str_parse_char(const char* s, int* pos, char sep);
char* str_parse_char2(const char* s, int* pos, char sep);
char* str_parse_char_prt(const char* s, int* pos, char sep);
char* str_parse_char_prths(const char* s, int* pos, char sep);
// The word split of the editor's macro language: the words of the line, separated by single
// spaces that are not inside parentheses (a parenthesised group with spaces stays one word), into
// words[0], words[1]... (the caller provides MACRO_WORDS buffers of MACRO_WORD_SIZE bytes). A line
// without a space is one word (an empty line one empty word); two spaces in a row or a leading
// space give an empty word, a single space at the end adds nothing; splitting stops after
// MACRO_WORDS words. Returns the number of words filled, or -1 for a line of MACRO_LINE_SIZE
// characters or more or a word of more than MACRO_WORD_SIZE - 1 (the words then hold nothing
// the caller may use).
constexpr int MACRO_WORDS = 4096, MACRO_WORD_SIZE = 128, MACRO_LINE_SIZE = 4096;
int str_parse_space2(const char* line, char** words);
char* str_parse_virg(const char* s, int* pos);
char* str_parse_virg2(const char* s, int* pos);
char* str_parse_virgkeep(const char* s, int* pos);
char* str_parse_rl(const char* s, int* pos);
char* str_parse_rln2(const char* s, int* pos);
// The integers of a list separated by blanks (tab, line feed, carriage return, space) into
// out[0], out[1]...: each token is read with "%d" (its first 31 characters); a token that is not
// a number, and the empty token after trailing blanks, leave their element unchanged but count.
// At most max elements are written; returns the number of tokens counted, never above max (an
// empty text gives 0).
int str_parse_number_list(const char* text, int* out, int max);

// Extraction into str_sname (at most 4,095 characters).
char* str_return_parentheses(const char* s);
char* str_return_crochets(const char* s);
char* str_apostrophes(const char* s);
char* str_cut(const char* src, int start, int n, char* dst);

// Numbers.
int str_get_color(const char* s, float* r, float* g, float* b);
CVector4& str_get_vector(const char* s);
CMatrix& str_get_matrix(const char* s);

// Shader operands and work strings.
void str_translate_format(const char* operand, char* out, int* offset);
char* newString();
char* newString2();
