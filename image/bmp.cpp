// Windows and OS/2 bitmaps. Layout (little-endian):
//   0  file header: "BM", file size (4), two reserved words, pixel-data offset (4)
//   14 information header: its own size first; 12 bytes (OS/2 core: 16-bit width and height,
//      planes, depth, 3-byte palette entries) or 40 to 124 bytes (Windows: 32-bit width and
//      height, planes, depth, compression, ..., colours used at +32; from 52 bytes the red, green
//      and blue masks at +40, from 56 the alpha mask at +52)
//   then, for a 40-byte header with bit fields, 12 (or 16) bytes of masks; the palette; and the
//   pixel rows at the pixel-data offset, bottom row first unless the height is negative, each
//   padded to a multiple of 4 bytes (or run-length packets for compressions 1 and 2).
#include "image/bmp.h"
#include "image/dispatch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Largest image read: 2^28 pixels (a 1 GB record), as the other readers; a run-length file can
// describe a huge image in a few bytes.
const uint64_t kMaxPixels = (uint64_t)1 << 28;

enum { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
unsigned le16(const unsigned char* p) { return p[0] | p[1] << 8; }

// One channel of a bit-field pixel, widened to 8 bits by repeating its bits (5-bit 28 reads
// 231, 4-bit 15 reads 255), as most readers do.
struct Channel
{
    uint32_t mask;
    unsigned shift;
    unsigned bits;
    uint32_t max;

    explicit Channel(uint32_t m) : mask(m), shift(0), bits(0), max(0)
    {
        if (!mask) return;
        while (!(mask >> shift & 1)) shift++;
        while (bits < 32 - shift && (mask >> (shift + bits) & 1)) bits++;
        max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    }
    unsigned char get(uint32_t px, unsigned char absent) const
    {
        if (!mask) return absent;
        const uint32_t v = (px & mask) >> shift & max;
        if (bits >= 8) return (unsigned char)(v >> (bits - 8));
        unsigned out = 0;
        for (int pos = 8 - (int)bits;; pos -= (int)bits) {
            out |= pos >= 0 ? v << pos : v >> -pos;
            if (pos <= 0) break;
        }
        return (unsigned char)out;
    }
};

const char* compressionName(uint32_t c)
{
    switch (c) {
    case 4: return "JPEG";
    case 5: return "PNG";
    case 11: case 12: case 13: return "CMYK";
    default: return "unknown";
    }
}

// Expands run-length packets into one index byte per pixel (rows as stored, bottom first).
// Pixels the packets skip keep index 0.
bool decodeRle(const unsigned char* in, size_t n, bool four, uint32_t w, uint32_t h, std::vector<unsigned char>& idx)
{
    idx.assign((size_t)w * h, 0);
    uint32_t x = 0, y = 0;
    size_t i = 0;
    while (y < h) {
        if (i + 2 > n) return IMAGE_Refuse(IMAGE_DAMAGED, "BMP run-length data cut short");
        const unsigned count = in[i], value = in[i + 1];
        i += 2;
        if (count) {  // a run: count pixels of one index (two alternating ones in 4-bit data)
            for (unsigned k = 0; k < count && x < w; k++, x++)
                idx[(size_t)y * w + x] = (unsigned char)(four ? (k & 1 ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) { x = 0; y++; continue; }  // end of line
        if (value == 1) return true;               // end of bitmap
        if (value == 2) {                          // move right and up
            if (i + 2 > n) return IMAGE_Refuse(IMAGE_DAMAGED, "BMP run-length data cut short");
            x += in[i];
            y += in[i + 1];
            i += 2;
            continue;
        }
        // value literal pixels, padded to a whole 16-bit word
        const size_t bytes = four ? (value + 1) / 2 : value;
        if (i + bytes > n) return IMAGE_Refuse(IMAGE_DAMAGED, "BMP run-length data cut short");
        for (unsigned k = 0; k < value && x < w; k++, x++)
            idx[(size_t)y * w + x] = four ? (k & 1 ? in[i + k / 2] & 15 : in[i + k / 2] >> 4) : in[i + k];
        i += (bytes + 1) & ~(size_t)1;
    }
    return true;
}

}  // namespace

void READ_BMP(const char* path, IMAGE_DATAS* image, int)
{
    std::vector<unsigned char> file;
    if (!readFileBytes(path, file)) { IMAGE_Refuse(IMAGE_DAMAGED, "cannot open the file"); return; }
    const size_t size = file.size();
    const unsigned char* f = file.data();
    if (size < 18) { IMAGE_Refuse(IMAGE_DAMAGED, "BMP shorter than its headers"); return; }
    const uint32_t hs = le32(f + 14);
    if (hs != 12 && (hs < 40 || hs > 124)) {
        IMAGE_Refuse(IMAGE_UNSUPPORTED, "BMP information header of %u bytes", (unsigned)hs);
        return;
    }
    if (size < 14 + (size_t)hs) { IMAGE_Refuse(IMAGE_DAMAGED, "BMP shorter than its headers"); return; }
    const unsigned char* info = f + 14;
    const bool core = hs == 12;
    int64_t w, h;
    unsigned bits;
    uint32_t compression = BI_RGB, colours = 0;
    if (core) {
        w = le16(info + 4);
        h = le16(info + 6);
        bits = le16(info + 10);
    } else {
        w = (int32_t)le32(info + 4);
        h = (int32_t)le32(info + 8);
        bits = le16(info + 14);
        compression = le32(info + 16);
        colours = le32(info + 32);
    }
    const uint64_t ah = (uint64_t)(h < 0 ? -h : h);
    if (w <= 0 || h == 0) { IMAGE_Refuse(IMAGE_DAMAGED, "BMP of %lld x %lld pixels", (long long)w, (long long)h); return; }
    if ((uint64_t)w * ah > kMaxPixels) {
        IMAGE_Refuse(IMAGE_UNSUPPORTED, "BMP of %lld x %llu pixels is larger than 2^28 pixels", (long long)w,
                     (unsigned long long)ah);
        return;
    }

    const bool fields = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if (compression != BI_RGB && !fields && !rle) {
        IMAGE_Refuse(IMAGE_UNSUPPORTED, "BMP compression %u (%s)", (unsigned)compression, compressionName(compression));
        return;
    }
    const bool depthOk = fields ? (bits == 16 || bits == 32)
                                : rle ? bits == (compression == BI_RLE8 ? 8u : 4u)
                                      : (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!depthOk) {
        IMAGE_Refuse(IMAGE_UNSUPPORTED, "BMP of %u bits per pixel with compression %u", bits, (unsigned)compression);
        return;
    }

    // Masks: in the header from 52 bytes on, else right after a 40-byte header.
    size_t pos = 14 + (size_t)hs;
    uint32_t masks[4] = {0x7C00, 0x3E0, 0x1F, 0};  // 16-bit data without bit fields: 5-5-5
    if (fields) {
        const bool alphaToo = compression == BI_ALPHABITFIELDS || hs >= 56;
        if (hs >= 52) {
            for (int k = 0; k < (hs >= 56 ? 4 : 3); k++) masks[k] = le32(info + 40 + 4 * k);
        } else {
            const size_t n = compression == BI_ALPHABITFIELDS ? 16 : 12;
            if (size < pos + n) { IMAGE_Refuse(IMAGE_DAMAGED, "BMP shorter than its bit-field masks"); return; }
            for (size_t k = 0; k < n / 4; k++) masks[k] = le32(f + pos + 4 * k);
            pos += n;
        }
        if (!alphaToo) masks[3] = 0;
    }

    unsigned char palette[256][4];
    memset(palette, 0, sizeof palette);
    if (bits <= 8) {
        const size_t entry = core ? 3 : 4;
        size_t count = core || colours == 0 ? (size_t)1 << bits : colours;
        if (count > 256) count = 256;
        // A core header's palette may be shorter than its depth allows: it ends at the pixel data.
        const uint32_t dataAt = le32(f + 10);
        if (core && dataAt > pos && (dataAt - pos) / entry < count) count = (dataAt - pos) / entry;
        if (size < pos + entry * count) { IMAGE_Refuse(IMAGE_DAMAGED, "BMP shorter than its palette"); return; }
        for (size_t k = 0; k < count; k++) memcpy(palette[k], f + pos + entry * k, 3);
        pos += entry * count;
    }
    // The pixels start at the offset the file header gives; 0 (left unset by some writers) means
    // right after the palette.
    const uint32_t offset = le32(f + 10);
    if (offset) {
        if (offset < 14 + hs || offset > size) { IMAGE_Refuse(IMAGE_DAMAGED, "BMP pixel-data offset %u outside the file", (unsigned)offset); return; }
        pos = offset;
    }
    const unsigned char* data = f + pos;
    const size_t avail = size - pos;
    const uint32_t width = (uint32_t)w, height = (uint32_t)ah;

    std::vector<unsigned char> idx;
    uint64_t stride = 0;
    if (rle) {
        if (!decodeRle(data, avail, compression == BI_RLE4, width, height, idx)) return;
    } else {
        // Every row must be in the file (the last one's padding may be missing).
        const uint64_t rowBytes = ((uint64_t)width * bits + 7) / 8;
        stride = (rowBytes + 3) & ~(uint64_t)3;
        if (rowBytes > avail || (uint64_t)(height - 1) > (avail - rowBytes) / stride) {
            IMAGE_Refuse(IMAGE_DAMAGED, "BMP pixel rows cut short");
            return;
        }
    }

    unsigned char* out = (unsigned char*)malloc((size_t)width * height * 4);
    if (!out) { IMAGE_Refuse(IMAGE_UNSUPPORTED, "no memory for a BMP of %u x %u pixels", width, height); return; }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    for (uint32_t r = 0; r < height; r++) {
        unsigned char* o = out + (size_t)width * 4 * (h > 0 ? height - 1 - r : r);
        if (rle) {
            const unsigned char* s = idx.data() + (size_t)width * r;
            for (uint32_t x = 0; x < width; x++, o += 4) {
                const unsigned char* c = palette[s[x]];
                o[0] = c[2]; o[1] = c[1]; o[2] = c[0]; o[3] = 255;
            }
            continue;
        }
        const unsigned char* s = data + stride * r;
        switch (bits) {
        case 1: case 4: case 8:
            for (uint32_t x = 0; x < width; x++, o += 4) {
                const unsigned i = bits == 8 ? s[x]
                                 : bits == 4 ? (s[x / 2] >> (x & 1 ? 0 : 4)) & 15
                                             : (s[x / 8] >> (7 - x % 8)) & 1;
                const unsigned char* c = palette[i];
                o[0] = c[2]; o[1] = c[1]; o[2] = c[0]; o[3] = 255;
            }
            break;
        case 24:
            for (uint32_t x = 0; x < width; x++, o += 4, s += 3) { o[0] = s[2]; o[1] = s[1]; o[2] = s[0]; o[3] = 255; }
            break;
        case 32:
            if (!fields) {  // blue, green, red and a fourth byte kept as alpha (the alpha flag stays 0)
                for (uint32_t x = 0; x < width; x++, o += 4, s += 4) { o[0] = s[2]; o[1] = s[1]; o[2] = s[0]; o[3] = s[3]; }
                break;
            }
            for (uint32_t x = 0; x < width; x++, o += 4, s += 4) {
                const uint32_t px = le32(s);
                o[0] = red.get(px, 0); o[1] = green.get(px, 0); o[2] = blue.get(px, 0); o[3] = alpha.get(px, 255);
            }
            break;
        default:  // 16
            for (uint32_t x = 0; x < width; x++, o += 4, s += 2) {
                const uint32_t px = le16(s);
                o[0] = red.get(px, 0); o[1] = green.get(px, 0); o[2] = blue.get(px, 0); o[3] = alpha.get(px, 255);
            }
        }
    }
    image->data = out;
    image->X = (int32_t)width;
    image->Y = (int32_t)height;
    // Bit fields that name an alpha channel carry the image's transparency; the fourth byte of
    // plain 32-bit rows is often left unset by writers, so it does not count.
    image->Alpha = fields && masks[3] ? 1 : 0;
    image->Grey = 0;
}
