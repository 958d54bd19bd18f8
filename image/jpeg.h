#pragma once
#include "image/image.h"

struct jpeg_common_struct;

// Decodes a JPEG file: a grey JPEG gives one byte per pixel (grey flag 1), a colour one RGBA
// with alpha 255 and the alpha flag 0. A file that cannot be opened or decoded from the start
// (or that is neither grey nor colour, such as CMYK) leaves the record untouched. flag is ignored.
void READ_JPEG(const char* path, IMAGE_DATAS* image, int flag);

// Fatal-error routine of the libjpeg error manager: returns control to the coder's recovery
// point instead of ending the process.
void my_error_exit(jpeg_common_struct* info);

// Writes the record as a baseline JPEG at quality 100: one grey component when the grey flag is
// set, else the red, green and blue bytes. Writes nothing when the file cannot be created.
void SAVE_JPEG(const char* path, IMAGE_DATAS* image);
