// Statement scanning of the script readers: cutting the raw source into statements, recognising
// declarations and function headers, taking a for header apart, moving over block headers.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/readerutil.h"
#include "script/reader_script.h"
#include "script/virtualtextfile.h"

bool RSScript::rs_next(VirtualTextFile* file, char end, char* out, int size) {
    file->SetMark();
    nextOverflow = false;
    char c = file->ReadChar();
    int j = 0, depth = 0;
    // A line comment ("//" outside literals) runs to the end of its line: its characters are not
    // part of the statement, and a ';' in it ends nothing ("a = 1; // a; b" is one statement).
    bool dq = false, sq = false, comment = false;
    auto terminate = [&](int at) {
        if (size > 0) out[at < size ? at : size - 1] = 0;
    };
    for (;;) {
        bool outside = !dq && !sq && !comment;
        bool atEnd = file->End();
        if (((atEnd || c == '\n' || (c == end && outside)) && depth <= 0) || (c == '\r' && depth <= 0) ||
            j >= 256 || c == 0)
            break;
        if (c == '\r' || c == '\n') comment = false;
        else if (!comment && !dq && !sq && c == '/' && file->mode == 2 &&
                 file->position < file->size && file->data[file->position] == '/')
            comment = true;
        if (!comment) {
            if (c == '"' && !sq) dq = !dq;
            else if (c == '\'' && !dq) sq = !sq;
            else if (!dq && !sq) {
                if (c == '(') depth++;
                else if (c == ')') depth--;
            }
        }
        // line ends inside an open parenthesis join the lines; they are not part of the text
        if (c != '\r' && c != '\n' && !comment) {
            if (j < size) out[j] = c;
            j++;
        }
        if (file->End()) {
            terminate(j);
            return false;
        }
        c = file->ReadChar();
        if (c == 0) {
            terminate(j);
            return false;
        }
    }
    if (c == 0 || j >= 256) {
        nextOverflow = j >= 256;
        nextUnclosed = false;
        if (nextOverflow && file->mode == 2) {
            // Where the statement would have ended, the text's position put back: a parenthesis
            // left open runs it on to the end of the text, a statement merely long ends at its
            // terminator.
            const int32_t position = file->position, line = file->lineCount;
            while (c != 0 && !(depth <= 0 && ((c == end && !dq && !sq && !comment) || c == '\n' || c == '\r'))) {
                if (c == '\r' || c == '\n') comment = false;
                else if (!comment && !dq && !sq && c == '/' && file->mode == 2 && file->position < file->size &&
                         file->data[file->position] == '/')
                    comment = true;
                else if (!comment && c == '"' && !sq) dq = !dq;
                else if (!comment && c == '\'' && !dq) sq = !sq;
                else if (!comment && !dq && !sq && c == '(') depth++;
                else if (!comment && !dq && !sq && c == ')') depth--;
                if (file->End()) {
                    c = 0;
                    break;
                }
                c = file->ReadChar();
            }
            nextUnclosed = depth > 0;
            file->position = position;
            file->lineCount = line;
        }
        terminate(j);
        return false;
    }
    if (c == end) {
        if (j < size) out[j] = c;
        j++;
    }
    terminate(j);
    return true;
}

void RSScript::rs_seek_end_else(VirtualTextFile* file) {
    file->ToMark();
    char last[4] = {0, 0, 0, 0};
    while (!file->End()) {
        last[0] = last[1];
        last[1] = last[2];
        last[2] = last[3];
        last[3] = file->ReadChar();
        if (memcmp(last, "else", 4) == 0) return;
    }
}

void RSScript::rs_seek_end_condition(VirtualTextFile* file) {
    file->ToMark();
    while (!file->End() && file->ReadChar() != '(') {
    }
    int depth = 1;
    while (!file->End() && depth > 0) {
        char c = file->ReadChar();
        if (c == '(') depth++;
        else if (c == ')') depth--;
    }
}

bool RSScript::rs_single_op_following(VirtualTextFile* file) {
    file->ToMark();
    bool dq = false, sq = false;
    int depth = 0;
    char found = ';';
    while (!file->End()) {
        char c = file->ReadChar();
        if (c == '"' && !sq) dq = !dq;
        else if (c == '\'' && !dq) sq = !sq;
        else if (!dq && !sq) {
            if (c == '(') depth++;
            else if (c == ')') depth--;
            else if ((c == '{' || c == ';') && depth <= 0) {
                found = c;
                break;
            }
        }
    }
    file->ToMark();
    return found == ';';
}

namespace {

// A whole number of at most nine digits (a step that fits the loop's int arithmetic).
bool StepAmount(const std::string& t, std::string& out) {
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    out = t;
    return true;
}

}  // namespace

bool RSScript::ForStepText(const char* variable, const char* clause, std::string& step) {
    const std::string v = variable, c = clause;
    step.clear();
    if (c.empty()) return true;  // the body moves the variable, as in C
    std::string n;
    if (c == v + "++" || c == "++" + v) step = "++";
    else if (c == v + "--" || c == "--" + v) step = "--";
    else if (c.compare(0, v.size() + 2, v + "+=") == 0 && StepAmount(c.substr(v.size() + 2), n)) step = "+=" + n;
    else if (c.compare(0, v.size() + 2, v + "-=") == 0 && StepAmount(c.substr(v.size() + 2), n)) step = "-=" + n;
    else if (c.compare(0, 2 * v.size() + 2, v + "=" + v + "+") == 0 && StepAmount(c.substr(2 * v.size() + 2), n))
        step = "+=" + n;
    else if (c.compare(0, 2 * v.size() + 2, v + "=" + v + "-") == 0 && StepAmount(c.substr(2 * v.size() + 2), n))
        step = "-=" + n;
    else if (c.compare(0, v.size() + 1, v + "=") == 0 && c.size() > 2 * v.size() + 2 &&
             c.compare(c.size() - v.size() - 1, v.size() + 1, "+" + v) == 0 &&
             StepAmount(c.substr(v.size() + 1, c.size() - 2 * v.size() - 2), n))
        step = "+=" + n;
    return !step.empty();
}

bool RSScript::rs_scan_fornext(char* text, char** var, char** start, char** cond, char** step) {
    forStepRefused = false;
    rs_str_clean(text);
    if (rs_str_text_void(text)) return false;
    const char* eq = strchr(text, '=');
    if (!eq) return false;
    const char* s1 = strchr(eq + 1, ';');
    if (!s1) return false;
    const char* s2 = strchr(s1 + 1, ';');
    if (!s2) return false;
    int b = 0;
    while (text[b] == ' ' || text[b] == '\t') b++;
    std::string v(text + b, (size_t)(eq - text - b)), st;
    // The loop steps by what its third clause writes, or the header is refused: a step the loop
    // does not understand would never move the variable.
    if (!ForStepText(v.c_str(), s2 + 1, st)) {
        forStepRefused = true;
        return false;
    }
    *var = NewStatementText(v.c_str());
    *start = NewStatementText(std::string(eq + 1, (size_t)(s1 - eq - 1)).c_str());
    *cond = NewStatementText(std::string(s1 + 1, (size_t)(s2 - s1 - 1)).c_str());
    *step = NewStatementText(st.c_str());
    return true;
}

namespace {
// The text with the contents of double-quoted texts removed (the quotes stay).
std::string withoutStrings(const char* text) {
    std::string r;
    bool dq = false;
    for (; *text; text++) {
        if (*text == '"') {
            dq = !dq;
            r += '"';
        } else if (!dq) r += *text;
    }
    return r;
}
}  // namespace

bool RSScript::Definition(const char* text) {
    std::string t = withoutStrings(text);
    // a type word starts a word: "cint = 7;" assigns the variable cint
    auto hasWord = [&t](const std::string& w) {
        for (size_t at = t.find(w); at != std::string::npos; at = t.find(w, at + 1)) {
            const char b = at ? t[at - 1] : ' ';
            if (!(isalnum((unsigned char)b) || b == '_')) return true;
        }
        return false;
    };
    static const char* const words[] = {"float ", "int ", "vector ", "pixel ", "matrix ", "quaternion ",
                                        "char * ", "string ", "char* ", "char *", "char ", "hash "};
    for (const char* w : words)
        if (hasWord(w)) return true;
    static const char* const tabbed[] = {"float", "int", "vector", "pixel", "matrix", "quaternion",
                                         "char *", "char*", "char ", "hash"};
    for (const char* w : tabbed)
        if (hasWord(std::string(w) + "\t")) return true;
    return false;
}

bool RSScript::IsAFonctionDefined(const char* text) {
    if (strchr(text, '=') || !strstr(text, "()")) return false;
    for (const char* w : {"void", "int", "float"}) {
        const char* p = strstr(text, w);
        if (!p) continue;
        size_t n = strlen(w);
        bool before = p == text || p[-1] == ' ' || p[-1] == '\t';
        bool after = p[n] == ' ' || p[n] == '\t';
        if (before && after) return true;
    }
    return false;
}

void cnv_char_from_apostrophes(char* text) {
    std::string out;
    bool dq = false;
    for (int i = 0; text[i];) {
        char c = text[i];
        if (c == '\\' && text[i + 1] == '"') {
            out += c;
            out += '"';
            i += 2;
            continue;
        }
        if (c == '"') {
            dq = !dq;
            out += c;
            i++;
            continue;
        }
        if (!dq && c == '\'' && text[i + 1] && text[i + 2] == '\'') {
            out += std::to_string((unsigned char)text[i + 1]);
            i += 3;
            continue;
        }
        out += c;
        i++;
    }
    memcpy(text, out.c_str(), out.size() + 1);
}
