// Shared helpers of the effect-compiler tests: a compiler object on the heap, effect texts read
// into it, and the two judges of every GLSL text the compiler writes: glslang (no version line, as
// glslangValidator -d) and Mesa's compile and link on the test's headless context.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/glslcheck.h"
#include "shader/vertexprogram.h"

namespace shader_test {

inline std::unique_ptr<CVertexProgram> make_vp(int kind = -1) {
    std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
    vp->reset(kind);
    return vp;
}

// The lines of a list, in order.
inline std::vector<std::string> lines(const CList<Code>& list) {
    std::vector<std::string> r;
    for (CElement<Code>* e = list.first; e; e = e->next) r.push_back(e->data.str);
    return r;
}

inline std::string joined(const std::vector<std::string>& l) {
    std::string t;
    for (auto& s : l) t += s + "\n";
    return t;
}

// glslang's judgement of the text as a vertex ("vert") or fragment ("frag") program, as
// glslangValidator -d reads it (GLSL 1.10, compatibility profile), in this process: a start of
// the tool for each text took most of these tests' time. Its log goes to *log. True when it
// accepts the text.
inline bool glslang_accepts(const std::string& text, const char* stage, std::string* log = nullptr) {
    if (log) log->clear();
    return GlslAccepts(text, std::strcmp(stage, "frag") == 0, log);
}

// Compiles the vertex text (and the fragment text when not empty) with the ARB shader-object calls
// of the current context and links them; the logs go to *log. Needs a current context (GLTest).
bool gl_compile_link(const std::string& vertex, const std::string& fragment, std::string* log = nullptr);

// A program made by gl_compile_link and kept for drawing (0 on failure).
unsigned gl_program(const std::string& vertex, const std::string& fragment, std::string* log = nullptr);

// Expects both judges to accept the program pair; the texts and logs are printed otherwise.
inline void expect_valid_glsl(const std::string& vertex, const std::string& fragment) {
    std::string log;
    EXPECT_TRUE(glslang_accepts(vertex, "vert", &log)) << vertex << log;
    if (!fragment.empty()) {
        EXPECT_TRUE(glslang_accepts(fragment, "frag", &log)) << fragment << log;
    }
    EXPECT_TRUE(gl_compile_link(vertex, fragment, &log)) << vertex << fragment << log;
}

// A compiler that has read data/statements.fx, the declarations of the statement tables: vertex
// constants a to h, M, PALETTE[20], Range; pixel vectors pa to ph, SIZETEX, SIZEDEST; the matrix
// PM; textures Tex (sampler 0), Tex1 (sampler 1) and the vertex texture Height; the macros
// twice(r5) and sum(r5,r6); the pixel functions shade(vec4 col, float k) and the picture reads of
// the upscaling texts (FSRSample, FSRGatherRed, FSRGatherGreen, FSRGatherBlue); a TILED technique.
std::unique_ptr<CVertexProgram> statements_vp();

// One translation: statements as effect text, compiled as the [SHADER] body (the [POSITION]
// body when `vertex`), and the lines expected, each ended by a line feed.
struct Translation {
    const char* text;
    bool vertex;
    const char* lines;
};

// Compiles each text into a fresh compiler, compares the lines, and has every program built
// from them (declarations, r0 to r31, stubs of the library functions, main) accepted by
// glslangValidator and by Mesa. Needs a current context (GLTest).
void expect_translations(const Translation* cases, int count);

// The program texts around a compiled body (vertex or fragment).
std::string wrap_program(CVertexProgram* vp, const std::vector<std::string>& body, bool vertex);

// A whole effect compiled: the verdict and, per pass, the two program texts (the pixel text empty
// when get_string_psh gives none).
struct Compiled {
    std::unique_ptr<CVertexProgram> vp;
    bool ok = false;
    std::vector<std::string> vertex, pixel;
};
Compiled compile_effect(const std::string& source, int kind = -1);

// The message of the compiler's error state.
std::string effect_message(CVertexProgram* vp, const std::string& source);

// Expects every pass's programs accepted by both judges. Needs a current context (GLTest).
void expect_valid_passes(const Compiled& c);

// Draws the window-filling quad with a program (positions -1..1 on attribute 0, MultiTexCoord0
// 0..1 and VertexColor white when the program has them). Needs a current context.
void draw_window_quad(unsigned program);

// One statement that must fail, with the message ErrorManagement gives for it.
struct Refusal {
    const char* text;
    bool vertex;
    const char* message;
};
void expect_refusals(const Refusal* cases, int count);

}  // namespace shader_test
