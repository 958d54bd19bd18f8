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
        // A pass over secondary scenes leaves the scene it drew into as the actual one.
        if (ActualScene == z.get()) ActualScene = &Scene;
        z->Clean();
        z->RenderDevice = nullptr;
        RenderDeviceTest::TearDown();
    }
    // A frame of the whole window cleared to grey level `clear`, the camera at eye looking along
    // dir (focal f, depths near to far), world matrix identity.
    static void BeginView(CVector eye, CVector dir, float f, float nearZ, float farZ, float clear) {
        Render.DrawingEnabled = 1;
        Render.SetParams(9, 20);
        Render.SetViewport(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
        CMatrix view;
        view.Id();
        view.View(eye, dir, 0.0f);
        Render.Focal = f;
        Render.Near = nearZ;
        Render.Far = farZ;
        Render.LoadViewMatrix(view);
        Render.LoadWorldMatrixId();
        Render.SetProjection();
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(clear, clear, clear, 1);
    }
};
