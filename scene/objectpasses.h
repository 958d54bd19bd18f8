// Per-object passes over a scene's objects on several threads, for the steps of a load and of
// the partition and link computations that read and write one object each.
#pragma once

#include <functional>

class ZOR;

class CObject3D;

// Threads a pass over the n objects (null entries allowed) takes in scene z: one per
// SCENE_LOAD_GRAIN bytes of their vertices and faces, at least one (small scenes stay on the
// calling thread), at most the loader's worker budget.
int PassThreads(const ZOR& z, CObject3D* const* objects, int n);

// pass(i) for every i in [0, n), each once, on `threads` threads with the caller among them,
// all of them done before it returns. The other threads are kept helpers (HelperGroup); a helper
// that cannot start leaves its share to the others.
void ForEachObject(int n, int threads, const std::function<void(int)>& pass);

// Tasks handed to helper threads kept from one use to the next (a thread started for a small
// pass or a decoding job cost more than the work). A group's tasks run at once, each on a helper
// of its own, from any thread, a helper's task included; the group waits for them when asked and
// when it ends.
class HelperGroup {
public:
    HelperGroup() = default;
    HelperGroup(const HelperGroup&) = delete;
    HelperGroup& operator=(const HelperGroup&) = delete;
    ~HelperGroup();
    // false when no helper can take it (none could start): the caller does the work itself.
    bool Start(std::function<void()> task);
    // Returns once every task started so far has ended.
    void Wait();
    int running = 0;  // tasks started and not ended (guarded by the helpers' lock)
};
