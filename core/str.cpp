/*
 * Text helpers for scripts and shader operands: character tests, in-place edits, searches, cursor
 * parsers, bracket extraction and number reading. The parsers take a position from the caller,
 * return one field and move the position past the separator; null means the end or a refused
 * field. Their results, like those of the extraction functions, live in thread_local buffers, so a
 * result lasts until the next call on that thread that writes the same buffer. The work strings at
 * the end come from two fixed pools.
 */
#include "core/str.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/matrix.h"
#include "core/vector.h"

// This buffer is shared by str_parse_char, str_parse_char_prths, str_parse_virg,
// str_parse_virgkeep and both line parsers. A loop nested in another one needs a parser with its
// own buffer, such as str_parse_char2 or str_parse_virg2, or the outer field is overwritten.
thread_local char str_TemporaryString[1024];
thread_local char str_TemporaryString2[1024];
thread_local char str_TemporaryStringprt[1024];
thread_local char str_TemporaryStringb[1024];
thread_local char str_sname[4096];
thread_local CVector4 temp_vector;
thread_local CMatrix temp_mat;
thread_local int VPLINEINSCRIPT = 0;
thread_local char strings[1024][64];
thread_local int nstrings = 0;
thread_local char strings2[1024][64];
thread_local int nstrings2 = 0;

// Longest field a cursor parser returns; longer fields are refused.
static const int FIELD_MAX = 256;
static const int SNAME_MAX = (int)sizeof(str_sname) - 1;

// The text is formatted into a local buffer first, so dst may itself be one of the arguments.
// Output is cut at 1023 characters and the returned length is that of the cut text.
int _sprintf(char* dst, const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    int n = (int)strlen(buf);
    memcpy(dst, buf, n + 1);
    return n;
}

// Works as _sprintf does, for text of up to 65535 characters; the buffer is on the heap because of
// its size.
int _sprintf2(char* dst, const char* format, ...) {
    std::vector<char> buf(65536);
    va_list args;
    va_start(args, format);
    vsnprintf(buf.data(), buf.size(), format, args);
    va_end(args);
    int n = (int)strlen(buf.data());
    memcpy(dst, buf.data(), n + 1);
    return n;
}

// ---------------------------------------------------------------------------------------------
// Tests

int str_int(const char* s) {
    // An empty string passes and a sign fails: "12" gives 1, "-12" gives 0.
    for (; *s; s++)
        if (*s < '0' || *s > '9') return 0;
    return 1;
}

int chiffre(char c) { return c == '.' || (c >= '0' && c <= '9'); }

// Tests the characters, not the grammar: "1.5f", "1-2" and the empty string pass, "f" and "1e5"
// fail.
int numb(const char* s) {
    if (!s) return 0;
    for (int i = 0; s[i]; i++) {
        char c = s[i];
        if (c == 'f') {
            // A single trailing 'f' after at least one character ("1.5f").
            if (i == 0 || s[i + 1] != 0) return 0;
        } else if (c != '-' && !chiffre(c)) {
            return 0;
        }
    }
    return 1;
}

// Free of the operator characters that make an expression compound.
static int str_single(const char* s) {
    for (; *s; s++)
        if (strchr("+-*/|(^", *s)) return 0;
    return 1;
}

// A leading minus, or a leading "1-", does not make an operand compound: "-a" and "1-a" are
// simple, "a-b" and "1-a*b" are not.
int str_simple(const char* s) {
    if (!s) return 1;
    if (numb(s)) return 1;
    if (s[0] == '-') return numb(s + 1) || str_single(s + 1);
    if (s[0] == '1' && s[1] == '-') return str_single(s + 2);
    return str_single(s);
}

// Compares only the totals of each bracket kind, not their order or nesting: "(a" fails, ")("
// passes.
int str_valid(const char* s) {
    if (!s || !*s) return 0;
    int p = 0, b = 0;
    for (; *s; s++) {
        if (*s == '(') p++;
        else if (*s == ')') p--;
        else if (*s == '[') b++;
        else if (*s == ']') b--;
    }
    return p == 0 && b == 0;
}

// Tells whether the first parenthesis closes on the last character. "(a(b))" gives 1; "(a)(b)"
// gives 0, because the depth is back to 0 at index 2 with text still following.
int str_parentheses(const char* s) {
    if (!s || s[0] != '(') return 0;
    int depth = 0;
    for (int i = 0; s[i]; i++) {
        if (s[i] == '(') depth++;
        else if (s[i] == ')') depth--;
        if (depth == 0) return s[i + 1] == 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// In-place edits

void str_upcase(char* s) {
    for (; *s; s++)
        if (*s >= 'a' && *s <= 'z') *s = (char)(*s - 'a' + 'A');
}

// The write pointer never passes the read pointer, so the string can be compacted in place.
static void str_remove(char* s, const char* drop) {
    char* d = s;
    for (; *s; s++)
        if (!strchr(drop, *s)) *d++ = *s;
    *d = 0;
}

void str_clean(char* s) { str_remove(s, " \t\n\r"); }

void str_clean2(char* s) { str_remove(s, "\t\n\r"); }

// ---------------------------------------------------------------------------------------------
// Searches

int str_char(const char* s, char c) {
    for (int i = 0; s[i]; i++)
        if (s[i] == c) return i;
    return -1;
}

int str_char_count(const char* s, char c) {
    int n = 0;
    for (; *s; s++)
        if (*s == c) n++;
    return n;
}

// The depth changes before the comparison, so a ')' that returns to depth 0 can be found but its
// '(' cannot. In "f(a,b),c" the search for ',' gives 6, not 3.
int str_char_prt(const char* s, char c) {
    int depth = 0;
    for (int i = 0; s[i]; i++) {
        if (s[i] == '(') depth++;
        else if (s[i] == ')') depth--;
        if (s[i] == c && depth == 0) return i;
    }
    return -1;
}

// The test of c comes first because strchr also matches the terminating zero.
static int swizzle(char c) { return c && strchr("abgrwxyz", c) != nullptr; }

// First index at or after start that holds c.
static int find_from(const char* s, int len, int start, char c) {
    for (int i = start; i < len; i++)
        if (s[i] == c) return i;
    return -1;
}

// First index from `from` on where s holds c at square-bracket depth 0 (depth counted from the
// first character and updated before the comparison).
static int bracket_search(const char* s, int from, char c) {
    int depth = 0;
    for (int i = 0; s[i]; i++) {
        if (s[i] == '[') depth++;
        else if (s[i] == ']') depth--;
        if (i >= from && s[i] == c && depth == 0) return i;
    }
    return -1;
}

static int general_rule(const char* s, char c) {
    if (!s[0]) return -1;
    // Brackets are left to the depth count, which bracket_search keeps from the first character.
    if (c == s[0] && s[0] != '[' && s[0] != ']') return 0;
    return bracket_search(s, 1, c);
}

// Most branches return the first match at or after a start chosen from the operand's prefix; only
// the "float" branch scans from the end. The start skips the dot that belongs to a name, so that a
// search for '.' finds the one before the components.
int str_last_char(const char* s, char c) {
    int len = (int)strlen(s);
    // Shader input and output names: 'i' or 'o', optionally after a minus sign ('k' = shift).
    int k = (s[0] == '-' && (s[1] == 'i' || s[1] == 'o')) ? 1 : 0;
    if (k || s[0] == 'i' || s[0] == 'o') {
        int start;
        // "i.uv.x" starts at 2 and finds the dot at 4, since 'u' is no component letter; "i.xy"
        // starts at 0 and finds the dot at 1.
        if (len > 1 + k && s[1 + k] == '.') start = swizzle(s[2 + k]) ? 0 : 2 + k;
        else if (s[1 + k] == 'n' && len >= 8 + k)
            start = (s[7 + k] == '.' && swizzle(s[8 + k])) ? 0 : 8 + k;
        else start = 2 + k;
        return find_from(s, len, start, c);
    }
    if (strncmp(s, "pixel", 5) == 0) {
        int start = (s[5] == '.' && swizzle(s[6])) ? 0 : 6;
        int r = find_from(s, len, start, c);
        return r >= 0 ? r : general_rule(s, c);
    }
    if (strncmp(s, "float", 5) == 0) {
        // Looks only behind the last ')': in "float4(a.x,b.y).x" the search for '.' gives 15. With
        // nothing found there, general_rule takes the first match outside square brackets.
        for (int i = len - 1; i >= 0; i--) {
            if (s[i] == c) return i;
            if (s[i] == ')') break;
        }
        return general_rule(s, c);
    }
    if (s[0] == '-') return c == '-' ? 0 : bracket_search(s, 1, c);
    return general_rule(s, c);
}

// ---------------------------------------------------------------------------------------------
// Matching

static int begins_with(const char* s, const char* p) { return strncmp(s, p, strlen(p)) == 0; }

int str_fixed_match(const char* s, const char* p) { return begins_with(s, p); }
int str_match00(const char* s, const char* p) { return begins_with(s, p); }
int str_strcmp_match(const char* s, const char* p) { return begins_with(s, p); }
int str_mm(const char* s, const char* p) { return begins_with(s, p); }

// The parenthesis must follow the name directly, so "sin(x)" matches "sin" and "sinh(x)" does not.
int str_match0(const char* s, const char* name) {
    size_t n = strlen(name);
    return strncmp(s, name, n) == 0 && s[n] == '(';
}

int str_match(const char* s, const char* p) {
    if (!s[0]) return 0;
    return strstr(s, p) != nullptr;
}

int str_cmp_match(const char* s, const char* p) { return strstr(s, p) != nullptr; }

// Returns 0 for a match at the start and also for no match; str_cmp_match tells the two apart.
int ii_str_cmp_match(const char* s, const char* p) {
    const char* f = strstr(s, p);
    return f ? (int)(f - s) : 0;
}

// ---------------------------------------------------------------------------------------------
// Cursor parsers

// Copies the field s[a, b) into buf, refusing fields longer than FIELD_MAX.
static char* take_field(char* buf, const char* s, int a, int b) {
    // The parsers' buffers hold 1024 characters, so a field of FIELD_MAX and its terminator fit.
    int n = b - a;
    if (n > FIELD_MAX) return nullptr;
    memcpy(buf, s + a, n);
    buf[n] = 0;
    return buf;
}

static int is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Skips leading blanks, then consumes one blank after the word. Two or more blanks at the end of
// the text therefore give one empty word before the null. A '\r' is not a blank here and stays in
// the word.
char* str_parse(const char* s, int* pos) {
    int p = *pos;
    if (!s[p]) return nullptr;
    while (is_blank(s[p])) p++;
    int a = p;
    while (s[p] && !is_blank(s[p])) p++;
    char* r = take_field(str_TemporaryStringb, s, a, p);
    if (!r) return nullptr;
    *pos = s[p] ? p + 1 : p;
    return r;
}

// Empty fields are kept, except after a final separator: "a,,b" gives "a", "" and "b", while "a,"
// gives "a" and then null. A refused field leaves the cursor where it was, so calling again gives
// null again.
static char* parse_char(char* buf, const char* s, int* pos, char sep) {
    int p = *pos;
    if (!s[p]) return nullptr;
    int a = p;
    while (s[p] && s[p] != sep) p++;
    char* r = take_field(buf, s, a, p);
    if (!r) return nullptr;
    *pos = s[p] ? p + 1 : p;
    return r;
}

char* str_parse_char(const char* s, int* pos, char sep) {
    return parse_char(str_TemporaryString, s, pos, sep);
}

char* str_parse_char2(const char* s, int* pos, char sep) {
    return parse_char(str_TemporaryString2, s, pos, sep);
}

char* str_parse_char_prt(const char* s, int* pos, char sep) {
    int p = *pos;
    if (!s[p]) return nullptr;
    int a = p, depth = 0;
    for (; s[p]; p++) {
        // The separator is tested before the depth changes: "f(a,b),c" splits at ',' into "f(a,b)"
        // and "c".
        if (s[p] == sep && depth == 0) break;
        if (s[p] == '(') depth++;
        else if (s[p] == ')') depth--;
    }
    char* r = take_field(str_TemporaryStringprt, s, a, p);
    if (!r) return nullptr;
    *pos = s[p] ? p + 1 : p;
    return r;
}

// Returns the word count, or -1 when the line or a word is too long; words copied before that stay
// written. Each space separates, so "a  b" gives three words, the middle one empty. Text after
// MACRO_WORDS words is ignored, and the caller provides that many buffers of MACRO_WORD_SIZE.
int str_parse_space2(const char* line, char** words) {
    const size_t length = strlen(line);
    if (length >= (size_t)MACRO_LINE_SIZE) return -1;
    int count = 0, depth = 0;
    size_t start = 0;
    // One pass: a word ends at a space outside parentheses or at the end of the line.
    for (size_t p = 0;; p++) {
        const char c = line[p];
        if (c == 0 || (c == ' ' && depth == 0)) {
            const size_t n = p - start;
            if (n >= (size_t)MACRO_WORD_SIZE) return -1;
            // The end of the line after a separating space closes no further word, except for a
            // line of one word (even an empty one).
            if (c == 0 && n == 0 && count > 0) break;
            memcpy(words[count], line + start, n);
            words[count][n] = 0;
            if (++count == MACRO_WORDS || c == 0) break;
            start = p + 1;
            continue;
        }
        if (c == '(') depth++;
        else if (c == ')') depth--;
    }
    return count;
}

// An element that is no number still counts but leaves its out entry alone, so the caller sets
// defaults first: "1 x 3" returns 3 and keeps out[1]. Blanks at the end count as one more such
// element.
int str_parse_number_list(const char* text, int* out, int max) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    int count = 0;
    size_t p = 0;
    while (text[p] && count < max) {
        while (blank(text[p])) p++;
        const size_t start = p;
        while (text[p] && !blank(text[p])) p++;
        char token[32];
        const size_t n = p - start < sizeof(token) - 1 ? p - start : sizeof(token) - 1;
        memcpy(token, text + start, n);
        token[n] = 0;
        // "%d" without its undefined overflow: a number outside int leaves the element too.
        char* end = token;
        const long long value = strtoll(token, &end, 10);
        // strtoll saturates on overflow, so an oversized number also fails this range test.
        if (end != token && value >= INT32_MIN && value <= INT32_MAX) out[count] = (int)value;
        count++;
    }
    return count;
}

// Returns text up to and including the first separator met at depth 1, counted from the cursor.
// With ')' as separator, "f(g(x)) y" gives "f(g(x))": the inner ')' is met at depth 2. Without
// such a separator the result is null and the cursor stays.
char* str_parse_char_prths(const char* s, int* pos, char sep) {
    int p = *pos;
    if (!s[p]) return nullptr;
    int a = p, depth = 0;
    for (; s[p]; p++) {
        if (s[p] == sep && depth == 1) break;
        if (s[p] == '(') depth++;
        else if (s[p] == ')') depth--;
    }
    if (!s[p]) return nullptr;
    char* r = take_field(str_TemporaryString, s, a, p + 1);
    if (!r) return nullptr;
    *pos = p + 1;
    return r;
}

// Only text closed by ';' is returned; an unfinished tail gives null and moves the cursor to the
// end. A refused field leaves the cursor on its ';', so the next call returns an empty field.
static char* parse_virg(char* buf, const char* s, int* pos) {
    int p = *pos;
    if (!s[p]) return nullptr;
    int a = p;
    while (s[p] && s[p] != ';') p++;
    if (!s[p]) {
        *pos = p;
        return nullptr;
    }
    char* r = take_field(buf, s, a, p);
    *pos = r ? p + 1 : p;
    return r;
}

char* str_parse_virg(const char* s, int* pos) { return parse_virg(str_TemporaryString, s, pos); }

char* str_parse_virg2(const char* s, int* pos) { return parse_virg(str_TemporaryString2, s, pos); }

// A line end also closes a field, so "a;\nb\n" gives "a;", then an empty field for the line end
// after it, then "b".
char* str_parse_virgkeep(const char* s, int* pos) {
    int p = *pos;
    if (!s[p]) return nullptr;
    int a = p;
    while (s[p] && s[p] != ';' && s[p] != '\n' && s[p] != '\r') p++;
    if (!s[p]) {
        *pos = p;
        return nullptr;
    }
    // The ';' belongs to the statement; a line end does not.
    char* r = take_field(str_TemporaryString, s, a, s[p] == ';' ? p + 1 : p);
    *pos = r ? p + 1 : p;
    return r;
}

static char* parse_line(const char* s, int* pos, bool count) {
    int p = *pos;
    if (!s[p]) return nullptr;
    int a = p;
    while (s[p] && s[p] != '\n') p++;
    // Counted before the length check, so a refused line raises the counter although the cursor
    // does not move.
    if (count) VPLINEINSCRIPT++;
    char* r = take_field(str_TemporaryString, s, a, p);
    if (!r) return nullptr;
    *pos = s[p] ? p + 1 : p;
    return r;
}

char* str_parse_rl(const char* s, int* pos) { return parse_line(s, pos, true); }

char* str_parse_rln2(const char* s, int* pos) { return parse_line(s, pos, false); }

// ---------------------------------------------------------------------------------------------
// Extraction

// Copies s[a, b) into str_sname, cut to its size.
static char* to_sname(const char* s, int a, int b) {
    int n = b - a;
    if (n > SNAME_MAX) n = SNAME_MAX;
    if (n < 0) n = 0;
    memcpy(str_sname, s + a, n);
    str_sname[n] = 0;
    return str_sname;
}

// Index of the bracket that closes the one at `open`, or -1.
static int matching(const char* s, int open, char o, char c) {
    // s[open] must be the opening bracket, which brings the depth to 1. Brackets of other kinds
    // are ignored.
    int depth = 0;
    for (int i = open; s[i]; i++) {
        if (s[i] == o) depth++;
        else if (s[i] == c && --depth == 0) return i;
    }
    return -1;
}

// Gives the inside of the first group: "f(a(b))+(c)" gives "a(b)". A missing or unclosed group
// gives an empty string, where str_return_crochets gives null.
char* str_return_parentheses(const char* s) {
    int o = str_char(s, '(');
    int c = o >= 0 ? matching(s, o, '(', ')') : -1;
    if (c < 0) return to_sname(s, 0, 0);
    return to_sname(s, o + 1, c);
}

char* str_return_crochets(const char* s) {
    int o = str_char(s, '[');
    int c = o >= 0 ? matching(s, o, '[', ']') : -1;
    if (c < 0) return nullptr;
    return to_sname(s, o + 1, c);
}

char* str_apostrophes(const char* s) {
    int o = str_char(s, '\'');
    if (o < 0) return nullptr;
    int c = str_char(s + o + 1, '\'');
    // Without a closing apostrophe the text runs to the end of the string.
    int end = c >= 0 ? o + 1 + c : (int)strlen(s);
    return to_sname(s, o + 1, end);
}

// Nothing is checked against the length of src: the caller keeps start + n inside it and gives dst
// room for n + 1 characters. The two ranges must not overlap, because of memcpy.
char* str_cut(const char* src, int start, int n, char* dst) {
    if (n <= 0) {
        dst[0] = 0;
        return dst;
    }
    memcpy(dst, src + start, n);
    dst[n] = 0;
    return dst;
}

// ---------------------------------------------------------------------------------------------
// Numbers

int str_get_color(const char* s, float* r, float* g, float* b) {
    while (*s && !(chiffre(*s) || *s == '-')) s++;
    // The numbers are separated by white space; a comma stops the reading. Channels not read keep
    // the caller's values.
    int n = sscanf(s, "%f %f %f", r, g, b);
    // sscanf returns a negative value when no text is left, reported as 0 numbers read.
    return n < 0 ? 0 : n;
}

// Missing or unreadable components are 0: "1,2" gives (1, 2, 0, 0). Each field goes through
// str_TemporaryString, so s must not lie in that buffer: the terminator of the first field would
// cut it. The reference is to one object per thread, overwritten by the next call.
CVector4& str_get_vector(const char* s) {
    float v[4] = {0, 0, 0, 0};
    int pos = 0;
    for (int i = 0; i < 4; i++) {
        char* f = str_parse_char(s, &pos, ',');
        if (!f) break;
        sscanf(f, "%f", &v[i]);
    }
    temp_vector.Init(v[0], v[1], v[2], v[3]);
    return temp_vector;
}

CMatrix& str_get_matrix(const char* s) {
    float v[16] = {0};
    int pos = 0;
    for (int i = 0; i < 16; i++) {
        char* f = str_parse_char(s, &pos, ',');
        if (!f) break;
        sscanf(f, "%f", &v[i]);
    }
    // The numbers fill m in memory order, m[0][0] to m[0][3] first; missing ones are 0, not those
    // of the identity.
    memcpy(temp_mat.m, v, sizeof(v));
    return temp_mat;
}

// ---------------------------------------------------------------------------------------------
// Shader operands and work strings

void str_translate_format(const char* operand, char* out, int* offset) {
    // Writes an opened index that the caller completes and closes: "c[12]" gives "c[" with offset
    // 12, "c[i+1]" gives "c[A0.x+" with offset 0, and "v" gives "v[" with offset 0. The call
    // overwrites str_sname when there is a bracket.
    int b = str_char(operand, '[');
    *offset = 0;
    if (b < 0) {
        sprintf(out, "%s[", operand);
        return;
    }
    memcpy(out, operand, b);
    out[b] = 0;
    const char* index = str_return_crochets(operand);
    if (index && str_int(index)) {
        sscanf(index, "%d", offset);
        strcat(out, "[");
    } else {
        // Register expression: index through the address register.
        strcat(out, "[A0.x+");
    }
}

// Takes the next slot of a pool. Past its last slot the pool starts again at the first (callers
// reset the count per statement, so running over means one statement took too many).
static char* pool_take(char (*pool)[64], int& n, const char* name) {
    if (n < 0 || n >= 1024) {
        fprintf(stderr, "%s: the 1024 work strings are used up, starting again at the first\n",
                name);
        n = 0;
    }
    // The slot keeps its earlier text and holds 63 characters and a terminator. It belongs to the
    // caller until the count is reset or wraps round to it.
    return pool[n++];
}

char* newString() { return pool_take(strings, nstrings, "newString"); }

// A separate pool and count, so resetting or wrapping one leaves the strings of the other in
// place.
char* newString2() { return pool_take(strings2, nstrings2, "newString2"); }
