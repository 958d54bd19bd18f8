// Shadow maps of one light: which casters' shadows can reach the camera's shadow pyramid, how much
// of a sphere the camera sees, and which spheres a light's view can hold.
#include <gtest/gtest.h>

#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <memory>

namespace {

// The camera at the origin looking along +z, its shadow pyramid's far corners at x, y = +-10,
// z = 20; the light and the shadow axis travel along +y.
TEST(BallShadow, VisibleUnlessATangentPlanePartsItsColumnFromThePyramid) {
    std::unique_ptr<ZOR> z(new ZOR);
    z->ViewEye = vmake(0, 0, 0);
    const float c[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    for (int k = 0; k < 4; k++) z->ViewCorners[k] = vmake(c[k][0], c[k][1], 20);
    z->ShadowLightDir = vmake(0, 1, 0);
    struct Case {
        const char* what;
        CVector centre;
        float radius;
        bool visible;
    } cases[] = {
        {"far to the side", vmake(100, 5, 10), 1, false},
        {"far to the side but behind the eye along the light", vmake(100, -5, 10), 1, true},
        {"straight above the view", vmake(0, 5, 10), 1, true},
        {"at any height above the view", vmake(0, 1000, 10), 1, true},
        {"the corners on its tangent plane", vmake(12, 5, 10), 2, true},
        {"the corners just short of its tangent plane", vmake(12.5f, 5, 10), 2, false},
        {"beyond the far end of the pyramid", vmake(0, 5, 23), 2, false},
        {"overlapping the eye's side of the pyramid", vmake(0, 5, -1.5f), 2, true},
    };
    for (const Case& k : cases) {
        CVector axis = vmake(0, 1, 0), centre = k.centre;
        EXPECT_EQ(z->BallShadowVisible(axis, centre, k.radius), k.visible) << k.what;
    }
    z->Clean();
}

// The render device's view is the identity (x and y over z on screen, the eye at the origin).
struct ShadowMapViews : ::testing::Test {
    std::unique_ptr<ZOR> z{new ZOR};
    CMatrix view;
    float focal = 0;
    void SetUp() override {
        view = Render.View;
        focal = Render.Focal;
        Render.View.Id();
        z->RenderDevice = &Render;
    }
    void TearDown() override {
        Render.View = view;
        Render.Focal = focal;
        z->RenderDevice = nullptr;
        z->Clean();
    }
};

// Focal 1: a sphere of radius r at depth Z spans r / Z on screen, which spans -1..1.
TEST_F(ShadowMapViews, DistanceFromViewIsTheRadiusLeftOnScreen) {
    Render.Focal = 1;
    struct Case {
        const char* what;
        CVector v;
        float r, part;
    } cases[] = {
        {"wholly on screen", {0, 0, 10}, 1, 1},
        {"centred on the left edge at mid-height", {-10, 0, 10}, 1, 1},
        {"centred on the bottom-left corner", {-10, -10, 10}, 1, 0},
        {"across the corner", {-9.5f, -9.5f, 10}, 1, 0.5f},
        {"off screen to the left", {-30, 0, 10}, 1, 0},
        {"wider than the screen both ways", {0, 0, 10}, 20, 10},
    };
    for (const Case& c : cases) {
        CVector v = c.v;
        EXPECT_NEAR(z->DistanceFromView(v, c.r), c.part, 1e-4f) << c.what;
    }
}

// The light's eye at the origin looking along +z.
TEST_F(ShadowMapViews, OcclusionShadowMapKeepsSpheresTheLightViewCanSee) {
    z->ShadowLightEye = vmake(0, 0, 0);
    z->ShadowLightDir = vmake(0, 0, 1);
    struct Case {
        const char* what;
        CVector c;
        bool seen;
    } cases[] = {
        {"in front, in view", {0, 0, 10}, true},
        {"behind the eye by more than its radius", {0, 0, -5}, false},
        {"across the eye plane, far to the side", {100, 0, -0.5f}, true},
        {"to the left, inside the 1.2 margin", {-12.5f, 0, 10}, true},
        {"far to the left", {-20, 0, 10}, false},
        {"far to the right", {20, 0, 10}, false},
        {"far above", {0, 20, 10}, false},
        {"far below", {0, -20, 10}, false},
    };
    for (const Case& c : cases) {
        CVector p = c.c;
        EXPECT_EQ(z->OcclusionShadowMap(p, 1), c.seen) << c.what;
    }
}

// The keys an added object's buffers draw with: each kept within its key source's count; an
// object with neither keys nor a key source is left alone; a source without keys gives -1, -1.
TEST(ShadowMapMorphs, SetMorphKeepsTheKeysWithinTheSourcesCount) {
    std::unique_ptr<ZOR> z(new ZOR);
    struct Case {
        const char* what;
        int keys;       // of the object, or of its source when source
        bool source;
        int a, b;       // KeyA, KeyB
        int m1, m2;     // stored, or the untouched buffer's (7, 8)
    } cases[] = {
        {"keys (5, -3) of four", 4, false, 5, -3, 3, 0},
        {"keys within the count", 4, false, 1, 2, 1, 2},
        {"keys of the source", 3, true, 9, 1, 2, 1},
        {"no keys, no source", 0, false, 1, 2, 7, 8},
        {"a source without keys", 0, true, 1, 2, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObject3D* o = new CObject3D;
        CObject3D* src = new CObject3D;
        (c.source ? src : o)->nKeys = c.keys;
        o->Rare->KeyA = c.a;
        o->Rare->KeyB = c.b;
        o->Rare->KeyT = 0.25f;
        z->AddedObjects[0] = o;
        z->AddedObjects[1] = src;
        z->NbAddedObjects = 2;
        o->AddedReference = c.source ? 1 : -1;
        CVertexBuffer vb, edges;
        vb.Morph1 = edges.Morph1 = 7;
        vb.Morph2 = edges.Morph2 = 8;
        z->AddedVB[0] = &vb;
        z->AddedEdgesVB[0] = &edges;
        z->SetMorph(0);
        EXPECT_EQ(z->HasKeys(0), c.keys);
        for (CVertexBuffer* b : {&vb, &edges}) {
            EXPECT_EQ(b->Morph1, c.m1);
            EXPECT_EQ(b->Morph2, c.m2);
        }
        o->nKeys = src->nKeys = 0;  // no key arrays were allocated
        z->AddedVB[0] = z->AddedEdgesVB[0] = nullptr;
        z->AddedObjects[0] = z->AddedObjects[1] = nullptr;
        z->NbAddedObjects = 0;
        delete o;
        delete src;
    }
    z->Clean();
}

}  // namespace
