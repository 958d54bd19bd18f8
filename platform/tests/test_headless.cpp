// The headless test context itself: the buffers it promises, read-back, and the error check.
#include "platform/headless/gltest.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

TEST_F(GLTest, ContextIsCompatibilityWithDepthAndStencil) {
    GLint profile = 0, depth = 0, stencil = 0, flags = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    // Both values are bit masks, so single bits are tested; the depth and stencil sizes must match
    // exactly.
    EXPECT_TRUE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
    EXPECT_TRUE(flags & GL_CONTEXT_FLAG_DEBUG_BIT);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(stencil, 8);
    EXPECT_NE(std::strstr((const char*)glGetString(GL_VERSION), "Compatibility"), nullptr);
}

TEST_F(GLTest, ClearAndFixedFunctionTriangleReadBack) {
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel with the origin at the lower left, so the vertices below are pixel
    // positions.
    glOrtho(0, WIDTH, 0, HEIGHT, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 0, 0);
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0);
    glVertex2f(128, 0);
    glVertex2f(0, 128);
    glEnd();
    // The long side runs where x + y = 128: (10, 10) lies inside and (200, 200) outside, where the
    // blue of the clear must remain.
    std::vector<unsigned char> inside = gltest_read_rgba(10, 10, 1, 1);
    std::vector<unsigned char> outside = gltest_read_rgba(200, 200, 1, 1);
    EXPECT_EQ(inside, (std::vector<unsigned char>{255, 0, 0, 255}));
    EXPECT_EQ(outside, (std::vector<unsigned char>{0, 0, 255, 255}));
}

TEST_F(GLTest, StencilReadsBackAsIndex) {
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    // The scissor box limits glClear as well, so the 3 reaches only columns and rows 0 to 3.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 4, 4);
    glClearStencil(3);
    glClear(GL_STENCIL_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // Four pixels from column 2: columns 2 and 3 are in the box, 4 and 5 are not.
    std::vector<unsigned char> s = gltest_read_stencil(2, 2, 4, 1);
    EXPECT_EQ(s, (std::vector<unsigned char>{3, 3, 0, 0}));
}

TEST_F(GLTest, ErrorsAreCountedUnderTheGuard) {
    // The guard must exist before the faulty call, which it is to count.
    GLErrorsExpected guard;
    glEnable(0x1234);  // not a capability: GL_INVALID_ENUM
    EXPECT_EQ(guard.count(), 1);
}

TEST(GLTestWindow, OtherSizeKeepsTheContext) {
    ASSERT_TRUE(gltest_window(64, 32));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // A generated name becomes a texture only when first bound; without this glIsTexture would be
    // false in any case.
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_TRUE(gltest_window(300, 200));
    EXPECT_TRUE(glIsTexture(texture));
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 300);
    EXPECT_EQ(viewport[3], 200);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The last pixel of the new size lies outside the old 64x32, so this shows that the buffers
    // grew too.
    EXPECT_EQ(gltest_read_rgba(299, 199, 1, 1), (std::vector<unsigned char>{0, 255, 0, 255}));
    glDeleteTextures(1, &texture);
}
