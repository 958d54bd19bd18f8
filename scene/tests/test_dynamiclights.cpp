// Dynamic lights, read back: a light carried by a box beside a second box over the frame scene's
// floor, drawn after the frame by the dynamic lighting driver. It brightens the floor
// additively; its shadows by stencil volumes cover the analytic shadows of the boxes, and those
// of its four shadow maps the same pixels within the maps' texel band. The driver's gathering:
// the switches, the always-on bit, the tag shadow, spots, and the device's capacity.
#include "effects/builtins.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/tests/framescene.h"
#include "scene/zor.h"
// The script reader names a member TEST, which is gtest's macro here.
#pragma push_macro("TEST")
#undef TEST
#include "script/fonction.h"
#pragma pop_macro("TEST")

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int DAY = -666;
const CVector LEFT_LO{-7.0f, -2.5f, -1.0f}, LEFT_HI{-5.0f, -0.5f, 1.0f};
const CVector LIGHT_AT{-2.5f, -3.0f, 0.0f};  // carried by the left box, between it and the frame scene's box

struct Dynamic : StencilFrame {
    int left = -1;
    void AddObjects() override {
        CObject3D* o = new CObject3D;
        o->Cube(LEFT_HI.x - LEFT_LO.x, LEFT_HI.y - LEFT_LO.y, LEFT_HI.z - LEFT_LO.z);
        o->Coo = vscale(vadd(LEFT_LO, LEFT_HI), 0.5f);
        o->Status2 = 2;
        left = AddAdded(*z, o);
        z->AddedVisible[left] = 1;
    }
    void SetUp() override {
        StencilFrame::SetUp();
        if (HasFatalFailure()) return;
        CObject3D* o = z->AddedObjects[left];
        o->BoundingRadius = o->CalculateOptimalRadius();
        // The light it carries (the buffers' build reads the attribute text, which resets it).
        CObjectLight& l = o->ObjectLights[0];
        l.Position = vsub(LIGHT_AT, o->Coo);  // in the carrier's space
        l.Color = CRGBA{1, 1, 1, 1};
        l.Attenuation = 0.05f;
        l.Range = 30.0f;
        l.Kind = 0;
        z->DaylightOn = z->LightsOn = 0;  // the ambient layer alone, then the carried light
    }
    void Frame(bool shadows, std::vector<unsigned char>* rgba, std::vector<unsigned char>* stencil, bool dynamic = true) {
        Pass(false, rgba, stencil, true, true, [&] {
            if (dynamic) z->DrawDynamicLighting(shadows);
        });
    }
    // Floor points of a grid with the pixel each projects to, away from the shadows' outlines
    // by `margin` and not hidden from the eye by a box; shadowed: a box stands between the
    // point and the light.
    template <class F>
    void FloorPixels(float margin, F&& visit) {
        const CVector boxes[2][2] = {{BOX_LO, BOX_HI}, {LEFT_LO, LEFT_HI}};
        auto shadowed = [&](CVector p) {
            for (const auto& b : boxes)
                if (SegmentHitsBox(p, LIGHT_AT, b[0], b[1])) return true;
            return false;
        };
        for (float x = -11.0f; x <= 11.0f; x += 0.1f)
            for (float zz = -11.0f; zz <= 11.0f; zz += 0.1f) {
                const CVector p{x, 0, zz};
                const bool s = shadowed(p);
                if (s != shadowed({x + margin, 0, zz}) || s != shadowed({x - margin, 0, zz}) || s != shadowed({x, 0, zz + margin}) ||
                    s != shadowed({x, 0, zz - margin}))
                    continue;
                bool hidden = false;
                for (const auto& b : boxes)
                    hidden = hidden || SegmentHitsBox(p, EYE, vsub(b[0], vmake(0.3f, 0.3f, 0.3f)), vadd(b[1], vmake(0.3f, 0.3f, 0.3f)));
                if (hidden) continue;
                const CVector4 q = Render.Project(p);
                const int px = (int)std::floor(q.x), py = H - 1 - (int)std::floor(q.y);
                if (px < 0 || py < 0 || px >= W || py >= H) continue;
                visit(s, (size_t)py * W + px);
            }
    }
};

}  // namespace

TEST_F(Dynamic, ACarriedLightBrightensTheFloorAndItsShadowsFallBehindTheBoxes) {
    std::vector<unsigned char> ambient, lit, stencil;
    Frame(false, &ambient, nullptr, false);
    Frame(false, &lit, nullptr);
    EXPECT_EQ(DRAWDYNAMICLIGHTS_NB, 1);
    EXPECT_EQ(DRAWDYNAMICLIGHTSSHADOWS_NB, 0);
    EXPECT_EQ(Render.NumberOfLights, 1);
    // Additively: every floor pixel at least as bright, those the light reaches brighter.
    int brighter = 0, darker = 0;
    FloorPixels(0.25f, [&](bool, size_t i) {
        brighter += lit[4 * i] > ambient[4 * i] + 10;
        darker += lit[4 * i] + 1 < ambient[4 * i];
    });
    EXPECT_GT(brighter, 3000);
    EXPECT_EQ(darker, 0);
    // Stencil volumes mark the two boxes' shadows exactly; the marked pixels take no light.
    std::vector<unsigned char> volumes;
    Frame(true, &lit, &volumes);
    EXPECT_EQ(DRAWDYNAMICLIGHTSSHADOWS_NB, 1);
    int in = 0, wrongMark = 0, wrongColour = 0;
    FloorPixels(0.25f, [&](bool shadowed, size_t i) {
        in += shadowed;
        wrongMark += (volumes[i] != 0) != shadowed;
        if (shadowed) wrongColour += std::abs(lit[4 * i] - ambient[4 * i]) > 1;
    });
    EXPECT_GT(in, 300);
    EXPECT_EQ(wrongMark, 0);
    EXPECT_EQ(wrongColour, 0);
}

namespace {

struct HookCall {
    int light, shadowing, details, type, actual;
    bool operator==(const HookCall& o) const {
        return light == o.light && shadowing == o.shadowing && details == o.details && type == o.type && actual == o.actual;
    }
};
std::vector<HookCall> calls;
ZOR* hooked = nullptr;
int Record(Variable*) {
    calls.push_back({hooked->PreShaderLightIndex, hooked->PreShaderShadowing, hooked->PreShaderDetails,
                     hooked->PreShaderLightType, globalActualLight});
    return 0;
}

}  // namespace

// What the driver gathers and what its hooks see (after each pass, one call per light); a
// carried light's shadow-map precision is 1 unless said otherwise.
TEST_F(Dynamic, TheDriverGathersTheLightsThatMatter) {
    Fonction hook;
    hook.builtinKind = 1;
    hook.intEntry = Record;
    hooked = z.get();
    z->AfterShaderDynamic = &hook;
    CObject3D* o = z->AddedObjects[left];
    CObjectLight& l = o->ObjectLights[0];
    struct Case {
        const char* what;
        std::function<void()> setup;
        bool shadows;
        std::vector<HookCall> seen;
    };
    const Case cases[] = {
        {"a point light of the scene", [] {}, true, {{1, -1, 1, 2, -1}}},
        {"dynamic lighting off", [&] { z->DynamicLighting = 0; }, true, {}},
        {"behind the camera", [&] { l.Position = vmake(0, 0, -200); }, true, {}},
        {"behind the camera, always on", [&] { l.Position = vmake(0, 0, -200), l.Quality = 8 + 2; }, true, {{1, -1, 2, 2, -1}}},
        {"its own only caster", [&] { l.AllCasters = 0; }, true, {{1, left, 1, 2, -1}}},
        {"a tag shadow", [&] { o->Status2 |= 8; }, true, {{1, -666, 1, 2, -1}}},
        {"a spot along -y", [&] { l.Kind = -5; }, true, {{1, -1, 1, 3, -2}}},
        {"a spot projecting a map", [&] { l.Kind = 666; }, false, {{1, -1, 1, 4, -3}}},
        {"the carrier leaves its lights out", [&] { o->NoDynamicLights = 1; }, true, {}},
    };
    const CVector at = l.Position;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        calls.clear();
        globalActualLight = 7;
        DRAWDYNAMICLIGHTS_NB = 5;
        Frame(c.shadows, nullptr, nullptr);
        std::string got;
        for (const HookCall& h : calls)
            got += std::to_string(h.light) + " " + std::to_string(h.shadowing) + " " + std::to_string(h.details) + " " +
                   std::to_string(h.type) + " " + std::to_string(h.actual) + "; ";
        EXPECT_TRUE(calls == c.seen) << got;
        EXPECT_EQ(DRAWDYNAMICLIGHTS_NB, z->DynamicLighting ? (int)c.seen.size() : 5);
        EXPECT_EQ(Render.NumberOfLights, 1);
        EXPECT_EQ(z->SoleShadowCaster, -1);
        z->DynamicLighting = 1;
        l = CObjectLight();
        l.Position = at;
        l.Color = CRGBA{1, 1, 1, 1};
        l.Attenuation = 0.05f;
        l.Range = 30.0f;
        o->Status2 = 2;
        o->NoDynamicLights = 0;
    }
    // A clone of the carrier carries its lights where it stands, while clones are lit.
    z->resetClones();
    z->resetClone(0);
    InfoClone& clone = z->Clones[0];
    clone.WO = (int16_t)left;
    clone.Type = 2;
    clone.Position = vmake(6.0f, -1.5f, 6.0f);
    clone.Scale = vmake(1, 1, 1);
    clone.TagDirty = 1;
    z->NbClones = 1;
    for (unsigned char lit : {0, 1}) {
        SCOPED_TRACE((int)lit);
        z->CloneLighting = lit;
        calls.clear();
        Frame(false, nullptr, nullptr);
        ASSERT_EQ(calls.size(), lit ? 2u : 1u);
        if (lit) {
            EXPECT_EQ(calls[1].light, 2);
            EXPECT_EQ(calls[1].shadowing, -1);
            EXPECT_LT(vdist2(Render.Lights[2].Position, vadd(clone.Position, l.Position)), 1e-4f);
        }
    }
    z->CloneLighting = 0;
    z->resetClones();
    z->NbClones = 0;
    // Farther from the eye than the shadow distance: drawn, without shadows.
    const float shadowDistance = z->ZFarShadows;
    z->ZFarShadows = 5.0f;
    Frame(true, nullptr, nullptr);
    EXPECT_EQ(DRAWDYNAMICLIGHTS_NB, 1);
    EXPECT_EQ(DRAWDYNAMICLIGHTSSHADOWS_NB, 0);
    z->ZFarShadows = shadowDistance;
    Frame(true, nullptr, nullptr);
    EXPECT_EQ(DRAWDYNAMICLIGHTSSHADOWS_NB, 1);
    // 1,100 carried lights, with 1,000 device lights in use: the driver gathers the 24 left.
    const int first = 1000;
    for (int k = 0; k < 550; k++) {
        CObject3D* c = new CObject3D;
        c->Coo = vmake(-9.0f + 0.03f * k, -1.0f, -9.0f);
        c->Radius = 0.1f;
        for (CObjectLight& m : c->ObjectLights) {
            m.Attenuation = 1.0f;
            m.Range = 0.5f;
            m.Quality = 8;  // always on: the first light at least is taken wherever it stands
        }
        AddAdded(*z, c);
    }
    calls.clear();
    Pass(false, nullptr, nullptr, true, true, [&] {
        Render.NumberOfLights = first;
        z->DrawDynamicLighting(false);
        EXPECT_EQ(Render.NumberOfLights, first);
        Render.NumberOfLights = 1;
    });
    EXPECT_EQ(calls.size(), (size_t)(NUMBER_OF_LIGHTS - first));
    EXPECT_EQ(calls.back().light, NUMBER_OF_LIGHTS - 1);
    z->AfterShaderDynamic = nullptr;
    hook.intEntry = nullptr;
}

// The same shadows from the light's four shadow maps: turned into stencil marks (mode 1), or
// sampled by the receiving effects, hard (2) and soft (3); a forced mode is taken for the pass
// and the scene's own given back.
TEST_F(Dynamic, FourShadowMapsShadowTheSamePixelsWithinTheirTexels) {
    z->full_shaders_init();
    // The three sets of four map surfaces, 256 texels a side.
    for (int t = 50047; t < 50059; t++) ASSERT_TRUE(Render.setupRenderTexture(t - SURFACE_SECONDARY, 256, 256));
    std::vector<unsigned char> ambient;
    Frame(false, &ambient, nullptr, false);
    struct Case {
        int mode;
        bool forced;
        float band;  // units of floor either side of an outline left out
    };
    const Case cases[] = {{0, false, 0.5f}, {1, false, 0.5f}, {2, false, 0.5f}, {3, true, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        if (c.forced) z->ForcedDynamicShadowMode = c.mode;
        else z->DynamicShadowMode = c.mode;
        std::vector<unsigned char> lit, marks;
        Frame(true, &lit, &marks);
        EXPECT_EQ(DRAWDYNAMICLIGHTSSHADOWS_NB, 1);
        int in = 0, out = 0, wrongMark = 0, wrongColour = 0, unlit = 0;
        FloorPixels(c.band, [&](bool shadowed, size_t i) {
            (shadowed ? in : out)++;
            if (c.mode <= 1) wrongMark += (marks[i] != 0) != shadowed;
            if (shadowed) wrongColour += std::abs(lit[4 * i] - ambient[4 * i]) > 3;
            else unlit += lit[4 * i] <= ambient[4 * i] + 3;
        });
        EXPECT_GT(in, 200);
        // The maps' texels along the outlines; none of the floor the light meets at a grazing
        // angle shadows itself.
        EXPECT_LE(wrongMark, (in + out) / 400);
        EXPECT_LE(wrongColour, in / 100) << in;
        EXPECT_LE(unlit, out / 400) << out;
        EXPECT_EQ(z->DynamicShadowMode, c.forced ? 0 : c.mode);
        z->DynamicShadowMode = 0;
        z->ForcedDynamicShadowMode = -1;
    }
    for (int t = 50047; t < 50059; t++) Render.cleanRenderTexture(t - SURFACE_SECONDARY);
}

// A spot projecting a red texture from above a corner of the floor, aimed straight down (also
// along the local y axis of the box, by its object and index forms): it paints the texture over
// what its 135 degree cone takes in and nothing beyond. Aimed up it paints nothing; the index
// form 0 names no object and draws nothing.
TEST_F(Dynamic, AProjectingSpotPaintsItsConeAlone) {
    z->full_shaders_init();
    for (int t = 50047; t < 50059; t++) ASSERT_TRUE(Render.setupRenderTexture(t - SURFACE_SECONDARY, 256, 256));
    unsigned char* red = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
    for (int i = 0; i < 16; i++) red[4 * i] = 255, red[4 * i + 1] = red[4 * i + 2] = 0, red[4 * i + 3] = 255;
    z->UploadTexture(1, red, 4, 4);  // the slot keeps the pixels
    const CVector at{-8.0f, -3.0f, -8.0f}, down{0, 1, 0};
    const CVector inside{-7.0f, 0, -6.0f}, outside{8.0f, 0, 6.0f};  // 2.2 and 21.3 units aside: the cone reaches 7.2
    std::vector<unsigned char> ambient;
    Frame(false, &ambient, nullptr, false);
    auto pixel = [&](const std::vector<unsigned char>& v, CVector p) {
        const CVector4 q = Render.Project(p);
        const size_t i = (size_t)(H - 1 - (int)q.y) * W + (size_t)q.x;
        return std::vector<int>{v[4 * i], v[4 * i + 1], v[4 * i + 2]};
    };
    struct Case {
        const char* what;
        int mode;
        std::function<void()> draw;
        bool lit;
        int actual;  // globalActualLight after the pass
    };
    CObject3D* b = z->AddedObjects[box];
    const Case cases[] = {
        {"a projecting spot", 0, [&] { z->DrawSpotLightMap(1, down, 0, 1); }, true, -3},
        {"a projecting spot with stencil volumes", 0, [&] { z->DrawSpotLightMap(1, down, 1, 1); }, true, -3},
        {"along the box's y axis", 0, [&] { z->DrawSpotLightMap(1, box + 1, 0, 1); }, true, -3},
        {"along the box object's y axis", 0, [&] { z->DrawSpotLightMap(1, b, 1, 0, 1); }, true, -3},
        {"against the box's y axis", 0, [&] { z->DrawSpotLightMap(1, -(box + 1), 0, 1); }, false, -3},
        {"no object, against the y axis", 0, [&] { z->DrawSpotLightMap(1, nullptr, -1, 0, 1); }, false, -3},
        {"the index form 0", 0, [&] { z->DrawSpotLightMap(1, 0, 0, 1); }, false, 7},
        {"the spot's index form 0", 0, [&] { z->DrawSpotLight(1, 0, 0); }, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->DynamicShadowMode = c.mode;
        globalActualLight = 7;
        std::vector<unsigned char> lit;
        Pass(false, &lit, nullptr, true, true, [&] {
            Render.SetLightPoint(1, at, 1, 1, 1, 0.05f, 30);
            Render.NumberOfLights = 2;
            c.draw();
            Render.NumberOfLights = 1;
        });
        const std::vector<int> in = pixel(lit, inside), out = pixel(lit, outside), base = pixel(ambient, outside);
        const std::vector<int> baseIn = pixel(ambient, inside);
        if (c.lit) {
            EXPECT_GT(in[0], baseIn[0] + 30) << in[0];
            EXPECT_GT(in[0], in[1] + 30) << in[1];
        }
        for (int k = 0; k < 3; k++) {
            if (!c.lit) {
                EXPECT_NEAR(in[k], baseIn[k], 3) << k;
            }
            EXPECT_NEAR(out[k], base[k], 3) << k;
        }
        EXPECT_EQ(globalActualLight, c.actual);
        EXPECT_EQ(z->SpotPassKind, 0);
        EXPECT_EQ(z->EffectSlots[effect_BUMPWO], z->EffectSlots[effect_BUMPWO_BASIC]);
    }
    z->DynamicShadowMode = 0;
    for (int t = 50047; t < 50059; t++) Render.cleanRenderTexture(t - SURFACE_SECONDARY);
}

// A spot low beside the box aimed past it, a little downwards (the cone's edge crosses the floor
// beside the light, the floor behind the light lies outside it): with its shadow map, in every
// mode, it lights the floor of its cone that the box does not hide from it and leaves every other
// pixel as the ambient layer drew it; projecting a red texture it paints the same floor red. The
// shadows by stencil volumes follow the point pass, which lights all around.
TEST_F(Dynamic, ASpotLightsItsConeAloneWhicheverWayItIsAimed) {
    z->full_shaders_init();
    for (int t = 50047; t < 50059; t++) ASSERT_TRUE(Render.setupRenderTexture(t - SURFACE_SECONDARY, 256, 256));
    unsigned char* red = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
    for (int i = 0; i < 16; i++) red[4 * i] = 255, red[4 * i + 1] = red[4 * i + 2] = 0, red[4 * i + 3] = 255;
    z->UploadTexture(1, red, 4, 4);
    const CVector at{-6.0f, -2.0f, 4.0f};
    std::vector<unsigned char> ambient;
    Frame(false, &ambient, nullptr, false);
    auto hidden = [&](CVector p, CVector q) {
        const CVector m = vmake(0.3f, 0.3f, 0.3f);
        return SegmentHitsBox(p, q, vsub(BOX_LO, m), vadd(BOX_HI, m)) || SegmentHitsBox(p, q, vsub(LEFT_LO, m), vadd(LEFT_HI, m));
    };
    struct Case {
        int mode;
        bool map;
        CVector aim;
    };
    const Case cases[] = {{1, false, {1, 0.3f, 0}}, {2, false, {1, 0.3f, 0}}, {3, false, {1, 0.3f, 0}},
                          {2, false, {1, 0.3f, 0.4f}}, {0, true, {1, 0.3f, 0}}, {1, true, {1, 0.3f, 0}},
                          {2, true, {1, 0.3f, -0.4f}}, {3, true, {1, 0.3f, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.map ? " projecting" : " spot") + " aimed " + std::to_string(c.aim.z));
        z->DynamicShadowMode = c.mode;
        std::vector<unsigned char> lit;
        Pass(false, &lit, nullptr, true, true, [&] {
            Render.SetLightPoint(1, at, 1, 1, 1, 0.05f, 30);
            Render.NumberOfLights = 2;
            // As the script's light built-ins prepare a pass of their own.
            z->SetupVarsShadowMapping(0);
            for (int& d : z->ShadowMapsDirty) d = 1;
            CVector aim = c.aim;
            if (c.map) z->DrawSpotLightMap(1, aim, 1, 1);
            else z->DrawSpotLight(1, aim, 1);
            Render.NumberOfLights = 1;
        });
        CVector aim = c.aim;
        aim.Normalise();
        int in = 0, dark = 0, behind = 0, changed = 0, white = 0;
        for (float x = -10.5f; x <= 10.5f; x += 0.1f)
            for (float zz = -10.5f; zz <= 10.5f; zz += 0.1f) {
                const CVector p{x, 0, zz};
                if (hidden(p, EYE)) continue;
                const CVector4 q = Render.Project(p);
                const int px = (int)std::floor(q.x), py = H - 1 - (int)std::floor(q.y);
                if (px < 0 || py < 0 || px >= W || py >= H) continue;
                const size_t i = (size_t)py * W + px;
                CVector d = vsub(p, at);
                d.Normalise();
                const float cosine = vdot(d, aim);
                if (cosine < -0.1f) {
                    // Behind the light: outside the cone whatever its shape.
                    behind++;
                    for (int k = 0; k < 3; k++) changed += std::abs(lit[4 * i + k] - ambient[4 * i + k]) > 3;
                } else if (cosine > 0.85f && vdist2(p, at) < 256.0f && !hidden(p, at)) {
                    in++;
                    dark += lit[4 * i] <= ambient[4 * i] + 20;
                    white += lit[4 * i + 1] > ambient[4 * i + 1] + 20;
                }
            }
        EXPECT_GT(behind, 1000);
        EXPECT_GT(in, 300);
        EXPECT_EQ(changed, 0);
        EXPECT_LE(dark, in / 50) << in;
        if (c.map) EXPECT_EQ(white, 0);  // red over the grey floor
        else EXPECT_GE(white, in - in / 50);
        EXPECT_EQ(z->EffectSlots[effect_BUMPWO], z->EffectSlots[effect_BUMPWO_BASIC]);
        EXPECT_EQ(z->DynamicShadowMode, c.mode);
    }
    z->DynamicShadowMode = 0;
    for (int t = 50047; t < 50059; t++) Render.cleanRenderTexture(t - SURFACE_SECONDARY);
}

// The shadow stages of a script's own lit pass: the light between the two boxes as device light 1
// (or a directional light), the stencil filled with 5 before the call (with 0 where the marks of
// maps are added to it). Without `stencil` only the marks of the objects; stencil volumes give the
// boxes' shadows in a stencil they clear, four maps the same marks within their texel band;
// sampled maps leave the stencil and bind the maps; a directional light's one map marks its
// receivers itself. The device's light count stays.
TEST_F(Dynamic, TheScriptsShadowStagesLeaveTheirShadowsForItsLitPass) {
    z->full_shaders_init();
    for (int t = 50047; t < 50059; t++) ASSERT_TRUE(Render.setupRenderTexture(t - SURFACE_SECONDARY, 256, 256));
    enum Marks { UNTOUCHED, SHADOWS, SOME };
    struct Case {
        const char* what;
        int mode;
        bool stencil, directional;
        int result;
        Marks marks;
        bool mapsBound;
    };
    const Case cases[] = {
        {"no stencil", 0, false, false, 0, UNTOUCHED, false},
        {"no stencil, maps", 2, false, false, 0, UNTOUCHED, false},
        {"stencil volumes", 0, true, false, 1, SHADOWS, false},
        {"four maps into marks", 1, true, false, 1, SHADOWS, false},
        {"four maps sampled", 2, true, false, 1, UNTOUCHED, true},
        {"four maps sampled soft", 3, true, false, 1, UNTOUCHED, true},
        {"directional, volumes", 0, true, true, 1, SOME, false},
        {"directional, its map", 1, true, true, 1, SOME, false},
        {"directional, its map sampled", 2, true, true, 1, SOME, true},
    };
    CVector sun = vmake(0.3f, 1.0f, 0.2f);
    sun.Normalise();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->DynamicShadowMode = c.mode;
        std::vector<unsigned char> stencil;
        int result = -1;
        Pass(false, nullptr, &stencil, true, true, [&] {
            Render.SetLightPoint(1, LIGHT_AT, 1, 1, 1, 0.05f, 30);
            Render.NumberOfLights = 2;
            glClearStencil(c.mode == 1 ? 0 : 5);
            glClear(GL_STENCIL_BUFFER_BIT);
            glClearStencil(0);
            for (int i = 0; i < z->NbAddedObjects; i++) z->AddedFrame[(size_t)i].DrawMark = 0;
            result = c.directional ? z->DrawDynamicLightShadowingOne(sun, vmake(1, 1, 1), c.stencil, 1)
                                   : z->DrawDynamicLightShadowing(1, c.stencil, 1);
            EXPECT_EQ(Render.NumberOfLights, 2);
            for (int k = 0; c.mapsBound && k < (c.directional ? 1 : 4); k++) EXPECT_EQ(Render.StageTextures[k], z->ShadowMapSurface - k) << k;
            Render.NumberOfLights = 1;
            Render.SetParams(9, 20);
        });
        EXPECT_EQ(result, c.result);
        // Both boxes stand within 4 of their radius from the light.
        EXPECT_EQ(z->AddedFrame[(size_t)box].DrawMark, 1);
        EXPECT_EQ(z->AddedFrame[(size_t)left].DrawMark, 1);
        int in = 0, out = 0, wrong = 0, five = 0, marked = 0;
        FloorPixels(0.5f, [&](bool shadowed, size_t i) {
            (shadowed ? in : out)++;
            five += stencil[i] == (c.mode == 1 ? 0 : 5);
            marked += stencil[i] != 0;
            if (c.marks == SHADOWS) wrong += (stencil[i] != 0) != shadowed;
        });
        if (c.marks == UNTOUCHED) {
            EXPECT_EQ(five, in + out);
        }
        if (c.marks == SHADOWS) {
            EXPECT_GT(in, 200);
            EXPECT_LE(wrong, c.mode == 0 ? 0 : (in + out) / 400) << in + out;
        }
        if (c.marks == SOME) {
            EXPECT_LT(five, in + out);
            EXPECT_GT(marked, 100);
        }
    }
    z->DynamicShadowMode = 0;
    for (int t = 50047; t < 50059; t++) Render.cleanRenderTexture(t - SURFACE_SECONDARY);
}

// The added objects a pass lights: the frame's box 8 units below a light of attenuation 1 and
// range 12 is marked (within 0.8 x 12 of its radius), but the point and spot passes light it only
// within `LightDrawThreshold` / 1 of its radius, the projecting spot within the whole range.
TEST_F(Dynamic, APassLightsTheAddedObjectsWithinItsReach) {
    z->full_shaders_init();
    unsigned char* red = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
    for (int i = 0; i < 16; i++) red[4 * i] = 255, red[4 * i + 1] = red[4 * i + 2] = 0, red[4 * i + 3] = 255;
    z->UploadTexture(1, red, 4, 4);
    const CVector centre = vscale(vadd(BOX_LO, BOX_HI), 0.5f), at = vsub(centre, vmake(0, 8, 0)), down{0, 1, 0};
    const CVector top{0, BOX_LO.y, 0};
    const float threshold = z->LightDrawThreshold;
    std::vector<unsigned char> ambient;
    Frame(false, &ambient, nullptr, false);
    const CVector4 q = Render.Project(top);
    const size_t pixel = (size_t)(H - 1 - (int)q.y) * W + (size_t)q.x;
    struct Case {
        const char* what;
        float threshold;
        std::function<void()> draw;
        bool lit;
    };
    const Case cases[] = {
        {"a point light", 4.9f, [&] { z->DrawDynamicLight(1, 0); }, false},
        {"a spot", 4.9f, [&] { z->DrawSpotLight(1, down, 0); }, false},
        {"a projecting spot", 4.9f, [&] { z->DrawSpotLightMap(1, down, 0, 1); }, true},
        {"a point light of a longer threshold", 20.0f, [&] { z->DrawDynamicLight(1, 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->LightDrawThreshold = c.threshold;
        std::vector<unsigned char> lit;
        float radius = 0;
        Pass(false, &lit, nullptr, true, true, [&] {
            Render.SetLightPoint(1, at, 1, 1, 1, 1.0f, 12);
            Render.NumberOfLights = 2;
            radius = z->AddedObjects[box]->Radius;
            c.draw();
            Render.NumberOfLights = 1;
        });
        ASSERT_LT(radius + 4.9f, 8.0f);
        EXPECT_EQ(z->AddedFrame[(size_t)box].DrawMark, 1);
        if (c.lit) {
            EXPECT_GT(lit[4 * pixel], ambient[4 * pixel] + 20);
        } else {
            EXPECT_NEAR(lit[4 * pixel], ambient[4 * pixel], 2);
        }
    }
    z->LightDrawThreshold = threshold;
}

// The order a pass draws the added objects in: the first layer in index order, the middle one
// farthest from the eye first, the last layer in index order; the quick passes of mirror views the
// same.
TEST_F(Dynamic, APassDrawsTheLayersInTheirOrder) {
    const CVector at[] = {{4, -1, 8}, {-4, -1, -8}, {8, -1, 8}, {0, -1, 9}, {-8, -1, 0}};
    const int16_t layers[] = {1, 0, -1, 0, -1};
    std::vector<int> added;
    for (int k = 0; k < 5; k++) {
        CObject3D* o = new CObject3D;
        o->Cube(1, 1, 1);
        o->Coo = at[k];
        o->Rare->DrawOrder = layers[k];
        added.push_back(AddAdded(*z, o));
    }
    // The middle layer: the two boxes of the fixture and two of these, farthest first.
    std::vector<std::pair<float, int>> middle;
    for (int i = 0; i < z->NbAddedObjects; i++)
        if (z->AddedObjects[i]->Rare->DrawOrder == 0) middle.push_back({std::sqrt(vdist2(z->AddedObjects[i]->Coo, EYE)), i});
    std::sort(middle.begin(), middle.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::vector<int> expected = {added[2], added[4]};
    for (auto& m : middle) expected.push_back(m.second);
    expected.push_back(added[0]);
    auto order = [&] {
        std::vector<int> v;
        for (const sort_value& s : z->AddedSortList) v.push_back(s.index);
        return v;
    };
    Pass(false, nullptr, nullptr, true, true, [&] {
        Render.SetLightPoint(1, LIGHT_AT, 1, 1, 1, 0.05f, 30);
        Render.NumberOfLights = 2;
        z->DrawDynamicLight(1, 0);
        EXPECT_EQ(order(), expected);
        z->AddedSortList.clear();
        CMatrix M;
        M.Id();
        z->DrawQuickDynamicLight(1, M, 0, 0);
        EXPECT_EQ(order(), expected);
        Render.NumberOfLights = 1;
    });
}
