// The stack beneath a test filled with NaN before a command runs.
#pragma once

#include <cstring>

// Fills the stack the next call will use with NaN bytes, so that a command reading a value it
// never wrote reads NaN on every run, not whatever an earlier call left there.
[[gnu::noinline]] inline void FillStackWithNaN()
{
    unsigned char bytes[256 * 1024];
    std::memset(bytes, 0xff, sizeof bytes);
    asm volatile("" : : "r"(bytes) : "memory");
}
