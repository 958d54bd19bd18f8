// Interpolation of two vertex streams and impostor reads; clamping and value packing.
#include <cstring>
#include <string>

#include "core/str.h"
#include "shader/builtins.h"

using namespace vpt;

namespace {

// The arguments of an interpolation member, each resolved by var, with its temporary T.
bool interp_args(VpCall& c, int count, char (*o)[64], char* t) {
    // Five pieces is the limit here, matching the o[5] arrays of the callers. A missing register
    // is reported as false too, so callers answer it with call_fail, unlike the packing members,
    // which return "".
    std::string text = args(c), p[5];
    if (text.empty() || pieces(text, p, 5) != count) return false;
    int n = temp(c);
    if (n < 0) return false;
    snprintf(t, 16, "r%d", n);
    for (int i = 0; i < count; i++) put(o[i], c.vp->var(p[i].c_str(), 0));
    return true;
}

// The x of an operand: the operand itself when it has a ".", else with ".x".
// The first component of an operand.
std::string x_of(const char* o) {
    // Numbers are returned untouched, since a component cannot be selected from them.
    if (numb(o)) return o;
    std::string s = swizzle_of(o);
    // A suffix starting with v is not taken as a component selection, so it gets .x appended.
    // Otherwise the selection is cut to its first letter: "r1.zw" becomes "r1.z".
    if (s.empty() || s[0] == 'v') return std::string(o) + ".x";
    return std::string(o, strlen(o) - s.size()) + s[0];
}

// The one argument of a packing member.
const char* packed(VpCall& c, char* o) { return put(o, operand(c, args(c), c.W[2], true)); }

// Splits v into a fine part in the first channel and a coarse part, in steps of 1/255, in the
// second. For v = 0.5, 255*v is 127.5, so the channels hold 0.5 and 127/255. The decoders reverse
// it as (255*second + first)/255, here 127.5/255 = 0.5.
void encode16(VpCall& c, const char* d, char first, char second, const char* v) {
    emit(c, "%s.%c = fract( 255.0 * %s )", d, first, v);
    emit(c, "%s.%c = floor( 255.0 * %s) / 255.0", d, second, v);
}

// A fresh temporary's x for the signed encoders; false when none is free.
bool signed_half(VpCall& c, const char* o, char* t) {
    int n = temp(c);
    if (n < 0) return false;
    snprintf(t, 16, "r%d.x", n);
    emit(c, "%s =  0.5 * (1.0 + %s)", t, x_of(o).c_str());
    return true;
}

// Both strings are formats whose %s is the value, and callers prepend the assignment. The second
// reverses the first, so their factors must stay in step.
const char* const RGB32 = "fract(%s * vec4(256.0*256.0*256.0, 256.0*256.0, 256.0, 1.0))";
const char* const RGB32_DOT = "dot(%s , vec4(1.0/(256.0*256.0*256.0), 1.0/(256.0*256.0), 1.0/256.0, 1.0))";

void encode32(VpCall& c, const char* v) {
    std::string line = std::string("%s = ") + RGB32;
    emit(c, line.c_str(), c.dest, v);
    // Takes out of each channel the part that the next finer one already holds. For 0.5 + 0.5/256,
    // fract leaves z = 0.5 and w = 0.501953125; subtracting z/256 brings w back to 0.5. RGB32_DOT
    // then adds the pieces up to the original value. An input of exactly 1.0 encodes as 0, because
    // fract drops whole numbers.
    emit(c, "%s.yzw -= %s.xyz * vec3(1.0/256.0, 1.0/256.0, 1.0/256.0)", c.dest, c.dest);
}

// The two channel letters of a channel form ("Value16ToRGB.zw(v)": z and w); false unless two
// component letters stand between the "." and the "(".
bool channels(const VpCall& c, char* first, char* second) {
    // Looks between the first dot and the next parenthesis of the right-hand side. The letters are
    // checked one at a time, so a mix such as "xg" is accepted.
    size_t dot = c.rhs.find('.');
    std::string s = c.rhs.substr(dot + 1);
    s = s.substr(0, s.find('('));
    if (s.size() != 2 || !strchr("xyzwrgba", s[0]) || !strchr("xyzwrgba", s[1])) return false;
    *first = s[0];
    *second = s[1];
    return true;
}

}  // namespace

namespace vpb {

// Weights two vectors separately, a by cc and b by d, and adds them, so the weights need not sum
// to 1. M is written with an index after it, so it has to name something with at least three rows.
const char* normal_interpolation(VpCall& c) {
    char o[5][64], t[16];
    if (!interp_args(c, 5, o, t)) return call_fail(c);
    const char *a = o[0], *b = o[1], *cc = o[2], *d = o[3], *M = o[4];
    emit(c, "%s.xyz = %s.xyz * %s.xyz", t, a, cc);
    emit(c, "%s.xyz = %s.xyz * %s.xyz + %s.xyz", t, b, d, t);
    // Three row products turn the vector without any translation, and w = 0 marks the result as a
    // direction.
    emit(c, "%s.x = dot( %s[0].xyz , %s.xyz )", c.dest, M, t);
    emit(c, "%s.y = dot( %s[1].xyz , %s.xyz )", c.dest, M, t);
    emit(c, "%s.z = dot( %s[2].xyz , %s.xyz )", c.dest, M, t);
    emit(c, "%s.w = 0.0", c.dest);
    return c.dest;
}

// Forms the same weighted sum as normal_interpolation, but for a position.
const char* interpolation(VpCall& c) {
    char o[5][64], t[16];
    if (!interp_args(c, 5, o, t)) return call_fail(c);
    emit(c, "%s.xyz = %s.xyz * %s.xyz", t, o[0], o[2]);
    emit(c, "%s.xyz = %s.xyz * %s.xyz + %s.xyz", t, o[1], o[3], t);
    // With w at 1 the fourth column of the matrix takes part in the product, so a translation is
    // applied. The temporary must be complete before the multiplication.
    emit(c, "%s.w = 1.0", t);
    emit(c, "%s = %s * %s", c.dest, o[4], t);
    return c.dest;
}

// Computes first + (second - first) * factor, so factor 0 gives the first vector and 1 the second;
// 2 and 6 with 0.25 give 3. The factor is read as .xyz, one per component. No matrix is involved.
const char* normal_interpolate_base(VpCall& c) {
    char o[5][64], t[16];
    if (!interp_args(c, 3, o, t)) return call_fail(c);
    emit(c, "%s.xyz = %s.xyz - %s.xyz", t, o[1], o[0]);
    emit(c, "%s.xyz = %s.xyz * %s.xyz + %s.xyz", c.dest, t, o[2], o[0]);
    emit(c, "%s.w = 0.0", c.dest);
    return c.dest;
}

// Blends as normal_interpolate_base does, but in the temporary, because the matrix product needs
// the finished vector with w = 0.
const char* normal_interpolate(VpCall& c) {
    char o[5][64], t[16];
    if (!interp_args(c, 4, o, t)) return call_fail(c);
    emit(c, "%s.xyz = %s.xyz - %s.xyz", t, o[1], o[0]);
    emit(c, "%s.xyz = %s.xyz * %s.xyz + %s.xyz", t, t, o[2], o[0]);
    emit(c, "%s.w = 0.0", t);
    emit(c, "%s = %s * %s", c.dest, o[3], t);
    return c.dest;
}

// The position form of normal_interpolate_base: the blend is the same, and w is set to 1 instead
// of 0.
const char* interpolate_base(VpCall& c) {
    char o[5][64], t[16];
    if (!interp_args(c, 3, o, t)) return call_fail(c);
    emit(c, "%s.xyz = %s.xyz - %s.xyz", t, o[1], o[0]);
    emit(c, "%s.xyz = %s.xyz * %s.xyz + %s.xyz", c.dest, o[2], t, o[0]);
    emit(c, "%s.w = 1.0", c.dest);
    return c.dest;
}

// Blends as interpolate_base does and then applies the matrix in the fourth argument, with w = 1
// letting its translation take effect.
const char* interpolate(VpCall& c) {
    char o[5][64], t[16];
    if (!interp_args(c, 4, o, t)) return call_fail(c);
    emit(c, "%s.xyz = %s.xyz - %s.xyz", t, o[1], o[0]);
    emit(c, "%s.xyz = %s.xyz * %s.xyz + %s.xyz", t, o[2], t, o[0]);
    emit(c, "%s.w = 1.0", t);
    emit(c, "%s = %s * %s", c.dest, o[3], t);
    return c.dest;
}

// Takes no arguments: the position is gathered from fixed inputs, xy from iTexture1 and z from
// iTexture2.x. The radius read by getImpostorRadius lies beside it in iTexture2.y.
const char* getImpostorPosition(VpCall& c) {
    char p[64], z[64];
    put(p, c.vp->var("iTexture1.xy", 0));
    put(z, c.vp->var("iTexture2.x", 0));
    emit(c, "%s.xy = %s", c.dest, p);
    emit(c, "%s.z = %s", c.dest, z);
    emit(c, "%s.w = 1.0", c.dest);
    return c.dest;
}

const char* getImpostorRadius(VpCall& c) {
    char r[64];
    put(r, c.vp->var("iTexture2.y", 0));
    // The line below assigns a whole vec4, so a destination with a mask is refused.
    if (has_dot(c.dest)) return fail(c);
    emit(c, "%s = vec4(%s,0.0,0.0,0.0)", c.dest, r);
    return c.dest;
}

// --- clamping and packing ---------------------------------------------------------------------------

const char* clamp_(VpCall& c) {
    std::string text = args(c), a, rest, b, d;
    if (text.empty() || !split2(text, &a, &rest)) return fail(c);
    if (!split2(rest, &b, &d)) b = d = rest;
    char o1[64], o2[64], o3[64];
    put(o1, operand(c, a, c.W[2], true));
    put(o2, operand(c, b, c.W[3], true));
    put(o3, operand(c, d, c.W[0], true));
    char* ops[3] = {o1, o2, o3};
    // The bounds may stay single floats.
    int n = same_width(c, ops, 1);
    // The shader's clamp takes bounds that are single floats or as wide as the value, so numbers
    // and one-component bounds stay as they are and others are fitted to n.
    for (char* o : {o2, o3})
        if (!numb(o) && c.vp->numberswz(o) != 1) put(o, fit(c.vp, o, n));
    c.vp->outputfield1(c.W[4], c.dest, o1);
    // The name prepared by outputfield1 is used when it carries a selection; otherwise into
    // supplies a destination of width n.
    const char* out = has_dot(c.W[4]) ? c.W[4] : into(c, n);
    emit(c, "%s = clamp( %s , %s , %s )", out, o1, o2, o3);
    return out;
}

// Works in place and reads no argument, so the destination must already hold the value. Results
// stay strictly between 0 and 1.
const char* borderize(VpCall& c) {
    emit(c, "%s = clamp( %s , 0.0001, 0.9999 )", c.dest, c.dest);
    return c.dest;
}

const char* sat(VpCall& c) {
    char o[64];
    packed(c, o);
    c.vp->outputfield1(c.W[4], c.dest, o);
    emit(c, "%s = clamp( %s, 0.0, 1.0 )", c.W[4], o);
    return c.W[4];
}

const char* RGBToIntensity(VpCall& c) {
    char o[64];
    // The operand is not narrowed to the destination, because r, g and b are selected from it
    // below.
    put(o, operand(c, args(c), c.W[2], false));
    // The weights add up to 1, so white stays 1; (1, 0.5, 0) gives 0.6. Without a mask the result
    // goes to x alone.
    if (has_dot(c.dest)) emit(c, "%s = 0.3 * %s.r + 0.6 * %s.g + 0.1 * %s.b", c.dest, o, o, o);
    else emit(c, "%s.x = 0.3 * %s.r + 0.6 * %s.g + 0.1 * %s.b", c.dest, o, o, o);
    return c.dest;
}

// An input of 0 becomes 0.5 and is stored as x = 0.5, y = 127/255. RGBToSignedValue16 turns that
// pair back into 0.
const char* SignedValue16ToRGB(VpCall& c) {
    char o[64], t[16];
    packed(c, o);
    if (!signed_half(c, o, t)) return "";
    encode16(c, c.dest, 'x', 'y', t);
    emit(c, "%s.zw = vec2(0.0,0.0)", c.dest);
    return c.dest;
}

const char* RGBToSignedValue16(VpCall& c) {
    char o[64];
    packed(c, o);
    // Green carries the coarse part and red the fine one, as encode16 leaves them. The next line
    // undoes the halving, and the last copies x to the other components.
    emit(c, "%s.x = (255.0 * %s.g + %s.r)/255.0", c.dest, o, o);
    emit(c, "%s.x = 2.0 * %s.x - 1.0", c.dest, c.dest);
    emit(c, "%s = %s.xxxx", c.dest, c.dest);
    return c.dest;
}

// Decodes two signed values from one colour: r and g give x, b and a give y. It matches the layout
// written by TwoValue16ToRGB.
const char* RGBToTwoValue16(VpCall& c) {
    char o[64];
    packed(c, o);
    emit(c, "%s.x = (255.0 * %s.g + %s.r)/255.0", c.dest, o, o);
    emit(c, "%s.x = 2.0 * %s.x - 1.0", c.dest, c.dest);
    emit(c, "%s.y = (255.0 * %s.a + %s.b)/255.0", c.dest, o, o);
    emit(c, "%s.y = 2.0 * %s.y - 1.0", c.dest, c.dest);
    emit(c, "%s.zw = vec2(0.0,0.0)", c.dest);
    return c.dest;
}

static bool two_values(VpCall& c, char* o1, char* o2) {
    std::string text = args(c), a, b;
    if (text.empty() || !split2(text, &a, &b)) return false;
    put(o1, operand(c, a, c.W[2], true));
    put(o2, operand(c, b, c.W[3], true));
    return true;
}

const char* TwoValue16ToRGB(VpCall& c) {
    char o1[64], o2[64];
    if (!two_values(c, o1, o2)) return fail(c);
    const char* d = c.dest;
    // Each value is first parked whole, in x and w. The coarse part must be taken out of x before
    // x is replaced by its fraction, and z must be read from w before w is rounded down.
    emit(c, "%s.x = 0.5 + 0.5 * (%s)", d, o1);
    emit(c, "%s.w = 0.5 + 0.5 * (%s)", d, o2);
    emit(c, "%s.y = floor( 255.0 * %s.x ) / 255.0", d, d);
    emit(c, "%s.x = fract( 255.0 * %s.x )", d, d);
    emit(c, "%s.z = fract( 255.0 * %s.w )", d, d);
    emit(c, "%s.w = floor( 255.0 * %s.w ) / 255.0", d, d);
    return c.dest;
}

// Stores the first value whole in x and splits the second over y (fine) and z (coarse). Component
// w is a scratch place for the second value until it is set to 1.
const char* halfValue16ToRGB(VpCall& c) {
    char o1[64], o2[64];
    if (!two_values(c, o1, o2)) return fail(c);
    const char* d = c.dest;
    emit(c, "%s.x = 0.5 + 0.5 * (%s)", d, o1);
    emit(c, "%s.w = 0.5 + 0.5 * (%s)", d, o2);
    emit(c, "%s.y = fract( 255.0 * %s.w )", d, d);
    emit(c, "%s.z = floor( 255.0 * %s.w ) / 255.0", d, d);
    emit(c, "%s.w = 1.0", d);
    return c.dest;
}

const char* Value16ToRGB_channels(VpCall& c) {
    char first, second;
    if (!channels(c, &first, &second)) return fail(c);
    char o[64];
    packed(c, o);
    // The first letter receives the fine part and the second the coarse one; the other two
    // components keep what they had.
    encode16(c, c.dest, first, second, x_of(o).c_str());
    return c.dest;
}

// The fixed form of the encoder: fine part in x, coarse part in y, and zw cleared.
const char* Value16ToRGB(VpCall& c) {
    char o[64];
    packed(c, o);
    encode16(c, c.dest, 'x', 'y', x_of(o).c_str());
    emit(c, "%s.zw = vec2(0.0,0.0)", c.dest);
    return c.dest;
}

const char* RGBToValue16_channels(VpCall& c) {
    char first, second;
    if (!channels(c, &first, &second)) return fail(c);
    char o[64];
    packed(c, o);
    // Reads the letters in the encoder's order, so ".zw" takes the coarse part from w and the fine
    // part from z.
    emit(c, "%s.x = (255.0 * %s.%c + %s.%c)/255.0", c.dest, o, second, o, first);
    emit(c, "%s = %s.xxxx", c.dest, c.dest);
    return c.dest;
}

const char* RGBToValue16(VpCall& c) {
    char o[64];
    packed(c, o);
    emit(c, "%s.x = (255.0 * %s.g + %s.r)/255.0", c.dest, o, o);
    emit(c, "%s = %s.xxxx", c.dest, c.dest);
    return c.dest;
}

// Halves the signed value into 0..1 and spreads that over four channels; RGBToSignedValue reverses
// both steps.
const char* SignedValueToRGB(VpCall& c) {
    char o[64], t[16];
    packed(c, o);
    if (!signed_half(c, o, t)) return "";
    encode32(c, t);
    return c.dest;
}

const char* RGBToSignedValue(VpCall& c) {
    char o[64];
    packed(c, o);
    if (c.vp->numberswz(o) != 4) return fail(c);  // the four bytes of a colour
    std::string line = std::string("%s.x = ") + RGB32_DOT;
    emit(c, line.c_str(), c.dest, o);
    // Undoes the mapping of signed_half after the four channels have been summed: 0.25 becomes
    // -0.5.
    emit(c, "%s.x = 2.0 * %s.x - 1.0", c.dest, c.dest);
    emit(c, "%s = %s.xxxx", c.dest, c.dest);
    return c.dest;
}

const char* ValueToRGB(VpCall& c) {
    char o[64];
    packed(c, o);
    encode32(c, x_of(o).c_str());
    return c.dest;
}

// The counterpart of ValueToRGB: sums the four weighted channels and copies the sum to the whole
// destination.
const char* RGBToValue(VpCall& c) {
    char o[64];
    packed(c, o);
    if (c.vp->numberswz(o) != 4) return fail(c);  // the four bytes of a colour
    std::string line = std::string("%s.x = ") + RGB32_DOT;
    emit(c, line.c_str(), c.dest, o);
    emit(c, "%s = %s.xxxx", c.dest, c.dest);
    return c.dest;
}

// Maps -1..1 to 0..1 in reverse: -1 becomes 1, 0 becomes 0.5 and 1 becomes 0. A number counts as
// one component wide.
const char* ConvertClipZ(VpCall& c) {
    char o[64];
    packed(c, o);
    const char* d = into(c, numb(o) ? 1 : c.vp->numberswz(o));
    emit(c, "%s = 0.5 - (0.5 * %s)", d, o);
    return d;
}

}  // namespace vpb
