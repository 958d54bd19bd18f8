// The day light's shadow map as the shadow-map frames draw it: an orthographic view along the day
// light from behind the camera target, sized to the casters around the camera; the lighting
// effects of the map levels and the scene's shader slots get its matrix and eye; at level 1 the
// receivers are marked in the stencil buffer.
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/shadowmapdraw.h"
#include "scene/worldboxes.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

namespace {

// The light number that stands for the day light. DrawCasterGroups compares the number it is
// handed with a constant of the same value in its own source, so the two must change together.
constexpr int DAY = -666;
constexpr int KIND_EXTERIOR = 2;
constexpr int NO_SHADOW = 8;  // Status2: the object casts no shadow
constexpr int OWN_DEPTH = 0, OWN_RECEIVER = 1;

// The lighting effects that sample the day map at shadow levels 2 (hard) and 3 (soft), in the
// order they are given its matrix.
constexpr int LEVEL2[] = {effect_WATER_ONE_BASIC, effect_WATER_ONE_BUMP, effect_AMBIENT_ONE, effect_AMBIENT_MORPH_ONE,
                          effect_BUMP2_ONE, effect_BUMPWO_ONE, effect_BUMPWO_MORPH_ONE, effect_BUMPWO_A_ONE,
                          effect_BUMPWO_A_MORPH_ONE, effect_BUMPWO_D_ONE, effect_BUMPWO_D_MORPH_ONE, effect_BUMPWO_D_MIX_ONE,
                          effect_BUMPWO_D_MIX_MORPH_ONE, effect_BUMP_ENVMAP_ONE, effect_BUMP_ENVMAP_MORPH_ONE,
                          effect_MORPH_EMPTY_ONE, effect_MORPH_PLAIN_ONE};
// The two ambient effects stand in both lists, so they get the matrix at level 2 and at level 3;
// the water, bump and morph entries are replaced by their SOFT counterparts.
constexpr int LEVEL3[] = {effect_AMBIENT_ONE, effect_AMBIENT_MORPH_ONE, effect_WATER_ONE_SOFT_BASIC, effect_WATER_ONE_SOFT_BUMP,
                          effect_BUMP2_ONE_SOFT, effect_BUMPWO_ONE_SOFT, effect_BUMPWO_MORPH_ONE_SOFT, effect_BUMPWO_A_ONE_SOFT,
                          effect_BUMPWO_A_MORPH_ONE_SOFT, effect_BUMPWO_D_ONE_SOFT, effect_BUMPWO_D_MORPH_ONE_SOFT,
                          effect_BUMPWO_D_MIX_ONE_SOFT, effect_BUMPWO_D_MIX_MORPH_ONE_SOFT, effect_BUMP_ENVMAP_ONE_SOFT,
                          effect_BUMP_ENVMAP_MORPH_ONE_SOFT, effect_MORPH_EMPTY_ONE_SOFT, effect_MORPH_PLAIN_ONE_SOFT};

// Compares the low two bits as one number, not as flags: a Status2 of 10 gives 10 & 3 = 2 and
// matches, while 11 gives 3 and does not. Higher bits such as NO_SHADOW play no part.
bool Status2Object(const CObject3D* o) { return (o->Status2 & 3) == 2; }

}  // namespace

// Each pass kind has its own shadow level: kind 2 takes the map pass's, kind 1 the light's, and
// other kinds the scene's general one. Code that chooses between stencil marking and sampling in
// the lighting effects must ask here rather than read ShadowLevel.
int ZOR::PassShadowLevel() const {
    return ShadowPassKind == 2 ? ShadowLevelMapPass : ShadowPassKind == 1 ? ShadowLevelLight : ShadowLevel;
}

// Reads the matrix from the device, so the light's view and projection must still be loaded when
// this is called. Empty and inactive shader slots are skipped.
void ZOR::SetupShadersRefs(const char* name, CVector& eye) {
    if (!RenderDevice) return;
    const CMatrix viewProj = RenderDevice->GetViewProj();
    for (int k = 0; k < SCENE_USER_SHADERS; k++) {
        CVertexBuffer* e = UserShaders[k];
        if (!e || !UserShaderActive[k]) continue;
        e->setMatrix(name, viewProj);
        e->setVector("LIGHTPOS", eye);
        e->setVector("MULTI", VECTOR_MULTI);
    }
    // The recursion goes one level deep: a secondary scene serves its own slots and stops here.
    if (IsSecondaryScene) return;
    for (CElement<SecondaryScene*>* s = SecondaryScenes.first; s; s = s->next)
        if (s->data && s->data->Scene && s->data->Scene != this) s->data->Scene->SetupShadersRefs(name, eye);
}

// Needs the light's view and orthographic projection current, as the matrix comes from the device.
// At levels other than 2 and 3 the built-in effects and ShadowLightViewProj stay untouched, and
// just the scene shaders are served.
void ZOR::AffectRefsEffectsOne(CVector& eye) {
    const int level = PassShadowLevel();
    if (RenderDevice && (level == 2 || level == 3)) {
        const CMatrix viewProj = RenderDevice->GetViewProj();
        // Effects set without a test for their presence elsewhere: a missing one is skipped.
        for (int slot : level == 2 ? LEVEL2 : LEVEL3)
            if (CVertexBuffer* e = EffectSlots[slot]) e->setMatrix("REF", viewProj);
        ShadowLightViewProj = viewProj;
        for (int slot : level == 2 ? LEVEL2 : LEVEL3)
            if (CVertexBuffer* e = EffectSlots[slot]) e->setVector("LIGHTPOS", eye);
    }
    SetupShadersRefs("REF", eye);
}

// Tells whether the world object c that contains something lets it take part in the day pass. No
// container (negative) passes and a number without an object or frame fails; an exterior with
// planes passes even when its frame is out of view.
bool ZOR::DayAttached(int c) {
    if (c < 0) return true;
    if (c >= NbWorldObjects || !WorldObjects[c] || (size_t)c >= WorldFrame.size()) return false;
    return WorldFrame[(size_t)c].FrameInView || (WorldKind(WorldObjects[c]) == KIND_EXTERIOR && WorldObjects[c]->Rare->nPlanes > 0);
}

// Decides whether the object is lit by `light`. With stored lights it compares the slot chosen by
// `rank`; otherwise it sorts the lights afresh and compares the nearest slot l[0] alone, ignoring
// `rank`. The caster passes ask with `sorted` false, the receiver passes with true.
bool ZOR::DayLightMatch(CObject3D* o, const ObjectFrame& f, int c, int rank, int light, bool sorted, bool secondary) {
    const CVector P = o->MatrixObj.Translation();
    if (StoredLightsMode) {
        if (rank < 0 || rank > 2) return false;
        // An added object of a secondary scene keeps its second triple, its own light list.
        const int* kept = c >= 0 && c < NbWorldObjects && WorldObjects[c] ? WorldObjects[c]->LightSlots.data()
                          : secondary                                     ? o->LightSlots.data() + 16
                                                                          : f.Lights;
        // A copy, so that the day light put in below does not alter the object's stored list.
        int l[3] = {kept[0], kept[1], kept[2]};
        // Only slot 0 is overridden: kept lights {4, 7, -1} become {-666, 7, -1}, so the object
        // matches the day light at rank 0 and still matches light 7 at rank 1.
        if (Status2Object(o) && f.TreeDrawn) l[0] = DAY;
        return l[rank] == light;
    }
    int l[3];
    if (sorted) LightSort(o, P, c, &l[0], &l[1], &l[2], this);
    else LightSortExt(o, P, c, &l[0], &l[1], &l[2], this);
    return l[0] == light;
}

// Measures how far the casters extend from `eye` and sets the width of the orthographic map from
// it. A smaller map spends its texels on less ground, so the size follows the farthest caster
// within fixed bounds.
void ZOR::DaySize(CVector eye) {
    float reach = DIST_MIN_SHADOWMAPPING_DAYLIGHT, spread = 0.0f;
    auto count = [&](CVector p, float r, bool sphere) {
        CVector D = vsub(p, eye);
        // Clones and scene base points have no radius to measure and count with a fixed extent of
        // 1.
        const float s = sphere ? DistanceFromView(D, r) : 1.0f;
        reach = std::max(reach, std::sqrt(vdot(D, D)) + s);
        spread = std::max(spread, s);
    };
    for (int n = 0; n < NbAddedObjects && n < SCENE_OBJECTS; n++) {
        CObject3D* o = AddedObjects[n];
        // Objects marked OnlyShadow count although they are not visible, because the caster pass
        // draws them too; leaving them out could put them outside the map.
        if (o && (AddedVisible[n] || o->Rare->OnlyShadow) && !(o->Status2 & NO_SHADOW)) count(o->MatrixObj.Translation(), o->Radius, true);
    }
    for (int i = 0; i < NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (WorldObjects[i] && WorldVisible[i]) count(WorldObjects[i]->MatrixObj.Translation(), WorldObjects[i]->Radius, true);
    auto clones = [&](ZOR* s) {
        for (int k = 0; k < s->CloneCount(); k++)
            if (const InfoClone* c = s->CloneInUse(k))
                if (c->Visible && c->WO >= 0) count(c->WorldMatrix.Translation(), 1.0f, false);
    };
    clones(this);
    if (!IsSecondaryScene)
        for (CElement<SecondaryScene*>* s = SecondaryScenes.first; s; s = s->next)
            if (s->data && s->data->Scene) {
                count(s->data->BaseTranslation, 1.0f, false);
                clones(s->data->Scene);
            }
    // If the scaled distance is 200, spread 10 and reach 100, this gives 200 + 4 + 4 = 208, and
    // the next line cuts it to 100 + 24 = 124.
    float size = SC_VR_SCALINGFACTOR * ZFarShadows + 0.4f * spread + 4.0f;
    size = std::min(size, reach + 24.0f);
    size = std::max(size, 16.0f);
    size = std::min(size, MAX_DIST_SHADOWMAPPING);
    // Applied last, so a forced size wins even over MAX_DIST_SHADOWMAPPING.
    size = std::max(size, ShadowForcedSize);
    RenderDevice->SetOrthoProjection(size, size);
    // Kept because a frozen frame sets the projection from this value without measuring the
    // casters again.
    ShadowOrthoSize = size;
}

// Returns 1 when the map holds at least one caster, and 0 when there is no device, no map surface
// or nothing to cast. Once the map surface is bound, each way out first returns to `surface` and
// reloads `view`; a new early return must do the same.
int ZOR::MainSingleShadowMapping(int rank, CMatrix& view, wolight* lit, int light, CVector& lightVector, int surface) {
    C3DAPIBASE* api = RenderDevice;
    if (!api) return 0;
    ShadowLightVector = lightVector;
    ShadowMapTexture = ShadowMapPrecision == 0 ? 50046 : 50051;
    // Turns a texture number into the negative number under which it is sampled: texture
    // SURFACE_SECONDARY + k becomes -1 - k, so the first is -1 and the second -2.
    ShadowMapSurface = SURFACE_SECONDARY - 1 - ShadowMapTexture;
    ShadowMapSize = api->SecondaryWidth[ShadowMapTexture - SURFACE_SECONDARY];
    // The zero is remembered as well as returned, since ShadowMapLastResult is what a frozen frame
    // reports.
    if (!MapSurfaceReady(ShadowMapTexture)) return ShadowMapLastResult = 0;
    MapSurfaces(ShadowMapTexture, 1);
    api->SetEffectContext(nullptr);
    const int front = InverseCulling ? 4 : 5;
    auto mapSurface = [&] {
        api->SetParams(9, ShadowMapTexture);
        api->SetParams(9, 20);
        api->SetViewport(0, 0, api->GetWidth(), api->GetHeight());
    };

    // 2. The frozen map: its matrices handed out again, nothing drawn.
    if (ShadowsFrozen == 1) {
        // Puts back the distance the frozen map was drawn with, so that later users of ZFarShadows
        // agree with its contents.
        ZFarShadows = ShadowDistanceUsed;
        mapSurface();
        // Projection and view have to be loaded before the two calls that follow, which read their
        // product from the device.
        api->SetOrthoProjection(ShadowOrthoSize, ShadowOrthoSize);
        api->LoadViewMatrix(ShadowSunView);
        SetupVBZs(-1, ShadowLightEye);
        AffectRefsEffectsOne(ShadowLightEye);
        BackToDrawingSurface(surface);
        api->LoadViewMatrix(view);
        api->SetTexture(ShadowMapSurface);
        api->SetParams(11, 0);
        return ShadowMapLastResult;
    }

    // 3 to 5. The map surface, the light's frame and its size.
    ShadowCameraView = view;
    mapSurface();
    api->SetParams(1, 1);
    // The map is cleared only if something was drawn into it since the last clear. Any new drawing
    // into the map must therefore set ShadowMapDirty, or its shadows would linger into the next
    // frame.
    if (ShadowMapDirty == 1) api->ClearVideoAndZBuffer(1, 1, 1, 1);
    ShadowMapDirty = 0;
    api->SetParams(11, 0);
    api->SetParams(4, front);
    ShadowDistanceUsed = ZFarShadows;
    // DaylightPosition serves as a direction here. With the target at (10, 0, 0), a direction of
    // (0, -1, 0) and a LIGHTDIST of 100, the eye lies at (10, 100, 0). The vector is not
    // normalised at this point, so its length scales the distance.
    const CVector E = vsub(SceneTarget, vscale(DaylightPosition, LIGHTDIST));
    CMatrix L;
    L.Id();
    L.View(E, DaylightPosition, 0.0f);
    ShadowSunView = L;
    ShadowLastLightPos = E;
    // Sets the projection, and so must run before the view-projection matrix is read below.
    DaySize(SceneCamera);
    ShadowLightEye = E;
    ShadowLightDir = DaylightPosition;
    ShadowLightDir.Normalise();
    ShadowDepthRange = 1000.0f;
    api->LoadViewMatrix(L);

    // 6. The light's matrices on the effects.
    CVector eye = E;
    CVertexBuffer* zb = EffectSlots[effect_SHADOWZBUFFER];
    CVertexBuffer* const depth[3] = {zb, EffectSlots[effect_SHADOWZBUFFER_MORPH], EffectSlots[effect_SHADOWZBUFFER_TREE]};
    CVertexBuffer* const receivers[3] = {ShadowMapEffect, ShadowMapEffectMorph, ShadowMapEffectTree};
    const CMatrix viewProj = api->GetViewProj();
    if (HasPointClouds) {
        if (CVertexBuffer* e = EffectSlots[effect_SHADER_POINTCLOUD_SHADOWS]) {
            e->setVector("MULTI", VECTOR_MULTI);
            e->setMatrix("VIEWPROJ", viewProj);
            e->setVector("LIGHTPOS", E);
        }
        if (CVertexBuffer* e = EffectSlots[effect_SHADER_POINTCLOUD_SM1]) {
            e->setVector("MULTI", VECTOR_MULTI);
            e->setMatrix("REF", viewProj);
            e->setVector("LIGHTPOS", E);
            e->setTexture("Shd", ShadowMapSurface);
        }
    }
    for (CVertexBuffer* e : depth)
        if (e) e->setVector("MULTI", VECTOR_MULTI);
    // At level 1 the receiver effects compare against the map and need its matrix as REF; at the
    // other levels the lighting effects sample it themselves and are served by
    // AffectRefsEffectsOne.
    if (PassShadowLevel() == 1) {
        for (CVertexBuffer* e : receivers)
            if (e) e->setVector("MULTI", VECTOR_MULTI);
        for (int k = 0; k < 3; k++) {
            if (depth[k]) depth[k]->setMatrix("VIEWPROJ", viewProj);
            if (receivers[k]) receivers[k]->setMatrix("REF", viewProj);
        }
        ShadowLightViewProj = viewProj;
        for (int k = 0; k < 3; k++) {
            if (depth[k]) depth[k]->setVector("LIGHTPOS", E);
            if (receivers[k]) receivers[k]->setVector("LIGHTPOS", E);
        }
        SetupVBZs(-1, eye);
    } else {
        for (CVertexBuffer* e : depth)
            if (e) e->setMatrix("VIEWPROJ", viewProj);
        for (CVertexBuffer* e : depth)
            if (e) e->setVector("LIGHTPOS", E);
        SetupVBZs(-1, eye);
        AffectRefsEffectsOne(eye);
    }

    // 7 to 11. The casters.
    bool drawn = DrawPointCloudCasters(*this);
    // Plain objects are drawn in the first pass and objects with morph keys in the second, so each
    // is considered once.
    for (int pass = 0; pass < 2; pass++)
        for (int n = 0; n < NbAddedObjects && n < SCENE_OBJECTS; n++) {
            CObject3D* o = AddedObjects[n];
            if (!o || !AddedVB[n] || (HasKeys(n) > 0) != (pass == 1)) continue;
            if (!(AddedVisible[n] || o->Rare->OnlyShadow) || (o->Status2 & NO_SHADOW)) continue;
            if ((size_t)n >= AddedFrame.size() || !AddedFrame[(size_t)n].FrameInView) continue;
            const ObjectFrame& f = AddedFrame[(size_t)n];
            const int c = f.ContainerWO;
            CVector P = o->MatrixObj.Translation();
            // A large static caster counts even when its container is out of view.
            if (!DayAttached(c) && (pass == 1 || o->Radius <= 32.0f)) continue;
            if (!OcclusionShadowMap(P, o->Radius) || !DayLightMatch(o, f, c, rank, light, false, false)) continue;
            if (!OcclusionShadows(P, view)) continue;
            const bool ball = light == DAY && Status2Object(o);
            if (ball && !BallShadowVisible(lightVector, P, o->Radius)) continue;
            // DrawCasterGroups takes WORLD from the device, so the matrix must be loaded before
            // the draw.
            api->LoadWorldMatrix(o->MatrixObj);
            if (pass == 1) {
                // Writes the clamped keys into the object's buffers, from which the draw copies
                // them to the effect; without it the shadow would show an earlier pose.
                SetMorph(n);
                DrawMorphShadowMapping(AddedVB[n], o, ball ? DAY : light);
            } else {
                DrawShadowMapping(AddedVB[n], o, ball ? DAY : light);
            }
            ShadowMapDirty = 1;
            drawn = true;
        }
    api->SetParams(18, 65);
    if (ClonesCastShadows && ClonesStencilBufferShadowMapping(light, this)) {
        ShadowMapDirty = 1;
        drawn = true;
    }
    for (int i = 0; i < NbWorldObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = WorldObjects[i];
        if (!o || !WorldTrees[i] || !WorldVisible[i] || !TreeLightOf(this, i, light, false)) continue;
        WorldObjectTreeDrawingShadowMapping(0, i, 0, o->MatrixObj.Translation(), 0, this);
        ShadowMapDirty = 1;
        drawn = true;
    }
    // 12. The secondary scenes: their clones, bone trees (marking the world object holding
    // them) and added objects, ball-tested never.
    ForSecondaryScenes(
        *this,
        [&](ZOR* S) {
            if (S->ClonesCastShadows && S->ClonesStencilBufferShadowMapping(light, this)) {
                ShadowMapDirty = 1;
                drawn = true;
            }
        },
        [&](ZOR* S, int i) {
            CObject3D* o = S->WorldObjects[i];
            if (!S->WorldTrees[i] || !S->WorldVisible[i]) return;
            // The container is numbered among this scene's world objects, not those of S, which is
            // why the bounds and frames checked below are this scene's.
            const int c = S->WorldFrame[(size_t)i].ContainerWO;
            int l[3];
            LightSortExt(nullptr, o->MatrixObj.Translation(), c, &l[0], &l[1], &l[2], this);
            api->LoadWorldMatrix(o->MatrixObj);
            // Set before the light test, so the container is marked even if the tree itself is not
            // drawn.
            if (c >= 0 && c < NbWorldObjects && (size_t)c < WorldFrame.size()) WorldFrame[(size_t)c].ShadowReceiver = 1;
            // Inside a container the first light found must be the one being drawn; without a
            // container the tree belongs to the day light alone.
            if (c >= 0 ? l[0] != light : light != DAY) return;
            S->WorldObjectTreeDrawingShadowMapping(0, i, 0, o->MatrixObj.Translation(), 0, this);
            ShadowMapDirty = 1;
            drawn = true;
        },
        [&](ZOR* S, int n) {
            CObject3D* o = S->AddedObjects[n];
            const ObjectFrame& f = S->AddedFrame[(size_t)n];
            if (!S->AddedVB[n] || !(S->AddedVisible[n] || o->Rare->OnlyShadow) || (o->Status2 & NO_SHADOW)) return;
            CVector P = o->MatrixObj.Translation();
            if (!DayAttached(f.ContainerWO) || !OcclusionShadowMap(P, o->Radius)) return;
            if (!DayLightMatch(o, f, f.ContainerWO, rank, light, false, true) || !OcclusionShadows(P, view)) return;
            DrawAddedOf(S, n, Status2Object(o) ? DAY : light, false);
            ShadowMapDirty = 1;
            drawn = true;
        });
    const int held = WO_w_added(SceneCamera);
    if (held >= 0 && held < NbWorldObjects && (size_t)held < WorldFrame.size()) WorldFrame[(size_t)held].ShadowReceiver = 1;
    api->SetParams(4, front);
    // Static scenery does not count as a caster: with no other caster, neither the scenery nor the
    // receivers are drawn.
    if (!drawn) {
        BackToDrawingSurface(surface);
        api->LoadViewMatrix(view);
        ShadowMapLastResult = 0;
        return 0;
    }

    // 15. The static scenery the light reaches.
    ForLitWorld(*this, lit, [&](int w) {
        CObject3D* o = WorldObjects[w];
        if (!WorldVisible[w] || !WorldFrame[(size_t)w].FrameInView) return;
        if (WaterEffect && WorldKind(o) == KIND_EXTERIOR && o->Rare->nPlanes > 0) return;
        ShadowMapDirty = 1;
        CVertexBuffer* vb = WorldShadowVB(w);
        CVertexBuffer* e = o->ShadowBuffers[OWN_DEPTH] ? o->ShadowBuffers[OWN_DEPTH] : zb;
        if (vb && e) DrawWorldIntoMap(*this, o, vb, e);
    });
    // The map must stop being the render target before the receivers sample it, and the camera's
    // view must be back because they are drawn from it. Their REF matrix still holds the light's
    // view.
    BackToDrawingSurface(surface);
    api->LoadViewMatrix(view);

    // 17. The receivers.
    if (PassShadowLevel() == 1) {
        api->SetTexture(ShadowMapSurface);
        // The flag keeps a later call from wiping marks already made, so the marks of several
        // calls add up until it is reset elsewhere.
        if (!ShadowStencilCleared) api->ClearStencilBuffer();
        ShadowStencilCleared = 1;
        api->SetParams(18, 65);
        api->SetParams(9, 19);
        api->SetParams(12, 24);
        api->SetParams(4, front);
        api->SetParams(1, 1);
        for (CVertexBuffer* e : receivers)
            if (e) {
                e->setMatrixViewProj("VIEWPROJ");
                BindMaps(e);
            }
        ForLitWorld(*this, lit, [&](int w) {
            if (WorldFrame[(size_t)w].FrameInView) DrawWorldReceiver(w, WorldShadowVB(w) != WorldBonesVB[w]);
        });
        api->SetParams(11, 4);
        for (int n = 0; n < NbAddedObjects && n < SCENE_OBJECTS; n++) {
            CObject3D* o = AddedObjects[n];
            // Unlike the caster pass, this one does not admit OnlyShadow objects that are not
            // visible: they cast but do not receive.
            if (!o || !AddedVB[n] || !AddedVisible[n] || (o->Status2 & NO_SHADOW)) continue;
            if ((size_t)n >= AddedFrame.size() || !AddedFrame[(size_t)n].FrameInView) continue;
            const ObjectFrame& f = AddedFrame[(size_t)n];
            if (!DayAttached(f.ContainerWO) || !DayLightMatch(o, f, f.ContainerWO, rank, light, true, false)) continue;
            DrawAddedOf(this, n, light, true);
        }
        api->SetParams(11, 0);
        api->SetParams(18, 65);
        if (ClonesCastShadows) ClonesStencilBufferShadowMappingStencil(light, this);
        auto tree = [&](ZOR* S, int i) {
            CObject3D* o = S->WorldObjects[i];
            if (S->WorldTrees[i] && TreeLightOf(S, i, light, false))
                S->WorldObjectTreeDrawingShadowMappingStencil(0, i, 0, o->MatrixObj.Translation(), 0, this);
        };
        for (int i = 0; i < NbWorldObjects && i < SCENE_OBJECTS; i++)
            if (WorldObjects[i] && WorldVisible[i]) tree(this, i);
        ForSecondaryScenes(
            *this,
            [&](ZOR* S) {
                if (S->ClonesCastShadows) S->ClonesStencilBufferShadowMappingStencil(light, this);
            },
            tree,
            [&](ZOR* S, int n) {
                CObject3D* o = S->AddedObjects[n];
                const ObjectFrame& f = S->AddedFrame[(size_t)n];
                if (!S->AddedVB[n] || !S->AddedVisible[n] || (o->Status2 & NO_SHADOW) || !DayAttached(f.ContainerWO)) return;
                CVector P = o->MatrixObj.Translation();
                if (DayLightMatch(o, f, f.ContainerWO, rank, light, true, true) && OcclusionShadows(P, view))
                    DrawAddedOf(S, n, light, true);
            });
        api->SetParams(11, 0);
    }
    // Remembered so that frozen frames, which draw nothing, can report that the map is usable.
    ShadowMapLastResult = 1;
    return 1;
}
