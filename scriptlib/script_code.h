// Code strings of scene scripts: source text compiled at run time into a new function of the
// running program (appended to its chain and function table, under its name, until deleteFunc or
// the program's release), run with arguments, and the compiler's messages of the last failed
// compilation. A handle is 65536 + the function's place in the table. The compile holds the
// compiler's lock (ScriptCompileLock) for the compile alone, never for the run, so a code string
// that compiles another while it runs does not wait on itself.
//
// Refused as a failed compilation (666 from compileCode, -1 from executeCode): a body whose
// wrapped text passes CODE_STRING_MAX bytes, a parameter list past 255 characters, a function
// table already holding PROGRAM_MAX_FUNCTIONS entries. The error text keeps at most
// CODE_ERROR_MAX - 1 characters.
#pragma once

#include <string>

class Variable;
class Program;

constexpr int CODE_STRING_MAX = 16384;
constexpr int CODE_ERROR_MAX = 32768;

// Compiles body as function `name` of the program that f belongs to: its handle, or -1 after a
// failed compilation (the program as before, the error text set).
int CompileCodeString(const char* name, const char* params, const char* body);
// The error text of the last failed compilation; empty after a success.
std::string CodeStringError();

int script_code_error(Variable* a);
int script_compile_code(Variable* a);
int script_execute_code(Variable* a);
float script_execute_code_float(Variable* a);
int script_execute_func(Variable* a);
float script_execute_func_float(Variable* a);
int script_delete_func(Variable* a);
