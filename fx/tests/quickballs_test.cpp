// Quick balls: the store and its limit, the resets and settings through the built-in entries,
// and the generated splat texture.
#include "effects/tests/textcheck.h"
#include "fx/quickballdraw.h"
#include "fx/quickballs.h"
#include "fx/script_fx.h"
#include "render/3d_api_base.h"
#include "render/tests/renderdevice.h"
#include "scene/zor.h"
#include "script/variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

Variable* args(std::vector<Variable>& v, std::initializer_list<double> values) {
    v.assign(values.size(), Variable());
    size_t i = 0;
    for (double x : values) {
        v[i].intValue = (int)x;
        v[i].floatValue = (float)x;
        i++;
    }
    return v.data();
}

}  // namespace

TEST(QuickBalls, StoreLimitAndResets) {
    std::vector<Variable> a;
    EXPECT_EQ(script_reset_quickball(args(a, {})), 0);
    EXPECT_EQ(CST_QUICKBALLS.x, 0.0075f);
    EXPECT_EQ(CST_QUICKBALLS.y, 0.35f);
    for (int i = 0; i < QUICKBALLS_MAX; i++) ASSERT_EQ(quickballAdd((float)(i % 100), -(float)(i / 100), 3, 1), 0);
    EXPECT_EQ(script_add_quickball(args(a, {1, 2, 3, 4})), -1);  // the 65,537th
    EXPECT_EQ(nQuickBalls, QUICKBALLS_MAX);
    EXPECT_EQ(QB_VolumMax.x, 99.0f);
    EXPECT_EQ(QB_VolumMin.y, -655.0f);
    // The extra reset keeps the volume; the full one clears it.
    EXPECT_EQ(script_resetextra_quickball(args(a, {2})), 0);
    EXPECT_EQ(nQuickBalls, 0);
    EXPECT_EQ(CST_QUICKBALLS.z, 2.0f);
    EXPECT_EQ(QB_VolumMin.y, -655.0f);
    float p[3] = {5, 6, 7};
    args(a, {0, 9});
    a[0].floatData = p;
    a[0].ownsData = 0;
    EXPECT_EQ(script_addV_quickball(a.data()), 0);
    a[0].floatData = nullptr;
    EXPECT_EQ(QuickBalls[0][2], 7.0f);
    EXPECT_EQ(QuickBalls[0][3], 9.0f);
    script_reset_quickball(args(a, {}));
    EXPECT_EQ(QB_VolumMin.x, 100000.0f);
    EXPECT_EQ(script_add_quickball(args(a, {1, 2, 3, 4})), 0);
    EXPECT_EQ(QB_VolumMin.x, 1.0f);
    EXPECT_EQ(QB_VolumMax.z, 3.0f);
}

TEST(QuickBalls, Settings) {
    std::vector<Variable> a;
    struct Case {
        int onoff;
        unsigned char on;
    } cases[] = {{1, 1}, {2, 0}, {0, 0}};
    for (const Case& c : cases) {
        script_draw_quickball_set_param(args(a, {(double)c.onoff}));
        EXPECT_EQ(QUICKBALLS_DrawSilhouette, c.on);
        script_draw_quickball_zfight(args(a, {(double)c.onoff}));
        EXPECT_EQ(ENVIRONMENT_QUICKBALLS, c.on);
    }
    script_setparamsextra_quickball(args(a, {0.01, 0.5, 3}));
    EXPECT_EQ(CST_QUICKBALLS.z, 3.0f);
    script_setparams_quickball(args(a, {0.02, 0.25}));
    EXPECT_EQ(CST_QUICKBALLS.x, 0.02f);
    EXPECT_EQ(CST_QUICKBALLS.z, 0.0f);
    script_draw_quickball_setparams(args(a, {0.5, 0.75}));
    EXPECT_EQ(QUICKBALLS_f, 0.5f);
    EXPECT_EQ(QUICKBALLS_a, 0.75f);
    script_setscale_quickball(args(a, {2}));
    EXPECT_EQ(SCALE_QUICKBALLS, 2.0f);
    script_setex_quickballs(args(a, {12}));
    EXPECT_EQ(texture_sprite_quickballs, 12);
    script_draw_quickball_setdiff(args(a, {5}));
    EXPECT_EQ(DiffuseQuickBalls, 5);
    script_setex_quickballs(args(a, {-1}));
    script_setscale_quickball(args(a, {1}));
    script_draw_quickball_setparams(args(a, {0.15, 1}));
    script_draw_quickball_set_param(args(a, {1}));
    script_draw_quickball_setdiff(args(a, {0}));
}

TEST(QuickBalls, SplatValues) {
    std::vector<unsigned char> px(512 * 512 * 4);
    quickballSplat(px.data());
    auto at = [&](int i, int j) { return &px[4 * (j * 512 + i)]; };
    EXPECT_EQ(at(255, 255)[0], 255);
    EXPECT_EQ(at(255, 255)[2], 255);
    int far = 0;
    for (int j = 0; j < 512; j++)
        for (int i = 0; i < 512; i++) {
            const unsigned char* p = at(i, j);
            EXPECT_EQ(p[3], 255);
            if (std::hypot(i - 255, j - 255) >= 255) {
                far++;
                EXPECT_EQ(p[0], 0) << i << " " << j;
            }
        }
    EXPECT_GT(far, 0);
    // Half way out: 1 - sin(pi / 4), cubed.
    const float f = 1.0f - std::sin(0.5f * 1.5707964f);
    EXPECT_NEAR(at(255 + 128, 255)[0], 255 * f * f * f, 1.5);
}

class QuickBallTexture : public RenderDeviceTest {};

// A scene change empties the texture container: the splat is made again.
TEST_F(QuickBallTexture, ComesBackWhenGone) {
    Render.FreeTexture(QUICKBALLS_SPLAT);
    UPDATE_QUICKBALLS();
    EXPECT_TRUE(Render.IsActiveTexture(QUICKBALLS_SPLAT));
    EXPECT_EQ(Render.GetWidthTexture(QUICKBALLS_SPLAT), 512);
    Render.FreeTexture(QUICKBALLS_SPLAT);
}

namespace {

const float DISTANCE = 40.0f;

// The window after one draw of the stored balls (clear colour black), camera at z = -40 along +z
// (focal 200), a white composite texture, the light towards the camera.
class QuickBallDraw : public RenderDeviceTest {
protected:
    int white = 0;
    bool clearBlue = false;
    int (*look)(Variable*) = nullptr;  // a drawing built-in other than quickballDraw
    void SetUp() override {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Render.setupRenderTexture(6, 512, 512));
        unsigned char px[4 * 4 * 4];
        for (unsigned char& c : px) c = 255;
        white = Render.AddTexture(4, 4, px, 4, 4, 1);
        std::vector<Variable> a;
        script_reset_quickball(args(a, {}));
    }
    void TearDown() override {
        QUICKBALLS_DrawSilhouette = 1;
        nQuickBalls = 0;
        FREE_QUICKBALLS();
        Render.FreeTexture(white);
        Render.cleanRenderTexture(6);
        RenderDeviceTest::TearDown();
    }
    std::vector<unsigned char> draw(int composite = 0, int texture = -1) {
        BeginWindowFrame();
        if (clearBlue) Render.ClearVideoAndZBuffer(0, 0, 1, 1);
        LookAlongZ(DISTANCE);
        std::vector<Variable> a;
        float light[3] = {0, 0, -1};
        Variable* v = args(a, {(double)(texture >= 0 ? texture : white), 0, 1, (double)composite});
        v[1].floatData = light;
        const int r = composite >= 0 && look ? look(v) : composite == 0 ? script_draw_quickball(v) : script_draw_quickball_owner(v);
        EXPECT_EQ(r, 0);
        v[1].floatData = nullptr;
        Render.END();
        std::vector<unsigned char> up = gltest_read_rgba(0, 0, WIDTH, HEIGHT);
        std::vector<unsigned char> down(up.size());  // rows from the top
        for (int y = 0; y < HEIGHT; y++)
            std::copy(up.begin() + (HEIGHT - 1 - y) * 4 * WIDTH, up.begin() + (HEIGHT - y) * 4 * WIDTH,
                      down.begin() + y * 4 * WIDTH);
        return down;
    }
    static bool lit(const std::vector<unsigned char>& px, int x, int y) {
        const unsigned char* p = &px[4 * (y * WIDTH + x)];
        return p[0] + p[1] + p[2] > 0;
    }
    static int litCount(const std::vector<unsigned char>& px) {
        int n = 0;
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++) n += lit(px, x, y);
        return n;
    }
};

}  // namespace

TEST_F(QuickBallDraw, EffectsCompileAndLink) {
    const struct {
        const char* name;
        const char* text;
    } texts[] = {{"plain", shader_script_QZ}, {"smoke", shader_script_QZ_2}, {"cloud", shader_script_QZ_3},
                 {"black", shader_script_black}, {"black morph", shader_script_black_morph}};
    for (const auto& t : texts) EXPECT_EQ(CheckEffectText(t.name, t.text), "") << t.name;
}

TEST_F(QuickBallDraw, SurfaceOnlyWhereTheDensityReachesATenth) {
    // Balls of radius 4 at depth 40 splat over 140 pixels; one reaches a density of 0.1 within
    // about 11 pixels of its centre. Two balls 32 pixels apart do not reach it alone between them;
    // together they do, and join.
    struct Case {
        const char* what;
        std::vector<float> xs;  // centres on the x axis
        bool centreLit;
    } cases[] = {{"one at the centre", {0}, true},
                 {"one beside", {3.2f}, false},
                 {"two beside", {-3.2f, 3.2f}, true},
                 {"none", {}, false}};
    for (const Case& c : cases) {
        nQuickBalls = 0;
        for (float x : c.xs) quickballAdd(x, 0, 0, 4);
        const std::vector<unsigned char> px = draw();
        EXPECT_EQ(lit(px, WIDTH / 2, HEIGHT / 2), c.centreLit) << c.what;
        EXPECT_FALSE(lit(px, 2, 2)) << c.what;
        EXPECT_FALSE(lit(px, WIDTH / 2, HEIGHT / 2 + 40)) << c.what;
        if (c.xs.size() == 1) {
            const int cx = WIDTH / 2 + (int)std::lround(c.xs[0] * 200 / DISTANCE);
            EXPECT_TRUE(lit(px, cx, HEIGHT / 2)) << c.what;
            EXPECT_FALSE(lit(px, cx + 16, HEIGHT / 2)) << c.what;
        }
        if (c.xs.empty()) {
            EXPECT_EQ(litCount(px), 0);
        }
    }
}

TEST_F(QuickBallDraw, SurfaceIsRoundOnAnyScreen) {
    // Balls stacked at the centre reach the tenth far out: the surface is a disc as wide as it is
    // high on this square window, not cut off by composite quads sized for another screen.
    for (int balls : {1, 24}) {
        nQuickBalls = 0;
        for (int i = 0; i < balls; i++) quickballAdd(0, 0, 0, 4);
        const std::vector<unsigned char> px = draw();
        int across = 0, down = 0;
        for (int k = 0; k < WIDTH; k++) {
            across += lit(px, k, HEIGHT / 2);
            down += lit(px, WIDTH / 2, k);
        }
        EXPECT_GT(across, 0) << balls;
        EXPECT_NEAR(across, down, 2) << balls;
    }
}

TEST_F(QuickBallDraw, BallsBehindTheCameraAndSceneComposites) {
    quickballAdd(0, 0, -60, 4);  // behind the camera (at z = -40)
    EXPECT_EQ(litCount(draw()), 0);
    nQuickBalls = 0;
    quickballAdd(0, 0, 0, 4);
    // A scene composite: a number past the slots is refused, an empty slot draws nothing.
    std::vector<Variable> a;
    EXPECT_EQ(script_draw_quickball_owner(args(a, {(double)white, 0, 1, 64})), -1);
    EXPECT_EQ(litCount(draw(5)), 0);
    ActualScene->UserShaders[5] = shaderQZ;  // the plain composite standing in a scene slot
    EXPECT_GT(litCount(draw(5)), 0);
    EXPECT_EQ(shaderQZ_value, -6);
    ActualScene->UserShaders[5] = nullptr;
}

TEST_F(QuickBallDraw, CompositeQuadsGoInBatchesOf64) {
    QUICKBALLS_DrawSilhouette = 0;  // only the composite draws
    struct Case {
        int balls, draws;
    } cases[] = {{1, 1}, {64, 1}, {65, 2}, {129, 3}};
    for (const Case& c : cases) {
        nQuickBalls = 0;
        for (int i = 0; i < c.balls; i++) quickballAdd((float)(i % 9) - 4, (float)(i / 9) - 7, (float)i * 0.01f, 0.5f);
        draw();  // the first draw makes the resources
        BeginWindowFrame();
        LookAlongZ(DISTANCE);
        const int before = Render.Counters[3];
        DRAW_QUICKBALLS(white, 1, CVector{0, 0, -1});
        EXPECT_EQ(Render.Counters[3] - before, c.draws) << c.balls;
        Render.END();
    }
}

TEST_F(QuickBallDraw, ResourcesAreMadeAtTheirFirstDraw) {
    // A play that draws no balls compiles none of the effects and makes no splat.
    FREE_QUICKBALLS();
    Render.FreeTexture(QUICKBALLS_SPLAT);
    INIT_QUICKBALLS();
    for (CVertexBuffer* e : {shaderQZ, shaderQZ2, shaderQZ3, basefxblack, basefxblackmorph}) EXPECT_TRUE(e->Deferred());
    ASSERT_TRUE(Render.IsActiveTexture(QUICKBALLS_SPLAT));
    EXPECT_EQ(Render.Textures->get(QUICKBALLS_SPLAT)->Name, 0u);
    quickballAdd(0, 0, 0, 4);
    EXPECT_GT(litCount(draw()), 0);
    EXPECT_FALSE(shaderQZ->Deferred());
    EXPECT_NE(Render.Textures->get(QUICKBALLS_SPLAT)->Name, 0u);
}

TEST_F(QuickBallDraw, ChosenSilhouetteSurvivesTheResources) {
    INIT_QUICKBALLS();
    CVertexBuffer* scene = shaderQZ2;  // any effect standing in scene slot 7
    ActualScene->UserShaders[7] = scene;
    std::vector<Variable> a;
    EXPECT_EQ(script_draw_quickball_setshader(args(a, {7})), 0);
    EXPECT_EQ(script_draw_quickball_setshaderm(args(a, {64})), -1);
    EXPECT_EQ(fxblackmorph, basefxblackmorph);
    INIT_QUICKBALLS();
    EXPECT_EQ(fxblack, scene);
    EXPECT_EQ(script_draw_quickball_setshader(args(a, {-1})), 0);
    EXPECT_EQ(fxblack, basefxblack);
    ActualScene->UserShaders[7] = nullptr;
}

TEST(QuickBallSort, NearestFirstWhateverTheOrder) {
    const std::vector<std::vector<float>> inputs = {{3, 1, 2}, {5, 4, 3, 2, 1}, {1, 1, 1, 1}, {2, 9, 2, 7, 1, 8}, {}};
    for (const std::vector<float>& in : inputs) {
        for (size_t k = 0; k < in.size(); k++) {
            qbtab[k] = (int)k;
            qbtabz[k] = in[k];
        }
        if (!in.empty()) QZ_QuickSort(0, (int)in.size() - 1);
        for (size_t k = 0; k + 1 < in.size(); k++) EXPECT_LE(qbtabz[k], qbtabz[k + 1]);
        for (size_t k = 0; k < in.size(); k++) EXPECT_EQ(in[qbtab[k]], qbtabz[k]);
    }
    // A long descending run.
    const int n = 2000;
    for (int k = 0; k < n; k++) {
        qbtab[k] = k;
        qbtabz[k] = (float)(n - k);
    }
    QZ_QuickSort(0, n - 1);
    EXPECT_EQ(qbtabz[0], 1.0f);
    EXPECT_EQ(qbtab[0], n - 1);
}

TEST_F(QuickBallDraw, SilhouettesHideTheBallsBehindThem) {
    // A slab 30 x 30 across the view at z = -20 (before the ball) or +20 (behind it); its box
    // meets the balls' volume, so the density pass may draw its silhouette.
    ZOR scene;
    scene.RenderDevice = &Render;
    ZOR* kept = ActualScene;
    ActualScene = &scene;
    struct Case {
        int environment;
        float slabZ;
        bool centreLit;
    } cases[] = {{0, -20, true}, {1, -20, false}, {1, 20, true}};
    for (const Case& c : cases) {
        CObject3D* o = new CObject3D;
        o->Cube(30, 30, 2);
        o->Coo = {0, 0, c.slabZ};
        o->Rot = {0, 0, 0};
        scene.AddedObjects[0] = o;
        scene.NbAddedObjects = 1;
        o->Radius = o->CalculateRadius();
        o->BoundingRadius = o->CalculateOptimalRadius();
        scene.CreateVertexBufferAdded(0);
        scene.AddedVisible[0] = 1;
        ENVIRONMENT_QUICKBALLS = (unsigned char)c.environment;
        nQuickBalls = 0;
        quickballAdd(0, 0, 0, 4);
        const std::vector<unsigned char> px = draw();
        EXPECT_EQ(lit(px, WIDTH / 2, HEIGHT / 2), c.centreLit) << c.environment << " " << c.slabZ;
        scene.Clean();
    }
    ENVIRONMENT_QUICKBALLS = 0;
    ActualScene = kept;
}

TEST_F(QuickBallDraw, LooksBlendByTextureAndDensity) {
    // A half-transparent white texture over a blue background: the plain look writes opaque
    // colour, the smoke look blends by the texture's alpha, the cloud look by the density (at most
    // 0.15 here), so it lets the most blue through.
    unsigned char px[4 * 4 * 4];
    for (int i = 0; i < 16; i++) {
        px[4 * i] = px[4 * i + 1] = px[4 * i + 2] = 255;
        px[4 * i + 3] = 128;
    }
    const int half = Render.AddTexture(4, 4, px, 4, 4, 1);
    clearBlue = true;
    quickballAdd(0, 0, 0, 4);
    int blue[3];
    int (*looks[3])(Variable*) = {script_draw_quickball, script_draw_quickball_smoke, script_draw_quickball_smoke2};
    for (int k = 0; k < 3; k++) {
        look = looks[k];
        const std::vector<unsigned char> img = draw(0, half);
        const unsigned char* c = &img[4 * ((HEIGHT / 2) * WIDTH + WIDTH / 2)];
        blue[k] = c[2] - c[0];  // the background's share
        EXPECT_GT(c[0], 0) << k;
    }
    EXPECT_EQ(blue[0], 0);
    EXPECT_GT(blue[1], 60);
    EXPECT_GT(blue[2], blue[1]);
    look = nullptr;
    clearBlue = false;
    Render.FreeTexture(half);
}

TEST_F(QuickBallDraw, WithoutTheDensityPassTheLastDensityShows) {
    // The composite then reads the surface as the last pass left it, mapped by its own size: the
    // same surface where the ball was.
    quickballAdd(0, 0, 0, 4);
    const int withPass = litCount(draw());
    ASSERT_GT(withPass, 0);
    QUICKBALLS_DrawSilhouette = 0;
    const std::vector<unsigned char> px = draw();
    EXPECT_TRUE(lit(px, WIDTH / 2, HEIGHT / 2));
    EXPECT_NEAR(litCount(px), withPass, withPass / 10);
}
