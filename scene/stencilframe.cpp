// The scene's draw entry and its frame with stencil shadows: the flat and ambient layers of the
// world and added objects, then one additive pass per light. For a light whose shadows are on,
// the casters' volumes first mark the shadowed pixels in the stencil buffer and the light is
// added only where the stencil is 0; lights without a volume get the same pass without the
// stencil test.
#include "scene/stencilframe.h"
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
#include "script/fonction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int DAY = -666;
constexpr int KIND_EMPTY = 0, KIND_EXTERIOR = 2, KIND_NEVER_AMBIENT = 55;
constexpr int FLAG_NO_SHADOW_VOLUME = 8;

// Render-state codes of the device (group, value).
void StencilColourPass(C3DAPIBASE* api) { api->SetParams(9, 21); }
void WhereStencilIsZero(C3DAPIBASE* api) { api->SetParams(12, 25); }
void WhereStencilIsNotZero(C3DAPIBASE* api) { api->SetParams(12, 29); }
void FrontClockwise(C3DAPIBASE* api, bool inverse) {
    api->SetParams(4, 1);
    api->SetParams(4, inverse ? 4 : 5);
}
void FrontCounterClockwise(C3DAPIBASE* api, bool inverse) { FrontClockwise(api, !inverse); }

bool DayLitByFlags(const CObject3D* o) { return (o->Status2 & 3) == 2; }

CRGBA Colour(const float* c) { return CRGBA{c[0], c[1], c[2], 1.0f}; }

// The object's own effect of that kind, else the scene's slot.
CVertexBuffer* EffectOf(const CObject3D* o, int kind, CVertexBuffer* fallback) {
    return o->Effects[kind] ? o->Effects[kind] : fallback;
}
constexpr int OWN_AMBIENT = 0, OWN_LIGHT = 1, OWN_DAYLIGHT = 3, OWN_AMBIENT_DAY = 4;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Per-pixel draws of one world object.

namespace {

struct Frame {
    ZOR* z;
    C3DAPIBASE* api;
    bool inverse;

    CObject3D* W(int i) const { return z->WorldObjects[i]; }
    ObjectFrame& WF(int i) const { return z->WorldFrame[i]; }
    ObjectFrame& AF(int i) const { return z->AddedFrame[i]; }
    bool Smoothing(int i) const { return z->WorldSmoothing[i] != 0; }
    bool TakesPart(int i) const { return W(i) && WF(i).FrameVisible && !z->WorldTrees[i]; }
    bool InView(int i) const { return WF(i).FrameVisible != 0; }
    bool Mirror(int i) const { return W(i)->nPlanes > 0; }

    // Draws world object i's buffer through effect e (skipped when missing) with context ctx.
    void Effect(int i, CVertexBuffer* e, CContextEffectParameters* ctx, void (*more)(CVertexBuffer*, void*) = nullptr,
                void* data = nullptr) {
        CVertexBuffer* vb = z->WorldBonesVB[i];
        if (!e || !vb) return;
        CObject3D* o = W(i);
        api->LoadWorldMatrix(o->MatrixObj);
        e->setMatrixWorld("WORLD");
        e->setMatrixViewProj("VIEWPROJ");
        e->setVector4("VSParams", o->ParamVS);
        e->setVector4("PSParams", o->ParamPS);
        if (more) more(e, data);
        api->SetEffectContext(ctx);
        api->SetEffect(e);
        api->SetVertexBuffer(vb);
        api->DrawVertexBuffer();
        api->SetEffect(nullptr);
        api->SetEffectContext(nullptr);
    }
    void Plain(int i) {
        CVertexBuffer* vb = z->WorldBonesVB[i];
        if (!vb) return;
        api->LoadWorldMatrix(W(i)->MatrixObj);
        api->SetEffect(nullptr);
        api->SetVertexBuffer(vb);
        api->DrawVertexBuffer();
    }
    void Ambient(int i, const CRGBA& ambient) {
        CRGBA a = ambient;
        Effect(i, EffectOf(W(i), OWN_AMBIENT, z->EffectSlots[effect_AMBIENT]), &z->ContextAmbient,
               [](CVertexBuffer* e, void* p) { e->setRGB("Ambient", *static_cast<CRGBA*>(p)); }, &a);
    }
    void DayLight(int i, CContextEffectParameters* ctx, CVertexBuffer* e) {
        Effect(i, e, ctx, [](CVertexBuffer* e, void* p) {
            ZOR* s = static_cast<ZOR*>(p);
            e->setVector("LightDir", vscale(s->DaylightPosition, -1.0f));
            e->setRGB("Color", Colour(s->DaylightColor));
        }, z);
    }
    void PointLight(int i, CContextEffectParameters* ctx, int light) {
        const CLightAPI* L = z->DeviceLight(light);
        if (!L) return;
        Effect(i, EffectOf(W(i), OWN_LIGHT, z->EffectSlots[effect_BUMPWO]), ctx,
               [](CVertexBuffer* e, void* p) { LightParameters(e, *static_cast<const CLightAPI*>(p)); },
               const_cast<CLightAPI*>(L));
    }
    CContextEffectParameters* LightContext(int slot) {
        return slot == 0 ? &z->ContextLight1 : slot == 1 ? &z->ContextLight2 : &z->ContextLight3;
    }

    // Light `light` added to world object i (a smoothing object in view) for each of its slots
    // holding it whose done mark is clear; `mark` writes the marks.
    void AddLight(int i, int light, bool mark) {
        CObject3D* o = W(i);
        ObjectFrame& f = WF(i);
        if (WorldKind(o) == KIND_EXTERIOR) {
            if (z->WaterEffect && Mirror(i)) return;  // water is drawn by the water effects
            if (light == DAY) {
                if (o->LightSlots[0] != DAY || f.SlotDone[0]) return;
                if (mark) f.SlotDone[0] = 1;
                DayLight(i, &z->ContextLight1, EffectOf(o, OWN_DAYLIGHT, z->EffectSlots[effect_BUMPWO_D]));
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

    // The three lights of added object n for the light passes: its container's stored slots (its
    // own when none) with the day light in front when it is day-lit, or sorted afresh.
    void AddedLights(int n, int out[3]) {
        CObject3D* o = z->AddedObjects[n];
        const ObjectFrame& f = AF(n);
        if (z->UseLightSlots) {
            const int* l = f.ContainerWO >= 0 ? z->FrameLights(false, f.ContainerWO) : f.Lights;
            for (int k = 0; k < 3; k++) out[k] = l[k];
            if (DayLitByFlags(o) && f.TreeDrawn) out[0] = DAY;
            return;
        }
        z->LightSort(o, o->MatrixObj.Translation(), f.ContainerWO, &out[0], &out[1], &out[2], z);
    }
    bool AddedTakesPart(int n) const {
        const CObject3D* o = z->AddedObjects[n];
        const ObjectFrame& f = AF(n);
        if (!o || !z->AddedVisible[n] || !f.FrameVisible) return false;
        return f.ContainerWO < 0 || f.ContainerWO >= z->NbWorldObjects || WF(f.ContainerWO).FrameVisible ||
               WorldKind(W(f.ContainerWO)) < KIND_EXTERIOR;
    }

    // The volumes of the added objects that cast for light `light`; true when one was drawn.
    bool AddedVolumes(int light) {
        bool drawn = false;
        for (int n = 0; n < z->NbAddedObjects; n++) {
            CObject3D* o = z->AddedObjects[n];
            CVertexBuffer* vb = z->AddedEdgesVB[n];
            if (!o || !vb || !z->AddedVisible[n] || (o->Status2 & FLAG_NO_SHADOW_VOLUME) ||
                !AF(n).FrameInView)
                continue;
            const int c = AF(n).ContainerWO;
            if (c >= 0 && c < z->NbWorldObjects && !WF(c).FrameInView) continue;
            int l[3];
            AddedLights(n, l);
            if (z->UseLightSlots ? (l[0] != light && l[1] != light && l[2] != light) : l[0] != light) continue;
            const CVector position = o->MatrixObj.Translation();
            const float size = o->Radius;
            int count = api->NumberOfLights, use = light;
            float length = size + z->ShadowVolumeLength;
            CVector from;
            if (light == DAY) {
                if (!DayLitByFlags(o)) continue;
                // The day light lent to the device light just past those in use; none is free
                // with every light in use, and the volume is then left out.
                if (count < 0 || count >= NUMBER_OF_LIGHTS) continue;
                from = vsub(position, vscale(z->DaylightPosition, 100.0f));
                api->SetLightPoint(count, from, z->DaylightColor[0], z->DaylightColor[1], z->DaylightColor[2], 0, 100);
                use = count;
                length = 1.4f * size + z->ShadowVolumeLength;
            } else {
                const CLightAPI* L = z->DeviceLight(light);
                if (!L) continue;
                from = L->Position;
            }
            api->LoadWorldMatrix(o->MatrixObj);
            vb->StencilLight = use;
            z->DrawObjShadowVolume(vb, o, position, from, length);
            api->NumberOfLights = count;
            drawn = true;
        }
        return drawn;
    }

    // Light `light` added to the added objects in four sweeps over `AddedSortList` (plain, with
    // keys, environment-mapped, both), each object once per slot holding the light. With the
    // stencil the draw is limited to unshadowed pixels and the slot's done mark is written.
    void AddedLit(int light, bool stencil) {
        if (!z->AddedObjectsOn) return;
        CMatrix id;
        id.Id();
        for (int r = 0; r < 4; r++)
            for (const sort_value& s : z->AddedSortList) {
                const int n = s.index;
                CObject3D* o = z->AddedObjects[n];
                if (!AddedTakesPart(n) || (o->Status2 & 4)) continue;
                if ((z->AddedIsMorph(n) ? 1 : 0) + (o->Env ? 2 : 0) != r) continue;
                int l[3];
                AddedLights(n, l);
                ObjectFrame& f = AF(n);
                int slot = 0;
                if (stencil) {
                    for (int k = 2; k >= 0; k--)
                        if (l[k] == light && !f.SlotDone[k]) slot = k + 1;
                    if (slot) f.SlotDone[slot - 1] = 1;
                } else {
                    for (int k = 0; k < (o->Env ? 2 : 3); k++)
                        if (l[k] == light && !f.SlotDone[k]) slot = k + 1;
                }
                if (!slot) continue;
                if (stencil) WhereStencilIsZero(api);
                z->CurrentLightSlot = slot;
                const CMatrix world = o->MatrixObj;
                if (light == DAY) {
                    if (slot == 1 && (stencil || DayLitByFlags(o) || z->ExteriorOnAll)) {
                        z->AddedPassMode = stencil ? 1 : 2;
                        // The day light takes the device light just past those in use, when one is free.
                        const int lent = api->NumberOfLights < NUMBER_OF_LIGHTS ? api->NumberOfLights : -1;
                        z->DrawAddedExt(n, lent, world.Translation(), world, id, -1, 0, 0, nullptr, z);
                    }
                } else {
                    z->AddedPassMode = o->Env ? (stencil && slot == 1 ? 1 : 2) : 0;
                    z->DrawAdded(n, world.Translation(), world, id, -1, 0, 0, -1, nullptr, z);
                }
                z->AddedPassMode = 0;
                if (stencil) WhereStencilIsNotZero(api);
            }
    }

    // The ambient draw of the added objects in `AddedSortList` order.
    void AddedAmbient() {
        if (!z->AddedObjectsOn || inverse) return;
        FrontClockwise(api, false);
        for (int r = 0; r < 4; r++)
            for (const sort_value& s : z->AddedSortList) {
                const int n = s.index;
                const CObject3D* o = z->AddedObjects[n];
                if (!AddedTakesPart(n) || (o->Status2 & 4)) continue;
                if ((z->AddedIsMorph(n) ? 1 : 0) + (o->Env ? 2 : 0) != r) continue;
                z->CurrentLightSlot = o->Status < 0 ? -1 : 0;
                z->DrawAddedNormal(n, z);
            }
        z->DrawingSurface();
    }
};

// Lights the objects ask for: the day light first, then the device lights in number order.
std::vector<int> LightsOfTheFrame(ZOR* z) {
    std::vector<int> lights;
    auto add = [&](int l) {
        if (l == -1 || l < DAY || (l > DAY && l < -1)) return;
        if (l == DAY ? !z->DaylightOn : (!z->LightsOn || !z->DeviceLight(l))) return;
        if (std::find(lights.begin(), lights.end(), l) == lights.end()) lights.push_back(l);
    };
    for (int i = 0; i < z->NbWorldObjects; i++)
        if (z->WorldObjects[i] && !z->WorldTrees[i])
            for (int k = 0; k < 3; k++) add(z->WorldObjects[i]->LightSlots[k]);
    for (int n = 0; n < z->NbAddedObjects; n++)
        if (z->AddedObjects[n] && z->AddedFrame[n].FrameVisible)
            for (int k = 0; k < 3; k++) add(z->AddedFrame[n].Lights[k]);
    std::stable_sort(lights.begin(), lights.end(), [](int a, int b) { return (a == DAY) > (b == DAY) || (a != DAY && b != DAY && a < b); });
    return lights;
}

int DoneIndex(int light) { return light == DAY ? 0 : light + 1; }

void Run(Fonction* hook) {
    if (hook) hook->intExecute(nullptr, nullptr);
}

// Publishes light `light` to the hooks (shadowing 1 in a stencil pass) and runs the day light's
// or the point light's hook.
void LightHook(ZOR* z, int light, int shadowing, Fonction* day, Fonction* point) {
    z->PreShaderLightIndex = light;
    z->PreShaderShadowing = shadowing;
    z->PreShaderDetails = 0;
    z->PreShaderLightType = light == DAY ? 0 : 1;
    Run(light == DAY ? day : point);
}

}  // namespace

int globalActualLight = 0;

void ZOR::DrawAddedNormal(int n, ZOR* scene) {
    if (n < 0 || n >= NbAddedObjects || n >= SCENE_OBJECTS || !AddedObjects[n] || !AddedVB[n]) return;
    if (!scene) scene = this;
    CObject3D* o = AddedObjects[n];
    CMatrix id;
    id.Id();
    const CMatrix& world = o->MatrixObj;
    const CVector P = vadd(world.Translation(), o->BoxCenter);
    ObjectFrame& f = AddedFrame[n];
    f.ExteriorDrawn = 0;
    bool day = false;
    if (scene->ExteriorNeeded) {
        const int c = f.ContainerWO;
        const bool inside = c >= 0 && c < scene->NbWorldObjects && scene->WorldObjects[c];
        if (!inside || WorldKind(scene->WorldObjects[c]) == KIND_EXTERIOR) {
            CVector q = vadd(P, vmake(0, -0.5f, 0));
            day = scene->ExteriorLighted(q);
        }
    }
    if (day && DayLitByFlags(o)) {
        f.ExteriorDrawn = 1;
        if (ShadowLevel >= 2) return;
        C3DAPIBASE* api = RenderDevice;
        // With every device light in use the day light has no light to borrow.
        const int lent = api && api->NumberOfLights < NUMBER_OF_LIGHTS ? api->NumberOfLights : -1;
        DrawAddedExt(n, lent, P, world, id, -1, 0, 0, nullptr, scene);
        return;
    }
    DrawAdded(n, P, world, id, -1, 0, 0, -1, nullptr, scene);
}

void ZOR::DrawSTENCIL(CVector, CVector, float, float, int, bool, bool, bool stencilShadows, bool,
                      int lightSlotsThreshold) {
    C3DAPIBASE* api = RenderDevice;
    if (!api) return;
    Frames();
    Frame F{this, api, InverseCulling != 0};
    // 1. Opening.
    AmbientOnly = stencilShadows ? 1 : (DaylightOn == 0);
    CurrentLightSlot = -1;
    ContextTexBump.reset();
    ContextTexBump.setContextFunction(smoothing_set00);
    ContextTex.reset();
    ContextTex.setContextFunction(smoothing_settex);
    ContextLight1.reset();
    ContextLight1.setContextFunction(smoothing_set1);
    ContextLight2.reset();
    ContextLight2.setContextFunction(smoothing_set2);
    ContextLight3.reset();
    ContextLight3.setContextFunction(smoothing_set4);
    ContextAmbient.reset();
    ContextAmbient.setContextFunction(smoothing_set_ambient);
    api->SetParams(11, 0);
    DrawingSurface();
    // 2. Working slots: the unshadowed variants.
    static const int BASIC[][2] = {{effect_BUMP2, effect_BUMP2_BASIC},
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
    for (const auto& b : BASIC) EffectSlots[b[0]] = EffectSlots[b[1]];
    if (WaterEffectBump) {
        EffectSlots[effect_WATER] = EffectSlots[effect_WATER_BUMP];
        EffectSlots[effect_WATER_AMB] = EffectSlots[effect_WATER_AMB_BUMP];
    }
    if (!IsSecondaryScene)
        for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next)
            if (e->data && e->data->Scene)
                for (const auto& b : BASIC) e->data->Scene->EffectSlots[b[0]] = EffectSlots[b[0]];
    // 3-4. View matrices, then the frame's visibility and lights.
    for (int e : {effect_AMBIENT, effect_AMBIENT_MORPH, effect_BUMPWO, effect_BUMPWO_D, effect_BUMPWO_A, effect_BUMPWO_D_AMB})
        if (EffectSlots[e]) {
            EffectSlots[e]->setMatrixViewProj("VIEWPROJ");
            EffectSlots[e]->setMatrix("REFLEC", api->Reflection);
        }
    SetupBaseEffects();
    SetFrame();
    // 5. Device lights off, the ambient colour.
    for (int l = 0; l < api->NumberOfLights; l++) api->DisableLight(l);
    api->SetAmbient(Ambient.r, Ambient.g, Ambient.b);
    api->SetParams(1, 266);
    DrawingSurface();
    // 8. Marks and the added-object order: layer -1, layer 0 by decreasing key, layer 1.
    TAG_SMOOTH_DECALNT = 0;
    for (int i = 0; i < NbWorldObjects; i++) WorldFrame[i].DrawMark = WorldFrame[i].RecursionMark = 0;
    AddedSortList.clear();
    for (int layer : {-1, 0, 1}) {
        const size_t first = AddedSortList.size();
        for (int n = 0; n < NbAddedObjects; n++) {
            const CObject3D* o = AddedObjects[n];
            if (!o || o->DrawOrder != layer) continue;
            const int r = o->AddedReference >= 0 ? o->AddedReference : n;
            AddedSortList.push_back({layer == 0 ? (float)(r + 16) : 0.0f, n});
        }
        if (layer == 0 && AddedSortList.size() > first + 1)
            QuickSort(AddedSortList.data() + first, 0, (int)(AddedSortList.size() - first) - 1);
    }
    // 9. First pass of plain empty-kind world objects.
    api->SetParams(6, 0);
    if (!SkipFirstPass && !InverseCulling)
        for (int i = 0; i < NbWorldObjects; i++)
            if (F.TakesPart(i) && !F.Smoothing(i) && WorldKind(WorldObjects[i]) == KIND_EMPTY) {
                FrontClockwise(api, false);
                F.Plain(i);
            }
    // 13. Ambient layer of the world objects.
    const CRGBA exterior = Ambient, interior = AmbientSecond;
    for (int i = 0; i < NbWorldObjects; i++) {
        if (!F.TakesPart(i)) continue;
        CObject3D* o = WorldObjects[i];
        const int kind = WorldKind(o);
        if (!F.Smoothing(i)) {
            if (kind == KIND_EMPTY || kind == KIND_NEVER_AMBIENT) continue;
            FrontCounterClockwise(api, F.inverse);
            F.Plain(i);
            continue;
        }
        FrontClockwise(api, F.inverse);
        if (kind < KIND_EXTERIOR) {
            F.Ambient(i, interior);
        } else if (kind == KIND_EXTERIOR && !(WaterEffect && F.Mirror(i))) {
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
    }
    // 14. Light-pass marks: the day light of exterior objects came with the ambient layer.
    LightPassDone.assign(SCENE_OBJECTS, 0);
    for (int i = 0; i < NbWorldObjects; i++) {
        ObjectFrame& f = WorldFrame[i];
        f.SlotDone[1] = f.SlotDone[2] = 0;
        f.SlotDone[0] = WorldObjects[i] && !AmbientOnly && !F.Mirror(i) && WorldKind(WorldObjects[i]) == KIND_EXTERIOR;
    }
    for (int n = 0; n < NbAddedObjects; n++) {
        ObjectFrame& f = AddedFrame[n];
        f.SlotDone[1] = f.SlotDone[2] = 0;
        f.SlotDone[0] = AddedObjects[n] && !AmbientOnly && DayLitByFlags(AddedObjects[n]);
    }
    // 16. Added objects, ambient layer; the day-lit byte (objects above 32 units always).
    ExteriorNeeded = NbWorldObjects == 0;
    for (int i = 0; i < NbWorldObjects; i++)
        if (WorldObjects[i] && WorldKind(WorldObjects[i]) == KIND_EXTERIOR) ExteriorNeeded = 1;
    for (int n = 0; n < NbAddedObjects; n++)
        if (AddedObjects[n] && AddedObjects[n]->Radius > 32) ExteriorNeeded = 1;
    for (int n = 0; n < NbAddedObjects; n++) {
        CObject3D* o = AddedObjects[n];
        if (!o) continue;
        ObjectFrame& f = AddedFrame[n];
        const int c = f.ContainerWO;
        const bool exterior = c < 0 || c >= NbWorldObjects || !WorldObjects[c] || WorldKind(WorldObjects[c]) == KIND_EXTERIOR;
        bool lit = false;
        if (f.FrameVisible && ExteriorNeeded && exterior && (DayLitByFlags(o) || o->AddedReference >= 0)) {
            CVector q = vadd(vadd(o->MatrixObj.Translation(), o->BoxCenter), vmake(0, -0.5f, 0));
            lit = ExteriorLighted(q);
        }
        f.TreeDrawn = o->Radius > 32 || lit;
    }
    F.AddedAmbient();
    DrawingSurface();
    // 17. Clones, ambient layer (each gets its world matrix, visibility and container here).
    if (!InverseCulling) {
        CurrentLightSlot = 0;
        ClonesDrawing(this);
        api->SetParams(11, 0);
        DrawingSurface();
    }
    // 18. Nothing but the ambient layer when neither the day light nor the lights take part.
    if (!DaylightOn && !LightsOn) {
        for (int i = 0; i < NbWorldObjects; i++)
            if (WorldObjects[i] && WorldObjects[i]->nFaces == 0 && WorldVisible[i] && WorldFrame[i].FrameVisible)
                DrawPointClouds(i, -777, 0);
        return;
    }
    const std::vector<int> lights = LightsOfTheFrame(this);
    UseLightSlots = api->NumberOfLights >= 1 && lightSlotsThreshold >= 2;
    // 19. Stencil-volume light passes.
    if (stencilShadows && !InverseCulling && api->StencilAvailable) {
        for (int light : lights) {
            api->ClearStencilBuffer();
            api->SetParams(11, 0);
            DrawingSurface();
            for (int i = 0; i < NbWorldObjects; i++) WorldFrame[i].DrawMark = 0;
            bool drawn = F.AddedVolumes(light);
            api->SetParams(11, 1);
            drawn = ClonesStencilBufferShadowing(light, this) || drawn;
            api->SetParams(11, 0);
            DrawingSurface();
            if (!drawn) continue;
            LightPassDone[DoneIndex(light)] = 1;
            LightPassLog.push_back({light, 1});
            globalActualLight = light == DAY ? DAY : 1;
            LightHook(this, light, 1, PreShaderExterior, PreShaderLighting);
            StencilColourPass(api);
            api->SetParams(11, 4);
            for (int i = 0; i < NbWorldObjects; i++) {
                if (!F.TakesPart(i)) continue;
                WorldFrame[i].DrawMark = 1;
                if (!F.Smoothing(i)) continue;
                FrontClockwise(api, false);
                WhereStencilIsZero(api);
                F.AddLight(i, light, true);
                WhereStencilIsNotZero(api);
            }
            Run(PreShaderAfterClones);
            F.AddedLit(light, true);
            Run(PreShaderAfterTime);
            globalActualLight = light == DAY ? DAY : 1;
            LightHook(this, light, 1, AfterShaderExterior, AfterShaderLighting);
            api->SetParams(11, 0);
            DrawingSurface();
            StencilClean = 0;
        }
    }
    // 20. The lights that drew no volume, without the stencil test.
    DrawingSurface();
    api->SetParams(11, 0);
    for (int light : lights) {
        if (LightPassDone[DoneIndex(light)] != 0) continue;
        LightPassLog.push_back({light, 0});
        LightHook(this, light, 0, PreShaderExterior, PreShaderLighting);
        api->SetParams(11, 4);
        for (int i = 0; i < NbWorldObjects; i++)
            if (F.TakesPart(i) && F.Smoothing(i)) {
                FrontClockwise(api, F.inverse);
                F.AddLight(i, light, false);
            }
        F.AddedLit(light, false);
    }
    CurrentLightSlot = -1;
    // 21. Closing.
    DrawingSurface();
    api->SetParams(11, 0);
    api->SetParams(1, 1);
    api->SetParams(6, 0);
    AmbientOnly = 1;
}

void ZOR::Draw(CVector eye, CVector target, float width, float height, int spareInt, bool spareFlag, bool reflectors,
               bool shadows, bool drawReflections, int shadowLevel, bool degrade) {
    C3DAPIBASE* api = RenderDevice;
    if (!api) return;
    DrawingCloneShadows = 0;
    SetupPointClouds();
    LightPassLog.clear();
    const int precision = ShadowMapPrecision;
    if (degrade && (ShadowMapPrecision == 0 || ShadowMapPrecision == 1)) ShadowMapPrecision = 2;
    CalcVisibleLights();
    CloneCull = 0;
    ViewEye = eye;
    // The view pyramid: the far corners of the screen's corners.
    const int w = (int)width, h = (int)height;
    const int corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int k = 0; k < 4; k++) {
        CVector d = vsub(api->PickVecteur((float)corners[k][0], (float)corners[k][1], w, h), eye);
        d.Normalise();
        ViewCorners[k] = vadd(eye, vscale(d, ZFarShadows));
    }
    const float multiY = VECTOR_MULTI.y;
    VECTOR_MULTI.y *= 2048.0f;
    SoftMulti = vmake(0.013f / LIGHTDIST, VECTOR_MULTI.y, 0.013f / LIGHTDIST / 256.0f);
    // Interior only: no exterior or faceless world object, no exterior added object.
    InteriorOnly = 1;
    for (int i = 0; i < NbWorldObjects; i++)
        if (WorldObjects[i] && (WorldKind(WorldObjects[i]) == KIND_EXTERIOR || WorldObjects[i]->nFaces == 0)) InteriorOnly = 0;
    for (int n = 0; n < NbAddedObjects; n++)
        if (AddedObjects[n] && DayLitByFlags(AddedObjects[n])) InteriorOnly = 0;
    if (NbWorldObjects == 0 && NbAddedObjects == 0 && !IsSecondaryScene)
        for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next) {
            ZOR* s = e->data ? e->data->Scene : nullptr;
            if (!s) continue;
            for (int n = 0; n < s->NbAddedObjects; n++) {
                CObject3D* o = s->AddedObjects[n];
                if (o && s->AddedVisible[n] && o->VirtualObject < 0 && (o->Status2 & 2)) InteriorOnly = 0;
            }
        }
    resetContexts(-555);
    // Day light and view parameters of the lit effects; a missing effect is skipped.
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
    for (int e : {effect_BUMP_ENVMAP_BASIC, effect_BUMP_ENVMAP_MORPH_BASIC, effect_BUMPWO_BASIC, effect_BUMPWO_MORPH_BASIC,
                  effect_BUMPWO_D_BASIC, effect_BUMPWO_D_MORPH_BASIC, effect_BUMPWO_D_AMB, effect_BUMPWO_D_AMB_MORPH,
                  effect_BUMPWO_A_BASIC, effect_BUMPWO_A_MORPH_BASIC})
        if (CVertexBuffer* x = EffectSlots[e]) {
            x->setVector("LightDir", toSun);
            x->setRGB("Color", day);
        }
    // The method of this call, and the light count the passes may raise.
    const int lightCount = api->NumberOfLights, method = shadowMethod;
    auto setMethod = [&](int m) {
        shadowMethod = m;
        if (!IsSecondaryScene)
            for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next)
                if (e->data && e->data->Scene) e->data->Scene->shadowMethod = m;
    };
    if (ForcedShadowMethod >= 0) setMethod(ForcedShadowMethod);
    api->SetParams(1, 1);
    api->SetParams(4, 1);
    api->SetParams(4, 5);
    if (shadowMethod == 3) DrawSOFTSHDMAP(eye, target, width, height, spareInt, spareFlag, reflectors, shadows, drawReflections, shadowLevel);
    if (shadowMethod == 2) DrawDIRECTSHDMAP(eye, target, width, height, spareInt, spareFlag, reflectors, shadows, drawReflections, shadowLevel);
    if (shadowMethod == 1) DrawSHDMAP(eye, target, width, height, spareInt, spareFlag, reflectors, shadows, drawReflections, shadowLevel);
    if (shadowMethod == 0) DrawSTENCIL(eye, target, width, height, spareInt, spareFlag, reflectors, shadows, drawReflections, shadowLevel);
    api->NumberOfLights = lightCount;
    setMethod(method);
    VECTOR_MULTI.y = multiY;
    ShadowMapPrecision = precision;
}

void PrepareFrameBuffers(ZOR& z) {
    if (!z.Textures[0].used) {
        unsigned char* white = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
        std::memset(white, 255, 4 * 4 * 4);
        z.UploadTexture(0, white, 4, 4);  // the slot keeps the pixels
    }
    z.BumpMapVoid(0);
    z.shaders_init();
    for (int i = 0; i < z.NbWorldObjects; i++) {
        z.WorldSmoothing[i] = 1;
        z.CreateVertexBuffer(i, 1);
    }
    TAG_VERTEXBUFFER_SHADOWS_MERGED = 1;
    for (int n = 0; n < z.NbAddedObjects; n++) {
        CObject3D* o = z.AddedObjects[n];
        o->Radius = o->CalculateRadius();
        o->BoundingRadius = o->CalculateOptimalRadius();
        z.CreateVertexBufferAdded(n);
    }
    z.InitEdgesVertexBuffers(&z);
}

void SetFrameView(ZOR& z, CVector eye, CVector target, int width, int height) {
    C3DAPIBASE* api = z.RenderDevice;
    z.SetCamera(eye, target);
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
