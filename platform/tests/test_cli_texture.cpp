// `kestomar texture`: the atlas of a stored object's images.
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "mesh/object3d.h"
#include "collision/bspvolumic.h"
#include "image/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using cli_test::run;

// One square per texture number given, vertices of their own, mapping over the unit square.
void WriteSquares(const std::vector<short>& numbers, const char* path)
{
    // Each number gets its own four vertices and two triangles, so {0, 2, 2, -1} makes 16 vertices
    // and 8 faces.
    const int n = (int)numbers.size();
    CObject3D* o = new CObject3D();
    o->Init(4 * n, 2 * n);
    for (int t = 0; t < n; t++) {
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; k++) {
            // Square t lies t units along x, next to the one before. The mapping does not shift
            // with it: each square shows its whole image.
            o->Vertices[4 * t + k].Stok.Init((float)t + uv[k][0], uv[k][1], 0);
            o->Vertices[4 * t + k].Map.Init(uv[k][0], uv[k][1]);
        }
        o->Faces[2 * t].Init(4 * t, 4 * t + 1, 4 * t + 2);
        o->Faces[2 * t + 1].Init(4 * t, 4 * t + 2, 4 * t + 3);
        o->Faces[2 * t].nT = o->Faces[2 * t + 1].nT = numbers[t];
    }
    o->SetFaces();
    // A fatal assertion leaves only this helper, which must therefore return void; the calling
    // test runs on after it.
    ASSERT_TRUE(cli_write_record(o, path, "test"));
    ReleaseObject(o);
}

std::string Identify(const std::string& path)
{
    std::string line;
    // Errors of identify are joined to its output, so for a missing file the text returned is the
    // message, which then shows in the failed comparison. If the pipe cannot be opened the result
    // is empty.
    FILE* f = popen(("identify -format '%w %h %A' " + path + " 2>&1").c_str(), "r");
    char buf[256];
    while (f && std::fgets(buf, sizeof buf, f)) line += buf;
    if (f) pclose(f);
    return line;
}

}  // namespace

// Runs the command on a small record, then checks its report against the two files written: the
// PNG through ImageMagick, the record through `mesh info`.
TEST(CliTexture, AtlasOfTheImagesTheFacesUse)
{
    ASSERT_EQ(std::system("convert rose: rose.png && convert wizard: -resize 30% wiz.png && "
                          "convert logo: -resize 25% -transparent white logo.png"),
              0);
    // The numbers are positions in the image list given below: 0 is rose.png, 2 is logo.png. Two
    // squares share image 2, which must count once, and the -1 square names no image.
    WriteSquares({0, 2, 2, -1}, "three.rec");
    std::string out, err;
    // Image 1 is used by no face: two textures packed.
    ASSERT_EQ(run({"texture", "atlas", "three.rec", "packed", "rose.png", "wiz.png", "logo.png"}, &out, &err), 0)
        << err;
    EXPECT_EQ(out.substr(0, 11), "textures 2\n");
    int w = 0, h = 0;
    // The size is the packer's choice, so it is read from the report and compared with the file
    // instead of being fixed here.
    ASSERT_EQ(std::sscanf(out.c_str(), "textures 2\natlas %d %d", &w, &h), 2) << out;
    // The PNG has the atlas's size and keeps an alpha channel (the logo's transparent white).
    const std::string id = Identify("packed.png");
    // Identify gives "width height alpha"; cutting at the last space leaves the two numbers.
    EXPECT_EQ(id.substr(0, id.rfind(' ')), std::to_string(w) + " " + std::to_string(h));
    // The word for an alpha channel differs between ImageMagick releases, so either is accepted.
    EXPECT_TRUE(id.find("True") != std::string::npos || id.find("Blend") != std::string::npos) << id;
    ASSERT_EQ(run({"mesh", "info", "packed.rec"}, &out), 0);
    // Four squares of two triangles: the square without an image stays in the new record too.
    EXPECT_NE(out.find("faces 8\n"), std::string::npos);

    // Refusals: a missing or unreadable file, no face on any image given: message, status 1.
    WriteSquares({5}, "five.rec");
    // The refusals differ in one argument each. In the third, rose.png exists but is no object
    // record; in the last, the face names image 5 while only image 0 is given.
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
    // Every refused run above had "x" as its output name, so this one look covers them all.
    EXPECT_FALSE(std::fopen("x.png", "rb"));
    // Wrong usage: status 2.
    EXPECT_EQ(run({"texture", "atlas", "three.rec", "x"}, &out, &err), 2);
    // The argument count would do for `atlas` with one image, so it is the unknown word that is
    // refused.
    EXPECT_EQ(run({"texture", "weave", "a", "b", "c"}, &out, &err), 2);
}

TEST(CliImageTools, ResizeWritesTheSizeAsked)
{
    // The second source is grey, so that resizing is also tried on an image without colour.
    ASSERT_EQ(std::system("convert logo: logo.png && convert granite: -colorspace gray gray.png"), 0);
    std::string out, err;
    ASSERT_EQ(run({"image", "resize", "logo.png", "320", "240", "half.png"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "size 320 240\n");
    EXPECT_EQ(Identify("half.png").substr(0, 7), "320 240");
    // One pixel wide and 300 high: the two sides are scaled independently, and a width of 1 must
    // still work.
    ASSERT_EQ(run({"image", "resize", "gray.png", "1", "300", "col.png"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "size 1 300\n");
    // 0 and 8193 are whole numbers, yet they get the same message as text would: form and range
    // share one refusal. Bad values and files end with status 1, a missing argument with 2.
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
    // The number asked is an upper limit, not a target: for 5, a report of 1 to 5 passes, provided
    // the file holds just as many colours.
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
        // Equality ties the report to the file; the limits above alone would let a wrong count
        // through.
        EXPECT_EQ(counted, written) << colours;
    }
    // A single-colour image cannot fill a budget of 3, so the count reported must be the 1 colour
    // really present.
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
    // Index 3 exists in the shortest list too, the one without an output name, so it can label
    // every case.
    for (const Case& c : refused) {
        EXPECT_EQ(run(c.args, &out, &err), c.status) << c.args[3];
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    EXPECT_FALSE(std::fopen("x.png", "rb"));
}

TEST(CliImageTools, PreviewFitsTheImageIntoTheDialogBox)
{
    // Wide.png is four times as wide as high. Halved to fit a 512 box it is 512x128, which leaves
    // (512 - 128) / 2 = 192 rows above it.
    ASSERT_EQ(std::system("convert -size 1024x256 xc:'#102030' wide.png && convert logo: -transparent white cut.png"), 0);
    std::string out, err;
    ASSERT_EQ(run({"image", "preview", "wide.png", "wide-p.png"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "size 512 512\n");
    // Rows 192 to 320 show the picture, the others the background.
    FILE* p = popen("convert wide-p.png -crop 1x512+256+0 -depth 8 rgb:-", "r");
    ASSERT_TRUE(p);
    // The crop is one pixel wide, at x = 256, so the raw stream is three bytes per row and row y
    // starts at 3 * y.
    unsigned char column[512 * 3];
    // Items are three bytes each, so 512 means that the whole column arrived.
    ASSERT_EQ(std::fread(column, 3, 512, p), 512u);
    pclose(p);
    // The rows stand on both sides of each border (191 and 192, 320 and 321), with the two ends
    // and the middle. Only red is compared: 0x10 is the red of #102030, 0xC8 that of the
    // background.
    for (int y : {0, 191, 192, 256, 320, 321, 511})
        EXPECT_EQ(column[3 * y], y >= 192 && y <= 320 ? 0x10 : 0xC8) << y;
    ASSERT_EQ(run({"image", "preview", "cut.png", "cut-p.png"}, &out, &err), 0) << err;
    EXPECT_EQ(Identify("cut-p.png").substr(0, 7), "512 512");
    // The input is good here, so the refusal comes from the ending of the output name.
    EXPECT_EQ(run({"image", "preview", "cut.png", "x.bmp"}, &out, &err), 1);
    EXPECT_NE(err.find(".png"), std::string::npos) << err;
    EXPECT_EQ(run({"image", "preview", "nothing.png", "x.png"}, &out, &err), 1);
    EXPECT_EQ(run({"image", "preview", "cut.png"}, &out, &err), 2);
}

TEST(CliImageTools, UpscaleDoubles)
{
    ASSERT_EQ(std::system("convert rose: rose.png"), 0);
    std::string out, err;
    // The rose is 70x46, so both filters must give 140x92.
    for (const char* filter : {"fsr", "plain"}) {
        ASSERT_EQ(run({"image", "upscale", "rose.png", "big.png", filter}, &out, &err), 0) << err;
        EXPECT_EQ(out, "size 140 92\n");
        EXPECT_EQ(Identify("big.png").substr(0, 6), "140 92");
    }
    // An unknown filter counts as wrong usage, status 2; a bad output ending or a missing input
    // below is status 1.
    EXPECT_EQ(run({"image", "upscale", "rose.png", "big.png", "lanczos"}, &out, &err), 2);
    EXPECT_NE(err.find("fsr or plain"), std::string::npos);
    EXPECT_EQ(run({"image", "upscale", "rose.png", "big.bmp", "fsr"}, &out, &err), 1);
    EXPECT_EQ(run({"image", "upscale", "none.png", "big.png", "fsr"}, &out, &err), 1);
}

TEST(CliTexture, BakeWritesTheAtlasAndHeights)
{
    std::string out, err;
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "1", "1", "1", "cube.rec"}, &out, &err), 0) << err;
    // The script goes in as one argument with two functions, one for the colour and one for the
    // height. Coordinates from -0.5 to 0.5 give 28 to 228, inside the range of a byte.
    const std::string formula = "int Color()\n{\nreturn rgb(x*200+128, y*200+128, z*200+128);\n}\n"
                                "int Bump()\n{\nreturn x*200+128;\n}\n";
    ASSERT_EQ(run({"texture", "bake", "cube.rec", formula, "128", "baked"}, &out, &err), 0) << err;
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "groups 6\natlas %d %d", &w, &h), 2) << out;
    const std::string size = std::to_string(w) + " " + std::to_string(h);
    EXPECT_EQ(Identify("baked.png").substr(0, size.size()), size);
    // The heights go to a second image named after the output, with the same size as the atlas.
    EXPECT_EQ(Identify("baked-bump.png").substr(0, size.size()), size);
    ASSERT_EQ(run({"mesh", "info", "baked.rec"}, &out), 0);
    EXPECT_NE(out.find("faces 12\n"), std::string::npos) << out;
    // The first script does not parse, and a size of 8 lies below the range that the message
    // names.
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
    // The brightest height that pure white gives in each mode, on a scale of 0 to 255.
    const char* expect[][2] = {{"normal", "255"}, {"low", "127"}, {"mini", "89"}};
    for (const auto& e : expect) {
        ASSERT_EQ(run({"image", "bump", "white.png", "h.png", e[0]}, &out, &err), 0) << err;
        EXPECT_EQ(out, "size 3 2\n");
        FILE* f = popen("convert h.png -format '%[fx:maxima.r*255] %[channels]' info:", "r");
        char buf[64] = {};
        ASSERT_TRUE(f && std::fgets(buf, sizeof buf, f));
        pclose(f);
        // The space after the number is compared too, so 89 matches neither 890 nor 89.5.
        EXPECT_EQ(std::string(buf).substr(0, std::strlen(e[1]) + 1), std::string(e[1]) + " ") << e[0] << buf;
    }
    ASSERT_EQ(run({"image", "bump", "rose.png", "h.png", "normal"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "size 70 46\n");
    EXPECT_EQ(run({"image", "bump", "rose.png", "h.png", "high"}, &out, &err), 2);
    EXPECT_EQ(run({"image", "bump", "none.png", "h.png", "low"}, &out, &err), 1);
}

namespace {

// The colour at (u, v) of an image, the nearest texel, the image repeated.
const unsigned char* Texel(const IMAGE_DATAS& im, float u, float v)
{
    // In C++ the remainder of a negative number is negative, hence the added width and second
    // remainder. With u = -0.25 and 64 columns: -16 becomes 48. The image must not be empty, or
    // this divides by zero.
    const int x = ((int)std::floor(u * (float)im.X) % im.X + im.X) % im.X;
    const int y = ((int)std::floor(v * (float)im.Y) % im.Y + im.Y) % im.Y;
    // Texels are four bytes each, stored row by row.
    return im.data + 4 * ((size_t)y * im.X + x);
}

}  // namespace

// assimp-testmodels' spider with its four textures in slot order: every face shows through the
// atlas the texels it showed through its own texture, the faces whose mapping crosses a tile
// border (82 of them, each corner wrapped on its own before) and those that repeat their texture
// included. Faces naming a texture no image was given for are refused, naming it.
TEST(CliTexture, AtlasShowsEveryFaceItsOwnTexels)
{
    const std::string dir = "/usr/share/assimp/models/OBJ/";
    std::string out, err;
    ASSERT_EQ(run({"model", "convert", dir + "spider.obj", "spider.rec", "--textures"}, &out, &err), 0) << err;
    // The order matters: a face with texture number k is compared with image k of this list.
    const std::vector<std::string> images = {dir + "wal67ar_small.jpg", dir + "SpiderTex.jpg", dir + "drkwood2.jpg",
                                             dir + "engineflare1.jpg"};
    std::vector<std::string> args = {"texture", "atlas", "spider.rec", "spider_atlas"};
    args.insert(args.end(), images.begin(), images.end());
    ASSERT_EQ(run(args, &out, &err), 0) << err;
    EXPECT_EQ(out.substr(0, 11), "textures 4\n") << out;
    CObject3D* before = cli_read_record("spider.rec", "test");
    CObject3D* after = cli_read_record("spider_atlas.rec", "test");
    ASSERT_TRUE(before && after);
    // Faces are paired by index, and their corners by v0, v1, v2, so the atlas record must keep
    // the order of both.
    ASSERT_EQ(before->nFaces, after->nFaces);
    std::vector<IMAGE_DATAS> tex(images.size());
    for (size_t k = 0; k < images.size(); k++) ASSERT_TRUE(cli_read_image(images[k].c_str(), &tex[k]));
    IMAGE_DATAS atlas;
    ASSERT_TRUE(cli_read_image("spider_atlas.png", &atlas));
    int samples = 0, wrong = 0, wrongFaces = 0;
    for (int f = 0; f < before->nFaces; f++) {
        const CFace &A = before->Faces[f], &B = after->Faces[f];
        // The number indexes the image list below, so a face without a texture or beyond the list
        // ends the test here.
        ASSERT_GE(A.nT, 0);
        ASSERT_LT(A.nT, (int)tex.size());
        const CVertex* a[3] = {&before->Vertices[A.v0], &before->Vertices[A.v1], &before->Vertices[A.v2]};
        const CVertex* b[3] = {&after->Vertices[B.v0], &after->Vertices[B.v1], &after->Vertices[B.v2]};
        int bad = 0;
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                // Sixteen points per face as corner weights that add up to 1. For i = j = 0 they
                // are 0.81, 0.1 and 0.09. No weight falls below 0.09, so no point lies on an edge,
                // where a neighbouring texel could be picked.
                const float w1 = (0.5f + (float)i) / 5.0f, w2 = (0.5f + (float)j) / 5.0f * (1.0f - w1), w0 = 1.0f - w1 - w2;
                // Mixes one mapping coordinate of the three corners; using the same weights for
                // both records gives the same spot on the face.
                auto at = [&](const CVertex* const* c, bool v) {
                    return w0 * (v ? c[0]->Map.y : c[0]->Map.x) + w1 * (v ? c[1]->Map.y : c[1]->Map.x) + w2 * (v ? c[2]->Map.y : c[2]->Map.x);
                };
                const unsigned char* want = Texel(tex[(size_t)A.nT], at(a, false), at(a, true));
                const float u = at(b, false), v = at(b, true);
                samples++;
                // Texel would wrap a point outside the atlas back into it and might hide the
                // error, so such points count as bad first. Written as a negation, the test also
                // catches NaN.
                if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) {
                    bad++;
                    continue;
                }
                const unsigned char* got = Texel(atlas, u, v);
                // The three colour differences are added, so 16 per channel still passes; alpha is
                // not compared.
                if (std::abs(want[0] - got[0]) + std::abs(want[1] - got[1]) + std::abs(want[2] - got[2]) > 48) bad++;
            }
        wrong += bad;
        // Up to 2 bad points of 16 are let pass on a face; a third marks the whole face as wrong.
        wrongFaces += bad > 2;
    }
    // The 1% allowance covers scattered points over the whole model, while no single face may be
    // wrong.
    EXPECT_LE(wrong, samples / 100) << wrong << " of " << samples << " points show another texel";
    EXPECT_EQ(wrongFaces, 0);
    for (IMAGE_DATAS& im : tex) std::free(im.data);
    std::free(atlas.data);
    ReleaseObject(before);
    ReleaseObject(after);

    // Three images for four textures: refused, naming the one missing, nothing written.
    args.pop_back();
    // A new output name, since the files of the first run still exist and would defeat the checks
    // below.
    args[3] = "spider_short";
    EXPECT_EQ(run(args, &out, &err), 1);
    EXPECT_NE(err.find("3"), std::string::npos) << err;
    EXPECT_NE(err.find("no image"), std::string::npos) << err;
    EXPECT_FALSE(std::fopen("spider_short.rec", "rb"));
    EXPECT_FALSE(std::fopen("spider_short.png", "rb"));
}
