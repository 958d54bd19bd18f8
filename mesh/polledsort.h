// A sort that a long operation can stop: blocks of the range sorted whole, then merged, a stop
// asked between blocks and between stretches of the merges. A sort of millions of records took
// over a second under load with no chance to ask.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// [first, first + n) sorted by `less`, `halted()` asked every `stretch` records; `scratch` is the
// merges' room (grown as needed, contents left over). False once halted, the records then in
// some order. `less` must be a strict total order up to records that are alike (equal in every
// byte that matters): the result is then the one std::sort gives.
template <class T, class L, class H>
bool PolledSort(T* first, size_t n, std::vector<T>& scratch, const L& less, const H& halted, size_t stretch = 65536)
{
    for (size_t b = 0; b < n; b += stretch) {
        if (halted()) return false;
        std::sort(first + b, first + std::min(n, b + stretch), less);
    }
    if (n <= stretch) return true;
    if (scratch.size() < n) {
        scratch.reserve(n);
        while (scratch.size() < n) {
            if (halted()) return false;
            scratch.resize(std::min(n, scratch.size() + stretch));
        }
    }
    T *from = first, *to = scratch.data();
    for (size_t width = stretch; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(n, lo + width), hi = std::min(n, lo + 2 * width);
            size_t i = lo, j = mid, k = lo;
            while (k < hi) {
                if (halted()) return false;
                const size_t end = std::min(hi, k + stretch);
                // The left run wins ties, as a stable merge does (alike records either way).
                for (; k < end && i < mid && j < hi; k++) to[k] = less(from[j], from[i]) ? from[j++] : from[i++];
                for (; k < end && i < mid; k++) to[k] = from[i++];
                for (; k < end && j < hi; k++) to[k] = from[j++];
            }
        }
        std::swap(from, to);
    }
    if (from != first)
        for (size_t k = 0; k < n; k += stretch) {
            if (halted()) return false;
            std::copy(from + k, from + std::min(n, k + stretch), first + k);
        }
    return true;
}
