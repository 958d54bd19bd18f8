// Values of the built-ins on Mesa: a statement body compiled as a pixel program draws one pixel
// of a float target from uniform inputs, and the pixel equals a C++ evaluation of the built-in's
// formula.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/headless/gltest.h"
#include "shader/tests/shadertest.h"

using shader_test::lines;

namespace {

// One pixel or one uniform. The four floats must stay adjacent and in this order, because draw()
// lets glReadPixels write all four through the address of x.
struct V4 {
    float x, y, z, w;
};

using Inputs = V4[6];  // pa to pf

// A body, the values bound to pa to pf, and the formula that gives the wanted pixel from the same
// inputs. Inputs left out of a row's initialiser are zero.
struct ValueCase {
    const char* text;
    Inputs in;
    std::function<V4(const Inputs&)> expect;
};

float dot3(const V4& a, const V4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float dot4(const V4& a, const V4& b) { return dot3(a, b) + a.w * b.w; }
V4 splat(float v) { return {v, v, v, v}; }
// Applies f component by component. The function pointer's float signature also picks the float
// overload when std::atan2 or std::sinh is passed.
V4 each(const V4& a, const V4& b, float (*f)(float, float)) { return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), f(a.w, b.w)}; }
V4 each(const V4& a, float (*f)(float)) { return {f(a.x), f(a.y), f(a.z), f(a.w)}; }

// Smoothstep for one component. With edges 0.1 and 0.9 and x = 0.25, t is 0.1875 and the result
// about 0.0923. Equal edges would divide by zero, so the rows using it keep e0 below e1.
float smooth(float e0, float e1, float x) {
    float t = std::min(1.0f, std::max(0.0f, (x - e0) / (e1 - e0)));
    return t * t * (3 - 2 * t);
}

// The falloff factor of distance d for the range R (far x, near y, slope z).
float falloff(float d, const V4& r) { return d < r.y ? 1.0f : d > r.x ? 0.0f : (r.x - d) * r.z; }

// The quarter grid of rows r0..r3 at (u, v): nearest cell.
float quarter(float u, float v, const V4* rows) {
    // A boundary belongs to the upper cell: 0.25 gives 1 and 0.75 gives 3. v picks the row and u
    // the component within it.
    auto cell = [](float t) { return t < 0.25f ? 0 : t < 0.5f ? 1 : t < 0.75f ? 2 : 3; };
    const V4& row = rows[cell(v)];
    const float c[4] = {row.x, row.y, row.z, row.w};
    return c[cell(u)];
}

// Piecewise bilinear by thirds (boundaries 0.333 and 0.666, the last third 0.334 wide).
float quarter_interpolate(float u, float v, const V4* rows) {
    // Gives the index of the third that holds t and, through local, the position inside it from 0
    // to 1. At exactly 0.333 the index is 1 and local is 0. The index stops at 2, so the reads at
    // index + 1 stay within four rows and four columns.
    auto third = [](float t, float* local) {
        if (t < 0.333f) {
            *local = t / 0.333f;
            return 0;
        }
        if (t < 0.666f) {
            *local = (t - 0.333f) / 0.333f;
            return 1;
        }
        *local = (t - 0.666f) / 0.334f;
        return 2;
    };
    float tu, tv;
    int iu = third(u, &tu), iv = third(v, &tv);
    const V4& p = rows[iv];
    const V4& q = rows[iv + 1];
    const float pc[4] = {p.x, p.y, p.z, p.w}, qc[4] = {q.x, q.y, q.z, q.w};
    // Interpolates along v in the two neighbouring columns, then along u between them. On GRID at
    // u = 0.25, v = 0.2: tu is about 0.751 and tv about 0.601, so z is about 3.402, w about 4.402
    // and the result about 4.153.
    float z = pc[iu] + tv * (qc[iu] - pc[iu]);
    float w = pc[iu + 1] + tv * (qc[iu + 1] - pc[iu + 1]);
    return z + tu * (w - z);
}

// A and B mix signs so that atan2 meets several quadrants. C stays between 0 and 1, which lets it
// serve as interpolation weights.
const V4 A = {0.3f, -0.7f, 1.25f, 0.5f}, B = {0.8f, 0.15f, -0.4f, 2.0f}, C = {0.25f, 0.5f, 0.75f, 0.9f};
// All sixteen values differ, by 1 along a row and by 4 between rows, so a wrong row or column
// cannot give the right number by chance.
const V4 GRID[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};

// Where a body changes or reads part of Out, it first sets Out whole from pa or pb, so the
// components left alone have known values to compare.
const ValueCase CASES[] = {
    {"Out = dot(pa,pb);", {A, B}, [](const Inputs& i) { return splat(dot3(i[0], i[1])); }},
    {"Out = dot4(pa,pb);", {A, B}, [](const Inputs& i) { return splat(dot4(i[0], i[1])); }},
    {"Out = dot_sat(pa,pb);", {A, C}, [](const Inputs& i) { return splat(std::min(1.0f, std::max(0.0f, dot3(i[0], i[1])))); }},
    {"Out = dotbx2(pa,pb);", {A, C},
     [](const Inputs& i) {
         // Taking 0.5 from both sides and multiplying the sum by 4 equals the dot product of 2a -
         // 1 and 2b - 1. The w parts do not take part.
         V4 a = {i[0].x - 0.5f, i[0].y - 0.5f, i[0].z - 0.5f, 0}, b = {i[1].x - 0.5f, i[1].y - 0.5f, i[1].z - 0.5f, 0};
         return splat(4 * dot3(a, b));
     }},
    {"Out = lerp(pa,pb,pc);", {A, B, C},
     [](const Inputs& i) {
         return V4{i[0].x + (i[1].x - i[0].x) * i[2].x, i[0].y + (i[1].y - i[0].y) * i[2].y,
                   i[0].z + (i[1].z - i[0].z) * i[2].z, i[0].w + (i[1].w - i[0].w) * i[2].w};
     }},
    {"Out = smoothstep(pa,pb,pc);", {{0.1f, 0.2f, 0.0f, 0.5f}, {0.9f, 0.6f, 1.0f, 0.6f}, C},
     [](const Inputs& i) {
         return V4{smooth(i[0].x, i[1].x, i[2].x), smooth(i[0].y, i[1].y, i[2].y), smooth(i[0].z, i[1].z, i[2].z),
                   smooth(i[0].w, i[1].w, i[2].w)};
     }},
    {"Out = atan2(pa,pb);", {A, B}, [](const Inputs& i) { return each(i[0], i[1], std::atan2); }},
    {"Out = sinh(pa);", {A}, [](const Inputs& i) { return each(i[0], std::sinh); }},
    {"Out = tanh(pa);", {A}, [](const Inputs& i) { return each(i[0], std::tanh); }},
    {"Out = pa; Out = FallOffRange(pb);", {{1, 2, 3, 4.5f}, {6, 2, 0.25f, 0}},
     [](const Inputs& i) { return V4{i[0].x, i[0].y, falloff(i[0].w, i[1]), i[0].w}; }},
    {"Out = pa; Out = FallOffRange(pb);", {{1, 2, 3, 1.5f}, {6, 2, 0.25f, 0}},
     [](const Inputs& i) { return V4{i[0].x, i[0].y, falloff(i[0].w, i[1]), i[0].w}; }},
    {"Out = pa; Out = FallOffRange(pb);", {{1, 2, 3, 7.0f}, {6, 2, 0.25f, 0}},
     [](const Inputs& i) { return V4{i[0].x, i[0].y, falloff(i[0].w, i[1]), i[0].w}; }},
    {"Out = ConvertClipZ(pa);", {A},
     [](const Inputs& i) { return V4{0.5f - 0.5f * i[0].x, 0.5f - 0.5f * i[0].y, 0.5f - 0.5f * i[0].z, 0.5f - 0.5f * i[0].w}; }},
    // The packings, as round trips: the decoder gives back what the encoder packed.
    {"Out = ValueToRGB(pa.x); Out = RGBToValue(Out);", {{0.3141592f, 0, 0, 0}}, [](const Inputs& i) { return splat(i[0].x); }},
    {"Out = SignedValueToRGB(pa.x); Out = RGBToSignedValue(Out);", {{-0.6180339f, 0, 0, 0}},
     [](const Inputs& i) { return splat(i[0].x); }},
    {"Out = Value16ToRGB(pa.x); Out = RGBToValue16(Out);", {{0.7182818f, 0, 0, 0}}, [](const Inputs& i) { return splat(i[0].x); }},
    {"Out = SignedValue16ToRGB(pa.x); Out = RGBToSignedValue16(Out);", {{-0.4142135f, 0, 0, 0}},
     [](const Inputs& i) { return splat(i[0].x); }},
    {"Out = TwoValue16ToRGB(pa.x,pa.y); Out = RGBToTwoValue16(Out);", {{0.25f, -0.8660254f, 0, 0}},
     [](const Inputs& i) { return V4{i[0].x, i[0].y, 0, 0}; }},
    {"Out = pb; Out = Value16ToRGB.zw(pa.x); Out = RGBToValue16.zw(Out);", {{0.1234567f, 0, 0, 0}, B},
     [](const Inputs& i) { return splat(i[0].x); }},
    {"Out = pb; Out = ProcessShadowCoord(pa);", {{0.4f, -0.3f, 0.2f, 2.0f}, B},
     [](const Inputs& i) { return V4{0.5f + 0.5f * i[0].x / i[0].w, 0.5f + 0.5f * i[0].y / i[0].w, i[1].z, i[1].w}; }},
    // A while loop whose condition never fails ends after its cap: the draw finishes.
    {"Out = pa; while (Out.x < 1.0); Out.x = Out.x + pb.x; endwhile;", {{0, 2, 3, 4}, {0, 0, 0, 0}},
     [](const Inputs& i) { return i[0]; }},
    {"Out = pa; while (Out.x < 1.0); Out.x = Out.x + pb.x; endwhile;", {{0, 2, 3, 4}, {0.25f, 0, 0, 0}},
     [](const Inputs& i) { return V4{1, i[0].y, i[0].z, i[0].w}; }},
    // RelativeToNormal at N = (1, 0, 0): the two tangent candidates are equally long, the first wins.
    {"Out = RelativeToNormal(pa,pb);", {A, {1, 0, 0, 0}},
     [](const Inputs& i) { return V4{-i[0].z, i[0].y, i[0].x, 0}; }},
    // EyePositionRelative at N = (0, 1, 0): the normal along y takes the other tangent.
    {"Out = EyePositionRelative(pa,pb,pc);", {{1, 2, 3, 1}, {0.5f, -1, 2, 1}, {0, 1, 0, 0}},
     [](const Inputs& i) {
         // With these inputs the difference is (0.5, 3, 1) and its length about 3.2016, so the
         // expected pixel is about (0.156, -0.312, 0.937, 0).
         float ex = i[0].x - i[1].x, ey = i[0].y - i[1].y, ez = i[0].z - i[1].z;
         float n = std::sqrt(ex * ex + ey * ey + ez * ez);
         return V4{ex / n, -ez / n, ey / n, 0};
     }},
};

// Quarter and QuarterInterpolate at the boundaries of their cells.
const float U_AT[] = {0.25f, 0.333f, 0.666f, 0.75f};

}  // namespace

// Renders into a one-pixel float texture. SetUp builds and binds the target, draw() takes a body
// from translation through linking to the pixel read back, and TearDown frees the target before
// the base class is torn down.
class ShaderValues : public GLTest {
protected:
    // Zero names no object and the GL delete calls ignore it, so TearDown can run even if SetUp
    // stopped before creating these.
    GLuint texture = 0, framebuffer = 0;

    void SetUp() override {
        GLTest::SetUp();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter needs mipmaps, and this texture has level 0 alone.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        // A 32-bit float format keeps negative values and values above 1, such as the 16 in GRID,
        // which a normalised format would clamp.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        // A fatal failure in SetUp makes gtest skip the test body, so nothing is drawn into an
        // incomplete target.
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
        glViewport(0, 0, 1, 1);
    }

    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
        GLTest::TearDown();
    }

    // Draws the body with the inputs bound to pa..pf; the pixel, or NaNs when it did not build.
    V4 draw(const char* text, const Inputs& in) {
        auto vp = shader_test::statements_vp();
        CList<Code> list;
        // This check does not stop the function: gtest's ASSERT macros need a void function, and
        // draw() returns a value.
        EXPECT_TRUE(vp->compile_body(text, false, &list)) << text << ": " << vp->error_text;
        std::string fragment = shader_test::wrap_program(vp.get(), lines(list), false);
        std::string log;
        EXPECT_TRUE(shader_test::glslang_accepts(fragment, "frag", &log)) << fragment << log;
        // The vertex shader passes positions through untouched, so the quad's corners are already
        // clip coordinates.
        GLhandleARB program =
            shader_test::gl_program("void main(void)\n{\n  gl_Position = gl_Vertex;\n}\n", fragment, &log);
        if (!program) {
            ADD_FAILURE() << fragment << log;
            // NaN fails each comparison in expect_near, so a program that did not link cannot pass
            // for a matching pixel.
            return V4{NAN, NAN, NAN, NAN};
        }
        glUseProgramObjectARB(program);
        const char* names[6] = {"pa", "pb", "pc", "pd", "pe", "pf"};
        for (int k = 0; k < 6; k++) {
            GLint at = glGetUniformLocationARB(program, names[k]);
            // The location is -1 for a uniform that the linked program does not use, as happens
            // with inputs a body never reads.
            if (at >= 0) glUniform4fARB(at, in[k].x, in[k].y, in[k].z, in[k].w);
        }
        // The quad spans the full clip square and so covers the single pixel of the viewport.
        glBegin(GL_QUADS);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
        V4 px;
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, &px.x);
        // GL only marks a program for deletion while it is current, so it is released first.
        glUseProgramObjectARB(0);
        glDeleteObjectARB(program);
        return px;
    }
};

static void expect_near(const V4& got, const V4& want, const std::string& what) {
    const float g[4] = {got.x, got.y, got.z, got.w}, w[4] = {want.x, want.y, want.z, want.w};
    // The tolerance is absolute up to magnitude 1 and relative above it: 1e-5 for a wanted 0.3,
    // 4.5e-5 for 4.5.
    for (int k = 0; k < 4; k++) EXPECT_NEAR(g[k], w[k], 1e-5 * std::max(1.0f, std::fabs(w[k]))) << what << " component " << k;
}

TEST_F(ShaderValues, BuiltinsAgainstTheirFormulas) {
    for (const ValueCase& c : CASES) expect_near(draw(c.text, c.in), c.expect(c.in), c.text);
}

TEST_F(ShaderValues, QuarterGrids) {
    // pb to pe carry the rows of the grid, and pf stays zero. The first entry is a placeholder
    // that the loops replace with u and v.
    Inputs in = {{0, 0.5f, 0, 0}, GRID[0], GRID[1], GRID[2], GRID[3]};
    for (float u : U_AT)
        for (float v : {0.2f, 0.5f, 0.9f}) {
            in[0] = {u, v, 0, 0};
            V4 q = draw("Out = pb; Out.x = Quarter(pa.x,pa.y,pb,pc,pd,pe);", in);
            // Quarter picks a grid value without arithmetic on it, so a few units in the last
            // place are enough. The interpolated value below gets 1e-5 scaled by 16, the largest
            // grid value.
            EXPECT_FLOAT_EQ(q.x, quarter(u, v, GRID)) << "Quarter at " << u << ", " << v;
            V4 qi = draw("Out = pb; Out.x = QuarterInterpolate(pa.x,pa.y,pb,pc,pd,pe);", in);
            EXPECT_NEAR(qi.x, quarter_interpolate(u, v, GRID), 1e-5 * 16) << "QuarterInterpolate at " << u << ", " << v;
        }
}
