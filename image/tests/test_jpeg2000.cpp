/*
 * Checks the JPEG 2000 reader and writers from both sides: pictures go out through the writers and
 * come back through the reader, and in some tests OpenJPEG's or ImageMagick's own tools decode the
 * same file as an independent reference. The helpers turn records into plain byte vectors, so a
 * comparison covers the pixels while size and flags get their own checks. Readers hand back heap
 * buffers that the tests free, and a sentinel record passed in shows whether a failing read really
 * cleared the fields. The opacity and colour-key settings and the tiling switch are globals shared
 * between tests, so a test that changes them puts them back at its end. Output files go to the
 * working directory under fixed names.
 */
#include "image/jpeg2000.h"
#include "image/tests/pattern_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// OpenJPEG's own decoder (opj_decompress) on a file, as RGBA through a PNG.
std::vector<unsigned char> opj_rgba(const std::string& path, int* w, int* h)
{
    // The output name is derived from the input, so a second call on the same path uses the same
    // PNG. Removing the old one first keeps a result of an earlier run from passing as this one.
    const std::string png = path + ".opj.png";
    remove(png.c_str());
    // A failed decode gives an empty vector and leaves w and h as the caller set them; callers
    // start them at 0, so their size checks fail too.
    if (!run("opj_decompress -i '" + path + "' -o '" + png + "'"))
        return {};
    return imagemagick_rgba(png, w, h);
}

// RGBA bytes of a record, grey pixels expanded with alpha 255.
std::vector<unsigned char> as_rgba(const IMAGE_DATAS& im)
{
    // Colour records hold four bytes per pixel even without an alpha channel, so they need no
    // conversion; a grey record holds one. A grey byte 90 becomes 90, 90, 90, 255.
    std::vector<unsigned char> p = pixels(im);
    if (!im.Grey)
        return p;
    std::vector<unsigned char> v;
    for (unsigned char g : p)
        v.insert(v.end(), {g, g, g, 255});
    return v;
}

// Frees the pixels and resets the record, so the same variable can go straight into the next read
// without a dangling pointer. The buffer must come from malloc.
void free_record(IMAGE_DATAS& im)
{
    free(im.data);
    im = empty_record();
}

// A test picture of any size: RGBA, RGB (alpha 255) or grey.
IMAGE_DATAS picture(int w, int h, int alpha, int grey)
{
    // Grey pictures take the red byte of each RGBA pixel, and their record gets alpha 0 whatever
    // the caller passed. A 64 x 40 grey picture thus has 2560 bytes instead of 10240.
    std::vector<unsigned char> rgba = test_picture(w, h, alpha != 0);
    if (!grey)
        return make_record(rgba, w, h, alpha, 0);
    std::vector<unsigned char> g;
    for (size_t i = 0; i < rgba.size(); i += 4)
        g.push_back(rgba[i]);
    return make_record(g, w, h, 0, 1);
}

// One fixture for each pixel layout: RGB, grey and RGBA. The comparison is exact, so the fixtures
// must be losslessly coded copies of the pattern. The sizes are asserted first, since a wrong size
// makes the later checks pointless.
TEST(Jpeg2000, ReadsFilesOfOpenJpeg)
{
    IMAGE_DATAS im = empty_record();
    READ_JPEG2000(fixture("jp2_rgb.jp2").c_str(), &im, 0);
    ASSERT_EQ(im.X, pattern::W);
    ASSERT_EQ(im.Y, pattern::H);
    EXPECT_EQ(im.Alpha, 0);
    EXPECT_EQ(im.Grey, 0);
    EXPECT_EQ(pixels(im), pattern::rgba(255));
    free_record(im);

    READ_JPEG2000(fixture("jp2_grey.j2k").c_str(), &im, 0);
    EXPECT_EQ(im.Grey, 1);
    EXPECT_EQ(im.Alpha, 0);
    EXPECT_EQ(pixels(im), pattern::greys());
    free_record(im);

    READ_JPEG2000(fixture("jp2_rgba.jp2").c_str(), &im, 0);
    EXPECT_EQ(im.Alpha, 1);
    EXPECT_EQ(im.Grey, 0);
    EXPECT_EQ(pixels(im), pattern::rgba(-1));
    free_record(im);
}

// Mode 0 to 7 decides what goes in the alpha byte of an image that has no alpha channel of its
// own. The record's Alpha flag stays 0 in these cases even when the bytes differ from 255.
TEST(Jpeg2000, AlphaModesOfColourImages)
{
    std::vector<unsigned char> file = read_file(fixture("jp2_rgb.jp2"));
    ASSERT_FALSE(file.empty());
    // Pattern pixel (0, 0) is black, (1, 0) is (40, 0, 20).
    JPEG2000_Opacity = 99;
    // The key colour equals pattern pixel (1, 0), so mode 7 must clear that pixel's alpha and
    // leave black pixel (0, 0) opaque. Mode 1 gives the reverse: black becomes transparent. Mode 6
    // takes its 99 from JPEG2000_Opacity.
    JPEG2000_r = 40;
    JPEG2000_g = 0;
    JPEG2000_b = 20;
    struct Case { int mode; int alpha00; int alpha10; };
    const Case cases[] = {{0, 255, 255}, {1, 0, 255}, {3, 128, 128}, {4, 70, 70},
                          {5, 150, 150}, {6, 99, 99},  {7, 255, 0}, {2, 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        IMAGE_DATAS im = empty_record();
        READ_JPEG2000(file.data(), (unsigned)file.size(), &im, c.mode);
        ASSERT_EQ(im.X, pattern::W);
        EXPECT_EQ(im.Alpha, 0);
        // Bytes 3 and 7 are the alpha bytes of the first two pixels, as a pixel takes four bytes.
        EXPECT_EQ(im.data[3], c.alpha00);
        EXPECT_EQ(im.data[7], c.alpha10);
        free_record(im);
    }
    // The fixed-alpha form ignores the mode.
    IMAGE_DATAS im = empty_record();
    // Mode 1 would make the black pixel transparent, yet the whole picture is expected with alpha
    // 0x34. The value 0x1234 also shows that just the low byte of the last argument counts.
    READ_JPEG2000(file.data(), (unsigned)file.size(), &im, 1, 0x1234);
    EXPECT_EQ(pixels(im), pattern::rgba(0x34));
    free_record(im);
    // These globals outlive the test, and later colour-key or opacity reads would otherwise pick
    // up the values set above.
    JPEG2000_Opacity = 255;
    JPEG2000_r = JPEG2000_g = JPEG2000_b = 0;
}

// Codestreams and JP2 files of 1 to 5 components made by opj_compress (8 x 6): 1, 3 and 4 give
// grey, RGB and RGBA pixels; 2 and 5 no pixels but their width and height, and the reason.
TEST(Jpeg2000, EveryComponentCountGivesTheSize)
{
    for (const char* file : {"jp2_c1.j2k", "jp2_c2.j2k", "jp2_c3.j2k", "jp2_c4.j2k", "jp2_c5.j2k", "jp2_c2.jp2", "jp2_c5.jp2"}) {
        SCOPED_TRACE(file);
        // The digit at index 5 of the file name is the component count: "jp2_c3.j2k" gives 3. A
        // new fixture has to keep that naming.
        const int n = file[5] - '0';
        IMAGE_DATAS im = empty_record();
        READ_JPEG2000(fixture(file).c_str(), &im, 0);
        EXPECT_EQ(im.X, 8);
        EXPECT_EQ(im.Y, 6);
        EXPECT_EQ(im.Grey, n == 1);
        EXPECT_EQ(im.Alpha, n == 4);
        std::vector<unsigned char> want;
        // Rebuilds the samples from the formula the fixtures were made with. For three components,
        // pixel (1, 2) is 44, 94, 144 and an added alpha of 255. The mask matters for high values:
        // x 7, y 5, c 3 sums to 395 and wraps to 139.
        if (n == 1 || n == 3 || n == 4)
            for (int y = 0; y < 6; y++)
                for (int x = 0; x < 8; x++)
                    for (int c = 0; c < (n == 1 ? 1 : 4); c++)
                        want.push_back(c == 3 && n == 3 ? 255 : (unsigned char)((x * 30 + y * 7 + c * 50) & 255));
        else
            EXPECT_EQ(IMAGE_LastReport().kind, IMAGE_UNSUPPORTED);
        // An unsupported count must leave the data pointer null although X and Y are filled in, so
        // a caller can't take a non-zero size as proof of pixels.
        EXPECT_EQ(im.data == nullptr, want.empty());
        EXPECT_EQ(pixels(im), want);
        free_record(im);
    }
}

TEST(Jpeg2000, FindsACodestreamAfterOtherBytes)
{
    // Two false starts for the search. FF 4F 00 begins like a codestream but lacks the following
    // FF 51, and the last FF stands right before the real FF 4F. A search that skips two bytes
    // after a failed match on that FF would step over the true start at offset 7.
    std::vector<unsigned char> data = {0xFF, 0x4F, 0x00, 1, 2, 3, 0xFF};
    std::vector<unsigned char> j2k = read_file(fixture("jp2_grey.j2k"));
    data.insert(data.end(), j2k.begin(), j2k.end());
    IMAGE_DATAS im = empty_record();
    READ_JPEG2000(data.data(), (unsigned)data.size(), &im, 0);
    EXPECT_EQ(pixels(im), pattern::greys());
    free_record(im);
}

// Quality 100 is the lossless setting, so both decoders must return the source bytes exactly.
// Comparing with OpenJPEG as well catches an error that the writer and reader here share and that
// would cancel out in a round trip.
TEST(Jpeg2000, LosslessFilesOpenInOpenJpegWithTheSamePixels)
{
    struct Case { int w, h, alpha, grey; };
    // Sides too small for six resolution levels included.
    const Case cases[] = {{37, 23, 0, 0}, {37, 23, 1, 0}, {64, 40, 0, 1}, {5, 3, 1, 0}, {1, 1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " alpha " << c.alpha << " grey " << c.grey);
        IMAGE_DATAS src = picture(c.w, c.h, c.alpha, c.grey);
        ASSERT_EQ(SAVE_JPEG2000("jp2_written.jp2", &src, 100), 0);
        int w = 0, h = 0;
        std::vector<unsigned char> theirs = opj_rgba("jp2_written.jp2", &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        // The reference arrives as RGBA through a PNG, so the source is widened the same way
        // before comparing. The second check, on the record read back, keeps the native layout and
        // so also covers the Alpha and Grey flags.
        EXPECT_EQ(theirs, as_rgba(src));
        IMAGE_DATAS back = empty_record();
        READ_JPEG2000("jp2_written.jp2", &back, 0);
        EXPECT_EQ(back.Alpha, c.alpha);
        EXPECT_EQ(back.Grey, c.grey);
        EXPECT_EQ(pixels(back), pixels(src));
        free_record(back);
        free(src.data);
    }
}

// Files of other sample precisions, as ImageMagick writes them (16 bits by default, 12 on
// request, 8): each reads as ImageMagick's own 8-bit decode, within rounding.
TEST(Jpeg2000, SamplePrecisionsOfImageMagickFiles)
{
    // The swirl bends the gradient so that samples vary in both directions, and the 16-bit PNG
    // gives the higher precisions real low bits to lose when they are reduced to 8.
    ASSERT_TRUE(run("convert -size 40x30 gradient:red-blue -swirl 60 -depth 16 jp2_prec.png"));
    const struct { const char* args; int grey; } cases[] = {
        {"", 0}, {"-depth 12", 0}, {"-depth 8", 0}, {"-colorspace gray", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        ASSERT_TRUE(run(std::string("convert jp2_prec.png ") + c.args + " jp2_prec.jp2"));
        int w = 0, h = 0;
        std::vector<unsigned char> theirs = imagemagick_rgba("jp2_prec.jp2", &w, &h);
        IMAGE_DATAS im = empty_record();
        READ_JPEG2000("jp2_prec.jp2", &im, 0);
        ASSERT_EQ(im.X, w);
        ASSERT_EQ(im.Y, h);
        EXPECT_EQ(im.Grey, c.grey);
        // One step of difference is allowed because the two decoders may round a 12-bit or 16-bit
        // sample to 8 bits differently.
        EXPECT_LE(max_diff(as_rgba(im), theirs), 1);
        free_record(im);
    }
}

// A .j2k file is a raw codestream (start of codestream, then the size marker), which OpenJPEG's
// decoder reads by that name; a .jp2 file starts with the JP2 signature box.
TEST(Jpeg2000, J2kFilesHoldARawCodestream)
{
    IMAGE_DATAS src = picture(9, 5, 1, 0);
    // The upper-case name shows that the choice of format does not depend on the case of the
    // extension.
    for (const char* name : {"jp2_raw.j2k", "jp2_raw.J2K", "jp2_box.jp2"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(SAVE_JPEG2000(name, &src, 100), 0);
        const auto bytes = read_file(name);
        // Guards the comparisons below, which look at bytes 0 to 7.
        ASSERT_GT(bytes.size(), 12u);
        const bool raw = std::string(name).find("j2k") != std::string::npos || std::string(name).find("J2K") != std::string::npos;
        // Start of codestream FF 4F, directly followed by the size marker FF 51. In a JP2 file the
        // first four bytes are a box length and the box type "jP  " follows at offset 4, hence the
        // different offsets.
        const unsigned char soc[4] = {0xFF, 0x4F, 0xFF, 0x51};
        EXPECT_EQ(memcmp(bytes.data(), soc, 4) == 0, raw);
        EXPECT_EQ(memcmp(bytes.data() + 4, "jP  ", 4) == 0, !raw);
        if (raw) {
            std::string copy = "jp2_raw_copy.j2k";
            // The copy gives both spellings the same lower-case name for opj_decompress, so its
            // own handling of the extension plays no part in the result.
            write_file(copy, bytes);
            int w = 0, h = 0;
            EXPECT_EQ(opj_rgba(copy, &w, &h), pixels(src));
        }
        IMAGE_DATAS back = empty_record();
        READ_JPEG2000(name, &back, 0);
        EXPECT_EQ(pixels(back), pixels(src));
        free_record(back);
    }
    free(src.data);
}

// Compares the same picture at quality 100 and quality 10. Pixels are not compared for the smaller
// one, as it is lossy; just its size must survive.
TEST(Jpeg2000, QualitySetsTheRate)
{
    IMAGE_DATAS src = picture(128, 96, 0, 0);
    unsigned char* lossless = nullptr;
    unsigned char* q10 = nullptr;
    const int n100 = SAVETOMEM_JPEG2000(&src, 100, &lossless);
    const int n10 = SAVETOMEM_JPEG2000(&src, 10, &q10);
    ASSERT_GT(n100, 0);
    ASSERT_GT(n10, 0);
    // Rate 10: at most a tenth of the raw RGB size (plus the JP2 boxes).
    EXPECT_LT(n10, 128 * 96 * 3 / 10 + 400);
    EXPECT_LT(n10, n100);
    EXPECT_EQ(memcmp(lossless + 4, "jP  ", 4), 0);
    IMAGE_DATAS back = empty_record();
    READ_JPEG2000(q10, (unsigned)n10, &back, 0);
    EXPECT_EQ(back.X, 128);
    EXPECT_EQ(back.Y, 96);
    free_record(back);
    // The writer allocates the output buffers and the caller releases them with free.
    free(lossless);
    free(q10);
    free(src.data);
}

// A record is a 4-byte length followed by that many bytes of image file, with nothing in between.
// Records can follow one another in a stream, and the same layout is read from memory.
TEST(Jpeg2000, LengthPrefixedRecords)
{
    IMAGE_DATAS a = picture(20, 10, 0, 0), b = picture(9, 7, 0, 1);
    FILE* f = fopen("jp2_records.bin", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(WRITE_JPEG2000(f, &a, 100), 0);
    EXPECT_EQ(WRITE_JPEG2000(f, &b, 100), 0);
    IMAGE_DATAS empty = empty_record();
    EXPECT_EQ(WRITE_JPEG2000(f, &empty, 100), 0);  // writes nothing
    fclose(f);

    std::vector<unsigned char> bytes = read_file("jp2_records.bin");
    ASSERT_GE(bytes.size(), 8u);
    int32_t first;
    // Copied out with memcpy because a length can stand at an odd address: the second one lies at
    // 4 + first.
    memcpy(&first, bytes.data(), 4);
    ASSERT_GT(first, 0);
    ASSERT_LT((size_t)first + 8, bytes.size());
    int32_t second;
    memcpy(&second, bytes.data() + 4 + first, 4);
    // Two files plus two 4-byte lengths account for the whole stream, which also proves that the
    // empty record added not even a zero length.
    EXPECT_EQ(bytes.size(), (size_t)first + (size_t)second + 8);

    f = fopen("jp2_records.bin", "rb");
    // The first two reads must leave the stream right at the next record for the following one to
    // work. The third starts from a sentinel, so its null pointer and zero width have to come from
    // the reader.
    IMAGE_DATAS ra = empty_record(), rb = empty_record(), rc = sentinel_record();
    READ_JPEG2000(f, &ra, 0);
    READ_JPEG2000(f, &rb, 0);
    READ_JPEG2000(f, &rc, 0);  // past the end: an empty record
    fclose(f);
    EXPECT_EQ(pixels(ra), pixels(a));
    EXPECT_EQ(pixels(rb), pixels(b));
    EXPECT_EQ(rc.data, nullptr);
    EXPECT_EQ(rc.X, 0);

    // The memory forms give the same as the file.
    IMAGE_DATAS m = empty_record();
    // The buffer holds both records, but the memory form decodes the one at the pointer and
    // ignores what follows. To reach the second, the caller moves the pointer past the first
    // length and file, as below in the form that takes no buffer size.
    EXPECT_EQ(READ_JPEG2000_FROM_MEM(bytes.data(), (unsigned)bytes.size(), &m, 0), 0);
    EXPECT_EQ(pixels(m), pixels(a));
    free_record(m);
    READ_JPEG2000_FROM_MEM(bytes.data() + 4 + first, &m, 0);
    EXPECT_EQ(pixels(m), pixels(b));
    free_record(m);
    std::vector<unsigned char> file = read_file(fixture("jp2_rgba.jp2"));
    std::vector<unsigned char> record(4);
    const int32_t n = (int32_t)file.size();
    memcpy(record.data(), &n, 4);
    record.insert(record.end(), file.begin(), file.end());
    READ_JPEG2000_FROM_MEM(record.data(), (unsigned)record.size(), &m, 0);
    EXPECT_EQ(pixels(m), pattern::rgba(-1));
    free_record(m);

    // Lengths that do not fit the data give an empty record.
    for (int32_t bad : {-1, n + 1, INT32_MAX}) {
        memcpy(record.data(), &bad, 4);
        m = sentinel_record();
        READ_JPEG2000_FROM_MEM(record.data(), (unsigned)record.size(), &m, 0);
        EXPECT_EQ(m.data, nullptr);
        EXPECT_EQ(m.X, 0);
    }
    // A stream record cut short.
    write_file("jp2_cut_record.bin", std::vector<unsigned char>(bytes.begin(), bytes.begin() + first));
    f = fopen("jp2_cut_record.bin", "rb");
    m = sentinel_record();
    READ_JPEG2000(f, &m, 0);
    fclose(f);
    EXPECT_EQ(m.data, nullptr);
    free_record(ra);
    free_record(rb);
    free(a.data);
    free(b.data);
}

TEST(Jpeg2000, TilingThreshold)
{
    IMAGE_DATAS im = empty_record();
    unsigned char byte = 0;
    // Points at a single byte so that the record is not empty while claiming up to 100000 x 100000
    // pixels. It works because the decision needs the size and not the pixels, and the pointer
    // must not be freed.
    im.data = &byte;
    struct Case { int w, h, slashed, tiled; };
    // The limits are inclusive on different sides: 3072 x 3072 is tiled with the switch off, while
    // 7168 x 7168 is not yet tiled with it on. For 100000 x 100000 the pixel count is
    // 10,000,000,000, too large for 32 bits, so the decision must not wrap.
    const Case cases[] = {{3072, 3072, 0, 1}, {3071, 3072, 0, 0}, {7168, 7168, 1, 0},
                          {7169, 7168, 1, 1}, {3072, 3072, 1, 0}, {100000, 100000, 0, 1}};
    for (const Case& c : cases) {
        im.X = c.w;
        im.Y = c.h;
        tiles_need_to_be_slashed = c.slashed;
        EXPECT_EQ(NeedTiles(&im), c.tiled) << c.w << "x" << c.h << " slashed " << c.slashed;
    }
    // The writers tested later depend on this switch, so it goes back to 0.
    tiles_need_to_be_slashed = 0;
}

TEST(Jpeg2000, TilesCutAndJoinBack)
{
    for (int grey : {0, 1}) {
        SCOPED_TRACE(grey);
        // Both sides are odd, so the halves differ: 3073 splits into 1536 and 1537, and 3075 into
        // 1537 and 1538. A cut that ignored the remainder would lose the last column and row.
        IMAGE_DATAS src = picture(3073, 3075, grey ? 0 : 1, grey);
        IMAGE_DATAS t[4];
        CreateTilesIMAGEDATAS(&src, &t[0], &t[1], &t[2], &t[3]);
        // The order runs down the columns: top left, bottom left, top right, bottom right. Tiles 1
        // and 2 are easily swapped by someone who expects rows first, and the container stores
        // them in this same order.
        const int sizes[4][2] = {{1536, 1537}, {1536, 1538}, {1537, 1537}, {1537, 1538}};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(t[i].X, sizes[i][0]);
            EXPECT_EQ(t[i].Y, sizes[i][1]);
            EXPECT_EQ(t[i].Grey, grey);
        }
        // Top-right tile's first pixel is the image's pixel (1536, 0).
        const size_t bpp = grey ? 1 : 4;
        EXPECT_EQ(memcmp(t[2].data, src.data + 1536 * bpp, bpp), 0);
        IMAGE_DATAS back = empty_record();
        CreateFromTiles(&back, &t[0], &t[1], &t[2], &t[3]);
        EXPECT_EQ(back.X, 3073);
        EXPECT_EQ(back.Y, 3075);
        EXPECT_EQ(back.Alpha, src.Alpha);
        EXPECT_TRUE(pixels(back) == pixels(src));
        free_record(back);
        // Tiles that do not line up give an empty image.
        t[3].X--;
        back = sentinel_record();
        CreateFromTiles(&back, &t[0], &t[1], &t[2], &t[3]);
        EXPECT_EQ(back.data, nullptr);
        EXPECT_EQ(back.X, 0);
        for (auto& tile : t)
            free(tile.data);
        free(src.data);
    }
}

// A container built by hand from four small JP2 files.
std::vector<unsigned char> container(const std::vector<std::vector<unsigned char>>& tiles)
{
    // Layout: 9 signature bytes, then for each tile a 4-byte length in the machine's byte order
    // and the tile's file. The first length is therefore at offset 9 and the first file at 13.
    std::vector<unsigned char> v(signsavejpeg2000, signsavejpeg2000 + 9);
    for (const auto& t : tiles) {
        const int32_t n = (int32_t)t.size();
        v.insert(v.end(), (const unsigned char*)&n, (const unsigned char*)&n + 4);
        v.insert(v.end(), t.begin(), t.end());
    }
    return v;
}

std::vector<unsigned char> encoded(IMAGE_DATAS* im)
{
    unsigned char* out = nullptr;
    const int n = SAVETOMEM_JPEG2000(im, 100, &out);
    // A negative result means failure and yields an empty vector rather than a reversed range. The
    // bytes are copied before the writer's buffer is freed.
    std::vector<unsigned char> v(out, out + (n > 0 ? n : 0));
    free(out);
    return v;
}

TEST(Jpeg2000, TiledContainerDecodesOnWorkers)
{
    // Odd sides again, giving tiles 25 or 26 wide and 16 or 17 high. The picture is far below the
    // size at which the writer tiles by itself, which is why the container is put together by
    // hand.
    IMAGE_DATAS src = picture(51, 33, 1, 0);
    IMAGE_DATAS t[4];
    CreateTilesIMAGEDATAS(&src, &t[0], &t[1], &t[2], &t[3]);
    std::vector<std::vector<unsigned char>> parts;
    for (auto& tile : t)
        parts.push_back(encoded(&tile));
    std::vector<unsigned char> data = container(parts);
    EXPECT_EQ(isTiled2000(data.data()), 1);
    // 25 is the 9-byte signature plus four 4-byte lengths.
    EXPECT_EQ(data.size(), 25 + parts[0].size() + parts[1].size() + parts[2].size() + parts[3].size());
    // Repeated because a mistake in how the workers share the result may show in just some thread
    // schedules.
    for (int round = 0; round < 20; round++) {
        IMAGE_DATAS back = empty_record();
        READ_JPEG2000(data.data(), (unsigned)data.size(), &back, 0);
        ASSERT_EQ(back.X, 51);
        ASSERT_EQ(back.Y, 33);
        EXPECT_EQ(back.Alpha, 1);
        ASSERT_TRUE(pixels(back) == pixels(src));
        free_record(back);
    }
    // Several callers at once, as the scene loader's workers do: each gets its own workers.
    std::atomic<int> wrong(0);
    std::vector<std::thread> callers;
    for (int k = 0; k < 4; k++)
        callers.emplace_back([&] {
            for (int round = 0; round < 3; round++) {
                IMAGE_DATAS back = empty_record();
                READ_JPEG2000(data.data(), (unsigned)data.size(), &back, 0);
                if (pixels(back) != pixels(src))
                    wrong++;
                free(back.data);
            }
        });
    for (auto& c : callers)
        c.join();
    EXPECT_EQ(wrong.load(), 0);
    // Damaged containers: every cut, and lengths that run past the data.
    for (size_t n = 0; n < data.size(); n += 3) {
        IMAGE_DATAS back = sentinel_record();
        READ_JPEG2000(data.data(), (unsigned)n, &back, 0);
        EXPECT_EQ(back.data, nullptr);
        EXPECT_EQ(back.X, 0);
    }
    std::vector<unsigned char> bad = data;
    // Overwrites the first tile's length with a value 15 below INT32_MAX, so a bounds check that
    // adds 16 or more to it in 32-bit arithmetic would overflow.
    const int32_t huge = 0x7FFFFFF0;
    memcpy(bad.data() + 9, &huge, 4);
    IMAGE_DATAS back = sentinel_record();
    READ_JPEG2000(bad.data(), (unsigned)bad.size(), &back, 0);
    EXPECT_EQ(back.data, nullptr);
    // A tile that is not an image: no picture, all workers joined.
    parts[1] = {1, 2, 3};
    bad = container(parts);
    back = sentinel_record();
    READ_JPEG2000(bad.data(), (unsigned)bad.size(), &back, 0);
    EXPECT_EQ(back.data, nullptr);
    for (auto& tile : t)
        free(tile.data);
    free(src.data);
}

TEST(Jpeg2000, LargeImagesAreWrittenTiled)
{
    // A flat-ish grey picture codes fast; lossless so the round trip is exact.
    std::vector<unsigned char> g((size_t)3072 * 3072);
    for (size_t i = 0; i < g.size(); i++)
        g[i] = (unsigned char)((i % 3072) / 64 + (i / 3072) / 64);
    IMAGE_DATAS src = make_record(g, 3072, 3072, 0, 1);
    unsigned char* out = nullptr;
    const int n = SAVETOMEM_JPEG2000(&src, 100, &out);
    // More than 25 bytes means there is something beyond the signature and the four lengths, which
    // makes the reads at offsets 8 and 9 valid.
    ASSERT_GT(n, 25);
    EXPECT_EQ(isTiled2000(out), 1);
    EXPECT_EQ(out[8], 0);
    IMAGE_DATAS back = empty_record();
    READ_JPEG2000(out, (unsigned)n, &back, 0);
    EXPECT_EQ(back.X, 3072);
    EXPECT_EQ(back.Y, 3072);
    EXPECT_EQ(back.Grey, 1);
    EXPECT_TRUE(pixels(back) == g);
    // Each tile is a 1536 x 1536 JP2 file.
    int32_t l1;
    // Takes the first tile out by its length at offset 9 and reads it alone, showing that a tile
    // is a complete file and not a fragment that needs the container.
    memcpy(&l1, out + 9, 4);
    std::vector<unsigned char> tile(out + 13, out + 13 + l1);
    IMAGE_DATAS t = empty_record();
    READ_JPEG2000(tile.data(), (unsigned)tile.size(), &t, 0);
    EXPECT_EQ(t.X, 1536);
    EXPECT_EQ(t.Y, 1536);
    free_record(t);
    free_record(back);
    free(out);
    free(src.data);
}

TEST(Jpeg2000, BadDataGivesAnEmptyImage)
{
    std::vector<unsigned char> good = read_file(fixture("jp2_rgb.jp2"));
    for (size_t n = 0; n < good.size(); n++) {
        IMAGE_DATAS im = sentinel_record();
        READ_JPEG2000(good.data(), (unsigned)n, &im, 0);
        // A cut file may still decode to a picture, and then the width must be the full one;
        // otherwise the record must be empty. Which lengths give which result is left open.
        if (im.data) {
            EXPECT_EQ(im.X, pattern::W);
            free(im.data);
        } else {
            EXPECT_EQ(im.X, 0);
        }
    }
    // A codestream header announcing 60000 x 60000 pixels is refused before decoding.
    std::vector<unsigned char> j2k = read_file(fixture("jp2_grey.j2k"));
    ASSERT_GT(j2k.size(), 16u);
    // 0x0000EA60 is 60000, stored with the high byte first. The two markers, the segment length
    // and the capability field take two bytes each, which puts the width at offset 8 and the
    // height at 12. The 3,600,000,000 pixels would not fit a signed 32-bit count.
    const unsigned char big[4] = {0, 0, 0xEA, 0x60};
    memcpy(j2k.data() + 8, big, 4);   // Xsiz
    memcpy(j2k.data() + 12, big, 4);  // Ysiz
    IMAGE_DATAS im = sentinel_record();
    READ_JPEG2000(j2k.data(), (unsigned)j2k.size(), &im, 0);
    EXPECT_EQ(im.data, nullptr);
    EXPECT_EQ(im.X, 0);
    // Made of marker prefixes alone, with no FF 4F anywhere, so a search for a codestream has to
    // end at the end of the data.
    std::vector<unsigned char> garbage(500, 0xFF);
    im = sentinel_record();
    READ_JPEG2000(garbage.data(), (unsigned)garbage.size(), &im, 0);
    EXPECT_EQ(im.data, nullptr);
    im = sentinel_record();
    READ_JPEG2000("no_such_file.jp2", &im, 0);
    EXPECT_EQ(im.data, nullptr);
    EXPECT_EQ(im.X, 0);

    // Writers on an empty record.
    IMAGE_DATAS empty = empty_record();
    // A pointer that is neither null nor valid, so the null check below proves that the writer
    // cleared it on failure. Failure is -1 from this writer and 1 from the one that writes a file.
    unsigned char* out = (unsigned char*)1;
    EXPECT_EQ(SAVETOMEM_JPEG2000(&empty, 50, &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(SAVE_JPEG2000("jp2_nothing.jp2", &empty, 50), 1);
}

} // namespace
