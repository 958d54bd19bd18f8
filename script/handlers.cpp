#include "script/handlers.h"

#include "script/bytecode.h"
#include "script/fastmath.h"
#include "script/fonction.h"
#include "script/native.h"
#include "script/opnode.h"
#include "script/operationscaned.h"
#include "script/runtime_error.h"

namespace {

Fonction* fn(OperationScaned* s) { return s->owner; }

// A value that calls a script function whose call ended in a run-time error (its frames used up,
// a fault or an error in it or in what it called) is not stored: the target keeps what it held,
// and the walk stops before the next statement. (A failing built-in's own failure value, -1 or
// 0, is its answer and is stored.)
bool valueFailed(const OperationScaned* s) { return ScriptCallFailed(*s); }

float treeValue(OperationScaned* s) { return fn(s)->FloatNodeRecursEvalueSymbolicExpression(s->tree1); }

bool elementTarget(const OpNode* t) {
    int k = t->kind;
    return (k >= NODE_LOCAL_INT_ELEM && k <= NODE_PARAM_INT_ELEM) || k == NODE_LOCAL_CHAR || k == NODE_GLOBAL_CHAR ||
           k == NODE_PARAM_CHAR || (k >= NODE_LOCAL_FLOAT_ELEM && k <= NODE_PARAM_FLOAT_ELEM);
}

// The stores of a tree's value v into the target of s: set, added (or taken away).
void setInt(OperationScaned* s, float v) {
    if (!valueFailed(s)) *s->tree3->intPtr = ScriptTrunc(v);
}
void setFloat(OperationScaned* s, float v) {
    if (!valueFailed(s)) *s->tree3->floatPtr = v;
}
void setNone(OperationScaned* s, float v) {
    if (!valueFailed(s)) fn(s)->AffectationFloatN2(v, s->tree3);
}
void addInt(OperationScaned* s, float v) {
    int32_t* t = s->tree3->intPtr;
    if (!valueFailed(s)) *t = ScriptTrunc((float)*t + v);
}
void addFloat(OperationScaned* s, float v) {
    if (!valueFailed(s)) *s->tree3->floatPtr += v;
}
void addNone(OperationScaned* s, float v) {
    if (!valueFailed(s)) fn(s)->AffectationAddFloatN2(v, s->tree3);
}

// 0: the value of an int variable target. Two int leaves added or multiplied, and an int leaf
// alone, are exact int arithmetic as in the bytecode; anything else goes through float.
void intPtrOp(OperationScaned* s) {
    OpNode* v = s->tree1;
    int32_t* t = s->tree3->intPtr;
    if (v->intPtr) {
        *t = *v->intPtr;
    } else if ((v->kind == NODE_ADD || v->kind == NODE_MUL) && v->left && v->right && v->left->intPtr && v->right->intPtr) {
        uint32_t a = (uint32_t)*v->left->intPtr, b = (uint32_t)*v->right->intPtr;
        *t = (int32_t)(v->kind == NODE_ADD ? a + b : a * b);
    } else {
        setInt(s, treeValue(s));
    }
}
void floatPtrOp(OperationScaned* s) { setFloat(s, treeValue(s)); }
void nonePtrOp(OperationScaned* s) {
    // an int leaf stored into an array or text element keeps its exact value, as in the bytecode
    if (s->tree1->intPtr && elementTarget(s->tree3)) fn(s)->AffectationIntN2(*s->tree1->intPtr, s->tree3);
    else setNone(s, treeValue(s));
}
void intPtrOpPlus(OperationScaned* s) { addInt(s, treeValue(s)); }
void floatPtrOpPlus(OperationScaned* s) { addFloat(s, treeValue(s)); }
void nonePtrOpPlus(OperationScaned* s) { addNone(s, treeValue(s)); }
void intPtrOpMoins(OperationScaned* s) { addInt(s, -treeValue(s)); }
void floatPtrOpMoins(OperationScaned* s) { addFloat(s, -treeValue(s)); }
void nonePtrOpMoins(OperationScaned* s) { addNone(s, -treeValue(s)); }
void intPtrOpPlusInc(OperationScaned* s) { *s->tree3->intPtr = (int32_t)((uint32_t)*s->tree3->intPtr + 1u); }
void floatPtrOpPlusInc(OperationScaned* s) { *s->tree3->floatPtr += 1.0f; }
void nonePtrOpPlusInc(OperationScaned* s) { fn(s)->AffectationAddFloatN2(1.0f, s->tree3); }
void intPtrOpMoinsDec(OperationScaned* s) { *s->tree3->intPtr = (int32_t)((uint32_t)*s->tree3->intPtr - 1u); }
void floatPtrOpMoinsDec(OperationScaned* s) { *s->tree3->floatPtr += -1.0f; }
void nonePtrOpMoinsDec(OperationScaned* s) { fn(s)->AffectationAddFloatN2(-1.0f, s->tree3); }

float codeValue(OperationScaned* s) { return s->actionCode->Exec(); }

void intPtrOpBC(OperationScaned* s) { *s->tree3->intPtr = ScriptTrunc(codeValue(s)); }
void floatPtrOpBC(OperationScaned* s) { *s->tree3->floatPtr = codeValue(s); }
void nonePtrOpBC(OperationScaned* s) { fn(s)->AffectationFloatN2(codeValue(s), s->tree3); }
void intPtrOpPlusBC(OperationScaned* s) {
    int32_t* t = s->tree3->intPtr;
    *t = ScriptTrunc((float)*t + codeValue(s));
}
void floatPtrOpPlusBC(OperationScaned* s) { *s->tree3->floatPtr += codeValue(s); }
void nonePtrOpPlusBC(OperationScaned* s) { fn(s)->AffectationAddFloatN2(codeValue(s), s->tree3); }
void intPtrOpMoinsBC(OperationScaned* s) {
    int32_t* t = s->tree3->intPtr;
    *t = ScriptTrunc((float)*t - codeValue(s));
}
void floatPtrOpMoinsBC(OperationScaned* s) { *s->tree3->floatPtr -= codeValue(s); }
void nonePtrOpMoinsBC(OperationScaned* s) { fn(s)->AffectationAddFloatN2(-codeValue(s), s->tree3); }

float nativeValue(OperationScaned* s) { return NativeRunValue(s->owner, s->valueCode); }

void nonePtrOpASM(OperationScaned* s) { fn(s)->AffectationFloatN2(nativeValue(s), s->tree3); }
void intPtrOpPlusASM(OperationScaned* s) {
    int32_t* t = s->tree3->intPtr;
    *t = ScriptTrunc((float)*t + nativeValue(s));
}
void floatPtrOpPlusASM(OperationScaned* s) { *s->tree3->floatPtr += nativeValue(s); }
void nonePtrOpPlusASM(OperationScaned* s) { fn(s)->AffectationAddFloatN2(nativeValue(s), s->tree3); }
void intPtrOpMoinsASM(OperationScaned* s) {
    int32_t* t = s->tree3->intPtr;
    *t = ScriptTrunc((float)*t - nativeValue(s));
}
void floatPtrOpMoinsASM(OperationScaned* s) { *s->tree3->floatPtr -= nativeValue(s); }
void nonePtrOpMoinsASM(OperationScaned* s) { fn(s)->AffectationAddFloatN2(-nativeValue(s), s->tree3); }

}  // namespace

AssignmentHandler array_fnops_code[44] = {
    intPtrOp,        floatPtrOp,        nonePtrOp,        intPtrOpPlus,     floatPtrOpPlus,    nonePtrOpPlus,
    intPtrOpMoins,   floatPtrOpMoins,   nonePtrOpMoins,   nonePtrGenericOp, charPtrOp,         intPtrOpPlusInc,
    floatPtrOpPlusInc, nonePtrOpPlusInc, intPtrOpMoinsDec, floatPtrOpMoinsDec, nonePtrOpMoinsDec, nullptr,
    nullptr,         nonePtrOpASM,      nullptr,          nullptr,          nullptr,           nullptr,
    nullptr,         nullptr,           nullptr,          nullptr,          nullptr,           nullptr,
    nullptr,         nullptr,           nullptr,          nullptr,          nullptr,           nullptr,
    nullptr,         nullptr,           intPtrOpPlusASM,  floatPtrOpPlusASM, nonePtrOpPlusASM, intPtrOpMoinsASM,
    floatPtrOpMoinsASM, nonePtrOpMoinsASM};

AssignmentHandler array_fnops_bytecode[26] = {
    intPtrOp,        floatPtrOp,        nonePtrOp,        intPtrOpPlus,     floatPtrOpPlus,    nonePtrOpPlus,
    intPtrOpMoins,   floatPtrOpMoins,   nonePtrOpMoins,   nonePtrGenericOp, charPtrOp,         intPtrOpPlusInc,
    floatPtrOpPlusInc, nonePtrOpPlusInc, intPtrOpMoinsDec, floatPtrOpMoinsDec, nonePtrOpMoinsDec, intPtrOpBC,
    floatPtrOpBC,    nonePtrOpBC,       intPtrOpPlusBC,   floatPtrOpPlusBC, nonePtrOpPlusBC,   intPtrOpMoinsBC,
    floatPtrOpMoinsBC, nonePtrOpMoinsBC};

AssignmentHandler* array_fnops = array_fnops_bytecode;

void Fonction::SetCodePointer(OperationScaned* s) {
    s->owner = this;
    char c0 = s->textB ? s->textB[0] : 0, c1 = c0 ? s->textB[1] : 0;
    OpNode* t = s->tree3;
    bool intTarget = t && t->intPtr, floatTarget = t && !intTarget && t->floatPtr;
    auto byTarget = [&](int a) { return intTarget ? a : floatTarget ? a + 1 : a + 2; };
    int index = s->codeIndex;
    if (c0 == '=') {
        if (!s->tree1) index = s->genericAssign ? 9 : 10;
        else index = s->genericAssign ? 9 : byTarget(0);
    } else if (c0 == '+' && c1 == '=') index = byTarget(3);
    else if (c0 == '-' && c1 == '=') index = byTarget(6);
    else if (c0 == '+') index = byTarget(11);
    else if (c0 == '-') index = byTarget(14);
    if (s->actionCode && index <= 8) index += 17;
    // native value code: "=" 19, "+=" 38 to 40, "-=" 41 to 43 (an "=" to a variable is wholly code)
    static const uint8_t NATIVE[9] = {0, 1, 19, 38, 39, 40, 41, 42, 43};
    if (s->valueCode && index <= 8) index = NATIVE[index];
    s->codeIndex = (uint8_t)index;
}
