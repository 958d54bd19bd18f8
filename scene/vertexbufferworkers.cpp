/*
 * Bakes lit copies on a pool of threads that share one mutex, one condition variable and an
 * integer job slot per worker. The calls go TH_Start, then THBusy and TH_Post for each job, then
 * THFinish, TH_Stop and THWaitThreads. Jobs and copies are read without the lock, so both lists
 * must stay unchanged while workers run. All waiters sleep on TH_WAKE, hence notify_all everywhere
 * and a condition that each waiter tests again.
 */
#include "scene/vertexbufferworkers.h"

#include "collision/bsplight.h"
#include "scene/zor.h"

#include <algorithm>

std::atomic<int> NBTH{0};
std::atomic<int> obj_num[TH_MAX_THREADS];
std::atomic<int> TH_EXIT[TH_MAX_THREADS];
std::atomic<unsigned char> THREADS_LIGHTING{0};
std::thread th[TH_MAX_THREADS];
int indexth[TH_MAX_THREADS];
std::atomic<ZOR*> TH_SC{nullptr};
std::vector<LitJob> TH_JOBS;
std::vector<std::unique_ptr<LitCopy>> TH_COPIES;
std::mutex TH_MUTEX;
std::condition_variable TH_WAKE;

void ThreadObj(int* argument) {
    const int w = *argument;
    std::unique_lock<std::mutex> lock(TH_MUTEX);
    for (;;) {
        // A posted job wins over the stop flag: a worker woken by TH_Stop with a job in its slot
        // still bakes it, and ends once the slot reads -1.
        TH_WAKE.wait(lock, [w] { return !THREADS_LIGHTING.load() || obj_num[w].load() >= 0; });
        const int job = obj_num[w].load();
        if (job < 0) break;
        lock.unlock();
        ZOR* z = TH_SC.load();
        const LitJob& j = TH_JOBS[(size_t)job];
        LitCopy& c = *TH_COPIES[(size_t)j.Object];
        z->BakeLitPart(j.Object, c, j.Part, z->WorkerLightBSPs[w], z->WorkerBaseBSPs[w]);
        // The last part baked joins them all (after every other part's writes).
        if (c.Left.fetch_sub(1, std::memory_order_acq_rel) == 1) z->EndLitCopy(j.Object, c, &z->WorkerGenerators[w]);
        lock.lock();
        // Emptied under the lock, as THBusy and THFinish test the slots under it and would
        // otherwise miss the wake-up.
        obj_num[w].store(-1);
        TH_WAKE.notify_all();
    }
    TH_EXIT[w].store(1);
    TH_WAKE.notify_all();
}

void TH_Start(ZOR* z, int count) {
    count = std::max(1, std::min(count, TH_MAX_THREADS));
    TH_SC.store(z);
    NBTH.store(count);
    for (int w = 0; w < TH_MAX_THREADS; w++) {
        obj_num[w].store(-1);
        TH_EXIT[w].store(0);
        // Static storage keeps the argument valid after TH_Start returns.
        indexth[w] = w;
    }
    THREADS_LIGHTING.store(1);
    for (int w = 0; w < count; w++) th[w] = std::thread(ThreadObj, &indexth[w]);
}

void TH_Post(int worker, int job) {
    std::lock_guard<std::mutex> hold(TH_MUTEX);
    obj_num[worker].store(job);
    TH_WAKE.notify_all();
}

void TH_Stop() {
    std::lock_guard<std::mutex> hold(TH_MUTEX);
    THREADS_LIGHTING.store(0);
    TH_WAKE.notify_all();
}

int THBusy() {
    std::unique_lock<std::mutex> lock(TH_MUTEX);
    int idle = -1;
    TH_WAKE.wait(lock, [&idle] {
        const int count = NBTH.load();
        for (int w = 0; w < count; w++)
            if (obj_num[w].load() < 0) {
                idle = w;
                return true;
            }
        return false;
    });
    return idle;
}

void THFinish() {
    std::unique_lock<std::mutex> lock(TH_MUTEX);
    TH_WAKE.wait(lock, [] {
        const int count = NBTH.load();
        for (int w = 0; w < count; w++)
            if (obj_num[w].load() >= 0) return false;
        return true;
    });
}

void THWaitThreads() {
    const int count = NBTH.load();
    {
        std::unique_lock<std::mutex> lock(TH_MUTEX);
        TH_WAKE.wait(lock, [count] {
            for (int w = 0; w < count; w++)
                if (!TH_EXIT[w].load()) return false;
            return true;
        });
    }
    for (int w = 0; w < count; w++)
        if (th[w].joinable()) th[w].join();
    NBTH.store(0);
}

// One processor gives 2 workers, 12 give 12 and 64 give 32.
int VertexBufferWorkerCount(int processors) { return std::min(TH_MAX_THREADS, std::max(2, processors)); }
