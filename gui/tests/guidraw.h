// Fixture of the GUI drawing tests: the GL test context with the global render object drawing
// screen quads into the window (cleared to black, depth test off, blending on).
#pragma once

#include "render/tests/renderdevice.h"

class GuiDraw : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        BeginWindowFrame();
        Render.SetParams(1, 0);
        Render.SetParams(6, 1);
    }
    void TearDown() override {
        Render.Flush();
        GLTest::TearDown();
    }
};
