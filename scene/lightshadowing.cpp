// The shadows of one light for a script that draws the light itself: the objects the light
// reaches marked, and the scene's shadows (of its secondary scenes, clones and boned objects too)
// drawn as stencil volumes or into shadow maps, the device left ready for the script's lit pass.
#include "scene/lightsets.h"
#include "scene/stencilpass.h"
#include "scene/zor.h"

#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/worldboxes.h"

using namespace stencilframe;
using namespace lightsets;

namespace {

// Casters of the secondary scenes and boned ones reach fixed distances: within 4 of their
// radius, or 6.
bool NearCaster(const CObject3D* o, CVector p, CVector light) {
    const float d = Distance(p, light);
    return d < o->Radius + 4.0f || d < 6.0f;
}

}  // namespace

int ZOR::DrawDynamicLightShadowing(int n, bool stencil, int details) {
    C3DAPIBASE* api = RenderDevice;
    const CLightAPI* light = api ? DeviceLight(n) : nullptr;
    if (!light) return 0;
    return LightShadowing(n, *light, false, vmake(0, 0, 0), stencil, details);
}

int ZOR::DrawDynamicLightShadowingOne(CVector direction, CVector colour, bool stencil, int details) {
    C3DAPIBASE* api = RenderDevice;
    if (!api) return 0;
    // A pseudo point light past the lights in use, far along the direction from the view's
    // target; it is in use for the call only.
    const int count = DeviceLightCount();
    if (count >= NUMBER_OF_LIGHTS) return 0;
    const CVector L = vsub(SceneTarget, vscale(direction, LIGHTDIST));
    api->SetLightPoint(count, L, colour.x, colour.y, colour.z, 0.0f, 1000.0f);
    api->NumberOfLights = count + 1;
    const int r = LightShadowing(count, api->Lights[count], true, direction, stencil, details);
    api->NumberOfLights = count;
    return r;
}

int ZOR::LightShadowing(int n, const CLightAPI& light, bool directional, CVector direction, bool stencil, int details) {
    C3DAPIBASE* api = RenderDevice;
    Frames();
    const CVector L = light.Position;
    const float R = light.Range;
    // 1.
    SavedTextureContainer = api->Textures;
    SavedLightmapContainer = api->Lightmaps;
    SavedLightmaps = api->LightmapList;
    FrontClockwise(api, false);
    api->SetParams(1, 1);
    api->LoadViewMatrix(CameraViewMatrix);
    api->SetParams(14, 0);
    api->SetParams(9, 20);
    api->SetParams(1, 1);
    api->SetParams(1, 266);
    // 2.
    ZoneMarks(this, L);
    const int mode = DynamicShadowMode;
    bool drawn = false;
    if (!stencil) {
        // 3. Only the marks of the added objects near the light.
        for (int i = 0; i < NbAddedObjects && i < SCENE_OBJECTS; i++) {
            AddedFrame[(size_t)i].DrawMark = 0;
            if (Caster(this, i) && NearCaster(AddedObjects[i], AddedObjects[i]->MatrixObj.Translation(), L))
                AddedFrame[(size_t)i].DrawMark = 1;
        }
    } else if (mode == 0) {
        // 4. Stencil volumes, into a cleared stencil.
        api->SetEffect(nullptr);
        api->ClearStencilBuffer();
        StencilClean = 1;
        api->SetParams(11, -1);
        api->SetParams(1, 1);
        FrontClockwise(api, false);
        for (int i = 0; i < NbAddedObjects && i < SCENE_OBJECTS; i++) {
            AddedFrame[(size_t)i].DrawMark = 0;
            if (!Caster(this, i)) continue;
            CObject3D* o = AddedObjects[i];
            const float d = Distance(o->MatrixObj.Translation(), L);
            if (!(d < o->Radius + 4.0f || d < R)) continue;
            AddedFrame[(size_t)i].DrawMark = 1;
            SetMorph(i);
            AddedVolume(this, this, i, n, L, HasKeys(i) > 0);
            drawn = true;
        }
        auto bonedVolumes = [&](ZOR* S) {
            for (int i = 0; i < S->NbWorldObjects && i < SCENE_OBJECTS; i++) {
                CObject3D* o = S->WorldObjects[i];
                if (!o || !S->WorldTrees[i] || !S->WorldShown[(size_t)i]) continue;
                // The containers, a secondary scene's too, are this scene's world objects.
                const int c = S->WorldFrame[(size_t)i].ContainerWO;
                if (c >= 0 && c < NbWorldObjects && !WorldFrame[(size_t)c].FrameVisible) continue;
                const CVector p = o->MatrixObj.Translation();
                if (!NearCaster(o, p, L)) continue;
                api->LoadWorldMatrix(o->MatrixObj);
                // Its volume is a shadow drawn: the script's lit pass is to keep out of it.
                drawn = S->WorldObjectTreeDrawing(n, i, c, p, 2, 0, this) != 0 || drawn;
            }
        };
        EachSecondary(this, [&](SecondaryScene* s, ZOR* S) {
            InSecondary placed(this, s);
            for (int j = 0; j < S->NbAddedObjects && j < SCENE_OBJECTS; j++) {
                CObject3D* o = S->AddedObjects[j];
                if (!o) continue;
                ObjectFrame& f = S->AddedFrame[(size_t)j];
                if ((size_t)j < s->AddedContainer.size()) f.ContainerWO = s->AddedContainer[(size_t)j];
                if ((size_t)j < s->AddedMark.size()) f.FrameVisible = s->AddedMark[(size_t)j];
                f.DrawMark = 0;
                if (!f.FrameVisible || !CastsShadows(o) || (o->Status2 & TAG_SHADOW) || !S->AddedShown[(size_t)j]) continue;
                S->SetMorph(j);
                if (!NearCaster(o, o->MatrixObj.Translation(), L)) continue;
                f.DrawMark = 1;
                AddedVolume(S, this, j, n, L, o->nKeys > 0);
                drawn = true;
            }
        });
        drawn = ClonesStencilBufferShadowingSingleLight(n, 12.0f, this) || drawn;
        bonedVolumes(this);
        EachSecondary(this, [&](SecondaryScene* s, ZOR* S) {
            InSecondary placed(this, s);
            popDataClones(s);
            drawn = S->ClonesStencilBufferShadowingSingleLight(n, 12.0f, this) || drawn;
            for (int i = 0; i < S->NbWorldObjects && i < SCENE_OBJECTS && (size_t)i < s->WorldContainer.size(); i++)
                S->WorldFrame[(size_t)i].ContainerWO = s->WorldContainer[(size_t)i];
            bonedVolumes(S);
        });
        if (drawn) StencilClean = 0;
        api->SetParams(11, 0);
    } else {
        // 5. The light's maps (four around a point light, one along a directional light), the
        // receivers marked in the stencil or the maps bound for sampling.
        // The maps' depth scale and bias as the light built-ins give them (a scale left at 0 would
        // shadow every point).
        SetupVarsShadowMapping(n);
        const int level = ShadowLevel, lightLevel = ShadowLevelLight, kindOfPass = ShadowPassKind;
        ShadowLevel = ShadowLevelLight = mode;
        ShadowPassKind = 1;
        const int saved = api->States.getState(74);
        AllGroups(api);
        api->SetParams(21, 265);
        CMatrix view;
        view.Id();
        view.View(SceneCamera, vsub(SceneTarget, SceneCamera), 0.0f);
        view = view * EyeMatrix;
        CVector dirs[4];
        if (directional) {
            CasterSet(this, effect_SHADOWMAPPING1, effect_SHADOWMAPPING1_MORPH, effect_SHADOWMAPPING1_TREE);
            dirs[3] = direction;
            drawn = SingleShadowMappingGeneric(view, n, direction, saved, details) != 0;
        } else {
            FourMapDirections(dirs);
            CasterSet(this, effect_SHADOWMAPPING4, effect_SHADOWMAPPING4_MORPH, effect_SHADOWMAPPING4_TREE);
            const bool probe = FourtyProbeSurface && mode >= 2;
            if (probe) ShadowFov = PROBE_VALUE_FOV, ShadowAspect = PROBE_VALUE_ASPECT;
            for (int k = 0; k < 4; k++) drawn = SingleShadowMappingFourtyGeneric(k, view, n, dirs[k], saved, details) != 0 || drawn;
            ShadowFov = ANGLE_FOURTY;
            ShadowAspect = 1.0f;
            if (probe) GatherFourMaps();
        }
        BackToDrawingSurface(saved);
        api->LoadViewMatrix(view);
        if (mode == 1) {
            FrontClockwise(api, false);
            api->SetParams(1, 1);
            if (drawn && !directional) SingleShadowMappingStencil(view, n, dirs[3], saved);
        } else {
            api->SetEffectContext(nullptr);
            if (directional) api->SetTexture(0, ShadowMapSurface);
            else StageMaps();
        }
        ShadowLevel = level;
        ShadowLevelLight = lightLevel;
        ShadowPassKind = kindOfPass;
    }
    // 6. The added objects within half the light's reach take it; the states of the lit pass.
    for (int i = 0; i < NbAddedObjects && i < SCENE_OBJECTS; i++)
        if (CObject3D* o = AddedObjects[i]; o && Distance(o->MatrixObj.Translation(), L) < 0.5f * (R + o->Radius))
            AddedFrame[(size_t)i].DrawMark = 1;
    api->LoadViewMatrix(CameraViewMatrix);
    FrontClockwise(api, false);
    api->SetParams(1, 1);
    if (drawn) {
        StencilClean = 0;
        if (stencil && mode <= 1) {
            StencilColourPass(api);
            WhereStencilIsZero(api);
        } else {
            api->SetParams(9, 20);
            SetupSecondarySceneSizeValue(directional ? -666 : n);
        }
    } else {
        api->SetParams(9, 20);
    }
    if (directional) api->SetParams(11, 0);
    return drawn ? 1 : 0;
}
