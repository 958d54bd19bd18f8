// UDStructure: one structure type of a script program, a flat list of fields. Nested structure
// fields are flattened: a field v of type vector gives a marker "v" and the fields "v.x", "v.y",
// "v.z", so that any member is found by its dotted name. A value is the structure's 32-bit words
// in field order.
#pragma once

#include <cstdint>

class Program;
class VirtualTextFile;

// Field kinds (128 + s: a marker of a nested field of the structure in slot s).
enum : uint8_t {
    FIELD_INT = 1,
    FIELD_FLOAT = 2,
    FIELD_CHAR = 3,  // characters, length rounded up to a multiple of 4
    FIELD_INT_ARRAY = 4,
    FIELD_FLOAT_ARRAY = 6,
    FIELD_NESTED = 128,
};

constexpr int STRUCT_FIELD_LIMIT = 256;  // fields of one structure, flattened members included
// The reader refuses a structure's field past the limit, so the tables need no more rows. A
// program holds 128 structures, zeroed when it is made: four times the rows made every new
// program clear 2.2 MB (four such at each editor start).
constexpr int STRUCT_FIELD_SLOTS = STRUCT_FIELD_LIMIT;

class UDStructure {
public:
    char* name = nullptr;  // owned
    unsigned char fieldKinds[STRUCT_FIELD_SLOTS] = {};
    char* fieldNames[STRUCT_FIELD_SLOTS] = {};  // owned
    int32_t nbFields = 0;
    int32_t size = 0;  // bytes of a value
    int32_t fieldOffsets[STRUCT_FIELD_SLOTS] = {};  // in 32-bit words
    int32_t fieldExtents[STRUCT_FIELD_SLOTS] = {};  // 1 scalar; elements; char bytes; marker members
    Program* program = nullptr;

    // Reads a structure body into this (empty) slot; false after a reported error.
    bool ReadStructureFromFile(const char* name, VirtualTextFile* file, Program* program);
    int GetPtr(const char* fieldName) const;
    int GetType(const char* fieldName) const;
    // Appends a field at the current size; the name is kept, not copied.
    void NewData(char* name, int kind, int n);
    // Appends a marker of the structure in `slot` (takes no bytes).
    void NewDataStruct(char* name, int slot, int n);
    void Free();
};
