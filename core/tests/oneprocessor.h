// Holding the calling thread to one processor for a while: code that sizes its workers by the
// processors the process may use then sees one, as on a single-processor machine.
#pragma once

#include <sched.h>

struct OneProcessor {
    cpu_set_t allowed;
    int count = 0;    // the processors allowed before
    bool held = false;

    // Held to the first processor allowed; held says whether both calls succeeded.
    OneProcessor()
    {
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
        count = CPU_COUNT(&allowed);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; c++)
            if (CPU_ISSET(c, &allowed)) {
                CPU_SET(c, &one);
                break;
            }
        held = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    // The processors allowed before, again; true when they are.
    bool release()
    {
        if (!held) return true;
        held = false;
        return sched_setaffinity(0, sizeof allowed, &allowed) == 0;
    }
    ~OneProcessor() { release(); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;
};
