/*
 * Gives scripts access to their variables by number or by name: it looks numbers up, fills and
 * copies ranges, does byte arithmetic, and reads or rewrites attribute fields. A built-in takes
 * its arguments from the array a, then answers through its return value or writes into the storage
 * that an argument designates. Numbered access goes through the executing function's tables, by
 * way of local, global and targetOf; named access to blocks goes through bytesOf and stringBytes.
 * Ranges are compared with the storage's real bound before the first element is written, so a
 * refused range leaves the destination as it was.
 */
#include "scriptlib/script_memory.h"

#include <cmath>
#include <type_traits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "mesh/object3d.h"
#include "scene/attributetext.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/storage.h"
#include "script/variable.h"
#include "scriptlib/script_text.h"

using namespace scripttext;

namespace {

constexpr int VAR_TABLE = 128;  // variables a function or a program may have
constexpr int GLOBAL_BASE = 32768;
constexpr int FUNCTION_BASE = 65536;

const char* const UNKNOWN = "Error access unknown variable.";
const char* const DEFINITION = "Error definition variable.";
const char* const BOUNDS = "Indices are overpassing array boundary.";

int fail(const char* fn, const char* message) { return ScriptRuntimeError(fn, message); }

// Null covers three cases at once: no function is executing, it has no table of locals, or i lies
// outside that table. Callers therefore test one pointer before they look at the type.
Variable* local(int i) {
    Fonction* f = function_in_execution;
    return f && f->locals && i >= 0 && i < f->nbLocals ? &f->locals[i] : nullptr;
}

Variable* global(int i) {
    Fonction* f = function_in_execution;
    return f && f->globals && i >= 0 && i < f->nbGlobals ? &f->globals[i] : nullptr;
}

// The elements of v from offset that a range of nb may use: false when the range leaves them.
bool inside(int64_t offset, int64_t nb, int64_t bound) { return offset >= 0 && nb >= 0 && offset <= bound && nb <= bound - offset; }

// setMemi and its siblings: a local or global index, an int or float array.
template <class T>
int fillIndexed(Variable* a, bool globals, const char* fn) {
    // The arguments are index, element offset, value and count. The index is the bare place in the
    // chosen table, not the 32768-based number that targetOf understands.
    const int n = a[0].intValue, offset = a[1].intValue, nb = a[3].intValue;
    const bool isFloat = std::is_same<T, float>::value;
    if (n < 0 || n >= VAR_TABLE) return fail(fn, UNKNOWN);
    Variable* v = globals ? global(n) : local(n);
    // The type must match exactly, so a scalar or an array of the other type is refused instead of
    // converted. When a runtime error is already pending the answer is 0 and the first message
    // stands.
    if (!v || v->type != (isFloat ? VAR_FLOAT_ARRAY : VAR_INT_ARRAY) || !(isFloat ? (void*)v->floatData : (void*)v->intData))
        return SCRIPT_RUNTIME_ERROR.load() ? 0 : fail(fn, DEFINITION);
    // A count below 1 is tested before the range, so it is a quiet no-op even when the offset is
    // out of bounds.
    if (nb < 1) return 0;
    if (!inside(offset, nb, ArrayBound(v))) return fail(fn, BOUNDS);
    T* d = isFloat ? (T*)v->floatData : (T*)v->intData;
    for (int i = 0; i < nb; i++) d[offset + i] = isFloat ? (T)a[2].floatValue : (T)a[2].intValue;
    return 0;
}

template <class T>
int copyIndexed(Variable* a, bool globals, const char* fn) {
    const int n1 = a[0].intValue, o1 = a[1].intValue, n2 = a[2].intValue, o2 = a[3].intValue, nb = a[4].intValue;
    const bool isFloat = std::is_same<T, float>::value;
    if (n1 < 0 || n1 >= VAR_TABLE || n2 < 0 || n2 >= VAR_TABLE) return fail(fn, UNKNOWN);
    Variable* d = globals ? global(n1) : local(n1);
    Variable* s = globals ? global(n2) : local(n2);
    const uint32_t type = isFloat ? VAR_FLOAT_ARRAY : VAR_INT_ARRAY;
    // Null stands for a missing variable, a wrong type or an array without storage, so one test
    // per side covers all three before either bound is read.
    auto data = [&](Variable* v) -> T* { return !v || v->type != type ? nullptr : isFloat ? (T*)v->floatData : (T*)v->intData; };
    if (!data(d) || !data(s)) return SCRIPT_RUNTIME_ERROR.load() ? 0 : fail(fn, DEFINITION);
    if (nb < 1) return 0;
    if (!inside(o1, nb, ArrayBound(d)) || !inside(o2, nb, ArrayBound(s))) return fail(fn, BOUNDS);
    // The order of the copy shows when both sides are the same array: with 7, 8, 9, 1 and three
    // elements copied from offset 0 to offset 1, each write feeds the next read and the result is
    // 7, 7, 7, 7. A memmove would give 7, 7, 8, 9.
    T* to = data(d) + o1;
    const T* from = data(s) + o2;
    for (int i = 0; i < nb; i++) to[i] = from[i];  // forward, element by element
    return 0;
}

// The target of a variable number: its kind, its first element and the elements from there.
struct VarTarget {
    int kind = 0;  // 0 none, 1 int, 2 float, 3 byte
    void* at = nullptr;
    int64_t count = 0;
};

// Turns a variable number into typed storage, which lets fills and copies mix ints, floats and
// strings. An offset equal to the bound is accepted with a count of 0: a later range of one
// element then raises the bounds message, while an offset beyond it gives kind 0 and the
// unknown-variable message.
VarTarget targetOf(int number, int offset, bool useOffset) {
    // The base is taken off to reach the globals: 32773 is global 5. A negative number goes to
    // local, which answers null.
    Variable* v = number >= GLOBAL_BASE ? global(number - GLOBAL_BASE) : local(number);
    VarTarget t;
    if (!v) return t;
    const int64_t o = useOffset ? offset : 0;
    switch (v->type) {
        case VAR_INT_ARRAY:
            if (!v->intData || o < 0 || o > ArrayBound(v)) return t;
            return {1, v->intData + o, ArrayBound(v) - o};
        case VAR_FLOAT_ARRAY:
            if (!v->floatData || o < 0 || o > ArrayBound(v)) return t;
            return {2, v->floatData + o, ArrayBound(v) - o};
        case VAR_STRING:
            if (!v->text || o < 0 || o > TextBound(v)) return t;
            return {3, v->text + o, TextBound(v) - o};
        // A scalar counts as one element and ignores the offset, so a count of 2 on it is out of
        // bounds.
        case VAR_INT: return {1, &v->intValue, 1};
        case VAR_FLOAT: return {2, &v->floatValue, 1};
        default: return t;
    }
}

int fillByNumber(Variable* a, bool isFloat, const char* fn) {
    const int nb = a[3].intValue;
    // a string is filled from its byte `offset`, an array from its element `offset`
    VarTarget t = targetOf(a[0].intValue, a[1].intValue, true);
    if (!t.kind) return fail(fn, UNKNOWN);
    if (nb < 1) return 0;
    if (nb > t.count) return fail(fn, BOUNDS);
    // Both forms of the value are made once, before the loop picks one by the target's kind.
    // Filling a string with 65.7 gives 65 and stores the byte for A; filling it with 300 stores
    // 300 & 255 = 44.
    const int iv = isFloat ? (int)a[2].floatValue : a[2].intValue;  // truncated toward zero
    const float fv = isFloat ? a[2].floatValue : (float)a[2].intValue;
    for (int i = 0; i < nb; i++) {
        if (t.kind == 1) ((int32_t*)t.at)[i] = iv;
        else if (t.kind == 2) ((float*)t.at)[i] = fv;
        else ((char*)t.at)[i] = (char)(iv & 255);
    }
    return 0;
}

// Converts one element to the target's kind. Only the value named by isFloat counts, and the
// caller passes 0 for the other. A float loses its fraction on the way to an int or a byte, so
// -2.9 becomes -2.
void store(const VarTarget& t, int64_t i, int32_t iv, float fv, bool isFloat) {
    if (t.kind == 1) ((int32_t*)t.at)[i] = isFloat ? (int32_t)fv : iv;
    else if (t.kind == 2) ((float*)t.at)[i] = isFloat ? fv : (float)iv;
    else ((char*)t.at)[i] = (char)((isFloat ? (int32_t)fv : iv) & 255);
}

// -------------------------------------------------------------------------------------------
// Named storage of the memory block built-ins

// A named string, int array or float array: its bytes; null when the name is none of them.
unsigned char* bytesOf(const Variable& name, int64_t* size, int64_t* unit) {
    Variable* v = Named(name);
    if (!v) return nullptr;
    if (v->type == VAR_STRING && v->text) {
        *size = TextBound(v);
        *unit = 1;
        return (unsigned char*)v->text;
    }
    if ((v->type == VAR_INT_ARRAY && v->intData) || (v->type == VAR_FLOAT_ARRAY && v->floatData)) {
        *size = ArrayBound(v) * 4;
        *unit = 4;
        return v->type == VAR_INT_ARRAY ? (unsigned char*)v->intData : (unsigned char*)v->floatData;
    }
    return nullptr;
}

// Narrower than bytesOf: arrays are refused, which keeps the byte arithmetic to strings.
unsigned char* stringBytes(const Variable& name, int64_t* size) {
    Variable* v = Named(name);
    if (!IsString(v)) return nullptr;
    *size = TextBound(v);
    return (unsigned char*)v->text;
}

// The two strings are combined byte by byte into the first one, which is both operand and result.
// op receives the destination's byte first and the source's second, an order that matters for the
// subtraction.
template <class Op>
int byteArithmetic(Variable* a, const char* fn, Op op) {
    int64_t ds = 0, ss = 0;
    unsigned char* d = stringBytes(a[0], &ds);
    unsigned char* s = stringBytes(a[1], &ss);
    if (!d || !s) return -1;
    const int nb = a[2].intValue;
    // The count must fit both strings, and a count of 0 passes and changes nothing.
    if (nb < 0 || nb > ds || nb > ss) return fail(fn, BOUNDS);
    for (int i = 0; i < nb; i++) d[i] = op(d[i], s[i]);
    return 0;
}

// Offsets are counted in elements of their own side, but nb is in bytes on both. With an int array
// as destination, offset 3 starts at byte 12, and copying two ints needs nb = 8.
int copyBytes(Variable* a, int destArg, int destOfs, int srcArg, int srcOfs, int nb, const char* fn) {
    int64_t ds = 0, du = 1, ss = 0, su = 1;
    unsigned char* d = bytesOf(a[destArg], &ds, &du);
    unsigned char* s = bytesOf(a[srcArg], &ss, &su);
    if (!d || !s) return -1;
    // Widened to 64 bits before the multiplication, so a large offset times 4 cannot wrap round
    // into the valid range.
    const int64_t dofs = (int64_t)destOfs * du, sofs = (int64_t)srcOfs * su;
    if (!inside(dofs, nb, ds) || !inside(sofs, nb, ss)) return fail(fn, BOUNDS);
    // memmove, because both names may designate the same storage with overlapping ranges.
    memmove(d + dofs, s + sofs, (size_t)nb);
    return 0;
}

// nb counts bytes for arrays too: clearing 4 ints takes 16. A negative count fails the range test,
// so it never reaches memset as a huge size.
int fillBytes(Variable* a, int value, int nb, const char* fn) {
    int64_t ds = 0, du = 1;
    unsigned char* d = bytesOf(a[0], &ds, &du);
    if (!d) return -1;
    if (!inside(0, nb, ds)) return fail(fn, BOUNDS);
    memset(d, value & 255, (size_t)nb);
    return 0;
}

// -------------------------------------------------------------------------------------------
// Fields

CObject3D* addedObject(int add, const char* fn) {
    ZOR* z = ActualScene;
    if (!z || add < 0 || add >= z->NbAddedObjects || !z->AddedObjects[add]) {
        ScriptRuntimeError(fn, "Number of -Additionnals- is overpassed.");
        return nullptr;
    }
    return z->AddedObjects[add];
}

// ret is written only when the field is found; otherwise the script's string keeps its former
// content and the answer is 0.
int fieldString(const char* text, Variable& key, Variable& ret) {
    std::string value;
    if (!GetFields(text, Str(key).c_str(), &value)) return 0;
    Put(ret, value);
    return 1;
}

// Works on a copy of the text and puts it back only when SetFieldText succeeds, so a refused
// rewrite leaves the script's string alone. The limit is the smaller of the string's capacity and
// FIELD_REWRITE_MAX: a capacity of 256 gives 256, one of 20000 gives 16384.
int rewrite(Variable& text, Variable& key, const std::string& replacement) {
    const int64_t c = Capacity(text);
    if (c <= 0) return 0;
    std::string t = Str(text);
    const size_t max = (size_t)(c < FIELD_REWRITE_MAX ? c : FIELD_REWRITE_MAX);
    if (SetFieldText(&t, Str(key).c_str(), replacement, max)) Put(text, t);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Numbers of variables and functions

int script_get_var_ptr(Variable* a) {
    Fonction* f = function_in_execution;
    return f ? f->QuelleVariable(Str(a[0]).c_str()) : -1;
}

int script_get_varg_ptr(Variable* a) {
    Fonction* f = function_in_execution;
    return f ? f->QuelleVariableGlobale(Str(a[0]).c_str()) : -1;
}

// Locals are searched first, so a local hides a global of the same name. The result feeds
// setMemoryi, setMemoryf and copyMemory.
int script_get_ptr(Variable* a) {
    Fonction* f = function_in_execution;
    if (!f) return -1;
    const std::string n = Str(a[0]);
    const int l = f->QuelleVariable(n.c_str());
    if (l >= 0) return l;
    const int g = f->QuelleVariableGlobale(n.c_str());
    return g >= 0 ? GLOBAL_BASE + g : -1;
}

int script_get_fn_ptr(Variable* a) {
    Fonction* f = function_in_execution;
    std::lock_guard<std::recursive_mutex> chain(ScriptCompileLock());  // code strings grow it
    const int k = f ? f->QuelleFonction(Str(a[0]).c_str()) : -1;
    // The function at place 3 answers 65539, which keeps it apart from the numbers of variables;
    // script_get_fn_number gives the bare 3 for the same name.
    return k >= 0 ? FUNCTION_BASE + k : -1;
}

int script_get_fn_number(Variable* a) {
    Fonction* f = function_in_execution;
    std::lock_guard<std::recursive_mutex> chain(ScriptCompileLock());
    return f ? f->QuelleFonction(Str(a[0]).c_str()) : -1;
}

int script_set_memory_vi(Variable* a) { return fillIndexed<int32_t>(a, false, "setMemi"); }
int script_set_memory_vf(Variable* a) { return fillIndexed<float>(a, false, "setMemf"); }
int script_set_memory_vgi(Variable* a) { return fillIndexed<int32_t>(a, true, "setgMemi"); }
int script_set_memory_vgf(Variable* a) { return fillIndexed<float>(a, true, "setgMemf"); }
int script_copy_memory_vi(Variable* a) { return copyIndexed<int32_t>(a, false, "copyMemi"); }
int script_copy_memory_vf(Variable* a) { return copyIndexed<float>(a, false, "copyMemf"); }
int script_copy_memory_vgi(Variable* a) { return copyIndexed<int32_t>(a, true, "copygMemi"); }
int script_copy_memory_vgf(Variable* a) { return copyIndexed<float>(a, true, "copygMemf"); }
int script_set_memory_i(Variable* a) { return fillByNumber(a, false, "setMemoryi"); }
int script_set_memory_f(Variable* a) { return fillByNumber(a, true, "setMemoryf"); }

int script_copy_memory(Variable* a) {
    const char* fn = "copyMemory";
    // The destination is resolved before the count is looked at, so an unknown one is reported
    // even for a count of 0, whereas the source is resolved only when there is something to copy.
    const VarTarget d = targetOf(a[0].intValue, a[1].intValue, true);
    if (!d.kind) return fail(fn, UNKNOWN);
    const int nb = a[4].intValue;
    if (nb < 1) return 0;
    const VarTarget s = targetOf(a[2].intValue, a[3].intValue, true);
    if (!s.kind) return fail(fn, UNKNOWN);
    // strings are copied from their first byte: the offsets apply to arrays only
    const VarTarget dd = d.kind == 3 ? targetOf(a[0].intValue, 0, false) : d;
    const VarTarget ss = s.kind == 3 ? targetOf(a[2].intValue, 0, false) : s;
    if (nb > dd.count || nb > ss.count) return fail(fn, BOUNDS);
    for (int64_t i = 0; i < nb; i++) {
        if (ss.kind == 1) store(dd, i, ((const int32_t*)ss.at)[i], 0, false);
        else if (ss.kind == 2) store(dd, i, 0, ((const float*)ss.at)[i], true);
        else store(dd, i, (int32_t)((const signed char*)ss.at)[i], 0, false);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Memory blocks

int script_memadd(Variable* a, Program*) {
    // Saturates at 255 instead of wrapping: 200 + 100 gives 255, not 44.
    return byteArithmetic(a, "memoryAdd", [](unsigned d, unsigned s) { return (unsigned char)(d + s > 255 ? 255 : d + s); });
}

int script_memsub(Variable* a, Program*) {
    // The result is source minus destination, floored at 0: a destination of 10 and a source of 30
    // leave 20, the reverse leaves 0. The parameters are signed so that the negative difference
    // can be seen.
    return byteArithmetic(a, "memorySub", [](int d, int s) { return (unsigned char)(s - d < 0 ? 0 : s - d); });
}

int script_memmul(Variable* a, Program*) {
    // Treats the bytes as fractions of 256, so the product shrinks slightly even at full scale:
    // 255 * 255 = 65025, shifted right by 8, gives 254.
    return byteArithmetic(a, "memoryMul", [](unsigned d, unsigned s) { return (unsigned char)((d * s) >> 8); });
}

int script_memcopy(Variable* a, Program*) { return copyBytes(a, 0, 0, 1, 0, a[2].intValue, "memoryCopy"); }

int script_memcopyofs(Variable* a, Program*) {
    return copyBytes(a, 0, a[1].intValue, 2, a[3].intValue, a[4].intValue, "memoryCopyOffset");
}

int script_memzero(Variable* a, Program*) { return fillBytes(a, 0, a[1].intValue, "memoryZero"); }
int script_memset(Variable* a, Program*) { return fillBytes(a, a[1].intValue, a[2].intValue, "memorySet"); }

int script_memmove(Variable* a) {
    // Works on the two strings handed over as arguments rather than on names looked up through
    // Named, so both offsets and the count are plain bytes.
    const int64_t dc = Capacity(a[0]), sc = Capacity(a[2]);
    const int dofs = a[1].intValue, sofs = a[3].intValue, nb = a[4].intValue;
    if (dc <= 0 || sc <= 0) return -1;
    if (!inside(dofs, nb, dc) || !inside(sofs, nb, sc)) return fail("memmove", BOUNDS);
    memmove(a[0].text + dofs, a[2].text + sofs, (size_t)nb);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Fields

int script_get_fieldi(Variable* a) { return a[0].text ? GetFieldi(Str(a[0]).c_str(), Str(a[1]).c_str()) : 0; }
float script_get_fieldf(Variable* a) { return a[0].text ? GetFieldf(Str(a[0]).c_str(), Str(a[1]).c_str()) : 0.0f; }
int script_get_fields(Variable* a) { return a[0].text ? fieldString(Str(a[0]).c_str(), a[1], a[2]) : 0; }

int script_get_obj_fieldi(Variable* a) {
    CObject3D* o = addedObject(a[0].intValue, "getAddedFieldi");
    return o && o->KeyNames ? GetFieldi((const char*)o->KeyNames, Str(a[1]).c_str()) : 0;
}

float script_get_obj_fieldf(Variable* a) {
    CObject3D* o = addedObject(a[0].intValue, "getAddedFieldf");
    return o && o->KeyNames ? GetFieldf((const char*)o->KeyNames, Str(a[1]).c_str()) : 0.0f;
}

int script_get_obj_fields(Variable* a) {
    CObject3D* o = addedObject(a[0].intValue, "getAddedFields");
    return o && o->KeyNames ? fieldString(o->KeyNames, a[1], a[2]) : 0;
}

int script_set_fieldi(Variable* a) {
    char b[32];
    snprintf(b, sizeof b, " %d\n", a[2].intValue);
    // The replacement is a whole line, key included: key life with value 5 gives "life 5" and a
    // newline.
    return rewrite(a[0], a[1], Str(a[1]) + b);
}

int script_set_fieldf(Variable* a) {
    char b[64];
    // Three decimals are kept, so 0.0004 is stored as 0.000. The buffer holds even the largest
    // float, whose integer part has 39 digits.
    snprintf(b, sizeof b, " %3.3f\n", a[2].floatValue);
    return rewrite(a[0], a[1], Str(a[1]) + b);
}

// The value is put between double quotes, which sets a string field apart from the bare numbers of
// the two setters above.
int script_set_fields(Variable* a) { return rewrite(a[0], a[1], Str(a[1]) + " \"" + Str(a[2]) + "\"\n"); }
