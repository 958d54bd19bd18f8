// Flow code, the part both back ends share: the nesting of loops and breaks, the choice of the
// loops that become flow code, the walk's decisions statement by statement, and the helpers.
#include "script/flow.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "script/bytecode.h"
#include "script/fonction.h"
#include "script/opnode.h"
#include "script/program.h"
#include "script/runtime_error.h"

namespace {

constexpr int EXIT_NONE = -1;

bool treeCalls(const OpNode* n) {
    if (!n) return false;
    if (n->kind == NODE_CALL || n->kind == NODE_RECURSIVE_CALL || n->kind == NODE_XFUNCTION) return true;
    return treeCalls(n->left) || treeCalls(n->right) || treeCalls(n->sub) || treeCalls(n->sub2);
}

// True when every call in tree n is a call of the running function to itself.
bool callsOnlyItself(const OpNode* n) {
    if (!n) return true;
    if (n->kind == NODE_CALL || n->kind == NODE_XFUNCTION) return false;
    return callsOnlyItself(n->left) && callsOnlyItself(n->right) && callsOnlyItself(n->sub) && callsOnlyItself(n->sub2);
}

// True when tree n calls a built-in of f's (which may set f's progress hook: a script function's
// built-ins set that function's own).
bool treeCallsBuiltin(Fonction* f, const OpNode* n) {
    if (!n) return false;
    if (n->kind == NODE_XFUNCTION) return true;
    if (n->kind == NODE_CALL) {
        Fonction* c = CalleeOf(f, n->value);
        if (!c || c->builtinKind != 0) return true;
    }
    return treeCallsBuiltin(f, n->left) || treeCallsBuiltin(f, n->right) || treeCallsBuiltin(f, n->sub) ||
           treeCallsBuiltin(f, n->sub2);
}

// True when the code of tree n may fault: it reads or writes an element, a character or a field
// (a leaf with a cell of its own never does; arguments of calls count as may).
bool treeFaults(const OpNode* n) {
    if (!n || n->intPtr || n->floatPtr) return false;
    switch (n->kind) {
        case NODE_ADD: case NODE_SUB: case NODE_MUL: case NODE_DIV: case NODE_MOD: case NODE_SHL: case NODE_SHR:
        case NODE_AND: case NODE_OR: case NODE_EQ: case NODE_GE: case NODE_LE: case NODE_GT: case NODE_LT: case NODE_NE:
        case NODE_FUNCTION:
            return treeFaults(n->left) || treeFaults(n->right) || treeFaults(n->sub) || treeFaults(n->sub2);
        case NODE_CALL: case NODE_RECURSIVE_CALL:
            // the argument list: a node per argument, its value on the right; a structure or
            // text argument names its variable in its text
            for (const OpNode* a = n->sub; a; a = a->sub)
                if (a->text || treeFaults(a->right) || treeFaults(a->left) || treeFaults(a->sub2)) return true;
            return false;
        default: return true;
    }
}

// True when the code of statement i (a run: its statements) may fault.
bool statementFaults(const Fonction* f, int i) {
    const OperationScaned& s = f->statements[i];
    int last = s.statementKind == TYPE_OPGENERATED ? s.jumpIndex : i + 1;
    for (int j = i; j < last && j < f->nbStatements; j++) {
        const OperationScaned& t = f->statements[j];
        if (treeFaults(t.tree1) || treeFaults(t.tree2) || treeFaults(t.tree3)) return true;
    }
    return false;
}

bool endsWith(const OperationScaned& s, std::initializer_list<unsigned char> tail) {
    int n = (int)tail.size();
    if (!s.valueCode || s.valueCodeSize < n) return false;
    return memcmp(s.valueCode + s.valueCodeSize - n, tail.begin(), (size_t)n) == 0;
}

// A run's or a condition's own code: the native routine (its final ret dropped) or the block.
bool ownCodeFlows(const OperationScaned& s, bool native) {
    if (native) return endsWith(s, {0xc3});
    return s.actionCode && s.actionCode->code && s.actionCode->codeCount > 0;
}

// Statements (other than loop heads and ends) that have flow code.
bool plainFlow(Fonction* f, const FlowShape& sh, int i, bool native) {
    const OperationScaned& s = f->statements[i];
    switch (s.statementKind) {
        case TYPE_RETOUR: return FlowReturnCodeable(f, s);
        case TYPE_OPGENERATED: case TYPE_CONDITIONCODE: return ownCodeFlows(s, native);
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

// The head forms flow code takes: a for loop's variable is an int variable; a plain for loop's
// start value a leaf (the walk computes it again after a fault of the condition).
bool loopFormFlows(const Fonction* f, int h) {
    const OperationScaned& s = f->statements[h];
    if (!FlowForHead(s.statementKind)) return true;
    OpNode* v = s.tree1;
    if (!v || !v->intPtr || OpIntConst(v) || !s.tree2) return false;
    if (s.statementKind == TYPE_FORFASTFIXED) return s.tree2->kind == NODE_INT_CONST;
    if (s.statementKind == TYPE_FORFAST) return s.tree3 && s.tree3->right && s.tree3->right->intPtr;
    return OpIntLeaf(s.tree2) || OpFloatLeaf(s.tree2);
}

}  // namespace

namespace {

// The value codeability of tree n (see FlowReturnCodeable); *calls tells whether it calls.
bool valueCodeable(Fonction* f, const OpNode* n, bool* calls) {
    if (!n) return false;
    if (n->intPtr || n->floatPtr) return true;
    switch (n->kind) {
        case NODE_ADD: case NODE_MUL: case NODE_DIV: case NODE_MOD:
            return valueCodeable(f, n->left, calls) && valueCodeable(f, n->right, calls);
        case NODE_SUB: {
            bool ok = valueCodeable(f, n->left, calls);
            ForEachChainTerm(n, [&](const OpNode* o, bool) { ok = ok && valueCodeable(f, o, calls); });
            return ok;
        }
        case NODE_FUNCTION:
            return n->text && strchr("WZRQYU", n->text[0]) && valueCodeable(f, n->sub, calls);
        case NODE_LOCAL_INT_ELEM: case NODE_GLOBAL_INT_ELEM: case NODE_PARAM_INT_ELEM: case NODE_LOCAL_FLOAT_ELEM:
        case NODE_GLOBAL_FLOAT_ELEM: case NODE_PARAM_FLOAT_ELEM:
            return n->sub && valueCodeable(f, n->sub, calls);
        case NODE_CALL: case NODE_RECURSIVE_CALL: {
            *calls = true;
            // script functions only: a built-in may set the progress hook, which the walk clears
            // before it evaluates a return's value
            Fonction* c = CalleeOf(f, n->value);
            if (!c || c->builtinKind != 0 || c->variadic || c->hasStringParams || c->parallel) return false;
            int j = 0;
            for (const OpNode* a = n->sub; a; a = a->sub, j++) {
                if (j >= FONCTION_MAX_PARAMS) return false;
                uint32_t t = c->params[j].type;
                if (t != VAR_INT && t != VAR_FLOAT) return false;
                bool inner = false;
                if (!valueCodeable(f, a->right, &inner)) return false;
                // arguments call nothing, or, in a call of the function to itself, only the
                // function itself: its frame is then saved before them, as the walk saves it
                if (inner && !(n->kind == NODE_RECURSIVE_CALL && callsOnlyItself(a->right))) return false;
            }
            return true;
        }
        default: return false;
    }
}

}  // namespace

bool FlowReturnCut(Fonction* f, bool asFloat, const OpNode* value) {
    return (f->resultType == 1 || (f->resultType == 2 && !asFloat)) && FloatValuedTree(f, value, true);
}

bool FlowReturnCodeable(Fonction* f, const OperationScaned& s) {
    bool calls = false;
    if (!valueCodeable(f, s.tree1, &calls)) return false;
    // the walk hands the class values back before it evaluates a return's value: a callee's
    // changes to them would land first in flow code
    return !calls || (!treeFaults(s.tree1) && !(f->classInts && f->nbClassValues > 0));
}

bool FlowStatementCalls(const OperationScaned& s) { return treeCalls(s.tree1) || treeCalls(s.tree2) || treeCalls(s.tree3); }

bool FlowInlineStore(const OperationScaned& s, bool native) {
    int h = s.codeIndex;
    if (!s.codePointer || !s.tree3) return false;
    // native: the value routine ends "xor eax,eax; ret"; bytecode: the value block
    if (native) return (h == 38 || h == 39 || h == 41 || h == 42) && endsWith(s, {0x31, 0xc0, 0xc3});
    return (h == 20 || h == 21 || h == 23 || h == 24) && ownCodeFlows(s, false);
}

FlowShape::FlowShape(Fonction* f, bool native) {
    int n = f->nbStatements;
    end.assign((size_t)n, -1);
    head.assign((size_t)n, -1);
    outer.assign((size_t)n, -1);
    breakLoop.assign((size_t)n, -1);
    flow.assign((size_t)n, 0);
    slot.assign((size_t)n, -1);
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
        if (FlowForHead(k) || FlowWhileHead(k)) {
            int e = s.jumpIndex - 1;
            ok = e > i && e < n &&
                 (FlowForHead(k) ? FlowForEnd(f->statements[e].statementKind) : FlowWhileEnd(f->statements[e].statementKind));
            end[(size_t)i] = e;
            open.push_back(i);
        } else if (FlowForEnd(k) || FlowWhileEnd(k)) {
            ok = !open.empty() && end[(size_t)open.back()] == i;
            if (!ok) break;
            head[(size_t)i] = open.back();
            open.pop_back();
            outer[(size_t)i] = innermostLoop();
        } else if (k == TYPE_SWITCH) {
            open.push_back(i);
        } else if (k == TYPE_ENDSWITCH) {
            ok = !open.empty() && f->statements[open.back()].statementKind == TYPE_SWITCH;
            if (ok) open.pop_back();
        } else if (k == TYPE_BREAK) {
            // a break leaves the innermost loop or switch
            if (!open.empty()) breakLoop[(size_t)i] = f->statements[open.back()].statementKind == TYPE_SWITCH ? -2 : open.back();
        }
    }
    if (!open.empty()) ok = false;
    if (!ok) return;

    // The loops: every statement of the body has flow code or is a return, nested loops are flow
    // code, and a break inside leaves this loop, one inside it, or one around it that is flow code.
    for (int h = 0; h < n; h++)
        if (end[(size_t)h] >= 0) flow[(size_t)h] = loopFormFlows(f, h);
    for (bool changed = true; changed;) {
        changed = false;
        for (int h = 0; h < n; h++) {
            if (!flow[(size_t)h]) continue;
            bool good = true;
            for (int k = h + 1; k < end[(size_t)h] && good; k++) {
                int kind = f->statements[k].statementKind;
                if (end[(size_t)k] >= 0) good = flow[(size_t)k] != 0;
                else if (head[(size_t)k] >= 0) good = flow[(size_t)head[(size_t)k]] != 0;
                else if (kind == TYPE_BREAK) {
                    int g = breakLoop[(size_t)k];
                    good = g == -1 || (g >= 0 && (g >= h || flow[(size_t)g]));
                } else {
                    good = kind == TYPE_RETOUR || plainFlow(f, *this, k, native);
                }
            }
            if (!good) {
                flow[(size_t)h] = 0;
                changed = true;
            }
        }
    }
    for (int h = 0; h < n; h++) {
        if (!flow[(size_t)h] || f->statements[h].statementKind != TYPE_FORFASTFIXED) continue;
        if (slots >= FLOW_MAX_FIXED) flow[(size_t)h] = 0;  // and the loops around it: none then
        else slot[(size_t)h] = slots++;
    }
    if (slots >= FLOW_MAX_FIXED) ok = false;
}

bool FlowShape::insideFlow(int i) const {
    for (int g = outer[(size_t)i]; g >= 0; g = outer[(size_t)g])
        if (flow[(size_t)g]) return true;
    return false;
}

bool FlowShape::entry(Fonction* f, int i, bool native) const {
    bool flows = end[(size_t)i] >= 0 ? flow[(size_t)i] != 0 : head[(size_t)i] < 0 && plainFlow(f, *this, i, native);
    return flows && !insideFlow(i);
}

// ---------------------------------------------------------------------------------------------
// The writer

FlowWriter::FlowWriter(Fonction* owner, const FlowShape& shape, bool nativeCode) : f(owner), sh(shape), native(nativeCode) {
    progress = false;
    for (int i = 0; i < f->nbStatements && !progress; i++) {
        const OperationScaned& s = f->statements[i];
        int k = s.statementKind;
        // a built-in this function calls may set its hook
        progress = treeCallsBuiltin(f, s.tree1) || treeCallsBuiltin(f, s.tree2) || treeCallsBuiltin(f, s.tree3) ||
                   k == TYPE_ACTION || k == TYPE_ACTIONCODE || k == TYPE_ACTIONCODEVOID ||
                   k == TYPE_ACTIONCODELINK || k == TYPE_ACTIONREC || k == TYPE_RUNNABLE || k == TYPE_VECINIT ||
                   k == TYPE_OPERATIONCHST || k == TYPE_OPERATIONTABST || (k == TYPE_OPERATION && !FlowInlineStore(s, native));
    }
}

void FlowWriter::exitHere(int i) {
    if (exited.size() <= (size_t)i) exited.resize((size_t)f->nbStatements + 1, 0);
    exited[(size_t)i] = 1;
    exitTo(i);
}

int FlowWriter::edgeLabel(int to, bool raises) {
    if (!progress && !raises) return to;
    int l = newLabel();
    deferred.push_back({l, to, raises});
    return l;
}

void FlowWriter::lineSites(FlowCallSite* before, int32_t line) {
    for (FlowCallSite* s = f->flowCallSites; s && s != before; s = s->next) s->line = line;
}

bool FlowWriter::branchFalse(OpNode* n, int no) {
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
            if (n->left && n->right) return comparisonJump(n, no, false);
            jump(no);
            return true;
        default:
            jump(no);
            return true;
    }
}

bool FlowWriter::branchTrue(OpNode* n, int yes) {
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
            return !n->left || !n->right || comparisonJump(n, yes, true);
        default:
            return true;
    }
}

bool FlowWriter::keepEntries() const {
    std::vector<int32_t> r((size_t)f->nbStatements, -1);
    bool any = false;
    for (int i = 0; i < f->nbStatements; i++)
        if (sh.entry(f, i, native) && !exitsAt(i)) {
            r[(size_t)i] = position(i);
            any = true;
        }
    if (!any) return false;
    f->flowEntry = (int32_t*)malloc(r.size() * sizeof(int32_t));
    if (!f->flowEntry) return false;
    memcpy(f->flowEntry, r.data(), r.size() * sizeof(int32_t));
    return true;
}

bool FlowWriter::unlessCoded(OpNode* t, int at, int no) {
    Checkpoint c = checkpoint();
    mark(at);
    if (branchFalse(t, no)) return true;
    rewind(c);
    return false;
}

bool FlowWriter::returnValue(const OperationScaned& s) {
    Checkpoint c = checkpoint();
    int asInt = newLabel();
    FlowCallSite* before = f->flowCallSites;
    jumpIntMode(asInt);
    bool ok = value(s.tree1, true);
    place(asInt);
    lineSites(before, s.line);
    if (ok && value(s.tree1, false)) {
        lineSites(before, s.line);
        return true;
    }
    rewind(c);
    return false;
}

bool FlowWriter::treeCodeable(OpNode* t) {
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

// A condition tree of the walk: to `no` when false; in code when it can be, else by the helper
// (to `noRaising`, as it may raise an error). True when the helper evaluates it.
bool FlowWriter::treeCondition(OpNode* t, int at, int no, int noRaising) {
    if (treeCodeable(t) && unlessCoded(t, at, no)) return false;
    unlessTruth(t, noRaising);
    return true;
}

bool FlowWriter::build() {
    int n = f->nbStatements;
    begin();
    for (int i = 0; i < n && !failed; i++) {
        place(i);
        pendingNext = i + 1;
        statement(i);
    }
    place(n);
    exitTo(n);
    for (size_t k = 0; k < deferred.size() && !failed; k++) {
        Deferred d = deferred[k];
        place(d.label);
        pendingNext = EXIT_NONE;
        edge(d.to, d.raises, false);
    }
    if (!failed) finish();
    return !failed;
}

void FlowWriter::statement(int i) {
    OperationScaned& s = f->statements[i];
    if (sh.end[(size_t)i] >= 0 || sh.head[(size_t)i] >= 0) {
        int h = sh.end[(size_t)i] >= 0 ? i : sh.head[(size_t)i];
        if (!sh.flow[(size_t)h]) exitHere(i);
        else if (h == i) loopHead(i);
        else loopEnd(i, h);
        return;
    }
    if (!plainFlow(f, sh, i, native)) {
        exitHere(i);
        return;
    }
    switch (s.statementKind) {
        case TYPE_OPGENERATED: {
            bool calls = false;
            for (int j = i; j < s.jumpIndex && j < f->nbStatements; j++) calls = calls || FlowStatementCalls(f->statements[j]);
            if (statementFaults(f, i)) mark(i);
            ownCode(s);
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
            if (statementFaults(f, i)) mark(i);
            ownCode(s);
            unlessOwnCondition(edgeLabel(s.jumpIndex, false));
            edge(i + 1, false, true);
            return;
        case TYPE_CONDITIONQ:
            unlessQuickInt(s.tree1, edgeLabel(s.jumpIndex, false));
            edge(i + 1, false, true);
            return;
        case TYPE_CONDITIONQF:
            unlessQuickFloat(s.tree1, false, edgeLabel(s.jumpIndex, false));
            edge(i + 1, false, true);
            return;
        case TYPE_CONDITION:
            unlessTruth(s.tree1, edgeLabel(s.jumpIndex, true));
            edge(i + 1, true, true);
            return;
        case TYPE_BREAK: {
            int g = sh.breakLoop[(size_t)i];
            edge(g >= 0 ? f->statements[g].jumpIndex : i + 1, false, true);
            return;
        }
        case TYPE_RETOUR:
            if (statementFaults(f, i)) mark(i);
            if (!returnValue(s)) exitHere(i);
            return;
        case TYPE_OPERATION:
            if (FlowInlineStore(s, native)) {
                if (statementFaults(f, i)) mark(i);
                ownCode(s);
                store(s);
                edge(i + 1, FlowStatementCalls(s), true);
                return;
            }
            statementHelper(i);
            edge(i + 1, true, true);
            return;
        default:
            statementHelper(i);
            edge(i + 1, true, true);
            return;
    }
}

void FlowWriter::loopHead(int h) {
    OperationScaned& s = f->statements[h];
    int k = s.statementKind;
    int exit = s.jumpIndex;
    if (k == TYPE_FORFAST || k == TYPE_FORFASTFIXED) {
        bool raises = !OpIntLeaf(s.tree2) && !OpFloatLeaf(s.tree2);  // the start computed by the helper
        forFastHead(s, sh.slot[(size_t)h], edgeLabel(exit, raises));
        edge(h + 1, raises, true);
    } else if (k == TYPE_FOR) {
        forStart(s);
        bool helped = treeCondition(s.tree3, h, edgeLabel(exit, false), edgeLabel(exit, true));
        edge(h + 1, helped, true);
    } else if (k == TYPE_WHILEQ) {
        unlessQuickInt(s.tree1, edgeLabel(exit, false));
        edge(h + 1, false, true);
    } else if (k == TYPE_WHILEQF) {
        unlessQuickFloat(s.tree1, true, edgeLabel(exit, false));
        edge(h + 1, false, true);
    } else {
        bool helped = treeCondition(s.tree1, h, edgeLabel(exit, false), edgeLabel(exit, true));
        edge(h + 1, helped, true);
    }
}

void FlowWriter::loopEnd(int e, int h) {
    OperationScaned& hs = f->statements[h];
    int k = f->statements[e].statementKind;
    if (k == TYPE_NEXTFAST || k == TYPE_NEXTFASTFIXED) {
        pendingNext = e + 1;
        if (!progress) {
            forFastTurn(hs, sh.slot[(size_t)h], h + 1);
            return;
        }
        forFastNext(hs, sh.slot[(size_t)h], edgeLabel(e + 1, false));
    } else if (k == TYPE_NEXT) {
        addStep(hs);
        treeCondition(hs.tree3, e | FLOW_CONDITION, edgeLabel(e + 1, false), edgeLabel(e + 1, true));
    } else if (k == TYPE_ENDWHILEQ) {
        pendingNext = e + 1;
        if (!progress) {
            whileTurn(hs.tree1, h + 1);
            return;
        }
        unlessQuickInt(hs.tree1, edgeLabel(e + 1, false));
    } else if (k == TYPE_ENDWHILEQF) {
        unlessQuickFloat(hs.tree1, true, edgeLabel(e + 1, false));
    } else {
        treeCondition(hs.tree1, e | FLOW_CONDITION, edgeLabel(e + 1, false), edgeLabel(e + 1, true));
    }
    // back to the body: a pending error (another thread's too) stops the loop there
    pendingNext = EXIT_NONE;
    turn(h + 1);
}

// ---------------------------------------------------------------------------------------------
// Helpers

namespace {
void leaveMarked(Fonction* f) {
    function_in_execution = f;
    if (f->program) f->program->running.store(f, std::memory_order_relaxed);
}
}  // namespace

// The helpers below are called by flow code, native code among it, which has no unwinding tables:
// each is a boundary that raises what the run-time code under it throws (a failed allocation) as
// the script's error, after which the code stops as after a built-in's error.

int FlowStatement(Fonction* f, int i) {
    OperationScaned& s = f->statements[i];
    SCRIPT_RUNTIME_ERROR_LINE.store(s.line, std::memory_order_relaxed);
    try {
        f->plainStatement(s, f->callArgs);
    } catch (...) {
        ScriptRaiseThrown();
    }
    leaveMarked(f);
    return 0;
}

int FlowTruth(Fonction* f, OpNode* tree) {
    bool c = false;
    try {
        c = f->EvalueOpTreeBoolean(tree);
    } catch (...) {
        ScriptRaiseThrown();
    }
    leaveMarked(f);
    return c ? 1 : 0;
}

int FlowForStart(Fonction* f, const OperationScaned* s) {
    int v = 0;
    bool failed = false;
    try {
        v = f->IntNodeRecursEvalueSymbolicExpression(s->tree2);
    } catch (...) {
        failed = true;
        ScriptRaiseThrown();
    }
    leaveMarked(f);
    return failed || ScriptCallFailed(*s) ? *s->tree1->intPtr : v;
}

int FlowQuickFloat(OpNode* tree, int whileForm) { return QuickFloatTruth(tree, whileForm != 0) ? 1 : 0; }

namespace {
template <class T>
void copyEach(T* d, const T* s, int n) {
    for (int k = 0; k < n; k++) {
        d[k] = s[k];
        __asm__ volatile("" ::: "memory");  // kept a loop of single moves
    }
}
}  // namespace

FlowCallSite* FlowNewCallSite(Fonction* f, const OpNode* n, Fonction* callee, void* R, bool asFloat) {
    FlowCallSite* s = new FlowCallSite();
    s->caller = f;
    s->callee = callee;
    s->recursive = n->kind == NODE_RECURSIVE_CALL;
    for (const OpNode* a = n->sub; a && s->recursive && !s->framedFirst; a = a->sub) s->framedFirst = treeCalls(a->right);
    s->asFloat = asFloat;
    s->result = R;
    s->next = f->flowCallSites;
    f->flowCallSites = s;
    return s;
}

bool FlowSiteArguments(FlowCallSite* s, OpNode* n, const std::function<void*(OpNode*)>& intValue,
                       const std::function<void*(OpNode*)>& floatValue, const std::function<void*(void*)>& truncated) {
    Fonction* f = s->caller;
    int ftop = f->codeFloatCellCount, itop = f->codeIntCellCount;
    bool ok = true;
    int j = 0;
    for (OpNode* a = n->sub; a && j < FONCTION_MAX_PARAMS; a = a->sub, j++) {
        uint32_t t = s->callee->params[j].type;
        if (t == VAR_INT && s->recursive && !FloatValuedTree(f, a->right)) s->args[j] = intValue(a->right);
        else if (t == VAR_INT) s->args[j] = truncated(floatValue(a->right));
        else if (t == VAR_FLOAT) s->args[j] = floatValue(a->right);
        else ok = false;
    }
    s->argCount = (int16_t)j;
    int fl = ftop, il = itop;
    if (s->result >= (void*)f->codeFloatCells && s->result < (void*)(f->codeFloatCells + CODE_CELLS))
        fl = (int)((float*)s->result - f->codeFloatCells);
    if (s->result >= (void*)f->codeIntCells && s->result < (void*)(f->codeIntCells + CODE_CELLS))
        il = (int)((int32_t*)s->result - f->codeIntCells);
    s->floats = (int16_t)(fl < ftop ? fl : ftop);
    s->ints = (int16_t)(il < itop ? il : itop);
    s->bytes = f->codeByteCellCount;
    return ok;
}

namespace {
// The frame of a recursive call whose arguments call: saved before them, as the walk saves it; a
// frame refused (too deep) is counted, so that the call ends without running or restoring one.
void saveFrame(FlowCallSite* s) {
    Fonction* f = s->caller;
    // inside the arguments of a call whose frame was refused: the walk computes none of them
    if (f->refusedFrames() > 0) {
        f->refusedFrames()++;
        return;
    }
    SCRIPT_RUNTIME_ERROR_LINE.store(s->line, std::memory_order_relaxed);
    if (f->plainFrames && f->frameDepth() < RECURSION_FRAMES) {
        f->pushValues();
    } else if (!f->PUSH()) {
        SetScriptRuntimeError("Recursion too deep.");
        f->refusedFrames()++;
    }
}

}  // namespace

void FlowSaveFrame(FlowCallSite* s) {
    try {
        saveFrame(s);
    } catch (...) {
        // (refused as a frame past the full depth is: the call ends without running or restoring one)
        ScriptRaiseThrown();
        if (s->caller->runIfAny()) s->caller->refusedFrames()++;
    }
}

bool FlowTakeRefusedFrame(Fonction* f) {
    // frames are refused only at the full depth, where every later one is refused too, so the
    // refusals outstanding are the innermost calls: the ending call is one of them
    if (f->refusedFrames() <= 0) return false;
    f->refusedFrames()--;
    return true;
}

namespace {
void flowCall(FlowCallSite* s) {
    static_assert(sizeof(s->args) / sizeof(s->args[0]) == FONCTION_MAX_PARAMS, "one argument cell per parameter");
    Fonction* f = s->caller;
    Fonction* c = s->callee;
    // a call in the arguments of a call whose frame was refused: the walk never makes it
    if (s->recursive && !s->framedFirst && f->refusedFrames() > 0) {
        if (s->asFloat) *(float*)s->result = 0;
        else *(int32_t*)s->result = 0;
        return;
    }
    // the cells in use (a few, kept on the stack; more on the heap): saved one by one, as the
    // code has just stored them (a wider read would wait for those stores)
    constexpr int FEW = 16;
    float fewFloats[FEW];
    int32_t fewInts[FEW];
    unsigned char fewBytes[FEW];
    bool few = s->floats <= FEW && s->ints <= FEW && s->bytes <= FEW;
    float* floats = few ? fewFloats : new float[CODE_CELLS];
    int32_t* ints = few ? fewInts : new int32_t[CODE_CELLS];
    unsigned char* bytes = few ? fewBytes : new unsigned char[CODE_CELLS];
    copyEach(floats, f->codeFloatCells, s->floats);
    copyEach(ints, f->codeIntCells, s->ints);
    copyEach(bytes, f->codeByteCells, s->bytes);
    SCRIPT_RUNTIME_ERROR_LINE.store(s->line, std::memory_order_relaxed);
    float vf = 0;
    int32_t vi = 0;
    bool framed = true;
    if (s->framedFirst) {
        framed = !FlowTakeRefusedFrame(f);
    } else if (s->recursive && f->plainFrames && f->frameDepth() < RECURSION_FRAMES) {
        f->pushValues();
    } else if (s->recursive && !f->PUSH()) {
        SetScriptRuntimeError("Recursion too deep.");
        framed = false;
    }
    // a callee running already, reached again through other functions: its frame kept likewise
    ReenteredFrame reentered(f, c);
    if (reentered.refused) framed = false;
    if (framed) {
        for (int j = 0; j < s->argCount; j++) {
            if (!s->args[j]) continue;
            Variable& P = c->params[j];
            if (P.type == VAR_INT) P.intValue = *(const int32_t*)s->args[j];
            else P.floatValue = *(const float*)s->args[j];
        }
        try {
            if (s->asFloat) vf = c->floatExecute(f->callArgs, nullptr);
            else vi = c->intExecute(f->callArgs, nullptr);
        } catch (...) {
            ScriptRaiseThrown();  // (the frame and the cells are put back below)
        }
        if (s->recursive) {
            if (f->plainFrames && f->frameDepth() > 0) f->popValues();
            else f->POP();
        }
    }
    copyEach(f->codeFloatCells, floats, s->floats);
    copyEach(f->codeIntCells, ints, s->ints);
    copyEach(f->codeByteCells, bytes, s->bytes);
    if (!few) {
        delete[] floats;
        delete[] ints;
        delete[] bytes;
    }
    if (s->asFloat) *(float*)s->result = vf;
    else *(int32_t*)s->result = vi;
}

}  // namespace

void FlowCall(FlowCallSite* s) {
    try {
        flowCall(s);
    } catch (...) {
        ScriptRaiseThrown();
        if (s->asFloat) *(float*)s->result = 0;
        else *(int32_t*)s->result = 0;
    }
}

int FlowProgress(Fonction* f, int w) {
    try {
        if (f->progressCallback) f->progressCallback((float)w / (float)f->nbStatements);
    } catch (...) {
        ScriptRaiseThrown();
    }
    return 0;
}
