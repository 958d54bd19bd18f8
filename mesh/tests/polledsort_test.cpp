#include <gtest/gtest.h>

#include "mesh/polledsort.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

int calls = 0, stopAt = 0;

}  // namespace

// The polled sort gives std::sort's order for sizes around and across its stretches (repeated
// records included, left and right runs of every length), and false at any one of its asks.
TEST(PolledSort, GivesTheWholeSortsOrderAndStopsAtEveryAsk)
{
    std::mt19937 rng(7);
    using Record = std::pair<uint64_t, int>;
    const auto less = std::less<Record>();
    for (size_t stretch : {1u, 3u, 16u}) {
        for (size_t n : {0u, 1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 100u, 257u, 1000u}) {
            SCOPED_TRACE(testing::Message() << n << " records by " << stretch);
            std::vector<Record> records(n);
            for (Record& r : records) r = {rng() % (n / 2 + 1), (int)(rng() % 3)};
            std::vector<Record> whole = records, polled = records, scratch;
            std::sort(whole.begin(), whole.end());
            calls = 0;
            stopAt = -1;
            auto halted = [] { return ++calls == stopAt; };
            ASSERT_TRUE(PolledSort(polled.data(), polled.size(), scratch, less, halted, stretch));
            EXPECT_EQ(polled, whole);
            const int asks = calls;
            EXPECT_GE(asks, n ? 1 : 0);
            // Every ask of the shorter runs, a few of the longer ones; room made anew each time,
            // so that the run asks as often as the first.
            for (int at = 1; at <= asks; at += asks <= 300 ? 1 : asks / 7) {
                std::vector<Record> again = records;
                scratch.clear();
                scratch.shrink_to_fit();
                calls = 0;
                stopAt = at;
                EXPECT_FALSE(PolledSort(again.data(), again.size(), scratch, less, halted, stretch)) << at;
            }
        }
    }
}
