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

// A play of NAME.zor running the script text, two frames, 256 x 256, its shot NAME.png; the
// play's output and error into out (for the failure message). A copy of the shot goes to
// KESTOMAR_TEST_SHOTS when set.
std::string PlayShot(const std::string& scene, const std::string& name, const std::string& script, std::string* out) {
    const std::string here = Here();
    WriteFile(here + "/" + name + ".kss", script);
    setenv("XDG_DATA_HOME", (here + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::string o, e;
    const int status = cli_test::run({"script", "play", here + "/" + scene + ".zor", "--script", here + "/" + name + ".kss",
                                      "--frames", "2", "--shot", here + "/" + name + ".png", "--size", "256x256"},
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

// The lit pixels of a shot (grey above `level`): count and mean column and row.
struct Lit {
    int count = 0;
    double x = 0, y = 0;
};
Lit LitPixels(const PassShot& s, int level) {
    Lit l;
    for (int y = 0; y < s.image.Y; y++)
        for (int x = 0; x < s.image.X; x++)
            if (s.grey(x, y) > level) {
                l.count++;
                l.x += x;
                l.y += y;
            }
    if (l.count) {
        l.x /= l.count;
        l.y /= l.count;
    }
    return l;
}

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
