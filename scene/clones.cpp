// The clones' passes of a frame: each record of the clone table draws an object of its scene
// again with its own placement, visibility rule and hooks. The frame pass computes every clone's
// world matrix, visibility and container (Tag) for the rest of the frame; the single-light pass
// adds one device light to the visible clones within its reach.
#include "scene/zor.h"

#include "mesh/object3d.h"
#include "mesh/physicobject.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/worldboxes.h"
#include "script/fonction.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int DAY = -666;
constexpr int TYPE_WORLD = 0, TYPE_GHOST = 1, TYPE_ADDED = 2, TYPE_ADDED_MORPH = 3;
constexpr int STATUS_NEAR_ONLY = 1, STATUS_NO_DEPTH = 666, STATUS_ALWAYS = 888, STATUS_HIDDEN = -1,
              STATUS_FAR_ONLY = -666;

void RunHook(Fonction* f) {
    if (f) f->intExecute(nullptr, nullptr);
}

bool Exterior(const CObject3D* o) { return (o->Status2 & 3) == 2; }

}  // namespace

int ZOR::CloneCount() const { return NbClones < 0 ? 0 : NbClones > SCENE_CLONES ? SCENE_CLONES : NbClones; }

const InfoClone* ZOR::CloneInUse(int i) const {
    // Records past those prepared hold zeroes, not a free record's -1.
    if (i < 0 || i >= ClonesPrepared || i >= SCENE_CLONES || Clones[i].WO < 0) return nullptr;
    return &Clones[i];
}

CMatrix ZOR::SceneBase() const {
    CMatrix base;
    base.Id();
    base.RotationDegre(SceneBaseRotation);
    base.Translation(SceneBaseTranslation);
    return base * SceneBaseMatrix;
}

// The clone test on a point: its own occlusion sphere when it has one and no physics body.
bool ZOR::CloneTest(const InfoClone& c, CVector p, float r, bool farPlane) {
    if (!c.OptimizedOcclusion || c.Physics) return farPlane ? Occlusion(p, r) : OcclusionNoZFAR(p, r);
    CVector q = vadd(p, c.OcclusionOffset);
    return farPlane ? OcclusionSpe(q, c.OcclusionRadius, r) : OcclusionSpeNoZFAR(q, c.OcclusionRadius, r);
}

CObject3D* ZOR::CloneObject(const InfoClone& c, int wo) {
    const bool world = c.Type == TYPE_WORLD || c.Type == TYPE_GHOST;
    const int count = world ? NbWorldObjects : NbAddedObjects;
    if (wo < 0 || wo >= count || wo >= SCENE_OBJECTS) return nullptr;
    return world ? WorldObjects[wo] : AddedObjects[wo];
}

void ZOR::ClonesDrawing(ZOR* drawn) {
    if (!drawn) drawn = this;
    C3DAPIBASE* api = RenderDevice;
    if (!api || !DrawClones || !SceneReady) return;
    const float savedFar = ZFar;
    api->SetParams(11, 0);
    const CMatrix base = SceneBase();
    for (int i = 0; i < CloneCount(); i++) {
        if (!CloneInUse(i)) continue;
        InfoClone& c = Clones[i];
        api->SetParams(1, 1);
        api->SetParams(4, 5);
        CObject3D* obj = CloneObject(c, c.WO);
        const float R = obj ? obj->Radius : 0.0f;
        const float r = AggressiveOcclusion && c.OcclusionRadius > 0 ? c.OcclusionRadius : R;
        const float far = SC_VR_SCALINGFACTOR * ZFar;
        auto build = [&]() {
            CMatrix m;
            m.Id();
            if (c.Physics) {
                m = c.Physics->World;
            } else {
                m.Scaling(c.Scale);
                m.RotationDegre(c.Rotation);
                m.Translation(c.Position);
            }
            c.WorldMatrix = m * base;
        };
        bool noDepth = false;
        c.Visible = 0;
        switch (c.DrawStatus) {
        case STATUS_NEAR_ONLY:
        case STATUS_NO_DEPTH:
            build();
            c.Visible = CloneTest(c, c.WorldMatrix.Translation(), r, false);
            c.Tag = -1;
            noDepth = c.DrawStatus == STATUS_NO_DEPTH;
            break;
        case STATUS_ALWAYS:
            build();
            c.Visible = 1;
            c.Tag = -1;
            noDepth = true;
            break;
        case STATUS_HIDDEN:
            c.Tag = -1;
            c.NearVisible = 0;
            continue;
        default:
            if (c.DrawStatus >= 2 && c.DrawStatus <= 10) {
                build();
                ZFar = (float)c.DrawStatus * savedFar;
                c.Visible = CloneTest(c, c.WorldMatrix.Translation(), r, true);
                ZFar = savedFar;
                break;
            }
            // 0 and the others: built only nearer than the limit, -666 only farther.
            c.Tag = -1;
            c.NearVisible = 0;
            const CVector probe = vadd(SceneBaseTranslation, c.Physics ? c.Physics->World.Translation() : c.Position);
            const float d2 = vdist2(probe, SceneCamera), limit = (far + 1.5f * r) * (far + 1.5f * r);
            if (c.DrawStatus == STATUS_FAR_ONLY ? !(d2 > limit) : !(d2 < limit)) continue;
            build();
        }
        if (c.DrawStatus == STATUS_NEAR_ONLY || c.DrawStatus == STATUS_NO_DEPTH || c.DrawStatus == STATUS_ALWAYS ||
            (c.DrawStatus >= 2 && c.DrawStatus <= 10))
            c.NearVisible = c.Visible;
        c.ExteriorPending = 0;
        CVector centre = c.WorldMatrix.Translation();
        if (Occlusion(centre, 2.5f * R)) c.NearVisible = 1;
        if (!c.Visible) {
            if (c.DrawStatus > 0) continue;
            c.Visible = CloneTest(c, centre, r, true);
            if (!c.Visible) continue;
        }
        DrawnClone = i;
        ActualClonePosition = c.Position;
        ActualCloneRotation = c.Rotation;
        DrawnCloneVSParams = c.VSParams;
        DrawnClonePSParams = c.PSParams;
        if (c.OnlyShadow) continue;
        if (noDepth) api->SetParams(1, 0);
        api->LoadWorldMatrix(c.WorldMatrix);
        ActualCloneWO = c.WO;
        DrawActualClone = 1;
        ActualCloneCull = 0;
        RunHook(c.PreShader);
        c.Drawn = DrawActualClone;
        if (ActualCloneWO < 0) ActualCloneWO = c.WO;
        if (!c.Drawn) {
            api->SetParams(1, 1);
            continue;
        }
        DrawEachEnviro = c.DrawEnviro;
        if (c.TagDirty) {
            c.Tag = (int16_t)drawn->WO_w_added(centre);
            c.TagPosition = centre;
            c.TagDirty = 0;
        } else if (vdist2(c.TagPosition, centre) > SMALLF2) {
            c.Tag = (int16_t)drawn->WO_w_added(centre);
            c.TagPosition = centre;
        }
        if (c.ShaderNumber == -666) RunHook(c.ShaderFunction);
        if (c.Type == TYPE_ADDED) DrawAddedClone(c, ActualCloneWO, centre, drawn);
        api->SetParams(1, 1);
    }
    DrawActualClone = 0;
    DrawnClone = -1;
}

void ZOR::DrawAddedClone(InfoClone& c, int w, CVector centre, ZOR* drawn) {
    C3DAPIBASE* api = RenderDevice;
    if (w < 0 || w >= NbAddedObjects || w >= SCENE_OBJECTS || !AddedObjects[w]) return;
    CObject3D* o = AddedObjects[w];
    api->SetParams(4, InverseCulling ? 4 : 5);
    if (c.ShaderNumber >= 0) {
        RunHook(c.ShaderFunction);
        CVertexBuffer* e = c.ShaderNumber < SCENE_USER_SHADERS ? UserShaders[c.ShaderNumber] : nullptr;
        if (e && AddedVB[w]) {
            api->SetEffect(e);
            api->SetVertexBuffer(AddedVB[w]);
            api->DrawVertexBuffer();
            api->SetEffect(nullptr);
        }
        return;
    }
    // The clone's light: the day light for exterior clones, else the nearest device light.
    const CVector lp = vadd(centre, vmake(0, -0.5f, 0));
    int L = -1;
    bool exterior = false;
    if (c.Tag < 0 || c.Tag >= drawn->NbWorldObjects || !drawn->WorldObjects[c.Tag]) {
        if (Exterior(o)) {
            CVector p = lp;
            exterior = drawn->ExteriorLighted(p);
            L = DAY;
        } else {
            L = GetCloserLight(api, lp);
        }
        if (drawn->NoExteriorObjects) exterior = false;
    } else {
        const CObject3D* W = drawn->WorldObjects[c.Tag];
        if (WorldKind(W) > 1) {
            exterior = true;
            L = DAY;
        } else {
            L = W->LightSlots[0] != DAY ? W->LightSlots[0] : W->LightSlots[1] != DAY ? W->LightSlots[1] : DAY;
        }
    }
    const int count = api->NumberOfLights;
    if (L == DAY && Exterior(o)) {
        // The day light lent to the first free device light, none with every light in use.
        if (count >= 0 && count < NUMBER_OF_LIGHTS) {
            api->SetLightPoint(count, vsub(centre, vscale(drawn->DaylightPosition, 100.0f)), drawn->DaylightColor[0],
                               drawn->DaylightColor[1], drawn->DaylightColor[2], 0.1f, 50.0f);
            L = count;
        } else {
            L = -1;
        }
    }
    CMatrix reflection = api->Reflection;
    OnlyShadowsActive = 0;
    auto plain = [&]() { DrawAdded(w, centre, c.WorldMatrix, reflection, -1, -1, 0, 0, nullptr, drawn); };
    auto ext = [&]() { DrawAddedExt(w, L, centre, c.WorldMatrix, reflection, -1, -1, 0, nullptr, drawn); };
    auto exteriorDraw = [&]() {
        AddedPassMode = 0;
        drawn->CurrentLightSlot = 0;
        if (!InverseCulling || WaterLevel <= 0) ext();
        else if (centre.y - c.Height < -WaterLevel - ScriptReflectionPlane.d && !o->Effects[3]) ext();
        AddedPassMode = 0;
    };
    if (!exterior || !DaylightOn || !Exterior(o)) {
        plain();
    } else if (shadowMethod < 2 || o->Env) {
        if (!drawn->AmbientOnly) c.ExteriorPending = 1;
        AddedPassMode = 0;
        ext();
    } else if (!o->Effects[5] || !OptimizationsShadowsOne) {
        exteriorDraw();
    } else if (!drawn->AmbientOnly) {
        exteriorDraw();
    }
    OnlyShadowsActive = 1;
    api->NumberOfLights = count;
}

void ZOR::ClonesDrawingSingleLight(int light, float range, ZOR* drawn) {
    if (!drawn) drawn = this;
    C3DAPIBASE* api = RenderDevice;
    if (!api || !DrawClones || !SceneReady) return;
    const CLightAPI* L = drawn->DeviceLight(light);
    if (!L) return;
    const unsigned char savedEnviro = DrawEachEnviro;
    CurrentLightSlot = -1;
    const float reach = L->Attenuation > 0 ? std::min(range, LightDrawThreshold / L->Attenuation) : range;
    for (int i = 0; i < CloneCount(); i++) {
        if (!CloneInUse(i)) continue;
        InfoClone& c = Clones[i];
        if (!c.Visible || c.OnlyShadow) continue;
        api->SetParams(1, 1);
        api->SetParams(4, 5);
        DrawEachEnviro = c.DrawEnviro;
        DrawnClone = i;
        ActualClonePosition = c.Position;
        ActualCloneRotation = c.Rotation;
        DrawnCloneVSParams = c.VSParams;
        DrawnClonePSParams = c.PSParams;
        ActualCloneWO = c.WO;
        DrawActualClone = 1;
        ActualCloneCull = 0;
        RunHook(c.PreShader);
        if (ActualCloneWO < 0) ActualCloneWO = c.WO;
        if (!DrawActualClone) continue;
        api->LoadWorldMatrix(c.WorldMatrix);
        const CVector centre = c.WorldMatrix.Translation();
        const CObject3D* obj = CloneObject(c, c.WO);
        const float d = std::sqrt(vdist2(centre, L->Position));
        if (!obj || !(d < obj->Radius + reach)) continue;
        const int w = ActualCloneWO;
        if (c.Type == TYPE_ADDED && c.ShaderNumber < 0 && w < NbAddedObjects && w < SCENE_OBJECTS) {
            OnlyShadowsActive = 0;
            api->SetParams(4, InverseCulling ? 4 : 5);
            AddedPassMode = 1;
            DrawAddedSingleLight(w, centre, c.WorldMatrix, light);
            AddedPassMode = 0;
            OnlyShadowsActive = 1;
        }
    }
    DrawActualClone = 0;
    DrawEachEnviro = savedEnviro;
    DrawnClone = -1;
}

bool ZOR::ClonesStencilBufferShadowing(int light, ZOR* drawn) {
    if (!drawn) drawn = this;
    C3DAPIBASE* api = RenderDevice;
    if (!api || !SceneReady || !api->StencilAvailable) return false;
    api->SetParams(1, 1);
    api->SetParams(1, 17);
    api->SetParams(11, 0);
    int count = 0;
    for (int i = 0; i < CloneCount(); i++) {
        if (!CloneInUse(i)) continue;
        InfoClone& c = Clones[i];
        if (!c.Visible) continue;
        DrawnClone = i;
        DrawnCloneVSParams = c.VSParams;
        DrawnClonePSParams = c.PSParams;
        ActualCloneWO = c.WO;
        DrawActualClone = 1;
        RunHook(c.PreShader);
        if (ActualCloneWO < 0) ActualCloneWO = c.WO;
        if (!DrawActualClone) continue;
        const int w = ActualCloneWO;
        if (c.Type != TYPE_ADDED || w >= NbAddedObjects || w >= SCENE_OBJECTS || !AddedObjects[w]) continue;
        CObject3D* o = AddedObjects[w];
        const CVector centre = c.WorldMatrix.Translation();
        int l[3];
        if (!drawn->UseLightSlots) {
            LightSort(nullptr, centre, c.Tag, &l[0], &l[1], &l[2], drawn);
        } else {
            const int* s = c.Tag >= 0 && c.Tag < drawn->NbWorldObjects && drawn->WorldObjects[c.Tag]
                               ? drawn->WorldObjects[c.Tag]->LightSlots
                               : o->LightSlots + 16;
            for (int k = 0; k < 3; k++) l[k] = s[k];
        }
        const int n = api->NumberOfLights;
        int use = light;
        if (l[0] == DAY && Exterior(o)) {
            if (n < 0 || n >= NUMBER_OF_LIGHTS) continue;  // no free device light to lend
            api->SetLightPoint(n, vsub(centre, vscale(drawn->DaylightPosition, 100.0f)), drawn->DaylightColor[0],
                               drawn->DaylightColor[1], drawn->DaylightColor[2], 0.1f, 50.0f);
            if (light == DAY) use = n;
        }
        if (c.Shadow == 1) {
            if (l[0] == light) {
                DrawAddedShadowVolumeConic(w, use, o, c.WorldMatrix, drawn);
                count++;
            } else if (l[1] == light && drawn->UseLightSlots > 0) {
                DrawAddedShadowVolumeConic(w, light, o, c.WorldMatrix, drawn);
                count++;
            }
        }
        api->NumberOfLights = n;
    }
    DrawActualClone = 0;
    DrawnClone = -1;
    api->SetParams(11, 0);
    return count > 0;
}
