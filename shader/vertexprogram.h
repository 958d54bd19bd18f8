// The effect compiler: one CVertexProgram per compiled effect. It reads an effect written in the
// system's sectioned effect language (techniques, passes, vertex formats, declarations, code,
// function and macro sections, render states) and turns each pass of the chosen technique into
// program texts of a target dialect: GLSL for the renderer (flags 0x43801).
//
// This header is the one place where the compiler's members are declared. The effect reader and
// the statement translator were described under other names; they map onto these members:
//
//   reader's name            member here               reader's name          member here
//   dialect                  target_family             register_used          variable_registers
//   metal                    metal_target              temp_taken             temporary_registers
//   structured_io            d3d10_syntax              temp_declared          used_registers
//   high_level_glsl          high_level_flag           declared_register_count variable_register_count
//   high_level_hlsl          hlsl_flag                 temp_release_point     statement_register_mark
//   tiled                    tiled_technique           compile_error          syntax_error
//   depth_output             depth_technique           swizzle_error          modifier_error
//   fsr                      fsr_technique             undeclared_error       unknown_name_error
//   tiled_source_a, _b       sharpen_slot_enabled[0,1] code_line              line_buffer
//   pixel_function_flag      outside_pixel_function    scalar_names/count     scalar_variables/count
//   anim_kind                animation_kind            scalar_args            scalar_context
//   blended, morphed         skinned_format, morph_format  writeonly_destination destination_conflict
//   variable_table           constant_names/kinds/values in_call_argument     report_unknown_names
//   effect_register_count    constant_slot_count       function_params        parameter_targets
//   last_constant            last_constant_index/width function_param_types   parameter_kinds
//   pixel_vectors            ps_vector_names/count     vertex_header          vertex_global_lines
//   pixel_matrices           ps_matrix_names/count     pixel_header           pixel_global_lines
//   pixel_constants          pixel_constant_names/kinds/values/numbers
//   textures, vs_textures    texture_names, vertex_texture_names (+ counts)
//   pass_render_states       pass_states               vertex_functions       vertex_function_lines
//   output_mask              pass_output_mask[pass]    pixel_functions        pixel_function_lines
//   vertex_code              pass_vertex_lines[pass]   pixel_code             pass_pixel_lines[pass]
//   vertex_temps             vertex_temps[pass]        vertex_preamble        vertex_preamble[pass]
//   call state of a Macro    Macro::parameter_registers[4]
//   call_error ("parameters error" of the call binding) call_error, with call_error_text
//   the local-variable translation list that Translate searches: name_map
//
// Threads: one object serves one thread at a time. Every working buffer of a compile is either a
// member of the object or a thread_local of the thread that compiles (RS, RIF, RIFTMP, RIFTMP2,
// s_tmp_error, shexa_tmp, the string toolkit's buffers), so two threads may each compile their own
// effect at once. The two library texts (sharpening amount, bump strength) are process-wide
// settings; a read copies them under a lock when it starts.
//
// Capacities are fixed (below); a source that would exceed one fails the read with syntax_error and
// the offending text in error_text, never with a write past a table.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/list.h"
#include "shader/parameters.h"
#include "shader/renderstate.h"

// Flags of read_shader beside the family bits (0x1 OpenGL, 0x2 Direct3D, 0x4000 CPU emulation,
// 0x1000000 Metal), the capabilities (0x800, 0x1000, 0x2000, 0x40000) and the Direct3D 10 forms
// (0x80000): two bits of this system choose the forms that the technique would otherwise choose.
// With the OpenGL family, VP_FLAG_LOW_LEVEL gives ARB programs instead of GLSL; with the
// Direct3D family it gives the assembly effect whatever model the technique names. With the
// Direct3D family, VP_FLAG_HIGH_LEVEL gives the HLSL effect also for a technique without a model
// keyword. The render layer passes neither (0x43801, GLSL).
const unsigned VP_FLAG_HIGH_LEVEL = 0x100000;
const unsigned VP_FLAG_LOW_LEVEL = 0x200000;

// Fixed capacities of the compiler and of the effect language.
const int VP_TEXT_MAX = 131072;      // a working text (source, section, expansion)
const int VP_TOKEN_MAX = 256;        // a token or a statement
const int VP_TECHNIQUES = 4;         // techniques of a source
const int VP_PASSES = 4;             // passes of a technique ([PASS0] to [PASS3])
const int VP_PASS_SLOTS = 8;         // per-pass members keep room for eight
const int VP_CONSTANT_SLOTS = 2048;  // vertex constant registers; also pixel names of each kind
const int VP_TEXTURES = 16;          // texture and vertex texture slots
const int VP_FUNCTIONS = 24;         // user functions per table
const int VP_ALIASES = 32;           // pairs of each binding table
const int VP_REGISTERS = 32;         // temporary registers r0 to r31
const int VP_MACRO_NESTING = 32;     // macros expanded inside one another
const int VP_NAME_MAX = 1023;        // a name, parameter list or declaration of a Macro
const int VP_BODY_MAX = 8319;        // a Macro body
const int VP_LINE_MAX = 255;         // an output line
const int VP_LOCAL_NAMES = 2048;     // vector, scalar and defined names of a body (31 characters)
const int VP_MATRIX_ARRAY_MAX = 192; // matrices of one MATRIX array

// A compile table of N zero-filled elements on the heap. Calloc hands out pages that stay
// unmapped until written, and an effect writes a small part of its tables: kept inside the object
// (about a megabyte each, one per effect the scene holds) they were all touched when made.
template <typename T, size_t N>
class ZeroedTable {
    static_assert(std::is_trivially_default_constructible<T>::value && std::is_trivially_destructible<T>::value,
                  "the table's elements are plain bytes");

public:
    ZeroedTable() : items(static_cast<T*>(std::calloc(N, sizeof(T)))) {
        if (!items) throw std::bad_alloc();
    }
    ~ZeroedTable() { std::free(items); }
    ZeroedTable(const ZeroedTable&) = delete;
    ZeroedTable& operator=(const ZeroedTable&) = delete;
    operator T*() { return items; }
    operator const T*() const { return items; }

private:
    T* items;
};

// Sections of a pass, in the order the vertex sections are compiled.
enum {
    VP_SECTION_POSITION = 0,
    VP_SECTION_DIFFUSE,
    VP_SECTION_SPECULAR,
    VP_SECTION_MAPPING0,  // MAPPING0 to MAPPING7 follow in order
    VP_SECTION_SHADER = VP_SECTION_MAPPING0 + 8,
    VP_SECTION_FUNCTIONS,
    VP_SECTION_PSFUNCTIONS,
    VP_SECTION_COUNT
};
extern const char* const VP_SECTION_NAMES[VP_SECTION_COUNT];  // "POSITION" ... "PSFUNCTIONS"

// One output line: at most 255 characters and the terminating zero.
class Code {
public:
    char str[256];
};

// One user function or macro.
class Macro {
public:
    char name[1024];        // function name (type word removed) or macro name
    char parameters[1024];  // parameter names joined by ","
    char body[8320];        // statements, each ";" turned into a line feed
    int32_t parameter_types[4];  // 1-4 components, 5-8 the same sizes passed inout
    int32_t return_type;         // components of the result, 4 by default
    // Registers of the call binding of the assembly dialect; the fifth slot is the call state,
    // cleared when the entry is parsed.
    int32_t parameter_registers[5];
    char declaration[1024];  // the head up to "{"
};

// One operand name already resolved for the program (or for a macro expansion).
class NameEntry {
public:
    int32_t kind = 0;         // 1 constant, 2 register variable, 3 input, 4 output
    char target[64] = "";     // the text that replaces the base
    char statement[256] = ""; // the statement that made the entry (unused-variable report)
    uint8_t declared = 0;     // 1 for kinds 2 to 4
    int32_t uses = 0;         // times the entry answered while unknown names were reported
    char key[512] = "";       // the base as written
    NameEntry* next = nullptr;
    NameEntry* prev = nullptr;
};

// The doubly linked list of NameEntry records (name_map, local_name_map).
class NameMap {
public:
    NameEntry* first = nullptr;
    NameEntry* last = nullptr;
    NameEntry* cursor = nullptr;
    int count = 0;

    ~NameMap() { Free(); }
    NameEntry* Append();  // a new record at the end
    void Free();          // deletes every record
};

// A binding of an effect-language name to its target text (both constant texts).
class AliasPair {
public:
    const char* name;
    const char* target;
};

class CEmulatedVertexProgram;

class CVertexProgram {
public:
    // --- target dialect and switches ----------------------------------------------------------
    int32_t target_family = 1;   // 0 Direct3D family, 1 OpenGL family (GLSL, ARB), 2 CPU emulation
    int32_t metal_target = 0;
    uint8_t high_level_flag = 0; // OpenGL family: GLSL rather than ARB programs
    uint8_t hlsl_flag = 0;       // Direct3D family: HLSL (or Metal) rather than assembly
    uint8_t d3d10_syntax = 0;
    int32_t flow_control = 1;
    uint8_t terminate_statements = 0;  // AddInst ends statements with ";"
    uint8_t pixel_mode = 0;            // the pixel program of a pass is being compiled
    char discard_text[20] = "";
    int32_t points = 0, tiled_technique = 0, depth_technique = 0, version300 = 0;
    uint8_t fsr_technique = 0;
    int32_t fsr_mode = 0;              // 1 EASU upscaling, 2 RCAS sharpening in the pixel program
    int32_t sharpen_slot_enabled[2] = {0, 0};  // copied in by the caller: destinations 0 and 1
    uint8_t pixel_inputs_as_globals = 0;
    int32_t chosen_technique = 0;
    uint8_t has_pixel_program = 0;
    int32_t outside_pixel_function = 1;  // 0 while a pixel user function is compiled
    // Library texts of this read, copied from the settings when the read starts.
    char fsr_sharpness_text[32] = "";
    char bumpy_text[32] = "";

    // --- vertex input description ---------------------------------------------------------------
    int32_t animation_kind = -1;  // -1 or 0 static, 1 morph, 2 skinned
    int32_t vertex_format = 0;    // [VERTEXFORMAT] bits
    uint8_t skinned_format = 0;   // BLEND
    uint8_t morph_format = 0;     // MORPH

    // --- techniques and passes ------------------------------------------------------------------
    int32_t technique_count = 0;                      // [TECHNIQUE] headers read
    int32_t technique_caps[VP_TECHNIQUES] = {0, 0, 0, 0};
    int32_t technique_pass_count[VP_TECHNIQUES] = {0, 0, 0, 0};
    int32_t pass_count = 0;
    int32_t current_pass = 0;
    uint32_t pass_output_mask[VP_PASS_SLOTS] = {};
    // Per pass of the chosen technique: how its [POSITION] section places the vertex, read before
    // the section is compiled (white space and statement ends aside): 1 "oPos = iPos *4 MODEL;",
    // 2 "pos = iPos *4 WORLD; oPos = pos *4 VIEWPROJ;", 0 anything else. The draw path's kept triangles rely on it.
    uint8_t position_form[VP_PASS_SLOTS] = {};
    int32_t predefined_usage[VP_PASS_SLOTS][6] = {};  // trigo_mod .. trigo_cst4, zerocinq
    vpRenderState pass_states[VP_TECHNIQUES][VP_PASSES];
    uint8_t pass_state_given[VP_TECHNIQUES][VP_PASSES] = {};  // a [RENDER_STATE] section was read
    // Section texts of the read (owned; null when absent), by section, technique and pass.
    char* sections[VP_SECTION_COUNT][VP_TECHNIQUES][VP_PASSES] = {};
    uint8_t library_inserted[7][16] = {};  // pixel library texts inserted per family and stage
    uint32_t prologue_flags = 0;           // flags of the last vertex prologue
    // Per pass of the chosen technique and vertex section ([POSITION] to [MAPPING7]): the index in
    // pass_vertex_lines of the section's first line, -1 for an absent section; section_positions:
    // the same as 0-based lines of the text get_vp last assembled.
    int32_t section_markers[VP_PASS_SLOTS][11] = {};
    int32_t section_positions[11] = {};
    // The rest of the line bookkeeping that places a driver's error in the source. Per vertex
    // user function (vs_functions order): the index in vertex_function_lines of its first line
    // (-1 until compiled) and the pass whose [FUNCTIONS] declares it; function_positions and
    // main_position ("void main(void)", where the pass's own code starts): 0-based lines of the
    // text get_vp last assembled, -1 when absent.
    int32_t function_markers[VP_FUNCTIONS] = {};
    int32_t function_passes[VP_FUNCTIONS] = {};
    int32_t function_positions[VP_FUNCTIONS] = {};
    int32_t main_position = -1;
    // User functions already compiled into vertex_function_lines and pixel_function_lines: each
    // is compiled once, so that no program defines a function twice.
    int32_t vs_functions_compiled = 0, ps_functions_compiled = 0;
    CEmulatedVertexProgram* emulated_programs[VP_PASS_SLOTS] = {};
    CEmulatedVertexProgram* current_emulated_program = nullptr;

    // --- line lists ---------------------------------------------------------------------------
    Code line_buffer;
    CList<Code> output_lines;
    CList<Code> declaration_lines, pixel_declaration_lines, input_struct_lines, aux_lines;
    CList<Code> vertex_global_lines, pixel_global_lines;
    CList<Code> vertex_function_lines, pixel_function_lines;
    CList<Code> pass_vertex_lines[VP_PASS_SLOTS], pass_pixel_lines[VP_PASS_SLOTS];
    CList<Code> pass_vertex_entry_lines[VP_PASS_SLOTS], pass_pixel_entry_lines[VP_PASS_SLOTS];
    CList<Code> pass_vertex_function_lines[VP_PASS_SLOTS], pass_pixel_function_lines[VP_PASS_SLOTS];
    CList<Code> pass_state_lines[VP_PASS_SLOTS];
    CList<Code> vertex_temps[VP_PASS_SLOTS], vertex_preamble[VP_PASS_SLOTS];
    CList<Code>* current_lines = nullptr;

    // --- vertex constants (one slot per constant register) ---------------------------------------
    char* constant_names[VP_CONSTANT_SLOTS] = {};
    int32_t constant_kinds[VP_CONSTANT_SLOTS] = {};  // low 16 bits 1 matrix, 2 vector, 3 scalar; high 16 bits the array length
    char* constant_values[VP_CONSTANT_SLOTS] = {};
    int32_t constant_slot_count = 0;
    int32_t last_constant_index = 0, last_constant_width = 0;

    // --- pixel constants, vectors, matrices and textures --------------------------------------------
    char* pixel_constant_names[VP_CONSTANT_SLOTS] = {};
    uint8_t pixel_constant_kinds[VP_CONSTANT_SLOTS] = {};  // 1 vector, 4 matrix
    char* pixel_constant_values[VP_CONSTANT_SLOTS] = {};
    ZeroedTable<float[16], VP_CONSTANT_SLOTS> pixel_constant_numbers;
    int32_t pixel_constant_count = 0;
    char* ps_vector_names[VP_CONSTANT_SLOTS] = {};
    int32_t ps_vector_count = 0;
    char* ps_matrix_names[VP_CONSTANT_SLOTS] = {};
    int32_t ps_matrix_count = 0;
    char* texture_names[VP_TEXTURES] = {};
    int32_t texture_count = 0;
    char* vertex_texture_names[VP_TEXTURES] = {};
    int32_t vertex_texture_count = 0;

    // --- bindings -----------------------------------------------------------------------------
    AliasPair input_aliases[VP_ALIASES] = {}, output_aliases[VP_ALIASES] = {},
              pixel_input_aliases[VP_ALIASES] = {};
    int32_t input_alias_count = 0, output_alias_count = 0, pixel_input_alias_count = 0;

    // --- registers ----------------------------------------------------------------------------
    int32_t variable_registers[VP_REGISTERS] = {};
    int32_t temporary_registers[VP_REGISTERS] = {};  // 1 taken by the statement, 666 a parameter's
    int32_t used_registers[VP_REGISTERS] = {};       // must be declared
    int32_t variable_register_count = 0;
    int32_t statement_register_mark = 0;
    int32_t saved_register_mark = 0;
    int32_t register_high_water = 0;
    char* register_names[VP_REGISTERS] = {};

    // --- operand resolution -------------------------------------------------------------------
    NameMap name_map, local_name_map;
    NameEntry register_entry;  // what Translate answers for every name beginning with "r"
    ZeroedTable<char[32], VP_LOCAL_NAMES> vector_variables;
    int32_t vector_variable_count = 0;
    ZeroedTable<char[32], VP_LOCAL_NAMES> scalar_variables;
    int32_t scalar_variable_count = 0;
    ZeroedTable<char[32], VP_LOCAL_NAMES> defined_names;
    int32_t defined_name_count = 0;
    // Names the program has assigned vector values to: a number or a float() assigned to one later
    // is a vector assignment, not the declaration of a scalar of that name.
    std::set<std::string> vector_destinations;
    char parameter_targets[4][64] = {};
    int32_t parameter_kinds[4] = {};
    char statement_text[256] = "";
    char condition_text[1024] = "";
    int32_t resolving_index = 0;
    // Context flags of the statement being compiled.
    uint8_t expanding_macro = 0, report_unknown_names = 0, hlsl_function_mode = 0;
    // Macros being expanded inside one another: a macro that calls itself, directly or through
    // others, would expand for ever, so past VP_MACRO_NESTING the call fails.
    int32_t macro_nesting = 0;
    uint8_t destination_conflict = 0, destination_is_output = 0, scalar_context = 0, declared_now = 0;
    uint8_t in_division = 0;
    int32_t destination_components = 0;
    int32_t if_depth = 0, loop_depth = 0, open_loops = 0;
    // The statement that opened the innermost block still open (a body must close all it opens).
    char open_block_text[256] = "";
    int32_t phase_marker = 0;

    // --- user functions and macros ---------------------------------------------------------------
    ZeroedTable<Macro, VP_FUNCTIONS> vs_functions;
    int32_t vs_function_count = 0;
    ZeroedTable<Macro, VP_FUNCTIONS> ps_functions;
    int32_t ps_function_count = 0;
    CList<Macro> macros;
    char function_declaration[1024] = "";

    // --- render-layer cache: attribute locations per attribute and pass, -666 not looked up --------
    int32_t attribute_locations[10][8];
    // The render layer's parameter records of the compiled effect (shared by its sharers).
    CList<CProgramParameter> parameters;

    // --- error state (cleared by reset) ----------------------------------------------------------
    uint8_t syntax_error = 0, render_state_error = 0, braces_error = 0, modifier_error = 0;
    uint8_t unknown_name_error = 0, unused_warning = 0, condition_error = 0, call_error = 0;
    uint8_t loop_error = 0;
    char error_text[256] = "";              // the statement or text that failed
    char error_statement[512] = "";         // the first statement of a call error
    char render_state_error_text[256] = "";
    char unknown_name_text[128] = "";
    char unused_statement[256] = "";
    char unused_name[128] = "";             // the name of the first unused variable
    char call_error_text[256] = "";
    char loop_error_text[256] = "";
    int32_t error_line = -1;                // set by ErrorManagement
    // The source line the reader found its error on (-1: located by the error text): a text that
    // also stands on earlier lines (a fifth "[TECHNIQUE]", a render-state word, a declaration)
    // is placed where it was read.
    int32_t error_source_line = -1;
    // Where the vertex-fetch expansion added lines to the read text: (offset, lines added).
    std::vector<std::pair<int, int>> text_added_lines;

    CVertexProgram();
    ~CVertexProgram();
    CVertexProgram(const CVertexProgram&) = delete;
    CVertexProgram& operator=(const CVertexProgram&) = delete;

    // Life cycle and queries (tables.cpp).
    void reset(int kind);
    void reset() { reset(-1); }
    void cleanbuffs();
    void Free();
    int get_pass_count() { return pass_count; }
    bool isValueCoef();
    void release_sections();  // frees the section texts of the read

    // Appending lines.
    void AddInst(CList<Code>* list, const char* line);
    void AddInst2(CList<Code>* list, const char* line);
    void AddInst00(CList<Code>* list, const char* line);

    // Registers.
    int new_register();
    int new_temp_register();
    void close_temp_register();
    void close_temp_register(int start);
    void clear_registers();
    NameEntry* Translate(const char* name);
    void set_register(int reg, const char* name);

    // Bindings (binding.cpp for setIO).
    void new_input_register(const char* name, const char* target);
    void new_output_register(const char* name, const char* target);
    void new_output2_register(const char* name, const char* target);
    AliasPair* is_input(const char* name);
    void setIO(unsigned selector);

    // Vertex constants; the name is owned by the object afterwards.
    bool new_constant(char* name, int kind);
    bool new_constant(char* name, int kind, int count);
    char* is_constant(const char* name);
    int set_translate_constant(const char* name, char* value);
    int new_constant_register() { return last_constant_index; }

    // Pixel constants, vectors and matrices (names owned by the object).
    bool new_ps_constant(char* name);
    bool new_ps_matrix(char* name);
    char* is_ps_constant(const char* name);
    char* is_ps_matrix(const char* name);
    int set_translate_ps_constant(const char* name, char* value);
    int set_translate_ps_matrix(const char* name, char* value);
    int new_ps_constant_register() { return last_constant_index; }
    bool new_psvector(char* name);
    bool new_psmatrix(char* name);
    int is_psvector(const char* name) const;
    int is_psmatrix(const char* name) const;

    // Render states (stages.cpp).
    void compile_render_state(int technique, int pass, CList<Code>* list);
    bool compile_render_state_pixelshader(int technique, int pass, CList<Code>* list);

    // Reading an effect (reader.cpp): steps from the source to the declaration lines. Fails with
    // the error flags set.
    bool read_effect(const char* source, unsigned flags);
    void arb_declarations();  // the PARAM lines of ARB programs

    // The whole compile (passes.cpp): reads the effect and compiles every pass of the chosen
    // technique into its program lines. True when the programs may be used; false with the error
    // flags and texts describing the first error. Needs reset first.
    bool read_shader(const char* source, unsigned flags);
    // The passes of the dialects other than GLSL (framing.cpp).
    void compile_other_passes(int technique, unsigned flags);
    // Prologues (passes.cpp for GLSL, prologues.cpp for the others): the vertex program of a
    // pass (nothing to write for GLSL), the pixel program of the Direct3D family, and the pass
    // framing of the assembly effect.
    void header_open_vsh(int pass, unsigned flags, unsigned output_mask);
    void hlsl_metal_prologue(int pass, unsigned flags);
    void header_open_psh(int pass, unsigned flags, unsigned output_mask);
    void header_open_pass(int pass);
    void header_close();
    void header_end();
    void header_close_psh();
    // Appends a binding pair; false (error) when the table's 32 pairs are taken.
    bool add_alias(AliasPair* table, int32_t* count, const char* name, const char* target);
    // One user function into `lines` (a GLSL definition); the pixel form around the pixel ones.
    const char* compile_function(Macro* function, CList<Code>* lines);
    const char* compile_psfunction(Macro* function, CList<Code>* lines);

    // Library functions (library.cpp): the inline functions of a [POSITION] text expanded in
    // place, and the library texts that the [SHADER] text's calls need appended to the
    // [PSFUNCTIONS] text (created when absent). Each may replace the text it is given.
    void parse_inner_func_position(char** position);
    void parse_inner_func(const char* shader, char** psfunctions);

    // Program texts of a pass (assembly.cpp). get_vp and get_ps rebuild output_lines; the string
    // forms return a new text (malloc, the caller frees): the vertex text is never null (empty for
    // a pass out of range), the pixel text is null without a pixel program.
    void get_vp(int pass);
    void get_ps(int pass);
    char* get_string_vsh(int pass);
    char* get_string_psh(int pass);
    // One pass of an HLSL effect as two whole Direct3D 10 style programs (never null).
    char* get_string_mega_vs(int pass);
    char* get_string_mega_ps(int pass);

    // Section extraction and statement preprocessing (preprocess.cpp). Each returns a new text
    // (owned by the caller) or null on an error (flag set).
    char* str_get_script(const char* source, int* position);
    char* str_get_scriptfns(const char* source, int* position);
    char* str_get_scriptm(const char* source, int* position);
    char* str_parse_addsub(const char* text);
    char* str_if_else_virg_treatment(const char* text);
    bool Translate_Macros(const char* text);

    // User functions (functions.cpp).
    bool parse_script_vs_functions(const char* text);
    bool parse_script_ps_functions(const char* text);

    // Operand resolution (operand.cpp).
    char* var(const char* text, int declaring);
    char* var(const char* text) { return var(text, 0); }
    // Records an interpolated input an HLSL pixel program reads in the pass's output mask, so the
    // vertex output structure of Direct3D 10 style programs has it (written 0 when the vertex
    // program does not write it).
    void pixel_reads(const std::string& target);
    int isdefined(const char* name);
    bool floating(const char* text);
    bool isfloat(const char* name);
    void registerdefine(const char* name);
    bool register_writeonly(const char* text);
    AliasPair* is_output(const char* name);
    int nb_modifiers(const char* text);
    char* result_parse_condition(const char* condition);

    // Statement translation (translate.cpp and the built-in families): one right-hand side
    // into lines of `lines`; returns the text that holds the value (the destination itself when
    // the lines wrote there; valid until the statement's work strings are reused).
    char* compile(const char* statement, const char* destination, CList<Code>* lines);
    // Rewrites the actual arguments of a user-function call in place (a work string).
    void modifiersfn(Macro* function, char* arguments, CList<Code>* lines);

    // Operand shapes (shapes.cpp): component counts and write masks from operand texts.
    int nb_modifiers_syntax(const char* op);
    int numberswz(const char* op);
    void swizzle(const char* ref, char* op);            // op: a work string
    void resfield(const char* ref, char* name);         // name: a work string
    void outputfield1(char* out, const char* dest, const char* op);
    void outputfield2(char* out, const char* dest, const char* op1, const char* op2);
    bool declared_scalar(const char* op);
    // Component count of the value `resolved`, the translation of `raw`: from its text, or, for an
    // input named in the effect language (iNorm 3, iTexture0 2, ...), from its declaration.
    int value_width(const char* raw, const char* resolved);
    // The text that moves a value of `width` components into the resolved destination `dest` (its
    // write mask counts its components: the count, not the letters, shapes the value): the value
    // as it is when it has the destination's count; otherwise a one-component value spread, a
    // wider one cut to its first components, a narrower one widened with 0.0.
    std::string fit_value(const std::string& value, int width, const char* dest);
    // The same for a destination of n components.
    std::string fit_to(const std::string& value, int width, int n);

    // Section bodies and statements (statements.cpp).
    void compile_script(const char* text, CList<Code>* lines);
    void compile_init_variables(const char* statement, CList<Code>* lines);
    void compile_code(const char* statement, CList<Code>* lines, int last);
    const char* compile_macro(Macro* macro, const char* arguments, CList<Code>* lines);
    // Registers and the unused-variable check (statements.cpp).
    void unused_variables();
    int isbasicdefined(const char* name);
    // Starts a program (vertex or pixel program of a pass, or a function): forgets the variables,
    // registers and hoisted locals of the previous one.
    void begin_program(bool clear_used);
    // Prepends the declarations of the locals that built-ins used in this program ("vec4 gth",
    // the corner normals, the upscaling positions) to a statement list, once each.
    // `terminated`: the declarations carry their ";" (function lists are copied as they stand).
    void declare_locals(CList<Code>* lines, bool terminated = false);
    uint32_t program_locals = 0;  // VP_LOCAL_ bits of the program being compiled
    // Compiles statements given as effect text (";" between them) as the [SHADER] body of the
    // first pass of the read effect (its [POSITION] body with `vertex`), with that pass's
    // bindings, render states and user functions, into `lines` (hoisted locals in front). False
    // when the flags fail the effect. Serves `kestomar shader statement` and the tests.
    bool compile_body(const char* text, bool vertex, CList<Code>* lines);
    // Whether the error flags fail the effect (STRICTSHADER decides for unused variables).
    bool compile_failed();

    // HLSL and Metal (dialects.cpp): body lines are written in GLSL forms and respelled by one
    // table while respell_lines is set.
    std::string respell(const std::string& line) const;
    bool is_matrix_name(const std::string& operand) const;
    bool structure_member(const std::string& word) const;
    uint8_t respell_lines = 0;
    // Metal: while set, the entry's statement lines name the application's constants (and in the
    // fragment, the pixel vectors and matrices) through their structures. Operands carry the
    // bare names until then, so that no helper reads "cst.a" as a selection of "cst".
    uint8_t metal_structure_names = 0;

    // The register dialects (lowlevel.cpp): ARB programs, the assembly effect and CPU emulation
    // translate the operations the CPU interpreter has (moves, sums, products, quotients, matrix
    // transforms, dot products, normalize, lengths, rcp, rsq, rsqrt, min, max, the morph
    // interpolations; for the CPU also numbers, negation, tgt, sge, slt, floor, exp2, log2, lit
    // and frc); anything else fails, naming the dialect.
    const char* dialect_name() const;  // glsl, arb, asm, hlsl, hlsl10, metal, cpu
    bool low_level() const;
    std::string compile_low(const std::string& rhs, const char* dest, CList<Code>* lines);
    void emit_instruction(int op, const char* d, const char* a, const char* b, CList<Code>* lines);
    // The move of a value into a destination in the dialect ("d = s", "mov d,s", MOV ...).
    void move_line(CList<Code>* lines, const char* d, const char* s);
    // A statement the dialect cannot translate: syntax error, the dialect kept for the message.
    void fail_dialect(const char* text);
    // The CPU machine reads a source's selection only when it names one component (spread) and
    // some operations read the register whole: these give GLSL's values by moving components
    // into place first (a temporary), by numbers in constant registers of their own (from c2047
    // down), by one instruction per component for the one-component operations, and by moving a
    // value into a mask's letters in order.
    void emit_cpu(int opcode, const char* d, const char* a, const char* b, CList<Code>* lines);
    std::string cpu_source(const std::string& operand, bool whole, CList<Code>* lines);
    std::string cpu_number(float value);
    void cpu_per_component(int opcode, const std::string& d, const std::string& a, CList<Code>* lines);
    std::string cpu_squares(const std::string& a, CList<Code>* lines);
    void move_cpu(CList<Code>* lines, const std::string& d, const std::string& s);
    char dialect_error[16] = "";

    // Sets syntax_error and keeps the text (cut) in error_text unless an error text is kept.
    void fail_syntax(const char* text);
    // Sets syntax_error with `text` as the error text, unless an earlier error keeps its own.
    void fail_at(const char* text);
};

// Operations of the register dialects (pairs of the table Inst: vertex-assembly and ARB names).
enum {
    VP_OP_ADD, VP_OP_SUB, VP_OP_MUL, VP_OP_RCP, VP_OP_RSQ, VP_OP_DP3, VP_OP_MIN, VP_OP_MAX, VP_OP_M4X4,
    VP_OP_MOV, VP_OP_M3X3, VP_OP_TGT, VP_INST_PAIRS = 13
};
extern const char* const Inst[VP_INST_PAIRS * 2];

// Locals that built-ins declare once per program (hoisted to its head by declare_locals).
enum {
    VP_LOCAL_GTH = 1,      // vec4 gth: texel gathers
    VP_LOCAL_CORNERS = 2,  // vec3 a00,a10,a11,a01: tiled bump corners
    VP_LOCAL_GXY = 4,      // AU2 gxy: upscaling and sharpening positions
    VP_LOCAL_BXY = 8,      // AU2 bxy: sharpening position of sampler 1
    VP_LOCAL_COL = 16,     // AF3 col: upscaled colour
};

// A slot of the work-string ring of the statement being compiled (64 characters, restarted by
// setting nstrings to 0). Past the last slot, or for a text that does not fit a slot,
// vp_ring_fault is set and a spare slot is used: nothing is written past the ring, and the
// statement compiler turns the fault into a compile error.
char* vp_string();
char* vp_string(const char* text);
extern thread_local int vp_ring_fault;

// Effect error message (errors.cpp): fills `message` (EFFECT_MESSAGE_SIZE bytes) from the error
// state after a failed read and stores the source line of the error in error_line.
const int EFFECT_MESSAGE_SIZE = 1024;
void ErrorManagement(CVertexProgram* compiler, const char* source, char* message);
// 0-based line of `text` that holds `statement` (whitespace and case ignored), or -1.
int LineDebugReadShader(const char* text, const char* statement);

// Reserved register names while statements compile ("r31", "r30", "r29").
extern thread_local char RIF[8], RIFTMP[8], RIFTMP2[8];
// The scratch of str_convert_dec_to_hex.
extern thread_local char shexa_tmp[5];

// Shader-editor switch: unused variables fail the effect while it is set.
extern std::atomic<bool> STRICTSHADER;

// Library texts (settings shared by every compile): the sharpening amount and the bump strength.
void FSRCASSampleSharp(float amount);
void SampleBumpy(float amount);
// Copies of the current texts (each at least 32 bytes), defaults filled in when empty.
void GetLibraryTexts(char* fsr_sharpness, char* bumpy);

// The upscaling and sharpening texts that pixel programs receive (fsr.cpp); the warp text is a
// format with the sharpening amount as its one string argument.
extern const char* const shader_functions_FSR_header;
extern const char* const shader_functions_FSR_shared;
extern const char* const shader_functions_FSR_EASU;
extern const char* const shader_functions_FSR_RCAS;
extern const char* const shader_functions_FSR_header_01;
extern const char* const shader_functions_FSR_RCAS_0;
extern const char* const shader_functions_FSR_RCAS_0_warp_samplebump;
extern const char* const shader_functions_FSR_RCAS_1;

// Copies a text into a buffer of `size` bytes, cut to fit, always terminated.
void vp_copy(char* dst, size_t size, const char* src);

// A line written without a ";" in the program texts: empty, holding a brace, or holding one of
// the words for, while, if, else.
bool vp_control_line(const char* line);

// Hexadecimal helpers.
char hexa_char(int digit);
int char_hexa(char c);
char* str_convert_dec_to_hex(unsigned value);

// Vertex-fetch expansion and comment removal: a new text (caller frees) or null for a malformed
// call; a text over VP_TEXT_MAX gives null with *too_long set.
// `added_lines`, when given, receives each expansion's offset in the new text and the lines it
// adds, so that an offset of the new text can be placed on its source line.
char* DeleteCommentsAndWarps(const char* text, int kind, bool* too_long,
                             std::vector<std::pair<int, int>>* added_lines = nullptr);
// Brace completion of brace-less conditionals (new text, caller frees).
char* str_extend_c(const char* text);
// The signature before a position, in a thread-local buffer.
char* getfnname(const char* source, int position);

// User-function helpers.
void CVP_CnvRet(Macro* entry, char* header);
bool CVP_CnvDef(Macro* entry, char* list);
int startname(const char* text);
// Splits at top-level commas into ring slots; -1 when a piece does not fit its slot.
int multiple_argument_parse_virg(const char* text, char** out, int max);
char* suppressparameters(const char* text);

// Operand helpers.
bool CorrectModifiers(const char* text);
int nummodifiers(const char* text);
bool nametype(const char* text);
int str_operateur_moins(const char* text, char** left, char** right);
char* signedvar(const char* text, int kind);
char* signedvarf(const char* text, int kind);
