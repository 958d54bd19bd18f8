// Texture sampling built-ins, the upscaling and gather built-ins, and the tiled bump reads.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/str.h"
#include "shader/builtins.h"

using namespace vpt;

namespace {

// The coordinate check: a coordinate with a swizzle must select exactly two components.
void check_coordinate(VpCall& c, const char* u) {
    CVertexProgram* vp = c.vp;
    // A name declared as a scalar passes without a swizzle check.
    if (!numb(u) && vp->declared_scalar(u)) return;
    int dot = str_last_char(u, '.');
    // The text after the last dot is taken as the swizzle: "r0.xy" leaves 2 letters and passes,
    // "r0.xyz" leaves 3 and raises the flag, and a name without a dot passes. The flag does not
    // stop the caller, which goes on to emit its text.
    if (dot >= 0 && strlen(u + dot + 1) != 2) vp->modifier_error = 1;
}

// The sampler number at the start of S; out of 0..15 or unreadable: compile error and 0.
int sampler_number(VpCall& c, const std::string& s) {
    int n = 0;
    // "%d" skips leading blanks, so " 3" gives 3, while "16", "-1" and "x" take the error path.
    if (sscanf(s.c_str(), "%d", &n) != 1 || n < 0 || n > 15) {
        c.vp->fail_syntax(c.rhs.c_str());
        return 0;
    }
    return n;
}

// The operands of one read, filled by read_args. The coordinate is held as a copy in u, so a later
// use of the W buffers does not change it.
struct Read {
    char u[64];  // the coordinate operand
    int n = 0;   // the sampler number
};

// The sampler and coordinate of a two-argument read; false after an error exit.
bool read_args(VpCall& c, Read& r) {
    std::string text = args(c), s, coord;
    if (text.empty() || !split2(text, &s, &coord)) return false;
    c.vp->var(coord.c_str(), 0);
    put(r.u, operand(c, coord, c.W[2], true));
    check_coordinate(c, r.u);
    // A bad sampler number does not make the read fail here: the syntax error is recorded and the
    // caller goes on with sampler 0.
    r.n = sampler_number(c, s);
    return true;
}

// The texture bound to the sampler, or null after a compile error naming the statement.
const char* bound(VpCall& c, int n, bool vertex) {
    const char* name = sampler_name(n, vertex);
    if (!name) c.vp->fail_syntax(c.rhs.c_str());
    return name;
}

// Vertex-texture reads exist in vertex programs only. There they read level 0 through texture2D:
// GLSL without a version line takes no implicit level outside fragment programs, and glslang
// refuses the Lod form there unless an extension is enabled.
bool vertex_only(VpCall& c) {
    if (!c.vp->pixel_mode) return true;
    c.vp->fail_syntax(c.rhs.c_str());
    return false;
}

void decode16(VpCall& c) {
    const char* d = c.dest;
    emit(c, "%s.x = 2.0 * %s.x - 1.0", d, d);
    emit(c, "%s.y = 2.0*(255.0 * %s.z + %s.y)/255.0 - 1.0", d, d, d);
    emit(c, "%s.zw = vec2(0.0,0.0)", d);
}

// Maps 0..1 to -1..1 in all four components, alpha included: 0.75 becomes 0.5.
void expand4(VpCall& c) { emit(c, "%s = 2.0 * %s.xyzw - vec4(1.0,1.0,1.0,1.0)", c.dest, c.dest); }

// The coordinate with y flipped into a fresh temporary (W3); false when no register is free.
bool flip(VpCall& c, const char* u) {
    // The flip goes to a temporary so that the coordinate operand keeps its value for later
    // statements; a y of 0.25 becomes 0.75.
    int t = temp(c);
    if (t < 0) return false;
    put(c.W[3], "r" + std::to_string(t));
    // An operand with a swizzle already supplies the two components and is assigned as it is; a
    // bare name is cut to .xy so that both sides have the same size.
    if (has_dot(u)) emit(c, "%s.xy = %s", c.W[3], u);
    else emit(c, "%s.xy = %s.xy", c.W[3], u);
    emit(c, "%s.y = 1.0 - %s.y", c.W[3], c.W[3]);
    return true;
}

// A plain read, or the sharpened read of a tiled destination.
void read_or_sharpen(VpCall& c, const Read& r, const char* name) {
    CVertexProgram* vp = c.vp;
    // Sharpening needs three things at once: the slot's flag, the sampler of the same number, and
    // outside_pixel_function equal to 1. Otherwise the plain read is emitted. The sharpened texts
    // work on whole pixels, so a coordinate of 0.5 with a SIZEDEST0.x of 1920 becomes pixel 960,
    // and they do not use the texture name.
    if (vp->sharpen_slot_enabled[0] && r.n == 0 && vp->outside_pixel_function == 1) {
        // The flag asks for the declaration of gxy, which the next text assigns; the second branch
        // does the same for bxy.
        vp->program_locals |= VP_LOCAL_GXY;
        emit(c, "gxy = AU2(%s * SIZEDEST0.xy)", r.u);
        emit(c, "%s = FsrRcasF0(vec2(gxy),%s)", c.dest, vp->fsr_sharpness_text);
    } else if (vp->sharpen_slot_enabled[1] && r.n == 1 && vp->outside_pixel_function == 1) {
        vp->program_locals |= VP_LOCAL_BXY;
        emit(c, "bxy = AU2(%s * SIZEDEST1.xy)", r.u);
        emit(c, "%s = FsrRcasF1(vec2(bxy),%s)", c.dest, vp->fsr_sharpness_text);
    } else {
        emit(c, "%s = texture2D(%s, vec2(%s))", c.dest, name, r.u);
    }
}

// The expansion that member emits after the read: none, expand4 for HALF, decode16 for HALF16.
enum Decode { NONE, HALF, HALF16 };

// The plain, vertex and flipped members.
const char* member(VpCall& c, bool vertex, bool flipped, Decode decode) {
    // The program type is tested before the arguments are parsed, so a refused call emits nothing
    // and takes no register.
    if (vertex && !vertex_only(c)) return "";
    Read r;
    if (!read_args(c, r)) return fail(c);
    const char* name = bound(c, r.n, vertex);
    if (!name) return "";
    if (flipped) {
        // flip leaves the name of its temporary in W[3], and the two texts below read the
        // coordinate from there.
        if (!flip(c, r.u)) return "";
        if (vertex) emit(c, "%s = texture2D(%s, vec2(%s.xy))", c.dest, name, c.W[3]);
        else emit(c, "%s = texture2D(%s, %s.xy)", c.dest, name, c.W[3]);
    } else if (vertex) {
        emit(c, "%s = texture2D(%s, vec2(%s))", c.dest, name, r.u);
    } else {
        emit(c, "%s = texture2D(%s, vec2(%s))", c.dest, name, r.u);
    }
    // The expansion rewrites the destination in place, so it has to follow the read.
    if (decode == HALF) expand4(c);
    if (decode == HALF16) decode16(c);
    return c.dest;
}

// The suffix of a swizzle form: from the first "." to the first "(" after it.
std::string suffix_of(const VpCall& c) {
    size_t dot = c.rhs.find('.');
    std::string s = c.rhs.substr(dot);
    return s.substr(0, s.find('('));
}

// Reads the whole texel into the destination, then expands only the components named by the suffix
// of the call; the others stay as read.
const char* expand_by_suffix(VpCall& c, bool vertex) {
    if (vertex && !vertex_only(c)) return "";
    Read r;
    if (!read_args(c, r)) return fail(c);
    const char* name = bound(c, r.n, vertex);
    if (!name) return "";
    if (vertex) emit(c, "%s = texture2D(%s, vec2(%s))", c.dest, name, r.u);
    else emit(c, "%s = texture2D(%s, vec2(%s))", c.dest, name, r.u);
    std::string s = suffix_of(c);
    static const char* const ONE[6] = {nullptr, nullptr, "1.0", "vec2(1.0,1.0)", "vec3(1.0,1.0,1.0)",
                                       "vec4(1.0,1.0,1.0,1.0)"};
    // The table is indexed by the suffix length with its dot: ".xy" has length 3 and picks
    // vec2(1.0,1.0), so the subtraction matches the swizzle in size. Entries 0 and 1 are not
    // reached, and a longer suffix adds no expansion.
    if (s.size() >= 2 && s.size() <= 5)
        emit(c, "%s%s = 2.0 * %s%s - %s", c.dest, s.c_str(), c.dest, s.c_str(), ONE[s.size()]);
    return c.dest;
}

// Vertex-texture read addressed by texel: the first operand is a texel position, the second the
// scale that turns it into a coordinate.
const char* offset(VpCall& c, bool clamped) {
    CVertexProgram* vp = c.vp;
    if (!vertex_only(c)) return "";
    std::string text = args(c), s, rest, a, b;
    if (text.empty() || !split2(text, &s, &rest)) return fail(c);
    // With a single operand after the sampler, that operand serves as both position and scale.
    if (!split2(rest, &a, &b)) a = b = rest;
    char ao[64], bo[64];
    put(ao, operand(c, a, c.W[2], true));
    put(bo, operand(c, b, c.W[3], true));
    check_coordinate(c, ao);
    int n = sampler_number(c, s);
    // Both operands must carry a swizzle, since the sum with vec2 and the product below are
    // written without one.
    if (!has_dot(ao) || !has_dot(bo)) return call_fail(c);
    const char* name = bound(c, n, true);
    if (!name) return "";
    int t = temp(c);
    if (t < 0) return "";
    char tn[16];
    snprintf(tn, sizeof(tn), "r%d", t);
    // Adding 0.5 aims at the middle of the texel: position 3 with a scale of 1/16 gives 3.5 / 16 =
    // 0.21875.
    emit(c, "%s.xy = (%s+vec2(0.5,0.5)) * %s", tn, ao, bo);
    // Clamping keeps a position outside the texture from wrapping round; -2 with a scale of 1/16
    // gives -0.09375 and is read at 0.0.
    if (clamped) {
        emit(c, "%s.x = clamp(%s.x, 0.0, 1.0)", tn, tn);
        emit(c, "%s.y = clamp(%s.y, 0.0, 1.0)", tn, tn);
    }
    emit(c, "%s = texture2D(%s, %s.xy)", c.dest, name, tn);
    (void)vp;
    return c.dest;
}

const char* depth(VpCall& c, bool remap) {
    Read r;
    if (!read_args(c, r)) return fail(c);
    const char* name = bound(c, r.n, false);
    if (!name) return "";
    if (has_dot(r.u)) emit(c, "%s = texture2D(%s, %s)", c.dest, name, r.u);
    else emit(c, "%s = texture2D(%s, %s.xy)", c.dest, name, r.u);
    // Maps 0..1 to 1..-1 with the direction reversed: 0.0 gives 1.0 and 0.25 gives 0.5. Only x
    // changes.
    if (remap) emit(c, "%s.x = 1.0 - 2.0 * %s.x", c.dest, c.dest);
    return c.dest;
}

}  // namespace

namespace vpb {

const char* sample(VpCall& c) {
    Read r;
    if (!read_args(c, r)) return fail(c);
    const char* name = bound(c, r.n, false);
    if (!name) return "";
    read_or_sharpen(c, r, name);
    return c.dest;
}

// Goes through member and not through read_or_sharpen, so this read is never replaced by the
// sharpened one.
const char* sampleLOD(VpCall& c) { return member(c, false, false, NONE); }

const char* samplehalf(VpCall& c) {
    Read r;
    if (!read_args(c, r)) return fail(c);
    const char* name = bound(c, r.n, false);
    if (!name) return "";
    read_or_sharpen(c, r, name);
    // Expands xyz only and leaves w as read, unlike the HALF decode of member, which expands all
    // four. It works on the sharpened value when read_or_sharpen chose that path.
    emit(c, "%s.xyz = 2.0 * %s.xyz - vec3(1.0,1.0,1.0)", c.dest, c.dest);
    return c.dest;
}

const char* samplehalf16(VpCall& c) { return member(c, false, false, HALF16); }
const char* sampleVS(VpCall& c) { return member(c, true, false, NONE); }
const char* sampleVShalf(VpCall& c) { return member(c, true, false, HALF); }
const char* sampleVShalf16(VpCall& c) { return member(c, true, false, HALF16); }
const char* samplesecondary(VpCall& c) { return member(c, false, true, NONE); }
const char* samplesecondaryhalf(VpCall& c) { return member(c, false, true, HALF); }
const char* samplesecondaryhalf16(VpCall& c) { return member(c, false, true, HALF16); }
const char* samplesecondaryVS(VpCall& c) { return member(c, true, true, NONE); }
const char* samplesecondaryVShalf(VpCall& c) { return member(c, true, true, HALF); }
const char* samplesecondaryVShalf16(VpCall& c) { return member(c, true, true, HALF16); }
const char* samplebasedepth(VpCall& c) { return depth(c, false); }
const char* sampledepth(VpCall& c) { return depth(c, true); }
const char* sampleVSOffset(VpCall& c) { return offset(c, false); }
const char* sampleVSOffsetClamp(VpCall& c) { return offset(c, true); }
const char* samplehalf_swizzle(VpCall& c) { return expand_by_suffix(c, false); }
const char* sampleVShalf_swizzle(VpCall& c) { return expand_by_suffix(c, true); }

// Reads into a temporary and returns that register with the suffix of the call, for example
// "r5.xy", so the destination is not written here and the caller must use the returned text.
const char* sample_swizzle(VpCall& c) {
    std::string text = args(c), s, coord;
    if (text.empty() || !split2(text, &s, &coord)) return fail(c);
    c.vp->var(coord.c_str(), 0);
    char u[64];
    put(u, operand(c, coord, c.W[2], true));
    check_coordinate(c, u);
    int t = temp(c);
    if (t < 0) return "";
    put(c.W[3], "r" + std::to_string(t));
    // W[4] is built from W[3], so the register name has to be stored first.
    put(c.W[4], std::string(c.W[3]) + suffix_of(c));
    int n = sampler_number(c, s);
    const char* name = bound(c, n, false);
    if (!name) return "";
    emit(c, "%s = texture2D(%s, vec2(%s))", c.W[3], name, u);
    return c.W[4];
}

// --- upscaling and gathers --------------------------------------------------------------------

// The upscaling texts read the picture through pixel functions the effect defines: a call
// without them is refused, naming the first missing one.
static bool effect_defines(VpCall& c, std::initializer_list<const char*> names) {
    CVertexProgram* vp = c.vp;
    for (const char* name : names) {
        bool found = false;
        for (int i = 0; i < VP_FUNCTIONS && !found; i++) found = strcmp(vp->ps_functions[i].name, name) == 0;
        if (!found) {
            // The text is written only while no such error is recorded, so the first missing name
            // of the program is the one kept. The flag must be set after this test, or the text
            // would never be filled.
            if (!vp->unknown_name_error) snprintf(vp->unknown_name_text, sizeof(vp->unknown_name_text), "%s()", name);
            vp->unknown_name_error = 1;
            fail(c);
            return false;
        }
    }
    return true;
}

const char* fsrEASU(VpCall& c) {
    CVertexProgram* vp = c.vp;
    if (!effect_defines(c, {"FSRGatherRed", "FSRGatherGreen", "FSRGatherBlue"})) return "";
    vp->fsr_mode = 1;
    char u[64];
    put(u, vp->var(args(c).c_str(), 0));
    check_coordinate(c, u);
    vp->program_locals |= VP_LOCAL_GXY | VP_LOCAL_COL;
    // The constants are set before FsrEasuF uses them. The texture size is passed twice, as the
    // visible part and as the whole input, so the picture is taken to fill its texture.
    emit(c, "FsrEasuCon(SIZETEX.x,SIZETEX.y,SIZETEX.x,SIZETEX.y,SIZEDEST.x,SIZEDEST.y)");
    // The coordinate becomes the number of the output pixel, which is what FsrEasuF takes.
    emit(c, "gxy = AU2(%s.xy * SIZEDEST.xy)", u);
    emit(c, "col = FsrEasuF(gxy)");
    emit(c, "%s = vec4(col.xyz,1.0)", c.dest);
    return c.dest;
}

const char* fsrRCAS(VpCall& c) {
    CVertexProgram* vp = c.vp;
    if (!effect_defines(c, {"FSRSample"})) return "";
    // A program that holds both FSR calls keeps the mode of the one translated last.
    vp->fsr_mode = 2;
    std::string text = args(c), k, coord;
    // The sharpness comes first and the coordinate second; they go through different W buffers, so
    // one does not overwrite the other.
    if (text.empty() || !split2(text, &k, &coord)) return fail(c);
    vp->var(coord.c_str(), 0);
    char u[64], ko[64];
    put(u, operand(c, coord, c.W[2], true));
    put(ko, operand(c, k, c.W[3], true));
    check_coordinate(c, u);
    vp->program_locals |= VP_LOCAL_GXY | VP_LOCAL_COL;
    emit(c, "FsrRcasCon(%s)", ko);
    emit(c, "gxy = AU2(%s.xy * SIZEDEST.xy)", u);
    emit(c, "col = FsrRcasF(gxy)");
    emit(c, "%s = vec4(col.xyz,1.0)", c.dest);
    return c.dest;
}

const char* gather(VpCall& c) {
    // The compared text includes the bracket, so a longer name with the same start does not match;
    // whatever is neither red nor green reads blue.
    const char* channel = c.rhs.compare(0, 10, "gatherRed(") == 0 ? ".r"
                          : c.rhs.compare(0, 12, "gatherGreen(") == 0 ? ".g"
                                                                        : ".b";
    Read r;
    if (!read_args(c, r)) return fail(c);
    const char* name = bound(c, r.n, false);
    if (!name) return "";
    // The local is declared once per program, at its head.
    c.vp->program_locals |= VP_LOCAL_GTH;
    const char* d = c.dest;
    // Four single reads stand in for a gather, in the order of textureGather: lower left, lower
    // right, upper right, upper left when y grows downwards. With a width of 8 and a coordinate of
    // 0.5, floor gives 4, and the offsets give 3.5 and 4.5, the middles of texels 3 and 4.
    // SIZETEX.zw scales the texel position back to a coordinate.
    emit(c, "gth.xy = floor(%s.xy * SIZETEX.xy) + vec2(-0.5,0.5)", r.u);
    emit(c, "%s.x = texture2D(%s, gth.xy * SIZETEX.zw)%s", d, name, channel);
    emit(c, "gth.xy = floor(%s.xy * SIZETEX.xy) + vec2(0.5,0.5)", r.u);
    emit(c, "%s.y = texture2D(%s, gth.xy * SIZETEX.zw)%s", d, name, channel);
    emit(c, "gth.xy = floor(%s.xy * SIZETEX.xy) + vec2(0.5,-0.5)", r.u);
    emit(c, "%s.z = texture2D(%s, gth.xy * SIZETEX.zw)%s", d, name, channel);
    emit(c, "gth.xy = floor(%s.xy * SIZETEX.xy) + vec2(-0.5,-0.5)", r.u);
    emit(c, "%s.w = texture2D(%s, gth.xy * SIZETEX.zw)%s", d, name, channel);
    return c.dest;
}

// --- tiled bump reads ---------------------------------------------------------------------------

const char* samplebumpy(VpCall& c) {
    CVertexProgram* vp = c.vp;
    std::string text = args(c), s, rest, a, b;
    if (text.empty() || !split2(text, &s, &rest)) return fail(c);
    if (!split2(rest, &a, &b)) a = b = rest;
    char ao[64], bo[64];
    put(ao, operand(c, a, c.W[2], true));
    put(bo, operand(c, b, c.W[3], true));
    check_coordinate(c, ao);
    int n = sampler_number(c, s);
    int t = temp(c);
    if (t < 0) return "";
    put(c.W[4], "r" + std::to_string(t));
    // Outside this case nothing is emitted and the destination is returned as it stands, though a
    // register has been taken. The sampler must be 0 because the reads below go through
    // TiledSample0.
    if (!vp->tiled_technique || n != 0 || vp->outside_pixel_function != 1) return c.dest;
    const char* d = c.dest;
    const char* T = c.W[4];
    // Weighted brightness of the second operand, the centre value. The weights add up to 1.0, so
    // white stays 1.0.
    emit(c, "%s.x = 0.3 * %s.r + 0.6 * %s.g + 0.1 * %s.b", d, bo, bo, bo);
    // The temporary holds first the neighbour's coordinate and then its colour, so each brightness
    // must be stored in the destination before the next step reuses it.
    emit(c, "%s.xy = %s.xy + vec2(SIZEDESTZ.z,0.0)", T, ao);
    emit(c, "%s = TiledSample0(%s.xy)", T, T);
    emit(c, "%s.y = 0.3 * %s.r + 0.6 * %s.g + 0.1 * %s.b", d, T, T, T);
    emit(c, "%s.xy = %s.xy + vec2(0.0,SIZEDESTZ.w)", T, ao);
    emit(c, "%s = TiledSample0(%s.xy)", T, T);
    emit(c, "%s.z = 0.3 * %s.r + 0.6 * %s.g + 0.1 * %s.b", d, T, T, T);
    // The slopes are right minus centre and below minus centre: brightness 0.4, 0.5 and 0.4 give
    // (0.1, 0.0). The z set next decides how strongly they tilt the normal.
    emit(c, "%s.xy = %s.yz - %s.xx", T, d, d);
    emit(c, "%s.z = %s", T, vp->bumpy_text);
    emit(c, "%s.xyz = normalize( %s.xyz )", d, T);
    return c.dest;
}

// Builds a smooth normal from alpha used as height: one normal for each of four corners, from
// three reads each, then a bilinear blend by the position inside the pixel.
const char* samplebump(VpCall& c) {
    CVertexProgram* vp = c.vp;
    std::string a = args(c);
    char ao[64];
    // An argument that is not simple records the error, yet its raw text is still copied so that
    // the steps below have an operand.
    if (str_simple(a.c_str())) {
        put(ao, vp->var(a.c_str(), 0));
    } else {
        vp->fail_syntax(c.rhs.c_str());
        put(ao, a);
    }
    check_coordinate(c, ao);
    int t1 = temp(c), t2 = temp(c), t3 = temp(c);
    if (t1 < 0 || t2 < 0 || t3 < 0) return "";
    put(c.W[2], "r" + std::to_string(t1));
    put(c.W[3], "r" + std::to_string(t2));
    put(c.W[4], "r" + std::to_string(t3));
    if (!vp->tiled_technique || vp->outside_pixel_function != 1) return c.dest;
    const char* T1 = c.W[2];
    const char* T2 = c.W[3];
    const char* T3 = c.W[4];
    // The corner normals are declared once per program, at its head.
    vp->program_locals |= VP_LOCAL_CORNERS;
    // Snaps the coordinate to the pixel grid, so the twelve reads below share one origin.
    emit(c, "%s.xy = ( floor(%s.xy * SIZEDESTZ.xy ) )* SIZEDESTZ.zw", T2, ao);
    // Each row holds the base, the right and the lower neighbour of one corner, in the order of
    // CORNERS; a00 starts one pixel up and left, a11 at the pixel itself.
    static const char* const OFFSETS[4][3] = {
        {"-SIZEDESTZ.z,-SIZEDESTZ.w", "0.0,-SIZEDESTZ.w", "-SIZEDESTZ.z,0.0"},
        {"0.0,-SIZEDESTZ.w", "SIZEDESTZ.z,-SIZEDESTZ.w", "0.0,0.0"},
        {"-SIZEDESTZ.z,0.0", "0.0,0.0", "-SIZEDESTZ.z,SIZEDESTZ.w"},
        {"0.0,0.0", "SIZEDESTZ.z,0.0", "0.0,SIZEDESTZ.w"}};
    static const char* const CORNERS[4] = {"a00", "a10", "a01", "a11"};
    for (int k = 0; k < 4; k++) {
        for (int i = 0; i < 3; i++) {
            emit(c, "%s.xy = %s.xy+vec2(%s)", T3, T2, OFFSETS[k][i]);
            emit(c, "%s = TiledSample0(%s.xy)", T3, T3);
            // The three heights gather in x, y and z of T1, so the differences y - x and z - x
            // give the two slopes.
            emit(c, "%s.%c = %s.a", T1, "xyz"[i], T3);
        }
        emit(c, "%s.xy = %s.yz - %s.xx", T3, T1, T1);
        emit(c, "%s.z = %s", T3, vp->bumpy_text);
        emit(c, "%s.xyz = normalize( %s.xyz )", CORNERS[k], T3);
    }
    // T2 changes from the snapped coordinate to the whole pixel number, so this must come after
    // the loop that still needs the former.
    emit(c, "%s.xy = floor(%s.xy * SIZEDESTZ.xy )", T2, ao);
    // The fraction inside the pixel is the blend weight: 10.25 minus 10 gives 0.25, so a10 and a11
    // count for a quarter in x.
    emit(c, "%s.xy = %s.xy * SIZEDESTZ.xy - %s.xy", T3, ao, T2);
    emit(c, "%s.xyz = a00.xyz + %s.x*(a10.xyz - a00.xyz)", T1, T3);
    emit(c, "%s.xyz = a01.xyz + %s.x*(a11.xyz - a01.xyz)", T2, T3);
    emit(c, "%s.xyz = %s.xyz + %s.y*(%s.xyz - %s.xyz)", c.dest, T1, T3, T2, T1);
    // Reverses both slopes and shortens z, which steepens the normal; blending and scaling change
    // its length, hence the final normalize.
    emit(c, "%s.xyz *= vec3(-1.0,-1.0,0.6)", c.dest);
    emit(c, "%s.xyz = normalize( %s.xyz )", c.dest, c.dest);
    return c.dest;
}

}  // namespace vpb
