/*
 * Checks the PNG reader and writers against independent decoders, zlib and bytes worked out by
 * hand. Files are either loaded as fixtures or assembled in memory from chunks, decoded by path,
 * from memory or both, and compared with reference pixels or with the placeholder image a failed
 * decode gives. The tests that edit chunks take a file apart, alter the pieces and join them again
 * with fresh CRCs, so the damage reaches the decoder behind a matching checksum. Records filled by
 * a reader own a malloc'd buffer which the test frees, while records passed to a writer borrow the
 * test's own arrays. PNG_Opacity and the last report outlive a single call, so tests set, clear or
 * restore them around the calls they check.
 */
#include "image/png.h"
#include "image/tests/image_test_util.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// libpng's decode of a file as 8-bit RGBA.
std::vector<unsigned char> libpng_rgba(const std::string& path, int* w, int* h)
{
    // The simplified API needs a zeroed structure with its version set before the first call. On
    // failure the result is empty and w and h stay unwritten; DamagedFilesFail takes the empty
    // result as a refusal.
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
    // Has to come before PNG_IMAGE_SIZE, which computes from the format: 11 x 7 in RGBA is 308
    // bytes.
    img.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> v(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, v.data(), 0, nullptr)) return {};
    *w = (int)img.width;
    *h = (int)img.height;
    return v;
}

// libpng's plain decode as 8-bit RGBA: palettes, tRNS and small depths expanded, 16-bit samples
// scaled with rounding, no gamma conversion (the simplified API above converts 16-bit files
// without gAMA as linear light, and mixes up channels of interlaced 16-bit files).
std::vector<unsigned char> libpng_plain_rgba(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<unsigned char> out;
    // With no error handler given, libpng reports a fatal error by jumping back to this point, so
    // a failure in any later call ends in this branch, which releases the reader and the file and
    // returns an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return {};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // Expansion turns a tRNS chunk into a real alpha channel, so the filler of 255 requested below
    // goes only to images that have no alpha of their own.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Must follow the transformations: it makes the row size below that of the converted rows, 44
    // bytes for 11 pixels, rather than that of the rows as stored.
    png_read_update_info(png, info);
    const size_t h = png_get_image_height(png, info), rb = png_get_rowbytes(png, info);
    out.resize(rb * h);
    std::vector<png_bytep> rows(h);
    for (size_t y = 0; y < h; y++) rows[y] = out.data() + rb * y;
    png_read_image(png, rows.data());
    // Reads on through the chunks after the pixels, so an error there also empties the result.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return out;
}

// Brings one-byte grey pixels to the four-byte form the other decoders return: a sample of 5
// becomes 5 5 5 255.
std::vector<unsigned char> grey_to_rgba(const std::vector<unsigned char>& g, int alpha = 255)
{
    std::vector<unsigned char> v;
    for (unsigned char c : g) { v.push_back(c); v.push_back(c); v.push_back(c); v.push_back((unsigned char)alpha); }
    return v;
}

// The zlib stream of a file image made by our writers, inflated.
std::vector<unsigned char> inflate_idat(const unsigned char* png, size_t rawSize)
{
    // Holds only for files whose single IDAT directly follows IHDR. The signature takes 8 bytes
    // and the IHDR chunk 4 + 4 + 13 + 4 = 25, so the IDAT length is at 33 and its data at 33 + 8 =
    // 41.
    const unsigned n = B00((const char*)png + 33);
    std::vector<unsigned char> raw(rawSize);
    uLongf len = rawSize;
    // rawSize must count the filter byte in front of each row. A stream that inflates to more
    // fails here, and one that gives less fails the length check below.
    EXPECT_EQ(uncompress(raw.data(), &len, png + 41, n), Z_OK);
    EXPECT_EQ(len, rawSize);
    return raw;
}

TEST(Png, Crc)
{
    // Null data of length 0 leaves just the four type letters to sum. The value is the one that
    // closes a PNG file: 174, 66, 96, 130 in OnePixelRgbaLayout are AE 42 60 82.
    const unsigned long c = crc("IEND", nullptr, 0);
    EXPECT_EQ(c, 0xAE426082ul);
    const unsigned char abc[3] = {'a', 'b', 'c'};
    EXPECT_EQ(update_crc(0x1234, abc, 0), 0x1234ul);
    EXPECT_EQ(crc("IHDR", abc, 3), crc32(crc32(0, (const Bytef*)"IHDR", 4), abc, 3));
    // The running value goes in and comes out without the inversions (the texture keys chain
    // it so): against the bit-at-a-time definition, from several values, over lengths that
    // cross the word and block sizes of a fast implementation.
    std::vector<unsigned char> bytes(5000);
    // The product is formed before the shift: for i = 1, 7919 >> 3 is 989, stored as 989 - 3 x 256
    // = 221.
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (unsigned char)(i * 7919 >> 3);
    for (unsigned long start : {0ul, 0xFFFFFFFFul, 0x1234ul, 0xDEADBEEFul})
        for (int n : {1, 3, 4, 7, 8, 15, 16, 31, 64, 255, 1000, 4096, 5000}) {
            uint32_t c = (uint32_t)start;
            for (int i = 0; i < n; i++) {
                // The reference takes the byte into the low end of the value, then shifts right
                // eight times, applying the reflected polynomial whenever a 1 falls out. This c
                // hides the outer one.
                c ^= bytes[(size_t)i];
                for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            EXPECT_EQ(update_crc(start, bytes.data(), n), (unsigned long)c) << start << " " << n;
        }
}

TEST(Png, OnePixelRgbaLayout)
{
    unsigned char px[4] = {1, 2, 3, 4};
    IMAGE_DATAS im{px, 1, 1, 1, 0};
    std::vector<char> out(PNG_ENCODED_BOUND(1, 1, 4));
    int len = 0;
    // The written length comes back through len; the buffer is sized beforehand by the bound for
    // width, height and bytes per pixel.
    COMPRESS_PNG_ALPHA(&im, 0, out.data(), &len);
    const unsigned char* p = (const unsigned char*)out.data();
    // IHDR data starts at byte 16: four bytes of width, four of height, then the bit depth at 24
    // and the colour type at 25. Type 6 is RGB with alpha.
    EXPECT_EQ(p[25], 6);
    EXPECT_EQ(p[24], 8);
    // 57 is what surrounds the compressed data: 8 of signature, 25 of IHDR, 12 of length, type and
    // CRC around IDAT, and 12 of IEND.
    EXPECT_EQ((unsigned)len, 57 + B00(out.data() + 33));
    const unsigned char tail[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 174, 66, 96, 130};
    EXPECT_EQ(0, memcmp(p + len - 12, tail, 12));
    auto raw = inflate_idat(p, 5);
    EXPECT_EQ(raw, (std::vector<unsigned char>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ALPHA_READ_PNG_FROM_MEM(out.data(), nullptr, 0), 1);
}

TEST(Png, SubAndUpFilters)
{
    // The source keeps four bytes a pixel even without alpha, and the writer drops the fourth. A
    // row is therefore 1 + 2 x 3 = 7 bytes, two rows 14.
    unsigned char px[16] = {10, 20, 30, 0, 15, 25, 35, 0, 10, 20, 30, 0, 15, 25, 35, 0};
    IMAGE_DATAS im{px, 2, 2, 0, 0};
    std::vector<char> out(PNG_ENCODED_BOUND(2, 2, 3));
    int len = 0;
    COMPRESS_PNG(&im, 1, out.data(), &len);
    auto raw = inflate_idat((const unsigned char*)out.data(), 14);
    // Sub stores the difference from the pixel to the left. The first pixel has none and stays 10
    // 20 30; the second gives 15 - 10, 25 - 20 and 35 - 30.
    EXPECT_EQ(std::vector<unsigned char>(raw.begin(), raw.begin() + 7), (std::vector<unsigned char>{1, 10, 20, 30, 5, 5, 5}));
    COMPRESS_PNG(&im, 2, out.data(), &len);
    raw = inflate_idat((const unsigned char*)out.data(), 14);
    // Up stores the difference from the row above, and since both source rows are equal the second
    // comes out as zeros after its type byte.
    EXPECT_EQ(std::vector<unsigned char>(raw.begin() + 7, raw.end()), (std::vector<unsigned char>{2, 0, 0, 0, 0, 0, 0}));
}

TEST(Png, SaveChoosesTypeByFlags)
{
    auto pic = test_picture(9, 5, true);
    IMAGE_DATAS im{pic.data(), 9, 5, 1, 0};
    SAVE_PNG("png_save_alpha.png", &im, 2);
    auto f = read_file("png_save_alpha.png");
    ASSERT_GT(f.size(), 57u);
    EXPECT_EQ(f[25], 6);
    // A row is 1 + 9 x 4 = 37 bytes, so the filter types are at multiples of 37. They are 0
    // although filter 2 was asked for: the alpha path writes its rows unfiltered.
    auto raw = inflate_idat(f.data(), 5 * (1 + 9 * 4));
    for (int y = 0; y < 5; y++) EXPECT_EQ(raw[(size_t)y * 37], 0);

    std::vector<unsigned char> grey(45);
    for (int i = 0; i < 45; i++) grey[i] = (unsigned char)(i * 5);
    // With the grey flag the data is one byte a pixel, 45 in all, and the file gets colour type 0.
    IMAGE_DATAS g{grey.data(), 9, 5, 0, 1};
    SAVE_PNG("png_save_grey.png", &g, 1);
    f = read_file("png_save_grey.png");
    EXPECT_EQ(f[25], 0);
}

// Every writer, every filter: our reader, libpng and ImageMagick all read the same pixels.
TEST(Png, WritersRoundTripThroughThreeReaders)
{
    struct Case { int alpha, grey, filter; bool quick; };
    const Case cases[] = {{0, 0, 0, false}, {0, 0, 1, false}, {0, 0, 2, false}, {0, 0, 3, false},
                          {1, 0, 0, false}, {0, 1, 0, false}, {0, 0, 2, true},  {0, 0, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alpha << c.grey << c.filter << c.quick);
        const int w = 17, h = 11;
        auto pic = test_picture(w, h, c.alpha);
        std::vector<unsigned char> src = pic, expect = pic;
        if (c.grey) {
            // The grey source keeps the red byte of each picture pixel, shrinking 17 x 11 x 4 =
            // 748 bytes to 187. Our reader gives these back as they are, whereas the other two
            // decoders give RGBA, so src and expect part ways here.
            src.resize((size_t)w * h);
            for (int i = 0; i < w * h; i++) src[i] = pic[4 * i];
            expect = grey_to_rgba(src);
        }
        IMAGE_DATAS im{src.data(), w, h, c.alpha, c.grey};
        if (c.quick) QUICKSAVE_PNG("png_rt.png", &im, c.filter);
        else SAVE_PNG("png_rt.png", &im, c.filter);

        IMAGE_DATAS back = empty_record();
        READ_PNG("png_rt.png", &back, 0);
        EXPECT_EQ(back.X, w);
        EXPECT_EQ(back.Y, h);
        EXPECT_EQ(back.Alpha, c.alpha);
        EXPECT_EQ(back.Grey, c.grey);
        EXPECT_EQ(pixels(back), c.grey ? src : expect);
        free(back.data);

        auto bytes = read_file("png_rt.png");
        back = empty_record();
        // The same file through the memory readers: this one is told the length, the next is not.
        _READ_PNG_FROM_MEM((const char*)bytes.data(), (int)bytes.size(), &back, 0, 255);
        EXPECT_EQ(pixels(back), c.grey ? src : expect);
        free(back.data);
        back = empty_record();
        READ_PNG_FROM_MEM((const char*)bytes.data(), &back, 0);  // the stream's own chunks end it
        EXPECT_EQ(pixels(back), c.grey ? src : expect);
        free(back.data);

        int lw = 0, lh = 0;
        EXPECT_EQ(libpng_rgba("png_rt.png", &lw, &lh), expect);
        EXPECT_EQ(imagemagick_rgba("png_rt.png"), expect);
    }
}

TEST(Png, ReadsFilesOfOtherPrograms)
{
    struct Case { const char* file; const char* ref; int alpha, grey; };
    const Case cases[] = {
        {"png_rgb.png", "ref_rgb.rgba", 0, 0},          {"png_rgba.png", "ref_rgba.rgba", 1, 0},
        {"png_grey.png", "ref_grey.gray", 0, 1},        {"png_pal.png", "ref_pal.rgba", 0, 0},
        {"png_chunks_rgb.png", "ref_rgb.rgba", 0, 0},   {"png_chunks_rgba.png", "ref_rgba.rgba", 1, 0},
        {"png_chunks_grey.png", "ref_grey.gray", 0, 1}, {"png_chunks_pal.png", "ref_pal.rgba", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        IMAGE_DATAS im = empty_record();
        // The path reader returns 0 for a good file, while _READ_PNG_FROM_MEM returns 1 on success
        // and 0 on failure, so the two results must not be tested alike.
        EXPECT_EQ(READ_PNG(fixture(c.file).c_str(), &im, 0), 0);
        EXPECT_EQ(im.X, 11);
        EXPECT_EQ(im.Y, 7);
        EXPECT_EQ(im.Alpha, c.alpha);
        EXPECT_EQ(im.Grey, c.grey);
        EXPECT_EQ(pixels(im), read_file(fixture(c.ref)));
        free(im.data);
    }
    // grey with alpha, and a palette with a transparent entry: as libpng reads them
    for (const char* file : {"png_greyalpha.png", "png_pal_trns.png"}) {
        SCOPED_TRACE(file);
        IMAGE_DATAS im = empty_record();
        READ_PNG(fixture(file).c_str(), &im, 0);
        EXPECT_EQ(im.Alpha, 1);
        int w = 0, h = 0;
        EXPECT_EQ(pixels(im), libpng_rgba(fixture(file), &w, &h));
        free(im.data);
    }
}

// A buffer handed to the decoder holds the image when the image is decoded in place in that many
// bytes; otherwise it is freed (the sanitizer build sees a leak or a double free) and the image
// is decoded as without it.
TEST(Png, DecodesIntoTheCallersBuffer)
{
    // kept: the buffer is the image (RGB fills it exactly; grey and RGBA give back the bytes the
    // filter types took, which may move it)
    struct Case { const char* file; size_t room; bool kept; };
    // RGB needs 11 x 7 x 4 = 308 bytes, the finished image. RGBA and grey need a filter byte per
    // row as well: 7 x 45 = 315 and 7 x 12 = 84. A room of 0 means the header offers no decoding
    // in place.
    const Case cases[] = {
        {"png_rgb.png", 11 * 7 * 4, true},   {"png_rgba.png", 7 * (11 * 4 + 1), false},
        {"png_grey.png", 7 * 12, false},     {"png_chunks_rgb.png", 308, true},
        {"png_pal.png", 0, false},           {"png_interlaced.png", 0, false},
        {"png_nb_rgb_trns.png", 308, false},  // the header promises in place; the key needs the general path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto bytes = read_file(fixture(c.file));
        const char* data = (const char*)bytes.data();
        EXPECT_EQ(PNG_DecodeRoom(bytes.data(), (int)bytes.size()), c.room);
        IMAGE_DATAS plain = empty_record();
        ASSERT_EQ(_READ_PNG_FROM_MEM(data, (int)bytes.size(), &plain, 6, 200), 1);
        // Tries the exact size and one byte less, which is too small to decode into. For a room of
        // 0 the subtraction wraps to the largest size_t, and that pass is skipped.
        for (size_t size : {c.room, c.room - 1}) {
            if (size == (size_t)-1) continue;
            unsigned char* room = (unsigned char*)malloc(size + 1);  // one byte is the least malloc gives
            IMAGE_DATAS im = empty_record();
            ASSERT_EQ(_READ_PNG_FROM_MEM(data, (int)bytes.size(), &im, 6, 200, room, size), 1);
            // The pointer is compared only where the buffer must survive. In the other cases the
            // allocator may hand out the same address again, so a difference could not be
            // demanded.
            if (size == c.room && c.kept) {
                EXPECT_EQ(im.data, room);
            }
            EXPECT_EQ(im.Alpha, plain.Alpha);
            EXPECT_EQ(pixels(im), pixels(plain));
            free(im.data);
        }
        free(plain.data);
    }
    // damaged data frees the buffer and gives the substitute
    const auto bytes = read_file(fixture("png_rgb.png"));
    IMAGE_DATAS im = empty_record();
    // Ownership of the malloc'd block passes to the decoder even when it fails, so the test frees
    // just the record's data. Removing 30 bytes takes IEND, the IDAT CRC and 14 bytes of
    // compressed data.
    EXPECT_EQ(_READ_PNG_FROM_MEM((const char*)bytes.data(), (int)bytes.size() - 30, &im, 6, 200, (unsigned char*)malloc(308), 308), 0);
    EXPECT_EQ(im.X, 16);
    free(im.data);
    // 20 bytes end inside IHDR, which runs to byte 33, so there is no full header to compute a
    // room from.
    EXPECT_EQ(PNG_DecodeRoom(bytes.data(), 20), 0u);
}

TEST(Png, PaletteIndicesWithModeX)
{
    IMAGE_DATAS im = empty_record();
    // 88 is the character X. The result is one palette index a pixel with Grey still 0, so the
    // record's flags do not show that the data is a quarter of the usual size.
    READ_PNG(fixture("png_chunks_pal.png").c_str(), &im, 88);
    ASSERT_EQ(im.X, 11);
    EXPECT_EQ(im.Grey, 0);
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 11; x++) EXPECT_EQ(im.data[y * 11 + x], (x + 3 * y) % 24);
    free(im.data);
}

TEST(Png, AlphaModesOfRgbImages)
{
    unsigned char px[16] = {0, 0, 0, 0, 3, 3, 3, 0, 4, 3, 3, 0, 255, 0, 255, 0};
    IMAGE_DATAS src{px, 4, 1, 0, 0};
    QUICKSAVE_PNG("png_modes.png", &src, 0);
    auto bytes = read_file("png_modes.png");
    // The path reader takes its opacity from this global. 200 differs from the constants in the
    // table, which shows the modes that use it: 1, 6 and 7.
    PNG_Opacity = 200;
    struct Case { int mode; unsigned char a[4]; };
    // The four pixels probe the colour tests. Mode 1 clears black and 3 3 3 but keeps 4 3 3, so
    // one channel of 4 is enough to be visible; mode 7 clears the magenta 255 0 255 and nothing
    // else here.
    const Case fileCases[] = {{0, {255, 255, 255, 255}}, {1, {0, 0, 200, 200}}, {3, {128, 128, 128, 128}},
                              {4, {70, 70, 70, 70}},     {5, {150, 150, 150, 150}}, {6, {200, 200, 200, 200}},
                              {7, {200, 200, 200, 0}}};
    for (const Case& c : fileCases) {
        SCOPED_TRACE(c.mode);
        IMAGE_DATAS im = empty_record();
        READ_PNG("png_modes.png", &im, (char)c.mode);
        for (int i = 0; i < 4; i++) EXPECT_EQ(im.data[4 * i + 3], c.a[i]);
        // The flag tells whether the file carried alpha, so it stays 0 even though the mode has
        // written the fourth bytes.
        EXPECT_EQ(im.Alpha, 0);
        free(im.data);
    }
    IMAGE_DATAS im = empty_record();
    // The memory reader uses its last argument: 33 comes out while PNG_Opacity is still 200.
    _READ_PNG_FROM_MEM((const char*)bytes.data(), (int)bytes.size(), &im, 6, 33);
    EXPECT_EQ(im.data[3], 33);
    free(im.data);
    // Put back because the global is shared with whatever runs later in the process.
    PNG_Opacity = 255;
}

TEST(Png, LuminanceModeTwo)
{
    // L = (0.2 R + 0.7 G + 0.1 B) / 255
    unsigned char px[12] = {255, 255, 255, 0, 0, 100, 0, 0, 0, 20, 0, 0};
    IMAGE_DATAS src{px, 3, 1, 0, 0};
    QUICKSAVE_PNG("png_mode2.png", &src, 0);
    IMAGE_DATAS im = empty_record();
    READ_PNG("png_mode2.png", &im, 2);
    // 0.0027450982 is 0.7 / 255, the green weight, so green 100 gives L of about 0.2745.
    const float L = 100 * 0.0027450982f;
    // White has L = 1, and (1 - 0.2) x 510 = 408 is held at 255. Green 100 gives about 38, and
    // green 20, with L near 0.055, lies under 0.2 and gives 0.
    EXPECT_EQ(im.data[3], 255);
    EXPECT_EQ(im.data[7], (unsigned char)(int)((L - 0.2f) * 510.0f));
    EXPECT_EQ(im.data[11], 0);
    free(im.data);
    auto bytes = read_file("png_mode2.png");
    im = empty_record();
    _READ_PNG_FROM_MEM((const char*)bytes.data(), (int)bytes.size(), &im, 2, 255);
    // In mode 2 the memory reader scales without subtracting 0.2, so the same pixel gets about 100
    // instead of 38. Callers see different alpha depending on which reader they use.
    EXPECT_EQ(im.data[7], (unsigned char)(int)(L * 364.2857f));
    free(im.data);
}

// Builds a one-row grey PNG file image whose row uses the given filter-type byte.
std::vector<unsigned char> grey_png(const std::vector<unsigned char>& rawRows, int w, int h,
                                    int depth = 8, int interlace = 0)
{
    // compressBound is the worst case; compress then sets zl to the real length, and only that
    // many bytes go into IDAT. The rows passed in must already carry their filter bytes.
    std::vector<unsigned char> z(compressBound(rawRows.size()));
    uLongf zl = z.size();
    compress(z.data(), &zl, rawRows.data(), rawRows.size());
    std::vector<unsigned char> f = {137, 80, 78, 71, 13, 10, 26, 10};
    auto chunk = [&](const char* type, const unsigned char* d, size_t n) {
        unsigned char b[4] = {(unsigned char)(n >> 24), (unsigned char)(n >> 16), (unsigned char)(n >> 8), (unsigned char)n};
        f.insert(f.end(), b, b + 4);
        f.insert(f.end(), type, type + 4);
        f.insert(f.end(), d, d + n);
        // The CRC covers type and data but not the length. It comes from the library's own crc,
        // which the Crc test holds against zlib's.
        const unsigned long c = crc(type, d, (int)n);
        unsigned char cb[4] = {(unsigned char)(c >> 24), (unsigned char)(c >> 16), (unsigned char)(c >> 8), (unsigned char)c};
        f.insert(f.end(), cb, cb + 4);
    };
    // Width and height fill just the lowest of their four bytes, so neither may exceed 255. The 0
    // after the depth is the colour type, grey.
    unsigned char ihdr[13] = {0, 0, 0, (unsigned char)w, 0, 0, 0, (unsigned char)h, (unsigned char)depth, 0, 0, 0,
                              (unsigned char)interlace};
    chunk("IHDR", ihdr, 13);
    chunk("IDAT", z.data(), zl);
    chunk("IEND", nullptr, 0);
    return f;
}

TEST(Png, FilterTypeFiveIsPaeth)
{
    // row 0: None 10 20 30; row 1: type 5 with deltas 1 1 1 -> Paeth predictor picks above
    auto f = grey_png({0, 10, 20, 30, 5, 1, 1, 1}, 3, 2);
    IMAGE_DATAS im = empty_record();
    _READ_PNG_FROM_MEM((const char*)f.data(), (int)f.size(), &im, 0, 255);
    ASSERT_EQ(im.Grey, 1);
    // The standard's types end at 4, yet 5 is decoded as Paeth. In the second row the pixel above
    // is nearest each time: 10 + 1, then 20 + 1 (left 11, upper left 10), then 30 + 1 (left 21,
    // upper left 20). Read as unfiltered, the row would be 1 1 1.
    EXPECT_EQ(pixels(im), (std::vector<unsigned char>{10, 20, 30, 11, 21, 31}));
    free(im.data);
}

bool is_substitute(const IMAGE_DATAS& im)
{
    // The size is tested first so that the loop stays within 16 x 16 x 4 = 1024 bytes. The
    // fixtures are 11 x 7, so a decoded one cannot pass for the substitute.
    if (im.X != 16 || im.Y != 16 || im.Alpha || im.Grey) return false;
    for (int i = 0; i < 1024; i++) if (im.data[i]) return false;
    return true;
}

// A PNG file image with the given chunks after the signature (CRCs computed).
std::vector<unsigned char> png_of(const std::vector<std::pair<std::string, std::vector<unsigned char>>>& chunks)
{
    // Chunks are written in the order given and without a check of their contents, which lets
    // tests leave out, shorten or add chunks and still have correct CRCs.
    std::vector<unsigned char> f = {137, 80, 78, 71, 13, 10, 26, 10};
    for (const auto& ch : chunks) {
        const size_t n = ch.second.size();
        const unsigned char len[4] = {(unsigned char)(n >> 24), (unsigned char)(n >> 16), (unsigned char)(n >> 8), (unsigned char)n};
        f.insert(f.end(), len, len + 4);
        f.insert(f.end(), ch.first.begin(), ch.first.end());
        f.insert(f.end(), ch.second.begin(), ch.second.end());
        const unsigned long c = crc(ch.first.c_str(), ch.second.data(), (int)n);
        const unsigned char cb[4] = {(unsigned char)(c >> 24), (unsigned char)(c >> 16), (unsigned char)(c >> 8), (unsigned char)c};
        f.insert(f.end(), cb, cb + 4);
    }
    return f;
}

// The chunks of a file image, in order.
std::vector<std::pair<std::string, std::vector<unsigned char>>> chunks_of(const std::vector<unsigned char>& f)
{
    std::vector<std::pair<std::string, std::vector<unsigned char>>> out;
    // Starts after the signature and moves on by the data length plus 12 for length, type and CRC.
    // The stored length is used unchecked, so this suits well-formed files; the CRC is dropped,
    // and png_of computes it anew.
    for (size_t off = 8; off + 12 <= f.size();) {
        const unsigned n = B00((const char*)f.data() + off);
        out.push_back({std::string((const char*)f.data() + off + 4, 4),
                       std::vector<unsigned char>(f.begin() + (long)off + 8, f.begin() + (long)(off + 8 + n))});
        off += 12 + n;
    }
    return out;
}

// Every valid layout: bit depths 1 to 16, Adam7, grey with alpha, tRNS on grey, RGB and palette
// images, from ImageMagick and netpbm, reads as libpng reads it. Plain grey stays one byte a pixel.
// (16-bit samples come out rounded, (v x 255 + 32895) >> 16, as libpng scales them.)
TEST(Png, EveryValidLayoutReadsAsLibpngDoes)
{
    struct Case { const char* file; int alpha, grey; };
    const Case cases[] = {
        {"png_grey1.png", 0, 1},           {"png_grey2.png", 0, 1},           {"png_grey4.png", 0, 1},
        {"png_grey16.png", 0, 1},          {"png_16bit.png", 0, 0},           {"png_rgba16.png", 1, 0},
        {"png_greyalpha.png", 1, 0},       {"png_greyalpha16.png", 1, 0},     {"png_nb_pal1.png", 0, 0},
        {"png_nb_pal2.png", 0, 0},         {"png_pal4.png", 0, 0},            {"png_interlaced.png", 0, 0},
        {"png_interlaced_rgba.png", 1, 0}, {"png_interlaced_grey2.png", 0, 1}, {"png_interlaced_16bit.png", 0, 0},
        {"png_nb_grey_trns.png", 1, 0},    {"png_nb_rgb_trns.png", 1, 0},     {"png_nb_rgb16_trns.png", 1, 0},
        {"png_nb_pal_interlaced.png", 1, 0}, {"png_pal_trns.png", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto ref = libpng_plain_rgba(fixture(c.file));
        ASSERT_EQ(ref.size(), 11u * 7 * 4);
        std::vector<unsigned char> want = ref;
        // The reference has four channels, while our grey result has one, so the red bytes alone
        // are kept: 77 of 308.
        if (c.grey) {
            want.clear();
            for (size_t i = 0; i < ref.size(); i += 4) want.push_back(ref[i]);
        }
        IMAGE_DATAS im = empty_record();
        READ_PNG(fixture(c.file).c_str(), &im, 0);
        EXPECT_EQ(im.X, 11);
        EXPECT_EQ(im.Y, 7);
        EXPECT_EQ(im.Alpha, c.alpha);
        EXPECT_EQ(im.Grey, c.grey);
        EXPECT_EQ(pixels(im), want);
        free(im.data);
        const auto bytes = read_file(fixture(c.file));
        im = empty_record();
        EXPECT_EQ(_READ_PNG_FROM_MEM((const char*)bytes.data(), (int)bytes.size(), &im, 0, 255), 1);
        EXPECT_EQ(pixels(im), want);
        free(im.data);
    }
    // a transparency key on an RGB image outweighs the alpha mode; a palette's indices come
    // unpacked from sub-byte rows with mode X
    IMAGE_DATAS im = empty_record();
    // Mode 6 would give one opacity to the whole image. Here the first pixel matches the key and
    // gets 0, the second does not and gets 255, and Alpha is set.
    READ_PNG(fixture("png_nb_rgb_trns.png").c_str(), &im, 6);
    EXPECT_EQ(im.Alpha, 1);
    EXPECT_EQ(im.data[3], 0);
    EXPECT_EQ(im.data[7], 255);
    free(im.data);
    im = empty_record();
    READ_PNG(fixture("png_nb_pal2.png").c_str(), &im, 88);
    int w = 0, h = 0;
    const auto ref = libpng_rgba(fixture("png_nb_pal2.png"), &w, &h);
    const auto chunks = chunks_of(read_file(fixture("png_nb_pal2.png")));
    ASSERT_EQ(chunks[1].first, "PLTE");
    for (int i = 0; i < 77; i++) {
        // Guards the lookup below: index 2, say, uses palette bytes 6 to 8, so the last of the
        // three has to exist. The colours found this way are compared with libpng's, which proves
        // the indices without a stored index table.
        ASSERT_LT(im.data[i] * 3u + 2, chunks[1].second.size());
        EXPECT_EQ(0, memcmp(&chunks[1].second[im.data[i] * 3u], &ref[4 * i], 3)) << i;
    }
    free(im.data);
}

// Damaged files that libpng or ImageMagick refuse fail here too, with the reason given, and
// never give an image with invented pixels. Damage to an ancillary chunk is dropped, as libpng does.
TEST(Png, DamagedFilesFail)
{
    const auto pal = chunks_of(read_file(fixture("png_chunks_pal.png")));
    const auto good = read_file(fixture("png_rgb.png"));
    auto rgb = chunks_of(good);
    size_t idat = 0;
    while (rgb[idat].first != "IDAT") idat++;

    std::vector<std::pair<const char*, std::vector<unsigned char>>> files;
    auto badCrc = good;
    // The file ends with 4 bytes of IDAT CRC and 12 of IEND, so 14 from the end is the third CRC
    // byte.
    badCrc[badCrc.size() - 14] ^= 1;  // the IDAT chunk's CRC
    files.push_back({"wrong IDAT CRC", badCrc});
    auto badIhdr = good;
    // IHDR's CRC starts at 8 + 8 + 13 = 29.
    badIhdr[29] ^= 1;
    files.push_back({"wrong IHDR CRC", badIhdr});
    files.push_back({"file cut inside IDAT", std::vector<unsigned char>(good.begin(), good.end() - 30)});
    auto cut = rgb;
    // Takes the 4-byte checksum and 5 bytes of compressed data. As png_of writes a matching length
    // and CRC, the loss can be noticed only while inflating.
    cut[idat].second.resize(cut[idat].second.size() - 9);
    files.push_back({"image data cut short, chunk whole", png_of(cut)});
    auto noAdler = rgb;
    // Only the zlib Adler-32 goes, so the pixels could all be decoded, yet the file has to fail.
    noAdler[idat].second.resize(noAdler[idat].second.size() - 4);
    files.push_back({"stream without its checksum", png_of(noAdler)});
    files.push_back({"no IEND", std::vector<unsigned char>(good.begin(), good.end() - 12)});
    auto shortPal = pal;
    for (auto& ch : shortPal)
        if (ch.first == "PLTE") ch.second.resize(3 * 10);  // indices run to 23
    files.push_back({"palette index past the palette", png_of(shortPal)});
    auto noPal = pal;
    for (size_t i = 0; i < noPal.size(); i++)
        if (noPal[i].first == "PLTE") noPal.erase(noPal.begin() + (long)i);
    files.push_back({"palette image without PLTE", png_of(noPal)});
    auto sig = good;
    sig[1] = 'Q';
    files.push_back({"no signature", sig});
    files.push_back({"empty", {}});

    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        write_file("png_damaged.png", f.second);
        IMAGE_DATAS im = empty_record();
        READ_PNG("png_damaged.png", &im, 0);
        EXPECT_TRUE(is_substitute(im));
        free(im.data);
        // Cleared between the two reads so that the kind and text checked below come from the
        // memory reader.
        IMAGE_ClearReport();
        im = empty_record();
        EXPECT_EQ(_READ_PNG_FROM_MEM((const char*)f.second.data(), (int)f.second.size(), &im, 0, 255), 0);
        EXPECT_TRUE(is_substitute(im));
        EXPECT_EQ(IMAGE_LastReport().kind, IMAGE_DAMAGED);
        EXPECT_STRNE(IMAGE_LastReport().text, "");
        free(im.data);
        int w = 0, h = 0;
        // Confirms that the file really is damaged: at least one of the other decoders must refuse
        // it. ImageMagick is asked only when libpng accepts.
        EXPECT_TRUE(libpng_rgba("png_damaged.png", &w, &h).empty() || imagemagick_rgba("png_damaged.png").empty());
    }

    // an ancillary chunk with a wrong CRC is dropped; the image reads
    auto anc = rgb;
    anc.insert(anc.begin() + 1, {"tEXt", {'a', 0, 'b'}});
    auto ancFile = png_of(anc);
    // The inserted chunk starts at 33, after IHDR; 8 bytes of length and type and 3 of data put
    // its CRC at 44.
    ancFile[33 + 8 + 3] ^= 1;
    IMAGE_DATAS im = empty_record();
    EXPECT_EQ(_READ_PNG_FROM_MEM((const char*)ancFile.data(), (int)ancFile.size(), &im, 0, 255), 1);
    EXPECT_EQ(pixels(im), read_file(fixture("ref_rgb.rgba")));
    free(im.data);
    // an unknown critical chunk is a kind this reader does not take
    auto crit = rgb;
    // An uppercase first letter marks a chunk as critical, so it may not be skipped like the text
    // chunk above. The report is IMAGE_UNSUPPORTED rather than IMAGE_DAMAGED, since the file
    // itself is intact.
    crit.insert(crit.begin() + 1, {"ZZZZ", {1, 2}});
    const auto critFile = png_of(crit);
    IMAGE_ClearReport();
    im = empty_record();
    EXPECT_EQ(_READ_PNG_FROM_MEM((const char*)critFile.data(), (int)critFile.size(), &im, 0, 255), 0);
    EXPECT_EQ(IMAGE_LastReport().kind, IMAGE_UNSUPPORTED);
    free(im.data);

    // A missing file gives no substitute, unlike a damaged one: the record keeps its old pointer,
    // here to a stack byte that must not be freed.
    unsigned char keep = 0;
    IMAGE_DATAS untouched{&keep, 3, 4, 1, 0};
    READ_PNG("no-such-file.png", &untouched, 0);
    EXPECT_EQ(untouched.data, &keep);
    EXPECT_EQ(untouched.X, 3);

    // every truncation of a good file gives the substitute, never a read past the end
    for (size_t n = 0; n < good.size(); n++) {
        // Copied to a vector of exactly n bytes, so that a memory checker can catch a read past
        // the end. The longest part lacks just the final byte of IEND's CRC and is still refused.
        std::vector<unsigned char> part(good.begin(), good.begin() + (long)n);
        IMAGE_DATAS m = empty_record();
        _READ_PNG_FROM_MEM((const char*)part.data(), (int)n, &m, 0, 255);
        ASSERT_NE(m.data, nullptr);
        EXPECT_TRUE(is_substitute(m)) << n;
        free(m.data);
    }
}

TEST(Png, OversizedMemoryImageGivesWhiteSquare)
{
    std::vector<unsigned char> f = grey_png({0, 1}, 1, 1);
    // The IHDR CRC is not recomputed and no longer matches, but the result is the 8 x 8 white
    // square and not the 16 x 16 substitute, so the size limit takes effect ahead of the CRC
    // failure.
    f[16] = 0; f[17] = 0x10; f[18] = 0; f[19] = 1;  // width 1,048,577
    IMAGE_DATAS im = empty_record();
    _READ_PNG_FROM_MEM((const char*)f.data(), (int)f.size(), &im, 0, 255);
    ASSERT_EQ(im.X, 8);
    ASSERT_EQ(im.Y, 8);
    EXPECT_EQ(im.Alpha, 1);
    EXPECT_EQ(pixels(im), std::vector<unsigned char>(256, 255));
    free(im.data);
}

TEST(Png, RowReconstructionFunctions)
{
    // Average and Paeth on a 2 x 2 RGB image, checked against the PNG definitions
    unsigned char filtered[12] = {10, 20, 30, 5, 5, 5, 1, 2, 3, 4, 5, 6};
    // Both arrays are two rows of 2 x 3 bytes with no filter bytes between them; the row number
    // selects the place in each.
    unsigned char img[12];
    HEADER h{};
    h.width = 2;
    // Row 0 has to be rebuilt first, because the other two functions take the pixels above from
    // img. It becomes 10 20 30 5 5 5.
    FilterNONE(0, (char*)filtered, (char*)img, &h);
    FilterAVERAGE(1, (char*)filtered, (char*)img, &h);
    EXPECT_EQ(img[3], 5);
    // Average halves the sum of left and above, rounding down. The first pixel has no left
    // neighbour: 1 + 10 / 2 = 6. The second gives 4 + (6 + 5) / 2 = 9.
    EXPECT_EQ(img[6], 1 + 10 / 2);
    EXPECT_EQ(img[9], 4 + (img[6] + 5) / 2);
    FilterPAETH(1, (char*)filtered, (char*)img, &h);
    EXPECT_EQ(img[6], 1 + 10);
    // Rebuilds the same row over the Average result. The estimate is 11 + 5 - 10 = 6, nearest to
    // the 5 above, so the value is 4 + 5 = 9.
    EXPECT_EQ(img[9], 4 + PAETH(img[6], 5, 10));
    // Arguments are left, above and upper left, and the one nearest to left + above - upper left
    // wins. The estimates are 15, 25 and 5, so these three lines pick upper left, above and left
    // in turn.
    EXPECT_EQ(PAETH(10, 20, 15), 15u);
    EXPECT_EQ(PAETH(10, 20, 5), 20u);
    EXPECT_EQ(PAETH(10, 20, 25), 10u);
    EXPECT_EQ(ib(0x11223344u), 0x44332211u);
}

}  // namespace
