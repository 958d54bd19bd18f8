/*
 * Builds a noise picture in ptr_rand from the fixed random table and keeps a second copy of it in
 * ptr_rand_backup.
 */
#include "modelling/randomtexture.h"

#include "core/random.h"

#include <cstring>

unsigned char ptr_rand[RANDOM_TEXTURE_SIDE * RANDOM_TEXTURE_SIDE * 4];
unsigned char ptr_rand_backup[RANDOM_TEXTURE_SIDE * RANDOM_TEXTURE_SIDE * 4];
int32_t PRIME1 = 41, PRIME2 = 19;

// The table of the repeatable tools' random values, taken from its upper bits.
unsigned char RandomTextureNoise(int i) { return (unsigned char)(FILE_RAND[i & 65535] >> 7); }

void RandomTexture() {
    const int n = RANDOM_TEXTURE_SIDE;
    std::memset(ptr_rand, 0, sizeof ptr_rand);
    for (int i = 0; i < n * n; i++) ptr_rand[4 * i] = RandomTextureNoise(i);
    // The second % n brings a negative offset into range: -3 gives -3 + 256 = 253, so no index
    // falls outside the array.
    const int dr = ((PRIME2 % n) + n) % n, dc = ((PRIME1 % n) + n) % n;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) ptr_rand[4 * (((r + dr) % n) * n + (c + dc) % n) + 1] = RandomTextureNoise(r * n + c);
    std::memcpy(ptr_rand_backup, ptr_rand, sizeof ptr_rand);
}
