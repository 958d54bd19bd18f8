#include "image/tga.h"

#include <cstdarg>
#include <cstdio>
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
      iPaletteFirst(0), iPaletteSize(0), bPaletteAlpha(false), bDescriptor(0), pData(nullptr), pFile(nullptr),
      lDataSize(0)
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
    iPaletteSize = 0;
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

namespace {

// Largest image read: 2^28 pixels (a 1 GB record), as the other readers; a run-length file can
// describe 65535 x 65535 pixels in a few megabytes.
const uint64_t kMaxPixels = (uint64_t)1 << 28;

inline unsigned le16(const unsigned char* p) { return p[0] | p[1] << 8; }

int refuse(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
int refuse(int code, const char* format, ...)
{
    char text[200];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    IMAGE_Refuse(code == 64 ? IMAGE_UNSUPPORTED : IMAGE_DAMAGED, "%s", text);
    return code;
}

// Bytes of a colour-map entry or pixel of the given depth (15 bits take 2).
inline uint32_t bytesOf(int bits) { return (uint32_t)(bits + 7) / 8; }

// A 15- or 16-bit value (1 attribute bit, then 5 bits each of red, green, blue) as RGBA.
inline void rgb555(unsigned v, bool alphaBit, unsigned char* o)
{
    const unsigned r = v >> 10 & 31, g = v >> 5 & 31, b = v & 31;
    o[0] = (unsigned char)(r << 3 | r >> 2);
    o[1] = (unsigned char)(g << 3 | g >> 2);
    o[2] = (unsigned char)(b << 3 | b >> 2);
    o[3] = alphaBit ? (v & 0x8000 ? 255 : 0) : 255;
}

}  // namespace

// Header checks. Types 1, 9 (colour-mapped: 8- or 16-bit indices), 2, 10 (true colour: 15, 16,
// 24 or 32 bits) and 3, 11 (grey: 8 bits, or 16 with alpha); colour maps of any length and first
// entry, of 15-, 16-, 24- or 32-bit entries; a colour map beside true colour is skipped.
int TGAImg::ReadHeader()
{
    if (!pFile || lDataSize < 18) return refuse(8, "TGA shorter than its 18-byte header");
    const unsigned char* h = pFile;
    if (h[1] > 1) return refuse(64, "TGA colour map type %d", h[1]);
    bEnc = (int8_t)h[2];
    const bool mapped = bEnc == 1 || bEnc == 9, grey = bEnc == 3 || bEnc == 11, truecol = bEnc == 2 || bEnc == 10;
    if (!mapped && !grey && !truecol) return refuse(64, "TGA image type %d", bEnc);
    if (mapped && h[1] != 1) return refuse(8, "colour-mapped TGA without its colour map");
    iPaletteFirst = 0;
    iPaletteSize = 0;
    if (h[1] == 1) {
        if (h[7] != 15 && h[7] != 16 && h[7] != 24 && h[7] != 32) return refuse(64, "TGA colour map entries of %d bits", h[7]);
        if (le16(h + 5) == 0) return refuse(8, "TGA colour map of no entries");
        iPaletteFirst = (int32_t)le16(h + 3);
        iPaletteSize = (int32_t)le16(h + 5);
    }
    iWidth = (int32_t)le16(h + 12);
    iHeight = (int32_t)le16(h + 14);
    if (iWidth <= 0 || iHeight <= 0) return refuse(8, "TGA of %d x %d pixels", iWidth, iHeight);
    iBPP = h[16];
    const bool depthOk = mapped ? iBPP == 8 || iBPP == 16
                         : grey ? iBPP == 8 || iBPP == 16
                                : iBPP == 15 || iBPP == 16 || iBPP == 24 || iBPP == 32;
    if (!depthOk) return refuse(64, "TGA image type %d of %d bits per pixel", bEnc, iBPP);
    bDescriptor = h[17];
    if (bDescriptor & 0xC0) return refuse(64, "TGA with interleaved rows");
    if ((uint64_t)iWidth * (uint64_t)iHeight > kMaxPixels)
        return refuse(64, "TGA of %d x %d pixels is larger than 2^28 pixels", iWidth, iHeight);
    lImageSize = (uint32_t)iWidth * (uint32_t)iHeight * bytesOf(iBPP);
    return 1;
}

// Offset of the pixel data: past the header, the ID field and the colour map.
static uint64_t tga_data_offset(const unsigned char* h)
{
    return 18 + (uint64_t)h[0] + (h[1] == 1 ? (uint64_t)le16(h + 5) * bytesOf(h[7]) : 0);
}

int TGAImg::LoadRawData()
{
    const uint64_t offset = tga_data_offset(pFile);
    if (offset + lImageSize > lDataSize) return refuse(8, "TGA pixel data cut short");
    pImage = (unsigned char*)malloc(lImageSize);
    if (!pImage) return refuse(8, "no memory for a TGA of %d x %d pixels", iWidth, iHeight);
    memcpy(pImage, pFile + offset, lImageSize);
    return 1;
}

int TGAImg::LoadTgaPalette()
{
    const unsigned bits = pFile[7];
    const uint64_t offset = 18 + (uint64_t)pFile[0];
    const uint32_t entry = bytesOf((int)bits);
    if (offset + (uint64_t)iPaletteSize * entry > lDataSize) return refuse(8, "TGA colour map cut short");
    pPalette = new unsigned char[(size_t)iPaletteSize * 4];
    // 16-bit entries carry alpha in their top bit when the descriptor counts alpha bits.
    bPaletteAlpha = bits == 32 || (bits == 16 && (bDescriptor & 15));
    for (int32_t i = 0; i < iPaletteSize; i++) {
        const unsigned char* e = pFile + offset + (size_t)i * entry;
        unsigned char* o = pPalette + 4 * (size_t)i;
        if (entry == 2) {
            rgb555(le16(e), bPaletteAlpha, o);
        } else {
            o[0] = e[2]; o[1] = e[1]; o[2] = e[0];
            o[3] = entry == 4 ? e[3] : 255;
        }
    }
    return 1;
}

int TGAImg::LoadTgaRLEData()
{
    const uint32_t px = bytesOf(iBPP);
    const uint64_t offset = tga_data_offset(pFile);
    if (offset > lDataSize) return refuse(8, "TGA pixel data cut short");
    // A packet of 1 + px bytes yields at most 128 pixels: refuse sizes the data cannot fill
    // before allocating them.
    uint64_t avail = lDataSize - offset;
    if ((uint64_t)lImageSize / px > (avail / (1 + px) + 1) * 128) return refuse(8, "TGA run-length data too short for its size");
    pImage = (unsigned char*)malloc(lImageSize);
    if (!pImage) return refuse(8, "no memory for a TGA of %d x %d pixels", iWidth, iHeight);
    const unsigned char* in = pFile + offset;
    const unsigned char* end = pFile + lDataSize;
    uint32_t out = 0;
    while (out < lImageSize) {
        if (in >= end) return refuse(8, "TGA run-length data cut short");
        unsigned h = *in++;
        uint32_t count = (h & 0x7F) + 1;
        if ((uint64_t)count * px > lImageSize - out) count = (lImageSize - out) / px;
        if (h >= 128) {
            if ((size_t)(end - in) < px) return refuse(8, "TGA run-length data cut short");
            for (uint32_t i = 0; i < count; i++, out += px) memcpy(pImage + out, in, px);
            in += px;
        } else {
            if ((uint64_t)(end - in) < (uint64_t)count * px) return refuse(8, "TGA run-length data cut short");
            memcpy(pImage + out, in, count * px);
            in += count * px;
            out += count * px;
        }
        if (count == 0) break;
    }
    return out == lImageSize ? 1 : refuse(8, "TGA run-length data cut short");
}

void TGAImg::BGRtoRGB()
{
    const uint32_t px = bytesOf(iBPP);
    if (!pImage || px < 3) return;
    for (uint32_t i = 0; i + px <= lImageSize; i += px) std::swap(pImage[i], pImage[i + 2]);
}

void TGAImg::FlipImg()
{
    if (!pImage) return;
    const size_t row = (size_t)iWidth * bytesOf(iBPP);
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

// Rows stored right to left (descriptor bit 4) put in left-to-right order.
void TGAImg::MirrorRows()
{
    const size_t px = bytesOf(iBPP), row = (size_t)iWidth * px;
    for (int32_t y = 0; y < iHeight; y++) {
        unsigned char* a = pImage + row * y;
        unsigned char* b = a + row - px;
        for (; a < b; a += px, b -= px)
            for (size_t k = 0; k < px; k++) std::swap(a[k], b[k]);
    }
}

int TGAImg::Decode()
{
    int r = ReadHeader();
    if (r == 1) {
        const bool mapped = bEnc == 1 || bEnc == 9;
        r = bEnc >= 9 ? LoadTgaRLEData() : LoadRawData();
        if (r == 1 && mapped) r = LoadTgaPalette();
        if (r == 1 && mapped) {
            // Every index must name an entry of the map.
            const uint32_t n = (uint32_t)iWidth * (uint32_t)iHeight;
            for (uint32_t i = 0; i < n && r == 1; i++) {
                const int32_t v = (int32_t)(iBPP == 8 ? pImage[i] : le16(pImage + 2 * i)) - iPaletteFirst;
                if (v < 0 || v >= iPaletteSize) r = refuse(8, "TGA colour index %d outside its colour map", v + iPaletteFirst);
            }
        }
        if (r == 1 && (bEnc == 2 || bEnc == 10)) BGRtoRGB();
        if (r == 1 && (bDescriptor & 0x20)) FlipImg();
        if (r == 1 && (bDescriptor & 0x10)) MirrorRows();
    }
    if (r != 1) Release();
    delete[] pData;
    pData = nullptr;
    pFile = nullptr;
    return r;
}

// The record takes over the loader's pixels (fresh pages cost a fault each): rows are put top
// first in place, and narrower pixels are widened to RGBA from the last one backwards, so that
// no pixel is overwritten before it is read.
static void tga_to_record(TGAImg& img, IMAGE_DATAS* image)
{
    const int w = img.GetWidth(), h = img.GetHeight(), bpp = img.GetBPP();
    const size_t n = (size_t)w * h;
    const bool mapped = img.bEnc == 1 || img.bEnc == 9, greyType = img.bEnc == 3 || img.bEnc == 11;
    const bool grey = greyType && bpp == 8;
    const bool alphaBits = (img.bDescriptor & 15) != 0;
    img.FlipImg();
    unsigned char* px = img.TakeImg();
    int alpha = bpp == 32;
    if (!grey && bpp != 32) {
        unsigned char* wide = (unsigned char*)realloc(px, n * 4);
        if (!wide) { free(px); return; }
        px = wide;
        const unsigned char* pal = img.GetPalette();
        for (size_t i = n; i-- > 0;) {
            unsigned char* o = px + 4 * i;
            if (mapped) {
                const unsigned v = bpp == 8 ? px[i] : le16(px + 2 * i);
                memcpy(o, pal + 4 * (size_t)(v - (unsigned)img.iPaletteFirst), 4);
            } else if (greyType) {  // 16 bits: grey, then alpha
                const unsigned char g = px[2 * i], a = px[2 * i + 1];
                o[0] = o[1] = o[2] = g;
                o[3] = alphaBits ? a : 255;
            } else if (bpp == 24) {
                const unsigned char r = px[3 * i], g = px[3 * i + 1], b = px[3 * i + 2];
                o[0] = r; o[1] = g; o[2] = b; o[3] = 255;
            } else {  // 15 or 16 bits
                rgb555(le16(px + 2 * i), bpp == 16 && alphaBits, o);
            }
        }
        alpha = mapped ? img.bPaletteAlpha : greyType ? alphaBits : bpp == 16 && alphaBits;
    }
    image->data = px;
    image->X = w;
    image->Y = h;
    image->Grey = grey;
    image->Alpha = alpha;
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
    if (!image->data || image->X <= 0 || image->Y <= 0 || image->X > 32767 || image->Y > 32767) {
        IMAGE_Log(IMAGE_NOT_WRITTEN, "could not write '%s' (TGA): sides of 1 to 32767 pixels, not %d x %d", path, image->X,
                  image->Y);
        return;
    }
    const int16_t w = (int16_t)image->X, h = (int16_t)image->Y;
    const bool alpha = image->Alpha && !image->Grey;
    const int px = alpha ? 4 : 3;
    const size_t n = (size_t)w * h;
    unsigned char* buf = (unsigned char*)malloc(18 + n * px);
    if (!buf) {
        IMAGE_Log(IMAGE_NOT_WRITTEN, "could not write '%s' (TGA): no memory for %d x %d pixels", path, w, h);
        return;
    }
    // Header: no ID, no colour map, type 2, origins 0, the sizes in the switch's byte order, the
    // depth, and the descriptor: bottom-left origin with the count of alpha bits. (Bit 4, 0x10,
    // would tell readers that pixels run right to left.)
    memset(buf, 0, 18);
    buf[2] = 2;
    const uint16_t sizes[2] = {(uint16_t)w, (uint16_t)h};
    for (int k = 0; k < 2; k++) {
        buf[12 + 2 * k] = (unsigned char)(TGA_TYPE_READWRITE ? sizes[k] >> 8 : sizes[k]);
        buf[13 + 2 * k] = (unsigned char)(TGA_TYPE_READWRITE ? sizes[k] : sizes[k] >> 8);
    }
    buf[16] = (unsigned char)(alpha ? 32 : 24);
    buf[17] = (unsigned char)(alpha ? 8 : 0);
    unsigned char* o = buf + 18;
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
    IMAGE_WriteBytesAtomic(path, "TGA", buf, 18 + n * px);
    free(buf);
}
