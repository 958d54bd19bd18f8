// One object's buffer drawn into the current shadow map (a caster writing its distance to the
// light) or as a receiver marking the stencil buffer, group by material group, plain or morphing;
// the added objects' morph keys; the objects' own shadow effects given the light.
#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/zor.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int DAY = -666;
constexpr int OWN_DEPTH = 0, OWN_RECEIVER = 1;  // CObject3D::ShadowBuffers

// The groups of vb as GetMaterialRelatives lists them, in a table of GROUP_TABLE entries. A
// buffer with more groups than the table holds is drawn with its base group only.
struct Groups {
    std::vector<int> list;
    int count = 1;
    Groups(ZOR& z, CVertexBuffer* vb) : list(1, -1) {
        int groups = vb->Groups.count;
        if (vb->LowDetail && vb->LowDetail->Groups.count > groups) groups = vb->LowDetail->Groups.count;
        if (groups + 1 > ZOR::SHADOW_GROUP_TABLE) {
            fprintf(stderr, "scene: a buffer of %d material groups is drawn into shadow maps with its base group only\n",
                    groups);
            return;
        }
        list.assign((size_t)groups + 1, -1);
        count = z.GetMaterialRelatives(vb, list.data());
    }
};

// "VSParams" and "PSParams" of the object, or of the clone being drawn.
void Params(const ZOR& z, CVertexBuffer* e, const CObject3D* obj) {
    const bool clone = z.CloneInDrawing >= 0;
    e->setVector4("VSParams", clone ? z.CloneVSParams : obj->Rare->ParamVS);
    e->setVector4("PSParams", clone ? z.ClonePSParams : obj->Rare->ParamPS);
}

void Keys(CVertexBuffer* e, const CVertexBuffer* vb) {
    e->setFloat("Interpolant", vb->Interpolant);
    e->Morph1 = vb->Morph1;
    e->Morph2 = vb->Morph2;
}

void DrawWith(C3DAPIBASE* api, CVertexBuffer* e, CVertexBuffer* vb) {
    api->SetEffect(e);
    api->SetVertexBuffer(vb);
    api->DrawVertexBuffer();
    api->SetEffect(nullptr);
}

}  // namespace

void ZOR::DrawCasterGroups(CVertexBuffer* vb, CObject3D* obj, int light, bool morph) {
    C3DAPIBASE* api = RenderDevice;
    if (!api || !vb || !obj) return;
    const unsigned char lod = api->LOD;
    if (LODDistance >= 0 && obj->Rare->NoLodDraw < 0 &&
        vdist2(api->World.Translation(), SceneCamera) > LODDistance * LODDistance)
        api->SetLOD(true);
    if (light == DAY ? DayShadowsLOD : InteriorShadowsLOD) api->SetLOD(true);
    Groups g(*this, vb);
    for (int k = 0; k < g.count; k++) {
        CObject3D* m = GetMaterialObject(obj, g.list[(size_t)k]);
        api->SetFlag(k == 0 ? -1 : k);
        CVertexBuffer* e = m && m->ShadowBuffers[OWN_DEPTH] ? m->ShadowBuffers[OWN_DEPTH]
                                                            : EffectSlots[morph ? effect_SHADOWZBUFFER_MORPH : effect_SHADOWZBUFFER];
        if (!e) continue;
        if (morph) {
            api->SetEffect(e);
            Keys(e, vb);
        }
        e->setMatrix("WORLD", api->World);
        Params(*this, e, obj);
        DrawWith(api, e, vb);
        ShadowMapDirty = 1;
    }
    api->SetFlag(-1);
    Resetnfo(vb);
    api->LOD = lod;
}

void ZOR::DrawReceiverGroups(CVertexBuffer* vb, CObject3D* obj, bool morph) {
    C3DAPIBASE* api = RenderDevice;
    if (!api || !vb || !obj) return;
    Groups g(*this, vb);
    for (int k = 0; k < g.count; k++) {
        CObject3D* m = GetMaterialObject(obj, g.list[(size_t)k]);
        api->SetFlag(k == 0 ? -1 : k);
        CVertexBuffer* e = m && m->ShadowBuffers[OWN_RECEIVER] ? m->ShadowBuffers[OWN_RECEIVER]
                                                               : morph ? ShadowMapEffectMorph : ShadowMapEffect;
        if (!e) continue;
        e->setMatrixViewProj("VIEWPROJ");
        if (e == m->ShadowBuffers[OWN_RECEIVER]) BindMaps(e);
        if (morph) Keys(e, vb);
        e->setMatrix("WORLD", api->World);
        Params(*this, e, obj);
        DrawWith(api, e, vb);
    }
    api->SetFlag(-1);
    Resetnfo(vb);
}

// The device binds only "Tex" for built-in effects drawn without a context: the maps are bound to
// the receivers' samplers by name, the single map as "Shd", the four of a set as "Shd1" to "Shd4"
// (a name the effect does not declare is ignored).
void ZOR::BindMaps(CVertexBuffer* e) {
    static const char* const SETS[4] = {"Shd1", "Shd2", "Shd3", "Shd4"};
    e->setTexture("Shd", ShadowMapSurface);
    for (int k = 0; k < 4; k++) e->setTexture(SETS[k], ShadowMapSurface - k);
}

// The map surfaces from texture number `first` on, `count` of them, sampled texel by texel: a map
// holds distances packed into its colour bytes, which blending between texels would corrupt
// where a byte carries into the next.
void ZOR::MapSurfaces(int first, int count) {
    for (int t = first; t < first + count; t++) RenderDevice->SecondarySampling(t - SURFACE_SECONDARY, true);
}

// The surface of texture number t exists: rendering into a missing one would draw into the
// drawing surface itself.
bool ZOR::MapSurfaceReady(int t) {
    const int k = t - SURFACE_SECONDARY;
    return RenderDevice && k >= 0 && k < SECONDARY_SURFACES && RenderDevice->SecondaryFBO[k] != 0;
}

// Maps 0 to 3 of a set (a single map is map 0) on texture stages 0 to 3.
void ZOR::StageMaps() {
    RenderDevice->SetTexture(ShadowMapSurface);
    RenderDevice->SetTexture2(ShadowMapSurface - 1);
    RenderDevice->SetTexture3(ShadowMapSurface - 2);
    RenderDevice->SetTexture4(ShadowMapSurface - 3);
}

void ZOR::DrawShadowMapping(CVertexBuffer* vb, CObject3D* obj, int light) { DrawCasterGroups(vb, obj, light, false); }
void ZOR::DrawMorphShadowMapping(CVertexBuffer* vb, CObject3D* obj, int light) { DrawCasterGroups(vb, obj, light, true); }
void ZOR::DrawShadowMappingStencil(CVertexBuffer* vb, CObject3D* obj, int) { DrawReceiverGroups(vb, obj, false); }
void ZOR::DrawMorphShadowMappingStencil(CVertexBuffer* vb, CObject3D* obj, int) { DrawReceiverGroups(vb, obj, true); }

int ZOR::HasKeys(int n) {
    const CObject3D* s = AddedKeySource(n);
    return s ? s->nKeys : 0;
}

void ZOR::SetMorph(int n) {
    if (n < 0 || n >= NbAddedObjects || n >= SCENE_OBJECTS || !AddedObjects[n]) return;
    CObject3D* o = AddedObjects[n];
    const bool source = AddedKeySource(n) != o;
    const int K = HasKeys(n);
    if (!source && K <= 0) return;
    auto clamp = [K](int k) { return k < 0 ? 0 : k >= K ? K - 1 : k; };
    const int k1 = K > 0 ? clamp(o->Rare->KeyA) : -1, k2 = K > 0 ? clamp(o->Rare->KeyB) : -1;
    for (CVertexBuffer* vb : {AddedVB[n], AddedEdgesVB[n]})
        if (vb) {
            vb->Morph1 = k1;
            vb->Morph2 = k2;
            vb->Interpolant = o->Rare->KeyT;
        }
}

void ZOR::SetupVBZsSingle(int k, CVector& eye) {
    if (!RenderDevice) return;
    const CMatrix viewProj = RenderDevice->GetViewProj();
    static const char* const refs[4] = {"REF1", "REF2", "REF3", "REF4"};
    const char* ref = k >= 0 && k < 4 ? refs[k] : "REF";
    auto give = [&](CObject3D* o) {
        if (!o) return;
        if (CVertexBuffer* e = o->ShadowBuffers[OWN_DEPTH]) {
            e->setMatrix("VIEWPROJ", viewProj);
            e->setVector("LIGHTPOS", eye);
            e->setVector("MULTI", VECTOR_MULTI);
        }
        if (CVertexBuffer* e = o->ShadowBuffers[OWN_RECEIVER]) {
            e->setVector("MULTI", VECTOR_MULTI);
            e->setVector("LIGHTPOS", eye);
            e->setMatrix(ref, viewProj);
        }
    };
    for (int i = 0; i < NbWorldObjects && i < SCENE_OBJECTS; i++) give(WorldObjects[i]);
    for (int i = 0; i < NbAddedObjects && i < SCENE_OBJECTS; i++) give(AddedObjects[i]);
}

void ZOR::SetupVBZs(int n, CVector& position) {
    SetupVBZsSingle(n, position);
    if (IsSecondaryScene) return;
    for (CElement<SecondaryScene*>* s = SecondaryScenes.first; s; s = s->next)
        if (s->data && s->data->Scene) s->data->Scene->SetupVBZsSingle(n, position);
}
