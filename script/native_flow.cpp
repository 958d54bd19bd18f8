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
    std::map<int, int> exits;  // statement -> label of the code returning it

    void append(const unsigned char* b, int n) {
        if ((int64_t)code.size() + n > FLOW_MAX_BYTES) {
            failed = true;
            return;
        }
        code.insert(code.end(), b, b + n);
    }
    // A template with its operands; a jump template's displacement (its last field) to `label`.
    void emit(const NativeTemplate& t, std::initializer_list<NativePatch> operands, int label = -1) {
        unsigned char buf[NATIVE_TEMPLATE_MAX];
        int n = code_template(f, buf, t, operands);
        append(buf, n);
        if (label >= 0 && !failed) fixups.push_back({(int)code.size() - 4, label});
    }
    void helper(const void* fn, const void* a, int32_t b) {
        emit(TPL_helper, {NativeCallTarget(a), NativeValue32((uint32_t)b), NativeCallTarget(fn)});
    }
    void helper2(const void* fn, const void* a, const void* b) {
        emit(TPL_helper2, {NativeCallTarget(a), NativeCallTarget(b), NativeCallTarget(fn)});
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
        // a routine ends "ret"; a value routine "xor eax,eax; ret"
        int drop = s.statementKind == TYPE_OPERATION ? 3 : 1;
        append(s.valueCode, s.valueCodeSize - drop);
    }
    void unlessOwnCondition(int no) override { emit(TPL_jumpfalse, {NativeValue32(0)}, no); }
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
    bool unlessCoded(OpNode* t, int at, int no) override {
        size_t size = code.size(), fix = fixups.size(), labs = labels.size();
        mark(at);
        if (branchFalse(t, no)) return true;
        code.resize(size);
        fixups.resize(fix);
        labels.resize(labs);
        return false;
    }
    void statementHelper(int i) override { helper((const void*)&FlowStatement, f, i); }
    bool comparisonJump(OpNode* n, int label, bool whenTrue) override {
        // the truth into byte cell 0 and eax, then the jump
        NativeGenerator g(f);
        f->InitGenCode();
        g.compareInto(n, &f->codeByteCells[0]);
        g.pos += code_setjump(f, g.at(), &f->codeByteCells[0]);
        if (!take(g)) return false;
        emit(whenTrue ? TPL_jumptrue : TPL_jumpfalse, {NativeValue32(0)}, label);
        return true;
    }
    int position(int label) const override { return labels[(size_t)label]; }
    void forStartInto(const OperationScaned& s) {
        OpNode* st = s.tree2;
        if (OpIntConst(st)) emit(TPL_forstartstatic, {NativeValue32((uint32_t)*st->intPtr)});
        else if (OpIntLeaf(st)) emit(TPL_forstartint, {NativeAddress(st->intPtr)});
        else if (OpFloatLeaf(st)) emit(TPL_forstartfloat, {NativeAddress(st->floatPtr)});
        else {
            helper2((const void*)&FlowIntValue, f, st);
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
        forFastNext(hs, slot, f->statements[body - 1].jumpIndex);
        errorJump(body);
        jump(body);
    }
    void whileTurn(OpNode* t, int body) override {
        unlessQuickInt(t, f->statements[body - 1].jumpIndex);
        errorJump(body);
        jump(body);
    }
    void addStep(const OperationScaned& hs) override {
        emit(TPL_addstep, {NativeAddress(hs.tree1->intPtr), NativeValue32((uint32_t)hs.step)});
    }
    bool returnValue(const OperationScaned& s) override {
        size_t size = code.size(), fix = fixups.size(), labs = labels.size();
        int asInt = newLabel();
        FlowCallSite* before = f->flowCallSites;
        emit(TPL_jumpintmode, {NativeValue32(0)}, asInt);
        bool ok = value(s.tree1, true);
        place(asInt);
        lineSites(before, s.line);
        if (ok && value(s.tree1, false)) {
            lineSites(before, s.line);
            return true;
        }
        code.resize(size);
        fixups.resize(fix);
        labels.resize(labs);
        return false;
    }

private:
    static int slotOffset(int slot) { return 8 + 4 * slot; }

    // The value of t into cell 0 (float or int), then the return.
    bool value(OpNode* t, bool asFloat) {
        NativeGenerator g(f);
        g.scriptCalls = true;
        f->InitGenCode();
        if (asFloat) {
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
    if (!w.build()) return;
    std::vector<int32_t> entries = w.entries();
    if (entries.empty()) return;
    flowEntry = (int32_t*)malloc(entries.size() * sizeof(int32_t));
    flowCode = (unsigned char*)malloc(w.code.size());
    if (!flowEntry || !flowCode) {
        free(flowEntry);
        free(flowCode);
        flowEntry = nullptr;
        flowCode = nullptr;
        return;
    }
    memcpy(flowEntry, entries.data(), entries.size() * sizeof(int32_t));
    memcpy(flowCode, w.code.data(), w.code.size());
    flowCodeSize = (int32_t)w.code.size();
}

int NativeRunFlow(const unsigned char* stub, const unsigned char* entry, bool intValue) {
    return ((int (*)(const unsigned char*, int))stub)(entry, intValue ? 1 : 0);
}
