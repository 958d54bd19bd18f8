#include "gui/font2d.h"

#include "script/keywordreader.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <emmintrin.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>

int readbit(const unsigned char* bytes, int bit, int offset) { return (bytes[offset + bit / 8] >> (bit % 8)) & 1; }

void Font2DRowText(char* text, bool simple) {
    int n = 0;
    for (int c = 33; c <= 255; c++) {
        text[n++] = (char)(simple && c == '"' ? '\'' : c);
        text[n++] = ' ';
        text[n++] = ' ';
    }
    text[n] = 0;
}

CFont2DGenerator::~CFont2DGenerator() {
    clean();
    if (library) FT_Done_FreeType(library);
}

void CFont2DGenerator::init() {
    if (failed || library) return;
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        failed = 1;
    }
}

bool CFont2DGenerator::afterOpen(int status, const char* what) {
    if (status != 0) {
        face = nullptr;
        std::snprintf(error, sizeof error, "FreeType cannot open %s", what);
        return false;
    }
    if (size < 1 || size > FONT2D_MAX_SIZE) {
        std::snprintf(error, sizeof error, "size %d is outside 1 to %d", size, FONT2D_MAX_SIZE);
        clean();
        return false;
    }
    // Twice the size in points at FreeType's 72 dpi: the face renders at twice the pixel size.
    if (FT_Set_Char_Size(face, (FT_F26Dot6)size * 128, 0, 0, 0) != 0) {
        std::snprintf(error, sizeof error, "%s has no size %d", what, size);
        clean();
        return false;
    }
    yScale = face->size->metrics.y_scale;
    ascent = (int32_t)((FT_MulFix(face->bbox.yMax, face->size->metrics.y_scale) + 63) >> 6);
    descent = (int32_t)((FT_MulFix(face->bbox.yMin, face->size->metrics.y_scale) + 63) >> 6);
    const int b = bold < 0 ? 0 : std::min(bold, FONT2D_MAX_BOLD);
    extraAdvance = (int32_t)((float)face->size->metrics.y_ppem * 0.64f * (float)b);
    error[0] = 0;
    return true;
}

bool CFont2DGenerator::load(const char* path) {
    clean();
    if (!library) {
        std::snprintf(error, sizeof error, "FreeType is not initialised");
        return false;
    }
    return afterOpen(path ? FT_New_Face(library, path, 0, &face) : 1, path ? path : "(no path)");
}

bool CFont2DGenerator::memload(const unsigned char* data, int length) {
    clean();
    if (!library) {
        std::snprintf(error, sizeof error, "FreeType is not initialised");
        return false;
    }
    return afterOpen(data && length > 0 ? FT_New_Memory_Face(library, data, length, 0, &face) : 1, "the font data");
}

void CFont2DGenerator::clean() {
    if (face) FT_Done_Face(face);
    face = nullptr;
}

void CFont2DGenerator::setParams(unsigned code, unsigned value) {
    const int32_t rgb[3] = {(int32_t)(value & 255), (int32_t)((value >> 8) & 255), (int32_t)((value >> 16) & 255)};
    auto colour = [&](int32_t* c) { std::memcpy(c, rgb, sizeof rgb); };
    switch (code) {
        case 1: colour(textTop); colour(textBottom); break;
        case 2: size = (int32_t)value; break;
        case 3: colour(textTop); break;
        case 4: colour(textBottom); break;
        case 5: outlinePasses = (int32_t)value; break;
        case 6:
            shadowX = (int32_t)(value & 0xffff);
            shadowY = (int32_t)(value >> 16);
            shadow = 1;
            break;
        case 8: colour(outlineTop); colour(outlineBottom); break;
        case 9: colour(outlineTop); break;
        case 10: colour(outlineBottom); break;
        case 11: bold = (int32_t)value; break;
        case 12:
            textureWidth = (int32_t)(value & 0xffff);
            textureHeight = (int32_t)(value >> 16);
            break;
        case 13: shadowOpacity = (int32_t)value; break;
        default: break;
    }
}

bool CFont2DGenerator::bounded() {
    if (!face) {
        std::snprintf(error, sizeof error, "no font is loaded");
        return false;
    }
    if (outlinePasses < 0 || outlinePasses > FONT2D_MAX_OUTLINE) {
        std::snprintf(error, sizeof error, "outline passes %d are outside 0 to %d", outlinePasses, FONT2D_MAX_OUTLINE);
        return false;
    }
    if (bold < 0 || bold > FONT2D_MAX_BOLD) {
        std::snprintf(error, sizeof error, "bold factor %d is outside 0 to %d", bold, FONT2D_MAX_BOLD);
        return false;
    }
    if (shadow && (shadowX > FONT2D_MAX_SHADOW || shadowY > FONT2D_MAX_SHADOW)) {
        std::snprintf(error, sizeof error, "shadow offsets %d, %d exceed %d", shadowX, shadowY, FONT2D_MAX_SHADOW);
        return false;
    }
    return true;
}

namespace {

// Each pixel of a row becomes min(itself + its left neighbour, 255), `times` over (the first
// pixel has none and keeps its value). The row is taken 32 pixels at a time through all the
// passes in two vector registers: pass t of a span reads, left of its first pixel, the last pixel
// of the span before as that span was before its own pass t (carry[t]). A span of zeros whose
// carries are all zero stays zero and leaves zero carries, so it is skipped (most of a row is
// empty), as is a span of 255s.
void smear(unsigned char* row, int width, int times) {
    if (width < 2 || times < 1) return;
    std::vector<unsigned char> carry((size_t)times, 0);
    bool carrying = false;
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8((char)255);
    auto span = [&](unsigned char* p) {
        __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        if (!carrying && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v0, v1), zero)) == 0xffff) return;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v0, v1), full)) == 0xffff) {
            // Saturated: it stays so through every pass, its last pixel 255 before each.
            std::fill(carry.begin(), carry.end(), (unsigned char)255);
            carrying = true;
            return;
        }
        int any = 0;
        for (int t = 0; t < times; t++) {
            const int last = _mm_extract_epi16(v1, 7) >> 8;
            const __m128i left0 = _mm_or_si128(_mm_slli_si128(v0, 1), _mm_cvtsi32_si128(carry[(size_t)t]));
            const __m128i left1 = _mm_or_si128(_mm_slli_si128(v1, 1), _mm_srli_si128(v0, 15));
            carry[(size_t)t] = (unsigned char)last;
            any |= last;
            v0 = _mm_adds_epu8(v0, left0);
            v1 = _mm_adds_epu8(v1, left1);
        }
        carrying = any != 0;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), v1);
    };
    int x = 0;
    for (; x + 32 <= width; x += 32) span(row + x);
    if (x < width) {
        // The last pixels through a zero-padded span: padding right of them changes nothing left.
        unsigned char tail[32] = {};
        std::memcpy(tail, row + x, (size_t)(width - x));
        span(tail);
        std::memcpy(row + x, tail, (size_t)(width - x));
    }
}

// A loaded glyph's metrics in 1/64 pixel.
struct Metrics {
    FT_Pos w, h, bx, by, a;
};

Metrics metrics(FT_Face face) {
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    return {m.width, m.height, m.horiBearingX, m.horiBearingY, m.horiAdvance};
}

// A character as the row draws it, loaded and rendered once however often the text holds it (a
// row text is two thirds blanks): its metrics (zero when FreeType cannot load it) and, when it
// renders, its coverage, one byte a pixel.
struct Drawn {
    bool known = false, rendered = false;
    Metrics m = {0, 0, 0, 0, 0};
    unsigned width = 0, rows = 0;
    std::vector<unsigned char> pixels;
};

const Drawn& drawn(FT_Face face, Drawn* cache, unsigned char c) {
    Drawn& d = cache[c];
    if (d.known) return d;
    d.known = true;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT) != 0) return d;
    d.m = metrics(face);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return d;
    const FT_Bitmap& bm = face->glyph->bitmap;
    const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    d.rendered = true;
    d.width = bm.width;
    d.rows = bm.rows;
    d.pixels.resize((size_t)bm.width * bm.rows);
    for (unsigned r = 0; r < bm.rows; r++) {
        const unsigned char* src = bm.buffer + (size_t)r * pitch;
        unsigned char* row = d.pixels.data() + (size_t)r * bm.width;
        if (bm.pixel_mode != FT_PIXEL_MODE_MONO) {
            if (bm.width) std::memcpy(row, src, bm.width);
        } else {
            for (unsigned x = 0; x < bm.width; x++) row[x] = readbit(src, (int)((x & ~7u) + 7 - (x & 7)), 0) ? 255 : 0;
        }
    }
    return d;
}

}  // namespace

bool CFont2DGenerator::draw(const char* text, bool deferSpread) {
    if (!bounded() || !text) return false;
    const int64_t extra = bold != 0 ? extraAdvance : 0;
    // Measure pass. Pen positions in 1/64 pixel; divisions truncate toward zero.
    int64_t pen = 1280;
    int64_t leastX = 2024, leastBottom = 2024, greatestRight = -2024, greatestTop = -2024;
    auto advance = [&](const Metrics& m, int64_t wp, unsigned char c) {
        const int64_t step = m.w == 0 ? m.a + 384 : 128 * wp + 128 + m.a;
        pen += step / 3 + 320 + (c == ' ' ? 640 : 0) + extra;
    };
    std::vector<std::pair<int64_t, int64_t>> placed;  // each glyph's pen and pixel width
    std::vector<Drawn> cache(256);
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        const Metrics& m = drawn(face, cache.data(), *p).m;
        const int64_t bottom = (m.by >> 6) - ((m.h + 63) >> 6), wp = (m.w + 63) >> 6, left = (m.bx >> 6) + pen / 64;
        leastX = std::min(leastX, left);
        leastBottom = std::min(leastBottom, bottom);
        greatestRight = std::max(greatestRight, left + wp);
        greatestTop = std::max(greatestTop, (int64_t)ascent);
        placed.push_back({pen, wp});
        advance(m, wp, *p);
    }
    int64_t W = std::max(pen / 64, greatestRight) - leastX + 2, H = greatestTop - leastBottom + 1;
    // The draw pass places glyphs without their bearing (and bold strokes spread right): a text
    // that ends with a glyph reaches past that width, and is given the columns it needs (a row
    // ends with blanks and keeps its own width).
    const int64_t spread = bold != 0 && extraAdvance >= 64 ? extraAdvance / 64 : 0;
    for (const auto& g : placed) W = std::max(W, leastX + 1 + (g.first - 64 * leastX) / 64 + g.second + spread + 2);
    if (shadow) {
        W += shadowX;
        H += shadowY;
    }
    W += W & 1;
    H += H & 1;
    if (W < 2 || H < 2 || W * H > FONT2D_MAX_PIXELS) {
        std::snprintf(error, sizeof error, "the row would be %lld x %lld pixels (at most %lld pixels)", (long long)W,
                      (long long)H, (long long)FONT2D_MAX_PIXELS);
        return false;
    }
    coverage.assign((size_t)(W * H), 0);
    unsigned char* image = coverage.data();

    // Draw pass: each glyph's coverage at its pen position (its bearing x does not move it).
    pen = 1280 - 64 * leastX;
    const int quoteRow = size / 10;
    const bool quoteSmear = bold == 0 && extraAdvance >= 64 && extraAdvance > 64 * outlinePasses;
    std::vector<unsigned char> quote;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        const Drawn& d = cache[*p];
        const Metrics& m = d.m;
        if (d.rendered) {
            const int64_t top = ascent - (m.by >> 6), left = leastX + 1 + pen / 64;
            // The columns of the glyph that fall inside the picture.
            const int64_t from = std::max<int64_t>(0, -left), to = std::min<int64_t>(d.width, W - left);
            for (unsigned r = 0; r < d.rows; r++) {
                const unsigned char* row = d.pixels.data() + (size_t)r * d.width;
                if (*p == '"' && quoteSmear && (int)r == quoteRow) {
                    quote.assign(row, row + d.width);
                    smear(quote.data(), (int)d.width, (int)(extraAdvance / 64));
                    row = quote.data();
                }
                const int64_t y = top + r;
                if (y < 0 || y >= H || from >= to) continue;
                std::memcpy(image + y * W + left + from, row + from, (size_t)(to - from));
            }
        }
        advance(m, (m.w + 63) >> 6, *p);
    }
    const int spreadPasses = bold != 0 && extraAdvance >= 64 ? (int)(extraAdvance / 64) : 0;
    pendingSpread = deferSpread ? spreadPasses : 0;
    if (!deferSpread)
        for (int64_t y = 0; y < H; y++) smear(image + y * W, (int)W, spreadPasses);
    bitmapWidth = (int32_t)W;
    bitmapHeight = (int32_t)H;
    return true;
}

unsigned char* CFont2DGenerator::string(const char* text) {
    if (!draw(text, false)) return nullptr;
    unsigned char* copy = (unsigned char*)std::malloc(coverage.size());
    if (copy)
        std::memcpy(copy, coverage.data(), coverage.size());
    else
        std::snprintf(error, sizeof error, "no memory for a row of %d x %d pixels", bitmapWidth, bitmapHeight);
    return copy;
}

namespace {

// The outline of a mask grown by one pixel into out (same size): 255 stays, a pixel next to any
// set pixel becomes 128, the border and the rest 0.
void outlineInto(const unsigned char* picture, unsigned char* out, int width, int height) {
    std::memset(out, 0, (size_t)width * height);
    for (int y = 1; y < height - 1; y++)
        for (int x = 1; x < width - 1; x++) {
            const unsigned char* s = picture + (size_t)y * width + x;
            unsigned char v = 0;
            if (*s == 255)
                v = 255;
            else if (s[-1] || s[1] || s[-width] || s[width])
                v = 128;
            out[(size_t)y * width + x] = v;
        }
}

// Coverage above 120 is the glyph (255), the rest nothing.
void threshold(unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; i++) p[i] = p[i] > 120 ? 255 : 0;
}

}  // namespace

unsigned char* CFont2DGenerator::makeOutline(unsigned char* picture, int width, int height) {
    unsigned char* out = (unsigned char*)std::malloc((size_t)width * height);
    if (out) outlineInto(picture, out, width, height);
    std::free(picture);
    return out;
}

void CFont2DGenerator::rowColour(int k, int height, int32_t* text, int32_t* outline) const {
    for (int c = 0; c < 3; c++) {
        text[c] = textTop[c] + (textBottom[c] - textTop[c]) * k / height;
        outline[c] = outlineTop[c] + (outlineBottom[c] - outlineTop[c]) * k / height;
    }
}

unsigned char* CFont2DGenerator::prepareMask(unsigned char* mask, int W, int H) {
    if (!mask || W < 1 || H < 1) {
        std::free(mask);
        return nullptr;
    }
    threshold(mask, (size_t)W * H);
    for (int i = 0; i < outlinePasses && mask; i++) mask = makeOutline(mask, W, H);
    if (!mask) std::snprintf(error, sizeof error, "no memory for a row of %d x %d pixels", W, H);
    return mask;
}

namespace {

uint32_t pack(int32_t r, int32_t g, int32_t b, int32_t a) {
    const unsigned char px[4] = {(unsigned char)r, (unsigned char)g, (unsigned char)b, (unsigned char)a};
    uint32_t v;
    std::memcpy(&v, px, 4);
    return v;
}

}  // namespace

// The packed colours of row k of the work picture.
CFont2DGenerator::Ink CFont2DGenerator::ink(int k, int height) const {
    int32_t text[3], outline[3];
    rowColour(k, height, text, outline);
    return {pack(text[0], text[1], text[2], 255), pack(outline[0], outline[1], outline[2], 255),
            pack(0, 0, 0, std::clamp(shadowOpacity, 0, 255))};
}

// The mask row of the shadow of row k (shadowY rows up; its pixels are read shadowX columns
// left), or null when row k has none.
const unsigned char* CFont2DGenerator::shadowRow(const unsigned char* mask, int W, int k) const {
    return shadow && k >= shadowY && shadowX < W ? mask + (size_t)(k - shadowY) * W : nullptr;
}

// A glyph pixel (255) takes the text colour or the texture, an outline pixel (128) the outline
// colour, both opaque; any other pixel under the shadow of a glyph or outline pixel takes the
// shadow, the rest stays transparent. Columns x0 to x1 of row k go to d[0] onwards as packed RGBA
// words, so the plain spans are selects the compiler vectorises.
void CFont2DGenerator::paintSpan(const unsigned char* mask, int W, int k, const Ink& c, int x0, int x1,
                                 uint32_t* __restrict d) const {
    const unsigned char* __restrict m = mask + (size_t)k * W;
    const unsigned char* __restrict sm = shadowRow(mask, W, k);
    const int from = sm ? std::clamp(shadowX, x0, x1) : x1;
    d -= x0;
    for (int x = x0; x < from; x++) d[x] = m[x] == 255 ? c.fill : m[x] == 128 ? c.edge : 0;
    for (int x = from; x < x1; x++) {
        const uint32_t under = sm[x - shadowX] ? c.shade : 0;
        d[x] = m[x] == 255 ? c.fill : m[x] == 128 ? c.edge : under;
    }
    if (texture && textureWidth > 0 && textureHeight > 0)
        for (int x = x0; x < x1; x++)
            if (m[x] == 255) {
                const unsigned char* t = texture + 4 * ((size_t)(k % textureHeight) * textureWidth + x % textureWidth);
                d[x] = pack(t[0], t[1], t[2], 255);
            }
}

void CFont2DGenerator::paintRow(const unsigned char* mask, int W, int H, int k, uint32_t* d) const {
    paintSpan(mask, W, k, ink(k, H), 0, W, d);
}

unsigned char* CFont2DGenerator::paint(unsigned char* mask, int W, int H) {
    mask = prepareMask(mask, W, H);
    if (!mask) return nullptr;
    unsigned char* work = (unsigned char*)std::malloc((size_t)W * H * 4);
    if (!work) std::snprintf(error, sizeof error, "no memory for a row of %d x %d pixels", W, H);
    for (int k = 0; work && k < H; k++) paintRow(mask, W, H, k, reinterpret_cast<uint32_t*>(work) + (size_t)k * W);
    std::free(mask);
    return work;
}

namespace {

// The mean of each channel of four packed RGBA pixels, rounded down: the channels are summed in
// pairs in 16-bit lanes of a word (at most 4 x 255 each), so no lane spills into the next.
uint32_t mean4(uint32_t p, uint32_t q, uint32_t r, uint32_t s) {
    constexpr uint32_t M = 0x00ff00ffu;
    const uint32_t even = (((p & M) + (q & M) + (r & M) + (s & M)) >> 2) & M;
    const uint32_t odd = ((((p >> 8) & M) + ((q >> 8) & M) + ((r >> 8) & M) + ((s >> 8) & M)) >> 2) & M;
    return even | odd << 8;
}

}  // namespace

namespace {

bool zero16(const unsigned char* p) {
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return (a | b) == 0;
}

// The colours of a pair of rows of the work picture, channel by channel, in every 16-bit lane.
struct PairInk {
    __m128i fill[2][4], edge[2][4], shade[4];
};

PairInk pairInk(const CFont2DGenerator::Ink& top, const CFont2DGenerator::Ink& bottom) {
    PairInk p;
    for (int c = 0; c < 4; c++) {
        const CFont2DGenerator::Ink* row[2] = {&top, &bottom};
        for (int r = 0; r < 2; r++) {
            p.fill[r][c] = _mm_set1_epi16((short)((row[r]->fill >> (8 * c)) & 255));
            p.edge[r][c] = _mm_set1_epi16((short)((row[r]->edge >> (8 * c)) & 255));
        }
        p.shade[c] = _mm_set1_epi16((short)((top.shade >> (8 * c)) & 255));
    }
    return p;
}

// Eight pixels of the halved row from sixteen columns of a pair of rows without a texture: each
// is the sum of its four work pixels' channels over 4, and a work pixel is the fill, the outline
// or the shadow colour of its row or nothing, so the sums are the counts of each kind in the
// 2 x 2 block times the colours. m: the two mask rows; s: their shadow sources, column for column.
void halveSpan(const unsigned char* const m[2], const unsigned char* const s[2], const PairInk& ink, uint32_t* d) {
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1), low = _mm_set1_epi16(0x00ff);
    const __m128i full = _mm_set1_epi8((char)255), half = _mm_set1_epi8((char)128);
    auto pairs = [&](__m128i ones) { return _mm_add_epi16(_mm_and_si128(ones, low), _mm_srli_epi16(ones, 8)); };
    __m128i sum[4] = {zero, zero, zero, zero};
    for (int r = 0; r < 2; r++) {
        const __m128i mv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m[r]));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s[r]));
        const __m128i isFill = _mm_cmpeq_epi8(mv, full), isEdge = _mm_cmpeq_epi8(mv, half);
        const __m128i isShade = _mm_andnot_si128(_mm_or_si128(_mm_or_si128(isFill, isEdge), _mm_cmpeq_epi8(sv, zero)), one);
        const __m128i nFill = pairs(_mm_and_si128(isFill, one)), nEdge = pairs(_mm_and_si128(isEdge, one));
        const __m128i nShade = pairs(isShade);
        for (int c = 0; c < 4; c++)
            sum[c] = _mm_add_epi16(sum[c], _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(nFill, ink.fill[r][c]),
                                                                       _mm_mullo_epi16(nEdge, ink.edge[r][c])),
                                                         _mm_mullo_epi16(nShade, ink.shade[c])));
    }
    const __m128i rg = _mm_packus_epi16(_mm_srli_epi16(sum[0], 2), _mm_srli_epi16(sum[1], 2));
    const __m128i ba = _mm_packus_epi16(_mm_srli_epi16(sum[2], 2), _mm_srli_epi16(sum[3], 2));
    const __m128i rgPairs = _mm_unpacklo_epi8(rg, _mm_srli_si128(rg, 8));
    const __m128i baPairs = _mm_unpacklo_epi8(ba, _mm_srli_si128(ba, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi16(rgPairs, baPairs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4), _mm_unpackhi_epi16(rgPairs, baPairs));
}

}  // namespace

// Each pair of rows of the work picture is painted and halved at once, so the double-size
// picture is never held whole. Sixteen columns of two rows with no glyph or outline pixel and
// none casting a shadow on them (most of a row) halve to transparent; without a texture the
// others are halved from counts of pixel kinds; a texture or the last columns of a row go through
// paintSpan.
unsigned char* CFont2DGenerator::colourRow() {
    const int W = bitmapWidth, H = bitmapHeight;
    // Threshold and outline passes, in the generator's two pictures; a spread left by the drawing
    // (no outline passes) and the threshold are made row by row below.
    const int spread = pendingSpread;
    pendingSpread = 0;
    const bool byRows = outlinePasses == 0;
    if (!byRows) threshold(coverage.data(), coverage.size());
    for (int i = 0; i < outlinePasses && !byRows; i++) {
        outline.resize(coverage.size());
        outlineInto(coverage.data(), outline.data(), W, H);
        coverage.swap(outline);
    }
    const unsigned char* mask = coverage.data();
    const int w = W / 2, h = H / 2;
    unsigned char* result = w > 0 && h > 0 ? (unsigned char*)std::malloc((size_t)w * h * 4) : nullptr;
    if (!result) {
        std::snprintf(error, sizeof error, "no row of %d x %d pixels", w, h);
        return nullptr;
    }
    const bool textured = texture && textureWidth > 0 && textureHeight > 0;
    static const unsigned char none[16] = {};
    // The shadow sources of columns x to x + 15 of a row whose shadow row is sr (null: none).
    auto sources = [&](const unsigned char* sr, int x, unsigned char* part) -> const unsigned char* {
        if (!sr || x + 16 <= shadowX) return none;
        if (x >= shadowX) return sr + (x - shadowX);
        for (int c = 0; c < 16; c++) part[c] = x + c >= shadowX ? sr[x + c - shadowX] : 0;
        return part;
    };
    uint32_t a[16], b[16];
    unsigned char part[2][16];
    for (int y = 0; y < h; y++) {
        const int k = 2 * y;
        // The rows of the shadow (shadowY up) were made ready with their own pair.
        for (int r = k; byRows && r < k + 2; r++) {
            smear(coverage.data() + (size_t)r * W, W, spread);
            threshold(coverage.data() + (size_t)r * W, (size_t)W);
        }
        const Ink top = ink(k, H), bottom = ink(k + 1, H);
        const PairInk colours = pairInk(top, bottom);
        const unsigned char* const m[2] = {mask + (size_t)k * W, mask + (size_t)(k + 1) * W};
        const unsigned char* const sr[2] = {shadowRow(mask, W, k), shadowRow(mask, W, k + 1)};
        uint32_t* __restrict d = reinterpret_cast<uint32_t*>(result) + (size_t)y * w;
        for (int x = 0; x < W; x += 16) {
            const int end = std::min(x + 16, W);
            if (end - x == 16 && !textured) {
                const unsigned char* const sx[2] = {sources(sr[0], x, part[0]), sources(sr[1], x, part[1])};
                if (zero16(m[0] + x) && zero16(m[1] + x) && zero16(sx[0]) && zero16(sx[1])) {
                    std::memset(d + x / 2, 0, 8 * sizeof(uint32_t));
                } else {
                    const unsigned char* const mx[2] = {m[0] + x, m[1] + x};
                    halveSpan(mx, sx, colours, d + x / 2);
                }
                continue;
            }
            paintSpan(mask, W, k, top, x, end, a);
            paintSpan(mask, W, k + 1, bottom, x, end, b);
            for (int i = 0; i < (end - x) / 2; i++) d[x / 2 + i] = mean4(a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1]);
        }
    }
    bitmapWidth = w;
    bitmapHeight = h;
    return result;
}

// Without outline passes, which need the whole mask, each pair of rows is spread and thresholded
// just before it is painted, while it is in the cache.
unsigned char* CFont2DGenerator::generate(const char* text) {
    return draw(text, outlinePasses == 0) ? colourRow() : nullptr;
}

unsigned char* CFont2DGenerator::generate() {
    char text[670];
    Font2DRowText(text, false);
    return generate(text);
}

unsigned char* CFont2DGenerator::generate_simple() {
    simple = 1;
    char text[670];
    Font2DRowText(text, true);
    unsigned char* result = nullptr;
    if (draw(text, false)) {
        const int W = bitmapWidth, H = bitmapHeight;
        result = (unsigned char*)std::malloc((size_t)W * H * 4);
        const bool textured = texture && textureWidth > 0 && textureHeight > 0;
        for (int k = 0; result && k < H; k++) {
            int32_t colour[3], outline[3];
            rowColour(k, H, colour, outline);
            for (int x = 0; x < W; x++) {
                unsigned char* d = result + 4 * ((size_t)k * W + x);
                const unsigned char* t =
                    textured ? texture + 4 * ((size_t)(k % textureHeight) * textureWidth + x % textureWidth) : nullptr;
                for (int c = 0; c < 3; c++) d[c] = (unsigned char)(t ? t[c] : colour[c]);
                d[3] = coverage[(size_t)k * W + x];
            }
        }
        if (!result) std::snprintf(error, sizeof error, "no memory for a row of %d x %d pixels", W, H);
    }
    simple = 0;
    return result;
}

// ---------------------------------------------------------------------------------------------
// The font description script.

namespace {

// A colour value of the script: four numbers, the first negative while absent.
unsigned packColour(const ElsQuad& q) {
    unsigned v = 0;
    for (int c = 0; c < 3; c++) v |= (unsigned)std::clamp((int)q.v[c], 0, 255) << (8 * c);
    return v;
}

}  // namespace

bool CFont2DGenerator::readScript(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::snprintf(error, sizeof error, "cannot read the script");
        return false;
    }
    if (st.st_size > FONT2D_MAX_SCRIPT) {
        std::snprintf(error, sizeof error, "the script is over %d bytes", FONT2D_MAX_SCRIPT);
        return false;
    }
    ElsQuad bodyColour = {{-1, 0, 0, 0}}, bodyUp = bodyColour, bodyDown = bodyColour;
    ElsQuad lineColour = bodyColour, lineUp = bodyColour, lineDown = bodyColour;
    int32_t fontSize = -1, boldFactor = -1, shadowV = -1, shadowH = -1, force = 128, passes = -1;
    char* name = nullptr;
    char* bitmap = nullptr;
    // Sub-group keys are matched by prefix in table order: the longer shadow names come first.
    els table[] = {
        {ELS_GROUP, "DATA", nullptr, nullptr, nullptr, nullptr},
        {ELS_SUBGROUP, "BODY", nullptr, nullptr, nullptr, nullptr},
        {ELS_QUAD, "COLOR", nullptr, nullptr, nullptr, &bodyColour},
        {ELS_QUAD, "UP", nullptr, nullptr, nullptr, &bodyUp},
        {ELS_QUAD, "DOWN", nullptr, nullptr, nullptr, &bodyDown},
        {ELS_INT, "SIZE", nullptr, &fontSize, nullptr, nullptr},
        {ELS_INT, "BOLD", nullptr, &boldFactor, nullptr, nullptr},
        {ELS_TEXT, "BITMAP", &bitmap, nullptr, nullptr, nullptr},
        {ELS_TEXT, "NAME", &name, nullptr, nullptr, nullptr},
        {ELS_INT, "SHADOW_X", nullptr, &shadowV, nullptr, nullptr},
        {ELS_INT, "SHADOW_Y", nullptr, &shadowH, nullptr, nullptr},
        {ELS_INT, "SHADOW", nullptr, &shadowV, nullptr, nullptr},
        {ELS_INT, "FORCE", nullptr, &force, nullptr, nullptr},
        {ELS_SUBGROUP_END, nullptr, nullptr, nullptr, nullptr, nullptr},
        {ELS_SUBGROUP, "OUTLINE", nullptr, nullptr, nullptr, nullptr},
        {ELS_QUAD, "COLOR", nullptr, nullptr, nullptr, &lineColour},
        {ELS_QUAD, "UP", nullptr, nullptr, nullptr, &lineUp},
        {ELS_QUAD, "DOWN", nullptr, nullptr, nullptr, &lineDown},
        {ELS_INT, "SIZE", nullptr, &passes, nullptr, nullptr},
        {ELS_SUBGROUP_END, nullptr, nullptr, nullptr, nullptr, nullptr},
        {ELS_GROUP_END, nullptr, nullptr, nullptr, nullptr, nullptr},
        {ELS_END, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    // Lines written here end with line feeds alone; the keyword reader ends them at carriage returns.
    std::string text;
    if (FILE* f = std::fopen(path, "rb")) {
        int c, previous = 0;
        while ((c = std::fgetc(f)) != EOF) {
            if (c == '\n' && previous != '\r') text += '\r';
            text += (char)c;
            previous = c;
        }
        std::fclose(f);
    }
    ReadScriptText(table, text.data(), text.size());

    if (lineColour.v[0] >= 0) setParams(8, packColour(lineColour));
    if (lineUp.v[0] >= 0) setParams(9, packColour(lineUp));
    if (lineDown.v[0] >= 0) setParams(10, packColour(lineDown));
    if (passes >= 0) setParams(5, (unsigned)passes);
    if (shadowV >= 0) {
        // SHADOW_X (or SHADOW) is the vertical offset, SHADOW_Y the horizontal one.
        const int h = shadowH >= 0 ? shadowH : shadowV;
        setParams(6, (unsigned)std::min(h, 0xffff) | (unsigned)std::min(shadowV, 0xffff) << 16);
        setParams(13, (unsigned)force);
    }
    if (bodyColour.v[0] >= 0) setParams(1, packColour(bodyColour));
    if (bodyUp.v[0] >= 0) setParams(3, packColour(bodyUp));
    if (bodyDown.v[0] >= 0) setParams(4, packColour(bodyDown));
    if (fontSize >= 0) setParams(2, (unsigned)fontSize);
    if (boldFactor >= 0) setParams(11, (unsigned)boldFactor);

    bool loaded = false;
    if (!name || !name[0]) {
        std::snprintf(error, sizeof error, "the script names no font (NAME)");
    } else {
        // A relative name that is not found from the working folder is looked up beside the script.
        std::string file = name;
        struct stat fs;
        if (name[0] != '/' && stat(name, &fs) != 0) {
            const char* slash = std::strrchr(path, '/');
            if (slash) file = std::string(path, (size_t)(slash - path + 1)) + name;
        }
        loaded = load(file.c_str());
    }
    FreeScript();
    return loaded;
}
