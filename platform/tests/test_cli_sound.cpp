#include "cli_test_util.h"

#include <string>

namespace {

const char* const DALI = "/usr/share/games/njam/data/dali.xm";
const char* const RITAM = "/usr/share/games/njam/data/ritam.s3m";
const char* const HISCREEN = "/usr/share/games/circuslinux/data/music/hiscreen.mod";

TEST(CliSound, InfoOfModules) {
    struct Case {
        const char* path;
        const char* lines;
    } cases[] = {
        {DALI, "format XM\n"},
        {RITAM, "format S3M\n"},
        {HISCREEN, "format MOD\n"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_EQ(cli_test::run({"sound", "info", c.path}, &out), 0) << c.path;
        EXPECT_EQ(out.rfind(c.lines, 0), 0u) << out;
        for (const char* key : {"title ", "channels ", "orders ", "patterns ", "samples ", "tempo ", "speed ", "seconds "})
            EXPECT_NE(out.find(std::string("\n") + key), std::string::npos) << key << " in " << out;
    }
    std::string out;
    ASSERT_EQ(cli_test::run({"sound", "info", HISCREEN}, &out), 0);
    EXPECT_NE(out.find("channels 4\norders 1\npatterns 1\nsamples 31\ntempo 125\nspeed 6\nseconds 7.68\n"),
              std::string::npos)
        << out;
    // An S3M lists the channels its header enables (ritam.s3m: 16, of which its patterns use 4)
    // and its orders without the end marker, as other players print them.
    ASSERT_EQ(cli_test::run({"sound", "info", RITAM}, &out), 0);
    EXPECT_NE(out.find("channels 16\norders 17\n"), std::string::npos) << out;
}

TEST(CliSound, RenderGivesExactFrames) {
    std::string out;
    ASSERT_EQ(cli_test::run({"sound", "render", DALI, "dali.wav", "2"}, &out), 0);
    EXPECT_EQ(out.rfind("frames 88200\npeak ", 0), 0u) << out;
    auto wav = cli_test::read_all("dali.wav");
    ASSERT_EQ(wav.size(), 44u + 88200 * 4);
    // Our own WAV then reads back through `sound info`.
    ASSERT_EQ(cli_test::run({"sound", "info", "dali.wav"}, &out), 0);
    EXPECT_EQ(out, "format WAV\nchannels 2\nrate 44100\nseconds 2.00\n");
}

TEST(CliSound, Errors) {
    struct Case {
        std::vector<std::string> args;
    } cases[] = {
        {{"sound", "info", "no such file"}},
        {{"sound", "render", DALI, "x.wav", "0"}},
        {{"sound", "render", DALI, "x.wav", "601"}},
        {{"sound", "render", DALI, "x.wav", "2s"}},
        {{"sound", "render", "no such file", "x.wav", "1"}},
        {{"sound", "render", "dali.wav", "x.wav", "1"}},
        {{"sound"}},
    };
    cli_test::run({"sound", "render", DALI, "dali.wav", "1"});
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(cli_test::run(c.args, &out, &err), 1) << c.args.back();
        EXPECT_FALSE(err.empty());
    }
    std::string out;
    EXPECT_EQ(cli_test::run({"sound", "--help"}, &out), 0);
    EXPECT_NE(out.find("sound render"), std::string::npos);
}

// A damaged WAV header is refused with its own reason (before, a float header played as PCM, 0
// channels read as 1 and a header cut short was blamed on the depth or the rate).
TEST(CliSound, WavRefusalsNameTheReason) {
    cli_test::run({"sound", "render", DALI, "dali.wav", "1"});
    auto wav = cli_test::read_all("dali.wav");
    ASSERT_GT(wav.size(), 44u);
    auto write = [](const char* name, const std::vector<unsigned char>& b) {
        FILE* f = std::fopen(name, "wb");
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    };
    std::vector<unsigned char> flt = wav, none = wav, cut(wav.begin(), wav.begin() + 30);
    flt[20] = 3;
    none[22] = 0;
    write("float.wav", flt);
    write("none.wav", none);
    write("cut.wav", cut);
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {{"float.wav", "its format tag 0x0003 is not PCM (1)"},
                 {"none.wav", "it has 0 channels"},
                 {"cut.wav", "its header is cut short (30 of 44 bytes)"}};
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(cli_test::run({"sound", "info", c.file}, &out, &err), 1) << c.file;
        EXPECT_NE(err.find(std::string("is a WAV file this reader refuses: ") + c.reason), std::string::npos) << err;
        EXPECT_TRUE(out.empty()) << out;
    }
}

}  // namespace
