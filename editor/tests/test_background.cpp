// The background image, the fog layer and the ground grid on the headless context: what reaches
// the render device's batches and the pixels of the frame.
#include "editor/background.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/renderscene.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/overlay.h"
#include "mesh/object3d.h"
#include "platform/shell/userfolder.h"
#include "render/vertexbuffer.h"
#include "scriptlib/fogvars.h"
#include "softrender/raytrace.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace memoryscene;

constexpr float PI = 3.14159265358979f;

// A w x h PNG file of one colour.
void plainPng(const char* path, int r, int g, int b) {
    std::vector<unsigned char> rgba(8 * 8 * 4);
    for (size_t k = 0; k < rgba.size(); k += 4) rgba[k] = (unsigned char)r, rgba[k + 1] = (unsigned char)g,
                                                 rgba[k + 2] = (unsigned char)b, rgba[k + 3] = 255;
    IMAGE_DATAS image = {rgba.data(), 8, 8, 0, 0};
    QUICKSAVE_PNG(path, &image, 0);
}

struct Background : Overlay {
    void SetUp() override {
        Overlay::SetUp();
        BACKGROUND = 1;
        SETBACKGROUND = -1;
        init_back = 0;
        NameOfBackGroundImagePrev[0] = 0;
        NameOfBackGroundImage[0] = 0;
        ANIM = 0;
        TAG_ANIM_SHOWGRID = 1;
        TOGGLE_GRID = 1;
        processing_world_illumination = 0;
    }
    void TearDown() override {
        Clear();
        BACKGROUND = 1;
        SETBACKGROUND = -1;
        NameOfBackGroundImage[0] = NameOfBackGroundImagePrev[0] = 0;
        ANIM = 0;
        TAG_ANIM_SHOWGRID = 1;
        TOGGLE_GRID = 1;
        // The frame function draws nothing while a world lighting is computed.
        processing_world_illumination = 0;
        Overlay::TearDown();
    }
    // Pixels of the last frame near a colour.
    int near(int r, int g, int b) const {
        return count(0, 0, W, H, [&](std::array<int, 3> p) { return Near(p, r, g, b, 6); });
    }
};

TEST_F(Background, ImageAndRefusedNames) {
    plainPng("bg_red.png", 255, 0, 0);
    std::ofstream("bg_bad.png") << "not an image at all";
    std::strcpy(NameOfBackGroundImage, "bg_red.png");
    frame([] { DrawBack(); });
    EXPECT_EQ(near(255, 0, 0), W * H);
    EXPECT_STREQ(NameOfBackGroundImagePrev, "bg_red.png");
    EXPECT_EQ(init_back, 1);
    // A missing file and a file that does not decode: the name goes back, the image stays.
    for (const char* refused : {"bg_missing.png", "bg_bad.png"}) {
        SCOPED_TRACE(refused);
        std::strcpy(NameOfBackGroundImage, refused);
        frame([] { DrawBack(); });
        EXPECT_STREQ(NameOfBackGroundImage, "bg_red.png");
        EXPECT_EQ(near(255, 0, 0), W * H);
    }
    // A texture the scripts chose: drawn in its place, the image not reloaded.
    std::vector<unsigned char> green(16 * 16 * 4, 0);
    for (size_t k = 0; k < green.size(); k += 4) green[k + 1] = green[k + 3] = 255;
    Render.CreateTexture(5, 16, 16, green.data(), 16, 16, 0);
    plainPng("bg_blue.png", 0, 0, 255);
    std::strcpy(NameOfBackGroundImage, "bg_blue.png");
    SETBACKGROUND = 5;
    frame([] { DrawBack(); });
    EXPECT_EQ(near(0, 255, 0), W * H);
    EXPECT_STREQ(NameOfBackGroundImagePrev, "bg_red.png");
    // Back to the image: the new name loads now.
    SETBACKGROUND = -1;
    frame([] { DrawBack(); });
    EXPECT_EQ(near(0, 0, 255), W * H);
    EXPECT_STREQ(NameOfBackGroundImagePrev, "bg_blue.png");
    BACKGROUND = 0;
    frame([] { DrawBack(); });
    EXPECT_EQ(near(0, 0, 0), W * H);
    // LoadBack reloads whatever the name says, FreeBack frees the texture while shown.
    BACKGROUND = 1;
    std::strcpy(NameOfBackGroundImage, "bg_red.png");
    LoadBack();
    frame([] { DrawBack(); });
    EXPECT_EQ(near(255, 0, 0), W * H);
    FreeBack();
    EXPECT_FALSE(Render.IsActiveTexture(BACKGROUND_TEXTURE));
}

TEST(AngleRotation, Headings) {
    const struct {
        CVector to;
        float heading;
    } cases[] = {
        {{1, 0, 0}, 0},          {{0, 0, 1}, PI / 2},     {{-1, 0, 0}, PI},  {{0, 0, -1}, -PI / 2},
        {{1, 0, 1}, PI / 4},     {{-1, 0, -1}, -3 * PI / 4},
        {{0, 1, 0}, PI / 2},     // vertical
        {{0, -5, 0}, PI / 2},    // vertical downwards too
        {{0, 0, 0}, PI / 2},     // no direction at all
    };
    const CVector from = {3, 4, 5};
    for (const auto& c : cases) {
        const float a = angle_rotation(from, {from.x + c.to.x, from.y + c.to.y, from.z + c.to.z});
        EXPECT_NEAR(a, c.heading, 1e-5f) << c.to.x << " " << c.to.y << " " << c.to.z;
        EXPECT_GE(a, -PI - 1e-6f);
        EXPECT_LE(a, PI + 1e-6f);
    }
}

// The fog layer's quad: its texture centred on (pi - heading) / 2 pi, two texture widths across,
// half-height distance x height / (focal x 10), farther layers deeper.
TEST_F(Background, FogLayerQuad) {
    const struct {
        CVector target;
        float u;
    } cases[] = {{{-1, 0, 0}, 0.0f}, {{1, 0, 0}, 0.5f}, {{0, 0, 1}, 0.25f}};
    FOG_nt = 1023;
    for (const auto& c : cases) {
        float depth[2];
        for (int d = 0; d < 2; d++) {
            const float distance = d ? 400.0f : 100.0f;
            EXPECT_TRUE(Render.BEGIN());
            Render.SetViewport(0, 0, W, H);
            Look({0, 0, 0}, c.target);
            Render.Flush();
            DrawBrouillard((float)W, (float)H, distance, 0);
            ASSERT_EQ(Render.QuadCount, 1);
            const float* uv = Render.QuadBatch.TexCoo[0];
            EXPECT_NEAR(uv[0], c.u - 1, 1e-5f);
            EXPECT_NEAR(uv[2], c.u + 1, 1e-5f);
            const float k = distance * H / (Render.Focal * 10);
            EXPECT_NEAR(std::fabs(uv[5] - uv[1]), 2 * k, 1e-4f);
            depth[d] = Render.QuadBatch.Positions[2];
            EXPECT_NEAR(Render.QuadBatch.Colors[3], 0.15f, 1e-6f);
            Render.Flush();
            Render.END();
        }
        EXPECT_NE(depth[0], depth[1]);
    }
    FOG_nt = 0;
}

// The lines of the grid's last draw, from the device's world line batch.
struct Segment {
    CVector a, b;
    float r, g, b_;
};
std::vector<Segment> gridLines() {
    const CVertexBuffer& vb = Render.WorldLines;
    std::vector<Segment> lines;
    for (int v = 0; v + 1 < vb.nVerticesActif; v += 2) {
        const float* p = vb.Positions + 3 * v;
        const float* c = vb.Colors + 4 * v;
        lines.push_back({{p[0], p[1], p[2]}, {p[3], p[4], p[5]}, c[0], c[1], c[2]});
    }
    return lines;
}

TEST_F(Background, GridHeightLinesAndTicks) {
    const struct {
        const char* name;
        float boxTop;  // -1: no object
        int processing;
        float height;
    } cases[] = {
        {"no objects", -1, 0, 0},
        {"an object reaching y = 3.5", 3.5f, 0, 3.5f},
        {"an object above the ground", -2, 0, 0},
        {"while the world lighting is computed", 3.5f, 666, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        if (c.boxTop != -1) {
            World(Box(vmake(0, 0, 0)));
            Scene.WorldObjects[0]->Rare->BoxMinMax[3] = c.boxTop;
        }
        processing_world_illumination = c.processing;
        frame([] {
            Look({30, -40, -50}, {0, 0, 0});
            DrawGrid();
        });
        const std::vector<Segment> lines = gridLines();
        ASSERT_EQ(lines.size(), 130u);
        std::map<std::string, int> kinds;
        for (const Segment& s : lines) {
            EXPECT_EQ(s.a.y, c.height);
            EXPECT_EQ(s.b.y, c.height);
            const bool alongZ = s.a.x == s.b.x;
            EXPECT_NEAR(alongZ ? s.b.z - s.a.z : s.b.x - s.a.x, 256.0f, 1e-4f);
            char key[64];
            std::snprintf(key, sizeof key, "%s %.1f %.1f %.1f", alongZ ? "z" : "x", s.r, s.g, s.b_);
            kinds[key]++;
        }
        const std::map<std::string, int> expected = {
            {"z 0.8 0.8 0.8", 48}, {"x 0.8 0.8 0.8", 48}, {"z 0.0 0.0 0.0", 16},
            {"x 0.0 0.0 0.0", 16}, {"z 0.0 0.0 1.0", 1},  {"x 1.0 0.0 0.0", 1},
        };
        EXPECT_EQ(kinds, expected);
        // 15 ticks each way, four triangles each.
        EXPECT_EQ(triflatvb.nVerticesActif, 2 * 15 * 4 * 3);
        // The plane is dark grey, the axes red and blue on it, the lines light.
        EXPECT_GT(near(51, 51, 51), W * H / 4);
        EXPECT_GT(count(0, 0, W, H, [](std::array<int, 3> p) { return p[0] > 200 && p[1] < 40 && p[2] < 40; }), 20);
        EXPECT_GT(count(0, 0, W, H, [](std::array<int, 3> p) { return p[2] > 200 && p[0] < 40 && p[1] < 40; }), 20);
        EXPECT_GT(near(204, 204, 204), 200);
    }
}

// While the scene's script plays with the grid hidden nothing is drawn and no state changes.
TEST_F(Background, GridHiddenWhilePlaying) {
    const struct {
        int anim, show, toggle;
        bool drawn;
    } cases[] = {{1, 0, 1, false}, {1, 1, 1, true}, {0, 0, 1, true}, {0, 1, 0, false}};
    for (const auto& c : cases) {
        ANIM = c.anim;
        TAG_ANIM_SHOWGRID = c.show;
        TOGGLE_GRID = c.toggle;
        Render.WorldLines.nVerticesActif = 0;
        int texture = -1;
        float world = 0;
        frame([&] {
            Look({30, -40, -50}, {0, 0, 0});
            Render.SetTexture(5);
            CMatrix m;
            m.Id();
            m.m[0][0] = 2;
            Render.LoadWorldMatrix(m);
            DrawGrid();
            texture = Render.StageTextures[0];
            world = Render.World.m[0][0];
        });
        EXPECT_EQ(Render.WorldLines.nVerticesActif > 0, c.drawn) << c.anim << c.show << c.toggle;
        EXPECT_EQ(near(0, 0, 0) < W * H, c.drawn);
        if (c.anim && !c.show) {
            EXPECT_EQ(texture, 5);
            EXPECT_EQ(world, 2.0f);
        }
    }
    ANIM = 0;
    TAG_ANIM_SHOWGRID = 1;
    TOGGLE_GRID = 1;
}

}  // namespace
