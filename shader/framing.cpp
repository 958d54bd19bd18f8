// The passes of the dialects other than GLSL: ARB programs, the assembly effect, the HLSL and
// Metal effects (per-pass entry functions and user functions) and CPU-emulated vertex programs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/str.h"
#include "shader/emulated.h"
#include "shader/vertexprogram.h"

namespace {

// Mask bit of each section kind, indexed by the VP_SECTION_ value, so the order here has to follow
// those constants. A pass with sections 0 and 2 gets 0x4 | 0x20 = 0x24.
const uint32_t SECTION_BITS[11] = {0x4,   0x10,  0x20,  0x40,     0x80,    0x100,
                                   0x200, 0x400, 0x100000, 0x200000, 0x400000};

void append(CList<Code>* to, const CList<Code>& from) {
    for (CElement<Code>* e = from.first; e; e = e->next) to->Add(e->data);
}

// True if a line names the register as a whole word. For r1, the text r10 is refused because a
// digit follows and dir1 because a letter precedes, while r1.x counts. After a refused match the
// search resumes one character on, so the r1 in r10,r1 is still found.
bool occurs(const CList<Code>& lines, const std::string& reg) {
    for (CElement<Code>* e = lines.first; e; e = e->next) {
        const char* s = e->data.str;
        for (const char* p = strstr(s, reg.c_str()); p; p = strstr(p + 1, reg.c_str())) {
            char before = p == s ? ' ' : p[-1], after = p[reg.size()];
            if (!isalnum((unsigned char)before) && before != '_' && !isdigit((unsigned char)after)) return true;
        }
    }
    return false;
}

}  // namespace

// Each pass takes one of four routes: interpreter, assembly effect, ARB program, or HLSL/Metal
// entry functions. The first three end in continue, so the code after them serves HLSL and Metal
// alone. Much of the compile state lives in members (used_registers, pixel_mode, RS and others)
// shared with the methods called, so a route has to set it up before each program it compiles.
void CVertexProgram::compile_other_passes(int t, unsigned flags) {
    unsigned selector = metal_target ? 0x1000000 : target_family == 0 ? 0x2 : target_family == 1 ? 0x1 : 0x4000;
    setIO(selector);
    const bool c_like = target_family == 0 && hlsl_flag;
    // Family 0 gives 2, family 1 gives 1 and family 2 gives 0; the option bit and the vertex
    // format are then or-ed in.
    unsigned header = (unsigned)(2 - target_family);
    if (flags & (0x10000 | 0x80000 | 0x800000 | 0x1000000)) header |= 0x10000;
    header |= (unsigned)vertex_format;
    // registers_line writes into this same buffer, so a text prepared here must be added to its
    // list before that lambda is called.
    char line[VP_LINE_MAX + 1];
    // The registers a list declares: the used ones, also when only the list names them.
    auto registers_line = [&](CList<Code>* to, const CList<Code>& body, const char* format, bool only_occurring) {
        // With only_occurring a flagged register must also appear in the body; without it the flag
        // alone is enough. A register merely named in the body gets no declaration here, unlike in
        // arb_temps.
        for (int r = 0; r < VP_REGISTERS; r++) {
            std::string reg = "r" + std::to_string(r);
            if (used_registers[r] && (!only_occurring || occurs(body, reg))) {
                snprintf(line, sizeof(line), format, r);
                AddInst2(to, line);
            }
        }
    };
    auto arb_temps = [&](CList<Code>* to, const CList<Code>& body) {
        std::string temps;
        // Flagged and merely named registers go on one line: r0 and r2 give TEMP r0,r2. With none
        // the string stays empty and no line is added, since TEMP without a name is not valid ARB.
        for (int r = 0; r < VP_REGISTERS; r++)
            if (used_registers[r] || occurs(body, "r" + std::to_string(r))) temps += (temps.empty() ? "TEMP r" : ",r") + std::to_string(r);
        if (!temps.empty()) AddInst2(to, temps.c_str());
    };
    for (int p = 0; p < pass_count; p++) {
        current_pass = p;
        // Returns a reference to the stored pointer, so that its address can be handed to the
        // parsers below, which may then set the section.
        auto section = [&](int kind) -> char*& { return sections[kind][t][p]; };
        if (section(VP_SECTION_SHADER)) parse_inner_func(section(VP_SECTION_SHADER), &section(VP_SECTION_PSFUNCTIONS));
        parse_inner_func_position(&section(VP_SECTION_POSITION));
        RS = pass_states[t][p];
        begin_program(!c_like);
        // Built after the two parse calls above: they receive addresses of section pointers, and a
        // section they fill has to count.
        uint32_t mask = 0;
        for (int k = 0; k < 11; k++)
            if (section(k)) mask |= SECTION_BITS[k];
        pass_output_mask[p] = mask;
        // -1 marks a section that is absent. The ARB and HLSL/Metal routes replace it with the
        // index in body where the section starts, counted before declarations are put in front.
        for (int k = 0; k < 11; k++) section_markers[p][k] = -1;

        if (target_family == 2) {
            // CPU emulation: one interpreter per pass, its constants loaded.
            delete emulated_programs[p];
            CEmulatedVertexProgram* e = new CEmulatedVertexProgram;
            // Init clears constant_set, so it has to come before the Set calls.
            e->Init();
            // The array keeps the interpreter until the next compile deletes it;
            // current_emulated_program only borrows it while the sections are compiled.
            emulated_programs[p] = current_emulated_program = e;
            for (int i = 0; i < constant_slot_count && i < VP_CONSTANT_SLOTS; i++) {
                if (!constant_names[i]) continue;
                // A slot with a value text is loaded from it. Otherwise the low half of
                // constant_kinds tells the kind and the high half the element count: 0x30002
                // zeroes registers i to i + 2, and a count of 0 still zeroes one.
                if (constant_values[i]) {
                    float v[4] = {0, 0, 0, 0};
                    // Numbers absent from the end of the text stay 0, so 1,0.5 loads (1, 0.5, 0,
                    // 0).
                    sscanf(constant_values[i], "%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3]);
                    e->Set(i, v[0], v[1], v[2], v[3]);
                } else if ((constant_kinds[i] & 0xFFFF) == 2) {
                    // A vector, or each element of a vector array, is a register of values.
                    for (int k = 0; k < std::max(1, constant_kinds[i] >> 16); k++) e->Set(i + k, 0, 0, 0, 0);
                }
            }
            variable_register_count = 0;
            // compile_script needs a list to write to, but the program itself goes into the
            // interpreter, so these lines are dropped.
            CList<Code> none;
            for (int k = 0; k < 11; k++)
                if (section(k)) compile_script(section(k), &none);
            unused_variables();
            continue;
        }

        if (target_family == 0 && !hlsl_flag) {
            // The assembly effect, written pass by pass into output_lines.
            AddInst2(&output_lines, "");
            header_open_pass(p);
            compile_render_state(t, p, &output_lines);
            header_open_vsh(p, header, mask);
            variable_register_count = 0;
            for (int k = 0; k < 11; k++)
                if (section(k)) compile_script(section(k), &output_lines);
            unused_variables();
            header_close();
            if (section(VP_SECTION_SHADER)) {
                has_pixel_program = 1;
                begin_program(true);
                pixel_mode = 1;
                header_open_psh(p, (unsigned)vertex_format | 0x2, mask);
                compile_script(section(VP_SECTION_SHADER), &output_lines);
                unused_variables();
                // Switched off again at once, or the next pass's vertex sections would be compiled
                // in pixel mode.
                pixel_mode = 0;
                AddInst2(&output_lines, "};");
            }
            header_end();
            continue;
        }

        if (target_family == 1) {
            // ARB programs: the prologue, the temporaries, the body.
            header_open_vsh(p, header, mask);
            variable_register_count = 0;
            // The body is compiled into its own list first: which temporaries to declare is known
            // only afterwards, yet TEMP has to stand before their use.
            CList<Code> body;
            for (int k = 0; k < 11; k++) {
                if (!section(k)) continue;
                section_markers[p][k] = body.count;
                compile_script(section(k), &body);
            }
            unused_variables();
            arb_temps(&pass_vertex_lines[p], body);
            append(&pass_vertex_lines[p], body);
            has_pixel_program = 1;
            CList<Code> pixel;
            if (section(VP_SECTION_SHADER)) {
                begin_program(true);
                pixel_mode = 1;
                compile_script(section(VP_SECTION_SHADER), &pixel);
                unused_variables();
                pixel_mode = 0;
                arb_temps(&pass_pixel_lines[p], pixel);
                append(&pass_pixel_lines[p], pixel);
            } else {
                // Without [SHADER] the pass takes the interpolated colour.
                AddInst2(&pass_pixel_lines[p], "MOV result.color,fragment.color");
            }
            continue;
        }

        // HLSL and Metal: entry functions and user functions of the pass.
        const bool metal = metal_target != 0;
        // The passes share one unit, so this opening is written with the first pass only.
        if (p == 0) header_open_vsh(0, header, mask);
        terminate_statements = 1;
        respell_lines = 1;
        variable_register_count = 0;
        memset(used_registers, 0, sizeof(used_registers));
        CList<Code> body;
        // The pass's vertex functions are known before the statements that call them.
        parse_script_vs_functions(section(VP_SECTION_FUNCTIONS));
        metal_structure_names = metal;
        for (int k = 0; k < 11; k++) {
            if (!section(k)) continue;
            section_markers[p][k] = body.count;
            compile_script(section(k), &body);
        }
        metal_structure_names = 0;
        unused_variables();
        declare_locals(&body, true);
        CList<Code>* entry = &pass_vertex_entry_lines[p];
        if (metal) {
            std::string head = "vertex VS_OUTPUT" + std::to_string(p) + " RenderPassVS" + std::to_string(p) + "(";
            head += morph_format ? "const device VS_INPUT1* vertices [[buffer(0)]], const device VS_INPUT2* vertices2 [[buffer(2)]]"
                                 : "const device VS_INPUT* vertices [[buffer(0)]]";
            head += ", constant constants_t& cst [[buffer(1)]], uint vid [[vertex_id]])";
            AddInst2(entry, head.c_str());
            AddInst2(entry, "{");
            AddInst2(entry, morph_format ? "VS_INPUT1 indexed = vertices[vid];" : "VS_INPUT indexed = vertices[vid];");
            if (morph_format) AddInst2(entry, "VS_INPUT2 indexed2 = vertices2[vid];");
            snprintf(line, sizeof(line), "VS_OUTPUT%d o = {};", p);
        } else {
            snprintf(line, sizeof(line), "VS_OUTPUT%d RenderPassVS%d(VS_INPUT i)", p, p);
            AddInst2(entry, line);
            AddInst2(entry, "{");
            snprintf(line, sizeof(line), "VS_OUTPUT%d o = (VS_OUTPUT%d)0;", p, p);
        }
        AddInst2(entry, line);
        registers_line(entry, body, "float4 r%d;", false);
        append(entry, body);
        AddInst2(entry, "return o;");
        AddInst2(entry, "}");
        // User functions, each once in the effect (the file is compiled as one unit).
        auto functions = [&](Macro* table, int32_t count, int32_t* compiled, CList<Code>* to, bool pixel_side) {
            // The counter outlives the pass: if pass 0 left it at 2 and the table now holds 3
            // entries, only entry 2 is compiled.
            for (; *compiled < count; (*compiled)++) {
                CList<Code> scratch;
                variable_register_count = statement_register_mark = 0;
                // This wipes the flags of the surrounding program, so the entry function must have
                // its registers declared before this lambda is called.
                memset(used_registers, 0, sizeof(used_registers));
                if (pixel_side) compile_psfunction(&table[*compiled], &scratch);
                else compile_function(&table[*compiled], &scratch);
                unused_variables();
                AddInst2(to, function_declaration);
                AddInst2(to, "{");
                registers_line(to, scratch, "float4 r%d;", true);
                append(to, scratch);
                AddInst2(to, "}");
                AddInst2(to, "");
            }
        };
        if (section(VP_SECTION_FUNCTIONS))
            functions(vs_functions, vs_function_count, &vs_functions_compiled, &pass_vertex_function_lines[p], false);
        // The pixel program.
        CList<Code> pixel;
        bool has_shader = section(VP_SECTION_SHADER) != nullptr;
        begin_program(true);
        pixel_mode = 1;
        has_pixel_program = 1;
        if (has_shader) {
            header_open_psh(p, (unsigned)vertex_format | 0x2, mask);
            parse_script_ps_functions(section(VP_SECTION_PSFUNCTIONS));
            metal_structure_names = metal;
            compile_script(section(VP_SECTION_SHADER), &pixel);
            metal_structure_names = 0;
            unused_variables();
        } else {
            used_registers[0] = 1;
            compile_render_state_pixelshader(t, p, &pixel);
            for (int r = 0; r <= 4; r++) used_registers[r] = 1;
            // The flags are saved and put back around header_open_psh, so r0 to r4 are declared
            // below whatever that call does to them.
            std::vector<int> keep(used_registers, used_registers + VP_REGISTERS);
            header_open_psh(p, (unsigned)vertex_format | 0x2, mask);
            for (int r = 0; r < VP_REGISTERS; r++) used_registers[r] = keep[r];
        }
        declare_locals(&pixel, true);
        CList<Code>* pentry = &pass_pixel_entry_lines[p];
        if (metal) {
            std::string head = "fragment PS_OUTPUT RenderPassPS" + std::to_string(p) + "(VS_OUTPUT" + std::to_string(p) +
                               " pixel [[stage_in]]";
            if (ps_vector_count || ps_matrix_count) head += ", constant constants_ps& cps [[buffer(0)]]";
            for (int k = 0; k < VP_TEXTURES; k++)
                if (texture_names[k]) head += ", texture2d<float> " + std::string(texture_names[k]) + " [[texture(" + std::to_string(k) + ")]]";
            head += ", sampler smp [[sampler(0)]])";
            // An overlong head is reported and still added, cut to VP_LINE_MAX, so the rest of the
            // pass is generated as usual.
            if (head.size() > VP_LINE_MAX) fail_at(head.substr(0, VP_LINE_MAX).c_str());
            AddInst2(pentry, head.substr(0, VP_LINE_MAX).c_str());
            AddInst2(pentry, "{");
            AddInst2(pentry, "PS_OUTPUT o = {};");
            registers_line(pentry, pixel, "float4 r%d;", false);
            append(pentry, pixel);
            if (!has_shader) AddInst2(pentry, "o.Out = r0;");
        } else {
            snprintf(line, sizeof(line), "PS_OUTPUT RenderPassPS%d(VS_OUTPUT%d i)", p, p);
            AddInst2(pentry, line);
            AddInst2(pentry, "{");
            AddInst2(pentry, "PS_OUTPUT o = (PS_OUTPUT)0;");
            registers_line(pentry, pixel, "float4 r%d;", false);
            append(pentry, pixel);
            AddInst2(pentry, "o.Out = r0;");
        }
        AddInst2(pentry, "return o;");
        AddInst2(pentry, "}");
        // The pixel function section is parsed above only when the pass has a [SHADER] section,
        // hence the second condition.
        if (section(VP_SECTION_PSFUNCTIONS) && has_shader)
            functions(ps_functions, ps_function_count, &ps_functions_compiled, &pass_pixel_function_lines[p], true);
        pixel_mode = 0;
        if (c_like) compile_render_state(t, p, &pass_state_lines[p]);
        terminate_statements = 0;
        respell_lines = 0;
    }
    // A later compile must not find the last pass's interpreter still selected.
    current_emulated_program = nullptr;
}
