#include "image/lbm.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

short cnv2(short value) { return (short)(uint16_t)(((uint16_t)value >> 8) | ((uint16_t)value << 8)); }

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
            const long data = pos - 4 + 8;
            if (fseek(file, data, SEEK_SET) != 0) return -1;
            return data;
        }
    }
    return -1;
}

void READ_LBM(const char* path, IMAGE_DATAS* image, int)
{
    FILE* f = fopen(path, "rb");
    if (!f) return;
    // An interleaved-bitplane body (FORM type ILBM) would be read as index bytes: a picture of
    // noise. Only the chunky PBM form, one index byte per pixel, is read.
    unsigned char form[12] = {0};
    if (fread(form, 1, 12, f) == 12 && !memcmp(form, "FORM", 4) && !memcmp(form + 8, "ILBM", 4)) {
        fclose(f);
        IMAGE_Refuse(IMAGE_UNSUPPORTED, "LBM of interleaved bit planes (ILBM); only one index byte per pixel (PBM) is read");
        return;
    }
    unsigned char bmhd[12] = {0}, cmap[768];
    memset(cmap, 0, sizeof cmap);
    long body = -1, end = -1;
    bool ok = getLBMchunk(f, "BMHD") >= 0 && fread(bmhd, 1, 12, f) == 12;
    if (ok) ok = getLBMchunk(f, "CMAP") >= 0 && fread(cmap, 1, 768, f) > 0;
    if (ok) ok = (body = getLBMchunk(f, "BODY")) >= 0 && fseek(f, 0, SEEK_END) == 0 && (end = ftell(f)) >= body;
    const uint32_t w = (uint32_t)(bmhd[0] << 8 | bmhd[1]), h = (uint32_t)(bmhd[2] << 8 | bmhd[3]);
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

    std::vector<unsigned char> idx((size_t)pixels, 0);
    size_t in = 0, out = 0;
    while (out < idx.size() && in < data.size()) {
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
        const unsigned char* c = cmap + 3 * idx[i];
        px[4 * i] = c[0]; px[4 * i + 1] = c[1]; px[4 * i + 2] = c[2]; px[4 * i + 3] = 255;
    }
    image->data = px;
    image->X = (int32_t)w;
    image->Y = (int32_t)h;
    image->Alpha = 1;
    image->Grey = 0;
}
