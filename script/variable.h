// Variable: one script value (global, local, parameter, or an argument record of a built-in).
// A built-in receives an array of them, one per argument. The record is plain data: frames and
// parameter records are copied whole.
#pragma once

#include <cstdint>

// Type codes.
enum : uint32_t {
    VAR_EMPTY = 0,
    VAR_INT = 1,
    VAR_FLOAT = 2,
    VAR_STRING = 3,
    VAR_INT_ARRAY = 4,
    VAR_FLOAT_ARRAY = 6,
    VAR_BLOCK = 7,  // vector, matrix, pixel, quaternion or user structure
    VAR_HASH = 8,   // locals only
};

// Elements an array declaration may ask for; more is refused as absurd.
constexpr int64_t SCRIPT_MAX_ELEMENTS = (int64_t)1 << 26;

class Variable {
public:
    uint32_t type = VAR_EMPTY;
    int32_t structIndex = -1;  // blocks: slot of the structure type (0 vector, 1 matrix, 2 pixel, 3 quaternion)
    char* name = nullptr;      // owned
    int32_t intValue = 0;
    float floatValue = 0;
    char* text = nullptr;      // owned when length > 0
    int32_t initialInt = 0;
    float initialFloat = 0;
    int32_t* intData = nullptr;   // int array; a block made by the readers (same as floatData)
    float* floatData = nullptr;   // float array; the block of a structure value
    void* initialData = nullptr;  // owned copy of an initialised local array's values
    int32_t count = 0;         // structure elements of a block; initialData's byte length
    int32_t length = -1;       // arrays: first dimension; strings: buffer bytes; blocks: bytes
    int32_t dim2 = 0;          // second dimension (1 for one-dimensional arrays of the readers)
    int32_t line = 0;          // diagnostics line of the declaration
    uint8_t ownsData = 1;      // intData/floatData freed with the record
    uint8_t textByReference = 0;
    uint16_t initialised = 0;
    // 1 for a char array (local or global): its text is a buffer of `length` bytes of its own,
    // made at the declaration, which a text assigned to it is cut to (a call's frame keeps a
    // local's buffer while the function is called again, which works in a copy, so that a pointer
    // to it keeps reaching the caller's text).
    uint8_t fixedText = 0;
    // 1 for a pointer (char* or string) local whose text is still the one of the call below it on
    // this thread, whose frame keeps that pointer: an assignment gives the local a block of its
    // own instead of writing into the lent one, and free leaves the lent one alone.
    uint8_t borrowedText = 0;
    // 1 for a char* or string parameter bound to its caller's text that was given a block of its
    // own (a text its caller's storage cannot hold, a literal argument's copy, malloc): the block
    // goes at the call's end, unless the caller's variable without a text takes it.
    uint8_t ownBlock = 0;

    // Frees the contents (name and initialData included) and resets the pointers.
    void release();
    // The same without freeing name and initialData (shared with another record).
    void releaseNoName();
};
