// The vertex-buffer worker pool: up to 32 threads that make the lit copies of world objects (the
// light shadow trees applied to their faces, with each worker's own copies of the trees and its
// own generator) while the main thread posts jobs (one part of one object's lit copy: a large
// object's parts are shared out) into their job slots and waits. The worker that bakes the last
// part of an object joins its parts. The workers never call the render device: the buffers are
// built afterwards on the main thread (ZOR::FinalizeVertexBuffer). The main thread writes a job
// slot only while it holds -1, a worker gives it back (-1) after its last write to the object;
// slots and flags change under TH_MUTEX with TH_WAKE notified, so that idle workers and the
// waiting main thread sleep.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ZOR;
struct LitCopy;

constexpr int TH_MAX_THREADS = 32;

extern std::atomic<int> NBTH;                      // workers in use, 1 to 32
extern std::atomic<int> obj_num[TH_MAX_THREADS];   // job (entry of TH_JOBS) to bake, -1 idle
extern std::atomic<int> TH_EXIT[TH_MAX_THREADS];   // 1 once the worker has stopped
extern std::atomic<unsigned char> THREADS_LIGHTING;  // 1 while the workers must keep running
extern std::thread th[TH_MAX_THREADS];
extern int indexth[TH_MAX_THREADS];                // 0 to 31, each worker's start argument
extern std::atomic<ZOR*> TH_SC;                    // the scene the workers build for
// Part Part of world object Object's lit copy (TH_COPIES[Object]).
struct LitJob {
    int Object, Part;
};
extern std::vector<LitJob> TH_JOBS;  // written before the workers start, then only read
// By world object of TH_SC: its lit copy in the making, null for none; made before the workers
// start, each part then written by the worker that bakes it.
extern std::vector<std::unique_ptr<LitCopy>> TH_COPIES;
extern std::mutex TH_MUTEX;
extern std::condition_variable TH_WAKE;

// Worker body: bakes every job posted into its slot until THREADS_LIGHTING drops (TH_Stop).
void ThreadObj(int* argument);
// Starts `count` workers (1 to 32) for scene z and the jobs of TH_JOBS: every slot idle, every
// exit flag down.
void TH_Start(ZOR* z, int count);
// Hands job (an entry of TH_JOBS) to idle worker w and wakes it.
void TH_Post(int worker, int job);
// Lowers THREADS_LIGHTING and wakes the workers, which then end.
void TH_Stop();
// Waits for an idle worker and returns its index (the lowest idle one).
int THBusy();
// Waits until every worker in use is idle.
void THFinish();
// Waits until every worker in use has raised its exit flag, then joins them.
void THWaitThreads();
// Workers for a machine of `processors`: 2 to 32.
int VertexBufferWorkerCount(int processors);
