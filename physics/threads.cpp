// The worker pool of a world. A pass: the stepping thread describes it (kind, job list, count,
// chunk) while no worker is inside the last pass, publishes it by raising the generation, wakes
// parked workers, then takes chunks itself; each thread adds what it finished to `done`
// (release) and the stepping thread returns once `done` reaches the count (acquire). A worker
// between passes spins a moment (longer within a step, whose passes follow each other closely;
// not at all where the threads outnumber the processors the program may run on), then parks on
// the condition variable until the next generation, the stop or a step's start.
#include "physics/physic.h"

#include "core/parallel.h"

#include <sched.h>
#include <system_error>

namespace {

// The pool's state word: generation (high 32 bits), a bit set while the stepping thread writes a
// pass's description (no worker may join then), workers inside the pass (low 31 bits).
uint64_t generationOf(uint64_t s) { return s >> 32; }
uint64_t insideOf(uint64_t s) { return s & 0x7FFFFFFFu; }
const uint64_t WRITING = 0x80000000u;

// Polls before a worker parks: about a tenth of a millisecond of spinning (within a step eight
// times as many, with a yield every 256), then yields.
const int SPINS = 2000;
const int STEP_SPINS = 8 * SPINS;
const int YIELDS = 20;

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

int getNumThreads()
{
    // Not the processors online: under an affinity mask (taskset, a container's share) workers
    // beyond the allowed ones could only take turns.
    return AllowedProcessors();
}

int PhysicWorkerCount(int processors)
{
    int w = processors < 4 ? 2 : processors / 2;
    return w > PhysicThread::MAX ? PhysicThread::MAX : w;
}

PhysicThread::PhysicThread() = default;

PhysicThread::~PhysicThread()
{
    KillThreads();
}

void PhysicThread::InitThreads(CPhysic* world)
{
    if (world->nThreads < 0) world->nThreads = PhysicWorkerCount(getNumThreads());
    if (world->nThreads > MAX) world->nThreads = MAX;
    World = world;
    if (Started) return;
    // On a single processor the workers could only take turns with the stepping thread, each
    // pass paying for its hand-over: none starts, and the world steps inline.
    const int processors = AllowedProcessors();
    const int wanted = processors < 2 ? 0 : world->nThreads > 0 ? world->nThreads : 1;
    stop.store(false);
    crowded = wanted + 1 > processors;
    int started = 0;
    for (int k = 0; k < wanted; k++) {
        try {
            Handles[k] = std::thread(ThreadPhysic, this, k);
        } catch (const std::system_error&) {
            break;
        }
        started++;
    }
    if (started < wanted) PH_Log("physics workers: not every thread could be started; running", started);
    nThreads = started;
    Started = true;
}

void PhysicThread::work(int slot)
{
    const int n = count.load(std::memory_order_relaxed);
    const int c = chunk.load(std::memory_order_relaxed);
    const int parts = nThreads + 1;
    const Kind k = (Kind)kind.load(std::memory_order_relaxed);
    const int* list = jobs.load(std::memory_order_relaxed);
    // Its own part first (the same bodies as in the step's other passes, still in this thread's
    // caches), then what is left of the others'.
    for (int q = 0; q < parts; q++) {
        const int part = (slot + q) % parts;
        const int end = (int)((long)n * (part + 1) / parts);
        for (;;) {
            const int first = partNext[part].fetch_add(c, std::memory_order_relaxed);
            if (first >= end) break;
            const int last = first + c < end ? first + c : end;
            for (int i = first; i < last; i++) World->runJob(k, list[i], slot);
            done.fetch_add(last - first, std::memory_order_release);
        }
    }
}

void ThreadPhysic(PhysicThread* p, int k)
{
    uint64_t seen = generationOf(p->state.load(std::memory_order_acquire));
    for (;;) {
        uint64_t s = p->state.load(std::memory_order_acquire);
        for (int i = 0; generationOf(s) == seen && !p->stop.load(std::memory_order_relaxed); i++) {
            // Within a step the next pass follows the stepping thread's short sequential work: a
            // worker that parked at once would join it late, after the stepping thread had done
            // most of it alone. It waits awake longer then, but parks all the same once the gap
            // outlasts that (a step whose sequential stages are long, such as its fluid passes).
            const bool inStep = p->stepping.load(std::memory_order_relaxed);
            const int spins = p->crowded ? 0 : inStep ? STEP_SPINS : SPINS;
            if (i < spins) {
                if (inStep && i % 256 == 255) sched_yield();
                else relax();
            } else if (i < spins + YIELDS) {
                sched_yield();
            } else {
                std::unique_lock<std::mutex> g(p->lock);
                p->parked.fetch_add(1, std::memory_order_seq_cst);
                // Parked outside a step, the step's start wakes it too.
                const bool parkedInStep = p->stepping.load(std::memory_order_seq_cst);
                p->wake.wait(g, [&] {
                    return generationOf(p->state.load(std::memory_order_seq_cst)) != seen ||
                           p->stop.load(std::memory_order_seq_cst) ||
                           (!parkedInStep && p->stepping.load(std::memory_order_seq_cst));
                });
                p->parked.fetch_sub(1, std::memory_order_relaxed);
                i = 0;
            }
            s = p->state.load(std::memory_order_acquire);
        }
        if (p->stop.load(std::memory_order_acquire)) break;
        // Join this generation's pass (it cannot be replaced while we are inside), then leave; a
        // pass being described is joined once it is published.
        if ((s & WRITING) || !p->state.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel)) {
            relax();
            continue;
        }
        seen = generationOf(s);
        p->work(k + 1);
        p->state.fetch_sub(1, std::memory_order_release);
    }
}

void PhysicThread::Run(Kind k, const int* list, int n)
{
    if (n <= 0) return;
    // Wait until no worker is inside the last pass and close it to late comers, then describe
    // this pass and publish it under the next generation.
    uint64_t s = state.load(std::memory_order_acquire);
    for (int i = 1; insideOf(s) != 0 || !state.compare_exchange_weak(s, s | WRITING, std::memory_order_acq_rel); i++) {
        if (i % 256 == 0) sched_yield();
        else relax();
        s = state.load(std::memory_order_acquire);
    }
    kind.store(k, std::memory_order_relaxed);
    jobs.store(list, std::memory_order_relaxed);
    count.store(n, std::memory_order_relaxed);
    // Each thread's part of the jobs, cut into chunks small enough that a slow job delays little.
    const int parts = nThreads + 1;
    const int c = n / (8 * parts);
    chunk.store(c < 1 ? 1 : (c > 64 ? 64 : c), std::memory_order_relaxed);
    for (int p = 0; p < parts; p++) partNext[p].store((int)((long)n * p / parts), std::memory_order_relaxed);
    done.store(0, std::memory_order_relaxed);
    running.store(true, std::memory_order_relaxed);
    state.store(((generationOf(s) + 1) & 0xFFFFFFFFu) << 32, std::memory_order_seq_cst);
    if (parked.load(std::memory_order_seq_cst) > 0) {
        std::lock_guard<std::mutex> g(lock);
        wake.notify_all();
    }
    work(0);
    // Here and above: a worker that took a chunk may have lost its processor (more threads than
    // processors); a yield now and then lets it go on rather than waiting out its time slice.
    for (int i = 1; done.load(std::memory_order_acquire) < n; i++) {
        if (i % 256 == 0) sched_yield();
        else relax();
    }
    running.store(false, std::memory_order_release);
}

void PhysicThread::Stepping(bool on)
{
    stepping.store(on, std::memory_order_seq_cst);
    if (on && parked.load(std::memory_order_seq_cst) > 0) {
        std::lock_guard<std::mutex> g(lock);
        wake.notify_all();
    }
}

void PhysicThread::KillThreads()
{
    if (!Started) return;
    {
        std::lock_guard<std::mutex> g(lock);
        stop.store(true, std::memory_order_seq_cst);
    }
    wake.notify_all();
    for (int k = 0; k < nThreads; k++)
        if (Handles[k].joinable()) Handles[k].join();
    Started = false;
    nThreads = 0;
}

void CPhysic::KillTHs()
{
    // Particle threads started by a caller outside a step.
    if (particleThreadOn[0] || particleThreadOn[1] || particleThreadOn[2] || particleThreadOn[3]) ParticlesThreadsEnd();
    if (!Workers) return;
    Workers->KillThreads();
    delete Workers;
    Workers = nullptr;
}
