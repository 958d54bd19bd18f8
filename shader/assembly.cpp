// Program texts of a compiled effect: the lines of one pass laid out as a GLSL (or ARB) vertex
// or pixel program, or the whole effect file of the HLSL and Metal targets, joined into one text
// with two blanks of indentation per open brace.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shader/vertexprogram.h"

namespace {

// Appends the lines as they stand. Unlike copy_statements it adds no ";", so declarations and
// whole functions passed through here must already carry their own.
void copy_list(CVertexProgram* vp, const CList<Code>& from) {
    for (CElement<Code>* e = from.first; e; e = e->next) vp->AddInst2(&vp->output_lines, e->data.str);
}

// Body lines: a statement line gets its ";" (the line stays whole: the text is built here).
void copy_statements(CVertexProgram* vp, const CList<Code>& from) {
    for (CElement<Code>* e = from.first; e; e = e->next) {
        // Either branch makes one AddInst2 call per source line. The marker offsets in get_vp rely
        // on that: a line dropped or split here would shift the recorded section positions.
        if (vp_control_line(e->data.str)) {
            vp->AddInst2(&vp->output_lines, e->data.str);
        } else {
            // Two characters beyond VP_LINE_MAX: one for the added ";" and one for the terminator.
            char line[VP_LINE_MAX + 2];
            snprintf(line, sizeof(line), "%s;", e->data.str);
            vp->AddInst2(&vp->output_lines, line);
        }
    }
}

// An embedded text cut at its line feeds; empty lines are dropped and a line over 255
// characters ends the text.
void split_text(CVertexProgram* vp, const char* text) {
    for (const char* p = text; *p;) {
        const char* e = strchr(p, '\n');
        // The last line may lack a line feed; its length then runs to the end of the string.
        // "a\n\nb" gives lengths 1, 0 and 1, so the lines "a" and "b" are added.
        size_t n = e ? (size_t)(e - p) : strlen(p);
        // The test comes before the copy because the buffer below holds VP_LINE_MAX characters and
        // a terminator. Lines already added stay in the list.
        if (n > (size_t)VP_LINE_MAX) return;
        if (n) {
            char line[VP_LINE_MAX + 1];
            memcpy(line, p, n);
            line[n] = 0;
            vp->AddInst2(&vp->output_lines, line);
        }
        if (!e) return;
        p = e + 1;
    }
}

// Both upper bounds count: pass_count is not trusted to stay within VP_PASS_SLOTS, the limit the
// per-pass tables are held to. get_string_vsh clamps its loop for the same reason.
bool pass_in_range(CVertexProgram* vp, int pass) {
    return pass >= 0 && pass < vp->pass_count && pass < VP_PASS_SLOTS;
}

// The list joined: each line indented by two blanks per brace opened before it and not closed,
// followed by a line feed; one block of the exact size.
char* join(const CList<Code>& list) {
    // Starts at 1 for the terminator, so an empty list gives an empty string rather than null. The
    // lines "{", "a;", "}" need 1 + 2 + 5 + 2 = 10 bytes: the middle one has two blanks, two
    // characters and a line feed.
    size_t size = 1;
    int depth = 0;
    for (CElement<Code>* e = list.first; e; e = e->next) {
        const char* s = e->data.str;
        // A closing brace lowers the depth before its own line is measured and an opening brace
        // raises it afterwards, so both stand at the outer level. Just the first character is
        // looked at: "};" closes a block, while a brace at the end of a line changes nothing.
        if (s[0] == '}') depth--;
        size += strlen(s) + 1 + (depth > 0 ? 2 * (size_t)depth : 0);
        if (s[0] == '{') depth++;
    }
    char* text = (char*)malloc(size);
    if (!text) return nullptr;
    char* w = text;
    depth = 0;
    // The second walk must follow the same depth rules as the first, since the block was sized
    // from them. A negative depth adds no blanks in either walk.
    for (CElement<Code>* e = list.first; e; e = e->next) {
        const char* s = e->data.str;
        if (s[0] == '}') depth--;
        for (int i = 0; i < depth; i++) {
            *w++ = ' ';
            *w++ = ' ';
        }
        size_t n = strlen(s);
        memcpy(w, s, n);
        w += n;
        *w++ = '\n';
        if (s[0] == '{') depth++;
    }
    *w = 0;
    // The block comes from malloc and belongs to the caller, who releases it with free. It shares
    // nothing with the list, which the next program built overwrites.
    return text;
}

}  // namespace

// Builds the vertex program of one pass in output_lines and records where functions, main and body
// sections begin. The positions are entry indexes in that list. As join writes one line feed per
// entry, they are also zero-based line numbers in the text, provided no entry holds a line feed
// itself.
void CVertexProgram::get_vp(int pass) {
    // For family 0 the list and the recorded positions stay as they were; the effect file of that
    // family is put together in get_string_vsh.
    if (target_family == 0) return;
    output_lines.Free();
    // Positions are cleared before the pass is checked, so a pass out of range leaves an empty
    // list and -1 everywhere instead of values from the previous program. The ARB branch leaves
    // them at -1 too.
    for (int& k : section_positions) k = -1;
    for (int& k : function_positions) k = -1;
    main_position = -1;
    if (!pass_in_range(this, pass)) return;
    if (!high_level_flag) {
        AddInst2(&output_lines, "!!ARBvp1.0");
        copy_list(this, vertex_global_lines);
        AddInst2(&output_lines, "");
        copy_statements(this, pass_vertex_lines[pass]);
        AddInst2(&output_lines, "END");
        return;
    }
    copy_list(this, vertex_global_lines);
    AddInst2(&output_lines, "attribute vec4 VertexPosition;");
    // A morph format needs normals whatever vertex_format says, because it blends two positions
    // and two normals. The first texture coordinate set is forced in the same way below.
    if ((vertex_format & 0x8) || morph_format) AddInst2(&output_lines, "attribute vec3 VertexNormal;");
    if (morph_format) {
        AddInst2(&output_lines, "attribute vec4 VertexPosition2;");
        AddInst2(&output_lines, "attribute vec3 VertexNormal2;");
    }
    if (vertex_format & 0x10) AddInst2(&output_lines, "attribute vec4 VertexColor;");
    if (vertex_format & 0x20) AddInst2(&output_lines, "attribute vec4 VertexSecondaryColor;");
    if ((vertex_format & 0x40) || morph_format) AddInst2(&output_lines, "attribute vec2 MultiTexCoord0;");
    if (vertex_format & 0x80) AddInst2(&output_lines, "attribute vec2 MultiTexCoord1;");
    if (vertex_format & 0x100) AddInst2(&output_lines, "attribute vec2 MultiTexCoord2;");
    if (vertex_format & 0x200) AddInst2(&output_lines, "attribute vec2 MultiTexCoord3;");
    if (skinned_format) AddInst2(&output_lines, "attribute vec4 IWeights;");
    AddInst2(&output_lines, "");
    if (skinned_format) {
        AddInst2(&output_lines, "vec4 Weights;");
        AddInst2(&output_lines, "ivec4 WIndices;");
        AddInst2(&output_lines, "");
    }
    // Markers count from the start of vertex_function_lines, so the base has to be read before
    // those lines are copied. With 12 entries already in the list, a marker of 3 becomes position
    // 15; a negative marker leaves the position at -1.
    int functions = output_lines.count;
    for (int f = 0; f < vs_functions_compiled && f < VP_FUNCTIONS; f++)
        if (function_markers[f] >= 0) function_positions[f] = functions + function_markers[f];
    copy_list(this, vertex_function_lines);
    // Read before the line is added, so it is the index of the "void main(void)" entry itself.
    main_position = output_lines.count;
    AddInst2(&output_lines, "void main(void)");
    AddInst2(&output_lines, "{");
    copy_list(this, vertex_temps[pass]);
    if (skinned_format) {
        // Each component of IWeights carries one bone: twice its index plus its weight.
        char line[VP_LINE_MAX + 1];
        for (const char* c : {"x", "y", "z", "w"}) {
            // A component of 6.25 gives int(3.125) = 3 as the bone index, then 6.25 - 6.0 = 0.25
            // as the weight. Doubling the index leaves room for a full weight: 7.0 gives bone 3
            // and weight 1.0. The index must be computed first, as the weight line uses it.
            snprintf(line, sizeof(line), "WIndices.%s  = int(IWeights.%s/2.0);", c, c);
            AddInst2(&output_lines, line);
            snprintf(line, sizeof(line), "Weights.%s = IWeights.%s - (float(WIndices.%s)*2.0);", c, c, c);
            AddInst2(&output_lines, line);
        }
        AddInst2(&output_lines, "");
    }
    AddInst2(&output_lines, "");
    copy_statements(this, vertex_preamble[pass]);
    // Section markers count from the first line of pass_vertex_lines, so the base is taken after
    // the temporaries, the skinning code and the preamble are in place. Anything inserted between
    // here and the copy would make the sections point too early.
    int body = output_lines.count;
    for (int k = 0; k < 11; k++)
        if (section_markers[pass][k] >= 0) section_positions[k] = body + section_markers[pass][k];
    copy_statements(this, pass_vertex_lines[pass]);
    AddInst2(&output_lines, "}");
}

// Builds the pixel program of one pass in the same output_lines, replacing whatever get_vp left
// there. The recorded vertex positions are not touched, so they still describe the last vertex
// program and not this list.
void CVertexProgram::get_ps(int pass) {
    if (target_family == 0) return;
    output_lines.Free();
    if (!pass_in_range(this, pass)) return;
    if (!high_level_flag) {
        AddInst2(&output_lines, "!!ARBfp1.0");
        copy_list(this, pixel_global_lines);
        // In both languages the functions follow the globals and precede the body, since GLSL
        // requires a function to be declared before it is called.
        copy_list(this, pixel_function_lines);
        AddInst2(&output_lines, "");
        copy_statements(this, pass_pixel_lines[pass]);
        AddInst2(&output_lines, "END");
        return;
    }
    copy_list(this, pixel_global_lines);
    copy_list(this, pixel_function_lines);
    AddInst2(&output_lines, "");
    if (fsr_mode == 1 || fsr_mode == 2) {
        // The header and shared texts come first because the pass text after them builds on their
        // definitions. Mode 1 takes the EASU text, mode 2 the RCAS one.
        split_text(this, shader_functions_FSR_header);
        split_text(this, shader_functions_FSR_shared);
        split_text(this, fsr_mode == 1 ? shader_functions_FSR_EASU : shader_functions_FSR_RCAS);
    }
    if (sharpen_slot_enabled[0] || sharpen_slot_enabled[1]) {
        // The texture test reads the very first state record whatever pass is asked for. A slot
        // gets its sharpening function when it is enabled and that record has a texture in it.
        const vpRenderState& first = pass_states[0][0];
        split_text(this, shader_functions_FSR_header_01);
        split_text(this, shader_functions_FSR_shared);
        if (sharpen_slot_enabled[0] && first.textures[0]) {
            split_text(this, shader_functions_FSR_RCAS_0);
            if (tiled_technique) {
                char text[1024];
                // This embedded text is used as a printf format with fsr_sharpness_text filled in,
                // so a literal percent sign in it must be doubled. A result over 1,023 characters
                // is cut.
                snprintf(text, sizeof(text), shader_functions_FSR_RCAS_0_warp_samplebump, fsr_sharpness_text);
                split_text(this, text);
            }
        }
        if (sharpen_slot_enabled[1] && first.textures[1]) split_text(this, shader_functions_FSR_RCAS_1);
    }
    AddInst2(&output_lines, "");
    AddInst2(&output_lines, "void main(void)");
    AddInst2(&output_lines, "{");
    copy_statements(this, pass_pixel_lines[pass]);
    AddInst2(&output_lines, "}");
}

// Returns a text the caller must free, never null. For HLSL with family 0 the pass number is
// ignored and the whole effect is written; otherwise get_vp fills the list for the given pass.
char* CVertexProgram::get_string_vsh(int pass) {
    if (hlsl_flag && target_family == 0) {
        // The effect file of the HLSL and Metal targets: every pass, then the technique.
        output_lines.Free();
        copy_list(this, declaration_lines);
        AddInst2(&output_lines, "");
        copy_list(this, pixel_declaration_lines);
        AddInst2(&output_lines, "");
        copy_list(this, input_struct_lines);
        AddInst2(&output_lines, "");
        // The loops below index the pass tables directly, without pass_in_range, so the count is
        // clamped here.
        int passes = pass_count < VP_PASS_SLOTS ? pass_count : VP_PASS_SLOTS;
        for (int n = 0; n < passes; n++) {
            // Metal as well: an entry function calls its user functions.
            copy_list(this, pass_vertex_function_lines[n]);
            AddInst2(&output_lines, "");
            copy_list(this, pass_vertex_entry_lines[n]);
            AddInst2(&output_lines, "");
            copy_list(this, pass_pixel_function_lines[n]);
            AddInst2(&output_lines, "");
            copy_list(this, pass_pixel_entry_lines[n]);
            AddInst2(&output_lines, "");
        }
        AddInst2(&output_lines, "");
        // Metal has no technique blocks, so its text ends with the entry functions. The HLSL
        // effect binds the functions written above by name: pass 2 compiles RenderPassVS2 and
        // RenderPassPS2, so the entry lines must define exactly those names.
        if (!metal_target) {
            char line[VP_LINE_MAX + 1];
            AddInst2(&output_lines, d3d10_syntax ? "technique10 T0" : "TECHNIQUE T0");
            AddInst2(&output_lines, "{");
            for (int n = 0; n < passes; n++) {
                AddInst2(&output_lines, "");
                snprintf(line, sizeof(line), d3d10_syntax ? "pass P%d" : "PASS P%d", n);
                AddInst2(&output_lines, line);
                AddInst2(&output_lines, "{");
                AddInst2(&output_lines, "");
                // A pass without pixel entry lines gets no pixel shader statement; naming
                // RenderPassPS for it would refer to a function that was not written.
                bool pixel = pass_pixel_entry_lines[n].count > 0;
                if (d3d10_syntax) {
                    snprintf(line, sizeof(line), "SetVertexShader(CompileShader(vs_4_0, RenderPassVS%d()));", n);
                    AddInst2(&output_lines, line);
                    AddInst2(&output_lines, "");
                    if (pixel) {
                        snprintf(line, sizeof(line), "SetPixelShader(CompileShader(ps_4_0, RenderPassPS%d()));", n);
                        AddInst2(&output_lines, line);
                        AddInst2(&output_lines, "");
                    }
                    // Sets the geometry stage to none for this pass, so that a shader bound by
                    // earlier drawing does not stay active.
                    AddInst2(&output_lines, "SetGeometryShader(NULL);");
                    AddInst2(&output_lines, "");
                } else {
                    snprintf(line, sizeof(line), "VertexShader = compile vs_3_0 RenderPassVS%d();", n);
                    AddInst2(&output_lines, line);
                    AddInst2(&output_lines, "");
                    if (pixel) {
                        snprintf(line, sizeof(line), "PixelShader  = compile ps_3_0 RenderPassPS%d();", n);
                        AddInst2(&output_lines, line);
                        AddInst2(&output_lines, "");
                    }
                }
                copy_list(this, pass_state_lines[n]);
                AddInst2(&output_lines, "");
                AddInst2(&output_lines, "}");
            }
            AddInst2(&output_lines, "}");
            AddInst2(&output_lines, "");
        }
    } else {
        get_vp(pass);
    }
    char* text = join(output_lines);
    // join returns null just when malloc fails; an empty list still yields a one-byte string.
    if (!text) {
        fprintf(stderr, "kestomar: out of memory for a program text\n");
        abort();
    }
    return text;
}

// Unlike the vertex counterpart this can return null: no pixel program, a pass out of range, or a
// list too short to be a program. Callers must test the result before using or freeing it.
char* CVertexProgram::get_string_psh(int pass) {
    if (!has_pixel_program) return nullptr;
    if (target_family != 0 && !pass_in_range(this, pass)) return nullptr;
    get_ps(pass);
    // A bare GLSL pass already adds "void main(void)", "{" and "}", so a list with fewer than
    // three entries holds no complete program.
    if (output_lines.count < 3) return nullptr;
    char* text = join(output_lines);
    if (!text) {
        fprintf(stderr, "kestomar: out of memory for a program text\n");
        abort();
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Whole HLSL programs of one pass (Direct3D 10 style), each compilable alone.

static void output_structure(CVertexProgram* vp, int n) {
    // The bits match pass_output_mask, and the table order fixes the member order. A mask of 0x50
    // gives p0, v0 and t0. The vertex and pixel texts both call this function, so the two stages
    // agree on the layout.
    static const struct {
        uint32_t bit;
        const char* member;
    } MEMBERS[] = {{0x10, "float4 v0 : COLOR0;"},        {0x20, "float4 v1 : COLOR1;"},
                   {0x40, "float4 t0 : TEXCOORD0;"},     {0x80, "float4 t1 : TEXCOORD1;"},
                   {0x100, "float4 t2 : TEXCOORD2;"},    {0x200, "float4 t3 : TEXCOORD3;"},
                   {0x400, "float4 t4 : TEXCOORD4;"},    {0x100000, "float4 t5 : TEXCOORD5;"},
                   {0x200000, "float4 t6 : TEXCOORD6;"}, {0x400000, "float4 t7 : TEXCOORD7;"}};
    char line[64];
    snprintf(line, sizeof(line), "struct VS_OUTPUT%d", n);
    vp->AddInst2(&vp->output_lines, line);
    vp->AddInst2(&vp->output_lines, "{");
    vp->AddInst2(&vp->output_lines, vp->d3d10_syntax ? "float4 p0 : SV_POSITION;" : "float4 p0 : POSITION;");
    // A number outside the slots counts as an empty mask, which leaves the position as the one
    // member.
    uint32_t mask = n >= 0 && n < VP_PASS_SLOTS ? vp->pass_output_mask[n] : 0;
    for (const auto& m : MEMBERS)
        if (mask & m.bit) vp->AddInst2(&vp->output_lines, m.member);
    vp->AddInst2(&vp->output_lines, "};");
    vp->AddInst2(&vp->output_lines, "");
}

// Passes ownership of the block to the caller and does not return if memory runs out, so the
// callers need no null test.
static char* joined_or_die(const CList<Code>& list) {
    char* text = join(list);
    if (!text) {
        fprintf(stderr, "kestomar: out of memory for a program text\n");
        abort();
    }
    return text;
}

// Writes constants, textures, structures, functions and entry for one pass, so that names are
// declared ahead of their use. The number is checked against the slots but not against pass_count;
// outside the slots the result is an empty string, still to be freed.
char* CVertexProgram::get_string_mega_vs(int n) {
    output_lines.Free();
    if (n < 0 || n >= VP_PASS_SLOTS) return joined_or_die(output_lines);
    CList<Code>* out = &output_lines;
    char line[VP_LINE_MAX + 1];
    const int last = high_level_flag ? VP_CONSTANT_SLOTS : 96;
    // Registers taken by kinds 0 to 3: none, four for a matrix, one for a vector. The kind sits in
    // the low 16 bits of constant_kinds and the array size in the high 16: 0x00200001 is kind 1
    // with 32 elements, declared as float4x4 name[32].
    static const int REGISTERS[4] = {0, 4, 1, 1};
    auto registers = [&](int i) {
        int kind = constant_kinds[i] & 0xFFFF;
        return kind >= 0 && kind < 4 ? REGISTERS[kind] : 0;
    };
    AddInst2(out, "cbuffer vs_constants : register(b0)");
    AddInst2(out, "{");
    for (int i = 0; i < last; i++) {
        // A constant with a value text becomes a static const further down, so the buffer holds
        // the ones without. HLSL packs members in declaration order, so slot order decides the
        // offsets: changing it or this filter moves the constants that follow.
        if (!constant_names[i] || constant_values[i]) continue;
        int r = registers(i), count = constant_kinds[i] >> 16;
        if (r != 1 && r != 4) continue;
        const char* type = r == 4 ? "float4x4" : "float4";
        if (count) snprintf(line, sizeof(line), "%s %s[%d];", type, constant_names[i], count);
        else snprintf(line, sizeof(line), "%s %s;", type, constant_names[i]);
        AddInst2(out, line);
    }
    AddInst2(out, "};");
    AddInst2(out, "");
    static const char* const TRIGO[5] = {"trigo_mod", "trigo_cst", "trigo_cst2", "trigo_cst3", "trigo_cst4"};
    bool any = false;
    for (int i = 0; i < last; i++) {
        if (!constant_names[i] || !constant_values[i]) continue;
        bool skip = false;
        // The five trigonometry constants are written only if predefined_usage flags them for this
        // pass. Other constants with a value are written regardless.
        for (int k = 0; k < 5; k++)
            if (!strcmp(constant_names[i], TRIGO[k]) && !predefined_usage[n][k]) skip = true;
        if (skip) continue;
        snprintf(line, sizeof(line), "static const float4 %s = { %s };", constant_names[i], constant_values[i]);
        AddInst2(out, line);
        any = true;
    }
    if (any) AddInst2(out, "");
    bool textures = false;
    for (int i = 0; i < VP_TEXTURES; i++)
        if (vertex_texture_names[i]) {
            // The register number is the slot index, so an unused slot leaves a gap instead of
            // moving later textures down.
            snprintf(line, sizeof(line), "Texture2D %s : register(t%d);", vertex_texture_names[i], i);
            AddInst2(out, line);
            textures = true;
        }
    AddInst2(out, "");
    if (textures) {
        AddInst2(out, "SamplerState smpvs : register(s0);");
        AddInst2(out, "");
    }
    AddInst2(out, "");
    if (skinned_format) {
        // static makes these writable globals of the shader. Without it HLSL would treat them as
        // constant buffer members, which shader code cannot assign.
        AddInst2(out, "static int4 WInd;");
        AddInst2(out, "static float4 Weights;");
        AddInst2(out, "");
    }
    AddInst2(out, "struct VS_INPUT");
    AddInst2(out, "{");
    unsigned f = prologue_flags;
    // The morph layout is a fixed list of six members that ignores the other bits. Here v1, v4 and
    // v8 are the second position, normal and texture coordinates, while in the ordinary layout v1
    // is the blend weight and v8 the second coordinate set.
    if (f & 0x20000) {
        for (const char* l : {"float4 v0 : POSITION0;", "float3 v3 : NORMAL0;", "float2 v7 : TEXCOORD0;", "float4 v1 : POSITION1;",
                              "float3 v4 : NORMAL1;", "float2 v8 : TEXCOORD1;"})
            AddInst2(out, l);
    } else {
        // Member names keep their number when others are left out: flags 0x44 give v0 and v7, so
        // the function lines can use fixed names.
        if (f & 0x4) AddInst2(out, "float4 v0 : POSITION;");
        if (f & 0x8000) {
            AddInst2(out, "float4 v1 : BLENDWEIGHT;");
            if (!d3d10_syntax) AddInst2(out, "DWORD v2 : BLENDINDICES;");
        }
        if (f & 0x8) AddInst2(out, "float3 v3 : NORMAL;");
        if (f & 0x10) AddInst2(out, "float4 v5 : COLOR0;");
        if (f & 0x20) AddInst2(out, "float4 v6 : COLOR1;");
        if (f & 0x40) AddInst2(out, "float2 v7 : TEXCOORD0;");
        if (f & 0x80) AddInst2(out, "float2 v8 : TEXCOORD1;");
        if (f & 0x100) AddInst2(out, "float2 v9 : TEXCOORD2;");
        if (f & 0x200) AddInst2(out, "float2 v10 : TEXCOORD3;");
    }
    AddInst2(out, "};");
    AddInst2(out, "");
    output_structure(this, n);
    // Functions and entry are copied without adding ";" and must arrive complete. They come after
    // the input and output structures, which have to be declared before a function can name them.
    copy_list(this, pass_vertex_function_lines[n]);
    AddInst2(out, "");
    copy_list(this, pass_vertex_entry_lines[n]);
    AddInst2(out, "");
    return joined_or_die(output_lines);
}

// The pixel side of get_string_mega_vs, with the same range rule and ownership. It also uses
// register b0 and t0 onwards without a clash, since Direct3D 10 gives each shader stage its own
// registers.
char* CVertexProgram::get_string_mega_ps(int n) {
    output_lines.Free();
    if (n < 0 || n >= VP_PASS_SLOTS) return joined_or_die(output_lines);
    CList<Code>* out = &output_lines;
    char line[VP_LINE_MAX + 1];
    // Vectors are declared before matrices, so matrix offsets depend on the vector count: with 3
    // vectors of 16 bytes the first matrix starts at byte 48. Code filling the buffer has to
    // follow this order.
    if (ps_vector_count || ps_matrix_count) {
        AddInst2(out, "cbuffer ps_constants : register(b0)");
        AddInst2(out, "{");
        for (int i = 0; i < ps_vector_count; i++) {
            snprintf(line, sizeof(line), "float4 %s;", ps_vector_names[i]);
            AddInst2(out, line);
        }
        for (int i = 0; i < ps_matrix_count; i++) {
            snprintf(line, sizeof(line), "float4x4 %s;", ps_matrix_names[i]);
            AddInst2(out, line);
        }
        AddInst2(out, "};");
        AddInst2(out, "");
    }
    bool textures = false;
    for (int i = 0; i < VP_TEXTURES; i++)
        if (texture_names[i]) {
            snprintf(line, sizeof(line), "Texture2D %s : register(t%d);", texture_names[i], i);
            AddInst2(out, line);
            textures = true;
        }
    AddInst2(out, "");
    AddInst2(out, "struct PS_OUTPUT");
    AddInst2(out, "{");
    AddInst2(out, "float4 Out : SV_Target;");
    if (depth_technique) AddInst2(out, "float Depth : SV_Depth;");
    AddInst2(out, "};");
    AddInst2(out, "");
    output_structure(this, n);
    if (textures) {
        AddInst2(out, "SamplerState smp : register(s0);");
        AddInst2(out, "");
    }
    bool any = false;
    for (int i = 0; i < VP_CONSTANT_SLOTS; i++) {
        if (!pixel_constant_names[i] || !pixel_constant_values[i]) continue;
        // Entry 5 of predefined_usage belongs to this constant, following the five that the vertex
        // text tests.
        if (!strcmp(pixel_constant_names[i], "zerocinq") && !predefined_usage[n][5]) continue;
        snprintf(line, sizeof(line), pixel_constant_kinds[i] == 1 ? "static const float4  %s = { %s };" : "static const float4x4  %s = { %s };",
                 pixel_constant_names[i], pixel_constant_values[i]);
        AddInst2(out, line);
        any = true;
    }
    if (any) AddInst2(out, "");
    any = false;
    if (pixel_inputs_as_globals) {
        static const struct {
            uint32_t bit;
            const char* global;
        } GLOBALS[] = {{0x400000, "static float4 it7;"}, {0x200000, "static float4 it6;"}, {0x100000, "static float4 it5;"},
                       {0x400, "static float4 it4;"},    {0x200, "static float4 it3;"},    {0x100, "static float4 it2;"},
                       {0x80, "static float4 it1;"},     {0x40, "static float4 it0;"},     {0x20, "static float4 iv1;"},
                       {0x10, "static float4 iv0;"}};
        // Just the inputs this pass outputs are declared: a mask of 0x50 gives it0 and iv0. The
        // bits are those of output_structure, so the two tables must be changed together.
        for (const auto& g : GLOBALS)
            if (pass_output_mask[n] & g.bit) {
                AddInst2(out, g.global);
                any = true;
            }
    }
    // Declared on its own because the position has no bit in the mask; the depth output in
    // PS_OUTPUT hangs on the same flag.
    if (depth_technique) {
        AddInst2(out, "static float4 ip0;");
        any = true;
    }
    if (any) AddInst2(out, "");
    copy_list(this, pass_pixel_function_lines[n]);
    AddInst2(out, "");
    copy_list(this, pass_pixel_entry_lines[n]);
    AddInst2(out, "");
    return joined_or_die(output_lines);
}
