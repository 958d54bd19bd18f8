/*
 * Carries out the scripts' text functions: slot arrays inside one string, searches, splitting,
 * scanning, number formatting and word dictionaries. Most functions come in two forms, one that
 * looks its variables up by name and one that gets them directly, and both hand over to a shared
 * helper. The helpers mostly work on a std::string copy and write the result back through Put or
 * PutSlot. The dictionaries are the only state kept between calls: they must be initialised before
 * words are stored, and FreeAllDictionaries empties them.
 */
#include "scriptlib/script_strings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/runtime_error.h"
#include "script/storage.h"
#include "script/variable.h"
#include "scriptlib/script_text.h"

using namespace scripttext;

namespace {

// -------------------------------------------------------------------------------------------
// String arrays and searches

// The elements of a named int or float array (count cut to its storage), or null.
template <class T>
T* namedArray(const Variable& name, uint32_t type, int* nb) {
    // The count is only ever lowered, to what the array's storage holds. A negative count stays
    // negative, and the callers' loops then do not run.
    Variable* v = Named(name);
    if (!v || v->type != type) return nullptr;
    T* data = type == VAR_INT_ARRAY ? (T*)v->intData : (T*)v->floatData;
    if (!data) return nullptr;
    const int64_t n = ArrayBound(v);
    if (*nb > n) *nb = (int)n;
    return data;
}

// The first of nb slots equal to s, -1 when none.
int slotIndex(Variable& array, const std::string& s, int size, int nb) {
    // Compares whole texts, case included, and stops early at the first slot the array does not
    // have, even when nb promises more.
    for (int k = 0; k < nb; k++) {
        int64_t room = 0;
        if (!Slot(array, k, size, &room)) break;
        if (SlotText(array, k, size) == s) return k;
    }
    return -1;
}

// Slots pos to nb - 1, each followed by a space.
std::string lastSlots(Variable& array, int size, int pos, int nb) {
    // A negative pos starts at slot 0. The space also follows the last slot: "a" and "b" give "a b
    // ".
    std::string r;
    for (int k = pos < 0 ? 0 : pos; k < nb; k++) {
        int64_t room = 0;
        if (!Slot(array, k, size, &room)) break;
        r += SlotText(array, k, size);
        r += ' ';
    }
    return r;
}

// Dropping these first lets a text with "\r\n" line ends split exactly like one with "\n".
std::string withoutCarriageReturns(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (c != '\r') r += c;
    return r;
}

// A line goes into a 1024-byte line buffer: 1023 characters at most.
constexpr size_t LINE_MAX_CHARS = 1023;
// A field longer than this ends the split.
constexpr size_t FIELD_MAX_CHARS = 256;

// A run of line feeds counts as one separator, so "a\n\nb\n" gives two lines. Line feeds at the
// very start still yield one empty first slot, because the skipping happens only after a line is
// stored.
int splitLines(Variable& array, const std::string& source, int size) {
    const std::string t = withoutCarriageReturns(source);
    if (t.empty()) return 0;
    int count = 0;
    size_t i = 0;
    for (bool first = true; first || i < t.size(); first = false) {
        size_t e = t.find('\n', i);
        if (e == std::string::npos) e = t.size();
        std::string line = t.substr(i, e - i);
        if (line.size() > LINE_MAX_CHARS) line.resize(LINE_MAX_CHARS);
        // The first line that cannot be stored ends the split, and the count covers only the
        // stored lines.
        if (!PutSlot(array, count, size, line)) break;
        count++;
        i = e;
        while (i < t.size() && t[i] == '\n') i++;
    }
    return count;
}

// Unlike splitLines this keeps empty fields: "a,,b" split at commas gives "a", "" and "b". A
// separator at the very end adds no further field, so "a," gives one.
int splitFields(Variable& array, const std::string& source, int size, char c) {
    const std::string t = withoutCarriageReturns(source);
    int count = 0;
    size_t i = 0;
    while (i < t.size()) {
        size_t e = t.find(c, i);
        if (e == std::string::npos) e = t.size();
        // The fields stored before the overlong one stay in the array and are counted.
        if (e - i > FIELD_MAX_CHARS) break;
        if (!PutSlot(array, count, size, t.substr(i, e - i))) break;
        count++;
        i = e + 1;
    }
    return count;
}

// Only the low 8 bits of the character code are searched for. The result is a position from 0, or
// -1.
int charIndex(const Variable& v, int c) {
    const std::string s = Str(v);
    const size_t at = s.find((char)c);
    return at == std::string::npos ? -1 : (int)at;
}

// Removes tabs, line feeds, carriage returns and spaces in place.
void cleanInPlace(Variable& v) {
    // k never passes i, so each write lands on a byte already read and no second buffer is needed.
    // The end mark is written only when something was removed; otherwise the old one still stands.
    const int64_t n = Length(v);
    int64_t k = 0;
    for (int64_t i = 0; i < n; i++)
        if (!strchr(" \t\n\r", v.text[i])) v.text[k++] = v.text[i];
    if (k < n) v.text[k] = 0;
}

// -------------------------------------------------------------------------------------------
// Formatted scanning

// One conversion of a scan format: the format piece from the end of the previous one to the end
// of this conversion, and what it reads.
struct Conversion {
    std::string piece;  // literal text, then "%" and the conversion without its length modifier
    char kind;          // 'i' integer, 'u' unsigned, 'f' float, 's' text, 'c' characters, 'n' count
    // A suppressed conversion consumes text but stores nothing and takes no target variable.
    bool suppressed;
    int width;          // 0: none
};

// The conversions of fmt; false when a conversion is not understood (the scan stops before it).
std::vector<Conversion> conversions(const std::string& fmt, std::string* tail) {
    // Cuts the format so that each conversion can be run by its own sscanf call. On a conversion
    // it cannot handle it stops and returns the ones before it, with the literal text still
    // pending in *tail.
    std::vector<Conversion> out;
    std::string piece;
    size_t i = 0;
    while (i < fmt.size()) {
        if (fmt[i] != '%') {
            piece += fmt[i++];
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            // Both signs are kept, since the piece is used again as a format, where "%%" stands
            // for one percent sign.
            piece += "%%";
            i += 2;
            continue;
        }
        Conversion c{};
        size_t j = i + 1;
        if (j < fmt.size() && fmt[j] == '*') c.suppressed = true, j++;
        while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') {
            // The test stops the number from growing past 999999, so a long row of digits cannot
            // overflow the int.
            if (c.width < 100000) c.width = c.width * 10 + (fmt[j] - '0');
            j++;
        }
        while (j < fmt.size() && strchr("hlLqjzt", fmt[j])) j++;
        // A format that ends in the middle of a conversion drops that conversion.
        if (j >= fmt.size()) break;
        const char k = fmt[j];
        std::string conversion;
        // The script's own length modifier is replaced by the one matching the variables used in
        // script_scanf: "%hd" becomes "%lld" for a long long, "%f" becomes "%lf" for a double. A
        // mismatch would make sscanf write the wrong number of bytes.
        if (strchr("di", k)) c.kind = 'i', conversion = std::string("ll") + k;
        else if (strchr("uoxX", k)) c.kind = 'u', conversion = std::string("ll") + k;
        else if (strchr("feEgGaA", k)) c.kind = 'f', conversion = std::string("l") + k;
        else if (k == 's') c.kind = 's', conversion = "s";
        else if (k == 'c') c.kind = 'c', conversion = "c";
        else if (k == 'n') c.kind = 'n', conversion = "n";
        else if (k == '[') {
            // A "]" directly after "[" or "[^" belongs to the set and does not close it. For
            // "%[^]]" the search therefore starts behind the first "]" and the conversion is
            // "[^]]".
            size_t e = j + 1;
            if (e < fmt.size() && fmt[e] == '^') e++;
            if (e < fmt.size() && fmt[e] == ']') e++;
            while (e < fmt.size() && fmt[e] != ']') e++;
            if (e >= fmt.size()) break;
            c.kind = 's';
            conversion = fmt.substr(j, e - j + 1);
            j = e;
        } else {
            break;
        }
        // the text conversions read into a scratch of 4096 bytes
        if ((c.kind == 's' || c.kind == 'c') && (c.width == 0 || c.width > 4095)) c.width = c.kind == 'c' && c.width == 0 ? 1 : 4095;
        // The literal text goes in front of the conversion: "x=%5d" is stored as "x=%5lld".
        c.piece = piece + "%" + (c.suppressed ? "*" : "") + (c.width ? std::to_string(c.width) : "") + conversion;
        piece.clear();
        out.push_back(c);
        i = j + 1;
    }
    *tail = piece;
    return out;
}

void storeNumber(Variable* v, long long i, double f, bool isFloat) {
    // The target's type decides the conversion. An int target takes the low 32 bits of a whole
    // number and drops the fraction of a float; a float read into a string is written with six
    // decimals. Other types are left alone.
    if (v->type == VAR_INT) v->intValue = isFloat ? (int32_t)f : (int32_t)i;
    else if (v->type == VAR_FLOAT) v->floatValue = isFloat ? (float)f : (float)i;
    else if (IsString(v)) {
        char b[64];
        if (isFloat) snprintf(b, sizeof b, "%f", f);
        else snprintf(b, sizeof b, "%lld", i);
        Put(*v, b, strlen(b));
    }
}

// -------------------------------------------------------------------------------------------
// Brackets, quotes, intervals

constexpr size_t SNAME_MAX = 4095;      // the 4096-byte result buffers
constexpr size_t BOOL_STR_MAX = 1023;   // the 1024-byte result buffers

// Overlong results are shortened silently rather than refused.
std::string cut(std::string s, size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

// The text strictly inside the first `open` and its balancing `close` from position from; the
// position just behind the closing one in *after. False when there is none.
bool balanced(const std::string& t, size_t from, char open, char close, std::string* inside, size_t* after) {
    // In "f(a(b)c)d" the depth returns to 0 at position 7, so *inside is "a(b)c" and *after is 8.
    // Only the first opening character is tried: "((a)" gives false although its inner pair would
    // balance.
    const size_t o = t.find(open, from);
    if (o == std::string::npos) return false;
    int depth = 1;
    for (size_t i = o + 1; i < t.size(); i++) {
        if (t[i] == open) depth++;
        else if (t[i] == close && --depth == 0) {
            *inside = t.substr(o + 1, i - o - 1);
            if (after) *after = i + 1;
            return true;
        }
    }
    return false;
}

// An empty result can mean either that there is no balanced pair or that nothing stands between
// the two.
std::string parenthesesOf(const std::string& t) {
    std::string r;
    return balanced(t, 0, '(', ')', &r, nullptr) ? cut(r, SNAME_MAX) : std::string();
}

// Takes what lies between the first two quote characters. A backslash has no special meaning, so
// an escaped quote ends the text as well.
std::string guillemetsOf(const std::string& t) {
    const size_t a = t.find('"');
    if (a == std::string::npos) return std::string();
    const size_t b = t.find('"', a + 1);
    if (b == std::string::npos) return std::string();
    return cut(t.substr(a + 1, b - a - 1), SNAME_MAX);
}

// Unlike parenthesesOf, the result keeps the parentheses and runs on over whatever is attached
// behind them: "(a b)+(c)" comes back whole. The inner loop takes blanks too while a parenthesis
// is open; the outer one stops at a blank.
std::string parenthesesBoolOf(const std::string& t) {
    const size_t o = t.find('(');
    if (o == std::string::npos) return std::string();
    int depth = 1;
    size_t i = o + 1;
    auto count = [&](char c) { depth += c == '(' ? 1 : c == ')' ? -1 : 0; };
    for (;;) {
        if (i >= t.size() || Blank((unsigned char)t[i])) break;
        count(t[i++]);
        while (depth != 0 && i < t.size()) count(t[i++]);
    }
    // The text ended with a parenthesis still open, so nothing is returned.
    if (i >= t.size() && depth > 0) return std::string();
    return cut(t.substr(o, i - o), BOOL_STR_MAX);
}

// Gives the text between the first start marker and the first end marker behind it: "a<b>c" with
// "<" and ">" gives "b". If either marker is missing the result is empty.
std::string intervalOf(const std::string& t, const std::string& start, const std::string& end) {
    if (start.size() > t.size()) return std::string();
    size_t s = std::string::npos;
    for (size_t p = 0; p + start.size() <= t.size(); p++)
        if (t.compare(p, start.size(), start) == 0) {
            s = p;
            break;
        }
    if (s == std::string::npos) return std::string();
    // The search for the end begins behind the start marker, so equal markers on both sides work
    // and the start is not taken for the end.
    const size_t from = s + start.size();
    size_t e = std::string::npos;
    for (size_t p = from; p == from || p + end.size() <= t.size(); p++) {
        if (p + end.size() <= t.size() && t.compare(p, end.size(), end) == 0) {
            e = p;
            break;
        }
        if (p >= t.size()) break;
    }
    if (e == std::string::npos) return std::string();
    return cut(t.substr(from, e - from), BOOL_STR_MAX);
}

// -------------------------------------------------------------------------------------------
// Tokens

enum TokenRule { TOKENS_PROTECTED, TOKENS_QUOTES, TOKENS_PLAIN, TOKENS_COMMA };

// Cuts t into slots of dest and returns their number. The rule decides when a separator does not
// count: within quotes or open parentheses for TOKENS_PROTECTED, within quotes for TOKENS_QUOTES
// and TOKENS_COMMA, and never for TOKENS_PLAIN. Runs of separators make no empty tokens.
int tokens(const std::string& t, size_t from, Variable& dest, int size, TokenRule rule) {
    if (size < 1) return 0;
    auto separator = [&](unsigned char c) {
        // A space does not separate under the comma rule: "a b, c" gives "a b" and " c", the
        // second with its leading space.
        return rule == TOKENS_COMMA ? (c == 0 || c == 9 || c == 10 || c == 13 || c == ',') : Blank(c);
    };
    int k = 0;
    size_t i = from;
    for (;;) {
        while (i < t.size() && separator((unsigned char)t[i])) i++;
        if (i >= t.size()) break;
        bool quoted = false;
        int depth = 0;
        const size_t s = i;
        while (i < t.size()) {
            const unsigned char c = (unsigned char)t[i];
            bool ends = separator(c);
            if (ends) {
                // With "<= 0" a stray closing parenthesis, which takes the depth to -1, does not
                // glue the rest of the text together.
                if (rule == TOKENS_PROTECTED) ends = !quoted && depth <= 0;
                else if (rule == TOKENS_QUOTES || rule == TOKENS_COMMA) ends = !quoted;
            }
            if (ends) break;
            // Quote characters switch the state but stay part of the token.
            if (c == '"') quoted = !quoted;
            else if (c == '(') depth++;
            else if (c == ')') depth--;
            i++;
        }
        int64_t room = 0;
        char* slot = Slot(dest, k, size, &room);
        if (!slot) break;  // more tokens than the destination holds
        // The whole slot is cleared first, which removes a longer earlier text and supplies the
        // end mark for the copy below.
        memset(slot, 0, (size_t)room);
        // A token that does not fit is cut to one byte less than the slot, keeping the last zero.
        const size_t n = (int64_t)(i - s) < room ? i - s : (size_t)(room - 1);
        memcpy(slot, t.data() + s, n);
        k++;
    }
    return k;
}

// The two named strings of a token or extraction built-in; null with *result set.
bool namedPair(const Variable& a, const Variable& b, const char* fn, Variable** va, Variable** vb, int* result) {
    *va = Named(a);
    *vb = Named(b);
    // A name that finds nothing goes through NameError, whereas a variable found that is not a
    // string gives a plain 0.
    if (!*va || !*vb) {
        *result = NameError(fn);
        return false;
    }
    if (!IsString(*va) || !IsString(*vb)) {
        *result = 0;
        return false;
    }
    return true;
}

// -------------------------------------------------------------------------------------------
// Dictionaries

struct Noeud {
    Noeud* child[256];
    // -1 marks a node where no stored word ends, as on the way to a longer word.
    int32_t tag;
    Noeud() : child(), tag(-1) {}
};

// A null root means the dictionary was not initialised. The node count includes the root and is
// checked against DICTIONARY_MAX_NODES.
struct Dictionary {
    Noeud* root = nullptr;
    int nodes = 0;
};
// Shared by all scripts' dictionary calls and addressed by number from 0 to 63; the trees live
// until they are initialised again or freed.
Dictionary Arbre[64];

// Uses its own stack instead of recursion, because the tree is as deep as its longest word and a
// long one could exhaust the call stack. A null tree is accepted.
void FreeArbre(Noeud* n) {
    std::vector<Noeud*> stack;
    if (n) stack.push_back(n);
    while (!stack.empty()) {
        Noeud* x = stack.back();
        stack.pop_back();
        for (Noeud* c : x->child)
            if (c) stack.push_back(c);
        delete x;
    }
}

Dictionary* dictionary(int d) { return d >= 0 && d < 64 ? &Arbre[d] : nullptr; }

// Any earlier tree is freed first, so initialising twice starts afresh without a leak. The count
// starts at 1 for the root.
void initDictionary(Dictionary& d) {
    FreeArbre(d.root);
    d.root = new Noeud();
    d.nodes = 1;
}

// Follows the part of the word already in the tree, then adds one node per missing byte: with
// "car" stored, "cart" costs one node. Storing a word again replaces its tag. Without a root
// nothing is stored and the result is 0.
int storeWord(Dictionary& d, const std::string& w, int tag) {
    if (!d.root) return 0;
    Noeud* n = d.root;
    size_t i = 0;
    for (; i < w.size() && n->child[(unsigned char)w[i]]; i++) n = n->child[(unsigned char)w[i]];
    // Checked before anything is allocated, so a refused word leaves the tree unchanged.
    if ((int64_t)d.nodes + (int64_t)(w.size() - i) > DICTIONARY_MAX_NODES) return -1;
    for (; i < w.size(); i++) {
        // The reference names the parent's own entry, so assigning to it links the new node into
        // the tree.
        Noeud*& c = n->child[(unsigned char)w[i]];
        c = new Noeud();
        d.nodes++;
        n = c;
    }
    n->tag = tag;
    return 0;
}

// A stored word's mere beginning gives -1: with only "car" stored, "ca" is reached but carries no
// tag. An unknown or uninitialised dictionary gives -1 too.
int lookupWord(int dico, const std::string& w) {
    Dictionary* d = dictionary(dico);
    if (!d || !d->root) return -1;
    const Noeud* n = d->root;
    for (unsigned char c : w) {
        n = n->child[c];
        if (!n) return -1;
    }
    return n->tag;
}

// The text of v from position ofs (-1 in *ok when ofs lies outside it).
std::string fromOffset(const Variable& v, int ofs, bool* ok) {
    // An offset equal to the length is accepted and gives an empty text.
    const std::string s = Str(v);
    *ok = ofs >= 0 && (size_t)ofs <= s.size();
    return *ok ? s.substr((size_t)ofs) : std::string();
}

// The number replaces the text of v. Whole numbers pass through the double unchanged, because it
// holds every 32-bit int exactly.
int putNumber(Variable& v, const char* fmt, double x, bool isFloat) {
    char b[128];
    if (isFloat) snprintf(b, sizeof b, fmt, x);
    else snprintf(b, sizeof b, fmt, (int)x);
    Put(v, b, strlen(b));
    return 0;
}

// Writes over the text from pos and ends it right behind the number, so what followed is cut off.
// The new end is returned, so calls can be chained. A position outside the storage comes back
// unchanged.
int addNumberAt(Variable& v, int pos, const char* fmt, int val) {
    const int64_t c = Capacity(v);
    if (pos < 0 || pos >= c) return pos;
    char b[64];
    snprintf(b, sizeof b, fmt, val);
    int64_t n = (int64_t)strlen(b);
    // One byte is kept for the end mark: with a capacity of 8 and pos 5, 1234 is cut to "12" and
    // the result is 7.
    if (n > c - 1 - pos) n = c - 1 - pos;
    memcpy(v.text + pos, b, (size_t)n);
    v.text[pos + n] = 0;
    return pos + (int)n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// String arrays and searches

int script_int_in(Variable* a, Program*) {
    // The second argument is the array's name. A missing name, another type or an absent value all
    // give -1.
    int nb = a[2].intValue;
    const int32_t* d = namedArray<int32_t>(a[1], VAR_INT_ARRAY, &nb);
    if (!d) return -1;
    for (int i = 0; i < nb; i++)
        if (d[i] == a[0].intValue) return i;
    return -1;
}

// Compares exactly, so a value that came out of a calculation may be missed by its last bit;
// script_float_approx_in allows for that.
int script_float_in(Variable* a, Program*) {
    int nb = a[2].intValue;
    const float* d = namedArray<float>(a[1], VAR_FLOAT_ARRAY, &nb);
    if (!d) return -1;
    for (int i = 0; i < nb; i++)
        if (d[i] == a[0].floatValue) return i;
    return -1;
}

int script_float_approx_in(Variable* a, Program*) {
    int nb = a[2].intValue;
    const float* d = namedArray<float>(a[1], VAR_FLOAT_ARRAY, &nb);
    if (!d) return -1;
    for (int i = 0; i < nb; i++)
        if (std::fabs(d[i] - a[0].floatValue) < 0.001f) return i;
    return -1;
}

int script_get_num_str_array(Variable* a, Program*) {
    Variable* array = Named(a[0]);
    Variable* s = Named(a[1]);
    // A name that finds nothing gives -666, which keeps it apart from -1 for a text not in the
    // array.
    if (!array || !s) return -666;
    if (a[3].intValue <= 0 || !IsString(array)) return -1;
    return slotIndex(*array, Str(*s), a[2].intValue, a[3].intValue);
}

int script_get_num_str_array_ptr(Variable* a) {
    if (a[3].intValue <= 0) return -1;
    return slotIndex(a[0], Str(a[1]), a[2].intValue, a[3].intValue);
}

// The result follows strcmp, with 0 for equal, but a difference or a missing slot is -1. The
// second argument is the text itself here, not a name.
int script_get_cmp_str_array(Variable* a, Program*) {
    Variable* array = Named(a[0]);
    if (!array) return -666;
    int64_t room = 0;
    if (!IsString(array) || !Slot(*array, a[3].intValue, a[2].intValue, &room)) return -1;
    return SlotText(*array, a[3].intValue, a[2].intValue) == Str(a[1]) ? 0 : -1;
}

int script_get_cmp_str_array_ptr(Variable* a) {
    int64_t room = 0;
    if (!Slot(a[0], a[3].intValue, a[2].intValue, &room)) return -1;
    return SlotText(a[0], a[3].intValue, a[2].intValue) == Str(a[1]) ? 0 : -1;
}

int script_get_str_str_array(Variable* a, Program*) {
    Variable* array = Named(a[0]);
    Variable* s = Named(a[1]);
    if (!array || !s) return -1;
    int64_t room = 0;
    // When the slot does not exist the destination keeps its old text, and the result is still 0.
    if (IsString(array) && IsString(s) && Slot(*array, a[3].intValue, a[2].intValue, &room))
        Put(*s, SlotText(*array, a[3].intValue, a[2].intValue));
    return 0;
}

namespace {
// The argument list is the array, then count destinations, then the slot size and the first index.
// For count 3 the size is a[4] and the index a[5]. A destination whose slot is missing keeps its
// text.
int getSlots(Variable* a, int count) {
    const int size = a[count + 1].intValue, n = a[count + 2].intValue;
    for (int i = 0; i < count; i++) {
        int64_t room = 0;
        if (n + i >= n && Slot(a[0], (int64_t)n + i, size, &room)) Put(a[1 + i], SlotText(a[0], (int64_t)n + i, size));
    }
    return 0;
}
}  // namespace

int script_get_str_str_array_ptr(Variable* a) { return getSlots(a, 1); }
int script_get_2str_str_array_ptr(Variable* a) { return getSlots(a, 2); }
int script_get_3str_str_array_ptr(Variable* a) { return getSlots(a, 3); }
int script_get_4str_str_array_ptr(Variable* a) { return getSlots(a, 4); }

int script_set_str_str_array(Variable* a, Program*) {
    Variable* array = Named(a[0]);
    Variable* s = Named(a[1]);
    if (!array || !s) return -1;
    if (IsString(array) && IsString(s)) PutSlot(*array, a[3].intValue, a[2].intValue, Str(*s));
    return 0;
}

int script_set_str_str_array_ptr(Variable* a) {
    PutSlot(a[0], a[3].intValue, a[2].intValue, Str(a[1]));
    return 0;
}

// After the two names come the slot size, the first slot and the end, which is exclusive.
int script_get_last_str_array(Variable* a, Program*) {
    Variable* array = Named(a[0]);
    Variable* s = Named(a[1]);
    if (!array || !s) return -1;
    if (IsString(array) && IsString(s)) Put(*s, lastSlots(*array, a[2].intValue, a[3].intValue, a[4].intValue));
    return 0;
}

int script_get_last_str_array_ptr(Variable* a) {
    Put(a[1], lastSlots(a[0], a[2].intValue, a[3].intValue, a[4].intValue));
    return 0;
}

int script_set_str_str_array_from_formatted(Variable* a, Program*) {
    Variable* array = Named(a[0]);
    Variable* s = Named(a[1]);
    if (!IsString(array) || !IsString(s)) return 0;
    return splitLines(*array, Str(*s), a[2].intValue);
}

int script_set_str_str_array_from_formatted_char(Variable* a, Program*) {
    Variable* array = Named(a[0]);
    Variable* s = Named(a[1]);
    if (!IsString(array) || !IsString(s)) return 0;
    return splitFields(*array, Str(*s), a[2].intValue, (char)a[3].intValue);
}

// Finds the next slot with text behind index a[1] and before a[3]. Passing -1 starts at slot 0,
// and feeding each result back in visits all the filled slots in turn.
int script_nextline(Variable* a) {
    const int size = a[2].intValue, last = a[3].intValue;
    // The index is 64 bits wide so that adding 1 to the largest int does not overflow.
    for (int64_t k = (int64_t)a[1].intValue + 1; k < last; k++) {
        if (k < 0) continue;
        int64_t room = 0;
        const char* s = Slot(a[0], k, size, &room);
        if (!s) break;
        if (s[0]) return (int)k;
    }
    return -1;
}

int script_strchar_str(Variable* a, Program*) {
    Variable* v = Named(a[0]);
    if (!v) return -666;
    return IsString(v) ? charIndex(*v, a[1].intValue) : -1;
}

int script_strchar_str_ptr(Variable* a) { return charIndex(a[0], a[1].intValue); }
int script_strchar(Variable* a) { return charIndex(a[0], a[1].intValue); }

// The code is read as a signed byte: 65 gives 97, while 233 gives -23. Only the letters A to Z
// change.
int script_downchar(Variable* a) {
    const signed char c = (signed char)(a[0].intValue & 255);
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

int script_upchar(Variable* a) {
    const signed char c = (signed char)(a[0].intValue & 255);
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// The source is copied before the destination is written, so both may be the same string. An
// offset at or behind the end leaves the destination untouched.
int script_strdupofs(Variable* a) {
    const std::string src = Str(a[1]);
    const int ofs = a[2].intValue;
    if (ofs >= 0 && (size_t)ofs < src.size()) Put(a[0], src.substr((size_t)ofs));
    return 0;
}

int script_clean_char(Variable* a, Program*) {
    int r = 0;
    Variable* v = NamedString(a[0], "strCleanString", &r);
    if (!v) return r;
    cleanInPlace(*v);
    return 0;
}

int script_clean_char_ptr(Variable* a) {
    // Cleaning writes into the text, so a variable without storage is skipped.
    if (Capacity(a[0]) > 0) cleanInPlace(a[0]);
    return 0;
}

int script_getspaceleft_char(Variable* a, Program*) {
    int r = 0;
    Variable* v = NamedString(a[0], "leftspacechar", &r);
    if (!v) return r;
    const int n = (int)Length(*v);
    int pos = a[1].intValue;
    if (pos > n) pos = n;  // the terminator is the last byte looked at
    return WordLeft((const unsigned char*)v->text, n + 1, pos);
}

int script_getspaceright_char(Variable* a, Program*) {
    int r = 0;
    Variable* v = NamedString(a[0], "rightspacechar", &r);
    if (!v) return r;
    return WordRight((const unsigned char*)v->text, (int)Length(*v), a[1].intValue);
}

// Runs the format one conversion at a time, each on the text where the previous one stopped. The
// result is 0 on success as well, so a script cannot read from it how many values were stored.
int script_scanf(Variable* a) {
    const std::string text = Str(a[0]);
    std::string tail;
    const std::vector<Conversion> conv = conversions(Str(a[1]), &tail);
    int named = 0;
    for (const Conversion& c : conv) named += c.suppressed ? 0 : 1;
    // Between 1 and 12 storing conversions are accepted, and outside that range nothing is
    // scanned. Suppressed ones are not counted.
    if (named < 1 || named > 12) return 0;
    // the targets, in order; a name that finds nothing raises the error (or, with one pending,
    // is skipped)
    std::vector<Variable*> targets;
    // All names are looked up before the first value is stored, so an error raised here leaves
    // every target unchanged.
    for (int i = 0; i < named; i++) {
        Variable* v = Named(a[2 + i]);
        if (!v && !SCRIPT_RUNTIME_ERROR.load()) return ScriptRuntimeError("scan format", "Error in scan format variables.");
        targets.push_back(v);
    }
    size_t at = 0;
    int t = 0;
    std::vector<char> scratch(4096);
    for (const Conversion& c : conv) {
        // The added "%n" reports how much text was consumed. For "12 34" and "%d %d" the first
        // call uses 2 characters, the second 3, and the position ends at 5.
        const std::string piece = c.piece + "%n";
        const char* from = text.c_str() + at;
        // It stays -1 when sscanf stops before reaching the added "%n", which is how a failed
        // match shows.
        int used = -1;
        long long i = 0;
        unsigned long long u = 0;
        double f = 0;
        int got = 0;
        if (c.suppressed) {
            // sscanf does not count suppressed conversions in its result, so only the consumed
            // length tells whether the match worked.
            got = sscanf(from, piece.c_str(), &used);
            if (used < 0) break;
        } else {
            switch (c.kind) {
                case 'i': got = sscanf(from, piece.c_str(), &i, &used); break;
                case 'u': got = sscanf(from, piece.c_str(), &u, &used); i = (long long)u; break;
                case 'f': got = sscanf(from, piece.c_str(), &f, &used); break;
                case 'n': {
                    int n = 0;
                    got = sscanf(from, piece.c_str(), &n, &used);
                    // The count is relative to this piece, so the position already reached is
                    // added to give the count from the start of the text.
                    i = (long long)at + n;
                    // sscanf leaves count conversions out of its result, so success is taken from
                    // used instead.
                    got = used >= 0 ? 1 : 0;
                    break;
                }
                default:
                    // "%c" writes no end mark, and the buffer may hold a longer text from an
                    // earlier conversion; clearing it covers both.
                    std::fill(scratch.begin(), scratch.end(), 0);
                    got = sscanf(from, piece.c_str(), scratch.data(), &used);
                    break;
            }
            // The first mismatch ends the scan, and targets filled before it keep their new
            // values.
            if (got < 1 || used < 0) break;
            // The target index advances even when the target is null, which keeps conversions and
            // names in step.
            Variable* v = targets[(size_t)t++];
            if (v) {
                if (c.kind == 's' || c.kind == 'c') {
                    if (IsString(v)) Put(*v, scratch.data(), strnlen(scratch.data(), scratch.size()));
                } else {
                    storeNumber(v, i, f, c.kind == 'f');
                }
            }
        }
        at += (size_t)used;
        if (at > text.size()) break;
    }
    return 0;
}

// Leading white space is skipped and reading stops at the first character that does not fit:
// "12px" gives 12. A text without a number gives 0, the same as "0".
int script_retint_char(Variable* a) {
    int r = 0;
    Variable* v = NamedString(a[0], "retrieveint", &r);
    if (!v) return r;
    int x = 0;
    return sscanf(Str(*v).c_str(), "%d", &x) == 1 ? x : 0;
}

int script_retint_char_ptr(Variable* a) {
    int x = 0;
    return sscanf(Str(a[0]).c_str(), "%d", &x) == 1 ? x : 0;
}

float script_retfloat_char(Variable* a) {
    int r = 0;
    Variable* v = NamedString(a[0], "retrievefloat", &r);
    if (!v) return (float)r;
    float x = 0;
    return sscanf(Str(*v).c_str(), "%f", &x) == 1 ? x : 0.0f;
}

float script_retfloat_char_ptr(Variable* a) {
    float x = 0;
    return sscanf(Str(a[0]).c_str(), "%f", &x) == 1 ? x : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Brackets, quotes and tokens

int script_getparentez_char(Variable* a, Program*) {
    // The result is 1 even when there are no parentheses; the destination is then emptied.
    Variable *s, *d;
    int r = 0;
    if (!namedPair(a[0], a[1], "parentheses", &s, &d, &r)) return r;
    Put(*d, parenthesesOf(Str(*s)));
    return 1;
}

int script_getparentez_char_ptr(Variable* a) {
    Put(a[1], parenthesesOf(Str(a[0])));
    return 1;
}

int script_getparentez_bool_char_ptr(Variable* a) {
    Put(a[1], parenthesesBoolOf(Str(a[0])));
    return 1;
}

// The arguments are the source, the destination, the start marker and the end marker.
int script_getboolean_char_ptr(Variable* a) {
    Put(a[1], intervalOf(Str(a[0]), Str(a[2]), Str(a[3])));
    return 1;
}

namespace {
// Unlike the parentheses and quotes functions, the result tells whether a pair was found, so an
// empty "[]" (1) differs from none (0).
int bracketsInto(const std::string& src, Variable& dest) {
    std::string inside;
    if (!balanced(src, 0, '[', ']', &inside, nullptr)) {
        Put(dest, "", 0);
        return 0;
    }
    Put(dest, cut(inside, SNAME_MAX));
    return 1;
}

// Returns the position behind the closing bracket, counted in the whole text, for use as the next
// offset: on "[a][b]" the offsets run 0, 3, 6 and then 0 ends the loop. A found pair can never
// give 0, as it takes at least two characters.
int bracketsOffsetInto(const std::string& src, int ofs, Variable& dest) {
    std::string inside;
    size_t after = 0;
    if (ofs < 0 || (size_t)ofs > src.size() || !balanced(src.substr((size_t)ofs), 0, '[', ']', &inside, &after)) {
        Put(dest, "", 0);
        return 0;
    }
    Put(dest, cut(inside, BOOL_STR_MAX));
    return ofs + (int)after;
}
}  // namespace

int script_getcrcohets_char(Variable* a, Program*) {
    Variable *s, *d;
    int r = 0;
    if (!namedPair(a[0], a[1], "brackets", &s, &d, &r)) return r;
    return bracketsInto(Str(*s), *d);
}

int script_getcrcohets_char_ptr(Variable* a) { return bracketsInto(Str(a[0]), a[1]); }

int script_getcrcohets_char_ofs(Variable* a, Program*) {
    Variable *s, *d;
    int r = 0;
    if (!namedPair(a[0], a[2], "bracketsoffset", &s, &d, &r)) return r;
    return bracketsOffsetInto(Str(*s), a[1].intValue, *d);
}

int script_getcrcohets_char_ofs_ptr(Variable* a) { return bracketsOffsetInto(Str(a[0]), a[1].intValue, a[2]); }

int script_getguil_char(Variable* a, Program*) {
    Variable *s, *d;
    int r = 0;
    if (!namedPair(a[0], a[1], "guillemets", &s, &d, &r)) return r;
    Put(*d, guillemetsOf(Str(*s)));
    return 1;
}

int script_getguil_char_ptr(Variable* a) {
    Put(a[1], guillemetsOf(Str(a[0])));
    return 1;
}

int script_dissociate_char(Variable* a, Program*) {
    Variable *s, *d;
    int r = 0;
    if (!namedPair(a[0], a[1], "dissociate", &s, &d, &r)) return r;
    return tokens(Str(*s), 0, *d, a[2].intValue, TOKENS_PROTECTED);
}

int script_dissociate_char_ptr(Variable* a) { return tokens(Str(a[0]), 0, a[1], a[2].intValue, TOKENS_PROTECTED); }

int script_dissociate_char0(Variable* a, Program*) {
    Variable *s, *d;
    int r = 0;
    if (!namedPair(a[0], a[1], "dissociatenoprth", &s, &d, &r)) return r;
    return tokens(Str(*s), 0, *d, a[2].intValue, TOKENS_QUOTES);
}

int script_dissociate_char2(Variable* a, Program*) {
    Variable *s, *d;
    int r = 0;
    if (!namedPair(a[0], a[1], "dissociatenostring", &s, &d, &r)) return r;
    return tokens(Str(*s), 0, *d, a[2].intValue, TOKENS_PLAIN);
}

int script_dissociate_char_comma(Variable* a, Program*) {
    Variable *s, *d;
    int r = 0;
    if (!namedPair(a[0], a[2], "dissociatecomma", &s, &d, &r)) return r;
    const std::string t = Str(*s);
    const int ofs = a[1].intValue;
    // An offset equal to the length is allowed and simply yields no tokens.
    if (ofs < 0 || (size_t)ofs > t.size()) return 0;
    return tokens(t, (size_t)ofs, *d, a[3].intValue, TOKENS_COMMA);
}

int script_dissociate_char_comma_ptr(Variable* a) {
    const std::string t = Str(a[0]);
    const int ofs = a[1].intValue;
    if (ofs < 0 || (size_t)ofs > t.size()) return 0;
    return tokens(t, (size_t)ofs, a[2], a[3].intValue, TOKENS_COMMA);
}

// ---------------------------------------------------------------------------------------------
// Formatting and comparisons

int script_set(Variable* a) {
    if (a[0].text && a[1].text) Put(a[0], Str(a[1]));
    return 0;
}

// Appends a single character, given by the low 8 bits of its code.
int script_add(Variable* a) {
    const char c = (char)(a[1].intValue & 255);
    Append(a[0], &c, 1);
    return 0;
}

int script_sprintfs(Variable* a) {
    if (a[1].text) {
        const std::string s = Str(a[1]);
        Append(a[0], s.data(), s.size());
    }
    return 0;
}

int script_sprintfd(Variable* a) {
    char b[32];
    snprintf(b, sizeof b, "%d", a[1].intValue);
    Append(a[0], b, strlen(b));
    return 0;
}

// Appends with three decimals: 1.5 is added as "1.500".
int script_sprintff(Variable* a) {
    char b[64];
    snprintf(b, sizeof b, "%.3f", a[1].floatValue);
    Append(a[0], b, strlen(b));
    return 0;
}

// These four replace the destination's text, whereas script_sprintfd and script_sprintff add to
// it.
int script_sprintfdz(Variable* a) { return putNumber(a[0], "%d", a[1].intValue, false); }
int script_sprintfdz2(Variable* a) { return putNumber(a[0], "(%d)", a[1].intValue, false); }
int script_sprintffz(Variable* a) { return putNumber(a[0], "%5.5f", a[1].floatValue, true); }
int script_sprintffz2(Variable* a) { return putNumber(a[0], "(%5.5f)", a[1].floatValue, true); }
// The second argument is the position to write at, and the result is the position behind the
// number.
int script_addsprintfdz(Variable* a) { return addNumberAt(a[0], a[1].intValue, "%d", a[2].intValue); }
int script_addsprintfdz2(Variable* a) { return addNumberAt(a[0], a[1].intValue, "(%d)", a[2].intValue); }

int script_scan_int(Variable* a) {
    int x = 0;
    return a[0].text && sscanf(Str(a[0]).c_str(), "%d", &x) == 1 ? x : 0;
}

float script_scan_float(Variable* a) {
    float x = 0;
    return a[0].text && sscanf(Str(a[0]).c_str(), "%f", &x) == 1 ? x : 0.0f;
}

// Only the sign of the result has a meaning: below 0, 0 or above 0 in byte order.
int script_str_compare(Variable* a) { return strcmp(Str(a[0]).c_str(), Str(a[1]).c_str()); }

int script_str_ofs_compare(Variable* a) {
    const std::string cmp = Str(a[2]);
    // This comes before the offset is checked, so an empty text matches even at an offset outside
    // the string.
    if (cmp.empty()) return 1;
    bool ok;
    const std::string s = fromOffset(a[0], a[1].intValue, &ok);
    return ok && s.compare(0, cmp.size(), cmp) == 0 ? 1 : 0;
}

// Finds which slot's word stands at the offset and prefers the longest: with slots "in" and "int",
// the text "integer" gives 1. Of equal words the first wins, since a later one must be strictly
// longer. -1 means no match.
int script_str_array_compare(Variable* a) {
    bool ok;
    const std::string s = fromOffset(a[0], a[1].intValue, &ok);
    const int nvars = a[3].intValue, len = a[4].intValue;
    if (!ok || nvars <= 0) return -1;
    int best = -1;
    size_t bestLength = 0;
    for (int k = 0; k < nvars; k++) {
        int64_t room = 0;
        if (!Slot(a[2], k, len, &room)) break;
        const std::string w = SlotText(a[2], k, len);
        if (w.empty() || w.size() <= bestLength) continue;
        if (s.compare(0, w.size(), w) == 0) best = k, bestLength = w.size();
    }
    return best;
}

// ---------------------------------------------------------------------------------------------
// Dictionaries

int script_str_init_dico(Variable* a) {
    if (Dictionary* d = dictionary(a[0].intValue)) initDictionary(*d);
    return 0;
}

// Each word's tag is its slot index. When a word occurs twice the later index stays, because
// storeWord overwrites the tag.
int script_str_init_dico2(Variable* a) {
    Dictionary* d = dictionary(a[0].intValue);
    if (!d) return 0;
    initDictionary(*d);
    for (int k = 0; k < a[2].intValue; k++) {
        int64_t room = 0;
        if (!Slot(a[1], k, a[3].intValue, &room)) break;
        storeWord(*d, SlotText(a[1], k, a[3].intValue), k);
    }
    return 0;
}

// -1 comes only from a word that would exceed the node limit. A dictionary number outside 0 to 63
// gives 0, like a stored word.
int script_str_set_dico(Variable* a) {
    Dictionary* d = dictionary(a[0].intValue);
    return d ? storeWord(*d, Str(a[1]), a[2].intValue) : 0;
}

int script_str_get_dico(Variable* a) { return lookupWord(a[0].intValue, Str(a[1])); }

int script_str_get_dico2(Variable* a) {
    bool ok;
    const std::string w = fromOffset(a[1], a[2].intValue, &ok);
    return ok ? lookupWord(a[0].intValue, w) : -1;
}

// The slot size is the third argument and the slot index the fourth.
int script_str_get_string_dico(Variable* a) {
    int64_t room = 0;
    if (!Slot(a[1], a[3].intValue, a[2].intValue, &room)) return -1;
    return lookupWord(a[0].intValue, SlotText(a[1], a[3].intValue, a[2].intValue));
}

// Follows the text as far as the tree goes and returns the tag of the last node reached. With
// "car" tagged 1 and "cart" tagged 2, "carton" gives 2, while "cab" stops at "ca" and gives -1.
// The walk does not go back to a shorter stored word.
int script_str_get_dico3(Variable* a) {
    Dictionary* d = dictionary(a[0].intValue);
    if (!d || !d->root) return -1;
    bool ok;
    const std::string w = fromOffset(a[1], a[2].intValue, &ok);
    if (!ok) return -1;
    const Noeud* n = d->root;
    for (unsigned char c : w) {
        if (!n->child[c]) break;
        n = n->child[c];
    }
    return n->tag;
}

// The null roots put each dictionary back in its uninitialised state: storing then does nothing
// and lookups give -1 until the next initialisation.
void FreeAllDictionaries() {
    for (Dictionary& d : Arbre) {
        FreeArbre(d.root);
        d.root = nullptr;
        d.nodes = 0;
    }
}
