// Products and the reciprocal; the discard tests, the point-light term and the colour polynomial;
// the shadow-map and texture-space library calls.
#include <cstring>
#include <string>

#include "core/str.h"
#include "shader/builtins.h"

using namespace vpt;

namespace {

// The format must take three strings in this order: destination, first operand, second operand.
// When the destination has a mask, same_width is not called and the operands go in as operand
// returned them.
const char* product(VpCall& c, const char* format) {
    std::string text = args(c), a, b;
    if (text.empty() || !split2(text, &a, &b)) return fail(c);
    char ao[64], bo[64];
    put(ao, operand(c, a, c.W[2], true));
    put(bo, operand(c, b, c.W[3], true));
    char* ops[2] = {ao, bo};
    const char* d = has_dot(c.dest) ? c.dest : into(c, same_width(c, ops, 2));
    emit(c, format, d, ao, bo);
    return d;
}

// The discard tests drop fragments: they exist in pixel programs only.
bool pixel_only(VpCall& c) {
    if (c.vp->pixel_mode) return true;
    // The error is reported here, so callers just return "" and must not report it again.
    c.vp->fail_syntax(c.rhs.c_str());
    return false;
}

// The library call of a shadow or texture-space built-in: n and the resolved pieces.
bool library_args(VpCall& c, int count, std::string* p, char (*o)[64]) {
    std::string text = args(c);
    if (text.empty() || pieces(text, p, 8) != count) return false;
    // Starts at 1 because the first piece is no operand: callers paste p[0] into the name of the
    // library function. Nothing is written to o[0], so it must not be read.
    for (int i = 1; i < count; i++) put(o[i], c.vp->var(p[i].c_str(), 0));
    return true;
}

// A two-component operand for the texture-space deformation and time.
bool two_letters(const char* o) {
    if (numb(o)) return false;
    // The search runs from the last dot, so "r1.xy" passes, while "r1" and "r1.xyz" do not.
    int dot = str_last_char(o, '.');
    if (dot < 0) return false;
    const char* s = o + dot + 1;
    return s[0] != 'v' && strlen(s) == 2;
}

// The function called is fn with the first argument appended, taking the position and depth after
// it. The count includes that leading name.
const char* shadow(VpCall& c, const char* fn, int count) {
    std::string p[8];
    char o[8][64];
    if (!library_args(c, count, p, o)) return call_fail(c);
    // The position is a whole vector; the depths, single values.
    if (c.vp->numberswz(o[1]) != 4) return fail(c);
    // The library functions give one component: spread over a wider destination.
    std::string call = std::string(fn) + p[0] + "(" + o[1] + "," + o[2];
    // The extended soft variant passes one further argument to its function.
    if (!strcmp(fn, "libcalcshadowsoftX")) call += std::string(",") + o[3];
    call += ")";
    emit(c, "%s = %s", c.dest, spread(c.vp, c.dest, call).c_str());
    return c.dest;
}

}  // namespace

namespace vpb {

// The four products share one path and differ in the text they emit. With 0.5 and 0.5, mul gives
// 0.25, mul_x2 gives 0.5 and mul_x4 gives 1.0; mul_sat limits the result to 0..1.
const char* mul(VpCall& c) { return product(c, "%s = %s * %s"); }
const char* mul_x2(VpCall& c) { return product(c, "%s = 2.0 * %s * %s"); }
const char* mul_x4(VpCall& c) { return product(c, "%s = 4.0 * %s * %s"); }
const char* mul_sat(VpCall& c) { return product(c, "%s = clamp( %s * %s , 0.0, 1.0)"); }

const char* rcp(VpCall& c) {
    char a[64];
    put(a, operand(c, args(c), c.W[2], true));
    // The reciprocal of one component: w of a whole vector, the last one of a selection.
    std::string s = swizzle_of(a), x = a;
    if (s.empty() || s[0] == 'v') x += ".w";
    else if (s.size() > 1) x = x.substr(0, x.size() - s.size()) + s.back();
    const char* d = into(c, 1);
    emit(c, "%s = 1.0 / %s", d, x.c_str());
    return d;
}

// Drops fragments inside a sphere given by its centre in xyz and its radius in w. The destination
// is read as the position to test and is not written.
const char* InsideBall(VpCall& c) {
    if (!pixel_only(c)) return "";
    char r[64];
    put(r, operand(c, args(c), c.W[2], true));
    int t = temp(c);
    if (t < 0) return "";
    // A radius of 0.001 or less switches the test off, so a sphere set to zero drops nothing.
    emit2(c, "if (%s.w>0.001)", r);
    emit2(c, "{");
    emit(c, "r%d.xyz = %s.xyz - %s.xyz", t, r, c.dest);
    emit(c, "r%d.w = length(r%d.xyz)", t, t);
    // With the centre at the origin and a radius of 2, a point at (1,0,0) has length 1 and is
    // dropped; one at exactly 2 is kept.
    emit(c, "if (r%d.w<%s.w) %s;", t, r, c.vp->discard_text);
    emit2(c, "}");
    return c.dest;
}

// Like InsideBall, but w is half the edge of a cube. With w = 2 the point (1.5,1.5,1.5) is dropped
// here, though at a distance of about 2.6 it lies outside the ball of that radius.
const char* InsideCube(VpCall& c) {
    if (!pixel_only(c)) return "";
    char r[64];
    put(r, operand(c, args(c), c.W[2], true));
    int t = temp(c);
    if (t < 0) return "";
    emit2(c, "if (%s.w>0.001)", r);
    emit2(c, "{");
    emit(c, "r%d.xyz = %s.xyz - %s.xyz", t, r, c.dest);
    // The position must be within the limit on all three axes; a point on a face is kept because
    // the comparisons are strict.
    emit(c, "if ((abs(r%d.x)<%s.w)&&(abs(r%d.y)<%s.w)&&(abs(r%d.z)<%s.w)) %s;", t, r, t, r, t, r,
         c.vp->discard_text);
    emit2(c, "}");
    return c.dest;
}

// The second operand gives half the size along each axis. The w of the first is no size here; it
// just turns the test on when above 0.001.
const char* InsideBox(VpCall& c) {
    if (!pixel_only(c)) return "";
    std::string text = args(c), a, b;
    if (text.empty() || !split2(text, &a, &b)) return fail(c);
    char co[64], ho[64];
    put(co, operand(c, a, c.W[2], true));
    put(ho, operand(c, b, c.W[3], true));
    int t = temp(c);
    if (t < 0) return "";
    emit2(c, "if (%s.w>0.001)", co);
    emit2(c, "{");
    emit(c, "r%d.xyz = %s.xyz - %s.xyz", t, co, c.dest);
    emit(c, "if ((abs(r%d.x)<%s.x)&&(abs(r%d.y)<%s.y)&&(abs(r%d.z)<%s.z)) %s;", t, ho, t, ho, t, ho,
         c.vp->discard_text);
    emit2(c, "}");
    return c.dest;
}

const char* Lighting(VpCall& c) {
    CVertexProgram* vp = c.vp;
    std::string text = args(c), p[4];
    if (text.empty() || pieces(text, p, 4) != 4) return call_fail(c);
    char o[4][64];
    for (int i = 0; i < 4; i++) put(o[i], vp->var(p[i].c_str(), 0));
    int unused = temp(c), t = temp(c), u = temp(c);
    if (unused < 0 || t < 0 || u < 0) return "";
    const char *P = o[0], *N = o[1], *L = o[2], *K = o[3];
    // The difference points from the light to the surface, so its dot product with N is negative
    // when the light is on the side N points to. That is why the sign is flipped before clamping,
    // and surfaces turned away get 0.
    emit(c, "r%d.xyz = %s.xyz - %s.xyz", t, P, L);
    emit(c, "r%d.w = length(r%d.xyz)", u, t);
    emit(c, "r%d.y = dot(r%d.xyz,%s.xyz)", u, t, N);
    emit(c, "r%d.y = clamp(-r%d.y,0.0,1.0)", u, u);
    emit(c, "r%d.x = %s.w/r%d.w", u, L, u);
    // Clearing first gives the destination a defined value when the test below fails. The alpha
    // stays 0 in both cases, since the assignment in the branch writes rgb alone.
    emit(c, "%s = vec4(0.0,0.0,0.0,0.0)", c.dest);
    emit2(c, "if (r%d.x<%s.w)", u, K);
    emit2(c, "{");
    emit(c, "%s.rgb=%s.rgb*r%d.x*r%d.y", c.dest, K, u, u);
    emit2(c, "}");
    return c.dest;
}

const char* Polynomial(VpCall& c) {
    std::string text = args(c), p[5];
    if (text.empty() || pieces(text, p, 5) != 5) return call_fail(c);
    char x[64];
    put(x, c.vp->var(p[0].c_str(), 0));
    // The polynomial acts on a colour: three components at least.
    if (numb(x) || c.vp->numberswz(x) < 3) return fail(c);
    // The four formats cover the cases of a selection present or missing on each side; where one
    // is missing, .rgb is added so that three components are passed and stored.
    bool dd = has_dot(c.dest), xd = has_dot(x);
    const char* format = dd ? (xd ? "%s = libpolynomial(%s,vec4(%s,%s,%s,%s))" : "%s = libpolynomial(%s.rgb,vec4(%s,%s,%s,%s))")
                            : (xd ? "%s.rgb = libpolynomial(%s,vec4(%s,%s,%s,%s))"
                                  : "%s.rgb = libpolynomial(%s.rgb,vec4(%s,%s,%s,%s))");
    // The coefficients are pasted in as written, without going through var, so they must already
    // be valid in the emitted text.
    emit(c, format, c.dest, x, p[1].c_str(), p[2].c_str(), p[3].c_str(), p[4].c_str());
    return c.dest;
}

// The numbers count the leading name piece along with the operands that follow it.
const char* ShadowMappingSimple(VpCall& c) { return shadow(c, "libcalcsimpleshadow", 3); }
const char* ShadowMappingSoft(VpCall& c) { return shadow(c, "libcalcshadowsoft", 3); }
const char* ShadowMappingSoftExtended(VpCall& c) { return shadow(c, "libcalcshadowsoftX", 4); }
const char* ShadowMappingBilinear(VpCall& c) { return shadow(c, "libshadowbilinear", 4); }

const char* TextureSpaceSimple(VpCall& c) {
    std::string p[8];
    char o[8][64];
    // library_args must run first, as it fills o[2]. The second operand is passed whole, so one
    // with a selection is refused.
    if (!library_args(c, 3, p, o) || has_dot(o[2])) return call_fail(c);
    bool dd = has_dot(c.dest), pd = has_dot(o[1]);
    // A position without a selection gets .xyz, and a destination without a mask gets .rgb, so
    // three components travel each way.
    const char* format = dd ? (pd ? "%s = libsimplemouss%s(%s,%s)" : "%s = libsimplemouss%s(%s.xyz,%s)")
                            : (pd ? "%s.rgb = libsimplemouss%s(%s,%s)" : "%s.rgb = libsimplemouss%s(%s.xyz,%s)");
    emit(c, format, c.dest, p[0].c_str(), o[1], o[2]);
    return c.dest;
}

const char* TextureSpace(VpCall& c) {
    std::string p[8];
    char o[8][64];
    // Operands 2 and 4 must select exactly two components, while operand 3 must have no selection.
    // The checks rely on short-circuit order, because o is filled by the first call.
    if (!library_args(c, 5, p, o) || has_dot(o[3]) || !two_letters(o[2]) || !two_letters(o[4])) return call_fail(c);
    bool dd = has_dot(c.dest), pd = has_dot(o[1]);
    const char* format = dd ? (pd ? "%s = libmouss%s(%s,%s,%s,%s)" : "%s = libmouss%s(%s.xyz,%s,%s,%s)")
                            : (pd ? "%s.rgb = libmouss%s(%s,%s,%s,%s)" : "%s.rgb = libmouss%s(%s.xyz,%s,%s,%s)");
    emit(c, format, c.dest, p[0].c_str(), o[1], o[2], o[3], o[4]);
    return c.dest;
}

}  // namespace vpb
