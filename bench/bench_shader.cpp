// The effect compiler: reading effects, translating statement bodies and compiling the render
// layer's built-in effects, against glslang's own parse of the GLSL programs produced and beside
// Mesa's compile and link of them.
#include "effects/builtins.h"
#include "platform/shell/window.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/effect.h"
#include "render/gl.h"
#include "shader/builtin_sources.h"
#include "shader/emulated.h"
#include "scene/zor.h"
#include "shader/vertexprogram.h"

#include <benchmark/benchmark.h>
#include "platform/headless/glslcheck.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// 1,500 vector declarations and four passes of 200 statements each (vertex and pixel sections,
// conditionals and compound assignments among them).
const std::string& generated_effect() {
    // The static local is built by the lambda on the first call and kept, so later calls hand back
    // the same string. Callers fetch it before their timing loop, which keeps the building out of
    // the measurement.
    static const std::string text = [] {
        std::string s = "[VERTEXFORMAT]\n  XYZ NORMAL DIFFUSE TEX0\n[DEFINES]\n  TEXTURE Tex;\n  MATRIX PROJ;\n";
        // Only v0 to v99 are named by the statements below; the other 1,400 declarations are there
        // to load the declaration reader and its name table.
        for (int i = 0; i < 1500; i++) s += "  VECTOR v" + std::to_string(i) + ";\n";
        s += "[TECHNIQUE]\n";
        // Each pass holds one position statement, 101 mapping lines and 100 shader lines, 202 in
        // all, so the four passes repeat the same text under different pass numbers.
        for (int p = 0; p < 4; p++) {
            s += "[PASS" + std::to_string(p) + "]\n  [POSITION]\n    oPos = iPos *4 PROJ;\n  [MAPPING0]\n";
            for (int i = 0; i < 100; i++) s += "    a" + std::to_string(i) + " = v" + std::to_string(i) + " * iNorm.x + v1;\n";
            s += "    oTexture0 = a99;\n  [SHADER]\n";
            for (int i = 0; i < 99; i++) {
                // i = 0, 10, ..., 90 give ten conditionals, each with two assignments; the other
                // 89 lines are plain sample statements.
                if (i % 10 == 0) s += "    if (Diffuse.x > 0.5) { c += Tex0; } else c = Diffuse;\n";
                else s += "    c = c * Diffuse + sample(0,Tex0);\n";
            }
            s += "    Out = c;\n  [RENDER_STATE]\n    Texture[0] Tex\n    Blend True\n    ZBuffer True\n";
        }
        return s + "[END]\n";
    }();
    return text;
}

// Creating, resetting and destroying the program object fall inside the timed loop along with the
// read, since each iteration needs an object that has read nothing yet.
void BM_ShaderReadEffect(benchmark::State& state) {
    const std::string& text = generated_effect();
    for (auto _ : state) {
        std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
        vp->reset(-1);
        bool ok = vp->read_effect(text.c_str(), 0x43801);
        // SkipWithError does not leave the function: the rest of this iteration still runs, and
        // the range-for loop ends at its next step.
        if (!ok) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(vp->vertex_global_lines.count);
    }
    state.counters["bytes"] = (double)text.size();
}
BENCHMARK(BM_ShaderReadEffect)->Unit(benchmark::kMicrosecond);

// --- statement translation ----------------------------------------------------------------------

const char* const DECLARATIONS =
    "[DEFINES]\n  TEXTURE Tex; TEXTURE Tex1;\n"
    "  PSVECTOR pa; PSVECTOR pb; PSVECTOR pc; PSVECTOR pd; PSVECTOR pe; PSVECTOR pf; PSVECTOR pg; PSVECTOR ph;\n"
    "  PSVECTOR SIZETEX; PSVECTOR SIZEDEST;\n"
    "[TECHNIQUE] TILED\n[PASS0]\n[RENDER_STATE]\n  Texture[0] Tex\n  Texture[1] Tex1\n"
    "[MACROS]\n  twice(r5) { r6 = r5 + r5; r6; }\n[END]\n";

// One statement of every family, over the eight variables pa..ph (each a pixel vector).
const char* const FAMILY_STATEMENTS[] = {
    "Out = pa-pb+pc", "Out = pa*pb/pc", "Out.x = pa.x*pb.y", "Out = pa|pb", "Out = pa^pb", "Out = twice(pa)",
    "Out.xyz = vec3(pa.x,pb.y,pc.z+pd.w)", "Out = vec4(pa.x,pb.y,pc.z,pd.w)", "Out = max(pa,pb)", "Out = min(pa+pb,pc)",
    "Out.xy = pow(pa.xy,2.0)", "Out = sge(pa,pb)", "Out.x = plane(pa,pb)", "Out = sample(0,Tex0)",
    "Out = samplehalf(1,Tex1.xy)", "Out = samplesecondary(0,Tex0.xy)", "Out = sampledepth(0,Tex0.zw)",
    "Out = gatherRed(0,Tex0.xy)", "Out = fsrEASU(Tex0)", "Out = samplebumpy(0,Tex0.xy,pa)", "Out = mul_x2(pa,pb)",
    "Out = mul_sat(pa,pb)", "Out.x = rcp(pa)", "Out = InsideBall(pa)", "Out = Lighting(pa,pb,pc,pd)",
    "Out = Polynomial(pa,1,0,0,0)", "Out.x = ShadowMappingSimple(0,pa,pb.x)", "Out = TextureSpaceSimple(0,pa,pb)",
    "Out = dot(pa,pb)", "Out = dotbx2(pa,pb)", "Out = scale(pa,2.0)", "Out = HalfScaleNorm(pa)",
    "Out = FallOffRange(pb)", "Out = CompleteFallOffRange(pb,Out.a)", "Out = frc(pa)", "Out.xy = fract(pa.xy)",
    "Out = compare(pa,pb,pc)", "Out = refract(pa,pb,pc.x)", "Out = mix(pa,pb,pc)", "Out = lerp_sat(pa,pb,pc)",
    "Out = smoothstep(pa,pb,pc)", "Out = normalize(pa)", "Out.x = norm(pa)", "Out = bx2(pa)", "Out = exp2(pa)",
    "Out = abs(pa)", "Out = floor(pa*pb)", "Out = round(pa)", "Out = rsqrt(pa)", "Out = mirror(pa)",
    "Out = reflect(pa,pb)", "Out = tgt(pa,pb)", "Out = atan2(pa,pb)", "Out = tanh(pa)", "Out = sin(pa*pb)",
    "Out = clamp(pa,pb,pc)", "Out = sat(pa)", "Out.x = RGBToIntensity(pa)", "Out = ValueToRGB(pa.x)",
    "Out = RGBToValue(pa)", "Out = TwoValue16ToRGB(pa.x,pb.y)", "Out = ConvertClipZ(pa)",
    "Out.x = QuarterInterpolate(pa.x,pa.y,pb,pc,pd,pe)", "Out.x = Quarter(pa.x,pa.y,pb,pc,pd,pe)",
    "Out = RelativeToNormal(pa,pb)", "Out = EyePositionRelative(pa,pb,pc)", "Out = ProcessShadowCoord(pa)",
    "Out.x = CalculateShadowMapping(pa,pb.x,0)", "Out = BoundsView(pa)", "Out.xy = DecalMappingSecondary(pa.x,pb.y)",
    "Out = pe+pf-pg*ph",
};

// A [SHADER] body of 2,000 statements cycling through the families.
const std::string& generated_body() {
    // The body opens with a full write of Out, because later statements write only some of its
    // components, such as Out.x, or read it, as the one that takes Out.a does.
    static const std::string body = [] {
        std::string s = "Out = pa;\n";
        const int n = (int)(sizeof(FAMILY_STATEMENTS) / sizeof(FAMILY_STATEMENTS[0]));
        // The index starts at 1, so the first family used is "Out = pa*pb/pc" and entry 0 first
        // comes at i = 71. With 71 entries, the 1,999 steps use entries 1 to 11 29 times and each
        // of the others 28 times.
        for (int i = 1; i < 2000; i++) s += std::string(FAMILY_STATEMENTS[i % n]) + ";\n";
        return s;
    }();
    return body;
}

// Stubs of the library functions that the calls name, so that glslang parses the program alone.
const char* const STUBS =
    "#define AU2 vec2\n#define AF3 vec3\n"
    "vec3 libpolynomial(vec3 col, vec4 k) { return col; }\n"
    "float libcalcsimpleshadow0(vec4 p, float z) { return z; }\n"
    "vec3 libsimplemouss0(vec3 p, vec4 m) { return p; }\n"
    "vec4 TiledSample0(vec2 m) { return vec4(m, 0.0, 1.0); }\n"
    "void FsrEasuCon(float a, float b, float c, float d, float e, float f) {}\n"
    "vec3 FsrEasuF(vec2 p) { return vec3(p, 0.0); }\n";

// Translates the generated body; the fragment program text around it when `program` is given.
bool translate_body(std::string* program) {
    // The order matters: reset, then the declarations, then the body. The body names pa to ph, the
    // two textures and the macro twice, and these are known to the program only once DECLARATIONS
    // has been read.
    std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
    vp->reset(-1);
    if (!vp->read_effect(DECLARATIONS, 0x43801)) return false;
    // compile_body puts the translated statements in this list, while the global lines and the set
    // of used registers stay in the program object; the text below is put together from all three.
    CList<Code> lines;
    if (!vp->compile_body(generated_body().c_str(), false, &lines)) return false;
    // The text is appended, not assigned, so the caller passes an empty string. Both failure
    // returns come before this point and leave the string as it was.
    if (program) {
        std::string& t = *program;
        // Global lines go first and the stubs before main, since GLSL wants a name declared before
        // it is used. The stubs use the AU2 and AF3 macros only through their own defines.
        for (CElement<Code>* e = vp->pixel_global_lines.first; e; e = e->next) t += std::string(e->data.str) + "\n";
        t += STUBS;
        t += "void main(void)\n{\n";
        // Just the registers that the translation marked as used are declared, each as a vec4
        // local of main.
        for (int r = 0; r < VP_REGISTERS; r++)
            if (vp->used_registers[r]) t += "  vec4 r" + std::to_string(r) + ";\n";
        // Body lines are stored without their closing semicolon. Control lines get none, because a
        // semicolon after an if header, for example, would end the conditional there and detach
        // its block.
        for (CElement<Code>* e = lines.first; e; e = e->next)
            t += "  " + std::string(e->data.str) + (vp_control_line(e->data.str) ? "\n" : ";\n");
        // The colour is taken from r0, so the program parses only when the body has marked
        // register 0 as used and it was declared above.
        t += "  gl_FragColor = r0;\n}\n";
    }
    return true;
}

// With a null program the assembly of the GLSL text is skipped. The time covers a new program
// object, the read of the short declarations and the translation of the 2,000 statements.
void BM_ShaderTranslateBody(benchmark::State& state) {
    for (auto _ : state)
        if (!translate_body(nullptr)) state.SkipWithError("translation failed");
}
BENCHMARK(BM_ShaderTranslateBody)->Unit(benchmark::kMicrosecond);

// glslang's parse of the fragment program produced, version 110, compatibility profile.
void BM_GlslangParseProduced(benchmark::State& state) {
    // The program is translated once, ahead of the loop, so the loop times glslang alone on a
    // fixed text. The flag true passed to GlslAccepts marks a fragment program; vertex texts are
    // passed with false.
    std::string program;
    if (!translate_body(&program)) {
        state.SkipWithError("translation failed");
        return;
    }
    std::string log;
    for (auto _ : state) {
        if (!GlslAccepts(program, true, &log)) {
            // The log that glslang filled becomes the error message, so a refused translation
            // shows its reason in the benchmark output.
            state.SkipWithError(log.c_str());
            break;
        }
    }
    state.counters["bytes"] = (double)program.size();
}
BENCHMARK(BM_GlslangParseProduced)->Unit(benchmark::kMicrosecond);

// --- the whole compile of the built-in effects ---------------------------------------------------

const char* const BUILTINS[] = {
    shader_hll_diffuse, shader_hll_diffuse_alphatest, shader_hll_diffuse_model, shader_hll_diffuse_alphatest_model,
    shader_hll_diffuse_nomap, shader_hll_quad, shader_hll_quad_blend, shader_hll_quad_alphatest, shader_hll_quad2,
    shader_hll_quadblur, shader_hll_quadbump, shader_hll_quadspec, shader_hll_quadglow, shader_hll_quadglow2,
    shader_hll_multitexture_mod_mod, shader_hll_multitexture_mod_mod_at, shader_hll_multitexture_mod_add,
    shader_hll_multitexture_mod_add_at, shader_hll_multitexture_add_mod, shader_hll_multitexture_add_mod_at,
    shader_hll_multitexture_add_add, shader_hll_multitexture_add_add_at, shader_hll_lighting_8_morph,
    shader_hll_lighting_8_specular_morph, shader_hll_lighting_8_morph_at, shader_hll_lighting_8_specular_morph_at,
    shader_hll_lighting_8, shader_hll_lighting_8_at, shader_hll_lighting_8_specular, shader_hll_lighting_8_specular_at,
    script_hll_stencil_simple, script_hll_stencil_alternative, script_hll_stencil_simple_morph,
    script_hll_stencil_alternative_morph, shader_hll_envmap1, shader_hll_envmap1_morph, shader_hll_envmap2,
    shader_hll_envmap2_morph, shader_hll_bump_mapping, shader_hll_bump_mapping_s, shader_hll_bump_mapping_anim,
    shader_hll_bump_mapping_displacement, shader_hll_bump_mapping_displacement_s, shader_hll_point_cloud};

// The render layer's built-ins and the 128 texts of a scene's built-in effects.
std::vector<const char*> all_builtins() {
    // Only pointers are gathered here. BuiltinEffect::text points to the variable that holds the
    // source, hence the extra dereference.
    std::vector<const char*> v(std::begin(BUILTINS), std::end(BUILTINS));
    for (const BuiltinEffect& e : BUILTIN_EFFECTS) v.push_back(*e.text);
    return v;
}
// This counts effects, not passes: an effect with several passes adds one vertex text and one
// pixel text for each, so the text vectors can be longer than this number.
const int BUILTIN_COUNT = (int)(sizeof(BUILTINS) / sizeof(BUILTINS[0])) + BUILTIN_EFFECT_COUNT;

// Compiles every built-in effect as the render layer does (reset, read, both texts of each pass);
// the texts go to `vertex` and `pixel` when given.
bool compile_builtins(std::vector<std::string>* vertex, std::vector<std::string>* pixel) {
    // Each effect gets its own program object, so nothing declared by one is visible to the next.
    // The first effect that fails to read ends the run and leaves the vectors with the texts
    // gathered so far.
    for (const char* source : all_builtins()) {
        std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
        vp->reset(-1);
        if (!vp->read_shader(source, 0x43801)) return false;
        for (int p = 0; p < vp->get_pass_count(); p++) {
            // Both texts are fetched even when no vector is given, since producing them is part of
            // the work that BM_ShaderCompileBuiltins times.
            char* v = vp->get_string_vsh(p);
            char* f = vp->get_string_psh(p);
            if (vertex) vertex->push_back(v);
            // A pass without a pixel text is stored as an empty string, which keeps vertex[i] and
            // pixel[i] on the same pass. Users of the vectors test for empty before they hand the
            // text on.
            if (pixel) pixel->push_back(f ? f : "");
            // The caller owns both strings and releases them with free, not delete. The vectors
            // hold copies, and free accepts the null of a pass without a pixel text.
            std::free(v);
            std::free(f);
        }
    }
    return true;
}

void BM_ShaderCompileBuiltins(benchmark::State& state) {
    for (auto _ : state)
        if (!compile_builtins(nullptr, nullptr)) state.SkipWithError("a built-in effect failed");
    state.counters["effects"] = BUILTIN_COUNT;
}
BENCHMARK(BM_ShaderCompileBuiltins)->Unit(benchmark::kMicrosecond);

// glslang's parse of every program text the built-ins compile to.
void BM_GlslangParseBuiltins(benchmark::State& state) {
    // The texts are compiled once before timing, so the loop measures glslang alone.
    std::vector<std::string> vertex, pixel;
    if (!compile_builtins(&vertex, &pixel)) {
        state.SkipWithError("a built-in effect failed");
        return;
    }
    for (auto _ : state) {
        // A refusal does not stop this inner loop; the remaining programs are still parsed before
        // the benchmark ends.
        for (size_t i = 0; i < vertex.size(); i++)
            if (!GlslAccepts(vertex[i], false) || (!pixel[i].empty() && !GlslAccepts(pixel[i], true)))
                state.SkipWithError("glslang refused a program");
    }
    state.counters["effects"] = BUILTIN_COUNT;
}
BENCHMARK(BM_GlslangParseBuiltins)->Unit(benchmark::kMicrosecond);

// Mesa's compile and link of every built-in's programs, as the render layer makes them.
void BM_MesaCompileLinkBuiltins(benchmark::State& state) {
    std::vector<std::string> vertex, pixel;
    // The texts are made first, so a failure there returns before any context exists and leaves
    // nothing to destroy.
    if (!compile_builtins(&vertex, &pixel) || !CreateHeadlessContext(64, 64, false)) {
        state.SkipWithError("no programs or no context");
        return;
    }
    for (auto _ : state) {
        for (size_t i = 0; i < vertex.size(); i++) {
            // The handles start at zero and are tested before deletion, so a pass that fails part
            // way releases just the objects it did create.
            uint32_t program = 0, vs = 0, fs = 0;
            // A null result means success; otherwise it is a log that the caller frees. A pass
            // without a pixel text is passed as null, not as an empty source.
            char* log = CompileGLSLPass(vertex[i].c_str(), pixel[i].empty() ? nullptr : pixel[i].c_str(), &program, &vs, &fs);
            if (log) {
                state.SkipWithError("Mesa refused a program");
                std::free(log);
            }
            // Deletion is part of the timed work. A shader still attached to a program is only
            // marked for deletion by OpenGL and goes away with the program, so this order is
            // valid.
            if (vs) glDeleteObjectARB(vs);
            if (fs) glDeleteObjectARB(fs);
            if (program) glDeleteObjectARB(program);
        }
    }
    DestroyHeadlessContext();
    state.counters["effects"] = BUILTIN_COUNT;
}
BENCHMARK(BM_MesaCompileLinkBuiltins)->Unit(benchmark::kMillisecond)->Iterations(3);

// A new scene builds the effects of a shadow method (Mesa's compile and link included) and releases
// them again.
void BM_SceneShadersInit(benchmark::State& state) {
    // The window must exist before the render device is set up on it, and InitVideoWindowed
    // reports success with 1. The short circuit skips the device when there is no window.
    if (!OpenHeadlessWindow(64, 64) || Render.InitVideoWindowed(64, 64, 0) != 1) {
        state.SkipWithError("no context or no render device");
        return;
    }
    int built = 0;
    for (auto _ : state) {
        // The scene's constructor is timed together with shaders_init. shadowMethod has to be set
        // between the two, as it selects which effects are built.
        std::unique_ptr<ZOR> scene(new ZOR);
        scene->shadowMethod = (int)state.range(0);
        scene->shaders_init();
        built = (int)scene->OwnedEffects.size();
        // The clock is stopped around the destruction of the scene, so the time covers building
        // only. The count is read beforehand, while the scene still holds its effects.
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["effects"] = built;
}
BENCHMARK(BM_SceneShadersInit)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- the other dialects and the CPU interpreter -------------------------------------------------

// An effect every dialect translates (matrix transforms, normalize, dot, products, max).
const char* const DIALECT_EFFECT =
    "[VERTEXFORMAT]\nXYZ NORMAL DIFFUSE TEX0\n[DEFINES]\nMATRIX WORLD;\nMATRIX VIEWPROJ;\nVECTOR Light;\n"
    "VECTOR Tint;\nPSVECTOR Gain;\n[TECHNIQUE]\n[PASS0]\n[POSITION]\np = iPos *4 WORLD;\noPos = p *4 VIEWPROJ;\n"
    "[DIFFUSE]\nn = iNorm *3 WORLD;\nn = normalize(n);\nd = n | Light;\nc = d * Tint;\noDiffuse = max(c, iDiffuse);\n"
    "[MAPPING0]\noTexture0.xy = iTexture0.xy;\n[SHADER]\nOut = Diffuse * Gain;\n[END]\n";

// Compiles the effect for one flag word and fetches its texts as the target's caller does.
void BM_ShaderCompileDialect(benchmark::State& state) {
    // FLAGS and NAMES run in parallel and are indexed by the benchmark argument: argument 3
    // compiles with the fourth flag word and is labelled hlsl. A new dialect needs an entry in
    // both tables and a wider DenseRange below.
    static const unsigned FLAGS[] = {0x43801, 0x43801 | VP_FLAG_LOW_LEVEL, 0x43802 | VP_FLAG_LOW_LEVEL,
                                     0x43802 | VP_FLAG_HIGH_LEVEL, 0x43802 | VP_FLAG_HIGH_LEVEL | 0x80000, 0x1043800,
                                     0x47800};
    static const char* const NAMES[] = {"glsl", "arb", "asm", "hlsl", "hlsl10", "metal", "cpu"};
    unsigned flags = FLAGS[state.range(0)];
    for (auto _ : state) {
        std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
        vp->reset(-1);
        if (!vp->read_shader(DIALECT_EFFECT, flags)) state.SkipWithError("the effect failed");
        // Pass 0 is the only pass that DIALECT_EFFECT declares, so these two texts are its whole
        // output.
        char* v = vp->get_string_vsh(0);
        char* f = vp->get_string_psh(0);
        benchmark::DoNotOptimize(v);
        std::free(v);
        std::free(f);
    }
    state.SetLabel(NAMES[state.range(0)]);
}
BENCHMARK(BM_ShaderCompileDialect)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// Shared by the interpreter benchmark and the plain loop, so that their times compare for the same
// amount of work.
const int EXEC_VERTICES = 20000;

std::vector<float> exec_positions() {
    std::vector<float> p(3 * EXEC_VERTICES);
    // Values run from -0.5 in steps of 0.01 to 0.46 and start again every 97 floats. As 97 is not
    // a multiple of 3, the same position returns only after 97 vertices.
    for (size_t i = 0; i < p.size(); i++) p[i] = (float)(i % 97) * 0.01f - 0.5f;
    return p;
}

CMatrix exec_matrix() {
    CMatrix m;
    // The elements rise by 0.1 in row order, from -0.7 at [0][0] to 0.8 at [3][3], so the matrix
    // is full and no row or column can be skipped as identity.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) m.m[r][c] = 0.1f * (float)(r * 4 + c) - 0.7f;
    return m;
}

// The interpreter's M4X4 of 20,000 positions (one instruction, outputs stored).
void BM_EmulatedTransform(benchmark::State& state) {
    std::unique_ptr<CEmulatedVertexProgram> e(new CEmulatedVertexProgram);
    e->Init();
    // Constants are loaded from slot 0, the c0 that the instruction names; M4X4 takes its four
    // matrix rows from consecutive constants. Setup happens once, and only Exec is timed.
    e->Set(0, exec_matrix());
    if (!e->Add(EVP_M4X4, "oPos", "v0", "c0")) state.SkipWithError("Add failed");
    std::vector<float> p = exec_positions();
    for (auto _ : state) {
        // Positions are the only stream supplied, matching the single instruction, which reads v0.
        e->Exec(EXEC_VERTICES, p.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, 0, nullptr,
                nullptr, 0);
        benchmark::DoNotOptimize(e->output_positions[0]);
    }
}
BENCHMARK(BM_EmulatedTransform)->Unit(benchmark::kMicrosecond);

// The same transform as a plain loop over the core matrix.
void BM_CMatrixTransform(benchmark::State& state) {
    CMatrix m = exec_matrix();
    // The output buffer is allocated ahead of the loop, so the timing holds no allocation.
    std::vector<float> p = exec_positions(), out(3 * EXEC_VERTICES);
    for (auto _ : state) {
        for (int i = 0; i < EXEC_VERTICES; i++) {
            const float x = p[3 * i], y = p[3 * i + 1], z = p[3 * i + 2];
            // Row vector times matrix with w taken as 1, so row 3 is added as the translation.
            // Vertex 0 is (-0.5, -0.49, -0.48), and its x becomes 0.35 + 0.147 - 0.048 + 0.5 =
            // 0.949. The fourth column is not computed.
            for (int j = 0; j < 3; j++) out[3 * i + j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
        }
        benchmark::DoNotOptimize(out[0]);
    }
}
BENCHMARK(BM_CMatrixTransform)->Unit(benchmark::kMicrosecond);

}  // namespace
