// The fixed random table: 65,536 values from 0 to 32,767 that repeatable tools read in order, so
// the same command on the same data gives the same result after the position is reset.
#pragma once

#include <atomic>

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
