// The walk's entry and leave (its bookkeeping of the running function and lines, the caller's
// part kept), shared by the walker and the interpreter, which makes calls of script functions in
// place, between two instructions, with the same steps.
#pragma once

#include <cstring>
#include <type_traits>

#include "script/flow.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"

// Executions open on this thread (calls in expressions and statements, recursion included);
// `__thread`, as function_in_execution, so that other files read it without a wrapper call.
extern __thread int32_t WalkNesting;
// The lowest address this thread's calls may reach: its stack's end plus a margin for the
// evaluators and the built-ins a statement calls (null until the thread's first walk finds it).
extern __thread const char* WalkStackFloor;
bool WalkFindStackFloor(const char* here);
// A parallel function's thread notes the built-in call sites whose records it takes (on trees),
// and gives them up when its function has ended, so that the next thread to call there takes them.
void WalkKeepOwnedCallSites();
void WalkGiveUpOwnedCallSites();

inline bool WalkStackRoomLeft() {
    const char* here = (const char*)__builtin_frame_address(0);
    const char* floor = WalkStackFloor;
    return floor ? here > floor : WalkFindStackFloor(here);
}

// `line` is the caller's line, the one the walk gives back when it leaves. A run counted in
// this thread's count here ends where its value is known (a return's value may call again).
inline Fonction::WalkExit Fonction::walkBegin(void* args, int32_t line, ThreadRun* record) {
    WalkExit exit{args, SCRIPT_RUNTIME_ERROR_FN_PREV.load(std::memory_order_relaxed),
                  SCRIPT_RUNTIME_ERROR_LINE_PREV.load(std::memory_order_relaxed)};
    SCRIPT_RUNTIME_ERROR_FN_PREV.store(name, std::memory_order_relaxed);
    SCRIPT_RUNTIME_ERROR_LINE_PREV.store(line, std::memory_order_relaxed);
    if (args && classInts && nbClassValues > 0) memcpy(classInts, args, (size_t)nbClassValues * 4);
    // Written only when they change: calls of one function from parallel functions at once (all
    // without class values, none with a hook set) then write nothing to the function they share.
    if (callArgs != args) callArgs = args;
    if (!record) runBegun();
    else if (hasFrame()) record->calls++;
    for (int l = 0, n = nbLocals; l < n; l++) {
        Variable& v = locals[l];
        v.intValue = v.initialInt;
        v.floatValue = v.initialFloat;
    }
    if (initialStorage) PutInitialStorage();
    if (progressCallback) progressCallback = nullptr;
    return exit;
}

inline void Fonction::firstStatement() {
    SCRIPT_RUNTIME_ERROR_LINE.store(statements[0].line, std::memory_order_relaxed);
    if (program) program->running.store(this, std::memory_order_relaxed);
    function_in_execution = this;
}

inline void Fonction::leaveWalk(const WalkExit& e) {
    if (progressCallback) progressCallback = nullptr;
    SCRIPT_RUNTIME_ERROR_FN_PREV.store(e.savedFn, std::memory_order_relaxed);
    SCRIPT_RUNTIME_ERROR_LINE_PREV.store(e.savedLine, std::memory_order_relaxed);
    if (e.args && classInts && nbClassValues > 0) memcpy(e.args, classInts, (size_t)nbClassValues * 4);
}

template <class R>
inline R Fonction::flowEnd(const WalkExit& exit, int answer) {
    R value;
    if (answer == FLOW_RETURN) {
        leaveWalk(exit);
        runEnded();
        if constexpr (std::is_same<R, int>::value) value = codeIntCells[0];
        else value = codeFloatCells[0];
    } else {
        int i, redo;
        flowAnswer(answer, &i, &redo);
        value = steps<R>(exit, i, redo);
    }
    WalkNesting--;
    return value;
}
