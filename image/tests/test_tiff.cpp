/*
 * Checks READ_TIFF and SAVE_TIFF against each other and against outside tools. Fixtures are
 * decoded and compared with pixels computed by the pattern helpers, while records built in memory
 * are saved, inspected with tiffinfo, tiff2rgba or ImageMagick, and read back. The last test feeds
 * damaged or missing input and an empty record. Output goes to fixed names in the working
 * directory, and the command-line tools must be installed for the writing tests to pass. Each
 * buffer a read hands back is released with free.
 */
#include "image/tiff.h"
#include "image/tests/pattern_util.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Text that tiffinfo prints for a file.
std::string tiffinfo(const std::string& path)
{
    std::string out;
    // Quotes keep a path with spaces as one argument. Error text is dropped, so a failed run gives
    // an empty string and the callers' searches fail with a plain mismatch.
    FILE* p = popen(("tiffinfo '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    return out;
}

TEST(Tiff, ReadsFilesOfOtherProgramsTopRowFirst)
{
    // grey selects which expected pixels to build, not the record's Grey flag; alpha is the flag
    // the reader must report.
    struct Case { const char* file; bool grey; int alpha; };
    const Case cases[] = {{"tiff_rgb.tif", false, 0},          {"tiff_bottomleft.tif", false, 0},
                          {"tiff_grey.tif", true, 0},          {"tiff_rgba_lzw.tif", false, 1},
                          {"tiff_rgba_planar.tif", false, 1},  {"tiff_rgba_tiled.tif", false, 1},
                          {"tiff_rgba16.tif", false, 1},       {"tiff_greyalpha.tif", true, 1},
                          {"tiff_rgba_assoc.tif", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        IMAGE_DATAS im = empty_record();
        READ_TIFF(fixture(c.file).c_str(), &im, 0);
        ASSERT_EQ(im.X, pattern::W);
        ASSERT_EQ(im.Y, pattern::H);
        EXPECT_EQ(im.Alpha, c.alpha);
        // Holds for the grey fixtures too: they come back as four bytes a pixel, which is why
        // expected is widened below.
        EXPECT_EQ(im.Grey, 0);
        // Unassociated alpha (as ImageMagick and GIMP write it) is kept as stored, (255, 0, 0,
        // 0.5) stays so; files without alpha read opaque.
        std::vector<unsigned char> expected = pattern::rgba(c.alpha ? -1 : 255);
        // Only the three colour bytes are replaced; the alpha chosen above stays, so
        // tiff_greyalpha.tif is checked for its alpha as well.
        if (c.grey) {
            std::vector<unsigned char> g = pattern::greys();
            for (size_t i = 0; i < g.size(); i++)
                expected[i * 4] = expected[i * 4 + 1] = expected[i * 4 + 2] = g[i];
        }
        const std::vector<unsigned char> got = pixels(im);
        if (std::string(c.file) == "tiff_rgba_assoc.tif") {
            // Stored premultiplied (rounded to 8 bits), divided back: within 255 / (2 x alpha) + 1.
            ASSERT_EQ(got.size(), expected.size());
            for (size_t i = 0; i < got.size(); i++) {
                // i | 3 is the index of the alpha byte of the pixel holding byte i: 4, 5 and 6 all
                // give 7.
                const int a = expected[i | 3];
                // Alpha must match exactly. Colour tolerance grows as alpha falls: 128 allows 0 +
                // 1 = 1, 10 allows 12 + 1 = 13. The pattern must have no zero alpha, or this
                // divides by zero.
                EXPECT_LE(std::abs(got[i] - expected[i]), i % 4 == 3 ? 0 : 255 / (2 * a) + 1) << i;
            }
        } else {
            EXPECT_EQ(got, expected);
        }
        free(im.data);
    }
}

// A record with alpha is written with unassociated alpha: ImageMagick and this reader see the
// same pixels and the alpha; one without alpha reads back opaque with the alpha flag 0.
TEST(Tiff, AlphaRoundTrip)
{
    IMAGE_DATAS src = make_record(pattern::rgba(-1), pattern::W, pattern::H, 1, 0);
    // Full red under half alpha would come back as about 128 if the writer premultiplied, so the
    // exact comparisons below would catch it.
    src.data[0] = 255; src.data[1] = 0; src.data[2] = 0; src.data[3] = 128;  // half-transparent red
    const std::vector<unsigned char> want = pixels(src);
    SAVE_TIFF("tiff_alpha.tif", &src);
    EXPECT_NE(tiffinfo("tiff_alpha.tif").find("unassoc-alpha"), std::string::npos);
    EXPECT_EQ(imagemagick_rgba("tiff_alpha.tif"), want);
    IMAGE_DATAS back = empty_record();
    READ_TIFF("tiff_alpha.tif", &back, 0);
    EXPECT_EQ(back.Alpha, 1);
    EXPECT_EQ(pixels(back), want);
    free(back.data);
    // Only the flag changes; the buffer still holds the varying alpha bytes, yet they must read
    // back as 255.
    src.Alpha = 0;
    SAVE_TIFF("tiff_noalpha.tif", &src);
    back = empty_record();
    READ_TIFF("tiff_noalpha.tif", &back, 0);
    EXPECT_EQ(back.Alpha, 0);
    std::vector<unsigned char> opaque = want;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    EXPECT_EQ(pixels(back), opaque);
    free(back.data);
    free(src.data);
}

TEST(Tiff, WritesUncompressedRgbaOpenedByLibtiffToolsAndImageMagick)
{
    // 3 x 2 record: rows of 12 bytes, 4 samples a pixel, 12 rows per strip.
    std::vector<unsigned char> bytes;
    // Values stay within a byte (the last pixel is 200, 50, 35) and all six pixels differ, so
    // swapped rows or columns show up.
    for (int i = 0; i < 6; i++)
        bytes.insert(bytes.end(), {(unsigned char)(i * 40), (unsigned char)(200 - i * 30), (unsigned char)(i * 7), 255});
    IMAGE_DATAS src = make_record(bytes, 3, 2, 0, 0);
    SAVE_TIFF("tiff_written.tif", &src);
    const std::string info = tiffinfo("tiff_written.tif");
    EXPECT_NE(info.find("Image Width: 3 Image Length: 2"), std::string::npos) << info;
    EXPECT_NE(info.find("Samples/Pixel: 4"), std::string::npos) << info;
    EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
    // More rows than the image has, so both rows share a single strip.
    EXPECT_NE(info.find("Rows/Strip: 12"), std::string::npos) << info;
    EXPECT_NE(info.find("Compression Scheme: None"), std::string::npos) << info;
    EXPECT_NE(info.find("Photometric Interpretation: RGB color"), std::string::npos) << info;
    EXPECT_NE(info.find("Orientation: row 0 top, col 0 lhs"), std::string::npos) << info;

    // tiff2rgba (libtiff) gives the same pixels.
    ASSERT_TRUE(run("tiff2rgba -c none tiff_written.tif tiff_written_rgba.tif"));
    int w = 0, h = 0;
    std::vector<unsigned char> im = imagemagick_rgba("tiff_written.tif", &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    ASSERT_EQ(im.size(), bytes.size());
    for (size_t i = 0; i < im.size(); i++) {
        // ImageMagick's alpha is left out of this comparison; the read-backs below do compare it.
        if (i % 4 != 3) {
            EXPECT_EQ(im[i], bytes[i]) << i;
        }
    }

    IMAGE_DATAS back = empty_record();
    READ_TIFF("tiff_written.tif", &back, 0);
    EXPECT_EQ(pixels(back), bytes);
    free(back.data);
    back = empty_record();
    READ_TIFF("tiff_written_rgba.tif", &back, 0);
    EXPECT_EQ(pixels(back), bytes);
    free(back.data);
    free(src.data);
}

TEST(Tiff, GreyRecordIsWrittenAsRgb)
{
    // One byte a pixel goes in; the file must come back as three equal colour bytes plus 255.
    IMAGE_DATAS src = make_record(pattern::greys(), pattern::W, pattern::H, 0, 1);
    SAVE_TIFF("tiff_written_grey.tif", &src);
    IMAGE_DATAS back = empty_record();
    READ_TIFF("tiff_written_grey.tif", &back, 0);
    ASSERT_EQ(back.X, pattern::W);
    std::vector<unsigned char> g = pattern::greys(), expected;
    for (unsigned char v : g)
        expected.insert(expected.end(), {v, v, v, 255});
    EXPECT_EQ(pixels(back), expected);
    free(back.data);
    free(src.data);
}

TEST(Tiff, BadFilesLeaveTheRecordUntouched)
{
    const std::vector<unsigned char> good = read_file(fixture("tiff_rgba_lzw.tif"));
    ASSERT_FALSE(good.empty());
    // 0x49 0x49 is a valid little-endian mark, but the next two bytes are not the TIFF version 42.
    write_file("tiff_garbage.tif", std::vector<unsigned char>(200, 0x49));
    std::vector<std::string> refused = {"no_such_file.tif", "tiff_garbage.tif",
                                        truncated_copy(good, 0, "tiff_empty.tif"),
                                        truncated_copy(good, 7, "tiff_header.tif")};
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        // A record with known contents shows that a refused read writes nothing to it, not even
        // zeros.
        IMAGE_DATAS im = sentinel_record();
        READ_TIFF(path.c_str(), &im, 0);
        EXPECT_TRUE(is_sentinel(im));
    }
    // Every shorter copy is refused or read within the record.
    for (size_t n = 8; n < good.size(); n++) {
        IMAGE_DATAS im = empty_record();
        READ_TIFF(truncated_copy(good, n, "tiff_cut.tif").c_str(), &im, 0);
        // A cut file may still decode in part, so the pixels are not compared, but the size must
        // be the full one. After a refusal data is still null, which free accepts.
        if (im.data) {
            EXPECT_EQ(im.X, pattern::W);
            EXPECT_EQ(im.Y, pattern::H);
        }
        free(im.data);
    }
    IMAGE_DATAS empty = empty_record();
    // A file left by an earlier run would otherwise make the emptiness check below fail.
    remove("tiff_nothing.tif");
    SAVE_TIFF("tiff_nothing.tif", &empty);
    EXPECT_TRUE(read_file("tiff_nothing.tif").empty());
}

} // namespace
