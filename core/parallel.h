// Loops over the large arrays of a frame (a million-face mesh's world positions, its marked faces,
// the triangles of its buffer that reach a pixel) shared out over the processors. ParallelFor cuts
// [0, n) into parts of equal size (the last one shorter), at most one a thread and at most one
// for every `grain` items, and runs part(begin, end) for each on the calling thread and the
// pool's workers; it returns once every part has run. The parts
// are disjoint and each runs once: a loop whose parts write only their own items gives the same
// result whichever thread runs which part. A part that throws (a list that cannot grow) ends the
// loop: the parts not yet begun are passed over, and once every part has ended the call throws
// the first exception a part threw, on the calling thread.
//
// Threads: any thread may call. The pool serves one loop at a time: a call made while another one
// runs (from a second thread, or from inside a part) runs all its parts on its own thread, as does
// a call with a single part. The workers (one fewer than the processors the process may run on, at
// most seven) start at the first loop that shares and are joined at the process's end. Part k of a
// loop goes to worker k (the caller takes part 0 and any part whose worker has not yet come), so
// loop after loop a part runs where its records were; a worker and a caller that have run their
// parts watch for a tenth of a millisecond before they sleep, for two milliseconds while a
// ParallelRun lives.
#pragma once

#include <cstddef>
#include <functional>

void ParallelFor(size_t n, size_t grain, const std::function<void(size_t begin, size_t end)>& part);

// A run of loops with steps of a few hundred microseconds on the calling thread between them (a
// mesh reduction's passes): while one lives, on any thread, the pool's threads watch for the next
// loop for up to two milliseconds before they sleep. Waking a sleeping worker cost the caller about
// 10 us and the worker 15 us more on a virtual machine, at each loop of such a run.
class ParallelRun {
public:
    ParallelRun();
    ~ParallelRun();
    ParallelRun(const ParallelRun&) = delete;
    ParallelRun& operator=(const ParallelRun&) = delete;
};

// The processors this process may run on (a process held to a few of the machine's would
// otherwise keep more threads busy than it has processors).
int AllowedProcessors();
// The workers the pool has, or would start (0 on a single processor).
int ParallelWorkers();
