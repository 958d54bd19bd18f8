// A set of directed edges (ordered pairs of vertex indices) in one open-addressing table. The
// fronts ask whether an edge is taken several times for every candidate vertex of every face they
// make; a node-based hash set answers each question with a cache miss or two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class EdgeSet {
public:
    bool has(int u, int v) const {
        const uint64_t k = key(u, v);
        if (k == FREE) return hasFreeKey;
        if (table.empty()) return false;
        for (size_t i = slot(k);; i = (i + 1) & (table.size() - 1)) {
            if (table[i] == k) return true;
            if (table[i] == FREE) return false;
        }
    }
    void add(int u, int v);
    void clear();
    size_t size() const { return count + (hasFreeKey ? 1 : 0); }

private:
    static constexpr uint64_t FREE = ~(uint64_t)0;  // the key of (-1, -1)
    static uint64_t key(int u, int v) { return ((uint64_t)(uint32_t)u << 32) | (uint32_t)v; }
    // Fibonacci hashing: the top bits of the key times 2^64 / phi.
    size_t slot(uint64_t k) const { return (size_t)((k * 0x9E3779B97F4A7C15ull) >> shift); }
    std::vector<uint64_t> table;  // a power of two long, FREE where empty, at most half full
    int shift = 64;
    size_t count = 0;
    bool hasFreeKey = false;
    std::vector<uint32_t> used;  // the slots holding a key, so that clearing costs what was added
};
