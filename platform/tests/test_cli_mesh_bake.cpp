// kestomar mesh bake: a texture painted for a rebuilt sphere from its mapped source.
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

using cli_test::run;

// Builds its inputs by chaining commands, each reading the file the one before wrote, then bakes
// with and without RES. The printed figures are checked against the files themselves, and after
// that come the refusals and the help text. ImageMagick's convert and identify must be installed.
TEST(CliMeshBake, LinesFilesAndRefusals)
{
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "24", "ball.rec"}), 0);
    ASSERT_EQ(run({"mesh", "map", "ball.rec", "sphere-y", "mapped.rec"}), 0);
    ASSERT_EQ(run({"mesh", "remesh", "mapped.rec", "target.rec", "delaunay", "20"}), 0);
    ASSERT_EQ(std::system("convert logo: -resize 160x120 logo.png"), 0);
    // regex_match must cover the whole output, so an extra line or an error without exactly two
    // decimals fails.
    const std::regex lines("patches ([0-9]+)\natlas ([0-9]+) ([0-9]+)\nerror ([0-9]+\\.[0-9][0-9])\n");
    // The empty string stands for leaving RES out, not for passing an empty argument.
    for (const char* res : {"", "64"}) {
        std::vector<std::string> args = {"mesh", "bake", "target.rec", "mapped.rec", "logo.png", "out"};
        if (*res) args.push_back(res);
        std::string out, err;
        ASSERT_EQ(run(args, &out, &err), 0) << res << err;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(out, m, lines)) << out;
        EXPECT_GT(std::stoi(m[1]), 1);
        const int W = std::stoi(m[2]), H = std::stoi(m[3]);
        EXPECT_LE(W, 16384);
        EXPECT_LE(std::stod(m[4]), 64.0) << res;  // a picture, not noise
        // The atlas as another program reads it, and the mapped target.
        FILE* p = popen("identify -format '%w %h' out.png", "r");
        ASSERT_NE(p, nullptr);
        char size[64] = {};
        ASSERT_NE(std::fgets(size, sizeof size, p), nullptr);
        pclose(p);
        // The identify format has no newline, so the line read is exactly the width, a space and
        // the height.
        EXPECT_EQ(std::string(size), std::to_string(W) + " " + std::to_string(H));
        ASSERT_EQ(run({"mesh", "info", "out.rec"}, &out), 0);
        EXPECT_NE(out.find("faces "), std::string::npos);
    }
    std::FILE* f = std::fopen("bad.png", "wb");
    std::fputs("not a picture", f);
    std::fclose(f);
    // Status 1 goes with arguments of the right count but an unusable value, such as a missing
    // file or a RES of 0. Status 2 goes with one argument too few or too many.
    struct Refusal {
        std::vector<std::string> args;
        int status;
        const char* says;
    } refusals[] = {
        {{"mesh", "bake", "missing.rec", "mapped.rec", "logo.png", "x"}, 1, "missing.rec"},
        {{"mesh", "bake", "target.rec", "mapped.rec", "bad.png", "x"}, 1, "bad.png"},
        {{"mesh", "bake", "target.rec", "mapped.rec", "logo.png", "x", "0"}, 1, "RES"},
        {{"mesh", "bake", "target.rec", "mapped.rec", "logo.png"}, 2, "OUT_PREFIX"},
        {{"mesh", "bake", "target.rec", "mapped.rec", "logo.png", "x", "64", "y"}, 2, "usage"},
    };
    for (const Refusal& r : refusals) {
        std::string out, err;
        EXPECT_EQ(run(r.args, &out, &err), r.status) << r.args.size();
        EXPECT_NE(err.find(r.says), std::string::npos) << err;
        EXPECT_TRUE(out.empty()) << out;
    }
    // The refused runs all use the prefix x, so one look after the loop covers them together.
    EXPECT_EQ(std::fopen("x.rec", "rb"), nullptr);
    EXPECT_EQ(std::fopen("x.png", "rb"), nullptr);
    std::string out;
    // Help is a success: status 0, with the usage on standard output instead of the error stream.
    ASSERT_EQ(run({"mesh", "bake", "--help"}, &out), 0);
    EXPECT_NE(out.find("kestomar mesh bake TARGET REFERENCE IMAGE OUT_PREFIX [RES]"), std::string::npos) << out;
}
