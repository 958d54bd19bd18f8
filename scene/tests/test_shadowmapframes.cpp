// The shadow-map frames against the stencil frame, read back on the headless context: a box (an
// added object) over an exterior floor under the sun and one point light, drawn by each shadow
// method. Floor pixels away from the shadow's outline (a band of a few map texels) take the
// stencil frame's colours, shadowed and lit; the single-map frame's receiver marks are left in
// the stencil buffer; every frame leaves the device's lights, the working slots and the secondary
// scenes' methods as it found them.
#include "effects/builtins.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/shadowmapdraw.h"
#include "scene/stencilframe.h"
#include "scene/tests/framescene.h"
#include "scene/zor.h"
#include "shader/parameters.h"
#include "shader/vertexprogram.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int MAP = 512;

// The stencil frame's room (floor, box, light, day light) with every map effect and the maps.
struct MapFrames : StencilFrame {
    CVector savedMulti;
    float savedDist = 0;
    void SetUp() override {
        StencilFrame::SetUp();
        if (HasFatalFailure()) return;
        z->shadowMethod = 3;  // every effect of the four methods
        z->shaders_init();
        z->shadowMethod = 0;
        // The day map and the four maps of precision 1.
        for (int t = 50051; t < 50055; t++) ASSERT_TRUE(Render.setupRenderTexture(t - SURFACE_SECONDARY, MAP, MAP));
        z->ShadowMapPrecision = 1;
        z->ShadowLevel = 1;
        savedMulti = VECTOR_MULTI;
        savedDist = LIGHTDIST;
        LIGHTDIST = 40.0f;
        VECTOR_MULTI = vmake(0.01f, 0, 0.004f);
    }
    void TearDown() override {
        VECTOR_MULTI = savedMulti;
        LIGHTDIST = savedDist;
        for (int t = 50051; t < 50055; t++) Render.cleanRenderTexture(t - SURFACE_SECONDARY);
        StencilFrame::TearDown();
    }
    // One view pass by method m, as the frame driver draws it; the window's colour and stencil.
    void Pass(int method, std::vector<unsigned char>* rgba, std::vector<unsigned char>* stencil, bool shadows = true) {
        z->shadowMethod = method;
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
        z->WorldFrame[0].FrameVisible = 1;
        Render.BEGIN();
        Render.SetParams(9, 20);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.ClearStencilBuffer();
        z->Draw(EYE, TARGET, W, H, 0, false, true, shadows, true, 2, false);
        Render.Flush();
        glFinish();
        ExpectFrameGivenBack(*z, method, 1);
        EndFrameReadBack(rgba, stencil);
    }
    // Floor points of a grid away from the shadow's outline (band) and not hidden by the box,
    // with whether the light at `from` is blocked there and the pixel each projects to.
    template <class F>
    void FloorPixels(CVector from, float band, F&& visit) {
        for (float x = -9.0f; x <= 9.0f; x += 0.1f)
            for (float zz = -9.0f; zz <= 9.0f; zz += 0.1f) {
                const CVector p{x, 0, zz};
                const bool shadowed = SegmentHitsBox(p, from, BOX_LO, BOX_HI);
                bool edge = false;
                for (int k = 0; k < 9 && !edge; k++)
                    edge = SegmentHitsBox(vmake(x + band * (k % 3 - 1), 0, zz + band * (k / 3 - 1)), from, BOX_LO, BOX_HI) != shadowed;
                if (edge || SegmentHitsBox(p, EYE, vsub(BOX_LO, vmake(0.3f, 0.3f, 0.3f)), vadd(BOX_HI, vmake(0.3f, 0.3f, 0.3f))))
                    continue;
                const CVector4 s = Render.Project(p);
                const int px = (int)std::floor(s.x), py = H - 1 - (int)std::floor(s.y);
                if (px < 0 || py < 0 || px >= W || py >= H) continue;
                visit(shadowed, (size_t)py * W + px);
            }
    }
};

}  // namespace

// Each light alone, by the stencil frame and by the directional and soft frames: the same floor
// colours outside the maps' texel band (the soft frame's widened by its penumbra). Where the light
// is blocked the soft day map's filter keeps 1 - 17 x 0.04762 of the light, which the unshadowed
// frame gives; the four-map filter keeps none, and the directional frame's point lights read the
// maps through the hard four-map effects, as the soft frame's do with DynamicShadowMode 2.
TEST_F(MapFrames, TheLightingEffectsShadowAsTheStencilFrameDoes) {
    struct Case {
        const char* what;
        int method;
        bool day;
        float band, kept;
        int dynamicMode;
    } cases[] = {{"directional, the day light", 2, true, 0.6f, 0, 0},
                 {"directional, the point light", 2, false, 0.6f, 0, 0},
                 {"soft, the day light", 3, true, 0.6f, 1 - 17 * 0.04762f, 0},
                 {"soft, the point light", 3, false, 1.2f, 0, 0},
                 {"soft, the point light's hard effects", 3, false, 0.6f, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->DynamicShadowMode = c.dynamicMode;
        z->DaylightOn = c.day;
        z->LightsOn = !c.day;
        z->ShadowLevelMapPass = c.method;
        std::vector<unsigned char> stencilFrame, unshadowed, mapFrame;
        Pass(0, &stencilFrame, nullptr);
        if (c.kept > 0) Pass(0, &unshadowed, nullptr, false);
        Pass(c.method, &mapFrame, nullptr);
        ASSERT_EQ(z->LightPassLog.size(), 1u);
        EXPECT_EQ(z->LightPassLog[0].second, 1);
        const CVector from = c.day ? vsub(vscale(vadd(BOX_LO, BOX_HI), 0.5f), vscale(z->DaylightPosition, 1000.0f)) : LIGHT;
        int in = 0, out = 0, wrongColour = 0;
        FloorPixels(from, c.band, [&](bool shadowed, size_t i) {
            (shadowed ? in : out)++;
            for (int k = 0; k < 3; k++) {
                const int dark = stencilFrame[4 * i + k];
                const int expected = shadowed && c.kept > 0 ? (int)std::lround(dark + c.kept * (unshadowed[4 * i + k] - dark)) : dark;
                wrongColour += std::abs((int)mapFrame[4 * i + k] - expected) > 8;
            }
        });
        EXPECT_GT(in, 50);
        EXPECT_GT(out, 1000);
        EXPECT_EQ(wrongColour, 0) << in << " shadowed, " << out << " lit";
    }
    z->DynamicShadowMode = 0;
}

// Each light alone, by the stencil frame and by the single-map frame: the same floor colours
// outside the maps' texel band, and the single-map frame's marks where the light is blocked.
TEST_F(MapFrames, TheSingleMapFrameShadowsAsTheStencilFrameDoes) {
    struct Case {
        const char* what;
        bool day, lights;
        float band;
    } cases[] = {{"the day light", true, false, 0.6f}, {"the point light", false, true, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->DaylightOn = c.day;
        z->LightsOn = c.lights;
        std::vector<unsigned char> stencilFrame, mapFrame, marks;
        Pass(0, &stencilFrame, nullptr);
        Pass(1, &mapFrame, &marks);
        ASSERT_EQ(z->LightPassLog.size(), 1u);
        EXPECT_EQ(z->LightPassLog[0].first, c.day ? -666 : 0);
        EXPECT_EQ(z->LightPassLog[0].second, 1);  // drawn with its maps
        const CVector from = c.day ? vsub(vscale(vadd(BOX_LO, BOX_HI), 0.5f), vscale(z->DaylightPosition, 1000.0f)) : LIGHT;
        int in = 0, out = 0, wrongMark = 0, wrongColour = 0;
        FloorPixels(from, c.band, [&](bool shadowed, size_t i) {
            (shadowed ? in : out)++;
            wrongMark += (marks[i] != 0) != shadowed;
            for (int k = 0; k < 3; k++) wrongColour += std::abs((int)mapFrame[4 * i + k] - (int)stencilFrame[4 * i + k]) > 6;
        });
        EXPECT_GT(in, 50);
        EXPECT_GT(out, 1000);
        EXPECT_EQ(wrongMark, 0) << in << " shadowed, " << out << " lit";
        EXPECT_EQ(wrongColour, 0);
    }
}

// What the light loops make of lights without casters, without maps and without passes, and of a
// mirrored view (which draws no map), each case by one of the three map frames; the frame leaves
// the device and the slots as it found them.
TEST_F(MapFrames, LightsWithoutMapsAreLitWithoutShadows) {
    struct Case {
        const char* what;
        int method;
        bool day, lights, shadows, objects, exterior;
        float range;
        std::vector<std::pair<int, int>> log;  // (light, shadowed) of each light pass
        bool mirrored = false;
    } cases[] = {
        {"a scene without objects", 3, true, true, true, false, true, 40, {{-666, 0}, {0, 0}}},
        {"the day light and the lights off", 1, false, false, true, true, true, 40, {}},
        {"no shadows asked", 2, true, true, false, true, true, 40, {{-666, 0}, {0, 0}}},
        {"the box past the light's range", 3, false, true, true, true, true, 3, {{0, 0}}},
        {"no object takes the day light", 2, true, false, true, true, false, 40, {{-666, 0}}},
        {"a light of range 10", 2, false, true, true, true, true, 10, {{0, 1}}},
        {"a mirrored view, single maps", 1, true, true, true, true, true, 40, {{-666, 0}, {0, 0}}, true},
        {"a mirrored view, soft maps", 3, true, true, true, true, true, 40, {{-666, 0}, {0, 0}}, true},
    };
    const int worlds = z->NbWorldObjects, addeds = z->NbAddedObjects;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->DaylightOn = c.day;
        z->LightsOn = c.lights;
        z->ShadowLevelMapPass = c.method;
        z->NbWorldObjects = c.objects ? worlds : 0;
        z->NbAddedObjects = c.objects ? addeds : 0;
        z->WorldObjects[0]->Status = c.exterior ? 2 : 1;
        z->AddedObjects[box]->Status2 = c.exterior ? 2 : 0;
        Render.SetLightPoint(0, LIGHT, 1, 1, 1, 1, c.range);
        z->InverseCulling = c.mirrored;
        Pass(c.method, nullptr, nullptr, c.shadows);
        z->InverseCulling = 0;
        EXPECT_EQ(z->LightPassLog, c.log);
        EXPECT_EQ(z->NoExteriorObjects, c.objects && c.exterior ? 0 : 1);
        if (c.range == 10) {
            const CProgramParameter* r = nullptr;
            z->EffectSlots[effect_BUMPWO_FOURTY]->Realize();
            for (CElement<CProgramParameter>* p = z->EffectSlots[effect_BUMPWO_FOURTY]->Program->parameters.first; p; p = p->next)
                if (std::strcmp(p->data.Name, "Range") == 0) r = &p->data;
            ASSERT_NE(r, nullptr);
            EXPECT_FLOAT_EQ(r->Vector.x, 10.0f);
            EXPECT_FLOAT_EQ(r->Vector.y, 7.0f);
            EXPECT_NEAR(r->Vector.z, 0.33333333f, 1e-6f);
        }
    }
    z->NbWorldObjects = worlds;
    z->NbAddedObjects = addeds;
    z->WorldObjects[0]->Status = 2;
    z->AddedObjects[box]->Status2 = 2;
    Render.SetLightPoint(0, LIGHT, 1, 1, 1, 1, 40);
}

// Whether the day light reaches the box, by each map frame: a box over 32 units always, a smaller
// one only outdoors (no container, or an exterior one) when its flags say it takes the day light.
// The day light then lights its top in the light pass.
TEST_F(MapFrames, TheDayLightReachesAddedObjectsOverThirtyTwoUnitsOrOutdoors) {
    struct Case {
        const char* what;
        int method, floorKind;
        float radius;
        int flags;
        bool exteriorNeeded, reached;
    } cases[] = {
        {"32 units in an interior container", 1, 1, 32, 2, false, false},
        {"33 units in an interior container", 2, 1, 33, 2, true, true},
        {"32 units in an exterior container", 3, 2, 32, 2, true, true},
        {"33 units in an exterior container", 1, 2, 33, 2, true, true},
        {"32 units outdoors, not by its flags", 2, 2, 32, 0, true, false},
    };
    z->DaylightOn = 1;
    z->LightsOn = 0;
    CObject3D* o = z->AddedObjects[box];
    const float radius = o->Radius;
    const CVector top{0, BOX_LO.y, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->ShadowLevelMapPass = c.method;
        z->WorldObjects[0]->Status = c.floorKind;
        o->Status2 = c.flags;
        o->Radius = c.radius;
        std::vector<unsigned char> rgba;
        Pass(c.method, &rgba, nullptr);
        EXPECT_EQ(z->ExteriorNeeded, c.exteriorNeeded ? 1 : 0);
        EXPECT_EQ(z->AddedFrame[(size_t)box].TreeDrawn, c.reached ? 1 : 0);
        const CVector4 q = Render.Project(top);
        const size_t at = (size_t)(H - 1 - (int)std::floor(q.y)) * W + (size_t)std::floor(q.x);
        if (c.reached) EXPECT_GT(rgba[4 * at], 150);
        else EXPECT_LT(rgba[4 * at], 60);
    }
    o->Radius = radius;
    o->Status2 = 2;
    z->WorldObjects[0]->Status = 2;
}

// The box's draw group: the first (-1), the sorted (0) and the last (1) draw it; any other leaves
// the frame as if the box were hidden.
TEST_F(MapFrames, AddedObjectsOfOtherDrawGroupsAreNotDrawn) {
    struct Case {
        int method, group;
        bool drawn;
    } cases[] = {{1, -1, true}, {2, 1, true}, {3, 2, false}, {1, -2, false}, {2, 300, false}};
    z->DaylightOn = 1;
    z->LightsOn = 1;
    CObject3D* o = z->AddedObjects[box];
    std::vector<unsigned char> hiddenBy[4];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        z->ShadowLevelMapPass = c.method;
        std::vector<unsigned char>& hidden = hiddenBy[c.method];
        if (hidden.empty()) {
            z->AddedVisible[box] = 0;
            Pass(c.method, &hidden, nullptr, false);
            z->AddedVisible[box] = 1;
        }
        std::vector<unsigned char> drawn;
        o->Rare->DrawOrder = (int16_t)c.group;
        Pass(c.method, &drawn, nullptr, false);
        o->Rare->DrawOrder = 0;
        EXPECT_EQ(z->AddedSortList.size(), c.drawn ? 1u : 0u);
        int differ = 0;
        for (size_t i = 0; i < drawn.size(); i++) differ += std::abs(drawn[i] - hidden[i]) > 2;
        if (c.drawn) EXPECT_GT(differ, 300);
        else EXPECT_EQ(differ, 0);
    }
}

// The four directions of a point light's maps with the tetrahedron unturned.
TEST(MapFrameDirections, TheUnturnedTetrahedronsFaceCentres) {
    const CMatrix saved = MATRIXROTATIONLIGHTFOURTY;
    MATRIXROTATIONLIGHTFOURTY.Id();
    CVector d[4];
    FourMapDirections(d);
    const CVector P[4] = {{0, -1.125f, 0}, {-1, 0.375f, 0}, {0.5f, 0.375f, -0.8660254f}, {0.5f, 0.375f, 0.8660254f}};
    const int left[4] = {2, 3, 1, 0};  // the corner each direction leaves out
    for (int k = 0; k < 4; k++) {
        CVector m{0, 0, 0};
        for (int j = 0; j < 4; j++)
            if (j != left[k]) m = vadd(m, P[j]);
        m.Normalise();
        EXPECT_NEAR(d[k].x, m.x, 1e-5f) << k;
        EXPECT_NEAR(d[k].y, m.y, 1e-5f) << k;
        EXPECT_NEAR(d[k].z, m.z, 1e-5f) << k;
    }
    MATRIXROTATIONLIGHTFOURTY = saved;
}

// With a probe surface the directional and soft frames gather the point light's four maps into
// it, one tetrahedron face each, and the light still takes its mapped pass: no pixel of the probe
// keeps the colour it was cleared to, and the box the maps saw shows in it.
TEST_F(MapFrames, AProbeSurfaceGathersThePointLightsFourMaps) {
    constexpr int PROBE = 50059, PW = 128, PH = 64;
    ASSERT_TRUE(Render.setupRenderTexture(PROBE - SURFACE_SECONDARY, PW, PH));
    z->FourtyProbeSurface = PROBE;
    z->DaylightOn = 0;
    z->LightsOn = 1;
    for (int method : {2, 3}) {
        SCOPED_TRACE(method);
        z->ShadowLevelMapPass = method;
        Render.BEGIN();
        Render.SetParams(9, PROBE);
        Render.ClearVideoAndZBuffer(0, 0, 1, 1);
        Render.SetParams(9, 20);
        Render.END();
        Pass(method, nullptr, nullptr);
        EXPECT_EQ(z->LightPassLog, (std::vector<std::pair<int, int>>{{0, 1}}));
        EXPECT_FLOAT_EQ(z->ShadowFov, ANGLE_FOURTY);
        EXPECT_FLOAT_EQ(z->ShadowAspect, 1.0f);
        unsigned char* px = nullptr;
        int w = 0, h = 0;
        Render.GetDataSecondary(PROBE, &px, &w, &h);
        ASSERT_NE(px, nullptr);
        ASSERT_EQ(w * h, PW * PH);
        int cleared = 0, caster = 0;
        for (int i = 0; i < w * h; i++) {
            const unsigned char* p = px + 4 * i;
            cleared += p[0] < 8 && p[1] < 8 && p[2] > 248;
            caster += p[0] < 250 || p[1] < 250 || p[2] < 250;
        }
        std::free(px);
        EXPECT_EQ(cleared, 0);
        EXPECT_GT(caster, 20);
    }
    z->FourtyProbeSurface = 0;
    Render.cleanRenderTexture(PROBE - SURFACE_SECONDARY);
}

// A built-in effect missing from the scene's set: the frames skip what it would draw and go on
// with the other lights and passes, leaving no GL error and the slots given back.
TEST_F(MapFrames, AMissingEffectIsSkipped) {
    struct Case {
        int method, effect;
    } cases[] = {
        {1, effect_SHADOWMAPPING1}, {1, effect_SHADOWMAPPING4},     {2, effect_BUMPWO_ONE},
        {2, effect_BUMPWO_FOURTY},  {3, effect_BUMPWO_ONE_SOFT},    {3, effect_BUMPWO_FOURTY_SOFT},
        {3, effect_AMBIENT_ONE},    {3, effect_BUMPWO_D_MIX_ONE_SOFT}, {2, effect_BUMPWO_BASIC},
    };
    z->DaylightOn = 1;
    z->LightsOn = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        z->ShadowLevelMapPass = c.method;
        CVertexBuffer* kept = z->EffectSlots[c.effect];
        ASSERT_NE(kept, nullptr);
        z->EffectSlots[c.effect] = nullptr;
        Pass(c.method, nullptr, nullptr);
        z->EffectSlots[c.effect] = kept;
        EXPECT_EQ(z->LightPassLog.size(), 2u);
    }
}
