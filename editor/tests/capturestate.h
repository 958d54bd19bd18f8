// The state every capture (probes, reflections, realtime probes, object shots) must put back:
// Set gives each piece an odd value before the capture, ExpectPutBack checks it after.
#pragma once

#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/globals.h"
#include "mesh/vecops.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <gtest/gtest.h>

#include <cstring>

struct CaptureStateCheck {
    CMatrix view;
    void Set() {
        view.Id();
        view.View(vmake(1, 2, 3), vmake(0, 0, 1), 0);
        Render.LoadViewMatrix(view);
        Scene.BackToDrawingSurface(13);
        Render.Focal = 384.5f;
        retina = 2;
        ROLL = 12.5f;
        Camera = vmake(4, 5, 6);
        Target = vmake(7, 8, 9);
    }
    void ExpectPutBack() const {
        EXPECT_EQ(Render.Focal, 384.5f);
        EXPECT_EQ(retina, 2.0f);
        EXPECT_EQ(ROLL, 12.5f);
        EXPECT_EQ(Camera.x, 4);
        EXPECT_EQ(Target.z, 9);
        EXPECT_EQ(tagprobe, 0);
        EXPECT_EQ(Render.States.getState(74), 13);
        EXPECT_EQ(std::memcmp(&Render.View, &view, sizeof view), 0);
    }
};
