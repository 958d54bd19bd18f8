#include "image/jpeg.h"
#include "image/tests/pattern_util.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <jpeglib.h>

namespace {

const unsigned char kBlocks[4][3] = {{200, 30, 40}, {20, 180, 60}, {30, 60, 220}, {240, 240, 240}};

// The 16 x 16 picture of jpeg_colour.jpg: four flat 8 x 8 blocks.
std::vector<unsigned char> blocks_rgba()
{
    std::vector<unsigned char> v;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            const unsigned char* c = kBlocks[(y / 8) * 2 + x / 8];
            v.insert(v.end(), {c[0], c[1], c[2], 255});
        }
    return v;
}

double mean_diff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size() || a.empty())
        return 256;
    double sum = 0;
    for (size_t i = 0; i < a.size(); i++)
        sum += std::abs((int)a[i] - (int)b[i]);
    return sum / (double)a.size();
}

TEST(Jpeg, ReadsColourAndGreyFilesOfOtherPrograms)
{
    IMAGE_DATAS im = empty_record();
    READ_JPEG(fixture("jpeg_colour.jpg").c_str(), &im, 0);
    ASSERT_EQ(im.X, 16);
    ASSERT_EQ(im.Y, 16);
    EXPECT_EQ(im.Alpha, 0);
    EXPECT_EQ(im.Grey, 0);
    // Quality 100 without chroma subsampling keeps flat blocks within a few levels; alpha is 255.
    EXPECT_LE(max_diff(pixels(im), blocks_rgba()), 3);
    free(im.data);

    READ_JPEG(fixture("jpeg_grey.jpg").c_str(), &im, 0);
    ASSERT_EQ(im.X, 16);
    ASSERT_EQ(im.Y, 16);
    EXPECT_EQ(im.Grey, 1);
    EXPECT_EQ(im.Alpha, 0);
    std::vector<unsigned char> expected;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            expected.push_back((x / 8 + y / 8) % 2 ? 200 : 40);
    EXPECT_LE(max_diff(pixels(im), expected), 3);
    free(im.data);

    // CMYK (Adobe's inverted inks, as ImageMagick writes them) turned into colour as ImageMagick
    // turns it (it was refused).
    ASSERT_TRUE(run("convert " + fixture("jpeg_colour.jpg") + " -colorspace CMYK jpeg_cmyk.jpg"));
    im = empty_record();
    READ_JPEG("jpeg_cmyk.jpg", &im, 0);
    ASSERT_EQ(im.X, 16);
    EXPECT_EQ(im.Grey, 0);
    EXPECT_EQ(im.Alpha, 0);
    EXPECT_EQ(pixels(im), imagemagick_rgba("jpeg_cmyk.jpg"));
    EXPECT_LE(max_diff(pixels(im), blocks_rgba()), 6);
    free(im.data);
}

TEST(Jpeg, WrittenFilesOpenInImageMagickWithTheSamePixels)
{
    for (bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "grey" : "colour");
        IMAGE_DATAS src;
        std::vector<unsigned char> rgba = blocks_rgba();
        if (grey) {
            std::vector<unsigned char> g;
            for (size_t i = 0; i < rgba.size(); i += 4)
                g.push_back(rgba[i + 1]);
            src = make_record(g, 16, 16, 0, 1);
        } else {
            // Alpha bytes are not part of a JPEG: they must not matter.
            for (size_t i = 3; i < rgba.size(); i += 4)
                rgba[i] = (unsigned char)i;
            src = make_record(rgba, 16, 16, 1, 0);
        }
        const std::string path = grey ? "jpeg_written_grey.jpg" : "jpeg_written.jpg";
        SAVE_JPEG(path.c_str(), &src);

        int w = 0, h = 0;
        std::vector<unsigned char> im = imagemagick_rgba(path, &w, &h);
        ASSERT_EQ(w, 16);
        ASSERT_EQ(h, 16);
        std::vector<unsigned char> expected;
        for (int i = 0; i < 256; i++) {
            const unsigned char* p = src.data + (grey ? i : i * 4);
            expected.insert(expected.end(), {p[0], grey ? p[0] : p[1], grey ? p[0] : p[2], 255});
        }
        // The writer keeps libjpeg's default 2 x 2 chroma subsampling, which blurs colour edges:
        // a grey picture stays within a few levels everywhere, a colour one on average.
        if (grey)
            EXPECT_LE(max_diff(im, expected), 3);
        else
            EXPECT_LE(mean_diff(im, expected), 6.0);
        if (grey) {
            EXPECT_TRUE(run("identify -format %[channels] " + path + " | grep -q gray"));
        }

        // Our reader gives the same pixels as ImageMagick's.
        IMAGE_DATAS back = empty_record();
        READ_JPEG(path.c_str(), &back, 0);
        ASSERT_EQ(back.Grey, grey ? 1 : 0);
        std::vector<unsigned char> ours = pixels(back);
        if (grey) {
            std::vector<unsigned char> g;
            for (size_t i = 0; i < im.size(); i += 4)
                g.push_back(im[i]);
            EXPECT_LE(max_diff(ours, g), 1);
        } else {
            EXPECT_LE(max_diff(ours, im), 1);
        }
        free(back.data);
        free(src.data);
    }
}

TEST(Jpeg, BadFilesLeaveTheRecordUntouched)
{
    const std::vector<unsigned char> good = read_file(fixture("jpeg_colour.jpg"));
    ASSERT_FALSE(good.empty());
    std::vector<std::string> refused = {"no_such_file.jpg", truncated_copy(good, 0, "jpeg_empty.jpg"),
                                        truncated_copy(good, 2, "jpeg_soi_only.jpg"),
                                        truncated_copy(good, 100, "jpeg_cut_header.jpg")};
    write_file("jpeg_garbage.jpg", std::vector<unsigned char>(300, 0x5A));
    refused.push_back("jpeg_garbage.jpg");
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        IMAGE_DATAS im = sentinel_record();
        READ_JPEG(path.c_str(), &im, 0);
        EXPECT_TRUE(is_sentinel(im));
    }
    // Cut anywhere in the tables or the scan: refused as damaged (libjpeg fills the missing
    // blocks grey and goes on, and such a picture was taken for the whole file).
    std::vector<size_t> cuts;
    for (size_t n = 150; n + 3 < good.size(); n += 7) cuts.push_back(n);
    cuts.push_back(good.size() - 3);
    for (size_t n : cuts) {
        SCOPED_TRACE(n);
        IMAGE_ClearReport();
        IMAGE_DATAS im = sentinel_record();
        READ_JPEG(truncated_copy(good, n, "jpeg_cut.jpg").c_str(), &im, 0);
        EXPECT_TRUE(is_sentinel(im));
        EXPECT_EQ(IMAGE_LastReport().kind, IMAGE_DAMAGED) << IMAGE_LastReport().text;
    }
    // A file that lacks only its end marker holds every block: it reads.
    IMAGE_DATAS im = empty_record();
    READ_JPEG(truncated_copy(good, good.size() - 2, "jpeg_no_end.jpg").c_str(), &im, 0);
    ASSERT_NE(im.data, nullptr);
    EXPECT_EQ(im.X, 16);
    EXPECT_EQ(im.Y, 16);
    free(im.data);
}

namespace {

// The peak resident memory of this process, in megabytes.
long peak_megabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// The file with the size in its frame header (SOF0, SOF2 or SOF10) replaced.
std::string resized_copy(const std::string& from, int w, int h, const std::string& name)
{
    std::vector<unsigned char> d = read_file(from);
    for (size_t i = 2; i + 9 < d.size(); i++)
        if (d[i] == 0xFF && (d[i + 1] == 0xC0 || d[i + 1] == 0xC2 || d[i + 1] == 0xCA)) {
            d[i + 5] = (unsigned char)(h >> 8); d[i + 6] = (unsigned char)h;
            d[i + 7] = (unsigned char)(w >> 8); d[i + 8] = (unsigned char)w;
            break;
        }
    write_file(name, d);
    return name;
}

// A 16 x 16 grey progressive JPEG with arithmetic coding, which the tools do not write.
void write_arithmetic_jpeg(const std::string& path)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = cinfo.image_height = 16;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_simple_progression(&cinfo);
    cinfo.arith_code = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    unsigned char row[16];
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) row[x] = (unsigned char)(x * 16 + y);
        JSAMPROW r = row;
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    write_file(path, std::vector<unsigned char>(out, out + size));
    free(out);
}

} // namespace

// A small file whose header claims a large image is refused as cut short without the decoder
// taking the memory the header asks for: a 2 KB progressive file of 16000 x 16000 pixels once
// took 2.5 GB (its coefficients, zeroed before any data was read), a baseline one 1 GB. An
// arithmetic-coded file, which has no least size a block, is held to what its data can fill.
TEST(Jpeg, SmallFilesClaimingLargeImagesTakeLittleMemory)
{
    ASSERT_TRUE(run("convert " + fixture("jpeg_colour.jpg") + " -interlace JPEG jpeg_prog.jpg"));
    ASSERT_TRUE(run("convert " + fixture("jpeg_colour.jpg") + " -colorspace gray jpeg_grey16.jpg"));
    write_arithmetic_jpeg("jpeg_arith.jpg");
    for (const char* from : {"jpeg_prog.jpg", "jpeg_grey16.jpg", "jpeg_arith.jpg"}) {
        SCOPED_TRACE(from);
        const std::string big = resized_copy(from, 16000, 16000, std::string("big_") + from);
        const long before = peak_megabytes();
        IMAGE_ClearReport();
        IMAGE_DATAS im = sentinel_record();
        READ_JPEG(big.c_str(), &im, 0);
        EXPECT_TRUE(is_sentinel(im));
        EXPECT_EQ(IMAGE_LastReport().kind, IMAGE_DAMAGED) << IMAGE_LastReport().text;
        EXPECT_LT(peak_megabytes() - before, 200);
    }
    // Read whole, the same files are fine.
    for (const char* from : {"jpeg_prog.jpg", "jpeg_grey16.jpg", "jpeg_arith.jpg"}) {
        IMAGE_DATAS im = empty_record();
        READ_JPEG(from, &im, 0);
        EXPECT_EQ(im.X, 16) << from;
        free(im.data);
    }
}

TEST(Jpeg, WriterRefusesWhatItCannotWrite)
{
    IMAGE_DATAS empty = empty_record();
    remove("jpeg_nothing.jpg");
    SAVE_JPEG("jpeg_nothing.jpg", &empty);
    EXPECT_TRUE(read_file("jpeg_nothing.jpg").empty());
    IMAGE_DATAS src = make_record(blocks_rgba(), 16, 16, 0, 0);
    SAVE_JPEG("no_such_dir/x.jpg", &src);
    free(src.data);
}

} // namespace
