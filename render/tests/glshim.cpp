/*
 * Records GL calls as text and then passes them on to the real functions, so that a test can count
 * what was called while the drawing still happens. Linking with --wrap sends a call of a wrapped
 * name to its __wrap_ function here, which formats the arguments through record and then calls the
 * __real_ symbol with the same arguments. The lines collect in one global vector that grows until
 * glshim_reset empties it, so a test resets before the calls it wants to count.
 */
#include "render/tests/glshim.h"

#include "render/gl.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

std::vector<std::string> glshim_calls;

void glshim_reset() { glshim_calls.clear(); }

// A plain prefix match: "glStencilOp" also counts glStencilOpSeparate, while "glStencilOp(" counts
// only the former. A line shorter than the prefix does not match, and an empty prefix counts every
// line.
int glshim_count(const char* prefix) {
    int n = 0;
    size_t L = std::strlen(prefix);
    for (const std::string& c : glshim_calls)
        if (c.compare(0, L, prefix) == 0) n++;
    return n;
}

namespace {

// The attribute lets the compiler check the arguments against the format string, which matters
// because the wrappers mix GL types of different widths.
void record(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void record(const char* fmt, ...) {
    char line[256];
    va_list a;
    va_start(a, fmt);
    // Text longer than 255 characters is cut and still terminated, so the conversion to
    // std::string in push_back stays within the buffer.
    std::vsnprintf(line, sizeof(line), fmt, a);
    va_end(a);
    glshim_calls.push_back(line);
}

}  // namespace

// The ## operator pastes its argument unexpanded, so a GL name that is itself a macro in the
// header still gives the literal symbol that the linker looks for. The functions also need C
// linkage, since --wrap matches unmangled names.
#define REAL(name) __real_##name
#define WRAP(name) __wrap_##name

extern "C" {

void REAL(glEnable)(GLenum);
void WRAP(glEnable)(GLenum c) { record("glEnable(0x%x)", c); REAL(glEnable)(c); }
void REAL(glDisable)(GLenum);
void WRAP(glDisable)(GLenum c) { record("glDisable(0x%x)", c); REAL(glDisable)(c); }
void REAL(glDepthMask)(GLboolean);
void WRAP(glDepthMask)(GLboolean f) { record("glDepthMask(%d)", f); REAL(glDepthMask)(f); }
void REAL(glDepthFunc)(GLenum);
void WRAP(glDepthFunc)(GLenum f) { record("glDepthFunc(0x%x)", f); REAL(glDepthFunc)(f); }
void REAL(glFrontFace)(GLenum);
void WRAP(glFrontFace)(GLenum f) { record("glFrontFace(0x%x)", f); REAL(glFrontFace)(f); }
void REAL(glBlendFunc)(GLenum, GLenum);
void WRAP(glBlendFunc)(GLenum s, GLenum d) { record("glBlendFunc(0x%x,0x%x)", s, d); REAL(glBlendFunc)(s, d); }
void REAL(glPolygonOffset)(GLfloat, GLfloat);
void WRAP(glPolygonOffset)(GLfloat a, GLfloat b) { record("glPolygonOffset(%g,%g)", a, b); REAL(glPolygonOffset)(a, b); }
void REAL(glStencilOp)(GLenum, GLenum, GLenum);
void WRAP(glStencilOp)(GLenum a, GLenum b, GLenum c) { record("glStencilOp(0x%x,0x%x,0x%x)", a, b, c); REAL(glStencilOp)(a, b, c); }
void REAL(glStencilFunc)(GLenum, GLint, GLuint);
void WRAP(glStencilFunc)(GLenum f, GLint r, GLuint m) { record("glStencilFunc(0x%x,%d,0x%x)", f, r, m); REAL(glStencilFunc)(f, r, m); }
void REAL(glStencilMask)(GLuint);
void WRAP(glStencilMask)(GLuint m) { record("glStencilMask(0x%x)", m); REAL(glStencilMask)(m); }
void REAL(glColorMask)(GLboolean, GLboolean, GLboolean, GLboolean);
void WRAP(glColorMask)(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    record("glColorMask(%d,%d,%d,%d)", r, g, b, a);
    REAL(glColorMask)(r, g, b, a);
}
void REAL(glShadeModel)(GLenum);
void WRAP(glShadeModel)(GLenum m) { record("glShadeModel(0x%x)", m); REAL(glShadeModel)(m); }
void REAL(glViewport)(GLint, GLint, GLsizei, GLsizei);
void WRAP(glViewport)(GLint x, GLint y, GLsizei w, GLsizei h) { record("glViewport(%d,%d,%d,%d)", x, y, w, h); REAL(glViewport)(x, y, w, h); }
void REAL(glScissor)(GLint, GLint, GLsizei, GLsizei);
void WRAP(glScissor)(GLint x, GLint y, GLsizei w, GLsizei h) { record("glScissor(%d,%d,%d,%d)", x, y, w, h); REAL(glScissor)(x, y, w, h); }
void REAL(glBindFramebuffer)(GLenum, GLuint);
void WRAP(glBindFramebuffer)(GLenum t, GLuint f) { record("glBindFramebuffer(0x%x,%u)", t, f); REAL(glBindFramebuffer)(t, f); }
void REAL(glActiveTextureARB)(GLenum);
void WRAP(glActiveTextureARB)(GLenum t) { record("glActiveTextureARB(0x%x)", t); REAL(glActiveTextureARB)(t); }
void REAL(glTexEnvi)(GLenum, GLenum, GLint);
void WRAP(glTexEnvi)(GLenum t, GLenum p, GLint v) { record("glTexEnvi(0x%x,0x%x,0x%x)", t, p, v); REAL(glTexEnvi)(t, p, v); }
void REAL(glDrawRangeElements)(GLenum, GLuint, GLuint, GLsizei, GLenum, const void*);
void WRAP(glDrawRangeElements)(GLenum m, GLuint lo, GLuint hi, GLsizei n, GLenum t, const void* i) {
    // The index type and the index pointer are forwarded but left out of the text.
    record("glDrawRangeElements(0x%x,%u,%u,%d)", m, lo, hi, n);
    REAL(glDrawRangeElements)(m, lo, hi, n, t, i);
}
void REAL(glBindBufferARB)(GLenum, GLuint);
void WRAP(glBindBufferARB)(GLenum t, GLuint b) { record("glBindBufferARB(0x%x,%u)", t, b); REAL(glBindBufferARB)(t, b); }
void REAL(glBufferSubDataARB)(GLenum, GLintptrARB, GLsizeiptrARB, const void*);
void WRAP(glBufferSubDataARB)(GLenum t, GLintptrARB o, GLsizeiptrARB s, const void* d) {
    // The casts to long make the pointer-sized offset and size match %ld.
    record("glBufferSubDataARB(0x%x,%ld,%ld)", t, (long)o, (long)s);
    REAL(glBufferSubDataARB)(t, o, s, d);
}
void REAL(glGenBuffersARB)(GLsizei, GLuint*);
// Only the count is recorded, because the buffer names are not written until the real call
// returns.
void WRAP(glGenBuffersARB)(GLsizei n, GLuint* b) { record("glGenBuffersARB(%d)", n); REAL(glGenBuffersARB)(n, b); }
void REAL(glDeleteBuffersARB)(GLsizei, const GLuint*);
void WRAP(glDeleteBuffersARB)(GLsizei n, const GLuint* b) { record("glDeleteBuffersARB(%d,%u)", n, *b); REAL(glDeleteBuffersARB)(n, b); }
void REAL(glStencilOpSeparate)(GLenum, GLenum, GLenum, GLenum);
void WRAP(glStencilOpSeparate)(GLenum f, GLenum a, GLenum b, GLenum c) {
    record("glStencilOpSeparate(0x%x,0x%x,0x%x,0x%x)", f, a, b, c);
    REAL(glStencilOpSeparate)(f, a, b, c);
}

}  // extern "C"
