// The analysis pass over every expression tree (direct pointers to the values leaves read, maths
// functions, constant folding, and whether generated code may evaluate the tree), the condition
// evaluator of the walkers, and the tests of what generated code can pass as arguments.
#include <cmath>
#include <cstring>

#include "script/fastmath.h"
#include "script/fonction.h"
#include "script/opnode.h"
#include "script/program.h"
#include "script/udstructure.h"

namespace {

// These wrappers give each library routine a plain float-to-float function whose address can be
// stored in a node's mathFn, next to cosquick, sinfast and the like.
float libCos(float x) { return cosf(x); }
float libSin(float x) { return sinf(x); }
float libTan(float x) { return tanf(x); }
float libSqrt(float x) { return sqrtf(x); }
float libAtan(float x) { return atanf(x); }
float libAsin(float x) { return asinf(x); }
float libAcos(float x) { return acosf(x); }

// A node counts as constant when its pointer leads back to its own field. The analysis sets that
// pointer when it visits the leaf, so operands must be analysed before this test. A variable's
// leaf points into a Variable and so fails it.
bool isIntConst(const OpNode* n) { return n && n->intPtr == &n->value; }
bool isFloatConst(const OpNode* n) { return n && n->floatPtr == &n->fvalue; }

// An index outside the table of its kind, or a kind that is not listed, gives null; the caller
// then leaves the node's pointer as it was.
Variable* variableOf(Fonction* f, int kind, int n) {
    // global, local or parameter by the kind of the node
    switch (kind) {
        case NODE_LOCAL_INT: case NODE_LOCAL_FLOAT: case NODE_LOCAL_FIELD_INT: case NODE_LOCAL_FIELD_FLOAT:
            return n >= 0 && n < f->nbLocals ? &f->locals[n] : nullptr;
        case NODE_GLOBAL_INT: case NODE_GLOBAL_FLOAT: case NODE_GLOBAL_FIELD_INT: case NODE_GLOBAL_FIELD_FLOAT:
            return n >= 0 && n < f->nbGlobals ? &f->globals[n] : nullptr;
        case NODE_PARAM_INT: case NODE_PARAM_FLOAT:
            return n >= 0 && n < FONCTION_MAX_PARAMS ? &f->params[n] : nullptr;
        default: return nullptr;
    }
}

}  // namespace

// The direct table is used when the function has one, otherwise the record comes from FonctionAt.
// The result may be null for an index in range, since unused table entries are null.
Fonction* CalleeOf(Fonction* f, int n) {
    if (n < 0 || n >= PROGRAM_MAX_FUNCTIONS) return nullptr;
    if (f->functionTable) return f->functionTable[n];
    return f->FonctionAt(n);
}

void Fonction::OptimiseNodeRecursEvalueSymbolicExpression(OpNode* tree) { OptimiseNodeRecursEvalueSymbolicExpression(0, tree); }

// Walks the tree by recursing into all operands of a node but the last, which the loop takes over
// with depth raised by hand. Results are left in two places: pointers, mathFn and folded constants
// in the nodes, and the verdict on generated code in this function's flags such as compileClass
// and registerCode.
void Fonction::OptimiseNodeRecursEvalueSymbolicExpression(int depth, OpNode* node) {
    while (node) {
        // The root has depth 0, so six levels of nesting below it are enough to clear
        // registerCode. Nothing in this walk sets it back.
        if (depth >= 6) registerCode = 0;
        int k = node->kind;
        if (k < 1 || k > 60) return;
        // Copied now because folding a modulo overwrites node->value.
        int n = node->value;
        switch (k) {
            case NODE_ADD: case NODE_MUL: case NODE_DIV: {
                // Operands are analysed first, so constants collapse from the bottom up: in (2 +
                // 3) * 4 the sum becomes the constant 5.0, and the product then folds to 20.0.
                OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->left);
                OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->right);
                OpNode *L = node->left, *R = node->right;
                bool li = isIntConst(L), lf = isFloatConst(L), ri = isIntConst(R), rf = isFloatConst(R);
                // Both sides must be constant, each either int or float. With a single variable
                // operand the node stays as it is, its operands already analysed.
                if (!((li || lf) && (ri || rf))) return;
                float a = li ? (float)L->value : L->fvalue, b = ri ? (float)R->value : R->fvalue;
                // Division is done in floats even for two ints, so 7 / 2 folds to 3.5. Sums and
                // products of two ints are computed unsigned, because signed overflow is undefined
                // in C++, and wrap at 32 bits: 2147483647 + 1 gives -2147483648, then converted to
                // float. Mixed operands are computed as floats.
                float r;
                if (k == NODE_DIV) r = a / b;
                else if (li && ri)
                    r = (float)(k == NODE_ADD ? (int32_t)((uint32_t)L->value + (uint32_t)R->value)
                                              : (int32_t)((uint32_t)L->value * (uint32_t)R->value));
                else r = k == NODE_ADD ? a + b : a * b;
                // The operands are freed only once r holds the result, and the links are cleared
                // so that a later release of this node does not reach them again.
                FreeOpNode(L);
                FreeOpNode(R);
                node->left = node->right = nullptr;
                // The folded node is a float constant even when both operands were ints. A parent
                // modulo therefore does not fold over it: in (2 + 3) % 4 the left side is no
                // longer an int constant.
                node->kind = NODE_FLOAT_CONST;
                node->fvalue = r;
                node->floatPtr = &node->fvalue;
                // A pointer left here would make isIntConst and the int comparison of
                // EvalueOpTreeBoolean take the node for an int.
                node->intPtr = nullptr;
                return;
            }
            // A subtraction is a chain linked by sub, each link carrying one operand in left and
            // the last link also one in right. Only the operands are analysed; the chain itself is
            // not folded.
            case NODE_SUB: {
                OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->left);
                // Without further links the node is its own last link, and its right operand is
                // then handled below like that of a longer chain.
                OpNode* last = node;
                for (OpNode* l = node->sub; l; l = l->sub) {
                    OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, l->left);
                    last = l;
                }
                if (last->kind == NODE_SUB) {
                    OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, last->right);
                    return;
                }
                // A chain may also end in an addition, whose left operand the loop above has
                // already visited; only its right one remains for the outer loop.
                if (last->kind != NODE_ADD) return;
                node = last->right;
                depth++;
                continue;
            }
            case NODE_MOD: {
                OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->left);
                OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->right);
                // A zero divisor is not folded, since the remainder would be undefined here; the
                // node stays a modulo for evaluation.
                if (!isIntConst(node->left) || !isIntConst(node->right) || node->right->value == 0) return;
                int32_t a = node->left->value, b = node->right->value;
                // INT32_MIN % -1 overflows in C++, so its mathematical result 0 is given directly.
                // Otherwise the sign follows the dividend: -7 % 3 gives -1. Unlike the sum and
                // product above, the result stays an int constant.
                node->value = (a == INT32_MIN && b == -1) ? 0 : a % b;
                FreeOpNode(node->left);
                FreeOpNode(node->right);
                node->left = node->right = nullptr;
                node->kind = NODE_INT_CONST;
                node->intPtr = &node->value;
                return;
            }
            // The leaf keeps the address of the variable's value, so evaluation reads the current
            // value without a lookup. The address holds only as long as the table of variables
            // stays where it is.
            case NODE_LOCAL_INT: case NODE_GLOBAL_INT: case NODE_PARAM_INT:
                if (Variable* v = variableOf(this, k, n)) node->intPtr = &v->intValue;
                return;
            case NODE_LOCAL_FLOAT: case NODE_GLOBAL_FLOAT: case NODE_PARAM_FLOAT:
                if (Variable* v = variableOf(this, k, n)) node->floatPtr = &v->floatValue;
                return;
            // The row's pointer is copied as it is now; a row given another pointer later is not
            // seen by this node until it is analysed again.
            case NODE_BUILTIN_INT:
                if (translation) node->intPtr = translation[n].intPtr;
                return;
            case NODE_BUILTIN_FLOAT:
                if (translation) node->floatPtr = translation[n].floatPtr;
                return;
            case NODE_CLASS_INT:
                if (classInts) node->intPtr = &classInts[n];
                return;
            case NODE_CLASS_FLOAT:
                if (classFloats) node->floatPtr = &classFloats[n];
                return;
            // Pointing the leaf at its own value lets constants be read like variables and marks
            // them for isIntConst. A bytewise copy of the node would still point into the first
            // one.
            case NODE_INT_CONST:
                node->intPtr = &node->value;
                return;
            case NODE_FLOAT_CONST:
                node->floatPtr = &node->fvalue;
                return;
            case NODE_FUNCTION: {
                // The first character of the text selects the function; a missing text counts as 0
                // and falls to the default, which leaves mathFn and the argument untouched.
                char c = node->text ? node->text[0] : 0;
                switch (c) {
                    case 'Q': node->mathFn = cosquick; break;
                    case 'R': node->mathFn = sinquick; break;
                    case 'q': node->mathFn = libCos; break;
                    case 'r': node->mathFn = libSin; break;
                    case 'Z': node->mathFn = cosfast; break;
                    case 'W': node->mathFn = sinfast; break;
                    case 'Y': node->mathFn = libSqrt; break;
                    case 'U': node->mathFn = f_absolute; break;
                    // This function only rules out registerCode, while the three in the next case
                    // clear compileClass.
                    case 'S':
                        OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->sub);
                        node->mathFn = libTan;
                        registerCode = 0;
                        return;
                    case 's': case 'w': case 'z':
                        compileClass = 0;
                        OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->sub);
                        node->mathFn = c == 's' ? libAtan : c == 'w' ? libAsin : libAcos;
                        return;
                    // The argument is not analysed and no mathFn is set.
                    case 'H':
                        compileClass = 0;
                        return;
                    default: return;
                }
                OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->sub);
                return;
            }
            case NODE_CALL: {
                // Arguments come first, so calls nested in them are counted before this one. With
                // a callLimit of 2, the third call met clears compileClass.
                OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->sub);
                callCount++;
                if (callCount > callLimit) compileClass = 0;
                Fonction* g = CalleeOf(this, n);
                if (!g || g->builtinKind == 0 || g->builtinKind == 3) {
                    compileClass = 0;
                    return;
                }
                if (g->variadic) compileClass = 0;
                if (!node->sub) return;
                if (g->hasStringParams || g->builtinKind == 3 || g->parallel || g->variadic) {
                    compileClass = 0;
                    return;
                }
                int i = 0;
                // Arguments are linked by sub, each with its expression in right or its text in
                // text. One beyond the callee's declared parameters gets type 0 and passes without
                // a test.
                for (OpNode* a = node->sub; a; a = a->sub, i++) {
                    int type = i < g->nbParams ? (int)g->params[i].type : 0;
                    bool ok = true;
                    if (type == 1 || type == 2) {
                        // The validity test can only clear the flag, so it is set again before
                        // each argument; otherwise one refusal would carry over to the next.
                        compilable = 1;
                        TestValidNodeRecursEvalueSymbolicExpression(0, a->right);
                        // A null expression leaves compilable at 1, hence the separate test of
                        // a->right.
                        ok = compilable != 0 && a->right;
                    } else if (type == 7) {
                        // The text must have exactly two characters and not begin with 'P': "ab"
                        // passes, "abc" and "Pa" do not.
                        ok = a->text && strlen(a->text) == 2 && a->text[0] != 'P';
                    } else if (type == 3) {
                        ok = false;
                    }
                    if (!ok) {
                        compileClass = 0;
                        return;
                    }
                }
                return;
            }
            // The element forms assign compileClass rather than combine it, so a form visited
            // later, for example inside the index, replaces the value. After the switch the walk
            // goes on with the index in sub.
            case NODE_LOCAL_INT_ELEM: case NODE_GLOBAL_INT_ELEM: case NODE_PARAM_INT_ELEM:
                compileClass = 3;
                break;
            case NODE_LOCAL_CHAR: case NODE_GLOBAL_CHAR: case NODE_PARAM_CHAR:
                compileClass = 2;
                break;
            case NODE_LOCAL_FLOAT_ELEM: case NODE_GLOBAL_FLOAT_ELEM: case NODE_PARAM_FLOAT_ELEM:
                compileClass = 4;
                break;
            // The walk ends at these kinds and does not visit their operands.
            case 24: case 27: case 29: case NODE_SHL: case NODE_SHR:
                return;
            case NODE_AND: case NODE_OR: case NODE_EQ: case NODE_GE: case NODE_LE: case NODE_GT: case NODE_LT: case NODE_NE:
                OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->left);
                node = node->right;
                depth++;
                continue;
            case NODE_GLOBAL_FIELD_INT: case NODE_LOCAL_FIELD_INT: case NODE_GLOBAL_FIELD_FLOAT: case NODE_LOCAL_FIELD_FLOAT: {
                // With an index the address is known only at evaluation, so no direct pointer is
                // set. The 66 is written after the index has been analysed, so an element form
                // inside it cannot replace it, and only when the field is the root of the tree.
                if (node->sub) {
                    OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->sub);
                    if (depth == 0) compileClass = 66;
                    return;
                }
                Variable* v = variableOf(this, k, n);
                // The direct pointer needs a variable of a structure type whose block is already
                // allocated; otherwise the node's pointer is left alone.
                if (!v || v->structIndex < 0 || !structures || !v->intData) return;
                UDStructure& st = structures[v->structIndex];
                if (node->field < 0 || node->field >= st.nbFields) return;
                // Field offsets count 4-byte elements, not bytes: an offset of 2 lies 8 bytes into
                // the block.
                if (k == NODE_GLOBAL_FIELD_INT || k == NODE_LOCAL_FIELD_INT) node->intPtr = v->intData + st.fieldOffsets[node->field];
                else node->floatPtr = v->floatData + st.fieldOffsets[node->field];
                return;
            }
            case NODE_GLOBAL_FIELD_INT_ELEM: case NODE_GLOBAL_FIELD_FLOAT_ELEM: case NODE_LOCAL_FIELD_INT_ELEM:
            case NODE_LOCAL_FIELD_FLOAT_ELEM:
                hasStructArray = 1;
                OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->sub);
                node = node->sub2;
                depth++;
                continue;
            case NODE_PARAM_FIELD_INT: case NODE_PARAM_FIELD_FLOAT:
                break;
            case NODE_PARAM_FIELD_INT_ELEM: case NODE_PARAM_FIELD_FLOAT_ELEM:
                hasStructArray = 1;
                OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->sub);
                OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->sub2);
                // Written after both visits, because an element form inside either of them would
                // put its own class here.
                compileClass = 0;
                return;
            case NODE_RECURSIVE_CALL:
                OptimiseNodeRecursEvalueSymbolicExpression(depth + 1, node->sub);
                compileClass = 0;
                return;
            case NODE_XFUNCTION:
                compileClass = 0;
                // The text is prepared only once; a second analysis of the same tree keeps the
                // existing textCall.
                if (!node->textCall && node->text) node->textCall = PrepareTextCall(this, node->text);
                return;
            case NODE_GLOBAL_FIELD_CHAR: case NODE_LOCAL_FIELD_CHAR: case NODE_PARAM_FIELD_CHAR:
                hasCharMember = 1;
                return;
            default:
                return;
        }
        // element forms continue with their index
        node = node->sub;
        depth++;
    }
}

// Expects a tree the analysis has been through, since the pointers it sets choose the kind of
// comparison. A null node is false, and so is a kind that is neither logical nor a comparison,
// whatever its value.
bool Fonction::EvalueOpTreeBoolean(OpNode* node) {
    if (!node) return false;
    switch (node->kind) {
        // The right side is evaluated only when the left has not settled the result, so a call in
        // it may not run.
        case NODE_AND: return EvalueOpTreeBoolean(node->left) && EvalueOpTreeBoolean(node->right);
        case NODE_OR: return EvalueOpTreeBoolean(node->left) || EvalueOpTreeBoolean(node->right);
        case NODE_EQ: case NODE_GE: case NODE_LE: case NODE_GT: case NODE_LT: case NODE_NE: {
            OpNode *L = node->left, *R = node->right;
            if (!L || !R) return false;
            // Comparing as ints keeps large values apart: 16777216 and 16777217 would be the same
            // number as floats.
            if (L->intPtr && R->intPtr) {
                // two int leaves compare as ints, as the bytecode's int forms do
                int32_t a = *L->intPtr, b = *R->intPtr;
                switch (node->kind) {
                    case NODE_EQ: return a == b;
                    case NODE_NE: return a != b;
                    case NODE_GE: return a >= b;
                    case NODE_GT: return a > b;
                    case NODE_LE: return a <= b;
                    default: return a < b;
                }
            }
            // Separate statements fix the order, left before right, which matters when both sides
            // hold calls.
            float a = FloatNodeRecursEvalueSymbolicExpression(L);
            float b = FloatNodeRecursEvalueSymbolicExpression(R);
            switch (node->kind) {
                // Equality compares what ScriptTrunc returns for both sides, while the orderings
                // below use the floats themselves, so the two sorts of test need not agree.
                case NODE_EQ: return ScriptTrunc(a) == ScriptTrunc(b);
                case NODE_NE: return ScriptTrunc(a) != ScriptTrunc(b);
                case NODE_GE: return a >= b;
                case NODE_GT: return a > b;
                // The negated forms matter for NaN, where each direct comparison is false: "less"
                // and "less or equal" then come out true, "greater" and "greater or equal" false.
                case NODE_LE: return !(a > b);
                default: return !(a >= b);
            }
        }
        default: return false;
    }
}

// Only ever clears compilable, so the caller sets it to 1 beforehand and reads it afterwards. The
// tree is not changed.
void Fonction::TestValidNodeRecursEvalueSymbolicExpression(int depth, OpNode* node) {
    while (node) {
        switch (node->kind) {
            case NODE_ADD: case NODE_MUL: case NODE_DIV: case NODE_MOD: case NODE_AND: case NODE_OR: case NODE_EQ:
            case NODE_GE: case NODE_LE: case NODE_GT: case NODE_LT: case NODE_NE:
                TestValidNodeRecursEvalueSymbolicExpression(depth + 1, node->left);
                node = node->right;
                break;
            // Follows the same chain as the analysis: left of each link, then right of the last
            // one when it is a subtraction or an addition.
            case NODE_SUB: {
                TestValidNodeRecursEvalueSymbolicExpression(depth + 1, node->left);
                OpNode* last = node;
                for (OpNode* l = node->sub; l; l = l->sub) {
                    TestValidNodeRecursEvalueSymbolicExpression(depth + 1, l->left);
                    last = l;
                }
                if (last->kind == NODE_SUB) {
                    TestValidNodeRecursEvalueSymbolicExpression(depth + 1, last->right);
                    return;
                }
                if (last->kind != NODE_ADD) return;
                node = last->right;
                break;
            }
            // Only the index can still refuse these forms. A field without one has a null sub,
            // which ends the loop with the flag unchanged.
            case NODE_LOCAL_INT_ELEM: case NODE_GLOBAL_INT_ELEM: case NODE_LOCAL_FLOAT_ELEM:
            case NODE_GLOBAL_FLOAT_ELEM: case NODE_GLOBAL_FIELD_INT: case NODE_GLOBAL_FIELD_FLOAT:
            case NODE_LOCAL_FIELD_INT: case NODE_LOCAL_FIELD_FLOAT: case NODE_PARAM_FIELD_INT: case NODE_PARAM_FIELD_FLOAT:
                node = node->sub;
                break;
            case NODE_GLOBAL_FIELD_INT_ELEM: case NODE_GLOBAL_FIELD_FLOAT_ELEM: case NODE_LOCAL_FIELD_INT_ELEM:
            case NODE_LOCAL_FIELD_FLOAT_ELEM:
                TestValidNodeRecursEvalueSymbolicExpression(depth + 1, node->sub);
                node = node->sub2;
                break;
            case NODE_FUNCTION: {
                char c = node->text ? node->text[0] : 0;
                // The test of c is needed because strchr also finds the terminating zero: without
                // it a node with no text would count as a listed function.
                if (c && strchr("QRUWYZqr", c)) node = node->sub;
                else {
                    // These five letters are refused; a letter in neither list leaves the flag as
                    // it is.
                    if (c && strchr("HSswz", c)) compilable = 0;
                    return;
                }
                break;
            }
            case NODE_CALL: case NODE_PARAM_INT_ELEM: case NODE_LOCAL_CHAR: case NODE_GLOBAL_CHAR: case NODE_PARAM_CHAR:
            case NODE_PARAM_FLOAT_ELEM: case NODE_PARAM_FIELD_INT_ELEM: case NODE_PARAM_FIELD_FLOAT_ELEM:
            case NODE_RECURSIVE_CALL:
                compilable = 0;
                return;
            default:
                return;
        }
        depth++;
    }
}

// Returns 1 when the whole list can be passed, which includes an empty list to a callee that
// passes the first test. The callee must not be null. The caller's compilable serves as scratch
// and keeps the outcome of the last expression tested.
int isParamsCompilables(Fonction* caller, Fonction* callee, OpNode* list) {
    if (callee->hasStringParams || callee->builtinKind == 3 || callee->parallel || callee->variadic) return 0;
    int i = 0;
    for (OpNode* a = list; a; a = a->sub, i++) {
        int type = i < callee->nbParams ? (int)callee->params[i].type : 0;
        if (type == 1 || type == 2) {
            caller->compilable = 1;
            caller->TestValidNodeRecursEvalueSymbolicExpression(0, a->right);
            if (!caller->compilable || !a->right) return 0;
        } else if (type == 7) {
            // Refuses a missing text, one of three or more characters, and one beginning with 'P'.
            // The characters are tested in order, so nothing past the terminating zero is read.
            if (!a->text || (a->text[0] && a->text[1] && a->text[2]) || a->text[0] == 'P') return 0;
        } else if (type == 3) {
            return 0;
        }
    }
    return 1;
}
