/*
 * Builds small DDS files in memory, decodes them with READ_DDS and compares the pixels with values
 * worked out by hand. The usual path is dds() for the bytes, put32() for patching header fields,
 * then read_dds(), which writes a scratch file and returns the record. Refused input still yields
 * an allocated picture, which is_substitute() recognises, so each test frees im.data on either
 * outcome. Fixture files and a direct call of the half-float converter cover the rest.
 */
#include "image/dds.h"
#include "image/tests/image_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Stores x little-endian whatever the host's byte order. There is no bounds check, so v must
// already hold off + 4 bytes.
void put32(std::vector<unsigned char>& v, size_t off, uint32_t x)
{
    v[off] = (unsigned char)x; v[off + 1] = (unsigned char)(x >> 8);
    v[off + 2] = (unsigned char)(x >> 16); v[off + 3] = (unsigned char)(x >> 24);
}

// A DDS file image: header fields by offset, then the data.
std::vector<unsigned char> dds(uint32_t w, uint32_t h, const char* cc, const std::vector<unsigned char>& data,
                               uint32_t bits = 0, uint32_t r = 0, uint32_t g = 0, uint32_t b = 0, uint32_t a = 0)
{
    std::vector<unsigned char> f(128, 0);
    memcpy(f.data(), "DDS ", 4);
    put32(f, 4, 124);
    put32(f, 8, 0x1007);
    put32(f, 12, h);
    put32(f, 16, w);
    put32(f, 76, 32);
    // A non-null cc selects a four-character code and the bit count and masks stay zero; a null cc
    // describes plain pixels by masks, with the alpha flag set only when a is nonzero. Four bytes
    // are copied rather than a string, so codes containing NUL bytes work.
    if (cc) {
        put32(f, 80, 0x4);
        memcpy(f.data() + 84, cc, 4);
    } else {
        put32(f, 80, a ? 0x41 : 0x40);
        put32(f, 88, bits); put32(f, 92, r); put32(f, 96, g); put32(f, 100, b); put32(f, 104, a);
    }
    put32(f, 108, 0x1000);
    f.resize(128 + data.size());
    if (!data.empty()) memcpy(f.data() + 128, data.data(), data.size());
    return f;
}

// Drops the return code, so callers judge the outcome from the record alone. Each call overwrites
// the same scratch file.
IMAGE_DATAS read_dds(const std::vector<unsigned char>& f)
{
    write_file("dds_case.dds", f);
    IMAGE_DATAS im = empty_record();
    READ_DDS("dds_case.dds", &im, 0);
    return im;
}

bool is_substitute(const IMAGE_DATAS& im)
{
    if (im.X != 32 || im.Y != 32 || !im.data) return false;
    // Compares each pixel's colour with the first pixel's, so the square may have any colour but
    // must be uniform and opaque.
    for (int i = 0; i < 32 * 32; i++)
        if (memcmp(im.data + 4 * i, im.data, 3) || im.data[4 * i + 3] != 255) return false;
    return true;
}

TEST(Dds, FilesOfImageMagickMatchItsOwnDecode)
{
    for (const char* name : {"dds_dxt1.dds", "dds_dxt3.dds", "dds_dxt5.dds", "dds_none.dds"}) {
        SCOPED_TRACE(name);
        IMAGE_DATAS im = empty_record();
        EXPECT_EQ(READ_DDS(fixture(name).c_str(), &im, 0), 1);
        // 9 x 6 is no multiple of the 4 x 4 block, so the compressed fixtures also exercise
        // clipping at the right and bottom edges.
        ASSERT_EQ(im.X, 9);
        ASSERT_EQ(im.Y, 6);
        EXPECT_EQ(im.Alpha, 1);
        // Block formats leave the rounding of interpolated colours open: decoders differ by 1.
        const int tolerance = strcmp(name, "dds_none.dds") ? 1 : 0;
        auto got = pixels(im), want = read_file(fixture(std::string(name) + ".rgba"));
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); i++) ASSERT_LE(abs(got[i] - want[i]), tolerance) << i;
        free(im.data);
    }
}

TEST(Dds, Dxt1Block)
{
    // c0 pure red, c1 pure blue, indices 0 1 2 3 on every row
    auto im = read_dds(dds(4, 4, "DXT1", {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4}));
    ASSERT_EQ(im.X, 4);
    // c0 = 0xF800 is greater than c1 = 0x001F, which selects the four-colour mode. 0xE4 is 11 10
    // 01 00 in binary and is read from the low bits, giving indices 0 to 3 from left to right.
    // Index 2 is two thirds red and one third blue: 170, 0, 85.
    const unsigned char row[16] = {255, 0, 0, 255, 0, 0, 255, 255, 170, 0, 85, 255, 85, 0, 170, 255};
    for (int y = 0; y < 4; y++) EXPECT_EQ(0, memcmp(im.data + 16 * y, row, 16));
    free(im.data);
    // c0 == c1, index 3: transparent
    im = read_dds(dds(4, 4, "DXT1", {0x34, 0x12, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}));
    for (int i = 0; i < 16; i++) EXPECT_EQ(im.data[4 * i + 3], 0);
    free(im.data);
}

TEST(Dds, Dxt5AlphaBlock)
{
    struct Case { unsigned char a0, a1; int index; int alpha; };
    // With a0 > a1 the codes 2 to 7 interpolate: index 2 gives (6 * 255 + 0) / 7 = 218.6, rounded
    // to 219. Otherwise only 2 to 5 interpolate, while 6 means 0 and 7 means 255.
    const Case cases[] = {{255, 0, 2, 219}, {0, 255, 7, 255}, {0, 255, 6, 0}};
    for (const Case& c : cases) {
        std::vector<unsigned char> block(16, 0);
        block[0] = c.a0;
        block[1] = c.a1;
        uint64_t bits = 0;
        // Sixteen 3-bit indices fill 48 bits, stored low byte first in bytes 2 to 7. The colour
        // half of the block stays zero.
        for (int i = 0; i < 16; i++) bits |= (uint64_t)c.index << (3 * i);
        for (int k = 0; k < 6; k++) block[2 + k] = (unsigned char)(bits >> (8 * k));
        auto im = read_dds(dds(4, 4, "DXT5", block));
        for (int i = 0; i < 16; i++) EXPECT_EQ(im.data[4 * i + 3], c.alpha);
        free(im.data);
    }
}

TEST(Dds, PartialBlocksAreClipped)
{
    std::vector<unsigned char> blocks;
    // 6 x 6 pixels need 2 x 2 blocks. Each is solid red through index 0, so a pixel fetched from
    // the wrong place or left unwritten would show.
    for (int k = 0; k < 4; k++)
        for (unsigned char b : {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00}) blocks.push_back(b);
    auto im = read_dds(dds(6, 6, "DXT1", blocks));
    ASSERT_EQ(im.X, 6);
    ASSERT_EQ(im.Y, 6);
    for (int i = 0; i < 36; i++) EXPECT_EQ(im.data[4 * i], 255);
    free(im.data);
}

TEST(Dds, UncompressedMasks)
{
    // 32-bit BGRA order in memory: red mask 0xFF0000
    auto im = read_dds(dds(1, 1, nullptr, {3, 2, 1, 4}, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000));
    // The bytes 3, 2, 1, 4 form the little-endian value 0x04010203, whose red mask picks out 1.
    EXPECT_EQ(pixels(im), (std::vector<unsigned char>{1, 2, 3, 4}));
    free(im.data);
    // 16-bit 5-6-5: red = R5 << 3 without low-bit fill
    im = read_dds(dds(1, 1, nullptr, {0x00, 0xF8}, 16, 0xF800, 0x7E0, 0x1F, 0));
    // R5 is 31, and 31 << 3 is 248, not 255.
    EXPECT_EQ(im.data[0], 0xF8);
    EXPECT_EQ(im.data[1], 0);
    free(im.data);
    // 24-bit: the last pixel is read as three bytes, not four
    im = read_dds(dds(2, 1, nullptr, {1, 2, 3, 4, 5, 6}, 24, 0xFF0000, 0xFF00, 0xFF, 0));
    EXPECT_EQ(pixels(im), (std::vector<unsigned char>{3, 2, 1, 255, 6, 5, 4, 255}));
    free(im.data);
}

TEST(Dds, VolumeGivesFirstSlice)
{
    std::vector<unsigned char> data;
    // Red is 0, 10, 20 and 30 in successive slices, so a zero red at each pixel identifies slice
    // 0. The depth goes in at offset 24 below.
    for (int z = 0; z < 4; z++)
        for (int i = 0; i < 4; i++) { data.push_back(0); data.push_back(0); data.push_back((unsigned char)(z * 10)); data.push_back(255); }
    auto f = dds(2, 2, nullptr, data, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    put32(f, 24, 4);
    auto im = read_dds(f);
    ASSERT_EQ(im.X, 2);
    for (int i = 0; i < 4; i++) EXPECT_EQ(im.data[4 * i], 0);
    free(im.data);
}

TEST(Dds, RefusedFilesGiveOneColourSquare)
{
    auto good = dds(4, 4, "DXT1", std::vector<unsigned char>(8, 0));
    auto badSize = good;
    put32(badSize, 4, 100);
    auto cube = good;
    put32(cube, 108, 0x8);
    put32(cube, 112, 0x200);
    auto unknown = dds(4, 4, "XYZW", std::vector<unsigned char>(8, 0));
    // 8 x 8 in DXT5 takes four 16-byte blocks, 64 bytes, but only 40 are given.
    auto shortData = dds(8, 8, "DXT5", std::vector<unsigned char>(40, 0));
    auto huge = dds(0xFFFFFF, 0xFFFFFF, "DXT1", std::vector<unsigned char>(8, 0));
    // The last entry is shorter than the 128-byte header and lacks the signature.
    for (const auto& f : {badSize, cube, unknown, shortData, huge, std::vector<unsigned char>(60, 0)}) {
        auto im = read_dds(f);
        EXPECT_TRUE(is_substitute(im));
        free(im.data);
    }
    IMAGE_DATAS im = empty_record();
    // A missing file returns 0 and still fills the record, so this picture has to be freed too.
    EXPECT_EQ(READ_DDS("no-such-file.dds", &im, 0), 0);
    EXPECT_TRUE(is_substitute(im));
    free(im.data);
}

}  // namespace

namespace {

TEST(Dds, FloatFormats)
{
    // 16-bit float GR: 0.5 and 1.0 as red and green, blue 1.0
    auto im = read_dds(dds(1, 1, "\x70\0\0\0", {0x00, 0x38, 0x00, 0x3C}));
    // 0x3800 is 0.5 as a half float, and 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(pixels(im), (std::vector<unsigned char>{128, 255, 255, 255}));
    free(im.data);
    // 32-bit float RGBA, clamped to 0..1
    std::vector<unsigned char> f(16);
    const float v[4] = {0.25f, -1.0f, 2.0f, 1.0f};
    memcpy(f.data(), v, 16);
    im = read_dds(dds(1, 1, "\x74\0\0\0", f));
    EXPECT_EQ(pixels(im), (std::vector<unsigned char>{64, 0, 255, 255}));
    free(im.data);
    unsigned out[3];
    unsigned short in[2] = {0x0001, 0x7C00};  // smallest subnormal, infinity
    ASSERT_TRUE(iConvG16R16ToFloat32(out, in, 1));
    float r, g;
    // The converter delivers float bit patterns in unsigned words; memcpy reinterprets them
    // without a numeric conversion.
    memcpy(&r, &out[0], 4);
    memcpy(&g, &out[1], 4);
    // The smallest half subnormal is 2^-24, which is a normal number in 32-bit float and so must
    // be renormalised.
    EXPECT_EQ(r, 5.9604645e-08f);
    EXPECT_TRUE(std::isinf(g));
}

}  // namespace
