// Operand resolution and typing: every operand of a statement written in the target dialect.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/str.h"
#include "shader/vertexprogram.h"

namespace {

// The position in this table is the second index of predefined_usage and the value stored in
// ScalarRow::predefined, so reordering it means changing both uses.
const char* const PREDEFINED[6] = {"trigo_mod", "trigo_cst", "trigo_cst2", "trigo_cst3", "trigo_cst4", "zerocinq"};

// The names that isdefined accepts. The last two have no row in SCALARS, because var replaces them
// by a literal instead of a constant's component.
const char* const SCALAR_NAMES[10] = {"SCALAR_1DIV3", "SCALAR_1DIV5", "SCALAR_1DIV10", "SCALAR_1DIV4",
                                      "SCALAR_HALF",  "SCALAR_ZERO",  "SCALAR_ONE",    "SCALAR_PI",
                                      "SPRITEZVALUE", "ZSCALE"};

// Maps a scalar name to one component of a predefined constant vector.
struct ScalarRow {
    const char* name;
    const char* target;
    // Lets var mark the vector as used by the current pass when only the scalar's name appears in
    // the source.
    int predefined;  // index in PREDEFINED
};
const ScalarRow SCALARS[] = {{"SCALAR_ZERO", "trigo_cst.x", 1},   {"SCALAR_ONE", "trigo_cst.z", 1},
                             {"SCALAR_PI", "trigo_cst.w", 1},     {"SCALAR_HALF", "trigo_cst2.w", 2},
                             {"SCALAR_1DIV3", "trigo_cst3.x", 3}, {"SCALAR_1DIV10", "trigo_cst3.w", 3},
                             {"SCALAR_1DIV5", "trigo_cst4.y", 4}, {"SCALAR_1DIV4", "trigo_cst4.w", 4}};

// The comparison is exact, so a name with a sign, a selection or an index is not found unless the
// caller cuts it first.
bool in_table(const char (*table)[32], int count, const char* name) {
    for (int i = 0; i < count; i++)
        if (strcmp(table[i], name) == 0) return true;
    return false;
}

// Cuts at the first occurrence and returns the whole text when the character is absent.
std::string cut_at(const char* s, char c) {
    const char* p = strchr(s, c);
    return p ? std::string(s, p - s) : std::string(s);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Index of the "]" closing the "[" at `open`, counting nested ones; -1 when it is never closed.
int closing_bracket(const char* s, int open) {
    // In "a[b[1]+2].x" with `open` at 1, the inner pair closes at 5 without ending the search, and
    // 8 is returned.
    int depth = 0;
    for (int i = open; s[i]; i++) {
        if (s[i] == '[') depth++;
        else if (s[i] == ']' && --depth == 0) return i;
    }
    return -1;
}

}  // namespace

// The binding table of program outputs for the operand being resolved.
static AliasPair* find_output(CVertexProgram* vp, const char* name) {
    // HLSL function mode looks names up among the pixel inputs instead of the program's outputs.
    bool pixel_inputs = vp->hlsl_function_mode && vp->hlsl_flag;
    AliasPair* table = pixel_inputs ? vp->pixel_input_aliases : vp->output_aliases;
    int count = pixel_inputs ? vp->pixel_input_alias_count : vp->output_alias_count;
    AliasPair* found = nullptr;
    // The loop does not stop at a match, so the last of several entries with the same name wins.
    for (int i = 0; i < count; i++)
        if (strcmp(table[i].name, name) == 0) found = &table[i];
    // The flag is raised by any successful lookup, including the mere tests made by isdefined and
    // register_writeonly.
    if (found && pixel_inputs) vp->pixel_inputs_as_globals = 1;
    return found;
}

// Returns the index of a name recorded by registerdefine, 666 for a name known in some other way,
// and -1 for an unknown one. Callers therefore test for -1 and not for zero, which is a valid
// index.
int CVertexProgram::isdefined(const char* name) {
    if (numb(name)) return 666;
    // The selection and the index are both removed: "tab[2].x" and "tab[k.x]" are looked up as
    // "tab".
    std::string base = cut_at(cut_at(name, '.').c_str(), '[');
    const char* b = base.c_str();
    for (int i = 0; i < defined_name_count; i++)
        if (strcmp(defined_names[i], b) == 0) return i;
    // Unused parameter slots are empty strings and are skipped, otherwise they would match an
    // empty base.
    for (auto& t : parameter_targets)
        if (t[0] && strcmp(t, b) == 0) return 666;
    if (is_constant(b)) return 666;
    if (is_ps_constant(b)) return 666;
    // Pixel vectors and matrices are declared names too (a call may pass them).
    if (is_psvector(b) >= 0 || is_psmatrix(b) >= 0) return 666;
    if (find_output(this, b) || is_input(b)) return 666;
    if (strcmp(b, "Out") == 0) return 666;
    for (const char* s : SCALAR_NAMES)
        if (strcmp(name, s) == 0) return 666;
    // Any "r" followed by a digit counts as a register here; which numbers exist is settled in
    // var.
    if (name[0] == 'r' && is_digit(name[1])) return 666;
    return -1;
}

// A number counts as a float, and a macro parameter counts as one when its kind is 1. The first
// slot with the text decides; other names give false.
bool CVertexProgram::floating(const char* text) {
    if (numb(text)) return true;
    for (int i = 0; i < 4; i++)
        if (parameter_targets[i][0] && strcmp(parameter_targets[i], text) == 0) return parameter_kinds[i] == 1;
    return false;
}

// Unlike floating, a literal number gives false: only declared scalar variables count.
bool CVertexProgram::isfloat(const char* name) {
    if (numb(name)) return false;
    return in_table(scalar_variables, scalar_variable_count, name);
}

// Names are stored without their selection, the form isdefined searches for. Repeated names are
// simply appended, and isdefined returns the first.
void CVertexProgram::registerdefine(const char* name) {
    std::string base = cut_at(name, '.');
    // A slot has 32 characters with its terminator, hence the limit of 31. A full table or a
    // longer name is a syntax fault and stores nothing.
    if (defined_name_count >= VP_LOCAL_NAMES || base.size() > 31) {
        fail_syntax(name);
        return;
    }
    vp_copy(defined_names[defined_name_count++], 32, base.c_str());
}

// True when the text, freed of its sign or complement and of its selection, names an entry of the
// output table: "-name.xy" is looked up as "name". Text with an index keeps everything after the
// sign.
bool CVertexProgram::register_writeonly(const char* text) {
    const char* t = text;
    if (t[0] == '1' && t[1] == '-') t += 2;
    else if (t[0] == '-') t += 1;
    std::string base = t;
    if (strchr(t, '.') && !strchr(t, '[')) base = cut_at(t, '.');
    return find_output(this, base.c_str()) != nullptr;
}

AliasPair* CVertexProgram::is_output(const char* name) { return find_output(this, name); }

// The number of components an operand stands for: "r1.xy" gives 2 and a bare name 4. An ending
// that starts with 'v' is taken for a member, not a selection, so "i.v0" gives 4. A number gives
// 0.
int CVertexProgram::nb_modifiers(const char* text) {
    if (numb(text)) return 0;
    int dot = str_last_char(text, '.');
    if (dot < 0 || text[dot + 1] == 'v') return 4;
    return (int)strlen(text + dot + 1);
}

// Counts only the letters actually written: a bare name gives 0 where nb_modifiers gives 4, and so
// does any indexed text. The count is capped at 31.
int nummodifiers(const char* text) {
    const char* dot = strchr(text, '.');
    if (!dot || strchr(text, '[')) return 0;
    int n = (int)strlen(dot + 1);
    return n > 31 ? 31 : n;
}

// A substring search, so the type word may stand anywhere, even inside a longer word.
bool nametype(const char* text) {
    const char* words[] = {"float", "float2", "float3", "float4", "vector2", "vector3", "vector4", "vec2", "vec3", "vec4"};
    for (const char* w : words)
        if (strstr(text, w)) return true;
    return false;
}

// Accepts a selection only if its letters are valid and none repeats; text without a selection is
// correct too.
bool CorrectModifiers(const char* text) {
    const char* dot = strchr(text, '.');
    if (!dot || !dot[1]) return true;
    bool seen[4] = {false, false, false, false};
    for (const char* p = dot + 1; *p; p++) {
        const char* xyzw = strchr("xyzw", *p);
        const char* rgba = strchr("rgba", *p);
        if (!*p || (!xyzw && !rgba)) return false;
        // Both alphabets share the four slots, so "xg" passes while "xx" and "xr" fail. Having
        // only four slots also limits the length to four letters.
        int k = xyzw ? (int)(xyzw - "xyzw") : (int)(rgba - "rgba");
        if (seen[k]) return false;
        seen[k] = true;
    }
    return true;
}

// Splits at the first plus or minus that lies outside all brackets, giving 1 for a minus, 2 for a
// plus and 0 when there is none. Both outputs are work strings on every path. "f(a-b)-c" is split
// into "f(a-b)" and "c".
int str_operateur_moins(const char* text, char** left, char** right) {
    *left = vp_string();
    *right = vp_string();
    int n = (int)strlen(text);
    // Starting at 1 keeps a leading sign with its operand: "-a*b+c" gives "-a*b" and "c".
    for (int i = 1; i < n; i++) {
        if (text[i] != '+' && text[i] != '-') continue;
        if (i + 1 >= n) continue;
        int p = 0, b = 0;
        for (int k = 0; k < i; k++) {
            p += text[k] == '(' ? 1 : text[k] == ')' ? -1 : 0;
            b += text[k] == '[' ? 1 : text[k] == ']' ? -1 : 0;
        }
        if (p || b) continue;
        // The counts go on from the left part, so the brackets must balance over the whole text,
        // not only before the operator.
        for (int k = i + 1; k < n; k++) {
            p += text[k] == '(' ? 1 : text[k] == ')' ? -1 : 0;
            b += text[k] == '[' ? 1 : text[k] == ']' ? -1 : 0;
        }
        if (p || b) continue;
        // A work string holds 63 characters and a terminator. A longer part is flagged through
        // vp_ring_fault and reported as no split, instead of being written past the end.
        if (i > 63 || n - i - 1 > 63) {
            vp_ring_fault = 1;  // a part longer than a work string
            return 0;
        }
        memcpy(*left, text, i);
        (*left)[i] = 0;
        memcpy(*right, text + i + 1, n - i - 1);
        (*right)[n - i - 1] = 0;
        return text[i] == '-' ? 1 : 2;
    }
    return 0;
}

// The kinds are those var uses for its prefix: 0 leaves the text, 1 negates it and 2 takes its
// complement to one.
char* signedvar(const char* text, int kind) {
    char buf[256];
    snprintf(buf, sizeof(buf), kind == 2 ? "1-%s" : kind == 1 ? "-%s" : "%s", text);
    return vp_string(buf);
}

// The conversion wraps the name alone and the sign stays outside: kind 2 of "x" gives
// "1-float(x)".
char* signedvarf(const char* text, int kind) {
    char buf[256];
    snprintf(buf, sizeof(buf), kind == 2 ? "1-float(%s)" : kind == 1 ? "-float(%s)" : "float(%s)", text);
    return vp_string(buf);
}

// Copies the condition with each run between operators and brackets resolved through var: in
// "(a<b)" only "a" and "b" are replaced. The result lives in condition_text, so the next call
// overwrites it.
char* CVertexProgram::result_parse_condition(const char* condition) {
    std::string out, run;
    bool fault = false;
    auto flush = [&]() {
        if (run.empty()) return;
        // var refuses more than 127 characters, so a longer run is cut for the call and remembered
        // as a fault.
        if (run.size() > 127) fault = true;
        out += var(run.substr(0, 127).c_str(), 0);
        run.clear();
    };
    for (const char* p = condition; *p; p++) {
        if (strchr("&()<=>|", *p)) {
            flush();
            out += *p;
        } else {
            run += *p;
        }
    }
    flush();
    // On a fault the text is shortened to fit, so the caller still gets a terminated string beside
    // the recorded error.
    if (fault || out.size() > sizeof(condition_text) - 1) {
        fail_syntax(condition);
        out = out.substr(0, sizeof(condition_text) - 1);
    }
    vp_copy(condition_text, sizeof(condition_text), out.c_str());
    return condition_text;
}

// ---------------------------------------------------------------------------------------------
// var

void CVertexProgram::pixel_reads(const std::string& target) {
    // i.v0 / iv0 (colours), i.t0 / it0 (coordinates): the interpolated inputs of HLSL pixel
    // programs, members of the pass's vertex output whether or not its vertex program writes them.
    size_t at = target.compare(0, 2, "i.") == 0 ? 2 : target.size() == 3 && target[0] == 'i' ? 1 : std::string::npos;
    // `at` is the position of the kind letter, 2 in "i.v0" and 1 in "iv0"; exactly one digit must
    // follow it. The pass is checked here because it indexes pass_output_mask below.
    if (at == std::string::npos || target.size() != at + 2 || current_pass < 0 || current_pass >= VP_PASS_SLOTS) return;
    const int k = target[at + 1] - '0';
    // Each input has its own bit: v1 gives 0x20 and t3 gives 0x200, while t5 to t7 lie in a
    // separate group, so t6 gives 0x200000. Anything else leaves the bit at zero and changes
    // nothing.
    uint32_t bit = 0;
    if (target[at] == 'v' && (k == 0 || k == 1)) bit = 0x10u << k;
    else if (target[at] == 't' && k >= 0 && k <= 4) bit = 0x40u << k;
    else if (target[at] == 't' && k >= 5 && k <= 7) bit = 0x100000u << (k - 5);
    pass_output_mask[current_pass] |= bit;
}

// Resolves one operand and returns it as a work string. Resolving has effects: it marks registers
// and predefined constants as used, adds a first-seen name to the maps, and for a computed index
// emits code. `declaring` tells that the statement may introduce the name.
char* CVertexProgram::var(const char* text, int declaring) {
    if (!text) return vp_string("");
    // GLSL without a version line converts no int to float: the complement "1-x" is written
    // with a float one there.
    const bool glsl = target_family == 1 && high_level_flag;
    const char* one = glsl ? "1.0-" : "1-";
    // The result of resolution is formed here, then copied into a work string (at most 63
    // characters: a longer result is a fault of the statement).
    char result[512];
    // The predefined vectors are recorded by their bare names here; the scalars taken from them
    // are recorded further down.
    for (int k = 0; k < 6; k++)
        if (strcmp(text, PREDEFINED[k]) == 0 && current_pass >= 0 && current_pass < VP_PASS_SLOTS)
            predefined_usage[current_pass][k] = 1;
    if (strlen(text) > 127) {
        fail_syntax(text);
        return vp_string("");
    }
    if (pixel_mode) {
        std::string cut = cut_at(text, '.');
        const char* c = cut.c_str();
        // A complemented pixel vector (1-v) stands as written too.
        const char* v = c[0] == '-' ? c + 1 : (c[0] == '1' && c[1] == '-') ? c + 2 : c;
        // `v` skips a sign or a complement, so the vector lookup sees the bare name. A matrix is
        // looked up with its sign still on and is therefore matched only when written without one.
        if (is_psvector(v) >= 0 || is_psmatrix(c) >= 0) {
            // They stand as named (Metal's structure is added when the line is respelled).
            std::string sign = v == c + 2 ? std::string(one) : std::string(text, v - c);
            // Everything from the name onward, selection included, is kept; only a complement is
            // respelled, so "1-v" becomes "1.0-v" in GLSL.
            std::string rest = text + (v - c);
            if (target_family == 0 && !hlsl_flag && is_psvector(v) >= 0) {
                // Pixel assembly: the vectors take the constant registers after the defined ones.
                size_t dot = rest.find('.');
                // With three pixel constants defined, the vector of index 1 takes c4, and "-v.xy"
                // becomes "-c4.xy".
                rest = "c" + std::to_string(pixel_constant_count + is_psvector(v)) + (dot == std::string::npos ? "" : rest.substr(dot));
            }
            return vp_string((sign + rest).c_str());
        }
    }
    if (report_unknown_names) {
        // A sign or a complement does not make a known name unknown.
        const char* probe = text[0] == '-' ? text + 1 : (text[0] == '1' && text[1] == '-') ? text + 2 : text;
        if (isdefined(probe) == -1) {
            // Only the first unknown name is kept for the message; resolution goes on regardless.
            if (!unknown_name_error) vp_copy(unknown_name_text, sizeof(unknown_name_text), text);
            unknown_name_error = 1;
        }
    }
    if (strchr(text, '[')) {
        // Declared vector variables stand as written, index included, without entering the name
        // map or taking a register.
        if (in_table(vector_variables, vector_variable_count, cut_at(text, '[').c_str())) return vp_string(text);
    } else if (in_table(vector_variables, vector_variable_count, text) ||
               in_table(scalar_variables, scalar_variable_count, text)) {
        return vp_string(text);
    }
    // Sign prefix.
    int kind = 0;
    // From here `rest` is the operand without its sign, and `kind` says which prefix to put back
    // on the result.
    std::string rest = text;
    if (text[0] == '1' && text[1] == '-') {
        kind = 2;
        rest = text + 2;
    } else if (text[0] == '-') {
        kind = 1;
        rest = text + 1;
        // A negated scalar variable stands as written, like the plain one above.
        if (!numb(rest.c_str()) && in_table(scalar_variables, scalar_variable_count, rest.c_str()))
            return vp_string(text);
    }
    bool d3d = target_family == 0;
    if (numb(text)) {
        std::string num = text;
        // Direct3D literals are given a decimal point and a suffix: "2" and "2f" both become
        // "2.0f", and "2.5f" stays as it is.
        if (d3d) {
            if (num.empty() || num == "-") return vp_string(num.c_str());
            if (num.back() == 'f') num.pop_back();
            snprintf(result, sizeof(result), num.find('.') == std::string::npos ? "%s.0f" : "%sf", num.c_str());
        } else {
            // GLSL without a version line knows no "f" suffix.
            if (!num.empty() && num.back() == 'f') num.pop_back();
            // Here "2" becomes "2.0" and "2.5f" becomes "2.5".
            snprintf(result, sizeof(result), num.find('.') == std::string::npos ? "%s.0" : "%s", num.c_str());
        }
        return vp_string(result);
    }
    // Predefined scalars.
    for (const ScalarRow& s : SCALARS)
        if (rest == s.name) {
            // The scalar is replaced by its component and goes on through the ordinary lookup:
            // "1-SCALAR_HALF" continues as "trigo_cst2.w" with its complement kept in `kind`.
            if (current_pass >= 0 && current_pass < VP_PASS_SLOTS) predefined_usage[current_pass][s.predefined] = 1;
            rest = s.target;
            break;
        }
    if (rest == "ZSCALE" || rest == "SPRITEZVALUE") {
        const char* z = target_family == 1 ? "0.00002" : "0.00002f";
        snprintf(result, sizeof(result), "%s%s", kind == 2 ? one : kind == 1 ? "-" : "", z);
        return vp_string(result);
    }
    // Registers named in the source.
    if (rest.size() >= 2 && rest[0] == 'r' && is_digit(rest[1])) {
        // The second digit depends on the dialect: r10 and r11 are read everywhere, r12 to r16
        // need high_level_flag, and r17 to r31 need hlsl_flag.
        int n = rest[1] - '0';
        char c2 = rest.size() > 2 ? rest[2] : 0;
        if (n == 1 && (c2 == '0' || c2 == '1')) n = 10 + (c2 - '0');
        else if (n == 1 && c2 >= '2' && c2 <= '6' && high_level_flag) n = 10 + (c2 - '0');
        else if (n == 1 && c2 >= '7' && c2 <= '9' && hlsl_flag) n = 10 + (c2 - '0');
        else if (n == 2 && is_digit(c2) && hlsl_flag) n = 20 + (c2 - '0');
        else if (n == 3 && (c2 == '0' || c2 == '1') && hlsl_flag) n = 30 + (c2 - '0');
        std::string sel;
        if (rest.find('[') == std::string::npos && rest.find('.') != std::string::npos) sel = rest.substr(rest.find('.'));
        used_registers[n] = 1;
        // Marking the register as a variable's keeps the search below from giving it to a new
        // name. Inside a macro, r0 to r11 are left unmarked.
        if (!(expanding_macro && n <= 11)) variable_registers[n] = 1;
        if (kind == 2) snprintf(result, sizeof(result), glsl ? "1.0 - r%d%s" : "1 - r%d%s", n, sel.c_str());
        else snprintf(result, sizeof(result), kind == 1 ? "-r%d%s" : "r%d%s", n, sel.c_str());
        return vp_string(result);
    }
    // Base and component selection.
    std::string base = rest, sel;
    // Indexed operands are excluded because a dot may stand inside the index; they are split by
    // bracket below.
    if (rest.find('.') != std::string::npos && rest.find('[') == std::string::npos) {
        base = cut_at(rest.c_str(), '.');
        sel = rest.substr(rest.find('.'));
    }
    bool variable_index = false;
    int constant_index = -1;
    std::string name = base;
    if (base.find('[') != std::string::npos) {
        size_t open = rest.find('[');
        int close = closing_bracket(rest.c_str(), (int)open);
        if (close < 0) {
            fail_syntax(text);
            return vp_string("");
        }
        // While this is set, the index is resolved as an index: WIndices is then not wrapped in
        // float(). It has to be cleared on every way out of this block.
        resolving_index = 1;
        std::string index = rest.substr(open + 1, close - open - 1);
        name = rest.substr(0, open);
        size_t dot = rest.find('.', close);
        // The selection is searched for after the closing bracket, so "tab[k.x].y" gives ".y".
        sel = dot == std::string::npos ? "" : rest.substr(dot);
        bool digits = !index.empty() && index.find_first_not_of("0123456789") == std::string::npos;
        if (digits) {
            constant_index = atoi(index.c_str());
            // With hlsl_flag the index becomes part of the key, so each numbered element has its
            // own entry in the name map.
            if (hlsl_flag) base = name + "[" + std::to_string(constant_index) + "]";
            else base = name;  // the register dialects number the element's register below
        } else {
            variable_index = true;
            int t = new_temp_register();
            if (t < 0) {
                resolving_index = 0;
                fail_syntax(text);
                return vp_string("");
            }
            char dest[16];
            bool c_like = hlsl_flag != 0;
            // The C-like dialects index with a scalar, so the index is computed into x alone.
            snprintf(dest, sizeof(dest), c_like ? "r%d.x" : "r%d", t);
            std::string idx = compile(index.c_str(), dest, current_lines ? current_lines : &aux_lines);
            // The temporary is released as soon as the index is compiled; the lines that load the
            // address register follow directly and take no other temporary in between.
            close_temp_register();
            if (c_like) {
                // GLSL without a version line indexes arrays with integers only.
                base = target_family == 1 ? name + "[int(" + idx + ")]" : name + "[" + idx + "]";
            } else if (target_family == 1) {
                // ARB: an index counts elements; the address register counts rows, so the index
                // of a matrix array is scaled by its four rows first.
                CList<Code>* to = current_lines ? current_lines : &aux_lines;
                char line[256];
                // Called for its effect: it sets last_constant_width for this array. With a width
                // of 4, index i is multiplied by 4.0 before ARL loads it.
                is_constant(name.c_str());
                if (last_constant_width > 1) {
                    snprintf(line, sizeof(line), "MUL %s.x,%s,%d.0", dest, idx.c_str(), last_constant_width);
                    AddInst(to, line);
                    snprintf(line, sizeof(line), "ARL A0.x,%s.x", dest);
                } else {
                    snprintf(line, sizeof(line), "ARL A0.x,%s", idx.c_str());
                }
                AddInst(to, line);
                base = name;
            } else if (target_family == 0) {
                char line[256];
                snprintf(line, sizeof(line), high_level_flag ? "mova a0.x,%s" : "mov a0.x,%s", idx.c_str());
                AddInst(current_lines ? current_lines : &aux_lines, line);
                base = name;
            } else {
                emit_instruction(VP_OP_MOV, "a0.x", idx.c_str(), nullptr, current_lines ? current_lines : &aux_lines);
                base = name;
            }
        }
        resolving_index = 0;
    }
    // Name maps.
    NameEntry* found = nullptr;
    // A macro's own names are searched first, so they hide the same names of the program.
    if (expanding_macro)
        for (NameEntry* e = local_name_map.first; e && !found; e = e->next)
            if (strcmp(e->key, base.c_str()) == 0) found = e;
    for (NameEntry* e = name_map.first; e && !found; e = e->next)
        if (strcmp(e->key, base.c_str()) == 0) found = e;
    std::string target;
    int entry_kind = 0;
    if (found) {
        // Uses are counted only outside macros and while unknown names are being reported.
        if (!expanding_macro && report_unknown_names) found->uses++;
        target = found->target;
        entry_kind = found->kind;
    } else {
        // First sight of the name: constants are tried before outputs, outputs before inputs, and
        // what remains becomes a variable. The kinds stored are 1 for a constant, 2 for a
        // variable, 3 for an input and 4 for an output.
        bool constant = false;
        if (pixel_mode) {
            if (is_ps_constant(base.c_str())) {
                constant = true;
                // last_constant_index was set by the successful lookup just before, so nothing may
                // call a constant lookup in between.
                target = target_family == 0 && !hlsl_flag ? "c" + std::to_string(last_constant_index) : base;
            }
        }
        if (!constant && !pixel_mode) {
            if (is_constant(cut_at(base.c_str(), '[').c_str())) {
                constant = true;
                target = (target_family == 0 || target_family == 2) && !hlsl_flag ? "c" + std::to_string(last_constant_index) : base;
            }
        }
        NameEntry* e = nullptr;
        if (constant) {
            entry_kind = 1;
        } else if (AliasPair* out = find_output(this, base.c_str())) {
            entry_kind = 4;
            target = out->target;
        } else if (AliasPair* in = is_input(base.c_str())) {
            entry_kind = 3;
            target = in->target;
        } else {
            entry_kind = 2;
            int n = -1;
            if (!expanding_macro) {
                // HLSL needs a declaration, so first sight in a plain use is a fault. A register
                // is still assigned, which lets the statement be finished.
                if (hlsl_flag && declaring == 0) fail_syntax(statement_text);
                for (int r = 0; r < VP_REGISTERS && n < 0; r++)
                    if (variable_registers[r] == 0 && temporary_registers[r] != 666) n = r;
                if (n >= 0) {
                    variable_registers[n] = used_registers[n] = 1;
                    variable_register_count++;
                }
            } else {
                // A macro's variable takes a register that is free in both tables and is marked as
                // a temporary, not as a variable of the program.
                for (int r = 0; r < VP_REGISTERS && n < 0; r++)
                    if (variable_registers[r] == 0 && temporary_registers[r] == 0) n = r;
                if (n >= 0) temporary_registers[n] = used_registers[n] = 1;
            }
            if (n < 0) {
                // Every register is held: the variable cannot have one.
                fail_syntax(text);
                return vp_string("");
            }
            target = "r" + std::to_string(n);
            if (base.size() > 511) {
                fail_syntax(text);
                return vp_string("");
            }
            // A macro's variable goes to the local map, so it does not become a name of the
            // program. Constants, inputs and outputs are entered in the main map even when first
            // met inside a macro.
            e = (expanding_macro ? local_name_map : name_map).Append();
        }
        if (!e) e = name_map.Append();
        e->kind = entry_kind;
        vp_copy(e->target, sizeof(e->target), target.c_str());
        vp_copy(e->statement, sizeof(e->statement), statement_text);
        // Constants are entered as not declared; variables, inputs and outputs are.
        e->declared = entry_kind >= 2;
        e->uses = 0;
        vp_copy(e->key, sizeof(e->key), base.c_str());
    }
    if (pixel_mode && hlsl_flag) pixel_reads(target);
    std::string formed;
    // A name found in the map has not been through is_constant in this call, and resolving the
    // index may have looked up another constant. The lookup is repeated so that
    // last_constant_index and last_constant_width belong to this array.
    if ((constant_index >= 0 || variable_index) && entry_kind == 1 && !hlsl_flag) is_constant(name.c_str());
    if (constant_index >= 0 && !hlsl_flag && target_family == 1 && entry_kind == 1) {
        // ARB programs: a constant element by its first row.
        int k = constant_index * last_constant_width;
        formed = target + "[" + std::to_string(k) + "]" + sel;
    } else if (constant_index >= 0 && !hlsl_flag && entry_kind == 1) {
        // The assembly effect and the CPU: the element's first register.
        formed = "c" + std::to_string(last_constant_index + constant_index * last_constant_width) + sel;
    } else if (variable_index && entry_kind == 1 && !hlsl_flag && target_family == 1) {
        // This is the form arb_row extends with "+r" when the element is used as a matrix.
        formed = target + "[A0.x]" + sel;
    } else if (variable_index && entry_kind == 1 && (target_family == 0 || target_family == 2) && !hlsl_flag) {
        // The array's first register is a fixed offset inside the brackets: an array starting at
        // c10 is written "c[10+a0.x]".
        formed = "c[" + std::to_string(last_constant_index) + "+a0.x]" + sel;
    } else {
        formed = target + sel;
    }
    std::string prefix = kind == 2 ? one : kind == 1 ? "-" : "";
    // In arithmetic the index vector is converted to float, as this GLSL does not do it by itself;
    // inside an index the caller adds int() instead.
    if (glsl && resolving_index == 0 && target == "WIndices") formed = "float(" + formed + ")";
    snprintf(result, sizeof(result), "%s%s", prefix.c_str(), formed.c_str());
    return vp_string(result);
}
