// Comment removal, vertex-fetch expansion, section extraction and statement preprocessing of the
// effect language. Section texts come out without whitespace, one statement per line, with
// conditionals as "#if(...)", "#else" and "#endif" lines.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/str.h"
#include "shader/vertexprogram.h"

namespace {

// Turns effect source into the line form that the rest of the program reads.
// DeleteCommentsAndWarps first strips comments and expands the vertex fetches. The section cutters
// then collect text up to the next header and move *position there. Statement and function
// sections pass through str_parse_addsub, while macro sections skip it. str_if_else_virg_treatment
// finishes them, calling str_extend_c so that conditionals have braces before they become lines.
// Returned texts are malloc'ed and the caller frees them, except for getfnname's shared buffer. A
// failure comes back as null, with condition_error or fail_syntax giving the cause in many cases.
char* dup_text(const std::string& s) {
    char* t = (char*)malloc(s.size() + 1);
    memcpy(t, s.data(), s.size());
    t[s.size()] = 0;
    return t;
}

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whitespace goes from inside the text as well as from its ends, so "else if (a > 0)" becomes
// "elseif(a>0)". The later searches for "if(" and "else" rely on this form.
std::string without_ws(const char* s, size_t n) {
    std::string r;
    for (size_t i = 0; i < n; i++)
        if (!is_ws(s[i])) r += s[i];
    return r;
}

bool starts(const char* s, const char* p) { return strncmp(s, p, strlen(p)) == 0; }

// Index of the parenthesis closing the one at `open` (counting nested ones), or -1.
int closing(const char* s, int open, int end) {
    int depth = 0;
    // The parenthesis at open raises depth to 1, so the scan ends where depth returns to 0. In
    // "a(b(c))" with open 1, the ")" at 5 lowers depth to 1 and the one at 6 is returned.
    for (int i = open; i < end && s[i]; i++) {
        if (s[i] == '(') depth++;
        else if (s[i] == ')' && --depth == 0) return i;
    }
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Comments and vertex fetches

char* DeleteCommentsAndWarps(const char* text, int kind, bool* too_long, std::vector<std::pair<int, int>>* added_lines) {
    *too_long = false;
    if (added_lines) added_lines->clear();
    std::string clean;
    for (const char* p = text; *p;) {
        // A "#" starts a comment just as "//" does. The line break itself is kept, so removing
        // comments leaves the line count unchanged.
        if ((p[0] == '/' && p[1] == '/') || p[0] == '#') {
            while (*p && *p != '\r' && *p != '\n') p++;
            if (*p) clean += *p++;
            continue;
        }
        clean += *p++;
    }
    // Length failures set *too_long, while a malformed fetch call returns null with it still
    // false. The caller can tell the two apart this way.
    if (clean.size() > (size_t)VP_TEXT_MAX) {
        *too_long = true;
        return nullptr;
    }
    const char* s = clean.c_str();
    int n = (int)clean.size();
    std::string out;
    for (int p = 0; p < n;) {
        int L = n - p;
        int fetch = -1;  // 0 position by matrix, 1 normal by matrix, 2 position, 3 normal
        // Nine is the length of "GetNormal", the shortest of the four names, so the length test
        // also keeps the reads of the next two characters inside the text.
        if (s[p] != 'G' || L < 9 || s[p + 1] != 'e' || s[p + 2] != 't') {
            out += s[p++];
            continue;
        }
        // Longer names are tested first because "GetPosition" is also a prefix of
        // "GetPositionMatrix". In the other order a matrix call would be taken for the plain one.
        if (L >= 17 && starts(s + p, "GetPositionMatrix")) fetch = 0;
        else if (L >= 15 && starts(s + p, "GetNormalMatrix")) fetch = 1;
        else if (L >= 11 && starts(s + p, "GetPosition")) fetch = 2;
        else if (L >= 9 && starts(s + p, "GetNormal")) fetch = 3;
        if (fetch < 0) {
            out += s[p++];
            continue;
        }
        // The call runs to its ";" on the same line; what follows it on the line is kept.
        int e = p;
        while (e < n && s[e] != '\r' && s[e] != '\n') e++;
        int open = p;
        while (open < e && s[open] != '(') open++;
        int close = open < e ? closing(s, open, e) : -1;
        // Parentheses that do not close on this line, or that hold nothing, as in "GetNormal()",
        // make the whole text fail.
        if (close < 0 || close == open + 1) return nullptr;
        int semi = close + 1;
        while (semi < e && (s[semi] == ' ' || s[semi] == '\t')) semi++;
        if (semi >= e || s[semi] != ';') return nullptr;
        int args_len = close - open - 1;
        if (args_len > 4095) return nullptr;
        std::string args(s + open + 1, args_len);
        std::string d = args, m;
        // The matrix forms split at the first comma outside nested parentheses.
        // "GetPositionMatrix(f(a,b),M)" gives d = "f(a,b)" and m = "M", because the comma inside f
        // is met at depth 1.
        if (fetch <= 1) {
            int depth = 0, comma = -1;
            for (int i = 0; i < args_len && comma < 0; i++) {
                if (args[i] == '(') depth++;
                else if (args[i] == ')') depth--;
                else if (args[i] == ',' && depth == 0) comma = i;
            }
            if (comma < 0) return nullptr;
            d = args.substr(0, comma);
            m = args.substr(comma + 1);
        }
        const char* D = d.c_str();
        const char* M = m.c_str();
        // A template repeats the destination at most three times and the matrix once, and 256
        // covers its fixed text. A new template that repeats them more often needs a larger factor
        // here.
        std::vector<char> buf(3 * d.size() + m.size() + 256);
        char* b = buf.data();
        size_t bs = buf.size();
        // The skinning templates blend two palette matrices by the first two weights. They take
        // the destination alone, so a matrix argument has no effect when kind is 2.
        static const char* const SKIN_POS =
            "%s = iWeights.xxxx*iPos*4PALETTE[iWIndices.x] + iWeights.yyyy*iPos*4PALETTE[iWIndices.y];\n";
        static const char* const SKIN_NORM =
            "%s = iWeights.xxxx*iNorm*3PALETTE[iWIndices.x]  + iWeights.yyyy*iNorm*3PALETTE[iWIndices.y];\n\t%s = normalise(%s);\n";
        // Above kind 2 the call is copied as written, including its ";", and adds no line.
        if (kind > 2) {
            snprintf(b, bs, "%.*s", semi + 1 - p, s + p);
        } else if (fetch == 2) {
            // Positions get w = 1 and normals w = 0, so that a later 4x4 transform translates
            // points but leaves directions unmoved.
            if (kind <= 0) snprintf(b, bs, "%s.xyz = iPos.xyz;\n\t%s.w=1.0;\n", D, D);
            else if (kind == 1) snprintf(b, bs, "%s = interpolate_base(iPos,iPos2,Interpolant);\n", D);
            else snprintf(b, bs, SKIN_POS, D);
        } else if (fetch == 3) {
            if (kind <= 0) snprintf(b, bs, "%s.xyz = iNorm.xyz;\n\t%s.w=0.0;\n", D, D);
            else if (kind == 1)
                snprintf(b, bs, "%s = normal_interpolate_base(iNorm,iNorm2,Interpolant);\n\t%s = normalise(%s);\n", D, D, D);
            else snprintf(b, bs, SKIN_NORM, D, D, D);
        } else if (fetch == 0) {
            if (kind <= 0) snprintf(b, bs, "%s = iPos *4 %s;\n", D, M);
            else if (kind == 1) snprintf(b, bs, "%s = interpolate(iPos,iPos2,Interpolant,%s);\n", D, M);
            else snprintf(b, bs, SKIN_POS, D);
        } else {
            if (kind <= 0) snprintf(b, bs, "%s = iNorm *3 %s;\n", D, M);
            else if (kind == 1)
                snprintf(b, bs, "%s = normal_interpolate(iNorm,iNorm2,Interpolant,%s);\n\t%s = normalise(%s);\n", D, M, D, D);
            else snprintf(b, bs, SKIN_NORM, D, D, D);
        }
        // The call stood on one line; every line feed of its expansion is a line added.
        if (added_lines) added_lines->emplace_back((int)out.size(), (int)std::count(b, b + strlen(b), '\n'));
        // The offset recorded above is where this expansion starts in the output, so it has to be
        // taken before the append. A plain position fetch with kind 0 records two line feeds.
        out += b;
        if (out.size() > (size_t)VP_TEXT_MAX) {
            *too_long = true;
            return nullptr;
        }
        // Scanning resumes after the ";", so expanded text is not searched again for fetch calls.
        p = semi + 1;
    }
    if (out.size() > (size_t)VP_TEXT_MAX) {
        *too_long = true;
        return nullptr;
    }
    return dup_text(out);
}

// ---------------------------------------------------------------------------------------------
// Cutting sections

namespace {

// The text of a piece that ended a section: a header (position set back to it) or not.
bool is_header_piece(const char* s, int a, int b) {
    while (a < b && is_ws(s[a])) a++;
    return a < b ? s[a] == '[' : false;
}

}  // namespace

// Where a section header begins at or after `from` (a known header at the start of a token), or -1.
static int next_header(const char* s, int from) {
    // Matching against fixed names lets an index such as "c[3]" pass as ordinary text instead of
    // ending the section.
    static const char* const HEADERS[] = {"TECHNIQUE", "PASS0",    "PASS1",     "PASS2",     "PASS3",
                                          "VERTEXFORMAT", "DEFINES", "POSITION", "DIFFUSE", "SPECULAR",
                                          "MAPPING0", "MAPPING1",  "MAPPING2",  "MAPPING3",  "MAPPING4",
                                          "MAPPING5", "MAPPING6",  "MAPPING7",  "SHADER",    "FUNCTIONS",
                                          "PSFUNCTIONS", "MACROS", "RENDER_STATE", "END"};
    for (const char* p = strchr(s + from, '['); p; p = strchr(p + 1, '[')) {
        // A header has to start a token: it stands at the start of the text or follows whitespace,
        // ";", "}" or "{".
        if (p > s && !is_ws(p[-1]) && p[-1] != ';' && p[-1] != '}' && p[-1] != '{') continue;
        const char* close = strchr(p, ']');
        if (!close || close - p > 16) continue;
        std::string name(p + 1, close - p - 1);
        // Names match in either case, so "[Pass0]" is compared as "PASS0".
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        for (const char* h : HEADERS)
            if (name == h) return (int)(p - s);
    }
    return -1;
}

// Cuts one section of statements from *position on, joins them with ";" and converts the result to
// lines. On success *position is at the header that ended the section or at the end of the text.
// If a piece is refused for its length, *position stays unchanged.
char* CVertexProgram::str_get_script(const char* source, int* position) {
    std::string result;
    int p = *position;
    int len = (int)strlen(source);
    auto append = [&](const std::string& piece) {
        // The reported text is cut to the token limit. The total is checked after the append, so
        // result can exceed VP_TEXT_MAX by one piece at most before the call fails.
        if (piece.size() > (size_t)VP_TOKEN_MAX) {
            fail_syntax(piece.substr(0, VP_TOKEN_MAX).c_str());
            return false;
        }
        result += piece;
        result += ';';
        if (result.size() > (size_t)VP_TEXT_MAX) {
            fail_syntax(piece.c_str());
            return false;
        }
        return true;
    };
    for (;;) {
        const char* semi = strchr(source + p, ';');
        int end = semi ? (int)(semi - source) : len;
        int head = next_header(source, p);
        // The section ends at the next header, or at the end of the text. A last statement
        // without its ";" (a final "}" before the header, for one) still belongs to it.
        if (head >= 0 && head < end) end = head;
        std::string piece = without_ws(source + p, end - p);
        // Listed headers have already shortened end, so this catches a statement that opens with
        // some other bracket. The position goes back to the start of that statement.
        if (!piece.empty() && piece[0] == '[') {
            *position = p;
            break;
        }
        // The last piece gets a ";" from append even if the source had none. For "a=b; } [END]"
        // the result is "a=b;};".
        if (end == head || !semi) {
            if (!piece.empty() && !append(piece)) return nullptr;
            *position = end;
            break;
        }
        // An empty statement is passed on too; its ";" later becomes an empty line.
        if (!append(piece)) return nullptr;
        p = end + 1;
    }
    // Compound assignments have to be expanded first, since that step splits at ";" and the line
    // form replaces each ";" with a line feed.
    char* added = str_parse_addsub(result.c_str());
    if (!added) return nullptr;
    char* lines = str_if_else_virg_treatment(added);
    free(added);
    return lines;
}

// Cuts a section of functions, reading pieces that end at a line break or a ";". Line breaks
// vanish and no ";" is added, so statements depend on their own. While a function is being read,
// error_text holds its signature, so a failure without a message of its own still names the
// function.
char* CVertexProgram::str_get_scriptfns(const char* source, int* position) {
    std::string result;
    int p = *position;
    int depth = 0;
    int len = (int)strlen(source);
    for (;;) {
        if (p >= len) {
            *position = p;
            break;
        }
        int e = p;
        while (e < len && source[e] != '\n' && source[e] != '\r' && source[e] != ';') e++;
        int end = e < len && source[e] == ';' ? e + 1 : e;  // a ";" belongs to its piece
        // The limit applies to the raw piece, whitespace included. An over-long piece that opens
        // with "[" still ends the section normally.
        if (end - p > VP_TOKEN_MAX) {
            *position = p;
            if (!is_header_piece(source, p, end)) {
                std::string cut = without_ws(source + p, end - p);
                fail_syntax(cut.c_str());
                return nullptr;
            }
            break;
        }
        std::string piece = without_ws(source + p, end - p);
        if (!piece.empty() && piece[0] == '[') {
            *position = p;
            break;
        }
        bool open = piece.find('{') != std::string::npos;
        bool shut = piece.find('}') != std::string::npos;
        if (open && depth == 0) {
            // The brace is looked up again in the raw source because getfnname walks back through
            // the source from that offset.
            const char* brace = (const char*)memchr(source + p, '{', end - p);
            vp_copy(error_text, sizeof(error_text), getfnname(source, (int)(brace - source)));
        }
        if (open) depth++;
        if (shut) {
            depth--;
            // The "}" that ends a function needs its ";" in the same piece, as in "};". Pieces are
            // joined without a separator, so without it the next function would run into this one.
            if (depth == 0 && piece.find(';') == std::string::npos) return nullptr;
        }
        result += piece;
        if (result.size() > (size_t)VP_TEXT_MAX) {
            fail_syntax(piece.c_str());
            return nullptr;
        }
        p = e < len ? e + 1 : e;
    }
    char* added = str_parse_addsub(result.c_str());
    if (!added) return nullptr;
    char* lines = str_if_else_virg_treatment(added);
    free(added);
    // On success the signature kept for error reports is removed, so that it is not mistaken for
    // an error.
    if (lines && !syntax_error && !condition_error) error_text[0] = 0;
    return lines;
}

// Cuts a macro section by whole lines, up to a line that begins with "[". Lines are joined with
// nothing between them, and compound assignments in macro bodies stay as written. *position is
// updated on failure as well.
char* CVertexProgram::str_get_scriptm(const char* source, int* position) {
    std::string result;
    int p = *position;
    int len = (int)strlen(source);
    while (p < len) {
        int e = p;
        while (e < len && source[e] != '\n') e++;
        if (e - p > VP_TOKEN_MAX) {
            if (!is_header_piece(source, p, e)) {
                std::string cut = without_ws(source + p, e - p);
                fail_syntax(cut.c_str());
                *position = p;
                return nullptr;
            }
            break;
        }
        std::string line = without_ws(source + p, e - p);
        if (!line.empty() && line[0] == '[') break;
        result += line;
        if (result.size() > (size_t)VP_TEXT_MAX) {
            fail_syntax(line.c_str());
            *position = p;
            return nullptr;
        }
        p = e < len ? e + 1 : e;
    }
    *position = p;
    return str_if_else_virg_treatment(result.c_str());
}

// Finds the signature in front of the brace at position by walking back to ")", then "(", then the
// whitespace before the name. "float4 foo(float a) {" gives "foo(floata)", provided the text does
// not begin there. The result sits in a per-thread buffer that the next call overwrites, so copy
// it at once.
char* getfnname(const char* source, int position) {
    static thread_local char name[1024];
    // This placeholder is returned when a backward scan reaches the start of the text.
    snprintf(name, sizeof(name), "<Unknown space-time>");
    int i = position - 1;
    while (i > 0 && source[i] != ')') i--;
    if (i <= 0) return name;
    int close = i;
    while (i > 0 && source[i] != '(') i--;
    if (i <= 0) return name;
    while (i > 0 && source[i] != ' ' && source[i] != '\t' && source[i] != '\n') i--;
    if (i <= 0) return name;
    std::string sig = without_ws(source + i + 1, close - i);
    vp_copy(name, sizeof(name), sig.c_str());
    return name;
}

// ---------------------------------------------------------------------------------------------
// Compound assignments

char* CVertexProgram::str_parse_addsub(const char* text) {
    // Rewrites one compound assignment per statement. Whatever stands before the assignment, such
    // as a condition, an "else" or a brace, is written out first; otherwise it would be repeated
    // as part of the destination.
    std::string out;
    const char* p = text;
    while (*p) {
        const char* semi = strchr(p, ';');
        if (!semi) break;  // a rest without ";" is not a statement
        std::string st(p, semi - p);
        p = semi + 1;
        if (st.size() > (size_t)VP_TOKEN_MAX) {
            fail_syntax(st.c_str());
            return nullptr;
        }
        const char* ops[4] = {"*=", "/=", "+=", "-="};
        int op = -1;
        for (int i = 0; i < 4 && op < 0; i++)
            if (st.find(ops[i]) != std::string::npos) op = i;
        if (op < 0) {
            out += st;
            out += ';';
            continue;
        }
        std::string rest = st;
        // For "if(x>0){a+=b" the part up to and including "{" is output unchanged and "a+=b"
        // remains. Because the cut starts at the beginning of the statement, a leading "}else"
        // goes out with the condition.
        if (rest.find("if(") != std::string::npos) {
            size_t open = rest.find('(');
            int close = closing(rest.c_str(), (int)open, (int)rest.size());
            if (close < 0) {
                // Processing goes on, but the flag makes str_if_else_virg_treatment return null as
                // soon as it is called.
                condition_error = 1;
            } else {
                size_t cut = close + 1;
                if (cut < rest.size() && rest[cut] == '{') cut++;
                out += rest.substr(0, cut);
                rest = rest.substr(cut);
            }
        }
        // Longer prefixes come first; matching "}else" before "}else{" would leave the brace at
        // the front of the destination.
        for (const char* prefix : {"}else{", "}else", "else{", "else"})
            if (rest.compare(0, strlen(prefix), prefix) == 0) {
                out += prefix;
                rest = rest.substr(strlen(prefix));
                break;
            }
        size_t at = rest.find(ops[op]);
        if (at == std::string::npos) {  // the operator stood in the condition
            out += rest;
            out += ';';
            continue;
        }
        std::string d = rest.substr(0, at), e = rest.substr(at + 2);
        char opc = ops[op][0];
        // A right side with an operator is grouped for "*", "/" and "-", so that x-=a+b takes
        // away the whole sum; "+" needs no group.
        bool compound = e.find_first_of("+-*/") != std::string::npos;
        bool group = compound && opc != '+';
        // The destination is written twice: "r.x-=a+b" becomes "r.x=r.x-(a+b);", while "r.x+=a+b"
        // becomes "r.x=r.x+a+b;".
        out += d + "=" + d + opc + (group ? "(" + e + ")" : e) + ";";
    }
    // Expansion makes the text longer, so a section that met the limit when it was cut can exceed
    // it here.
    if (out.size() > (size_t)VP_TEXT_MAX) {
        fail_syntax("the text after compound assignments");
        return nullptr;
    }
    return dup_text(out);
}

// ---------------------------------------------------------------------------------------------
// Brace completion: every conditional and else gets braces, so that the line form can close each
// one. A brace-less body ends with its statement (";", or the "}" of a braced statement); an "else"
// after a closed body continues the innermost open conditional, as in C, so else-if chains and
// nested brace-less conditionals come out balanced.

char* str_extend_c(const char* text) {
    // The stack records what opened each body. Plain braces, such as those of functions, are
    // recorded too, so that their "}" is not matched to a conditional.
    enum Kind { BRACELESS_IF, BRACELESS_ELSE, BRACED_IF, BRACED_ELSE, BRACED_PLAIN };
    std::vector<Kind> open;
    std::string out;
    int n = (int)strlen(text);
    auto at_else = [&](int i) { return i < n && strncmp(text + i, "else", 4) == 0; };
    // A statement ended before position i: close the brace-less bodies it completes.
    auto statement_end = [&](int i) {
        // For "if(a>0)if(b>0)x=1;elsey=2;" the first ";" closes the inner if and stops, because
        // the else belongs to it. The second ";" closes the else and then the outer if, giving
        // "if(a>0){if(b>0){x=1;}else{y=2;}}".
        while (!open.empty() && (open.back() == BRACELESS_IF || open.back() == BRACELESS_ELSE)) {
            Kind k = open.back();
            open.pop_back();
            out += '}';
            if (k == BRACELESS_IF && at_else(i)) break;
        }
    };
    for (int i = 0; i < n;) {
        // An "else" counts only at the start of a statement, so the same letters inside an
        // expression are left alone.
        bool statement_start = i == 0 || text[i - 1] == ';' || text[i - 1] == '{' || text[i - 1] == '}';
        // No statement start is required here, because in "elseif(" the "if(" directly follows an
        // "e".
        if (text[i] == 'i' && strncmp(text + i, "if(", 3) == 0) {
            int close = closing(text, i + 2, n);
            // A condition that is unclosed or too long is copied as plain text, and no body is
            // opened for it.
            if (close < 0 || close - (i + 2) - 1 > VP_TOKEN_MAX) {
                out += text[i++];
                continue;
            }
            out.append(text + i, close + 1 - i);
            // One "{" is written in both cases; if the source has its own, that one is skipped
            // below.
            out += '{';
            i = close + 1;
            if (i < n && text[i] == '{') {
                open.push_back(BRACED_IF);
                i++;
            } else {
                open.push_back(BRACELESS_IF);
            }
            continue;
        }
        if (statement_start && text[i] == 'e' && at_else(i)) {
            out += "else{";
            i += 4;
            if (i < n && text[i] == '{') {
                open.push_back(BRACED_ELSE);
                i++;
            } else {
                open.push_back(BRACELESS_ELSE);
            }
            continue;
        }
        char c = text[i++];
        if (c == '{') {
            open.push_back(BRACED_PLAIN);
            out += c;
        } else if (c == '}') {
            out += c;
            Kind k = BRACED_PLAIN;
            if (!open.empty() && open.back() != BRACELESS_IF && open.back() != BRACELESS_ELSE) {
                k = open.back();
                open.pop_back();
            }
            // A finished braced conditional is itself a statement, so it completes the brace-less
            // bodies around it. A braced if followed by "else" is not finished yet.
            if (k == BRACED_ELSE || (k == BRACED_IF && !at_else(i))) statement_end(i);
        } else if (c == ';') {
            out += c;
            statement_end(i);
        } else {
            out += c;
        }
    }
    // Bodies still open at the end of the text close there.
    while (!open.empty() && (open.back() == BRACELESS_IF || open.back() == BRACELESS_ELSE)) {
        open.pop_back();
        out += '}';
    }
    return dup_text(out);
}

// ---------------------------------------------------------------------------------------------
// Line form

char* CVertexProgram::str_if_else_virg_treatment(const char* input) {
    if (condition_error) return nullptr;
    char* text = str_extend_c(input);
    std::string out;
    std::vector<bool> brace_is_if;  // one entry per open brace
    int n = (int)strlen(text);
    for (int i = 0; i < n && !condition_error;) {
        // The whole "}else{" is consumed without touching the stack. The entry of the if stays
        // there, so the brace that ends the else body writes the "#endif".
        if (text[i] == '}' && strncmp(text + i, "}else{", 6) == 0) {
            out += "#else\n";
            i += 6;
            continue;
        }
        if (text[i] == 'i' && strncmp(text + i, "if(", 3) == 0) {
            int brace = i + 2;
            while (brace < n && text[brace] != '{') brace++;
            std::string cond(text + i + 2, brace - (i + 2));
            int depth = 0;
            bool balanced = true;
            for (char c : cond) {
                if (c == '(') depth++;
                else if (c == ')' && --depth < 0) balanced = false;
            }
            // A condition needs its "{", balanced parentheses, no ";" and at least one of "<", ">"
            // or "=". "if(a>0){" passes, while "if(a){" sets condition_error.
            bool ok = brace < n && depth == 0 && balanced && cond.find(';') == std::string::npos &&
                      cond.find_first_of("<>=") != std::string::npos;
            if (!ok) {
                condition_error = 1;
                snprintf(error_text, sizeof(error_text), "%.*s", brace - i, text + i);
                break;
            }
            // The condition keeps its own parentheses. "if(a>0){x=1;}else{x=2;}" comes out as the
            // lines "#if(a>0)", "x=1", "#else", "x=2" and "#endif".
            out += "#if" + cond + "\n";
            brace_is_if.push_back(true);
            i = brace + 1;
            continue;
        }
        char c = text[i++];
        if (c == ';') {
            out += '\n';
        } else if (c == '{') {
            brace_is_if.push_back(false);
            out += c;
        } else if (c == '}') {
            // A "}" with nothing open is copied as it is, and the empty stack is not popped.
            bool was_if = !brace_is_if.empty() && brace_is_if.back();
            if (!brace_is_if.empty()) brace_is_if.pop_back();
            out += was_if ? "#endif\n" : "}";
        } else {
            out += c;
        }
    }
    free(text);
    if (condition_error) return nullptr;
    return dup_text(out);
}

// ---------------------------------------------------------------------------------------------
// Macros

bool CVertexProgram::Translate_Macros(const char* text) {
    // Splits the text into macros at its outermost braces; nested braces stay in the body.
    // "M(a,b){x=a;}" gives the name "M", the parameters "a,b" and the body "x=a" followed by a
    // line feed.
    int depth = 0;
    int header_start = 0, body_start = 0;
    std::string header;
    for (int i = 0; text[i]; i++) {
        char c = text[i];
        if (c == '{') {
            if (depth == 0) {
                header = without_ws(text + header_start, i - header_start);
                body_start = i + 1;
            }
            depth++;
        } else if (c == '}' && depth > 0 && --depth == 0) {
            std::string name = header, params;
            size_t open = header.find('(');
            if (open != std::string::npos) {
                name = header.substr(0, open);
                size_t close = header.find(')', open);
                // Without a ")" the parameters run to the end of the header. Without a "(" the
                // whole header is the name.
                params = header.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
            }
            std::string body(text + body_start, i - body_start);
            for (char& b : body)
                if (b == ';') b = '\n';
            // Lengths are checked before InsertLast, so a refused macro leaves no entry behind.
            // Macros added earlier in the same call remain.
            if (name.size() > (size_t)VP_NAME_MAX || params.size() > (size_t)VP_NAME_MAX ||
                body.size() > (size_t)VP_BODY_MAX) {
                fail_syntax(name.substr(0, 200).c_str());
                return false;
            }
            Macro* m = macros.InsertLast();
            vp_copy(m->name, sizeof(m->name), name.c_str());
            vp_copy(m->parameters, sizeof(m->parameters), params.c_str());
            vp_copy(m->body, sizeof(m->body), body.c_str());
            header_start = i + 1;
        }
    }
    return true;
}
