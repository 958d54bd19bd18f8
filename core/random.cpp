#include "core/random.h"

#include <cstdint>

int FILE_RAND[65536];
int pos_RAND = 0;

namespace {

struct FillRandomTable {
    FillRandomTable()
    {
        uint32_t x = 1;
        for (int i = 0; i < 65536; i++) {
            x = x * 214013u + 2531011u;
            FILE_RAND[i] = (int)((x >> 16) & 0x7FFF);
        }
    }
} fill_random_table;

}  // namespace

int staticrandom()
{
    int r = FILE_RAND[pos_RAND & 0xFFFF];
    pos_RAND = (pos_RAND + 1) & 0xFFFF;
    return r;
}

void initrandom() { pos_RAND = 0; }
