// Lengths, bias, logarithms and exponentials; the arithmetic built-ins of the second group with
// their one-operand and two-operand forms; the trigonometric built-ins.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/str.h"
#include "shader/builtins.h"

using namespace vpt;

namespace {

// Steps 1 to 4 of the one-operand form: the temporary named by the destination's write mask,
// the operand, the component check. False when the write mask is empty or over four letters
// (no temporary has a name for it: a compile error).
bool one_operand(VpCall& c, char* x) {
    CVertexProgram* vp = c.vp;
    int dot = str_last_char(c.dest, '.');
    size_t n = dot < 0 ? 0 : strlen(c.dest + dot + 1);
    if (dot >= 0 && (n == 0 || n > 4)) {
        vp->fail_syntax(c.rhs.c_str());
        return false;
    }
    int t = temp(c);
    if (t < 0) return false;
    static const char* const MASK[5] = {"", ".x", ".xy", ".xyz", ""};
    put(c.W[2], "r" + std::to_string(t) + MASK[n]);
    std::string a = args(c);
    if (str_simple(a.c_str())) put(x, vp->var(a.c_str(), 0));
    else put(x, vp->compile(a.c_str(), c.W[2], c.list));
    if (vp->numberswz(x) > vp->numberswz(c.dest)) vp->modifier_error = 1;
    return true;
}

// The whole one-operand form with one template filled (output, operand ...).
const char* one(VpCall& c, const char* format, int operand_uses = 1) {
    char x[64];
    if (!one_operand(c, x)) return "";
    c.vp->outputfield1(c.W[4], c.dest, x);
    if (operand_uses == 1) emit(c, format, c.W[4], x);
    else if (operand_uses == 2) emit(c, format, c.W[4], x, x);
    else emit(c, format, c.W[4], x, x, x, x);
    return c.W[4];
}

// The two-operand resolution: a simple first argument is resolved after the second.
bool two_operands(VpCall& c, char* a, char* b) {
    CVertexProgram* vp = c.vp;
    std::string text = args(c), x, y;
    if (text.empty() || !split2(text, &x, &y)) return false;
    if (str_simple(x.c_str())) {
        put(b, operand(c, y, c.W[2], true));
        put(a, vp->var(x.c_str(), 0));
    } else {
        put(a, operand(c, x, c.W[2], true));
        put(b, operand(c, y, c.W[3], true));
    }
    return true;
}

const char* two(VpCall& c, const char* format) {
    char a[64], b[64];
    if (!two_operands(c, a, b)) return fail(c);
    char* ops[2] = {a, b};
    const char* d = into(c, same_width(c, ops, 2));
    emit(c, format, d, a, b);
    return d;
}

// The operand of the narrowed and plain one-argument members (a temporary only when compiled).
const char* narrowed(VpCall& c, bool narrow) { return operand(c, args(c), c.W[2], narrow); }

}  // namespace

namespace vpb {

// --- lengths, bias, logarithms, exponentials ----------------------------------------------------

const char* normalize(VpCall& c) {
    char x[64];
    put(x, narrowed(c, true));
    if (temp(c) < 0) return "";
    emit(c, "%s.xyz = normalize( %s.xyz )", c.dest, x);
    emit(c, "%s.w = 0.0", c.dest);
    return c.dest;
}

const char* norm(VpCall& c) {
    char x[64];
    put(x, narrowed(c, true));
    if (temp(c) < 0) return "";
    emit(c, "%s = %s", c.dest, spread(c.vp, c.dest, std::string("length( ") + x + " )").c_str());
    return c.dest;
}

const char* normecarree(VpCall& c) {
    char x[64];
    put(x, narrowed(c, false));
    if (c.vp->numberswz(c.dest) > 1) {
        emit(c, "%s = vec%d(%s.x*%s.x + %s.y*%s.y + %s.z*%s.z)", c.dest, c.vp->numberswz(c.dest), x, x, x, x, x, x);
    } else {
        emit(c, "%s = %s.x*%s.x + %s.y*%s.y + %s.z*%s.z ", c.dest, x, x, x, x, x, x);
    }
    return c.dest;
}

const char* inv(VpCall& c) {
    int t = temp(c);
    if (t < 0) return "";
    put(c.W[2], "r" + std::to_string(t));
    std::string a = args(c);
    char x[64];
    if (str_simple(a.c_str())) put(x, c.vp->var(a.c_str(), 0));
    else put(x, c.vp->compile(a.c_str(), c.W[2], c.list));
    emit(c, "%s = %s", c.dest, spread(c.vp, c.dest, std::string("1.0 / length(") + x + ".xyz)").c_str());
    return c.dest;
}

const char* lit(VpCall& c) {
    char x[64];
    put(x, narrowed(c, true));
    const char* d = into(c, numb(x) ? 1 : c.vp->numberswz(x));
    emit(c, "%s = %s;", d, x);
    return d;
}

const char* bx2(VpCall& c) {
    char x[64];
    if (!one_operand(c, x)) return "";
    // The half is sized by the destination's mask, or without one by the operand, whose
    // components the destination then takes.
    const char* d = c.dest;
    int n;
    if (numb(d)) n = 0;
    else if (!has_dot(d)) {
        n = numb(x) ? 1 : c.vp->numberswz(x);
        d = into(c, n);
    } else {
        std::string s = swizzle_of(d);
        n = s[0] == 'v' ? 4 : (int)s.size();
    }
    static const char* const HALF[5] = {"", "0.5", "vec2(0.5,0.5)", "vec3(0.5,0.5,0.5)", "vec4(0.5,0.5,0.5,0.5)"};
    if (n < 1 || n > 4) return c.dest;
    put(c.W[4], HALF[n]);
    emit(c, "%s = 2.0 * (%s - %s)", d, x, c.W[4]);
    return d;
}

const char* log2_(VpCall& c) { return one(c, "%s = log2( %s )"); }
const char* log_(VpCall& c) { return one(c, "%s = log( %s )"); }
const char* exp2_(VpCall& c) { return one(c, "%s = exp2( %s )"); }
const char* exp_(VpCall& c) { return one(c, "%s = exp( %s )"); }

// --- arithmetic, second group ---------------------------------------------------------------------

const char* abs_(VpCall& c) { return one(c, "%s = abs( %s )"); }
const char* floor_(VpCall& c) { return one(c, "%s = floor( %s )"); }
// GLSL without a version line has neither trunc nor round: written with sign, floor and abs.
const char* trunc_(VpCall& c) { return one(c, "%s = sign( %s )*floor(abs( %s ))", 2); }
const char* round_(VpCall& c) { return one(c, "%s = floor( %s + 0.5 )"); }
const char* degrees(VpCall& c) { return one(c, "%s = degrees( %s )"); }
const char* radians(VpCall& c) { return one(c, "%s = radians( %s )"); }
const char* rsqrt(VpCall& c) { return one(c, "%s = 1.0 / sqrt( %s )"); }
const char* sqrt_(VpCall& c) { return one(c, "%s = sqrt( %s )"); }

const char* rsq(VpCall& c) {
    char x[64];
    if (!one_operand(c, x)) return "";
    int t = temp(c);
    if (t < 0) return "";
    char tn[16];
    snprintf(tn, sizeof(tn), "r%d", t);
    c.vp->outputfield1(c.W[4], tn, x);
    emit(c, "%s = 1.0 / sqrt( %s )", c.W[4], x);
    return c.W[4];
}

const char* mirror(VpCall& c) {
    char x[64];
    if (!one_operand(c, x)) return "";
    c.vp->outputfield1(c.W[4], c.dest, x);
    int n = c.vp->numberswz(x);
    const char* one_text = n == 2 ? "vec2(1.0,1.0)" : n == 3 ? "vec3(1.0,1.0,1.0)" : n == 4 ? "vec4(1.0,1.0,1.0,1.0)" : "1.0";
    emit(c, "%s = fract( %s * 0.5 )*2.0", c.W[4], x);
    emit(c, "%s = %s - abs( %s - %s )", c.W[4], one_text, c.W[4], one_text);
    return c.W[4];
}

const char* reflect(VpCall& c) { return two(c, "%s = reflect( %s , %s )"); }
const char* mod(VpCall& c) { return two(c, "%s = mod( %s , %s )"); }

const char* tgt(VpCall& c) {
    char a[64], b[64];
    if (!two_operands(c, a, b)) return fail(c);
    int t = temp(c);
    if (t < 0) return "";
    emit(c, "%s.xyz = cross( -%s.xyz, %s.xyz )", c.dest, a, b);
    emit(c, "r%d.xyz = cross( vec3(0.0,%s.z,%s.y), %s.xyz )", t, a, a, b);
    emit(c, "if ( length(%s.xyz) < length(r%d.xyz) )", c.dest, t);
    emit(c, "{");
    emit(c, "%s.xyz=r%d.xyz", c.dest, t);
    emit(c, "}");
    emit(c, "%s.w = 0.0", c.dest);
    return c.dest;
}

const char* iter(VpCall& c) {
    std::string a = args(c);
    int n;
    char tail;
    if (sscanf(a.c_str(), "%d", &n) == 1 && n < 0) return nullptr;  // the chain goes on
    // The loop counters are a0, b1, c2 and d3: a level must be one of 0 to 3, in digits.
    if (sscanf(a.c_str(), "%d%c", &n, &tail) != 1 || n > 3) return fail(c);
    static const char LETTER[4] = {'a', 'b', 'c', 'd'};
    const char* out = c.dest;
    if (!strchr(c.dest, '.')) out = put(c.W[2], std::string(c.dest) + ".x");
    emit(c, "%s = float(%c%d)", out, LETTER[n], n);
    return out;
}

// --- trigonometry -----------------------------------------------------------------------------------

const char* atan2_(VpCall& c) { return two(c, "%s = atan( %s , %s )"); }
const char* atan_(VpCall& c) {
    char x[64];
    if (!one_operand(c, x)) return "";
    c.vp->outputfield1(c.W[4], c.dest, x);
    // GLSL's two-argument atan takes two arguments of one size.
    int n = c.vp->numberswz(x);
    if (n > 1) emit(c, "%s = atan( %s , vec%d(1.0) )", c.W[4], x, n);
    else emit(c, "%s = atan( %s , 1.0 )", c.W[4], x);
    return c.W[4];
}
const char* tanh_(VpCall& c) { return one(c, "%s = (exp( %s ) - exp(-%s))/(exp( %s ) + exp(-%s))", 4); }
const char* tan_(VpCall& c) { return one(c, "%s = tan( %s )"); }
const char* asin_(VpCall& c) { return one(c, "%s = asin( %s )"); }
const char* sinh_(VpCall& c) { return one(c, "%s = (exp( %s ) - exp(-%s))/2.0", 2); }
const char* sin_(VpCall& c) { return one(c, "%s = sin( %s )"); }
const char* acos_(VpCall& c) { return one(c, "%s = acos( %s )"); }
const char* cosh_(VpCall& c) { return one(c, "%s = (exp( %s ) + exp(-%s))/2.0", 2); }
const char* cos_(VpCall& c) { return one(c, "%s = cos( %s )"); }

}  // namespace vpb
