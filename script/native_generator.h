// The native generators of one statement (expression trees, conditions, calls of built-ins,
// assignments): machine code chained from the templates into a working buffer, with the
// function's cells and the register stack. Used by the statement compiler and the flow compiler.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "script/bytecode.h"
#include "script/debuglog.h"
#include "script/fastmath.h"
#include "script/flow.h"
#include "script/fonction.h"
#include "script/native.h"
#include "script/opnode.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/storage.h"
#include "script/udstructure.h"
#include "script/variable.h"

namespace native_detail {

inline uint32_t bitsOf(float v) {
    uint32_t b;
    memcpy(&b, &v, 4);
    return b;
}

inline float libSin(float x) { return sinf(x); }
inline float libCos(float x) { return cosf(x); }
inline float libTan(float x) { return tanf(x); }

inline bool isChar(int k) { return k == NODE_LOCAL_CHAR || k == NODE_GLOBAL_CHAR || k == NODE_PARAM_CHAR; }

// True when the code of n calls out of the routine on its normal path (built-ins, the library
// maths functions, the characters of texts): the register stack would not survive the call, so
// such trees take the memory walkers.
inline bool callsOut(const OpNode* n) {
    if (!n || n->intPtr || n->floatPtr) return false;
    if (n->kind == NODE_CALL || n->kind == NODE_RECURSIVE_CALL || isChar(n->kind)) return true;
    if (n->kind == NODE_FUNCTION && n->text && strchr("qrS", n->text[0])) return true;
    return callsOut(n->left) || callsOut(n->right) || callsOut(n->sub) || callsOut(n->sub2);
}

// The float value of constant leaf n into *v; false when n is no constant.
inline bool ConstantValue(const OpNode* n, float* v) {
    if (OpIntConst(n)) *v = (float)*n->intPtr;
    else if (OpFloatConst(n)) *v = *n->floatPtr;
    else return false;
    return true;
}

// True when constant n is a power of two whose inverse is a normal float (*inverse): a quotient
// by n is then the product by *inverse, to the bit, as both round the same exact value.
inline bool ExactInverse(const OpNode* n, float* inverse) {
    float v;
    if (!ConstantValue(n, &v) || !std::isnormal(v)) return false;
    int e;
    if (std::fabs(std::frexp(v, &e)) != 0.5f) return false;
    *inverse = 1.0f / v;
    return std::isnormal(*inverse);
}

// True when the truncated value of constant n, the divisor of a remainder, is plus or minus a
// power of two below 2^31 (*mask: its magnitude less one).
inline bool PowerOfTwoDivisor(const OpNode* n, int32_t* mask) {
    float v;
    if (!ConstantValue(n, &v) || !(std::fabs(v) < 2147483648.0f)) return false;
    int32_t d = (int32_t)v;
    if (d == 0) return false;
    int32_t m = d < 0 ? -d : d;
    if ((m & (m - 1)) != 0) return false;
    *mask = m - 1;
    return true;
}

// Registers the register walker needs for n (leaves and elements one; an operand computed after
// another is pending needs one more).
inline int registersNeeded(const OpNode* n) {
    if (!n || n->intPtr || n->floatPtr) return 1;
    auto operand = [](const OpNode* o) { return o && (o->intPtr || o->floatPtr) ? 0 : 1 + registersNeeded(o); };
    switch (n->kind) {
        case NODE_ADD: case NODE_MUL: case NODE_DIV: {
            int a = registersNeeded(n->left), b = operand(n->right);
            return a > b ? a : b;
        }
        case NODE_MOD: {
            int a = registersNeeded(n->left), b = 1 + registersNeeded(n->right);
            return a > b ? a : b;
        }
        case NODE_SUB: {
            int need = registersNeeded(n->left);
            ForEachChainTerm(n, [&](const OpNode* o, bool) {
                int b = operand(o);
                if (b > need) need = b;
            });
            return need;
        }
        case NODE_FUNCTION: return registersNeeded(n->sub);
        default: return 1;
    }
}


// The generators of one statement: the working buffer, the write position, the register stack.
class NativeGenerator {
public:
    Fonction* f;
    unsigned char buffer[NATIVE_BUFFER];
    int pos = 0;
    int depth = 0;  // registers of the register stack in use
    bool failed = false;
    bool scriptCalls = false;  // calls of script functions are coded (flow code)
    // The call whose value the code returns at once (a return's value that is a call of the
    // function itself): after it the function reads none of its parameters and locals.
    const OpNode* tailCall = nullptr;

    explicit NativeGenerator(Fonction* owner) : f(owner) {}

    // Where the next template goes: room for the longest one, else the statement fails (and is
    // written over at the buffer's start, to be discarded).
    unsigned char* at() {
        if (pos + NATIVE_TEMPLATE_MAX > NATIVE_BUFFER) {
            failed = true;
            pos = 0;
        }
        return buffer + pos;
    }
    void reset() {
        pos = 0;
        depth = 0;
        failed = false;
    }

    float* pushFloat() { return NextCodeCell(f->codeFloatCellCount, f->codeFloatCells, failed); }
    int32_t* pushInt() { return NextCodeCell(f->codeIntCellCount, f->codeIntCells, failed); }
    uint8_t* pushByte() { return NextCodeCell(f->codeByteCellCount, f->codeByteCells, failed); }

    // Copies and conversions.
    void moveInt(int32_t* d, const OpNode* n) {
        if (OpIntConst(n)) pos += code_intintptrstatic(f, at(), d, (uint32_t)*n->intPtr);
        else if (OpIntLeaf(n)) pos += code_intintptr(f, at(), d, n->intPtr);
        else if (OpFloatConst(n)) pos += code_intintptrstatic(f, at(), d, (uint32_t)ScriptTrunc(*n->floatPtr));
        else pos += code_intfloatptr(f, at(), d, n->floatPtr);
    }
    void moveFloat(float* d, const OpNode* n) {
        if (OpIntConst(n)) pos += code_intintptrstatic(f, at(), d, bitsOf((float)*n->intPtr));
        else if (OpIntLeaf(n)) pos += code_floatintptr(f, at(), d, n->intPtr);
        else if (OpFloatConst(n)) pos += code_intintptrstatic(f, at(), d, bitsOf(*n->floatPtr));
        else pos += code_intintptr(f, at(), d, n->floatPtr);
    }
    void binary(const NativeTemplate& t, void* d, const void* a, const void* b) { pos += code_binary(f, at(), t, d, a, b); }

    // ------------------------------------------------------------------------------------------
    // Element and field reads: the element's address into rcx, with its checks.

    // The address of an array or text element (kinds of int, float and character elements);
    // 0 when the node is none of them, -1 when it cannot be coded, else 1 with the element type
    // in *type (0 int, 1 float, 2 character).
    int elementAddress(OpNode* n, int32_t* index, int* type) {
        int k = n->kind;
        bool ints = k == NODE_LOCAL_INT_ELEM || k == NODE_GLOBAL_INT_ELEM || k == NODE_PARAM_INT_ELEM;
        bool floats = k == NODE_LOCAL_FLOAT_ELEM || k == NODE_GLOBAL_FLOAT_ELEM || k == NODE_PARAM_FLOAT_ELEM;
        if (!ints && !floats && !isChar(k)) return 0;
        Variable* v = NodeVariable(f, n);
        if (!v || !index) return -1;
        *type = ints ? 0 : floats ? 1 : 2;
        if (isChar(k)) {
            pos += code_straddress(f, at(), v, index);  // the text's pointer and length when run
        } else if (k == NODE_PARAM_INT_ELEM || k == NODE_PARAM_FLOAT_ELEM) {
            pos += code_tabaddress_p(f, at(), ints ? (void* const*)&v->intData : (void* const*)&v->floatData, v, index);
        } else {
            void* data = ints ? (void*)v->intData : (void*)v->floatData;
            if (!data) return -1;
            pos += code_tabaddress(f, at(), data, index, ByteCodeBound(v));
        }
        return 1;
    }

    // The address of a structure field (int and float fields of plain, local or parameter
    // structures, record `index` or record 0 without one), as elementAddress. A field of a fixed
    // record without index is a fixed cell: *fixed takes its address and nothing is emitted.
    int fieldAddress(OpNode* n, int32_t* index, int* type, void** fixed) {
        int k = n->kind;
        bool isParam = k == NODE_PARAM_FIELD_INT || k == NODE_PARAM_FIELD_FLOAT;
        bool isInt = k == NODE_GLOBAL_FIELD_INT || k == NODE_LOCAL_FIELD_INT || k == NODE_PARAM_FIELD_INT;
        if (!(isParam || k == NODE_GLOBAL_FIELD_INT || k == NODE_LOCAL_FIELD_INT || k == NODE_GLOBAL_FIELD_FLOAT ||
              k == NODE_LOCAL_FIELD_FLOAT))
            return 0;
        Variable* v = NodeVariable(f, n);
        int nbs = f->nbStructures ? *f->nbStructures : 0;
        if (!v || v->structIndex < 0 || v->structIndex >= nbs || !f->structures) return -1;
        UDStructure& st = f->structures[v->structIndex];
        if (n->field < 0 || n->field >= st.nbFields) return -1;
        int o = st.fieldOffsets[n->field], words = st.size / 4;
        *type = isInt ? 0 : 1;
        *fixed = nullptr;
        if (isParam) {
            if (index) pos += code_structaddress_p(f, at(), v, index, words, o);
            else pos += code_structaddress_pzero(f, at(), v, o);
            return 1;
        }
        if (!v->intData) return -1;
        if (index) pos += code_structaddress(f, at(), v->intData + o, index, v->count, words);
        else *fixed = v->intData + o;
        return 1;
    }

    // Reads element or field node n into cell R, as a float or an int; false when it cannot.
    bool load(OpNode* n, void* R, bool asFloat, int32_t* index) {
        int type = 0;
        void* fixed = nullptr;
        int r = elementAddress(n, index, &type);
        if (r == 0) r = fieldAddress(n, index, &type, &fixed);
        if (r <= 0) return false;
        if (fixed) {
            if (type == 0) pos += asFloat ? code_floatintptr(f, at(), (float*)R, (int32_t*)fixed) : code_intintptr(f, at(), R, fixed);
            else pos += asFloat ? code_intintptr(f, at(), R, fixed) : code_intfloatptr(f, at(), (int32_t*)R, (float*)fixed);
            return true;
        }
        static const NativeTemplate* const LOADS[3][2] = {{&TPL_loadint, &TPL_loadfloatint},
                                                           {&TPL_loadintfloat, &TPL_loadint},
                                                           {&TPL_loadbyteint, &TPL_loadbytefloat}};
        pos += code_element(f, at(), *LOADS[type][asFloat ? 1 : 0], R);
        return true;
    }

    // ------------------------------------------------------------------------------------------
    // The float memory walker: the value of n in a float cell (the cell's address), or, with
    // statement s whose target is an int variable and an addition or product at the root, stored
    // straight into the variable (*stored, null returned).

    float* CodeFloatNodeRecursEvalueSymbolicExpression(OperationScaned* s, OpNode* n, bool* stored) {
        if (!n) {
            AddDebug("missspelling of definitions", "");
            failed = true;
            return pushFloat();
        }
        if (OpIntLeaf(n) || OpFloatLeaf(n)) {
            float* R = pushFloat();
            moveFloat(R, n);
            return R;
        }
        OpNode* target = s ? s->tree3 : nullptr;
        float* dest = target && OpFloatLeaf(target) && !OpFloatConst(target) ? target->floatPtr : nullptr;
        int k = n->kind;
        OpNode *L = n->left, *Rn = n->right;
        auto sub = [&](OpNode* x) { return CodeFloatNodeRecursEvalueSymbolicExpression(nullptr, x, nullptr); };

        if ((k == NODE_ADD || k == NODE_MUL) && target && OpIntLeaf(target) && !OpIntConst(target) && L && Rn) {
            int32_t* T = target->intPtr;
            bool add = k == NODE_ADD;
            const NativeTemplate& III = add ? TPL_intintadd : TPL_intintmul;
            const NativeTemplate& IIF = add ? TPL_intintfloatadd : TPL_intintfloatmul;
            const NativeTemplate& IFF = add ? TPL_intfloatfloatadd : TPL_intfloatfloatmul;
            int top = f->codeFloatCellCount;
            if (OpIntLeaf(L) && OpIntLeaf(Rn)) binary(III, T, L->intPtr, Rn->intPtr);
            else if (OpIntLeaf(L) && OpFloatLeaf(Rn)) binary(IIF, T, L->intPtr, Rn->floatPtr);
            else if (OpIntLeaf(L)) {
                float* c = sub(Rn);
                f->codeFloatCellCount = (int16_t)top;
                binary(IIF, T, L->intPtr, c);
            } else if (OpFloatLeaf(L) && OpIntLeaf(Rn)) binary(IIF, T, Rn->intPtr, L->floatPtr);
            else if (OpFloatLeaf(L) && OpFloatLeaf(Rn)) binary(IFF, T, L->floatPtr, Rn->floatPtr);
            else if (OpFloatLeaf(L)) {
                float* c = sub(Rn);
                f->codeFloatCellCount = (int16_t)top;
                binary(IFF, T, L->floatPtr, c);
            } else {
                float* a = sub(L);
                float* c = sub(Rn);
                f->codeFloatCellCount = (int16_t)top;
                binary(IFF, T, a, c);
            }
            if (stored) *stored = true;
            return nullptr;
        }

        switch (k) {
            case NODE_ADD: case NODE_MUL: case NODE_DIV: {
                if (!L || !Rn) break;
                float* R = dest ? dest : pushFloat();
                int top = f->codeFloatCellCount;
                const NativeTemplate* FII = k == NODE_ADD ? &TPL_floatintintadd : k == NODE_MUL ? &TPL_floatintintmul : &TPL_floatintintdiv;
                const NativeTemplate* FIF = k == NODE_ADD ? &TPL_floatintfloatadd : k == NODE_MUL ? &TPL_floatintfloatmul : &TPL_floatintfloatdiv;
                const NativeTemplate* FFF = k == NODE_ADD ? &TPL_floatfloatadd : k == NODE_MUL ? &TPL_floatfloatmul : &TPL_floatfloatdiv;
                // the sum and the product take an int operand on either side in the int-first form
                const NativeTemplate* FFI = k == NODE_DIV ? &TPL_floatfloatintdiv : FIF;
                bool swapFFI = k != NODE_DIV;
                const void* a;
                const void* c;
                const NativeTemplate* t;
                if (OpIntLeaf(L)) {
                    a = L->intPtr;
                    if (OpIntLeaf(Rn)) t = FII, c = Rn->intPtr;
                    else if (OpFloatLeaf(Rn)) t = FIF, c = Rn->floatPtr;
                    else {
                        c = sub(Rn);
                        t = FIF;
                    }
                } else {
                    a = OpFloatLeaf(L) ? (const void*)L->floatPtr : (const void*)sub(L);
                    if (OpIntLeaf(Rn)) {
                        t = FFI;
                        c = Rn->intPtr;
                        if (swapFFI) std::swap(a, c);
                    } else if (OpFloatLeaf(Rn)) t = FFF, c = Rn->floatPtr;
                    else {
                        c = sub(Rn);
                        t = FFF;
                    }
                }
                f->codeFloatCellCount = (int16_t)top;
                binary(*t, R, a, c);
                return R;
            }
            case NODE_SUB: {
                float* X = sub(n->left);
                int top = f->codeFloatCellCount;
                auto operand = [&](OpNode* o, bool adding) {
                    if (!o) {
                        failed = true;
                        return;
                    }
                    if (OpFloatLeaf(o)) binary(adding ? TPL_floatfloatadd : TPL_floatfloatsub, X, X, o->floatPtr);
                    else if (OpIntLeaf(o)) binary(adding ? TPL_floatintadd : TPL_floatintsub, X, X, o->intPtr);
                    else {
                        float* c = sub(o);
                        f->codeFloatCellCount = (int16_t)top;
                        binary(adding ? TPL_floatfloatadd : TPL_floatfloatsub, X, X, c);
                    }
                };
                ForEachChainTerm(n, operand);
                if (dest) pos += code_intintptr(f, at(), dest, X);
                return X;
            }
            case NODE_MOD: {
                int b = f->codeIntCellCount;
                pushInt();
                int32_t* i1 = pushInt();
                int32_t* i2 = pushInt();
                f->codeIntCellCount = (int16_t)(b + 1);
                int ftop = f->codeFloatCellCount;
                float* a = sub(L);
                float* c = sub(Rn);
                pos += code_intfloatptr(f, at(), i1, a);
                pos += code_intfloatptr(f, at(), i2, c);
                f->codeFloatCellCount = (int16_t)ftop;
                int32_t* ib = &f->codeIntCells[b < CODE_CELLS ? b : CODE_CELLS - 1];
                binary(TPL_intintmodulo, ib, i1, i2);
                f->codeIntCellCount = (int16_t)b;
                float* R = dest ? dest : pushFloat();
                pos += code_floatintptr(f, at(), R, ib);
                return R;
            }
            case NODE_CALL: case NODE_RECURSIVE_CALL: {
                float* R = dest ? dest : pushFloat();
                Fonction* callee = CalleeOf(f, n->value);
                if (callee && callee->builtinKind == 0 && scriptCalls) {
                    scriptCall(n, callee, R, true);
                    return R;
                }
                if (!callee || n->kind == NODE_RECURSIVE_CALL || (callee->builtinKind != 1 && callee->builtinKind != 2)) {
                    failed = true;
                    return R;
                }
                call(callee, n->sub, R, true);
                return R;
            }
            case NODE_FUNCTION: {
                float* R = dest ? dest : pushFloat();
                OpNode* a = n->sub;
                int top = f->codeFloatCellCount;
                const float* arg;
                if (OpIntLeaf(a)) {
                    float* t = pushFloat();  // the cell above, converted without keeping the top
                    f->codeFloatCellCount = (int16_t)top;
                    moveFloat(t, a);
                    arg = t;
                } else if (OpFloatLeaf(a)) {
                    arg = a->floatPtr;
                } else {
                    arg = sub(a);
                    f->codeFloatCellCount = (int16_t)top;
                }
                switch (n->text ? n->text[0] : 0) {
                    case 'W': pos += code_unary(f, at(), TPL_floatfloatsin, R, arg); break;
                    case 'Z': pos += code_unary(f, at(), TPL_floatfloatcos, R, arg); break;
                    case 'R': pos += code_unary(f, at(), TPL_floatfloatsinquick, R, arg); break;
                    case 'Q': pos += code_unary(f, at(), TPL_floatfloatcosquick, R, arg); break;
                    case 'r': pos += code_floatfloatlib(f, at(), R, arg, libSin); break;
                    case 'q': pos += code_floatfloatlib(f, at(), R, arg, libCos); break;
                    case 'S': pos += code_floatfloatlib(f, at(), R, arg, libTan); break;
                    case 'Y': pos += code_unary(f, at(), TPL_floatfloatsqrt, R, arg); break;
                    case 'U': pos += code_unary(f, at(), TPL_floatfloatabs, R, arg); break;
                    default: failed = true; break;
                }
                return R;
            }
            default: {
                int itop = f->codeIntCellCount;
                int32_t* idx = nullptr;
                if (n->sub) idx = OpIntLeaf(n->sub) ? n->sub->intPtr : CodeIntNodeRecursEvalueSymbolicExpression(n->sub);
                f->codeIntCellCount = (int16_t)itop;
                float* R = dest ? dest : pushFloat();
                if (!load(n, R, true, idx)) failed = true;
                return R;
            }
        }
        failed = true;
        return pushFloat();
    }

    // ------------------------------------------------------------------------------------------
    // The int memory walker: the value of n in an int cell (int arithmetic on the operands' int
    // values, a float operand truncated first, as the int tree evaluator computes).

    int32_t* CodeIntNodeRecursEvalueSymbolicExpression(OpNode* n) {
        int32_t* R = pushInt();
        if (!n) {
            AddDebug("missspelling of definitions", "");
            failed = true;
            return R;
        }
        if (OpIntLeaf(n) || OpFloatLeaf(n)) {
            moveInt(R, n);
            return R;
        }
        int top = f->codeIntCellCount;
        auto release = [&]() { f->codeIntCellCount = (int16_t)top; };
        OpNode *L = n->left, *Rn = n->right;
        auto operand = [&](OpNode* o) { return OpIntLeaf(o) ? o->intPtr : CodeIntNodeRecursEvalueSymbolicExpression(o); };
        switch (n->kind) {
            case NODE_ADD: case NODE_MUL: case NODE_DIV: {
                if (!L || !Rn) break;
                const NativeTemplate& t = n->kind == NODE_DIV ? TPL_intintdiv : n->kind == NODE_ADD ? TPL_intintadd : TPL_intintmul;
                int32_t* a = operand(L);
                int32_t* c = operand(Rn);
                release();
                binary(t, R, a, c);
                return R;
            }
            case NODE_SUB: {
                int32_t* X = R;
                // an int leaf on the left is read by the first term's template itself
                const int32_t* from = X;
                if (OpIntLeaf(n->left)) {
                    from = n->left->intPtr;
                } else {
                    f->codeIntCellCount = (int16_t)(top - 1);
                    if (CodeIntNodeRecursEvalueSymbolicExpression(n->left) != X) failed = true;
                }
                int top2 = f->codeIntCellCount;
                auto chain = [&](OpNode* o, bool adding) {
                    if (!o) {
                        failed = true;
                        return;
                    }
                    int32_t* c = operand(o);
                    f->codeIntCellCount = (int16_t)top2;
                    binary(adding ? TPL_intintadd : TPL_intintsub, X, from, c);
                    from = X;
                };
                ForEachChainTerm(n, chain);
                if (from != X) pos += code_intintptr(f, at(), X, from);
                return X;
            }
            case NODE_MOD: {
                int32_t* a = CodeIntNodeRecursEvalueSymbolicExpression(L);
                int32_t* c = CodeIntNodeRecursEvalueSymbolicExpression(Rn);
                release();
                binary(TPL_intintmodulo, R, a, c);
                return R;
            }
            case NODE_CALL: case NODE_RECURSIVE_CALL: {
                Fonction* callee = CalleeOf(f, n->value);
                if (callee && callee->builtinKind == 0 && scriptCalls) {
                    scriptCall(n, callee, R, false);
                    return R;
                }
                if (!callee || n->kind == NODE_RECURSIVE_CALL || (callee->builtinKind != 1 && callee->builtinKind != 2)) break;
                call(callee, n->sub, R, false);
                return R;
            }
            default: {
                int32_t* idx = nullptr;
                if (n->sub) idx = operand(n->sub);
                release();
                if (!load(n, R, false, idx)) break;
                return R;
            }
        }
        failed = true;
        return R;
    }

    // ------------------------------------------------------------------------------------------
    // The register walker: the value of n pushed onto the register stack (xmm0 to xmm7). Only for
    // trees that call nothing (callsOut false) and fit the eight registers.

    int top() const { return depth - 1; }
    bool push() {
        if (depth >= NATIVE_REGISTERS) {
            failed = true;
            return false;
        }
        depth++;
        return true;
    }

    void CodeRegFloatNodeRecursEvalueSymbolicExpression(OpNode* n) {
        if (!n) {
            AddDebug("missspelling of definitions", "");
            failed = true;
            push();
            return;
        }
        if (OpIntLeaf(n) || OpFloatLeaf(n)) {
            if (!push()) return;
            bool isInt = OpIntLeaf(n);
            const void* cell = isInt ? (const void*)n->intPtr : (const void*)n->floatPtr;
            int k = keptRegister(cell);
            if (k >= 0) pos += code_register(f, at(), isInt ? TPL_keptfild : TPL_keptfld, top(), k);
            else pos += code_registercell(f, at(), isInt ? TPL_fild : TPL_fld, top(), cell);
            return;
        }
        int k = n->kind;
        // an operand combined with the value on top (ADD, SUB, MUL, DIV): from memory or its
        // kept register, or pushed and combined
        enum { ADD, SUB, MUL, DIV };
        static const NativeTemplate* const WITH_FLOAT[4] = {&TPL_fadd, &TPL_fsub, &TPL_fmul, &TPL_fdiv};
        static const NativeTemplate* const WITH_INT[4] = {&TPL_fiadd, &TPL_fisub, &TPL_fimul, &TPL_fidiv};
        static const NativeTemplate* const PUSHED[4] = {&TPL_faddp, &TPL_fsubp, &TPL_fmulp, &TPL_fdivp};
        static const NativeTemplate* const KEPT_FLOAT[4] = {&TPL_keptfadd, &TPL_keptfsub, &TPL_keptfmul, &TPL_keptfdiv};
        static const NativeTemplate* const KEPT_INT[4] = {&TPL_keptfiadd, &TPL_keptfisub, &TPL_keptfimul, &TPL_keptfidiv};
        auto combine = [&](OpNode* o, int op) {
            if (!o) {
                failed = true;
                return;
            }
            if (OpFloatLeaf(o) || OpIntLeaf(o)) {
                bool isInt = OpIntLeaf(o);
                const void* cell = isInt ? (const void*)o->intPtr : (const void*)o->floatPtr;
                int r = keptRegister(cell);
                if (r >= 0) pos += code_register(f, at(), *(isInt ? KEPT_INT : KEPT_FLOAT)[op], top(), r);
                else pos += code_registercell(f, at(), *(isInt ? WITH_INT : WITH_FLOAT)[op], top(), cell);
            } else {
                CodeRegFloatNodeRecursEvalueSymbolicExpression(o);
                if (depth < 2) return;
                pos += code_register(f, at(), *PUSHED[op], depth - 2, depth - 1);
                depth--;
            }
        };
        switch (k) {
            case NODE_ADD:
                CodeRegFloatNodeRecursEvalueSymbolicExpression(n->left);
                combine(n->right, ADD);
                return;
            case NODE_MUL:
                CodeRegFloatNodeRecursEvalueSymbolicExpression(n->left);
                combine(n->right, MUL);
                return;
            case NODE_DIV: {
                CodeRegFloatNodeRecursEvalueSymbolicExpression(n->left);
                float inverse;
                if (ExactInverse(n->right, &inverse)) {
                    if (depth > 0) pos += code_template(f, at(), TPL_fmulk, {NativeValue32(bitsOf(inverse))}, top());
                    return;
                }
                combine(n->right, DIV);
                return;
            }
            case NODE_SUB: {
                CodeRegFloatNodeRecursEvalueSymbolicExpression(n->left);
                ForEachChainTerm(n, [&](OpNode* o, bool adding) {
                    combine(o, adding ? ADD : SUB);
                });
                return;
            }
            case NODE_MOD: {
                CodeRegFloatNodeRecursEvalueSymbolicExpression(n->left);
                int32_t mask;
                if (PowerOfTwoDivisor(n->right, &mask)) {
                    if (depth > 0)
                        pos += code_template(f, at(), TPL_fmodpow2, {NativeValue32((uint32_t)mask), NativeValue32(~(uint32_t)mask)}, top());
                    return;
                }
                CodeRegFloatNodeRecursEvalueSymbolicExpression(n->right);
                if (depth < 2) return;
                pos += code_register(f, at(), TPL_fmodp, depth - 2, depth - 1);
                depth--;
                return;
            }
            case NODE_FUNCTION: {
                const NativeTemplate* t = nullptr;
                switch (n->text ? n->text[0] : 0) {
                    case 'W': t = &TPL_fldfloatsin; break;
                    case 'Z': t = &TPL_fldfloatcos; break;
                    case 'R': t = &TPL_fldfloatsinquick; break;
                    case 'Q': t = &TPL_fldfloatcosquick; break;
                    case 'Y': t = &TPL_fldfloatsqrt; break;
                    case 'U': t = &TPL_fldfloatabs; break;
                    default: break;
                }
                if (!t) {
                    failed = true;
                    push();
                    return;
                }
                CodeRegFloatNodeRecursEvalueSymbolicExpression(n->sub);
                if (depth > 0) pos += code_register(f, at(), *t, top());
                return;
            }
            default: {
                int itop = f->codeIntCellCount;
                int32_t* idx = nullptr;
                if (n->sub) idx = OpIntLeaf(n->sub) ? n->sub->intPtr : CodeIntNodeRecursEvalueSymbolicExpression(n->sub);
                f->codeIntCellCount = (int16_t)itop;
                int type = 0;
                void* fixed = nullptr;
                int r = isChar(k) ? -1 : elementAddress(n, idx, &type);
                if (r == 0) r = fieldAddress(n, idx, &type, &fixed);
                if (r <= 0 || !push()) {
                    failed = true;
                    return;
                }
                if (fixed) pos += code_registercell(f, at(), type == 0 ? TPL_fild : TPL_fld, top(), fixed);
                else pos += code_register(f, at(), type == 0 ? TPL_fildptr : TPL_fldptr, top());
                return;
            }
        }
    }

    // Kept values (flow code of a loop that holds its variables in registers): the register of
    // `cell`, -1 when it is in memory.
    struct Kept {
        const void* cell;
        int reg;
    };
    const std::vector<Kept>* kept = nullptr;
    int keptRegister(const void* cell) const {
        if (kept)
            for (const Kept& k : *kept)
                if (k.cell == cell) return k.reg;
        return -1;
    }
    // The assignment of statement s to its kept variable: its value (a register tree) computed on
    // the register stack, then into the variable's register.
    void keptAssignment(const OperationScaned& s) {
        OpNode* t = s.tree3;
        bool isInt = OpIntLeaf(t);
        int r = keptRegister(isInt ? (const void*)t->intPtr : (const void*)(t ? t->floatPtr : nullptr));
        CodeRegFloatNodeRecursEvalueSymbolicExpression(s.tree1);
        if (r < 0 || depth != 1) {
            failed = true;
            return;
        }
        pos += code_register(f, at(), isInt ? TPL_keptfistp : TPL_keptfstp, top(), r);
        depth = 0;
    }

    bool registerTree(const OpNode* n) const { return !callsOut(n) && depth + registersNeeded(n) <= NATIVE_REGISTERS; }

    // The value of tree n into float cell `cell` (the register walker and a store when the tree
    // allows it, else the memory walker, whose first cell the caller has set to `cell`).
    void valueIntoCell(OpNode* n, float* cell) {
        if (n && registerTree(n)) {
            CodeRegFloatNodeRecursEvalueSymbolicExpression(n);
            if (depth > 0) pos += code_registercell(f, at(), TPL_fstp, top(), cell);
            depth = 0;
            f->codeFloatCellCount++;  // the value's cell stays taken, as with the memory walker
            return;
        }
        float* R = CodeFloatNodeRecursEvalueSymbolicExpression(nullptr, n, nullptr);
        if (R != cell) failed = true;
    }

    // ------------------------------------------------------------------------------------------
    // Calls of built-ins: each argument computed into free cells and stored into the call's own
    // argument record, then the call, then the result into R (as a float or an int).

    void arguments(Fonction* callee, OpNode* args) {
        Variable* records = callee->CallRecords(args);
        int j = 0;
        for (OpNode* a = args; a && j < FONCTION_MAX_PARAMS; a = a->sub, j++) {
            Variable& P = records[j];
            int top = f->codeFloatCellCount;
            OpNode* e = a->right;
            if (P.type == VAR_INT) {
                if (!e) continue;
                if (OpIntLeaf(e) || OpFloatLeaf(e)) moveInt(&P.intValue, e);
                else pos += code_intfloatptr(f, at(), &P.intValue, CodeFloatNodeRecursEvalueSymbolicExpression(nullptr, e, nullptr));
            } else if (P.type == VAR_FLOAT) {
                if (!e) continue;
                if (OpIntLeaf(e) || OpFloatLeaf(e)) moveFloat(&P.floatValue, e);
                else pos += code_intintptr(f, at(), &P.floatValue, CodeFloatNodeRecursEvalueSymbolicExpression(nullptr, e, nullptr));
            } else if (P.type == VAR_BLOCK) {
                if (!a->text || strlen(a->text) != 2 || (a->text[0] != 'G' && a->text[0] != 'V')) continue;
                Variable* v = OperandVariable(f, a->text);
                if (!v) continue;
                // the block's storage and shape as they are when the call runs
                pos += code_ptrptr(f, at(), &P.floatData, &v->floatData);
                pos += code_ptrptr(f, at(), &P.intData, &v->intData);
                pos += code_intintptr(f, at(), &P.type, &v->type);
                pos += code_intintptr(f, at(), &P.structIndex, &v->structIndex);
                pos += code_intintptr(f, at(), &P.count, &v->count);
                pos += code_intintptr(f, at(), &P.length, &v->length);
            }
            f->codeFloatCellCount = (int16_t)top;
        }
    }

    // A script function's call (flow code): each argument into a cell of its own as the walk's
    // evaluation computes it (a recursive call's int arguments by the int evaluation, others
    // through floats), then the call through its site.
    void scriptCall(OpNode* n, Fonction* callee, void* R, bool asFloat) {
        FlowCallSite* site = FlowNewCallSite(f, n, callee, R, asFloat);
        site->tail = n == tailCall && site->recursive && f->plainFrames;
        if (site->framedFirst) saveFrame(site);
        int ftop = f->codeFloatCellCount, itop = f->codeIntCellCount;
        auto truncated = [&](void* v) -> void* {
            int32_t* c = pushInt();
            pos += code_intfloatptr(f, at(), c, (const float*)v);
            return c;
        };
        if (!FlowSiteArguments(site, n, [&](OpNode* t) -> void* { return CodeIntNodeRecursEvalueSymbolicExpression(t); },
                               [&](OpNode* t) -> void* { return CodeFloatNodeRecursEvalueSymbolicExpression(nullptr, t, nullptr); },
                               truncated))
            failed = true;
        if (directCallable(site)) directCall(site);
        else pos += code_template(f, at(), TPL_addcall, {NativeCallTarget(site), NativeCallTarget((const void*)&FlowCall)});
        f->codeFloatCellCount = (int16_t)ftop;
        f->codeIntCellCount = (int16_t)itop;
    }

    // FlowSaveFrame in place for plain frames while there is room and no frame was refused; else
    // its call.
    void saveFrame(FlowCallSite* s) {
        if (!f->plainFrames) {
            pos += code_template(f, at(), TPL_addcall, {NativeCallTarget(s), NativeCallTarget((const void*)&FlowSaveFrame)});
            return;
        }
        std::vector<Jump> jumps;
        enum { SLOW, DONE, COUNT, LABELS };
        int labels[LABELS] = {-1, -1, -1};
        framesReady(jumps, SLOW);
        emitJump(jumps, TPL_tlscellatleast, {NativeValue32(records()), NativeValue32(ownRecord(offsetof(ThreadRun, refused))),
                                             NativeValue32(1), NativeValue32(0)}, SLOW);
        emitJump(jumps, TPL_tlscellatleast, {NativeValue32(records()), NativeValue32(ownRecord(offsetof(ThreadRun, depth))),
                                             NativeValue32(RECURSION_FRAMES), NativeValue32(0)}, SLOW);
        pos += code_intintptrstatic(f, at(), (void*)&SCRIPT_RUNTIME_ERROR_LINE, (uint32_t)s->line);
        // a tail call inside a call of the function itself: its frame only counted (should the
        // call go the general way, what that end puts back is read by nothing)
        if (s->tail) emitJump(jumps, TPL_jumpselfentered, {NativeValue32(0)}, COUNT);
        frames(true);
        labels[COUNT] = pos;
        depthStep(1);
        emitJump(jumps, TPL_jump, {NativeValue32(0)}, DONE);
        labels[SLOW] = pos;
        pos += code_template(f, at(), TPL_addcall, {NativeCallTarget(s), NativeCallTarget((const void*)&FlowSaveFrame)});
        labels[DONE] = pos;
        if (failed) return;
        for (const Jump& j : jumps) {
            int32_t rel = labels[j.label] - (j.at + 4);
            memcpy(buffer + j.at, &rel, 4);
        }
    }

    // ------------------------------------------------------------------------------------------
    // Direct calls: the call of a script function made in place by native code, FlowCall's and
    // the callee's walk's steps one by one, its flow code called through its stub. What the code
    // cannot know beforehand (the callee's flow code, an error pending, the frames, the nestings,
    // the stack) it checks first, and goes to FlowCall when any check fails; an answer other than
    // a return ends the callee's walk by FlowNativeFinish.

    static constexpr int FEW = 16;
    // (a callee whose initial values live in storage puts them back at its walk's begin)
    bool directCallable(const FlowCallSite* s) const {
        const Fonction* c = s->callee;
        return c->builtinKind == 0 && !(c->classInts && c->nbClassValues > 0) && s->floats <= FEW && s->ints <= FEW &&
               s->bytes <= FEW && (!s->recursive || f->plainFrames) && c->nbStatements > 0 &&
               !c->initialStorage;
    }

    // Jumps inside one sequence: the displacement field (a template's last) to its label.
    struct Jump {
        int at, label;
    };
    void emitJump(std::vector<Jump>& jumps, const NativeTemplate& t, std::initializer_list<NativePatch> ops, int label) {
        pos += code_template(f, at(), t, ops);
        jumps.push_back({pos - 4, label});
    }
    // The thread's records, and the offset in them of a field of the function's own.
    static uint32_t records() { return (uint32_t)FlowThreadOffset(FLOW_RUN_COUNTS); }
    uint32_t ownRecord(size_t field) const { return (uint32_t)((size_t)f->runSlot * sizeof(ThreadRun) + field); }
    // To `label` unless the thread has the function's record with its frames made (the general
    // way makes them).
    void framesReady(std::vector<Jump>& jumps, int label) {
        f->TakeRunSlot();
        emitJump(jumps, TPL_tlsatmost, {NativeValue32((uint32_t)FlowThreadOffset(FLOW_RUN_SLOTS)), NativeValue32((uint32_t)f->runSlot),
                                        NativeValue32(0)}, label);
        emitJump(jumps, TPL_tlscellzerojump, {NativeValue32(records()), NativeValue32(ownRecord(offsetof(ThreadRun, made))),
                                              NativeValue32(0)}, label);
    }
    void depthStep(int by) {
        pos += code_template(f, at(), TPL_tlscelladd,
                             {NativeValue32(records()), NativeValue32(ownRecord(offsetof(ThreadRun, depth))), NativeValue32((uint32_t)by)});
    }
    // The values of the plain frame at the thread's depth saved or put back.
    void frames(bool save) {
        frame(save, offsetof(ThreadRun, locals), f->locals, f->recursionLocalCount < f->nbLocals ? f->recursionLocalCount : f->nbLocals,
              f->recursionLocalCount);
        frame(save, offsetof(ThreadRun, params), f->params, f->recursionParamCount, f->recursionParamCount);
    }
    // The values of a plain frame into its slot of the thread's frame array (save) or back
    // (restore).
    void frame(bool save, size_t framesField, Variable* vars, int count, int stride) {
        if (count <= 0) return;
        pos += code_template(f, at(), TPL_tlsframebase,
                             {NativeValue32(records()), NativeValue32(ownRecord(offsetof(ThreadRun, depth))),
                              NativeValue32((uint32_t)(stride * (int)sizeof(Variable))), NativeValue32(ownRecord(framesField))});
        for (int i = 0; i < count; i++) {
            uint32_t off = (uint32_t)(i * (int)sizeof(Variable) + (int)offsetof(Variable, intValue));
            if (save) pos += code_template(f, at(), TPL_framesave, {NativeAddress(&vars[i].intValue), NativeValue32(off)});
            else pos += code_template(f, at(), TPL_framerestore, {NativeValue32(off), NativeAddress(&vars[i].intValue)});
        }
    }

    void directCall(FlowCallSite* s) {
        static_assert(offsetof(Variable, floatValue) == offsetof(Variable, intValue) + 4, "the two values side by side");
        Fonction* c = s->callee;
        const uint32_t nesting = (uint32_t)FlowThreadOffset(FLOW_NESTING);
        std::vector<Jump> jumps;
        enum { SLOW, FINISH, JOIN, DONE, COUNTED, RESTORED, LABELS };
        int labels[LABELS] = {-1, -1, -1, -1, -1, -1};
        // the checks (a function's call of itself runs inside its flow code, whose entries are kept
        // with it)
        if (c != f) {
            emitJump(jumps, TPL_jumpnullat, {NativeAddress(&c->flowCode), NativeValue32(0)}, SLOW);
            emitJump(jumps, TPL_jumpnullat, {NativeAddress(&c->flowEntry), NativeValue32(0)}, SLOW);
        }
        emitJump(jumps, TPL_jumpnegfirst, {NativeAddress(&c->flowEntry), NativeValue32(0)}, SLOW);
        // (a frame saved before the arguments is already there: refused, it left the error pending)
        // (the code that saved it found the frames made, or made them)
        if (s->recursive && !s->framedFirst) {
            framesReady(jumps, SLOW);
            emitJump(jumps, TPL_tlscellatleast, {NativeValue32(records()), NativeValue32(ownRecord(offsetof(ThreadRun, depth))),
                                                 NativeValue32(RECURSION_FRAMES), NativeValue32(0)}, SLOW);
        }
        // a callee running already on this thread, reached again through other functions: FlowCall
        // keeps its frame (and makes room for its count in the thread's table when there is none)
        const bool counted = c != f && c->hasFrame();
        const uint32_t counts = records();
        uint32_t countAt = 0;
        if (counted) {
            c->TakeRunSlot();
            countAt = (uint32_t)((size_t)c->runSlot * sizeof(ThreadRun) + offsetof(ThreadRun, calls));
            emitJump(jumps, TPL_tlsatmost, {NativeValue32((uint32_t)FlowThreadOffset(FLOW_RUN_SLOTS)), NativeValue32((uint32_t)c->runSlot),
                                            NativeValue32(0)}, SLOW);
            emitJump(jumps, TPL_tlscellatleast, {NativeValue32(counts), NativeValue32(countAt), NativeValue32(1), NativeValue32(0)}, SLOW);
        }
        emitJump(jumps, TPL_tlsatleast, {NativeValue32(nesting), NativeValue32(SCRIPT_MAX_NESTING), NativeValue32(0)}, SLOW);
        emitJump(jumps, TPL_pointerjump, {NativeAddress((const void*)&SCRIPT_RUNTIME_ERROR), NativeValue32(0)}, SLOW);
        emitJump(jumps, TPL_tlsnulljump, {NativeValue32((uint32_t)FlowThreadOffset(FLOW_STACK_FLOOR)), NativeValue32(0)}, SLOW);
        emitJump(jumps, TPL_stackbelow, {NativeValue32(0)}, SLOW);
        // FlowCall's start: the cells in use kept, the line, the frame, the arguments
        for (int k = 0; k < s->floats; k++) pos += code_template(f, at(), TPL_pushcell, {NativeAddress(&f->codeFloatCells[k])});
        for (int k = 0; k < s->ints; k++) pos += code_template(f, at(), TPL_pushcell, {NativeAddress(&f->codeIntCells[k])});
        for (int k = 0; k < s->bytes; k++) pos += code_template(f, at(), TPL_pushbyte, {NativeAddress(&f->codeByteCells[k])});
        int pushed = s->floats + s->ints + s->bytes;
        // (the line FlowCall sets is the callee's walk's previous line, set as such below)
        // (a tail call made inside a call of the function itself leaves the frame to that call's
        // end, after which its caller returns at once: the frame only counted)
        if (s->recursive && !s->framedFirst) {
            if (s->tail) emitJump(jumps, TPL_jumpselfentered, {NativeValue32(0)}, COUNTED);
            frames(true);
            labels[COUNTED] = pos;
            depthStep(1);
        }
        for (int j = 0; j < s->argCount; j++) {
            if (!s->args[j]) continue;
            Variable& P = c->params[j];
            pos += code_intintptr(f, at(), P.type == VAR_INT ? (void*)&P.intValue : (void*)&P.floatValue, s->args[j]);
        }
        // the callee's walk up to its first statement
        pos += code_template(f, at(), TPL_store64, {NativeCallTarget(c->name), NativeAddress((const void*)&SCRIPT_RUNTIME_ERROR_FN_CALLED)});
        pos += code_template(f, at(), TPL_tlsadd, {NativeValue32(nesting), NativeValue32(1)});
        // (a call of the function itself is not counted: the function runs below it)
        if (counted) pos += code_template(f, at(), TPL_tlscelladd, {NativeValue32(counts), NativeValue32(countAt), NativeValue32(1)});
        pos += code_template(f, at(), TPL_pushword64, {NativeAddress((const void*)&SCRIPT_RUNTIME_ERROR_FN_PREV)});
        pos += code_template(f, at(), TPL_pushcell, {NativeAddress((const void*)&SCRIPT_RUNTIME_ERROR_LINE_PREV)});
        pushed += 2;
        pos += code_template(f, at(), TPL_store64, {NativeCallTarget(c->name), NativeAddress((const void*)&SCRIPT_RUNTIME_ERROR_FN_PREV)});
        pos += code_intintptrstatic(f, at(), (void*)&SCRIPT_RUNTIME_ERROR_LINE_PREV, (uint32_t)s->line);
        pos += code_ptrptr(f, at(), &c->callArgs, &f->callArgs);
        for (int l = 0; l < c->nbLocals; l++) {
            pos += code_intintptr(f, at(), &c->locals[l].intValue, &c->locals[l].initialInt);
            pos += code_intintptr(f, at(), &c->locals[l].floatValue, &c->locals[l].initialFloat);
        }
        pos += code_template(f, at(), TPL_store64, {NativeCallTarget(nullptr), NativeAddress(&c->progressCallback)});
        pos += code_intintptrstatic(f, at(), (void*)&SCRIPT_RUNTIME_ERROR_LINE, (uint32_t)c->statements[0].line);
        if (c->program) pos += code_template(f, at(), TPL_store64, {NativeCallTarget(c), NativeAddress(&c->program->running)});
        pos += code_template(f, at(), TPL_tlsstore64, {NativeCallTarget(c), NativeValue32((uint32_t)FlowThreadOffset(FLOW_RUNNING))});
        // the callee's flow code (the stack 16-byte aligned at the call)
        bool pad = pushed % 2 == 0;
        if (pad) pos += code_template(f, at(), TPL_addrsp, {NativeValue32((uint32_t)-8)});
        pos += code_template(f, at(), TPL_callflow,
                             {NativeAddress(&c->flowCode), NativeAddress(&c->flowEntry),
                              NativeValue32((s->asFloat ? 0u : 1u) | (s->recursive ? 2u : 0u))});
        if (pad) pos += code_template(f, at(), TPL_addrsp, {NativeValue32(8)});
        emitJump(jumps, TPL_jumpneq, {NativeValue32(FLOW_RETURN), NativeValue32(0)}, FINISH);
        // a return: the walk's end
        pos += code_template(f, at(), TPL_store64, {NativeCallTarget(nullptr), NativeAddress(&c->progressCallback)});
        pos += code_template(f, at(), TPL_popcell, {NativeAddress((const void*)&SCRIPT_RUNTIME_ERROR_LINE_PREV)});
        pos += code_template(f, at(), TPL_popword64, {NativeAddress((const void*)&SCRIPT_RUNTIME_ERROR_FN_PREV)});
        pos += code_template(f, at(), TPL_tlsadd, {NativeValue32(nesting), NativeValue32((uint32_t)-1)});
        if (counted)
            pos += code_template(f, at(), TPL_tlscelladd, {NativeValue32(counts), NativeValue32(countAt), NativeValue32((uint32_t)-1)});
        // FlowCall's end: the frame, the value (kept in r8 while the cells come back), the cells
        labels[JOIN] = pos;
        if (s->recursive) {
            depthStep(-1);
            if (s->tail) emitJump(jumps, TPL_jumpselfentered, {NativeValue32(0)}, RESTORED);
            frames(false);
            labels[RESTORED] = pos;
        }
        // (the callee's cells are made when it is compiled, which may come after this code)
        pos += code_template(f, at(), TPL_loadr8first,
                             {NativeAddress(s->asFloat ? (void*)&c->codeFloatCells : (void*)&c->codeIntCells)});
        for (int k = s->bytes; k-- > 0;) pos += code_template(f, at(), TPL_popbyte, {NativeAddress(&f->codeByteCells[k])});
        for (int k = s->ints; k-- > 0;) pos += code_template(f, at(), TPL_popcell, {NativeAddress(&f->codeIntCells[k])});
        for (int k = s->floats; k-- > 0;) pos += code_template(f, at(), TPL_popcell, {NativeAddress(&f->codeFloatCells[k])});
        pos += code_template(f, at(), TPL_storer8, {NativeAddress(s->result)});
        emitJump(jumps, TPL_jump, {NativeValue32(0)}, DONE);
        // another answer: the walk goes on, then its end (its bookkeeping from the stack)
        labels[FINISH] = pos;
        pos += code_template(f, at(), TPL_popargs, {});
        bool padFinish = (pushed - 2) % 2 == 0;
        if (padFinish) pos += code_template(f, at(), TPL_addrsp, {NativeValue32((uint32_t)-8)});
        pos += code_template(f, at(), TPL_callhelper, {NativeCallTarget(s), NativeCallTarget((const void*)&FlowNativeFinish)});
        if (padFinish) pos += code_template(f, at(), TPL_addrsp, {NativeValue32(8)});
        emitJump(jumps, TPL_jump, {NativeValue32(0)}, JOIN);
        // a check failed: the general call
        labels[SLOW] = pos;
        pos += code_template(f, at(), TPL_addcall, {NativeCallTarget(s), NativeCallTarget((const void*)&FlowCall)});
        labels[DONE] = pos;
        if (failed) return;
        for (const Jump& j : jumps) {
            int32_t rel = labels[j.label] - (j.at + 4);
            memcpy(buffer + j.at, &rel, 4);
        }
    }

    void call(Fonction* callee, OpNode* args, void* R, bool asFloat) {
        arguments(callee, args);
        bool floatEntry = callee->builtinKind == 2;
        const void* entry = floatEntry ? (const void*)callee->floatEntry : (const void*)callee->intEntry;
        if (!entry || (callee->builtinKind != 1 && callee->builtinKind != 2)) {
            failed = true;
            return;
        }
        pos += code_addcall(f, at(), entry, callee->CallRecords(args), floatEntry);
        if (!R) return;
        const NativeTemplate& t = asFloat ? (floatEntry ? TPL_float_return_float : TPL_int_return_float)
                                          : (floatEntry ? TPL_float_return_int : TPL_int_return_int);
        pos += code_result(f, at(), t, R);
    }

    // ------------------------------------------------------------------------------------------
    // Conditions: the truth of each comparison in a byte cell, && and || combining two cells
    // (both sides always computed), the root's byte in cell 0.

    void IntCodeOpTreeBoolean(OpNode* n) {
        if (!n) {
            AddDebug("missspelling of definitions", "");
            failed = true;
            return;
        }
        int F = f->codeFloatCellCount;
        int b = f->codeByteCellCount;
        switch (n->kind) {
            case NODE_AND: case NODE_OR: {
                IntCodeOpTreeBoolean(n->left);
                IntCodeOpTreeBoolean(n->right);
                uint8_t* bb = &f->codeByteCells[b < CODE_CELLS ? b : CODE_CELLS - 1];
                uint8_t* b1 = &f->codeByteCells[b + 1 < CODE_CELLS ? b + 1 : CODE_CELLS - 1];
                pos += code_compare(f, at(), n->kind == NODE_AND ? TPL_and : TPL_or, bb, bb, b1);
                f->codeByteCellCount = (int16_t)(b + 1);
                return;
            }
            case NODE_EQ: case NODE_GE: case NODE_LE: case NODE_GT: case NODE_LT: case NODE_NE:
                compareInto(n, pushByte());
                f->codeFloatCellCount = (int16_t)F;
                return;
            default:
                f->codeFloatCellCount = (int16_t)F;
                failed = true;
                return;
        }
    }

    // The truth of comparison n (both operands present) into byte cell R.
    void compareInto(OpNode* n, uint8_t* R) {
        int c = n->kind - NODE_EQ;  // EQ GE LE GT LT NE
        OpNode *L = n->left, *Rn = n->right;
        if (!L || !Rn) {
            failed = true;
            return;
        }
        if (OpIntLeaf(L) && OpIntLeaf(Rn)) {
            static const NativeTemplate* const CELLS[6] = {&TPL_equal, &TPL_supiieq, &TPL_infiieq, &TPL_supii, &TPL_infii, &TPL_notequal};
            static const NativeTemplate* const STATIC[6] = {&TPL_equalstatic,    &TPL_supiistaticeq, &TPL_infiistaticeq,
                                                            &TPL_supiistatic,   &TPL_infiistatic,   &TPL_notequalstatic};
            if (OpIntConst(Rn)) pos += code_comparestatic(f, at(), *STATIC[c], R, L->intPtr, *Rn->intPtr);
            else pos += code_compare(f, at(), *CELLS[c], R, L->intPtr, Rn->intPtr);
        } else if (registerTree(L) && depth + 1 + registersNeeded(Rn) <= NATIVE_REGISTERS && !callsOut(Rn)) {
            static const NativeTemplate* const REGS[6] = {&TPL_equalreg, &TPL_supeq, &TPL_infeq, &TPL_sup, &TPL_inf, &TPL_notequalreg};
            CodeRegFloatNodeRecursEvalueSymbolicExpression(L);
            CodeRegFloatNodeRecursEvalueSymbolicExpression(Rn);
            if (depth >= 2) pos += code_compareregisters(f, at(), *REGS[c], R, depth - 2, depth - 1);
            depth = depth >= 2 ? depth - 2 : 0;
        } else {
            static const NativeTemplate* const FLOATS[6] = {&TPL_equalff, &TPL_supeqff, &TPL_infeqff, &TPL_supff, &TPL_infff, &TPL_notequalff};
            float* a = CodeFloatNodeRecursEvalueSymbolicExpression(nullptr, L, nullptr);
            float* d = CodeFloatNodeRecursEvalueSymbolicExpression(nullptr, Rn, nullptr);
            pos += code_compare(f, at(), *FLOATS[c], R, a, d);
        }
    }

    // ------------------------------------------------------------------------------------------
    // Assignments

    // The whole assignment of `value` to the int or float variable that the target of s is.
    void CodeOpGenFloatNodeRecursEvalueSymbolicExpression(OperationScaned* s, OpNode* value) {
        if (!value) {
            AddDebug("missspelling of definitions", "");
            failed = true;
            return;
        }
        OpNode* t = s->tree3;
        if (OpIntLeaf(t)) {
            int32_t* T = t->intPtr;
            if (OpIntLeaf(value) || OpFloatLeaf(value)) {
                moveInt(T, value);
                return;
            }
            bool both = (value->kind == NODE_ADD || value->kind == NODE_MUL) && OpIntLeaf(value->left) && OpIntLeaf(value->right);
            if (!both && registerTree(value)) {
                CodeRegFloatNodeRecursEvalueSymbolicExpression(value);
                if (depth > 0) pos += code_registercell(f, at(), TPL_fistp, top(), T);
                depth = 0;
                return;
            }
            bool stored = false;
            float* c = CodeFloatNodeRecursEvalueSymbolicExpression(s, value, &stored);
            if (!stored) pos += code_intfloatptr(f, at(), T, c);
            return;
        }
        float* T = t->floatPtr;
        if (OpIntLeaf(value) || OpFloatLeaf(value)) {
            moveFloat(T, value);
            return;
        }
        if (registerTree(value)) {
            CodeRegFloatNodeRecursEvalueSymbolicExpression(value);
            if (depth > 0) pos += code_registercell(f, at(), TPL_fstp, top(), T);
            depth = 0;
            return;
        }
        float* c = CodeFloatNodeRecursEvalueSymbolicExpression(s, value, nullptr);
        if (c != T) pos += code_intintptr(f, at(), T, c);
    }

    // The store of the value (float cell 0, or the value's variable) into the element that the
    // target of s names, at the index in `indexCell`; group 0 "=", 1 "+=", 2 "-=".
    void AccessStore(OperationScaned* s, int group, int32_t* indexCell) {
        OpNode* t = s->tree3;
        OpNode* v = s->tree1;
        bool intValue;
        void* valueCell;
        if (OpIntLeaf(v)) intValue = true, valueCell = v->intPtr;
        else if (OpFloatLeaf(v)) intValue = false, valueCell = v->floatPtr;
        else intValue = false, valueCell = &f->codeFloatCells[0];
        if (group != 0 && intValue) {
            // a compound store adds the value as a float, as the trees do
            pos += code_floatintptr(f, at(), &f->codeFloatCells[0], (int32_t*)valueCell);
            intValue = false;
            valueCell = &f->codeFloatCells[0];
        }
        int k = t->kind;
        int type;
        if (k == NODE_LOCAL_INT_ELEM || k == NODE_GLOBAL_INT_ELEM || k == NODE_PARAM_INT_ELEM) type = 0;
        else if (k == NODE_LOCAL_FLOAT_ELEM || k == NODE_GLOBAL_FLOAT_ELEM || k == NODE_PARAM_FLOAT_ELEM) type = 1;
        else if (isChar(k)) type = 2;
        else {
            failed = true;
            return;
        }
        Variable* var = NodeVariable(f, t);
        if (!s->elementBase || !var) {
            failed = true;
            return;
        }
        if (type == 2) {
            pos += code_straddress(f, at(), var, indexCell);
        } else if (k == NODE_PARAM_INT_ELEM || k == NODE_PARAM_FLOAT_ELEM) {
            pos += code_tabaddress_p(f, at(), (void* const*)s->elementBase, var, indexCell);
        } else {
            // local and global arrays: the storage as it is now (arrays keep theirs)
            void* data = *(void**)s->elementBase;
            if (!data) {
                pos += code_ptrfault(f, at());
                return;
            }
            pos += code_tabaddress(f, at(), data, indexCell, ByteCodeBound(var));
        }
        static const NativeTemplate* const STORES[3][3][2] = {
            {{&TPL_storeintdf, &TPL_storeintdi}, {&TPL_addstoreintdf, nullptr}, {&TPL_substoreintdf, nullptr}},
            {{&TPL_storeintdi, &TPL_storefloatdi}, {&TPL_addstorefloatdf, nullptr}, {&TPL_substorefloatdf, nullptr}},
            {{&TPL_storechardf, &TPL_storechardi}, {&TPL_addstorechardf, nullptr}, {&TPL_substorechardf, nullptr}}};
        pos += code_element(f, at(), *STORES[type][group][intValue ? 1 : 0], valueCell);
    }

    // The index of an element target into an int cell: its own int variable, a float variable
    // truncated into int cell 0, or computed into int cell 0.
    int32_t* targetIndex(OpNode* idx) {
        if (OpIntLeaf(idx)) return idx->intPtr;
        int32_t* cell0 = &f->codeIntCells[0];
        int keep = f->codeIntCellCount;
        if (OpFloatLeaf(idx)) {
            pos += code_intfloatptr(f, at(), cell0, idx->floatPtr);
        } else {
            f->codeIntCellCount = 0;
            if (CodeIntNodeRecursEvalueSymbolicExpression(idx) != cell0) failed = true;
        }
        if (f->codeIntCellCount < keep) f->codeIntCellCount = (int16_t)keep;
        return cell0;
    }
};

}  // namespace native_detail
