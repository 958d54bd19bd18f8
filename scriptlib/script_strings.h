// The text built-ins of scene scripts: string arrays (one string variable used as slots of a
// size the caller gives), array searches, character tests, splitting into lines, fields and
// tokens, formatted scanning, brackets, quotes and marker intervals, appending and formatting
// numbers, comparisons, and the 64 word dictionaries. Built-ins whose arguments are names of
// script variables find them in the running function (locals, globals, parameters). Every read
// and write stays inside the storage of its variable or argument: a text is cut at its last byte,
// a slot, position or count outside the storage reads nothing and writes nothing.
#pragma once

class Variable;
class Program;

// String arrays and searches.
int script_int_in(Variable* a, Program* p);
int script_float_in(Variable* a, Program* p);
int script_float_approx_in(Variable* a, Program* p);
int script_get_num_str_array(Variable* a, Program* p);
int script_get_num_str_array_ptr(Variable* a);
int script_get_cmp_str_array(Variable* a, Program* p);
int script_get_cmp_str_array_ptr(Variable* a);
int script_get_str_str_array(Variable* a, Program* p);
int script_get_str_str_array_ptr(Variable* a);
int script_get_2str_str_array_ptr(Variable* a);
int script_get_3str_str_array_ptr(Variable* a);
int script_get_4str_str_array_ptr(Variable* a);
int script_set_str_str_array(Variable* a, Program* p);
int script_set_str_str_array_ptr(Variable* a);
int script_get_last_str_array(Variable* a, Program* p);
int script_get_last_str_array_ptr(Variable* a);
int script_set_str_str_array_from_formatted(Variable* a, Program* p);
int script_set_str_str_array_from_formatted_char(Variable* a, Program* p);
int script_nextline(Variable* a);
int script_strchar_str(Variable* a, Program* p);
int script_strchar_str_ptr(Variable* a);
int script_strchar(Variable* a);
int script_downchar(Variable* a);
int script_upchar(Variable* a);
int script_strdupofs(Variable* a);
int script_clean_char(Variable* a, Program* p);
int script_clean_char_ptr(Variable* a);
int script_getspaceleft_char(Variable* a, Program* p);
int script_getspaceright_char(Variable* a, Program* p);
// strscan(text, format, names...): up to 12 conversions, each into the variable named after the
// format in order (an int, a float or a string; a string receives at most what it holds).
int script_scanf(Variable* a);
int script_retint_char(Variable* a);
int script_retint_char_ptr(Variable* a);
float script_retfloat_char(Variable* a);
float script_retfloat_char_ptr(Variable* a);

// Brackets, quotes and tokens.
int script_getparentez_char(Variable* a, Program* p);
int script_getparentez_char_ptr(Variable* a);
int script_getparentez_bool_char_ptr(Variable* a);
int script_getboolean_char_ptr(Variable* a);
int script_getcrcohets_char(Variable* a, Program* p);
int script_getcrcohets_char_ptr(Variable* a);
int script_getcrcohets_char_ofs(Variable* a, Program* p);
int script_getcrcohets_char_ofs_ptr(Variable* a);
int script_getguil_char(Variable* a, Program* p);
int script_getguil_char_ptr(Variable* a);
int script_dissociate_char(Variable* a, Program* p);
int script_dissociate_char_ptr(Variable* a);
int script_dissociate_char0(Variable* a, Program* p);
int script_dissociate_char2(Variable* a, Program* p);
int script_dissociate_char_comma(Variable* a, Program* p);
int script_dissociate_char_comma_ptr(Variable* a);

// Formatting and comparisons.
int script_set(Variable* a);
int script_add(Variable* a);
int script_sprintfs(Variable* a);
int script_sprintfd(Variable* a);
int script_sprintff(Variable* a);
int script_sprintfdz(Variable* a);
int script_sprintfdz2(Variable* a);
int script_sprintffz(Variable* a);
int script_sprintffz2(Variable* a);
int script_addsprintfdz(Variable* a);
int script_addsprintfdz2(Variable* a);
int script_scan_int(Variable* a);
float script_scan_float(Variable* a);
int script_str_compare(Variable* a);
int script_str_ofs_compare(Variable* a);
int script_str_array_compare(Variable* a);

// Dictionaries 0 to 63 (other numbers name none). A dictionary holds at most
// DICTIONARY_MAX_NODES nodes: a word that needs more is not stored (setMotDico answers -1).
constexpr int DICTIONARY_MAX_NODES = 65536;
int script_str_init_dico(Variable* a);
int script_str_init_dico2(Variable* a);
int script_str_set_dico(Variable* a);
int script_str_get_dico(Variable* a);
int script_str_get_dico2(Variable* a);
int script_str_get_string_dico(Variable* a);
int script_str_get_dico3(Variable* a);
// Frees every dictionary (the end of the program).
void FreeAllDictionaries();
