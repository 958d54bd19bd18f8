// Four shadow maps of one light and the spot light's map. A map pass renders casters only, into
// map k of a set of four consecutive secondary surfaces (texture ShadowMapTexture + k, sampled as
// ShadowMapSurface - k; the spot map is map 0), and leaves the device on that surface with the
// light's view: its caller returns to the drawing surface and marks the receivers
// (SingleShadowMappingStencil, MainSingleShadowMappingStencil) or binds the maps for lighting.
// The lighting effects of the four-map and spot families get each map's matrix as "REF1" to
// "REF4" or "REF" and the light's eye.
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/effectparams.h"
#include "scene/shadowmapdraw.h"
#include "scene/worldboxes.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int DAY = -666;
constexpr int KIND_EXTERIOR = 2;
constexpr int NO_SHADOW = 8;  // Status2: the object casts no shadow and is left out of the maps
constexpr int OWN_DEPTH = 0, OWN_RECEIVER = 1;
const char* const REFS[4] = {"REF1", "REF2", "REF3", "REF4"};
const char* const SHDS[4] = {"Shd1", "Shd2", "Shd3", "Shd4"};

// The lighting effects that sample a four-map set at shadow levels 2 (hard) and 3 (soft), in the
// order they are given a map's matrix.
constexpr int FOURTY2[] = {effect_AMBIENT_FOURTY, effect_AMBIENT_MORPH_FOURTY, effect_BUMP2_FOURTY, effect_BUMPWO_FOURTY,
                           effect_BUMPWO_MORPH_FOURTY, effect_BUMPWO_A_FOURTY, effect_BUMPWO_A_MORPH_FOURTY,
                           effect_BUMP_ENVMAP_FOURTY, effect_BUMP_ENVMAP_MORPH_FOURTY, effect_MORPH_EMPTY_FOURTY,
                           effect_MORPH_PLAIN_FOURTY};
constexpr int FOURTY3[] = {effect_AMBIENT_FOURTY, effect_AMBIENT_MORPH_FOURTY, effect_BUMP2_FOURTY_SOFT,
                           effect_BUMPWO_FOURTY_SOFT, effect_BUMPWO_MORPH_FOURTY_SOFT, effect_BUMPWO_A_FOURTY_SOFT,
                           effect_BUMPWO_A_MORPH_FOURTY_SOFT, effect_BUMP_ENVMAP_FOURTY_SOFT,
                           effect_BUMP_ENVMAP_MORPH_FOURTY_SOFT, effect_MORPH_EMPTY_FOURTY_SOFT,
                           effect_MORPH_PLAIN_FOURTY_SOFT};
// The spot lighting effects: the hard five, then the soft five of level 3.
constexpr int SPOT[] = {effect_MORPH_EMPTY_SPOT,      effect_MORPH_PLAIN_SPOT,      effect_BUMP2_SPOT,
                        effect_BUMPWO_SPOT,           effect_BUMPWO_MORPH_SPOT,     effect_MORPH_EMPTY_SPOT_SOFT,
                        effect_MORPH_PLAIN_SPOT_SOFT, effect_BUMP2_SPOT_SOFT,       effect_BUMPWO_SPOT_SOFT,
                        effect_BUMPWO_MORPH_SPOT_SOFT};
// The projecting spot's effects: always the first five, at levels 2 and 3 the next five, at
// level 3 the last five.
constexpr int SPOTMAP[] = {effect_MORPH_EMPTY_SPM,        effect_MORPH_PLAIN_SPM,        effect_BUMP2_SPM,
                           effect_BUMPWO_SPM,             effect_BUMPWO_MORPH_SPM,       effect_MORPH_EMPTY_SPOTM,
                           effect_MORPH_PLAIN_SPOTM,      effect_BUMP2_SPOTM,            effect_BUMPWO_SPOTM,
                           effect_BUMPWO_MORPH_SPOTM,     effect_MORPH_EMPTY_SPOTM_SOFT, effect_MORPH_PLAIN_SPOTM_SOFT,
                           effect_BUMP2_SPOTM_SOFT,       effect_BUMPWO_SPOTM_SOFT,      effect_BUMPWO_MORPH_SPOTM_SOFT};

// "REF"-like matrix `name` = the current view-projection, then "LIGHTPOS", on effects [from, to)
// of `slots`; a missing effect is skipped.
void GiveRefs(ZOR& z, const int* slots, int from, int to, const char* name, const CMatrix& viewProj, CVector eye) {
    for (int i = from; i < to; i++)
        if (CVertexBuffer* e = z.EffectSlots[slots[i]]) e->setMatrix(name, viewProj);
    for (int i = from; i < to; i++)
        if (CVertexBuffer* e = z.EffectSlots[slots[i]]) e->setVector("LIGHTPOS", eye);
}

bool WaterMirror(const ZOR& z, const CObject3D* o) { return z.WaterEffect && WorldKind(o) == KIND_EXTERIOR && o->Rare->nPlanes > 0; }


}  // namespace

// ---------------------------------------------------------------------------- effect references

void ZOR::AffectRefsEffectsFourty(int k, CVector& eye) {
    const char* name = k >= 1 && k <= 3 ? REFS[k] : "REF1";
    const int level = PassShadowLevel();
    if (RenderDevice && (level == 2 || level == 3)) {
        const CMatrix viewProj = RenderDevice->GetViewProj();
        GiveRefs(*this, level == 2 ? FOURTY2 : FOURTY3, 0, 11, name, viewProj, eye);
        if (k >= 0 && k <= 3) ShadowRefMatrices[k] = viewProj;
    }
    SetupShadersRefs(name, eye);
}

void ZOR::AffectRefsEffectsSpot(CVector& eye) {
    const int level = PassShadowLevel();
    if (RenderDevice && (level == 2 || level == 3)) {
        const CMatrix viewProj = RenderDevice->GetViewProj();
        GiveRefs(*this, SPOT, 0, level == 2 ? 5 : 10, "REF", viewProj, eye);
        ShadowRefMatrices[0] = viewProj;
    }
    SetupShadersRefs("REF", eye);
}

void ZOR::AffectRefsEffectsSpotMap(CVector& eye) {
    if (!RenderDevice) return;
    const CMatrix viewProj = RenderDevice->GetViewProj();
    GiveRefs(*this, SPOTMAP, 0, 5, "REF", viewProj, eye);
    ShadowRefMatrices[0] = viewProj;
    const int level = PassShadowLevel();
    if (level == 2 || level == 3) GiveRefs(*this, SPOTMAP, 5, level == 2 ? 10 : 15, "REF", viewProj, eye);
    SetupShadersRefs("REF", eye);
}

namespace {

void EnvironmentRest(CVertexBuffer* e, C3DAPIBASE* device) {
    e->setVector("CAMERA", e->RefPosition);
    e->setRGB("Ambient", device->Ambient[0], device->Ambient[1], device->Ambient[2]);
    e->setRGB("Color", 1.0f, 1.0f, 1.0f);
}

}  // namespace

void BasicShaderEnv(CVertexBuffer* effect, C3DAPIBASE* device, CVector light) {
    if (!effect || !device) return;
    light.Normalise();
    effect->setVector("VECLIGHT", light);
    EnvironmentRest(effect, device);
}

void BasicShaderEnvShd(CVertexBuffer* effect, C3DAPIBASE* device, CVector) {
    if (!effect || !device) return;
    effect->setVector("VECLIGHT", vmake(0, 0, 0));
    EnvironmentRest(effect, device);
}

// ---------------------------------------------------------------------------- common steps

// The map frame of light `light` (L its device entry): without an entry, or when `along` is
// given, an orthographic view along the day light (or `along`) from behind the camera target,
// sized to the casters around the camera in the light's reach (`fixed` when 0 or more); else a
// perspective from the light's position along ShadowLightVector (the spot's of ANGLE_FOURTY
// degrees). The reach R of its casters' range tests.
CVector ZOR::MapLightFrame(int light, const CLightAPI* L, CVector& direction, bool spot, float* R, const CVector* along,
                           float fixed) {
    C3DAPIBASE* api = RenderDevice;
    CMatrix view;
    view.Id();
    CVector eye;
    if (!L || along) {
        const CVector d = along ? *along : DaylightPosition;
        eye = vsub(SceneTarget, vscale(d, LIGHTDIST));
        view.View(eye, d, 0.0f);
        const float size = fixed >= 0 ? fixed : CasterOrthoSize(light);
        api->SetOrthoProjection(size, size);
        ShadowOrthoSize = size;
        ShadowLightDir = d;
        ShadowDepthRange = 1000.0f;
        *R = 10.0f;
    } else {
        eye = L->Position;
        view.View(eye, ShadowLightVector, 0.0f);
        if (spot) api->SetProjectionFov(ANGLE_FOURTY);
        else api->SetProjectionFov(ShadowFov, ShadowAspect);
        ShadowOrthoSize = 0.0f;
        ShadowLightDir = direction;
        ShadowDepthRange = L->Range;
        *R = (spot ? 0.5f : 0.7f) * L->Range;
    }
    ShadowLightDir.Normalise();
    ShadowLightEye = eye;
    api->LoadViewMatrix(view);
    return eye;
}

// The light's matrices on the effects of map k (`ref` its matrix name): at shadow level 1 on the
// depth and receiver effects (the map's matrix kept in ShadowRefMatrices[k]) and the objects' own
// effects (`own` their name's k), otherwise on the depth effects and the objects' own, then the
// lighting effects through `lighting`.
template <class F>
void ZOR::MapEffectParams(int k, int own, const char* ref, CVector eye, F&& lighting) {
    CVertexBuffer* zb = EffectSlots[effect_SHADOWZBUFFER];
    CVertexBuffer* const depth[3] = {zb, EffectSlots[effect_SHADOWZBUFFER_MORPH], EffectSlots[effect_SHADOWZBUFFER_TREE]};
    CVertexBuffer* const receivers[3] = {ShadowMapEffect, ShadowMapEffectMorph, ShadowMapEffectTree};
    const CMatrix viewProj = RenderDevice->GetViewProj();
    if (zb) zb->setVector("MULTI", VECTOR_MULTI);
    if (PassShadowLevel() == 1) {
        for (int j = 0; j < 3; j++) {
            if (receivers[j]) receivers[j]->setVector("MULTI", VECTOR_MULTI);
            if (j > 0 && depth[j]) depth[j]->setVector("MULTI", VECTOR_MULTI);
        }
        for (int j = 0; j < 3; j++) {
            if (depth[j]) depth[j]->setMatrix("VIEWPROJ", viewProj);
            if (receivers[j]) receivers[j]->setMatrix(ref, viewProj);
        }
        if (k >= 0 && k <= 3) ShadowRefMatrices[k] = viewProj;
        for (int j = 0; j < 3; j++) {
            if (depth[j]) depth[j]->setVector("LIGHTPOS", eye);
            if (receivers[j]) receivers[j]->setVector("LIGHTPOS", eye);
        }
        SetupVBZs(own, eye);
        return;
    }
    for (int j = 1; j < 3; j++)
        if (depth[j]) depth[j]->setVector("MULTI", VECTOR_MULTI);
    for (CVertexBuffer* e : depth)
        if (e) e->setMatrix("VIEWPROJ", viewProj);
    for (CVertexBuffer* e : depth)
        if (e) e->setVector("LIGHTPOS", eye);
    SetupVBZs(-1, eye);
    lighting();
}

// The point-cloud effects of map k (the spot map: the single map's sampler and matrix name).
void ZOR::MapPointCloudParams(int k, CVector eye, bool single) {
    if (!HasPointClouds) return;
    const CMatrix viewProj = RenderDevice->GetViewProj();
    if (CVertexBuffer* e = EffectSlots[effect_SHADER_POINTCLOUD_SHADOWS]) {
        e->setVector("MULTI", VECTOR_MULTI);
        e->setMatrix("VIEWPROJ", viewProj);
        e->setVector("LIGHTPOS", eye);
    }
    if (CVertexBuffer* e = EffectSlots[single ? effect_SHADER_POINTCLOUD_SM1 : effect_SHADER_POINTCLOUD_SM4]) {
        e->setVector("MULTI", VECTOR_MULTI);
        e->setMatrix(single ? "REF" : REFS[k], viewProj);
        e->setVector("LIGHTPOS", eye);
        e->setTexture(single ? "Shd" : SHDS[k], ShadowMapSurface - k);
    }
}

// The light range test with reach R; the day light, without a device entry, reaches everything.
bool ZOR::InReach(int light, CVector p, float r, float R) {
    if (light == DAY) return true;
    const CLightAPI* L = DeviceLight(light);
    if (!L) return false;
    const float d = std::sqrt(vdist2(p, L->Position));
    return d < r + R || d < R;
}

// World object w's container test: in the view volume (its frame's view test).
bool ZOR::ContainerInView(int c) {
    if (c < 0) return true;
    return c < NbWorldObjects && c < SCENE_OBJECTS && WorldObjects[c] && (size_t)c < WorldFrame.size() &&
           WorldFrame[(size_t)c].FrameInView;
}

// The light of bone-tree object i of scene S (its container's first light; the day light for
// one outside every world object; `any`: the day light or any of the three lights of one
// outside), sorted by this scene; its world matrix is loaded.
bool ZOR::TreeLightOf(ZOR* S, int i, int light, bool any) {
    CObject3D* o = S->WorldObjects[i];
    const int c = (size_t)i < S->WorldFrame.size() ? S->WorldFrame[(size_t)i].ContainerWO : -1;
    int l[3];
    LightSort(nullptr, o->MatrixObj.Translation(), c, &l[0], &l[1], &l[2], this);
    RenderDevice->LoadWorldMatrix(o->MatrixObj);
    if (c >= 0) return l[0] == light;
    return light == DAY || (any && (l[0] == light || l[1] == light || l[2] == light));
}

// Added object n of S drawn into the map through this scene, plain or morphing by its keys.
void ZOR::DrawAddedOf(ZOR* S, int n, int light, bool receiver) {
    CObject3D* o = S->AddedObjects[n];
    RenderDevice->LoadWorldMatrix(o->MatrixObj);
    S->SetMorph(n);
    const bool morph = S->HasKeys(n) > 0;
    CVertexBuffer* vb = S->AddedVB[n];
    if (receiver) morph ? DrawMorphShadowMappingStencil(vb, o, light) : DrawShadowMappingStencil(vb, o, light);
    else morph ? DrawMorphShadowMapping(vb, o, light) : DrawShadowMapping(vb, o, light);
}

// The world object holding the camera eye drawn into the map (every world object in view for
// `all`), with its own depth effect or the scene's.
void ZOR::DrawCameraWorld(bool water, bool all) {
    const int w = WO_w_added(SceneCamera);
    for (int i = all ? 0 : w; i >= 0 && i < NbWorldObjects && i < SCENE_OBJECTS && (size_t)i < WorldFrame.size(); i++) {
        CObject3D* o = WorldObjects[i];
        if (o && WorldVisible[i] && WorldFrame[(size_t)i].FrameInView && !(water && WorldSmoothing[i] == 1 && WaterMirror(*this, o))) {
            CVertexBuffer* vb = WorldShadowVB(i);
            CVertexBuffer* e = o->ShadowBuffers[OWN_DEPTH] ? o->ShadowBuffers[OWN_DEPTH] : EffectSlots[effect_SHADOWZBUFFER];
            if (vb && e) DrawWorldIntoMap(*this, o, vb, e);
        }
        if (!all) break;
    }
}

// ---------------------------------------------------------------------------- map passes

int ZOR::SingleShadowMappingFourty(int k, CMatrix& view, int light, CVector& direction, int) {
    return FourMapPass(k, view, light, direction, -1, 0, 0);
}

int ZOR::SingleShadowMappingFourtyGeneric(int k, CMatrix& view, int light, CVector& direction, int, int details) {
    return FourMapPass(k, view, light, direction, details, 1, 0);
}

int ZOR::SingleShadowMappingSpot(CMatrix& view, int light, CVector& direction, int, int projected) {
    return FourMapPass(0, view, light, direction, -1, 2, projected);
}

// Map k of a set: form 0 the point light's four maps, 1 the generic form (surfaces from
// `details`, cleared on every call, the single map's range tests, receivers marked for the
// caller), 2 the spot map (map 0, a narrower reach, the spot effects given its matrix unless
// `projected`).
int ZOR::FourMapPass(int k, CMatrix& view, int light, CVector& direction, int details, int form, int projected) {
    C3DAPIBASE* api = RenderDevice;
    if (!api || k < 0 || k > 3) return 0;
    const bool generic = form == 1, spot = form == 2;
    const CLightAPI* L = light == DAY ? nullptr : DeviceLight(light);
    // The day light has a map frame of its own only in the point light's form.
    if (!L && (light != DAY || form != 0)) return 0;
    ShadowPassLight = light;

    // 1, 2. The surfaces of the set and map k.
    ShadowCameraView = view;
    int first = -1;
    if (!generic) first = ShadowMapPrecision == 0 ? 50047 : ShadowMapPrecision == 1 ? 50051 : 50055;
    else if (details >= 0 && details <= 2) first = details == 0 ? 50055 : details == 1 ? 50051 : 50047;
    if (first > 0) {
        ShadowMapTexture = first;
        ShadowMapSurface = SURFACE_SECONDARY - 1 - first;
        ShadowMapSizeFour = api->SecondaryWidth[first - SURFACE_SECONDARY];
    }
    // Another slot keeps the previous set, which must be one.
    if (!MapSurfaceReady(ShadowMapTexture + k)) return 0;
    MapSurfaces(ShadowMapTexture + k, 1);
    ShadowLightVector = direction;
    api->SetEffectContext(nullptr);
    api->SetParams(9, ShadowMapTexture + k);
    api->SetParams(9, 20);
    if (!generic) api->SetViewport(0, 0, api->GetWidth(), api->GetHeight());
    api->SetParams(1, 1);
    if (generic || ShadowMapsDirty[k] == 1) api->ClearVideoAndZBuffer(1, 1, 1, 1);
    ShadowMapsDirty[k] = 0;
    api->SetParams(11, 0);
    api->SetParams(4, InverseCulling ? 4 : 5);

    // 3 to 5. The light's frame and matrices.
    float R = 0.0f;
    CVector eye = MapLightFrame(light, L, direction, spot, &R);
    MapPointCloudParams(k, eye, spot);
    MapEffectParams(k, spot ? 666 : k, spot ? "REF" : REFS[k], eye, [&] {
        if (!spot) AffectRefsEffectsFourty(k, eye);
        else if (!projected) AffectRefsEffectsSpot(eye);
    });
    if (generic) {
        ShadowLastLightPos = eye;
        ShadowRefMatrices[k] = api->GetViewProj();
        for (ObjectFrame& f : WorldFrame) f.ShadowReceiver = 0;
    }
    // The range test of the form: the single map's for the generic one, else the reach R.
    auto reach = [&](CVector p, float r) { return generic ? InLightReach(light, p, r) : InReach(light, p, r, R); };

    // 6. Point clouds, added objects and (device lights) world objects.
    bool drawn = false;
    const bool single = !generic && ShadowSingleAdded >= 0;
    const int A = std::min(NbAddedObjects, SCENE_OBJECTS), W = std::min(NbWorldObjects, SCENE_OBJECTS);
    if (!single) {
        drawn = DrawPointCloudCasters(*this);
        if (form == 0)
            for (int n = 0; n < A && (size_t)n < AddedFrame.size(); n++)
                if (CObject3D* o = AddedObjects[n]) {
                    const float d = std::sqrt(vdist2(o->MatrixObj.Translation(), ShadowLightEye));
                    AddedFrame[(size_t)n].ShadowReach = d < o->Radius + ShadowDepthRange || o->Radius > ShadowDepthRange;
                }
        for (int pass = 0; pass < 2; pass++)
            for (int n = 0; n < A && (size_t)n < AddedFrame.size(); n++) {
                CObject3D* o = AddedObjects[n];
                if (!o || !AddedVB[n] || (HasKeys(n) > 0) != (pass == 1) || !AddedVisible[n] || (o->Status2 & NO_SHADOW)) continue;
                ObjectFrame& f = AddedFrame[(size_t)n];
                const int c = f.ContainerWO;
                if (form == 0 && (!f.ShadowReach || o->Rare->NotThis)) continue;
                if (form != 0 && !f.FrameInView) continue;
                if (generic && c >= 0 && c < W && (size_t)c < WorldFrame.size()) WorldFrame[(size_t)c].ShadowReceiver = 1;
                CVector P = o->MatrixObj.Translation();
                if (!ContainerInView(c) || !OcclusionShadowMap(P, o->Radius) || !reach(P, o->Radius) || !OcclusionShadows(P, view))
                    continue;
                DrawAddedForMap(n, light, false);
                drawn = true;
            }
        if (L && !generic)
            for (int i = 0; i < W; i++) {
                CObject3D* o = WorldObjects[i];
                if (!o || WaterMirror(*this, o) || !WorldVisible[i]) continue;
                CVector P = o->MatrixObj.Translation();
                const float half = 0.5f * std::sqrt(vdist2(P, L->Position));
                if (!OcclusionShadowMap(P, o->Radius) || !(half < o->Radius + R || half < R)) continue;
                api->LoadWorldMatrix(o->MatrixObj);
                drawn = true;
                // A skinned object is drawn through its bones, here and with the bone-tree
                // casters below.
                if (WorldTrees[i]) WorldObjectTreeDrawingShadowMapping(0, i, 0, P, 0, this);
                else if (o->nKeys <= 0 && WorldBonesVB[i]) DrawShadowMapping(WorldBonesVB[i], o, light);
            }
    }
    api->SetParams(18, 65);

    // 8. Clones, bone trees and the secondary scenes; 9. or the only added object.
    if (!single) {
        if (ClonesCastShadowsFour && ClonesStencilBufferShadowMapping(light, this)) drawn = true;
        for (int i = 0; i < W; i++) {
            CObject3D* o = WorldObjects[i];
            if (!o || !WorldTrees[i] || !WorldVisible[i] || !reach(o->MatrixObj.Translation(), o->Radius)) continue;
            const int c = (size_t)i < WorldFrame.size() ? WorldFrame[(size_t)i].ContainerWO : -1;
            if (generic && c >= 0 && c < W && (size_t)c < WorldFrame.size()) WorldFrame[(size_t)c].ShadowReceiver = 1;
            if (!TreeLightOf(this, i, light, false)) continue;
            WorldObjectTreeDrawingShadowMapping(0, i, 0, o->MatrixObj.Translation(), 0, this);
            drawn = true;
        }
        ForSecondaryScenes(
            *this,
            [&](ZOR* S) {
                if ((generic ? ClonesCastShadowsFour : S->ClonesCastShadowsFour) && S->ClonesStencilBufferShadowMapping(light, this))
                    drawn = true;
            },
            [&](ZOR* S, int i) {
                CObject3D* o = S->WorldObjects[i];
                if (!S->WorldTrees[i] || !reach(o->MatrixObj.Translation(), o->Radius)) return;
                // The point light's form draws them whatever light is nearest.
                if (!TreeLightOf(S, i, light, false) && form != 0) return;
                S->WorldObjectTreeDrawingShadowMapping(0, i, 0, o->MatrixObj.Translation(), 0, this);
                drawn = true;
            },
            [&](ZOR* S, int n) {
                CObject3D* o = S->AddedObjects[n];
                const int c = S->AddedFrame[(size_t)n].ContainerWO;
                if (!S->AddedVB[n] || !S->AddedVisible[n] || (o->Status2 & NO_SHADOW)) return;
                if (generic && c >= 0 && c < W && (size_t)c < WorldFrame.size()) WorldFrame[(size_t)c].ShadowReceiver = 1;
                CVector P = o->MatrixObj.Translation();
                if (!ContainerInView(c) || !OcclusionShadowMap(P, o->Radius) || !reach(P, o->Radius) || !OcclusionShadows(P, view))
                    return;
                DrawAddedOf(S, n, light, false);
                drawn = true;
            });
    } else if (ShadowSingleAdded < A && (size_t)ShadowSingleAdded < AddedFrame.size()) {
        const int n = ShadowSingleAdded;
        CObject3D* o = AddedObjects[n];
        const ObjectFrame& f = AddedFrame[(size_t)n];
        if (o && AddedVB[n] && AddedVisible[n] && f.FrameInView && !(o->Status2 & NO_SHADOW) && ContainerInView(f.ContainerWO)) {
            CVector P = o->MatrixObj.Translation();
            if (OcclusionShadowMap(P, o->Radius) && reach(P, o->Radius) && OcclusionShadows(P, view)) {
                DrawAddedForMap(n, light, false);
                drawn = true;
            }
        }
    }

    // 10. The scenery round the camera.
    if (!drawn) return 0;
    ShadowMapsDirty[k] = 1;
    if (generic) {
        const int w = WO_w_added(SceneCamera);
        if (w >= 0 && w < W && (size_t)w < WorldFrame.size()) WorldFrame[(size_t)w].ShadowReceiver = 1;
    }
    DrawCameraWorld(form == 0, generic);
    return 1;
}

// ---------------------------------------------------------------------------- the frames' four-map pass

int ZOR::MainSingleShadowMappingFourty(int k, int rank, CMatrix& view, wolight* lit, int light, CVector& lightVector, int) {
    C3DAPIBASE* api = RenderDevice;
    if (!api || k < 0 || k > 3) return 0;
    const CLightAPI* L = light == DAY ? nullptr : DeviceLight(light);
    if (!L && light != DAY) return 0;
    ShadowPassLight = light;

    // 1, 2. The set by precision and the light's detail, map k.
    ShadowCameraView = view;
    ShadowLightVector = lightVector;
    const int detail = light >= 0 && light < SCENE_LIGHT_OPTIONS ? LightShadowOptions[light] : 0;
    int first = -1;
    if (ShadowMapPrecision == 2) first = 50055;
    else if (ShadowMapPrecision == 1) first = detail == 0 ? 50051 : 50055;
    else if (ShadowMapPrecision == 0 && detail >= 0 && detail <= 2) first = detail == 0 ? 50047 : detail == 1 ? 50051 : 50055;
    if (first > 0) {
        ShadowMapTexture = first;
        ShadowMapSurface = SURFACE_SECONDARY - 1 - first;
        ShadowMapSizeFour = api->SecondaryWidth[first - SURFACE_SECONDARY];
    }
    if (!MapSurfaceReady(ShadowMapTexture + k)) return 0;
    MapSurfaces(ShadowMapTexture + k, 1);
    api->SetEffectContext(nullptr);
    api->SetParams(9, ShadowMapTexture + k);
    api->SetParams(9, 20);
    api->SetParams(1, 1);
    if (ShadowMapsDirty[k] == 1) api->ClearVideoAndZBuffer(1, 1, 1, 1);
    ShadowMapsDirty[k] = 0;
    api->SetParams(11, 0);
    api->SetViewport(0, 0, api->GetWidth(), api->GetHeight());
    api->SetParams(4, InverseCulling ? 4 : 5);

    // 3 to 5. The light's frame (the day light: the orthographic frame of the point light's
    // maps) and matrices.
    float R = 0.0f;
    CVector eye = MapLightFrame(light, L, lightVector, false, &R);
    MapPointCloudParams(k, eye, false);
    MapEffectParams(k, k, REFS[k], eye, [&] { AffectRefsEffectsFourty(k, eye); });

    // 6 to 8. Point clouds, then the added objects whose whole sphere lies within the light's
    // range, plain then morphing.
    bool drawn = DrawPointCloudCasters(*this);
    const int A = std::min(NbAddedObjects, SCENE_OBJECTS), W = std::min(NbWorldObjects, SCENE_OBJECTS);
    for (int n = 0; n < A && (size_t)n < AddedFrame.size(); n++)
        if (CObject3D* o = AddedObjects[n]) {
            const float d = std::sqrt(vdist2(o->MatrixObj.Translation(), ShadowLightEye));
            AddedFrame[(size_t)n].ShadowReach = d < ShadowDepthRange - o->Radius || o->Radius > ShadowDepthRange;
        }
    for (int pass = 0; pass < 2; pass++)
        for (int n = 0; n < A && (size_t)n < AddedFrame.size(); n++) {
            CObject3D* o = AddedObjects[n];
            if (!o || !AddedVB[n] || (HasKeys(n) > 0) != (pass == 1) || !AddedVisible[n] || (o->Status2 & NO_SHADOW)) continue;
            const ObjectFrame& f = AddedFrame[(size_t)n];
            if (!f.ShadowReach || !ContainerInView(f.ContainerWO)) continue;
            CVector P = o->MatrixObj.Translation();
            if (!OcclusionShadowMap(P, o->Radius) || !DayLightMatch(o, f, f.ContainerWO, rank, light, false, false)) continue;
            if (!OcclusionShadows(P, view)) continue;
            api->LoadWorldMatrix(o->MatrixObj);
            if (pass == 1) {
                SetMorph(n);
                DrawMorphShadowMapping(AddedVB[n], o, light);
            } else {
                DrawShadowMapping(AddedVB[n], o, light);
            }
            drawn = true;
        }

    // 9 to 11. Clones, bone trees, the secondary scenes.
    api->SetParams(18, 65);
    if (ClonesCastShadowsFour && ClonesStencilBufferShadowMapping(light, this)) drawn = true;
    for (int i = 0; i < W; i++) {
        CObject3D* o = WorldObjects[i];
        if (!o || !WorldTrees[i] || !WorldVisible[i] || !TreeLightOf(this, i, light, true)) continue;
        WorldObjectTreeDrawingShadowMapping(0, i, 0, o->MatrixObj.Translation(), 0, this);
        drawn = true;
    }
    ForSecondaryScenes(
        *this,
        [&](ZOR* S) {
            if (S->ClonesCastShadowsFour && S->ClonesStencilBufferShadowMapping(light, this)) drawn = true;
        },
        [&](ZOR* S, int i) {
            CObject3D* o = S->WorldObjects[i];
            if (!S->WorldTrees[i] || !TreeLightOf(S, i, light, false)) return;
            S->WorldObjectTreeDrawingShadowMapping(0, i, 0, o->MatrixObj.Translation(), 0, this);
            drawn = true;
        },
        [&](ZOR* S, int n) {
            CObject3D* o = S->AddedObjects[n];
            const ObjectFrame& f = S->AddedFrame[(size_t)n];
            if (!S->AddedVB[n] || !S->AddedVisible[n] || (o->Status2 & NO_SHADOW) || !ContainerInView(f.ContainerWO)) return;
            CVector P = o->MatrixObj.Translation();
            if (!OcclusionShadowMap(P, o->Radius) || !DayLightMatch(o, f, f.ContainerWO, rank, light, false, true)) return;
            if (!OcclusionShadows(P, view)) return;
            DrawAddedOf(S, n, light, false);
            drawn = true;
        });

    // 12. The light's static scenery, only after a dynamic caster; no polygon offset.
    if (!drawn) return 0;
    ShadowMapsDirty[k] = 1;
    ForLitWorld(*this, lit, [&](int w) {
        CObject3D* o = WorldObjects[w];
        if (!WorldVisible[w] || !WorldFrame[(size_t)w].FrameInView) return;
        CVertexBuffer* vb = WorldShadowVB(w);
        CVertexBuffer* e = o->ShadowBuffers[OWN_DEPTH] ? o->ShadowBuffers[OWN_DEPTH] : EffectSlots[effect_SHADOWZBUFFER];
        if (vb && e) DrawWorldIntoMap(*this, o, vb, e);
    });
    return 1;
}

int ZOR::MainSingleShadowMappingStencil(int rank, CMatrix& view, wolight* lit, int light, CVector& lightVector, int) {
    C3DAPIBASE* api = RenderDevice;
    if (!api) return 0;
    ShadowPassLight = light;
    ShadowCameraView = view;
    ShadowLightVector = lightVector;
    api->SetEffectContext(nullptr);
    StageMaps();
    // Every call starts from a cleared stencil: the marks are this light's alone.
    api->ClearStencilBuffer();
    api->SetParams(18, 65);
    api->SetParams(9, 19);
    api->SetParams(12, 24);
    api->SetParams(4, InverseCulling ? 4 : 5);
    api->SetParams(1, 1);
    api->SetParams(11, 0);
    for (CVertexBuffer* e : {ShadowMapEffect, ShadowMapEffectMorph, ShadowMapEffectTree})
        if (e) {
            e->setMatrixViewProj("VIEWPROJ");
            BindMaps(e);
        }

    // 5. The light's world objects in view (their visibility switch not tested).
    ForLitWorld(*this, lit, [&](int w) {
        if (WorldFrame[(size_t)w].FrameInView) DrawWorldReceiver(w, WorldShadowVB(w) != WorldBonesVB[w]);
    });
    // 6. Added receivers, excluded from the maps or not.
    const int A = std::min(NbAddedObjects, SCENE_OBJECTS), W = std::min(NbWorldObjects, SCENE_OBJECTS);
    for (int n = 0; n < A && (size_t)n < AddedFrame.size(); n++) {
        CObject3D* o = AddedObjects[n];
        const ObjectFrame& f = AddedFrame[(size_t)n];
        if (!o || !AddedVB[n] || !AddedVisible[n] || !f.FrameInView || !ContainerInView(f.ContainerWO)) continue;
        if (!DayLightMatch(o, f, f.ContainerWO, rank, light, true, false)) continue;
        DrawAddedOf(this, n, light, true);
    }
    // 7, 8. Clones whatever the clone switches; bone trees.
    api->SetParams(18, 65);
    ClonesStencilBufferShadowMappingStencil(light, this);
    for (int i = 0; i < W; i++) {
        CObject3D* o = WorldObjects[i];
        if (!o || !WorldTrees[i] || !WorldVisible[i] || !TreeLightOf(this, i, light, false)) continue;
        WorldObjectTreeDrawingShadowMappingStencil(0, i, 0, o->MatrixObj.Translation(), 0, this);
    }
    // 9. The secondary scenes.
    ForSecondaryScenes(
        *this, [&](ZOR* S) { S->ClonesStencilBufferShadowMappingStencil(light, this); },
        [&](ZOR* S, int i) {
            CObject3D* o = S->WorldObjects[i];
            if (S->WorldTrees[i] && TreeLightOf(S, i, light, false))
                S->WorldObjectTreeDrawingShadowMappingStencil(0, i, 0, o->MatrixObj.Translation(), 0, this);
        },
        [&](ZOR* S, int n) {
            CObject3D* o = S->AddedObjects[n];
            const ObjectFrame& f = S->AddedFrame[(size_t)n];
            if (!S->AddedVB[n] || !S->AddedVisible[n] || (o->Status2 & NO_SHADOW) || !ContainerInView(f.ContainerWO)) return;
            CVector P = o->MatrixObj.Translation();
            if (!DayLightMatch(o, f, f.ContainerWO, rank, light, true, true) || !OcclusionShadows(P, view)) return;
            DrawAddedOf(S, n, light, true);
        });
    api->SetParams(11, 0);
    return 0;
}

