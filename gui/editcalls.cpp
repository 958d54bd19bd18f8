// The call tree of the script from its entry functions OPEN, LOOP and CLOSE, read from the bodies
// of the function table with a light textual scan, and the path from an entry to one function.
#include "gui/edit.h"

#include "gui/editinternal.h"

#include <algorithm>
#include <cstdio>

using namespace editdetail;

namespace {
// Builds a tree of the functions called below the entry functions and finds the shallowest path in
// it to a given name. GetFunctionsLinks() replaces the old tree and lets linkRec() add callees:
// getfns() cuts a body line into fragments, and names found there are looked up in the function
// table. pathSearch() then walks the tree under looser and looser conditions and leaves its result
// in linkpath and linkdepth. The links tree owns the nodes and linkpath only borrows them. The
// function and line tables must be up to date beforehand.
constexpr int BODY_LINE = 384;      // a body line as the call scan reads it, terminator included
constexpr int FRAGMENTS = 128;
constexpr int FRAGMENT_SIZE = 128;
constexpr int CALLEES = 1024;       // distinct callees tracked per caller
char stabul[1024];

// Appends a fragment for a parenthesis preceded only by identifier characters or commas, then
// recurses into the parentheses. A fragment runs on to the end of the scanned piece, cut to size.
// In "x=f(g(a))", "x=f" is not plain, but the inner piece gives "g(a)".
void splitCalls(const char* s, int n, char* out, int& count, int size) {
    int i = 0;
    while (i < n) {
        int open = -1;
        for (int k = i; k < n; k++)
            if (s[k] == '(') {
                open = k;
                break;
            }
        if (open < 0) return;
        bool plain = open > i;
        for (int k = i; k < open && plain; k++) plain = isIdent((unsigned char)s[k]) || s[k] == ',';
        if (plain && count < FRAGMENTS) {
            copyCut(out + (size_t)count * size, size, s + i, n - i);
            count++;
        }
        // The matching ')', outside string and character literals.
        int depth = 0, close = -1;
        bool dq = false, sq = false;
        for (int k = open; k < n; k++) {
            const char c = s[k];
            if (dq) {
                if (c == '\\' && s[k + 1] == '"') k++;
                else if (c == '"') dq = false;
                continue;
            }
            if (sq) {
                if (c == '\'') sq = false;
                continue;
            }
            if (c == '"') dq = true;
            else if (c == '\'') sq = true;
            else if (c == '(') depth++;
            else if (c == ')' && --depth == 0) {
                close = k;
                break;
            }
        }
        // An unclosed parenthesis ends the scan of this piece.
        if (close < 0) return;
        splitCalls(s + open + 1, close - open - 1, out, count, size);
        i = close + 1;
    }
}
}  // namespace

// Fragments are appended from count on, so the caller sets count to 0 and provides FRAGMENTS rows
// of size bytes. The result is in count; the return value is always 0.
int getfns(const char* statement, char* out, int& count, int size) {
    char c[EDIT_LINE_SIZE];
    int n = 0;
    for (int i = 0; statement[i] && n < EDIT_LINE_SIZE - 1; i++) {
        const char ch = statement[i];
        if ((ch == ' ' || ch == '\t') && std::strncmp(statement + i + 1, "return", 6) == 0 &&
            (statement[i + 7] == ' ' || statement[i + 7] == '\t')) {
            // The keyword is dropped before the blanks are, or " return f(a)" would read as a call
            // of returnf. The skip ends on its last letter, and the blank after it is removed on
            // the next pass.
            i += 6;
            continue;
        }
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') continue;
        c[n++] = ch;
    }
    c[n] = 0;
    splitCalls(c, n, out, count, size);
    return 0;
}

char* tabul(int n) {
    // 511 levels of two blanks take 1022 bytes and leave room for the terminator in stabul, which
    // the next call overwrites.
    n = std::min(std::max(n, 0), 511);
    std::memset(stabul, ' ', (size_t)(2 * n));
    stabul[2 * n] = 0;
    return stabul;
}

int convertab(char* dst, const char* src) {
    // Tabs are removed, not expanded, and their number is returned. dst never gets ahead of src,
    // so both may be the same buffer.
    int tabs = 0;
    for (; *src; src++) {
        if (*src == '\t') tabs++;
        else *dst++ = *src;
    }
    *dst = 0;
    return tabs;
}

// Unlike _str_clean() this keeps the blanks.
void str_cleanz(char* t) {
    int w = 0;
    for (int r = 0; t[r] && r < 32767; r++)
        if (t[r] != '\t' && t[r] != '\n' && t[r] != '\r') t[w++] = t[r];
    t[w] = 0;
}

bool ab(const char* t, char c) {
    for (; *t; t++)
        if (isLetter((unsigned char)*t)) {
            // Only the first letter decides, in either case: "12Bonjour" matches both 'b' and 'B'.
            const char other = (*t >= 'a' && *t <= 'z') ? (char)(*t - 32) : (char)(*t + 32);
            return *t == c || other == c;
        }
    return false;
}

void killLinks(fnLinks* node) {
    while (node) {
        // Recursion goes down the children while siblings are handled by the loop, so a long list
        // of callees uses no extra stack.
        killLinks(node->child);
        fnLinks* next = node->next;
        delete node;
        node = next;
    }
}

int Edit::nFunc(const char* name) {
    // With functions of the same name, the first in the table is found.
    for (int i = 0; i < nbfn; i++)
        if (std::strcmp(fnname[i], name) == 0) return i;
    return -1;
}

void Edit::linkRec(int depth, fnLinks* node) {
    // Bounds the tree, which a script function calling itself would otherwise make endless.
    if (depth > 5) return;
    // Shared by all levels of the recursion; that works because the recursive call comes after the
    // last use of the fragments.
    static char fragments[FRAGMENTS * FRAGMENT_SIZE];
    for (fnLinks* n = node; n; n = n->next) {
        const int entry = nFunc(n->name);
        if (entry < 0) continue;
        fnLinks* callees[CALLEES];
        int distinct = 0;
        fnLinks* last = nullptr;
        auto add = [&](int i) {
            fnLinks* c = new fnLinks;
            c->name = fnname[i];
            c->source = fnsource[i];
            // A repeated callee stays in the list but is marked not unique, so pathSearch() does
            // not descend into it and linkPrintRec() leaves it out.
            for (int k = 0; k < distinct; k++)
                if (std::strcmp(callees[k]->name, c->name) == 0 && callees[k]->source == c->source) c->unique = 0;
            if (c->unique && distinct < CALLEES) callees[distinct++] = c;
            if (last) last->next = c;
            else n->child = c;
            last = c;
        };
        for (int j = fnLine(entry) + 1; j < fnLast(entry); j++) {
            char l[BODY_LINE];
            const char* src = getsndLine(fnsource[entry], j);
            // Copied because getsndLine() returns a shared buffer and the line is cut below.
            copyCut(l, BODY_LINE, src, (int)std::strlen(src));
            if (char* h = std::strchr(l, '#')) *h = 0;
            if (const char* a = std::strchr(l, '$'))
                if (const char* b = std::strchr(a + 1, '$')) {
                    char ref[EDIT_NAME_SIZE];
                    copyCut(ref, EDIT_NAME_SIZE, a + 1, (int)(b - a - 1));
                    // A name between two '$' counts as a call too, if it is in the function table.
                    const int i = nFunc(ref);
                    if (i >= 0) add(i);
                }
            int count = 0;
            getfns(l, fragments, count, FRAGMENT_SIZE);
            if (count == 0) {
                // Without a fragment the whole line is tried: "x=f(a);" yields none, yet its last
                // parenthesis still leads to f.
                copyCut(fragments, FRAGMENT_SIZE, l, (int)std::strlen(l));
                count = 1;
            }
            for (int f = 0; f < count; f++) {
                // The name ends at the fragment's last '(' and runs left over identifier bytes, so
                // that "f(a);g(b);" names g, not "a);g".
                const char* frag = fragments + (size_t)f * FRAGMENT_SIZE;
                const char* open = std::strrchr(frag, '(');
                if (!open) continue;
                const char* a = open;
                while (a > frag && isIdent((unsigned char)a[-1])) a--;
                char name[EDIT_NAME_SIZE];
                copyCut(name, EDIT_NAME_SIZE, a, (int)(open - a));
                const int i = nFunc(name);
                if (i >= 0) add(i);
            }
        }
        if (n->child) linkRec(depth + 1, n->child);
    }
}

void Edit::pathSearch(int depth, const char* name, const char* c1, const char* c2, int form, fnLinks** path,
                      fnLinks* node) {
    // Keeps the index inside the 64 entries of path.
    if (depth >= 64) return;
    for (fnLinks* n = node; n; n = n->next) {
        const int entry = nFunc(n->name);
        if (entry < 0) continue;
        // Only a shallower match than the best so far is taken. Form 1 wants c1 or c2 among the
        // callers above it, form 2 wants c1, and form 3 accepts any match.
        if (std::strcmp(fnname[entry], name) == 0 && depth < linkdepth) {
            bool context = form == 3;
            for (int k = 0; k < depth && !context; k++) {
                const char* above = path[k]->name;
                context = (c1 && c1[0] && std::strcmp(above, c1) == 0) ||
                          (form == 1 && c2 && c2[0] && std::strcmp(above, c2) == 0);
            }
            if (context) {
                path[depth] = n;
                for (int k = 0; k <= depth; k++) linkpath[k] = path[k];
                linkdepth = depth;
            }
        }
        if (n->unique) {
            path[depth] = n;
            pathSearch(depth + 1, name, c1, c2, form, path, n->child);
        }
    }
}

void Edit::linkGetRec(int depth, const char* name, const char* c1, const char* c2, fnLinks** path, fnLinks* node) {
    pathSearch(depth, name, c1, c2, 1, path, node);
}

void Edit::linkGetRec(int depth, const char* name, const char* c1, fnLinks** path, fnLinks* node) {
    pathSearch(depth, name, c1, nullptr, 2, path, node);
}

void Edit::linkGetRec(int depth, const char* name, fnLinks** path, fnLinks* node) {
    pathSearch(depth, name, nullptr, nullptr, 3, path, node);
}

void Edit::GetFunctionsLinks(const char* name) {
    // The contexts: the functions holding the last two places left.
    char c1[512] = "", c2[512] = "";
    auto context = [&](int entry, char* out) {
        localize(positions[entry].line, out);
        // Cuts "name(params)" down to the name, as pathSearch() compares plain names.
        if (char* open = std::strchr(out, '(')) *open = 0;
    };
    if (posindex >= 1) context(0, c1);
    if (posindex >= 2) context(1, c2);
    // Cleared before the tree is deleted, since the entries point to its nodes.
    std::fill(linkpath, linkpath + 64, nullptr);
    killLinks(links);
    links = new fnLinks;
    links->name = "OPEN";
    links->source = 0;
    links->next = new fnLinks;
    links->next->name = "LOOP";
    links->next->source = 0;
    links->next->next = new fnLinks;
    links->next->next->name = "CLOSE";
    links->next->next->source = 0;
    linkRec(0, links);
    fnLinks* path[64] = {};
    // Larger than any depth pathSearch() can reach, so a value above 100 afterwards means nothing
    // was found and the next, looser search is tried.
    linkdepth = 1000;
    linkGetRec(0, name, c1, c2, path, links);
    if (linkdepth > 100) linkGetRec(0, name, c1, path, links);
    if (linkdepth > 100) linkGetRec(0, name, path, links);
    if (linkdepth > 100) std::fill(linkpath, linkpath + 64, nullptr);
    graphword[0] = 0;
    shaderscroll = 0;
}

void Edit::linkPrintRec(int depth, FILE* file, fnLinks* node) {
    // Three levels are printed, indented by 0, 2 and 4 blanks.
    if (depth > 2) return;
    for (fnLinks* n = node; n; n = n->next) {
        const int entry = nFunc(n->name);
        if (entry < 0 || !n->unique) continue;
        std::fprintf(file, "%s%s%s\n", tabul(depth), fnname[entry], fnparams[entry]);
        linkPrintRec(depth + 1, file, n->child);
    }
}
