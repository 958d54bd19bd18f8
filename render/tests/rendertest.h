// Fixture of the render tests: the GL test context with the global render object started on it.
#pragma once

#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/tests/glshim.h"

#include <vector>

class RenderTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (!Render.DeviceObjectsCreated) {
            ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        }
        Render.WindowWidth = WIDTH;
        Render.WindowHeight = HEIGHT;
        glshim_reset();
    }
};

// The RGBA pixel at (x, y) of the current read buffer, y from the bottom.
inline std::vector<unsigned char> pixel_at(int x, int y) { return gltest_read_rgba(x, y, 1, 1); }
