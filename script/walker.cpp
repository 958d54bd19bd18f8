// The statement walkers: a compiled function's statements run one after the other by kind, with
// the loop and switch state of one execution on its own stacks; and the start of parallel
// functions on threads of their own.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <pthread.h>
#include <thread>
#include <type_traits>
#include <vector>

#include "script/bytecode.h"
#include "script/debuglog.h"
#include "script/fastmath.h"
#include "script/flow.h"
#include "script/fonction.h"
#include "script/native.h"
#include "script/opnode.h"
#include "script/operationscaned.h"
#include "script/parallelslots.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/walk.h"

__thread int32_t WalkNesting = 0;
__thread const char* WalkStackFloor = nullptr;
__thread ThreadRun* RunRecords = nullptr;
__thread int32_t RunRecordSlots = 0;

namespace {
constexpr size_t STACK_MARGIN = 512 * 1024;

// The run slots: given to script functions as they are compiled, on whichever thread compiles
// them, and given again once freed (their records are back at 0 on every thread by then: a
// function is released only when none of its runs is open, and its frames go first). Never
// destroyed: the functions of programs that live until the process ends free their slots after
// the static objects go.
struct RunSlots {
    std::mutex lock;
    std::vector<int32_t> freed;
    int32_t given = 0;
};
RunSlots& runSlots() {
    static RunSlots* slots = new RunSlots;
    return *slots;
}

// Every thread's table of records, so that the frames of a function whose contents go are freed
// on each thread. A thread grows its own table, and its end frees it, under the lock; it reads
// and writes its records without it (another thread frees only the frames of a function that
// runs nowhere).
struct RunTable {
    ThreadRun** records;
    int32_t* slots;
};
struct RunTables {
    std::mutex lock;
    std::vector<RunTable> tables;
};
RunTables& runTables() {
    static RunTables* tables = new RunTables;
    return *tables;
}

void freeFrames(ThreadRun& r) {
    if (r.locals)
        for (int i = 0; i < RECURSION_FRAMES * r.localCount; i++) {
            Variable& v = r.locals[i];
            if (v.fixedText && v.text && r.owner) {
                r.owner->LetGoText(v.text, false);
                v.text = nullptr;
            }
            v.releaseNoName();
        }
    delete[] r.locals;
    delete[] r.params;
    r = ThreadRun{};
}

// Frees the thread's table and its frames when the thread ends.
struct RunRecordTable {
    bool listed = false;
    ~RunRecordTable() {
        if (!listed) return;
        RunTables& t = runTables();
        std::lock_guard<std::mutex> hold(t.lock);
        for (size_t i = 0; i < t.tables.size(); i++)
            if (t.tables[i].records == &RunRecords) {
                t.tables.erase(t.tables.begin() + (ptrdiff_t)i);
                break;
            }
        for (int32_t k = 0; k < RunRecordSlots; k++) freeFrames(RunRecords[k]);
        free(RunRecords);
        RunRecords = nullptr;
        RunRecordSlots = 0;
    }
};
thread_local RunRecordTable runRecordTable;
}  // namespace

void Fonction::TakeRunSlot() {
    if (runSlot >= 0) return;
    RunSlots& r = runSlots();
    std::lock_guard<std::mutex> hold(r.lock);
    if (!r.freed.empty()) {
        runSlot = r.freed.back();
        r.freed.pop_back();
    } else {
        runSlot = r.given++;
    }
}

void Fonction::ReleaseThreadFrames() {
    if (runSlot < 0) return;
    RunTables& t = runTables();
    std::lock_guard<std::mutex> hold(t.lock);
    for (const RunTable& table : t.tables)
        if (runSlot < *table.slots) freeFrames((*table.records)[runSlot]);
}

void Fonction::FreeRunSlot() {
    if (runSlot < 0) return;
    ReleaseThreadFrames();
    RunSlots& r = runSlots();
    std::lock_guard<std::mutex> hold(r.lock);
    r.freed.push_back(runSlot);
    runSlot = -1;
}

ThreadRun& RunRecordGrown(Fonction* f) {
    RunRecordTable& table = runRecordTable;
    f->TakeRunSlot();
    const int32_t k = f->runSlot;
    if (k < RunRecordSlots) return RunRecords[k];
    RunTables& t = runTables();
    std::lock_guard<std::mutex> hold(t.lock);
    int32_t n = RunRecordSlots < 64 ? 64 : RunRecordSlots;
    while (n <= k) n *= 2;
    const uintptr_t from = (uintptr_t)RunRecords;
    auto* grown = (ThreadRun*)realloc(RunRecords, (size_t)n * sizeof(ThreadRun));
    if (!grown) throw std::bad_alloc();  // as the frames' own allocation does
    memset((void*)(grown + RunRecordSlots), 0, (size_t)(n - RunRecordSlots) * sizeof(ThreadRun));
    if (from && from != (uintptr_t)grown) ByteCodeRecordsMoved(from, (uintptr_t)grown);
    RunRecords = grown;
    RunRecordSlots = n;
    if (!table.listed) {
        t.tables.push_back({&RunRecords, &RunRecordSlots});
        table.listed = true;
    }
    return RunRecords[k];
}

bool WalkFindStackFloor(const char* here) {
    pthread_attr_t attr;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &low, &size);
        pthread_attr_destroy(&attr);
    }
    // an unknown stack keeps only the nesting limit
    WalkStackFloor = low && size > STACK_MARGIN * 2 ? (const char*)low + STACK_MARGIN : (const char*)1;
    return here > WalkStackFloor;
}

namespace {

constexpr int OPEN_LOOPS = 16;  // the compiler refuses deeper nestings of for and of while loops

struct ForEntry {
    int32_t* loopVariable;
    int32_t* boundPointer;
    int32_t boundValue;
    int32_t loopStep;
    int32_t headIndex;
    int32_t bodyIndex;
    int32_t exitIndex;   // the statement after the loop's end, where a break continues
    int32_t whileDepth;  // the while and switch depths when the loop was entered: a break
    int32_t switchDepth; // leaves the loops and switches opened inside it
};

struct SwitchEntry {
    int32_t exitIndex;   // the statement after the switch's end
    int32_t whileDepth;
};

// The machine's compare of two floats: an unordered pair (a NaN) makes "==", "<" and "<=" true.
bool floatCompare(int kind, float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return kind == NODE_EQ || kind == NODE_LT || kind == NODE_LE;
    switch (kind) {
        case NODE_EQ: return a == b;
        case NODE_GE: return a >= b;
        case NODE_LE: return a <= b;
        case NODE_GT: return a > b;
        case NODE_LT: return a < b;
        case NODE_NE: return a != b;
        default: return true;
    }
}

bool intCompare(int kind, int32_t a, int32_t b) {
    switch (kind) {
        case NODE_EQ: return a == b;
        case NODE_GE: return a >= b;
        case NODE_LE: return a <= b;
        case NODE_GT: return a > b;
        case NODE_LT: return a < b;
        case NODE_NE: return a != b;
        default: return true;
    }
}


// The loop head of the loop end i (the nearest unmatched head before it).
int loopHeadOf(const Fonction* f, int i) {
    bool forEnd = f->statements[i].statementKind == TYPE_NEXT;
    int depth = 0;
    for (int j = i - 1; j >= 0; j--) {
        int k = f->statements[j].statementKind;
        bool head = forEnd ? (k == TYPE_FOR || k == TYPE_FORFAST || k == TYPE_FORFASTFIXED)
                           : (k == TYPE_WHILE || k == TYPE_WHILEQ || k == TYPE_WHILEQF);
        bool end = forEnd ? (k == TYPE_NEXT || k == TYPE_NEXTFAST || k == TYPE_NEXTFASTFIXED)
                          : (k == TYPE_ENDWHILE || k == TYPE_ENDWHILEQ || k == TYPE_ENDWHILEQF);
        if (end) depth++;
        else if (head && depth-- == 0) return j;
    }
    return -1;
}

int switchEnd(const Fonction* f, int i) {
    // the end of the switch whose CASE or body holds statement i: the first ENDSWITCH at the
    // same nesting
    int depth = 0;
    for (int j = i; j < f->nbStatements; j++) {
        int k = f->statements[j].statementKind;
        if (k == TYPE_SWITCH && j != i) depth++;
        else if (k == TYPE_ENDSWITCH) {
            if (depth == 0) return j;
            depth--;
        }
    }
    return f->nbStatements;
}

}  // namespace

bool QuickIntTruth(const OpNode* t) {
    if (!t || !t->left || !t->right || !t->left->intPtr || !t->right->intPtr) return true;
    return intCompare(t->kind, *t->left->intPtr, *t->right->intPtr);
}

bool QuickFloatTruth(const OpNode* t, bool whileForm) {
    if (!t || !t->left || !t->right || !t->left->floatPtr || !t->right->floatPtr) return true;
    float a = *t->left->floatPtr, b = *t->right->floatPtr;
    float truncated = std::isfinite(b) ? std::trunc(b) : b;
    if (t->kind == NODE_EQ) return floatCompare(NODE_EQ, a, truncated);
    if (t->kind == NODE_NE && whileForm) return !floatCompare(NODE_EQ, a, truncated);
    return floatCompare(t->kind, a, b);
}

void Fonction::runCode(OperationScaned& s) {
    if (s.actionCode) s.actionCode->Exec();
    else if (s.valueCode) NativeRun(s.valueCode);
}

void Fonction::plainStatement(OperationScaned& s, void* args) {
    auto callee = [&]() -> Fonction* { return s.tree1 ? CalleeOf(this, s.tree1->value) : nullptr; };
    switch (s.statementKind) {
        case TYPE_OPERATION:
            if (s.codePointer) s.codePointer(&s);
            break;
        case TYPE_ACTION: {
            Fonction* c = callee();
            if (!c) {
                if (s.textCall) DoXFunction((unsigned char)s.textB[1] - 128, s.textB + 2, s.textCall);
                else RunMethodStatement(s.textB);
                break;
            }
            ReenteredFrame frame(this, c);
            if (frame.refused) break;
            // a variadic call's arguments were made at the compile
            if (s.tree1->sub) callOnTrees<float>(c, s.tree1->sub, args);
            else c->walk<float>(args, nullptr);
            break;
        }
        case TYPE_ACTIONCODELINK:
            runCode(s);
            break;
        case TYPE_ACTIONCODE: {
            Fonction* c = callee();
            // the code moves the arguments into the callee's parameters: its frame kept before
            ReenteredFrame frame(this, c);
            if (frame.refused) break;
            runCode(s);
            if (c) c->floatExecute(args, nullptr);
            break;
        }
        case TYPE_ACTIONCODEVOID:
            if (Fonction* c = callee()) {
                ReenteredFrame frame(this, c);
                if (!frame.refused) c->floatExecute(args, nullptr);
            }
            break;
        case TYPE_ACTIONREC: {
            Fonction* c = callee();
            if (!c) break;
            if (!PUSH()) {
                SetScriptRuntimeError("Recursion too deep.");
                break;
            }
            if (s.tree1->sub) {
                AffecteValeursParametresFonctionTreeREC(this, c, s.tree1->sub);
                c->floatExecute(args, nullptr);
                if (c->hasStringParams) AffecteValeursParametresFonctionTreeReturn(this, c, s.tree1->sub, c->params);
            } else {
                c->floatExecute(args, nullptr);
            }
            POP();
            break;
        }
        case TYPE_RUNNABLE:
            if (Fonction* c = callee()) c->Run();
            break;
        case TYPE_VECINIT:
            vecInit(&s);
            break;
        case TYPE_OPERATIONCHST:
            AffectationFloatStructureChar(FloatNodeRecursEvalueSymbolicExpression(s.tree1), s.textB, s.tree3);
            break;
        case TYPE_OPERATIONTABST: {
            float v = FloatNodeRecursEvalueSymbolicExpression(s.tree1);
            if (s.textB && s.textB[0] == '=') AffectationFloatN2(v, s.tree3);
            break;
        }
        default:
            break;
    }
}

int Fonction::flowRedo(int i) {
    OperationScaned& s = statements[i];
    int h = loopHeadOf(this, i);
    if (h < 0) return i + 1;
    OpNode* t = s.statementKind == TYPE_NEXT ? statements[h].tree3 : statements[h].tree1;
    return EvalueOpTreeBoolean(t) ? h + 1 : i + 1;
}

namespace {

// The programs this thread walks, in the order its walks entered them (a program's entry goes
// when its last walk on the thread ends, which is before the walks entered earlier end), each
// with the count of its walks open here: a thread counts once among a program's walkers from its
// first walk of that program to the end of its last, whichever program's walk it came from.
struct WalkedProgram {
    Program* program;
    int32_t open;
};
constexpr int WALKED_PROGRAMS = 16;
__thread WalkedProgram walkedPrograms[WALKED_PROGRAMS];
__thread int32_t walkedCount = 0;

// A walk's count on its thread (WalkNesting) and among its program's walkers, given back on
// every way out of the walk, an exception thrown through it (a failed allocation) included.
class WalkCounted {
public:
    explicit WalkCounted(Program* p) : nesting(WalkNesting) {
        if (!p) return;
        int k = walkedCount - 1;
        while (k >= 0 && walkedPrograms[k].program != p) k--;
        if (k >= 0) {
            walkedPrograms[k].open++;
            entry = k;
            return;
        }
        p->WalkEntered();
        program = p;
        // (past the table's room the walk is counted on its own: a thread counted twice only
        // keeps blocks a little longer)
        if (walkedCount < WALKED_PROGRAMS) {
            entry = walkedCount++;
            walkedPrograms[entry] = {p, 1};
        }
    }
    ~WalkCounted() {
        WalkNesting = nesting;
        if (entry >= 0 && --walkedPrograms[entry].open > 0) return;
        if (entry >= 0) {
            program = walkedPrograms[entry].program;
            walkedCount = entry;
        }
        if (program) program->WalkLeft();
    }
    WalkCounted(const WalkCounted&) = delete;
    WalkCounted& operator=(const WalkCounted&) = delete;

private:
    int32_t nesting;
    int32_t entry = -1;
    Program* program = nullptr;
};

}  // namespace

// What a built-in throws (a failed allocation) is raised as the script's error, its answer -1.
template <class R>
R Fonction::builtinCall(Variable* a) {
    try {
        switch (builtinKind) {
            case 1: return intEntry ? (R)intEntry(a) : 0;
            case 2:
                if (!floatEntry) return 0;
                if constexpr (std::is_same<R, int>::value) return ScriptTrunc(floatEntry(a));
                else return floatEntry(a);
            case 3: return programEntry ? (R)programEntry(a, program) : 0;
            default: return 0;
        }
    } catch (...) {
        return (R)ScriptRaiseThrown();
    }
}

template <class R>
R Fonction::walk(void* args, Variable* records) {
    // the bookkeeping globals are read by whoever reports an error: no ordering is needed
    SCRIPT_RUNTIME_ERROR_FN_CALLED.store(name, std::memory_order_relaxed);
    if (program && name && name[0] &&
        (this == program->openFunction || this == program->loopFunction || this == program->closeFunction)) {
        SCRIPT_RUNTIME_ERROR_BOUNDS.store(0, std::memory_order_relaxed);
        SCRIPT_RUNTIME_ERROR_LINE_PREV_BOUNDS.store(-1, std::memory_order_relaxed);
    }
    if (builtinKind != 0) return builtinCall<R>(records ? records : params);
    if (WalkNesting >= SCRIPT_MAX_NESTING || !WalkStackRoomLeft()) {
        SetScriptRuntimeError("Recursion too deep.");
        return 0;
    }
    // a thread's first walk of the program is counted (blocks let go meanwhile wait for it)
    WalkCounted counted(program);
    WalkNesting++;
    WalkExit exit = walkBegin(args, SCRIPT_RUNTIME_ERROR_LINE.load(std::memory_order_relaxed));
    // The first statement's flow code, as the walk's first turn runs it, before the walk's own
    // state is set up: a function whose flow code returns needs none.
    R value;
    if (nbStatements > 0 && flowEntry && flowEntry[0] >= 0 && (flowCode || flowProgram) &&
        !SCRIPT_RUNTIME_ERROR.load(std::memory_order_acquire)) {
        firstStatement();
        int answer;
        try {
            answer = runFlow(0, std::is_same<R, int>::value);
        } catch (...) {
            // (what the walk's end would give back: its run counted no more)
            leaveWalk(exit);
            runEnded();
            throw;
        }
        value = flowEnd<R>(exit, answer);
    } else {
        value = steps<R>(exit, 0, 0);
        WalkNesting--;
    }
    return value;
}

namespace {
intptr_t threadPointer() {
    intptr_t tp;
    __asm__("mov %%fs:0, %0" : "=r"(tp));
    return tp;
}
}  // namespace

int32_t FlowThreadOffset(FlowThreadValue which) {
    const void* at = which == FLOW_NESTING ? (const void*)&WalkNesting
                   : which == FLOW_STACK_FLOOR ? (const void*)&WalkStackFloor
                   : which == FLOW_LOOK_DUE    ? (const void*)&SCRIPT_LOOK_DUE
                   : which == FLOW_RUN_COUNTS  ? (const void*)&RunRecords
                   : which == FLOW_RUN_SLOTS   ? (const void*)&RunRecordSlots
                                               : (const void*)&function_in_execution;
    return (int32_t)((intptr_t)at - threadPointer());
}

void FlowNativeFinish(FlowCallSite* s, int answer, const char* savedFn, int32_t savedLine) {
    Fonction* c = s->callee;
    Fonction::WalkExit exit{c->callArgs, savedFn, savedLine};
    if (c == s->caller) c->runBegun();  // the code counts no call of the function itself: the walk's end does

    // (a boundary: no exception may pass the generated code that called it)
    try {
        if (s->asFloat) c->codeFloatCells[0] = c->flowEnd<float>(exit, answer);
        else c->codeIntCells[0] = c->flowEnd<int>(exit, answer);
    } catch (...) {
        ScriptRaiseThrown();
        WalkNesting--;  // flowEnd's, which the exception passed (the walk gave back its own)
        if (s->asFloat) c->codeFloatCells[0] = 0;
        else c->codeIntCells[0] = 0;
    }
}

int Fonction::runFlow(int i, bool intValue) {
    return flowCode ? NativeRunFlow(flowCode, flowCode + flowEntry[i], intValue) : ByteCodeRunFlow(this, flowEntry[i], intValue);
}

void Fonction::flowAnswer(int r, int* i, int* redo) {
    if (r < FLOW_FAULT) {
        *i = r;
        *redo = 0;
    } else {
        *i = r & (FLOW_CONDITION - 1);
        *redo = r & FLOW_CONDITION ? 2 : 1;
    }
}

template <class R>
[[gnu::noinline]] R Fonction::steps(const WalkExit& exit, int i, int redo) {
    void* args = exit.args;
    // what the walk's end gives back, given back too when an exception passes the walk (its run
    // counted no more: a later call would keep its frame as for a call reaching it again)
    struct Unwound {
        Fonction* f;
        const WalkExit& exit;
        bool open;
        ~Unwound() {
            if (!open) return;
            f->leaveWalk(exit);
            f->runEnded();
        }
    } unwound{this, exit, true};
    auto leave = [&]() {
        unwound.open = false;
        leaveWalk(exit);
    };
    ForEntry fors[OPEN_LOOPS];
    int32_t whileHead[OPEN_LOOPS + 1];
    SwitchEntry switches[OPEN_LOOPS];
    int d = 0, wd = 0, sd = 0;
    // A statement that faulted in flow code runs again with the error pending, as the walk would
    // have finished it (the loop end whose condition faulted: that condition only).
    while (i < nbStatements) {
        if (!redo && ScriptLookDue()) ScriptLook();
        if (!redo)
            if (const char* message = SCRIPT_RUNTIME_ERROR.load(std::memory_order_acquire)) {
                SCRIPT_RUNTIME_ERROR_FN = name;
                printfX("%s[%d]: %s\n", name ? name : "", i, message);
                break;
            }
        OperationScaned& s = statements[i];
        SCRIPT_RUNTIME_ERROR_LINE.store(s.line, std::memory_order_relaxed);
        if (program) program->running.store(this, std::memory_order_relaxed);
        function_in_execution = this;
        if (!redo && flowEntry && flowEntry[i] >= 0 && (flowCode || flowProgram) && !progressCallback) {
            int r = runFlow(i, std::is_same<R, int>::value);
            if (r == FLOW_RETURN) {
                leave();
                runEnded();
                if constexpr (std::is_same<R, int>::value) return codeIntCells[0];
                else return codeFloatCells[0];
            }
            flowAnswer(r, &i, &redo);
            continue;
        }
        int w = i + 1;
        int redone = redo;
        redo = 0;
        if (redone == 2) w = flowRedo(i);
        else switch (s.statementKind) {
            case TYPE_OPERATION: case TYPE_ACTION: case TYPE_ACTIONCODELINK: case TYPE_ACTIONCODE:
            case TYPE_ACTIONCODEVOID: case TYPE_ACTIONREC: case TYPE_RUNNABLE: case TYPE_VECINIT:
            case TYPE_OPERATIONCHST: case TYPE_OPERATIONTABST:
                plainStatement(s, args);
                break;
            case TYPE_CONDITION:
                if (!EvalueOpTreeBoolean(s.tree1)) w = s.jumpIndex;
                break;
            case TYPE_RETOUR: {
                leave();
                // the run ends once its value is known: a call in the value reaches it running
                struct Ended {
                    Fonction* f;
                    ~Ended() { f->runEnded(); }
                } ended{this};
                // A typed function's value does not depend on the caller's use of it: worked out
                // in floats, cut toward zero for an int function (int f() { return 1.5; } gives 1).
                if (s.fractionalValue && (resultType == 1 || (resultType == 2 && std::is_same<R, int>::value))) {
                    const int32_t v = ScriptTrunc(FloatNodeRecursEvalueSymbolicExpression(s.tree1));
                    if constexpr (std::is_same<R, int>::value) return v;
                    else return (float)v;
                }
                if constexpr (std::is_same<R, int>::value) return IntNodeRecursEvalueSymbolicExpression(s.tree1);
                else return FloatNodeRecursEvalueSymbolicExpression(s.tree1);
            }
            case TYPE_FINCONDITION: case TYPE_CASE:
                break;
            case TYPE_ELSE:
                w = s.jumpIndex;
                break;
            case TYPE_FOR: case TYPE_FORFAST: case TYPE_FORFASTFIXED: {
                if (d >= OPEN_LOOPS) {  // the compiler's limit keeps this from happening
                    SetScriptRuntimeError("Too many nested loops.");
                    break;
                }
                ForEntry& e = fors[d];
                e = ForEntry{nullptr, nullptr, 0, s.step, i, i + 1, s.jumpIndex, wd, sd};
                bool enter;
                OpNode* bound = s.tree3 ? s.tree3->right : nullptr;
                // (a start whose call of a script function failed leaves the variable as it was)
                if (s.statementKind == TYPE_FOR) {
                    if (s.tree1 && s.tree1->intPtr) {
                        e.loopVariable = s.tree1->intPtr;
                        int v = IntNodeRecursEvalueSymbolicExpression(s.tree2);
                        if (!ScriptCallFailed(s)) *e.loopVariable = v;
                        if (s.tree3 && s.tree3->kind == NODE_LT && bound && bound->intPtr) e.boundPointer = bound->intPtr;
                    } else {
                        int v = IntNodeRecursEvalueSymbolicExpression(s.tree2);
                        if (!ScriptCallFailed(s)) AffectationIntN2(v, s.tree1);
                    }
                    enter = e.boundPointer ? *e.loopVariable < *e.boundPointer : EvalueOpTreeBoolean(s.tree3);
                } else {
                    e.loopVariable = s.tree1->intPtr;
                    e.boundPointer = bound->intPtr;
                    if (s.statementKind == TYPE_FORFAST) {
                        int v = IntNodeRecursEvalueSymbolicExpression(s.tree2);
                        if (!ScriptCallFailed(s)) *e.loopVariable = v;
                        enter = *e.loopVariable < *e.boundPointer;
                    } else {
                        *e.loopVariable = s.tree2->value;
                        e.boundValue = *e.boundPointer;
                        enter = *e.loopVariable < e.boundValue;
                    }
                }
                if (enter) d++;
                else w = s.jumpIndex;
                break;
            }
            case TYPE_NEXT: {
                if (d == 0) break;
                ForEntry& e = fors[d - 1];
                OperationScaned& h = statements[e.headIndex];
                if (e.loopVariable) *e.loopVariable += h.step;
                else AffectationAddIntN2((float)h.step, h.tree1);
                if (EvalueOpTreeBoolean(h.tree3)) w = e.bodyIndex;
                else d--;
                break;
            }
            case TYPE_NEXTFAST: case TYPE_NEXTFASTFIXED: {
                if (d == 0) break;
                ForEntry& e = fors[d - 1];
                bool fixed = s.statementKind == TYPE_NEXTFASTFIXED;
                int32_t v = (int32_t)((uint32_t)*e.loopVariable + (uint32_t)e.loopStep);
                if (!(v < (fixed ? e.boundValue : *e.boundPointer))) {
                    d--;
                    break;
                }
                *e.loopVariable = v;
                w = e.bodyIndex;
                // A body that is one coded run turns here, with what the walk does between its two
                // statements: the error check, the line and the running function, the progress hook
                OperationScaned& b = statements[e.bodyIndex];
                if (b.statementKind != TYPE_OPGENERATED || b.jumpIndex != i || !(b.actionCode || b.valueCode) || progressCallback)
                    break;
                for (;;) {
                    if (SCRIPT_RUNTIME_ERROR.load(std::memory_order_acquire)) break;  // reported at the body
                    SCRIPT_RUNTIME_ERROR_LINE.store(b.line, std::memory_order_relaxed);
                    if (program) program->running.store(this, std::memory_order_relaxed);
                    function_in_execution = this;
                    runCode(b);
                    w = i;
                    if (progressCallback || SCRIPT_RUNTIME_ERROR.load(std::memory_order_relaxed) || ScriptLookDue()) break;
                    v = (int32_t)((uint32_t)*e.loopVariable + (uint32_t)e.loopStep);
                    if (!(v < (fixed ? e.boundValue : *e.boundPointer))) {
                        d--;
                        w = i + 1;
                        break;
                    }
                    *e.loopVariable = v;
                    w = e.bodyIndex;
                }
                break;
            }
            case TYPE_WHILE: case TYPE_WHILEQ: case TYPE_WHILEQF: {
                bool c = s.statementKind == TYPE_WHILE ? EvalueOpTreeBoolean(s.tree1)
                       : s.statementKind == TYPE_WHILEQ ? QuickIntTruth(s.tree1) : QuickFloatTruth(s.tree1, true);
                if (c && wd >= OPEN_LOOPS) {
                    SetScriptRuntimeError("Too many nested loops.");
                    break;
                }
                if (c) whileHead[++wd] = i;
                else w = s.jumpIndex;
                break;
            }
            case TYPE_ENDWHILE: case TYPE_ENDWHILEQ: case TYPE_ENDWHILEQF: {
                if (wd == 0) break;
                int h = whileHead[wd];
                OpNode* t = statements[h].tree1;
                bool c = s.statementKind == TYPE_ENDWHILE ? EvalueOpTreeBoolean(t)
                       : s.statementKind == TYPE_ENDWHILEQ ? QuickIntTruth(t) : QuickFloatTruth(t, true);
                if (c) w = h + 1;
                else wd--;
                break;
            }
            case TYPE_CONDITIONQ:
                if (!QuickIntTruth(s.tree1)) w = s.jumpIndex;
                break;
            case TYPE_CONDITIONQF:
                if (!QuickFloatTruth(s.tree1, false)) w = s.jumpIndex;
                break;
            case TYPE_SWITCH: {
                int v = IntNodeRecursEvalueSymbolicExpression(s.tree1);
                int end = switchEnd(this, i);
                w = end + 1;
                // the cases of this switch, passing over the cases of switches nested in it
                int depth = 0;
                for (int j = i + 1; j < end; j++) {
                    int k = statements[j].statementKind;
                    if (k == TYPE_SWITCH) depth++;
                    else if (k == TYPE_ENDSWITCH) depth--;
                    else if (k == TYPE_CASE && depth == 0 && IntNodeRecursEvalueSymbolicExpression(statements[j].tree1) == v) {
                        if (sd >= OPEN_LOOPS) {
                            SetScriptRuntimeError("Too many nested switches.");
                            break;
                        }
                        switches[sd++] = SwitchEntry{end + 1, wd};
                        w = j + 1;
                        break;
                    }
                }
                break;
            }
            case TYPE_ENDSWITCH:
                if (sd > 0 && switches[sd - 1].exitIndex == i + 1) sd--;
                break;
            case TYPE_BREAK: {
                // the innermost open for loop, while loop or switch: of those open, the one that
                // ends first
                int forExit = d > 0 ? fors[d - 1].exitIndex : nbStatements + 1;
                int whileExit = wd > 0 ? statements[whileHead[wd]].jumpIndex : nbStatements + 1;
                int switchExit = sd > 0 ? switches[sd - 1].exitIndex : nbStatements + 1;
                if (switchExit < forExit && switchExit < whileExit) {
                    SwitchEntry& e = switches[--sd];
                    w = e.exitIndex;
                    wd = e.whileDepth;
                } else if (whileExit < forExit) {
                    w = whileExit;
                    wd--;
                } else if (d > 0) {
                    ForEntry& e = fors[--d];
                    w = e.exitIndex;
                    wd = e.whileDepth;
                    sd = e.switchDepth;
                }
                break;
            }
            case TYPE_OPGENERATED:
                runCode(s);
                w = s.jumpIndex;
                break;
            case TYPE_CONDITIONCODE:
                if (!(s.actionCode ? s.actionCode->ExecBool() : s.valueCode && NativeRunCondition(s.valueCode))) w = s.jumpIndex;
                break;
            default:  // merged statements are passed over by their run; no other kind is made
                break;
        }
        if (progressCallback) progressCallback((float)w / (float)nbStatements);
        i = w;
    }
    leave();
    runEnded();
    return 0;
}

template int Fonction::walk<int>(void*, Variable*);
template float Fonction::walk<float>(void*, Variable*);
template int Fonction::steps<int>(const WalkExit&, int, int);
template float Fonction::steps<float>(const WalkExit&, int, int);

namespace {
// A thread's outermost run: what the run-time code under it throws (a failed allocation) is
// raised as the script's error, as a built-in's is, and never reaches the host.
template <class R>
R outermostWalk(Fonction* f, void* args) {
    try {
        return f->walk<R>(args);
    } catch (...) {
        ScriptRaiseThrown();
        return 0;
    }
}
}  // namespace

int Fonction::intExecute(void* args, char*) { return WalkNesting == 0 ? outermostWalk<int>(this, args) : walk<int>(args); }

float Fonction::floatExecute(void* args, char*) {
    return WalkNesting == 0 ? outermostWalk<float>(this, args) : walk<float>(args);
}

int Fonction::Execute(void* args, char* text) { return intExecute(args, text); }

// ---------------------------------------------------------------------------------------------
// Parallel functions

namespace {

void ThreadParallel(Fonction* f, Program* p, int slot) {
    WalkKeepOwnedCallSites();
    f->floatExecute(nullptr, nullptr);
    WalkGiveUpOwnedCallSites();  // before the slot is free: a release waits for it
    f->parallelRunning = 0;
    FreeParallelSlot(p, slot);
}

}  // namespace

int Fonction::Run() {
    Program* p = program;
    if (!p) return 0;
    // a start of a function that still runs from an earlier start is dropped: its variables
    // are one storage
    int32_t idle = 0;
    if (!parallelRunning.compare_exchange_strong(idle, 1)) return 0;
    for (;;) {
        for (int slot = 3; slot >= 0; slot--) {
            int32_t free = 0;
            if (!p->parallelSlots[slot].compare_exchange_strong(free, 1)) continue;
            std::lock_guard<std::mutex> lock(p->parallelMutex);
            // the thread that last ran in this slot has finished its function; collect it
            if (p->parallelThreads[slot].joinable()) p->parallelThreads[slot].join();
            try {
                p->parallelThreads[slot] = std::thread(ThreadParallel, this, p, slot);
            } catch (const std::system_error&) {
                parallelRunning = 0;
                FreeParallelSlot(p, slot);
                SetScriptRuntimeError("Parallel function could not start.");
            } catch (...) {
                // (the thread's own state not allocated: the slot free again, no start pending)
                parallelRunning = 0;
                FreeParallelSlot(p, slot);
                ScriptRaiseThrown();
            }
            return 0;
        }
        // All four run: sleep until one is freed.
        std::unique_lock<std::mutex> g(ParallelSlotLock());
        ParallelSlotFreed().wait(g, [p] {
            for (const auto& s : p->parallelSlots)
                if (s.load() == 0) return true;
            return false;
        });
    }
}
