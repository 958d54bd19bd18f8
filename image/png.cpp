#include "image/png.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

std::atomic<int> PNG_Opacity{255};
float PNG_valueofbeefsteack = 0.2f;
uint32_t crc_table[256];
std::atomic<int> crc_table_computed{0};

void make_crc_table()
{
    // Loader threads may ask at once: fill the table once, publish the flag after it.
    static std::once_flag once;
    std::call_once(once, [] {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            crc_table[n] = c;
        }
        crc_table_computed.store(1);
    });
}

unsigned long update_crc(unsigned long crc, const unsigned char* data, int length)
{
    if (!crc_table_computed.load()) make_crc_table();
    uint32_t c = (uint32_t)crc;
    for (int n = 0; n < length; n++) c = crc_table[(c ^ data[n]) & 0xFF] ^ (c >> 8);
    return c;
}

unsigned long crc(const char* type, const unsigned char* data, int length)
{
    unsigned long c = update_crc(0xFFFFFFFFul, (const unsigned char*)type, 4);
    return (update_crc(c, data, length) ^ 0xFFFFFFFFul) & 0xFFFFFFFFul;
}

unsigned PAETH(unsigned a, unsigned b, unsigned c)
{
    int p = (int)a + (int)b - (int)c;
    int pa = pi_abs(p - (int)a), pb = pi_abs(p - (int)b), pc = pi_abs(p - (int)c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

unsigned B00(const char* p)
{
    const unsigned char* u = (const unsigned char*)p;
    return (unsigned)u[0] << 24 | (unsigned)u[1] << 16 | (unsigned)u[2] << 8 | u[3];
}

unsigned ib(unsigned v) { return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24; }
int pi_abs(int v) { return v < 0 ? -v : v; }
float iabs(int v) { return (float)(v < 0 ? -v : v); }

void BILINEAR(IMAGE_DATAS* image, int x, int y, int& r, int& g, int& b, int& a)
{
    const int x1 = x + 1 < image->X ? x + 1 : x, y1 = y + 1 < image->Y ? y + 1 : y;
    const unsigned char* p[4] = {
        image->data + 4 * ((size_t)y * image->X + x), image->data + 4 * ((size_t)y * image->X + x1),
        image->data + 4 * ((size_t)y1 * image->X + x), image->data + 4 * ((size_t)y1 * image->X + x1)};
    int s[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; k++)
        for (int c = 0; c < 4; c++) s[c] += p[k][c];
    r = s[0] >> 2; g = s[1] >> 2; b = s[2] >> 2; a = s[3] >> 2;
}

// ---------------------------------------------------------------------------------------------
// Row reconstruction. f may be cur itself or lie after it in the same buffer (rows rebuilt in
// place): each byte of f is read before the byte of cur at the same place is written. prev is
// null on the first row.

template <int BPP>
static void unfilter_row(unsigned type, const unsigned char* f, unsigned char* cur,
                         const unsigned char* prev, size_t n)
{
    switch (type) {
    case 0:
        if (f != cur) memmove(cur, f, n);
        break;
    case 1:
        if (f != cur) memmove(cur, f, BPP < n ? BPP : n);
        for (size_t i = BPP; i < n; i++) cur[i] = (unsigned char)(f[i] + cur[i - BPP]);
        break;
    case 2:
        if (!prev) { if (f != cur) memmove(cur, f, n); break; }
        for (size_t i = 0; i < n; i++) cur[i] = (unsigned char)(f[i] + prev[i]);
        break;
    case 3:
        if (!prev) {
            if (f != cur) memmove(cur, f, BPP < n ? BPP : n);
            for (size_t i = BPP; i < n; i++) cur[i] = (unsigned char)(f[i] + (cur[i - BPP] >> 1));
            break;
        }
        for (size_t i = 0; i < BPP && i < n; i++) cur[i] = (unsigned char)(f[i] + (prev[i] >> 1));
        for (size_t i = BPP; i < n; i++)
            cur[i] = (unsigned char)(f[i] + ((cur[i - BPP] + prev[i]) >> 1));
        break;
    default:  // 4, and any larger type byte, is rebuilt as Paeth
        if (!prev) {  // above and upper-left are 0: Paeth picks the left byte
            if (f != cur) memmove(cur, f, BPP < n ? BPP : n);
            for (size_t i = BPP; i < n; i++) cur[i] = (unsigned char)(f[i] + cur[i - BPP]);
            break;
        }
        for (size_t i = 0; i < BPP && i < n; i++) cur[i] = (unsigned char)(f[i] + prev[i]);
        for (size_t i = BPP; i < n; i++) {
            const int a = cur[i - BPP], b = prev[i], c = prev[i - BPP];
            const int pa = b > c ? b - c : c - b;
            const int pb = a > c ? a - c : c - a;
            const int d = a + b - 2 * c;
            const int pc = d < 0 ? -d : d;
            const int p = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            cur[i] = (unsigned char)(f[i] + p);
        }
    }
}

template <int BPP>
static void filter_public(unsigned type, int row, char* filtered, char* image, HEADER* h)
{
    const size_t n = (size_t)h->width * BPP;
    unsigned char* cur = (unsigned char*)image + n * row;
    unfilter_row<BPP>(type, (unsigned char*)filtered + n * row, cur, row > 0 ? cur - n : nullptr, n);
}

void FilterNONE(int r, char* f, char* i, HEADER* h) { filter_public<3>(0, r, f, i, h); }
void FilterSUB(int r, char* f, char* i, HEADER* h) { filter_public<3>(1, r, f, i, h); }
void FilterUP(int r, char* f, char* i, HEADER* h) { filter_public<3>(2, r, f, i, h); }
void FilterAVERAGE(int r, char* f, char* i, HEADER* h) { filter_public<3>(3, r, f, i, h); }
void FilterPAETH(int r, char* f, char* i, HEADER* h) { filter_public<3>(4, r, f, i, h); }
void AFilterNONE(int r, char* f, char* i, HEADER* h) { filter_public<4>(0, r, f, i, h); }
void AFilterSUB(int r, char* f, char* i, HEADER* h) { filter_public<4>(1, r, f, i, h); }
void AFilterUP(int r, char* f, char* i, HEADER* h) { filter_public<4>(2, r, f, i, h); }
void AFilterAVERAGE(int r, char* f, char* i, HEADER* h) { filter_public<4>(3, r, f, i, h); }
void AFilterPAETH(int r, char* f, char* i, HEADER* h) { filter_public<4>(4, r, f, i, h); }
void gFilterNONE(int r, char* f, char* i, HEADER* h) { filter_public<1>(0, r, f, i, h); }
void gFilterSUB(int r, char* f, char* i, HEADER* h) { filter_public<1>(1, r, f, i, h); }
void gFilterUP(int r, char* f, char* i, HEADER* h) { filter_public<1>(2, r, f, i, h); }
void gFilterAVERAGE(int r, char* f, char* i, HEADER* h) { filter_public<1>(3, r, f, i, h); }
void gFilterPAETH(int r, char* f, char* i, HEADER* h) { filter_public<1>(4, r, f, i, h); }

// Rebuilds every row of the inflated stream `raw` (rows of 1 type byte + rb bytes) into `dst`
// (rows of rb bytes). dst == nullptr rebuilds in place inside raw.
template <int BPP>
static void unfilter_all(unsigned char* raw, unsigned char* dst, int w, int h)
{
    const size_t rb = (size_t)w * BPP;
    const unsigned char* prev = nullptr;
    for (int y = 0; y < h; y++) {
        unsigned char* f = raw + (rb + 1) * y;
        unsigned char* cur = dst ? dst + rb * y : f + 1;
        unfilter_row<BPP>(f[0], f + 1, cur, prev, rb);
        prev = cur;
    }
}

// ---------------------------------------------------------------------------------------------
// Encoding

static void put32(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 24); p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8); p[3] = (unsigned char)v;
}

size_t PNG_ENCODED_BOUND(int width, int height, int bytesPerPixel)
{
    if (width <= 0 || height <= 0) return 57 + compressBound(0);
    const uint64_t raw = (uint64_t)height * (1 + (uint64_t)width * bytesPerPixel);
    return 57 + (size_t)compressBound((uLong)raw);
}

// Builds the whole PNG file image in out (capacity PNG_ENCODED_BOUND) and returns its length,
// 0 on failure. ctype 0 grey, 2 RGB, 6 RGBA. A grey record feeds the colour types with equal
// red, green and blue (and alpha 255).
static size_t png_encode(const IMAGE_DATAS* image, int ctype, int filter, unsigned char* out)
{
    const int w = image->X, h = image->Y;
    if (!image->data || w <= 0 || h <= 0) return 0;
    const int bpp = ctype == 6 ? 4 : ctype == 2 ? 3 : 1;
    if (filter < 0 || filter > 3) filter = 0;
    const size_t rb = (size_t)w * bpp;
    const uint64_t rawSize = (uint64_t)h * (rb + 1);
    if (rawSize > 0xFFFFFFFFull) return 0;  // zlib's one-shot calls take 32-bit lengths
    unsigned char* raw = (unsigned char*)malloc(rawSize);
    unsigned char* rows = (unsigned char*)malloc(rb * 2);
    if (!raw || !rows) { free(raw); free(rows); return 0; }
    unsigned char *cur = rows, *prev = rows + rb;
    const int srcBpp = image->Grey ? 1 : 4;
    for (int y = 0; y < h; y++) {
        const unsigned char* s = image->data + (size_t)y * w * srcBpp;
        if (bpp == 1) {
            if (srcBpp == 1) memcpy(cur, s, rb);
            else for (int x = 0; x < w; x++) cur[x] = s[4 * x];
        } else if (srcBpp == 1) {
            for (int x = 0; x < w; x++) {
                memset(cur + (size_t)x * bpp, s[x], 3);
                if (bpp == 4) cur[(size_t)x * 4 + 3] = 255;
            }
        } else if (bpp == 4) {
            memcpy(cur, s, rb);
        } else {
            for (int x = 0; x < w; x++) { cur[3 * x] = s[4 * x]; cur[3 * x + 1] = s[4 * x + 1]; cur[3 * x + 2] = s[4 * x + 2]; }
        }
        unsigned char* d = raw + (rb + 1) * y;
        *d++ = (unsigned char)filter;
        switch (filter) {
        case 0: memcpy(d, cur, rb); break;
        case 1:
            memcpy(d, cur, bpp);
            for (size_t i = bpp; i < rb; i++) d[i] = (unsigned char)(cur[i] - cur[i - bpp]);
            break;
        case 2:
            if (y == 0) memcpy(d, cur, rb);
            else for (size_t i = 0; i < rb; i++) d[i] = (unsigned char)(cur[i] - prev[i]);
            break;
        default:
            for (size_t i = 0; i < rb; i++) {
                const unsigned left = i >= (size_t)bpp ? cur[i - bpp] : 0, up = y ? prev[i] : 0;
                d[i] = (unsigned char)(cur[i] - ((left + up) >> 1));
            }
        }
        unsigned char* t = cur; cur = prev; prev = t;
    }
    free(rows);
    uLongf zlen = compressBound((uLong)rawSize);
    const int zr = compress2(out + 41, &zlen, raw, (uLong)rawSize, 2);
    free(raw);
    if (zr != Z_OK) return 0;
    static const unsigned char sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    memcpy(out, sig, 8);
    put32(out + 8, 13);
    memcpy(out + 12, "IHDR", 4);
    put32(out + 16, (uint32_t)w);
    put32(out + 20, (uint32_t)h);
    out[24] = 8; out[25] = (unsigned char)ctype; out[26] = 0; out[27] = 0; out[28] = 0;
    put32(out + 29, (uint32_t)crc("IHDR", out + 16, 13));
    put32(out + 33, (uint32_t)zlen);
    memcpy(out + 37, "IDAT", 4);
    unsigned char* e = out + 41 + zlen;
    put32(e, (uint32_t)crc("IDAT", out + 41, (int)zlen));
    put32(e + 4, 0);
    memcpy(e + 8, "IEND", 4);
    put32(e + 12, (uint32_t)crc("IEND", e, 0));
    return 57 + zlen;
}

static void png_compress(IMAGE_DATAS* image, int ctype, int filter, char* out, int* length)
{
    const size_t n = png_encode(image, ctype, filter, (unsigned char*)out);
    if (length) *length = (int)n;
}

void COMPRESS_PNG(IMAGE_DATAS* image, int filter, char* out, int* length) { png_compress(image, 2, filter, out, length); }
void COMPRESS_PNG_ALPHA(IMAGE_DATAS* image, int filter, char* out, int* length) { png_compress(image, 6, filter, out, length); }
void COMPRESS_PNG_GRAYSCALE(IMAGE_DATAS* image, int, char* out, int* length) { png_compress(image, 0, 0, out, length); }

static void png_write_file(const char* path, IMAGE_DATAS* image, int ctype, int filter)
{
    const int bpp = ctype == 6 ? 4 : ctype == 2 ? 3 : 1;
    unsigned char* buf = (unsigned char*)malloc(PNG_ENCODED_BOUND(image->X, image->Y, bpp));
    if (!buf) return;
    const size_t n = png_encode(image, ctype, filter, buf);
    if (n) {
        FILE* f = fopen(path, "wb");
        if (f) { fwrite(buf, 1, n, f); fclose(f); }
    }
    free(buf);
}

void SAVE_PNG(const char* path, IMAGE_DATAS* image, int filter)
{
    // A grey buffer holds one byte per pixel whatever the alpha flag says.
    if (image->Grey) png_write_file(path, image, 0, 0);
    else if (image->Alpha) png_write_file(path, image, 6, 0);
    else png_write_file(path, image, 2, filter);
}

void QUICKSAVE_PNG(const char* path, IMAGE_DATAS* image, int filter) { png_write_file(path, image, 2, filter); }

// ---------------------------------------------------------------------------------------------
// Decoding

static void set_substitute(IMAGE_DATAS* image, int side, unsigned char value, int alpha)
{
    const size_t n = (size_t)side * side * 4;
    image->data = (unsigned char*)malloc(n);
    if (image->data) memset(image->data, value, n);
    image->X = image->Y = image->data ? side : 0;
    image->Alpha = alpha;
    image->Grey = 0;
}

static unsigned char rgb_alpha(int mode, bool fileReader, unsigned r, unsigned g, unsigned b,
                               unsigned opacity)
{
    switch (mode) {
    case 0: return 255;
    case 1: return r + g + b <= 9 ? 0 : (unsigned char)opacity;
    case 2: {
        float L = (float)g * 0.0027450982f + (float)r * 0.00078431377f;
        L = L + (float)b * 0.00039215689f;
        if (L > 0.7f) return 255;
        if (!fileReader) return (unsigned char)(int)(L * 364.2857f);
        if (L >= PNG_valueofbeefsteack) return (unsigned char)(int)((L - PNG_valueofbeefsteack) * 510.0f);
        return 0;
    }
    case 3: return 128;
    case 4: return 70;
    case 5: return 150;
    case 6: return (unsigned char)opacity;
    case 7:
        if (fileReader) return (unsigned char)opacity;  // the magenta key is handled by the caller
        return 255;
    default: return 255;
    }
}

// The decoder shared by the file and memory readers, on a buffer of known length. Returns false
// when the data is damaged or of a kind the codec does not read; the record is then untouched.
static bool png_decode(const unsigned char* p, size_t n, IMAGE_DATAS* image, int mode, unsigned opacity,
                       bool fileReader)
{
    if (n < 33) return false;
    const uint32_t w = B00((const char*)p + 16), h = B00((const char*)p + 20);
    const int depth = p[24], ctype = p[25], interlace = p[28];
    if (fileReader && crc("IHDR", p + 16, 13) != B00((const char*)p + 29)) return false;
    // Only 8-bit, non-interlaced images: other layouts would be misread.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF || depth != 8 || interlace != 0) return false;
    int bpp;
    switch (ctype) {
    case 0: case 3: bpp = 1; break;
    case 2: bpp = 3; break;
    case 4: bpp = 2; break;
    case 6: bpp = 4; break;
    default: return false;
    }

    unsigned char palette[768];
    unsigned char trns[256];
    memset(palette, 0, sizeof palette);
    memset(trns, 255, sizeof trns);
    bool hasTrns = false;
    const unsigned char* idat = nullptr;
    size_t idatLen = 0;
    std::vector<std::pair<const unsigned char*, size_t>> parts;  // the IDAT chunks in order
    size_t off = 33;
    while (off + 8 <= n) {
        const uint32_t len = B00((const char*)p + off);
        const unsigned char* type = p + off + 4;
        if (len > n - off - 8) break;  // a chunk cut short ends the walk
        const unsigned char* d = p + off + 8;
        if (!memcmp(type, "PLTE", 4)) {
            memcpy(palette, d, len < 768 ? len : 768);
        } else if (!memcmp(type, "tRNS", 4) && ctype == 3) {
            memcpy(trns, d, len < 256 ? len : 256);
            hasTrns = true;
        } else if (!memcmp(type, "IDAT", 4)) {
            parts.emplace_back(d, len);
        } else if (!memcmp(type, "IEND", 4)) {
            // Only IEND ends the image: other chunk names end in D too (bKGD before IDAT).
            break;
        }
        off += 12 + (size_t)len;
    }
    // One zlib stream: used in place when it sits in one chunk, joined once when it is split.
    std::vector<unsigned char> joined;
    if (parts.size() == 1) {
        idat = parts[0].first;
        idatLen = parts[0].second;
    } else if (parts.size() > 1) {
        size_t total = 0;
        for (const auto& part : parts) total += part.second;
        joined.resize(total);
        for (const auto& part : parts) { memcpy(joined.data() + idatLen, part.first, part.second); idatLen += part.second; }
        idat = joined.data();
    }
    if (!idat || idatLen == 0) return false;

    const size_t rb = (size_t)w * bpp;
    const uint64_t rawSize = (uint64_t)h * (rb + 1);
    // Deflate expands at most about 1032 times: a larger claim cannot be filled by this data.
    if (rawSize > 0xFFFFFFFFull || rawSize > (uint64_t)idatLen * 1032 + 1024) return false;
    // Fresh pages cost a fault each, so the image is inflated inside its own output buffer
    // where it fits: RGBA and grey rows are rebuilt forward into place (each output row starts
    // before its filtered row), RGB is inflated at the buffer's end and widened forward (the
    // reading position always stays ahead of the writing one). Palette and grey-alpha images
    // use a separate buffer.
    const size_t px = (size_t)w * h;
    const size_t outSize = ctype == 0 ? px : px * 4;
    const bool inPlace = ctype == 0 || ctype == 6 || ctype == 2;
    const size_t room = ctype == 2 ? outSize : (ctype == 0 || ctype == 6) ? (size_t)rawSize : 0;
    unsigned char* out = (unsigned char*)malloc(inPlace ? room : outSize);
    unsigned char* raw = inPlace ? out + (room - (size_t)rawSize) : (unsigned char*)malloc((size_t)rawSize);
    if (!out || !raw) { free(out); if (!inPlace) free(raw); return false; }
    uLongf got = (uLongf)rawSize;
    const int zr = uncompress(raw, &got, idat, (uLong)idatLen);
    if ((zr != Z_OK && zr != Z_BUF_ERROR) || got != rawSize) { free(out); if (!inPlace) free(raw); return false; }

    int alphaFlag = 0, greyFlag = 0;
    switch (ctype) {
    case 0:
    case 6: {
        if (ctype == 0) unfilter_all<1>(raw, out, (int)w, (int)h);
        else unfilter_all<4>(raw, out, (int)w, (int)h);
        // drop the h bytes of room the filter-type bytes took
        unsigned char* shrunk = (unsigned char*)realloc(out, outSize);
        if (shrunk) out = shrunk;
        greyFlag = ctype == 0;
        alphaFlag = ctype == 6;
        break;
    }
    case 3:
        unfilter_all<1>(raw, nullptr, (int)w, (int)h);
        for (uint32_t y = 0; y < h; y++) {
            const unsigned char* s = raw + (rb + 1) * y + 1;
            if (fileReader && mode == 88) { memcpy(out + (size_t)y * w, s, w); continue; }
            unsigned char* o = out + (size_t)y * w * 4;
            for (uint32_t x = 0; x < w; x++, o += 4) {
                const unsigned char* c = palette + 3 * s[x];
                o[0] = c[0]; o[1] = c[1]; o[2] = c[2]; o[3] = trns[s[x]];
            }
        }
        alphaFlag = hasTrns && !(fileReader && mode == 88);
        break;
    case 4:
        unfilter_all<2>(raw, nullptr, (int)w, (int)h);
        for (uint32_t y = 0; y < h; y++) {
            const unsigned char* s = raw + (rb + 1) * y + 1;
            unsigned char* o = out + (size_t)y * w * 4;
            for (uint32_t x = 0; x < w; x++, o += 4, s += 2) { o[0] = o[1] = o[2] = s[0]; o[3] = s[1]; }
        }
        alphaFlag = 1;
        break;
    default: {  // 2: RGB, alpha made by the mode
        unfilter_all<3>(raw, nullptr, (int)w, (int)h);
        const bool key = fileReader && mode == 7;
        for (uint32_t y = 0; y < h; y++) {
            const unsigned char* s = raw + (rb + 1) * y + 1;
            unsigned char* o = out + (size_t)y * w * 4;
            if (mode == 0) {
                for (uint32_t x = 0; x < w; x++, o += 4, s += 3) {
                    const unsigned char r = s[0], g = s[1], b = s[2];
                    o[0] = r; o[1] = g; o[2] = b; o[3] = 255;
                }
                continue;
            }
            for (uint32_t x = 0; x < w; x++, o += 4, s += 3) {
                const unsigned char r = s[0], g = s[1], b = s[2];
                if (key && r >= 253 && g <= 2 && b >= 253) { o[0] = o[1] = o[2] = o[3] = 0; continue; }
                o[0] = r; o[1] = g; o[2] = b;
                o[3] = rgb_alpha(mode, fileReader, r, g, b, opacity);
            }
        }
    }
    }
    if (!inPlace) free(raw);
    image->data = out;
    image->X = (int32_t)w;
    image->Y = (int32_t)h;
    image->Alpha = alphaFlag;
    image->Grey = greyFlag;
    return true;
}

int READ_PNG(const char* path, IMAGE_DATAS* image, char mode)
{
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    unsigned char* buf = nullptr;
    size_t n = 0;
    if (size > 0 && fseek(f, 0, SEEK_SET) == 0 && (buf = (unsigned char*)malloc((size_t)size)))
        n = fread(buf, 1, (size_t)size, f);
    fclose(f);
    if (!buf || !png_decode(buf, n, image, (unsigned char)mode, (unsigned)PNG_Opacity.load() & 0xFF, true))
        set_substitute(image, 16, 0, 0);
    free(buf);
    return 0;
}

int _READ_PNG_FROM_MEM(const char* data, int length, IMAGE_DATAS* image, char mode, int alpha)
{
    const unsigned char* p = (const unsigned char*)data;
    if (!p || length < 33) { set_substitute(image, 16, 0, 0); return 0; }
    if (B00(data + 16) > 1048576 || B00(data + 20) > 1048576) { set_substitute(image, 8, 255, 1); return 0; }
    if (png_decode(p, (size_t)length, image, (unsigned char)mode, (unsigned)alpha & 0xFF, false)) return 1;
    set_substitute(image, 16, 0, 0);
    return 0;
}

void READ_PNG_FROM_MEM(const char* data, int length, IMAGE_DATAS* image, char mode)
{
    _READ_PNG_FROM_MEM(data, length, image, mode, PNG_Opacity.load());
}

// Length of a complete PNG image: its chunks up to and including IEND.
static int png_stream_length(const unsigned char* p)
{
    size_t off = 8;
    for (;;) {
        const uint32_t len = B00((const char*)p + off);
        const bool end = !memcmp(p + off + 4, "IEND", 4);
        if (len > 0x7FFFFFFF || off + 12 + (size_t)len > 0x7FFFFFFF) return (int)off;
        off += 12 + (size_t)len;
        if (end) return (int)off;
    }
}

void _READ_PNG_FROM_MEM(const char* data, IMAGE_DATAS* image, char mode, int alpha)
{
    if (!data) { set_substitute(image, 16, 0, 0); return; }
    const unsigned char* p = (const unsigned char*)data;
    if (B00(data + 16) > 1048576 || B00(data + 20) > 1048576) { set_substitute(image, 8, 255, 1); return; }
    _READ_PNG_FROM_MEM(data, png_stream_length(p), image, mode, alpha);
}

void READ_PNG_FROM_MEM(const char* data, IMAGE_DATAS* image, char mode)
{
    _READ_PNG_FROM_MEM(data, image, mode, PNG_Opacity.load());
}

int ALPHA_READ_PNG_FROM_MEM(const char* data, IMAGE_DATAS*, int) { return data[25] == 6 ? 1 : 0; }
