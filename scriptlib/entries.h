// Entries of the scene scripts' built-ins that the script library has built so far, by subsystem.
// Each takes the call's argument records (one per parameter of its row's prototype) and returns
// the value of the call; a failure is a pending run-time error (script/runtime_error.h).
#pragma once

#include <atomic>
#include <cstdint>

class Variable;

// Secondary scenes, clones and objects: the virtual gamepad and the host queries, which answer
// constants (no virtual pad; a real keyboard; the editor).
int script_update_virtual_pad(Variable* args);  // 0
int script_forget_virtual_pad(Variable* args);  // 0
int script_active_pad(Variable* args);          // 0
int script_haskeyboard(Variable* args);         // 1
int script_is_editor(Variable* args);           // 1

// Rendering and shaders: virtual reality (none here) and the settings this renderer has no use
// for, which answer constants.
int script_is_googlevr(Variable* args);             // 0
int script_is_googlevronly(Variable* args);         // 0
int script_is_vr(Variable* args);                   // 0
int script_toggle_hands(Variable* args);            // 0
int script_set_vr_scaling(Variable* args);          // 0
int script_set_vr_hands_scaling(Variable* args);    // 0
// The registry swap of a built-in effect (ZOR::setShaderReference): 0, or a run-time error ("Error
// not a shader.", "Error shader not loaded.", a number outside the registry) and -1.
int script_set_shader_reference(Variable* args);
int script_restore_shader_reference(Variable* args);
int script_render_vr_x(Variable* args);             // 0
int script_render_vr_y(Variable* args);             // 0
int script_reset_shaders(Variable* args);           // 0
float script_mul_viewprojrhw(Variable* args);       // 1.0

// System services: the platform queries, which answer constants, the evaluation of an expression
// held in a text, and the numbered debug lines.
int script_get_os(Variable* args);          // 0
int script_get_macosx(Variable* args);      // 1
int script_get_win32(Variable* args);       // 0
int script_get_linux(Variable* args);       // 0
int script_is_web(Variable* args);          // 0
int script_get_gles(Variable* args);        // 1
int script_set_highp(Variable* args);       // 0
int script_fn_void_rec(Variable* args);     // 0
int script_fix_mouse(Variable* args);       // 0
// evalIntString, evalFloatString, evalBoolString, evalBoolStringBasic: the text argument loses
// its blanks, tabs and line breaks in place (the caller's string changes), then the whole text is
// evaluated as a constant integer expression, a float expression with angles in degrees, a
// condition with "&&" and "||", or a condition with single '&' and '|'. Malformed text gives 0.
int script_evalue_str(Variable* args);
float script_evalue_str2(Variable* args);
int script_evalue_bool_str(Variable* args);
int script_evalue_bool_str2(Variable* args);
// debug(s): writes "%d: %s\n" with the line counter and s through the script output, then counts
// the line (the count goes on across runs); 0.
int script_logstrX(Variable* args);
extern std::atomic<int32_t> cnt_debug;
