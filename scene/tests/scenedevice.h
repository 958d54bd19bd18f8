// Fixture of the scene tests that build buffers on the render device: a scene of their own, with
// the global render object started on the GL test context and no lights left on it either way.
#pragma once

#include "effects/builtins.h"
#include "render/gl.h"
#include "render/tests/renderdevice.h"
#include "scene/secondary.h"
#include "scene/zor.h"

#include <cmath>
#include <memory>
#include <vector>

struct SceneOnDevice : RenderDeviceTest {
    std::unique_ptr<ZOR> z{new ZOR};
    void SetUp() override {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        z->RenderDevice = &Render;
        Render.NumberOfLights = 0;
    }
    void TearDown() override {
        Render.NumberOfLights = 0;
        // A pass over secondary scenes leaves the scene it drew into as the actual one.
        if (ActualScene == z.get()) ActualScene = &Scene;
        z->Clean();
        z->RenderDevice = nullptr;
        RenderDeviceTest::TearDown();
    }
    // A frame of the whole window cleared to grey level `clear`, the camera at eye looking along
    // dir (focal f, depths near to far), world matrix identity.
    static void BeginView(CVector eye, CVector dir, float f, float nearZ, float farZ, float clear) {
        Render.DrawingEnabled = 1;
        Render.SetParams(9, 20);
        Render.SetViewport(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
        CMatrix view;
        view.Id();
        view.View(eye, dir, 0.0f);
        Render.Focal = f;
        Render.Near = nearZ;
        Render.Far = farZ;
        Render.LoadViewMatrix(view);
        Render.LoadWorldMatrixId();
        Render.SetProjection();
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(clear, clear, clear, 1);
    }
};

// The window pixel a world point projects to through the device's matrices, in the order of the
// read-back buffers (rows from the bottom); -1 off the window.
inline long WindowPixel(CVector p) {
    const int W = GLTest::WIDTH, H = GLTest::HEIGHT;
    const CVector4 q = Render.Project(p);
    const int px = (int)std::floor(q.x), py = H - 1 - (int)std::floor(q.y);
    return px < 0 || py < 0 || px >= W || py >= H ? -1 : (long)py * W + px;
}

// What a frame of shadow method `method` gives back: no GL error, the device's light count, the
// method in the scene and its secondary scenes, and the working slots of both on the unshadowed
// effects.
inline void ExpectFrameGivenBack(ZOR& z, int method, int lights) {
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(Render.NumberOfLights, lights);
    std::vector<ZOR*> scenes{&z};
    for (CElement<SecondaryScene*>* e = z.SecondaryScenes.first; e; e = e->next)
        if (e->data && e->data->Scene) scenes.push_back(e->data->Scene);
    for (ZOR* s : scenes) {
        EXPECT_EQ(s->shadowMethod, method);
        EXPECT_EQ(s->EffectSlots[effect_BUMPWO], z.EffectSlots[effect_BUMPWO_BASIC]);
        EXPECT_EQ(s->EffectSlots[effect_BUMPWO_A], z.EffectSlots[effect_BUMPWO_A_BASIC]);
        EXPECT_EQ(s->EffectSlots[effect_BUMPWO_D], z.EffectSlots[effect_BUMPWO_D_BASIC]);
        EXPECT_EQ(s->EffectSlots[effect_BUMP2], z.EffectSlots[effect_BUMP2_BASIC]);
    }
}

// Every object of the scene shown and in view, as a view pass that found them all.
inline void ShowEverything(ZOR& z) {
    z.Frames();
    for (int i = 0; i < z.NbWorldObjects; i++) {
        z.WorldShown[(size_t)i] = 1;
        z.WorldFrame[(size_t)i].FrameVisible = 1;
    }
    for (int n = 0; n < z.NbAddedObjects; n++) z.AddedShown[(size_t)n] = 1;
}

// The close of a frame drawn after Render.BEGIN: the world and reflection matrices back to the
// identity, the window's colour and stencil read back, then Render.END.
inline void EndFrameReadBack(std::vector<unsigned char>* rgba, std::vector<unsigned char>* stencil) {
    Render.LoadWorldMatrixId();
    CMatrix id;
    id.Id();
    Render.LoadReflectionMatrix(id);
    if (rgba) *rgba = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    if (stencil) *stencil = gltest_read_stencil(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    Render.END();
}
