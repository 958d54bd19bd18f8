// The script editor's whole-text analysis: after every change the text is read again, line by
// line, into the line table, the comment and switched-off flags, the brace blocks, the function
// table, the sections, the "#define" and "#class" names and the struct names; the other scripts
// of the scene are indexed for the call graph and the shader list.
#include "gui/edit.h"

#include "gui/editinternal.h"
#include "script/reader_script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
    if (poolused + n + 1 > EDIT_POOL_SIZE) return nullptr;
    char* p = pool + poolused;
    std::memcpy(p, s, (size_t)n);
    p[n] = 0;
    poolused += n + 1;
    return p;
}

void Edit::addFunction(const char* work, int l, int last, int source) {
    if (nbfn >= EDIT_MAX_FUNCTIONS) return;
    const int start = RSS.rs_str_return_ptr_left_char(work, '(');
    if (start <= 0) return;  // a name in column 0 is a call, not a header
    const char* open = std::strchr(work + start, '(');
    int n = open ? (int)(open - (work + start)) : (int)std::strlen(work + start);
    if (n <= 0) return;
    n = std::min(n, EDIT_NAME_SIZE - 1);
    char params[512];
    const char* inside = RSS.rs_str_return_parentheses(work);
    std::snprintf(params, sizeof params, "(%s)", inside ? inside : "");
    const char* name = keep(work + start, n);
    const char* p = name ? keep(params, (int)std::strlen(params)) : nullptr;
    if (!p) return;
    fnname[nbfn] = name;
    fnparams[nbfn] = p;
    fnline[nbfn] = l;
    fnlast[nbfn] = last;
    fnsource[nbfn] = source;
    nbfn++;
}

void Edit::formatText() {
    char w[EDIT_LINE_SIZE], c[EDIT_LINE_SIZE];
    // Pass 1: lines.
    bool inComment = false;
    int depth = 0;
    nbstructs = 0;
    curfunc[0] = 0;
    len = (int)std::strlen(text);
    maxwidth = 0;
    nblines = 0;
    bool caretFound = false;
    for (int off = 0; off < len && nblines < EDIT_MAX_LINES;) {
        const char* nl = (const char*)std::memchr(text + off, '\n', (size_t)(len - off));
        const int L = nl ? (int)(nl - (text + off)) : len - off;
        linestart[nblines] = off;
        linelen[nblines] = L;
        copyCut(w, EDIT_LINE_SIZE, text + off, L);
        if (commentStep(w, inComment, linecomment[nblines])) {
            std::strcpy(c, w);
            cutComment(c);
            if (std::strchr(c, '{')) depth++;
            if (std::strchr(c, '}')) depth--;
        }
        if (depth == 0 && off <= postext && isFUNC(w)) std::strcpy(curfunc, funcline);
        const int s = findOutsideQuotes(w, "struct");
        if (s >= 0 && nbstructs < EDIT_MAX_NAMES) {
            // The type name after the word: the identifier, without the brace that may follow it.
            const char* p = w + s + 6;
            while (*p == ' ' || *p == '\t') p++;
            int n = 0;
            while (isIdent((unsigned char)p[n])) n++;
            if (n > 0) {
                char name[EDIT_NAME_SIZE];
                copyCut(name, EDIT_NAME_SIZE, p, n);
                bool known = false;
                for (int i = 0; i < nbstructs && !known; i++) known = std::strcmp(structnames[i], name) == 0;
                if (!known) std::strcpy(structnames[nbstructs++], name);
            }
        }
        maxwidth = std::max(maxwidth, L);
        if (postext >= off && postext <= off + L) {
            line = nblines;
            col = postext - off;
            caretFound = true;
        }
        nblines++;
        off += L + 1;
    }
    // A caret after the final newline stands on the line after the last one.
    if (!caretFound) {
        line = nblines;
        col = 0;
    }
    maxwidth += 16;
    linestart[nblines] = len - 1;
    linelen[nblines] = 0;
    linecomment[nblines] = 0;
    lineoff[nblines] = 0;
    if (nbvisible > 0 && line + margin >= posline + nbvisible) posline = line + margin - nbvisible;

    // Pass 2: blocks.
    nbblocks = 0;
    int depthBlock[EDIT_BLOCK_DEPTHS];
    std::fill(depthBlock, depthBlock + EDIT_BLOCK_DEPTHS, -1);
    int d = 0;
    for (int i = 0; i < nblines; i++) {
        const char* s = text + linestart[i];
        int opens = 0, closes = 0, column = -1, visual = 0;
        for (int k = 0; k < linelen[i]; k++) {
            if (s[k] == '{') {
                if (column < 0) column = visual;
                opens++;
            } else if (s[k] == '}') {
                closes++;
            }
            visual = s[k] == '\t' ? (visual / 3 + 1) * 3 : visual + 1;
        }
        const int net = opens - closes;
        if (d >= 0 && net > 0 && nbblocks < EDIT_MAX_BLOCKS) {
            blocks[nbblocks] = {column, i + 1, i + 1, d};
            if (d < EDIT_BLOCK_DEPTHS) depthBlock[d] = nbblocks;
            nbblocks++;
        }
        d += net;
        if (net < 0 && d >= 0 && d < EDIT_BLOCK_DEPTHS && depthBlock[d] >= 0) blocks[depthBlock[d]].last = i;
    }

    // Pass 3: the name tables start afresh.
    nbdefines = nbclasses = 0;
    nbfn = nbsections = 0;
    poolused = 0;

    // Pass 4: the entry points.
    for (int i = 0; i < nblines; i++) {
        static const char* const CALLS[3] = {"OPEN()", "LOOP()", "CLOSE()"};
        static const char* const LABELS[3] = {"[OPEN]", "[LOOP]", "[CLOSE]"};
        const char* l = getLine(i);
        for (int e = 0; e < 3; e++) {
            if (!contains(l, CALLS[e]) || nbsections >= EDIT_MAX_SECTIONS) continue;
            sectionfirst[nbsections] = sectionlast[nbsections] = i;
            sectiondepth[nbsections] = 0;
            sectionlabel[nbsections++] = LABELS[e];
        }
    }

    // Pass 5: directives and functions.
    int sectionDepth = 0, level = 0;
    for (int i = 0; i < nblines; i++) {
        const char* l = getLine(i);
        std::strcpy(w, l);
        if (char* h = std::strchr(w, '#')) {
            *h = 0;
            if (const char* s = std::strstr(l, "#section")) {
                if (nbsections < EDIT_MAX_SECTIONS) {
                    char label[EDIT_LINE_SIZE + 64];
                    const int indent = std::min(2 * sectionDepth, 64);
                    std::memset(label, ' ', (size_t)indent);
                    if (sectionDepth > 0) label[indent - 1] = '-';
                    copyCut(label + indent, EDIT_LINE_SIZE, s + 8, (int)std::strlen(s + 8));
                    if (const char* kept = keep(label, (int)std::strlen(label))) {
                        sectionfirst[nbsections] = sectionlast[nbsections] = i;
                        sectiondepth[nbsections] = sectionDepth;
                        sectionlabel[nbsections++] = kept;
                    }
                }
                sectionDepth++;
            }
            if (contains(l, "#end") && !contains(l, "#endif")) {
                int k = nbsections - 1;
                while (k > 0 && sectiondepth[k] >= sectionDepth) k--;
                if (k >= 0) sectionlast[k] = i;
                sectionDepth = std::max(sectionDepth - 1, 0);
            }
            if (const char* s = std::strstr(l, "#define"))
                if (nbdefines < EDIT_MAX_NAMES && readDefine(s + 7, defines[nbdefines], true)) nbdefines++;
            if (const char* s = std::strstr(l, "#class"))
                if (nbclasses < EDIT_MAX_NAMES && readDefine(s + 6, classes[nbclasses], false)) nbclasses++;
        }
        dropQuoted(w);
        if (std::strchr(w, '(') && std::strchr(w, ')') && level == 0) addFunction(w, i, nblines, -1);
        level += countOf(w, '{');
        if (std::strchr(w, '}')) {
            level -= countOf(w, '}');
            if (level == 0 && nbfn > 0) fnlast[nbfn - 1] = i;
        }
    }

    // Pass 6: parts switched off by "#ifdef", "#ifndef" and "#elseif".
    int off = 0;
    for (int i = 0; i < nblines; i++) {
        const char* l = getLine(i);
        if (contains(l, "if")) {
            auto definedHere = [&]() {
                for (int k = 0; k < nbdefines; k++)
                    if (defines[k].value != 0 && contains(l, defines[k].name)) return true;
                return false;
            };
            if (contains(l, "#endif")) off = 0;
            else if (contains(l, "#elseif")) off = !off;
            else if (contains(l, "#ifdef")) off = definedHere() ? 0 : 1;
            else if (contains(l, "#ifndef")) off = definedHere() ? 1 : 0;
        }
        lineoff[i] = (unsigned char)off;
    }
}

void Edit::indexScript(const char* t, EditScriptLines& s, int owner) {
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
    cutCopy(c, l);
    const bool typed = findOutsideQuotes(c, "void ") >= 0 || findOutsideQuotes(c, "int ") >= 0 ||
                       findOutsideQuotes(c, "float ") >= 0;
    if (!typed || RSS.rs_str_char_gui(c, '(') < 0) return nullptr;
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
