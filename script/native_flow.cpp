// Native flow code (flow.h): one routine per function, its stub first. The stub saves rbx, points
// it at a frame of its own (the statement marked for a fault at [rbx], the bounds of fixed loops
// after it) and calls the statement code where the walk enters; a fault in a template returns
// 255 to the stub, which answers the marked statement. The statements' own routines are copied
// in without their final ret.
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "script/flow.h"
#include "script/fonction.h"
#include "script/native.h"
#include "script/native_generator.h"
#include "script/opnode.h"
#include "script/operationscaned.h"
#include "script/runtime_error.h"

using native_detail::NativeGenerator;

namespace {

constexpr int FLOW_MAX_BYTES = 1 << 24;  // a function's flow code; more and it has none
constexpr int EXIT_BIAS = 256;           // the code returns 256 plus the next statement

class NativeFlowWriter : public FlowWriter {
public:
    std::vector<unsigned char> code;

    NativeFlowWriter(Fonction* owner, const FlowShape& shape) : FlowWriter(owner, shape, true) {
        labels.assign((size_t)f->nbStatements + 1, -1);
    }

protected:
    std::vector<int> labels;  // position of each label, -1 until placed
    struct Fixup {
        int at, label;
    };
    std::vector<Fixup> fixups;
    struct Hook {
        int label, to;
        bool raises;
    };
    std::vector<Hook> hooks;   // the progress hook's calls, out of line
    struct Look {
        int label, back;
    };
    std::vector<Look> looks;   // the host's looks at loop turns, out of line
    std::map<int, int> exits;  // statement -> label of the code returning it

    void append(const unsigned char* b, int n) {
        if ((int64_t)code.size() + n > FLOW_MAX_BYTES) {
            failed = true;
            return;
        }
        code.insert(code.end(), b, b + n);
    }
    // Loops that keep their variables in registers while they run: an innermost fast for loop
    // without the progress hook, whose body is runs of assignments to int and float variables
    // (other than its own variable and bound) of arithmetic on variables and constants, which
    // neither calls nor faults. The kept variables (xmm9 to xmm15), and the code of each run of
    // the body by its first statement.
    static constexpr int KEPT_FIRST = 9, KEPT_MAX = 7;
    int keptHead = -1;
    std::vector<NativeGenerator::Kept> keptCells;
    std::map<int, std::vector<unsigned char>> keptCode;

    static bool pureTree(const OpNode* n) {
        if (!n) return false;
        if (OpIntLeaf(n) || OpFloatLeaf(n)) return true;
        switch (n->kind) {
            case NODE_ADD: case NODE_MUL: case NODE_DIV: case NODE_MOD: return pureTree(n->left) && pureTree(n->right);
            case NODE_SUB: {
                bool pure = pureTree(n->left);
                ForEachChainTerm(n, [&](const OpNode* o, bool) { pure = pure && pureTree(o); });
                return pure;
            }
            default: return false;
        }
    }
    // The variable that statement s of a loop's body assigns and keeps (its cell), null when the
    // statement does not allow the loop to keep its values.
    static const void* keptTarget(const OperationScaned& s) {
        OpNode *t = s.tree3, *v = s.tree1;
        if (!s.textB || s.textB[0] != '=' || !v || OpIntLeaf(v) || OpFloatLeaf(v) || !pureTree(v) ||
            native_detail::registersNeeded(v) > NATIVE_REGISTERS)
            return nullptr;
        if (OpIntLeaf(t)) {
            // an int sum or product of int leaves is int arithmetic, coded apart
            bool ints = (v->kind == NODE_ADD || v->kind == NODE_MUL) && OpIntLeaf(v->left) && OpIntLeaf(v->right);
            return OpIntConst(t) || ints ? nullptr : t->intPtr;
        }
        return OpFloatLeaf(t) && !OpFloatConst(t) ? t->floatPtr : nullptr;
    }
    // True, with the kept variables and the body's code made, when loop h (its head hs) keeps
    // its values.
    bool keepValues(const OperationScaned& hs, int h) {
        int e = sh.end[(size_t)h];
        if (progress || e <= h + 1) return false;
        const void* counter = hs.tree1->intPtr;
        const void* bound = hs.tree3 && hs.tree3->right ? hs.tree3->right->intPtr : nullptr;
        std::vector<NativeGenerator::Kept> cells;
        for (int j = h + 1; j < e; j++) {
            const OperationScaned& s = f->statements[j];
            int k = s.statementKind;
            if ((k != TYPE_OPGENERATED && k != TYPE_MERGED) || (k == TYPE_OPGENERATED && s.jumpIndex > e)) return false;
            const void* cell = keptTarget(s);
            if (!cell || cell == counter || cell == bound) return false;
            bool known = false;
            for (const NativeGenerator::Kept& c : cells) known = known || c.cell == cell;
            if (known) continue;
            if ((int)cells.size() == KEPT_MAX) return false;
            cells.push_back({cell, KEPT_FIRST + (int)cells.size()});
        }
        std::map<int, std::vector<unsigned char>> runs;
        for (int j = h + 1; j < e;) {
            NativeGenerator g(f);
            g.kept = &cells;
            f->InitGenCode();
            int last = f->statements[j].jumpIndex;
            for (int m = j; m < last; m++) g.keptAssignment(f->statements[m]);
            if (g.failed) return false;
            runs[j].assign(g.buffer, g.buffer + g.pos);
            j = last;
        }
        keptHead = h;
        keptCells = cells;
        keptCode = std::move(runs);
        return true;
    }
    void storeKept() {
        for (const NativeGenerator::Kept& k : keptCells) emit(TPL_keptstore, {NativeAddress(k.cell)}, -1, k.reg);
    }

    // A template with its operands (and register slot r); a jump template's displacement (its
    // last field) to `label`.
    void emit(const NativeTemplate& t, std::initializer_list<NativePatch> operands, int label = -1, int r = 0) {
        unsigned char buf[NATIVE_TEMPLATE_MAX];
        int n = code_template(f, buf, t, operands, r);
        append(buf, n);
        if (label >= 0 && !failed) fixups.push_back({(int)code.size() - 4, label});
    }
    void helper(const void* fn, const void* a, int32_t b) {
        emit(TPL_helper, {NativeCallTarget(a), NativeValue32((uint32_t)b), NativeCallTarget(fn)});
    }
    void helper2(const void* fn, const void* a, const void* b) {
        emit(TPL_helper2, {NativeCallTarget(a), NativeCallTarget(b), NativeCallTarget(fn)});
    }
    // The host's look when this thread's flag is set (the call out of line, back here after it).
    void lookJump() {
        int call = newLabel(), back = newLabel();
        emit(TPL_tlsatleast, {NativeValue32((uint32_t)FlowThreadOffset(FLOW_LOOK_DUE)), NativeValue32(1), NativeValue32(0)}, call);
        place(back);
        looks.push_back({call, back});
    }
    void errorJump(int to) {
        emit(TPL_pointerjump, {NativeAddress((const void*)&SCRIPT_RUNTIME_ERROR), NativeValue32(0)}, exitLabel(to));
    }
    int exitLabel(int i) {
        auto it = exits.find(i);
        if (it != exits.end()) return it->second;
        int l = newLabel();
        exits[i] = l;
        return l;
    }
    // The code of a generator (its buffer), or nothing and false when it failed.
    bool take(NativeGenerator& g) {
        if (g.failed) return false;
        append(g.buffer, g.pos);
        return true;
    }

    int newLabel() override {
        labels.push_back(-1);
        return (int)labels.size() - 1;
    }
    void place(int label) override { labels[(size_t)label] = (int)code.size(); }
    void begin() override {
        int frame = (8 + 4 * sh.slots + 15) / 16 * 16;
        emit(TPL_flowstub, {NativeValue32((uint32_t)frame), NativeValue32((uint32_t)frame)});
    }
    void finish() override {
        for (size_t k = 0; k < hooks.size(); k++) {
            Hook h = hooks[k];
            place(h.label);
            helper((const void*)&FlowProgress, f, h.to);
            if (h.raises) errorJump(h.to);
            jump(h.to);
        }
        for (const Look& l : looks) {
            place(l.label);
            helper((const void*)&ScriptLook, nullptr, 0);
            jump(l.back);
        }
        for (auto& e : exits) {
            place(e.second);
            emit(TPL_exit, {NativeValue32((uint32_t)(EXIT_BIAS + e.first))});
        }
        if (failed) return;
        for (const Fixup& x : fixups) {
            int target = labels[(size_t)x.label];
            if (target < 0) {
                failed = true;
                return;
            }
            int32_t rel = target - (x.at + 4);
            memcpy(&code[(size_t)x.at], &rel, 4);
        }
    }
    void jump(int label) override { emit(TPL_jump, {NativeValue32(0)}, label); }
    void exitTo(int w) override { emit(TPL_exit, {NativeValue32((uint32_t)(EXIT_BIAS + w))}); }
    void turn(int to) override {
        lookJump();
        edge(to, true, false);
    }
    void edge(int to, bool raises, bool fallThrough) override {
        if (progress) {
            int p = newLabel();
            emit(TPL_pointerjump, {NativeAddress(&f->progressCallback), NativeValue32(0)}, p);
            hooks.push_back({p, to, raises});
        }
        if (raises) errorJump(to);
        if (!(fallThrough && to == pendingNext)) jump(to);
    }
    void mark(int at) override { emit(TPL_mark, {NativeValue32((uint32_t)at)}); }
    void ownCode(const OperationScaned& s) override {
        auto kept = keptHead >= 0 ? keptCode.find((int)(&s - f->statements)) : keptCode.end();
        if (kept != keptCode.end()) {
            append(kept->second.data(), (int)kept->second.size());
            return;
        }
        // a routine ends "ret"; a value routine "xor eax,eax; ret"
        int drop = s.statementKind == TYPE_OPERATION ? 3 : 1;
        append(s.valueCode, s.valueCodeSize - drop);
    }
    void unlessOwnCondition(int no) override {
        // a condition routine ends with its truth set into byte cell 0 and read back into eax:
        // the comparison's flags jump instead
        int n = (int)code.size();
        const uint8_t* truth = &f->codeByteCells[0];
        int cc = n >= 2 * SET_TRUTH_BYTES && readsTruth(code.data() + n - SET_TRUTH_BYTES, truth)
                     ? setTruthCondition(code.data() + n - 2 * SET_TRUTH_BYTES, truth)
                     : -1;
        if (cc < 0) {
            emit(TPL_jumpfalse, {NativeValue32(0)}, no);
            return;
        }
        code.resize((size_t)(n - 2 * SET_TRUTH_BYTES));
        jumpOn(cc ^ 1, no);
    }
    void store(const OperationScaned& s) override {
        float* v = &f->codeFloatCells[0];
        float* t1 = &f->codeFloatCells[1];
        OpNode* t = s.tree3;
        unsigned char buf[3 * NATIVE_TEMPLATE_MAX];
        int p = 0;
        switch (s.codeIndex) {
            case 38:  // int +=: the sum as a float, truncated
                p += code_binary(f, buf, TPL_intintfloatadd, t->intPtr, t->intPtr, v);
                break;
            case 41:  // int -=
                p += code_floatintptr(f, buf + p, t1, t->intPtr);
                p += code_binary(f, buf + p, TPL_floatfloatsub, t1, t1, v);
                p += code_intfloatptr(f, buf + p, t->intPtr, t1);
                break;
            case 39: p += code_binary(f, buf, TPL_floatfloatadd, t->floatPtr, t->floatPtr, v); break;
            default: p += code_binary(f, buf, TPL_floatfloatsub, t->floatPtr, t->floatPtr, v); break;
        }
        append(buf, p);
    }
    void unlessQuickInt(OpNode* t, int no) override {
        if (!t || !t->left || !t->right || !t->left->intPtr || !t->right->intPtr) return;  // true
        static const NativeTemplate* const UNLESS[6] = {&TPL_unlesseq, &TPL_unlessge, &TPL_unlessle,
                                                        &TPL_unlessgt, &TPL_unlesslt, &TPL_unlessne};
        int c = t->kind - NODE_EQ;
        if (c < 0 || c > 5) return;
        emit(*UNLESS[c], {NativeAddress(t->left->intPtr), NativeAddress(t->right->intPtr), NativeValue32(0)}, no);
    }
    void unlessQuickFloat(OpNode* t, bool whileForm, int no) override {
        helper((const void*)&FlowQuickFloat, t, whileForm ? 1 : 0);
        emit(TPL_jumpfalse, {NativeValue32(0)}, no);
    }
    void unlessTruth(OpNode* t, int no) override {
        helper2((const void*)&FlowTruth, f, t);
        emit(TPL_jumpfalse, {NativeValue32(0)}, no);
    }
    Checkpoint checkpoint() const override { return {code.size(), fixups.size(), labels.size()}; }
    void rewind(const Checkpoint& c) override {
        code.resize(c.code);
        fixups.resize(c.fixups);
        labels.resize(c.labels);
    }
    void statementHelper(int i) override { helper((const void*)&FlowStatement, f, i); }
    bool comparisonJump(OpNode* n, int label, bool whenTrue) override {
        // the comparison's flags jump in place of the setcc that ends it; else the truth into
        // byte cell 0 and eax, then the jump
        NativeGenerator g(f);
        f->InitGenCode();
        uint8_t* truth = &f->codeByteCells[0];
        g.compareInto(n, truth);
        int cc = g.failed || g.pos < SET_TRUTH_BYTES ? -1 : setTruthCondition(g.buffer + g.pos - SET_TRUTH_BYTES, truth);
        if (cc >= 0) {
            g.pos -= SET_TRUTH_BYTES;
            if (!take(g)) return false;
            jumpOn(whenTrue ? cc : cc ^ 1, label);  // cc ^ 1: its negation
            return true;
        }
        g.pos += code_setjump(f, g.at(), truth);
        if (!take(g)) return false;
        emit(whenTrue ? TPL_jumptrue : TPL_jumpfalse, {NativeValue32(0)}, label);
        return true;
    }
    // The comparison templates end "movabs rax,cell; setcc byte [rax]": the condition when g's
    // code ends so with `cell`, else -1.
    // The comparison templates end "movabs rax,cell; setcc byte [rax]" (at t): the condition when
    // the bytes are so with `cell`, else -1. readsTruth: "movabs rax,cell; movzx eax,byte [rax]".
    static constexpr int SET_TRUTH_BYTES = 13;
    static bool movesCell(const unsigned char* t, const uint8_t* cell) {
        uint64_t a;
        memcpy(&a, t + 2, 8);
        return t[0] == 0x48 && t[1] == 0xb8 && a == (uint64_t)(uintptr_t)cell;
    }
    static int setTruthCondition(const unsigned char* t, const uint8_t* cell) {
        if (!movesCell(t, cell) || t[10] != 0x0f || (t[11] & 0xf0) != 0x90 || t[12] != 0) return -1;
        return t[11] & 0x0f;
    }
    static bool readsTruth(const unsigned char* t, const uint8_t* cell) {
        return movesCell(t, cell) && t[10] == 0x0f && t[11] == 0xb6 && t[12] == 0;
    }
    // A jump to `label` on condition cc of the flags.
    void jumpOn(int cc, int label) {
        emit(TPL_jumpcc, {NativeValue32(0)}, label);
        code[code.size() - 5] |= (unsigned char)cc;
    }
    int position(int label) const override { return labels[(size_t)label]; }
    void forStartInto(const OperationScaned& s) {
        OpNode* st = s.tree2;
        if (OpIntConst(st)) emit(TPL_forstartstatic, {NativeValue32((uint32_t)*st->intPtr)});
        else if (OpIntLeaf(st)) emit(TPL_forstartint, {NativeAddress(st->intPtr)});
        else if (OpFloatLeaf(st)) emit(TPL_forstartfloat, {NativeAddress(st->floatPtr)});
        else {
            helper2((const void*)&FlowForStart, f, &s);
            emit(TPL_forstartvalue, {});
        }
    }
    void forFastHead(const OperationScaned& s, int slot, int no) override {
        forStartInto(s);
        if (slot >= 0)
            emit(TPL_forenterfixed, {NativeAddress(s.tree1->intPtr), NativeAddress(s.tree3->right->intPtr),
                                     NativeValue32((uint32_t)slotOffset(slot)), NativeValue32(0)},
                 no);
        else
            emit(TPL_forenter, {NativeAddress(s.tree1->intPtr), NativeAddress(s.tree3->right->intPtr), NativeValue32(0)}, no);
        if (keepValues(s, (int)(&s - f->statements)))
            for (const NativeGenerator::Kept& k : keptCells) emit(TPL_keptload, {NativeAddress(k.cell)}, -1, k.reg);
    }
    void forStart(const OperationScaned& s) override {
        OpNode* st = s.tree2;
        int32_t* v = s.tree1->intPtr;
        unsigned char buf[NATIVE_TEMPLATE_MAX];
        int p;
        if (OpIntConst(st)) p = code_intintptrstatic(f, buf, v, (uint32_t)*st->intPtr);
        else if (OpIntLeaf(st)) p = code_intintptr(f, buf, v, st->intPtr);
        else p = code_intfloatptr(f, buf, v, st->floatPtr);
        append(buf, p);
    }
    void forFastNext(const OperationScaned& hs, int slot, int done) override {
        if (slot >= 0)
            emit(TPL_fornextfixed, {NativeAddress(hs.tree1->intPtr), NativeValue32((uint32_t)hs.step),
                                    NativeValue32((uint32_t)slotOffset(slot)), NativeValue32(0)},
                 done);
        else
            emit(TPL_fornext, {NativeAddress(hs.tree1->intPtr), NativeValue32((uint32_t)hs.step),
                               NativeAddress(hs.tree3->right->intPtr), NativeValue32(0)},
                 done);
        emit(TPL_forstore, {});
    }
    void forFastTurn(const OperationScaned& hs, int slot, int body) override {
        if (keptHead != body - 1) {
            forFastNext(hs, slot, f->statements[body - 1].jumpIndex);
            lookJump();
            errorJump(body);
            jump(body);
            return;
        }
        // the kept values back into their variables wherever the loop is left, and around the
        // host's look (the call may change the registers that keep them)
        int done = newLabel(), stopped = newLabel(), look = newLabel();
        forFastNext(hs, slot, done);
        emit(TPL_pointerjump, {NativeAddress((const void*)&SCRIPT_RUNTIME_ERROR), NativeValue32(0)}, stopped);
        emit(TPL_tlsatleast, {NativeValue32((uint32_t)FlowThreadOffset(FLOW_LOOK_DUE)), NativeValue32(1), NativeValue32(0)}, look);
        jump(body);
        place(look);
        storeKept();
        helper((const void*)&ScriptLook, nullptr, 0);
        emit(TPL_pointerjump, {NativeAddress((const void*)&SCRIPT_RUNTIME_ERROR), NativeValue32(0)}, exitLabel(body));
        for (const NativeGenerator::Kept& k : keptCells) emit(TPL_keptload, {NativeAddress(k.cell)}, -1, k.reg);
        jump(body);
        place(stopped);
        storeKept();
        jump(exitLabel(body));
        place(done);
        storeKept();
        keptHead = -1;
        keptCells.clear();
        keptCode.clear();
    }
    void whileTurn(OpNode* t, int body) override {
        unlessQuickInt(t, f->statements[body - 1].jumpIndex);
        lookJump();
        errorJump(body);
        jump(body);
    }
    void addStep(const OperationScaned& hs) override {
        emit(TPL_addstep, {NativeAddress(hs.tree1->intPtr), NativeValue32((uint32_t)hs.step)});
    }
    void jumpIntMode(int label) override { emit(TPL_jumpintmode, {NativeValue32(0)}, label); }

private:
    static int slotOffset(int slot) { return 8 + 4 * slot; }

    bool value(OpNode* t, bool asFloat) override {
        NativeGenerator g(f);
        g.scriptCalls = true;
        const bool cut = FlowReturnCut(f, asFloat, t);
        if (t && t->kind == NODE_RECURSIVE_CALL && !cut) g.tailCall = t;
        f->InitGenCode();
        if (cut) {
            float* R = g.CodeFloatNodeRecursEvalueSymbolicExpression(nullptr, t, nullptr);
            if (R) g.pos += code_intfloatptr(f, g.at(), &f->codeIntCells[0], R);
            if (R && asFloat) g.pos += code_floatintptr(f, g.at(), &f->codeFloatCells[0], &f->codeIntCells[0]);
        } else if (asFloat) {
            float* R = g.CodeFloatNodeRecursEvalueSymbolicExpression(nullptr, t, nullptr);
            if (R != &f->codeFloatCells[0]) g.pos += code_intintptr(f, g.at(), &f->codeFloatCells[0], R);
        } else {
            int32_t* R = g.CodeIntNodeRecursEvalueSymbolicExpression(t);
            if (R != &f->codeIntCells[0]) g.pos += code_intintptr(f, g.at(), &f->codeIntCells[0], R);
        }
        if (!take(g)) return false;
        exitTo(FLOW_RETURN);
        return true;
    }

};

}  // namespace

void Fonction::NativeFlow() {
    if (nbStatements <= 0 || !codeByteCells) return;
    FlowShape sh(this, true);
    if (!sh.ok) return;
    NativeFlowWriter w(this, sh);
    if (!w.build() || !w.keepEntries()) return;
    flowCode = (unsigned char*)malloc(w.code.size());
    if (!flowCode) {
        free(flowEntry);
        flowEntry = nullptr;
        return;
    }
    memcpy(flowCode, w.code.data(), w.code.size());
    flowCodeSize = (int32_t)w.code.size();
}

int NativeRunFlow(const unsigned char* stub, const unsigned char* entry, bool intValue) {
    return ((int (*)(const unsigned char*, int))stub)(entry, intValue ? 1 : 0);
}
