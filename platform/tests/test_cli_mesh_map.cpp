/*
 * Makes a box and a ball with the primitive command, then runs the map and atlas commands on them
 * and checks exit status, printed report and readability of the result. Both shapes must be
 * written first, because the later steps read them by name. Output names are reused between runs,
 * so each result is checked before the next run replaces it.
 */
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using cli_test::run;

TEST(CliMeshMap, ModesAndAtlas)
{
    std::string out, err;
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "2", "1", "3", "cube.obj"}, &out, &err), 0) << err;
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "2", "8", "ball.obj"}, &out, &err), 0) << err;
    // Modes that fill the unit square.
    for (const char* mode : {"pack", "parts", "sphere-x", "organic-z", "cylinder", "groups"}) {
        ASSERT_EQ(run({"mesh", "map", "ball.obj", mode, "mapped.obj"}, &out, &err), 0) << mode << err;
        EXPECT_EQ(out.substr(0, 9), "vertices ") << mode;
        // The newline at each end makes these whole lines, so a range such as 0 to 1.5 does not
        // match.
        EXPECT_NE(out.find("\nu 0 1\nv 0 1\n"), std::string::npos) << mode << out;
        ASSERT_EQ(run({"mesh", "info", "mapped.obj"}, &out), 0);
    }
    ASSERT_EQ(run({"mesh", "map", "cube.obj", "world", "w.obj"}, &out, &err), 0) << err;
    EXPECT_EQ(out.substr(0, 15), "vertices 8 -> 8");
    // The same command twice gives the same file.
    ASSERT_EQ(run({"mesh", "map", "ball.obj", "relax", "r1.obj"}, &out), 0);
    // The next run puts its own text in out, so the first report is copied before it.
    std::string first = out;
    ASSERT_EQ(run({"mesh", "map", "ball.obj", "relax", "r2.obj"}, &out), 0);
    EXPECT_EQ(out, first);

    ASSERT_EQ(run({"mesh", "atlas", "cube.obj", "atlas.obj", "atlas.png"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "patches 6\nimage 4096 4096\n");
    ASSERT_EQ(run({"mesh", "atlas", "ball.obj", "atlas.obj", "atlas6.png", "six"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("image 3072 2048\n"), std::string::npos);

    // Unknown modes and bad files: a message and status 1.
    EXPECT_EQ(run({"mesh", "map", "ball.obj", "square", "x.obj"}, &out, &err), 1);
    EXPECT_NE(err.find("unknown mode"), std::string::npos);
    EXPECT_EQ(run({"mesh", "map", "missing.obj", "relax", "x.obj"}, &out, &err), 1);
    EXPECT_NE(err.find("cannot open"), std::string::npos);
    EXPECT_EQ(run({"mesh", "atlas", "cube.obj", "a.obj", "a.png", "seven"}, &out, &err), 1);
    // A file that opens but holds no record takes a different refusal from a missing file, hence
    // the different message below.
    FILE* f = std::fopen("bad.obj", "wb");
    std::fputs("not a record", f);
    std::fclose(f);
    EXPECT_EQ(run({"mesh", "atlas", "bad.obj", "a.obj", "a.png"}, &out, &err), 1);
    EXPECT_NE(err.find("object record"), std::string::npos);
}

}  // namespace
