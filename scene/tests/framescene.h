// The stencil frame's test scene: a box (an added object) over an exterior floor under the sun
// and one point light, drawn by the frame driver's view pass and read back.
#pragma once

#include "image/png.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/stencilframe.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <functional>
#include <utility>
#include <vector>

using namespace levels;

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;
const CVector BOX_LO{-1.5f, -2.5f, -1.5f}, BOX_HI{1.5f, -0.5f, 1.5f};
const CVector LIGHT{4.0f, -7.0f, -3.0f};
const CVector EYE{0.0f, -14.0f, -13.0f}, TARGET{0, 0, 1.0f};

// The window's pixels read back (rows from the bottom) kept as DIR/NAME.png, upright, when
// KESTOMAR_TEST_SHOTS=DIR is set.
inline void KeepShot(const std::vector<unsigned char>& rgba, const std::string& name) {
    const char* folder = std::getenv("KESTOMAR_TEST_SHOTS");
    if (!folder) return;
    std::vector<unsigned char> rows(rgba.size());
    for (int y = 0; y < H; y++)
        std::copy(&rgba[4 * (size_t)(H - 1 - y) * W], &rgba[4 * (size_t)(H - y) * W], &rows[4 * (size_t)y * W]);
    IMAGE_DATAS image = {rows.data(), W, H, 1, 0};
    QUICKSAVE_PNG((std::string(folder) + "/" + name + ".png").c_str(), &image, 0);
}

struct StencilFrame : SceneOnDevice {
    int box = -1;
    void SetUp() override {
        SceneOnDevice::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Render.StencilAvailable, 1);
        box = FloorAndBox(*z, BOX_LO, BOX_HI);
        z->AddedObjects[box]->BoundingRadius = z->AddedObjects[box]->CalculateOptimalRadius();
        Render.SetLightPoint(0, LIGHT, 1, 1, 1, 1, 40);
        Render.NumberOfLights = z->NbLights = 1;
        z->DaylightPosition = vmake(0.8f, 1.0f, 0.3f);
        z->DaylightPosition.Normalise();
        z->DaylightColor[0] = z->DaylightColor[1] = z->DaylightColor[2] = 0.8f;
        z->Ambient = CRGBA{0.2f, 0.2f, 0.2f, 1};
        z->ShadowVolumeLength = 60.0f;
        AddObjects();
        Prepare(*z);
        z->Boxes(-1);
        // No world object stands between the floor and the lights: without shadow trees the
        // floor's groups are lit by the lights its slots name.
        for (int k = 10; k < 13; k++) z->WorldObjects[0]->LightSlots[k] = 1;
        PrepareFrameBuffers(*z);
        ASSERT_NE(z->AddedEdgesVB[box], nullptr);
    }
    // Pixels whose red channel is above `level`, drawn by `draw` alone on a black window.
    std::vector<unsigned char> Alone(const std::function<void()>& draw, int level = 20) {
        Render.BEGIN();
        Render.SetParams(9, 20);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.ClearStencilBuffer();
        draw();
        Render.Flush();
        glFinish();
        const std::vector<unsigned char> rgba = gltest_read_rgba(0, 0, W, H);
        Render.END();
        std::vector<unsigned char> lit(rgba.size() / 4);
        for (size_t i = 0; i < lit.size(); i++) lit[i] = rgba[4 * i] > level;
        return lit;
    }
    static int Count(const std::vector<unsigned char>& v) {
        int n = 0;
        for (unsigned char c : v) n += c;
        return n;
    }
    // More objects of a fixture of its own, before the links, boxes and buffers are made.
    virtual void AddObjects() {}
    void TearDown() override {
        Render.SetEffect(nullptr);
        Render.SetEffectContext(nullptr);
        SceneOnDevice::TearDown();
    }
    // One view pass as the frame driver draws it (then `after`, the driver's later passes); the
    // window's colour and stencil after it.
    void Pass(bool shadows, std::vector<unsigned char>* rgba, std::vector<unsigned char>* stencil, bool reflections = true,
              bool drawReflections = true, const std::function<void()>& after = nullptr) {
        z->SetCamera(EYE, TARGET);
        Render.DrawingEnabled = 1;
        Render.Focal = H / 2.0f;
        Render.Near = 0.1f;
        Render.Far = 1000.0f;
        Render.LoadViewMatrix(z->CameraViewMatrix);
        Render.LoadWorldMatrixId();
        CMatrix id;
        id.Id();
        Render.LoadReflectionMatrix(id);
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection();
        z->Frames();
        for (int i = 0; i < z->NbWorldObjects; i++) z->WorldFrame[(size_t)i].FrameVisible = 1;
        Render.BEGIN();
        Render.SetParams(9, 20);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.ClearStencilBuffer();
        z->Draw(EYE, TARGET, W, H, 0, false, reflections, shadows, drawReflections, 2, false);
        if (after) after();
        Render.Flush();
        glFinish();
        Render.LoadWorldMatrixId();
        if (rgba) *rgba = gltest_read_rgba(0, 0, W, H);
        if (stencil) *stencil = gltest_read_stencil(0, 0, W, H);
        Render.END();
    }
    // The marks of the stencil read back over the floor points of a grid 0.1 apart that `take`
    // names: how many points project onto the window, how many of them are marked.
    template <class F>
    std::pair<int, int> FloorMarks(const std::vector<unsigned char>& stencil, F&& take) {
        int in = 0, marked = 0;
        for (float x = -11.0f; x <= 11.0f; x += 0.1f)
            for (float zz = -11.0f; zz <= 11.0f; zz += 0.1f) {
                const CVector q{x, 0, zz};
                if (!take(q)) continue;
                const CVector4 s = Render.Project(q);
                const int px = (int)std::floor(s.x), py = H - 1 - (int)std::floor(s.y);
                if (px < 0 || py < 0 || px >= W || py >= H) continue;
                in++;
                marked += stencil[(size_t)py * W + px] != 0;
            }
        return {in, marked};
    }
    // Floor points of a grid, with the pixel each projects to, away from the shadow's outline
    // (margin) and not hidden by the box.
    template <class F>
    void FloorPixels(CVector light, F&& visit) {
        const float margin = 0.25f;
        for (float x = -9.0f; x <= 9.0f; x += 0.1f)
            for (float zz = -9.0f; zz <= 9.0f; zz += 0.1f) {
                const CVector p{x, 0, zz};
                const bool shadowed = SegmentHitsBox(p, light, BOX_LO, BOX_HI);
                bool edge = false;
                for (int k = 0; k < 4 && !edge; k++) {
                    const CVector q{x + (k == 0 ? margin : k == 1 ? -margin : 0), 0, zz + (k == 2 ? margin : k == 3 ? -margin : 0)};
                    edge = SegmentHitsBox(q, light, BOX_LO, BOX_HI) != shadowed;
                }
                if (edge || SegmentHitsBox(p, EYE, vsub(BOX_LO, vmake(0.3f, 0.3f, 0.3f)), vadd(BOX_HI, vmake(0.3f, 0.3f, 0.3f))))
                    continue;
                const CVector4 s = Render.Project(p);
                const int px = (int)std::floor(s.x), py = H - 1 - (int)std::floor(s.y);
                if (px < 0 || py < 0 || px >= W || py >= H) continue;
                visit(shadowed, (size_t)py * W + px);
            }
    }
};

// Where the day light's volume comes from: the sun lent as a point light 100 units from the box.
inline CVector SunStandIn(ZOR& z) { return vsub(vscale(vadd(BOX_LO, BOX_HI), 0.5f), vscale(z.DaylightPosition, 100.0f)); }

