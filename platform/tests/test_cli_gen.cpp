#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "image/dispatch.h"
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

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
    // A grid of more than 2^27 samples is refused before anything runs.
    EXPECT_EQ(run({"gen", "surface", "x", "0", "0.0625", "bad.rec"}, &out, &err), 1);
    EXPECT_NE(err.find("too large"), std::string::npos) << err;
    // Nor does one whose operator lacks its operand (it ran as x*x+0 and wrote an empty mesh).
    EXPECT_EQ(run({"gen", "surface", "x*x+", "4", "0.5", "bad.rec"}, &out, &err), 1);
    EXPECT_NE(err.find("missing operand of an operator"), std::string::npos) << err;
    EXPECT_TRUE(cli_test::read_all("bad.rec").empty());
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
        // grids of more samples than the polygoniser makes (once 4 GB of them, or out of memory)
        {{"gen", "volume", "small.raw", "3", "1", "0.001", "o.rec"}, 1},
        {{"gen", "volume", "small.raw", "3", "1", "1e-30", "o.rec"}, 1},
        {{"gen", "metaballs", "1", "1", "o.rec", "ball", "0", "0", "0", "1e30"}, 1},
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

TEST(CliGen, PopulateStandsCopiesOnTheTarget)
{
    std::string out, err;
    ASSERT_EQ(run({"mesh", "primitive", "Grid", "10", "10", "8", "pop_grid.rec"}, &out, &err), 0) << err;
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "1", "1", "1", "pop_cube.rec"}, &out, &err), 0) << err;
    ASSERT_EQ(run({"gen", "populate", "pop_grid.rec", "pop_cube.rec", "pop.rec"}, &out, &err), 0) << err;
    // A grid step of 0.4 over 10 units: 25 x 25 points, the jittered ones off the grid left out.
    const int copies = count("\n" + out, "copies"), faces = count(out, "faces");
    EXPECT_GT(copies, 500);
    EXPECT_LE(copies, 625);
    CObject3D* o = cli_read_record("pop.rec", "test");
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->Name, "POPULATED");
    EXPECT_EQ(o->nFaces, faces);
    EXPECT_EQ(faces, 12 * copies);
    o->Free();
    delete o;
    // The fixed random table starts over: the same file again.
    ASSERT_EQ(run({"gen", "populate", "pop_grid.rec", "pop_cube.rec", "pop2.rec"}, &out, &err), 0) << err;
    EXPECT_EQ(cli_test::read_all("pop.rec"), cli_test::read_all("pop2.rec"));
    EXPECT_EQ(run({"gen", "populate", "missing.rec", "pop_cube.rec", "none.rec"}, &out, &err), 1);
    // A copy wider than the target: no grid point meets it, and no empty record is written (one
    // was, with the success lines "copies 0" and "faces 0").
    ASSERT_EQ(run({"mesh", "primitive", "Plane", "0.5", "pop_small.rec"}, &out, &err), 0) << err;
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "4", "4", "4", "pop_wide.rec"}, &out, &err), 0) << err;
    EXPECT_EQ(run({"gen", "populate", "pop_small.rec", "pop_wide.rec", "none.rec"}, &out, &err), 1);
    EXPECT_NE(err.find("nothing was placed"), std::string::npos) << err;
    EXPECT_TRUE(cli_test::read_all("none.rec").empty());
    EXPECT_EQ(run({"gen", "populate", "pop_grid.rec", "pop_cube.rec"}, &out, &err), 2);
}

// Four-byte pixels of a PNG file, empty when it cannot be read.
std::vector<unsigned char> pixels(const char* path, int* w, int* h)
{
    IMAGE_DATAS im{nullptr, 0, 0, 0, 0};
    std::vector<unsigned char> px;
    if (READ_IMAGE(path, &im, 0) && im.data && !im.Grey) px.assign(im.data, im.data + (size_t)im.X * im.Y * 4);
    std::free(im.data);
    *w = im.X;
    *h = im.Y;
    return px;
}

// Six different 96-pixel tiles of ImageMagick's logo laid out as a vertical cross (black elsewhere).
void logoCross(const char* out)
{
    const char* tiles[6] = {"+0+0", "+96+0", "+192+0", "+288+96", "+384+192", "+480+288"};
    const int at[6][2] = {{0, 1}, {1, 1}, {2, 1}, {1, 3}, {1, 2}, {1, 0}};
    std::string cmd = "convert -size 288x384 xc:black";
    for (int k = 0; k < 6; k++)
        cmd += std::string(" \\( logo: -crop 96x96") + tiles[k] + " +repage \\) -geometry +" + std::to_string(96 * at[k][0]) + "+" +
               std::to_string(96 * at[k][1]) + " -composite";
    ASSERT_EQ(std::system((cmd + " PNG32:" + out + " 2>/dev/null").c_str()), 0);
}

TEST(CliGen, ProbeFacesAreTheTilesOfTheCross)
{
    logoCross("probe_cross.png");
    std::string out, err;
    ASSERT_EQ(run({"gen", "probe", "probe_cross.png", "sky"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "layout vertical\nface 96\n");
    int W, H;
    const std::vector<unsigned char> cross = pixels("probe_cross.png", &W, &H);
    ASSERT_EQ(W, 288);
    // Face k is its tile, faces 3 and 4 of a vertical cross turned by 180 degrees.
    const int at[6][2] = {{0, 1}, {1, 1}, {2, 1}, {1, 3}, {1, 2}, {1, 0}};
    for (int k = 0; k < 6; k++) {
        int w, h;
        const std::vector<unsigned char> face = pixels(("sky-" + std::to_string(k) + ".png").c_str(), &w, &h);
        ASSERT_EQ(w, 96);
        ASSERT_EQ(h, 96);
        const bool turned = k == 3 || k == 4;
        int differ = 0;
        for (int y = 0; y < 96; y++)
            for (int x = 0; x < 96; x++) {
                const int fx = turned ? 95 - x : x, fy = turned ? 95 - y : y;
                const unsigned char* c = &cross[(((size_t)at[k][1] * 96 + y) * W + at[k][0] * 96 + x) * 4];
                differ += std::memcmp(c, &face[((size_t)fy * 96 + fx) * 4], 3) != 0;
            }
        EXPECT_EQ(differ, 0) << "face " << k;
    }
    CObject3D* o = cli_read_record("sky.rec", "test");
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->Name, "PROBE");
    EXPECT_EQ(o->nFaces, 12);
    o->Free();
    delete o;
    // Neither layout, wrong usage.
    ASSERT_EQ(std::system("convert -size 10x10 xc:red probe_square.png 2>/dev/null"), 0);
    EXPECT_EQ(run({"gen", "probe", "probe_square.png", "none"}, &out, &err), 1);
    EXPECT_NE(err.find("Sizes not matching for Probe Image Load"), std::string::npos) << err;
    // A missing file or one that is no image is named as such, not as a picture of the wrong sizes.
    std::FILE* f = std::fopen("probe_text.png", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture", f);
    std::fclose(f);
    for (const char* name : {"missing.png", "probe_text.png"}) {
        EXPECT_EQ(run({"gen", "probe", name, "none"}, &out, &err), 1) << name;
        EXPECT_EQ(err.find("Sizes not matching"), std::string::npos) << err;
        EXPECT_NE(err.find(name), std::string::npos) << err;
    }
    EXPECT_EQ(run({"gen", "probe", "probe_cross.png", "none", "cylinder"}, &out, &err), 2);
}

// A probe after a headless run in the same process: the run's window and its GL context are gone,
// and the probe's faces are made without uploading them through the device of that run; the run
// has left the process in the folder it found it in (its start enters the user data folder).
TEST(CliGen, ProbeAfterAMacroRunOfTheSameProcess)
{
    cli_test::write_text("probe_after.mac", "@frame 1\n");
    char before[4096], after[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    std::string out, err;
    ASSERT_EQ(run({"macro", "run", "-", "probe_after.mac"}, &out, &err), 0) << out << err;
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, before);
    logoCross("probe_after.png");
    ASSERT_EQ(run({"gen", "probe", "probe_after.png", "after"}, &out, &err), 0) << err;
    for (int k = 0; k < 6; k++) {
        int w, h;
        pixels(("after-" + std::to_string(k) + ".png").c_str(), &w, &h);
        EXPECT_EQ(w * 1000 + h, 96096) << "face " << k;
    }
}

TEST(CliGen, ProbePanoramaLooksUpFromItsTopRow)
{
    logoCross("pano_cross.png");
    std::string out, err;
    ASSERT_EQ(run({"gen", "probe", "pano_cross.png", "pano", "panorama"}, &out, &err), 0) << err;
    int W, H, cw, ch;
    const std::vector<unsigned char> pano = pixels("pano.png", &W, &H), cross = pixels("pano_cross.png", &cw, &ch);
    ASSERT_EQ(W, 2048);
    ASSERT_EQ(H, 1536);
    // Row 0 looks straight up, onto the middle of the face above (tile (1, 0)); the last row
    // straight down, onto the middle of the face below.
    const unsigned char* up = &cross[((size_t)48 * cw + 96 + 48) * 4];
    EXPECT_EQ(std::memcmp(&pano[(size_t)1024 * 4], up, 3), 0);
    for (size_t i = 0; i < pano.size(); i += 4) ASSERT_EQ(pano[i + 3], 255);
}
