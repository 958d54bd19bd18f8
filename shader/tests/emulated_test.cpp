// The CPU interpreter: operand binding, the operations and their edge values, the bounds, and a
// program compiled for the CPU against the same effect's GLSL on Mesa (transform feedback).
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/gltest.h"
#include "shader/emulated.h"
#include "shader/tests/shadertest.h"

namespace {

std::unique_ptr<CEmulatedVertexProgram> machine() {
    std::unique_ptr<CEmulatedVertexProgram> e(new CEmulatedVertexProgram);
    e->Init();
    return e;
}

// Runs one instruction on one vertex whose position is `p` and returns r0.
CVector4 one(int opcode, CVector4 a, CVector4 b = {0, 0, 0, 0}, const char* dst = "r0", const char* s1 = "c1",
             const char* s2 = "c2") {
    auto e = machine();
    e->Set(1, a);
    e->Set(2, b);
    e->temporaries[0] = {9, 9, 9, 9};
    EXPECT_TRUE(e->Add(opcode, dst, s1, s2));
    float pos[3] = {0, 0, 0};
    e->Exec(1, pos, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, 0, nullptr, nullptr, 0);
    return e->temporaries[0];
}

void expect4(const CVector4& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

}  // namespace

TEST(ShaderEmulated, Operations) {
    expect4(one(EVP_LIT_OP, {0.5f, 0.25f, 0, 2}), 1, 0.5f, 0.0625f, 1);
    expect4(one(EVP_LIT_OP, {-1, 0.5f, 0, 2}), 1, 0, 0, 1);
    expect4(one(EVP_LIT_OP, {0.5f, -1, 0, 2}), 1, 0.5f, 0, 1);
    EXPECT_FLOAT_EQ(one(EVP_LIT_OP, {0.5f, 0.9f, 0, 300}).z, (float)std::pow((double)0.9f, 127.99610137939453));
    EXPECT_FLOAT_EQ(one(EVP_LOG_OP, {0, 0, 0, 0}).x, -1e9f);
    EXPECT_NEAR(one(EVP_LOG_OP, {0, 0, 0, 8}).x, 3.0f, 1e-6);
    EXPECT_FLOAT_EQ(one(EVP_EXP_OP, {0, 0, 0, 3}).y, 8.0f);
    expect4(one(EVP_FLOOR_OP, {-1.5f, 2.7f, 0, -0.5f}), -1, 2, 0, 0);
    EXPECT_TRUE(std::isinf(one(EVP_RCP, {1, 2, 3, 0}).z));
    EXPECT_TRUE(std::isnan(one(EVP_RSQ, {1, 2, 3, 0}).x));
    EXPECT_NEAR(one(EVP_RSQ, {0, 0, 0, -4}).x, 0.5f, 1e-6);
    // The one-component operations read the component a one-letter selection names.
    EXPECT_FLOAT_EQ(one(EVP_RCP, {2, 4, 8, 16}, {}, "r0", "c1.y").w, 0.25f);
    EXPECT_NEAR(one(EVP_RSQ, {4, 0, 0, 1}, {}, "r0", "c1.x").z, 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(one(EVP_EXP_OP, {3, 0, 0, 1}, {}, "r0", "c1.x").y, 8.0f);
    EXPECT_NEAR(one(EVP_LOG_OP, {0, 8, 0, 1}, {}, "r0", "c1.y").x, 3.0f, 1e-6);
    expect4(one(EVP_SGE, {1, 2, 3, 4}, {1, 3, 2, 4}), 1, 0, 1, 1);
    expect4(one(EVP_SLT, {1, 2, 3, 4}, {1, 3, 2, 4}), 0, 1, 0, 0);
    // A one-letter source swizzle spreads; several letters take the register as it is.
    expect4(one(EVP_ADD, {1, 2, 3, 4}, {10, 20, 30, 40}, "r0", "c1.y"), 12, 22, 32, 42);
    expect4(one(EVP_ADD, {1, 2, 3, 4}, {10, 20, 30, 40}, "r0", "c1.xy"), 11, 22, 33, 44);
    // A destination mask writes its components only.
    expect4(one(EVP_MOV, {1, 2, 3, 4}, {}, "r0.xz"), 1, 9, 3, 9);
    expect4(one(EVP_CROSS, {1, 0, 0, 0}, {0, 1, 0, 0}), 0, 0, 1, 0);
    expect4(one(EVP_TGT_OP, {1, 1, 0, 0}, {0, 1, 0, 0}), 1, 0, 0, 0);
    expect4(one(EVP_PLANE_OP, {1, 2, 3, 0}, {1, 1, 1, 4}), 10, 10, 10, 10);
    expect4(one(EVP_EQPLANE_OP, {0, 0, 1, 0}, {5, 5, 2, 0}), 0, 0, 1, -2);
    // LIT, PLANE, EQPLANE and ABS write all four components whatever the mask.
    expect4(one(EVP_ABS_OP, {-1, -2, 3, -4}, {}, "r0.x"), 1, 2, 3, 4);
    EXPECT_FLOAT_EQ(one(EVP_SIN_OP, {0, 0, 0, 1.5f}, {}, "r0", "c1.w").x, std::sin(1.5f));
}

TEST(ShaderEmulated, BindingAndBounds) {
    auto e = machine();
    e->Set(3, 1, 2, 3, 4);
    ASSERT_TRUE(e->Add(EVP_MOV, "r0.x", "c3", nullptr));
    EXPECT_EQ(e->code[0].write_mask, 1);
    EXPECT_EQ(e->code[0].src1, &e->constants[3]);
    EXPECT_EQ(e->code[0].src1_select, 15);
    EXPECT_EQ(e->code[0].handler, EVP_func[2 * EVP_MOV + 1]);
    // c8 without value is matrix register 8; with a value, a vector.
    ASSERT_TRUE(e->Add(EVP_M4X4, "r1", "v0", "c8"));
    EXPECT_EQ(e->code[1].src2, nullptr);
    EXPECT_EQ(e->code[1].matrix, &e->matrices[8]);
    e->Set(8, 1, 1, 1, 1);
    ASSERT_TRUE(e->Add(EVP_ADD, "r1", "v0", "c8"));
    EXPECT_EQ(e->code[2].src2, &e->constants[8]);
    // Names of no register, and registers past their file, are refused.
    for (const char* bad : {"oT3", "v10", "-r1", "r12", "c2048", "x"}) EXPECT_FALSE(e->Add(EVP_MOV, "r0", bad, nullptr)) << bad;
    EXPECT_FALSE(e->Add(EVP_MOV, "c5", "r0", nullptr));    // a constant without value is no destination
    EXPECT_FALSE(e->Add(EVP_M4X4, "r0", "v0", "r1"));      // no matrix bound
    EXPECT_FALSE(e->Add(EVP_ADD, "r0", "v0", nullptr));    // a second source is needed
    EXPECT_STREQ(e->str_Get(&e->v7), "iTexCoo");
    EXPECT_STREQ(e->str_Get(nullptr), "CstMatrix");
    EXPECT_STREQ(e->str_Get(&e->constants[3]), "Cst");
    // The 128 instructions.
    while (e->code_count < EVP_CODES) ASSERT_TRUE(e->Add(EVP_MOV, "r0", "v0", nullptr));
    EXPECT_FALSE(e->Add(EVP_MOV, "r0", "v0", nullptr));
    float pos[3] = {0, 0, 0};
    EXPECT_FALSE(e->Exec(EVP_VERTICES + 1, pos, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, 0,
                         nullptr, nullptr, 0));
}

// c[12+a0.x] at a0.x = 3.7: constant register 15 as a first source; as a second source while c0
// holds no value, matrix register 12 + trunc(3.7 / 2) = 13. An index out of the file skips.
TEST(ShaderEmulated, IndexedOperands) {
    auto e = machine();
    e->Set(15, 7, 7, 7, 7);
    CMatrix m;
    m.Id();
    m.m[0][0] = 2;
    e->Set(13, m);
    e->temporaries[0] = {0, 0, 0, 0};
    e->temporaries[1] = {0, 0, 0, 0};
    e->Set(1, 3.7f, 0, 0, 0);
    ASSERT_TRUE(e->Add(EVP_MOV, "a0.x", "c1", nullptr));
    ASSERT_TRUE(e->Add(EVP_MOV, "r0", "c[12+a0.x]", nullptr));
    ASSERT_TRUE(e->Add(EVP_M4X4, "r1", "v0", "c[12+a0.x]"));
    float pos[3] = {1, 1, 1};
    ASSERT_TRUE(e->Exec(1, pos, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, 0, nullptr, nullptr, 0));
    expect4(e->temporaries[0], 7, 7, 7, 7);
    expect4(e->temporaries[1], 2, 1, 1, 1);
    e->Set(1, 5000, 0, 0, 0);
    e->temporaries[0] = {-1, -1, -1, -1};
    ASSERT_TRUE(e->Exec(1, pos, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4, 0, nullptr, nullptr, 0));
    expect4(e->temporaries[0], -1, -1, -1, -1);
}

namespace {

// The values of one effect's first pass on the CPU and in GLSL on Mesa (captured by transform
// feedback): positions then colours, 7 floats a vertex. The constants are the effect's slots in
// order, set on the CPU machine by number and in GLSL by name.
struct Constant {
    const char* name;
    int slot;
    bool matrix;
    const float* value;  // 16 floats for a matrix, else 4
};

struct Runs {
    std::vector<float> cpu, glsl;
};

void run_both(const char* source, const std::vector<Constant>& constants, int n, const float* pos, const float* nor,
              const float* col, Runs* out) {
    auto cpu = shader_test::make_vp();
    ASSERT_TRUE(cpu->read_shader(source, 0x47800)) << shader_test::effect_message(cpu.get(), source);
    ASSERT_NE(cpu->emulated_programs[0], nullptr);
    CEmulatedVertexProgram* e = cpu->emulated_programs[0];
    shader_test::Compiled glsl = shader_test::compile_effect(source);
    ASSERT_TRUE(glsl.ok) << shader_test::effect_message(glsl.vp.get(), source);
    for (const Constant& k : constants) {
        if (!k.matrix) {
            e->Set(k.slot, k.value[0], k.value[1], k.value[2], k.value[3]);
            continue;
        }
        CMatrix m;
        for (int i = 0; i < 16; i++) m.m[i / 4][i % 4] = k.value[i];
        e->Set(k.slot, m);
    }
    ASSERT_TRUE(e->Exec(n, const_cast<float*>(pos), const_cast<float*>(nor), nullptr, nullptr, const_cast<float*>(col),
                        nullptr, nullptr, nullptr, 4, 0, nullptr, nullptr, 0x1C));
    for (int i = 0; i < n; i++) {
        out->cpu.insert(out->cpu.end(), e->output_positions + 3 * i, e->output_positions + 3 * i + 3);
        out->cpu.insert(out->cpu.end(), e->output_diffuse + 4 * i, e->output_diffuse + 4 * i + 4);
    }

    // GLSL on Mesa: gl_Position and the colour captured (Mesa's capture of gl_FrontColor itself
    // gives the position, so the test copies the colour into a varying of its own).
    std::string vertex = "varying vec4 captured;\n" + glsl.vertex[0];
    vertex.insert(vertex.rfind('}'), "  captured = gl_FrontColor;\n");
    GLhandleARB program = glCreateProgramObjectARB();
    for (auto kind : {GL_VERTEX_SHADER_ARB, GL_FRAGMENT_SHADER_ARB}) {
        GLhandleARB sh = glCreateShaderObjectARB(kind);
        const char* text = kind == GL_VERTEX_SHADER_ARB ? vertex.c_str() : glsl.pixel[0].c_str();
        glShaderSourceARB(sh, 1, &text, nullptr);
        glCompileShaderARB(sh);
        glAttachObjectARB(program, sh);
        glDeleteObjectARB(sh);
    }
    glBindAttribLocationARB(program, 0, "VertexPosition");
    const char* varyings[2] = {"gl_Position", "captured"};
    glTransformFeedbackVaryings(program, 2, varyings, GL_INTERLEAVED_ATTRIBS);
    glLinkProgramARB(program);
    GLint linked = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    ASSERT_EQ(linked, 1) << vertex;
    glUseProgramObjectARB(program);
    for (const Constant& k : constants) {
        GLint at = glGetUniformLocationARB(program, k.name);
        if (k.matrix) glUniformMatrix4fvARB(at, 1, GL_FALSE, k.value);
        else glUniform4fvARB(at, 1, k.value);
    }
    GLint np = glGetAttribLocationARB(program, "VertexNormal"), cl = glGetAttribLocationARB(program, "VertexColor");
    glEnableVertexAttribArrayARB(0);
    glVertexAttribPointerARB(0, 3, GL_FLOAT, GL_FALSE, 0, pos);
    if (np >= 0) {
        glEnableVertexAttribArrayARB(np);
        glVertexAttribPointerARB(np, 3, GL_FLOAT, GL_FALSE, 0, nor);
    }
    if (cl >= 0) {
        glEnableVertexAttribArrayARB(cl);
        glVertexAttribPointerARB(cl, 4, GL_FLOAT, GL_FALSE, 0, col);
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, n * 8 * sizeof(float), nullptr, GL_STATIC_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
    glEnable(GL_RASTERIZER_DISCARD);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, n);
    glEndTransformFeedback();
    glDisable(GL_RASTERIZER_DISCARD);
    std::vector<float> captured(8 * n);
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, captured.size() * sizeof(float), captured.data());
    for (GLint a : {0, np, cl})
        if (a >= 0) glDisableVertexAttribArrayARB(a);
    glUseProgramObjectARB(0);
    glDeleteBuffers(1, &buffer);
    glDeleteObjectARB(program);
    for (int i = 0; i < n; i++) {
        out->glsl.insert(out->glsl.end(), &captured[8 * i], &captured[8 * i + 3]);
        out->glsl.insert(out->glsl.end(), &captured[8 * i + 4], &captured[8 * i + 8]);
    }
}

// The largest difference of the two runs, relative where the value passes 1.
double worst_difference(const Runs& r) {
    double worst = 0;
    for (size_t i = 0; i < r.cpu.size() && i < r.glsl.size(); i++) {
        double a = r.cpu[i], b = r.glsl[i];
        double d = a == b ? 0 : std::fabs(a - b) / std::max(1.0, std::fabs(b));
        worst = std::max(worst, std::isnan(d) ? 1e30 : d);
    }
    return worst;
}

std::string colours(const std::vector<float>& v) {
    std::string s;
    for (size_t i = 3; i < 7 && i < v.size(); i++) s += std::to_string(v[i]) + " ";
    return s;
}

}  // namespace

// One effect compiled for the CPU and for GLSL: the same positions and colours over 1,000
// vertices.
TEST_F(GLTest, CpuProgramMatchesGLSL) {
    const char* source =
        "[VERTEXFORMAT]\nXYZ NORMAL DIFFUSE\n[DEFINES]\nMATRIX WORLD;\nMATRIX VIEWPROJ;\nVECTOR Light;\nVECTOR Tint;\n"
        "[TECHNIQUE]\n[PASS0]\n[POSITION]\np = iPos *4 WORLD;\noPos = p *4 VIEWPROJ;\n"
        "[DIFFUSE]\nn = iNorm *3 WORLD;\nn = normalize(n);\nd = n | Light;\nc = d * Tint;\nc = c + iDiffuse;\n"
        "oDiffuse = max(c, iDiffuse);\n[END]\n";
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> u(-1, 1);
    float world[16], viewproj[16];
    for (float* m : {world, viewproj})
        for (int i = 0; i < 16; i++) m[i] = u(rng);
    const float light[4] = {0.3f, -0.6f, 0.74f, 0}, tint[4] = {0.9f, 0.5f, 0.25f, 1};
    const int N = 1000;
    std::vector<float> pos(3 * N), nor(3 * N), col(4 * N);
    for (float& v : pos) v = 3 * u(rng);
    for (float& v : nor) v = u(rng);
    for (float& v : col) v = 0.5f * (u(rng) + 1);
    Runs r;
    run_both(source, {{"WORLD", 0, true, world}, {"VIEWPROJ", 4, true, viewproj}, {"Light", 8, false, light}, {"Tint", 9, false, tint}},
             N, pos.data(), nor.data(), col.data(), &r);
    EXPECT_LT(worst_difference(r), 1e-5);
}

// Each statement form the CPU target compiles gives GLSL's values: swizzled and one-component
// sources, divisions, reciprocals, lengths, comparisons, the per-component functions, negation,
// numbers and array elements, into whole and masked destinations.
TEST_F(GLTest, CpuStatementsGiveGLSLValues) {
    const char* const BODIES[] = {
        "v = A / B.x;", "v = A / B;", "v = rcp(B.x);", "v = rsqrt(B.y);", "v = rcp(B);", "v = rsqrt(B);",
        "v = A.wzyx;", "v = A.yxwz + B.zzxy;", "v = B.w * A.zyxw;", "v = norm(A);", "v = norm(A.xyz);",
        "v = normalize(A);", "v = normalize(A.xyz);", "v = rsq(B);", "v = dot(A,B);", "v = sge(A,B);",
        "v = slt(A,B);", "v = lit(A);", "v = frc(A);", "v = floor(C);", "v = exp2(A);", "v = log2(B);", "v = -A;",
        "v = -A.wzyx;", "v = A - -B;", "v = A; v.y = 0.0;", "v = A * 2.5;", "v = ARR[1];", "v = ARR[2] + A;",
        "v = A; v.xz = B.wy;", "v = A; v.x = rcp(B.y);", "v = A; v.yw = rsqrt(B.xz);", "v = A; v.w = norm(B);",
        "v = A.x;", "v = max(A,B.y);", "v = min(A.wzyx,B);", "v = A | B;", "v = iDiffuse.zxyw * A;",
        "v = A; v.zw = A.xx;", "v = A.xy;", "v = A.zyx;", "v = A; v.w = A + B;", "v = A; v.zw = A.xy * B.yx;",
        "v = A; v.xy = v.yx;", "v = sge(A.wzyx,B);", "v = floor(-C);",
    };
    const float A[4] = {0.3f, -0.7f, 1.25f, 0.5f}, B[4] = {0.8f, 0.15f, 0.4f, 2.0f}, C[4] = {-1.5f, 2.7f, -0.25f, 3.0f};
    const float ARR[12] = {1, 2, 3, 4, -0.5f, 0.25f, 8, 16, 0.125f, -3, 5, 7};
    const float pos[6] = {0.1f, 0.2f, 0.3f, -0.4f, 0.5f, 0.9f}, nor[6] = {0, 0, 1, 0, 1, 0};
    const float col[8] = {0.2f, 0.4f, 0.6f, 0.8f, 0.9f, 0.7f, 0.5f, 0.3f};
    for (const char* body : BODIES) {
        std::string source = std::string("[VERTEXFORMAT]\nXYZ NORMAL DIFFUSE\n[DEFINES]\nVECTOR A;\nVECTOR B;\nVECTOR C;\n"
                                          "VECTOR ARR[3];\n[TECHNIQUE]\n[PASS0]\n[POSITION]\noPos = iPos;\n[DIFFUSE]\n") +
                             body + "\noDiffuse = v;\n[END]\n";
        Runs r;
        run_both(source.c_str(), {{"A", 0, false, A}, {"B", 1, false, B}, {"C", 2, false, C}, {"ARR[0]", 3, false, ARR},
                                  {"ARR[1]", 4, false, ARR + 4}, {"ARR[2]", 5, false, ARR + 8}},
                 2, pos, nor, col, &r);
        if (HasFatalFailure()) {
            ADD_FAILURE() << body;
            return;
        }
        EXPECT_LT(worst_difference(r), 1e-5) << body << "\n  cpu  " << colours(r.cpu) << "\n  glsl " << colours(r.glsl);
    }
}
