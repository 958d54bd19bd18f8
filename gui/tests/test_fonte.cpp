// Bitmap fonts: the cut of rows into glyphs (default set, double quotes, the spacing of generated
// rows), the strips and pages of the atlas, the refused rows, measures, and the drawing on the
// headless context (alpha doubling, screen parity, the partial reveal, what a text touches).
#include "gui/fonte.h"

#include "gui/font2d.h"
#include "gui/tests/guidraw.h"
#include "image/image.h"
#include "image/png.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "render/textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A row picture: glyph k is widths[k] columns of (r, g, b, alpha), after `gap` empty columns.
unsigned char* row(const std::vector<int>& widths, int gap, int height, int* width, unsigned char alpha = 255,
                   std::vector<int>* starts = nullptr) {
    int w = gap;
    for (int g : widths) w += g + gap;
    unsigned char* p = (unsigned char*)std::calloc((size_t)w * height, 4);
    int x = gap;
    for (int g : widths) {
        if (starts) starts->push_back(x);
        for (int c = x; c < x + g; c++)
            for (int y = 0; y < height; y++) {
                unsigned char* q = p + 4 * ((size_t)y * w + c);
                q[0] = 200, q[1] = 100, q[2] = 50, q[3] = alpha;
            }
        x += g + gap;
    }
    *width = w;
    return p;
}

int defaultCount() { return 255 - 33 + 1; }

}  // namespace

TEST(Fonte, DefaultSetAndCharacterMap) {
    std::vector<int> widths;
    for (int i = 0; i < defaultCount(); i++) widths.push_back(1 + i % 7);
    std::vector<int> starts;
    int w;
    unsigned char* p = row(widths, 3, 10, &w, 255, &starts);
    Fonte f;
    ASSERT_TRUE(f.MemLoad(p, w, 10, nullptr, 100));
    EXPECT_EQ((int)std::strlen(f.set), 223);
    // Capital A is the 33rd run; the map of code 65 holds 32.
    EXPECT_EQ(f.map[65], 32);
    EXPECT_EQ(f.Glyph('A').x, starts[32]);
    EXPECT_EQ(f.Glyph('A').width, widths[32]);
    EXPECT_EQ(f.widest, 7);
    EXPECT_EQ(f.height, 10);
    // A code outside the set (a blank, a control code) shows the set's first glyph.
    EXPECT_EQ(f.RechercheCarac('\x07'), 0);
    EXPECT_EQ(f.RechercheCarac((char)255), 222);
    EXPECT_EQ(f.pixels, nullptr);  // the picture is freed by the load
}

TEST(Fonte, StripsAndPages) {
    // {glyph count, width, height} -> pages, and the strip rows expected.
    struct Case {
        int count, width, height, pages;
        std::vector<int> rows;  // atlas row of each strip's first glyph, page by page
        std::vector<int> strip_pages;
    };
    const Case cases[] = {
        {30, 100, 20, 1, {0, 21}, {0, 0}},           // 3000 pixels at height 20: two strips on one page
        {50, 100, 1000, 2, {0, 1001, 0}, {0, 0, 1}},  // height 1000: the third strip starts page 1
        {3, 2047, 2047, 3, {0, 0, 0}, {0, 1, 2}},    // the widest and tallest glyphs: a page each
    };
    for (const Case& c : cases) {
        std::vector<FonteGlyph> g(c.count);
        for (int i = 0; i < c.count; i++) g[i] = {i * c.width, c.width, 0, 0, 0, 0, 0};
        EXPECT_EQ(FontePack(g.data(), c.count, c.height), c.pages) << c.height;
        std::vector<int> rows, pages;
        for (int i = 0; i < c.count; i++)
            if (i == 0 || g[i].atlasY != g[i - 1].atlasY || g[i].texture != g[i - 1].texture) {
                rows.push_back(g[i].atlasY);
                pages.push_back(g[i].texture);
                EXPECT_EQ(g[i].atlasX, 0);
            } else {
                EXPECT_EQ(g[i].atlasX, g[i - 1].atlasX + c.width);
            }
        EXPECT_EQ(rows, c.rows) << c.height;
        EXPECT_EQ(pages, c.strip_pages) << c.height;
    }
    // Glyphs too far apart to share a strip, one strip a page: 65 pages, more than a font takes
    // (such a row is refused by the loads; its picture would be too large to build here).
    std::vector<FonteGlyph> far(65);
    for (int i = 0; i < 65; i++) far[i] = {i * 2048, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(FontePack(far.data(), 65, 1024), FONTE_MAX_PAGES + 1);
}

TEST(Fonte, DoubleQuoteTakesTwoRunsOnlyWithASurplus) {
    // Evenly drawn rows: "!" one run, '"' two strokes, "#" one run.
    int w;
    unsigned char* p = row({2, 1, 1, 3}, 2, 8, &w);
    Fonte f;
    ASSERT_TRUE(f.MemLoad(p, w, 8, "!\"#", 0));
    EXPECT_EQ(f.Glyph('"').x, 6);
    EXPECT_EQ(f.Glyph('"').width, 4);  // both strokes and the gap between them
    EXPECT_EQ(f.Glyph('#').x, 12);
    p = row({2, 1, 3}, 2, 8, &w);
    ASSERT_TRUE(f.MemLoad(p, w, 8, "!\"#", 0));
    EXPECT_EQ(f.Glyph('"').width, 1);
    EXPECT_EQ(f.Glyph('#').width, 3);
    // Load: the same rule on a PNG with alpha.
    p = row({2, 1, 1, 3}, 2, 8, &w);
    IMAGE_DATAS image = {p, w, 8, 1, 0};
    SAVE_PNG("quote.png", &image, 0);
    std::free(p);
    ASSERT_TRUE(f.Load("quote.png", "!\"#", 0));
    EXPECT_EQ(f.Glyph('"').width, 4);
    EXPECT_EQ(f.Glyph('#').width, 3);
}

TEST(Fonte, LoadWithoutAlphaCutsByTheBackground) {
    // RGB picture on a blue background: the glyphs are the columns of another colour.
    const int w = 12, h = 4;
    std::vector<unsigned char> rgba((size_t)w * h * 4);
    for (int i = 0; i < w * h; i++) {
        const int x = i % w;
        const bool glyph = (x >= 2 && x < 4) || (x >= 7 && x < 10);
        rgba[4 * i] = glyph ? 255 : 0;
        rgba[4 * i + 1] = glyph ? 255 : 0;
        rgba[4 * i + 2] = 255;
        rgba[4 * i + 3] = 255;
    }
    IMAGE_DATAS image = {rgba.data(), w, h, 0, 0};
    SAVE_PNG("background.png", &image, 0);
    Fonte f;
    f.SetBackgroundColor(0, 0, 255, 255);
    ASSERT_TRUE(f.Load("background.png", "ab", 0));
    EXPECT_EQ(f.Glyph('a').x, 2);
    EXPECT_EQ(f.Glyph('a').width, 2);
    EXPECT_EQ(f.Glyph('b').x, 7);
    EXPECT_EQ(f.Glyph('b').width, 3);
}

TEST(Fonte, RefusedRowsLeaveTheFontEmpty) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<int> glyphs;
        int charset_length;  // 0: the default set
    };
    const Case cases[] = {
        {"a glyph 2048 wide", 0, 4, {2048}, 1},
        {"a row 2048 high", 0, 2048, {1}, 1},
        {"a row 0 high", 0, 0, {1}, 1},
        {"257 characters", 0, 4, {1}, 257},
    };
    for (const Case& c : cases) {
        int w;
        unsigned char* p = row(c.glyphs, 1, c.height > 0 ? c.height : 1, &w);
        std::string set;
        for (int i = 0; i < c.charset_length; i++) set += (char)(1 + i % 255);
        Fonte f;
        // A font loaded before keeps nothing of it.
        int w0;
        unsigned char* before = row({3, 3}, 1, 5, &w0);
        ASSERT_TRUE(f.MemLoad(before, w0, 5, "ab", 0));
        EXPECT_FALSE(f.MemLoad(p, w, c.height, c.charset_length ? set.c_str() : nullptr, 0)) << c.what;
        EXPECT_TRUE(f.Empty()) << c.what;
        EXPECT_EQ(f.Glyph('a').width, 0) << c.what;
        EXPECT_EQ(f.LenString("ab"), 2 * f.spacing) << c.what;
    }
    // An unreadable or damaged PNG.
    Fonte f;
    EXPECT_FALSE(f.Load("missing.png", nullptr, 0));
    EXPECT_TRUE(f.Empty());
    FILE* bad = std::fopen("bad.png", "wb");
    std::fputs("\x89PNG\r\n\x1a\n not a picture", bad);
    std::fclose(bad);
    EXPECT_FALSE(f.Load("bad.png", nullptr, 0));
    EXPECT_TRUE(f.Empty());
}

TEST(Fonte, Measures) {
    int w;
    // "1" 4, "2" 6, ":" 2, "3" 5, "4" 3 wide.
    unsigned char* p = row({4, 6, 2, 5, 3}, 2, 7, &w);
    Fonte f;
    ASSERT_TRUE(f.MemLoad(p, w, 7, "12:34", 0));
    f.SetEspacement(1.0f);
    f.SetEspace(4.0f);
    EXPECT_FLOAT_EQ(f.LenString("12 3"), 5 + 7 + 4 + 6);
    EXPECT_FLOAT_EQ(f.LenStrings("12 3", 0.5f), (5 + 7 + 4 + 6) * 0.5f);
    // Fixed pitch: every non-blank character, the colon too, is a cell of the widest digit + 1.
    EXPECT_FLOAT_EQ(f.LenStringW("12:34"), 5 * 7);
    EXPECT_EQ(f.digit, 6);
    f.divisor = 2.0f;
    EXPECT_FLOAT_EQ(f.LenString("2"), 3 + 1);
}

// The cut of DejaVu rows made by the generator: every character's glyph is the one it renders
// alone (the double quote and the diaeresis in two strokes, the empty non-breaking space), at the
// sizes and parameters the editor uses, through both loads.
TEST(Fonte, GeneratedRowsCutIntoTheirOwnGlyphs) {
    struct Case {
        int size, bold, shadow;
        bool simpleLoad;  // sMemLoad (the editor font), else MemLoad
    };
    const Case cases[] = {{48, 12, 10, true}, {25, 0, 3, false}, {11, 0, 0, false}, {8, 0, 0, true},
                          {40, 0, 0, false}, {100, 0, 0, true}};
    for (const Case& c : cases) {
        CFont2DGenerator g;
        g.init();
        g.setParams(2, (unsigned)c.size);
        g.setParams(11, (unsigned)c.bold);
        g.setParams(5, 0);
        if (c.shadow) g.setParams(6, (unsigned)(c.shadow | c.shadow << 16));
        ASSERT_TRUE(g.load(DEJAVU));
        unsigned char* rowPixels = g.generate();
        ASSERT_NE(rowPixels, nullptr);
        Fonte f;
        ASSERT_TRUE(c.simpleLoad ? f.sMemLoad(rowPixels, g.bitmapWidth, g.bitmapHeight, nullptr, 0)
                                 : f.MemLoad(rowPixels, g.bitmapWidth, g.bitmapHeight, nullptr, 0));
        int mismatches = 0;
        for (int code = 33; code <= 255; code++) {
            const char text[2] = {(char)code, 0};
            unsigned char* alone = g.generate(text);
            ASSERT_NE(alone, nullptr);
            int first = -1, last = -1;
            for (int x = 0; x < g.bitmapWidth; x++)
                for (int y = 0; y < g.bitmapHeight; y++)
                    if (alone[4 * ((size_t)y * g.bitmapWidth + x) + 3]) {
                        if (first < 0) first = x;
                        last = x;
                    }
            std::free(alone);
            const int width = first < 0 ? 0 : last - first + 1;
            // The halving may join or part one column at the glyph's edges.
            if (std::abs(f.Glyph((char)code).width - width) > 1) {
                mismatches++;
                ADD_FAILURE() << "size " << c.size << " code " << code << ": cut " << f.Glyph((char)code).width
                              << ", alone " << width;
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(f.Glyph((char)160).width, 0) << c.size;
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing on the headless context.

namespace {

using FonteDraw = GuiDraw;

// The RGBA texels of texture n of the current container.
std::vector<unsigned char> texels(int n, int side) {
    std::vector<unsigned char> v((size_t)side * side * 4);
    CTextureAPI* t = Render.Textures->get(n);
    if (!t) return {};
    glBindTexture(GL_TEXTURE_2D, t->name());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, v.data());
    return v;
}

// The bounding box of the lit pixels of the window (x0, y0 from the top left; x1, y1 exclusive).
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};
Box litBox() {
    std::vector<unsigned char> p = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    Box b;
    for (int y = 0; y < GLTest::HEIGHT; y++)
        for (int x = 0; x < GLTest::WIDTH; x++) {
            const unsigned char* q = &p[4 * ((size_t)y * GLTest::WIDTH + x)];
            if (q[0] + q[1] + q[2] > 30) {
                const int top = GLTest::HEIGHT - 1 - y;
                if (x < b.x0) b.x0 = x;
                if (top < b.y0) b.y0 = top;
                if (x + 1 > b.x1) b.x1 = x + 1;
                if (top + 1 > b.y1) b.y1 = top + 1;
            }
        }
    return b;
}

}  // namespace

TEST_F(FonteDraw, AtlasDoublesAlphaAndKeepsColours) {
    // Glyphs of alpha 100 and 200: 200 and 255 in the atlas.
    int w;
    unsigned char* p = row({3}, 2, 4, &w, 100);
    unsigned char* q = row({3}, 2, 4, &w, 200);
    Fonte a, b;
    a.SetAPI(&Render);
    b.SetAPI(&Render);
    ASSERT_TRUE(a.MemLoad(p, w, 4, "a", 3000));
    ASSERT_TRUE(b.sMemLoad(q, w, 4, "b", 3001));
    EXPECT_EQ(a.lastPage, 0);
    std::vector<unsigned char> ta = texels(3000, FONTE_PAGE), tb = texels(3001, FONTE_PAGE);
    ASSERT_FALSE(ta.empty());
    ASSERT_FALSE(tb.empty());
    EXPECT_EQ(ta[3], 200);
    EXPECT_EQ(tb[3], 255);
    EXPECT_EQ(ta[0], 200);
    EXPECT_EQ(ta[1], 100);
    EXPECT_EQ(ta[2], 50);
    EXPECT_EQ(ta[4 * 3 + 3], 0);  // the strip ends with the glyph
    a.Free();
    b.Free();
    EXPECT_FALSE(Render.IsActiveTexture(3000));
}

TEST_F(FonteDraw, OddScreenSizesShiftGlyphsByHalfAPixel) {
    int w;
    Fonte f;
    f.SetAPI(&Render);
    unsigned char* p = row({3}, 2, 4, &w);
    ASSERT_TRUE(f.MemLoad(p, w, 4, "a", 3000));
    auto firstX = [&](int screenWidth) {
        Render.Flush();
        Render.WindowWidth = screenWidth;
        f.AffCaractere(10, 10, 'a', 1, 1, 1);
        const float x = Render.QuadBatch.Positions[3 * 4 * (Render.QuadCount - 1)];
        Render.Flush();
        return x;
    };
    EXPECT_FLOAT_EQ(firstX(1023) - firstX(1024), 0.5f);
    Render.WindowWidth = WIDTH;
    f.Free();
}

// A glyph's quad covers only its inked rows: the picture is the one of the whole cell, at scale 1,
// at other scales and at fractional places; lower-case letters are cut, every cut within its cell.
TEST_F(FonteDraw, InkedRowsDrawTheWholeCellsPicture) {
    CFont2DGenerator g;
    g.init();
    g.setParams(2, 24);
    g.setParams(5, 0);
    ASSERT_TRUE(g.load(DEJAVU));
    unsigned char* r = g.generate();
    ASSERT_NE(r, nullptr);
    Fonte f;
    f.SetAPI(&Render);
    ASSERT_TRUE(f.sMemLoad(r, g.bitmapWidth, g.bitmapHeight, nullptr, 3000));
    for (int i = 0; i < FONTE_MAX_CHARACTERS; i++) {
        const FonteGlyph& k = f.glyphs[i];
        EXPECT_GE(k.inkTop, 0);
        EXPECT_LE(k.inkTop + k.inkRows, f.height);
    }
    EXPECT_LT(f.Glyph('a').inkRows, f.height);
    EXPECT_GT(f.Glyph('a').inkRows, 0);
    auto picture = [&] {
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        f.AffString(17, 33, "Kestomar g|j() 12:34", 1, 0.8f, 0.5f);
        f.AffString2(10.5f, 80.25f, "The quick brown fox, (jumps)", 0.5f, 1, 1, 1);
        f.AffString2(3.75f, 120.5f, "Wide_glyphs {y}", 1.3f, 0.2f, 1, 1);
        for (int c = 0; c < 12; c++) f.AffCaractere1(20 + 13.3f * (float)c, 190.6f, "qypgjdbklhf@"[c], 0.7f, 1, 1, 0);
        Render.Flush();
        return gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    };
    const std::vector<unsigned char> cut = picture();
    for (FonteGlyph& k : f.glyphs) k.inkTop = k.inkRows = 0;  // the whole cells
    EXPECT_EQ(picture(), cut);
    f.Free();
}

TEST_F(FonteDraw, TextsTouchOnlyTheirBox) {
    CFont2DGenerator g;
    g.init();
    g.setParams(2, 20);
    g.setParams(5, 0);
    ASSERT_TRUE(g.load(DEJAVU));
    unsigned char* r = g.generate();
    ASSERT_NE(r, nullptr);
    Fonte f;
    f.SetAPI(&Render);
    ASSERT_TRUE(f.sMemLoad(r, g.bitmapWidth, g.bitmapHeight, nullptr, 3000));
    for (const char* text : {"Kestomar", "g|j()", "12:34 W"}) {
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        f.AffString(17, 33, text, 1, 1, 1);
        Render.Flush();
        const Box b = litBox();
        ASSERT_FALSE(b.empty()) << text;
        EXPECT_GE(b.x0, 17) << text;
        EXPECT_GE(b.y0, 33) << text;
        EXPECT_LE(b.x1, 17 + (int)f.LenString(text) + 1) << text;
        EXPECT_LE(b.y1, 33 + f.height + 1) << text;
    }
    // Half a text of 100 pixels: only its first 50 columns, the glyph crossing column 50 cut.
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    const char* text = "WWWWWWWWWWWWWWW";
    ASSERT_GT(f.LenString(text), 100);
    f.AffString_portion(20, 40, 0.5f, text, 1, 1, 1);
    Render.Flush();
    Box b = litBox();
    EXPECT_LE(b.x1, 20 + (int)(f.LenString(text) * 0.5f) + 1);
    EXPECT_GE(b.x1, 20 + (int)(f.LenString(text) * 0.5f) - 2);
    // An empty font draws nothing.
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    Fonte empty;
    empty.SetAPI(&Render);
    empty.AffString(10, 10, "abc", 1, 1, 1);
    Render.Flush();
    EXPECT_TRUE(litBox().empty());
    f.Free();
}

TEST_F(FonteDraw, PagesMadeAtFirstUseHoldTheCellsInkedRows) {
    // Each kind of load: its pages are made when first used, whether the font still exists or
    // not, and the rows each glyph's quad covers are those of its cell in the page that holds ink
    // (with one row of margin either side).
    const int w = 40, h = 9;
    // Glyphs at columns 3-6, 10-11 and 20-27; rows 0-2 of the first two
    // and 7-8 of the last are background (blue, or alpha 0 with a colour).
    auto picture = [&](bool alpha) {
        std::vector<unsigned char> p((size_t)w * h * 4);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                unsigned char* q = &p[4 * ((size_t)y * w + x)];
                const bool column = (x >= 3 && x < 7) || (x >= 10 && x < 12) || (x >= 20 && x < 28);
                const bool ink = column && !(x < 12 && y < 3) && !(x >= 20 && y >= 7);
                q[0] = ink ? 250 : 9, q[1] = ink ? (unsigned char)(20 * y) : 9, q[2] = ink ? 40 : 255;
                q[3] = alpha ? (ink ? (unsigned char)(60 + 20 * y) : 0) : 255;
            }
        return p;
    };
    struct Case {
        const char* name;
        std::function<bool(Fonte&, int)> load;
    };
    const std::vector<Case> cases = {
        {"RGB cut by the background",
         [&](Fonte& f, int first) {
             std::vector<unsigned char> p = picture(false);
             IMAGE_DATAS image = {p.data(), w, h, 0, 0};
             SAVE_PNG("inked.png", &image, 0);
             f.SetBackgroundColor(9, 9, 255, 255);
             return f.Load("inked.png", "abc", first);
         }},
        {"alpha kept",
         [&](Fonte& f, int first) {
             std::vector<unsigned char> p = picture(true);
             IMAGE_DATAS image = {p.data(), w, h, 1, 0};
             SAVE_PNG("inked.png", &image, 0);
             return f.Load("inked.png", "abc", first);
         }},
        {"alpha doubled",
         [&](Fonte& f, int first) {
             std::vector<unsigned char> p = picture(true);
             unsigned char* rgba = (unsigned char*)std::malloc(p.size());
             std::memcpy(rgba, p.data(), p.size());
             return f.MemLoad(rgba, w, h, "abc", first);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fonte kept;
        kept.SetAPI(&Render);
        {
            Fonte gone;
            gone.SetAPI(&Render);
            ASSERT_TRUE(k.load(gone, 3100));
            ASSERT_TRUE(k.load(kept, 3000));
            EXPECT_EQ(Render.Textures->get(3000)->Name, 0u);  // not made yet
            EXPECT_EQ(Render.Textures->get(3100)->Name, 0u);
        }
        const int side = kept.pageWidth[0];  // the texels' row length
        const std::vector<unsigned char> page = texels(3000, std::max(side, kept.pageHeight[0]));
        EXPECT_EQ(texels(3100, std::max(side, kept.pageHeight[0])), page);
        int inked = 0;
        for (char c : {'a', 'b', 'c'}) {
            const FonteGlyph& g = kept.Glyph(c);
            int top = -1, bottom = -1;
            for (int y = 0; y < kept.height; y++)
                for (int x = 0; x < g.width; x++)
                    if (page[4 * ((size_t)(g.atlasY + y) * side + g.atlasX + x) + 3]) {
                        if (top < 0) top = y;
                        bottom = y + 1;
                    }
            ASSERT_GE(top, 0) << c;
            EXPECT_EQ(g.inkTop, std::max(0, top - 1)) << c;
            EXPECT_EQ(g.inkTop + g.inkRows, std::min(kept.height, bottom + 1)) << c;
            inked += g.inkRows < kept.height;
        }
        EXPECT_EQ(inked, 3);  // every cell has rows without ink here
        kept.Free();
        EXPECT_FALSE(Render.IsActiveTexture(3000));
        Render.FreeTexture(3100);
    }
}
