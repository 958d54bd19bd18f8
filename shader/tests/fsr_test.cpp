// The upscaling and sharpening texts of pixel programs, drawn on Mesa: a flat image stays flat
// through EASU upscaling, RCAS sharpening and the sharpening slot's four-channel filter.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless/gltest.h"
#include "shader/tests/shadertest.h"

namespace {

// Opening shared by the sources of this file. draw_flat sets Tex, SIZETEX, SIZEDEST and K by these
// names, so a rename here has to be made there too.
const char* const HEAD = "[VERTEXFORMAT]\nXYZ TEX0\n[DEFINES]\nTEXTURE Tex;\nPSVECTOR SIZETEX;\nPSVECTOR SIZEDEST;\n"
                         "PSVECTOR K;\n";
const char* const PASS = "[PASS0]\n[POSITION]\noPos = iPos;\n[MAPPING0]\noTexture0.xy = iTexture0.xy;\n";

// The gather functions are written in the effect itself and all read stage 0, which the render
// state binds to Tex; fsrEASU is handed only the coordinate.
const char* const EASU_PASS =
    "[PSFUNCTIONS]\n"
    "vec4 FSRGatherRed(vec2 m)\n{\n c = gatherRed(0,m);\n c;\n};\n"
    "vec4 FSRGatherGreen(vec2 m)\n{\n c = gatherGreen(0,m);\n c;\n};\n"
    "vec4 FSRGatherBlue(vec2 m)\n{\n c = gatherBlue(0,m);\n c;\n};\n"
    "[SHADER]\nm = coord(Tex0);\nOut = fsrEASU(m);\n[RENDER_STATE]\nTexture[0] Tex\n[END]\n";

// K.x is the first argument of fsrRCAS; draw_flat sets it to 0.2.
const char* const RCAS_PASS =
    "[PSFUNCTIONS]\nvec4 FSRSample(vec2 m)\n{\n c = sample(0,m);\n c;\n};\n"
    "[SHADER]\nm = coord(Tex0);\nOut = fsrRCAS(K.x,m);\n[RENDER_STATE]\nTexture[0] Tex\n[END]\n";

// A plain sample of stage 0 that names no filter. Sharpening comes in only through the slot flag
// that compile sets.
const char* const SLOT_PASS = "[SHADER]\nm = coord(Tex0);\nOut = sample(0,m.xy);\n[RENDER_STATE]\nTexture[0] Tex\n[END]\n";

// After a failure only ok and error are filled; vertex and pixel stay empty.
struct Programs {
    bool ok;
    std::string vertex, pixel, error;
};

Programs compile(const std::string& source, bool slot0) {
    auto vp = shader_test::make_vp();
    // Set before read_shader, because the programs are built from the state the object has while
    // it reads the source.
    vp->sharpen_slot_enabled[0] = slot0;
    Programs r;
    r.ok = vp->read_shader(source.c_str(), 0x43801);
    if (!r.ok) {
        r.error = shader_test::effect_message(vp.get(), source);
        return r;
    }
    // Both strings belong to the caller and come from malloc, hence std::free below. The pixel
    // string may be null, which std::string must not be built from, so it becomes an empty text.
    char* v = vp->get_string_vsh(0);
    char* f = vp->get_string_psh(0);
    r.vertex = v;
    r.pixel = f ? f : "";
    std::free(v);
    std::free(f);
    return r;
}

// Draws the program over the window with a flat 16 x 16 texture and returns the window.
std::vector<unsigned char> draw_flat(const Programs& p, const unsigned char rgba[4]) {
    std::string log;
    unsigned program = shader_test::gl_program(p.vertex, p.pixel, &log);
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value. The empty vector returned next then fails the size check in expect_flat.
    EXPECT_NE(program, 0u) << p.pixel << log;
    if (!program) return {};
    std::vector<unsigned char> texels(16 * 16 * 4);
    for (size_t i = 0; i < texels.size(); i++) texels[i] = rgba[i % 4];
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The default minifying filter reads mipmaps. Only level 0 is uploaded, so without this line
    // the texture would be incomplete and would not sample its texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Has to come before the glUniform calls, which write to the program in use.
    glUseProgramObjectARB(program);
    glUniform1iARB(glGetUniformLocationARB(program, "Tex"), 0);
    const float W = GLTest::WIDTH, H = GLTest::HEIGHT;
    for (const char* name : {"SIZETEX"}) {
        GLint at = glGetUniformLocationARB(program, name);
        // The location is -1 when the program does not use the name. Sizes go in as width, height
        // and their reciprocals: 16, 16, 0.0625, 0.0625.
        if (at >= 0) glUniform4fARB(at, 16, 16, 1.0f / 16, 1.0f / 16);
    }
    for (const char* name : {"SIZEDEST", "SIZEDEST0"}) {
        GLint at = glGetUniformLocationARB(program, name);
        if (at >= 0) glUniform4fARB(at, W, H, 1.0f / W, 1.0f / H);
    }
    GLint k = glGetUniformLocationARB(program, "K");
    if (k >= 0) glUniform4fARB(k, 0.2f, 0, 0, 0);
    // Alpha is cleared to 0 while expect_flat wants 255, so a pixel the quad leaves out fails even
    // in the black case, where its colour alone would match.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    shader_test::draw_window_quad(program);
    std::vector<unsigned char> window = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    glDeleteTextures(1, &tex);
    glDeleteObjectARB(program);
    return window;
}

void expect_flat(const std::vector<unsigned char>& window, const unsigned char rgba[4], const char* what) {
    ASSERT_EQ(window.size(), (size_t)GLTest::WIDTH * GLTest::HEIGHT * 4);
    int worst = 0;
    for (size_t i = 0; i < window.size(); i++) {
        // The window has to be opaque whatever alpha the texture had. One step of rounding per
        // channel is allowed: for a wanted 150, 149 to 151 pass and 152 fails.
        int want = i % 4 == 3 ? 255 : rgba[i % 4];
        worst = std::max(worst, std::abs(window[i] - want));
    }
    EXPECT_LE(worst, 1) << what;
}

}  // namespace

TEST_F(GLTest, FlatImagesStayFlat) {
    // The first colour has three different channels, so swapped channels would show. Black and
    // white put the filters at the two ends of the range.
    const unsigned char colours[3][4] = {{100, 150, 200, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}};
    struct Case {
        const char* what;
        std::string source;
        bool slot0;
    } cases[] = {
        {"EASU", std::string(HEAD) + "[TECHNIQUE]\n" + PASS + EASU_PASS, false},
        {"RCAS", std::string(HEAD) + "[TECHNIQUE]\n" + PASS + RCAS_PASS, false},
        {"sharpening slot 0", std::string(HEAD) + "[TECHNIQUE]\n" + PASS + SLOT_PASS, true},
    };
    for (const Case& c : cases) {
        Programs p = compile(c.source, c.slot0);
        ASSERT_TRUE(p.ok) << c.what << ": " << p.error;
        shader_test::expect_valid_glsl(p.vertex, p.pixel);
        for (const auto& colour : colours) expect_flat(draw_flat(p, colour), colour, c.what);
    }
}

// The upscaling and sharpening texts together in one program (one portability layer), and the
// tiled sample of a sharpened destination.
TEST_F(GLTest, UpscalingTextsCombine) {
    std::string both = std::string(HEAD) + "[TECHNIQUE]\n" + PASS + EASU_PASS;
    Programs p = compile(both, true);
    ASSERT_TRUE(p.ok) << p.error;
    // Slot 0 is on although the source only asks for EASU, so the one pixel program has to hold
    // both texts without defining anything twice.
    EXPECT_NE(p.pixel.find("FsrEasuF("), std::string::npos);
    EXPECT_NE(p.pixel.find("FsrRcasF0("), std::string::npos);
    shader_test::expect_valid_glsl(p.vertex, p.pixel);

    std::string tiled = std::string(HEAD) + "[TECHNIQUE]\nTILED\n" + PASS +
                        "[SHADER]\nm = coord(Tex0);\nb = samplebumpy(0,m,m);\nOut = sample(0,m.xy);\nOut = Out * b;\n"
                        "[RENDER_STATE]\nTexture[0] Tex\n[END]\n";
    Programs t = compile(tiled, true);
    ASSERT_TRUE(t.ok) << t.error;
    EXPECT_NE(t.pixel.find("AF4 TiledSample0(AF2 m)"), std::string::npos) << t.pixel;
    shader_test::expect_valid_glsl(t.vertex, t.pixel);
}
