#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr int MOST_WORKERS = 7;

// How long a worker that has run its part, and a caller that has run its own, watch for the next
// loop (or for the other parts' ends) before they sleep. A sleeping thread on a virtual machine
// takes 20-30 us to wake, a tenth of a short loop's part; the reduction's loops follow each other
// within a few tens of microseconds. Bounded, so an idle program stays idle.
constexpr auto WATCH = std::chrono::microseconds(100);
// The watch while a ParallelRun lives: past the reduction's steps between its loops (a pass's
// references and packing take up to a millisecond or two on a large scan), still bounded.
constexpr auto RUN_WATCH = std::chrono::microseconds(2000);
// The ParallelRuns alive.
std::atomic<int> runs{0};

// Set once the pool is gone at the process's end: later loops run on their callers.
std::atomic<bool> poolGone{false};
// Set on a worker, and on a caller while it runs its parts.
thread_local bool inLoop = false;

void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Watches until ready() holds or the watch is over; true if it held.
template <class F>
bool watch(const F& ready)
{
    const auto end = std::chrono::steady_clock::now() + (runs.load(std::memory_order_relaxed) > 0 ? RUN_WATCH : WATCH);
    for (;;) {
        for (int k = 0; k < 64; k++) {
            if (ready()) return true;
            pause();
        }
        if (std::chrono::steady_clock::now() >= end) return ready();
    }
}

// A thread that sleeps until another one hands it something: the handing side stores its word,
// then calls rouse(); the sleeping side calls sleepUntil() with a test of that word. The flag tells
// the handing side whether it must take the lock at all (most hand-overs find the thread watching).
struct Sleeper {
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> asleep{false};

    template <class F>
    void sleepUntil(const F& ready)
    {
        if (watch(ready)) return;
        std::unique_lock<std::mutex> g(m);
        asleep.store(true);  // before the test: a hand-over after it sees the flag
        while (!ready()) cv.wait(g);
        asleep.store(false);
    }
    void rouse()
    {
        if (!asleep.load()) return;  // its test, after the flag, sees the word stored before this
        { std::lock_guard<std::mutex> g(m); }
        cv.notify_one();
    }
};

// One worker's slot, on its own cache lines: the loop it is handed is a number the caller writes
// and the worker watches.
struct alignas(64) Worker {
    std::atomic<uint64_t> ticket{0};  // the loop handed to this worker
    Sleeper sleeper;
    std::thread thread;
};

struct Pool {
    std::mutex calls;  // held by the loop the pool serves
    std::vector<std::unique_ptr<Worker>> workers;
    bool started = false;
    std::atomic<bool> stop{false};
    uint64_t generation = 0;  // one more for every loop handed to the workers

    // The current loop. `claims` holds the loop's generation above bit 12, its count of parts in
    // bits 8-11 and the parts claimed in the low 8 bits, in one word: a worker woken for a loop that
    // has ended finds another generation there (or every part claimed) and leaves without reading
    // the loop's fields, which the next loop may be writing.
    alignas(64) std::atomic<uint64_t> claims{0};
    std::atomic<const std::function<void(size_t, size_t)>*> part{nullptr};
    std::atomic<size_t> n{0}, chunk{0};
    alignas(64) std::atomic<size_t> left{0};  // parts not yet ended
    Sleeper caller;                            // the calling thread, waiting for `left` to reach 0
    // The first exception a part of the current loop threw; once one has, the parts still to
    // claim are passed over (the call throws it when every part has ended).
    std::mutex failureLock;
    std::exception_ptr failure;
    std::atomic<bool> failed{false};

    ~Pool()
    {
        poolGone.store(true);
        stop.store(true);
        for (auto& w : workers) w->sleeper.rouse();
        for (auto& w : workers) w->thread.join();
    }

    // Claims part `want` of loop `g`, or failing that the first part not yet claimed; false once
    // none is left or the loop has ended.
    bool claim(uint64_t g, size_t want, size_t& k)
    {
        uint64_t c = claims.load(std::memory_order_acquire);
        for (;;) {
            if (c >> 12 != g) return false;
            const uint64_t taken = c & 0xff, count = c >> 8 & 0xf;
            if (taken == ((uint64_t)1 << count) - 1) return false;
            k = want < count && !(taken >> want & 1) ? want : 0;
            while (taken >> k & 1) k++;
            if (claims.compare_exchange_weak(c, c | (uint64_t)1 << k, std::memory_order_acq_rel)) return true;
        }
    }

    // Runs the claimed part k of the current loop; true if it was the last to end.
    bool run(size_t k)
    {
        const size_t size = chunk.load(std::memory_order_relaxed), total = n.load(std::memory_order_relaxed);
        const size_t b = k * size, e = std::min(total, b + size);
        if (!failed.load(std::memory_order_relaxed)) {
            try {
                (*part.load(std::memory_order_relaxed))(b, e);
            } catch (...) {
                std::lock_guard<std::mutex> g(failureLock);
                if (!failure) failure = std::current_exception();
                failed.store(true, std::memory_order_relaxed);
            }
        }
        return left.fetch_sub(1) == 1;  // ordered before the look at the caller's flag (rouse)
    }

    // Part i + 1 of each loop is this worker's own, taken first, so that loop after loop the same
    // part's records stay in the same processor's cache.
    void worker(Worker& self, size_t i)
    {
        inLoop = true;
        uint64_t seen = 0;
        for (;;) {
            self.sleeper.sleepUntil([&] { return stop.load() || self.ticket.load() != seen; });
            if (stop.load()) return;
            seen = self.ticket.load();
            size_t k;
            bool last = false;
            while (claim(seen, i + 1, k)) last = run(k) || last;
            if (last) caller.rouse();
        }
    }

    void start()
    {
        started = true;
        const int count = std::min(MOST_WORKERS, AllowedProcessors() - 1);
        for (int i = 0; i < count; i++) {
            workers.push_back(std::make_unique<Worker>());
            Worker* w = workers.back().get();  // the vector may move as it grows; the slot does not
            try {
                w->thread = std::thread([this, w, i] { worker(*w, (size_t)i); });
            } catch (const std::system_error&) {
                workers.pop_back();
                break;  // the loops share over those that started
            }
        }
    }
};

Pool& pool()
{
    static Pool p;
    return p;
}

}  // namespace

int AllowedProcessors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, (int)std::thread::hardware_concurrency());
}

int ParallelWorkers() { return std::min(MOST_WORKERS, AllowedProcessors() - 1); }

ParallelRun::ParallelRun() { runs.fetch_add(1, std::memory_order_relaxed); }
ParallelRun::~ParallelRun() { runs.fetch_sub(1, std::memory_order_relaxed); }

void ParallelFor(size_t n, size_t grain, const std::function<void(size_t, size_t)>& part)
{
    if (n == 0) return;
    grain = std::max<size_t>(grain, 1);
    if (n <= grain || inLoop || poolGone.load() || ParallelWorkers() < 1) {
        part(0, n);
        return;
    }
    Pool& p = pool();
    std::unique_lock<std::mutex> call(p.calls, std::try_to_lock);
    if (!call.owns_lock()) {
        part(0, n);  // the pool serves another loop
        return;
    }
    if (!p.started) p.start();
    const size_t threads = p.workers.size() + 1;
    const size_t most = std::min(threads, (n + grain - 1) / grain);
    if (most < 2) {
        part(0, n);
        return;
    }
    const size_t chunk = (n + most - 1) / most, parts = (n + chunk - 1) / chunk;
    const uint64_t g = ++p.generation;
    p.part.store(&part, std::memory_order_relaxed);
    p.n.store(n, std::memory_order_relaxed);
    p.chunk.store(chunk, std::memory_order_relaxed);
    p.left.store(parts, std::memory_order_relaxed);
    p.failure = nullptr;
    p.failed.store(false, std::memory_order_relaxed);
    p.claims.store(g << 12 | parts << 8, std::memory_order_release);
    // Only as many workers as there are parts beside the caller's, each to its own part.
    for (size_t k = 0; k + 1 < parts; k++) {
        p.workers[k]->ticket.store(g);
        p.workers[k]->sleeper.rouse();
    }
    // The caller runs part 0, then any part whose worker has not come yet.
    size_t k;
    inLoop = true;  // a loop inside one of its parts runs on this thread
    while (p.claim(g, 0, k)) p.run(k);
    inLoop = false;
    p.caller.sleepUntil([&] { return p.left.load() == 0; });
    if (p.failed.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> f(p.failureLock);
        std::rethrow_exception(std::exchange(p.failure, nullptr));
    }
}
