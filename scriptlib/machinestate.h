// Saved machine state: the values of the running program's globals written to a script file
// handle or into a local string variable, in four stored forms, and read back by name and kind.
// Every record is 128 bytes of name, then int32 kind (-1: an empty record ends there), int32
// size and the value: plain, or packed with zlib (kinds other than int and float: int32 packed
// length and a zlib stream). The stored forms carry no check of their own, so the readers check
// every length against what is left of the file or the variable, stop at the first that runs
// past it and answer -1; nothing is written past a variable's storage. Main thread.
#pragma once

#include <string>

class Variable;

// The whole buffer packed with zlib's compress2 at level 1; out gets a new[] buffer of the packed
// size (the caller's), the result is that size (-1, out null, when zlib fails).
int CompressData(const char* data, int size, char*& out);
// packedSize bytes inflated into a new[] buffer of size bytes (zeroed first; a failed inflate
// leaves zeros); the caller's.
char* DecompressData(const char* data, int packedSize, int size);

// 1 when name is one of the ';'-separated names of strlist (exact match), else 0.
int isexception(const char* name, const char* strlist);
// 1 when name equals one of nb zero-ended names placed step bytes apart, else 0.
int exceptionstr(const char* name, const char* table, int step, int nb);

// The stored size of a variable: 4 for an int or a float; a string's declared size (its text and
// terminator when it has none; 0 without text); an array's elements x 4; a block's bytes.
int MachineStateSize(const Variable& v);

int script_file_write_machine_state(Variable* a);               // plain
int script_file_read_machine_state(Variable* a);
int script_file_write_machine_state_zlib(Variable* a);          // packed
int script_file_read_machine_state_zlib(Variable* a);
int script_file_write_machine_state_zlib_except(Variable* a);   // packed, listed names left out
int script_file_read_machine_state_zlib_except(Variable* a);
int script_mem_write_machine_state_zlib(Variable* a);           // packed, into a local string
int script_mem_read_machine_state_zlib(Variable* a);
int script_mem_write_machine_state_zlib_except(Variable* a);
int script_mem_read_machine_state_zlib_except(Variable* a);
int script_file_write_machine_state_ex(Variable* a);            // plain, table names as empty records
int script_file_read_machine_state_ex(Variable* a);
int script_memory_machine_state(Variable* a);   // 4 + the stored sizes
int script_log_machine_state(Variable* a);      // "\t%s=%d;\r\n" lines on the clipboard
int script_log_script(Variable* a);             // the program's script-log switch
