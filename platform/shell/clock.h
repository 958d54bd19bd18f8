// The frame timer: the time since its previous reading in units of 1/60 s, smoothed, read once per
// frame by the editor's frame function. The clock itself (getRealTime, FrameClock, prevdt,
// TimeInit) is core's (core/framestate.h). Main thread.
#pragma once

// The last value TimeGet returned (1.0 at start): the smoothing's memory.
extern float old_dt;

// The time since the previous TimeInit or TimeGet in 1/60 s, 0.9 of the new interval plus 0.1 of
// the previous value (in floats, no clamp); restarts the interval.
float TimeGet();

// Makes FrameClock a stepping clock: each TimeGet moves it 1/60 s on, so that each TimeGet gives
// exactly 1.0 (reproducible frames, the smoothing's memory set to 1.0 too) whatever else reads
// the clock; false puts the monotonic clock back.
void UseSteppingFrameClock(bool on);
