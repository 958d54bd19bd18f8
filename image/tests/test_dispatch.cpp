/*
 * Checks how image files are matched to their readers by name, and how failed lookups are
 * reported. The pictures are made at run time with ImageMagick's convert in scratch folders under
 * the working directory, so the tests need a shell and that tool. Pictures that could be confused
 * differ in width, and the width in the record tells which file was read. The script reader
 * READ_TXT and the raw loader getFile are tested here as well.
 */
#include "image/dispatch.h"
#include "image/png.h"
#include "image/tests/image_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

namespace {

// A scratch folder of image files made by ImageMagick, each of its own size so the reader used
// shows in the record.
std::string scratch(const std::string& sub)
{
    // Relative to the working directory, and emptied first so files from an earlier run cannot
    // satisfy a lookup. A failure is only an EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    const std::string dir = "dispatch_" + sub;
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
    return dir;
}

// The path may carry an ImageMagick format prefix such as BMP3:. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void make_image(const std::string& path, int w, int h)
{
    // 8-bit RGB PNGs: IM would pick a 1-bit palette for one colour, which the codec refuses
    const std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                            " xc:'#336699' -define png:bit-depth=8 -define png:color-type=2 '" + path + "'";
    ASSERT_EQ(system(cmd.c_str()), 0) << path;
}

TEST(Dispatch, ReadImageTriesExtensionsInOrder)
{
    const std::string d = scratch("order");
    make_image(d + "/sky.png", 5, 3);
    make_image(d + "/sky.jpg", 7, 2);
    IMAGE_DATAS im = empty_record();
    EXPECT_TRUE(READ_IMAGE((d + "/sky.jpg").c_str(), &im, 0));
    // Width 5 is the PNG, although the name passed ends in .jpg: the extension given does not
    // decide, and .png is tried before .jpg.
    EXPECT_EQ(im.X, 5);
    free(im.data);

    const std::string e = scratch("jpeg");
    make_image(e + "/sky.jpeg", 9, 4);
    im = empty_record();
    EXPECT_TRUE(READ_IMG((e + "/sky").c_str(), &im, 0));
    EXPECT_EQ(im.X, 9);
    EXPECT_EQ(im.Y, 4);
    free(im.data);

    unsigned char keep;
    // The address of a local serves as a marker: a failed lookup must leave the data pointer as it
    // was. It is not heap memory, so it is not freed.
    im = IMAGE_DATAS{&keep, 1, 1, 0, 0};
    EXPECT_FALSE(READ_IMAGE((e + "/nothing").c_str(), &im, 0));
    EXPECT_EQ(im.data, &keep);
}

TEST(Dispatch, StrictReadsByOwnExtension)
{
    const std::string d = scratch("strict");
    struct Case { const char* name; int w; };
    // Each width occurs once, and the mixed-case names check that the extension's case does not
    // matter.
    const Case cases[] = {{"photo.Jpeg", 6}, {"a.PNG", 3}, {"b.tga", 4}, {"c.bmp", 5}, {"d.tif", 7}, {"e.gif", 8},
                          {"f.pcx", 9}, {"g.dds", 10}, {"h.jp2", 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = d + "/" + c.name;
        // The prefix goes only to convert; the reader below gets the plain path p.
        if (strstr(c.name, ".bmp")) make_image("BMP3:" + p, c.w, 2);
        else if (strstr(c.name, ".pcx")) {
            const std::string cmd = "convert -size " + std::to_string(c.w) + "x2 xc:'#336699' -type Palette '" + p + "'";
            ASSERT_EQ(system(cmd.c_str()), 0);
        } else make_image(p, c.w, 2);
        IMAGE_DATAS im = empty_record();
        EXPECT_EQ(READ_IMAGESTRICT(p.c_str(), &im, 0), 1);
        EXPECT_EQ(im.X, c.w);
        EXPECT_EQ(im.Y, 2);
        free(im.data);
    }
    IMAGE_DATAS im = empty_record();
    EXPECT_EQ(READ_IMAGESTRICT("noextension", &im, 0), 0);
    EXPECT_EQ(READ_IMAGESTRICT("file.xyz", &im, 0), 0);
    EXPECT_EQ(im.data, nullptr);
}

TEST(Dispatch, FileExtension)
{
    EXPECT_EQ(FileExtension("a/b.c/photo.Jpeg", "JPEG"), 1);
    EXPECT_EQ(FileExtension("a.b/photo", "B/PHOTO"), 1);  // any '.' counts
    // A name without any '.' matches whatever extension is asked for.
    EXPECT_EQ(FileExtension("photo", "XXX"), 1);
    // The whole extension must agree: "tif" is not accepted for "TIFF".
    EXPECT_EQ(FileExtension("photo.tif", "TIFF"), 0);
}

TEST(Dispatch, ReadTxtGivesTheGeneratedImage)
{
    const std::string d = scratch("txt");
    std::vector<unsigned char> mask(6 * 4, 100);
    IMAGE_DATAS m{mask.data(), 6, 4, 0, 1};
    SAVE_PNG((d + "/mask.png").c_str(), &m, 0);
    // Both gradient ends are the same green, so the expected green byte is 255 at each pixel,
    // whatever the random part does.
    FILE* f = fopen((d + "/tex.txt").c_str(), "wb");
    fputs("TEXTURE mask.png\nFORMAT (6,4)\nMASK - 1\nGRADIANT 1 DEGRADE (0,255,0) (0,255,0)\n"
          "IMAGE 2 RANDOM 1\nRESULT - 100 - 2 - 1\nEND\n", f);
    fclose(f);
    // Both flags start at 1 so that the zeros checked below must have been written by the reader.
    IMAGE_DATAS im{nullptr, 0, 0, 1, 1};
    READ_TXT((d + "/tex.txt").c_str(), &im, 0);
    ASSERT_EQ(im.X, 6);
    ASSERT_EQ(im.Y, 4);
    EXPECT_EQ(im.Alpha, 0);
    EXPECT_EQ(im.Grey, 0);
    for (int i = 0; i < 24; i++) EXPECT_EQ(im.data[4 * i + 1], 255);
    free(im.data);

    // A missing script resets the size from 5 x 5 to 0 x 0, whereas the failed READ_IMAGE above
    // keeps its data pointer.
    im = IMAGE_DATAS{nullptr, 5, 5, 1, 0};
    READ_TXT((d + "/none.txt").c_str(), &im, 0);
    EXPECT_EQ(im.data, nullptr);
    EXPECT_EQ(im.X, 0);
    EXPECT_EQ(im.Y, 0);
}

TEST(Dispatch, GetFile)
{
    int size = -1;
    char* data = getFile(fixture("ref_grey.gray").c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 77);
    free(data);
    EXPECT_EQ(getFile("no-such-file", &size), nullptr);
    // The size was 77 from the first call, so the 0 shows that a failure writes it too.
    EXPECT_EQ(size, 0);
}

}  // namespace
