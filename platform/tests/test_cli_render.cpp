// `kestomar render shot`: a sphere drawn vertex-lit, read back and written as PNG.
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "image/image.h"
#include "image/png.h"
#include "platform/tests/viewrays.h"
#include "scene/tests/levels.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using cli_test::run;

namespace {

// The RGBA image of a PNG written by the tests; empty when it cannot be read.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    explicit Picture(const char* file) {
        IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
        READ_PNG(file, &image, 0);
        if (!image.data) return;
        w = image.X;
        h = image.Y;
        rgba.assign(image.data, image.data + 4 * w * h);
        std::free(image.data);
    }
    int red(int x, int y) const { return rgba[(size_t)(4 * (y * w + x))]; }
    // Whether pixel (x, y) is of the clear colour (0.25, 0.25, 0.3) the command draws over.
    bool clear(int x, int y) const {
        const unsigned char* p = &rgba[(size_t)(4 * (y * w + x))];
        return std::abs(p[0] - 64) <= 1 && std::abs(p[1] - 64) <= 1 && std::abs(p[2] - 77) <= 1;
    }
};

// Intersection over union of two pixel sets.
double IoU(const std::vector<bool>& a, const std::vector<bool>& b) {
    long both = 0, either = 0;
    for (size_t i = 0; i < a.size(); i++) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either ? (double)both / (double)either : 1.0;
}

}  // namespace

TEST(CliRender, ShotOfASphere) {
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "12", "sphere.rec"}), 0);
    std::string out, err;
    ASSERT_EQ(run({"render", "shot", "sphere.rec", "sphere.png"}, &out, &err), 0) << err;
    std::string info;
    ASSERT_EQ(run({"mesh", "info", "sphere.rec"}, &info), 0);
    size_t f = info.find("faces ");
    int faces = std::atoi(info.c_str() + f + 6);
    EXPECT_EQ(out.rfind("size 512 512\ntriangles " + std::to_string(faces) + "\neffect TNL\nvisible ", 0), 0u) << out;
    // A unit sphere at 2.5 radii with the focal length 0.4 x 512: a disc of about 83 pixels radius.
    long visible = std::atol(out.c_str() + out.find("visible ") + 8);
    EXPECT_NEAR((double)visible, 3.14159 * 83 * 83, 0.1 * 3.14159 * 83 * 83) << out;

    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    READ_PNG("sphere.png", &image, 0);
    ASSERT_EQ(image.X, 512);
    ASSERT_EQ(image.Y, 512);
    const unsigned char* corner = image.data;
    EXPECT_EQ(corner[0], 64);  // the clear colour (0.25, 0.25, 0.3)
    EXPECT_NEAR(corner[2], 77, 1);
    const unsigned char* middle = image.data + (256 * 512 + 256) * 4;
    EXPECT_GT(middle[0], 200);  // lit head on by the light at the camera
    EXPECT_EQ(middle[0], middle[1]);
    std::free(image.data);
}

// A grid in the xz plane is seen edge on from the default side (nothing covered, which visible
// tells) and whole from above it.
TEST(CliRender, ShotFromASideOfTheMesh) {
    ASSERT_EQ(run({"mesh", "primitive", "Grid", "2", "2", "20", "grid.rec"}), 0);
    struct Case {
        std::vector<std::string> extra;
        long lo, hi;
    } cases[] = {{{}, 0, 0}, {{"--from", "-z"}, 0, 0}, {{"--from", "x"}, 0, 0}, {{"--from", "y"}, 13000, 14000}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render", "shot", "grid.rec", "grid.png"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string out, err;
        ASSERT_EQ(run(args, &out, &err), 0) << err;
        EXPECT_NE(out.find("triangles 800\n"), std::string::npos) << out;
        long visible = std::atol(out.c_str() + out.find("visible ") + 8);
        EXPECT_GE(visible, c.lo) << out;
        EXPECT_LE(visible, c.hi) << out;
    }
    std::string err;
    EXPECT_EQ(run({"render", "shot", "grid.rec", "grid.png", "--from", "w"}, nullptr, &err), 2);
    EXPECT_NE(err.find("expected --from x, -x, y, -y, z or -z"), std::string::npos) << err;
}

// A picture written where a folder of that name stands: the writer refuses it and the command
// says so with status 1, leaving the folder (the shots printed their success lines, having only
// checked that the name opened; the movie frame removed an empty folder first).
TEST(CliRender, PicturesOntoAFolderFail) {
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "8", "folder_ball.rec"}), 0);
    ASSERT_EQ(run({"movie", "make", "folder.movie", std::string(KESTOMAR_SOURCE_DIR) + "/image/tests/data/png_rgb.png"}), 0);
    const struct {
        std::vector<std::string> args;
    } cases[] = {
        {{"render", "shot", "folder_ball.rec", "folder_out.png"}},
        {{"fx", "shot", "fire", "10", "1", "1", "folder_out.png"}},
        {{"movie", "frame", "folder.movie", "0", "folder_out.png"}},
        {{"mesh", "atlas", "folder_ball.rec", "folder_atlas.rec", "folder_out.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        ASSERT_EQ(mkdir("folder_out.png", 0755), 0);
        std::string out, err;
        EXPECT_EQ(run(c.args, &out, &err), 1);
        EXPECT_NE(err.find("cannot write 'folder_out.png'"), std::string::npos) << err;
        struct stat st;
        EXPECT_TRUE(stat("folder_out.png", &st) == 0 && S_ISDIR(st.st_mode));
        rmdir("folder_out.png");
    }
}

TEST(CliRender, BadInputFails) {
    std::string err;
    EXPECT_EQ(run({"render", "shot", "missing.rec", "x.png"}, nullptr, &err), 1);
    EXPECT_NE(err.find("kestomar render: cannot open 'missing.rec'"), std::string::npos) << err;
    FILE* f = std::fopen("junk.rec", "wb");
    std::fputs("not an object record", f);
    std::fclose(f);
    EXPECT_EQ(run({"render", "shot", "junk.rec", "x.png"}, nullptr, &err), 1);
    EXPECT_NE(err.find("not a complete, well-formed object record"), std::string::npos) << err;
    EXPECT_EQ(run({"render", "shot", "junk.rec"}, nullptr, &err), 2);
    std::string out;
    EXPECT_EQ(run({"render", "--help"}, &out), 0);
    EXPECT_NE(out.find("kestomar render shot MESHFILE OUT.png"), std::string::npos);
}

// A record with one coordinate that is not a finite number (a vertex at +inf, a placement at NaN)
// is refused by every render command before it builds anything: the visibility build took its
// sample count from the infinite extent and ran for minutes.
TEST(CliRender, NonFiniteCoordinatesAreRefused) {
    using namespace levels;
    CObject3D* ball = Solid(vmake(-1, -1, -1), vmake(1, 1, 1));
    ball->Vertices[3].Stok.z = INFINITY;
    ASSERT_TRUE(cli_test::write_raw_record(ball, "inf_z.rec"));
    ball->Vertices[3].Stok.z = 1;
    ball->Coo.y = NAN;
    ASSERT_TRUE(cli_test::write_raw_record(ball, "nan_at.rec"));
    ball->Coo.y = 0;
    ASSERT_TRUE(cli_write_record(ball, "finite.rec", "test"));
    ball->Free();
    delete ball;
    for (const char* bad : {"inf_z.rec", "nan_at.rec"}) {
        SCOPED_TRACE(bad);
        const std::string room = std::string("room=") + bad, added = std::string("added=") + bad + "@0,0,0";
        const char* says = bad[0] == 'i' ? "vertex 3 has a coordinate that is not a finite number"
                                         : "its placement has a coordinate that is not a finite number";
        cli_test::expect_refusals({
            {{"render", "shot", bad, "nf.png"}, 1, says},
            {{"render", "soft", bad, "nf.png"}, 1, says},
            {{"render", "ray", bad, "nf.png", "flat", "1"}, 1, says},
            {{"render", "pvs", "nf", room}, 1, says},
            {{"render", "lightmaps", "nfdir", room}, 1, says},
            {{"render", "scene", "nf.png", room, "--size", "16,16"}, 1, says},
            {{"render", "scene", "nf.png", "plain=finite.rec", added, "--size", "16,16"}, 1, says},
        });
    }
    EXPECT_TRUE(cli_test::read_all("nf.png").empty());
    EXPECT_TRUE(cli_test::read_all("nf.pvs").empty());
}

// `kestomar render pvs`: two rooms joined by an opening, an added object, a light and the sun.
TEST(CliRender, PvsOfTwoRooms) {
    using namespace levels;
    CObject3D* a = Room(vmake(0, 0, 0), vmake(10, 10, 10), {{0, 1, 2, 8, 2, 8}});
    CObject3D* b = Room(vmake(10, 0, 0), vmake(20, 10, 10), {{0, -1, 2, 8, 2, 8}});
    CObject3D* c = Solid(vmake(-1, -1, -1), vmake(1, 1, 1));
    // Records hold world positions: placed at the origin.
    for (CObject3D* o : {a, b}) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vadd(o->Vertices[i].Stok, o->Coo);
        o->Coo = vmake(0, 0, 0);
    }
    ASSERT_TRUE(cli_write_record(a, "a.rec", "test"));
    ASSERT_TRUE(cli_write_record(b, "b.rec", "test"));
    ASSERT_TRUE(cli_write_record(c, "c.rec", "test"));
    for (CObject3D* o : {a, b, c}) {
        o->Free();
        delete o;
    }
    std::string out, err;
    ASSERT_EQ(run({"render", "pvs", "scene.zor", "room=a.rec", "room=b.rec", "added=c.rec@5,5,5", "--light", "5,5,5,12",
                   "--sun", "0,1,0.2"},
                  &out, &err),
              0)
        << err;
    EXPECT_EQ(out, "world 2 links 2\npvs 2 visible 4\ngrid 6 2 3\nwrote scene.pvs\nwrote scene.shd\n");
    EXPECT_EQ(cli_test::read_all("scene.pvs").size(), 8u);
    EXPECT_EQ(cli_test::read_all("scene.shd").size(), 36u + 36u);

    cli_test::expect_refusals({
        {{"render", "pvs", "s", "added=c.rec@1,2,3"}, 1, "no world object"},
        {{"render", "pvs", "s", "room=missing.rec"}, 1, "cannot open 'missing.rec'"},
        {{"render", "pvs", "s", "room=a.rec", "--light", "1,2,x,4"}, 1, "bad light"},
        {{"render", "pvs", "s", "room=a.rec", "--light", "1,2,3,0"}, 1, "bad light"},
        {{"render", "pvs", "s", "room=a.rec", "--light", "1,2,3"}, 1, "bad light"},
        {{"render", "pvs", "s", "room=a.rec", "--sun", "0,0,0"}, 1, "bad sun direction"},
        {{"render", "pvs", "s", "room=a.rec", "added=c.rec@1,2"}, 1, "bad place"},
        {{"render", "pvs", "s", "room=a.rec", "added=c.rec"}, 2, "gives no place"},
        {{"render", "pvs", "s", "hall=a.rec"}, 2, "is no OBJECT"},
        {{"render", "pvs", "s", "room=a.rec", "--light"}, 2, "needs its numbers"},
        {{"render", "pvs", "s"}, 2, ""},
    });
}

// `kestomar render lightmaps`: a room with a box on its floor and one light, baked serially and on
// workers into the same PNG files; refusals of bad sizes, thread counts and usage.
TEST(CliRender, LightmapsOfARoomWithABox) {
    using namespace levels;
    CObject3D* a = Room(vmake(0, 0, 0), vmake(20, 10, 20));
    CObject3D* b = Solid(vmake(8, 6, 8), vmake(12, 10, 12));
    for (CObject3D* o : {a, b}) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vadd(o->Vertices[i].Stok, o->Coo);
        o->Coo = vmake(0, 0, 0);
    }
    ASSERT_TRUE(cli_write_record(a, "lmroom.rec", "test"));
    ASSERT_TRUE(cli_write_record(b, "lmbox.rec", "test"));
    for (CObject3D* o : {a, b}) {
        o->Free();
        delete o;
    }
    std::string out, err;
    std::vector<decltype(cli_test::read_all(""))> serial;
    for (const char* threads : {"0", "3"}) {
        const std::string dir = std::string("lm") + threads;
        ASSERT_EQ(run({"render", "lightmaps", dir, "room=lmroom.rec", "plain=lmbox.rec", "--light", "10.5,2,9.5,30",
                       "--threads", threads, "--size", "8"},
                      &out, &err),
                  0)
            << err;
        EXPECT_EQ(out, std::string("world 2 charts 12 lightmaps 104\nthreads ") + threads + "\npages 96\n");
        std::vector<decltype(cli_test::read_all(""))> files;
        for (int n = 8; n < 104; n++) {
            char name[64];
            std::snprintf(name, sizeof name, "%s/lm%04d.png", dir.c_str(), n);
            files.push_back(cli_test::read_all(name));
            ASSERT_GT(files.back().size(), 8u) << name;
        }
        if (serial.empty()) serial = files;
        else EXPECT_TRUE(files == serial) << threads << " workers";
    }
    // The floor's lightmap with the light's slot: an 8 x 8 page, lit and shadowed texels.
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    READ_PNG("lm0/lm0008.png", &image, 0);
    EXPECT_EQ(image.X, 8);
    EXPECT_EQ(image.Y, 8);
    std::free(image.data);

    cli_test::expect_refusals({
        {{"render", "lightmaps", "lmx", "room=lmroom.rec", "--size", "1"}, 1, "bad --size"},
        {{"render", "lightmaps", "lmx", "room=lmroom.rec", "--size", "257"}, 1, "bad --size"},
        {{"render", "lightmaps", "lmx", "room=lmroom.rec", "--threads", "-1"}, 1, "bad --threads"},
        {{"render", "lightmaps", "lmx", "room=lmroom.rec", "--threads", "2x"}, 1, "bad --threads"},
        {{"render", "lightmaps", "lmx", "room=missing.rec"}, 1, "cannot open 'missing.rec'"},
        {{"render", "lightmaps", "lmx", "room=lmroom.rec", "--size"}, 2, "needs its number"},
        {{"render", "lightmaps", "lmx", "hall=lmroom.rec"}, 2, "is no OBJECT"},
        {{"render", "lightmaps", "lmx"}, 2, ""},
    });
}

// `kestomar render lightmaps` at every kind of size: a page of more than 128 texels (the atlas
// side), one whose tiles leave part of an atlas unused, and pages too small for a quarter-size
// chart. Every chart keeps its eight pages at its density (a full-size floor, the box's faces of
// 2 x 2 units at quarter size, or at half size where a quarter page would hold no texel), and
// the floor's page of its light (mask 1) holds what the texel formula gives at each texel's floor
// point: base 0.1 plus the light's 4 / d at distance d, faded from 8.4 to 12, where the box
// (through the floor, its top 1 above it) leaves the light's ray open, and the base alone where
// it closes it, a texel from the shadow's edge on. The floor inside the box is not looked at.
TEST(CliRender, LightmapsOfEverySizeKeepEveryPage) {
    ASSERT_EQ(run({"mesh", "primitive", "Quad", "-10", "0", "10", "10", "0", "10", "10", "0", "-10", "-10", "0", "-10",
                   "lmfloor.rec"}),
              0);
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "2", "2", "2", "lmcube.rec"}), 0);
    const CVector light = vmake(1, -4, 0);
    auto expected = [&](CVector w) {
        const CVector v = vsub(light, w);
        const float d = std::sqrt(vdot(v, v));
        float g = d >= 12 ? 0.0f : 1.0f / d;
        if (d > 0.7f * 12 && d < 12) g *= 1.0f - std::sqrt((d - 0.7f * 12) / (0.3f * 12));
        return (int)(std::min(1.0f, 0.1f + (4.0f / d) * g) * 255.0f);
    };
    for (int size : {2, 3, 16, 96, 100, 129, 200, 256}) {
        SCOPED_TRACE(size);
        const std::string dir = "lmsize" + std::to_string(size);
        std::string out, err;
        ASSERT_EQ(run({"render", "lightmaps", dir, "plain=lmfloor.rec", "plain=lmcube.rec", "--light", "1,-4,0,40",
                       "--size", std::to_string(size)},
                      &out, &err),
                  0)
            << err;
        EXPECT_NE(out.find("world 2 charts 7 lightmaps 64\n"), std::string::npos) << out;
        EXPECT_NE(out.find("pages 56\n"), std::string::npos) << out;
        const int quarter = size / 4 >= 1 ? size / 4 : size / 2;
        for (int n = 8; n < 64; n++) {
            char name[64];
            std::snprintf(name, sizeof name, "%s/lm%04d.png", dir.c_str(), n);
            const Picture page(name);
            EXPECT_EQ(page.w, n < 16 ? size : quarter) << name;
        }
        // The floor's page against the formula, in whichever of the square's eight orientations
        // its chart frame takes.
        const Picture floor((dir + "/lm0008.png").c_str());
        ASSERT_EQ(floor.w, size);
        const CVector corners[4] = {vmake(-10, 0, -10), vmake(10, 0, -10), vmake(10, 0, 10), vmake(-10, 0, 10)};
        int best = size * size;
        for (int c = 0; c < 4; c++)
            for (int turn : {1, 3}) {
                const CVector P0 = corners[c], e1 = vsub(corners[(c + turn) % 4], P0), e2 = vsub(corners[(c + 4 - turn) % 4], P0);
                int wrong = 0;
                const float texel = 20.0f / (size - 1);
                for (int y = 0; y < size; y++)
                    for (int x = 0; x < size; x++) {
                        const CVector w = vadd(P0, vadd(vscale(e1, (float)x / (size - 1)), vscale(e2, (float)y / (size - 1))));
                        if (std::fabs(w.x) < 1 + texel && std::fabs(w.z) < 1 + texel) continue;
                        int closed = 0;
                        for (float dx : {-texel, texel})
                            for (float dz : {-texel, texel})
                                closed += levels::SegmentHitsBox(vadd(w, vmake(dx, 0, dz)), light, vmake(-1, -1, -1), vmake(1, 1, 1));
                        if (closed == 0) wrong += std::abs(floor.red(x, y) - expected(w)) > 1;
                        else if (closed == 4) wrong += std::abs(floor.red(x, y) - (int)(0.1f * 255.0f)) > 1;
                    }
                best = std::min(best, wrong);
            }
        EXPECT_EQ(best, 0);
    }
}

// A world object of more than 32,768 faces (a grid of 45,000) is drawn like a smaller one: the
// pixels it covers are those where a ray cast of its square meets it (it was left undrawn and
// still counted).
TEST(CliRender, WorldObjectsOfManyFacesAreDrawn) {
    ASSERT_EQ(run({"mesh", "primitive", "Grid", "20", "20", "150", "biggrid.rec"}), 0);
    const viewrays::Soup grid = viewrays::Load("biggrid.rec");
    ASSERT_EQ(grid.corners.size(), 3u * 45000u);
    const CVector eye = vmake(0, 15, -12), target = vmake(0, 0, 0);
    std::string out, err;
    ASSERT_EQ(run({"render", "scene", "biggrid.png", "plain=biggrid.rec", "--light", "0,4,0,40", "--eye", "0,15,-12",
                   "--target", "0,0,0", "--size", "96,96"},
                  &out, &err),
              0)
        << err;
    EXPECT_NE(out.find("drawn world 1 added 0\n"), std::string::npos) << out;
    const Picture p("biggrid.png");
    ASSERT_EQ(p.w, 96);
    const viewrays::Camera cam(eye, target, 96, 96);
    std::vector<bool> drawn, cast;
    for (int y = 0; y < 96; y++)
        for (int x = 0; x < 96; x++) {
            drawn.push_back(!p.clear(x, y));
            const CVector d = cam.Ray(x, y);
            // The grid lies in y = 0: the ray's crossing of that plane inside the square.
            const float t = -eye.y / d.y;
            const CVector q = vadd(eye, vscale(d, t));
            cast.push_back(t > 0 && std::fabs(q.x) < 10 && std::fabs(q.z) < 10);
        }
    EXPECT_GT(IoU(drawn, cast), 0.97);
}

// A closed slab floor (a plain world object, welded) under a point light above its middle: its
// top is lit where the ray cast sees it with the light at 7.95 as at 7.85 (at 7.95 no shadow
// tree cut the slab, and the weld averaged its top's normals with the sides' and the bottom's,
// leaving the top at the ambient level).
TEST(CliRender, SlabFloorLitThroughItsCreases) {
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "20", "0.2", "20", "lslab.rec"}), 0);
    const CVector eye = vmake(0, -12, -14);
    std::vector<std::string> pictures;
    for (const char* light : {"0,-7.85,0,40", "0,-7.95,0,40", "0,-300,0,1"}) {
        pictures.push_back(std::string("lslab") + std::to_string(pictures.size()) + ".png");
        std::string err;
        ASSERT_EQ(run({"render", "scene", pictures.back(), "plain=lslab.rec", "--light", light, "--eye", "0,-12,-14",
                       "--target", "0,0,0", "--size", "96,96"},
                      nullptr, &err),
                  0)
            << err;
    }
    const Picture p785(pictures[0].c_str()), p795(pictures[1].c_str()), dark(pictures[2].c_str());
    ASSERT_EQ(p795.w, 96);
    const viewrays::Camera cam(eye, vmake(0, 0, 0), 96, 96);
    int top = 0, lit = 0, apart = 0;
    for (int y = 0; y < 96; y++)
        for (int x = 0; x < 96; x++) {
            const CVector d = cam.Ray(x, y);
            const float t = (-0.1f - eye.y) / d.y;
            const CVector q = vadd(eye, vscale(d, t));
            if (!(t > 0 && std::fabs(q.x) < 9.8f && std::fabs(q.z) < 9.8f)) continue;
            top++;
            lit += p795.red(x, y) >= dark.red(x, y) + 15;
            apart += std::abs(p795.red(x, y) - p785.red(x, y)) > 4;
        }
    EXPECT_GT(top, 1000);
    EXPECT_EQ(lit, top);
    EXPECT_EQ(apart, 0);
}

// A cube just behind the camera throws its shadow into the view, by every method, from a point
// light and from the sun: the floor pixels darker than without shadows are those where a ray cast
// of the floor and the cube puts the shadow (none was drawn: the cube out of view did not count
// for shadows, and the shadow popped in as the camera turned). The day light's stencil volume
// reaches the ground under a low sun (it stopped 1.4 radii and the volume length from the cube);
// it is cast from a light 100 units away, so its sides spread a pixel past the sun's.
// One test for the point light, one for the sun.
class CliRenderCasters : public testing::TestWithParam<bool> {};

TEST_P(CliRenderCasters, JustOutsideTheViewCastIntoIt) {
    ASSERT_EQ(run({"mesh", "primitive", "Quad", "-10", "0", "10", "10", "0", "10", "10", "0", "-10", "-10", "0", "-10",
                   "ofloor.rec"}),
              0);
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "2", "2", "2", "ocube.rec"}), 0);
    const CVector eye = vmake(0, -3, 3.5f), target = vmake(0, 0, 8);
    const int S = 96;
    struct Case {
        const char* name;
        std::vector<std::string> scene;
        bool sun;
        CVector light;  // a point light, or the direction the sun travels
        int method;
        double iou;
    };
    const std::vector<std::string> point = {"plain=ofloor.rec", "--light", "0,-4,-4,40"};
    const std::vector<std::string> sun = {"ext=ofloor.rec", "--sun", "0,1,3"};
    const Case cases[] = {
        {"point, stencil", point, false, vmake(0, -4, -4), 0, 0.97}, {"point, single maps", point, false, vmake(0, -4, -4), 1, 0.9},
        {"point, directional maps", point, false, vmake(0, -4, -4), 2, 0.9}, {"point, soft maps", point, false, vmake(0, -4, -4), 3, 0.8},
        {"sun, stencil", sun, true, vmake(0, 1, 3), 0, 0.9}, {"sun, single maps", sun, true, vmake(0, 1, 3), 1, 0.9},
        {"sun, directional maps", sun, true, vmake(0, 1, 3), 2, 0.9}, {"sun, soft maps", sun, true, vmake(0, 1, 3), 3, 0.8},
    };
    const viewrays::Camera cam(eye, target, S, S);
    for (const Case& c : cases) {
        if (c.sun != GetParam()) continue;
        SCOPED_TRACE(c.name);
        std::string files[2] = {c.sun ? "oshadows.png" : "oshadowp.png", c.sun ? "oplains.png" : "oplainp.png"};
        for (int k = 0; k < 2; k++) {
            std::vector<std::string> args = {"render", "scene", files[k], "added=ocube.rec@0,-1,0", "--eye", "0,-3,3.5",
                                             "--target", "0,0,8", "--size", "96,96", "--method", std::to_string(c.method)};
            args.insert(args.end(), c.scene.begin(), c.scene.end());
            if (k == 1) args.push_back("--no-shadows");
            std::string out, err;
            ASSERT_EQ(run(args, &out, &err), 0) << err;
            if (k == 0) {
                EXPECT_NE(out.find(c.sun ? "light -666 shadowed 1\n" : "light 0 shadowed 1\n"), std::string::npos) << out;
            }
        }
        const Picture shadow(files[0].c_str()), plain(files[1].c_str());
        ASSERT_EQ(shadow.w, S);
        std::vector<bool> drawn, cast;
        int castCount = 0;
        for (int y = 0; y < S; y++)
            for (int x = 0; x < S; x++) {
                const CVector d = cam.Ray(x, y);
                const float t = -eye.y / d.y;
                const CVector q = vadd(eye, vscale(d, t));
                const bool floor = t > 0 && std::fabs(q.x) < 10 && std::fabs(q.z) < 10;
                const CVector to = c.sun ? vsub(q, vscale(c.light, 100.0f)) : c.light;
                const bool dark = floor && levels::SegmentHitsBox(q, to, vmake(-1, -2, -1), vmake(1, 0, 1));
                cast.push_back(dark);
                castCount += dark;
                drawn.push_back(floor && shadow.red(x, y) < plain.red(x, y) - 10);
            }
        EXPECT_GT(castCount, 500);
        EXPECT_GT(IoU(drawn, cast), c.iou);
    }
}

INSTANTIATE_TEST_SUITE_P(Lights, CliRenderCasters, testing::Values(false, true));

// The same cube out of view under a light carried by a small added object above and behind it,
// by every method: its shadow is drawn where the ray cast of the cube and the carrier puts it (the
// carried lights' pass counted only the objects drawn, and the stencil method lost the shadow).
// One method per test: each builds its own effects.
class CliRenderCarriedCasters : public testing::TestWithParam<int> {};

TEST_P(CliRenderCarriedCasters, JustOutsideTheViewCastIntoIt) {
    const int method = GetParam();
    const std::string tag = std::to_string(method);
    ASSERT_EQ(run({"mesh", "primitive", "Quad", "-10", "0", "10", "10", "0", "10", "10", "0", "-10", "-10", "0", "-10",
                   "kfloor" + tag + ".rec"}),
              0);
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "2", "2", "2", "kcube" + tag + ".rec"}), 0);
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "0.2", "0.2", "0.2", "kcarrier" + tag + ".rec"}), 0);
    // The carrier's box spans y -3.5 to -3.3: its light stands half a unit above it (up is -y).
    const CVector eye = vmake(0, -3, 3.5f), target = vmake(0, 0, 8), light = vmake(0, -4, -4);
    const int S = 96;
    const std::string files[2] = {"kshadow" + tag + ".png", "kplain" + tag + ".png"};
    for (int k = 0; k < 2; k++) {
        std::vector<std::string> args = {"render", "scene", files[k], "plain=kfloor" + tag + ".rec", "added=kcube" + tag + ".rec@0,-1,0",
                                         "added=kcarrier" + tag + ".rec@0,-3.4,-4", "--carry", "1,40", "--eye", "0,-3,3.5",
                                         "--target", "0,0,8", "--size", "96,96", "--method", tag};
        if (k == 1) args.push_back("--no-shadows");
        std::string out, err;
        ASSERT_EQ(run(args, &out, &err), 0) << err;
        if (k == 0) {
            EXPECT_NE(out.find("dynamic 1 shadowed 1\n"), std::string::npos) << out;
        }
    }
    const Picture shadow(files[0].c_str()), plain(files[1].c_str());
    ASSERT_EQ(shadow.w, S);
    const viewrays::Camera cam(eye, target, S, S);
    std::vector<bool> drawn, cast;
    int castCount = 0;
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            const CVector d = cam.Ray(x, y);
            const float t = -eye.y / d.y;
            const CVector q = vadd(eye, vscale(d, t));
            const bool floor = t > 0 && std::fabs(q.x) < 10 && std::fabs(q.z) < 10;
            const bool dark = floor && (levels::SegmentHitsBox(q, light, vmake(-1, -2, -1), vmake(1, 0, 1)) ||
                                        levels::SegmentHitsBox(q, light, vmake(-0.1f, -3.5f, -4.1f), vmake(0.1f, -3.3f, -3.9f)));
            cast.push_back(dark);
            castCount += dark;
            drawn.push_back(floor && shadow.red(x, y) < plain.red(x, y) - 10);
        }
    EXPECT_GT(castCount, 500);
    EXPECT_GT(IoU(drawn, cast), method == 3 ? 0.8 : 0.9);
}

INSTANTIATE_TEST_SUITE_P(Methods, CliRenderCarriedCasters, testing::Values(0, 1, 2, 3));

// A cube whose origin is at its base (its vertices above its position), on a floor under a point
// light, seen close: by every method the floor pixels darker than without shadows are those where
// the ray cast of the cube puts its shadow, the far tip included (the maps of methods 1 to 3 ended
// it short: their 135-degree views left out a caster whose sphere lay past a ratio of 1.2, and
// the map that sees the cube's top from the side lost it). One method per test: each builds its
// own effects.
class CliRenderBaseOrigin : public testing::TestWithParam<int> {};

TEST_P(CliRenderBaseOrigin, ShadowReachesItsFarTip) {
    using namespace levels;
    const int method = GetParam();
    ASSERT_EQ(run({"mesh", "primitive", "Quad", "-10", "0", "10", "10", "0", "10", "10", "0", "-10", "-10", "0", "-10",
                   "bfloor.rec"}),
              0);
    const CVector at = vmake(0.5f, 0, 0), lo = vmake(-1, -2, -1), hi = vmake(1, 0, 1);  // up is -y: the cube stands on its origin
    CObject3D* cube = Solid(lo, hi);
    for (int i = 0; i < cube->nVertices; i++) cube->Vertices[i].Stok = vadd(cube->Vertices[i].Stok, cube->Coo);
    cube->Coo = vmake(0, 0, 0);
    ASSERT_TRUE(cli_write_record(cube, "bcube.rec"));
    cube->Free();
    delete cube;
    const CVector eye = vmake(0.5f, -3, 3.5f), target = vmake(0.5f, 0, 4), light = vmake(0.5f, -4, -4);
    const int S = 96;
    const char* files[2] = {"bshadow.png", "bplain.png"};
    for (int k : {1, 0}) {
        std::vector<std::string> args = {"render", "scene", files[k], "plain=bfloor.rec", "added=bcube.rec@0.5,0,0", "--light",
                                         "0.5,-4,-4,40", "--eye", "0.5,-3,3.5", "--target", "0.5,0,4", "--size", "96,96",
                                         "--method", std::to_string(method)};
        if (k == 1) args.push_back("--no-shadows");
        std::string out, err;
        ASSERT_EQ(run(args, &out, &err), 0) << err;
        if (k == 0) {
            EXPECT_NE(out.find("light 0 shadowed 1\n"), std::string::npos) << out;
        }
    }
    const Picture shadow(files[0]), plain(files[1]);
    ASSERT_EQ(shadow.w, S);
    const viewrays::Camera cam(eye, target, S, S);
    int cast = 0, drawn = 0, missed = 0, extra = 0, farCast = 0, farMissed = 0;
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            const CVector d = cam.Ray(x, y);
            const float s = -eye.y / d.y;
            const CVector q = vadd(eye, vscale(d, s));
            if (!(s > 0 && std::fabs(q.x) < 10 && std::fabs(q.z) < 10)) continue;
            if (SegmentHitsBox(eye, q, vadd(lo, at), vadd(hi, at))) continue;  // the cube hides the floor
            const bool dark = SegmentHitsBox(q, light, vadd(lo, at), vadd(hi, at));
            const bool darker = shadow.red(x, y) < plain.red(x, y) - 10;
            cast += dark;
            drawn += darker;
            missed += dark && !darker;
            extra += darker && !dark;
            // The far half of the shadow, which ends 5 units behind the cube.
            if (dark && q.z > 3.5f) {
                farCast++;
                farMissed += !darker;
            }
        }
    EXPECT_GT(cast, 2000);
    EXPECT_GT(farCast, 1000);
    EXPECT_LE(farMissed, farCast / 50) << farCast;
    EXPECT_LE(missed, cast / 25) << cast;
    EXPECT_LE(extra, cast / 25) << cast;
}

INSTANTIATE_TEST_SUITE_P(Methods, CliRenderBaseOrigin, testing::Values(0, 1, 2, 3));

// Two linked rooms touching along one wall plane, the normal way rooms meet, with and without a
// doorway in it, under a light in the first room, and a panel (an added object) on the second
// room's side of the wall, facing away from the light: the pixels where the ray cast finds the
// light are lit and the others at the unlit level (the picture with the light out of reach), with
// the stencil pass (the panel's volume starts on the lit wall's plane) and without it. The second
// room's side of the wall, on the lit wall's own plane, shadowed that wall whole in the light's
// trees; and behind the doorway the second room kept only one tree's shadow.
TEST(CliRender, WallSharedWithTheNextRoomStaysLit) {
    using namespace levels;
    const CVector eye = vmake(1.5f, 5, 5), target = vmake(10, 5, 5.5f), light = vmake(4, 4, 6);
    const int S = 96;
    const viewrays::Camera cam(eye, target, S, S);
    for (int door = 0; door < 2; door++) {
        std::vector<Opening> a, b;
        if (door) {
            a.push_back({0, 1, 3, 10, 4, 6});
            b.push_back({0, -1, 3, 10, 4, 6});
        }
        CObject3D* rooms[2] = {Room(vmake(0, 0, 0), vmake(10, 10, 10), a), Room(vmake(10, 0, 0), vmake(20, 10, 10), b)};
        const char* files[2] = {"wall_a.rec", "wall_b.rec"};
        for (int k = 0; k < 2; k++) {
            CObject3D* o = rooms[k];
            for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vadd(o->Vertices[i].Stok, o->Coo);
            o->Coo = vmake(0, 0, 0);
            ASSERT_TRUE(cli_write_record(o, files[k]));
            o->Free();
            delete o;
        }
        std::vector<Tri> t;
        Quad(t, vmake(10, 2, 7), vmake(10, 8, 7), vmake(10, 8, 9), vmake(10, 2, 9), vmake(1, 0, 0));
        CObject3D* panel = Mesh(t, vmake(11, 5, 8), 1);  // placed in the second room
        ASSERT_TRUE(cli_write_record(panel, "wall_panel.rec"));
        panel->Free();
        delete panel;
        viewrays::Soup soup = viewrays::Load(files[0]);
        for (const char* more : {files[1], "wall_panel.rec"}) {
            const viewrays::Soup other = viewrays::Load(more, more == files[1] ? vmake(0, 0, 0) : vmake(11, 5, 8));
            soup.corners.insert(soup.corners.end(), other.corners.begin(), other.corners.end());
        }
        struct Shot {
            const char* file;
            std::vector<std::string> more;
        };
        const Shot shots[] = {{"wall_unlit.png", {"--light", "5,-300,5,1"}},
                              {"wall.png", {"--light", "4,4,6,40"}},
                              {"wall_plain.png", {"--light", "4,4,6,40", "--no-shadows"}}};
        for (const Shot& s : shots) {
            std::vector<std::string> args = {"render", "scene", s.file, "room=wall_a.rec", "room=wall_b.rec",
                                             "added=wall_panel.rec@11,5,8", "--eye", "1.5,5,5", "--target", "10,5,5.5",
                                             "--size", "96,96"};
            args.insert(args.end(), s.more.begin(), s.more.end());
            std::string out, err;
            ASSERT_EQ(run(args, &out, &err), 0) << err;
            if (s.more.size() == 2) {
                EXPECT_NE(out.find("light 0 shadowed 1\n"), std::string::npos) << out;
            }
        }
        const Picture unlit(shots[0].file);
        ASSERT_EQ(unlit.w, S);
        for (int k = 1; k < 3; k++) {
            SCOPED_TRACE(std::string(door ? "doorway, " : "closed, ") + shots[k].file);
            const Picture p(shots[k].file);
            ASSERT_EQ(p.w, S);
            int lit = 0, shadowed = 0, litDark = 0, shadowedLit = 0, wall = 0, wallDark = 0;
            for (int y = 0; y < S; y++)
                for (int x = 0; x < S; x++) {
                    const CVector d = cam.Ray(x, y);
                    const float t = viewrays::Hit(soup, eye, d);
                    if (t < 0) continue;
                    const CVector q = vadd(eye, vscale(d, t));
                    const bool dark = p.red(x, y) <= unlit.red(x, y) + 15;
                    if (viewrays::Blocks(soup, light, q)) {
                        shadowed++;
                        shadowedLit += !dark;
                        continue;
                    }
                    lit++;
                    litDark += dark;
                    if (std::fabs(q.x - 10) < 1e-3f) {
                        wall++;
                        wallDark += dark;
                    }
                }
            EXPECT_GT(wall, 2000);
            EXPECT_EQ(wallDark, 0) << wall;
            // Outlines of the doorway's light on the second room's walls may fall either way.
            EXPECT_LE(litDark, lit / 200) << lit;
            EXPECT_LE(shadowedLit, shadowed / 20 + 2) << shadowed;
        }
    }
}

// `kestomar render scene`: an exterior floor (a record wound facing up, the system's -y) with a box
// above it under the sun and one light: one shadowed pass per light (the light of the floor's
// second slot before the day light of its first) and the picture written; refused options and
// wrong usage.
TEST(CliRender, SceneOfABoxOverAFloor) {
    using namespace levels;
    std::vector<Tri> t;
    Quad(t, vmake(-10, 0, -10), vmake(10, 0, -10), vmake(10, 0, 10), vmake(-10, 0, 10), vmake(0, -1, 0));
    CObject3D* floor = Mesh(t, vmake(0, 0, 0), 2);
    CObject3D* box = Solid(vmake(-1, -1, -1), vmake(1, 1, 1));
    ASSERT_TRUE(cli_write_record(floor, "floor.rec", "test"));
    ASSERT_TRUE(cli_write_record(box, "box.rec", "test"));
    for (CObject3D* o : {floor, box}) {
        o->Free();
        delete o;
    }
    std::string out, err;
    ASSERT_EQ(run({"render", "scene", "scene.png", "ext=floor.rec", "added=box.rec@0,-3,0", "--light", "3,-8,-2,40", "--sun",
                   "0.3,1,0.2", "--size", "128,128"},
                  &out, &err),
              0)
        << err;
    EXPECT_EQ(out, "size 128 128\nworld 1 added 1 lights 1\nmethod 0\ndrawn world 1 added 1\nlight 0 shadowed 1\n"
                   "light -666 shadowed 1\n");
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    READ_PNG("scene.png", &image, 0);
    ASSERT_EQ(image.X, 128);
    ASSERT_EQ(image.Y, 128);
    std::free(image.data);
    cli_test::expect_refusals({
        {{"render", "scene", "s.png", "ext=floor.rec", "--method", "4"}, 1, "bad --method"},
        {{"render", "scene", "s.png", "ext=floor.rec", "--method", "-1"}, 1, "bad --method"},
        {{"render", "scene", "s.png", "ext=floor.rec", "--size", "8,8"}, 1, "bad --size"},
        {{"render", "scene", "s.png", "ext=floor.rec", "--size", "300.5,200"}, 1, "bad --size"},
        {{"render", "scene", "s.png", "ext=floor.rec", "--eye", "1,2"}, 1, "bad --eye"},
        {{"render", "scene", "s.png", "ext=floor.rec", "--eye", "0,0,0", "--target", "0,0,0"}, 1, "the same point"},
        {{"render", "scene", "s.png", "added=box.rec@0,0,0"}, 1, "no world object"},
        {{"render", "scene", "s.png", "ext=floor.rec", "--target"}, 2, "needs its value"},
        {{"render", "scene", "s.png", "floor.rec"}, 2, "is no OBJECT"},
    });
    EXPECT_FALSE(cli_test::read_all("s.png").size() > 0);
}

// `kestomar render scene --carry/--spot`: a plain floor (lit only by its lights) with two boxes;
// the lights they carry are drawn after the frame, one pass each in the boxes' order, their
// shadows by the stencil volumes unless --no-shadows. The floor brightens; refused carriers.
TEST(CliRender, SceneWithCarriedLights) {
    using namespace levels;
    std::vector<Tri> t;
    Quad(t, vmake(-10, 0, -10), vmake(10, 0, -10), vmake(10, 0, 10), vmake(-10, 0, 10), vmake(0, -1, 0));
    CObject3D* floor = Mesh(t, vmake(0, 0, 0), 1);
    CObject3D* box = Solid(vmake(-1, -1, -1), vmake(1, 1, 1));
    ASSERT_TRUE(cli_write_record(floor, "cfloor.rec", "test"));
    ASSERT_TRUE(cli_write_record(box, "cbox.rec", "test"));
    for (CObject3D* o : {floor, box}) {
        o->Free();
        delete o;
    }
    const std::vector<std::string> scene = {"render", "scene", "", "plain=cfloor.rec", "added=cbox.rec@0,-3,0",
                                            "added=cbox.rec@-4,-2,-3", "--size", "128,128"};
    const std::string head = "size 128 128\nworld 1 added 2 lights 0\nmethod 0\ndrawn world 1 added 2\nlight -666 shadowed 0\n";
    struct Case {
        const char* file;
        std::vector<std::string> more;
        std::string passes;
    };
    const Case cases[] = {
        {"c0.png", {}, ""},
        {"c1.png", {"--carry", "1,30"}, "dynamic 1 shadowed 1\n"},
        {"c2.png", {"--spot", "1,30", "--carry", "0,30"}, "dynamic 0 shadowed 1\ndynamic 1 shadowed 1\n"},
        {"c3.png", {"--carry", "1,30", "--carry", "1,20", "--no-shadows"}, "dynamic 1 shadowed 0\ndynamic 1 shadowed 0\n"},
    };
    std::vector<long> brightness;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args = scene;
        args[2] = c.file;
        args.insert(args.end(), c.more.begin(), c.more.end());
        std::string out, err;
        ASSERT_EQ(run(args, &out, &err), 0) << err;
        EXPECT_EQ(out, head + c.passes);
        IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
        READ_PNG(c.file, &image, 0);
        ASSERT_EQ(image.X, 128);
        long sum = 0;
        for (int i = 0; i < 128 * 128; i++) sum += image.data[4 * i];
        std::free(image.data);
        brightness.push_back(sum);
    }
    for (size_t k = 1; k < brightness.size(); k++) EXPECT_GT(brightness[k], brightness[0] + 128 * 128) << k;
    cli_test::expect_refusals({
        {{"render", "scene", "s.png", "plain=cfloor.rec", "added=cbox.rec@0,-3,0", "--carry", "1,30"}, 1, "no added object 1"},
        {{"render", "scene", "s.png", "plain=cfloor.rec", "added=cbox.rec@0,-3,0", "--spot", "0,0"}, 1, "bad --spot"},
        {{"render", "scene", "s.png", "plain=cfloor.rec", "added=cbox.rec@0,-3,0", "--carry", "0.5,3"}, 1, "bad --carry"},
        {{"render", "scene", "s.png", "plain=cfloor.rec", "added=cbox.rec@0,-3,0", "--carry", "3"}, 1, "bad --carry"},
        {{"render", "scene", "s.png", "plain=cfloor.rec", "added=cbox.rec@0,-3,0", "--carry", "0,3", "--spot", "0,3", "--carry",
          "0,3"},
         1, "at most two lights"},
        {{"render", "scene", "s.png", "plain=cfloor.rec", "added=cbox.rec@0,-3,0", "--carry"}, 2, "needs its value"},
    });
    EXPECT_FALSE(cli_test::read_all("s.png").size() > 0);
}


// The same scene by the shadow-map methods: each light's maps hold the box (their light loop takes
// the lights by slot, the day light of the floor's first slot first), and the picture is the
// stencil frame's but for the soft frame's shadows: the day map's keeps a fifth of the light, the
// point light's outline is widened by its penumbra. One method
// per test: each builds its own effects.
class CliRenderMethod : public testing::TestWithParam<int> {};

TEST_P(CliRenderMethod, DrawsTheStencilFramesShadows) {
    using namespace levels;
    const int method = GetParam();
    std::vector<Tri> t;
    Quad(t, vmake(-10, 0, -10), vmake(10, 0, -10), vmake(10, 0, 10), vmake(-10, 0, 10), vmake(0, -1, 0));
    CObject3D* floor = Mesh(t, vmake(0, 0, 0), 2);
    CObject3D* box = Solid(vmake(-1, -1, -1), vmake(1, 1, 1));
    ASSERT_TRUE(cli_write_record(floor, "mfloor.rec", "test"));
    ASSERT_TRUE(cli_write_record(box, "mbox.rec", "test"));
    for (CObject3D* o : {floor, box}) {
        o->Free();
        delete o;
    }
    const std::vector<std::string> scene = {"ext=mfloor.rec", "added=mbox.rec@0,-3,0", "--light", "3,-8,-2,40",
                                            "--sun", "0.3,1,0.2", "--size", "96,96"};
    std::string out, err;
    for (int m : {0, method}) {
        std::vector<std::string> args = {"render", "scene", m ? "mmap.png" : "mstencil.png"};
        args.insert(args.end(), scene.begin(), scene.end());
        args.insert(args.end(), {"--method", std::to_string(m)});
        ASSERT_EQ(run(args, &out, &err), 0) << err;
    }
    EXPECT_EQ(out, "size 96 96\nworld 1 added 1 lights 1\nmethod " + std::to_string(method) +
                       "\ndrawn world 1 added 1\nlight -666 shadowed 1\nlight 0 shadowed 1\n");
    const Picture stencil("mstencil.png"), map("mmap.png");
    ASSERT_EQ(map.w, 96);
    ASSERT_EQ(stencil.w, 96);
    int differ = 0, far = 0;
    for (size_t i = 0; i < map.rgba.size(); i += 4) {
        const int d = std::abs((int)map.rgba[i] - (int)stencil.rgba[i]);
        differ += d > 10;
        far += d > 0.25 * 255;
    }
    // Lit against shadowed only along the soft frame's widened outline.
    EXPECT_LE(differ, method == 3 ? 40 : 8);
    EXPECT_LE(far, method == 3 ? 12 : 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, CliRenderMethod, testing::Values(1, 2, 3));

// The carried lights of a box on a floor take the method's kind of shadows: by method 2 a spot
// (down, from just above the box, which hides most of its cone) lights a ring of the floor round
// the box's shadow, within what the point light lights all around (by method 0, with stencil
// volumes, it lights as the point light does).
TEST(CliRender, CarriedLightsTakeTheMethodsShadows) {
    using namespace levels;
    std::vector<Tri> t;
    Quad(t, vmake(-10, 0, -10), vmake(10, 0, -10), vmake(10, 0, 10), vmake(-10, 0, 10), vmake(0, -1, 0));
    CObject3D* floor = Mesh(t, vmake(0, 0, 0), 1);
    CObject3D* box = Solid(vmake(-1, -1, -1), vmake(1, 1, 1));
    ASSERT_TRUE(cli_write_record(floor, "kfloor.rec", "test"));
    ASSERT_TRUE(cli_write_record(box, "kbox.rec", "test"));
    for (CObject3D* o : {floor, box}) {
        o->Free();
        delete o;
    }
    struct Shot {
        const char* file;
        int method;
        std::vector<std::string> light;
    };
    const Shot shots[] = {{"kdark.png", 2, {}},
                          {"kpoint.png", 2, {"--carry", "0,20"}},
                          {"kspot.png", 2, {"--spot", "0,20"}}};
    for (const Shot& k : shots) {
        SCOPED_TRACE(k.file);
        std::vector<std::string> args = {"render", "scene", k.file, "plain=kfloor.rec", "added=kbox.rec@0,-1,0",
                                         "--size", "64,64", "--method", std::to_string(k.method)};
        args.insert(args.end(), k.light.begin(), k.light.end());
        std::string out, err;
        ASSERT_EQ(run(args, &out, &err), 0) << err;
        EXPECT_EQ(out, "size 64 64\nworld 1 added 1 lights 0\nmethod " + std::to_string(k.method) +
                           "\ndrawn world 1 added 1\nlight -666 shadowed 0\n" + (k.light.empty() ? "" : "dynamic 0 shadowed 1\n"));
    }
    const Picture dark("kdark.png"), point("kpoint.png"), spot("kspot.png");
    ASSERT_EQ(dark.w, 64);
    int byPoint = 0, bySpot = 0, spotOver = 0;
    for (size_t i = 0; i < dark.rgba.size(); i += 4) {
        byPoint += point.rgba[i] > dark.rgba[i] + 10;
        bySpot += spot.rgba[i] > dark.rgba[i] + 10;
        spotOver += spot.rgba[i] > point.rgba[i] + 10;
    }
    EXPECT_GT(bySpot, 10);
    EXPECT_LT(bySpot, byPoint / 2) << byPoint;
    EXPECT_EQ(spotOver, 0);
}

// A slab floor made by `mesh primitive` (a closed box, wound outwards as every record is) placed as
// an exterior object, a cube above it and the sun slanting towards +x, seen from above: the floor
// is lit where the sun reaches it and at the ambient level only in the cube's shadow, whose
// visible part lies between x 0.66 (past the cube's own outline) and 2.4 on the floor (y -0.1);
// the cube is lit with and without the shadow passes.
TEST(CliRender, SlabFloorLitWhereTheSunReachesIt) {
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "10", "0.2", "10", "slab.rec"}), 0);
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "1", "1", "1", "unit.rec"}), 0);
    const std::vector<std::string> top = {"ext=slab.rec", "added=unit.rec@0,-1.5,0", "--eye", "0,-8,-0.5",
                                          "--target", "0,0,0", "--size", "128,128"};
    struct View {
        const char* file;
        std::vector<std::string> extra;
    } views[] = {
        {"slab_on.png", {"--sun", "1,1,0"}},
        {"slab_off.png", {"--sun", "1,1,0", "--no-shadows"}},
        {"slab_dark.png", {"--sun", "0,-1,0"}},  // the sun below: the floor's top gets the ambient only
    };
    for (const View& v : views) {
        std::vector<std::string> args = {"render", "scene", v.file};
        args.insert(args.end(), top.begin(), top.end());
        args.insert(args.end(), v.extra.begin(), v.extra.end());
        std::string out, err;
        ASSERT_EQ(run(args, &out, &err), 0) << err;
    }
    const Picture on("slab_on.png"), off("slab_off.png"), dark("slab_dark.png");
    ASSERT_EQ(on.w, 128);
    ASSERT_EQ(off.w, 128);
    ASSERT_EQ(dark.w, 128);
    // Floor points of the view's middle row (the floor's z near 0): 8.1 pixels per unit from the
    // middle column, +x to the right.
    const int row = 62;
    auto column = [](float x) { return 64 + (int)std::lround(x * 64.0f / 7.9f); };
    const int ambient = dark.red(column(-3), row);
    EXPECT_LT(ambient, 60);
    for (float x : {-3.5f, -2.0f, 3.2f, 4.0f}) {
        SCOPED_TRACE(x);
        EXPECT_GT(on.red(column(x), row), ambient + 100);
        EXPECT_GT(off.red(column(x), row), ambient + 100);
    }
    for (float x : {1.0f, 1.6f, 2.1f}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(on.red(column(x), row), ambient, 2);
        EXPECT_GT(off.red(column(x), row), ambient + 100);
    }
    // The shadow's area: pixels at the ambient level with the shadows and lit without them, against
    // 1.74 x 1 units of floor.
    int shadowed = 0;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) shadowed += std::abs(on.red(x, y) - ambient) <= 2 && off.red(x, y) > ambient + 100;
    EXPECT_NEAR(shadowed, 1.74 * 8.1 * 8.1, 30);

    // The cube seen from the side, its front face turned to the sun: lit in both kinds of pass.
    const std::vector<std::string> side = {"ext=slab.rec", "added=unit.rec@0,-1.5,0", "--eye", "0,-1.5,-6",
                                           "--target", "0,-1.5,0", "--size", "64,64", "--sun", "0.3,1,1"};
    int faces[2] = {0, 0};
    for (int k = 0; k < 2; k++) {
        std::vector<std::string> args = {"render", "scene", "cube.png"};
        args.insert(args.end(), side.begin(), side.end());
        if (k == 1) args.push_back("--no-shadows");
        std::string err;
        ASSERT_EQ(run(args, nullptr, &err), 0) << err;
        const Picture p("cube.png");
        ASSERT_EQ(p.w, 64);
        faces[k] = p.red(32, 32);
    }
    EXPECT_GT(faces[0], ambient + 100);
    EXPECT_NEAR(faces[1], faces[0], 2);
}

// `kestomar render lightmaps` of a 2-unit box standing on a 20-unit floor: the floor's page of
// each light is dark over the whole shadow the box casts, the floor under the box included (the
// ray from there runs through the box), and at its texels' own points: under the point light
// 1,-4,0 x and z from -3 to 1 and from -2 to 2, under the sun 0.5,1,0 x from -1 to 2 and z from -1
// to 1, at 20/63 units a texel. The floor under the box was left lit (on the plane of the box's
// bottom, which the trees count as lit) and the samples sat up to a texel off their texels: 107
// and 18 dark texels. A floor of two sides is not shadowed by its own back.
TEST(CliRender, LightmapShadowsCoverWhatTheBoxCasts) {
    ASSERT_EQ(run({"mesh", "primitive", "Quad", "-10", "0", "10", "10", "0", "10", "10", "0", "-10", "-10", "0", "-10",
                   "sfloor.rec"}),
              0);
    ASSERT_EQ(run({"mesh", "primitive", "DoubleQuad", "-10", "0", "10", "10", "0", "10", "10", "0", "-10", "-10", "0", "-10",
                   "sfloor2.rec"}),
              0);
    ASSERT_EQ(run({"mesh", "primitive", "CubeWorld", "-1", "-2", "-1", "1", "0", "1", "sbox.rec"}), 0);
    struct Case {
        std::vector<std::string> args;
        int lit;                  // the page's brightest texel
        int lo, hi;               // dark texels (at the base 25) of the shadow
        int along[2], across[2];  // its extent in texels, the two ways
    } cases[] = {
        {{"plain=sfloor.rec", "plain=sbox.rec", "--light", "1,-4,0,40"}, 89, 144, 169, {12, 13}, {12, 13}},
        {{"ext=sfloor.rec", "ext=sbox.rec", "--sun", "0.5,1,0"}, 253, 54, 70, {9, 10}, {6, 7}},
        {{"plain=sfloor2.rec", "--light", "1,-4,0,40"}, 89, 0, 0, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[c.args.size() - 1]);
        std::vector<std::string> args = {"render", "lightmaps", "sdir"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        for (const char* a : {"--size", "64"}) args.push_back(a);
        std::string out, err;
        ASSERT_EQ(run(args, &out, &err), 0) << err;
        const Picture page("sdir/lm0008.png");  // the floor's chart, its first light
        ASSERT_EQ(page.w, 64);
        int brightest = 0, dark = 0, x0 = 64, x1 = -1, y0 = 64, y1 = -1;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) {
                brightest = std::max(brightest, page.red(x, y));
                // The middle of the floor, within the light's reach: the shadow alone is dark there.
                if (x < 16 || x > 48 || y < 16 || y > 48 || page.red(x, y) > 30) continue;
                dark++;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        EXPECT_EQ(brightest, c.lit);
        EXPECT_GE(dark, c.lo);
        EXPECT_LE(dark, c.hi);
        if (dark == 0) continue;
        // The chart's frame may run either way over the floor: the extents in either order.
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        auto in = [](int v, const int* r) { return v >= r[0] && v <= r[1]; };
        EXPECT_TRUE((in(w, c.along) && in(h, c.across)) || (in(h, c.along) && in(w, c.across))) << w << " x " << h;
    }
}

// A world object of many faces (a sphere of 1,104, 3 units across) standing on a floor beside a
// box, a light above them: the light is in the open (no room holds it), so it reaches all three,
// linked or not, and the floor and the box keep the grey they have without the sphere. They were
// left at the black of an unlit object: the sphere, nearest to the light, held it, and the floor
// and the box, linked to nothing (they share no vertex, and a flat floor holds no centre), never
// took it.
TEST(CliRender, ManyFacedObjectLeavesItsNeighboursLit) {
    ASSERT_EQ(run({"mesh", "primitive", "Quad", "-10", "0", "10", "10", "0", "10", "10", "0", "-10", "-10", "0", "-10",
                   "mfloor.rec"}),
              0);
    ASSERT_EQ(run({"mesh", "primitive", "CubeWorld", "2", "-2", "-1", "4", "0", "1", "mbox.rec"}), 0);
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1.5", "24", "msphere.rec"}), 0);
    CObject3D* sphere = cli_read_record("msphere.rec", "test");
    ASSERT_NE(sphere, nullptr);
    ASSERT_GT(sphere->nFaces, 1000);
    for (int i = 0; i < sphere->nVertices; i++) sphere->Vertices[i].Stok.y -= 1.5f;  // on the floor (up is -y)
    ASSERT_TRUE(cli_write_record(sphere, "msphere.rec", "test"));
    sphere->Free();
    delete sphere;
    const std::vector<std::string> view = {"--eye", "0,-3,-6", "--target", "0,-1.5,0", "--size", "128,128", "--no-shadows",
                                           "--light", "0,-4,-3,40"};
    // The grey of each object at a pixel where it shows in both pictures: the floor before the
    // sphere, the box's front face, the sphere's middle.
    struct Spot {
        const char* what;
        int x, y;
    };
    const Spot spots[] = {{"floor", 64, 120}, {"box", 96, 66}, {"sphere", 64, 60}};
    int grey[2][3] = {};
    for (int with = 0; with < 2; with++) {
        std::vector<std::string> args = {"render", "scene", with ? "mwith.png" : "mwithout.png", "plain=mfloor.rec",
                                         "plain=mbox.rec"};
        if (with) args.push_back("plain=msphere.rec");
        args.insert(args.end(), view.begin(), view.end());
        std::string out, err;
        ASSERT_EQ(run(args, &out, &err), 0) << err;
        const Picture p(with ? "mwith.png" : "mwithout.png");
        ASSERT_EQ(p.w, 128);
        for (int k = 0; k < 3; k++) grey[with][k] = p.red(spots[k].x, spots[k].y);
    }
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(spots[k].what);
        EXPECT_GT(grey[0][k], 60);  // lit, well above the ambient 26
        // Within the light's interpolation over the floor's faces, which the sphere's shadow cuts.
        EXPECT_NEAR(grey[1][k], grey[0][k], 8);
    }
    EXPECT_GT(grey[1][2], 60) << "sphere";
}
