#include "image/gif.h"
#include "image/tests/pattern_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Hand-built GIFs for the cases standard tools do not make. Frames are 1 x 1 pixels coded with
// a 2-bit minimum code size: clear (4), the pixel, end (5).
struct GifBuilder
{
    std::vector<unsigned char> bytes;

    GifBuilder(int w, int h, int colors)
    {
        const char* sig = "GIF89a";
        bytes.assign(sig, sig + 6);
        word(w);
        word(h);
        // Global table of 2 entries (size code 0) when colors > 0.
        bytes.push_back(colors > 0 ? 0x80 : 0x00);
        bytes.push_back(0);
        bytes.push_back(0);
        if (colors > 0)
            bytes.insert(bytes.end(), {10, 20, 30, 200, 210, 220});
    }
    void word(int v)
    {
        bytes.push_back((unsigned char)(v & 255));
        bytes.push_back((unsigned char)(v >> 8));
    }
    void control(int delay, int transparent)
    {
        bytes.insert(bytes.end(), {0x21, 0xF9, 4, (unsigned char)(transparent >= 0 ? 1 : 0)});
        word(delay);
        bytes.insert(bytes.end(), {(unsigned char)(transparent >= 0 ? transparent : 0), 0});
    }
    // A frame of w x h at (x, y) whose data only codes one pixel (index), as a real 1 x 1 frame
    // would; larger sizes make the data fall short.
    void frame(int x, int y, int w, int h, int index)
    {
        bytes.push_back(0x2C);
        word(x);
        word(y);
        word(w);
        word(h);
        bytes.push_back(0);
        const unsigned char code = (unsigned char)(index & 7);
        bytes.insert(bytes.end(), {2, 2, (unsigned char)(0x04 | (code << 3) | (5 << 6)), 0x01, 0});
    }
    void end() { bytes.push_back(0x3B); }
};

void free_frames(GIF_FRAMES* f)
{
    if (!f)
        return;
    for (int i = 0; i < f->nb; i++)
        free(f->frames[i]);
    free(f);
}

std::vector<unsigned char> flat(int w, int h, std::vector<unsigned char> rgba)
{
    std::vector<unsigned char> v;
    for (int i = 0; i < w * h; i++)
        v.insert(v.end(), rgba.begin(), rgba.end());
    return v;
}

std::vector<unsigned char> frame_bytes(const GIF_FRAMES* f, int i)
{
    return std::vector<unsigned char>(f->frames[i], f->frames[i] + (size_t)f->width * f->height * 4);
}

TEST(Gif, AllFramesWithTheirDelays)
{
    GIF_FRAMES* f = READ_MULTIPLEGIF(fixture("gif_anim.gif").c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->nb, 3);
    EXPECT_EQ(f->width, 4);
    EXPECT_EQ(f->height, 4);
    EXPECT_EQ(f->delays[0], 5);
    EXPECT_EQ(f->delays[1], 0);
    EXPECT_EQ(f->delays[2], 7);
    EXPECT_EQ(f->maxdelay, 7);
    EXPECT_EQ(f->total, 12);
    EXPECT_EQ(frame_bytes(f, 0), flat(4, 4, {255, 0, 0, 255}));
    EXPECT_EQ(frame_bytes(f, 1), flat(4, 4, {0, 255, 0, 255}));
    EXPECT_EQ(frame_bytes(f, 2), flat(4, 4, {0, 0, 255, 255}));
    EXPECT_EQ(f->frames[3], nullptr);

    // The memory form gives the same.
    std::vector<unsigned char> bytes = read_file(fixture("gif_anim.gif"));
    GIF_FRAMES* m = READ_MULTIPLEGIFMEM(bytes.data(), bytes.size());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->nb, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(frame_bytes(m, i), frame_bytes(f, i));
    free_frames(m);
    free_frames(f);
}

TEST(Gif, AllDelaysZeroBecomeTen)
{
    GIF_FRAMES* f = READ_MULTIPLEGIF(fixture("gif_nodelay.gif").c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->nb, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(f->delays[i], 10);
    EXPECT_EQ(f->maxdelay, 10);
    EXPECT_EQ(f->total, 30);
    free_frames(f);
}

TEST(Gif, FirstFrameOnly)
{
    IMAGE_DATAS im = empty_record();
    EXPECT_EQ(READ_GIF(fixture("gif_anim.gif").c_str(), &im, 0), 0);
    ASSERT_EQ(im.X, 4);
    ASSERT_EQ(im.Y, 4);
    EXPECT_EQ(im.Alpha, 0);
    EXPECT_EQ(im.Grey, 0);
    EXPECT_EQ(pixels(im), flat(4, 4, {255, 0, 0, 255}));
    free(im.data);
}

// A first frame with transparent pixels (its transparent index, or a frame smaller than the
// screen) gives an image with alpha, as ImageMagick reads it; a fully painted one stays opaque.
TEST(Gif, TransparentPixelsSetTheAlphaFlag)
{
    struct Case { const char* name; int transparent, frameW, alphaFlag; std::vector<unsigned char> want; };
    const Case cases[] = {
        {"opaque", -1, 2, 0, {200, 210, 220, 255, 200, 210, 220, 255}},
        {"transparent index", 1, 2, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"frame narrower than the screen", -1, 1, 1, {200, 210, 220, 255, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifBuilder g(2, 1, 2);
        g.control(0, c.transparent);
        if (c.frameW == 1) {
            g.frame(0, 0, 1, 1, 1);
        } else {  // two pixels of index 1: clear, 1, 1, end in 3-bit codes
            g.bytes.push_back(0x2C);
            g.word(0); g.word(0); g.word(2); g.word(1);
            g.bytes.push_back(0);
            g.bytes.insert(g.bytes.end(), {2, 2, 0x4C, 0x0A, 0});
        }
        g.end();
        const std::string path = std::string("gif_alpha_") + std::to_string(&c - cases) + ".gif";
        write_file(path, g.bytes);
        IMAGE_DATAS im = empty_record();
        ASSERT_EQ(READ_GIF(path.c_str(), &im, 0), 0);
        ASSERT_EQ(im.X, 2);
        ASSERT_EQ(im.Y, 1);
        EXPECT_EQ(im.Alpha, c.alphaFlag);
        EXPECT_EQ(pixels(im), c.want);
        free(im.data);
    }
    // ImageMagick's own transparent GIF.
    ASSERT_TRUE(run("convert -size 3x2 xc:red -fill none -draw 'color 1,1 point' gif_alpha_im.gif"));
    IMAGE_DATAS im = empty_record();
    ASSERT_EQ(READ_GIF("gif_alpha_im.gif", &im, 0), 0);
    EXPECT_EQ(im.Alpha, 1);
    ASSERT_EQ(im.X * im.Y, 6);
    EXPECT_EQ(im.data[4 * 4 + 3], 0);
    EXPECT_EQ(im.data[3], 255);
    free(im.data);
}

TEST(Gif, InterlacedRowsComeInPictureOrder)
{
    IMAGE_DATAS im = empty_record();
    ASSERT_EQ(READ_GIF(fixture("gif_interlaced.gif").c_str(), &im, 0), 0);
    ASSERT_EQ(im.X, 3);
    ASSERT_EQ(im.Y, 10);
    std::vector<unsigned char> expected;
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 3; x++)
            expected.insert(expected.end(), {(unsigned char)(y * 25), (unsigned char)(255 - y * 25), 0, 255});
    EXPECT_EQ(pixels(im), expected);
    free(im.data);
}

TEST(Gif, FramesAreComposedAsImageMagickCoalescesThem)
{
    for (const char* name : {"gif_corner.gif", "gif_offset.gif", "gif_anim.gif"}) {
        SCOPED_TRACE(name);
        GIF_FRAMES* f = READ_MULTIPLEGIF(fixture(name).c_str());
        ASSERT_NE(f, nullptr);
        // ImageMagick's coalesced frames, transparent pixels as 0, 0, 0, 0 like ours.
        const std::string out = std::string(name) + ".coalesced.rgba";
        ASSERT_TRUE(run("convert " + fixture(name) + " -coalesce -depth 8 -background none rgba:" + out));
        std::vector<unsigned char> im = read_file(out);
        const size_t frame = (size_t)f->width * f->height * 4;
        ASSERT_EQ(im.size(), frame * f->nb);
        for (size_t i = 3; i < im.size(); i += 4)
            if (im[i] == 0)
                im[i - 3] = im[i - 2] = im[i - 1] = 0;
        for (int i = 0; i < f->nb; i++)
            EXPECT_EQ(frame_bytes(f, i), std::vector<unsigned char>(im.begin() + (long)(i * frame),
                                                                    im.begin() + (long)((i + 1) * frame)))
                << "frame " << i;
        free_frames(f);
    }
}

// Frames are clipped to the logical screen: ImageMagick's 3 x 3 red frame at (2, 2) on a 4 x 4
// screen paints its 2 x 2 corner; frames wholly past it paint nothing and cost nothing.
TEST(Gif, FramesAreClippedToTheLogicalScreen)
{
    GIF_FRAMES* f = READ_MULTIPLEGIF(fixture("gif_clip.gif").c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, 4);
    EXPECT_EQ(f->height, 4);
    ASSERT_EQ(f->nb, 2);
    std::vector<unsigned char> want = flat(4, 4, {0, 0, 255, 255});
    for (int y = 2; y < 4; y++)
        for (int x = 2; x < 4; x++) {
            unsigned char* p = &want[(size_t)(y * 4 + x) * 4];
            p[0] = 255; p[2] = 0;
        }
    EXPECT_EQ(frame_bytes(f, 1), want);
    free_frames(f);
    IMAGE_DATAS im = empty_record();
    ASSERT_EQ(READ_GIF(fixture("gif_clip.gif").c_str(), &im, 0), 0);
    EXPECT_EQ(im.X, 4);
    EXPECT_EQ(im.Y, 4);
    free(im.data);

    // A small file of 1 x 1 frames placed at (16383, 16383) keeps its 2 x 2 screen (it used to
    // grow the canvas to 16384 x 16384 pixels a frame: gigabytes, and tens of seconds).
    GifBuilder g(2, 2, 2);
    g.control(3, -1);
    g.frame(0, 0, 1, 1, 1);
    for (int i = 0; i < 20; i++) {
        g.control(4, -1);
        g.frame(16383, 16383, 1, 1, 0);
    }
    g.end();
    f = READ_MULTIPLEGIFMEM(g.bytes.data(), g.bytes.size());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, 2);
    EXPECT_EQ(f->height, 2);
    ASSERT_EQ(f->nb, 21);
    std::vector<unsigned char> first = flat(2, 2, {0, 0, 0, 0});
    first[0] = 200; first[1] = 210; first[2] = 220; first[3] = 255;
    EXPECT_EQ(frame_bytes(f, 20), first);
    free_frames(f);

    // The screen's size is checked before anything is allocated for it.
    GifBuilder wide(65535, 65535, 2);
    wide.frame(0, 0, 1, 1, 0);
    wide.end();
    IMAGE_ClearReport();
    EXPECT_EQ(READ_MULTIPLEGIFMEM(wide.bytes.data(), wide.bytes.size()), nullptr);
    GifBuilder empty(0, 0, 2);
    empty.frame(0, 0, 1, 1, 0);
    empty.end();
    EXPECT_EQ(READ_MULTIPLEGIFMEM(empty.bytes.data(), empty.bytes.size()), nullptr);
}

TEST(Gif, TransparentAndOutOfTableIndicesLeaveTheCanvas)
{
    GifBuilder g(1, 1, 2);
    g.control(0, -1);
    g.frame(0, 0, 1, 1, 1);  // white
    g.control(0, 1);
    g.frame(0, 0, 1, 1, 1);  // transparent index: stays white
    g.control(0, -1);
    g.frame(0, 0, 1, 1, 3);  // index 3 of a 2-entry table: stays white
    g.end();
    GIF_FRAMES* f = READ_MULTIPLEGIFMEM(g.bytes.data(), g.bytes.size());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->nb, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(frame_bytes(f, i), std::vector<unsigned char>({200, 210, 220, 255})) << i;
    free_frames(f);
}

TEST(Gif, AtMost1024Frames)
{
    GifBuilder g(1, 1, 2);
    for (int i = 0; i < 1030; i++) {
        g.control(i == 1029 ? 50 : 1, -1);
        g.frame(0, 0, 1, 1, i & 1);
    }
    g.end();
    testing::internal::CaptureStderr();
    GIF_FRAMES* f = READ_MULTIPLEGIFMEM(g.bytes.data(), g.bytes.size());
    // the frames left out are said, never dropped silently
    EXPECT_NE(testing::internal::GetCapturedStderr().find("GIF: 1024 of 1030 frames kept"), std::string::npos);
    EXPECT_EQ(IMAGE_LastReport().kind, IMAGE_CUT);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->nb, 1024);
    EXPECT_EQ(f->maxdelay, 1);
    EXPECT_EQ(f->total, 1024);
    EXPECT_EQ(f->frames[1023][0], 200);
    free_frames(f);
}

TEST(Gif, BadFilesFailCleanly)
{
    // Missing or empty files: an error code, the record untouched; no record from the others.
    IMAGE_DATAS im = sentinel_record();
    EXPECT_NE(READ_GIF("no_such_file.gif", &im, 0), 0);
    EXPECT_TRUE(is_sentinel(im));
    EXPECT_EQ(READ_MULTIPLEGIF("no_such_file.gif"), nullptr);
    write_file("gif_empty.gif", {});
    EXPECT_NE(READ_GIF("gif_empty.gif", &im, 0), 0);
    EXPECT_TRUE(is_sentinel(im));
    EXPECT_EQ(READ_MULTIPLEGIFMEM(nullptr, 10), nullptr);

    // Every cut of a real file: an error, or frames of the announced size.
    const std::vector<unsigned char> good = read_file(fixture("gif_offset.gif"));
    for (size_t n = 0; n < good.size(); n++) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + (long)n);
        GIF_FRAMES* f = READ_MULTIPLEGIFMEM(cut.data(), cut.size());
        if (f) {
            EXPECT_EQ(f->width, 4);
            EXPECT_EQ(f->height, 4);
        }
        free_frames(f);
        IMAGE_DATAS first = sentinel_record();
        write_file("gif_cut.gif", cut);
        if (READ_GIF("gif_cut.gif", &first, 0) == 0) {
            EXPECT_EQ(first.X, 4);
            free(first.data);
        } else {
            EXPECT_TRUE(is_sentinel(first));
        }
    }

    // A 65535 x 65535 frame on a 1 x 1 screen: its first row is decoded (and found short).
    GifBuilder huge(1, 1, 2);
    huge.frame(0, 0, 65535, 65535, 0);
    huge.end();
    EXPECT_EQ(READ_MULTIPLEGIFMEM(huge.bytes.data(), huge.bytes.size()), nullptr);
    // A frame whose data holds fewer pixels than its size: a decoder error.
    GifBuilder shortData(8, 8, 2);
    shortData.frame(0, 0, 8, 8, 0);
    shortData.end();
    EXPECT_EQ(READ_MULTIPLEGIFMEM(shortData.bytes.data(), shortData.bytes.size()), nullptr);
    // No colour table at all: index 0 black, 1 white.
    GifBuilder noTable(1, 1, 0);
    noTable.frame(0, 0, 1, 1, 1);
    noTable.end();
    GIF_FRAMES* f = READ_MULTIPLEGIFMEM(noTable.bytes.data(), noTable.bytes.size());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(frame_bytes(f, 0), std::vector<unsigned char>({255, 255, 255, 255}));
    free_frames(f);
    // No frame at all: READ_GIF fails, the multi-frame record is empty.
    GifBuilder none(3, 3, 2);
    none.end();
    f = READ_MULTIPLEGIFMEM(none.bytes.data(), none.bytes.size());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->nb, 0);
    EXPECT_EQ(f->total, 0);
    free_frames(f);
    write_file("gif_none.gif", none.bytes);
    im = sentinel_record();
    EXPECT_NE(READ_GIF("gif_none.gif", &im, 0), 0);
    EXPECT_TRUE(is_sentinel(im));
}

} // namespace
