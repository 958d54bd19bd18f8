// kestomar mesh seams on a cube and on a libcgal-demo scan: the group and texture lines, the
// written record and PNG, and the refusals.
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "../../mesh/tests/cgalmeshes.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using cli_test::run;

// box.rec, written first, serves the cube checks and again the refusals at the end, so the order
// of the steps matters.
TEST(CliMeshSeams, CubeAndScan)
{
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "2", "2", "2", "box.rec"}), 0);
    std::string out, err;
    ASSERT_EQ(run({"mesh", "seams", "box.rec", "0.95", "boxs.rec", "boxs.png"}, &out, &err), 0) << err;
    // Position 0 means the groups line comes first. The cube's 12 triangles fall into 6 groups,
    // two to a side.
    EXPECT_EQ(out.find("groups 6\n"), 0u) << out;
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("texture "), "texture %d %d", &w, &h), 2) << out;
    IMAGE_DATAS im = {};
    READ_PNG("boxs.png", &im, 0);
    ASSERT_NE(im.data, nullptr);
    EXPECT_EQ(im.X, w);
    EXPECT_EQ(im.Y, h);
    // Some pixels painted (the tiles of the sides), the rest of the atlas black.
    int painted = 0;
    // Pixels are four bytes wide and only the first byte of each is tested.
    for (int i = 0; i < im.X * im.Y; i++) painted += im.data[(size_t)i * 4] >= 76;
    EXPECT_GT(painted, im.X * im.Y / 8);
    // The caller owns the pixel buffer that READ_PNG allocated.
    std::free(im.data);
    ASSERT_EQ(run({"mesh", "info", "boxs.rec"}, &out), 0);
    EXPECT_NE(out.find("faces 12\n"), std::string::npos) << out;

    CObject3D* o = cgalmesh::Load("elephant");
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(cli_write_record(o, "elephant.rec", "test"));
    // The mesh is needed only until its record is on disk; the command reads it back from there.
    cgalmesh::Release(o);
    ASSERT_EQ(run({"mesh", "seams", "elephant.rec", "0.9", "es.rec", "es.png"}, &out, &err), 0) << err;
    // Skips the 7 characters of "groups " to reach the number; a scan must give more than one
    // group.
    EXPECT_GT(std::atoi(out.c_str() + 7), 1) << out;

    // A bad number or an unreadable input ends with status 1, a missing argument with 2. The one
    // check for x.rec below covers the three runs.
    EXPECT_EQ(run({"mesh", "seams", "box.rec", "steep", "x.rec", "x.png"}, &out, &err), 1);
    EXPECT_NE(err.find("'steep' is not a number"), std::string::npos) << err;
    EXPECT_EQ(run({"mesh", "seams", "missing.rec", "0.9", "x.rec", "x.png"}, &out, &err), 1);
    EXPECT_EQ(run({"mesh", "seams", "box.rec", "0.9", "x.rec"}, &out, &err), 2);
    EXPECT_EQ(std::fopen("x.rec", "rb"), nullptr);
}

TEST(CliMeshSeams, Trim)
{
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "16", "a.rec"}), 0);
    // The sphere has radius 1. This cube's corners lie at 0.5 * sqrt(3), about 0.87 from the
    // centre, hence inside it.
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "1", "1", "1", "far.rec"}), 0);
    std::string out, err;
    // A cube inside the sphere touches no face of it: every face stays.
    ASSERT_EQ(run({"mesh", "trim", "a.rec", "far.rec", "t.rec"}, &out, &err), 0) << err;
    int a = 0, b = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "faces %d -> %d", &a, &b), 2) << out;
    EXPECT_EQ(a, b);
    // A cube of side 1.6 pokes through: the sphere's crossing faces are cut.
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "1.6", "1.6", "1.6", "big.rec"}), 0);
    // Half the side is 0.8, so the cube's face centres stay inside while its corners, at about
    // 1.39, come out. t.rec from the first trim is overwritten.
    ASSERT_EQ(run({"mesh", "trim", "a.rec", "big.rec", "t.rec"}, &out, &err), 0) << err;
    ASSERT_EQ(std::sscanf(out.c_str(), "faces %d -> %d", &a, &b), 2) << out;
    // Only a change is required, since cutting crossing faces need not move the count in a known
    // direction.
    EXPECT_NE(a, b);
    ASSERT_EQ(run({"mesh", "info", "t.rec"}, &out), 0);
    // Ties the printed count to the record actually written.
    EXPECT_NE(out.find("faces " + std::to_string(b) + "\n"), std::string::npos) << out;
    EXPECT_EQ(run({"mesh", "trim", "a.rec", "missing.rec", "t.rec"}, &out, &err), 1);
    EXPECT_EQ(run({"mesh", "trim", "a.rec", "big.rec"}, &out, &err), 2);
}

// Impostors on a cube's 8 corners: 24, 16 and 4 vertices a corner, and the refusals.
TEST(CliMeshImpostors, CountsPerShapeAndRefusals)
{
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "2", "2", "2", "ibox.rec"}), 0);
    std::string out, err;
    ASSERT_EQ(run({"mesh", "info", "ibox.rec"}, &out, &err), 0) << err;
    int n = 0;
    // The vertex count is read from the record, and the expected totals below scale with it.
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("vertices "), "vertices %d", &n), 1) << out;
    const struct {
        const char* shape;
        int v, f;
    } shapes[] = {{"star", 24, 12}, {"vertical", 16, 8}, {"quad", 4, 2}};
    for (const auto& s : shapes) {
        ASSERT_EQ(run({"mesh", "impostors", "ibox.rec", s.shape, "0", "imp.rec"}, &out, &err), 0) << err;
        // With n = 8, star must print 24 * 8 = 192 vertices and 12 * 8 = 96 faces. The whole
        // output is compared, so an extra line would fail.
        EXPECT_EQ(out, "vertices " + std::to_string(s.v * n) + "\nfaces " + std::to_string(s.f * n) + "\n");
        ASSERT_EQ(run({"mesh", "info", "imp.rec"}, &out, &err), 0) << err;
        EXPECT_EQ(out.find("name IMPOSTORS\n"), 0u) << out;
    }
    struct Case {
        std::vector<std::string> args;
        // 1 for a refused value or unreadable input, 2 for an unknown shape or a missing output
        // path.
        int status;
    } refused[] = {
        {{"mesh", "impostors", "ibox.rec", "star", "3", "x.rec"}, 1},
        {{"mesh", "impostors", "nothing.rec", "star", "0", "x.rec"}, 1},
        {{"mesh", "impostors", "ibox.rec", "cone", "0", "x.rec"}, 2},
        {{"mesh", "impostors", "ibox.rec", "star", "0"}, 2},
    };
    for (const Case& c : refused) {
        // The failure message reads args[3] and args[4], so each row needs at least five words, as
        // the shortest has.
        EXPECT_EQ(run(c.args, &out, &err), c.status) << c.args[3] << " " << c.args[4];
        EXPECT_FALSE(err.empty());
    }
    EXPECT_FALSE(std::fopen("x.rec", "rb"));
}
