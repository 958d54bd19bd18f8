/*
 * Reads IFF FORM pictures into a malloc buffer of four bytes per pixel, with alpha fixed at 255.
 * READ_LBM looks at the first 12 bytes: type ILBM sends the whole file through readIlbm, which
 * steps from chunk to chunk in memory, and other input is taken as one colour index per byte, its
 * chunks found by getLBMchunk. Both paths compare the picture size with the body length before
 * allocating for the pixels. The image record is filled in only after decoding ends, so an early
 * return leaves its fields unset here.
 */
#include "image/lbm.h"
#include "image/dispatch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Swaps the two bytes, 0x1234 becoming 0x3412. The uint16_t casts keep a negative value's sign
// bits out of the right shift.
short cnv2(short value) { return (short)(uint16_t)(((uint16_t)value >> 8) | ((uint16_t)value << 8)); }

// Slides a four-byte window over the file from its start and stops at the first match, whatever
// chunk lengths say. The stream is left at the chunk's data, so a caller can read at once, and
// since each call rewinds, chunks may be asked for in any order.
long getLBMchunk(FILE* file, const char* name)
{
    if (fseek(file, 0, SEEK_SET) != 0) return -1;
    unsigned char win[4] = {0, 0, 0, 0};
    long pos = 0;
    int c;
    while ((c = getc(file)) != EOF) {
        win[0] = win[1]; win[1] = win[2]; win[2] = win[3]; win[3] = (unsigned char)c;
        pos++;
        if (pos >= 4 && !memcmp(win, name, 4)) {
            // Skips the name and the 32-bit length after it: a name at offset 12 matches when pos
            // is 16, giving data at 20.
            const long data = pos - 4 + 8;
            if (fseek(file, data, SEEK_SET) != 0) return -1;
            return data;
        }
    }
    return -1;
}

namespace {

uint32_t be32(const unsigned char* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The interleaved-bitplane form (FORM type ILBM): each row holds one line of every plane in turn,
// a line padded to 16 bits, each bit plane giving one bit of a pixel's colour index (1 to 8
// planes, through the CMAP chunk) or of its red, green and blue (24 planes, 8 each, low bits
// first). Lines may be byte-run compressed, as the chunky form's body is. Masks, HAM and
// half-bright pictures are refused.
void readIlbm(const std::vector<unsigned char>& f, IMAGE_DATAS* image)
{
    const unsigned char *bmhd = nullptr, *cmap = nullptr, *body = nullptr;
    size_t cmapSize = 0, bodySize = 0;
    uint32_t camg = 0;
    // Offset 12 is past FORM, its length and its type; the condition keeps a whole 8-byte chunk
    // header inside the file.
    for (size_t at = 12; at + 8 <= f.size();) {
        const size_t length = be32(&f[at + 4]);
        const unsigned char* data = &f[at + 8];
        // Clamped to the bytes present, so a truncated last chunk is still usable up to the end of
        // the file.
        const size_t have = std::min(length, f.size() - at - 8);
        if (!memcmp(&f[at], "BMHD", 4) && have >= 20) bmhd = data;
        if (!memcmp(&f[at], "CMAP", 4)) { cmap = data; cmapSize = std::min<size_t>(have, 768); }
        if (!memcmp(&f[at], "CAMG", 4) && have >= 4) camg = be32(data);
        if (!memcmp(&f[at], "BODY", 4)) { body = data; bodySize = have; }
        if (length > f.size() - at - 8) break;
        // Chunks are padded to even length: one of 5 bytes advances by 14.
        at += 8 + length + (length & 1);
    }
    if (!bmhd || !body) { IMAGE_Refuse(IMAGE_DAMAGED, "ILBM without its BMHD and BODY chunks"); return; }
    const uint32_t w = (uint32_t)(bmhd[0] << 8 | bmhd[1]), h = (uint32_t)(bmhd[2] << 8 | bmhd[3]);
    const int planes = bmhd[8], masking = bmhd[9], compression = bmhd[10];
    if (planes != 24 && (planes < 1 || planes > 8)) { IMAGE_Refuse(IMAGE_UNSUPPORTED, "ILBM of %d bit planes", planes); return; }
    if (masking == 1 || (camg & 0x880) || compression > 1) {
        IMAGE_Refuse(IMAGE_UNSUPPORTED, "ILBM with %s", masking == 1 ? "a mask plane" : (camg & 0x800) ? "hold-and-modify colours"
                                                        : (camg & 0x80) ? "half-bright colours" : "an unknown compression");
        return;
    }
    if (planes <= 8 && !cmap) { IMAGE_Refuse(IMAGE_DAMAGED, "ILBM without its colour map"); return; }
    // A width of 20 gives lines of 4 bytes, and with 5 planes rows of 20 bytes.
    const size_t line = ((size_t)w + 15) / 16 * 2, row = line * planes;
    const uint64_t total = (uint64_t)row * h;
    // Two bytes of run data give at most 128 bytes: refuse sizes the body cannot fill.
    if (w == 0 || h == 0 || total > (compression ? ((uint64_t)bodySize / 2 + 1) * 128 : (uint64_t)bodySize)) {
        IMAGE_Refuse(IMAGE_DAMAGED, "ILBM body too short for its size");
        return;
    }
    std::vector<unsigned char> bits((size_t)total, 0);
    size_t in = 0, out = 0;
    if (!compression) {
        memcpy(bits.data(), body, bits.size());
        // Marks the output as full, so the run decoder below is skipped.
        out = bits.size();
    }
    while (out < bits.size() && in < bodySize) {
        // The control byte is signed: 0xFE is -2 and repeats the next byte 3 times, while 2 copies
        // the 3 bytes that follow.
        const int n = (signed char)body[in++];
        if (n == -128) continue;  // no operation
        size_t count = n < 0 ? (size_t)(1 - n) : (size_t)n + 1;
        // A run reaching past the picture is cut at its end, keeping the write inside bits.
        count = std::min(count, bits.size() - out);
        if (n < 0) {
            if (in >= bodySize) break;
            memset(&bits[out], body[in++], count);
        } else {
            count = std::min(count, bodySize - in);
            memcpy(&bits[out], body + in, count);
            in += (size_t)n + 1;
        }
        out += count;
    }
    if (out < bits.size()) { IMAGE_Refuse(IMAGE_DAMAGED, "ILBM body cut short"); return; }
    unsigned char* px = (unsigned char*)malloc((size_t)w * h * 4);
    if (!px) return;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            const unsigned char* r = bits.data() + (size_t)y * row + x / 8;
            uint32_t v = 0;
            // Bit 7 is the leftmost pixel: x = 10 reads byte 1 shifted right by 5. Plane k
            // supplies bit k of v.
            for (int k = 0; k < planes; k++) v |= (uint32_t)(r[k * line] >> (7 - x % 8) & 1) << k;
            unsigned char* o = px + ((size_t)y * w + x) * 4;
            if (planes == 24) {
                o[0] = (unsigned char)v; o[1] = (unsigned char)(v >> 8); o[2] = (unsigned char)(v >> 16);
            } else if (3 * v + 3 <= cmapSize) {
                memcpy(o, cmap + 3 * v, 3);
            } else {
                o[0] = o[1] = o[2] = 0;  // an index past the map's entries
            }
            o[3] = 255;
        }
    image->data = px;
    image->X = (int32_t)w;
    image->Y = (int32_t)h;
    image->Alpha = 1;
    image->Grey = 0;
}

} // namespace

void READ_LBM(const char* path, IMAGE_DATAS* image, int)
{
    FILE* f = fopen(path, "rb");
    if (!f) return;
    unsigned char form[12] = {0};
    if (fread(form, 1, 12, f) == 12 && !memcmp(form, "FORM", 4) && !memcmp(form + 8, "ILBM", 4)) {
        fclose(f);
        std::vector<unsigned char> file;
        if (readFileBytes(path, file)) readIlbm(file, image);
        return;
    }
    unsigned char bmhd[12] = {0}, cmap[768];
    memset(cmap, 0, sizeof cmap);
    long body = -1, end = -1;
    // Each step runs only if the one before succeeded. A colour map shorter than 768 bytes is
    // accepted, the entries not read staying black.
    bool ok = getLBMchunk(f, "BMHD") >= 0 && fread(bmhd, 1, 12, f) == 12;
    if (ok) ok = getLBMchunk(f, "CMAP") >= 0 && fread(cmap, 1, 768, f) > 0;
    // The body is taken to run to the end of the file; its own length field is not consulted.
    if (ok) ok = (body = getLBMchunk(f, "BODY")) >= 0 && fseek(f, 0, SEEK_END) == 0 && (end = ftell(f)) >= body;
    const uint32_t w = (uint32_t)(bmhd[0] << 8 | bmhd[1]), h = (uint32_t)(bmhd[2] << 8 | bmhd[3]);
    // For 320 x 200 this is 64000, so the test below refuses a body under 992 bytes.
    const uint64_t pixels = (uint64_t)w * h;
    // Two bytes of run data give at most 129 pixels: refuse sizes the body cannot fill.
    if (!ok || w == 0 || h == 0 || pixels > ((uint64_t)(end - body) / 2 + 1) * 129) {
        fclose(f);
        IMAGE_Refuse(IMAGE_DAMAGED, !ok ? "LBM without its BMHD, CMAP and BODY chunks" : "LBM body too short for its size");
        return;
    }
    std::vector<unsigned char> data((size_t)(end - body));
    ok = fseek(f, body, SEEK_SET) == 0 && fread(data.data(), 1, data.size(), f) == data.size();
    fclose(f);
    if (!ok) { IMAGE_Refuse(IMAGE_DAMAGED, "LBM body unreadable"); return; }

    // Zero filled, so when the body ends early the remaining pixels take the first map colour,
    // whereas readIlbm refuses such a picture.
    std::vector<unsigned char> idx((size_t)pixels, 0);
    size_t in = 0, out = 0;
    while (out < idx.size() && in < data.size()) {
        // Here -128 is an ordinary run of 129 pixels, not the no-operation it is in readIlbm.
        const int n = (signed char)data[in];
        if (n < 0) {
            if (in + 1 >= data.size()) break;
            size_t count = (size_t)(1 - n);
            if (count > idx.size() - out) count = idx.size() - out;
            memset(&idx[out], data[in + 1], count);
            out += count;
            in += 2;
        } else {
            size_t count = (size_t)n + 1;
            if (count > data.size() - in - 1) count = data.size() - in - 1;
            if (count > idx.size() - out) count = idx.size() - out;
            memcpy(&idx[out], &data[in + 1], count);
            out += count;
            in += (size_t)n + 2;
        }
    }
    unsigned char* px = (unsigned char*)malloc((size_t)pixels * 4);
    if (!px) return;
    for (size_t i = 0; i < idx.size(); i++) {
        // The map has 256 entries of 3 bytes, so any byte index stays inside it.
        const unsigned char* c = cmap + 3 * idx[i];
        px[4 * i] = c[0]; px[4 * i + 1] = c[1]; px[4 * i + 2] = c[2]; px[4 * i + 3] = 255;
    }
    image->data = px;
    image->X = (int32_t)w;
    image->Y = (int32_t)h;
    image->Alpha = 1;
    image->Grey = 0;
}
