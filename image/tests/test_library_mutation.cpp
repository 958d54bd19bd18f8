// Bounded random-mutation runs over the JPEG, TIFF, GIF, JPEG 2000 and texture-script readers:
// damaged copies of the fixtures must give the reader's failure result or a whole image, never a
// read or write outside a buffer (run under ASan).
#include "image/gif.h"
#include "image/jpeg.h"
#include "image/jpeg2000.h"
#include "image/texturegen.h"
#include "image/tiff.h"
#include "image/tests/pattern_util.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Works on its own copy, so the caller's seed stays intact for the next round. One to four edits
// are applied in sequence, and each picks its position in the data as the previous edits left it.
std::vector<unsigned char> damage(std::vector<unsigned char> d, std::mt19937& rng)
{
    const int edits = 1 + (int)(rng() % 4);
    // A cut at position 0 empties the data, and the loop has to stop there because the next
    // position would be taken modulo zero.
    for (int e = 0; e < edits && !d.empty(); e++) {
        const size_t at = rng() % d.size();
        switch (rng() % 6) {
        case 0: d[at] ^= (unsigned char)(1u << (rng() % 8)); break;
        case 1: d[at] = 0xFF; break;
        case 2: d[at] = 0; break;
        case 3: d[at] = (unsigned char)rng(); break;
        case 4: d.resize(at); break;
        default:  // a large number where a size may stand
            // The two bytes read as a number from 32512 to 32767 with the high byte first, large
            // but still positive in 16 signed bits. The test keeps the second write inside the
            // data.
            if (at + 2 <= d.size()) {
                d[at] = 0x7F;
                d[at + 1] = (unsigned char)rng();
            }
        }
    }
    return d;
}

// A record after a read: untouched, empty, or an image whose buffer holds what its size says.
void check(const IMAGE_DATAS& im)
{
    if (is_sentinel(im) || (!im.data && im.X == 0 && im.Y == 0))
        return;
    ASSERT_NE(im.data, nullptr);
    ASSERT_GT(im.X, 0);
    ASSERT_GT(im.Y, 0);
    // Reads the last byte that the size promises, at index 251 for a 9 x 7 colour image, so ASan
    // reports a shorter buffer. The cast makes the product a size_t, and volatile keeps the
    // compiler from dropping the unused read.
    volatile unsigned char last = im.data[(size_t)im.X * im.Y * (im.Grey ? 1 : 4) - 1];
    (void)last;
}

// Takes over the result: a null pointer is the reader's failure, otherwise each frame is tested at
// its last RGBA byte and freed. The frames go first, as their pointers are lost with the struct.
void checkFrames(GIF_FRAMES* f)
{
    if (!f)
        return;
    ASSERT_LE(f->nb, 1024);
    for (int i = 0; i < f->nb; i++) {
        volatile unsigned char last = f->frames[i][(size_t)f->width * f->height * 4 - 1];
        (void)last;
        free(f->frames[i]);
    }
    free(f);
}

void release(IMAGE_DATAS& im)
{
    // A sentinel record was not filled by the reader, so its pointer is not the reader's to free.
    // An emptied record has a null pointer, which free accepts.
    if (!is_sentinel(im))
        free(im.data);
}

// Builds its seed with the library's own writer instead of a fixture. The 9 x 7 picture is cut
// into tiles 4 or 5 wide and 3 or 4 high, small enough that random edits often hit a signature, a
// length or a tile header.
std::vector<unsigned char> tiledContainer()
{
    // Four tiles of a small picture, in the container's order.
    std::vector<unsigned char> v(signsavejpeg2000, signsavejpeg2000 + 9);
    IMAGE_DATAS src = make_record(test_picture(9, 7, true), 9, 7, 1, 0);
    IMAGE_DATAS t[4];
    CreateTilesIMAGEDATAS(&src, &t[0], &t[1], &t[2], &t[3]);
    for (auto& tile : t) {
        unsigned char* out = nullptr;
        const int32_t n = SAVETOMEM_JPEG2000(&tile, 100, &out);
        // int32_t fixes the prefix at four bytes in the machine's byte order, the same layout the
        // length has in the container.
        v.insert(v.end(), (const unsigned char*)&n, (const unsigned char*)&n + 4);
        v.insert(v.end(), out, out + n);
        free(out);
        free(tile.data);
    }
    free(src.data);
    return v;
}

TEST(LibraryMutation, ReadersSurviveDamagedFiles)
{
    struct Target
    {
        const char* name;
        int rounds;  // damaged copies in all; the tiled reader starts three threads each
        std::vector<std::vector<unsigned char>> seeds;
        // A plain function pointer, so the lambdas below cannot capture anything; what they need
        // comes through the argument.
        void (*read)(std::vector<unsigned char>&);
    };
    auto files = [](std::initializer_list<const char*> names) {
        std::vector<std::vector<unsigned char>> v;
        for (const char* n : names)
            v.push_back(read_file(fixture(n)));
        return v;
    };
    const Target targets[] = {
        {"jpeg", 600, files({"jpeg_colour.jpg", "jpeg_grey.jpg"}),
         [](std::vector<unsigned char>& d) {
             write_file("mut.jpg", d);
             IMAGE_DATAS im = sentinel_record();
             READ_JPEG("mut.jpg", &im, 0);
             check(im);
             release(im);
         }},
        {"tiff", 600, files({"tiff_rgb.tif", "tiff_rgba_lzw.tif", "tiff_grey.tif"}),
         [](std::vector<unsigned char>& d) {
             write_file("mut.tif", d);
             IMAGE_DATAS im = sentinel_record();
             READ_TIFF("mut.tif", &im, 0);
             check(im);
             release(im);
         }},
        {"gif", 400, files({"gif_anim.gif", "gif_offset.gif", "gif_interlaced.gif", "gif_corner.gif"}),
         [](std::vector<unsigned char>& d) {
             // The same bytes go through two routes: the reader of all frames in memory, and the
             // file reader that yields one record.
             checkFrames(READ_MULTIPLEGIFMEM(d.data(), d.size()));
             write_file("mut.gif", d);
             IMAGE_DATAS im = sentinel_record();
             READ_GIF("mut.gif", &im, 0);
             check(im);
             release(im);
         }},
        {"jpeg2000", 300, files({"jp2_rgb.jp2", "jp2_grey.j2k", "jp2_rgba.jp2"}),
         [](std::vector<unsigned char>& d) {
             IMAGE_DATAS im = sentinel_record();
             // Mode 7 compares pixels with the key colour, so a damaged image that still decodes
             // also passes through the alpha step. The tiled target below uses the fixed-alpha
             // form with 200 instead.
             READ_JPEG2000(d.data(), (unsigned)d.size(), &im, 7);
             check(im);
             release(im);
         }},
        {"tiled", 150, {tiledContainer()},
         [](std::vector<unsigned char>& d) {
             IMAGE_DATAS im = sentinel_record();
             READ_JPEG2000(d.data(), (unsigned)d.size(), &im, 0, 200);
             check(im);
             release(im);
         }},
    };
    // A fixed seed makes a failure repeatable. One generator serves the targets in turn, so
    // changing a round count or the order also changes the damage that later targets get.
    std::mt19937 rng(1216);
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        // The total is shared among the seeds: 600 rounds over two JPEG files give 300 each, 400
        // over four GIF files give 100.
        const int rounds = t.rounds / (int)t.seeds.size();
        for (const auto& seed : t.seeds) {
            // Catches a missing fixture, which would otherwise run its rounds on empty data and
            // pass.
            ASSERT_FALSE(seed.empty());
            for (int i = 0; i < rounds; i++) {
                std::vector<unsigned char> d = damage(seed, rng);
                t.read(d);
                // A fatal assertion inside check returns from check alone, so the loop has to ask
                // for it and stop here.
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

TEST(LibraryMutation, TextureScriptsSurviveDamage)
{
    // An undamaged script that uses many commands, so an edit can land in a size, an image number,
    // a colour or a keyword. Its output size is small at 16 x 12.
    const std::string seed = "T none.png\nFORMAT (16,12)\nMASK - 1\nIMAGE 1 BOIS\nIMAGE 2 RAIN 200 30\n"
                             "IMAGE 3 RAINX 9 4\nIMAGE 2 IMAGE 3 ADD\nIMAGE 4 RANDOM 255\nIMAGE 4 IMAGE 2 MUL\n"
                             "IMAGE 4 SMOOTH\nGRADIANT 1 DEGRADE (10,20,30) (200,100,0)\nGRADIANT 2 RANDOMIZE\n"
                             "RESULT - 0 - 2 - 1 SHADOW BEVEL\nRESULT - 3 - 4 - 2 SHADOW2 BEVEL2\nEND\n";
    std::mt19937 rng(77);
    const std::vector<unsigned char> original(seed.begin(), seed.end());
    for (int i = 0; i < 400; i++) {
        std::vector<unsigned char> d = damage(original, rng);
        write_file("mut_script.txt", d);
        CTextureGeneration gen;
        char* text = gen.loadScript("mut_script.txt");
        // The text must come back even when damage has made the script meaningless or cut it to
        // nothing. The caller owns it and frees it at the end of the round.
        ASSERT_NE(text, nullptr);
        // A damaged script may produce no picture. If there is one it has four bytes per pixel, so
        // for 16 x 12 the last byte tested is 767.
        if (gen.data) {
            ASSERT_GT(gen.X, 0);
            ASSERT_GT(gen.Y, 0);
            volatile unsigned char last = gen.data[(size_t)gen.X * gen.Y * 4 - 1];
            (void)last;
        }
        free(text);
    }
}

} // namespace
