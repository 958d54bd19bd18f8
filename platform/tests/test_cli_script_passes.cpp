// The scripts' lighting, shadow, glow, fog and height-map passes played with `script play
// --shot` on small scenes written here: what each pass puts in the frame, judged by the shot's
// pixels. KESTOMAR_TEST_SHOTS=DIR keeps the shots.
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "image/png.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/tests/levels.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A shot read back: its channels (a grey file gives one byte for all three).
struct PassShot {
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    explicit PassShot(const std::string& path) { READ_PNG(path.c_str(), &image, 0); }
    ~PassShot() { std::free(image.data); }
    PassShot(const PassShot&) = delete;
    PassShot& operator=(const PassShot&) = delete;
    int at(int x, int y, int c) const {
        const size_t i = (size_t)y * image.X + x;
        return image.Grey ? image.data[i] : image.data[4 * i + c];
    }
    int grey(int x, int y) const { return (at(x, y, 0) + at(x, y, 1) + at(x, y, 2)) / 3; }
};

// The folder the tests write in, the working folder they start in (a play moves the working
// folder: every path is whole).
std::string Here() {
    static const std::string here = std::filesystem::current_path().string();
    return here;
}

void WriteFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// A texture of w x h texels of one colour in slot s.
void Plain(ZOR& z, int s, unsigned rgb, int w = 4, int h = 4) {
    std::vector<unsigned char> t(4 * (size_t)w * h);
    for (size_t i = 0; i < t.size(); i += 4) {
        t[i] = (unsigned char)(rgb >> 16);
        t[i + 1] = (unsigned char)(rgb >> 8);
        t[i + 2] = (unsigned char)rgb;
        t[i + 3] = 255;
    }
    z.InitTexture(s, t.data(), w, h);
}

// The scene's texture slot 0 white, as the editor's new scenes hold it; saved as NAME.zor.
void SaveWhite(ZOR& z, const std::string& name) {
    Plain(z, 0, 0xFFFFFF);
    ASSERT_TRUE(z.Save((Here() + "/" + name + ".zor").c_str(), false, 0, false, 0));
    z.Clean();
}

// A play of NAME.zor running the script text, two frames, 256 x 256 (or size), its shot NAME.png; the
// play's output and error into out (for the failure message). A copy of the shot goes to
// KESTOMAR_TEST_SHOTS when set.
std::string PlayShot(const std::string& scene, const std::string& name, const std::string& script, std::string* out,
                     const std::string& size = "256x256") {
    const std::string here = Here();
    WriteFile(here + "/" + name + ".kss", script);
    setenv("XDG_DATA_HOME", (here + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::string o, e;
    const int status = cli_test::run({"script", "play", here + "/" + scene + ".zor", "--script", here + "/" + name + ".kss",
                                      "--frames", "2", "--shot", here + "/" + name + ".png", "--size", size},
                                     &o, &e);
    *out = "status " + std::to_string(status) + "\n" + o + e;
    if (const char* keep = std::getenv("KESTOMAR_TEST_SHOTS")) {
        std::error_code ec;
        std::filesystem::copy_file(here + "/" + name + ".png", std::string(keep) + "/" + name + ".png",
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
    return here + "/" + name + ".png";
}

// The frame every pass script draws in: OPEN sets the lens and the rendered mode, LOOP clears to
// black, draws the scene from `eye` towards `target` with its own lights, then runs `passes`.
std::string PassScript(const std::string& globals, const std::string& eye, const std::string& target,
                       const std::string& passes, const std::string& open = "") {
    return globals + "void OPEN()\n{\n\tsetFov(90.0);\n\tToggleSuperRendu(1);\n\trenderDrawChooseMethodStatic(0);\n" + open +
           "}\nvoid LOOP()\n{\n\trenderBEGIN();\n\tsetCamera(" + eye + ");\n\tsetTarget(" + target +
           ");\n\tclearRenderRGBA(0.0, 0.0, 0.0, 1.0);\n\tclearStencil();\n\trenderDrawSceneShadows(1, 2);\n" + passes +
           "\trenderEND();\n}\nvoid CLOSE()\n{\n}\n";
}

// A white floor 40 x 40 at y 0 in 16 x 16 cells (world object 0; the system's up is -y) in a
// room a little larger (world object 1), with `more` world objects after them; no light.
void WriteFloor(const std::string& name, const std::vector<CObject3D*>& more = {}) {
    std::unique_ptr<ZOR> z(new ZOR);
    levels::AddWorld(*z, levels::Ground(-20, 20, -20, 20, 0, 16, 0));
    z->WorldSmoothing[levels::AddWorld(*z, levels::Room(vmake(-21, -12, -21), vmake(21, 0.5f, 21)))] = 1;
    for (CObject3D* o : more) levels::AddWorld(*z, o);
    z->NbLights = 0;
    SaveWhite(*z, name);
}

// The floor and room of WriteFloor with a 3 x 3 x 3 box standing in the middle as added object 0
// (the shadow stage's casters are the added objects).
void WriteBoxFloor(const std::string& name) {
    std::unique_ptr<ZOR> z(new ZOR);
    levels::AddWorld(*z, levels::Ground(-20, 20, -20, 20, 0, 16, 0));
    z->WorldSmoothing[levels::AddWorld(*z, levels::Room(vmake(-21, -12, -21), vmake(21, 0.5f, 21)))] = 1;
    CObject3D* box = new CObject3D;
    box->Cube(3, 3, 3);
    box->Coo = vmake(0, -1.5f, 0);
    levels::AddAdded(*z, box);
    z->NbLights = 0;
    SaveWhite(*z, name);
}

// Pixels picked out of a shot: their count and mean column and row.
struct Lit {
    int count = 0;
    double x = 0, y = 0;
};

const char* const WHITE = "\tc.x = 1.0; c.y = 1.0; c.z = 1.0;\n";

}  // namespace

// drawLightWithRange 2 above the floor, range 8, seen from above: a round disc brightest under
// the light, darker outwards along every row and column, the ambient floor beyond the range.
TEST(CliScriptPasses, APointLightPassLightsADiscFadingWithItsRange) {
    WriteFloor("floor");
    if (HasFatalFailure()) return;
    std::string out;
    const std::string eye = "0.0, -10.0, -6.0", target = "0.0, 0.0, 0.0";
    const PassShot dark(PlayShot("floor", "unlit", PassScript("vector p;\nvector c;\n", eye, target, ""), &out));
    ASSERT_EQ(dark.image.X * 1000 + dark.image.Y, 256256) << out;
    const PassShot s(PlayShot("floor", "disc",
                              PassScript("vector p;\nvector c;\n", eye, target,
                                         std::string("\tp.y = -2.0;\n") + WHITE + "\tdrawLightWithRange(p, c, 1.0, 8.0, 0);\n"),
                              &out));
    ASSERT_EQ(s.image.X * 1000 + s.image.Y, 256256) << out;
    EXPECT_NE(out.find("frames 2\nsize 256 256\n"), std::string::npos) << out;
    // The brightest pixel, near the middle (the light's foot is the target).
    int bx = 0, by = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            if (s.grey(x, y) > s.grey(bx, by)) bx = x, by = y;
    EXPECT_GT(s.grey(bx, by), 200);
    EXPECT_LT(std::abs(bx - 128), 20) << bx;
    EXPECT_LT(std::abs(by - 128), 40) << by;
    // From it outwards: never brighter by more than a step of rounding, down to the unlit floor.
    int rises = 0;
    for (int d = -1; d <= 1; d += 2) {
        for (int x = bx + d; x > 0 && x < 255; x += d) rises += s.grey(x, by) > s.grey(x - d, by) + 2;
        for (int y = by + d; y > 0 && y < 255; y += d) rises += s.grey(bx, y) > s.grey(bx, y - d) + 2;
    }
    EXPECT_EQ(rises, 0);
    for (int x : {2, 253}) EXPECT_NEAR(s.grey(x, by), dark.grey(x, by), 2) << x;
    // Round: as wide to the left of the brightest column as to the right.
    int left = 0, right = 0;
    for (int x = bx; x >= 0 && s.grey(x, by) > dark.grey(x, by) + 10; x--) left++;
    for (int x = bx; x < 256 && s.grey(x, by) > dark.grey(x, by) + 10; x++) right++;
    EXPECT_GT(left, 30);
    EXPECT_NEAR(left, right, 8);
    // The pass adds light: nothing is darker than the unlit frame.
    int darker = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) darker += s.grey(x, y) + 2 < dark.grey(x, y);
    EXPECT_EQ(darker, 0);
}

namespace {

// The elephant of the libcgal-demo meshes, scaled to 6 units long, standing on the floor at the
// middle (its up turned to the system's -y), as a world object.
CObject3D* Elephant() {
    CObject3D* o = cgalmesh::Load("elephant");
    if (!o) return nullptr;
    CVector lo = o->Vertices[0].Stok, hi = lo;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const float k = 6.0f / std::max(hi.x - lo.x, std::max(hi.y - lo.y, hi.z - lo.z));
    std::vector<levels::Tri> t;
    for (int f = 0; f < o->nFaces; f++) {
        auto at = [&](int v) {
            const CVector& p = o->Vertices[v].Stok;
            return vmake((p.x - 0.5f * (lo.x + hi.x)) * k, -(p.y - lo.y) * k, (p.z - 0.5f * (lo.z + hi.z)) * k);
        };
        const CVector a = at(o->Faces[f].v0), b = at(o->Faces[f].v1), c = at(o->Faces[f].v2);
        // The mesh's own winding, mirrored by the turn of its up.
        t.push_back({a, c, b});
    }
    cgalmesh::Release(o);
    return levels::Mesh(t, vmake(0, -3, 0), 0);
}

}  // namespace

// Two drawLightWithRange passes, a red light on the left and a blue one on the right of the
// elephant: the left of the frame takes red, the right blue, and the elephant in the middle
// both.
TEST(CliScriptPasses, TwoPointLightPassesLightTheElephantFromBothSides) {
    CObject3D* elephant = Elephant();
    ASSERT_NE(elephant, nullptr);
    WriteFloor("elephant", {elephant});
    if (HasFatalFailure()) return;
    std::string out;
    const PassShot s(PlayShot("elephant", "elephant",
                              PassScript("vector p;\nvector c;\n", "0.0, -5.0, -11.0", "0.0, -2.0, 0.0",
                                         "\tp.x = -5.0; p.y = -4.0; p.z = -2.0;\n\tc.x = 1.0; c.y = 0.0; c.z = 0.0;\n"
                                         "\tdrawLightWithRange(p, c, 0.5, 14.0, 0);\n"
                                         "\tp.x = 5.0;\n\tc.x = 0.0; c.z = 1.0;\n\tdrawLightWithRange(p, c, 0.5, 14.0, 0);\n"),
                              &out));
    ASSERT_EQ(s.image.X * 1000 + s.image.Y, 256256) << out;
    long redLeft = 0, blueLeft = 0, redRight = 0, blueRight = 0;
    int both = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const int r = s.at(x, y, 0), b = s.at(x, y, 2);
            if (x < 96) redLeft += r, blueLeft += b;
            if (x >= 160) redRight += r, blueRight += b;
            both += x >= 96 && x < 160 && r > 60 && b > 60;
        }
    EXPECT_GT(redLeft, 2 * blueLeft);
    EXPECT_GT(blueRight, 2 * redRight);
    EXPECT_GT(both, 200) << "the elephant between the lights takes both";
}

// drawRenderShadows of a light beside a box (an added object) over the floor, stencil volumes,
// against the same light drawn without shadows: the only change is darker pixels, a shadow on
// the far side of the box from the light.
TEST(CliScriptPasses, AShadowedPassDarkensOnlyTheBoxsShadow) {
    WriteBoxFloor("boxfloor");
    if (HasFatalFailure()) return;
    std::string out;
    const std::string eye = "0.0, -12.0, -8.0", target = "0.0, 0.0, 0.0";
    const std::string light = std::string("\tp.x = -5.0; p.y = -6.0;\n") + WHITE;
    // The stencil volumes' method, which builds the objects' edge buffers.
    const std::string open = "\tsetShadersMethod(0);\n";
    const PassShot plain(PlayShot(
        "boxfloor", "unshadowed",
        PassScript("vector p;\nvector c;\n", eye, target, light + "\tdrawLightWithRange(p, c, 0.5, 25.0, 0);\n", open), &out));
    ASSERT_EQ(plain.image.X * 1000 + plain.image.Y, 256256) << out;
    const PassShot shadowed(PlayShot("boxfloor", "shadowed",
                                     PassScript("vector p;\nvector c;\nint r;\n", eye, target,
                                                light + "\tr = drawRenderShadows(p, c, 0.5, 25.0, 1, 2, 0);\n", open),
                                     &out));
    ASSERT_EQ(shadowed.image.X * 1000 + shadowed.image.Y, 256256) << out;
    int darker = 0, brighter = 0;
    double column = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const int d = shadowed.grey(x, y) - plain.grey(x, y);
            if (d < -20) {
                darker++;
                column += x;
            }
            brighter += d > 8;
        }
    EXPECT_GT(darker, 1000);
    EXPECT_LT(darker, 256 * 256 / 8);
    EXPECT_LE(brighter, 256 * 256 / 500);
    // The light is on the left (-x): the shadow right of the box, which stands in the middle.
    EXPECT_GT(column / std::max(darker, 1), 140.0);
}

// The same shadowed pass with the box marked to cast shadows only (toggleAddedOnlyShadows): the
// lit passes leave the box out, its shadow stays. Against the floor without a box: the middle,
// where the box stands, is the bare floor, and the only change is the shadow, right of the middle.
// drawAdded draws the marked box all the same.
TEST(CliScriptPasses, AShadowOnlyBoxCastsItsShadowUnseen) {
    WriteBoxFloor("shadowonlybox");
    WriteFloor("shadowonlyfloor");
    if (HasFatalFailure()) return;
    std::string out;
    const std::string eye = "0.0, -12.0, -8.0", target = "0.0, 0.0, 0.0";
    const std::string light = std::string("\tp.x = -5.0; p.y = -6.0;\n") + WHITE;
    const std::string pass = light + "\tr = drawRenderShadows(p, c, 0.5, 25.0, 1, 2, 0);\n";
    const std::string open = "\tsetShadersMethod(0);\n", marked = open + "\ttoggleAddedOnlyShadows(0, 1);\n";
    const std::string globals = "vector p;\nvector c;\nint r;\n";
    const PassShot bare(PlayShot("shadowonlyfloor", "bare", PassScript(globals, eye, target, pass, open), &out));
    ASSERT_EQ(bare.image.X * 1000 + bare.image.Y, 256256) << out;
    const PassShot seen(PlayShot("shadowonlybox", "seenbox", PassScript(globals, eye, target, pass, open), &out));
    ASSERT_EQ(seen.image.X * 1000 + seen.image.Y, 256256) << out;
    const PassShot unseen(PlayShot("shadowonlybox", "unseenbox", PassScript(globals, eye, target, pass, marked), &out));
    ASSERT_EQ(unseen.image.X * 1000 + unseen.image.Y, 256256) << out;
    const PassShot drawn(PlayShot("shadowonlybox", "drawnbox",
                                  PassScript(globals, eye, target, pass + "\tdrawAdded(0, -1);\n", marked), &out));
    ASSERT_EQ(drawn.image.X * 1000 + drawn.image.Y, 256256) << out;
    // The box's lit faces: where the seen box is brighter than the bare floor it hides.
    int box = 0, boxUnseen = 0, boxDrawn = 0, darker = 0, brighter = 0;
    double column = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const int d = unseen.grey(x, y) - bare.grey(x, y);
            if (d < -20) {
                darker++;
                column += x;
            }
            brighter += d > 8;
            if (seen.grey(x, y) > bare.grey(x, y) + 20) {
                box++;
                boxUnseen += d > 20;
            }
            // Where the seen box covers the floor, drawAdded's unlit box hides the lit floor.
            if (std::abs(seen.grey(x, y) - bare.grey(x, y)) > 20) boxDrawn += unseen.grey(x, y) > drawn.grey(x, y) + 15;
        }
    EXPECT_GT(box, 100) << "the box is seen lit when not marked";
    EXPECT_LT(boxUnseen, box / 20) << "the marked box is not drawn lit";
    EXPECT_GT(boxDrawn, 100) << "drawAdded draws it";
    // The shadow: the floor under the unseen box and beyond it, away from the light on the left.
    EXPECT_GT(darker, 1000) << "its shadow stays";
    EXPECT_LE(brighter, 256 * 256 / 500);
    EXPECT_GT(column / std::max(darker, 1), 135.0);
}

namespace {

// Texture slot 1: the left half of its 8 x 8 texels red, the right half green.
void RedGreen(ZOR& z) {
    std::vector<unsigned char> t(4 * 8 * 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            unsigned char* p = &t[4 * (size_t)(8 * y + x)];
            p[0] = x < 4 ? 255 : 0;
            p[1] = x < 4 ? 0 : 255;
            p[2] = 0;
            p[3] = 255;
        }
    z.InitTexture(1, t.data(), 8, 8);
}

// Pixels of a colour dominating the others by 40: their count and mean column and row.
Lit Dominant(const PassShot& s, int c) {
    Lit l;
    for (int y = 0; y < s.image.Y; y++)
        for (int x = 0; x < s.image.X; x++) {
            const int v = s.at(x, y, c), o1 = s.at(x, y, (c + 1) % 3), o2 = s.at(x, y, (c + 2) % 3);
            if (v > o1 + 40 && v > o2 + 40) {
                l.count++;
                l.x += x;
                l.y += y;
            }
        }
    if (l.count) {
        l.x /= l.count;
        l.y /= l.count;
    }
    return l;
}

}  // namespace

// drawSpotMapWithRange 6 above the floor, aimed down, projecting texture 1 (red on one half,
// green on the other): the lit floor shows both halves, side by side.
TEST(CliScriptPasses, ASpotMapProjectsItsTexture) {
    {
        std::unique_ptr<ZOR> z(new ZOR);
        levels::AddWorld(*z, levels::Ground(-20, 20, -20, 20, 0, 16, 0));
        z->WorldSmoothing[levels::AddWorld(*z, levels::Room(vmake(-21, -12, -21), vmake(21, 0.5f, 21)))] = 1;
        z->NbLights = 0;
        RedGreen(*z);
        SaveWhite(*z, "spotfloor");
    }
    if (HasFatalFailure()) return;
    std::string out;
    const PassShot s(PlayShot("spotfloor", "spotmap",
                              PassScript("vector p;\nvector c;\nvector d;\n", "0.0, -10.0, -6.0", "0.0, 0.0, 0.0",
                                         std::string("\tp.y = -6.0;\n\td.y = 1.0;\n") + WHITE +
                                             "\tdrawSpotMapWithRange(p, c, 0.5, 20.0, d, 1, 0);\n"),
                              &out));
    ASSERT_EQ(s.image.X * 1000 + s.image.Y, 256256) << out;
    const Lit red = Dominant(s, 0), green = Dominant(s, 1);
    EXPECT_GT(red.count, 500);
    EXPECT_GT(green.count, 500);
    EXPECT_GT(std::max(std::fabs(red.x - green.x), std::fabs(red.y - green.y)), 20.0) << "the halves side by side";
}

// renderDrawGlow of a function drawing the lit box, laid half over the same frame: the pixels
// around the box's bright faces brighten, those far from it hardly change.
TEST(CliScriptPasses, AGlowPassBleedsABrightObjectOntoItsNeighbours) {
    WriteFloor("glowfloor", {levels::Solid(vmake(-1.5f, -3, -1.5f), vmake(1.5f, 0, 1.5f))});
    if (HasFatalFailure()) return;
    const std::string eye = "0.0, -8.0, -9.0", target = "0.0, -1.5, 0.0";
    const std::string lit = std::string("\tp.x = -2.0; p.y = -5.0; p.z = -4.0;\n") + WHITE +
                            "\tdrawLightWithRange(p, c, 0.1, 12.0, 0);\n";
    const std::string globals = "vector p;\nvector c;\nint r;\nint glowing()\n{\n\tclearRenderRGBA(0.0, 0.0, 0.0, 1.0);\n"
                                "\trenderDrawScene(1);\n" + lit + "\treturn 0;\n}\n";
    std::string out;
    const PassShot plain(PlayShot("glowfloor", "noglow", PassScript(globals, eye, target, lit), &out));
    ASSERT_EQ(plain.image.X * 1000 + plain.image.Y, 256256) << out;
    const PassShot glow(PlayShot("glowfloor", "glow",
                                 PassScript(globals, eye, target,
                                            lit + "\tr = renderDrawGlow(2, 8, \"glowing\");\n"
                                                  "\tquadBlendColor(r, 0, 0, 256, 256, 1.0, 1.0, 1.0, 0.5);\n"),
                                 &out));
    ASSERT_EQ(glow.image.X * 1000 + glow.image.Y, 256256) << out;
    // Distance of each pixel to the bright pixels of the plain frame (city block, up to 64).
    std::vector<int> d(256 * 256, 64);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            if (plain.grey(x, y) > 200) d[(size_t)y * 256 + x] = 0;
    for (int pass = 0; pass < 2; pass++)
        for (int k = 0; k < 256 * 256; k++) {
            const int i = pass ? 256 * 256 - 1 - k : k, x = i % 256, y = i / 256, s = pass ? 1 : -1;
            const int nx = x + s, ny = y + s;
            if (nx >= 0 && nx < 256) d[(size_t)i] = std::min(d[(size_t)i], d[(size_t)(y * 256 + nx)] + 1);
            if (ny >= 0 && ny < 256) d[(size_t)i] = std::min(d[(size_t)i], d[(size_t)(ny * 256 + x)] + 1);
        }
    double near = 0, far = 0;
    int nearCount = 0, farCount = 0, bright = 0;
    for (int i = 0; i < 256 * 256; i++) {
        const int x = i % 256, y = i / 256, change = glow.grey(x, y) - plain.grey(x, y);
        bright += d[(size_t)i] == 0;
        if (d[(size_t)i] >= 1 && d[(size_t)i] <= 4) near += change, nearCount++;
        if (d[(size_t)i] >= 60) far += change, farCount++;
    }
    ASSERT_GT(bright, 100) << "the light makes the box bright";
    EXPECT_GT(near / nearCount, 8.0);
    EXPECT_LT(std::fabs(far / std::max(farCount, 1)), near / nearCount / 2);
}

// The frame's own glow pass, asked for by setGlow in a play that leaves the frame to the editor's
// view, 800 x 500 (the panels take the right of the window): the view blurred and added onto
// itself, most around the bright box; setGlow(0, 0) and no setGlow at all (the scene's glow, 0)
// give the same frame, without glow.
TEST(CliScriptPasses, SetGlowGivesTheFramesAutomaticGlow) {
    {
        std::unique_ptr<ZOR> z(new ZOR);
        levels::AddWorld(*z, levels::Solid(vmake(-4, -1, -1), vmake(-2, 1, 1)));
        z->NbLights = 0;
        SaveWhite(*z, "autoglow");
    }
    if (HasFatalFailure()) return;
    auto script = [](const std::string& open) {
        return "void OPEN()\n{\n" + open +
               "}\nvoid LOOP()\n{\n\tsetCamera(0.0, -2.0, -10.0);\n\tsetTarget(0.0, 0.0, 0.0);\n}\nvoid CLOSE()\n{\n}\n";
    };
    std::string out;
    const PassShot none(PlayShot("autoglow", "autoglow_none", script(""), &out, "800x500"));
    ASSERT_EQ(none.image.X * 1000 + none.image.Y, 800500) << out;
    const PassShot off(PlayShot("autoglow", "autoglow_off", script("\tsetGlow(0, 0);\n"), &out, "800x500"));
    ASSERT_EQ(off.image.X * 1000 + off.image.Y, 800500) << out;
    const PassShot on(PlayShot("autoglow", "autoglow_on", script("\tsetGlow(2, 8);\n"), &out, "800x500"));
    ASSERT_EQ(on.image.X * 1000 + on.image.Y, 800500) << out;
    EXPECT_NE(out.find("restored yes"), std::string::npos) << out;
    int changed = 0;
    for (int y = 0; y < 500; y++)
        for (int x = 0; x < 800; x++) changed += std::abs(none.grey(x, y) - off.grey(x, y)) > 1;
    EXPECT_EQ(changed, 0) << "setGlow(0, 0) and the scene's glow 0 draw no glow";
    // The 3D view (left of the panels, below the files bar): the box's pixels (grey, where the
    // sky behind is brown), and each pixel's distance to them (city block, up to 64).
    const int W = 560, top = 30, H = 500 - top;
    std::vector<int> d((size_t)W * H, 64);
    int box = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (std::abs(off.at(x, y + top, 0) - off.at(x, y + top, 2)) < 8 && off.at(x, y + top, 0) > 40)
                d[(size_t)y * W + x] = 0, box++;
    for (int pass = 0; pass < 2; pass++)
        for (int k = 0; k < W * H; k++) {
            const int i = pass ? W * H - 1 - k : k, x = i % W, y = i / W, s = pass ? 1 : -1;
            const int nx = x + s, ny = y + s;
            if (nx >= 0 && nx < W) d[(size_t)i] = std::min(d[(size_t)i], d[(size_t)(y * W + nx)] + 1);
            if (ny >= 0 && ny < H) d[(size_t)i] = std::min(d[(size_t)i], d[(size_t)(ny * W + x)] + 1);
        }
    // The mean brightening on the box, 1 to 4 pixels from it, 32 to 48 away, and beyond 64.
    double sum[4] = {0, 0, 0, 0};
    int count[4] = {0, 0, 0, 0}, darker = 0;
    for (int i = 0; i < W * H; i++) {
        const int x = i % W, y = i / W + top, change = on.grey(x, y) - off.grey(x, y), k = d[(size_t)i];
        darker += change < -2;
        const int band = k == 0 ? 0 : k <= 4 ? 1 : k >= 32 && k <= 48 ? 2 : k >= 64 ? 3 : -1;
        if (band >= 0) sum[band] += change, count[band]++;
    }
    ASSERT_GT(box, 2000) << "the box is seen";
    for (int b = 0; b < 4; b++) {
        ASSERT_GT(count[b], 500) << b;
        sum[b] /= count[b];
    }
    EXPECT_EQ(darker, 0) << "the glow is added";
    EXPECT_GT(sum[0], 30.0) << "the box glows";
    EXPECT_GT(sum[1], 2 * sum[2]) << "onto its neighbours, fading away from it";
    EXPECT_GT(sum[3], 3.0) << "the sky glows too";
}

// The script's glow pass in the rendered view: the glow function that setGlowFunction names draws
// the glowing parts in place of the view (here the whole surface white), blurred and added onto
// the frame; with setGlow(0, 0) no glow pass runs.
TEST(CliScriptPasses, TheGlowFunctionDrawsTheFramesGlowInTheRenderedView) {
    {
        std::unique_ptr<ZOR> z(new ZOR);
        levels::AddWorld(*z, levels::Solid(vmake(-4, -1, -1), vmake(-2, 1, 1)));
        z->NbLights = 0;
        SaveWhite(*z, "glowfunction");
    }
    if (HasFatalFailure()) return;
    auto script = [](const std::string& glow) {
        return "int white()\n{\n\tclearRenderRGBA(1.0, 1.0, 1.0, 1.0);\n\treturn 0;\n}\nvoid OPEN()\n{\n\tToggleSuperRendu(1);\n\t" +
               glow + "\n\tsetGlowFunction(\"white\");\n}\nvoid LOOP()\n{\n\tsetCamera(0.0, -2.0, -10.0);\n"
               "\tsetTarget(0.0, 0.0, 0.0);\n}\nvoid CLOSE()\n{\n}\n";
    };
    std::string out;
    const PassShot off(PlayShot("glowfunction", "glowfunction_off", script("setGlow(0, 0);"), &out, "800x500"));
    ASSERT_EQ(off.image.X * 1000 + off.image.Y, 800500) << out;
    const PassShot on(PlayShot("glowfunction", "glowfunction_on", script("setGlow(2, 8);"), &out, "800x500"));
    ASSERT_EQ(on.image.X * 1000 + on.image.Y, 800500) << out;
    // The 3D view, left of the panels and below the files bar: white all over with the glow.
    int brightened = 0, count = 0;
    for (int y = 40; y < 500; y += 4)
        for (int x = 0; x < 550; x += 4) {
            count++;
            brightened += on.grey(x, y) > 240 && on.grey(x, y) > off.grey(x, y) + 40;
        }
    EXPECT_GT(brightened, count * 9 / 10) << brightened << " of " << count;
}

namespace {

// A room (world object 0) with a box 3 to 5 ahead of the eye at (0, -4, 0) (world object 1), no
// light, texture 1 red | green; saved as fogroom.zor.
void WriteFogRoom() {
    std::unique_ptr<ZOR> z(new ZOR);
    z->WorldSmoothing[levels::AddWorld(*z, levels::Room(vmake(-20, -12, -20), vmake(20, 0, 20)))] = 1;
    levels::AddWorld(*z, levels::Solid(vmake(-1, -5, 3), vmake(1, -3, 5)));
    z->NbLights = 0;
    RedGreen(*z);
    SaveWhite(*z, "fogroom");
}

}  // namespace

// drawBrouillard's layer of texture 1 over a black frame, seen along +z and then a quarter turn
// round: the pattern moves a quarter of a texture width (two widths span the frame: 32 pixels).
TEST(CliScriptPasses, AFogLayerShiftsWithTheHeading) {
    WriteFogRoom();
    if (HasFatalFailure()) return;
    auto layer = [](const std::string& target) {
        return "void OPEN()\n{\n\tsetFov(90.0);\n}\nvoid LOOP()\n{\n\trenderBEGIN();\n\tsetCamera(0.0, -4.0, 0.0);\n\tsetTarget(" +
               target + ");\n\tclearRenderRGBA(0.0, 0.0, 0.0, 1.0);\n\tdrawBrouillard(10.0, 1.0, 1.0, 1.0, 1.0, 1);\n"
               "\trenderEND();\n}\nvoid CLOSE()\n{\n}\n";
    };
    std::string out;
    const PassShot ahead(PlayShot("fogroom", "fogahead", layer("0.0, -4.0, 10.0"), &out));
    ASSERT_EQ(ahead.image.X * 1000 + ahead.image.Y, 256256) << out;
    const PassShot turned(PlayShot("fogroom", "fogturned", layer("10.0, -4.0, 0.0"), &out));
    ASSERT_EQ(turned.image.X * 1000 + turned.image.Y, 256256) << out;
    // The shift of the middle row that matches best.
    int best = 0;
    long bestError = -1;
    for (int shift = -64; shift <= 64; shift++) {
        long e = 0;
        for (int x = 64; x < 192; x++)
            for (int c = 0; c < 2; c++) e += std::abs(ahead.at(x, 128, c) - turned.at(x + shift, 128, c));
        if (bestError < 0 || e < bestError) bestError = e, best = shift;
    }
    EXPECT_EQ(std::abs(best), 32);
    EXPECT_LT(bestError, 128 * 2 * 8);
    const Lit red = Dominant(ahead, 0), green = Dominant(ahead, 1);
    EXPECT_GT(red.count, 256 * 40);
    EXPECT_GT(green.count, 256 * 40);
}

// Over the scene, a red layer at distance 8 tints the wall beyond it and not the box before it.
TEST(CliScriptPasses, AFogLayerTintsWhatLiesBeyondIt) {
    WriteFogRoom();
    if (HasFatalFailure()) return;
    auto tinted = [&](const std::string& fog) {
        return "void OPEN()\n{\n\tsetFov(90.0);\n\tToggleSuperRendu(1);\n\trenderDrawChooseMethodStatic(0);\n}\n"
               "void LOOP()\n{\n\trenderBEGIN();\n\tsetCamera(0.0, -4.0, 0.0);\n"
               "\tsetTarget(0.0, -4.0, 10.0);\n\tclearRenderRGBA(0.0, 0.0, 0.0, 1.0);\n\tclearStencil();\n"
               "\trenderDrawSceneShadows(1, 2);\n" + fog + "\trenderEND();\n}\nvoid CLOSE()\n{\n}\n";
    };
    std::string out;
    const PassShot clear(PlayShot("fogroom", "fogless", tinted(""), &out));
    ASSERT_EQ(clear.image.X * 1000 + clear.image.Y, 256256) << out;
    const PassShot fogged(PlayShot("fogroom", "fogged", tinted("\tdrawBrouillard(8.0, 1.0, 0.0, 0.0, 0.6, 0);\n"), &out));
    ASSERT_EQ(fogged.image.X * 1000 + fogged.image.Y, 256256) << out;
    // The box ahead (distance 3 to 5) in the middle of the frame; the far wall (20) above it.
    auto redder = [&](int x, int y) { return (fogged.at(x, y, 0) - fogged.at(x, y, 2)) - (clear.at(x, y, 0) - clear.at(x, y, 2)); };
    EXPECT_LE(std::abs(redder(128, 128)), 2) << "the box lies before the layer";
    EXPECT_GT(redder(128, 20), 40) << "the wall beyond it takes its colour";
}

// heightmapSceneDraw over a box (an added object, its top at y -2) in a play: the frame's middle
// decodes to (-2 - -3) / 4 = 0.25 within 1/65,025.
TEST(CliScriptPasses, AHeightMapDecodesToTheHeightOfTheTop) {
    {
        std::unique_ptr<ZOR> z(new ZOR);
        CObject3D* box = new CObject3D;
        box->Cube(3, 2, 3);
        box->Coo = vmake(0, -1, 0);
        levels::AddAdded(*z, box);
        z->NbLights = 0;
        SaveWhite(*z, "heightbox");
    }
    if (HasFatalFailure()) return;
    std::string out;
    const PassShot s(PlayShot("heightbox", "heightmap",
                              "vector c;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\n\trenderBEGIN();\n"
                              "\tclearRenderRGBA(0.0, 0.0, 0.0, 1.0);\n\theightmapSceneDraw(20.0, 20.0, c, -3.0, 4.0, 0);\n"
                              "\trenderEND();\n}\nvoid CLOSE()\n{\n}\n",
                              &out));
    ASSERT_EQ(s.image.X * 1000 + s.image.Y, 256256) << out;
    const double t = 2.0 * (255.0 * s.at(128, 128, 2) + s.at(128, 128, 1)) / 65025.0 - 1.0;
    EXPECT_NEAR(t, 0.25, 1.0 / 65025.0 + 1e-9);
    EXPECT_EQ(s.at(128, 128, 0), 0);
    EXPECT_EQ(s.at(5, 5, 1) + s.at(5, 5, 2), 0) << "nothing but the box";
}

namespace {

// +x red, -x cyan, +y green, -y magenta, +z blue, -z yellow (y the system's down).
const unsigned ROOM_COLOURS[6] = {0xFF0000, 0x00FFFF, 0x00FF00, 0xFF00FF, 0x0000FF, 0xFFFF00};

// A room whose six walls, 10 apart, are six world objects of the six colours, a white light in
// its middle; saved as NAME.zor without its lighting computed.
void WriteColouredRoom(const std::string& name) {
    std::unique_ptr<ZOR> z(new ZOR);
    const float h = 5;
    for (int axis = 0; axis < 3; axis++)
        for (int side = 0; side < 2; side++) {
            const float s = side ? -h : h;
            auto p = [&](float u, float v) { return axis == 0 ? vmake(s, u, v) : axis == 1 ? vmake(u, s, v) : vmake(u, v, s); };
            std::vector<levels::Tri> t;
            const CVector n = axis == 0 ? vmake(-s, 0, 0) : axis == 1 ? vmake(0, -s, 0) : vmake(0, 0, -s);
            levels::Quad(t, p(-h, -h), p(h, -h), p(h, h), p(-h, h), n);
            CObject3D* wall = levels::Mesh(t, vscale(p(0, 0), 1.0f), 0);
            for (int f = 0; f < wall->nFaces; f++) wall->Faces[f].nT = (short)(2 * axis + side);
            levels::AddWorld(*z, wall);
            Plain(*z, 2 * axis + side, ROOM_COLOURS[2 * axis + side]);
        }
    // A white light in the middle, out of reach of no wall.
    z->NbLights = 1;
    CLightAPI& l = z->LightRecords[0];
    l.Position = vmake(0, 0, 0);
    l.Color[0] = l.Color[1] = l.Color[2] = 1;
    l.Attenuation = 1;
    l.Range = 40;
    l.Shadow = 0;
    ASSERT_TRUE(z->Save((Here() + "/" + name + ".zor").c_str(), false, 0, false, 0));
    z->Clean();
}

// The environment map of the room seen from its middle, w x h (a square map, or laid over a
// square frame): its six axis directions (its poles, and the equator at longitudes 0, 1/4, 1/2
// and 3/4 of a turn) each show the wall that lies that way. The map's polar axis is the world's x,
// longitude 0 its z, a quarter turn its y.
void ExpectRoomDirections(const PassShot& map, const int (&expected)[6] = {0, 1, 4, 5, 2, 3}) {
    const int n = map.image.X;
    ASSERT_EQ(map.image.Y, n);
    // The wall whose colour a pixel shows: its channels above half of its brightest one.
    auto wall = [&](int x, int y) {
        const int r = map.at(x, y, 0), g = map.at(x, y, 1), b = map.at(x, y, 2), m = std::max(r, std::max(g, b));
        if (m < 8) return -1;
        const unsigned key = (r * 2 > m ? 0xFF0000u : 0) | (g * 2 > m ? 0x00FF00u : 0) | (b * 2 > m ? 0x0000FFu : 0);
        for (int k = 0; k < 6; k++)
            if (ROOM_COLOURS[k] == key) return k;
        return -1;
    };
    // Pole, pole, then longitudes 0, 1/2, 1/4 and 3/4 of a turn along the equator: three pairs.
    const int at[6][2] = {{n / 2, 0}, {n / 2, n - 1}, {0, n / 2}, {(n - 1) / 2, n / 2}, {(n - 1) / 4, n / 2}, {3 * (n - 1) / 4, n / 2}};
    // Walls: 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z.
    for (int k = 0; k < 6; k++) EXPECT_EQ(wall(at[k][0], at[k][1]), expected[k]) << "direction " << k;
}

}  // namespace

// createTextureWithProbe (the editor's probe capture) at the middle of the coloured room, in a
// play whose rendered mode computes the lighting the capture draws with; the map laid over the
// whole frame.
TEST(CliScriptPasses, AProbeOfAColouredRoomPutsEachWallInItsDirection) {
    WriteColouredRoom("room6");
    if (HasFatalFailure()) return;
    std::string out;
    const PassShot map(PlayShot("room6", "room6",
                                "vector p;\nint t;\nint done;\nvoid OPEN()\n{\n\tsetFov(90.0);\n\tToggleSuperRendu(1);\n"
                                "\trenderDrawChooseMethodStatic(0);\n}\nvoid LOOP()\n{\n\tif (done == 0)\n\t{\n"
                                "\t\tt = createTextureWithProbe(p);\n\t\tdone = 1;\n\t}\n\trenderBEGIN();\n"
                                "\tclearRenderRGBA(0.0, 0.0, 0.0, 1.0);\n\tquad(t, 0, 0, 256, 256, 0.0, 0.0, 1.0, 1.0);\n"
                                "\trenderEND();\n}\nvoid CLOSE()\n{\n}\n",
                                &out));
    ASSERT_EQ(map.image.X * 1000 + map.image.Y, 256256) << out;
    ExpectRoomDirections(map);
}

// The script's own probe of the coloured room: six views (each face's lens and view from
// setViewWithProbe, the scene pass's view from setOwnView) rendered into a secondary surface, each
// copied into its tile of the cross by setDataSecondaryToProbe, the map made by
// createEnvMapFromProbe into a script buffer, laid over the frame as a texture. The map as
// createEnvMapFromProbe computes it, which the editor's probe texture holds turned by 180 degrees:
// its poles show the -x and +x walls, the equator +z, -z, -y and +y (the tiles' faces: (0, 1) -x
// for the map's up, (1, 1) +z for its longitude 0, (1, 0) -y a quarter turn on).
TEST(CliScriptPasses, AScriptsSixViewsOfTheColouredRoomPutEachWallInItsDirection) {
    WriteColouredRoom("room6views");
    if (HasFatalFailure()) return;
    std::string out;
    std::string faces;
    const char* const views[6][5] = {{"+z", "1", "1", "0", "0"}, {"-z", "1", "3", "1", "1"}, {"+x", "2", "1", "0", "0"},
                                     {"-x", "0", "1", "0", "0"}, {"+y", "1", "2", "0", "0"}, {"-y", "1", "0", "0", "0"}};
    for (const auto& v : views)
        faces += std::string("\t\tsetRenderTarget(50039, 0);\n\t\tsetViewWithProbe(p, \"") + v[0] +
                 "\", mv, cam, targ, 1);\n\t\tsetOwnView(cam, targ, 0.0);\n\t\trenderDrawScene(1);\n\t\tcopied = copied + setDataSecondaryToProbe(50039, " +
                 v[1] + ", " + v[2] + ", " + v[3] + ", " + v[4] + ");\n";
    const PassShot map(PlayShot("room6views", "room6views",
                                "vector p;\nvector cam;\nvector targ;\nmatrix mv;\nint copied;\nint done;\nchar buf[262144];\n"
                                "void OPEN()\n{\n\tsetFov(90.0);\n\tToggleSuperRendu(1);\n\trenderDrawChooseMethodStatic(0);\n}\n"
                                "void LOOP()\n{\n\trenderBEGIN();\n\tif (done == 0)\n\t{\n\t\tinitProbe(256);\n" + faces +
                                    "\t\tcreateEnvMapFromProbe(256, \"buf\");\n\t\tinitTexture(20, \"buf\", 256, 256);\n"
                                    "\t\tdone = 1;\n\t}\n\trestoreRenderTarget();\n\tclearRenderRGBA(0.0, 0.0, 0.0, 1.0);\n"
                                    "\tif (copied == 6) quad(20, 0, 0, 256, 256, 0.0, 0.0, 1.0, 1.0);\n\trenderEND();\n}\n"
                                    "void CLOSE()\n{\n}\n",
                                &out));
    ASSERT_EQ(map.image.X * 1000 + map.image.Y, 256256) << out;
    ExpectRoomDirections(map, {1, 0, 4, 5, 3, 2});
}

// `kestomar render probe` of the same room, whose lighting the file does not hold: the lighting
// computed first, the 2048 x 2048 map shows each wall in its direction (it came out black).
TEST(CliScriptPasses, RenderProbeOfTheColouredRoomPutsEachWallInItsDirection) {
    WriteColouredRoom("room6cli");
    if (HasFatalFailure()) return;
    const std::string here = Here();
    setenv("XDG_DATA_HOME", (here + "/xdg").c_str(), 1);
    std::string o, e;
    ASSERT_EQ(cli_test::run({"render", "probe", here + "/room6cli.zor", "0", "0", "0", here + "/room6cli.png"}, &o, &e), 0)
        << o << e;
    EXPECT_NE(o.find("size 2048 2048\n"), std::string::npos) << o;
    const PassShot map(here + "/room6cli.png");
    ASSERT_EQ(map.image.X * 10000 + map.image.Y, 20482048);
    ExpectRoomDirections(map);
}
