// Type constructors at the head of the built-in chain, and the comparisons and planes at its end.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/str.h"
#include "shader/builtins.h"

using namespace vpt;

namespace {

// The arguments of a vector constructor: the first comma of depth 0 ends the first; the next ones
// (depth counted afresh) end the others; missing ones repeat the last found.
bool constructor_args(const std::string& text, int count, std::string* out) {
    std::string a, rest;
    if (!split2(text, &a, &rest)) return false;
    out[0] = a;
    if (count == 2) {
        out[1] = rest;
        return true;
    }
    int found = 1;
    while (found < count) {
        std::string x, y;
        if (found < count - 1 && split2(rest, &x, &y)) {
            out[found++] = x;
            rest = y;
        } else {
            out[found++] = rest;
            break;
        }
    }
    for (int i = found; i < count; i++) out[i] = out[found - 1];
    return true;
}

const char* vector(VpCall& c, int n) {
    CVertexProgram* vp = c.vp;
    std::string text = args(c);
    if (text.empty()) return fail(c);
    std::string a[4];
    if (!constructor_args(text, n, a)) return fail(c);
    uint8_t saved = vp->scalar_context;
    vp->scalar_context = 1;
    char ops[4][64];
    char* slots[4] = {c.W[2], c.W[3], c.W[4], c.W[0]};
    for (int i = 0; i < n; i++) put(ops[i], operand(c, a[i], slots[i], false));
    vp->scalar_context = saved;
    // Arguments selecting several components fill as many (vec4(a.xy,b.zw)): the arguments up to
    // the constructor's count, which they must meet exactly.
    // (A number's decimals are no selection.)
    auto width = [&](const char* o) { return numb(o) ? 1 : std::max(1, letters(o)); };
    bool selections = false;
    for (int i = 0; i < n; i++) selections = selections || width(ops[i]) >= 2;
    int used = 0, filled = 0;
    while (selections && used < n && filled < n) filled += width(ops[used++]);
    if (selections && filled != n) return fail(c);
    if (selections && used < n) {
        std::string list;
        for (int i = 0; i < used; i++) list += std::string(i ? ", " : "") + ops[i];
        const char* d = n == 4 ? c.dest : put(c.W[1], strchr(c.dest, '.') ? std::string(c.dest) : std::string(c.dest) + (n == 2 ? ".xy" : ".xyz"));
        emit(c, "%s = vec%d( %s )", d, n, list.c_str());
        return d;
    }
    if (n == 4) {
        emit(c, "%s = vec4( %s, %s, %s,%s )", c.dest, ops[0], ops[1], ops[2], ops[3]);
        return c.dest;
    }
    put(c.W[1], strchr(c.dest, '.') ? std::string(c.dest) : std::string(c.dest) + (n == 2 ? ".xy" : ".xyz"));
    if (n == 2) emit(c, "%s = vec2( %s, %s )", c.W[1], ops[0], ops[1]);
    else emit(c, "%s = vec3( %s, %s, %s )", c.W[1], ops[0], ops[1], ops[2]);
    return c.W[1];
}

// Operands resolved by var, or compiled into a temporary given the destination's suffix.
void two_operands(VpCall& c, const std::string& a, const std::string& b, char* o1, char* o2) {
    put(o1, operand(c, a, c.W[2], true));
    put(o2, operand(c, b, c.W[3], true));
}

const char* minmax(VpCall& c, const char* fn) {
    std::string text = args(c), a, b;
    if (text.empty() || !split2(text, &a, &b)) return fail(c);
    char o1[64], o2[64];
    two_operands(c, a, b, o1, o2);
    // GLSL takes a float as the second operand of a vector, not as the first.
    int n = numb(o1) ? 1 : c.vp->numberswz(o1), m = numb(o2) ? 1 : c.vp->numberswz(o2);
    if (m != 1) {
        char* ops[2] = {o1, o2};
        n = same_width(c, ops, 2);
    }
    const char* d = c.dest;
    if (has_dot(c.dest)) {
        c.vp->outputfield2(c.W[4], c.dest, o1, o2);
        d = c.W[4];
    } else {
        d = into(c, n);
    }
    emit(c, "%s = %s( %s , %s )", d, fn, o1, o2);
    return d;
}

const char* planes(VpCall& c, bool negate) {
    std::string text = args(c), a, b;
    if (text.empty() || !split2(text, &a, &b)) return fail(c);
    // Each compound operand has a temporary of its own, so the second does not overwrite the
    // first before the line reads it.
    // The value stands in the x of a temporary, so that the one-component dot fits it.
    char o1[64], o2[64];
    const char* output = nullptr;
    put(o1, operand(c, a, c.W[2], false));
    if (!str_simple(a.c_str())) output = put(c.W[4], std::string(c.W[2]) + ".x");
    put(o2, operand(c, b, c.W[3], false));
    // A plane and a point: vectors of one width, no single values.
    if (numb(o1) || numb(o2) || c.vp->numberswz(o1) == 1 || c.vp->numberswz(o2) == 1) return fail(c);
    char* ops[2] = {o1, o2};
    same_width(c, ops, 2);
    if (!output && !str_simple(b.c_str())) output = put(c.W[4], std::string(c.W[3]) + ".x");
    if (!output) output = into(c, 1);
    emit(c, negate ? "%s = -dot( %s , %s )" : "%s = dot( %s , %s )", output, o1, o2);
    return output;
}

const char* step(VpCall& c, bool ge) {
    CVertexProgram* vp = c.vp;
    std::string text = args(c), a, b;
    if (text.empty() || !split2(text, &a, &b)) return fail(c);
    // The first compound operand goes into a temporary of its own: translating both into the
    // destination would overwrite the first before the comparison reads it.
    char o1[64], o2[64];
    put(o1, operand(c, a, c.W[2], false));
    if (str_simple(b.c_str())) put(o2, vp->var(b.c_str(), 0));
    else put(o2, vp->compile(b.c_str(), c.dest, c.list));
    const char* op = ge ? ">=" : "<";
    if (!has_dot(o1) && !has_dot(o2)) {
        for (char k : {'x', 'y', 'z', 'w'})
            emit(c, "%s.%c = ( %s.%c %s %s.%c ) ? 1.0 : 0.0", c.dest, k, o1, k, op, o2, k);
        return c.dest;
    }
    int n1 = vp->numberswz(o1), n2 = vp->numberswz(o2);
    int n = n1 > n2 ? n1 : n2;
    if (n1 > 1 && n2 > 1 && n1 != n2) n = n1 < n2 ? n1 : n2;
    if (n > 1) {
        // GLSL compares vectors only through its component-wise functions, on operands of one
        // size: a scalar is spread, a longer vector cut; the destination takes that many.
        std::string d = c.dest;
        int nd = vp->numberswz(c.dest);
        if (nd > n && !has_dot(c.dest)) d += "." + std::string("xyzw", n);
        else if (nd != n) vp->modifier_error = 1;
        emit(c, "%s = vec%d(%s( %s , %s ))", d.c_str(), n, ge ? "greaterThanEqual" : "lessThan", fit(vp, o1, n).c_str(),
             fit(vp, o2, n).c_str());
    } else {
        const char* d = into(c, 1);
        emit(c, "%s = ( %s %s %s ) ? 1.0 : 0.0", d, o1, op, o2);
        return d;
    }
    return c.dest;
}

}  // namespace

namespace vpb {

const char* vec2(VpCall& c) { return vector(c, 2); }
const char* vec3(VpCall& c) { return vector(c, 3); }
const char* vec4(VpCall& c) { return vector(c, 4); }

const char* mat4(VpCall& c) {
    std::string text = args(c);
    std::string line = "mat4 " + std::string(c.dest) + " = mat4(";
    int count = 0;
    size_t start = 0;
    while (!text.empty() && start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (piece.size() > (size_t)VP_TOKEN_MAX) break;
        const char* o = operand(c, piece, c.W[2], false);
        line += (count ? ", " : " ") + std::string(o);
        count++;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    for (; count < 16; count++) line += count ? ", 0.0" : " 0.0";
    line += " )";
    emit(c, "%s", line.c_str());
    return c.dest;
}

const char* float_(VpCall& c) {
    // The statement compiler declares a new scalar itself ("float D"), so the conversion is an
    // assignment: a second declaration of D would not compile.
    const char* o = operand(c, args(c), c.W[2], false);
    const char* d = into(c, 1);
    emit(c, "%s = float( %s )", d, o);
    return d;
}

const char* max_(VpCall& c) { return minmax(c, "max"); }
const char* min_(VpCall& c) { return minmax(c, "min"); }
const char* equation(VpCall& c) { return planes(c, true); }
const char* plane(VpCall& c) { return planes(c, false); }
const char* sge(VpCall& c) { return step(c, true); }
const char* slt(VpCall& c) { return step(c, false); }

const char* pow_(VpCall& c) {
    CVertexProgram* vp = c.vp;
    std::string text = args(c), a, b;
    if (text.empty() || !split2(text, &a, &b)) return fail(c);
    char base[64], ex[64];
    two_operands(c, a, b, base, ex);
    int nb = vp->nb_modifiers_syntax(base), ne = vp->nb_modifiers_syntax(ex);
    if (nb >= 5 || ne >= 5) vp->modifier_error = 1;
    std::string bs = swizzle_of(base);
    if (ne < 5 && bs.size() >= 2 && bs[0] != 'v' && numb(ex)) {
        std::string d = c.dest, bname = base;
        if (has_dot(c.dest)) d = d.substr(0, str_last_char(c.dest, '.'));
        bname = bname.substr(0, str_last_char(base, '.'));
        for (char k : bs) emit(c, "%s.%c = pow( %s.%c , %s )", d.c_str(), k, bname.c_str(), k, ex);
        return c.dest;
    }
    vp->outputfield2(c.W[4], c.dest, base, ex);
    // GLSL raises a vector only to a vector of its size, and the output has its own size.
    int n = vp->numberswz(c.W[4]);
    emit(c, "%s = pow( abs(%s) , %s )", c.W[4], fit(vp, base, n).c_str(), fit(vp, ex, n).c_str());
    return c.W[4];
}

}  // namespace vpb
