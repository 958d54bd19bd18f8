// Native code of script statements: x86-64 machine code built from fixed templates whose operand
// fields hold placeholders, patched in order with the addresses of the script's cells, the entry
// points of built-ins and values known when the code is generated. Float arithmetic is SSE scalar
// single precision, step for step what the bytecode computes, so both give the same bits.
//
// Conventions of generated code: a routine is entered by a call with no arguments and has no frame
// of its own; it may use rax, rcx, rdx, rsi, rdi, r8, r9 and xmm0 to xmm15 (all caller-saved) and
// never touches a callee-saved register. Addresses are 64-bit immediates loaded into a register
// (movabs), so a routine runs unchanged wherever it is copied. Between templates rcx may carry the
// address of an array element; the register-stack templates keep floats in xmm0 to xmm7 (the slot
// numbers fixed at generation); xmm8 to xmm15 are scratch inside a template. A call of a built-in
// follows the System V convention: the argument records in rdi, the stack 16-byte aligned, an int
// result in eax, a float result in xmm0. An index or pointer fault raises its run-time error and
// returns at once with eax = 255; a routine that ends normally returns what its last template
// leaves in eax (a condition its truth, 0 or 1). Flow code (a whole function's statements joined
// by jumps, native_flow.cpp) is entered through its stub, which saves rbx and points it at a frame
// of its own; the statements' templates run inside it unchanged. A loop of flow code may keep
// variables in xmm9 to xmm15 while it turns: its body then takes only the register-stack
// templates of arithmetic (which use xmm8 alone as scratch) and the kept-value templates.
#pragma once

#include <cstdint>
#include <initializer_list>

class Fonction;
class OperationScaned;
class Variable;
struct OpNode;

// Placeholders of the operand fields.
constexpr uint64_t NATIVE_PH_ADDRESS = 0xFFFFFFFFFFFFFFFFull;  // a cell's or array's address
constexpr uint64_t NATIVE_PH_CALL = 0xCCCCCCCCCCCCCCCCull;     // a called function, its argument records
constexpr uint32_t NATIVE_PH_VALUE = 0x6EEEEEEEu;              // a 32-bit value (bound, size, bits)

// The value a routine returns after a fault.
constexpr int NATIVE_FAULT = 255;
// Registers of the register stack.
constexpr int NATIVE_REGISTERS = 8;
// The longest template, in bytes.
constexpr int NATIVE_TEMPLATE_MAX = 256;
// A routine's size is a 16-bit count.
constexpr int NATIVE_BLOCK_MAX = 32767;
// The working buffer of one statement.
constexpr int NATIVE_BUFFER = 16384;

// A template: its bytes (a ret may be among them, so it is kept with its length) and the bytes
// whose register fields take the register-stack slots (R and S): the slot number is or-ed in at
// bit `shift` of byte `offset`.
struct NativeTemplate {
    const unsigned char* bytes;
    int16_t length;
    int8_t slotCount;
    struct Slot {
        uint8_t offset, shift, which;  // which: 0 R, 1 S
    } slots[6];
};

// One operand of a template, in placeholder order.
struct NativePatch {
    enum Kind : uint8_t { ADDRESS, CALL, VALUE } kind;
    uint64_t value;
};
inline NativePatch NativeAddress(const void* p) { return {NativePatch::ADDRESS, (uint64_t)(uintptr_t)p}; }
inline NativePatch NativeCallTarget(const void* p) { return {NativePatch::CALL, (uint64_t)(uintptr_t)p}; }
inline NativePatch NativeValue32(uint32_t v) { return {NativePatch::VALUE, v}; }

// The emitting steps: copy the template to dst (patchCursor to 0), fill the register slots, then
// one patch step per operand; returns the template's length.
int code_template(Fonction* f, unsigned char* dst, const NativeTemplate& t, std::initializer_list<NativePatch> operands,
                  int r = 0, int s = 0);
// One patch step: from patchCursor, the first field of `len` bytes equal to the placeholder takes
// the value (little-endian) and patchCursor moves past it; nothing when there is none.
void code_patchaddress64(Fonction* f, unsigned char* buf, int len, uint64_t value, uint64_t placeholder);
void code_patchaddressint(Fonction* f, unsigned char* buf, int len, int32_t value, uint32_t placeholder);

// The generators: each writes its template at dst, patched, and returns the bytes written.
// d is the destination cell, a and b the operands (patched in the order a, b, d).
int code_intintptr(Fonction* f, unsigned char* dst, void* d, const void* a);  // also float to float
int code_floatintptr(Fonction* f, unsigned char* dst, float* d, const int32_t* a);
int code_intfloatptr(Fonction* f, unsigned char* dst, int32_t* d, const float* a);
int code_ptrptr(Fonction* f, unsigned char* dst, void* d, const void* a);  // a whole pointer, copied when run
int code_intintptrstatic(Fonction* f, unsigned char* dst, void* d, uint32_t bits);  // bits fixed now
int code_binary(Fonction* f, unsigned char* dst, const NativeTemplate& t, void* d, const void* a, const void* b);
int code_unary(Fonction* f, unsigned char* dst, const NativeTemplate& t, void* d, const void* a);
int code_floatfloatlib(Fonction* f, unsigned char* dst, float* d, const float* a, float (*fn)(float));
// A built-in's call, made through ScriptCallInt or ScriptCallFloat (floatEntry), which raise what
// it throws as the script's error: no exception may pass generated code.
int code_addcall(Fonction* f, unsigned char* dst, const void* entry, Variable* args, bool floatEntry);
int code_result(Fonction* f, unsigned char* dst, const NativeTemplate& t, void* cell);
// Element addresses (left in rcx), with their checks.
int code_tabaddress(Fonction* f, unsigned char* dst, void* data, const int32_t* index, int32_t bound);
int code_tabaddress_p(Fonction* f, unsigned char* dst, void* const* data, Variable* v, const int32_t* index);
int code_straddress(Fonction* f, unsigned char* dst, Variable* v, const int32_t* index);
int code_structaddress(Fonction* f, unsigned char* dst, void* field0, const int32_t* index, int32_t bound, int32_t words);
int code_structaddress_p(Fonction* f, unsigned char* dst, Variable* v, const int32_t* index, int32_t words, int32_t offset);
int code_structaddress_pzero(Fonction* f, unsigned char* dst, Variable* v, int32_t offset);
int code_ptrfault(Fonction* f, unsigned char* dst);
// Loads from and stores into the element at rcx.
int code_element(Fonction* f, unsigned char* dst, const NativeTemplate& t, void* cell);
// Conditions.
int code_compare(Fonction* f, unsigned char* dst, const NativeTemplate& t, uint8_t* out, const void* a, const void* b);
int code_comparestatic(Fonction* f, unsigned char* dst, const NativeTemplate& t, uint8_t* out, const int32_t* a, int32_t k);
int code_compareregisters(Fonction* f, unsigned char* dst, const NativeTemplate& t, uint8_t* out, int r, int s);
int code_setjump(Fonction* f, unsigned char* dst, uint8_t* out);
int code_return_zero(Fonction* f, unsigned char* dst);
// The register stack: r (and s) are xmm slots.
int code_register(Fonction* f, unsigned char* dst, const NativeTemplate& t, int r, int s = 0);
int code_registercell(Fonction* f, unsigned char* dst, const NativeTemplate& t, int r, const void* cell);

// The templates.
extern const NativeTemplate TPL_intintptr, TPL_floatintptr, TPL_intfloatptr, TPL_ptrptr, TPL_intintptrstatic;
extern const NativeTemplate TPL_intintadd, TPL_intintsub, TPL_intintmul, TPL_intintdiv, TPL_intintmodulo;
extern const NativeTemplate TPL_floatfloatadd, TPL_floatfloatsub, TPL_floatfloatmul, TPL_floatfloatdiv;
extern const NativeTemplate TPL_floatintadd, TPL_floatintsub, TPL_floatfloatintmul, TPL_floatfloatintdiv;
extern const NativeTemplate TPL_floatintfloatadd, TPL_floatintfloatmul, TPL_floatintfloatdiv;
extern const NativeTemplate TPL_floatintintadd, TPL_floatintintmul, TPL_floatintintdiv;
extern const NativeTemplate TPL_intintfloatadd, TPL_intintfloatmul, TPL_intfloatfloatadd, TPL_intfloatfloatmul;
extern const NativeTemplate TPL_floatfloatabs, TPL_floatfloatsqrt, TPL_floatfloatlib, TPL_floatfloatsinquick,
    TPL_floatfloatsin, TPL_floatfloatcosquick, TPL_floatfloatcos;
extern const NativeTemplate TPL_addcall, TPL_int_return_float, TPL_float_return_float, TPL_int_return_int,
    TPL_float_return_int;
extern const NativeTemplate TPL_tabaddress, TPL_tabaddress_p, TPL_straddress, TPL_structaddress, TPL_structaddress_p,
    TPL_structaddress_pzero, TPL_fault;
extern const NativeTemplate TPL_loadint, TPL_loadfloatint, TPL_loadintfloat, TPL_loadbyteint, TPL_loadbytefloat;
extern const NativeTemplate TPL_storeintdi, TPL_storeintdf, TPL_addstoreintdf, TPL_substoreintdf, TPL_storefloatdi,
    TPL_addstorefloatdf, TPL_substorefloatdf, TPL_storechardi, TPL_storechardf, TPL_addstorechardf,
    TPL_substorechardf;
extern const NativeTemplate TPL_supii, TPL_infii, TPL_supiieq, TPL_infiieq, TPL_equal, TPL_notequal;
extern const NativeTemplate TPL_supiistatic, TPL_infiistatic, TPL_supiistaticeq, TPL_infiistaticeq,
    TPL_equalstatic, TPL_notequalstatic;
extern const NativeTemplate TPL_supff, TPL_supeqff, TPL_infff, TPL_infeqff, TPL_equalff, TPL_notequalff;
extern const NativeTemplate TPL_sup, TPL_supeq, TPL_inf, TPL_infeq, TPL_equalreg, TPL_notequalreg;
extern const NativeTemplate TPL_and, TPL_or, TPL_setjump, TPL_return_zero;
extern const NativeTemplate TPL_fld, TPL_fild, TPL_fadd, TPL_fsub, TPL_fmul, TPL_fdiv, TPL_fiadd, TPL_fisub, TPL_fimul,
    TPL_fidiv, TPL_faddp, TPL_fsubp, TPL_fmulp, TPL_fdivp, TPL_fstp, TPL_fistp, TPL_fldptr, TPL_fildptr;
extern const NativeTemplate TPL_fldfloatabs, TPL_fldfloatsqrt, TPL_fldfloatsinquick, TPL_fldfloatsin,
    TPL_fldfloatcosquick, TPL_fldfloatcos, TPL_fmodp, TPL_fmodpow2, TPL_fmulk;
extern const NativeTemplate TPL_keptfld, TPL_keptfild, TPL_keptfadd, TPL_keptfsub, TPL_keptfmul, TPL_keptfdiv, TPL_keptfiadd,
    TPL_keptfisub, TPL_keptfimul, TPL_keptfidiv, TPL_keptfstp, TPL_keptfistp, TPL_keptload, TPL_keptstore;
// The flow templates (a jump's displacement is the last field).
extern const NativeTemplate TPL_jump, TPL_jumpfalse, TPL_jumptrue, TPL_jumpcc, TPL_pointerjump, TPL_exit, TPL_mark, TPL_helper,
    TPL_helper2, TPL_forstartint, TPL_forstartfloat, TPL_forstartstatic, TPL_forstartvalue, TPL_forenter,
    TPL_forenterfixed, TPL_fornext, TPL_fornextfixed, TPL_forstore, TPL_addstep, TPL_unlesseq, TPL_unlessge,
    TPL_unlessle, TPL_unlessgt, TPL_unlesslt, TPL_unlessne, TPL_flowstub, TPL_jumpintmode, TPL_jumpselfentered;
// The direct call templates (a jump's displacement is the last field).
extern const NativeTemplate TPL_jumpnullat, TPL_jumpnegfirst, TPL_tlsatleast, TPL_tlsatmost,
    TPL_tlscellatleast, TPL_tlscellzerojump, TPL_tlscelladd, TPL_tlsnulljump,
    TPL_stackbelow, TPL_pushcell, TPL_pushbyte, TPL_pushword64, TPL_popcell, TPL_popbyte, TPL_popword64,
    TPL_store64, TPL_tlsadd, TPL_tlsstore64, TPL_tlsframebase, TPL_framesave, TPL_framerestore, TPL_callflow,
    TPL_jumpneq, TPL_loadr8first, TPL_storer8, TPL_addrsp, TPL_popargs, TPL_callhelper;
// Every template, for the tests.
extern const NativeTemplate* const NATIVE_TEMPLATES[];
extern const int NATIVE_TEMPLATE_COUNT;

// Running: a routine's code, called only while no run-time error is pending, as the bytecode
// does. NativeRun runs a statement or a run; NativeRunValue the value code of an assignment whose
// handler stores the value (the function's float cell 0, -1 after a fault or with an error
// pending); NativeRunCondition a condition (255, which counts as true, after a fault).
void NativeRun(const unsigned char* code);
float NativeRunValue(Fonction* f, const unsigned char* code);
uint8_t NativeRunCondition(const unsigned char* code);

// Flow code (flow.h): enters the function's flow code (its stub at `stub`) at `entry`; the answer
// is the statement where the walk goes on, or FLOW_FAULT plus the statement that faulted.
int NativeRunFlow(const unsigned char* stub, const unsigned char* entry, bool intValue);

// The character element k of a text variable, for generated code: its address, or null after
// raising the fault (a missing text, an index outside the text).
unsigned char* NativeTextAddress(Variable* v, int32_t k);

// True when this processor runs the native code: x86-64 with SSE3.
bool NativeProcessorSupported();
