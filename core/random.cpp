/*
 * Fills the table during static initialisation and hands out its entries through one shared atomic
 * position.
 */
#include "core/random.h"

#include <cstdint>

int FILE_RAND[65536];
std::atomic<int> pos_RAND{0};

namespace {

struct FillRandomTable {
    FillRandomTable()
    {
        uint32_t x = 1;
        for (int i = 0; i < 65536; i++) {
            x = x * 214013u + 2531011u;
            FILE_RAND[i] = (int)((x >> 16) & 0x7FFF);
        }
    }
} fill_random_table;

}  // namespace

int staticrandom()
{
    int p = pos_RAND.load(std::memory_order_relaxed);
    // A failed exchange reloads p, so concurrent callers each advance the position by their own
    // step; 65535 + 1 masks to 0.
    while (!pos_RAND.compare_exchange_weak(p, (p + 1) & 0xFFFF, std::memory_order_relaxed)) {
    }
    return FILE_RAND[p & 0xFFFF];
}

void initrandom() { pos_RAND = 0; }

std::vector<uint64_t> RandomTableBits(bool (*coin)(int entry))
{
    std::vector<uint64_t> bits(SIZE_RAND / 64 + 1, 0);
    for (int k = 0; k < SIZE_RAND; k++)
        if (coin(FILE_RAND[k])) bits[(size_t)(k >> 6)] |= 1ull << (k & 63);
    bits[SIZE_RAND / 64] = bits[0];
    return bits;
}
