// Job slots whose workers are started one a job and joined before their slot is reused.
#pragma once

#include <cstdint>

// The slot a new job takes among the first n: the first whose worker is idle (idle(k)), else the
// one whose worker was started first, which the caller joins (asleep, where a poll would spin).
// started[k] holds the start number of slot k's last job.
template <class Idle>
int IdleOrOldestSlot(int n, const uint64_t* started, Idle idle)
{
    for (int k = 0; k < n; k++)
        if (idle(k)) return k;
    int oldest = 0;
    for (int k = 1; k < n; k++)
        if (started[k] < started[oldest]) oldest = k;
    return oldest;
}
