#pragma once
#include "image/image.h"

// Version-5 PCX files of one 8-bit plane with the 256-colour palette at the end. Anything else,
// or a missing or cut file, leaves the record untouched.
void READ_PCX(const char* path, IMAGE_DATAS* image, int flag);
