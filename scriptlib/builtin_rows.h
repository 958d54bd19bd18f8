// The procedure rows of the scene scripts' built-in table, in table order: each row's position
// in `Translate`, the subsystem whose engine function its entry is, the kind of that entry and
// the prototype text that scripts call ("int resetTIMEDT()": value word, name, parameters).
#pragma once

#include <cstdint>

constexpr int BUILTIN_ROW_COUNT = 3055;
constexpr int BUILTIN_FIRST_ROW = 201;  // rows 201 to 3255 of Translate

// Entry kinds: int (Variable*), float (Variable*), int (Variable*, Program*).
enum : int8_t { BUILTIN_FN = 1, BUILTIN_FFN = 2, BUILTIN_PFN = 3 };

struct BuiltinRow {
    int16_t position;
    int8_t group;      // subsystem of the entry: 38, 47 to 56
    int8_t entryKind;  // BUILTIN_FN, BUILTIN_FFN or BUILTIN_PFN
    // 0: the row's parameter list is not settled yet; it takes "..." so that every call compiles
    // (its entry then checks what it receives).
    int8_t settled;
    // 0: the row names a built-in whose work nothing defines; its entry stays "Not implemented:
    // NAME." (`kestomar script builtins` reports it unspecified).
    int8_t specified;
    const char* prototype;
};

extern const BuiltinRow BUILTIN_ROWS[BUILTIN_ROW_COUNT];
