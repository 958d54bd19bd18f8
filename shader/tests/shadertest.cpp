#define GL_GLEXT_PROTOTYPES
#include "shader/tests/shadertest.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace shader_test {

static std::string info_log(GLhandleARB object) {
    GLint length = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    std::string log(length > 0 ? length : 1, '\0');
    glGetInfoLogARB(object, (GLsizei)log.size(), nullptr, &log[0]);
    return log.c_str();
}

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
    if (!fragment.empty()) ok = attach(program, GL_FRAGMENT_SHADER_ARB, fragment, log) && ok;
    // Mesa's compatibility draws need generic attribute 0: the position, as the render layer binds.
    glBindAttribLocationARB(program, 0, "VertexPosition");
    glLinkProgramARB(program);
    GLint linked = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (log) *log += info_log(program);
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

}  // namespace shader_test
