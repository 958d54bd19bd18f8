#include "scriptlib/script_threads.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "core/framestate.h"
#include "render/3d_api_base.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_text.h"
#include "scriptlib/script_vars.h"

using namespace scripttext;

SCRIPT_THREAD THS[SCRIPT_THREADS];
std::atomic<int32_t> MultiThreadNBTH{-1};

namespace {

std::thread MultiThreadTH[SCRIPT_THREADS];
// How long the stop lets running threads end their run before it stops them.
constexpr int THREADS_GRACE_MS = 1000;
// Guards the handles and the choice of a free record (a script thread may start others).
std::mutex threadTable;

void runThread(SCRIPT_THREAD* r) {
    function_in_execution = r->function;
    r->function->intExecute(nullptr, nullptr);
    r->running.store(0);
}

void runPeriodic(SCRIPT_THREAD* r) {
    function_in_execution = r->function;
    while (r->keepRunning.load()) {
        r->function->intExecute(nullptr, nullptr);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(r->period.load());
        while (r->keepRunning.load()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= until) break;
            const auto step = until - now < std::chrono::milliseconds(10) ? until - now : std::chrono::milliseconds(10);
            std::this_thread::sleep_for(step);
        }
    }
    r->running.store(0);
}

// The function of the running program a name designates, or null.
Fonction* functionNamed(const Variable& name, int* position) {
    Fonction* f = function_in_execution;
    *position = -1;
    if (!f || !name.text) return nullptr;
    std::lock_guard<std::recursive_mutex> chain(ScriptCompileLock());  // code strings grow it
    *position = f->QuelleFonction(Str(name).c_str());
    return *position >= 0 ? f->FonctionAt(*position) : nullptr;
}

void joinHandle(int i) {
    std::thread& t = MultiThreadTH[i];
    if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
}

int start(const Variable& name, int period) {
    int position;
    Fonction* fn = functionNamed(name, &position);
    if (!fn) return -1;
    std::lock_guard<std::mutex> hold(threadTable);
    for (int i = 0; i < SCRIPT_THREADS; i++) {
        SCRIPT_THREAD& r = THS[i];
        if (r.running.load()) continue;
        joinHandle(i);  // its last thread has ended: its handle is taken back first
        if (MultiThreadTH[i].joinable()) continue;  // the ended thread is the caller itself
        r.function = fn;
        r.period.store(period);
        r.keepRunning.store(1);
        r.running.store(1);
        if (period < 0) MultiThreadTH[i] = std::thread(runThread, &r);
        else MultiThreadTH[i] = std::thread(runPeriodic, &r);
        return i;
    }
    return -1;
}

// The repeated call's and the search's registrations: positions in the running program's chain.
int rec_function_n = -1, rec_term_n = -1;
int f_eval_n = -1, f_moves_n = -1, f_domove_n = -1, f_bestmove_n = -1, f_nomove_n = -1;
Fonction *f_eval, *f_moves, *f_domove, *f_bestmove, *f_nomove;
constexpr int FUNCTION_TABLE = 4096;

int positionOrVoid(const Variable& name) {
    Fonction* f = function_in_execution;
    if (!f) return -1;
    std::lock_guard<std::recursive_mutex> chain(ScriptCompileLock());
    const int k = name.text ? f->QuelleFonction(Str(name).c_str()) : -1;
    return k >= 0 ? k : f->QuelleFonction("fn_void");
}

int run(Fonction* f) { return f ? f->intExecute(nullptr, nullptr) : 0; }

void setNode(int color, int depth, int number) {
    ALPHABETA_COLOR = color;
    ALPHABETA_DEPTH = depth;
    ALPHABETA_NUM = number;
}

}  // namespace

int INITTHREADSZOR() {
    if (MultiThreadNBTH.load() < 0) MultiThreadNBTH.store(getNumCores());
    KILLTHREADSZOR();  // threads an earlier run left end first
    for (int i = 0; i < SCRIPT_THREADS; i++) {
        THS[i].id = i;
        THS[i].running.store(0);
        THS[i].keepRunning.store(0);
        THS[i].function = nullptr;
    }
    return SCRIPT_THREADS;
}

void KILLTHREADSZOR() {
    // The periodic threads end after their run; a thread still running a while after (its
    // function never returns) is stopped at its next statement by the script's stop, which is
    // taken back once every thread has ended (an error already pending stops them as well).
    for (SCRIPT_THREAD& r : THS) r.keepRunning.store(0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(THREADS_GRACE_MS);
    while (ScriptThreadsRunning() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool stopped = ScriptThreadsRunning() > 0 && StopScript();
    // The handles are taken under the lock and joined outside it: a thread that starts another
    // while it ends must not wait for the lock its joiner holds. Threads started meanwhile are
    // taken by the next pass.
    for (;;) {
        std::thread taken[SCRIPT_THREADS];
        bool any = false;
        {
            std::lock_guard<std::mutex> hold(threadTable);
            for (int i = 0; i < SCRIPT_THREADS; i++) {
                THS[i].keepRunning.store(0);
                std::thread& t = MultiThreadTH[i];
                if (t.joinable() && t.get_id() != std::this_thread::get_id()) {
                    taken[i] = std::move(t);
                    any = true;
                }
            }
        }
        if (!any) break;
        for (std::thread& t : taken)
            if (t.joinable()) t.join();
    }
    if (stopped && SCRIPT_RUNTIME_ERROR.load() == SCRIPT_STOPPED) ClearScriptRuntimeError();
}

int ScriptThreadsRunning() {
    int n = 0;
    for (const SCRIPT_THREAD& r : THS) n += r.running.load() ? 1 : 0;
    return n;
}

int script_create_thread(Variable* a) { return start(a[0], -1); }

int script_create_thread_ms(Variable* a) { return start(a[0], a[1].intValue < 0 ? 0 : a[1].intValue); }

int script_stop_thread(Variable* a) {
    const int th = a[0].intValue;
    if (th >= 0 && th < SCRIPT_THREADS) THS[th].keepRunning.store(0);
    return 0;
}

int script_thread_join(Variable* a) {
    const int n = a[0].intValue;
    if (n < 0 || n >= SCRIPT_THREADS) return 0;
    std::thread t;
    {
        std::lock_guard<std::mutex> hold(threadTable);
        if (MultiThreadTH[n].joinable() && MultiThreadTH[n].get_id() != std::this_thread::get_id()) t = std::move(MultiThreadTH[n]);
    }
    if (t.joinable()) t.join();
    return 0;
}

int script_nb_thread(Variable*) { return MultiThreadNBTH.load(); }

int script_register_rec_function(Variable* a) {
    rec_term_n = positionOrVoid(a[0]);
    rec_function_n = positionOrVoid(a[1]);
    return 0;
}

int script_rec_call(Variable*) {
    Fonction* f = function_in_execution;
    if (!f) return 0;
    for (int depth = 0;; depth++) {
        if (rec_function_n < 0 || rec_function_n >= FUNCTION_TABLE || rec_term_n < 0 || rec_term_n >= FUNCTION_TABLE) break;
        if (ScriptLookDue()) ScriptLook();  // built-in steps (fn_void) have no loop turn of their own
        if (SCRIPT_RUNTIME_ERROR.load()) break;
        RECURSIVE_DEPTH = depth;
        Fonction* term = f->FonctionAt(rec_term_n);
        Fonction* step = f->FonctionAt(rec_function_n);
        if (!term || run(term) != 0) break;
        if (step) run(step);
    }
    return 0;
}

int script_register_alphabeta_functions(Variable* a) {
    Fonction* f = function_in_execution;
    int* const positions[5] = {&f_eval_n, &f_moves_n, &f_domove_n, &f_bestmove_n, &f_nomove_n};
    Fonction** const functions[5] = {&f_eval, &f_moves, &f_domove, &f_bestmove, &f_nomove};
    for (int k = 0; k < 5; k++) {
        *positions[k] = positionOrVoid(a[k]);
        *functions[k] = f ? f->FonctionAt(*positions[k]) : nullptr;
    }
    return 0;
}

int fn_rec_alphabeta(int max, int depth, int color, int alpha, int beta) {
    ALPHABETA_COLOR = color;
    ALPHABETA_DEPTH = depth;
    if (depth >= max) {
        const int e = run(f_eval);
        return color == 1 ? -e : e;
    }
    const int n = run(f_moves);
    if (alpha >= beta || n <= 0 || SCRIPT_RUNTIME_ERROR.load()) return run(f_nomove);
    for (int i = 0; i < n && !SCRIPT_RUNTIME_ERROR.load(); i++) {
        setNode(color, depth, i);
        run(f_domove);
        const int score = -fn_rec_alphabeta(max, depth + 1, 1 - color, -beta, -alpha);
        if (score > alpha) {
            setNode(color, depth, i);
            run(f_bestmove);
            alpha = score;
        }
        if (alpha >= beta) break;
    }
    return alpha;
}

int script_alphabeta_call(Variable* a) {
    int max = a[1].intValue;
    if (max > ALPHABETA_MAX_DEPTH) max = ALPHABETA_MAX_DEPTH;
    const int r = fn_rec_alphabeta(max, 0, a[0].intValue, -100000, 100000);
    // the time spent searching does not reach the next frame as one long step
    TimeInit();
    LEVELEDIT_TIME_DT = 1.0f;
    return r;
}
