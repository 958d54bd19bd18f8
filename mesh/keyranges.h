// Ranges of one array by 64-bit key, the array kept by the caller: the items of a key lie side by
// side in it, in the order they were filed. Built in three passes: Count takes every item's key,
// LayOut places the keys' ranges one after another, Place gives every item, taken again in the
// same order, its index in the array. The keys are found through an open-addressed table of at
// least twice as many slots as items, so that a lookup is one probe or two in one place of memory
// and no key is an allocation of its own (a point's cell, a face's plane cell).
#pragma once

#include "mesh/largearrays.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class KeyRanges {
public:
    struct Range {
        uint64_t key;
        int begin, end;  // [begin, end) in the caller's array; begin -1 for a slot without a key
    };
    // Empties the table and makes room for the keys of up to n items.
    void Start(size_t n)
    {
        size_t size = 16;
        while (size < 2 * n) size *= 2;
        table.clear();
        ReserveLarge(table, size);
        table.assign(size, Range{0, -1, 0});
        mask = size - 1;
    }
    void Clear()
    {
        table.clear();
        mask = 0;
    }
    // Counts one item of key k; the slot it gives is the one to hand to Place for that item.
    size_t Count(uint64_t k)
    {
        const size_t s = slotOf(k);
        if (table[s].begin < 0) table[s] = Range{k, 0, 0};
        table[s].end++;  // the count, until LayOut
        return s;
    }
    // Lays the ranges out one after another, in slot order; gives the length of the array.
    int LayOut()
    {
        int at = 0;
        for (Range& r : table)
            if (r.begin >= 0) {
                r.begin = at;
                at += r.end;
                r.end = r.begin;
            }
        return at;
    }
    // The index in the array of the next item of slot s.
    int Place(size_t s) { return table[s].end++; }
    // The range of key k (begin -1 when no item has it); only between Start and Clear. A caller
    // may shorten the range it is given.
    const Range& Find(uint64_t k) const { return table[slotOf(k)]; }
    Range& Find(uint64_t k) { return table[slotOf(k)]; }

private:
    std::vector<Range> table;
    size_t mask = 0;
    // The key's slot, or the empty one where it would go: linear probing from its mixed bits.
    size_t slotOf(uint64_t k) const
    {
        uint64_t h = k ^ (k >> 29);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        size_t s = (size_t)h & mask;
        while (table[s].begin >= 0 && table[s].key != k) s = (s + 1) & mask;
        return s;
    }
};
