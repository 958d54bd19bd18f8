// Operand shapes: component counts, swizzles and write masks decided from operand texts.
#include <cstring>
#include <string>
#include <vector>

#include "core/str.h"
#include "shader/translate.h"

// Compares the whole operand, so a declared scalar with a selection after it, such as "a.x" for
// "a", does not match.
bool CVertexProgram::declared_scalar(const char* op) {
    for (int i = 0; i < scalar_variable_count; i++)
        if (strcmp(scalar_variables[i], op) == 0) return true;
    return false;
}

namespace {

// The swizzle text of an operand (after the "." that str_last_char finds), or null without one.
const char* swz(const char* op) {
    // A decimal point counts as a dot too: "0.5" would yield "5", one component. That is why numb
    // is tested first wherever an operand may be a literal.
    int dot = str_last_char(op, '.');
    return dot >= 0 ? op + dot + 1 : nullptr;
}

// Components of a parameter's type code.
int code_components(int code) {
    if (code >= 1 && code <= 4) return code;
    // Codes 5 to 7 stand for 1 to 3 components, so 6 gives 2; a code outside 1 to 7 gives 4.
    if (code >= 5 && code <= 7) return code - 4;
    return 4;
}

// Indexed by component count. There is no entry for 4, so callers check that the count is at most
// 3 and leave a full-width name without a mask.
const char* MASKS[4] = {"", ".x", ".xy", ".xyz"};

// The slot must hold 64 characters. A result over 63 leaves the text as it was and raises
// vp_ring_fault.
void append(char* slot, const char* text) {
    size_t n = strlen(slot), m = strlen(text);
    if (n + m > 63) {
        vp_ring_fault = 1;
        return;
    }
    memcpy(slot + n, text, m + 1);
}

}  // namespace

// Tells apart what numberswz merges: -1 for a literal, 1 for a declared scalar, 0 without a
// selection, otherwise the number of letters. Text after the dot that begins with "v" is not
// counted as a selection.
int CVertexProgram::nb_modifiers_syntax(const char* op) {
    if (numb(op)) return -1;
    if (declared_scalar(op)) return 1;
    const char* s = swz(op);
    if (!s || s[0] == 'v') return 0;
    return (int)strlen(s);
}

int CVertexProgram::numberswz(const char* op) {
    if (numb(op)) return 1;
    if (declared_scalar(op)) return 1;
    // A parameter's width comes from its type code, since its name alone would count as 4.
    for (int i = 0; i < 4; i++)
        if (parameter_targets[i][0] && strcmp(parameter_targets[i], op) == 0) return code_components(parameter_kinds[i]);
    size_t n = strlen(op);
    if (strncmp(op, "float(", 6) == 0 && n > 0 && op[n - 1] == ')') {
        std::string inner(op + 6);
        // Cutting at the bracket keeps it out of the count: "float(c.xy)" gives "c.xy" and 2,
        // where the plain test below would count "xy)" as 3.
        size_t close = inner.find(')');
        inner = inner.substr(0, close);
        const char* s = swz(inner.c_str());
        if (!s || s[0] == 'v') return 4;
        return (int)strlen(s);
    }
    const char* s = swz(op);
    if (s && s[0] != 'v') return (int)strlen(s);
    return 4;
}

// Brings op to the width of ref in place, in its 64-character slot. With ref "r0.xyz", "r1"
// becomes "r1.xyz" and "c.x" becomes "c.xxx". Literals and equal widths are left alone.
void CVertexProgram::swizzle(const char* ref, char* op) {
    if (numberswz(ref) == numberswz(op) || numb(op)) return;
    const char* rs = swz(ref);
    const char* os = swz(op);
    if (!os) {
        if (rs && rs[0] != 'v') {
            size_t n = strlen(rs);
            if (n >= 1 && n <= 3) append(op, MASKS[n]);
        }
        return;
    }
    // Only a single letter can be repeated; a selection of several letters stays as written.
    if (strlen(os) != 1) return;
    int count;
    if (!rs) return;
    if (rs[0] == 'v') count = 4;
    else count = (int)strlen(rs);
    if (count < 1 || count > 4) return;
    char c = os[0];
    std::string base(op, os - op);  // up to and with the "."
    std::string r = base + std::string(count, c);
    if (r.size() > 63) {
        vp_ring_fault = 1;
        return;
    }
    memcpy(op, r.c_str(), r.size() + 1);
}

// The mask follows the number of letters, not the letters themselves: ref "r0.yz" turns "r1" into
// "r1.xy". A name with its own selection is kept.
void CVertexProgram::resfield(const char* ref, char* name) {
    if (swz(name)) return;
    const char* rs = swz(ref);
    if (!rs) {
        if (declared_scalar(ref)) append(name, ".x");
        return;
    }
    if (rs[0] == 'v') return;
    size_t n = strlen(rs);
    if (n >= 1 && n <= 3) append(name, MASKS[n]);
}

// Gives the destination a mask as wide as the operand: "r0" with "c.xyz" becomes "r0.xyz". A mask
// already on dest wins, and out must hold 64 characters.
void CVertexProgram::outputfield1(char* out, const char* dest, const char* op) {
    vp_copy(out, 64, dest);
    if (strlen(dest) > 63) vp_ring_fault = 1;
    if (!swz(out)) {
        const char* os = numb(op) ? nullptr : swz(op);
        if (os) {
            size_t n = strlen(os);
            if (os[0] != 'v' && n >= 1 && n <= 3) append(out, MASKS[n]);
        } else if (!numb(op) && declared_scalar(op)) {
            append(out, ".x");
        }
    }
    if (!swz(out) && numb(op)) append(out, ".x");
}

// The first operand that yields a mask decides. Literals come last, so "2.0" with "r1.xy" gives
// ".xy" and not ".x".
void CVertexProgram::outputfield2(char* out, const char* dest, const char* op1, const char* op2) {
    vp_copy(out, 64, dest);
    if (strlen(dest) > 63) vp_ring_fault = 1;
    if (swz(out)) return;
    auto from = [&](const char* op, bool v_gives_all) {
        if (numb(op)) return false;
        const char* os = swz(op);
        if (os) {
            if (os[0] == 'v') {
                if (v_gives_all) append(out, ".xyzw");
                return v_gives_all;
            }
            size_t n = strlen(os);
            if (n >= 1 && n <= 3) {
                append(out, MASKS[n]);
                return true;
            }
            return false;
        }
        if (declared_scalar(op)) {
            append(out, ".x");
            return true;
        }
        return false;
    };
    if (from(op1, true)) return;
    if (from(op2, false)) return;
    if (numb(op1) || numb(op2)) append(out, ".x");
}

int CVertexProgram::value_width(const char* raw, const char* resolved) {
    static const struct {
        const char* name;
        int width;
    } NARROW_INPUTS[] = {{"iNorm", 3},     {"iNorm2", 3},    {"iTexture0", 2}, {"iTexture1", 2},
                         {"iTexture2", 2}, {"iTexture3", 2}};
    // The unresolved name is checked first: "iTexture0" counts as 2, while a resolved name without
    // a selection would count as 4.
    if (raw)
        for (const auto& n : NARROW_INPUTS)
            if (strcmp(raw, n.name) == 0) return n.width;
    return numberswz(resolved);
}

std::string CVertexProgram::fit_value(const std::string& value, int width, const char* dest) {
    const char* ds = numb(dest) ? nullptr : swz(dest);
    // The depth output is one float in every dialect.
    const bool one = declared_scalar(dest) || !strcmp(dest, "gl_FragDepth") || !strcmp(dest, "o.Depth") ||
                     !strcmp(dest, "oDepth");
    return fit_to(value, width, ds && ds[0] != 'v' ? (int)strlen(ds) : one ? 1 : 4);
}

std::string CVertexProgram::fit_to(const std::string& value, int width, int n) {
    // Equal widths need no change, and a width outside 1 to 4 is passed through untouched.
    if (width == n || width < 1 || width > 4 || n < 1 || n > 4) return value;
    const std::string vecn = "vec";  // HLSL and Metal lines are respelled
    // A single component is spread over all of them: "a" to 3 becomes "(vec3(a))".
    if (width == 1) return "(" + vecn + std::to_string(n) + "(" + value + "))";
    if (width < n) {
        std::string r = vecn + std::to_string(n) + "(" + value;
        // Missing components are filled with zero: "t" from 2 to 4 becomes "vec4(t,0.0,0.0)".
        for (int i = width; i < n; i++) r += ",0.0";
        return r + ")";
    }
    // The first n components: of the value's own selection, of a plain operand, or of the whole.
    const char* vs = swz(value.c_str());
    if (vs && vs[0] != 'v' && (int)strlen(vs) == width)
        return value.substr(0, (size_t)(vs - value.c_str())) + std::string(vs, (size_t)n);
    std::string first = "." + std::string("xyzw", (size_t)n);
    if (!vs && str_simple(value.c_str())) return value + first;
    // The brackets make the selection apply to the whole expression and not to its last operand:
    // "a+b" cut to 3 is "(a+b).xyz".
    return "(" + value + ")" + first;
}
