// The common parameters of script effects. A script may put effects of its own into the shader
// contexts of objects and materials; the passes cannot know which parameters such an effect
// reads, so before a frame, a light or a shadow map every slot effect in use gets the same set
// by name, and the depth effects get the light's.
#include "scene/zor.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/effect.h"
#include "render/vertexbuffer.h"
#include "scene/effectparams.h"
#include "scene/secondary.h"

void LightParameters(CVertexBuffer* e, const CLightAPI& L) {
    e->setPoint("Light", L.Position);
    e->setRGB("Color", L.Color[0], L.Color[1], L.Color[2]);
    e->setFloat("Attenuation", L.Attenuation != 0 ? 1.0f / L.Attenuation : 0.0f);
    const float r = L.Range;
    e->setVector("Range", vmake(r, 0.7f * r, r != 0 ? 3.333333f / r : 0.0f));
}

namespace {

constexpr int LIGHTING_CONTEXTS = 9;
constexpr int MARK_DEPTH_ONLY = 77;

// Calls f on this scene and, unless it is itself a secondary scene, on each secondary scene.
template <class F> void EachScene(ZOR* z, F f) {
    f(z);
    if (z->IsSecondaryScene) return;
    for (CElement<SecondaryScene*>* e = z->SecondaryScenes.first; e; e = e->next)
        if (e->data && e->data->Scene) f(e->data->Scene);
}

// Marks active the slot effects that sit in one of o's lighting contexts.
void ActivateContexts(ZOR* z, const CObject3D* o) {
    if (!o) return;
    for (CVertexBuffer* c : o->Effects) {
        if (!c) continue;
        for (int i = 0; i < SCENE_USER_SHADERS; i++)
            if (z->UserShaders[i] == c) z->UserShaderActive[i] = 1;
    }
}

void ActivateThroughObjects(ZOR* z) {
    for (int n = 0; n < z->NbAddedObjects && n < SCENE_OBJECTS; n++) ActivateContexts(z, z->AddedObjects[n]);
    if (z->MaterialContexts)
        for (int m = 0; m < SCENE_MATERIALS; m++) ActivateContexts(z, z->MaterialContexts[m]);
}

template <class F> void EachActive(ZOR* z, F f) {
    for (int i = 0; i < SCENE_USER_SHADERS; i++)
        if (z->UserShaders[i] && z->UserShaderActive[i]) f(z->UserShaders[i]);
}

constexpr int CTX_AMBIENT = 0, CTX_LIGHT_AND_AMBIENT = 4, CTX_SHADOW_ONE = 5;

void SetAmbient(CVertexBuffer* e, const CRGBA& c) {
    if (e) e->setRGB("Ambient", c);
}

// Added objects and material records: ambient, and when exterior the day-lit ambient contexts.
void AmbientOfAddedKind(const CObject3D* o, const CRGBA& c) {
    if (!o) return;
    SetAmbient(o->Effects[CTX_AMBIENT], c);
    if ((o->Status2 & 3) == 2) {
        SetAmbient(o->Effects[CTX_LIGHT_AND_AMBIENT], c);
        SetAmbient(o->Effects[CTX_SHADOW_ONE], c);
    }
}

}  // namespace

void ZOR::SetupVarsShadowMapping(int) {
    VECTOR_MULTI.x = LightVarsOn ? LightVars.x : 0.00125f;
    VECTOR_MULTI.z = LightVarsOn ? LightVars.z : 0.00025f;
    MultiShaders();
}

void ZOR::SetupBaseEffectsSingle() {
    // 1. A slot is active when a lighting context took it or a script made it, not when it only
    // writes a material's depth or edges.
    for (int i = 0; i < SCENE_USER_SHADERS; i++)
        UserShaderActive[i] = UserShaders[i] && UserShaderMarks[i] >= 0 && UserShaderMarks[i] != MARK_DEPTH_ONLY;
    // 2-3. Or when an added object or a material uses it for lighting.
    ActivateThroughObjects(this);
    // 4. The view of the frame.
    const CMatrix reflection = RenderDevice ? RenderDevice->Reflection : CMatrix{};
    EachActive(this, [&](CVertexBuffer* e) {
        e->setMatrixViewProj("VIEWPROJ");
        e->setMatrix("REFLEC", reflection);
        if (shadowMethod >= 2) e->setVector("MULTI", VECTOR_MULTI);
    });
    // 5. The scene's ambient colour: world objects, then added objects, then materials.
    for (int n = 0; n < NbWorldObjects && n < SCENE_OBJECTS; n++) {
        const CObject3D* o = WorldObjects[n];
        if (!o) continue;
        SetAmbient(o->Effects[CTX_AMBIENT], Ambient);
        if (o->Status == 2) SetAmbient(o->Effects[CTX_LIGHT_AND_AMBIENT], Ambient);
    }
    for (int n = 0; n < NbAddedObjects && n < SCENE_OBJECTS; n++) AmbientOfAddedKind(AddedObjects[n], Ambient);
    if (MaterialContexts)
        for (int m = 0; m < SCENE_MATERIALS; m++) AmbientOfAddedKind(MaterialContexts[m], Ambient);
}

void ZOR::SetupBaseEffects() {
    EachScene(this, [](ZOR* z) { z->SetupBaseEffectsSingle(); });
}

void ZOR::SetupDynamicLightEffectsSingle(int n) {
    if (!RenderDevice || n < 0 || n >= NUMBER_OF_LIGHTS) return;
    const CLightAPI& L = RenderDevice->Lights[n];
    const CMatrix reflection = RenderDevice->Reflection;
    EachActive(this, [&](CVertexBuffer* e) {
        e->setMatrixViewProj("VIEWPROJ");
        e->setMatrix("REFLEC", reflection);
        e->setVector("MULTI", VECTOR_MULTI);
        LightParameters(e, L);
    });
}

void ZOR::SetupDynamicLightEffects(int n) {
    EachScene(this, [n](ZOR* z) { z->SetupDynamicLightEffectsSingle(n); });
}

void ZOR::SetupSecondarySceneSizeValueSingle(int n) {
    if (ShadowMapSizeVarName.empty()) return;
    const int s = n >= 0 ? ShadowMapSizeFourty : ShadowMapSizeOne;
    if (s <= 0) return;
    const CVector v = vmake(float(s), 1.0f / float(s), 0.0f);
    EachActive(this, [&](CVertexBuffer* e) { e->setVector(ShadowMapSizeVarName.c_str(), v); });
}

void ZOR::SetupSecondarySceneSizeValue(int n) {
    if (ShadowMapSizeVarName.empty()) return;
    EachScene(this, [this, n](ZOR* z) {
        if (z != this) {
            z->ShadowMapSizeVarName = ShadowMapSizeVarName;
            z->ShadowMapSizeFourty = ShadowMapSizeFourty;
            z->ShadowMapSizeOne = ShadowMapSizeOne;
        }
        z->SetupSecondarySceneSizeValueSingle(n);
    });
}

void ZOR::SetupShadersRefsSingle(const char* name, const CVector& lightpos) {
    EachActive(this, [&](CVertexBuffer* e) {
        e->setMatrixViewProj(name);
        e->setPoint("LIGHTPOS", lightpos);
        e->setVector("MULTI", VECTOR_MULTI);
    });
}

void ZOR::SetupShadersFalloffSingle(const CVector& v) {
    EachActive(this, [&](CVertexBuffer* e) { e->setVector("FALLOFF", v); });
}

void ZOR::SetupShadersFalloff(const CVector& v) {
    EachScene(this, [&v](ZOR* z) { z->SetupShadersFalloffSingle(v); });
}

void ZOR::PointCloudTest() {
    HasPointClouds = 0;
    for (int n = 0; n < NbWorldObjects && n < SCENE_OBJECTS; n++)
        if (WorldObjects[n] && WorldObjects[n]->nFaces == 0) HasPointClouds = 1;
}

void ZOR::SetupPointClouds() {
    EachScene(this, [this](ZOR* z) {
        z->PointCloudTest();
        if (z->HasPointClouds) HasPointClouds = 1;
    });
}

const char* ZOR::CheckIfVariableNameShadersAreOk() {
    for (unsigned char& a : UserShaderActive) a = 0;
    ActivateThroughObjects(this);
    for (int i = 0; i < SCENE_USER_SHADERS; i++) {
        CVertexBuffer* e = UserShaders[i];
        if (!e || !UserShaderActive[i]) continue;
        const bool ambient = VertexProgramDefinedVar(e, "AMBIENT") && !VertexProgramDefinedVar(e, "Ambient");
        const bool colour = VertexProgramDefinedVar(e, "COLOR") && !VertexProgramDefinedVar(e, "Color");
        if (ambient || colour) return UserShaderNames[i];
    }
    return nullptr;
}
