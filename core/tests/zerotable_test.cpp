#include "cmake/test_paths.h"
#include "core/zerotable.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/wait.h>

#include <thread>
#include <vector>

namespace {

// Sizes around page multiples and odd ones: each table reads as zeros, starts aligned for any
// record, takes writes over its whole length and comes back after being unmapped and mapped again.
TEST(ZeroedTable, EverySizeIsZeroedAlignedAndWritable) {
    const size_t sizes[] = {1, 7, 16, 100, 4095, 4096, 4097, 65536 + 24, 1 << 20, 16777216};
    for (size_t bytes : sizes) {
        for (bool pointers : {false, true}) {
            for (int round = 0; round < 2; round++) {
                unsigned char* t = (unsigned char*)MapZeroedTable(bytes, pointers);
                ASSERT_NE(t, nullptr) << bytes;
                EXPECT_EQ((uintptr_t)t % alignof(std::max_align_t), 0u) << bytes;
                size_t nonzero = 0;
                for (size_t i = 0; i < bytes; i++) nonzero += t[i] != 0;
                EXPECT_EQ(nonzero, 0u) << bytes;
                t[0] = 1;
                t[bytes - 1] = 2;
                for (size_t i = 0; i < bytes; i += 4093) t[i] = (unsigned char)i;
                UnmapZeroedTable(t, bytes, pointers);
            }
        }
    }
    EXPECT_EQ(MapZeroedTable(0, false), nullptr);
    UnmapZeroedTable(nullptr, 10, true);
}

// A table declared here and defined below a static that uses it: within a file the statics are
// initialised in order, so the user's constructor runs before the table's definition is reached,
// as a static of another file may, whatever the order of the files at the link.
extern ZeroedArray<int[4096]> EarlyTable;
struct EarlyUser {
    int seen = 0;
    EarlyUser() {
        EarlyTable[4095] = 41;
        seen = EarlyTable[4095] + EarlyTable[0];
    }
};
EarlyUser early;
ZeroedArray<int[4096]> EarlyTable;

TEST(ZeroedArray, UsedByAnEarlierStaticsConstructor) {
    EXPECT_EQ(early.seen, 41);
    EXPECT_EQ(EarlyTable[4095], 41);
}

ZeroedArray<float[1000][4]> Balls;

// Indexing, rows, range-for, the decay to a pointer and the sizes read as the array's would.
TEST(ZeroedArray, ReadsAsTheArray) {
    static_assert(decltype(Balls)::size() == 1000 && decltype(Balls)::size_bytes() == sizeof(float[1000][4]), "sizes");
    Balls[999][3] = 2.5f;
    Balls[(unsigned char)7][1] = 1.0f;
    float (&rows)[1000][4] = Balls;
    EXPECT_EQ(&rows[999][3], &Balls[999][3]);
    float(*first)[4] = Balls;
    EXPECT_EQ(first[7][1], 1.0f);
    float sum = 0;
    int n = 0;
    for (const float* row : Balls) {
        sum += row[1] + row[3];
        n++;
    }
    EXPECT_EQ(n, 1000);
    EXPECT_EQ(sum, 3.5f);
    EXPECT_EQ(Balls.end() - Balls.begin(), 1000);
}

ZeroedArray<int[1 << 16]> Raced;

// Threads that use a table first at once all reach the one table it keeps.
TEST(ZeroedArray, ThreadsUsingItFirstShareOneTable) {
    constexpr int THREADS = 8;
    int* seen[THREADS] = {};
    std::vector<std::thread> threads;
    for (int k = 0; k < THREADS; k++)
        threads.emplace_back([&seen, k] {
            seen[k] = &Raced[k];
            Raced[k] = k + 1;
        });
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < THREADS; k++) {
        EXPECT_EQ(seen[k], &Raced.get()[k]) << k;
        EXPECT_EQ(Raced[k], k + 1) << k;
    }
}

void WriteAt(size_t bytes, ptrdiff_t at) {
    volatile unsigned char* t = (volatile unsigned char*)MapZeroedTable(bytes, false);
    t[at] = 1;
    // Only reached when the write went through.
    UnmapZeroedTable((void*)t, bytes, false);
    _Exit(0);
}

// Killed by the guard page's fault, or, under AddressSanitizer, failed with its report.
bool Stopped(int status) {
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGSEGV;
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

const char* const REPORT = KESTOMAR_ADDRESS_CHECKED ? "AddressSanitizer" : "";

// A write just past either end stops the process (it lands in a guard page, or, under
// AddressSanitizer, in the unaddressable bytes before one).
TEST(ZeroedTableDeathTest, WritesPastEitherEndStopTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        size_t bytes;
        ptrdiff_t at;
    };
    const Case cases[] = {{4096, 4096}, {4096, -1}, {1 << 20, 1 << 20}, {1 << 20, -1}, {4080, 4080}, {4080, -4096}};
    for (const Case& c : cases) EXPECT_EXIT(WriteAt(c.bytes, c.at), Stopped, REPORT) << c.bytes << " at " << c.at;
}

}  // namespace
