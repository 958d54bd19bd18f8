/*
 * Drives the movie command through cli_test::run and checks its exit status, its printed text and
 * the files it leaves. Small pictures made by ImageMagick are packed into a movie, which the info
 * and frame subcommands then read back; bad arguments and damaged files must end with status 1.
 * The last test comes from the other side: it sets the editor's globals, calls MovieCapture once
 * per rendered frame, and only then asks the command what the captured file holds.
 */
#include "cli_test_util.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/replay.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "softrender/raytrace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// ASSERT_EQ leaves only this function, so after a failed conversion the calling test still runs on
// and reports further failures.
void Pictures() {
    // The ! makes ImageMagick ignore the aspect ratio: a, b and c come out at exactly 64x48 and
    // can share a movie, while d at 32x32 is there to be refused beside them.
    const char* cmds[] = {"convert rose: -resize 64x48! a.png", "convert logo: -resize 64x48! b.png",
                          "convert wizard: -resize 64x48! c.png", "convert granite: -resize 32x32! d.png"};
    for (const char* c : cmds) ASSERT_EQ(system(c), 0) << "ImageMagick missing: run scripts/install-deps";
}

TEST(CliMovie, MakeInfoFrame) {
    Pictures();
    std::string out, err;
    ASSERT_EQ(cli_test::run({"movie", "make", "m.movie", "a.png", "b.png", "c.png"}, &out), 0);
    EXPECT_EQ(out, "frames 3\nsize 64 48\n");
    ASSERT_EQ(cli_test::run({"movie", "info", "m.movie"}, &out), 0);
    EXPECT_EQ(out, "header 3\nframes 3\nsize 64 48\n");
    struct Case {
        const char* n;
        const char* line;
    } cases[] = {{"0", "frame 0\n"}, {"4", "frame 1\n"}, {"-1", "frame 2\n"}, {"-301", "frame 2\n"}};
    // The frame number wraps round the count of three in both directions: 4 gives 4 - 3 = 1, -1
    // gives 2, and -301 gives -301 + 303 = 2.
    for (const Case& c : cases) {
        ASSERT_EQ(cli_test::run({"movie", "frame", "m.movie", c.n, "f.png"}, &out), 0) << c.n;
        EXPECT_EQ(out, c.line);
    }
    ASSERT_EQ(cli_test::run({"movie", "frame", "m.movie", "1", "big.png", "128", "96"}, &out), 0);
    ASSERT_EQ(system("identify -format '%w %h' big.png > size.txt"), 0);
    auto size = cli_test::read_all<char>("size.txt");
    EXPECT_EQ(std::string(size.begin(), size.end()), "128 96");
}

TEST(CliMovie, Errors) {
    Pictures();
    std::string out, err;
    EXPECT_EQ(cli_test::run({"movie", "make", "x.movie", "a.png", "d.png"}, &out, &err), 1);
    EXPECT_NE(err.find("Images must be the same size."), std::string::npos);
    EXPECT_TRUE(cli_test::read_all("x.movie").empty());  // nothing written
    // A good one-frame movie, so that the frame cases run on it fail for their number or size and
    // not for a missing file.
    cli_test::run({"movie", "make", "m.movie", "a.png"});
    for (const char* name : {"damaged.png", "damaged.dds"}) {
        FILE* f = std::fopen(name, "wb");
        std::fputs("not an image at all", f);
        std::fclose(f);
    }
    struct Case {
        std::vector<std::string> args;
    } cases[] = {
        {{"movie", "make", "y.movie", "missing.png"}},
        {{"movie", "make", "y.movie", "a.png", "damaged.png"}},  // the readers' substitutes were framed
        {{"movie", "make", "y.movie", "damaged.dds"}},
        {{"movie", "info", "missing.movie"}},
        {{"movie", "info", "a.png"}},  // no movie mark: its bytes were printed as the frame count
        {{"movie", "frame", "m.movie", "x", "f.png"}},
        {{"movie", "frame", "m.movie", "0", "f.png", "0", "10"}},
        {{"movie", "frame", "m.movie", "0", "f.png", "10", "99999"}},
        {{"movie", "frame", "m.movie", "0", "f.png", "16384", "16384"}},  // past the largest texture side
        {{"movie", "frame", "m.movie", "0", "f.png", "8193", "8"}},
        {{"movie", "frame", "a.png", "0", "f.png"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cli_test::run(c.args, &out, &err), 1) << c.args.back();
        EXPECT_FALSE(err.empty());
    }
    EXPECT_TRUE(cli_test::read_all("y.movie").empty());  // nothing written
    EXPECT_EQ(cli_test::run({"movie", "--help"}, &out), 0);
}

// More images than a reader counts (2,048) are refused before anything is read or written: the
// frames past the last counted one could never be played.
TEST(CliMovie, MoreFramesThanReadersTake) {
    Pictures();
    std::vector<std::string> args = {"movie", "make", "long.movie"};
    for (int i = 0; i < 2050; i++) args.push_back("a.png");
    std::string out, err;
    EXPECT_EQ(cli_test::run(args, &out, &err), 1);
    EXPECT_NE(err.find("2050 images given, a movie holds at most 2048 frames"), std::string::npos) << err;
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(cli_test::read_all("long.movie").empty());
}

}  // namespace

// A movie captured by the editor's frame (the animation playing four frames after its start)
// reads back with its count and size.
TEST_F(GLTest, CliMovieReadsTheEditorsCapture) {
    ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
    RENDERX = WIDTH;
    RENDERY = HEIGHT;
    TRI_screen_x = 80;
    TRI_screen_y = 60;
    export_as_sequence = 0;
    FILE_EXPORT_MOVIE = std::fopen("edited.movie", "wb");
    ASSERT_NE(FILE_EXPORT_MOVIE, nullptr);
    // The mark and four zero bytes go in before the first capture; info is expected to print
    // header 4 at the end, from a file that started with zeros here.
    const unsigned char header[9] = {'M', 'O', 'V', 'I', 'E', 0, 0, 0, 0};
    std::fwrite(header, 1, 9, FILE_EXPORT_MOVIE);
    SAVE_ANIM_DIRECTX_RENDERING = 1;
    // Five passes make four frames: ANIM is 1 for f = 0 to 3 and 0 at f = 4, where the last
    // MovieCapture has to end the recording and clear the flag checked below.
    for (int f = 0; f <= 4; f++) {
        ANIM = f < 4 ? 1 : 0;
        ASSERT_TRUE(Render.BEGIN());
        Render.ClearVideoAndZBuffer(0.2f * (float)f, 0.3f, 0.4f, 1);
        Render.END();
        MovieCapture();
    }
    EXPECT_EQ(SAVE_ANIM_DIRECTX_RENDERING, 0);
    std::string out;
    ASSERT_EQ(cli_test::run({"movie", "info", "edited.movie"}, &out), 0);
    EXPECT_EQ(out, "header 4\nframes 4\nsize 80 60\n");
}
