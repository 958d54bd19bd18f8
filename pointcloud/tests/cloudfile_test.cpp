/*
 * Runs the cloud text parser on strings held in memory and the loaders on files. Good input must
 * give flat arrays of three floats per vertex, with normals in a second array of the same layout.
 * Bad input must return false, leave the positions empty and name the problem in err. The output
 * vectors are reused from one call to the next, so the comparisons also require each read to
 * replace what the last one left.
 */
#include "pointcloud/cloudfile.h"

#include "cloud_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool readText(const std::string& text, bool off, std::vector<float>& p, std::vector<float>& n, std::string& err)
{
    return ReadCloudText(text.data(), text.size(), off, p, n, err);
}

}  // namespace

TEST(CloudFile, ReadsXyzAndOff)
{
    std::vector<float> p, n;
    std::string err;
    // The comment and the blank line yield no point, and the spaces and carriage return around a
    // row are skipped, so two rows give six floats.
    ASSERT_TRUE(readText("# cloud\n1 2 3\n\n  4 5.5 -6e-1  \r\n", false, p, n, err)) << err;
    EXPECT_EQ(p, (std::vector<float>{1, 2, 3, 4, 5.5f, -0.6f}));
    EXPECT_TRUE(n.empty());
    ASSERT_TRUE(readText("0 0 0 0 0 1\n1 1 1 0 1 0\n", false, p, n, err)) << err;
    EXPECT_EQ(n, (std::vector<float>{0, 0, 1, 0, 1, 0}));
    // The face row 3 0 1 2 adds nothing to the positions: 3 vertices * 3 = 9 floats.
    ASSERT_TRUE(readText("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", true, p, n, err)) << err;
    EXPECT_EQ(p.size(), 9u);
    ASSERT_TRUE(readText("OFF 2 0 0\n1 2 3\n4 5 6\n", true, p, n, err)) << err;
    EXPECT_EQ(p[5], 6.0f);

    // The real clouds of libcgal-demo, in both formats.
    std::vector<float> xyz, off, normals, none;
    ASSERT_TRUE(LoadCgalCloud("kitten.xyz", xyz, normals));
    ASSERT_TRUE(LoadCgalCloud("kitten.off", off, none));
    EXPECT_EQ(xyz.size(), 5210u * 3);
    EXPECT_EQ(normals.size(), 5210u * 3);
    // Must stop the test on a mismatch, because the loop below indexes off by the size of xyz.
    ASSERT_EQ(off.size(), xyz.size());
    for (size_t i = 0; i < xyz.size(); i++) EXPECT_NEAR(off[i], xyz[i], 1e-5f);

    // OFF with colours (COFF) and normals, comments after the values: the positions.
    ASSERT_TRUE(readText("COFF\n2 0 0\n1 2 3 255 0 0 255 # red\n4 5 6 0 0 255 255\n", true, p, n, err)) << err;
    EXPECT_EQ(p, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(readText("CNOFF 1 0 0\n1 2 3 0 0 1 0.5 0.5 0.5\n", true, p, n, err)) << err;
    EXPECT_EQ(p, (std::vector<float>{1, 2, 3}));
    // The coloured meshes of libcgal-demo.
    struct Mesh {
        const char* name;
        size_t vertices;
    } meshes[] = {{"meshes/cactus.off", 620}, {"meshes/dino.off", 3916}, {"meshes/plane.off", 841},
                  {"meshes/mesh_with_colors.off", 8}};
    for (const Mesh& m : meshes) {
        std::vector<float> q, qn;
        ASSERT_TRUE(LoadCgalCloud(m.name, q, qn)) << m.name;
        EXPECT_EQ(q.size(), 3 * m.vertices) << m.name;
    }
}

TEST(CloudFile, RefusesBadInput)
{
    // message is a fragment searched for in err, not the whole text. 1e300 is a valid decimal but
    // exceeds the float range (about 3.4e38), so it is refused like inf.
    struct Case {
        const char* text;
        bool off;
        const char* message;
    } cases[] = {
        {"1 2\n", false, "line 1: expected x y z"},
        {"1 2 3 4\n", false, "found 4 values"},
        {"1 2 3\n1 2 3 4 5 6\n", false, "line 2: expected 3 values"},
        {"1 2 x\n", false, "'x' is not a finite number"},
        {"1 2 nan\n", false, "not a finite number"},
        {"1 2 inf\n", false, "not a finite number"},
        {"1 2 1e300\n", false, "not a finite number"},
        {"1 2 3abc\n", false, "not a finite number"},
        {"", true, "expected OFF"},
        {"PLY\n", true, "expected OFF"},
        {"OFF\n", true, "missing vertex"},
        {"OFF\n-3 0 0\n", true, "bad vertex count"},
        {"OFF\n99999999999 0 0\n0 0 0\n", true, "more than the file can hold"},
        {"OFF\n3 0 0\n0 0 0\n1 1 1\n", true, "file ends after 2 of 3"},
        {"OFF\n2 0 0\n0 0\n1 1 1\n", true, "a vertex needs x y z"},
        {"OFF\n1 0 0\n0 0 zz\n", true, "'zz'"},
    };
    for (const Case& c : cases) {
        // Starts with one value so that the final check proves a failed read clears p.
        std::vector<float> p = {1}, n;
        std::string err;
        EXPECT_FALSE(readText(c.text, c.off, p, n, err)) << c.text;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.text << " -> " << err;
        EXPECT_TRUE(p.empty());
    }
    std::vector<float> p, n;
    std::string err;
    EXPECT_FALSE(ReadCloudFile("missing.xyz", p, n, err));
    EXPECT_NE(err.find("cannot open"), std::string::npos);
    EXPECT_FALSE(ReadCloudFile("cloud.ply", p, n, err));
    EXPECT_NE(err.find("unknown cloud format"), std::string::npos);
}
