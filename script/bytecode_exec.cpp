// The bytecode interpreter: runs a block's flattened instructions from first to last. Exec
// returns float cell 0 of the owning function (-1.0 on a pending or raised error), ExecBool its
// truth byte 0 (255 on an error, which the walker takes as true).
#include <cmath>
#include <atomic>
#include <cstring>
#include <mutex>


#include "script/bytecode.h"
#include "script/fastmath.h"
#include "script/flow.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/storage.h"
#include "script/variable.h"
#include "script/walk.h"

namespace {

inline int32_t& I(void* p) { return *(int32_t*)p; }
inline float& F(void* p) { return *(float*)p; }
inline uint8_t& B(void* p) { return *(uint8_t*)p; }
inline void* P(void* p) { return *(void**)p; }

// The index of an element instruction, checked against its bound, or against the current
// storage of its variable (texts and parameter arrays); false after the fault.
inline bool checkIndex(const ByteCodeInstruction& in, int32_t k, bool text) {
    int64_t bound = in.bound;
    if (in.entry.var) bound = text ? TextBound(in.entry.var) : ArrayBound(in.entry.var);
    if (k < 0 || k >= bound) {
        SEGFAULT();
        return false;
    }
    return true;
}

inline bool checkRecord(const ByteCodeInstruction& in, int32_t k) {
    int64_t bound = in.entry.var ? RecordBound(in.entry.var) : in.bound;
    if (k < 0 || k >= bound) {
        SEGFAULT();
        return false;
    }
    return true;
}

inline int32_t add(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
inline int32_t sub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
inline int32_t mul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }

// What a flow sequence's run keeps: its function, the statement marked for a fault, the slots.
struct FlowState {
    Fonction* f;
    int32_t marked;
    bool intValue;
    // The activation is a self call's (BC_CALLSELF): it ends by selfEnd or callEnd, which put back
    // its caller's frame, or, frameless, returns into a caller that returns at once.
    bool self;
    // After a lazy self call began (this activation's or one that returned into it): what the
    // start of a call writes and no end puts back (the function entered, the running function,
    // the line, whose latest value is pendingLine) is not written yet.
    bool calledPending;
    int32_t pendingLine;
    const ByteCodeInstruction* resume;  // while a call runs in place: the call's instruction
    // This thread's record of f with its frames made, found at the sequence's first self call or
    // saved frame and kept for the others (null until then; moved with the thread's table,
    // ByteCodeRecordsMoved).
    ThreadRun* run;
    int32_t slots[FLOW_MAX_FIXED];
};

constexpr int RAN = -1;     // the code ran to its end
constexpr int FAULTED = -2; // an instruction raised a fault
constexpr int FEW_CELLS = 16;

// A call of a site run in place by the caller's interpreter: what its end puts back (the walk's
// bookkeeping, the caller's cells in use, a few of each kind).
struct FlowCallFrame {
    FlowCallSite* site;
    bool lazy;  // a lazy self call whose walk bookkeeping (and exit's saved part) is not written yet
    // A tail self call made by a self call's activation: the caller's frame only counted, not
    // copied (the caller returns at once, and its own end puts back the frame below it).
    bool frameless;
    // Its end has begun (callEnd or selfEnd): the callee's walk gives back its own part then.
    bool ending;
    Fonction::WalkExit exit;
    float floats[FEW_CELLS];
    int32_t ints[FEW_CELLS];
    unsigned char bytes[FEW_CELLS];
};

// A flow sequence running, and for a call run in place its caller's side.
struct Activation {
    FlowState state;
    FlowCallFrame call;
};

// The activations of this thread's runs of flow sequences (a run may start another through the
// walk: it keeps its own above), in one block made at the thread's first run and freed when the
// thread ends: each stays where it is while others come and go. The nestings bound how many a
// thread holds; past the block's end a call runs through FlowCall.
constexpr size_t MAX_ACTIVATIONS = 2 * SCRIPT_MAX_NESTING + 64;
struct ActivationBlock {
    Activation* block = nullptr;
    ~ActivationBlock() { delete[] block; }
};
thread_local ActivationBlock activationOwner;
thread_local Activation* activationBase = nullptr;  // plain thread-locals: no guard on each use
thread_local size_t activationDepth = 0;

struct Activations {
    static Activation* push() {
        if (!activationBase) activationBase = activationOwner.block = new Activation[MAX_ACTIVATIONS];
        return &activationBase[activationDepth++];
    }
    static void pop() { activationDepth--; }
    static Activation* top() { return &activationBase[activationDepth - 1]; }
    static bool full() { return activationDepth + 1 >= MAX_ACTIVATIONS; }
};
constexpr Activations activations{};


// The thread's record of the function whose sequence runs, its frames made.
__attribute__((noinline)) ThreadRun& findFlowRecord(FlowState* flow) { return *(flow->run = &flow->f->frames()); }
inline ThreadRun& flowRecord(FlowState* flow) {
    ThreadRun* r = flow->run;
    return __builtin_expect(r != nullptr, 1) ? *r : findFlowRecord(flow);
}

template <class T>
void copyEach(T* d, const T* s, int n) {
    for (int k = 0; k < n; k++) {
        d[k] = s[k];
        __asm__ volatile("" ::: "memory");  // single moves after the code's single stores
    }
}

// The call of site s in place, as FlowCall and the callee's walk make it up to the callee's first
// statement, whose flow code runs next; false, and nothing done, when the call cannot run so
// (FlowCall makes it then).
inline bool callBegin(FlowCallSite* s, FlowCallFrame* fr) {
    Fonction* c = s->callee;
    Fonction* f = s->caller;
    const int32_t* entry = c->flowEntry;
    // what the call and the walk would check: the callee's code, an error pending, the frames
    // (a callee running already, reached again: FlowCall keeps its frame), the nestings and the
    // stack (the entry functions are no callees)
    if (!c->flowProgram || !entry || entry[0] < 0 || c->builtinKind != 0 || (c->classInts && c->nbClassValues > 0) ||
        s->floats > FEW_CELLS || s->ints > FEW_CELLS || s->bytes > FEW_CELLS ||
        (s->recursive && !s->framedFirst && f->frameDepth() >= RECURSION_FRAMES) || (c != f && c->runningCalls() > 0) ||
        WalkNesting >= SCRIPT_MAX_NESTING ||
        SCRIPT_RUNTIME_ERROR.load(std::memory_order_acquire) || !WalkStackRoomLeft())
        return false;
    // what may fail to be allocated first (the callee's record, the caller's frames), before
    // anything is changed
    c->run();
    if (s->recursive && !s->framedFirst) f->frames();
    // FlowCall's start (the line it sets is the one the callee's walk keeps as its caller's)
    fr->site = s;
    fr->lazy = false;
    fr->frameless = false;
    fr->ending = false;
    copyEach(fr->floats, f->codeFloatCells, s->floats);
    copyEach(fr->ints, f->codeIntCells, s->ints);
    copyEach(fr->bytes, f->codeByteCells, s->bytes);
    if (s->recursive && !s->framedFirst) {
        if (f->plainFrames) f->pushValues();
        else f->PUSH();
    }
    for (int j = 0, n = s->argCount; j < n; j++) {
        const void* a = s->args[j];
        if (!a) continue;
        Variable& P = c->params[j];
        if (P.type == VAR_INT) P.intValue = *(const int32_t*)a;
        else P.floatValue = *(const float*)a;
    }
    // the callee's walk up to its first statement
    SCRIPT_RUNTIME_ERROR_FN_CALLED.store(c->name, std::memory_order_relaxed);
    WalkNesting++;
    fr->exit = c->walkBegin(f->callArgs, s->line);
    c->firstStatement();
    return true;
}

// The caller's frame and cells back, as a call run in place left them: at its end, or when an
// exception passes it.
inline void callerBack(FlowCallFrame* fr) {
    FlowCallSite* s = fr->site;
    Fonction* f = s->caller;
    if (s->recursive) {
        ThreadRun& r = f->runKnown();  // (its frames made by the start, or by the save before the arguments)
        if (fr->frameless) r.depth--;
        else if (f->plainFrames && r.depth > 0) f->popValues(r);
        else f->POP();
    }
    copyEach(f->codeFloatCells, fr->floats, s->floats);
    copyEach(f->codeIntCells, fr->ints, s->ints);
    copyEach(f->codeByteCells, fr->bytes, s->bytes);
}

// Its end after the callee's flow code answered: the walk's end (going on with the walk when the
// code did not return), the caller's frame and cells back, the value stored.
inline void callEnd(FlowCallFrame* fr, int answer) {
    FlowCallSite* s = fr->site;
    Fonction* c = s->callee;
    float vf = 0;
    int32_t vi = 0;
    if (s->asFloat) vf = c->flowEnd<float>(fr->exit, answer);
    else vi = c->flowEnd<int>(fr->exit, answer);
    callerBack(fr);
    if (s->asFloat) *(float*)s->result = vf;
    else *(int32_t*)s->result = vi;
}

// The same for a call of the running function itself marked by ByteCodeMarkSelfCalls, whose
// checks of what compiling fixed are made: its frame saved (unless before its arguments), the
// arguments moved into the parameters, the walk up to the first statement. A lazy one
// (FlowCallSite::lazy) leaves out the walk's bookkeeping of the function entered, the running
// function and lines (materialize writes it when something may read it).
template <bool LAZY>
inline void selfBegin(FlowCallSite* s, FlowCallFrame* fr, bool frameless, ThreadRun& r) {
    Fonction* f = s->caller;
    fr->site = s;
    fr->lazy = LAZY;
    fr->frameless = frameless;
    fr->ending = false;
    copyEach(fr->floats, f->codeFloatCells, s->floats);
    copyEach(fr->ints, f->codeIntCells, s->ints);
    copyEach(fr->bytes, f->codeByteCells, s->bytes);
    if (!s->framedFirst) {
        if (frameless) r.depth++;
        else f->pushValues(r);
    }
    for (int k = 0, n = s->intMoves; k < n; k++) *s->intTo[k] = *s->intFrom[k];
    for (int k = 0, n = s->floatMoves; k < n; k++) *s->floatTo[k] = *s->floatFrom[k];
    if (LAZY) {
        WalkNesting++;
        fr->exit.args = f->callArgs;
        for (int l = 0, n = f->nbLocals; l < n; l++) {
            Variable& v = f->locals[l];
            v.intValue = v.initialInt;
            v.floatValue = v.initialFloat;
        }
        f->progressCallback = nullptr;
    } else {
        SCRIPT_RUNTIME_ERROR_FN_CALLED.store(f->name, std::memory_order_relaxed);
        WalkNesting++;
        fr->exit = f->walkBegin(f->callArgs, s->line, &r);
        f->firstStatement();
    }
}

// What the start of a call of f leaves written and no call's end puts back, with the line that
// came last.
__attribute__((noinline, cold)) void writeCalled(Fonction* f, int32_t line) {
    SCRIPT_RUNTIME_ERROR_FN_CALLED.store(f->name, std::memory_order_relaxed);
    f->firstStatement();
    SCRIPT_RUNTIME_ERROR_LINE.store(line, std::memory_order_relaxed);
}

// The walk's bookkeeping written as the calls made so far would have left it: the lazy self calls
// on top of the activations become plain ones (their callers' part kept in their exits, their own
// written), and what the latest start of a call leaves is written when no later line was.
__attribute__((noinline, cold)) void materialize() {
    if (activationDepth == 0) return;
    size_t top = activationDepth - 1, k = top;
    while (activationBase[k].call.lazy) k--;  // the lowest activation is never a lazy call
    for (size_t j = k + 1; j <= top; j++) {
        FlowCallFrame& fr = activationBase[j].call;
        fr.exit.savedFn = SCRIPT_RUNTIME_ERROR_FN_PREV.load(std::memory_order_relaxed);
        fr.exit.savedLine = SCRIPT_RUNTIME_ERROR_LINE_PREV.load(std::memory_order_relaxed);
        SCRIPT_RUNTIME_ERROR_FN_PREV.store(fr.site->caller->name, std::memory_order_relaxed);
        SCRIPT_RUNTIME_ERROR_LINE_PREV.store(fr.site->line, std::memory_order_relaxed);
        fr.lazy = false;
        fr.site->caller->runBegun();  // counted as a plain call's run is, whose end it now has
    }
    FlowState& t = activationBase[top].state;
    if (t.calledPending) writeCalled(t.f, t.pendingLine);
    for (size_t j = k; j <= top; j++) activationBase[j].state.calledPending = false;
}

// Its end after a return computed by flow code: callEnd's steps for that answer (a lazy one's
// without the bookkeeping its start did not write).
template <bool LAZY>
inline void selfEnd(FlowCallFrame* fr, ThreadRun& r) {
    FlowCallSite* s = fr->site;
    Fonction* f = s->caller;
    if (LAZY) f->progressCallback = nullptr;
    else f->leaveWalk(fr->exit);
    // a lazy call's run is not counted: its function runs below it
    if (!LAZY && f->hasFrame()) r.calls--;
    float vf = f->codeFloatCells[0];
    int32_t vi = f->codeIntCells[0];
    WalkNesting--;
    if (fr->frameless) r.depth--;
    else if (r.depth > 0) f->popValues(r);
    else f->POP();
    copyEach(f->codeFloatCells, fr->floats, s->floats);
    copyEach(f->codeIntCells, fr->ints, s->ints);
    copyEach(f->codeByteCells, fr->bytes, s->bytes);
    if (s->asFloat) *(float*)s->result = vf;
    else *(int32_t*)s->result = vi;
}

// Runs code from instruction `start`: RAN, FAULTED, or the answer of a flow sequence's exit (a
// fault: FLOW_FAULT plus the marked statement).
int run(const ByteCodeInstruction* code, int count, int start, bool conditions, FlowState* flow) {
    size_t base = activationDepth;  // a flow sequence's calls run in place above its activation
    int answer;
    // The handlers by opcode (threaded: each handler's end dispatches the next instruction),
    // made by the first run; an opcode without one takes the default.
    static const void* handlers[BC_OPCODES];
    static std::atomic<bool> ready{false};
    if (!ready.load(std::memory_order_acquire)) {
        static std::mutex making;
        std::lock_guard<std::mutex> hold(making);
        if (!ready.load(std::memory_order_relaxed)) {
            const void** t = handlers;
            for (int k = 0; k < BC_OPCODES; k++) t[k] = &&L_default;
            t[BC_MOV_II] = &&L_BC_MOV_II;
            t[BC_MOV_IF] = &&L_BC_MOV_IF;
            t[BC_MOV_FI] = &&L_BC_MOV_FI;
            t[BC_MOV_FF] = &&L_BC_MOV_FF;
            t[BC_DIV_III] = &&L_BC_DIV_III;
            t[BC_DIV_IIF] = &&L_BC_DIV_IIF;
            t[BC_DIV_IFI] = &&L_BC_DIV_IFI;
            t[BC_DIV_IFF] = &&L_BC_DIV_IFF;
            t[BC_DIV_FII] = &&L_BC_DIV_FII;
            t[BC_DIV_FIF] = &&L_BC_DIV_FIF;
            t[BC_DIV_FFI] = &&L_BC_DIV_FFI;
            t[BC_DIV_FFF] = &&L_BC_DIV_FFF;
            t[BC_SHR_III] = &&L_BC_SHR_III;
            t[BC_SHL_III] = &&L_BC_SHL_III;
            t[BC_SINFAST_FF] = &&L_BC_SINFAST_FF;
            t[BC_SIN_FF] = &&L_BC_SIN_FF;
            t[BC_SINQUICK_FF] = &&L_BC_SINQUICK_FF;
            t[BC_COSFAST_FF] = &&L_BC_COSFAST_FF;
            t[BC_COS_FF] = &&L_BC_COS_FF;
            t[BC_COSQUICK_FF] = &&L_BC_COSQUICK_FF;
            t[BC_TAN_FF] = &&L_BC_TAN_FF;
            t[BC_SQRT_FF] = &&L_BC_SQRT_FF;
            t[BC_ABS_FF] = &&L_BC_ABS_FF;
            t[BC_MOD_III] = &&L_BC_MOD_III;
            t[BC_LDELEM_FB] = &&L_BC_LDELEM_FB;
            t[BC_LDELEM_FI] = &&L_BC_LDELEM_FI;
            t[BC_LDELEM_FF] = &&L_BC_LDELEM_FF;
            t[BC_LDELEM_IB] = &&L_BC_LDELEM_IB;
            t[BC_LDELEM_II] = &&L_BC_LDELEM_II;
            t[BC_LDELEM_IF] = &&L_BC_LDELEM_IF;
            t[BC_LDELEMP_FB] = &&L_BC_LDELEMP_FB;
            t[BC_LDELEMP_FI] = &&L_BC_LDELEMP_FI;
            t[BC_LDELEMP_FF] = &&L_BC_LDELEMP_FF;
            t[BC_LDELEMP_IB] = &&L_BC_LDELEMP_IB;
            t[BC_LDELEMP_II] = &&L_BC_LDELEMP_II;
            t[BC_LDELEMP_IF] = &&L_BC_LDELEMP_IF;
            t[BC_STELEM_II] = &&L_BC_STELEM_II;
            t[BC_STELEM_IF] = &&L_BC_STELEM_IF;
            t[BC_STELEM_FI] = &&L_BC_STELEM_FI;
            t[BC_STELEM_FF] = &&L_BC_STELEM_FF;
            t[BC_ADDELEM_II] = &&L_BC_ADDELEM_II;
            t[BC_ADDELEM_IF] = &&L_BC_ADDELEM_IF;
            t[BC_ADDELEM_FI] = &&L_BC_ADDELEM_FI;
            t[BC_ADDELEM_FF] = &&L_BC_ADDELEM_FF;
            t[BC_SUBELEM_II] = &&L_BC_SUBELEM_II;
            t[BC_SUBELEM_IF] = &&L_BC_SUBELEM_IF;
            t[BC_SUBELEM_FI] = &&L_BC_SUBELEM_FI;
            t[BC_SUBELEM_FF] = &&L_BC_SUBELEM_FF;
            t[BC_STELEMP_II] = &&L_BC_STELEMP_II;
            t[BC_STELEMP_IF] = &&L_BC_STELEMP_IF;
            t[BC_STELEMP_FI] = &&L_BC_STELEMP_FI;
            t[BC_STELEMP_FF] = &&L_BC_STELEMP_FF;
            t[BC_ADDELEMP_II] = &&L_BC_ADDELEMP_II;
            t[BC_ADDELEMP_IF] = &&L_BC_ADDELEMP_IF;
            t[BC_ADDELEMP_FI] = &&L_BC_ADDELEMP_FI;
            t[BC_ADDELEMP_FF] = &&L_BC_ADDELEMP_FF;
            t[BC_SUBELEMP_II] = &&L_BC_SUBELEMP_II;
            t[BC_SUBELEMP_IF] = &&L_BC_SUBELEMP_IF;
            t[BC_SUBELEMP_FI] = &&L_BC_SUBELEMP_FI;
            t[BC_SUBELEMP_FF] = &&L_BC_SUBELEMP_FF;
            t[BC_SETK_II] = &&L_BC_SETK_II;
            t[BC_SETK_IF] = &&L_BC_SETK_IF;
            t[BC_SETK_FI] = &&L_BC_SETK_FI;
            t[BC_SETK_FF] = &&L_BC_SETK_FF;
            t[BC_STBYTEP_I] = &&L_BC_STBYTEP_I;
            t[BC_STBYTEP_F] = &&L_BC_STBYTEP_F;
            t[BC_ADDBYTEP_I] = &&L_BC_ADDBYTEP_I;
            t[BC_ADDBYTEP_F] = &&L_BC_ADDBYTEP_F;
            t[BC_SUBBYTEP_I] = &&L_BC_SUBBYTEP_I;
            t[BC_SUBBYTEP_F] = &&L_BC_SUBBYTEP_F;
            t[BC_CALL_II] = &&L_BC_CALL_II;
            t[BC_CALL_IF] = &&L_BC_CALL_IF;
            t[BC_CALL_FI] = &&L_BC_CALL_FI;
            t[BC_CALL_FF] = &&L_BC_CALL_FF;
            t[BC_CALL_VI] = &&L_BC_CALL_VI;
            t[BC_CALL_VF] = &&L_BC_CALL_VF;
            t[BC_COPYPTR] = &&L_BC_COPYPTR;
            t[BC_COPYWORD] = &&L_BC_COPYWORD;
            t[BC_AND_B] = &&L_BC_AND_B;
            t[BC_OR_B] = &&L_BC_OR_B;
            t[BC_EQ_FF] = &&L_BC_EQ_FF;
            t[BC_NE_FF] = &&L_BC_NE_FF;
            t[BC_GE_FF] = &&L_BC_GE_FF;
            t[BC_LE_FF] = &&L_BC_LE_FF;
            t[BC_GT_FF] = &&L_BC_GT_FF;
            t[BC_LT_FF] = &&L_BC_LT_FF;
            t[BC_EQ_II] = &&L_BC_EQ_II;
            t[BC_NE_II] = &&L_BC_NE_II;
            t[BC_GE_II] = &&L_BC_GE_II;
            t[BC_LE_II] = &&L_BC_LE_II;
            t[BC_GT_II] = &&L_BC_GT_II;
            t[BC_LT_II] = &&L_BC_LT_II;
            t[BC_EQK_II] = &&L_BC_EQK_II;
            t[BC_NEK_II] = &&L_BC_NEK_II;
            t[BC_GEK_II] = &&L_BC_GEK_II;
            t[BC_LEK_II] = &&L_BC_LEK_II;
            t[BC_GTK_II] = &&L_BC_GTK_II;
            t[BC_LTK_II] = &&L_BC_LTK_II;
            t[BC_MULK_FF] = &&L_BC_MULK_FF;
            t[BC_DIVK_FF] = &&L_BC_DIVK_FF;
            t[BC_ADDK_FF] = &&L_BC_ADDK_FF;
            t[BC_SUBK_FF] = &&L_BC_SUBK_FF;
            t[BC_MULK_II] = &&L_BC_MULK_II;
            t[BC_DIVK_II] = &&L_BC_DIVK_II;
            t[BC_ADDK_II] = &&L_BC_ADDK_II;
            t[BC_SUBK_II] = &&L_BC_SUBK_II;
            t[BC_LDFIELD_FI] = &&L_BC_LDFIELD_FI;
            t[BC_LDFIELD_FF] = &&L_BC_LDFIELD_FF;
            t[BC_LDFIELD_II] = &&L_BC_LDFIELD_II;
            t[BC_LDFIELD_IF] = &&L_BC_LDFIELD_IF;
            t[BC_LDFIELDP_FI] = &&L_BC_LDFIELDP_FI;
            t[BC_LDFIELDP_FF] = &&L_BC_LDFIELDP_FF;
            t[BC_LDFIELDP_II] = &&L_BC_LDFIELDP_II;
            t[BC_LDFIELDP_IF] = &&L_BC_LDFIELDP_IF;
            t[BC_STREC_IF] = &&L_BC_STREC_IF;
            t[BC_STREC_FF] = &&L_BC_STREC_FF;
            t[BC_ADDREC_IF] = &&L_BC_ADDREC_IF;
            t[BC_ADDREC_FF] = &&L_BC_ADDREC_FF;
            t[BC_SUBREC_IF] = &&L_BC_SUBREC_IF;
            t[BC_SUBREC_FF] = &&L_BC_SUBREC_FF;
            t[BC_LDREC_FI] = &&L_BC_LDREC_FI;
            t[BC_LDREC_FF] = &&L_BC_LDREC_FF;
            t[BC_LDREC_II] = &&L_BC_LDREC_II;
            t[BC_LDREC_IF] = &&L_BC_LDREC_IF;
            t[BC_LDRECP_FI] = &&L_BC_LDRECP_FI;
            t[BC_LDRECP_FF] = &&L_BC_LDRECP_FF;
            t[BC_LDRECP_II] = &&L_BC_LDRECP_II;
            t[BC_LDRECP_IF] = &&L_BC_LDRECP_IF;
            t[BC_JUMP] = &&L_BC_JUMP;
            t[BC_JUMPFALSE] = &&L_BC_JUMPFALSE;
            t[BC_JUMPTRUE] = &&L_BC_JUMPTRUE;
            t[BC_UNLESS_EQ] = &&L_BC_UNLESS_EQ;
            t[BC_UNLESS_GE] = &&L_BC_UNLESS_GE;
            t[BC_UNLESS_LE] = &&L_BC_UNLESS_LE;
            t[BC_UNLESS_GT] = &&L_BC_UNLESS_GT;
            t[BC_UNLESS_LT] = &&L_BC_UNLESS_LT;
            t[BC_UNLESS_NE] = &&L_BC_UNLESS_NE;
            t[BC_UNLESS_LTSLOT] = &&L_BC_UNLESS_LTSLOT;
            t[BC_SETSLOT] = &&L_BC_SETSLOT;
            t[BC_NEXTFAST] = &&L_BC_NEXTFAST;
            t[BC_NEXTSLOT] = &&L_BC_NEXTSLOT;
            t[BC_MARK] = &&L_BC_MARK;
            t[BC_EXIT] = &&L_BC_EXIT;
            t[BC_ERROREXIT] = &&L_BC_ERROREXIT;
            t[BC_PROGRESS] = &&L_BC_PROGRESS;
            t[BC_STATEMENT] = &&L_BC_STATEMENT;
            t[BC_UNLESSTRUTH] = &&L_BC_UNLESSTRUTH;
            t[BC_UNLESSQUICKFLOAT] = &&L_BC_UNLESSQUICKFLOAT;
            t[BC_INTVALUE] = &&L_BC_INTVALUE;
            t[BC_CALLSCRIPT] = &&L_BC_CALLSCRIPT;
            t[BC_CALLSELF] = &&L_BC_CALLSELF;
            t[BC_JUMPINTMODE] = &&L_BC_JUMPINTMODE;
            t[BC_SAVEFRAME] = &&L_BC_SAVEFRAME;
            t[BC_ROUND_II] = &&L_BC_ROUND_II;
            t[BC_MODK_III] = &&L_BC_MODK_III;
            t[BC_DIVF_III] = &&L_BC_DIVF_III;
            t[BC_ADDK_IF] = &&L_BC_ADDK_IF;
            t[BC_EQK_FF] = &&L_BC_EQK_FF;
            t[BC_NEK_FF] = &&L_BC_NEK_FF;
            t[BC_GEK_FF] = &&L_BC_GEK_FF;
            t[BC_LEK_FF] = &&L_BC_LEK_FF;
            t[BC_GTK_FF] = &&L_BC_GTK_FF;
            t[BC_LTK_FF] = &&L_BC_LTK_FF;
            t[BC_INCK_I] = &&L_BC_INCK_I;
            t[BC_DECK_I] = &&L_BC_DECK_I;
            t[BC_INCK_F] = &&L_BC_INCK_F;
            t[BC_DECK_F] = &&L_BC_DECK_F;
            t[BC_MOVEXIT_II] = &&L_BC_MOVEXIT_II;
            t[BC_MOVEXIT_FF] = &&L_BC_MOVEXIT_FF;
            t[BC_WHILE_EQ] = &&L_BC_WHILE_EQ;
            t[BC_WHILE_GE] = &&L_BC_WHILE_GE;
            t[BC_WHILE_LE] = &&L_BC_WHILE_LE;
            t[BC_WHILE_GT] = &&L_BC_WHILE_GT;
            t[BC_WHILE_LT] = &&L_BC_WHILE_LT;
            t[BC_WHILE_NE] = &&L_BC_WHILE_NE;
            t[BC_END] = &&L_BC_END;
            t[BC_BACK] = &&L_BC_BACK;
            t[BC_TURNFAST] = &&L_BC_TURNFAST;
            t[BC_TURNSLOT] = &&L_BC_TURNSLOT;
            t[BC_KERNELFAST] = &&L_BC_KERNELFAST;
            t[BC_KERNELSLOT] = &&L_BC_KERNELSLOT;
            t[BC_MUL_III + 0] = &&L_mul0;
            t[BC_MUL_III + 1] = &&L_mul1;
            t[BC_MUL_III + 2] = &&L_mul2;
            t[BC_MUL_III + 3] = &&L_mul3;
            t[BC_MUL_III + 4] = &&L_mul4;
            t[BC_MUL_III + 5] = &&L_mul5;
            t[BC_MUL_III + 6] = &&L_mul6;
            t[BC_MUL_III + 7] = &&L_mul7;
            t[BC_ADD_III + 0] = &&L_add0;
            t[BC_ADD_III + 1] = &&L_add1;
            t[BC_ADD_III + 2] = &&L_add2;
            t[BC_ADD_III + 3] = &&L_add3;
            t[BC_ADD_III + 4] = &&L_add4;
            t[BC_ADD_III + 5] = &&L_add5;
            t[BC_ADD_III + 6] = &&L_add6;
            t[BC_ADD_III + 7] = &&L_add7;
            t[BC_SUB_III + 0] = &&L_sub0;
            t[BC_SUB_III + 1] = &&L_sub1;
            t[BC_SUB_III + 2] = &&L_sub2;
            t[BC_SUB_III + 3] = &&L_sub3;
            t[BC_SUB_III + 4] = &&L_sub4;
            t[BC_SUB_III + 5] = &&L_sub5;
            t[BC_SUB_III + 6] = &&L_sub6;
            t[BC_SUB_III + 7] = &&L_sub7;
            ready.store(true, std::memory_order_release);
        }
    }
    // Every sequence ends with BC_END or an exit: the next instruction is always there, and the
    // dispatch is a few instructions, which the compiler copies to each handler's end.
    (void)count;
    // ip: the instruction running; the start of instruction k makes it the one before k, a jump
    // `bound` on from itself the one before its target (from ip alone: no reload of code).
    const ByteCodeInstruction* ip = code + start - 1;
#define A (ip->dst)
#define Bp (ip->src1)
#define C (ip->src2)
#define NEXT()                      \
    do {                            \
        ++ip;                       \
        goto* handlers[ip->opcode]; \
    } while (0)
#define ENTER(k) (ip = code + (k) - 1)
// A taken jump of flow code: on at its target (made when the sequence was).
#define GO()                        \
    do {                            \
        ip = ip->entry.to;          \
        goto* handlers[ip->opcode]; \
    } while (0)
// At a loop's turn the host's look when it is due, then a pending error stops the walk (the
// answer: statement W), both tested at once on the way round.
#define TURN_LOOK(W)                                                                                     \
    do {                                                                                                 \
        if (__builtin_expect(ScriptLookDue() || SCRIPT_RUNTIME_ERROR.load(std::memory_order_acquire), 0)) { \
            if (ScriptLookDue()) ScriptLook();                                                           \
            if (SCRIPT_RUNTIME_ERROR.load(std::memory_order_acquire)) {                                  \
                answer = (W);                                                                            \
                goto answered;                                                                           \
            }                                                                                            \
        }                                                                                                \
    } while (0)
next:
    ++ip;
    goto* handlers[ip->opcode];
    {
        switch (ip->opcode) {
            case BC_MOV_II: L_BC_MOV_II: I(A) = I(Bp); NEXT();
            case BC_MOV_IF: L_BC_MOV_IF: I(A) = ScriptTrunc(F(Bp)); NEXT();
            case BC_MOV_FI: L_BC_MOV_FI: F(A) = (float)I(Bp); NEXT();
            case BC_MOV_FF: L_BC_MOV_FF: F(A) = F(Bp); NEXT();

#define ARITH(BASE, OPI, OPF)                                                              \
    case BASE + 0: L_##OPI##0: I(A) = OPI(I(Bp), I(C)); NEXT();                             \
    case BASE + 1: L_##OPI##1: I(A) = ScriptTrunc((float)I(Bp) OPF F(C)); NEXT();           \
    case BASE + 2: L_##OPI##2: I(A) = ScriptTrunc(F(Bp) OPF(float) I(C)); NEXT();           \
    case BASE + 3: L_##OPI##3: I(A) = ScriptTrunc(F(Bp) OPF F(C)); NEXT();                  \
    case BASE + 4: L_##OPI##4: F(A) = (float)I(Bp) OPF(float) I(C); NEXT();                 \
    case BASE + 5: L_##OPI##5: F(A) = (float)I(Bp) OPF F(C); NEXT();                        \
    case BASE + 6: L_##OPI##6: F(A) = F(Bp) OPF(float) I(C); NEXT();                        \
    case BASE + 7: L_##OPI##7: F(A) = F(Bp) OPF F(C); NEXT();
            ARITH(BC_MUL_III, mul, *)
            ARITH(BC_ADD_III, add, +)
            ARITH(BC_SUB_III, sub, -)
#undef ARITH
            case BC_DIV_III: L_BC_DIV_III: I(A) = ScriptIntDiv(I(Bp), I(C), 999999); NEXT();
            case BC_DIV_IIF: L_BC_DIV_IIF: I(A) = ScriptTrunc((float)I(Bp) / F(C)); NEXT();
            case BC_DIV_IFI: L_BC_DIV_IFI: I(A) = ScriptTrunc(F(Bp) / (float)I(C)); NEXT();
            case BC_DIV_IFF: L_BC_DIV_IFF: I(A) = ScriptTrunc(F(Bp) / F(C)); NEXT();
            case BC_DIV_FII: L_BC_DIV_FII: F(A) = (float)I(Bp) / (float)I(C); NEXT();
            case BC_DIV_FIF: L_BC_DIV_FIF: F(A) = (float)I(Bp) / F(C); NEXT();
            case BC_DIV_FFI: L_BC_DIV_FFI: F(A) = F(Bp) / (float)I(C); NEXT();
            case BC_DIV_FFF: L_BC_DIV_FFF: F(A) = F(Bp) / F(C); NEXT();
            case BC_SHR_III: L_BC_SHR_III: I(A) = I(Bp) >> (I(C) & 31); NEXT();
            case BC_SHL_III: L_BC_SHL_III: I(A) = (int32_t)((uint32_t)I(Bp) << (I(C) & 31)); NEXT();
            case BC_SINFAST_FF: L_BC_SINFAST_FF: F(A) = sinfast(F(Bp)); NEXT();
            case BC_SIN_FF: L_BC_SIN_FF: F(A) = sinf(F(Bp)); NEXT();
            case BC_SINQUICK_FF: L_BC_SINQUICK_FF: F(A) = sinquick(F(Bp)); NEXT();
            case BC_COSFAST_FF: L_BC_COSFAST_FF: F(A) = cosfast(F(Bp)); NEXT();
            case BC_COS_FF: L_BC_COS_FF: F(A) = cosf(F(Bp)); NEXT();
            case BC_COSQUICK_FF: L_BC_COSQUICK_FF: F(A) = cosquick(F(Bp)); NEXT();
            case BC_TAN_FF: L_BC_TAN_FF: F(A) = tanf(F(Bp)); NEXT();
            case BC_SQRT_FF: L_BC_SQRT_FF: F(A) = sqrtf(F(Bp)); NEXT();
            case BC_ABS_FF: L_BC_ABS_FF: F(A) = f_absolute(F(Bp)); NEXT();  // the trees' abs, -0 included
            case BC_MOD_III: L_BC_MOD_III: I(A) = ScriptIntMod(I(Bp), I(C)); NEXT();

            // element loads: storage B, index C
            case BC_LDELEM_FB: L_BC_LDELEM_FB: case BC_LDELEM_FI: L_BC_LDELEM_FI: case BC_LDELEM_FF: L_BC_LDELEM_FF:
            case BC_LDELEM_IB: L_BC_LDELEM_IB: case BC_LDELEM_II: L_BC_LDELEM_II:
            case BC_LDELEM_IF: L_BC_LDELEM_IF: case BC_LDELEMP_FB: L_BC_LDELEMP_FB:
            case BC_LDELEMP_FI: L_BC_LDELEMP_FI: case BC_LDELEMP_FF: L_BC_LDELEMP_FF:
            case BC_LDELEMP_IB: L_BC_LDELEMP_IB:
            case BC_LDELEMP_II: L_BC_LDELEMP_II: case BC_LDELEMP_IF: L_BC_LDELEMP_IF: {
                int op = (int)ip->opcode;
                bool viaPtr = op >= BC_LDELEMP_FB;
                int form = op - (viaPtr ? BC_LDELEMP_FB : BC_LDELEM_FB);  // FB FI FF IB II IF
                bool byte = form == 0 || form == 3;
                void* base = viaPtr ? P(Bp) : Bp;
                if (!base) {
                    PTRFAULT();
                    goto faulted;
                }
                int32_t k = I(C);
                if (!checkIndex(*ip, k, byte)) goto faulted;
                switch (form) {
                    case 0: F(A) = (float)((uint8_t*)base)[k]; break;
                    case 1: F(A) = (float)((int32_t*)base)[k]; break;
                    case 2: F(A) = ((float*)base)[k]; break;
                    case 3: I(A) = ((uint8_t*)base)[k]; break;
                    case 4: I(A) = ((int32_t*)base)[k]; break;
                    default: I(A) = ScriptTrunc(((float*)base)[k]); break;
                }
                NEXT();
            }
            // element stores: storage A (or ptr(A)), index B, value C
            case BC_STELEM_II: L_BC_STELEM_II: case BC_STELEM_IF: L_BC_STELEM_IF: case BC_STELEM_FI: L_BC_STELEM_FI:
            case BC_STELEM_FF: L_BC_STELEM_FF:
            case BC_ADDELEM_II: L_BC_ADDELEM_II: case BC_ADDELEM_IF: L_BC_ADDELEM_IF:
            case BC_ADDELEM_FI: L_BC_ADDELEM_FI: case BC_ADDELEM_FF: L_BC_ADDELEM_FF:
            case BC_SUBELEM_II: L_BC_SUBELEM_II: case BC_SUBELEM_IF: L_BC_SUBELEM_IF:
            case BC_SUBELEM_FI: L_BC_SUBELEM_FI: case BC_SUBELEM_FF: L_BC_SUBELEM_FF:
            case BC_STELEMP_II: L_BC_STELEMP_II: case BC_STELEMP_IF: L_BC_STELEMP_IF:
            case BC_STELEMP_FI: L_BC_STELEMP_FI: case BC_STELEMP_FF: L_BC_STELEMP_FF:
            case BC_ADDELEMP_II: L_BC_ADDELEMP_II: case BC_ADDELEMP_IF: L_BC_ADDELEMP_IF:
            case BC_ADDELEMP_FI: L_BC_ADDELEMP_FI: case BC_ADDELEMP_FF: L_BC_ADDELEMP_FF:
            case BC_SUBELEMP_II: L_BC_SUBELEMP_II: case BC_SUBELEMP_IF: L_BC_SUBELEMP_IF:
            case BC_SUBELEMP_FI: L_BC_SUBELEMP_FI: case BC_SUBELEMP_FF: L_BC_SUBELEMP_FF: {
                int op = (int)ip->opcode;
                int group, form;  // group 0 store, 1 add, 2 sub; form II IF FI FF
                bool viaPtr = op >= BC_STELEMP_II;
                if (!viaPtr) {
                    group = (op - BC_STELEM_II) / 4;
                    form = (op - BC_STELEM_II) % 4;
                } else if (op <= BC_STELEMP_FF) group = 0, form = op - BC_STELEMP_II;
                else if (op <= BC_ADDELEMP_FF) group = 1, form = op - BC_ADDELEMP_II;
                else group = 2, form = op - BC_SUBELEMP_II;
                void* base = viaPtr ? P(A) : A;
                if (!base) {
                    PTRFAULT();
                    goto faulted;
                }
                int32_t k = I(Bp);
                if (!checkIndex(*ip, k, false)) goto faulted;
                if (form <= 1) {
                    int32_t& e = ((int32_t*)base)[k];
                    if (form == 0) e = group == 0 ? I(C) : group == 1 ? add(e, I(C)) : sub(e, I(C));
                    else e = group == 0 ? ScriptTrunc(F(C)) : ScriptTrunc((float)e + (group == 1 ? F(C) : -F(C)));
                } else {
                    float& e = ((float*)base)[k];
                    float v = form == 2 ? (float)I(C) : F(C);
                    e = group == 0 ? v : e + (group == 1 ? v : -v);  // a subtraction adds the negated value
                }
                NEXT();
            }
            case BC_SETK_II: L_BC_SETK_II: I(A) = ip->imm.i; NEXT();
            case BC_SETK_IF: L_BC_SETK_IF: I(A) = ScriptTrunc(ip->imm.f); NEXT();
            case BC_SETK_FI: L_BC_SETK_FI: F(A) = (float)ip->imm.i; NEXT();
            case BC_SETK_FF: L_BC_SETK_FF: F(A) = ip->imm.f; NEXT();
            case BC_STBYTEP_I: L_BC_STBYTEP_I: case BC_STBYTEP_F: L_BC_STBYTEP_F: case BC_ADDBYTEP_I: L_BC_ADDBYTEP_I:
            case BC_ADDBYTEP_F: L_BC_ADDBYTEP_F: case BC_SUBBYTEP_I: L_BC_SUBBYTEP_I:
            case BC_SUBBYTEP_F: L_BC_SUBBYTEP_F: {
                uint8_t* base = (uint8_t*)P(A);
                if (!base) {
                    PTRFAULT();
                    goto faulted;
                }
                int32_t k = I(Bp);
                if (!checkIndex(*ip, k, true)) goto faulted;
                uint8_t& c = base[k];
                switch (ip->opcode) {
                    case BC_STBYTEP_I: c = (uint8_t)I(C); break;
                    case BC_STBYTEP_F: c = (uint8_t)ScriptTrunc(F(C)); break;
                    case BC_ADDBYTEP_I: c = (uint8_t)(c + I(C)); break;
                    // the float forms add the truncated value, as the trees do
                    case BC_ADDBYTEP_F: c = (uint8_t)(c + ScriptTrunc(F(C))); break;
                    case BC_SUBBYTEP_I: c = (uint8_t)(c - I(C)); break;
                    default: c = (uint8_t)(c + ScriptTrunc(-F(C))); break;
                }
                NEXT();
            }
            // (what a built-in throws is raised as the script's error by the call)
            case BC_CALL_II: L_BC_CALL_II: I(A) = ScriptCallInt((Variable*)C, ip->entry.i); NEXT();
            case BC_CALL_IF: L_BC_CALL_IF: I(A) = ScriptTrunc(ScriptCallFloat((Variable*)C, ip->entry.f)); NEXT();
            case BC_CALL_FI: L_BC_CALL_FI: F(A) = (float)ScriptCallInt((Variable*)C, ip->entry.i); NEXT();
            case BC_CALL_FF: L_BC_CALL_FF: F(A) = ScriptCallFloat((Variable*)C, ip->entry.f); NEXT();
            case BC_CALL_VI: L_BC_CALL_VI: ScriptCallInt((Variable*)C, ip->entry.i); NEXT();
            case BC_CALL_VF: L_BC_CALL_VF: ScriptCallFloat((Variable*)C, ip->entry.f); NEXT();
            case BC_COPYPTR: L_BC_COPYPTR: memcpy(A, Bp, sizeof(void*)); NEXT();  // the whole pointer
            case BC_COPYWORD: L_BC_COPYWORD: memcpy(A, Bp, 4); NEXT();
            case BC_AND_B: L_BC_AND_B: if (conditions) B(A) = B(Bp) & B(C); NEXT();
            case BC_OR_B: L_BC_OR_B: if (conditions) B(A) = B(Bp) | B(C); NEXT();
            case BC_EQ_FF: L_BC_EQ_FF: if (conditions) B(A) = ScriptTrunc(F(Bp)) == ScriptTrunc(F(C)); NEXT();
            case BC_NE_FF: L_BC_NE_FF: if (conditions) B(A) = ScriptTrunc(F(Bp)) != ScriptTrunc(F(C)); NEXT();
            case BC_GE_FF: L_BC_GE_FF: if (conditions) B(A) = F(Bp) >= F(C); NEXT();
            case BC_LE_FF: L_BC_LE_FF: if (conditions) B(A) = !(F(Bp) > F(C)); NEXT();
            case BC_GT_FF: L_BC_GT_FF: if (conditions) B(A) = F(Bp) > F(C); NEXT();
            case BC_LT_FF: L_BC_LT_FF: if (conditions) B(A) = !(F(Bp) >= F(C)); NEXT();
            case BC_EQ_II: L_BC_EQ_II: if (conditions) B(A) = I(Bp) == I(C); NEXT();
            case BC_NE_II: L_BC_NE_II: if (conditions) B(A) = I(Bp) != I(C); NEXT();
            case BC_GE_II: L_BC_GE_II: if (conditions) B(A) = I(Bp) >= I(C); NEXT();
            case BC_LE_II: L_BC_LE_II: if (conditions) B(A) = I(Bp) <= I(C); NEXT();
            case BC_GT_II: L_BC_GT_II: if (conditions) B(A) = I(Bp) > I(C); NEXT();
            case BC_LT_II: L_BC_LT_II: if (conditions) B(A) = I(Bp) < I(C); NEXT();
            case BC_EQK_II: L_BC_EQK_II: if (conditions) B(A) = I(Bp) == ip->imm.i; NEXT();
            case BC_NEK_II: L_BC_NEK_II: if (conditions) B(A) = I(Bp) != ip->imm.i; NEXT();
            case BC_GEK_II: L_BC_GEK_II: if (conditions) B(A) = I(Bp) >= ip->imm.i; NEXT();
            case BC_LEK_II: L_BC_LEK_II: if (conditions) B(A) = I(Bp) <= ip->imm.i; NEXT();
            case BC_GTK_II: L_BC_GTK_II: if (conditions) B(A) = I(Bp) > ip->imm.i; NEXT();
            case BC_LTK_II: L_BC_LTK_II: if (conditions) B(A) = I(Bp) < ip->imm.i; NEXT();
            case BC_MULK_FF: L_BC_MULK_FF: F(A) = ip->imm.f * F(Bp); NEXT();
            case BC_DIVK_FF: L_BC_DIVK_FF: F(A) = F(Bp) / ip->imm.f; NEXT();
            case BC_ADDK_FF: L_BC_ADDK_FF: F(A) = ip->imm.f + F(Bp); NEXT();
            case BC_SUBK_FF: L_BC_SUBK_FF: F(A) = F(Bp) - ip->imm.f; NEXT();
            case BC_MULK_II: L_BC_MULK_II: I(A) = mul(ip->imm.i, I(Bp)); NEXT();
            case BC_DIVK_II: L_BC_DIVK_II: I(A) = ScriptIntDiv(I(Bp), ip->imm.i, 999999); NEXT();
            case BC_ADDK_II: L_BC_ADDK_II: I(A) = add(ip->imm.i, I(Bp)); NEXT();
            case BC_SUBK_II: L_BC_SUBK_II: I(A) = sub(I(Bp), ip->imm.i); NEXT();
            case BC_LDFIELD_FI: L_BC_LDFIELD_FI: case BC_LDFIELD_FF: L_BC_LDFIELD_FF:
            case BC_LDFIELD_II: L_BC_LDFIELD_II: case BC_LDFIELD_IF: L_BC_LDFIELD_IF:
            case BC_LDFIELDP_FI: L_BC_LDFIELDP_FI: case BC_LDFIELDP_FF: L_BC_LDFIELDP_FF:
            case BC_LDFIELDP_II: L_BC_LDFIELDP_II: case BC_LDFIELDP_IF: L_BC_LDFIELDP_IF: {
                bool viaPtr = ip->opcode >= BC_LDFIELDP_FI;
                int32_t* rec = (int32_t*)(viaPtr ? P(Bp) : Bp);
                if (!rec) {
                    PTRFAULT();
                    goto faulted;
                }
                int32_t* cell = rec + ip->fieldOffset;
                switch ((ip->opcode - BC_LDFIELD_FI) % 4) {
                    case 0: F(A) = (float)*cell; break;
                    case 1: F(A) = *(float*)cell; break;
                    case 2: I(A) = *cell; break;
                    default: I(A) = ScriptTrunc(*(float*)cell); break;
                }
                NEXT();
            }
            case BC_STREC_IF: L_BC_STREC_IF: case BC_STREC_FF: L_BC_STREC_FF: case BC_ADDREC_IF: L_BC_ADDREC_IF:
            case BC_ADDREC_FF: L_BC_ADDREC_FF: case BC_SUBREC_IF: L_BC_SUBREC_IF:
            case BC_SUBREC_FF: L_BC_SUBREC_FF: {
                int32_t k = I(C);
                if (!checkRecord(*ip, k)) goto faulted;
                int32_t* cell = (int32_t*)A + (int64_t)ip->recordSize * k;
                float v = F(Bp);
                switch (ip->opcode) {
                    case BC_STREC_IF: *cell = ScriptTrunc(v); break;
                    case BC_STREC_FF: *(float*)cell = v; break;
                    case BC_ADDREC_IF: *cell = ScriptTrunc((float)*cell + v); break;
                    case BC_ADDREC_FF: *(float*)cell += v; break;
                    case BC_SUBREC_IF: *cell = ScriptTrunc((float)*cell + -v); break;
                    default: *(float*)cell += -v; break;  // a subtraction adds the negated value
                }
                NEXT();
            }
            case BC_LDREC_FI: L_BC_LDREC_FI: case BC_LDREC_FF: L_BC_LDREC_FF: case BC_LDREC_II: L_BC_LDREC_II:
            case BC_LDREC_IF: L_BC_LDREC_IF:
            case BC_LDRECP_FI: L_BC_LDRECP_FI: case BC_LDRECP_FF: L_BC_LDRECP_FF: case BC_LDRECP_II: L_BC_LDRECP_II:
            case BC_LDRECP_IF: L_BC_LDRECP_IF: {
                bool viaPtr = ip->opcode >= BC_LDRECP_FI;
                int32_t* base = (int32_t*)(viaPtr ? P(Bp) : Bp);
                if (!base) {
                    PTRFAULT();
                    goto faulted;
                }
                int32_t k = I(C);
                if (!checkRecord(*ip, k)) goto faulted;
                int32_t* cell = base + ip->fieldOffset + (int64_t)ip->recordSize * k;
                switch ((ip->opcode - BC_LDREC_FI) % 4) {
                    case 0: F(A) = (float)*cell; break;
                    case 1: F(A) = *(float*)cell; break;
                    case 2: I(A) = *cell; break;
                    default: I(A) = ScriptTrunc(*(float*)cell); break;
                }
                NEXT();
            }
            case BC_JUMP: L_BC_JUMP: GO();
            case BC_JUMPFALSE: L_BC_JUMPFALSE: if (!B(A)) GO(); NEXT();
            case BC_JUMPTRUE: L_BC_JUMPTRUE: if (B(A)) GO(); NEXT();
            case BC_UNLESS_EQ: L_BC_UNLESS_EQ: if (!(I(Bp) == I(C))) GO(); NEXT();
            case BC_UNLESS_GE: L_BC_UNLESS_GE: if (!(I(Bp) >= I(C))) GO(); NEXT();
            case BC_UNLESS_LE: L_BC_UNLESS_LE: if (!(I(Bp) <= I(C))) GO(); NEXT();
            case BC_UNLESS_GT: L_BC_UNLESS_GT: if (!(I(Bp) > I(C))) GO(); NEXT();
            case BC_UNLESS_LT: L_BC_UNLESS_LT: if (!(I(Bp) < I(C))) GO(); NEXT();
            case BC_UNLESS_NE: L_BC_UNLESS_NE: if (!(I(Bp) != I(C))) GO(); NEXT();
            case BC_UNLESS_LTSLOT: L_BC_UNLESS_LTSLOT: if (!(I(Bp) < flow->slots[ip->fieldOffset])) GO(); NEXT();
            case BC_SETSLOT: L_BC_SETSLOT: flow->slots[ip->fieldOffset] = I(Bp); NEXT();
            case BC_NEXTFAST: L_BC_NEXTFAST: case BC_NEXTSLOT: L_BC_NEXTSLOT: {
                int32_t v = add(I(A), ip->imm.i);
                if (v < (ip->opcode == BC_NEXTFAST ? I(Bp) : flow->slots[ip->fieldOffset])) I(A) = v;
                else GO();
                NEXT();
            }
            case BC_MARK: L_BC_MARK: flow->marked = ip->imm.i; NEXT();
            case BC_EXIT: L_BC_EXIT:
                answer = ip->imm.i;
                goto answered;
            case BC_ERROREXIT: L_BC_ERROREXIT:
                if (!SCRIPT_RUNTIME_ERROR.load(std::memory_order_acquire)) NEXT();
                answer = ip->imm.i;
                goto answered;
            case BC_PROGRESS: L_BC_PROGRESS:
                if (flow->f->progressCallback) FlowProgress(flow->f, ip->imm.i);
                NEXT();
            case BC_STATEMENT: L_BC_STATEMENT: FlowStatement(flow->f, ip->imm.i); NEXT();
            case BC_UNLESSTRUTH: L_BC_UNLESSTRUTH: if (!FlowTruth(flow->f, (OpNode*)Bp)) GO(); NEXT();
            case BC_UNLESSQUICKFLOAT: L_BC_UNLESSQUICKFLOAT: if (!FlowQuickFloat((OpNode*)Bp, ip->imm.i)) GO(); NEXT();
            case BC_INTVALUE: L_BC_INTVALUE: I(A) = FlowForStart(flow->f, (const OperationScaned*)Bp); NEXT();
            case BC_CALLSCRIPT: L_BC_CALLSCRIPT: {
                FlowCallSite* site = (FlowCallSite*)Bp;
                if (flow && !Activations::full()) {
                    // the call in place: the callee's sequence next, with an activation of its own
                    Activation* a = activations.push();
                    a->state.run = nullptr;  // (the start may move the thread's table)
                    if (callBegin(site, &a->call)) {
                        flow->resume = ip;
                        flow = &a->state;
                        Fonction* c = site->callee;
                        flow->f = c;
                        flow->marked = 0;
                        flow->intValue = !site->asFloat;
                        flow->self = false;
                        flow->calledPending = false;
                        code = c->flowProgram;
                        ENTER(c->flowEntry[0]);
                        NEXT();
                    }
                    activations.pop();
                }
                FlowCall(site);
                NEXT();
            }
            case BC_CALLSELF: L_BC_CALLSELF: {
                FlowCallSite* site = (FlowCallSite*)Bp;
                Fonction* f = site->caller;
                // what compiling cannot fix: the frames and nestings in use, an error pending, the stack
                // (a self call runs in its function's own sequence, whose record is flow's)
                ThreadRun* r = flow ? &flowRecord(flow) : nullptr;
                if (r && !Activations::full() && (site->framedFirst || r->depth < RECURSION_FRAMES) &&
                    WalkNesting < SCRIPT_MAX_NESTING && !SCRIPT_RUNTIME_ERROR.load(std::memory_order_acquire) &&
                    WalkStackRoomLeft()) {
                    Activation* a = activations.push();
                    bool lazy = site->lazy, frameless = site->tail && flow->self;
                    if (lazy) selfBegin<true>(site, &a->call, frameless, *r);
                    else selfBegin<false>(site, &a->call, frameless, *r);
                    flow->resume = ip;
                    flow = &a->state;
                    flow->f = f;
                    flow->marked = 0;
                    flow->intValue = !site->asFloat;
                    flow->self = true;
                    flow->run = r;
                    flow->calledPending = lazy;
                    flow->pendingLine = site->firstLine;
                    ENTER(site->selfEntry);  // the same sequence: code stays
                    NEXT();
                }
                materialize();
                goto L_BC_CALLSCRIPT;  // the general call, which makes it as before
            }
            case BC_JUMPINTMODE: L_BC_JUMPINTMODE: if (flow->intValue) GO(); NEXT();
            case BC_SAVEFRAME: L_BC_SAVEFRAME: {
                FlowCallSite* site = (FlowCallSite*)Bp;
                Fonction* f = site->caller;
                ThreadRun& r = flowRecord(flow);
                if (f->plainFrames && r.refused == 0 && r.depth < RECURSION_FRAMES) {
                    // after a lazy call's start the line waits with what it left
                    if (flow->calledPending) flow->pendingLine = site->line;
                    else SCRIPT_RUNTIME_ERROR_LINE.store(site->line, std::memory_order_relaxed);
                    // a tail call's frame is only counted, as BC_CALLSELF makes it (should the
                    // call go the general way, what that end puts back is read by nothing)
                    if (site->tail && flow->self) r.depth++;
                    else f->pushValues(r);
                } else {
                    materialize();
                    FlowSaveFrame(site);
                }
                NEXT();
            }
            case BC_ROUND_II: L_BC_ROUND_II: I(A) = ScriptTrunc((float)I(Bp)); NEXT();
            case BC_MODK_III: L_BC_MODK_III: I(A) = ScriptIntMod(I(Bp), ip->imm.i); NEXT();
            case BC_DIVF_III: L_BC_DIVF_III: I(A) = ScriptTrunc((float)I(Bp) / (float)I(C)); NEXT();
            case BC_ADDK_IF: L_BC_ADDK_IF: I(A) = ScriptTrunc(F(Bp) + ip->imm.f); NEXT();
            case BC_EQK_FF: L_BC_EQK_FF: if (conditions) B(A) = ScriptTrunc(F(Bp)) == ip->imm.i; NEXT();
            case BC_NEK_FF: L_BC_NEK_FF: if (conditions) B(A) = ScriptTrunc(F(Bp)) != ip->imm.i; NEXT();
            case BC_GEK_FF: L_BC_GEK_FF: if (conditions) B(A) = F(Bp) >= ip->imm.f; NEXT();
            case BC_LEK_FF: L_BC_LEK_FF: if (conditions) B(A) = !(F(Bp) > ip->imm.f); NEXT();
            case BC_GTK_FF: L_BC_GTK_FF: if (conditions) B(A) = F(Bp) > ip->imm.f; NEXT();
            case BC_LTK_FF: L_BC_LTK_FF: if (conditions) B(A) = !(F(Bp) >= ip->imm.f); NEXT();
            case BC_INCK_I: L_BC_INCK_I: I(A) = ScriptTrunc((float)I(A) + ip->imm.f), F(C) = ip->imm.f; NEXT();
            case BC_DECK_I: L_BC_DECK_I: I(A) = ScriptTrunc((float)I(A) - ip->imm.f), F(C) = ip->imm.f; NEXT();
            case BC_INCK_F: L_BC_INCK_F: F(A) = F(A) + ip->imm.f, F(C) = ip->imm.f; NEXT();
            case BC_DECK_F: L_BC_DECK_F: F(A) = F(A) - ip->imm.f, F(C) = ip->imm.f; NEXT();
            case BC_MOVEXIT_II: L_BC_MOVEXIT_II:
                I(A) = I(Bp);
                answer = ip->imm.i;
                goto answered;
            case BC_MOVEXIT_FF: L_BC_MOVEXIT_FF:
                F(A) = F(Bp);
                answer = ip->imm.i;
                goto answered;
#define WHILE_TURN(OP, CMP)              \
    case OP: L_##OP:                     \
        if (!(I(Bp) CMP I(C))) NEXT();   \
        TURN_LOOK(ip->imm.i);            \
        GO();
            WHILE_TURN(BC_WHILE_EQ, ==)
            WHILE_TURN(BC_WHILE_GE, >=)
            WHILE_TURN(BC_WHILE_LE, <=)
            WHILE_TURN(BC_WHILE_GT, >)
            WHILE_TURN(BC_WHILE_LT, <)
            WHILE_TURN(BC_WHILE_NE, !=)
#undef WHILE_TURN
            case BC_BACK: L_BC_BACK:
                TURN_LOOK(ip->imm.i);
                GO();
// A fast for loop's turn against BOUND: on past the loop when the variable plus the step reaches
// it, else the variable takes it, the look, and THEN (back to the body, or the other turns by the
// loop's kernel, which answers true when it stopped at a turn).
#define FAST_TURN(BOUND, THEN)                      \
    {                                               \
        int32_t v = add(I(A), ip->imm.i);           \
        if (!(v < (BOUND))) NEXT();                 \
        I(A) = v;                                   \
        TURN_LOOK(ip->recordSize);                  \
        THEN;                                       \
    }
#define KERNEL(BOUND)                                                \
    if (ByteCodeKernelRun((const ByteCodeKernel*)C, (BOUND))) {      \
        answer = ip->recordSize;                                     \
        goto answered;                                               \
    }                                                                \
    NEXT()
            case BC_TURNFAST: L_BC_TURNFAST: FAST_TURN(I(Bp), GO())
            case BC_TURNSLOT: L_BC_TURNSLOT: FAST_TURN(flow->slots[ip->fieldOffset], GO())
            case BC_KERNELFAST: L_BC_KERNELFAST: FAST_TURN(I(Bp), KERNEL((const int32_t*)Bp))
            case BC_KERNELSLOT: L_BC_KERNELSLOT: FAST_TURN(flow->slots[ip->fieldOffset], KERNEL(&flow->slots[ip->fieldOffset]))
#undef FAST_TURN
#undef KERNEL
            case BC_END: L_BC_END: return RAN;
            default: L_default: NEXT();  // the filler, and the register forms this system never generates
        }
    }
    goto next;
#undef A
#undef Bp
#undef C
#undef NEXT
faulted:
    if (!flow) return FAULTED;
    answer = FLOW_FAULT + flow->marked;
answered:
    if (activationDepth == base) {
        if (flow && flow->calledPending) {
            writeCalled(flow->f, flow->pendingLine);
            flow->calledPending = false;
        }
        return answer;
    }
    if (answer == FLOW_RETURN && activations.top()->call.site->self) {
        // a call of the function itself returned: on in the same sequence
        FlowCallFrame* fr = &activations.top()->call;
        bool lazy = fr->lazy;
        int32_t line = flow->pendingLine;
        // (the record its start found, flow's: its frames made, one saved or counted)
        ThreadRun& r = *flow->run;
        fr->ending = true;
        if (lazy) selfEnd<true>(fr, r);
        else selfEnd<false>(fr, r);
        activations.pop();
        flow = &activations.top()->state;
        if (lazy) {
            flow->calledPending = true;
            flow->pendingLine = line;
        }
        ip = flow->resume;
        goto next;
    }
    // a call run in place answered: the end of its walk (which may run more flow code above this
    // activation, and reads the bookkeeping), then on in the caller
    materialize();
    activations.top()->call.ending = true;
    callEnd(&activations.top()->call, answer);
    activations.pop();
    flow = &activations.top()->state;
    code = flow->f->flowProgram;
    ip = flow->resume;
    goto next;
#undef GO
#undef TURN_LOOK
#undef ENTER
}

}  // namespace

float ByteCodeBlock::Exec() {
    if (SCRIPT_RUNTIME_ERROR.load(std::memory_order_relaxed)) return -1.0f;
    if (run(code, codeCount, 0, false, nullptr) == FAULTED) return -1.0f;
    return owner && owner->codeFloatCells ? owner->codeFloatCells[0] : 0.0f;
}

uint8_t ByteCodeBlock::ExecBool() {
    if (SCRIPT_RUNTIME_ERROR.load(std::memory_order_relaxed)) return 255;
    if (run(code, codeCount, 0, true, nullptr) == FAULTED) return 255;
    return owner && owner->codeByteCells ? owner->codeByteCells[0] : 0;
}

namespace {
// An instruction that calls nothing, reads none of the walk's error bookkeeping and raises no
// fault (a self call and the frame saved before one see to the bookkeeping themselves).
bool keepsToItself(int op) {
    return (op >= BC_MOV_II && op <= BC_MOD_III) || (op >= BC_SETK_II && op <= BC_SETK_FF) ||
           (op >= BC_AND_B && op <= BC_SUBK_II) || (op >= BC_FILLER && op <= BC_EXIT) || op == BC_ERROREXIT ||
           op == BC_BACK || op == BC_TURNFAST || op == BC_TURNSLOT || op == BC_SAVEFRAME || op == BC_JUMPINTMODE ||
           (op >= BC_ROUND_II && op <= BC_WHILE_NE) || op == BC_CALLSELF || op == BC_KERNELFAST || op == BC_KERNELSLOT ||
           op == BC_END;
}

// True when the code from instruction k on, as it runs, only moves code cells into code cells and
// then returns: it reads no parameter or local (the instructions are straight on, no jump).
bool returnsAfter(const Fonction* f, int k) {
    auto cell = [f](const void* p) {
        return (p >= (const void*)f->codeFloatCells && p < (const void*)(f->codeFloatCells + CODE_CELLS)) ||
               (p >= (const void*)f->codeIntCells && p < (const void*)(f->codeIntCells + CODE_CELLS));
    };
    for (; k < f->flowProgramCount; k++) {
        const ByteCodeInstruction& in = f->flowProgram[k];
        if (in.opcode == BC_EXIT) return in.imm.i == FLOW_RETURN;
        bool move = in.opcode == BC_MOV_II || in.opcode == BC_MOV_IF || in.opcode == BC_MOV_FI || in.opcode == BC_MOV_FF;
        if (!move || !cell(in.dst) || !cell(in.src1)) return false;
    }
    return false;
}
}  // namespace

void ByteCodeMarkSelfCalls(Fonction* f) {
    if (!f->flowProgram || !f->flowEntry || f->nbStatements <= 0 || f->flowEntry[0] < 0 || f->builtinKind != 0 ||
        !f->plainFrames || (f->classInts && f->nbClassValues > 0))
        return;
    for (int k = 0; k < f->flowProgramCount; k++) {
        ByteCodeInstruction& in = f->flowProgram[k];
        if (in.opcode != BC_CALLSCRIPT) continue;
        FlowCallSite* s = (FlowCallSite*)in.src1;
        if (s->callee != f || !s->recursive || s->floats > FEW_CELLS || s->ints > FEW_CELLS || s->bytes > FEW_CELLS)
            continue;
        s->intMoves = s->floatMoves = 0;
        for (int j = 0; j < s->argCount; j++) {
            if (!s->args[j]) continue;
            Variable& P = f->params[j];
            if (s->args[j] == &P.intValue || s->args[j] == &P.floatValue) continue;  // the parameter itself
            if (P.type == VAR_INT) {
                s->intTo[s->intMoves] = &P.intValue;
                s->intFrom[s->intMoves++] = (const int32_t*)s->args[j];
            } else {
                s->floatTo[s->floatMoves] = &P.floatValue;
                s->floatFrom[s->floatMoves++] = (const float*)s->args[j];
            }
        }
        s->selfEntry = f->flowEntry[0];
        s->firstLine = f->statements[0].line;
        s->self = true;
        s->tail = returnsAfter(f, k + 1);
        in.opcode = BC_CALLSELF;
    }
    // the self calls of a sequence that keeps to itself leave the walk's bookkeeping for later
    bool alone = true;
    for (int k = 0; k < f->flowProgramCount && alone; k++) alone = keepsToItself((int)f->flowProgram[k].opcode);
    for (int k = 0; k < f->flowProgramCount; k++)
        if (f->flowProgram[k].opcode == BC_CALLSELF) ((FlowCallSite*)f->flowProgram[k].src1)->lazy = alone;
}

namespace {
// The calls run in place above activation `k` when an exception passes their run (a failed
// allocation): what each took is given back as its end gives it back (the callee's walk
// bookkeeping and count of running calls, the nesting, the caller's frame and cells), the
// innermost first, and the activations go.
void giveBackCalls(size_t k) {
    while (activationDepth > k + 1) {
        FlowCallFrame* fr = &activations.top()->call;
        Fonction* c = fr->site->callee;
        if (fr->lazy) c->progressCallback = nullptr;
        else if (!fr->ending) {
            c->leaveWalk(fr->exit);
            c->runEnded();
        }
        WalkNesting--;
        callerBack(fr);
        activations.pop();
    }
}
}  // namespace

int ByteCodeRunFlow(Fonction* f, int32_t entry, bool intValue) {
    const size_t k = activationDepth;
    Activation* a = activations.push();
    a->call.lazy = false;
    a->state.run = nullptr;
    FlowState& st = a->state;
    st.f = f;
    st.marked = 0;
    st.intValue = intValue;
    st.self = false;
    st.calledPending = false;
    int r;
    try {
        r = run(f->flowProgram, f->flowProgramCount, entry, true, &st);
    } catch (...) {
        giveBackCalls(k);
        activations.pop();
        throw;
    }
    activations.pop();
    return r;
}

void ByteCodeRecordsMoved(uintptr_t from, uintptr_t to) {
    for (size_t k = 0; k < activationDepth; k++) {
        ThreadRun*& r = activationBase[k].state.run;
        if (r) r = (ThreadRun*)((uintptr_t)r - from + to);
    }
}
