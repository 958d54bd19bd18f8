// The scene frames with shadow maps. They are the stencil frame (stencilframe.cpp) with its
// stencil volumes replaced by the lights' maps: the day light's orthographic map and the four
// perspective maps of a point light (shadowmapday.cpp, shadowmapfour.cpp). The single-map frame
// (shadow method 1) marks each light's receivers in the stencil buffer and adds the light where
// no mark is; the directional (2) and soft (3) frames point the working effect slots at the
// lighting effects that read the maps (hard and soft ones) and add the light through them.
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/shadowmapdraw.h"
#include "scene/zor.h"
#include "script/fonction.h"

#include <algorithm>

namespace {

constexpr int DAY = -666;

void Run(Fonction* hook) {
    if (hook) hook->intExecute(nullptr, nullptr);
}

// The working slots of the directional and soft frames: (slot, at the frame's start and after
// its light loop, for the day light's pass, for a point light's pass soft and hard). The first two
// columns name the effect of the soft frame and, second, that of the directional one; -1 empties
// the slot. The directional frame's point lights take the hard effects: its map passes give the
// maps' matrices to those alone, and soft ones would draw as if nothing shadowed.
struct SlotRow {
    int slot;
    int start[2], day[2], point, pointHard;
};
constexpr SlotRow SLOTS[] = {
    {effect_BUMPWO, {effect_BUMPWO_BASIC, effect_BUMPWO_BASIC}, {effect_BUMPWO_ONE_SOFT, effect_BUMPWO_ONE},
     effect_BUMPWO_FOURTY_SOFT, effect_BUMPWO_FOURTY},
    {effect_BUMPWO_A, {effect_BUMPWO_A_BASIC, effect_BUMPWO_A_BASIC}, {effect_BUMPWO_A_ONE_SOFT, effect_BUMPWO_A_ONE},
     effect_BUMPWO_A_FOURTY_SOFT, effect_BUMPWO_A_FOURTY},
    {effect_BUMPWO_D, {effect_BUMPWO_D_BASIC, effect_BUMPWO_D_BASIC}, {effect_BUMPWO_D_ONE_SOFT, effect_BUMPWO_D_ONE},
     -1, -1},
    {effect_BUMPWO_D_MIX, {effect_BUMPWO_D_MIX_ONE_SOFT, effect_BUMPWO_D_MIX_ONE},
     {effect_BUMPWO_D_MIX_ONE_SOFT, effect_BUMPWO_D_MIX_ONE}, -1, -1},
    {effect_BUMPWO_MORPH, {effect_BUMPWO_MORPH_BASIC, effect_BUMPWO_MORPH_BASIC},
     {effect_BUMPWO_MORPH_ONE_SOFT, effect_BUMPWO_MORPH_ONE}, effect_BUMPWO_MORPH_FOURTY_SOFT,
     effect_BUMPWO_MORPH_FOURTY},
    {effect_BUMPWO_A_MORPH, {effect_BUMPWO_A_MORPH_BASIC, effect_BUMPWO_A_MORPH_BASIC},
     {effect_BUMPWO_A_MORPH_ONE_SOFT, effect_BUMPWO_A_MORPH_ONE},
     effect_BUMPWO_A_MORPH_FOURTY_SOFT, effect_BUMPWO_A_MORPH_FOURTY},
    {effect_BUMPWO_D_MORPH, {effect_BUMPWO_D_MORPH_BASIC, effect_BUMPWO_D_MORPH_BASIC},
     {effect_BUMPWO_D_MORPH_ONE_SOFT, effect_BUMPWO_D_MORPH_ONE}, -1, -1},
    {effect_BUMPWO_D_MIX_MORPH, {effect_BUMPWO_D_MIX_MORPH_ONE_SOFT, effect_BUMPWO_D_MIX_MORPH_ONE},
     {effect_BUMPWO_D_MIX_MORPH_ONE_SOFT, effect_BUMPWO_D_MIX_MORPH_ONE}, -1, -1},
    {effect_BUMP2, {effect_BUMP2_BASIC, effect_BUMP2_BASIC}, {effect_BUMP2_ONE_SOFT, effect_BUMP2_ONE},
     effect_BUMP2_FOURTY_SOFT, effect_BUMP2_FOURTY},
    {effect_BUMP_ENVMAP, {effect_BUMP_ENVMAP_BASIC, effect_BUMP_ENVMAP_BASIC},
     {effect_BUMP_ENVMAP_ONE_SOFT, effect_BUMP_ENVMAP_ONE}, effect_BUMP_ENVMAP_FOURTY_SOFT,
     effect_BUMP_ENVMAP_FOURTY},
    {effect_BUMP_ENVMAP_MORPH, {effect_BUMP_ENVMAP_MORPH_BASIC, effect_BUMP_ENVMAP_MORPH_BASIC},
     {effect_BUMP_ENVMAP_MORPH_ONE_SOFT, effect_BUMP_ENVMAP_MORPH_ONE},
     effect_BUMP_ENVMAP_MORPH_FOURTY_SOFT, effect_BUMP_ENVMAP_MORPH_FOURTY},
    {effect_MORPH_EMPTY, {effect_MORPH_EMPTY_BASIC, effect_MORPH_EMPTY_BASIC},
     {effect_MORPH_EMPTY_ONE_SOFT, effect_MORPH_EMPTY_ONE}, effect_MORPH_EMPTY_FOURTY_SOFT,
     effect_MORPH_EMPTY_FOURTY},
    {effect_MORPH_PLAIN, {effect_MORPH_PLAIN_BASIC, effect_MORPH_PLAIN_BASIC},
     {effect_MORPH_PLAIN_ONE_SOFT, effect_MORPH_PLAIN_ONE}, effect_MORPH_PLAIN_FOURTY_SOFT,
     effect_MORPH_PLAIN_FOURTY},
};

// The soft four-map effects given the light's penumbra.
constexpr int FALLOFF_EFFECTS[] = {effect_BUMP2_FOURTY_SOFT,         effect_BUMPWO_FOURTY_SOFT,
                                   effect_BUMPWO_MORPH_FOURTY_SOFT,  effect_BUMPWO_A_FOURTY_SOFT,
                                   effect_BUMPWO_A_MORPH_FOURTY_SOFT, effect_BUMP_ENVMAP_FOURTY_SOFT,
                                   effect_BUMP_ENVMAP_MORPH_FOURTY_SOFT, effect_MORPH_EMPTY_FOURTY_SOFT,
                                   effect_MORPH_PLAIN_FOURTY_SOFT};

}  // namespace

void ZOR::DrawSHDMAP(CVector eye, CVector target, float width, float height, int, bool, bool reflectors, bool shadows,
                     bool drawReflections, int shadowLevel) {
    DrawFrame(1, eye, target, width, height, reflectors, shadows, drawReflections, shadowLevel);
}

void ZOR::DrawDIRECTSHDMAP(CVector eye, CVector target, float width, float height, int, bool, bool reflections,
                           bool stencilShadows, bool stencilReflections, int lightSlotsThreshold) {
    DrawFrame(2, eye, target, width, height, reflections, stencilShadows, stencilReflections, lightSlotsThreshold);
}

void ZOR::DrawSOFTSHDMAP(CVector eye, CVector target, float width, float height, int, bool, bool reflections,
                         bool stencilShadows, bool stencilReflections, int lightSlotsThreshold) {
    DrawFrame(3, eye, target, width, height, reflections, stencilShadows, stencilReflections, lightSlotsThreshold);
}

void FourMapDirections(CVector out[4]) {
    const CMatrix& M = MATRIXROTATIONLIGHTFOURTY;
    const CVector r0{M.m[0][0], M.m[0][1], M.m[0][2]}, r1{M.m[1][0], M.m[1][1], M.m[1][2]};
    const CVector r2{M.m[2][0], M.m[2][1], M.m[2][2]}, r3{M.m[3][0], M.m[3][1], M.m[3][2]};
    CVector P[4] = {vsub(r3, r1), vsub(vadd(r3, vscale(r1, 0.5f)), r0),
                    vsub(vadd(r3, vscale(vadd(r0, r1), 0.5f)), vscale(r2, 0.8660254f)),
                    vadd(vadd(r3, vscale(vadd(r0, r1), 0.5f)), vscale(r2, 0.8660254f))};
    const CVector mean = vscale(vadd(vadd(P[0], P[1]), vadd(P[2], P[3])), 0.25f);
    for (CVector& p : P) p = vsub(p, mean);
    static const int FACES[4][3] = {{0, 1, 3}, {0, 1, 2}, {0, 2, 3}, {1, 2, 3}};
    for (int k = 0; k < 4; k++) {
        out[k] = vscale(vadd(vadd(P[FACES[k][0]], P[FACES[k][1]]), P[FACES[k][2]]), 1.0f / 3.0f);
        out[k].Normalise();
    }
}

// The working slots by column (0 the frame's start, 1 the day light's pass, 2 a point light's
// pass, 3 after the light loop), in this scene and its secondary scenes.
void ZOR::MapFrameSlots(int technique, int column) {
    const int t = technique == 3 ? 0 : 1;
    auto set = [&](ZOR* s) {
        for (const SlotRow& r : SLOTS) {
            int e = column == 1 ? r.day[t] : column == 2 ? (technique == 2 || DynamicShadowMode == 2 ? r.pointHard : r.point) : r.start[t];
            if (column == 3 && r.slot == effect_BUMPWO_D_MIX) e = effect_BUMPWO_D_BASIC;
            if (column == 3 && r.slot == effect_BUMPWO_D_MIX_MORPH) e = effect_BUMPWO_D_MORPH_BASIC;
            s->EffectSlots[r.slot] = e >= 0 ? EffectSlots[e] : nullptr;
        }
        const bool bump = WaterEffectBump != 0;
        if (column == 0 || column == 3) {
            s->EffectSlots[effect_WATER] = EffectSlots[bump ? effect_WATER_BUMP : effect_WATER_BASIC];
            s->EffectSlots[effect_WATER_ALT] = s->EffectSlots[effect_WATER];
            s->EffectSlots[effect_WATER_AMB] = EffectSlots[bump ? effect_WATER_AMB_BUMP : effect_WATER_AMB_BASIC];
            s->EffectSlots[effect_WATER_ONE] = EffectSlots[bump ? effect_WATER_ONE_BUMP : effect_WATER_ONE_BASIC];
            if (technique == 3)
                s->EffectSlots[effect_WATER_ONE_SOFT] = EffectSlots[bump ? effect_WATER_ONE_SOFT_BUMP : effect_WATER_ONE_SOFT_BASIC];
        } else if (column == 1) {
            s->EffectSlots[effect_WATER_ALT] = EffectSlots[technique == 3 ? effect_WATER_ONE_SOFT : effect_WATER_ONE];
        }
    };
    set(this);
    if (!IsSecondaryScene)
        for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next)
            if (e->data && e->data->Scene && e->data->Scene != this) set(e->data->Scene);
}

// The view and reflection matrices of the effects the map frames add to the stencil frame's.
void ZOR::MapFrameViews() {
    for (int e : {effect_AMBIENT_ONE, effect_AMBIENT_MORPH_ONE, effect_AMBIENT_FOURTY, effect_AMBIENT_MORPH_FOURTY,
                  effect_BUMPWO_D_MIX, effect_BUMPWO_D_MIX_MORPH})
        if (CVertexBuffer* x = EffectSlots[e]) {
            x->setMatrixViewProj("VIEWPROJ");
            x->setMatrix("REFLEC", RenderDevice->Reflection);
        }
}

// The receiving effects of the maps in this scene and its secondary scenes: four maps or one.
void ZOR::MapEffectsOf(bool four) {
    auto give = [&](ZOR* s) {
        s->ShadowMapEffect = EffectSlots[four ? effect_SHADOWMAPPING4 : effect_SHADOWMAPPING1];
        s->ShadowMapEffectMorph = EffectSlots[four ? effect_SHADOWMAPPING4_MORPH : effect_SHADOWMAPPING1_MORPH];
        s->ShadowMapEffectTree = EffectSlots[four ? effect_SHADOWMAPPING4_TREE : effect_SHADOWMAPPING1_TREE];
    };
    give(this);
    if (!IsSecondaryScene)
        for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next)
            if (e->data && e->data->Scene && e->data->Scene != this) give(e->data->Scene);
}

// The maps of light `light` of light group g: the day light's (nothing in a scene without
// exterior objects or, in the single-map frame, with interior ones only) or a point light's
// four; true when a caster was drawn. The device is back on `surface` with `view` loaded, the
// maps on the texture stages the receivers or the lighting effects read.
bool ZOR::MapLightMaps(int technique, int g, wolight* lit, int light, CMatrix view, int surface) {
    C3DAPIBASE* api = RenderDevice;
    bool mapped = false;
    if (light == DAY) {
        if (technique == 1 ? InteriorOnly : NoExteriorObjects) return false;
        MapEffectsOf(false);
        CVector sun = DaylightPosition;
        mapped = MainSingleShadowMapping(g, view, lit, DAY, sun, surface) != 0;
        if (technique >= 2) MapFrameSlots(technique, 1);
        BackToDrawingSurface(surface);
        api->LoadViewMatrix(view);
        api->SetEffectContext(nullptr);
        api->SetTexture(ShadowMapSurface);
        return mapped;
    }
    const CLightAPI* L = DeviceLight(light);
    if (!L) return false;
    const bool probe = technique >= 2 && FourtyProbeSurface != 0;
    if (probe) {
        ShadowFov = PROBE_VALUE_FOV;
        ShadowAspect = PROBE_VALUE_ASPECT;
    }
    MapEffectsOf(true);
    CVector dirs[4];
    FourMapDirections(dirs);
    int any = 0;
    FourMapPassMode = 2;
    for (int k = 0; k < 4; k++) any |= MainSingleShadowMappingFourty(k, g, view, lit, light, dirs[k], surface);
    ShadowFov = ANGLE_FOURTY;
    ShadowAspect = 1.0f;
    if (probe) GatherFourMaps();  // one tetrahedron face of the probe surface each
    FourMapPassMode = 0;
    mapped = any != 0;
    BackToDrawingSurface(surface);
    api->LoadViewMatrix(view);
    if (technique == 1) {
        if (mapped) MainSingleShadowMappingStencil(g, view, lit, light, dirs[3], surface);
    } else {
        if (mapped && technique == 3) {
            const float p = light < SCENE_LIGHT_OPTIONS ? SoftPenumbra[light] : 0.0f;
            const CVector falloff = vmake(p, p, p);
            for (int e : FALLOFF_EFFECTS)
                if (CVertexBuffer* x = EffectSlots[e]) x->setVector("FALLOFF", falloff);
            SetupShadersFalloff(falloff);
        }
        api->SetEffectContext(nullptr);
        if (probe) {
            api->SetTexture(api->SecondaryTextureFromSurface(FourtyProbeSurface));
        } else {
            StageMaps();
        }
        MapFrameSlots(technique, 2);
    }
    MapEffectsOf(false);
    return mapped;
}

void ZOR::MapLightPasses(int technique, CMatrix view, int surface) {
    C3DAPIBASE* api = RenderDevice;
    for (int i = 0; i < NbWorldObjects; i++)
        if (WorldObjects[i] && WorldObjects[i]->nFaces == 0 && WorldVisible[i] && WorldFrame[(size_t)i].FrameVisible)
            DrawPointClouds(i, -777, 0);
    if (technique == 1) {
        api->ClearStencilBuffer();
        ShadowStencilCleared = 1;
    }
    BuildLightGroups();
    // The map passes match the casters through the lights kept with them while the frame does;
    // the directional and soft frames' lighting effects read their level of the pass.
    const int stored = StoredLightsMode, kind = ShadowPassKind;
    StoredLightsMode = UseLightSlots;
    if (technique >= 2) ShadowPassKind = 2;
    const CVector multi = VECTOR_MULTI;
    // The single-map frame draws the lights of the first two slots, the others all three.
    for (int g = 0; g < (technique == 1 ? 2 : 3); g++) {
        for (const LightGroupNode& node : LightGroups[g]) {
            const int light = node.Light;
            for (int i = 0; i < NbWorldObjects; i++) {
                if (!WorldObjects[i]) continue;
                WorldObjects[i]->SeenMark = 0;
                WorldFrame[(size_t)i].DrawMark = 0;
            }
            if (light == DAY) {
                VECTOR_MULTI = SoftMulti;
                MultiShaders();
            } else {
                SetupVarsShadowMapping(light);
            }
            api->SetParams(18, 65);
            api->SetParams(21, 265);
            wolight lit;
            for (int i : node.Objects) lit.Objects.Add(i);
            const bool mapped = MapLightMaps(technique, g, &lit, light, view, surface);
            lit.Objects.Free();
            // The lighting effects now in the working slots take the camera's matrices.
            if (technique >= 2)
                for (int e : {effect_BUMPWO, effect_BUMP_ENVMAP, effect_BUMP_ENVMAP_MORPH, effect_BUMPWO_MORPH, effect_BUMPWO_A,
                              effect_BUMPWO_A_MORPH, effect_BUMPWO_D, effect_BUMPWO_D_MIX, effect_BUMPWO_D_MORPH,
                              effect_BUMPWO_D_MIX_MORPH, effect_AMBIENT_ONE, effect_AMBIENT_MORPH_ONE, effect_AMBIENT_FOURTY,
                              effect_AMBIENT_MORPH_FOURTY})
                    if (CVertexBuffer* x = EffectSlots[e]) {
                        x->setMatrixViewProj("VIEWPROJ");
                        x->setMatrix("REFLEC", api->Reflection);
                    }
            if (mapped) {
                LightPassDone[light == DAY ? 0 : (size_t)light + 1] = 1;
                LightPassLog.push_back({light, 1});
                if (technique == 1) {
                    api->SetParams(9, 21);
                    api->SetParams(12, 29);
                    api->SetParams(30, 0);
                    api->SetParams(11, 0);
                } else {
                    SetupSecondarySceneSizeValue(light);
                }
                ShadowedLightPass(node, g, technique == 1 ? 1 : light == DAY ? 2 : 4);
            } else if (technique == 1) {
                globalActualLight = light == DAY ? DAY : 1;
                PreShaderLightIndex = light;
                PreShaderShadowing = 1;
                PreShaderDetails = 0;
                PreShaderLightType = light == DAY ? 0 : 1;
                Run(light == DAY ? AfterShaderExterior : AfterShaderLighting);
            }
            if (technique >= 2) MapFrameSlots(technique, 0);
            api->SetParams(21, 265);
            api->SetParams(11, 0);
        }
        VECTOR_MULTI = multi;
        MultiShaders();
    }
    for (auto& group : LightGroups) group.clear();
    StoredLightsMode = stored;
    ShadowPassKind = kind;
    api->SetParams(9, 20);
}
