// What the text built-ins share: the texts of argument records and named string variables, read
// and written only inside their storage (a write is cut at the storage's last byte, which ends
// it), the blanks, and the slots of string arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Variable;

namespace scripttext {

// The text of a record ("" when it holds none).
const char* Text(const Variable& v);
// Bytes the record's text may hold, its terminator included (0 when it holds no text).
int64_t Capacity(const Variable& v);
// Characters of the record's text, never counting past its storage.
int64_t Length(const Variable& v);
// The record's text as a string (stopping at its storage's end).
std::string Str(const Variable& v);
// Writes n bytes of s as the record's text, cut to its storage; false when it holds no text.
bool Put(Variable& v, const char* s, size_t n);
bool Put(Variable& v, const std::string& s);
// Appends, cut to the storage.
bool Append(Variable& v, const char* s, size_t n);

// The variable of the running function called by the record's text (its locals, the program's
// globals, its parameters), or null.
Variable* Named(const Variable& name);
// A named variable that is a string with storage.
inline bool IsString(const Variable* v);

// "Error in scan format variables." for fn: -1, or 0 when an error is already pending.
int NameError(const char* fn);
// The named string of a built-in that raises the scan-format error for a missing name: the
// variable, or null with *result set (the error's -1 or 0; 0 for a variable that is no string).
Variable* NamedString(const Variable& name, const char* fn, int* result);

// Byte 0, tab, line feed, carriage return and space.
inline bool Blank(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 13 || c == 32; }

// Slot k of `size` bytes of a string array's storage: its first byte and the bytes it may use
// (cut at the storage's end); null when the slot starts outside the storage.
char* Slot(Variable& array, int64_t k, int64_t size, int64_t* room);
// The slot's text (stopping at the slot's end); empty when it lies outside.
std::string SlotText(Variable& array, int64_t k, int64_t size);
// Writes s into slot k (cut to the slot, then ended); false when the slot lies outside.
bool PutSlot(Variable& array, int64_t k, int64_t size, const std::string& s);

// The word moves of the console and of strings: the start of the word at or left of x (row[0..n)
// the characters, x already inside it), and the first blank after the word at or right of x.
int WordLeft(const unsigned char* row, int n, int x);
int WordRight(const unsigned char* row, int n, int x);

}  // namespace scripttext

#include "script/variable.h"

inline bool scripttext::IsString(const Variable* v) { return v && v->type == VAR_STRING && v->text; }
