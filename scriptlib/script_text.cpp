/*
 * Reads and writes the text of script records without leaving their storage. Capacity gives the
 * bound that Length, Put, Append and Slot work within, and a capacity of 0 makes them report no
 * text or refuse the write. Named looks a record's text up as a variable name in the running
 * function, and the word moves work on plain rows of characters.
 */
#include "scriptlib/script_text.h"

#include <cstring>

#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/storage.h"

namespace scripttext {

const char* Text(const Variable& v) { return v.text ? v.text : ""; }

int64_t Capacity(const Variable& v) {
    if (!v.text) return 0;
    if (v.type != VAR_STRING && v.type != VAR_EMPTY) return 0;
    return TextBound(&v);
}

int64_t Length(const Variable& v) {
    const int64_t c = Capacity(v);
    return c > 0 ? (int64_t)strnlen(v.text, (size_t)c) : 0;
}

std::string Str(const Variable& v) { return std::string(Text(v), (size_t)Length(v)); }

bool Put(Variable& v, const char* s, size_t n) {
    const int64_t c = Capacity(v);
    if (c <= 0) return false;
    // One byte is kept for the terminator: with a capacity of 8, ten bytes are cut to 7 and the 0
    // goes at index 7.
    if ((int64_t)n > c - 1) n = (size_t)(c - 1);
    // memmove, as s may lie inside the same buffer.
    memmove(v.text, s, n);
    v.text[n] = 0;
    return true;
}

bool Put(Variable& v, const std::string& s) { return Put(v, s.data(), s.size()); }

bool Append(Variable& v, const char* s, size_t n) {
    const int64_t c = Capacity(v);
    if (c <= 0) return false;
    const int64_t at = Length(v);
    // Full storage still counts as success: true means the record has storage, not that everything
    // fitted.
    if (at >= c - 1) return true;
    if ((int64_t)n > c - 1 - at) n = (size_t)(c - 1 - at);
    memmove(v.text + at, s, n);
    v.text[at + (int64_t)n] = 0;
    return true;
}

Variable* Named(const Variable& name) {
    Fonction* f = function_in_execution;
    if (!f || !name.text) return nullptr;
    const std::string n = Str(name);
    return f->QuelleVar(n.c_str());
}

int NameError(const char* fn) {
    if (SCRIPT_RUNTIME_ERROR.load()) return 0;
    return ScriptRuntimeError(fn, "Error in scan format variables.");
}

Variable* NamedString(const Variable& name, const char* fn, int* result) {
    Variable* v = Named(name);
    if (!v) {
        *result = NameError(fn);
        return nullptr;
    }
    if (!IsString(v)) {
        *result = 0;
        return nullptr;
    }
    return v;
}

char* Slot(Variable& array, int64_t k, int64_t size, int64_t* room) {
    const int64_t c = array.type == VAR_STRING || array.type == VAR_EMPTY ? Capacity(array) : 0;
    // Testing k against c / size first keeps k * size from overflowing. With 10 bytes and slots of
    // 4, slot 2 starts at 8 with room for 2, and slot 3 is refused.
    if (k < 0 || size < 1 || k > c / size) return nullptr;
    const int64_t at = k * size;
    if (at >= c) return nullptr;
    *room = c - at < size ? c - at : size;
    return array.text + at;
}

std::string SlotText(Variable& array, int64_t k, int64_t size) {
    int64_t room = 0;
    const char* s = Slot(array, k, size, &room);
    return s ? std::string(s, strnlen(s, (size_t)room)) : std::string();
}

bool PutSlot(Variable& array, int64_t k, int64_t size, const std::string& s) {
    int64_t room = 0;
    char* d = Slot(array, k, size, &room);
    if (!d) return false;
    const size_t n = (int64_t)s.size() < room ? s.size() : (size_t)(room - 1);
    memmove(d, s.data(), n);
    d[n] = 0;
    return true;
}

// For "ab cd" and x = 4 the walk stops on the blank at 2 and returns 3. A walk that reaches 0 must
// still look at row[0], which may itself be a blank.
int WordLeft(const unsigned char* row, int n, int x) {
    if (n <= 0) return 0;
    if (x >= n) x = n - 1;
    if (x <= 0) return 0;
    while (x > 0 && Blank(row[x])) x--;
    if (x > 0) {
        while (x > 0 && !Blank(row[x])) x--;
        if (x > 0) return x + 1;
    }
    return Blank(row[0]) ? 1 : 0;
}

int WordRight(const unsigned char* row, int n, int x) {
    if (x < 0) x = 0;
    while (x < n && Blank(row[x])) x++;
    while (x < n && !Blank(row[x])) x++;
    return x;
}

}  // namespace scripttext
