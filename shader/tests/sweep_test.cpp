// Every statement form of the translation tables (the operators, each built-in of the chain, user
// functions and macros, plain operands), written into masked destinations and into wider ones
// than its value, compiled for every target: the compile gives texts the target's judges accept
// (glslang for GLSL and HLSL, Mesa for GLSL and ARB programs), or fails with a message that names
// the statement's line.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cmake/test_paths.h"
#include "platform/headless/gltest.h"
#include "platform/headless/glslcheck.h"
#include "platform/headless/headless.h"
#include "shader/tests/shadertest.h"

#if defined(__SANITIZE_THREAD__)
// The sanitizer builds check a sample (the sweep is slow there): the race checker, whose interest
// is the compiler's threads and not the single-threaded sweep, one statement in 25.
static const size_t STRIDE = 25;
#else
// Both sweeps step through the statement list by this amount, so it must not be zero. A form gives
// seven statements, or thirteen when its argument is also narrowed; 5 and 25 share no factor with
// either number, so a sample drifts over the destinations instead of meeting the same one in form
// after form. With 5, indexes 0, 5 and 10 are taken.
static const size_t STRIDE = KESTOMAR_ADDRESS_CHECKED ? 5 : 1;
#endif

namespace {

// A right-hand side and the program it belongs to.
struct Form {
    // Borrowed text: a literal in FORMS, but in the tests the characters of a Statement, which
    // must outlive the Form.
    const char* rhs;
    // Decides where source_of puts the statement: in [POSITION] when true, in [SHADER] when false.
    // The operands in rhs must suit that section, a and b for vertex forms, pa and pb for pixel
    // forms.
    bool vertex;
};

// A row added here is swept by both tests with no count to update. Declare the constants, macros
// and functions it names in HEADER: a refusal that names the statement's line counts as a pass, so
// a missing name may go unnoticed.
const Form FORMS[] = {
    // operators
    {"pa+pb", false}, {"pa-pb+pc", false}, {"pa*pb", false}, {"pa.x*pb.y", false}, {"pa.x*pb.xyz", false},
    {"pa/pb", false}, {"pa/pb.x", false}, {"pa|pb", false}, {"pa^pb", false}, {"-pa", false}, {"(pa+pb)*pc", false},
    {"a*b/c", true}, {"iPos *4 M", true}, {"iNorm *3 M", true}, {"iPos *2 M", true}, {"PALETTE[2] * iPos", true},
    {"PALETTE[iWIndices.x] * iPos", true}, {"a|b", true}, {"a^b", true}, {"a/b.x", true}, {"-a", true},
    // plain operands, narrower than some destinations
    {"pa", false}, {"pa.x", false}, {"pa.xy", false}, {"pa.xyz", false}, {"pa.wzyx", false}, {"Diffuse", false},
    {"Tex0", false}, {"0.5", false}, {"a", true}, {"a.x", true}, {"a.wzyx", true}, {"iTexture0", true}, {"iNorm", true},
    {"iPos", true}, {"0.5", true},
    // type constructors, comparisons, planes
    {"vec2(pa.x,pb.y)", false}, {"vec3(pa.x,pb.y,pc.z)", false}, {"vec4(pa.xy,pb.zw)", false},
    {"vec4(pa.x,pb.y,pc.z,pd.w)", false}, {"float(pa.x)", false}, {"max(pa,pb)", false}, {"min(pa.xyz,0.5)", false},
    {"pow(pa,pb)", false}, {"sge(pa,pb)", false}, {"slt(pa.x,pb.y)", false}, {"equation(pa,pb)", false},
    {"plane(pa,pb)", false}, {"vec4(a.x,b.y)", true}, {"max(a,b)", true}, {"sge(a,b)", true}, {"slt(a,b)", true},
    // sampling
    {"sample(0,Tex0)", false}, {"sample(1,Tex1.xy)", false}, {"sampleLOD(0,Tex0.xy)", false},
    {"samplehalf(1,Tex1.xy)", false}, {"sample.xyz(0,Tex0.xy)", false}, {"samplehalf.xy(0,Tex0.xy)", false},
    {"samplehalf16(0,Tex0.xy)", false}, {"samplesecondary(0,Tex0)", false}, {"samplesecondaryhalf(0,Tex0.xy)", false},
    {"samplesecondaryhalf16(1,Tex0.xy)", false}, {"samplebasedepth(0,Tex0)", false}, {"sampledepth(0,Tex0.zw)", false},
    {"samplebumpy(0,Tex0.xy,pa)", false}, {"samplebump(Tex0.xy)", false}, {"gatherRed(0,Tex0.xy)", false},
    {"fsrEASU(Tex0)", false}, {"fsrRCAS(0.2,Tex0.xy)", false}, {"sampleVS(0,iTexture0.xy)", true},
    {"sampleVShalf(0,iTexture0.xy)", true}, {"sampleVShalf16(0,iTexture0.xy)", true},
    {"samplesecondaryVS(0,iTexture0.xy)", true}, {"sampleVSOffset(0,iTexture0.xy,a.zw)", true},
    {"sampleVSOffsetClamp(0,iTexture0.xy)", true}, {"sampleVShalf.xyz(0,iTexture0.xy)", true},
    // products and reciprocals
    {"mul(pa,pb)", false}, {"mul_x2(pa,pb)", false}, {"mul_x4(pa,pb)", false}, {"mul_sat(pa,pb)", false},
    {"rcp(pa)", false}, {"rcp(pb.y)", false}, {"reciprocal(pa)", false}, {"rcp(a)", true}, {"rcp(b.x)", true},
    // geometry and lighting
    {"InsideBall(pa)", false}, {"InsideCube(pa)", false}, {"InsideBox(pa,pb)", false}, {"Lighting(pa,pb,pc,pd)", false},
    {"Polynomial(pa,1,0,0,0)", false},
    // shadow mapping and texture space
    {"ShadowMappingSimple(0,pa,pb.x)", false}, {"ShadowMappingSoft(0,pa,pb.x)", false},
    {"ShadowMappingSoftExtended(0,pa,pb.x,pc.x)", false}, {"ShadowMappingBilinear(0,pa,pb.x,pc)", false},
    {"TextureSpaceSimple(0,pa,pb)", false}, {"TextureSpace(0,pa,pb.xy,pc,pd.zw)", false},
    // dot products, scaling, fall-off
    {"dot(pa,pb)", false}, {"dot(pa.xy,pb.xy)", false}, {"dot4(pa,pb)", false}, {"dot_sat(pa,pb)", false},
    {"dotbx2(pa,pb)", false}, {"dotofbx2(pa,pb)", false}, {"scale(pa,2.0)", false}, {"HalfScale(pa)", false},
    {"HalfScaleNorm(pa)", false}, {"HalfScaleNormalize(pa)", false}, {"FallOffRange(pb)", false},
    {"FallOffRangeNorm(pb)", false}, {"FallOffRangeValue(pc.x,pb)", false},
    {"CompleteFallOffRangeValue(pc.x,pb,pd.rgb)", false}, {"CompleteFallOffRange(pb,pd.a)", false},
    {"dot(a,b)", true},
    // copy, fraction, comparison, interpolation
    {"load(pa)", false}, {"frc(pa)", false}, {"fract(pa)", false}, {"frac(pa.xy)", false}, {"compare(pa,pb,pc)", false},
    {"cmp(pa.x,pb.x,pc.x)", false}, {"refract(pa,pb,pc.x)", false}, {"mix(pa,pb,pc)", false},
    {"lerp(pa,pb,pc.x)", false}, {"lerp_sat(pa,pb,pc.x)", false}, {"mix_sat(pa,pb,pc)", false},
    {"smoothstep(pa,pb,pc)", false}, {"coord(Tex0)", false}, {"frc(a)", true},
    // length, bias, logarithm, exponential
    {"normalize(pa)", false}, {"normalise(pa.xyz)", false}, {"norm(pa)", false}, {"norme(pa.xyz)", false},
    {"normecarree(pa)", false}, {"inv(pa)", false}, {"lit(pa)", false}, {"bx2(pa)", false}, {"log2(pa)", false},
    {"log(pa)", false}, {"exp2(pa)", false}, {"exp(pa)", false}, {"normalize(a)", true}, {"norm(a)", true},
    {"lit(a)", true}, {"log2(a)", true}, {"exp2(a)", true},
    // arithmetic, second group
    {"abs(pa)", false}, {"tgt(pa,pb)", false}, {"tangent(pa,pb)", false}, {"reflect(pa,pb)", false},
    {"mod(pa,pb)", false}, {"floor(pa)", false}, {"mirror(pa)", false}, {"trunc(pa.x)", false}, {"round(pa)", false},
    {"degrees(pa)", false}, {"radians(pa)", false}, {"rsq(pa)", false}, {"rsqrt(pa)", false}, {"sqrt(pa)", false},
    {"abs(a)", true}, {"floor(a)", true}, {"rsq(a)", true}, {"rsqrt(b.y)", true}, {"tgt(a,b)", true},
    // trigonometry
    {"atan2(pa,pb)", false}, {"atan(pa)", false}, {"tanh(pa)", false}, {"tan(pa)", false}, {"asin(pa)", false},
    {"sinh(pa.x)", false}, {"sin(pa)", false}, {"acos(pa)", false}, {"cosh(pa)", false}, {"cos(pa)", false},
    {"sin(a)", true},
    // interpolation and impostors
    {"interpolate(iPos,iPos2,a,M)", true}, {"interpolate_base(iPos,iPos2,a)", true},
    {"normal_interpolate(iNorm,iNorm2,a,M)", true}, {"normal_interpolate_base(iNorm,iNorm2,a)", true},
    {"interpolation(iPos,iPos2,a,b,M)", true}, {"normal_interpolation(iNorm,iNorm2,a,b,M)", true},
    {"getImpostorPosition()", true}, {"getImpostorRadius()", true},
    // clamping and value packing
    {"clamp(pa,pb,pc)", false}, {"clamp(pa,0.0)", false}, {"sat(pa)", false}, {"saturate(pa.xyz)", false},
    {"RGBToIntensity(pa)", false}, {"SignedValue16ToRGB(pa.x)", false}, {"RGBToSignedValue16(pa)", false},
    {"RGBToTwoValue16(pa)", false}, {"TwoValue16ToRGB(pa.x,pb.y)", false}, {"halfValue16ToRGB(-1.0,pb.y)", false},
    {"Value16ToRGB.zw(pa.x)", false}, {"Value16ToRGB(pa)", false}, {"RGBToValue16.zw(pa)", false},
    {"RGBToValue16(pa)", false}, {"SignedValueToRGB(pa.x)", false}, {"RGBToSignedValue(pa)", false},
    {"ValueToRGB(pa.x)", false}, {"RGBToValue(pa)", false}, {"ConvertClipZ(pa)", false},
    // quarter grids
    {"Quarter(Tex0.x,Tex0.y,pa,pb,pc,pd)", false}, {"QuarterInterpolate(Tex0.x,Tex0.y,pa,pb,pc,pd)", false},
    {"QuarterInterpolateSin(Tex0.x,Tex0.y,pe.x,pa,pb,pc,pd)", false},
    // tangent frame, shadow coordinates, displacement
    {"RelativeToNormal(pa,pb)", false}, {"NormalReflection(pa,pb,pc)", false},
    {"EyePositionRelative(pa,pb,pc)", false}, {"DisplacementOffset(pa,pb)", false},
    {"AddDisplacementOffset(pa,pb)", false}, {"ProcessShadowCoord(pa)", false},
    {"CalculateShadowMappingIntegrate(pa,pb.x,0)", false}, {"CalculateShadowMapping(pa,pb.x,1)", false},
    {"BoundsViewIntegrate(pb)", false}, {"BoundsViewAffect(pb)", false}, {"BoundsView(pa)", false},
    {"ScaleToSecondary(pa)", false}, {"SecondarySign()", false}, {"DecalMappingSecondary(pa.x,pb.y)", false},
    // macros and user functions
    {"twice(pa)", false}, {"sum(pa,pb)", false}, {"shade(pa,pb.x)", false}, {"vf(a)", true}, {"twice(a)", true},
};

// Destinations: whole, masked (contiguous and not, from x and from w).
const char* const DESTS[] = {"v", "v.x", "v.xy", "v.xyz", "v.w", "v.zw", "v.xz"};

// The text stops inside [PASS0], after the pixel functions, so source_of can append the remaining
// sections. It opens on the line of the quote and ends with a newline, 33 in total; lines may be
// added without touching the expected error line, which is counted from the finished text.
const char* const HEADER = R"([VERTEXFORMAT]
    XYZ NORMAL DIFFUSE SPECULAR TEX0 TEX1 TEX2 TEX3 BLEND MORPH
[DEFINES]
    TEXTURE Tex;
    TEXTURE Tex1;
    TEXTUREVS Height;
    MATRIX M;
    MATRIX PALETTE[20];
    VECTOR a; VECTOR b; VECTOR c; VECTOR d; VECTOR e;
    VECTOR Range;
    PSVECTOR pa; PSVECTOR pb; PSVECTOR pc; PSVECTOR pd; PSVECTOR pe;
    PSVECTOR SIZETEX; PSVECTOR SIZEDEST;
[TECHNIQUE] TILED
[PASS0]
    [RENDER_STATE]
        Texture[0] Tex
        Texture[1] Tex1
        TextureVS[0] Height
    [MACROS]
        twice(r5) { r6 = r5 + r5; r6; }
        sum(r5,r6) { r7 = r5 + r6; r7; }
    [FUNCTIONS]
        vec4 vf(vec4 p)
        {
            p.x = p.x * 2.0;
            p;
        };
    [PSFUNCTIONS]
        vec4 shade(vec4 col, float k)
        {
            col.x = col.x * k;
            col;
        };
)";

// The effect of one statement `dest = rhs`, with the 0-based line of that statement.
std::string source_of(const Form& f, const char* dest, int* line) {
    std::string s = HEADER;
    auto add = [&](const std::string& l) { s += l + "\n"; };
    auto count = [&]() {
        int n = 0;
        for (char c : s) n += c == '\n';
        return n;
    };
    if (f.vertex) {
        add("    [POSITION]");
        // Gives v its four components first: a masked destination such as v.x writes only part of
        // it, and the oPos line reads it whole.
        add("        v = a;");
        *line = count();
        add(std::string("        ") + dest + " = " + f.rhs + ";");
        add("        oPos = v *4 M;");
        add("    [MAPPING0]");
        add("        oTexture0.xy = iTexture0.xy;");
    } else {
        add("    [POSITION]");
        add("        oPos = iPos *4 M;");
        add("    [MAPPING0]");
        add("        oTexture0.xy = iTexture0.xy;");
        add("    [SHADER]");
        add("        v = pa;");
        *line = count();
        add(std::string("        ") + dest + " = " + f.rhs + ";");
        add("        Out = v;");
    }
    add("[END]");
    return s;
}

// Gathers results over a whole sweep, so that one bad statement does not hide the ones after it. A
// refusal counts as a fault only when it names the wrong line.
struct Verdicts {
    std::vector<std::string> faults;
    int compiled = 0, refused = 0;
    void fault(const std::string& s) { faults.push_back(s); }
    std::string report() const {
        std::string r = std::to_string(compiled) + " compiled, " + std::to_string(refused) + " refused, " +
                        std::to_string(faults.size()) + " faults:\n";
        // Prints at most 60 faults of 300 characters, since a fault can carry a whole program
        // text. The heading still gives the full number: with 75 faults it says 75 and lists 60.
        for (size_t i = 0; i < faults.size() && i < 60; i++) r += faults[i].substr(0, 300) + "\n";
        return r;
    }
};

// A failed compile must name the statement's line.
void refusal(Verdicts& v, CVertexProgram* vp, const std::string& source, int line, const std::string& what) {
    char message[EFFECT_MESSAGE_SIZE];
    ErrorManagement(vp, source.c_str(), message);
    v.refused++;
    // Compared as a 0-based number, the way source_of counts: a refused pixel statement must
    // report 39, not 40.
    if (vp->error_line != line) v.fault(what + ": refused at line " + std::to_string(vp->error_line) + ": " + message);
}

// glslang's verdicts by program text, each text judged once (the judge answers a text the same
// each time): the pixel forms share their vertex programs, the vertex forms their pixel programs,
// and of the 2,024 statements' vertex programs 466 differ.
class Judge {
public:
    // The kind goes in front of the text in the key because the same text can pass as one stage
    // and fail as the other. The lambda holds references to the arguments, which works because
    // verdict runs it before returning or not at all.
    bool glsl(const std::string& text, bool fragment, std::string* log) {
        return verdict(fragment ? "glsl frag\n" : "glsl vert\n", text, log,
                       [&](std::string* l) { return GlslAccepts(text, fragment, l); });
    }
    // The entry point is part of the key too: one text may hold several functions, and the verdict
    // depends on which is taken as the start.
    bool hlsl(const std::string& text, const char* entry, bool fragment, std::string* log) {
        return verdict(std::string(fragment ? "hlsl frag " : "hlsl vert ") + entry + "\n", text, log,
                       [&](std::string* l) { return HlslAccepts(text, entry, fragment, l); });
    }

private:
    struct Verdict {
        bool ok;
        std::string log;
    };
    // Keyed by the full text and not a hash, so two programs can't share a verdict by accident. It
    // grows until the Judge is destroyed at the end of its test.
    std::map<std::string, Verdict> seen;
    template <class F>
    bool verdict(const std::string& kind, const std::string& text, std::string* log, F judge) {
        auto at = seen.find(kind + text);
        if (at == seen.end()) {
            Verdict v;
            // The log goes to the stored verdict first, so a later statement with the same text
            // gets the same explanation, and the caller's log may be null.
            v.ok = judge(&v.log);
            at = seen.emplace(kind + text, v).first;
        }
        // The caller's log is left as it was when the text is accepted.
        if (!at->second.ok && log) *log = at->second.log;
        return at->second.ok;
    }
};

// Takes over a malloc'd text: it copies the characters, then frees the buffer, so the caller must
// not touch the pointer again. A null becomes an empty string, and free accepts null. The GLSL and
// ARB checks read an empty pixel text as no pixel program.
std::string take(char* text) {
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

}  // namespace

// The statements of the sweep: every form into every destination, and the forms whose first
// argument is a whole vector again with that argument narrowed to three and to one component.
namespace {
// Owns its strings, unlike Form, because the narrowed right-hand sides are built at run time and
// have no literal behind them.
struct Statement {
    std::string rhs, dest;
    bool vertex;
};

// Plain forms give 7 statements and narrowed ones 7 + 6 = 13. The order is fixed by FORMS and
// DESTS, so index k means the same statement in both tests and a sample repeats from run to run.
std::vector<Statement> statements() {
    std::vector<Statement> all;
    for (const Form& f : FORMS) {
        for (const char* dest : DESTS) all.push_back({f.rhs, dest, f.vertex});
        std::string rhs = f.rhs;
        // The opening bracket ties the search to a first argument: samplebumpy(0,Tex0.xy,pa) has
        // pa last and isn't narrowed.
        const std::string arg = f.vertex ? "(a" : "(pa";
        size_t at = rhs.find(arg);
        // Must come before the sum below: npos plus the length would wrap round to a small index.
        if (at == std::string::npos) continue;
        size_t after = at + arg.size();
        // The argument must end right after the name. max(pa,pb) goes on, with at 3 and after 6;
        // float(pa.x) already has a swizzle and (pa+pb)*pc is an expression, so both stop here.
        if (after >= rhs.size() || (rhs[after] != ',' && rhs[after] != ')')) continue;
        // Puts the swizzle between the name and what follows it, so max(pa,pb) gives
        // max(pa.xyz,pb) and max(pa.x,pb), each into three destinations.
        for (const char* narrow : {".xyz", ".x"})
            for (const char* dest : {"v", "v.xy", "v.w"})
                all.push_back({rhs.substr(0, after) + narrow + rhs.substr(after), dest, f.vertex});
    }
    return all;
}
}  // namespace

TEST_F(GLTest, EveryFormCompilesForGLSLOrNamesItsLine) {
    Verdicts verdicts;
    Judge judge;
    const std::vector<Statement> all = statements();
    for (size_t k = 0; k < all.size(); k += STRIDE) {
        const Statement& st = all[k];
        {
            Form f{st.rhs.c_str(), st.vertex};
            const char* dest = st.dest.c_str();
            int line = 0;
            std::string source = source_of(f, dest, &line);
            std::string what = std::string(dest) + " = " + f.rhs + (f.vertex ? " (vertex)" : "");
            // A new compiler object for each statement, so registers, constants or an error left
            // by one can't change the next.
            auto vp = shader_test::make_vp();
            if (!vp->read_shader(source.c_str(), 0x43801)) {
                refusal(verdicts, vp.get(), source, line, what);
                continue;
            }
            verdicts.compiled++;
            std::string vs = take(vp->get_string_vsh(0)), ps = take(vp->get_string_psh(0)), log;
            // The checks form one chain, so a statement reports its first failure and no more.
            // Linking comes last as it needs both texts. An empty pixel program skips glslang but
            // is still handed to the link step.
            if (!judge.glsl(vs, false, &log)) verdicts.fault(what + ": glslang refuses the vertex program: " + log + vs);
            else if (!ps.empty() && !judge.glsl(ps, true, &log))
                verdicts.fault(what + ": glslang refuses the pixel program: " + log + ps);
            else if (!shader_test::gl_compile_link(vs, ps, &log))
                verdicts.fault(what + ": Mesa refuses: " + log);
        }
    }
    EXPECT_TRUE(verdicts.faults.empty()) << verdicts.report();
    // With SWEEP_ALL set the faults are printed without the limit of 60. They are cut at the first
    // newline unless SWEEP_TEXT is set too; a fault with no newline is printed whole, as substr
    // takes npos to mean the rest.
    if (getenv("SWEEP_ALL"))
        for (auto& f : verdicts.faults)
            std::printf("FAULT %s\n", getenv("SWEEP_TEXT") ? f.c_str() : f.substr(0, f.find('\n')).c_str());
}

namespace {

// The other targets: ARB programs loaded by Mesa, the Direct3D 10 style programs read by
// glslang's HLSL front end; the assembly effect, SM3 HLSL (glslang reads no SM3 sampler state),
// Metal and the CPU machine have no judge here, so they either compile or name the line.
struct Target {
    // Also selects the judge: the test compares it with arb and hlsl10, so a renamed entry would
    // silently lose its check.
    const char* name;
    unsigned flags;
};
const Target TARGETS[] = {{"arb", 0x43801 | VP_FLAG_LOW_LEVEL}, {"asm", 0x43802 | VP_FLAG_LOW_LEVEL},
                          {"hlsl", 0x43802 | VP_FLAG_HIGH_LEVEL}, {"hlsl10", 0x43802 | VP_FLAG_HIGH_LEVEL | 0x80000},
                          {"metal", 0x1043800}, {"cpu", 0x47800}};

}  // namespace

TEST_F(GLTest, EveryFormCompilesForTheOtherTargetsOrNamesItsLine) {
    const std::vector<Statement> all = statements();
    Judge judge;
    for (const Target& target : TARGETS) {
        // Fresh for each target, so that counts and faults aren't mixed between them.
        Verdicts verdicts;
        const std::string name = target.name;
        for (size_t k = 0; k < all.size(); k += STRIDE) {
            const Statement& st = all[k];
            Form f{st.rhs.c_str(), st.vertex};
            int line = 0;
            std::string source = source_of(f, st.dest.c_str(), &line);
            std::string what = name + ": " + st.dest + " = " + f.rhs + (f.vertex ? " (vertex)" : "");
            auto vp = shader_test::make_vp();
            if (!vp->read_shader(source.c_str(), target.flags)) {
                refusal(verdicts, vp.get(), source, line, what);
                continue;
            }
            verdicts.compiled++;
            std::string log;
            if (name == "arb") {
                std::string vs = take(vp->get_string_vsh(0)), ps = take(vp->get_string_psh(0));
                if (!ArbProgramLoads(GL_VERTEX_PROGRAM_ARB, vs, &log))
                    verdicts.fault(what + ": Mesa refuses the vertex program " + log + "\n" + vs);
                else if (!ps.empty() && !ArbProgramLoads(GL_FRAGMENT_PROGRAM_ARB, ps, &log))
                    verdicts.fault(what + ": Mesa refuses the pixel program " + log + "\n" + ps);
            } else if (name == "hlsl10") {
                // The define makes a DWORD in the generated text read as HLSL's lower-case dword.
                // It adds a line in front, so a line number in glslang's log is one higher than in
                // the generated text.
                std::string vs = "#define DWORD dword\n" + take(vp->get_string_mega_vs(0));
                std::string ps = "#define DWORD dword\n" + take(vp->get_string_mega_ps(0));
                // Both entry names carry the number of the pass asked for, 0. Unlike the ARB
                // branch, this one judges the pixel text even when the generator gave none, since
                // the define is already in front.
                if (!judge.hlsl(vs, "RenderPassVS0", false, &log))
                    verdicts.fault(what + ": glslang refuses the vertex program: " + log + vs);
                else if (!judge.hlsl(ps, "RenderPassPS0", true, &log))
                    verdicts.fault(what + ": glslang refuses the pixel program: " + log + ps);
            }
        }
        EXPECT_TRUE(verdicts.faults.empty()) << name << ": " << verdicts.report();
        if (getenv("SWEEP_ALL"))
            for (auto& f : verdicts.faults)
                std::printf("FAULT %s\n", getenv("SWEEP_TEXT") ? f.c_str() : f.substr(0, f.find('\n')).c_str());
    }
}
