// Tests that draw with OpenGL. Derive the test from GLTest (TEST_F(GLTest, ...) or a subclass):
// each test process gets one headless debug context (see headless.h) with a GLTest::WIDTH x
// GLTest::HEIGHT window, and a synchronous KHR_debug callback under which every GL error fails the
// running test at the call that caused it (shader compile logs are not GL errors: check the compile
// status). Every test of the program ends with no context current (the next GL test's SetUp makes
// it current again, its objects kept). List `gltest` in the TEST_DEPS of the folder's
// kestomar_library.
#pragma once

#include <gtest/gtest.h>

#include <vector>

class GLTest : public ::testing::Test {
public:
    static constexpr int WIDTH = 256;
    static constexpr int HEIGHT = 256;

protected:
    void SetUp() override;     // context current, WIDTH x HEIGHT window, default viewport
    void TearDown() override;  // waits for GL and fails on any error left in glGetError
};

// Gives the current test a window of another size (the context and its objects stay); fails the
// test and returns false when no context can be made.
bool gltest_window(int width, int height);

// Pixels of the current read buffer, RGBA, rows bottom-up as glReadPixels gives them.
std::vector<unsigned char> gltest_read_rgba(int x, int y, int width, int height);

// Stencil values of the current frame buffer, one byte per pixel, rows bottom-up.
std::vector<unsigned char> gltest_read_stencil(int x, int y, int width, int height);

// While one lives, GL errors are counted instead of failing the test (for tests that provoke them).
class GLErrorsExpected {
public:
    GLErrorsExpected();
    ~GLErrorsExpected();
    int count() const;
    GLErrorsExpected(const GLErrorsExpected&) = delete;
    GLErrorsExpected& operator=(const GLErrorsExpected&) = delete;

private:
    int start;
};
