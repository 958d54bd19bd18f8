// Points numbered by the bits of their coordinates (-0 read as +0): bit-equal points share a
// number, and the numbers are given in the order in which their positions first come. The welds
// by exact position (the open-edge count of the re-triangulation, the lightmap charts'
// neighbours, the shadow casters' reduced copies, the shadow cut's shared points, the clean-up
// tools' edge tables) number their points so, through an open-addressed table of the bits: the
// lighting code numbers whole meshes several times per shadow tree.
#pragma once

#include "core/vector.h"
#include "mesh/largearrays.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Numbers the n points at(0) .. at(n - 1) (at(i) gives point i's CVector): number[i] is point i's
// number, heads (when given) the first point of each number. Returns the count of numbers. With
// byFirst, number[i] is the first point at point i's position itself (heads[number], without a
// pass over the numbers for it). With `stop` (the clean-up tools on meshes of millions of points),
// the table is filled a piece at a time into large pages (FillLarge) and the stop is asked before
// each piece and every 65,536 points: once it says so, -1, the numbers incomplete.
template <class At>
int PositionNumbers(int n, At at, std::vector<int>& number, std::vector<int>* heads = nullptr,
                    bool (*stop)() = nullptr, bool byFirst = false)
{
    if (n < 0) n = 0;
    size_t size = 16;
    while (size < 2 * (size_t)n) size *= 2;
    const size_t mask = size - 1;
    struct Slot {
        std::array<uint32_t, 3> bits;
        int id;  // the number (the first point with byFirst); -1 free
    };
    std::vector<Slot> table;
    const bool filled = FillLarge(table, size, Slot{{0, 0, 0}, -1}, stop);
    const auto mix = [](uint64_t x) {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ull;
        return x ^ (x >> 33);
    };
    number.resize((size_t)n);
    if (heads) heads->clear();
    if (!filled) return -1;
    int count = 0;
    for (int i = 0; i < n; i++) {
        if (stop && i % 65536 == 0 && stop()) return -1;
        const CVector& p = at(i);
        const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
        std::array<uint32_t, 3> b;
        std::memcpy(b.data(), c, sizeof c);
        size_t k = mix(((uint64_t)b[0] << 32 | b[1]) ^ mix(b[2])) & mask;
        while (table[k].id >= 0 && table[k].bits != b) k = (k + 1) & mask;
        if (table[k].id < 0) {
            table[k] = Slot{b, byFirst ? i : count};
            count++;
            if (heads) heads->push_back(i);
        }
        number[(size_t)i] = table[k].id;
    }
    return count;
}
