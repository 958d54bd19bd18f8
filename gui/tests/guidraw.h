// Fixture of the GUI drawing tests: the GL test context with the global render object drawing
// screen quads into the window (cleared to black, depth test off, blending on).
#pragma once

#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"

class GuiDraw : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (!Render.DeviceObjectsCreated) {
            ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        }
        Render.WindowWidth = WIDTH;
        Render.WindowHeight = HEIGHT;
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetViewport(0, 0, WIDTH, HEIGHT);
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.SetParams(1, 0);
        Render.SetParams(6, 1);
    }
    void TearDown() override {
        Render.Flush();
        GLTest::TearDown();
    }
};
