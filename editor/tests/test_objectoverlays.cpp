// The routines around the scene's passes on the headless context: the render copies' wireframe,
// the plants near and far, the frustum of interest, the black edges and the skinned shadow
// volume over a wall, with its guards.
#include "editor/objectoverlays.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/projection.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/overlay.h"
#include "effects/builtins.h"
#include "procedural/reliefmesh.h"
#include "render/tests/renderdevice.h"
#include "scene/tests/bonechain.h"
#include "scene/tests/levels.h"
#include "scene/tests/shadowwall.h"
#include "scene/vegetal.h"
#include "scene/vertexbuffers.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace memoryscene;

struct ObjectOverlays : Overlay {
    void SetUp() override {
        Overlay::SetUp();
        ProceduralHooks();
        const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 255};
        Render.CreateTexture(0, 2, 2, white, 2, 2, 1);
        Render.CreateTexture(1, 2, 2, white, 2, 2, 1);
    }
    void TearDown() override {
        for (int i = 0; i < Scene.NbVegetals; i++)
            for (int k = 0; k < 2; k++) {
                if (CVegetal* v = Scene.Vegetals[i][k]) {
                    v->clean();
                    delete v;
                }
                Scene.Vegetals[i][k] = nullptr;
            }
        Scene.NbVegetals = 0;
        for (int i = 0; i < Scene.NbWorldObjects; i++) Scene.WorldParts[i] = nullptr;
        Clear();
        Overlay::TearDown();
    }
    int lit() const {
        return count(0, 0, W, H, [](std::array<int, 3> p) { return p[0] + p[1] + p[2] > 0; });
    }
};

// A plant record: levels, density, leaf size, angle, foliage, trunk size (the generator's words).
std::vector<int32_t> PlantRecord(float size) {
    std::vector<int32_t> w(18, 0);
    float* f = reinterpret_cast<float*>(w.data());
    w[0] = 1;
    f[1] = 0.5f, f[2] = 0.6f, f[3] = 0.05f, f[4] = 0.4f, f[5] = 0.6f, f[6] = 8, f[7] = 30, f[8] = 0.3f;
    f[9] = size;
    w[10] = 1;
    return w;
}

CVegetal* Plant(float size, int variant, std::unique_ptr<CVegetalParams>& params) {
    const std::vector<int32_t> record = PlantRecord(size);
    params.reset(VegetalParams(reinterpret_cast<const unsigned char*>(record.data())));
    CVegetal* v = new CVegetal;
    v->Init();
    v->Device = &Render;
    v->MetaballTrunk = 0;
    v->setTex(0, 1, 1, 1, 1);
    v->gen(params.get(), size, 7, variant);
    return v;
}

// The near version is drawn below 40 units from the camera, the far one from 40 on.
TEST_F(ObjectOverlays, PlantsNearAndFar) {
    std::unique_ptr<CVegetalParams> nearParams, farParams;
    Scene.Vegetals[0][0] = Plant(12, 0, nearParams);  // the near version: a large plant
    Scene.Vegetals[0][1] = Plant(3, 1, farParams);    // the far one: a small one
    Scene.Vegetals[0][0]->position = Scene.Vegetals[0][1]->position = vmake(0, 0, 0);
    Scene.NbVegetals = 1;
    const struct {
        float distance;
        bool near;
    } cases[] = {{39.9f, true}, {40.0f, false}, {41.0f, false}, {20.0f, true}};
    int covered[2] = {0, 0};
    for (const auto& c : cases) {
        frame([&] {
            Look({0, -4, -c.distance}, {0, -4, 0});
            Camera = vmake(0, 0, -c.distance);  // exactly that far from the plant
            DrawVegetauxShadowMapsandLightmaps();
        });
        if (c.distance == 39.9f) covered[0] = lit();
        if (c.distance == 40.0f) covered[1] = lit();
        if (c.distance == 41.0f) {
            EXPECT_LT(lit(), covered[0] / 2);
        }
        if (c.distance == 20.0f) {
            EXPECT_GT(lit(), covered[0]);
        }
    }
    EXPECT_GT(covered[0], 200);
    EXPECT_GT(covered[1], 10);
    EXPECT_LT(covered[1], covered[0] / 2);
    // The scene form draws the same.
    frame([&] {
        Look({0, -4, -39.9f}, {0, -4, 0});
        Camera = vmake(0, 0, -39.9f);
        DrawVegetauxShadowMapsandLightmaps(&Scene);
    });
    EXPECT_GT(lit(), covered[0] / 2);
}

// The render copy's edges as lines: the faces' edges lit, the middle of a face dark.
TEST_F(ObjectOverlays, WireframeOfTheRenderCopies) {
    CObject3D* cube = Box(vmake(0, 0, 0));
    World(cube);
    Scene.WorldParts[0] = cube;
    frame([] {
        Look({0, 0, -6}, {0, 0, 0});
        Render.SetTexture(1023);
        Render.SetParams(11, 4);
        show_details();
        Render.SetParams(11, 0);
    });
    EXPECT_GT(lit(), 200);
    // The front face's diagonal and border pass through lines; a point off both is dark.
    const WindowPoint corner = ProjectToWindow(Render, vmake(-1, -1, -1));
    const WindowPoint mid = ProjectToWindow(Render, vmake(0.3f, -0.6f, -1));
    EXPECT_EQ(at((int)mid.x, (int)mid.y), (std::array<int, 3>{0, 0, 0}));
    EXPECT_GT(count((int)corner.x - 2, (int)corner.y - 2, (int)corner.x + 3, (int)corner.y + 3,
                    [](std::array<int, 3> p) { return p[0] > 128; }),
              0);
    Scene.WorldParts[0] = nullptr;
}

TEST_F(ObjectOverlays, FrustumOfInterestLines) {
    CObject3D* cube = Box(vmake(0, 0, 0));
    cube->Calculate();
    EXPECT_TRUE(Render.BEGIN());
    Render.UpdateLines();
    ShowFrustumOfInterest(cube);
    ASSERT_EQ(Render.WorldLineCount, 16);
    const float* c = Render.WorldLines.Colors;
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 0.5f);
    EXPECT_EQ(c[2], 0.8f);
    const float* p = Render.WorldLines.Positions;
    for (int k = 0; k < 4; k++)  // every side line leaves the apex
        for (int j = 0; j < 3; j++) EXPECT_EQ(p[6 * k + j], p[j]);
    Render.UpdateLines();
    Render.END();
    FreeObject(cube);
}

TEST_F(ObjectOverlays, EdgesAndShadowVolumeGuards) {
    CObject3D* cube = Box(vmake(0, 0, 0));
    World(cube);
    // No tree, no buffer, an index out of range: nothing drawn, nothing touched.
    EXPECT_TRUE(Render.BEGIN());
    for (int n : {-1, 0, 5}) DrawObjTreeShadowVolume(n, vmake(0, -10, 0), 100);
    Render.END();
}

// The edited scene's skinned world objects drawn on the GL test window, their buffers released.
struct TreeShadowVolume : RenderDeviceTest {
    // The wall's camera replaces what later tests of the program draw with.
    float focal = Render.Focal, nearPlane = Render.Near, farPlane = Render.Far;
    int shadowMethod = Scene.shadowMethod;
    void SetUp() override {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        Scene.RenderDevice = &Render;
        // Shadow volumes, whatever an options file read earlier chose: the skinned buffer's edge
        // copy is made for them only.
        Scene.shadowMethod = 0;
        // The built-in effects stay for the program's later tests, as the editor keeps them.
        if (!Scene.EffectSlots[effect_AMBIENT]) Scene.shaders_init();
    }
    void TearDown() override {
        for (int i = 0; i < Scene.NbWorldObjects; i++) {
            DELETEVERTEXBUFFER(Scene.WorldEdgesVB[i]);
            Scene.WorldEdgesVB[i] = nullptr;
        }
        Clear();
        Render.NumberOfLights = 0;
        Render.Focal = focal;
        Render.Near = nearPlane;
        Render.Far = farPlane;
        Scene.shadowMethod = shadowMethod;
        RenderDeviceTest::TearDown();
    }
};

// A boned world box (local corners at +-1) whose vertices follow palette entries 0, 1 and 2 of
// its tree, each a shift to z = 3, drawn under a world matrix shifting by 2 more: its volume for
// the light marks the stencil exactly over the box's shadow on the wall at z = 10, whatever the
// effect's view matrix was left at.
TEST_F(TreeShadowVolume, ABonedBoxMarksItsShadow) {
    ASSERT_EQ(Render.StencilAvailable, 1);
    const int w = World(levels::Solid(vmake(-1, -1, -1), vmake(1, 1, 1)));
    CObject3D* o = Scene.WorldObjects[w];
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        x.Weights[0] = 1;
        x.Weights[1] = x.Weights[2] = x.Weights[3] = 0;
        for (int k = 0; k < 4; k++) x.Index[k] = (unsigned short)(k == 0 ? v % 3 : 0);
    }
    CTree* tree = BoneChain(3);
    for (int e = 0; e < 3; e++) tree->Palette[e].Translation(0, 0, 3);
    Scene.WorldTrees[w] = tree;
    Scene.CalculateBonesDrawingVertexBuffer(w);
    CVertexBuffer* vb = Scene.WorldEdgesVB[w];
    ASSERT_NE(vb, nullptr);
    CMatrix zero;
    std::memset(&zero, 0, sizeof zero);
    vb->setMatrix("VIEW", zero);  // what another draw may have left
    EXPECT_TRUE(Render.BEGIN());
    shadowwall::Wall();
    CObject3D* drawn = o->Duplicate2();
    drawn->Coo = vmake(0, 0, 5);
    shadowwall::DrawBox(drawn);
    drawn->Free();
    delete drawn;
    CMatrix world;
    world.Id();
    world.Translation(0, 0, 2);
    Render.LoadWorldMatrix(world);
    DrawObjTreeShadowVolume(w, shadowwall::LIGHT, 60.0f);
    Render.SetParams(9, 20);
    shadowwall::ExpectShadowMarks();
    Render.END();
}

}  // namespace
