#include "scriptlib/probecross.h"

#include <cstdlib>
#include <cstring>

IMAGE_DATAS probic = {nullptr, 0, 0, 0, 0};
int size_probic = 0;

unsigned char* CalculateEnvMapFromProbe(int size) {
    if (!probic.data || probic.X < 1 || probic.Y < 1 || size < 1) return nullptr;
    unsigned char* out = (unsigned char*)std::malloc((size_t)size * (size_t)size * 4);
    if (!out) return nullptr;
    for (int y = 0; y < size; y++) {
        const int sy = (int)((long long)y * probic.Y / size);
        for (int x = 0; x < size; x++) {
            const int sx = (int)((long long)x * probic.X / size);
            std::memcpy(out + 4 * ((size_t)y * size + x), probic.data + 4 * ((size_t)sy * probic.X + sx), 4);
        }
    }
    return out;
}
