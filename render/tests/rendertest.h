// Fixture of the render tests: the GL test context with the global render object started on it.
#pragma once

#include "render/tests/glshim.h"
#include "render/tests/renderdevice.h"

#include <vector>

class RenderTest : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        glshim_reset();
    }
};

// The RGBA pixel at (x, y) of the current read buffer, y from the bottom.
inline std::vector<unsigned char> pixel_at(int x, int y) { return gltest_read_rgba(x, y, 1, 1); }
