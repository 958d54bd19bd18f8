// Boned world objects in the stencil frame, read back: a box skinned to a bone chain and turned
// 30 degrees, beside the frame scene's box. Its day-light shadow marks the analytic shadow of the
// turned box; the palette moves it as its tree says, the same whether the effect skins it (192
// entries) or the processor does (193); the passes by slot and mode; clones of it posed from
// their keys or given pivots.
#include "animation/bones/tree.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/tests/bonechain.h"
#include "scene/tests/framescene.h"
#include "scene/zor.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int DAY = -666;
const CVector BONED_LO{-8.0f, -2.5f, 2.0f}, BONED_HI{-5.0f, -0.5f, 5.0f};
constexpr float TURN = 30.0f;  // degrees about y

struct Boned : StencilFrame {
    int boned = -1;
    int entries = 2;
    void AddObjects() override {
        CObject3D* o = Solid(BONED_LO, BONED_HI, 1);
        // Plain and exterior world objects are kept turned over.
        o->InverseOrientation();
        o->Rot = vmake(0, TURN, 0);
        for (int v = 0; v < o->nVertices; v++) {
            for (int k = 0; k < 4; k++) {
                o->Vertices[v].Weights[k] = k == 0 ? 1.0f : 0.0f;
                o->Vertices[v].Index[k] = 0;
            }
            o->Vertices[v].Index[0] = (unsigned short)(entries - 1);
        }
        boned = AddWorld(*z, o);
        o->Radius = o->CalculateRadius();
        o->BoundingRadius = o->CalculateOptimalRadius();
        CTree* t = BoneChain(entries);
        t->Skinned = 1;
        t->PaletteLock = -1;
        z->WorldTrees[boned] = t;
        z->WorldVisible[boned] = 1;
    }
    CObject3D* B() { return z->WorldObjects[boned]; }
    CTree* T() { return z->WorldTrees[boned]; }
    // The box's local frame: the turn about its centre undone.
    CVector Local(CVector p) {
        const CVector c = B()->Coo;
        CMatrix r;
        r.Id();
        r.RotationDegre(0, -TURN, 0);
        return vadd(vmulDir(vsub(p, c), r), c);
    }
    bool HitsBoned(CVector p, CVector light) { return SegmentHitsBox(Local(p), Local(light), BONED_LO, BONED_HI); }
    // The boned box drawn for one pass, under its world matrix.
    int Draw(int light, int mode, int slot) {
        z->CurrentLightSlot = slot;
        Render.LoadWorldMatrix(B()->MatrixObj);
        return z->WorldObjectTreeDrawing(light, boned, 0, B()->MatrixObj.Translation(), mode, 0, z.get());
    }
    // Mean column of the set pixels.
    static float Column(const std::vector<unsigned char>& v) {
        double sum = 0;
        int n = 0;
        for (size_t i = 0; i < v.size(); i++)
            if (v[i]) {
                sum += (double)(i % W);
                n++;
            }
        return n ? (float)(sum / n) : -1.0f;
    }
};

}  // namespace

TEST_F(Boned, TheBonedBoxCastsTheDayLightsShadowAndIsLitOutsideIt) {
    z->DaylightOn = 1;
    z->LightsOn = 0;
    std::vector<unsigned char> rgba, stencil;
    Pass(true, &rgba, &stencil);
    ASSERT_EQ(z->LightPassLog.size(), 1u);
    EXPECT_EQ(z->LightPassLog[0], std::make_pair(DAY, 1));
    EXPECT_EQ(z->WorldFrame[(size_t)boned].TreeDrawn, 1);
    // The sun stands in as a point light 100 units from each caster against its direction.
    const CVector sunBox = vsub(vscale(vadd(BOX_LO, BOX_HI), 0.5f), vscale(z->DaylightPosition, 100.0f));
    const CVector sunBoned = vsub(B()->Coo, vscale(z->DaylightPosition, 100.0f));
    int in = 0, wrong = 0;
    for (float x = -11.0f; x <= 11.0f; x += 0.1f)
        for (float zz = -11.0f; zz <= 11.0f; zz += 0.1f) {
            auto shadowed = [&](float dx, float dz) {
                const CVector p{x + dx, 0, zz + dz};
                return SegmentHitsBox(p, sunBox, BOX_LO, BOX_HI) || HitsBoned(p, sunBoned);
            };
            const bool s = shadowed(0, 0);
            // Away from the outlines, and not hidden from the eye by either box.
            if (s != shadowed(0.25f, 0) || s != shadowed(-0.25f, 0) || s != shadowed(0, 0.25f) || s != shadowed(0, -0.25f)) continue;
            const CVector p{x, 0, zz};
            const CVector m{0.3f, 0.3f, 0.3f};
            if (SegmentHitsBox(p, EYE, vsub(BOX_LO, m), vadd(BOX_HI, m)) ||
                SegmentHitsBox(Local(p), Local(EYE), vsub(BONED_LO, m), vadd(BONED_HI, m)))
                continue;
            const CVector4 q = Render.Project(p);
            const int px = (int)std::floor(q.x), py = H - 1 - (int)std::floor(q.y);
            if (px < 0 || py < 0 || px >= W || py >= H) continue;
            const bool bonedShadow = HitsBoned(p, sunBoned);
            in += bonedShadow;
            wrong += (stencil[(size_t)py * W + px] != 0) != s;
        }
    EXPECT_GT(in, 200);
    EXPECT_EQ(wrong, 0);
    // Its top face takes the day light: brighter than the ambient layer alone.
    std::vector<unsigned char> ambient;
    z->DaylightOn = 0;
    Pass(true, &ambient, nullptr);
    const CVector4 top = Render.Project(vmake(B()->Coo.x, BONED_LO.y, B()->Coo.z));
    const size_t at = (size_t)(H - 1 - (int)top.y) * W + (size_t)top.x;
    EXPECT_GT(ambient[4 * at], 20);
    EXPECT_GT(rgba[4 * at], ambient[4 * at] + 20);
}

// The palette moves the vertices bound to the chain's last entry with the root's translation; a
// tree past the palette's 192 entries is skinned on the processor and lands on the same pixels.
TEST_F(Boned, TheTreeMovesItsVerticesWhoeverSkinsThem) {
    Pass(false, nullptr, nullptr);
    const std::vector<unsigned char> rest = Alone([&] { Draw(-1, 0, 0); });
    ASSERT_GT(Count(rest), 300);
    std::vector<std::vector<unsigned char>> moved;
    for (int n : {192, 193}) {
        SCOPED_TRACE(n);
        DeleteSceneTree(z->WorldTrees[boned]);
        CTree* t = BoneChain(n);
        t->Skinned = 1;
        t->PaletteLock = -1;
        t->Root->Translation = vmake(2.0f, 0, 0);
        z->WorldTrees[boned] = t;
        for (int v = 0; v < B()->nVertices; v++) B()->Vertices[v].Index[0] = (unsigned short)(n - 1);
        z->CalculateBonesDrawingVertexBuffer(boned);
        moved.push_back(Alone([&] { Draw(-1, 0, 0); }));
        EXPECT_NEAR(Count(moved.back()), Count(rest), Count(rest) / 5);
    }
    // Two units along the box's turned x axis move it to the right on the screen.
    EXPECT_GT(Column(moved[0]), Column(rest) + 10);
    EXPECT_NEAR(Column(moved[0]), Column(moved[1]), 1.0f);
    int differ = 0;
    for (size_t i = 0; i < rest.size(); i++) differ += moved[0][i] != moved[1][i];
    EXPECT_LT(differ, Count(rest) / 20);
}

TEST_F(Boned, ThePassesBySlotAndMode) {
    Pass(false, nullptr, nullptr);
    z->UseLightSlots = 1;
    Render.SetLightPoint(0, LIGHT, 1, 1, 1, 0.05f, 40);
    // The box stands on the exterior floor: its lights are the day light, then light 0.
    int sorted[3];
    z->LightSort(nullptr, B()->MatrixObj.Translation(), 0, &sorted[0], &sorted[1], &sorted[2], z.get());
    ASSERT_EQ(sorted[0], DAY);
    ASSERT_EQ(sorted[1], 0);
    struct Case {
        const char* what;
        std::function<void()> setup;
        int light, mode, slot;
        bool shows;
        int result;
    };
    const Case cases[] = {
        {"the ambient draw", [] {}, -1, 0, 0, true, 0},
        {"slot 2 holds light 0", [] {}, 0, 0, 2, true, 0},
        {"slot 3 holds no light 0", [] {}, 0, 0, 3, false, 0},
        {"one lit draw of light 0", [] {}, 0, -1, 0, true, 0},
        {"no ambient pass", [&] { B()->EffectIds[0] = 666; }, -1, 0, 0, false, 0},
        {"no ambient pass, its lights still", [&] { B()->EffectIds[0] = 666; }, -1, 0, -1, true, 0},
        {"beyond the far distance", [&] { z->ZFar = 2.0f; }, -1, 0, 0, false, 0},
        {"a tree that is not skinned", [&] { T()->Skinned = 0; }, -1, 0, 0, false, 0},
        {"it only casts shadows", [&] { B()->Rare->OnlyShadow = 1; }, -1, 0, -1, false, 0},
        {"its shadow-only byte is set", [&] { z->WorldShadowsToggle[boned] = 1; }, -1, 0, -1, false, 0},
        {"its shadow-only byte, in the ambient draw", [&] { z->WorldShadowsToggle[boned] = 1; }, -1, 0, 0, false, 0},
        {"the volume of its first light", [] {}, DAY, 1, 0, false, 1},
        {"no volume for a light not its first", [] {}, 0, 1, 0, false, 0},
        {"with more lights per object its second casts", [&] { z->MultiLightObjects = 1; }, 0, 1, 0, false, 1},
        {"mode 2 casts for any light", [] {}, 0, 2, 0, false, 1},
    };
    const float zfar = z->ZFar;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        int result = -1;
        std::vector<unsigned char> stencil;
        const bool volume = c.mode >= 1;
        const std::vector<unsigned char> shown = Alone([&] {
            // A volume marks where it holds the floor's depth.
            if (volume) {
                Render.SetEffect(nullptr);
                Render.LoadWorldMatrix(z->WorldObjects[0]->MatrixObj);
                Render.SetVertexBuffer(z->WorldBonesVB[0]);
                Render.DrawVertexBuffer();
            }
            result = Draw(c.light, c.mode, c.slot);
            Render.Flush();
            stencil = gltest_read_stencil(0, 0, W, H);
        });
        if (!volume) {
            EXPECT_EQ(Count(shown) > 300, c.shows) << Count(shown);
        }
        EXPECT_EQ(result, c.result);
        // A volume drawn leaves its marks in the stencil buffer (the box's shadow beside it).
        int marked = 0;
        for (unsigned char s : stencil) marked += s != 0;
        EXPECT_EQ(marked > 100, c.result == 1) << marked;
        EXPECT_EQ(Render.NumberOfLights, 1);
        B()->EffectIds[0] = -1;
        B()->Rare->OnlyShadow = 0;
        z->WorldShadowsToggle[boned] = 0;
        T()->Skinned = 1;
        z->ZFar = zfar;
        z->MultiLightObjects = 0;
    }
}

// Clones of the boned box, drawn by the frame's clone pass at their own place: posed from their
// keys (key 1 moves the root two units), or given their pivots.
TEST_F(Boned, ClonesArePosedFromTheirKeysOrTheirPivots) {
    Pass(false, nullptr, nullptr);
    CNode* root = T()->Root;
    T()->StoreKey(0);
    root->Translation = vmake(2.0f, 0, 0);
    T()->StoreKey(1);
    root->Translation = vmake(0, 0, 0);
    T()->ReadKey(0);
    T()->Centers();
    // The clone stands where the box stands, turned like it.
    auto clone = [&](int key, int pivotMode) {
        z->resetClones();
        z->resetClone(0);
        InfoClone& c = z->Clones[0];
        c.WO = (int16_t)boned;
        c.Type = 0;
        c.Position = B()->Coo;
        c.Rotation = B()->Rot;
        c.Key1 = c.Key2 = (int16_t)key;
        c.TagDirty = 1;
        c.PivotMode = (unsigned char)pivotMode;
        if (pivotMode) {
            c.Pivots = new CMatrix[(size_t)entries];
            for (int k = 0; k < entries; k++) {
                c.Pivots[k].Id();
                c.Pivots[k].Translation(0, -3.0f, 0);  // three units up
            }
        }
        z->NbClones = 1;
        z->CurrentLightSlot = 0;
        return Alone([&] { z->ClonesDrawing(z.get()); });
    };
    const std::vector<unsigned char> rest = clone(0, 0), key1 = clone(1, 0), pivots = clone(0, 2);
    ASSERT_GT(Count(rest), 300);
    EXPECT_GT(Column(key1), Column(rest) + 10);
    EXPECT_NEAR(Count(key1), Count(rest), Count(rest) / 5);
    // Three units up show higher on the screen (smaller rows).
    double restRow = 0, pivotRow = 0;
    for (size_t i = 0; i < rest.size(); i++) {
        restRow += rest[i] ? (double)(i / W) : 0;
        pivotRow += pivots[i] ? (double)(i / W) : 0;
    }
    ASSERT_GT(Count(pivots), 300);
    // Rows count from the bottom of the window.
    EXPECT_GT(pivotRow / Count(pivots), restRow / Count(rest) + 10);
    // A clone that only casts shadows draws nothing, a hook's stand-in past the objects neither.
    z->Clones[0].OnlyShadow = 1;
    EXPECT_EQ(Count(Alone([&] { z->ClonesDrawing(z.get()); })), 0);
    z->resetClones();
}

// The stencil volumes of a dynamic light's pass take a boned caster within 4 units of its radius
// (or 6) of the light, whatever the light's range: a light up and aside of the turned box, just
// within that distance, marks its shadow on the floor; just beyond it marks none.
TEST_F(Boned, ADynamicLightsVolumesTakeTheBonedBoxWithinFourOfItsRadius) {
    z->DaylightOn = z->LightsOn = 0;
    Pass(false, nullptr, nullptr);
    const CVector p = B()->Coo;
    const float radius = B()->Radius;
    ASSERT_GT(radius + 4.0f, 6.2f);  // the radius, not the fixed 6, decides
    struct Case {
        float beyond;  // the light's distance less the radius
        float range;
        bool marks;
    };
    const Case cases[] = {{3.8f, 1.0f, true}, {4.2f, 1.0f, false}, {4.2f, 30.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.beyond) + " " + std::to_string(c.range));
        const float d = radius + c.beyond;
        const CVector light = vadd(p, vmake(d * 0.7071068f, -d * 0.7071068f, 0));
        std::vector<unsigned char> stencil;
        Pass(false, nullptr, &stencil, true, true, [&] {
            Render.SetLightPoint(1, light, 1, 1, 1, 0.05f, c.range);
            Render.NumberOfLights = 2;
            z->DrawDynamicLight(1, 1);
            Render.NumberOfLights = 1;
        });
        const CVector m{0.3f, 0.3f, 0.3f};
        // In the boned box's shadow alone, seen from the eye past both boxes.
        const auto [in, marked] = FloorMarks(stencil, [&](CVector q) {
            return HitsBoned(q, light) && !SegmentHitsBox(q, light, vsub(BOX_LO, m), vadd(BOX_HI, m)) &&
                   !SegmentHitsBox(q, EYE, vsub(BOX_LO, m), vadd(BOX_HI, m)) &&
                   !SegmentHitsBox(Local(q), Local(EYE), vsub(BONED_LO, m), vadd(BONED_HI, m));
        });
        EXPECT_GT(in, 100);
        if (c.marks) {
            EXPECT_GE(marked, in - in / 20) << in;
        } else {
            EXPECT_EQ(marked, 0) << in;
        }
        EXPECT_EQ(Render.NumberOfLights, 1);
    }
}
