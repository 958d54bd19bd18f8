#include "image/tga.h"
#include "image/tests/image_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

struct TgaCase { const char* file; const char* ref; int alpha; int grey; };

TEST(Tga, ReadsEveryTypeAndRowOrder)
{
    const TgaCase cases[] = {
        {"tga_t1_bottom.tga", "ref_pal.rgba", 0, 0},     {"tga_t1_top.tga", "ref_pal.rgba", 0, 0},
        {"tga_t9_bottom.tga", "ref_pal.rgba", 0, 0},     {"tga_t9_top.tga", "ref_pal.rgba", 0, 0},
        {"tga_t3_bottom.tga", "ref_grey.gray", 0, 1},    {"tga_t3_top.tga", "ref_grey.gray", 0, 1},
        {"tga_t2_24_bottom.tga", "ref_rgb.rgba", 0, 0},  {"tga_t2_24_top.tga", "ref_rgb.rgba", 0, 0},
        {"tga_t10_24_bottom.tga", "ref_rgb.rgba", 0, 0}, {"tga_t10_24_top.tga", "ref_rgb.rgba", 0, 0},
        {"tga_t2_32_bottom.tga", "ref_rgba.rgba", 1, 0}, {"tga_t10_32_bottom.tga", "ref_rgba.rgba", 1, 0},
        {"nb_t2.tga", "ref_rgb.rgba", 0, 0},             {"nb_t10.tga", "ref_rgb.rgba", 0, 0},
        {"nb_t3.tga", "ref_grey.gray", 0, 1},
        // what other programs write: colour maps of the colours used, type 11 (grey run-length,
        // ppmtotga -mono and ImageMagick), descriptor 0x28, 16 bits with one alpha bit
        {"nb_t11.tga", "ref_grey.gray", 0, 1},            {"tga_im_grey_rle.tga", "ref_grey.gray", 0, 1},
        {"tga_im_pal.tga", "ref_pal.rgba", 0, 0},        {"tga_im_pal_rle.tga", "ref_pal.rgba", 0, 0},
        {"tga_im_rgba.tga", "ref_rgba.rgba", 1, 0},      {"tga_im_rgba_rle.tga", "ref_rgba.rgba", 1, 0},
        // layouts made by the fixture script: 16- and 32-bit colour maps, 16-bit indices past
        // a first entry of 1000, right-to-left rows, non-zero origins, grey with alpha, 16 bits
        {"tga_cmap16.tga", "ref_tga_cmap16.rgba", 0, 0}, {"tga_cmap32.tga", "ref_tga_cmap32.rgba", 1, 0},
        {"tga_idx16.tga", "ref_pal.rgba", 0, 0},         {"tga_rtl.tga", "ref_rgb.rgba", 0, 0},
        {"tga_origin.tga", "ref_rgb.rgba", 0, 0},        {"tga_grey16.tga", "ref_tga_grey16.rgba", 1, 0},
        {"tga_16.tga", "ref_tga_16.rgba", 1, 0},
    };
    for (const TgaCase& c : cases) {
        SCOPED_TRACE(c.file);
        IMAGE_DATAS im = empty_record();
        READ_TGA(fixture(c.file).c_str(), &im, 0);
        EXPECT_EQ(im.X, 11);
        EXPECT_EQ(im.Y, 7);
        EXPECT_EQ(im.Alpha, c.alpha);
        EXPECT_EQ(im.Grey, c.grey);
        EXPECT_EQ(pixels(im), read_file(fixture(c.ref)));
        // the memory reader gives the same record
        auto bytes = read_file(fixture(c.file));
        IMAGE_DATAS m = empty_record();
        READ_TGA_FROM_MEM((const char*)bytes.data(), (int)bytes.size(), &m, 0);
        EXPECT_EQ(pixels(m), pixels(im));
        free(im.data);
        free(m.data);
    }
}

// ImageMagick's 16-bit file (5 bits a channel, one alpha bit) against its own decode, and
// netpbm's decode of the other programs' files. ImageMagick widens 5 bits by a truncated scale
// (4 reads 32), this reader by repeating the bits (4 reads 33): they differ by at most 1.
TEST(Tga, FilesOfOtherProgramsReadAsTheyDo)
{
    IMAGE_DATAS im = empty_record();
    READ_TGA(fixture("tga_im_16.tga").c_str(), &im, 0);
    EXPECT_EQ(im.Alpha, 1);
    const auto ours = pixels(im), theirs = imagemagick_rgba(fixture("tga_im_16.tga"));
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); i++) EXPECT_LE(std::abs(ours[i] - theirs[i]), i % 4 == 3 ? 0 : 1) << i;
    free(im.data);
    for (const char* f : {"nb_t11.tga", "tga_im_pal.tga", "tga_im_pal_rle.tga", "tga_im_rgba.tga", "tga_im_grey_rle.tga"}) {
        SCOPED_TRACE(f);
        im = empty_record();
        READ_TGA(fixture(f).c_str(), &im, 0);
        std::vector<unsigned char> got = pixels(im);
        if (im.Grey) {
            got.clear();
            for (unsigned char g : pixels(im)) got.insert(got.end(), {g, g, g, 255});
        }
        int w = 0, h = 0;
        EXPECT_EQ(got, netpbm_tga_rgba(fixture(f), &w, &h, im.Alpha != 0));
        free(im.data);
    }
}

TEST(Tga, LongRunsCrossRows)
{
    IMAGE_DATAS im = empty_record();
    READ_TGA(fixture("tga_long_runs.tga").c_str(), &im, 0);
    ASSERT_EQ(im.X, 33);
    ASSERT_EQ(im.Y, 17);
    for (int i = 0; i < 33 * 17; i++) {
        ASSERT_EQ(im.data[4 * i], 30);  // file order blue 10, green 20, red 30
        ASSERT_EQ(im.data[4 * i + 1], 20);
        ASSERT_EQ(im.data[4 * i + 2], 10);
        ASSERT_EQ(im.data[4 * i + 3], 255);
    }
    free(im.data);
}

std::vector<unsigned char> header(int type, int mapType, int w, int h, int depth, int desc)
{
    std::vector<unsigned char> v(18, 0);
    v[1] = (unsigned char)mapType;
    v[2] = (unsigned char)type;
    if (mapType == 1) { v[5] = 0; v[6] = 1; v[7] = 24; }  // 256 entries of 24 bits
    v[12] = (unsigned char)w; v[13] = (unsigned char)(w >> 8);
    v[14] = (unsigned char)h; v[15] = (unsigned char)(h >> 8);
    v[16] = (unsigned char)depth;
    v[17] = (unsigned char)desc;
    return v;
}

TEST(Tga, LoaderCodes)
{
    struct Case { std::vector<unsigned char> file; int code; };
    auto withData = [](std::vector<unsigned char> h, size_t n) { h.resize(h.size() + n, 7); return h; };
    auto mapped16 = header(1, 1, 2, 2, 8, 0);
    mapped16[5] = 16; mapped16[6] = 0;
    auto map32 = header(1, 1, 2, 2, 8, 0);
    map32[7] = 32;
    auto originW = header(2, 0, 4, 2, 24, 0);
    originW[8] = 4;  // x origin equal to the width: a place on the screen, not a crop
    auto map9 = header(1, 1, 2, 2, 8, 0);
    map9[7] = 9;
    auto noEntries = header(1, 1, 2, 2, 8, 0);
    noEntries[5] = noEntries[6] = 0;
    auto pastMap = header(1, 1, 2, 2, 8, 0);
    pastMap[5] = 4; pastMap[6] = 0;  // 4 entries, indices 7
    const Case cases[] = {
        {withData(header(2, 0, 2, 2, 24, 0), 12), 1},
        {withData(header(2, 0, 2, 2, 24, 0x20), 12), 1},
        {withData(header(2, 0, 2, 2, 32, 0x28), 16), 1},    // top-left with 8 alpha bits
        {withData(header(2, 0, 2, 2, 24, 0x10), 12), 1},    // right to left
        {withData(header(2, 0, 2, 2, 24, 0x40), 12), 64},   // interleaved rows
        {withData(header(2, 0, 2, 2, 24, 0), 11), 8},       // one byte short
        {withData(header(2, 2, 2, 2, 24, 0), 12), 64},      // colour map type 2
        {withData(header(12, 0, 2, 2, 24, 0), 12), 64},     // unknown type
        {withData(header(11, 0, 2, 2, 8, 0), 8), 1},        // grey run-length
        {withData(header(11, 0, 2, 2, 24, 0), 12), 64},     // grey of 24 bits
        {withData(header(1, 0, 2, 2, 8, 0), 4), 8},         // colour-mapped without a map
        {withData(header(2, 1, 2, 2, 24, 0), 768 + 12), 1}, // a map beside true colour is skipped
        {withData(mapped16, 16 * 3 + 4), 1},                // 16 entries
        {withData(map32, 256 * 4 + 4), 1},                  // 32-bit entries
        {withData(map9, 256 * 2 + 4), 64},                  // 9-bit entries
        {withData(noEntries, 4), 8},
        {withData(pastMap, 4 * 3 + 4), 8},                  // index past the map
        {withData(originW, 24), 1},
        {withData(header(2, 0, 0, 2, 24, 0), 12), 8},
        {withData(header(2, 0, 2, 2, 16, 0), 8), 1},        // 16-bit colour
        {withData(header(2, 0, 2, 2, 12, 0), 8), 64},       // 12-bit colour
        {withData(header(10, 0, 2, 2, 24, 0), 3), 8},       // run-length data cut short
        {std::vector<unsigned char>(10, 0), 8},             // shorter than the header
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        SCOPED_TRACE(i);
        TGAImg img;
        EXPECT_EQ(img.LoadFromMem((const char*)cases[i].file.data(), (int)cases[i].file.size()), cases[i].code);
    }
    TGAImg img;
    EXPECT_EQ(img.Load("no-such-file.tga"), 2);
}

TEST(Tga, RunLengthPackets)
{
    // 0x7F copies 128 raw pixels, 0xFF repeats one 128 times.
    auto f = header(10, 0, 16, 16, 24, 0x20);
    f.push_back(0x7F);
    for (int i = 0; i < 128; i++) { f.push_back((unsigned char)i); f.push_back(1); f.push_back(2); }
    f.push_back(0xFF); f.push_back(9); f.push_back(8); f.push_back(7);
    IMAGE_DATAS im = empty_record();
    READ_TGA_FROM_MEM((const char*)f.data(), (int)f.size(), &im, 0);
    ASSERT_EQ(im.X, 16);
    EXPECT_EQ(im.data[4 * 5 + 2], 5);     // blue of raw pixel 5
    EXPECT_EQ(im.data[4 * 200], 7);       // red of the repeated pixel
    free(im.data);
}

TEST(Tga, FailedReadClearsRecord)
{
    auto f = header(2, 0, 4, 4, 24, 0);
    f.resize(30);
    unsigned char keep[4];
    IMAGE_DATAS im{keep, 5, 5, 0, 0};
    READ_TGA_FROM_MEM((const char*)f.data(), (int)f.size(), &im, 0);
    EXPECT_EQ(im.data, nullptr);
    EXPECT_EQ(im.X, 0);
    EXPECT_EQ(im.Y, 0);
}

TEST(Tga, SaveTwoByTwoWithAlpha)
{
    unsigned char px[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    IMAGE_DATAS im{px, 2, 2, 1, 0};
    SAVE_TGA("tga_save_2x2.tga", &im);
    auto f = read_file("tga_save_2x2.tga");
    ASSERT_EQ(f.size(), 18u + 16u);
    EXPECT_EQ(f[2], 2);
    EXPECT_EQ(f[16], 32);
    EXPECT_EQ(f[17], 8);  // bottom-left origin, 8 alpha bits
    const unsigned char body[16] = {11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(0, memcmp(f.data() + 18, body, 16));
    IMAGE_DATAS back = empty_record();
    READ_TGA("tga_save_2x2.tga", &back, 0);
    EXPECT_EQ(pixels(back), std::vector<unsigned char>(px, px + 16));
    EXPECT_EQ(back.Alpha, 1);
    free(back.data);
}

TEST(Tga, WrittenFilesOpenInNetpbm)
{
    for (int alpha = 0; alpha < 2; alpha++) {
        auto pic = test_picture(13, 9, alpha);
        SCOPED_TRACE(alpha);
        IMAGE_DATAS im{pic.data(), 13, 9, alpha, 0};
        SAVE_TGA("tga_save_im.tga", &im);
        int w = 0, h = 0;
        EXPECT_EQ(netpbm_tga_rgba("tga_save_im.tga", &w, &h, alpha), pic);
        EXPECT_EQ(w, 13);
        EXPECT_EQ(h, 9);
    }
}

TEST(Conversions, SquaredAndComponent)
{
    // 4 x 2: pixel value = column + 10 x row in every byte
    std::vector<unsigned char> src(32);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++) memset(&src[(y * 4 + x) * 4], x + 10 * y, 4);
    IMAGE_DATAS im{(unsigned char*)malloc(32), 4, 2, 0, 0};
    memcpy(im.data, src.data(), 32);
    CNV_SQUARED(&im, 0);
    ASSERT_EQ(im.X, 2);
    ASSERT_EQ(im.Y, 2);
    EXPECT_EQ(im.data[0], 0);
    EXPECT_EQ(im.data[4], 2);
    EXPECT_EQ(im.data[8], 10);
    EXPECT_EQ(im.data[12], 12);
    free(im.data);

    im = IMAGE_DATAS{(unsigned char*)malloc(32), 4, 2, 0, 0};
    memcpy(im.data, src.data(), 32);
    CNV_SQUARED(&im, 1);
    ASSERT_EQ(im.X, 4);
    ASSERT_EQ(im.Y, 4);
    const int rows[4] = {0, 0, 10, 10};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(im.data[(y * 4 + x) * 4], rows[y] + x);
    free(im.data);

    unsigned char rgb[12] = {255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9};
    im = IMAGE_DATAS{(unsigned char*)malloc(12), 3, 1, 1, 0};
    memcpy(im.data, rgb, 12);
    CNV_COMPONENT(&im, 4);
    EXPECT_EQ(im.Grey, 1);
    EXPECT_EQ(im.Alpha, 0);
    EXPECT_EQ(im.data[0], 76);
    EXPECT_EQ(im.data[1], 150);
    EXPECT_EQ(im.data[2], 28);
    free(im.data);
}

}  // namespace
