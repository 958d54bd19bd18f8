// The single shadow map of one light: casters write their scaled distance to the light into the
// map surface, then the receivers are drawn again through the map and mark their shadowed pixels
// in the stencil buffer of the drawing surface.
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/shadowmapdraw.h"
#include "scene/worldboxes.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int DAY = -666;
constexpr int KIND_EXTERIOR = 2;
constexpr int NO_SHADOW = 8;  // Status2: the object casts no shadow
constexpr int OWN_DEPTH = 0, OWN_RECEIVER = 1;


}  // namespace

bool DrawPointCloudCasters(ZOR& z) {
    bool drawn = false;
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o || o->nFaces > 0) continue;
        CVector P = o->MatrixObj.Translation();
        if (!z.OcclusionShadowMap(P, o->Radius)) continue;
        z.ShadowMapDirty = 1;
        z.DrawPointCloudShadowMaps(i);
        drawn = true;
    }
    return drawn;
}

void DrawWorldIntoMap(ZOR& z, CObject3D* o, CVertexBuffer* vb, CVertexBuffer* e) {
    C3DAPIBASE* api = z.RenderDevice;
    e->setMatrix("WORLD", o->MatrixObj);
    e->setVector4("VSParams", z.CloneInDrawing >= 0 ? z.CloneVSParams : o->Rare->ParamVS);
    e->setVector4("PSParams", z.CloneInDrawing >= 0 ? z.ClonePSParams : o->Rare->ParamPS);
    api->LoadWorldMatrix(o->MatrixObj);
    api->SetEffect(e);
    api->SetEffectContext(nullptr);
    api->SetVertexBuffer(vb);
    api->DrawVertexBuffer();
    api->SetEffect(nullptr);
}

// World object i's buffer for the maps: its main one with smoothing 1, else its caster copy.
CVertexBuffer* ZOR::WorldShadowVB(int i) {
    if (WorldSmoothing[i] == 1 || !WorldDynamicVB[i]) return WorldBonesVB[i];
    return WorldDynamicVB[i];
}

// The day light has no device entry to measure against: every object is in its reach.
bool ZOR::InLightReach(int light, CVector p, float r) {
    if (light == DAY) return true;
    const CLightAPI* L = DeviceLight(light);
    if (!L) return false;
    const float d = std::sqrt(vdist2(p, L->Position));
    return d < r + 4.0f || d < L->Range;
}

bool ZOR::AddedCasts(int n, CMatrix& view, bool excluded) {
    CObject3D* o = AddedObjects[n];
    if (!o || !AddedVB[n] || !AddedVisible[n] || (excluded && (o->Status2 & NO_SHADOW))) return false;
    if ((size_t)n >= AddedFrame.size() || !AddedFrame[(size_t)n].FrameInView) return false;
    const int c = AddedFrame[(size_t)n].ContainerWO;
    if (c >= 0 && c < NbWorldObjects && (size_t)c < WorldFrame.size() && !WorldFrame[(size_t)c].FrameInView) return false;
    CVector P = o->MatrixObj.Translation();
    if (!OcclusionShadowMap(P, o->Radius)) return false;
    return InLightReach(ShadowPassLight, P, o->Radius) && OcclusionShadows(P, view);
}

// Added object n of secondary scene S as a caster of the single map (`occluded`: its sphere in
// the light's view) or a receiver: visible in S, left in the maps when `excluded`, its
// container of this scene in view, in the light's reach and within the shadow distance.
bool ZOR::SecondaryAddedCasts(ZOR* S, int n, CMatrix& view, bool excluded, bool occluded) {
    CObject3D* o = S->AddedObjects[n];
    if (!S->AddedVB[n] || !S->AddedVisible[n] || (excluded && (o->Status2 & NO_SHADOW))) return false;
    const int c = S->AddedFrame[(size_t)n].ContainerWO;
    if (c >= 0 && (c >= NbWorldObjects || (size_t)c >= WorldFrame.size() || !WorldFrame[(size_t)c].FrameInView)) return false;
    CVector P = o->MatrixObj.Translation();
    if (occluded && !OcclusionShadowMap(P, o->Radius)) return false;
    return InLightReach(ShadowPassLight, P, o->Radius) && OcclusionShadows(P, view);
}

void ZOR::DrawAddedForMap(int n, int light, bool receiver) {
    CObject3D* o = AddedObjects[n];
    AddedFrame[(size_t)n].ShadowReceiver = 1;
    RenderDevice->LoadWorldMatrix(o->MatrixObj);
    SetMorph(n);
    const bool morph = HasKeys(n) > 0;
    if (receiver) morph ? DrawMorphShadowMappingStencil(AddedVB[n], o, light) : DrawShadowMappingStencil(AddedVB[n], o, light);
    else morph ? DrawMorphShadowMapping(AddedVB[n], o, light) : DrawShadowMapping(AddedVB[n], o, light);
}

// World object i drawn as a receiver: its own receiver effect, else the scene's; the buffer its
// smoothing picks; polygon offset 2 around it when `offset`.
void ZOR::DrawWorldReceiver(int i, bool offset) {
    C3DAPIBASE* api = RenderDevice;
    CObject3D* o = WorldObjects[i];
    CVertexBuffer* e = o->ShadowBuffers[OWN_RECEIVER];
    if (e) {
        e->setMatrixViewProj("VIEWPROJ");
        BindMaps(e);
    } else {
        e = ShadowMapEffect;
    }
    CVertexBuffer* vb = WorldShadowVB(i);
    if (!e || !vb) return;
    if (offset) api->SetParams(11, 2);
    DrawWorldIntoMap(*this, o, vb, e);
    if (offset) api->SetParams(11, 0);
}

// The orthographic size of a directional map: the shadow distance and the spread of the casters
// around the camera in reach of light `light`, at least 32.
float ZOR::CasterOrthoSize(int light) {
    float extent = 16.0f, depth = 0.0f;
    for (int n = 0; n < NbAddedObjects && n < SCENE_OBJECTS; n++) {
        CObject3D* o = AddedObjects[n];
        if (!o || !AddedVisible[n] || (o->Status2 & NO_SHADOW)) continue;
        const CVector P = o->MatrixObj.Translation();
        if (!InLightReach(light, P, o->Radius)) continue;
        CVector rel = vsub(P, SceneCamera);
        const float c = std::sqrt(vdist2(P, SceneCamera)), v = DistanceFromView(rel, o->Radius);
        extent = std::max(extent, c + v);
        depth = std::max(depth, v);
    }
    const float size = std::min(SC_VR_SCALINGFACTOR * ZFarShadows + 0.4f * depth + 4.0f, extent + 4.0f);
    return std::max(size, 32.0f);
}

int ZOR::SingleShadowMapping(CMatrix& view, int light, CVector& direction, int surface) {
    return SingleMapPass(view, light, direction, surface, -1, false);
}

int ZOR::SingleShadowMappingGeneric(CMatrix& view, int light, CVector& direction, int surface, int details) {
    return SingleMapPass(view, light, direction, surface, details, true);
}

// The plain pass, or the generic one: an orthographic view along `direction` from behind the
// camera target for any light, the map chosen by `details` and cleared on every call, the world
// objects marked as receivers drawn into it, every receiver offset.
int ZOR::SingleMapPass(CMatrix& view, int light, CVector& direction, int surface, int details, bool generic) {
    C3DAPIBASE* api = RenderDevice;
    if (!api) return 0;
    ShadowPassLight = light;
    const CLightAPI* L = light == DAY ? nullptr : DeviceLight(light);
    if (light != DAY && !L && !generic) {
        BackToDrawingSurface(surface);
        api->LoadViewMatrix(view);
        return 0;
    }
    CVertexBuffer* zb = EffectSlots[effect_SHADOWZBUFFER];
    CVertexBuffer* zbMorph = EffectSlots[effect_SHADOWZBUFFER_MORPH];
    CVertexBuffer* zbTree = EffectSlots[effect_SHADOWZBUFFER_TREE];
    CVertexBuffer* const all[6] = {zb, ShadowMapEffect, zbMorph, ShadowMapEffectMorph, zbTree, ShadowMapEffectTree};

    // 1. The map surface.
    ShadowCameraView = view;
    if (!generic) {
        ShadowMapTexture = ShadowMapPrecision == 0 ? 50051 : 50055;
    } else if (details >= 0 && details <= 2) {
        static const int MAPS[3] = {50055, 50051, 50047};
        ShadowMapTexture = MAPS[details];
    }  // any other slot: the surface of the previous pass
    if (generic ? details >= 0 && details <= 2 : true) {
        ShadowMapSurface = SURFACE_SECONDARY - 1 - ShadowMapTexture;
        ShadowMapSize = api->SecondaryWidth[ShadowMapTexture - SURFACE_SECONDARY];
    }
    ShadowLightVector = direction;
    if (!MapSurfaceReady(ShadowMapTexture)) return 0;
    MapSurfaces(ShadowMapTexture, 1);
    api->SetEffectContext(nullptr);
    api->SetParams(9, ShadowMapTexture);
    api->SetParams(9, 20);
    api->SetParams(1, 1);
    if (generic || ShadowMapDirty == 1) api->ClearVideoAndZBuffer(1, 1, 1, 1);
    ShadowMapDirty = 0;
    api->SetParams(11, 0);
    for (CVertexBuffer* e : all)
        if (e) e->setVector("MULTI", VECTOR_MULTI);
    const int front = InverseCulling && !generic ? 4 : 5;
    api->SetParams(4, front);

    // 2. The light's view.
    float reach = 0.0f;
    CVector eye = MapLightFrame(light, L, direction, false, &reach, generic ? &direction : nullptr,
                                generic ? ShadowFixedSize : -1.0f);

    // 3. The light's matrices on the effects.
    ShadowLightViewProj = api->GetViewProj();
    for (CVertexBuffer* e : {zb, zbMorph, zbTree})
        if (e) e->setMatrix("VIEWPROJ", ShadowLightViewProj);
    for (CVertexBuffer* e : {ShadowMapEffect, ShadowMapEffectMorph, ShadowMapEffectTree})
        if (e) e->setMatrix("REF", ShadowLightViewProj);
    for (CVertexBuffer* e : all)
        if (e) e->setVector("LIGHTPOS", eye);
    if (HasPointClouds) {
        if (CVertexBuffer* e = EffectSlots[effect_SHADER_POINTCLOUD_SHADOWS]) {
            e->setVector("MULTI", VECTOR_MULTI);
            e->setMatrix("VIEWPROJ", ShadowLightViewProj);
            e->setVector("LIGHTPOS", eye);
        }
        if (CVertexBuffer* e = EffectSlots[effect_SHADER_POINTCLOUD_SM1]) {
            e->setVector("MULTI", VECTOR_MULTI);
            e->setMatrix("REF", ShadowLightViewProj);
            e->setVector("LIGHTPOS", eye);
            e->setTexture("Shd", ShadowMapSurface);
        }
    }
    SetupVBZs(-1, eye);
    if (generic) {
        ShadowLastLightPos = eye;
        for (ObjectFrame& f : WorldFrame) f.ShadowReceiver = 0;
    }

    // 4 to 7. The casters.
    bool drawn = DrawPointCloudCasters(*this);
    for (int n = 0; n < NbAddedObjects && n < SCENE_OBJECTS; n++)
        if (AddedCasts(n, view, true)) {
            DrawAddedForMap(n, light, false);
            drawn = true;
        }
    api->SetParams(18, 65);
    if (ClonesStencilBufferShadowMapping(light, this)) drawn = true;
    for (int i = 0; i < NbWorldObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = WorldObjects[i];
        if (!o || !WorldTrees[i] || !WorldVisible[i] || !InLightReach(light, o->MatrixObj.Translation(), o->Radius)) continue;
        if (!TreeLightOf(this, i, light, false)) continue;
        WorldObjectTreeDrawingShadowMapping(0, i, 0, o->MatrixObj.Translation(), 0, this);
        drawn = true;
    }
    // 8. The secondary scenes: their clones, bone trees and added objects (no receiver marks).
    ForSecondaryScenes(
        *this, [&](ZOR* S) { drawn = S->ClonesStencilBufferShadowMapping(light, this) || drawn; },
        [&](ZOR* S, int i) {
            CObject3D* o = S->WorldObjects[i];
            if (!S->WorldTrees[i] || !InLightReach(light, o->MatrixObj.Translation(), o->Radius)) return;
            if (!TreeLightOf(S, i, light, false)) return;
            S->WorldObjectTreeDrawingShadowMapping(0, i, 0, o->MatrixObj.Translation(), 0, this);
            drawn = true;
        },
        [&](ZOR* S, int n) {
            if (!SecondaryAddedCasts(S, n, view, true, true)) return;
            DrawAddedOf(S, n, light, false);
            drawn = true;
        });

    // 9. Nothing reached the map.
    if (!drawn) {
        BackToDrawingSurface(surface);
        api->LoadViewMatrix(view);
        return 0;
    }

    // 10. The world object holding the camera; the generic pass marks it and draws every marked
    // world object.
    const int w = WO_w_added(SceneCamera);
    const bool held = w >= 0 && w < NbWorldObjects && WorldObjects[w] && (size_t)w < WorldFrame.size();
    if (generic && held) WorldFrame[(size_t)w].ShadowReceiver = 1;
    for (int i = 0; i < NbWorldObjects && i < SCENE_OBJECTS && (size_t)i < WorldFrame.size(); i++) {
        CObject3D* o = WorldObjects[i];
        if (!o || (generic ? !WorldFrame[(size_t)i].ShadowReceiver : !(held && i == w))) continue;
        if (!WorldVisible[i] || !WorldFrame[(size_t)i].FrameInView) continue;
        if (WaterEffect && WorldKind(o) == KIND_EXTERIOR && o->Rare->nPlanes > 0) continue;
        CVertexBuffer* vb = WorldShadowVB(i);
        CVertexBuffer* e = o->ShadowBuffers[OWN_DEPTH] ? o->ShadowBuffers[OWN_DEPTH] : zb;
        if (!vb || !e) continue;
        ShadowMapDirty = 1;
        DrawWorldIntoMap(*this, o, vb, e);
    }

    // 11. Back to the drawing surface.
    BackToDrawingSurface(surface);
    api->LoadViewMatrix(view);
    ShadowMapDirty = 1;
    if (generic || !ShadowStencilCleared) api->ClearStencilBuffer();
    ShadowStencilCleared = 1;

    // 12. The receivers.
    api->SetParams(11, 0);
    api->SetTexture(ShadowMapSurface);
    ReceiverPass(light, view, generic ? 2 : 1, true, false);
    return 1;
}

void ZOR::SingleShadowMappingStencil(CMatrix& view, int light, CVector& vector, int) {
    C3DAPIBASE* api = RenderDevice;
    if (!api) return;
    ShadowPassLight = light;
    ShadowCameraView = view;
    ShadowLightVector = vector;
    api->SetEffectContext(nullptr);
    StageMaps();
    if (!ShadowStencilCleared) api->ClearStencilBuffer();
    ShadowStencilCleared = 1;
    ReceiverPass(light, view, 0, false, true);
}

// The receivers of a rendered map marked in the stencil buffer: world receivers offset by
// `offset` (0 none, 1 those drawn from their caster copy, 2 all), added receivers tested for
// exclusion from the maps when `excluded`, clones only while ClonesCastShadowsFour when `four`.
void ZOR::ReceiverPass(int light, CMatrix& view, int offset, bool excluded, bool four) {
    C3DAPIBASE* api = RenderDevice;
    api->SetParams(18, 65);
    api->SetParams(9, 19);
    api->SetParams(12, 24);
    api->SetParams(4, InverseCulling ? 4 : 5);
    api->SetParams(1, 1);
    for (CVertexBuffer* e : {ShadowMapEffect, ShadowMapEffectMorph, ShadowMapEffectTree})
        if (e) {
            e->setMatrixViewProj("VIEWPROJ");
            BindMaps(e);
        }
    api->SetParams(11, 0);
    for (int i = 0; i < NbWorldObjects && i < SCENE_OBJECTS && (size_t)i < WorldFrame.size(); i++) {
        const ObjectFrame& f = WorldFrame[(size_t)i];
        if (!WorldObjects[i] || !f.ShadowReceiver || WorldTrees[i] || !f.FrameInView) continue;
        DrawWorldReceiver(i, offset == 2 || (offset == 1 && WorldSmoothing[i] != 1));
    }
    for (int n = 0; n < NbAddedObjects && n < SCENE_OBJECTS; n++)
        if (AddedCasts(n, view, excluded)) DrawAddedForMap(n, light, true);
    api->SetParams(18, 65);
    const bool clones = !four || ClonesCastShadowsFour;
    if (clones) ClonesStencilBufferShadowMappingStencil(light, this);
    auto tree = [&](ZOR* S, int i) {
        CObject3D* o = S->WorldObjects[i];
        if (!S->WorldTrees[i] || !InLightReach(light, o->MatrixObj.Translation(), o->Radius)) return;
        if (TreeLightOf(S, i, light, false)) S->WorldObjectTreeDrawingShadowMappingStencil(0, i, 0, o->MatrixObj.Translation(), 0, this);
    };
    for (int i = 0; i < NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (WorldObjects[i]) tree(this, i);
    ForSecondaryScenes(
        *this,
        [&](ZOR* S) {
            if (clones) S->ClonesStencilBufferShadowMappingStencil(light, this);
        },
        tree,
        [&](ZOR* S, int n) {
            if (SecondaryAddedCasts(S, n, view, excluded, false)) DrawAddedOf(S, n, light, true);
        });
    api->SetParams(11, 0);
}
