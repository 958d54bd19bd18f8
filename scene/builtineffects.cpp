// The scene's built-in effects: building the missing ones for the shadow method from the creation
// table (effects/builtins.h), their registry, backup and script replacement, the lighting vectors
// and sampler stages, and lending them to other scenes.
//
// Ownership. A scene releases only the effects it built itself (OwnedEffects, also those whose
// slot other code emptied before they were built again), whatever its slots hold now: a slot may hold a script's effect (setShaderReference) or another
// scene's (MOVZORSHADERS, UpdateShadersOf, full_shaders_init). A lender remembers its borrowers;
// when it releases its effects it empties every borrower slot that still holds one of them, and a
// borrower that goes away first leaves the lender's list.
#include "scene/zor.h"

#include "effects/builtins.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/secondary.h"
#include "scene/vertexbuffers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

CVector VECTOR_MULTI = {0, 10, 0};

namespace {

// The 17 current-effect slots and what the final steps point them at, in order.
const int32_t CURRENT_SLOTS[17][2] = {
    {effect_WATER, effect_WATER_BASIC},
    {effect_WATER_ONE, effect_WATER_ONE_BASIC},
    {effect_WATER_AMB, effect_WATER_AMB_BASIC},
    {effect_WATER_ONE_SOFT, effect_WATER_ONE_SOFT_BASIC},
    {effect_BUMP2, effect_BUMP2_BASIC},
    {effect_BUMPWO, effect_BUMPWO_BASIC},
    {effect_BUMPWO_MORPH, effect_BUMPWO_MORPH_BASIC},
    {effect_BUMPWO_A, effect_BUMPWO_A_BASIC},
    {effect_BUMPWO_A_MORPH, effect_BUMPWO_A_MORPH_BASIC},
    {effect_BUMPWO_D, effect_BUMPWO_D_BASIC},
    {effect_BUMPWO_D_MORPH, effect_BUMPWO_D_MORPH_BASIC},
    {effect_BUMPWO_D_MIX, effect_BUMPWO_D_BASIC},
    {effect_BUMPWO_D_MIX_MORPH, effect_BUMPWO_D_MORPH_BASIC},
    {effect_BUMP_ENVMAP, effect_BUMP_ENVMAP_BASIC},
    {effect_BUMP_ENVMAP_MORPH, effect_BUMP_ENVMAP_MORPH_BASIC},
    {effect_MORPH_EMPTY, effect_MORPH_EMPTY_BASIC},
    {effect_MORPH_PLAIN, effect_MORPH_PLAIN_BASIC},
};

// The families of the lighting vectors.
const int32_t SPM[5] = {effect_BUMP2_SPM, effect_BUMPWO_SPM, effect_BUMPWO_MORPH_SPM, effect_MORPH_EMPTY_SPM,
                        effect_MORPH_PLAIN_SPM};
const int32_t AMBIENT_SHADOWED[4] = {effect_AMBIENT_ONE, effect_AMBIENT_MORPH_ONE, effect_AMBIENT_FOURTY,
                                     effect_AMBIENT_MORPH_FOURTY};
const int32_t ONE[15] = {effect_WATER_ONE_BASIC, effect_WATER_ONE_BUMP, effect_BUMP2_ONE, effect_BUMPWO_ONE,
                         effect_BUMPWO_MORPH_ONE, effect_BUMPWO_A_ONE, effect_BUMPWO_A_MORPH_ONE, effect_BUMPWO_D_ONE,
                         effect_BUMPWO_D_MORPH_ONE, effect_BUMPWO_D_MIX_ONE, effect_BUMPWO_D_MIX_MORPH_ONE,
                         effect_BUMP_ENVMAP_ONE, effect_BUMP_ENVMAP_MORPH_ONE, effect_MORPH_EMPTY_ONE,
                         effect_MORPH_PLAIN_ONE};
const int32_t FOURTY[9] = {effect_BUMP2_FOURTY, effect_BUMPWO_FOURTY, effect_BUMPWO_MORPH_FOURTY,
                           effect_BUMPWO_A_FOURTY, effect_BUMPWO_A_MORPH_FOURTY, effect_BUMP_ENVMAP_FOURTY,
                           effect_BUMP_ENVMAP_MORPH_FOURTY, effect_MORPH_EMPTY_FOURTY, effect_MORPH_PLAIN_FOURTY};
const int32_t SPOT[5] = {effect_BUMP2_SPOT, effect_BUMPWO_SPOT, effect_BUMPWO_MORPH_SPOT, effect_MORPH_EMPTY_SPOT,
                         effect_MORPH_PLAIN_SPOT};
const int32_t SPOTM[5] = {effect_BUMP2_SPOTM, effect_BUMPWO_SPOTM, effect_BUMPWO_MORPH_SPOTM,
                          effect_MORPH_EMPTY_SPOTM, effect_MORPH_PLAIN_SPOTM};
const int32_t ONE_SOFT[15] = {effect_WATER_ONE_SOFT_BASIC, effect_WATER_ONE_SOFT_BUMP, effect_BUMP2_ONE_SOFT,
                              effect_BUMPWO_ONE_SOFT, effect_BUMPWO_MORPH_ONE_SOFT, effect_BUMPWO_A_ONE_SOFT,
                              effect_BUMPWO_A_MORPH_ONE_SOFT, effect_BUMPWO_D_ONE_SOFT, effect_BUMPWO_D_MORPH_ONE_SOFT,
                              effect_BUMPWO_D_MIX_ONE_SOFT, effect_BUMPWO_D_MIX_MORPH_ONE_SOFT,
                              effect_BUMP_ENVMAP_ONE_SOFT, effect_BUMP_ENVMAP_MORPH_ONE_SOFT,
                              effect_MORPH_EMPTY_ONE_SOFT, effect_MORPH_PLAIN_ONE_SOFT};
const int32_t FOURTY_SOFT[9] = {effect_BUMP2_FOURTY_SOFT, effect_BUMPWO_FOURTY_SOFT, effect_BUMPWO_MORPH_FOURTY_SOFT,
                                effect_BUMPWO_A_FOURTY_SOFT, effect_BUMPWO_A_MORPH_FOURTY_SOFT,
                                effect_BUMP_ENVMAP_FOURTY_SOFT, effect_BUMP_ENVMAP_MORPH_FOURTY_SOFT,
                                effect_MORPH_EMPTY_FOURTY_SOFT, effect_MORPH_PLAIN_FOURTY_SOFT};
const int32_t SPOT_SOFT[5] = {effect_BUMP2_SPOT_SOFT, effect_BUMPWO_SPOT_SOFT, effect_BUMPWO_MORPH_SPOT_SOFT,
                              effect_MORPH_EMPTY_SPOT_SOFT, effect_MORPH_PLAIN_SPOT_SOFT};
const int32_t SPOTM_SOFT[5] = {effect_BUMP2_SPOTM_SOFT, effect_BUMPWO_SPOTM_SOFT, effect_BUMPWO_MORPH_SPOTM_SOFT,
                               effect_MORPH_EMPTY_SPOTM_SOFT, effect_MORPH_PLAIN_SPOTM_SOFT};

// Slots another scene never receives by lending: MOVZORSHADERS keeps the marker slot the
// shadow-map passes fill during a frame and a spot-map slot that is never built;
// full_shaders_init and UpdateShadersOf keep the other scene's own unlit and ambient environment
// effects (and its alternate water, or its point-cloud effects).
bool MovSkips(int s) { return s == effect_SHADOWMAPPING || s == effect_BUMP_ENVMAP_SPM; }
bool FullSkips(int s) {
    return s == effect_FLAT || s == effect_FLAT_MORPH || s == effect_BUMP_ENVMAP_AMB ||
           s == effect_BUMP_ENVMAP_MORPH_AMB || s == effect_WATER_ALT;
}
bool UpdateSkips(int s) {
    return s == effect_FLAT || s == effect_FLAT_MORPH || s == effect_BUMP_ENVMAP_AMB ||
           s == effect_BUMP_ENVMAP_MORPH_AMB || s == effect_SHADER_POINTCLOUD || s == effect_SHADER_POINTCLOUD_SM1 ||
           s == effect_SHADER_POINTCLOUD_SM4 || s == effect_SHADER_POINTCLOUD_SHADOWS || s == effect_SHADOWMAPPING;
}

void Lend(ZOR* dst, ZOR* src, bool (*skips)(int)) {
    if (!dst || !src || dst == src) return;
    for (int s = 0; s < EFFECT_SLOTS; s++)
        if (!skips(s)) dst->EffectSlots[s] = src->EffectSlots[s];
    if (std::find(src->EffectBorrowers.begin(), src->EffectBorrowers.end(), dst) == src->EffectBorrowers.end())
        src->EffectBorrowers.push_back(dst);
    if (std::find(dst->EffectLenders.begin(), dst->EffectLenders.end(), src) == dst->EffectLenders.end())
        dst->EffectLenders.push_back(src);
}

}  // namespace

void MOVZORSHADERS(ZOR* dst, ZOR* src) { Lend(dst, src, MovSkips); }

void ZOR::UpdateShadersOf(ZOR* other) { Lend(other, this, UpdateSkips); }

bool ZOR::BuildBuiltinEffect(int row) {
    const BuiltinEffect& e = BUILTIN_EFFECTS[row];
    CVertexBuffer*& slot = EffectSlots[e.slot];
    if (slot) return false;
    char name[96];
    BuiltinEffectLogName(e, name, sizeof(name));
    SET(name);
    CVertexBuffer* vb = new CVertexBuffer;
    vb->SetAPI(RenderDevice);
    vb->BasicEffect();
    // Compiled when first drawn or read: a run draws a few of them. A text that does not compile
    // is reported in the render log then; the buffer still stands in the slot, so the effect
    // counts as present and is not built again.
    vb->DeferVertexProgram(*e.text);
    slot = vb;
    OwnedEffects.push_back(vb);
    if (e.number >= 0) {
        vb->builtinEffectId = e.number;
        effectRegistry[e.number] = &slot;
    }
    if (e.samplerCount > 0) {
        vb->resetAssignation();
        for (int k = 0; k < e.samplerCount; k++) vb->setTextureAssociation(e.samplers[k].name, e.samplers[k].stage);
    }
    return true;
}

void ZOR::shaders_init() {
    if (!PolarTetraEffect) CreatePolarMappingTetra();
    auto group = [this](char g) {
        for (int row = 0; row < BUILTIN_EFFECT_COUNT; row++)
            if (BUILTIN_EFFECTS[row].group == g) BuildBuiltinEffect(row);
    };
    group('A');
    if (!effectsComplete) {
        group('B');
        if (shadowMethod > 0) group('C');
        group('D');
        if (shadowMethod >= 2) {
            group('E');
            if (shadowMethod >= 3) {
                group('F');
                effectsComplete = 1;
            }
            group('G');
        }
    }
    for (int n = 0; n < EFFECT_NUMBERS; n++)
        if (effectRegistry[n]) effectBackup[n] = *effectRegistry[n];
    for (int32_t& r : effectReplacement) r = -1;
    for (const auto& c : CURRENT_SLOTS) EffectSlots[c[0]] = EffectSlots[c[1]];
    MultiShaders();
    TextureNTplusONEorBump(bumpSource);
}

void ZOR::full_shaders_init() {
    int kept = shadowMethod;
    shadowMethod = 3;
    shaders_init();
    shadowMethod = kept;
    if (IsSecondaryScene) return;
    for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next)
        if (e->data && e->data->Scene) Lend(e->data->Scene, this, FullSkips);
    SecondaryScenes.current = nullptr;
}

void ZOR::effects_null() {
    for (auto& r : effectRegistry) r = nullptr;
    for (auto& b : effectBackup) b = nullptr;
    for (int32_t& r : effectReplacement) r = -1;
    effectsComplete = 0;
}

void ZOR::ReleaseBuiltinEffects() {
    // Borrowers first: no slot of another scene may keep an effect released here.
    for (ZOR* b : EffectBorrowers) {
        for (CVertexBuffer* o : OwnedEffects) {
            for (CVertexBuffer*& s : b->EffectSlots)
                if (s == o) s = nullptr;
            for (CVertexBuffer*& s : b->effectBackup)
                if (s == o) s = nullptr;
        }
        b->EffectLenders.erase(std::remove(b->EffectLenders.begin(), b->EffectLenders.end(), this),
                               b->EffectLenders.end());
    }
    EffectBorrowers.clear();
    for (ZOR* l : EffectLenders)
        l->EffectBorrowers.erase(std::remove(l->EffectBorrowers.begin(), l->EffectBorrowers.end(), this),
                                 l->EffectBorrowers.end());
    EffectLenders.clear();
    for (CVertexBuffer* o : OwnedEffects) {
        o->Release();
        delete o;
    }
    OwnedEffects.clear();
}

void ZOR::shaders_kill() {
    ReleaseBuiltinEffects();
    shaders_null();
    if (RenderDevice) RenderDevice->ReleaseLightmaps();
    effects_null();
}

void ZOR::RegisterShaders() {
    for (int n = 0; n < EFFECT_NUMBERS; n++)
        effectRegistry[n] = EFFECT_NUMBER_SLOTS[n] >= 0 ? &EffectSlots[EFFECT_NUMBER_SLOTS[n]] : nullptr;
    BackupShaders();
}

void ZOR::BackupShaders() {
    for (int n = 0; n < EFFECT_NUMBERS; n++)
        if (effectRegistry[n]) effectBackup[n] = *effectRegistry[n];
    for (int32_t& r : effectReplacement) r = -1;
}

void ZOR::RestoreShaders() {
    for (int n = 0; n < EFFECT_NUMBERS; n++)
        if (effectRegistry[n]) *effectRegistry[n] = effectBackup[n];
    for (int32_t& r : effectReplacement) r = -1;
}

int ZOR::setShaderReference(int ref, int shd) {
    if ((unsigned)shd >= 64u) return SHADER_REFERENCE_NOT_A_SHADER;
    if (!UserShaders[shd]) return SHADER_REFERENCE_NOT_LOADED;
    if (ref < 0 || ref >= EFFECT_NUMBERS_USED || !effectRegistry[ref]) return SHADER_REFERENCE_BAD_ENTRY;
    *effectRegistry[ref] = UserShaders[shd];
    effectReplacement[ref] = shd;
    MultiShaders();
    return 0;
}

int ZOR::restoreShaderReference(int ref) {
    if (ref < 0 || ref >= EFFECT_NUMBERS_USED || !effectRegistry[ref]) return SHADER_REFERENCE_BAD_ENTRY;
    *effectRegistry[ref] = effectBackup[ref];
    return 0;
}

void ZOR::clean_shaders() {
    for (int n = 0; n < SCENE_USER_SHADERS; n++)
        if (UserShaders[n]) FreeUserShader(n);
    // The contexts' slot numbers and switched-off ambients go with the run, and the materials'
    // records with them.
    auto reset = [](CObject3D* o) {
        if (!o) return;
        if (o->Effects.Made())
            for (CVertexBuffer*& e : o->Effects) e = nullptr;
        if (o->EffectIds.Made())
            for (short& id : o->EffectIds) id = -1;
        if (o->ShadowBuffers.Made())
            for (CVertexBuffer*& b : o->ShadowBuffers) b = nullptr;
    };
    for (int i = 0; i < NbWorldObjects; i++) reset(WorldObjects[i]);
    for (int i = 0; i < NbAddedObjects; i++) reset(AddedObjects[i]);
    if (MaterialContexts)
        for (int m = 0; m < SCENE_MATERIALS; m++)
            if (CObject3D*& record = MaterialContexts[m]) {
                record->Free();
                delete record;
                record = nullptr;
            }
}

namespace {

void RepointContexts(CObject3D* o, const CVertexBuffer* from, CVertexBuffer* to) {
    if (!o) return;
    if (o->Effects.Made())
        for (int k = 0; k < 9; k++)
            if (o->Effects[k] == from) {
                o->Effects[k] = to;
                if (!to) o->EffectIds[k] = -1;
            }
    if (o->ShadowBuffers.Made())
        for (CVertexBuffer*& b : o->ShadowBuffers)
            if (b == from) b = to;
}

}  // namespace

void ZOR::RepointUserShader(const CVertexBuffer* from, CVertexBuffer* to) {
    if (!from) return;
    for (int i = 0; i < NbWorldObjects; i++) RepointContexts(WorldObjects[i], from, to);
    for (int i = 0; i < NbAddedObjects; i++) RepointContexts(AddedObjects[i], from, to);
    if (MaterialContexts)
        for (int m = 0; m < SCENE_MATERIALS; m++) RepointContexts(MaterialContexts[m], from, to);
    for (int r = 0; r < EFFECT_NUMBERS; r++)
        if (effectRegistry[r] && *effectRegistry[r] == from) *effectRegistry[r] = to ? to : effectBackup[r];
    for (C3DAPIBASE* d : {RenderDevice, TheClass3DAPI})
        if (d && d->OverrideQuadEffect == from) d->SetOverClassQuadEffect(to);
}

void ZOR::FreeUserShader(int n) {
    if (n < 0 || n >= SCENE_USER_SHADERS || !UserShaders[n]) return;
    RepointUserShader(UserShaders[n], nullptr);
    for (int r = 0; r < EFFECT_NUMBERS; r++)
        if (effectReplacement[r] == n) effectReplacement[r] = -1;
    UserShaderMarks[n] = 0;
    UserShaderActive[n] = 0;
    UserShaderSpotMap[n] = 0;
    // Released and deleted: a released buffer left allocated would be lost.
    ReleaseSceneBuffer(UserShaders[n]);
}

void ZOR::MultiShaders() {
    const CVector radius = {0.5f, -0.5f, 0.0f}, falloff = {0.042f, 0.042f, 0.042f};
    auto set = [this](const int32_t* slots, int n, const char* name, const CVector& v) {
        for (int i = 0; i < n; i++)
            if (EffectSlots[slots[i]]) EffectSlots[slots[i]]->setVector(name, v);
    };
    if (shadowMethod >= 2) set(AMBIENT_SHADOWED, 4, "MULTI", VECTOR_MULTI);
    set(SPM, 5, "Radius", radius);
    if (shadowMethod < 2) return;
    set(ONE, 15, "MULTI", VECTOR_MULTI);
    set(FOURTY, 9, "MULTI", VECTOR_MULTI);
    set(SPOT, 5, "MULTI", VECTOR_MULTI);
    set(SPOTM, 5, "MULTI", VECTOR_MULTI);
    set(SPOTM, 5, "Radius", radius);
    if (shadowMethod < 3) return;
    set(ONE_SOFT, 15, "MULTI", VECTOR_MULTI);
    set(FOURTY_SOFT, 9, "MULTI", VECTOR_MULTI);
    set(FOURTY_SOFT, 9, "FALLOFF", falloff);
    for (int32_t s : SPOT_SOFT) {
        set(&s, 1, "MULTI", VECTOR_MULTI);
        set(&s, 1, "FALLOFF", falloff);
    }
    for (int32_t s : SPOTM_SOFT) {
        set(&s, 1, "MULTI", VECTOR_MULTI);
        set(&s, 1, "FALLOFF", falloff);
        set(&s, 1, "Radius", radius);
    }
}

void ZOR::TextureNTplusONEorBump(int bumpFromTexture) {
    int bump = bumpFromTexture ? 14 : 5;
    for (const BuiltinEffect& e : BUILTIN_EFFECTS) {
        CVertexBuffer* vb = EffectSlots[e.slot];
        if (!vb || e.samplerCount == 0) continue;
        vb->resetAssignation();
        for (int k = 0; k < e.samplerCount; k++) {
            const EffectSampler& s = e.samplers[k];
            vb->setTextureAssociation(s.name, strcmp(s.name, "Bump") == 0 ? bump : s.stage);
        }
    }
}

// The effects a scene lends its secondary scenes with their edge buffers: UpdateShadersOf's slots
// except the spot-light families, the shadow-map set of the soft passes and the depth of field.
void LendEdgeEffects(ZOR* dst, ZOR* src) {
    Lend(dst, src, [](int s) {
        const char* name = EFFECT_SLOT_NAMES[s];
        return UpdateSkips(s) || strstr(name, "_SPOT") != nullptr || strstr(name, "_SPM") != nullptr ||
               s == effect_SHADOWMAPPINGS || s == effect_SHADOWMAPPINGS_MORPH || s == effect_SHADOWMAPPINGS_TREE ||
               s == effect_SHADER_DOF;
    });
}
