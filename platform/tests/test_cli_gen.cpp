#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using cli_test::run;

int count(const std::string& out, const char* key)
{
    const size_t at = out.find(std::string("\n") + key + " ");
    if (at == std::string::npos) return -1;
    return std::atoi(out.c_str() + at + std::strlen(key) + 2);
}

TEST(CliGen, MetaballsWritesAClosedMesh)
{
    std::string out, err;
    ASSERT_EQ(run({"gen", "metaballs", "0.5", "0.3", "blob.rec", "ball", "0", "0", "0", "0.5", "ball", "0.8", "0", "0", "0.4",
                   "hole", "0.4", "0.6", "0", "0.1", "tube", "0", "0", "0", "0", "0", "1", "0.2", "0.1"},
                  &out, &err),
              0)
        << err;
    EXPECT_EQ(out.substr(0, 6), "cells ");
    EXPECT_GT(count("\n" + out, "vertices"), 100);
    EXPECT_GT(count(out, "faces"), 100);
    EXPECT_NE(out.find("\nopen edges 0\n"), std::string::npos) << out;
    CObject3D* o = cli_read_record("blob.rec", "test");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nFaces, count(out, "faces"));
    o->Free();
    delete o;
}

TEST(CliGen, VolumeOfBytes)
{
    const int n = 16;
    std::vector<unsigned char> d((size_t)n * n * n, 0);
    for (int z = 5; z < 10; z++)
        for (int y = 4; y < 11; y++)
            for (int x = 6; x < 9; x++) d[(size_t)x + n * (y + (size_t)n * z)] = 200;
    FILE* f = std::fopen("box.raw", "wb");
    ASSERT_TRUE(f);
    std::fwrite(d.data(), 1, d.size(), f);
    std::fclose(f);
    std::string out, err;
    ASSERT_EQ(run({"gen", "volume", "box.raw", "16", "100.3", "1", "box.rec"}, &out, &err), 0) << err;
    EXPECT_EQ(out.substr(0, 10), "cells 2744");
    EXPECT_NE(out.find("\nopen edges 0\n"), std::string::npos) << out;
    EXPECT_GT(count(out, "faces"), 50);
    // Nothing above the level: empty, nothing written.
    ASSERT_EQ(run({"gen", "volume", "box.raw", "16", "250.5", "1", "none.rec"}, &out, &err), 0);
    EXPECT_NE(out.find("faces 0\n"), std::string::npos);
    EXPECT_TRUE(cli_test::read_all("none.rec").empty());
}

TEST(CliGen, SurfaceOfAFormula)
{
    std::string out, err;
    ASSERT_EQ(run({"gen", "surface", "x*x+y*y+z*z", "9.3", "1", "ball.rec"}, &out, &err), 0) << err;
    EXPECT_EQ(out.substr(0, 11), "cells 32768");
    EXPECT_NE(out.find("\nopen edges 0\n"), std::string::npos) << out;
    EXPECT_GT(count(out, "faces"), 100);
    // A formula that does not compile: the compiler's messages.
    EXPECT_EQ(run({"gen", "surface", "x*(y+", "1", "1", "bad.rec"}, &out, &err), 1);
    EXPECT_NE(err.find("does not compile"), std::string::npos) << err;
    EXPECT_GT(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The command line's scene is empty: no object is found inside, nothing is written.
    EXPECT_EQ(run({"gen", "surface", "World(x,y,z,0)+Scene(x,y,z)", "0.5", "4", "bad.rec"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("faces 0\n"), std::string::npos) << out;
    EXPECT_TRUE(cli_test::read_all("bad.rec").empty());
}

TEST(CliGen, OutlineOfAMask)
{
    ASSERT_EQ(std::system("convert -size 64x48 xc:black -fill white -draw 'circle 32,24 32,6' mask.png 2>/dev/null"), 0);
    std::string out, err;
    ASSERT_EQ(run({"gen", "outline", "mask.png", "4", "4", "disc.rec"}, &out, &err), 0) << err;
    EXPECT_EQ(out.substr(0, 9), "vertices ");
    EXPECT_GT(count("\n" + out, "vertices"), 50);
    EXPECT_GT(count(out, "faces"), 50);
    CObject3D* o = cli_read_record("disc.rec", "test");
    ASSERT_NE(o, nullptr);
    o->Free();
    delete o;
    // A grid above the image's height, or a black mask: empty, nothing written.
    EXPECT_EQ(run({"gen", "outline", "mask.png", "49", "0", "none.rec"}, &out, &err), 0);
    EXPECT_EQ(out, "empty\n");
    ASSERT_EQ(std::system("convert -size 16x16 xc:black black.png 2>/dev/null"), 0);
    EXPECT_EQ(run({"gen", "outline", "black.png", "2", "0", "none.rec"}, &out, &err), 0);
    EXPECT_EQ(out, "empty\n");
    EXPECT_TRUE(cli_test::read_all("none.rec").empty());
    EXPECT_EQ(run({"gen", "outline", "missing.png", "2", "0", "none.rec"}, &out, &err), 1);
    EXPECT_EQ(run({"gen", "outline", "mask.png", "2", "9", "none.rec"}, &out, &err), 1);
    EXPECT_EQ(run({"gen", "outline", "mask.png", "two", "0", "none.rec"}, &out, &err), 1);
}

TEST(CliGen, BadInputAndWrongUsage)
{
    std::vector<unsigned char> d(27, 0);
    FILE* f = std::fopen("small.raw", "wb");
    ASSERT_TRUE(f);
    std::fwrite(d.data(), 1, d.size(), f);
    std::fclose(f);
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"gen", "metaballs", "x", "0.3", "o.rec", "ball", "0", "0", "0", "1"}, 1},
        {{"gen", "metaballs", "0", "0.3", "o.rec", "ball", "0", "0", "0", "1"}, 1},
        {{"gen", "metaballs", "0.5", "-1", "o.rec", "ball", "0", "0", "0", "1"}, 1},
        {{"gen", "metaballs", "0.5", "0.3", "o.rec", "ball", "0", "0", "nan", "1"}, 1},
        {{"gen", "metaballs", "0.5", "1e-5", "o.rec", "ball", "0", "0", "0", "1"}, 1},
        {{"gen", "metaballs", "0.5", "0.3", "o.rec", "cube", "0", "0", "0", "1"}, 2},
        {{"gen", "metaballs", "0.5", "0.3", "o.rec", "tube", "0", "0", "0", "1"}, 2},
        {{"gen", "volume", "small.raw", "4", "1", "1", "o.rec"}, 1},
        {{"gen", "volume", "small.raw", "2", "1", "1", "o.rec"}, 1},
        {{"gen", "volume", "missing.raw", "3", "1", "1", "o.rec"}, 1},
        {{"gen", "volume", "small.raw", "3", "1", "0", "o.rec"}, 1},
        {{"gen", "volume", "small.raw", "3", "1"}, 2},
        {{"gen", "nothing"}, 2},
    };
    for (auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(run(c.args, &out, &err), c.status) << c.args[1] << " " << c.args[2] << " " << c.args[3];
        EXPECT_FALSE(err.empty());
    }
    EXPECT_TRUE(cli_test::read_all("o.rec").empty());
}

}  // namespace

TEST(CliGen, TerrainOfAHeightImage)
{
    // Plasma hills: 150 rain stamps of 256 x 256 pixels level a smaller image.
    ASSERT_EQ(std::system("convert -size 256x256 -seed 4 plasma:grey50-grey50 -blur 0x8 -colorspace gray -depth 8 hills.png 2>/dev/null"), 0);
    std::string out, err;
    ASSERT_EQ(run({"gen", "terrain", "hills.png", "hills.rec"}, &out, &err), 0) << err;
    EXPECT_EQ(out.substr(0, 9), "vertices ");
    EXPECT_GT(count("\n" + out, "vertices"), 20);
    EXPECT_GT(count(out, "faces"), 20);
    CObject3D* o = cli_read_record("hills.rec", "test");
    ASSERT_NE(o, nullptr);
    std::set<int> textures;
    for (int f = 0; f < o->nFaces; f++) textures.insert(o->Faces[f].nT);
    EXPECT_TRUE(*textures.begin() >= 0 && *textures.rbegin() <= 2);
    o->Free();
    delete o;
    // With a colour map: one texture, the map eight times larger.
    ASSERT_EQ(run({"gen", "terrain", "hills.png", "coloured.rec", "colour.png"}, &out, &err), 0) << err;
    ASSERT_EQ(cli_test::run({"image", "info", "colour.png"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("width 2048\nheight 2048"), std::string::npos) << out;
    o = cli_read_record("coloured.rec", "test");
    ASSERT_NE(o, nullptr);
    for (int f = 0; f < o->nFaces; f++) ASSERT_EQ(o->Faces[f].nT, 0);
    o->Free();
    delete o;
    // Bad input exits 1, wrong usage 2.
    EXPECT_EQ(run({"gen", "terrain", "missing.png", "none.rec"}, &out, &err), 1);
    ASSERT_EQ(std::system("convert -size 1100x8 xc:gray big.png 2>/dev/null"), 0);
    EXPECT_EQ(run({"gen", "terrain", "big.png", "none.rec", "big_colour.png"}, &out, &err), 1);
    EXPECT_NE(err.find("at most 1024 x 1024"), std::string::npos) << err;
    EXPECT_TRUE(cli_test::read_all("none.rec").empty());
    EXPECT_EQ(run({"gen", "terrain", "hills.png"}, &out, &err), 2);
}
