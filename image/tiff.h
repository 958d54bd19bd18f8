#pragma once
#include "image/image.h"

// Reads a TIFF file through libtiff's RGBA interface into an RGBA record (alpha 255, alpha flag
// 0), top row first. A file that cannot be opened or decoded leaves the record untouched. flag
// is ignored.
void READ_TIFF(const char* path, IMAGE_DATAS* image, int flag);

// Writes the record as an uncompressed, contiguous 8-bit RGBA TIFF, one strip. A grey record is
// written with each grey byte as red, green and blue and alpha 255.
void SAVE_TIFF(const char* path, IMAGE_DATAS* image);
