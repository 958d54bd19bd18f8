// Fixture of the scene tests that build buffers on the render device: a scene of their own, with
// the global render object started on the GL test context and no lights left on it either way.
#pragma once

#include "render/tests/renderdevice.h"
#include "scene/zor.h"

#include <memory>

struct SceneOnDevice : RenderDeviceTest {
    std::unique_ptr<ZOR> z{new ZOR};
    void SetUp() override {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        z->RenderDevice = &Render;
        Render.NumberOfLights = 0;
    }
    void TearDown() override {
        Render.NumberOfLights = 0;
        z->Clean();
        z->RenderDevice = nullptr;
        RenderDeviceTest::TearDown();
    }
};
