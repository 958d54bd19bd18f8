// The worker pool of a world. Hand-over per worker and pass: the stepping thread fills the
// worker's queue, then stores 1 in its job flag (release); the worker sees 1 (acquire), runs the
// queue and stores -1 (release); the stepping thread waits until every flag is negative
// (acquire). Between steps (Active 0) idle workers sleep 1 ms per poll.
#include "physics/physic.h"

#include <sched.h>
#include <system_error>
#include <unistd.h>

int getNumThreads()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? (int)n : 1;
}

int PhysicWorkerCount(int processors)
{
    int w = processors < 4 ? 2 : processors / 2;
    return w > PhysicThread::MAX ? PhysicThread::MAX : w;
}

PhysicThread::PhysicThread()
{
    for (int k = 0; k < MAX; k++) {
        Collide[k].store(-1);
        StateUpdate[k].store(-1);
        Time[k].store(-1);
        Joints[k].store(-1);
        Run[k].store(0);
        Exited[k].store(0);
        Args[k] = {k, this};
        nCollideJobs[k] = nStateUpdateJobs[k] = nTimeJobs[k] = nJointJobs[k] = 0;
    }
}

PhysicThread::~PhysicThread()
{
    KillThreads();
}

void PhysicThread::InitThreads(CPhysic* world)
{
    if (world->nThreads < 0) world->nThreads = PhysicWorkerCount(getNumThreads());
    if (world->nThreads > MAX) world->nThreads = MAX;
    nThreads = world->nThreads > 0 ? world->nThreads : 1;
    World = world;
    for (int k = 0; k < MAX; k++) {
        Args[k] = {k, this};
        Collide[k].store(-1, std::memory_order_relaxed);
        StateUpdate[k].store(-1, std::memory_order_relaxed);
        Time[k].store(-1, std::memory_order_relaxed);
        Joints[k].store(-1, std::memory_order_relaxed);
        nCollideJobs[k] = nStateUpdateJobs[k] = nTimeJobs[k] = nJointJobs[k] = 0;
        Run[k].store(1, std::memory_order_relaxed);
        Exited[k].store(0, std::memory_order_relaxed);
    }
    if (Started) return;
    int started = 0;
    for (int k = 0; k < nThreads; k++) {
        try {
            Handles[k] = std::thread(ThreadPhysic, &Args[k]);
        } catch (const std::system_error&) {
            break;
        }
        started++;
    }
    if (started < nThreads) {
        // Jobs are spread over the workers that run; with none the step runs its passes inline.
        PH_Log("physics workers: not every thread could be started; running", started);
        nThreads = started;
    }
    Started = true;
}

void ThreadPhysic(PhysicThread::Arg* arg)
{
    const int k = arg->index;
    PhysicThread* p = arg->pool;
    while (p->Run[k].load(std::memory_order_acquire) != 0) {
        CPhysic* w = p->World;
        if (p->Active.load(std::memory_order_acquire) == 0) {
            usleep(1000);
        } else if (p->Collide[k].load(std::memory_order_acquire) > 0) {
            for (int i = 0; i < p->nCollideJobs[k]; i++) w->ProcessBodyCollisions(p->CollideJobs[k][i], k);
            p->Collide[k].store(-1, std::memory_order_release);
        } else if (p->StateUpdate[k].load(std::memory_order_acquire) > 0) {
            for (int i = 0; i < p->nStateUpdateJobs[k]; i++) w->ProcessBodyStateUpdate(p->StateUpdateJobs[k][i], k);
            p->StateUpdate[k].store(-1, std::memory_order_release);
        } else if (p->Time[k].load(std::memory_order_acquire) > 0) {
            for (int i = 0; i < p->nTimeJobs[k]; i++) w->ProcessBodyTime(p->TimeJobs[k][i], k);
            p->Time[k].store(-1, std::memory_order_release);
        } else if (p->Joints[k].load(std::memory_order_acquire) > 0) {
            for (int i = 0; i < p->nJointJobs[k]; i++) w->ProcessBaseJoints(p->JointJobs[k][i], p->Dt, p->Dt2);
            p->Joints[k].store(-1, std::memory_order_release);
        } else {
            sched_yield();
        }
    }
    p->Exited[k].store(1, std::memory_order_release);
}

void PhysicThread::KillThreads()
{
    if (!Started) return;
    for (int k = 0; k < nThreads; k++) Run[k].store(0, std::memory_order_release);
    for (int k = 0; k < nThreads; k++)
        if (Handles[k].joinable()) Handles[k].join();
    Started = false;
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

namespace {

bool anyBusy(const std::atomic<int>* flags, int n)
{
    for (int k = 0; k < n; k++)
        if (flags[k].load(std::memory_order_acquire) >= 0) return true;
    return false;
}

int firstIdle(const std::atomic<int>* flags, int n)
{
    for (int k = 0; k < n; k++)
        if (flags[k].load(std::memory_order_acquire) < 0) return k;
    return -1;
}

}  // namespace

bool PhysicThread::ph_busy() const { return anyBusy(Collide, nThreads); }
bool PhysicThread::ph2_busy() const { return anyBusy(StateUpdate, nThreads); }
bool PhysicThread::ph3_busy() const { return anyBusy(Time, nThreads); }
bool PhysicThread::ph4_busy() const { return anyBusy(Joints, nThreads); }
int PhysicThread::ph_full() const { return firstIdle(Collide, nThreads); }
int PhysicThread::ph2_full() const { return firstIdle(StateUpdate, nThreads); }
int PhysicThread::ph3_full() const { return firstIdle(Time, nThreads); }
int PhysicThread::ph4_full() const { return firstIdle(Joints, nThreads); }
