// The splat updater of the frame: sorts started only past 0.25 of camera motion (the first call
// measures from the origin), one worker per idle cloud, finished orders installed by a later call
// even without motion, none of it without added objects; a cloud of 1,000 splats ends ordered
// farthest first; a cloud the sorter cannot use goes back to idle and is sorted again later.
#include "editor/splatorder.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/tests/memoryscene.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

struct SplatUpdater : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        Scene.RenderDevice = &Render;
        Scene.RenderMode = 1;
        GaussianCamera = vmake(0, 0, 0);
        Camera = vmake(0, 0, 0);
        Target = vmake(0, 0, 1);
        ANIM = 0;
    }
    void TearDown() override {
        JoinGaussianWorkers();
        memoryscene::Clear();
        Scene.RenderMode = 0;
        GLTest::TearDown();
    }
    // A cloud of one small triangle per depth (along z), kind 88, with its buffer.
    static int Cloud(const std::vector<float>& depths) {
        CObject3D* o = new CObject3D;
        const int s = (int)depths.size();
        o->Init(3 * s, s);
        for (int i = 0; i < s; i++) {
            for (int k = 0; k < 3; k++) {
                o->Vertices[3 * i + k].Stok = vmake(0.01f * (float)k, 0, depths[(size_t)i]);
                o->Vertices[3 * i + k].Norm = vmake(0, 1, 0);
            }
            o->Faces[i].Init(3 * i, 3 * i + 1, 3 * i + 2);
        }
        o->SetFaces();
        o->Status = 88;
        o->Modified = 0;
        const int n = memoryscene::Added(o);
        Scene.CreateVertexBufferAdded(n);
        return n;
    }
    static CVertexBuffer* Buffer(int n) { return GaussianBuffer(n); }
    // Waits for the worker's state to leave -1 (a sort of 1,000 splats takes well under a second);
    // the state then (1 ready, 0 refused or already installed).
    static int Settled(int n) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int state;
        while ((state = Buffer(n)->SortState.load()) < 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return state;
    }
};

TEST_F(SplatUpdater, ThresholdFirstCallAndInstallWithoutMotion) {
    const int n = Cloud({1, 5, 3});
    ASSERT_NE(Buffer(n), nullptr);
    const struct {
        CVector camera;
        bool starts;
    } moves[] = {
        {vmake(0.25f, 0, 0), false},   // 0.25 is not enough
        {vmake(0, 0, -0.26f), true},   // the first call measures from the origin
        {vmake(0.1f, 0, -0.26f), false},
        {vmake(0.1f, 0, -0.7f), true},
    };
    for (const auto& m : moves) {
        Camera = m.camera;
        const CVector before = GaussianCamera;
        UpdateGaussianSplats();
        // GaussianCamera moves only with a started batch (the sort may even be installed by the
        // same call, when its worker was that quick).
        EXPECT_EQ(GaussianCamera.z != before.z, m.starts) << m.camera.x << " " << m.camera.z;
        if (!m.starts) {
            EXPECT_EQ(Buffer(n)->SortState.load(), 0);
            continue;
        }
        Settled(n);
        // Ready: installed by the next call, the camera standing still.
        UpdateGaussianSplats();
        EXPECT_EQ(Buffer(n)->SortState.load(), 0);
    }
    const std::vector<int> order(Buffer(n)->SplatOrder, Buffer(n)->SplatOrder + 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
}

TEST_F(SplatUpdater, NoAddedObjectsNothingStartsOrInstalls) {
    Camera = vmake(10, 0, 0);
    EXPECT_EQ(UpdateGaussianSplats(), 0);
    EXPECT_EQ(GaussianCamera.x, 0.0f);
    // Objects that are no clouds, and a cloud being edited in the editing view, are left alone.
    memoryscene::Added(memoryscene::Box(vmake(0, 0, 0)));
    const int n = Cloud({1, 2});
    Scene.RenderMode = 0;
    Scene.AddedEditVB[n] = Scene.AddedVB[n];
    Scene.AddedObjects[n]->Modified = 1;
    UpdateGaussianSplats();
    EXPECT_EQ(Buffer(n)->SortState.load(), 0);
    EXPECT_EQ(GaussianCamera.x, 0.0f);
    Scene.AddedEditVB[n] = nullptr;
}

TEST_F(SplatUpdater, ThousandSplatsEndFarthestFirst) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> depth(-50, 50);
    std::vector<float> depths;
    for (int i = 0; i < 1000; i++) depths.push_back(depth(random));
    const int n = Cloud(depths);
    Camera = vmake(0, 0, -100);
    UpdateGaussianSplats();
    Settled(n);
    UpdateGaussianSplats();
    ASSERT_EQ(Buffer(n)->SortState.load(), 0);
    ASSERT_NE(Buffer(n)->SplatOrder, nullptr);
    const CVertexBuffer* vb = Buffer(n);
    for (int i = 1; i < 1000; i++) EXPECT_GE(depths[(size_t)vb->SplatOrder[i - 1]], depths[(size_t)vb->SplatOrder[i]]) << i;
}

TEST_F(SplatUpdater, UnusableCloudGoesBackToIdle) {
    const int n = Cloud({1, 2, 3});
    Scene.AddedObjects[n]->nFaces = 2;  // the vertices no longer make one triangle per face
    Camera = vmake(0, 0, -1);
    UpdateGaussianSplats();
    EXPECT_EQ(Settled(n), 0);
    EXPECT_EQ(Buffer(n)->SplatOrder, nullptr);
    // Mended, it is sorted at the next move.
    Scene.AddedObjects[n]->nFaces = 3;
    Camera = vmake(0, 0, -2);
    UpdateGaussianSplats();
    Settled(n);
    UpdateGaussianSplats();
    EXPECT_EQ(Buffer(n)->SortState.load(), 0);
    ASSERT_NE(Buffer(n)->SplatOrder, nullptr);
    EXPECT_EQ(std::vector<int>(Buffer(n)->SplatOrder, Buffer(n)->SplatOrder + 3), (std::vector<int>{2, 1, 0}));
}

}  // namespace
