// The scene's draw entry and its frame with stencil shadows, up to the light passes: the flat and
// ambient layers of the world objects, the planar reflections (mirrorplanes.cpp), the added
// objects, clones, boned objects and the secondary scenes' objects; then the light passes
// (stencillights.cpp) and the closing.
#include "scene/stencilframe.h"
#include "scene/stencilpass.h"
#include "scene/zor.h"

#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/effectparams.h"
#include "scene/groupcallbacks.h"
#include "scene/secondary.h"
#include "scene/vertexbuffers.h"
#include "scene/worldboxes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace stencilframe;

// Builds one picture of a scene in layers: ambient light first, then each light added on top. Draw
// is the entry; it saves device and scene settings, picks the frame function by shadowMethod, runs
// the secondary scenes' fixed lights and puts the settings back. DrawSTENCIL goes through
// DrawFrame, which draws the ambient layer through Pass and then hands over to the light passes.
// The layers agree through shared marks: SlotDone tells which light slots are already in the
// picture, and CurrentLightSlot tells the added-object draws which layer they are in. The Prepare
// functions and SetFrameView must have run before.
int globalActualLight = 0;

// ---------------------------------------------------------------------------------------------
// Per-object draws of the frame.

namespace stencilframe {

// In a mirrored view without the water effect, the stencil limit is set again after the surface is
// chosen. DrawFrame therefore calls this again after steps that may have changed either, such as
// the water parameters and the clones of a mirrored view.
void Pass::Surface() const {
    d->DrawingSurface();
    if (inverse && !d->WaterEffect) {
        StencilColourPass(api);
        WhereStencilIsOne(api);
    }
}

// The common path of the effect draws here. With no effect in the slot or no buffer for object i
// it draws nothing, so a missing effect silently drops that layer instead of failing. The callback
// runs before this returns, so data may point at a caller's local variable.
void Pass::Effect(int i, CVertexBuffer* e, CContextEffectParameters* ctx, void (*more)(CVertexBuffer*, void*), void* data) {
    CVertexBuffer* vb = d->WorldBonesVB[i];
    if (!e || !vb) return;
    CObject3D* o = W(i);
    api->LoadWorldMatrix(o->MatrixObj);
    // The object's own matrix: the effects take the device's reflection through "REFLEC".
    e->setMatrix("WORLD", o->MatrixObj);
    e->setMatrixViewProj("VIEWPROJ");
    // While a clone is drawn (DrawnClone of 0 or more) its own parameters replace those of the
    // object whose buffer it borrows. Object and clone share one mesh, and this is where they
    // differ.
    e->setVector4("VSParams", d->DrawnClone >= 0 ? d->DrawnCloneVSParams : o->Rare->ParamVS);
    e->setVector4("PSParams", d->DrawnClone >= 0 ? d->DrawnClonePSParams : o->Rare->ParamPS);
    if (more) more(e, data);
    api->SetEffectContext(ctx);
    api->SetEffect(e);
    api->SetVertexBuffer(vb);
    api->DrawVertexBuffer();
    // Effect and context are both cleared, so that a later draw does not inherit this object's
    // shader or its light context.
    api->SetEffect(nullptr);
    api->SetEffectContext(nullptr);
}

// Sets neither the winding nor the groups to draw: the caller must have chosen both, as the loops
// of DrawFrame do just before each call.
void Pass::Plain(int i) {
    CVertexBuffer* vb = d->WorldBonesVB[i];
    if (!vb) return;
    api->LoadWorldMatrix(W(i)->MatrixObj);
    api->SetEffect(nullptr);
    api->SetVertexBuffer(vb);
    api->DrawVertexBuffer();
}

// The colour is copied into a local variable because the callback takes a pointer to non-const
// data; the copy lives until Effect has returned.
void Pass::Ambient(int i, const CRGBA& ambient) {
    CRGBA a = ambient;
    Effect(i, EffectOf(W(i), OWN_AMBIENT, d->EffectSlots[effect_AMBIENT]), &d->ContextAmbient,
           [](CVertexBuffer* e, void* p) { e->setRGB("Ambient", *static_cast<CRGBA*>(p)); }, &a);
}

// Only the value 4 selects the four-map effects; every other value selects the one-map ones. With
// maps = 1 and nKeys = 0, for example, the slot is effect_AMBIENT_ONE. The colour is the second
// ambient one, which DrawFrame uses for interior objects.
void Pass::MapShadowed(int i, int maps) {
    CObject3D* o = W(i);
    const bool morph = o->nKeys > 0;
    const int slot = maps == 4 ? (morph ? effect_AMBIENT_MORPH_FOURTY : effect_AMBIENT_FOURTY)
                               : (morph ? effect_AMBIENT_MORPH_ONE : effect_AMBIENT_ONE);
    Effect(i, d->EffectSlots[slot], nullptr,
           [](CVertexBuffer* e, void* p) {
               Pass* P = static_cast<Pass*>(p);
               e->setMatrix("REFLEC", P->api->Reflection);
               e->setRGB("Ambient", P->d->AmbientSecond);
           },
           this);
}

// DaylightPosition points the way the light travels, and the effect wants the direction towards
// the light, hence the factor of -1. Draw negates it in the same way for the effects it sets up
// once per frame.
void Pass::DayLight(int i, CContextEffectParameters* ctx, CVertexBuffer* e) {
    Effect(i, e, ctx,
           [](CVertexBuffer* e, void* p) {
               ZOR* s = static_cast<ZOR*>(p);
               e->setVector("LightDir", vscale(s->DaylightPosition, -1.0f));
               e->setRGB("Color", Colour(s->DaylightColor));
           },
           d);
}

// A light without a device light is skipped quietly. AddLight has set its mark by then, so such a
// slot still counts as done.
void Pass::PointLight(int i, CContextEffectParameters* ctx, int light) {
    const CLightAPI* L = d->DeviceLight(light);
    if (!L) return;
    Effect(i, EffectOf(W(i), OWN_LIGHT, d->EffectSlots[effect_BUMPWO]), ctx,
           [](CVertexBuffer* e, void* p) { LightParameters(e, *static_cast<const CLightAPI*>(p)); },
           const_cast<CLightAPI*>(L));
}

// A reflecting exterior object drawn as water under the day light: its reflection texture added.
void Pass::WaterLight(int i) {
    if (!WaterDrawn()) return;
    api->SetTexture(d->WaterReflectionTexture);
    api->SetParams(6, 104);
    Effect(i, d->EffectSlots[effect_WATER], nullptr,
           [](CVertexBuffer* e, void* p) { e->setRGB("Color", Colour(static_cast<ZOR*>(p)->DaylightColor)); }, d);
    // State 6 is set to 1, not to the value it had on entry; a caller that needs another value has
    // to set it again after this draw.
    api->SetParams(6, 1);
}

// The slot counts from 0 here, unlike CurrentLightSlot in AddedLit, which counts from 1. Any slot
// other than 0 and 1 gets the third context.
CContextEffectParameters* Pass::LightContext(int slot) {
    return slot == 0 ? &d->ContextLight1 : slot == 1 ? &d->ContextLight2 : &d->ContextLight3;
}

// Adds one light to a world object in each slot that holds it and is not done yet. Exterior
// objects keep slot 0 for the day light, so lamps are looked for in slots 1 and 2 only; other
// kinds take lamps in all three slots and never the day light. With slots {DAY, 4, 7} and light 7,
// k = 2 draws with ContextLight3. Without mark the slot stays open, and a second call would add
// the light again.
void Pass::AddLight(int i, int light, bool mark) {
    CObject3D* o = W(i);
    ObjectFrame& f = WF(i);
    if (WorldKind(o) == KIND_EXTERIOR) {
        if (Water(i)) return;  // drawn by the water effects
        if (light == DAY) {
            if (o->LightSlots[0] != DAY || f.SlotDone[0]) return;
            if (mark) f.SlotDone[0] = 1;
            DayLight(i, &d->ContextLight1, EffectOf(o, OWN_DAYLIGHT, d->EffectSlots[effect_BUMPWO_D]));
            return;
        }
        for (int k = 1; k < 3; k++)
            if (o->LightSlots[k] == light && !f.SlotDone[k]) {
                if (mark) f.SlotDone[k] = 1;
                PointLight(i, LightContext(k), light);
            }
        return;
    }
    if (light == DAY) return;
    for (int k = 0; k < 3; k++)
        if (o->LightSlots[k] == light && !f.SlotDone[k]) {
            if (mark) f.SlotDone[k] = 1;
            PointLight(i, LightContext(k), light);
        }
}

// Fills the three light slots of an added object, which must exist. With UseLightSlots, an object
// inside a world object takes that object's slots, so both are lit by the same lamps; otherwise
// its own list counts. The day light then replaces slot 0: {4, 7, -1} becomes {DAY, 7, -1} and
// lamp 4 is dropped. DrawFrame sets TreeDrawn in step 16, before the light passes read it here.
void Pass::AddedLights(int n, int out[3]) const {
    CObject3D* o = z->AddedObjects[n];
    const ObjectFrame& f = AF(n);
    if (d->UseLightSlots) {
        const bool held = f.ContainerWO >= 0 && f.ContainerWO < d->NbWorldObjects && W(f.ContainerWO);
        const int* l = held ? W(f.ContainerWO)->LightSlots.data() : f.Lights;
        for (int k = 0; k < 3; k++) out[k] = l[k];
        if (DayLitByFlags(o) && f.TreeDrawn) out[0] = DAY;
        return;
    }
    z->LightSort(o, o->MatrixObj.Translation(), f.ContainerWO, &out[0], &out[1], &out[2], d);
}

// The object must be visible by both marks. If its container fails the view test, the object still
// takes part when the container's kind is below KIND_EXTERIOR. The order of the last two tests
// matters, as the container is looked up only after the first one has failed.
bool Pass::AddedTakesPart(int n) const {
    const CObject3D* o = z->AddedObjects[n];
    const ObjectFrame& f = AF(n);
    if (!o || !z->AddedVisible[n] || !f.FrameVisible) return false;
    return WorldInViewOrNone(f.ContainerWO) || WorldKind(W(f.ContainerWO)) < KIND_EXTERIOR;
}

// Added object n belongs to sweep r: (1 with morph keys) + (2 environment-mapped).
bool Pass::AddedSweep(int n, int r) const {
    const CObject3D* o = z->AddedObjects[n];
    // ADDED_AFTER_LIGHTS makes this false for every r, so sweeps 0 to 3 all pass over such an
    // object. A morphing, environment-mapped object gives 1 + 2 = 3 and comes in the last sweep.
    // Within a sweep the order of AddedSortList is kept.
    return !(o->Status & ADDED_AFTER_LIGHTS) && (z->AddedIsMorph(n) ? 1 : 0) + (o->Env ? 2 : 0) == r;
}

// Draws the shadow volume of one added object for one light. The result tells whether the light
// concerns the object and a volume could be made; it is also true when the occlusion test then
// left the volume undrawn.
bool Pass::AddedVolume(int n, int light, int slot) {
    CObject3D* o = z->AddedObjects[n];
    CVertexBuffer* vb = z->AddedEdgesVB[n];
    if (!o || !z->AddedVisible[n] || !CastsShadows(o) || NoStencilShadow(o) || (o->Status2 & FLAG_NO_SHADOW_VOLUME) ||
        !AF(n).FrameInView)
        return false;
    const int c = AF(n).ContainerWO;
    if (!WorldInViewOrNone(c)) return false;
    z->SetMorph(n);
    const CVector position = o->MatrixObj.Translation();
    int l[3];
    AddedLights(n, l);
    // With UseLightSlots the light must sit in exactly the slot being drawn. Otherwise slot is
    // ignored and only the first light that LightSort gave can cast the shadow.
    if (d->UseLightSlots ? l[slot] != light : l[0] != light) return false;
    if (!vb) return false;
    const int count = api->NumberOfLights;
    float length = o->Radius + d->ShadowVolumeLength;
    CVector from;
    int use = light;
    if (light == DAY) {
        if (!DayLitByFlags(o)) return false;
        // The day light lent to the device light just past those in use; none is free with every
        // light in use, and the volume is then left out.
        if (count < 0 || count >= NUMBER_OF_LIGHTS) return false;
        // The volume needs a point to spread from, so the day light becomes a point 100 times
        // DaylightPosition back from the object. For an object at the origin and a direction of
        // (0, -1, 0) that is (0, 100, 0). It depends on the object, so the lent light is set anew
        // for each one.
        from = vsub(position, vscale(d->DaylightPosition, 100.0f));
        api->SetLightPoint(count, from, d->DaylightColor[0], d->DaylightColor[1], d->DaylightColor[2], 0, 100);
        use = count;
        // The volume drops as far as it would under a sun overhead: a low sun's volume of 1.4
        // radii and the volume length ended above the ground, cutting the shadow's far end.
        const float down = std::fabs(d->DaylightPosition.y);
        // Dividing by the downward part stretches the volume as the sun sinks. With a radius of 2,
        // a volume length of 10 and a y of -0.5 this gives (2.8 + 10) / 0.5 = 25.6. The floor of
        // 0.1 keeps a level sun from dividing by zero and limits the stretch to ten times.
        length = (1.4f * o->Radius + d->ShadowVolumeLength) / std::fmax(down, 0.1f);
    } else {
        const CLightAPI* L = d->DeviceLight(light);
        if (!L) return false;
        from = L->Position;
    }
    api->LoadWorldMatrix(o->MatrixObj);
    vb->StencilLight = use;
    bool drawn = true;
    // Only objects with one of the two low bits of Status2 go through the occlusion test; for the
    // others drawn stays true.
    if (o->Status2 & 3) {
        CMatrix view = api->View;
        CVector p = position;
        drawn = d->OcclusionShadows(p, view);
    }
    if (drawn) {
        if (d->ConeCapTest && !AllLightsAtOnce(o)) {
            // Conic tests the cone from the light past the object against the eye. When it holds,
            // the whole index buffer is drawn; otherwise only its first 3 * SideTriangles indices,
            // which leaves the caps out. This relies on the side triangles coming first in the
            // buffer.
            CVector apex = from, eye = d->SceneCamera;
            CVector axis = vsub(vadd(position, o->BoxCenter), from);
            vb->nIndicesActif = Conic(apex, axis, eye, o->BoundingRadius) ? vb->nIndices : 3 * vb->SideTriangles;
        }
        if (z->HasKeys(n) > 0) z->DrawObjMorphShadowVolume(vb, o, position, from, length);
        else z->DrawObjShadowVolume(vb, o, position, from, length);
        // The full index count goes back at once, as the buffer is kept between draws and the next
        // light may need the caps.
        vb->nIndicesActif = vb->nIndices;
    }
    // Takes the lent day light out of use again. No return lies between lending it and this line;
    // one added there would leave an extra light for every later pass.
    api->NumberOfLights = count;
    return true;
}

// Adds one light to the added objects, in two ways. With stencil it draws only where the stencil
// is zero and marks the slot done; without, it draws the lights still unmarked and marks nothing.
// Both read the SlotDone marks, so the stencil passes have to come first.
void Pass::AddedLit(int light, bool stencil) {
    if (!d->AddedObjectsOn) return;
    for (int r = 0; r < 4; r++)
        for (const sort_value& s : z->AddedSortList) {
            const int n = s.index;
            CObject3D* o = z->AddedObjects[n];
            if (!o || !z->AddedVisible[n] || !AF(n).FrameVisible || !AddedSweep(n, r)) continue;
            if (z->HasKeys(n) > 0) z->SetMorph(n);
            AllGroups(api);
            int l[3];
            AddedLights(n, l);
            ObjectFrame& f = AF(n);
            int slot = 0;
            if (stencil) {
                // Counting down leaves the lowest open slot as the final value, while the loop of
                // the other branch counts up and ends on the highest. For lights {5, 5, -1} and
                // light 5, the stencil branch picks slot 1 and the other one slot 2. Slots are
                // numbered from 1, so that 0 can mean none.
                for (int k = 2; k >= 0; k--)
                    if (l[k] == light && !f.SlotDone[k]) slot = k + 1;
                if (slot) f.SlotDone[slot - 1] = 1;
            } else {
                for (int k = 0; k < (o->Env ? 2 : 3); k++)
                    if (l[k] == light && !f.SlotDone[k]) slot = k + 1;
            }
            if (!slot) continue;
            if (stencil) WhereStencilIsZero(api);
            d->CurrentLightSlot = slot;
            CMatrix id;
            id.Id();
            const CMatrix world = o->MatrixObj;
            if (light == DAY) {
                // The day light is drawn from slot 1 only. Outside the stencil passes the object
                // must also be marked as day-lit, unless ExteriorOnAll lights everything.
                if (slot == 1 && (stencil || DayLitByFlags(o) || d->ExteriorOnAll)) {
                    if (!stencil && inverse) api->SetParams(11, 0);
                    z->AddedPassMode = stencil ? 1 : 2;
                    // The day light takes the device light just past those in use, when one is free.
                    const int lent = api->NumberOfLights < NUMBER_OF_LIGHTS ? api->NumberOfLights : -1;
                    z->DrawAddedExt(n, lent, world.Translation(), world, id, -1, 0, 0, nullptr, d);
                }
            } else {
                z->AddedPassMode = o->Env ? (stencil && slot == 1 ? 1 : 2) : 0;
                z->DrawAdded(n, world.Translation(), world, id, -1, 0, 0, -1, nullptr, d);
            }
            // The mode holds for the one draw above. It goes back to 0 so that draws outside the
            // light passes, such as DrawAddedNormal, do not run in a light-pass mode.
            z->AddedPassMode = 0;
            if (stencil) WhereStencilIsNotZero(api);
        }
}

// Draws whichever groups the device has selected, so DrawFrame calls it twice: first for the
// opaque groups of all objects, then for the transparent ones. Transparent parts thus blend over
// finished opaque ones.
void Pass::AddedAmbient() {
    for (int r = 0; r < 4; r++)
        for (const sort_value& s : z->AddedSortList) {
            const int n = s.index;
            if (!AddedTakesPart(n) || !AddedSweep(n, r)) continue;
            // Slot -1 is for an object that takes all its lights in this one draw; 0 means the
            // ambient layer only, with the lights to follow from AddedLit as slots 1 to 3.
            d->CurrentLightSlot = AllLightsAtOnce(z->AddedObjects[n]) ? -1 : 0;
            z->DrawAddedNormal(n, d);
        }
}

}  // namespace stencilframe

// Draws an added object's ambient layer, with the day light path for objects that stand in it. The
// scene argument is the one whose world objects hold this object, which for an object of a
// secondary scene need not be the owner; null stands for the owner.
void ZOR::DrawAddedNormal(int n, ZOR* scene) {
    if (n < 0 || n >= NbAddedObjects || n >= SCENE_OBJECTS || !AddedObjects[n] || !AddedVB[n]) return;
    if (!scene) scene = this;
    C3DAPIBASE* api = RenderDevice;
    CObject3D* o = AddedObjects[n];
    SetMorph(n);
    const CMatrix& world = o->MatrixObj;
    const CMatrix reflection = api->Reflection;
    const CVector P = vadd(world.Translation(), o->BoxCenter);
    ObjectFrame& f = AddedFrame[n];
    f.ExteriorDrawn = 0;
    bool day = false;
    if (scene->ExteriorNeeded) {
        const int c = f.ContainerWO;
        const bool inside = c >= 0 && c < scene->NbWorldObjects && scene->WorldObjects[c];
        if (!inside || WorldKind(scene->WorldObjects[c]) == KIND_EXTERIOR) {
            // The day light is looked up half a unit below the centre of the box. DrawFrame uses
            // the same point in step 16, and the two must stay alike for the ambient layer and the
            // light slots to agree on who is day-lit.
            CVector q = vadd(P, vmake(0, -0.5f, 0));
            day = scene->ExteriorLighted(q);
        }
    }
    if (!day || !DayLitByFlags(o)) {
        DrawAdded(n, P, world, reflection, -1, -1, 0, 0, nullptr, scene);
        return;
    }
    // With every device light in use the day light has no light to borrow.
    const int lent = api->NumberOfLights < NUMBER_OF_LIGHTS ? api->NumberOfLights : -1;
    // Under the shadow-map levels the day light comes with the maps: only an object with its own
    // one-map effect is drawn here, and only while added objects take no part in the maps.
    if (ShadowLevel < 2 || (!o->Env && o->Effects[5] && OptimizationsShadowsOne && !scene->AddedInShadowMaps))
        DrawAddedExt(n, lent, P, world, reflection, -1, 0, 0, nullptr, scene);
    // Tells that the object stands in the day light. It is also set when the draw above was left
    // to the shadow maps.
    f.ExteriorDrawn = 1;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The working slots that hold the unshadowed variants in this frame.
const int BASIC_SLOTS[][2] = {{effect_BUMP2, effect_BUMP2_BASIC},
                              {effect_BUMPWO, effect_BUMPWO_BASIC},
                              {effect_BUMPWO_MORPH, effect_BUMPWO_MORPH_BASIC},
                              {effect_BUMPWO_A, effect_BUMPWO_A_BASIC},
                              {effect_BUMPWO_A_MORPH, effect_BUMPWO_A_MORPH_BASIC},
                              {effect_BUMPWO_D, effect_BUMPWO_D_BASIC},
                              {effect_BUMPWO_D_MORPH, effect_BUMPWO_D_MORPH_BASIC},
                              {effect_BUMP_ENVMAP, effect_BUMP_ENVMAP_BASIC},
                              {effect_BUMP_ENVMAP_MORPH, effect_BUMP_ENVMAP_MORPH_BASIC},
                              {effect_MORPH_EMPTY, effect_MORPH_EMPTY_BASIC},
                              {effect_MORPH_PLAIN, effect_MORPH_PLAIN_BASIC},
                              {effect_WATER, effect_WATER_BASIC},
                              {effect_WATER_AMB, effect_WATER_AMB_BASIC}};

// The fourteen effects that take the view and reflection matrices.
const int VIEW_EFFECTS[] = {effect_AMBIENT,         effect_AMBIENT_MORPH,         effect_BUMP_ENVMAP,
                            effect_BUMP_ENVMAP_MORPH, effect_BUMP_ENVMAP_AMB,     effect_BUMP_ENVMAP_MORPH_AMB,
                            effect_BUMPWO_D_AMB,    effect_BUMPWO_D_AMB_MORPH,    effect_BUMPWO,
                            effect_BUMPWO_MORPH,    effect_BUMPWO_A,              effect_BUMPWO_D,
                            effect_BUMPWO_A_MORPH,  effect_BUMPWO_D_MORPH};

// Empty slots are skipped. The matrices are stored in the effects, so this has to run again
// whenever the device's view or reflection has changed, as after the planar reflections in
// DrawFrame.
void ViewMatrices(ZOR* z) {
    for (int e : VIEW_EFFECTS)
        if (CVertexBuffer* x = z->EffectSlots[e]) {
            x->setMatrixViewProj("VIEWPROJ");
            x->setMatrix("REFLEC", z->RenderDevice->Reflection);
        }
}

// The water effects' parameters of a frame with reflecting water; the map frames' one-map water
// effects too (technique 2: the hard ones, 3: also the soft ones).
void WaterParameters(ZOR* z, int technique) {
    C3DAPIBASE* api = z->RenderDevice;
    const float W = (float)api->WindowWidth;
    // On the primary surface the picture may be wider than the window by a margin on each side,
    // and the reflection is scaled to match: a width of 800 with a margin of 100 gives (800 + 200)
    // / 800 = 1.25. A width of 0 falls back to 1 rather than dividing by it.
    const float k = api->IsPrimarySurface() && W > 0 ? (W + 2.0f * api->ViewportMargin) / W : 1.0f;
    const CVector4 scale = {0.5f * z->WaterScale[0] * k, -0.5f * z->WaterScale[1], z->WaterScale[2], 0.0f};
    for (int e : {effect_WATER_AMB_BASIC, effect_WATER_BASIC, effect_WATER_ONE_BASIC, effect_WATER_ONE_SOFT_BASIC,
                  effect_WATER_AMB_BUMP, effect_WATER_BUMP, effect_WATER_ONE_BUMP, effect_WATER_ONE_SOFT_BUMP}) {
        const bool one = e == effect_WATER_ONE_BASIC || e == effect_WATER_ONE_BUMP;
        const bool soft = e == effect_WATER_ONE_SOFT_BASIC || e == effect_WATER_ONE_SOFT_BUMP;
        // Techniques 0 and 1 set neither of the one-map groups, technique 2 sets the hard ones and
        // technique 3 sets both.
        if ((one && technique < 2) || (soft && technique != 3)) continue;
        if (CVertexBuffer* x = z->EffectSlots[e]) {
            x->setVector4("PARAMS3", z->WaterParams3);
            x->setVector4("PARAMS2", z->WaterParams2);
            x->setVector4("PARAMS", z->WaterParams);
            x->setVector4("SCALE", scale);
            x->setMatrixViewProj("VIEWPROJ");
        }
    }
}

}  // namespace

void ZOR::DrawSTENCIL(CVector eye, CVector target, float width, float height, int, bool, bool reflections,
                      bool stencilShadows, bool stencilReflections, int lightSlotsThreshold) {
    DrawFrame(0, eye, target, width, height, reflections, stencilShadows, stencilReflections, lightSlotsThreshold);
}

// Draws the frame for all techniques: 0 uses stencil volumes, 1 and above use shadow maps, 2 and
// above also exchange the working effects through MapFrameSlots, and 3 is the soft variant. The
// order of the steps matters: visibility and containers come before the ambient layer, and the
// slot marks come before the light passes. Without a device nothing happens.
void ZOR::DrawFrame(int technique, CVector eye, CVector target, float width, float height, bool reflections,
                    bool stencilShadows, bool stencilReflections, int lightSlotsThreshold) {
    C3DAPIBASE* api = RenderDevice;
    if (!api) return;
    Frames();
    Pass F(this, this);
    // 1. Opening: with maps, the surface and view to come back to and every map to be cleared.
    const int surface = api->States.getState(74);
    const CMatrix view = api->View;
    if (technique > 0) {
        ShadowMapDirty = 1;
        for (int& d : ShadowMapsDirty) d = 1;
    }
    // A shadow can only hold back light that is added in a pass of its own. With shadows on, the
    // ambient layer therefore leaves the day light out (1); without them the day light is drawn
    // together with the ambient one, unless it is off.
    AmbientOnly = stencilShadows ? 1 : (DaylightOn == 0);
    if (technique >= 2 && stencilShadows) {
        // The day light comes with the light passes unless every added object keeps its shadow.
        bool keeps = NbAddedObjects > 0;
        // One existing object without FLAG_NO_SHADOW_VOLUME is enough to keep the day light in its
        // own pass; empty entries do not count. With no added objects at all, keeps is false from
        // the start and AmbientOnly is 1.
        for (int n = 0; n < NbAddedObjects; n++)
            if (AddedObjects[n] && !(AddedObjects[n]->Status2 & FLAG_NO_SHADOW_VOLUME)) keeps = false;
        AmbientOnly = keeps ? 0 : 1;
    }
    CurrentLightSlot = -1;
    ResetSmoothingContexts();
    api->SetParams(21, 265);
    api->SetParams(11, 0);
    DrawingSurface();
    // 2. Working slots: the unshadowed variants, lent to the secondary scenes too.
    for (const auto& b : BASIC_SLOTS) EffectSlots[b[0]] = EffectSlots[b[1]];
    if (WaterEffectBump) {
        EffectSlots[effect_WATER] = EffectSlots[effect_WATER_BUMP];
        EffectSlots[effect_WATER_AMB] = EffectSlots[effect_WATER_AMB_BUMP];
    }
    if (!IsSecondaryScene)
        for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next)
            if (e->data && e->data->Scene)
                for (const auto& b : BASIC_SLOTS) e->data->Scene->EffectSlots[b[0]] = EffectSlots[b[0]];
    // Comes after the basic variants have been put in the slots, since the map techniques replace
    // some of them. The matching call with 3 follows once the map passes are over.
    if (technique >= 2) MapFrameSlots(technique, 0);
    // 3-4. View matrices, then the frame's visibility and lights.
    ViewMatrices(this);
    if (technique >= 2) MapFrameViews();
    SetupBaseEffects();
    for (int i = 0; i < NbWorldObjects; i++) WorldFrame[(size_t)i].DrawMark = 1;
    SetFrame();
    // 5. Device lights off, the ambient colour, the frame's drawing surface.
    for (int l = 0; l < api->NumberOfLights && l < NUMBER_OF_LIGHTS; l++) api->DisableLight(l);
    api->SetAmbient(Ambient.r, Ambient.g, Ambient.b);
    api->SetParams(1, 266);
    F.Surface();
    // 6. Flat added objects.
    for (int n = 0; n < NbAddedObjects; n++)
        if (AddedObjects[n] && AddedObjects[n]->Rare->DrawFlat) DrawAddedFlat(n, false, this);
    // 7. Mirror planes of the objects in view.
    if (reflections) GatherReflectionPlanes(eye, target);
    // 8. Marks and the added-object order: layer -1, layer 0 by decreasing key, layer 1.
    TAG_SMOOTH_DECALNT = DecalTag;
    for (int i = 0; i < NbWorldObjects; i++) WorldFrame[(size_t)i].DrawMark = WorldFrame[(size_t)i].RecursionMark = 0;
    AddedSortList.clear();
    for (int layer : {-1, 0, 1}) {
        const size_t first = AddedSortList.size();
        for (int n = 0; n < NbAddedObjects; n++) {
            const CObject3D* o = AddedObjects[n];
            if (!o || o->Rare->DrawOrder != layer) continue;
            // An object that refers to another sorts under that one's number, so copies end up
            // side by side. Object 5 with reference 2 and object 2 itself both get the key 2 + 16
            // = 18.
            const int r = o->AddedReference >= 0 ? o->AddedReference : n;
            AddedSortList.push_back({layer == 0 ? (float)(r + 16) : 0.0f, n});
        }
        // Sorts only the entries that this layer added, so layer -1 stays in front. The bounds are
        // inclusive and relative to first: with first = 2 and a size of 7 the range is 0 to 4. A
        // single entry needs no sorting.
        if (layer == 0 && AddedSortList.size() > first + 1)
            QuickSort(AddedSortList.data() + first, 0, (int)(AddedSortList.size() - first) - 1);
    }
    // 9. First pass of plain empty-kind world objects.
    api->SetParams(6, 0);
    api->SetParams(11, 0);
    api->SetFixedContextParameters(0, nullptr);
    if (!SkipFirstPass && !InverseCulling)
        for (int i = 0; i < NbWorldObjects; i++)
            if (F.TakesPart(i) && !F.Smoothing(i) && WorldKind(WorldObjects[i]) == KIND_EMPTY) {
                FrontClockwise(api, false);
                OpaqueGroups(api);
                api->SetParams(10, 0);
                api->SetParams(1, 1);
                api->SetParams(1, 266);
                F.Plain(i);
            }
    // 10-11. Planar reflections, then the planes are emptied.
    if (reflections && stencilReflections && !InverseCulling && api->StencilAvailable)
        DrawReflectionPlanes(width, height);
    // Done even when the planes were not drawn, as those gathered in step 7 belong to this eye
    // position and must not pile up for the next frame.
    ReflectionPlanes.clear();
    ViewMatrices(this);
    // 12. Water parameters.
    if (WaterEffect) {
        WaterParameters(this, technique);
        api->SetParams(10, 0);
        api->SetParams(1, 1);
        api->SetParams(1, 266);
        F.Surface();
        api->SetParams(11, 0);
    }
    // 13. Ambient layer of the world objects: opaque groups, the plain objects' transparent groups,
    // then the transparent groups of the per-pixel objects under the alpha test.
    const CRGBA exterior = Ambient, interior = AmbientSecond;
    // Picks the ambient draw by kind: below KIND_EXTERIOR the second ambient colour, for exterior
    // objects the first one, with the day light in the same draw when AmbientOnly is 0 and the
    // object is no mirror. Water objects get nothing here and are drawn after step 16. The day
    // light condition is repeated for the marks in step 14; change both together.
    auto smoothAmbient = [&](int i) {
        CObject3D* o = WorldObjects[i];
        const int kind = WorldKind(o);
        FrontClockwise(api, F.inverse);
        if (kind < KIND_EXTERIOR) {
            F.Ambient(i, interior);
        } else if (kind == KIND_EXTERIOR && !F.Water(i)) {
            if (AmbientOnly || F.Mirror(i)) {
                F.Ambient(i, exterior);
            } else {
                F.Effect(i, EffectOf(o, OWN_AMBIENT_DAY, EffectSlots[effect_BUMPWO_D_AMB]), &ContextTexBump,
                         [](CVertexBuffer* e, void* p) {
                             ZOR* s = static_cast<ZOR*>(p);
                             e->setVector("LightDir", vscale(s->DaylightPosition, -1.0f));
                             e->setRGB("Color", Colour(s->DaylightColor));
                             e->setRGB("Ambient", s->Ambient);
                         },
                         this);
            }
        }
    };
    OpaqueGroups(api);
    for (int i = 0; i < NbWorldObjects; i++) {
        if (!F.TakesPart(i)) continue;
        const int kind = WorldKind(WorldObjects[i]);
        if (F.Smoothing(i)) {
            smoothAmbient(i);
        } else if (kind != KIND_EMPTY && kind != KIND_NEVER_AMBIENT) {
            FrontCounterClockwise(api, F.inverse);
            api->SetParams(10, 0);
            api->SetParams(1, 1);
            F.Plain(i);
        }
    }
    if (stencilShadows) TransparentGroups(api);
    else AllGroups(api);
    api->SetParams(10, 0);
    api->SetParams(1, 1);
    for (int i = 0; i < NbWorldObjects; i++) {
        // The empty-kind objects that the opaque loop left out are drawn here. An object with a
        // RecursionMark is passed over.
        if (!F.TakesPart(i) || F.Smoothing(i) || WorldFrame[(size_t)i].RecursionMark) continue;
        const int kind = WorldKind(WorldObjects[i]);
        // In a mirrored view an exterior mirror is left out of this loop, so that it does not
        // cover the reflection being drawn.
        if (kind == KIND_NEVER_AMBIENT || (F.inverse && kind == KIND_EXTERIOR && F.Mirror(i))) continue;
        if (kind == KIND_EMPTY) FrontClockwise(api, F.inverse);
        else FrontCounterClockwise(api, F.inverse);
        F.Plain(i);
    }
    api->SetParams(1, 1);
    api->SetParams(21, 264);
    api->SetParams(21, 16);
    TransparentGroups(api);
    for (int i = 0; i < NbWorldObjects; i++)
        if (F.TakesPart(i) && F.Smoothing(i)) smoothAmbient(i);
    api->SetParams(6, 0);
    api->SetParams(21, 265);
    // 14. Light-pass marks: the day light of exterior objects came with the ambient layer.
    LightPassDone.assign(SCENE_OBJECTS, 0);
    for (int i = 0; i < NbWorldObjects; i++) {
        ObjectFrame& f = WorldFrame[(size_t)i];
        f.SlotDone[1] = f.SlotDone[2] = 0;
        // Has to match the choice made in smoothAmbient. A mark without the draw would leave the
        // object without day light, and a draw without the mark would let AddLight add the day
        // light a second time.
        f.SlotDone[0] = WorldObjects[i] && !AmbientOnly && !F.Mirror(i) && WorldKind(WorldObjects[i]) == KIND_EXTERIOR;
    }
    for (int n = 0; n < NbAddedObjects; n++) AddedSlotMarks(n, this);
    // 15. Secondary scenes: their objects' matrices, containers and marks for this frame.
    if (!IsSecondaryScene) PrepareSecondaryScenes();
    // 16. Added objects, ambient layer; the day-lit byte (objects above 32 units always).
    ExteriorNeeded = NbWorldObjects == 0;
    for (int i = 0; i < NbWorldObjects; i++)
        if (WorldObjects[i] && WorldKind(WorldObjects[i]) == KIND_EXTERIOR) ExteriorNeeded = 1;
    for (int n = 0; n < NbAddedObjects; n++)
        if (AddedObjects[n] && AddedObjects[n]->Radius > 32) ExteriorNeeded = 1;
    if (AddedObjectsOn && !InverseCulling) {
        FrontClockwise(api, false);
        for (int n = 0; n < NbAddedObjects; n++) {
            CObject3D* o = AddedObjects[n];
            if (!o) continue;
            ObjectFrame& f = AddedFrame[(size_t)n];
            const int c = f.ContainerWO;
            bool lit = false;
            const bool outdoors = c < 0 || c >= NbWorldObjects || !WorldObjects[c] || F.WorldExterior(c);
            // The day light is looked up only for visible objects that are outdoors, meaning in no
            // container or in an exterior one. An object that refers to another is tested even if
            // its own flags do not ask for day light.
            if (f.FrameVisible && ExteriorNeeded && outdoors && (DayLitByFlags(o) || o->AddedReference >= 0)) {
                CVector q = vadd(vadd(o->MatrixObj.Translation(), o->BoxCenter), vmake(0, -0.5f, 0));
                lit = ExteriorLighted(q);
            }
            // On added objects this byte says that the day light reaches them; AddedLights reads
            // it to put DAY in slot 0. A radius of 40 sets it whatever the lookup gave, while a
            // radius of exactly 32 still depends on it.
            f.TreeDrawn = o->Radius > 32 || lit;
        }
        OpaqueGroups(api);
        F.AddedAmbient();
        TransparentGroups(api);
        F.AddedAmbient();
        AllGroups(api);
        if (technique == 3) api->SetParams(6, 1);  // the soft frame's clones and trees blend
    }
    for (int i = 0; i < NbWorldObjects; i++)
        if (F.Water(i) && F.WaterDrawn() && !InverseCulling && F.TakesPart(i) && F.Smoothing(i) &&
            WorldKind(WorldObjects[i]) == KIND_EXTERIOR) {
            api->SetTexture(WaterReflectionTexture);
            OpaqueGroups(api);
            FrontClockwise(api, false);
            // The water effects name their colour "Color": the ambient one is given both names.
            F.Effect(i, EffectSlots[effect_WATER_AMB], nullptr,
                     [](CVertexBuffer* e, void* p) {
                         e->setRGB("Ambient", static_cast<ZOR*>(p)->Ambient);
                         e->setRGB("Color", static_cast<ZOR*>(p)->Ambient);
                     },
                     this);
            AllGroups(api);
        }
    F.Surface();
    FrontClockwise(api, F.inverse);
    if (AddedObjectsOn && InverseCulling) {
        AllGroups(api);
        for (int r = 0; r < 4; r++)
            for (const sort_value& s : AddedSortList) {
                const int n = s.index;
                // Only objects that pass the water line test are put in a mirrored view. They are
                // drawn once with all groups and slot -1, unlike the two ambient passes of the
                // normal view.
                if (!F.AddedTakesPart(n) || !F.AddedSweep(n, r) || !UnderWaterLine(AddedObjects[n], this)) continue;
                CurrentLightSlot = -1;
                DrawAddedNormal(n, this);
            }
    }
    // 17. Clones, boned objects and the secondary scenes' objects, ambient layer.
    if (!InverseCulling) {
        if (!IsSecondaryScene) SecondaryScenesAmbient(false);
        CurrentLightSlot = 0;
        ClonesDrawing(this);
        api->SetParams(11, 0);
        BonedObjectsAmbient(false);
    } else {
        for (int i = 0; i < NbWorldObjects; i++)
            if (WorldObjects[i] && WorldObjects[i]->nFaces == 0 && WorldVisible[i] && F.InView(i)) DrawPointClouds(i, -777, 0);
        CurrentLightSlot = -1;
        ClonesDrawing(this);
        BonedObjectsAmbient(true);
        if (!IsSecondaryScene) SecondaryScenesAmbient(true);
        F.Surface();
    }
    // 18. Nothing but the ambient layer when neither the day light nor the lights take part.
    if (!DaylightOn && !LightsOn) {
        if (!InverseCulling)  // a mirrored view drew them with its clones
            for (int i = 0; i < NbWorldObjects; i++)
                if (WorldObjects[i] && WorldObjects[i]->nFaces == 0 && WorldVisible[i] && F.InView(i)) DrawPointClouds(i, -777, 0);
        return;
    }
    // Draw hands its shadowLevel down as this threshold. At 2 or more, with at least one device
    // light in use, AddedLights reads the fixed slots; below that it asks LightSort for each
    // object.
    UseLightSlots = api->NumberOfLights >= 1 && lightSlotsThreshold >= 2;
    // 19. The lights whose shadows are drawn: by stencil volumes, or by shadow maps (their
    // receivers marked in the stencil, or the maps read by the lighting effects); 20. the lights
    // that drew no shadow, without it.
    if (stencilShadows && !InverseCulling) {
        if (technique == 0) StencilLightPasses();
        else MapLightPasses(technique, view, surface);
    } else {
        api->SetParams(9, 20);
    }
    // Drawing into maps changes the target and the view, so both go back to what step 1 saved
    // before the remaining lights are added to the picture.
    if (technique > 0) {
        if (technique >= 2) MapFrameSlots(technique, 3);
        BackToDrawingSurface(surface);
        api->LoadViewMatrix(view);
    }
    F.Surface();
    PlainLightPasses();
    // 21. Closing.
    api->SetParams(9, 20);
    api->SetParams(11, 0);
    api->SetParams(1, 1);
    AllGroups(api);
    api->SetParams(6, 0);
    AmbientOnly = 1;
}

// Decides which slots of an added object the light passes still have to draw. Slots 1 and 2 are
// always opened; slot 0 is closed when the day light came with the ambient draw. ContainerWO is an
// index into the world objects of drawn, which may be another scene than the one that owns the
// object.
void ZOR::AddedSlotMarks(int n, ZOR* drawn) {
    CObject3D* o = AddedObjects[n];
    if (!o) return;
    ObjectFrame& f = AddedFrame[(size_t)n];
    f.SlotDone[1] = f.SlotDone[2] = 0;
    const int c = f.ContainerWO;
    const bool held = c >= 0 && c < drawn->NbWorldObjects && drawn->WorldObjects[c];
    if (o->Env) {
        // An environment-mapped object draws the day light in its ambient draw unless it is lit
        // by a light of its own.
        const int first = held ? drawn->WorldObjects[c]->LightSlots[0] : f.Lights[0];
        // For example, a container whose slot 0 holds light 3 leaves this at 0, so the light pass
        // still runs. Only an object without a first light and without bit 2 of Status2 is closed.
        f.SlotDone[0] = !(o->Status2 & 2) && first < 0;
        return;
    }
    if (drawn->AmbientOnly) {
        f.SlotDone[0] = 0;
        return;
    }
    // Inside a container the kind of the container decides and the object's own flags are ignored;
    // they count only for an object in no container.
    f.SlotDone[0] = held ? WorldKind(drawn->WorldObjects[c]) == KIND_EXTERIOR : DayLitByFlags(o);
}

// A level that is not above zero means that there is no water line, so every object passes.
// Otherwise the box value has to lie below it: with a level of 2 and a plane distance of 1 the
// limit is -2 - 1 = -3.
bool ZOR::UnderWaterLine(const CObject3D* o, ZOR* drawn) {
    const float c = drawn->WaterLevel;
    return !(c > 0) || o->Rare->BoxMinMax[2] < -c - drawn->ScriptReflectionPlane.d;
}

// Draws the world objects that have a tree and records in TreeDrawn which ones were drawn; the
// mark is cleared first, so a skipped object does not keep that of an earlier frame.
void ZOR::BonedObjectsAmbient(bool mirrored) {
    C3DAPIBASE* api = RenderDevice;
    for (int i = 0; i < NbWorldObjects; i++) {
        CObject3D* o = WorldObjects[i];
        if (!o) continue;
        ObjectFrame& f = WorldFrame[(size_t)i];
        f.TreeDrawn = 0;
        if (!WorldTrees[i] || !WorldVisible[i] || !f.FrameVisible) continue;
        const int c = f.ContainerWO;
        const bool held = c >= 0 && c < NbWorldObjects && WorldObjects[c];
        // When the container is out of sight, a mirrored view skips the object in any case. The
        // normal view skips it only for containers of the exterior kind or above, so an object in
        // an unseen interior is still drawn.
        if (held && !WorldFrame[(size_t)c].FrameVisible && (mirrored || WorldKind(WorldObjects[c]) >= KIND_EXTERIOR)) continue;
        f.TreeDrawn = 1;
        CurrentLightSlot = mirrored ? -1 : 0;
        api->LoadWorldMatrix(o->MatrixObj);
        WorldObjectTreeDrawing(-1, i, c, o->MatrixObj.Translation(), 0, 0, this);
    }
}

// Sets up what the frame functions share, runs the one for the current shadow method and restores
// what it changed. The only early return, without a device, comes before the first change.
void ZOR::Draw(CVector eye, CVector target, float width, float height, int spareInt, bool spareFlag, bool reflectors,
               bool shadows, bool drawReflections, int shadowLevel, bool degrade) {
    C3DAPIBASE* api = RenderDevice;
    if (!api) return;
    // 1-2.
    const CMatrix view = api->View;
    DrawingCloneShadows = 0;
    SetupPointClouds();
    LightPassLog.clear();
    // 3-4.
    const int precision = ShadowMapPrecision;
    // Precision 0 or 1 becomes 2 for this call only; other values stay. The value saved above goes
    // back in step 15.
    if (degrade && (ShadowMapPrecision == 0 || ShadowMapPrecision == 1)) ShadowMapPrecision = 2;
    CalcVisibleLights();
    CloneCull = 0;
    ViewEye = eye;
    // 5. The view pyramid: the far corners of the screen's corners.
    const int w = (int)width, h = (int)height;
    const int corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int k = 0; k < 4; k++) {
        CVector d = vsub(api->PickVecteur((float)corners[k][0], (float)corners[k][1], w, h), eye);
        d.Normalise();
        // Each corner lies ZFarShadows from the eye along its own ray, as the direction is
        // normalised first. The four points are therefore equally far from the eye, not on a plane
        // at that depth.
        ViewCorners[k] = vadd(eye, vscale(d, ZFarShadows));
    }
    // 6.
    const float multiY = VECTOR_MULTI.y;
    VECTOR_MULTI.y *= 2048.0f;
    SoftMulti = vmake(0.013f / LIGHTDIST, VECTOR_MULTI.y, 0.013f / LIGHTDIST / 256.0f);
    // 7. The device's own containers, given back after each secondary scene's objects.
    SavedTextureContainer = api->Textures;
    SavedLightmapContainer = api->Lightmaps;
    SavedLightmaps = api->LightmapList;
    // 8. Interior only: no exterior or faceless world object, no exterior added object.
    InteriorOnly = 1;
    for (int i = 0; i < NbWorldObjects; i++)
        if (WorldObjects[i] && (WorldKind(WorldObjects[i]) == KIND_EXTERIOR || WorldObjects[i]->nFaces == 0)) InteriorOnly = 0;
    for (int n = 0; n < NbAddedObjects; n++)
        if (AddedObjects[n] && DayLitByFlags(AddedObjects[n])) InteriorOnly = 0;
    // An empty main scene would always count as interior, so here the visible objects of the
    // secondary scenes decide. Objects with a VirtualObject of 0 or more do not count.
    if (NbWorldObjects == 0 && NbAddedObjects == 0 && !IsSecondaryScene)
        for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next) {
            ZOR* s = e->data ? e->data->Scene : nullptr;
            if (!s) continue;
            for (int n = 0; n < s->NbAddedObjects; n++) {
                CObject3D* o = s->AddedObjects[n];
                if (o && s->AddedVisible[n] && o->VirtualObject < 0 && (o->Status2 & 2)) InteriorOnly = 0;
            }
        }
    // No object takes the day light: no exterior world object, no day-lit added object, in this
    // scene or its secondary scenes (the day light then gets no map).
    auto exterior = [](const ZOR* s) {
        for (int i = 0; i < s->NbWorldObjects; i++)
            if (s->WorldObjects[i] && WorldKind(s->WorldObjects[i]) == KIND_EXTERIOR) return true;
        for (int n = 0; n < s->NbAddedObjects; n++)
            if (s->AddedObjects[n] && (s->AddedObjects[n]->Status2 & 3) == 2) return true;
        return false;
    };
    NoExteriorObjects = exterior(this) ? 0 : 1;
    if (!IsSecondaryScene)
        for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e && NoExteriorObjects; e = e->next)
            if (e->data && e->data->Scene && e->data->Scene != this && exterior(e->data->Scene)) NoExteriorObjects = 0;
    // 9.
    resetContexts(-555);
    // 10. The ambient term of the one-map environment-mapped effects, with shadow maps only.
    const struct {
        int guard, envmap, envmapMorph, mix, mixMorph;
    } ONE_MAP[] = {{effect_BUMP_ENVMAP_ONE_SOFT, effect_BUMP_ENVMAP_ONE_SOFT, effect_BUMP_ENVMAP_MORPH_ONE_SOFT,
                    effect_BUMPWO_D_MIX_ONE_SOFT, effect_BUMPWO_D_MIX_MORPH_ONE_SOFT},
                   {effect_BUMP_ENVMAP_ONE, effect_BUMP_ENVMAP_ONE, effect_BUMP_ENVMAP_MORPH_ONE, effect_BUMPWO_D_MIX_ONE,
                    effect_BUMPWO_D_MIX_MORPH_ONE}};
    for (const auto& g : ONE_MAP) {
        // The first effect of a group stands for the whole group: if it is missing, the mix
        // effects are skipped as well.
        if (!EffectSlots[g.guard]) continue;
        for (int e : {g.envmap, g.envmapMorph})
            if (CVertexBuffer* x = EffectSlots[e]) {
                if (shadowMethod >= 2) {
                    x->setMatrixViewProj("VIEWPROJ");
                    x->setMatrix("REFLEC", api->Reflection);
                    x->setRGB("Ambient", Ambient);
                } else {
                    x->setVector("Ambient", vmake(0, 0, 0));
                }
            }
        for (int e : {g.mix, g.mixMorph})
            if (CVertexBuffer* x = EffectSlots[e]) x->setRGB("Ambient", Ambient);
    }
    // 11. Day light and view parameters of the lit effects; a missing effect is skipped.
    const CVector toSun = vscale(DaylightPosition, -1.0f);
    const CRGBA day = Colour(DaylightColor);
    for (int e : {effect_FLAT, effect_FLAT_MORPH})
        if (CVertexBuffer* x = EffectSlots[e]) {
            x->setMatrixViewProj("VIEWPROJ");
            x->setMatrix("REFLEC", api->Reflection);
        }
    for (int e : {effect_BUMP_ENVMAP_MORPH, effect_BUMP_ENVMAP, effect_BUMP_ENVMAP_MORPH_AMB, effect_BUMP_ENVMAP_AMB,
                  effect_BUMP_ENVMAP_MORPH_BASIC, effect_BUMP_ENVMAP_BASIC})
        if (CVertexBuffer* x = EffectSlots[e]) {
            x->setMatrixViewProj("VIEWPROJ");
            x->setMatrix("REFLEC", api->Reflection);
            x->setVector("VECLIGHT", toSun);
            x->setRGB("Color", day);
            x->setVector("CAMERA", eye);
        }
    // The basic variants are set here because step 2 of DrawFrame puts these same effects into the
    // working slots. Values given only to the working slots at this point would go to whatever the
    // last frame left in them.
    for (int e : {effect_BUMP_ENVMAP_BASIC, effect_BUMP_ENVMAP_MORPH_BASIC, effect_BUMPWO_BASIC, effect_BUMPWO_MORPH_BASIC,
                  effect_BUMPWO_D_BASIC, effect_BUMPWO_D_MORPH_BASIC, effect_BUMPWO_D_AMB, effect_BUMPWO_D_AMB_MORPH,
                  effect_BUMPWO_A_BASIC, effect_BUMPWO_A_MORPH_BASIC})
        if (CVertexBuffer* x = EffectSlots[e]) {
            x->setVector("LightDir", toSun);
            x->setRGB("Color", day);
        }
    // 12. The method of this call, and the light count the passes may raise.
    const int lightCount = api->NumberOfLights, method = shadowMethod;
    // The secondary scenes are drawn within this frame, so they have to follow the method. The
    // call in step 15 gives them all the main scene's saved method; a different value of their own
    // is not kept.
    auto setMethod = [&](int m) {
        shadowMethod = m;
        if (!IsSecondaryScene)
            for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next)
                if (e->data && e->data->Scene) e->data->Scene->shadowMethod = m;
    };
    if (ForcedShadowMethod >= 0) setMethod(ForcedShadowMethod);
    // 13. The frame of the method, 3 down to 0, each read again after the one before.
    api->SetParams(1, 1);
    api->SetParams(4, 1);
    api->SetParams(4, 5);
    // These are separate tests on purpose: a frame function that lowers shadowMethod lets the next
    // one draw in the same call. Going from 3 down to 0 is what makes that work, because a lower
    // method is still to be tested.
    if (shadowMethod == 3) DrawSOFTSHDMAP(eye, target, width, height, spareInt, spareFlag, reflectors, shadows, drawReflections, shadowLevel);
    if (shadowMethod == 2) DrawDIRECTSHDMAP(eye, target, width, height, spareInt, spareFlag, reflectors, shadows, drawReflections, shadowLevel);
    if (shadowMethod == 1) DrawSHDMAP(eye, target, width, height, spareInt, spareFlag, reflectors, shadows, drawReflections, shadowLevel);
    if (shadowMethod == 0) DrawSTENCIL(eye, target, width, height, spareInt, spareFlag, reflectors, shadows, drawReflections, shadowLevel);
    // 14. The fixed lights of the secondary scenes, each lent the device light past those in use.
    if (!IsSecondaryScene)
        for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next) {
            SecondaryScene* s = e->data;
            // The borrowed light has the index lightCount, which must be below NUMBER_OF_LIGHTS.
            // With every device light in use, these scenes' fixed lights are left out.
            if (!s || !s->Scene || !s->FixedLights || lightCount < 0 || lightCount >= NUMBER_OF_LIGHTS) continue;
            ZOR* S = s->Scene;
            for (int i = 0; i < S->NbLights && i < NUMBER_OF_LIGHTS; i++) {
                const CLightAPI& L = S->LightRecords[i];
                api->SetLightPoint(lightCount, L.Position, L.Color[0], L.Color[1], L.Color[2], L.Attenuation, L.Range);
                // The shadow set-up may change this global for the borrowed light. It is put back
                // after the draw and MultiShaders runs once more, so that the effects do not keep
                // the values of this light.
                const CVector saved = VECTOR_MULTI;
                SetupVarsShadowMapping(lightCount);
                MultiShaders();
                // Lights beyond the per-light options of the scene use 0.042 as their softness,
                // which keeps the index within SoftPenumbra.
                const float p = i < SCENE_LIGHT_OPTIONS ? S->SoftPenumbra[i] : 0.042f;
                SetupShadersFalloff(vmake(p, p, p));
                if (shadowMethod == 3)
                    for (int x : {effect_BUMP2_FOURTY_SOFT, effect_BUMPWO_FOURTY_SOFT, effect_BUMPWO_MORPH_FOURTY_SOFT,
                                  effect_BUMPWO_A_FOURTY_SOFT, effect_BUMPWO_A_MORPH_FOURTY_SOFT,
                                  effect_MORPH_EMPTY_FOURTY_SOFT, effect_MORPH_PLAIN_FOURTY_SOFT})
                        if (EffectSlots[x]) EffectSlots[x]->setVector("FALLOFF", vmake(p, p, p));
                // Loaded for every light, as the shadow drawing of the one before may have left
                // another view in place.
                api->LoadViewMatrix(view);
                api->NumberOfLights = lightCount + 1;  // the lent light in use for its pass
                DrawDynamicLight(lightCount, 1);
                api->NumberOfLights = lightCount;
                VECTOR_MULTI = saved;
                MultiShaders();
            }
        }
    // 15. What the passes changed goes back.
    api->NumberOfLights = lightCount;
    setMethod(method);
    // The saved value is written back instead of dividing by 2048. If a return were added above
    // this line, the next call would multiply again, reaching 2048 * 2048 = 4194304 times the
    // original.
    VECTOR_MULTI.y = multiY;
    ShadowMapPrecision = precision;
}

// Makes what the world objects need before their first frame. The shaders are set up before the
// buffers are built. Texture slot 0 gets white pixels only if nothing is in it yet, so a texture
// loaded earlier is kept.
void PrepareWorldFrameBuffers(ZOR& z) {
    if (!z.Textures[0].used) {
        unsigned char* white = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
        std::memset(white, 255, 4 * 4 * 4);
        z.UploadTexture(0, white, 4, 4);  // the slot keeps the pixels
    }
    z.BumpMapVoid(0);
    z.shaders_init();
    for (int i = 0; i < z.NbWorldObjects; i++) {
        // An object with a tree gets its buffer from the bone code and skips the smoothing mark
        // and the ordinary buffer.
        if (z.WorldTrees[i]) {
            z.CalculateBonesDrawingVertexBuffer(i);
            continue;
        }
        z.WorldSmoothing[i] = 1;
        z.CreateVertexBuffer(i, 1);
    }
    TAG_VERTEXBUFFER_SHADOWS_MERGED = 1;
}

// Computes both radii again; run it after an object's geometry has changed. AddedVolume takes the
// length of the shadow volume from Radius and its cap test from BoundingRadius, so stale values
// would cut shadows short. An index out of range or an empty entry returns false, and the caller
// then makes no buffer.
bool PrepareAddedFrameBuffer(ZOR& z, int n) {
    CObject3D* o = n >= 0 && n < z.NbAddedObjects ? z.AddedObjects[n] : nullptr;
    if (!o) return false;
    o->Radius = o->CalculateRadius();
    o->BoundingRadius = o->CalculateOptimalRadius();
    return true;
}

// Each added object gets its radii before its buffer, and the edge buffers come last, when the
// buffers of all objects exist.
void PrepareFrameBuffers(ZOR& z) {
    PrepareWorldFrameBuffers(z);
    for (int n = 0; n < z.NbAddedObjects; n++)
        if (PrepareAddedFrameBuffer(z, n)) z.CreateVertexBufferAdded(n);
    z.InitEdgesVertexBuffers(&z);
}

// Sets the device up for one view. SetProjection is given only the size, so Focal, Near and Far
// have to be stored before it. SetCamera likewise comes before its matrix is loaded. World and
// reflection start as identity, so nothing is left over from a mirrored view.
void SetFrameView(ZOR& z, CVector eye, CVector target, int width, int height) {
    C3DAPIBASE* api = z.RenderDevice;
    z.SetCamera(eye, target);
    // The focal length follows the height alone, so a wider window shows more at the sides instead
    // of zooming: a height of 600 gives 300 at any width.
    api->Focal = 0.5f * (float)height;
    api->Near = 0.05f;
    api->Far = 10000.0f;
    api->LoadViewMatrix(z.CameraViewMatrix);
    api->LoadWorldMatrixId();
    CMatrix id;
    id.Id();
    api->LoadReflectionMatrix(id);
    api->SetViewport(0, 0, width, height);
    api->SetProjection(width, height);
    z.Frames();
}
