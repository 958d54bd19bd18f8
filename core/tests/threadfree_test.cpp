// The record of the tests that ran no code of ours on another thread (cmake/test_main.cpp, written
// by a release run and read by the ThreadSanitizer run, whose build leaves out the sources whose
// tests are all such). It must not hang on timing: a worker kept from an earlier test (a pool that
// watches for the next loop, a packer finishing its queue at the lowest priority) that is still
// busy as the next test starts made that test count as running code elsewhere in some runs and not
// in others, and the ThreadSanitizer build then compiled other batches each time. This program runs
// itself on the two steps below, in that order, and reads what it recorded.
#include "core/tests/tempfolder.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// A thread of ours that works on for three tenths of a second of its own processor time after the
// step that started it, then sleeps until the program ends.
struct BusyThenAsleep {
    std::atomic<bool> working{false};
    std::mutex m;
    std::condition_variable wake;
    bool ending = false;
    std::thread thread;

    void start()
    {
        thread = std::thread([this] {
            working = true;
            timespec t{};
            do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            while (t.tv_sec == 0 && t.tv_nsec < 300000000);
            std::unique_lock<std::mutex> l(m);
            wake.wait(l, [this] { return ending; });
        });
        while (!working) std::this_thread::yield();
    }
    ~BusyThenAsleep()
    {
        if (!thread.joinable()) return;
        {
            std::lock_guard<std::mutex> l(m);
            ending = true;
        }
        wake.notify_all();
        thread.join();
    }
} Kept;

TEST(DISABLED_ThreadFreeSteps, LeaveAWorkerBusy) { Kept.start(); }

// Works a twentieth of a second on its own thread, as the worker above still works on its own.
TEST(DISABLED_ThreadFreeSteps, RunNothingElsewhere)
{
    timespec t{};
    do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    while (t.tv_sec == 0 && t.tv_nsec < 50000000);
}

TEST(ThreadFreeRecord, ATestAfterAWorkerStillBusyFromAnEarlierOneIsFreeOnceTheWorkerSleeps)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the record is made by the release build only";
#endif
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = 0;
    TempFolder record;
    ASSERT_FALSE(record.path.empty());
    // The step's own run: none of this run's shares, skips or records.
    std::vector<std::string> kept;
    for (char** e = environ; *e; e++)
        if (strncmp(*e, "GTEST_", 6) != 0 && strncmp(*e, "KESTOMAR_RECORD_THREAD_FREE=", 28) != 0 &&
            strncmp(*e, "KESTOMAR_SKIP_THREAD_FREE=", 26) != 0 && strncmp(*e, "KESTOMAR_FORK_PER_TEST=", 23) != 0)
            kept.push_back(*e);
    kept.push_back("KESTOMAR_RECORD_THREAD_FREE=" + record.path);
    std::vector<char*> env;
    for (std::string& e : kept) env.push_back(&e[0]);
    env.push_back(nullptr);
    std::string filter = "--gtest_filter=DISABLED_ThreadFreeSteps.*", disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self, &filter[0], &disabled[0], nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::ifstream in(record / (std::string(strrchr(self, '/') + 1) + ".txt"));
    std::vector<std::string> free;
    for (std::string line; std::getline(in, line);) free.push_back(line);
    EXPECT_EQ(free, std::vector<std::string>{"DISABLED_ThreadFreeSteps.RunNothingElsewhere"});
}

}  // namespace
