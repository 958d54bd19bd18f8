#include "image/bmp.h"
#include "image/lbm.h"
#include "image/pcx.h"
#include "image/tests/image_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

typedef void (*Reader)(const char*, IMAGE_DATAS*, int);

IMAGE_DATAS read_bytes(Reader reader, const std::vector<unsigned char>& f, const char* name)
{
    write_file(name, f);
    IMAGE_DATAS im = empty_record();
    reader(name, &im, 0);
    return im;
}

// Each of the files, then a missing file, leaves the record as it was.
void expectRefused(Reader reader, const char* name, const char* missing, const std::vector<std::vector<unsigned char>>& files)
{
    for (size_t i = 0; i < files.size(); i++) {
        unsigned char keep;
        write_file(name, files[i]);
        IMAGE_DATAS im{&keep, 7, 7, 0, 0};
        reader(name, &im, 0);
        EXPECT_EQ(im.data, &keep) << name << " " << i;
        EXPECT_EQ(im.X, 7) << name << " " << i;
    }
    unsigned char keep;
    IMAGE_DATAS im{&keep, 7, 7, 0, 0};
    reader(missing, &im, 0);
    EXPECT_EQ(im.data, &keep) << missing;
}

TEST(PaletteFormats, FilesOfOtherPrograms)
{
    struct Case { Reader reader; const char* file; const char* ref; int alphaFlag; bool dropAlpha; };
    const Case cases[] = {
        {READ_BMP, "bmp_8_bottom.bmp", "ref_pal.rgba", 0, false},  {READ_BMP, "bmp_8_top.bmp", "ref_pal.rgba", 0, false},
        {READ_BMP, "bmp_24_bottom.bmp", "ref_rgb.rgba", 0, false}, {READ_BMP, "bmp_24_top.bmp", "ref_rgb.rgba", 0, false},
        {READ_BMP, "bmp_32_bottom.bmp", "ref_rgba.rgba", 0, false}, {READ_BMP, "bmp_32_top.bmp", "ref_rgba.rgba", 0, false},
        {READ_LBM, "lbm_pal.lbm", "ref_pal.rgba", 1, false},       {READ_PCX, "pcx_pal.pcx", "ref_pal.rgba", 1, false},
        {READ_LBM, "lbm_ilbm.lbm", "ref_pal.rgba", 1, false},  // netpbm's interleaved bit planes
        // the 12-, 108- and 124-byte headers, run-length palettes, bit fields, a gap before the pixels;
        // bit fields with an alpha mask give the alpha flag, as ImageMagick reads them
        {READ_BMP, "bmp2_24.bmp", "ref_rgb.rgba", 0, false},       {READ_BMP, "bmp2_8.bmp", "ref_pal.rgba", 0, false},
        {READ_BMP, "bmp3_8_rle.bmp", "ref_pal.rgba", 0, false},    {READ_BMP, "bmp5_24.bmp", "ref_rgb.rgba", 0, false},
        {READ_BMP, "bmp5_32.bmp", "ref_rgba.rgba", 1, false},      {READ_BMP, "bmp5_8_rle.bmp", "ref_pal.rgba", 0, false},
        {READ_BMP, "bmp4_32_fields.bmp", "ref_rgba.rgba", 1, false}, {READ_BMP, "bmp3_4_rle.bmp", "ref_pal16.rgba", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        IMAGE_DATAS im = empty_record();
        c.reader(fixture(c.file).c_str(), &im, 0);
        EXPECT_EQ(im.X, 11);
        EXPECT_EQ(im.Y, 7);
        EXPECT_EQ(im.Alpha, c.alphaFlag);
        EXPECT_EQ(im.Grey, 0);
        EXPECT_EQ(pixels(im), read_file(fixture(c.ref)));
        free(im.data);
    }
}

std::vector<unsigned char> bmp(int w, int h, int bits, uint32_t colours, const std::vector<unsigned char>& rest)
{
    // Sized whole up front: GCC 12 warns wrongly on appending to a fresh 54-byte vector.
    std::vector<unsigned char> f(54 + rest.size(), 0);
    std::copy(rest.begin(), rest.end(), f.begin() + 54);
    f[0] = 'B'; f[1] = 'M';
    f[14] = 40;
    memcpy(&f[18], &w, 4);
    memcpy(&f[22], &h, 4);
    f[26] = 1;
    f[28] = (unsigned char)bits;
    memcpy(&f[46], &colours, 4);
    return f;
}

TEST(Bmp, PaddingAndRowOrder)
{
    // 3 x 2, 24 bits: 9 pixel bytes and 3 padding bytes a row; the first file row is the bottom
    std::vector<unsigned char> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    auto im = read_bytes(READ_BMP, bmp(3, 2, 24, 0, rows), "bmp_case.bmp");
    const std::vector<unsigned char> want = {13, 12, 11, 255, 16, 15, 14, 255, 19, 18, 17, 255,
                                             3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255};
    EXPECT_EQ(pixels(im), want);
    free(im.data);
    auto top = read_bytes(READ_BMP, bmp(3, -2, 24, 0, {11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}), "bmp_case.bmp");
    EXPECT_EQ(pixels(top), want);
    free(top.data);
}

TEST(Bmp, PaletteSizes)
{
    // 16 colours used: the pixels follow the 64 palette bytes
    std::vector<unsigned char> rest(64, 0);
    rest[4 * 5] = 50; rest[4 * 5 + 1] = 60; rest[4 * 5 + 2] = 70;
    rest.insert(rest.end(), {5, 0, 0, 0});
    auto im = read_bytes(READ_BMP, bmp(1, 1, 8, 16, rest), "bmp_case.bmp");
    EXPECT_EQ(pixels(im), (std::vector<unsigned char>{70, 60, 50, 255}));
    free(im.data);
    // 4 bits per pixel, high nibble first, with 16 entries when colours used is 0
    std::vector<unsigned char> full(64, 0);
    full[4 * 2 + 2] = 99;
    full[4 * 7 + 1] = 55;
    full.insert(full.end(), {0x27, 0, 0, 0});
    im = read_bytes(READ_BMP, bmp(2, 1, 4, 0, full), "bmp_case.bmp");
    EXPECT_EQ(pixels(im), (std::vector<unsigned char>{99, 0, 0, 255, 0, 55, 0, 255}));
    free(im.data);
}

// Quantised layouts (1 and 4 bits, 16-bit bit fields with and without alpha) against
// ImageMagick's own decode of the files it wrote. ImageMagick widens 4-bit channels by a shift
// alone (15 reads 240); this reader repeats the bits (15 reads 255), as for 5 and 6 bits.
TEST(Bmp, QuantisedLayoutsReadAsImageMagickReadsThem)
{
    struct Case { const char* file; bool alpha; };
    const Case cases[] = {{"bmp2_1.bmp", false},       {"bmp3_4.bmp", false},       {"bmp5_16_565.bmp", false},
                          {"bmp5_16_1555.bmp", true},  {"bmp5_16_4444.bmp", true},  {"bmp3_16_fields.bmp", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int w = 0, h = 0;
        auto want = imagemagick_rgba(fixture(c.file), &w, &h);
        ASSERT_EQ(want.size(), 11u * 7 * 4);
        if (!c.alpha)
            for (size_t i = 3; i < want.size(); i += 4) want[i] = 255;
        if (std::string(c.file) == "bmp5_16_4444.bmp")
            for (auto& v : want) v = (unsigned char)(v | v >> 4);
        IMAGE_DATAS im = empty_record();
        READ_BMP(fixture(c.file).c_str(), &im, 0);
        EXPECT_EQ(im.X, 11);
        EXPECT_EQ(im.Y, 7);
        EXPECT_EQ(im.Alpha, c.alpha ? 1 : 0);
        EXPECT_EQ(pixels(im), want);
        free(im.data);
    }
}

TEST(Bmp, RunLengthEscapes)
{
    // 5 x 3 RLE8: row 0 a run of 2 then end of line; row 1 a 3-pixel literal (padded to a word)
    // then a move of 1 right and 1 up; row 2 from x 4 a run of 1, then end of bitmap. Skipped
    // pixels take palette entry 0.
    std::vector<unsigned char> pal(4 * 4, 0);
    pal[4 * 1 + 2] = 10; pal[4 * 2 + 2] = 20; pal[4 * 3 + 2] = 30;
    pal[0] = 5;
    std::vector<unsigned char> rest = pal;
    rest.insert(rest.end(), {2, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 2, 1, 1, 1, 3, 0, 1});
    auto f = bmp(5, 3, 8, 4, rest);
    f[30] = 1;  // compression 1, RLE8
    auto im = read_bytes(READ_BMP, f, "bmp_case.bmp");
    auto px = [&](int v) { return v ? std::vector<unsigned char>{(unsigned char)(v * 10), 0, 0, 255}
                                    : std::vector<unsigned char>{0, 0, 5, 255}; };
    std::vector<unsigned char> want;
    for (int v : {0, 0, 0, 0, 3,   // top row: the file's third
                  2, 3, 1, 0, 0,   // middle: the literal, then the move
                  1, 1, 0, 0, 0}) {  // bottom: the first run and end of line
        const auto p = px(v);
        want.insert(want.end(), p.begin(), p.end());
    }
    EXPECT_EQ(pixels(im), want);
    free(im.data);
    // the same data without its end: refused as damaged
    rest.resize(rest.size() - 4);
    f = bmp(5, 3, 8, 4, rest);
    f[30] = 1;
    IMAGE_ClearReport();
    expectRefused(READ_BMP, "bmp_case.bmp", "no-such-file.bmp", {f});
}

TEST(Bmp, UnsupportedVariantsAreRefusedAndSaid)
{
    auto jpeg = bmp(2, 2, 24, 0, std::vector<unsigned char>(16, 0));
    jpeg[30] = 4;  // JPEG inside a bitmap
    auto deep = bmp(2, 2, 64, 0, std::vector<unsigned char>(32, 0));
    auto header = bmp(2, 2, 24, 0, std::vector<unsigned char>(16, 0));
    header[14] = 20;
    for (const auto& f : {jpeg, deep, header}) {
        IMAGE_ClearReport();
        expectRefused(READ_BMP, "bmp_case.bmp", "no-such-file.bmp", {f});
        write_file("bmp_case.bmp", f);
        unsigned char keep;
        IMAGE_DATAS im{&keep, 7, 7, 0, 0};
        READ_BMP("bmp_case.bmp", &im, 0);
        EXPECT_EQ(IMAGE_LastReport().kind, IMAGE_UNSUPPORTED) << IMAGE_LastReport().text;
    }
}

TEST(Bmp, CutOrHostileFilesLeaveRecordUntouched)
{
    std::vector<std::vector<unsigned char>> files = {
        bmp(3, 2, 24, 0, std::vector<unsigned char>(20, 0)),   // second row cut short
        bmp(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, {1, 2, 3}),          // sizes far beyond the data
        bmp(-3, 2, 24, 0, std::vector<unsigned char>(24, 0)),
        bmp(4, 1, 8, 1000, std::vector<unsigned char>(100, 0)), // palette beyond the file
        std::vector<unsigned char>(30, 0),
    };
    auto farOffset = bmp(1, 1, 24, 0, std::vector<unsigned char>(4, 0));
    farOffset[10] = 200;  // pixel data past the end
    files.push_back(farOffset);
    auto rle = bmp(60000, 60000, 8, 1, {0, 0, 0, 0, 0, 1});
    rle[30] = 1;  // a tiny run-length file claiming 3.6 G pixels
    files.push_back(rle);
    expectRefused(READ_BMP, "bmp_case.bmp", "no-such-file.bmp", files);
}

std::vector<unsigned char> lbm(int w, int h, const std::vector<unsigned char>& body)
{
    std::vector<unsigned char> f = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'P', 'B', 'M', ' ', 'B', 'M', 'H', 'D', 0, 0, 0, 20,
                                    (unsigned char)(w >> 8), (unsigned char)w, (unsigned char)(h >> 8), (unsigned char)h};
    f.resize(f.size() + 16, 0);
    const char cmap[8] = {'C', 'M', 'A', 'P', 0, 0, 3, 0};
    f.insert(f.end(), cmap, cmap + 8);
    for (int i = 0; i < 256; i++) { f.push_back((unsigned char)i); f.push_back(1); f.push_back(2); }
    const char b[8] = {'B', 'O', 'D', 'Y', 0, 0, 0, (char)body.size()};
    f.insert(f.end(), b, b + 8);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

TEST(Lbm, ByteRunBody)
{
    auto im = read_bytes(READ_LBM, lbm(6, 1, {0xFE, 7, 0x02, 1, 2, 3}), "lbm_case.lbm");
    ASSERT_EQ(im.X, 6);
    const unsigned char reds[6] = {7, 7, 7, 1, 2, 3};
    for (int i = 0; i < 6; i++) EXPECT_EQ(im.data[4 * i], reds[i]);
    free(im.data);
    // -128 repeats 129 times; output stops at width x height
    im = read_bytes(READ_LBM, lbm(10, 10, {0x80, 9}), "lbm_case.lbm");
    ASSERT_EQ(im.X, 10);
    for (int i = 0; i < 100; i++) EXPECT_EQ(im.data[4 * i], 9);
    free(im.data);
    // a literal run longer than the data stops at its end
    im = read_bytes(READ_LBM, lbm(4, 1, {0x7F, 5, 6}), "lbm_case.lbm");
    ASSERT_EQ(im.X, 4);
    EXPECT_EQ(im.data[4], 6);
    EXPECT_EQ(im.data[8], 0);
    free(im.data);
    EXPECT_EQ(cnv2(0x1234), 0x3412);
}

TEST(Lbm, MissingPartsLeaveRecordUntouched)
{
    auto noBody = lbm(4, 1, {3, 1, 2, 3, 4});
    noBody[noBody.size() - 13] = 'X';  // "BODY" -> "XODY"
    auto huge = lbm(0xFFFF, 0xFFFF, {0x80, 1});
    expectRefused(READ_LBM, "lbm_case.lbm", "no-such-file.lbm", {noBody, huge});
}

// Layouts not read (netpbm's hold-and-modify ILBM; a PCX of 2-bit indices in four planes): said
// to be variants not read, leaving the record as it was.
TEST(PaletteFormats, PlanarLayoutsOfOtherProgramsRefusedAsUnsupported)
{
    std::vector<unsigned char> pcx8 = read_file(fixture("pcx_planes.pcx"));
    ASSERT_GT(pcx8.size(), 128u);
    pcx8[3] = 2;  // 2 bits in each of its 4 planes: 256 colours, which its header cannot hold
    write_file("pcx_2x4.pcx", pcx8);
    ASSERT_EQ(system(("convert -size 11x7 -depth 8 rgba:" + fixture("ref_rgb.rgba") +
                      " -alpha off -depth 8 ppm:- | ppmtoilbm -hamforce > lbm_ham.lbm 2>/dev/null").c_str()), 0);
    const std::pair<Reader, std::string> cases[] = {{READ_LBM, "lbm_ham.lbm"}, {READ_PCX, "pcx_2x4.pcx"}};
    for (const auto& c : cases) {
        IMAGE_ClearReport();
        unsigned char keep;
        IMAGE_DATAS im{&keep, 7, 7, 0, 0};
        c.first(c.second.c_str(), &im, 0);
        EXPECT_EQ(im.data, &keep) << c.second;
        EXPECT_EQ(IMAGE_LastReport().kind, IMAGE_UNSUPPORTED) << c.second << ": " << IMAGE_LastReport().text;
    }
}

// The interleaved-bitplane layouts netpbm's ppmtoilbm writes, read as its ilbmtoppm reads them:
// 1 to 8 planes of colour indices and 24 of red, green and blue, byte-run compressed or not.
// They were refused (and before that read as index bytes, a picture of noise).
TEST(Lbm, InterleavedBitPlanesOfNetpbm)
{
    const std::string ppm = "convert -size 11x7 -depth 8 rgba:" + fixture("ref_rgb.rgba") + " -alpha off";
    const struct { const char* file; const char* colours; const char* options; } cases[] = {
        {"ilbm_1.lbm", "-colors 2", ""},          {"ilbm_2.lbm", "-colors 3", ""},
        {"ilbm_4.lbm", "-colors 16", ""},         {"ilbm_8.lbm", "-colors 60", "-maxplanes 8"},
        {"ilbm_8raw.lbm", "-colors 60", "-maxplanes 8 -nocompress"},
        {"ilbm_24.lbm", "", "-24force"},          {"ilbm_24raw.lbm", "", "-24force -nocompress"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(system((ppm + " " + c.colours + " -depth 8 ppm:- | ppmtoilbm " + c.options + " > " + c.file +
                          " 2>/dev/null && ilbmtoppm " + c.file + " 2>/dev/null | convert ppm:- -alpha on -depth 8 rgba:" +
                          c.file + ".rgba").c_str()), 0);
        IMAGE_ClearReport();
        IMAGE_DATAS im = empty_record();
        READ_LBM(c.file, &im, 0);
        ASSERT_NE(im.data, nullptr) << IMAGE_LastReport().text;
        EXPECT_EQ(im.X, 11);
        EXPECT_EQ(pixels(im), read_file(std::string(c.file) + ".rgba"));
        free(im.data);
    }
    // Cut inside its body: refused, the record as it was.
    const std::vector<unsigned char> whole = read_file("ilbm_8.lbm");
    ASSERT_GT(whole.size(), 200u);
    expectRefused(READ_LBM, "ilbm_cut.lbm", "no-such-file.lbm",
                  {std::vector<unsigned char>(whole.begin(), whole.end() - 100), std::vector<unsigned char>(whole.begin(), whole.begin() + 40)});
}

// The PCX layouts ImageMagick and netpbm write, read as netpbm's pcxtoppm reads them: true
// colour in three planes (ImageMagick's choice for any colour picture, even 1 x 1 grey) and four
// (with alpha, as ImageMagick decodes it), the header's 16 colours in four 1-bit planes, three,
// one (two colours), and packed 4-bit indices. All but the 256-colour layout were refused.
TEST(Pcx, PlaneLayoutsOfOtherPrograms)
{
    const std::string picture = fixture("ref_rgb.rgba");
    const std::string ppm = "-size 11x7 -depth 8 rgba:" + picture + " -alpha off";
    struct Case { const char* file; std::string make; bool alpha; };
    const Case cases[] = {
        {"pcx_im24.pcx", "convert -size 11x7 -depth 8 rgba:" + picture + " -alpha off pcx_im24.pcx", false},
        {"pcx_im32.pcx", "convert -size 11x7 -depth 8 rgba:" + fixture("ref_rgba.rgba") + " pcx_im32.pcx", true},
        {"pcx_im1x1.pcx", "convert -size 1x1 xc:gray50 pcx_im1x1.pcx", false},
        {"pcx_nb16.pcx", "convert " + ppm + " -colors 12 -depth 8 ppm:- | ppmtopcx > pcx_nb16.pcx", false},
        {"pcx_nb8p3.pcx", "convert " + ppm + " -colors 6 -depth 8 ppm:- | ppmtopcx -planes 3 > pcx_nb8p3.pcx", false},
        {"pcx_nb2.pcx", "convert " + ppm + " -colors 2 -depth 8 ppm:- | ppmtopcx > pcx_nb2.pcx", false},
        {"pcx_nbpacked.pcx", "convert " + ppm + " -colors 12 -depth 8 ppm:- | ppmtopcx -packed > pcx_nbpacked.pcx", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(system((c.make + " 2>/dev/null").c_str()), 0);
        std::vector<unsigned char> want;
        if (c.alpha) {
            want = imagemagick_rgba(c.file);
        } else {
            ASSERT_EQ(system((std::string("pcxtoppm ") + c.file + " 2>/dev/null | convert ppm:- -alpha on -depth 8 rgba:" +
                              c.file + ".rgba").c_str()), 0);
            want = read_file(std::string(c.file) + ".rgba");
        }
        IMAGE_ClearReport();
        IMAGE_DATAS im = empty_record();
        READ_PCX(c.file, &im, 0);
        ASSERT_NE(im.data, nullptr) << IMAGE_LastReport().text;
        EXPECT_EQ(pixels(im), want);
        free(im.data);
    }
}

std::vector<unsigned char> pcx(int xmin, int xmax, int h, const std::vector<unsigned char>& data, int version = 5)
{
    std::vector<unsigned char> f(128 + data.size(), 0);
    std::copy(data.begin(), data.end(), f.begin() + 128);
    f[0] = 10; f[1] = (unsigned char)version; f[2] = 1; f[3] = 8;
    f[4] = (unsigned char)xmin; f[8] = (unsigned char)xmax; f[10] = (unsigned char)(h - 1);
    f[65] = 1;
    const int w = xmax - xmin + 1;
    f[66] = (unsigned char)w;
    f.push_back(12);
    for (int i = 0; i < 256; i++) { f.push_back((unsigned char)i); f.push_back(9); f.push_back(8); }
    return f;
}

TEST(Pcx, RunsAndSizes)
{
    auto im = read_bytes(READ_PCX, pcx(0, 3, 1, {0xC3, 5, 0xC0, 77, 6}), "pcx_case.pcx");
    ASSERT_EQ(im.X, 4);
    const unsigned char reds[4] = {5, 5, 5, 6};
    for (int i = 0; i < 4; i++) EXPECT_EQ(im.data[4 * i], reds[i]);
    EXPECT_EQ(im.Alpha, 1);
    free(im.data);
    // odd width, scan lines padded to an even byte count: the pad byte is not a pixel
    auto padded = pcx(0, 2, 2, {1, 2, 3, 0, 4, 5, 6, 0});
    padded[66] = 4;
    im = read_bytes(READ_PCX, padded, "pcx_case.pcx");
    ASSERT_EQ(im.X, 3);
    const unsigned char two[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; i++) EXPECT_EQ(im.data[4 * i], two[i]);
    free(im.data);
    std::vector<unsigned char> row(10, 1);
    im = read_bytes(READ_PCX, pcx(10, 19, 1, row), "pcx_case.pcx");
    EXPECT_EQ(im.X, 10);
    free(im.data);
}

TEST(Pcx, RefusedFilesLeaveRecordUntouched)
{
    auto wrongVersion = pcx(0, 3, 1, {1, 2, 3, 4}, 3);
    auto cut = pcx(0, 3, 1, {1, 2, 3, 4});
    cut.resize(500);
    auto huge = pcx(0, 3, 1, {1, 2, 3, 4});
    huge[8] = 0xFF; huge[9] = 0x7F; huge[10] = 0xFF; huge[11] = 0x7F;
    // A file cut inside its pixel data: the runs end early and its last 768 bytes are pixels, not
    // the palette (read before as the picture in wrong colours over a black remainder).
    auto shortRuns = pcx(0, 99, 10, std::vector<unsigned char>(600, 7));
    expectRefused(READ_PCX, "pcx_case.pcx", "no-such-file.pcx", {wrongVersion, cut, huge, shortRuns});
}

}  // namespace
