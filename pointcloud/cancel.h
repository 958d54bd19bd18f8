// The cancel and the progress of the point-cloud operations that the editor's command worker
// runs. Their long loops poll the worker's cancel (COMMAND_CANCEL, core/messages.h: raised by
// Escape, never outside a worker command) and leave by their failure paths, freeing what they
// built; their progress goes to SetValueProgressBar, a hundredth of the bar at a time at most.
#pragma once

#include "core/messages.h"

inline bool CloudCancelled() { return COMMAND_CANCEL.load(std::memory_order_acquire); }

// The share [from, to] of the command's bar that one stage of an operation fills.
struct CloudProgress {
    float from, to, last = -1.0f;
    CloudProgress(float a, float b) : from(a), to(b) {}
    void operator()(double fraction)
    {
        const double f = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
        const float v = from + (to - from) * (float)f;
        if (v - last < 0.01f) return;
        last = v;
        if (SetValueProgressBar) SetValueProgressBar(v);
    }
};
