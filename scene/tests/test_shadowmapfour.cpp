// The four shadow maps of one light and the spot light's map, read back on the headless context:
// each map holds the casters inside its frustum (the box's scaled distance where the light meets
// it first) and white where nothing was drawn; the receivers of a set, marked in the stencil
// buffer by the stencil pass or by the frames' receiver step, match the analytic shadow of the
// point light outside a band of a few map texels; the sets, reaches, the single-object mode and
// the matrix names the lighting effects get.
#include "scene/effectparams.h"
#include "scene/tests/shadowscene.h"
#include "shader/parameters.h"
#include "shader/vertexprogram.h"

using namespace shadowscene;

namespace {

constexpr int FOUR = 256;  // texels of each map of a set

// The parameter `name` of effect e (made when first set).
CProgramParameter* Param(CVertexBuffer* e, const char* name) {
    e->Realize();
    for (CElement<CProgramParameter>* p = e->Program->parameters.first; p; p = p->next)
        if (std::strcmp(p->data.Name, name) == 0) return &p->data;
    ADD_FAILURE() << name << " never set";
    static CProgramParameter none;
    return &none;
}

bool SameMatrix(const CMatrix& a, const CMatrix& b) { return std::memcmp(&a, &b, sizeof(CMatrix)) == 0; }

CMatrix Id() {
    CMatrix m;
    m.Id();
    return m;
}

struct FourMaps : ShadowScene {
    // Map 0 looks down on the box; 1 up, away from everything; 2 and 3 sideways.
    CVector dirs[4] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
    void SetUp() override {
        ShadowScene::SetUp();
        if (HasFatalFailure()) return;
        // The three sets of four: 50047, 50051 (whose first map is the single map's) and 50055.
        for (int t = 50047; t < 50059; t++)
            if (t != 50051) {
                ASSERT_TRUE(Render.setupRenderTexture(t - SURFACE_SECONDARY, FOUR, FOUR));
            }
        Render.cleanRenderTexture(MAP_SURFACE);
        ASSERT_TRUE(Render.setupRenderTexture(MAP_SURFACE, FOUR, FOUR));
        z->ShadowMapEffect = z->EffectSlots[effect_SHADOWMAPPING4];
        z->ShadowMapEffectMorph = z->EffectSlots[effect_SHADOWMAPPING4_MORPH];
        z->ShadowMapEffectTree = z->EffectSlots[effect_SHADOWMAPPING4_TREE];
        ASSERT_NE(z->ShadowMapEffect, nullptr);
        z->ShadowLevel = 1;
        z->ShadowMapPrecision = 1;
        for (int& d : z->ShadowMapsDirty) d = 1;
    }
    void TearDown() override {
        for (int t = 50047; t < 50059; t++) Render.cleanRenderTexture(t - SURFACE_SECONDARY);
        ShadowScene::TearDown();
    }
    // The four maps of light 0, back on the window, the receivers marked by the stencil pass
    // when a map drew a caster; the ORed result.
    int Four(std::vector<unsigned char>* stencil, int light = 0) {
        return Run([&](CMatrix& view) {
            int any = 0;
            for (int k = 0; k < 4; k++) any |= z->SingleShadowMappingFourty(k, view, light, dirs[k], 13);
            z->BackToDrawingSurface(13);
            Render.LoadViewMatrix(view);
            if (any) z->SingleShadowMappingStencil(view, light, dirs[3], 13);
            return any;
        }, stencil, 3, false);
    }
    // Texels of the floor near the light are about a fiftieth of their distance across.
    float Band() const { return 2 * 12 * 2 * std::tan(67.5f * 3.14159265f / 180) / FOUR + 0.4f; }
    // Map k holds the box's top where its frustum takes it, and is white when it sees nothing.
    void ExpectMap(int k, bool sees, bool white = true) {
        const std::vector<unsigned char> map = Map(z->ShadowMapTexture + k, FOUR);
        const CVector top{0, BOX_LO.y, 0};
        int x, y;
        const bool front = MapTexel(top, &x, &y, &z->ShadowRefMatrices[k], FOUR);
        const bool inside = front && x >= 0 && y >= 0 && x < FOUR && y < FOUR;
        EXPECT_EQ(inside, sees) << "map " << k;
        if (inside) {
            const float scaled = 0.01f * std::sqrt(vdist2(top, LIGHT));
            EXPECT_NEAR(MapValue(&map[((size_t)(FOUR - 1 - y) * FOUR + x) * 4]), scaled, 0.005f) << "map " << k;
        } else if (white) {
            size_t kept = 0;
            for (unsigned char v : map) kept += v == 255;
            EXPECT_EQ(kept, map.size()) << "map " << k;
        }
    }
};

TEST_F(FourMaps, EachMapHoldsTheCastersInItsFrustumAndTheMarksCoverTheShadow) {
    std::vector<unsigned char> stencil;
    ASSERT_EQ(Four(&stencil), 1);
    EXPECT_EQ(z->ShadowMapTexture, 50051);
    EXPECT_EQ(z->ShadowMapSurface, -14);
    EXPECT_EQ(z->ShadowMapSizeFour, FOUR);
    EXPECT_FLOAT_EQ(z->ShadowOrthoSize, 0.0f);
    EXPECT_FLOAT_EQ(z->ShadowDepthRange, 40.0f);
    EXPECT_EQ(z->AddedFrame[box].ShadowReach, 1);
    // Map 0 sees the box from above, map 3 from its side; map 2 only the floor, map 1 nothing.
    ExpectMap(0, true);
    ExpectMap(1, false);
    ExpectMap(2, false, false);
    ExpectMap(3, true);
    ExpectMarks(stencil, Band(), &LIGHT);

    // The next frame's maps are cleared only where casters were drawn.
    for (int k = 0; k < 4; k++) EXPECT_EQ(z->ShadowMapsDirty[k], 1) << k;
}

// The sets the precision and the slot pick, the light's reach, the objects that may cast.
TEST_F(FourMaps, TheSetTheReachAndTheCastersOfAMap) {
    z->WorldVisible[0] = 0;  // the box alone
    CObject3D* o = z->AddedObjects[box];
    const CVector start = o->MatrixObj.Translation();
    struct Case {
        const char* what;
        int form;  // 0 four maps, 1 generic (slot `details`), 2 spot, 3 four maps of the day light
        int precision, details;
        float range, distance, radius;
        short notThis;
        int single;
        int texture, result;
    } cases[] = {
        {"precision 0", 0, 0, -1, 40, 8, 2.3f, 0, -1, 50047, 1},
        {"precision 2", 0, 2, -1, 40, 8, 2.3f, 0, -1, 50055, 1},
        {"slot 2", 1, 1, 2, 40, 8, 2.3f, 0, -1, 50047, 1},
        {"slot 0", 1, 1, 0, 40, 8, 2.3f, 0, -1, 50055, 1},
        {"slot 5 keeps the last set", 1, 1, 5, 40, 8, 2.3f, 0, -1, 50055, 1},
        {"range 100: reach 70, 72 < 74", 0, 1, -1, 100, 72, 4, 0, -1, 50051, 1},
        {"range 100: reach 70, 75 > 74", 0, 1, -1, 100, 75, 4, 0, -1, 50051, 0},
        {"spot of range 40: reach 20, 21 < 22", 2, 1, -1, 40, 21, 2, 0, -1, 50051, 1},
        {"spot of range 40: reach 20, 23 > 22", 2, 1, -1, 40, 23, 2, 0, -1, 50051, 0},
        {"NOTTHIS: never in the point light's maps", 0, 1, -1, 40, 8, 2.3f, 1, -1, 50051, 0},
        {"NOTTHIS: in the generic ones", 1, 1, 1, 40, 8, 2.3f, 1, -1, 50051, 1},
        {"the only added object drawn", 0, 1, -1, 40, 8, 2.3f, 0, 0, 50051, 1},
        {"another one alone: nothing", 0, 1, -1, 40, 8, 2.3f, 0, 3, 50051, 0},
        {"the day light, which reaches everything", 3, 1, -1, 40, 8, 2.3f, 0, -1, 50051, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->ShadowMapPrecision = c.precision;
        z->ShadowSingleAdded = c.single;
        o->Rare->NotThis = c.notThis;
        o->Radius = c.radius;
        Render.Lights[0].Range = c.range;
        // The box straight below the light at `distance`, the light looking at it.
        o->MatrixObj.Id();
        o->MatrixObj.Translation(vadd(LIGHT, vmake(0, c.distance, 0)));
        CVector down{0, 1, 0};
        const int r = Run([&](CMatrix& view) {
            const int drawn = c.form == 3   ? z->SingleShadowMappingFourty(0, view, -666, down, 13)
                              : c.form == 0 ? z->SingleShadowMappingFourty(0, view, 0, down, 13)
                              : c.form == 1 ? z->SingleShadowMappingFourtyGeneric(0, view, 0, down, 13, c.details)
                                            : z->SingleShadowMappingSpot(view, 0, down, 13, 0);
            z->BackToDrawingSurface(13);
            Render.LoadViewMatrix(view);
            return drawn;
        }, nullptr, 3, false);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(z->ShadowMapTexture, c.texture);
        EXPECT_EQ(z->ShadowMapsDirty[0], c.result);
        z->ShadowMapsDirty[0] = 1;
    }
    z->ShadowSingleAdded = -1;
    o->Rare->NotThis = 0;
    o->MatrixObj.Id();
    o->MatrixObj.Translation(start);
    o->Radius = o->CalculateRadius();

    // A map number outside the set's four renders nothing and changes nothing.
    z->ShadowMapTexture = 0;
    const int r = Run([&](CMatrix& view) {
        const int drawn = z->SingleShadowMappingFourty(7, view, 0, dirs[0], 13) + z->MainSingleShadowMappingFourty(-1, 0, view, nullptr, 0, dirs[0], 13);
        return drawn;
    }, nullptr, 3, false);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(z->ShadowMapTexture, 0);
}

// A buffer listing more material groups than the 4,096-entry table is drawn with its base group
// only, and said so.
TEST_F(FourMaps, ABufferOfMoreGroupsThanTheTableDrawsItsBaseGroup) {
    CVertexBuffer* vb = z->AddedVB[box];
    ASSERT_TRUE(vb->Grouped && vb->Groups.first);
    const int before = vb->Groups.count;
    const CIndicesSE g = vb->Groups.first->data;
    while (vb->Groups.count <= ZOR::SHADOW_GROUP_TABLE) vb->Groups.Add(g);
    z->WorldVisible[0] = 0;
    testing::internal::CaptureStderr();
    const int r = Run([&](CMatrix& view) {
        const int drawn = z->SingleShadowMappingFourty(0, view, 0, dirs[0], 13);
        z->BackToDrawingSurface(13);
        Render.LoadViewMatrix(view);
        return drawn;
    }, nullptr, 3, false);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, 1);
    ExpectMap(0, true);
    EXPECT_NE(said.find("is drawn into shadow maps with its base group only"), std::string::npos) << said;
    while (vb->Groups.count > before) vb->Groups.DelEl(vb->Groups.last);
}

// The frames' pass of the same light, the floor in its list: the receiver step starts from a
// cleared stencil whatever the frame marked before; an added object across the edge of the
// light's range casts nothing.
TEST_F(FourMaps, TheFramesPassMarksTheReceiversOfItsLightAlone) {
    wolight lit;
    lit.Objects.Add(0);
    auto frame = [&](std::vector<unsigned char>* stencil) {
        return Run([&](CMatrix& view) {
            int any = 0;
            for (int k = 0; k < 4; k++) any |= z->MainSingleShadowMappingFourty(k, 0, view, &lit, 0, dirs[k], 13);
            z->BackToDrawingSurface(13);
            Render.LoadViewMatrix(view);
            if (any) z->MainSingleShadowMappingStencil(0, view, &lit, 0, dirs[3], 13);
            return any;
        }, stencil, 3, true);
    };
    z->AddedFrame[box].Lights[0] = 0;
    z->StoredLightsMode = 1;  // matched through the lights kept with them
    std::vector<unsigned char> stencil;
    ASSERT_EQ(frame(&stencil), 1);
    ExpectMap(0, true);
    ExpectMap(1, false);
    ExpectMarks(stencil, Band(), &LIGHT);

    // The box's sphere crossing the range's edge: no reach mark, no cast; the floor of the list
    // is then left out of the maps too.
    Render.Lights[0].Range = std::sqrt(vdist2(z->AddedObjects[box]->MatrixObj.Translation(), LIGHT)) + 1;
    for (int& d : z->ShadowMapsDirty) d = 1;
    ASSERT_EQ(frame(nullptr), 0);
    EXPECT_EQ(z->AddedFrame[box].ShadowReach, 0);
    for (int k = 0; k < 4; k++) EXPECT_EQ(z->ShadowMapsDirty[k], 0);
    lit.Objects.Free();
}

// The set of the frames' pass by precision and the light's detail.
TEST_F(FourMaps, TheFramesSetFollowsThePrecisionAndTheLightsDetail) {
    struct Case {
        int precision, detail, texture;
    } cases[] = {{2, 1, 50055}, {1, 0, 50051}, {1, 2, 50055}, {0, 0, 50047}, {0, 1, 50051}, {0, 2, 50055}, {0, 7, 50055}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "precision " << c.precision << " detail " << c.detail);
        z->ShadowMapPrecision = c.precision;
        z->LightShadowOptions[0] = c.detail;
        Run([&](CMatrix& view) {
            const int r = z->MainSingleShadowMappingFourty(0, 0, view, nullptr, 0, dirs[0], 13);
            z->BackToDrawingSurface(13);
            Render.LoadViewMatrix(view);
            return r;
        }, nullptr, 3, false);
        EXPECT_EQ(z->ShadowMapTexture, c.texture);
        EXPECT_EQ(z->ShadowMapSurface, SURFACE_SECONDARY - 1 - c.texture);
    }
    z->LightShadowOptions[0] = 0;
}

// The spot map of a spot light looking down on the box holds it; one looking up holds nothing.
TEST_F(FourMaps, TheSpotMapHoldsTheCastersInItsCone) {
    z->ShadowMapEffect = z->EffectSlots[effect_SHADOWMAPPINGS];
    z->ShadowMapEffectMorph = z->EffectSlots[effect_SHADOWMAPPINGS_MORPH];
    z->ShadowMapEffectTree = z->EffectSlots[effect_SHADOWMAPPINGS_TREE];
    z->WorldVisible[0] = 0;
    for (int k : {0, 1}) {
        std::vector<unsigned char> stencil;
        const int r = Run([&](CMatrix& view) {
            const int drawn = z->SingleShadowMappingSpot(view, 0, dirs[k], 13, 0);
            z->BackToDrawingSurface(13);
            Render.LoadViewMatrix(view);
            return drawn;
        }, &stencil, 3, false);
        EXPECT_EQ(r, k == 0) << k;
        ExpectMap(0, k == 0);
    }
}

// Which lighting effects get a map's matrix and under which name, by shadow level and pass.
TEST_F(FourMaps, TheLightingEffectsGetTheMapsMatrixByLevel) {
    z->shadowMethod = 3;  // every lighting effect of the maps
    z->shaders_init();
    CVector eye{1, 2, 3};
    Render.LoadViewMatrix(z->CameraViewMatrix);
    Render.SetProjection();
    const CMatrix viewProj = Render.GetViewProj();
    CVertexBuffer* ambient = z->EffectSlots[effect_AMBIENT_FOURTY];
    CVertexBuffer* soft = z->EffectSlots[effect_BUMPWO_FOURTY_SOFT];
    ASSERT_NE(ambient, nullptr);
    ASSERT_NE(soft, nullptr);
    struct Case {
        const char* what;
        int kind, level, mapLevel, lightLevel, k;
        const char* name;
        bool hard, soft;
    } cases[] = {
        {"level 2, map 2", 0, 2, 0, 0, 2, "REF3", true, false},
        {"map 7 is REF1", 0, 2, 0, 0, 7, "REF1", true, false},
        {"level 3: the soft ones", 0, 3, 0, 0, 1, "REF2", true, true},
        {"level 1: none", 0, 1, 0, 0, 0, "REF1", false, false},
        {"the map frames read their own level", 2, 0, 2, 0, 3, "REF4", true, false},
        {"the dynamic lighting its own", 1, 0, 0, 3, 0, "REF1", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (CVertexBuffer* e : {ambient, soft}) e->setMatrix(c.name, Id());
        z->ShadowPassKind = c.kind;
        z->ShadowLevel = c.level;
        z->ShadowLevelMapPass = c.mapLevel;
        z->ShadowLevelLight = c.lightLevel;
        z->ShadowRefMatrices[0].Id();
        z->AffectRefsEffectsFourty(c.k, eye);
        EXPECT_EQ(SameMatrix(Param(ambient, c.name)->Matrix, viewProj), c.hard);
        EXPECT_EQ(SameMatrix(Param(soft, c.name)->Matrix, viewProj), c.soft);
        if (c.k == 0) {
            EXPECT_EQ(SameMatrix(z->ShadowRefMatrices[0], viewProj), c.hard);
        }
    }
    z->ShadowPassKind = 0;
    // A lighting effect missing from the scene is left out.
    z->ShadowLevel = 2;
    CVertexBuffer* kept = z->EffectSlots[effect_AMBIENT_FOURTY];
    z->EffectSlots[effect_AMBIENT_FOURTY] = nullptr;
    z->AffectRefsEffectsFourty(0, eye);
    z->EffectSlots[effect_AMBIENT_FOURTY] = kept;

    // The spot and projecting spot effects: "REF" by level; the projecting spot's first five
    // always.
    CVertexBuffer* spot = z->EffectSlots[effect_BUMPWO_SPOT];
    CVertexBuffer* spotSoft = z->EffectSlots[effect_BUMPWO_SPOT_SOFT];
    CVertexBuffer* spm = z->EffectSlots[effect_BUMPWO_SPM];
    CVertexBuffer* spotm = z->EffectSlots[effect_BUMPWO_SPOTM];
    CVertexBuffer* spotmSoft = z->EffectSlots[effect_BUMPWO_SPOTM_SOFT];
    for (CVertexBuffer* e : {spot, spotSoft, spm, spotm, spotmSoft}) ASSERT_NE(e, nullptr);
    struct Spot {
        int level;
        bool spot, spotSoft, spm, spotm, spotmSoft;
    } spots[] = {{0, false, false, true, false, false},
                 {1, false, false, true, false, false},
                 {2, true, false, true, true, false},
                 {3, true, true, true, true, true},
                 {4, false, false, true, false, false}};
    for (const Spot& c : spots) {
        SCOPED_TRACE(testing::Message() << "spot level " << c.level);
        for (CVertexBuffer* e : {spot, spotSoft, spm, spotm, spotmSoft}) e->setMatrix("REF", Id());
        z->ShadowLevel = c.level;
        z->AffectRefsEffectsSpot(eye);
        z->AffectRefsEffectsSpotMap(eye);
        EXPECT_EQ(SameMatrix(Param(spot, "REF")->Matrix, viewProj), c.spot);
        EXPECT_EQ(SameMatrix(Param(spotSoft, "REF")->Matrix, viewProj), c.spotSoft);
        EXPECT_EQ(SameMatrix(Param(spm, "REF")->Matrix, viewProj), c.spm);
        EXPECT_EQ(SameMatrix(Param(spotm, "REF")->Matrix, viewProj), c.spotm);
        EXPECT_EQ(SameMatrix(Param(spotmSoft, "REF")->Matrix, viewProj), c.spotmSoft);
    }

    // The basic environment: the light normalised, or zero; the effect's own camera; the
    // device's ambient colour; white.
    CVertexBuffer* e = z->EffectSlots[effect_BUMP_ENVMAP_BASIC];
    ASSERT_NE(e, nullptr);
    e->RefPosition = vmake(5, 6, 7);
    Render.SetAmbient(0.25f, 0.5f, 0.75f);
    struct Env {
        bool shd;
        CVector light, expected;
    } envs[] = {{false, {0, 3, 4}, {0, 0.6f, 0.8f}}, {false, {0, 0, 0}, {0, 0, 0}}, {true, {0, 3, 4}, {0, 0, 0}}};
    for (const Env& c : envs) {
        (c.shd ? BasicShaderEnvShd : BasicShaderEnv)(e, &Render, c.light);
        const CVector4 v = Param(e, "VECLIGHT")->Vector, cam = Param(e, "CAMERA")->Vector, a = Param(e, "Ambient")->Vector;
        EXPECT_NEAR(v.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-6f);
        EXPECT_EQ(cam.x, 5.0f);
        EXPECT_EQ(cam.z, 7.0f);
        EXPECT_FLOAT_EQ(a.y, 0.5f);
        EXPECT_FLOAT_EQ(Param(e, "Color")->Vector.y, 1.0f);
    }
}

}  // namespace
