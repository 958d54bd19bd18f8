#include "image/png.h"
#include "image/texturegen.h"
#include "image/tests/image_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs a script over a grey mask map (w x h bytes) given as map 1.
struct Generated
{
    CTextureGeneration gen;
    std::vector<unsigned char> mask;

    Generated(std::vector<unsigned char> m, const std::string& script) : mask(std::move(m))
    {
        gen.readScript(script.c_str(), mask.data(), nullptr, nullptr, nullptr);
    }
    const unsigned char* px(int x, int y) const { return gen.data + ((size_t)y * gen.X + x) * 4; }
    std::vector<unsigned char> rgba(int x, int y) const { return std::vector<unsigned char>(px(x, y), px(x, y) + 4); }
};

std::vector<unsigned char> regions(int w, int h, int split, unsigned char inside, unsigned char outside)
{
    std::vector<unsigned char> m((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            m[(size_t)y * w + x] = x < split ? inside : outside;
    return m;
}

TEST(TextureGen, ParsersSplitWordsAndReadNumbers)
{
    char words[10][64];
    ASSERT_EQ(str_parse_space("RESULT  - 3", words), 4);
    EXPECT_STREQ(words[0], "RESULT");
    EXPECT_STREQ(words[1], "");
    EXPECT_STREQ(words[2], "-");
    EXPECT_STREQ(words[3], "3");
    EXPECT_EQ(str_parse_space("a b c d e f g h i j k l", words), 10);
    EXPECT_STREQ(words[9], "j");
    const std::string longWord(200, 'x');
    ASSERT_EQ(str_parse_space(("A " + longWord).c_str(), words), 2);
    EXPECT_EQ(strlen(words[1]), 63u);

    int a = 0, b = 0, c = 0;
    EXPECT_EQ(str_parse_couplet("(12,34)", &a, &b), 2);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
    EXPECT_EQ(str_parse_triplet("x(1,-2,300)y", &a, &b, &c), 3);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 300);
    EXPECT_NE(str_parse_couplet("12,34", &a, &b), 2);
}

TEST(TextureGen, SmoothingWeights)
{
    CTextureGeneration gen;
    std::vector<unsigned char> flat(35, 77);
    gen.smooth(flat.data(), 7, 5);
    EXPECT_EQ(flat, std::vector<unsigned char>(35, 77));
    // One lit byte at a corner spreads around the wrapped edges.
    std::vector<unsigned char> dot(25, 0);
    dot[0] = 255;
    gen.smooth(dot.data(), 5, 5);
    EXPECT_EQ(dot[0], 51);        // 255 x 3 / 15
    EXPECT_EQ(dot[1], 34);        // 255 x 2 / 15
    EXPECT_EQ(dot[4], 34);        // left neighbour across the edge
    EXPECT_EQ(dot[24], 17);       // diagonal across both edges
    EXPECT_EQ(dot[2], 0);
}

TEST(TextureGen, GradientPaintsTheMaskRegion)
{
    // Map 2 is all 0 (RANDOM 1), so each RESULT paints entry 0 of its gradient: first black
    // over level 0 (the right half), then red over level 100 (the left half).
    Generated g(regions(8, 4, 4, 100, 0),
                "FORMAT (8,4)\nMASK - 1\nGRADIANT 1 DEGRADE (0,0,0) (255,255,255)\n"
                "IMAGE 2 RANDOM 1\nRESULT - 0 - 2 - 1\nGRADIANT 2 DEGRADE (255,0,0) (0,0,255)\n"
                "RESULT - 100 - 2 - 2\nEND\n");
    ASSERT_EQ(g.gen.X, 8);
    ASSERT_EQ(g.gen.Y, 4);
    EXPECT_EQ(g.rgba(1, 1), std::vector<unsigned char>({255, 0, 0, 255}));
    EXPECT_EQ(g.rgba(6, 2), std::vector<unsigned char>({0, 0, 0, 255}));
}

TEST(TextureGen, AbsentLevelKeepsColoursAndSetsAlpha)
{
    // The first RESULT paints a colour over level 100 only; the second names level 77, which no
    // mask pixel has: colours stay, every alpha becomes 255.
    Generated g(regions(8, 4, 4, 100, 0),
                "FORMAT (8,4)\nMASK - 1\nGRADIANT 1 DEGRADE (10,200,30) (10,200,30)\nIMAGE 2 RANDOM 1\n"
                "RESULT - 100 - 2 - 1\nRESULT - 77 - 2 - 1\nEND\n");
    EXPECT_EQ(g.rgba(0, 0), std::vector<unsigned char>({10, 200, 30, 255}));
    EXPECT_EQ(g.rgba(7, 3), std::vector<unsigned char>({0, 0, 0, 255}));
}

TEST(TextureGen, MapArithmeticAndWoodRings)
{
    std::vector<unsigned char> mask(6 * 4, 1), m2(24, 200), m3(24, 100), m4(24, 200);
    CTextureGeneration gen;
    gen.readScript("FORMAT (6,4)\nIMAGE 2 IMAGE 3 MUL\nIMAGE 4 IMAGE 3 ADD\nIMAGE 1 BOIS\nEND\n", mask.data(),
                   m2.data(), m3.data(), m4.data());
    EXPECT_EQ(m2[5], 78);   // 100 x 200 / 255
    EXPECT_EQ(m4[5], 255);  // 200 + 100, at most 255
    // Wood rings vanish on the first row and column (sin 0) and not everywhere else.
    int lit = 0;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++) {
            if (x == 0 || y == 0) {
                EXPECT_EQ(mask[y * 6 + x], 0);
            }
            lit += mask[y * 6 + x] != 0;
        }
    EXPECT_GT(lit, 0);
}

TEST(TextureGen, DegradeEntryHalfWayIsHalfWhite)
{
    // Map 2: every byte 128 (RANDOM 129 would be random; use ADD of two maps of 64).
    std::vector<unsigned char> mask(4 * 4, 9);
    CTextureGeneration gen;
    std::vector<unsigned char> m2(16, 64), m3(16, 64);
    gen.readScript("FORMAT (4,4)\nMASK - 1\nIMAGE 2 IMAGE 3 ADD\nGRADIANT 5 DEGRADE (0,0,0) (255,255,255)\n"
                   "RESULT - 9 - 2 - 5\nEND\n",
                   mask.data(), m2.data(), m3.data(), nullptr);
    ASSERT_EQ(gen.X, 4);
    EXPECT_EQ(m2[0], 128);
    // Entry 128: 0.5 of white, 127 after truncation.
    EXPECT_EQ(gen.data[0], 127);
    EXPECT_EQ(gen.data[3], 255);
}

TEST(TextureGen, ShadowDarkensRowsBelowTheRegion)
{
    // Rows 0 to 4 are level 200, the rest level 0. First paint everything outside white, then
    // the band with a shadow: pixels 10 rows below it become about half as bright.
    const int w = 20, h = 30;
    std::vector<unsigned char> mask((size_t)w * h, 0);
    for (int i = 0; i < w * 5; i++)
        mask[i] = 200;
    Generated g(mask, "FORMAT (20,30)\nMASK - 1\nGRADIANT 1 DEGRADE (255,255,255) (255,255,255)\n"
                      "IMAGE 2 RANDOM 1\nRESULT - 0 - 2 - 1\nRESULT - 200 - 2 - 1 SHADOW\nEND\n");
    EXPECT_EQ(g.px(5, 12)[0], 128);  // inside the shadow band, away from its smoothed edges
    EXPECT_EQ(g.px(5, 20)[0], 255);  // below it
    EXPECT_EQ(g.px(5, 7)[0], 255);   // between the region and its shadow
    EXPECT_EQ(g.px(5, 2)[0], 255);   // the region itself, painted white
}

TEST(TextureGen, RainStreaks)
{
    std::vector<unsigned char> mask(50 * 50, 0), m2(50 * 50, 7), m3(50 * 50, 7);
    CTextureGeneration gen;
    srand(3);
    gen.readScript("FORMAT (50,50)\nIMAGE 2 RAIN 256 1\nIMAGE 3 RAINX 256 1\nEND\n", mask.data(), m2.data(),
                   m3.data(), nullptr);
    // One vertical streak of 40 pixels in one column; one horizontal one in one row.
    int lit = 0, column = -1;
    for (int i = 0; i < 2500; i++) {
        if (m2[i]) {
            lit++;
            if (column < 0)
                column = i % 50;
            EXPECT_EQ(i % 50, column);
        }
    }
    EXPECT_LE(lit, 40);
    int row = -1;
    for (int i = 0; i < 2500; i++) {
        if (m3[i]) {
            if (row < 0)
                row = i / 50;
            EXPECT_EQ(i / 50, row);
        }
    }
}

std::string scratch_folder(const char* name)
{
    std::string dir = std::string("texgen_") + name;
    mkdir(dir.c_str(), 0755);
    return dir;
}

void write_text(const std::string& path, const std::string& text)
{
    write_file(path, std::vector<unsigned char>(text.begin(), text.end()));
}

TEST(TextureGen, LoadsAScriptWithItsMaskBesideIt)
{
    const std::string dir = scratch_folder("load");
    std::vector<unsigned char> m = regions(8, 8, 4, 100, 0);
    IMAGE_DATAS maskImage{m.data(), 8, 8, 0, 1};
    SAVE_PNG((dir + "/mask.png").c_str(), &maskImage, 0);
    write_text(dir + "/wood.txt", "TEXTURE mask.png\nFORMAT (8,8)\r\n\tMASK - 1\nGRADIANT 1 DEGRADE (255,0,0) (255,0,0)\n"
                                  "IMAGE 2 RANDOM 1\nRESULT - 100 - 2 - 1\n  E N D  \nRESULT - 0 - 2 - 1\n");
    CTextureGeneration gen;
    char* text = gen.loadScript((dir + "/wood.txt").c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(gen.getMaskName()), dir + "/mask.png");
    EXPECT_EQ(gen.getMask()->X, 8);
    // Tabs and carriage returns are gone; the END line is kept, nothing after it.
    EXPECT_NE(strstr(text, "\nMASK - 1\n"), nullptr);
    EXPECT_EQ(strstr(text, "RESULT - 0"), nullptr);
    ASSERT_EQ(gen.X, 8);
    ASSERT_EQ(gen.Y, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const unsigned char* p = gen.data + (y * 8 + x) * 4;
            EXPECT_EQ(p[0], x < 4 ? 255 : 0);
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[3], 255);
        }
    free(text);

    // A script whose first word is END has no lines: the output stays as it was.
    write_text(dir + "/empty.txt", "END mask.png\nFORMAT (8,8)\n");
    CTextureGeneration empty;
    text = empty.loadScript((dir + "/empty.txt").c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(empty.data, nullptr);
    free(text);

    CTextureGeneration missing;
    EXPECT_EQ(missing.loadScript((dir + "/no_such_script.txt").c_str()), nullptr);
}

TEST(TextureGen, BadScriptsStayWithinTheirBuffers)
{
    const std::string dir = scratch_folder("bad");
    // A mask smaller than the FORMAT: map 1 is not read past the mask's bytes.
    std::vector<unsigned char> small(4 * 4, 100);
    IMAGE_DATAS smallImage{small.data(), 4, 4, 0, 1};
    SAVE_PNG((dir + "/small.png").c_str(), &smallImage, 0);
    std::string script = "T small.png\nFORMAT (64,64)\nMASK - 1\nGRADIANT 1 DEGRADE (9,9,9) (9,9,9)\n"
                         "IMAGE 2 RANDOM 1\nRESULT - 0 - 2 - 1 BEVEL BEVEL2 SHADOW SHADOW2\n";
    // Lines that break the rules are skipped.
    script += "FORMAT (0,5)\nFORMAT (-3,-3)\nFORMAT (100000,100000)\nFORMAT 8,8\nIMAGE 9 BOIS\nIMAGE 0 SMOOTH\n"
              "IMAGE 2 RANDOM 0\nIMAGE 2 RAIN 0 5\nIMAGE 2 IMAGE 7 MUL\nGRADIANT 9 RANDOMIZE\n"
              "GRADIANT 1 DEGRADE (1,2) (3,4,5)\nRESULT - 0 - 5 - 1\nRESULT - 0 - 2 - 0\nRESULT\nIMAGE\n";
    script += std::string(1500, 'Q') + "\n" + std::string(300, ' ') + "\nEND\n";
    write_text(dir + "/bad.txt", script);
    CTextureGeneration gen;
    char* text = gen.loadScript((dir + "/bad.txt").c_str());
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(gen.X, 64);
    ASSERT_EQ(gen.Y, 64);
    // The whole 64 x 64 map 1 is zero, so level 0 covers everything with colour 9.
    EXPECT_EQ(gen.data[(63 * 64 + 63) * 4], 9);
    free(text);

    // Maps used before FORMAT, RESULT before MASK: nothing happens.
    CTextureGeneration early;
    early.readScript("IMAGE 1 BOIS\nRESULT - 0 - 1 - 1\nFORMAT (4,4)\nRESULT - 0 - 1 - 1\nEND\n", nullptr, nullptr,
                     nullptr, nullptr);
    ASSERT_EQ(early.X, 4);
    EXPECT_EQ(early.data[3], 0);

    // Script text is kept up to 10,000 bytes.
    std::string huge = "T none.png\nFORMAT (2,2)\n";
    for (int i = 0; i < 2000; i++)
        huge += "IMAGE 1 SMOOTH\n";
    huge += "END\n";
    write_text(dir + "/huge.txt", huge);
    CTextureGeneration big;
    text = big.loadScript((dir + "/huge.txt").c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_LE(strlen(text), 10000u);
    EXPECT_EQ(big.X, 2);
    free(text);
}

} // namespace
