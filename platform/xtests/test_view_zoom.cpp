// The wheel over the view by the X server's pointer (xdotool's buttons 4 and 5): a notch's glide
// changes the camera's distance to its target by the same share near a small object and far from
// it, so that a model is framed in a few notches from any distance (the steps followed the
// object's radius, at most 0.5 a frame: 75 notches framed a 1-unit model from the start's view,
// and a notch from 200 away moved by 0.3 %).
#include "platform/xtests/harness.h"

#include "core/tests/wait.h"
#include "editor/globals.h"
#include "mesh/object3d.h"
#include "platform/shell/clock.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One notch (button 4 toward the view, 5 away), the glide run to rest; the distance after it.
float notch(EditorHarness& h, int button) {
    if (!Xdotool("click " + std::to_string(button))) return -1;
    const float before = Scene.ViewDistance;
    if (!h.TurnUntil([&] { return Scene.ViewDistance != before; })) return -1;
    // velZoom decays by 0.85 a sixtieth of a second: at rest once it is a millionth of the distance.
    if (!h.TurnUntil([] { return std::fabs(velZoom) < 1e-6f * Scene.ViewDistance; }, 2000)) return -1;
    return Scene.ViewDistance;
}

// The pointer over the middle of the view, as the editor sees it: moved there from beside it, so
// that the window gets a motion whatever test left it where.
void pointAtTheMiddle(EditorHarness& h) {
    for (const int dx : {40, 0}) {
        const int x = RENDERX / 2 + dx, y = RENDERY / 2;
        ASSERT_TRUE(Xdotool(MoveTo(x, y)));
        ASSERT_TRUE(h.TurnUntil([&] { return xMouse == x && yMouse == y; }));
    }
}

TEST(EditZoom, ANotchIsTheSameShareOfTheDistanceNearAndFar) {
    EditorHarness h;
    CObject3D* cube = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithCube(h, &cube));
    pointAtTheMiddle(h);
    h.Turn(5);
    // Frames of exactly a sixtieth of a second: the glide follows the frame's length (its steps
    // are scaled by it twice), which a loaded machine would make vary.
    UseSteppingFrameClock(true);
    // The share a notch changes the distance by, toward the view (button 4) and away (5), near
    // the cube and 200 away.
    float shares[2][2];
    const float starts[2] = {3.0f, 200.0f};
    for (int n = 0; n < 2; n++)
        for (int b = 0; b < 2; b++) {
            Scene.ViewDistance = starts[n];
            velZoom = 0;
            h.Turn(2);
            const float after = notch(h, 4 + b);
            ASSERT_GT(after, 0) << "no notch came";
            shares[n][b] = std::fabs(after / starts[n] - 1);
            EXPECT_EQ(after < starts[n], b == 0);
        }
    for (int b = 0; b < 2; b++) {
        SCOPED_TRACE(b ? "away" : "toward");
        EXPECT_NEAR(shares[0][b], 0.1f, 0.03f);
        EXPECT_NEAR(shares[1][b], shares[0][b], 0.01f);
    }
    UseSteppingFrameClock(false);
    h.Stop();
}

// A view standing idle waits for the next event between its frames (every frame was drawn at
// once: 0.8 to 1.4 processors on llvmpipe for nothing that changed), a wheel notch's glide is
// drawn at the full rate to its end, and the view goes quiet again after it. The frame that ends
// the glide may wait once drawn, when half a second has passed since the click: on a loaded
// machine the glide's frames take that long, which the second case makes sure of by waiting for
// it before the glide's next frames.
TEST(EditIdle, AnIdleViewWaitsAndAGlideDoesNot) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    QuietFrameWaits = 1;
    h.Turn(3);
    ASSERT_NE(AddCurrentCube(), nullptr);
    Scene.ViewDistance = 12;
    pointAtTheMiddle(h);
    const auto moving = [] { return std::fabs(velZoom) >= 1e-4f * Scene.ViewDistance; };
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "the glide ending half a second after the click" : "the glide at the machine's pace");
        const unsigned idle = QuietFrames;
        ASSERT_TRUE(h.TurnUntil([&] { return QuietFrames > idle; }));
        const float before = Scene.ViewDistance;
        ASSERT_TRUE(Xdotool("click 5"));
        ASSERT_TRUE(h.TurnUntil([&] { return Scene.ViewDistance != before; }));
        if (late) {
            ASSERT_TRUE(WaitUntil([] { return SecondsSinceInput() > 0.5; }));
        }
        const unsigned quiet = QuietFrames;
        unsigned gliding = 0;  // waits of frames that left the view moving
        for (int glide = 0; moving() && glide < 2000; glide++) {
            const unsigned waits = QuietFrames;
            h.Turn();
            if (moving() && QuietFrames != waits) gliding++;
        }
        EXPECT_FALSE(moving());
        EXPECT_EQ(gliding, 0u) << "a frame of the glide waited";
        EXPECT_GT(Scene.ViewDistance, before);
        ASSERT_TRUE(h.TurnUntil([&] { return QuietFrames > quiet; }));
    }
    QuietFrameWaits = 0;
    h.Stop();
}

}  // namespace
