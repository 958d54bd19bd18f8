// The main vertex-buffer draw path: streams bound as GLSL attributes, changed parameters uploaded
// as uniforms, samplers bound to stages, each pass's render states applied; grouped buffers drawn
// group by group and layer by layer with each group's textures. A buffer drawn with no effect of
// its own gets a built-in effect chosen from its layout and the render object's state.
#include "render/3d_api_base.h"

#include "render/builtin.h"
#include "render/effect.h"
#include "render/gl.h"
#include "render/visibletriangles.h"
#include "shader/vertexprogram.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Attribute slots of the per-pass location cache.
enum { A_POS, A_POS2, A_NORMAL, A_NORMAL2, A_COLOR, A_WEIGHTS, A_TEX0, A_TEX1, A_TEX2, A_TEX3, A_COUNT };
// The order must match the enum above: both draw paths look names up by slot number, and the
// grouped path also stores the result in attribute_locations under that same number.
const char* const ATTRIBUTE_NAMES[A_COUNT] = {"VertexPosition", "VertexPosition2", "VertexNormal", "VertexNormal2",
                                              "VertexColor",    "IWeights",        "MultiTexCoord0", "MultiTexCoord1",
                                              "MultiTexCoord2", "MultiTexCoord3"};

// A slot can be needed yet have zero components. It then keeps its place in the location lookup,
// but bindAttribute disables the array because usable requires a component count above zero.
struct Attribute {
    bool needed = false;
    const void* pointer = nullptr;
    int components = 0;
};

// The attributes a pass of the effect needs from the buffer; colourAlone: the grouped draw binds
// colours for flag 0x2 only.
void attributes(CVertexBuffer* vb, const vpRenderState& rs, bool colourAlone, Attribute* a) {
    auto set = [&](int slot, const void* p, int n) {
        a[slot].needed = true;
        a[slot].pointer = p;
        a[slot].components = n;
    };
    // With per-key morphing the two keys come from separate streams and a negative Morph1 stands
    // for the buffer's base data. Morph1 = -1 with Morph2 = 2 gives VertexPosition the base
    // positions and VertexPosition2 morph stream 2.
    bool perKey = (vb->Type & VB_MORPH_PER_KEY) != 0;
    // A key outside 0 to nMorphStreams - 1, or a missing table, yields null instead of an
    // out-of-range read. For a client-mode buffer the null then makes usable reject the attribute.
    auto morphPos = [&](int s) { return s >= 0 && s < vb->nMorphStreams && vb->MorphPositionRefs ? vb->MorphPositionRefs[s] : nullptr; };
    auto morphNor = [&](int s) { return s >= 0 && s < vb->nMorphStreams && vb->MorphNormalRefs ? vb->MorphNormalRefs[s] : nullptr; };
    if (!perKey) {
        set(A_POS, vb->PositionsRef, 3);
        if (vb->Type & VB_NORMALS) set(A_NORMAL, vb->NormalsRef, 3);
    } else {
        set(A_POS, vb->Morph1 < 0 ? vb->PositionsRef : morphPos(vb->Morph1), 3);
        if (vb->Morph2 >= 0) set(A_POS2, morphPos(vb->Morph2), 3);
        if (vb->Type & VB_NORMALS) {
            set(A_NORMAL, vb->Morph1 < 0 ? vb->NormalsRef : morphNor(vb->Morph1), 3);
            if (vb->Morph2 >= 0) set(A_NORMAL2, morphNor(vb->Morph2), 3);
        }
    }
    // VB_CLIENT_ALL adds the colour stream only for the ungrouped draw, which passes colourAlone
    // as false. The grouped draw needs VB_COLORS itself.
    if ((vb->Type & VB_COLORS) || (!colourAlone && (vb->Type & VB_CLIENT_ALL))) set(A_COLOR, vb->ColorsRef, 4);
    if (vb->Type & VB_SKINNING) set(A_WEIGHTS, vb->PackedRef, 4);
    for (int k = 0; k < 4; k++) {
        // The code picks which of the buffer's coordinate sets feeds unit k, so units can share a
        // set: 527 on units 0 and 1 sends set 0 to both MultiTexCoord0 and MultiTexCoord1. 500
        // leaves the unit out entirely.
        int code = rs.TexCoordIndex[k];
        if (code == 500) continue;
        int set_ = code == 527 ? 0 : code == 528 ? 1 : code == 529 ? 2 : code == 571 ? 3 : -1;
        a[A_TEX0 + k].needed = true;  // located even when its code binds nothing
        if (set_ >= 0) {
            a[A_TEX0 + k].pointer = vb->TexCooRef[set_];
            a[A_TEX0 + k].components = 2;
        }
    }
}

// A client-mode stream that does not exist has no data to point at: it is not enabled.
bool usable(CVertexBuffer* vb, const Attribute& a) { return a.components > 0 && (vb->GLMode || a.pointer); }

// Points one of the program's attribute locations at the buffer's stream. A location the buffer has
// no stream for is disabled: left enabled, the driver would read the array an earlier draw pointed
// it at, memory that may be freed or shorter than this buffer.
void bindAttribute(CVertexBuffer* vb, const Attribute& a, GLint location) {
    // A location of -1 means the program has no such active attribute, and the cast to GLuint
    // below would turn it into a huge index.
    if (location < 0) return;
    if (a.needed && usable(vb, a)) {
        glEnableVertexAttribArrayARB((GLuint)location);
        // Stride 0 means tightly packed floats. While a GL array buffer is bound the pointer is
        // read as a byte offset into it, which is why usable accepts null in GLMode: there it
        // means the start of the buffer.
        glVertexAttribPointerARB((GLuint)location, a.components, GL_FLOAT, GL_FALSE, 0, a.pointer);
    } else {
        glDisableVertexAttribArrayARB((GLuint)location);
    }
}

// The location of the record's uniform in the program of the pass (a name's location differs
// between the passes' programs, and a pass may not use the name at all: -1).
GLint uniformLocation(CProgramParameter& r, int pass, GLhandleARB program) {
    int32_t& location = r.Location[pass];
    // -666 marks a location not asked for yet. The driver's own -1 is stored like any other
    // answer, so a name the program does not use is looked up once per pass and not on each draw.
    if (location == -666) location = glGetUniformLocationARB(program, r.Name);
    return location;
}

// The matrices pass `pass` of the effect takes positions through, when its position section is
// one of the two plain forms (shader/vertexprogram.h's position_form) and the program holds their
// values: the clip coordinates are ((x, y, z, 1) x a) x b.
bool positionTransform(CVertexBuffer* effect, int pass, CMatrix* a, CMatrix* b) {
    CVertexProgram* vp = effect->Program;
    // Returning false only costs the caller its triangle selection: both draw paths then draw the
    // full index range. Animated programs are refused here because their positions do not go
    // through the plain matrices alone.
    if (!vp || vp->animation_kind > 0 || pass < 0 || pass >= VP_PASS_SLOTS) return false;
    const char* names[2] = {nullptr, nullptr};
    switch (vp->position_form[pass]) {
    case 1: names[0] = "MODEL"; break;
    case 2:
        names[0] = "WORLD";
        names[1] = "VIEWPROJ";
        break;
    default: return false;
    }
    CMatrix* out[2] = {a, b};
    // The one-matrix form fills only a, so b has to be the identity for the product (v x a) x b to
    // hold in both forms.
    b->Id();
    for (int k = 0; k < 2 && names[k]; k++) {
        const CProgramParameter* found = nullptr;
        // The walk does not stop at a match, so if two matrix records carried the same name the
        // later one would be used.
        for (CElement<CProgramParameter>* e = vp->parameters.first; e; e = e->next)
            if (e->data.Kind == 1 && std::strcmp(e->data.Name, names[k]) == 0) found = &e->data;
        // A value the pass's program has not taken yet is not what it draws with.
        if (!found || (found->Changed & (1u << pass))) return false;
        *out[k] = found->Matrix;
    }
    return true;
}

}  // namespace

CVertexBuffer* C3DAPIBASE::SetVertexBuffer(CVertexBuffer* vb) {
    if (!LinesDrawing) UpdateLines();
    // The caller gets back the buffer it passed in, even when the low-detail one is what will be
    // drawn. Code that needs the buffer actually in use must read CurrentVB. A null argument
    // clears CurrentVB, and DrawVertexBuffer then returns at once.
    CurrentVB = LOD && vb && vb->LowDetail ? vb->LowDetail : vb;
    return vb;
}

// Makes the point cloud effect current, so the next DrawVertexBuffer uses it and does not call
// chooseBuiltin. The matrices are taken at the time of this call, so EffectiveWorld and View must
// already hold the values for the draw.
void C3DAPIBASE::SetPointCloud(int texture, CVector size) {
    CVertexBuffer* e = &effect_hll_point_cloud;
    CurrentEffect = e;
    e->setMatrixWorldViewProj("MODEL");
    e->setMatrix("WORLDVIEW", EffectiveWorld * View);
    e->setVector("PSIZE", size);
    e->setTexture("Tex", texture);
}

void C3DAPIBASE::SetFixedContextParameters(int slot, int (*callback)(int, int, int, int, int)) {
    // Slots are stored one place up: slot -1 lands in FixedContext[0], which groupSetup treats as
    // a yes-or-no gate, and slots 0 to 5 land in entries 1 to 6 as texture choosers. A null
    // callback brings the default texture back, and other slot numbers are ignored.
    if (slot >= -1 && slot <= 5) FixedContext[slot + 1] = callback;
}

// The non-sampler records of the effect that the pass's program has not taken since they changed
// (and, for the ungrouped draw, every sampler record), into the program of the pass.
void C3DAPIBASE::uploadParameters(CVertexBuffer* effect, uint32_t program, int pass, bool samplers) {
    // Changed holds one bit per pass, since each pass has its own program and each program keeps
    // its own uniform values. The limit of 16 passes in DrawVertexBuffer keeps this shift within
    // the 16 bits.
    const uint16_t bit = (uint16_t)(1u << pass);
    // Texture units are handed out by position among the sampler records, so the first sampler in
    // the list gets unit 0, the second unit 1, and so on.
    int stage = 0;
    for (CElement<CProgramParameter>* e = effect->Program->parameters.first; e; e = e->next) {
        CProgramParameter& r = e->data;
        if (r.Kind == 4) {
            // The grouped draw passes false because its samplers change from group to group; it
            // binds them itself just before drawing each group.
            if (!samplers) continue;
            GLint location = uniformLocation(r, pass, program);
            glActiveTextureARB(GL_TEXTURE0_ARB + stage);
            if (stage < 8) {  // the fixed-function stages; shaders sample every unit
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, r.Texture);
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
                glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
            } else {
                glBindTexture(GL_TEXTURE_2D, r.Texture);
            }
            glUniform1iARB(location, stage);
            // ExtraStages ends as one past the highest unit used since it was last reset, across
            // the passes of the draw.
            if (stage >= ExtraStages) ExtraStages = stage + 1;
            stage++;
            continue;
        }
        if (!(r.Changed & bit)) continue;
        // Only this pass's bit is cleared. A value changed for passes 0 and 1 has the mask 3; pass
        // 0 leaves 2, so pass 1 still sends it to its own program.
        r.Changed &= (uint16_t)~bit;
        GLint location = uniformLocation(r, pass, program);
        switch (r.Kind) {
        case 0: glUniform4fARB(location, r.Vector.x, r.Vector.y, r.Vector.z, r.Vector.w); break;
        case 1: glUniformMatrix4fvARB(location, 1, GL_FALSE, &r.Matrix.m[0][0]); break;
        // Highest is an index, so the count is one more: Highest = 3 sends four matrices. They are
        // read as one contiguous array starting at the first element.
        case 2: glUniformMatrix4fvARB(location, r.Highest + 1, GL_FALSE, &r.MatrixArray[0].m[0][0]); break;
        case 3: glUniform4fvARB(location, r.Highest + 1, &r.VectorArray[0].x); break;
        default: break;
        }
    }
}

// Blending as SetParams(6, ...) applies the saved mode 0 to 5; any other value leaves state 78 at -1.
void C3DAPIBASE::restoreBlending(int mode) {
    EffectBlend = EffectSrcBlend = EffectDstBlend = 500;
    States.set(78, -1);
    // Maps the saved value of state 78 to the matching argument of SetParams group 6. A saved mode
    // of 3, for example, becomes SetParams(6, 71).
    static const int GROUP6[6] = {0, 1, 18, 71, 62, 104};
    if (mode >= 0 && mode <= 5) SetParams(6, GROUP6[mode]);
}

// Draws CurrentVB once. It picks an effect, runs its passes over the whole buffer or over the
// matching groups, then puts back culling and blending. The early returns come before any state is
// saved, so a new one placed further down has to release the GL buffers and go through the ending
// as well.
void C3DAPIBASE::DrawVertexBuffer() {
    if (!DrawingEnabled || !CurrentVB) return;
    CVertexBuffer* vb = CurrentVB;
    if (vb->Grouped) {
        bool selected = false;
        for (CElement<CIndicesSE>* g = vb->Groups.first; g; g = g->next) {
            // One group with a negative texture drops the whole buffer, not just that group. This
            // check and the selector check run before the counters and the buffer binding, so a
            // rejected buffer leaves no trace.
            if (g->data.Texture < 0) return;
            if (g->data.Selector == GroupSelector) selected = true;
        }
        if (!selected) return;
    }
    // Counted once per draw, whatever the number of passes or layers. The index counts are divided
    // by three to give triangles: 36 active indices add 12.
    Counters[0] += vb->nVerticesActif;
    Counters[1] += (int32_t)((unsigned)vb->nIndicesActif / 3u);
    Counters[2] += (int32_t)((unsigned)vb->nIndices / 3u);
    Counters[3] += 1;
    // From here on the buffer's stream and index references are offsets into the bound GL buffers.
    // Binding must come before bindAttribute, because glVertexAttribPointerARB records the array
    // buffer bound at the time of the call.
    if (vb->GLMode) {
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, vb->GLArray);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, vb->GLElements);
    }
    CVertexBuffer* builtin = nullptr;
    bool lighting = false;
    // A built-in is chosen only when nothing else supplies an effect. Line drawing is left out
    // too, so lines reach the screen only through an effect that is already set.
    if (!(vb->Type & VB_EFFECT) && !CurrentEffect && !LinesDrawing) {
        bool refused = false;
        builtin = chooseBuiltin(vb, &lighting, &refused);
        // chooseBuiltin refuses a layout 5 buffer when VertexLighting is off, unless the
        // environment effect took it. Nothing is drawn then, but the GL buffers bound above must
        // still be released.
        if (refused) {
            if (vb->GLMode) {
                glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
                glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
            }
            return;
        }
    }
    // Read after chooseBuiltin, so the values include whatever its stencil branch set through
    // SetParams and States. The ending works from these values.
    int savedSignature = BlendSignature;
    int savedBlend = States.getState(78);
    int savedWinding = States.getState(80);
    EffectZBuffer = EffectZWrite = 500;

    // Order of preference: the built-in, then the effect set on the render object, then the
    // buffer's own program. Realize runs before Program and PassProgram are read below.
    CVertexBuffer* effect = builtin ? builtin : CurrentEffect ? CurrentEffect : (vb->Type & VB_EFFECT) ? vb : nullptr;
    if (effect) effect->Realize();
    if (effect && builtin) {
        // Clearing BoundEffect forces the program to be bound again on the first pass. Setting
        // ParametersChanged makes the grouped path call uploadParameters, which it does only when
        // that flag is on.
        BoundEffect = nullptr;
        builtin->ParametersChanged = 1;
    }
    // Without an effect, a program or the high-level flag this is 0. Both draw branches are then
    // skipped and only the ending runs.
    int passes = effect && effect->Program && effect->Program->high_level_flag ? effect->Program->get_pass_count() : 0;
    if (passes > 16) passes = 16;
    // The mask keeps the technique index within 0 to 3. The pass index is masked the same way
    // further down, so a sixth pass (p = 5) reuses the render states of pass 1 but keeps its own
    // program.
    const int technique = passes > 0 && effect->Program->chosen_technique > 0 ? effect->Program->chosen_technique & 3 : 0;

    if (passes > 0 && !vb->Grouped) {
        ExtraStages = 0;
        for (int p = 0; p < passes; p++) {
            GLhandleARB program = effect->PassProgram[p];
            // With a single pass the bound effect's program is already in use. With several, the
            // previous draw left the last pass's program active, so each pass has to select its
            // own again.
            if (effect == BoundEffect) {
                if (passes != 1) glUseProgramObjectARB(program);
            } else {
                BoundEffect = effect;
                glUseProgramObjectARB(program);
            }
            const vpRenderState& rs = effect->Program->pass_states[technique][p & 3];
            Attribute a[A_COUNT];
            attributes(vb, rs, false, a);
            GLint locations[A_COUNT];
            for (int k = 0; k < A_COUNT; k++) {
                // Asked from the driver on each draw here, while the grouped path keeps its
                // answers in attribute_locations.
                locations[k] = glGetAttribLocationARB(program, ATTRIBUTE_NAMES[k]);
                bindAttribute(vb, a[k], locations[k]);
            }
            // Must come before the draw and before positionTransform, which turns down a matrix
            // whose Changed bit for this pass is still set.
            uploadParameters(effect, program, p, true);
            if (LinesDrawing) {
                // Lines are drawn from the vertices in stream order, without indices and without
                // applying the pass's render states.
                glDrawArrays(GL_LINES, 0, vb->nVerticesActif);
            } else {
                glSetRenderState(&effect->Program->pass_states[technique][p & 3], this);
                CMatrix ma, mb;
                // The whole buffer is handed over as a single range, from index 0 up to but not
                // including nIndicesActif.
                int32_t from = 0, to = vb->nIndicesActif, first = 0, count = 0;
                if (vb->GLMode && positionTransform(effect, p, &ma, &mb) &&
                    BindVisibleTriangles(vb, ma, mb, &from, &to, 1, &first, &count)) {
                    // A count of 0 means that no triangle can be seen, and the draw call is
                    // skipped. The offset is in bytes with 4 per index, so first = 300 starts at
                    // byte 1200.
                    if (count > 0)
                        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, (const char*)nullptr + (size_t)first * 4);
                    // BindVisibleTriangles leaves its own index buffer bound. The buffer's own
                    // indices must be bound again, even when nothing was drawn, because a later
                    // pass may draw with vb->IndexRef.
                    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, vb->GLElements);
                } else if (vb->GLMode || vb->IndexRef) {
                    glDrawElements(GL_TRIANGLES, vb->nIndicesActif, GL_UNSIGNED_INT, vb->IndexRef);
                }
            }
            // Enabled arrays are global GL state, so they are switched off before the next pass,
            // whose program may place its attributes at other locations.
            for (int k = 0; k < A_COUNT; k++)
                if (locations[k] >= 0) glDisableVertexAttribArrayARB(locations[k]);
        }
        effect->ParametersChanged = 0;
    } else if (passes > 0) {
        // The groups' ranges, for the kept triangles of a large buffer (render/visibletriangles.h).
        std::vector<int32_t> groupFirst, groupEnd, keptFirst, keptCount;
        // Below the threshold, or in client mode, the vectors stay empty. The group loop tests
        // exactly that to decide whether to look for visible triangles.
        if (vb->GLMode && vb->nIndices >= VISIBLE_TRIANGLES_FROM)
            for (CElement<CIndicesSE>* ge = vb->Groups.first; ge; ge = ge->next) {
                groupFirst.push_back(ge->data.First);
                groupEnd.push_back(ge->data.End);
            }
        keptFirst.resize(groupFirst.size());
        keptCount.resize(groupFirst.size());
        // State 100 selects the range of layers: 0 draws layer 0 alone, 1 draws layers 0 to 2, and
        // 2 draws layers 1 and 2. A value outside 0 to 2 counts as 1.
        int v = States.getState(100);
        if (v < 0 || v > 2) v = 1;
        static const int LOW[3] = {0, 0, 1}, HIGH[3] = {0, 2, 2};
        int lowest = LOW[v], highest = HIGH[v];
        // A buffer without AllLayers is cut down to layer 0, but only when the range starts there.
        // With state 100 at 2 the range stays 1 to 2.
        if (lowest == 0 && !vb->AllLayers) highest = 0;
        for (int p = 0; p < passes; p++) {
            ExtraStages = 0;
            GLhandleARB program = effect->PassProgram[p];
            // The location cache has eight slots per attribute, so pass 7 and any later pass share
            // the last one.
            int slot = p < 8 ? p : 7;
            if (effect == BoundEffect) {
                if (passes != 1) glUseProgramObjectARB(program);
            } else {
                BoundEffect = effect;
                glUseProgramObjectARB(program);
            }
            const vpRenderState& rs = effect->Program->pass_states[technique][p & 3];
            Attribute a[A_COUNT];
            attributes(vb, rs, true, a);
            for (int k = 0; k < A_COUNT; k++) {
                int32_t& location = effect->Program->attribute_locations[k][slot];
                // Filled on first use and kept with the program; -666 means not looked up yet.
                if (location == -666) location = glGetAttribLocationARB(program, ATTRIBUTE_NAMES[k]);
                bindAttribute(vb, a[k], location);
            }
            // Sends the values common to the groups once per pass. Values changed later by a
            // group's set-up are sent by groupSetup itself.
            if (effect->ParametersChanged) uploadParameters(effect, program, p, false);
            for (int layer = lowest; layer <= highest; layer++) {
                // In the three lowest saved modes the layer decides the blending: layer 0 is
                // opaque, layer 1 blends by source alpha and layer 2 adds. With a higher mode the
                // blending already in force applies to all the layers drawn.
                if (savedBlend <= 2) {
                    if (layer == 0) {
                        glDisable(GL_BLEND);
                    } else {
                        glEnable(GL_BLEND);
                        if (layer == 1) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                        else glBlendFunc(GL_ONE, GL_ONE);
                    }
                    // GL blending was just changed directly, so the remembered effect blend values
                    // no longer describe it and are reset, as restoreBlending also does.
                    EffectBlend = EffectSrcBlend = EffectDstBlend = 500;
                }
                int gi = -1;
                for (CElement<CIndicesSE>* ge = vb->Groups.first; ge; ge = ge->next) {
                    CIndicesSE* g = &ge->data;
                    // Advances before any group is skipped, so it stays the group's position in
                    // the list. keptFirst and keptCount were built by the same walk and are
                    // indexed with it.
                    gi++;
                    if (g->Layer != layer || g->Selector != GroupSelector) continue;
                    // A false result skips the group for this pass and layer only. The set-up must
                    // run before the sampler loop, which binds the textures it has just written
                    // into the records.
                    if (!groupSetup(g, effect, vb, builtin != nullptr, lighting, program, p)) continue;
                    int stage = 0;
                    for (CElement<CProgramParameter>* e = effect->Program->parameters.first; e; e = e->next) {
                        CProgramParameter& r = e->data;
                        // The unit count restarts for each group and both sampler kinds take a
                        // unit, so a given sampler keeps the same unit from group to group within
                        // a pass.
                        if (r.Kind != 4 && r.Kind != 5) continue;
                        GLint location = uniformLocation(r, p, program);
                        glActiveTextureARB(GL_TEXTURE0_ARB + stage);
                        if (stage < 8) glEnable(GL_TEXTURE_2D);
                        glBindTexture(GL_TEXTURE_2D, r.Texture);
                        glUniform1iARB(location, stage);
                        stage++;
                    }
                    // An empty range would draw nothing, and a client-mode buffer without indices
                    // has nothing to read from.
                    if (g->First < g->End && (vb->GLMode || vb->IndexRef)) {
                        glSetRenderState(&effect->Program->pass_states[technique][p & 3], this);
                        // Groups of the projections leave their vertex range unset (-1): the range
                        // is only a hint, so they draw without one. A group's high vertex is one
                        // past the last it uses, the driver's end is the last itself: passed as it
                        // stands, the driver copies a vertex past the end of client arrays.
                        const int last = std::min(g->HighVertex, vb->nVertices - 1);
                        // The group's triangles that can reach a pixel, when the buffer is large
                        // (the matrices as the group's set-up left them).
                        CMatrix ma, mb;
                        if (!groupFirst.empty() && positionTransform(effect, p, &ma, &mb) &&
                            BindVisibleTriangles(vb, ma, mb, groupFirst.data(), groupEnd.data(),
                                                 (int)groupFirst.size(), keptFirst.data(), keptCount.data())) {
                            const int32_t k = keptCount[(size_t)gi];
                            const char* at = (const char*)nullptr + (size_t)keptFirst[(size_t)gi] * 4;
                            // keptFirst counts indices in the buffer BindVisibleTriangles bound,
                            // so the byte offset is four times that: 900 becomes 3600. If the
                            // group's vertex range is unset or empty the plain call is used, since
                            // glDrawRangeElements needs an end not below its start.
                            if (k > 0 && (g->LowVertex < 0 || last < g->LowVertex))
                                glDrawElements(GL_TRIANGLES, k, GL_UNSIGNED_INT, at);
                            else if (k > 0)
                                glDrawRangeElements(GL_TRIANGLES, (GLuint)g->LowVertex, (GLuint)last, k, GL_UNSIGNED_INT, at);
                            // The next group may take the route below, whose offsets refer to the
                            // buffer's own index buffer, so that one has to be bound again here.
                            glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, vb->GLElements);
                        } else if (g->LowVertex < 0 || last < g->LowVertex)
                            glDrawElements(GL_TRIANGLES, g->End - g->First, GL_UNSIGNED_INT,
                                           (const char*)vb->IndexRef + (size_t)g->First * 4);
                        else
                            glDrawRangeElements(GL_TRIANGLES, (GLuint)g->LowVertex, (GLuint)last,
                                                g->End - g->First, GL_UNSIGNED_INT,
                                                (const char*)vb->IndexRef + (size_t)g->First * 4);
                    }
                }
            }
        }
        // Kept through the passes: each pass's program takes the values changed before it.
        effect->ParametersChanged = 0;
    }

    // Ending: culling and blending as the caller had them.
    if (!KeepPassStates) {
        pushLines();
        Flush();
        glEnable(GL_CULL_FACE);
        States.set(80, -1);
        // Only a saved value of 1 gives clockwise front faces. Any other value, -1 included, ends
        // with state 80 at 0 and counter-clockwise front faces.
        if (savedWinding == 1) {
            States.set(80, 1);
            glFrontFace(GL_CW);
        } else {
            States.set(80, 0);
            glFrontFace(GL_CCW);
        }
        restoreBlending(savedBlend);
    } else if (BlendSignature == savedSignature) {
        // With KeepPassStates on, an unchanged signature means the passes did not alter blending,
        // so it is not applied again and state 78 is just marked -1.
        States.set(78, -1);
    } else {
        restoreBlending(savedBlend);
    }
    // With a GL buffer left bound, a later client-mode draw would have its memory pointers read as
    // offsets into that buffer.
    if (vb->GLMode) {
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// The built-in effect of a buffer drawn with no effect of its own.

namespace {

// The fast reciprocal square root refined by one Newton step; a square of 0 gives 0.
float fastLength(float d) {
    // Without this test a zero would go into the reciprocal root. For d = 4 and a rough r of 0.49,
    // s is 1.96 and the refined result is about 1.9988, where the exact length is 2.
    if (d <= 0.0f) return 0.0f;
    float r = _M_invsqrtf(d);
    float s = d * r;
    return 0.5f * s * (3.0f - d * r * r);
}

// Enabled slots among 0 to 63 sorted by squared distance, ascending; a slot moves ahead only
// when strictly closer, so the lower slot wins a tie. Returns the count.
int nearestLights(C3DAPIBASE* api, CVector origin, int excluded, int* out) {
    // An insertion sort that runs while the lights are scanned. The caller's out array must have
    // room for 64 entries. Squared distances 9, 4, 4 for slots 0, 1, 2 give the order 1, 2, 0.
    int n = 0;
    float d[64];
    for (int i = 0; i < 64; i++) {
        // An excluded value of -1 matches no slot, so callers pass it when no light is to be left
        // out.
        if (api->Lights[i].Enabled != 1 || i == excluded) continue;
        CVector v;
        v.Init(api->Lights[i].Position.x - origin.x, api->Lights[i].Position.y - origin.y,
               api->Lights[i].Position.z - origin.z);
        float q = v.Norme2();
        int k = n++;
        while (k > 0 && q < d[k - 1]) {
            d[k] = d[k - 1];
            out[k] = out[k - 1];
            k--;
        }
        d[k] = q;
        out[k] = i;
    }
    return n;
}

// Vectors are rows here, so the fourth row of the inverted view matrix is its translation, which
// is the camera's position in world space.
CVector cameraPosition(const CMatrix& view) {
    CMatrix I;
    I.Inverse4x4(view);
    CVector c;
    c.Init(I.m[3][0], I.m[3][1], I.m[3][2]);
    return c;
}

// Compiles a built-in on first use, from its row of BUILTIN.
void ready(CVertexBuffer* effect) {
    // An effect that already carries VB_EFFECT is taken as compiled, so chooseBuiltin can call
    // this on each draw at the cost of one flag test.
    if (effect->Type & VB_EFFECT) return;
    for (CBuiltinEffect* b = BUILTIN; b->effect; b++)
        if (b->effect == effect) {
            // The block SetVertexProgram returns is owned by the caller. It is released here
            // without being looked at.
            std::free(effect->SetVertexProgram(b->source));
            return;
        }
}

}  // namespace

// Returns a light slot from 0 to 63, or -1 when no light in that range is enabled.
int GetCloserLight(C3DAPIBASE* render, CVector point) {
    int order[64];
    return nearestLights(render, point, -1, order) > 0 ? order[0] : -1;
}

// Passing the result of GetCloserLight as excluded yields the second nearest light; -1 means there
// is no other.
int GetSecondCloserLight(C3DAPIBASE* render, int excluded, CVector point) {
    int order[64];
    return nearestLights(render, point, excluded, order) > 0 ? order[0] : -1;
}

// The sections run in order and a later match replaces an earlier choice, so their order is part
// of the behaviour. Each one also fills the parameters of the effect it picks. The stencil section
// returns directly, and a layout 5 buffer that already has an environment effect keeps it.
CVertexBuffer* C3DAPIBASE::chooseBuiltin(CVertexBuffer* vb, bool* lighting, bool* refused) {
    const int layout = vb->Layout;
    const uint32_t flags = vb->Type;
    const bool grouped = vb->Grouped != 0;
    CVertexBuffer* chosen = nullptr;
    CVector origin;
    // The translation row of the world matrix stands for the object's position in the light
    // distance and direction calculations below.
    origin.Init(EffectiveWorld.m[3][0], EffectiveWorld.m[3][1], EffectiveWorld.m[3][2]);
    *lighting = false;
    *refused = false;

    if (layout == 7) {
        // No textures are set for this layout here: they come from groupSetup, which sets none
        // when state 104 is 19.
        chosen = States.getState(104) == 19 ? &effect_hll_bump_mapping_s : &effect_hll_bump_mapping;
        ready(chosen);
        chosen->setMatrixWorld("WORLD");
        chosen->setMatrixViewProj("VIEWPROJ");
    }
    if (layout == 9) {
        chosen = States.getState(104) == 19 ? &effect_hll_bump_mapping_displacement_s
                                              : &effect_hll_bump_mapping_displacement;
        ready(chosen);
        if (chosen == &effect_hll_bump_mapping_displacement) {
            static const char* const LIGHTS[3] = {"vecLight1", "vecLight2", "vecLight3"};
            static const char* const VARS[3] = {"vecVar1", "vecVar2", "vecVar3"};
            for (int k = 0; k < 3; k++) {
                int i = vb->Lights[k];
                // The slot is checked against both the number of lights in use and the size of the
                // array before Lights is read.
                if (i >= 0 && i < NumberOfLights && i < NUMBER_OF_LIGHTS) {
                    chosen->setVector(LIGHTS[k], Lights[i].Position);
                    float v = Lights[i].Variable;
                    chosen->setVector(VARS[k], CVector{v, v, v});
                } else {
                    // Effects keep their parameter values between draws, so a missing light must
                    // have its factor set to zero explicitly. Its position is left as it was.
                    chosen->setVector(VARS[k], CVector{0, 0, 0});
                }
            }
        }
        chosen->setMatrixWorld("WORLD");
        chosen->setMatrixViewProj("VIEWPROJ");
        chosen->setVector("Eye", cameraPosition(View));
    }
    if (flags & VB_TEXCOO1_COLORS) {
        // State 75 equal to 1 selects the two-light environment effects. Any other value selects
        // the ones lit from the reference position.
        int m = States.getState(75);
        bool morph = (flags & VB_MORPH) != 0;
        chosen = m == 1 ? (morph ? &effect_hll_envmap2_morph : &effect_hll_envmap2)
                        : (morph ? &effect_hll_envmap1_morph : &effect_hll_envmap1);
        ready(chosen);
        CVector dir;
        dir.Init(origin.x - vb->RefPosition.x, origin.y - vb->RefPosition.y, origin.z - vb->RefPosition.z);
        dir.Normalise();
        // By default the only light direction runs from RefPosition to the object. With state 75
        // at 1 it is replaced by the direction from the nearest light, and light2 by that from the
        // next nearest. A light that does not exist leaves its vector at zero.
        CVector light1 = dir, light2 = {0, 0, 0};
        if (m == 1) {
            int order[64];
            light1 = {0, 0, 0};
            int n = nearestLights(this, origin, -1, order);
            if (n > 0) {
                const CVector& p = Lights[order[0]].Position;
                light1.Init(origin.x - p.x, origin.y - p.y, origin.z - p.z);
                light1.Normalise();
                int second[64];
                if (nearestLights(this, origin, order[0], second) > 0) {
                    const CVector& q = Lights[second[0]].Position;
                    light2.Init(origin.x - q.x, origin.y - q.y, origin.z - q.z);
                    light2.Normalise();
                }
            }
        }
        // Also kept on the buffer, reversed: it points from the object back towards RefPosition.
        vb->LightDirection.Init(-dir.x, -dir.y, -dir.z);
        CMatrix matlight;
        matlight.Id();
        matlight.View(CVector{0, 0, 0}, CVector{-dir.x, -dir.y, -dir.z}, 0.0f);
        if (morph) chosen->setFloat("Interpolant", vb->Interpolant);
        chosen->setMatrix("MATLIGHT", matlight);
        chosen->setMatrixWorld("WORLD");
        chosen->setMatrixViewProj("VIEWPROJ");
        chosen->setVector("VECLIGHT", light1);
        chosen->setVector("CAMERA", cameraPosition(View));
        if (m == 1) {
            chosen->setVector("AMBIENT", CVector{Ambient[0], Ambient[1], Ambient[2]});
            chosen->setVector("VECLIGHT2", light2);
        }
        int e = States.getState(101);
        if (!grouped) {
            // State 101 swaps the roles of the first two stages. At 0 the base map comes from
            // stage 0 and the environment map from stage 1; otherwise it is the other way round.
            chosen->setTexture("Tex", e == 0 ? StageTextures[0] : StageTextures[1]);
            chosen->setTexture("Env", e == 0 ? StageTextures[1] : StageTextures[0]);
        } else if (e != 0) {
            // A grouped buffer gets its environment map here only when state 101 is not 0. At 0
            // MultiTextureShaders takes it from each group's second texture, and the two
            // conditions must stay opposite.
            chosen->setTexture("Env", StageTextures[0]);
        }
        // The second component of FactorMap tells the shader whether there is an environment map:
        // 1 when the stage holds a texture number, -1 when that number is negative.
        int envStage = e != 0 ? StageTextures[0] : StageTextures[1];
        chosen->setVector("FactorMap", CVector{1.0f, envStage >= 0 ? 1.0f : -1.0f, 0.0f});
    }
    if (flags & VB_EXTRA_VECTORS) {
        int t = States.getState(70);
        bool morph = (flags & VB_MORPH) != 0;
        chosen = t == 0 ? (morph ? &effect_hll_stencil_alternative_morph : &effect_hll_stencil_alternative)
                        : (morph ? &effect_hll_stencil_simple_morph : &effect_hll_stencil_simple);
        ready(chosen);
        // A light index outside the array falls back to light 0.
        int li = vb->StencilLight >= 0 && vb->StencilLight < NUMBER_OF_LIGHTS ? vb->StencilLight : 0;
        CVector L = Lights[li].Position;
        // Slightly beyond the near plane, so that the plane built from it below is not itself
        // clipped away.
        float x = Near + 0.1f;
        chosen->setVector("VAR", CVector{vb->LightParameter, 0.0f, x});
        chosen->setPoint("Light", L);
        chosen->setMatrixViewProj("VIEWPROJ");
        if (t == 0) {
            CMatrix camera;
            camera.Inverse4x4(View);
            CVector eye, f;
            eye.Init(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
            f.Init(camera.m[2][0], camera.m[2][1], camera.m[2][2]);
            f.Normalise();
            CVector p;
            p.Init(eye.x + x * f.x, eye.y + x * f.y, eye.z + x * f.z);
            CPlane plane;
            // The plane is perpendicular to the view direction f and passes through p, the point
            // at distance x in front of the eye.
            plane.Init(f.x, f.y, f.z, -p.dot(f));
            // Turns the plane round so that the light is on its positive side. With the eye at 0,
            // f = (0, 0, 1) and x = 1.1, the plane is (0, 0, 1, -1.1). A light at the eye is at
            // -1.1, so the plane becomes (0, 0, -1, 1.1).
            if (plane.Distance(L) < 0.0f) plane.Init(-f.x, -f.y, -f.z, p.dot(f));
            CMatrix nearPlane;
            nearPlane.Id();
            CVector4 L4;
            L4.Init(L);
            nearPlane.ShadowProjection(L4, plane);
            chosen->setMatrix("PROJNEARPLANE", nearPlane);
            chosen->setMatrix("VIEW", View);
        }
        chosen->setMatrix("WORLD", EffectiveWorld);
        if (morph) chosen->setFloat("Interpolant", vb->Interpolant);
        SetParams(9, 19);
        pushLines();
        Flush();
        States.set(81, 1);
        // The two depth steps together end with the test on and writing off: if either was off
        // both are switched on first, then writing is masked again. The volume is tested against
        // the scene's depth but must not alter it.
        if (!(DepthTestOn && DepthWriteOn)) {
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
            DepthTestOn = DepthWriteOn = 1;
        }
        States.set(81, 17);
        if (DepthWriteOn) {
            glDepthMask(GL_FALSE);
            DepthWriteOn = 0;
        }
        // Front and back faces have different stencil operations below, so both must be rasterised
        // in the same draw.
        glDisable(GL_CULL_FACE);
        States.set(80, -1);
        if (StencilAvailable) {
            glStencilMaskSeparate(GL_FRONT_AND_BACK, 0xff);
            glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, 1, 0xff);
            GLenum R = States.getState(85) == 1 ? GL_REPLACE : GL_KEEP;
            // With state 70 at 1 the count changes where the depth test fails; otherwise it
            // changes where the test passes. Front faces add and back faces subtract. The wrapping
            // forms keep the sum right even if a pixel passes below 0 or above 255 on the way.
            if (t == 1) {
                glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_INCR_WRAP, R);
                glStencilOpSeparate(GL_BACK, GL_KEEP, GL_DECR_WRAP, R);
            } else {
                glStencilOpSeparate(GL_FRONT, GL_KEEP, R, GL_INCR_WRAP);
                glStencilOpSeparate(GL_BACK, GL_KEEP, R, GL_DECR_WRAP);
            }
        }
        *lighting = false;
        return chosen;
    }
    if (layout == 2) {
        chosen = &effect_hll_diffuse_nomap;
        ready(chosen);
        chosen->setMatrixWorldViewProj("MODEL");
    }
    if (layout == 0 || layout == 1 || layout == 3) {
        chosen = AlphaTest ? &effect_hll_diffuse_alphatest : &effect_hll_diffuse;
        ready(chosen);
        if (!grouped) chosen->setTexture("Tex", StageTextures[0]);
        chosen->setMatrixWorld("WORLD");
        chosen->setMatrixViewProj("VIEWPROJ");
    }
    if (layout == 5) {
        // Returns with lighting still false, so groupSetup treats the buffer as a two-texture one
        // and not as a lit one.
        if (flags & VB_TEXCOO1_COLORS) return chosen;  // the environment effect stays
        if (!VertexLighting) {
            *refused = true;
            return nullptr;
        }
        bool morph = (flags & VB_MORPH) != 0;
        if (!SpecularLighting) {
            chosen = morph ? (AlphaTest ? &effect_hll_TNL_morph_alphatest : &effect_hll_TNL_morph)
                           : (AlphaTest ? &effect_hll_TNL_alphatest : &effect_hll_TNL);
        } else {
            chosen = morph ? (AlphaTest ? &effect_hll_TNL_specular_morph_alphatest : &effect_hll_TNL_specular_morph)
                           : (AlphaTest ? &effect_hll_TNL_specular_alphatest : &effect_hll_TNL_specular);
        }
        ready(chosen);
        if (morph) chosen->setFloat("Interpolant", vb->Interpolant);
        if (SpecularLighting) chosen->setVector("CAMERA", cameraPosition(View));
        chosen->setMatrixWorld("WORLD");
        chosen->setMatrixViewProj("VIEWPROJ");
        if (!grouped) chosen->setTexture("Tex", StageTextures[0]);
        // The eight nearest enabled lights of all 1024 slots (at most 64 collected).
        int order[64];
        float dist[64];
        int n = 0;
        // The scan ends after 64 enabled lights, so enabled lights in higher slots are not
        // considered even when they are nearer.
        for (int i = 0; i < NUMBER_OF_LIGHTS && n < 64; i++) {
            const CLightAPI& l = Lights[i];
            if (l.Enabled != 1) continue;
            float q;
            // Position holds a direction for these lights, so its own length serves as the sorting
            // distance. A unit direction counts as distance 1 and goes ahead of point lights
            // further away than that.
            if (l.Directional) {
                q = l.Position.Norme2();
            } else {
                CVector v;
                v.Init(l.Position.x - origin.x, l.Position.y - origin.y, l.Position.z - origin.z);
                q = v.Norme2();
            }
            float d = fastLength(q);
            int k = n++;
            while (k > 0 && d < dist[k - 1]) {
                dist[k] = dist[k - 1];
                order[k] = order[k - 1];
                k--;
            }
            dist[k] = d;
            order[k] = i;
        }
        static const char* const LIGHT[8] = {"LIGHT1", "LIGHT2", "LIGHT3", "LIGHT4", "LIGHT5", "LIGHT6", "LIGHT7", "LIGHT8"};
        static const char* const COUL[8] = {"COUL1", "COUL2", "COUL3", "COUL4", "COUL5", "COUL6", "COUL7", "COUL8"};
        // The shader takes eight lights whatever the number found. Unused places get a black
        // colour, because the effect would otherwise keep the colours of an earlier draw.
        for (int k = 0; k < 8; k++) {
            if (k < n) {
                const CLightAPI& l = Lights[order[k]];
                CVector pos = l.Position;
                // A directional light is turned into a point 100 units from the object, against
                // its direction. Direction (0, -1, 0) with the object at (5, 0, 0) gives a light
                // at (5, 100, 0).
                if (l.Directional) pos.Init(origin.x - 100.0f * pos.x, origin.y - 100.0f * pos.y, origin.z - 100.0f * pos.z);
                chosen->setVector(LIGHT[k], pos);
                chosen->setPoint(COUL[k], CVector{l.Color[0], l.Color[1], l.Color[2]});
            } else {
                chosen->setVector(LIGHT[k], origin);
                chosen->setVector(COUL[k], CVector{0, 0, 0});
            }
        }
        chosen->setVector("AMBIENT", CVector{Ambient[0], Ambient[1], Ambient[2]});
        if (AlphaTest) chosen->setFloat("ALPHA", AlphaRef);
        if (!grouped && SpecularLighting) {
            // Used when stage 0 has no texture or its texture has no material. For a grouped
            // buffer groupSetup sets POWER for each group, with the same default.
            float power = 20.0f;
            if (StageTextures[0] >= 0) {
                CTextureAPI* t = MaterialTextures->get(StageTextures[0]);
                if (t && t->Material) power = (float)t->Material->Power;
            }
            chosen->setFloat("POWER", power);
        }
        *lighting = true;
    }
    if (layout == 4 || layout == 6) {
        // The two flags and AlphaTest serve directly as the table's three indices. GL_ADD on stage
        // 0 only, with AlphaTest on, selects effect_hll_multi10_at.
        bool add0 = TexEnvMode[0] == GL_ADD, add1 = TexEnvMode[1] == GL_ADD;
        static CVertexBuffer* const MULTI[2][2][2] = {
            {{&effect_hll_multi00, &effect_hll_multi00_at}, {&effect_hll_multi01, &effect_hll_multi01_at}},
            {{&effect_hll_multi10, &effect_hll_multi10_at}, {&effect_hll_multi11, &effect_hll_multi11_at}}};
        chosen = MULTI[add0][add1][AlphaTest ? 1 : 0];
        ready(chosen);
        if (!grouped) {
            // A lightmap number of 0 or more takes priority over the ordinary texture of the same
            // stage.
            if (Stage0Lightmap >= 0) chosen->setLightmap("Tex1", Stage0Lightmap);
            else chosen->setTexture("Tex1", StageTextures[0]);
            if (Stage1Lightmap >= 0) chosen->setLightmap("Tex2", Stage1Lightmap);
            else chosen->setTexture("Tex2", StageTextures[1]);
        }
        chosen->setMatrixWorldViewProj("MODEL");
        if (AlphaTest) chosen->setFloat("ALPHA", AlphaRef);
    }
    // Still null when no section matched. DrawVertexBuffer then finds no effect and draws nothing.
    return chosen;
}

// ---------------------------------------------------------------------------------------------
// Group textures of the grouped draw.

namespace {

// The range test comes first so that is() never gets a number outside the container's slots.
bool inContainer(CTextureAPIContainer* c, int n) { return n >= 0 && n < TEXTURE_SLOTS && c->is(n); }

}  // namespace

// The GL name of a group texture slot written straight into the sampler's record.
void C3DAPIBASE::writeSamplerSlots(CVertexBuffer* effect, CIndicesSE* g, const int* slots, int count) {
    // Writes into the record directly instead of going through setTexture, so ParametersChanged is
    // not touched here. That suffices because the grouped draw rebinds its samplers from the
    // records for each group it draws. A slot is skipped unless the effect has both a name and a
    // record for it.
    for (int i = 0; i < count; i++) {
        int slot = slots[i];
        if (!effect->AssociationNames[slot] || !effect->AssociationRecords[slot]) continue;
        int n = 0;
        bool lightmap = false;
        switch (slot) {
        case 1: n = g->Texture + TextureTranslate; break;
        case 2: n = g->Texture2; break;
        case 3: n = g->Texture3; lightmap = true; break;
        case 4: n = g->Texture4; lightmap = true; break;
        case 5: n = g->Texture + BumpOffset; break;
        case 14: n = g->Texture + TextureTranslate + 1; break;
        case 15: n = g->Texture + BumpOffset + 1; break;
        case 16: n = g->Texture + DisplacementOffset; break;
        case 17: n = g->Texture + HorizonOffset; break;
        default: n = StageTextures[slot - 6]; break;  // 6 to 13: the eight stages
        }
        uint32_t name = 0;
        if (lightmap) {
            // A missing ordinary texture gives name 0, but a negative lightmap number leaves the
            // sampler with the lightmap of an earlier group.
            if (n < 0) continue;  // keeps what it held
            CTextureAPI* t = LightmapsDraw->get(n);
            name = t ? t->name() : 0;
        } else if (slot >= 6 && slot <= 13 && n < 0) {
            // A negative stage number refers to a secondary surface, counted from -1: -1 is
            // surface 0 and -3 is surface 2. SecondaryStorage is called for that surface before
            // its name is read.
            SecondaryStorage(-n - 1);
            name = -n - 1 < SECONDARY_SURFACES ? SecondaryTexture[-n - 1] : 0;
        } else {
            CTextureAPI* t = StageTextureContainer->get(n);
            name = t ? t->name() : 0;
        }
        effect->AssociationRecords[slot]->Texture = name;
    }
}

void C3DAPIBASE::MultiTextureShaders(CIndicesSE* g, CVertexBuffer* effect) {
    CVertexBuffer* vb = CurrentVB;
    auto fixed = [&](int slot, int fallback, bool* callback) {
        // A callback installed by SetFixedContextParameters replaces the group's own number. The
        // flag tells the caller which of the two it received.
        int (*f)(int, int, int, int, int) = FixedContext[slot + 1];
        *callback = f != nullptr;
        return f ? f(g->Texture, g->Texture2, g->Texture3, g->Texture4, g->Extra) : fallback;
    };
    auto texture = [&](const char* name, int slot, int fallback) {
        bool cb;
        int n = fixed(slot, fallback, &cb);
        // A callback's number goes straight to setTexture. The group's own number is set only if
        // the container holds it; otherwise the sampler keeps its previous texture.
        if (cb || inContainer(EffectTextures, n)) effect->setTexture(name, n);
    };
    if (vb && (vb->Type & VB_TEXCOO1_COLORS)) {
        texture("Tex", 1, g->Texture + TextureTranslate);
        if (States.getState(101) == 0) texture("Env", 0, g->Texture2 + EnvTextureTranslate);
    } else if (vb && vb->Layout == 6) {
        bool cb;
        // For layout 6 the lightmap is on the first sampler and the ordinary texture on the
        // second. Layout 4 has two ordinary textures.
        effect->setLightmap("Tex1", fixed(0, g->Texture3, &cb));
        texture("Tex2", 1, g->Texture + TextureTranslate);
    } else if (vb && vb->Layout == 4) {
        texture("Tex1", 0, g->Texture + TextureTranslate);
        texture("Tex2", 1, g->Texture2);
    } else {
        texture("Tex1", 0, g->Texture + TextureTranslate);
    }
}

void C3DAPIBASE::DrawVertexBufferSetupSizeDest(CVertexBuffer* effect, CIndicesSE* g) {
    CVertexProgram* vp = effect->Program;
    if (!vp) return;
    const vpRenderState& first = vp->pass_states[0][0];
    // An ALPHAREF of -666 marks a program that expects its alpha reference as a uniform. With
    // AlphaTest off it gets the negative value -SMALLF2 in place of a real threshold.
    if (first.ALPHAREF == -666) effect->setFloat("REFALPHA", AlphaTest ? AlphaRef : -SMALLF2);
    struct {
        int on;
        const char* sampler;
        const char* vector;
    } const SIZES[3] = {{vp->tiled_technique, first.textures[0], "SIZEDESTZ"},
                        {vp->sharpen_slot_enabled[0], first.textures[0], "SIZEDEST0"},
                        {vp->sharpen_slot_enabled[1], first.textures[1], "SIZEDEST1"}};
    // Most of the work below is needed only if the program uses one of the three size vectors.
    // REFALPHA is set above this return because it does not depend on them.
    if (!vp->tiled_technique && !vp->sharpen_slot_enabled[0] && !vp->sharpen_slot_enabled[1]) return;
    for (const auto& s : SIZES) {
        if (!s.on || !s.sampler) continue;
        static const int SLOTS[5] = {1, 14, 2, 5, 15};
        int number = 0;
        bool found = false;
        // Looks for the group texture that feeds the sampler by comparing names. The numbers here
        // must follow the same formulas as writeSamplerSlots, or the size would describe a
        // different texture from the one bound. If several slots carry the name, the last in SLOTS
        // wins.
        for (int slot : SLOTS) {
            if (!effect->AssociationNames[slot] || std::strcmp(effect->AssociationNames[slot], s.sampler) != 0) continue;
            found = true;
            switch (slot) {
            case 1: number = g->Texture + TextureTranslate; break;
            case 14: number = g->Texture + TextureTranslate + 1; break;
            case 2: number = g->Texture2; break;
            case 5: number = g->Texture + BumpOffset; break;
            default: number = g->Texture + BumpOffset + 1; break;
            }
        }
        CTextureAPI* t = found ? EffectTextures->get(number) : nullptr;
        // The zero test protects the two divisions. A 256 by 128 texture gives (256, 128,
        // 0.00390625, 0.0078125); without a usable texture the vector keeps its earlier value.
        if (t && t->Width > 0 && t->Height > 0)
            effect->setVector4(s.vector, CVector4{(float)t->Width, (float)t->Height, 1.0f / (float)t->Width,
                                                  1.0f / (float)t->Height});
    }
}

// Gives the effect the textures and values of one group, and returns false when the group is not
// to be drawn. The cases are tested from the most specific to the most general, so moving one
// changes which buffers reach the others.
bool C3DAPIBASE::groupSetup(CIndicesSE* g, CVertexBuffer* effect, CVertexBuffer* vb, bool builtin, bool lighting,
                            uint32_t program, int pass) {
    auto fixed = [&](int slot, int fallback) {
        int (*f)(int, int, int, int, int) = FixedContext[slot + 1];
        return f ? f(g->Texture, g->Texture2, g->Texture3, g->Texture4, g->Extra) : fallback;
    };
    if (vb->Layout == 7 || vb->Layout == 9) {
        // The callback of slot -1 picks no texture: its result only says whether to draw the
        // group, and 0 skips it.
        if (FixedContext[0] && !FixedContext[0](g->Texture, g->Texture2, g->Texture3, g->Texture4, g->Extra))
            return false;
        // These variants take no textures from the group, so the set-up ends here.
        if (States.getState(104) == 19) return true;
        effect->setLightmap("lightmap", fixed(0, g->Texture3));
        effect->setTexture("tex", fixed(1, g->Texture + TextureTranslate));
        effect->setLightmap("vectors", fixed(2, g->Texture4));
        effect->setTexture("bump", fixed(3, g->Texture + BumpOffset));
        if (vb->Layout == 9) {
            effect->setTexture("displace", fixed(4, g->Texture + DisplacementOffset));
            effect->setTexture("horizon", fixed(5, g->Texture + HorizonOffset));
        }
        return true;
    }
    if (lighting) {
        effect->setTexture("Tex", g->Texture + TextureTranslate);
        if (SpecularLighting) {
            // The material is looked up by the group's own texture number, without
            // TextureTranslate, so a translated texture keeps the shininess of the original.
            CTextureAPI* t = MaterialTextures->get(g->Texture);
            effect->setFloat("POWER", t && t->Material ? (float)t->Material->Power : 20.0f);
        }
        return true;
    }
    static const int STAGES[] = {3, 4, 6, 7, 8, 9, 10, 11, 12, 13};
    if (vb->Layout == 4 || vb->Layout == 6 || (vb->Type & VB_TEXCOO1_COLORS)) {
        if (!EffectContext) {
            MultiTextureShaders(g, effect);
            return true;
        }
        bool drawn = EffectContext->update(effect, g->Texture, g->Texture2, g->Extra);
        // The context may have changed parameters after the upload made at the start of the pass.
        // They must reach the program before this group is drawn, and the Changed bits limit the
        // upload to what is new.
        if (effect->ParametersChanged) uploadParameters(effect, program, pass, false);
        if (effect->AssociationNames[3]) effect->setLightmap(effect->AssociationNames[3], g->Texture3);
        if (effect->AssociationNames[4]) effect->setLightmap(effect->AssociationNames[4], g->Texture4);
        for (int s = 0; s < 8; s++)
            if (effect->AssociationNames[6 + s]) effect->setTexture(effect->AssociationNames[6 + s], StageTextures[s]);
        return drawn;
    }
    if (EffectContext) {
        // Even when update returns false, the rest of the set-up is carried out before the group
        // is skipped. The slots in STAGES leave out the group's base, second and bump textures, so
        // those samplers stay as the context set them.
        bool drawn = EffectContext->update(effect, g->Texture, g->Texture2, g->Extra);
        DrawVertexBufferSetupSizeDest(effect, g);
        if (effect->ParametersChanged) uploadParameters(effect, program, pass, false);
        writeSamplerSlots(effect, g, STAGES, 10);
        return drawn;
    }
    // Only a built-in effect is known to call its sampler Tex. A buffer of these layouts drawn
    // with an effect of its own goes on to the general case below.
    if (builtin && (vb->Layout == 0 || vb->Layout == 1 || vb->Layout == 3)) {
        if (FixedContext[1]) {
            effect->setTexture("Tex", fixed(0, 0));
        } else {
            int n = g->Texture + TextureTranslate;
            if (inContainer(EffectTextures, n)) effect->setTexture("Tex", n);
        }
        return true;
    }
    DrawVertexBufferSetupSizeDest(effect, g);
    // Comes after the size vectors are set so that they are sent with this group. Sampler records
    // are not sent by this call; the group loop binds them.
    if (effect->ParametersChanged) uploadParameters(effect, program, pass, false);
    // With no context to supply them, the group's textures are written along with the lightmaps
    // and the eight stages.
    static const int ALL[] = {1, 14, 2, 5, 15, 16, 17, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13};
    writeSamplerSlots(effect, g, ALL, 17);
    return true;
}
