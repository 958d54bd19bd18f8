// The release of a scene: the include report in release mode (the script's quoted names looked
// up beside the scene, the report written, the scene copied as gameprod.zor and the 500 quoted
// files of 16 KB copied into a fresh Release folder, each through a temporary file and a rename),
// against coreutils' cp copying the same 501 files into a fresh folder. The ratio ours / cp is
// reported (below 1: ours is faster). The folders are emptied outside the timing.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/scenereport.h"
#include "scene/zor.h"

extern char** environ;

namespace {

constexpr int FILES = 500;

struct Fixture {
    std::string dir;
    std::vector<std::string> sources;
    Fixture() {
        dir = (std::filesystem::temp_directory_path() / ("bench_release_" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir + "/game/textures");
        std::string script = "void OPEN()\n{\n";
        std::vector<unsigned char> bytes(16384);
        for (int i = 0; i < FILES; i++) {
            for (size_t k = 0; k < bytes.size(); k++) bytes[k] = (unsigned char)(k * 31 + i);
            const std::string name = "textures/t" + std::to_string(i) + ".png";
            FILE* f = std::fopen((dir + "/game/" + name).c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            script += "\tload(\"" + name + "\");\n";
            sources.push_back(dir + "/game/" + name);
        }
        script += "}\n";
        FILE* f = std::fopen((dir + "/game/castle.zor").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        sources.push_back(dir + "/game/castle.zor");
        Scene.ScriptTexts[0] = strdup(script.c_str());
        std::snprintf(current_path, sizeof current_path, "%s/game", dir.c_str());
        std::snprintf(ZOR_FILENAME, sizeof ZOR_FILENAME, "%s/game/castle.zor", dir.c_str());
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ReleaseOurs(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(f.dir + "/game/Release");
        state.ResumeTiming();
        if (!LogSceneIncludes(nullptr, 1) || LastIncludeReport.copied != FILES + 1) {
            state.SkipWithError("the release failed");
            return;
        }
    }
}

void BM_ReleaseCp(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string out = f.dir + "/copy";
    std::vector<const char*> argv = {"/bin/cp"};
    for (const std::string& s : f.sources) argv.push_back(s.c_str());
    argv.push_back(out.c_str());
    argv.push_back(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        state.ResumeTiming();
        pid_t pid;
        int status = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0 ||
            waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cp failed");
            return;
        }
    }
}

BENCHMARK(BM_ReleaseOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReleaseCp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
