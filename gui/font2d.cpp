#include "gui/font2d.h"

#include "script/keywordreader.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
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

// Each pixel of a row becomes min(itself + its left neighbour, 255), `times` over. The passes
// run over one block of the row at a time while it sits in the first-level cache; a block's first
// pixel adds its left neighbour as it was before the pass, carried from the block before. Each
// pass adds from a copy of the block, and the saturating add is written so that it compiles to
// the vector instruction.
void smear(unsigned char* row, int width, int times) {
    if (width < 2 || times < 1) return;
    constexpr int BLOCK = 4096;
    std::vector<unsigned char> carry((size_t)times, 0), before(BLOCK + 1);
    for (int a = 0; a < width; a += BLOCK) {
        const int n = std::min(BLOCK, width - a);
        for (int t = 0; t < times; t++) {
            before[0] = carry[(size_t)t];
            std::memcpy(before.data() + 1, row + a, (size_t)n);
            carry[(size_t)t] = row[a + n - 1];
            const unsigned char* __restrict left = before.data() + (a == 0 ? 1 : 0);
            const unsigned char* __restrict in = before.data() + 1 + (a == 0 ? 1 : 0);
            unsigned char* __restrict out = row + a + (a == 0 ? 1 : 0);
            const int m = a == 0 ? n - 1 : n;
            for (int x = 0; x < m; x++) {
                const unsigned char v = (unsigned char)(in[x] + left[x]);
                out[x] = v < in[x] ? 255 : v;
            }
        }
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

}  // namespace

unsigned char* CFont2DGenerator::string(const char* text) {
    if (!bounded() || !text) return nullptr;
    const int64_t extra = bold != 0 ? extraAdvance : 0;
    // Measure pass. Pen positions in 1/64 pixel; divisions truncate toward zero.
    int64_t pen = 1280;
    int64_t leastX = 2024, leastBottom = 2024, greatestRight = -2024, greatestTop = -2024;
    auto advance = [&](const Metrics& m, int64_t wp, unsigned char c) {
        const int64_t step = m.w == 0 ? m.a + 384 : 128 * wp + 128 + m.a;
        pen += step / 3 + 320 + (c == ' ' ? 640 : 0) + extra;
    };
    std::vector<std::pair<int64_t, int64_t>> placed;  // each glyph's pen and pixel width
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        Metrics m = {0, 0, 0, 0, 0};
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, *p), FT_LOAD_DEFAULT) == 0) m = metrics(face);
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
        return nullptr;
    }
    unsigned char* image = (unsigned char*)std::calloc((size_t)(W * H), 1);
    if (!image) {
        std::snprintf(error, sizeof error, "no memory for a row of %lld x %lld pixels", (long long)W, (long long)H);
        return nullptr;
    }

    // Draw pass: each glyph's coverage at its pen position (its bearing x does not move it).
    pen = 1280 - 64 * leastX;
    const int quoteRow = size / 10;
    const bool quoteSmear = bold == 0 && extraAdvance >= 64 && extraAdvance > 64 * outlinePasses;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        Metrics m = {0, 0, 0, 0, 0};
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, *p), FT_LOAD_DEFAULT) == 0) {
            m = metrics(face);
            if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bm = face->glyph->bitmap;
                const int64_t top = ascent - (m.by >> 6), left = leastX + 1 + pen / 64;
                const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
                unsigned char* row = (unsigned char*)std::malloc(bm.width + 1);
                for (unsigned r = 0; row && r < bm.rows; r++) {
                    const unsigned char* src = bm.buffer + (size_t)r * pitch;
                    for (unsigned x = 0; x < bm.width; x++)
                        row[x] = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (readbit(src, (int)((x & ~7u) + 7 - (x & 7)), 0) ? 255 : 0)
                                                                     : src[x];
                    if (*p == '"' && quoteSmear && (int)r == quoteRow) smear(row, (int)bm.width, (int)(extraAdvance / 64));
                    const int64_t y = top + r;
                    if (y < 0 || y >= H) continue;
                    for (unsigned x = 0; x < bm.width; x++) {
                        const int64_t X = left + x;
                        if (X >= 0 && X < W) image[y * W + X] = row[x];
                    }
                }
                std::free(row);
            }
        }
        advance(m, (m.w + 63) >> 6, *p);
    }
    if (bold != 0 && extraAdvance >= 64)
        for (int64_t y = 0; y < H; y++) smear(image + y * W, (int)W, (int)(extraAdvance / 64));
    bitmapWidth = (int32_t)W;
    bitmapHeight = (int32_t)H;
    return image;
}

unsigned char* CFont2DGenerator::makeOutline(unsigned char* coverage, int width, int height) {
    unsigned char* out = (unsigned char*)std::calloc((size_t)width * height, 1);
    if (out)
        for (int y = 1; y < height - 1; y++)
            for (int x = 1; x < width - 1; x++) {
                const unsigned char* s = coverage + (size_t)y * width + x;
                unsigned char v = 0;
                if (*s == 255)
                    v = 255;
                else if (s[-1] || s[1] || s[-width] || s[width])
                    v = 128;
                out[(size_t)y * width + x] = v;
            }
    std::free(coverage);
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
    const size_t n = (size_t)W * H;
    for (size_t i = 0; i < n; i++) mask[i] = mask[i] > 120 ? 255 : 0;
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

// A glyph pixel (255) takes the text colour or the texture, an outline pixel (128) the outline
// colour, both opaque; any other pixel under the shadow of a glyph or outline pixel takes the
// shadow, the rest stays transparent. Pixels are packed RGBA words, so the plain rows are selects
// the compiler vectorises.
void CFont2DGenerator::paintRow(const unsigned char* mask, int W, int H, int k, uint32_t* __restrict d) const {
    int32_t text[3], outline[3];
    rowColour(k, H, text, outline);
    const uint32_t fill = pack(text[0], text[1], text[2], 255), edge = pack(outline[0], outline[1], outline[2], 255);
    const uint32_t shade = pack(0, 0, 0, std::clamp(shadowOpacity, 0, 255));
    const unsigned char* __restrict m = mask + (size_t)k * W;
    // The shadow of this row comes from the mask shadowY rows up and shadowX columns left.
    int from = W;
    const unsigned char* __restrict sm = nullptr;
    if (shadow && k >= shadowY && shadowX < W) {
        sm = mask + (size_t)(k - shadowY) * W;
        from = shadowX;
    }
    for (int x = 0; x < from; x++) d[x] = m[x] == 255 ? fill : m[x] == 128 ? edge : 0;
    for (int x = from; x < W; x++) {
        const uint32_t under = sm[x - from] ? shade : 0;
        d[x] = m[x] == 255 ? fill : m[x] == 128 ? edge : under;
    }
    if (texture && textureWidth > 0 && textureHeight > 0)
        for (int x = 0; x < W; x++)
            if (m[x] == 255) {
                const unsigned char* t = texture + 4 * ((size_t)(k % textureHeight) * textureWidth + x % textureWidth);
                d[x] = pack(t[0], t[1], t[2], 255);
            }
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

unsigned char* CFont2DGenerator::colourRow(unsigned char* mask, int W, int H) {
    unsigned char* work = paint(mask, W, H);
    const int w = W / 2, h = H / 2;
    unsigned char* result = work && w > 0 && h > 0 ? (unsigned char*)std::malloc((size_t)w * h * 4) : nullptr;
    if (!result) {
        if (work) std::snprintf(error, sizeof error, "no row of %d x %d pixels", w, h);
        std::free(work);
        return nullptr;
    }
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char* a = work + 4 * ((size_t)(2 * y) * W + 2 * x);
            const unsigned char* b = a + 4 * (size_t)W;
            unsigned char* d = result + 4 * ((size_t)y * w + x);
            for (int c = 0; c < 4; c++) d[c] = (unsigned char)((a[c] + a[4 + c] + b[c] + b[4 + c]) >> 2);
        }
    std::free(work);
    bitmapWidth = w;
    bitmapHeight = h;
    return result;
}

unsigned char* CFont2DGenerator::generate(const char* text) {
    unsigned char* coverage = string(text);
    if (!coverage) return nullptr;
    return colourRow(coverage, bitmapWidth, bitmapHeight);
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
    unsigned char* coverage = string(text);
    unsigned char* result = nullptr;
    if (coverage) {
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
        std::free(coverage);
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
