// Frame preparation: which added objects are drawn and count for lighting (distance limit, carried
// lights, flat objects, navigation meshes masked by scene group, objects prepared only for their
// shadow), where the day light goes, the nearest-object rule, the sphere test at the eye plane,
// matrix placement kept, and the single-object form.
#include "render/3d_api_base.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>

using namespace levels;

namespace {

struct Frame : SceneOnDevice {
    // The camera at the origin looking along +z, a 90 degree view of the square window.
    void Camera() {
        z->SetCamera(vmake(0, 0, 0), vmake(0, 0, 1));
        BeginView(vmake(0, 0, 0), vmake(0, 0, 1), GLTest::HEIGHT / 2.0f, 0.1f, 1000.0f, 0);
        Render.END();
    }
    int Added(CVector at, float side = 1.0f) {
        CObject3D* o = new CObject3D;
        o->Cube(side, side, side);
        o->Coo = at;
        o->Radius = o->CalculateRadius();
        o->BoundingRadius = o->CalculateOptimalRadius();
        o->Status2 = 0;
        return AddAdded(*z, o);
    }
};

}  // namespace

TEST_F(Frame, AddedObjectsByDistanceLightFlatnessGroupAndShadow) {
    struct Case {
        const char* what;
        float depth;          // along the view
        float lightRange;     // carried light's range, 0 none
        bool flat, navigation, shown, onlyShadow;
        int group;
        int visible, inView;
    };
    // ZFar 100 and radius r: the limit is 100 + 1.5 r, compared squared.
    const Case cases[] = {
        {"in view", 20, 0, false, false, true, false, 0, 1, 1},
        {"beyond the far distance", 150, 0, false, false, true, false, 0, 0, 0},
        {"beyond, its light reaching the eye", 150, 140, false, false, true, false, 0, 1, 1},
        {"flat, its light reaching the eye", 20, 140, true, false, true, false, 0, 0, 0},
        {"not shown", 20, 0, false, false, false, false, 0, 0, 0},
        {"not shown, prepared for its shadow", 20, 0, false, false, false, true, 0, 1, 1},
        {"navigation mesh of a masked group", 20, 0, false, true, true, false, 2, 0, 0},
        {"navigation mesh of group 4, never masked", 20, 0, false, true, true, false, 4, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->Clean();
        z->ZFar = 100.0f;
        z->SceneId = 0;
        z->GroupMasks[0] = 1 | 2;  // groups 0 and 1 shown
        const int n = Added(vmake(0, 0, c.depth));
        CObject3D* o = z->AddedObjects[n];
        if (c.lightRange > 0) {
            o->ObjectLights[0].Attenuation = 1;
            o->ObjectLights[0].Range = c.lightRange;
            o->MatrixObj.Id();
            o->MatrixObj.Translation(o->Coo);
        }
        o->Rare->DrawFlat = c.flat;
        o->Rare->OnlyShadow = c.onlyShadow;
        o->SceneGroup = c.group;
        if (c.navigation) std::strcpy(o->Name, "NAVMESH");
        z->Frames();
        z->AddedShown[n] = c.shown;
        z->AddedFrame[n].FrameVisible = 1;  // what a navigation mesh keeps unless cleared
        Camera();
        z->SetFrame();
        EXPECT_EQ(z->AddedFrame[n].FrameVisible, c.visible);
        EXPECT_EQ(z->AddedFrame[n].FrameInView, c.inView);
    }
}

// The distance limit is inclusive: exactly at 100 + 1.5 r the object is still drawn (its box holds
// the camera, so only the limit decides).
TEST_F(Frame, AnObjectExactlyAtTheLimitIsDrawn) {
    z->ZFar = 100.0f;
    const int n = Added(vmake(0, 0, 0), 240.0f);
    CObject3D* o = z->AddedObjects[n];
    o->Radius = 10.0f;
    o->Coo = vmake(0, 0, 115.0f);
    Camera();
    z->SetFrame();
    EXPECT_EQ(z->AddedFrame[n].FrameVisible, 1);
    o->Coo = vmake(0, 0, 115.01f);
    z->SetFrame();
    EXPECT_EQ(z->AddedFrame[n].FrameVisible, 0);
}

TEST_F(Frame, TheDayLightGoesToExteriorObjects) {
    struct Case {
        const char* what;
        int worldKind;  // -1 no world object; else an object away from the added one
        bool nearWorld; // the added object within 1.1 radius of it
        int status;     // added object's kind bits
        int dayFlag, firstLight;
    };
    const Case cases[] = {
        {"no world object, exterior object", -1, false, 2, 1, -666},
        {"no world object, interior object", -1, false, 0, 0, -1},
        {"exterior object near an interior room", 0, true, 2, 0, -1},
        {"exterior object near an exterior ground", 2, true, 2, 1, -666},
        {"exterior object far from an interior room", 0, false, 2, 0, -666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->Clean();
        if (c.worldKind >= 0) {
            const int w = AddWorld(*z, Solid(vmake(-2, -2, 8), vmake(2, 2, 12), c.worldKind));
            z->WorldObjects[w]->Calculate();
            z->Boxes(-1);
            z->WorldObjects[w]->Radius = z->WorldObjects[w]->CalculateRadius();
        }
        const int n = Added(vmake(c.nearWorld ? 3.0f : 40.0f, 0, c.nearWorld ? 10.0f : 60.0f));
        z->AddedObjects[n]->Status2 = c.status;
        z->Frames();
        for (int i = 0; i < z->NbWorldObjects; i++) z->WorldFrame[i].FrameVisible = 1;
        Camera();
        z->SetFrame();
        ASSERT_EQ(z->AddedFrame[n].FrameVisible, 1);
        EXPECT_EQ(z->DayLightFlag, c.dayFlag);
        EXPECT_EQ(z->AddedFrame[n].Lights[0], c.firstLight);
    }
}

TEST_F(Frame, NearestObjectsAndTheEyePlane) {
    // Two world objects of radius 2 at the same distance from the point: the lower index wins;
    // 1.1 radius away or more finds none.
    for (float x : {-3.0f, 3.0f}) {
        CObject3D* o = Solid(vmake(x - 1, -1, -1), vmake(x + 1, 1, 1));
        o->Radius = 2.0f;
        AddWorld(*z, o);
    }
    EXPECT_EQ(z->WO_Close(vmake(0, 0, 0)), -1);  // 3 from both: beyond 2.2
    z->WorldObjects[0]->Radius = z->WorldObjects[1]->Radius = 3.0f;
    EXPECT_EQ(z->WO_Close(vmake(0, 0, 0)), 0);
    EXPECT_EQ(z->WO_Close(vmake(0.5f, 0, 0)), 1);
    const int a = Added(vmake(5, 0, 0));
    z->AddedObjects[a]->Radius = 1.0f;
    EXPECT_EQ(z->ADD_Close(vmake(5, 1.09f, 0)), a);
    EXPECT_EQ(z->ADD_Close(vmake(5, 1.1f, 0)), -1);
    // A sphere reaching the eye plane is in view whichever way it lies; one behind is not.
    Camera();
    struct Sphere {
        CVector c;
        float r;
        bool seen;
    };
    const Sphere spheres[] = {{{50, 0, 0.5f}, 1, true}, {{0, 50, -0.9f}, 1, true}, {{0, 0, -1.1f}, 1, false},
                              {{0, 0, 10}, 1, true},    {{30, 0, 10}, 1, false},  {{0, 0, -1.5f}, 1, false}};
    for (const Sphere& s : spheres) {
        CVector c = s.c;
        EXPECT_EQ(z->OcclusionSimple(c, s.r), s.seen) << c.x << " " << c.y << " " << c.z;
    }
    SC_VR_SCALINGFACTOR = 2.0f;
    CVector behind{0, 0, -1.5f};
    EXPECT_TRUE(z->OcclusionSimple(behind, 1));
    SC_VR_SCALINGFACTOR = 1.0f;
}

TEST_F(Frame, MatricesPlacementAndTheSingleObjectForm) {
    const int n = Added(vmake(0, 0, 20));
    const int m = Added(vmake(1, 0, 20));
    CObject3D* placed = z->AddedObjects[m];
    placed->Placed = 512;
    placed->MatrixObj.Id();
    placed->MatrixObj.Translation(2, 1, 25);
    z->AddedObjects[n]->Rare->ObjectScale = 2.0f;
    z->AddedObjects[n]->Rot = vmake(0, 90, 0);
    Camera();
    z->SetFrame();
    // Scale, rotation, translation: the unit x axis becomes 2 along the turned axis at (0, 0, 20).
    const CMatrix& M = z->AddedObjects[n]->MatrixObj;
    EXPECT_NEAR(M.m[3][2], 20.0f, 1e-5f);
    EXPECT_NEAR(std::sqrt(M.m[0][0] * M.m[0][0] + M.m[0][1] * M.m[0][1] + M.m[0][2] * M.m[0][2]), 2.0f, 1e-5f);
    EXPECT_NEAR(placed->MatrixObj.m[3][2], 25.0f, 1e-6f);
    EXPECT_EQ(z->AddedFrame[m].FrameVisible, 1);
    // The single form: no scale, lights without sorting, out-of-range numbers ignored.
    z->AddedObjects[n]->Status2 = 2;
    z->SetFrame(n);
    EXPECT_EQ(z->AddedFrame[n].Lights[0], -666);
    EXPECT_NEAR(std::sqrt(M.m[0][0] * M.m[0][0] + M.m[0][1] * M.m[0][1] + M.m[0][2] * M.m[0][2]), 1.0f, 1e-5f);
    z->SetFrame(-1);
    z->SetFrame(z->NbAddedObjects);
    z->Frames();
    z->AddedShown[n] = 0;
    z->SetFrame(n);
    EXPECT_EQ(z->AddedFrame[n].FrameVisible, 0);
}
