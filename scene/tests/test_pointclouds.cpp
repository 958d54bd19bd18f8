// World objects without faces drawn as point clouds on Mesa, read back: where the squares land,
// their colour for the ambient, the daylight and a device light, the lit effects' parameters,
// an object's own effects, the culling left behind, refusals, and the shadow-map draw.
#include <gtest/gtest.h>

#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "shader/parameters.h"
#include "shader/vertexprogram.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;

struct PointClouds : GLTest {
    std::unique_ptr<ZOR> z;
    CObject3D* cloud = nullptr;
    void SetUp() override {
        GLTest::SetUp();
        if (!Render.DeviceObjectsCreated) {
            ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        }
        z.reset(new ZOR);
        z->RenderDevice = &Render;
        z->shaders_init();
        for (int s : {effect_SHADER_POINTCLOUD, effect_SHADER_POINTCLOUD_SM1, effect_SHADER_POINTCLOUD_SM4,
                      effect_SHADER_POINTCLOUD_SHADOWS})
            ASSERT_NE(z->EffectSlots[s], nullptr);
        // A camera at the origin looking along +z, 90 degrees across the window.
        CMatrix id;
        id.Id();
        Render.LoadReflectionMatrix(id);
        Render.LoadWorldMatrixId();
        Render.LoadViewMatrix(id);
        Render.Focal = H / 2.0f;
        Render.Near = 0.1f;
        Render.Far = 100.0f;
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection();
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        unsigned char white[4 * 4 * 4];
        std::memset(white, 255, sizeof(white));
        z->PointCloudTexture = Render.AddTexture(4, 4, white, 4, 4, 1);
        z->PointCloudSize = 1000;
        // Two white points at x = +-2, depth 5.
        cloud = new CObject3D;
        cloud->Init(2, 0);
        cloud->Vertices[0].Stok.Init(-2, 0, 5);
        cloud->Vertices[1].Stok.Init(2, 0, 5);
        for (int i = 0; i < 2; i++) cloud->Vertices[i].Diffuse.Init(1, 1, 1, 1);
        z->WorldObjects[0] = cloud;
        z->NbWorldObjects = 1;
    }
    void TearDown() override {
        Render.NumberOfLights = 0;
        z->RenderDevice = nullptr;  // the lightmap pages are not made here; buffers go all the same
        z->Clean();
        z.reset();
        GLTest::TearDown();
    }
    static const CProgramParameter* Param(CVertexBuffer* vb, const char* name) {
        vb->Realize();  // the values set before its first draw
        const CProgramParameter* f = vb->FirstLetter[(unsigned char)name[0]];
        if (f && !std::strcmp(f->Name, name)) return f;
        for (CElement<CProgramParameter>* e = vb->Program->parameters.first; e; e = e->next)
            if (!std::strcmp(e->data.Name, name)) return &e->data;
        return nullptr;
    }
    static void ExpectVector(CVertexBuffer* vb, const char* name, float x, float y, float z) {
        const CProgramParameter* p = Param(vb, name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_NEAR(p->Vector.x, x, 1e-4f * (1 + std::fabs(x))) << name;
        EXPECT_NEAR(p->Vector.y, y, 1e-4f * (1 + std::fabs(y))) << name;
        EXPECT_NEAR(p->Vector.z, z, 1e-4f * (1 + std::fabs(z))) << name;
    }
};

struct Frame {
    std::vector<unsigned char> px = gltest_read_rgba(0, 0, W, H);
    const unsigned char* at(int x, int y) const { return &px[4 * (y * W + x)]; }
};

// The drawn pixels (any channel other than the background's) lie within 16 pixels of the two
// points' projections (128 +- 51.2, 128), each point has at least 20 of them, and all have the
// colour given.
void ExpectSquares(const Frame& f, int r, int g, int b, unsigned char background = 0) {
    int near[2] = {0, 0}, stray = 0, wrong = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned char* p = f.at(x, y);
            if (p[0] == background && p[1] == background && p[2] == background) continue;
            int side = x < W / 2 ? 0 : 1;
            float cx = W / 2.0f + (side ? 51.2f : -51.2f);
            if (std::fabs(x - cx) > 16 || std::abs(y - H / 2) > 16) {
                stray++;
                continue;
            }
            near[side]++;
            if (std::abs(p[0] - r) > 3 || std::abs(p[1] - g) > 3 || std::abs(p[2] - b) > 3) wrong++;
        }
    EXPECT_EQ(stray, 0);
    EXPECT_GE(near[0], 20);
    EXPECT_GE(near[1], 20);
    EXPECT_EQ(wrong, 0) << "expected " << r << " " << g << " " << b;
}

bool Untouched(const Frame& f, unsigned char background = 0) {
    for (size_t i = 0; i < f.px.size(); i += 4)
        if (f.px[i] != background || f.px[i + 1] != background || f.px[i + 2] != background) return false;
    return true;
}

}  // namespace

TEST_F(PointClouds, ColourOfEachLight) {
    z->Ambient.Init(0.2f, 0.1f, 0.3f);
    z->AmbientSecond.Init(0.4f, 0.5f, 0.6f);
    z->DaylightColor[0] = 0.9f;
    z->DaylightColor[1] = 0.2f;
    z->DaylightColor[2] = 0.1f;
    Render.SetLightPoint(0, CVector{1, 2, 3}, 0.25f, 0.75f, 0.5f, 0.5f, 10.0f);
    Render.NumberOfLights = 1;
    struct Case {
        int light, attribute;
        unsigned char daylightOn;
        int r, g, b;
    } const cases[] = {
        {-777, -1, 1, 133, 66, 199},   // the object's default attribute: Ambient x 2.6
        {-777, 0, 1, 102, 128, 153},   // AmbientSecond
        {-777, -1, 0, 102, 128, 153},  // daylight off: AmbientSecond
        {-666, -1, 1, 230, 51, 26},    // DaylightColor
        {0, -1, 1, 64, 191, 128},      // light 0's colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light);
        cloud->Attribut[0] = c.attribute;
        z->DaylightOn = c.daylightOn;
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        z->DrawPointClouds(0, c.light, 0);
        ASSERT_NE(z->PointCloudVB[0], nullptr);
        EXPECT_EQ(Render.CurrentEffect, nullptr);
        ExpectSquares(Frame(), c.r, c.g, c.b);
    }
}

TEST_F(PointClouds, SizeCullingAndRefusals) {
    z->AmbientSecond.Init(1, 1, 1);
    cloud->Attribut[0] = 0;
    // The squares scale with the point size: a quarter of the size covers fewer pixels.
    auto covered = [&]() {
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        z->DrawPointClouds(0, -777, 0);
        Frame f;
        int n = 0;
        for (size_t i = 0; i < f.px.size(); i += 4) n += f.px[i] > 0;
        return n;
    };
    int full = covered();
    z->PointCloudSize = 250;
    int quarter = covered();
    EXPECT_GT(quarter, 0);
    EXPECT_LT(quarter * 8, full);
    z->PointCloudSize = 1000;

    // Culling left front-face clockwise, counter-clockwise while the pass is mirrored.
    z->DrawPointClouds(0, -777, 0);
    EXPECT_EQ(Render.States.getState(80), 1);
    z->InverseCulling = 1;
    z->DrawPointClouds(0, -777, 0);
    EXPECT_EQ(Render.States.getState(80), 0);
    z->InverseCulling = 0;

    // Nothing drawn for a light the device does not have, an unlit ambient, or no object.
    Render.NumberOfLights = 0;
    struct Case {
        int n, light, lit;
    } const refused[] = {{0, -1, 0}, {0, 5000, 0}, {0, 1024, 1}, {0, -777, 1}, {0, -5, 1}, {-1, -777, 0},
                         {1, -777, 0}, {8191, -777, 0}};
    for (const Case& c : refused) {
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        z->DrawPointClouds(c.n, c.light, c.lit);
        if (c.n != 0) z->DrawPointCloudShadowMaps(c.n);
        EXPECT_TRUE(Untouched(Frame())) << c.n << " " << c.light << " " << c.lit;
    }

    // A world object with a face is never drawn and gets no point buffer.
    CObject3D* solid = new CObject3D;
    solid->Init(3, 1);
    solid->Vertices[0].Stok.Init(0, 0, 5);
    solid->Vertices[1].Stok.Init(1, 0, 5);
    solid->Vertices[2].Stok.Init(0, 1, 5);
    solid->Faces[0].Init(0, 1, 2);
    z->WorldObjects[1] = solid;
    z->NbWorldObjects = 2;
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    z->DrawPointClouds(1, -777, 0);
    z->DrawPointCloudShadowMaps(1);
    EXPECT_EQ(z->PointCloudVB[1], nullptr);
    EXPECT_TRUE(Untouched(Frame()));

    // Without the scene's effect (never built) nothing is drawn either.
    CVertexBuffer* saved = z->EffectSlots[effect_SHADER_POINTCLOUD];
    z->EffectSlots[effect_SHADER_POINTCLOUD] = nullptr;
    z->DrawPointClouds(0, -777, 0);
    EXPECT_TRUE(Untouched(Frame()));
    z->EffectSlots[effect_SHADER_POINTCLOUD] = saved;
}

TEST_F(PointClouds, LitEffectsAndTheObjectsOwn) {
    z->DaylightColor[0] = 1.0f;
    z->DaylightColor[1] = 0.5f;
    z->DaylightColor[2] = 0.25f;
    z->DaylightPosition.Init(0, -1, 0);
    cloud->Coo.Init(1, 2, 3);
    Render.SetLightPoint(0, CVector{1, 2, 3}, 0.25f, 0.75f, 0.5f, 0.5f, 10.0f);
    Render.NumberOfLights = 1;
    const float s = 1000 * 0.00082944f;

    CVertexBuffer* day = z->EffectSlots[effect_SHADER_POINTCLOUD_SM1];
    z->DrawPointClouds(0, -666, 1);
    ExpectVector(day, "Color", 0.7f, 0.35f, 0.175f);
    ExpectVector(day, "Light", 1, 2 + LIGHTDIST, 3);
    ExpectVector(day, "Attenuation", LIGHTDIST * 100, LIGHTDIST * 100, LIGHTDIST * 100);
    ExpectVector(day, "Range", 2 * LIGHTDIST, 1.4f * LIGHTDIST, 1.6666666f / LIGHTDIST);
    ExpectVector(day, "PSIZE", s, s, 0);  // square window
    EXPECT_EQ(Render.CurrentEffect, nullptr);

    CVertexBuffer* one = z->EffectSlots[effect_SHADER_POINTCLOUD_SM4];
    z->DrawPointClouds(0, 0, 1);
    ExpectVector(one, "Color", 0.175f, 0.525f, 0.35f);
    ExpectVector(one, "Light", 1, 2, 3);
    ExpectVector(one, "Attenuation", 2, 2, 2);
    ExpectVector(one, "Range", 10, 7, 0.33333333f);

    // The object's own light effect takes the parameters; the scene's stays as it was.
    CVertexBuffer* own = z->EffectSlots[effect_SHADER_POINTCLOUD];
    cloud->Rare->PointCloudShaderLight = own;
    Render.SetLightPoint(0, CVector{4, 5, 6}, 1, 1, 1, 1, 20);
    z->DrawPointClouds(0, 0, 1);
    ExpectVector(own, "Light", 4, 5, 6);
    ExpectVector(one, "Light", 1, 2, 3);
    cloud->Rare->PointCloudShaderLight = nullptr;

    // A wide viewport widens the squares' x size by its aspect.
    Render.SetViewport(0, 64, 256, 192);
    z->DrawPointClouds(0, -777, 0);
    ExpectVector(z->EffectSlots[effect_SHADER_POINTCLOUD], "PSIZE", s * 0.5f, s, 0);
    Render.SetViewport(0, 0, W, H);
}

TEST_F(PointClouds, ShadowMapDraw) {
    Render.ClearVideoAndZBuffer(1, 1, 1, 1);
    CVertexBuffer* caster = z->EffectSlots[effect_SHADER_POINTCLOUD_SHADOWS];
    caster->setVector("MULTI", CVector{0, 0, 0});
    z->DrawPointCloudShadowMaps(0);
    ExpectVector(caster, "PSIZE", 0.11f, 0.11f, 0);
    EXPECT_EQ(std::memcmp(&Render.World, &cloud->MatrixObj, sizeof(CMatrix)), 0);
    EXPECT_EQ(Render.CurrentEffect, nullptr);
    EXPECT_EQ(Render.States.getState(80), 1);
    Frame f;
    EXPECT_FALSE(Untouched(f, 255));
    // Only near the two projections.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned char* p = f.at(x, y);
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
            float cx = W / 2.0f + (x < W / 2 ? -51.2f : 51.2f);
            EXPECT_TRUE(std::fabs(x - cx) <= 16 && std::abs(y - H / 2) <= 16) << x << " " << y;
        }
}
