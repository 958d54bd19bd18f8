// The script editor's analysis: the text's lines into the line table, each line's facts (what the
// analysis reads from the line alone), then from those facts the comment and switched-off flags,
// the brace blocks, the function table, the sections, the "#define" and "#class" names and the
// struct names; the other scripts of the scene are indexed for the call graph and the shader list.
// formatText reads every line; after an editing primitive only the lines it changed are read again.
// When those lines (old and new) give the tables nothing, the tables are kept and the later lines'
// entries moved; else they are built from every line's facts, so that a comment or string opened or
// closed there reaches the later lines.
#include "gui/edit.h"

#include "gui/editinternal.h"
#include "script/reader_script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace editdetail;

namespace {

bool contains(const char* s, const char* p) { return std::strstr(s, p) != nullptr; }

int countOf(const char* s, char c) {
    int n = 0;
    for (; *s; s++) n += *s == c;
    return n;
}

// The comment state machine of the line splitter: the flag the line gets, then the state after it.
// Returns whether the line's braces count (the line is not inside a comment).
bool commentStep(const char* w, bool& inComment, unsigned char& flag) {
    flag = inComment ? 1 : 0;
    if (findOutsideQuotes(w, "/*") >= 0 && findOutsideQuotes(w, "//*") < 0) inComment = true;
    bool counts;
    if (findOutsideQuotes(w, "*/") >= 0) {
        flag = 0;
        counts = true;
    } else {
        counts = !inComment;
    }
    if (counts) inComment = false;
    return counts;
}

// A "#define" or "#class" record from the text after the directive word; false when it has no
// name or the table is full.
bool readDefine(const char* after, DefineRec& r, bool defaultOne) {
    while (*after == ' ' || *after == '\t') after++;
    int n = 0;
    while (after[n] && after[n] != ' ' && after[n] != '\t') n++;
    if (n == 0) return false;
    copyCut(r.name, EDIT_NAME_SIZE, after, n);
    copyCut(r.namef, EDIT_NAME_SIZE - 1, after, n);
    std::strcat(r.namef, "f");
    const char* v = after + n;
    while (*v == ' ' || *v == '\t') v++;
    char* end = nullptr;
    const long value = std::strtol(v, &end, 10);
    if (end != v) r.value = (int)value;
    else r.value = defaultOne ? 1 : 0;
    return true;
}

}  // namespace

const char* Edit::keep(const char* s, int n) {
    if (n < 0) n = 0;
    if (poolused + n + 1 > EDIT_POOL_SIZE) {
        poolShort = true;
        return nullptr;
    }
    char* p = pool + poolused;
    std::memcpy(p, s, (size_t)n);
    p[n] = 0;
    poolused += n + 1;
    return p;
}

namespace {
// addFunction's reading of a line's code: the name (n bytes at work + start, a name in column 0 is
// a call, not a header) and the parameter text; false when the line gives none.
bool functionParts(const char* work, int& start, int& n, char* params, int capacity) {
    start = RSS.rs_str_return_ptr_left_char(work, '(');
    if (start <= 0) return false;
    const char* open = std::strchr(work + start, '(');
    n = open ? (int)(open - (work + start)) : (int)std::strlen(work + start);
    if (n <= 0) return false;
    n = std::min(n, EDIT_NAME_SIZE - 1);
    // "(inside)", cut to the capacity as a formatted print would cut it (the print cost more
    // than the rest of a line's reading).
    const char* inside = RSS.rs_str_return_parentheses(work);
    int k = 0;
    if (capacity > 1) params[k++] = '(';
    if (inside)
        for (const char* q = inside; *q && k < capacity - 1; q++) params[k++] = *q;
    if (k < capacity - 1) params[k++] = ')';
    if (capacity > 0) params[k] = 0;
    return true;
}
}  // namespace

void Edit::addFunction(const char* work, int l, int last, int source) {
    if (nbfn >= EDIT_MAX_FUNCTIONS) return;
    int start = 0, n = 0;
    char params[512];
    if (functionParts(work, start, n, params, sizeof params))
        addFunctionRecord(work + start, n, params, (int)std::strlen(params), l, last, source);
}

void Edit::addFunctionRecord(const char* nameText, int n, const char* params, int m, int l, int last, int source) {
    if (nbfn >= EDIT_MAX_FUNCTIONS) return;
    const char* name = keep(nameText, n);
    const char* p = name ? keep(params, m) : nullptr;
    if (!p) return;
    fnname[nbfn] = name;
    fnparams[nbfn] = p;
    fnline[nbfn] = l;
    fnlast[nbfn] = last;
    fnsource[nbfn] = source;
    nbfn++;
}

namespace {

enum : uint16_t {
    COMMENT_OPENS = 1u << 0,   // "/*" outside strings, not "//*"
    COMMENT_CLOSES = 1u << 1,  // "*/" outside strings
    BRACE_OPEN = 1u << 2,      // '{' before the line's comment
    BRACE_CLOSE = 1u << 3,     // '}' before the line's comment
    FUNC_HEADER = 1u << 4,     // a typed header (isFUNC)
    STRUCT_NAME = 1u << 5,     // "struct" and a type name
    ENTRY_OPEN = 1u << 6,
    ENTRY_LOOP = 1u << 7,
    ENTRY_CLOSE = 1u << 8,
    SECTION = 1u << 9,
    SECTION_END = 1u << 10,
    DEFINE = 1u << 11,         // a "#define" with a name
    CLASS = 1u << 12,          // a "#class" with a name
    IF_SHIFT = 13,             // 3 bits: 0, or "#endif", "#elseif", "#ifdef", "#ifndef"
};
constexpr uint32_t DIRECTIVES = SECTION | SECTION_END | DEFINE | CLASS;
// A function record's head: its lengths, depth and flags.
constexpr int RECORD_HEAD = 6;
enum : char {
    RECORD_AFTER_CLOSE = 1,  // the last brace before the record's piece closes a block
    RECORD_MORE = 2,         // another record of the line follows
};
// Lines the tables' reading of a few lines alone does not follow: a struct name (the names are
// kept once, in the order first met), an entry point (their sections come first), a name or a
// switch directive (a "#define" reaches every "#ifdef" of the text).
constexpr uint32_t NOT_ALONE = STRUCT_NAME | ENTRY_OPEN | ENTRY_LOOP | ENTRY_CLOSE | DEFINE | CLASS | 7u << IF_SHIFT;
const char* const ENTRY_NAMES[3] = {"OPEN()", "LOOP()", "CLOSE()"};
const char* const ENTRY_LABELS[3] = {"[OPEN]", "[LOOP]", "[CLOSE]"};

// isFUNC's test: the line cut at its comment (into c, 512 bytes) begins a typed function.
bool headerLine(const char* l, char* c) {
    copyCut(c, 512, l, (int)std::strlen(l));
    cutComment(c);
    const bool typed = findOutsideQuotes(c, "void ") >= 0 || findOutsideQuotes(c, "int ") >= 0 ||
                       findOutsideQuotes(c, "float ") >= 0;
    return typed && RSS.rs_str_char_gui(c, '(') >= 0;
}

// The name after "struct" in w (the identifier, without a brace that may follow), false when none.
bool structName(const char* w, char* name) {
    const int s = findOutsideQuotes(w, "struct");
    if (s < 0) return false;
    const char* p = w + s + 6;
    while (*p == ' ' || *p == '\t') p++;
    int n = 0;
    while (isIdent((unsigned char)p[n])) n++;
    if (n == 0) return false;
    copyCut(name, EDIT_NAME_SIZE, p, n);
    return true;
}

// The line cut at its '#' and without its strings' contents: where functions and braces are read.
void codeOf(char* w) {
    if (char* h = std::strchr(w, '#')) *h = 0;
    dropQuoted(w);
}

EditLineFacts factsOf(const char* s, int L, std::string& calls) {
    EditLineFacts f;
    char w[EDIT_LINE_SIZE], c[EDIT_LINE_SIZE];
    copyCut(w, EDIT_LINE_SIZE, s, L);
    uint16_t b = 0;
    // The tests that need a byte the line lacks are skipped (most lines hold no '/' and no '(').
    const bool slash = std::strchr(w, '/') != nullptr, paren = std::strchr(w, '(') != nullptr;
    if (slash && findOutsideQuotes(w, "/*") >= 0 && findOutsideQuotes(w, "//*") < 0) b |= COMMENT_OPENS;
    if (slash && findOutsideQuotes(w, "*/") >= 0) b |= COMMENT_CLOSES;
    std::strcpy(c, w);
    cutComment(c);
    if (std::strchr(c, '{')) b |= BRACE_OPEN;
    if (std::strchr(c, '}')) b |= BRACE_CLOSE;
    if (paren && headerLine(w, c)) b |= FUNC_HEADER;
    char name[EDIT_NAME_SIZE];
    if (contains(w, "struct") && structName(w, name)) b |= STRUCT_NAME;
    if (paren) {
        if (contains(w, "OPEN()")) b |= ENTRY_OPEN;
        if (contains(w, "LOOP()")) b |= ENTRY_LOOP;
        if (contains(w, "CLOSE()")) b |= ENTRY_CLOSE;
    }
    if (std::strchr(w, '#')) {
        if (const char* d = std::strstr(w, "#section")) {
            b |= SECTION;
            f.section = (int16_t)(d - w);
        }
        if (contains(w, "#end") && !contains(w, "#endif")) b |= SECTION_END;
        DefineRec r;
        if (const char* d = std::strstr(w, "#define"))
            if (readDefine(d + 7, r, true)) b |= DEFINE;
        if (const char* d = std::strstr(w, "#class"))
            if (readDefine(d + 6, r, false)) b |= CLASS;
    }
    std::strcpy(c, w);
    codeOf(c);
    if (std::strchr(c, '(') && std::strchr(c, ')')) {
        // A record for each piece of the line between its braces ("int f() { g(); } void h() {"
        // holds three): the lengths of the name and of the parameter text (two bytes each), the
        // piece's brace depth in the line, its flags (RECORD_AFTER_CLOSE, RECORD_MORE), then both.
        int depth = 0, previous = -1;
        bool afterClose = false;
        const char* piece = c;
        for (const char* q = c;; q++) {
            if (*q && *q != '{' && *q != '}') continue;
            const std::string part(piece, (size_t)(q - piece));
            int start = 0, n = 0;
            char params[512];
            if (part.find('(') != std::string::npos && part.find(')') != std::string::npos &&
                functionParts(part.c_str(), start, n, params, sizeof params)) {
                const int m = (int)std::strlen(params);
                if (previous >= 0) calls[(size_t)previous + 5] |= RECORD_MORE;
                else f.call = (int)calls.size();
                previous = (int)calls.size();
                const int d = std::max(-127, std::min(depth, 127));
                const char head[RECORD_HEAD] = {(char)(n & 255), (char)(n >> 8), (char)(m & 255), (char)(m >> 8),
                                                (char)d, (char)(afterClose ? RECORD_AFTER_CLOSE : 0)};
                calls.append(head, RECORD_HEAD);
                calls.append(part.c_str() + start, (size_t)n);
                calls.append(params, (size_t)m);
            }
            if (!*q) break;
            afterClose = *q == '}';
            depth += afterClose ? -1 : 1;
            piece = q + 1;
        }
    }
    f.codeopens = (int16_t)countOf(c, '{');
    f.codecloses = (int16_t)countOf(c, '}');
    if (contains(w, "if")) {
        uint16_t k = 0;
        if (contains(w, "#endif")) k = 1;
        else if (contains(w, "#elseif")) k = 2;
        else if (contains(w, "#ifdef")) k = 3;
        else if (contains(w, "#ifndef")) k = 4;
        b = (uint16_t)(b | k << IF_SHIFT);
    }
    f.flags = b;
    // The blocks count the braces of the whole line, strings and comments included.
    int visual = 0;
    for (int k = 0; k < L; k++) {
        if (s[k] == '{') {
            if (f.column < 0) f.column = visual;
            f.net++;
        } else if (s[k] == '}') {
            f.net--;
        }
        visual = s[k] == '\t' ? (visual / 3 + 1) * 3 : visual + 1;
    }
    if (L > EDIT_LINE_SIZE - 1 || f.net >= 2 || std::memchr(s, 0, (size_t)L)) f.odd = 1;
    return f;
}

// A line that gives no table an entry and changes no state of their reading: only its comment and
// switched-off flags, its width and the caret depend on it. A call inside a function's braces
// (`inBody`) is no function record.
bool addsNothing(const EditLineFacts& f, bool inBody) {
    return f.flags == 0 && f.net == 0 && f.codeopens == 0 && f.codecloses == 0 && (f.call < 0 || inBody);
}

}  // namespace

void Edit::noteChange(int from, int to, int added) {
    undoNote(from, to, added);
    const int head = std::max(from, 0), tail = std::max(len - to, 0);
    if (changeHead < 0) {
        changeHead = head;
        changeTail = tail;
    } else {
        changeHead = std::min(changeHead, head);
        changeTail = std::min(changeTail, tail);
    }
}

void Edit::formatText() {
    analysed = false;
    analyse();
}

void Edit::analyse() {
    rereadLines();
    const int was = tablesState;
    keepTables();
    if (tablesState == 2) buildTables();
    else if (was == 0) placeCaret();
    tablesState = 0;
}

void Edit::keepTables() {
    if (tablesState == 1) {
        shiftTables();
        tablesState = 0;
    } else if (tablesState == 3) {
        tablesState = localTables() ? 0 : 2;
    }
}

bool Edit::tablesCurrent() const { return analysed && changeHead < 0 && len == analysedLen && tablesState == 0; }

void Edit::rereadLines() {
    // Nothing noted since the last reading: the line table holds.
    if (analysed && changeHead < 0 && len == analysedLen) return;
    if (!analysed || !spliceLines()) {
        len = (int)std::strlen(text);
        splitAll();
        tablesState = 2;
    }
    analysed = true;
    analysedLen = len;
    changeHead = changeTail = -1;
}

void Edit::splitAll() {
    nblines = 0;
    oddLines = 0;
    facts.clear();
    callstore.clear();
    for (int off = 0; off < len && nblines < EDIT_MAX_LINES;) {
        const char* nl = (const char*)std::memchr(text + off, '\n', (size_t)(len - off));
        const int L = nl ? (int)(nl - (text + off)) : len - off;
        linestarts[nblines] = off;
        linelens[nblines] = L;
        facts.push_back(factsOf(text + off, L, callstore));
        oddLines += facts[(size_t)nblines].odd;
        nblines++;
        off += L + 1;
    }
    linegap = linesplit = nblines;
    lineafter = 0;
    // The later lines end short of the block's end, so that a change among the last lines moves
    // only those after it.
    lineend = EDIT_MAX_LINES - std::min((EDIT_MAX_LINES - nblines) / 4, 65536);
    lineshift = lineend - nblines;
    linebase = splitbase = len;
    callkept = callstore.size();
    // The gaps at the caret's line, where the next change most likely is.
    const int at = lineAt(postext);
    moveLineGap(at, false);
    facts.moveGap((size_t)at, 1);
}

namespace {
// The first start of the sorted [f, l) past v, looked for outward from the end next to the line
// gap or the last change among the later lines (from l when `nearEnd`, else from f): a change
// and the caret are mostly there, and the entries near it are in the cache where a search in
// halves of the whole table is not. Past a few doublings the rest is searched in halves.
const int* firstPast(const int* f, const int* l, int v, bool nearEnd) {
    constexpr int STEPS = 8;
    if (f == l) return l;
    if (nearEnd) {
        if (l[-1] <= v) return l;
        const int* hi = l - 1;  // past v
        int step = 1;
        for (int k = 0; k < STEPS; k++, step *= 2) {
            if (hi - f < step) return std::upper_bound(f, hi, v);
            if (hi[-step] <= v) return std::upper_bound(hi - step + 1, hi, v);
            hi -= step;
        }
        return std::upper_bound(f, hi, v);
    }
    if (*f > v) return f;
    const int* lo = f;  // not past v
    int step = 1;
    for (int k = 0; k < STEPS; k++, step *= 2) {
        if (l - lo <= step) return std::upper_bound(lo + 1, l, v);
        if (lo[step] > v) return std::upper_bound(lo + 1, lo + step, v);
        lo += step;
    }
    return std::upper_bound(lo + 1, l, v);
}
}  // namespace

int Edit::lineAt(int pos) const {
    const int before = std::min(linegap, nblines);
    if (before > 0 && linestarts[before - 1] > pos)
        return (int)(firstPast(linestarts, linestarts + before, pos, true) - linestarts);
    if (nblines <= linegap) return before;
    if (linesplit > linegap && linestarts[linesplit - 1 + lineshift] + splitbase > pos) {
        const int* after = linestarts + linegap + lineshift;
        return linegap + (int)(firstPast(after, after + (linesplit - linegap), pos - splitbase, false) - after);
    }
    const int* after = linestarts + linesplit + lineshift;
    return linesplit + (int)(firstPast(after, after + (nblines - linesplit), pos - linebase, false) - after);
}

void Edit::moveLineGap(int p, bool withFlags) {
    p = std::max(0, std::min(p, linegap + lineafter));
    // The entries that cross the gap change between a start and a start less the text's length.
    unsigned char* const flags[4] = {linecomments, lineoffs, headers, bodies};
    const int nflags = withFlags ? 4 : 0;
    if (p < linegap) {
        const int n = linegap - p;
        std::memmove(linestarts + p + lineshift, linestarts + p, (size_t)n * sizeof(int));
        std::memmove(linelens + p + lineshift, linelens + p, (size_t)n * sizeof(int));
        for (int k = 0; k < nflags; k++) std::memmove(flags[k] + p + lineshift, flags[k] + p, (size_t)n);
        // They join the first part of the later lines (which keeps its base).
        const int base = linesplit > linegap ? splitbase : linebase;
        for (int *s = linestarts + p + lineshift, *e = s + n; s < e; s++) *s -= base;
        if (linesplit == linegap) linesplit = p;
    } else if (p > linegap) {
        const int n = p - linegap;
        std::memmove(linestarts + linegap, linestarts + linegap + lineshift, (size_t)n * sizeof(int));
        std::memmove(linelens + linegap, linelens + linegap + lineshift, (size_t)n * sizeof(int));
        for (int k = 0; k < nflags; k++) std::memmove(flags[k] + linegap, flags[k] + linegap + lineshift, (size_t)n);
        const int split = std::min(std::max(linesplit, linegap), p);
        for (int *s = linestarts + linegap, *e = linestarts + split; s < e; s++) *s += splitbase;
        for (int *s = linestarts + split, *e = linestarts + p; s < e; s++) *s += linebase;
        linesplit = std::max(linesplit, p);
    }
    lineafter -= p - linegap;
    linegap = p;
}

void Edit::rebaseLines(int from, int to, int by) {
    for (int *s = linestarts + from + lineshift, *e = linestarts + to + lineshift; s < e; s++) *s += by;
}

void Edit::moveLineFlags(int from, int to, int n) {
    if (n <= 0 || from == to) return;
    for (unsigned char* f : {linecomments, lineoffs, headers, bodies}) std::memmove(f + to, f + from, (size_t)n);
}

namespace {
// A function record's name and parameter lengths, its name, its size.
int recordName(const char* r) { return (unsigned char)r[0] | (unsigned char)r[1] << 8; }
int recordParams(const char* r) { return (unsigned char)r[2] | (unsigned char)r[3] << 8; }
const char* recordText(const char* r) { return r + RECORD_HEAD; }
int recordSize(const char* r) { return RECORD_HEAD + recordName(r) + recordParams(r); }

// Visits the records of a line that head functions at the top level (level: the brace level at
// the line's start), in their order: close() where the level came back to the top before one
// ("} void g() {" ends the function before), then head(record).
template <class Close, class Head>
void topRecords(const std::string& store, int call, int level, Close close, Head head) {
    if (call < 0) return;
    for (const char* r = store.data() + call;; r += recordSize(r)) {
        if (level + (signed char)r[4] == 0) {
            if (r[5] & RECORD_AFTER_CLOSE) close();
            head(r);
        }
        if (!(r[5] & RECORD_MORE)) break;
    }
}
}  // namespace

void EditFactsGap::push_back(const EditLineFacts& f) {
    moveGap(n);
    if (gapLen > 0) {
        buf[gapAt] = f;
        gapLen--;
    } else {
        buf.push_back(f);
    }
    gapAt++;
    n++;
}

void EditFactsGap::moveGap(size_t p, size_t room) {
    p = std::min(p, n);
    if (p < gapAt) std::move_backward(buf.begin() + (long)p, buf.begin() + (long)gapAt, buf.begin() + (long)(gapAt + gapLen));
    else if (p > gapAt) std::move(buf.begin() + (long)(gapAt + gapLen), buf.begin() + (long)(p + gapLen), buf.begin() + (long)gapAt);
    gapAt = p;
    // A gap too small grows by a few thousand lines more (one move of the later lines).
    if (gapLen < room) {
        const size_t more = room - gapLen + 4096;
        buf.insert(buf.begin() + (long)(gapAt + gapLen), more, EditLineFacts{});
        gapLen += more;
    }
}

void EditFactsGap::replace(size_t at, size_t removed, const std::vector<EditLineFacts>& fresh) {
    // Nearer the end than the gap: the lines after them moved instead.
    if (at >= gapAt && n - (at + removed) < at - gapAt) {
        const size_t p = at + gapLen, k = fresh.size();
        if (k > removed && buf.capacity() < buf.size() + (k - removed)) buf.reserve(buf.size() + buf.size() / 4 + k);
        const size_t common = std::min(k, removed);
        std::copy(fresh.begin(), fresh.begin() + (long)common, buf.begin() + (long)p);
        if (k > removed) buf.insert(buf.begin() + (long)(p + common), fresh.begin() + (long)common, fresh.end());
        else buf.erase(buf.begin() + (long)(p + common), buf.begin() + (long)(p + removed));
        n = n - removed + k;
        return;
    }
    moveGap(at + removed);
    gapAt = at;
    gapLen += removed;
    n -= removed;
    const size_t k = fresh.size();
    moveGap(at, k);
    std::copy(fresh.begin(), fresh.end(), buf.begin() + (long)gapAt);
    gapAt += k;
    gapLen -= k;
    n += k;
}

void Edit::compactCalls() {
    std::string kept;
    kept.reserve(callkept);
    for (size_t i = 0; i < facts.size(); i++) {
        EditLineFacts& f = facts[i];
        if (f.call < 0) continue;
        const char* r = callstore.data() + f.call;
        int size = 0;
        for (const char* q = r;; q += recordSize(q)) {
            size += recordSize(q);
            if (!(q[5] & RECORD_MORE)) break;
        }
        f.call = (int)kept.size();
        kept.append(r, (size_t)size);
    }
    callstore.swap(kept);
    callkept = callstore.size();
}

bool Edit::spliceLines() {
    const int oldLen = analysedLen, m = nblines;
    if (m == 0 || (int)facts.size() != m || len < 0 || len >= EDIT_TEXT_SIZE || text[len] != 0) return false;
    int head = changeHead < 0 ? std::min(oldLen, len) : changeHead;
    head = std::min(head, std::min(oldLen, len));
    int tail = changeHead < 0 ? 0 : changeTail;
    tail = std::max(0, std::min(tail, std::min(oldLen, len) - head));
    const int delta = len - oldLen;
    // The old lines from the one before the change's first byte to the one after its last are read
    // again; a neighbour more on each side costs little and keeps the edges simple.
    int a = lineAt(head) - 1;
    a = std::max(a - 1, 0);
    const int q = oldLen - tail;  // the first byte of the unchanged end
    int b = lineAt(q) - 1;
    b = std::min(std::max(b, a) + 1, m - 1);
    int oldEnd = lineStart(b) + lineLen(b);
    if (b == m - 1 || oldEnd < q) oldEnd = oldLen, b = m - 1;
    const int from = lineStart(a);
    const int to = oldEnd == oldLen ? len : oldEnd + delta;
    if (to < from || to > len || (to < len && text[to] != '\n')) return false;
    // The new lines of [from, to): each ends at a newline, the last at `to` (a newline or the end).
    std::vector<int>& starts = spliceStarts;
    std::vector<int>& lens = spliceLens;
    starts.clear();
    lens.clear();
    for (int off = from;;) {
        if (off >= to && to == len) break;
        const char* nl = (const char*)std::memchr(text + off, '\n', (size_t)(to - off));
        const int L = nl ? (int)(nl - (text + off)) : to - off;
        starts.push_back(off);
        lens.push_back(L);
        off += L + 1;
        if (!nl) break;
    }
    const int k = (int)starts.size(), removed = b - a + 1;
    const long long count = (long long)m - removed + k;
    if (count > EDIT_MAX_LINES) return false;
    // The lines the change left whole: before its first byte (newline included), from its end on.
    int p = 0, s = 0;
    while (p < removed && p < k && lineStart(a + p) + lineLen(a + p) < head && starts[(size_t)p] == lineStart(a + p) &&
           lens[(size_t)p] == lineLen(a + p))
        p++;
    while (s < removed - p && s < k - p && lineStart(b - s) >= q &&
           starts[(size_t)(k - 1 - s)] == lineStart(b - s) + delta && lens[(size_t)(k - 1 - s)] == lineLen(b - s))
        s++;
    // An insertion between two whole lines takes the one before into the change, so that no kept
    // entry's line stands right after the old lines replaced (a block's first line is the line
    // after its brace).
    if (removed - p - s == 0 && p > 0) p--;
    const int oldMid = removed - p - s, newMid = k - p - s;
    const bool current = tablesState == 0;
    bool neutral = current;
    // The lines of the change have the function level of the line before them (they change none).
    const bool inBody = neutral && a + p > 0 && bodies[slot(a + p - 1)];
    int removedWidth = 0;
    for (int i = a + p; i < a + p + oldMid; i++) {
        if (neutral) neutral = addsNothing(facts[(size_t)i], inBody);
        removedWidth = std::max(removedWidth, lineLen(i));
    }
    // The tables' reading before the changed lines, and the old lines' reading alone from it.
    if (current) {
        const int at = a + p;
        if (at < m) {
            shiftState = facts[(size_t)at].before;
        } else {
            const EditLineFacts last = facts[(size_t)m - 1];
            readAlone(&last, 1, m - 1, last.before, shiftOld);
            shiftState = shiftOld.after;
        }
        std::vector<EditLineFacts>& old = spliceOld;
        old.resize((size_t)oldMid);
        for (int i = 0; i < oldMid; i++) old[(size_t)i] = facts[(size_t)(at + i)];
        readAlone(old.data(), oldMid, at, shiftState, shiftOld);
    }
    for (int i = a; i <= b; i++) oddLines -= facts[(size_t)i].odd;
    // The old lines [a, b] replaced by the new ones before the gap; the later starts, kept less the
    // text's length, hold for the new length as they stand.
    // The flags matter only to tables that are current (the others are built again from the facts):
    // the lines kept at the change's end take theirs along (the kept first ones stay where they
    // are); the changed ones get theirs from the tables.
    const bool withFlags = tablesState == 0;
    const int grow = k - removed;
    // A change among the later lines nearer their end than the gap moves the lines after it (the
    // later lines before it keep their starts in the first part, whose base they were read at).
    const bool atEnd = a >= linegap && m - (b + 1) < a - linegap && lineend + grow <= EDIT_MAX_LINES;
    int base = 0;  // the new entries' starts are kept less this
    if (atEnd) {
        if (linesplit == linegap) {
            splitbase = linebase;
        } else if (linesplit <= a) {
            rebaseLines(linesplit, a, linebase - splitbase);
        } else {
            rebaseLines(b + 1, linesplit, splitbase - linebase);
        }
        linesplit = a;
        const int tail = lineend - (b + 1 + lineshift);
        std::memmove(linestarts + b + 1 + lineshift + grow, linestarts + b + 1 + lineshift, (size_t)tail * sizeof(int));
        std::memmove(linelens + b + 1 + lineshift + grow, linelens + b + 1 + lineshift, (size_t)tail * sizeof(int));
        if (withFlags)
            for (unsigned char* f : {linecomments, lineoffs, headers, bodies})
                std::memmove(f + b - s + 1 + lineshift + grow, f + b - s + 1 + lineshift, (size_t)(tail + s));
        lineend += grow;
        lineafter += grow;
        base = len;
    } else {
        moveLineGap(b + 1, withFlags);
        // The gap too narrow for the new lines: the later ones to the block's end.
        if (a + k > b + 1 + lineshift) {
            const int from = b + 1 + lineshift, to = EDIT_MAX_LINES - lineafter;
            std::memmove(linestarts + to, linestarts + from, (size_t)lineafter * sizeof(int));
            std::memmove(linelens + to, linelens + from, (size_t)lineafter * sizeof(int));
            if (withFlags)
                for (unsigned char* f : {linecomments, lineoffs, headers, bodies})
                    std::memmove(f + to, f + from, (size_t)lineafter);
            lineshift += to - from;
            lineend = EDIT_MAX_LINES;
        }
        if (withFlags) moveLineFlags(b - s + 1, a + k - s, s);
        // The later lines move by the change: the first part's base with them.
        if (linesplit > b + 1) splitbase += delta;
        linesplit += a + k - (b + 1);
        lineshift += b + 1 - (a + k);
        linegap = a + k;
    }
    const int at0 = atEnd ? a + lineshift : a;  // the first new entry's place in the block
    std::vector<EditLineFacts>& fresh = spliceFresh;
    fresh.resize((size_t)k);  // each one written below
    int addedWidth = 0;
    for (int i = 0; i < k; i++) {
        linestarts[at0 + i] = starts[(size_t)i] - base;
        linelens[at0 + i] = lens[(size_t)i];
        // The lines kept whole keep their facts (their bytes are as they were read).
        if (i < p) fresh[(size_t)i] = facts[(size_t)(a + i)];
        else if (i >= k - s) fresh[(size_t)i] = facts[(size_t)(b - (k - 1 - i))];
        else fresh[(size_t)i] = factsOf(text + starts[(size_t)i], lens[(size_t)i], callstore);
        oddLines += fresh[(size_t)i].odd;
        if (i >= p && i < p + newMid) {
            neutral = neutral && addsNothing(fresh[(size_t)i], inBody);
            addedWidth = std::max(addedWidth, lens[(size_t)i]);
        }
    }
    linebase = len;
    const bool alone = current && shiftOld.followed;
    if (neutral || alone) {
        tablesState = neutral ? 1 : 3;
        shiftAt = a + p;
        shiftFrom = a + p + oldMid;
        shiftAdded = newMid;
        shiftRemovedWidth = removedWidth;
        shiftAddedWidth = addedWidth;
    } else {
        tablesState = 2;
    }
    facts.replace((size_t)a, (size_t)removed, fresh);
    nblines = (int)count;
    // The records of replaced lines stay in the store until it is twice what it held.
    if (callstore.size() > 2 * callkept + 4096) compactCalls();
    return true;
}

void Edit::buildTables() {
    // The name tables start afresh.
    lineShiftFrom = 0x7fffffff;
    lineShiftBy = 0;
    blockMove = fnMove = sectionMove = EditEntryMove{};
    nbdefines = nbclasses = 0;
    nbfn = nbsections = 0;
    poolused = 0;
    poolShort = false;
    nbstructs = 0;
    nbblocks = 0;
    curfunc[0] = 0;
    maxwidth = 0;
    // One reading of the facts for comments, the brace depth, the function around the caret,
    // struct names and the caret; the blocks (over every brace of a line); the entry points.
    bool inComment = false, caretFound = false;
    int depth = 0, around = -1, d = 0;
    int depthBlock[EDIT_BLOCK_DEPTHS];
    std::fill(depthBlock, depthBlock + EDIT_BLOCK_DEPTHS, -1);
    // The line table read and its flags written in its two parts (the later one past the gap, its
    // starts less linebase).
    const int* starts = linestarts;
    const int* lens = linelens;
    unsigned char* comments = linecomments;
    unsigned char* heads = headers;
    std::memset(headers, 0, (size_t)std::min(linegap, nblines));
    if (nblines > linegap) std::memset(headers + linegap + lineshift, 0, (size_t)(nblines - linegap));
    int base = 0;
    for (int i = 0; i < nblines; i++) {
        if (i == linegap) {
            starts += lineshift, lens += lineshift, comments += lineshift, heads += lineshift;
            base = i < linesplit ? splitbase : linebase;
        }
        if (i == linesplit && i > linegap) base = linebase;
        EditLineFacts& fact = facts[(size_t)i];
        fact.before.inComment = inComment;
        fact.before.depth = depth;
        fact.before.blockDepth = d;
        const uint16_t f = fact.flags;
        const int off = starts[i] + base, L = lens[i];
        unsigned char flag = inComment ? 1 : 0;
        if (f & COMMENT_OPENS) inComment = true;
        bool counts;
        if (f & COMMENT_CLOSES) {
            flag = 0;
            counts = true;
        } else {
            counts = !inComment;
        }
        if (counts) {
            inComment = false;
            if (f & BRACE_OPEN) depth++;
            if (f & BRACE_CLOSE) depth--;
        }
        comments[i] = flag;
        if (depth == 0 && (f & FUNC_HEADER)) {
            heads[i] = 1;
            if (off <= postext) around = i;
        }
        if ((f & STRUCT_NAME) && nbstructs < EDIT_MAX_NAMES) {
            char name[EDIT_NAME_SIZE];
            if (structName(getLine(i), name)) {
                bool known = false;
                for (int s = 0; s < nbstructs && !known; s++) known = std::strcmp(structnames[s], name) == 0;
                if (!known) std::strcpy(structnames[nbstructs++], name);
            }
        }
        maxwidth = std::max(maxwidth, L);
        if (postext >= off && postext <= off + L) {
            line = i;
            col = postext - off;
            caretFound = true;
        }
        const int net = fact.net;
        if (net != 0) {
            if (d >= 0 && net > 0 && nbblocks < EDIT_MAX_BLOCKS) {
                blocks[nbblocks] = {fact.column, i + 1, i + 1, d};
                if (d < EDIT_BLOCK_DEPTHS) depthBlock[d] = nbblocks;
                nbblocks++;
            }
            d += net;
            if (net < 0 && d >= 0 && d < EDIT_BLOCK_DEPTHS && depthBlock[d] >= 0) blocks[depthBlock[d]].last = i;
        }
        if (f & (ENTRY_OPEN | ENTRY_LOOP | ENTRY_CLOSE)) {
            static const uint32_t ENTRY[3] = {ENTRY_OPEN, ENTRY_LOOP, ENTRY_CLOSE};
            for (int e = 0; e < 3; e++) {
                if (!(f & ENTRY[e]) || nbsections >= EDIT_MAX_SECTIONS) continue;
                sectionfirst[nbsections] = sectionlast[nbsections] = i;
                sectiondepth[nbsections] = 0;
                sectionlabel[nbsections++] = ENTRY_LABELS[e];
            }
        }
    }
    if (!caretFound) line = nblines, col = 0;
    maxwidth += 16;
    finishTables(around);
    nbentries = nbsections;

    // Directives and functions, after every entry point (their sections come first).
    int sectionDepth = 0, level = 0, firstIf = -1;
    unsigned char* inside = bodies;
    for (int i = 0; i < nblines; i++) {
        if (i == linegap) inside += lineshift;
        EditLineFacts& f = facts[(size_t)i];
        f.before.sectionDepth = sectionDepth;
        f.before.level = level;
        if (f.flags & DIRECTIVES) {
            if (f.flags & SECTION) {
                if (nbsections < EDIT_MAX_SECTIONS) {
                    char label[EDIT_LINE_SIZE + 64];
                    sectionLabel(i, f.section, sectionDepth, label);
                    if (const char* kept = keep(label, (int)std::strlen(label))) {
                        sectionfirst[nbsections] = sectionlast[nbsections] = i;
                        sectiondepth[nbsections] = sectionDepth;
                        sectionlabel[nbsections++] = kept;
                    }
                }
                sectionDepth++;
            }
            if (f.flags & SECTION_END) {
                int k = nbsections - 1;
                while (k > 0 && sectiondepth[k] >= sectionDepth) k--;
                if (k >= 0) sectionlast[k] = i;
                sectionDepth = std::max(sectionDepth - 1, 0);
            }
            const char* l = f.flags & (DEFINE | CLASS) ? getLine(i) : "";
            if (f.flags & DEFINE)
                if (nbdefines < EDIT_MAX_NAMES && readDefine(std::strstr(l, "#define") + 7, defines[nbdefines], true))
                    nbdefines++;
            if (f.flags & CLASS)
                if (nbclasses < EDIT_MAX_NAMES && readDefine(std::strstr(l, "#class") + 6, classes[nbclasses], false))
                    nbclasses++;
        }
        topRecords(
            callstore, f.call, level, [&] { if (nbfn > 0) fnlast[nbfn - 1] = i; },
            [&](const char* r) {
                const int n = recordName(r);
                addFunctionRecord(recordText(r), n, recordText(r) + n, recordParams(r), i, -1, -1);
            });
        level += f.codeopens;
        if (f.codecloses > 0) {
            level -= f.codecloses;
            if (level == 0 && nbfn > 0) fnlast[nbfn - 1] = i;
        }
        inside[i] = level > 0;
        if (firstIf < 0 && (f.flags >> IF_SHIFT) != 0) firstIf = i;
    }

    // Parts switched off by "#ifdef", "#ifndef" and "#elseif": none before the first of them.
    if (firstIf < 0) firstIf = nblines;
    std::memset(lineoffs, 0, (size_t)std::min(firstIf, linegap));
    if (firstIf > linegap) std::memset(lineoffs + linegap + lineshift, 0, (size_t)(firstIf - linegap));
    int off = 0;
    for (int i = firstIf; i < nblines; i++) {
        const uint32_t kind = (facts[(size_t)i].flags >> IF_SHIFT) & 7;
        if (kind == 1) {
            off = 0;
        } else if (kind == 2) {
            off = !off;
        } else if (kind >= 3) {
            const char* l = getLine(i);
            bool defined = false;
            for (int k = 0; k < nbdefines && !defined; k++) defined = defines[k].value != 0 && contains(l, defines[k].name);
            off = (kind == 3) == defined ? 0 : 1;
        }
        lineoffs[slot(i)] = (unsigned char)off;
    }
    tablesWhole = !poolShort && nbfn < EDIT_MAX_FUNCTIONS && nbblocks < EDIT_MAX_BLOCKS &&
                  nbsections < EDIT_MAX_SECTIONS && nbstructs < EDIT_MAX_NAMES && nbdefines < EDIT_MAX_NAMES &&
                  nbclasses < EDIT_MAX_NAMES;
    // The line getter's buffer holds the last line, as a reading of every line leaves it.
    if (nblines > 0) getLine(nblines - 1);
}

void Edit::sectionLabel(int i, int column, int depth, char* label) {
    // The label is the line after the word, as far as the analysis reads a line.
    const int from = column + 8, to = std::min(lineLen(i), EDIT_LINE_SIZE - 1);
    const int indent = std::min(2 * depth, 64);
    std::memset(label, ' ', (size_t)indent);
    if (depth > 0) label[indent - 1] = '-';
    copyCut(label + indent, EDIT_LINE_SIZE, text + lineStart(i) + from, to - from);
}

void Edit::finishTables(int around) {
    if (around >= 0 && isFUNC(getLine(around))) std::strcpy(curfunc, funcline);
    // (A caret after the final newline stands on the line after the last one.)
    lastbyte = len - 1;
    if (nbvisible > 0 && line + margin >= posline + nbvisible) posline = line + margin - nbvisible;
}

namespace {
// The count of stored entries whose line (through `line`) is before l; they are by line.
template <class F>
int entriesBefore(int from, int to, int l, F line) {
    while (from < to) {
        const int mid = from + (to - from) / 2;
        if (line(mid) < l) from = mid + 1;
        else to = mid;
    }
    return from;
}

// The entries [j, n) of a table moved by `by` lines, with the table's pending move `m`: the
// entries between the starts of the two are written (with this move, or with the pending one,
// which then starts at j), or the entries from the later start to the end, whichever are fewer.
template <class Add>
void moveLater(int j, int n, int by, EditEntryMove& m, Add add) {
    if (m.from >= n) m = EditEntryMove{};
    if (by == 0 || j >= n) return;
    if (m.by == 0) {
        m.from = j, m.by = by;
        return;
    }
    if (j >= m.from) {
        if (n - j <= j - m.from) {
            for (int k = j; k < n; k++) add(k, by);
        } else {
            for (int k = m.from; k < j; k++) add(k, m.by);
            m.from = j, m.by += by;
        }
    } else if (m.from - j <= n - m.from) {
        for (int k = j; k < m.from; k++) add(k, by);
        m.by += by;
    } else {
        for (int k = m.from; k < n; k++) add(k, m.by);
        m.from = j, m.by = by;
    }
    if (m.by == 0) m = EditEntryMove{};
}

// The pending move's start after the `removed` entries from `first` were replaced by `added` new
// ones: one inside them starts after the new ones (which are stored as they stand).
void placeMove(EditEntryMove& m, int first, int removed, int added) {
    if (m.by != 0 && m.from >= first) m.from = std::max(m.from, first + removed) + added - removed;
}

// The entries [from, count) of parallel arrays moved to start at `to`.
template <class... T>
void moveTails(int from, int to, int count, T*... arrays) {
    (std::memmove(arrays + to, arrays + from, (size_t)(count - from) * sizeof *arrays), ...);
}
}  // namespace

void Edit::shiftTables() {
    const int at = shiftAt, from = shiftFrom, added = shiftAdded;
    const int by = at + added - from;  // the later lines' move
    // The flags of the later lines moved with their entries; the new lines take the states after
    // the line before them, which they do not change, and are no header.
    unsigned char comment = 0, off = 0, body = 0;
    if (at > 0) {
        const uint16_t f = facts[(size_t)at - 1].flags;
        comment = f & COMMENT_CLOSES ? 0 : f & COMMENT_OPENS ? 1 : lineComment(at - 1);
        off = lineOff(at - 1);
        body = bodies[slot(at - 1)];
    }
    for (int i = at; i < at + added; i++) {
        const int k = slot(i);
        linecomments[k] = comment, lineoffs[k] = off, headers[k] = 0, bodies[k] = body;
        facts[(size_t)i].before = shiftState;
    }
    // Every entry's line from the old line `from` on moves (a block's first line and an open
    // function's last, the line count, included: none stands on a replaced line). The changed
    // lines hold no entry: the entries move as after a change that adds some, when every line
    // opens one block at most (the blocks a later line closes are then found by their depths).
    if (by != 0 && lineShiftBy == 0 && tablesWhole && oddLines == 0) {
        const EditTableIndex first = {
            entriesBefore(0, nbblocks, at + 1, [&](int k) { return blockAt(k).first; }),
            entriesBefore(0, nbfn, at, [&](int k) { return fnLine(k); }),
            entriesBefore(nbentries, nbsections, at, [&](int k) { return sectionFirst(k); })};
        moveEntries(from, by, shiftState.blockDepth, first, {0, 0, 0});
    } else if (by != 0) {
        // Else the move is kept pending by line. One that starts where the pending move put its
        // first moved line joins it: the entries that move left stand before its replaced lines,
        // so before this change's. Another writes the pending one in first.
        if (lineShiftBy != 0 && from != lineShiftFrom + lineShiftBy) settleLines();
        if (lineShiftBy == 0) lineShiftFrom = from;
        lineShiftBy += by;
        if (lineShiftBy == 0) lineShiftFrom = 0x7fffffff;
    }
    // The widest line: a removed one as wide as the widest sends the reading over every line.
    int widest = maxwidth - 16;
    if (shiftRemovedWidth >= widest) {
        widest = 0;
        for (int i = 0; i < nblines; i++) widest = std::max(widest, lineLen(i));
    }
    maxwidth = std::max(widest, shiftAddedWidth) + 16;
    placeCaret();
}

void Edit::settleLines() {
    for (int i = blockMove.by != 0 ? blockMove.from : nbblocks; i < nbblocks; i++)
        blocks[i].first += blockMove.by, blocks[i].last += blockMove.by;
    for (int i = fnMove.by != 0 ? fnMove.from : nbfn; i < nbfn; i++)
        fnline[i] += fnMove.by, fnlast[i] += fnlast[i] >= 0 ? fnMove.by : 0;
    for (int i = sectionMove.by != 0 ? sectionMove.from : nbsections; i < nbsections; i++)
        sectionfirst[i] += sectionMove.by, sectionlast[i] += sectionMove.by;
    blockMove = fnMove = sectionMove = EditEntryMove{};
    if (lineShiftBy != 0) {
        auto move = [&](int& l) { l = shifted(l); };
        for (int i = 0; i < nbblocks; i++) move(blocks[i].first), move(blocks[i].last);
        for (int i = 0; i < nbfn; i++) move(fnline[i]), move(fnlast[i]);
        for (int i = 0; i < nbsections; i++) move(sectionfirst[i]), move(sectionlast[i]);
    }
    lineShiftFrom = 0x7fffffff;
    lineShiftBy = 0;
}

void Edit::readAlone(const EditLineFacts* lines, int count, int first, const EditReadState& before,
                     EditLocalRead& r) {
    // buildTables' two readings of these lines, from the reading before them; the entries of
    // earlier lines they reach are noted, not written.
    r.followed = true;
    r.states.assign((size_t)count, EditReadState{});
    r.comments.assign((size_t)count, 0);
    r.heads.assign((size_t)count, 0);
    r.bodies.assign((size_t)count, 0);
    r.blocks.clear();
    r.recordCall.clear(), r.recordLine.clear(), r.recordLast.clear();
    r.sectionLine.clear(), r.sectionLast.clear(), r.sectionDepth.clear();
    r.outer.clear();
    EditReadState st = before;
    int opened[EDIT_BLOCK_DEPTHS];  // the block these lines opened at a depth, -1 an earlier one
    std::fill(opened, opened + EDIT_BLOCK_DEPTHS, -1);
    for (int j = 0; j < count; j++) {
        const EditLineFacts& fact = lines[j];
        const uint16_t f = fact.flags;
        const int i = first + j;
        if (f & NOT_ALONE) r.followed = false;
        r.states[(size_t)j] = st;
        unsigned char flag = st.inComment;
        if (f & COMMENT_OPENS) st.inComment = 1;
        bool counts;
        if (f & COMMENT_CLOSES) {
            flag = 0;
            counts = true;
        } else {
            counts = !st.inComment;
        }
        if (counts) {
            st.inComment = 0;
            if (f & BRACE_OPEN) st.depth++;
            if (f & BRACE_CLOSE) st.depth--;
        }
        r.comments[(size_t)j] = flag;
        r.heads[(size_t)j] = st.depth == 0 && (f & FUNC_HEADER);
        const int net = fact.net;
        int& d = st.blockDepth;
        if (net != 0) {
            if (d >= 0 && net > 0) {
                if (d < EDIT_BLOCK_DEPTHS) opened[d] = (int)r.blocks.size();
                r.blocks.push_back({fact.column, i + 1, i + 1, d});
            }
            d += net;
            if (net < 0 && d >= 0 && d < EDIT_BLOCK_DEPTHS) {
                if (opened[d] >= 0) r.blocks[(size_t)opened[d]].last = i;
                else r.outer.insert(r.outer.end(), {1, d, i});
            }
        }
    }
    const int records = entriesBefore(0, nbfn, first, [&](int k) { return fnLine(k); });
    const int sections = entriesBefore(nbentries, nbsections, first, [&](int k) { return sectionFirst(k); });
    int sd = before.sectionDepth, level = before.level;
    for (int j = 0; j < count; j++) {
        const EditLineFacts& fact = lines[j];
        const uint16_t f = fact.flags;
        const int i = first + j;
        r.states[(size_t)j].sectionDepth = sd;
        r.states[(size_t)j].level = level;
        if (f & SECTION) {
            r.sectionLine.push_back(i);
            r.sectionLast.push_back(i);
            r.sectionDepth.push_back(sd);
            sd++;
        }
        if (f & SECTION_END) {
            // The newest section of a depth below the reading's, over the earlier ones and these.
            const int ours = (int)r.sectionLine.size();
            int k = sections + ours - 1;
            while (k > 0 && (k >= sections ? r.sectionDepth[(size_t)(k - sections)] : sectiondepth[k]) >= sd) k--;
            if (k >= sections) r.sectionLast[(size_t)(k - sections)] = i;
            else if (k >= 0) r.outer.insert(r.outer.end(), {2, k, i});
            sd = std::max(sd - 1, 0);
        }
        topRecords(
            callstore, fact.call, level,
            [&] {
                if (!r.recordLast.empty()) r.recordLast.back() = i;
                else if (records > 0) r.outer.insert(r.outer.end(), {3, records - 1, i});
            },
            [&](const char* rec) {
                r.recordCall.push_back((int)(rec - callstore.data()));
                r.recordLine.push_back(i);
                r.recordLast.push_back(-1);
            });
        level += fact.codeopens;
        if (fact.codecloses > 0) {
            level -= fact.codecloses;
            if (level == 0) {
                if (!r.recordLast.empty()) r.recordLast.back() = i;
                else if (records > 0) r.outer.insert(r.outer.end(), {3, records - 1, i});
            }
        }
        r.bodies[(size_t)j] = level > 0;
    }
    st.sectionDepth = sd;
    st.level = level;
    r.after = st;
    r.openAt.assign(opened, opened + std::max(0, std::min(st.blockDepth, EDIT_BLOCK_DEPTHS)));
}

void Edit::moveEntries(int from, int by, int depth, const EditTableIndex& first, const EditTableIndex& old) {
    // Blocks: those opened after the changed lines moved; earlier ones closed after them end
    // later: the newest one of each depth a later line closes to.
    {
        const int depths = std::min(depth, EDIT_BLOCK_DEPTHS);
        char seen[EDIT_BLOCK_DEPTHS];
        std::fill(seen, seen + std::max(depths, 0), 0);
        int left = depths;
        for (int k = first.block - 1; k >= 0 && left > 0; k--) {
            const int dpt = blocks[k].depth;
            if (dpt < 0 || dpt >= depths || seen[(size_t)dpt]) continue;
            seen[(size_t)dpt] = 1;
            left--;
            if (blockAt(k).last >= from) blocks[k].last += by;
        }
    }
    // (Every line of a later entry is past the change, a left open record's end aside.)
    moveLater(first.block + old.block, nbblocks, by, blockMove,
              [&](int k, int d) { blocks[k].first += d, blocks[k].last += d; });
    // Function records (one left open ends at the line count): of the earlier ones only the newest
    // ends where a later line is.
    const int r = first.record - 1;
    if (r >= 0 && fnlast[r] >= 0 && fnLast(r) >= from) fnlast[r] += by;
    moveLater(first.record + old.record, nbfn, by, fnMove,
              [&](int k, int d) { fnline[k] += d, fnlast[k] += fnlast[k] >= 0 ? d : 0; });
    // Sections: the entry points' first (each on its line), then those of the directives by line.
    // A later "#end" ends the newest section of a depth below the reading's, or the first: of the
    // earlier directives' ones, the first or one of a depth below every newer one's.
    for (int k = 0; k < nbentries; k++) {
        if (sectionFirst(k) >= from) sectionfirst[k] += by;
        if (sectionLast(k) >= from) sectionlast[k] += by;
    }
    for (int k = first.section - 1, low = 0x7fffffff; k >= nbentries; k--) {
        if (sectiondepth[k] >= low && k > 0) continue;
        low = sectiondepth[k];
        if (sectionLast(k) >= from) sectionlast[k] += by;
        if (low <= 0) k = std::min(k, std::max(nbentries, 1));
    }
    moveLater(first.section + old.section, nbsections, by, sectionMove,
              [&](int k, int d) { sectionfirst[k] += d, sectionlast[k] += d; });
}

bool Edit::localTables() {
    const int at = shiftAt, from = shiftFrom, added = shiftAdded, by = at + added - from;
    if (!tablesWhole || oddLines > 0) return false;
    std::vector<EditLineFacts>& lines = localLines;
    lines.resize((size_t)added);
    for (int j = 0; j < added; j++) lines[(size_t)j] = facts[(size_t)(at + j)];
    EditLocalRead& r = localRead;
    readAlone(lines.data(), added, at, shiftState, r);
    const EditLocalRead& o = shiftOld;
    // The later lines read as they did: the same reading after the change, the same writes to
    // earlier entries, and no later line reaching an entry of the changed lines (a block or section
    // left at a depth the later ones go back to, the first section, or the newest function record
    // before a later line that closes the top level ends a function).
    if (!r.followed || !o.followed || !(r.after == o.after) || r.outer != o.outer) return false;
    // A block of the changed lines a later line closes: one at the same depth on both sides.
    for (size_t L = 0; L < r.openAt.size(); L++)
        if ((r.openAt[L] >= 0) != (o.openAt[L] >= 0)) return false;
    for (const EditLocalRead* x : {(const EditLocalRead*)&r, &o})
        for (int dpt : x->sectionDepth)
            if (dpt < r.after.sectionDepth) return false;
    const int nb = (int)r.blocks.size(), nr = (int)r.recordLine.size(), ns = (int)r.sectionLine.size();
    const int ob = (int)o.blocks.size(), orc = (int)o.recordLine.size(), os = (int)o.sectionLine.size();
    if (nbblocks + nb - ob >= EDIT_MAX_BLOCKS || nbfn + nr - orc >= EDIT_MAX_FUNCTIONS ||
        nbsections + ns - os >= EDIT_MAX_SECTIONS)
        return false;
    // A later line that closes the top level before the next record ends the newest record: one
    // of the changed lines' on both sides (it then ends at the last such line), or an earlier one
    // on both.
    constexpr int REACH = 65536;  // later lines read for the entries they end
    int laterEnd = -1;
    if (nr > 0 || orc > 0) {
        int level = r.after.level, i = at + added;
        const int end = std::min(nblines, i + REACH);
        for (; i < end; i++) {
            const EditLineFacts& f = facts[(size_t)i];
            bool heads = false;
            topRecords(callstore, f.call, level, [&] { laterEnd = i; }, [&](const char*) { heads = true; });
            if (heads) break;
            level += f.codeopens;
            if (f.codecloses > 0) {
                level -= f.codecloses;
                if (level == 0) laterEnd = i;
            }
        }
        if (i == end && end < nblines) return false;
        if (laterEnd >= 0 && (nr > 0) != (orc > 0)) return false;
        if (laterEnd >= 0 && nr > 0) r.recordLast.back() = laterEnd;
    }
    // The blocks of the changed lines left open end where a later line first closes to their
    // depth (before one opens there again).
    {
        int pending = 0;
        for (int b : r.openAt) pending += b >= 0;
        int d = r.after.blockDepth, i = at + added;
        const int end = std::min(nblines, i + REACH);
        std::vector<int>& open = localOpen;
        open.assign(r.openAt.begin(), r.openAt.end());
        for (; i < end && pending > 0; i++) {
            const int net = facts[(size_t)i].net;
            if (net == 0) continue;
            if (net > 0 && d >= 0 && d < (int)open.size() && open[(size_t)d] >= 0) open[(size_t)d] = -1, pending--;
            d += net;
            if (net < 0 && d >= 0 && d < (int)open.size() && open[(size_t)d] >= 0) {
                r.blocks[(size_t)open[(size_t)d]].last = i;
                open[(size_t)d] = -1;
                pending--;
            }
        }
        if (pending > 0 && end < nblines) return false;
    }
    const int firstSection = entriesBefore(nbentries, nbsections, at, [&](int k) { return sectionFirst(k); });
    if ((ns > 0 || os > 0) && firstSection == 0) return false;
    const int firstRecord = entriesBefore(0, nbfn, at, [&](int k) { return fnLine(k); });
    // The names and labels of the old lines' entries serve the new ones of the same text; the
    // others are kept after the pool's end. One left over would stay in the pool: refused.
    std::vector<std::string>& labels = localLabels;
    labels.resize((size_t)ns);
    for (int k = 0; k < ns; k++) {
        char label[EDIT_LINE_SIZE + 64];
        const int l = r.sectionLine[(size_t)k];
        sectionLabel(l, facts[(size_t)l].section, r.sectionDepth[(size_t)k], label);
        labels[(size_t)k] = label;
    }
    std::vector<const char*>& spare = localSpare;
    spare.clear();
    for (int k = 0; k < orc; k++) spare.push_back(fnname[firstRecord + k]), spare.push_back(fnparams[firstRecord + k]);
    for (int k = 0; k < os; k++) spare.push_back(sectionlabel[firstSection + k]);
    std::vector<const char*>& newNames = localNames;
    std::vector<const char*>& newLabels = localNewLabels;
    newNames.assign((size_t)(2 * nr), nullptr);
    newLabels.assign((size_t)ns, nullptr);
    size_t need = 0;
    auto reuse = [&](const char* t, size_t n) -> const char* {
        for (const char*& x : spare)
            if (x && std::strlen(x) == n && std::memcmp(x, t, n) == 0) {
                const char* got = x;
                x = nullptr;
                return got;
            }
        need += n + 1;
        return nullptr;
    };
    for (int k = 0; k < nr; k++) {
        const char* rec = callstore.data() + r.recordCall[(size_t)k];
        const int n = recordName(rec), m = recordParams(rec);
        newNames[(size_t)(2 * k)] = reuse(recordText(rec), (size_t)n);
        newNames[(size_t)(2 * k + 1)] = reuse(recordText(rec) + n, (size_t)m);
    }
    for (int k = 0; k < ns; k++) newLabels[(size_t)k] = reuse(labels[(size_t)k].data(), labels[(size_t)k].size());
    for (const char* x : spare)
        if (x) return false;
    if ((size_t)poolused + need > (size_t)EDIT_POOL_SIZE) return false;

    // The tables' lines as they stand: a pending move of lines (by changes that added nothing to
    // the tables) is written in first.
    if (lineShiftBy != 0) settleLines();
    const int firstBlock = entriesBefore(0, nbblocks, at + 1, [&](int k) { return blockAt(k).first; });
    moveEntries(from, by, r.after.blockDepth, {firstBlock, firstRecord, firstSection}, {ob, orc, os});
    // The changed lines' entries replaced by the new lines'.
    if (nb != ob) moveTails(firstBlock + ob, firstBlock + nb, nbblocks, blocks);
    placeMove(blockMove, firstBlock, ob, nb);
    for (int k = 0; k < nb; k++) {
        EditBlock b = r.blocks[(size_t)k];
        const int d = blockMove.at(firstBlock + k);
        b.first -= d, b.last -= d;
        blocks[firstBlock + k] = b;
    }
    nbblocks += nb - ob;
    // Function records (one left open ends at the line count).
    if (nr != orc) moveTails(firstRecord + orc, firstRecord + nr, nbfn, fnname, fnparams, fnline, fnlast, fnsource);
    placeMove(fnMove, firstRecord, orc, nr);
    for (int k = 0; k < nr; k++) {
        const char* rec = callstore.data() + r.recordCall[(size_t)k];
        const int n = recordName(rec), m = recordParams(rec);
        const int e = firstRecord + k, d = fnMove.at(e);
        const char* name = newNames[(size_t)(2 * k)];
        const char* params = newNames[(size_t)(2 * k + 1)];
        fnname[e] = name ? name : keep(recordText(rec), n);
        fnparams[e] = params ? params : keep(recordText(rec) + n, m);
        fnline[e] = r.recordLine[(size_t)k] - d;
        fnlast[e] = r.recordLast[(size_t)k] < 0 ? -1 : r.recordLast[(size_t)k] - d;
        fnsource[e] = -1;
    }
    nbfn += nr - orc;
    // Sections: the entry points' first, then those of the directives by line.
    if (ns != os) moveTails(firstSection + os, firstSection + ns, nbsections, sectionfirst, sectionlast, sectiondepth, sectionlabel);
    placeMove(sectionMove, firstSection, os, ns);
    for (int k = 0; k < ns; k++) {
        const int e = firstSection + k, d = sectionMove.at(e);
        const char* label = newLabels[(size_t)k];
        sectionlabel[e] = label ? label : keep(labels[(size_t)k].data(), (int)labels[(size_t)k].size());
        sectionfirst[e] = r.sectionLine[(size_t)k] - d;
        sectionlast[e] = r.sectionLast[(size_t)k] - d;
        sectiondepth[e] = r.sectionDepth[(size_t)k];
    }
    nbsections += ns - os;
    // The new lines' flags and readings; the switched-off state is the line's before them (none
    // of them switches).
    const unsigned char off = at > 0 ? lineOff(at - 1) : 0;
    for (int j = 0; j < added; j++) {
        const int k = slot(at + j);
        linecomments[k] = r.comments[(size_t)j];
        lineoffs[k] = off;
        headers[k] = r.heads[(size_t)j];
        bodies[k] = r.bodies[(size_t)j];
        facts[(size_t)(at + j)].before = r.states[(size_t)j];
    }
    int widest = maxwidth - 16;
    if (shiftRemovedWidth >= widest) {
        widest = 0;
        for (int i = 0; i < nblines; i++) widest = std::max(widest, lineLen(i));
    }
    maxwidth = std::max(widest, shiftAddedWidth) + 16;
    placeCaret();
    return true;
}

int Edit::entryOffset(int e) {
    // The first line with the name is the entry point's first section, when every line was read
    // whole and every entry point got one.
    if (tablesCurrent() && tablesWhole && oddLines == 0) {
        for (int k = 0; k < nbentries; k++) {
            if (sectionlabel[k] != ENTRY_LABELS[e]) continue;
            const char* at = std::strstr(text + lineStart(sectionFirst(k)), ENTRY_NAMES[e]);
            return at ? (int)(at - text) : -1;
        }
        return -1;
    }
    const char* at = std::strstr(text, ENTRY_NAMES[e]);
    return at ? (int)(at - text) : -1;
}

void Edit::caretMoved() {
    if (analysed && changeHead < 0 && len == analysedLen && tablesState == 0)
        placeCaret();
    else
        analyse();
}

void Edit::placeCaret() {
    // The caret's line and the typed header around it (the caret may have moved without a change).
    const int before = lineAt(postext);
    if (before > 0 && postext <= lineStart(before - 1) + lineLen(before - 1)) {
        line = before - 1;
        col = postext - lineStart(line);
    } else {
        line = nblines, col = 0;
    }
    // The nearest header at or before the caret's line: past the gap first, then before it.
    int around = -1;
    if (before > linegap) {
        const void* h = memrchr(headers + linegap + lineshift, 1, (size_t)(before - linegap));
        if (h) around = (int)((const unsigned char*)h - headers) - lineshift;
    }
    if (around < 0 && before > 0) {
        const void* h = memrchr(headers, 1, (size_t)std::min(before, linegap));
        if (h) around = (int)((const unsigned char*)h - headers);
    }
    curfunc[0] = 0;
    finishTables(around);
    if (nblines > 0) getLine(nblines - 1);
}

void Edit::indexScript(const char* t, EditScriptLines& s, int owner) {
    // Another script's functions join the table: the next analysis builds it again from the lines.
    // Their lines are stored as they stand.
    settleLines();
    tablesState = 2;
    s.text = t;
    s.start.clear();
    s.length.clear();
    s.comment.clear();
    const int n = (int)std::strlen(t);
    char w[EDIT_LINE_SIZE];
    bool inComment = false;
    for (int off = 0; off < n && (int)s.start.size() < EDIT_MAX_LINES;) {
        const char* nl = (const char*)std::memchr(t + off, '\n', (size_t)(n - off));
        const int L = nl ? (int)(nl - (t + off)) : n - off;
        copyCut(w, EDIT_LINE_SIZE, t + off, L);
        unsigned char flag = 0;
        commentStep(w, inComment, flag);
        s.start.push_back(off);
        s.length.push_back(L);
        s.comment.push_back(flag);
        off += L + 1;
    }
    s.count = (int)s.start.size();
    s.start.shrink_to_fit();
    s.length.shrink_to_fit();
    s.comment.shrink_to_fit();
    int level = 0;
    for (int i = 0; i < s.count; i++) {
        copyCut(w, EDIT_LINE_SIZE, t + s.start[i], s.length[i]);
        if (char* h = std::strchr(w, '#')) *h = 0;
        if (contains(w, "createShader")) {
            const char* q = std::strchr(w, '"');
            const char* e = q ? std::strchr(q + 1, '"') : nullptr;
            if (e && nbshaders < EDIT_MAX_SHADERS) {
                char name[256];
                copyCut(name, sizeof name, q + 1, (int)(e - q - 1));
                bool known = false;
                for (int k = 0; k < nbshaders && !known; k++) known = std::strcmp(shaders[k].name, name) == 0;
                if (!known) {
                    std::strcpy(shaders[nbshaders].name, name);
                    shaders[nbshaders++].owner = owner;
                }
            }
        }
        dropQuoted(w);
        if (std::strchr(w, '(') && std::strchr(w, ')') && level == 0) addFunction(w, i, s.count, owner);
        level += countOf(w, '{');
        if (std::strchr(w, '}')) {
            level -= countOf(w, '}');
            if (level == 0 && nbfn > 0) fnlast[nbfn - 1] = i;
        }
    }
}

void Edit::formatScript(int k) {
    if (k < 0 || k >= EDIT_SLOTS || !mainScript) return;
    if (const char* t = mainScript(k)) indexScript(t, slotlines[k], k);
}

void Edit::formatScriptSecondary(int n) {
    if (n < 0 || n >= EDIT_SECONDARY || !secondaryScript) return;
    if (const char* t = secondaryScript(n)) indexScript(t, sndlines[n], 1000 + n);
}

namespace {
void cutCopy(char* dst, const char* line) {
    copyCut(dst, 512, line, (int)std::strlen(line));
    cutComment(dst);
}
}  // namespace

int Edit::isBEGIN(const char* l) {
    char c[512];
    cutCopy(c, l);
    return std::strchr(c, '{') ? 1 : 0;
}

int Edit::isEND(const char* l) {
    char c[512];
    cutCopy(c, l);
    return std::strchr(c, '}') ? 1 : 0;
}

char* Edit::isFUNC(const char* l) {
    char c[512];
    if (!headerLine(l, c)) return nullptr;
    std::strcpy(funcline, c);
    return funcline;
}

int Edit::Okish(const char* word) {
    for (const HelpEntry& h : help)
        if (h.kind < 2 && h.name == word) return 0;
    const int L = (int)std::strlen(word);
    if (L == 0) return 0;
    auto at = [&](int i) { return std::memcmp(text + i, word, (size_t)L) == 0 && text[i - 1] != '$'; };
    for (int i = std::max(postext, 1); i < len - L; i++)
        if (at(i)) return 1;
    for (int i = 1; i < postext + L && i + L <= len; i++)
        if (at(i)) return 1;
    return 0;
}

char* Edit::suppressP(const char* l) {
    copyCut(scratch, EDIT_LINE_SIZE, l, (int)std::strlen(l));
    dropQuoted(scratch);
    return scratch;
}
