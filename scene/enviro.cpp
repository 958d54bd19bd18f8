// Environment maps rendered at run time: the scene seen from an added object (or from a point)
// into the current drawing surface, 256 x 256, with the world objects the region walk reaches,
// their lights and the lights carried by added objects, the added objects standing in empty
// interiors and a glow over each light. And two small entry points of the added-object draws.
#include "scene/stencilpass.h"
#include "scene/zor.h"

#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/effectparams.h"
#include "scene/viewpoints.h"
#include "scene/worldboxes.h"

#include <cmath>

using namespace stencilframe;

namespace {

constexpr int GLOW_TEXTURE = 1022;
constexpr int DRAWING_SURFACE_STATE = 104, MIRRORED_SURFACE = 21;
constexpr float ENVIRO_FOCAL = 160.0f;
constexpr int ENVIRO_SIZE = 256;

// The glow quad of half size `size` x focal / depth over point p of the view, pulled 0.4 towards
// the viewer; nothing behind the eye.
void LightGlow(C3DAPIBASE* api, CVector p, float size) {
    const CVector4 view = ThroughMatrix(CVector4{p.x, p.y, p.z, 1.0f}, api->View);
    if (!(view.z > 0)) return;
    const CVector4 screen = ThroughMatrix(ThroughMatrix(view, api->Projection), api->Viewport);
    const CVector4 d =
        ThroughMatrix(ThroughMatrix(CVector4{view.x, -view.y, view.z - 0.4f, 1.0f}, api->Projection), api->Viewport);
    const float h = api->Focal * size / view.z;
    api->SetTexture(GLOW_TEXTURE);
    api->SetParams(27, 103);
    api->SetParams(4, 5);
    api->SetParams(6, 18);
    api->SetParams(6, 106);
    api->SetParams(1, 1);
    static_cast<C3DAPI*>(api)->QuadZ(d.z, 1.0f, screen.x - h, screen.y - h, 2 * h, 2 * h, 0, 0, 1, 1, 1, 1, 1);
    api->Flush();
    api->SetParams(6, 106);
    api->SetParams(27, 103);
}

// A unit vector by the reciprocal square root with one Newton step, as the day light's stand-in
// takes it.
CVector Unit(CVector v) {
    const float l2 = vdot(v, v);
    if (!(l2 > 0)) return v;
    float r = 1.0f / std::sqrt(l2);
    r = r * (1.5f - 0.5f * l2 * r * r);
    return vscale(v, r);
}

}  // namespace

int ZOR::DrawAdded(int n, CVector position, CMatrix world, CMatrix reflection, int excludedLight, int b, int c,
                   int glassEnviro, ZOR* scene) {
    return DrawAdded(n, position, world, reflection, excludedLight, b, c, glassEnviro, nullptr, scene);
}

void ZOR::DrawFlatAtEnd() {
    for (int i = 0; i < NbAddedObjects && i < SCENE_OBJECTS; i++)
        if (AddedObjects[i] && AddedObjects[i]->Rare->DrawFlat) DrawAddedFlat(i, true, this);
}

void ZOR::DrawEnviro(CVector target, int n) {
    if (!RenderDevice || n < 0 || n >= NbAddedObjects || n >= SCENE_OBJECTS || !AddedObjects[n]) return;
    Frames();
    EnviroView(target, AddedObjects[n]->MatrixObj.Translation(), 1, n);
}

void ZOR::DrawEnviro(CVector target, CVector eye, int depth) {
    if (!RenderDevice) return;
    Frames();
    EnviroView(target, eye, depth, -1);
}

void ZOR::EnviroEffectsView() {
    if (!RenderDevice) return;
    for (int s : {effect_BUMP_ENVMAP, effect_BUMP_ENVMAP_MORPH, effect_BUMP_ENVMAP_BASIC})
        if (CVertexBuffer* e = EffectSlots[s]) {
            e->setMatrixViewProj("VIEWPROJ");
            e->setMatrix("REFLEC", RenderDevice->Reflection);
        }
}

void ZOR::EnviroView(CVector target, CVector eye, int depth, int probe) {
    C3DAPIBASE* api = RenderDevice;
    const bool fromObject = probe >= 0;
    // 1. What the view changes and gives back.
    const CMatrix reflection = api->Reflection;
    const int surface = api->States.getState(DRAWING_SURFACE_STATE);
    const float focal = api->Focal;
    const CMatrix projection = api->Projection, frustum = api->FrustumProjection, gl = api->GLProjection;
    const int lightCount = DeviceLightCount();
    CMatrix id;
    id.Id();
    if (fromObject) {
        api->SetParams(9, 20);
        api->LoadReflectionMatrix(id);
    }
    api->SetParams(21, 265);
    api->SetParams(16, 64);
    // 2-5. The view from the eye, over the world objects its region walk reaches.
    for (int i = 0; i < NbWorldObjects; i++)
        if (WorldObjects[i]) WorldObjects[i]->SeenMark = 0;
    api->Focal = ENVIRO_FOCAL;
    api->SetViewport(0, 0, api->GetWidth(), api->GetHeight());
    api->SetProjection(ENVIRO_SIZE, ENVIRO_SIZE);
    if (NbWorldObjects > 0) Recurs_pPVS(-1, WO_w(eye), 0, depth);
    CMatrix view;
    view.Id();
    view.View(eye, vsub(target, eye), 0.0f);
    api->LoadViewMatrix(view);
    const int nw = std::min(NbWorldObjects, SCENE_OBJECTS), na = std::min(NbAddedObjects, SCENE_OBJECTS);
    auto reached = [&](int w) { return w >= 0 && w < nw && WorldObjects[w] && WorldObjects[w]->SeenMark != 0; };
    // 6. The lights carried by the added objects standing in a reached world object, past those in
    // use (in use for the view only, up to the device's capacity).
    int k = lightCount;
    for (int i = 0; i < na && k < NUMBER_OF_LIGHTS; i++) {
        CObject3D* o = AddedObjects[i];
        if (!o || !reached(AddedFrame[(size_t)i].ContainerWO)) continue;
        const CObjectLight& l = o->ObjectLights[0];
        if (!(l.Attenuation > 0)) continue;
        api->SetLightPoint(k++, vmulPoint(l.Position, o->MatrixObj), l.Color.r, l.Color.g, l.Color.b, l.Attenuation, l.Range);
    }
    api->NumberOfLights = k;
    // 7. The reached world objects: their ambient and stored lights (the day light of an exterior
    // one lent as a point light), then the carried lights.
    auto light = [&](CVertexBuffer* e, const CLightAPI& L) {
        e->setVector("Light", L.Position);
        e->setRGB("Color", L.Color[0], L.Color[1], L.Color[2]);
        e->setVector("Attenuation", vmake(1.0f / L.Attenuation, 0, 0));
        if (fromObject) e->setVector("Range", vmake(L.Range, 0.7f * L.Range, 3.333333f / L.Range));
    };
    for (int w = 0; w < nw; w++) {
        CObject3D* o = WorldObjects[w];
        if (!reached(w)) continue;
        CMatrix world = o->MatrixObj;
        if (!fromObject) {
            world.Id();
            world.RotationDegre(o->Rot);
            world.Translation(o->Coo);
        }
        CVertexBuffer* vb = WorldBonesVB[w];
        const int kind = WorldKind(o);
        api->LoadWorldMatrix(world);
        api->SetParams(4, kind != 0 ? 4 : 5);
        api->SetParams(10, 0);
        api->SetParams(1, 1);
        auto common = [&](CVertexBuffer* e, const CMatrix& R) {
            e->setMatrixViewProj("VIEWPROJ");
            e->setMatrix("REFLEC", R);
            e->setMatrix("WORLD", world);
            e->setVector4("VSParams", DrawnClone >= 0 ? DrawnCloneVSParams : o->Rare->ParamVS);
            e->setVector4("PSParams", DrawnClone >= 0 ? DrawnClonePSParams : o->Rare->ParamPS);
        };
        auto draw = [&](CVertexBuffer* e, CContextEffectParameters* ctx, CVertexBuffer* buffer) {
            if (!e || !buffer) return;
            api->SetEffect(e);
            api->SetEffectContext(ctx);
            api->SetVertexBuffer(buffer);
            api->DrawVertexBuffer();
        };
        if (WorldSmoothing[w] == 0) {
            if (vb) {
                api->SetEffect(nullptr);
                api->SetVertexBuffer(vb);
                api->DrawVertexBuffer();
            }
        } else {
            api->SetParams(4, 5);
            if (CVertexBuffer* A = EffectSlots[effect_AMBIENT]) {
                common(A, id);
                A->setRGB("Ambient", kind == KIND_EXTERIOR ? Ambient : AmbientSecond);
                draw(A, &ContextAmbient, vb);
            }
            CVertexBuffer* E = EffectSlots[effect_BUMPWO];
            CContextEffectParameters* contexts[3] = {&ContextLight1, &ContextLight2, &ContextLight3};
            int first = 0;
            if (kind == KIND_EXTERIOR && o->LightSlots[0] == DAY && k < NUMBER_OF_LIGHTS) {
                first = 1;
                if (CVertexBuffer* D = EffectSlots[effect_BUMPWO_D]) {
                    // The day light lent to the device light past those in use.
                    api->SetLightPoint(k, vsub(o->Coo, vscale(Unit(DaylightPosition), 100.0f)), DaylightColor[0],
                                       DaylightColor[1], DaylightColor[2], 0.002f, 50.0f);
                    common(D, api->Reflection);
                    light(D, api->Lights[k]);
                    draw(D, contexts[0], vb);
                }
            }
            if (E) {
                common(E, api->Reflection);
                for (int s = first; s < 3; s++) {
                    const CLightAPI* L = o->LightSlots[s] >= 0 ? DeviceLight(o->LightSlots[s]) : nullptr;
                    if (!L) continue;
                    light(E, *L);
                    draw(E, contexts[s], vb);
                }
            }
        }
        api->SetEffect(nullptr);
        api->SetEffectContext(nullptr);
        CVertexBuffer* E = EffectSlots[effect_BUMPWO];
        CVertexBuffer* buffer = WorldSmoothing[w] ? vb : WorldDynamicVB[w];
        for (int l = lightCount; l < k && E; l++) {
            common(E, id);
            light(E, api->Lights[l]);
            AllGroups(api);
            api->SetParams(4, 5);
            draw(E, &ContextTexBump, buffer);
        }
        api->SetEffect(nullptr);
        api->SetEffectContext(nullptr);
    }
    // 8. The added objects: from an object, those in a reached empty interior but the object
    // itself (drawing no maps of their own); from a point, those the frame shows.
    if (fromObject) {
        const unsigned char each = DrawEachEnviro;
        DrawEachEnviro = 0;
        for (int i = 0; i < na; i++) {
            CObject3D* o = AddedObjects[i];
            const int c = o ? AddedFrame[(size_t)i].ContainerWO : -1;
            if (i == probe || !reached(c) || WorldKind(WorldObjects[c]) != KIND_EMPTY) continue;
            CurrentLightSlot = -1;
            if (!(o->Status & ADDED_AFTER_LIGHTS)) DrawAdded(i, o->Coo, o->MatrixObj, id, -1, -1, 0, 0, nullptr, this);
        }
        DrawEachEnviro = each;
    } else {
        AllGroups(api);
        for (int i = 0; i < na; i++) {
            CObject3D* o = AddedObjects[i];
            if (!o) continue;
            const ObjectFrame& f = AddedFrame[(size_t)i];
            const int c = f.ContainerWO;
            const bool held = c >= 0 && c < nw && WorldObjects[c];
            if ((held && (o->Status & ADDED_AFTER_LIGHTS)) || AddedShown[(size_t)i] != 1 || !f.FrameVisible) continue;
            if (held && !WorldFrame[(size_t)c].FrameVisible) continue;
            const CMatrix M = o->MatrixObj;
            const CVector P = vadd(M.Translation(), o->BoxCenter);
            api->SetParams(4, 5);
            CurrentLightSlot = -1;
            // The day-light form only in a scene without world objects, where the day light
            // reaches every point.
            CVector q = vadd(P, vmake(0, -0.5f, 0));
            const bool day = nw == 0 && ExteriorLighted(q) && (DayLitByFlags(o) || o->AddedReference >= 0);
            const int U = DeviceLightCount();
            if (day && U < NUMBER_OF_LIGHTS) {
                api->SetLightPoint(U, vsub(P, vscale(Unit(DaylightPosition), 100.0f)), DaylightColor[0], DaylightColor[1],
                                   DaylightColor[2], 0.000025f, 5000.0f);
                DrawAddedExt(i, U, P, M, api->Reflection, -1, 0, 0, nullptr, this);
                api->NumberOfLights = U;
            } else {
                DrawAdded(i, P, M, api->Reflection, -1, -1, 0, 0, nullptr, this);
            }
        }
        AllGroups(api);
    }
    // 9-10. A glow over each light, and the sun's.
    api->SetParams(4, 5);
    api->SetParams(6, 18);
    api->SetParams(1, 0);
    api->LoadWorldMatrixId();
    if (fromObject) api->SetParams(14, 0);
    for (int l = 0; l < k; l++) LightGlow(api, api->Lights[l].Position, 0.5f);
    if (fromObject) {
        const int c = AddedFrame[(size_t)probe].ContainerWO;
        if (c < 0 || c >= nw || !WorldObjects[c] || WorldKind(WorldObjects[c]) == KIND_EXTERIOR)
            LightGlow(api, vsub(eye, vscale(DaylightPosition, 10.0f)), 12.0f);
    } else {
        LightGlow(api, vsub(eye, vscale(DaylightPosition, 100.0f)), 4.0f);
    }
    // 11. Back as before; the view and the viewport stay those of the map.
    api->NumberOfLights = lightCount;
    api->Focal = focal;
    api->Projection = projection;
    api->FrustumProjection = frustum;
    api->GLProjection = gl;
    api->SetParams(1, 1);
    api->SetParams(6, 0);
    if (!fromObject) return;
    if (surface == MIRRORED_SURFACE) MirroredDrawing(api);
    api->LoadReflectionMatrix(reflection);
}
