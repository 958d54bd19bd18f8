#pragma once
#include "image/image.h"

#include <cstdint>

// TGA loader: holds a copy of the whole file while it decodes, keeps the decoded pixels
// (bottom row first, left to right) and the palette until destroyed or loaded again.
class TGAImg
{
public:
    TGAImg();
    ~TGAImg();
    TGAImg(const TGAImg&) = delete;
    TGAImg& operator=(const TGAImg&) = delete;

    // 1 done, 2 file not opened, 8 malformed, 64 unsupported kind.
    int Load(const char* path);
    int LoadFromMem(const char* data, int length);

    int ReadHeader();
    int LoadRawData();
    int LoadTgaRLEData();
    int LoadTgaPalette();
    void BGRtoRGB();
    void FlipImg();

    int GetBPP() const { return iBPP; }
    int GetWidth() const { return iWidth; }
    int GetHeight() const { return iHeight; }
    unsigned char* GetImg() { return pImage; }
    unsigned char* GetPalette() { return pPalette; }
    // Hands the pixel data (malloc'd) to the caller, who frees it.
    unsigned char* TakeImg()
    {
        unsigned char* p = pImage;
        pImage = nullptr;
        return p;
    }

    // Sides are the header's 16-bit fields read unsigned (the origins place the image on a
    // screen; they do not crop it).
    int32_t iWidth;
    int32_t iHeight;
    int16_t iBPP;             // bits per pixel: 8 or 16 (indices, grey), 15, 16, 24 or 32
    uint32_t lImageSize;      // width x height x bytes per pixel
    int8_t bEnc;              // the header's image type
    unsigned char* pImage;    // lImageSize bytes (malloc), as stored: blue, green, red order
    unsigned char* pPalette;  // iPaletteSize entries of red, green, blue, alpha (colour-mapped)
    int32_t iPaletteFirst;    // index of the palette's first entry
    int32_t iPaletteSize;
    bool bPaletteAlpha;       // the palette entries carry alpha (32 bits, or 16 with alpha bits)
    unsigned char bDescriptor;  // the header's descriptor: alpha bits (0-3), row order (4, 5)
    unsigned char* pData;     // the whole file while a file load runs
    const unsigned char* pFile;  // the bytes being decoded: pData, or the caller's memory image
    uint32_t lDataSize;

private:
    int Decode();
    void Release();
    void MirrorRows();
};

void SAVE_TGA(const char* path, IMAGE_DATAS* image);
void READ_TGA(const char* path, IMAGE_DATAS* image, unsigned char flag);
void READ_TGA_FROM_MEM(const char* data, int length, IMAGE_DATAS* image, unsigned char flag);
