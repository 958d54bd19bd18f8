/*
 * Binds the effects of user shader slots to world objects, added objects and material records of
 * the running scene, by writing into the arrays those records carry. Each script function hands
 * its arguments to a shared helper, which resolves the target, resolves the slot to an effect and
 * then stores the pointer. Lighting and material depth setters also write a mark on the slot
 * itself, so that mark is shared by everything using the slot. The remaining functions write
 * per-object parameters and plane blur, or change the quad state of the render device.
 */
#include "scriptlib/script_contexts.h"

#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "script/variable.h"
#include "scriptlib/script_shaders.h"
#include "scriptlib/scriptargs.h"

#include <cstdio>

namespace {

// The pass kinds of CObject3D::Effects, in their order, and the marker each writes on its slot.
enum ContextKind { AMBIENT, LIGHT, SPOT_MAPPING, DAYLIGHT, LIGHT_AND_AMBIENT, SHADOW_ONE, SHADOW_FOURTY, SHADOW_SPOTLIGHT, SHADOW_SPOT };
// Indexed by ContextKind, so both must keep the same order: LIGHT_AND_AMBIENT is 4 and gives 3,
// SHADOW_ONE is 5 and gives 2.
constexpr int CONTEXT_MARK[9] = {1, 1, 1, 1, 3, 2, 1, 1, 1};
// CObject3D::ShadowBuffers: the depth pass, the depth pass with mapping, the edge pass.
enum DepthKind { ZBUFFER, ZBUFFER_MAPPING, EDGES };
constexpr int MARK_DEPTH_ONLY = 77;
// Stored as an effect id beside a null effect; it differs from the -1 that clearLighting leaves,
// so the two null cases can be told apart.
constexpr int AMBIENT_SWITCHED_OFF = 666;
constexpr int MATERIALS = 448;  // the scene's texture slots

int ctxInt(const Variable& v) { return ScriptWhole(v); }
float ctxFloat(const Variable& v) { return ScriptNumber(v); }

// World (true) or added object n of the running scene, or null after the index message (the
// built-in then answers 0).
CObject3D* contextObject(const char* fn, bool world, int n) {
    ZOR& z = ScriptRunScene();
    const int count = world ? z.NbWorldObjects : z.NbAddedObjects;
    // The range test comes before the array read. An index in range whose entry is null ends in
    // the same message as one out of range.
    CObject3D* o = n >= 0 && n < count ? (world ? z.WorldObjects[n] : z.AddedObjects[n]) : nullptr;
    if (!o) ScriptRuntimeError(fn, world ? "Number of -World Objects- is overpassed." : "Number of -Additionnals- is overpassed.");
    return o;
}

// The material record of texture m, made when missing; null after "Texture out of bounds.".
CObject3D* materialRecord(const char* fn, int m) {
    // The unsigned casts let one comparison reject both ends: -1 becomes 4294967295, which is not
    // below 448.
    if ((unsigned)m >= (unsigned)MATERIALS) {
        ScriptRuntimeError(fn, "Texture out of bounds.");
        return nullptr;
    }
    ZOR& z = ScriptRunScene();
    // The new record is kept in the scene's array, so later calls for the same texture add to it
    // and contexts of different kinds build up on one record.
    if (!z.MaterialContexts[m]) z.MaterialContexts[m] = new CObject3D;
    return z.MaterialContexts[m];
}

// The slot number must already have passed ScriptSlotEffect, as it indexes UserShaderMarks
// unchecked here. The mark belongs to the slot and the last call wins: a slot set for SHADOW_ONE
// and then for AMBIENT ends with mark 1, even if the first object still uses it.
void lighting(CObject3D* o, int kind, CVertexBuffer* e, int shd) {
    o->Effects[kind] = e;
    o->EffectIds[kind] = (short)shd;
    ScriptRunScene().UserShaderMarks[shd] = CONTEXT_MARK[kind];
}

// A bad object index answers 0 after its message, while a slot that yields no effect answers -1
// and leaves the object's context as it was.
int objectLighting(Variable* a, const char* fn, bool world, int kind) {
    CObject3D* o = contextObject(fn, world, ctxInt(a[0]));
    if (!o) return 0;
    const int shd = ctxInt(a[1]);
    CVertexBuffer* e = ScriptSlotEffect(fn, shd);
    if (!e) return -1;
    lighting(o, kind, e, shd);
    return 0;
}

// The slot is resolved before the material, so a call with an unusable slot does not create a
// record as a side effect.
int materialLighting(Variable* a, const char* fn, int kind) {
    const int shd = ctxInt(a[1]);
    CVertexBuffer* e = ScriptSlotEffect(fn, shd);
    if (!e) return -1;
    CObject3D* o = materialRecord(fn, ctxInt(a[0]));
    if (!o) return -1;
    lighting(o, kind, e, shd);
    return 0;
}

// The depth and edge contexts of objects: a negative slot clears the context.
int objectDepth(Variable* a, const char* fn, bool world, int kind) {
    CObject3D* o = contextObject(fn, world, ctxInt(a[0]));
    if (!o) return 0;
    const int shd = ctxInt(a[1]);
    // Tested before the slot lookup, so a negative number clears the context and never reaches
    // ScriptSlotEffect.
    if (shd < 0) {
        o->ShadowBuffers[kind] = nullptr;
        return 0;
    }
    CVertexBuffer* e = ScriptSlotEffect(fn, shd);
    if (!e) return -1;
    // Unlike the material version, this leaves the slot's mark untouched.
    o->ShadowBuffers[kind] = e;
    return 0;
}

// Materials take no negative slot; their depth effects are marked depth-only.
int materialDepth(Variable* a, const char* fn, int kind) {
    const int shd = ctxInt(a[1]);
    CVertexBuffer* e = ScriptSlotEffect(fn, shd);
    if (!e) return -1;
    CObject3D* o = materialRecord(fn, ctxInt(a[0]));
    if (!o) return -1;
    o->ShadowBuffers[kind] = e;
    // Replaces whatever mark a lighting setter had put on the slot, since both write the same
    // entry.
    ScriptRunScene().UserShaderMarks[shd] = MARK_DEPTH_ONLY;
    return 0;
}

int ambientNull(Variable* a, const char* fn, bool world) {
    if (CObject3D* o = contextObject(fn, world, ctxInt(a[0]))) {
        o->Effects[AMBIENT] = nullptr;
        o->EffectIds[AMBIENT] = AMBIENT_SWITCHED_OFF;
    }
    return 0;
}

// Drops all nine lighting kinds together with their ids, which also undoes AMBIENT_SWITCHED_OFF.
// The marks on the slots stay, as other objects may use the same slots.
void clearLighting(CObject3D* o) {
    for (int k = 0; k < 9; k++) {
        o->Effects[k] = nullptr;
        o->EffectIds[k] = -1;
    }
}

int resetObject(Variable* a, const char* fn, bool world) {
    if (CObject3D* o = contextObject(fn, world, ctxInt(a[0]))) {
        clearLighting(o);
        // Taken by reference to pointer, so the assignment reaches the array's entries and not a
        // copy.
        for (CVertexBuffer*& b : o->ShadowBuffers) b = nullptr;
    }
    return 0;
}

// The four numbers after the object index become one vector, which replaces the whole previous
// value of the vertex or the pixel parameter.
int params(Variable* a, const char* fn, bool world, bool vertex) {
    if (CObject3D* o = contextObject(fn, world, ctxInt(a[0]))) {
        const CVector4 v = {ctxFloat(a[1]), ctxFloat(a[2]), ctxFloat(a[3]), ctxFloat(a[4])};
        if (vertex) o->Rare->ParamVS = v;
        else o->Rare->ParamPS = v;
    }
    return 0;
}

C3DAPIBASE& quadDevice() { return ScriptRenderDevice(); }

}  // namespace

// Makes the world, added and material setters of one kind. NAME is a string literal joined to the
// prefix, so "Light" gives "setWorldShaderContextLight" as the name used in error messages.
#define LIGHTING_SETTERS(KIND, SUFFIX, NAME)                                                                 \
    int script_set_world_context_##SUFFIX(Variable* a) {                                                     \
        return objectLighting(a, "setWorldShaderContext" NAME, true, KIND);                                  \
    }                                                                                                        \
    int script_set_added_context_##SUFFIX(Variable* a) {                                                     \
        return objectLighting(a, "setAddedShaderContext" NAME, false, KIND);                                 \
    }                                                                                                        \
    int script_set_material_context_##SUFFIX(Variable* a) { return materialLighting(a, "setMaterialShaderContext" NAME, KIND); }

LIGHTING_SETTERS(AMBIENT, ambient, "Ambient")
LIGHTING_SETTERS(LIGHT, light, "Light")
LIGHTING_SETTERS(SPOT_MAPPING, light_spot_mapping, "LightSpotMapping")
LIGHTING_SETTERS(DAYLIGHT, daylight, "Daylight")
LIGHTING_SETTERS(LIGHT_AND_AMBIENT, light_and_ambient, "LightAndAmbient")
LIGHTING_SETTERS(SHADOW_ONE, shadow_one, "LightShadowOne")
LIGHTING_SETTERS(SHADOW_FOURTY, shadow_fourty, "LightShadowFourty")
LIGHTING_SETTERS(SHADOW_SPOTLIGHT, shadow_spotlight, "LightShadowSpotlight")
LIGHTING_SETTERS(SHADOW_SPOT, shadow_spot, "LightShadowSpot")
#undef LIGHTING_SETTERS

int script_set_world_context_zbuffer(Variable* a) { return objectDepth(a, "setWorldShaderContextZBuffer", true, ZBUFFER); }
int script_set_added_context_zbuffer(Variable* a) { return objectDepth(a, "setAddedShaderContextZBuffer", false, ZBUFFER); }
int script_set_world_context_zbuffer_mapping(Variable* a) {
    return objectDepth(a, "setWorldShaderContextZBufferMapping", true, ZBUFFER_MAPPING);
}
int script_set_added_context_zbuffer_mapping(Variable* a) {
    return objectDepth(a, "setAddedShaderContextZBufferMapping", false, ZBUFFER_MAPPING);
}
int script_set_added_context_edges(Variable* a) { return objectDepth(a, "setAddedShaderContextEdgesDG", false, EDGES); }
int script_set_material_context_zbuffer(Variable* a) { return materialDepth(a, "setMaterialShaderContextZBuffer", ZBUFFER); }
int script_set_material_context_zbuffer_mapping(Variable* a) {
    return materialDepth(a, "setMaterialShaderContextZBufferMapping", ZBUFFER_MAPPING);
}
int script_set_material_context_edges(Variable* a) { return materialDepth(a, "setMaterialShaderContextEdgesDG", EDGES); }

int script_set_world_context_ambient_null(Variable* a) { return ambientNull(a, "setWorldShaderContextAmbientNull", true); }
int script_set_added_context_ambient_null(Variable* a) { return ambientNull(a, "setAddedShaderContextAmbientNull", false); }
int script_reset_world_context(Variable* a) { return resetObject(a, "resetWorldShaderContext", true); }
int script_reset_added_context(Variable* a) { return resetObject(a, "resetAddedShaderContext", false); }

// Looks the record up directly instead of through materialRecord, so resetting a texture that has
// none answers -1 and creates nothing.
int script_reset_material_context(Variable* a) {
    const int m = ctxInt(a[0]);
    if ((unsigned)m >= (unsigned)MATERIALS) return ScriptRuntimeError("resetMaterialShaderContext", "Texture out of bounds.");
    CObject3D* o = ScriptRunScene().MaterialContexts[m];
    if (!o) return -1;
    clearLighting(o);  // its depth and edge contexts stay
    return 0;
}

int script_set_world_vs_param(Variable* a) { return params(a, "setWorldVSParam", true, true); }
int script_set_added_vs_param(Variable* a) { return params(a, "setAddedVSParam", false, true); }
int script_set_world_ps_param(Variable* a) { return params(a, "setWorldPSParam", true, false); }
int script_set_added_ps_param(Variable* a) { return params(a, "setAddedPSParam", false, false); }

// An argument that is not a string, or has no text, is stored as an empty name.
int script_set_shadow_map_size_var_name(Variable* a) {
    const char* name = a[0].type == VAR_STRING && a[0].text ? a[0].text : "";
    // The name field holds 127 characters: a longer name is cut there.
    ScriptRunScene().ShadowMapSizeVarName = std::string(name).substr(0, 127);
    return 0;
}
int script_get_shadow_map_one(Variable*) { return ScriptRunScene().ShadowMapSizeOne; }
int script_get_shadow_map_fourty(Variable*) { return ScriptRunScene().ShadowMapSizeFourty; }

// ------------------------------------------------------------------ quads and reflection blur

int script_set_quad_shader(Variable* a) {
    CVertexBuffer* e = ScriptSlotEffect("setQuadShader", ctxInt(a[0]));
    if (!e) return -1;
    quadDevice().SetOverClassQuadEffect(e);
    return 0;
}

int script_reset_quad_shader(Variable*) {
    C3DAPIBASE& R = quadDevice();
    // Flushed before the override is removed, so that quads already queued are drawn with the
    // effect still set.
    R.Flush();
    R.SetOverClassQuadEffect(nullptr);
    return 0;
}

int script_set_quad_flip(Variable* a) {
    // The sense is inverted: argument 0 stores 1 and suppresses the flip, any other value stores
    // 0.
    quadDevice().FlipSuppression = ctxInt(a[0]) == 0 ? 1 : 0;
    return 0;
}

int script_set_reflection_parameter(Variable* a) {
    CObject3D* o = contextObject("setReflectionParameter", true, ctxInt(a[0]));
    const int p = ctxInt(a[1]);
    if (!o) return 0;
    // Six planes at most: another number sets nothing.
    if (p < 0 || p > 5) return -1;
    o->Rare->PlaneBlurCount[p] = ctxInt(a[2]);
    o->Rare->PlaneBlurStep[p] = ctxFloat(a[3]);
    return 0;
}

int script_set_reflection_parameter_all(Variable* a) {
    CObject3D* o = contextObject("setReflectionParameterAll", true, ctxInt(a[0]));
    // Made() is asked before Rare is followed, so an object without that record is left alone and
    // the call answers 0.
    if (!o || !o->Rare.Made()) return 0;
    // Capped at the six planes that can be set: nPlanes 9 writes planes 0 to 5, nPlanes 2 writes 0
    // and 1, and 0 writes none.
    const int n = o->Rare->nPlanes < 6 ? o->Rare->nPlanes : 6;
    for (int p = 0; p < n; p++) {
        o->Rare->PlaneBlurCount[p] = ctxInt(a[1]);
        o->Rare->PlaneBlurStep[p] = ctxFloat(a[2]);
    }
    return 0;
}
