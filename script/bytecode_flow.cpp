// Bytecode flow code (flow.h): one instruction sequence per function, the statements' blocks
// copied in and joined by the flow instructions; ByteCodeRunFlow runs it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "script/bytecode.h"
#include "script/flow.h"
#include "script/fonction.h"
#include "script/opnode.h"
#include "script/operationscaned.h"

namespace {

// Turns a function's statements into one flat instruction array. ByteCodeFlow builds the flow
// shape, lets the base writer drive ByteCodeFlowWriter's overrides, and copies the resulting
// vector into flowProgram. Jumps are recorded as fixups against labels while code grows, become
// relative offsets in finish(), and become pointers only once the final array exists. Cell 0 of
// each kind in the function is the meeting point between a copied block and the flow instruction
// that consumes its result. FlowRelease frees all that the flow program holds.
constexpr int FLOW_MAX_INSTRUCTIONS = 1 << 20;  // a function's sequence; more and it has none

class ByteCodeFlowWriter : public FlowWriter {
public:
    std::vector<ByteCodeInstruction> code;
    struct Fixup {
        int at, label;
    };
    std::vector<Fixup> fixups;  // the jumps

    // The first nbStatements + 1 labels are the statements' own, so a statement index serves
    // directly as a jump label. With 3 statements these are labels 0 to 3, and the first
    // newLabel() returns 4.
    ByteCodeFlowWriter(Fonction* owner, const FlowShape& shape) : FlowWriter(owner, shape, false) {
        labels.assign((size_t)f->nbStatements + 1, -1);
    }

protected:
    std::vector<int> labels;  // instruction of each label, -1 until placed
    bool constantStore = false;  // the statement being written stores this constant
    float constant = 0;

    // At the limit the vector is emptied and failed is set, but an instruction is still appended,
    // so the returned reference is valid for callers that go on to fill in fields. The reference
    // lasts only until the next append.
    ByteCodeInstruction& add(int op, void* a = nullptr, void* b = nullptr, void* c = nullptr) {
        if ((int)code.size() >= FLOW_MAX_INSTRUCTIONS) {
            failed = true;
            code.clear();
        }
        ByteCodeInstruction in;
        in.opcode = (uint32_t)op;
        in.dst = a;
        in.src1 = b;
        in.src2 = c;
        code.push_back(in);
        return code.back();
    }
    ByteCodeInstruction& addK(int op, int32_t k) {
        ByteCodeInstruction& in = add(op);
        in.imm.i = k;
        return in;
    }
    // A jump instruction to `label`.
    ByteCodeInstruction& addJump(int op, int label, void* a = nullptr, void* b = nullptr, void* c = nullptr) {
        ByteCodeInstruction& in = add(op, a, b, c);
        fixups.push_back({(int)code.size() - 1, label});
        return in;
    }
    void copy(const ByteCodeBlock* b) {
        for (int k = 0; k < b->codeCount; k++) code.push_back(b->code[k]);
    }

    int newLabel() override {
        labels.push_back(-1);
        return (int)labels.size() - 1;
    }
    void place(int label) override { labels[(size_t)label] = (int)code.size(); }
    void begin() override {}
    // Offsets are relative to the jump itself: a jump at 5 to a label placed at 9 gets bound 4.
    // They survive the copy into flowProgram, where absolute pointers are made. A label that was
    // used but not placed fails the whole sequence.
    void finish() override {
        for (const Fixup& x : fixups) {
            int target = labels[(size_t)x.label];
            if (target < 0) {
                failed = true;
                return;
            }
            code[(size_t)x.at].bound = target - x.at;
        }
    }
    void jump(int label) override { addJump(BC_JUMP, label); }
    void exitTo(int w) override { addK(BC_EXIT, w); }
    // A raising edge that has to jump becomes BC_BACK and carries the statement number besides its
    // target. One that falls through to pendingNext becomes BC_ERROREXIT. A plain edge costs a
    // jump only when the target is not the next code written.
    void edge(int to, bool raises, bool fallThrough) override {
        if (progress) addK(BC_PROGRESS, to);
        bool jumps = !(fallThrough && to == pendingNext);
        if (raises && jumps) addJump(BC_BACK, to).imm.i = to;
        else if (raises) addK(BC_ERROREXIT, to);
        else if (jumps) jump(to);
    }
    void mark(int at) override { addK(BC_MARK, at); }
    // Must run before store() for the same statement, as it decides where store() finds its value.
    // The flag is recomputed on each call, so it does not carry over. For a block holding just the
    // load of int constant 3 into float cell 0, nothing is copied and constant becomes 3.0.
    void ownCode(const OperationScaned& s) override {
        // a compound store of a constant: the store takes the constant itself
        const ByteCodeBlock* b = s.actionCode;
        constantStore = s.statementKind == TYPE_OPERATION && b->codeCount == 1 &&
                        (b->code[0].opcode == BC_SETK_FI || b->code[0].opcode == BC_SETK_FF) &&
                        b->code[0].dst == &f->codeFloatCells[0];
        if (constantStore) constant = b->code[0].opcode == BC_SETK_FI ? (float)b->code[0].imm.i : b->code[0].imm.f;
        else copy(b);
    }
    void unlessOwnCondition(int no) override { addJump(BC_JUMPFALSE, no, &f->codeByteCells[0]); }
    void store(const OperationScaned& s) override {
        // the handlers' stores of the value in float cell 0
        OpNode* t = s.tree3;
        float* v = &f->codeFloatCells[0];
        if (constantStore) {
            static const int OPS[4] = {BC_INCK_I, BC_INCK_F, BC_DECK_I, BC_DECK_F};
            int k = s.codeIndex == 20 ? 0 : s.codeIndex == 21 ? 1 : s.codeIndex == 23 ? 2 : 3;
            // Odd k means a float target and even k an int one: codeIndex 23 gives k = 2, hence
            // BC_DECK_I on intPtr.
            add(OPS[k], k % 2 ? (void*)t->floatPtr : (void*)t->intPtr, nullptr, v).imm.f = constant;
            return;
        }
        switch (s.codeIndex) {
            case 20: add(BC_ADD_IIF, t->intPtr, t->intPtr, v); break;
            case 23: add(BC_SUB_IIF, t->intPtr, t->intPtr, v); break;
            case 21: add(BC_ADD_FFF, t->floatPtr, t->floatPtr, v); break;
            default: add(BC_SUB_FFF, t->floatPtr, t->floatPtr, v); break;
        }
    }
    // Emits no jump when either side lacks an int cell, so control falls into the true path. The
    // BC_UNLESS opcodes have to follow the order of the node kinds, since the kind's distance from
    // NODE_EQ is added directly.
    void unlessQuickInt(OpNode* t, int no) override {
        if (!t || !t->left || !t->right || !t->left->intPtr || !t->right->intPtr) return;  // true
        int c = t->kind - NODE_EQ;
        if (c < 0 || c > 5) return;
        addJump(BC_UNLESS_EQ + c, no, nullptr, t->left->intPtr, t->right->intPtr);
    }
    void unlessQuickFloat(OpNode* t, bool whileForm, int no) override {
        addJump(BC_UNLESSQUICKFLOAT, no, nullptr, t).imm.i = whileForm ? 1 : 0;
    }
    void unlessTruth(OpNode* t, int no) override { addJump(BC_UNLESSTRUTH, no, nullptr, t); }
    Checkpoint checkpoint() const override { return {code.size(), fixups.size(), labels.size()}; }
    // Fixups are cut back together with the code, or finish() would patch instructions that belong
    // to something else. Only the lengths are restored: a label that existed at the checkpoint
    // keeps whatever position it has now.
    void rewind(const Checkpoint& c) override {
        code.resize(c.code);
        fixups.resize(c.fixups);
        labels.resize(c.labels);
    }
    void statementHelper(int i) override { addK(BC_STATEMENT, i); }
    bool comparisonJump(OpNode* n, int label, bool whenTrue) override {
        // the comparison's block into byte cell 0, then the jump
        ByteCodeBlock b(f);
        // The counts start at zero so that the condition's result lands in byte cell 0, the cell
        // tested by the jump below. On failure nothing has been copied yet, and the sequence is as
        // it was.
        f->codeByteCellCount = f->codeIntCellCount = f->codeFloatCellCount = 0;
        b.CodeOpTreeBoolean(n);
        if (b.failed) return false;
        b.Set();
        copy(&b);
        addJump(whenTrue ? BC_JUMPTRUE : BC_JUMPFALSE, label, &f->codeByteCells[0]);
        return true;
    }
    int position(int label) const override { return labels[(size_t)label]; }
    void forStartInto(const OperationScaned& s) {
        int32_t* v = s.tree1->intPtr;
        OpNode* st = s.tree2;
        // Constants are tested first because they count as int leaves too. A start value that is
        // no leaf is not coded here: the instruction receives the statement itself.
        if (OpIntConst(st)) add(BC_SETK_II, v).imm.i = *st->intPtr;
        else if (OpIntLeaf(st)) add(BC_MOV_II, v, st->intPtr);
        else if (OpFloatLeaf(st)) add(BC_MOV_IF, v, st->floatPtr);
        else add(BC_INTVALUE, v, (void*)&s);
    }
    void forFastHead(const OperationScaned& s, int slot, int no) override {
        int32_t* v = s.tree1->intPtr;
        int32_t* bound = s.tree3->right->intPtr;
        // The loop variable is assigned before the bound is read, so a bound that is the loop
        // variable's own cell is seen with its new value. With a slot, the bound is read once here
        // and the test uses the slot.
        forStartInto(s);
        if (slot >= 0) {
            add(BC_SETSLOT, nullptr, bound).fieldOffset = (int16_t)slot;
            addJump(BC_UNLESS_LTSLOT, no, nullptr, v).fieldOffset = (int16_t)slot;
        } else {
            addJump(BC_UNLESS_LT, no, nullptr, v, bound);
        }
    }
    void forStart(const OperationScaned& s) override { forStartInto(s); }
    // Jumps to the loop's end label, while forFastTurn jumps to the body. Both carry the step in
    // imm, and either name the bound's cell or, with a slot, leave it null and use fieldOffset.
    void forFastNext(const OperationScaned& hs, int slot, int done) override {
        ByteCodeInstruction& in = addJump(slot >= 0 ? BC_NEXTSLOT : BC_NEXTFAST, done, hs.tree1->intPtr,
                                          slot >= 0 ? nullptr : hs.tree3->right->intPtr);
        in.imm.i = hs.step;
        in.fieldOffset = (int16_t)(slot >= 0 ? slot : 0);
    }
    void forFastTurn(const OperationScaned& hs, int slot, int body) override {
        ByteCodeInstruction& in = addJump(slot >= 0 ? BC_TURNSLOT : BC_TURNFAST, body, hs.tree1->intPtr,
                                          slot >= 0 ? nullptr : hs.tree3->right->intPtr);
        in.imm.i = hs.step;
        in.fieldOffset = (int16_t)(slot >= 0 ? slot : 0);
        in.recordSize = (int16_t)body;
    }
    // Follows the same rule as unlessQuickInt: without two int cells and a comparison kind the
    // condition counts as true, so the edge back to the body is unconditional.
    void whileTurn(OpNode* t, int body) override {
        int c = t && t->left && t->right && t->left->intPtr && t->right->intPtr ? t->kind - NODE_EQ : -1;
        if (c < 0 || c > 5) {
            // no quick comparison: the condition holds
            edge(body, true, false);
            return;
        }
        addJump(BC_WHILE_EQ + c, body, nullptr, t->left->intPtr, t->right->intPtr).imm.i = body;
    }
    void addStep(const OperationScaned& hs) override {
        add(BC_ADDK_II, hs.tree1->intPtr, hs.tree1->intPtr).imm.i = hs.step;
    }
    void jumpIntMode(int label) override { addJump(BC_JUMPINTMODE, label); }

private:
    bool value(OpNode* t, bool asFloat) override {
        ByteCodeBlock b(f);
        // Without this flag the generators mark the block failed at a call of a script function.
        b.scriptCalls = true;
        f->codeByteCellCount = f->codeIntCellCount = f->codeFloatCellCount = 0;
        // In this case the value passes through an int cell even when a float is returned: 2.75
        // becomes 2 and then 2.0.
        if (FlowReturnCut(f, asFloat, t)) {
            float* R = b.FloatValue(t);
            b.CodeAddInstruction(BC_MOV_IF, &f->codeIntCells[0], R);
            if (asFloat) b.CodeAddInstruction(BC_MOV_FI, &f->codeFloatCells[0], &f->codeIntCells[0]);
        } else if (asFloat) {
            float* R = b.FloatValue(t);
            if (R != &f->codeFloatCells[0]) b.CodeAddInstruction(BC_MOV_FF, &f->codeFloatCells[0], R);
        } else {
            int32_t* R = b.IntValue(t);
            if (R != &f->codeIntCells[0]) b.CodeAddInstruction(BC_MOV_II, &f->codeIntCells[0], R);
        }
        // Checked before the copy, so a value that cannot be coded leaves no partial instructions
        // in the sequence.
        if (b.failed) return false;
        b.Set();
        copy(&b);
        exitTo(FLOW_RETURN);
        return true;
    }
};

}  // namespace

void Fonction::ByteCodeFlow() {
    if (nbStatements <= 0 || !codeByteCells) return;
    FlowShape sh(this, false);
    if (!sh.ok) return;
    ByteCodeFlowWriter w(this, sh);
    if (!w.build() || !w.keepEntries()) return;
    // The extra element holds BC_END. A label placed after the last instruction resolves to it, so
    // such a jump still lands inside the array. flowProgramCount leaves it out.
    flowProgram = new ByteCodeInstruction[w.code.size() + 1];
    std::copy(w.code.begin(), w.code.end(), flowProgram);
    flowProgram[w.code.size()].opcode = BC_END;
    flowProgramCount = (int32_t)w.code.size();
    // each jump holds its target, so the interpreter goes there with one load
    for (const ByteCodeFlowWriter::Fixup& x : w.fixups) {
        ByteCodeInstruction& in = flowProgram[x.at];
        // The pointers refer to this very array, so it must not be moved or reallocated
        // afterwards. The jump at 5 with bound 4 gets flowProgram + 9.
        in.entry.to = flowProgram + x.at + in.bound;
    }
    ByteCodeMarkSelfCalls(this);
    // a move followed by an exit (a return's value into its cell) made one instruction, the exit
    // kept for the jumps to it (after the self calls' marking, which reads the pair)
    for (int k = 0; k + 1 < flowProgramCount; k++) {
        ByteCodeInstruction& in = flowProgram[k];
        if ((in.opcode != BC_MOV_II && in.opcode != BC_MOV_FF) || flowProgram[k + 1].opcode != BC_EXIT) continue;
        // Only the first of the pair changes, so no index shifts and the jump targets stay right.
        // A BC_MOV_II at 7 followed by an exit at 8 becomes BC_MOVEXIT_II with the exit's code,
        // and 8 remains for jumps that land on it.
        in.opcode = in.opcode == BC_MOV_II ? BC_MOVEXIT_II : BC_MOVEXIT_FF;
        in.imm = flowProgram[k + 1].imm;
    }
    ByteCodeMarkKernels(this);
}

void Fonction::FlowRelease() {
    // flowEntry goes back through free(), while the call sites and the program use delete, so each
    // has to be allocated the matching way. The script call instructions hold plain pointers to
    // their sites, so sites and program must go together.
    free(flowEntry);
    flowEntry = nullptr;
    ByteCodeFreeKernels(flowKernels);
    flowKernels = nullptr;
    while (FlowCallSite* s = flowCallSites) {
        flowCallSites = s->next;
        delete s;
    }
    delete[] flowProgram;
    flowProgram = nullptr;
    flowProgramCount = 0;
}
