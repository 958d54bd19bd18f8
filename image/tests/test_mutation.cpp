// Bounded random-mutation runs over every reader: damaged copies of the fixtures must give the
// reader's failure result or an image, never a read or write outside a buffer (run under ASan).
#include "image/bmp.h"
#include "image/dds.h"
#include "image/lbm.h"
#include "image/pcx.h"
#include "image/png.h"
#include "image/tga.h"
#include "image/tests/image_test_util.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Takes the data by value, so the original survives for the next round, and applies one to four
// edits in sequence. With the same generator state the result is the same.
std::vector<unsigned char> mutate(std::vector<unsigned char> d, std::mt19937& rng)
{
    const int edits = 1 + (int)(rng() % 4);
    // A cut at position 0 leaves nothing to edit; without the empty test the next position would
    // be a remainder by zero.
    for (int e = 0; e < edits && !d.empty(); e++) {
        const size_t at = rng() % d.size();
        switch (rng() % 7) {
        case 0: d[at] ^= (unsigned char)(1u << (rng() % 8)); break;
        case 1: d[at] = 0xFF; break;
        case 2: d[at] = 0; break;
        case 3: d[at] = (unsigned char)rng(); break;
        case 4: d.resize(at); break;                                       // cut
        case 5: d.insert(d.begin() + (long)at, d.begin(), d.begin() + (long)std::min<size_t>(at, 64)); break;
        default:                                                           // a header-sized number
            // Read with the low byte first, this is a number of at least 0x7F0000, or 8,323,072,
            // as long as the fourth byte is not negative in sign. That byte stays as it was,
            // though the test asks for room for all four.
            if (at + 4 <= d.size()) { d[at] = (unsigned char)rng(); d[at + 1] = (unsigned char)rng(); d[at + 2] = 0x7F; }
        }
    }
    return d;
}

// The record after a read: untouched, emptied (TGA), or an image whose size matches its flags.
void check_record(const IMAGE_DATAS& im, const unsigned char* keep)
{
    // The address of the caller's own byte marks an untouched record, so no reserved size or flag
    // value is needed to recognise one.
    if (im.data == keep || (!im.data && im.X == 0 && im.Y == 0)) return;
    ASSERT_NE(im.data, nullptr);
    ASSERT_GT(im.X, 0);
    ASSERT_GT(im.Y, 0);
    // touch the last byte: ASan reports a buffer smaller than the record says
    volatile unsigned char last = im.data[(size_t)im.X * im.Y * (im.Grey ? 1 : 4) - 1];
    (void)last;
}

// Damaged PNG data behind valid CRCs: the chunk walk lets it through to the decoders.
std::vector<unsigned char> with_crcs(std::vector<unsigned char> d)
{
    // Starts behind the 8-byte PNG signature. A chunk takes 12 bytes besides its data: length,
    // type and CRC. With a 13-byte first chunk the CRC lies at 29 to 32 and the next chunk starts
    // at 33.
    for (size_t off = 8; off + 12 <= d.size();) {
        const size_t n = B00((const char*)d.data() + off);
        // The loop condition guarantees off + 12 <= d.size(), so the subtraction cannot wrap, and
        // a huge damaged length is caught without being added to an offset. The chunks before it
        // keep their new CRCs and the rest stays as it is.
        if (n > d.size() - off - 12) break;
        // The CRC covers the type and the data but not the length, and it is stored with the high
        // byte first.
        const unsigned long c = crc((const char*)d.data() + off + 4, d.data() + off + 8, (int)n);
        for (int k = 0; k < 4; k++) d[off + 8 + n + k] = (unsigned char)(c >> (24 - 8 * k));
        off += 12 + n;
    }
    return d;
}

// The readers have different signatures, so each target wraps its own in a lambda without
// captures, which converts to this one pointer type.
struct Target { const char* name; std::vector<const char*> seeds; void (*read)(const std::vector<unsigned char>&, IMAGE_DATAS*); };


TEST(Mutation, EveryReaderSurvivesDamagedFiles)
{
    const Target targets[] = {
        {"tga", {"tga_t1_top.tga", "tga_t9_bottom.tga", "tga_t10_32_bottom.tga", "tga_t3_top.tga", "tga_long_runs.tga",
                 "tga_cmap16.tga", "tga_idx16.tga", "nb_t11.tga", "tga_im_16.tga", "tga_grey16.tga", "tga_rtl.tga",
                 "tga_im_pal_rle.tga"},
         [](const std::vector<unsigned char>& d, IMAGE_DATAS* im) { READ_TGA_FROM_MEM((const char*)d.data(), (int)d.size(), im, 0); }},
        {"png", {"png_chunks_rgba.png", "png_chunks_pal.png", "png_rgb.png", "png_greyalpha.png", "png_grey.png"},
         [](const std::vector<unsigned char>& d, IMAGE_DATAS* im) { _READ_PNG_FROM_MEM((const char*)d.data(), (int)d.size(), im, 0, 255); }},
        {"pngcrc", {"png_chunks_rgba.png", "png_grey2.png", "png_rgba16.png", "png_interlaced_rgba.png", "png_nb_rgb16_trns.png",
                    "png_nb_pal1.png", "png_nb_pal_interlaced.png", "png_interlaced_grey2.png"},
         [](const std::vector<unsigned char>& d, IMAGE_DATAS* im) {
             // The repaired copy has to live until the reader returns, since the reader gets a
             // pointer into it. Without new CRCs, damage inside a chunk could be turned away
             // before the decoder sees it.
             const auto f = with_crcs(d);
             _READ_PNG_FROM_MEM((const char*)f.data(), (int)f.size(), im, 88, 255);
         }},
        {"pngfile", {"png_chunks_rgb.png", "png_pal.png"},
         [](const std::vector<unsigned char>& d, IMAGE_DATAS* im) { write_file("mut.png", d); READ_PNG("mut.png", im, 1); }},
        {"dds", {"dds_dxt1.dds", "dds_dxt3.dds", "dds_dxt5.dds", "dds_none.dds"},
         [](const std::vector<unsigned char>& d, IMAGE_DATAS* im) { write_file("mut.dds", d); READ_DDS("mut.dds", im, 0); }},
        {"bmp", {"bmp_8_bottom.bmp", "bmp_24_top.bmp", "bmp_32_bottom.bmp", "bmp2_8.bmp", "bmp2_1.bmp", "bmp5_8_rle.bmp",
                 "bmp5_16_1555.bmp", "bmp3_4_rle.bmp", "bmp4_32_fields.bmp", "bmp3_16_fields.bmp"},
         [](const std::vector<unsigned char>& d, IMAGE_DATAS* im) { write_file("mut.bmp", d); READ_BMP("mut.bmp", im, 0); }},
        {"lbm", {"lbm_pal.lbm"},
         [](const std::vector<unsigned char>& d, IMAGE_DATAS* im) { write_file("mut.lbm", d); READ_LBM("mut.lbm", im, 0); }},
        {"pcx", {"pcx_pal.pcx"},
         [](const std::vector<unsigned char>& d, IMAGE_DATAS* im) { write_file("mut.pcx", d); READ_PCX("mut.pcx", im, 0); }},
    };
    // Fixed, so a failing round can be reproduced. The targets draw from it one after another, and
    // adding a seed file shifts the damage for what follows.
    std::mt19937 rng(20261216);
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);

        // Gives each format about the same effort however many seeds it has: 12 TGA files get 125
        // rounds each, the single PCX file gets 1500. Eight seeds give 187 each, 1496 in total,
        // because the division drops the remainder.
        const int rounds = 1500 / (int)t.seeds.size();
        for (const char* seed : t.seeds) {
            const auto original = read_file(fixture(seed));
            ASSERT_FALSE(original.empty()) << seed;
            for (int i = 0; i < rounds; i++) {
                const auto damaged = mutate(original, rng);
                // A stack byte serves as the record's starting pointer. It must not reach free,
                // hence the comparison after the check; a pointer that differs is a buffer from
                // the reader, or null.
                unsigned char keep = 0;
                IMAGE_DATAS im{&keep, 0, 0, 0, 0};
                t.read(damaged, &im);
                check_record(im, &keep);
                if (im.data != &keep) free(im.data);
            }
        }
    }
}

}  // namespace
