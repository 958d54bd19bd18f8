#pragma once
#include "image/image.h"

#include <cstdio>

// IFF pictures: the chunky form (a 256-colour map and a byte-run body of one index byte per
// pixel) and the interleaved-bitplane form (1 to 8 planes of colour indices or 24 of red, green
// and blue). A missing file or chunk leaves the record untouched.
void READ_LBM(const char* path, IMAGE_DATAS* image, int flag);

// Offset 8 bytes past the first place where the four bytes `name` occur (the file is left
// there), or -1 when they do not occur.
long getLBMchunk(FILE* file, const char* name);

// The value with its two bytes exchanged.
short cnv2(short value);
