#include "image/bmp.h"
#include "image/dispatch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

static uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

void READ_BMP(const char* path, IMAGE_DATAS* image, int)
{
    std::vector<unsigned char> file;
    if (!readFileBytes(path, file)) return;
    if (file.size() < 54) return;
    const unsigned char* info = file.data() + 14;
    const int32_t w = (int32_t)le32(info + 4), h = (int32_t)le32(info + 8);
    const unsigned bits = info[14] | info[15] << 8;
    uint32_t colours = le32(info + 32);
    if (w <= 0 || h == 0 || h == INT32_MIN) return;
    const uint32_t ah = (uint32_t)(h < 0 ? -h : h);
    const unsigned depth = bits == 24 || bits == 32 ? bits : 8;

    size_t off = 54;
    unsigned char palette[256][4];
    memset(palette, 0, sizeof palette);
    if (depth == 8) {
        if (colours == 0 || colours > 256) colours = 256;
        if (file.size() < off + 4 * (size_t)colours) return;
        memcpy(palette, file.data() + off, 4 * (size_t)colours);
        off += 4 * (size_t)colours;
    }
    // Every row must be in the file (the last one's padding may be missing).
    const uint64_t rowBytes = (uint64_t)w * (depth / 8);
    const uint64_t stride = (rowBytes + 3) & ~(uint64_t)3;
    const uint64_t avail = file.size() - off;
    if (rowBytes > avail || (uint64_t)(ah - 1) > (avail - rowBytes) / stride) return;

    unsigned char* out = (unsigned char*)malloc((size_t)w * ah * 4);
    if (!out) return;
    for (uint32_t r = 0; r < ah; r++) {
        const unsigned char* s = file.data() + off + stride * r;
        unsigned char* o = out + (size_t)w * 4 * (h > 0 ? ah - 1 - r : r);
        for (int32_t x = 0; x < w; x++, o += 4) {
            if (depth == 8) {
                const unsigned char* c = palette[s[x]];
                o[0] = c[2]; o[1] = c[1]; o[2] = c[0]; o[3] = 255;
            } else {
                const unsigned char* p = s + (size_t)x * (depth / 8);
                o[0] = p[2]; o[1] = p[1]; o[2] = p[0]; o[3] = depth == 32 ? p[3] : 255;
            }
        }
    }
    image->data = out;
    image->X = w;
    image->Y = (int32_t)ah;
    image->Alpha = 0;
    image->Grey = 0;
}
