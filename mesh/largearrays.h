// Large working arrays: the first touch of fresh memory costs a page fault per 4 KB page, which
// for arrays of hundreds of megabytes (the result of a bevel or a weld of a million faces) costs
// more than filling them. Such arrays are asked to be backed by large pages where the system
// offers them (a request the system may ignore; contents and behaviour are unchanged).
#pragma once

#include <cstddef>
#include <vector>

// Asks for large pages over [p, p + bytes) when it spans several of them; call before the first
// write to the memory.
void AdviseLargeArray(void* p, size_t bytes);

// Memory kept for later use whose contents are no longer needed: the system may take its pages
// back when it runs short (they then read as zeros, made anew on the next touch); until it does,
// the next use finds them made.
void LendLargeArray(void* p, size_t bytes);

// The program's heap settings (set by its main, and by the benchmarks that time its readers, for
// both readers alike): memory freed at the heap's top is kept for later allocations, up to
// 256 MB, instead of going back to the system at once, and blocks up to 32 MB come from the heap.
// A model read makes and releases tens of megabytes of records; given back after each read, the
// next one paid a page fault and a clearing for every page of them.
void KeepFreedMemory();

// Address space for `bytes` of working memory, asked for large pages, whose pages are made (as
// zeros) where first touched; null when the system refuses it. It is never given back: kept for
// the program's life, lent between uses as above.
void* ReserveLargeRange(size_t bytes);

// Reserves room for n elements in an empty vector and advises it as above.
template <class T>
void ReserveLarge(std::vector<T>& v, size_t n)
{
    v.reserve(n);
    AdviseLargeArray(v.data(), v.capacity() * sizeof(T));
}
