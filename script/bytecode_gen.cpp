// Bytecode generation: expression trees into instructions (float, int and condition generators),
// argument passing and calls of built-ins, and whole assignment statements joined into runs.
// Operands are the leaves' own cells; intermediate values live in the owning function's cells,
// used as stacks. A node a generator cannot code, or a statement that needs more than the 128
// cells of a kind, marks the block failed: the statement then stays on its trees.
#include <cstring>

#include "script/bytecode.h"
#include "script/debuglog.h"
#include "script/fastmath.h"
#include "script/flow.h"
#include "script/fonction.h"
#include "script/opnode.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/storage.h"
#include "script/translation.h"
#include "script/udstructure.h"
#include "script/variable.h"

// Builds the instruction list of a statement by walking its trees. FGenCode is the driver: it
// resets the owner's cell counts, has the value and the store generated, then starts a run with
// the block or appends it to the run's head. The generators recurse and return the cell that will
// hold the result at run time, using the shared cell counts as stack tops that they lower once
// operands are consumed. A failure only sets a flag; generation carries on with usable addresses,
// and the callers test the flag before they use the block.
void ByteCodeBlock::Clear() {
    for (ByteCodeNode* n = first; n;) {
        ByteCodeNode* next = n->next;
        delete n;
        n = next;
    }
    // The failed flag is not reset here, so a cleared block still reports that its generation went
    // wrong.
    first = last = cursor = nullptr;
    count = 0;
    cachedIndex = -1;
}

// The cell belongs to the function, not to the block, so all blocks of one function share it. Its
// value is good only until the count is lowered and a later push hands the same cell out again.
float* ByteCodeBlock::pushFloat() { return NextCodeCell(owner->codeFloatCellCount, owner->codeFloatCells, failed); }

int32_t* ByteCodeBlock::pushInt() { return NextCodeCell(owner->codeIntCellCount, owner->codeIntCells, failed); }

uint8_t* ByteCodeBlock::pushByte() { return NextCodeCell(owner->codeByteCellCount, owner->codeByteCells, failed); }

// ---------------------------------------------------------------------------------------------
// Float generator

namespace {

// Element-load instruction forms by node kind: {float form, int form, via pointer, text}.
struct LoadForm {
    int f, i;
    // viaPtr means src1 is the address of the variable's pointer field, followed when the
    // instruction runs. Otherwise src1 is the storage address itself, fixed at generation.
    bool viaPtr, text;
};

// Fills *lf only when it returns true. Callers use a false result to try the structure-field loads
// instead.
bool loadForm(int kind, LoadForm* lf) {
    switch (kind) {
        case NODE_LOCAL_INT_ELEM: case NODE_GLOBAL_INT_ELEM:
            *lf = {BC_LDELEM_FI, BC_LDELEM_II, false, false};
            return true;
        case NODE_PARAM_INT_ELEM: *lf = {BC_LDELEMP_FI, BC_LDELEMP_II, true, false}; return true;
        case NODE_LOCAL_CHAR: case NODE_GLOBAL_CHAR: case NODE_PARAM_CHAR:
            *lf = {BC_LDELEMP_FB, BC_LDELEMP_IB, true, true};
            return true;
        case NODE_LOCAL_FLOAT_ELEM: case NODE_GLOBAL_FLOAT_ELEM:
            *lf = {BC_LDELEM_FF, BC_LDELEM_IF, false, false};
            return true;
        case NODE_PARAM_FLOAT_ELEM: *lf = {BC_LDELEMP_FF, BC_LDELEMP_IF, true, false}; return true;
        default: return false;
    }
}

}  // namespace

// Appends the load of an element node into R (float form or int form); false when it cannot.
static bool genElement(ByteCodeBlock* b, Fonction* f, OpNode* n, void* R, bool asFloat, int32_t* indexCell) {
    LoadForm lf;
    if (!loadForm(n->kind, &lf)) return false;
    Variable* v = nullptr;
    void* src1 = nullptr;
    int k = n->kind;
    v = NodeVariable(f, n);
    if (!v) return false;
    // Text and parameter elements store the address of the pointer, which exists even while the
    // storage does not. The other kinds store the pointer's present value, so a variable without
    // storage at generation time makes the load impossible and the function returns false.
    if (lf.text) src1 = &v->text;
    else if (lf.viaPtr) src1 = (k == NODE_PARAM_INT_ELEM) ? (void*)&v->intData : (void*)&v->floatData;
    else src1 = (k == NODE_LOCAL_INT_ELEM || k == NODE_GLOBAL_INT_ELEM) ? (void*)v->intData : (void*)v->floatData;
    if (!src1) return false;
    ByteCodeInstruction* in = b->CodeAddInstructionPtr(asFloat ? lf.f : lf.i, R, src1, indexCell, nullptr);
    // texts and parameter storage may change after generation: bound by the variable when run
    if (v && (lf.text || lf.viaPtr)) in->entry.var = v;
    else if (v) in->bound = ByteCodeBound(v);
    return true;
}

// Structure-field loads: {with index, with index via pointer, without index, without via pointer}
// in the float forms; the int forms follow at +2.
static bool genField(ByteCodeBlock* b, Fonction* f, OpNode* n, void* R, bool asFloat, int32_t* indexCell) {
    int k = n->kind;
    bool isParam = k == NODE_PARAM_FIELD_INT || k == NODE_PARAM_FIELD_FLOAT;
    bool isInt = k == NODE_GLOBAL_FIELD_INT || k == NODE_LOCAL_FIELD_INT || k == NODE_PARAM_FIELD_INT;
    if (!(isParam || k == NODE_GLOBAL_FIELD_INT || k == NODE_LOCAL_FIELD_INT || k == NODE_GLOBAL_FIELD_FLOAT ||
          k == NODE_LOCAL_FIELD_FLOAT))
        return false;
    Variable* v = NodeVariable(f, n);
    int nbs = f->nbStructures ? *f->nbStructures : 0;
    // Both the structure index and the field number are checked before the tables are read, so a
    // stale or unset index ends in a failed block and not in a read outside the arrays.
    if (!v || v->structIndex < 0 || v->structIndex >= nbs || !f->structures) return false;
    UDStructure& st = f->structures[v->structIndex];
    if (n->field < 0 || n->field >= st.nbFields) return false;
    // The stride handed to the indexed loads counts 4-byte units: a 12-byte record gives s = 3.
    int o = st.fieldOffsets[n->field], s = st.size / 4;
    // FI FF II IF: float result from an int field, from a float field; int result likewise
    int form = asFloat ? (isInt ? 0 : 1) : (isInt ? 2 : 3);
    // The form is added to a base opcode, so the four variants must stay adjacent in the order FI,
    // FF, II, IF. A float field wanted as an int has form 3 and selects the last of them.
    if (indexCell) {
        int base = isParam ? BC_LDRECP_FI : BC_LDREC_FI;
        void* src1 = isParam ? (void*)&v->intData : (void*)v->intData;
        if (!isParam && !src1) return false;
        ByteCodeInstruction* in = b->CodeAddInstructionStruct(base + form, R, src1, (unsigned)o, indexCell, s, isParam ? nullptr : v);
        // A parameter's storage is not known yet, so the variable goes into the entry for the run.
        // For locals and globals it is passed to the call above.
        if (isParam) in->entry.var = v;
        return true;
    }
    int base = isParam ? BC_LDFIELDP_FI : BC_LDFIELD_FI;
    void* src1 = isParam ? (void*)&v->intData : (void*)v->intData;
    if (!src1) return false;
    b->CodeAddInstructionStruct(base + form, R, src1, (unsigned)o);
    return true;
}

// The statement is passed only for the top node; recursive calls pass null, so a partial result
// does not reach the target variable. A null return means the value went straight into an int
// target and *stored was set. A caller whose target may be an int variable therefore has to pass
// stored and test it.
float* ByteCodeBlock::genFloat(OperationScaned* s, OpNode* n, bool* stored) {
    if (!n) {
        AddDebug("missspelling of definitions", "");
        failed = true;
        return pushFloat();
    }
    Fonction* f = owner;
    // A leaf is copied into a cell of its own and its address is not returned. The subtraction
    // case depends on this: it accumulates in the cell it gets back, and would otherwise overwrite
    // the variable.
    if (OpIntLeaf(n)) {
        float* R = pushFloat();
        if (OpIntConst(n)) CodeAddInstruction(BC_SETK_FI, R, n->intPtr);
        else CodeAddInstruction(BC_MOV_FI, R, n->intPtr);
        return R;
    }
    if (OpFloatLeaf(n)) {
        float* R = pushFloat();
        if (OpFloatConst(n)) CodeAddInstruction(BC_SETK_FF, R, n->floatPtr);
        else CodeAddInstruction(BC_MOV_FF, R, n->floatPtr);
        return R;
    }
    OpNode* target = s ? s->tree3 : nullptr;
    // With a float variable as target the result can be written there without a final move. The
    // cases below write it in their last instruction only, so x = (a + b) * x still reads the old
    // x. Constants are excluded because their cell must keep its value.
    float* dest = target && OpFloatLeaf(target) && !OpFloatConst(target) ? target->floatPtr : nullptr;
    int k = n->kind;
    OpNode *L = n->left, *Rn = n->right;

    if (k == NODE_DIV && target && OpIntLeaf(target) && !OpIntConst(target) && L && Rn && !OpFloatConst(L) &&
        !OpFloatConst(Rn)) {
        // a quotient into an int variable: the float quotient truncated, in one instruction
        int32_t* T = target->intPtr;
        int top = f->codeFloatCellCount;
        // Leaves are read from their own cells and only computed operands take stack cells. The
        // count can drop before the division is added, because that instruction is the next to run
        // and reads them before anything reuses them.
        const void* a = OpIntLeaf(L) ? (const void*)L->intPtr : OpFloatLeaf(L) ? (const void*)L->floatPtr : genFloat(nullptr, L, nullptr);
        const void* c = OpIntLeaf(Rn) ? (const void*)Rn->intPtr : OpFloatLeaf(Rn) ? (const void*)Rn->floatPtr : genFloat(nullptr, Rn, nullptr);
        f->codeFloatCellCount = (int16_t)top;
        bool ai = OpIntLeaf(L), ci = OpIntLeaf(Rn);
        // The opcode letters give the result, then the operands. A computed operand is always a
        // float cell, so an int variable divided by a computed value selects BC_DIV_IIF.
        int op = ai && ci ? BC_DIVF_III : ai ? BC_DIV_IIF : ci ? BC_DIV_IFI : BC_DIV_IFF;
        CodeAddInstruction(op, T, (void*)a, (void*)c);
        if (stored) *stored = true;
        return nullptr;
    }
    if ((k == NODE_ADD || k == NODE_MUL) && target && OpIntLeaf(target) && !OpIntConst(target) && L && Rn) {
        // the int-target shortcut: the result goes straight into the int variable
        int32_t* T = target->intPtr;
        // These offsets rely on the layout of the ADD and MUL opcodes, and so do the +4, +5 and +7
        // used further down. Both operations commute, so an int operand is simply passed first and
        // no separate form for float and int is needed.
        int III = k == NODE_ADD ? BC_ADD_III : BC_MUL_III, IIF = III + 1, IFF = III + 3;
        int top = f->codeFloatCellCount;
        if (OpIntLeaf(L) && OpIntLeaf(Rn)) CodeAddInstruction(III, T, L->intPtr, (void*)Rn->intPtr);
        else if (k == NODE_ADD && !OpIntLeaf(L) && !OpFloatLeaf(L) && (OpIntConst(Rn) || OpFloatConst(Rn))) {
            // a computed value plus a constant
            float* a = genFloat(nullptr, L, nullptr);
            // Lowering the count here drops the operand's cell. The instruction's result is the
            // variable, so nothing stays on the stack.
            f->codeFloatCellCount = (int16_t)top;
            CodeAddInstruction(BC_ADDK_IF, T, a)->imm.f = OpIntConst(Rn) ? (float)*Rn->intPtr : *Rn->floatPtr;
        }
        else if (OpIntLeaf(L) && OpFloatLeaf(Rn)) CodeAddInstruction(IIF, T, L->intPtr, (void*)Rn->floatPtr);
        else if (OpIntLeaf(L)) {
            float* c = genFloat(nullptr, Rn, nullptr);
            f->codeFloatCellCount = (int16_t)top;
            CodeAddInstruction(IIF, T, L->intPtr, (void*)c);
        } else if (OpFloatLeaf(L) && OpIntLeaf(Rn)) CodeAddInstruction(IIF, T, Rn->intPtr, (void*)L->floatPtr);
        else if (OpFloatLeaf(L) && OpFloatLeaf(Rn)) CodeAddInstruction(IFF, T, L->floatPtr, (void*)Rn->floatPtr);
        else if (OpFloatLeaf(L)) {
            float* c = genFloat(nullptr, Rn, nullptr);
            f->codeFloatCellCount = (int16_t)top;
            CodeAddInstruction(IFF, T, L->floatPtr, (void*)c);
        } else {
            // Each operand keeps its own cell until both are computed. Starting from count 0, the
            // left value is in cell 0 and the right one in cell 1, and the count then returns to
            // 0.
            float* a = genFloat(nullptr, L, nullptr);
            float* c = genFloat(nullptr, Rn, nullptr);
            f->codeFloatCellCount = (int16_t)top;
            CodeAddInstruction(IFF, T, a, (void*)c);
        }
        if (stored) *stored = true;
        return nullptr;
    }

    switch (k) {
        case NODE_ADD: case NODE_MUL: {
            if (!L || !Rn) break;
            float* R = dest ? dest : pushFloat();
            // Taken after the result cell was pushed, so release() frees the operands but keeps
            // the result. From count 2 without a target, R is cell 2 and top is 3; the operands
            // use cells from 3 up, and the caller finds the count at 3.
            int top = f->codeFloatCellCount;
            int base = k == NODE_ADD ? BC_ADD_III : BC_MUL_III;
            int FII = base + 4, FIF = base + 5, FFF = base + 7, K = k == NODE_ADD ? BC_ADDK_FF : BC_MULK_FF;
            auto release = [&]() { f->codeFloatCellCount = (int16_t)top; };
            if (OpIntLeaf(L)) {
                if (OpIntLeaf(Rn)) CodeAddInstruction(FII, R, L->intPtr, (void*)Rn->intPtr);
                else if (OpFloatLeaf(Rn)) CodeAddInstruction(FIF, R, L->intPtr, (void*)Rn->floatPtr);
                else {
                    float* c = genFloat(nullptr, Rn, nullptr);
                    release();
                    CodeAddInstruction(FIF, R, L->intPtr, (void*)c);
                }
            } else if (OpFloatLeaf(L) && !OpFloatConst(L)) {
                if (OpIntLeaf(Rn)) CodeAddInstruction(FIF, R, Rn->intPtr, (void*)L->floatPtr);
                else if (OpFloatConst(Rn)) CodeAddInstruction(K, R, L->floatPtr, Rn->fvalue);
                else if (OpFloatLeaf(Rn)) CodeAddInstruction(FFF, R, L->floatPtr, (void*)Rn->floatPtr);
                else {
                    float* c = genFloat(nullptr, Rn, nullptr);
                    release();
                    CodeAddInstruction(FFF, R, L->floatPtr, (void*)c);
                }
            } else if (OpFloatConst(L)) {
                // The constant moves to the immediate whichever side it stood on, which is allowed
                // because both operations commute. Two constants are not folded; the left one is
                // read from its cell.
                if (OpIntLeaf(Rn)) CodeAddInstruction(FIF, R, Rn->intPtr, (void*)L->floatPtr);
                else if (OpFloatConst(Rn)) CodeAddInstruction(K, R, L->floatPtr, Rn->fvalue);
                else if (OpFloatLeaf(Rn)) CodeAddInstruction(K, R, Rn->floatPtr, L->fvalue);
                else {
                    float* c = genFloat(nullptr, Rn, nullptr);
                    release();
                    CodeAddInstruction(K, R, c, L->fvalue);
                }
            } else {
                if (OpFloatConst(Rn)) {
                    float* a = genFloat(nullptr, L, nullptr);
                    release();
                    CodeAddInstruction(K, R, a, Rn->fvalue);
                } else if (OpFloatLeaf(Rn)) {
                    float* a = genFloat(nullptr, L, nullptr);
                    release();
                    CodeAddInstruction(FFF, R, a, (void*)Rn->floatPtr);
                } else {
                    // The right side is either a computed value or an int leaf here. genFloat
                    // converts the int leaf into a cell, which is why the plain float form fits
                    // both.
                    float* a = genFloat(nullptr, L, nullptr);
                    float* c = genFloat(nullptr, Rn, nullptr);
                    release();
                    CodeAddInstruction(FFF, R, a, (void*)c);
                }
            }
            return R;
        }
        // Division does not commute, so the operands keep their order and there is a form for each
        // mix of types. Only a constant on the right has an immediate form, and a constant on the
        // left is read from its cell.
        case NODE_DIV: {
            if (!L || !Rn) break;
            float* R = dest ? dest : pushFloat();
            int top = f->codeFloatCellCount;
            auto release = [&]() { f->codeFloatCellCount = (int16_t)top; };
            if (OpIntLeaf(L)) {
                if (OpIntLeaf(Rn)) CodeAddInstruction(BC_DIV_FII, R, L->intPtr, (void*)Rn->intPtr);
                else if (OpFloatLeaf(Rn)) CodeAddInstruction(BC_DIV_FIF, R, L->intPtr, (void*)Rn->floatPtr);
                else {
                    float* c = genFloat(nullptr, Rn, nullptr);
                    release();
                    CodeAddInstruction(BC_DIV_FIF, R, L->intPtr, (void*)c);
                }
            } else if (OpFloatLeaf(L)) {
                if (OpIntLeaf(Rn)) CodeAddInstruction(BC_DIV_FFI, R, L->floatPtr, (void*)Rn->intPtr);
                else if (OpFloatConst(Rn)) CodeAddInstruction(BC_DIVK_FF, R, L->floatPtr, Rn->fvalue);
                else if (OpFloatLeaf(Rn)) CodeAddInstruction(BC_DIV_FFF, R, L->floatPtr, (void*)Rn->floatPtr);
                else {
                    float* c = genFloat(nullptr, Rn, nullptr);
                    release();
                    CodeAddInstruction(BC_DIV_FFF, R, L->floatPtr, (void*)c);
                }
            } else {
                float* a = genFloat(nullptr, L, nullptr);
                if (OpFloatConst(Rn)) {
                    release();
                    CodeAddInstruction(BC_DIVK_FF, R, a, Rn->fvalue);
                } else if (OpFloatLeaf(Rn)) {
                    release();
                    CodeAddInstruction(BC_DIV_FFF, R, a, (void*)Rn->floatPtr);
                } else {
                    // An int leaf on the right arrives here as well and is converted to float
                    // first. The left value already holds a cell below, so this code cannot
                    // overwrite it.
                    float* c = genFloat(nullptr, Rn, nullptr);
                    release();
                    CodeAddInstruction(BC_DIV_FFF, R, a, (void*)c);
                }
            }
            return R;
        }
        case NODE_SUB: {
            // The chain accumulates in this cell. It is always a fresh one because no statement is
            // passed.
            float* X = genFloat(nullptr, n->left, nullptr);
            // Measured above the accumulator and restored after each computed term, so a long
            // chain needs no more cells than its deepest term.
            int top = f->codeFloatCellCount;
            ByteCodeInstruction* lastTerm = nullptr;
            auto operand = [&](OpNode* o, bool adding) {
                if (!o) {
                    failed = true;
                    return;
                }
                // For y = a - b + 2.0 with float variables, the chain loads a into X, subtracts b
                // from X, then adds 2.0 to X. The last instruction is redirected below to write y
                // while still reading X.
                if (OpFloatConst(o)) lastTerm = CodeAddInstruction(adding ? BC_ADDK_FF : BC_SUBK_FF, X, X, o->fvalue);
                else if (OpFloatLeaf(o)) lastTerm = CodeAddInstruction(adding ? BC_ADD_FFF : BC_SUB_FFF, X, X, (void*)o->floatPtr);
                else if (OpIntLeaf(o)) lastTerm = CodeAddInstruction(adding ? BC_ADD_FFI : BC_SUB_FFI, X, X, (void*)o->intPtr);
                else {
                    float* c = genFloat(nullptr, o, nullptr);
                    f->codeFloatCellCount = (int16_t)top;
                    lastTerm = CodeAddInstruction(adding ? BC_ADD_FFF : BC_SUB_FFF, X, X, (void*)c);
                }
            };
            ForEachChainTerm(n, operand);
            if (!dest) return X;
            // the last term goes straight into the variable: every term was read before it
            if (lastTerm) lastTerm->dst = dest;
            else CodeAddInstruction(BC_MOV_FF, dest, X);
            return dest;
        }
        case NODE_MOD: case NODE_SHL: case NODE_SHR: {
            int b = f->codeIntCellCount;
            // Reserves cell b for the result; i1 and i2 are the two cells above it. Only b stays
            // reserved while the operands are generated, so their code may use the other two. That
            // does no harm, as i1 and i2 are written only after both operands are done.
            pushInt();
            int32_t* i1 = pushInt();
            int32_t* i2 = pushInt();
            f->codeIntCellCount = (int16_t)(b + 1);
            int ftop = f->codeFloatCellCount;
            // When the stack is already full, b can lie past the last cell. The clamp keeps the
            // address inside the array while generation runs on to the failed check.
            int32_t* ib = &f->codeIntCells[b < CODE_CELLS ? b : CODE_CELLS - 1];
            int op = k == NODE_MOD ? BC_MOD_III : k == NODE_SHL ? BC_SHL_III : BC_SHR_III;
            if (L && Rn && (OpIntLeaf(L) || OpFloatLeaf(L)) && (OpIntLeaf(Rn) || OpFloatLeaf(Rn))) {
                // leaves: each operand truncated through a float in one instruction, a constant now
                auto truncated = [&](OpNode* o, int32_t* cell) {
                    // Even an int constant goes through float, so that it matches what a variable
                    // of the same value would give. Above 2^24 this changes numbers: 16777217
                    // becomes 16777216.
                    if (OpIntConst(o)) CodeAddInstruction(BC_SETK_II, cell, nullptr)->imm.i = ScriptTrunc((float)*o->intPtr);
                    else if (OpFloatConst(o)) CodeAddInstruction(BC_SETK_II, cell, nullptr)->imm.i = ScriptTrunc(*o->floatPtr);
                    else if (OpIntLeaf(o)) CodeAddInstruction(BC_ROUND_II, cell, o->intPtr);
                    else CodeAddInstruction(BC_MOV_IF, cell, o->floatPtr);
                };
                truncated(L, i1);
                if (k == NODE_MOD && (OpIntConst(Rn) || OpFloatConst(Rn))) {
                    int32_t d = OpIntConst(Rn) ? ScriptTrunc((float)*Rn->intPtr) : ScriptTrunc(*Rn->floatPtr);
                    CodeAddInstruction(BC_MODK_III, ib, i1)->imm.i = d;
                } else {
                    truncated(Rn, i2);
                    CodeAddInstruction(op, ib, i1, (void*)i2);
                }
            } else {
                float* a = genFloat(nullptr, L, nullptr);
                float* c = genFloat(nullptr, Rn, nullptr);
                CodeAddInstruction(BC_MOV_IF, i1, a);
                CodeAddInstruction(BC_MOV_IF, i2, c);
                CodeAddInstruction(op, ib, i1, (void*)i2);
            }
            f->codeFloatCellCount = (int16_t)ftop;
            // The result cell is given up before it is read. The move added just below is the next
            // instruction to run, so nothing can reuse the cell in between.
            f->codeIntCellCount = (int16_t)b;
            float* R = dest ? dest : pushFloat();
            CodeAddInstruction(BC_MOV_FI, R, ib);
            return R;
        }
        case NODE_CALL: case NODE_RECURSIVE_CALL: {
            float* R = dest ? dest : pushFloat();
            Fonction* callee = CalleeOf(f, n->value);
            // Script functions, the recursive ones included, can be called only from blocks that
            // set scriptCalls. In other blocks they reach the test below and fail the block. The
            // result cell is pushed before the arguments, so their cells lie above it.
            if (callee && callee->builtinKind == 0 && scriptCalls) {
                genScriptCall(n, callee, R, true);
                return R;
            }
            if (!callee || k == NODE_RECURSIVE_CALL || (callee->builtinKind != 1 && callee->builtinKind != 2)) {
                failed = true;
                return R;
            }
            CodeFloatCompileNodeParamsFonctions(R, f, callee, n->sub);
            return R;
        }
        case NODE_FUNCTION: {
            float* R = dest ? dest : pushFloat();
            OpNode* a = n->sub;
            int top = f->codeFloatCellCount;
            float* arg;
            if (OpIntLeaf(a)) {
                arg = pushFloat();  // the cell above, converted without keeping the top
                f->codeFloatCellCount = (int16_t)top;
                CodeAddInstruction(BC_MOV_FI, arg, a->intPtr);
            } else if (OpFloatLeaf(a)) {
                // A float leaf is read where it stands; only int leaves and computed arguments
                // need a cell.
                arg = a->floatPtr;
            } else {
                arg = genFloat(nullptr, a, nullptr);
                f->codeFloatCellCount = (int16_t)top;
            }
            int op = -1;
            // Letter case matters: 'R' and 'r' select different sine instructions. A missing text
            // or a letter not listed leaves op at -1 and fails the block.
            switch (n->text ? n->text[0] : 0) {
                case 'W': op = BC_SINFAST_FF; break;
                case 'Z': op = BC_COSFAST_FF; break;
                case 'R': op = BC_SINQUICK_FF; break;
                case 'Q': op = BC_COSQUICK_FF; break;
                case 'r': op = BC_SIN_FF; break;
                case 'q': op = BC_COS_FF; break;
                case 'S': op = BC_TAN_FF; break;
                case 'Y': op = BC_SQRT_FF; break;
                case 'U': op = BC_ABS_FF; break;
                default: break;
            }
            if (op < 0) failed = true;
            else CodeAddInstruction(op, R, arg);
            return R;
        }
        default: {
            int itop = f->codeIntCellCount;
            int32_t* idx = nullptr;
            // An int variable or constant serves as the index directly; anything else is computed
            // by the int generator. Its cell is released at once, since the load that reads it
            // follows immediately.
            if (n->sub) idx = OpIntLeaf(n->sub) ? n->sub->intPtr : genInt(n->sub);
            f->codeIntCellCount = (int16_t)itop;
            float* R = dest ? dest : pushFloat();
            LoadForm lf;
            // An element load needs an index, while a structure field may go without one and then
            // uses the unindexed form. A node kind that neither function knows ends here as a
            // failure.
            bool ok = loadForm(k, &lf) ? (idx && genElement(this, f, n, R, true, idx)) : genField(this, f, n, R, true, idx);
            if (!ok) failed = true;
            return R;
        }
    }
    // Reached by the cases that break out because an operand is missing. A cell is still returned
    // so that callers can go on building.
    failed = true;
    return pushFloat();
}

// Returns 0 for a missing tree, -1 when the value already went into the statement's int target,
// and 1 when it is in a cell. A node that could not be coded shows only in the failed flag.
int ByteCodeBlock::CodeFloatNodeRecursEvalueSymbolicExpression(OperationScaned* s, OpNode* n) {
    if (!n) {
        AddDebug("missspelling of definitions", "");
        return 0;
    }
    bool stored = false;
    genFloat(s, n, &stored);
    return stored ? -1 : 1;
}

// ---------------------------------------------------------------------------------------------
// Int generator

int32_t* ByteCodeBlock::genInt(OpNode* n) {
    Fonction* f = owner;
    // The result cell is pushed before anything else, so the value always ends up in the cell that
    // was on top at entry. Callers that start with count 0 rely on finding it in int cell 0, and
    // the subtraction case checks it explicitly.
    int32_t* R = pushInt();
    if (!n) {
        AddDebug("missspelling of definitions", "");
        failed = true;
        return R;
    }
    if (OpIntLeaf(n)) {
        CodeAddInstruction(OpIntConst(n) ? BC_SETK_II : BC_MOV_II, R, n->intPtr);
        return R;
    }
    if (OpFloatLeaf(n)) {
        CodeAddInstruction(OpFloatConst(n) ? BC_SETK_IF : BC_MOV_IF, R, n->floatPtr);
        return R;
    }
    int top = f->codeIntCellCount;
    auto release = [&]() { f->codeIntCellCount = (int16_t)top; };
    OpNode *L = n->left, *Rn = n->right;
    switch (n->kind) {
        case NODE_ADD: case NODE_MUL: case NODE_DIV: {
            // int arithmetic on the operands' int values (a float operand truncated first), as
            // the int tree evaluator computes
            if (!L || !Rn) break;
            bool div = n->kind == NODE_DIV;
            int III = div ? BC_DIV_III : n->kind == NODE_ADD ? BC_ADD_III : BC_MUL_III;
            int K = div ? BC_DIVK_II : n->kind == NODE_ADD ? BC_ADDK_II : BC_MULK_II;
            // Nested operations stay in ints at each step, unlike in genFloat. With int operands,
            // 7 / 2 * 2 gives 3 * 2 = 6 here, but 3.5 * 2 = 7 in the float generator, so the two
            // cannot be exchanged.
            int32_t* a = OpIntLeaf(L) ? L->intPtr : genInt(L);
            if (OpIntConst(Rn)) {
                release();
                CodeAddInstruction(K, R, a, Rn->value);
            } else {
                int32_t* c = OpIntLeaf(Rn) ? Rn->intPtr : genInt(Rn);
                release();
                CodeAddInstruction(III, R, a, (void*)c);
            }
            return R;
        }
        case NODE_SUB: {
            int32_t* X = R;
            // an int leaf on the left is read by the first term's instruction itself
            int32_t* from = X;
            if (OpIntLeaf(n->left)) {
                from = n->left->intPtr;
            } else {
                // Gives R back so that the left side is generated into that same cell and becomes
                // the accumulator. A different address means the cells ran out, and the block
                // fails.
                f->codeIntCellCount = (int16_t)(top - 1);
                if (genInt(n->left) != X) failed = true;
            }
            int top2 = f->codeIntCellCount;
            auto operand = [&](OpNode* o, bool adding) {
                if (!o) {
                    failed = true;
                    return;
                }
                // Only a subtracted constant uses the immediate form. An added one is read from
                // its cell like any int leaf. For i - 1 + j the first instruction reads i and
                // writes X, and the second adds j to X.
                if (OpIntConst(o) && !adding) CodeAddInstruction(BC_SUBK_II, X, from, o->value);
                else if (OpIntLeaf(o)) CodeAddInstruction(adding ? BC_ADD_III : BC_SUB_III, X, from, (void*)o->intPtr);
                else {
                    int32_t* c = genInt(o);
                    f->codeIntCellCount = (int16_t)top2;
                    CodeAddInstruction(adding ? BC_ADD_III : BC_SUB_III, X, from, (void*)c);
                }
                from = X;
            };
            ForEachChainTerm(n, operand);
            // Applies when the chain supplied no term at all: the leaf was never read, so it is
            // copied into the result cell now.
            if (from != X) CodeAddInstruction(OpIntConst(n->left) ? BC_SETK_II : BC_MOV_II, X, from);
            return X;
        }
        case NODE_MOD: case NODE_SHL: case NODE_SHR: {
            // Leaves are copied into cells too, so both operands sit just above the result until
            // the instruction reads them.
            int32_t* a = genInt(L);
            int32_t* c = genInt(Rn);
            release();
            int op = n->kind == NODE_MOD ? BC_MOD_III : n->kind == NODE_SHL ? BC_SHL_III : BC_SHR_III;
            CodeAddInstruction(op, R, a, (void*)c);
            return R;
        }
        case NODE_CALL: case NODE_RECURSIVE_CALL: {
            Fonction* callee = CalleeOf(f, n->value);
            if (callee && callee->builtinKind == 0 && scriptCalls) {
                genScriptCall(n, callee, R, false);
                return R;
            }
            // A break from here reaches the common failure at the end. Only built-ins with an int
            // or a float entry can be called directly.
            if (!callee || n->kind == NODE_RECURSIVE_CALL || (callee->builtinKind != 1 && callee->builtinKind != 2)) break;
            CodeIntCompileNodeParamsFonctions(R, f, callee, n->sub);
            return R;
        }
        default: {
            int32_t* idx = nullptr;
            // The index cell lies above R and is released before the load is added, so one result
            // cell remains on the stack.
            if (n->sub) idx = OpIntLeaf(n->sub) ? n->sub->intPtr : genInt(n->sub);
            release();
            LoadForm lf;
            bool ok = loadForm(n->kind, &lf) ? (idx && genElement(this, f, n, R, false, idx)) : genField(this, f, n, R, false, idx);
            if (!ok) break;
            return R;
        }
    }
    failed = true;
    return R;
}

// The value is in the int cell that was on top at entry, cell 0 if the counts were reset. The
// return value says only that there was a tree; whether it could be coded is in the failed flag.
int ByteCodeBlock::CodeIntNodeRecursEvalueSymbolicExpression(OperationScaned*, OpNode* n) {
    if (!n) {
        AddDebug("missspelling of definitions", "");
        return 0;
    }
    genInt(n);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Conditions

int ByteCodeBlock::CodeOpTreeBoolean(OpNode* n) {
    if (!n) {
        AddDebug("missspelling of definitions", "");
        failed = true;
        return 0;
    }
    Fonction* f = owner;
    // Both counts are remembered so that float operands can be dropped after each comparison,
    // while a condition leaves exactly one byte on the byte stack.
    int F = f->codeFloatCellCount;
    int b = f->codeByteCellCount;
    switch (n->kind) {
        case NODE_AND: case NODE_OR: {
            // Both sides are generated in sequence with no jump between them, so the right side is
            // evaluated whatever the left one gives. From count 0 the left result is byte 0 and
            // the right one byte 1; they are combined into byte 0 and the count becomes 1.
            CodeOpTreeBoolean(n->left);
            CodeOpTreeBoolean(n->right);
            uint8_t* bb = &f->codeByteCells[b < CODE_CELLS ? b : CODE_CELLS - 1];
            uint8_t* b1 = &f->codeByteCells[b + 1 < CODE_CELLS ? b + 1 : CODE_CELLS - 1];
            CodeAddInstruction(n->kind == NODE_AND ? BC_AND_B : BC_OR_B, bb, bb, (void*)b1);
            f->codeByteCellCount = (int16_t)(b + 1);
            return 1;
        }
        case NODE_EQ: case NODE_GE: case NODE_LE: case NODE_GT: case NODE_LT: case NODE_NE: {
            uint8_t* R = pushByte();
            // node kinds run EQ GE LE GT LT NE, the compare opcodes EQ NE GE LE GT LT
            static const int OPCODE_ORDER[6] = {0, 2, 3, 4, 5, 1};
            // For example NODE_GT is 3 places after NODE_EQ, and entry 3 of the table is 4, the
            // place of GT among the compare opcodes. The int, float and constant compare groups
            // must all share that order.
            int order = OPCODE_ORDER[n->kind - NODE_EQ];
            OpNode *L = n->left, *Rn = n->right;
            if (!L || !Rn) {
                failed = true;
                return 0;
            }
            // Two int leaves are compared as ints. Other comparisons go through float cells, where
            // large ints can lose their low digits.
            if (OpIntLeaf(L) && OpIntLeaf(Rn)) {
                if (OpIntConst(Rn)) CodeAddInstruction(BC_EQK_II + order, R, L->intPtr, (void*)Rn->intPtr);
                else CodeAddInstruction(BC_EQ_II + order, R, L->intPtr, (void*)Rn->intPtr);
            } else if (OpIntConst(Rn) || OpFloatConst(Rn)) {
                // against a constant: its value in the instruction (== and != take it truncated)
                float* a = genFloat(nullptr, L, nullptr);
                float kf = OpIntConst(Rn) ? (float)*Rn->intPtr : *Rn->floatPtr;
                ByteCodeInstruction* in = CodeAddInstruction(BC_EQK_FF + order, R, a);
                // x == 2.7 is stored as a comparison with the int 2, whereas x > 2.7 keeps 2.7 as
                // a float. The instruction reads imm according to its opcode, so the member
                // written here must match the order.
                if (order <= 1) in->imm.i = ScriptTrunc(kf);
                else in->imm.f = kf;
            } else {
                float* a = genFloat(nullptr, L, nullptr);
                float* c = genFloat(nullptr, Rn, nullptr);
                CodeAddInstruction(BC_EQ_FF + order, R, a, (void*)c);
            }
            f->codeFloatCellCount = (int16_t)F;
            return 1;
        }
        default:
            f->codeFloatCellCount = (int16_t)F;
            failed = true;
            return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Calls of built-ins

void ByteCodeBlock::genArguments(Fonction* callee, OpNode* args) {
    Fonction* f = owner;
    // The argument moves write straight into the records of this call. The call instruction is
    // later given the result of CallRecords for the same args, which has to name the same records.
    Variable* records = callee->CallRecords(args);
    int j = 0;
    // Arguments are chained through sub and each one's expression hangs on right. Arguments past
    // FONCTION_MAX_PARAMS are left out.
    for (OpNode* a = args; a && j < FONCTION_MAX_PARAMS; a = a->sub, j++) {
        Variable& P = records[j];
        int top = f->codeFloatCellCount;
        OpNode* e = a->right;
        if (P.type == VAR_INT) {
            if (!e) continue;
            // An int parameter also receives its computed argument from the float generator,
            // truncated at the end. So 7 / 2 * 2 arrives as 7, not as the 6 that genInt would
            // compute.
            if (OpIntLeaf(e)) CodeAddInstruction(OpIntConst(e) ? BC_SETK_II : BC_MOV_II, &P.intValue, e->intPtr);
            else if (OpFloatLeaf(e)) CodeAddInstruction(OpFloatConst(e) ? BC_SETK_IF : BC_MOV_IF, &P.intValue, e->floatPtr);
            else CodeAddInstruction(BC_MOV_IF, &P.intValue, genFloat(nullptr, e, nullptr));
        } else if (P.type == VAR_FLOAT) {
            if (!e) continue;
            if (OpIntLeaf(e)) CodeAddInstruction(OpIntConst(e) ? BC_SETK_FI : BC_MOV_FI, &P.floatValue, e->intPtr);
            else if (OpFloatLeaf(e)) CodeAddInstruction(OpFloatConst(e) ? BC_SETK_FF : BC_MOV_FF, &P.floatValue, e->floatPtr);
            else CodeAddInstruction(BC_MOV_FF, &P.floatValue, genFloat(nullptr, e, nullptr));
        } else if (P.type == VAR_BLOCK) {
            if (!a->text || strlen(a->text) != 2 || (a->text[0] != 'G' && a->text[0] != 'V')) continue;
            Variable* v = OperandVariable(f, a->text);
            if (!v) continue;
            // The variable's fields are copied each time the call runs, not read at generation, so
            // the callee gets the storage the variable has at that moment.
            CodeAddInstruction(BC_COPYPTR, &P.floatData, &v->floatData);
            CodeAddInstruction(BC_COPYPTR, &P.intData, &v->intData);
            CodeAddInstruction(BC_COPYWORD, &P.type, &v->type);
            CodeAddInstruction(BC_COPYWORD, &P.structIndex, &v->structIndex);
            // the record count and size bound the callee's reads of the records
            CodeAddInstruction(BC_COPYWORD, &P.count, &v->count);
            CodeAddInstruction(BC_COPYWORD, &P.length, &v->length);
        }
        // The value is already in its record, so the next argument can reuse the cells.
        f->codeFloatCellCount = (int16_t)top;
    }
}

// A script function's call (flow code): each argument into a cell of its own as the walk's
// evaluation computes it (a recursive call's int arguments by the int evaluation, others through
// floats), then the call through its site.
void ByteCodeBlock::genScriptCall(OpNode* n, Fonction* callee, void* R, bool asFloat) {
    Fonction* f = owner;
    FlowCallSite* site = FlowNewCallSite(f, n, callee, R, asFloat);
    // Placed before the argument code, so the frame is saved before any call made inside the
    // arguments.
    if (site->framedFirst) CodeAddInstruction(BC_SAVEFRAME, nullptr, site);
    int ftop = f->codeFloatCellCount, itop = f->codeIntCellCount;
    auto truncated = [&](void* v) -> void* {
        int32_t* c = pushInt();
        CodeAddInstruction(BC_MOV_IF, c, v);
        return c;
    };
    // A call of the function itself with no call in its arguments: a variable argument holds its
    // value until the call, which reads it where it stands, unless it is a parameter before this
    // argument's own (written first by the call).
    int arg = 0;
    auto variable = [&](OpNode* t, bool asInt) -> void* {
        // The counter pairs each call of this lambda with a parameter position. It has to be
        // called exactly once per argument, in order, or the check below would look at the wrong
        // parameters.
        int j = arg++;
        if (!site->recursive || site->framedFirst) return nullptr;
        void* v = nullptr;
        if (asInt && OpIntLeaf(t) && !OpIntConst(t)) v = t->intPtr;
        else if (!asInt && OpFloatLeaf(t) && !OpFloatConst(t)) v = t->floatPtr;
        // Take parameters a and b and the recursive call f(b, a). Argument 0 is b, which no
        // earlier parameter overwrites, so it is read in place. Argument 1 is a, already written
        // as parameter 0 by then, so its value is copied to a cell beforehand.
        for (int p = 0; v && p < j; p++)
            if (v == &f->params[p].intValue || v == &f->params[p].floatValue) v = nullptr;
        return v;
    };
    auto intValue = [&](OpNode* t) -> void* {
        void* v = variable(t, true);
        return v ? v : genInt(t);
    };
    auto floatValue = [&](OpNode* t) -> void* {
        void* v = variable(t, false);
        return v ? v : genFloat(nullptr, t, nullptr);
    };
    if (!FlowSiteArguments(site, n, intValue, floatValue, truncated)) failed = true;
    CodeAddInstruction(BC_CALLSCRIPT, nullptr, site);
    // The argument cells stay reserved until the call instruction has been added, so no two
    // arguments share one. The result is not lost, because the caller reserved its place before
    // the counts were taken.
    f->codeFloatCellCount = (int16_t)ftop;
    f->codeIntCellCount = (int16_t)itop;
}

int ByteCodeBlock::BasicFloatCompileNodeParamsFonctions(Fonction*, Fonction* callee, OpNode* args) {
    genArguments(callee, args);
    return 0;
}

// The argument code must come before the call instruction that reads the records. In the opcode
// names the first letter is the wanted result and the second the entry's own type, so BC_CALL_FI
// calls an int entry and gives a float.
int ByteCodeBlock::CodeFloatCompileNodeParamsFonctions(float* r, Fonction*, Fonction* callee, OpNode* args) {
    genArguments(callee, args);
    if (callee->builtinKind == 1) CodeAddInstructionFunction(BC_CALL_FI, r, (void*)callee->intEntry, callee->CallRecords(args));
    else if (callee->builtinKind == 2) CodeAddInstructionFunction(BC_CALL_FF, r, (void*)callee->floatEntry, callee->CallRecords(args));
    return 0;
}

// Same order as the float version, with an int result. Callers have already ruled out callees that
// have neither an int nor a float entry.
int ByteCodeBlock::CodeIntCompileNodeParamsFonctions(int* r, Fonction*, Fonction* callee, OpNode* args) {
    genArguments(callee, args);
    if (callee->builtinKind == 1) CodeAddInstructionFunction(BC_CALL_II, r, (void*)callee->intEntry, callee->CallRecords(args));
    else if (callee->builtinKind == 2) CodeAddInstructionFunction(BC_CALL_IF, r, (void*)callee->floatEntry, callee->CallRecords(args));
    return 0;
}

// For calls whose value is not used: the arguments are still evaluated, and the null destination
// says there is nowhere to put the result.
int ByteCodeBlock::CodeVoidCompileNodeParamsFonctions(Fonction*, Fonction* callee, OpNode* args) {
    genArguments(callee, args);
    if (callee->builtinKind == 1) CodeAddInstructionFunction(BC_CALL_VI, nullptr, (void*)callee->intEntry, callee->CallRecords(args));
    else if (callee->builtinKind == 2) CodeAddInstructionFunction(BC_CALL_VF, nullptr, (void*)callee->floatEntry, callee->CallRecords(args));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Statements

int ByteCodeBlock::CodeOpGenFloatNodeRecursEvalueSymbolicExpression(OperationScaned* s, OpNode* value) {
    if (!value) {
        AddDebug("missspelling of definitions", "");
        failed = true;
        return 0;
    }
    OpNode* t = s ? s->tree3 : nullptr;
    // Without a target the value is only computed, and stays in the float cell that was on top.
    if (!t) return CodeFloatNodeRecursEvalueSymbolicExpression(nullptr, value);
    if (OpIntLeaf(t)) {
        int32_t* T = t->intPtr;
        // A leaf value is moved directly into the variable and needs no stack cell. An int copied
        // to an int does not pass through a float, so large values stay exact.
        if (OpIntLeaf(value)) CodeAddInstruction(OpIntConst(value) ? BC_SETK_II : BC_MOV_II, T, value->intPtr);
        else if (OpFloatLeaf(value)) CodeAddInstruction(OpFloatConst(value) ? BC_SETK_IF : BC_MOV_IF, T, value->floatPtr);
        else {
            bool stored = false;
            float* c = genFloat(s, value, &stored);
            // With int variables, i = a + b is stored by the shortcut in genFloat and needs
            // nothing more. i = a - b has no such shortcut: it is computed in a float cell and
            // truncated into i by this move.
            if (!stored) CodeAddInstruction(BC_MOV_IF, T, c);
        }
        return 1;
    }
    float* T = t->floatPtr;
    if (OpIntLeaf(value)) CodeAddInstruction(OpIntConst(value) ? BC_SETK_FI : BC_MOV_FI, T, value->intPtr);
    else if (OpFloatLeaf(value)) CodeAddInstruction(OpFloatConst(value) ? BC_SETK_FF : BC_MOV_FF, T, value->floatPtr);
    else {
        float* c = genFloat(s, value, nullptr);
        // The move is needed only if the generator did not already write the variable itself.
        if (c != T) CodeAddInstruction(BC_MOV_FF, T, c);
    }
    return 1;
}

// Adds the store into an array or text element; op is 0, 1 or 2 for "=", "+=" and "-=". A value
// that is not a leaf must already be in float cell 0, where FGenCode's preceding code leaves it.
// The return value is 1 even when the store cannot be coded, so only failed tells.
int ByteCodeBlock::AccessStore(Fonction* f, OperationScaned* s, int op, Variable* var) {
    OpNode* t = s->tree3;
    OpNode* idx = t->sub;
    void* indexCell;
    if (OpIntLeaf(idx)) indexCell = idx->intPtr;
    else if (OpFloatLeaf(idx)) {
        CodeAddInstruction(BC_MOV_IF, &f->codeIntCells[0], idx->floatPtr);
        indexCell = &f->codeIntCells[0];
    } else {
        // The index was generated beforehand into the statement's scratch block with the int count
        // at 0, which is why its result is in int cell 0. It is appended after the value's code,
        // so the value's use of int cells cannot disturb the index.
        if (s->conditionCode) Add(s->conditionCode);
        indexCell = &f->codeIntCells[0];
    }
    OpNode* v = s->tree1;
    bool intValue;
    void* valueCell;
    // A leaf is stored from its own cell, so an int goes into an int element without a detour
    // through float.
    if (OpIntLeaf(v)) intValue = true, valueCell = v->intPtr;
    else if (OpFloatLeaf(v)) intValue = false, valueCell = v->floatPtr;
    else intValue = false, valueCell = &f->codeFloatCells[0];
    int k = t->kind, opcode;
    int group = op;  // 0 "=", 1 "+=", 2 "-="
    if (group != 0 && intValue) {
        // a compound store adds the value as a float, as the trees do
        CodeAddInstruction(BC_MOV_FI, &f->codeFloatCells[0], valueCell);
        intValue = false;
        valueCell = &f->codeFloatCells[0];
    }
    switch (k) {
        case NODE_LOCAL_INT_ELEM: case NODE_GLOBAL_INT_ELEM:
            // Each group has four opcodes: int element from int, int element from float, then the
            // same two for float elements. "+=" of a float value into an int element is 1 * 4 + 1,
            // so BC_STELEM_II + 5.
            opcode = BC_STELEM_II + group * 4 + (intValue ? 0 : 1);
            break;
        case NODE_LOCAL_FLOAT_ELEM: case NODE_GLOBAL_FLOAT_ELEM:
            opcode = BC_STELEM_II + group * 4 + (intValue ? 2 : 3);
            break;
        case NODE_PARAM_INT_ELEM:
            opcode = (group == 0 ? BC_STELEMP_II : group == 1 ? BC_ADDELEMP_II : BC_SUBELEMP_II) + (intValue ? 0 : 1);
            break;
        case NODE_PARAM_FLOAT_ELEM:
            opcode = (group == 0 ? BC_STELEMP_II : group == 1 ? BC_ADDELEMP_II : BC_SUBELEMP_II) + (intValue ? 2 : 3);
            break;
        case NODE_LOCAL_CHAR: case NODE_GLOBAL_CHAR: case NODE_PARAM_CHAR:
            // Text elements have only two forms per operation, chosen by the type of the value.
            opcode = (group == 0 ? BC_STBYTEP_I : group == 1 ? BC_ADDBYTEP_I : BC_SUBBYTEP_I) + (intValue ? 0 : 1);
            break;
        default:
            failed = true;
            return 1;
    }
    // Without the address of the element storage there is nothing to store through, so the
    // statement stays on its trees.
    if (!s->elementBase) {
        failed = true;
        return 1;
    }
    ByteCodeInstruction* in = CodeAddInstruction2(opcode, s->elementBase, indexCell, valueCell, var);
    // Depends on the direct store opcodes forming one unbroken range; an opcode moved in or out of
    // it would change which instructions carry the variable in their entry.
    bool direct = opcode >= BC_STELEM_II && opcode <= BC_SUBELEM_FF;
    if (!direct && var) in->entry.var = var;  // texts and parameters: bounded by their current storage
    if (k == NODE_PARAM_INT_ELEM || k == NODE_PARAM_FLOAT_ELEM || k == NODE_PARAM_CHAR) in->entry.var = NodeVariable(f, t);
    return 1;
}

// Codes one statement according to its operator and destination. Classes from 2 up are element and
// record stores, coded completely; a plain "=" to a variable is coded completely as well. A
// compound store to a variable gets only its value computed. Complete statements can join a run,
// while the others end it. Any other operator returns at once with nothing generated.
void ByteCodeBlock::FGenCode(int index, OperationScaned* s, int destinationClass, bool) {
    Fonction* f = owner;
    // Starting at zero puts the value in float cell 0, where the store code expects it.
    f->codeFloatCellCount = 0;
    f->codeIntCellCount = 0;
    char op = s->textB ? s->textB[0] : 0;
    bool compilable = f->compileClass >= 1;
    bool merge = false;
    if ((op == '=' || op == '+' || op == '-') && compilable && destinationClass >= 2) {
        VarOperationsPtr(f, index, destinationClass);
        genFloat(nullptr, s->tree1, nullptr);
        s->jumpIndex = index + 1;
        // the index code goes into the scratch block; it is copied in only when needed
        OpNode* idx = s->tree3 ? s->tree3->sub : nullptr;
        if (idx && !OpIntLeaf(idx) && !OpFloatLeaf(idx) && s->conditionCode) {
            s->conditionCode->owner = f;
            int ftop = f->codeIntCellCount;
            // Only the int count restarts at 0. The float count still covers cell 0, so float work
            // inside the index, such as a call's arguments, cannot overwrite the value waiting
            // there.
            f->codeIntCellCount = 0;
            s->conditionCode->genInt(idx);
            // The scratch block has its own flag, which is passed on here so that a bad index
            // rejects the whole statement.
            if (s->conditionCode->failed) failed = true;
            f->codeIntCellCount = (int16_t)(ftop > f->codeIntCellCount ? ftop : f->codeIntCellCount);
        }
        int group = op == '=' ? 0 : op == '+' ? 1 : 2;
        if (destinationClass == 66) {
            OpNode* t = s->tree3;
            void* indexCell;
            if (OpIntLeaf(idx)) indexCell = idx->intPtr;
            else if (OpFloatLeaf(idx)) {
                // a float variable as the record index: truncated, as the trees do
                CodeAddInstruction(BC_MOV_IF, &f->codeIntCells[0], idx->floatPtr);
                indexCell = &f->codeIntCells[0];
            } else {
                if (s->conditionCode) Add(s->conditionCode);
                indexCell = &f->codeIntCells[0];
            }
            bool isInt = t->kind == NODE_GLOBAL_FIELD_INT || t->kind == NODE_LOCAL_FIELD_INT;
            // Each operation has an int-field opcode followed directly by its float-field one.
            // Both take the value as a float from cell 0.
            int opcode = (group == 0 ? BC_STREC_IF : group == 1 ? BC_ADDREC_IF : BC_SUBREC_IF) + (isInt ? 0 : 1);
            Variable* var = VariableVarOperationsPtr(f, index, 0);
            if (!s->elementBase || !var) failed = true;
            else CodeAddInstructionStruct(opcode, s->elementBase, &f->codeFloatCells[0], (int*)indexCell, s->stride, var);
        } else {
            AccessStore(f, s, group, VariableVarOperationsPtr(f, index, 0));
        }
        merge = true;
    } else if (op == '=' && compilable && destinationClass < 2) {
        OpNode* t = s->tree3;
        if (!t || !(OpIntLeaf(t) || OpFloatLeaf(t))) {
            genFloat(nullptr, s->tree1, nullptr);
            s->jumpIndex = index + 1;
            // The target is neither an int nor a float leaf, so the block holds the value alone.
            // Ending the run keeps later statements from being moved ahead of this store.
            f->mergeLast = f->mergeHead = -1;
        } else {
            CodeOpGenFloatNodeRecursEvalueSymbolicExpression(s, s->tree1);
            merge = true;
        }
    } else if ((op == '+' || op == '-') && compilable && destinationClass < 2) {
        // The addition or subtraction itself is left to whoever runs the statement; in flow code
        // that is ByteCodeFlowWriter::store. A constant value yields a single load into float cell
        // 0, the very pattern ownCode looks for.
        genFloat(nullptr, s->tree1, nullptr);
        f->mergeLast = f->mergeHead = -1;
    } else {
        return;
    }
    if (failed) {
        // A half-built block must not be run. Resetting the run as well stops the next statement
        // from joining a head across this one, which would change the order of execution.
        Clear();
        f->mergeLast = f->mergeHead = -1;
        return;
    }
    if (!merge) return;
    // Joins only the statement directly after the last merged one, and only if the head still has
    // its block.
    if (index == f->mergeLast + 1 && f->mergeHead >= 0 && f->statements[f->mergeHead].actionCode) {
        s->statementKind = TYPE_MERGED;
        OperationScaned& head = f->statements[f->mergeHead];
        head.actionCode->Add(this);
        // With statements 4, 5 and 6 merged, 4 holds all the code and its jumpIndex moves from 5
        // to 6 and then to 7, so running 4 continues behind the whole run. The blocks of 5 and 6
        // are emptied once their code has been added to the head.
        head.jumpIndex = index + 1;
        Clear();
        f->mergeLast = (int16_t)index;
    } else {
        // No run to join, so this statement becomes the head of a new one; the next statement can
        // be added to it if it follows directly.
        s->statementKind = TYPE_OPGENERATED;
        s->jumpIndex = index + 1;
        f->mergeLast = f->mergeHead = (int16_t)index;
    }
}
