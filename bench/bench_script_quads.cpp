// The scripts' screen quads on llvmpipe (headless EGL) at 1280 x 800: one frame of 10,000
// quadBlendColor calls (textured, tinted, blended rectangles of a 64 x 64 texture, the render-state
// recipe of each call while the machine state is on), against Dear ImGui 1.86 drawing the same
// rectangles of the same picture through its draw list on the same context. Both frames end with
// glFinish. And the compile of a 200-line slot effect by our effect compiler (read, translated to
// GLSL, compiled and linked by the driver) against glslang's parse of the GLSL it produced.
#include "core/framestate.h"
#include "peer_imgui.h"
#include "platform/headless/glslcheck.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "render/vertexbuffer.h"
#include "script/variable.h"
#include "scriptlib/script_services.h"
#include "scriptlib/script_quads.h"
#include "shader/vertexprogram.h"
#include "softrender/raytrace.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int W = 1280, H = 800, QUADS = 10000, SIDE = 64;

std::vector<unsigned char> picture() {
    std::vector<unsigned char> p(SIDE * SIDE * 4);
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            // Four bytes a texel, rows from y = 0. The products stay within a byte, since 4 * 63 =
            // 252 and x ^ y is also at most 63. Texel x = 5, y = 3 starts at byte 4 * (3 * 64 + 5)
            // = 788 and holds 20, 12, 24, 200.
            unsigned char* t = &p[4 * (y * SIDE + x)];
            t[0] = (unsigned char)(4 * x), t[1] = (unsigned char)(4 * y), t[2] = (unsigned char)((x ^ y) * 4), t[3] = 200;
        }
    return p;
}

// Both sides sample the same picture through separate textures: this is the index
// Render.AddTexture returns, the other a plain OpenGL name. Neither is usable until context() has
// returned true.
int ourTexture = -1;
unsigned imguiTexture = 0;

// The static initialiser runs once per process and its result is kept, failure included, so a
// benchmark can be run alone or in any order as long as it calls this first.
bool context() {
    static const bool ok = [] {
        if (!CreateHeadlessContext(W, H, false)) return false;
        if (Render.InitVideoWindowed(W, H, 0) != 1) return false;
        RENDERX = W;
        RENDERY = H;
        const std::vector<unsigned char> p = picture();
        ourTexture = Render.AddTexture(SIDE, p.data(), SIDE, 0);
        glGenTextures(1, &imguiTexture);
        glBindTexture(GL_TEXTURE_2D, imguiTexture);
        // Only level 0 is uploaded. OpenGL's default minifying filter reads mipmaps, which would
        // leave this texture incomplete, so the filter has to be set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SIDE, SIDE, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return ourTexture >= 0;
    }();
    return ok;
}

// The rectangles: x, y, w, h, r, g, b, a each, the same every run.
const std::vector<float>& rects() {
    static const std::vector<float> r = [] {
        std::vector<float> v;
        // The fixed seed repeats the sequence, and a braced list is evaluated left to right, so
        // the draws always fall to x, y, w, h, r, g, b, a in that order.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> u(0, 1);
        // Positions and sizes are cut to whole pixels. With u below 1, x is at most 1247 and w at
        // most 31, so the right edge reaches 1278 and stays inside the 1280 of W; y and h fit H
        // likewise. Alpha starts at 0.5, so no rectangle is close to invisible.
        for (int i = 0; i < QUADS; i++)
            v.insert(v.end(), {(float)(int)(u(random) * (W - 32)), (float)(int)(u(random) * (H - 32)), 8 + (float)(int)(u(random) * 24),
                               8 + (float)(int)(u(random) * 24), u(random), u(random), u(random), 0.5f + 0.5f * u(random)});
        return v;
    }();
    return r;
}

void number(Variable& v, float f) {
    v.type = VAR_FLOAT;
    v.floatValue = f;
}
void whole(Variable& v, int i) {
    v.type = VAR_INT;
    v.intValue = i;
}

void BM_ScriptQuadsFrame(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    MACHINE_STATE = 1;
    const std::vector<float>& r = rects();
    // Nine records a quad: texture, x, y, w, h as whole numbers, then r, g, b, a as floats. They
    // are filled before the timed loop, so it measures the calls alone. Quad 2 starts at record 18
    // and reads its rectangle from float 16.
    std::vector<Variable> args((size_t)QUADS * 9);
    for (int i = 0; i < QUADS; i++) {
        Variable* a = &args[(size_t)i * 9];
        whole(a[0], ourTexture);
        for (int k = 0; k < 4; k++) whole(a[1 + k], (int)r[8 * i + k]);
        for (int k = 0; k < 4; k++) number(a[5 + k], r[8 * i + 4 + k]);
    }
    for (auto _ : state) {
        Render.BEGIN();
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetViewport(0, 0, W, H);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        for (int i = 0; i < QUADS; i++) script_render_quad_color(&args[(size_t)i * 9]);
        Render.Flush();
        // Waits until the driver has finished, so rasterising counts in the frame's time and not
        // just the submission of commands.
        glFinish();
        Render.END();
    }
    state.counters["quads"] = QUADS;
}
BENCHMARK(BM_ScriptQuadsFrame)->Unit(benchmark::kMillisecond);

void BM_ImguiQuadsFrame(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    // The benchmark library may call this function several times while it settles the iteration
    // count, so this start-up can be reached more than once in a process. It stays outside the
    // timed loop.
    if (!ImguiPeerInit(W, H)) {
        state.SkipWithError("Dear ImGui's OpenGL 3 back end did not start");
        return;
    }
    const std::vector<float>& r = rects();
    for (auto _ : state) {
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ImguiPeerImages(imguiTexture, r.data(), QUADS);
        glFinish();
    }
    state.counters["quads"] = QUADS;
}
BENCHMARK(BM_ImguiQuadsFrame)->Unit(benchmark::kMillisecond);

// A slot effect of about 200 lines: a quads effect whose pixel program sums 90 terms.
std::string slotEffect() {
    // The text comes to 203 lines: 18 before the loop, two for each of the 90 terms, and 5 after
    // it.
    std::string s = "[VERTEXFORMAT]\n\tXYZ DIFFUSE TEX0\n[DEFINES]\n\tTEXTURE Tex;\n\tMATRIX PROJ;\n\tPSVECTOR K;\n"
                    "[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n\t\toPos = iPos *4 PROJ;\n\t[DIFFUSE]\n"
                    "\t\toDiffuse = iDiffuse;\n\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n\t[SHADER]\n"
                    "\t\tc = sample(0,Tex0);\n\t\tacc = c;\n";
    for (int i = 0; i < 90; i++) {
        s += "\t\tt = c * K.x + K.y;\n";
        // The weights run from 0.010000 to 0.900000, each different, so no two terms of the sum
        // are alike.
        s += "\t\tacc = acc + t * " + std::to_string(0.01 * (i + 1)) + ";\n";
    }
    s += "\t\tOut = acc;\n\t[RENDER_STATE]\n\t\tTexture[0] Tex\n\t\tTextureCoordinate[0] TexCoo0\n[END]\n";
    return s;
}

void BM_SlotEffectCompile(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const std::string source = slotEffect();
    for (auto _ : state) {
        // A new buffer each time makes every iteration compile from the source text; its set-up
        // and Release are therefore part of the measured time.
        CVertexBuffer vb;
        vb.BasicEffect();
        // Null means success. Otherwise the result is an error text that the caller must free,
        // which is done after SkipWithError has received it.
        char* message = vb.SetVertexProgram(source.c_str(), 0);
        if (message) {
            state.SkipWithError(message);
            std::free(message);
            return;
        }
        vb.Release();
    }
}
BENCHMARK(BM_SlotEffectCompile)->Unit(benchmark::kMillisecond);

void BM_GlslangParseOfTheSameEffect(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    // The effect is compiled once, untimed, just to obtain its GLSL. That step is why a GL context
    // is required here, although the loop only parses text.
    CVertexBuffer vb;
    vb.BasicEffect();
    const std::string source = slotEffect();
    if (char* message = vb.SetVertexProgram(source.c_str(), 0)) {
        state.SkipWithError(message);
        std::free(message);
        return;
    }
    // Copied into strings before Release, so the loop does not depend on storage held by vb. A
    // null text becomes an empty string, because building a std::string from null is undefined.
    const std::string vertex = vb.PassVertexText[0] ? vb.PassVertexText[0] : "";
    const std::string fragment = vb.PassFragmentText[0] ? vb.PassFragmentText[0] : "";
    vb.Release();
    for (auto _ : state) {
        // The flag is false for the vertex text and true for the fragment text. A refused vertex
        // text skips the second parse, but the run then ends with an error, so each completed
        // iteration has parsed both.
        const bool ok = GlslAccepts(vertex, false) && GlslAccepts(fragment, true);
        if (!ok) {
            state.SkipWithError("glslang refused the effect's GLSL");
            return;
        }
    }
}
BENCHMARK(BM_GlslangParseOfTheSameEffect)->Unit(benchmark::kMillisecond);

}  // namespace
