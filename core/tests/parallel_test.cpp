// The shared loops (core/parallel.h): every item runs once whatever the sizes and grains, in no
// more parts than threads and than grains in the loop, a loop from inside a part and loops from several threads
// at once run whole, one loop after another reuses the pool, and a part that throws (on a worker or
// on the caller) makes the call throw once no part is left running. Loop after loop a part goes to
// the same worker (or the caller, when that worker comes late), and once the loops stop the
// workers sleep; within a run of loops they watch between them, and sleep once it ends.
#include "core/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(ParallelFor, EveryItemOnceInNoMorePartsThanThreadsAndGrains) {
    const size_t sizes[] = {0, 1, 2, 7, 100, 1000, 65537, 300001};
    const size_t grains[] = {1, 3, 64, 1000, 70000};
    for (size_t n : sizes)
        for (size_t grain : grains) {
            std::vector<std::atomic<int>> seen(n);
            std::mutex m;
            std::vector<std::pair<size_t, size_t>> parts;
            ParallelFor(n, grain, [&](size_t b, size_t e) {
                for (size_t i = b; i < e; i++) seen[i].fetch_add(1);
                std::lock_guard<std::mutex> g(m);
                parts.emplace_back(b, e);
            });
            for (size_t i = 0; i < n; i++) ASSERT_EQ(seen[i].load(), 1) << n << " " << grain << " " << i;
            EXPECT_LE(parts.size(), (size_t)ParallelWorkers() + 1);
            EXPECT_LE(parts.size(), (n + grain - 1) / grain);
            for (const auto& p : parts) EXPECT_LT(p.first, p.second);
        }
}

TEST(ParallelFor, ALoopInsideAPartRunsWholeOnItsThread) {
    const size_t n = 64, inner = 10000;
    std::vector<std::atomic<int>> seen(n * inner);
    ParallelFor(n, 1, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; i++) {
            const std::thread::id self = std::this_thread::get_id();
            ParallelFor(inner, 1, [&](size_t b2, size_t e2) {
                EXPECT_EQ(std::this_thread::get_id(), self);
                for (size_t k = b2; k < e2; k++) seen[i * inner + k].fetch_add(1);
            });
        }
    });
    for (size_t i = 0; i < seen.size(); i++) ASSERT_EQ(seen[i].load(), 1) << i;
}

TEST(ParallelFor, LoopsFromSeveralThreadsAtOnceRunWhole) {
    const int callers = 4, loops = 50;
    const size_t n = 20000;
    std::vector<std::vector<int>> results(callers, std::vector<int>(n, 0));
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; c++)
        threads.emplace_back([&, c] {
            for (int l = 0; l < loops; l++)
                ParallelFor(n, 100, [&](size_t b, size_t e) {
                    for (size_t i = b; i < e; i++) results[(size_t)c][i]++;
                });
        });
    for (std::thread& t : threads) t.join();
    for (int c = 0; c < callers; c++)
        for (size_t i = 0; i < n; i++) ASSERT_EQ(results[(size_t)c][i], loops) << c << " " << i;
}

TEST(ParallelFor, APartThatThrowsMakesTheCallThrowOnceNoPartRuns) {
    // Every part throws, or only those after the first: a worker's part as well as the caller's.
    for (const bool all : {true, false})
        for (int round = 0; round < 100; round++) {
            std::atomic<int> inside{0}, ran{0};
            struct Inside {
                std::atomic<int>& count;
                ~Inside() { count.fetch_sub(1); }
            };
            bool caught = false;
            try {
                ParallelFor(4096, 1, [&](size_t b, size_t e) {
                    inside.fetch_add(1);
                    Inside leaving{inside};
                    ran.fetch_add(1);
                    volatile size_t sum = 0;  // a part long enough for the workers to claim theirs
                    for (size_t i = b; i < e; i++) sum = sum + i * i;
                    if (all || b > 0) throw std::runtime_error("the part cannot go on");
                });
            } catch (const std::runtime_error& error) {
                caught = true;
                EXPECT_STREQ(error.what(), "the part cannot go on");
            }
            EXPECT_EQ(inside.load(), 0) << "a part still ran after the call threw";
            EXPECT_GE(ran.load(), 1);
            EXPECT_EQ(caught, all || ParallelWorkers() > 0) << all;
        }
    // The pool serves the next loop whole.
    std::vector<std::atomic<int>> seen(10000);
    ParallelFor(seen.size(), 1, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; i++) seen[i].fetch_add(1);
    });
    for (size_t i = 0; i < seen.size(); i++) ASSERT_EQ(seen[i].load(), 1) << i;
}

TEST(ParallelFor, APartGoesToTheSameWorkerLoopAfterLoop) {
    if (ParallelWorkers() < 2) GTEST_SKIP() << "one worker: nothing to choose";
    // Loops of two parts on a pool of two or more workers: a worker woken in turn took the second
    // part on one processor and then another, and its records had to follow it there.
    std::set<std::thread::id> second;
    for (int loop = 0; loop < 100; loop++)
        ParallelFor(2, 1, [&](size_t b, size_t) {
            volatile size_t sum = 0;  // long enough for the worker to come before the caller ends
            for (size_t i = 0; i < 200000; i++) sum = sum + i;
            if (b == 1) second.insert(std::this_thread::get_id());  // one part 1 a loop: no lock
        });
    second.erase(std::this_thread::get_id());
    EXPECT_LE(second.size(), 1u);
}

// The state letters of the process's threads other than the calling one (R running, S sleeping).
std::string otherThreadStates() {
    std::string states;
    const std::string self = std::to_string(gettid());
    DIR* d = opendir("/proc/self/task");
    if (!d) return "?";
    while (dirent* e = readdir(d)) {
        const std::string tid = e->d_name;
        if (tid == "." || tid == ".." || tid == self) continue;
        std::ifstream in("/proc/self/task/" + tid + "/stat");
        std::string line;
        std::getline(in, line);
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size()) states += line[close + 2];
    }
    closedir(d);
    return states;
}

// Waits (20 s at most) for every other thread of the process to sleep, and fails if one does not:
// workers that watched for the next loop without end would never be seen asleep.
void ExpectOtherThreadsAsleep()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string states = otherThreadStates();
    while (states.find_first_not_of("SDI") != std::string::npos && std::chrono::steady_clock::now() < end) {
        std::this_thread::yield();
        states = otherThreadStates();
    }
    EXPECT_EQ(states.find_first_not_of("SDI"), std::string::npos) << states;
}

TEST(ParallelFor, TheWorkersSleepOnceTheLoopsStop) {
    if (ParallelWorkers() < 1) GTEST_SKIP() << "no workers";
    std::vector<std::atomic<int>> seen(100000);
    for (int loop = 0; loop < 20; loop++)
        ParallelFor(seen.size(), 1, [&](size_t b, size_t e) {
            for (size_t i = b; i < e; i++) seen[i].fetch_add(1);
        });
    ExpectOtherThreadsAsleep();
}

TEST(ParallelFor, TheWorkersWatchBetweenTheLoopsOfARunAndSleepAfterIt) {
    if (ParallelWorkers() < 1) GTEST_SKIP() << "no workers";
    const auto pause = [](std::chrono::microseconds d) {
        const auto end = std::chrono::steady_clock::now() + d;
        while (std::chrono::steady_clock::now() < end) {}
    };
    {
        const ParallelRun run;
        // Four tenths of a millisecond after a loop (four times the watch outside a run), the
        // worker that ran its second part still watches: it is seen running at one try at least.
        bool watching = false;
        for (int attempt = 0; attempt < 20 && !watching; attempt++) {
            ParallelFor(2, 1, [](size_t, size_t) {});
            pause(std::chrono::microseconds(400));
            watching = otherThreadStates().find('R') != std::string::npos;
        }
        EXPECT_TRUE(watching) << "the workers slept between the loops of a run";
    }
    ExpectOtherThreadsAsleep();
}

}  // namespace
