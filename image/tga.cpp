#include "image/tga.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

int TGA_TYPE_READWRITE = 0;

void TGA_SetNativeReadWrite() { TGA_TYPE_READWRITE = 0; }
void TGA_SetNonNativeReadWrite() { TGA_TYPE_READWRITE = 1; }

void TGA_StoreInt(int value, FILE* f)
{
    uint32_t v = (uint32_t)value;
    unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16),
                          (unsigned char)(v >> 24)};
    if (TGA_TYPE_READWRITE) { std::swap(b[0], b[3]); std::swap(b[1], b[2]); }
    fwrite(b, 1, 4, f);
}

void TGA_StoreWord(short value, FILE* f)
{
    uint16_t v = (uint16_t)value;
    unsigned char b[2] = {(unsigned char)v, (unsigned char)(v >> 8)};
    if (TGA_TYPE_READWRITE) std::swap(b[0], b[1]);
    fwrite(b, 1, 2, f);
}

int TGA_GetInt(FILE* f)
{
    unsigned char b[4] = {0, 0, 0, 0};
    if (fread(b, 1, 4, f) != 4) return 0;
    if (TGA_TYPE_READWRITE) { std::swap(b[0], b[3]); std::swap(b[1], b[2]); }
    return (int)((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24);
}

short TGA_GetWord(FILE* f)
{
    unsigned char b[2] = {0, 0};
    if (fread(b, 1, 2, f) != 2) return 0;
    if (TGA_TYPE_READWRITE) std::swap(b[0], b[1]);
    return (short)(uint16_t)(b[0] | b[1] << 8);
}

TGAImg::TGAImg()
    : iWidth(0), iHeight(0), iBPP(0), lImageSize(0), bEnc(0), pImage(nullptr), pPalette(nullptr),
      pData(nullptr), pFile(nullptr), lDataSize(0)
{
}

TGAImg::~TGAImg()
{
    Release();
    delete[] pData;
}

void TGAImg::Release()
{
    free(pImage);
    pImage = nullptr;
    delete[] pPalette;
    pPalette = nullptr;
}

int TGAImg::Load(const char* path)
{
    Release();
    delete[] pData;
    pData = nullptr;
    lDataSize = 0;
    FILE* f = fopen(path, "rb");
    if (!f) return 2;
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (size < 0 || size > 0x7FFFFFFF || fseek(f, 0, SEEK_SET) != 0) { fclose(f); return 8; }
    pData = new (std::nothrow) unsigned char[size > 0 ? size : 1];
    if (!pData) { fclose(f); return 8; }
    lDataSize = (uint32_t)fread(pData, 1, (size_t)size, f);
    fclose(f);
    pFile = pData;
    return Decode();
}

int TGAImg::LoadFromMem(const char* data, int length)
{
    Release();
    delete[] pData;
    pData = nullptr;
    lDataSize = 0;
    if (!data || length < 0) return 8;
    // Decoded where it lies: the caller's image outlives the load, a copy would only cost time.
    pFile = (const unsigned char*)data;
    lDataSize = (uint32_t)length;
    return Decode();
}

static inline int le16(const unsigned char* p) { return p[0] | p[1] << 8; }

int TGAImg::ReadHeader()
{
    if (!pFile || lDataSize < 18) return 8;
    const unsigned char* h = pFile;
    if (h[1] > 1) return 64;
    bEnc = (int8_t)h[2];
    if (bEnc > 11) return 64;
    if (h[1] == 1 && (le16(h + 5) != 256 || le16(h + 3) != 0 || h[7] != 24)) return 64;
    iWidth = (int16_t)(le16(h + 12) - le16(h + 8));
    iHeight = (int16_t)(le16(h + 14) - le16(h + 10));
    if (iWidth <= 0 || iHeight <= 0) return 8;
    iBPP = h[16];
    if (h[17] > 32) return 64;
    // Only the depths the readers convert: 8-bit indices or grey, 24/32-bit true colour.
    // Anything else would leave the record's conversion reading past the pixel data.
    bool mapped = bEnc == 1 || bEnc == 9, grey = bEnc == 3, truecol = bEnc == 2 || bEnc == 10;
    if ((mapped || grey) && iBPP != 8) return 64;
    if (truecol && iBPP != 24 && iBPP != 32) return 64;
    lImageSize = (uint32_t)iWidth * (uint32_t)iHeight * (uint32_t)(iBPP / 8);
    return 1;
}

int TGAImg::LoadRawData()
{
    uint32_t offset = 18 + pFile[0] + (pFile[1] == 1 ? 768 : 0);
    if ((uint64_t)offset + lImageSize > lDataSize) return 8;
    pImage = (unsigned char*)malloc(lImageSize);
    if (!pImage) return 8;
    memcpy(pImage, pFile + offset, lImageSize);
    return 1;
}

int TGAImg::LoadTgaPalette()
{
    uint32_t offset = 18 + pFile[0];
    if ((uint64_t)offset + 768 > lDataSize) return 8;
    pPalette = new unsigned char[768];
    memcpy(pPalette, pFile + offset, 768);
    for (int i = 0; i < 768; i += 3) std::swap(pPalette[i], pPalette[i + 2]);
    return 1;
}

int TGAImg::LoadTgaRLEData()
{
    const uint32_t px = (uint32_t)(iBPP / 8);
    uint64_t offset = 18 + pFile[0] + (pFile[1] == 1 ? 768 : 0);
    if (offset > lDataSize) return 8;
    // A packet of 1 + px bytes yields at most 128 pixels: refuse sizes the data cannot fill
    // before allocating them.
    uint64_t avail = lDataSize - offset;
    if ((uint64_t)lImageSize / px > (avail / (1 + px) + 1) * 128) return 8;
    pImage = (unsigned char*)malloc(lImageSize);
    if (!pImage) return 8;
    const unsigned char* in = pFile + offset;
    const unsigned char* end = pFile + lDataSize;
    uint32_t out = 0;
    while (out < lImageSize) {
        if (in >= end) return 8;
        unsigned h = *in++;
        uint32_t count = (h & 0x7F) + 1;
        if ((uint64_t)count * px > lImageSize - out) count = (lImageSize - out) / px;
        if (h >= 128) {
            if ((size_t)(end - in) < px) return 8;
            for (uint32_t i = 0; i < count; i++, out += px) memcpy(pImage + out, in, px);
            in += px;
        } else {
            if ((uint64_t)(end - in) < (uint64_t)count * px) return 8;
            memcpy(pImage + out, in, count * px);
            in += count * px;
            out += count * px;
        }
        if (count == 0) break;
    }
    return out == lImageSize ? 1 : 8;
}

void TGAImg::BGRtoRGB()
{
    const uint32_t px = (uint32_t)(iBPP / 8);
    if (!pImage || px < 3) return;
    for (uint32_t i = 0; i + px <= lImageSize; i += px) std::swap(pImage[i], pImage[i + 2]);
}

void TGAImg::FlipImg()
{
    if (!pImage) return;
    const size_t row = (size_t)iWidth * (iBPP / 8);
    unsigned char* a = pImage;
    unsigned char* b = pImage + row * (iHeight - 1);
    unsigned char tmp[4096];
    for (; a < b; a += row, b -= row)
        for (size_t i = 0; i < row; i += sizeof tmp) {
            size_t n = row - i < sizeof tmp ? row - i : sizeof tmp;
            memcpy(tmp, a + i, n);
            memcpy(a + i, b + i, n);
            memcpy(b + i, tmp, n);
        }
}

int TGAImg::Decode()
{
    int r = ReadHeader();
    if (r == 1) {
        const int mapType = pFile[1];
        switch (bEnc) {
        case 1:
            r = mapType != 1 ? 8 : LoadRawData();
            if (r == 1) r = LoadTgaPalette();
            break;
        case 2:
        case 3:
            r = mapType != 0 ? 8 : LoadRawData();
            if (r == 1 && bEnc == 2) BGRtoRGB();
            break;
        case 9:
            r = mapType != 1 ? 8 : LoadTgaRLEData();
            if (r == 1) r = LoadTgaPalette();
            break;
        case 10:
            r = mapType != 0 ? 8 : LoadTgaRLEData();
            if (r == 1) BGRtoRGB();
            break;
        default:
            r = 64;
        }
        if (r == 1 && (pFile[17] & 0x20)) FlipImg();
    }
    if (r != 1) Release();
    delete[] pData;
    pData = nullptr;
    pFile = nullptr;
    return r;
}

// The record takes over the loader's pixels (fresh pages cost a fault each): rows are put top
// first in place, and 8- or 24-bit pixels are widened to RGBA from the last one backwards, so
// that no pixel is overwritten before it is read.
static void tga_to_record(TGAImg& img, IMAGE_DATAS* image)
{
    const int w = img.GetWidth(), h = img.GetHeight(), bpp = img.GetBPP();
    const size_t n = (size_t)w * h;
    const bool grey = bpp == 8 && img.bEnc == 3;
    img.FlipImg();
    unsigned char* px = img.TakeImg();
    if (bpp == 8 && !grey) {
        unsigned char* wide = (unsigned char*)realloc(px, n * 4);
        if (!wide) { free(px); return; }
        px = wide;
        const unsigned char* pal = img.GetPalette();
        for (size_t i = n; i-- > 0;) {
            const unsigned char* c = pal + 3 * px[i];
            unsigned char* o = px + 4 * i;
            o[0] = c[0]; o[1] = c[1]; o[2] = c[2]; o[3] = 255;
        }
    } else if (bpp == 24) {
        unsigned char* wide = (unsigned char*)realloc(px, n * 4);
        if (!wide) { free(px); return; }
        px = wide;
        for (size_t i = n; i-- > 0;) {
            const unsigned char r = px[3 * i], g = px[3 * i + 1], b = px[3 * i + 2];
            unsigned char* o = px + 4 * i;
            o[0] = r; o[1] = g; o[2] = b; o[3] = 255;
        }
    }
    image->data = px;
    image->X = w;
    image->Y = h;
    image->Grey = grey;
    image->Alpha = bpp == 32;
}

// The reason of a refused load, unless the step that refused gave its own.
static void tga_refused(int code)
{
    if (IMAGE_LastReport().kind != IMAGE_FINE) return;
    if (code == 64) IMAGE_Refuse(IMAGE_UNSUPPORTED, "TGA of a kind not read");
    else if (code == 2) IMAGE_Refuse(IMAGE_DAMAGED, "cannot open the file");
    else IMAGE_Refuse(IMAGE_DAMAGED, "TGA header or data malformed");
}

void READ_TGA(const char* path, IMAGE_DATAS* image, unsigned char)
{
    image->data = nullptr;
    image->X = image->Y = 0;
    TGAImg img;
    IMAGE_ClearReport();
    const int r = img.Load(path);
    if (r != 1) { tga_refused(r); return; }
    tga_to_record(img, image);
}

void READ_TGA_FROM_MEM(const char* data, int length, IMAGE_DATAS* image, unsigned char)
{
    image->data = nullptr;
    image->X = image->Y = 0;
    TGAImg img;
    IMAGE_ClearReport();
    const int r = img.LoadFromMem(data, length);
    if (r != 1) { tga_refused(r); return; }
    tga_to_record(img, image);
}

void SAVE_TGA(const char* path, IMAGE_DATAS* image)
{
    // Sizes are 16-bit fields: larger images cannot be described.
    if (!image->data || image->X <= 0 || image->Y <= 0 || image->X > 32767 || image->Y > 32767) return;
    const int16_t w = (int16_t)image->X, h = (int16_t)image->Y;
    const bool alpha = image->Alpha && !image->Grey;
    const int px = alpha ? 4 : 3;
    const size_t n = (size_t)w * h;
    unsigned char* buf = (unsigned char*)malloc(n * px);
    if (!buf) return;
    unsigned char* o = buf;
    for (int y = h - 1; y >= 0; y--) {
        if (image->Grey) {  // one byte per pixel: written as equal red, green and blue
            const unsigned char* s = image->data + (size_t)y * w;
            for (int x = 0; x < w; x++, o += 3) o[0] = o[1] = o[2] = s[x];
            continue;
        }
        const unsigned char* s = image->data + (size_t)y * w * 4;
        for (int x = 0; x < w; x++, s += 4, o += px) {
            o[0] = s[2]; o[1] = s[1]; o[2] = s[0];
            if (alpha) o[3] = s[3];
        }
    }
    FILE* f = fopen(path, "wb");
    if (!f) { free(buf); return; }
    unsigned char head[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    fwrite(head, 1, 12, f);
    TGA_StoreWord(w, f);
    TGA_StoreWord(h, f);
    // Descriptor: bottom-left origin, with the count of alpha bits. (Bit 4, 0x10, would tell
    // readers that pixels run right to left.)
    unsigned char tail[2] = {(unsigned char)(alpha ? 32 : 24), (unsigned char)(alpha ? 8 : 0)};
    fwrite(tail, 1, 2, f);
    fwrite(buf, 1, n * px, f);
    fclose(f);
    free(buf);
}
