/*
 * Keeps one pending error for the running script and turns faults, outside stops and thrown C++
 * exceptions into it. Each raising path goes through SetScriptRuntimeError, whose compare-exchange
 * lets the first message win; where it happened is kept in separate atomics. Messages are held by
 * pointer, so a text must stay alive until ClearScriptRuntimeError empties the slot. The look hook
 * runs under the same exception guard as the built-ins.
 */
#include "script/runtime_error.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>

#include "script/fonction.h"

std::atomic<const char*> SCRIPT_RUNTIME_ERROR{nullptr};
std::atomic<const char*> SCRIPT_RUNTIME_ERROR_FN{nullptr};
std::atomic<const char*> SCRIPT_RUNTIME_ERROR_FN_CALLED{nullptr};
std::atomic<const char*> SCRIPT_RUNTIME_ERROR_FN_PREV{nullptr};
std::atomic<int32_t> SCRIPT_RUNTIME_ERROR_LINE{0};
std::atomic<int32_t> SCRIPT_RUNTIME_ERROR_LINE_PREV{0};
std::atomic<uint8_t> SCRIPT_RUNTIME_ERROR_BOUNDS{0};
std::atomic<int32_t> SCRIPT_RUNTIME_ERROR_LINE_PREV_BOUNDS{-1};
__thread Fonction* function_in_execution = nullptr;
std::atomic<uint8_t> SCRIPT_PROG_USE_BYTECODE{1};

// StopScript runs in signal handlers.
static_assert(std::atomic<const char*>::is_always_lock_free, "a lock-free pending message");

bool SetScriptRuntimeError(const char* message) {
    const char* none = nullptr;
    // release: a walker that sees the message (acquire) sees its text
    return SCRIPT_RUNTIME_ERROR.compare_exchange_strong(none, message, std::memory_order_acq_rel);
}

int ScriptRuntimeError(const char* fn, const char* message) {
    // One message stays pending until the host clears it, so one buffer holds it; the lock keeps
    // two threads from filling it at once.
    static char text[1024];
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    // Tested before the buffer is filled, because the pending message may be this very buffer and
    // would change under its reader.
    if (SCRIPT_RUNTIME_ERROR.load()) return -1;
    std::snprintf(text, sizeof(text), "%s", message);
    // A fault or a stop does not take the lock and may have raised its message since the test; fn
    // is then left out.
    if (SetScriptRuntimeError(text)) SCRIPT_RUNTIME_ERROR_FN = fn;
    return -1;
}

const char SCRIPT_NO_MEMORY[] = "Not enough memory.";
const char SCRIPT_BUILTIN_FAILED[] = "Built-in function failed.";

int ScriptRaiseThrown() {
    try {
        // Rethrows the exception being handled so that its type can be sorted here; with none in
        // flight, this ends the program.
        throw;
    } catch (abi::__forced_unwind&) {
        throw;  // a thread's cancellation goes on
    } catch (const std::bad_alloc&) {
        SetScriptRuntimeError(SCRIPT_NO_MEMORY);
    } catch (...) {
        SetScriptRuntimeError(SCRIPT_BUILTIN_FAILED);
    }
    return -1;
}

int ScriptCallInt(Variable* records, int (*entry)(Variable*)) {
    try {
        return entry(records);
    } catch (...) {
        return ScriptRaiseThrown();
    }
}

float ScriptCallFloat(Variable* records, float (*entry)(Variable*)) {
    try {
        return entry(records);
    } catch (...) {
        return (float)ScriptRaiseThrown();
    }
}

static void fault(const char* message) {
    SetScriptRuntimeError(message);
    Fonction* f = function_in_execution;
    const char* name = f ? f->name : nullptr;
    SCRIPT_RUNTIME_ERROR_FN = name;
    SCRIPT_RUNTIME_ERROR_BOUNDS = 1;
    const char* called = SCRIPT_RUNTIME_ERROR_FN_CALLED;
    // Names are compared as text: a fault in "a" after "b" was entered last saves the caller's
    // line, while equal names leave it as it was.
    if (name && called && strcmp(name, called) != 0) SCRIPT_RUNTIME_ERROR_LINE_PREV_BOUNDS = SCRIPT_RUNTIME_ERROR_LINE_PREV.load();
}

void SEGFAULT() { fault("Indices are overpassing array boundary."); }

void PTRFAULT() { fault("Pointer is invalid."); }

// Resets only what belongs to the error; the function entered last and the line numbers of the run
// keep their values.
void ClearScriptRuntimeError() {
    SCRIPT_RUNTIME_ERROR = nullptr;
    SCRIPT_RUNTIME_ERROR_FN = nullptr;
    SCRIPT_RUNTIME_ERROR_BOUNDS = 0;
    SCRIPT_RUNTIME_ERROR_LINE_PREV_BOUNDS = -1;
}

const char SCRIPT_STOPPED[] = "Script stopped.";

bool StopScript() {
    // When an earlier error is pending, its bounds flag must stay as it is, so nothing more is
    // written.
    if (!SetScriptRuntimeError(SCRIPT_STOPPED)) return false;
    SCRIPT_RUNTIME_ERROR_BOUNDS = 1;  // reported at the statement that was running, as a fault
    return true;
}

__thread int32_t SCRIPT_LOOK_DUE = 0;
std::atomic<void (*)()> ScriptLookHook{nullptr};
std::atomic<int32_t> SCRIPT_LOOKS{0};

int32_t* ScriptLookFlag() { return &SCRIPT_LOOK_DUE; }

void ScriptLook() {
    // Cleared before the hook runs, so a request arriving meanwhile stays set for the next look.
    __atomic_store_n(&SCRIPT_LOOK_DUE, 0, __ATOMIC_RELAXED);
    SCRIPT_LOOKS.fetch_add(1);
    // (called by generated code too, which no exception may pass)
    try {
        // Loaded once, so the pointer tested is the pointer called even if the hook is replaced.
        if (void (*look)() = ScriptLookHook.load()) look();
    } catch (...) {
        ScriptRaiseThrown();
    }
}

float* ScriptFloatArray(const char* name, long needed) {
    Fonction* fn = function_in_execution;
    Variable* a = fn && name ? fn->QuelleVar(name) : nullptr;
    if (!a || a->type != VAR_FLOAT_ARRAY || !a->floatData) return nullptr;
    // A second dimension of 0 or 1 counts as one row: length 4 with dim2 3 holds 12 floats, so
    // needed 12 succeeds and 13 gives null.
    const long held = (long)a->length * (a->dim2 > 1 ? a->dim2 : 1);
    return held >= needed ? a->floatData : nullptr;
}
