// `kestomar texture`: the atlas of a stored object's images.
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "mesh/object3d.h"
#include "collision/bspvolumic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using cli_test::run;

// One square per texture number given, vertices of their own, mapping over the unit square.
void WriteSquares(const std::vector<short>& numbers, const char* path)
{
    const int n = (int)numbers.size();
    CObject3D* o = new CObject3D();
    o->Init(4 * n, 2 * n);
    for (int t = 0; t < n; t++) {
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; k++) {
            o->Vertices[4 * t + k].Stok.Init((float)t + uv[k][0], uv[k][1], 0);
            o->Vertices[4 * t + k].Map.Init(uv[k][0], uv[k][1]);
        }
        o->Faces[2 * t].Init(4 * t, 4 * t + 1, 4 * t + 2);
        o->Faces[2 * t + 1].Init(4 * t, 4 * t + 2, 4 * t + 3);
        o->Faces[2 * t].nT = o->Faces[2 * t + 1].nT = numbers[t];
    }
    o->SetFaces();
    ASSERT_TRUE(cli_write_record(o, path, "test"));
    ReleaseObject(o);
}

std::string Identify(const std::string& path)
{
    std::string line;
    FILE* f = popen(("identify -format '%w %h %A' " + path + " 2>&1").c_str(), "r");
    char buf[256];
    while (f && std::fgets(buf, sizeof buf, f)) line += buf;
    if (f) pclose(f);
    return line;
}

}  // namespace

TEST(CliTexture, AtlasOfTheImagesTheFacesUse)
{
    ASSERT_EQ(std::system("convert rose: rose.png && convert wizard: -resize 30% wiz.png && "
                          "convert logo: -resize 25% -transparent white logo.png"),
              0);
    WriteSquares({0, 2, 2, -1}, "three.rec");
    std::string out, err;
    // Image 1 is used by no face: two textures packed.
    ASSERT_EQ(run({"texture", "atlas", "three.rec", "packed", "rose.png", "wiz.png", "logo.png"}, &out, &err), 0)
        << err;
    EXPECT_EQ(out.substr(0, 11), "textures 2\n");
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "textures 2\natlas %d %d", &w, &h), 2) << out;
    // The PNG has the atlas's size and keeps an alpha channel (the logo's transparent white).
    const std::string id = Identify("packed.png");
    EXPECT_EQ(id.substr(0, id.rfind(' ')), std::to_string(w) + " " + std::to_string(h));
    EXPECT_TRUE(id.find("True") != std::string::npos || id.find("Blend") != std::string::npos) << id;
    ASSERT_EQ(run({"mesh", "info", "packed.rec"}, &out), 0);
    EXPECT_NE(out.find("faces 8\n"), std::string::npos);

    // Refusals: a missing or unreadable file, no face on any image given: message, status 1.
    WriteSquares({5}, "five.rec");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } refused[] = {
        {{"texture", "atlas", "none.rec", "x", "rose.png"}, "cannot open"},
        {{"texture", "atlas", "three.rec", "x", "missing.png"}, "cannot open"},
        {{"texture", "atlas", "rose.png", "x", "rose.png"}, "kestomar texture atlas"},
        {{"texture", "atlas", "five.rec", "x", "rose.png"}, "There is nothing to do with your selection."},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(run(c.args, &out, &err), 1) << c.args[2];
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    EXPECT_FALSE(std::fopen("x.png", "rb"));
    // Wrong usage: status 2.
    EXPECT_EQ(run({"texture", "atlas", "three.rec", "x"}, &out, &err), 2);
    EXPECT_EQ(run({"texture", "weave", "a", "b", "c"}, &out, &err), 2);
}

TEST(CliImageTools, ResizeWritesTheSizeAsked)
{
    ASSERT_EQ(std::system("convert logo: logo.png && convert granite: -colorspace gray gray.png"), 0);
    std::string out, err;
    ASSERT_EQ(run({"image", "resize", "logo.png", "320", "240", "half.png"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "size 320 240\n");
    EXPECT_EQ(Identify("half.png").substr(0, 7), "320 240");
    ASSERT_EQ(run({"image", "resize", "gray.png", "1", "300", "col.png"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "size 1 300\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } refused[] = {
        {{"image", "resize", "logo.png", "0", "5", "x.png"}, 1, "not a whole number"},
        {{"image", "resize", "logo.png", "5", "8193", "x.png"}, 1, "not a whole number"},
        {{"image", "resize", "logo.png", "5", "5", "x.jpg"}, 1, ".png"},
        {{"image", "resize", "nothing.png", "5", "5", "x.png"}, 1, "cannot open"},
        {{"image", "resize", "logo.png", "5", "5"}, 2, "OUT"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(run(c.args, &out, &err), c.status) << c.args[3];
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    EXPECT_FALSE(std::fopen("x.png", "rb"));
}

TEST(CliImageTools, ReduceKeepsTheColourBudget)
{
    ASSERT_EQ(std::system("convert rose: rose.png && convert -size 9x9 xc:'#3366cc' plain.png"), 0);
    std::string out, err;
    for (const char* colours : {"1", "5", "12"}) {
        ASSERT_EQ(run({"image", "reduce", "rose.png", colours, "few.png"}, &out, &err), 0) << err;
        int written = 0;
        ASSERT_EQ(std::sscanf(out.c_str(), "colors %d", &written), 1) << out;
        EXPECT_GE(written, 1);
        EXPECT_LE(written, std::atoi(colours));
        // ImageMagick counts the same colours in the file written.
        FILE* p = popen("identify -format %k few.png", "r");
        ASSERT_TRUE(p);
        int counted = 0;
        EXPECT_EQ(std::fscanf(p, "%d", &counted), 1);
        pclose(p);
        EXPECT_EQ(counted, written) << colours;
    }
    ASSERT_EQ(run({"image", "reduce", "plain.png", "3", "same.png"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "colors 1\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } refused[] = {
        {{"image", "reduce", "rose.png", "0", "x.png"}, 1, "not a whole number"},
        {{"image", "reduce", "rose.png", "many", "x.png"}, 1, "not a whole number"},
        {{"image", "reduce", "rose.png", "4", "x.jpg"}, 1, ".png"},
        {{"image", "reduce", "nothing.png", "4", "x.png"}, 1, "cannot open"},
        {{"image", "reduce", "rose.png", "4"}, 2, "COLORS"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(run(c.args, &out, &err), c.status) << c.args[3];
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    EXPECT_FALSE(std::fopen("x.png", "rb"));
}

TEST(CliImageTools, PreviewFitsTheImageIntoTheDialogBox)
{
    ASSERT_EQ(std::system("convert -size 1024x256 xc:'#102030' wide.png && convert logo: -transparent white cut.png"), 0);
    std::string out, err;
    ASSERT_EQ(run({"image", "preview", "wide.png", "wide-p.png"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "size 512 512\n");
    // Rows 192 to 320 show the picture, the others the background.
    FILE* p = popen("convert wide-p.png -crop 1x512+256+0 -depth 8 rgb:-", "r");
    ASSERT_TRUE(p);
    unsigned char column[512 * 3];
    ASSERT_EQ(std::fread(column, 3, 512, p), 512u);
    pclose(p);
    for (int y : {0, 191, 192, 256, 320, 321, 511})
        EXPECT_EQ(column[3 * y], y >= 192 && y <= 320 ? 0x10 : 0xC8) << y;
    ASSERT_EQ(run({"image", "preview", "cut.png", "cut-p.png"}, &out, &err), 0) << err;
    EXPECT_EQ(Identify("cut-p.png").substr(0, 7), "512 512");
    EXPECT_EQ(run({"image", "preview", "cut.png", "x.bmp"}, &out, &err), 1);
    EXPECT_NE(err.find(".png"), std::string::npos) << err;
    EXPECT_EQ(run({"image", "preview", "nothing.png", "x.png"}, &out, &err), 1);
    EXPECT_EQ(run({"image", "preview", "cut.png"}, &out, &err), 2);
}

TEST(CliImageTools, UpscaleDoubles)
{
    ASSERT_EQ(std::system("convert rose: rose.png"), 0);
    std::string out, err;
    for (const char* filter : {"fsr", "plain"}) {
        ASSERT_EQ(run({"image", "upscale", "rose.png", "big.png", filter}, &out, &err), 0) << err;
        EXPECT_EQ(out, "size 140 92\n");
        EXPECT_EQ(Identify("big.png").substr(0, 6), "140 92");
    }
    EXPECT_EQ(run({"image", "upscale", "rose.png", "big.png", "lanczos"}, &out, &err), 2);
    EXPECT_NE(err.find("fsr or plain"), std::string::npos);
    EXPECT_EQ(run({"image", "upscale", "rose.png", "big.bmp", "fsr"}, &out, &err), 1);
    EXPECT_EQ(run({"image", "upscale", "none.png", "big.png", "fsr"}, &out, &err), 1);
}

TEST(CliTexture, BakeWritesTheAtlasAndHeights)
{
    std::string out, err;
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "1", "1", "1", "cube.rec"}, &out, &err), 0) << err;
    const std::string formula = "int Color()\n{\nreturn rgb(x*200+128, y*200+128, z*200+128);\n}\n"
                                "int Bump()\n{\nreturn x*200+128;\n}\n";
    ASSERT_EQ(run({"texture", "bake", "cube.rec", formula, "128", "baked"}, &out, &err), 0) << err;
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "groups 6\natlas %d %d", &w, &h), 2) << out;
    const std::string size = std::to_string(w) + " " + std::to_string(h);
    EXPECT_EQ(Identify("baked.png").substr(0, size.size()), size);
    EXPECT_EQ(Identify("baked-bump.png").substr(0, size.size()), size);
    ASSERT_EQ(run({"mesh", "info", "baked.rec"}, &out), 0);
    EXPECT_NE(out.find("faces 12\n"), std::string::npos) << out;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } refused[] = {
        {{"texture", "bake", "cube.rec", "int Color( {", "128", "bad"}, 1, "Script is incorrect."},
        {{"texture", "bake", "cube.rec", formula, "8", "bad"}, 1, "16 to 4096"},
        {{"texture", "bake", "none.rec", formula, "128", "bad"}, 1, "cannot open"},
        {{"texture", "bake", "cube.rec", formula, "128"}, 2, "OUT"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(run(c.args, &out, &err), c.status) << c.args[3];
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    EXPECT_FALSE(std::fopen("bad.png", "rb"));
}

TEST(CliImageTools, BumpWritesGreyHeights)
{
    ASSERT_EQ(std::system("convert -size 3x2 xc:white white.png && convert rose: rose.png"), 0);
    std::string out, err;
    const char* expect[][2] = {{"normal", "255"}, {"low", "127"}, {"mini", "89"}};
    for (const auto& e : expect) {
        ASSERT_EQ(run({"image", "bump", "white.png", "h.png", e[0]}, &out, &err), 0) << err;
        EXPECT_EQ(out, "size 3 2\n");
        FILE* f = popen("convert h.png -format '%[fx:maxima.r*255] %[channels]' info:", "r");
        char buf[64] = {};
        ASSERT_TRUE(f && std::fgets(buf, sizeof buf, f));
        pclose(f);
        EXPECT_EQ(std::string(buf).substr(0, std::strlen(e[1]) + 1), std::string(e[1]) + " ") << e[0] << buf;
    }
    ASSERT_EQ(run({"image", "bump", "rose.png", "h.png", "normal"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "size 70 46\n");
    EXPECT_EQ(run({"image", "bump", "rose.png", "h.png", "high"}, &out, &err), 2);
    EXPECT_EQ(run({"image", "bump", "none.png", "h.png", "low"}, &out, &err), 1);
}
