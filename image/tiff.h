#pragma once
#include "image/image.h"

// Reads a TIFF file through libtiff's RGBA interface into an RGBA record, top row first. A file
// with declared alpha keeps it (alpha flag 1): unassociated alpha as stored, associated alpha
// with the colours divided back; otherwise alpha 255 and flag 0. A file that cannot be opened
// or decoded leaves the record untouched. flag is ignored.
void READ_TIFF(const char* path, IMAGE_DATAS* image, int flag);

// Writes the record as an uncompressed, contiguous 8-bit RGBA TIFF, one strip; the fourth sample
// is unassociated alpha when the alpha flag is set. A grey record is written with each grey byte
// as red, green and blue and alpha 255.
void SAVE_TIFF(const char* path, IMAGE_DATAS* image);
