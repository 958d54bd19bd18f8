// The frame timer: smoothing, the quoted frame-time cases and the stepping clock.
#include "core/framestate.h"
#include "platform/shell/clock.h"

#include <gtest/gtest.h>

namespace {

double fakeNow = 0;
double fakeClock() { return fakeNow; }

struct FakeClock : testing::Test {
    void SetUp() override {
        FrameClock = fakeClock;
        fakeNow = 100.0;
        old_dt = 1.0f;
        TimeInit();
    }
    void TearDown() override { UseSteppingFrameClock(false); }
    float frame(double seconds) {
        fakeNow += seconds;
        return TimeGet();
    }
};

TEST_F(FakeClock, QuotedCases) {
    for (int i = 0; i < 50; i++) frame(1.0 / 60.0);
    EXPECT_NEAR(frame(1.0 / 60.0), 1.0f, 1e-5f);  // steady frames converge to 1
    EXPECT_NEAR(frame(0.5), 27.1f, 1e-4f);        // 30 x 0.9 + 1.0 x 0.1
    EXPECT_NEAR(frame(1.0 / 60.0), 3.61f, 1e-4f);  // 1.0 x 0.9 + 27.1 x 0.1
    // TimeInit then TimeGet at once: about a tenth of the previous value.
    float before = old_dt;
    TimeInit();
    EXPECT_NEAR(TimeGet(), 0.1f * before, 1e-5f);
}

TEST_F(FakeClock, NoClampAndFirstCallWithoutTimeInit) {
    // A long pause is returned as it is: the frame function replaces values above 100.
    EXPECT_NEAR(frame(10.0), 600.0f * 0.9f + 0.1f, 1e-2f);
    prevdt = 0;  // as at launch: the first reading measures from the clock's origin
    EXPECT_GT(TimeGet(), 100.0f);
}

// Whatever the frames before it were (the smoothing's memory of a long frame of a loaded machine,
// or of a short one), every frame of the stepping clock is exactly 1.0 from the first.
TEST(SteppingClock, EveryTimeGetIsOne) {
    for (const float before : {1.0f, 27.1f, 0.2f}) {
        old_dt = before;
        UseSteppingFrameClock(true);
        for (int i = 0; i < 100; i++) ASSERT_EQ(TimeGet(), 1.0f) << "after " << before << ", frame " << i;
    }
    UseSteppingFrameClock(true);
    TimeInit();
    for (int i = 0; i < 10000; i++) ASSERT_EQ(TimeGet(), 1.0f) << i;
    // Other readings within a frame see the frame's time and change no frame's length.
    const double t = FrameClock();
    EXPECT_EQ(FrameClock(), t);
    EXPECT_EQ(TimeGet(), 1.0f);
    EXPECT_NEAR(FrameClock() - t, 1.0 / 60.0, 1e-9);
    UseSteppingFrameClock(false);
    EXPECT_EQ(FrameClock, getRealTime);
}

TEST(RealClock, Monotonic) {
    double a = getRealTime(), b = getRealTime();
    EXPECT_GT(a, 0.0);
    EXPECT_GE(b, a);
}

}  // namespace
