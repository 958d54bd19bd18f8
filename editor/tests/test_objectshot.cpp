// Object shots: a textured cube drawn alone into the capture surface and read back, by shading
// (unlit, lit by the day light, by its shadow-tag bits), the alpha thresholds of the colour and
// coverage passes, the automatic framing, and the state the shot puts back.
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/objectshot.h"
#include "editor/probes.h"
#include "editor/renderscene.h"
#include "editor/tests/capturestate.h"
#include "editor/tests/memoryscene.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int CAPTURE = PROBE_SURFACE - SURFACE_SECONDARY, N = 48;

struct ObjectShot : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        Scene.RenderDevice = &Render;
        Render.cleanRenderTexture(CAPTURE);
        ASSERT_TRUE(Render.setupRenderTexture(CAPTURE, N, N));
        savedRendery = RENDERY;
        savedFocal = Render.Focal;
        savedCamera = Camera;
        savedTarget = Target;
        RENDERY = 768;  // the focal length is then the surface's height: a 53-degree field
        TOGGLE_ADDED = 1;
        std::fill(TabKeys, TabKeys + 512, 0);
        Texture(200, 100, 50, 255);
        cube = FlatCube();
    }
    void TearDown() override {
        Render.cleanRenderTexture(CAPTURE);
        Render.FreeTexture(5);  // later tests of the process take it for a missing texture
        RENDERY = savedRendery;
        Render.Focal = savedFocal;
        Camera = savedCamera;
        Target = savedTarget;
        retina = 1;
        ROLL = 0;
        TOGGLE_ADDED = 0;
        std::fill(TabKeys, TabKeys + 512, 0);
        memoryscene::FreeObject(cube);
        GLTest::TearDown();
    }
    static void Texture(int r, int g, int b, int a) {
        std::vector<unsigned char> px(16 * 16 * 4);
        for (int i = 0; i < 256; i++) px[4 * i] = (unsigned char)r, px[4 * i + 1] = (unsigned char)g,
                                      px[4 * i + 2] = (unsigned char)b, px[4 * i + 3] = (unsigned char)a;
        Render.CreateTexture(5, 16, 16, px.data(), 16, 16, 1);
    }
    // A 2 x 2 x 2 cube at the origin whose faces have vertices of their own, their normals the
    // face's (the lighting of one face is then even), textured with texture 5.
    static CObject3D* FlatCube() {
        CObject3D* shared = memoryscene::Box(vmake(0, 0, 0));
        shared->CalculateNormals(-1);
        CObject3D* o = new CObject3D;
        o->Init(3 * shared->nFaces, shared->nFaces);
        for (int f = 0; f < shared->nFaces; f++) {
            const CFace& s = shared->Faces[f];
            const int corner[3] = {s.v0, s.v1, s.v2};
            for (int c = 0; c < 3; c++) {
                CVertex& v = o->Vertices[3 * f + c];
                v.Stok = shared->Vertices[corner[c]].Stok;
                v.Map = shared->Vertices[corner[c]].Map;
            }
            o->Faces[f].Init(3 * f, 3 * f + 1, 3 * f + 2);
            o->Faces[f].nT = 5;
        }
        o->SetFaces();
        o->CalculateNormals(-1);
        for (int f = 0; f < o->nFaces; f++)
            for (int c = 0; c < 3; c++) o->Vertices[3 * f + c].Norm = o->Faces[f].Norm;
        o->Coo = shared->Coo;
        o->Rot = shared->Rot;
        o->Status = shared->Status;
        o->Status5 = 1;
        memoryscene::FreeObject(shared);
        return o;
    }
    // The shot's centre pixel and its covered count (alpha above 0).
    struct Result {
        unsigned char centre[4];
        int covered = 0;
    };
    Result Shoot(CVector camera, int shading, int fit) {
        IMAGE_DATAS image;
        CreateNewTextureFromObjectSingle(cube, &image, camera, vmake(0, 0, 0), shading, fit);
        Result r;
        EXPECT_EQ(image.X, N);
        EXPECT_EQ(image.Y, N);
        EXPECT_EQ(image.Alpha, 1);
        if (!image.data) return r;
        std::memcpy(r.centre, image.data + 4 * (N / 2 * N + N / 2), 4);
        for (int i = 0; i < N * N; i++) r.covered += image.data[4 * i + 3] > 0;
        std::free(image.data);
        return r;
    }
    CObject3D* cube = nullptr;
    int savedRendery = 0;
    float savedFocal = 0;
    CVector savedCamera, savedTarget;
};

// The day light travels along +z: the cube's -z face looks into it (d = -1, full brightness),
// the +x face is at right angles (0.3), the +z face turns away (0.3).
TEST_F(ObjectShot, ShadingByTheDayLightAndTheShadowTag) {
    Scene.DaylightPosition = vmake(0, 0, 1);
    for (int i = 0; i < cube->nVertices; i++) cube->Vertices[i].Diffuse.Init(0.1f, 0.2f, 0.3f, 0.4f);
    struct Case {
        const char* name;
        int shading, tag;
        CVector camera;
        float grey;
    } cases[] = {
        {"unlit", 0, 0, {0, 0, -6}, 1},
        {"lit, facing the light", 1, 0, {0, 0, -6}, 1},
        {"lit, at right angles", 1, 0, {6, 0, 0}, 0.3f},
        {"lit, turned away", 1, 0, {0, 0, 6}, 0.3f},
        {"shadow tag 2: lit", -1, 2, {6, 0, 0}, 0.3f},
        {"shadow tag 1: unlit", -1, 1, {6, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cube->Status2 = c.tag;
        const Result r = Shoot(c.camera, c.shading, 0);
        EXPECT_NEAR(r.centre[0], 200 * c.grey, 4);
        EXPECT_NEAR(r.centre[1], 100 * c.grey, 4);
        EXPECT_EQ(r.centre[3], 255);
        EXPECT_GT(r.covered, 100);
        EXPECT_LT(r.covered, N * N);
    }
    // The cube's own vertex colours are kept.
    int changed = 0;
    for (int i = 0; i < cube->nVertices; i++) {
        const CRGBA& d = cube->Vertices[i].Diffuse;
        changed += d.r != 0.1f || d.g != 0.2f || d.b != 0.3f || d.a != 0.4f;
    }
    EXPECT_EQ(changed, 0);
}

// Texels under 0.625 alpha leave the cleared (0, 0, 0, 0); the coverage pass (W held) raises the
// alpha where the texture's reaches 0.3 and leaves the colour; the far faces stay culled when the
// caller left culling off (a 2D pass before the shot).
TEST_F(ObjectShot, AlphaThresholdsAndTheCoveragePass) {
    struct Case {
        const char* name;
        int alpha, w;
        int red, a;  // the centre pixel
    } cases[] = {{"alpha 0.7: drawn, blended over alpha 0 (0.7 x 0.7)", 180, 0, 200, 127},
                 {"alpha 0.6: discarded", 153, 0, 0, 0},
                 {"alpha 0.6 with W: covered black", 153, 'w', 0, 255}, {"alpha 0.2 with W: nothing", 51, 'W', 0, 0}};
    for (bool cullingOff : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(cullingOff ? "culling left off" : "culling left on");
            Texture(200, 100, 50, c.alpha);
            if (c.w) TabKeys[c.w] = 1;
            Render.SetParams(4, cullingOff ? 0 : 1);
            const Result r = Shoot(vmake(0, 0, -6), 0, 0);
            std::fill(TabKeys, TabKeys + 512, 0);
            if (c.red) {
                EXPECT_NEAR(r.centre[0], c.red * c.alpha / 255.0f, 5);
            } else {
                EXPECT_EQ(r.centre[0], 0);
            }
            EXPECT_NEAR(r.centre[3], c.a, 2);
        }
    }
}

// Framed whole, the cube fills the same share of the picture from any side; the shot puts the
// view, drawing surface, focal length, screen scale, Camera, Target and ROLL back.
TEST_F(ObjectShot, FramingAndTheStateItPutsBack) {
    CaptureStateCheck state;
    state.Set();
    int covered[3];
    const CVector sides[3] = {{0, 0, -50}, {30, 0, 0}, {0, -3, 0.001f}};
    for (int k = 0; k < 3; k++) covered[k] = Shoot(sides[k], 0, 1).covered;
    for (int k = 1; k < 3; k++) EXPECT_NEAR(covered[k], covered[0], covered[0] / 10) << k;
    EXPECT_GT(covered[0], N * N / 10);
    state.ExpectPutBack();
    // Far from it without the framing: a small spot.
    EXPECT_LT(Shoot(vmake(0, 0, -50), 0, 0).covered, covered[0] / 4);
    retina = 1;
    ROLL = 0;
    // The box: every transformed vertex and the position.
    CVector lo = vmake(1e6f, 1e6f, 1e6f), hi = vmake(-1e6f, -1e6f, -1e6f);
    cube->Coo = vmake(10, 0, 0);
    BoxCalcC(cube, lo, hi);
    EXPECT_FLOAT_EQ(lo.x, 9);
    EXPECT_FLOAT_EQ(hi.x, 11);
    EXPECT_FLOAT_EQ(hi.y, 1);
}

}  // namespace
