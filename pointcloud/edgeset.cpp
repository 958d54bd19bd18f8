/*
 * Inserts into and empties the edge table, which uses linear probing. Growing before the table is
 * more than half full guarantees a FREE slot, without which a search for an absent key would not
 * end.
 */
#include "pointcloud/edgeset.h"

void EdgeSet::add(int u, int v) {
    const uint64_t k = key(u, v);
    if (k == FREE) {
        hasFreeKey = true;
        return;
    }
    if (2 * (count + 1) > table.size()) {
        // Twice as large (at least 64 slots), every key filed again.
        std::vector<uint64_t> old;
        old.swap(table);
        table.assign(old.empty() ? 64 : 2 * old.size(), FREE);
        // Leaves as many top bits as the table length needs: 64 slots give a shift of 58.
        shift = 64;
        for (size_t n = table.size(); n > 1; n >>= 1) shift--;
        used.clear();
        count = 0;
        for (uint64_t o : old)
            if (o != FREE) {
                size_t i = slot(o);
                while (table[i] != FREE) i = (i + 1) & (table.size() - 1);
                table[i] = o;
                used.push_back((uint32_t)i);
                count++;
            }
    }
    size_t i = slot(k);
    for (; table[i] != FREE; i = (i + 1) & (table.size() - 1))
        if (table[i] == k) return;
    table[i] = k;
    used.push_back((uint32_t)i);
    count++;
}

void EdgeSet::clear() {
    for (uint32_t i : used) table[i] = FREE;
    used.clear();
    count = 0;
    hasFreeKey = false;
}
