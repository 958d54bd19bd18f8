// Per-object passes on the kept helpers: every index once, all done on return, from nested and
// concurrent callers.
#include <gtest/gtest.h>

#include "scene/objectpasses.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Runs a pass of n indices on `threads` threads; returns how often each index was visited, read
// as soon as the pass returns.
std::vector<int> Visits(int n, int threads) {
    std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[n > 0 ? n : 1]);
    for (int i = 0; i < n; i++) seen[i].store(0);
    ForEachObject(n, threads, [&seen](int i) { seen[i].fetch_add(1); });
    std::vector<int> out;
    for (int i = 0; i < n; i++) out.push_back(seen[i].load());
    return out;
}

}  // namespace

TEST(ObjectPasses, EveryIndexOnceWhateverTheThreads) {
    const struct {
        int n, threads;
    } cases[] = {{0, 4}, {1, 4}, {5, 1}, {5, 0}, {100, 3}, {1000, 16}, {37, 64}, {2000, 2}, {1000, 16}};
    for (const auto& c : cases) EXPECT_EQ(Visits(c.n, c.threads), std::vector<int>((size_t)c.n, 1)) << c.n << " on " << c.threads;
}

TEST(ObjectPasses, PassesInsidePassesAndFromOtherThreads) {
    // A pass started inside a pass (on the caller or on a helper) runs there and completes.
    std::atomic<int> inner{0};
    ForEachObject(20, 4, [&inner](int) { ForEachObject(10, 4, [&inner](int) { inner.fetch_add(1); }); });
    EXPECT_EQ(inner.load(), 200);
    // Passes from several threads at once each visit all their indices, once.
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; t++)
        callers.emplace_back([&wrong, t] {
            for (int round = 0; round < 40; round++)
                if (Visits(50 + 13 * t + round, 2 + t) != std::vector<int>((size_t)(50 + 13 * t + round), 1)) wrong.fetch_add(1);
        });
    for (std::thread& c : callers) c.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ObjectPasses, HelperGroupsWaitForTheirOwnTasks) {
    // Tasks of one group, some handing tasks of a group of their own to further helpers; a task
    // that waits on a flag only the caller raises shows that every task runs on a helper of its
    // own, at once.
    std::atomic<int> done{0};
    std::atomic<bool> go{false};
    {
        HelperGroup outer;
        ASSERT_TRUE(outer.Start([&go, &done] {
            while (!go.load()) std::this_thread::yield();
            done.fetch_add(1);
        }));
        for (int t = 0; t < 6; t++)
            ASSERT_TRUE(outer.Start([&done] {
                HelperGroup inner;
                for (int k = 0; k < 3; k++) EXPECT_TRUE(inner.Start([&done] { done.fetch_add(10); }));
                inner.Wait();
                done.fetch_add(100);
            }));
        go.store(true);
        outer.Wait();
        EXPECT_EQ(done.load(), 1 + 6 * (30 + 100));
        // A second round reuses the helpers, and the group's end waits for it.
        ASSERT_TRUE(outer.Start([&done] { done.fetch_add(1000); }));
    }
    EXPECT_EQ(done.load(), 1000 + 1 + 6 * 130);
}
