// The shadow-map tests' scene on the render device: a box (an added object) over an exterior
// floor, device light 0 above them, the shadow effects built, small map surfaces; helpers that
// run one pass on the window, read a map back and judge the stencil marks against the analytic
// shadow.
#pragma once

#include "effects/builtins.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace shadowscene {

using namespace levels;

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;
constexpr int MAP = 256, MAP_SURFACE = 50051 - SURFACE_SECONDARY;
const CVector BOX_LO{-1.5f, -2.5f, -1.5f}, BOX_HI{1.5f, -0.5f, 1.5f};
const CVector LIGHT{4.0f, -7.0f, -3.0f};
const CVector EYE{0.0f, -14.0f, -13.0f}, TARGET{0, 0, 1.0f};

// The distance a map texel holds (the colour's bytes, alpha the most significant).
inline float MapValue(const unsigned char* p) { return p[3] / 255.0f + p[2] / (255.0f * 256.0f) + p[1] / (255.0f * 65536.0f); }

struct ShadowScene : SceneOnDevice {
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
    // The map of secondary surface `texture` read back (top row first), `size` texels wide.
    std::vector<unsigned char> Map(int texture = 50051, int size = MAP) {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        Render.GetDataSecondary(texture, &pixels, &w, &h);
        std::vector<unsigned char> out(pixels, pixels + (size_t)w * h * 4);
        std::free(pixels);
        EXPECT_EQ(w, size);
        return out;
    }
    // Where the map's view m puts a world point: texel column, and row from the bottom (of a
    // map `size` wide); false behind the light.
    bool MapTexel(CVector p, int* x, int* y, const CMatrix* view = nullptr, int size = MAP) {
        CVector4 c;
        const CMatrix& m = view ? *view : z->ShadowLightViewProj;
        c.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
        c.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
        c.w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
        *x = (int)std::floor((0.5f + 0.5f * c.x / c.w) * size);
        *y = (int)std::floor((0.5f + 0.5f * c.y / c.w) * size);
        return c.w > 0;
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
    // A floor point is shadowed when the ray towards the sun (or towards point light `at`)
    // meets the box; points within `band` of the outline are not judged.
    void ExpectMarks(const std::vector<unsigned char>& stencil, float band, const CVector* at = nullptr) {
        const CVector toSun = vscale(z->DaylightPosition, -100.0f);
        auto shadowed = [&](CVector p) { return SegmentHitsBox(p, at ? *at : vadd(p, toSun), BOX_LO, BOX_HI); };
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

}  // namespace shadowscene
