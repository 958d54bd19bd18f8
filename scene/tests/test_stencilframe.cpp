// The scene frame with stencil shadows, read back: a box (an added object) over an exterior floor
// under the sun and one point light. Each light's stencil marks cover the analytic shadow of the
// box, shadowed floor pixels keep the ambient-only colour and lit ones are brighter; without
// shadows nothing is marked; the draw entry restores what it changes on every path.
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

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace levels;

TEST_F(StencilFrame, EachLightsMarksCoverTheBoxsShadowAndOnlyUnshadowedPixelsGetLight) {
    std::vector<unsigned char> ambient, unused;
    z->DaylightOn = 0;
    z->LightsOn = 0;
    Pass(true, &ambient, &unused);
    EXPECT_TRUE(z->LightPassLog.empty());
    struct Case {
        const char* what;
        bool day, lights;
        int light;
    };
    const Case cases[] = {{"the day light", true, false, -666}, {"the point light", false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->DaylightOn = c.day;
        z->LightsOn = c.lights;
        std::vector<unsigned char> rgba, stencil;
        Pass(true, &rgba, &stencil);
        ASSERT_EQ(z->LightPassLog.size(), 1u);
        EXPECT_EQ(z->LightPassLog[0].first, c.light);
        EXPECT_EQ(z->LightPassLog[0].second, 1);
        const CVector from = c.day ? SunStandIn(*z) : LIGHT;
        int in = 0, out = 0, wrongMark = 0, wrongColour = 0, darkLit = 0;
        FloorPixels(from, [&](bool shadowed, size_t i) {
            (shadowed ? in : out)++;
            wrongMark += (stencil[i] != 0) != shadowed;
            const int lit = rgba[4 * i], base = ambient[4 * i];
            if (shadowed) wrongColour += std::abs(lit - base) > 1;
            else darkLit += lit <= base + 4;
        });
        EXPECT_GT(in, 200);
        EXPECT_GT(out, 2000);
        EXPECT_EQ(wrongMark, 0) << in << " shadowed, " << out << " lit";
        EXPECT_EQ(wrongColour, 0);
        EXPECT_EQ(darkLit, 0);
    }
    // Without shadows both lights are added without marks.
    z->DaylightOn = z->LightsOn = 1;
    std::vector<unsigned char> stencil;
    Pass(false, nullptr, &stencil);
    ASSERT_EQ(z->LightPassLog.size(), 2u);
    for (const auto& p : z->LightPassLog) EXPECT_EQ(p.second, 0);
    for (unsigned char s : stencil) ASSERT_EQ(s, 0);
}

TEST_F(StencilFrame, TheDrawEntryRestoresWhatItChanges) {
    struct Case {
        const char* what;
        int precision, forced, lights;
        bool degrade;
        std::vector<std::pair<int, int>> passes;
    };
    // The light of the floor's second slot comes before the day light of its first: the groups
    // of the later slots are drawn first.
    const std::vector<Case> cases = {
        {"degrade with precision 0", 0, -1, 1, true, {{0, 1}, {-666, 1}}},
        {"precision 2 is kept", 2, -1, 1, false, {{0, 1}, {-666, 1}}},
        // The single-map frame, forced, without the surfaces of its maps: its lights unshadowed.
        {"a forced shadow-map method without map surfaces", 0, 1, 1, false, {{-666, 0}, {0, 0}}},
        // Every device light in use: the day light cannot be lent, its volume is left out and it
        // is added without shadows after the shadowed light, before the other lights in use.
        {"all 1,024 lights in use", 0, -1, NUMBER_OF_LIGHTS, false, {{0, 1}, {-666, 0}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->ShadowMapPrecision = c.precision;
        z->ForcedShadowMethod = c.forced;
        Render.NumberOfLights = c.lights;
        VECTOR_MULTI = vmake(0, 10, 0);
        z->HasPointClouds = 1;
        Pass(true, nullptr, nullptr);
        EXPECT_EQ(z->HasPointClouds, 0);  // recomputed by every frame: the floor has faces
        EXPECT_EQ(z->ShadowMapPrecision, c.precision);
        EXPECT_EQ(z->shadowMethod, 0);
        EXPECT_EQ(Render.NumberOfLights, c.lights);
        EXPECT_FLOAT_EQ(VECTOR_MULTI.y, 10.0f);
        EXPECT_FLOAT_EQ(z->SoftMulti.y, 20480.0f);
        EXPECT_EQ(z->AmbientOnly, 1);
        if (c.lights == NUMBER_OF_LIGHTS) {
            // One pass without shadows for each device light in use, in number order.
            ASSERT_EQ(z->LightPassLog.size(), (size_t)NUMBER_OF_LIGHTS + 1);
            z->LightPassLog.resize(c.passes.size());
        }
        EXPECT_EQ(z->LightPassLog, c.passes);
    }
    z->ForcedShadowMethod = -1;
    Render.NumberOfLights = 1;
}

namespace {

// One added-object draw alone on a black window; the mean red level of a 5 x 5 patch of the box's
// top face, which faces both lights.
struct AddedDraw : StencilFrame {
    int drawn = 0;
    float Top(const std::function<void()>& draw) {
        Render.BEGIN();
        Render.SetParams(9, 20);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        draw();
        Render.Flush();
        glFinish();
        Render.LoadWorldMatrixId();
        const CVector4 s = Render.Project(vmake(0, BOX_LO.y, 0));
        const int px = (int)s.x, py = (int)s.y;
        const std::vector<unsigned char> rgba = gltest_read_rgba(px - 2, py - 2, 5, 5);
        Render.END();
        float sum = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) sum += rgba[i];
        return sum / 25.0f;
    }
    void SetUp() override {
        StencilFrame::SetUp();
        if (HasFatalFailure()) return;
        Pass(false, nullptr, nullptr);  // the view, the frame's tables and effects
        z->UseLightSlots = 1;
        z->AddedFrame[box].ContainerWO = -1;
        Render.SetLightPoint(0, LIGHT, 1, 1, 1, 0.05f, 40);  // strong enough to read on the box
    }
};

}  // namespace

TEST_F(AddedDraw, TheLightSlotChoosesTheAmbientAndLightDraws) {
    CMatrix id;
    id.Id();
    const CMatrix world = z->AddedObjects[box]->MatrixObj;
    auto draw = [&](int slot, int excluded = -1) {
        return Top([&] {
            z->CurrentLightSlot = slot;
            drawn = z->DrawAdded(box, world.Translation(), world, id, excluded, 0, 0, -1, nullptr, z.get());
        });
    };
    int* lights = z->AddedFrame[box].Lights;
    CObject3D* o = z->AddedObjects[box];
    lights[0] = 0, lights[1] = lights[2] = -1;
    const float whole = draw(-1), ambient = draw(0), light = draw(1);
    EXPECT_GT(ambient, 20.0f);
    EXPECT_GT(light, 20.0f);
    EXPECT_NEAR(whole, std::min(255.0f, ambient + light), 3.0f);
    struct Case {
        const char* what;
        std::function<float()> run;
        float expected;
        int result;
    };
    const Case cases[] = {
        {"slot 4 draws nothing", [&] { return draw(4); }, 0.0f, 1},
        {"the excluded light is left out", [&] { return draw(-1, 0); }, ambient, 1},
        {"no light: the ambient alone", [&] {
             lights[0] = -1;
             const float v = draw(-1);
             lights[0] = 0;
             return v;
         }, ambient, 1},
        {"no ambient pass: the lights alone", [&] {
             o->EffectIds[0] = 666;
             const float v = draw(-1);
             o->EffectIds[0] = -1;
             return v;
         }, light, 1},
        {"an only-shadows object is not drawn", [&] {
             o->Rare->OnlyShadow = 1;
             const float v = draw(-1);
             o->Rare->OnlyShadow = 0;
             return v;
         }, 0.0f, 0},
        {"an object whose shadow-only byte is 1 is not drawn", [&] {
             z->AddedShadowsToggle[box] = 1;
             const float v = draw(-1);
             z->AddedShadowsToggle[box] = 0;
             return v;
         }, 0.0f, 0},
        {"a shadow-only byte of another value draws", [&] {
             z->AddedShadowsToggle[box] = 2;
             const float v = draw(-1);
             z->AddedShadowsToggle[box] = 0;
             return v;
         }, whole, 1},
        {"an only-shadows object drawn as a clone", [&] {
             o->Rare->OnlyShadow = 1;
             z->OnlyShadowsActive = 0;
             const float v = draw(-1);
             z->OnlyShadowsActive = 1;
             o->Rare->OnlyShadow = 0;
             return v;
         }, whole, 1},
        {"an object number past the table", [&] {
             return Top([&] { drawn = z->DrawAdded(SCENE_OBJECTS + 5, vmake(0, 0, 0), world, id, -1, 0, 0, -1, nullptr, z.get()); });
         }, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.run(), c.expected, 3.0f);
        EXPECT_EQ(drawn, c.result);
    }
    // The exterior draw: the day light alone (slot 1), lent to the next free device light.
    z->CurrentLightSlot = 1;
    const float day = Top([&] { z->DrawAddedExt(box, 1, world.Translation(), world, id, -1, 0, 0, nullptr, z.get()); });
    const float none = Top([&] { z->DrawAddedExt(box, -1, world.Translation(), world, id, -1, 0, 0, nullptr, z.get()); });
    EXPECT_GT(day, 5.0f);
    EXPECT_EQ(none, 0.0f);
}

TEST_F(AddedDraw, SplatCloudsDrawThroughTheScenesOwnEffects) {
    // A splat cloud's effects are made on its first draw and released with the scene (the leak
    // checker of the sanitizer build watches the scene's end in TearDown). The box's buffer is made
    // again in the cloud's layout, whose vertex colours the effects draw.
    CObject3D* o = z->AddedObjects[box];
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Diffuse.Init(1, 0, 0, 1);
    CMatrix id;
    id.Id();
    const CMatrix world = o->MatrixObj;
    for (int kind : {99, 88}) {
        SCOPED_TRACE(kind);
        o->Status = kind;
        o->Status = kind;
        z->KillAddedVB(box);
        z->CreateVertexBufferAdded(box);
        ASSERT_NE(z->AddedVB[box], nullptr);
        ASSERT_TRUE(z->AddedVB[box]->Type & VB_COLORS);
        z->CurrentLightSlot = -1;
        const float v = Top([&] { z->DrawAdded(box, world.Translation(), world, id, -1, 0, 0, -1, nullptr, z.get()); });
        EXPECT_GT(v, 200.0f);  // the vertices' red
        ASSERT_NE(z->SplatEffects[kind == 88 ? 1 : 0], nullptr);
        // An ambient draw without the object's ambient context has no effect to draw with.
        z->CurrentLightSlot = 0;
        EXPECT_EQ(Top([&] { z->DrawAdded(box, world.Translation(), world, id, -1, 0, 0, -1, nullptr, z.get()); }), 0.0f);
    }
    o->Status = 0;
}

TEST_F(AddedDraw, ClonesByTheirVisibilityRule) {
    // A clone of the box standing where the box stands, drawn by the frame's clone pass in the
    // ambient layer; the visibility flags it leaves, and whether the box's top face shows.
    const CVector here = z->AddedObjects[box]->Coo, behind{0, -30, -30}, far{10, 7, 8};
    z->ZFar = 20.0f;
    struct Case {
        const char* what;
        int status;
        CVector position;
        int wo;
        bool onlyShadow;
        int visible, nearVisible;
        bool shows;
    };
    const int past = SCENE_OBJECTS + 3;
    const Case cases[] = {
        {"0 in view", 0, here, box, false, 1, 1, true},
        {"0 beyond the far distance", 0, far, box, false, 0, 0, false},
        {"3 takes three far distances", 3, far, box, false, 1, 1, false},
        {"888 always, even behind the eye", 888, behind, box, false, 1, 1, false},
        {"666 only in view", 666, behind, box, false, 0, 0, false},
        {"666 in view draws", 666, here, box, false, 1, 1, true},
        {"1 in view", 1, here, box, false, 1, 1, true},
        {"-1 never", -1, here, box, false, 0, 0, false},
        {"only its shadow", 0, here, box, true, 1, 1, false},
        {"an object number past the table", 0, here, past, false, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->resetClones();
        z->resetClone(0);
        InfoClone& k = z->Clones[0];
        k.WO = (int16_t)c.wo;
        k.Type = 2;
        k.Position = c.position;
        k.DrawStatus = c.status;
        k.OnlyShadow = c.onlyShadow;
        k.TagDirty = 1;
        k.Visible = k.NearVisible = 7;
        z->NbClones = 1;
        z->CurrentLightSlot = 0;
        const float v = Top([&] { z->ClonesDrawing(z.get()); });
        EXPECT_EQ(k.Visible, c.visible);
        EXPECT_EQ(k.NearVisible, c.nearVisible);
        EXPECT_EQ(v > 20.0f, c.shows) << v;
        EXPECT_EQ(z->DrawnClone, -1);
        EXPECT_FLOAT_EQ(z->ZFar, 20.0f);
        if (c.status == -1) { EXPECT_EQ(k.Tag, -1); }
    }
    // A count past the table is held to it, and records never prepared are not clones of object 0.
    z->resetClones();
    z->NbClones = SCENE_CLONES + 5000;
    EXPECT_EQ(z->CloneCount(), SCENE_CLONES);
    EXPECT_EQ(Top([&] { z->ClonesDrawing(z.get()); }), 0.0f);
    z->NbClones = -4;
    EXPECT_EQ(z->CloneCount(), 0);
    z->NbClones = 0;
}

namespace {

// What each hook saw: its name, then the published light, shadowing, details, type and pass kind.
struct HookCall {
    const char* hook;
    int light, shadowing, details, type, actual;
    bool operator==(const HookCall& o) const {
        return std::string(hook) == o.hook && light == o.light && shadowing == o.shadowing && details == o.details &&
               type == o.type && actual == o.actual;
    }
};
std::vector<HookCall> hookCalls;
ZOR* hookScene = nullptr;

template <int K>
int Record(Variable*) {
    static const char* const NAMES[6] = {"pre day", "pre light", "after clones", "after added", "after day", "after light"};
    const ZOR& s = *hookScene;
    hookCalls.push_back({NAMES[K], s.PreShaderLightIndex, s.PreShaderShadowing, s.PreShaderDetails, s.PreShaderLightType,
                         globalActualLight});
    return 0;
}

}  // namespace

// The light hooks run as built-in functions: in each shadowed pass the day light's or the light's
// pre hook, the after-clones and after-added hooks and the after hook, each seeing the light with
// shadowing 1 and the pass kind; without shadows only the pre hooks run, with shadowing 0 and the
// pass kind left as it was.
TEST_F(StencilFrame, LightHooksSeeTheLightTheyRunFor) {
    Fonction hooks[6];
    int (*entries[6])(Variable*) = {Record<0>, Record<1>, Record<2>, Record<3>, Record<4>, Record<5>};
    for (int k = 0; k < 6; k++) {
        hooks[k].builtinKind = 1;
        hooks[k].intEntry = entries[k];
    }
    z->PreShaderExterior = &hooks[0];
    z->PreShaderLighting = &hooks[1];
    z->PreShaderAfterClones = &hooks[2];
    z->PreShaderAfterTime = &hooks[3];
    z->AfterShaderExterior = &hooks[4];
    z->AfterShaderLighting = &hooks[5];
    hookScene = z.get();
    hookCalls.clear();
    globalActualLight = 7;
    Pass(true, nullptr, nullptr);
    const std::vector<HookCall> shadowed = {
        {"pre light", 0, 1, 0, 1, 1},       {"after clones", 0, 1, 0, 1, 1},         {"after added", 0, 1, 0, 1, 1},
        {"after light", 0, 1, 0, 1, 1},     {"pre day", -666, 1, 0, 0, -666},        {"after clones", -666, 1, 0, 0, -666},
        {"after added", -666, 1, 0, 0, -666}, {"after day", -666, 1, 0, 0, -666},
    };
    EXPECT_TRUE(hookCalls == shadowed);
    hookCalls.clear();
    globalActualLight = 7;
    Pass(false, nullptr, nullptr);
    const std::vector<HookCall> plain = {{"pre day", -666, 0, 0, 0, 7}, {"pre light", 0, 0, 0, 1, 7}};
    EXPECT_TRUE(hookCalls == plain);
    z->PreShaderExterior = z->PreShaderLighting = z->PreShaderAfterClones = z->PreShaderAfterTime = nullptr;
    z->AfterShaderExterior = z->AfterShaderLighting = nullptr;
    for (Fonction& h : hooks) h.intEntry = nullptr;
}

// The ambient draw of the day-lit box in a frame with exterior objects: the exterior draw, which
// under the shadow-map levels only an object with its own one-map effect takes (while added
// objects are not in the maps); the others are only marked. A box held by a plain world object
// takes the normal draw.
TEST_F(AddedDraw, TheDayLitAmbientDrawByShadowLevel) {
    CObject3D* o = z->AddedObjects[box];
    z->ExteriorNeeded = 1;
    CVector below = vadd(vadd(o->MatrixObj.Translation(), o->BoxCenter), vmake(0, -0.5f, 0));
    ASSERT_TRUE(z->ExteriorLighted(below));
    CVertexBuffer* own = z->EffectSlots[effect_BUMPWO_D_BASIC];
    struct Case {
        const char* what;
        int level;
        CVertexBuffer* oneMap;
        unsigned char optimised, inMaps, env;
        bool drawn, marked;
    };
    const Case cases[] = {
        {"below the map levels", 0, nullptr, 1, 0, 0, true, true},
        {"a map level, no effect of its own", 2, nullptr, 1, 0, 0, false, true},
        {"a map level, its own one-map effect", 2, own, 1, 0, 0, true, true},
        {"its own effect, not optimised", 2, own, 0, 0, 0, false, true},
        {"its own effect, added objects in the maps", 3, own, 1, 1, 0, false, true},
        {"its own effect, environment-mapped", 2, own, 1, 0, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->ShadowLevel = c.level;
        o->Effects[5] = c.oneMap;
        z->OptimizationsShadowsOne = c.optimised;
        z->AddedInShadowMaps = c.inMaps;
        o->Env = c.env;
        z->CurrentLightSlot = 0;
        const float v = Top([&] { z->DrawAddedNormal(box, z.get()); });
        EXPECT_EQ(v > 20.0f, c.drawn) << v;
        EXPECT_EQ(z->AddedFrame[(size_t)box].ExteriorDrawn, c.marked);
    }
    z->ShadowLevel = 0;
    o->Effects[5] = nullptr;
    z->OptimizationsShadowsOne = 1;
    z->AddedInShadowMaps = 0;
    o->Env = 0;
    // Held by a plain world object: the normal draw, not marked.
    z->WorldObjects[0]->Status = 1;
    z->AddedFrame[(size_t)box].ContainerWO = 0;
    EXPECT_GT(Top([&] { z->DrawAddedNormal(box, z.get()); }), 20.0f);
    EXPECT_EQ(z->AddedFrame[(size_t)box].ExteriorDrawn, 0);
    z->WorldObjects[0]->Status = 2;
    z->AddedFrame[(size_t)box].ContainerWO = -1;
}

// A second point light in the floor's third slot, which the box takes from the floor as its
// third light: its group is drawn first. When the box casts no shadows, no light draws a volume
// and every light is added after, without shadows, in number order.
TEST_F(StencilFrame, LightsAreGroupedByTheSlotThatGivesThem) {
    struct Case {
        const char* what;
        int shadows;
        std::vector<std::pair<int, int>> passes;
    };
    const Case cases[] = {
        {"the box casts", 1, {{1, 1}, {0, 1}, {-666, 1}}},
        {"the box casts no shadows", 0, {{-666, 0}, {0, 0}, {1, 0}}},
    };
    Render.SetLightPoint(1, vmake(-6.0f, -6.0f, 6.0f), 1, 1, 1, 1, 40);
    Render.NumberOfLights = z->NbLights = 2;
    z->WorldObjects[0]->LightSlots[2] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->AddedObjects[box]->ObjectLights[0].Shadows = c.shadows;
        Pass(true, nullptr, nullptr);
        EXPECT_EQ(z->LightPassLog, c.passes);
    }
    z->AddedObjects[box]->ObjectLights[0].Shadows = 1;
    Render.NumberOfLights = z->NbLights = 1;
}
