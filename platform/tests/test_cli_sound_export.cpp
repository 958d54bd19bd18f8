// `kestomar sound export` and `model convert` to tri and swf: the files read back by their
// readers (ours, python3-yaswfp for the movies, opj_decompress for the pack's frames).
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "image/image.h"
#include "image/jpeg2000.h"
#include "image/png.h"
#include "media/animexport.h"
#include "mesh/tests/cgalmeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using cli_test::read_all;
using cli_test::run;
using cli_test::shell;

namespace {

// Each byte is widened to 32 bits before its shift, so a top byte of 0x80 or more never lands in
// the sign bit of an int. Bytes 44 AC 00 00 (hex) give 44100. Nothing checks the range here: the
// caller must know that o + 4 bytes exist, which is why the tests assert a size first.
uint32_t le32(const std::vector<unsigned char>& d, size_t o) {
    return (uint32_t)d[o] | (uint32_t)d[o + 1] << 8 | (uint32_t)d[o + 2] << 16 | (uint32_t)d[o + 3] << 24;
}

// Returns what follows "key " up to the end of that line, or "" when the key is absent. In "frames
// 24\ntriangles 9\n" the key "triangles" is found at 10, the value starts at 20 and the newline is
// at 21, so the result is "9". The first match anywhere counts, not only one at the start of a
// line, so a key must not end an earlier word of the output.
std::string line(const std::string& out, const char* key) {
    const size_t at = out.find(std::string(key) + " ");
    if (at == std::string::npos) return "";
    return out.substr(at + std::strlen(key) + 1, out.find('\n', at) - at - std::strlen(key) - 1);
}


// The import is tried once, on the first call; the static keeps the answer, so later calls start
// no further Python process.
bool haveYaswfp() {
    static const bool have = [] {
        std::string out;
        return shell("/usr/bin/python3 -c 'import yaswfp' 2>/dev/null", &out) == 0;
    }();
    return have;
}

// Tags, shape ids and, per shape, the triangles (a fill change, a move and three edges closing
// on the move) as yaswfp reads them.
const char* const SWF_CHECK = R"(
import sys
from yaswfp import swfparser
p = swfparser.parsefile(sys.argv[1])
shapes = [t for t in p.tags if t.name == 'DefineShape2']
places = [t for t in p.tags if t.name == 'PlaceObject2']
ok = all(s.ShapeId == q.CharacterId for s, q in zip(shapes, places))
triangles = 0
for s in shapes:
    r = s.Shapes.ShapeRecords
    assert len(r) % 5 == 0
    for i in range(0, len(r), 5):
        fill, move, edges = r[i], r[i + 1], r[i + 2:i + 5]
        assert fill.StateNewStyles == 1 and fill.FillStyles.FillStyleCount == 1
        assert move.StateMoveTo == 1 and move.FillStyle0 == 1
        assert all(e.name == 'StraightEdgeRecord' for e in edges)
        assert sum(e.DeltaX for e in edges) == 0 and sum(e.DeltaY for e in edges) == 0
        triangles += 1
print('frames', p.header.FrameCount, 'shapes', len(shapes), 'shows',
      sum(t.name == 'ShowFrame' for t in p.tags), 'ids', int(ok), 'triangles', triangles)
)";

}  // namespace

// The record written first is the input of all three cases. Each export's printed figures are then
// held against the bytes of the file it wrote.
TEST(CliSoundExport, TriAndSwfOfASpinningSphere) {
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "12", "sphere.rec"}), 0);
    // The frame count depends on the kind as well as on the keys: four keys of spin make 24 frames
    // in a tri (six a key) but 20 in a movie (five a key). Without --spin there is one frame.
    struct Case {
        const char* kind;
        std::vector<std::string> extra;
        int frames;
    } cases[] = {{"tri", {"--spin", "4"}, 24}, {"swf", {}, 1}, {"swf", {"--spin", "4"}, 20}};  // the still tri: model convert
    for (const Case& c : cases) {
        const std::string out = std::string("sphere.") + c.kind;
        std::vector<std::string> args = {"sound", "export", c.kind, "sphere.rec", out, "160", "100"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string text, err;
        ASSERT_EQ(run(args, &text, &err), 0) << err;
        EXPECT_EQ(line(text, "frames"), std::to_string(c.frames)) << text;
        const long triangles = std::atol(line(text, "triangles").c_str());
        // The bound grows with the frames because the printed count covers the whole file: 24
        // frames need more than 480 triangles. A sequence with mostly empty frames would fall
        // below it.
        EXPECT_GT(triangles, 20L * c.frames) << text;
        const std::vector<unsigned char> d = read_all(out);
        EXPECT_EQ(line(text, "bytes"), std::to_string(d.size()));
        if (std::strcmp(c.kind, "tri") == 0) {
            ASSERT_GE(d.size(), 20u);
            EXPECT_EQ(std::memcmp(d.data(), "TRI\0HDR\0", 8), 0);
            EXPECT_EQ(le32(d, 8), (uint32_t)c.frames);
            // The size must come out exactly: a 20-byte header, 8 bytes a frame and 40 a triangle.
            // With 24 frames and 1000 triangles that is 20 + 192 + 40000 = 40212, so a wrong count
            // or a stray byte shows up.
            EXPECT_EQ(d.size(), 20u + 8u * (size_t)c.frames + 40u * (size_t)triangles);
        } else {
            // An SWF header holds the length of the whole file at offset 4, these eight header
            // bytes included.
            EXPECT_EQ(le32(d, 4), d.size());
            // Without the parser only the deeper check is dropped; the counts and the length above
            // have already been tested for this movie.
            if (!haveYaswfp()) continue;
            FILE* f = std::fopen("check_swf.py", "w");
            std::fputs(SWF_CHECK, f);
            std::fclose(f);
            std::string parsed;
            ASSERT_EQ(shell("/usr/bin/python3 check_swf.py " + out, &parsed), 0) << parsed;
            const std::string n = std::to_string(c.frames);
            // One shape and one ShowFrame are expected per frame. "ids 1" says that each shape, in
            // order, is the one its PlaceObject2 tag places, and the triangles Python counted must
            // equal those the command printed.
            EXPECT_EQ(parsed, "frames " + n + " shapes " + n + " shows " + n + " ids 1 triangles " +
                                  std::to_string(triangles) + "\n");
        }
    }
    // The skip waits until the loop is over, so the checks that need no parser have run for every
    // case before the test is marked as skipped.
    if (!haveYaswfp()) GTEST_SKIP() << "python3-yaswfp is not installed: movies not parsed";
}

namespace {

// The share of frame 0's columns of a still pack that hold a pixel brighter than the background.
double CoveredColumns(const std::string& pack) {
    std::vector<unsigned char> d = read_all(pack);
    // Nine bytes come before the first frame ("PACK" with its zero, then the frame count) and four
    // more hold that frame's length, so a shorter file has no frame to decode. The -1 returned
    // here and below fails the caller's test for a share above 0.
    if (d.size() < 13) return -1;
    IMAGE_DATAS image{};
    // The reader is given the address of the length word, not of the codestream behind it.
    READ_JPEG2000_FROM_MEM(&d[9], (unsigned)(d.size() - 9), &image, 0);
    if (!image.data) return -1;
    int covered = 0;
    for (int x = 0; x < image.X; x++) {
        bool lit = false;
        // Pixels take four bytes each and only the first is compared. In an image 64 wide, pixel
        // (3, 2) starts at byte 4 * (2 * 64 + 3) = 524. The column's scan ends at its first bright
        // pixel, so a column counts once at most.
        for (int y = 0; y < image.Y && !lit; y++) lit = image.data[4 * ((size_t)y * image.X + x)] > 64;
        covered += lit;
    }
    const double share = (double)covered / image.X;
    std::free(image.data);
    return share;
}

}  // namespace

// A pack shows what `render shot` shows whatever its size: the ball takes the same share of the
// width at 64 and at 256 pixels (at 64 the view was narrowed eightfold, the ball filling it).
TEST(CliSoundExport, PackFramesTheObjectAtAnySize) {
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "8", "frame.rec"}), 0);
    double share[2];
    const char* const widths[2] = {"64", "256"};
    for (int k = 0; k < 2; k++) {
        std::string text, err;
        // Both sizes write the same pack name, so each share has to be measured before the next
        // export replaces the file.
        ASSERT_EQ(run({"sound", "export", "pack", "frame.rec", "frame.pack", widths[k], widths[k]}, &text, &err), 0) << err;
        share[k] = CoveredColumns("frame.pack");
        ASSERT_GT(share[k], 0.0) << widths[k];
    }
    EXPECT_LT(share[0], 0.8);  // the ball whole, background beside it
    // One column of the 64-pixel frame is already 1/64, about 0.016, of the width; the tolerance
    // leaves room for about three such columns of rounding at the ball's edges.
    EXPECT_NEAR(share[0], share[1], 0.05);
}

// Walks the pack record by record: a count at offset 5, then from offset 9 a four-byte length and
// that many bytes for each frame. Two keys of spin give ten frames.
TEST(CliSoundExport, PackOfRaytracedFrames) {
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "8", "ball.rec"}), 0);
    std::string text, err;
    ASSERT_EQ(run({"sound", "export", "pack", "ball.rec", "ball.pack", "48", "32", "--spin", "2"}, &text, &err), 0) << err;
    EXPECT_EQ(line(text, "frames"), "10");
    // A pack stores rendered pixels, so its triangle count is zero even though the scene has a
    // mesh.
    EXPECT_EQ(line(text, "triangles"), "0");
    std::vector<unsigned char> d = read_all("ball.pack");
    ASSERT_GE(d.size(), 9u);
    // Five bytes are compared, so the zero that ends "PACK" is part of the signature; it also puts
    // the count at the odd offset 5.
    EXPECT_EQ(std::memcmp(d.data(), "PACK", 5), 0);
    ASSERT_EQ(le32(d, 5), 10u);
    size_t at = 9;
    for (int k = 0; k < 10; k++) {
        // The length word must lie inside the file before it is read, and the frame it announces
        // before that is decoded.
        ASSERT_LE(at + 4, d.size());
        const uint32_t n = le32(d, at);
        ASSERT_LE(at + 4 + n, d.size());
        IMAGE_DATAS image{};
        READ_JPEG2000_FROM_MEM(&d[at], (unsigned)(d.size() - at), &image, 0);
        EXPECT_EQ(image.X, 48) << k;
        EXPECT_EQ(image.Y, 32) << k;
        std::free(image.data);
        if (k == 0) {
            // The codestream of frame 0 for opj_decompress, when the machine has it.
            FILE* f = std::fopen("frame0.j2k", "wb");
            // Written from at + 4, without the length word: the outside decoder expects the bare
            // codestream, unlike the reader above.
            std::fwrite(&d[at + 4], 1, n, f);
            std::fclose(f);
        }
        at += 4 + n;
    }
    // The lengths must lead exactly to the end of the file, with nothing left over after the tenth
    // frame.
    EXPECT_EQ(at, d.size());
    std::string out;
    if (shell("command -v opj_decompress >/dev/null", &out) == 0) {
        ASSERT_EQ(shell("opj_decompress -i frame0.j2k -o frame0.png >/dev/null 2>&1", &out), 0);
        IMAGE_DATAS png{};
        READ_PNG("frame0.png", &png, 0);
        EXPECT_EQ(png.X, 48);
        EXPECT_EQ(png.Y, 32);
        std::free(png.data);
    }
}

// A turn in ten keys, exported as 50 raytraced frames: the elephant turns by the same step from
// every frame to the next, also through the last key on to the first. The last key interval ran
// 324 degrees back to 0 (frames 46 to 49 repeated frames 36, 27, 18 and 9).
TEST(CliSoundExport, ATurnGoesOnThroughItsLastKey) {
    CObject3D* o = cgalmesh::Load("elephant");
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(cli_write_record(o, "turn.rec", "test"));
    cgalmesh::Release(o);
    std::string text, err;
    ASSERT_EQ(run({"sound", "export", "pack", "turn.rec", "turn.pack", "64", "40", "--spin", "10"}, &text, &err), 0) << err;
    ASSERT_EQ(line(text, "frames"), "50");
    std::vector<unsigned char> d = read_all("turn.pack");
    std::vector<std::vector<unsigned char>> frames;
    size_t at = 9;
    for (int k = 0; k < 50; k++) {
        ASSERT_LE(at + 4, d.size());
        const uint32_t n = le32(d, at);
        IMAGE_DATAS image{};
        READ_JPEG2000_FROM_MEM(&d[at], (unsigned)(d.size() - at), &image, 0);
        // Checked before the copy below, which takes 64 * 40 * 4 = 10240 bytes from the decoder's
        // buffer whatever size the image has.
        ASSERT_EQ(image.X * image.Y, 64 * 40) << k;
        frames.emplace_back(image.data, image.data + 64 * 40 * 4);
        std::free(image.data);
        at += 4 + n;
    }
    // The mean absolute difference per byte between two frames; 0 means that they are identical.
    // The bytes are widened to int so that the subtraction can go negative.
    auto difference = [&](int a, int b) {
        double sum = 0;
        for (size_t i = 0; i < frames[(size_t)a].size(); i++) sum += std::abs((int)frames[(size_t)a][i] - (int)frames[(size_t)b][i]);
        return sum / (double)frames[(size_t)a].size();
    };
    std::vector<double> steps;
    // The modulo pairs frame 49 with frame 0, so the seam of the turn is measured like any other
    // step.
    for (int k = 0; k < 50; k++) steps.push_back(difference(k, (k + 1) % 50));
    std::vector<double> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    // With 50 steps this is the upper of the two middle values. A median is hardly moved by a few
    // outlying steps, so a jump at the seam cannot raise the limit it is tested against.
    const double median = sorted[25];
    // Rules out an object that stands still: all steps would then be 0 and the limit below would
    // hold trivially.
    EXPECT_GT(median, 0.0);
    for (int k = 0; k < 50; k++) EXPECT_LE(steps[(size_t)k], 2.5 * median) << "frame " << k << " to " << (k + 1) % 50;
    for (int k = 46; k < 50; k++) EXPECT_GT(difference(k, 36 - 9 * (k - 46)), median) << "frame " << k;
}

TEST(CliSoundExport, ModelConvertWritesAMovie) {
    MediaIoHooks();
    const std::string elephant = cgalmesh::Folder() + "/elephant.off";
    std::string text, err;
    ASSERT_EQ(run({"model", "convert", elephant, "elephant.swf"}, &text, &err), 0) << err;
    const std::vector<unsigned char> d = read_all("elephant.swf");
    ASSERT_GE(d.size(), 28u);
    // 0x46 is 'F', the first letter of an uncompressed movie's signature. Only for such a file can
    // the length field, which counts uncompressed bytes, be compared with the size on disk.
    EXPECT_EQ(d[0], 0x46);
    EXPECT_EQ(le32(d, 4), d.size());
    ASSERT_EQ(run({"model", "convert", elephant, "elephant.tri"}, &text, &err), 0) << err;
    const std::vector<unsigned char> t = read_all("elephant.tri");
    // 28 bytes are the 20-byte header plus the first frame's tag and triangle count, the last
    // field read below at offset 24.
    ASSERT_GE(t.size(), 28u);
    EXPECT_EQ(std::memcmp(t.data(), "TRI\0HDR\0", 8), 0);
    // The model framed as `sound export` frames it: its front half drawn (the new scene's camera
    // saw nothing, so the frame held no triangle and the movie no shape).
    EXPECT_EQ(le32(t, 8), 1u);  // one frame
    EXPECT_EQ(std::memcmp(t.data() + 20, "FRM\0", 4), 0);
    EXPECT_GT(le32(t, 24), 2000u) << "triangles of the frame";
    EXPECT_GT(d.size(), 20000u);
}

TEST(CliSoundExport, RefusesBadInput) {
    // The box has to be a valid record, so that the cases using it fail over their own argument
    // and not over the input.
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "1", "1", "1", "box.rec"}), 0);
    FILE* f = std::fopen("junk.rec", "wb");
    std::fputs("not a record", f);
    std::fclose(f);
    // The status tells two kinds of refusal apart: 2 when the command line itself is malformed
    // (unknown kind, no OUT, --spin without its number), 1 when it is well formed but a value, an
    // input or the output cannot be used.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"sound", "export", "gif", "box.rec", "x.gif"}, 2, "tri, swf or pack"},
        {{"sound", "export", "tri", "box.rec"}, 2, "OUT is missing"},
        {{"sound", "export", "tri", "box.rec", "x.tri", "--spin"}, 2, "--spin"},
        {{"sound", "export", "tri", "box.rec", "x.tri", "0", "100"}, 1, "W and H"},
        {{"sound", "export", "tri", "box.rec", "x.tri", "--spin", "1"}, 1, "N must be"},
        {{"sound", "export", "swf", "missing.rec", "x.swf"}, 1, "missing.rec"},
        {{"sound", "export", "swf", "junk.rec", "x.swf"}, 1, "junk.rec"},
        {{"sound", "export", "tri", "box.rec", "no/such/dir/x.tri"}, 1, "could not write"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(run(c.args, &out, &err), c.status) << c.args[2];
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    // Several refused cases name x.tri as their output; none may leave any content there.
    EXPECT_TRUE(read_all("x.tri").empty());
}

TEST(CliSoundSplit, PiecesOfARecording) {
    // 44100 Hz mono: 2000 zeros, 500 loud, 3000 zeros, 800 loud, then 2000 zeros.
    std::vector<int16_t> s(8300, 0);
    for (int i = 2000; i < 2500; i++) s[i] = 1000;
    for (int i = 5500; i < 6300; i++) s[i] = -1000;
    std::vector<unsigned char> d(44 + 2 * s.size());
    // Bytes 44 AC are the rate, 44100, and 88 58 01 the bytes per second, 88200: one channel of
    // two-byte samples. The size of the data at offset 40 is still zero here.
    const unsigned char head[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                    0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    std::memcpy(d.data(), head, 44);
    const uint32_t bytes = (uint32_t)(2 * s.size());
    // The data size goes in low byte first: 8300 samples are 16600 bytes, 0x40D8, stored as D8 40
    // 00 00.
    for (int k = 0; k < 4; k++) d[40 + k] = (unsigned char)(bytes >> (8 * k));
    std::memcpy(&d[44], s.data(), bytes);
    FILE* f = std::fopen("bursts.wav", "wb");
    std::fwrite(d.data(), 1, d.size(), f);
    std::fclose(f);
    std::string out, err;
    ASSERT_EQ(run({"sound", "split", "bursts.wav"}, &out, &err), 0) << err;
    // The loader's resampling moves the cuts by a sample or so; the last silence leaves one sample.
    EXPECT_EQ(line(out, "samples"), "8300");
    EXPECT_EQ(line(out, "rate"), "44100");
    // Two bursts and the single sample left after the last silence make three pieces.
    EXPECT_EQ(line(out, "pieces"), "3");
    int index, start, end;
    const char* p = std::strstr(out.c_str(), "piece 0 ");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(std::sscanf(p, "piece %d %d %d", &index, &start, &end), 3);
    EXPECT_NEAR(start, 2000, 2);
    EXPECT_NEAR(end, 2497, 2);
    // A higher threshold hears nothing: no piece after the first silence... but the last sample.
    ASSERT_EQ(run({"sound", "split", "bursts.wav", "2000", "1024"}, &out, &err), 0) << err;
    EXPECT_EQ(line(out, "pieces"), "1");

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"sound", "split", "missing.wav"}, 1, "missing.wav"},
        {{"sound", "split", "box.rec"}, 1, "box.rec"},
        {{"sound", "split", "bursts.wav", "x", "1"}, 1, "THRESHOLD and LENGTH"},
        {{"sound", "split", "bursts.wav", "1"}, 2, "usage"},
    };
    // Made before the loop runs, so that the box.rec case meets a file that exists but holds no
    // recording. If it were missing, the message could still name it and the case would pass for
    // the wrong reason.
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "1", "1", "1", "box.rec"}), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args, &out, &err), c.status) << c.args.back();
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}
