// The message of a failed effect, with the line of the source that holds the offending text.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/str.h"
#include "shader/vertexprogram.h"

namespace {

std::string upper_clean(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        r += (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
    }
    return r;
}

// The compound-assignment form of "X=X+e" ("X+=e"), or the statement itself.
std::string PlusMoinsEgalCase(const std::string& st) {
    size_t eq = st.find('=');
    if (eq == std::string::npos || eq == 0) return st;
    std::string target = st.substr(0, eq), rhs = st.substr(eq + 1);
    size_t op = rhs.find_first_of("+-");
    if (op == std::string::npos || rhs.substr(0, op) != target) return st;
    return target + rhs[op] + "=" + rhs.substr(op + 1);
}

}  // namespace

int LineDebugReadShader(const char* text, const char* statement) {
    if (!text || !statement || !statement[0]) return -1;
    std::string plain = upper_clean(statement);
    // The "#" before a block's head marks its form inside the compiler; the source has none.
    if (plain.size() > 1 && plain[0] == '#') plain.erase(0, 1);
    std::string compound = PlusMoinsEgalCase(plain);
    // The text's lines without comments and whitespace, run together (a statement may be spread
    // over several lines), with the line each character came from.
    std::string all;
    std::vector<int> from;
    int line = 0;
    for (const char* p = text; *p; line++) {
        const char* e = strchr(p, '\n');
        size_t n = e ? (size_t)(e - p) : strlen(p);
        std::string l = upper_clean(std::string(p, n));
        size_t cut = std::min(l.find('#'), l.find("//"));
        if (cut != std::string::npos) l = l.substr(0, cut);
        // A line that holds the whole statement is the one named, as written or compound.
        if (l.find(plain) != std::string::npos || l.find(compound) != std::string::npos) return line;
        // Else one that ends on this line.
        size_t tail = all.size() > plain.size() ? all.size() - plain.size() : 0;
        all += l;
        from.insert(from.end(), l.size(), line);
        size_t at = all.find(plain, tail);
        if (at != std::string::npos) return from[at];
        if (!e) break;
        p = e + 1;
    }
    return -1;
}

void ErrorManagement(CVertexProgram* vp, const char* source, char* message) {
    const size_t size = EFFECT_MESSAGE_SIZE;
    // The line the reader placed its error on, else the first line holding the text.
    auto find = [&](const char* text) {
        return vp->error_source_line >= 0 ? vp->error_source_line : LineDebugReadShader(source, text);
    };
    int line;
    if (vp->braces_error) {
        line = find(vp->error_text);
        snprintf(message, size, "Semi colon error in braces in line : %d : \"%s\"", line,
                 suppressparameters(vp->error_text));
    } else if (vp->loop_error) {
        line = find(vp->loop_error_text);
        snprintf(message, size, "Loop rep/endrep error in line : %d : \"%s\"", line, vp->loop_error_text);
    } else if (vp->call_error) {
        const char* st = vp->error_statement[0] ? vp->error_statement : vp->error_text;
        line = find(st);
        snprintf(message, size, "Parameters error in line : %d : \"%s\" %s", line, st, vp->call_error_text);
    } else if (vp->condition_error) {
        line = find(vp->error_text);
        snprintf(message, size, "Incorrect condition error in line : %d : %s", line, vp->error_text);
    } else if (vp->render_state_error) {
        line = find("RENDER_STATE");
        snprintf(message, size, "Syntax error on '%s' render states in line : %d", vp->render_state_error_text, line);
    } else {
        line = find(vp->error_text);
        const char* name = vp->unknown_name_text;
        if (vp->unknown_name_error && vp->syntax_error) {
            if (strchr(name, '(') || strchr(name, ')'))
                snprintf(message, size, "Undefined function in line : %d : \"%s\" unknown \"%s\"", line,
                         vp->error_text, suppressparameters(name));
            else if (strchr(name, ','))
                snprintf(message, size, "Problem with parameters in line : %d : \"%s\" unknown \"%s\"", line,
                         vp->error_text, name);
            else
                snprintf(message, size, "Variable undefined in line : %d : \"%s\" unknown \"%s\"", line,
                         vp->error_text, name);
        } else if (vp->unknown_name_error) {
            snprintf(message, size, "Something undefined in line : %d : \"%s\" unknown \"%s\"", line, vp->error_text,
                     name);
        } else if (vp->unused_warning && STRICTSHADER.load()) {
            // Unused variables fail an effect only under STRICTSHADER; otherwise another flag did.
            line = find(vp->unused_statement);
            snprintf(message, size, "Deprecated unused variable in line : %d : \"%s\" obsolete : \"%s\"", line,
                     suppressparameters(vp->unused_statement), vp->unused_name);
        } else if (vp->syntax_error && vp->dialect_error[0]) {
            snprintf(message, size, "Syntax error in line : %d : \"%s\" (no translation in the %s dialect)", line,
                     vp->error_text, vp->dialect_error);
        } else if (vp->syntax_error) {
            snprintf(message, size, "Syntax error in line : %d : \"%s\"", line, vp->error_text);
        } else {
            snprintf(message, size, "Syntax error on modifiers in line : %d : \"%s\"", line, vp->error_text);
        }
    }
    vp->error_line = line;
}
