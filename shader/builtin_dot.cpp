// Dot products, scaling and range fall-off; copies, fractions, comparison and interpolation.
#include <cstring>
#include <string>

#include "core/str.h"
#include "shader/builtins.h"

using namespace vpt;

namespace {

// Whether an argument names something the program may write (the complete fall-offs write their
// last argument): not a constant, a pixel vector or an input.
bool writable(VpCall& c, const std::string& arg) {
    CVertexProgram* vp = c.vp;
    std::string base = arg.substr(0, arg.find_first_of(".["));
    return !(vp->is_constant(base.c_str()) || vp->is_ps_constant(base.c_str()) || vp->is_psvector(base.c_str()) >= 0 ||
             vp->is_psmatrix(base.c_str()) >= 0 || vp->is_input(base.c_str()));
}


// The two operands of a two-argument member; false after the error exit.
bool two(VpCall& c, bool narrowed, char* a, char* b) {
    std::string text = args(c), x, y;
    if (text.empty() || !split2(text, &x, &y)) return false;
    put(a, operand(c, x, c.W[2], narrowed));
    put(b, operand(c, y, c.W[3], narrowed));
    return true;
}

// The three operands of a three-argument member: split at the first two commas of depth 0.
bool three(VpCall& c, char* a, char* b, char* d) {
    std::string text = args(c), x, rest, y, z;
    if (text.empty() || !split2(text, &x, &rest)) return false;
    // Without a second comma the third argument is missing: the call cannot be translated.
    if (!split2(rest, &y, &z)) return false;
    put(a, operand(c, x, c.W[2], true));
    put(b, operand(c, y, c.W[3], true));
    put(d, operand(c, z, c.W[4], true));
    return true;
}

// The operand of the one-argument members of the scaling group: a plain temporary first.
const char* plain_first(VpCall& c, const std::string& arg) {
    int t = temp(c);
    if (t < 0) return "";
    put(c.W[2], "r" + std::to_string(t));
    if (str_simple(arg.c_str())) return c.vp->var(arg.c_str(), 0);
    return c.vp->compile(arg.c_str(), c.W[2], c.list);
}

// The factor tree into D.z; v is the distance ("D.w" for the destination's w).
void falloff_lines(VpCall& c, const char* r, const char* v) {
    const char* d = c.dest;
    emit2(c, "if (%s < %s.y)", v, r);
    emit2(c, "{");
    emit(c, "%s.z = 1.0", d);
    emit2(c, "}");
    emit2(c, "else");
    emit2(c, "{");
    emit2(c, "if (%s > %s.x)", v, r);
    emit2(c, "{");
    emit(c, "%s.z = 0.0", d);
    emit2(c, "}");
    emit2(c, "else");
    emit2(c, "{");
    emit(c, "%s.z = ( %s.x - %s ) * %s.z", d, r, v, r);
    emit2(c, "}");
    emit2(c, "}");
}

void complete_lines(VpCall& c, const char* v, const char* r, const char* o) {
    emit2(c, "if (%s > %s.y)", v, r);
    emit2(c, "{");
    emit2(c, "if (%s > %s.x)", v, r);
    emit2(c, "{");
    // A zero of the operand's own size: GLSL does not spread a float over a vector.
    int n = c.vp->numberswz(o);
    if (n > 1) emit(c, "%s = vec%d(0.0)", o, n);
    else emit(c, "%s = 0.0", o);
    emit2(c, "}");
    emit2(c, "else");
    emit2(c, "{");
    emit(c, "%s *= ( %s.x - %s ) * %s.z", o, r, v, r);
    emit2(c, "}");
    emit2(c, "}");
}

const char* copy_plain(VpCall& c, bool fraction) {
    char x[64];
    put(x, plain_first(c, args(c)));
    if (!fraction) {
        const char* d = into(c, numb(x) ? 1 : c.vp->numberswz(x));
        emit(c, "%s = %s", d, x);
        return d;
    }
    c.vp->outputfield1(c.W[4], c.dest, x);
    emit(c, "%s = fract( %s )", c.W[4], x);
    return c.W[4];
}

}  // namespace

namespace vpb {

const char* dot_sat(VpCall& c) {
    char a[64], b[64];
    if (!two(c, true, a, b)) return fail(c);
    emit(c, "%s.x = clamp( dot( %s.xyz , %s.xyz ) , 0.0, 1.0 )", c.dest, a, b);
    emit(c, "%s = %s.xxxx", c.dest, c.dest);
    return c.dest;
}

const char* dotbx2(VpCall& c) {
    char a[64], b[64];
    if (!two(c, true, a, b)) return fail(c);
    int t = temp(c), u = temp(c);
    if (t < 0 || u < 0) return "";
    emit(c, "r%d.xyz = %s.xyz - vec3( 0.5, 0.5, 0.5)", t, a);
    emit(c, "r%d.xyz = %s.xyz - vec3( 0.5, 0.5, 0.5)", u, b);
    emit(c, "%s.x = dot( r%d.xyz , r%d.xyz )", c.dest, t, u);
    emit(c, "%s = 4.0 * %s.xxxx", c.dest, c.dest);
    return c.dest;
}

static const char* dot_common(VpCall& c, bool three_components) {
    char a[64], b[64];
    if (!two(c, false, a, b)) return fail(c);
    // A product of one component is no dot product.
    if (numb(a) || numb(b) || c.vp->numberswz(a) == 1 || c.vp->numberswz(b) == 1) return fail(c);
    char* ops[2] = {a, b};
    if (!three_components || strchr(a, '.') || strchr(b, '.')) same_width(c, ops, 2);
    std::string x = a, y = b;
    if (three_components) {
        if (!strchr(a, '.')) x += ".xyz";
        if (!strchr(b, '.')) y += ".xyz";
    }
    if (strchr(c.dest, '.')) {
        emit(c, "%s = dot( %s , %s )", c.dest, x.c_str(), y.c_str());
    } else {
        emit(c, "%s.x = dot( %s , %s )", c.dest, x.c_str(), y.c_str());
        emit(c, "%s = %s.xxxx", c.dest, c.dest);
    }
    return c.dest;
}

const char* dot(VpCall& c) { return dot_common(c, true); }
const char* dot4(VpCall& c) { return dot_common(c, false); }

const char* scale(VpCall& c) {
    std::string text = args(c), a, s;
    if (text.empty() || !split2(text, &a, &s)) return fail(c);
    if (!str_simple(a.c_str()) || strchr(c.dest, '.')) return nullptr;  // the chain goes on
    char ao[64], so[64];
    put(ao, c.vp->var(a.c_str(), 0));
    put(so, operand(c, s, c.W[3], false));
    emit(c, "%s.xyz = %s.xyz * %s", c.dest, ao, so);
    emit(c, "%s.w = 1.0", c.dest);
    return c.dest;
}

const char* HalfScale(VpCall& c) {
    char x[64];
    put(x, plain_first(c, args(c)));
    emit(c, "%s.xyz = %s.xyz * 2.0 - vec3(1.0,1.0,1.0)", c.dest, x);
    emit(c, "%s.w = 0.0", c.dest);
    return c.dest;
}

const char* HalfScaleNorm(VpCall& c) {
    std::string text = args(c);
    if (text.empty()) return call_fail(c);
    char x[64];
    put(x, plain_first(c, text));
    emit(c, "%s.xyz = %s.xyz - vec3(0.5,0.5,0.5)", c.dest, x);
    emit(c, "%s.xyz = normalize( %s.xyz )", c.dest, c.dest);
    emit(c, "%s.w = 0.0", c.dest);
    return c.dest;
}

const char* FallOffRange(VpCall& c) {
    std::string text = args(c);
    if (text.empty()) return call_fail(c);
    char r[64];
    put(r, plain_first(c, text));
    std::string w = std::string(c.dest) + ".w";
    falloff_lines(c, r, w.c_str());
    return c.dest;
}

const char* FallOffRangeNorm(VpCall& c) {
    std::string text = args(c);
    if (text.empty()) return call_fail(c);
    char r[64];
    put(r, plain_first(c, text));
    emit(c, "%s.w = length(%s.xyz)", c.dest, c.dest);
    std::string w = std::string(c.dest) + ".w";
    falloff_lines(c, r, w.c_str());
    return c.dest;
}

const char* FallOffRangeValue(VpCall& c) {
    std::string text = args(c), p[2];
    if (text.empty() || pieces(text, p, 2) != 2) return call_fail(c);
    if (temp(c) < 0) return "";
    char v[64], r[64];
    put(v, c.vp->var(p[0].c_str(), 0));
    put(r, c.vp->var(p[1].c_str(), 0));
    falloff_lines(c, r, v);
    return c.dest;
}

// The two complete falloff calls write their result into an argument in place: the destination
// only names the call (the value form) or is read through its .w (the range form). Its variable
// counts as used then, so the unused-variable check does not report a variable that is used.
static void destination_used(VpCall& c) {
    if (c.vp->expanding_macro || !c.vp->report_unknown_names) return;
    std::string base = c.dest;
    base = base.substr(0, base.find_first_of(".["));
    if (base.empty()) return;
    for (NameEntry* e = c.vp->name_map.first; e; e = e->next)
        if (base == e->target) e->uses++;
}

const char* CompleteFallOffRangeValue(VpCall& c) {
    std::string text = args(c), p[3];
    if (text.empty() || pieces(text, p, 3) != 3) return call_fail(c);
    char v[64], r[64], o[64];
    put(v, c.vp->var(p[0].c_str(), 0));
    put(r, c.vp->var(p[1].c_str(), 0));
    put(o, c.vp->var(p[2].c_str(), 0));
    if (!o[0] || !strchr(o, '.') || !writable(c, p[2])) return call_fail(c);
    destination_used(c);
    complete_lines(c, v, r, o);
    return c.dest;
}

const char* CompleteFallOffRange(VpCall& c) {
    std::string text = args(c), p[2];
    if (text.empty() || pieces(text, p, 2) != 2) return call_fail(c);
    char r[64], o[64];
    put(r, c.vp->var(p[0].c_str(), 0));
    put(o, c.vp->var(p[1].c_str(), 0));
    if (!o[0] || !strchr(o, '.') || !writable(c, p[1])) return call_fail(c);
    destination_used(c);
    std::string w = std::string(c.dest) + ".w";
    complete_lines(c, w.c_str(), r, o);
    return c.dest;
}

// --- copies, fraction, comparison, interpolation ------------------------------------------------

const char* load(VpCall& c) {
    std::string a = args(c);
    if (!str_simple(a.c_str()) || strchr(c.dest, '.')) return nullptr;  // the chain goes on
    char x[64];
    put(x, c.vp->var(a.c_str(), 0));
    emit(c, "%s.xyz = %s.xyz", c.dest, x);
    emit(c, "%s.w = 1.0", c.dest);
    return c.dest;
}

const char* frc(VpCall& c) { return copy_plain(c, false); }
const char* fract(VpCall& c) { return copy_plain(c, true); }

const char* coord(VpCall& c) {
    std::string a = args(c);
    char x[64];
    put(c.W[0], a);
    put(x, c.vp->var(c.W[0], 0));
    emit(c, "%s = %s", c.dest, x);
    return c.dest;
}

const char* compare(VpCall& c) {
    CVertexProgram* vp = c.vp;
    char k[64], a[64], b[64];
    if (!three(c, k, a, b)) return fail(c);
    if (numb(k) || vp->numberswz(k) == 1) {
        // One condition selects one whole value or the other.
        char* ops[2] = {a, b};
        const char* d = into(c, same_width(c, ops, 2));
        emit(c, "%s = ( %s >= 0.0 ) ? %s : %s", d, k, a, b);
        return d;
    }
    char* ops[3] = {k, a, b};
    same_width(c, ops, 3);
    if (has_dot(k)) {
        int n = vp->numberswz(k);
        if (n > 1) {
            // GLSL selects per component through mix and a component-wise comparison.
            const char* d = into(c, n);
            emit(c, "%s = mix( %s , %s , vec%d(greaterThanEqual( %s , vec%d(0.0) )) )", d, b, a, n, k, n);
            return d;
        } else {
            const char* d = into(c, 1);
            emit(c, "%s = ( %s >= 0.0 ) ? %s : %s", d, k, a, b);
            return d;
        }
        return c.dest;
    }
    for (char ch : {'x', 'y', 'z', 'w'})
        emit(c, "%s.%c = ( %s.%c >= 0.0 ) ? %s.%c : %s.%c", c.dest, ch, k, ch, a, ch, b, ch);
    return c.dest;
}

const char* refract(VpCall& c) {
    char i[64], n[64], e[64];
    if (!three(c, i, n, e)) return fail(c);
    // The ratio of indices is one float.
    if (!numb(e) && c.vp->numberswz(e) != 1) return fail(c);
    char* ops[3] = {i, n, e};
    const char* d = into(c, same_width(c, ops, 3, 4u));
    emit(c, "%s = refract( %s , %s , %s)", d, i, n, e);
    return d;
}

// mix (clamped or not) with its three operands of one width.
static const char* mix_three(VpCall& c, bool clamped) {
    char a[64], b[64], t[64];
    if (!three(c, a, b, t)) return fail(c);
    // The weight may stay one float.
    bool single = numb(t) || c.vp->numberswz(t) == 1;
    char* ops[3] = {a, b, t};
    const char* d = into(c, same_width(c, ops, single ? 2 : 3));
    emit(c, "%s =  mix( %s , %s , %s  )", d, a, b, t);
    if (clamped) emit(c, "%s = clamp( %s, 0.0, 1.0 )", d, d);
    return d;
}

const char* lerp(VpCall& c) { return mix_three(c, false); }
const char* lerp_sat(VpCall& c) { return mix_three(c, true); }

const char* smoothstep(VpCall& c) {
    char a[64], b[64], x[64];
    if (!three(c, a, b, x)) return fail(c);
    char* ops[3] = {a, b, x};
    const char* d = into(c, same_width(c, ops, 3));
    emit(c, "%s = smoothstep( %s , %s , %s )", d, a, b, x);
    return d;
}

}  // namespace vpb
