// The headless window: its size, the screen measures at 96 dpi, the title bridge.
#include "platform/shell/window.h"

#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/gl.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(HeadlessWindow, SizeMeasuresAndTitle) {
    int w, h;
    GetWindowSizeC(&w, &h);
    EXPECT_EQ(w, 0);  // before the window exists
    EXPECT_EQ(h, 0);
    ShellHeadless = 1;
    w = 1280;
    h = 800;
    ASSERT_TRUE(OpenWindowC(0, 0, &w, &h, false));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 800);
    GetWindowSizeC(&w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 800);
    EXPECT_EQ(SwapBufferC, SwapBuffers);
    EXPECT_EQ(Inches_w, 48.0f);  // 96 dpi, as for a display that tells none
    EXPECT_EQ(Inches_h, 48.0f);
    EXPECT_NEAR(DesktopScale, 1280.0f / 1920.0f, 1e-6f);
    EXPECT_NEAR(Inches, 0.5f * std::sqrt((1280.0f / 48) * (1280.0f / 48) + (800.0f / 48) * (800.0f / 48)), 1e-4f);
    EXPECT_EQ(WindowNameC(nullptr), 0);
    EXPECT_EQ(WindowNameC("(null)"), 0);
    EXPECT_EQ(WindowNameC("scene.zor"), 1);
    UpdateColorTitleBar();
    EXPECT_EQ(windowframe_r, 64.0f / 255.0f);
    CloseWindowC();
    EXPECT_EQ(SwapBufferC, nullptr);
    ShellHeadless = 0;
}

// A headless window closed leaves no context current, and the next one is a context of its own:
// nothing of the last window's lives on in it, whatever the close left for later to free.
TEST(HeadlessWindow, OneClosedLeavesNothingToTheNext) {
    ShellHeadless = 1;
    int w = 64, h = 48;
    ASSERT_TRUE(OpenWindowC(0, 0, &w, &h, false));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_TRUE(glIsTexture(texture));
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers();
    CloseWindowC();
    EXPECT_FALSE(HeadlessContextCurrent());
    EXPECT_EQ(glGetString(GL_VERSION), nullptr);  // no context to answer
    GetWindowSizeC(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    w = 32;
    h = 16;
    ASSERT_TRUE(OpenWindowC(0, 0, &w, &h, false));
    GetWindowSizeC(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_FALSE(glIsTexture(texture));
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(31, 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    CloseWindowC();
    EXPECT_FALSE(HeadlessContextCurrent());
    ShellHeadless = 0;
}

}  // namespace
