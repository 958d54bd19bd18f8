// Section bodies statement by statement: declarations, blocks, loops, jumps and assignments; macro
// expansion; the unused-variable check and the start of a program.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/str.h"
#include "shader/translate.h"

// Longest run of a while loop: a loop whose condition never fails still ends (a bad parameter
// must not hang a draw).
const int VP_WHILE_CAP = 65536;

namespace {

// The statements of a body: runs of characters other than blank, tab and line feed. A statement
// over 256 characters is returned too (as `too_long`); the caller fails on it.
std::vector<std::string> words(const char* text, bool* too_long) {
    std::vector<std::string> r;
    *too_long = false;
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\n') p++;
        if (!*p) break;
        const char* a = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n') p++;
        if (p - a > VP_TOKEN_MAX) {
            *too_long = true;
            r.emplace_back(a, VP_TOKEN_MAX);
            break;
        }
        r.emplace_back(a, p - a);
    }
    return r;
}

bool contains(const std::string& s, const char* w) { return s.find(w) != std::string::npos; }

std::string without_blanks(const std::string& s) {
    std::string r;
    for (char ch : s)
        if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') r += ch;
    return r;
}

// The condition of a control statement: between its first "(" and the ")" that closes it.
std::string condition_of(const std::string& s) {
    size_t open = s.find('(');
    if (open == std::string::npos) return "";
    int depth = 0;
    for (size_t i = open; i < s.size(); i++) {
        if (s[i] == '(') depth++;
        else if (s[i] == ')' && --depth == 0) return s.substr(open + 1, i - open - 1);
    }
    return "";
}

// Whether the value the translation left in `r` must still be moved into `d`. A text naming some
// of d's own components (d.xyz) already holds the value where it belongs, and GLSL would refuse
// the move of fewer components into the whole of d.
bool needs_move(const std::string& d, const char* r) {
    if (!r[0] || d == r) return false;
    size_t n = d.size();
    return !(strncmp(r, d.c_str(), n) == 0 && r[n] == '.' && d.find('.') == std::string::npos);
}

enum Rule { JUMP_BREAK, JUMP_CONTINUE, JUMP_DISCARD, BLOCK_END, BLOCK_ELSE, BLOCK_START, ONE_LINE_IF,
            LOOP_END, COUNTED_LOOP, WHILE_END, WHILE_LOOP, ASSIGNMENT, UNKNOWN };

Rule classify(CVertexProgram* vp, const std::string& s) {
    if (vp->hlsl_flag && contains(s, "break")) return JUMP_BREAK;
    if (vp->hlsl_flag && contains(s, "continue")) return JUMP_CONTINUE;
    if (vp->hlsl_flag && contains(s, "discard")) return JUMP_DISCARD;
    if (contains(s, "#endif") && vp->if_depth > 0) return BLOCK_END;
    if (contains(s, "#else")) return BLOCK_ELSE;
    if (contains(s, "#if(")) return BLOCK_START;
    if (contains(s, "if(")) return ONE_LINE_IF;
    if (contains(s, "endrep")) return LOOP_END;
    if (contains(s, "rep")) return COUNTED_LOOP;
    if (contains(s, "endwhile")) return WHILE_END;
    if (contains(s, "while")) return WHILE_LOOP;
    if (contains(s, "=")) return ASSIGNMENT;
    return UNKNOWN;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bodies

void CVertexProgram::compile_script(const char* text, CList<Code>* lines) {
    loop_depth = if_depth = 0;
    expanding_macro = 0;
    current_lines = lines;
    bool too_long = false;
    std::vector<std::string> body = words(text, &too_long);
    if (too_long) {
        // A statement over 256 characters: the body fails on it rather than ending there.
        fail_syntax(body.back().c_str());
        return;
    }
    for (const std::string& s : body) {
        nstrings = 0;
        compile_init_variables(s.c_str(), lines);
    }
    for (size_t i = 0; i < body.size(); i++) {
        if (!syntax_error && !modifier_error && !unknown_name_error) vp_copy(error_text, sizeof(error_text), body[i].c_str());
        nstrings = 0;
        vp_ring_fault = 0;
        int last = target_family == 1 && pixel_mode && i + 1 == body.size() ? 1 : 0;
        compile_code(body[i].c_str(), lines, last);
        if (vp_ring_fault) {
            // The statement needed more work strings, or longer ones, than the ring holds.
            vp_ring_fault = 0;
            fail_syntax(body[i].c_str());
        }
    }
    // A block left open would end the program inside it.
    if (if_depth > 0) fail_at(open_block_text);
}

void CVertexProgram::compile_init_variables(const char* statement, CList<Code>*) {
    std::string s = statement;
    if (s.compare(0, 3, "#if") == 0 || s.compare(0, 5, "#else") == 0 || s.compare(0, 6, "#endif") == 0) return;
    if (!contains(s, "=")) return;
    // Control statements are no assignments, also when their condition holds ">=" or "<=".
    if (classify(this, s) != ASSIGNMENT) return;
    std::string clean = without_blanks(s);
    size_t eq = clean.find('=');
    if (contains(clean.substr(eq + 1), "mat")) return;
    std::string d = clean.substr(0, eq);
    if (!d.empty() && (d.back() == '+' || d.back() == '-')) d.pop_back();
    vp_copy(statement_text, sizeof(statement_text), statement);
    var(d.c_str(), 1);
}

// Start and end of the scratch registers of one statement.
static void start_scratch(CVertexProgram* vp) {
    vp->statement_register_mark = vp->expanding_macro ? vp->saved_register_mark : vp->variable_register_count;
}

static void end_scratch(CVertexProgram* vp, bool always) {
    if (vp->expanding_macro && !always) return;
    vp->close_temp_register();
}

// A condition written as "left op right" with its operator; false when it has no "<" nor ">".
static bool relational(CVertexProgram* vp, const std::string& cond, std::string* l, std::string* op, std::string* r) {
    size_t at = cond.find('>');
    if (at == std::string::npos) at = cond.find('<');
    if (at == std::string::npos) return false;
    *op = cond.substr(at, 1);
    size_t right = at + 1;
    if (right < cond.size() && cond[right] == '=') {
        *op += "=";
        right++;
    }
    *l = vp->var(cond.substr(0, at).c_str(), 0);
    *r = vp->var(cond.substr(right).c_str(), 0);
    return true;
}

void CVertexProgram::compile_code(const char* statement, CList<Code>* lines, int last) {
    std::string s = statement;
    char line[512];
    auto add00 = [&](const char* text) { AddInst00(lines, text); };
    auto loop_line = [&](const char* text) {
        uint8_t saved = terminate_statements;
        terminate_statements = 0;
        AddInst(lines, text);
        terminate_statements = saved;
    };
    auto condition_error_text = [&]() { fail_syntax(statement); };
    Rule rule = classify(this, s);
    if (low_level() && rule != ASSIGNMENT && !(rule == UNKNOWN && s == "phase" && target_family == 0)) {
        // The register dialects have no blocks, loops or jumps.
        vp_copy(statement_text, sizeof(statement_text), statement);
        fail_dialect(statement);
        return;
    }
    switch (rule) {
    case JUMP_BREAK: AddInst(lines, "break"); break;
    case JUMP_CONTINUE: AddInst(lines, "continue"); break;
    case JUMP_DISCARD:
        // Discarding drops a fragment: a vertex program has none.
        if (!pixel_mode) fail_syntax(statement);
        else AddInst(lines, discard_text);
        break;
    case BLOCK_END:
        add00("}");
        if_depth--;
        break;
    case BLOCK_ELSE:
        if (if_depth <= 0) {
            fail_at(statement);  // an else with no block open
            break;
        }
        add00("}");
        add00("else");
        add00("{");
        break;
    case BLOCK_START:
    case ONE_LINE_IF: {
        std::string cond = condition_of(s);
        report_unknown_names = 1;
        scalar_context = 1;
        std::string l, op, r;
        bool full = rule == BLOCK_START && hlsl_flag;
        if (full) {
            snprintf(line, sizeof(line), "if (%s)", result_parse_condition(cond.c_str()));
        } else if (relational(this, cond, &l, &op, &r)) {
            snprintf(line, sizeof(line), "if (%s%s%s)", l.c_str(), op.c_str(), r.c_str());
        } else {
            condition_error_text();
            line[0] = 0;
        }
        report_unknown_names = 0;
        scalar_context = 0;
        if (!line[0]) break;
        if (rule == BLOCK_START) {
            if (if_depth == 0) vp_copy(open_block_text, sizeof(open_block_text), statement + (statement[0] == '#'));
            add00(line);
            add00("{");
            if_depth++;
        } else if (contains(s, "break")) {
            AddInst(lines, (std::string(line) + " break").c_str());
        } else if (contains(s, "continue")) {
            AddInst(lines, (std::string(line) + " continue").c_str());
        } else if (contains(s, "discard")) {
            if (!pixel_mode) fail_syntax(statement);
            else AddInst(lines, (std::string(line) + " " + discard_text).c_str());
        }
        break;
    }
    case LOOP_END:
    case WHILE_END:
        if (loop_depth <= 0) {
            // A loop end with no loop open would close a block it does not own (after a loop
            // refused at its start, that start stays the one blamed).
            if (!loop_error) vp_copy(loop_error_text, sizeof(loop_error_text), statement);
            loop_error = 1;
            break;
        }
        loop_line("}");
        loop_depth--;
        open_loops--;
        break;
    case COUNTED_LOOP: {
        vp_copy(loop_error_text, sizeof(loop_error_text), statement);
        std::string count = condition_of(s);
        // Counters are named a0, b1, c2, d3: a fifth level has no name; the count must be a
        // decimal integer.
        if (loop_depth < 0 || loop_depth > 3 || count.empty() || count.size() > 9 ||
            count.find_first_not_of("0123456789") != std::string::npos) {
            loop_error = 1;
            break;
        }
        open_loops++;
        char k = "abcd"[loop_depth];
        snprintf(line, sizeof(line), "for (int %c%d=0;%c%d<%d;%c%d++)", k, loop_depth, k, loop_depth,
                 atoi(count.c_str()), k, loop_depth);
        loop_line(line);
        loop_line("{");
        loop_depth++;
        break;
    }
    case WHILE_LOOP: {
        vp_copy(loop_error_text, sizeof(loop_error_text), statement);
        std::string cond = condition_of(s), written;
        if (hlsl_flag) {
            written = result_parse_condition(cond.c_str());
        } else {
            std::string l, op, r;
            if (!relational(this, cond, &l, &op, &r)) {
                condition_error_text();
                break;
            }
            written = l + op + r;
        }
        if (loop_depth < 0 || loop_depth > 3) {
            loop_error = 1;
            break;
        }
        open_loops++;
        // The loop's own counter ends it after VP_WHILE_CAP rounds.
        snprintf(line, sizeof(line), "for (int w%d=0;w%d<%d && (%s);w%d++)", loop_depth, loop_depth, VP_WHILE_CAP,
                 written.c_str(), loop_depth);
        loop_line(line);
        loop_line("{");
        loop_depth++;
        break;
    }
    case ASSIGNMENT: {
        vp_copy(statement_text, sizeof(statement_text), statement);
        std::string clean = without_blanks(s);
        size_t eq = clean.find('=');
        std::string D = clean.substr(0, eq), E = clean.substr(eq + 1);
        auto record = [&]() {
            if (isdefined(D.c_str()) == -1) registerdefine(D.c_str());
        };
        size_t opens = std::count(E.begin(), E.end(), '('), closes = std::count(E.begin(), E.end(), ')');
        if (contains(E, "mat") && opens == 1 && closes == 1 && !contains(E, "_mat")) {
            destination_components = 4;
            if (!high_level_flag) break;
            bool known = false;
            for (int i = 0; i < vector_variable_count; i++)
                if (D == vector_variables[i]) known = true;
            if (!known) {
                if (vector_variable_count >= VP_LOCAL_NAMES || D.size() > 31) {
                    fail_syntax(statement);
                    break;
                }
                vp_copy(vector_variables[vector_variable_count++], 32, D.c_str());
            }
            report_unknown_names = 1;
            compile(E.c_str(), D.c_str(), lines);
            report_unknown_names = 0;
            record();
            break;
        }
        const std::string base = D.substr(0, D.find_first_of(".["));
        const bool vector_destination = D.find('.') != std::string::npos || vector_destinations.count(base) != 0;
        if (!vector_destination && (contains(E, "float") || floating(E.c_str()))) {
            destination_components = 1;
            if (!high_level_flag) break;
            declared_now = 0;
            if (!declared_scalar(D.c_str())) {
                if (scalar_variable_count >= VP_LOCAL_NAMES || D.size() > 31) {
                    fail_syntax(statement);
                    break;
                }
                snprintf(line, sizeof(line), target_family == 1 ? "float %s" : "float %s;", D.c_str());
                AddInst(lines, line);
                vp_copy(scalar_variables[scalar_variable_count++], 32, D.c_str());
                declared_now = 1;
            }
            start_scratch(this);
            report_unknown_names = 1;
            scalar_context = 1;
            char* r = compile(E.c_str(), D.c_str(), lines);
            scalar_context = declared_now = report_unknown_names = 0;
            end_scratch(this, false);
            if (needs_move(D, r)) move_line(lines, D.c_str(), r);
            record();
            break;
        }
        if (!declared_scalar(base.c_str())) vector_destinations.insert(base);
        destination_conflict = contains(E, D.c_str()) ? 1 : register_writeonly(D.c_str());
        destination_is_output = D == "Out" || D == "Depth";
        if (!numb(D.c_str()) && declared_scalar(D.c_str())) scalar_context = 1;
        if (D.find('.') != std::string::npos && !CorrectModifiers(D.c_str())) modifier_error = 1;
        std::string d = var(D.c_str(), 0);
        if (!d.empty() && d[0] == 'n') d = var(D.c_str(), 0);
        start_scratch(this);
        if (last && !high_level_flag) {
            report_unknown_names = 1;
            char* r = compile(E.c_str(), "result.color", lines);
            report_unknown_names = 0;
            end_scratch(this, true);
            if (strcmp(r, "result.color") != 0 && target_family != 2) move_line(lines, "result.color", r);
            scalar_context = 0;
            break;
        }
        // A write mask is written once, by the last move: the value is computed whole into a
        // temporary and the move takes as many of its components as the mask names (its first
        // ones: the mask's count, not its letters, shapes the value) (high-level dialects).
        const int mask_dot = numb(d.c_str()) ? -1 : str_last_char(d.c_str(), '.');
        const size_t mask_letters = mask_dot >= 0 ? d.size() - mask_dot - 1 : 0;
        const bool masked = !low_level() && mask_dot >= 0 && d[mask_dot + 1] != 'v' && mask_letters <= 4 &&
                            !str_simple(E.c_str()) && !keeps_destination(E);
        // The CPU machine writes a mask's letters from the same components of the value: a mask
        // that does not start at x is written from a temporary by move_cpu.
        const bool cpu_masked = target_family == 2 && mask_dot >= 0 && d[mask_dot + 1] != 'v' && mask_letters <= 4 &&
                                d.compare(mask_dot + 1, std::string::npos, "xyzw", mask_letters) != 0 &&
                                !str_simple(E.c_str());
        std::string target = d;
        if (masked || cpu_masked) {
            int t = new_temp_register();
            if (t < 0) {
                fail_syntax(statement);
                break;
            }
            target = "r" + std::to_string(t);
            destination_conflict = 0;
            scalar_context = 0;
        }
        if (numb(target.c_str())) destination_components = 0;
        else {
            int dot = str_last_char(target.c_str(), '.');
            destination_components = dot < 0 || target[dot + 1] == 'v' ? 4 : (int)target.size() - dot - 1;
        }
        report_unknown_names = 1;
        // A plain operand is moved, wider or narrower than the destination, by the move below.
        const bool plain = !low_level() && str_simple(E.c_str()) && !bare_builtin(E) && mask_letters <= 4;
        char* r = plain ? var(E.c_str(), 0) : compile(E.c_str(), target.c_str(), lines);
        report_unknown_names = 0;
        end_scratch(this, false);
        if (low_level()) {
            if (target_family == 2 && r[0] && (cpu_masked || needs_move(d, r))) move_cpu(lines, d, r);
            else if (needs_move(d, r)) move_line(lines, d.c_str(), r);
        } else if (r[0] && (masked || needs_move(d, r))) {
            // The value shaped for the destination: spread, widened or narrowed.
            int width = value_width(plain ? E.c_str() : nullptr, r);
            move_line(lines, d.c_str(), fit_value(r, width, d.c_str()).c_str());
        } else if (r[0] && d + ".x" == r && numberswz(d.c_str()) == 4) {
            // A one-component value left in the destination's first component fills all four, as
            // the register machines' scalar operations do.
            move_line(lines, d.c_str(), fit_value(r, 1, d.c_str()).c_str());
        }
        record();
        scalar_context = 0;
        break;
    }
    case UNKNOWN:
        if (!high_level_flag && target_family == 0 && s == "phase") break;
        fail_at(statement);
        break;
    }
    if (!high_level_flag && target_family == 0 && s == "phase") {
        AddInst(lines, "phase");
        phase_marker = 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Macros

const char* CVertexProgram::compile_macro(Macro* macro, const char* arguments, CList<Code>* lines) {
    if (macro_nesting >= VP_MACRO_NESTING) {
        fail_syntax(macro->name);
        return "";
    }
    macro_nesting++;
    // The calling statement keeps the temporaries it took before the call: the expansion takes
    // others and gives back only its own.
    int taken_before[VP_REGISTERS];
    memcpy(taken_before, temporary_registers, sizeof(taken_before));
    statement_register_mark = variable_register_count;
    saved_register_mark = statement_register_mark;
    current_lines = lines;
    uint8_t outer = expanding_macro;
    expanding_macro = 1;
    auto finish = [&](const char* value) -> const char* {
        for (int i = 0; i < VP_REGISTERS; i++)
            if (temporary_registers[i] == 1 && taken_before[i] != 1) temporary_registers[i] = 0;
        expanding_macro = outer;
        statement_register_mark = saved_register_mark;
        macro_nesting--;
        return value;
    };
    bool too_long = false;
    std::vector<std::string> body = words(macro->body, &too_long);
    if (too_long) {
        fail_syntax(macro->name);
        return finish("");
    }
    for (const std::string& s : body) {
        size_t eq = s.find('=');
        if (eq != std::string::npos && classify(this, s) == ASSIGNMENT) var(s.substr(0, eq).c_str(), 0);
    }
    // Parameters and arguments are lists split at their top-level commas, 16 at most.
    std::string params[17], actual[17];
    int np = vpt::pieces(macro->parameters, params, 16);
    int na = vpt::pieces(arguments, actual, 16);
    if (np < 0 || na < 0 || na > np) {
        fail_syntax(macro->name);
        return finish("");
    }
    std::string P[16], A[16];
    for (int i = 0; i < np; i++) P[i] = var(params[i].c_str(), 0);
    for (int i = 0; i < na; i++) A[i] = var(actual[i].c_str(), 0);
    for (int i = 0; i < na; i++) {
        // A parameter register takes the argument widened or cut to its four components.
        std::string a = low_level() ? A[i] : fit_value(A[i], value_width(actual[i].c_str(), A[i].c_str()), P[i].c_str());
        move_line(lines, P[i].c_str(), a.c_str());
    }
    std::string value;
    bool has_value = false;
    for (const std::string& s : body) {
        Rule rule = classify(this, s);
        if (rule != UNKNOWN) {
            // Statements and the control lines of the body compile in place.
            char buf[1024];
            vp_copy(buf, sizeof(buf), s.c_str());
            compile_code(buf, lines, 0);
            expanding_macro = 1;
        } else {
            value = var(s.c_str(), 0);
            has_value = true;
        }
    }
    if (!has_value) {
        // A macro whose body names no value has nothing to give its call.
        fail_syntax(macro->name);
        return finish("");
    }
    return finish(vp_string(value.c_str()));
}

// ---------------------------------------------------------------------------------------------
// Registers, the unused-variable check and programs

int CVertexProgram::isbasicdefined(const char* name) {
    if (numb(name)) return 666;
    std::string base = name;
    size_t dot = base.find('.');
    if (dot != std::string::npos) base = base.substr(0, dot);
    size_t br = base.find('[');
    if (br != std::string::npos) base = base.substr(0, br);
    const char* b = base.c_str();
    for (auto& t : parameter_targets)
        if (t[0] && strcmp(t, b) == 0) return 666;
    if (is_constant(b)) return 666;
    if (is_ps_constant(b)) return 666;
    if (is_output(b)) return 666;
    if (is_input(b)) return 666;
    if (base == "Out") return 666;
    static const char* const S[9] = {"SCALAR_1DIV3", "SCALAR_1DIV5", "SCALAR_1DIV10", "SCALAR_1DIV4", "SCALAR_HALF",
                                     "SCALAR_ZERO",  "SCALAR_ONE",   "SCALAR_PI",     "SPRITEZVALUE"};
    if (name[0] == 'S')
        for (const char* n : S)
            if (strcmp(name, n) == 0) return 666;
    if (strcmp(name, "ZSCALE") == 0) return 666;
    if (name[0] == 'r' && name[1] >= '0' && name[1] <= '9') return 666;
    return -1;
}

void CVertexProgram::unused_variables() {
    for (NameEntry* e = name_map.first; e; e = e->next) {
        if (isbasicdefined(e->key) >= 0) continue;
        if (!numb(e->key) && declared_scalar(e->key)) continue;
        if (e->uses != 0) continue;
        if ((sharpen_slot_enabled[0] && strstr(e->statement, "FSRSample0")) ||
            (sharpen_slot_enabled[1] && strstr(e->statement, "FSRSample1")))
            continue;
        if (!unused_statement[0]) {
            vp_copy(unused_statement, sizeof(unused_statement), e->statement);
            vp_copy(unused_name, sizeof(unused_name), e->key);
        }
        unused_warning = 1;
    }
    if (open_loops > 0) loop_error = 1;
    open_loops = 0;
}

void CVertexProgram::begin_program(bool clear_used) {
    name_map.Free();
    local_name_map.Free();
    vector_variable_count = scalar_variable_count = defined_name_count = 0;
    vector_destinations.clear();
    variable_register_count = statement_register_mark = 0;
    memset(variable_registers, 0, sizeof(variable_registers));
    memset(temporary_registers, 0, sizeof(temporary_registers));
    if (clear_used) memset(used_registers, 0, sizeof(used_registers));
    program_locals = 0;
    if_depth = loop_depth = 0;
}

void CVertexProgram::declare_locals(CList<Code>* lines, bool terminated) {
    // In reverse, each in front: the list then begins with them in this order.
    static const struct {
        uint32_t bit;
        const char* text;
    } LOCALS[] = {{VP_LOCAL_COL, "AF3 col"},
                  {VP_LOCAL_BXY, "AU2 bxy"},
                  {VP_LOCAL_GXY, "AU2 gxy"},
                  {VP_LOCAL_CORNERS, "vec3 a00,a10,a11,a01"},
                  {VP_LOCAL_GTH, "vec4 gth"}};
    for (const auto& l : LOCALS)
        if (program_locals & l.bit) {
            Code c;
            std::string text = respell_lines ? respell(l.text) : std::string(l.text);
            snprintf(c.str, sizeof(c.str), terminated ? "%s;" : "%s", text.c_str());
            lines->InsertFirst(c);
        }
    program_locals = 0;
}

bool CVertexProgram::compile_failed() {
    return loop_error || modifier_error || syntax_error || unknown_name_error || call_error || condition_error ||
           braces_error || render_state_error || (unused_warning && STRICTSHADER.load());
}

bool CVertexProgram::compile_body(const char* text, bool vertex, CList<Code>* lines) {
    int t = chosen_technique >= 0 ? chosen_technique : 0;
    if (input_alias_count == 0) setIO(1);
    current_pass = 0;
    RS = pass_states[t][0];
    begin_program(true);
    if (!parse_script_vs_functions(sections[VP_SECTION_FUNCTIONS][t][0]) ||
        !parse_script_ps_functions(sections[VP_SECTION_PSFUNCTIONS][t][0]))
        return false;
    std::string body = std::string(text) + "\n";
    int pos = 0;
    char* section = str_get_script(body.c_str(), &pos);
    if (!section) return false;
    pixel_mode = vertex ? 0 : 1;
    compile_script(section, lines);
    pixel_mode = 0;
    free(section);
    unused_variables();
    declare_locals(lines);
    return !compile_failed();
}
