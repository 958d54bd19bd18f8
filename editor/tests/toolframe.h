// The tool tests' frame on the headless context: one frame of the view's tool previews as the
// frame programme draws them, and the pointer put over a world point, so that a test clicks where
// a user would.
#pragma once

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/viewphases.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace toolframe {

inline void Frame(int W, int H)
{
    ASSERT_TRUE(Render.BEGIN());
    Render.SetViewport(0, 0, W, H);
    Render.SetProjection(W, H);
    Render.LoadViewMatrix(MVIEW);
    ToolPreviews();
    Render.Flush();
    Render.END();
}

inline void MouseAt(CVector p)
{
    Render.LoadWorldMatrixId();
    const CVector2 s = Render.Project2D(p);
    xMouse = (int)std::lround(s.x);
    yMouse = (int)std::lround(s.y);
}

}  // namespace toolframe
