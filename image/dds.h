#pragma once
#include "image/image.h"

#include <cstdint>
#include <cstdio>

// The 128-byte DDS header in file order (little-endian words after the magic).
struct DDSHEAD
{
    char magic[4];
    uint32_t size, flags, height, width, pitchOrLinearSize, depth, mipMapCount;
    uint32_t reserved1[11];
    uint32_t pfSize, pfFlags, fourCC, rgbBitCount, rBitMask, gBitMask, bBitMask, aBitMask;
    uint32_t caps1, caps2, caps3, caps4, reserved2;
};

// The work image: four bytes per pixel, red, green, blue, alpha, slice after slice.
struct IMAGEDDS
{
    uint32_t width, height, depth;
    uint32_t bpp;           // bytes per pixel: 4
    uint32_t bytesPerLine;  // width x 4
    uint64_t sizeOfData;    // width x height x depth x 4
    uint64_t sizeOfPlane;   // width x height x 4
    unsigned char* data;
};

class DDSFILE
{
public:
    DDSFILE();
    ~DDSFILE();
    DDSFILE(const DDSFILE&) = delete;
    DDSFILE& operator=(const DDSFILE&) = delete;

    int iLoadDdsInternal();
    int iGetDdsHead(DDSHEAD* head);
    uint64_t DecodePixelFormat(unsigned* code);
    bool ReadData();
    bool DdsDecompress(unsigned code);

    bool DecompressARGB(unsigned code);
    bool DecompressARGB16(unsigned code);
    bool DecompressDXT1(IMAGEDDS* image, unsigned char* data);
    bool DecompressDXT3(IMAGEDDS* image, unsigned char* data);
    bool DecompressDXT5(IMAGEDDS* image, unsigned char* data);
    bool DecompressAti1n();
    bool Decompress3Dc();
    bool DecompressRXGB();
    bool DecompressFloat(unsigned code);

    DDSHEAD head;
    unsigned char* compData;
    uint64_t compSize;
    IMAGEDDS* image;
    uint32_t width, height, depth;
    int tenBit;
    FILE* file;
};

// Widens `count` pairs of half floats (G16R16) to red, green and blue 1.0 as 32-bit float bits.
bool iConvG16R16ToFloat32(unsigned* out, unsigned short* in, unsigned count);

// Always leaves an image: the file's top level, or a 32 x 32 image of one random colour.
int READ_DDS(const char* path, IMAGE_DATAS* image, int flag);
