#include "cli_test_util.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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


// The output of a shell command.
std::string shellOutput(const std::string& command) {
    std::string out;
    cli_test::shell(command, &out);
    return out;
}

// The number after "KEY " in text (NAN when absent).
double value(const std::string& text, const std::string& key) {
    const size_t at = text.find(key + " ");
    return at == std::string::npos ? NAN : std::atof(text.c_str() + at + key.size() + 1);
}

// Spoken words as other programs write them: espeak-ng's 16-bit mono file, sox's 8-bit (no
// dither: its silence stays at the unsigned middle, 128) and stereo copies, and a copy with a
// LIST chunk of odd length before the samples. Every one reads as sox reads it (channels, rate,
// length), and cuts into the same pieces (8-bit silence, read as +128, lay above the threshold:
// no piece; stereo frames read as two samples put the pieces at twice their time, past the end
// of the recording; the LIST chunk read at fixed offsets gave 13 samples). Then every WAV of the
// Debian game data on the machine reads as sox reads it.
TEST(CliSound, WavLayoutsOtherProgramsWrite) {
    if (std::system("command -v espeak-ng >/dev/null 2>&1 && command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "espeak-ng or sox is not installed (scripts/install-deps)";
    ASSERT_EQ(std::system("espeak-ng -g 30 -w layout16.wav 'one two three four' 2>/dev/null"), 0);
    ASSERT_EQ(std::system("sox layout16.wav -b 8 -D layout8.wav && sox layout16.wav -c 2 layout2.wav"), 0);
    std::vector<unsigned char> list = cli_test::read_all("layout16.wav");
    ASSERT_GT(list.size(), 44u);
    const std::string text = "INFOISFT\x09\0\0\0Kestomar";  // an odd length: padded
    std::vector<unsigned char> chunk = {'L', 'I', 'S', 'T', (unsigned char)(text.size() + 1), 0, 0, 0};
    chunk.insert(chunk.end(), text.begin(), text.end());
    chunk.push_back(0);
    list.insert(list.begin() + 36, chunk.begin(), chunk.end());
    const uint32_t riff = (uint32_t)list.size() - 8;
    for (int k = 0; k < 4; k++) list[4 + (size_t)k] = (unsigned char)(riff >> (8 * k));
    FILE* f = std::fopen("layoutlist.wav", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(list.data(), 1, list.size(), f);
    std::fclose(f);

    std::string reference;
    for (const char* file : {"layout16.wav", "layout8.wav", "layout2.wav", "layoutlist.wav"}) {
        std::string info, split, err;
        ASSERT_EQ(cli_test::run({"sound", "info", file}, &info, &err), 0) << file << ": " << err;
        // sox reads the LIST copy too (the espeak file it came from says the same).
        const std::string soxFile = std::string(file) == "layoutlist.wav" ? "layout16.wav" : file;
        EXPECT_EQ(value(info, "channels"), std::atof(shellOutput("sox --i -c " + soxFile).c_str())) << file;
        EXPECT_EQ(value(info, "rate"), std::atof(shellOutput("sox --i -r " + soxFile).c_str())) << file;
        EXPECT_NEAR(value(info, "seconds"), std::atof(shellOutput("sox --i -D " + soxFile).c_str()), 0.006) << file;
        ASSERT_EQ(cli_test::run({"sound", "split", file}, &split, &err), 0) << file << ": " << err;
        // Pieces count samples at 44100 Hz; `samples` those of the file at its rate.
        const double samples = value(split, "samples") * 44100.0 / value(split, "rate");
        EXPECT_GE(value(split, "pieces"), 2) << file << "\n" << split;
        if (reference.empty()) {
            reference = split;
            continue;
        }
        EXPECT_EQ(value(split, "samples"), value(reference, "samples")) << file;
        EXPECT_EQ(value(split, "pieces"), value(reference, "pieces")) << file << "\n" << split;
        // Each piece where the 16-bit file has it (8-bit quantising moves its ends a little) and
        // within the recording.
        for (int k = 0; k < (int)value(reference, "pieces"); k++) {
            const std::string key = "piece " + std::to_string(k);
            const size_t a = split.find(key + " "), b = reference.find(key + " ");
            ASSERT_NE(a, std::string::npos) << file << " " << key;
            int s0, e0, s1, e1;
            ASSERT_EQ(std::sscanf(split.c_str() + a + key.size(), "%d %d", &s0, &e0), 2);
            ASSERT_EQ(std::sscanf(reference.c_str() + b + key.size(), "%d %d", &s1, &e1), 2);
            EXPECT_NEAR(s0, s1, 100) << file << " " << key;
            EXPECT_NEAR(e0, e1, 100) << file << " " << key;
            EXPECT_LT(e0, samples) << file << " " << key;
        }
    }

    const std::string games = shellOutput("find /usr/share/games -name '*.wav' 2>/dev/null | sort");
    int read = 0;
    for (size_t at = 0, end; at < games.size(); at = end + 1) {
        end = games.find('\n', at);
        if (end == std::string::npos) end = games.size();
        const std::string path = games.substr(at, end - at);
        if (path.empty()) continue;
        std::string info, err;
        ASSERT_EQ(cli_test::run({"sound", "info", path}, &info, &err), 0) << path << ": " << err;
        EXPECT_EQ(value(info, "channels"), std::atof(shellOutput("sox --i -c '" + path + "'").c_str())) << path;
        EXPECT_EQ(value(info, "rate"), std::atof(shellOutput("sox --i -r '" + path + "'").c_str())) << path;
        EXPECT_NEAR(value(info, "seconds"), std::atof(shellOutput("sox --i -D '" + path + "'").c_str()), 0.006) << path;
        read++;
    }
    std::printf("[ figures ] %d WAV files of the game data read as sox reads them\n", read);
}

}  // namespace
