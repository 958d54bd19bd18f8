// The engine's noise picture: 256 x 256 RGBA texels whose red byte comes from a fixed table of
// random bytes and whose green byte repeats that table shifted by (PRIME1 columns, PRIME2 rows);
// blue and alpha are 0. The editor makes texture 999 of it at start.
#pragma once

#include <cstdint>

constexpr int RANDOM_TEXTURE_SIDE = 256;
extern unsigned char ptr_rand[RANDOM_TEXTURE_SIDE * RANDOM_TEXTURE_SIDE * 4];
extern unsigned char ptr_rand_backup[RANDOM_TEXTURE_SIDE * RANDOM_TEXTURE_SIDE * 4];
extern int32_t PRIME1, PRIME2;  // column and row offsets of the green byte (41 and 19 at start)

// The fixed table: byte i of the noise, row-major (the same in every run).
unsigned char RandomTextureNoise(int i);
// Fills ptr_rand from the table with the offsets as they are, and copies it into ptr_rand_backup.
void RandomTexture();
