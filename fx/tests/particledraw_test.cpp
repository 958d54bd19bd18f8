// Particle drawing read back from a headless window: where a record's quad lands and how big it
// is, the blending of each path, and the records the draw leaves out.
#include "effects/tests/textcheck.h"
#include "fx/particleengine.h"
#include "fx/particles.h"
#include "render/builtin.h"
#include "render/tests/renderdevice.h"
#include "render/vertexbuffer.h"
// The script reader has a member named TEST, which gtest defines as a macro.
#pragma push_macro("TEST")
#undef TEST
#include "script/fonction.h"
#pragma pop_macro("TEST")

#include <array>
#include <memory>
#include <vector>

namespace {

const float DISTANCE = 40.0f;  // the camera stands at z = -40, looking along +z
const CVector CAMERA = {0, 0, -DISTANCE};

class ParticleDraw : public RenderDeviceTest {
protected:
    int white = 0;

    void SetUp() override {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        unsigned char px[4 * 4 * 4];
        for (unsigned char& c : px) c = 255;
        white = Render.AddTexture(4, 4, px, 4, 4, 1);
        BeginWindowFrame();
        LookAlongZ(DISTANCE);
    }
    void TearDown() override {
        Render.END();
        Render.FreeTexture(white);
        RenderDeviceTest::TearDown();
    }
    void draw(particules& s) {
        CMatrix id;
        id.Id();
        drawParticleSystem(&s, CAMERA, 100.0f, id);
        LookAlongZ(DISTANCE);  // the draw left its own world matrix
    }
};

// Window pixels from the top-left, y down.
std::vector<unsigned char> window() {
    std::vector<unsigned char> up = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    std::vector<unsigned char> down(up.size());
    const size_t row = 4 * GLTest::WIDTH;
    for (int y = 0; y < GLTest::HEIGHT; y++)
        std::copy(up.begin() + (GLTest::HEIGHT - 1 - y) * row, up.begin() + (GLTest::HEIGHT - y) * row,
                  down.begin() + y * row);
    return down;
}

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, lit = 0;
};

Box litBox(const std::vector<unsigned char>& px) {
    Box b;
    for (int y = 0; y < GLTest::HEIGHT; y++)
        for (int x = 0; x < GLTest::WIDTH; x++) {
            const unsigned char* p = &px[4 * (y * GLTest::WIDTH + x)];
            if (p[0] + p[1] + p[2] == 0) continue;
            b.lit++;
            b.x0 = std::min(b.x0, x);
            b.x1 = std::max(b.x1, x);
            b.y0 = std::min(b.y0, y);
            b.y1 = std::max(b.y1, y);
        }
    return b;
}

}  // namespace

TEST_F(ParticleDraw, QuadCentredOnTheProjectionWithItsSize) {
    // Records at depths 20 to 60 in front of the camera, on and off the axis (y points down).
    const float points[][3] = {{0, 0, 0}, {3, 2, 0}, {-4, -3, 20}, {1, 1, -20}};
    for (const auto& q : points) {
        particules s(1);
        s.defaultAlpha = 1.0f;
        s.addpart(q[0], q[1], q[2], 1, 1, 1, 0, 0, 0, 1, white);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        draw(s);
        const Box b = litBox(window());
        ASSERT_GT(b.lit, 0) << q[0] << " " << q[1] << " " << q[2];
        const float z = q[2] + DISTANCE;
        // K = 1.5 x height x focal / 1080, over (screen width / 1920) on the window.
        const float K = 1.5f * GLTest::HEIGHT * 200.0f / 1080.0f / (GLTest::WIDTH / 1920.0f);
        const float h = 1.6f * K / z;
        const float cx = GLTest::WIDTH / 2.0f + 200.0f * q[0] / z;
        const float cy = GLTest::HEIGHT / 2.0f + 200.0f * q[1] / z;
        EXPECT_NEAR((b.x0 + b.x1 + 1) / 2.0f, cx, 1.0f);
        EXPECT_NEAR((b.y0 + b.y1 + 1) / 2.0f, cy, 1.0f);
        EXPECT_NEAR((b.y1 - b.y0 + 1) / 2.0f, h, 1.0f);
        EXPECT_NEAR((b.x1 - b.x0 + 1) / 2.0f, h, 1.0f);
        EXPECT_EQ(s.boundsMin.z, q[2]);
    }
}

TEST_F(ParticleDraw, BlendingOfEachPath) {
    struct Case {
        const char* name;
        void (*emit)(particules&, float x, int tex);
        int overlap;  // red of two overlapping half-red records
    } cases[] = {
        {"timed, additive", [](particules& s, float x, int t) { s.addfiredt(x, 0, 0, 0.5f, 0, 0, 1, t); }, 255},
        {"timed blend, alpha", [](particules& s, float x, int t) { s.addfiredtblend(x, 0, 0, 0.5f, 0, 0, 1, t); },
         128},
        {"plain, alpha", [](particules& s, float x, int t) { s.addpart(x, 0, 0, 0.5f, 0, 0, 0, 0, 0, 1, t); }, 128},
        {"groove, additive", [](particules& s, float x, int t) { s.addgroovy(x, 0, 0, 0.5f, 0, 0, 4, t); }, 255},
        {"fixed blend, alpha", [](particules& s, float x, int t) { s.addfixed2(x, 0, 0, 0.5f, 0, 0, 4, t); }, 128},
    };
    for (const Case& c : cases) {
        particules s(2);
        s.defaultAlpha = 1.0f;
        c.emit(s, 0, white);
        c.emit(s, 0.1f, white);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        draw(s);
        const std::vector<unsigned char> px = window();
        const unsigned char* centre = &px[4 * (GLTest::HEIGHT / 2 * GLTest::WIDTH + GLTest::WIDTH / 2)];
        EXPECT_NEAR(centre[0], c.overlap, 2) << c.name;
        EXPECT_EQ(centre[1], 0) << c.name;
    }
}

TEST_F(ParticleDraw, RecordsLeftOut) {
    struct Case {
        const char* name;
        float x, z;
        float alphaScale;
        bool grass;
        bool drawn;
    } cases[] = {
        {"in view", 0, 0, 1, false, true},
        {"at the far distance on x", 100, 0, 1, false, false},
        {"behind the camera", 0, -45, 1, false, false},
        {"transparent system", 0, 0, 0, false, false},
        {"transparent system of grass", 0, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        particules s(1);
        s.defaultAlpha = 1.0f;
        s.alphaScale = c.alphaScale;
        if (c.grass) s.addGrass(c.x, 0, c.z, 1, 1, 1, white);
        else s.addpart(c.x, 0, c.z, 1, 1, 1, 0, 0, 0, 1, white);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        draw(s);
        EXPECT_EQ(litBox(window()).lit > 0, c.drawn) << c.name;
    }
}

TEST(ParticleGrid, FilesRecordsByCell) {
    particules s(4);
    for (float x : {0.0f, 10.0f, 5.0f, 10.0f}) s.addgroovy(x, 0, 7, 1, 1, 1, 1, 0);
    s.activateOrtho();
    ASSERT_TRUE(s.gridActive);
    // Spread along x only: every record in column 0 on z; x from 0 to 10 over cells 0 to 159.
    EXPECT_EQ(s.cells[0 * 160 + 0], std::vector<int>({0}));
    EXPECT_EQ(s.cells[79 * 160 + 0], std::vector<int>({2}));
    EXPECT_EQ(s.cells[159 * 160 + 0], std::vector<int>({1, 3}));
    EXPECT_FLOAT_EQ(s.cellDiagonal, 10.0f / 160.0f);
    EXPECT_FLOAT_EQ(s.cellCentres[159 * 160].x, 10.0f * 159.5f / 160.0f);
    s.deactivateOrtho();
    EXPECT_FALSE(s.gridActive);
    EXPECT_TRUE(s.cells.empty());
}

TEST_F(ParticleDraw, GridCullsWholeCells) {
    // Two groove records 300 apart on x: with a far distance of 100 the distant one's cell is
    // skipped (the grid path has no per-record test), the near one drawn; records gone since the
    // grid was built are not drawn.
    particules s(2);
    s.defaultAlpha = 1.0f;
    s.addgroovy(0, 0, 0, 1, 1, 1, 4, white);
    s.addgroovy(300, 0, 0, 1, 1, 1, 4, white);
    s.activateOrtho();
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    draw(s);
    EXPECT_GT(litBox(window()).lit, 0);
    EXPECT_EQ(s.boundsMax.x, 0.0f);  // only the near record was visited
    s.count = 0;
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    draw(s);
    EXPECT_EQ(litBox(window()).lit, 0);
}

TEST_F(ParticleDraw, StaticEffectsCompileAndLink) {
    EXPECT_EQ(CheckEffectText("particles", PARTICLE_STATIC_EFFECT), "");
    EXPECT_EQ(CheckEffectText("particles half", PARTICLE_STATIC_EFFECT_HALF), "");
}

TEST_F(ParticleDraw, StaticOrderAndGroups) {
    particules s(3);
    s.addGrass(0, 0, 0, 1, 1, 1, 7);
    s.addfixed(1, 0, 0, 1, 1, 1, 2, 3);
    s.addfixed(2, 0, 0, 1, 1, 1, 2, 9);
    s.setVBoptim();
    ASSERT_NE(s.staticVB, nullptr);
    // Non-grass first, in descending texture; then the grass.
    EXPECT_EQ(s.items[0].texture, 9);
    EXPECT_EQ(s.items[1].texture, 3);
    EXPECT_EQ(s.items[2].kind, 4);
    EXPECT_EQ(s.hasGrass, 1);
    std::vector<std::array<int, 3>> groups;
    for (CElement<CIndicesSE>* g = s.staticVB->Groups.first; g; g = g->next)
        groups.push_back({g->data.First, g->data.End, g->data.Texture});
    EXPECT_EQ(groups, (std::vector<std::array<int, 3>>{{0, 6, 9}, {6, 12, 3}, {12, 18, 7}}));
    // The grass faces turn the other way.
    EXPECT_EQ(s.staticVB->Indices[12 + 1], 8u + 2u);
    EXPECT_EQ(s.staticVB->Indices[1], 1u);
    s.unsetStatic();
    EXPECT_EQ(s.staticVB, nullptr);
}

TEST_F(ParticleDraw, StaticSystemDrawsItsQuadsInOneCall) {
    SetEffectForParticules();
    ASSERT_NE(vb_effect_particules, nullptr);
    particules s(2);
    s.addfixed(-6, 0, 0, 1, 0, 0, 4, white);
    s.addfixed(6, 0, 0, 1, 0, 0, 4, white);
    makeParticleSystemStatic(&s);
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    const int draws = Render.Counters[3];
    draw(s);
    EXPECT_EQ(Render.Counters[3], draws + 1);
    const std::vector<unsigned char> px = window();
    // Each record a quad of half side 0.625 x size (1.6) around its projection, 200 / 40 pixels
    // a unit at depth 40, in its colour (alpha 0.3 over black with the draw's blending).
    for (float x : {-6.0f, 6.0f}) {
        const int cx = (int)(GLTest::WIDTH / 2 + 5 * x), cy = GLTest::HEIGHT / 2;
        const unsigned char* centre = &px[4 * (cy * GLTest::WIDTH + cx)];
        EXPECT_GT(centre[0], 40) << x;
        EXPECT_EQ(centre[1], 0) << x;
        const int half = (int)(0.625f * 1.6f * 5);
        const unsigned char* outside = &px[4 * (cy * GLTest::WIDTH + cx + half + 2)];
        EXPECT_EQ(outside[0], 0) << x;
    }
    const unsigned char* between = &px[4 * (GLTest::HEIGHT / 2 * GLTest::WIDTH + GLTest::WIDTH / 2)];
    EXPECT_EQ(between[0], 0);
    FreeEffectForParticules();
}

TEST_F(ParticleDraw, StaticQuadsShowTheirGroupTextureUpright) {
    // Red on the left half, green on the top half (row 0 is the top, as the dynamic quads map
    // it): a static record's quad shows the four quarters where they are in the texture.
    unsigned char px[4 * 4 * 4];
    for (int i = 0; i < 16; i++) {
        px[4 * i] = i % 4 < 2 ? 255 : 0;
        px[4 * i + 1] = i / 4 < 2 ? 255 : 0;
        px[4 * i + 2] = 0;
        px[4 * i + 3] = 255;
    }
    const int quarters = Render.AddTexture(4, 4, px, 4, 4, 1);
    SetEffectForParticules();
    particules s(1);
    s.addfixed(0, 0, 0, 1, 1, 1, 20, quarters);
    makeParticleSystemStatic(&s);
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    draw(s);
    const std::vector<unsigned char> image = window();
    // Half side 0.625 x 8 x 5 = 25 pixels around the centre.
    struct Probe {
        int dx, dy;
        bool red, green;
    } probes[] = {{-12, -12, true, true}, {12, -12, false, true}, {-12, 12, true, false}, {12, 12, false, false}};
    for (const Probe& p : probes) {
        const unsigned char* c = &image[4 * ((GLTest::HEIGHT / 2 + p.dy) * GLTest::WIDTH + GLTest::WIDTH / 2 + p.dx)];
        EXPECT_EQ(c[0] > 40, p.red) << p.dx << " " << p.dy;
        EXPECT_EQ(c[1] > 40, p.green) << p.dx << " " << p.dy;
    }
    s.unsetStatic();
    FreeEffectForParticules();
    Render.FreeTexture(quarters);
}

TEST_F(ParticleDraw, StaticBlendingIsTheDraws) {
    // Static records carry alpha 0.3: blended over black (group 6 = 1) one gives 0.3 of its
    // colour; a cloud system's second pass adds them (group 6 = 18), two overlapping give 0.6.
    struct Case {
        int secondPass, records, red;
    } cases[] = {{0, 1, 77}, {0, 2, 130}, {1, 2, 153}};
    SetEffectForParticules();
    for (const Case& c : cases) {
        particules s(2);
        s.secondPass = c.secondPass;
        for (int i = 0; i < c.records; i++) s.addfixed(0.01f * i, 0, 0, 1, 0, 0, 8, white);
        makeParticleSystemStatic(&s);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        draw(s);
        const std::vector<unsigned char> px = window();
        const unsigned char* centre = &px[4 * (GLTest::HEIGHT / 2 * GLTest::WIDTH + GLTest::WIDTH / 2)];
        EXPECT_NEAR(centre[0], c.red, 3) << c.secondPass << " " << c.records;
    }
    FreeEffectForParticules();
}

namespace {

int shaderFunctionCalls = 0;
int answer = 0;
// Stands for the script's shader function: counts its runs and gives `answer`.
int shaderFunctionEntry(Variable*) {
    shaderFunctionCalls++;
    return answer;
}

}  // namespace

TEST_F(ParticleDraw, ShaderDrawsFlatOr3DQuadsWhereTheBuiltInDoes) {
    Fonction fn;
    fn.builtinKind = 1;
    fn.intEntry = shaderFunctionEntry;
    struct Case {
        bool shader, function;
        int answer;
        bool xyz;  // the quad went to the 3D batch with the record's position and size
    } cases[] = {{false, true, 1, false}, {true, false, 0, false}, {true, true, 0, false}, {true, true, 1, true}};
    Box expected;
    for (const Case& c : cases) {
        particules s(1);
        s.defaultAlpha = 1.0f;
        s.addpart(3, 2, 0, 1, 1, 1, 0, 0, 0, 1, white);
        s.shader = c.shader ? &effect_hll_quads : nullptr;
        s.shaderFunction = c.function ? &fn : nullptr;
        answer = c.answer;
        shaderFunctionCalls = 0;
        Render.SecondQuadBatch.TexCoo[2][1] = -1.0f;
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        draw(s);
        const Box b = litBox(window());
        ASSERT_GT(b.lit, 0) << c.shader << c.function << c.answer;
        if (!c.shader) expected = b;
        EXPECT_NEAR(b.x0, expected.x0, 1) << c.shader << c.function << c.answer;
        EXPECT_NEAR(b.y1, expected.y1, 1) << c.shader << c.function << c.answer;
        EXPECT_EQ(shaderFunctionCalls, c.shader && c.function ? 1 : 0);
        EXPECT_EQ(Render.OverrideQuadEffect, nullptr);
        if (c.xyz) {
            EXPECT_EQ(Render.SecondQuadBatch.TexCoo[1][0], 3.0f);
            EXPECT_EQ(Render.SecondQuadBatch.TexCoo[1][1], 2.0f);
            EXPECT_EQ(Render.SecondQuadBatch.TexCoo[2][0], 0.0f);
            EXPECT_EQ(Render.SecondQuadBatch.TexCoo[2][1], s.items[0].size);
        } else {
            EXPECT_EQ(Render.SecondQuadBatch.TexCoo[2][1], -1.0f);
        }
        s.shaderFunction = nullptr;
    }
}

TEST_F(ParticleDraw, BankDrawsCloudSystemsAfterTheOthers) {
    // Slot 0: a red cloud system (added light); slot 1: green records of the plain path (alpha
    // 1). Drawn in slot order the green would cover the red; the clouds' second pass adds to it.
    struct Case {
        int toggle0, toggle1;
        unsigned char r, g;  // at the centre
    } cases[] = {{1, 1, 255, 255}, {0, 1, 0, 255}, {1, 0, 255, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(initParticleSystem(0, 1));
        ASSERT_TRUE(initParticleSystem(1, 1));
        particules* clouds = particleSystem(0);
        particules* plain = particleSystem(1);
        clouds->secondPass = 1;
        clouds->defaultAlpha = plain->defaultAlpha = 1.0f;
        clouds->addClouds(0, 0, 0, 1, 0, 0, 2, white);
        plain->addfixed2(0, 0, 0, 0, 1, 0, 2, white);
        toggle_draw_particle[0] = c.toggle0;
        toggle_draw_particle[1] = c.toggle1;
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        drawParticleBank(CAMERA, 100.0f);
        LookAlongZ(DISTANCE);
        const std::vector<unsigned char> px = window();
        const unsigned char* centre = &px[4 * ((GLTest::HEIGHT / 2) * GLTest::WIDTH + GLTest::WIDTH / 2)];
        EXPECT_EQ(centre[0], c.r) << c.toggle0 << c.toggle1;
        EXPECT_EQ(centre[1], c.g) << c.toggle0 << c.toggle1;
    }
    toggle_draw_particle[0] = toggle_draw_particle[1] = 1;
    freeAllParticleBanks();
}
