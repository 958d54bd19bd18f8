// The memory built-ins of scene scripts: numbers of variables and functions (a local is its
// index, a global 32768 + its index, a function 65536 + its place in the program's function
// table), fills and copies of variables by number, byte arithmetic and copies between named
// strings and arrays, and the fields of attribute texts (scene/attributetext.h) of the script's
// own texts and of added objects. Variable numbers, ranges, offsets and counts are checked
// against the variable's real storage: a number that names no variable raises "Error access
// unknown variable.", a variable without the needed storage "Error definition variable.", a
// range past the storage "Indices are overpassing array boundary." (each -1, and nothing
// written), also while an error is pending (then without a new message).
#pragma once

class Variable;
class Program;

int script_get_var_ptr(Variable* a);
int script_get_varg_ptr(Variable* a);
int script_get_ptr(Variable* a);
int script_get_fn_ptr(Variable* a);
int script_get_fn_number(Variable* a);
int script_set_memory_vi(Variable* a);
int script_set_memory_vf(Variable* a);
int script_set_memory_vgi(Variable* a);
int script_set_memory_vgf(Variable* a);
int script_copy_memory_vi(Variable* a);
int script_copy_memory_vf(Variable* a);
int script_copy_memory_vgi(Variable* a);
int script_copy_memory_vgf(Variable* a);
int script_set_memory_i(Variable* a);
int script_set_memory_f(Variable* a);
int script_copy_memory(Variable* a);

// Byte arithmetic and copies on named variables (strings, int arrays, float arrays); -1 for a
// name that is no such variable; a range past either storage raises the bounds message.
int script_memadd(Variable* a, Program* p);
int script_memsub(Variable* a, Program* p);
int script_memmul(Variable* a, Program* p);
int script_memcopy(Variable* a, Program* p);
int script_memcopyofs(Variable* a, Program* p);
int script_memzero(Variable* a, Program* p);
int script_memset(Variable* a, Program* p);
int script_memmove(Variable* a);

// Attribute-text fields. A rewrite whose text would pass 16,383 characters or the string's own
// storage leaves the string unchanged.
constexpr int FIELD_REWRITE_MAX = 16384;
int script_get_fieldi(Variable* a);
float script_get_fieldf(Variable* a);
int script_get_fields(Variable* a);
int script_get_obj_fieldi(Variable* a);
float script_get_obj_fieldf(Variable* a);
int script_get_obj_fields(Variable* a);
int script_set_fieldi(Variable* a);
int script_set_fieldf(Variable* a);
int script_set_fields(Variable* a);
