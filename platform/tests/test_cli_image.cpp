#include "image/png.h"
#include "image/tga.h"
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using cli_test::read_all;
using cli_test::run;

const std::string data = std::string(KESTOMAR_SOURCE_DIR) + "/image/tests/data/";

TEST(CliImage, Info)
{
    std::string out;
    EXPECT_EQ(run({"image", "info", data + "png_rgba.png"}, &out), 0);
    EXPECT_EQ(out, "width 11\nheight 7\nalpha 1\ngrey 0\n");
    EXPECT_EQ(run({"image", "info", data + "tga_t3_top.tga"}, &out), 0);
    EXPECT_EQ(out, "width 11\nheight 7\nalpha 0\ngrey 1\n");
    EXPECT_EQ(run({"image", "info", data + "png_16bit.png"}, &out), 0);
    EXPECT_EQ(out, "width 11\nheight 7\nalpha 0\ngrey 0\n");
}

TEST(CliImage, UnreadableFilesFail)
{
    std::string err;
    EXPECT_EQ(run({"image", "info", "no-such-file.png"}, nullptr, &err), 1);
    EXPECT_NE(err.find("cannot open"), std::string::npos);
    // a refused file is named with the reason: damaged data, or a variant not read
    auto png = read_all(data + "png_rgb.png");
    png[png.size() - 14] ^= 1;  // the image data's CRC
    FILE* bad = fopen("cli_badcrc.png", "wb");
    fwrite(png.data(), 1, png.size(), bad);
    fclose(bad);
    EXPECT_EQ(run({"image", "info", "cli_badcrc.png"}, nullptr, &err), 1);
    EXPECT_NE(err.find("is refused: damaged data (PNG IDAT chunk with a wrong CRC)"), std::string::npos) << err;
    auto bmp = read_all(data + "bmp_24_bottom.bmp");
    bmp[30] = 4;  // JPEG compression
    bad = fopen("cli_jpeg.bmp", "wb");
    fwrite(bmp.data(), 1, bmp.size(), bad);
    fclose(bad);
    EXPECT_EQ(run({"image", "info", "cli_jpeg.bmp"}, nullptr, &err), 1);
    EXPECT_NE(err.find("is refused: unsupported variant (BMP compression 4 (JPEG))"), std::string::npos) << err;
    auto tga = read_all(data + "tga_t2_24_top.tga");
    tga.resize(100);
    bad = fopen("cli_cut.tga", "wb");
    fwrite(tga.data(), 1, tga.size(), bad);
    fclose(bad);
    EXPECT_EQ(run({"image", "convert", "cli_cut.tga", "cli_cut.png"}, nullptr, &err), 1);
    EXPECT_NE(err.find("is refused: damaged data"), std::string::npos) << err;
    // Text saved under a PNG name: its bytes 16 to 23, read as the sizes, are huge; the file is
    // named as no PNG, not as a PNG too large.
    bad = fopen("cli_text.png", "wb");
    fputs("This is a plain text note, saved by mistake with a picture's name.\n", bad);
    fclose(bad);
    EXPECT_EQ(run({"image", "info", "cli_text.png"}, nullptr, &err), 1);
    EXPECT_NE(err.find("is refused: damaged data (no PNG signature)"), std::string::npos) << err;
    FILE* f = fopen("cli_bad.dds", "wb");
    fputs("DDS not really", f);
    fclose(f);
    EXPECT_EQ(run({"image", "info", "cli_bad.dds"}, nullptr, &err), 1);
    EXPECT_EQ(run({"image", "info", data + "ref_grey.gray"}, nullptr, &err), 1);
    EXPECT_NE(err.find("unknown image extension"), std::string::npos);
    EXPECT_EQ(run({"image", "frobnicate"}, nullptr, &err), 2);
}

// A folder where an image is expected opens for reading and tells a length of 2^63 - 1: every
// reader refuses it without asking for that much memory (the GIF and PNG readers asked for it).
TEST(CliImage, FoldersAreRefused)
{
    for (const char* name : {"cli_folder.png", "cli_folder.gif", "cli_folder.tga", "cli_folder.jp2", "cli_folder.jpg",
                             "cli_folder.tif", "cli_folder.bmp", "cli_folder.pcx", "cli_folder.dds"}) {
        mkdir(name, 0755);
        std::string err;
        EXPECT_EQ(run({"image", "info", name}, nullptr, &err), 1) << name;
        EXPECT_NE(err.find(name), std::string::npos) << err;
        rmdir(name);
    }
    // The probe cutter reads its image as PNG whatever its name.
    mkdir("cli_folder_probe.png", 0755);
    EXPECT_EQ(run({"gen", "probe", "cli_folder_probe.png", "cli_folder_probe"}), 1);
    rmdir("cli_folder_probe.png");
}

TEST(CliImage, ConvertKeepsPixels)
{
    const auto ref = read_all(data + "ref_rgba.rgba");
    for (const char* out : {"cli_out.tga", "cli_out.png", "cli_out.tif", "cli_out.jp2", "cli_out.j2k"}) {
        SCOPED_TRACE(out);
        remove(out);
        ASSERT_EQ(run({"image", "convert", data + "png_rgba.png", out}), 0);
        // ImageMagick reads our output with the same pixels
        const std::string cmd = std::string("convert '") + out + "' -depth 8 rgba:cli_out.rgba";
        ASSERT_EQ(system(cmd.c_str()), 0);
        if (std::string(out) == "cli_out.tga") continue;  // IM 6 flips TGA rows; the TGA writer has its own test
        EXPECT_EQ(read_all("cli_out.rgba"), ref);
    }
    IMAGE_DATAS im{nullptr, 0, 0, 0, 0};
    READ_TGA("cli_out.tga", &im, 0);
    EXPECT_EQ(std::vector<unsigned char>(im.data, im.data + 11 * 7 * 4), ref);
    free(im.data);
    ASSERT_EQ(run({"image", "convert", data + "bmp_24_top.bmp", "cli_out.jpg"}), 0);
    std::string out;
    EXPECT_EQ(run({"image", "info", "cli_out.jpg"}, &out), 0);
    EXPECT_EQ(out, "width 11\nheight 7\nalpha 0\ngrey 0\n");
    std::string err;
    EXPECT_EQ(run({"image", "convert", data + "png_rgba.png", "cli_out.bmp"}, nullptr, &err), 1);
    EXPECT_EQ(run({"image", "convert", "missing.png", "cli_out.png"}, nullptr, &err), 1);
    // a write that fails keeps what was there and says why
    EXPECT_EQ(run({"image", "convert", data + "png_rgba.png", "no_such_folder/cli_out.png"}, nullptr, &err), 1);
    EXPECT_NE(err.find("could not write 'no_such_folder/cli_out.png' (PNG): cannot create a file beside it"), std::string::npos) << err;
}

}  // namespace
