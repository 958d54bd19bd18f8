#pragma once
#include "image/image.h"

// Uncompressed Windows bitmaps of 8, 24 or 32 bits with the 40-byte information header.
// A file that cannot be opened or is shorter than its rows leaves the record untouched.
void READ_BMP(const char* path, IMAGE_DATAS* image, int flag);
