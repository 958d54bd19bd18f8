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
// all of them done before it returns. The other threads are helpers kept from pass to pass; a
// pass that finds them busy (on another thread, or inside a pass) runs on the caller alone, and
// a helper that cannot start leaves its share to the others.
void ForEachObject(int n, int threads, const std::function<void(int)>& pass);
