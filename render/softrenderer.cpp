// The processor rasteriser: surfaces, readers and writers, dots, lines, text, and the one
// scanline walker behind every triangle primitive with its span filler.
#include "render/softrenderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Glyph rows as masks, bit 6 for column 0; expanded once into the byte table below.
constexpr unsigned char GLYPH_ROWS[95][9] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // ' '
    {0x00, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00, 0x18, 0x00},  // '!'
    {0x00, 0x14, 0x14, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00},  // '"'
    {0x00, 0x14, 0x14, 0x3e, 0x14, 0x3e, 0x14, 0x14, 0x00},  // '#'
    {0x00, 0x08, 0x1e, 0x28, 0x1c, 0x0a, 0x3c, 0x08, 0x00},  // '$'
    {0x00, 0x30, 0x32, 0x04, 0x08, 0x10, 0x26, 0x06, 0x00},  // '%'
    {0x00, 0x18, 0x24, 0x28, 0x10, 0x2a, 0x24, 0x1a, 0x00},  // '&'
    {0x00, 0x18, 0x08, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00},  // "'"
    {0x00, 0x04, 0x08, 0x10, 0x10, 0x10, 0x08, 0x04, 0x00},  // '('
    {0x00, 0x10, 0x08, 0x04, 0x04, 0x04, 0x08, 0x10, 0x00},  // ')'
    {0x00, 0x00, 0x08, 0x2a, 0x1c, 0x2a, 0x08, 0x00, 0x00},  // '*'
    {0x00, 0x00, 0x08, 0x08, 0x3e, 0x08, 0x08, 0x00, 0x00},  // '+'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x08, 0x10, 0x00},  // ','
    {0x00, 0x00, 0x00, 0x00, 0x3e, 0x00, 0x00, 0x00, 0x00},  // '-'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x18, 0x00},  // '.'
    {0x00, 0x00, 0x02, 0x04, 0x08, 0x10, 0x20, 0x00, 0x00},  // '/'
    {0x00, 0x1c, 0x22, 0x26, 0x2a, 0x32, 0x22, 0x1c, 0x00},  // '0'
    {0x00, 0x08, 0x18, 0x08, 0x08, 0x08, 0x08, 0x1c, 0x00},  // '1'
    {0x00, 0x1c, 0x22, 0x02, 0x04, 0x08, 0x10, 0x3e, 0x00},  // '2'
    {0x00, 0x3e, 0x04, 0x08, 0x04, 0x02, 0x22, 0x1c, 0x00},  // '3'
    {0x00, 0x04, 0x0c, 0x14, 0x24, 0x3e, 0x04, 0x04, 0x00},  // '4'
    {0x00, 0x3e, 0x20, 0x3c, 0x02, 0x02, 0x22, 0x1c, 0x00},  // '5'
    {0x00, 0x0c, 0x10, 0x20, 0x3c, 0x22, 0x22, 0x1c, 0x00},  // '6'
    {0x00, 0x3e, 0x02, 0x04, 0x08, 0x10, 0x10, 0x10, 0x00},  // '7'
    {0x00, 0x1c, 0x22, 0x22, 0x1c, 0x22, 0x22, 0x1c, 0x00},  // '8'
    {0x00, 0x1c, 0x22, 0x22, 0x1e, 0x02, 0x04, 0x18, 0x00},  // '9'
    {0x00, 0x00, 0x18, 0x18, 0x00, 0x18, 0x18, 0x00, 0x00},  // ':'
    {0x00, 0x00, 0x18, 0x18, 0x00, 0x18, 0x08, 0x10, 0x00},  // ';'
    {0x00, 0x04, 0x08, 0x10, 0x20, 0x10, 0x08, 0x04, 0x00},  // '<'
    {0x00, 0x00, 0x00, 0x3e, 0x00, 0x3e, 0x00, 0x00, 0x00},  // '='
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x04, 0x08, 0x10, 0x00},  // '>'
    {0x00, 0x1c, 0x22, 0x02, 0x04, 0x08, 0x00, 0x08, 0x00},  // '?'
    {0x00, 0x1c, 0x22, 0x02, 0x1a, 0x2a, 0x2a, 0x1c, 0x00},  // '@'
    {0x00, 0x1c, 0x36, 0x36, 0x36, 0x3e, 0x36, 0x36, 0x00},  // 'A'
    {0x00, 0x3c, 0x22, 0x22, 0x3c, 0x22, 0x22, 0x3c, 0x00},  // 'B'
    {0x00, 0x1c, 0x22, 0x20, 0x20, 0x20, 0x22, 0x1c, 0x00},  // 'C'
    {0x00, 0x38, 0x24, 0x22, 0x22, 0x22, 0x24, 0x38, 0x00},  // 'D'
    {0x00, 0x3e, 0x20, 0x20, 0x3c, 0x20, 0x20, 0x3e, 0x00},  // 'E'
    {0x00, 0x3e, 0x20, 0x20, 0x3c, 0x20, 0x20, 0x20, 0x00},  // 'F'
    {0x00, 0x1c, 0x22, 0x20, 0x2e, 0x22, 0x22, 0x1e, 0x00},  // 'G'
    {0x00, 0x22, 0x22, 0x22, 0x3e, 0x22, 0x22, 0x22, 0x00},  // 'H'
    {0x00, 0x1c, 0x08, 0x08, 0x08, 0x08, 0x08, 0x1c, 0x00},  // 'I'
    {0x00, 0x0e, 0x04, 0x04, 0x04, 0x04, 0x24, 0x18, 0x00},  // 'J'
    {0x00, 0x22, 0x24, 0x28, 0x30, 0x28, 0x24, 0x22, 0x00},  // 'K'
    {0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x3e, 0x00},  // 'L'
    {0x00, 0x22, 0x36, 0x2a, 0x2a, 0x22, 0x22, 0x22, 0x00},  // 'M'
    {0x00, 0x22, 0x22, 0x32, 0x2a, 0x26, 0x22, 0x22, 0x00},  // 'N'
    {0x00, 0x1c, 0x22, 0x22, 0x22, 0x22, 0x22, 0x1c, 0x00},  // 'O'
    {0x00, 0x3c, 0x22, 0x22, 0x3c, 0x20, 0x20, 0x20, 0x00},  // 'P'
    {0x00, 0x1c, 0x22, 0x22, 0x22, 0x2a, 0x24, 0x1a, 0x00},  // 'Q'
    {0x00, 0x3c, 0x22, 0x22, 0x3c, 0x28, 0x24, 0x22, 0x00},  // 'R'
    {0x00, 0x1e, 0x20, 0x20, 0x1c, 0x02, 0x02, 0x3c, 0x00},  // 'S'
    {0x00, 0x3e, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00},  // 'T'
    {0x00, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x1c, 0x00},  // 'U'
    {0x00, 0x22, 0x22, 0x22, 0x22, 0x22, 0x14, 0x08, 0x00},  // 'V'
    {0x00, 0x22, 0x22, 0x22, 0x2a, 0x2a, 0x2a, 0x14, 0x00},  // 'W'
    {0x00, 0x22, 0x22, 0x14, 0x08, 0x14, 0x22, 0x22, 0x00},  // 'X'
    {0x00, 0x22, 0x22, 0x22, 0x14, 0x08, 0x08, 0x08, 0x00},  // 'Y'
    {0x00, 0x3e, 0x02, 0x04, 0x08, 0x10, 0x20, 0x3e, 0x00},  // 'Z'
    {0x00, 0x1c, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1c, 0x00},  // '['
    {0x00, 0x00, 0x20, 0x10, 0x08, 0x04, 0x02, 0x00, 0x00},  // '\\'
    {0x00, 0x1c, 0x04, 0x04, 0x04, 0x04, 0x04, 0x1c, 0x00},  // ']'
    {0x00, 0x08, 0x14, 0x22, 0x00, 0x00, 0x00, 0x00, 0x00},  // '^'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3e, 0x00},  // '_'
    {0x00, 0x10, 0x08, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},  // '`'
    {0x00, 0x00, 0x00, 0x1c, 0x06, 0x1e, 0x36, 0x1e, 0x00},  // 'a'
    {0x00, 0x20, 0x20, 0x2c, 0x32, 0x22, 0x22, 0x3c, 0x00},  // 'b'
    {0x00, 0x00, 0x00, 0x1c, 0x20, 0x20, 0x22, 0x1c, 0x00},  // 'c'
    {0x00, 0x02, 0x02, 0x1a, 0x26, 0x22, 0x22, 0x1e, 0x00},  // 'd'
    {0x00, 0x00, 0x00, 0x1c, 0x22, 0x3e, 0x20, 0x1c, 0x00},  // 'e'
    {0x00, 0x0c, 0x12, 0x10, 0x38, 0x10, 0x10, 0x10, 0x00},  // 'f'
    {0x00, 0x00, 0x1e, 0x22, 0x22, 0x1e, 0x02, 0x1c, 0x00},  // 'g'
    {0x00, 0x20, 0x20, 0x2c, 0x32, 0x22, 0x22, 0x22, 0x00},  // 'h'
    {0x00, 0x08, 0x00, 0x18, 0x08, 0x08, 0x08, 0x1c, 0x00},  // 'i'
    {0x00, 0x04, 0x00, 0x0c, 0x04, 0x04, 0x24, 0x18, 0x00},  // 'j'
    {0x00, 0x20, 0x20, 0x24, 0x28, 0x30, 0x28, 0x24, 0x00},  // 'k'
    {0x00, 0x18, 0x08, 0x08, 0x08, 0x08, 0x08, 0x1c, 0x00},  // 'l'
    {0x00, 0x00, 0x00, 0x34, 0x2a, 0x2a, 0x22, 0x22, 0x00},  // 'm'
    {0x00, 0x00, 0x00, 0x2c, 0x32, 0x22, 0x22, 0x22, 0x00},  // 'n'
    {0x00, 0x00, 0x00, 0x1c, 0x22, 0x22, 0x22, 0x1c, 0x00},  // 'o'
    {0x00, 0x00, 0x00, 0x3c, 0x22, 0x3c, 0x20, 0x20, 0x00},  // 'p'
    {0x00, 0x00, 0x00, 0x1a, 0x26, 0x1e, 0x02, 0x02, 0x00},  // 'q'
    {0x00, 0x00, 0x00, 0x2c, 0x32, 0x20, 0x20, 0x20, 0x00},  // 'r'
    {0x00, 0x00, 0x00, 0x1c, 0x20, 0x1c, 0x02, 0x3c, 0x00},  // 's'
    {0x00, 0x10, 0x10, 0x38, 0x10, 0x10, 0x12, 0x0c, 0x00},  // 't'
    {0x00, 0x00, 0x00, 0x22, 0x22, 0x22, 0x26, 0x1a, 0x00},  // 'u'
    {0x00, 0x00, 0x00, 0x22, 0x22, 0x22, 0x14, 0x08, 0x00},  // 'v'
    {0x00, 0x00, 0x00, 0x22, 0x22, 0x2a, 0x2a, 0x14, 0x00},  // 'w'
    {0x00, 0x00, 0x00, 0x22, 0x14, 0x08, 0x14, 0x22, 0x00},  // 'x'
    {0x00, 0x00, 0x00, 0x22, 0x22, 0x1e, 0x02, 0x1c, 0x00},  // 'y'
    {0x00, 0x00, 0x00, 0x3e, 0x04, 0x08, 0x10, 0x3e, 0x00},  // 'z'
    {0x00, 0x04, 0x08, 0x08, 0x10, 0x08, 0x08, 0x04, 0x00},  // '{'
    {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00},  // '|'
    {0x00, 0x10, 0x08, 0x08, 0x04, 0x08, 0x08, 0x10, 0x00},  // '}'
    {0x00, 0x00, 0x00, 0x10, 0x2a, 0x04, 0x00, 0x00, 0x00},  // '~'
};

// One byte per pixel, 1 or 0, stored row by row: pixel (column c, row r) of glyph i is g[i][r * 7
// + c], and 9 rows of 7 columns give the 63 bytes.
struct Glyphs {
    unsigned char g[95][63];
};

// Runs at compile time, so the byte table is constant data and needs no start-up order or locking.
constexpr Glyphs ExpandGlyphs() {
    Glyphs t{};
    for (int i = 0; i < 95; i++)
        for (int r = 0; r < 9; r++)
            for (int c = 0; c < 7; c++) t.g[i][r * 7 + c] = (unsigned char)((GLYPH_ROWS[i][r] >> (6 - c)) & 1);
    return t;
}

constexpr Glyphs GLYPHS = ExpandGlyphs();

// The order must match the rows of the glyph table: schr returns a position in this string and
// Print uses it directly as a glyph index. A character added here needs its row at the same
// position.
const char CHARACTERS[] =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// Whole pixels of a float, truncated toward zero; values beyond any surface are held far outside
// it (and a NaN far to the left) so that no conversion overflows.
int Pix(float f) {
    if (!(f > -1e9f)) return -1000000000;
    if (f > 1e9f) return 1000000000;
    return (int)f;
}

// Each component must lie in 0 to 1. Nothing is clamped, and the four parts are added, so a larger
// value would carry into the channel above. Fractions are cut: Pack(1, 0.5, 0, 0) gives
// 0xFF7F0000, since 127.5 becomes 127.
unsigned Pack(float a, float r, float g, float b) {
    return ((unsigned)(int)(a * 255.0f) << 24) + ((unsigned)(int)(r * 255.0f) << 16) +
           ((unsigned)(int)(g * 255.0f) << 8) + (unsigned)(int)(b * 255.0f);
}

// A texel index of a repeating texture: the remainder made non-negative.
int Wrap(int i, int n) {
    // The C++ remainder takes the sign of i, so with n = 64 index -1 gives -1 and becomes 63,
    // while 64 gives 0. n must be positive; Fill checks the texture size before it samples.
    const int r = i % n;
    return r < 0 ? r + n : r;
}

}  // namespace

const char* charconverttextfont = CHARACTERS;
// -1 means not measured yet; FontLength replaces it on first use.
std::atomic<int> lencharconverttextfont{-1};
// A reference to the expanded table under a public name, not a copy.
const unsigned char (&softrenderbinaryfont)[95][63] = GLYPHS.g;

namespace {

// The table's length, measured at first use (every thread measures the same value).
int FontLength() {
    // Relaxed order is enough because the number stands alone: no other data is published through
    // it, and a thread that still sees -1 only measures again.
    int n = lencharconverttextfont.load(std::memory_order_relaxed);
    if (n < 0) {
        n = (int)std::strlen(charconverttextfont);
        lencharconverttextfont.store(n, std::memory_order_relaxed);
    }
    return n;
}

}  // namespace

int schr(char c) {
    const int n = FontLength();
    for (int i = 0; i < n; i++)
        if (charconverttextfont[i] == c) return i;
    // An unlisted character gets index 0, the space, so Print leaves a blank cell for it and the
    // result is always a valid glyph index.
    return 0;
}

// A size that is negative or too large on either side turns both sides to 0, and then AddSurface
// refuses and the drawing methods find no pixel inside. Existing surfaces are not resized, while
// every pixel access uses the current width, so set the size before adding surfaces.
void CSoftwareRenderer::SetScreen(int w, int h) {
    const bool ok = w >= 0 && h >= 0 && w <= SOFT_LARGEST_SIDE && h <= SOFT_LARGEST_SIDE;
    width = ok ? w : 0;
    height = ok ? h : 0;
}

namespace {

// n pixels set to p: a few written, then copied over the rest in blocks of up to 64 KB from the
// start (block copies, which the thread sanitizer checks as ranges rather than pixel by pixel).
void fillPixels(SoftPixel* s, size_t n, SoftPixel p) {
    size_t done = std::min<size_t>(n, 64);
    for (size_t k = 0; k < done; k++) s[k] = p;
    while (done < n) {
        // The step never exceeds what is already written, so source and destination of the memcpy
        // do not overlap. For n = 200, 64 pixels are written singly, then 64 and 72 are copied.
        // The 8192 cap keeps the source block small on large surfaces.
        const size_t step = std::min({done, n - done, (size_t)8192});
        std::memcpy(s + done, s, step * sizeof(SoftPixel));
        done += step;
    }
}

}  // namespace

// Takes the first free slot and returns its number, or -1 when no size is set, all slots are taken
// or the allocation fails. The new surface does not become the target; that takes a call to
// SetRenderTarget.
int CSoftwareRenderer::AddSurface() {
    if (width <= 0 || height <= 0) return -1;
    for (int i = 0; i < SOFT_SURFACES; i++) {
        if (surfaces[i]) continue;
        const size_t n = (size_t)width * (size_t)height;
        SoftPixel* s = (SoftPixel*)std::malloc(n * sizeof(SoftPixel));
        if (!s) return -1;
        // Cleared: a surface read before its first Clear holds no garbage.
        fillPixels(s, n, {0u, zfar});
        surfaces[i] = s;
        return i;
    }
    return -1;
}

// A slot out of range or without a surface leaves no target, and the drawing methods then do
// nothing and the readers return 0.
void CSoftwareRenderer::SetRenderTarget(int slot) { target = slot >= 0 && slot < SOFT_SURFACES ? surfaces[slot] : nullptr; }

void CSoftwareRenderer::SetParams(int code, int value) {
    // Code 1 picks the depth comparison in Fill: 0 keeps the nearer pixel, 1 the farther one, and
    // any other value accepts every depth. Other codes are ignored.
    if (code == 1) zfunc = value;
}

void CSoftwareRenderer::Clear(int value, float depth) {
    // The product is taken in 64 bits so that it cannot overflow an int.
    const long long n = (long long)width * height;
    if (n <= 0) return;
    if (target) fillPixels(target, (size_t)n, {(unsigned)value, depth});
    // The mapping buffer is reset even without a target. Pixels that Fill does not reach keep this
    // pair, which tells them apart from pixels with a recorded mapping.
    if (coo)
        for (long long k = 0; k < n; k++) coo[k].Init(-666.0f, -666.0f);
}

// Can be called repeatedly, since each pointer is nulled once released. Surfaces come from malloc
// and go back through free, while coo is released with delete[] and so must come from new[].
void CSoftwareRenderer::Free() {
    for (SoftPixel*& s : surfaces) {
        std::free(s);
        s = nullptr;
    }
    // The target only points at one of the surfaces just released and owns nothing, so it has to
    // be dropped with them.
    target = nullptr;
    delete[] coo;
    coo = nullptr;
}

// Writes the colour alone, without a depth test and leaving the stored depth as it was. Line and
// Print rely on the bounds check here for their clipping.
void CSoftwareRenderer::SetValue(int x, int y, unsigned value) {
    if (target && x >= 0 && y >= 0 && x < width && y < height) target[(size_t)y * width + x].value = value;
}

unsigned CSoftwareRenderer::GetValue(int x, int y) const {
    if (!target || x < 0 || y < 0 || x >= width || y >= height) return 0;
    return target[(size_t)y * width + x].value;
}

float CSoftwareRenderer::GetZ(int x, int y) const {
    if (!target || x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
    return target[(size_t)y * width + x].z;
}

// Returns the depth at the pixel or, where that is still at the far plane within 1 unit, the first
// nearer depth among twelve neighbours: the four sides, then the diagonals, then the pixels two
// steps away. When none qualifies, the last depth read is returned.
float CSoftwareRenderer::GetZaround(int x, int y) const {
    static const int AROUND[12][2] = {{1, 0},  {-1, 0}, {0, 1},  {0, -1}, {1, 1},  {-1, 1},
                                      {1, -1}, {-1, -1}, {2, 0}, {-2, 0}, {0, 2}, {0, -2}};
    const float threshold = zfar - 1.0f;
    float d = GetZ(x, y);
    for (int k = 0; k < 12 && d > threshold; k++) d = GetZ(x + AROUND[k][0], y + AROUND[k][1]);
    return d;
}

CVector2 CSoftwareRenderer::GetCoo(int x, int y) const {
    CVector2 r;
    // A pixel outside the surface, or a missing mapping buffer, gives (0, 0), not the (-666, -666)
    // that Clear stores.
    r.Init(0, 0);
    if (coo && x >= 0 && y >= 0 && x < width && y < height) r = coo[(size_t)y * width + x];
    return r;
}

// Gives pixels of value 0 the colour of a direct neighbour; their depth stays unchanged. The
// outermost rows and columns are left out because every pixel handled reads one step in all four
// directions, hence the minimum of 3 by 3.
void CSoftwareRenderer::borders() {
    if (!target || width < 3 || height < 3) return;
    for (int y = 1; y < height - 1; y++)
        for (int x = 1; x < width - 1; x++) {
            SoftPixel* p = target + (size_t)y * width + x;
            if (p->value != 0) continue;
            // The order sets the priority, as the last non-zero value wins: right over left, left
            // over below, below over above.
            const unsigned around[4] = {p[-width].value, p[width].value, p[-1].value, p[1].value};
            for (unsigned v : around)
                if (v != 0) p->value = v;
        }
}

bool FlatDotPixels::Set(const CVector& point, int size, int width, int height) {
    // Written as a negation so that a NaN depth is refused along with zero and negative ones.
    if (!(point.z > 0.0f)) return false;
    const int x = Pix(point.x), y = Pix(point.y);
    // The sums are made in 64 bits because Pix can return values of a thousand million, to which a
    // large size is added.
    if ((long long)x + size < 0 || (long long)y + size < 0 || (long long)x - size >= width || (long long)y - size >= height)
        return false;
    // The box is half open: a centre at x = 10 with size 2 covers columns 8 to 11. Clipping to the
    // surface here lets PrimitiveFlatDot index the target without further checks.
    x0 = std::max(x - size, 0);
    x1 = std::min(x + size, width);
    y0 = std::max(y - size, 0);
    y1 = std::min(y + size, height);
    trimmed = size >= 2;
    // An empty box, as from a size of 0 or less, reports false and nothing is drawn.
    return x1 > x0 && y1 > y0;
}

void CSoftwareRenderer::PrimitiveFlatDot(CVector& point, unsigned value, int size) {
    FlatDotPixels dot;
    if (!target || !dot.Set(point, size, width, height)) return;
    // The whole dot carries the single depth of its centre point.
    for (int y = dot.y0; y < dot.y1; y++)
        for (int x = dot.x0; x < dot.x1; x++)
            if (dot.Covers(x, y)) FlatDotPixels::Draw(target[(size_t)y * width + x], value, point.z);
}

// Takes one step per pixel along the longer axis. The end point is not drawn, and a line whose
// ends coincide draws nothing. From (0, 0) to (4, 2) the steps are 1 and 0.5, which sets (0, 0),
// (1, 0), (2, 1) and (3, 1). The colour parts are added without masking, so each must lie in 0 to
// 255.
void CSoftwareRenderer::Line(int x1, int y1, int x2, int y2, int red, int green, int blue) {
    const long long ax = std::llabs((long long)x2 - x1), ay = std::llabs((long long)y2 - y1);
    const long long n = std::max(ax, ay);
    if (n == 0 || !target) return;
    const unsigned value = 0xFF000000u + ((unsigned)red << 16) + ((unsigned)green << 8) + (unsigned)blue;
    const float dx = (float)((long long)x2 - x1) / (float)n, dy = (float)((long long)y2 - y1) / (float)n;
    float x = (float)x1, y = (float)y1;
    for (long long i = 0; i < n; i++) {
        SetValue(Pix(x), Pix(y), value);
        x += dx;
        y += dy;
    }
}

// Draws the text with (x, y) as the top left corner of the first cell and returns the number of
// characters read, 0 for null text. Only the set pixels of a glyph are written, so the background
// shows through.
int CSoftwareRenderer::Print(int x, int y, const char* text, int red, int green, int blue) {
    FontLength();
    if (!text) return 0;
    const unsigned value = 0xFF000000u + ((unsigned)red << 16) + ((unsigned)green << 8) + (unsigned)blue;
    int n = 0;
    for (; text[n]; n++) {
        const unsigned char* glyph = softrenderbinaryfont[schr(text[n])];
        // Cells are 8 pixels wide for 7 glyph columns, which leaves one empty column between
        // characters.
        const long long left = (long long)x + 8LL * n;
        // A cell starting right of the surface is skipped, but the loop goes on so that the
        // returned count still covers the whole text.
        if (left >= width) continue;
        for (int r = 0; r < 9; r++)
            for (int c = 0; c < 7; c++)
                if (glyph[r * 7 + c]) SetValue((int)(left + c), y + r, value);
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// Triangles.

void CSoftwareRenderer::Fill(int y, int x1, int x2, int value1, int value2, float z1, float z2, float w1, float w2,
                             CVector2& uv1, CVector2& uv2, CVector2&, CVector2&, CVector2&, CVector2&, int mode) {
    if (!target || y < 0 || y >= height || x2 <= 0 || x1 >= width) return;
    // Columns x1 to x2 - 1 are filled, so spans that meet at x2 do not draw the same pixel twice.
    const int xs = std::max(x1, 0), xe = std::min(x2, width);
    const int n = xe - xs;
    if (n <= 0) return;
    const float fn = (float)n;
    const bool depth = (mode & FILL_DEPTH) != 0, rgb = (mode & FILL_RGB) != 0, mapping = (mode & FILL_MAPPING) != 0;
    const bool alphamap = (mode & FILL_ALPHAMAP) != 0, blend = (mode & FILL_BLEND) != 0;
    // FILL_DIRECT only counts together with FILL_WINDOW.
    const bool window = (mode & FILL_WINDOW) != 0, direct = window && (mode & FILL_DIRECT) != 0;
    auto unpack = [](int v, float* c) {
        c[0] = (float)(((unsigned)v >> 16) & 255) / 255.0f;
        c[1] = (float)(((unsigned)v >> 8) & 255) / 255.0f;
        c[2] = (float)((unsigned)v & 255) / 255.0f;
    };
    float c1[3], c2[3];
    unpack(value1, c1);
    unpack(value2, c2);
    // Every quantity advances by one addition per visible pixel.
    float w = w1;
    // Attributes are carried multiplied by the weight and divided by it again at each pixel, so
    // the end with the larger weight pulls harder. With z 2 at weight 1 and z 4 at weight 3,
    // halfway holds 7 / 2 = 3.5 instead of 3. Equal weights give a plain linear blend.
    const float dw = (w2 - w1) / fn;
    float zw = z1 * w1;
    const float dzw = (z2 * w2 - z1 * w1) / fn;
    float cw[3], dcw[3];
    for (int k = 0; k < 3; k++) {
        cw[k] = c1[k] * w1;
        dcw[k] = (c2[k] * w2 - c1[k] * w1) / fn;
    }
    float uw = uv1.x * w1, vw = uv1.y * w1;
    const float duw = (uv2.x * w2 - uv1.x * w1) / fn, dvw = (uv2.y * w2 - uv1.y * w1) / fn;
    const unsigned char* tex = texture;
    const int tw = texture_width, th = texture_height;
    const bool sampled = mapping && tex && tw > 0 && th > 0;
    SoftPixel* row = target + (size_t)y * width;
    for (int x = xs; x < xe; x++, w += dw, zw += dzw, uw += duw, vw += dvw, cw[0] += dcw[0], cw[1] += dcw[1],
             cw[2] += dcw[2]) {
        // Without FILL_DEPTH the span keeps z1 throughout and z2 is not used.
        const float z = depth ? zw / w : z1;
        SoftPixel& p = row[x];
        // The depth tests first: an occluded pixel (most of a bake's reference faces lie behind
        // others) is not sampled.
        if (!(z > 0.0f)) continue;
        // Both limits are inclusive. Like the other depth tests, this is a negated comparison, so
        // a NaN fails it.
        if (window && !(zmin <= z && z <= zmax)) continue;
        if (zfunc == 0 ? !(z < p.z) : zfunc == 1 ? !(z > p.z) : false) continue;
        float col[4] = {c1[0], c1[1], c1[2], 1.0f};
        if (rgb && depth)
            for (int k = 0; k < 3; k++) col[k] = cw[k] / w;
        float u = 0, v = 0;
        if (mapping) {
            u = uw / w;
            v = vw / w;
        }
        if (sampled) {
            if (alphamap) {
                // Alpha maps hold one byte per texel and take the texel the mapping falls in,
                // without smoothing. The colour maps below hold four bytes per texel and blend
                // four neighbours.
                const int i = Wrap(Pix((float)tw * u), tw), j = Wrap(Pix((float)th * v), th);
                col[0] = col[1] = col[2] = 1.0f;
                col[3] = (float)tex[(size_t)j * tw + i] / 255.0f;
            } else {
                const float fx = (float)tw * u, fy = (float)th * v;
                const int ix = Pix(fx), iy = Pix(fy);
                const float ax = fx - (float)ix, ay = fy - (float)iy;
                // The second column and row are wrapped too, so the last texel blends with the
                // first and a repeating texture shows no seam.
                const int X0 = Wrap(ix, tw), X1 = Wrap(X0 + 1, tw), Y0 = Wrap(iy, th), Y1 = Wrap(Y0 + 1, th);
                const unsigned char* t00 = tex + ((size_t)Y0 * tw + X0) * 4;
                const unsigned char* t10 = tex + ((size_t)Y0 * tw + X1) * 4;
                const unsigned char* t01 = tex + ((size_t)Y1 * tw + X0) * 4;
                const unsigned char* t11 = tex + ((size_t)Y1 * tw + X1) * 4;
                for (int k = 0; k < 4; k++) {
                    // Each blend is cut to a whole number before the next one: 10 and 20 at a
                    // quarter give 12.5, kept as 12.
                    const int top = (int)((float)t00[k] + (float)(t10[k] - t00[k]) * ax);
                    const int bottom = (int)((float)t01[k] + (float)(t11[k] - t01[k]) * ax);
                    col[k] = (float)(int)((float)top + (float)(bottom - top) * ay) / 255.0f;
                }
            }
        }
        const int sr = (int)((p.value >> 16) & 255), sg = (int)((p.value >> 8) & 255), sb = (int)(p.value & 255);
        // The order of these branches matters: a direct colour wins over everything, and recording
        // a mapping wins over painting.
        if (direct) {
            p.value = Pack(1.0f, col[0], col[1], col[2]);
        } else if (coo && sampled) {
            // With a mapping buffer present, a textured pixel stores its coordinates here and its
            // colour stays as it was. The depth is still updated below, so the nearest face's
            // mapping is the one that remains under zfunc 0.
            coo[(size_t)y * width + x].Init(u, v);
        } else if (alphamap) {
            const float a = col[3];
            // A nearly clear pixel leaves by continue, so it changes neither colour nor depth and
            // hides nothing drawn later.
            if (!(a > SMALLF2)) continue;
            const float r = (float)sr / 255.0f * (1.0f - a) + a, g = (float)sg / 255.0f * (1.0f - a) + a,
                        b = (float)sb / 255.0f * (1.0f - a) + a;
            // The map acts as coverage of white: each channel moves towards 1 by the share a. The
            // top byte is stored as 0.
            p.value = Pack(0.0f, r, g, b);
        } else if (!sampled) {
            // Without a usable texture the first end's value is written whole, top byte included.
            p.value = (unsigned)value1;
        } else if (blend) {
            const int cr = (int)(col[0] * 255.0f), cg = (int)(col[1] * 255.0f), cb = (int)(col[2] * 255.0f);
            // A non-zero top byte marks a pixel as already painted. The new colour is then
            // averaged with the old, 100 and 200 giving 150; otherwise it is taken alone. The
            // texture's alpha goes into the top byte, so it decides how the next layer treats this
            // pixel.
            const bool drawn = p.value >= 0x01000000u;
            p.value = ((unsigned)(int)(col[3] * 255.0f) << 24) + ((unsigned)(drawn ? (sr + cr) / 2 : cr) << 16) +
                      ((unsigned)(drawn ? (sg + cg) / 2 : cg) << 8) + (unsigned)(drawn ? (sb + cb) / 2 : cb);
        } else {
            const float a = col[3];
            // Ordinary blending by the texture's alpha over the stored colour, with the result
            // marked opaque.
            p.value = Pack(1.0f, (float)sr / 255.0f * (1.0f - a) + col[0] * a, (float)sg / 255.0f * (1.0f - a) + col[1] * a,
                           (float)sb / 255.0f * (1.0f - a) + col[2] * a);
        }
        // Reached only by pixels that passed every test and were written or recorded.
        p.z = z;
    }
}

// A span of one colour and one depth: equal ends, weights of 1 and no mode flags.
void CSoftwareRenderer::Fill(int y, int x1, int x2, int value, float z) {
    CVector2 none;
    none.Init(0, 0);
    Fill(y, x1, x2, value, value, z, z, 1.0f, 1.0f, none, none, none, none, none, none, 0);
}

namespace {

// Selects which attributes Triangle hands to Fill for each row; the mode flags then say how Fill
// treats the pixels.
enum { KIND_FLAT, KIND_Z, KIND_MAPPING, KIND_RGB };

// One side of the walk: x and every attribute, advanced by one addition per row.
struct Edge {
    float q[7], d[7];  // x, z, u, v, r, g, b
    void Start(const float* from, const float* to, int rows) {
        for (int k = 0; k < 7; k++) {
            q[k] = from[k];
            // An edge without rows gets zero steps, which avoids a division by zero on flat tops
            // and bottoms.
            d[k] = rows > 0 ? (to[k] - from[k]) / (float)rows : 0.0f;
        }
    }
    // Jumps over rows above the surface in one multiplication, so a triangle starting far above
    // costs no loop.
    void Skip(int rows) {
        for (int k = 0; k < 7; k++) q[k] += d[k] * (float)rows;
    }
    void Step() {
        for (int k = 0; k < 7; k++) q[k] += d[k];
    }
};

}  // namespace

// Truncates the corners to whole pixels, walks the left and right edges down row by row and gives
// each row to Fill. The triangle is split at its middle vertex: the long edge runs through both
// parts, while the short side is restarted for the lower one.
void CSoftwareRenderer::Triangle(Corner a, Corner b, Corner c, int mode, int kind, int value) {
    if (!target) return;
    Corner A = a, B = b, C = c;
    // Makes A the topmost corner by rotating the three, never by swapping two, so the winding
    // tested below is unchanged.
    if (c.y < a.y && c.y < b.y) {
        A = c, B = a, C = b;
    } else if (b.y < a.y) {
        A = b, B = c, C = a;
    }
    const int ax = Pix(A.x), ay = Pix(A.y), bx = Pix(B.x), by = Pix(B.y), cx = Pix(C.x), cy = Pix(C.y);
    // Twice the signed area; a negative one is a face turned away and is dropped. With y
    // downwards, (0, 0), (10, 0), (0, 10) gives 100 and is drawn, while the reverse order gives
    // -100. Doubles are used because the products of large pixel values would overflow an int.
    const double s = ((double)bx - ax) * ((double)cy - ay) - ((double)by - ay) * ((double)cx - ax);
    if (s < 0) return;
    if (ay >= height) return;
    auto attrs = [](const Corner& p, int x, float* out) {
        const float v[7] = {(float)x, p.z, p.u, p.v, p.r, p.g, p.b};
        std::memcpy(out, v, sizeof v);
    };
    float pa[7], pb[7], pc[7];
    attrs(A, ax, pa);
    attrs(B, bx, pb);
    attrs(C, cx, pc);
    // The winding test has put B on the right and C on the left, so the long edge is the left one
    // exactly when B is the middle vertex.
    const bool bMiddle = by <= cy;
    const int midY = bMiddle ? by : cy, bottomY = bMiddle ? cy : by;
    // The long edge runs from A to the bottom vertex; the short side changes at the middle row.
    Edge left, right;
    Edge& longEdge = bMiddle ? left : right;
    Edge& shortEdge = bMiddle ? right : left;
    longEdge.Start(pa, bMiddle ? pc : pb, bottomY - ay);
    shortEdge.Start(pa, bMiddle ? pb : pc, midY - ay);
    const float invNear = 1.0f / znear, invFar = 1.0f / zfar;
    // The weight is 0 at znear and 1 at zfar, and linear in 1 / z. With planes at 1 and 100, z = 2
    // gives (0.5 - 1) / (0.01 - 1), about 0.505.
    auto weight = [&](float z) { return (1.0f / z - invNear) / (invFar - invNear); };
    // Draws rows from to - 1 and leaves both edges standing at the next row. The last row is
    // excluded, so the two parts, and triangles stacked on a shared row, do not draw it twice.
    auto rows = [&](int from, int to) {
        if (to <= from) return;
        int y = from;
        if (y < 0) {
            const int skip = std::min(to, 0) - y;
            left.Skip(skip);
            right.Skip(skip);
            y += skip;
        }
        // Rows below the surface are not walked. The edges then stop short, which does no harm
        // because nothing further down is drawn.
        const int last = std::min(to, height);
        CVector2 none;
        none.Init(0, 0);
        for (; y < last; y++, left.Step(), right.Step()) {
            const float* l = left.q;
            const float* r = right.q;
            // The left end is cut and the right end rounded, and Fill excludes the right column
            // itself.
            const int x1 = Pix(l[0]), x2 = Pix(r[0] + 0.5f);
            CVector2 uv1, uv2;
            uv1.Init(l[2], l[3]);
            uv2.Init(r[2], r[3]);
            switch (kind) {
            case KIND_FLAT:
                Fill(y, x1, x2, value, value, l[1], l[1], 1.0f, 1.0f, none, none, none, none, none, none, 0);
                break;
            case KIND_Z:
                // The weight divides by z, so a row with an end at zero or negative depth is left
                // out.
                if (l[1] > 0.0f && r[1] > 0.0f)
                    Fill(y, x1, x2, value, value, l[1], r[1], weight(l[1]), weight(r[1]), none, none, none, none,
                         none, none, FILL_DEPTH);
                break;
            case KIND_MAPPING:
                Fill(y, x1, x2, value, value, l[1], r[1], weight(l[1]), weight(r[1]), uv1, uv2, none, none, none,
                     none, mode);
                break;
            default: {
                // Fill takes its end colours as packed integers, so the edge colours, expected in
                // 0 to 1, are cut to 8 bits per channel on each row.
                auto pack = [](const float* c) {
                    return (int)(((unsigned)(int)(c[0] * 255.0f) << 16) + ((unsigned)(int)(c[1] * 255.0f) << 8) +
                                 (unsigned)(int)(c[2] * 255.0f));
                };
                Fill(y, x1, x2, pack(l + 4), pack(r + 4), l[1], r[1], weight(l[1]), weight(r[1]), none, none, none, none,
                     none, none, mode);
            }
            }
        }
    };
    // Upper part: rows A.y to the middle row - 1; a part wholly above row 0 only carries the long
    // edge down.
    if (midY <= 0) {
        longEdge.Skip(midY - ay);
    } else {
        // With a flat top the middle row equals A's row, and this returns at once without moving
        // the edges.
        rows(ay, midY);
    }
    // Lower part: the short side starts again from the middle vertex.
    shortEdge.Start(bMiddle ? pb : pc, bMiddle ? pc : pb, bottomY - midY);
    if (midY < height) rows(midY, bottomY);
}

// All three corners share z, so the depth is constant over the triangle.
void CSoftwareRenderer::Flat(CVector2& a, CVector2& b, CVector2& c, int value, float z) {
    Triangle({a.x, a.y, z, 0, 0, 0, 0, 0}, {b.x, b.y, z, 0, 0, 0, 0, 0}, {c.x, c.y, z, 0, 0, 0, 0, 0}, 0, KIND_FLAT, value);
}

void CSoftwareRenderer::PrimitiveFlatZ(CVector& a, CVector& b, CVector& c, int value) {
    Triangle({a.x, a.y, a.z, 0, 0, 0, 0, 0}, {b.x, b.y, b.z, 0, 0, 0, 0, 0}, {c.x, c.y, c.z, 0, 0, 0, 0, 0}, FILL_DEPTH,
             KIND_Z, value);
}

namespace {

// A corner with position and texture coordinates; its colour stays 0 because mapped triangles take
// theirs from the texture or from value.
CSoftwareRenderer::Corner Mapped(const CVector& p, const CVector2& t) { return {p.x, p.y, p.z, t.x, t.y, 0, 0, 0}; }

}  // namespace

// Paints white through a one-byte alpha map.
void CSoftwareRenderer::PrimitiveFlatMapping(CVector& a, CVector& b, CVector& c, CVector2& ta, CVector2& tb,
                                             CVector2& tc, int value) {
    Triangle(Mapped(a, ta), Mapped(b, tb), Mapped(c, tc), FILL_MAPPING | FILL_DEPTH | FILL_ALPHAMAP, KIND_MAPPING, value);
}

// Blends a four-byte texture by its own alpha; without a texture the triangle is filled with
// value.
void CSoftwareRenderer::PrimitiveFlatMappingRGB(CVector& a, CVector& b, CVector& c, CVector2& ta, CVector2& tb,
                                                CVector2& tc, int value) {
    Triangle(Mapped(a, ta), Mapped(b, tb), Mapped(c, tc), FILL_MAPPING | FILL_DEPTH, KIND_MAPPING, value);
}

// Averages the texture with what is already painted instead of using its alpha as the blending
// share.
void CSoftwareRenderer::PrimitiveFlatMappingRGBBlend(CVector& a, CVector& b, CVector& c, CVector2& ta, CVector2& tb,
                                                     CVector2& tc, int value) {
    Triangle(Mapped(a, ta), Mapped(b, tb), Mapped(c, tc), FILL_MAPPING | FILL_DEPTH | FILL_BLEND, KIND_MAPPING, value);
}

void CSoftwareRenderer::PrimitiveFlatMappingRGBBlendDZ(CVector& a, CVector& b, CVector& c, CVector2& ta, CVector2& tb,
                                                       CVector2& tc, int value) {
    // The same averaging, limited to pixels whose depth lies between zmin and zmax.
    Triangle(Mapped(a, ta), Mapped(b, tb), Mapped(c, tc), FILL_MAPPING | FILL_DEPTH | FILL_BLEND | FILL_WINDOW,
             KIND_MAPPING, value);
}

void CSoftwareRenderer::PrimitiveRGBBlendDZ(CVector& a, CVector& b, CVector& c, CVector& ca, CVector& cb, CVector& cc,
                                            int) {
    // The corner colours travel in the r, g and b attributes. FILL_DIRECT is tested first in Fill,
    // so each accepted pixel is replaced by the opaque interpolated colour, even where something
    // was painted before.
    Triangle({a.x, a.y, a.z, 0, 0, ca.x, ca.y, ca.z}, {b.x, b.y, b.z, 0, 0, cb.x, cb.y, cb.z},
             {c.x, c.y, c.z, 0, 0, cc.x, cc.y, cc.z}, FILL_RGB | FILL_DEPTH | FILL_BLEND | FILL_WINDOW | FILL_DIRECT,
             KIND_RGB, 0);
}
