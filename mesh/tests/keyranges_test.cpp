#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "mesh/keyranges.h"

namespace {

// Files items 0..n-1 under keys[i] and checks every key's range against the items filed under it,
// in filing order; the ranges tile the array. Gives the array.
std::vector<int> fileAndCheck(KeyRanges& t, const std::vector<uint64_t>& keys)
{
    t.Start(keys.size());
    std::vector<size_t> slot(keys.size());
    for (size_t i = 0; i < keys.size(); i++) slot[i] = t.Count(keys[i]);
    std::vector<int> array((size_t)t.LayOut(), -1);
    EXPECT_EQ(array.size(), keys.size());
    for (size_t i = 0; i < keys.size(); i++) array[(size_t)t.Place(slot[i])] = (int)i;
    std::map<uint64_t, std::vector<int>> want;
    for (size_t i = 0; i < keys.size(); i++) want[keys[i]].push_back((int)i);
    size_t covered = 0;
    for (const auto& [k, items] : want) {
        const KeyRanges::Range& r = t.Find(k);
        EXPECT_EQ(r.key, k);
        EXPECT_GE(r.begin, 0);
        EXPECT_EQ(r.end - r.begin, (int)items.size());
        if (r.begin < 0 || r.end - r.begin != (int)items.size()) continue;
        EXPECT_EQ(std::vector<int>(array.begin() + r.begin, array.begin() + r.end), items) << "key " << k;
        covered += items.size();
    }
    EXPECT_EQ(covered, keys.size());
    return array;
}

TEST(KeyRanges, EveryKeyListsItsItemsInFilingOrder)
{
    std::mt19937_64 rng(7);
    for (int round = 0; round < 40; round++) {
        // Few distinct keys (long ranges) to nearly as many keys as items (a table up to half
        // full, whose probes pass taken slots); key 0, which empty slots also hold, among them.
        const size_t n = 1 + rng() % 3000;
        const uint64_t distinct = 1 + rng() % (round % 2 ? n : 8);
        std::vector<uint64_t> pool(distinct);
        for (uint64_t& k : pool) k = rng();
        pool[0] = 0;
        std::vector<uint64_t> keys(n);
        for (uint64_t& k : keys) k = pool[rng() % distinct];
        KeyRanges t;
        fileAndCheck(t, keys);
        for (int probe = 0; probe < 100; probe++) {
            const uint64_t k = rng();
            bool filed = false;
            for (uint64_t p : pool) filed = filed || p == k;
            if (!filed) {
                EXPECT_LT(t.Find(k).begin, 0);
            }
        }
    }
}

TEST(KeyRanges, AShortenedRangeStaysShortAndAStartEmptiesTheTable)
{
    KeyRanges t;
    fileAndCheck(t, {5, 9, 5, 5, 9});
    KeyRanges::Range& r = t.Find(5);
    r.end = r.begin + 1;
    EXPECT_EQ(t.Find(5).end - t.Find(5).begin, 1);
    const std::vector<int> again = fileAndCheck(t, {9, 9});
    EXPECT_EQ(again, (std::vector<int>{0, 1}));
    EXPECT_LT(t.Find(5).begin, 0);
}

}  // namespace
