// The editor of the window benchmarks, started once per process as `kestomar edit --shot` starts
// it: a headless 1280 x 800 window on llvmpipe (headless EGL), the user data folder in a new
// temporary folder; false when it did not start. The stand-ins' notices go to /dev/null, so that
// the benchmark's table stays readable.
#pragma once

#include "platform/app.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

inline bool StartedEditor() {
    static const bool ok = [] {
        char folder[] = "/tmp/kestomar-bench-XXXXXX";
        if (!mkdtemp(folder)) return false;
        setenv("XDG_DATA_HOME", folder, 1);
        EditRun run;
        run.shot = "unused.png";
        run.width = 1280;
        run.height = 800;
        std::FILE* err = std::freopen("/dev/null", "w", stderr);
        const bool up = AppStart(run) && AppInit();
        (void)err;
        return up;
    }();
    return ok;
}
