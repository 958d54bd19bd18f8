// Dynamic lights: one additive pass of a device light over the view the frame has drawn (a point
// light, a spot, a spot projecting a texture), with its shadows by stencil volumes or by shadow
// maps, and the driver that gathers the lights carried by added objects and draws their passes.
#include "scene/lightsets.h"
#include "scene/stencilpass.h"
#include "scene/zor.h"

#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/effectparams.h"
#include "scene/secondary.h"
#include "scene/worldboxes.h"
#include "script/fonction.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace stencilframe;
using namespace lightsets;

// The first counter goes up once for a pass that found its light, the second once for a pass that
// drew shadows. DrawDynamicLighting zeroes both, then compares the second before and after a pass
// to log whether that light was shadowed.
int DRAWDYNAMICLIGHTS_NB = 0, DRAWDYNAMICLIGHTSSHADOWS_NB = 0;
// Rewritten at the start of every pass: 4 when shadowMethod is 0, otherwise 0. It is handed to the
// device again just before the lit objects are redrawn, and LightPass sets that parameter back to
// 0 on leaving.
int dyn_zbias_value = 4;

// Builds the four corners of a tetrahedron from the matrix rows (R3 the origin, R0 to R2 the
// axes), then returns the unit directions from its centre through its four faces. With an identity
// matrix the recentred corners are (0, -1.125, 0), (-1, 0.375, 0) and (0.5, 0.375, -/+0.866), and
// out[3] is (0, 1, 0).
void ZOR::FourMapDirections(CVector out[4]) {
    const CMatrix& M = MATRIXROTATIONLIGHTFOURTY;
    const CVector R0 = vmake(M.m[0][0], M.m[0][1], M.m[0][2]), R1 = vmake(M.m[1][0], M.m[1][1], M.m[1][2]);
    const CVector R2 = vmake(M.m[2][0], M.m[2][1], M.m[2][2]), R3 = vmake(M.m[3][0], M.m[3][1], M.m[3][2]);
    CVector P[4] = {vsub(R3, R1), vsub(vadd(R3, vscale(R1, 0.5f)), R0),
                    vsub(vadd(R3, vscale(vadd(R0, R1), 0.5f)), vscale(R2, 0.8660254f)),
                    vadd(vadd(R3, vscale(vadd(R0, R1), 0.5f)), vscale(R2, 0.8660254f))};
    const CVector mean = vscale(vadd(vadd(P[0], P[1]), vadd(P[2], P[3])), 0.25f);
    // Taking the mean away removes the matrix translation, so only its axes influence the
    // directions. It also puts the centre at the origin, which lets a face's average serve
    // directly as a direction.
    for (CVector& p : P) p = vsub(p, mean);
    // A row leaves out one corner (2, 3, 1, then 0), so direction k points away from the corner it
    // omits. The row order fixes which map receives which direction.
    const int faces[4][3] = {{0, 1, 3}, {0, 1, 2}, {0, 2, 3}, {1, 2, 3}};
    for (int k = 0; k < 4; k++) {
        CVector d = vscale(vadd(vadd(P[faces[k][0]], P[faces[k][1]]), P[faces[k][2]]), 1.0f / 3.0f);
        d.Normalise();
        out[k] = d;
    }
}

// The secondary scenes hold their own copy of the mode and draw within the same passes, so a write
// to the field of this scene alone would leave them in another mode.
void ZOR::SetDynamicShadowMode(int mode) {
    DynamicShadowMode = mode;
    EachSecondary(this, [mode](SecondaryScene*, ZOR* S) { S->DynamicShadowMode = mode; });
}

// Gives the projecting spot effects the inverse of the range as (1/range, -1/range, 0): a range of
// 4 gives (0.25, -0.25, 0). A range of 0 gives a zero vector rather than a division by zero. Null
// effect slots are passed over.
void UpdateShaderSpot(ZOR* scene, float range) {
    if (!scene) return;
    const float r = range != 0 ? 1.0f / range : 0.0f;
    const CVector radius = vmake(r, -r, 0);
    std::vector<int> slots = {effect_BUMP2_SPM, effect_BUMPWO_SPM, effect_BUMPWO_MORPH_SPM, effect_MORPH_EMPTY_SPM,
                              effect_MORPH_PLAIN_SPM};
    // The sets add up with the mode: modes 0 and 1 update the plain projector effects alone, mode
    // 2 adds the map-sampling ones, and mode 3 passes both tests and so updates the soft ones too.
    if (scene->DynamicShadowMode >= 2)
        slots.insert(slots.end(), {effect_BUMP2_SPOTM, effect_BUMPWO_SPOTM, effect_BUMPWO_MORPH_SPOTM, effect_MORPH_EMPTY_SPOTM,
                                   effect_MORPH_PLAIN_SPOTM});
    if (scene->DynamicShadowMode == 3)
        slots.insert(slots.end(), {effect_BUMP2_SPOTM_SOFT, effect_BUMPWO_SPOTM_SOFT, effect_BUMPWO_MORPH_SPOTM_SOFT,
                                   effect_MORPH_EMPTY_SPOTM_SOFT, effect_MORPH_PLAIN_SPOTM_SOFT});
    for (int x : slots)
        if (scene->EffectSlots[x]) scene->EffectSlots[x]->setVector("Radius", radius);
}

// A point light has no axis, so the direction passed is a zero vector; LightPass reads the
// direction for the two spot kinds only.
void ZOR::DrawDynamicLight(int n, int shadows) { LightPass(n, KIND_POINT, vmake(0, 0, 0), shadows, 0); }
void ZOR::DrawSpotLight(int n, CVector direction, int shadows) { LightPass(n, KIND_SPOT, direction, shadows, 0); }
void ZOR::DrawSpotLightMap(int n, CVector direction, int shadows, int map) {
    LightPass(n, KIND_SPOT_MAP, direction, shadows, map);
}


void ZOR::DrawSpotLight(int n, CObject3D* object, int sign, int shadows) { DrawSpotLight(n, SpotAxis(object, sign), shadows); }
// k names an added object and its sign chooses the way along the axis. Zero means no object, and
// then no pass is drawn at all.
void ZOR::DrawSpotLight(int n, int k, int shadows) {
    if (k != 0) DrawSpotLight(n, SpotAxis(AddedOfIndex(this, k), k), shadows);
}
void ZOR::DrawSpotLightMap(int n, CObject3D* object, int sign, int shadows, int map) {
    DrawSpotLightMap(n, SpotAxis(object, sign), shadows, map);
}
void ZOR::DrawSpotLightMap(int n, int k, int shadows, int map) {
    if (k != 0) DrawSpotLightMap(n, SpotAxis(AddedOfIndex(this, k), k), shadows, map);
}

// Draws one whole pass for light n. The shadow stage leaves its result in the stencil or in the
// maps and selects the working effect set; the marks then choose the receivers, which are drawn
// again with that set. Without a device or a light it returns before changing any state.
void ZOR::LightPass(int n, int kind, CVector direction, int shadows, int map) {
    C3DAPIBASE* api = RenderDevice;
    const CLightAPI* L = api ? DeviceLight(n) : nullptr;
    if (!L) return;
    Frames();
    const CVector lp = L->Position;
    const float R = L->Range, a = L->Attenuation;
    const bool spot = kind != KIND_POINT, spotMap = kind == KIND_SPOT_MAP;
    // 1. Entry.
    dyn_zbias_value = shadowMethod == 0 ? 4 : 0;
    // A point pass leaves the value alone, so it keeps the one its caller set: DrawDynamicLighting
    // puts 3 there for a light from a secondary scene and -1 for the others.
    if (kind == KIND_SPOT) globalActualLight = -2;
    if (spotMap) globalActualLight = -3;
    // The mode found on entry is kept because a forced mode replaces it for this pass, here and in
    // the secondary scenes. The last statement of the pass puts it back, so an early return added
    // below this point would leave the forced mode in place.
    const int entryMode = DynamicShadowMode;
    if (ForcedDynamicShadowMode >= 0) SetDynamicShadowMode(ForcedDynamicShadowMode);
    const int mode = DynamicShadowMode;
    DRAWDYNAMICLIGHTS_NB++;
    api->SetParams(4, 1);
    api->SetParams(4, 5);
    api->SetParams(1, 1);
    api->SetParams(1, 17);
    api->LoadViewMatrix(CameraViewMatrix);
    api->SetParams(14, 0);
    api->SetParams(9, 20);
    api->SetParams(1, 1);
    api->SetParams(1, 266);
    // 2. Zone marks: the world objects whose box holds the light, and their neighbours.
    ZoneMarks(this, lp);
    const CMatrix viewMatrix = CameraViewMatrix;
    // The map passes and the projector read the shadow level of a dynamic light: the mode (1
    // receivers marked, 2 and 3 the maps sampled) while its maps are drawn.
    const int level = ShadowLevel, lightLevel = ShadowLevelLight, kindOfPass = ShadowPassKind;
    // Mode 0 means stencil volumes, so maps are in play only when shadows are asked for and the
    // mode is not 0. The three globals overridden here are restored after the shadow stage, before
    // the receivers are drawn.
    const bool maps = shadows && mode != 0;
    if (maps) {
        ShadowLevel = ShadowLevelLight = mode;
        ShadowPassKind = 1;
    }
    // The projector of a spot map: its projection and the light's position to the map effects
    // (those that also sample its shadow map among them in the sampled modes).
    if (spotMap) {
        // Setting up the projector replaces both the view and the projection. The saved state lets
        // BackToDrawingSurface return to the surface in use, and the camera view is loaded again
        // afterwards, since the shadow stage starts from it.
        const int saved = api->States.getState(74);
        CMatrix M;
        M.Id();
        M.View(lp, direction, 0);
        api->SetProjectionFov(135.0f);
        api->LoadViewMatrix(M);
        CVector eye = lp;
        AffectRefsEffectsSpotMap(eye);
        BackToDrawingSurface(saved);
        api->LoadViewMatrix(viewMatrix);
    }
    // 3. Shadow stage.
    bool drawn = false;
    // Caster has to be tested first, because the second test dereferences the object pointer.
    auto markAdded = [&]() {
        for (int i = 0; i < NbAddedObjects && i < SCENE_OBJECTS; i++) {
            AddedFrame[(size_t)i].DrawMark = 0;
            if (Caster(this, i) && WithinReach(AddedObjects[i], AddedObjects[i]->MatrixObj.Translation(), lp, R))
                AddedFrame[(size_t)i].DrawMark = 1;
        }
    };
    // A pass without shadows still has to choose its working effects: the projector set for a spot
    // with a texture, the basic set for a point light and for a plain spot alike.
    if (!shadows) {
        if (spotMap) {
            api->SetEffectContext(nullptr);
            AllGroups(api);
            api->SetParams(21, 265);
            api->SetParams(11, 1);
            api->SetParams(1, 1);
        }
        if (mode == 0) ClearStencilUnlessClean(this);
        api->SetParams(1, 1);
        FrontClockwise(api, false);
        markAdded();
        CopySet(this, spotMap ? SPM : BASIC);
    } else if (mode == 0) {
        api->SetEffect(nullptr);
        ClearStencilUnlessClean(this);
        api->SetParams(11, 1);
        api->SetParams(1, 1);
        FrontClockwise(api, false);
        // Added objects of the scene (only the sole caster when one is named).
        for (int i = 0; i < NbAddedObjects && i < SCENE_OBJECTS; i++) {
            // The mark is cleared before any test, so an object that is skipped does not keep a
            // mark from the zone stage or from an earlier light.
            AddedFrame[(size_t)i].DrawMark = 0;
            if (!Caster(this, i) || (SoleShadowCaster >= 0 && i != SoleShadowCaster)) continue;
            CObject3D* o = AddedObjects[i];
            SetMorph(i);
            const CVector p = o->MatrixObj.Translation();
            if (!WithinReach(o, p, lp, R)) continue;
            AddedFrame[(size_t)i].DrawMark = 1;
            AddedVolume(this, this, i, n, lp, HasKeys(i) > 0);
            // Records that the stencil now holds shadow data. Step 5 turns the stencil test on
            // only when this is set, so a light that reaches no caster is drawn without it.
            drawn = true;
        }
        // Boned casters and those of the secondary scenes within 4 of their radius (or 6).
        auto nearCaster = [&](const CObject3D* o, CVector p) {
            const float d = Distance(p, lp);
            return d < o->Radius + 4.0f || d < 6.0f;
        };
        // Handles the world objects that have a bone tree. The container index is looked up in
        // this scene's tables even when S is a secondary scene; a container out of view rules the
        // object out, while an index outside the table does not.
        auto bonedVolumes = [&](ZOR* S) {
            for (int i = 0; i < S->NbWorldObjects && i < SCENE_OBJECTS; i++) {
                CObject3D* o = S->WorldObjects[i];
                if (!o || !S->WorldTrees[i] || !S->WorldShown[(size_t)i]) continue;
                const int c = S->WorldFrame[(size_t)i].ContainerWO;
                if (c >= 0 && c < NbWorldObjects && !WorldFrame[(size_t)c].FrameInView) continue;
                const CVector p = o->MatrixObj.Translation();
                if (!nearCaster(o, p)) continue;
                api->LoadWorldMatrix(o->MatrixObj);
                // The call stands on the left of the || so that it always runs. With drawn first,
                // the volumes of the later objects would be skipped as soon as one had been drawn.
                // The clone calls below are ordered the same way.
                drawn = S->WorldObjectTreeDrawing(n, i, c, p, 2, 0, this) != 0 || drawn;
            }
        };
        // A light limited to one caster has dealt with it in the loop above, so secondary scenes,
        // clones and boned objects add no volumes for it.
        if (SoleShadowCaster < 0) {
            EachSecondary(this, [&](SecondaryScene* s, ZOR* S) {
                // The guard lives until the end of the lambda, so it covers all the reads and
                // draws made for this secondary scene and ends before the next one begins.
                InSecondary placed(this, s);
                for (int j = 0; j < S->NbAddedObjects && j < SCENE_OBJECTS; j++) {
                    CObject3D* o = S->AddedObjects[j];
                    ObjectFrame& f = S->AddedFrame[(size_t)j];
                    f.DrawMark = 0;
                    if (!o || !f.FrameVisible || !CastsShadows(o) || (o->Status2 & TAG_SHADOW) || !S->AddedShown[(size_t)j]) continue;
                    S->SetMorph(j);
                    const CVector p = o->MatrixObj.Translation();
                    if (!nearCaster(o, p)) continue;
                    f.DrawMark = 1;
                    drawn = true;
                    AddedVolume(S, this, j, n, lp, o->nKeys > 0);
                }
            });
            drawn = ClonesStencilBufferShadowingSingleLight(n, 12.0f, this) || drawn;
            bonedVolumes(this);
            EachSecondary(this, [&](SecondaryScene* s, ZOR* S) {
                InSecondary placed(this, s);
                popDataClones(s);
                drawn = S->ClonesStencilBufferShadowingSingleLight(n, 12.0f, this) || drawn;
                bonedVolumes(S);
            });
        }
        // Volumes have been written, so the stencil may no longer be taken as clear by the next
        // pass that calls ClearStencilUnlessClean.
        if (drawn) StencilClean = 0;
        FrontClockwise(api, false);
        // Only the projecting spot changes set here. The other kinds go on with the basic set,
        // which the driver copies before a pass and which every completed pass copies back at its
        // end.
        if (spotMap) CopySet(this, SPM);
    } else {
        const int saved = api->States.getState(74);
        AllGroups(api);
        api->SetParams(21, 265);
        // The map functions are given this copy, so viewMatrix keeps the camera's view to load
        // once the maps are drawn.
        CMatrix view = viewMatrix;
        CVector dirs[4];
        bool mapped = false;
        if (!spot) {
            FourMapDirections(dirs);
            CasterSet(this, effect_SHADOWMAPPING4, effect_SHADOWMAPPING4_MORPH, effect_SHADOWMAPPING4_TREE);
            // The four maps are gathered on a single surface only when that surface exists and the
            // mode samples maps. Mode 1 goes through the stencil instead, so it has no use for the
            // gathered surface.
            const bool probe = FourtyProbeSurface && mode >= 2;
            if (probe) ShadowFov = PROBE_VALUE_FOV, ShadowAspect = PROBE_VALUE_ASPECT;
            // Each of the four maps must be drawn, so the call comes before || mapped. One map
            // with something in it is enough for the light to count as mapped.
            for (int k = 0; k < 4; k++) mapped = SingleShadowMappingFourty(k, view, n, dirs[k], saved) != 0 || mapped;
            // The field of view and the aspect return to their usual values whether or not the
            // probe changed them, so the next pass does not inherit the probe's.
            ShadowFov = ANGLE_FOURTY;
            ShadowAspect = 1.0f;
            if (probe) GatherFourMaps();
        } else {
            CasterSet(this, effect_SHADOWMAPPINGS, effect_SHADOWMAPPINGS_MORPH, effect_SHADOWMAPPINGS_TREE);
            // The stencil step of mode 1 reads dirs[3] for both kinds of light: the fourth face
            // direction of a point light, or the axis of a spot stored here.
            dirs[3] = direction;
            mapped = SingleShadowMappingSpot(view, n, direction, saved, spotMap ? 1 : 0) != 0;
        }
        BackToDrawingSurface(saved);
        api->LoadViewMatrix(viewMatrix);
        // Mode 1 converts the maps into stencil marks once, and the receivers are then drawn with
        // effects that do not sample them. Modes 2 and 3 leave the stencil alone and let the
        // receiving effects read the maps.
        if (mode == 1) {
            ClearStencilUnlessClean(this);
            // Nothing is marked when no map was drawn. The stencil has been cleared just before,
            // so it then holds no shadow.
            if (mapped) SingleShadowMappingStencil(view, n, dirs[3], saved);
            if (spotMap) CopySet(this, SPM);
            else if (!spot) CopySet(this, BASIC);
        } else {
            api->SetEffectContext(nullptr);
            // The gathered surface takes one texture stage. Otherwise a spot binds one map and a
            // point light four, and map k has the number ShadowMapSurface - k, so the numbers run
            // downwards.
            if (!spot && FourtyProbeSurface) {
                api->SetTexture(0, api->SecondaryTextureFromSurface(FourtyProbeSurface));
            } else {
                for (int k = 0; k < (spot ? 1 : 4); k++) api->SetTexture(k, ShadowMapSurface - k);
            }
            const bool soft = mode >= 3;
            // The set depends on the kind of light and on whether the mode is 3 (soft) or 2. It
            // must be copied before the loop below, which writes to whatever effects the working
            // slots hold at that moment.
            CopySet(this, spotMap ? (soft ? SPOTM_SOFT : SPOTM) : spot ? (soft ? SPOT_SOFT : SPOT) : soft ? FOURTY_SOFT : FOURTY);
            // The receiving effects sample the maps through their own samplers, with the
            // shadow-mapping constants (whatever the scene's own technique).
            for (int w : WORKING)
                if (CVertexBuffer* x = EffectSlots[w]) {
                    BindMaps(x);
                    x->setVector("MULTI", VECTOR_MULTI);
                }
        }
        OneMapCasters(this);
        drawn = mapped;
        FrontClockwise(api, false);
        markAdded();
    }
    // From here on the receivers are drawn, and they must see the scene's own shadow level and
    // pass kind again rather than those used for the maps.
    ShadowLevel = level;
    ShadowLevelLight = lightLevel;
    ShadowPassKind = kindOfPass;
    // 4. Light marks, in place of the zone marks.
    EachSecondary(this, [&](SecondaryScene* s, ZOR* S) {
        // No InSecondary guard is held here, so positions come from PlacedAdded rather than from
        // the objects' own matrices. That table may be shorter than the object list, hence the
        // third bound; an object without a placement stays unmarked.
        for (int j = 0; j < S->NbAddedObjects && j < SCENE_OBJECTS && j < (int)s->PlacedAdded.size(); j++) {
            ObjectFrame& f = S->AddedFrame[(size_t)j];
            f.DrawMark = 0;
            const CObject3D* o = S->AddedObjects[j];
            if (!o || !s->PlacedAdded[(size_t)j]) continue;
            if (Caster(S, j) && WithinReach(o, s->PlacedAdded[(size_t)j]->Translation(), lp, R)) f.DrawMark = 1;
        }
    });
    for (int i = 0; i < NbWorldObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = WorldObjects[i];
        ObjectFrame& f = WorldFrame[(size_t)i];
        f.DrawMark = 0;
        if (!o || (WaterEffect && o->Rare->nPlanes > 0)) continue;
        // World objects are marked within half the range plus their radius, added objects below
        // within 0.8 of it. For a range of 20 and a radius of 3 that gives 13 and 19 units. The
        // zone marks are overwritten only now because the shadow stage comes before.
        f.DrawMark = Distance(o->MatrixObj.Translation(), lp) < 0.5f * R + o->Radius;
    }
    for (int i = 0; i < NbAddedObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = AddedObjects[i];
        ObjectFrame& f = AddedFrame[(size_t)i];
        f.DrawMark = 0;
        if (o && f.FrameVisible && AddedShown[(size_t)i] == 1)
            f.DrawMark = Distance(o->MatrixObj.Translation(), lp) < 0.8f * R + o->Radius;
    }
    // 5. Light states and parameters.
    api->LoadViewMatrix(CameraViewMatrix);
    FrontClockwise(api, false);
    api->SetParams(1, 1);
    // In modes 0 and 1 the shadow lies in the stencil, so light is added only where the stencil is
    // zero. In the sampled modes the effect works out the shadow itself and no stencil test is
    // set.
    if (drawn) {
        DRAWDYNAMICLIGHTSSHADOWS_NB++;
        StencilClean = 0;
        if (mode <= 1) {
            StencilColourPass(api);
            WhereStencilIsZero(api);
        } else {
            api->SetParams(9, 20);
            SetupSecondarySceneSizeValue(n);
        }
    } else {
        api->SetParams(9, 20);
    }
    api->SetParams(11, dyn_zbias_value);
    CMatrix id;
    id.Id();
    const int viewSlots[] = {effect_BUMPWO, effect_BUMPWO_A, effect_BUMPWO_D, effect_BUMPWO_MORPH, effect_BUMPWO_A_MORPH,
                             effect_BUMPWO_D_MORPH};
    // The working slots hold the set copied during the shadow stage, so these parameters can only
    // be written after it. The two A variants are left out for spots.
    for (int e : viewSlots) {
        if (spot && (e == effect_BUMPWO_A || e == effect_BUMPWO_A_MORPH)) continue;
        if (CVertexBuffer* x = EffectSlots[e]) {
            x->setMatrixViewProj("VIEWPROJ");
            x->setMatrix("REFLEC", id);
        }
    }
    for (int e : {effect_BUMPWO, effect_BUMPWO_MORPH})
        if (CVertexBuffer* x = EffectSlots[e]) LightParameters(x, *L);
    SetupDynamicLightEffects(n);
    if (spotMap) {
        // The script effects the scene's objects use as spot-map contexts take the light.
        for (int k = 0; k < SCENE_USER_SHADERS; k++) UserShaderSpotMap[k] = 0;
        // One script effect may be shared by many objects. Marking the effects first and then
        // walking the table sets the light once per effect instead of once per object.
        auto markUser = [&](const CVertexBuffer* e) {
            for (int k = 0; e && k < SCENE_USER_SHADERS; k++)
                if (UserShaders[k] == e) UserShaderSpotMap[k] = 1;
        };
        for (int i = 0; i < NbWorldObjects && i < SCENE_OBJECTS; i++)
            if (WorldObjects[i]) markUser(WorldObjects[i]->Effects[CTX_SPOT_MAPPING]), markUser(WorldObjects[i]->Effects[CTX_SPOT]);
        for (int i = 0; i < NbAddedObjects && i < SCENE_OBJECTS; i++)
            if (AddedObjects[i]) markUser(AddedObjects[i]->Effects[CTX_SPOT_MAPPING]), markUser(AddedObjects[i]->Effects[CTX_SPOT]);
        for (int k = 0; k < SCENE_USER_SHADERS; k++)
            if (CVertexBuffer* e = UserShaders[k]; e && UserShaderSpotMap[k]) {
                e->setMatrixViewProj("VIEWPROJ");
                e->setMatrix("REFLEC", id);
                e->setVector("MULTI", VECTOR_MULTI);
                LightParameters(e, *L);
            }
    }
    AllGroups(api);
    api->SetParams(11, dyn_zbias_value);
    // The effect of an object or material: its own context for the pass in place of the slot's.
    CVertexBuffer* const basicBumpwo = EffectSlots[spotMap ? effect_BUMPWO_SPM : effect_BUMPWO_BASIC];
    // The active set is recognised by comparing pointers: when the working slot holds the basic
    // effect, the pass is not sampling maps. That picks which of the carrier's own effects
    // applies, and the slot's plain or keyed effect is used when the carrier has none. The result
    // can be null, so callers test it.
    auto effectOf = [&](ZOR* S, const CObject3D* carrier, bool keyed) {
        CVertexBuffer* e = S->EffectSlots[keyed ? effect_BUMPWO_MORPH : effect_BUMPWO];
        const bool basic = S->EffectSlots[effect_BUMPWO] == basicBumpwo;
        const int own = spotMap ? (basic ? CTX_SPOT_MAPPING : CTX_SPOT) : basic ? CTX_LIGHT : spot ? CTX_SPOTLIGHT : CTX_FOURTY;
        return carrier->Effects[own] ? carrier->Effects[own] : e;
    };
    // While a clone is being drawn its own shader parameters replace those of the object it
    // copies; DrawnClone is negative the rest of the time.
    auto parameters = [&](ZOR* S, CVertexBuffer* e, const CObject3D* o, const CMatrix& world) {
        e->setMatrix("WORLD", world);
        e->setVector4("VSParams", S->DrawnClone >= 0 ? S->DrawnCloneVSParams : o->Rare->ParamVS);
        e->setVector4("PSParams", S->DrawnClone >= 0 ? S->DrawnClonePSParams : o->Rare->ParamPS);
    };
    // 6. Static world objects.
    for (int i = 0; i < NbWorldObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = WorldObjects[i];
        CVertexBuffer* vb = WorldBonesVB[i];
        // Objects with a bone tree are left out here because step 9 draws them.
        if (!o || WorldTrees[i] || !WorldFrame[(size_t)i].DrawMark || !vb) continue;
        CVertexBuffer* e = effectOf(this, o, false);
        if (!e) continue;
        api->SetEffect(e);
        FrontClockwise(api, false);
        api->LoadWorldMatrix(o->MatrixObj);
        parameters(this, e, o, o->MatrixObj);
        if (spotMap) api->SetTexture(1, map);
        // Each group's colour and bump maps (the device itself binds only the colour map).
        api->SetEffectContext(&ContextTexBump);
        api->SetVertexBuffer(vb);
        api->DrawVertexBuffer();
        api->SetEffectContext(nullptr);
    }
    // 7-8. Added objects, four sweeps (plain, keyed, environment-mapped, both), material by material.
    const float reach = spotMap ? R : std::min(a > 0 ? LightDrawThreshold / a : R, R);
    // Called again for each secondary scene, whose slots hold other effects, and once more for
    // this scene afterwards so that the next one starts from the same states.
    auto addedStates = [&](ZOR* S) {
        api->SetEffect(S->EffectSlots[effect_BUMPWO]);
        api->SetParams(21, 264);
        api->SetParams(21, 16);
        FrontClockwise(api, false);
        api->SetParams(1, 1);
        api->SetParams(1, 17);
    };
    // Draws one added object once per material, since each material may bring an effect of its
    // own. The effect comes from the material's carrier, while the shader parameters and the
    // matrix come from the object itself.
    auto drawAdded = [&](ZOR* S, int j) {
        CObject3D* o = S->AddedObjects[j];
        CVertexBuffer* B = S->AddedVB[j];
        if (!B) return;
        const bool keyed = S->HasKeys(j) > 0;
        // The list has room for the larger group count of the full and the low-detail buffer, plus
        // one, so it fits whichever of the two is in use. Unused entries stay -1.
        std::vector<int> list((size_t)std::max(B->Groups.count, B->LowDetail ? B->LowDetail->Groups.count : 0) + 1, -1);
        const int m = S->GetMaterialRelatives(B, list.data());
        for (int s = 0; s < m; s++) {
            CObject3D* carrier = S->GetMaterialObject(o, list[(size_t)s]);
            // The first entry is drawn with flag -1 and the following ones with their position in
            // the list. The flag goes back to -1 after the loop, so the next object does not start
            // with the last material's.
            api->SetFlag(s == 0 ? -1 : s);
            S->SetMorph(j);
            CVertexBuffer* e = effectOf(S, carrier, keyed);
            if (!e) continue;
            parameters(S, e, o, o->MatrixObj);
            if (keyed) e->setFloat("Interpolant", B->Interpolant);
            api->SetEffect(e);
            api->LoadWorldMatrix(o->MatrixObj);
            if (spotMap) api->SetTexture(1, map);
            api->SetEffectContext(&S->ContextTexBump);
            api->SetVertexBuffer(B);
            api->DrawVertexBuffer();
            api->SetEffectContext(nullptr);
            if (keyed) api->SetEffect(S->EffectSlots[effect_BUMPWO]);
        }
        api->SetFlag(-1);
        S->Resetnfo(B);
    };
    // Numbers the sweeps 0 to 3: keyed adds 1 and environment-mapped adds 2, so an object that is
    // both falls in sweep 3.
    auto sweepClass = [](ZOR* S, int j) { return (S->HasKeys(j) > 0 ? 1 : 0) + 2 * (S->AddedObjects[j]->Env ? 1 : 0); };
    addedStates(this);
    AddedSortList.clear();
    // Layers are appended in the order -1, 0, 1. Only layer 0 is sorted, by distance to the
    // camera; the others keep their index order with a key of 0. An object with another DrawOrder
    // never enters the list and gets no light here.
    for (int layer : {-1, 0, 1}) {
        const size_t first = AddedSortList.size();
        for (int j = 0; j < NbAddedObjects && j < SCENE_OBJECTS; j++) {
            const CObject3D* o = AddedObjects[j];
            if (o && o->Rare->DrawOrder == layer)
                AddedSortList.push_back({layer == 0 ? Distance(SceneCamera, o->MatrixObj.Translation()) : 0.0f, j});
        }
        // Only the part added for this layer is sorted, and both bounds are inclusive: five
        // entries give 0 to 4. Fewer than two entries need no sort.
        if (layer == 0 && AddedSortList.size() > first + 1)
            QuickSort(AddedSortList.data() + first, 0, (int)(AddedSortList.size() - first) - 1);
    }
    // The sweep is the outer loop, so it outranks the layer: the plain objects of all three layers
    // are drawn before the first keyed one.
    for (int c = 0; c < 4; c++)
        for (const sort_value& v : AddedSortList) {
            const int j = v.index;
            CObject3D* o = AddedObjects[j];
            const ObjectFrame& f = AddedFrame[(size_t)j];
            // Such an object may be flagged in view so that its shadow is cast, but it must not be
            // lit itself.
            if (AddedShadowOnly(j)) continue;
            if (!f.FrameInView || !f.DrawMark || sweepClass(this, j) != c || (o->Status & ADDED_AFTER_LIGHTS)) continue;
            // The reach is LightDrawThreshold divided by the attenuation, capped by the range; a
            // projecting spot uses the full range. With a threshold of 10 and an attenuation of
            // 0.5 it is 20, or 15 if the range is 15. The negated test also skips an object whose
            // distance is not a number.
            if (!(Distance(o->Coo, lp) < o->Radius + reach)) continue;
            drawAdded(this, j);
        }
    api->SetParams(1, 1);
    api->SetParams(21, 265);
    FrontClockwise(api, false);
    addedStates(this);
    EachSecondary(this, [&](SecondaryScene* s, ZOR* S) {
        InSecondary placed(this, s);
        addedStates(S);
        // Secondary objects are drawn in index order without sorting. Whether they are shown is
        // tested here because their light marks did not test it, unlike those of the main scene.
        for (int c = 0; c < 4; c++)
            for (int j = 0; j < S->NbAddedObjects && j < SCENE_OBJECTS; j++) {
                CObject3D* o = S->AddedObjects[j];
                if (!o) continue;
                const ObjectFrame& f = S->AddedFrame[(size_t)j];
                if (!f.FrameInView || !f.DrawMark || sweepClass(S, j) != c || (o->Status & ADDED_AFTER_LIGHTS) ||
                    S->AddedShown[(size_t)j] != 1)
                    continue;
                if (!(Distance(o->MatrixObj.Translation(), lp) < o->Radius + reach)) continue;
                drawAdded(S, j);
            }
        addedStates(this);
    });
    // 9. Clones and boned objects.
    api->SetParams(21, 265);
    api->SetParams(1, 1);
    AllGroups(api);
    api->SetEffect(nullptr);
    api->SetEffectContext(nullptr);
    const int passKind = spotMap ? 2 : spot ? 1 : 0;
    // The same walk as for the volumes, but the light's full range counts as well, so lit objects
    // can lie farther away than casters. onlyShadows leaves out the objects kept for their shadow
    // alone and is set for the main scene only.
    auto boned = [&](ZOR* S, bool onlyShadows) {
        for (int i = 0; i < S->NbWorldObjects && i < SCENE_OBJECTS; i++) {
            CObject3D* o = S->WorldObjects[i];
            if (!o || !S->WorldTrees[i] || !S->WorldShown[(size_t)i]) continue;
            const int c = S->WorldFrame[(size_t)i].ContainerWO;
            if (c >= 0 && c < NbWorldObjects && !WorldFrame[(size_t)c].FrameInView) continue;
            if (onlyShadows && S->WorldShadowOnly(i)) continue;
            const CVector p = o->MatrixObj.Translation();
            const float d = Distance(p, lp);
            if (!(d < o->Radius + 4.0f || d < R)) continue;
            api->LoadWorldMatrix(o->MatrixObj);
            if (spotMap) api->SetTexture(1, map);
            S->WorldObjectTreeDrawing(n, i, c, p, -1, 0, this);
        }
    };
    // Set only around the clone drawing and put back to 0 at once, so the boned objects drawn next
    // do not see it.
    SpotPassKind = passKind;
    ClonesDrawingSingleLight(n, R, this);
    SpotPassKind = 0;
    boned(this, true);
    EachSecondary(this, [&](SecondaryScene* s, ZOR* S) {
        InSecondary placed(this, s);
        popDataClones(s);
        SpotPassKind = passKind;
        S->ClonesDrawingSingleLight(n, R, this);
        SpotPassKind = 0;
        boned(S, false);
    });
    // 10-11. Closing; the entry mode back in the scene and its secondary scenes.
    api->SetParams(11, 0);
    // Later passes rely on finding the basic set in the working slots: a point light or plain spot
    // with stencil volumes does not copy one itself.
    CopySet(this, BASIC);
    api->SetParams(9, 20);
    api->SetParams(4, 1);
    api->SetParams(4, 5);
    api->SetParams(14, 0);
    api->SetParams(1, 1);
    api->SetParams(1, 266);
    SetDynamicShadowMode(entryMode);
}

// Draws the four maps of a point light onto one surface, so that receivers bind one texture
// instead of four. It does not return to the drawing surface; LightPass does that right after the
// call.
void ZOR::GatherFourMaps() {
    C3DAPIBASE* api = RenderDevice;
    CVertexBuffer* e = PolarTetraEffect;
    api->SetParams(9, FourtyProbeSurface);
    api->SetParams(1, 1);
    api->SetParams(4, 0);
    api->SetParams(6, 0);
    api->SetParams(1, 0);
    if (e) {
        // Both sizes are rounded down to an even number so that the half used in DECAL is exact: a
        // width of 1365 becomes 1364, with an offset of -682.
        const int w = api->GetWidth() / 2 * 2, h = api->GetHeight() / 2 * 2;
        e->setVector("MAP", vmake(1, 1, 0));
        e->setVector("MAPBASE", vmake(0, 0, 0));
        e->setVector("DECAL", vmake(-(float)(w / 2), -(float)(h / 2), 0));
        e->setVector("SCALE", vmake((float)w, (float)h, 0));
        e->setMatrix("PROJ", api->Screen2D);
        for (int k = 0; k < 4; k++) {
            if (!PolarTetraVB[k]) continue;
            api->SetParams(4, 0);  // the effect turns culling back on after each draw
            api->SetTexture(0, ShadowMapSurface - k);
            e->setTexture("Tex", ShadowMapSurface - k);
            api->SetEffect(e);
            api->SetVertexBuffer(PolarTetraVB[k]);
            api->DrawVertexBuffer();
            api->SetEffect(nullptr);
        }
    }
    api->SetParams(4, 1);
    api->SetParams(4, 5);
    api->SetEffect(nullptr);
}

// Collects the lights carried by added objects, clones and secondary scenes into the device slots
// after the fixed lights, then runs one pass for each between the two script hooks. The device's
// light count is raised only for the passes.
void ZOR::DrawDynamicLighting(bool shadows) {
    C3DAPIBASE* api = RenderDevice;
    // 1.
    if (!DynamicLighting || !api) return;
    Frames();
    // 2.
    const int first = std::max(0, std::min(api->NumberOfLights, NUMBER_OF_LIGHTS));
    // Carried lights take the slots from first upwards: with 3 fixed lights the first carried one
    // is light 3. n ends one past the last slot filled.
    int n = first;
    DRAWDYNAMICLIGHTS_NB = DRAWDYNAMICLIGHTSSHADOWS_NB = 0;
    DynamicPassLog.clear();
    for (int& d : ShadowMapsDirty) d = 1;
    for (int i = 0; i < NbAddedObjects && i < SCENE_OBJECTS; i++)
        if (AddedShown[(size_t)i] == 1) {
            // A caster the frame counted for its shadow alone (just outside the view, its shadow
            // reaching into it) stays counted: the carried lights' volumes left it out, and its
            // shadow popped in as the view turned.
            ObjectFrame& f = AddedFrame[(size_t)i];
            const CObject3D* o = AddedObjects[i];
            f.FrameInView = f.FrameVisible || (f.FrameInView && o && CastsShadows(o)) ? 1 : 0;
        }
    // Sized to the whole device table so that a light's slot is also its index here. The entries
    // of the fixed lights keep their default values.
    CarriedLights.assign(NUMBER_OF_LIGHTS, CarriedLight());
    // 3. The world objects reachable from the camera.
    if (!FullDrawDynamicLight && NbWorldObjects > 0) {
        // Finds the world objects holding the camera and its target. If either point is in none,
        // or in an exterior one, all of them count as reachable; otherwise both indices are valid
        // and can be used directly below.
        const int e = WO_w_added(SceneCamera), t = WO_w_added(SceneTarget);
        auto outdoors = [&](int w) { return w < 0 || WorldKind(WorldObjects[w]) == KIND_EXTERIOR; };
        if (outdoors(e) || outdoors(t)) {
            for (int i = 0; i < NbWorldObjects; i++) WorldFrame[(size_t)i].DrawMark = 1;
        } else {
            for (int i = 0; i < NbWorldObjects; i++)
                if (WorldObjects[i]) WorldObjects[i]->SeenMark = 0;
            Recurs_pPVS(-1, e, 0, NiterRecursDynamicLight);
            Recurs_pPVS(-1, t, 0, NiterRecursDynamicLight);
            for (int i = 0; i < NbWorldObjects; i++)
                WorldFrame[(size_t)i].DrawMark = WorldObjects[i] && WorldObjects[i]->SeenMark != 0;
            WorldFrame[(size_t)e].DrawMark = WorldFrame[(size_t)t].DrawMark = 1;
            for (int i = 0; i < NbWorldObjects; i++) {
                if (!WorldObjects[i] || !WorldFrame[(size_t)i].DrawMark) continue;
                const float* b = WorldObjects[i]->Rare->BoxMinMax;
                for (int j = 0; j < NbWorldObjects; j++) {
                    if (!WorldObjects[j] || WorldFrame[(size_t)j].DrawMark) continue;
                    const float* c = WorldObjects[j]->Rare->BoxMinMax;
                    // The box holds a minimum and a maximum per axis, and two boxes must overlap
                    // on all three. The comparisons are strict: boxes spanning 0 to 4 and 4 to 8
                    // on an axis only touch, so the mark does not spread between them.
                    if (b[0] < c[1] && c[0] < b[1] && b[2] < c[3] && c[2] < b[3] && b[4] < c[5] && c[4] < b[5])
                        WorldFrame[(size_t)j].DrawMark = 1;
                }
            }
        }
    }
    // A container index outside the table counts as reachable, which also keeps it from being used
    // as an index.
    auto reachable = [&](int container) {
        return FullDrawDynamicLight || container < 0 || container >= NbWorldObjects || WorldFrame[(size_t)container].DrawMark;
    };
    // 4-6. Gathering, up to the device's capacity.
    const float near = SC_VR_SCALINGFACTOR * ZFar, shadowNear = SC_VR_SCALINGFACTOR * ZFarShadows;
    // Adds up to two lights of one carrier, placed by the given world matrix, and stops at the
    // device's capacity. The order of the calls therefore decides who gets the slots: this scene's
    // objects, then clones, then secondary scenes.
    auto gather = [&](CObject3D* carrier, const CMatrix& world, int index, bool reach, bool secondary) {
        for (int k = 0; k < 2 && n < NUMBER_OF_LIGHTS; k++) {
            const CObjectLight& l = carrier->ObjectLights[k];
            if (!(l.Attenuation > 0)) continue;
            CVector p = vmulPoint(l.Position, world);
            const float d = Distance(p, SceneCamera);
            // Only the first light of an object can be forced on, and that bypasses every other
            // test. Any other light must pass the occlusion test, be in a reachable place and lie
            // closer to the camera than the limit.
            const bool taken = (k == 0 && (l.Quality & ALWAYS_ON)) || (Occlusion(p, l.Range) && reach && d < near);
            if (!taken) continue;
            api->SetLightPoint(n, p, l.Color.r, l.Color.g, l.Color.b, l.Attenuation, l.Range);
            CarriedLight& e = CarriedLights[(size_t)n];
            // An index of 0 or more limits the shadows to that caster, -1 lets all casters in, and
            // -666 turns them off. The pass loop decodes these values.
            e.Shadowing = !l.AllCasters ? index : (carrier->Status2 & TAG_SHADOW) ? -666 : -1;
            // The first light's field also carries the ALWAYS_ON flag, so only its two low bits
            // are kept: a value of 7 gives 3. The second light uses the field whole.
            e.Details = k == 0 ? (l.Quality & 3) : l.Quality;
            e.FallOff = l.Penumbra;
            // Beyond the shadow distance the light is still drawn, just without shadows.
            e.ShadowValue = d < shadowNear ? l.Shadows : 0;
            e.Map = l.Kind == SPOT_MAP || l.Kind == -SPOT_MAP;
            // Zero means a point light. For a spot the index is shifted by one so that object 0
            // can carry a sign: object 4 gives 5 or -5 according to the sign of Kind.
            e.Carrier = l.Kind == 0 ? 0 : l.Kind > 0 ? index + 1 : -(index + 1);
            e.MapRadius = l.Scale;
            e.Object = carrier;
            e.Index = index;
            e.MapTexture = l.Texture;
            e.Secondary = secondary;
            n++;
        }
    };
    for (int i = 0; i < NbAddedObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = AddedObjects[i];
        if (o && !o->NoDynamicLights) gather(o, o->MatrixObj, i, reachable(AddedFrame[(size_t)i].ContainerWO), false);
    }
    if (CloneLighting)
        for (int i = 0; i < CloneCount(); i++) {
            const InfoClone* c = CloneInUse(i);
            // A clone has no light of its own: the object it copies is gathered again with the
            // clone's matrix, so one object can fill several slots.
            if (c && c->Type == 2 && c->WO < NbAddedObjects && AddedObjects[c->WO])
                gather(AddedObjects[c->WO], c->WorldMatrix, c->WO, true, false);
        }
    EachSecondary(this, [&](SecondaryScene* s, ZOR* S) {
        if (!s->Lights) return;
        // The secondary scene receives the current base placement before its frame data and its
        // objects' lights are read.
        S->ShadowLightEye = ShadowLightEye;
        S->SceneBaseRotation = s->BaseRotation;
        S->SceneBaseTranslation = s->BaseTranslation;
        S->SceneBaseMatrix = s->BaseMatrix;
        popDataClones(s);
        S->Frames();
        for (int i = 0; i < S->NbAddedObjects && i < SCENE_OBJECTS; i++) {
            CObject3D* o = S->AddedObjects[i];
            if (!o || !(S->AddedShown[(size_t)i] || s->DynamicLights)) continue;
            // The placed matrix is used when there is one; otherwise the object's own matrix
            // stands in.
            const CMatrix world = i < (int)s->PlacedAdded.size() && s->PlacedAdded[(size_t)i] ? *s->PlacedAdded[(size_t)i] : o->MatrixObj;
            gather(o, world, i, true, true);
        }
    });
    // 7.
    if (n == first) return;
    // 8-9. One pass per light between the dynamic hooks; the gathered lights are in use meanwhile.
    api->NumberOfLights = n;
    FourMapPassMode = 1;
    // Nothing is assumed about what the stencil holds from earlier drawing, so the first pass that
    // needs it starts with a clear.
    StencilClean = 0;
    // Saved because the loop overwrites x and z for each light; y is left as it is. The value is
    // restored and sent to the effects again after the last pass.
    const CVector multi = VECTOR_MULTI;
    for (int l = first; l < n; l++) {
        const CarriedLight& e = CarriedLights[(size_t)l];
        SoleShadowCaster = -1;
        globalActualLight = e.Secondary ? 3 : -1;
        VECTOR_MULTI.x = LightVarsOn ? LightVars.x : 0.00125f;
        VECTOR_MULTI.z = LightVarsOn ? LightVars.z : 0.00025f;
        MultiShaders();
        const CVector f = vmake(e.FallOff, e.FallOff, e.FallOff);
        CopySet(this, BASIC);
        SetupShadersFalloff(f);
        // The counts 5, 5 and 7 passed to falloff below are written by hand and must follow the
        // lengths of these three tables.
        static const int SOFT_SPOTM[] = {effect_BUMP2_SPOTM_SOFT, effect_BUMPWO_SPOTM_SOFT, effect_BUMPWO_MORPH_SPOTM_SOFT,
                                         effect_MORPH_EMPTY_SPOTM_SOFT, effect_MORPH_PLAIN_SPOTM_SOFT};
        static const int SOFT_SPOT[] = {effect_BUMP2_SPOT_SOFT, effect_BUMPWO_SPOT_SOFT, effect_BUMPWO_MORPH_SPOT_SOFT,
                                        effect_MORPH_EMPTY_SPOT_SOFT, effect_MORPH_PLAIN_SPOT_SOFT};
        static const int SOFT_FOURTY[] = {effect_BUMP2_FOURTY_SOFT, effect_BUMPWO_FOURTY_SOFT, effect_BUMPWO_MORPH_FOURTY_SOFT,
                                          effect_BUMPWO_A_FOURTY_SOFT, effect_BUMPWO_A_MORPH_FOURTY_SOFT,
                                          effect_MORPH_EMPTY_FOURTY_SOFT, effect_MORPH_PLAIN_FOURTY_SOFT};
        auto falloff = [&](const int* slots, int count) {
            for (int k = 0; k < count; k++)
                if (EffectSlots[slots[k]]) EffectSlots[slots[k]]->setVector("FALLOFF", f);
        };
        if (DynamicShadowMode == 3 && e.Carrier != 0) {
            if (e.Map) falloff(SOFT_SPOTM, 5);
            else falloff(SOFT_SPOT, 5);
        } else {
            falloff(SOFT_FOURTY, 7);
        }
        if (e.Carrier != 0 && e.Map) UpdateShaderSpot(this, e.MapRadius);
        // Runs before each of the two hooks, so the second one sees this light's values even if a
        // script or the pass changed them. The type is 2 for a point light, 3 for a spot and 4 for
        // a spot projecting a texture.
        auto publish = [&]() {
            PreShaderLightIndex = l;
            PreShaderShadowing = e.Shadowing;
            PreShaderDetails = e.Details;
            PreShaderLightType = e.Carrier == 0 ? 2 : e.Map ? 4 : 3;
        };
        publish();
        Run(PreShaderDynamic);
        // The light's own detail level replaces the scene's map precision for this pass only.
        const int precision = ShadowMapPrecision;
        ShadowMapPrecision = e.Details;
        const int s = shadows && e.Shadowing != -666 ? e.ShadowValue : 0;
        // Applies to this light alone: the value goes back to -1 at the top of the loop and again
        // after it.
        if (shadows && e.Shadowing >= 0) SoleShadowCaster = e.Shadowing;
        CVector direction = SpotAxis(e.Object, e.Carrier);
        const int shadowed = DRAWDYNAMICLIGHTSSHADOWS_NB;
        if (e.Carrier == 0) DrawDynamicLight(l, s);
        else if (e.Map) DrawSpotLightMap(l, direction, s, e.MapTexture);
        else DrawSpotLight(l, direction, s);
        DynamicPassLog.push_back({e.Index, DRAWDYNAMICLIGHTSSHADOWS_NB != shadowed ? 1 : 0});
        ShadowMapPrecision = precision;
        publish();
        Run(AfterShaderDynamic);
    }
    // 10.
    VECTOR_MULTI = multi;
    MultiShaders();
    FourMapPassMode = 0;
    SoleShadowCaster = -1;
    // The gathered lights leave the count again, so code that walks the device's lights afterwards
    // finds the fixed ones only.
    api->NumberOfLights = first;
}

// Writes one fall-off value to the 17 soft effects of the three kinds of light, and does nothing
// outside mode 3. DrawDynamicLighting writes each carried light's own fall-off over it, so the
// value set here lasts only until such a light is drawn.
void ZOR::SetFallOff(float f) {
    if (DynamicShadowMode != 3) return;
    const CVector v = vmake(f, f, f);
    for (int e : {effect_BUMP2_SPOTM_SOFT, effect_BUMPWO_SPOTM_SOFT, effect_BUMPWO_MORPH_SPOTM_SOFT, effect_MORPH_EMPTY_SPOTM_SOFT,
                  effect_MORPH_PLAIN_SPOTM_SOFT, effect_BUMP2_SPOT_SOFT, effect_BUMPWO_SPOT_SOFT, effect_BUMPWO_MORPH_SPOT_SOFT,
                  effect_MORPH_EMPTY_SPOT_SOFT, effect_MORPH_PLAIN_SPOT_SOFT, effect_BUMP2_FOURTY_SOFT, effect_BUMPWO_FOURTY_SOFT,
                  effect_BUMPWO_MORPH_FOURTY_SOFT, effect_BUMPWO_A_FOURTY_SOFT, effect_BUMPWO_A_MORPH_FOURTY_SOFT,
                  effect_MORPH_EMPTY_FOURTY_SOFT, effect_MORPH_PLAIN_FOURTY_SOFT})
        if (EffectSlots[e]) EffectSlots[e]->setVector("FALLOFF", v);
    SetupShadersFalloff(v);
}
