// The font atlas generator: the row text, the layout of blanks, thresholds, outlines, gradients,
// shadows, even sizes, the limits of user parameters and the font description script.
#include "gui/font2d.h"

#include "gui/fontfiles.h"
#include "core/framestate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void write(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// A coverage picture of W x H, every byte v.
unsigned char* coverage(int W, int H, unsigned char v) {
    unsigned char* c = (unsigned char*)std::malloc((size_t)W * H);
    std::memset(c, v, (size_t)W * H);
    return c;
}

const unsigned char* px(const unsigned char* rgba, int W, int x, int y) { return rgba + 4 * ((size_t)y * W + x); }

}  // namespace

TEST(Font2D, RowText) {
    char text[670];
    Font2DRowText(text, false);
    ASSERT_EQ(std::strlen(text), 669u);
    const unsigned char begin[] = {33, 32, 32, 34, 32, 32};
    EXPECT_EQ(std::memcmp(text, begin, 6), 0);
    const unsigned char end[] = {255, 32, 32};
    EXPECT_EQ(std::memcmp(text + 666, end, 3), 0);
    Font2DRowText(text, true);
    EXPECT_EQ(text[3], '\'');  // the simple row draws an apostrophe for the double quote
    EXPECT_EQ(readbit((const unsigned char*)"\x05\x80", 0, 0), 1);
    EXPECT_EQ(readbit((const unsigned char*)"\x05\x80", 1, 0), 0);
    EXPECT_EQ(readbit((const unsigned char*)"\x05\x80", 15, 0), 1);
    EXPECT_EQ(readbit((const unsigned char*)"\x05\x80", 7, 1), 1);
}

TEST(Font2D, ThresholdGradientShadowAndOutline) {
    CFont2DGenerator g;
    g.outlinePasses = 0;
    // 120 is dropped, 121 kept.
    for (int v : {120, 121}) {
        unsigned char* work = g.paint(coverage(4, 4, (unsigned char)v), 4, 4);
        ASSERT_NE(work, nullptr);
        EXPECT_EQ(px(work, 4, 1, 1)[3], v == 121 ? 255 : 0) << v;
        std::free(work);
    }
    // Text colour from red at the top to blue at the bottom over 100 rows: row 50 is (128, 0, 127).
    g.setParams(3, 0x0000ff);
    g.setParams(4, 0xff0000);
    int32_t text[3], outline[3];
    g.rowColour(50, 100, text, outline);
    EXPECT_EQ(text[0], 128);
    EXPECT_EQ(text[1], 0);
    EXPECT_EQ(text[2], 127);
    // A glyph pixel at (10, 10) casts a black shadow of alpha 128 at (13, 13); it covers its own.
    g.setParams(1, 0xffffff);
    g.setParams(6, 3 | 3 << 16);
    g.setParams(13, 128);
    unsigned char* c = coverage(20, 20, 0);
    c[10 * 20 + 10] = 255;
    c[13 * 20 + 16] = 255;
    c[10 * 20 + 13] = 255;  // its shadow falls on (16, 13), a glyph pixel
    unsigned char* work = g.paint(c, 20, 20);
    ASSERT_NE(work, nullptr);
    const unsigned char* s = px(work, 20, 13, 13);
    EXPECT_EQ(s[0] + s[1] + s[2], 0);
    EXPECT_EQ(s[3], 128);
    EXPECT_EQ(px(work, 20, 16, 13)[0], 255);
    EXPECT_EQ(px(work, 20, 16, 13)[3], 255);
    EXPECT_EQ(px(work, 20, 14, 14)[3], 0);
    std::free(work);
    // A texture fills glyph pixels (repeated from the picture's corner), not their shadow, and
    // outline pixels keep the outline colour; pixels left of the shadow offset get none.
    const unsigned char tex[2 * 4] = {1, 2, 3, 9, 4, 5, 6, 9};
    g.texture = tex;
    g.textureWidth = 2;
    g.textureHeight = 1;
    g.setParams(8, 0x00ff00);
    c = coverage(6, 6, 0);
    c[4 * 6 + 3] = 255;
    c[4 * 6 + 4] = 128;  // 128 passes the threshold: a glyph pixel too
    work = g.paint(c, 6, 6);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(px(work, 6, 3, 4), px(work, 6, 3, 4) + 4), (std::vector<unsigned char>{4, 5, 6, 255}));
    EXPECT_EQ(std::vector<unsigned char>(px(work, 6, 4, 4), px(work, 6, 4, 4) + 4), (std::vector<unsigned char>{1, 2, 3, 255}));
    EXPECT_EQ(px(work, 6, 0, 0)[3], 0);
    std::free(work);
    g.texture = nullptr;
    g.outlinePasses = 1;
    c = coverage(6, 6, 0);
    c[2 * 6 + 2] = 255;
    work = g.paint(c, 6, 6);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(px(work, 6, 3, 2), px(work, 6, 3, 2) + 4), (std::vector<unsigned char>{0, 255, 0, 255}));
    EXPECT_EQ(std::vector<unsigned char>(px(work, 6, 5, 5), px(work, 6, 5, 5) + 4), (std::vector<unsigned char>{0, 0, 0, 128}))
        << "the outline's shadow";
    std::free(work);
    g.outlinePasses = 0;
    // Two outline passes: the set pixel stays 255, all within a Manhattan distance of 2 become 128.
    unsigned char* o = coverage(9, 9, 0);
    o[4 * 9 + 4] = 255;
    o = g.makeOutline(o, 9, 9);
    o = g.makeOutline(o, 9, 9);
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 9; x++) {
            const int d = std::abs(x - 4) + std::abs(y - 4);
            EXPECT_EQ(o[y * 9 + x], d == 0 ? 255 : d <= 2 ? 128 : 0) << x << "," << y;
        }
    std::free(o);
}

// The row is the work picture halved: the painting by spans of sixteen columns (blank ones
// skipped, the others halved from counts of pixel kinds) gives what painting the whole picture and
// averaging each 2 x 2 block gives, whatever the shadow offsets, outlines, gradients and textures.
TEST(Font2D, RowIsTheWorkPictureHalved) {
    const unsigned char tex[3 * 2 * 4] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120,
                                          130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 230, 240};
    struct Case {
        int size, bold, outline;
        unsigned shadow;  // x low 16 bits, y high; 0: none
        int opacity;
        bool textured;
    };
    const Case cases[] = {{20, 0, 0, 0, 128, false},           {20, 0, 2, 3 | 5u << 16, 90, false},
                          {33, 4, 1, 17 | 9u << 16, 255, false}, {15, 0, 0, 40 | 1u << 16, 128, false},
                          {24, 2, 1, 7 | 7u << 16, 128, true},   {12, 0, 3, 0, 128, false},
                          {28, 3, 0, 11 | 4u << 16, 200, false}, {26, 5, 0, 0, 128, true}};
    for (const Case& c : cases) {
        CFont2DGenerator g;
        g.init();
        g.setParams(2, (unsigned)c.size);
        g.setParams(11, (unsigned)c.bold);
        g.setParams(5, (unsigned)c.outline);
        g.setParams(3, 0x2080ff);
        g.setParams(4, 0xff4010);
        g.setParams(9, 0x00ff00);
        g.setParams(10, 0x3010c0);
        if (c.shadow) g.setParams(6, c.shadow);
        g.setParams(13, (unsigned)c.opacity);
        if (c.textured) {
            g.texture = tex;
            g.textureWidth = 3;
            g.textureHeight = 2;
        }
        ASSERT_TRUE(g.load(DEJAVU));
        const char* text = "Wg\"%@ j1";
        unsigned char* coverage = g.string(text);
        ASSERT_NE(coverage, nullptr);
        const int W = g.bitmapWidth, H = g.bitmapHeight;
        unsigned char* work = g.paint(coverage, W, H);
        ASSERT_NE(work, nullptr);
        unsigned char* row = g.generate(text);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(g.bitmapWidth, W / 2);
        ASSERT_EQ(g.bitmapHeight, H / 2);
        int differing = 0;
        for (int y = 0; y < H / 2; y++)
            for (int x = 0; x < W / 2; x++)
                for (int k = 0; k < 4; k++) {
                    const int sum = px(work, W, 2 * x, 2 * y)[k] + px(work, W, 2 * x + 1, 2 * y)[k] +
                                    px(work, W, 2 * x, 2 * y + 1)[k] + px(work, W, 2 * x + 1, 2 * y + 1)[k];
                    if (px(row, W / 2, x, y)[k] != sum / 4) differing++;
                }
        EXPECT_EQ(differing, 0) << "size " << c.size << " shadow " << c.shadow;
        std::free(work);
        std::free(row);
    }
}

TEST(Font2D, LayoutOfTexts) {
    CFont2DGenerator g;
    g.init();
    g.setParams(2, 30);
    ASSERT_TRUE(g.load(DEJAVU));
    EXPECT_GT(g.ascent, 0);
    EXPECT_LT(g.descent, 0);
    // Even sizes whatever the text and the (odd) shadow offsets.
    for (unsigned shadow : {0u, 3u | 5u << 16}) {
        if (shadow) g.setParams(6, shadow);
        for (const char* text : {"A", "AB", "W.", " ", "gjq|"}) {
            unsigned char* c = g.string(text);
            ASSERT_NE(c, nullptr) << text;
            EXPECT_EQ(g.bitmapWidth % 2, 0) << text;
            EXPECT_EQ(g.bitmapHeight % 2, 0) << text;
            std::free(c);
        }
    }
    g.shadow = 0;
    // A blank advances the pen by 640 (10 pixels of the double render) more than the empty
    // non-breaking space of the same advance.
    unsigned char* a = g.string("A A");
    const int blank = g.bitmapWidth;
    unsigned char* b = g.string("A\xa0" "A");
    EXPECT_NEAR(blank - g.bitmapWidth, 10, 1);
    std::free(a);
    std::free(b);
    // A text's last glyph is whole: its right column is lit.
    unsigned char* row = g.generate("MW");
    ASSERT_NE(row, nullptr);
    int right = -1;
    for (int y = 0; y < g.bitmapHeight; y++)
        for (int x = 0; x < g.bitmapWidth; x++)
            if (px(row, g.bitmapWidth, x, y)[3] && x > right) right = x;
    EXPECT_GT(right, g.bitmapWidth / 2);
    EXPECT_LT(right, g.bitmapWidth - 1);  // an empty column after the W: nothing was cut
    std::free(row);
}

TEST(Font2D, UserParametersAreBounded) {
    struct Case {
        unsigned code, value;
        const char* error;
    };
    const Case cases[] = {
        {5, 65, "outline passes"},
        {11, 65, "bold factor"},
        {6, 2000 | 2000u << 16, "shadow offsets"},
        {2, 257, "size"},
        {2, 0, "size"},
    };
    for (const Case& c : cases) {
        CFont2DGenerator g;
        g.init();
        g.setParams(c.code, c.value);
        unsigned char* row = g.load(DEJAVU) ? g.generate() : nullptr;
        EXPECT_EQ(row, nullptr) << c.error;
        EXPECT_NE(std::string(g.error).find(c.error), std::string::npos) << g.error;
        std::free(row);
    }
    // A text that would make too large a picture.
    CFont2DGenerator g;
    g.init();
    g.setParams(2, 256);
    ASSERT_TRUE(g.load(DEJAVU));
    std::string huge(4000, 'W');
    EXPECT_EQ(g.string(huge.c_str()), nullptr);
    EXPECT_NE(std::string(g.error).find("at most"), std::string::npos) << g.error;
    // No face: nothing is generated.
    CFont2DGenerator none;
    none.init();
    EXPECT_FALSE(none.load("missing.ttf"));
    EXPECT_EQ(none.generate(), nullptr);
    write("notafont.ttf", "hello");
    EXPECT_FALSE(none.load("notafont.ttf"));
    EXPECT_EQ(none.face, nullptr);
}

TEST(Font2D, DescriptionScript) {
    write("font.txt",
          "# the editor's title font\n"
          "DATA\n{\n"
          "BODY\n{\n"
          "COLOR=(10,20,30,0)\n"
          "DOWN=(255,0,255,0)\n"
          "SIZE=20\n"
          "BOLD=2\n"
          "BITMAP=\"ignored.png\"\n"
          "NAME=\"" + std::string(DEJAVU) + "\"\n"
          "SHADOW_X=4\n"
          "SHADOW_Y=7\n"
          "FORCE=90\n"
          "}\n"
          "OUTLINE\n{\n"
          "COLOR=(1,2,3,0)\n"
          "UP=(300,-5,7.9,0)\n"
          "SIZE=2\n"
          "}\n"
          "}\n");
    CFont2DGenerator g;
    g.init();
    ASSERT_TRUE(g.readScript("font.txt")) << g.error;
    EXPECT_EQ(g.textTop[0], 10);
    EXPECT_EQ(g.textBottom[0], 255);
    EXPECT_EQ(g.textBottom[2], 255);
    EXPECT_EQ(g.size, 20);
    EXPECT_EQ(g.bold, 2);
    EXPECT_GT(g.extraAdvance, 0);
    EXPECT_EQ(g.shadow, 1);
    EXPECT_EQ(g.shadowY, 4);  // SHADOW_X is the vertical offset
    EXPECT_EQ(g.shadowX, 7);
    EXPECT_EQ(g.shadowOpacity, 90);
    EXPECT_EQ(g.outlineTop[0], 255);  // clamped to a byte, truncated
    EXPECT_EQ(g.outlineTop[1], 0);
    EXPECT_EQ(g.outlineTop[2], 7);
    EXPECT_EQ(g.outlineBottom[2], 3);
    EXPECT_EQ(g.outlinePasses, 2);
    unsigned char* row = g.generate();
    ASSERT_NE(row, nullptr);
    std::free(row);

    // One name for the shadow: both offsets; no shadow at all: no force.
    write("shadow.txt", "DATA\n{\nBODY\n{\nSHADOW=5\nNAME=\"" + std::string(DEJAVU) + "\"\n}\n}\n");
    CFont2DGenerator s;
    s.init();
    ASSERT_TRUE(s.readScript("shadow.txt"));
    EXPECT_EQ(s.shadowX, 5);
    EXPECT_EQ(s.shadowY, 5);
    write("plain.txt", "DATA\n{\nBODY\n{\nFORCE=3\nNAME=\"DejaVuSans.ttf\"\n}\n}\n");
    CFont2DGenerator p;
    p.init();
    p.shadowOpacity = 77;
    EXPECT_FALSE(p.readScript("plain.txt"));  // not beside the script nor here
    EXPECT_EQ(p.shadow, 0);
    EXPECT_EQ(p.shadowOpacity, 77);

    // Without a name, or naming no font FreeType opens: false, nothing to generate.
    write("noname.txt", "DATA\n{\nBODY\n{\nSIZE=20\n}\n}\n");
    write("badname.txt", "DATA\n{\nBODY\n{\nNAME=\"font.txt\"\n}\n}\n");
    for (const char* script : {"noname.txt", "badname.txt", "missing.txt", "."}) {
        CFont2DGenerator b;
        b.init();
        EXPECT_FALSE(b.readScript(script)) << script;
        EXPECT_EQ(b.face, nullptr) << script;
        EXPECT_EQ(b.generate(), nullptr) << script;
    }
    // Lines and words beyond the reader's bounds, a script beyond its size.
    write("long.txt", "DATA\n{\nBODY\n{\nNAME=\"" + std::string(5000, 'x') + "\"\n" + std::string(100000, 'y') +
                          "\n}\n}\n" + std::string(70000, 'z'));
    CFont2DGenerator l;
    l.init();
    EXPECT_FALSE(l.readScript("long.txt"));
    write("huge.txt", std::string(FONT2D_MAX_SCRIPT + 1, ' '));
    EXPECT_FALSE(l.readScript("huge.txt"));
    EXPECT_NE(std::string(l.error).find("bytes"), std::string::npos);
}

TEST(Font2D, FontFolderStandIn) {
    std::snprintf(parentdir, sizeof parentdir, "%s", "fontsuser");
    char path[FONT_PATH_SIZE];
    GetDirectoryFonts(path);
    EXPECT_STREQ(path, "fontsuser/Fonts");
    // A missing name is said once, however often it is asked for (a name of this run's own: the
    // process remembers the names it has told).
    static int run = 0;
    const std::string missing = "tahoma" + std::to_string(run++) + ".ttf";
    testing::internal::CaptureStderr();
    GetFontFile(path, missing.c_str());
    GetFontFile(path, missing.c_str());
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(path, "fontsuser/Fonts/DejaVuSans.ttf");
    EXPECT_NE(told.find(missing), std::string::npos) << told;
    EXPECT_EQ(told.find(missing), told.rfind(missing)) << told;
    std::system("mkdir -p fontsuser/Fonts && touch fontsuser/Fonts/own.ttf");
    GetFontFile(path, "own.ttf");
    EXPECT_STREQ(path, "fontsuser/Fonts/own.ttf");
    parentdir[0] = 0;
}
