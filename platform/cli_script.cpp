#include "platform/cli.h"

#include "script/native.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/virtualtextfile.h"
#include "scriptlib/script_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static const char* const SCRIPT_USAGE =
    "usage: kestomar script check FILE\n       kestomar script run FILE [--frames N] [--native]\n";

// Largest frame count `run` accepts.
static const long SCRIPT_MAX_FRAMES = 100000000;

// Compiles FILE into p; prints the messages; 0 when it compiled, 1 otherwise.
static int cli_script_compile(const char* path, Program* p) {
    std::string text;
    int status = ReadScriptFile(path, text);
    if (status == 1) {
        std::fprintf(stderr, "kestomar script: cannot read '%s'\n", path);
        return 1;
    }
    if (status == 2) {
        std::fprintf(stderr, "kestomar script: '%s' is a packed script whose contents do not match its header\n", path);
        return 1;
    }
    std::vector<std::string> messages = CompileSceneScript(p, text);
    for (const std::string& m : messages) std::printf("%s\n", m.c_str());
    if (messages.empty()) return 0;
    std::fprintf(stderr, "kestomar script: '%s' does not compile (%zu message%s)\n", path, messages.size(),
                 messages.size() == 1 ? "" : "s");
    return 1;
}

static int cli_script_run(int argc, char** argv) {
    const char* path = nullptr;
    long frames = 1;
    bool native = false;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--native") == 0) {
            native = true;
            continue;
        }
        if (std::strcmp(argv[i], "--frames") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kestomar script: --frames needs a count\n%s", SCRIPT_USAGE);
                return 2;
            }
            char* end = nullptr;
            errno = 0;
            frames = std::strtol(argv[++i], &end, 10);
            if (errno || !end || *end || end == argv[i] || frames < 0 || frames > SCRIPT_MAX_FRAMES) {
                std::fprintf(stderr, "kestomar script: --frames '%s': expected a count from 0 to %ld\n", argv[i], SCRIPT_MAX_FRAMES);
                return 2;
            }
            continue;
        }
        if (argv[i][0] == '-' || path) {
            std::fprintf(stderr, "kestomar script: unexpected argument '%s'\n%s", argv[i], SCRIPT_USAGE);
            return 2;
        }
        path = argv[i];
    }
    if (!path) {
        std::fprintf(stderr, "%s", SCRIPT_USAGE);
        return 2;
    }
    if (native && !NativeProcessorSupported()) {
        std::fprintf(stderr, "kestomar script: --native: this processor lacks SSE3, which the native code needs; run without --native (bytecode)\n");
        return 1;
    }
    Program* p = new Program();
    SCRIPT_PROG_USE_BYTECODE = native ? 0 : 1;
    int status = cli_script_compile(path, p);
    SCRIPT_PROG_USE_BYTECODE = 1;
    if (status == 0 && !RunSceneScript(p, (int)frames)) {
        const char* fn = SCRIPT_RUNTIME_ERROR_FN.load();
        std::fprintf(stderr, "kestomar script: run-time error in %s: %s\n", fn ? fn : "the script", SCRIPT_RUNTIME_ERROR.load());
        ClearScriptRuntimeError();
        status = 1;
    }
    p->Release();
    delete p;
    return status;
}

int cli_script(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "check") == 0) {
        Program* p = new Program();
        int status = cli_script_compile(argv[2], p);
        p->Release();
        delete p;
        return status;
    }
    if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return cli_script_run(argc, argv);
    std::fprintf(stderr, "%s", SCRIPT_USAGE);
    return 2;
}
