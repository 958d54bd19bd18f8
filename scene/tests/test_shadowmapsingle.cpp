// The single shadow map of one light, read back: a box (an added object) over an exterior floor.
// The map holds the box nearer to the light than the floor and stays white where nothing was
// drawn; the receivers' stencil marks match the analytic shadow outside a band of a few map
// texels; a pass with nothing to draw touches neither the stencil buffer nor the map's dirty
// mark; every pass ends on the drawing surface with the camera's view loaded.
#include "effects/builtins.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace levels;

namespace {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;
constexpr int MAP = 256, MAP_SURFACE = 50051 - SURFACE_SECONDARY;
const CVector BOX_LO{-1.5f, -2.5f, -1.5f}, BOX_HI{1.5f, -0.5f, 1.5f};
const CVector LIGHT{4.0f, -7.0f, -3.0f};
const CVector EYE{0.0f, -14.0f, -13.0f}, TARGET{0, 0, 1.0f};

// The distance a map texel holds (the colour's bytes, alpha the most significant).
float MapValue(const unsigned char* p) { return p[3] / 255.0f + p[2] / (255.0f * 256.0f) + p[1] / (255.0f * 65536.0f); }

struct SingleMap : SceneOnDevice {
    int box = -1;
    float savedDist = 0;
    CVector savedMulti;
    void SetUp() override {
        SceneOnDevice::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Render.StencilAvailable, 1);
        ASSERT_TRUE(Render.setupRenderTexture(MAP_SURFACE, MAP, MAP));
        box = FloorAndBox(*z, BOX_LO, BOX_HI);
        CObject3D* o = z->AddedObjects[box];
        o->MatrixObj.Id();  // its world matrix, which the frame set-up would make
        o->MatrixObj.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
        Render.SetLightPoint(0, LIGHT, 1, 1, 1, 1, 40);
        Render.NumberOfLights = z->NbLights = 1;
        z->DaylightPosition = vmake(0.8f, 1.0f, 0.3f);
        z->DaylightPosition.Normalise();
        Prepare(*z);
        z->Boxes(-1);
        unsigned char* white = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
        std::memset(white, 255, 4 * 4 * 4);
        z->UploadTexture(0, white, 4, 4);  // the slot keeps the pixels
        z->BumpMapVoid(0);
        z->shadowMethod = 1;  // the shadow-map effects are built with the others
        z->shaders_init();
        z->WorldSmoothing[0] = 1;
        z->CreateVertexBuffer(0, 1);
        z->CreateVertexBufferAdded(box);
        ASSERT_NE(z->AddedVB[box], nullptr);
        z->ShadowMapEffect = z->EffectSlots[effect_SHADOWMAPPING1];
        z->ShadowMapEffectMorph = z->EffectSlots[effect_SHADOWMAPPING1_MORPH];
        z->ShadowMapEffectTree = z->EffectSlots[effect_SHADOWMAPPING1_TREE];
        ASSERT_NE(z->ShadowMapEffect, nullptr);
        ASSERT_NE(z->EffectSlots[effect_SHADOWZBUFFER], nullptr);
        savedDist = LIGHTDIST;
        savedMulti = VECTOR_MULTI;
        LIGHTDIST = 40.0f;
        VECTOR_MULTI = vmake(0.01f, 0, 0.004f);  // distances of 0 to 100; a bias of 0.4
        z->SetCamera(EYE, TARGET);
        z->Frames();
        for (ObjectFrame* f : {&z->WorldFrame[0], &z->AddedFrame[box]}) f->FrameVisible = f->FrameInView = 1;
        z->WorldFrame[0].ShadowReceiver = 1;
        z->AddedFrame[box].ContainerWO = -1;
    }
    void TearDown() override {
        LIGHTDIST = savedDist;
        VECTOR_MULTI = savedMulti;
        Render.SetEffect(nullptr);
        Render.SetEffectContext(nullptr);
        Render.cleanRenderTexture(MAP_SURFACE);
        SceneOnDevice::TearDown();
    }
    // One pass of light `light` on the cleared window whose stencil holds `fill` (negative: what
    // it holds), cleared by the pass unless `cleared`; its result, the window's stencil after it.
    int Pass(int light, std::vector<unsigned char>* stencil, int fill = 3, bool cleared = false) {
        return Run([&](CMatrix& view) {
            CVector direction = vsub(vmake(0, 0, 0), LIGHT);
            return z->SingleShadowMapping(view, light, direction, 13);
        }, stencil, fill, cleared);
    }
    // The day light's map pass of the frames, the floor in the light's list.
    int DayPass(std::vector<unsigned char>* stencil, int fill = 3) {
        wolight lit;
        lit.Objects.Add(0);
        const int r = Run([&](CMatrix& view) {
            CVector direction = z->DaylightPosition;
            return z->MainSingleShadowMapping(0, view, &lit, -666, direction, 13);
        }, stencil, fill, false);
        lit.Objects.Free();
        return r;
    }
    template <class F>
    int Run(F&& pass, std::vector<unsigned char>* stencil, int fill, bool cleared) {
        Render.DrawingEnabled = 1;
        Render.Focal = H / 2.0f;
        Render.Near = 0.1f;
        Render.Far = 1000.0f;
        Render.SetParams(9, 20);
        Render.LoadViewMatrix(z->CameraViewMatrix);
        Render.LoadWorldMatrixId();
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection();
        Render.BEGIN();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (fill >= 0) {
            glStencilMask(0xFF);
            glClearStencil(fill);
            glClear(GL_STENCIL_BUFFER_BIT);
            glClearStencil(0);
        }
        z->ShadowStencilCleared = cleared;
        CMatrix view = z->CameraViewMatrix;
        const int r = pass(view);
        Render.Flush();
        glFinish();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        EXPECT_EQ(Render.SecondaryActive, -1);
        EXPECT_EQ(std::memcmp(&Render.View, &z->CameraViewMatrix, sizeof(CMatrix)), 0);
        Render.LoadWorldMatrixId();
        Render.SetParams(9, 20);
        Render.SetParams(12, 258);
        if (stencil) *stencil = gltest_read_stencil(0, 0, W, H);
        Render.END();
        return r;
    }
    std::vector<unsigned char> Map() {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        Render.GetDataSecondary(50051, &pixels, &w, &h);
        std::vector<unsigned char> out(pixels, pixels + (size_t)w * h * 4);
        std::free(pixels);
        EXPECT_EQ(w, MAP);
        return out;
    }
    // Where the map's view puts a world point: texel column, and row from the bottom.
    void MapTexel(CVector p, int* x, int* y) {
        CVector4 c;
        const CMatrix& m = z->ShadowLightViewProj;
        c.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
        c.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
        c.w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
        *x = (int)std::floor((0.5f + 0.5f * c.x / c.w) * MAP);
        *y = (int)std::floor((0.5f + 0.5f * c.y / c.w) * MAP);
    }
    // The texel of the read-back map (top row first) that holds world point p.
    const unsigned char* At(const std::vector<unsigned char>& map, CVector p) {
        int x, y;
        MapTexel(p, &x, &y);
        EXPECT_TRUE(x >= 0 && y >= 0 && x < MAP && y < MAP);
        x = x < 0 ? 0 : x >= MAP ? MAP - 1 : x;
        y = y < 0 ? 0 : y >= MAP ? MAP - 1 : y;
        return &map[((size_t)(MAP - 1 - y) * MAP + x) * 4];
    }
    // Each texel holds the scaled distance of what the light meets first: the floor in the
    // open, the box's top over the floor point its shadow falls on; white beyond the floor.
    void ExpectDayMap() {
        const std::vector<unsigned char> map = Map();
        auto scaled = [&](CVector p) { return 0.01f * std::sqrt(vdist2(p, z->ShadowLightEye)); };
        const CVector top{0, BOX_LO.y, 0}, open{6, 0, 6};
        const CVector under = vadd(top, vscale(z->DaylightPosition, -top.y / z->DaylightPosition.y));
        EXPECT_NEAR(MapValue(At(map, top)), scaled(top), 0.005f);
        EXPECT_NEAR(MapValue(At(map, open)), scaled(open), 0.005f);
        EXPECT_NEAR(MapValue(At(map, under)), scaled(top), 0.005f);
        EXPECT_GT(scaled(under), scaled(top) + 0.02f);
        for (int k = 0; k < 4; k++) EXPECT_EQ(map[k], 255);  // a corner beyond the floor
    }
    // A floor point is shadowed when the ray towards the sun meets the box; points within
    // `band` of the outline are not judged.
    void ExpectMarks(const std::vector<unsigned char>& stencil, float band) {
        const CVector toSun = vscale(z->DaylightPosition, -100.0f);
        auto shadowed = [&](CVector p) { return SegmentHitsBox(p, vadd(p, toSun), BOX_LO, BOX_HI); };
        int in = 0, out = 0, wrong = 0;
        const CVector grow{0.3f, 0.3f, 0.3f};
        for (float x = -9.0f; x <= 9.0f; x += 0.1f)
            for (float zz = -9.0f; zz <= 9.0f; zz += 0.1f) {
                const CVector p{x, 0, zz};
                const bool s = shadowed(p);
                bool edge = false;
                for (int k = 0; k < 9 && !edge; k++)  // the eight neighbours at `band`
                    edge = shadowed(vmake(x + band * (k % 3 - 1), 0, zz + band * (k / 3 - 1))) != s;
                if (edge || SegmentHitsBox(p, EYE, vsub(BOX_LO, grow), vadd(BOX_HI, grow))) continue;
                const CVector4 q = Render.Project(p);
                const int px = (int)std::floor(q.x), py = H - 1 - (int)std::floor(q.y);
                if (px < 0 || py < 0 || px >= W || py >= H) continue;
                (s ? in : out)++;
                wrong += (stencil[(size_t)py * W + px] != 0) != s;
            }
        EXPECT_GT(in, 100);
        EXPECT_GT(out, 2000);
        EXPECT_EQ(wrong, 0) << in << " shadowed, " << out << " lit";
    }
};

TEST_F(SingleMap, TheDayMapHoldsTheBoxNearerThanTheFloorAndItsMarksCoverTheShadow) {
    std::vector<unsigned char> stencil;
    z->ShadowMapDirty = 1;  // a map of an earlier frame: cleared first
    ASSERT_EQ(Pass(-666, &stencil), 1);
    EXPECT_EQ(z->ShadowMapDirty, 1);
    EXPECT_FLOAT_EQ(z->ShadowOrthoSize, 32.0f);
    EXPECT_FLOAT_EQ(z->ShadowDepthRange, 1000.0f);
    EXPECT_EQ(z->AddedFrame[box].ShadowReceiver, 1);
    ExpectDayMap();
    ExpectMarks(stencil, 0.5f);  // four texels of 32 / 256
}

TEST_F(SingleMap, APassWithNothingToDrawTouchesNeitherTheStencilNorTheMapsMark) {
    struct Case {
        const char* what;
        int light;
        bool visible;
    } cases[] = {
        {"the box hidden", -666, false},
        {"a light that is not the device's", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->AddedVisible[box] = c.visible;
        z->ShadowMapDirty = 0;
        std::vector<unsigned char> stencil;
        EXPECT_EQ(Pass(c.light, &stencil), 0);
        EXPECT_EQ(z->ShadowMapDirty, 0);
        EXPECT_EQ(z->ShadowStencilCleared, 0);
        for (unsigned char s : stencil) ASSERT_EQ(s, 3);
    }
    z->AddedVisible[box] = 1;
}

// The frames' day-light pass over the same scene: the floor of the light's list casts and
// receives, the box casts through the ball test, and the marks match the shadow.
struct DayMap : SingleMap {
    void SetUp() override {
        SingleMap::SetUp();
        if (HasFatalFailure()) return;
        z->ShadowLevel = 1;
        z->ShadowMapPrecision = 1;  // surface 50051
        z->AddedObjects[box]->LightSlots[0] = -666;
        // The camera's shadow pyramid, which the frame would make: wide enough to take the box.
        z->ViewEye = EYE;
        const float c[4][2] = {{-40, -40}, {40, -40}, {40, 40}, {-40, 40}};
        for (int k = 0; k < 4; k++) z->ViewCorners[k] = vmake(c[k][0], 30, c[k][1]);
    }
};

TEST_F(DayMap, TheMapHoldsTheBoxNearerThanTheFloorAndItsMarksCoverTheShadow) {
    std::vector<unsigned char> stencil;
    z->ShadowMapDirty = 1;
    ASSERT_EQ(DayPass(&stencil), 1);
    EXPECT_EQ(z->ShadowMapLastResult, 1);
    EXPECT_EQ(z->ShadowMapTexture, 50051);
    EXPECT_EQ(z->ShadowMapSurface, -14);
    EXPECT_EQ(z->ShadowMapSize, MAP);
    ExpectDayMap();
    ExpectMarks(stencil, 2 * z->ShadowOrthoSize / MAP + 0.3f);  // two texels and the bias

    // A second pass of the frame (the box alone) keeps the first one's marks.
    std::vector<unsigned char> again;
    ASSERT_EQ(Run([&](CMatrix& view) {
        wolight none;
        CVector direction = z->DaylightPosition;
        return z->MainSingleShadowMapping(0, view, &none, -666, direction, 13);
    }, &again, -1, true), 1);
    size_t kept = 0, lost = 0;
    for (size_t i = 0; i < stencil.size(); i++)
        if (stencil[i]) (again[i] ? kept : lost)++;
    EXPECT_GT(kept, 100u);
    EXPECT_EQ(lost, 0u);
}

TEST_F(DayMap, TheOrthographicSizeAndTheMapSurface) {
    ASSERT_TRUE(Render.setupRenderTexture(50046 - SURFACE_SECONDARY, 64, 64));
    struct Case {
        const char* what;
        int precision;
        float forced;
        bool casters;
        int texture, result;
        float size;
    } cases[] = {
        {"nothing in the scene", 1, -1, false, 50051, 0, 40},
        {"a forced size past the widest", 2, 1000, false, 50051, 0, 1000},
        {"precision 0", 0, -1, true, 50046, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->ShadowMapPrecision = c.precision;
        z->ShadowForcedSize = c.forced;
        z->AddedVisible[box] = z->WorldVisible[0] = c.casters;
        z->ShadowMapDirty = 0;
        std::vector<unsigned char> stencil;
        EXPECT_EQ(DayPass(&stencil), c.result);
        EXPECT_EQ(z->ShadowMapTexture, c.texture);
        if (c.size > 0) {
            EXPECT_FLOAT_EQ(z->ShadowOrthoSize, c.size);
        }
        EXPECT_EQ(z->ShadowMapDirty, c.result);
        if (!c.result) {
            for (unsigned char v : stencil) ASSERT_EQ(v, 3);
        }
    }
    Render.cleanRenderTexture(50046 - SURFACE_SECONDARY);
}

TEST_F(DayMap, AFrozenMapIsHandedOutAgainWithoutDrawing) {
    ASSERT_EQ(DayPass(nullptr), 1);
    const std::vector<unsigned char> before = Map();
    const float distance = z->ZFarShadows;
    z->ShadowsFrozen = 1;
    z->ZFarShadows = 55;
    z->AddedObjects[box]->MatrixObj.Translation(5, -1.5f, 5);  // would move its shadow
    EXPECT_EQ(DayPass(nullptr), 1);
    EXPECT_EQ(z->ZFarShadows, distance);
    EXPECT_TRUE(Map() == before);
}

// The generic map of the script's one-light shadowing: the caller's direction from behind the
// camera target, the slot's surface, the fixed size; with nothing in the light's reach the map is
// still cleared and the stencil left alone.
TEST_F(SingleMap, TheGenericMapTakesItsSlotSizeAndDirection) {
    ASSERT_TRUE(Render.setupRenderTexture(50055 - SURFACE_SECONDARY, 64, 64));
    Render.SetLightPoint(0, vmake(0, -30, 0), 1, 1, 1, 1, 1000);
    struct Case {
        const char* what;
        int details;
        float fixed;
        float range;
        int texture, result;
        float size;
    } cases[] = {
        {"slot 1, sized to the casters", 1, -1, 1000, 50051, 1, 32},
        {"slot 0, a fixed size", 0, 20, 1000, 50055, 1, 20},
        {"a fixed size of 0", 1, 0, 1000, 50051, 1, 0},
        {"slot 3 keeps the previous surface", 3, -1, 1000, 50051, 1, 32},
        {"nothing in reach", 1, -1, 1, 50051, 0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->ShadowFixedSize = c.fixed;
        Render.Lights[0].Range = c.range;
        Render.LoadViewMatrix(z->CameraViewMatrix);
        Render.SetProjection();
        std::vector<unsigned char> stencil;
        const int r = Run([&](CMatrix& view) {
            CVector direction = z->DaylightPosition;
            return z->SingleShadowMappingGeneric(view, 0, direction, 13, c.details);
        }, &stencil, 3, true);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(z->ShadowMapTexture, c.texture);
        EXPECT_FLOAT_EQ(z->ShadowOrthoSize, c.size);
        EXPECT_LT(vdist2(z->ShadowLastLightPos, vsub(TARGET, vscale(z->DaylightPosition, LIGHTDIST))), 1e-6f);
        size_t kept = 0;
        for (unsigned char v : stencil) kept += v == 3;
        // A drawn map clears the stencil whatever the frame did; an empty one leaves it.
        EXPECT_EQ(kept == stencil.size(), c.result == 0);
        if (!c.result) {
            unsigned char* pixels = nullptr;
            int w = 0, h = 0;
            Render.GetDataSecondary(50051, &pixels, &w, &h);
            size_t white = 0;
            for (int i = 0; i < w * h * 4; i++) white += pixels[i] == 255;
            std::free(pixels);
            EXPECT_EQ(white, (size_t)w * h * 4);
        }
    }
    Render.cleanRenderTexture(50055 - SURFACE_SECONDARY);
}

}  // namespace
