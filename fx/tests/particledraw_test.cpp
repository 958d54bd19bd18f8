// Particle drawing read back from a headless window: where a record's quad lands and how big it
// is, the blending of each path, and the records the draw leaves out.
#include "fx/particles.h"
#include "render/tests/renderdevice.h"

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
