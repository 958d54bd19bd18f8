// The import's private folder (io/besidefiles.h).
#include "io/besidefiles.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::string Scratch;

// What cannot be removed stays; the walk goes on.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    std::remove(path);
    return 0;
}

}  // namespace

const std::string& ImportScratchFolder() {
    if (!Scratch.empty()) return Scratch;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestomar-import-XXXXXX";
    if (mkdtemp(&pattern[0])) Scratch = pattern;
    return Scratch;
}

void RemoveImportScratch() {
    if (Scratch.empty()) return;
    nftw(Scratch.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    Scratch.clear();
}
