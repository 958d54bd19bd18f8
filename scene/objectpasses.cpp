#include "scene/objectpasses.h"

#include "mesh/object3d.h"
#include "scene/scenefile.h"
#include "scene/zor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

int PassThreads(const ZOR& z, CObject3D* const* objects, int n) {
    long long bytes = 0;
    for (int i = 0; i < n; i++)
        if (objects[i])
            bytes += (long long)objects[i]->nVertices * sizeof(CVertex) + (long long)objects[i]->nFaces * sizeof(CFace);
    const long long wanted = bytes / std::max(SCENE_LOAD_GRAIN, 1LL);
    return (int)std::max(1LL, std::min((long long)z.LZThreads, wanted));
}

namespace {

// The helpers of the passes, started once and kept: a load runs about ten passes, and starting a
// thread (its stack and its thread-local blocks) cost more than most passes' share of the work.
// One pass at a time uses them; a pass that finds them busy (another thread's, or one started
// from inside a pass) runs on its caller alone. The helpers are stopped and joined at exit; a
// pass after that runs on its caller.
std::atomic<bool> helpersGone{false};

class PassHelpers {
public:
    ~PassHelpers() {
        helpersGone.store(true);
        {
            std::lock_guard<std::mutex> hold(m);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : helpers) t.join();
    }

    // pass(i) for every i in [0, n) on the caller and up to `extra` helpers; false when the
    // helpers are busy (nothing was run).
    bool Run(int n, int extra, const std::function<void(int)>& pass) {
        bool idle = false;
        if (!busy.compare_exchange_strong(idle, true)) return false;
        while ((int)helpers.size() < extra) {
            try {
                const int index = (int)helpers.size();
                helpers.emplace_back([this, index] { Serve(index); });
            } catch (const std::system_error&) {
                break;
            }
        }
        extra = std::min(extra, (int)helpers.size());
        {
            std::lock_guard<std::mutex> hold(m);
            job = &pass;
            count = n;
            next.store(0, std::memory_order_relaxed);
            taking = extra;
            running = extra;
            generation++;
        }
        wake.notify_all();
        Take();
        std::unique_lock<std::mutex> hold(m);
        finished.wait(hold, [this] { return running == 0; });
        job = nullptr;
        busy.store(false);
        return true;
    }

private:
    void Take() {
        for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) (*job)(i);
    }

    void Serve(int index) {
        unsigned seen = 0;
        std::unique_lock<std::mutex> hold(m);
        for (;;) {
            wake.wait(hold, [this, seen] { return stopping || generation != seen; });
            if (stopping) return;
            seen = generation;
            if (index >= taking) continue;
            hold.unlock();
            Take();
            hold.lock();
            if (--running == 0) finished.notify_one();
        }
    }

    std::atomic<bool> busy{false};  // raised by the caller of a pass for its whole length
    std::mutex m;    // guards the fields below but `next`
    std::condition_variable wake, finished;
    std::vector<std::thread> helpers;
    const std::function<void(int)>* job = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    int taking = 0;   // helpers 0 .. taking - 1 work on the current pass
    int running = 0;  // of those, the ones not done yet
    unsigned generation = 0;
    bool stopping = false;
};

PassHelpers& Helpers() {
    static PassHelpers helpers;
    return helpers;
}

}  // namespace

void ForEachObject(int n, int threads, const std::function<void(int)>& pass) {
    if (threads > 1 && n > 1 && !helpersGone.load() && Helpers().Run(n, threads - 1, pass)) return;
    for (int i = 0; i < n; i++) pass(i);
}
