// `kestomar mesh artist`: the shipped "basic.mesh" over a stroke of five points 60 pixels apart
// (the counts the editor's stroke gives in the window tests, platform/xtests/test_artist_window),
// an empty stroke, and the refusals.
#include "cmake/test_paths.h"
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using cli_test::run;
using cli_test::write_text;

TEST(CliMeshArtist, BasicScriptOverAStroke)
{
    const std::string basic = std::string(KESTOMAR_SOURCE_DIR) + "/data/Scripts/basic.mesh";
    write_text("five.txt", "200 220\n260 220\n320 220\n380 220\n440 220\n");
    std::string out, err;
    ASSERT_EQ(run({"mesh", "artist", basic, "artist.obj", "five.txt"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "vertices 108\nfaces 192\n");
    ASSERT_EQ(run({"mesh", "info", "artist.obj"}, &out), 0);
    EXPECT_NE(out.find("vertices 108\nfaces 192\n"), std::string::npos);
    // No stroke: the script makes nothing, no file is written.
    std::remove("none.obj");
    ASSERT_EQ(run({"mesh", "artist", basic, "none.obj"}, &out), 0);
    EXPECT_EQ(out, "empty\n");
    EXPECT_EQ(std::fopen("none.obj", "rb"), nullptr);
    // A script that makes two objects: the last one is written.
    write_text("two.mesh", "Cube(1,1,1);\r\nSphere(1,6);\r\nSetName(\"ball\");\r\n");
    ASSERT_EQ(run({"mesh", "artist", "two.mesh", "two.obj"}, &out, &err), 0) << err;
    ASSERT_EQ(run({"mesh", "info", "two.obj"}, &out), 0);
    EXPECT_EQ(out.find("faces 12\n"), std::string::npos);
}

TEST(CliMeshArtist, Refusals)
{
    std::string out, err;
    write_text("bad.mesh", "Cube(1,1;\r\n");
    EXPECT_EQ(run({"mesh", "artist", "bad.mesh", "x.obj"}, &out, &err), 1);
    EXPECT_FALSE(err.empty());
    write_text("ok.mesh", "Cube(1,1,1);\r\n");
    const struct {
        const char* stroke;
    } bad[] = {{"1 2\n3\n"}, {"1 2 3\n"}, {"a b\n"}, {"1 99999999999\n"}};
    for (const auto& c : bad) {
        write_text("bad.txt", c.stroke);
        EXPECT_EQ(run({"mesh", "artist", "ok.mesh", "x.obj", "bad.txt"}, &out, &err), 1) << c.stroke;
        EXPECT_NE(err.find("line"), std::string::npos) << c.stroke;
    }
    EXPECT_EQ(run({"mesh", "artist", "missing.mesh", "x.obj"}, &out, &err), 1);
    EXPECT_EQ(run({"mesh", "artist", "ok.mesh"}, &out, &err), 2);
    EXPECT_EQ(run({"mesh", "artist"}, &out, &err), 2);
}

}  // namespace
