// The run-time state shared by the script walkers, the evaluators, the bytecode interpreter and
// the built-ins: the pending run-time error and where it happened, the function being executed,
// and the compiler setting. A run-time error does not unwind: it is one pending message; every
// walker stops at its next statement, prints "%s[%d]: %s\n" and returns, so the callers stop
// level by level. The host reports and clears it (stores null).
//
// Parallel functions run on threads of their own, so every global here is an atomic; the message
// is set by compare-exchange (the first error wins). `function_in_execution` is per thread.
#pragma once

#include <atomic>
#include <cstdint>

class Fonction;
class Variable;

extern std::atomic<const char*> SCRIPT_RUNTIME_ERROR;             // the pending message, null when none
extern std::atomic<const char*> SCRIPT_RUNTIME_ERROR_FN;          // script name of the failing function
extern std::atomic<const char*> SCRIPT_RUNTIME_ERROR_FN_CALLED;   // the function entered last
extern std::atomic<const char*> SCRIPT_RUNTIME_ERROR_FN_PREV;     // the calling function during a call
extern std::atomic<int32_t> SCRIPT_RUNTIME_ERROR_LINE;            // source line of the statement running
extern std::atomic<int32_t> SCRIPT_RUNTIME_ERROR_LINE_PREV;       // the caller's line during a call
extern std::atomic<uint8_t> SCRIPT_RUNTIME_ERROR_BOUNDS;          // an index or pointer fault was raised
extern std::atomic<int32_t> SCRIPT_RUNTIME_ERROR_LINE_PREV_BOUNDS;
// The script function being run on this thread; built-ins given the name of a script variable
// find it with QuelleVar on it.
// (__thread: a constant-initialised pointer read without the thread_local wrapper call.)
extern __thread Fonction* function_in_execution;
// The floats of the script float array called name in the running function (its locals, the
// program's globals, its parameters) when it holds at least `needed` of them; else null.
float* ScriptFloatArray(const char* name, long needed);

// 1: the compiler generates bytecode and the walkers run it; 0: native code.
extern std::atomic<uint8_t> SCRIPT_PROG_USE_BYTECODE;

// Sets the pending message when none is pending; true when this call set it.
bool SetScriptRuntimeError(const char* message);

// The index fault ("Indices are overpassing array boundary.") and the pointer fault ("Pointer is
// invalid."): the message when none is pending, the failing function's name, the bounds flag, and
// the caller's line when the fault is not in the function entered last.
void SEGFAULT();
void PTRFAULT();

// Raises message (copied) for the built-in fn unless a message is pending; returns -1.
int ScriptRuntimeError(const char* fn, const char* message);

// Inside a catch block: what a built-in, or the run-time code under a statement, threw (a failed
// allocation: "Not enough memory.") raised as the pending error when none is pending, so that the
// script stops as after a built-in's own error; returns -1, a failed built-in's answer. Nothing
// thrown passes a run's generated code (it has no unwinding tables) nor ends the program.
int ScriptRaiseThrown();
extern const char SCRIPT_NO_MEMORY[];      // "Not enough memory."
extern const char SCRIPT_BUILTIN_FAILED[]; // "Built-in function failed." (any other exception)
// The calls of built-ins by the bytecode and the generated code: what they throw is raised.
int ScriptCallInt(Variable* records, int (*entry)(Variable*));
float ScriptCallFloat(Variable* records, float (*entry)(Variable*));

// Clears the pending error and its bookkeeping (the host, after reporting it).
void ClearScriptRuntimeError();

// A stop of the running script from outside it (a quit signal, the editor's Escape or stop key,
// the end of its threads): raises SCRIPT_STOPPED as the pending error when none is pending, so
// that every walker, the bytecode and the machine code stop at their next statement or loop turn
// on every thread. True when this call raised it. Async-signal-safe (a lock-free exchange).
bool StopScript();
extern const char SCRIPT_STOPPED[];  // "Script stopped."

// The host's look at its stop keys and quit while a script runs on the host's own thread (which
// pumps no events meanwhile): the host's watch sets that thread's flag (ScriptLookFlag, taken on
// the thread) when its frames stand still; loop turns then leave the flow code and the walker
// calls ScriptLook() before its next statement, which clears the flag, counts the look and runs
// ScriptLookHook (null: none) on that thread; the hook may call StopScript(). Other threads'
// flags stay clear. Read with __atomic loads (the watch stores from its thread).
extern __thread int32_t SCRIPT_LOOK_DUE;
int32_t* ScriptLookFlag();
extern std::atomic<void (*)()> ScriptLookHook;
extern std::atomic<int32_t> SCRIPT_LOOKS;  // looks taken, for a test to wait on
void ScriptLook();
inline bool ScriptLookDue() { return __atomic_load_n(&SCRIPT_LOOK_DUE, __ATOMIC_RELAXED) != 0; }

// Nested executions on one thread: a deeper call is refused with "Recursion too deep.".
constexpr int SCRIPT_MAX_NESTING = 1200;
