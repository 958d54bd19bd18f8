/*
 * Compiles pass 0 of one effect text into a GLSL program, makes it current, and draws a quad or a
 * point with it for tests to read back. A failed build leaves program at 0 and the reason in
 * error, so callers check ok() before drawing. The parameter setters write to whichever program is
 * current, so an object is usable only while its own program is. Shaders, program and textures
 * belong to the object until it is destroyed.
 */
#include "effects/tests/drawfx.h"

#include "platform/headless/gltest.h"
#include "render/effect.h"
#include "render/gl.h"
#include "shader/vertexprogram.h"

#include <cstdlib>
#include <memory>

FxDraw::FxDraw(const char* text) {
    std::unique_ptr<CVertexProgram> vp(new CVertexProgram);
    vp->reset(-1);
    if (!vp->read_shader(text, 0x43801)) {
        error = vp->error_text;
        return;
    }
    char* v = vp->get_string_vsh(0);
    char* f = vp->get_string_psh(0);
    uint32_t p = 0, a = 0, b = 0;
    char* message = CompileGLSLPass(v, f, &p, &a, &b);
    std::free(v);
    std::free(f);
    if (message) {
        error = message;
        std::free(message);
        return;
    }
    program = p;
    vs = a;
    fs = b;
    glUseProgramObjectARB(program);
}

// The program is unbound first, because GL puts off deleting one that is still current. After a
// failed build the handles are 0 and are skipped.
FxDraw::~FxDraw() {
    glUseProgramObjectARB(0);
    for (unsigned t : textures) glDeleteTextures(1, &t);
    glActiveTexture(GL_TEXTURE0);
    if (vs) glDeleteObjectARB(vs);
    if (fs) glDeleteObjectARB(fs);
    if (program) glDeleteObjectARB(program);
}

void FxDraw::Identity(const char* name) {
    const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Matrix(name, id);
}

// The 16 floats go untransposed, in column order, so a translation sits in elements 12 to 14. A
// name the program does not use gives -1 and is passed over.
void FxDraw::Matrix(const char* name, const float m[16]) {
    GLint at = glGetUniformLocationARB(program, name);
    if (at >= 0) glUniformMatrix4fvARB(at, 1, GL_FALSE, m);
}

void FxDraw::Vector(const char* name, float x, float y, float z, float w) {
    GLint at = glGetUniformLocationARB(program, name);
    if (at >= 0) glUniform4fARB(at, x, y, z, w);
}

void FxDraw::Texture(const char* sampler, int unit, unsigned char r, unsigned char g, unsigned char b,
                     unsigned char a) {
    unsigned t = 0;
    glActiveTexture(GL_TEXTURE0 + unit);
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    unsigned char px[16];
    for (int i = 0; i < 4; i++) {
        px[4 * i] = r;
        px[4 * i + 1] = g;
        px[4 * i + 2] = b;
        px[4 * i + 3] = a;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    textures.push_back(t);
    glActiveTexture(GL_TEXTURE0);
    GLint at = glGetUniformLocationARB(program, sampler);
    if (at >= 0) glUniform1iARB(at, unit);
}

void FxDraw::Quad(float z, float u0, float v0, float u1, float v1) {
    GLint tex = glGetAttribLocationARB(program, "MultiTexCoord0");
    GLint colour = glGetAttribLocationARB(program, "VertexColor");
    GLint normal = glGetAttribLocationARB(program, "VertexNormal");
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    glBegin(GL_QUADS);
    for (const auto& k : corners) {
        // Corner (1, -1) picks u1 and v0: Quad(0, 3, 0, 4, 1) gives it (4, 0).
        float s = k[0] < 0 ? u0 : u1, t = k[1] < 0 ? v0 : v1;
        if (tex >= 0) glVertexAttrib2fARB(tex, s, t);
        if (colour >= 0) glVertexAttrib4fARB(colour, 1, 1, 1, 1);
        if (normal >= 0) glVertexAttrib3fARB(normal, 0, 0, -1);
        glVertexAttrib4fARB(0, k[0], k[1], z, 1);  // attribute 0 last: it gives the vertex
    }
    glEnd();
}

void FxDraw::Point(float x, float y, float z, float u, float nx, float ny, float nz) {
    GLint tex = glGetAttribLocationARB(program, "MultiTexCoord0");
    GLint normal = glGetAttribLocationARB(program, "VertexNormal");
    glBegin(GL_POINTS);
    // Coordinate and normal come before attribute 0, which emits the point.
    if (tex >= 0) glVertexAttrib2fARB(tex, u, 0);
    if (normal >= 0) glVertexAttrib3fARB(normal, nx, ny, nz);
    glVertexAttrib4fARB(0, x, y, z, 1);
    glEnd();
}

std::vector<unsigned char> Pixel(int x, int y) { return gltest_read_rgba(x, y, 1, 1); }
