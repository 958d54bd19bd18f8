// Completion of script function names, the sorted help list of the built-in names with their
// descriptions from the tutorial page, and the jump to a declaration.
#include "gui/edit.h"

#include "core/framestate.h"
#include "core/log.h"
#include "gui/editinternal.h"
#include "script/reader_script.h"
#include "script/translation.h"

#include <algorithm>
#include <cstdio>

using namespace editdetail;

// Seer gathers the names of vars, str_methods and innerfunctions into one list, sorts it, then
// reads the tutorial page and hangs each description on the entry of the same name. It takes the
// inner names from innerfn, so ConvertInner has to fill that first. The completion lookups do not
// use this list: they scan fnname, vars and str_methods directly, and ReturnVars and
// ReturnVarsMethods answer in the shared buffer retvar, which the next hit overwrites. GotoDecl
// searches the text itself, from the caret on and then from the start.
bool isafunction(const char* l) {
    if (!std::strchr(l, '(')) return false;
    const char* close = std::strchr(l, ')');
    return close && (std::strncmp(close + 1, "</p>", 4) == 0 || std::strncmp(close + 1, "</P>", 4) == 0);
}

// A tag that ends the string is not found, so the text three bytes past the returned offset is
// never empty.
int seek_beginI(const char* t) {
    const int n = (int)std::strlen(t);
    for (int i = 0; i + 3 < n; i++)
        if (t[i] == '<' && (t[i + 1] == 'i' || t[i + 1] == 'I') && t[i + 2] == '>') return i;
    return -1;
}

int seek_endI(const char* t) {
    const int n = (int)std::strlen(t);
    for (int i = 0; i + 4 < n; i++)
        if (t[i] == '<' && t[i + 1] == '/' && (t[i + 2] == 'i' || t[i + 2] == 'I') && t[i + 3] == '>') return i;
    return -1;
}

// Underscores go only from the first '(' on: "a_b(int c_d)" becomes "a_b(int cd)". The result is
// never longer than src, so strlen(src) + 1 bytes are enough for dst.
void underscore(char* dst, const char* src) {
    bool after = false;
    for (; *src; src++) {
        if (*src == '(') after = true;
        if (after && *src == '_') continue;
        *dst++ = *src;
    }
    *dst = 0;
}

bool zonar(int x0, int y0, int x1, int y1) { return x0 < xMouse && xMouse < x1 && y0 < yMouse && yMouse < y1; }

// An empty string passes, and so does any mix of digits and dots such as "1.2.3".
bool numbonly(const char* t) {
    for (; *t; t++)
        if (!isDigit((unsigned char)*t) && *t != '.') return false;
    return true;
}

char char_upcase(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 32) : c; }

bool alpha(char c) { return isLetter((unsigned char)c); }

namespace {
// The function name of a prototype: the word ending at its last '(', up to the first '(' after it.
std::string protoName(const char* proto) {
    const int a = RSS.rs_str_return_ptr_left_char(proto, '(');
    if (a < 0) return std::string();
    const char* open = std::strchr(proto + a, '(');
    return std::string(proto + a, open ? (size_t)(open - (proto + a)) : std::strlen(proto + a));
}
}  // namespace

void Edit::Seer() {
    help.clear();
    std::vector<HelpEntry> entries;
    if (vars) {
        int r = 0;
        // The table holds two runs, each closed by a record of kind -1: variables first, then
        // function prototypes.
        for (; vars[r].kind != -1; r++) {
            HelpEntry e;
            e.text = e.name = vars[r].text ? vars[r].text : "";
            entries.push_back(e);
        }
        // The r++ steps over the record that closed the variables; without it this loop would end
        // at once.
        for (r++; vars[r].kind != -1; r++) {
            if (!vars[r].text) continue;
            HelpEntry e;
            e.name = protoName(vars[r].text);
            std::vector<char> t(std::strlen(vars[r].text) + 1);
            underscore(t.data(), vars[r].text);
            e.text = t.data();
            entries.push_back(e);
        }
    }
    for (const char* m : str_methods) {
        HelpEntry e;
        e.name = protoName(m);
        e.text = m;
        entries.push_back(e);
    }
    for (int i = 0; i < 32; i++) {
        HelpEntry e;
        e.name = innerfn[i];
        e.text = innerfunctions[i];
        entries.push_back(e);
    }
    // By the identifier order (an index array: the records stay in place); names of equal order
    // keep the order the help list has always had, the later entry first.
    std::vector<int> order(entries.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = (int)i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const char* x = entries[(size_t)a].name.c_str();
        const char* y = entries[(size_t)b].name.c_str();
        // Asking both ways shows a tie when the answers agree. The index then decides, which keeps
        // the order strict as std::sort requires.
        const bool xy = iss1lesss2(x, y), yx = iss1lesss2(y, x);
        return xy != yx ? xy : a > b;
    });
    help.reserve(entries.size());
    for (int k : order) help.push_back(std::move(entries[k]));

    char path[2048];
    std::snprintf(path, sizeof path, "%s/Tutorials/tutorial9.html", ExecutablePath);
    if (FILE* f = std::fopen(path, "rb")) {
        char l[EDIT_LINE_SIZE];
        // Points into help, which must not grow while the page is read.
        HelpEntry* pending = nullptr;
        while (std::fgets(l, sizeof l, f)) {
            RSS.rs_str_clean2(l);
            if (std::strcmp(l, "</HTML>") == 0) break;
            if (isafunction(l)) {
                const int a = RSS.rs_str_return_ptr_left_char(l, '(');
                const char* open = a >= 0 ? std::strchr(l + a, '(') : nullptr;
                const std::string name = open ? std::string(l + a, (size_t)(open - (l + a))) : std::string();
                // A prototype with no matching entry also clears pending, so its description is
                // not given to the function before it.
                pending = nullptr;
                for (HelpEntry& h : help)
                    if (h.name == name) {
                        pending = &h;
                        break;
                    }
                continue;
            }
            if (!pending) continue;
            const int b = seek_beginI(l);
            if (b < 0) continue;
            const char* from = l + b + 3;
            const int e = seek_endI(from);
            // The end offset counts from the text after the opening tag; with no closing tag
            // found, the rest of the line is taken.
            pending->info.assign(from, e >= 0 ? (size_t)e : std::strlen(from));
            pending = nullptr;
        }
        std::fclose(f);
    }
    nbhelpbuiltin = (int)help.size();
}

namespace {
// Picks the shortest name strictly longer than the prefix, the first one on a tie: for "Draw"
// among "Draw", "DrawText" and "DrawBox" it is "DrawBox".
int completionIndex(const Edit& e, const char* prefix) {
    const size_t n = std::strlen(prefix);
    size_t best = 10000;
    int found = -1;
    for (int i = 0; i < e.nbfn; i++) {
        const size_t L = std::strlen(e.fnname[i]);
        if (L > n && L < best && std::strncmp(e.fnname[i], prefix, n) == 0) {
            best = L;
            found = i;
        }
    }
    return found;
}
}  // namespace

const char* Edit::CompletionFunc(const char* prefix) {
    const int i = completionIndex(*this, prefix);
    return i < 0 ? nullptr : fnname[i];
}

const char* Edit::CompletionFuncParams(const char* prefix) {
    const int i = completionIndex(*this, prefix);
    return i < 0 ? nullptr : fnparams[i];
}

// Unlike completionIndex, takes the first match in table order, and a name equal to the prefix
// counts. A function comes back from its name on, without the return type.
char* Edit::ReturnVars(const char* prefix) {
    if (!vars) return nullptr;
    const size_t n = std::strlen(prefix);
    int r = 0;
    for (; vars[r].kind != -1; r++)
        if (vars[r].text && std::strncmp(vars[r].text, prefix, n) == 0) {
            copyCut(retvar, EDIT_LINE_SIZE, vars[r].text, (int)std::strlen(vars[r].text));
            return retvar;
        }
    for (r++; vars[r].kind != -1; r++) {
        if (!vars[r].text) continue;
        const int a = RSS.rs_str_return_ptr_left_char(vars[r].text, '(');
        if (a < 0 || std::strncmp(vars[r].text + a, prefix, n) != 0) continue;
        copyCut(retvar, EDIT_LINE_SIZE, vars[r].text + a, (int)std::strlen(vars[r].text + a));
        return retvar;
    }
    return nullptr;
}

char* Edit::ReturnVarsMethods(const char* prefix) {
    const size_t n = std::strlen(prefix);
    // The + 1 skips the blank that starts each entry: "Rot" gives "Rotation(float x,float y,float
    // z)".
    for (const char* m : str_methods)
        if (std::strncmp(m + 1, prefix, n) == 0) {
            copyCut(retvar, EDIT_LINE_SIZE, m + 1, (int)std::strlen(m + 1));
            return retvar;
        }
    return nullptr;
}

int Edit::findDeclaration(const char* w, int from, int to) {
    const int L = (int)std::strlen(w);
    if (L == 0) return -1;
    // Starting at 1 and stopping before p + L reaches len keeps the bytes read on both sides of
    // the word inside the text.
    for (int p = std::max(from, 1); p < to && p + L < len; p++) {
        if (std::memcmp(text + p, w, (size_t)L) != 0 || text[p - 1] == '$' || text[p + L] != '(') continue;
        // Goes back over blanks to the end of the type: in "void  foo(" the name is at 6, q stops
        // at 4 and "void" fits from 0. A line end is not crossed.
        int q = p;
        while (q > 0 && (text[q - 1] == ' ' || text[q - 1] == '\t')) q--;
        for (const char* type : {"void", "int", "float"}) {
            const int t = (int)std::strlen(type);
            if (q - t >= 0 && std::strncmp(text + q - t, type, (size_t)t) == 0) return p;
        }
    }
    return -1;
}

void Edit::GotoDecl() {
    savePosition();
    const int L = (int)std::strlen(declword);
    int p = findDeclaration(declword, postext > 0 ? postext : 1, len);
    // Nothing from the caret on, so the search wraps to the start; the bound limits where a match
    // begins, and adding L covers a word the caret stands in.
    if (p < 0) p = findDeclaration(declword, 1, postext + L);
    if (p < 0) return;
    postext = p;
    analyse();
    posline = line;
    // The caret goes from the name to the start of its line, hence the second analyse.
    postext = line < nblines ? lineStart(line) : len;
    analyse();
    posline = std::max(posline - 2, 0);
}
