// Morph objects drawn by blending two of their keys in the effect: the buffer holds the keys as
// streams and records which two are current, the effect gets the blend as "Interpolant". One draw
// call per frame pass (a light, the ambient layer with or without the lights, or the stencil
// volume), material group by material group.
#include "scene/zor.h"

#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/effectparams.h"
#include "scene/worldboxes.h"

#include <vector>

// Draws a morphing world or added object for one light, one pass or one stencil volume. The two
// public wrappers check the slot and pick its buffers, DrawKeyMorphOf sets the culling and stores
// the effect in KeyMorphEffect, and DrawKeyMorph reads that member while it goes through the
// material groups. The device's World matrix must already place the object, as it is read and not
// computed here. The day light borrows a device light for the draw, and the device's light count
// is put back afterwards.
bool Conic(CVector& a, CVector& d, CVector& c, float r);

namespace {

// DAY stands in for a light number. Being negative, it fails the light >= 0 tests that pick out
// device lights, and it differs from the -1 that marks an absent light.
constexpr int DAY = -666, NO_AMBIENT_PASS = 666;
// Indices into a material's own Effects table, where a null entry means that the scene's effect is
// used.
constexpr int CTX_AMBIENT = 0, CTX_LIGHT = 1, CTX_DAYLIGHT = 3, CTX_LIGHT_AND_AMBIENT = 4, CTX_SHADOW_ONE = 5,
              CTX_FOURTY = 6;

bool IsOneVariant(ZOR* z, CVertexBuffer* e) {
    // An unloaded slot is null as well, so without this test a null effect would match it.
    if (!e) return false;
    for (int s : {effect_MORPH_EMPTY_ONE, effect_MORPH_PLAIN_ONE, effect_MORPH_EMPTY_ONE_SOFT, effect_MORPH_PLAIN_ONE_SOFT})
        if (z->EffectSlots[s] == e) return true;
    return false;
}
bool IsFourtyVariant(ZOR* z, CVertexBuffer* e) {
    if (!e) return false;
    for (int s : {effect_MORPH_EMPTY_FOURTY, effect_MORPH_PLAIN_FOURTY, effect_MORPH_EMPTY_FOURTY_SOFT,
                  effect_MORPH_PLAIN_FOURTY_SOFT})
        if (z->EffectSlots[s] == e) return true;
    return false;
}

}  // namespace

int ZOR::DrawKeyMorph(int light, int, int zone, CVector position, int key1, int key2, float t, int mode,
                      CVertexBuffer* vb, CVertexBuffer* volume, CObject3D* obj, ZOR* ref) {
    C3DAPIBASE* api = RenderDevice;
    // ref supplies the lighting state (day light, ambient colours, current light slot), while the
    // effect slots and the added objects come from this scene.
    if (!ref) ref = this;
    if (!api || !vb || !obj) return 0;
    const CMatrix world = api->World;
    if (light == DAY && ref->NoExteriorObjects) return 0;
    // With a key out of range the buffers keep the keys and the blend they recorded before.
    if (key1 >= 0 && key1 < obj->nKeys && key2 >= 0 && key2 < obj->nKeys) {
        for (CVertexBuffer* b : {vb, volume})
            if (b) {
                b->Morph1 = key1;
                b->Morph2 = key2;
                b->Interpolant = t;
            }
    }
    // A device light, or a scene without exterior objects, selects the second ambient colour.
    const CRGBA ambient = light >= 0 || ref->NoExteriorObjects ? ref->AmbientSecond : ref->Ambient;
    // An entry left at -1 gets no light from lightOf and so draws nothing.
    int sorted[3] = {-1, -1, -1};
    LightSort(obj, position, zone, &sorted[0], &sorted[1], &sorted[2], ref);
    // The day light is lent the device light just past those in use, without raising the count;
    // with every light in use it has none and is not drawn.
    const int count = api->NumberOfLights;
    const int sun = count >= 0 && count < NUMBER_OF_LIGHTS ? count : -1;
    auto lightOf = [&](int l) -> const CLightAPI* {
        if (l != DAY) return l >= 0 ? DeviceLight(l) : nullptr;
        if (sun < 0) return nullptr;
        // Normalised on a copy, so ref keeps its own vector. It points the way the light travels:
        // with d = (0, -1, 0) and the object at the origin, the light is set at (0, 100, 0).
        CVector d = ref->DaylightPosition;
        d.Normalise();
        api->SetLightPoint(sun, vsub(position, vscale(d, 100.0f)), ref->DaylightColor[0], ref->DaylightColor[1],
                           ref->DaylightColor[2], 0.0001f, 100.0f);
        api->NumberOfLights = count;
        return &api->Lights[sun];
    };

    // Stencil volume for the given light (modes 1 and 2).
    if (mode == 1 || mode == 2) {
        const CLightAPI* L = lightOf(light);
        if (!volume || !L) return 0;
        const CVector from = L->Position;
        // Conic takes its vectors by non-const reference, so it is given copies, and the volume
        // below is built from the untouched from.
        CVector apex = from, axis = vsub(vadd(world.Translation(), obj->BoxCenter), from), eye = SceneCamera;
        // When the cone test is on and fails, only the side triangles are drawn: 40 of them give
        // 120 active indices.
        if (ref->ConeCapTest && !Conic(apex, axis, eye, obj->BoundingRadius)) volume->nIndicesActif = 3 * volume->SideTriangles;
        // The volume records a real device light, so DAY is replaced by the index of the borrowed
        // one.
        volume->StencilLight = light == DAY ? sun : light;
        // The reach grows with the object: a Radius of 10 and a ShadowVolumeLength of 50 give 64.
        DrawObjMorphShadowVolume(volume, obj, position, from, obj->Radius * 1.4f + ShadowVolumeLength);
        // Puts the full index count back, so a shortened draw does not carry over to the next use
        // of the volume.
        volume->nIndicesActif = volume->nIndices;
        return 1;
    }

    std::vector<int> list((size_t)vb->Groups.count + 1, -1);
    const int groups = GetMaterialRelatives(vb, list.data());
    // Parameters shared by the ambient, lit and environment effects. While a clone is drawn
    // (DrawnClone of 0 or more), its own VSParams and PSParams replace those of the material.
    auto common = [&](CVertexBuffer* e, const CObject3D* record) {
        e->setMatrixViewProj("VIEWPROJ");
        e->setMatrix("WORLD", world);
        e->setMatrix("REFLEC", api->Reflection);
        e->setVector4("VSParams", DrawnClone >= 0 ? DrawnCloneVSParams : record->Rare->ParamVS);
        e->setVector4("PSParams", DrawnClone >= 0 ? DrawnClonePSParams : record->Rare->ParamPS);
        e->setFloat("Interpolant", t);
    };
    // Parameters have to be set on the effect beforehand, as this only binds, draws and unbinds.
    auto draw = [&](CVertexBuffer* e) {
        api->SetEffectContext(&ContextTexBump);
        api->SetEffect(e);
        api->SetVertexBuffer(vb);
        api->DrawVertexBuffer();
        api->SetEffect(nullptr);
        api->SetEffectContext(nullptr);
    };
    // An added object that refers to another one is judged by the keys of the object it refers to.
    const CObject3D* keys = obj;
    if (obj->AddedReference >= 0 && obj->AddedReference < NbAddedObjects && AddedObjects[obj->AddedReference])
        keys = AddedObjects[obj->AddedReference];
    const bool keyed = keys->nKeys > 0;
    for (int i = 0; i < groups; i++) {
        CObject3D* record = GetMaterialObject(obj, list[(size_t)i]);
        if (!record) record = obj;
        // Group 0 is passed as -1, the same value that is put back after the loop.
        api->SetFlag(i == 0 ? -1 : i);
        if (obj->Env && light < 0 && (obj->Status2 & 3) == 2) {
            // Environment-mapped exterior object: day light, ambient and reflection in one draw.
            CVertexBuffer* e = EffectSlots[keyed ? effect_BUMP_ENVMAP_MORPH : effect_BUMP_ENVMAP];
            // When the slot holds the basic effect, the material's replacement comes from its
            // light entry and not from the light-and-ambient one.
            const bool basic = keyed && e == EffectSlots[effect_BUMP_ENVMAP_MORPH_BASIC];
            if (CVertexBuffer* own = record->Effects[basic ? CTX_LIGHT : CTX_LIGHT_AND_AMBIENT]) e = own;
            if (!e) continue;
            common(e, record);
            // Replaces the t set by common. The two agree when the keys were valid; otherwise the
            // blend stays with the keys still recorded in the buffer.
            if (keyed) e->setFloat("Interpolant", vb->Interpolant);
            e->setVector("CAMERA", SceneCamera);
            // Turned round so that it points towards the sun, against the direction of travel kept
            // in DaylightPosition.
            e->setVector("VECLIGHT", vscale(ref->DaylightPosition, -1.0f));
            e->setRGB("Color", ref->DaylightColor[0], ref->DaylightColor[1], ref->DaylightColor[2]);
            e->setRGB("Ambient", ambient);
            draw(e);
            continue;
        }
        CVertexBuffer* lit = KeyMorphEffect;
        bool replaced = false;
        if (IsOneVariant(this, lit) && record->Effects[CTX_SHADOW_ONE]) {
            lit = record->Effects[CTX_SHADOW_ONE];
            replaced = true;
        } else if (IsFourtyVariant(this, lit) && record->Effects[CTX_FOURTY]) {
            lit = record->Effects[CTX_FOURTY];
            replaced = true;
        }
        // A material effect chosen for a ONE or FOURTY variant stays. Otherwise the light entry is
        // tried first and the day-light entry second, so for the day light the latter wins when
        // both exist.
        if (!replaced) {
            if (record->Effects[CTX_LIGHT]) lit = record->Effects[CTX_LIGHT];
            if (light == DAY && record->Effects[CTX_DAYLIGHT]) lit = record->Effects[CTX_DAYLIGHT];
        }
        CVertexBuffer* amb = record->Effects[CTX_AMBIENT] ? record->Effects[CTX_AMBIENT] : EffectSlots[effect_MORPH_AMB];
        auto drawAmbient = [&]() {
            // A material with this effect id gets no ambient draw at all, even though an ambient
            // effect is available.
            if (!amb || record->EffectIds[CTX_AMBIENT] == NO_AMBIENT_PASS) return;
            common(amb, record);
            amb->setRGB("Ambient", ambient);
            draw(amb);
        };
        auto drawLit = [&](int l) {
            const CLightAPI* L = lit ? lightOf(l) : nullptr;
            if (!L) return;
            common(lit, record);
            // Must come before the Range set for the day light below, so that the fixed range is
            // the one in force at the draw.
            LightParameters(lit, *L);
            // The lent sun is far and unattenuated: a fixed range instead of the point lights' one.
            if (l == DAY) lit->setVector("Range", vmake(1000.0f, 992.4f, 0.277777f));
            draw(lit);
        };
        if (mode == -1) {
            drawLit(light);
        } else if (mode == 0) {
            // A negative slot draws the ambient and all sorted lights in one call, slot 0 the
            // ambient alone, and slots 1 to 3 one light each. With sorted = {4, 2, -1} and slot 2,
            // a call for light 2 draws and a call for light 4 does not.
            const int s = ref->CurrentLightSlot;
            if (s < 0) {
                drawAmbient();
                for (int l : sorted) drawLit(l);
            } else if (s == 0) {
                drawAmbient();
            } else if (s <= 3 && sorted[s - 1] == light) {
                drawLit(light);
            }
        }
    }
    api->SetFlag(-1);
    api->SetEffect(nullptr);
    api->SetEffectContext(nullptr);
    api->NumberOfLights = count;
    return 0;
}

// Front faces, the working morph effect and the day-light rule shared by the two wrappers.
int ZOR::DrawKeyMorphOf(int light, int n, int zone, CVector position, int key1, int key2, float t, int mode,
                        CVertexBuffer* vb, CVertexBuffer* volume, CObject3D* o, bool turnedOver, ZOR* ref) {
    C3DAPIBASE* api = RenderDevice;
    if (!api || !o) return 0;
    if (!ref) ref = this;
    const int count = api->NumberOfLights;
    // Kinds above 0 are the world objects kept turned over; kinds below 2 get no day light when
    // zone is -1.
    const int kind = WorldKind(o);
    // Plain and exterior world objects are kept turned over: their front faces are counter-clockwise.
    const bool clockwise = !turnedOver != TurnedCulling(ref);
    api->SetParams(4, 1);
    api->SetParams(4, clockwise ? 5 : 4);
    const bool basic = ref->shadowMethod == 0;
    // The plain form turns the normals back for objects kept turned over.
    KeyMorphEffect = turnedOver ? EffectSlots[basic ? effect_MORPH_PLAIN_BASIC : effect_MORPH_PLAIN]
                                : EffectSlots[basic ? effect_MORPH_EMPTY_BASIC : effect_MORPH_EMPTY];
    // Culling and KeyMorphEffect have already changed when this returns.
    if (light == DAY && zone == -1 && kind < 2) return 0;
    const int r = DrawKeyMorph(light, n, zone, position, key1, key2, t, mode, vb, volume, o, ref);
    // Also covers the returns that DrawKeyMorph takes before its own reset at the end.
    api->NumberOfLights = count;
    return r;
}

int ZOR::DrawKeyMorphObject(int light, int n, int zone, CVector position, int key1, int key2, float t, int mode, ZOR* ref) {
    // An index out of range or an empty slot draws nothing and gives 0; a missing vertex buffer is
    // caught later, in DrawKeyMorph.
    if (n < 0 || n >= NbWorldObjects || n >= SCENE_OBJECTS || !WorldObjects[n]) return 0;
    return DrawKeyMorphOf(light, n, zone, position, key1, key2, t, mode, WorldBonesVB[n], WorldEdgesVB[n], WorldObjects[n],
                          WorldKind(WorldObjects[n]) > 0, ref);
}

int ZOR::DrawKeyMorphObjectAdded(int light, int n, int zone, CVector position, int key1, int key2, float t, int mode,
                                 ZOR* ref) {
    if (n < 0 || n >= NbAddedObjects || n >= SCENE_OBJECTS || !AddedObjects[n]) return 0;
    // Added objects are never treated as turned over, whatever their kind, so they get the EMPTY
    // effects and not the PLAIN ones.
    return DrawKeyMorphOf(light, n, zone, position, key1, key2, t, mode, AddedVB[n], AddedEdgesVB[n], AddedObjects[n], false,
                          ref);
}
