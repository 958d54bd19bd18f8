// The GLSL lines of the reader judged by glslang and Mesa: declarations, operand texts,
// and the texture-stage emulation against Mesa's own fixed-function combiner.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/str.h"
#include "platform/headless/gltest.h"
#include "shader/tests/shadertest.h"

using shader_test::expect_valid_glsl;
using shader_test::joined;
using shader_test::lines;
using shader_test::make_vp;

namespace {

// Declarations alone are no complete shader, so each generated header gets a main put behind it;
// writing gl_Position matters because Mesa's link refuses a vertex shader that never does.
const char* const EMPTY_VERTEX_MAIN = "void main(void)\n{\n  gl_Position = vec4(0.0);\n}\n";
const char* const EMPTY_PIXEL_MAIN = "void main(void)\n{\n  gl_FragColor = vec4(0.0);\n}\n";

// A vertex program that hands the fixed attributes through.
const char* const PASS_THROUGH =
    "void main(void)\n{\n  gl_Position = gl_Vertex;\n  gl_FrontColor = gl_Color;\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n  gl_TexCoord[1] = gl_MultiTexCoord0;\n}\n";

}  // namespace

// Every kind of declaration, under an empty main.
TEST_F(GLTest, ShaderDeclarationsCompile) {
    const char* defines[] = {
        "TEXTURE Tex; TEXTURE Bump; MATRIX PROJ; CONST Half = 0.5,0.5,0.5,1;",
        "MATRIX PALETTE[300]; VECTOR Lights[8]; VECTOR L; DWORD Flags; TEXTUREVS Height;",
        "PSVECTOR Color; SHADERVECTOR Other; MATRIXPS M; SHADERMATRIX N; PSCONST K = 0.25,-1,2,3;",
        "PSMATRIX I = 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1; PSCONST Z = -0.5,0,0,1;",
    };
    for (const char* d : defines) {
        // A fresh compiler for each string keeps registers, names and errors of one set of
        // declarations out of the next.
        auto vp = make_vp();
        std::string src = std::string("[DEFINES] ") + d + "\n[TECHNIQUE]\n[PASS0]\n[RENDER_STATE]\nAlphaRef VAR\n";
        ASSERT_TRUE(vp->read_effect(src.c_str(), 0x43801)) << d << vp->error_text;
        // Reading the effect is enough to fill both header lists; no pass is compiled here. joined
        // ends every line with a newline, so main can follow directly.
        expect_valid_glsl(joined(lines(vp->vertex_global_lines)) + EMPTY_VERTEX_MAIN,
                          joined(lines(vp->pixel_global_lines)) + EMPTY_PIXEL_MAIN);
    }
}

// A variable index into a constant array is an integer expression.
TEST_F(GLTest, ShaderVariableIndex) {
    auto vp = make_vp();
    ASSERT_TRUE(vp->read_effect("[DEFINES] MATRIX PALETTE[20]; VECTOR V[4];\n[TECHNIQUE]\n", 0x43801));
    // With this flag clear, high register names fold onto low ones (r12 becomes r1), so it is set
    // before any operand is resolved.
    vp->high_level_flag = 1;
    vp->setIO(1);
    CList<Code> code;
    vp->current_lines = &code;
    // nstrings is the position in the ring of 1,024 work strings that operand texts are built in;
    // starting at 0 keeps the ring from running out. The results are copied into std::string at
    // once.
    nstrings = 0;
    std::string m = vp->var("PALETTE[r3.x]", 0);
    std::string v = vp->var("V[r1.y].xyz", 0);
    // As an index iWIndices.x becomes int(WIndices.x), whereas the same name used as a plain
    // operand becomes float(WIndices.x).
    std::string w = vp->var("PALETTE[iWIndices.x]", 0);
    std::string c = vp->var("V[2].w", 0);
    EXPECT_EQ(m, "PALETTE[int(r3.x)]");
    EXPECT_EQ(v, "V[int(r1.y)].xyz");
    EXPECT_EQ(w, "PALETTE[int(WIndices.x)]");
    EXPECT_EQ(c, "V[2].w");
    EXPECT_FALSE(vp->syntax_error) << vp->error_text;
    // r1 and r3 are float vectors here, so the shader is valid only if the int() casts are
    // present. The .xyzz behind V[...].xyz widens three components to the four that the matrix
    // product needs.
    std::string text = joined(lines(vp->vertex_global_lines)) +
                       "attribute vec4 VertexPosition;\nattribute vec4 IWeights;\nvec4 Weights;\nivec4 WIndices;\n"
                       "void main(void)\n{\n  vec4 r1 = VertexPosition;\n  vec4 r3 = VertexPosition;\n"
                       "  WIndices = ivec4(IWeights);\n  gl_Position = " + m + " * " + v + ".xyzz + " + w +
                       " * vec4(" + c + ");\n}\n";
    expect_valid_glsl(text, "");
}

// The fixed-function stages in GLSL give the pixels of Mesa's own texture combiner, for the
// operations both define alike.
TEST_F(GLTest, ShaderStageEmulationMatchesCombiner) {
    // The values reach both clamps: red under ADD is 200 + 60 = 260, held at 255, and green under
    // SUBTRACT is 100 - 120, held at 0.
    const unsigned char texel[4] = {200, 100, 50, 180};
    const float diffuse[4] = {60 / 255.0f, 120 / 255.0f, 240 / 255.0f, 90 / 255.0f};
    GLuint tex;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The default minifying filter needs mipmaps; with level 0 alone the texture would be
    // incomplete, so the filter must be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // The 2X words share the combine mode of their plain form and differ only in scale, which goes
    // to GL_RGB_SCALE.
    struct Op {
        const char* word;
        GLenum combine;
        int scale;
    } ops[] = {{"MODULATE", GL_MODULATE, 1},    {"MODULATE2X", GL_MODULATE, 2}, {"ADD", GL_ADD, 1},
               {"ADDSIGNED", GL_ADD_SIGNED, 1}, {"SUBTRACT", GL_SUBTRACT, 1},  {"SELECTARG1", GL_REPLACE, 1},
               {"SELECTARG2", GL_REPLACE, 1},   {"ADDSIGNED2X", GL_ADD_SIGNED, 2}};
    // No 2X word appears here, as the test sets no alpha scale.
    struct AlphaOp {
        const char* word;
        GLenum combine;
    } alphas[] = {{"MODULATE", GL_MODULATE}, {"ADD", GL_ADD}, {"SUBTRACT", GL_SUBTRACT},
                  {"SELECTARG1", GL_REPLACE}, {"SELECTARG2", GL_REPLACE}};
    // Both paths draw through this one lambda, so only the shading can differ. The clear keeps a
    // pixel of the previous draw from passing as a result, and the single texture coordinate stays
    // current for all four vertices.
    auto quad = [&]() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4fv(diffuse);
        glBegin(GL_QUADS);
        glTexCoord2f(0.5f, 0.5f);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
        return gltest_read_rgba(8, 8, 1, 1);
    };
    for (int i = 0; i < 8; i++) {
        const Op& op = ops[i];
        // Alpha operations wrap round after five, so colour and alpha differ in later rounds: at i
        // = 7 ADDSIGNED2X is paired with SUBTRACT.
        const AlphaOp& al = alphas[i % 5];
        // Stage 0 takes the texture first and the diffuse colour second.
        std::string states = std::string("Texture[0] Tex\nColorOp[0] ") + op.word +
                             "\nColorArg1[0] Texture\nColorArg2[0] Diffuse\nAlphaOp[0] " + al.word;
        auto vp = make_vp();
        std::string src = "[DEFINES] TEXTURE Tex;\n[TECHNIQUE]\n[RENDER_STATE]\n" + states + "\n";
        ASSERT_TRUE(vp->read_effect(src.c_str(), 0x43801));
        CList<Code> body;
        vp->compile_render_state_pixelshader(0, 0, &body);
        // The stage code assumes its registers exist and leaves its result in r0, so the wrapper
        // declares r0 to r4 and copies r0 out at the end.
        std::string fragment = joined(lines(vp->pixel_global_lines)) + "void main(void)\n{\n  vec4 r0;\n  vec4 r1;\n"
                               "  vec4 r2;\n  vec4 r3;\n  vec4 r4;\n";
        // Compiled lines carry no semicolon; it is added here.
        for (auto& l : lines(body)) fragment += "  " + l + ";\n";
        fragment += "  gl_FragColor = r0;\n}\n";
        std::string log;
        ASSERT_TRUE(shader_test::glslang_accepts(fragment, "frag", &log)) << fragment << log;
        // A sampler uniform is 0 after linking, which selects texture unit 0, where the texel is
        // bound.
        GLhandleARB program = shader_test::gl_program(PASS_THROUGH, fragment, &log);
        ASSERT_NE(program, 0u) << fragment << log;

        // Fixed function.
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, op.combine);
        // GL_REPLACE reads source 0 only, so SELECTARG2 is expressed by placing the diffuse colour
        // there; the alpha source below follows the same rule.
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, !strcmp(op.word, "SELECTARG2") ? GL_PRIMARY_COLOR : GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, op.scale);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, al.combine);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, !strcmp(al.word, "SELECTARG2") ? GL_PRIMARY_COLOR : GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR);
        auto fixed = quad();
        glDisable(GL_TEXTURE_2D);
        // Scale and mode return to their defaults so that no state of this round reaches later
        // drawing.
        glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

        glUseProgramObjectARB(program);
        auto emulated = quad();
        // Unbinding the program gives the next round its fixed-function draw back, and lets the
        // delete take effect at once.
        glUseProgramObjectARB(0);
        glDeleteObjectARB(program);
        // One step of tolerance covers rounding: ADDSIGNED on red gives 200 + 60 - 127.5 = 132.5,
        // which may be stored as 132 or 133.
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(emulated[c], fixed[c], 1) << op.word << "/" << al.word << " channel " << c;
    }
    glDeleteTextures(1, &tex);
}
