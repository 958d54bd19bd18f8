// Effects: compiling built-in sources through the compiler, failures and their messages, sharing
// of identical sources and the release rules, and the line helpers of the error messages.
#include "render/tests/rendertest.h"

#include "render/builtin.h"
#include "render/effect.h"
#include "render/gl.h"
#include "shader/builtin_sources.h"
#include "shader/vertexprogram.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A buffer with some geometry, as every effect buffer has.
std::unique_ptr<CVertexBuffer> effectBuffer() {
    std::unique_ptr<CVertexBuffer> vb(new CVertexBuffer);
    vb->BasicEffect();
    return vb;
}

std::string message(char* m) {
    std::string s = m ? m : "";
    std::free(m);
    return s;
}

}  // namespace

TEST_F(RenderTest, CompilingAnEffect) {
    auto vb = effectBuffer();
    EXPECT_EQ(vb->SetVertexProgram(shader_hll_lighting_8), nullptr);
    ASSERT_NE(vb->Program, nullptr);
    EXPECT_TRUE(vb->Type & VB_EFFECT);
    EXPECT_EQ(vb->Program->target_family, 1);  // the GLSL dialect of flags 0x43801
    EXPECT_EQ(vb->Program->high_level_flag, 1);
    ASSERT_NE(vb->PassProgram[0], 0u);
    EXPECT_EQ(glGetAttribLocationARB(vb->PassProgram[0], "VertexPosition"), 0);
    GLint linked = 0;
    glGetObjectParameterivARB(vb->PassProgram[0], GL_OBJECT_LINK_STATUS_ARB, &linked);
    EXPECT_EQ(linked, 1);
    // Records for the uniquely lettered parameters only: WORLD, VIEWPROJ; not LIGHT1..8, COUL1..8.
    EXPECT_NE(vb->FirstLetter['W'], nullptr);
    EXPECT_NE(vb->FirstLetter['V'], nullptr);
    EXPECT_EQ(vb->FirstLetter['L'], nullptr);
    EXPECT_EQ(vb->FirstLetter['C'], nullptr);
    EXPECT_EQ(vb->FirstLetter['W']->Kind, 1);
    // A compiled buffer ignores a new source.
    uint32_t program = vb->PassProgram[0];
    EXPECT_EQ(vb->SetVertexProgram(shader_hll_quad), nullptr);
    EXPECT_EQ(vb->PassProgram[0], program);
    vb->Release();
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_EQ(vb->Program, nullptr);
}

TEST_F(RenderTest, AFailedCompileStaysAFailure) {
    auto vb = effectBuffer();
    std::string m = message(vb->SetVertexProgram("[TECHNIQUE]\n[PASS0]\n[SHADER]\nOut = a.x + ;\n[END]\n"));
    EXPECT_EQ(m.rfind("Variable undefined in line : 3 : ", 0), 0u) << m;
    EXPECT_FALSE(vb->Type & VB_EFFECT);
    ASSERT_NE(vb->Program, nullptr);  // kept for the shader editor
    // A second source on the same buffer is compiled, not reported as success without a program.
    EXPECT_EQ(vb->SetVertexProgram(shader_hll_quad), nullptr);
    EXPECT_TRUE(vb->Type & VB_EFFECT);
    EXPECT_NE(vb->PassProgram[0], 0u);
}

TEST_F(RenderTest, CompileAndLinkFailureMessages) {
    GLErrorsExpected guard;  // compile logs arrive as errors of the shader compiler only
    uint32_t p = 0, v = 0, f = 0;
    std::string m = message(CompileGLSLPass("void main(void)\n{\n  gl_Position = junk;\n}\n", nullptr, &p, &v, &f));
    EXPECT_EQ(m.rfind("Vertex:\r\n0001\tvoid main(void)\r\n0002\t{\r\n0003\t  gl_Position = junk;\r\n", 0), 0u) << m;
    EXPECT_NE(m.find("junk"), std::string::npos);
    EXPECT_NE(m.find("\nFragment:\r\n\n"), std::string::npos) << m;
    EXPECT_NE(m.find("Program:\n"), std::string::npos);
    EXPECT_EQ(f, 0u);
    // Compiles alone but does not link (no main): reported the same way, with the link log.
    std::string l = message(CompileGLSLPass("vec4 f(void) { return vec4(1.0); }\n", nullptr, &p, &v, &f));
    EXPECT_EQ(l.rfind("Vertex:\r\n0001\tvec4 f", 0), 0u) << l;
    EXPECT_GT(l.size() - l.find("Program:\n"), std::string("Program:\n\n").size()) << l;
    EXPECT_EQ(CompileGLSLPass("void main(void) { gl_Position = vec4(0.0); }\n",
                              "void main(void) { gl_FragColor = vec4(1.0); }\n", &p, &v, &f),
              nullptr);
    EXPECT_EQ(guard.count(), 0);  // no GL error, only compile logs
}

TEST_F(RenderTest, SharingIdenticalSourcesAndReleaseOrder) {
    Render.ShaderSharing = 1;
    auto owner = effectBuffer();
    auto first = effectBuffer();
    auto second = effectBuffer();
    auto other = effectBuffer();
    ASSERT_EQ(owner->SetVertexProgram(shader_hll_diffuse), nullptr);
    ASSERT_EQ(first->SetVertexProgram(shader_hll_diffuse), nullptr);
    ASSERT_EQ(second->SetVertexProgram(shader_hll_diffuse), nullptr);
    ASSERT_EQ(other->SetVertexProgram(shader_hll_diffuse_model), nullptr);  // another source
    EXPECT_EQ(first->PassProgram[0], owner->PassProgram[0]);
    EXPECT_EQ(first->Program, owner->Program);
    EXPECT_EQ(first->FirstLetter['W'], owner->FirstLetter['W']);
    EXPECT_NE(other->PassProgram[0], owner->PassProgram[0]);
    CShaderString* entry = IsSameShader(shader_hll_diffuse, (int)std::strlen(shader_hll_diffuse));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->owner, owner.get());
    EXPECT_EQ(entry->sharers.count, 2);
    uint32_t program = owner->PassProgram[0];

    owner->Release();  // the earlier sharer becomes the owner, the other points at it
    EXPECT_TRUE(glIsProgram(program));
    EXPECT_EQ(entry->owner, first.get());
    EXPECT_EQ(first->SharesProgram, 0);
    EXPECT_EQ(first->SharedByOthers, 1);
    EXPECT_EQ(second->ProgramSource, first.get());
    // The sharing switch goes off (a script stops): releases still keep the registry right.
    Render.ShaderSharing = 0;
    first->Release();
    EXPECT_TRUE(glIsProgram(program));
    EXPECT_EQ(entry->owner, second.get());
    EXPECT_EQ(entry->sharers.count, 0);
    second->Release();
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_EQ(IsSameShader(shader_hll_diffuse, (int)std::strlen(shader_hll_diffuse)), nullptr);
    other->Release();
    EXPECT_EQ(AllocatedShaders.count, 0);
}

// A lender released before the buffers that cloned it hands them its objects (the sanitizer build
// reports a use after free otherwise).
TEST_F(RenderTest, LenderReleasedBeforeItsClones) {
    auto lender = effectBuffer();
    ASSERT_EQ(lender->SetVertexProgram(shader_hll_diffuse_model), nullptr);
    auto a = effectBuffer();
    auto b = effectBuffer();
    EXPECT_EQ(a->CloneVertexProgram(lender.get()), 1);
    EXPECT_EQ(b->CloneVertexProgram(lender.get()), 1);
    uint32_t program = lender->PassProgram[0];
    lender.reset();
    EXPECT_TRUE(glIsProgram(program));
    EXPECT_EQ(a->SharesProgram, 0);
    EXPECT_EQ(b->ProgramSource, a.get());
    b->setMatrixWorldViewProj("MODEL");  // the compiled effect is alive
    Render.SetVertexBuffer(b.get());
    Render.SetEffect(b.get());
    Render.DrawVertexBuffer();
    EXPECT_EQ(Render.BoundEffect, b.get());
    b.reset();
    EXPECT_EQ(Render.BoundEffect, nullptr);  // no stale pointer to a released effect
    EXPECT_TRUE(glIsProgram(program));
    a.reset();
    glUseProgramObjectARB(0);  // a current program is deleted once no longer in use
    EXPECT_FALSE(glIsProgram(program));
    Render.SetEffect(nullptr);
    Render.SetVertexBuffer(nullptr);
}

// The first line the driver's log names ("0:LINE(COLUMN): error: ..."), 0-based; -1 for none.
static int firstLoggedLine(const std::string& message) {
    size_t at = message.find("0:");
    while (at != std::string::npos) {
        char* end = nullptr;
        long n = std::strtol(message.c_str() + at + 2, &end, 10);
        if (end != message.c_str() + at + 2 && *end == '(' && n > 0) return (int)n - 1;
        at = message.find("0:", at + 1);
    }
    return -1;
}

static int lineHolding(const char* text, const char* what) {
    std::string t = text;
    size_t at = t.find(what);
    if (at == std::string::npos) return -1;
    int line = 0;
    for (size_t i = 0; i < at; i++) line += t[i] == '\n';
    return line;
}

// A driver error in a generated text is placed on the source line of the function or section
// that produced it.
TEST_F(RenderTest, DriverErrorsMapBackToTheSource) {
    GLErrorsExpected guard;  // compile logs arrive as errors of the shader compiler
    // Pass 1 passes an input, which the driver holds read-only, to a function's in-out parameter:
    // the effect compiler takes it, GLSL refuses it.
    const char* source = "[VERTEXFORMAT]\n"             // 0
                         "    XYZ TEX0\n"               // 1
                         "[DEFINES]\n"                  // 2
                         "    MATRIX PROJ;\n"           // 3
                         "[TECHNIQUE]\n"                // 4
                         "[PASS0]\n"                    // 5
                         "    [FUNCTIONS]\n"            // 6
                         "        float scale(iofloat k,vec2 t)\n"  // 7
                         "        {\n"
                         "            k = k * t.x;\n"
                         "            k;\n"
                         "        };\n"
                         "    [POSITION]\n"             // 12
                         "        oPos = iPos *4 PROJ;\n"
                         "    [MAPPING0]\n"
                         "        oTexture0.xy = iTexture0.xy;\n"
                         "[PASS1]\n"                    // 16
                         "    [POSITION]\n"             // 17
                         "        oPos = iPos *4 PROJ;\n"
                         "    [MAPPING0]\n"             // 19
                         "        p.x = scale(iTexture0.x,iTexture0.xy);\n"  // 20: the error
                         "        oTexture0.xy = p.xy;\n"
                         "[END]\n";
    auto vb = effectBuffer();
    std::string m = message(vb->SetVertexProgram(source));
    ASSERT_NE(m, "");
    ASSERT_NE(vb->Program, nullptr);
    ASSERT_NE(vb->PassProgram[0], 0u);  // pass 0 compiled; pass 1 failed
    const char* text = vb->PassVertexText[1];
    ASSERT_NE(text, nullptr);
    int logged = firstLoggedLine(m);
    ASSERT_EQ(logged, lineHolding(text, "scale(MultiTexCoord0.x")) << m;
    EXPECT_EQ(LineDebugCompileVP(source, vb->Program, logged, text), 19);

    // The other ranges of the same text: the function (declared in pass 0), the pass's own framing,
    // the [POSITION] body; declarations and lines past the end have no source section.
    EXPECT_EQ(LineDebugCompileVP(source, vb->Program, lineHolding(text, "return k;"), text), 7);
    EXPECT_EQ(LineDebugCompileVP(source, vb->Program, lineHolding(text, "void main(void)"), text), 16);
    EXPECT_EQ(LineDebugCompileVP(source, vb->Program, lineHolding(text, "gl_Position"), text), 17);
    EXPECT_EQ(LineDebugCompileVP(source, vb->Program, 0, text), -1);
    EXPECT_EQ(LineDebugCompileVP(source, vb->Program, 1000, text), -1);
    // Pass 0's text maps into pass 0; a text of no pass of this compiler maps nowhere.
    const char* first = vb->PassVertexText[0];
    EXPECT_EQ(LineDebugCompileVP(source, vb->Program, lineHolding(first, "gl_TexCoord[0]"), first), 14);
    EXPECT_EQ(LineDebugCompileVP(source, vb->Program, lineHolding(first, "return k;"), first), 7);
    EXPECT_EQ(LineDebugCompileVP(source, vb->Program, 0, "void main(void)\n{\n}\n"), -1);
    vb->Release();

    // A function whose value does not fit its declared type fails in the driver inside the function.
    const char* wrongType = "[VERTEXFORMAT]\nXYZ\n[DEFINES]\nMATRIX PROJ;\n[TECHNIQUE]\n[PASS0]\n"
                            "[POSITION]\noPos = iPos *4 PROJ;\n"
                            "[FUNCTIONS]\n"
                            "float twice(vec4 a)\n"  // 9
                            "{\n b = a * 2.0;\n b;\n};\n[END]\n";
    auto other = effectBuffer();
    m = message(other->SetVertexProgram(wrongType));
    ASSERT_NE(other->PassVertexText[0], nullptr) << m;
    logged = firstLoggedLine(m);
    ASSERT_EQ(logged, lineHolding(other->PassVertexText[0], "return r0;")) << m;
    EXPECT_EQ(LineDebugCompileVP(wrongType, other->Program, logged, other->PassVertexText[0]), 9);
    other->Release();
}

TEST(EffectText, NumberedListingsAndLineHelpers) {
    EXPECT_EQ(message(addlineinfo("a\nb", 1)), "0001\ta\r\n0002\tb\r\n");
    EXPECT_EQ(message(addlineinfo("a\nb\n", 0)), "a\r\nb\r\n");
    EXPECT_EQ(message(addlineinfo("", 1)), "");
    std::string many;
    for (int i = 0; i < 10000; i++) many += "x\n";
    std::string listing = message(addlineinfo(many.c_str(), 1));
    EXPECT_NE(listing.find("\r\n1000\tx\r\n"), std::string::npos);  // line 10000 keeps four characters
    EXPECT_NE(listing.find("\r\n0999\tx\r\n"), std::string::npos);

    EXPECT_EQ(LineBug("0:12(5): error: bad, really"), 5);
    EXPECT_EQ(LineBug("no bracket, here"), -1);
    EXPECT_EQ(LineBug("comma, before (3)"), -1);
    EXPECT_EQ(LineBug("(x,"), -1);
    EXPECT_EQ(GetNumberLines("a\nb\nc"), 3);
    EXPECT_EQ(GetNumberLines(""), 0);
    EXPECT_EQ(GetNumberLinesFrom("a{\n}\nb\n}\n", 2), 4);
    EXPECT_EQ(GetNumberLinesFrom("a\nb\n", 0), 2);

    int position = 0;
    std::string longLine(2000, 'q');
    std::string text = "one\n" + longLine + "\nthree";
    EXPECT_STREQ(str_vb_parse(text.c_str(), &position), "one");
    EXPECT_EQ(std::strlen(str_vb_parse(text.c_str(), &position)), 1023u);  // cut to the line buffer
    EXPECT_STREQ(str_vb_parse(text.c_str(), &position), "three");
    EXPECT_EQ(str_vb_parse(text.c_str(), &position), nullptr);

    char out[64] = "unchanged";
    PlusMoinsEgalCase("A=A+B*2", out);
    EXPECT_STREQ(out, "A+=B*2");
    std::strcpy(out, "unchanged");
    PlusMoinsEgalCase("A=C+B", out);
    EXPECT_STREQ(out, "unchanged");

    const char* source = "[PASS0]\n  x = 1;\n  y += z;\n[PASS1]\n  x = 1;\n";
    EXPECT_EQ(LineDebugReadShaderXX(source, "x=1", 2), 4);
    EXPECT_EQ(LineDebugReadShaderXX(source, "Y=Y+Z", 0), 2);
    EXPECT_EQ(LineDebugReadShader2(source, "x", 1), 4);
    EXPECT_EQ(LineDebugReadShader2(source, "[PASS0]", 0), 0);
    EXPECT_EQ(LineDebugReadShader2(nullptr, "x", 0), -1);
}

TEST(EffectContext, UpdateCallsTheCallbacksOfEveryName) {
    static std::string calls;
    calls.clear();
    CContextEffectParameters c;
    c.reset();
    EXPECT_TRUE(c.update(nullptr, 1, 2, 3));  // no names, no context callback
    char a[] = "A", b[] = "B";
    c.registerName(a);
    c.registerName(b);
    c.setTextureFunction([](CVertexBuffer*, char* n, int v) { calls += std::string("t") + n + std::to_string(v); });
    c.setVectorFunction2([](CVertexBuffer*, char* n, int v) { calls += std::string("v") + n + std::to_string(v); });
    EXPECT_TRUE(c.update(nullptr, 7, 8, 9));
    EXPECT_EQ(calls, "tA7vA8tB7vB8");
    c.setContextFunction([](CVertexBuffer*, int x, int, int z) { return x + z == 10; });
    EXPECT_TRUE(c.update(nullptr, 1, 0, 9));
    EXPECT_FALSE(c.update(nullptr, 2, 0, 9));
    for (int i = 2; i < 128; i++) EXPECT_TRUE(c.registerName(a));
    EXPECT_FALSE(c.registerName(a));  // the 129th
    EXPECT_EQ(c.count, 128);
}

// A deferred effect compiles at its first use as it would have at once: the values, associations,
// textures and resets given meanwhile land in their records in order (a texture as it was when
// given, though freed before the compile), with the compile switches of the deferral; a release
// before any use compiles nothing.
TEST_F(RenderTest, ADeferredEffectCompilesAtItsFirstUseAsAtOnce) {
    unsigned char px[16] = {0};
    const int texture = Render.AddTexture(2, 2, px, 2, 2, 1);
    const uint32_t name = Render.Textures->get(texture)->name();
    ASSERT_NE(name, 0u);
    auto run = [texture](CVertexBuffer* vb) {
        vb->setVector4("LIGHT1", CVector4{1, 2, 3, 4});
        vb->setTexture("Tex", texture);
        vb->setTextureAssociation("Tex", 1);
        vb->resetAssignation();
        vb->setTextureAssociation("Tex", 2);
        CMatrix m;
        m.Id();
        m.m[3][0] = 5;
        vb->setMatrix("WORLD", m);
        vb->setVector4ArrayElement("COUL", 3, CVector4{6, 7, 8, 9});
    };
    auto now = effectBuffer();
    EXPECT_EQ(now->SetVertexProgram(shader_hll_lighting_8), nullptr);
    run(now.get());
    auto later = effectBuffer();
    later->DeferVertexProgram(shader_hll_lighting_8);
    EXPECT_TRUE(later->Deferred());
    run(later.get());
    EXPECT_EQ(later->Program, nullptr);  // nothing compiled by the setters
    EXPECT_EQ(later->ParametersChanged, 1);
    Render.FreeTexture(texture);
    later->Realize();
    EXPECT_FALSE(later->Deferred());
    ASSERT_NE(later->Program, nullptr);
    EXPECT_TRUE(later->Type & VB_EFFECT);
    EXPECT_EQ(later->AssociationNames[1], nullptr);
    ASSERT_NE(later->AssociationNames[2], nullptr);
    EXPECT_STREQ(later->AssociationNames[2], "Tex");
    CElement<CProgramParameter>* a = now->Program->parameters.first;
    CElement<CProgramParameter>* b = later->Program->parameters.first;
    int samplers = 0;
    for (; a && b; a = a->next, b = b->next) {
        EXPECT_STREQ(a->data.Name, b->data.Name);
        EXPECT_EQ(a->data.Kind, b->data.Kind);
        EXPECT_EQ(a->data.Texture, b->data.Texture) << a->data.Name;
        samplers += a->data.Texture == name;
        EXPECT_EQ(std::memcmp(&a->data.Vector, &b->data.Vector, sizeof(CVector4)), 0) << a->data.Name;
        EXPECT_EQ(std::memcmp(&a->data.Matrix, &b->data.Matrix, sizeof(CMatrix)), 0) << a->data.Name;
        EXPECT_EQ(std::memcmp(&a->data.VectorArray[3], &b->data.VectorArray[3], sizeof(CVector4)), 0) << a->data.Name;
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(samplers, 1);
    // The strict check of the deferral holds at the compile (and is put back after it).
    const char* unused = "[VERTEXFORMAT]\n\tXYZ\n[DEFINES]\n[TECHNIQUE]\n[PASS0]\n\t[POSITION]\n\t\tv = iPos;\n"
                         "\t\toPos = iPos;\n[END]\n";
    auto compiledAs = [&](bool strictCheck) {
        STRICTSHADER.store(strictCheck);
        auto vb = effectBuffer();
        std::free(vb->SetVertexProgram(unused));
        STRICTSHADER.store(false);
        return (vb->Type & VB_EFFECT) != 0;
    };
    const bool eagerStrict = compiledAs(true), eagerPlain = compiledAs(false);
    STRICTSHADER.store(true);
    auto strict = effectBuffer();
    strict->DeferVertexProgram(unused);
    STRICTSHADER.store(false);
    auto plain = effectBuffer();
    plain->DeferVertexProgram(unused);
    STRICTSHADER.store(true);
    plain->Realize();
    EXPECT_TRUE(STRICTSHADER.load());
    STRICTSHADER.store(false);
    strict->Realize();
    EXPECT_FALSE(STRICTSHADER.load());
    EXPECT_EQ((strict->Type & VB_EFFECT) != 0, eagerStrict);
    EXPECT_EQ((plain->Type & VB_EFFECT) != 0, eagerPlain);
    // A release first: nothing compiled, nothing left to compile.
    auto dropped = effectBuffer();
    dropped->DeferVertexProgram(shader_hll_lighting_8);
    dropped->setVector4("LIGHT1", CVector4{1, 2, 3, 4});
    dropped->Release();
    EXPECT_FALSE(dropped->Deferred());
    dropped->Realize();
    EXPECT_EQ(dropped->Program, nullptr);
}
