// Effect parameters set by name on the buffer that holds the compiled effect: values and
// matrices go into the compiled effect's parameter records (uploaded by the draw path when
// changed), samplers into records holding a GL texture name; the sampler associations, the
// neutral reset and the script parameter memory.
#include "render/3d_api_base.h"

#include "render/effect.h"
#include "render/gl.h"
#include "shader/emulated.h"
#include "shader/vertexprogram.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

C3DAPIBASE* device(C3DAPIBASE* api) { return api ? api : TheClass3DAPI; }

// Without hardware vertex programs, a value also reaches the CPU-emulated programs of an effect
// that is not GLSL: the vertex constant slot of that name (an array element as the name followed
// by its number) is set in every pass's program. A name that is not found changes nothing.
template <class Set>
void emulated(CVertexProgram* p, const char* name, Set set) {
    if (!p || p->high_level_flag || G_VertexProgram || !name || p->constant_slot_count <= 0) return;
    for (int n = 0; n < p->constant_slot_count && n < VP_CONSTANT_SLOTS; n++)
        if (p->constant_names[n] && std::strcmp(p->constant_names[n], name) == 0) {
            for (CEmulatedVertexProgram* e : p->emulated_programs)
                if (e) set(e, n);
            return;
        }
}

std::string element(const char* name, int k) { return std::string(name ? name : "") + std::to_string(k); }

}  // namespace

// The record a value of this name goes to: through the first-letter table when asked (a name of
// the same first letter as a uniquely lettered parameter writes into it), else by name, else new.
CProgramParameter* CVertexBuffer::parameter(const char* name, int kind, bool firstLetter) {
    Realize();
    if (!name || !Program || !Program->high_level_flag) return nullptr;
    if (std::strlen(name) > 23) return nullptr;  // the record's name holds 23 characters
    if (firstLetter && FirstLetter[(unsigned char)name[0]]) return FirstLetter[(unsigned char)name[0]];
    for (CElement<CProgramParameter>* e = Program->parameters.first; e; e = e->next)
        if (std::strcmp(e->data.Name, name) == 0) {
            Program->parameters.current = e;
            return &e->data;
        }
    CProgramParameter* r = Program->parameters.InsertLast();
    std::strcpy(r->Name, name);
    r->Kind = kind;
    return r;
}

void CVertexBuffer::setVector4(const char* name, const CVector4& v) {
    ParametersChanged = 1;
    if (name && keep([n = std::string(name), v](CVertexBuffer* b) { b->setVector4(n.c_str(), v); })) return;
    emulated(Program, name, [&](CEmulatedVertexProgram* e, int n) { e->Set(n, v); });
    if (CProgramParameter* r = parameter(name, 0, true)) {
        r->Vector = v;
        r->Changed = CProgramParameter::EVERY_PASS;
    }
}

void CVertexBuffer::setFloat(const char* name, float f) { setVector4(name, CVector4{f, f, f, 0.0f}); }

void CVertexBuffer::setVector(const char* name, const CVector& v) { setVector4(name, CVector4{v.x, v.y, v.z, 0.0f}); }

void CVertexBuffer::setPoint(const char* name, const CVector& v) { setVector4(name, CVector4{v.x, v.y, v.z, 1.0f}); }

void CVertexBuffer::setRGB(const char* name, const CRGBA& c) { setVector4(name, CVector4{c.r, c.g, c.b, 0.0f}); }

void CVertexBuffer::setRGB(const char* name, float r, float g, float b) { setVector4(name, CVector4{r, g, b, 0.0f}); }

void CVertexBuffer::setRGBA(const char* name, float r, float g, float b, float a) {
    setVector4(name, CVector4{r, g, b, a});
}

void CVertexBuffer::setMatrix(const char* name, const CMatrix& m) {
    ParametersChanged = 1;
    if (name && keep([n = std::string(name), m](CVertexBuffer* b) { b->setMatrix(n.c_str(), m); })) return;
    emulated(Program, name, [&](CEmulatedVertexProgram* e, int n) { e->Set(n, m); });
    if (CProgramParameter* r = parameter(name, 1, true)) {
        r->Matrix = m;
        r->Changed = CProgramParameter::EVERY_PASS;
    }
}

void CVertexBuffer::setMatrixViewProj(const char* name) {
    C3DAPIBASE* api = device(API);
    if (!api) return;
    LastViewProj = api->GLView * api->GLProjection;
    setMatrix(name, LastViewProj);
}

void CVertexBuffer::setMatrixViewProjTex(const char* name) {
    C3DAPIBASE* api = device(API);
    if (!api) return;
    CMatrix tex = api->GLProjection;
    for (int r = 0; r < 3; r++) tex.m[r][1] = -tex.m[r][1];
    setMatrix(name, api->GLView * tex);
}

void CVertexBuffer::setMatrixWorldViewProj(const char* name) {
    C3DAPIBASE* api = device(API);
    if (api) setMatrix(name, api->EffectiveWorld * api->GLView * api->GLProjection);
}

void CVertexBuffer::setMatrixWorld(const char* name) {
    C3DAPIBASE* api = device(API);
    if (api) setMatrix(name, api->EffectiveWorld);
}

void CVertexBuffer::setMatrixArrayElement(const char* name, int k, const CMatrix& m) {
    ParametersChanged = 1;
    if (name && keep([n = std::string(name), k, m](CVertexBuffer* b) { b->setMatrixArrayElement(n.c_str(), k, m); }))
        return;
    emulated(Program, element(name, k).c_str(), [&](CEmulatedVertexProgram* e, int n) { e->Set(n, m); });
    if (k < 0 || k > 255) return;
    if (CProgramParameter* r = parameter(name, 2, true)) {
        r->MatrixArray[k] = m;
        if (r->Highest < k) r->Highest = k;
        r->Changed = CProgramParameter::EVERY_PASS;
    }
}

void CVertexBuffer::setVector4ArrayElement(const char* name, int k, const CVector4& v) {
    ParametersChanged = 1;
    if (name && keep([n = std::string(name), k, v](CVertexBuffer* b) { b->setVector4ArrayElement(n.c_str(), k, v); }))
        return;
    emulated(Program, element(name, k).c_str(), [&](CEmulatedVertexProgram* e, int n) { e->Set(n, v); });
    if (k < 0 || k > 255) return;
    if (CProgramParameter* r = parameter(name, 3, true)) {
        r->VectorArray[k] = v;
        if (r->Highest < k) r->Highest = k;
        r->Changed = CProgramParameter::EVERY_PASS;
    }
}

void CVertexBuffer::setVectorArrayElement(const char* name, int k, const CVector& v) {
    setVector4ArrayElement(name, k, CVector4{v.x, v.y, v.z, 0.0f});
}

// ---------------------------------------------------------------------------------------------
// Samplers.

void CVertexBuffer::sampler(const char* name, int kind, uint32_t handle) {
    if (CProgramParameter* r = parameter(name, kind, false)) r->Texture = handle;
}

namespace {

// What a sampler set to texture n reads of the device now: the texture's size (0 x 0 for none)
// and its GL name (for n < 0, the secondary surface's, made if need be).
struct BoundTexture {
    int width = 0, height = 0;
    uint32_t handle = 0;
};

BoundTexture boundTexture(C3DAPIBASE* api, int n) {
    BoundTexture b;
    if (n >= 0) {
        if (CTextureAPI* t = api->Textures->get(n)) {
            b.width = t->Width;
            b.height = t->Height;
        }
        CTextureAPI* t = api->IsActiveTexture(n) ? api->Textures->get(n) : nullptr;
        b.handle = t ? t->name() : 0;
    } else if (-n - 1 < SECONDARY_SURFACES) {
        api->SecondaryStorage(-n - 1);
        b.handle = api->SecondaryTexture[-n - 1];
    }
    return b;
}

}  // namespace

void CVertexBuffer::setTexture(const char* name, int n) {
    // The sizes and handles are the device's of now, for a deferred effect too: read now, set at
    // its compile (a compile that then fails sets nothing).
    const bool deferred = Deferred();
    if (!deferred) Realize();
    C3DAPIBASE* api = device(API);
    if (!api || (!deferred && !Program)) return;
    const BoundTexture b = boundTexture(api, n);
    auto bind = [n, b](CVertexBuffer* vb, const char* sampler) {
        const auto* program = vb->Program;
        if (!program) return;
        if (n >= 0 && sampler) {
            // Size vectors of the samplers whose destination size the effect reads.
            const vpRenderState& first = program->pass_states[0][0];
            struct {
                int on;
                const char* sampler;
                const char* vector;
            } const SIZES[3] = {{program->tiled_technique, first.textures[0], "SIZEDESTZ"},
                                {program->sharpen_slot_enabled[0], first.textures[0], "SIZEDEST0"},
                                {program->sharpen_slot_enabled[1], first.textures[1], "SIZEDEST1"}};
            for (const auto& s : SIZES)
                if (s.on && s.sampler && b.width > 0 && b.height > 0 && std::strcmp(s.sampler, sampler) == 0)
                    vb->setVector4(s.vector, CVector4{(float)b.width, (float)b.height, 1.0f / (float)b.width,
                                                      1.0f / (float)b.height});
        }
        vb->sampler(sampler, 4, b.handle);
    };
    if (deferred && keep([bind, s = std::string(name ? name : ""), named = name != nullptr](CVertexBuffer* vb) {
            bind(vb, named ? s.c_str() : nullptr);
        }))
        return;
    bind(this, name);
}

void CVertexBuffer::setTextureVS(const char* name, int n) {
    Realize();
    C3DAPIBASE* api = device(API);
    if (!Program || !api) return;
    uint32_t handle = 0;
    if (n >= 0) {
        CTextureAPI* t = api->IsActiveTexture(n) ? api->Textures->get(n) : nullptr;
        handle = t ? t->name() : 0;
    } else if (-n - 1 < SECONDARY_SURFACES) {
        api->SecondaryStorage(-n - 1);
        handle = api->SecondaryTexture[-n - 1];
    }
    sampler(name, 5, handle);
}

void CVertexBuffer::setLightmap(const char* name, int n) {
    Realize();
    C3DAPIBASE* api = device(API);
    if (!Program || !api) return;
    CTextureAPI* t = n >= 0 ? api->LightmapsDraw->get(n) : nullptr;
    sampler(name, 4, t ? t->name() : 0);
}

void CVertexBuffer::setDepthTexture(const char* name, int n) {
    Realize();
    C3DAPIBASE* api = device(API);
    if (!Program || !api) return;
    if (n < 0) api->SecondaryStorage(-n - 1);
    sampler(name, 4, n < 0 && -n - 1 < SECONDARY_SURFACES ? api->SecondaryDepth[-n - 1] : 0);
}

void CVertexBuffer::setTextureAssociation(const char* name, int slot) {
    if (name && keep([n = std::string(name), slot](CVertexBuffer* b) { b->setTextureAssociation(n.c_str(), slot); }))
        return;
    if (!name || slot < 0 || slot > 17 || !Program) return;
    std::free(AssociationNames[slot]);
    AssociationNames[slot] = strdup(name);
    CProgramParameter* r = parameter(name, 4, false);
    AssociationRecords[slot] = r;
}

void CVertexBuffer::resetAssignation() {
    if (keep([](CVertexBuffer* b) { b->resetAssignation(); })) return;
    for (int slot = 1; slot < 18; slot++) {
        std::free(AssociationNames[slot]);
        AssociationNames[slot] = nullptr;
        AssociationRecords[slot] = nullptr;
    }
}

void CVertexBuffer::ResetVariablesVertexProgram() {
    Realize();
    if (!Program) return;
    CMatrix id;
    id.Id();
    const CVector4 zero = {0, 0, 0, 0};
    for (int r = 0; r < Program->constant_slot_count && r < VP_CONSTANT_SLOTS; r++) {
        const char* name = Program->constant_names[r];
        if (!name || Program->constant_values[r]) continue;
        int type = Program->constant_kinds[r] & 0xFFFF, count = Program->constant_kinds[r] >> 16;
        if (type == 1) {
            if (count < 2) setMatrix(name, id);
            else
                for (int k = 0; k < count; k++) setMatrixArrayElement(name, k, id);
        } else if (type == 2) {
            if (count < 2) setVector4(name, zero);
            else
                for (int k = 0; k < count; k++) setVector4ArrayElement(name, k, zero);
        }
    }
    for (int i = 0; i < Program->ps_vector_count; i++) setVector4(Program->ps_vector_names[i], zero);
}

ShaderElement* CVertexBuffer::getName(const char* name) {
    if (!name || std::strlen(name) > 63) return nullptr;  // the element's name holds 63 characters
    for (CElement<ShaderElement>* e = Elements.first; e; e = e->next)
        if (std::strcmp(e->data.Name, name) == 0) {
            Elements.current = e;
            return &e->data;
        }
    ShaderElement* s = Elements.InsertLast();
    std::strcpy(s->Name, name);
    return s;
}
