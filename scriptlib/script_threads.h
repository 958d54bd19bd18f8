// Script threads, the repeated call and the alpha-beta search of scene scripts.
//
// A script thread runs a named function of the running program on a thread of its own, once or
// again and again with a period, in one of 128 records; a record is busy from its start until its
// thread has ended, and reused after. The running and keep-running bytes are atomics, the only
// hand-over; every thread is joined (by threadJoin, by the start that reuses its record, or by
// KILLTHREADSZOR at the run's stop, which stops the periodic threads, waits a second for the
// threads still running, stops those that have not ended at their next statement (the script's
// stop, taken back after) and joins all before the program is released). A periodic thread sleeps in steps of at most
// 10 ms so that a stop is seen within one step.
//
// The repeated call runs a step function at depth 0, 1, 2 ... until a terminating function
// answers non-zero; the search is a negamax with alpha-beta cut-offs over five script functions
// (evaluate, count moves, play a move, note the best move, score a position without moves). Both
// stop when a run-time error is pending; the search goes at most ALPHABETA_MAX_DEPTH deep.
#pragma once

#include <atomic>
#include <cstdint>

class Fonction;
class Variable;

constexpr int SCRIPT_THREADS = 128;
constexpr int ALPHABETA_MAX_DEPTH = 64;

struct SCRIPT_THREAD {
    int32_t id = 0;
    Fonction* function = nullptr;
    std::atomic<uint8_t> running{0};
    std::atomic<uint8_t> keepRunning{0};
    std::atomic<int32_t> period{-1};
};
extern SCRIPT_THREAD THS[SCRIPT_THREADS];
// The thread count scripts see: -1 until the first run starts, then the processor count.
extern std::atomic<int32_t> MultiThreadNBTH;

// The run's start: the count, and every record free (threads of an earlier run joined).
int INITTHREADSZOR();
// The run's stop: every thread stopped or waited for, and joined.
void KILLTHREADSZOR();
// Busy records (tests and the run's report).
int ScriptThreadsRunning();

int script_create_thread(Variable* a);
int script_create_thread_ms(Variable* a);
int script_stop_thread(Variable* a);
int script_thread_join(Variable* a);
int script_nb_thread(Variable* a);
int script_register_rec_function(Variable* a);
int script_rec_call(Variable* a);
int script_register_alphabeta_functions(Variable* a);
int script_alphabeta_call(Variable* a);
// The search from a node (the engine function the built-in calls at depth 0).
int fn_rec_alphabeta(int max, int depth, int color, int alpha, int beta);
