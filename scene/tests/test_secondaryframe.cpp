// A secondary scene inside the stencil frame, read back: its added box and a clone of it stand
// where the record's base transform places them in the frame scene, cast the day light's shadow
// there and, drawn late, take the light outside it; the objects' own matrices are theirs again
// after the frame.
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/secondary.h"
#include "scene/tests/bonechain.h"
#include "scene/tests/framescene.h"
#include "scene/zor.h"
// The script reader names a member TEST, which is gtest's macro here.
#pragma push_macro("TEST")
#undef TEST
#include "script/fonction.h"
#pragma pop_macro("TEST")

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int DAY = -666;
// The secondary box in its own scene, and the record's translation that brings it before the
// frame scene's box.
const CVector LOCAL_LO{-1.0f, -2.0f, 7.0f}, LOCAL_HI{1.0f, 0.0f, 9.0f};
const CVector BASE{6.0f, 0.0f, -14.0f};
const CVector CLONE_AT{-9.0f, -1.0f, 6.0f};  // in the secondary scene: placed at (-3, -1, -8)

struct SecondaryFrame : StencilFrame {
    std::unique_ptr<ZOR> S{new ZOR};
    SecondaryScene record;
    int added = -1;
    void SetUp() override {
        StencilFrame::SetUp();
        if (HasFatalFailure()) return;
        S->RenderDevice = &Render;
        S->IsSecondaryScene = 1;
        MOVZORSHADERS(S.get(), z.get());
        CObject3D* o = new CObject3D;
        o->Cube(LOCAL_HI.x - LOCAL_LO.x, LOCAL_HI.y - LOCAL_LO.y, LOCAL_HI.z - LOCAL_LO.z);
        o->Coo = vscale(vadd(LOCAL_LO, LOCAL_HI), 0.5f);
        o->Status2 = 2;  // day-lit
        o->LightSlots[16] = DAY;  // its own light list, as the partition gives it outdoors
        added = AddAdded(*S, o);
        S->AddedVisible[added] = 1;
        o->Radius = o->CalculateRadius();
        o->BoundingRadius = o->CalculateOptimalRadius();
        S->CreateVertexBufferAdded(added);
        S->InitEdgesVertexBuffers(z.get());
        ASSERT_NE(S->AddedEdgesVB[added], nullptr);
        record.Scene = S.get();
        record.BaseTranslation = BASE;
        z->registerSecondaryScene(&record);
    }
    void TearDown() override {
        z->deleteSecondaryScene(&record);
        S->Clean();
        S->RenderDevice = nullptr;
        StencilFrame::TearDown();
    }
    CVector Placed(CVector local) { return vadd(local, BASE); }
};

}  // namespace

TEST_F(SecondaryFrame, ItsObjectsStandWhereTheBaseTransformPlacesThem) {
    z->DaylightOn = 1;
    z->LightsOn = 0;
    std::vector<unsigned char> without, with, stencil, ambient;
    z->deleteSecondaryScene(&record);
    Pass(true, &without, nullptr);
    z->registerSecondaryScene(&record);
    S->resetClones();
    S->resetClone(0);
    InfoClone& c = S->Clones[0];
    c.WO = (int16_t)added;
    c.Type = 2;
    c.Position = CLONE_AT;
    c.Shadow = 1;
    c.TagDirty = 1;
    S->NbClones = 1;
    record.DrawAfter = 1;
    Pass(true, &with, &stencil);
    EXPECT_EQ(z->LightPassLog, (std::vector<std::pair<int, int>>{{DAY, 1}}));
    // The objects' own matrices are back.
    EXPECT_FLOAT_EQ(S->AddedObjects[added]->MatrixObj.Translation().z, 8.0f);
    // Each shows around its placed centre (its unlit sides darker than the floor), not where its
    // own scene has it.
    auto changed = [&](CVector p) {
        const CVector4 q = Render.Project(p);
        int n = 0;
        for (int dy = -8; dy <= 8; dy++)
            for (int dx = -8; dx <= 8; dx++) {
                const size_t i = (size_t)(H - 1 - (int)q.y + dy) * W + (size_t)((int)q.x + dx);
                n += std::abs((int)with[4 * i] - (int)without[4 * i]) > 8;
            }
        return n;
    };
    const CVector centre = vscale(vadd(LOCAL_LO, LOCAL_HI), 0.5f);
    EXPECT_GT(changed(Placed(centre)), 30);
    EXPECT_GT(changed(Placed(CLONE_AT)), 30);
    EXPECT_EQ(changed(centre), 0);
    // The day light's marks: the three boxes' shadows, the sun lent 100 units from each.
    struct Caster {
        CVector lo, hi;
    };
    const CVector half = vscale(vsub(LOCAL_HI, LOCAL_LO), 0.5f);
    const Caster casters[3] = {{BOX_LO, BOX_HI},
                               {Placed(LOCAL_LO), Placed(LOCAL_HI)},
                               {vsub(Placed(CLONE_AT), half), vadd(Placed(CLONE_AT), half)}};
    auto shadowed = [&](CVector p) {
        for (const Caster& k : casters) {
            const CVector sun = vsub(vscale(vadd(k.lo, k.hi), 0.5f), vscale(z->DaylightPosition, 100.0f));
            if (SegmentHitsBox(p, sun, k.lo, k.hi)) return true;
        }
        return false;
    };
    int secondary = 0, wrong = 0;
    for (float x = -11.0f; x <= 11.0f; x += 0.1f)
        for (float zz = -11.0f; zz <= 11.0f; zz += 0.1f) {
            const CVector p{x, 0, zz};
            const bool s = shadowed(p);
            const float m = 0.25f;
            if (s != shadowed({x + m, 0, zz}) || s != shadowed({x - m, 0, zz}) || s != shadowed({x, 0, zz + m}) ||
                s != shadowed({x, 0, zz - m}))
                continue;
            bool hidden = false;
            for (const Caster& k : casters)
                hidden = hidden || SegmentHitsBox(p, EYE, vsub(k.lo, vmake(0.3f, 0.3f, 0.3f)), vadd(k.hi, vmake(0.3f, 0.3f, 0.3f)));
            if (hidden) continue;
            const CVector4 q = Render.Project(p);
            const int px = (int)std::floor(q.x), py = H - 1 - (int)std::floor(q.y);
            if (px < 0 || py < 0 || px >= W || py >= H) continue;
            secondary += s && !SegmentHitsBox(p, vsub(vscale(vadd(BOX_LO, BOX_HI), 0.5f), vscale(z->DaylightPosition, 100.0f)), BOX_LO, BOX_HI);
            wrong += (stencil[(size_t)py * W + px] != 0) != s;
        }
    EXPECT_GT(secondary, 100);
    EXPECT_EQ(wrong, 0);
    // Drawn after the frame scene's added objects, it takes the day light: its top is brighter
    // than in the ambient layer alone.
    z->DaylightOn = 0;
    Pass(true, &ambient, nullptr);
    const CVector4 top = Render.Project(Placed(vmake(centre.x, LOCAL_LO.y, centre.z)));
    const size_t at = (size_t)(H - 1 - (int)top.y) * W + (size_t)top.x;
    EXPECT_GT(ambient[4 * at], 20);
    EXPECT_GT(with[4 * at], ambient[4 * at] + 20);
    S->resetClones();
}

// The fixed lights of a secondary scene: each adds one pass after the frame, all with the
// device light just past those in use, whose count is the same after the frame.
TEST_F(SecondaryFrame, ItsFixedLightsAddOnePassEach) {
    for (int i = 0; i < 3; i++) {
        S->LightRecords[i] = Render.Lights[0];
        S->LightRecords[i].Position = vmake(-8.0f + 8.0f * i, -6.0f, 4.0f);
        S->LightRecords[i].Attenuation = 0.1f;
        S->LightRecords[i].Range = 20.0f;
    }
    S->NbLights = 3;
    struct Case {
        unsigned char fixed;
        int passes;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 3}}) {
        SCOPED_TRACE((int)c.fixed);
        record.FixedLights = c.fixed;
        DRAWDYNAMICLIGHTS_NB = 0;
        Pass(false, nullptr, nullptr);
        EXPECT_EQ(DRAWDYNAMICLIGHTS_NB, c.passes);
        EXPECT_EQ(Render.NumberOfLights, 1);
        if (c.fixed) {
            EXPECT_FLOAT_EQ(Render.Lights[1].Position.x, 8.0f);  // the last one lent
        }
    }
}

namespace {

struct Seen {
    int light, actual;
    CVector at;
};
std::vector<Seen> seen;
ZOR* drawing = nullptr;
int RecordLight(Variable*) {
    const int n = drawing->PreShaderLightIndex;
    seen.push_back({n, globalActualLight, Render.Lights[n].Position});
    return 0;
}

}  // namespace

// The light carried by the secondary scene's box: gathered by the dynamic lighting driver where
// the record places the box, while the record's lights are on, when the box is shown or its
// lights are forced; its hooks see the pass of a secondary light. A pass gives the secondary scene
// the scene's own shadow mode.
TEST_F(SecondaryFrame, ItsCarriedLightsAreDrawnAsSecondaryLights) {
    Fonction before, after;
    for (Fonction* f : {&before, &after}) {
        f->builtinKind = 1;
        f->intEntry = RecordLight;
    }
    drawing = z.get();
    z->PreShaderDynamic = &before;
    z->AfterShaderDynamic = &after;
    CObject3D* o = S->AddedObjects[added];
    CObjectLight& l = o->ObjectLights[0];
    l.Position = vmake(0, -2.0f, 0);  // above the box, in its space
    l.Color = CRGBA{1, 1, 1, 1};
    l.Attenuation = 0.05f;
    l.Range = 30.0f;
    const CVector placed = Placed(vadd(o->Coo, l.Position));
    struct Case {
        const char* what;
        unsigned char lights, forced, shown;
        bool drawn;
    };
    const Case cases[] = {
        {"the record's lights on", 1, 0, 1, true},
        {"the record's lights off", 0, 0, 1, false},
        {"the box hidden", 1, 0, 0, false},
        {"the box hidden, its lights forced", 1, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record.Lights = c.lights;
        record.DynamicLights = c.forced;
        S->Frames();
        S->AddedShown[(size_t)added] = c.shown;
        seen.clear();
        globalActualLight = 7;
        S->DynamicShadowMode = 2;
        Pass(false, nullptr, nullptr, true, true, [&] { z->DrawDynamicLighting(false); });
        EXPECT_EQ(Render.NumberOfLights, 1);
        if (!c.drawn) {
            EXPECT_TRUE(seen.empty());
            EXPECT_EQ(S->DynamicShadowMode, 2);
            continue;
        }
        EXPECT_EQ(S->DynamicShadowMode, z->DynamicShadowMode);
        ASSERT_EQ(seen.size(), 2u);
        for (const Seen& k : seen) {
            EXPECT_EQ(k.light, 1);
            EXPECT_EQ(k.actual, 3);
            EXPECT_LT(vdist2(k.at, placed), 1e-6f);
        }
    }
    S->AddedShown[(size_t)added] = 1;
    S->DynamicShadowMode = 0;
    z->PreShaderDynamic = z->AfterShaderDynamic = nullptr;
}

namespace {

// A box of the secondary scene skinned to a one-bone chain, after a static object of its own that
// the frame does not place; its index.
int AddBonedBox(ZOR& S, CVector lo, CVector hi) {
    using namespace levels;
    AddWorld(S, Solid(vmake(20, -2, 20), vmake(21, -1, 21), 1));
    CObject3D* o = Solid(lo, hi, 1);
    o->InverseOrientation();
    for (int v = 0; v < o->nVertices; v++)
        for (int k = 0; k < 4; k++) {
            o->Vertices[v].Weights[k] = k == 0 ? 1.0f : 0.0f;
            o->Vertices[v].Index[k] = 0;
        }
    const int b = AddWorld(S, o);
    o->Radius = o->CalculateRadius();
    o->BoundingRadius = o->CalculateOptimalRadius();
    CTree* t = BoneChain(1);
    t->Skinned = 1;
    t->PaletteLock = -1;
    S.WorldTrees[b] = t;
    S.WorldVisible[b] = 1;
    S.CalculateBonesDrawingVertexBuffer(b);
    return b;
}

// Placed at (-6..-4, -2..0, 6..8), on the frame scene's floor, and a light beside it.
const CVector BONED_LO{-12.0f, -2.0f, 20.0f}, BONED_HI{-10.0f, 0.0f, 22.0f};
const CVector BONED_LIGHT{-2.0f, -3.5f, 7.0f};

}  // namespace

// A boned box of the secondary scene, the record placing it on the frame scene's floor (which
// holds it: the containers of a secondary scene's objects are this scene's world objects, whatever
// the secondary scene's own objects of those numbers): a script's shadow stage for a light near it
// draws its stencil volume, the box's shadow marked on the floor, and says so.
TEST_F(SecondaryFrame, ItsBonedObjectsCastTheScriptsShadows) {
    const int b = AddBonedBox(*S, BONED_LO, BONED_HI);
    ASSERT_NE(S->WorldEdgesVB[b], nullptr);
    const CVector placedLo = Placed(BONED_LO), placedHi = Placed(BONED_HI);
    std::vector<unsigned char> stencil;
    int result = -1;
    Pass(false, nullptr, &stencil, true, true, [&] {
        Render.SetLightPoint(1, BONED_LIGHT, 1, 1, 1, 0.05f, 1.0f);
        Render.NumberOfLights = 2;
        result = z->DrawDynamicLightShadowing(1, true, 1);
        Render.NumberOfLights = 1;
        Render.SetParams(9, 20);
    });
    EXPECT_EQ(record.WorldContainer[(size_t)b], 0);  // the frame scene's floor
    EXPECT_EQ(result, 1);
    const CVector m{0.3f, 0.3f, 0.3f};
    // In the shadow, off its outline, not hidden from the eye by the box.
    const auto [in, marked] = FloorMarks(stencil, [&](CVector q) {
        return SegmentHitsBox(q, BONED_LIGHT, vadd(placedLo, m), vsub(placedHi, m)) &&
               !SegmentHitsBox(q, EYE, vsub(placedLo, m), vadd(placedHi, m));
    });
    EXPECT_GT(in, 100);
    EXPECT_GE(marked, in - in / 20) << in;
}

// The same box lit by the quick pass of a mirror view (here through no reflection) that asks for
// clones and boned objects: the box takes the light, nothing else does.
TEST_F(SecondaryFrame, ItsBonedObjectsTakeTheQuickPasses) {
    AddBonedBox(*S, BONED_LO, BONED_HI);
    z->Frames();
    z->AddedShown[(size_t)box] = 0;
    CMatrix id;
    id.Id();
    std::vector<unsigned char> dark, lit;
    for (bool quick : {false, true})
        Pass(false, quick ? &lit : &dark, nullptr, true, true, [&] {
            if (!quick) return;
            for (int i = 0; i < z->NbWorldObjects; i++) z->WorldFrame[(size_t)i].DrawMark = 0;
            Render.SetLightPoint(1, BONED_LIGHT, 1, 1, 1, 0.05f, 20.0f);
            Render.NumberOfLights = 2;
            z->DrawQuickDynamicLight(1, id, 0, 1);
            Render.NumberOfLights = 1;
        });
    const CVector4 c = Render.Project(vscale(vadd(Placed(BONED_LO), Placed(BONED_HI)), 0.5f));
    int brighter = 0, far = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const size_t i = (size_t)y * W + x;
            if (lit[4 * i] <= dark[4 * i] + 10) continue;
            brighter++;
            far += std::abs(x - c.x) > 40 || std::abs((H - 1 - y) - c.y) > 40;
        }
    EXPECT_GT(brighter, 50);
    EXPECT_EQ(far, 0);
    z->AddedShown[(size_t)box] = 1;
}
