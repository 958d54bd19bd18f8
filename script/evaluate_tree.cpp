// Evaluation of expression trees: the int and the float twin, the same node kinds computed in
// 32-bit ints or in single-precision floats. Leaves read through their direct pointers first;
// element and field reads check their indices against the real storage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "script/fastmath.h"
#include "script/fonction.h"
#include "script/opnode.h"
#include "script/runtime_error.h"
#include "script/storage.h"
#include "script/translation.h"
#include "script/walk.h"

namespace {

int32_t idiv(int32_t a, int32_t b, int32_t byZero) { return ScriptIntDiv(a, b, byZero); }
int32_t imod(int32_t a, int32_t b) { return ScriptIntMod(a, b); }

// The value of a leaf or an element as the evaluators read it; `isFloat` tells which member.
struct Cell {
    bool isFloat;
    int32_t i;
    float f;
};

}  // namespace

namespace {

// Index value of an index tree (its direct int when it has one).
template <class F>
int64_t indexOf(F* f, OpNode* n) {
    if (!n) return 0;
    if (n->intPtr) return *n->intPtr;
    return f->IntNodeRecursEvalueSymbolicExpression(n);
}

// Reads an element, field or character node; false after a fault (the value is then 0).
bool readPlace(Fonction* f, OpNode* node, Cell& c) {
    c = {false, 0, 0};
    int k = node->kind;
    switch (k) {
        case NODE_LOCAL_INT_ELEM: case NODE_GLOBAL_INT_ELEM: case NODE_PARAM_INT_ELEM: {
            Variable* v = NodeVariable(f, node);
            if (!v) return false;
            int32_t* p = IntElement(v, indexOf(f, node->sub));
            if (!p) return false;
            c.i = *p;
            return true;
        }
        case NODE_LOCAL_FLOAT_ELEM: case NODE_GLOBAL_FLOAT_ELEM: case NODE_PARAM_FLOAT_ELEM: {
            Variable* v = NodeVariable(f, node);
            if (!v) return false;
            float* p = FloatElement(v, indexOf(f, node->sub));
            if (!p) return false;
            c.isFloat = true;
            c.f = *p;
            return true;
        }
        case NODE_LOCAL_CHAR: case NODE_GLOBAL_CHAR: case NODE_PARAM_CHAR: {
            Variable* v = NodeVariable(f, node);
            if (!v) return false;
            unsigned char* p = TextElement(v, indexOf(f, node->sub));
            if (!p) return false;
            c.i = *p;
            return true;
        }
        case NODE_GLOBAL_FIELD_INT: case NODE_LOCAL_FIELD_INT: case NODE_PARAM_FIELD_INT:
        case NODE_GLOBAL_FIELD_INT_ELEM: case NODE_LOCAL_FIELD_INT_ELEM: case NODE_PARAM_FIELD_INT_ELEM:
        case NODE_GLOBAL_FIELD_FLOAT: case NODE_LOCAL_FIELD_FLOAT: case NODE_PARAM_FIELD_FLOAT:
        case NODE_GLOBAL_FIELD_FLOAT_ELEM: case NODE_LOCAL_FIELD_FLOAT_ELEM: case NODE_PARAM_FIELD_FLOAT_ELEM:
        case NODE_GLOBAL_FIELD_CHAR: case NODE_LOCAL_FIELD_CHAR: case NODE_PARAM_FIELD_CHAR: {
            Variable* v = NodeVariable(f, node);
            if (!v) return false;
            bool isChar = k == NODE_GLOBAL_FIELD_CHAR || k == NODE_LOCAL_FIELD_CHAR || k == NODE_PARAM_FIELD_CHAR;
            int64_t e = indexOf(f, node->sub), idx = indexOf(f, node->sub2);
            void* p = FieldElement(f, v, node->field, e, idx, isChar);
            if (!p) return false;
            if (isChar) c.i = *(unsigned char*)p;
            else if (k == NODE_GLOBAL_FIELD_FLOAT || k == NODE_LOCAL_FIELD_FLOAT || k == NODE_PARAM_FIELD_FLOAT ||
                     k == NODE_GLOBAL_FIELD_FLOAT_ELEM || k == NODE_LOCAL_FIELD_FLOAT_ELEM || k == NODE_PARAM_FIELD_FLOAT_ELEM) {
                c.isFloat = true;
                c.f = *(float*)p;
            } else c.i = *(int32_t*)p;
            return true;
        }
        default: return false;
    }
}

Variable* plainVariable(Fonction* f, OpNode* node) { return NodeVariable(f, node); }

}  // namespace

int Fonction::IntNodeRecursEvalueSymbolicExpression(OpNode* node) {
    if (!node) return 0;
    if (node->intPtr) return *node->intPtr;
    if (node->floatPtr) return ScriptTrunc(*node->floatPtr);
    switch (node->kind) {
        case NODE_ADD:
            return (int32_t)((uint32_t)IntNodeRecursEvalueSymbolicExpression(node->left) +
                             (uint32_t)IntNodeRecursEvalueSymbolicExpression(node->right));
        case NODE_MUL:
            return (int32_t)((uint32_t)IntNodeRecursEvalueSymbolicExpression(node->left) *
                             (uint32_t)IntNodeRecursEvalueSymbolicExpression(node->right));
        case NODE_DIV: {
            int32_t a = IntNodeRecursEvalueSymbolicExpression(node->left);
            return idiv(a, IntNodeRecursEvalueSymbolicExpression(node->right), 999999);
        }
        case NODE_MOD: {
            int32_t a = IntNodeRecursEvalueSymbolicExpression(node->left);
            return imod(a, IntNodeRecursEvalueSymbolicExpression(node->right));
        }
        case NODE_SUB: {
            uint32_t r = (uint32_t)IntNodeRecursEvalueSymbolicExpression(node->left);
            ForEachChainTerm(node, [&](OpNode* o, bool adding) {
                uint32_t v = (uint32_t)IntNodeRecursEvalueSymbolicExpression(o);
                r = adding ? r + v : r - v;
            });
            return (int32_t)r;
        }
        case NODE_LOCAL_INT: case NODE_GLOBAL_INT: case NODE_PARAM_INT: {
            Variable* v = plainVariable(this, node);
            return v ? v->intValue : 0;
        }
        case NODE_LOCAL_FLOAT: case NODE_GLOBAL_FLOAT: case NODE_PARAM_FLOAT: {
            Variable* v = plainVariable(this, node);
            return v ? ScriptTrunc(v->floatValue) : 0;
        }
        case NODE_CLASS_INT: return classInts ? classInts[node->value] : 0;
        case NODE_CLASS_FLOAT: return classFloats ? ScriptTrunc(classFloats[node->value]) : 0;
        case NODE_FLOAT_CONST: return ScriptTrunc(node->fvalue);
        case NODE_CALL: return runCall<int>(node, false);
        case NODE_RECURSIVE_CALL: return runCall<int>(node, true);
        case NODE_FUNCTION:
            if (node->mathFn) return ScriptTrunc(node->mathFn(FloatNodeRecursEvalueSymbolicExpression(node->sub)));
            if (node->text && node->text[0] == 'U') {
                int32_t a = IntNodeRecursEvalueSymbolicExpression(node->sub);
                return a < 0 ? (int32_t)(0u - (uint32_t)a) : a;  // |INT_MIN| wraps to itself
            }
            if (node->text && node->text[0] == 'H') return HashPeek(this, node->text, (int)strlen(node->text));
            return 0;
        case NODE_XFUNCTION: return DoXFunction(node->value, node->text ? node->text : "", node->textCall);
        case NODE_SHL: {
            int32_t a = IntNodeRecursEvalueSymbolicExpression(node->left);
            return (int32_t)((uint32_t)a << ((node->right ? node->right->value : 0) & 31));
        }
        case NODE_SHR: {
            int32_t a = IntNodeRecursEvalueSymbolicExpression(node->left);
            return a >> ((node->right ? node->right->value : 0) & 31);
        }
        default: {
            Cell c;
            if (readPlace(this, node, c)) return c.isFloat ? ScriptTrunc(c.f) : c.i;
            return node->kind >= 20 && node->kind <= 60 ? 0 : node->value;
        }
    }
}

float Fonction::FloatNodeRecursEvalueSymbolicExpression(OpNode* node) {
    if (!node) return 0;
    if (node->intPtr) return (float)*node->intPtr;
    if (node->floatPtr) return *node->floatPtr;
    switch (node->kind) {
        case NODE_ADD: {
            float a = FloatNodeRecursEvalueSymbolicExpression(node->left);
            return a + FloatNodeRecursEvalueSymbolicExpression(node->right);
        }
        case NODE_MUL: {
            float a = FloatNodeRecursEvalueSymbolicExpression(node->left);
            return a * FloatNodeRecursEvalueSymbolicExpression(node->right);
        }
        case NODE_DIV: {
            float a = FloatNodeRecursEvalueSymbolicExpression(node->left);
            return a / FloatNodeRecursEvalueSymbolicExpression(node->right);
        }
        case NODE_MOD: {
            float a = FloatNodeRecursEvalueSymbolicExpression(node->left);
            int32_t b = ScriptTrunc(FloatNodeRecursEvalueSymbolicExpression(node->right));
            // the remainder of the truncated operands, as the bytecode computes it; by 0 the
            // truncated left operand
            return (float)imod(ScriptTrunc(a), b);
        }
        case NODE_SUB: {
            float r = FloatNodeRecursEvalueSymbolicExpression(node->left);
            ForEachChainTerm(node, [&](OpNode* o, bool adding) {
                float v = FloatNodeRecursEvalueSymbolicExpression(o);
                r = adding ? r + v : r - v;
            });
            return r;
        }
        case NODE_LOCAL_INT: case NODE_GLOBAL_INT: case NODE_PARAM_INT: {
            Variable* v = plainVariable(this, node);
            return v ? (float)v->intValue : 0;
        }
        case NODE_LOCAL_FLOAT: case NODE_GLOBAL_FLOAT: case NODE_PARAM_FLOAT: {
            Variable* v = plainVariable(this, node);
            return v ? v->floatValue : 0;
        }
        case NODE_CLASS_INT: return classInts ? (float)classInts[node->value] : 0;
        case NODE_CLASS_FLOAT: return classFloats ? classFloats[node->value] : 0;
        case NODE_INT_CONST: return (float)node->value;
        case NODE_FLOAT_CONST: return node->fvalue;
        case NODE_CALL: return runCall<float>(node, false);
        case NODE_RECURSIVE_CALL: return runCall<float>(node, true);
        case NODE_FUNCTION:
            if (node->mathFn) return node->mathFn(FloatNodeRecursEvalueSymbolicExpression(node->sub));
            if (node->text && node->text[0] == 'U') return f_absolute(FloatNodeRecursEvalueSymbolicExpression(node->sub));
            if (node->text && node->text[0] == 'H') return (float)HashPeek(this, node->text, (int)strlen(node->text));
            return 0;
        case NODE_XFUNCTION: return (float)DoXFunction(node->value, node->text ? node->text : "", node->textCall);
        case NODE_SHL: case NODE_SHR: return (float)IntNodeRecursEvalueSymbolicExpression(node);
        default: {
            Cell c;
            if (readPlace(this, node, c)) return c.isFloat ? c.f : (float)c.i;
            return 0;
        }
    }
}

// The call of a user function or a built-in from a tree (NODE_CALL), or of the running function
// by itself (NODE_RECURSIVE_CALL, its frame saved around the call; a function reached again
// through others has its frame saved around the call too).
template <class R>
R Fonction::runCall(OpNode* node, bool recursive) {
    Fonction* c = CalleeOf(this, node->value);
    if (!c) return 0;
    auto run = [&]() -> R {
        if constexpr (std::is_same<R, float>::value) return c->floatExecute(callArgs, nullptr);
        else return c->intExecute(callArgs, nullptr);
    };
    if (recursive) {
        if (!PUSH()) {
            SetScriptRuntimeError("Recursion too deep.");
            return 0;
        }
        // the frame goes however the call ends, an exception passing it too
        struct Popped {
            Fonction* f;
            ~Popped() { f->POP(); }
        } popped{this};
        R r;
        if (node->sub) {
            RSScript::AffecteValeursParametresFonctionTreeREC(this, c, node->sub);
            r = run();
            if (c->hasStringParams) AffecteValeursParametresFonctionTreeReturn(this, c, node->sub, c->params);
        } else {
            r = run();
        }
        return r;
    }
    ReenteredFrame frame(this, c);
    if (frame.refused) return 0;
    if (!node->sub) return run();  // a variadic call's arguments were made at the compile
    return callOnTrees<R>(c, node->sub, callArgs);
}

namespace {
std::atomic<uint64_t> threadSerials{0};
__thread uint64_t threadSerial = 0;  // this thread's number, never given to another (0: none yet)
// The call sites a parallel function's thread owns, given up when its function ends.
thread_local std::vector<OpNode*> ownedSites;
__thread bool keepsOwnedSites = false;

uint64_t walkThreadSerial() {
    if (!threadSerial) threadSerial = threadSerials.fetch_add(1, std::memory_order_relaxed) + 1;
    return threadSerial;
}
}  // namespace

void WalkKeepOwnedCallSites() { keepsOwnedSites = true; }

void WalkGiveUpOwnedCallSites() {
    // release: the next owner (acquire) sees what this thread's calls wrote in the records
    for (OpNode* site : ownedSites) site->recordsOwner.store(0, std::memory_order_release);
    ownedSites.clear();
    keepsOwnedSites = false;
}

template <class R>
R Fonction::callOnTrees(Fonction* c, OpNode* list, void* args) {
    if (c->builtinKind == 0) return callWithRecords<R>(c, list, args, c->params);
    // A call site's records are one thread's, taken once: the owner's calls read one word and use
    // them, without an atomic exchange per call; a call of another thread (the same function
    // running there) or one that finds them in use on its own thread passes its arguments in a
    // copy instead of waiting.
    const uint64_t me = walkThreadSerial();
    uint64_t owner = list->recordsOwner.load(std::memory_order_relaxed);
    if (owner != me) {
        if (owner != 0 || !list->callRecords ||
            !list->recordsOwner.compare_exchange_strong(owner, me, std::memory_order_acquire, std::memory_order_relaxed))
            return callOnCopy<R>(c, list, args);
        if (keepsOwnedSites) ownedSites.push_back(list);
    }
    if (list->recordsHeld) return callOnCopy<R>(c, list, args);
    // (held until the call ends, an exception passing it too)
    struct Held {
        OpNode* list;
        ~Held() { list->recordsHeld = 0; }
    } held{list};
    list->recordsHeld = 1;
    return callWithRecords<R>(c, list, args, list->callRecords);
}

template <class R>
R Fonction::callWithRecords(Fonction* c, OpNode* list, void* args, Variable* records) {
    if (c->variadic && list->args)
        for (int k = 0; k < FONCTION_MAX_PARAMS; k++) {
            records[k].type = list->args[k].type;
            records[k].textByReference = 1;
        }
    AffecteValeursParametresFonctionTree(this, c, list, records);
    R r = c->walk<R>(args, records);
    if (c->hasStringParams) AffecteValeursParametresFonctionTreeReturn(this, c, list, records);
    return r;
}

// Out of line, so that the copy's room is taken on the stack only by the calls that need it.
template <class R>
__attribute__((noinline)) R Fonction::callOnCopy(Fonction* c, OpNode* list, void* args) {
    Variable own[FONCTION_PARAM_RECORDS];
    for (int k = 0; k < FONCTION_PARAM_RECORDS; k++) own[k] = c->params[k];
    return callWithRecords<R>(c, list, args, own);
}

template int Fonction::runCall<int>(OpNode*, bool);
template float Fonction::runCall<float>(OpNode*, bool);
template float Fonction::callOnTrees<float>(Fonction*, OpNode*, void*);
