// The whole compile of an effect: after the read, every pass of the chosen technique becomes the
// lines of a GLSL vertex program and a GLSL pixel program (user functions, library functions,
// alpha test and colour write included), and the flags give the verdict.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/str.h"
#include "shader/vertexprogram.h"

namespace {

// Output bits of the vertex sections [POSITION] to [MAPPING7].
const uint32_t SECTION_BITS[11] = {0x4,   0x10,  0x20,  0x40,     0x80,    0x100,
                                   0x200, 0x400, 0x100000, 0x200000, 0x400000};

// Alpha functions of the render-state value table.
const int ALPHA_LESS = 558, ALPHA_LEQUAL = 560, ALPHA_GREATER = 561, ALPHA_GEQUAL = 563;
const int STATE_TRUE = 508;

// The statements of a function body: runs of characters other than blank, tab and line feed;
// `too_long` when one is over 256 characters (it and the rest are dropped).
std::vector<std::string> body_statements(const char* text, bool* too_long) {
    std::vector<std::string> r;
    *too_long = false;
    for (const char* p = text; *p;) {
        while (*p == ' ' || *p == '\t' || *p == '\n') p++;
        if (!*p) break;
        const char* a = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n') p++;
        if (p - a > VP_TOKEN_MAX) {
            *too_long = true;
            break;
        }
        r.emplace_back(a, p - a);
    }
    return r;
}

bool has(const std::string& s, const char* w) { return s.find(w) != std::string::npos; }

// Type words of parameters and results: GLSL, or HLSL and Metal.
const char* type_word(int code, bool c_like) {
    switch (code) {
    case 1: case 5: return "float";
    case 2: case 6: return c_like ? "float2" : "vec2";
    case 3: case 7: return c_like ? "float3" : "vec3";
    default: return c_like ? "float4" : "vec4";
    }
}

const char* result_word(int code, bool c_like) {
    return code == 1 ? "float" : code == 2 ? (c_like ? "float2" : "vec2") : code == 3 ? (c_like ? "float3" : "vec3")
                                                                                    : (c_like ? "float4" : "vec4");
}

}  // namespace


// ---------------------------------------------------------------------------------------------
// User functions

const char* CVertexProgram::compile_psfunction(Macro* function, CList<Code>* lines) {
    outside_pixel_function = 0;
    const char* r = compile_function(function, lines);
    outside_pixel_function = 1;
    return r;
}

const char* CVertexProgram::compile_function(Macro* f, CList<Code>* lines) {
    vector_variable_count = scalar_variable_count = 0;
    vector_destinations.clear();
    for (auto& t : parameter_targets) t[0] = 0;
    memcpy(parameter_kinds, f->parameter_types, sizeof(parameter_kinds));
    loop_depth = 0;
    // HLSL and Metal: the lines go to the caller's list, which wraps them (the signature is left
    // in function_declaration); GLSL: a whole definition.
    const bool c_like = target_family == 0 && hlsl_flag;
    if (low_level()) {
        fail_dialect(f->declaration);  // the register dialects compile no user functions
        return "r11";
    }
    nstrings = 0;
    saved_register_mark = statement_register_mark = variable_register_count;
    // The function is a program of its own (HLSL and Metal keep the used registers).
    begin_program(!c_like);
    if (c_like) hlsl_function_mode = 1;
    CList<Code> local;
    current_lines = &local;
    statement_register_mark = saved_register_mark = 0;

    // Parameters: their entries exist before the declaration pass, so that a statement assigning
    // a parameter does not declare a variable of the same name.
    char signature[1024];
    int n = snprintf(signature, sizeof(signature), "%s %s", result_word(f->return_type, c_like), f->name);
    bool fault = n >= (int)sizeof(signature);
    int count = 0;
    if (f->parameters[0]) {
        std::vector<std::string> names;
        for (const char* p = f->parameters;;) {
            const char* comma = strchr(p, ',');
            names.emplace_back(p, comma ? (size_t)(comma - p) : strlen(p));
            if (!comma) break;
            p = comma + 1;
        }
        for (const std::string& name : names) {
            // A name must fit its target slot, and the record holds four type codes.
            if (count >= 4 || name.empty() || name.size() >= sizeof(parameter_targets[0])) {
                fault = true;
                break;
            }
            int code = f->parameter_types[count];
            bool inout = code >= 5 && code <= 8;
            std::string head = signature;
            head += count == 0 ? "(" : ",";
            if (inout) head += "inout ";
            head += std::string(type_word(code, c_like)) + " " + name;
            if (head.size() >= sizeof(signature)) {
                fault = true;
                break;
            }
            vp_copy(signature, sizeof(signature), head.c_str());
            vp_copy(parameter_targets[count], sizeof(parameter_targets[count]), name.c_str());
            NameEntry* e = name_map.Append();
            e->kind = 2;
            vp_copy(e->key, sizeof(e->key), name.c_str());
            vp_copy(e->target, sizeof(e->target), name.c_str());
            vp_copy(e->statement, sizeof(e->statement), f->declaration);
            e->declared = 1;
            e->uses = 0;
            count++;
        }
    }
    std::string closed = std::string(signature) + (count ? ")" : "()");
    if (closed.size() >= sizeof(signature)) fault = true;
    if (fault) {
        // An over-long name or signature, or a fifth parameter.
        fail_at(f->declaration);
    }
    vp_copy(signature, sizeof(signature), closed.c_str());

    bool too_long = false;
    std::vector<std::string> body = body_statements(f->body, &too_long);
    if (too_long) fail_at(f->declaration);
    for (const std::string& s : body) {
        nstrings = 0;
        compile_init_variables(s.c_str(), &local);
    }
    current_lines = &local;
    terminate_statements = 1;
    if_depth = 0;
    int loops = 0;
    bool valued = false;
    static const char* const KEYWORDS[] = {"#endif", "break", "discard", "continue", "#else",
                                           "if(",    "endrep", "rep",    "endwhile", "while"};
    for (const std::string& s : body) {
        if (!syntax_error && !modifier_error && !unknown_name_error) vp_copy(error_text, sizeof(error_text), s.c_str());
        const char* matched = nullptr;
        for (const char* k : KEYWORDS)
            if (!matched && has(s, k)) matched = k;
        if (matched || has(s, "=")) {
            if (valued) {
                // A statement after the value statement would land after the closing brace.
                fail_at(s.c_str());
                continue;
            }
            nstrings = 0;
            vp_ring_fault = 0;
            bool opens = matched && (!strcmp(matched, "rep") || !strcmp(matched, "while"));
            if (opens) vp_copy(loop_error_text, sizeof(loop_error_text), s.c_str());
            char statement[VP_TOKEN_MAX + 1];
            vp_copy(statement, sizeof(statement), s.c_str());
            compile_code(statement, &local, 0);
            if (vp_ring_fault) {
                vp_ring_fault = 0;
                fail_at(s.c_str());
            }
            close_temp_register();
            if (matched && !strcmp(matched, "while")) loops++;
            // HLSL and Metal: loops opened and closed must balance.
            if (c_like && matched && (!strcmp(matched, "rep") || !strcmp(matched, "while"))) loops++;
            if (c_like && matched && (!strcmp(matched, "endrep") || !strcmp(matched, "endwhile"))) loops--;
            continue;
        }
        if (s.empty()) continue;
        if (valued) {
            fail_at(s.c_str());
            continue;
        }
        valued = true;
        if (!syntax_error && !modifier_error && !unknown_name_error) vp_copy(error_text, sizeof(error_text), s.c_str());
        size_t dots = 0;
        for (char c : s) dots += c == '.';
        if (s.find_first_of("+-/*()") != std::string::npos || dots > 1) fail_at(s.c_str());
        nstrings = 0;
        report_unknown_names = 1;
        std::string value = var(s.c_str(), 0);
        report_unknown_names = 0;
        char line[VP_LINE_MAX + 1];
        snprintf(line, sizeof(line), "return %s", value.c_str());
        AddInst(&local, line);
        if (!c_like) {
            terminate_statements = 0;
            AddInst2(&local, "}");
        }
    }
    if (if_depth > 0) fail_at(open_block_text);
    if (!valued) {
        // Without its value statement the function would have no return line and no closing
        // brace.
        fail_at(f->declaration);
        if (!c_like) AddInst2(&local, "}");
    }
    declare_locals(&local, true);
    if (c_like) {
        // The caller wraps the lines; the statements keep their ";" there too.
        vp_copy(function_declaration, sizeof(function_declaration), signature);
        for (CElement<Code>* e = local.first; e; e = e->next) AddInst2(lines, e->data.str);
        local.Free();
        current_lines = nullptr;
        hlsl_function_mode = 0;
        local_name_map.Free();
        variable_register_count = statement_register_mark = saved_register_mark;
        for (int& t : temporary_registers)
            if (t == 1 || t == 666) t = 0;
        for (auto& t : parameter_targets) t[0] = 0;
        if (loops != 0) loop_error = 1;
        return f->name;
    }
    terminate_statements = 0;

    AddInst2(lines, signature);
    AddInst2(lines, "{");
    char line[32];
    for (int r = 0; r < VP_REGISTERS; r++)
        if (used_registers[r]) {
            snprintf(line, sizeof(line), "vec4 r%d;", r);
            AddInst2(lines, line);
        }
    AddInst2(lines, "");
    for (CElement<Code>* e = local.first; e; e = e->next) AddInst2(lines, e->data.str);
    local.Free();
    current_lines = nullptr;

    // Exit.
    local_name_map.Free();
    variable_register_count = statement_register_mark = saved_register_mark;
    for (int& t : temporary_registers)
        if (t == 1 || t == 666) t = 0;
    for (auto& t : parameter_targets) t[0] = 0;
    if (loops > 0) loop_error = 1;
    return "r11";
}

// ---------------------------------------------------------------------------------------------
// The pass loop

// The alpha test of the pass's render state, discarding the fragment when the test fails.
static void alpha_test(CVertexProgram* vp, CList<Code>* lines, const char* operand) {
    if (RS.ALPHATEST != STATE_TRUE) return;
    char line[VP_LINE_MAX + 1];
    bool variable = RS.ALPHAREF == RS_VARIABLE;
    float reference = (RS.ALPHAREF == RS_UNDEFINED ? 16 : RS.ALPHAREF) * (1.0f / 255.0f);
    const char* op = "<";
    switch (RS.ALPHAFUNC) {
    case ALPHA_LESS: op = ">="; break;
    case ALPHA_LEQUAL: op = ">"; break;
    case ALPHA_GREATER: op = "<="; break;
    default: break;
    }
    if (variable) snprintf(line, sizeof(line), "if (%s.a%sREFALPHA.x)", operand, op);
    else snprintf(line, sizeof(line), "if (%s.a%s%3.3f)", operand, op, (double)reference);
    vp->AddInst2(lines, line);
    vp->AddInst2(lines, "{");
    vp->AddInst2(lines, vp->discard_text);
    vp->AddInst2(lines, "}");
}

static void prepend(CList<Code>* lines, const char* text) {
    Code c;
    vp_copy(c.str, sizeof(c.str), text);
    lines->InsertFirst(c);
}

// The position form of a [POSITION] text as the reader leaves it (CVertexProgram::position_form):
// its statements without white space, one a line.
static uint8_t positionForm(const char* text) {
    if (!text) return 0;
    char plain[64];
    size_t n = 0;
    for (const char* c = text; *c; c++) {
        char k = *c == '\n' ? ';' : *c;
        if (k == ' ' || k == '\t' || k == '\r' || (k == ';' && (n == 0 || plain[n - 1] == ';'))) continue;
        if (n == sizeof plain - 1) return 0;
        plain[n++] = k;
    }
    if (n > 0 && plain[n - 1] == ';') n--;
    plain[n] = 0;
    if (strcmp(plain, "oPos=iPos*4MODEL") == 0) return 1;
    if (strcmp(plain, "pos=iPos*4WORLD;oPos=pos*4VIEWPROJ") == 0) return 2;
    return 0;
}

bool CVertexProgram::read_shader(const char* source, unsigned flags) {
    if (!source) {
        fail_syntax("no effect text");
        return false;
    }
    if (!read_effect(source, flags)) {
        // The texts cut out before the failure go with it.
        release_sections();
        return false;
    }
    pass_count = 0;
    int t = chosen_technique;
    if (t >= 0) pass_count = technique_pass_count[t] < VP_PASSES ? technique_pass_count[t] : VP_PASSES;
    memset(position_form, 0, sizeof(position_form));
    for (int p = 0; t >= 0 && p < pass_count; p++) position_form[p] = positionForm(sections[VP_SECTION_POSITION][t][p]);
    if (t >= 0 && !(target_family == 1 && high_level_flag)) {
        compile_other_passes(t, flags);
        line_buffer.str[0] = 0;
        release_sections();
        return !compile_failed();
    }
    if (t >= 0) setIO(1);
    for (int p = 0; p < pass_count; p++) {
        current_pass = p;
        auto section = [&](int kind) -> char*& { return sections[kind][t][p]; };
        // Start of the pass: library and inline functions, render states, a clean slate.
        if (section(VP_SECTION_SHADER)) parse_inner_func(section(VP_SECTION_SHADER), &section(VP_SECTION_PSFUNCTIONS));
        parse_inner_func_position(&section(VP_SECTION_POSITION));
        RS = pass_states[t][p];
        begin_program(false);
        uint32_t mask = 0;
        for (int k = 0; k < 11; k++)
            if (section(k)) mask |= SECTION_BITS[k];
        pass_output_mask[p] = mask;
        header_open_vsh(p, (unsigned)vertex_format | 0x1, mask);

        // Vertex program.
        variable_register_count = 0;
        parse_script_vs_functions(section(VP_SECTION_FUNCTIONS));
        for (int k = 0; k < 11; k++) {
            section_markers[p][k] = -1;
            if (!section(k)) continue;
            section_markers[p][k] = pass_vertex_lines[p].count;
            compile_script(section(k), &pass_vertex_lines[p]);
        }
        if (register_high_water < variable_register_count) register_high_water = variable_register_count;
        if (register_high_water < statement_register_mark) register_high_water = statement_register_mark;
        unused_variables();
        used_registers[29] = used_registers[30] = used_registers[31] = 1;
        char line[VP_LINE_MAX + 1];
        for (int r = 0; r < VP_REGISTERS; r++)
            if (used_registers[r]) {
                snprintf(line, sizeof(line), "vec4 r%d;", r);
                AddInst2(&vertex_temps[p], line);
            }
        // Locals that the built-ins of the sections declare go ahead of the statements.
        declare_locals(&vertex_preamble[p]);
        if (section(VP_SECTION_FUNCTIONS)) {
            AddInst2(&vertex_function_lines, "");
            for (; vs_functions_compiled < vs_function_count; vs_functions_compiled++) {
                variable_register_count = statement_register_mark = 0;
                function_markers[vs_functions_compiled] = vertex_function_lines.count;
                function_passes[vs_functions_compiled] = p;
                compile_function(&vs_functions[vs_functions_compiled], &vertex_function_lines);
                unused_variables();
                AddInst2(&vertex_function_lines, "");
            }
        }
        AddInst2(&vertex_preamble[p], "");

        // Pixel program.
        CList<Code>* pixel = &pass_pixel_lines[p];
        has_pixel_program = 1;
        if (section(VP_SECTION_SHADER)) {
            pixel_mode = 1;
            begin_program(true);
            parse_script_ps_functions(section(VP_SECTION_PSFUNCTIONS));
            compile_script(section(VP_SECTION_SHADER), pixel);
            unused_variables();
            pixel_mode = 0;
            std::string out = var("Out", 0);
            alpha_test(this, pixel, out.c_str());
            snprintf(line, sizeof(line), "gl_FragColor = %s", out.c_str());
            AddInst2(pixel, line);
            declare_locals(pixel);
            prepend(pixel, "");
            for (int r = VP_REGISTERS - 1; r >= 0; r--)
                if (used_registers[r]) {
                    snprintf(line, sizeof(line), "vec4 r%d", r);
                    prepend(pixel, line);
                }
            prepend(pixel, "");
            if (section(VP_SECTION_PSFUNCTIONS)) {
                AddInst2(&pixel_function_lines, "");
                pixel_mode = 1;
                for (; ps_functions_compiled < ps_function_count; ps_functions_compiled++) {
                    variable_register_count = statement_register_mark = 0;
                    compile_psfunction(&ps_functions[ps_functions_compiled], &pixel_function_lines);
                    unused_variables();
                    AddInst2(&pixel_function_lines, "");
                }
                pixel_mode = 0;
            }
        } else {
            compile_render_state_pixelshader(t, p, pixel);
            alpha_test(this, pixel, "r0");
            AddInst2(pixel, "gl_FragColor = r0");
            for (int r = 4; r >= 0; r--) {
                snprintf(line, sizeof(line), "vec4 r%d", r);
                prepend(pixel, line);
            }
            prepend(pixel, "");
        }
    }

    // End of the compile.
    line_buffer.str[0] = 0;
    AddInst2(&vertex_global_lines, "");
    release_sections();
    return !compile_failed();
}
