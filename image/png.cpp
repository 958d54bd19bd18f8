#include "image/png.h"

#include <zlib.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

std::atomic<int> PNG_Opacity{255};
float PNG_valueofbeefsteack = 0.2f;
unsigned long update_crc(unsigned long crc, const unsigned char* data, int length)
{
    // zlib's CRC-32 (the same polynomial, tables and folding of its own) inverts the running value
    // before and after: it is handed over and taken back inverted. No bytes: the value as it was
    // (zlib gives its initial value for a null buffer).
    if (length <= 0 || !data) return (uint32_t)crc;
    return (uint32_t)crc32((uint32_t)crc ^ 0xFFFFFFFFu, data, (uInt)length) ^ 0xFFFFFFFFu;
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

// Encodes in memory, then replaces the file whole (a failed write keeps the old file and says why).
static void png_write_file(const char* path, IMAGE_DATAS* image, int ctype, int filter)
{
    const int bpp = ctype == 6 ? 4 : ctype == 2 ? 3 : 1;
    unsigned char* buf = (unsigned char*)malloc(PNG_ENCODED_BOUND(image->X, image->Y, bpp));
    const size_t n = buf ? png_encode(image, ctype, filter, buf) : 0;
    if (n)
        IMAGE_WriteBytesAtomic(path, "PNG", buf, n);
    else
        IMAGE_Log(IMAGE_NOT_WRITTEN, "could not write '%s' (PNG): no image to encode (%d x %d)", path, image->X, image->Y);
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

// What the chunk walk finds in a PNG file image.
struct PngChunks
{
    uint32_t w = 0, h = 0;
    int depth = 0, ctype = 0, interlace = 0;
    unsigned char palette[768];
    int paletteCount = 0;
    unsigned char trns[256];  // alpha of each palette entry (255 past the tRNS data)
    bool hasTrns = false;
    uint16_t key[3] = {0, 0, 0};  // grey or RGB sample made transparent by tRNS
    bool hasKey = false;
    std::vector<std::pair<const unsigned char*, size_t>> idat;  // the image data chunks in order
};

static bool valid_depth(int ctype, int depth)
{
    switch (ctype) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: case 4: case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

static uint32_t chunk_crc(const unsigned char* type, size_t length)
{
    return (uint32_t)crc32(0, type, (uInt)(length + 4));  // type and data lie back to back
}

// Walks the chunks from the signature to IEND, checking each length and critical CRC, as libpng
// does: an ancillary chunk with a wrong CRC is dropped, a critical one fails the read.
static bool png_chunks(const unsigned char* p, size_t n, PngChunks& c)
{
    static const unsigned char sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (n < 8 || memcmp(p, sig, 8) != 0) return IMAGE_Refuse(IMAGE_DAMAGED, "no PNG signature");
    if (n < 33 || B00((const char*)p + 8) != 13 || memcmp(p + 12, "IHDR", 4) != 0)
        return IMAGE_Refuse(IMAGE_DAMAGED, "PNG without its IHDR chunk");
    if (chunk_crc(p + 12, 13) != B00((const char*)p + 29)) return IMAGE_Refuse(IMAGE_DAMAGED, "PNG IHDR chunk with a wrong CRC");
    c.w = B00((const char*)p + 16);
    c.h = B00((const char*)p + 20);
    c.depth = p[24];
    c.ctype = p[25];
    c.interlace = p[28];
    if (c.w == 0 || c.h == 0 || c.w > 0x7FFFFFFF || c.h > 0x7FFFFFFF)
        return IMAGE_Refuse(IMAGE_DAMAGED, "PNG of %u x %u pixels", (unsigned)c.w, (unsigned)c.h);
    if (!valid_depth(c.ctype, c.depth))
        return IMAGE_Refuse(IMAGE_DAMAGED, "PNG colour type %d with %d bits", c.ctype, c.depth);
    if (p[26] != 0 || p[27] != 0 || c.interlace > 1)
        return IMAGE_Refuse(IMAGE_DAMAGED, "PNG compression, filter or interlace method unknown (%d, %d, %d)", p[26], p[27], c.interlace);
    memset(c.palette, 0, sizeof c.palette);
    memset(c.trns, 255, sizeof c.trns);
    size_t off = 33;
    for (;;) {
        if (n - off < 12) return IMAGE_Refuse(IMAGE_DAMAGED, "PNG cut short: no IEND chunk");
        const uint32_t len = B00((const char*)p + off);
        const unsigned char* type = p + off + 4;
        if (len > 0x7FFFFFFF || len > n - off - 12) return IMAGE_Refuse(IMAGE_DAMAGED, "PNG chunk cut short");
        for (int k = 0; k < 4; k++)
            if (!((type[k] >= 'A' && type[k] <= 'Z') || (type[k] >= 'a' && type[k] <= 'z')))
                return IMAGE_Refuse(IMAGE_DAMAGED, "PNG chunk with an invalid name");
        const unsigned char* d = type + 4;
        const bool critical = !(type[0] & 0x20);
        const bool crcOk = chunk_crc(type, len) == B00((const char*)d + len);
        off += 12 + (size_t)len;
        if (!crcOk) {
            if (critical) return IMAGE_Refuse(IMAGE_DAMAGED, "PNG %.4s chunk with a wrong CRC", (const char*)type);
            continue;
        }
        if (!memcmp(type, "IDAT", 4)) {
            c.idat.emplace_back(d, len);
        } else if (!memcmp(type, "IEND", 4)) {
            break;
        } else if (!memcmp(type, "PLTE", 4)) {
            if (c.ctype == 3 && (len == 0 || len % 3 || len / 3 > (1u << c.depth)))
                return IMAGE_Refuse(IMAGE_DAMAGED, "PNG palette of %u bytes", (unsigned)len);
            if (len % 3 == 0 && len <= 768) {
                memcpy(c.palette, d, len);
                c.paletteCount = (int)(len / 3);
            }
        } else if (!memcmp(type, "tRNS", 4)) {
            // Malformed transparency is dropped, as libpng does.
            if (c.ctype == 3) {
                memcpy(c.trns, d, len < 256 ? len : 256);
                c.hasTrns = len > 0;
            } else if ((c.ctype == 0 && len == 2) || (c.ctype == 2 && len == 6)) {
                for (uint32_t k = 0; k < len / 2; k++) c.key[k] = (uint16_t)(d[2 * k] << 8 | d[2 * k + 1]);
                c.hasKey = true;
            }
        } else if (!memcmp(type, "IHDR", 4)) {
            return IMAGE_Refuse(IMAGE_DAMAGED, "PNG with a second IHDR chunk");
        } else if (critical) {
            return IMAGE_Refuse(IMAGE_UNSUPPORTED, "PNG critical chunk %.4s", (const char*)type);
        }
    }
    if (c.idat.empty()) return IMAGE_Refuse(IMAGE_DAMAGED, "PNG without image data");
    if (c.ctype == 3 && c.paletteCount == 0) return IMAGE_Refuse(IMAGE_DAMAGED, "palette PNG without its palette");
    return true;
}

// Inflates the image data chunks into exactly `outLen` bytes. The stream must end within the
// data (libpng refuses a cut one); compressed data past the image is inflated and dropped.
static bool png_inflate(const PngChunks& c, unsigned char* out, size_t outLen)
{
    z_stream s;
    memset(&s, 0, sizeof s);
    if (inflateInit(&s) != Z_OK) return IMAGE_Refuse(IMAGE_DAMAGED, "zlib could not start");
    s.next_out = out;
    s.avail_out = (uInt)outLen;
    unsigned char scratch[4096];
    bool draining = false, ok = false;
    size_t part = 0;
    for (;;) {
        if (s.avail_in == 0 && part < c.idat.size()) {
            s.next_in = (Bytef*)c.idat[part].first;
            s.avail_in = (uInt)c.idat[part].second;
            part++;
        }
        if (s.avail_out == 0) {  // the image is whole: what follows must only end the stream
            draining = true;
            s.next_out = scratch;
            s.avail_out = sizeof scratch;
        }
        const int r = inflate(&s, Z_NO_FLUSH);
        if (r == Z_STREAM_END) {
            ok = draining || s.avail_out == 0;
            if (!ok) IMAGE_Refuse(IMAGE_DAMAGED, "PNG image data ends before the last row");
            break;
        }
        if (r != Z_OK && r != Z_BUF_ERROR) {
            IMAGE_Refuse(IMAGE_DAMAGED, "PNG image data is corrupt (%s)", s.msg ? s.msg : "zlib error");
            break;
        }
        if (s.avail_in == 0 && part == c.idat.size() && (r == Z_BUF_ERROR || s.avail_out != 0)) {
            IMAGE_Refuse(IMAGE_DAMAGED, "PNG image data cut short");
            break;
        }
    }
    inflateEnd(&s);
    return ok;
}

// Byte steps of the row filters: 1 to 8 (sub-byte samples filter on whole bytes).
static void unfilter_row_any(unsigned bpp, unsigned type, const unsigned char* f, unsigned char* cur,
                             const unsigned char* prev, size_t n)
{
    switch (bpp) {
    case 1: unfilter_row<1>(type, f, cur, prev, n); break;
    case 2: unfilter_row<2>(type, f, cur, prev, n); break;
    case 3: unfilter_row<3>(type, f, cur, prev, n); break;
    case 4: unfilter_row<4>(type, f, cur, prev, n); break;
    case 6: unfilter_row<6>(type, f, cur, prev, n); break;
    default: unfilter_row<8>(type, f, cur, prev, n); break;
    }
}

static int png_channels(int ctype) { return ctype == 2 ? 3 : ctype == 4 ? 2 : ctype == 6 ? 4 : 1; }

// The passes of a layout: the whole image, or the seven of Adam7.
struct PngPass { uint32_t x0, y0, dx, dy, w, h; };

static int png_passes(const PngChunks& c, PngPass passes[7])
{
    if (!c.interlace) { passes[0] = {0, 0, 1, 1, c.w, c.h}; return 1; }
    static const uint32_t xs[7] = {0, 4, 0, 2, 0, 1, 0}, ys[7] = {0, 0, 4, 0, 2, 0, 1};
    static const uint32_t dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    for (int k = 0; k < 7; k++) {
        const uint32_t w = c.w > xs[k] ? (c.w - xs[k] + dx[k] - 1) / dx[k] : 0;
        const uint32_t h = c.h > ys[k] ? (c.h - ys[k] + dy[k] - 1) / dy[k] : 0;
        passes[k] = {xs[k], ys[k], dx[k], dy[k], w, h};
    }
    return 7;
}

static uint64_t png_row_bytes(const PngChunks& c, uint32_t w) { return ((uint64_t)w * png_channels(c.ctype) * c.depth + 7) / 8; }

// Any valid layout: bit depths 1 to 16, Adam7, transparency keys. The filtered rows of `raw` are
// rebuilt in place, then every sample is read and scaled to 8 bits (16-bit samples rounded, as
// libpng's scaling does; 1- to 4-bit grey replicated to the full range).
static bool png_decode_general(const PngChunks& c, unsigned char* raw, IMAGE_DATAS* image, int mode,
                               unsigned opacity, bool fileReader)
{
    const int ch = png_channels(c.ctype), depth = c.depth;
    const bool indices = c.ctype == 3 && fileReader && mode == 88;
    const bool grey = c.ctype == 0 && !c.hasKey;
    const size_t outBpp = grey || indices ? 1 : 4;
    const uint64_t outSize = (uint64_t)c.w * c.h * outBpp;
    if (outSize > 0xFFFFFFFFull) return IMAGE_Refuse(IMAGE_UNSUPPORTED, "PNG of %u x %u pixels is too large", (unsigned)c.w, (unsigned)c.h);
    unsigned char* out = (unsigned char*)malloc((size_t)outSize);
    if (!out) return IMAGE_Refuse(IMAGE_UNSUPPORTED, "no memory for a PNG of %u x %u pixels", (unsigned)c.w, (unsigned)c.h);
    const unsigned bpp = (unsigned)(ch * depth + 7) / 8;
    const unsigned maxSample = (1u << depth) - 1;
    const bool keyed = c.hasKey && !indices;
    const bool key = fileReader && mode == 7;
    PngPass passes[7];
    const int np = png_passes(c, passes);
    const bool fast = depth >= 8 && !keyed;
    std::vector<unsigned char> line(fast && depth == 16 ? (size_t)c.w * ch : 0);
    unsigned char* f = raw;
    for (int k = 0; k < np; k++) {
        const PngPass& ps = passes[k];
        if (!ps.w || !ps.h) continue;
        const size_t rb = (size_t)png_row_bytes(c, ps.w);
        const unsigned char* prev = nullptr;
        for (uint32_t j = 0; j < ps.h; j++, f += rb + 1) {
            unsigned char* row = f + 1;
            unfilter_row_any(bpp, f[0], row, row, prev, rb);
            prev = row;
            auto sample = [&](size_t i) -> unsigned {
                if (depth == 8) return row[i];
                if (depth == 16) return (unsigned)row[2 * i] << 8 | row[2 * i + 1];
                const size_t bit = i * depth;
                return (row[bit / 8] >> (8 - depth - bit % 8)) & maxSample;
            };
            auto scale = [&](unsigned v) -> unsigned char {
                if (depth == 16) return (unsigned char)((v * 255u + 32895u) >> 16);
                if (depth == 8) return (unsigned char)v;
                return (unsigned char)(v * (255 / maxSample));
            };
            const size_t y = ps.y0 + (size_t)j * ps.dy;
            if (fast) {
                // Whole-byte samples without a key: one 8-bit sample per byte, then pixels
                // spread by the pass's step.
                const unsigned char* v = row;
                if (depth == 16) {
                    for (size_t i = 0; i < (size_t)ps.w * ch; i++) line[i] = (unsigned char)((((unsigned)row[2 * i] << 8 | row[2 * i + 1]) * 255u + 32895u) >> 16);
                    v = line.data();
                }
                const size_t step = ps.dx;
                if (grey || indices) {
                    unsigned char* o = out + y * c.w + ps.x0;
                    if (indices)
                        for (uint32_t i = 0; i < ps.w; i++)
                            if (v[i] >= c.paletteCount) { free(out); return IMAGE_Refuse(IMAGE_DAMAGED, "PNG palette index %u past the %d palette entries", v[i], c.paletteCount); }
                    for (uint32_t i = 0; i < ps.w; i++, o += step) *o = v[i];
                    continue;
                }
                unsigned char* o = out + 4 * (y * c.w + ps.x0);
                const size_t ostep = 4 * step;
                switch (c.ctype) {
                case 6:
                    for (uint32_t i = 0; i < ps.w; i++, o += ostep, v += 4) memcpy(o, v, 4);
                    break;
                case 4:
                    for (uint32_t i = 0; i < ps.w; i++, o += ostep, v += 2) { o[0] = o[1] = o[2] = v[0]; o[3] = v[1]; }
                    break;
                case 3:
                    for (uint32_t i = 0; i < ps.w; i++, o += ostep) {
                        const unsigned idx = v[i];
                        if ((int)idx >= c.paletteCount) { free(out); return IMAGE_Refuse(IMAGE_DAMAGED, "PNG palette index %u past the %d palette entries", idx, c.paletteCount); }
                        o[0] = c.palette[3 * idx]; o[1] = c.palette[3 * idx + 1]; o[2] = c.palette[3 * idx + 2]; o[3] = c.trns[idx];
                    }
                    break;
                default:  // 2
                    for (uint32_t i = 0; i < ps.w; i++, o += ostep, v += 3) {
                        o[0] = v[0]; o[1] = v[1]; o[2] = v[2];
                        if (mode == 0) o[3] = 255;
                        else if (key && o[0] >= 253 && o[1] <= 2 && o[2] >= 253) o[0] = o[1] = o[2] = o[3] = 0;
                        else o[3] = rgb_alpha(mode, fileReader, o[0], o[1], o[2], opacity);
                    }
                }
                continue;
            }
            for (uint32_t i = 0; i < ps.w; i++) {
                const size_t at = y * c.w + ps.x0 + (size_t)i * ps.dx;
                const size_t s0 = (size_t)i * ch;
                if (c.ctype == 3) {
                    const unsigned idx = sample(s0);
                    if ((int)idx >= c.paletteCount) {
                        free(out);
                        return IMAGE_Refuse(IMAGE_DAMAGED, "PNG palette index %u past the %d palette entries", idx, c.paletteCount);
                    }
                    if (indices) { out[at] = (unsigned char)idx; continue; }
                    unsigned char* o = out + 4 * at;
                    o[0] = c.palette[3 * idx]; o[1] = c.palette[3 * idx + 1]; o[2] = c.palette[3 * idx + 2]; o[3] = c.trns[idx];
                    continue;
                }
                if (grey) { out[at] = scale(sample(s0)); continue; }
                unsigned char* o = out + 4 * at;
                if (c.ctype == 0 || c.ctype == 4) {
                    const unsigned v = sample(s0);
                    o[0] = o[1] = o[2] = scale(v);
                    o[3] = c.ctype == 4 ? scale(sample(s0 + 1)) : (v == c.key[0] ? 0 : 255);
                    continue;
                }
                const unsigned r = sample(s0), g = sample(s0 + 1), b = sample(s0 + 2);
                o[0] = scale(r); o[1] = scale(g); o[2] = scale(b);
                if (c.ctype == 6) o[3] = scale(sample(s0 + 3));
                else if (keyed) o[3] = r == c.key[0] && g == c.key[1] && b == c.key[2] ? 0 : 255;
                else if (key && o[0] >= 253 && o[1] <= 2 && o[2] >= 253) o[0] = o[1] = o[2] = o[3] = 0;
                else o[3] = rgb_alpha(mode, fileReader, o[0], o[1], o[2], opacity);
            }
        }
    }
    image->data = out;
    image->X = (int32_t)c.w;
    image->Y = (int32_t)c.h;
    image->Grey = grey;
    image->Alpha = c.ctype == 4 || c.ctype == 6 || keyed || (c.ctype == 3 && c.hasTrns && !indices);
    return true;
}

// The decoder shared by the file and memory readers, on a buffer of known length. Returns false
// when the data is damaged or of a kind the codec does not read (the reason is reported); the
// record is then untouched.
// The pages of a large fresh buffer made present in one call: touched one by one by the inflater,
// each costs a fault of its own, which on virtual machines is most of a decode's time.
static void PopulatePages(void* p, size_t n)
{
#ifdef __linux__
    constexpr size_t LARGE = 256 * 1024;
    if (!p || n < LARGE) return;
    const uintptr_t page = 4096, begin = ((uintptr_t)p + page - 1) & ~(page - 1), end = ((uintptr_t)p + n) & ~(page - 1);
    if (end > begin) madvise((void*)begin, end - begin, 23 /* MADV_POPULATE_WRITE */);
#else
    (void)p;
    (void)n;
#endif
}

// The room the in-place decoding of an 8-bit non-interlaced image of this colour type builds it in;
// 0 for the types decoded through a separate buffer.
static size_t png_room(uint32_t w, uint32_t h, int ctype)
{
    switch (ctype) {
    case 0: return (size_t)h * ((size_t)w + 1);
    case 6: return (size_t)h * ((size_t)w * 4 + 1);
    case 2: return (size_t)w * h * 4;
    default: return 0;
    }
}

size_t PNG_DecodeRoom(const unsigned char* data, int length)
{
    if (!data || length < 33 || memcmp(data + 12, "IHDR", 4) != 0) return 0;
    const uint32_t w = B00((const char*)data + 16), h = B00((const char*)data + 20);
    if (w < 1 || h < 1 || w > 1048576 || h > 1048576 || data[24] != 8 || data[28] != 0) return 0;
    return png_room(w, h, data[25]);
}

// given: a buffer of givenSize bytes from the caller that the decoding owns from here on: it
// holds the image when it is room enough for the in-place decoding, and is freed otherwise.
static bool png_decode(const unsigned char* p, size_t n, IMAGE_DATAS* image, int mode, unsigned opacity,
                       bool fileReader, unsigned char* given = nullptr, size_t givenSize = 0)
{
    PngChunks c;
    if (!png_chunks(p, n, c)) { free(given); return false; }
    const uint32_t w = c.w, h = c.h;
    const int ctype = c.ctype;
    size_t idatLen = 0;
    for (const auto& part : c.idat) idatLen += part.second;

    PngPass passes[7];
    const int np = png_passes(c, passes);
    uint64_t rawSize = 0;
    for (int k = 0; k < np; k++)
        if (passes[k].w && passes[k].h) rawSize += (uint64_t)passes[k].h * (png_row_bytes(c, passes[k].w) + 1);
    const bool inPlace = (ctype == 0 || ctype == 6 || ctype == 2) && c.depth == 8 && !c.interlace && !c.hasKey;
    const size_t room = inPlace ? png_room(w, h, ctype) : 0;
    if (given && (!inPlace || givenSize < room)) {
        free(given);
        given = nullptr;
    }
    // Deflate expands at most about 1032 times: a larger claim cannot be filled by this data.
    if (rawSize > 0xFFFFFFFFull) { free(given); return IMAGE_Refuse(IMAGE_UNSUPPORTED, "PNG of %u x %u pixels is too large", (unsigned)w, (unsigned)h); }
    if (rawSize > (uint64_t)idatLen * 1032 + 1024) { free(given); return IMAGE_Refuse(IMAGE_DAMAGED, "PNG image data too short for its size"); }

    if (c.depth != 8 || c.interlace || c.hasKey) {
        unsigned char* raw = (unsigned char*)malloc((size_t)rawSize);
        if (!raw) return IMAGE_Refuse(IMAGE_UNSUPPORTED, "no memory for a PNG of %u x %u pixels", (unsigned)w, (unsigned)h);
        const bool ok = png_inflate(c, raw, (size_t)rawSize) && png_decode_general(c, raw, image, mode, opacity, fileReader);
        free(raw);
        return ok;
    }

    const int bpp = png_channels(ctype);
    const size_t rb = (size_t)w * bpp;
    // Fresh pages cost a fault each, so the image is inflated inside its own output buffer
    // where it fits: RGBA and grey rows are rebuilt forward into place (each output row starts
    // before its filtered row), RGB is inflated at the buffer's end and widened forward (the
    // reading position always stays ahead of the writing one). Palette and grey-alpha images
    // use a separate buffer.
    const size_t px = (size_t)w * h;
    const bool indices = ctype == 3 && fileReader && mode == 88;
    const size_t outSize = ctype == 0 || indices ? px : px * 4;
    unsigned char* out = given ? given : (unsigned char*)malloc(inPlace ? room : outSize);
    PopulatePages(out, inPlace ? room : outSize);
    unsigned char* raw = inPlace ? out + (room - (size_t)rawSize) : (unsigned char*)malloc((size_t)rawSize);
    if (!out || !raw) {
        free(out);
        if (!inPlace) free(raw);
        return IMAGE_Refuse(IMAGE_UNSUPPORTED, "no memory for a PNG of %u x %u pixels", (unsigned)w, (unsigned)h);
    }
    if (!png_inflate(c, raw, (size_t)rawSize)) { free(out); if (!inPlace) free(raw); return false; }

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
            unsigned char top = 0;
            for (uint32_t x = 0; x < w; x++) top = s[x] > top ? s[x] : top;
            if (top >= c.paletteCount) {
                free(out);
                free(raw);
                return IMAGE_Refuse(IMAGE_DAMAGED, "PNG palette index %u past the %d palette entries", top, c.paletteCount);
            }
            if (indices) { memcpy(out + (size_t)y * w, s, w); continue; }
            unsigned char* o = out + (size_t)y * w * 4;
            for (uint32_t x = 0; x < w; x++, o += 4) {
                const unsigned char* e = c.palette + 3 * s[x];
                o[0] = e[0]; o[1] = e[1]; o[2] = e[2]; o[3] = c.trns[s[x]];
            }
        }
        alphaFlag = c.hasTrns && !indices;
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
    // A folder opens too, and tells a size of 2^63 - 1: anything past the 32-bit lengths is refused.
    if (size > 0 && size <= INT32_MAX && fseek(f, 0, SEEK_SET) == 0 && (buf = (unsigned char*)malloc((size_t)size)))
        n = fread(buf, 1, (size_t)size, f);
    fclose(f);
    if (!buf) IMAGE_Refuse(IMAGE_DAMAGED, "empty or unreadable file");
    if (!buf || !png_decode(buf, n, image, (unsigned char)mode, (unsigned)PNG_Opacity.load() & 0xFF, true))
        set_substitute(image, 16, 0, 0);
    free(buf);
    return 0;
}

int _READ_PNG_FROM_MEM(const char* data, int length, IMAGE_DATAS* image, char mode, int alpha)
{
    return _READ_PNG_FROM_MEM(data, length, image, mode, alpha, nullptr, 0);
}

int _READ_PNG_FROM_MEM(const char* data, int length, IMAGE_DATAS* image, char mode, int alpha,
                       unsigned char* room, size_t roomSize)
{
    const unsigned char* p = (const unsigned char*)data;
    if (!p || length < 33) {
        free(room);
        IMAGE_Refuse(IMAGE_DAMAGED, "PNG shorter than its header");
        set_substitute(image, 16, 0, 0);
        return 0;
    }
    if (B00(data + 16) > 1048576 || B00(data + 20) > 1048576) {
        free(room);
        // The sizes are read before anything else: bytes that are no PNG at all mostly land here,
        // and are named so rather than as a PNG too large.
        static const unsigned char sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
        if (memcmp(p, sig, 8) != 0) IMAGE_Refuse(IMAGE_DAMAGED, "no PNG signature");
        else IMAGE_Refuse(IMAGE_UNSUPPORTED, "PNG wider or taller than 1,048,576 pixels");
        set_substitute(image, 8, 255, 1);
        return 0;
    }
    if (png_decode(p, (size_t)length, image, (unsigned char)mode, (unsigned)alpha & 0xFF, false, room, roomSize)) return 1;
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
