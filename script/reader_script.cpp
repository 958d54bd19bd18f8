/*
 * Cleans script text in place, searches and compares it, and cuts out its quoted, bracketed and
 * parenthesised parts and the two sides of its operators. Many extractors copy into work buffers
 * of the object and return a pointer into them, so a result lasts only until the next call that
 * writes the same buffer. One object may own these buffers while others share them. Temporary
 * strings are registered in a table and live until it is emptied, whereas the operator splitters
 * return blocks that the caller frees. The scans differ in the quotes and escapes they heed, so
 * one cannot simply stand in for another.
 */
#include "script/reader_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The index is the operator's code. Entries 1 to 5 are the comparisons that
// rs_str_return_operator_if returns, and 6 to 13 the statement operators that
// rs_str_return_operator tries in this order; "=" must stay after "+=", "-=", "*=" and "/=", which
// contain it.
const char* const sOP[14] = {"", "==", "<=", ">=", "<", ">", "++", "--", "+=", "-=", "*=", "/=", "=", "~"};

// The constructor ignores its argument and allocates the buffers during static initialisation, so
// initialisers of other files cannot count on this object being ready.
RSScript RSS(true);

void RES(const char*) {}

// ---------------------------------------------------------------------------------------------
// Buffers

RSScript::RSScript(bool) { AllocBuffers(); }

RSScript::~RSScript() { FreeBuffers(); }

static char* zalloc(int n) { return (char*)calloc((size_t)n, 1); }

// Overwrites the pointers without freeing what they held, so it must run only on an object that
// has no buffers of its own.
void RSScript::AllocBuffers() {
    resultText = zalloc(RS_RESULT_SIZE);
    parseText = zalloc(RS_PARSE_SIZE);
    bigText = zalloc(RS_BIG_SIZE);
    bigText2 = zalloc(RS_BIG_SIZE);
    for (auto& s : scratch) s = zalloc(RS_SCRATCH_SIZE);
    tabStrings = (char**)calloc(RS_TAB_STRINGS, sizeof(char*));
    tabCapacity = RS_TAB_STRINGS;
    spareText = zalloc(RS_SCRATCH_SIZE);
    for (auto& s : levelTexts) s = zalloc(RS_SCRATCH_SIZE);
    wideText = zalloc(RS_WIDE_SIZE);
    shortText = zalloc(RS_SHORT_SIZE);
    nbTabStrings = 0;
    level = 0;
    unitScale = 1.0f;
    owner = 1;
    ownTabStrings = true;
}

// The string table and the work buffers are owned separately: an object that shares its buffers
// (owner 0) may still have a table made by memstring. The flags are cleared on the way, so a
// second call does nothing.
void RSScript::FreeBuffers() {
    if (ownTabStrings && tabStrings) {
        FreeTabStrings();
        free(tabStrings);
    }
    if (ownTabStrings) {
        tabStrings = nullptr;
        tabCapacity = 0;
        ownTabStrings = false;
    }
    if (!owner) return;
    free(resultText);
    free(parseText);
    free(bigText);
    free(bigText2);
    for (auto& s : scratch) free(s);
    free(spareText);
    for (auto& s : levelTexts) free(s);
    free(wideText);
    free(shortText);
    resultText = parseText = bigText = bigText2 = spareText = wideText = shortText = nullptr;
    for (auto& s : scratch) s = nullptr;
    for (auto& s : levelTexts) s = nullptr;
    owner = 0;
}

// Copies pointers only, and not the string table. The object given must outlive this one's use of
// the buffers, and buffers this object owns must be freed beforehand, since owner becomes 0 and
// nothing would free them later.
void RSScript::ShareBuffers(const RSScript& o) {
    resultText = o.resultText;
    parseText = o.parseText;
    bigText = o.bigText;
    bigText2 = o.bigText2;
    for (int i = 0; i < RS_SCRATCH_COUNT; i++) scratch[i] = o.scratch[i];
    spareText = o.spareText;
    for (int i = 0; i < RS_LEVELS; i++) levelTexts[i] = o.levelTexts[i];
    wideText = o.wideText;
    shortText = o.shortText;
    owner = 0;
}

// ---------------------------------------------------------------------------------------------
// Temporary strings

char* RSScript::memstring() {
    if (!tabStrings || nbTabStrings >= tabCapacity) {
        // A part without a table of its own (a function) gets one; a full table grows, so that
        // every string stays registered and is freed by the next reset.
        int cap = tabCapacity > 0 ? tabCapacity * 2 : 256;
        char** t = (char**)calloc((size_t)cap, sizeof(char*));
        // Entries copied from a shared table fall outside the count once it is set to 0, so
        // FreeTabStrings does not free them; new strings overwrite them one by one.
        if (tabStrings) memcpy(t, tabStrings, sizeof(char*) * (size_t)nbTabStrings);
        if (ownTabStrings) free(tabStrings);
        else nbTabStrings = 0;  // nothing of a shared table is ours
        tabStrings = t;
        tabCapacity = cap;
        ownTabStrings = true;
    }
    // The string is zeroed, has a fixed size and belongs to the table: callers must not free it,
    // and it is gone after FreeTabStrings.
    char* s = zalloc(RS_TAB_STRING_SIZE);
    tabStrings[nbTabStrings++] = s;
    return s;
}

// The result is a new block, so either argument may itself come from an earlier call; a text that
// is too long is cut.
char* RSScript::rs_str_add(const char* a, const char* b) {
    char* s = memstring();
    snprintf(s, RS_TAB_STRING_SIZE, "%s%s", a, b);
    return s;
}

// Frees the strings but keeps the table for the next ones. Pointers obtained from memstring or
// rs_str_add are invalid from here on.
void RSScript::FreeTabStrings() {
    if (tabStrings)
        for (int i = 0; i < nbTabStrings; i++) {
            free(tabStrings[i]);
            tabStrings[i] = nullptr;
        }
    nbTabStrings = 0;
}
void RSScript::InitTabStrings() { FreeTabStrings(); }
void RSScript::ResetTabStrings() { FreeTabStrings(); }
void RSScript::RS_FreeAll() { FreeTabStrings(); }

// ---------------------------------------------------------------------------------------------
// Cleaning. Every variant rewrites in place: the output is never longer than the input (an
// escape of two characters gives at most two), so no bounded copy is needed.

namespace {

// Handles a backslash escape at s[i]; returns the characters consumed (0: not an escape).
int cleanEscape(const char* s, int i, std::string& out) {
    if (s[i] != '\\') return 0;
    char n = s[i + 1];
    if (n == 't') {
        out += '\t';
        return 2;
    }
    if (n == 'n') {
        out += "\r\n";
        return 2;
    }
    // The backslash is kept with its quote for a later pass to decode. Since both are consumed
    // here, the cleaners do not take the quote for the start or end of a text.
    if (n == '"' || n == '\'') {
        out += '\\';
        out += n;
        return 2;
    }
    return 0;
}

void store(char* s, const std::string& out) { memcpy(s, out.c_str(), out.size() + 1); }

}  // namespace

// Drops blanks outside quotes and line ends everywhere: a = "x y" ; becomes a="x y";. It is meant
// to run once on a text, since a second pass would remove the line end that \n has just become.
void RSScript::rs_str_clean(char* s) {
    std::string out;
    bool dq = false, sq = false;
    for (int i = 0; s[i];) {
        if (int k = cleanEscape(s, i, out)) {
            i += k;
            continue;
        }
        char c = s[i++];
        if (c == '"' && !sq) dq = !dq;
        else if (c == '\'' && !dq) sq = !sq;
        if (c == '\r' || c == '\n') continue;
        if ((c == ' ' || c == '\t') && !dq && !sq) continue;
        out += c;
    }
    store(s, out);
}

// Unlike rs_str_clean, keeps tabs and line ends between double quotes, so escapes that are already
// expanded there survive. Between apostrophes only spaces are kept.
void RSScript::rs_str_clean_gui(char* s) {
    std::string out;
    bool dq = false, sq = false;
    for (int i = 0; s[i];) {
        if (int k = cleanEscape(s, i, out)) {
            i += k;
            continue;
        }
        char c = s[i++];
        if (c == '"' && !sq) dq = !dq;
        else if (c == '\'' && !dq) sq = !sq;
        if (c == ' ' && !dq && !sq) continue;
        if ((c == '\t' || c == '\r' || c == '\n') && !dq) continue;
        out += c;
    }
    store(s, out);
}

// Keeps spaces and turns tabs into them, quoted or not, so that words stay apart; only line ends
// are dropped.
void RSScript::rs_str_clean2(char* s) {
    std::string out;
    for (int i = 0; s[i];) {
        if (int k = cleanEscape(s, i, out)) {
            i += k;
            continue;
        }
        char c = s[i++];
        if (c == '\r' || c == '\n') continue;
        out += c == '\t' ? ' ' : c;
    }
    store(s, out);
}

// Tabs before the first character that is not blank vanish, and later ones become a space; leading
// spaces stay. Two tabs, a space, "a", a tab and "b" give " a b".
void RSScript::rs_str_clean21(char* s) {
    std::string out;
    bool started = false;
    for (int i = 0; s[i];) {
        if (int k = cleanEscape(s, i, out)) {
            i += k;
            started = true;
            continue;
        }
        char c = s[i++];
        if (c == '\r' || c == '\n') continue;
        if (c == '\t') {
            if (started) out += ' ';
            continue;
        }
        if (c != ' ') started = true;
        out += c;
    }
    store(s, out);
}

// Blanks are dropped only after the first '=' outside quotes, so the words of a declaration stay
// apart: "int n = 4 + 1;" becomes "int n =4+1;".
void RSScript::rs_str_clean00(char* s) {
    std::string out;
    bool dq = false, sq = false, afterEqual = false;
    for (int i = 0; s[i];) {
        if (int k = cleanEscape(s, i, out)) {
            i += k;
            continue;
        }
        char c = s[i++];
        if (c == '"' && !sq) dq = !dq;
        else if (c == '\'' && !dq) sq = !sq;
        if (c == '\r' || c == '\n') continue;
        if ((c == ' ' || c == '\t') && afterEqual && !dq && !sq) continue;
        if (c == '=' && !dq && !sq) afterEqual = true;
        out += c;
    }
    store(s, out);
}

// Removes line feeds only; carriage returns stay.
void RSScript::rs_str_cleat_char10(char* s) {
    int j = 0;
    for (int i = 0; s[i]; i++)
        if (s[i] != '\n') s[j++] = s[i];
    s[j] = 0;
}

// ---------------------------------------------------------------------------------------------
// Character searches

int RSScript::rs_str_char(const char* s, char c) {
    for (int i = 0; s[i]; i++)
        if (s[i] == c) return i;
    return -1;
}

// Searches leftwards from i, which is included. An i past the end starts at the last character,
// and a negative one gives -1.
int RSScript::rs_str_char_from(const char* s, int i, char c) {
    int n = (int)strlen(s);
    if (i >= n) i = n - 1;
    for (; i >= 0; i--)
        if (s[i] == c) return i;
    return -1;
}

int RSScript::rs_str_char_count(const char* s, char c) {
    int n = 0;
    for (; *s; s++)
        if (*s == c) n++;
    return n;
}

// The comparison comes before the quote state changes, so searching for a quote finds the opening
// one. Escaped quotes are passed over.
int RSScript::rs_str_char_gui(const char* s, char c) {
    bool dq = false, sq = false;
    for (int i = 0; s[i]; i++) {
        if (s[i] == '\\' && (s[i + 1] == '"' || s[i + 1] == '\'')) {
            i++;
            continue;
        }
        if (s[i] == c && !dq && !sq) return i;
        if (s[i] == '"' && !sq) dq = !dq;
        else if (s[i] == '\'' && !dq) sq = !sq;
    }
    return -1;
}

// Also ignores what lies between braces: in "{1,2},3" the first ',' found is at 5.
int RSScript::rs_str_char_gui2(const char* s, char c) {
    bool dq = false, sq = false;
    int depth = 0;
    for (int i = 0; s[i]; i++) {
        if (s[i] == '\\' && s[i + 1] == '"') {
            i++;
            continue;
        }
        if (s[i] == c && !dq && !sq && depth == 0) return i;
        if (s[i] == '"' && !sq) dq = !dq;
        else if (s[i] == '\'' && !dq) sq = !sq;
        else if (!dq && !sq) {
            if (s[i] == '{') depth++;
            else if (s[i] == '}') depth--;
        }
    }
    return -1;
}

// The depth changes before the comparison, so a search for ')' finds the one that closes the
// group. Quotes are not looked at. In "f(a,b),c" the ',' found is at 6.
int RSScript::rs_str_char_prths(const char* s, char c) {
    int depth = 0;
    for (int i = 0; s[i]; i++) {
        if (s[i] == '(') depth++;
        else if (s[i] == ')') depth--;
        if (s[i] == c && depth == 0) return i;
    }
    return -1;
}

// Here the comparison comes before the depth changes, so it is the opening '(' that can be found,
// and text in double quotes is ignored.
int RSScript::rs_str_char_prths_guil(const char* s, char c) {
    bool dq = false;
    int depth = 0;
    for (int i = 0; s[i]; i++) {
        if (s[i] == '\\' && s[i + 1] == '"') {
            i++;
            continue;
        }
        if (s[i] == c && !dq && depth == 0) return i;
        if (s[i] == '"') dq = !dq;
        else if (!dq) {
            if (s[i] == '(') depth++;
            else if (s[i] == ')') depth--;
        }
    }
    return -1;
}

int RSScript::rs_str_char_prths_from(char* s, int i, char c) {
    int n = (int)strlen(s);
    if (i >= n) i = n - 1;
    // The quote state at index i decides where the walk starts.
    bool dq = false, sq = false;
    for (int k = 0; k < i; k++) {
        if (s[k] == '"' && !sq) dq = !dq;
        else if (s[k] == '\'' && !dq) sq = !sq;
    }
    int depth = 0;
    for (; i >= 0; i--) {
        char ch = s[i];
        if (ch == '\\') {
            s[i] = '\'';
            continue;
        }
        if (ch == '"' && !sq) {
            dq = !dq;
            continue;
        }
        if (ch == '\'' && !dq) {
            sq = !sq;
            continue;
        }
        if (dq || sq) continue;
        if (ch == c && depth == 0) return i;
        // Going left, a ')' enters a group and a '(' leaves it.
        if (ch == ')') depth++;
        else if (ch == '(') depth--;
    }
    return -1;
}

int RSScript::rs_str_charprthsgui(const char* s, char c) {
    bool dq = false;
    int depth = 0;
    for (int i = 0; s[i]; i++) {
        // A character that satisfies TEST is skipped together with the byte after it, so that byte
        // is never compared with c or counted as a quote or parenthesis. If the byte is missing
        // the scan stops, rather than step over the final zero.
        if (TEST(s[i])) {
            if (!s[i + 1]) break;
            i++;
            continue;
        }
        if (s[i] == c && !dq && depth == 0) return i;
        if (s[i] == '"') dq = !dq;
        else if (!dq) {
            if (s[i] == '(') depth++;
            else if (s[i] == ')') depth--;
        }
    }
    return -1;
}

// Differs from rs_str_charprthsgui in two ways: TEST is not applied inside double quotes, and the
// comparison comes after the depth change, so the closing ')' is found instead of the opening '('.
int RSScript::rs_str_charprthsgui_e(const char* s, char c) {
    bool dq = false;
    int depth = 0;
    for (int i = 0; s[i]; i++) {
        if (!dq && TEST(s[i])) {
            if (!s[i + 1]) break;
            i++;
            continue;
        }
        if (s[i] == '"') dq = !dq;
        else if (!dq) {
            if (s[i] == '(') depth++;
            else if (s[i] == ')') depth--;
        }
        if (s[i] == c && !dq && depth == 0) return i;
    }
    return -1;
}

// Gives the length of the text when c is absent, so the result can always be used as a start
// index: '=' in "a=b" gives 2.
int RSScript::rs_str_pos_after_char(const char* s, char c) {
    int i = rs_str_char(s, c);
    return i < 0 ? (int)strlen(s) : i + 1;
}

// Searches the len characters from start on and does not look for a final zero, so the range must
// lie inside the text. The index returned counts from s, not from start.
int RSScript::poslenrs_str_char(const char* s, int start, int len, char c) {
    for (int i = start; i < start + len; i++) {
        if (TEST(s[i])) {
            i++;
            continue;
        }
        if (s[i] == c) return i;
    }
    return -1;
}

// Counts the depth before comparing, so it can find the ')' that closes a group.
int RSScript::poslenrs_str_charX(const char* s, int start, int len, char c) {
    int depth = 0;
    for (int i = start; i < start + len; i++) {
        if (TEST(s[i])) {
            i++;
            continue;
        }
        if (s[i] == '(') depth++;
        else if (s[i] == ')') depth--;
        if (s[i] == c && depth == 0) return i;
    }
    return -1;
}

// Compares before counting the depth, so it can find the '(' that opens a group; otherwise the
// same as poslenrs_str_charX.
int RSScript::poslenrs_str_chartutu(const char* s, int start, int len, char c) {
    int depth = 0;
    for (int i = start; i < start + len; i++) {
        if (TEST(s[i])) {
            i++;
            continue;
        }
        if (s[i] == c && depth == 0) return i;
        if (s[i] == '(') depth++;
        else if (s[i] == ')') depth--;
    }
    return -1;
}

// Tells by the result which character came first: c1 at 12 gives 12, c2 at 12 gives -9988, and
// neither gives -1. Add 10000 to get the second kind's index back. Indexes must stay below 9999,
// where c2 would read as -1.
int RSScript::poslenrs_str_char2(const char* s, int start, int len, char c1, char c2) {
    int depth = 0;
    for (int i = start; i < start + len; i++) {
        if (TEST(s[i])) {
            i++;
            continue;
        }
        if (s[i] == '(') depth++;
        else if (s[i] == ')') depth--;
        if (depth != 0) continue;
        if (s[i] == c1) return i;
        if (s[i] == c2) return i - 10000;
    }
    return -1;
}

// Finds the ')' that balances the first '(' of the range; a ')' before any '(' is ignored.
int RSScript::poslenrs_str_char_prths(const char* s, int start, int len) {
    int depth = 0;
    bool opened = false;
    for (int i = start; i < start + len; i++) {
        if (TEST(s[i])) {
            i++;
            continue;
        }
        if (s[i] == '(') {
            depth++;
            opened = true;
        } else if (s[i] == ')' && opened) {
            depth--;
            if (depth == 0) return i;
        }
    }
    return -1;
}

// Walks left from the first ';' to the '(' that balances the last ')' before it: "x = f(g(1));"
// gives 5. Without a ';' the result is -1, and without a balanced pair 0.
int RSScript::rs_str_char_fn_left(const char* s) {
    int semi = rs_str_char(s, ';');
    if (semi < 0) return -1;
    bool dq = false;
    // The walk starts at the right end, so the quote state there has to be known first.
    for (int k = 0; k < semi; k++)
        if (s[k] == '"') dq = !dq;
    int depth = 0;
    for (int i = semi - 1; i >= 0; i--) {
        if (s[i] == '"') {
            dq = !dq;
            continue;
        }
        if (dq) continue;
        if (s[i] == ')') depth++;
        else if (s[i] == '(' && --depth == 0) return i;
    }
    return 0;
}

// Index just after the last space or '*', hence of the last name: "int *p" gives 5. Without either
// it is 0, the whole text.
int RSScript::rs_str_getpos_last_string(const char* s) {
    int r = 0;
    for (int i = 0; s[i]; i++)
        if (s[i] == ' ' || s[i] == '*') r = i + 1;
    return r;
}

namespace {
// Goes to the last c, then left until the character before is one of the stops; the result equals
// c's own index when a stop stands right before it.
int leftWord(const char* s, char c, const char* stops) {
    const char* p = strrchr(s, c);
    if (!p) return -1;
    int i = (int)(p - s);
    while (i > 0 && !strchr(stops, s[i - 1])) i--;
    return i;
}
}  // namespace

int RSScript::rs_str_return_ptr_left_char(const char* s, char c) { return leftWord(s, c, " \t*="); }

// Stops at operators and an opening parenthesis too, and gives 0 instead of -1 when c is absent.
int RSScript::rs_str_return_ptr_left_char2(const char* s, char c) {
    int r = leftWord(s, c, " \t&(*+,-./<=>|");
    return r < 0 ? 0 : r;
}

// '*' is no stop here, so it stays with the name: "int *p;" gives 4, where
// rs_str_return_ptr_left_char gives 5. A tab is no stop either.
int RSScript::rs_str_return_ptr_left_char_nostar(const char* s, char c) { return leftWord(s, c, " ="); }

// ---------------------------------------------------------------------------------------------
// Pair extraction

namespace {
// Copies s[from, to) into dst of capacity cap (cut to fit) and returns dst.
char* copyRange(const char* s, int from, int to, char* dst, int cap) {
    int n = to - from;
    if (n < 0) n = 0;
    if (n > cap - 1) n = cap - 1;
    // The ranges must not overlap, so a text that lies in the destination buffer cannot be its own
    // source.
    memcpy(dst, s + from, (size_t)n);
    dst[n] = 0;
    return dst;
}

// Index of the ')' balancing the '(' at open, or -1; quotes: 0 none, 1 double only, 2 both.
int closeParen(const char* s, int open, int quotes) {
    bool dq = false, sq = false;
    int depth = 0;
    for (int i = open; s[i]; i++) {
        char c = s[i];
        if (quotes >= 1 && c == '"' && !sq) {
            dq = !dq;
            continue;
        }
        if (quotes == 2 && c == '\'' && !dq) {
            sq = !sq;
            continue;
        }
        if (dq || sq) continue;
        if (c == '(') depth++;
        else if (c == ')' && --depth == 0) return i;
    }
    return -1;
}

// The comparison comes after the quote handling, so a quote character that the mode follows is
// never found.
int firstOutside(const char* s, char c, int quotes) {
    bool dq = false, sq = false;
    for (int i = 0; s[i]; i++) {
        if (quotes >= 1 && s[i] == '"' && !sq) {
            dq = !dq;
            continue;
        }
        if (quotes == 2 && s[i] == '\'' && !dq) {
            sq = !sq;
            continue;
        }
        if (!dq && !sq && s[i] == c) return i;
    }
    return -1;
}

// open must be the index of a '['. Inner pairs are counted: in "t[a[1]]" the bracket at 1 closes
// at 6. Quotes are not looked at.
int closeBracket(const char* s, int open) {
    int depth = 0;
    for (int i = open; s[i]; i++) {
        if (s[i] == '[') depth++;
        else if (s[i] == ']' && --depth == 0) return i;
    }
    return -1;
}

// First unescaped double quote at or after i.
int dquoteFrom(const char* s, int i) {
    for (; s[i]; i++) {
        if (s[i] == '\\' && s[i + 1]) {
            i++;
            continue;
        }
        if (s[i] == '"') return i;
    }
    return -1;
}
}  // namespace

// Takes the first pair outside both kinds of quotes, up to the balancing ')', and gives null if
// either end is missing.
char* RSScript::rs_str_return_parentheses(const char* s) {
    int o = firstOutside(s, '(', 2);
    if (o < 0) return nullptr;
    int e = closeParen(s, o, 2);
    if (e < 0) return nullptr;
    return copyRange(s, o + 1, e, bigText, RS_BIG_SIZE);
}

// Stops at the first ')', not at the balancing one: "f(g(1),2)" gives "g(1".
// rs_str_parentheses_return_str2 gives "g(1),2" for the same text.
char* RSScript::rs_str_parentheses_return_str(const char* s) {
    int o = rs_str_char(s, '(');
    if (o < 0) return nullptr;
    const char* e = strchr(s + o, ')');
    if (!e) return nullptr;
    return copyRange(s, o + 1, (int)(e - s), resultText, RS_RESULT_SIZE);
}

char* RSScript::rs_str_parentheses_return_str2(const char* s) { return ParenthesesText(s, resultText, RS_RESULT_SIZE); }

// Writes to the caller's buffer, so the result can outlast later extractions. An apostrophe is an
// ordinary character here; only double quotes hide parentheses.
char* RSScript::ParenthesesText(const char* s, char* out, int cap) {
    int o = firstOutside(s, '(', 1);
    if (o < 0) return nullptr;
    int e = closeParen(s, o, 1);
    if (e < 0) return nullptr;
    return copyRange(s, o + 1, e, out, cap);
}

char* RSScript::rs_str_parentheses_return_str3(const char* s) {
    int o = firstOutside(s, '(', 1);
    if (o < 0) return nullptr;
    int e = closeParen(s, o, 1);
    if (e < 0) return nullptr;
    // A brace or ';' between the parentheses, even a quoted one, means that this is no parameter
    // list; readFunction reports the null as a bad header.
    for (int i = o + 1; i < e; i++)
        if (s[i] == '{' || s[i] == '}' || s[i] == ';') return nullptr;
    return copyRange(s, o + 1, e, resultText, RS_RESULT_SIZE);
}

int RSScript::rs_str_parentheses_end_return_ptr(const char* s) {
    int o = rs_str_char(s, '(');
    if (o < 0) return -1;
    return closeParen(s, o, 0);
}

char* RSScript::rs_str_return_guillemet(const char* s) { return QuotedText(s, bigText, RS_BIG_SIZE); }

// Expands \n and \t and leaves other escapes whole, backslash included, for a later pass. An
// unclosed text gives null. The text is built apart before it is copied, so dst may be the buffer
// that s lies in.
char* RSScript::QuotedText(const char* s, char* dst, int cap) {
    int o = dquoteFrom(s, 0);
    if (o < 0) return nullptr;
    std::string out;
    for (int i = o + 1; s[i]; i++) {
        if (s[i] == '\\' && s[i + 1]) {
            char n = s[i + 1];
            if (n == 'n') out += "\r\n";
            else if (n == 't') out += '\t';
            else {
                out += '\\';
                out += n;
            }
            i++;
            continue;
        }
        if (s[i] == '"') return copyRange(out.c_str(), 0, (int)out.size(), dst, cap);
        out += s[i];
    }
    return nullptr;
}

char* RSScript::rs_str_apostrophes_return_str(const char* s) { return LiteralText(s, resultText, RS_RESULT_SIZE); }

// Goes one step further than QuotedText, as \" and \' lose their backslash; \t, on the other hand,
// stays as two characters.
char* RSScript::LiteralText(const char* s, char* dst, int cap) {
    int o = dquoteFrom(s, 0);
    if (o < 0) return nullptr;
    std::string out;
    for (int i = o + 1; s[i]; i++) {
        if (s[i] == '\\' && s[i + 1]) {
            char n = s[i + 1];
            if (n == '"' || n == '\'') out += n;
            else if (n == 'n') out += "\r\n";
            else {
                out += '\\';
                out += n;
            }
            i++;
            continue;
        }
        if (s[i] == '"') return copyRange(out.c_str(), 0, (int)out.size(), dst, cap);
        out += s[i];
    }
    return nullptr;
}

// Never gives null: without a quote the result is empty, and without a closing one it runs to the
// end. Escapes are not looked at.
char* RSScript::rs_str_apostrophes_return_string(const char* s) {
    const char* a = strchr(s, '"');
    if (!a) {
        resultText[0] = 0;
        return resultText;
    }
    const char* b = strchr(a + 1, '"');
    int end = b ? (int)(b - s) : (int)strlen(s);
    return copyRange(s, (int)(a - s) + 1, end, resultText, RS_RESULT_SIZE);
}

char* RSScript::rs_str_return_char(const char* s) { return ApostrophesText(s, bigText, RS_BIG_SIZE); }

char* RSScript::ApostrophesText(const char* s, char* out, int cap) {
    const char* a = strchr(s, '\'');
    if (!a) return nullptr;
    const char* b = strchr(a + 1, '\'');
    if (!b) return nullptr;
    return copyRange(s, (int)(a - s) + 1, (int)(b - s), out, cap);
}

char* RSScript::rs_str_return_crochets(const char* s) { return BracketsText(s, bigText, RS_BIG_SIZE); }

char* RSScript::BracketsText(const char* s, char* out, int cap) {
    const char* o = strchr(s, '[');
    if (!o) return nullptr;
    int e = closeBracket(s, (int)(o - s));
    if (e < 0) return nullptr;
    return copyRange(s, (int)(o - s) + 1, e, out, cap);
}

// The second '[' must follow the first ']' directly: "t[2][3]" gives "3", while a blank between
// them gives null. The result has its own buffer, so the first size from rs_str_return_crochets
// stays valid beside it.
char* RSScript::rs_str_return_crochets_dim2(const char* s) {
    int o = rs_str_char(s, '[');
    if (o < 0) return nullptr;
    int e = closeBracket(s, o);
    if (e < 0 || s[e + 1] != '[') return nullptr;
    int e2 = closeBracket(s, e + 1);
    if (e2 < 0) return nullptr;
    return copyRange(s, e + 2, e2, bigText2, RS_BIG_SIZE);
}

char* RSScript::rs_str_intervals_return_str(const char* s) {
    int o = rs_str_char(s, '[');
    if (o < 0) return nullptr;
    int depth = 0;
    for (int i = o; s[i]; i++) {
        if (s[i] == '[') depth++;
        else if (s[i] == '}' && --depth == 0) return copyRange(s, o + 1, i, resultText, RS_RESULT_SIZE);
    }
    return nullptr;
}

// Tells which access comes first. "a.b[2]" gives bracket -1 and dot 1; "a[2].b" gives 1 and 4. A
// point inside the brackets is not reported, since the search resumes at the closing one.
void RSScript::rs_str_interval_get(const char* s, int* bracket, int* dot) {
    int b = rs_str_char(s, '[');
    int d = rs_str_char(s, '.');
    if (d >= 0 && (b < 0 || d < b)) {
        *bracket = -1;
        *dot = d;
        return;
    }
    *bracket = b;
    *dot = -1;
    if (b < 0) return;
    int e = closeBracket(s, b);
    if (e < 0) return;
    const char* p = strchr(s + e, '.');
    if (p) *dot = (int)(p - s);
}

int RSScript::rs_str_interval_get_end_ptr(const char* s, int i) { return closeBracket(s, i); }

// Each call returns the part up to the next c and moves pos past it, null meaning the end. "a,,b"
// gives "a", "", "b"; a separator at the very end adds no empty part. A call overwrites the part
// before it.
char* RSScript::rs_str_parse_char(const char* s, int* pos, char c) {
    if (!s[*pos]) return nullptr;
    int i = *pos;
    while (s[i] && s[i] != c) i++;
    copyRange(s, *pos, i, parseText, RS_PARSE_SIZE);
    *pos = s[i] ? i + 1 : i;
    return parseText;
}

namespace {
void readFloats(RSScript* r, const char* s, int n) {
    r->vector[0] = r->vector[1] = r->vector[2] = 0;
    // s may lie in parseText, which rs_str_parse_char overwrites, so a copy is parsed.
    std::string t(s);
    int pos = 0;
    for (int k = 0; k < n; k++) {
        char* part = r->rs_str_parse_char(t.c_str(), &pos, ',');
        if (!part) break;
        float v = 0;
        // A part that is not a number leaves its 0 and the next ones are still read: "1,x,3" gives
        // 1, 0, 3.
        if (sscanf(part, "%f", &v) == 1) r->vector[k] = v;
    }
}
}  // namespace

float* RSScript::rs_str_get_vector(const char* s) {
    readFloats(this, s, 3);
    return vector;
}

float* RSScript::rs_str_get_pixel(const char* s) {
    readFloats(this, s, 2);
    return vector;
}

// Clamps the length to what the text holds: from "abcdef", position 4 and length 5 give "ef". dst
// may overlap s and needs room for the final zero.
char* RSScript::rs_str_cut(const char* s, int pos, int n, char* dst) {
    int len = (int)strlen(s);
    if (pos > len) pos = len;
    if (n > len - pos) n = len - pos;
    if (n < 0) n = 0;
    memmove(dst, s + pos, (size_t)n);
    dst[n] = 0;
    return dst;
}

// Empties double-quoted texts but keeps their quotes: a = "x=y"; becomes a = "";. The output is
// never longer than the input, so a buffer of the same size is enough.
void RSScript::rs_str_remove_apostrophs(const char* s, char* dst) {
    bool dq = false;
    int j = 0;
    for (int i = 0; s[i]; i++) {
        if (dq && s[i] == '\\' && s[i + 1]) {
            i++;  // an escaped character of the text: a quote there does not end it
        } else if (s[i] == '"') {
            dq = !dq;
            dst[j++] = '"';
        } else if (!dq) dst[j++] = s[i];
    }
    dst[j] = 0;
}

// ---------------------------------------------------------------------------------------------
// Matching

bool RSScript::rs_str_match(const char* s, const char* p) { return rs_i_str_match(s, p) >= 0; }

int RSScript::rs_i_str_match(const char* s, const char* p) {
    const char* r = strstr(s, p);
    return r ? (int)(r - s) : -1;
}

bool RSScript::rs_str_matchbasic(const char* a, const char* b, int n) { return strncmp(a, b, (size_t)n) == 0; }

namespace {
// With both set, apostrophes hide text as well as double quotes; with tab set, p must be followed
// by a tab. Only the start of a match has to lie outside quotes. The character after p is read
// only once p has matched, so it is at worst the final zero.
bool matchOutside(const char* s, const char* p, bool both, bool tab) {
    size_t pl = strlen(p);
    bool dq = false, sq = false;
    for (int i = 0; s[i]; i++) {
        bool outside = !dq && !sq;
        if (outside) {
            if (!pl && !tab) return true;
            if (strncmp(s + i, p, pl) == 0 && (!tab || s[i + pl] == '\t')) return true;
        }
        if (s[i] == '"' && !sq) dq = !dq;
        else if (both && s[i] == '\'' && !dq) sq = !sq;
    }
    return false;
}
}  // namespace

bool RSScript::rs_str_match_gui(const char* s, const char* p) { return matchOutside(s, p, false, false); }

bool RSScript::rs_str_matchg(const char* s, const char* p) { return matchOutside(s, p, true, false); }

// Compares the start of s, stripped of its blanks, with p. p itself is not stripped, so it must be
// given without blanks: " int n" matches "intn".
bool RSScript::rs_str_matching(const char* s, const char* p) {
    std::string t;
    for (; *s; s++)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') t += *s;
    return strncmp(t.c_str(), p, strlen(p)) == 0;
}

bool RSScript::rs_str_matchbasictab(const char* a, const char* b, int n) {
    return (int)strlen(a) > n && strncmp(a, b, (size_t)n) == 0 && a[n] == '\t';
}

bool RSScript::rs_str_matchtab(const char* s, const char* p) {
    size_t pl = strlen(p);
    for (int i = 0; s[i]; i++)
        if (strncmp(s + i, p, pl) == 0 && s[i + pl] == '\t') return true;
    return false;
}

bool RSScript::rs_str_matchtab_gui(const char* s, const char* p) { return matchOutside(s, p, false, true); }

// Compares n positions without looking for a final zero, so both texts must have at least n
// characters.
int RSScript::rs_str_matchbasic_approx_err(const char* a, const char* b, int n) {
    int e = 0;
    for (int i = 0; i < n; i++)
        if (a[i] != b[i]) e++;
    return e;
}

bool RSScript::rs_str_matchbasic_approx(const char* a, const char* b, int n) {
    return rs_str_matchbasic_approx_err(a, b, n) < 3;
}

bool RSScript::rs_str_match_approx(const char* s, const char* p) {
    int ls = (int)strlen(s), lp = (int)strlen(p);
    // Two differences are allowed, so a pattern of one or two characters matches at any position
    // where it fits.
    for (int i = 0; i + lp <= ls; i++)
        if (rs_str_matchbasic_approx_err(s + i, p, lp) <= 2) return true;
    return false;
}

// Gives the smallest number of differences over all positions, and also tries leaving out one
// character of s: "loop" against "lxoop" gives 0 once the 'x' is dropped. 10000 means that p is
// longer than s.
int RSScript::rs_str_match_approx_err(const char* s, const char* p) {
    int ls = (int)strlen(s), lp = (int)strlen(p);
    if (lp == 0) return 0;
    if (lp > ls) return 10000;
    int best = 10000;
    char copy[512];
    for (int i = 0; i + lp <= ls; i++) {
        int e = rs_str_matchbasic_approx_err(s + i, p, lp);
        if (e < best) best = e;
        int n = ls - i;
        // The work copy holds 511 characters, so a longer rest of s is cut to fit.
        if (n > 511) n = 511;
        for (int j = 0; j < lp && j < n; j++) {
            // the copy of s from i on without its character j, compared over lp characters
            memcpy(copy, s + i, (size_t)j);
            memcpy(copy + j, s + i + j + 1, (size_t)(n - j - 1));
            copy[n - 1] = 0;
            int err = 0;
            // The copy is one character shorter than the window; positions of p past its end count
            // as differences.
            for (int k = 0; k < lp; k++)
                if (k >= n - 1 || copy[k] != p[k]) err++;
            if (err < best) best = err;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------------------------
// Parenthesis and validity tests

bool RSScript::rs_str_test_if_valid(const char* s) {
    // Only the totals are compared: order does not matter, so ")(" passes, and quoted characters
    // count too.
    int p = 0, b = 0;
    for (; *s; s++) {
        if (*s == '(') p++;
        else if (*s == ')') p--;
        else if (*s == '[') b++;
        else if (*s == ']') b--;
    }
    return p == 0 && b == 0;
}

// Tells whether the pair that opens the text also closes it: true for "(a+b)", false for "(a)(b)".
// An opening that is never closed counts as true.
bool RSScript::rs_str_parentheses(const char* s) {
    if (s[0] != '(') return false;
    int e = closeParen(s, 0, 2);
    return e < 0 || e == (int)strlen(s) - 1;
}

bool RSScript::rs_str_is_parentheses_englobant(const char* s) {
    if (s[0] != '(') return false;
    int e = closeParen(s, 0, 0);
    return e < 0 || e == (int)strlen(s) - 1;
}

bool RSScript::rs_str_is_begin(const char* s) { return firstOutside(s, '{', 2) >= 0; }

bool RSScript::rs_str_is_end(const char* s) { return firstOutside(s, '}', 2) >= 0; }

// An empty text counts as blank; a carriage return does not.
bool RSScript::rs_str_text_void(const char* s) {
    for (; *s; s++)
        if (*s != ' ' && *s != '\t' && *s != '\n') return false;
    return true;
}

bool RSScript::rs_str_return_string_apostrophes(const char* s) { return strchr(s, '"') != nullptr; }

// Tests the characters only, so "1-2" and an empty text pass as well.
bool RSScript::isnumb(const char* s) {
    for (; *s; s++)
        if (!((*s >= '0' && *s <= '9') || *s == '-' || *s == '.')) return false;
    return true;
}

int RSScript::BadUseFunction(const char* s) {
    // An assignment whose value holds a text is not checked: its quotes may hold escapes.
    const char* q = strpbrk(s, "\"'");
    const char* e = strchr(s, '=');
    if (q && e && e < q) return 0;
    bool dq = false, sq = false;
    int p = 0, b = 0;
    for (; *s; s++) {
        char c = *s;
        if (c == '"' && !sq) dq = !dq;
        else if (c == '\'' && !dq) sq = !sq;
        else if (!dq && !sq) {
            if (c == '(') p++;
            else if (c == ')') p--;
            else if (c == '[') b++;
            else if (c == ']') b--;
        }
    }
    // The order decides which fault is reported when there are several. ReadProgramFromFile turns
    // the code into an index in its message table, so the two must change together.
    if (b != 0) return -1;
    if (dq) return -2;
    if (sq) return -3;
    if (p != 0) return -4;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Operators

int RSScript::rs_str_return_operator(const char* s) {
    // Only a text with a ';' is taken as a statement. The codes are tried in the order of sOP, so
    // "a += 1;" gives 8 and not the 12 of "=".
    if (!strchr(s, ';')) return -1;
    for (int k = 6; k < 14; k++)
        if (strstr(s, sOP[k])) return k;
    return -1;
}

// Quoted text is emptied first, so the operator in s = "a++"; is "=" (12) and not "++" (6).
int RSScript::rs_str_test_operateur(const char* s) {
    std::string t(strlen(s) + 1, 0);
    rs_str_remove_apostrophs(s, &t[0]);
    return rs_str_return_operator(t.c_str());
}

// The two-character forms come first, or "<=" would be taken for '<'. "!=" gives 0, whose entry in
// sOP is empty, and -1 means no comparison.
int RSScript::rs_str_return_operator_if(const char* s) {
    if (strstr(s, "==")) return 1;
    if (strstr(s, "<=")) return 2;
    if (strstr(s, ">=")) return 3;
    if (strchr(s, '<')) return 4;
    if (strchr(s, '>')) return 5;
    if (strstr(s, "!=")) return 0;
    return -1;
}

namespace {
// A separate block that no table registers: the caller frees it.
char* ownedCopy(const char* s, int from, int to, int cap) {
    char* r = zalloc(cap);
    copyRange(s, from, to, r, cap);
    return r;
}
}  // namespace

// Takes the text up to the operator without its leading blanks, cut to 255 characters. A '+' or
// '-' ends it only when doubled or followed by '=', so "t[i+1] = 2;" gives "t[i+1] ", with the
// blank before the '=' kept.
char* RSScript::rs_str_return_operator_left(const char* s) {
    int i = 0;
    while (s[i] == ' ' || s[i] == '\t') i++;
    int start = i;
    for (; s[i]; i++) {
        char c = s[i], n = s[i + 1];
        if (c == '=' || c == '~' || c == '<' || c == '>') break;
        if ((c == '*' || c == '/') && n == '=') break;
        if (c == '+' && (n == '=' || n == '+')) break;
        if (c == '-' && (n == '=' || n == '-')) break;
    }
    return ownedCopy(s, start, i, 256);
}

namespace {
// The length of s up to its first ';' outside quoted text (a quote after a backslash is part of
// the text), or its whole length.
int toStatementEnd(const char* s) {
    bool dq = false, sq = false;
    int i = 0;
    for (; s[i]; i++) {
        if (s[i] == '\\' && s[i + 1]) {
            i++;
            continue;
        }
        if (s[i] == '"' && !sq) dq = !dq;
        else if (s[i] == '\'' && !dq) sq = !sq;
        else if (s[i] == ';' && !dq && !sq) break;
    }
    return i;
}
}  // namespace

int RSScript::rs_str_statement_end(const char* s) { return toStatementEnd(s); }

char* RSScript::rs_str_return_operator_right(const char* s) {
    // An '=' is stepped over, so "a += 2;" gives " 2", while '~', '<' or '>' stays at the head of
    // the result. "a++;" has none of these and gives an empty text.
    const char* p = strpbrk(s, "~<>=");
    if (!p) return ownedCopy("", 0, 0, 256);
    if (*p == '=') p++;
    // Whole: a statement text over its limit is refused where it is stored, never cut.
    const int n = toStatementEnd(p);
    return ownedCopy(p, 0, n, n + 1 > 256 ? n + 1 : 256);
}

namespace {
int comparisonAt(const char* s) {
    bool dq = false, sq = false;
    for (int i = 0; s[i]; i++) {
        if (s[i] == '"' && !sq) dq = !dq;
        else if (s[i] == '\'' && !dq) sq = !sq;
        else if (!dq && !sq && strchr("!<=>", s[i])) return i;
    }
    return -1;
}
}  // namespace

// Without a comparison outside quotes the whole text is returned; the block is sized to it, so
// nothing is cut.
char* RSScript::rs_str_return_operator_left2(const char* s) {
    int i = comparisonAt(s);
    int n = (int)strlen(s);
    return ownedCopy(s, 0, i < 0 ? n : i, (i < 0 ? n : i) + 1);
}

char* RSScript::rs_str_return_operator_right2(const char* s) {
    int i = comparisonAt(s);
    if (i < 0) return ownedCopy("", 0, 0, 256);
    // The whole comparison operator is stepped over: its first character, then an '='.
    const char* p = s + i + 1;
    if (*p == '=') p++;
    // For "a <= 3;" this gives " 3". Unlike the left side, it is cut to 255 characters.
    return ownedCopy(p, 0, toStatementEnd(p), 256);
}

// ---------------------------------------------------------------------------------------------
// Formatting

void RSScript::rs_str_upcase(char* s) {
    for (; *s; s++)
        if (*s >= 'a' && *s <= 'z') *s = (char)(*s - 'a' + 'A');
}

// The buffer needs two bytes more than the text and its final zero.
void RSScript::rs_str_add_parentheses(char* s) {
    size_t n = strlen(s);
    memmove(s + 1, s, n);
    s[0] = '(';
    s[n + 1] = ')';
    s[n + 2] = 0;
}

// Adds no final zero: the caller ends the text and makes sure there is room. Writing -12 at 3
// returns 6, the next free position.
int RSScript::write_int(char* buf, int pos, int v) {
    char t[16];
    int n = snprintf(t, sizeof(t), "%d", v);
    memcpy(buf + pos, t, (size_t)n);
    return pos + n;
}

// Two spaces for each level, limited to the buffer. The result lies in scratch[3], so the next
// call or other use of that buffer changes it.
char* RSScript::tabs(int n) {
    int k = 2 * n;
    if (k > RS_SCRATCH_SIZE - 1) k = RS_SCRATCH_SIZE - 1;
    if (k < 0) k = 0;
    memset(scratch[3], ' ', (size_t)k);
    scratch[3][k] = 0;
    return scratch[3];
}

// Rewrites coded text in readable form, leaving double-quoted parts alone. The output can be
// longer than the input, so dst needs room for it; as it is built apart first, dst may be src
// itself.
char* RSScript::cnv(const char* src, char* dst) {
    std::string out;
    bool dq = false;
    // Read as unsigned, so that bytes from 128 up do not turn negative in the sums below.
    const unsigned char* s = (const unsigned char*)src;
    for (int i = 0; s[i]; i++) {
        unsigned char c = s[i];
        if (c == '"') {
            dq = !dq;
            out += (char)c;
            continue;
        }
        if (!dq) {
            // The byte after one of these letters is a number shifted by 128: 133 is written as 5.
            // A letter that ends the text has no such byte and is copied as it is.
            if (strchr("TVGPC~", c) && c && s[i + 1]) {
                out += (char)c;
                out += std::to_string((s[i + 1] + 128) % 256);
                i++;
                continue;
            }
            if (c == 'F' && s[i + 1] && s[i + 2]) {
                out += 'F';
                // Two shifted bytes make one number in base 127: 130 and 131 stand for 2 and 3,
                // giving 2 * 127 + 3 = 257.
                out += std::to_string(((s[i + 1] + 128) % 256) * 127 + (s[i + 2] + 128) % 256);
                i += 2;
                continue;
            }
            const char* name = nullptr;
            switch (c) {
                case 'U': name = "Abs"; break;
                case 'W': name = "Sin"; break;
                case 'Y': name = "Sqrt"; break;
                case 'Z': name = "Cos"; break;
                case 'w': name = "aSin"; break;
                case 'z': name = "aCos"; break;
                default: break;
            }
            if (name) {
                out += name;
                continue;
            }
        }
        out += (char)c;
    }
    memcpy(dst, out.c_str(), out.size() + 1);
    return dst;
}

// ---------------------------------------------------------------------------------------------
// Free helpers

bool isentier(const char* text) {
    // Digits only: a sign is refused, while an empty text passes.
    for (; *text; text++)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// Checks the characters, not the form: "2*(3" passes, a blank or a point does not.
bool simpleexpression(const char* text) {
    for (; *text; text++)
        if (!((*text >= '0' && *text <= '9') || strchr("()*+-/", *text))) return false;
    return true;
}

// Checks length characters from start on, a range that must lie inside the text. A '-' is accepted
// only as the first one, an empty range passes, and points are not counted, so "1.2.3" passes too.
bool numberscan(const char* text, int start, int length) {
    if (length <= 0) return true;
    int i = start;
    if (text[i] == '-') i++;
    else if (!((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return false;
    for (; i < start + length; i++)
        if (!((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return false;
    return true;
}
