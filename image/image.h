#pragma once
#include <cstdint>
#include <cstdio>

// The one image record of the system. Plain data: readers fill it with a malloc'd buffer that
// belongs to the caller (release with free). Pixels are R,G,B,A bytes, top row first, rows
// unpadded; when grey is 1 the buffer holds one byte per pixel and alpha is 0.
struct IMAGE_DATAS
{
    unsigned char* data;
    int32_t X;       // width in pixels
    int32_t Y;       // height in pixels
    int32_t Alpha;   // 1 when the A bytes carry the image's own transparency
    int32_t Grey;    // 1 when the buffer holds one grey byte per pixel
};

// Byte order of SAVE_TGA's 16-bit sizes and of the TGA_Store/Get helpers: 0 native
// (little-endian), 1 byte-reversed. Nothing in the system changes it from 0.
extern int TGA_TYPE_READWRITE;

void TGA_SetNativeReadWrite();
void TGA_SetNonNativeReadWrite();
void TGA_StoreInt(int value, FILE* f);
void TGA_StoreWord(short value, FILE* f);
int TGA_GetInt(FILE* f);
short TGA_GetWord(FILE* f);

// In-place conversions of an RGBA record.
void CNV_SQUARED(IMAGE_DATAS* image, int mode);
void CNV_COMPONENT(IMAGE_DATAS* image, int component);
