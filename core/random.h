// The fixed random table: 65,536 values from 0 to 32,767 that repeatable tools read in order, so
// the same command on the same data gives the same result after the position is reset.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

// Entry i is output i + 1 of x := 214013 x + 2531011 (mod 2^32) from x = 1, read as
// (x >> 16) & 0x7FFF: 41, 18467, 6334, 26500, ...
extern int FILE_RAND[65536];
constexpr int SIZE_RAND = 65536;
// Read position of staticrandom, 0 to 65535. Script threads draw from the table beside the main
// thread: one atomic, each draw taking its own entry (the order between threads is theirs).
extern std::atomic<int> pos_RAND;

// The entry at pos_RAND; advances the position, wrapping after 65535.
int staticrandom();
// Back to the start of the table.
void initrandom();

// The shuffles' coin tosses, one a table entry: bit k set when coin(FILE_RAND[k]). 1025 words, the
// last repeating the first, so that a run of 64 draws is read across the table's wrap.
std::vector<uint64_t> RandomTableBits(bool (*coin)(int entry));
// A row of swaps: held trades places with o[p] for each p of [from, to) whose draw (the entry at
// next + p - from) came out set in bits, in the order of p; next moves past the row's draws. The
// draws are read 64 at a time and only the swaps are made (inline: the populate's shuffle makes a
// quarter of a million rows).
inline void SwapRandomRow(const std::vector<uint64_t>& bits, int& held, int* o, int from, int to, unsigned& next)
{
    for (int p = from; p < to;) {
        const int run = std::min(to - p, 64);
        const unsigned word = next >> 6, shift = next & 63;
        uint64_t row = bits[word] >> shift | (shift ? bits[word + 1] << (64 - shift) : 0);
        if (run < 64) row &= (1ull << run) - 1;
        for (; row; row &= row - 1) std::swap(held, o[p + __builtin_ctzll(row)]);
        p += run;
        next = (next + (unsigned)run) & 0xFFFF;
    }
}
