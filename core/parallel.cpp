#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int MOST_WORKERS = 7;

// Set once the pool is gone at the process's end: later loops run on their callers.
std::atomic<bool> poolGone{false};
thread_local bool inWorker = false;

struct Pool {
    std::mutex calls;  // held by the loop the pool serves
    std::mutex lock;   // the job's fields below
    std::condition_variable wake, finished;
    std::vector<std::thread> workers;
    bool started = false, stop = false;
    uint64_t generation = 0;  // one more for every loop handed to the workers
    const std::function<void(size_t, size_t)>* part = nullptr;
    size_t n = 0, chunk = 0, parts = 0;
    std::atomic<size_t> next{0};  // the next part to claim
    size_t done = 0;              // parts run
    // The first exception a part of the current loop threw; once one has, the parts still to
    // claim are passed over (the call throws it when every part has ended).
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    int active = 0;               // workers inside the current loop

    ~Pool() {
        poolGone.store(true);
        {
            std::lock_guard<std::mutex> g(lock);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : workers) t.join();
    }

    // Claims and runs parts of the current loop until none is left.
    void work(const std::function<void(size_t, size_t)>& f, size_t count, size_t size, size_t total) {
        for (;;) {
            const size_t k = next.fetch_add(1);
            if (k >= count) return;
            const size_t b = k * size, e = std::min(total, b + size);
            if (!failed.load(std::memory_order_relaxed)) {
                try {
                    f(b, e);
                } catch (...) {
                    std::lock_guard<std::mutex> g(lock);
                    if (!failure) failure = std::current_exception();
                    failed.store(true, std::memory_order_relaxed);
                }
            }
            std::lock_guard<std::mutex> g(lock);
            if (++done == count) finished.notify_all();
        }
    }

    void worker() {
        inWorker = true;
        uint64_t seen = 0;
        std::unique_lock<std::mutex> g(lock);
        for (;;) {
            wake.wait(g, [&] { return stop || generation != seen; });
            if (stop) return;
            seen = generation;
            if (!part) continue;  // that loop ended before this worker woke
            const std::function<void(size_t, size_t)>& f = *part;
            const size_t count = parts, size = chunk, total = n;
            active++;
            g.unlock();
            work(f, count, size, total);
            g.lock();
            if (--active == 0) finished.notify_all();
        }
    }

    void start() {
        started = true;
        const int count = std::min(MOST_WORKERS, AllowedProcessors() - 1);
        for (int i = 0; i < count; i++) {
            try {
                workers.emplace_back([this] { worker(); });
            } catch (const std::system_error&) {
                break;  // the loops share over those that started
            }
        }
    }
};

Pool& pool() {
    static Pool p;
    return p;
}

}  // namespace

int AllowedProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, (int)std::thread::hardware_concurrency());
}

int ParallelWorkers() { return std::min(MOST_WORKERS, AllowedProcessors() - 1); }

void ParallelFor(size_t n, size_t grain, const std::function<void(size_t, size_t)>& part) {
    if (n == 0) return;
    grain = std::max<size_t>(grain, 1);
    if (n <= grain || inWorker || poolGone.load() || ParallelWorkers() < 1) {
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
    const size_t parts = std::min(threads, (n + grain - 1) / grain);
    if (parts < 2) {
        part(0, n);
        return;
    }
    const size_t chunk = (n + parts - 1) / parts;
    {
        std::lock_guard<std::mutex> g(p.lock);
        p.part = &part;
        p.n = n;
        p.chunk = chunk;
        p.parts = (n + chunk - 1) / chunk;
        p.next.store(0);
        p.done = 0;
        p.failure = nullptr;
        p.failed.store(false);
        p.generation++;
    }
    // Only as many workers as there are parts beside the caller's: a loop of two parts that woke
    // all seven waited for each to take the lock and find nothing to claim.
    for (size_t k = 1; k < p.parts; k++) p.wake.notify_one();
    p.work(part, (n + chunk - 1) / chunk, chunk, n);
    std::unique_lock<std::mutex> g(p.lock);
    // Every part run, and no worker still inside the loop (one that claims nothing more leaves it
    // before the next loop resets the claims).
    p.finished.wait(g, [&] { return p.done == p.parts && p.active == 0; });
    p.part = nullptr;
    if (p.failure) std::rethrow_exception(std::exchange(p.failure, nullptr));
}
