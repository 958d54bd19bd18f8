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
    // One plane of 8-bit indices only: other layouts would be read as garbage. Checked before the
    // length, as a 16-colour file, holding its palette in the header, is shorter than 896 bytes.
    if (file.size() >= 128 && (p[1] != 5 || p[3] != 8 || p[65] != 1)) {
        IMAGE_Refuse(IMAGE_UNSUPPORTED, "PCX version %d with %d bits in %d planes", p[1], p[3], p[65]);
        return;
    }
    if (file.size() < 128 + 768) { IMAGE_Refuse(IMAGE_DAMAGED, "PCX shorter than its header and palette"); return; }
    const int w = (int16_t)(p[8] | p[9] << 8) - (int16_t)(p[4] | p[5] << 8) + 1;
    const int h = (int16_t)(p[10] | p[11] << 8) - (int16_t)(p[6] | p[7] << 8) + 1;
    if (w <= 0 || h <= 0) { IMAGE_Refuse(IMAGE_DAMAGED, "PCX of %d x %d pixels", w, h); return; }
    // Scan lines hold bytes-per-line bytes, padded to an even count: skip the padding.
    const int bpl = p[66] | p[67] << 8;
    const size_t stride = bpl >= w ? (size_t)bpl : (size_t)w;
    const unsigned char* data = p + 128;
    const size_t dataLen = file.size() - 128 - 768;
    const uint64_t total = (uint64_t)stride * h;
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
    // Runs that end before the last row: a file cut short, whose last 768 bytes are no palette.
    if (out < idx.size()) {
        IMAGE_Refuse(IMAGE_DAMAGED, "PCX run-length data cut short");
        return;
    }
    const unsigned char* pal = p + file.size() - 768;
    unsigned char* px = (unsigned char*)malloc((size_t)w * h * 4);
    if (!px) return;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char* c = pal + 3 * idx[(size_t)y * stride + x];
            unsigned char* o = px + ((size_t)y * w + x) * 4;
            o[0] = c[0]; o[1] = c[1]; o[2] = c[2]; o[3] = 255;
        }
    image->data = px;
    image->X = w;
    image->Y = h;
    image->Alpha = 1;
    image->Grey = 0;
}
