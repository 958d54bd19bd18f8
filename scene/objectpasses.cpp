#include "scene/objectpasses.h"

#include "mesh/object3d.h"
#include "scene/scenefile.h"
#include "scene/zor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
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

// Helper threads, started when first needed and kept: a load runs about ten passes and starts
// its decoding workers, and starting a thread (its stack, its thread-local blocks) cost more than
// most passes' share of the work. An idle helper takes the next task handed over; a task handed
// over when every helper is busy gets a new one, up to KEPT_HELPERS. They are stopped and joined
// at exit; after that nothing is handed over.
constexpr int KEPT_HELPERS = 64;
std::atomic<bool> helpersGone{false};

class Helpers {
public:
    ~Helpers() {
        helpersGone.store(true);
        {
            std::lock_guard<std::mutex> hold(m);
            stopping = true;
        }
        wake.notify_all();
        for (auto& h : helpers) h->thread.join();
    }

    bool Start(std::function<void()> task, HelperGroup& group) {
        std::unique_lock<std::mutex> hold(m);
        Helper* idle = nullptr;
        for (auto& h : helpers)
            if (!h->task) {
                idle = h.get();
                break;
            }
        if (!idle) {
            if ((int)helpers.size() >= KEPT_HELPERS) return false;
            std::unique_ptr<Helper> h(new Helper);
            try {
                h->thread = std::thread([this, raw = h.get()] { Serve(*raw); });
            } catch (const std::system_error&) {
                return false;
            }
            idle = h.get();
            helpers.push_back(std::move(h));
        }
        idle->task = std::move(task);
        idle->group = &group;
        group.running++;
        hold.unlock();
        wake.notify_all();
        return true;
    }

    void Wait(HelperGroup& group) {
        std::unique_lock<std::mutex> hold(m);
        finished.wait(hold, [&group] { return group.running == 0; });
    }

private:
    struct Helper {
        std::thread thread;
        std::function<void()> task;  // empty while idle
        HelperGroup* group = nullptr;
    };

    void Serve(Helper& me) {
        std::unique_lock<std::mutex> hold(m);
        for (;;) {
            wake.wait(hold, [this, &me] { return stopping || me.task; });
            if (!me.task) return;
            std::function<void()> task = me.task;
            hold.unlock();
            task();
            task = nullptr;
            hold.lock();
            me.task = nullptr;
            if (--me.group->running == 0) finished.notify_all();
        }
    }

    std::mutex m;  // guards the helpers' tasks and groups, and every group's count
    std::condition_variable wake, finished;
    std::vector<std::unique_ptr<Helper>> helpers;
    bool stopping = false;
};

Helpers& Kept() {
    static Helpers helpers;
    return helpers;
}

}  // namespace

HelperGroup::~HelperGroup() { Wait(); }

bool HelperGroup::Start(std::function<void()> task) {
    return !helpersGone.load() && Kept().Start(std::move(task), *this);
}

void HelperGroup::Wait() {
    if (!helpersGone.load()) Kept().Wait(*this);
}

void ForEachObject(int n, int threads, const std::function<void(int)>& pass) {
    std::atomic<int> next{0};
    auto take = [&] {
        for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) pass(i);
    };
    HelperGroup group;
    for (int t = 1; t < threads && t < n; t++)
        if (!group.Start(take)) break;
    take();
    group.Wait();
}
