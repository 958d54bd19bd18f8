// The bounding-volume hierarchy over a mesh's faces that the ray queries walk, and the jobs that
// build a render's hierarchies (and box trees) on several threads before the workers start.
//
// A hierarchy is built by jobs: the faces' boxes by chunks, then each split of the top levels, then
// pieces of a few thousand faces, one job each. A node splits its faces at the middle of their
// centres' extent (at the median far down, or where the middle falls onto an end), in one pass
// that also bounds both halves. The nodes are put in place in a fixed order once every part is
// built, so the hierarchy is the same whatever the number of threads and whichever thread ran
// which part. A query returns what a scan of every face in order returns (the smallest t, and
// among equal t the earliest face): the boxes only prune.
#pragma once

#include "core/vector.h"
#include "mesh/largearrays.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

// Jobs run on a fixed number of threads, the calling thread among them; a job may add jobs.
class RayJobs {
public:
    explicit RayJobs(int threads) : threads(threads < 1 ? 1 : threads) {}
    void Add(std::function<void()> job);
    // Runs the jobs added before and during the call; returns once every one has finished (the
    // threads it started are joined).
    void Run();

private:
    void Work();
    const int threads;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    int unfinished = 0;  // queued or running
};

// An allocator whose resizing leaves new elements of a trivial type unwritten, for the arrays the
// preparation jobs fill in whole (the hierarchy's nodes and faces, the faces' boxes, the gathered
// faces): the jobs also take the memory's first touch off the thread that sizes the array. Large
// arrays are asked to be backed by large pages: the jobs' first touches of 4 KB pages, a page
// fault each, waited for one another in the kernel (a quarter of a million-face mesh's
// preparation on eight threads).
template <class T>
struct Unwritten : std::allocator<T> {
    T* allocate(std::size_t n) {
        T* p = std::allocator<T>::allocate(n);
        AdviseLargeArray(p, n * sizeof(T));
        return p;
    }
    template <class U>
    struct rebind {
        using other = Unwritten<U>;
    };
    Unwritten() = default;
    template <class U>
    Unwritten(const Unwritten<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

struct FaceHierarchy {
    struct Node {
        float lo[3], hi[3];
        int left, right;   // inner node; -1 on a leaf
        int first, count;  // leaf: faces[first .. first + count)
    };
    std::vector<Node, Unwritten<Node>> nodes;
    std::vector<int, Unwritten<int>> faces;

    // Adds to `jobs` the jobs that build the hierarchy over n faces whose corner c of face f is
    // corner(f, c); the corners are read while the jobs run. `placed`, when given, is called by
    // the job that puts the last face in its place in `faces` (it may add jobs). Finish() frees
    // what is left of the build once the jobs have run.
    void Build(RayJobs& jobs, int n, std::function<CVector(int, int)> corner,
               std::function<void(RayJobs&)> placed = nullptr);
    void Finish();

    struct Builder;
    std::shared_ptr<Builder> builder;  // while a build is under way
};

// Entry and exit parameters of the segment A + t (B - A) in the node's box (a, the inverse of
// B - A); false when it misses the box or enters it beyond `best`.
inline bool Slab(const FaceHierarchy::Node& n, const float* a, const float* inv, float best) {
    float t0 = -1e30f, t1 = 1e30f;
    for (int k = 0; k < 3; k++) {
        float ta = (n.lo[k] - a[k]) * inv[k], tb = (n.hi[k] - a[k]) * inv[k];
        if (std::isnan(ta) || std::isnan(tb)) {  // the segment runs along a slab face
            if (a[k] < n.lo[k] || a[k] > n.hi[k]) return false;
            continue;
        }
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    return t0 <= t1 && t1 >= 0.0f && t0 <= 1.0f && t0 <= best;
}

// Calls leaf(slot, face) for each face of the hierarchy's leaf boxes that the segment enters before
// `best` (read again at every box, so a nearer hit prunes the rest); slot is the face's place in
// `faces`.
template <class Leaf>
void Walk(const FaceHierarchy& bvh, const CVector& A, const CVector& B, const float& best, Leaf leaf) {
    if (bvh.nodes.empty()) return;
    const float a[3] = {A.x, A.y, A.z};
    const float inv[3] = {1.0f / (B.x - A.x), 1.0f / (B.y - A.y), 1.0f / (B.z - A.z)};
    int stack[128];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const FaceHierarchy::Node& n = bvh.nodes[(size_t)stack[--top]];
        if (!Slab(n, a, inv, best)) continue;
        if (n.left < 0) {
            for (int i = n.first; i < n.first + n.count; i++) leaf(i, bvh.faces[(size_t)i]);
        } else if (top + 2 <= 128) {
            stack[top++] = n.right;
            stack[top++] = n.left;
        }
    }
}
