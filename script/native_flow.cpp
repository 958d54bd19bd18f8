// Flow code: a compiled function's statements joined into one native routine that does what the
// walk does between them (ifs and elses, for and while loops, breaks, the progress hook, the stop
// at a pending error), so a run of statements goes from one to the next by a jump instead of a
// turn of the walk. Each statement keeps its own form: its code (the same bytes), its handler or
// the walker's helpers run it as the walk would.
//
// A loop becomes flow code only whole: its head, its body and its end, where every statement has
// flow code or is a return (which hands the walk the statement). Any other statement without flow
// code (a switch, a return, the ends of loops the walk turns) is an exit: the routine returns it
// and the walk runs it. The walk enters flow code at any statement outside the loops that are
// flow code, so after an exit it enters again at the next statement that has it.
//
// A fault in a statement's code returns from the routine with 255 (the templates' way); the stub
// then answers the statement marked before it, and the walk runs that statement again with the
// error pending, which ends it as the walk would have (its code does nothing then, its handler
// stores what it stores after a fault, a condition takes its error value). For the condition of a
// loop end the walk evaluates only the condition (flowRedo).
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/native.h"
#include "script/native_generator.h"
#include "script/opnode.h"
#include "script/operationscaned.h"
#include "script/program.h"
#include "script/runtime_error.h"

using native_detail::NativeGenerator;

namespace {

constexpr int FLOW_MAX_BYTES = 1 << 24;  // a function's flow code; more and it has none
constexpr int FLOW_MAX_FIXED = 256;      // fixed loops whose bounds the frame holds
constexpr int EXIT_BIAS = 256;           // flow code returns 256 plus the next statement

bool isForHead(int k) { return k == TYPE_FOR || k == TYPE_FORFAST || k == TYPE_FORFASTFIXED; }
bool isForEnd(int k) { return k == TYPE_NEXT || k == TYPE_NEXTFAST || k == TYPE_NEXTFASTFIXED; }
bool isWhileHead(int k) { return k == TYPE_WHILE || k == TYPE_WHILEQ || k == TYPE_WHILEQF; }
bool isWhileEnd(int k) { return k == TYPE_ENDWHILE || k == TYPE_ENDWHILEQ || k == TYPE_ENDWHILEQF; }
bool isLoopHead(int k) { return isForHead(k) || isWhileHead(k); }
bool isLoopEnd(int k) { return isForEnd(k) || isWhileEnd(k); }

// True when tree n calls a built-in or a script function (which may raise an error, or set the
// progress hook, without a fault of the statement's own code).
bool treeCalls(const OpNode* n) {
    if (!n) return false;
    if (n->kind == NODE_CALL || n->kind == NODE_RECURSIVE_CALL || n->kind == NODE_XFUNCTION) return true;
    return treeCalls(n->left) || treeCalls(n->right) || treeCalls(n->sub) || treeCalls(n->sub2);
}

bool statementCalls(const OperationScaned& s) { return treeCalls(s.tree1) || treeCalls(s.tree2) || treeCalls(s.tree3); }

// The nesting of a function's loops, switches and breaks.
struct Shape {
    std::vector<int> end;        // loop heads: the loop's end statement, else -1
    std::vector<int> head;       // loop ends: the loop's head, else -1
    std::vector<int> outer;      // the head of the innermost loop around the statement, -1 none
    std::vector<int> breakLoop;  // breaks: the for loop they leave, -1 none around, -2 a switch
    std::vector<char> flow;      // loop heads: the loop is flow code
    bool ok = true;

    explicit Shape(const Fonction* f) {
        int n = f->nbStatements;
        end.assign((size_t)n, -1);
        head.assign((size_t)n, -1);
        outer.assign((size_t)n, -1);
        breakLoop.assign((size_t)n, -1);
        flow.assign((size_t)n, 0);
        std::vector<int> open;  // heads of the open loops and switches
        auto innermostLoop = [&]() {
            for (size_t k = open.size(); k-- > 0;)
                if (f->statements[open[k]].statementKind != TYPE_SWITCH) return open[k];
            return -1;
        };
        for (int i = 0; i < n && ok; i++) {
            const OperationScaned& s = f->statements[i];
            int k = s.statementKind;
            outer[(size_t)i] = innermostLoop();
            if (isLoopHead(k)) {
                int e = s.jumpIndex - 1;
                if (e <= i || e >= n || (isForHead(k) ? !isForEnd(f->statements[e].statementKind)
                                                      : !isWhileEnd(f->statements[e].statementKind))) {
                    ok = false;
                    break;
                }
                end[(size_t)i] = e;
                open.push_back(i);
            } else if (isLoopEnd(k)) {
                if (open.empty() || end[(size_t)open.back()] != i) {
                    ok = false;
                    break;
                }
                head[(size_t)i] = open.back();
                open.pop_back();
                outer[(size_t)i] = innermostLoop();
            } else if (k == TYPE_SWITCH) {
                open.push_back(i);
            } else if (k == TYPE_ENDSWITCH) {
                if (open.empty() || f->statements[open.back()].statementKind != TYPE_SWITCH) {
                    ok = false;
                    break;
                }
                open.pop_back();
            } else if (k == TYPE_BREAK) {
                // a break leaves the innermost for loop or switch; while loops do not count
                for (size_t j = open.size(); j-- > 0;) {
                    int hk = f->statements[open[j]].statementKind;
                    if (hk == TYPE_SWITCH) {
                        breakLoop[(size_t)i] = -2;
                        break;
                    }
                    if (isForHead(hk)) {
                        breakLoop[(size_t)i] = open[j];
                        break;
                    }
                }
            }
        }
        if (!open.empty()) ok = false;
    }

    // True when loop g holds statement i (its body and its end).
    bool holds(int g, int i) const { return g >= 0 && i > g && i <= end[(size_t)g]; }
    // True when a loop that is flow code holds statement i.
    bool insideFlow(int i) const {
        for (int g = outer[(size_t)i]; g >= 0; g = outer[(size_t)g])
            if (flow[(size_t)g]) return true;
        return false;
    }
};

bool endsWith(const OperationScaned& s, std::initializer_list<unsigned char> tail) {
    int n = (int)tail.size();
    if (!s.valueCode || s.valueCodeSize < n) return false;
    return memcmp(s.valueCode + s.valueCodeSize - n, tail.begin(), (size_t)n) == 0;
}

// The handlers whose store flow code makes itself after the statement's value code: "+=" and
// "-=" of int and float variables.
bool inlineStore(const OperationScaned& s) {
    int h = s.codeIndex;
    return (h == 38 || h == 39 || h == 41 || h == 42) && s.codePointer && endsWith(s, {0x31, 0xc0, 0xc3});
}

// Statements (other than loop heads and ends) that have flow code.
bool plainFlow(const Fonction* f, const Shape& sh, int i) {
    const OperationScaned& s = f->statements[i];
    switch (s.statementKind) {
        case TYPE_OPGENERATED: return endsWith(s, {0xc3});
        case TYPE_CONDITIONCODE: return endsWith(s, {0xc3});
        case TYPE_MERGED: case TYPE_FINCONDITION: case TYPE_CASE: case TYPE_ELSE: case TYPE_CONDITIONQ:
        case TYPE_CONDITIONQF: case TYPE_CONDITION: case TYPE_OPERATION: case TYPE_ACTION: case TYPE_ACTIONCODE:
        case TYPE_ACTIONCODEVOID: case TYPE_ACTIONCODELINK: case TYPE_ACTIONREC: case TYPE_RUNNABLE: case TYPE_VECINIT:
        case TYPE_OPERATIONCHST: case TYPE_OPERATIONTABST:
            return true;
        case TYPE_BREAK: {
            int g = sh.breakLoop[(size_t)i];
            return g == -1 || (g >= 0 && sh.flow[(size_t)g]);
        }
        default: return false;
    }
}

// The head and end forms flow code takes: a for loop's variable is an int variable.
bool loopFormFlows(const Fonction* f, int h) {
    const OperationScaned& s = f->statements[h];
    if (!isForHead(s.statementKind)) return true;
    OpNode* v = s.tree1;
    if (!v || !v->intPtr || OpIntConst(v) || !s.tree2) return false;
    if (s.statementKind == TYPE_FORFASTFIXED) return s.tree2->kind == NODE_INT_CONST;
    if (s.statementKind == TYPE_FORFAST) return s.tree3 && s.tree3->right && s.tree3->right->intPtr;
    // a start value the walk would compute again after a fault of the condition: leaves only
    return OpIntLeaf(s.tree2) || OpFloatLeaf(s.tree2);
}

// Which loops are flow code: every statement of the body has flow code or is a return, nested
// loops are flow code, and a break inside leaves this loop, a loop inside it, or a loop around it
// that is flow code too.
void chooseLoops(const Fonction* f, Shape& sh) {
    int n = f->nbStatements;
    for (int h = 0; h < n; h++)
        if (sh.end[(size_t)h] >= 0) sh.flow[(size_t)h] = loopFormFlows(f, h);
    for (bool changed = true; changed;) {
        changed = false;
        for (int h = 0; h < n; h++) {
            if (!sh.flow[(size_t)h]) continue;
            int e = sh.end[(size_t)h];
            bool ok = true;
            for (int k = h + 1; k < e && ok; k++) {
                int kind = f->statements[k].statementKind;
                if (sh.end[(size_t)k] >= 0) ok = sh.flow[(size_t)k] != 0;
                else if (sh.head[(size_t)k] >= 0) ok = sh.flow[(size_t)sh.head[(size_t)k]] != 0;
                else if (kind == TYPE_BREAK) {
                    int g = sh.breakLoop[(size_t)k];
                    ok = g == -1 || (g >= 0 && (g >= h || sh.flow[(size_t)g]));
                } else {
                    ok = kind == TYPE_RETOUR || plainFlow(f, sh, k);
                }
            }
            if (!ok) {
                sh.flow[(size_t)h] = 0;
                changed = true;
            }
        }
    }
}

// The routine being built: bytes, labels (statement starts first) and jumps to patch.
class FlowBuilder {
public:
    Fonction* f;
    const Shape& sh;
    std::vector<unsigned char> code;
    std::vector<int> labels;  // position of each label, -1 until placed
    struct Fixup {
        int at, label;
    };
    std::vector<Fixup> fixups;
    // Out-of-line edges (a branch's other way when it needs more than a jump) and exits.
    struct Deferred {
        int label, to;
        bool raises;
        bool hook;  // the progress hook's call on the way
    };
    std::vector<Deferred> deferred;
    std::map<int, int> exits;  // statement -> label of "return it to the walk"
    bool progress = false;     // the function may set the progress hook
    int fixedSlots = 0;
    std::vector<int> slotOf;   // fixed loop heads: frame offset of their bound
    bool failed = false;

    FlowBuilder(Fonction* owner, const Shape& shape) : f(owner), sh(shape) {
        int n = f->nbStatements;
        labels.assign((size_t)n + 1, -1);
        slotOf.assign((size_t)n, 0);
    }

    int newLabel() {
        labels.push_back(-1);
        return (int)labels.size() - 1;
    }
    void place(int label) { labels[(size_t)label] = (int)code.size(); }
    int stmt(int i) const { return i; }

    void append(const unsigned char* b, int n) {
        if ((int64_t)code.size() + n > FLOW_MAX_BYTES) {
            failed = true;
            return;
        }
        code.insert(code.end(), b, b + n);
    }
    // A template with its operands; a jump template's displacement goes to `label`.
    void emit(const NativeTemplate& t, std::initializer_list<NativePatch> operands, int label = -1) {
        unsigned char buf[NATIVE_TEMPLATE_MAX];
        int n = code_template(f, buf, t, operands);
        append(buf, n);
        if (label >= 0 && !failed) fixups.push_back({(int)code.size() - 4, label});
    }
    void jump(int label) { emit(TPL_jump, {NativeValue32(0)}, label); }
    void mark(int i) { emit(TPL_mark, {NativeValue32((uint32_t)i)}); }
    void helper(const void* fn, const void* a, int32_t b) {
        emit(TPL_helper, {NativeCallTarget(a), NativeValue32((uint32_t)b), NativeCallTarget(fn)});
    }
    void helper2(const void* fn, const void* a, const void* b) {
        emit(TPL_helper2, {NativeCallTarget(a), NativeCallTarget(b), NativeCallTarget(fn)});
    }
    // A generator's code (its buffer), or nothing and false when it failed.
    bool take(NativeGenerator& g) {
        if (g.failed) return false;
        append(g.buffer, g.pos);
        return true;
    }

    int exitLabel(int i) {
        auto it = exits.find(i);
        if (it != exits.end()) return it->second;
        int l = newLabel();
        exits[i] = l;
        return l;
    }

    // The way from the statement being written to statement `to`, as the walk goes: the progress
    // hook, the stop at a pending error (when the statement may have raised one), then the jump
    // (none when `to` follows and `fallThrough`).
    void edge(int to, bool raises, bool fallThrough) {
        if (progress) {
            int p = newLabel();
            emit(TPL_pointerjump, {NativeAddress(&f->progressCallback), NativeValue32(0)}, p);
            // the hook is set: call it, then go on the same way
            deferred.push_back({p, to, raises, true});
        }
        if (raises) emit(TPL_pointerjump, {NativeAddress((const void*)&SCRIPT_RUNTIME_ERROR), NativeValue32(0)}, exitLabel(to));
        if (!(fallThrough && to == pendingNext)) jump(stmt(to));
    }
    // A label where the way to statement `to` starts (the statement's label when a jump is all
    // it takes).
    int edgeLabel(int to, bool raises) {
        if (!progress && !raises) return stmt(to);
        int l = newLabel();
        deferred.push_back({l, to, raises, false});
        return l;
    }
    int pendingNext = -1;  // the statement whose code follows the one being written

    void emitDeferred() {
        for (size_t k = 0; k < deferred.size(); k++) {
            Deferred d = deferred[k];
            place(d.label);
            if (d.hook) {
                // the progress hook's call on the way to d.to
                helper((const void*)&NativeFlowProgress, f, d.to);
                if (d.raises) emit(TPL_pointerjump, {NativeAddress((const void*)&SCRIPT_RUNTIME_ERROR), NativeValue32(0)}, exitLabel(d.to));
                jump(stmt(d.to));
            } else {
                edge(d.to, d.raises, false);
            }
        }
        deferred.clear();
    }

    // ------------------------------------------------------------------------------------------
    // Conditions with the walk's evaluation of condition trees (&& and || stop early).

    // Code of comparison n into byte cell 0 and eax; false when the generators cannot code it.
    bool comparison(OpNode* n) {
        NativeGenerator g(f);
        f->InitGenCode();
        g.compareInto(n, &f->codeByteCells[0]);
        g.pos += code_setjump(f, g.at(), &f->codeByteCells[0]);
        return take(g);
    }
    // Jumps to `no` when tree n is false; goes on when it is true.
    bool branchFalse(OpNode* n, int no) {
        if (!n) {
            jump(no);
            return true;
        }
        switch (n->kind) {
            case NODE_AND: return branchFalse(n->left, no) && branchFalse(n->right, no);
            case NODE_OR: {
                int yes = newLabel();
                bool ok = branchTrue(n->left, yes) && branchFalse(n->right, no);
                place(yes);
                return ok;
            }
            case NODE_EQ: case NODE_GE: case NODE_LE: case NODE_GT: case NODE_LT: case NODE_NE:
                if (!n->left || !n->right) {
                    jump(no);
                    return true;
                }
                if (!comparison(n)) return false;
                emit(TPL_jumpfalse, {NativeValue32(0)}, no);
                return true;
            default:
                jump(no);
                return true;
        }
    }
    bool branchTrue(OpNode* n, int yes) {
        if (!n) return true;
        switch (n->kind) {
            case NODE_AND: {
                int no = newLabel();
                bool ok = branchFalse(n->left, no) && branchTrue(n->right, yes);
                place(no);
                return ok;
            }
            case NODE_OR: return branchTrue(n->left, yes) && branchTrue(n->right, yes);
            case NODE_EQ: case NODE_GE: case NODE_LE: case NODE_GT: case NODE_LT: case NODE_NE:
                if (!n->left || !n->right) return true;
                if (!comparison(n)) return false;
                emit(TPL_jumptrue, {NativeValue32(0)}, yes);
                return true;
            default:
                return true;
        }
    }

    // True when the generators may code tree n (the analysis the compiler makes for an if).
    bool treeCodeable(OpNode* t) {
        if (!t) return false;
        f->compileClass = 1;
        f->registerCode = 1;
        f->hasCharMember = f->hasStructArray = 0;
        f->callCount = 0;
        f->callLimit = 0;
        f->OptimiseNodeRecursEvalueSymbolicExpression(0, t);
        f->callLimit = 1;
        return !f->hasCharMember && !f->hasStructArray && f->compileClass > 0 && f->callCount == 0;
    }

    // A condition tree of the walk (while loops, for loops): jumps to `no` when false. In code
    // when it can be (marked `at`, the statement a fault reports), else by the helper; true when
    // the helper evaluates it (it may raise an error).
    bool treeCondition(OpNode* t, int at, int no, int noRaising) {
        if (treeCodeable(t)) {
            size_t size = code.size(), fix = fixups.size(), labs = labels.size();
            mark(at);
            if (branchFalse(t, no)) return false;
            code.resize(size);
            fixups.resize(fix);
            labels.resize(labs);
        }
        helper2((const void*)&NativeFlowTruth, f, t);
        emit(TPL_jumpfalse, {NativeValue32(0)}, noRaising);
        return true;
    }

    // The quick comparison of two int leaves: jumps to `no` when false.
    void quickInt(OpNode* t, int no) {
        if (!t || !t->left || !t->right || !t->left->intPtr || !t->right->intPtr) return;  // true
        static const NativeTemplate* const UNLESS[6] = {&TPL_unlesseq, &TPL_unlessge, &TPL_unlessle,
                                                        &TPL_unlessgt, &TPL_unlesslt, &TPL_unlessne};
        int c = t->kind - NODE_EQ;
        if (c < 0 || c > 5) return;
        emit(*UNLESS[c], {NativeAddress(t->left->intPtr), NativeAddress(t->right->intPtr), NativeValue32(0)}, no);
    }
    void quickFloat(OpNode* t, bool whileForm, int no) {
        helper((const void*)&NativeFlowQuickFloat, t, whileForm ? 1 : 0);
        emit(TPL_jumpfalse, {NativeValue32(0)}, no);
    }

    // The statement's own code without its ending bytes.
    void inlineCode(const OperationScaned& s, int drop) { append(s.valueCode, s.valueCodeSize - drop); }

    // ------------------------------------------------------------------------------------------
    // Statements

    void statement(int i) {
        OperationScaned& s = f->statements[i];
        int k = s.statementKind;
        int n = f->nbStatements;
        pendingNext = i + 1;
        if (sh.end[(size_t)i] >= 0 || sh.head[(size_t)i] >= 0) {
            int h = sh.end[(size_t)i] >= 0 ? i : sh.head[(size_t)i];
            if (!sh.flow[(size_t)h]) {
                emit(TPL_exit, {NativeValue32((uint32_t)(EXIT_BIAS + i))});
                return;
            }
            if (sh.end[(size_t)i] >= 0) loopHead(i);
            else loopEnd(i, h);
            return;
        }
        if (!plainFlow(f, sh, i)) {
            emit(TPL_exit, {NativeValue32((uint32_t)(EXIT_BIAS + i))});
            return;
        }
        (void)n;
        switch (k) {
            case TYPE_OPGENERATED: {
                bool calls = false;
                for (int j = i; j < s.jumpIndex && j < f->nbStatements; j++) calls = calls || statementCalls(f->statements[j]);
                mark(i);
                inlineCode(s, 1);
                edge(s.jumpIndex, calls, true);
                return;
            }
            case TYPE_MERGED: case TYPE_FINCONDITION: case TYPE_CASE:
                edge(i + 1, false, true);
                return;
            case TYPE_ELSE:
                edge(s.jumpIndex, false, true);
                return;
            case TYPE_CONDITIONCODE:
                mark(i);
                inlineCode(s, 1);
                emit(TPL_jumpfalse, {NativeValue32(0)}, edgeLabel(s.jumpIndex, false));
                edge(i + 1, false, true);
                return;
            case TYPE_CONDITIONQ:
                quickInt(s.tree1, edgeLabel(s.jumpIndex, false));
                edge(i + 1, false, true);
                return;
            case TYPE_CONDITIONQF:
                quickFloat(s.tree1, false, edgeLabel(s.jumpIndex, false));
                edge(i + 1, false, true);
                return;
            case TYPE_CONDITION:
                helper2((const void*)&NativeFlowTruth, f, s.tree1);
                emit(TPL_jumpfalse, {NativeValue32(0)}, edgeLabel(s.jumpIndex, true));
                edge(i + 1, true, true);
                return;
            case TYPE_BREAK: {
                int g = sh.breakLoop[(size_t)i];
                edge(g >= 0 ? f->statements[g].jumpIndex : i + 1, false, true);
                return;
            }
            case TYPE_OPERATION:
                if (inlineStore(s)) {
                    mark(i);
                    inlineCode(s, 3);
                    store(s);
                    edge(i + 1, statementCalls(s), true);
                    return;
                }
                helper((const void*)&NativeFlowStatement, f, i);
                edge(i + 1, true, true);
                return;
            default:
                helper((const void*)&NativeFlowStatement, f, i);
                edge(i + 1, true, true);
                return;
        }
    }

    // The store of handlers 38, 39, 41 and 42: the variable and the value in float cell 0.
    void store(const OperationScaned& s) {
        float* v = &f->codeFloatCells[0];
        float* t1 = &f->codeFloatCells[1];
        OpNode* t = s.tree3;
        unsigned char buf[3 * NATIVE_TEMPLATE_MAX];
        int p = 0;
        switch (s.codeIndex) {
            case 38:  // int += : the sum as a float, truncated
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

    void forStart(const OperationScaned& s) {
        OpNode* st = s.tree2;
        if (OpIntConst(st)) emit(TPL_forstartstatic, {NativeValue32((uint32_t)*st->intPtr)});
        else if (OpIntLeaf(st)) emit(TPL_forstartint, {NativeAddress(st->intPtr)});
        else if (OpFloatLeaf(st)) emit(TPL_forstartfloat, {NativeAddress(st->floatPtr)});
        else {
            helper2((const void*)&NativeFlowIntValue, f, st);
            emit(TPL_forstartvalue, {});
        }
    }
    bool startCalls(const OperationScaned& s) { return !OpIntLeaf(s.tree2) && !OpFloatLeaf(s.tree2); }

    void loopHead(int h) {
        OperationScaned& s = f->statements[h];
        int k = s.statementKind;
        int exit = s.jumpIndex;
        if (k == TYPE_FORFAST || k == TYPE_FORFASTFIXED) {
            bool raises = startCalls(s);
            forStart(s);
            if (k == TYPE_FORFASTFIXED)
                emit(TPL_forenterfixed, {NativeAddress(s.tree1->intPtr), NativeAddress(s.tree3->right->intPtr),
                                         NativeValue32((uint32_t)slotOf[(size_t)h]), NativeValue32(0)},
                     edgeLabel(exit, raises));
            else
                emit(TPL_forenter, {NativeAddress(s.tree1->intPtr), NativeAddress(s.tree3->right->intPtr), NativeValue32(0)},
                     edgeLabel(exit, raises));
            edge(h + 1, raises, true);
            return;
        }
        if (k == TYPE_FOR) {
            // a leaf start value (loopFormFlows), then the condition
            OpNode* st = s.tree2;
            int32_t* v = s.tree1->intPtr;
            unsigned char buf[NATIVE_TEMPLATE_MAX];
            int p;
            if (OpIntConst(st)) p = code_intintptrstatic(f, buf, v, (uint32_t)*st->intPtr);
            else if (OpIntLeaf(st)) p = code_intintptr(f, buf, v, st->intPtr);
            else p = code_intfloatptr(f, buf, v, st->floatPtr);
            append(buf, p);
            bool helped = treeCondition(s.tree3, h, edgeLabel(exit, false), edgeLabel(exit, true));
            edge(h + 1, helped, true);
            return;
        }
        if (k == TYPE_WHILEQ) {
            quickInt(s.tree1, edgeLabel(exit, false));
            edge(h + 1, false, true);
        } else if (k == TYPE_WHILEQF) {
            quickFloat(s.tree1, true, edgeLabel(exit, false));
            edge(h + 1, false, true);
        } else {
            bool helped = treeCondition(s.tree1, h, edgeLabel(exit, false), edgeLabel(exit, true));
            edge(h + 1, helped, true);
        }
    }

    void loopEnd(int e, int h) {
        OperationScaned& s = f->statements[e];
        OperationScaned& hs = f->statements[h];
        int k = s.statementKind;
        int body = h + 1;
        if (k == TYPE_NEXTFAST || k == TYPE_NEXTFASTFIXED) {
            if (k == TYPE_NEXTFASTFIXED)
                emit(TPL_fornextfixed, {NativeAddress(hs.tree1->intPtr), NativeValue32((uint32_t)hs.step),
                                        NativeValue32((uint32_t)slotOf[(size_t)h]), NativeValue32(0)},
                     edgeLabel(e + 1, false));
            else
                emit(TPL_fornext, {NativeAddress(hs.tree1->intPtr), NativeValue32((uint32_t)hs.step),
                                   NativeAddress(hs.tree3->right->intPtr), NativeValue32(0)},
                     edgeLabel(e + 1, false));
            emit(TPL_forstore, {});
        } else if (k == TYPE_NEXT) {
            emit(TPL_addstep, {NativeAddress(hs.tree1->intPtr), NativeValue32((uint32_t)hs.step)});
            treeCondition(hs.tree3, e | NATIVE_FLOW_CONDITION, edgeLabel(e + 1, false), edgeLabel(e + 1, true));
        } else if (k == TYPE_ENDWHILEQ) {
            quickInt(hs.tree1, edgeLabel(e + 1, false));
        } else if (k == TYPE_ENDWHILEQF) {
            quickFloat(hs.tree1, true, edgeLabel(e + 1, false));
        } else {
            treeCondition(hs.tree1, e | NATIVE_FLOW_CONDITION, edgeLabel(e + 1, false), edgeLabel(e + 1, true));
        }
        // back to the body: a pending error (another thread's too) stops the loop there
        pendingNext = -1;
        edge(body, true, false);
    }

    // The whole routine: the stub, every statement, the out-of-line ways, the exits.
    bool build() {
        int n = f->nbStatements;
        for (int h = 0; h < n; h++)
            if (sh.flow[(size_t)h] && f->statements[h].statementKind == TYPE_FORFASTFIXED) {
                if (fixedSlots >= FLOW_MAX_FIXED) return false;
                slotOf[(size_t)h] = 8 + 4 * fixedSlots++;
            }
        int frame = (8 + 4 * fixedSlots + 15) / 16 * 16;
        emit(TPL_flowstub, {NativeValue32((uint32_t)frame), NativeValue32((uint32_t)frame)});
        for (int i = 0; i < n && !failed; i++) {
            place(stmt(i));
            statement(i);
        }
        place(stmt(n));
        emit(TPL_exit, {NativeValue32((uint32_t)(EXIT_BIAS + n))});
        emitDeferred();
        for (auto& e : exits) {
            place(e.second);
            emit(TPL_exit, {NativeValue32((uint32_t)(EXIT_BIAS + e.first))});
        }
        if (failed) return false;
        for (const Fixup& x : fixups) {
            int target = labels[(size_t)x.label];
            if (target < 0) return false;
            int32_t rel = target - (x.at + 4);
            memcpy(&code[(size_t)x.at], &rel, 4);
        }
        return true;
    }
};

// True when the function may set its progress hook (a built-in it calls may).
bool mayHook(const Fonction* f) {
    for (int i = 0; i < f->nbStatements; i++) {
        const OperationScaned& s = f->statements[i];
        int k = s.statementKind;
        if (statementCalls(s)) return true;
        if (k == TYPE_ACTION || k == TYPE_ACTIONCODE || k == TYPE_ACTIONCODEVOID || k == TYPE_ACTIONCODELINK ||
            k == TYPE_ACTIONREC || k == TYPE_RUNNABLE || k == TYPE_VECINIT || k == TYPE_OPERATIONCHST ||
            k == TYPE_OPERATIONTABST || (k == TYPE_OPERATION && !inlineStore(s)))
            return true;
    }
    return false;
}

void leaveMarked(Fonction* f) {
    function_in_execution = f;
    if (f->program) f->program->running.store(f, std::memory_order_relaxed);
}

}  // namespace

void Fonction::NativeFlow() {
    free(flowEntry);
    flowEntry = nullptr;
    free(flowCode);
    flowCode = nullptr;
    flowCodeSize = 0;
    if (nbStatements <= 0 || !codeByteCells) return;
    Shape sh(this);
    if (!sh.ok) return;
    chooseLoops(this, sh);
    FlowBuilder b(this, sh);
    b.progress = mayHook(this);
    if (!b.build()) return;
    std::vector<int32_t> entries((size_t)nbStatements, -1);
    bool any = false;
    for (int i = 0; i < nbStatements; i++) {
        int k = statements[i].statementKind;
        bool flows = sh.end[(size_t)i] >= 0 ? sh.flow[(size_t)i] != 0 : sh.head[(size_t)i] < 0 && plainFlow(this, sh, i);
        if (!flows || sh.insideFlow(i)) continue;
        (void)k;
        entries[(size_t)i] = b.labels[(size_t)i];
        any = true;
    }
    if (!any) return;
    flowEntry = (int32_t*)malloc(entries.size() * sizeof(int32_t));
    flowCode = (unsigned char*)malloc(b.code.size());
    if (!flowEntry || !flowCode) {
        free(flowEntry);
        free(flowCode);
        flowEntry = nullptr;
        flowCode = nullptr;
        return;
    }
    memcpy(flowEntry, entries.data(), entries.size() * sizeof(int32_t));
    memcpy(flowCode, b.code.data(), b.code.size());
    flowCodeSize = (int32_t)b.code.size();
}

int NativeRunFlow(const unsigned char* stub, const unsigned char* entry) {
    return ((int (*)(const unsigned char*))stub)(entry);
}

int NativeFlowStatement(Fonction* f, int i) {
    OperationScaned& s = f->statements[i];
    SCRIPT_RUNTIME_ERROR_LINE.store(s.line, std::memory_order_relaxed);
    f->plainStatement(s, f->callArgs);
    leaveMarked(f);
    return 0;
}

int NativeFlowTruth(Fonction* f, OpNode* tree) {
    bool c = f->EvalueOpTreeBoolean(tree);
    leaveMarked(f);
    return c ? 1 : 0;
}

int NativeFlowIntValue(Fonction* f, OpNode* tree) {
    int v = f->IntNodeRecursEvalueSymbolicExpression(tree);
    leaveMarked(f);
    return v;
}

int NativeFlowQuickFloat(OpNode* tree, int whileForm) { return QuickFloatTruth(tree, whileForm != 0) ? 1 : 0; }

int NativeFlowProgress(Fonction* f, int w) {
    if (f->progressCallback) f->progressCallback((float)w / (float)f->nbStatements);
    return 0;
}
