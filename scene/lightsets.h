// The working effect sets, carried-light codes and small tests shared by the dynamic light passes
// (dynamiclights.cpp: the full passes and their driver; quicklights.cpp: the quick passes of
// mirror views; lightshadowing.cpp: the shadow stages for scripts). Internal to the scene library.
#pragma once

#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/vertexbuffer.h"
#include "scene/stencilpass.h"
#include "scene/worldboxes.h"
#include "scene/zor.h"
#include "script/fonction.h"

#include <cmath>

namespace lightsets {

using stencilframe::EachSecondary;
using stencilframe::CastsShadows;

constexpr int KIND_POINT = 0, KIND_SPOT = 1, KIND_SPOT_MAP = 2;
constexpr int SPOT_MAP = 666;
constexpr int ALWAYS_ON = 8;  // of a carried light's details
constexpr int TAG_SHADOW = 8;  // of an added object's flags
constexpr int CTX_LIGHT = 1, CTX_SPOT_MAPPING = 2, CTX_FOURTY = 6, CTX_SPOTLIGHT = 7, CTX_SPOT = 8;

// The working slots a light pass fills, and the named effects of each set (-1: left empty).
enum { W_BUMP2, W_BUMPWO, W_BUMPWO_MORPH, W_BUMPWO_A, W_BUMPWO_A_MORPH, W_BUMPWO_D, W_BUMPWO_D_MORPH, W_ENVMAP,
       W_ENVMAP_MORPH, W_MORPH_EMPTY, W_MORPH_PLAIN, W_COUNT };
inline const int WORKING[W_COUNT] = {effect_BUMP2,          effect_BUMPWO,      effect_BUMPWO_MORPH,
                                     effect_BUMPWO_A,       effect_BUMPWO_A_MORPH, effect_BUMPWO_D,
                                     effect_BUMPWO_D_MORPH, effect_BUMP_ENVMAP, effect_BUMP_ENVMAP_MORPH,
                                     effect_MORPH_EMPTY,    effect_MORPH_PLAIN};
enum Set { BASIC, FOURTY, FOURTY_SOFT, SPOT, SPOT_SOFT, SPM, SPOTM, SPOTM_SOFT };
inline const int SETS[8][W_COUNT] = {
    {effect_BUMP2_BASIC, effect_BUMPWO_BASIC, effect_BUMPWO_MORPH_BASIC, effect_BUMPWO_A_BASIC, effect_BUMPWO_A_MORPH_BASIC,
     effect_BUMPWO_D_BASIC, effect_BUMPWO_D_MORPH_BASIC, effect_BUMP_ENVMAP_BASIC, effect_BUMP_ENVMAP_MORPH_BASIC,
     effect_MORPH_EMPTY_BASIC, effect_MORPH_PLAIN_BASIC},
    {effect_BUMP2_FOURTY, effect_BUMPWO_FOURTY, effect_BUMPWO_MORPH_FOURTY, effect_BUMPWO_A_FOURTY,
     effect_BUMPWO_A_MORPH_FOURTY, -1, -1, effect_BUMP_ENVMAP_FOURTY, effect_BUMP_ENVMAP_MORPH_FOURTY,
     effect_MORPH_EMPTY_FOURTY, effect_MORPH_PLAIN_FOURTY},
    {effect_BUMP2_FOURTY_SOFT, effect_BUMPWO_FOURTY_SOFT, effect_BUMPWO_MORPH_FOURTY_SOFT, effect_BUMPWO_A_FOURTY_SOFT,
     effect_BUMPWO_A_MORPH_FOURTY_SOFT, -1, -1, effect_BUMP_ENVMAP_FOURTY_SOFT, effect_BUMP_ENVMAP_MORPH_FOURTY_SOFT,
     effect_MORPH_EMPTY_FOURTY_SOFT, effect_MORPH_PLAIN_FOURTY_SOFT},
    {effect_BUMP2_SPOT, effect_BUMPWO_SPOT, effect_BUMPWO_MORPH_SPOT, -1, -1, -1, -1, -1, -1, effect_MORPH_EMPTY_SPOT,
     effect_MORPH_PLAIN_SPOT},
    {effect_BUMP2_SPOT_SOFT, effect_BUMPWO_SPOT_SOFT, effect_BUMPWO_MORPH_SPOT_SOFT, -1, -1, -1, -1, -1, -1,
     effect_MORPH_EMPTY_SPOT_SOFT, effect_MORPH_PLAIN_SPOT_SOFT},
    {effect_BUMP2_SPM, effect_BUMPWO_SPM, effect_BUMPWO_MORPH_SPM, -1, -1, -1, -1, -1, -1, effect_MORPH_EMPTY_SPM,
     effect_MORPH_PLAIN_SPM},
    {effect_BUMP2_SPOTM, effect_BUMPWO_SPOTM, effect_BUMPWO_MORPH_SPOTM, -1, -1, -1, -1, -1, -1, effect_MORPH_EMPTY_SPOTM,
     effect_MORPH_PLAIN_SPOTM},
    {effect_BUMP2_SPOTM_SOFT, effect_BUMPWO_SPOTM_SOFT, effect_BUMPWO_MORPH_SPOTM_SOFT, -1, -1, -1, -1, -1, -1,
     effect_MORPH_EMPTY_SPOTM_SOFT, effect_MORPH_PLAIN_SPOTM_SOFT},
};

// The set copied into the scene and, unless it is itself one, into every secondary scene.
inline void CopySet(ZOR* z, Set set) {
    auto copy = [&](ZOR* s) {
        for (int w = 0; w < W_COUNT; w++) s->EffectSlots[WORKING[w]] = SETS[set][w] >= 0 ? z->EffectSlots[SETS[set][w]] : nullptr;
    };
    copy(z);
    EachSecondary(z, [&](SecondaryScene*, ZOR* S) { copy(S); });
}

// The shadow-mapping effects of the map passes (the receivers' too): four-map, spot-map or
// one-map.
inline void CasterSet(ZOR* z, int plain, int morph, int tree) {
    auto copy = [&](ZOR* s) {
        s->ShadowMapEffect = s->EffectSlots[effect_SHADOWMAPPING] = z->EffectSlots[plain];
        s->ShadowMapEffectMorph = s->EffectSlots[effect_SHADOWMAPPING_MORPH] = z->EffectSlots[morph];
        s->ShadowMapEffectTree = s->EffectSlots[effect_SHADOWMAPPING_TREE] = z->EffectSlots[tree];
    };
    copy(z);
    EachSecondary(z, [&](SecondaryScene*, ZOR* S) { copy(S); });
}

inline void OneMapCasters(ZOR* z) { CasterSet(z, effect_SHADOWMAPPING1, effect_SHADOWMAPPING1_MORPH, effect_SHADOWMAPPING1_TREE); }

inline float Distance(CVector a, CVector b) { return std::sqrt(vdist2(a, b)); }

// Within reach r of the light: nearer than the object's radius plus r, or than r.
inline bool WithinReach(const CObject3D* o, CVector p, CVector light, float r) {
    const float d = Distance(p, light);
    return d < o->Radius + r || d < r;
}

inline void Run(Fonction* hook) {
    if (hook) hook->intExecute(nullptr, nullptr);
}

inline void ClearStencilUnlessClean(ZOR* z) {
    if (!z->StencilClean) z->RenderDevice->ClearStencilBuffer();
    z->StencilClean = 1;
}

// An added object that may cast this light's shadows: counted for shadows in the frame (drawn, or
// just outside the view with a shadow that may reach it), with its shadow switch on, no tag
// shadow, shown.
inline bool Caster(const ZOR* z, int i) {
    const CObject3D* o = z->AddedObjects[i];
    const ObjectFrame& f = z->AddedFrame[(size_t)i];
    return o && f.FrameInView && CastsShadows(o) && !(o->Status2 & TAG_SHADOW) && z->AddedShown[(size_t)i];
}

// The zone marks of a light at lp: the static world objects in view and shown whose box holds
// it (within x and z, above the box's bottom), with their zone neighbours unless exterior; the
// map passes take them as the receivers of its shadows.
inline void ZoneMarks(ZOR* z, CVector lp) {
    for (int i = 0; i < z->NbWorldObjects; i++) z->WorldFrame[(size_t)i].DrawMark = 0;
    auto shown = [z](int j) { return z->WorldObjects[j] && z->WorldFrame[(size_t)j].FrameVisible && z->WorldShown[(size_t)j]; };
    for (int i = 0; i < z->NbWorldObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = z->WorldObjects[i];
        if (!shown(i) || z->WorldTrees[i]) continue;
        const float* b = o->Rare->BoxMinMax;
        if (!(b[0] < lp.x && lp.x < b[1] && b[4] < lp.z && lp.z < b[5] && lp.y < b[3])) continue;
        z->WorldFrame[(size_t)i].DrawMark = 1;
        if (WorldKind(o) == stencilframe::KIND_EXTERIOR) continue;
        const ZoneLinks& n = z->ZoneNeighbours[i];
        for (int k = 0; k < n.NbNeighbours && k < 64; k++) {
            const int j = n.Neighbours[k];
            if (j >= 0 && j < z->NbWorldObjects && shown(j)) z->WorldFrame[(size_t)j].DrawMark = 1;
        }
    }
    for (int i = 0; i < z->NbWorldObjects; i++) z->WorldFrame[(size_t)i].ShadowReceiver = z->WorldFrame[(size_t)i].DrawMark;
}

// The stencil volume of added object j of S (placed, its morph keys selected) for device light n
// at lp, drawn for `caller` with its cap test and extrusion: a keyed object's morph volume, its
// caps left out while the eye stands outside the object's shadow cone (nothing without a volume
// buffer), any other object its conic volume.
inline void AddedVolume(ZOR* S, ZOR* caller, int j, int n, CVector lp, bool keyed) {
    CObject3D* o = S->AddedObjects[j];
    const CVector p = o->MatrixObj.Translation();
    if (!keyed) {
        S->DrawAddedShadowVolumeConic(j, n, o, o->MatrixObj, caller);
        return;
    }
    CVertexBuffer* vb = S->AddedEdgesVB[j];
    if (!vb) return;
    if (caller->ConeCapTest) {
        CVector apex = lp, eye = caller->SceneCamera, axis = vsub(vadd(p, o->BoxCenter), lp);
        if (!Conic(apex, axis, eye, o->BoundingRadius)) vb->nIndicesActif = 3 * vb->SideTriangles;
    }
    caller->RenderDevice->LoadWorldMatrix(o->MatrixObj);
    S->DrawObjMorphShadowVolume(vb, o, p, lp, o->Radius + caller->ShadowVolumeLength);
    vb->nIndicesActif = vb->nIndices;
}

// s times the object's local y axis (its world matrix without translation); (0, s, 0) without one.
inline CVector SpotAxis(const CObject3D* o, int sign) {
    const float s = sign < 0 ? -1.0f : 1.0f;
    if (!o) return vmake(0, s, 0);
    const CMatrix& m = o->MatrixObj;
    return vmake(s * m.m[1][0], s * m.m[1][1], s * m.m[1][2]);
}

inline CObject3D* AddedOfIndex(ZOR* z, int k) {
    const int i = k > 0 ? k - 1 : -k - 1;
    return i >= 0 && i < z->NbAddedObjects && i < SCENE_OBJECTS ? z->AddedObjects[i] : nullptr;
}

}  // namespace lightsets
