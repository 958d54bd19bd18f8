// Flow code: a compiled function's statements joined into one routine (native code) or one
// instruction sequence (bytecode) that does what the walk does between them (ifs and elses, for
// and while loops, breaks, the progress hook, the stop at a pending error), so a run of
// statements goes from one to the next by a jump instead of a turn of the walk. Each statement
// keeps its own form: its code (the same bytes or instructions), its handler or the walker's
// helpers run it as the walk would.
//
// A loop becomes flow code only whole: its head, its body and its end, where every statement has
// flow code or is a return (which hands the walk the statement). Any other statement without flow
// code (a switch, a return, the ends of loops the walk turns) is an exit: flow code returns it and
// the walk runs it. The walk enters flow code at any statement outside the loops that are flow
// code, so after an exit it enters again at the next statement that has it.
//
// A fault in a statement's code ends flow code with the statement marked before it; the walk
// runs that statement again with the error pending, which ends it as the walk would have (its
// code does nothing then, its handler stores what it stores after a fault, a condition takes its
// error value). For the condition of a loop end the walk evaluates only the condition (flowRedo).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "script/operationscaned.h"

class Fonction;
struct OpNode;

inline bool FlowForHead(int k) { return k == TYPE_FOR || k == TYPE_FORFAST || k == TYPE_FORFASTFIXED; }
inline bool FlowForEnd(int k) { return k == TYPE_NEXT || k == TYPE_NEXTFAST || k == TYPE_NEXTFASTFIXED; }
inline bool FlowWhileHead(int k) { return k == TYPE_WHILE || k == TYPE_WHILEQ || k == TYPE_WHILEQF; }
inline bool FlowWhileEnd(int k) { return k == TYPE_ENDWHILE || k == TYPE_ENDWHILEQ || k == TYPE_ENDWHILEQF; }

constexpr int FLOW_MAX_FIXED = 64;  // fixed loops whose bounds a flow frame holds
// What flow code answers the walk: the statement where the walk goes on, or FLOW_FAULT plus the
// statement that faulted (plus FLOW_CONDITION when it is the condition of a loop end).
constexpr int FLOW_FAULT = 0x10000;
constexpr int FLOW_CONDITION = 0x8000;
// The answer of a return whose value flow code computed: float cell 0, or int cell 0 when the
// walk asked for an int value.
constexpr int FLOW_RETURN = 0x20000;

// A script function called inside an expression of flow code: the cells holding the arguments
// (one per parameter, by its type; null for none), the caller's cells in use (a call may run the
// caller's code again, which takes the same cells), and where the value goes.
struct FlowCallSite {
    Fonction* caller = nullptr;
    Fonction* callee = nullptr;
    bool recursive = false;  // the caller itself: its frame kept around the call
    bool framedFirst = false;  // recursive, with calls in its arguments: the frame saved before them
    bool asFloat = true;     // the value of a float evaluation, else of an int one
    void* args[16] = {};
    int16_t argCount = 0;  // parameters up to the last one given
    int16_t floats = 0, ints = 0, bytes = 0;
    int32_t line = 0;  // the statement's: the walk's line while the callee runs
    void* result = nullptr;
    FlowCallSite* next = nullptr;  // the caller's other sites
    // A call of the caller itself made in place by the interpreter (ByteCodeMarkSelfCalls): the
    // arguments as moves into the parameters, by type.
    bool self = false;
    // Its caller's flow code neither calls anything else nor reads or raises errors, so the
    // walk's error bookkeeping of the call is written only when something may read it.
    bool lazy = false;
    // Its value is its caller's return value at once (only moves of cells before the return): its
    // caller reads none of its parameters and locals after it.
    bool tail = false;
    int32_t selfEntry = 0;  // where its sequence starts
    int32_t firstLine = 0;  // the line of its first statement
    int16_t intMoves = 0, floatMoves = 0;
    int32_t* intTo[16] = {};
    const int32_t* intFrom[16] = {};
    float* floatTo[16] = {};
    const float* floatFrom[16] = {};
};
// The thread values native code reads and writes by their offsets from the thread pointer (the
// same on every thread): the walk's nesting count, its stack floor (null until the thread's first
// walk finds it), the running function, the host's look, the table of running calls and its
// room (RunCallCounts, RunCallSlots).
enum FlowThreadValue { FLOW_NESTING, FLOW_STACK_FLOOR, FLOW_RUNNING, FLOW_LOOK_DUE, FLOW_RUN_COUNTS, FLOW_RUN_SLOTS };
int32_t FlowThreadOffset(FlowThreadValue which);
// The end of a call native code made in place, after the callee's flow code answered other than by
// a return: the walk goes on and ends (its bookkeeping `savedFn`, `savedLine` put back), its value
// in the callee's cell 0.
void FlowNativeFinish(FlowCallSite* site, int answer, const char* savedFn, int32_t savedLine);

// A new call site of f's for call node n (kept with f's flow code), its value going to R.
FlowCallSite* FlowNewCallSite(Fonction* f, const OpNode* n, Fonction* callee, void* R, bool asFloat);
// The arguments of call site s for call node n, each into a cell of its own as the walk's
// evaluation computes it (or where a value stands unchanged until the call: the evaluations'
// choice), in the parameters' order: a recursive call's int arguments by the back end's int
// evaluation (intValue), the others through floats (floatValue; truncated: a float cell's value
// into a new int cell); then the cells the site keeps, those in use below its value's own (the arguments'
// are used up, the value's takes the value). False when a parameter is neither int nor float.
bool FlowSiteArguments(FlowCallSite* s, OpNode* n, const std::function<void*(OpNode*)>& intValue,
                       const std::function<void*(OpNode*)>& floatValue, const std::function<void*(void*)>& truncated);
// The call as the walk's evaluation of the call node makes it, the arguments already computed
// (and for a site framedFirst, its frame saved by FlowSaveFrame before them).
void FlowCall(FlowCallSite* site);
// The walk saves the frame of a recursive call before it computes the arguments, so calls in them
// run one frame deeper: flow code saves it there too, for a site framedFirst, before the code of
// its arguments. A frame refused sets the error and is counted in the caller's refused frames on the thread.
void FlowSaveFrame(FlowCallSite* site);
// At the end of a site framedFirst: true (one refusal taken) when its frame was refused.
bool FlowTakeRefusedFrame(Fonction* f);

// The nesting of a function's loops, switches and breaks, and which loops are flow code.
struct FlowShape {
    std::vector<int> end;        // loop heads: the loop's end statement, else -1
    std::vector<int> head;       // loop ends: the loop's head, else -1
    std::vector<int> outer;      // the head of the innermost loop around the statement, -1 none
    std::vector<int> breakLoop;  // breaks: the loop they leave, -1 none around, -2 a switch
    std::vector<char> flow;      // loop heads: the loop is flow code
    std::vector<int> slot;       // fixed loop heads that are flow code: their bound's slot
    int slots = 0;
    bool ok = true;

    // The nesting, and the loops chosen (native: the statements' native code; else bytecode).
    FlowShape(Fonction* f, bool native);
    // True when a loop that is flow code holds statement i.
    bool insideFlow(int i) const;
    // True when statement i has flow code and the walk may enter there.
    bool entry(Fonction* f, int i, bool native) const;
};

// The writer of one function's flow code: the walk's decisions, statement by statement, over
// the primitives of a back end (labels 0 to n are the starts of the statements and the end).
class FlowWriter {
public:
    FlowWriter(Fonction* owner, const FlowShape& shape, bool nativeCode);
    virtual ~FlowWriter() = default;
    // Every statement, then the ways placed out of line; false when the code could not be made.
    bool build();
    // Where the walk may enter into f->flowEntry (for each statement its label's position, -1
    // where it may not); false, and none, when it may enter nowhere or there is no memory.
    bool keepEntries() const;
    // True when flow code at statement i only hands the statement to the walk.
    bool exitsAt(int i) const { return i < (int)exited.size() && exited[(size_t)i]; }

protected:
    Fonction* f;
    const FlowShape& sh;
    bool native;
    bool progress;  // the function may set its progress hook: every way calls it when set
    bool failed = false;
    int pendingNext = -1;  // the statement whose code follows the one being written

    virtual int newLabel() = 0;
    virtual void place(int label) = 0;
    virtual void begin() = 0;   // before the first statement
    virtual void finish() = 0;  // after everything: code of its own out of line, jumps resolved
    virtual void jump(int label) = 0;
    virtual void exitTo(int w) = 0;  // the walk goes on at statement w
    // The way to statement `to`: the progress hook, the stop at a pending error when `raises`,
    // the jump (none when `to` follows and `fallThrough`).
    virtual void edge(int to, bool raises, bool fallThrough) = 0;
    // A loop's way back to statement `to`: a raising edge that also takes the host's look when it
    // is due (ScriptLook, script/runtime_error.h) before it tests for a pending error.
    virtual void turn(int to) { edge(to, true, false); }
    virtual void mark(int at) = 0;  // the statement a fault reports (loop end conditions flagged)
    virtual void ownCode(const OperationScaned& s) = 0;    // a run's or condition's own code
    virtual void unlessOwnCondition(int no) = 0;           // after a condition's code: to `no` when false
    virtual void store(const OperationScaned& s) = 0;      // a compound store's store, its value computed
    virtual void unlessQuickInt(OpNode* t, int no) = 0;
    virtual void unlessQuickFloat(OpNode* t, bool whileForm, int no) = 0;
    virtual void unlessTruth(OpNode* t, int no) = 0;       // the walk's evaluation of a condition tree
    // Where the code stands (its length, jumps and labels), to be written over when what follows
    // it cannot be coded.
    struct Checkpoint {
        size_t code, fixups, labels;
    };
    virtual Checkpoint checkpoint() const = 0;
    virtual void rewind(const Checkpoint& c) = 0;
    virtual void statementHelper(int i) = 0;               // a plain statement run by the walker's code
    // Comparison n in code and a jump to `label` when it is true (`whenTrue`) or false; false,
    // and nothing written, when the generators cannot code it.
    virtual bool comparisonJump(OpNode* n, int label, bool whenTrue) = 0;
    virtual int position(int label) const = 0;
    // A fast for loop's head: the start value into the variable (a fixed loop's bound into its
    // slot), then to `no` unless the variable is below the bound.
    virtual void forFastHead(const OperationScaned& s, int slot, int no) = 0;
    virtual void forStart(const OperationScaned& s) = 0;   // a for loop's leaf start into its variable
    // A fast for loop's end: to `done` unless the variable plus the step is below the bound, else
    // the variable takes it.
    virtual void forFastNext(const OperationScaned& head, int slot, int done) = 0;
    // The same with the way back to the body (statement `body`: the stop at a pending error,
    // the jump) when the variable took the next value; on to the next statement when not.
    virtual void forFastTurn(const OperationScaned& head, int slot, int body) = 0;
    // A quick int while loop's end the same way: back to statement `body` while t holds.
    virtual void whileTurn(OpNode* t, int body) = 0;
    virtual void addStep(const OperationScaned& head) = 0;
    virtual void jumpIntMode(int label) = 0;  // to `label` when the walk asked for an int value
    // The value of t into cell 0 (float or int), then the return; false when it cannot be coded.
    virtual bool value(OpNode* t, bool asFloat) = 0;

    // A label where the way to statement `to` starts (the statement's own when a jump is all it
    // takes), its code placed after the statements.
    int edgeLabel(int to, bool raises);
    // True when the generators may code condition tree t (the analysis the compiler makes for an if).
    bool treeCodeable(OpNode* t);
    // The walk's evaluation of condition tree n in code (&& and || stop early): on when it is
    // false (branchFalse) or true (branchTrue), to the label else; false when a comparison cannot
    // be coded.
    bool branchFalse(OpNode* n, int no);
    bool branchTrue(OpNode* n, int yes);
    // The call sites made since `before` take the line of the statement they are in.
    void lineSites(FlowCallSite* before, int32_t line);
    // The walk's evaluation of condition tree t in code (false, and nothing written, when it
    // cannot be coded); `at` is marked for its faults.
    bool unlessCoded(OpNode* t, int at, int no);
    // A return's value computed in code (for a float or an int walk) and returned; false, and
    // nothing written, when the generators cannot code it.
    bool returnValue(const OperationScaned& s);

private:
    struct Deferred {
        int label, to;
        bool raises;
    };
    std::vector<Deferred> deferred;
    std::vector<char> exited;
    void exitHere(int i);

    bool treeCondition(OpNode* t, int at, int no, int noRaising);
    void statement(int i);
    void loopHead(int h);
    void loopEnd(int e, int h);
};

// True when the generators may code the value of return statement s in flow code: leaves,
// arithmetic, maths functions, elements, calls of built-ins and of script functions taking ints
// and floats; a value that calls anything never faults (a fault makes the walk evaluate the
// statement again, which would call again).
bool FlowReturnCodeable(Fonction* f, const OperationScaned& s);
// Whether a return's value in that flavour is worked out in floats and cut toward zero, as the
// walk does: an int function's in both flavours, a float function's where an int is wanted, when
// the value may hold a fraction.
bool FlowReturnCut(Fonction* f, bool asFloat, const OpNode* value);
// True when a statement's own code may raise an error without a fault of its own code (it calls
// a built-in or a script function).
bool FlowStatementCalls(const OperationScaned& s);
// The handlers whose store flow code makes itself after the statement's value code ("+=" and
// "-=" of int and float variables).
bool FlowInlineStore(const OperationScaned& s, bool native);

// The helpers flow code calls (they leave the function marked as the one running): a plain
// statement, the truth of a condition tree, the start value of for loop s (its variable's own
// value when a script function that the start calls failed), a quick float comparison, and the
// progress hook after a statement (w: where the walk goes on).
int FlowStatement(Fonction* f, int i);
int FlowTruth(Fonction* f, OpNode* tree);
int FlowForStart(Fonction* f, const OperationScaned* s);
int FlowQuickFloat(OpNode* tree, int whileForm);
int FlowProgress(Fonction* f, int w);
