// The single shadow map of one light, read back: a box (an added object) over an exterior floor.
// The map holds the box nearer to the light than the floor and stays white where nothing was
// drawn; the receivers' stencil marks match the analytic shadow outside a band of a few map
// texels; a pass with nothing to draw touches neither the stencil buffer nor the map's dirty
// mark; every pass ends on the drawing surface with the camera's view loaded.
#include "scene/secondary.h"
#include "scene/tests/shadowscene.h"

#include <memory>

using namespace shadowscene;

namespace {

struct SingleMap : ShadowScene {};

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

// The receivers of a map another pass rendered, marked on their own after the day map (its own
// marks cleared first, as a new stencil result of the frame starts with ShadowStencilCleared 0:
// a pass that finds it 1 keeps what the stencil holds): the marks match the shadow; a second
// call keeps them.
TEST_F(DayMap, TheStencilPassMarksTheReceiversOfARenderedMap) {
    z->ShadowMapDirty = 1;
    ASSERT_EQ(DayPass(nullptr), 1);  // its own marks are cleared below
    std::vector<unsigned char> stencil, again;
    auto stencilPass = [&](CMatrix& view) {
        CVector v = z->DaylightPosition;
        z->SingleShadowMappingStencil(view, -666, v, 13);
        return 1;
    };
    Run(stencilPass, &stencil, 3, false);
    EXPECT_EQ(z->ShadowStencilCleared, 1);
    ExpectMarks(stencil, 2 * z->ShadowOrthoSize / MAP + 0.3f);
    Run(stencilPass, &again, -1, true);
    EXPECT_TRUE(again == stencil);
}

// The box of a secondary scene, placed by its record as the frame leaves it, casts and receives
// as the main scene's own would, in the day map and in the single map.
TEST_F(DayMap, ASecondaryScenesBoxCastsAndReceivesThroughItsRecord) {
    std::unique_ptr<ZOR> second(new ZOR);
    ZOR& S = *second;
    S.RenderDevice = &Render;
    S.IsSecondaryScene = 1;
    CObject3D* o = new CObject3D;
    o->Cube(BOX_HI.x - BOX_LO.x, BOX_HI.y - BOX_LO.y, BOX_HI.z - BOX_LO.z);
    o->Coo = vscale(vadd(BOX_LO, BOX_HI), 0.5f);
    o->Radius = o->CalculateRadius();
    o->Status2 = 2;
    AddAdded(S, o);
    S.Boxes(-1);
    unsigned char* white = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
    std::memset(white, 255, 4 * 4 * 4);
    S.UploadTexture(0, white, 4, 4);
    S.BumpMapVoid(0);
    MOVZORSHADERS(&S, z.get());
    S.CreateVertexBufferAdded(0);
    ASSERT_NE(S.AddedVB[0], nullptr);
    S.Frames();
    S.AddedVisible[0] = 1;
    S.AddedObjects[0]->LightSlots[0] = -666;  // its light, as the light sort gives it
    SecondaryScene record;
    record.Scene = &S;
    record.PlaceObjects(1);
    record.AddedMark[0] = 1;
    record.PlacedAdded[0].reset(new CMatrix(z->AddedObjects[box]->MatrixObj));
    z->registerSecondaryScene(&record);
    z->AddedVisible[box] = 0;  // the main scene's box is left out
    struct Case {
        const char* what;
        bool day;
    } cases[] = {{"the day map", true}, {"the single map", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S.AddedObjects[0]->MatrixObj.Id();  // the record's matrix is put in by the pass
        z->ShadowMapPrecision = c.day ? 1 : 0;  // both on surface 50051
        std::vector<unsigned char> stencil;
        z->ShadowMapDirty = 1;
        ASSERT_EQ(c.day ? DayPass(&stencil) : Pass(-666, &stencil), 1);
        EXPECT_EQ(std::memcmp(&S.AddedObjects[0]->MatrixObj, record.PlacedAdded[0].get(), sizeof(CMatrix)), 0);
        ExpectDayMap();
        ExpectMarks(stencil, 2 * z->ShadowOrthoSize / MAP + 0.3f);
    }
    z->deleteSecondaryScene(&record);
    z->AddedVisible[box] = 1;
    S.Clean();
    S.RenderDevice = nullptr;
    second.reset();
}

// The day light's map at the frames' fine scale of distances (a fraction of a unit per byte of the
// map's colour): a receiver is compared with the distance of the one texel it falls in, never
// with a blend of two whose bytes carry differently, so the lit floor takes no mark.
TEST_F(DayMap, FineDistancesMarkOnlyTheShadow) {
    VECTOR_MULTI = vmake(0.013f / LIGHTDIST, 0, 0.013f / LIGHTDIST / 256);
    std::vector<unsigned char> stencil;
    z->ShadowMapDirty = 1;
    ASSERT_EQ(DayPass(&stencil), 1);
    ExpectMarks(stencil, 2 * z->ShadowOrthoSize / MAP + 0.3f);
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
