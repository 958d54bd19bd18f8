// The scene seen in a mirror plane: the objects in front of the plane drawn through its
// reflection into the target the caller bound, lit by the quick light passes, and a glow over
// every light that stands in front of the plane and of the camera.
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
#include "script/fonction.h"

#include <algorithm>

using namespace stencilframe;

namespace {

constexpr int GLOW_TEXTURE = 1022;
constexpr int KIND_PLAIN = 1;

// How far in front of the plane a point lies (positive: in front).
float Side(const CPlane& p, CVector q) { return p.a * q.x + p.b * q.y + p.c * q.z + p.d; }

}  // namespace

void ZOR::DrawSecondReality(refl* v, CObject3D* mirror, CMatrix M, float sx, float sy) {
    DrawSecondReality(v, mirror, M, 0.0f, sx, sy);
}

void ZOR::DrawSecondReality(refl* v, CObject3D* mirror, CMatrix M, float rad, float sx, float sy) {
    C3DAPIBASE* api = RenderDevice;
    if (!api || !v) return;
    // Given back on every way out: the next draw culls as its own pass does.
    struct Mirrored {
        ZOR* z;
        int saved;
        ~Mirrored() { z->MirrorViewDrawing = saved; }
    } mirrored{this, MirrorViewDrawing};
    MirrorViewDrawing = 1;
    Frames();
    const CPlane plane = v->Plane;
    const int nw = std::min(NbWorldObjects, SCENE_OBJECTS), na = std::min(NbAddedObjects, SCENE_OBJECTS);
    auto marked = [&](int w) { return w >= 0 && w < nw && WorldObjects[w] && WorldFrame[(size_t)w].DrawMark != 0; };
    // 1. World objects in front of the plane that the mirror reaches, but exterior and boned ones.
    float R = rad;
    for (int i = 0; i < nw; i++) {
        CObject3D* o = WorldObjects[i];
        api->SetParams(6, 0);
        if (!o) continue;
        const CVector t = o->MatrixObj.Translation();
        const float* b = o->Rare->BoxMinMax;
        const CVector q = vmake(t.x, (3.0f * b[3] + b[2]) / 4.0f, t.z);
        if (!(Side(plane, q) > 0) || !WorldFrame[(size_t)i].DrawMark || WorldKind(o) > KIND_PLAIN || WorldTrees[i]) continue;
        CVertexBuffer* vb = WorldBonesVB[i];
        if (WorldSmoothing[i] == 0) {
            api->LoadWorldMatrix(o->MatrixObj);
            if (WorldKind(o) == KIND_EMPTY) FrontCounterClockwise(api, false);
            else FrontClockwise(api, false);
            api->SetParams(10, 0);
            api->SetParams(1, 1);
            AllGroups(api);
            if (vb) {
                api->SetEffect(nullptr);
                api->SetVertexBuffer(vb);
                api->DrawVertexBuffer();
            }
            R = std::max(R, o->Radius);
        } else if (WorldSmoothing[i] == 1) {
            R = std::max(R, o->Radius);
            api->SetParams(10, 0);
            api->SetParams(1, 1);
            AllGroups(api);
            api->LoadWorldMatrix(o->MatrixObj);
            if (!vb) continue;
            auto common = [&](CVertexBuffer* e) {
                e->setMatrix("REFLEC", M);
                e->setMatrix("WORLD", o->MatrixObj);
                e->setVector4("VSParams", DrawnClone >= 0 ? DrawnCloneVSParams : o->Rare->ParamVS);
                e->setVector4("PSParams", DrawnClone >= 0 ? DrawnClonePSParams : o->Rare->ParamPS);
            };
            if (CVertexBuffer* A = EffectSlots[effect_AMBIENT]) {
                api->SetEffect(A);
                api->SetEffectContext(&ContextAmbient);
                FrontCounterClockwise(api, false);
                common(A);
                A->setRGB("Ambient", AmbientSecond);
                api->SetVertexBuffer(vb);
                api->DrawVertexBuffer();
            }
            CVertexBuffer* E = o->Effects[OWN_LIGHT] ? o->Effects[OWN_LIGHT] : EffectSlots[effect_BUMPWO];
            if (E) {
                api->SetEffect(E);
                api->SetEffectContext(&ContextLight1);
                common(E);
                for (int k = 0; k < 3; k++) {
                    if (k == 1) api->SetEffectContext(&ContextLight2);
                    if (k == 2) api->SetEffectContext(&ContextLight3);
                    const CLightAPI* L = o->LightSlots[k] >= 0 ? DeviceLight(o->LightSlots[k]) : nullptr;
                    if (!L) continue;
                    LightParameters(E, *L);
                    api->SetVertexBuffer(vb);
                    api->DrawVertexBuffer();
                }
            }
            api->SetEffect(nullptr);
            api->SetEffectContext(nullptr);
        }
    }
    // 2.
    R *= 1.3f;
    CurrentLightSlot = -1;
    FrontCounterClockwise(api, false);
    // The container test of added object o with margin m: its world object drawn in the mirror
    // and not exterior, holding it (weak: without the holding test); none, any such one.
    auto held = [&](CObject3D* o, int w, float m, bool weak) {
        if (w >= 0) {
            if (!marked(w) || WorldKind(WorldObjects[w]) == KIND_EXTERIOR) return false;
            return weak || ObjectInclusion(o, WorldObjects[w], m);
        }
        bool any = false;
        for (int j = 0; j < nw; j++)
            if (marked(j) && WorldKind(WorldObjects[j]) <= KIND_PLAIN && !WorldTrees[j] && ObjectInclusion(o, WorldObjects[j], m))
                any = true;
        return any;
    };
    // 3-4. Added objects of the middle layer: the first group, then those drawn outside the light
    // sweeps.
    for (int group = 0; group < 2; group++) {
        CurrentLightSlot = -1;
        FrontCounterClockwise(api, false);
        for (int i = 0; i < na; i++) {
            CObject3D* o = AddedObjects[i];
            if (!o || ((o->Status & ADDED_AFTER_LIGHTS) != 0) != (group == 1)) continue;
            const ObjectFrame& f = AddedFrame[(size_t)i];
            if (!(R > o->Radius) || o->Rare->DrawOrder != 0 || !f.FrameVisible) continue;
            const bool front = Side(plane, o->MatrixObj.Translation()) > 0;
            if (group == 0 && mirror && (!front || !held(o, f.ContainerWO, 1.2f * o->Radius, false))) continue;
            if (group == 1 && (!front || !held(o, f.ContainerWO, o->Radius, true))) continue;
            DrawAdded(i, o->Coo, o->MatrixObj, M, -1, -1, 0, 0, this);
        }
    }
    // 5. Boned world objects.
    for (int i = 0; i < nw; i++) {
        CObject3D* o = WorldObjects[i];
        if (!o || !WorldTrees[i] || !WorldShown[(size_t)i]) continue;
        const CVector p = o->MatrixObj.Translation();
        if (!(Side(plane, p) > 0) || !held(o, WorldFrame[(size_t)i].ContainerWO, o->Radius, false)) continue;
        api->LoadWorldMatrix(o->MatrixObj);
        CurrentLightSlot = -1;
        WorldObjectTreeDrawing(-1, i, WorldFrame[(size_t)i].ContainerWO, p, 0, 0, this);
    }
    // 6. The script's own drawing inside the mirror.
    if (ReflectionInteriorFunction) ReflectionInteriorFunction->intExecute(nullptr, nullptr);
    // 7. The lights carried by the added objects, through the reflection.
    api->SetParams(11, 0);
    api->LoadReflectionMatrix(M);
    const int lights = ReflectionDynamicLights
                           ? DrawQuickDynamicLighting(M, ReflectionSecondaries, ReflectionClones, sx, sy, mirror == nullptr)
                           : DeviceLightCount();
    // 8-9. The last layer.
    api->SetParams(11, 0);
    CurrentLightSlot = -1;
    FrontCounterClockwise(api, false);
    api->LoadReflectionMatrix(M);
    for (int i = 0; i < na; i++) {
        CObject3D* o = AddedObjects[i];
        if (!o || (o->Status & ADDED_AFTER_LIGHTS) || !(R > o->Radius) || o->Rare->DrawOrder != 1) continue;
        const ObjectFrame& f = AddedFrame[(size_t)i];
        if (!(Side(plane, o->MatrixObj.Translation()) > 0) || (mirror && !f.FrameVisible) || !AddedShown[(size_t)i]) continue;
        if (mirror && !held(o, f.ContainerWO, 1.2f * o->Radius, false)) continue;
        if (o->Rare->DrawFlat == 1) DrawAddedFlat(i, true, this);
        else DrawAdded(i, o->Coo, o->MatrixObj, M, -1, -1, 0, 0, this);
    }
    // 10. A glow over each light in front of the plane and of the camera, sized for the screen's
    // width against a 1920-pixel screen and stretched by the target's aspect against the window's.
    FrontClockwise(api, false);
    api->SetParams(6, 18);
    api->SetParams(1, 1);
    api->SetParams(1, 17);
    api->SetParams(21, 265);
    const float W = (float)api->WindowWidth, H = (float)api->WindowHeight;
    const float w = (float)api->GetWidth(), h = (float)api->GetHeight();
    const float k = W / ((w / h) * H);
    C3DAPI* quads = static_cast<C3DAPI*>(api);  // the render device class of the system
    for (int j = 0; j < lights && j < NUMBER_OF_LIGHTS; j++) {
        const CVector L = api->Lights[j].Position;
        if (!(Side(plane, L) > 0)) continue;
        const CVector4 e = ThroughMatrix(CVector4{L.x, L.y, L.z, 1.0f}, M);
        const CVector4 c = ThroughMatrix(e, api->View);
        if (!(c.z > 0)) continue;
        const float size = api->Focal * 4.75f / (c.z * 0.00052083336f * W);
        const CVector4 P = ThroughMatrix(ThroughMatrix(c, api->Projection), api->Viewport);
        api->SetTexture(GLOW_TEXTURE);
        quads->QuadZ(P.z - 0.0001f, 1.0f, P.x - size, P.y - size * k, 2 * size, 2 * size * k, 0, 0, 1, 1, 1, 1, 1);
    }
    api->Flush();
}
