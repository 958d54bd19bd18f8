#include "gui/fonte.h"

#include "image/image.h"
#include "image/png.h"
#include "render/3d_api_base.h"

#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The default character set: the byte codes 33 to 255 in ascending order.
void defaultSet(char* set) {
    int n = 0;
    for (int c = 33; c <= 255; c++) set[n++] = (char)c;
    set[n] = 0;
}

// Codes of the rules that make a character take no run or two runs: the non-breaking space has no
// glyph in a generated row, the diaeresis is two dots side by side, and code 128 is missing from
// rows drawn without it.
constexpr unsigned char NO_GLYPH_GENERATED = 160;
constexpr unsigned char NO_GLYPH_SHORT_ROW = 128;
constexpr unsigned char DIAERESIS = 168;

// Walks the runs of non-empty columns of a row.
class Scanner {
public:
    Scanner(const std::vector<unsigned char>& empty) : empty(empty), width((int)empty.size()) {}
    // The next run from pos: its first column and width (width 0 and x = the right edge when
    // none is left); pos moves to the run's end.
    void next(int& pos, int& x, int& w) const {
        while (pos < width && empty[pos]) pos++;
        x = pos;
        while (pos < width && !empty[pos]) pos++;
        w = pos - x;
    }
    int runs() const {
        int n = 0;
        for (int c = 0; c < width; c++)
            if (!empty[c] && (c == 0 || empty[c - 1])) n++;
        return n;
    }

private:
    const std::vector<unsigned char>& empty;
    int width;
};

}  // namespace

bool TestColonneVide(int column, const unsigned char* pixels, int width, int height, int r, int g, int b, int a) {
    for (int y = 0; y < height; y++) {
        const unsigned char* p = pixels + 4 * ((size_t)y * width + column);
        if (p[0] != r || p[1] != g || p[2] != b || p[3] != a) return false;
    }
    return true;
}

bool TestColonneVideAlpha(int column, const unsigned char* pixels, int width, int height, int, int, int, int) {
    for (int y = 0; y < height; y++)
        if (pixels[4 * ((size_t)y * width + column) + 3] != 0) return false;
    return true;
}

int FontePack(FonteGlyph* glyphs, int n, int h) {
    int page = 0, row = 0, i = 0;
    while (i < n) {
        const int x0 = glyphs[i].x;
        int j = i;
        // A strip takes glyphs while its span stays below the page side (at least one: every
        // glyph is narrower than a page).
        while (j < n && (j == i || glyphs[j].x + glyphs[j].width - x0 < FONTE_PAGE)) j++;
        for (int k = i; k < j; k++) {
            glyphs[k].atlasX = glyphs[k].x - x0;
            glyphs[k].atlasY = row;
            glyphs[k].texture = page;
        }
        i = j;
        if (i >= n) break;
        if (row + 2 * h + 1 >= FONTE_PAGE) {
            page++;
            row = 0;
        } else {
            row += h + 1;
        }
    }
    return page + 1;
}

Fonte Rfont;

Fonte::Fonte() {
    set[0] = 0;
    std::memset(glyphs, 0, sizeof glyphs);
    std::memset(map, 0, sizeof map);
    std::fill(pageWidth, pageWidth + FONTE_MAX_PAGES, FONTE_PAGE);
    std::fill(pageHeight, pageHeight + FONTE_MAX_PAGES, FONTE_PAGE);
}

void Fonte::SetBackgroundColor(int r, int g, int b, int a) {
    background[0] = r;
    background[1] = g;
    background[2] = b;
    background[3] = a;
}

void Fonte::clear() {
    std::free(pixels);
    pixels = nullptr;
    rowWidth = height = 0;
    lastPage = -1;
    widest = 0;
    digit = -1;
    set[0] = 0;
    std::memset(glyphs, 0, sizeof glyphs);
    std::memset(map, 0, sizeof map);
    std::fill(pageWidth, pageWidth + FONTE_MAX_PAGES, FONTE_PAGE);
    std::fill(pageHeight, pageHeight + FONTE_MAX_PAGES, FONTE_PAGE);
}

bool Fonte::begin(unsigned char* rgba, int width, int h, const char* charset, int first) {
    clear();
    if (charset && std::strlen(charset) > (size_t)FONTE_MAX_CHARACTERS) {
        std::free(rgba);
        return false;
    }
    if (!rgba || width < 1 || h < 1 || h > FONTE_MAX_HEIGHT) {
        std::free(rgba);
        return false;
    }
    firstTexture = first;
    if (charset)
        std::snprintf(set, sizeof set, "%s", charset);
    else
        defaultSet(set);
    pixels = rgba;
    rowWidth = width;
    height = h;
    widest = 0;
    digit = -1;
    return true;
}

namespace {

// The end of the strip that starts at glyph i: the glyphs after it on the same page and row.
int stripEnd(const FonteGlyph* glyphs, int n, int i) {
    int j = i;
    while (j < n && glyphs[j].texture == glyphs[i].texture && glyphs[j].atlasY == glyphs[i].atlasY) j++;
    return j;
}

// Whether a texel's colour is the background's (cleared when a font is cut by it).
bool isBackground(const unsigned char* q, const int32_t* background) {
    return q[0] == background[0] && q[1] == background[1] && q[2] == background[2];
}

// A font's row picture and where its strips go in the atlas: a page's pixels are made when its
// texture is first used (most runs draw no text with most fonts).
class FontePages : public CTextureSource {
public:
    unsigned char* row = nullptr;  // the row picture (owned)
    int rowWidth = 0, height = 0;
    bool doubleAlpha = false, cutBackground = false;
    int32_t background[3] = {0, 0, 0};
    int firstTexture = 0;
    std::vector<FonteGlyph> glyphs;   // packed, in row order
    std::vector<int> first, width, side;  // each page's first glyph, width and height

    ~FontePages() override { std::free(row); }

    // Each page a new cleared block, its strips copied in: the span from a strip's first glyph to
    // the end of its last, gaps included, each row whole, then its alpha doubled or its background
    // cleared pixel by pixel.
    unsigned char* pixels(int p) const override {
        if (p < 0 || p >= (int)first.size()) return nullptr;
        const int W = width[p], n = (int)glyphs.size();
        unsigned char* page = (unsigned char*)std::calloc((size_t)W * side[p], 4);
        if (!page) return nullptr;
        for (int i = first[p]; i < n && glyphs[i].texture == firstTexture + p;) {
            const int j = stripEnd(glyphs.data(), n, i);
            const int x0 = glyphs[i].x, x1 = glyphs[j - 1].x + glyphs[j - 1].width, top = glyphs[i].atlasY;
            for (int y = 0; y < height; y++) {
                unsigned char* d = page + 4 * ((size_t)(top + y) * W);
                std::memcpy(d, row + 4 * ((size_t)y * rowWidth + x0), 4 * (size_t)(x1 - x0));
                if (doubleAlpha) {
                    for (int x = 0; x < x1 - x0; x++) {
                        unsigned char& a = d[4 * x + 3];
                        a = a >= 128 ? 255 : (unsigned char)(2 * a);
                    }
                } else if (cutBackground) {
                    for (int x = 0; x < x1 - x0; x++) {
                        unsigned char* q = d + 4 * x;
                        if (isBackground(q, background)) std::memset(q, 0, 4);
                    }
                }
            }
            i = j;
        }
        return page;
    }
};

}  // namespace

void Fonte::inkRows(FonteGlyph& g, int x0, int stripWidth, bool cutBackground) const {
    // The glyph's cell as its page holds it: the row picture's columns from x0 on up to the strip's
    // end, empty past it; a texel holds ink when its alpha is not 0 once doubled (doubling keeps 0
    // and only 0 at 0) or its background cleared.
    g.inkTop = g.inkRows = 0;
    int top = -1, bottom = -1;
    const int columns = std::min(g.width, stripWidth - g.atlasX);
    for (int y = 0; y < height; y++) {
        const unsigned char* r = pixels + 4 * ((size_t)y * rowWidth + x0 + g.atlasX);
        for (int x = 0; x < columns; x++) {
            const unsigned char* q = r + 4 * x;
            if (q[3] && !(cutBackground && isBackground(q, background))) {
                if (top < 0) top = y;
                bottom = y + 1;
                break;
            }
        }
    }
    if (top < 0) return;
    top = std::max(0, top - 1);
    bottom = std::min(height, bottom + 1);
    g.inkTop = top;
    g.inkRows = bottom - top;
}

bool Fonte::finish(Cut cut, bool doubleAlpha) {
    const int n = (int)std::strlen(set);
    for (int i = 0; i < n; i++) {
        if (glyphs[i].width >= FONTE_PAGE) {
            clear();
            return false;
        }
        if (glyphs[i].width > widest) widest = glyphs[i].width;
    }
    const int pages = FontePack(glyphs, n, height);
    if (pages > FONTE_MAX_PAGES) {
        clear();
        return false;
    }
    for (int i = 0; i < n; i++) glyphs[i].texture += firstTexture;

    if (api) {
        // Each page of the power of two sides that hold its strips and one empty texel row and
        // column past them: the texture coordinates scale with the side exactly, the wrap and the
        // filtering read the same empty texels as on a whole page, and the device makes no texels
        // for the rows no strip reaches (most of a page). The pages' pixels are made at their
        // first use; the row picture goes to them.
        const bool cutBackground = !doubleAlpha && cut == Cut::Background;
        std::shared_ptr<FontePages> source = std::make_shared<FontePages>();
        int i = 0;
        for (int p = 0; p < pages; p++) {
            int right = 0, bottom = 0;
            for (int k = i; k < n && glyphs[k].texture == firstTexture + p; k++) {
                right = std::max(right, glyphs[k].atlasX + glyphs[k].width);
                bottom = std::max(bottom, glyphs[k].atlasY + height);
            }
            int W = 1, H = 1;
            while (W < right + 1 && W < FONTE_PAGE) W *= 2;
            while (H < bottom + 1 && H < FONTE_PAGE) H *= 2;
            pageWidth[p] = W;
            pageHeight[p] = H;
            source->first.push_back(i);
            source->width.push_back(W);
            source->side.push_back(H);
            while (i < n && glyphs[i].texture == firstTexture + p) {
                const int j = stripEnd(glyphs, n, i);
                const int x0 = glyphs[i].x, x1 = glyphs[j - 1].x + glyphs[j - 1].width;
                for (int k = i; k < j; k++) inkRows(glyphs[k], x0, x1 - x0, cutBackground);
                i = j;
            }
        }
        source->row = pixels;
        pixels = nullptr;
        source->rowWidth = rowWidth;
        source->height = height;
        source->doubleAlpha = doubleAlpha;
        source->cutBackground = cutBackground;
        for (int k = 0; k < 3; k++) source->background[k] = background[k];
        source->firstTexture = firstTexture;
        source->glyphs.assign(glyphs, glyphs + n);
        api->SetParams(7, 16);
        for (int p = 0; p < pages; p++)
            api->CreateTextureLater(firstTexture + p, pageWidth[p], pageHeight[p], source, p, pageWidth[p],
                                    pageHeight[p], 1);
        api->SetParams(7, 15);
        lastPage = pages - 1;
    }
    std::free(pixels);
    pixels = nullptr;
    std::memset(map, 0, sizeof map);
    for (int i = 0; i < n; i++) map[(unsigned char)set[i]] = i;
    return true;
}

namespace {

// The columns TestColonneVideAlpha (byAlpha) or TestColonneVide with the background finds empty,
// found row by row, each column's differences from an empty pixel gathered in its bytes: a column
// at a time strode a whole row between two pixels, and a generated row is thousands of pixels wide.
// Two pixels are read as one 8-byte word and compared byte for byte with two empty pixels under
// the mask (the address checker then checks one load a pair, where it checked each byte).
std::vector<unsigned char> emptyColumns(const unsigned char* pixels, int width, int height, bool byAlpha,
                                        const int32_t* bg) {
    bool matchable = true;  // a background outside 0 to 255 equals no pixel
    unsigned char emptyBytes[8] = {0, 0, 0, 0, 0, 0, 0, 0}, maskBytes[8] = {0, 0, 0, 255, 0, 0, 0, 255};
    if (!byAlpha) {
        for (int k = 0; k < 4; k++) {
            if (bg[k] < 0 || bg[k] > 255) matchable = false;
            emptyBytes[k] = emptyBytes[k + 4] = (unsigned char)(bg[k] & 255);
        }
        std::memset(maskBytes, 255, sizeof maskBytes);
    }
    uint64_t empty, mask;
    std::memcpy(&empty, emptyBytes, 8);
    std::memcpy(&mask, maskBytes, 8);
    const int pairs = width / 2;
    std::vector<uint64_t> differs((size_t)pairs + 1, 0);  // the last: an odd width's last column
    for (int y = 0; y < height; y++) {
        const unsigned char* row = pixels + 4 * (size_t)y * width;
        for (int j = 0; j < pairs; j++) {
            uint64_t w;
            std::memcpy(&w, row + 8 * j, 8);
            differs[j] |= (w ^ empty) & mask;
        }
        if (width % 2) {
            // The last pixel beside an empty one.
            unsigned char last[8];
            std::memcpy(last, emptyBytes, 8);
            std::memcpy(last, row + 8 * pairs, 4);
            uint64_t w;
            std::memcpy(&w, last, 8);
            differs[pairs] |= (w ^ empty) & mask;
        }
    }
    std::vector<unsigned char> columns((size_t)width);
    for (int c = 0; c < width; c++) {
        unsigned char d[8];
        std::memcpy(d, &differs[c / 2], 8);
        const int at = 4 * (c % 2);
        columns[c] = (d[at] | d[at + 1] | d[at + 2] | d[at + 3]) == 0 && (matchable || height < 1);
    }
    return columns;
}

// One glyph spanning the next two runs (a character drawn in two strokes).
void twoRuns(const Scanner& s, int& pos, FonteGlyph& g) {
    s.next(pos, g.x, g.width);
    int x2, w2;
    const int keep = pos;
    s.next(pos, x2, w2);
    if (w2 > 0)
        g.width = x2 + w2 - g.x;
    else
        pos = keep;
}

// The cut that the row's own spacing shows, when it accounts for every character: two runs
// closer than half the median gap are the strokes of one glyph (a double quote, a diaeresis),
// and a gap over one and a half times the median holds a character without a glyph (the
// non-breaking space of a generated row). Rows drawn evenly show neither and keep the rules of
// the loads; generated rows show both at once (their run count then says nothing).
bool spacingCut(const std::vector<unsigned char>& empty, FonteGlyph* glyphs, int n) {
    std::vector<FonteGlyph> runs;
    for (int pos = 0;;) {
        FonteGlyph g = {0, 0, 0, 0, 0, 0, 0};
        Scanner(empty).next(pos, g.x, g.width);
        if (g.width == 0) break;
        runs.push_back(g);
    }
    if (runs.size() < 3) return false;
    std::vector<int> gaps;
    for (size_t i = 1; i < runs.size(); i++) gaps.push_back(runs[i].x - runs[i - 1].x - runs[i - 1].width);
    std::vector<int> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const int median = sorted[sorted.size() / 2];
    int narrow = 0, wide = 0;
    for (int g : gaps) {
        if (2 * g < median) narrow++;
        if (2 * g > 3 * median) wide++;
    }
    if (narrow + wide == 0 || (int)runs.size() - narrow + wide != n) return false;
    int k = 0;
    FonteGlyph current = runs[0];
    for (size_t i = 1; i < runs.size(); i++) {
        const int g = gaps[i - 1];
        if (2 * g < median) {
            current.width = runs[i].x + runs[i].width - current.x;
            continue;
        }
        glyphs[k++] = current;
        if (2 * g > 3 * median) glyphs[k++] = {current.x + current.width, 0, 0, 0, 0, 0, 0};
        current = runs[i];
    }
    glyphs[k++] = current;
    return k == n;
}

}  // namespace

bool Fonte::MemLoad(unsigned char* rgba, int width, int h, const char* charset, int first) {
    if (!begin(rgba, width, h, charset, first)) return false;
    const std::vector<unsigned char> empty = emptyColumns(pixels, rowWidth, height, true, background);
    const int n = (int)std::strlen(set);
    if (spacingCut(empty, glyphs, n)) return finish(Cut::Alpha, true);
    const Scanner s(empty);
    const int runs = s.runs();
    int pos = 0;
    if (runs >= n) {
        const int surplus = runs - n;
        for (int i = 0; i < n; i++) {
            const unsigned char c = (unsigned char)set[i];
            if ((c == '"' && surplus >= 1) || (c == DIAERESIS && surplus == 2))
                twoRuns(s, pos, glyphs[i]);
            else
                s.next(pos, glyphs[i].x, glyphs[i].width);
        }
    } else {
        for (int i = 0; i < n; i++) {
            if ((unsigned char)set[i] == NO_GLYPH_SHORT_ROW) {
                glyphs[i].x = pos;
                glyphs[i].width = 0;
            } else {
                s.next(pos, glyphs[i].x, glyphs[i].width);
            }
        }
    }
    return finish(Cut::Alpha, true);
}

bool Fonte::sMemLoad(unsigned char* rgba, int width, int h, const char* charset, int first) {
    if (!begin(rgba, width, h, charset, first)) return false;
    const std::vector<unsigned char> empty = emptyColumns(pixels, rowWidth, height, true, background);
    const int n = (int)std::strlen(set);
    if (spacingCut(empty, glyphs, n)) return finish(Cut::Alpha, true);
    const Scanner s(empty);
    int pos = 0;
    for (int i = 0; i < n; i++) {
        if ((unsigned char)set[i] == NO_GLYPH_GENERATED) {
            glyphs[i].x = pos;
            glyphs[i].width = 0;
        } else {
            s.next(pos, glyphs[i].x, glyphs[i].width);
        }
    }
    return finish(Cut::Alpha, true);
}

bool Fonte::Load(const char* path, const char* charset, int first) {
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    bool decoded = false;
    if (FILE* f = path ? std::fopen(path, "rb") : nullptr) {
        std::vector<char> bytes;
        char chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(f);
        if (bytes.size() <= (size_t)0x7fffffff)
            decoded = _READ_PNG_FROM_MEM(bytes.data(), (int)bytes.size(), &image, 0, 255) == 1;
    }
    if (!decoded) {
        std::free(image.data);
        clear();
        return false;
    }
    if (image.Grey) {
        // One grey byte a pixel: spread into opaque RGBA.
        const size_t count = (size_t)image.X * image.Y;
        unsigned char* rgba = (unsigned char*)std::malloc(count * 4);
        if (!rgba) {
            std::free(image.data);
            clear();
            return false;
        }
        for (size_t i = 0; i < count; i++) {
            rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = image.data[i];
            rgba[4 * i + 3] = 255;
        }
        std::free(image.data);
        image.data = rgba;
    }
    const bool byAlpha = image.Alpha != 0;
    if (!begin(image.data, image.X, image.Y, charset, first)) return false;
    const std::vector<unsigned char> empty = emptyColumns(pixels, rowWidth, height, byAlpha, background);
    const Scanner s(empty);
    const int n = (int)std::strlen(set);
    const bool quoteTwice = byAlpha && s.runs() > n;
    int pos = 0;
    for (int i = 0; i < n; i++) {
        if (quoteTwice && set[i] == '"')
            twoRuns(s, pos, glyphs[i]);
        else
            s.next(pos, glyphs[i].x, glyphs[i].width);
    }
    return finish(byAlpha ? Cut::Alpha : Cut::Background, false);
}

void Fonte::Free() {
    if (api)
        for (int p = 0; p <= lastPage; p++) api->FreeTexture(firstTexture + p);
    clear();
}

// ---------------------------------------------------------------------------------------------
// Measures.

float Fonte::LenString(const char* text) {
    float w = 0.0f;
    for (const char* p = text; p && *p; p++)
        w += *p == ' ' ? blank : (float)Glyph(*p).width / divisor + spacing;
    return w;
}

float Fonte::LenStrings(const char* text, float scale) {
    float w = 0.0f;
    for (const char* p = text; p && *p; p++)
        w += *p == ' ' ? blank * scale : ((float)Glyph(*p).width / divisor + spacing) * scale;
    return w;
}

float Fonte::LenStringW(const char* text) {
    if (digit < 0) {
        digit = 0;
        for (char c = '0'; c <= '9'; c++)
            if (Glyph(c).width > digit) digit = Glyph(c).width;
    }
    float w = 0.0f;
    for (const char* p = text; p && *p; p++) w += *p == ' ' ? blank : (float)digit / divisor + 1.0f;
    return w;
}

// ---------------------------------------------------------------------------------------------
// Drawing.

bool Fonte::drawable() const { return api && lastPage >= 0; }

// The glyph's quad; uw is the drawn part of its width in atlas pixels.
void Fonte::quad(float x, float y, float w, float h, const FonteGlyph& gl, float uw, float r, float g, float b) {
    if (api->GetWidth() & 1) x += 0.5f;
    if (api->GetHeight() & 1) y += 0.5f;
    api->SetTexture(gl.texture);
    const float k = PageU(gl), kv = PageV(gl);
    // Only the inked rows, at the same place and with the same texels as the whole cell.
    const int top = gl.inkRows > 0 ? gl.inkTop : 0, rows = gl.inkRows > 0 ? gl.inkRows : height;
    const float sy = height > 0 ? h / (float)height : 0.0f;
    api->Quad(x, y + (float)top * sy, w, (float)rows * sy, gl.atlasX * k, (gl.atlasY + top) * kv, (gl.atlasX + uw) * k,
              (gl.atlasY + top + rows) * kv, r, g, b, alpha);
}

float Fonte::AffCaractere(float x, float y, char c, float r, float g, float b) {
    const FonteGlyph& gl = Glyph(c);
    if (!drawable()) return (float)gl.width;
    quad(x, y, (float)gl.width, (float)height, gl, (float)gl.width, r, g, b);
    return (float)gl.width;
}

float Fonte::AffCaractere1(float x, float y, char c, float scale, float r, float g, float b) {
    const FonteGlyph& gl = Glyph(c);
    const float w = (float)gl.width * scale / divisor;
    if (drawable()) quad(x, y, w, (float)height * scale, gl, (float)gl.width, r, g, b);
    return w;
}

float Fonte::AffCaractere1a(float x, float y, char c, float scale, float r, float g, float b) {
    if (api) api->SetParams(6, 18);
    return (float)(int)AffCaractere1(x, y, c, scale, r, g, b);
}

float Fonte::AffCaractere1i(float x, float y, char c, float scale, float r, float g, float b) {
    const FonteGlyph& gl = Glyph(c);
    const float w = (float)gl.width * scale / divisor;
    if (!drawable()) return w;
    const float k = PageU(gl), kv = PageV(gl);
    api->SetTexture(gl.texture);
    api->QuadTaper(x - 2.0f * scale, y, 12.0f * scale, w, (float)height * scale, gl.atlasX * k, gl.atlasY * kv,
                   (gl.atlasX + gl.width) * k, (gl.atlasY + height) * kv, r, g, b, alpha);
    return w;
}

float Fonte::AffCaractere2(float x, float y, int shown, int limit, char c, float r, float g, float b) {
    const FonteGlyph& gl = Glyph(c);
    if (drawable() && shown < limit) {
        const int w = gl.width < limit - shown ? gl.width : limit - shown;
        quad(x, y, (float)w, (float)height, gl, (float)w, r, g, b);
    }
    return (float)gl.width;
}

float Fonte::AffCaractereW(float x, float y, char c, float r, float g, float b) {
    const FonteGlyph& gl = Glyph(c);
    if (drawable()) quad(x + (float)(digit - gl.width), y, (float)gl.width, (float)height, gl, (float)gl.width, r, g, b);
    return (float)gl.width;
}

float Fonte::AffCaractereW2(float x, float y, char c, float scale, float r, float g, float b) {
    const FonteGlyph& gl = Glyph(c);
    if (drawable())
        quad(x + (float)(digit - gl.width) * scale, y, (float)gl.width * scale, (float)height * scale, gl,
             (float)gl.width, r, g, b);
    return (float)gl.width * scale;
}

float Fonte::AffCaractereYY(float x, float y, char c, float r, float g, float b) {
    return AffCaractereYY2(x, y, c, 1.0f, r, g, b);
}

float Fonte::AffCaractereYY2(float x, float y, char c, float scale, float r, float g, float b) {
    const FonteGlyph& gl = Glyph(c);
    if (!drawable()) return (float)gl.width * scale;
    api->SetParams(6, 1);
    api->SetParams(1, 0);
    api->SetTexture(gl.texture);
    const float k = PageU(gl), kv = PageV(gl);
    api->QuadRot(x + (float)height / 2.0f, y - (float)gl.width / 2.0f, (float)gl.width / 2.0f * scale,
                 (float)height / 2.0f * scale, 90.0f, gl.atlasX * k, gl.atlasY * kv, (gl.atlasX + gl.width) * k,
                 (gl.atlasY + height) * kv, r, g, b, 1.0f);
    return (float)gl.width * scale;
}

int Fonte::AffString(float x, float y, const char* text, float r, float g, float b) {
    int n = 0;
    for (const char* p = text; p && *p; p++, n++) {
        if (*p == ' ')
            x += blank;
        else
            x += AffCaractere(x, y, *p, r, g, b) + spacing;
    }
    return n;
}

int Fonte::AffString2(float x, float y, const char* text, float scale, float r, float g, float b) {
    const float toSmall = small && smallScale > 0 ? scale / smallScale : 0.0f;
    const bool fromSmall = toSmall > 0.92f && toSmall < 1.08f && !small->Empty() && small->api;
    if (fromSmall) small->alpha = alpha;
    int n = 0;
    for (const char* p = text; p && *p; p++, n++) {
        if (*p == ' ') {
            x += blank * scale;
        } else {
            if (fromSmall) {
                // Centred in this font's cell for the glyph, so that the spacing stays even.
                const float inset = ((float)Glyph(*p).width * scale / divisor -
                                     (float)small->Glyph(*p).width * toSmall / small->divisor) * 0.5f;
                small->AffCaractere1(std::round(x + inset), std::round(y), *p, toSmall, r, g, b);
            } else {
                AffCaractere1(x, y, *p, scale, r, g, b);
            }
            x += spacing * scale + (float)Glyph(*p).width * scale / divisor;
        }
    }
    return n;
}

int Fonte::AffString_c(float x, float y, const char* text, float r, float g, float b) {
    return AffString(x - LenString(text) / 2.0f, y, text, r, g, b);
}

int Fonte::AffString_c2(float x, float y, const char* text, float scale, float r, float g, float b) {
    return AffString2((float)(int)(x - LenStrings(text, scale) / 2.0f), y, text, scale, r, g, b);
}

int Fonte::AffStringW(float x, float y, const char* text, float r, float g, float b) {
    int n = 0;
    for (const char* p = text; p && *p; p++, n++) {
        if (*p == ' ') {
            x += blank;
        } else {
            AffCaractereW(x, y, *p, r, g, b);
            x += (float)digit + 1.0f;
        }
    }
    return n;
}

int Fonte::AffStringW2(float x, float y, const char* text, float scale, float r, float g, float b) {
    int n = 0;
    for (const char* p = text; p && *p; p++, n++) {
        if (*p == ' ') {
            x += blank * scale;
        } else {
            AffCaractereW2(x, y, *p, scale, r, g, b);
            x += ((float)digit + 1.0f) * scale;
        }
    }
    return n;
}

int Fonte::AffStringYY(float x, float y, const char* text, float r, float g, float b) {
    int n = 0;
    for (const char* p = text; p && *p; p++, n++) {
        if (*p == ' ')
            y -= blank + 2.0f;
        else
            y -= AffCaractereYY(x, y, *p, r, g, b) + spacing;
    }
    return n;
}

int Fonte::AffStringYY2(float x, float y, const char* text, float scale, float r, float g, float b) {
    int n = 0;
    for (const char* p = text; p && *p; p++, n++) {
        if (*p == ' ')
            y -= (blank + 2.0f) * scale;
        else
            y -= spacing * scale + AffCaractereYY2(x, y, *p, scale, r, g, b);
    }
    return n;
}

int Fonte::AffString_portion(float x, float y, float fraction, const char* text, float r, float g, float b) {
    const int limit = (int)(LenString(text) * fraction);
    const int x0 = (int)x, y0 = (int)y;
    int shown = 0, n = 0;
    for (const char* p = text; p && *p; p++, n++) {
        if (*p == ' ') {
            shown += (int)blank;
        } else {
            AffCaractere2((float)(x0 + shown), (float)y0, shown, limit, *p, r, g, b);
            shown += (int)(spacing + (float)Glyph(*p).width);
        }
    }
    return n;
}

int Fonte::AffString_c_portion(float x, float y, float fraction, const char* text, float r, float g, float b) {
    return AffString_portion(x - LenString(text) / 2.0f, y, fraction, text, r, g, b);
}
