// The rows of a built-in table and of a class table, as linking, the compiler and the evaluators
// read them. The tables themselves belong to the built-in table subsystem (Translate and its
// siblings); pointers are full-width, never held in 32-bit words.
#pragma once

#include <cstdint>

class Variable;
class Program;

typedef int (*BuiltinInt)(Variable* args);
typedef float (*BuiltinFloat)(Variable* args);
typedef int (*BuiltinProgram)(Variable* args, Program* program);

// Row kinds: an int variable or constant, a float variable, a procedure; -1 ends a section.
enum : int32_t { Entier = 1, Flottant = 2, Proc = 5 };

// One row. Section 1 (up to the first row of kind -1): variables and constants (kind 1 int, 4 int
// array, 2 float, other kinds float values or arrays), text = the name. Section 2 (to the next
// row of kind -1): procedures (kind 5), text = the prototype, one of the three entries set.
struct TranslationVars {
    int32_t kind;
    const char* text;
    int32_t* intPtr;
    float* floatPtr;
    BuiltinInt intEntry;
    BuiltinFloat floatEntry;
    BuiltinProgram programEntry;
};

// One class item (kind 1 int, else float); an entry of kind -1 ends the table.
struct TranslationClass {
    int32_t kind;
    const char* name;
};
