// Vertex and pixel prologues of the dialects other than GLSL: ARB attributes and outputs, the
// assembly effect's constants, declarations and pass framing, the HLSL and Metal global
// declarations and structures with their input bindings.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "shader/vertexprogram.h"

namespace {

// Writes the opening text of a pass into the program's line lists and, where the dialect needs it,
// fills the alias tables that bind names such as iPos to registers or structure members.
// header_open_vsh chooses between the assembly effect, ARB and hlsl_metal_prologue;
// header_open_psh resets the register state and writes the pixel side. The bits of flags select
// vertex components and those of outputs select interpolated values, so both functions have to
// read them alike. Structures shared by the passes are written for pass 0, while the VS_OUTPUT
// structures carry the pass number.
const int LENGTH_OF_KIND[4] = {0, 4, 1, 1};

// The low 16 bits of the word are the kind and the high bits an array count. 0x00030001 is kind 1
// with a count of 3 and yields 4, the registers of one element. Kinds outside the table yield 0,
// which the HLSL and Metal declarations take as "write nothing".
int registers_of(int kind_word) {
    int kind = kind_word & 0xFFFF;
    return kind >= 0 && kind < 4 ? LENGTH_OF_KIND[kind] : 0;
}

// The position in this list is the second index into predefined_usage, so the order has to match
// the code that fills it.
const char* const TRIGO[5] = {"trigo_mod", "trigo_cst", "trigo_cst2", "trigo_cst3", "trigo_cst4"};

// The output-mask bits of the pixel inputs with their members and declarations.
struct MaskLine {
    // mask_lines tests this bit and writes one of the three texts, according to the dialect.
    uint32_t bit;
    const char* metal;
    const char* hlsl;
    const char* dcl;
};
// The bits for t0 to t4 are consecutive, but t5 to t7 start at 0x100000, so a shift by the index
// would not reach them. The order here is also the member order of the written structures.
const MaskLine MASK_LINES[10] = {
    {0x10, "float4 v0;", "float4 v0 : COLOR0;", "dcl v0"},
    {0x20, "float4 v1;", "float4 v1 : COLOR1;", "dcl v1"},
    {0x40, "float4 t0;", "float4 t0 : TEXCOORD0;", "dcl t0"},
    {0x80, "float4 t1;", "float4 t1 : TEXCOORD1;", "dcl t1"},
    {0x100, "float4 t2;", "float4 t2 : TEXCOORD2;", "dcl t2"},
    {0x200, "float4 t3;", "float4 t3 : TEXCOORD3;", "dcl t3"},
    {0x400, "float4 t4;", "float4 t4 : TEXCOORD4;", "dcl t4"},
    {0x100000, "float4 t5;", "float4 t5 : TEXCOORD5;", "dcl t5"},
    {0x200000, "float4 t6;", "float4 t6 : TEXCOORD6;", "dcl t6"},
    {0x400000, "float4 t7;", "float4 t7 : TEXCOORD7;", "dcl t7"},
};

}  // namespace

// A line formatted for a list; a line that would not fit its 255 characters fails the effect
// (nothing is written past a line).
static void put_line(CVertexProgram* vp, CList<Code>* list, const char* format, ...) __attribute__((format(printf, 3, 4)));
static void put_line(CVertexProgram* vp, CList<Code>* list, const char* format, ...) {
    // The buffer is much larger than a permitted line, so the start of an over-long line is
    // available for the error report.
    char line[4096];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(line, sizeof(line), format, ap);
    va_end(ap);
    // vsnprintf returns the length the full text needs, so text that was cut at the buffer's end
    // is caught here too.
    if (n < 0 || n > VP_LINE_MAX) {
        line[VP_LINE_MAX] = 0;
        vp->fail_at(line);
        return;
    }
    vp->AddInst2(list, line);
}

void CVertexProgram::header_open_pass(int pass) {
    put_line(this, &output_lines, "PASS P%d", pass);
    AddInst2(&output_lines, "{");
}

void CVertexProgram::header_close() {
    AddInst2(&output_lines, "};");
    AddInst2(&output_lines, "");
}

// The "}" answers the "{" that header_open_pass wrote for the pass.
void CVertexProgram::header_end() {
    AddInst2(&output_lines, "");
    AddInst2(&output_lines, "}");
}

void CVertexProgram::header_close_psh() { AddInst2(&output_lines, "};"); }

// The table keeps the pointers and does not copy the strings, so both have to outlive it; the
// calls here pass string literals. A full table fails the effect and leaves the count unchanged.
bool CVertexProgram::add_alias(AliasPair* table, int32_t* count, const char* name, const char* target) {
    if (*count >= VP_ALIASES) {
        fail_at("the binding table is full (32 pairs)");
        return false;
    }
    table[*count].name = name;
    table[*count].target = target;
    (*count)++;
    return true;
}

// Opens the vertex side of a pass. Bit 0x2 without hlsl_flag selects the assembly effect, Metal
// and HLSL go to hlsl_metal_prologue, and the ARB text is what remains. Bit 0x20000 selects the
// morph layout with two positions and normals, and 0x8000 adds blend weights and indices.
void CVertexProgram::header_open_vsh(int pass, unsigned flags, unsigned outputs) {
    register_high_water = 0;
    // The flags are stored before any branch, so they are kept even for targets that get no
    // prologue text.
    prologue_flags = flags;
    const bool morph = flags & 0x20000;
    if ((flags & 0x2) && !hlsl_flag) {
        // The assembly effect.
        CList<Code>* out = &output_lines;
        AddInst2(out, "");
        // high_level_flag widens the range from 96 to 256 registers, and the loop also stops at
        // VP_CONSTANT_SLOTS.
        int last = high_level_flag ? 256 : 96;
        for (int i = 0; i < last && i < VP_CONSTANT_SLOTS; i++) {
            if (!constant_names[i]) continue;
            int n = registers_of(constant_kinds[i]);
            // A constant with a value is written as numbers, the others by name. A matrix named M
            // in slot 4 gives "VertexShaderConstant4[4] = <M>;", where the first 4 is its register
            // count.
            if (constant_values[i]) put_line(this, out, "VertexShaderConstant%d[%d] = { %s };", n, i, constant_values[i]);
            else put_line(this, out, "VertexShaderConstant%d[%d] = <%s>;", n, i, constant_names[i]);
        }
        AddInst2(out, "");
        AddInst2(out, "VertexShader =");
        AddInst2(out, "decl");
        AddInst2(out, "{");
        // Bit 0x10000 moves the input declarations out of this block: it then stays empty, and
        // dcl_ instructions follow the version line instead.
        if (!(flags & 0x10000)) {
            if (morph) {
                for (const char* l : {"stream 0;", "float v0[3];", "float v3[3];", "float v7[2];", "stream 1;",
                                      "float v1[3];", "float v4[3];", "float v8[2];"})
                    AddInst2(out, l);
            } else {
                // Register numbers are fixed per component here, so an absent component leaves a
                // gap and does not shift the others.
                if (flags & 0x4) AddInst2(out, "float v0[3];");
                if (flags & 0x8000) {
                    AddInst2(out, "float v1[4];");
                    AddInst2(out, "ubyte v2[4];");
                }
                if (flags & 0x8) AddInst2(out, "float v3[3];");
                if (flags & 0x10) AddInst2(out, "d3dcolor v5[1];");
                if (flags & 0x20) AddInst2(out, "d3dcolor v6[1];");
                if (flags & 0x40) AddInst2(out, "float v7[2];");
                if (flags & 0x80) AddInst2(out, "float v8[2];");
                if (flags & 0x100) AddInst2(out, "float v9[2];");
            }
        }
        AddInst2(out, "}");
        AddInst2(out, "asm");
        AddInst2(out, "{");
        AddInst2(out, high_level_flag ? "vs.2.x" : "vs.1.1");
        // Without 0x10000 the inputs were declared in the decl block, so nothing more is needed.
        if (!(flags & 0x10000)) return;
        // These dcl_ lines use the same fixed register numbers as the decl block, and the alias
        // table is left as it was.
        if (!high_level_flag) {
            if (morph) {
                for (const char* l : {"dcl_position0 v0", "dcl_position1 v1", "dcl_normal0 v3", "dcl_normal1 v4", "dcl_texcoord v7"})
                    AddInst2(out, l);
                return;
            }
            if (flags & 0x4) AddInst2(out, "dcl_position v0");
            if (flags & 0x8000) {
                AddInst2(out, "dcl_blendweight v1");
                AddInst2(out, "dcl_blendindices v2");
            }
            if (flags & 0x8) AddInst2(out, "dcl_normal v3");
            if (flags & 0x10) AddInst2(out, "dcl_color0 v5");
            if (flags & 0x20) AddInst2(out, "dcl_color1 v6");
            if (flags & 0x40) AddInst2(out, "dcl_texcoord0 v7");
            if (flags & 0x80) AddInst2(out, "dcl_texcoord1 v8");
            if (flags & 0x100) AddInst2(out, "dcl_texcoord2 v9");
            return;
        }
        // The packed layout: the input bindings are those given here.
        input_alias_count = 0;
        auto pair = [&](const char* n, const char* t) { add_alias(input_aliases, &input_alias_count, n, t); };
        if (morph) {
            for (const char* l : {"dcl_position0 v0", "dcl_position1 v1", "dcl_normal0 v2", "dcl_normal1 v3", "dcl_texcoord v4"})
                AddInst2(out, l);
            pair("iPos", "v0");
            pair("iPos2", "v1");
            pair("iNorm", "v2");
            pair("iNorm2", "v3");
            pair("iTexture0", "v4");
            return;
        }
        // The name is bound whether or not the position bit is set; the bit decides on the dcl_
        // line alone.
        pair("iPos", "v0");
        if (flags & 0x4) AddInst2(out, "dcl_position v0");
        bool blend = flags & 0x8000;
        if (blend) {
            AddInst2(out, "dcl_blendweight v1");
            AddInst2(out, "dcl_blendindices v2");
            pair("iWeights", "v1");
            pair("iWIndices", "v2");
        }
        // Weights and indices take v1 and v2 when present, which moves this register from v1 to
        // v3. Both iNorm and iDiffuse are bound to it.
        const char* nd = blend ? "v3" : "v1";
        if (flags & 0x8) put_line(this, out, "dcl_normal %s", nd);
        if (flags & 0x10) put_line(this, out, "dcl_color0 %s", nd);
        pair("iNorm", nd);
        pair("iDiffuse", nd);
        static const char* const TEX_BLEND[3] = {"v4", "v5", "v6"}, *const TEX_PLAIN[3] = {"v2", "v3", "v4"};
        const char* const* tex = blend ? TEX_BLEND : TEX_PLAIN;
        // Shifting 0x40 by k gives the bits 0x40, 0x80 and 0x100. With blending, bit 0x80 writes
        // "dcl_texcoord1 v5"; without it, "dcl_texcoord1 v3".
        for (int k = 0; k < 3; k++)
            if (flags & (0x40u << k)) put_line(this, out, "dcl_texcoord%d %s", k, tex[k]);
        pair("iTexture0", tex[0]);
        pair("iTexture1", tex[1]);
        pair("iTexture2", tex[2]);
        return;
    }
    // Metal does not depend on bit 0x2, whereas HLSL needs both the bit and hlsl_flag.
    if (metal_target || ((flags & 0x2) && hlsl_flag)) {
        hlsl_metal_prologue(pass, flags);
        return;
    }
    if (target_family == 1 && high_level_flag) return;  // GLSL: the assembly writes the declarations
    if (target_family != 1) return;                     // CPU emulation has no prologue
    // ARB programs.
    CList<Code>* list = &pass_vertex_lines[pass];
    // ATTRIB statements bind the input names within the program text itself, so this branch does
    // not use the alias table.
    if (morph) {
        for (const char* l : {"ATTRIB iPos = vertex.attrib[0]", "ATTRIB iPos2 = vertex.attrib[1]",
                              "ATTRIB iNorm = vertex.attrib[2]", "ATTRIB iNorm2 = vertex.attrib[3]",
                              "ATTRIB iTexture0 = vertex.attrib[8]"})
            AddInst2(list, l);
        // A blended format read by a morph program: the weights share register v1 with the second
        // position, as in the assembly and CPU machines; the indices have their own.
        if (flags & 0x8000) {
            AddInst2(list, "ATTRIB iWeights = vertex.attrib[1]");
            AddInst2(list, "ATTRIB iWIndices = vertex.attrib[6]");
        }
    } else {
        // Attribute numbers are fixed per component, with texture coordinates starting at 8. The
        // code that supplies the vertex arrays has to use the same numbers.
        if (flags & 0x4) AddInst2(list, "ATTRIB iPos = vertex.attrib[0]");
        if (flags & 0x8000) {
            AddInst2(list, "ATTRIB iWeights = vertex.attrib[1]");
            AddInst2(list, "ATTRIB iWIndices = vertex.attrib[6]");
        }
        if (flags & 0x8) AddInst2(list, "ATTRIB iNorm = vertex.attrib[2]");
        if (flags & 0x10) AddInst2(list, "ATTRIB iDiffuse = vertex.attrib[3]");
        if (flags & 0x20) AddInst2(list, "ATTRIB iSpecular = vertex.attrib[4]");
        if (flags & 0x40) AddInst2(list, "ATTRIB iTexture0 = vertex.attrib[8]");
        if (flags & 0x80) AddInst2(list, "ATTRIB iTexture1 = vertex.attrib[9]");
        if (flags & 0x100) AddInst2(list, "ATTRIB iTexture2 = vertex.attrib[10]");
    }
    AddInst2(list, "");
    if (outputs & 0x4) AddInst2(list, "OUTPUT oPos = result.position");
    // A lone diffuse output uses the short form "result.color". Once the specular output is
    // present too, the primary colour is named explicitly.
    if ((outputs & 0x10) && !(outputs & 0x20)) AddInst2(list, "OUTPUT oDiffuse = result.color");
    if ((outputs & 0x10) && (outputs & 0x20)) AddInst2(list, "OUTPUT oDiffuse = result.color.primary");
    if (outputs & 0x20) AddInst2(list, "OUTPUT oSpecular = result.color.secondary");
    // Bits 0x40 to 0x400 stand for the coordinates 0 to 4. An outputs value with 0x100 set gives
    // "OUTPUT oTexture2 = result.texcoord[2]".
    for (int k = 0; k < 5; k++)
        if (outputs & (0x40u << k)) put_line(this, list, "OUTPUT oTexture%d = result.texcoord[%d]", k, k);
    AddInst2(list, "");
    AddInst2(list, "ADDRESS A0");
    AddInst2(list, "");
}

// Writes the global declarations and input structure for HLSL or Metal, then rebuilds the input
// aliases for both in a common tail. The input structures are limited to pass 0; the constants are
// not, because the predefined ones depend on what each pass uses.
void CVertexProgram::hlsl_metal_prologue(int pass, unsigned flags) {
    const bool morph = flags & 0x20000, blend = flags & 0x8000;
    const int last = high_level_flag ? VP_CONSTANT_SLOTS : 96;
    auto allowed = [&](const char* name) {
        // The five names in TRIGO are declared only if this pass uses them, and other names pass.
        // A pass beyond the table is looked up as pass 0.
        for (int k = 0; k < 5; k++)
            if (!strcmp(name, TRIGO[k])) return predefined_usage[pass < VP_PASS_SLOTS ? pass : 0][k] != 0;
        return true;
    };
    auto declare = [&](const char* prefix, int i) {
        // A kind word of 0x00200002 has one register per element and a count of 32, so it is
        // declared as "float4 name[32];". A count of 0 declares a plain variable.
        int n = registers_of(constant_kinds[i]), count = constant_kinds[i] >> 16;
        const char* type = n == 4 ? "float4x4" : "float4";
        if (n != 1 && n != 4) return;
        if (count) put_line(this, &declaration_lines, "%s%s %s[%d];", prefix, type, constant_names[i], count);
        else put_line(this, &declaration_lines, "%s%s %s;", prefix, type, constant_names[i]);
    };
    if (!metal_target) {
        AddInst2(&output_lines, "");
        for (int i = 0; i < VP_TEXTURES; i++)
            if (texture_names[i]) put_line(this, &declaration_lines, d3d10_syntax ? "Texture2D %s;" : "Texture %s;", texture_names[i]);
        AddInst2(&output_lines, "");
        for (int i = 0; i < VP_TEXTURES; i++)
            if (vertex_texture_names[i])
                put_line(this, &declaration_lines, d3d10_syntax ? "Texture2D %s;" : "Texture %s;", vertex_texture_names[i]);
        AddInst2(&output_lines, "");
        for (int i = 0; i < last; i++) {
            if (!constant_names[i]) continue;
            // A constant with a value gets an initializer, subject to the usage test. One without
            // a value is set from outside and is declared regardless of usage.
            if (constant_values[i]) {
                if (allowed(constant_names[i]))
                    put_line(this, &declaration_lines, "float4 %s = { %s };", constant_names[i], constant_values[i]);
            } else {
                declare("", i);
            }
        }
        if (pass == 0) {
            AddInst2(&input_struct_lines, "struct VS_INPUT");
            AddInst2(&input_struct_lines, "{");
            if (morph) {
                for (const char* l : {"float4 v0 : POSITION0;", "float3 v3 : NORMAL0;", "float2 v7 : TEXCOORD0;",
                                      "float4 v1 : POSITION1;", "float3 v4 : NORMAL1;", "float2 v8 : TEXCOORD1;"})
                    AddInst2(&input_struct_lines, l);
            } else {
                if (flags & 0x4) AddInst2(&input_struct_lines, "float4 v0 : POSITION;");
                if (blend) {
                    AddInst2(&input_struct_lines, "float4 v1 : BLENDWEIGHT;");
                    // With d3d10_syntax the structure has no member for the indices; the aliases
                    // below bind the weights and indices to "Weights" and "WInd" instead.
                    if (!d3d10_syntax) AddInst2(&input_struct_lines, "DWORD v2 : BLENDINDICES;");
                }
                if (flags & 0x8) AddInst2(&input_struct_lines, "float3 v3 : NORMAL;");
                if (flags & 0x10) AddInst2(&input_struct_lines, "float4 v5 : COLOR0;");
                if (flags & 0x20) AddInst2(&input_struct_lines, "float4 v6 : COLOR1;");
                if (flags & 0x40) AddInst2(&input_struct_lines, "float2 v7 : TEXCOORD0;");
                if (flags & 0x80) AddInst2(&input_struct_lines, "float2 v8 : TEXCOORD1;");
                if (flags & 0x100) AddInst2(&input_struct_lines, "float2 v9 : TEXCOORD2;");
                if (flags & 0x200) AddInst2(&input_struct_lines, "float2 v10 : TEXCOORD3;");
            }
            AddInst2(&input_struct_lines, "};");
        }
    } else {
        AddInst2(&output_lines, "");
        // These lines go in before the other declarations because the simd and packed types used
        // below come from them.
        for (const char* l : {"#include <metal_stdlib>", "#include <simd/simd.h>", "using namespace metal;", ""})
            AddInst2(&declaration_lines, l);
        // The line is a comment in the generated shader. Flags 0x4, 0x8 and 0x40 together list
        // "XYZ NORMAL TEX0".
        std::string format = "// VERTEXBUFFER FORMAT : ";
        if (morph) {
            format += " MORPH";
        } else {
            const struct {
                unsigned bit;
                const char* word;
            } WORDS[] = {{0x4, "XYZ"},      {0x8000, "BLEND"}, {0x8, "NORMAL"}, {0x10, "DIFFUSE"}, {0x20, "SPECULAR"},
                         {0x40, "TEX0"},    {0x80, "TEX1"},    {0x100, "TEX2"}, {0x200, "TEX3"}};
            for (const auto& w : WORDS)
                if (flags & w.bit) format += std::string(" ") + w.word;
        }
        put_line(this, &declaration_lines, "%s", format.c_str());
        AddInst2(&declaration_lines, "");
        AddInst2(&declaration_lines, "struct constants_t");
        AddInst2(&declaration_lines, "{");
        // Constants without a value become members in slot order. That order fixes the memory
        // layout of constants_t, so whatever fills the buffer has to follow it, including the four
        // vectors of a matrix.
        for (int i = 0; i < last; i++)
            if (constant_names[i] && !constant_values[i]) {
                int n = registers_of(constant_kinds[i]), count = constant_kinds[i] >> 16;
                if (n != 1 && n != 4) continue;
                const char* type = n == 4 ? "simd::float4x4" : "simd::float4";
                if (count) put_line(this, &declaration_lines, "%s %s[%d];", type, constant_names[i], count);
                else put_line(this, &declaration_lines, "%s %s;", type, constant_names[i]);
            }
        AddInst2(&declaration_lines, "};");
        AddInst2(&declaration_lines, "");
        // The pixel structure is written only if it has members. Its vectors come before its
        // matrices, which again fixes the layout.
        if (ps_vector_count || ps_matrix_count) {
            AddInst2(&declaration_lines, "struct constants_ps");
            AddInst2(&declaration_lines, "{");
            for (int i = 0; i < ps_vector_count; i++) put_line(this, &declaration_lines, "simd::float4 %s;", ps_vector_names[i]);
            for (int i = 0; i < ps_matrix_count; i++) put_line(this, &declaration_lines, "simd::float4x4 %s;", ps_matrix_names[i]);
            AddInst2(&declaration_lines, "};");
            AddInst2(&declaration_lines, "");
        }
        AddInst2(&declaration_lines, "");
        // Constants with a value are not part of constants_t; they become global "constant"
        // variables with an initializer.
        for (int i = 0; i < last; i++)
            if (constant_names[i] && constant_values[i] && allowed(constant_names[i]))
                put_line(this, &declaration_lines, "constant float4 %s = { %s };", constant_names[i], constant_values[i]);
        if (pass == 0) {
            CList<Code>* s = &input_struct_lines;
            // Morph vertices are read through two structures, one for each set of position, normal
            // and coordinates. The bindings below reach them as indexed and indexed2.
            if (morph) {
                for (const char* l : {"typedef struct", "{", "packed_float3 v0;", "packed_float3 v3;", "packed_float2 v7;",
                                      "} VS_INPUT1;", "", "typedef struct", "{", "packed_float3 v1;", "packed_float3 v4;",
                                      "packed_float2 v8;", "} VS_INPUT2;"})
                    AddInst2(s, l);
            } else {
                AddInst2(s, "typedef struct");
                AddInst2(s, "{");
                // Packed types have no alignment padding, so the structure matches a tightly
                // filled vertex buffer. Position, normal and one coordinate pair take 12 + 12 + 8
                // = 32 bytes, whereas a plain float3 would occupy 16 bytes.
                if (flags & 0x4) AddInst2(s, "packed_float3 v0;");
                if (blend) AddInst2(s, "packed_float4 v1;");
                if (flags & 0x8) AddInst2(s, "packed_float3 v3;");
                if (flags & 0x10) AddInst2(s, "packed_float4 v5;");
                if (flags & 0x20) AddInst2(s, "packed_float4 v6;");
                if (flags & 0x40) AddInst2(s, "packed_float2 v7;");
                if (flags & 0x80) AddInst2(s, "packed_float2 v8;");
                if (flags & 0x100) AddInst2(s, "packed_float2 v9;");
                if (flags & 0x200) AddInst2(s, "packed_float2 v10;");
                AddInst2(s, "} VS_INPUT;");
            }
        }
    }
    // Input bindings: the table restarts.
    const bool m = metal_target != 0;
    input_alias_count = 0;
    // Each call gives the HLSL and the Metal spelling of one input side by side, and the target
    // picks one. This keeps the set of bound names the same for both.
    auto pair = [&](const char* n, const char* hlsl, const char* metal) {
        add_alias(input_aliases, &input_alias_count, n, m ? metal : hlsl);
    };
    if (morph) {
        // The Metal member has three components, so the binding widens it and supplies w = 1.0.
        // The HLSL member is already a float4.
        pair("iPos", "i.v0", "float4(float3(indexed.v0),1.0)");
        pair("iPos2", "i.v1", "float4(float3(indexed2.v1),1.0)");
        pair("iNorm", "i.v3", "float3(indexed.v3)");
        pair("iNorm2", "i.v4", "float3(indexed2.v4)");
        pair("iTexture0", "i.v7", "float2(indexed.v7)");
        return;
    }
    // Apart from the blend pair, names are bound whatever the flags say. A program that uses an
    // input whose bit is clear therefore refers to a member the structure does not have.
    pair("iPos", "i.v0", "float4(float3(indexed.v0),1.0)");
    if (blend) {
        pair("iWeights", d3d10_syntax ? "Weights" : "i.v1", d3d10_syntax ? "Weights" : "indexed.v1");
        pair("iWIndices", "WInd", "WInd");
    }
    pair("iNorm", "i.v3", "float3(indexed.v3)");
    pair("iDiffuse", "i.v5", "float4(indexed.v5)");
    pair("iSpecular", "i.v6", "float4(indexed.v6)");
    pair("iTexture0", "i.v7", "float2(indexed.v7)");
    pair("iTexture1", "i.v8", "float2(indexed.v8)");
    pair("iTexture2", "i.v9", "float2(indexed.v9)");
    pair("iTexture3", "i.v10", "float2(indexed.v10)");
}

// Opens the pixel side of a pass for Metal, HLSL or pixel assembly. Each of the three resets the
// registers first, so that a pass does not inherit allocations from the one before, and then
// reserves the output colour.
void CVertexProgram::header_open_psh(int pass, unsigned flags, unsigned outputs) {
    register_high_water = 0;
    // For other targets the high-water mark is reset and nothing is written.
    if (!metal_target && !(flags & 0x2)) return;
    auto reset_registers = [&] {
        clear_registers();
        variable_register_count = 0;
        memset(variable_registers, 0, sizeof(variable_registers));
        memset(temporary_registers, 0, sizeof(temporary_registers));
    };
    // Column 0 picks the Metal text, 1 the HLSL text and 2 the assembly declaration.
    auto mask_lines = [&](CList<Code>* list, int column) {
        for (const MaskLine& l : MASK_LINES)
            if (outputs & l.bit) AddInst2(list, column == 0 ? l.metal : column == 1 ? l.hlsl : l.dcl);
    };
    if (metal_target) {
        CList<Code>* d = &pixel_declaration_lines;
        reset_registers();
        // Metal reaches the colour through the alias "o.Out" and not through var, so the first
        // register is marked as used by hand.
        used_registers[0] = 1;
        statement_register_mark = 0;
        add_alias(output_aliases, &output_alias_count, "Out", "o.Out");
        if (depth_technique) add_alias(output_aliases, &output_alias_count, "Depth", "o.Depth");
        phase_marker = 1;
        if (pass == 0)
            for (int i = 0; i < VP_CONSTANT_SLOTS; i++) {
                if (!pixel_constant_names[i] || !pixel_constant_values[i]) continue;
                // In the pixel table kind 1 is a single vector, unlike the vertex table at the
                // top, where kind 1 takes four registers.
                if (pixel_constant_kinds[i] == 1) {
                    put_line(this, d, "constant float4  %s = { %s };", pixel_constant_names[i], pixel_constant_values[i]);
                } else {
                    // A matrix is written as four vectors with the suffixes A to D, taken from the
                    // parsed numbers. For a matrix named M, row 1 becomes "MB" with elements 4 to
                    // 7.
                    const float* v = pixel_constant_numbers[i];
                    for (int row = 0; row < 4; row++)
                        put_line(this, d, "constant float4  %s%c = { %3.4f,%3.4f,%3.4f,%3.4f };", pixel_constant_names[i],
                                 'A' + row, v[4 * row], v[4 * row + 1], v[4 * row + 2], v[4 * row + 3]);
                }
            }
        AddInst2(d, "");
        if (pass == 0) {
            AddInst2(d, "typedef struct");
            AddInst2(d, "{");
            AddInst2(d, "float4 Out[[color(0)]];");
            if (depth_technique) AddInst2(d, "float Depth[[depth(less)]];");
            AddInst2(d, "} PS_OUTPUT;");
            AddInst2(d, "");
        }
        AddInst2(d, "typedef struct");
        AddInst2(d, "{");
        AddInst2(d, "float4 p0 [[position]];");
        if (points) AddInst2(d, "float PSize[[point_size]];");
        mask_lines(d, 0);
        // The structure is numbered because the members chosen by outputs can differ from pass to
        // pass.
        put_line(this, d, "} VS_OUTPUT%d;", pass);
        AddInst2(d, "");
        AddInst2(d, "");
        return;
    }
    if (hlsl_flag) {
        CList<Code>* d = &pixel_declaration_lines;
        reset_registers();
        // The colour is allocated right after the reset, and the mark is taken after it. The mark
        // then counts "Out" among the registers that exist before any statement; the reverse order
        // would leave it out.
        var("Out", 1);
        statement_register_mark = variable_register_count;
        if (depth_technique) add_alias(output_aliases, &output_alias_count, "Depth", "o.Depth");
        phase_marker = 1;
        if (pass == 0)
            for (int i = 0; i < VP_CONSTANT_SLOTS; i++) {
                if (!pixel_constant_names[i] || !pixel_constant_values[i]) continue;
                put_line(this, d, pixel_constant_kinds[i] == 1 ? "float4  %s = { %s };" : "float4x4  %s = { %s };",
                         pixel_constant_names[i], pixel_constant_values[i]);
            }
        // The pixel vectors and matrices are global names of the one effect file: declared once,
        // by the first call (a second declaration would fail the effect).
        if (pass == 0) {
            AddInst2(d, "");
            for (int i = 0; i < ps_vector_count; i++) put_line(this, d, "float4 %s;", ps_vector_names[i]);
            for (int i = 0; i < ps_matrix_count; i++) put_line(this, d, "float4x4 %s;", ps_matrix_names[i]);
            AddInst2(d, "");
            AddInst2(d, "struct PS_OUTPUT");
            AddInst2(d, "{");
            AddInst2(d, d3d10_syntax ? "float4 Out : SV_Target;" : "float4 Out : COLOR0;");
            if (depth_technique) AddInst2(d, d3d10_syntax ? "float Depth : SV_Depth;" : "float Depth : DEPTH;");
            AddInst2(d, "};");
            AddInst2(d, "");
        }
        put_line(this, d, "struct VS_OUTPUT%d", pass);
        AddInst2(d, "{");
        AddInst2(d, d3d10_syntax ? "float4 p0 : SV_POSITION;" : "float4 p0 : POSITION;");
        mask_lines(d, 1);
        AddInst2(d, "};");
        AddInst2(d, "");
        // What follows are global samplers, which one effect file can declare only once.
        if (pass != 0) return;
        // This syntax shares two samplers among the textures. They differ in mip filtering, which
        // is linear for smp and point for smpvs.
        if (d3d10_syntax) {
            for (const char* l : {"SamplerState smp", "{", "Filter = MIN_MAG_MIP_LINEAR;", "AddressU = Wrap;", "AddressV = Wrap;",
                                  "};", "", "SamplerState smpvs", "{", "Filter = MIN_MAG_LINEAR_MIP_POINT;", "AddressU = Wrap;",
                                  "AddressV = Wrap;", "};", ""})
                AddInst2(d, l);
            return;
        }
        // Sampler j reads texture j, so the shader text has to number its samplers like
        // texture_names. A slot without a name gives an empty reference.
        for (int j = 0; j < texture_count; j++) {
            put_line(this, d, "sampler s%d = ", j);
            AddInst2(d, "sampler_state");
            AddInst2(d, "{");
            put_line(this, d, "Texture = <%s>;", texture_names[j] ? texture_names[j] : "");
            for (const char* l : {"MipFilter = LINEAR;", "MinFilter = LINEAR;", "MagFilter = LINEAR;", "};"}) AddInst2(d, l);
        }
        AddInst2(d, "");
        // Vertex textures get their own "svs" samplers with point mip filtering, numbered
        // separately from the pixel samplers.
        for (int j = 0; j < vertex_texture_count; j++) {
            put_line(this, d, "sampler svs%d = ", j);
            AddInst2(d, "sampler_state");
            AddInst2(d, "{");
            put_line(this, d, "Texture = <%s>;", vertex_texture_names[j] ? vertex_texture_names[j] : "");
            for (const char* l : {"MipFilter = POINT;", "MinFilter = LINEAR;", "MagFilter = LINEAR;", "};"}) AddInst2(d, l);
        }
        AddInst2(d, "");
        return;
    }
    // Pixel assembly.
    CList<Code>* out = &output_lines;
    AddInst2(out, "PixelShader =");
    AddInst2(out, "asm");
    AddInst2(out, "{");
    AddInst2(out, high_level_flag ? "ps.2.x" : "ps.1.4");
    AddInst2(out, "");
    reset_registers();
    var("Out", 1);
    statement_register_mark = variable_register_count;
    // ps.1.4 has eight constant registers, so slots from 8 on are not defined without
    // high_level_flag.
    int last = high_level_flag ? VP_CONSTANT_SLOTS : 8;
    if (high_level_flag) {
        // In this branch the depth name is bound regardless of depth_technique, unlike in the
        // Metal and HLSL branches.
        add_alias(output_aliases, &output_alias_count, "Depth", "oDepth");
        phase_marker = 1;
    } else {
        phase_marker = 0;
    }
    // The slot index is the register number: a value in slot 3 is written as "def  c3, ..." and
    // empty slots are skipped.
    for (int i = 0; i < last; i++)
        if (pixel_constant_names[i] && pixel_constant_values[i]) put_line(this, out, "def  c%d, %s", i, pixel_constant_values[i]);
    AddInst2(out, "");
    // The dcl lines below belong to ps.2.x; ps.1.4 has no such declarations for its inputs and
    // samplers.
    if (!high_level_flag) return;
    mask_lines(out, 2);
    AddInst2(out, "");
    // Samplers are declared for the texture slots set in RS, and the slot number is the sampler
    // number.
    for (int s = 0; s < VP_TEXTURES; s++)
        if (RS.textures[s]) put_line(this, out, "dcl_2d s%d", s);
    AddInst2(out, "");
}
