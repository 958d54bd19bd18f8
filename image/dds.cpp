/*
 * Reads a DDS texture into 8-bit red, green, blue, alpha pixels and hands the first slice to the
 * caller's image record. READ_DDS opens the file and runs the loader, which checks the header,
 * turns the pixel format into a small code and a byte count, reads that many bytes and passes them
 * to the decoder for the code. The decoders share the object's header, sizes, compressed data and
 * work image, so the loader must fill these before it calls them. Block formats go through one
 * block walker and shared table helpers; mask-based and float formats go pixel by pixel. When
 * loading fails, the record gets a small one-colour tile instead.
 */
#include "image/dds.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

static const uint32_t DDSD_PITCH = 0x8, DDSD_LINEARSIZE = 0x80000;
static const uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_LUMINANCE = 0x20000;
static const uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS2_CUBEMAP = 0x200;

// Packs four letters with the first in the lowest byte, as le32 reads them from a file, so the
// result compares directly with header words: "DXT1" gives 0x31545844.
static uint32_t fourcc(const char* s)
{
    return (uint32_t)(unsigned char)s[0] | (uint32_t)(unsigned char)s[1] << 8 |
           (uint32_t)(unsigned char)s[2] << 16 | (uint32_t)(unsigned char)s[3] << 24;
}

// The cast on the top byte keeps a value of 128 or more from being shifted into the sign bit of an
// int.
static uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

DDSFILE::DDSFILE()
    : compData(nullptr), compSize(0), image(nullptr), width(0), height(0), depth(0), tenBit(0), file(nullptr)
{
    memset(&head, 0, sizeof head);
}

DDSFILE::~DDSFILE()
{
    // The pixel buffers come from malloc and calloc and the image object from new, so each is
    // released its own way. The file is not closed here; READ_DDS does that.
    free(compData);
    if (image) free(image->data);
    delete image;
}

// Reads the 128 bytes of signature and header from the current position and always returns 1. A
// short file is noticed only afterwards, when the zeroed signature fails the loader's comparison.
int DDSFILE::iGetDdsHead(DDSHEAD* h)
{
    unsigned char b[128];
    memset(b, 0, sizeof b);
    if (file && fread(b, 1, 128, file) != 128) memset(b, 0, sizeof b);  // a short file reads as zeros
    memcpy(h->magic, b, 4);
    // Writes through one pointer across the members that follow size, so DDSHEAD must keep them as
    // 31 consecutive 32-bit words in file order.
    uint32_t* words = &h->size;  // the 31 words after the magic, in order
    for (int i = 0; i < 31; i++) words[i] = le32(b + 4 + 4 * i);
    // Flat textures may carry depth 0; counting them as one slice keeps the size products from
    // becoming zero.
    if (h->depth == 0) h->depth = 1;
    return 1;
}

// Sets the format code that DdsDecompress switches on and returns the bytes of the largest level,
// all slices included. It reads width, height and depth from the object, so the loader copies them
// from the header first. An unknown format gives code 255 and size 0.
uint64_t DDSFILE::DecodePixelFormat(unsigned* code)
{
    // Partial blocks at the right and bottom edges are stored whole, so sides round up: a 5 x 5
    // DXT1 image has 2 x 2 blocks and takes 32 bytes.
    const uint64_t blocks = (uint64_t)((width + 3) / 4) * ((height + 3) / 4) * depth;
    const uint64_t pixels = (uint64_t)width * height * depth;
    const uint32_t pf = head.pfFlags;
    if (!(pf & DDPF_FOURCC)) {
        if (pf & DDPF_LUMINANCE) *code = (pf & DDPF_ALPHAPIXELS) ? 10 : 9;
        else *code = (pf & DDPF_ALPHAPIXELS) ? 0 : 1;
        return pixels * (head.rgbBitCount / 8);
    }
    const uint32_t c = head.fourCC;
    struct Known { uint32_t cc; unsigned code; uint64_t size; };
    // The entries without letters hold a plain number in the four-character field. Their sizes
    // must agree with what DecompressFloat consumes: 36 is four 16-bit integers per pixel, 111 to
    // 113 are one, two and four half floats, and 114 to 116 are one, two and four full floats.
    const Known known[] = {
        {fourcc("DXT1"), 2, blocks * 8},  {fourcc("DXT2"), 3, blocks * 16}, {fourcc("DXT3"), 4, blocks * 16},
        {fourcc("DXT4"), 5, blocks * 16}, {fourcc("DXT5"), 6, blocks * 16}, {fourcc("ATI2"), 7, blocks * 16},
        {fourcc("ATI1"), 8, blocks * 8},  {fourcc("RXGB"), 11, blocks * 16}, {36, 12, pixels * 8},
        {111, 13, pixels * 2}, {112, 14, pixels * 4}, {113, 15, pixels * 8}, {114, 16, pixels * 4},
        {115, 17, pixels * 8}, {116, 18, pixels * 16},
    };
    for (const Known& k : known)
        if (k.cc == c) { *code = k.code; return k.size; }
    *code = 255;
    return 0;
}

bool DDSFILE::ReadData()
{
    // The size computed from the format, whatever the header's pitch or linear size says: a
    // smaller header value would leave the decoders short of data.
    free(compData);
    // Asking for at least one byte means a null result can only be a failed allocation.
    compData = (unsigned char*)malloc(compSize ? compSize : 1);
    if (!compData) return false;
    // Reads from the current position, which must be the first byte after the header. On a short
    // read the buffer stays in compData and the destructor frees it.
    return fread(compData, 1, compSize, file) == compSize;
}

// Returns 1 once the work image holds decoded pixels. The checks run from cheap to costly: header
// fields, format, file length, then allocation and decoding. On an early return, whatever was
// already allocated stays in the object for the destructor.
int DDSFILE::iLoadDdsInternal()
{
    iGetDdsHead(&head);
    if (memcmp(head.magic, "DDS ", 4) != 0) return IMAGE_Refuse(IMAGE_DAMAGED, "no DDS signature");
    if (head.size != 124 && head.size != fourcc("DDS ")) return IMAGE_Refuse(IMAGE_DAMAGED, "DDS header size %u", head.size);
    if (head.pfSize != 32 || head.width == 0 || head.height == 0)
        return IMAGE_Refuse(IMAGE_DAMAGED, "DDS header with pixel-format size %u, %u x %u pixels", head.pfSize, head.width, head.height);
    // Sides beyond 2^24 exceed any texture and would overflow the work image's row size.
    if (head.width > (1u << 24) || head.height > (1u << 24) || head.depth > (1u << 24))
        return IMAGE_Refuse(IMAGE_UNSUPPORTED, "DDS of %u x %u x %u pixels", head.width, head.height, head.depth);
    width = head.width;
    height = head.height;
    depth = head.depth;
    unsigned code = 255;
    const uint64_t size = DecodePixelFormat(&code);
    if (code == 255) return IMAGE_Refuse(IMAGE_UNSUPPORTED, "DDS pixel format not read");
    // These codes take their size from the header's bit count. Holding it to 8, 16, 24 or 32 makes
    // the division by 8 exact and lets DecompressARGB gather any pixel in one 32-bit word.
    if (code <= 1 || code == 9 || code == 10) {
        const uint32_t bits = head.rgbBitCount;
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return IMAGE_Refuse(IMAGE_UNSUPPORTED, "DDS of %u bits per pixel", bits);
    }
    // Matches 10-bit channels with a 2-bit alpha on top, with red in either the lowest or the
    // highest of the three colour fields.
    tenBit = (head.rBitMask == 0x3FF && head.gBitMask == 0xFFC00 && head.bBitMask == 0x3FF00000 &&
              head.aBitMask == 0xC0000000) ||
             (head.rBitMask == 0x3FF00000 && head.gBitMask == 0xFFC00 && head.bBitMask == 0x3FF &&
              head.aBitMask == 0xC0000000);
    // Only the stored header is completed here; the amount read still comes from the computed
    // size.
    if (!(head.flags & (DDSD_PITCH | DDSD_LINEARSIZE)) || head.pitchOrLinearSize == 0) {
        head.flags |= DDSD_LINEARSIZE;
        head.pitchOrLinearSize = (uint32_t)size;
    }
    if ((head.caps1 & DDSCAPS_COMPLEX) && (head.caps2 & DDSCAPS2_CUBEMAP)) return IMAGE_Refuse(IMAGE_UNSUPPORTED, "DDS cube map");

    // Refuse sizes the file cannot hold before allocating anything for them.
    const long here = ftell(file);
    // Measures what follows the header and then seeks back, since ReadData continues from that
    // position. A 4 x 4 DXT1 texture needs 8 bytes there, so its file has at least 136.
    if (here < 0 || fseek(file, 0, SEEK_END) != 0) return 0;
    const long end = ftell(file);
    if (end < here || fseek(file, here, SEEK_SET) != 0) return 0;
    if (size == 0 || size > (uint64_t)(end - here)) return IMAGE_Refuse(IMAGE_DAMAGED, "DDS data cut short");
    // With both sides at most 2^24 this product stays within 2^50 and fits 64 bits. The limit of
    // 2^34 bytes below equals 65536 x 65536 pixels.
    const uint64_t plane = (uint64_t)width * height * 4;
    if (plane > ((uint64_t)1 << 34)) return IMAGE_Refuse(IMAGE_UNSUPPORTED, "DDS of %u x %u pixels", width, height);

    compSize = size;
    image = new IMAGEDDS;
    image->width = width;
    image->height = height;
    image->depth = depth;
    image->bpp = 4;
    image->bytesPerLine = width * 4;
    image->sizeOfPlane = plane;
    image->sizeOfData = plane * depth;
    // The work image holds every slice one after another, four bytes per pixel with no row
    // padding.
    image->data = (unsigned char*)calloc(image->sizeOfData, 1);
    if (!image->data) return IMAGE_Refuse(IMAGE_UNSUPPORTED, "no memory for a DDS of %u x %u pixels", width, height);
    if (!ReadData()) return IMAGE_Refuse(IMAGE_DAMAGED, "DDS data cut short");
    const bool ok = DdsDecompress(code);
    free(compData);
    // Cleared so that the destructor does not free the same block again.
    compData = nullptr;
    return ok ? 1 : IMAGE_Refuse(IMAGE_DAMAGED, "DDS data could not be decoded");
}

bool DDSFILE::DdsDecompress(unsigned code)
{
    // Formats that differ only in premultiplied alpha share a decoder, which looks at head.fourCC
    // to tell them apart. Code 255 was refused by the loader, so the default case receives 12 to
    // 18.
    switch (code) {
    case 0: case 1: case 9: case 10:
        return tenBit ? DecompressARGB16(code) : DecompressARGB(code);
    case 2: return DecompressDXT1(image, compData);
    case 3: case 4: return DecompressDXT3(image, compData);
    case 5: case 6: return DecompressDXT5(image, compData);
    case 7: return Decompress3Dc();
    case 8: return DecompressAti1n();
    case 11: return DecompressRXGB();
    default: return DecompressFloat(code);
    }
}

// ---------------------------------------------------------------------------------------------
// Block formats

// The four colours of a colour block. mode 0: DXT1, 1: DXT2-5, 2: RXGB (no low-bit fill).
static void colour_table(const unsigned char* b, unsigned char col[4][4], int mode)
{
    // A colour block starts with two little-endian 5-6-5 colours; the other two table entries are
    // mixed from them.
    const unsigned c0 = b[0] | b[1] << 8, c1 = b[2] | b[3] << 8;
    const unsigned cs[2] = {c0, c1};
    for (int k = 0; k < 2; k++) {
        const unsigned r5 = cs[k] >> 11, g6 = cs[k] >> 5 & 0x3F, b5 = cs[k] & 0x1F;
        if (mode == 2) { col[k][0] = (unsigned char)(r5 << 3); col[k][1] = (unsigned char)(g6 << 2); col[k][2] = (unsigned char)(b5 << 3); }
        else {  // 5 and 6 bits widened to 8 by repeating their top bits
            // Repeating the top bits makes the full range reachable: 31 becomes 248 | 7 = 255, and
            // 16 becomes 128 | 4 = 132.
            col[k][0] = (unsigned char)(r5 << 3 | r5 >> 2); col[k][1] = (unsigned char)(g6 << 2 | g6 >> 4); col[k][2] = (unsigned char)(b5 << 3 | b5 >> 2); }
        col[k][3] = 255;
    }
    // Only DXT1 gives the order of the two stored colours a meaning. When the first is not
    // greater, equal included, entry 2 is the midpoint and entry 3 gets alpha 0.
    const bool four = mode != 0 || c0 > c1;
    for (int ch = 0; ch < 3; ch++) {
        const unsigned a = col[0][ch], c = col[1][ch];
        // Adding 1 before dividing by 3 rounds to nearest: ends of 0 and 255 give 85 and 170. The
        // midpoint truncates, giving 127.
        col[2][ch] = (unsigned char)(four ? (2 * a + c + 1) / 3 : (a + c) / 2);
        col[3][ch] = (unsigned char)((a + 2 * c + 1) / 3);
    }
    col[2][3] = 255;
    col[3][3] = four ? 255 : 0;
}

// The eight values of a DXT5-style alpha block (also ATI1/ATI2 halves, whose division truncates).
static void alpha_table(const unsigned char* b, int v[8], bool signedStep)
{
    // The order of the two stored ends picks the table: first greater gives six steps between
    // them, otherwise four steps plus the fixed values 0 and 255.
    const int a0 = b[0], a1 = b[1];
    v[0] = a0; v[1] = a1;
    if (signedStep) {
        // The difference may be negative and the division truncates toward zero, so results can
        // differ by one from the rounded branch: ends 10 and 0 give v[3] = 10 - 20 / 7 = 8 here,
        // but (50 + 3) / 7 = 7 there.
        const int d = a1 - a0;
        if (a0 > a1) for (int k = 1; k <= 6; k++) v[k + 1] = a0 + d * k / 7;
        else { for (int k = 1; k <= 4; k++) v[k + 1] = a0 + d * k / 5; v[6] = 0; v[7] = 255; }
        return;
    }
    if (a0 > a1) {
        for (int k = 1; k <= 6; k++) v[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
    } else {
        for (int k = 1; k <= 4; k++) v[k + 1] = ((5 - k) * a0 + k * a1 + 2) / 5;
        v[6] = 0; v[7] = 255;
    }
}

// 3-bit index of pixel i (0..15) of an alpha block.
static int alpha_index(const unsigned char* b, int i)
{
    // The 48 index bits are read as two groups of 3 bytes, each covering 8 pixels, so no index
    // straddles a group. Pixel 9 uses the bytes from b + 5, shifted right by 3.
    const unsigned char* g = b + 2 + 3 * (i / 8);
    const uint32_t bits = g[0] | g[1] << 8 | g[2] << 16;
    return bits >> (3 * (i % 8)) & 7;
}

// Walks the blocks of slice after slice, handing each block and its pixel rectangle to f.
template <typename F>
static void for_blocks(IMAGEDDS* im, const unsigned char* data, int blockBytes, F f)
{
    // Rounds up exactly as DecodePixelFormat does, so the walk consumes the number of blocks that
    // was read. Edge blocks can reach past the image, and each callback must skip the pixels
    // outside it.
    const uint32_t bw = (im->width + 3) / 4, bh = (im->height + 3) / 4;
    for (uint32_t z = 0; z < im->depth; z++)
        for (uint32_t by = 0; by < bh; by++)
            for (uint32_t bx = 0; bx < bw; bx++, data += blockBytes) {
                unsigned char* base = im->data + z * im->sizeOfPlane;
                f(data, base, bx * 4, by * 4);
            }
}

static inline unsigned char* pixel_at(IMAGEDDS* im, unsigned char* base, uint32_t x, uint32_t y)
{
    // Widening before multiplying keeps offsets beyond 4 GB correct. The base is the start of a
    // slice, not of the whole image.
    return base + (size_t)y * im->bytesPerLine + (size_t)x * 4;
}

static void colour_block_pixels(IMAGEDDS* im, unsigned char* base, const unsigned char* b, uint32_t x0,
                                uint32_t y0, int mode, bool withAlpha)
{
    unsigned char col[4][4];
    colour_table(b, col, mode);
    // Two bits per pixel, lowest bits first, row by row: pixel 5 is column 1 of row 1 and its
    // index sits at bit 10.
    const uint32_t idx = le32(b + 4);
    for (int i = 0; i < 16; i++) {
        const uint32_t x = x0 + i % 4, y = y0 + i / 4;
        if (x >= im->width || y >= im->height) continue;
        unsigned char* p = pixel_at(im, base, x, y);
        const unsigned char* c = col[idx >> (2 * i) & 3];
        p[0] = c[0]; p[1] = c[1]; p[2] = c[2];
        // Without this flag the alpha byte is left alone, and the caller must write it.
        if (withAlpha) p[3] = c[3];
    }
}

// Divides colour by alpha, with rounding, over all slices. It must run after both colour and alpha
// are in place. Colour 64 at alpha 128 becomes (16320 + 64) / 128 = 128.
static void unpremultiply(IMAGEDDS* im)
{
    const uint64_t n = im->sizeOfData / 4;
    for (uint64_t i = 0; i < n; i++) {
        unsigned char* p = im->data + 4 * i;
        // Fully transparent pixels keep their colour, as there is nothing to divide by.
        if (!p[3]) continue;
        for (int c = 0; c < 3; c++) {
            const unsigned v = (p[c] * 255u + p[3] / 2) / p[3];
            // A stored colour larger than its alpha would exceed 255 and wrap in the byte.
            p[c] = (unsigned char)(v > 255 ? 255 : v);
        }
    }
}

bool DDSFILE::DecompressDXT1(IMAGEDDS* im, unsigned char* data)
{
    if (!data) return false;
    for_blocks(im, data, 8, [&](const unsigned char* b, unsigned char* base, uint32_t x, uint32_t y) {
        // DXT1 has no alpha block, so the colour table's alpha is used, including the transparent
        // entry.
        colour_block_pixels(im, base, b, x, y, 0, true);
    });
    return true;
}

bool DDSFILE::DecompressDXT3(IMAGEDDS* im, unsigned char* data)
{
    if (!data) return false;
    for_blocks(im, data, 16, [&](const unsigned char* b, unsigned char* base, uint32_t x0, uint32_t y0) {
        colour_block_pixels(im, base, b + 8, x0, y0, 1, false);
        for (int j = 0; j < 4; j++) {
            // The first 8 bytes hold one 16-bit word per row with 4 bits of alpha per pixel,
            // leftmost pixel lowest. Multiplying by 17 spreads 0 to 15 over 0 to 255, so 8 gives
            // 136.
            const unsigned word = b[2 * j] | b[2 * j + 1] << 8;
            for (int i = 0; i < 4; i++) {
                const uint32_t x = x0 + i, y = y0 + j;
                if (x >= im->width || y >= im->height) continue;
                pixel_at(im, base, x, y)[3] = (unsigned char)((word >> (4 * i) & 0xF) * 17);
            }
        }
    });
    // DXT2 and DXT3 store the same layout, but DXT2 colours are already multiplied by alpha.
    if (head.fourCC == fourcc("DXT2")) unpremultiply(im);
    return true;
}

bool DDSFILE::DecompressDXT5(IMAGEDDS* im, unsigned char* data)
{
    if (!data) return false;
    for_blocks(im, data, 16, [&](const unsigned char* b, unsigned char* base, uint32_t x0, uint32_t y0) {
        // The alpha block fills the first 8 bytes and the colour block the last 8.
        colour_block_pixels(im, base, b + 8, x0, y0, 1, false);
        int a[8];
        alpha_table(b, a, false);
        for (int i = 0; i < 16; i++) {
            const uint32_t x = x0 + i % 4, y = y0 + i / 4;
            if (x >= im->width || y >= im->height) continue;
            pixel_at(im, base, x, y)[3] = (unsigned char)a[alpha_index(b, i)];
        }
    });
    // DXT4 is the premultiplied counterpart of DXT5.
    if (head.fourCC == fourcc("DXT4")) unpremultiply(im);
    return true;
}

bool DDSFILE::DecompressRXGB()
{
    if (!compData) return false;
    // Red comes from the alpha block; the format carries no alpha, so pixels are opaque.
    for_blocks(image, compData, 16, [&](const unsigned char* b, unsigned char* base, uint32_t x0, uint32_t y0) {
        // Must come before the loop below: it writes a red value from the colour block, which the
        // loop then replaces.
        colour_block_pixels(image, base, b + 8, x0, y0, 2, false);
        int a[8];
        alpha_table(b, a, false);
        for (int i = 0; i < 16; i++) {
            const uint32_t x = x0 + i % 4, y = y0 + i / 4;
            if (x >= image->width || y >= image->height) continue;
            unsigned char* p = pixel_at(image, base, x, y);
            p[0] = (unsigned char)a[alpha_index(b, i)];
            p[3] = 255;
        }
    });
    return true;
}

// One-channel data is shown as grey, opaque: the record has one layout for every reader.
bool DDSFILE::DecompressAti1n()
{
    if (!compData) return false;
    for_blocks(image, compData, 8, [&](const unsigned char* b, unsigned char* base, uint32_t x0, uint32_t y0) {
        int e[8];
        alpha_table(b, e, true);
        for (int i = 0; i < 16; i++) {
            const uint32_t x = x0 + i % 4, y = y0 + i / 4;
            if (x >= image->width || y >= image->height) continue;
            unsigned char* p = pixel_at(image, base, x, y);
            p[0] = p[1] = p[2] = (unsigned char)e[alpha_index(b, i)];
            p[3] = 255;
        }
    });
    return true;
}

// Normal maps: X from the second half, Y from the first, Z rebuilt; opaque.
bool DDSFILE::Decompress3Dc()
{
    if (!compData) return false;
    for_blocks(image, compData, 16, [&](const unsigned char* b, unsigned char* base, uint32_t x0, uint32_t y0) {
        int ys[8], xs[8];
        alpha_table(b, ys, true);
        alpha_table(b + 8, xs, true);
        for (int i = 0; i < 16; i++) {
            const uint32_t x = x0 + i % 4, y = y0 + i / 4;
            if (x >= image->width || y >= image->height) continue;
            const int X = xs[alpha_index(b + 8, i)], Y = ys[alpha_index(b, i)];
            // 16256 is 127 * 128, the squared radius. The paired factors make 127 and 128 both
            // count as the centre, since the axis lies between them.
            const int t = 16256 - (X - 127) * (X - 128) - (Y - 127) * (Y - 128);
            // At the centre the root of 16256 truncates to 127 and Z is 255. With X = 255 and Y =
            // 128 nothing is left and Z is 127. The test also keeps a negative number out of the
            // square root.
            const int Z = t < 1 ? 127 : 128 + (int)sqrtf((float)t);
            unsigned char* p = pixel_at(image, base, x, y);
            p[0] = (unsigned char)X; p[1] = (unsigned char)Y; p[2] = (unsigned char)(Z > 255 ? 255 : Z); p[3] = 255;
        }
    });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Uncompressed data placed by its masks

namespace {
// How to bring one masked channel to 8 bits: shift down by right, then up by left. The bits member
// keeps the channel's true width even when only its top 8 bits are used.
struct MaskShift { uint32_t mask; int right; int left; int bits; };
MaskShift mask_shift(uint32_t mask)
{
    MaskShift s{mask, 0, 0, 0};
    // A missing channel gets zero shifts and so reads as 0; the bit search below would never end
    // on an empty mask.
    if (!mask) return s;
    while (!(mask >> s.right & 1)) s.right++;
    while (s.right + s.bits < 32 && (mask >> (s.right + s.bits) & 1)) s.bits++;
    // Wider channels (10- or 16-bit) keep their top 8 bits.
    if (s.bits > 8) s.right += s.bits - 8;
    // For mask 0xF800 this gives right 11, bits 5, left 3. For 0xFFC00, 10 bits wide, right moves
    // from 10 to 12 and left stays 0.
    s.left = s.bits >= 8 ? 0 : 8 - s.bits;
    return s;
}
unsigned char channel(uint32_t px, const MaskShift& s)
{
    // Narrow channels are shifted up with zero low bits, so a 5-bit 31 reads 248.
    return (unsigned char)((((px & s.mask) >> s.right) << s.left) & 0xFF);
}
}  // namespace

bool DDSFILE::DecompressARGB(unsigned code)
{
    if (!compData) return false;
    const uint32_t bytes = head.rgbBitCount / 8;
    const MaskShift r = mask_shift(head.rBitMask), g = mask_shift(head.gBitMask), b = mask_shift(head.bBitMask),
                    a = mask_shift(head.aBitMask);
    const bool luminance = code == 9 || code == 10;
    const uint64_t n = (uint64_t)width * height * depth;
    const unsigned char* s = compData;
    unsigned char* d = image->data;
    // Source rows are taken as tightly packed, matching the size computed by DecodePixelFormat.
    for (uint64_t i = 0; i < n; i++, s += bytes, d += 4) {
        uint32_t px = 0;
        for (uint32_t k = 0; k < bytes; k++) px |= (uint32_t)s[k] << (8 * k);  // never past the pixel
        d[0] = channel(px, r);
        // Luminance data has its value under the red mask, and it is copied to all three colours.
        d[1] = luminance ? d[0] : channel(px, g);
        d[2] = luminance ? d[0] : channel(px, b);
        if (code == 1 || code == 9 || !head.aBitMask) {
            d[3] = code == 0 || code == 10 ? 0 : 255;
        } else {
            unsigned v = channel(px, a);
            // One bit of alpha arrives as 0 or 128 and must become 0 or 255. A 4-bit 15 arrives as
            // 240 and becomes 240 | 15 = 255.
            if (a.bits == 1) v = v ? 255 : 0;
            else if (a.bits >= 2 && a.bits <= 4) v |= v >> 4;
            d[3] = (unsigned char)v;
        }
    }
    return true;
}

// 2-10-10-10 data: each channel keeps its top 8 bits (the record holds 8-bit channels).
bool DDSFILE::DecompressARGB16(unsigned code) { return DecompressARGB(code); }

// ---------------------------------------------------------------------------------------------
// Float formats, brought to 8-bit channels clamped to 0..1

static float half_to_float(uint16_t h)
{
    // Moves the sign, 5-bit exponent and 10-bit fraction of a half float into the fields of a
    // 32-bit float.
    const uint32_t sign = (uint32_t)(h >> 15) << 31;
    uint32_t exp = h >> 10 & 0x1F, man = h & 0x3FF, bits;
    if (exp == 0) {
        if (man == 0) bits = sign;
        else {  // subnormal: normalise
            // Shifts the fraction up until its leading one reaches bit 10, lowering the exponent
            // for each further shift. 0x200 needs one shift, so e is 0 and the result is 2^-15.
            int e = -1;
            do { e++; man <<= 1; } while (!(man & 0x400));
            bits = sign | (uint32_t)(127 - 15 - e) << 23 | (man & 0x3FF) << 13;
        }
    } else if (exp == 31) {
        // An exponent of 31 marks infinity or NaN, which keep their meaning with all exponent bits
        // set.
        bits = sign | 0x7F800000u | man << 13;
    } else {
        // 112 is the difference of the two exponent biases, 127 - 15: 0x3C00 has exponent 15,
        // which becomes 127, the value 1.0.
        bits = sign | (exp + 112) << 23 | man << 13;
    }
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

// Expands pairs of half floats into triples with 1.0 as the third value. The output words hold
// float bit patterns, not integers, and out needs room for 3 * count of them.
bool iConvG16R16ToFloat32(unsigned* out, unsigned short* in, unsigned count)
{
    if (!out || !in) return false;
    const float one = 1.0f;
    for (unsigned i = 0; i < count; i++) {
        const float r = half_to_float(in[2 * i]), g = half_to_float(in[2 * i + 1]);
        memcpy(&out[3 * i], &r, 4);
        memcpy(&out[3 * i + 1], &g, 4);
        memcpy(&out[3 * i + 2], &one, 4);
    }
    return true;
}

static unsigned char to_byte(float v)
{
    // Written as a negated comparison because NaN fails every comparison. Both limits are needed
    // before the cast, which is undefined for values a byte cannot hold.
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 1.0f) return 255;
    return (unsigned char)(v * 255.0f + 0.5f);
}

bool DDSFILE::DecompressFloat(unsigned code)
{
    if (!compData || code < 12 || code > 18) return false;
    const uint64_t n = (uint64_t)width * height * depth;
    // Channels stored per pixel; together with the sample width this must match the size table in
    // DecodePixelFormat.
    const int per = code == 12 || code == 15 || code == 18 ? 4 : code == 13 || code == 16 ? 1 : 2;
    const bool half = code >= 13 && code <= 15;
    for (uint64_t i = 0; i < n; i++) {
        // Channels the format lacks keep these defaults, so a one-channel pixel gets full green,
        // blue and alpha beside its red.
        float v[4] = {0.0f, 1.0f, 1.0f, 1.0f};
        if (code == 14) {  // two halves widened as red and green, blue 1.0
            unsigned short in[2];
            unsigned bits[3];
            for (int c = 0; c < 2; c++) in[c] = (unsigned short)(compData[4 * i + 2 * c] | compData[4 * i + 2 * c + 1] << 8);
            iConvG16R16ToFloat32(bits, in, 1);
            // Copies three floats and leaves the fourth, alpha, at 1.0.
            memcpy(v, bits, sizeof bits);
        } else for (int c = 0; c < per; c++) {
            if (code == 12) v[c] = (float)(compData[8 * i + 2 * c] | compData[8 * i + 2 * c + 1] << 8) / 65535.0f;
            else if (half) {
                const unsigned char* p = compData + (i * per + c) * 2;
                v[c] = half_to_float((uint16_t)(p[0] | p[1] << 8));
            } else memcpy(&v[c], compData + (i * per + c) * 4, 4);
        }
        unsigned char* d = image->data + 4 * i;
        for (int c = 0; c < 4; c++) d[c] = to_byte(v[c]);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

int READ_DDS(const char* path, IMAGE_DATAS* image, int)
{
    // The destructor frees the work image and any leftover data on every way out of this function.
    DDSFILE dds;
    dds.file = fopen(path, "rb");
    int ok = 0;
    if (dds.file) {
        ok = dds.iLoadDdsInternal();
        fclose(dds.file);
        dds.file = nullptr;
    }
    if (ok) {
        IMAGEDDS* w = dds.image;
        // The record gets its own copy because the work image dies with the loader object. Only
        // the first slice of a volume is kept.
        unsigned char* px = (unsigned char*)malloc((size_t)w->sizeOfPlane);
        if (px) {
            memcpy(px, w->data, (size_t)w->sizeOfPlane);  // slice 0
            image->data = px;
            image->X = (int32_t)w->width;
            image->Y = (int32_t)w->height;
            image->Alpha = 1;
            image->Grey = 0;
            return 1;
        }
    }
    // Reached when opening, loading or the copy above fails. The record still receives a valid
    // opaque 32 x 32 tile in one random colour, so a caller can tell failure only by the result 0.
    unsigned char* px = (unsigned char*)malloc(32 * 32 * 4);
    const unsigned char r = (unsigned char)(rand() % 255), g = (unsigned char)(rand() % 255),
                        b = (unsigned char)(rand() % 255);
    if (px)
        for (int i = 0; i < 32 * 32; i++) { px[4 * i] = r; px[4 * i + 1] = g; px[4 * i + 2] = b; px[4 * i + 3] = 255; }
    image->data = px;
    // If even the tile cannot be allocated, the record has a null pointer and zero sides.
    image->X = image->Y = px ? 32 : 0;
    image->Alpha = 1;
    image->Grey = 0;
    return 0;
}
