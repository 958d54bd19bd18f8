#include "image/pcx.h"
#include "image/dispatch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

void READ_PCX(const char* path, IMAGE_DATAS* image, int)
{
    std::vector<unsigned char> file;
    if (!readFileBytes(path, file)) return;
    const unsigned char* p = file.data();
    if (file.size() < 128) { IMAGE_Refuse(IMAGE_DAMAGED, "PCX shorter than its header"); return; }
    // The layouts read: 256 colours (one plane of 8-bit indices, the palette at the end), true
    // colour (three or four planes of 8 bits: red, green, blue and alpha), and the header's 16
    // colours (indices of 1, 2 or 4 bits, their bits spread over up to four planes). Checked
    // before the length, as a 16-colour file, holding its palette in the header, is shorter than
    // 896 bytes.
    const int bits = p[3], planes = p[65];
    const bool indexed = bits == 8 && planes == 1, rgb = bits == 8 && (planes == 3 || planes == 4);
    const bool header16 = (bits == 1 || bits == 2 || bits == 4) && planes >= 1 && bits * planes <= 4;
    if (p[1] != 5 || !(indexed || rgb || header16)) {
        IMAGE_Refuse(IMAGE_UNSUPPORTED, "PCX version %d with %d bits in %d planes", p[1], bits, planes);
        return;
    }
    if (indexed && file.size() < 128 + 768) { IMAGE_Refuse(IMAGE_DAMAGED, "PCX shorter than its header and palette"); return; }
    const int w = (int16_t)(p[8] | p[9] << 8) - (int16_t)(p[4] | p[5] << 8) + 1;
    const int h = (int16_t)(p[10] | p[11] << 8) - (int16_t)(p[6] | p[7] << 8) + 1;
    if (w <= 0 || h <= 0) { IMAGE_Refuse(IMAGE_DAMAGED, "PCX of %d x %d pixels", w, h); return; }
    // A plane's scan line holds bytes-per-line bytes, padded to an even count: skip the padding.
    const int bpl = p[66] | p[67] << 8;
    const size_t lineBytes = ((size_t)w * bits + 7) / 8;
    const size_t stride = (size_t)bpl >= lineBytes ? (size_t)bpl : lineBytes;
    const size_t row = stride * planes;  // the planes of a row follow each other
    const unsigned char* data = p + 128;
    const size_t dataLen = file.size() - 128 - (indexed ? 768 : 0);
    const uint64_t total = (uint64_t)row * h;
    if (total > ((uint64_t)dataLen / 2 + 1) * 63 + dataLen) {  // more than the runs can give
        IMAGE_Refuse(IMAGE_DAMAGED, "PCX data too short for its size");
        return;
    }

    std::vector<unsigned char> idx((size_t)total, 0);
    size_t in = 0, out = 0;
    while (out < idx.size() && in < dataLen) {
        const unsigned char c = data[in++];
        if (c < 192) { idx[out++] = c; continue; }
        if (in >= dataLen) break;
        const unsigned char v = data[in++];
        size_t count = c & 0x3F;
        if (count > idx.size() - out) count = idx.size() - out;
        memset(idx.data() + out, v, count);
        out += count;
    }
    // Runs that end before the last row: a file cut short (of a 256-colour file, whose last 768
    // bytes are then no palette).
    if (out < idx.size()) {
        IMAGE_Refuse(IMAGE_DAMAGED, "PCX run-length data cut short");
        return;
    }
    const unsigned char* pal = indexed ? p + file.size() - 768 : p + 16;
    unsigned char* px = (unsigned char*)malloc((size_t)w * h * 4);
    if (!px) return;
    const unsigned mask = (1u << bits) - 1;
    for (int y = 0; y < h; y++) {
        const unsigned char* line = idx.data() + (size_t)y * row;
        for (int x = 0; x < w; x++) {
            unsigned char* o = px + ((size_t)y * w + x) * 4;
            if (rgb) {
                o[0] = line[x]; o[1] = line[stride + x]; o[2] = line[2 * stride + x];
                o[3] = planes == 4 ? line[3 * stride + x] : 255;
                continue;
            }
            unsigned v = 0;
            if (indexed) {
                v = line[x];
            } else {  // high bits first in each byte; plane k gives bits k * bits on
                const size_t bit = (size_t)x * bits;
                for (int k = 0; k < planes; k++)
                    v |= ((unsigned)(line[k * stride + bit / 8] >> (8 - bits - bit % 8)) & mask) << (k * bits);
            }
            const unsigned char* c = pal + 3 * v;
            o[0] = c[0]; o[1] = c[1]; o[2] = c[2]; o[3] = 255;
        }
    }
    image->data = px;
    image->X = w;
    image->Y = h;
    image->Alpha = 1;
    image->Grey = 0;
}
