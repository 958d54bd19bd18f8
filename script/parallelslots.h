// The slots of a program's parallel functions, freed and awaited: a thread that needs a free slot
// (a start while all four run) or all of them free (the wait for the running functions) sleeps
// until one is freed instead of polling. One lock for every program: a slot is freed under it and
// the waiters test the slots under it, so no freeing is missed between a test and the sleep.
#pragma once

#include <condition_variable>
#include <mutex>

class Program;

std::mutex& ParallelSlotLock();
std::condition_variable& ParallelSlotFreed();
// Frees the slot and wakes the waiters; `p` is not touched after the slot is free (its owner may
// release the program at once).
void FreeParallelSlot(Program* p, int slot);
