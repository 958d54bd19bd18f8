// The bounding-volume hierarchy over a mesh's faces that the ray queries walk, and the jobs that
// build a render's hierarchies (and box trees) on several threads before the workers start.
//
// A hierarchy is built by jobs: the faces' boxes by chunks, then each split of the top levels, then
// pieces of a few thousand faces, one job each. A node splits its faces at the middle of their
// centres' extent (at the median far down, or where the middle falls onto an end), in one pass
// that also bounds both halves. The nodes are put in place in a fixed order once every part is
// built, and the walk's nodes made from them (the top ones, then a subtree a job, each put in a
// fixed place), so the hierarchy is the same whatever the number of threads and whichever thread
// ran which part. A query returns what a scan of every face in order returns (the smallest t, and
// among equal t the earliest face): the boxes only prune.
#pragma once

#include "core/vector.h"
#include "mesh/largearrays.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>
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
    // Runs the jobs added before and during the call; returns once every one has finished. The
    // other threads are kept from one run to the next (asleep in between), unless another run
    // has them: this one then starts and joins its own.
    void Run();
    // One thread's part of Run: runs queued jobs until every job has finished.
    void Work();

private:
    const int threads;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    int unfinished = 0;  // queued or running
};

// The arrays the preparation jobs fill in whole (the hierarchy's nodes and faces, the faces'
// boxes, the gathered faces) are left unwritten when sized (Unwritten, mesh/largearrays.h): the
// jobs also take the memory's first touch off the thread that sizes the array. They are asked to
// be backed by large pages: the jobs' first touches of 4 KB pages, a page fault each, waited for
// one another in the kernel (a quarter of a million-face mesh's preparation on eight threads).

struct FaceHierarchy {
    struct Node {
        float lo[3], hi[3];
        int left, right;   // inner node; -1 on a leaf
        int first, count;  // leaf: faces[first .. first + count)
    };
    // The walk's node: up to eight children of the built tree (about three levels collapsed into
    // one: a ray then waits for fewer nodes on its way down), their boxes side by side by axis so
    // that vector operations test four at a time, in cache lines of their own. A missing child has
    // a box at infinity that no segment enters.
    static constexpr int WIDTH = 8;
    struct alignas(64) Wide {
        float lo[3][WIDTH], hi[3][WIDTH];
        int child[WIDTH];  // inner child: its node in `wide`; leaf: its first slot in `faces`
        int count[WIDTH];  // leaf: its face count (at least 1); inner: 0; missing: -1
    };
    std::vector<Node, Unwritten<Node>> nodes;  // the built tree, root first, when Finish keeps it
    std::vector<Wide, Unwritten<Wide>> wide;  // made by the build's jobs, root first
    std::vector<int, Unwritten<int>> faces;
    // Every child box in `wide` has finite bounds (the vector test is then exact as it stands).
    bool finiteBoxes = true;

    // Adds to `jobs` the jobs that build the hierarchy over n faces; corners(f, p) puts face f's
    // three corners in p[0 .. 3). It is called once for each face, while the jobs run, by the jobs
    // that make the faces' boxes: a caller that has more to do with each face does it there, while
    // the face is at hand (its records read once rather than once a pass). `placed(first, count)`, when given,
    // is called by each job that puts faces in their places, once faces[first .. first + count)
    // hold theirs (the calls cover every slot once, side by side). The jobs make the walk's
    // nodes too. Finish(), once the jobs have run, frees what is left of the build; asked to keep
    // the built nodes, it first lays them out in `nodes` (the walk reads only its own).
    void Build(RayJobs& jobs, int n, std::function<void(int, CVector*)> corners,
               std::function<void(int, int)> placed = nullptr);
    void Finish(bool keepNodes = false);

    struct Builder;
    std::shared_ptr<Builder> builder;  // while a build is under way
};

// Entry and exit parameters of the segment A + t (B - A) in the box lo..hi (a, the inverse of
// B - A); false when it misses the box or enters it beyond `best`, else the entry in t0.
inline bool Slab(const float* lo, const float* hi, const float* a, const float* inv, float best, float* entry) {
    float t0 = -1e30f, t1 = 1e30f;
    for (int k = 0; k < 3; k++) {
        float ta = (lo[k] - a[k]) * inv[k], tb = (hi[k] - a[k]) * inv[k];
        if (std::isnan(ta) || std::isnan(tb)) {  // the segment runs along a slab face
            if (a[k] < lo[k] || a[k] > hi[k]) return false;
            continue;
        }
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    *entry = t0;
    return t0 <= t1 && t1 >= 0.0f && t0 <= 1.0f && t0 <= best;
}

// The exact pass of Children (below) four boxes at a time.
inline int FourByFour(const FaceHierarchy::Wide& w, const float* a, const float* inv, float best, float* t0) {
    int mask = 0;
    for (int g = 0; g < FaceHierarchy::WIDTH; g += 4) {
        __m128 enter = _mm_set1_ps(-1e30f), leave = _mm_set1_ps(1e30f);
        for (int k = 0; k < 3; k++) {
            const __m128 ak = _mm_set1_ps(a[k]), ik = _mm_set1_ps(inv[k]);
            const __m128 ta = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(w.lo[k] + g), ak), ik);
            const __m128 tb = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(w.hi[k] + g), ak), ik);
            enter = _mm_max_ps(enter, _mm_min_ps(ta, tb));
            leave = _mm_min_ps(leave, _mm_max_ps(ta, tb));
        }
        _mm_storeu_ps(t0 + g, enter);
        const __m128 in = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(enter, leave), _mm_cmpge_ps(leave, _mm_setzero_ps())),
                                     _mm_and_ps(_mm_cmple_ps(enter, _mm_set1_ps(1.0f)), _mm_cmple_ps(enter, _mm_set1_ps(best))));
        mask |= _mm_movemask_ps(in) << g;
    }
    return mask;
}

// Whether the processor runs AVX instructions (set before main).
extern const bool RAY_AVX;

// The exact pass of Children on the eight boxes at once, for processors with AVX: lane by lane
// the operations of the four-box pass.
__attribute__((target("avx"))) inline int EightChildren(const FaceHierarchy::Wide& w, const float* a, const float* inv,
                                                        float best, float* t0) {
    static_assert(FaceHierarchy::WIDTH == 8, "eight boxes a node");
    __m256 enter = _mm256_set1_ps(-1e30f), leave = _mm256_set1_ps(1e30f);
    for (int k = 0; k < 3; k++) {
        const __m256 ak = _mm256_set1_ps(a[k]), ik = _mm256_set1_ps(inv[k]);
        const __m256 ta = _mm256_mul_ps(_mm256_sub_ps(_mm256_load_ps(w.lo[k]), ak), ik);
        const __m256 tb = _mm256_mul_ps(_mm256_sub_ps(_mm256_load_ps(w.hi[k]), ak), ik);
        enter = _mm256_max_ps(enter, _mm256_min_ps(ta, tb));
        leave = _mm256_min_ps(leave, _mm256_max_ps(ta, tb));
    }
    _mm256_storeu_ps(t0, enter);
    const __m256 in = _mm256_and_ps(
        _mm256_and_ps(_mm256_cmp_ps(enter, leave, _CMP_LE_OQ), _mm256_cmp_ps(leave, _mm256_setzero_ps(), _CMP_GE_OQ)),
        _mm256_and_ps(_mm256_cmp_ps(enter, _mm256_set1_ps(1.0f), _CMP_LE_OQ), _mm256_cmp_ps(enter, _mm256_set1_ps(best), _CMP_LE_OQ)));
    return _mm256_movemask_ps(in);
}

// The children of a walk node that the segment enters before `best`: a mask of WIDTH bits, their
// entries in t0. `exact` (finite boxes, origin and inverse) takes four or eight at once, with the
// same operations the one-box test makes (no product is then not a number); otherwise each child
// by Slab.
inline int Children(const FaceHierarchy::Wide& w, const float* a, const float* inv, float best, bool exact, float* t0) {
    if (exact) return RAY_AVX ? EightChildren(w, a, inv, best, t0) : FourByFour(w, a, inv, best, t0);
    int mask = 0;
    for (int c = 0; c < FaceHierarchy::WIDTH; c++) {
        if (w.count[c] < 0) continue;
        const float lo[3] = {w.lo[0][c], w.lo[1][c], w.lo[2][c]}, hi[3] = {w.hi[0][c], w.hi[1][c], w.hi[2][c]};
        if (Slab(lo, hi, a, inv, best, &t0[c])) mask |= 1 << c;
    }
    return mask;
}

// Calls leaf(first, count) for each of the hierarchy's leaf boxes that the segment enters before
// `best` (read again at every box, so a nearer hit prunes the rest), the nearer boxes of a node
// first; the leaf's faces are faces[first .. first + count). touch(slot) is called with a leaf's
// first slot when its box is met, before its faces are (to ask for what the leaf will read).
struct NoTouch {
    void operator()(int) const {}
};
// Walk's body (below), in either of its two compilations.
template <class Leaf, class Touch>
inline void WalkNodes(const FaceHierarchy& bvh, const CVector& A, const CVector& B, const float& best, Leaf& leaf, Touch& touch) {
    const float a[3] = {A.x, A.y, A.z};
    const float inv[3] = {1.0f / (B.x - A.x), 1.0f / (B.y - A.y), 1.0f / (B.z - A.z)};
    bool exact = bvh.finiteBoxes;
    for (int k = 0; k < 3; k++) exact = exact && std::isfinite(a[k]) && std::isfinite(inv[k]) && inv[k] != 0.0f;
    // Each node takes one entry and gives at most WIDTH: the tree's depth (below 64 levels, each
    // node at least one) bounds the stack at WIDTH - 1 entries a level.
    struct Entry {
        int child, count;
        float t0;
    };
    constexpr int STACK = 64 * (FaceHierarchy::WIDTH - 1) + 1;
    Entry stack[STACK];
    int top = 0;
    int node = 0;
    for (;;) {
        const FaceHierarchy::Wide& w = bvh.wide[(size_t)node];
        float t0[FaceHierarchy::WIDTH];
        int mask = Children(w, a, inv, best, exact, t0);
        // The children met, nearest last on the stack.
        int order[FaceHierarchy::WIDTH], met = 0;
        for (; mask; mask &= mask - 1) {
            const int c = __builtin_ctz((unsigned)mask);
            int j = met++;
            for (; j > 0 && t0[order[j - 1]] < t0[c]; j--) order[j] = order[j - 1];
            order[j] = c;
        }
        if (top + met <= STACK)
            for (int j = 0; j < met; j++) {
                const int c = order[j];
                // The nodes met are asked for at once: their loads overlap the nearer ones' work.
                if (w.count[c] == 0) {
                    const char* p = reinterpret_cast<const char*>(&bvh.wide[(size_t)w.child[c]]);
                    for (size_t line = 0; line < sizeof(FaceHierarchy::Wide); line += 64) _mm_prefetch(p + line, _MM_HINT_T0);
                } else {
                    touch(w.child[c]);
                }
                stack[top++] = {w.child[c], w.count[c], t0[c]};
            }
        node = -1;
        while (top > 0) {
            const Entry e = stack[--top];
            if (!(e.t0 <= best)) continue;
            if (e.count == 0) {
                node = e.child;
                break;
            }
            leaf(e.child, e.count);
        }
        if (node < 0) return;
    }
}
// The walk compiled for AVX, on processors that run it, with every call inlined: the eight-box
// test (out of line, a call a node from a loop not compiled for AVX) and the leaf's face tests,
// the same operations on the same values.
template <class Leaf, class Touch>
__attribute__((target("avx"), flatten)) void WalkWide(const FaceHierarchy& bvh, const CVector& A, const CVector& B,
                                                      const float& best, Leaf& leaf, Touch& touch) {
    WalkNodes(bvh, A, B, best, leaf, touch);
}
template <class Leaf, class Touch = NoTouch>
void Walk(const FaceHierarchy& bvh, const CVector& A, const CVector& B, const float& best, Leaf leaf, Touch touch = {}) {
    if (bvh.wide.empty()) return;
    if (RAY_AVX)
        WalkWide(bvh, A, B, best, leaf, touch);
    else
        WalkNodes(bvh, A, B, best, leaf, touch);
}
