#include "mesh/largearrays.h"

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

void AdviseLargeArray(void* p, size_t bytes)
{
    const uintptr_t page = 4096, large = 2u << 20;
    if (!p || bytes < 2 * large) return;
    const uintptr_t a = ((uintptr_t)p + page - 1) & ~(page - 1), e = ((uintptr_t)p + bytes) & ~(page - 1);
    if (e <= a) return;
    // Advice only: a system without large pages refuses it, and nothing changes.
    (void)madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
}

void LendLargeArray(void* p, size_t bytes)
{
    const uintptr_t page = 4096;
    if (!p) return;
    const uintptr_t a = ((uintptr_t)p + page - 1) & ~(page - 1), e = ((uintptr_t)p + bytes) & ~(page - 1);
    if (e <= a) return;
    (void)madvise(reinterpret_cast<void*>(a), e - a, MADV_FREE);
}

void KeepFreedMemory()
{
    (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the heap takes
    (void)mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

void* ReserveLargeRange(size_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    AdviseLargeArray(p, bytes);
    return p;
}

namespace {

constexpr size_t KEPT_SMALLEST = size_t(32) << 20, KEPT_MOST = size_t(1024) << 20;

struct KeptArrays {
    std::mutex lock;
    struct Entry {
        void* p;
        size_t bytes;
    };
    std::vector<Entry> entries;  // oldest first
    size_t bytes = 0;
};

// Never destroyed: objects freed while the program ends still find it.
KeptArrays& Kept()
{
    static KeptArrays* kept = new KeptArrays;
    return *kept;
}

}  // namespace

bool KeepLargeArray(void* p, size_t bytes)
{
    if (!p || bytes < KEPT_SMALLEST || bytes > KEPT_MOST) return false;
    LendLargeArray(p, bytes);
    std::vector<void*> dropped;
    {
        KeptArrays& k = Kept();
        std::lock_guard<std::mutex> hold(k.lock);
        while (k.bytes + bytes > KEPT_MOST) {
            dropped.push_back(k.entries.front().p);
            k.bytes -= k.entries.front().bytes;
            k.entries.erase(k.entries.begin());
        }
        k.entries.push_back({p, bytes});
        k.bytes += bytes;
    }
    for (void* d : dropped) ::operator delete[](d);
    return true;
}

void* TakeLargeArray(size_t bytes)
{
    if (bytes < KEPT_SMALLEST) return nullptr;
    KeptArrays& k = Kept();
    std::lock_guard<std::mutex> hold(k.lock);
    size_t best = k.entries.size();
    for (size_t i = 0; i < k.entries.size(); i++)
        if (k.entries[i].bytes >= bytes && k.entries[i].bytes / 2 <= bytes &&
            (best == k.entries.size() || k.entries[i].bytes < k.entries[best].bytes))
            best = i;
    if (best == k.entries.size()) return nullptr;
    void* p = k.entries[best].p;
    k.bytes -= k.entries[best].bytes;
    k.entries.erase(k.entries.begin() + (std::ptrdiff_t)best);
    return p;
}

namespace {

// One thread at a time, started when arrays are handed over and none is running; it ends once
// the queue is empty. Joined by the next start, by AwaitLargeFrees and at the program's end.
struct Reaper {
    std::mutex lock;
    std::condition_variable idle;
    std::deque<std::pair<std::function<void()>, size_t>> queue;  // in the order handed over
    size_t pending = 0;
    bool running = false;
    std::thread thread;

    void drain()
    {
        std::unique_lock<std::mutex> hold(lock);
        while (!queue.empty()) {
            auto job = std::move(queue.front());
            queue.pop_front();
            hold.unlock();
            job.first();
            job.first = nullptr;
            hold.lock();
            pending -= job.second;
        }
        running = false;
        idle.notify_all();
    }
    void await()
    {
        std::unique_lock<std::mutex> hold(lock);
        idle.wait(hold, [this] { return !running; });
        // The thread has left drain (or is about to): joining it needs no lock.
        if (thread.joinable()) thread.join();
    }
    ~Reaper() { await(); }
};

Reaper& reaper()
{
    static Reaper r;
    return r;
}

}  // namespace

void FreeLargeArraysLater(std::function<void()> release, size_t bytes)
{
    Reaper& r = reaper();
    std::lock_guard<std::mutex> hold(r.lock);
    r.queue.emplace_back(std::move(release), bytes);
    r.pending += bytes;
    if (r.running) return;
    if (r.thread.joinable()) r.thread.join();
    r.running = true;
    try {
        r.thread = std::thread([&r] { r.drain(); });
    } catch (const std::system_error&) {
        // No thread to be had: freed here.
        r.running = false;
        for (auto& job : r.queue) job.first();
        r.queue.clear();
        r.pending = 0;
    }
}

void FreeBlockLater(void* p, size_t bytes)
{
    if (!p) return;
    if (bytes < ((size_t)32 << 20)) {
        std::free(p);
        return;
    }
    FreeLargeArraysLater([p] { std::free(p); }, bytes);
}

void AwaitLargeFrees() { reaper().await(); }

size_t LargeFreesPending()
{
    Reaper& r = reaper();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.pending;
}
