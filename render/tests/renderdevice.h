// Fixture of the tests that draw through the global render object: the GL test context with
// Render started on it (once a process), and the window frame and camera most drawing tests use.
#pragma once

#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"

class RenderDeviceTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        if (!Render.DeviceObjectsCreated) {
            ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        }
        Render.WindowWidth = WIDTH;
        Render.WindowHeight = HEIGHT;
    }

    // Drawing into the whole window, cleared to opaque black.
    static void BeginWindowFrame() {
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetViewport(0, 0, WIDTH, HEIGHT);
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    }

    // Camera `distance` units before the plane z = 0, looking along +z (view space: x right,
    // y down), focal 200, depth range 0.5 to 100; world matrix identity.
    static void LookAlongZ(float distance) {
        CMatrix view;
        view.Id();
        view.View(vmake(0, 0, -distance), vmake(0, 0, 1), 0.0f);
        Render.Focal = 200.0f;
        Render.Near = 0.5f;
        Render.Far = 100.0f;
        Render.LoadViewMatrix(view);
        Render.LoadWorldMatrixId();
        Render.SetProjection();
    }
};
