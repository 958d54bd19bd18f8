// The command line's start: the `kestomar` program run as a user runs it (spawned, waited for),
// for `version` and `mesh info` of a small record, beside `/bin/true` and an empty program that
// loads the same shared libraries (the floor: the dynamic loader's share); and a new scene made in
// this process. The counters
// give each run's processor time (user + system of the child) beside the wall time, which a
// loaded machine stretches.
#include "scene/zor.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

double seconds(const timeval& t) { return (double)t.tv_sec + 1e-6 * (double)t.tv_usec; }

// Runs the program with its arguments (output to /dev/null); the child's processor seconds, or a
// negative value when it did not run or failed.
double Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1 /* O_WRONLY */, 0);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status = 0;
    struct rusage use;
    if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

void Program(benchmark::State& state, const std::vector<std::string>& args) {
    double cpu = 0;
    for (auto _ : state) {
        double c = Run(args);
        if (c < 0) {
            state.SkipWithError(("cannot run " + args[0]).c_str());
            return;
        }
        cpu += c;
    }
    state.counters["cpu_ms"] = 1000.0 * cpu / (double)state.iterations();
}

void BM_True(benchmark::State& state) { Program(state, {"/bin/true"}); }
void BM_Floor(benchmark::State& state) { Program(state, {FLOOR_PROGRAM}); }
void BM_Version(benchmark::State& state) { Program(state, {KESTOMAR_PROGRAM, "version"}); }
void BM_MeshInfo(benchmark::State& state) {
    static bool made = Run({KESTOMAR_PROGRAM, "mesh", "primitive", "Cube", "1", "1", "1", "startup_cube.rec"}) >= 0;
    if (!made) {
        state.SkipWithError("cannot make the record");
        return;
    }
    Program(state, {KESTOMAR_PROGRAM, "mesh", "info", "startup_cube.rec"});
}

// A new scene, as a command that draws or loads one makes it (its release is not timed).
void BM_NewScene(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<ZOR> z(new ZOR);
        benchmark::DoNotOptimize(z.get());
        state.PauseTiming();
        z.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_True)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Version)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_MeshInfo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_NewScene)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
