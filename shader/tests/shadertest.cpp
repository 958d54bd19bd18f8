/*
 * Runs effect text through the compiler and has the GLSL that comes out judged by glslang and by
 * the GL driver. For a table of translations, each text gets a fresh compiler with the shared
 * declarations, its lines are compared and then wrapped into a whole program for both judges.
 * Refusals end earlier: the compile must fail, and the message is made from the error state left
 * in the same compiler. The GL helpers work on the current context, so one must exist before they
 * are called. The define stands before the GL headers because glext.h declares the ARB functions
 * only when it is set.
 */
#define GL_GLEXT_PROTOTYPES
#include "shader/tests/shadertest.h"

#include <cstdio>
#include <cstdlib>

#include <GL/gl.h>
#include <GL/glext.h>

namespace shader_test {

static std::string info_log(GLhandleARB object) {
    GLint length = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    // At least one character, so that &log[0] has room for the terminator even when the driver
    // reports length 0.
    std::string log(length > 0 ? length : 1, '\0');
    glGetInfoLogARB(object, (GLsizei)log.size(), nullptr, &log[0]);
    // Returned through c_str() to cut the string at the terminator, which the reported length
    // includes.
    return log.c_str();
}

// Appends to the log and does not clear it, so the messages of both shaders and of the link add
// up. A shader that fails to compile is not attached, and the delete then frees it at once.
static bool attach(GLhandleARB program, GLenum kind, const std::string& text, std::string* log) {
    GLhandleARB shader = glCreateShaderObjectARB(kind);
    const char* src = text.c_str();
    glShaderSourceARB(shader, 1, &src, nullptr);
    glCompileShaderARB(shader);
    GLint status = 0;
    glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    if (log) *log += info_log(shader);
    if (status) glAttachObjectARB(program, shader);
    glDeleteObjectARB(shader);  // freed with the program it is attached to
    return status != 0;
}

unsigned gl_program(const std::string& vertex, const std::string& fragment, std::string* log) {
    if (log) log->clear();
    GLhandleARB program = glCreateProgramObjectARB();
    bool ok = attach(program, GL_VERTEX_SHADER_ARB, vertex, log);
    // attach stands before && ok, so the fragment text is compiled and logged even when the vertex
    // text has failed.
    if (!fragment.empty()) ok = attach(program, GL_FRAGMENT_SHADER_ARB, fragment, log) && ok;
    // Mesa's compatibility draws need generic attribute 0: the position, as the render layer binds.
    glBindAttribLocationARB(program, 0, "VertexPosition");
    // Attribute bindings take effect at the next link, so the link has to come after the binding.
    glLinkProgramARB(program);
    GLint linked = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (log) *log += info_log(program);
    // The link status alone is not enough: a shader that failed was never attached, and a program
    // may link without it.
    if (!ok || !linked) {
        glDeleteObjectARB(program);
        return 0;
    }
    return program;
}

bool gl_compile_link(const std::string& vertex, const std::string& fragment, std::string* log) {
    unsigned program = gl_program(vertex, fragment, log);
    if (program) glDeleteObjectARB(program);
    return program != 0;
}

Compiled compile_effect(const std::string& source, int kind) {
    Compiled c;
    c.vp = make_vp(kind);
    // The verdict is stored and not asserted, so tests can use this for effects that must fail.
    // The passes are read out either way.
    c.ok = c.vp->read_shader(source.c_str(), 0x43801);
    for (int p = 0; p < c.vp->get_pass_count(); p++) {
        // The two texts belong to the caller and are freed below once copied. Null becomes an
        // empty string, and free accepts null.
        char* v = c.vp->get_string_vsh(p);
        char* f = c.vp->get_string_psh(p);
        c.vertex.push_back(v ? v : "");
        c.pixel.push_back(f ? f : "");
        std::free(v);
        std::free(f);
    }
    return c;
}

std::string effect_message(CVertexProgram* vp, const std::string& source) {
    char message[EFFECT_MESSAGE_SIZE];
    ErrorManagement(vp, source.c_str(), message);
    return message;
}

void expect_valid_passes(const Compiled& c) {
    // compile_effect adds to both lists for each pass, so one index serves both. With no pass
    // nothing is checked here; c.ok has to be tested separately.
    for (size_t p = 0; p < c.vertex.size(); p++) expect_valid_glsl(c.vertex[p], c.pixel[p]);
}

void draw_window_quad(unsigned program) {
    GLhandleARB prog = program;
    glUseProgramObjectARB(prog);
    GLint tex = glGetAttribLocationARB(prog, "MultiTexCoord0");
    GLint colour = glGetAttribLocationARB(prog, "VertexColor");
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    glBegin(GL_QUADS);
    for (const auto& k : corners) {
        // The location is -1 when the program does not use the attribute. Corners from -1 to 1 map
        // to 0 to 1: 0.5 * (-1 + 1) = 0 and 0.5 * (1 + 1) = 1.
        if (tex >= 0) glVertexAttrib2fARB(tex, 0.5f * (k[0] + 1), 0.5f * (k[1] + 1));
        if (colour >= 0) glVertexAttrib4fARB(colour, 1, 1, 1, 1);
        glVertexAttrib4fARB(0, k[0], k[1], 0, 1);  // attribute 0 last: it gives the vertex
    }
    glEnd();
    glUseProgramObjectARB(0);
}

std::unique_ptr<CVertexProgram> statements_vp() {
    std::string path = std::string(KESTOMAR_TEST_DATA) + "/statements.fx";
    FILE* f = std::fopen(path.c_str(), "rb");
    std::string text;
    char buf[4096];
    size_t n;
    while (f && (n = std::fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
    if (f) std::fclose(f);
    auto vp = make_vp();
    // A file that cannot be opened leaves the text empty, and the empty text is read like any
    // other.
    EXPECT_TRUE(vp->read_effect(text.c_str(), 0x43801)) << vp->error_text;
    return vp;
}

// Bodies for the functions that translated statements call, so that the programs link. What they
// return does not matter, since the table programs are never drawn. GLSL picks functions by
// argument types, so a stub must match the call in number and types.
static const char* const FRAGMENT_STUBS =
    "#define AU2 vec2\n#define AF3 vec3\n"
    "vec3 libpolynomial(vec3 col, vec4 k) { return col; }\n"
    "float libcalcsimpleshadow0(vec4 p, float z) { return z; }\n"
    "float libcalcshadowsoft0(vec4 p, float z) { return z; }\n"
    "float libcalcshadowsoftX0(vec4 p, float z, float b) { return z; }\n"
    "float libshadowbilinear0(vec4 p, float z) { return z; }\n"
    "vec3 libsimplemouss0(vec3 p, vec4 m) { return p; }\n"
    "vec3 libmouss0(vec3 p, vec2 d, vec4 m, vec2 t) { return p; }\n"
    "vec4 TiledSample0(vec2 m) { return vec4(m, 0.0, 1.0); }\n"
    "vec4 FsrRcasF0(vec2 p, float s) { return vec4(p, s, 1.0); }\n"
    "vec4 FsrRcasF1(vec2 p, float s) { return vec4(p, s, 1.0); }\n"
    "void FsrEasuCon(float a, float b, float c, float d, float e, float f) {}\n"
    "vec3 FsrEasuF(vec2 p) { return vec3(p, 0.0); }\n"
    "void FsrRcasCon(float s) {}\n"
    "vec3 FsrRcasF(vec2 p) { return vec3(p, 0.0); }\n"
    "vec4 shade(vec4 col, float k) { return col * k; }\n"
    "uniform vec4 SIZEDEST0;\nuniform vec4 SIZEDEST1;\n";

static const char* const VERTEX_ATTRIBUTES =
    "attribute vec4 VertexPosition;\nattribute vec3 VertexNormal;\nattribute vec4 VertexPosition2;\n"
    "attribute vec3 VertexNormal2;\nattribute vec4 VertexColor;\nattribute vec4 VertexSecondaryColor;\n"
    "attribute vec2 MultiTexCoord0;\nattribute vec2 MultiTexCoord1;\nattribute vec2 MultiTexCoord2;\n"
    "attribute vec2 MultiTexCoord3;\nattribute vec4 IWeights;\nvec4 Weights;\nivec4 WIndices;\n";

std::string wrap_program(CVertexProgram* vp, const std::vector<std::string>& body, bool vertex) {
    std::string t = joined(lines(vertex ? vp->vertex_global_lines : vp->pixel_global_lines));
    t += vertex ? VERTEX_ATTRIBUTES : FRAGMENT_STUBS;
    t += "void main(void)\n{\n";
    for (int r = 0; r < 32; r++) t += "  vec4 r" + std::to_string(r) + ";\n";
    // The compiler's lines carry no semicolon: "r1 = pa + pb" gets one here, while control lines
    // must stay without.
    for (const std::string& l : body) t += "  " + l + (vp_control_line(l.c_str()) ? "" : ";") + "\n";
    // The result is taken from r0, whichever kind of body was compiled.
    t += vertex ? "  gl_Position = r0;\n}\n" : "  gl_FragColor = r0;\n}\n";
    return t;
}

void expect_translations(const Translation* cases, int count) {
    for (int i = 0; i < count; i++) {
        const Translation& c = cases[i];
        auto vp = statements_vp();
        CList<Code> list;
        EXPECT_TRUE(vp->compile_body(c.text, c.vertex, &list)) << c.text << ": " << vp->error_text;
        std::vector<std::string> body = lines(list);
        EXPECT_EQ(joined(body), c.lines) << c.text;
        std::string program = wrap_program(vp.get(), body, c.vertex);
        std::string log;
        EXPECT_TRUE(glslang_accepts(program, c.vertex ? "vert" : "frag", &log)) << c.text << "\n" << program << log;
        // A vertex program is linked alone; a fragment program is paired with a minimal vertex
        // shader.
        EXPECT_TRUE(c.vertex ? gl_compile_link(program, "", &log)
                             : gl_compile_link("void main(void)\n{\n  gl_Position = gl_Vertex;\n}\n", program, &log))
            << c.text << "\n" << program << log;
    }
}

void expect_refusals(const Refusal* cases, int count) {
    for (int i = 0; i < count; i++) {
        const Refusal& c = cases[i];
        auto vp = statements_vp();
        CList<Code> list;
        EXPECT_FALSE(vp->compile_body(c.text, c.vertex, &list)) << c.text;
        char message[EFFECT_MESSAGE_SIZE];
        // Must follow the failed compile on the same object, whose error state it turns into the
        // message.
        ErrorManagement(vp.get(), c.text, message);
        EXPECT_STREQ(message, c.message) << c.text;
    }
}

}  // namespace shader_test
