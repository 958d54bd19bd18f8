// The shared working state and the per-object draws of the stencil frame, used by its files
// (stencilframe.cpp: the layers before the lights; stencillights.cpp: the light passes;
// mirrorplanes.cpp: the planar reflections; secondaryframe.cpp: the secondary scenes). Internal
// to the scene library.
#pragma once

#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/worldboxes.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "scene/zor.h"

namespace stencilframe {

constexpr int DAY = -666;
constexpr int KIND_EMPTY = 0, KIND_EXTERIOR = 2, KIND_NEVER_AMBIENT = 55;
constexpr int FLAG_NO_SHADOW_VOLUME = 8;
constexpr int ADDED_AFTER_LIGHTS = 4;  // an added object's kind bit: drawn after the light passes
constexpr int OWN_AMBIENT = 0, OWN_LIGHT = 1, OWN_DAYLIGHT = 3, OWN_AMBIENT_DAY = 4;

// Render-state codes of the device (group, value).
inline void StencilColourPass(C3DAPIBASE* api) { api->SetParams(9, 21); }
inline void WhereStencilIsZero(C3DAPIBASE* api) { api->SetParams(12, 25); }
inline void WhereStencilIsOne(C3DAPIBASE* api) { api->SetParams(12, 26); }
inline void WhereStencilIsNotZero(C3DAPIBASE* api) { api->SetParams(12, 29); }
inline void OpaqueGroups(C3DAPIBASE* api) { api->SetParams(18, 66); }
inline void TransparentGroups(C3DAPIBASE* api) { api->SetParams(18, 67); }
inline void AllGroups(C3DAPIBASE* api) { api->SetParams(18, 65); }
inline void FrontClockwise(C3DAPIBASE* api, bool inverse) {
    api->SetParams(4, 1);
    api->SetParams(4, inverse ? 4 : 5);
}
inline void FrontCounterClockwise(C3DAPIBASE* api, bool inverse) { FrontClockwise(api, !inverse); }
// The drawing of a mirrored view again: inside the mirror's marks, all groups, clockwise front
// faces, depth test and writes on with the comparison less-or-equal, no device lighting, no offset.
inline void MirroredDrawing(C3DAPIBASE* api) {
    api->SetParams(9, 21);
    api->SetParams(12, 26);
    api->SetParams(4, 5);
    api->SetParams(18, 65);
    api->SetParams(10, 0);
    api->SetParams(1, 1);
    api->SetParams(1, 259);
    api->SetParams(11, 0);
}

inline bool DayLitByFlags(const CObject3D* o) { return (o->Status2 & 3) == 2; }
// The object casts shadows: the switch its first carried light record keeps.
inline bool CastsShadows(const CObject3D* o) { return o->ObjectLights[0].Shadows != 0; }
// The byte that keeps an object's stencil volume out of the light passes.
inline bool NoStencilShadow(const CObject3D* o) { return o->Rare->ShadowBytes[0] != 0; }
// Added objects drawn with the light slot -1 and never given the cone cap test.
inline bool AllLightsAtOnce(const CObject3D* o) { return o->Status < 0; }

inline CRGBA Colour(const float* c) { return CRGBA{c[0], c[1], c[2], 1.0f}; }

// The object's own effect of that kind, else the scene's slot.
inline CVertexBuffer* EffectOf(const CObject3D* o, int kind, CVertexBuffer* fallback) {
    return o->Effects[kind] ? o->Effects[kind] : fallback;
}

// The draws of one frame shared by its steps. z is the scene whose objects are drawn, d the
// scene whose frame it is (the same scene, or the main scene when a secondary scene's objects
// are drawn into it): d's world objects hold z's added objects, d's lights and switches apply.
// The world-object draws are d's own.
struct Pass {
    ZOR* z;
    ZOR* d;
    C3DAPIBASE* api;
    bool inverse;

    Pass(ZOR* objects, ZOR* drawn) : z(objects), d(drawn), api(drawn->RenderDevice), inverse(drawn->InverseCulling != 0) {}

    CObject3D* W(int i) const { return d->WorldObjects[i]; }
    ObjectFrame& WF(int i) const { return d->WorldFrame[(size_t)i]; }
    ObjectFrame& AF(int i) const { return z->AddedFrame[(size_t)i]; }
    bool Smoothing(int i) const { return d->WorldSmoothing[i] != 0; }
    bool Boned(int i) const { return d->WorldTrees[i] != nullptr; }
    bool TakesPart(int i) const { return W(i) && WF(i).FrameVisible && !Boned(i); }
    bool InView(int i) const { return WF(i).FrameVisible != 0; }
    bool Mirror(int i) const { return W(i)->Rare->nPlanes > 0; }
    bool Water(int i) const { return d->WaterEffect && Mirror(i); }
    // A water object is drawn as water when the frame has a reflection texture for it.
    bool WaterDrawn() const { return d->WaterReflectionTexture != ZOR::NO_WATER_TEXTURE; }
    // d's world object c holds nothing, or is in view.
    bool WorldInViewOrNone(int c) const { return c < 0 || c >= d->NbWorldObjects || !W(c) || InView(c); }
    bool WorldExterior(int c) const { return c >= 0 && c < d->NbWorldObjects && W(c) && WorldKind(W(c)) == KIND_EXTERIOR; }

    // The drawing surface of the frame: normal drawing, or within the mirror's stencil marks
    // while a mirrored view is drawn (unless the mirror is water, drawn through its texture).
    void Surface() const;

    // Draws world object i's buffer through effect e (skipped when missing) with context ctx.
    void Effect(int i, CVertexBuffer* e, CContextEffectParameters* ctx, void (*more)(CVertexBuffer*, void*) = nullptr,
                void* data = nullptr);
    void Plain(int i);
    void Ambient(int i, const CRGBA& ambient);
    // Plain world object i darkened where the light's maps shadow it: the ambient effect that
    // reads the day map (maps 2) or a set of four (maps 4).
    void MapShadowed(int i, int maps);
    void DayLight(int i, CContextEffectParameters* ctx, CVertexBuffer* e);
    void PointLight(int i, CContextEffectParameters* ctx, int light);
    void WaterLight(int i);
    CContextEffectParameters* LightContext(int slot);
    // Light `light` added to world object i (a smoothing object in view) for each of its slots
    // holding it whose done mark is clear; `mark` writes the marks.
    void AddLight(int i, int light, bool mark);

    // The three lights of added object n for the light passes: its container's stored slots (its
    // own when none) with the day light in front when it is day-lit, or sorted afresh.
    void AddedLights(int n, int out[3]) const;
    bool AddedTakesPart(int n) const;
    bool AddedSweep(int n, int r) const;
    // The stencil volume of added object n for light `light`; true when drawn.
    bool AddedVolume(int n, int light, int slot);
    // Light `light` added to the added objects in four sweeps over the sort list (plain, with
    // keys, environment-mapped, both), each object once per slot holding the light. With the
    // stencil the draw is limited to unshadowed pixels and the slot's done mark is written.
    void AddedLit(int light, bool stencil);
    void AddedAmbient();
};

// Each secondary scene of z with a scene of its own; none for a secondary scene itself.
template <class F>
void EachSecondary(ZOR* z, F f) {
    if (z->IsSecondaryScene) return;
    for (CElement<SecondaryScene*>* e = z->SecondaryScenes.first; e; e = e->next)
        if (e->data && e->data->Scene && e->data->Scene != z) f(e->data, e->data->Scene);
}

// While it lives, the secondary scene's objects stand at their places in the drawing scene and
// the device takes its texture and lightmap containers; both are given back at its end.
class InSecondary {
public:
    InSecondary(ZOR* main, SecondaryScene* s)
        : s(s), S(s->Scene), api(main->RenderDevice),
          textures(main->SavedTextureContainer ? main->SavedTextureContainer : api->Textures),
          lightmaps(main->SavedLightmapContainer ? main->SavedLightmapContainer : api->Lightmaps),
          lightmapList(main->SavedLightmaps ? main->SavedLightmaps : api->LightmapList) {
        if (s->TextureContainer) api->SetTextureContainer(s->TextureContainer);
        if (s->LightmapContainer) api->SetLightmapContainer(s->LightmapContainer);
        swap(S->NbWorldObjects, S->WorldObjects, s->PlacedWorld, ownWorld);
        swap(S->NbAddedObjects, S->AddedObjects, s->PlacedAdded, ownAdded);
    }
    ~InSecondary() {
        restore(S->WorldObjects, s->PlacedWorld, ownWorld);
        restore(S->AddedObjects, s->PlacedAdded, ownAdded);
        // The drawing scene's own: those Draw kept when it began (the device's at the start when
        // the frame was drawn without it).
        api->SetTextureContainer(textures);
        api->SetLightmapContainer(lightmaps);
        api->LightmapList = lightmapList;
    }
    InSecondary(const InSecondary&) = delete;
    InSecondary& operator=(const InSecondary&) = delete;

private:
    void swap(int count, CObject3D** objects, const std::vector<std::unique_ptr<CMatrix>>& placed, std::vector<CMatrix>& own) {
        const int n = std::min(count, (int)placed.size());
        own.resize((size_t)n);
        for (int i = 0; i < n; i++) {
            CObject3D* o = objects[i];
            if (!o || !placed[(size_t)i]) continue;
            own[(size_t)i] = o->MatrixObj;
            o->MatrixObj = *placed[(size_t)i];
        }
    }
    void restore(CObject3D** objects, const std::vector<std::unique_ptr<CMatrix>>& placed, const std::vector<CMatrix>& own) {
        for (size_t i = 0; i < own.size(); i++)
            if (objects[i] && placed[i]) objects[i]->MatrixObj = own[i];
    }
    SecondaryScene* s;
    ZOR* S;
    C3DAPIBASE* api;
    CTextureAPIContainer *textures, *lightmaps;
    CList<CLightmap>* lightmapList;
    std::vector<CMatrix> ownWorld, ownAdded;
};

}  // namespace stencilframe
