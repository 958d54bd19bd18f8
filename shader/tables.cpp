// The compiler's tables: output lines, registers, constants, bindings, and the operations that
// start, empty and end a compilation.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/str.h"
#include "shader/emulated.h"
#include "shader/vertexprogram.h"

// Holds the fixed-size tables and line lists that one shader compilation fills, with the calls
// that claim entries, find them by name and release them. Generated text goes through AddInst or
// AddInst2, which settle its spelling, length and closing ";" before it joins a list. A full table
// or an overlong line doesn't stop the work: it shows as -1, false or a raised syntax_error, which
// the caller has to look at. Constant lookups leave their result in last_constant_index and
// last_constant_width, and the set_translate calls rely on that. reset prepares the object for
// another compilation, and the destructor builds on Free.
thread_local char RIF[8] = "r31", RIFTMP[8] = "r30", RIFTMP2[8] = "r29";
thread_local char shexa_tmp[5];
thread_local int vp_ring_fault = 0;

// Registers a constant takes per element, by kind (0 none, 1 matrix, 2 vector, 3 scalar).
static const int LENGTH_VAR[4] = {0, 4, 1, 1};

// A kind word carries the kind in its low 16 bits and an array's element count above them. An
// array of 3 matrices is 3 * 65536 + 1 = 196609; the mask leaves 1, which gives 4 registers. A
// kind outside the table gives 0.
static int length_of(int kind_word) {
    int kind = kind_word & 0xFFFF;
    return kind >= 0 && kind < 4 ? LENGTH_VAR[kind] : 0;
}

const char* const VP_SECTION_NAMES[VP_SECTION_COUNT] = {
    "POSITION", "DIFFUSE",  "SPECULAR", "MAPPING0", "MAPPING1", "MAPPING2", "MAPPING3",
    "MAPPING4", "MAPPING5", "MAPPING6", "MAPPING7", "SHADER",   "FUNCTIONS", "PSFUNCTIONS"};

// Cuts text that doesn't fit and ends the result with a zero either way. size has to be at least
// 1, because size - 1 is computed unsigned.
void vp_copy(char* dst, size_t size, const char* src) {
    size_t n = strlen(src);
    if (n >= size) n = size - 1;
    memcpy(dst, src, n);
    dst[n] = 0;
}

// ---------------------------------------------------------------------------------------------
// Work strings

char* vp_string() {
    static thread_local char spare[64];
    // With the counter outside 0..1023, newString is not called. The caller gets an empty spare
    // buffer and vp_ring_fault records the event. The spare is one per thread, so a second call in
    // this state hands out the same memory and clears it.
    if (nstrings < 0 || nstrings >= 1024) {
        vp_ring_fault = 1;
        spare[0] = 0;
        return spare;
    }
    char* s = newString();
    s[0] = 0;
    return s;
}

char* vp_string(const char* text) {
    char* s = vp_string();
    size_t n = strlen(text);
    // A work string is treated as 63 characters plus the terminator, which is also the size of the
    // spare buffer. Longer text is cut and raises vp_ring_fault, so the loss can be noticed.
    if (n > 63) {
        vp_ring_fault = 1;
        n = 63;
    }
    memcpy(s, text, n);
    s[n] = 0;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Name maps

NameEntry* NameMap::Append() {
    // The entry joins at the tail, so the list stays in order of insertion; Translate depends on
    // that to prefer the newest entry. The map owns it, and the key is still to be filled in by
    // the caller.
    NameEntry* e = new NameEntry;
    e->prev = last;
    if (last) last->next = e;
    else first = e;
    last = e;
    count++;
    return e;
}

void NameMap::Free() {
    NameEntry* e = first;
    while (e) {
        // next has to be read before the entry is deleted.
        NameEntry* n = e->next;
        delete e;
        e = n;
    }
    // cursor is cleared with the ends so that it can't point at a deleted entry. The map is then
    // empty and can be filled or freed again.
    first = last = cursor = nullptr;
    count = 0;
}

// ---------------------------------------------------------------------------------------------
// Construction and life cycle

CVertexProgram::CVertexProgram() {
    for (int t = 0; t < VP_TECHNIQUES; t++)
        for (int p = 0; p < VP_PASSES; p++) RS_Reset(&pass_states[t][p]);
    for (auto& row : attribute_locations)
        for (int& v : row) v = -666;
    line_buffer.str[0] = 0;
    // This one entry stands for registers in general: Translate returns it for register names, so
    // it needs its kind before any lookup.
    register_entry.kind = 2;
}

CVertexProgram::~CVertexProgram() {
    // Free leaves the register names and the section texts alone, so both are released here after
    // it.
    Free();
    for (char*& n : register_names) {
        free(n);
        n = nullptr;
    }
    release_sections();
}

void CVertexProgram::release_sections() {
    for (auto& kind : sections)
        for (auto& tech : kind)
            for (char*& text : tech) {
                free(text);
                // The null lets reset and the destructor both run this without freeing a text
                // twice.
                text = nullptr;
            }
}

void CVertexProgram::cleanbuffs() {
    output_lines.Free();
    declaration_lines.Free();
    pixel_declaration_lines.Free();
    input_struct_lines.Free();
    aux_lines.Free();
    vertex_global_lines.Free();
    pixel_global_lines.Free();
    vertex_function_lines.Free();
    pixel_function_lines.Free();
    for (int i = 0; i < VP_PASS_SLOTS; i++) {
        pass_vertex_lines[i].Free();
        pass_pixel_lines[i].Free();
        pass_vertex_entry_lines[i].Free();
        pass_pixel_entry_lines[i].Free();
        pass_vertex_function_lines[i].Free();
        pass_pixel_function_lines[i].Free();
        pass_state_lines[i].Free();
        vertex_temps[i].Free();
        vertex_preamble[i].Free();
    }
}

// Most slots are empty: the sanitizer builds take a stack trace for every free, null or not.
static void free_names(char** table, int n) {
    for (int i = 0; i < n; i++)
        if (table[i]) {
            free(table[i]);
            // A freed slot goes back to null, which the lookups that test for null read as unused.
            // The count belonging to the table is the caller's to reset.
            table[i] = nullptr;
        }
}

// Returns the tables, error state and line lists to their starting values, releasing what they
// own. target_family and high_level_flag, which AddInst reads, are not touched here.
void CVertexProgram::reset(int kind) {
    // 1. switches and counters of the effect
    memset(predefined_usage, 0, sizeof(predefined_usage));
    for (CEmulatedVertexProgram*& e : emulated_programs) {
        // The emulated programs are owned by this table; current_emulated_program is cleared after
        // the loop because it could otherwise refer to a deleted one.
        delete e;
        e = nullptr;
    }
    current_emulated_program = nullptr;
    dialect_error[0] = 0;
    respell_lines = terminate_statements = 0;
    version300 = points = tiled_technique = 0;
    fsr_technique = 0;
    fsr_mode = 0;
    sharpen_slot_enabled[0] = sharpen_slot_enabled[1] = 0;
    pixel_inputs_as_globals = 0;
    memset(library_inserted, 0, sizeof(library_inserted));
    animation_kind = kind;
    pass_count = 0;
    vector_variable_count = scalar_variable_count = defined_name_count = 0;
    vector_destinations.clear();
    destination_is_output = 0;
    technique_count = 0;
    memset(technique_caps, 0, sizeof(technique_caps));
    memset(technique_pass_count, 0, sizeof(technique_pass_count));
    memset(pass_state_given, 0, sizeof(pass_state_given));
    memset(pass_output_mask, 0, sizeof(pass_output_mask));
    memset(position_form, 0, sizeof(position_form));
    has_pixel_program = 0;
    open_loops = 0;
    // 2. error state
    syntax_error = render_state_error = braces_error = modifier_error = 0;
    unknown_name_error = unused_warning = condition_error = call_error = loop_error = 0;
    error_text[0] = error_statement[0] = render_state_error_text[0] = 0;
    unknown_name_text[0] = unused_statement[0] = unused_name[0] = 0;
    call_error_text[0] = loop_error_text[0] = 0;
    error_line = error_source_line = -1;
    // 3. function tables
    vs_function_count = ps_function_count = 0;
    vs_functions_compiled = ps_functions_compiled = 0;
    for (int i = 0; i < VP_FUNCTIONS; i++) {
        vs_functions[i].name[0] = ps_functions[i].name[0] = 0;
        function_markers[i] = function_passes[i] = -1;
    }
    macros.Free();
    // 4. registers and the name memo; used_registers starts cleared too
    clear_registers();
    // clear_registers leaves used_registers alone, so the record of registers handed out outlives
    // a plain clearing and has to be wiped separately.
    memset(used_registers, 0, sizeof(used_registers));
    // 5. line lists
    cleanbuffs();
    // 6. counts
    constant_slot_count = 0;
    input_alias_count = output_alias_count = pixel_input_alias_count = 0;
    variable_register_count = 0;
    // 7. render states
    RS_Reset(&RS);
    for (int t = 0; t < VP_TECHNIQUES; t++)
        for (int p = 0; p < VP_PASSES; p++) RS_Reset(&pass_states[t][p]);
    // 8. pixel vectors and matrices
    free_names(ps_vector_names, VP_CONSTANT_SLOTS);
    free_names(ps_matrix_names, VP_CONSTANT_SLOTS);
    // The counts must drop together with the names: is_psvector and is_psmatrix compare each entry
    // below the count without a null test.
    ps_vector_count = ps_matrix_count = 0;
    // 9. owned names and values
    free_names(register_names, VP_REGISTERS);
    free_names(constant_names, VP_CONSTANT_SLOTS);
    free_names(constant_values, VP_CONSTANT_SLOTS);
    memset(constant_kinds, 0, sizeof(constant_kinds));
    free_names(pixel_constant_names, VP_CONSTANT_SLOTS);
    free_names(pixel_constant_values, VP_CONSTANT_SLOTS);
    memset(pixel_constant_kinds, 0, sizeof(pixel_constant_kinds));
    pixel_constant_count = 0;
    free_names(texture_names, VP_TEXTURES);
    free_names(vertex_texture_names, VP_TEXTURES);
    texture_count = vertex_texture_count = 0;
    // The alias tables are only zeroed; names and targets are not freed here.
    memset(input_aliases, 0, sizeof(input_aliases));
    memset(output_aliases, 0, sizeof(output_aliases));
    memset(pixel_input_aliases, 0, sizeof(pixel_input_aliases));
    release_sections();
}

// Releases less than reset does: error state, register names and section texts stay.
// constant_slot_count also stays, which is_constant copes with because it skips null names.
void CVertexProgram::Free() {
    vector_variable_count = scalar_variable_count = 0;
    free_names(texture_names, VP_TEXTURES);
    free_names(vertex_texture_names, VP_TEXTURES);
    texture_count = vertex_texture_count = 0;
    free_names(constant_names, VP_CONSTANT_SLOTS);
    free_names(constant_values, VP_CONSTANT_SLOTS);
    free_names(pixel_constant_names, VP_CONSTANT_SLOTS);
    free_names(pixel_constant_values, VP_CONSTANT_SLOTS);
    free_names(ps_vector_names, VP_CONSTANT_SLOTS);
    free_names(ps_matrix_names, VP_CONSTANT_SLOTS);
    for (int t = 0; t < VP_TECHNIQUES; t++)
        for (int p = 0; p < VP_PASSES; p++) RS_Reset(&pass_states[t][p]);
    cleanbuffs();
    macros.Free();
    local_name_map.Free();
    name_map.Free();
    for (CEmulatedVertexProgram*& e : emulated_programs) {
        delete e;
        e = nullptr;
    }
    current_emulated_program = nullptr;
}

// True when value_coef is a parameter and Range is not. A parameter here is a vertex constant
// without a value, or a pixel vector; a vertex constant that was given a value through
// set_translate_constant no longer counts.
bool CVertexProgram::isValueCoef() {
    auto parameter = [&](const char* name) {
        for (int i = 0; i < constant_slot_count; i++)
            if (constant_names[i] && !constant_values[i] && strcmp(constant_names[i], name) == 0)
                return true;
        for (int i = 0; i < ps_vector_count; i++)
            if (ps_vector_names[i] && strcmp(ps_vector_names[i], name) == 0) return true;
        return false;
    };
    return !parameter("Range") && parameter("value_coef");
}

void CVertexProgram::fail_syntax(const char* text) {
    // The first message wins: later failures still raise the flag but can't replace the text. Text
    // that is already there is kept even when syntax_error is not yet set.
    if (!syntax_error && !error_text[0]) vp_copy(error_text, sizeof(error_text), text);
    syntax_error = 1;
}

void CVertexProgram::fail_at(const char* text) {
    // Unlike fail_syntax, this looks only at the error flags and not at the text, so it replaces a
    // message left in error_text while none of the three flags is set.
    if (!syntax_error && !modifier_error && !unknown_name_error) vp_copy(error_text, sizeof(error_text), text);
    syntax_error = 1;
}

// ---------------------------------------------------------------------------------------------
// Appending lines

// True when `word` stands in the line as a whole word (not inside a longer name).
static bool has_word(const char* line, const char* word) {
    size_t n = strlen(word);
    for (const char* p = strstr(line, word); p; p = strstr(p + 1, word)) {
        // A letter, digit or underscore on either side makes the match part of a longer name.
        // Searching "if" in "diff if (a)" rejects the hit after the "d", moves on by one character
        // and accepts the second. At the end of the line p[n] is the terminator, which counts as a
        // boundary.
        bool before = p == line || !(isalnum((unsigned char)p[-1]) || p[-1] == '_');
        bool after = !(isalnum((unsigned char)p[n]) || p[n] == '_');
        if (before && after) return true;
    }
    return false;
}

static void append_line(CList<Code>* list, const char* text) {
    Code* c = list->InsertLast();
    size_t n = strlen(text);
    // The last guard for the fixed line buffer. It cuts silently, so callers have to raise the
    // error for an overlong line themselves.
    if (n > VP_LINE_MAX) n = VP_LINE_MAX;
    memcpy(c->str, text, n);
    c->str[n] = 0;
}

// Recognises lines that take no ";": empty ones, those with a brace, and those with a loop or
// branch keyword as a whole word. "for (i = 0; i < 4; i++)" qualifies, while "format = 1" does
// not, since "for" runs on into "m".
bool vp_control_line(const char* line) {
    return !line[0] || strchr(line, '{') || strchr(line, '}') || has_word(line, "for") || has_word(line, "while") ||
           has_word(line, "if") || has_word(line, "else");
}

void CVertexProgram::AddInst(CList<Code>* list, const char* given) {
    std::string spelled = respell_lines ? respell(given) : std::string();
    const char* line = respell_lines ? spelled.c_str() : given;
    // Control lines are set apart only for target_family 1. For other families a line with a brace
    // is handled like any statement and gets its ";" when terminate_statements is set.
    bool control = target_family == 1 && line[0] && vp_control_line(line);
    // A GLSL statement line gets its ";" here or when the program text is assembled.
    bool terminated = terminate_statements || (target_family == 1 && high_level_flag && line[0]);
    if (!control && terminated && strlen(line) + 1 > VP_LINE_MAX) {
        // The ";" would not fit the line: a line this long is a fault of the statement.
        fail_syntax(line);
        // The line is stored even though the compilation has failed. If it is also too long
        // without the ";", AddInst2 reports it again, which leaves the first message in place.
        AddInst2(list, line);
        return;
    }
    if (!terminate_statements || control) {
        AddInst2(list, line);
        return;
    }
    char buf[VP_LINE_MAX + 1];
    // Nothing is cut here: terminate_statements being set means the length test above has run, so
    // the line, its ";" and the terminator fit in VP_LINE_MAX + 1 bytes.
    snprintf(buf, sizeof(buf), "%s;", line);
    append_line(list, buf);
}

void CVertexProgram::AddInst2(CList<Code>* list, const char* given) {
    std::string spelled = respell_lines ? respell(given) : std::string();
    const char* line = respell_lines ? spelled.c_str() : given;
    // The error has to be raised before append_line, which shortens the text without telling
    // anyone.
    if (strlen(line) > VP_LINE_MAX) fail_syntax(line);
    append_line(list, line);
}

void CVertexProgram::AddInst00(CList<Code>* list, const char* line) { AddInst2(list, line); }

// ---------------------------------------------------------------------------------------------
// Registers

int CVertexProgram::new_register() {
    // Takes the lowest free register, or returns -1 when there is none. A temporary mark of 666
    // bars a register, but a mark of 1 does not. With 0 and 1 held by variables and 2 marked 1,
    // this returns 2, while new_temp_register skips it and returns 3.
    for (int n = 0; n < VP_REGISTERS; n++)
        if (variable_registers[n] == 0 && temporary_registers[n] != 666) {
            variable_registers[n] = used_registers[n] = 1;
            return n;
        }
    return -1;
}

int CVertexProgram::new_temp_register() {
    for (int n = 0; n < VP_REGISTERS; n++)
        if (variable_registers[n] == 0 && temporary_registers[n] == 0) {
            temporary_registers[n] = used_registers[n] = 1;
            return n;
        }
    return -1;
}

// Ends the temporaries marked 1 and keeps registers marked 666 reserved. used_registers is not
// changed, so it still shows that they were needed.
void CVertexProgram::close_temp_register() {
    statement_register_mark = variable_register_count;
    for (int& t : temporary_registers)
        if (t == 1) t = 0;
}

// Ends only the temporaries from start upwards, so with start 5 those in registers 0 to 4 survive.
// A negative start scans from 0, but the mark keeps the value as given.
void CVertexProgram::close_temp_register(int start) {
    statement_register_mark = start;
    for (int n = start < 0 ? 0 : start; n < VP_REGISTERS; n++)
        if (temporary_registers[n] == 1) temporary_registers[n] = 0;
}

void CVertexProgram::clear_registers() {
    name_map.Free();
    variable_register_count = 0;
    memset(variable_registers, 0, sizeof(variable_registers));
    memset(temporary_registers, 0, sizeof(temporary_registers));
}

NameEntry* CVertexProgram::Translate(const char* name) {
    // The first letter alone decides, and the map is not searched for such names. The result is a
    // member shared by all of them, so a change made through it shows for each, and it must not be
    // deleted.
    if (name[0] == 'r') return &register_entry;
    NameEntry* found = nullptr;
    // The loop runs to the end on purpose of its result: with a key entered twice, the later entry
    // is the one returned.
    for (NameEntry* e = name_map.first; e; e = e->next)
        if (strcmp(e->key, name) == 0) found = e;
    return found;
}

void CVertexProgram::set_register(int reg, const char* name) {
    // Also absorbs the -1 that the register calls return when none is free.
    if (reg < 0 || reg >= VP_REGISTERS) return;
    free(register_names[reg]);
    // The table keeps its own copy, so the caller still owns name.
    register_names[reg] = strdup(name);
}

// ---------------------------------------------------------------------------------------------
// Bindings

void CVertexProgram::new_input_register(const char* name, const char* target) {
    // A full table turns into a syntax error naming the binding, and the binding is dropped. The
    // two output variants below behave the same way on their own tables.
    if (input_alias_count >= VP_ALIASES) {
        fail_syntax(name);
        return;
    }
    input_aliases[input_alias_count++] = {name, target};
}

void CVertexProgram::new_output_register(const char* name, const char* target) {
    if (output_alias_count >= VP_ALIASES) {
        fail_syntax(name);
        return;
    }
    output_aliases[output_alias_count++] = {name, target};
}

void CVertexProgram::new_output2_register(const char* name, const char* target) {
    if (pixel_input_alias_count >= VP_ALIASES) {
        fail_syntax(name);
        return;
    }
    pixel_input_aliases[pixel_input_alias_count++] = {name, target};
}

AliasPair* CVertexProgram::is_input(const char* name) {
    AliasPair* found = nullptr;
    // Duplicates are accepted when bindings are added, and the last one wins here. The result
    // points into the table itself.
    for (int i = 0; i < input_alias_count; i++)
        if (strcmp(input_aliases[i].name, name) == 0) found = &input_aliases[i];
    return found;
}

// ---------------------------------------------------------------------------------------------
// Vertex constants

bool CVertexProgram::new_constant(char* name, int kind) { return new_constant(name, kind, 0); }

// Takes over name whether it succeeds or not, so the caller must not free or use it after a false.
// A count of 0 means a plain constant and reserves one element.
bool CVertexProgram::new_constant(char* name, int kind, int count) {
    long slots = (long)length_of(kind) * (count > 0 ? count : 1);
    // The count must fit the upper half of the kind word, hence the limit of 0xFFFF. The slots are
    // added up before anything is stored, so a refusal leaves the table unchanged.
    if (count < 0 || count > 0xFFFF || constant_slot_count + slots > VP_CONSTANT_SLOTS) {
        // The name was handed over: it is released with the refusal.
        fail_syntax(name);
        free(name);
        return false;
    }
    int slot = constant_slot_count;
    // A kind of length 0 doesn't advance constant_slot_count, so the next constant lands on the
    // same slot and the name already there has to be released.
    free(constant_names[slot]);
    constant_names[slot] = name;
    // Only the first slot of a constant gets the name and kind. An array of 3 matrices stores
    // 196609 there and moves the count on by 4 * 3 = 12; the slots between carry no name of their
    // own.
    constant_kinds[slot] = count > 0 ? count * 65536 + kind : kind;
    constant_slot_count += (int)slots;
    return true;
}

char* CVertexProgram::is_constant(const char* name) {
    for (int i = 0; i < constant_slot_count; i++)
        if (constant_names[i] && strcmp(constant_names[i], name) == 0) {
            last_constant_index = i;
            // The width is that of one element, so an array of matrices also gives 4. When the
            // name isn't found, index and width keep their values from an earlier lookup.
            last_constant_width = length_of(constant_kinds[i]);
            return constant_names[i];
        }
    return nullptr;
}

// Takes over value in both cases: it replaces the old one, or is freed when the name is unknown.
// In the second case the returned index comes from an earlier lookup and says nothing about this
// name.
int CVertexProgram::set_translate_constant(const char* name, char* value) {
    if (is_constant(name)) {
        free(constant_values[last_constant_index]);
        constant_values[last_constant_index] = value;
    } else {
        free(value);
    }
    return last_constant_index;
}

// ---------------------------------------------------------------------------------------------
// Pixel constants, vectors and matrices

static bool append_name(CVertexProgram* vp, char** table, int* count, char* name) {
    if (*count >= VP_CONSTANT_SLOTS) {
        // The message is copied out of name, so this has to come before the free.
        vp->fail_syntax(name);
        free(name);
        return false;
    }
    table[(*count)++] = name;
    return true;
}

bool CVertexProgram::new_ps_constant(char* name) {
    // The index is noted before append_name raises the count, so the kind ends up beside its name.
    int n = pixel_constant_count;
    if (!append_name(this, pixel_constant_names, &pixel_constant_count, name)) return false;
    pixel_constant_kinds[n] = 1;
    return true;
}

bool CVertexProgram::new_ps_matrix(char* name) {
    int n = pixel_constant_count;
    if (!append_name(this, pixel_constant_names, &pixel_constant_count, name)) return false;
    pixel_constant_kinds[n] = 4;
    return true;
}

static int last_pixel_constant(CVertexProgram* vp, const char* name) {
    // The latest declaration of a name wins, in contrast to is_constant, which stops at the first.
    int found = -1;
    for (int i = 0; i < vp->pixel_constant_count; i++)
        if (vp->pixel_constant_names[i] && strcmp(vp->pixel_constant_names[i], name) == 0) found = i;
    return found;
}

// Constants and matrices share one table and pixel_constant_kinds is not consulted. The width
// reported depends on which lookup was called: 1 here, 4 from is_ps_matrix.
char* CVertexProgram::is_ps_constant(const char* name) {
    int i = last_pixel_constant(this, name);
    if (i < 0) return nullptr;
    last_constant_index = i;
    last_constant_width = 1;
    return pixel_constant_names[i];
}

char* CVertexProgram::is_ps_matrix(const char* name) {
    int i = last_pixel_constant(this, name);
    if (i < 0) return nullptr;
    last_constant_index = i;
    last_constant_width = 4;
    return pixel_constant_names[i];
}

// Ownership of value and the meaning of the index on a miss are as in set_translate_constant.
int CVertexProgram::set_translate_ps_constant(const char* name, char* value) {
    if (is_ps_constant(name)) {
        free(pixel_constant_values[last_constant_index]);
        pixel_constant_values[last_constant_index] = value;
    } else {
        free(value);
    }
    return last_constant_index;
}

int CVertexProgram::set_translate_ps_matrix(const char* name, char* value) {
    if (is_ps_matrix(name)) {
        free(pixel_constant_values[last_constant_index]);
        pixel_constant_values[last_constant_index] = value;
    } else {
        free(value);
    }
    return last_constant_index;
}

bool CVertexProgram::new_psvector(char* name) {
    return append_name(this, ps_vector_names, &ps_vector_count, name);
}

bool CVertexProgram::new_psmatrix(char* name) {
    return append_name(this, ps_matrix_names, &ps_matrix_count, name);
}

// Returns the position in the vector table or -1, and leaves last_constant_index and
// last_constant_width as they were.
int CVertexProgram::is_psvector(const char* name) const {
    for (int i = 0; i < ps_vector_count; i++)
        if (strcmp(ps_vector_names[i], name) == 0) return i;
    return -1;
}

int CVertexProgram::is_psmatrix(const char* name) const {
    for (int i = 0; i < ps_matrix_count; i++)
        if (strcmp(ps_matrix_names[i], name) == 0) return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Hexadecimal conversion

char hexa_char(int digit) { return "0123456789ABCDEF"[digit & 15]; }

// Reads upper-case digits, as hexa_char writes them. Any other character, lower-case letters
// included, gives 0 and can't be told from a real "0".
int char_hexa(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Writes the low 8 bits as two digits: 200 gives "0xC8", and 300, which is 0x12C, gives "0x2C".
// The result lives in a buffer of the thread that the next call overwrites, so copy it to keep it.
char* str_convert_dec_to_hex(unsigned value) {
    shexa_tmp[0] = '0';
    shexa_tmp[1] = 'x';
    shexa_tmp[2] = hexa_char((value >> 4) & 15);
    shexa_tmp[3] = hexa_char(value & 15);
    shexa_tmp[4] = 0;
    return shexa_tmp;
}
