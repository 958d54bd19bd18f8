#include "mesh/arrayprint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

std::vector<unsigned char> randomBytes(size_t n, unsigned seed) {
    std::mt19937 r(seed);
    std::vector<unsigned char> b(n);
    for (unsigned char& c : b) c = (unsigned char)r();
    return b;
}

uint64_t inPieces(const std::vector<unsigned char>& b, unsigned seed) {
    std::mt19937 r(seed);
    ArrayPrint p;
    for (size_t i = 0; i < b.size();) {
        const size_t n = std::min<size_t>(b.size() - i, r() % 3000);
        p.add(b.data() + i, n);
        i += n;
    }
    return p.digest();
}

}  // namespace

// The digest is the same wherever the pieces are cut and on the portable lane loop as on the
// vector one, at lengths around the stripe and block sizes.
TEST(ArrayPrint, SameDigestInPiecesAndOnEveryPath) {
    for (size_t n : {0, 1, 63, 64, 65, 1023, 1024, 1025, 4096 + 7, 100000}) {
        const std::vector<unsigned char> b = randomBytes(n, (unsigned)n);
        const uint64_t whole = ArrayDigest(b.data(), b.size());
        for (unsigned seed : {1u, 2u, 3u}) EXPECT_EQ(inPieces(b, seed), whole) << n;
        ARRAY_PRINT_PORTABLE = true;
        EXPECT_EQ(ArrayDigest(b.data(), b.size()), whole) << n;
        EXPECT_EQ(inPieces(b, 4), whole) << n;
        ARRAY_PRINT_PORTABLE = false;
    }
}

// What a command may do to a mesh's records changes the digest: one bit anywhere, two records
// (stripes) swapped within a block or across blocks, zeros appended, the last byte dropped.
TEST(ArrayPrint, ChangedRecordsGiveAnotherDigest) {
    const std::vector<unsigned char> base = randomBytes(8 * 1024 + 100, 7);
    std::set<uint64_t> seen{ArrayDigest(base.data(), base.size())};
    size_t made = 1;
    const auto differs = [&](const std::vector<unsigned char>& b) {
        seen.insert(ArrayDigest(b.data(), b.size()));
        made++;
        EXPECT_EQ(seen.size(), made);
    };
    for (size_t bit : {0ul, 9ul, 64ul * 8 + 3, 5000ul * 8, (base.size() - 1) * 8 + 7}) {
        std::vector<unsigned char> b = base;
        b[bit / 8] ^= (unsigned char)(1 << (bit % 8));
        differs(b);
    }
    for (auto swap : {std::make_pair(0, 64), std::make_pair(64, 960), std::make_pair(0, 1024), std::make_pair(128, 5120),
                      std::make_pair(8, 72)}) {
        std::vector<unsigned char> b = base;
        std::swap_ranges(b.begin() + swap.first, b.begin() + swap.first + 64, b.begin() + swap.second);
        differs(b);
    }
    std::vector<unsigned char> longer = base;
    longer.resize(base.size() + 1000, 0);
    differs(longer);
    differs(std::vector<unsigned char>(base.begin(), base.end() - 1));
    // All-zero arrays of different lengths (a cleared array grown or shrunk).
    for (size_t n : {1024, 2048, 2049}) differs(std::vector<unsigned char>(n, 0));
}
