// `kestomar edit`: the editor in its window, or one headless frame of it.
#include "platform/app.h"
#include "platform/cli.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "WxH" with both sides 16 to 16384.
bool parseSize(const char* text, int* w, int* h) {
    char tail;
    if (std::sscanf(text, "%dx%d%c", w, h, &tail) != 2) return false;
    return *w >= 16 && *w <= 16384 && *h >= 16 && *h <= 16384;
}

// The path from the current folder when it is relative; false when it cannot be made or is too
// long for the 1,024-byte path buffers.
bool absolute(const char* path, std::string* out) {
    if (!path) return true;
    if (path[0] == '/') {
        *out = path;
    } else {
        char here[1024];
        if (!getcwd(here, sizeof here)) return false;
        *out = std::string(here) + "/" + path;
    }
    return out->size() < 1024;
}

}  // namespace

int cli_edit(int argc, char** argv) {
    EditRun run;
    bool sized = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
            run.shot = argv[++i];
        } else if (std::strcmp(argv[i], "--menu") == 0 && i + 1 < argc) {
            run.menu = argv[++i];
        } else if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc) {
            run.module = argv[++i];
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (!parseSize(argv[++i], &run.width, &run.height)) {
                std::fprintf(stderr, "kestomar edit: --size takes WxH, each side 16 to 16384 (got '%s')\n", argv[i]);
                return 2;
            }
            sized = true;
        } else if (std::strcmp(argv[i], "--shot") == 0 || std::strcmp(argv[i], "--menu") == 0 ||
                   std::strcmp(argv[i], "--module") == 0 || std::strcmp(argv[i], "--size") == 0) {
            std::fprintf(stderr, "kestomar edit: %s needs a value\n", argv[i]);
            return 2;
        } else if (argv[i][0] == '-' || run.scene) {
            std::fprintf(stderr, "kestomar edit: unexpected argument '%s' (usage: kestomar edit [SCENE] [--module NAME] [--menu TITLE>TITLE...] [--shot OUT.png] [--size WxH])\n",
                         argv[i]);
            return 2;
        } else {
            run.scene = argv[i];
        }
    }
    if (sized && !run.shot) {
        std::fprintf(stderr, "kestomar edit: --size goes with --shot (the window takes the screen's size)\n");
        return 2;
    }
    if (run.scene) {
        // The first frame loads it: refused here, before any window opens.
        if (std::strlen(run.scene) >= 1024) {
            std::fprintf(stderr, "kestomar edit: the scene path is longer than 1023 bytes\n");
            return 1;
        }
        // Only a readable regular file: a folder opens and reads as nothing, and opening a pipe
        // waits for a writer (before any window).
        struct stat st;
        const int fd = stat(run.scene, &st) == 0 && S_ISREG(st.st_mode) ? open(run.scene, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        if (fd < 0) {
            std::fprintf(stderr, "kestomar edit: cannot read %s\n", run.scene);
            return 1;
        }
        close(fd);
    }
    // The start-up works in the user data folder: the paths given are taken from here.
    std::string scene, shot;
    if (!absolute(run.scene, &scene) || !absolute(run.shot, &shot)) {
        std::fprintf(stderr, "kestomar edit: a path is longer than 1023 bytes\n");
        return 1;
    }
    if (run.scene) run.scene = scene.c_str();
    if (run.shot) run.shot = shot.c_str();
    return RunEditor(run);
}
