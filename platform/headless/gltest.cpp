#include "platform/headless/gltest.h"

#include "platform/headless/headless.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

int expecting = 0;    // live GLErrorsExpected guards
int errorsSeen = 0;   // GL errors reported while a guard lived

// Shader compile logs also come as errors; they are the compiling code's own result to check, not
// GL errors, so only errors from other sources count.
void GLAPIENTRY on_debug_message(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei,
                                 const GLchar* message, const void*) {
    if (type != GL_DEBUG_TYPE_ERROR || source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
    if (expecting > 0) {
        ++errorsSeen;
        return;
    }
    ADD_FAILURE() << "GL error (id " << id << ", severity 0x" << std::hex << severity << "): " << message;
}

// Every test ends with no context current, so that GL calls of the next test's code reach its own
// context or none, never one (with this file's error callback) that an earlier test made.
class ReleaseAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (HeadlessContextCurrent()) ReleaseHeadlessContext();
    }
};

const bool releaseRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReleaseAfterEachTest);
    return true;
}();

}  // namespace

bool gltest_window(int width, int height) {
    if (!CreateHeadlessContext(width, height, true)) {
        ADD_FAILURE() << "no headless OpenGL context (EGL surfaceless Mesa)";
        return false;
    }
    // Asked of the context itself: code under test may have replaced the context since.
    void* callback = nullptr;
    glGetPointerv(GL_DEBUG_CALLBACK_FUNCTION, &callback);
    if (callback != (void*)on_debug_message) {
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(on_debug_message, nullptr);
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    }
    glViewport(0, 0, width, height);
    return true;
}

void GLTest::SetUp() {
    if (!gltest_window(WIDTH, HEIGHT)) GTEST_SKIP() << "no OpenGL context";  // failure already added
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GLTest::TearDown() {
    if (!HeadlessContextCurrent()) return;
    glFinish();
    GLenum e = glGetError();
    EXPECT_EQ(e, (GLenum)GL_NO_ERROR) << "GL error left at the end of the test";
}

std::vector<unsigned char> gltest_read_rgba(int x, int y, int width, int height) {
    std::vector<unsigned char> pixels((size_t)width * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::vector<unsigned char> gltest_read_stencil(int x, int y, int width, int height) {
    std::vector<unsigned char> values((size_t)width * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, values.data());
    return values;
}

GLErrorsExpected::GLErrorsExpected() : start(errorsSeen) { ++expecting; }

GLErrorsExpected::~GLErrorsExpected() {
    --expecting;
    while (glGetError() != GL_NO_ERROR) {
    }
}

int GLErrorsExpected::count() const { return errorsSeen - start; }
