// Fixture of the tests that draw through the global render object: the GL test context with
// Render started on it (once a process), and the window frame and camera most drawing tests use.
#pragma once

#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"

#include <algorithm>
#include <cmath>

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

// The camera `view` with a 90 degree field of view over the whole window, depth range 0.1 to
// `far`; no reflection, world matrix identity; the frame begun.
inline void LookWithWideView(const CMatrix& view, float far) {
    CMatrix id;
    id.Id();
    Render.LoadReflectionMatrix(id);
    Render.LoadWorldMatrixId();
    Render.LoadViewMatrix(view);
    Render.Focal = GLTest::HEIGHT / 2.0f;
    Render.Near = 0.1f;
    Render.Far = far;
    Render.SetViewport(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    Render.SetProjection();
    Render.BEGIN();
}

// The segment from a to p meets the box lo..hi (slab test): the analytic shadow of the stencil
// volume tests, whose caster is the box [-1, 1] x [-1, 1] x [4, 6].
inline bool SegmentMeetsBox(const CVector& a, const CVector& p, const CVector& lo = {-1, -1, 4},
                            const CVector& hi = {1, 1, 6}) {
    float t0 = 0.0f, t1 = 1.0f;
    const float o[3] = {a.x, a.y, a.z}, d[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int k = 0; k < 3; k++) {
        if (std::fabs(d[k]) < 1e-9f) {
            if (o[k] < l[k] || o[k] > h[k]) return false;
            continue;
        }
        float u = (l[k] - o[k]) / d[k], v = (h[k] - o[k]) / d[k];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
    }
    return t0 <= t1;
}
