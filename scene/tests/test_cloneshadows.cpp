// Clones in the shadowed light passes, read back: clones of the frame scene's box cast stencil
// volumes by their shadow flag, their lights and their distance to the light, and take the lit
// draw of a light only when it is one of their lights, only where the stencil is 0 when asked.
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/tests/framescene.h"
#include "scene/zor.h"

#include <functional>
#include <vector>

namespace {

constexpr int DAY = -666;

struct CloneShadows : StencilFrame {
    void SetUp() override {
        StencilFrame::SetUp();
        if (HasFatalFailure()) return;
        Pass(false, nullptr, nullptr);  // the view, the frame's tables and effects
        Render.SetLightPoint(0, LIGHT, 1, 1, 1, 0.05f, 40);
    }
    // One clone of the box at p, visible, with its world matrix (as the frame pass leaves it).
    InfoClone& Clone(CVector p, int shadow = 1) {
        z->resetClones();
        z->resetClone(0);
        InfoClone& c = z->Clones[0];
        c.WO = (int16_t)box;
        c.Type = 2;
        c.Shadow = (unsigned char)shadow;
        c.Visible = 1;
        c.Tag = -1;
        c.WorldMatrix.Id();
        c.WorldMatrix.Translation(p);
        z->NbClones = 1;
        return c;
    }
    // The stencil marks a volume pass leaves over the floor's depth.
    int Marks(const std::function<bool()>& pass, bool* result) {
        std::vector<unsigned char> stencil;
        Alone([&] {
            Render.SetEffect(nullptr);
            Render.LoadWorldMatrix(z->WorldObjects[0]->MatrixObj);
            Render.SetVertexBuffer(z->WorldBonesVB[0]);
            Render.DrawVertexBuffer();
            *result = pass();
            Render.Flush();
            stencil = gltest_read_stencil(0, 0, W, H);
        });
        int marked = 0;
        for (unsigned char s : stencil) marked += s != 0;
        return marked;
    }
};

}  // namespace

TEST_F(CloneShadows, VolumesByShadowFlagLightsAndRange) {
    const CVector at = vscale(vadd(BOX_LO, BOX_HI), 0.5f);
    // The box's own lights: the day light, then light 0 (the slots an added object keeps).
    CObject3D* o = z->AddedObjects[box];
    o->LightSlots[16] = DAY, o->LightSlots[17] = 0, o->LightSlots[18] = -1;
    struct Case {
        const char* what;
        std::function<bool()> pass;
        bool casts;
    };
    const Case cases[] = {
        {"the day light, nearest by the sort", [&] { return z->ClonesStencilBufferShadowing(DAY, z.get()); }, true},
        {"light 0 is not its nearest", [&] { return z->ClonesStencilBufferShadowing(0, z.get()); }, false},
        {"light 0 second in its slots", [&] {
             z->UseLightSlots = 1;
             const bool r = z->ClonesStencilBufferShadowing(0, z.get());
             z->UseLightSlots = 0;
             return r;
         }, true},
        {"shadow flag 2", [&] {
             Clone(at, 2);
             return z->ClonesStencilBufferShadowing(DAY, z.get());
         }, false},
        {"only its shadow", [&] {
             Clone(at).OnlyShadow = 1;
             return z->ClonesStencilBufferShadowing(DAY, z.get());
         }, true},
        {"the clones are not drawn, their shadows are", [&] {
             z->DrawClones = 0;
             const bool r = z->ClonesStencilBufferShadowing(DAY, z.get());
             z->DrawClones = 1;
             return r;
         }, true},
        {"within the range of light 0", [&] { return z->ClonesStencilBufferShadowingSingleLight(0, 12.0f, z.get()); }, true},
    };
    z->UseLightSlots = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clone(at);
        bool result = false;
        const int marked = Marks(c.pass, &result);
        EXPECT_EQ(result, c.casts);
        EXPECT_EQ(marked > 100, c.casts) << marked;
        EXPECT_EQ(Render.NumberOfLights, 1);
        EXPECT_EQ(z->DrawnClone, -1);
    }
    // Range 12: the clone's position point alone decides, however large its object.
    o->Radius = 50.0f;
    for (float d : {11.9f, 12.0f, 12.5f}) {
        SCOPED_TRACE(d);
        Clone(vadd(LIGHT, vmake(d, 0, 0)));
        EXPECT_EQ(z->ClonesStencilBufferShadowingSingleLight(0, 12.0f, z.get()), d < 12.0f);
    }
    o->Radius = o->CalculateRadius();
    z->resetClones();
}

// The lit pass of the clones inside a shadowed light pass: a clone of the box outside every
// world object has the day light first and light 0 second.
TEST_F(CloneShadows, TheSelfShadowedPassLightsACloneByItsLights) {
    const CVector at = vscale(vadd(BOX_LO, BOX_HI), 0.5f);
    // The whole window marked: the stencil-limited pass draws nothing.
    auto marked = [&] {
        Render.SetParams(9, 19);
        Render.SetTexture(1023);
        Render.Quad(0, 0, W, H, 0, 0, 1, 1, 1, 1, 1);
        Render.Flush();
        Render.SetParams(9, 20);
    };
    struct Case {
        const char* what;
        int light;
        bool stencil, onlyShadow, shows;
        int slot;
    };
    const Case cases[] = {
        {"light 0, its second light", 0, false, false, true, 2},
        {"the day light, its first", DAY, false, false, true, 1},
        // Outside every world object a clone keeps the pass's light as its second.
        {"a light the device does not hold", 7, false, false, false, 2},
        {"only its shadow", 0, false, true, false, 7},
        {"where the stencil is 0 only", 0, true, false, false, 2},
    };
    Render.NumberOfLights = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clone(at).OnlyShadow = c.onlyShadow;
        z->CurrentLightSlot = 7;
        const int shown = Count(Alone([&] {
            if (c.stencil) marked();
            z->ClonesDrawingSelfShadows(c.light, c.stencil, z.get());
        }));
        EXPECT_EQ(shown > 100, c.shows) << shown;
        EXPECT_EQ(z->CurrentLightSlot, c.slot);
        EXPECT_EQ(Render.NumberOfLights, 4);
    }
    Render.NumberOfLights = 1;
    z->resetClones();
}
