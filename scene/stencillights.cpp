// The light passes of the stencil frame. The lights are grouped by the light slot the objects
// give them; for each light of a group the casters' volumes (added objects, clones, boned
// objects, the secondary scenes' objects) mark its shadow in the stencil buffer, then the light
// is added where the stencil is 0 and plain objects are darkened where it is not. Lights that
// drew no volume, and every light without stencil shadows, are then added without the test.
#include "scene/stencilpass.h"
#include "scene/zor.h"

#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/groupcallbacks.h"
#include "scene/worldboxes.h"
#include "script/fonction.h"

#include <algorithm>

using namespace stencilframe;

namespace {

void Run(Fonction* hook) {
    if (hook) hook->intExecute(nullptr, nullptr);
}

int DoneIndex(int light) { return light == DAY ? 0 : light + 1; }

// Publishes light `light` to the hooks (shadowing 1 in a stencil pass) and runs the day light's
// or the point light's hook.
void LightHook(ZOR* z, int light, int shadowing, Fonction* day, Fonction* point) {
    z->PreShaderLightIndex = light;
    z->PreShaderShadowing = shadowing;
    z->PreShaderDetails = 0;
    z->PreShaderLightType = light == DAY ? 0 : 1;
    Run(light == DAY ? day : point);
}

bool Listed(const LightGroupNode& g, int i) { return std::find(g.Objects.begin(), g.Objects.end(), i) != g.Objects.end(); }

}  // namespace

LightGroupNode& ZOR::LightGroupOf(int group, int light) {
    for (LightGroupNode& g : LightGroups[group])
        if (g.Light == light) return g;
    LightGroups[group].push_back(LightGroupNode{light, {}});
    return LightGroups[group].back();
}

void ZOR::BuildLightGroups() {
    C3DAPIBASE* api = RenderDevice;
    Pass F(this, this);
    for (auto& g : LightGroups) g.clear();
    // The day light takes part with the day-light passes, a point light with the light passes
    // when the device holds it.
    auto usable = [&](int l) {
        if (l == DAY) return DaylightOn != 0;
        return l >= 0 && LightsOn && DeviceLight(l) && api->LightSet[l];
    };
    bool treeOrCloud = false;
    for (int i = 0; i < NbWorldObjects; i++)
        if (WorldObjects[i] && (WorldFrame[(size_t)i].TreeDrawn || WorldObjects[i]->nFaces == 0)) treeOrCloud = true;
    for (int L = 0; L < 3; L++) {
        bool gave = false;
        for (int i = 0; i < NbWorldObjects; i++) {
            CObject3D* o = WorldObjects[i];
            if (!o || WorldTrees[i] || (!F.InView(i) && o->Radius <= 32)) continue;
            if (o->ObjectLights[0].Shadows != 1 || WorldFrame[(size_t)i].TreeDrawn) continue;
            const int l = o->LightSlots[L];
            if (!usable(l)) continue;
            LightGroupNode& g = LightGroupOf(L, l);
            gave = true;
            if (!Listed(g, i)) g.Objects.push_back(i);
            // Its receivers: every world object that takes the light in a slot of its own.
            for (int j = 0; j < NbWorldObjects; j++) {
                const CObject3D* r = WorldObjects[j];
                if (!r || WorldTrees[j] || WorldFrame[(size_t)j].TreeDrawn || Listed(g, j)) continue;
                if (r->LightSlots[0] == l || r->LightSlots[1] == l || r->LightSlots[2] == l) g.Objects.push_back(j);
            }
        }
        for (int n = 0; n < NbAddedObjects; n++) {
            CObject3D* o = AddedObjects[n];
            if (!o) continue;
            const ObjectFrame& f = AddedFrame[(size_t)n];
            const bool held = f.ContainerWO >= 0 && f.ContainerWO < NbWorldObjects;
            if (held && !f.FrameVisible && o->Radius <= 32) continue;
            if (usable(f.Lights[L])) LightGroupOf(L, f.Lights[L]);
        }
        api->SetParams(5, 0);
        if (!gave && DaylightOn) {
            if (treeOrCloud) {
                LightGroupOf(0, DAY);
            } else if (ExteriorNeeded) {
                LightGroupOf(0, DAY);
                break;
            }
        }
    }
    if (NbWorldObjects == 0)
        for (int n = 0; n < NbAddedObjects; n++) {
            CObject3D* o = AddedObjects[n];
            if (!o) continue;
            if (DaylightOn && DayLitByFlags(o)) LightGroupOf(0, DAY);
            if (LightsOn && AddedFrame[(size_t)n].Lights[1] >= 0) LightGroupOf(1, AddedFrame[(size_t)n].Lights[1]);
        }
    // Clones alone lit by the lights in view: each visible light its node.
    if (VisibleLightCount > 0 && LightsOn && NbWorldObjects == 0 && CloneCount() > 0)
        for (int e = 0; e < VisibleLightCount && e < 1024; e++) {
            const int l = VisibleLights[e];
            bool has = false;
            for (auto& group : LightGroups)
                for (const LightGroupNode& g : group) has = has || g.Light == l;
            if (!has) LightGroupOf(LightGroups[0].empty() ? 0 : 1, l);
        }
}

void ZOR::StencilLightPasses() {
    C3DAPIBASE* api = RenderDevice;
    Pass F(this, this);
    // 19a. Point clouds.
    for (int i = 0; i < NbWorldObjects; i++)
        if (WorldObjects[i] && WorldObjects[i]->nFaces == 0 && WorldVisible[i] && F.InView(i)) DrawPointClouds(i, -777, 0);
    // 19c-d.
    BuildLightGroups();
    for (int L = 2; L >= 0; L--) {
        for (const LightGroupNode& node : LightGroups[L]) {
            const int light = node.Light;
            // 1-5. The casters' volumes mark the light's shadow.
            api->ClearStencilBuffer();
            api->SetParams(11, 0);
            api->SetParams(9, 20);
            for (int i = 0; i < NbWorldObjects; i++) WorldFrame[(size_t)i].DrawMark = 0;
            bool drawn = false;
            for (int n = 0; n < NbAddedObjects; n++) drawn = F.AddedVolume(n, light, L) || drawn;
            api->SetParams(11, 1);
            drawn = ClonesStencilBufferShadowing(light, this) || drawn;
            api->SetParams(11, 0);
            drawn = BonedVolumes(this, light) || drawn;
            drawn = SecondaryVolumes(light, L) || drawn;
            // 6.
            StencilColourPass(api);
            WhereStencilIsNotZero(api);
            api->SetParams(11, 0);
            api->SetParams(21, 265);
            api->SetParams(4, 1);
            for (int i = 0; i < NbWorldObjects; i++) WorldFrame[(size_t)i].DrawMark = 0;
            if (!drawn) continue;
            // 7. The light where the stencil is 0; plain objects darkened where it is not.
            LightPassDone[(size_t)DoneIndex(light)] = 1;
            LightPassLog.push_back({light, 1});
            ShadowedLightPass(node, L, 0);
        }
        // 8.
        LightGroups[L].clear();
    }
}

void ZOR::ShadowedLightPass(const LightGroupNode& node, int L, int maps) {
    C3DAPIBASE* api = RenderDevice;
    Pass F(this, this);
    const int light = node.Light;
    // Stencil marks (volumes, or the receivers of maps) keep the light off the shadowed pixels;
    // maps read by the lighting effects shadow without them.
    const bool stencil = maps <= 1;
    auto lit = [&] {
        if (stencil) WhereStencilIsZero(api);
    };
    auto unlit = [&] {
        if (stencil) WhereStencilIsNotZero(api);
    };
    globalActualLight = light == DAY ? DAY : 1;
    LightHook(this, light, 1, PreShaderExterior, PreShaderLighting);
    api->SetParams(11, 4);
    api->SetParams(1, 1);
    api->SetParams(1, 17);
    if (!stencil) api->SetParams(9, 20);
    for (int i : node.Objects) {
        CObject3D* o = WorldObjects[i];
        if (!o) continue;
        WorldFrame[(size_t)i].DrawMark = 1;
        AllGroups(api);
        if (!F.Smoothing(i)) {
            if (!F.TakesPart(i) || WorldFrame[(size_t)i].TreeDrawn) continue;
            if (stencil) {
                if (L == 2) continue;
                if (WorldKind(o) == KIND_EMPTY) FrontClockwise(api, false);
                else FrontCounterClockwise(api, false);
                WhereStencilIsNotZero(api);
                api->SetFixedContextParameters(0, L == 0 ? worldpart_without_light_0 : worldpart_without_light_1);
                F.Plain(i);
                api->SetFixedContextParameters(0, nullptr);
            } else if (L == 0) {
                // The lightmapped object darkened where the maps shadow it.
                api->SetParams(11, 2);
                F.MapShadowed(i, maps);
                api->SetParams(11, 0);
            }
            continue;
        }
        if (!F.TakesPart(i)) continue;
        FrontClockwise(api, false);
        lit();
        F.AddLight(i, light, true);
        unlit();
    }
    api->SetEffect(nullptr);
    api->SetEffectContext(nullptr);
    api->SetParams(11, 0);
    ClonesDrawingSelfShadows(light, stencil, this);
    Run(PreShaderAfterClones);
    lit();
    BonedLit(this, light, stencil);
    SecondaryLit(light, stencil, 0);
    unlit();
    api->SetParams(11, 0);
    FrontClockwise(api, false);
    for (int i = 0; i < NbWorldObjects; i++)
        if (WorldObjects[i] && WorldObjects[i]->nFaces == 0 && WorldVisible[i] && F.InView(i)) DrawPointClouds(i, light, 0);
    F.AddedLit(light, stencil);
    Run(PreShaderAfterTime);
    SecondaryLit(light, stencil, 1);
    // Reflecting exterior objects take the day light as water.
    api->SetParams(11, 0);
    api->SetParams(1, 1);
    api->SetParams(1, 17);
    AllGroups(api);
    for (int i : node.Objects) {
        if (!WorldObjects[i]) continue;
        WorldFrame[(size_t)i].DrawMark = 1;
        if (!F.TakesPart(i) || !F.Smoothing(i) || WorldKind(WorldObjects[i]) != KIND_EXTERIOR || !F.Water(i)) continue;
        WorldFrame[(size_t)i].SlotDone[0] = 1;
        lit();
        F.WaterLight(i);
        unlit();
    }
    AllGroups(api);
    globalActualLight = light == DAY ? DAY : 1;
    LightHook(this, light, 1, AfterShaderExterior, AfterShaderLighting);
    api->SetParams(21, 265);
    api->SetParams(11, 0);
    if (stencil) StencilClean = 0;
}

void ZOR::PlainLightPasses() {
    C3DAPIBASE* api = RenderDevice;
    Pass F(this, this);
    api->SetParams(11, 0);
    const int n = std::min(api->NumberOfLights, NUMBER_OF_LIGHTS);
    if (!DaylightOn) LightPassDone[0] = -1;
    if (!LightsOn)
        for (int i = 1; i <= n; i++) LightPassDone[(size_t)i] = -1;
    FrontClockwise(api, F.inverse);
    AllGroups(api);
    for (int i = 0; i <= n; i++) {
        if (LightPassDone[(size_t)i] != 0) continue;
        const int light = i == 0 ? DAY : i - 1;
        LightPassLog.push_back({light, 0});
        LightHook(this, light, 0, PreShaderExterior, PreShaderLighting);
        FrontClockwise(api, F.inverse);
        api->SetParams(11, 4);
        for (int w = 0; w < NbWorldObjects; w++) {
            if (!F.TakesPart(w) || !F.Smoothing(w)) continue;
            if (WorldKind(WorldObjects[w]) == KIND_EXTERIOR && F.Water(w)) {
                if (light == DAY && !InverseCulling && WorldObjects[w]->LightSlots[0] == DAY && !WorldFrame[(size_t)w].SlotDone[0])
                    F.WaterLight(w);
                continue;
            }
            F.AddLight(w, light, false);
        }
        FrontClockwise(api, F.inverse);
        for (int w = 0; w < NbWorldObjects; w++)
            if (WorldObjects[w] && WorldObjects[w]->nFaces == 0 && WorldVisible[w] && F.InView(w)) DrawPointClouds(w, light, 0);
        ClonesDrawingSelfShadows(light, false, this);
        api->SetParams(11, 4);
        BonedLit(this, light, false);
        SecondaryLit(light, false, -1);
        F.AddedLit(light, false);
    }
    CurrentLightSlot = -1;
    if (AddedObjectsOn && !InverseCulling) {
        AddedAfterLights(this);
        SecondaryAfterLights();
    }
}
