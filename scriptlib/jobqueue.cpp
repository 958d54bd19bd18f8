#include "scriptlib/jobqueue.h"

#include "mesh/object3d.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/runservices.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

int JOB_WORKERS = 2;

namespace {

struct Job {
    ZOR* scene;
    int object, operation;
    // The same object: the jobs of one object run one at a time, in the order they were queued.
    bool sameObject(const Job& o) const {
        return scene == o.scene && object == o.object && (operation <= 3) == (o.operation <= 3);
    }
};

// One queue and its worker. The jobs of one object run one at a time, in queue order: on the
// queue's worker, or on another thread that finds a job of the queue ready (no earlier job of its
// object queued or running) and takes it rather than sitting idle: a worker whose own queue has
// none ready, or a thread waiting for the work in WaitWorkTerminated.
struct Worker {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::vector<Job> running;  // the queue's jobs running now
    bool stop = false;
    std::thread thread;
};

std::atomic<int64_t> pending{0};
std::mutex poolLock;  // guards the pool's start and stop, and its helping waiters
std::vector<std::unique_ptr<Worker>> pool;
std::vector<Worker*> peers;  // the pool's queues, fixed before its threads start
// Finished jobs, counted under doneLock; a waiter with nothing to take sleeps on `done` until
// the count moves.
std::mutex doneLock;
std::condition_variable done;
uint64_t finished = 0;
int sleepers = 0;  // waiters asleep on `done` (under doneLock): none, no wake-up to make

// Jobs looked at for one that is ready: a queue deeper than this waits for its front ones.
constexpr size_t READY_SCAN = 32;

// The position of the first ready job of w (its lock held), or -1: a job is ready when no job of
// its object runs or stands before it in the queue.
long readyJob(const Worker* w) {
    const size_t n = std::min(w->jobs.size(), READY_SCAN);
    for (size_t i = 0; i < n; i++) {
        const Job& j = w->jobs[i];
        bool blocked = false;
        for (const Job& r : w->running) blocked = blocked || r.sameObject(j);
        for (size_t k = 0; k < i && !blocked; k++) blocked = w->jobs[k].sameObject(j);
        if (!blocked) return (long)i;
    }
    return -1;
}

// Runs job `at` of w, whose lock `hold` holds; returns with the lock held again. A thread other
// than the queue's worker that ran it wakes the worker for what follows.
void runJob(Worker* w, std::unique_lock<std::mutex>& hold, long at, bool helper) {
    const Job job = w->jobs[(size_t)at];
    w->jobs.erase(w->jobs.begin() + at);
    w->running.push_back(job);
    hold.unlock();
    RunObjectJob(job.scene, job.object, job.operation);
    hold.lock();
    for (size_t k = 0; k < w->running.size(); k++)
        if (w->running[k].sameObject(job)) {
            w->running.erase(w->running.begin() + (long)k);
            break;
        }
    const bool more = !w->jobs.empty();
    hold.unlock();
    if (helper && more) w->wake.notify_one();
    pending.fetch_sub(1, std::memory_order_release);  // after the job's work
    bool wake;
    {
        std::lock_guard<std::mutex> count(doneLock);
        finished++;
        wake = sleepers > 0;
    }
    if (wake) done.notify_all();
    hold.lock();
}

// Runs a ready job of one queue other than `self`, trying the queues from `next` on (a queue
// whose lock is held is passed over); false when none had one.
bool helpOne(const std::vector<Worker*>& queues, Worker* self, size_t& next) {
    const size_t n = queues.size();
    for (size_t k = 0; k < n; k++) {
        Worker* w = queues[(next + k) % n];
        if (w == self) continue;
        std::unique_lock<std::mutex> queue(w->lock, std::try_to_lock);
        if (!queue.owns_lock()) continue;
        const long at = readyJob(w);
        if (at < 0) continue;
        next = (next + k + 1) % n;
        runJob(w, queue, at, true);
        return true;
    }
    return false;
}

void work(Worker* w, const std::vector<Worker*>* queues) {
    size_t next = 0;
    std::unique_lock<std::mutex> hold(w->lock);
    for (;;) {
        const long at = readyJob(w);
        if (at >= 0) {
            runJob(w, hold, at, false);
            continue;
        }
        if (w->stop && w->jobs.empty()) return;  // stopped with nothing left
        // Its own queue idle: a queue whose worker is late (descheduled, or waking) is helped.
        hold.unlock();
        const bool ran = helpOne(*queues, w, next);
        hold.lock();
        if (ran) continue;
        w->wake.wait(hold, [w] { return readyJob(w) >= 0 || (w->stop && w->jobs.empty()); });
    }
}

// Stops and joins the pool when its jobs are done; the caller holds poolLock.
void stopPool() {
    for (auto& w : pool) {
        {
            std::lock_guard<std::mutex> hold(w->lock);
            w->stop = true;
        }
        w->wake.notify_one();
    }
    for (auto& w : pool) w->thread.join();
    pool.clear();
    peers.clear();
}

// At exit the workers are joined with their last jobs done.
struct PoolAtExit {
    ~PoolAtExit() { StopJobWorkers(); }
} poolAtExit;

}  // namespace

bool RunObjectJob(ZOR* scene, int object, int operation) {
    if (!scene || operation < 1 || operation > 6 || object < 0) return false;
    const bool added = operation <= 3;
    if (object >= (added ? scene->NbAddedObjects : scene->NbWorldObjects)) return false;
    CObject3D* o = (added ? scene->AddedObjects : scene->WorldObjects)[object];
    if (!o) return false;
    switch ((operation - 1) % 3) {
        case 0: o->awake(); break;
        case 1: o->sleep(); break;
        default: o->pack(); break;
    }
    return true;
}

void AddToProcess(ZOR* scene, int object, int operation) {
    if (!scene || operation < 1 || operation > 6 || object < 0) return;
    if (TemporaryFilesProtocol()) {
        RunObjectJob(scene, object, operation);
        return;
    }
    Worker* w;
    {
        std::lock_guard<std::mutex> hold(poolLock);
        if (pool.empty()) {
            const int n = JOB_WORKERS < 1 ? 1 : JOB_WORKERS > 64 ? 64 : JOB_WORKERS;
            for (int i = 0; i < n; i++) {
                pool.emplace_back(new Worker);
                peers.push_back(pool.back().get());
            }
            for (auto& q : pool) q->thread = std::thread(work, q.get(), &peers);
        }
        // One object's jobs on one worker, in order.
        w = pool[((size_t)object + (operation <= 3 ? 0 : pool.size() / 2)) % pool.size()].get();
        pending.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard<std::mutex> queue(w->lock);
        w->jobs.push_back({scene, object, operation});
    }
    w->wake.notify_one();
}

void WaitWorkTerminated() {
    if (pending.load(std::memory_order_acquire) <= 0) return;
    std::lock_guard<std::mutex> hold(poolLock);
    size_t next = 0;
    while (pending.load(std::memory_order_acquire) > 0) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> count(doneLock);
            seen = finished;
        }
        // Help: the front job of a queue whose worker runs none (the queues taken in turn).
        if (helpOne(peers, nullptr, next)) continue;
        // Every queued job is running (or its queue busy): sleep until one finishes.
        std::unique_lock<std::mutex> count(doneLock);
        sleepers++;
        done.wait(count, [seen] { return finished != seen || pending.load(std::memory_order_acquire) <= 0; });
        sleepers--;
    }
}

int64_t JobsPending() { return pending.load(std::memory_order_acquire); }

void StopJobWorkers() {
    WaitWorkTerminated();
    std::lock_guard<std::mutex> hold(poolLock);
    stopPool();
}

namespace {

// Queues operation on object n of scene z for the built-in fn; 0, or -1 with the error raised.
int queue(const char* fn, ZOR* z, int n, int operation) {
    const bool added = operation <= 3;
    if (!z || n < 0 || n >= (added ? z->NbAddedObjects : z->NbWorldObjects))
        return ScriptRuntimeError(fn, added ? "Number of -Additionnals- is overpassed." : "Number of -World Objects- is overpassed.");
    AddToProcess(z, n, operation);
    return 0;
}

// The scene of slot a[0] for fn, or null with the error raised.
ZOR* slotScene(const char* fn, const Variable* a) {
    const int slot = a[0].intValue;
    if (slot < 0 || slot >= SECONDARY_SCENES) {
        char message[256];
        std::snprintf(message, sizeof message, "Overbounds (scn in %s) %d of [0..%d]", fn, slot, SECONDARY_SCENES - 1);
        ScriptRuntimeError(fn, message);
        return nullptr;
    }
    if (!SCENES[slot] || !SCENES[slot]->Scene) {
        ScriptRuntimeError(fn, "Parameters not initialized.");
        return nullptr;
    }
    return SCENES[slot]->Scene;
}

int secondary(const char* fn, Variable* a, int operation) {
    ZOR* z = slotScene(fn, a);
    return z ? queue(fn, z, a[1].intValue, operation) : -1;
}

}  // namespace

int script_snd_scene_added_sleep(Variable* a) { return secondary("secondarySceneAddedSleep", a, 2); }
int script_snd_scene_added_pack(Variable* a) { return secondary("secondarySceneAddedPack", a, 3); }
int script_snd_scene_added_awake(Variable* a) { return secondary("secondarySceneAddedAwake", a, 1); }
int script_snd_scene_world_sleep(Variable* a) { return secondary("secondarySceneWorldSleep", a, 5); }
int script_snd_scene_world_pack(Variable* a) { return secondary("secondarySceneWorldPack", a, 6); }
int script_snd_scene_world_awake(Variable* a) { return secondary("secondarySceneWorldAwake", a, 4); }
int script_world_sleep(Variable* a) { return queue("WorldSleep", ActualScene, a[0].intValue, 5); }
int script_world_pack(Variable* a) { return queue("WorldPack", ActualScene, a[0].intValue, 6); }
int script_world_awake(Variable* a) { return queue("WorldAwake", ActualScene, a[0].intValue, 4); }
int script_added_sleep(Variable* a) { return queue("AddedSleep", ActualScene, a[0].intValue, 2); }
int script_added_pack(Variable* a) { return queue("AddedPack", ActualScene, a[0].intValue, 3); }
int script_added_awake(Variable* a) { return queue("AddedAwake", ActualScene, a[0].intValue, 1); }
int script_wait_works(Variable*) {
    WaitWorkTerminated();
    return 0;
}
