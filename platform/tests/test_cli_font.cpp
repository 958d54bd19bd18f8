// kestomar font row: the row of a font file and of a description script, read back by our PNG reader
// and by ImageMagick at the printed size; the refusals.
#include "platform/tests/cli_test_util.h"

#include "image/image.h"
#include "image/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    return out;
}

void write(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "wb");
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

}  // namespace

TEST(CliFont, RowsOpenAtThePrintedSize) {
    // Debian's ImageMagick policy refuses pictures wider than 16,000 pixels, which a row at 48
    // exceeds: ImageMagick reads it here with a policy of its own that lifts the width.
    write("policy.xml", "<policymap><policy domain=\"resource\" name=\"width\" value=\"64KP\"/></policymap>\n");
    write("title.txt", std::string("DATA\n{\nBODY\n{\nCOLOR=(255,200,0,0)\nSIZE=16\nBOLD=0\nNAME=\"") + DEJAVU +
                           "\"\n}\nOUTLINE\n{\nCOLOR=(0,0,80,0)\nSIZE=1\n}\n}\n");
    struct Case {
        std::vector<std::string> args;
        int height_at_least;
    };
    const Case cases[] = {
        {{"font", "row", DEJAVU, "row48.png"}, 60},
        {{"font", "row", DEJAVU, "row25.png", "25"}, 30},
        {{"font", "row", "title.txt", "title.png"}, 15},
    };
    for (const Case& c : cases) {
        std::string out, err;
        ASSERT_EQ(cli_test::run(c.args, &out, &err), 0) << err;
        int glyphs = 0, height = 0, width = 0;
        ASSERT_EQ(std::sscanf(out.c_str(), "glyphs %d\nheight %d\nwidth %d", &glyphs, &height, &width), 3) << out;
        EXPECT_EQ(glyphs, 222);  // 223 characters, the non-breaking space has no glyph
        EXPECT_GE(height, c.height_at_least);
        const std::string& png = c.args[3];
        IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
        READ_PNG(png.c_str(), &image, 0);
        EXPECT_EQ(image.X, width);
        EXPECT_EQ(image.Y, height);
        EXPECT_EQ(image.Alpha, 1);
        std::free(image.data);
        EXPECT_EQ(shell("MAGICK_CONFIGURE_PATH=. identify -format '%w %h %[channels]' " + png),
                  std::to_string(width) + " " + std::to_string(height) + " srgba");
    }
    // Below ImageMagick's default limit it opens without help.
    std::string out;
    ASSERT_EQ(cli_test::run({"font", "row", DEJAVU, "row25.png", "25"}, &out), 0);
    int glyphs, height, width;
    ASSERT_EQ(std::sscanf(out.c_str(), "glyphs %d\nheight %d\nwidth %d", &glyphs, &height, &width), 3);
    ASSERT_LT(width, 16000);
    EXPECT_EQ(shell("identify -format '%w %h' row25.png"), std::to_string(width) + " " + std::to_string(height));
}

TEST(CliFont, Refusals) {
    write("notafont.txt", "just words\n");
    write("noname.txt", "DATA\n{\nBODY\n{\nSIZE=20\n}\n}\n");
    write("script.txt", std::string("DATA\n{\nBODY\n{\nNAME=\"") + DEJAVU + "\"\n}\n}\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"font", "row", "missing.ttf", "out.png"}, 1, "cannot read"},
        {{"font", "row", "notafont.txt", "out.png"}, 1, "neither a font"},
        {{"font", "row", "noname.txt", "out.png"}, 1, "names no font"},
        {{"font", "row", DEJAVU, "out.png", "0"}, 1, "SIZE must be"},
        {{"font", "row", DEJAVU, "out.png", "257"}, 1, "SIZE must be"},
        {{"font", "row", DEJAVU, "out.png", "12px"}, 1, "SIZE must be"},
        {{"font", "row", "script.txt", "out.png", "20"}, 1, "SIZE goes with a font file"},
        {{"font", "row", DEJAVU, "no/such/folder/out.png", "10"}, 1, "cannot write"},
        // A Type 1 font FreeType opens that draws none of the characters (a transparent row of
        // no glyph was written and called done).
        {{"font", "row", "/usr/share/fonts/X11/Type1/D050000L.pfb", "empty.png"}, 1, "draws none of the characters"},
        {{"font", "row", DEJAVU}, 2, "OUT.png"},
        {{"font", "column", DEJAVU, "out.png"}, 2, "unknown"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(cli_test::run(c.args, &out, &err), c.status) << c.args[2];
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_TRUE(out.empty()) << out;
    }
    EXPECT_EQ(std::fopen("empty.png", "rb"), nullptr);
    std::string out;
    EXPECT_EQ(cli_test::run({"font", "--help"}, &out), 0);
    EXPECT_NE(out.find("kestomar font row FONT OUT.png [SIZE]"), std::string::npos);
}

// Every glyph of a row is one run of drawn columns with its shadow, at every size: the shadow's
// offset of a 48-pixel row (10 pixels) left it apart from its glyph at small sizes (at 12 pixels
// 248 runs for 222 glyphs, so a bitmap font cut every glyph after "!" wrongly).
TEST(CliFont, EachGlyphIsOneRunWithItsShadow) {
    for (int size : {6, 9, 12, 16, 20, 48}) {
        SCOPED_TRACE(size);
        std::string out, err;
        ASSERT_EQ(cli_test::run({"font", "row", DEJAVU, "runs.png", std::to_string(size)}, &out, &err), 0) << err;
        int glyphs = 0;
        ASSERT_EQ(std::sscanf(out.c_str(), "glyphs %d", &glyphs), 1) << out;
        IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
        READ_PNG("runs.png", &image, 0);
        ASSERT_NE(image.data, nullptr);
        int runs = 0;
        bool inRun = false;
        for (int x = 0; x < image.X; x++) {
            bool drawn = false;
            for (int y = 0; y < image.Y && !drawn; y++) drawn = image.data[((size_t)y * image.X + x) * 4 + 3] != 0;
            runs += drawn && !inRun;
            inRun = drawn;
        }
        std::free(image.data);
        EXPECT_EQ(runs, glyphs);
        EXPECT_EQ(glyphs, 222);
    }
}
