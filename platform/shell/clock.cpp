#include "platform/shell/clock.h"

#include "core/framestate.h"

float old_dt = 1.0f;

namespace {

// Whole ticks of 1/60 s, so that every difference of two readings is exact.
long long steppingTicks = 0;

double steppingClock() { return (double)steppingTicks / 60.0; }

}  // namespace

float TimeGet() {
    // The stepping clock moves once a frame, here: the frame's other readings (the play clock,
    // the panels' times) see the frame's time and leave the next frame's as long as this one.
    if (FrameClock == steppingClock) steppingTicks++;
    double now = FrameClock();
    float raw = (float)((now - prevdt) * 60.0);
    prevdt = now;
    float dt = raw * 0.9f + old_dt * 0.1f;
    old_dt = dt;
    return dt;
}

void UseSteppingFrameClock(bool on) {
    FrameClock = on ? steppingClock : getRealTime;
    prevdt = FrameClock();
    // The smoothing would carry the frames before into the first steps (a long frame of a loaded
    // machine made them longer, a wheel glide after it went further than on an idle one).
    if (on) old_dt = 1.0f;
}
