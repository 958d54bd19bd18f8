#pragma once
#include "image/image.h"

#include <cstdint>

// TGA loader: holds a copy of the whole file while it decodes, keeps the decoded pixels
// (bottom row first) and the palette until destroyed or loaded again.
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

    int16_t iWidth;
    int16_t iHeight;
    int16_t iBPP;
    uint32_t lImageSize;
    int8_t bEnc;              // the header's image type
    unsigned char* pImage;    // lImageSize bytes (malloc)
    unsigned char* pPalette;  // 768 bytes of red, green, blue
    unsigned char* pData;     // the whole file while a file load runs
    const unsigned char* pFile;  // the bytes being decoded: pData, or the caller's memory image
    uint32_t lDataSize;

private:
    int Decode();
    void Release();
};

void SAVE_TGA(const char* path, IMAGE_DATAS* image);
void READ_TGA(const char* path, IMAGE_DATAS* image, unsigned char flag);
void READ_TGA_FROM_MEM(const char* data, int length, IMAGE_DATAS* image, unsigned char flag);
