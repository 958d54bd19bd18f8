// Statement translation core: operators, macro and user-function calls, the chain of built-in
// names, and the plain-operand fallback. GLSL lines.
#include "shader/translate.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/str.h"
#include "shader/builtins.h"

// ---------------------------------------------------------------------------------------------
// Shared helpers

namespace vpt {

// Copies text into a work string, which must have room for 64 bytes. Longer text is cut to 63
// characters and vp_ring_fault is set, so the cut does not pass unnoticed. The slot is returned
// for use inside expressions.
char* put(char* slot, const std::string& text) {
    size_t n = text.size();
    if (n > 63) {
        vp_ring_fault = 1;
        n = 63;
    }
    memcpy(slot, text.data(), n);
    slot[n] = 0;
    return slot;
}

// Index of a component letter (x y z w, r g b a), or -1.
static int component(char ch) {
    // strchr also finds the terminating zero, hence the test of ch on the next line. Both letter
    // sets share the indices: g stands at 5 and gives 1, like y.
    const char* p = strchr("xyzwrgba", ch);
    return ch && p ? (int)(p - "xyzwrgba") % 4 : -1;
}

// Whether every selection of a line reads components its operand has: a selection of a
// selection stays within the first one's letters, and a one-component name (a declared scalar, a
// one-component parameter) takes none. A line that breaks this is no program text.
static bool selections_valid(CVertexProgram* vp, const char* line) {
    for (const char* p = line; *p; p++) {
        // A letter must follow the dot, so the decimal point in 2.0 is not taken for a selection.
        if (*p != '.' || !isalpha((unsigned char)p[1])) continue;
        // The letters of this selection; a selection is all component letters.
        const char* s = p + 1;
        size_t n = 0;
        while (isalnum((unsigned char)s[n]) || s[n] == '_') n++;
        // A suffix with other letters or more than four of them is not a selection, and is passed
        // over without judgement.
        bool letters_only = n >= 1 && n <= 4;
        for (size_t i = 0; i < n && letters_only; i++) letters_only = component(s[i]) >= 0;
        if (!letters_only) continue;
        // What it selects from: another selection, or a name.
        const char* q = p;
        while (q > line && (isalnum((unsigned char)q[-1]) || q[-1] == '_')) q--;
        // No name stands directly before the dot, as in PALETTE[2].x, where it follows a bracket;
        // such an operand is not checked.
        if (q == p) continue;
        std::string before(q, p);
        // A selection of a selection: in a.xy.z the letter z has index 2, but only two components
        // remain, so the line is refused, while a.xy.y passes.
        if (q > line && q[-1] == '.') {
            bool prev_letters = before.size() <= 4;
            for (char ch : before) prev_letters = prev_letters && component(ch) >= 0;
            if (!prev_letters) continue;
            for (size_t i = 0; i < n; i++)
                if (component(s[i]) >= (int)before.size()) return false;
        } else if (!isdigit((unsigned char)before[0]) && vp->numberswz(before.c_str()) == 1) {
            return false;
        }
    }
    return true;
}

static void emit_with(VpCall& c, bool plain, const char* format, va_list ap) {
    // Formats and checks the line before it reaches the instruction list. A line that is too long
    // or breaks the selection rule adds nothing and reports the statement being translated.
    char line[1024];
    vsnprintf(line, sizeof(line), format, ap);
    CVertexProgram* vp = c.vp;
    if (strlen(line) > VP_LINE_MAX || !selections_valid(vp, line)) {
        vp->fail_syntax(c.rhs.c_str());
        return;
    }
    vp_copy(vp->line_buffer.str, sizeof(vp->line_buffer.str), line);
    if (plain) vp->AddInst2(c.list, vp->line_buffer.str);
    else vp->AddInst(c.list, vp->line_buffer.str);
}

void emit(VpCall& c, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    emit_with(c, false, format, ap);
    va_end(ap);
}

// Same checks as emit(), but the line is added through AddInst2 instead of AddInst.
void emit2(VpCall& c, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    emit_with(c, true, format, ap);
    va_end(ap);
}

// Text between the first parenthesis and the one that closes it: shade(pa*pb,pc.x) gives
// pa*pb,pc.x. Without a parenthesis, or with one that never closes, the result is empty.
std::string args(const VpCall& c) {
    size_t open = c.rhs.find('(');
    if (open == std::string::npos) return "";
    int depth = 0;
    for (size_t i = open; i < c.rhs.size(); i++) {
        if (c.rhs[i] == '(') depth++;
        else if (c.rhs[i] == ')' && --depth == 0) return c.rhs.substr(open + 1, i - open - 1);
    }
    return "";
}

// Splits at the first comma outside parentheses, so f(a,b),c,d gives f(a,b) and c,d. Without such
// a comma it returns false and leaves both outputs untouched.
bool split2(const std::string& text, std::string* a, std::string* b) {
    int depth = 0;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '(') depth++;
        else if (text[i] == ')') depth--;
        else if (text[i] == ',' && depth == 0) {
            *a = text.substr(0, i);
            *b = text.substr(i + 1);
            return true;
        }
    }
    return false;
}

// Cuts a list at its outer commas and returns the number of pieces. Empty text gives 0, and more
// than max pieces gives -1 with the first max already stored. An empty piece in the middle counts:
// a,,b has three.
int pieces(const std::string& text, std::string* out, int max) {
    if (text.empty()) return 0;
    int n = 0, depth = 0;
    size_t start = 0;
    // The index runs one past the end so that the end of the text closes the last piece like a
    // comma would, whatever the depth.
    for (size_t i = 0; i <= text.size(); i++) {
        char ch = i < text.size() ? text[i] : 0;
        if (ch == '(') depth++;
        else if (ch == ')') depth--;
        if (ch == 0 || (ch == ',' && depth <= 0)) {
            if (ch == 0 && i == start) break;  // a final comma adds no empty piece
            if (n >= max) return -1;
            out[n++] = text.substr(start, i - start);
            start = i + 1;
        }
    }
    return n;
}

// A negative result has already been reported as a syntax error, so callers just return the empty
// text.
int temp(VpCall& c) {
    int n = c.vp->new_temp_register();
    if (n < 0) c.vp->fail_syntax(c.rhs.c_str());  // all 32 registers are held
    return n;
}

// Gives the name to use for an argument. A simple one is resolved without taking a register; a
// compound one is translated into a new temporary, with its lines added ahead of the caller's own.
// Use the returned name and not the slot, because compile() may answer with another one.
const char* operand(VpCall& c, const std::string& arg, char* slot, bool narrowed) {
    CVertexProgram* vp = c.vp;
    if (str_simple(arg.c_str())) return vp->var(arg.c_str(), 0);
    int t = temp(c);
    if (t < 0) return "";
    put(slot, "r" + std::to_string(t));
    // Lets the temporary follow the destination's selection, for operations that work component by
    // component.
    if (narrowed) vp->resfield(c.dest, slot);
    return vp->compile(arg.c_str(), slot, c.list);
}

// The empty text means an error was reported. It differs from a null pointer, which makes
// compile() go on to the next row of the chain.
const char* fail(VpCall& c) {
    c.vp->fail_syntax(c.rhs.c_str());
    return "";
}

const char* fail_text(VpCall& c, const char* text) {
    c.vp->fail_syntax(text);
    return "";
}

// Keeps the first failing statement: once error_statement holds text, later failures only set the
// flags.
const char* call_fail(VpCall& c) {
    CVertexProgram* vp = c.vp;
    vp->call_error = 1;
    vp->syntax_error = 1;
    if (!vp->error_statement[0]) {
        if (c.rhs.size() >= sizeof(vp->error_statement)) {
            // A statement longer than the record is kept with its end marked.
            std::string cut = c.rhs.substr(0, sizeof(vp->error_statement) - 4) + "...";
            vp_copy(vp->error_statement, sizeof(vp->error_statement), cut.c_str());
        } else {
            vp_copy(vp->error_statement, sizeof(vp->error_statement), c.rhs.c_str());
        }
    }
    return "";
}

bool has_dot(const char* s) { return str_last_char(s, '.') >= 0; }

// Text after the last dot. It does not tell numbers apart, so 2.0 gives 0 as its suffix.
std::string swizzle_of(const char* s) {
    int dot = str_last_char(s, '.');
    return dot < 0 ? "" : std::string(s + dot + 1);
}

// Number of selected components, or 0 without a suffix or when the suffix begins with v. A literal
// such as 2.0 counts as 1, which is why additive() and product() test numb() first.
int letters(const char* s) {
    std::string w = swizzle_of(s);
    if (w.empty() || w[0] == 'v') return 0;
    return (int)w.size();
}

// Brings an operand to n components. For n = 3 a scalar s becomes vec3(s) and a whole vector a
// becomes a.xyz; for n = 2 the operand a.xyz becomes a.xy.
std::string fit(CVertexProgram* vp, const std::string& op, int n) {
    int k = vp->numberswz(op.c_str());
    if (k == n || n < 1 || n > 4) return op;
    if (k == 1) return n == 1 ? op : "vec" + std::to_string(n) + "(" + op + ")";
    if (k < n) return op;  // fewer components than asked: the size checks report it
    // The suffix spells out all k components, so dropping its last k - n letters is enough; a
    // second suffix is not needed.
    if (letters(op.c_str()) == k) return op.substr(0, op.size() - (k - n));
    return op + "." + std::string("xyzw", n);
}

// Repeats a scalar over the destination's components, as vec3(s) for r0.xyz; a one-component
// destination takes it bare.
std::string spread(CVertexProgram* vp, const char* dest, const std::string& scalar) {
    int n = vp->numberswz(dest);
    return n > 1 ? "vec" + std::to_string(n) + "(" + scalar + ")" : scalar;
}

// Brings the operands to one width and returns it. Bit i of keep leaves operand i alone. The
// others are rewritten in place, so they must be 64-byte slots.
int same_width(VpCall& c, char** ops, int count, unsigned keep) {
    CVertexProgram* vp = c.vp;
    int n = 0;
    for (int i = 0; i < count; i++) {
        if (keep & (1u << i)) continue;
        int w = numb(ops[i]) ? 1 : vp->numberswz(ops[i]);
        // The narrowest vector decides and scalars do not count: a.xyz, b.xy and s give width 2
        // and become a.xy, b.xy and vec2(s). With scalars alone nothing changes and the width is
        // 1.
        if (w >= 2 && (n == 0 || w < n)) n = w;
    }
    if (n == 0) return 1;
    for (int i = 0; i < count; i++)
        if (!(keep & (1u << i))) put(ops[i], fit(vp, ops[i], n));
    return n;
}

// Destination for a result of the given width: r0 with width 3 becomes r0.xyz. A destination that
// has a selection already, or is not four components wide, is returned unchanged.
const char* into(VpCall& c, int width) {
    CVertexProgram* vp = c.vp;
    const char* d = c.dest;
    if (width < 1 || width > 3 || has_dot(d) || numb(d) || vp->numberswz(d) != 4) return d;
    static const char* const M[4] = {"", ".x", ".xy", ".xyz"};
    return vp_string((std::string(d) + M[width]).c_str());
}

// Units outside 0 to 15 give a null pointer instead of a read past the table, so the caller has to
// test for it.
const char* sampler_name(int n, bool vertex) {
    if (n < 0 || n > 15) return nullptr;
    return vertex ? RS.vertex_textures[n] : RS.textures[n];
}

}  // namespace vpt

using namespace vpt;

// ---------------------------------------------------------------------------------------------
// The chain of built-in names, in test order.

static const VpBuiltinRow CHAIN[] = {
    // type constructors
    {"vec2", vpb::vec2, 0}, {"vector2", vpb::vec2, 0}, {"vec3", vpb::vec3, 0}, {"vector3", vpb::vec3, 0},
    {"vec4", vpb::vec4, 0}, {"vector4", vpb::vec4, 0}, {"mat4", vpb::mat4, 0}, {"matrix", vpb::mat4, 0},
    {"matrix4", vpb::mat4, 0}, {"float", vpb::float_, 0},
    // sampling
    {"sampleVShalf.", vpb::sampleVShalf_swizzle, 13}, {"samplesecondaryVShalf16", vpb::samplesecondaryVShalf16, 0},
    {"sampleVShalf16", vpb::sampleVShalf16, 0}, {"samplehalf16", vpb::samplehalf16, 0},
    {"samplehalf.", vpb::samplehalf_swizzle, 11}, {"sample.", vpb::sample_swizzle, 7},
    {"sampleLOD", vpb::sampleLOD, 0}, {"samplebumpy", vpb::samplebumpy, 0}, {"samplebump", vpb::samplebump, 0},
    {"samplehalf", vpb::samplehalf, 0}, {"sampleVSOffsetClamp", vpb::sampleVSOffsetClamp, 0},
    {"sampleVSOffset", vpb::sampleVSOffset, 0}, {"sampleVShalf", vpb::sampleVShalf, 0},
    {"samplesecondaryVShalf", vpb::samplesecondaryVShalf, 0}, {"samplesecondaryVS", vpb::samplesecondaryVS, 0},
    {"sampleVS", vpb::sampleVS, 0}, {"samplesecondaryhalf16", vpb::samplesecondaryhalf16, 0},
    {"samplesecondaryhalf", vpb::samplesecondaryhalf, 0}, {"samplesecondary", vpb::samplesecondary, 0},
    {"samplebasedepth", vpb::samplebasedepth, 0}, {"sampledepth", vpb::sampledepth, 0},
    {"sample", vpb::sample, 0},
    // upscaling and gathers
    {"fsrEASU", vpb::fsrEASU, 0}, {"fsrRCAS", vpb::fsrRCAS, 0}, {"gatherRed", vpb::gather, 0},
    {"gatherGreen", vpb::gather, 0}, {"gatherBlue", vpb::gather, 0},
    // products
    {"mul_x2", vpb::mul_x2, 0}, {"reciprocal", vpb::rcp, 0}, {"rcp", vpb::rcp, 0}, {"mul_x4", vpb::mul_x4, 0},
    {"mul_sat", vpb::mul_sat, 0}, {"mul", vpb::mul, 0},
    // geometry and lighting
    {"InsideBall", vpb::InsideBall, 0}, {"InsideCube", vpb::InsideCube, 0}, {"InsideBox", vpb::InsideBox, 0},
    {"Lighting", vpb::Lighting, 0}, {"Polynomial", vpb::Polynomial, 0},
    // shadow mapping and texture space
    {"ShadowMappingSimple", vpb::ShadowMappingSimple, 0}, {"TextureSpaceSimple", vpb::TextureSpaceSimple, 0},
    {"TextureSpace", vpb::TextureSpace, 0}, {"ShadowMappingSoftExtended", vpb::ShadowMappingSoftExtended, 0},
    {"ShadowMappingSoft", vpb::ShadowMappingSoft, 0}, {"ShadowMappingBilinear", vpb::ShadowMappingBilinear, 0},
    // dot products, scaling, fall-off
    {"dot_sat", vpb::dot_sat, 0}, {"dotofbx2", vpb::dotbx2, 0}, {"dotbx2", vpb::dotbx2, 0}, {"dot4", vpb::dot4, 0},
    {"dot", vpb::dot, 0}, {"scale", vpb::scale, 0}, {"HalfScale", vpb::HalfScale, 0},
    {"HalfScaleNormalize", vpb::HalfScaleNorm, 0}, {"HalfScaleNorm", vpb::HalfScaleNorm, 0},
    {"FallOffRangeNorm", vpb::FallOffRangeNorm, 0}, {"FallOffRangeValue", vpb::FallOffRangeValue, 0},
    {"FallOffRange", vpb::FallOffRange, 0}, {"CompleteFallOffRangeValue", vpb::CompleteFallOffRangeValue, 0},
    {"CompleteFallOffRange", vpb::CompleteFallOffRange, 0},
    // copy, fraction, comparison, interpolation
    {"load", vpb::load, 0}, {"frc", vpb::frc, 0}, {"fractionnal", vpb::fract, 0}, {"frac", vpb::fract, 0},
    {"fract", vpb::fract, 0}, {"cmp", vpb::compare, 0}, {"compare", vpb::compare, 0},
    {"refract", vpb::refract, 0}, {"mix_sat", vpb::lerp_sat, 0}, {"lerp_sat", vpb::lerp_sat, 0},
    {"mix", vpb::lerp, 0}, {"lerp", vpb::lerp, 0}, {"smoothstep", vpb::smoothstep, 0}, {"coord", vpb::coord, 0},
    // length, bias, logarithm, exponential
    {"normalise", vpb::normalize, 0}, {"normalize", vpb::normalize, 0}, {"norme", vpb::norm, 0},
    {"norm", vpb::norm, 0}, {"normecarree", vpb::normecarree, 0}, {"inv", vpb::inv, 0}, {"lit", vpb::lit, 0},
    {"bx2", vpb::bx2, 0}, {"log2", vpb::log2_, 0}, {"log", vpb::log_, 0}, {"exp2", vpb::exp2_, 0},
    {"exp", vpb::exp_, 0},
    // arithmetic, second group
    {"abs", vpb::abs_, 0}, {"tgt", vpb::tgt, 0}, {"tangent", vpb::tgt, 0}, {"reflect", vpb::reflect, 0},
    {"mod", vpb::mod, 0}, {"iter", vpb::iter, 0}, {"floor", vpb::floor_, 0}, {"mirror", vpb::mirror, 0},
    {"trunc", vpb::trunc_, 0}, {"round", vpb::round_, 0}, {"degrees", vpb::degrees, 0},
    {"radians", vpb::radians, 0}, {"rsq", vpb::rsq, 0}, {"rsqrt", vpb::rsqrt, 0}, {"sqrt", vpb::sqrt_, 0},
    // trigonometry
    {"atan2", vpb::atan2_, 0}, {"atan", vpb::atan_, 0}, {"tanh", vpb::tanh_, 0}, {"tan", vpb::tan_, 0},
    {"asin", vpb::asin_, 0}, {"sinh", vpb::sinh_, 0}, {"sin", vpb::sin_, 0}, {"acos", vpb::acos_, 0},
    {"cosh", vpb::cosh_, 0}, {"cos", vpb::cos_, 0},
    // interpolation and impostors
    {"normal_interpolation", vpb::normal_interpolation, 0}, {"NormalInterpolation", vpb::normal_interpolation, 0},
    {"interpolation", vpb::interpolation, 0}, {"Interpolation", vpb::interpolation, 0},
    {"normal_interpolate_base", vpb::normal_interpolate_base, 0},
    {"NormalInterpolateBase", vpb::normal_interpolate_base, 0},
    {"normal_interpolate", vpb::normal_interpolate, 0}, {"NormalInterpolate", vpb::normal_interpolate, 0},
    {"interpolate_base", vpb::interpolate_base, 0}, {"InterpolateBase", vpb::interpolate_base, 0},
    {"interpolate", vpb::interpolate, 0}, {"Interpolate", vpb::interpolate, 0},
    {"getImpostorPosition", vpb::getImpostorPosition, 0}, {"getImpostorRadius", vpb::getImpostorRadius, 0},
    // clamping and value packing
    {"clamp", vpb::clamp_, 0}, {"borderize", vpb::borderize, 0}, {"sat", vpb::sat, 0}, {"saturate", vpb::sat, 0},
    {"RGBToIntensity", vpb::RGBToIntensity, 0}, {"SignedValue16ToRGB", vpb::SignedValue16ToRGB, 0},
    {"RGBToSignedValue16", vpb::RGBToSignedValue16, 0}, {"RGBToTwoValue16", vpb::RGBToTwoValue16, 0},
    {"TwoValue16ToRGB", vpb::TwoValue16ToRGB, 0}, {"halfValue16ToRGB", vpb::halfValue16ToRGB, 0},
    {"Value16ToRGB.", vpb::Value16ToRGB_channels, 13}, {"Value16ToRGB", vpb::Value16ToRGB, 0},
    {"RGBToValue16.", vpb::RGBToValue16_channels, 13}, {"RGBToValue16", vpb::RGBToValue16, 0},
    {"SignedValueToRGB", vpb::SignedValueToRGB, 0}, {"RGBToSignedValue", vpb::RGBToSignedValue, 0},
    {"ValueToRGB", vpb::ValueToRGB, 0}, {"RGBToValue", vpb::RGBToValue, 0}, {"ConvertClipZ", vpb::ConvertClipZ, 0},
    // quarter grids
    {"QuarterInterpolateSin", vpb::QuarterInterpolateSin, 0}, {"QuarterInterpolate", vpb::QuarterInterpolate, 0},
    {"Quarter", vpb::Quarter, 0},
    // tangent frame, shadow coordinates, displacement
    {"RelativeToNormal", vpb::RelativeToNormal, 0}, {"NormalReflection", vpb::NormalReflection, 0},
    {"ProcessShadowCoord", vpb::ProcessShadowCoord, 0}, {"EyePositionRelative", vpb::EyePositionRelative, 0},
    {"DisplacementOffset", vpb::DisplacementOffset, 0}, {"AddDisplacementOffset", vpb::AddDisplacementOffset, 0},
    // shadow maps, bounds, secondary targets
    {"CalculateShadowMappingIntegrate", vpb::CalculateShadowMappingIntegrate, 0},
    {"CalculateShadowMapping", vpb::CalculateShadowMapping, 0},
    {"BoundsViewIntegrate", vpb::BoundsViewIntegrate, 0}, {"BoundsViewAffect", vpb::BoundsViewAffect, 0},
    {"BoundsView", vpb::BoundsView, 0}, {"ScaleToSecondary", vpb::ScaleToSecondary, 0},
    {"SecondarySign", vpb::SecondarySign, 13}, {"DecalMappingSecondary", vpb::DecalMappingSecondary, 0},
    // comparisons and planes
    {"max", vpb::max_, 0}, {"equation", vpb::equation, 0}, {"plane", vpb::plane, 0}, {"min", vpb::min_, 0},
    {"pow", vpb::pow_, 0}, {"sge", vpb::sge, 0}, {"slt", vpb::slt, 0},
};

// Looks at the rows that match by leading characters. Their letters value must equal the length of
// the name, or the comparison could never succeed.
bool bare_builtin(const std::string& rhs) {
    for (const VpBuiltinRow& row : CHAIN)
        if (row.letters && rhs.compare(0, row.letters, row.name) == 0) return true;
    return false;
}

// The lengths 20 and 17 include the parenthesis, so a longer name with the same beginning does not
// match.
bool keeps_destination(const std::string& rhs) {
    return rhs.compare(0, 20, "BoundsViewIntegrate(") == 0 || rhs.compare(0, 17, "BoundsViewAffect(") == 0;
}

// ---------------------------------------------------------------------------------------------
// Operators

namespace {

// Counts totals, not order. That is enough for a split of well-formed text: a left part that
// starts at the beginning and closes what it opens ends outside brackets.
bool balanced(const std::string& s) {
    int p = 0, b = 0;
    for (char ch : s) {
        p += ch == '(' ? 1 : ch == ')' ? -1 : 0;
        b += ch == '[' ? 1 : ch == ']' ? -1 : 0;
    }
    return p == 0 && b == 0;
}

// An operator splits the text only outside brackets and with text on both sides. In a[i+1]*b the
// plus is refused because a[i leaves a bracket open; a leading minus is refused because nothing
// stands before it.
bool accepted(const std::string& rhs, size_t i, size_t right_start) {
    if (i == 0 || right_start >= rhs.size()) return false;
    return balanced(rhs.substr(0, i)) && balanced(rhs.substr(right_start));
}

// ".x", ".xy", ".xyz" for a swizzle of 1 to 3 letters; "" otherwise.
std::string mask_for(int n) {
    static const char* const M[4] = {"", ".x", ".xy", ".xyz"};
    return n >= 1 && n <= 3 ? M[n] : "";
}

// An unmasked destination with the mask of a value of `width` components (1 to 3); as it is
// for four.
std::string narrowed(CVertexProgram* vp, const std::string& dest, int width) {
    // A name that is not four components wide, such as a declared scalar, cannot take these masks
    // and stays as it is.
    if (width < 1 || width > 3 || has_dot(dest.c_str()) || numb(dest.c_str()) || vp->numberswz(dest.c_str()) != 4)
        return dest;
    return dest + mask_for(width);
}

// The temporary name carrying the destination's component count.
std::string sized_name(const char* dest, int t) {
    // Only the number of letters carries over, not which ones: a destination r0.yz with t = 5
    // gives r5.xy.
    return "r" + std::to_string(t) + mask_for(letters(dest));
}

}  // namespace

// The additive expression L op R (op '+' or '-').
static const char* additive(VpCall& c, const std::string& L, char op, const std::string& R) {
    // A simple right side needs one instruction. Otherwise the terms are added one at a time,
    // since the right side still holds the rest of the sum: for a-b+c it is b+c, and subtracting
    // that whole would change the sign of c.
    CVertexProgram* vp = c.vp;
    const char* dest = c.dest;
    // A compound term computed whole into its temporary (a spread product a.x*b.y) is read with
    // as many components as the other side of the sum has.
    auto narrow_term = [&](const char* o, const char* temp_name, int width) -> const char* {
        // Applies only when compile() answered with the bare temporary itself. With a.x*b.y in r1
        // and c.xyz on the other side, the term is read as r1.xyz.
        if (strcmp(o, temp_name) != 0 || has_dot(o) || width < 1 || width > 3) return o;
        return vp_string((std::string(o) + mask_for(width)).c_str());
    };
    if (str_simple(R.c_str())) {
        const char* op1;
        const char* op2 = nullptr;
        if (str_simple(L.c_str())) {
            op1 = vp->var(L.c_str(), 0);
        } else {
            int t = temp(c);
            if (t < 0) return "";
            put(c.W[2], sized_name(dest, t));
            op1 = vp->compile(L.c_str(), c.W[2], c.list);
            op2 = vp->var(R.c_str(), 0);
            // A literal on the other side has no width to follow, so 0 is passed and the term
            // stays as it is.
            op1 = narrow_term(op1, c.W[2], numb(op2) ? 0 : vp->numberswz(op2));
        }
        if (!op2) op2 = vp->var(R.c_str(), 0);
        // Operands of different width set modifier_error, but the line is still emitted.
        if (vp->numberswz(op1) != vp->numberswz(op2)) vp->modifier_error = 1;
        std::string out = dest;
        // The mask comes from the first operand with one to three selected letters, so a.xyz +
        // b.xyz goes to r0.xyz. A destination that has a mask, or is a declared scalar in scalar
        // mode, takes none.
        if (!has_dot(dest) && !(vp->scalar_context && vp->declared_scalar(dest))) {
            for (const char* o : {op1, op2}) {
                if (numb(o)) continue;
                int n = letters(o);
                if (n >= 1 && n <= 3) {
                    out += mask_for(n);
                    break;
                }
            }
        }
        put(c.W[4], out);
        emit(c, op == '+' ? "%s = %s + %s" : "%s = %s - %s", c.W[4], op1, op2);
        return c.W[4];
    }
    // Accumulated from left to right.
    int t = temp(c);
    if (t < 0) return "";
    put(c.W[2], sized_name(dest, t));
    std::string acc = dest;
    // The running sum gets its own register and the destination is written by the last line alone.
    // For x = a + x + b, starting with a copy of a into x would lose the old x before it is added.
    if (vp->destination_conflict) {
        int a = temp(c);
        if (a < 0) return "";
        acc = sized_name(dest, a);
    }
    // In scalar mode both the term register and the sum are held to their x component, unless the
    // name is a declared scalar that has no components to select.
    if (vp->scalar_context) {
        if (!has_dot(c.W[2]) && !vp->declared_scalar(c.W[2])) put(c.W[2], std::string(c.W[2]) + ".x");
        if (!has_dot(acc.c_str()) && !vp->declared_scalar(acc.c_str())) acc += ".x";
    }
    char accbuf[64];
    put(accbuf, acc);
    // Without a mask on the destination the sum takes the width of its first term.
    std::string total = dest;
    // Fixed before the first term can add a mask to accbuf; the test after the first term relies
    // on this to tell an added mask from one the destination brought along.
    const bool unmasked = !has_dot(accbuf) && !vp->declared_scalar(accbuf);
    if (str_simple(L.c_str())) {
        const char* v = vp->var(L.c_str(), 0);
        // A leading literal is one component, so the sum starts in the x component.
        if (numb(v) && !has_dot(accbuf)) put(accbuf, std::string(accbuf) + ".x");
        else if (unmasked) put(accbuf, narrowed(vp, accbuf, vp->numberswz(v)));
        emit(c, "%s = %s", accbuf, v);
    } else {
        const char* r = vp->compile(L.c_str(), accbuf, c.list);
        size_t n = strlen(accbuf);
        // compile() may have put a mask on the target by itself, r0 coming back as r0.xyz; that
        // name is adopted without a move. Testing for the dot keeps r1 from matching r10.
        if (unmasked && strncmp(r, accbuf, n) == 0 && r[n] == '.') put(accbuf, r);
        else if (strcmp(r, accbuf) != 0 && r[0]) {
            if (unmasked) put(accbuf, narrowed(vp, accbuf, vp->numberswz(r)));
            emit(c, "%s = %s", accbuf, r);
        }
    }
    // The first term narrowed the sum, so the destination takes the same width. The masked name
    // lives in W[4] because it is returned after this function's locals are gone.
    if (unmasked && has_dot(accbuf)) {
        total = narrowed(vp, dest, vp->numberswz(accbuf));
        dest = put(c.W[4], total);
    }
    std::string rest = R;
    char cur = op;
    for (;;) {
        char *term, *after;
        // Cuts the next term off the rest. k is 0 when no operator is left, 1 when a minus follows
        // and another value for a plus.
        int k = str_operateur_moins(rest.c_str(), &term, &after);
        std::string t_text = k ? std::string(term) : rest;
        const char* o;
        if (str_simple(t_text.c_str())) o = vp->var(t_text.c_str(), 0);
        else o = narrow_term(vp->compile(t_text.c_str(), c.W[2], c.list), c.W[2], vp->numberswz(accbuf));
        // The last term writes to the destination instead of the running sum, which saves a final
        // move when they are different registers.
        if (!k) {
            int na = vp->numberswz(accbuf), no = vp->numberswz(o);
            if (na != no) vp->modifier_error = 1;
            if (cur == '+' && (vp->numberswz(dest) != na || vp->numberswz(dest) != no)) vp->modifier_error = 1;
            emit(c, cur == '+' ? "%s = %s + %s" : "%s = %s - %s", dest, accbuf, o);
            break;
        }
        if (vp->numberswz(o) != vp->numberswz(accbuf)) vp->modifier_error = 1;
        emit(c, cur == '+' ? "%s = %s + %s" : "%s = %s - %s", accbuf, accbuf, o);
        // The sign found behind this term belongs to the next one, so it is stored after the
        // current line is out.
        cur = k == 1 ? '-' : '+';
        rest = after;
    }
    return dest;
}

// The product a*b.
static const char* product(VpCall& c, const std::string& A, const std::string& B) {
    CVertexProgram* vp = c.vp;
    const char* dest = c.dest;
    // Temporaries for compound factors carry the destination's selection, so a factor of r0.xyz is
    // computed into r1.xyz.
    std::string dswz = has_dot(dest) ? "." + swizzle_of(dest) : "";
    auto resolve = [&](const std::string& arg, char* slot) -> const char* {
        if (str_simple(arg.c_str())) return vp->var(arg.c_str(), 0);
        int t = temp(c);
        if (t < 0) return "";
        put(slot, "r" + std::to_string(t) + dswz);
        return vp->compile(arg.c_str(), slot, c.list);
    };
    // Local copies, because swizzle() below adjusts an operand's text in place.
    char op1[64], op2[64];
    put(op1, resolve(A, c.W[2]));
    put(op2, resolve(B, c.W[3]));
    std::string out = dest;
    bool splat = false;
    bool d1 = has_dot(op1), d2 = has_dot(op2);
    bool n1 = numb(op1), n2 = numb(op2);
    // Neither factor selects components; the dot in a literal such as 2.0 does not count.
    if ((n1 || !d1) && (n2 || !d2)) {
        out = dest;
    } else if (!has_dot(dest) && d1 && d2) {
        int l1 = letters(op1), l2 = letters(op2);
        if (n1 && n2) {
            out = dest;
        } else if (n1 || n2) {
            // A literal adds no width, so the other factor's selection decides: a.xyz * 2.0 goes
            // to r0.xyz.
            int l = n1 ? l2 : l1;
            out = std::string(dest) + mask_for(l);
        } else if (l1 == 1 && l2 == 1) {
            // Two single components give a scalar. It is written to x here and spread over the
            // whole destination at the end, so a.x*b.y yields r0.x = a.x * b.y and then r0 =
            // r0.xxxx.
            out = std::string(dest) + ".x";
            splat = true;
        } else if (vp->numberswz(op1) == vp->numberswz(op2)) {
            out = dest;
        } else {
            // A scalar times a vector takes the vector's selection: a.x * b.xyz is written to
            // r0.xyz.
            std::string longer = swizzle_of(op1).size() >= swizzle_of(op2).size() ? swizzle_of(op1) : swizzle_of(op2);
            if (longer.size() < 4 && longer[0] != 'v') out = std::string(dest) + "." + longer;
        }
    } else if (has_dot(dest)) {
        out = dest;
        if (!vp->floating(op1)) vp->swizzle(dest, op1);
        if (!vp->floating(op2)) vp->swizzle(dest, op2);
    } else {
        // One operand selects two or three components: the other, whole, gives as many.
        out = dest;
        if (letters(op1) >= 2 && !d2 && !n2 && vp->numberswz(op2) == 4) vp->swizzle(op1, op2);
        if (letters(op2) >= 2 && !d1 && !n1 && vp->numberswz(op1) == 4) vp->swizzle(op2, op1);
    }
    // A value narrower than four components into a destination without a mask takes the
    // destination's first components (the statement's move widens it).
    if (!has_dot(out.c_str()) && !splat && !vp->declared_scalar(out.c_str()))
        out = narrowed(vp, out, std::max(vp->numberswz(op1), vp->numberswz(op2)));
    put(c.W[4], out);
    emit(c, "%s = %s * %s", c.W[4], op1, op2);
    // Widths may differ when one factor is a single component and the other is as wide as the
    // destination. Any other mismatch sets modifier_error after the line has been emitted.
    int k1 = vp->numberswz(op1), k2 = vp->numberswz(op2);
    if (k1 != k2) {
        if (k1 == 1 || k2 == 1) {
            if ((k1 == 1 ? k2 : k1) != vp->numberswz(c.W[4])) vp->modifier_error = 1;
        } else {
            vp->modifier_error = 1;
        }
    }
    if (splat) {
        emit(c, "%s = %s.xxxx", dest, dest);
        // Returned without a mask, because all four components now hold the product; additive()
        // relies on this when it narrows such a term.
        return dest;
    }
    return c.W[4];
}

static const char* division(VpCall& c, const std::string& A, const std::string& B) {
    // The split is at the first outer operator, so the divisor is everything after the slash:
    // a/b*c translates b*c into a temporary and divides a by it.
    CVertexProgram* vp = c.vp;
    const char* dest = c.dest;
    vp->in_division = 1;
    char op1[64], op2[64];
    if (str_simple(A.c_str())) {
        put(op1, vp->var(A.c_str(), 0));
    } else {
        int t = temp(c);
        if (t < 0) return "";
        put(c.W[2], sized_name(dest, t));
        put(op1, vp->compile(A.c_str(), c.W[2], c.list));
    }
    if (str_simple(B.c_str())) {
        put(op2, vp->var(B.c_str(), 0));
    } else {
        // The divisor's temporary takes the divisor's own shape: a vector divisor in an "r%d.x"
        // would not compile, a scalar one is spread by its own translation.
        int t = temp(c);
        if (t < 0) return "";
        put(c.W[3], "r" + std::to_string(t));
        put(op2, vp->compile(B.c_str(), c.W[3], c.list));
    }
    vp->in_division = 0;
    std::string out = dest;
    if (!has_dot(dest)) out += mask_for(letters(op1));
    put(c.W[4], out);
    emit(c, "%s = %s / %s", c.W[4], op1, op2);
    return c.W[4];
}

// Operands of the dot and cross products and of the matrix transforms: temporaries without suffix.
static const char* plain_operand(VpCall& c, const std::string& arg, char* slot) {
    // No narrowing here: the dot and cross products read xyz, and a matrix needs its vector whole,
    // whatever the destination selects.
    return operand(c, arg, slot, false);
}

static const char* dot_operator(VpCall& c, const std::string& A, const std::string& B) {
    char op1[64], op2[64];
    put(op1, plain_operand(c, A, c.W[2]));
    put(op2, plain_operand(c, B, c.W[3]));
    // dot() yields a float, which GLSL does not assign to a four-component register. A masked
    // destination takes it directly; a whole one gets it through the x of a temporary, repeated as
    // xxxx.
    if (has_dot(c.dest)) {
        emit(c, "%s = dot(%s.xyz,%s.xyz)", c.dest, op1, op2);
    } else {
        int t = temp(c);
        if (t < 0) return "";
        emit(c, "r%d.x = dot(%s.xyz,%s.xyz)", t, op1, op2);
        emit(c, "%s = r%d.xxxx", c.dest, t);
    }
    return c.dest;
}

static const char* cross_operator(VpCall& c, const std::string& A, const std::string& B) {
    char op1[64], op2[64];
    put(op1, plain_operand(c, A, c.W[2]));
    put(op2, plain_operand(c, B, c.W[3]));
    // This line and the next select from the destination, so it must be a whole register: a w
    // taken from an xyz mask would be refused by selections_valid().
    emit(c, "%s.xyz = cross( %s.xyz , %s.xyz )", c.dest, op1, op2);
    emit(c, "%s.w = 0.0", c.dest);
    return c.dest;
}

static const char* transform(VpCall& c, const std::string& V, char kind, const std::string& M) {
    CVertexProgram* vp = c.vp;
    char v[64], m[64];
    put(v, plain_operand(c, V, c.W[2]));
    put(m, vp->var(M.c_str(), 0));
    const char* out = c.dest;
    // When the vector already sits in the destination, the work moves to a new register so that
    // the vector is not overwritten. The caller has to go on with the returned name.
    if (strcmp(c.dest, v) == 0) {
        int t = temp(c);
        if (t < 0) return "";
        out = put(c.W[4], "r" + std::to_string(t));
    }
    if (kind == '4') {
        emit(c, "%s = %s * %s", out, m, v);
    } else if (kind == '3') {
        // Setting w to 0 cancels the matrix's fourth column, its translation, so directions are
        // only turned and scaled. The product's own w is cleared afterwards.
        emit(c, "%s = vec4(%s.xyz,0.0)", out, v);
        emit(c, "%s = %s  * %s", out, m, out);
        emit(c, "%s.w = 0.0", out);
    } else {
        // The zeroed z and w cancel the third and fourth columns, so just x and y enter the
        // product; its four components are all kept.
        emit(c, "%s.xy = %s.xy", out, v);
        emit(c, "%s.zw = vec2(0.0,0.0)", out);
        emit(c, "%s = %s  * %s", out, m, out);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// User-function calls

void CVertexProgram::modifiersfn(Macro* function, char* arguments, CList<Code>* lines) {
    // Replaces the argument text with the translated list, in place. Failures are left in
    // call_error and call_error_text, and compile() turns them into a failed statement.
    std::string actual[64];
    std::string text = arguments;
    int n = vpt::pieces(text, actual, 64);
    if (n < 0) n = 64;
    std::string result;
    const char* p = function->parameters;
    int i = 0;
    uint8_t saved = report_unknown_names;
    // Unknown names are reported while the arguments are resolved. Each way out below restores the
    // saved value, and a new exit must do so too.
    report_unknown_names = 1;
    while (*p) {
        const char* comma = strchr(p, ',');
        size_t len = comma ? (size_t)(comma - p) : strlen(p);
        if (len > (size_t)VP_TOKEN_MAX) break;
        std::string param(p, len);
        // The declaration drives the loop, so a parameter without an argument is named in the
        // error. An argument longer than a token is reported the same way.
        if (i >= n || actual[i].size() > (size_t)VP_TOKEN_MAX) {
            snprintf(call_error_text, sizeof(call_error_text), "forgetten : \"%s\"", param.c_str());
            call_error = 1;
            report_unknown_names = saved;
            return;
        }
        const std::string& a = actual[i];
        const char* o;
        if (str_simple(a.c_str())) {
            // A sign does not make a known name unknown.
            const char* probe = a.c_str();
            // The probe steps over the forms 1-name and -name to look up the bare name; the
            // argument itself keeps its sign when it is resolved.
            if (probe[0] == '1' && probe[1] == '-') probe += 2;
            else if (probe[0] == '-') probe += 1;
            if (isdefined(probe) == -1) {
                snprintf(call_error_text, sizeof(call_error_text), "unknown : \"%s\"", a.c_str());
                call_error = 1;
                report_unknown_names = saved;
                return;
            }
            o = var(a.c_str(), 0);
        } else {
            // Each compound argument needs its own register, unlike the terms of a sum, because
            // the call reads them all at once: shade(pa*pb,pc.x) becomes r1 = pa * pb and
            // shade(r1,pc.x).
            int t = new_temp_register();
            if (t < 0) {
                fail_syntax(a.c_str());
                report_unknown_names = saved;
                return;
            }
            char* slot = vp_string(("r" + std::to_string(t)).c_str());
            o = compile(a.c_str(), slot, lines);
        }
        // An argument takes the width of its parameter (1 to 4 components, 5 to 8 the same passed
        // in and out): a value is widened or cut, a variable passed in and out must fit as it is.
        int kind = function->parameter_types[i];
        // Kind 3 and kind 7 both mean three components; a kind outside 1 to 8 is treated as four.
        // This n is a width and hides the argument count of the same name until the end of the
        // loop body.
        int n = kind >= 1 && kind <= 4 ? kind : kind >= 5 && kind <= 8 ? kind - 4 : 4;
        int w = numb(o) ? 1 : value_width(str_simple(a.c_str()) ? a.c_str() : nullptr, o);
        std::string passed = o;
        if (w != n) {
            // GLSL writes the result back into such an argument, so it must be assignable; a
            // widened form like vec3(s) is not, and a width mismatch is therefore an error.
            if (kind >= 5 && kind <= 8) {
                snprintf(call_error_text, sizeof(call_error_text), "unknown : \"%s\"", a.c_str());
                call_error = 1;
                report_unknown_names = saved;
                return;
            }
            passed = fit_to(o, w, n);
        }
        if (i) result += ",";
        result += passed;
        i++;
        if (!comma) break;
        p = comma + 1;
    }
    report_unknown_names = saved;
    // The caller's buffer holds 64 bytes. A longer list is cut and vp_ring_fault records it.
    if (result.size() > 63) vp_ring_fault = 1;
    vp_copy(arguments, 64, result.c_str());
}

// ---------------------------------------------------------------------------------------------
// compile

// A handler's result as a work string (an error exit gives the empty text).
static char* result(VpCall& c, const char* r) { return r[0] ? (char*)r : put(c.W[0], ""); }

// Translates one expression and returns the name that holds its value, which may differ from the
// destination, so callers must compare or use the returned name. Operators come first, sums before
// products, then macros, user functions and built-ins, and last the plain operand. Operands
// recurse through here and add their lines before the line that uses them.
char* CVertexProgram::compile(const char* statement, const char* destination, CList<Code>* lines) {
    VpCall c;
    c.vp = this;
    c.list = lines;
    // Each call takes its own work strings, since nested calls for the operands run while this one
    // still holds names in its slots.
    for (char*& w : c.W) w = vp_string();
    // W5 keeps the destination, which scalar-argument mode may extend.
    c.dest = put(c.W[5], destination);
    // In scalar mode r3 becomes r3.x; declared scalars and names with a dot are left alone.
    if (scalar_context && (numb(c.dest) || !declared_scalar(c.dest)) && !strchr(c.dest, '.'))
        put(c.dest, std::string(c.dest) + ".x");
    // ARB's result registers (result.color) are names, not selections.
    if (nb_modifiers_syntax(c.dest) >= 5 && strncmp(c.dest, "result.", 7) != 0) modifier_error = 1;
    if (!statement[0]) return vp_string("null");
    if (strlen(statement) > 767) {
        fail_syntax(statement);
        return vp_string("");
    }
    if (strchr(statement, '=')) fail_syntax(statement);
    std::string rhs = statement;
    // The outer pair is dropped only if the first parenthesis closes at the very end. (a+b) loses
    // it, while (a+b)*(c+d) keeps both pairs because the first closes earlier.
    if (rhs[0] == '(') {
        int depth = 0;
        size_t close = std::string::npos;
        for (size_t i = 0; i < rhs.size(); i++) {
            if (rhs[i] == '(') depth++;
            else if (rhs[i] == ')' && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close == rhs.size() - 1) rhs = rhs.substr(1, rhs.size() - 2);
    }
    c.rhs = rhs;
    // Low-level programs branch off here, with the outer parentheses and the destination already
    // settled; none of the GLSL steps below apply to them.
    if (low_level()) return vp_string(compile_low(rhs, c.dest, lines).c_str());

    if (rhs.find_first_of("+^-*/|") != std::string::npos) {
        // Sums are split first because they bind loosest: a*b+c divides at the plus, and a*b is
        // then translated as its left term. Starting at 1 leaves a leading sign to the operand.
        for (size_t i = 1; i < rhs.size(); i++)
            if ((rhs[i] == '+' || rhs[i] == '-') && accepted(rhs, i, i + 1))
                return result(c, additive(c, rhs.substr(0, i), rhs[i], rhs.substr(i + 1)));
        // These operators share one level and the first outer one splits the text, so the right
        // part is translated as a unit: a*b/c gives r1 = b / c and r0 = a * r1.
        for (size_t i = 0; i < rhs.size(); i++) {
            char ch = rhs[i];
            if (ch == '*' && i + 2 < rhs.size() && (rhs[i + 1] == '2' || rhs[i + 1] == '3' || rhs[i + 1] == '4')) {
                char after = rhs[i + 2];
                // Tells the transforms *2, *3 and *4 from a product with a number. In v*4M a name
                // follows the digit; in a*2.0, a*20, a*2/b and a*2*b the digit belongs to a
                // literal. A digit that ends the text is a literal as well.
                if (after != '.' && !(after >= '0' && after <= '9') && after != '/' && after != '*') {
                    if (accepted(rhs, i, i + 2))
                        return result(c, transform(c, rhs.substr(0, i), rhs[i + 1], rhs.substr(i + 2)));
                    continue;
                }
            }
            if ((ch == '/' || ch == '|' || ch == '^' || ch == '*') && accepted(rhs, i, i + 1)) {
                std::string A = rhs.substr(0, i), B = rhs.substr(i + 1);
                if (ch == '/') return result(c, division(c, A, B));
                if (ch == '|') return result(c, dot_operator(c, A, B));
                if (ch == '^') return result(c, cross_operator(c, A, B));
                return result(c, product(c, A, B));
            }
        }
    }
    size_t open = rhs.find('(');
    if (open != std::string::npos) {
        // Macros are searched first, then user functions, then the built-in chain, so a program's
        // own definition hides a built-in with the same name.
        std::string name = rhs.substr(0, open);
        std::string a = vpt::args(c);
        for (CElement<Macro>* e = macros.first; e; e = e->next)
            if (name == e->data.name) {
                put(c.W[2], a);
                const char* r = compile_macro(&e->data, c.W[2], lines);
                return put(c.W[0], r ? r : "");
            }
        Macro* fn = nullptr;
        // Pixel functions take precedence over vertex functions of the same name. The test of
        // name[0] keeps an unnamed slot from matching the empty name of a statement that begins
        // with a parenthesis.
        for (int i = 0; i < VP_FUNCTIONS && !fn; i++)
            if (ps_functions[i].name[0] && name == ps_functions[i].name) fn = &ps_functions[i];
        for (int i = 0; i < VP_FUNCTIONS && !fn; i++)
            if (vs_functions[i].name[0] && name == vs_functions[i].name) fn = &vs_functions[i];
        if (fn) {
            // modifiersfn() rewrites this string in place, so afterwards it holds the resolved
            // arguments for the call line.
            put(c.W[0], a);
            modifiersfn(fn, c.W[0], lines);
            if (call_error) {
                vpt::call_fail(c);
                return c.dest;
            }
            static const char* const FORMS[5] = {"%s = %s(%s)", "%s.x = %s(%s)", "%s.xy = %s(%s)",
                                                 "%s.xyz = %s(%s)", "%s = %s(%s)"};
            // The return width selects the form, so a three-component function writes r0.xyz. A
            // width outside 1 to 4 counts as four, and a destination with its own selection is
            // used as it stands.
            int rt = fn->return_type >= 1 && fn->return_type <= 4 ? fn->return_type : 4;
            emit(c, has_dot(c.dest) ? FORMS[0] : FORMS[rt], c.dest, fn->name, c.W[0]);
            return c.dest;
        }
    }
    for (const VpBuiltinRow& row : CHAIN) {
        // Rows with a letters value match on leading characters, for names followed by a
        // selection. The other rows need the exact name and a parenthesis, so sample does not
        // catch sampleLOD(.
        bool match = row.letters ? rhs.compare(0, row.letters, row.name) == 0
                                 : rhs.size() > strlen(row.name) && rhs.compare(0, strlen(row.name), row.name) == 0 &&
                                       rhs[strlen(row.name)] == '(';
        if (!match) continue;
        // A null pointer means that the handler declines and the search goes on. Empty text is a
        // reported error and ends it.
        const char* r = row.handler(c);
        if (r) return result(c, r);
    }
    // What is left is a plain operand. It is resolved to a name without emitting a line, so the
    // caller makes the move. An operand wider than the destination, such as a whole vector for
    // r0.xy, sets modifier_error unless the destination is an output.
    if (!destination_is_output && numberswz(rhs.c_str()) > numberswz(c.dest)) modifier_error = 1;
    return put(c.W[0], var(rhs.c_str(), 0));
}
