// On the headless context: the occlusion tests against what OpenGL draws with the device's
// matrices (a volume called hidden covers no pixel), for the camera and for an orthographic light
// view; the PVS against pixels; the visible lights; the video start and the drawing surfaces.
#include <gtest/gtest.h>

#include "cmake/test_checkers.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/tests/levels.h"
#include "scene/worldboxes.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace levels;

namespace {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;

struct Drawn : GLTest {
    std::unique_ptr<ZOR> z;
    void SetUp() override {
        GLTest::SetUp();
        if (!Render.DeviceObjectsCreated) {
            ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        }
        z.reset(new ZOR);
        z->RenderDevice = &Render;
        Render.NumberOfLights = 0;
    }
    void TearDown() override {
        glUseProgram(0);
        Render.NumberOfLights = 0;
        z->RenderDevice = nullptr;
        z->Clean();
        z.reset();
        GLTest::TearDown();
    }
    // Fixed-function drawing with the device's OpenGL matrices (world: identity).
    void LoadGL() {
        glUseProgram(0);
        glViewport(0, 0, W, H);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glColorMask(1, 1, 1, 1);
        glDepthMask(1);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&Render.GLProjection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&Render.GLView.m[0][0]);
    }
    void Clear() {
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // True when anything was drawn since the clear: a coloured pixel or a depth below 1. A
    // picture whose values all equal its first is answered by that value (memcmp of the picture
    // against itself one value on): this file's sweeps read back hundreds of pictures, and the
    // unoptimised loops over every byte took most of their time.
    bool Touched() {
        const std::vector<unsigned char> rgba = gltest_read_rgba(0, 0, W, H);
        if (!Uniform(rgba.data(), rgba.size(), 1)) return true;
        if (rgba[0]) return true;
        std::vector<float> depth((size_t)W * H);
        glReadPixels(0, 0, W, H, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        if (Uniform(depth.data(), depth.size(), sizeof(float))) return depth[0] < 1.0f;
        for (float d : depth)
            if (d < 1.0f) return true;
        return false;
    }
    // Whether the n values of `size` bytes from p all hold the bytes of the first.
    static bool Uniform(const void* p, size_t n, size_t size) {
        return n < 2 || std::memcmp(p, static_cast<const unsigned char*>(p) + size, (n - 1) * size) == 0;
    }
    // A camera at the origin looking along +z, 90 degrees across the window.
    void LookAlongZ() {
        Render.Near = 0.1f;
        Render.Far = 1000.0f;
        Render.Focal = 128.0f;
        Render.SetProjection();
        z->SetCamera(vmake(0, 0, 0), vmake(0, 0, 10));
        Render.LoadViewMatrix(z->CameraViewMatrix);
    }
    static void BoxTriangles(CVector lo, CVector hi) {
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        const float x[2] = {lo.x, hi.x}, y[2] = {lo.y, hi.y}, zz[2] = {lo.z, hi.z};
        for (int axis = 0; axis < 3; axis++)
            for (int side = 0; side < 2; side++) {
                static const int order[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (const int* o : order) {
                    int c[3];
                    c[axis] = side;
                    c[(axis + 1) % 3] = o[0];
                    c[(axis + 2) % 3] = o[1];
                    glVertex3f(x[c[0]], y[c[1]], zz[c[2]]);
                }
            }
        glEnd();
    }
    static void Sphere(CVector c, float r) {
        glColor3f(1, 1, 1);
        const int A = 32, B = 16;
        glBegin(GL_TRIANGLES);
        auto P = [&](int i, int j) {
            const double a = 2 * M_PI * i / A, b = M_PI * j / B - M_PI / 2;
            glVertex3f(c.x + r * (float)(std::cos(b) * std::cos(a)), c.y + r * (float)std::sin(b), c.z + r * (float)(std::cos(b) * std::sin(a)));
        };
        for (int i = 0; i < A; i++)
            for (int j = 0; j < B; j++) {
                P(i, j), P(i + 1, j), P(i + 1, j + 1);
                P(i, j), P(i + 1, j + 1), P(i, j + 1);
            }
        glEnd();
    }
};

TEST_F(Drawn, OcclusionIsConservativeForTheCamera) {
    SINGLE_THREADED_TEST();
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> u(-1, 1), s(0.0f, 1.0f);
    Render.Near = 0.1f;
    Render.Far = 100.0f;
    z->ZFar = z->ZFarShadows = 100.0f;
    int hidden = 0, checked = 0;
    for (int view = 0; view < 12; view++) {
        Render.Focal = 40.0f + 300.0f * s(rng);
        Render.SetProjection();
        const CVector eye = vmake(20 * u(rng), 20 * u(rng), 20 * u(rng));
        CVector dir = vmake(u(rng), u(rng), u(rng));
        dir.Normalise();
        z->SetCamera(eye, vadd(eye, vscale(dir, 5.0f + 20 * s(rng))));
        Render.LoadViewMatrix(z->CameraViewMatrix);
        LoadGL();
        for (int k = 0; k < 60; k++) {
            CVector c = vadd(eye, vmake(80 * u(rng), 80 * u(rng), 80 * u(rng)));
            const float r = k % 10 == 0 ? 0.0f : 12.0f * s(rng) * s(rng);
            // Some spheres reach across the eye plane from behind it.
            if (k % 7 == 1) {
                CVector side = vcross(dir, vmake(0.3f, 1, 0.2f));
                side.Normalise();
                c = vadd(eye, vadd(vscale(dir, -0.5f * r), vscale(side, 1.2f * r)));
            }
            const CVector half = vmake(12 * s(rng) * s(rng), 12 * s(rng) * s(rng), 12 * s(rng) * s(rng));
            CVector lo = vsub(c, half), hi = vadd(c, half);
            const bool sphereHidden = !z->Occlusion(c, r) || !z->OcclusionNoZFAR(c, r) || !z->OcclusionShd(c, r) ||
                                      !z->OcclusionSpe(c, r, 0.5f * r) || !z->OcclusionSpeNoZFAR(c, r, 0.5f * r);
            const bool boxHidden = !z->Occlusion(lo, hi) || !z->OcclusionNoZFAR(lo, hi);
            if (sphereHidden) {
                Clear();
                Sphere(c, r);
                EXPECT_FALSE(Touched()) << "sphere " << c.x << " " << c.y << " " << c.z << " r " << r << " view " << view;
                hidden++;
            }
            if (boxHidden) {
                Clear();
                BoxTriangles(lo, hi);
                EXPECT_FALSE(Touched()) << "box " << c.x << " " << c.y << " " << c.z << " view " << view;
                hidden++;
            }
            checked += 2;
        }
    }
    // Most volumes are out of view: the tests must hide a good share of them.
    EXPECT_GT(hidden, checked / 4);
}

TEST_F(Drawn, OcclusionIsConservativeForAnOrthographicLightView) {
    SINGLE_THREADED_TEST();
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(-1, 1), s(0.0f, 1.0f);
    const float F = 200.0f;
    z->ZFar = F;
    int hidden = 0, checked = 0;
    for (int view = 0; view < 10; view++) {
        const float S = 8.0f + 25.0f * s(rng);
        z->ShadowOrthoSize = S;
        const CVector eye = vmake(20 * u(rng), 20 * u(rng), 20 * u(rng));
        CVector dir = vmake(u(rng), u(rng), u(rng));
        dir.Normalise();
        z->SetCamera(vmake(1e6f, 1e6f, 1e6f), vmake(1e6f, 1e6f, 1e6f));  // no shortcut
        CMatrix V;
        V.Id();
        V.View(eye, dir, 0);
        Render.LoadViewMatrix(V);
        // The light's view reaches S behind its eye and F in front, S to each side.
        CMatrix P, G;
        memset(&P, 0, sizeof P);
        P.m[0][0] = P.m[1][1] = 1.0f / S;
        P.m[3][3] = 1.0f;
        G = P;
        G.m[2][2] = -2.0f / (F + S);
        G.m[3][2] = (S - F) / (F + S);
        Render.Projection = P;
        Render.GLProjection = G;
        LoadGL();
        for (int k = 0; k < 60; k++) {
            CVector c = vadd(eye, vmake(3 * S * u(rng), 3 * S * u(rng), (F + 2 * S) * u(rng)));
            if (k % 3 == 0) c = vadd(eye, vscale(dir, -S * (0.5f + s(rng))));  // near the plane behind the eye
            const float r = k % 10 == 0 ? 0.0f : S * s(rng) * s(rng);
            if (!z->OcclusionFr(c, r)) {
                Clear();
                Sphere(c, r);
                EXPECT_FALSE(Touched()) << "sphere " << c.x << " " << c.y << " " << c.z << " r " << r << " view " << view;
                hidden++;
            }
            checked++;
        }
    }
    EXPECT_GT(hidden, checked / 4);
    // With no orthographic view it answers as the camera test does.
    z->ShadowOrthoSize = 0;
    Render.SetProjection();
    for (int k = 0; k < 200; k++) {
        CVector c = vmake(50 * u(rng), 50 * u(rng), 50 * u(rng));
        const float r = 5 * s(rng);
        EXPECT_EQ(z->OcclusionFr(c, r), z->Occlusion(c, r));
    }
}

TEST_F(Drawn, OcclusionEdgeCases) {
    LookAlongZ();
    CVector lo, hi;
    struct Case {
        CVector lo, hi;
        float clipping;
        bool visible;
    } cases[] = {
        {vmake(-1, -1, -1), vmake(1, 1, 1), 1, true},        // the camera inside
        {vmake(-1, -1, 5), vmake(1, 1, 15), 1, true},        // the target inside
        {vmake(-1, -1, -20), vmake(1, 1, -10), 1, false},    // behind
        {vmake(-1, -1, 20000), vmake(1, 1, 20010), 1, false},  // beyond the far distance
        {vmake(30, -1, -5), vmake(40, 1, 5), 1, true},       // across the eye plane: corners behind count as the centre
        {vmake(11.5f, -1, 10), vmake(12, 1, 11), 1, false},  // just off the side of the screen
        {vmake(11.5f, -1, 10), vmake(12, 1, 11), 2, true},
        {vmake(6, -1, 10), vmake(9, 1, 11), 0.5f, false},    // between 0.5 and 1 on x
        {vmake(6, -1, 10), vmake(9, 1, 11), 1, true},
        {vmake(0, 0, 0), vmake(1, 1, 1), 1, true},           // the camera on a face: the corners decide
    };
    for (const Case& c : cases) {
        z->Clipping = c.clipping;
        lo = c.lo;
        hi = c.hi;
        EXPECT_EQ(z->Occlusion(lo, hi), c.visible) << lo.x << " " << lo.z << " " << c.clipping;
        if (c.lo.z < 20000) {
            EXPECT_EQ(z->OcclusionNoZFAR(lo, hi), c.visible) << lo.x << " " << lo.z;
        }
    }
    z->Clipping = 1;
    lo = vmake(-1, -1, 20000);
    hi = vmake(1, 1, 20010);
    EXPECT_TRUE(z->OcclusionNoZFAR(lo, hi));  // the screen test alone
    CVector behind = vmake(0, 0, -5);
    EXPECT_FALSE(z->Occlusion(behind, 0));    // a point behind the eye
    EXPECT_FALSE(z->OcclusionShd(behind, 0));
    EXPECT_FALSE(z->OcclusionNoZFAR(behind, 0));
    CVector at = vmake(0, 0, z->ZFarShadows);
    CMatrix V = z->CameraViewMatrix;
    EXPECT_TRUE(z->OcclusionShadows(at, V));  // exactly at the shadow distance
    at.z += 1;
    EXPECT_FALSE(z->OcclusionShadows(at, V));

    // Added objects: the horizontal bound follows the recorded view's aspect.
    AddAdded(*z, Solid(vmake(-0.1f, -0.1f, -0.1f), vmake(0.1f, 0.1f, 0.1f), 0));
    CObject3D* a = z->AddedObjects[0];
    a->BoundingRadius = a->CalculateOptimalRadius();
    a->Coo = vmake(1.3f * 10.0f, 0, 10);  // projects at x = 1.3
    Render.WindowProjWidth = Render.WindowProjHeight = -1;
    EXPECT_FALSE(z->OcclusionADDED(0, 0));
    Render.WindowProjWidth = 1600, Render.WindowProjHeight = 900;
    EXPECT_TRUE(z->OcclusionADDED(0, 0));
    Render.WindowProjWidth = 900, Render.WindowProjHeight = 1600;
    EXPECT_FALSE(z->OcclusionADDED(0, 0));
    Render.WindowProjWidth = Render.WindowProjHeight = -1;
    // World objects: mode 666 uses the exterior reflection bound.
    AddWorld(*z, Solid(vmake(11.5f, -1, 10), vmake(12, 1, 11)));
    z->WorldObjects[0]->Calculate();
    z->CalcLinks();
    z->ExteriorReflectionOcclusion = 2;
    EXPECT_FALSE(z->OcclusionWO(0, 0));
    EXPECT_FALSE(z->OcclusionWO(0, 1));
    EXPECT_TRUE(z->OcclusionWO(0, 666));
}

TEST_F(Drawn, VisibleLightsNearestFirst) {
    LookAlongZ();
    Render.SetLightPoint(0, vmake(0, 0, -30), 1, 1, 1, 1, 2);  // behind the camera
    Render.SetLightPoint(1, vmake(0, 0, 3), 1, 1, 1, 1, 1);    // squared distance 9
    Render.SetLightPoint(2, vmake(0, 0, 2), 1, 1, 1, 1, 5);    // squared distance 4
    Render.NumberOfLights = 3;
    z->CalcVisibleLights();
    ASSERT_EQ(z->VisibleLightCount, 2);
    EXPECT_EQ(z->VisibleLights[0], 2);
    EXPECT_EQ(z->VisibleLights[1], 1);
    EXPECT_FLOAT_EQ(z->VisibleLightSpheres[0].w, 1.2f * 25.0f);
    EXPECT_FLOAT_EQ(z->VisibleLightSpheres[1].z, 3.0f);
}

TEST_F(Drawn, PVSRowDrawsWhatAllObjectsDraw) {
    // Three rooms in a row and one beside the middle one, joined by wide openings.
    const float g = 10.05f;
    AddWorld(*z, Room(vmake(0, 0, 0), vmake(10, 10, 10), {{0, 1, 1, 9, 1, 9}}));
    AddWorld(*z, Room(vmake(g, 0, 0), vmake(g + 10, 10, 10), {{0, -1, 1, 9, 1, 9}, {0, 1, 1, 9, 1, 9}, {2, 1, 1, 9, 1, 9}}));
    AddWorld(*z, Room(vmake(2 * g, 0, 0), vmake(2 * g + 10, 10, 10), {{0, -1, 1, 9, 1, 9}}));
    AddWorld(*z, Room(vmake(g, 0, g), vmake(g + 10, 10, g + 10), {{2, -1, 1, 9, 1, 9}}));
    AddWorld(*z, Room(vmake(0, 0, 40), vmake(10, 10, 50)));  // closed, away from the others
    Prepare(*z);
    z->CreatePVS(3, 100);
    ASSERT_NE(z->PVS, nullptr);
    const int N = z->NbWorldObjects;
    // The closed room is seen from no other room, the far end of the row from the first room.
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(z->PVS[i * N + 4], 0) << i;
        EXPECT_EQ(z->PVS[4 * N + i], 0) << i;
    }
    EXPECT_EQ(z->PVS[0 * N + 2], 1);
    EXPECT_EQ(z->PVS[4 * N + 4], 1);
    Render.Near = 0.05f;
    Render.Far = 200.0f;
    Render.Focal = H / 2.0f;  // 90 degrees across the square window
    Render.SetProjection();
    auto draw = [&](int source, bool all) {
        Clear();
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < N; i++) {
            if (!all && !z->PVS[source * N + i]) continue;
            const CObject3D* o = z->WorldObjects[i];
            for (int f = 0; f < o->nFaces; f++) {
                // A colour per object and face, so that any missing surface shows.
                glColor3ub((unsigned char)(40 + 40 * i), (unsigned char)(f * 7), (unsigned char)(255 - 20 * i));
                const CFace& F = o->Faces[f];
                for (const CVertex* v : {F.p0, F.p1, F.p2}) glVertex3f(v->Calc.x, v->Calc.y, v->Calc.z);
            }
        }
        glEnd();
        return gltest_read_rgba(0, 0, W, H);
    };
    const CVector dirs[6] = {vmake(1, 0, 0), vmake(-1, 0, 0), vmake(0, 1, 0), vmake(0, -1, 0), vmake(0, 0, 1), vmake(0, 0, -1)};
    int rowsChecked = 0;
    for (int r = 0; r < N; r++) {
        const CVector eye = BoxCentre(z->WorldObjects[r]->Rare->BoxMinMax);
        for (const CVector& d : dirs) {
            CMatrix V;
            V.Id();
            V.View(eye, d, 0);
            Render.LoadViewMatrix(V);
            LoadGL();
            const std::vector<unsigned char> all = draw(r, true), row = draw(r, false);
            int differ = 0;
            for (size_t p = 0; p < all.size(); p += 4) differ += memcmp(&all[p], &row[p], 4) != 0;
            EXPECT_EQ(differ, 0) << "room " << r << " looking " << d.x << " " << d.y << " " << d.z;
        }
        rowsChecked++;
    }
    EXPECT_EQ(rowsChecked, N);
}

TEST_F(Drawn, VideoStartAndSurfaces) {
    ASSERT_EQ(z->InitVideoWindowed(1600, 1500, 1.25f), 1);
    EXPECT_FLOAT_EQ(Render.Focal, 768.0f);
    EXPECT_FLOAT_EQ(Render.ScreenRatio, 1.25f);
    EXPECT_EQ(z->VideoMode, 1);
    EXPECT_EQ(z->LitCopies, 1);
    EXPECT_EQ(z->VegetalShadowMode, 1332);
    EXPECT_EQ(z->VegetalShadowQuality, 0);
    EXPECT_EQ(z->RandomShadowGrid, Render.CheckDevice(2) ? 0 : 1);
    EXPECT_EQ(z->CurrentWorldObject, -1);
    EXPECT_FLOAT_EQ(up.y, -1.0f);
    ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
    Render.SetScreenRatio(1.0f);
    Render.InitViewport();

    // Back to the screen: the stored view size, else the whole window.
    Render.SetProjection(200, 100);
    z->BackToDrawingSurface(13);
    EXPECT_EQ(Render.ViewportRight - Render.ViewportLeft, 200);
    EXPECT_EQ(Render.ViewportBottom - Render.ViewportTop, 100);
    Render.SetProjection();
    z->BackToDrawingSurface(13);
    EXPECT_EQ(Render.ViewportRight - Render.ViewportLeft, W);
    EXPECT_EQ(Render.ViewportBottom - Render.ViewportTop, H);
    z->SetRenderTarget();
    z->BackToDrawingSurface(13);
}

}  // namespace
