// A full disk for the tests of file writers: while a FileSizeLimit lives, writes of this process
// beyond `limit` bytes into one file fail with EFBIG (SIGXFSZ is ignored meanwhile, so the write
// fails instead of ending the process), as on a small file system.
#pragma once

#include <signal.h>
#include <sys/resource.h>

struct FileSizeLimit {
    rlimit old;
    void (*oldHandler)(int);
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &old);
        oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit r = old;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};
