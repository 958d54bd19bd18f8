#include "modelling/welding.h"

#include "collision/bspvolumic.h"
#include "core/maths.h"
#include "core/parallel.h"
#include "mesh/facenormals.h"
#include "mesh/largearrays.h"
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/rebuildsettings.h"
#include "mesh/reorder.h"
#include "mesh/vecops.h"
#include "modelling/cleanup.h"
#include "modelling/degen.h"
#include "modelling/edgecollapse.h"
#include "modelling/edgetable.h"
#include "render/3d_api_base.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

int WELD_WORKERS = 0;
bool WELD_WIDE_WRITER = true;

namespace {

// The threads for a weld of an input of that many vertices and faces (WELD_WORKERS): the threads'
// passes do about twice the work of the calling thread's weld by groups of equal bits and wait on
// a busy helper at every pass (two threads took 1.6 to 2.4 times as long as one on two
// processors, from 50,000 faces to 1,000,000; four and eight beside other work 1.5 to 2.5 times).
int weldWorkers(int64_t records)
{
    if (WELD_WORKERS > 0) return std::min(WELD_WORKERS, 64);
    // The processors allowed are asked (a system call, some microseconds in a weld's cold start)
    // only when the input has work for four.
    const int64_t most = std::min<int64_t>(records / WELD_GRAIN, 8);
    if (most < 4) return 1;
    const int allowed = AllowedProcessors();
    return allowed < 4 ? 1 : (int)std::min<int64_t>(most, allowed);
}

// Room for a weld's temporaries, kept between welds: fresh pages cost about as much as the weld's
// own passes (a weld of a million faces takes about 390 MB), and repeated welds of like inputs find
// theirs made. The room is one range of SCRATCH_KEPT bytes of address space, reserved once and
// taken from its start by every weld, so a weld finds made the pages that the welds before it
// touched (as far as the largest of them reached), whatever the sizes of its requests. One weld at
// a time holds it (a weld beside it takes fresh memory, as does a weld past its end); the whole
// large pages used are lent back to the system between welds (it takes them back only when it
// runs short of memory): lending the used part of a large page split it into small pages, which
// the next weld's first pass then touched one by one, and a weld of a few thousand faces spent a
// tenth of its time on its lending and those touches. A weld gives back the room of arrays it no
// longer reads (rewind), so that the arrays it takes next reuse their pages rather than making
// new ones.
class Scratch {
public:
    Scratch()
    {
        std::lock_guard<std::mutex> lock(keptLock());
        if (busy()) return;
        base = range();
        busy() = base != nullptr;
        // Large pages while the system has free blocks for the part the welds reach (at least
        // 64 MB): its pages may have been taken back. Short of them, a page fault would wait for
        // the system to move memory about, which no stop can cut short; small pages come then.
        if (base) AdviseLargeRange(base, SCRATCH_KEPT, std::max(reached(), (size_t)64 << 20), advisedLarge());
    }
    ~Scratch()
    {
        if (!base && extra.empty()) return;
        if (std::uncaught_exceptions() > 0) {
            // A weld given up (its stop said so) leaves at once: lending hundreds of megabytes of
            // small pages takes tens of milliseconds, done behind the caller's return with what
            // did not fit (all of its room when the kept range was busy); the room is free for
            // the next weld once lent.
            char* const b = base;
            const size_t n = lent();
            auto* held = new std::vector<std::unique_ptr<char[]>>(std::move(extra));
            FreeLargeArraysLater(
                [b, n, t = top, held] {
                    if (b) LendLargeArray(b, n);
                    delete held;
                    if (b) release(t);
                },
                n + extraBytes);
            return;
        }
        if (!base) return;
        LendLargeArray(base, lent());
        release(top);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Uninitialised room for n values of T.
    template <class T>
    T* take(size_t n)
    {
        const size_t bytes = (std::max<size_t>(n, 1) * sizeof(T) + 63) & ~(size_t)63;
        if (base && bytes <= SCRATCH_KEPT - at) {
            T* p = reinterpret_cast<T*>(base + at);
            at += bytes;
            top = std::max(top, at);
            return p;
        }
        extra.emplace_back(new char[bytes]);
        extraBytes += bytes;
        AdviseLargeArray(extra.back().get(), bytes);
        return reinterpret_cast<T*>(extra.back().get());
    }
    // The bytes lent at the end: the room used up to its last whole large page.
    size_t lent() const
    {
        const uintptr_t end = ((uintptr_t)base + top) & ~(uintptr_t)(LARGE_PAGE - 1);
        return end > (uintptr_t)base ? (size_t)(end - (uintptr_t)base) : 0;
    }
    // Where the next request starts; rewind(mark) takes back every request made since, which the
    // caller no longer reads (room that did not fit stays held until the end).
    size_t mark() const { return at; }
    void rewind(size_t mark) { at = std::min(at, mark); }

private:
    static constexpr size_t SCRATCH_KEPT = (size_t)512 << 20;
    static constexpr size_t LARGE_PAGE = (size_t)2 << 20;
    char* base = nullptr;  // the kept range while this weld holds it (page-aligned)
    size_t at = 0;         // 64-byte multiples
    size_t top = 0;        // the furthest `at` reached
    std::vector<std::unique_ptr<char[]>> extra;  // what did not fit
    size_t extraBytes = 0;

    static std::mutex& keptLock()
    {
        static std::mutex m;
        return m;
    }
    static bool& busy()
    {
        static bool b = false;
        return b;
    }
    static size_t& reached()  // the furthest any weld took the room
    {
        static size_t r = 0;
        return r;
    }
    static bool& advisedLarge()  // whether the range holds the advice for large pages
    {
        static bool large = true;  // as ReserveLargeRange leaves it
        return large;
    }
    static void release(size_t top)
    {
        std::lock_guard<std::mutex> lock(keptLock());
        busy() = false;
        reached() = std::max(reached(), top);
    }
    // Reserved on first use, never given back; null when the system refuses it.
    static char* range()
    {
        static char* r = static_cast<char*>(ReserveLargeRange(SCRATCH_KEPT));
        return r;
    }
};

// n values in a weld's scratch.
template <class T>
struct Room {
    T* p = nullptr;
    size_t n = 0;

    Room() = default;
    Room(Scratch& scratch, size_t count) : p(scratch.take<T>(count)), n(count) {}
    T& operator[](size_t i) const { return p[i]; }
    size_t size() const { return n; }
    bool empty() const { return n == 0; }
    T* data() const { return p; }
    T* begin() const { return p; }
    T* end() const { return p + n; }
};

// A weld given up because its caller's stop answered true: thrown on the calling thread only,
// between passes, and caught at the weld's entry, which gives null (its scratch and threads
// released on the way).
struct WeldCancelled {};

// The caller's stop (none when null), asked from any of the weld's threads, one at a time: once it
// answered true, it answers true without asking again. (Asked unguarded, the threads that polled
// while the one told true had not yet recorded it could ask again, any number of times on a busy
// machine.)
class WeldStop {
public:
    explicit WeldStop(bool (*stop)()) : ask(stop) {}
    bool asked() const
    {
        if (!ask) return false;
        if (seen.load(std::memory_order_acquire)) return true;
        std::lock_guard<std::mutex> one(asking);
        if (seen.load(std::memory_order_relaxed)) return true;
        if (!ask()) return false;
        seen.store(true, std::memory_order_release);
        return true;
    }

private:
    bool (*ask)();
    mutable std::atomic<bool> seen{false};
    mutable std::mutex asking;
};

// The threads of one weld, started once and kept for its passes: between passes the helpers
// wait by spinning for a while, since a pass takes about a millisecond and a thread started or
// woken for each pass can wait a scheduler tick for a processor on a busy machine; after a longer
// pause they sleep until the next pass. The caller starts one helper, which starts the others
// (a thread takes about 0.1 ms to start), so that the first pass begins at once; items are
// claimed, so a helper that comes late takes what is left. Joined on the way out. With a stop,
// a pass's long loops ask it every STOP_POLL items and leave early once it answered true, and
// every pass ends by asking it, throwing WeldCancelled then (so no pass reads what a pass left
// unfinished).
class Team {
public:
    explicit Team(int threads, bool (*ask)() = nullptr) : count(std::max(threads, 1)), stopper(ask)
    {
        if (count < 2) return;
        others.reserve((size_t)count - 2);
        try {
            starter = std::thread([this] {
                for (int t = 2; t < count && !stop.load(); t++) {
                    try {
                        others.emplace_back([this] { help(); });
                    } catch (const std::system_error&) {
                        break;  // the others (and the caller) take its share
                    }
                }
                help();
            });
        } catch (const std::system_error&) {
            // The caller alone.
        }
    }
    ~Team() { end(); }
    // The helpers stopped and joined; later passes run on the caller alone.
    void end()
    {
        stop.store(true);
        wake();
        if (!starter.joinable()) return;
        starter.join();  // after it, the list of the threads it started is complete
        for (std::thread& t : others) t.join();
        others.clear();
    }
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    int size() const { return count; }

    // For the loops of a pass: true at every STOP_POLL-th item once the stop answered true.
    bool stopAt(size_t i) const { return (i & (STOP_POLL - 1)) == 0 && stopper.asked(); }
    // The stride of those items, for loops that ask once a chunk of it.
    static constexpr int POLL = 8192;
    // The same for loops that keep their own stride.
    bool stopped() const { return stopper.asked(); }
    // Between passes, on the calling thread: WeldCancelled once the stop answered true.
    void check() const
    {
        if (stopper.asked()) throw WeldCancelled{};
    }

    // task(i) for every i in [0, n), each once, the caller among the threads; returns once all ran.
    void run(int n, const std::function<void(int)>& task)
    {
        if (n <= 0) return;
        const uint64_t g = (claim.load(std::memory_order_relaxed) >> 32) + 1;
        Pass& p = passes[g & 1];
        p.task.store(&task, std::memory_order_relaxed);
        p.n.store(n, std::memory_order_relaxed);
        done.store(0, std::memory_order_relaxed);
        claim.store(g << 32);
        wake();
        try {
            work(g);
        } catch (...) {
            // The items not yet claimed are dropped; the helpers' claimed ones read the caller's
            // frames, so they end first.
            const uint64_t v = claim.exchange(g << 32 | (uint32_t)n, std::memory_order_acq_rel);
            done.fetch_add(n - std::min((int)(uint32_t)v, n), std::memory_order_relaxed);
            while (done.load(std::memory_order_acquire) < n) pause();
            throw;
        }
        while (done.load(std::memory_order_acquire) < n) pause();
        check();
    }

private:
    // A pass's task and item count, two slots by generation: a helper still reading the previous
    // pass's slot finds its claims refused.
    struct Pass {
        std::atomic<const std::function<void(int)>*> task{nullptr};
        std::atomic<int> n{0};
    };
    static constexpr size_t STOP_POLL = POLL;  // a power of two
    const int count;
    const WeldStop stopper;
    std::thread starter;
    std::vector<std::thread> others;  // written by the starter only, until it is joined
    Pass passes[2];
    std::atomic<uint64_t> claim{0};  // the pass's generation above its next item
    std::atomic<int> done{0};        // the pass's items run
    std::atomic<bool> stop{false};
    std::atomic<int> sleepers{0};  // helpers asleep or about to be
    std::mutex sleep;
    std::condition_variable woken;

    static void pause() { __builtin_ia32_pause(); }

    // Wakes the sleeping helpers after a new pass or the stop was published. A helper counts
    // itself among the sleepers before it looks at the pass a last time (both in one order with
    // the publication), so that it either sees the pass or is counted here.
    void wake()
    {
        if (sleepers.load() == 0) return;
        { std::lock_guard<std::mutex> lock(sleep); }
        woken.notify_all();
    }

    // Claims and runs items of pass g while it has some.
    void work(uint64_t g)
    {
        const Pass& p = passes[g & 1];
        const std::function<void(int)>* task = p.task.load(std::memory_order_relaxed);
        const int n = p.n.load(std::memory_order_relaxed);
        uint64_t v = claim.load(std::memory_order_acquire);
        while (v >> 32 == g && (int)(uint32_t)v < n) {
            if (!claim.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
            struct Counted {  // an item counts as run even when it throws
                std::atomic<int>& done;
                ~Counted() { done.fetch_add(1, std::memory_order_release); }
            } counted{done};
            (*task)((int)(uint32_t)v);
            v = claim.load(std::memory_order_acquire);
        }
    }

    void help()
    {
        uint64_t seen = 0;
        auto news = [&] { return claim.load() >> 32 != seen || stop.load(); };
        for (;;) {
            // Spinning for about half a millisecond (the clock read every 256 pauses).
            const auto since = std::chrono::steady_clock::now();
            for (int spins = 1; !news(); spins++)
                if (spins % 256 != 0) pause();
                else if (std::chrono::steady_clock::now() - since > std::chrono::microseconds(500)) break;
            if (!news()) {
                std::unique_lock<std::mutex> lock(sleep);
                sleepers.fetch_add(1);
                woken.wait(lock, news);
                sleepers.fetch_sub(1);
            }
            if (stop.load()) return;
            seen = claim.load(std::memory_order_acquire) >> 32;
            work(seen);
        }
    }
};

// The start of range w of `ranges` equal ranges over [0, n): fixed, so that each range's results
// do not depend on which thread made them or when.
int rangeStart(int n, int w, int ranges) { return (int)((int64_t)n * w / ranges); }

// Entries shared out into parts by ranges: count[r * parts + p] holds range r's entries of part
// p and becomes where they go (part after part, each part's by range: the order of one pass).
// Returns each part's start, and the total last.
std::vector<int> partStarts(std::vector<int>& count, int ranges, int parts)
{
    std::vector<int> start((size_t)parts + 1, 0);
    for (int p = 0, at = 0; p < parts; p++) {
        start[(size_t)p] = at;
        for (int r = 0; r < ranges; r++) {
            int& c = count[(size_t)r * (size_t)parts + (size_t)p];
            const int k = c;
            c = at;
            at += k;
        }
        start[(size_t)p + 1] = at;
    }
    return start;
}

// How far ahead the passes that read the input's records in order fetch them (two lines for a
// 108-byte vertex record, three for a 144-byte face, so that every line is fetched): the
// processor's own fetching of a stream stops at the end of each 4 KB page, and the passes waited
// on memory there.
constexpr size_t READ_AHEAD = 4096;

bool finite3(const CVector& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

float dist2(const CVector& a, const CVector& b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

float dist2(const CVector2& a, const CVector2& b)
{
    float du = a.x - b.x, dv = a.y - b.y;
    return du * du + dv * dv;
}

// The object as the weld reads it: in ReorderY's order, without moving the input's arrays. The
// arrays lie in the weld's scratch.
struct SortedView {
    const int* vOrder = nullptr;   // sorted position -> input vertex (null: the input's own order
                                   // or the sorted values')
    const SortedVertex* sorted = nullptr;  // the values in the sorted order, when made with the orders
    const int* fOrder = nullptr;   // sorted position -> input face (null: the input's own order)
    const float* fCoef = nullptr;  // the coef ReorderY leaves in each input face (null: unchanged)
    const float* fCoefSorted = nullptr;  // the same by sorted position (null with fOrder)
    const int* vRank = nullptr;    // input vertex -> sorted position (null with vOrder)
    const int* vSlice = nullptr;   // input vertex -> its slice (null with vOrder)
    int w = 0;                     // ReorderY's result

    SortedView() = default;
    // P: the input's positions; corners: a copy of the faces' corners (null: the faces are read).
    // Made in fixed ranges on the team's threads; without `ranks`, vRank stays null (for a reader
    // that goes by input vertex).
    SortedView(const CVector* P, const TriangleCorners* corners, const CObject3D* o, Team& team, Scratch& room,
               bool ranks = true)
        : SortedView(P, corners, o, team, readRoom(room, o), room)
    {
        if (!ranks || !vOrder) return;
        const int workers = team.size();
        const int n = o->nVertices;
        int* rank = room.take<int>((size_t)n);
        team.run(workers, [&](int r) {
            for (int i = rangeStart(n, r, workers), end = rangeStart(n, r + 1, workers); i < end; i++)
                rank[(size_t)vOrder[(size_t)i]] = i;
        });
        vRank = rank;
    }
    // The same in the orders' arrays `a`, whose working room (vertexSlice and faceSlice), when
    // null, is taken from the room then; vRank stays null.
    // P: the positions side by side, or their arrays (then with corners).
    template <class Positions>
    SortedView(const Positions& P, const TriangleCorners* corners, const CObject3D* o, Team& team, ReorderArrays a,
               Scratch& room)
    {
        const int workers = team.size();
        const int n = o->nVertices, nf = o->nFaces;
        auto run = [&team](int ranges, const std::function<void(int)>& task) { team.run(ranges, task); };
        if (!a.vertexSlice) a.vertexSlice = room.take<int>((size_t)n);
        if (!a.faceSlice) a.faceSlice = room.take<int>((size_t)nf);
        a.stop = [&team] { return team.stopped(); };  // a pass left by it throws at its end
        w = ordersOf(P, corners, o, a, workers, run);
        if (a.coefMade) fCoef = a.faceCoef;
        if (!a.ordersMade) return;
        if (a.pairs && a.sortedVertices) sorted = a.sortedVertices;
        else vOrder = a.vertexOrder;
        fOrder = a.faceOrder;
        fCoefSorted = a.faceCoefSorted;
        vSlice = a.vertexSlice;
    }
    // The orders' arrays read after them (the orders and the coefs), without the working room.
    static ReorderArrays readRoom(Scratch& room, const CObject3D* o)
    {
        const size_t n = (size_t)o->nVertices, nf = (size_t)o->nFaces;
        ReorderArrays a{room.take<int>(n), room.take<int>(nf), room.take<float>(nf), nullptr, nullptr};
        // Read by sorted position, the coefs by input face would lie apart.
        a.faceCoefSorted = room.take<float>(nf);
        return a;
    }
    // The orders of the positions into a, by ReorderYOrders' overload for the kind of positions.
    static int ordersOf(const CVector* P, const TriangleCorners* corners, const CObject3D* o, ReorderArrays& a, int ranges,
                        const ReorderRunner& run)
    {
        return corners ? ReorderYOrders(P, o->nVertices, corners, o->nFaces, a, ranges, run)
                       : ReorderYOrders(P, o->nVertices, o->Faces, o->nFaces, a, ranges, run);
    }
    static int ordersOf(const PositionArrays& P, const TriangleCorners* corners, const CObject3D* o, ReorderArrays& a,
                        int ranges, const ReorderRunner& run)
    {
        return ReorderYOrders(P, o->nVertices, corners, o->nFaces, a, ranges, run);
    }
    int vertex(int i) const { return sorted ? sorted[(size_t)i].index : vOrder ? vOrder[(size_t)i] : i; }
    int face(int j) const { return fOrder ? fOrder[(size_t)j] : j; }
    // The sorted position of an input vertex index; an index out of range stays as it is.
    int rank(int v, int nv) const { return !vOrder || v < 0 || v >= nv ? v : vRank[(size_t)v]; }
    template <class Face>
    float coef(const Face& f, int input) const
    {
        return fCoef ? fCoef[(size_t)input] : f.coef;
    }
    // The same for the face at sorted position j (input face `input`).
    template <class Face>
    float coefAt(int j, const Face& f, int input) const
    {
        return fCoefSorted ? fCoefSorted[(size_t)j] : coef(f, input);
    }
};

// Floor of a double well inside the int64 range, without a library call.
int64_t floorInt(double x)
{
    const int64_t i = (int64_t)x;
    return i - (x < (double)i ? 1 : 0);
}

// Calls body(i, key(i)) for i from 0 to n - 1, each key made some items ahead: key() also fetches
// the table slot the body will probe, for tables larger than the caches. Ends early once the
// team's stop answered true.
template <class Key, class Body>
void keysAhead(size_t n, const Team& team, Key key, Body body)
{
    const size_t AHEAD = 16;
    uint64_t ahead[AHEAD];
    for (size_t i = 0; i < AHEAD && i < n; i++) ahead[i] = key(i);
    for (size_t i = 0; i < n; i++) {
        if (team.stopAt(i)) return;
        const uint64_t k = ahead[i % AHEAD];
        if (i + AHEAD < n) ahead[i % AHEAD] = key(i + AHEAD);
        body(i, k);
    }
}

// A vertex as the search holds it: its sorted position and what the weld compares.
struct GridVertex {
    int rank;
    CVector p;
    CVector2 m;
};

// A cell grid over points (GridVertex, each rank once) that gives, for a point, the cells its box
// of the reach (1.001 times the tolerance, so a float distance that passes never lies outside it)
// touches, mostly its own cell only. A hash of the cell coordinates gives the cell numbers; each
// cell lists its points contiguously, by rank. When the tolerance is too large or too small for
// the coordinates to give a useful grid, `usable` is false.
//
// Made on the team's threads: the hash shares the cells out into parts, each numbered by one
// thread with its own table; the cells are numbered part after part. Which cells a point's box
// finds, and so every match, does not depend on the numbering. Each pass's loops ask the team's
// stop (a build of millions of points takes tens of milliseconds on a loaded machine).
class WeldGrid {
public:
    bool usable = false;

    WeldGrid(const Room<GridVertex>& points, float tolerance, Scratch& room, Team& team)
    {
        const double t = std::fabs((double)tolerance);
        if (!(t > 0) || !std::isfinite(t) || points.empty()) return;
        const int ranges = team.size();
        const int n = (int)points.size();
        struct Box {
            double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        };
        std::vector<Box> boxes((size_t)ranges);
        team.run(ranges, [&](int r) {
            Box b;  // the range's own (the ranges' boxes share cache lines)
            for (int i = rangeStart(n, r, ranges), end = rangeStart(n, r + 1, ranges); i < end; i++) {
                if (team.stopAt((size_t)i)) return;
                const double c[3] = {points[(size_t)i].p.x, points[(size_t)i].p.y, points[(size_t)i].p.z};
                for (int k = 0; k < 3; k++) {
                    b.lo[k] = std::min(b.lo[k], c[k]);
                    b.hi[k] = std::max(b.hi[k], c[k]);
                }
            }
            boxes[(size_t)r] = b;
        });
        Box all;
        for (const Box& b : boxes)
            for (int k = 0; k < 3; k++) {
                all.lo[k] = std::min(all.lo[k], b.lo[k]);
                all.hi[k] = std::max(all.hi[k], b.hi[k]);
            }
        reach = t * 1.001;
        double span = 0;
        for (int k = 0; k < 3; k++) {
            origin[k] = all.lo[k];
            span = std::max(span, all.hi[k] - all.lo[k]);
        }
        // Too coarse: every point would fall in a few cells. Too fine: the cell numbers overflow.
        if (span / reach < 4 || span / reach > 1e15) return;
        // Wide cells, so that most points look in their own cell only (a box crosses a cell's
        // side in one cell of 128 on each axis); narrower ones where the points lie so densely
        // that the cells would list many of them, down to two tolerances.
        usable = true;
        build(points, std::min(256 * reach, span / 4), room, team);
        if ((size_t)cellCount * 8 < (size_t)n && 16 * reach < cell) build(points, 16 * reach, room, team);
        if ((size_t)cellCount * 32 < (size_t)n && 2 * reach < cell) build(points, 2 * reach, room, team);
    }

    // A point of the grid: the point and its index in the points given.
    struct Member {
        GridVertex v;
        int id;
    };

    // Calls list(begin, end) for each cell of point i's box, each cell's points by rank. A box
    // inside its point's own cell (the usual case) needs no look-up.
    template <class List>
    void cells(size_t i, const CVector& p, List list) const
    {
        int64_t lo[3], hi[3];
        const double x[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; k++) {
            lo[k] = floorInt((x[k] - reach - origin[k]) * inv);
            hi[k] = floorInt((x[k] + reach - origin[k]) * inv);
        }
        if (lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2]) {
            const size_t c = (size_t)pointCell[i];
            list(members.data() + start[c], members.data() + start[c + 1]);
            return;
        }
        for (int64_t z = lo[2]; z <= hi[2]; z++)
            for (int64_t y = lo[1]; y <= hi[1]; y++)
                for (int64_t xx = lo[0]; xx <= hi[0]; xx++) {
                    const uint64_t k = key(xx, y, z);
                    const Part& part = parts[(size_t)partOf(k)];
                    const int c = part.table[part.slot(k)].cell;
                    if (c >= 0) {
                        const size_t g = (size_t)(part.firstCell + c);
                        list(members.data() + start[g], members.data() + start[g + 1]);
                    }
                }
    }

    // Fetches point i's own cell's list ahead of a cells() call.
    void fetch(size_t i) const { __builtin_prefetch(members.data() + start[(size_t)pointCell[i]]); }

private:
    // A cell's key: its high half (the low half gives the slot); cells whose keys collide share
    // one list, which costs candidates, never a match.
    struct Slot {
        uint32_t tag;
        int cell;  // the cell in its part, -1: empty
    };
    // A part of the cells: its table (open addressing, at most half full) and its first cell.
    struct Part {
        Slot* table = nullptr;
        size_t mask = 0;
        int firstCell = 0;

        // The first slot probed for key k.
        size_t home(uint64_t k) const { return (size_t)k & mask; }
        // The slot holding key k, or the empty slot where it would go.
        size_t slot(uint64_t k) const
        {
            const uint32_t tag = (uint32_t)(k >> 32);
            size_t h = home(k);
            while (table[h].cell >= 0 && table[h].tag != tag) h = (h + 1) & mask;
            return h;
        }
    };

    void build(const Room<GridVertex>& points, double width, Scratch& room, Team& team)
    {
        cell = width;
        inv = 1 / cell;
        const int n = (int)points.size();
        const int ranges = team.size();
        const int nparts = ranges;
        parts.assign((size_t)nparts, Part{});
        auto cellKey = [&](size_t i) {
            const double x[3] = {points[i].p.x, points[i].p.y, points[i].p.z};
            int64_t c[3];
            for (int k = 0; k < 3; k++) c[k] = floorInt((x[k] - origin[k]) * inv);
            return key(c[0], c[1], c[2]);
        };
        // The points' keys; count[r * parts + p]: range r's points in part p, then where they go.
        const Room<uint64_t> keys(room, (size_t)n);
        std::vector<int> count((size_t)ranges * (size_t)nparts, 0);
        team.run(ranges, [&](int r) {
            std::vector<int> c((size_t)nparts, 0);  // the thread's own
            for (int i = rangeStart(n, r, ranges), end = rangeStart(n, r + 1, ranges); i < end; i++) {
                if (team.stopAt((size_t)i)) return;
                c[(size_t)partOf(keys[(size_t)i] = cellKey((size_t)i))]++;
            }
            std::copy(c.begin(), c.end(), count.begin() + (ptrdiff_t)r * nparts);
        });
        // Part p's points, in point order: [partStart[p], partStart[p + 1]) of `list`.
        const std::vector<int> partStart = partStarts(count, ranges, nparts);
        const Room<int> list(room, (size_t)n), place(room, (size_t)n);  // place: each point's entry in list
        team.run(ranges, [&](int r) {
            std::vector<int> c(count.begin() + (ptrdiff_t)r * nparts, count.begin() + (ptrdiff_t)(r + 1) * nparts);
            for (int i = rangeStart(n, r, ranges), end = rangeStart(n, r + 1, ranges); i < end; i++) {
                if (team.stopAt((size_t)i)) return;
                const int at = c[(size_t)partOf(keys[(size_t)i])]++;
                list[(size_t)at] = i;
                place[(size_t)i] = at;
            }
        });
        // Each part's tables, then its cells numbered in its points' order: each list entry's
        // cell in the part, each cell's count beside the part's entries (a cell per point at most).
        for (int p = 0; p < nparts; p++) {
            size_t slots = 64;
            while (slots < 2 * (size_t)(partStart[(size_t)p + 1] - partStart[(size_t)p])) slots *= 2;
            parts[(size_t)p].table = room.take<Slot>(slots);
            parts[(size_t)p].mask = slots - 1;
        }
        const Room<int> entryCell(room, (size_t)n), cellSize(room, (size_t)n);
        std::vector<int> cellsIn((size_t)nparts, 0);
        team.run(nparts, [&](int p) {
            const Part& part = parts[(size_t)p];
            std::fill(part.table, part.table + part.mask + 1, Slot{0, -1});
            const int e0 = partStart[(size_t)p], e1 = partStart[(size_t)p + 1];
            int* size = cellSize.data() + e0;
            int made = 0;
            for (int e = e0; e < e1; e++) {
                if (team.stopAt((size_t)e)) return;
                if (e + 16 < e1) __builtin_prefetch(&part.table[part.home(keys[(size_t)list[(size_t)(e + 16)]])]);
                const uint64_t k = keys[(size_t)list[(size_t)e]];
                Slot& at = part.table[part.slot(k)];
                if (at.cell < 0) {
                    at = Slot{(uint32_t)(k >> 32), made};
                    size[made++] = 0;
                }
                entryCell[(size_t)e] = at.cell;
                size[at.cell]++;
            }
            cellsIn[(size_t)p] = made;
        });
        int total = 0;
        for (int p = 0; p < nparts; p++) {
            parts[(size_t)p].firstCell = total;
            total += cellsIn[(size_t)p];
        }
        cellCount = total;
        // Each cell's members, by rank: part p's cells list its entries' points, in
        // [partStart[p], partStart[p + 1]) of members; each entry's cell numbered across parts.
        start = Room<int>(room, (size_t)total + 1);
        start[(size_t)total] = n;
        members = Room<Member>(room, (size_t)n);
        team.run(nparts, [&](int p) {
            const int e0 = partStart[(size_t)p], e1 = partStart[(size_t)p + 1];
            const int first = parts[(size_t)p].firstCell;
            int* at = cellSize.data() + e0;  // becomes where each cell's next member goes
            for (int c = 0, m = e0; c < cellsIn[(size_t)p]; c++) {
                const int k = at[c];
                start[(size_t)(first + c)] = at[c] = m;
                m += k;
            }
            for (int e = e0; e < e1; e++) {
                if (team.stopAt((size_t)e)) return;
                const int i = list[(size_t)e];
                const int c = entryCell[(size_t)e];
                members[(size_t)at[c]++] = Member{points[(size_t)i], i};
                entryCell[(size_t)e] = first + c;
            }
            auto byRank = [](const Member& x, const Member& y) { return x.v.rank < y.v.rank; };
            const int last = first + cellsIn[(size_t)p] - 1;
            for (int c = first; c <= last; c++) {
                if (team.stopAt((size_t)c)) return;
                Member* b = members.data() + start[(size_t)c];
                // The next part's first cell is another thread's: the part's end instead.
                Member* e = members.data() + (c < last ? start[(size_t)c + 1] : e1);
                if (e - b > 16) {
                    std::sort(b, e, byRank);
                    continue;
                }
                for (Member* x = b + 1; x < e; ++x)  // small cells: an insertion sort
                    for (Member* y = x; y > b && byRank(*y, *(y - 1)); --y) std::swap(*(y - 1), *y);
            }
        });
        // Each point's cell, by point (the parts' threads would write into the same cache lines).
        pointCell = Room<int>(room, (size_t)n);
        team.run(ranges, [&](int r) {
            for (int i = rangeStart(n, r, ranges), end = rangeStart(n, r + 1, ranges); i < end; i++) {
                if (team.stopAt((size_t)i)) return;
                pointCell[(size_t)i] = entryCell[(size_t)place[(size_t)i]];
            }
        });
    }

    double reach = 1, cell = 1, inv = 1;  // cell numbers are floor((x - origin) * inv), monotone in x
    double origin[3] = {0, 0, 0};
    std::vector<Part> parts;
    int cellCount = 0;
    // In the weld's scratch.
    Room<int> start;  // each cell's members: [start[c], start[c + 1])
    Room<Member> members;
    Room<int> pointCell;  // each point's cell

    static uint64_t key(int64_t x, int64_t y, int64_t z)
    {
        const uint64_t k = (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^
                           (uint64_t)z * 0x165667B19E3779F9ull;
        return k ^ (k >> 29) ^ (k >> 47);
    }

    // A key's part, from its high half (the tag; the slot comes from the low half).
    int partOf(uint64_t k) const { return (int)(((k >> 32) * (uint64_t)parts.size()) >> 32); }
};

CVector2 mappingOf(const CVertex& v)
{
    CVector2 m = v.Map;
    if (std::isnan(m.x)) m.x = 0.0f;  // NaN mapping coordinates compare as 0
    if (std::isnan(m.y)) m.y = 0.0f;
    return m;
}

// Whether the processor runs AVX2 (set before main): the face writer may then make the normals of
// eight faces at a time in registers, and the grouping of the records take its code for such a
// processor (WELD_WIDE_WRITER).
const bool AVX2_PROCESSOR = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// The lanes finite in both a and b, as a movemask: x - x is 0 for a finite x and a NaN for an
// infinity or a NaN, and only NaNs are unordered. Without constants: the merging pass's calls keep
// no vector register, and a mask there was made again for every vertex.
int finiteLanes(__m128 a, __m128 b)
{
    return _mm_movemask_ps(_mm_cmpord_ps(_mm_sub_ps(a, a), _mm_sub_ps(b, b)));
}
int finiteLanes(__m128 c) { return finiteLanes(c, c); }

// The bounds the one-thread weld's first pass makes as the records go by: the extents of the
// finite positions (lo, hi), and the box the orders make from every position (their comparisons:
// a NaN changes nothing). Each is one register of the three coordinates (the fourth lane is not
// used): as twelve scalars they lived on the stack, and each record waited on the stores of the
// one before. With them, how many records have a finite position and a finite mapping (mappingOf).
struct FirstBounds {
    __m128 lo, hi, boxLo, boxHi;
    int usable = 0;
};

// Records [i0, i1) of X: their positions' coordinates into the arrays Px, Py and Pz (the orders'
// passes by the axis then read only its array), their mappings (mappingOf) into M, and their bounds
// into b; returns how many of the positions are finite. A call of its own per chunk, the stop
// asked between them: with the stop's call in the same loop, the bounds were kept on the stack,
// stored and loaded again for every record.
__attribute__((noinline)) int copyValues(const CVertex* X, int i0, int i1, float* Px, float* Py, float* Pz, CVector2* M,
                                         FirstBounds& b)
{
    __m128 lo = b.lo, hi = b.hi, boxLo = b.boxLo, boxHi = b.boxHi;
    int count = 0, usable = b.usable;
    for (int i = i0; i < i1; i++) {
        const CVertex& x = X[i];
        // Twice READ_AHEAD ahead, as in the face corners' pass: at READ_AHEAD, about 38 records, the
        // pass still waited on memory. One fetch a record (about 0.6 a line), the processor's own
        // stream fetching the rest: with one for each of its first two lines, the fetches held the
        // misses' buffers the stream fetching could have used.
        __builtin_prefetch(reinterpret_cast<const char*>(&x) + 2 * READ_AHEAD);
        Px[(size_t)i] = x.Stok.x;
        Py[(size_t)i] = x.Stok.y;
        Pz[(size_t)i] = x.Stok.z;
        const CVector2 m = mappingOf(x);
        M[(size_t)i] = m;
        const __m128 c = _mm_setr_ps(x.Stok.x, x.Stok.y, x.Stok.z, 0.0f);
        // c < low ? c : low, c > high ? c : high: a NaN leaves the bound.
        boxLo = _mm_min_ps(c, boxLo);
        boxHi = _mm_max_ps(c, boxHi);
        usable += finiteLanes(c, _mm_setr_ps(m.x, m.y, 0.0f, 0.0f)) == 15;
        if (finiteLanes(c) != 15) continue;
        count++;
        lo = _mm_min_ps(c, lo);
        hi = _mm_max_ps(c, hi);
    }
    b = FirstBounds{lo, hi, boxLo, boxHi, usable};
    return count;
}

void fetchLines(const void* p, size_t bytes);

// Vertices whose compared values are the same bits (position, and mapping when compared) pass
// and fail the weld's test with every other vertex alike: the search runs over one
// representative per group. A vertex whose position is not finite forms no group: it neither
// merges nor takes others. A mapping that is not finite keeps its vertex in a group of its own
// (its distances are not numbers, not 0).
//
// All on the team's threads: the records are read once, in fixed ranges, into the positions the
// sorted order is made from, the mappings and a hash of the bits; the hash shares the vertices
// out into as many parts, each grouped by one thread (in vertex order, with its own table); the
// groups are numbered part after part. Nothing downstream depends on the group numbers, only on
// which vertices share a group.
struct Groups {
    // All in the weld's scratch.
    Room<GridVertex> reps;     // by group: its earliest member's sorted position (ranked), values
    Room<int> start, members;  // group g's members' sorted positions, ascending: [start[g], start[g + 1])

    Groups() = default;
    // s receives the sorted view of the object (made from the copy of the faces' corners when
    // given).
    Groups(const CObject3D* o, bool withMapping, const TriangleCorners* corners, SortedView& s, Team& team, Scratch& room)
    {
        const int workers = team.size();
        const int nv = o->nVertices;
        const int parts = workers;
        // Left uncleared: the ranges write every entry, and so make the fresh pages.
        CVector* P = room.take<CVector>((size_t)nv);
        CVector2* M = withMapping ? room.take<CVector2>((size_t)nv) : nullptr;
        // A single part makes each hash where it is used (from the values it reads there).
        uint64_t* const hashes = workers > 1 ? room.take<uint64_t>((size_t)nv) : nullptr;
        auto bitsOf = [](float f) {
            uint32_t u;
            std::memcpy(&u, &f, 4);
            return (uint64_t)u;
        };
        auto hashOf = [&](const CVector& p, const CVector2& m) {
            uint64_t h = (bitsOf(p.x) << 32 | bitsOf(p.y)) * 0x9E3779B97F4A7C15ull;
            h ^= (bitsOf(p.z) << 32 | bitsOf(m.x)) * 0xC2B2AE3D27D4EB4Full;
            h ^= bitsOf(m.y) * 0x165667B19E3779F9ull;
            return h ^ (h >> 31);
        };
        // A hash's part from its low half; the tables' slots come from the high half.
        auto partOf = [parts](uint64_t hash) { return (int)(((hash & 0xFFFFFFFFull) * (uint64_t)parts) >> 32); };
        // count[w * parts + p]: the finite vertices of range w in part p, then where they go.
        std::vector<int> count((size_t)workers * (size_t)parts, 0);
        // A single part's list is the finite vertices in vertex order: written by this first pass.
        int* const single = parts == 1 ? room.take<int>((size_t)nv) : nullptr;
        team.run(workers, [&](int w) {
            std::vector<int> c((size_t)parts, 0);  // the thread's own (counts shared would share cache lines)
            const int i1 = rangeStart(nv, w + 1, workers);
            for (int i = rangeStart(nv, w, workers); i < i1; i++) {
                if (team.stopAt((size_t)i)) break;
                const CVertex& x = o->Vertices[i];
                const CVector2 m = withMapping ? mappingOf(x) : CVector2{0, 0};
                P[(size_t)i] = x.Stok;
                if (withMapping) M[(size_t)i] = m;
                if (!finite3(x.Stok)) continue;
                if (single) {
                    single[c[0]++] = i;
                    continue;
                }
                const uint64_t h = hashOf(x.Stok, m);
                hashes[(size_t)i] = h;
                c[(size_t)partOf(h)]++;
            }
            std::copy(c.begin(), c.end(), count.begin() + (ptrdiff_t)w * parts);
        });
        s = SortedView(P, corners, o, team, room);
        // Each part's vertices, in vertex order: part p's are [partStart[p], partStart[p + 1]).
        const std::vector<int> partStart = partStarts(count, workers, parts);
        const int finite = partStart[(size_t)parts];
        int* byPart = single;
        if (!single) {
            byPart = room.take<int>((size_t)finite);
            team.run(workers, [&](int w) {
                std::vector<int> c(count.begin() + (ptrdiff_t)w * parts, count.begin() + (ptrdiff_t)(w + 1) * parts);
                const int i1 = rangeStart(nv, w + 1, workers);
                for (int i = rangeStart(nv, w, workers); i < i1 && !team.stopAt((size_t)i); i++)
                    if (finite3(P[(size_t)i])) byPart[(size_t)c[(size_t)partOf(hashes[(size_t)i])]++] = i;
            });
        }

        // Each part's groups, numbered from 0 in the part: part p's groups and their counts in
        // [partStart[p], partStart[p + 1]) of these (a group per vertex at most).
        struct Part {
            GridVertex* reps;
            int* count;
            size_t groups;
        };
        std::vector<Part> local((size_t)parts);
        const Room<GridVertex> partReps(room, (size_t)finite);
        const Room<int> partCount(room, (size_t)finite);
        // Each part's vertices' groups in the part, beside the part's list of vertices (an array
        // by vertex would have the parts' threads writing into the same cache lines).
        const Room<int> partIds(room, (size_t)finite);
        // Each part's first table, a slot per two vertices or more (power of two).
        std::vector<size_t> firstSlots((size_t)parts);
        std::vector<uint64_t*> firstTable((size_t)parts);
        for (int p = 0; p < parts; p++) {
            const size_t n = (size_t)(partStart[(size_t)p + 1] - partStart[(size_t)p]);
            size_t& slots = firstSlots[(size_t)p];
            for (slots = 1024; slots < n / 2;) slots *= 2;
            firstTable[(size_t)p] = room.take<uint64_t>(slots);
            local[(size_t)p] = Part{partReps.data() + partStart[(size_t)p], partCount.data() + partStart[(size_t)p], 0};
        }
        team.run(parts, [&](int p) {
            const int* list = byPart + partStart[(size_t)p];
            const size_t n = (size_t)(partStart[(size_t)p + 1] - partStart[(size_t)p]);
            // The thread's own copy, written back at the end: the parts' records share cache
            // lines, and a group count written there on every new group would bounce them
            // between the threads.
            Part part = local[(size_t)p];
            int* ids = partIds.data() + partStart[(size_t)p];
            // Group ids by hash of the bits, at most half full (short probes): a slot holds the
            // hash's high half (which also gives the slot) above the id + 1, 0 when empty, so
            // that probes mostly pass other groups without reading them. Sized first for a group
            // per four vertices (a face soup has about one per six), doubled when that is passed.
            size_t slots = firstSlots[(size_t)p];
            uint64_t* table = firstTable[(size_t)p];
            std::memset(table, 0, slots * sizeof(uint64_t));
            std::unique_ptr<uint64_t[]> grown;  // the table once it outgrows the first
            auto same = [](const GridVertex& a, const GridVertex& b) {
                return std::memcmp(&a.p, &b.p, sizeof a.p) == 0 && std::memcmp(&a.m, &b.m, sizeof a.m) == 0;
            };
            auto place = [&](const GridVertex& v, uint64_t hash) {
                const uint64_t tag = hash >> 32;
                size_t h = (size_t)tag & (slots - 1);
                for (; table[h]; h = (h + 1) & (slots - 1))
                    if (table[h] >> 32 == tag && same(part.reps[(size_t)(uint32_t)table[h] - 1], v)) break;
                return h;
            };
            // The part's vertices lie apart in the arrays: each one's values are fetched twice as
            // far ahead as its table slot, which its hash gives.
            auto hashAhead = [&](size_t k) {
                if (k + 16 < n) {
                    const size_t i = (size_t)list[k + 16];
                    if (hashes) __builtin_prefetch(&hashes[i]);
                    __builtin_prefetch(&P[i]);
                    if (withMapping) __builtin_prefetch(&M[i]);
                }
                const size_t i = (size_t)list[k];
                const uint64_t hash = hashes ? hashes[i] : hashOf(P[i], withMapping ? M[i] : CVector2{0, 0});
                __builtin_prefetch(&table[(size_t)(hash >> 32) & (slots - 1)]);
                return hash;
            };
            keysAhead(n, team, hashAhead, [&](size_t k, uint64_t hash) {
                const int i = list[k];
                const GridVertex v{0, P[(size_t)i], withMapping ? M[(size_t)i] : CVector2{0, 0}};
                const bool apart = !std::isfinite(v.m.x) || !std::isfinite(v.m.y);
                size_t h = 0;
                int g = -1;
                if (!apart) {
                    h = place(v, hash);
                    g = (int)(uint32_t)table[h] - 1;
                }
                if (g < 0) {
                    g = (int)part.groups++;
                    part.reps[g] = v;
                    part.count[g] = 0;
                    if (!apart) {
                        table[h] = (hash >> 32) << 32 | (uint32_t)(g + 1);
                        if (part.groups * 2 > slots) {
                            std::unique_ptr<uint64_t[]> next(new uint64_t[slots * 2]());
                            const size_t mask = slots * 2 - 1;
                            for (size_t e = 0; e < slots; e++) {
                                if (!table[e]) continue;
                                size_t q = (size_t)(table[e] >> 32) & mask;
                                while (next[q]) q = (q + 1) & mask;
                                next[q] = table[e];
                            }
                            grown = std::move(next);
                            table = grown.get();
                            slots *= 2;
                        }
                    }
                }
                ids[k] = g;
                part.count[(size_t)g]++;
            });
            local[(size_t)p] = part;
        });

        // The parts' groups one after the other, each group's members by sorted position.
        std::vector<int> groupStart((size_t)parts + 1, 0);
        for (int p = 0; p < parts; p++)
            groupStart[(size_t)p + 1] = groupStart[(size_t)p] + (int)local[(size_t)p].groups;
        const int groups = groupStart[(size_t)parts];
        reps = Room<GridVertex>(room, (size_t)groups);
        start = Room<int>(room, (size_t)groups + 1);
        members = Room<int>(room, (size_t)finite);
        start[(size_t)groups] = finite;
        team.run(parts, [&](int p) {
            Part& part = local[(size_t)p];
            const int* ids = partIds.data() + partStart[(size_t)p];
            const int g0 = groupStart[(size_t)p];
            const int* list = byPart + partStart[(size_t)p];
            const int n = partStart[(size_t)p + 1] - partStart[(size_t)p];
            for (size_t g = 0, at = (size_t)partStart[(size_t)p]; g < part.groups; g++) {
                start[(size_t)g0 + g] = (int)at;
                at += (size_t)part.count[g];
                part.count[g] = start[(size_t)g0 + g];  // where its next member goes
            }
            for (int k = 0; k < n; k++) {
                if (team.stopAt((size_t)k)) return;
                if (k + 16 < n && s.vRank) __builtin_prefetch(&s.vRank[(size_t)list[k + 16]]);
                const int g = ids[k];
                members[(size_t)part.count[(size_t)g]++] = s.rank(list[k], nv);
            }
            for (size_t g = 0; g < part.groups; g++) {
                if (team.stopAt(g)) return;
                int* b = members.data() + start[(size_t)g0 + g];
                // The next part's first group is another thread's: the part's end instead.
                const int end = g + 1 < part.groups ? start[(size_t)g0 + g + 1] : partStart[(size_t)p + 1];
                int* e = members.data() + end;
                if (e - b > 16) {
                    std::sort(b, e);
                } else {
                    for (int* x = b + 1; x < e; ++x)  // small groups: an insertion sort
                        for (int* y = x; y > b && *(y - 1) > *y; --y) std::swap(*(y - 1), *y);
                }
                reps[(size_t)g0 + g] = part.reps[g];
                reps[(size_t)g0 + g].rank = *b;
            }
        });
    }
};

// A face record's last 48 bytes (from mp0 on): they hold every field the weld carries but the
// tag and the coef, the others (cell, visited, Flag2, Tag3 and the padding) being left zero.
constexpr size_t FACE_TAIL = 96;
static_assert(offsetof(CFace, mp0) == FACE_TAIL && sizeof(CFace) == FACE_TAIL + 48 &&
                  offsetof(CFace, nT) > FACE_TAIL && offsetof(CFace, nT2) > FACE_TAIL &&
                  offsetof(CFace, flag) > FACE_TAIL && offsetof(CFace, nL) > FACE_TAIL &&
                  offsetof(CFace, nLV) > FACE_TAIL && offsetof(CFace, tag2) > FACE_TAIL &&
                  offsetof(CFace, Flag) > FACE_TAIL,
              "the carried fields but the tag and the coef lie in a face record's last three units");
static_assert(FACE_TAIL % 16 == 0 && sizeof(CFace) % 16 == 0, "a face record is whole 16-byte units");
static_assert(offsetof(CFace, v0) == 0 && offsetof(CFace, v1) == 4 && offsetof(CFace, v2) == 8 &&
                  offsetof(CFace, p0) == 16 && offsetof(CFace, p1) == 24 && offsetof(CFace, p2) == 32 &&
                  offsetof(CFace, Norm) == 40 && sizeof(CVector) == 12 && offsetof(CFace, tag) == 64 &&
                  offsetof(CFace, coef) == 68 && offsetof(CFace, mp0) + 8 == offsetof(CFace, mp1) &&
                  offsetof(CFace, mp2) == 112 && offsetof(CFace, nL) == 128 && sizeof(CVector2) == 8,
              "the face writer's units: corners, vertices, normal, tag and coef, then the tail");

// The bytes of a face record's tail that copyFaceFields carries (all ones, the others zero).
struct TailMask {
    __m128i unit[3];
    TailMask()
    {
        CFace keep;
        std::memset(static_cast<void*>(&keep), 0, sizeof keep);
        std::memset(static_cast<void*>(&keep.mp0), 0xff, 3 * sizeof(CVector2));
        keep.nT = keep.nT2 = keep.tag2 = -1;
        keep.flag = keep.Flag = 0xff;
        keep.nL = keep.nLV = -1;
        for (int u = 0; u < 3; u++)
            unit[u] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(reinterpret_cast<const char*>(&keep) + FACE_TAIL) + u);
    }
};

// What the face writer carries from a face record (copyFace's fields less the normal, which it
// makes anew) with its corners, in one cache line: read in the sorted order the faces lie apart,
// and a record spans three lines. The tail is the record's own, masked (TailMask), so that the
// writer stores it as it is; the coef is the record's (read there when the orders made none).
// The corners are the record's, or its new ones where the weld by groups of equal bits made
// them as it copied the fields (-1 or -2 first, as faceFields leaves them).
struct alignas(64) FaceFields {
    __m128i tail[3];
    int v0, v1, v2;
    int tag;
};
static_assert(sizeof(FaceFields) == 64, "a face's fields fill one cache line");
// A face's corners and tag alone, for a face whose carried tail is the one every face before it
// shares (InOrderWeld::heads): four to a cache line.
struct FaceHead {
    int v0, v1, v2;
    int tag;
};

// A vertex record's bytes as the grouping compares them with the first record's: three 32-byte
// units (bytes 0 to 96) and the last 16 bytes (92 to 108), by the compiler's vector operations,
// which take AVX2's registers in the grouping made for it and pairs of SSE2's elsewhere.
typedef long long Units32 __attribute__((vector_size(32)));
typedef long long Units16 __attribute__((vector_size(16)));
typedef long long Units32Unaligned __attribute__((vector_size(32), aligned(1), may_alias));
typedef long long Units16Unaligned __attribute__((vector_size(16), aligned(1), may_alias));
static_assert(sizeof(CVertex) == 108, "a vertex record is 108 bytes: three 32-byte units and 12 bytes");
struct RecordUnits {
    Units32 u[3];
    Units16 last;
};
inline __attribute__((always_inline)) void unitsOf(const CVertex& x, RecordUnits& r)
{
    const char* c = reinterpret_cast<const char*>(&x);
    for (int k = 0; k < 3; k++) r.u[k] = *reinterpret_cast<const Units32Unaligned*>(c + 32 * k);
    r.last = *reinterpret_cast<const Units16Unaligned*>(c + sizeof(CVertex) - 16);
}

// Face record f's fields with corners v0, v1 and v2 into `to`, in whole units stored past the
// caches (the writer reads them much later).
inline void storeFields(FaceFields* to, const CFace& f, int v0, int v1, int v2, const TailMask& mask)
{
    const __m128i* tail = reinterpret_cast<const __m128i*>(reinterpret_cast<const char*>(&f) + FACE_TAIL);
    __m128i* d = reinterpret_cast<__m128i*>(to);
    for (int u = 0; u < 3; u++) _mm_stream_si128(d + u, _mm_and_si128(_mm_loadu_si128(tail + u), mask.unit[u]));
    _mm_stream_si128(d + 3, _mm_setr_epi32(v0, v1, v2, f.tag));
}

// Each input face's corners, copied once with whether any face is selected (tag2), for the passes
// that need no more of the face records; ranks: room for the corners as sorted positions, three
// per face; with `withFields`, each face's FaceFields too (fields, else null).
struct FaceCorners {
    TriangleCorners* input = nullptr;
    bool anySelected = false;
    int* ranks = nullptr;
    FaceFields* fields = nullptr;

    FaceCorners(const CObject3D* o, Team& team, Scratch& room, bool withFields)
        : input(room.take<TriangleCorners>((size_t)o->nFaces)), ranks(room.take<int>((size_t)o->nFaces * 3)),
          fields(withFields ? room.take<FaceFields>((size_t)o->nFaces) : nullptr)
    {
        const int workers = team.size(), nf = o->nFaces;
        std::atomic<bool> selected{false};
        team.run(workers, [&](int w) {
            bool any = false;
            // The fields are made in registers and stored past the caches in whole lines (the
            // writer reads them much later).
            const TailMask mask;
            const int end = rangeStart(nf, w + 1, workers);
            for (int j = rangeStart(nf, w, workers); j < end; j++) {
                if (team.stopAt((size_t)j)) break;
                const CFace& f = o->Faces[j];
                // Three times READ_AHEAD ahead (about 85 faces): at READ_AHEAD the pass still waited on
                // memory. Two lines a face (about 0.9 fetches a line), the processor's own stream
                // fetching the rest: three a face held the misses' buffers it could have used.
                for (int k = 0; k < 2; k++) __builtin_prefetch(reinterpret_cast<const char*>(&f) + 3 * READ_AHEAD + 64 * k);
                input[j] = TriangleCorners{f.v0, f.v1, f.v2};
                if (fields) storeFields(&fields[j], f, f.v0, f.v1, f.v2, mask);
                any = any || f.tag2 != 0;
            }
            if (any) selected.store(true, std::memory_order_relaxed);
            _mm_sfence();
        });
        anySelected = selected.load(std::memory_order_relaxed);
    }
};

// Which vertices (by sorted position) the weld may merge: every one when no face is selected
// (tag2), else the corners of the selected faces. With `corners`, its ranks receive each input
// face's corners as sorted positions (an index out of range as it is), in fixed ranges of faces
// on the team's threads, from its copy of the corners; the face records are read only when a
// face is selected.
Room<char> mayMerge(const CObject3D* o, const SortedView& s, const FaceCorners* corners, Team& team, Scratch& room)
{
    const int workers = team.size();
    const int nv = o->nVertices, nf = o->nFaces;
    const Room<char> may(room, (size_t)nv);
    auto fill = [&](char value) {
        team.run(workers, [&](int w) {
            const int i0 = rangeStart(nv, w, workers), i1 = rangeStart(nv, w + 1, workers);
            std::memset(may.data() + i0, value, (size_t)(i1 - i0));
        });
    };
    if (corners) {
        team.run(workers, [&](int w) {
            for (int j = rangeStart(nf, w, workers), end = rangeStart(nf, w + 1, workers); j < end; j++) {
                if (team.stopAt((size_t)j)) break;
                const TriangleCorners& f = corners->input[j];
                int* c = corners->ranks + (size_t)j * 3;
                c[0] = s.rank(f.v0, nv);
                c[1] = s.rank(f.v1, nv);
                c[2] = s.rank(f.v2, nv);
            }
        });
        if (!corners->anySelected) {
            fill(1);
            return may;
        }
    }
    fill(0);
    bool selected = false;
    for (int j = 0; j < nf; j++) {
        if ((j & 8191) == 0) team.check();
        const CFace& f = o->Faces[j];
        if (f.tag2 == 0) continue;
        selected = true;
        for (int v : {f.v0, f.v1, f.v2}) {
            const int r = s.rank(v, nv);
            if (r >= 0 && r < nv) may[(size_t)r] = 1;
        }
    }
    if (!selected) fill(1);
    return may;
}

// Steps 1 to 5 of the weld on the sorted view: the merge table (the earlier vertex each merged
// vertex matched, -1 for a survivor; a match may itself be merged), in sorted positions, of the
// vertices mayMerge allows (corners: as mayMerge's, its ranks filled in any case). window is the factor of the fullest slice (2 for
// the core weld, 4 for the snapping one); the mapping test is skipped when withMapping is false.
// g: the groups, ranked.
Room<int> mergeTable(const CObject3D* o, const SortedView& s, const Groups& g, const FaceCorners* corners, float a, float b,
                     int window, bool withMapping, Team& team, Scratch& room)
{
    const int workers = team.size();
    const int nv = o->nVertices;
    const int w = std::min(s.w, nv);
    const Room<int> first(room, (size_t)nv);
    team.run(workers, [&](int r) {
        std::fill(first.begin() + rangeStart(nv, r, workers), first.begin() + rangeStart(nv, r + 1, workers), -1);
    });
    const float a2 = a * a;
    const float b2 = b < 0.0f ? 1000000.0f : b * b;
    // No distance lies below a bound that is not above 0.
    if (!(a2 > 0.0f) || (withMapping && !(b2 > 0.0f))) {
        if (corners) mayMerge(o, s, corners, team, room);
        return first;
    }
    const WeldGrid grid(g.reps, a, room, team);
    const Room<char> may = mayMerge(o, s, corners, team, room);
    // A vertex outside the groups (a position that is not finite) passes no test: it stays.
    if (g.members.size() < (size_t)nv)
        for (int i = 0; i < nv; i++)
            if (!finite3(o->Vertices[i].Stok)) may[(size_t)s.rank(i, nv)] = 0;

    auto test = [&](const GridVertex& l, const GridVertex& k) {
        return dist2(l.p, k.p) < a2 && (!withMapping || dist2(l.m, k.m) < b2);
    };
    const int64_t span = (int64_t)window * w;
    if (!grid.usable) {
        std::vector<GridVertex> sorted((size_t)nv);
        for (int i = 0; i < nv; i++) {
            const int r = s.rank(i, nv);
            sorted[(size_t)r] = GridVertex{r, o->Vertices[i].Stok, mappingOf(o->Vertices[i])};
        }
        for (int l = 0; l < nv; l++) {
            if ((l & 255) == 0) team.check();
            if (!may[(size_t)l]) continue;
            for (int k = (int)std::max<int64_t>(0, l - span); k < l; k++)
                if (test(sorted[(size_t)l], sorted[(size_t)k])) {
                    first[(size_t)l] = k;
                    break;
                }
        }
    } else {
        auto earliestFrom = [&](size_t v, int lo) {  // group v's first member at or after lo, or -1
            const int* b0 = g.members.data() + g.start[v];
            const int* b1 = g.members.data() + g.start[v + 1];
            const int* e = std::lower_bound(b0, b1, lo);
            return e == b1 ? -1 : *e;
        };
        using Member = WeldGrid::Member;
        // Each group's search writes its own members' entries only: the groups are shared out in
        // fixed ranges. A box spans at most three cells on each axis (cells are wider than the
        // reach); each range keeps its own list of cells (lists of the ranges side by side would
        // share cache lines, written for every group).
        using Lists = std::vector<std::pair<const Member*, const Member*>>;
        const int groups = (int)g.reps.size();
        team.run(workers, [&](int w) {
            Lists lists;
            lists.reserve(27);
            const size_t u1 = (size_t)rangeStart(groups, w + 1, workers);
            for (size_t u = (size_t)rangeStart(groups, w, workers); u < u1; u++) {
                if (team.stopAt(u)) break;
                // The groups lie apart in sorted positions (numbered by hash): a later group's
                // entries and grid cell are fetched ahead.
                if (u + 8 < u1) {
                    const int l = g.members[(size_t)g.start[u + 8]];
                    __builtin_prefetch(&may[(size_t)l]);
                    __builtin_prefetch(&first[(size_t)l], 1);
                    grid.fetch(u + 8);
                }
                const GridVertex& r = g.reps[u];
                const int* m = g.members.data() + g.start[u];
                const int count = g.start[u + 1] - g.start[u];
                lists.clear();
                grid.cells(u, r.p, [&](const Member* b0, const Member* b1) { lists.emplace_back(b0, b1); });
                // Equal bits lie at distance 0, below both (positive) bounds: a group's earlier
                // members match, unless its mapping is not a number.
                const bool apart = !std::isfinite(r.m.x) || !std::isfinite(r.m.y);
                int own = 0;  // the earliest own member within the window
                for (int j = 0; j < count; j++) {
                    const int l = m[j];
                    if (!may[(size_t)l]) continue;
                    const int lo = (int)std::max<int64_t>(0, l - span);
                    int best = l;
                    if (!apart) {
                        while (m[own] < lo) own++;
                        if (own < j) best = m[own];
                    }
                    // Other groups by rank: none whose earliest member comes at or after the best
                    // match so far can give an earlier one.
                    for (const auto& list : lists)
                        for (const Member* q = list.first; q != list.second && q->v.rank < best; ++q) {
                            if ((size_t)q->id == u || !test(r, q->v)) continue;
                            const int e = earliestFrom((size_t)q->id, lo);
                            if (e >= 0 && e < best) best = e;
                        }
                    if (best < l) first[(size_t)l] = best;
                }
            }
        });
    }
    return first;
}

// The weld's numbering as mergeTable and the survivors' numbering give it, made on the calling
// thread alone: without a selection (byBits) from the groups of equal bits, grouped in the input's
// order; with one, in one pass over the vertices in the sorted order. Each vertex finds its group of
// equal bits in the list of its grid cell, a hash of the cell coordinates giving the cell (the
// group keeps its members in order and where its earliest member inside the window is: the
// window's start only moves on); a new group looks once at the groups before it in the cells
// its box of the reach touches, and those within the tolerances and it know each other. A vertex
// merges into the earliest member inside the window of its own group or of one of those: the
// earliest earlier vertex inside the window that passes the test. No merge table, ranks or
// search structure over the whole soup are made, and the memory touched follows the sorted
// order, so that a group is met again while its records are in the caches.
class InOrderWeld {
public:
    Room<int> index;      // by input vertex: its new index
    Room<int> survivors;  // the survivors' input vertices, in order
    Room<CVector> positions;  // the survivors' positions, in order
    // By input face, when byBits made them: its fields with its new corners, -1 first when it
    // collapses (the face writer then takes them from here rather than from the new indices).
    FaceFields* fields = nullptr;
    // The faces before shortUntil (in the input's order) have their corners and tag in heads and
    // the masked tail sharedTail (a mesh's faces mostly carry the same values: no corner mappings,
    // texture or marks); the others have their fields. Read in the sorted order, the faces lie
    // apart, and a head is a quarter of a line.
    FaceHead* heads = nullptr;
    int shortUntil = 0;
    __m128i sharedTail[3] = {};
    int kept = 0;
    // When byBits found every group's first record the same as the input's first but its position,
    // normal and mapping (and no mapping coordinate not a number): the input's first record, and
    // the survivors' mappings beside their positions, from which their records are made (the
    // records are not read again). Null else.
    const CVertex* sharedRest = nullptr;
    Room<CVector2> maps;

    // Whether tolerances a and b take the weld by groups of equal bits (byBits).
    static bool byBitsTolerances(float a, float b) { return a * a > 0.0f && (b < 0.0f || b * b > 0.0f) && std::isfinite(a); }

    // The weld by vertices in the sorted order, of an input with a selection or at tolerances that
    // byBits does not take. False (nothing made) when the tolerance gives no useful grid for the
    // positions: the passes of the threads' weld then take it.
    bool run(const CObject3D* o, const FaceCorners& corners, float a, float b, SortedView& s, Team& team, Scratch& room)
    {
        // The survivors' pass reads each survivor's input record again, after the copies, orders and
        // faces have passed over more than the last-level cache holds: fetched as each survivor is
        // kept, the records are still there then. Not for a few MB of records, which stay cached
        // anyway, nor for more than 20 MB, whose fetches cost the merge more than they save.
        const size_t recordBytes = (size_t)o->nVertices * sizeof(CVertex);
        const CVertex* const fetched =
            recordBytes > ((size_t)4 << 20) && recordBytes <= ((size_t)20 << 20) ? o->Vertices : nullptr;
        const int nv = o->nVertices;
        // What is read to the end first; then the copies and the orders' working room, which
        // are not read after the values are sorted: the pass's own arrays reuse their room.
        ReorderArrays orders = SortedView::readRoom(room, o);
        char* may = corners.anySelected ? room.take<char>((size_t)nv) : nullptr;
        index = Room<int>(room, (size_t)nv);
        survivors = Room<int>(room, (size_t)nv);
        positions = Room<CVector>(room, (size_t)nv + 1);  // one more: TriangleFaceNormals reads past the last
        // The values compared and their vertices, in sorted order (made with the orders).
        SortedVertex* const Vs = room.take<SortedVertex>((size_t)nv);
        const size_t copies = room.mark();
        float* const Px = room.take<float>((size_t)nv);
        float* const Py = room.take<float>((size_t)nv);
        float* const Pz = room.take<float>((size_t)nv);
        const PositionArrays P{Px, Py, Pz};
        auto position = [&](int i) { return CVector{Px[(size_t)i], Py[(size_t)i], Pz[(size_t)i]}; };
        CVector2* M = room.take<CVector2>((size_t)nv);
        const __m128 up = _mm_set1_ps(HUGE_VALF), down = _mm_set1_ps(-HUGE_VALF);
        FirstBounds bounds{up, down, up, down};
        int finite = 0;
        // The stop is asked between chunks of its stride.
        for (int i0 = 0; i0 < nv; i0 += Team::POLL) {
            if (team.stopAt((size_t)i0)) throw WeldCancelled{};
            finite += copyValues(o->Vertices, i0, std::min(nv, i0 + Team::POLL), Px, Py, Pz, M, bounds);
        }
        float lo[4], hi[4], boxLo[4], boxHi[4];
        _mm_storeu_ps(lo, bounds.lo);
        _mm_storeu_ps(hi, bounds.hi);
        _mm_storeu_ps(boxLo, bounds.boxLo);
        _mm_storeu_ps(boxHi, bounds.boxHi);
        const CVector box[2] = {CVector{boxLo[0], boxLo[1], boxLo[2]}, CVector{boxHi[0], boxHi[1], boxHi[2]}};
        orders.box = box;
        a2 = a * a;
        b2 = b < 0.0f ? 1000000.0f : b * b;
        // No distance lies below a bound that is not above 0.
        const bool merges = a2 > 0.0f && b2 > 0.0f && finite > 0;
        if (merges && !grid(a, lo, hi, finite)) return false;
        if (merges) {
            // The values in sorted order, written by the orders' pass that places the vertices
            // (read in that order from the copies, they lay apart).
            orders.pairs = M;
            orders.sortedVertices = Vs;
        }
        s = SortedView(P, corners.input, o, team, orders, room);
        view = &s;
        team.check();
        // Which input vertices may merge: every one, or the corners of the selected faces.
        if (may) {
            std::memset(may, 0, (size_t)nv);
            for (int j = 0; j < o->nFaces; j++) {
                if (team.stopAt((size_t)j)) throw WeldCancelled{};
                const CFace& f = o->Faces[j];
                if (f.tag2 == 0) continue;
                for (int v : {f.v0, f.v1, f.v2})
                    if (v >= 0 && v < nv) may[v] = 1;
            }
        }
        if (!merges) {
            for (int l = 0; l < nv; l++) keep(s.vertex(l), position(s.vertex(l)));
            return true;
        }
        // Without the orders the input's order stands.
        if (!s.sorted)
            for (int l = 0; l < nv; l++) Vs[l] = SortedVertex{position(l), M[l], l};
        s.vSlice = nullptr;
        room.rewind(copies);
        chain = room.take<int>((size_t)nv);
        size_t slots = 1024;
        while (slots < (size_t)finite / 2) slots *= 2;
        cells.init(room.take<uint64_t>(slots), slots);
        // Last: only the groups made are touched.
        windows = room.take<Window>((size_t)finite);
        groups = room.take<Group>((size_t)finite);
        const int64_t window = 2 * (int64_t)std::min(s.w, nv);
        if (may) mergePass<true, false>(Vs, nv, window, may, fetched, team);
        else if (bounds.usable == nv) mergePass<false, true>(Vs, nv, window, may, fetched, team);
        else mergePass<false, false>(Vs, nv, window, may, fetched, team);
        return true;
    }

private:
    // The merging pass over the sorted vertices (window: the sorted positions a match may lie
    // back), in a function of its own: beside the rest of run() its counts and pointers did not
    // fit the registers kept across the calls, and were stored and loaded again for every vertex.
    // One for a selection (may: which input vertices may merge) and one for none, which then
    // neither holds nor tests `may` for every vertex; without a selection, one for values that
    // the first pass found all finite, which then tests none of them. records: the input's
    // records, whose survivors' lines are fetched as they are kept (null: none fetched).
    template <bool SELECTED, bool ALL_FINITE>
    __attribute__((noinline)) void mergePass(const SortedVertex* Vs, int nv, int64_t window, const char* may,
                                             const CVertex* records, Team& team)
    {
        // The cells lie apart, as do the vertices' new indices (by input vertex): each vertex's
        // index is fetched some vertices ahead, its cell's tag made then, and its cell slot a
        // little later, from the tag made: fetched with the tag's making, the slot's fetch waited
        // on the tag's arithmetic. 64 ahead, as 16 came too late for slots and indices outside
        // the second-level cache, and 32 still a little late for the larger soups'; the slots 48.
        const unsigned AHEAD = 64, SLOTS_AHEAD = 48;
        uint32_t tags[AHEAD] = {};
        // Whether the vertex's position and mapping are finite, found with its tag.
        bool usable[AHEAD] = {};
        // The loop's own copies of the arrays and the count it writes: its stores into the int
        // arrays could otherwise alias them, and each vertex would read them again.
        int* const newIndex = index.p;
        int* const survivor = survivors.p;
        int* const chainOf = chain;
        CVector* const position = positions.p;
        int count = kept;
        auto tagAhead = [&](int l) {
            if (l >= nv) return;
            __builtin_prefetch(&newIndex[(size_t)Vs[l].index], 1);
            const CVector& p = Vs[l].p;
            if (!ALL_FINITE) {
                // The position and the mapping's first coordinate in one register, its second in
                // another (whose other lanes are 0, finite).
                const __m128 first = _mm_loadu_ps(&p.x), second = _mm_load_ss(&Vs[l].m.y);
                const bool finite = finiteLanes(first, second) == 15;
                usable[(unsigned)l % AHEAD] = finite;
                if (!finite) return;
            }
            const uint32_t tag = cellTag(p);
            tags[(unsigned)l % AHEAD] = tag;
        };
        for (int l = 0; l < (int)AHEAD; l++) tagAhead(l);
        for (int l = 0; l < (int)SLOTS_AHEAD; l++) __builtin_prefetch(&cells.s[tags[l] & cells.mask]);
        auto keepHere = [&](int i, const CVector& p) {
            if (records) fetchLines(&records[(size_t)i], sizeof(CVertex));
            survivor[(size_t)count] = i;
            position[(size_t)count] = p;
            newIndex[(size_t)i] = count++;
        };
        for (int l = 0; l < nv; l++) {
            if (team.stopAt((size_t)l)) throw WeldCancelled{};
            // Its input index is read where it is used: held from here, it lay on the stack
            // across the calls below, stored and loaded again for every vertex.
            const SortedVertex& v = Vs[l];
            const uint32_t tag = tags[(unsigned)l % AHEAD];
            const bool finite = ALL_FINITE || usable[(unsigned)l % AHEAD];
            tagAhead(l + (int)AHEAD);
            // Past the end or for a value that is not finite, the entry is an earlier vertex's
            // tag: a fetch of no use, never a wrong result.
            __builtin_prefetch(&cells.s[tags[(unsigned)(l + SLOTS_AHEAD) % AHEAD] & cells.mask]);
            // A position or mapping that is not finite passes no test: the vertex stays, and none
            // merges into it.
            if (!finite) {
                keepHere(v.index, v.p);
                continue;
            }
            const int g = groupOf(v, tag);
            // The match and its new index, which its group holds (no look-up by input vertex).
            int best = l, bestNew = -1;
            if (!SELECTED || may[v.index]) {
                // Below 0 near the start, where it leaves every member in.
                const int64_t from = l - window;
                const int own = earliest(g, from);
                if (own >= 0) {
                    best = own;
                    bestNew = windows[g].headNew;
                }
                for (int k = groups[g].near; k >= 0; k = links[(size_t)k].next) {
                    const int q = links[(size_t)k].group;
                    const int e = earliest(q, from);
                    if (e >= 0 && e < best) {
                        best = e;
                        bestNew = windows[q].headNew;
                    }
                }
            }
            int number = count;
            if (best < l) newIndex[(size_t)v.index] = number = bestNew;
            else keepHere(v.index, v.p);
            Group& x = groups[g];
            Window& w = windows[g];
            chainOf[l] = w.last;
            if (x.head < 0) {
                x.head = l;
                w.headNew = number;
            }
            w.last = l;
        }
        kept = count;
    }

    // The cell grid for tolerance a over the finite positions (their extents lo and hi, `finite`
    // of them): false when the tolerance is too large or too small for a useful grid.
    bool grid(float a, const float* lo, const float* hi, int finite)
    {
        const double t = std::fabs((double)a);
        if (!std::isfinite(t)) return false;
        reach = t * 1.001;
        double span = 0;
        for (int k = 0; k < 3; k++) {
            origin[k] = lo[k];
            span = std::max(span, (double)hi[k] - (double)lo[k]);
        }
        if (span / reach < 4 || span / reach > 1e15) return false;
        // Wide cells, so that a new group's box mostly lies in its own cell (a cell's side is
        // crossed by the boxes of one in 128 on each axis); narrower where the points lie densely
        // (a soup's six copies of a point in a cell or so on a surface filling the box), down to
        // two tolerances.
        inv[0] = inv[1] = 1 / std::max(2 * reach, std::min(256 * reach, 2 * span / std::sqrt((double)finite)));
        return true;
    }

    // A group of equal bits: its values, its head (the earliest member not yet left behind by the
    // window's start in mergePass, a sorted position; its first record in byBits; -1 none), the
    // first of its links to the groups within the tolerances and the next group of its cell. In
    // 32 bytes, so that the 20 bytes a look-up compares never lie across two cache lines (with
    // 40-byte records one in four did, and a look-up of a group made long before waited on two
    // lines): what only mergePass reads goes in a Window beside it.
    struct Group {
        CVector p;
        CVector2 m;
        int head, near, inCell;
    };
    static_assert(sizeof(Group) == 32, "a group is 32 bytes");
    // mergePass's rest of a group: its latest member (members chained by `chain`) and the new
    // index of its head.
    struct Window {
        int last, headNew;
    };
    struct Link {
        int group, next;
    };
    // The cells: open addressing by a 32-bit tag of the cell coordinates (which also gives the
    // slot) above the cell's latest group + 1, 0 when empty; at most half full, doubled when
    // passed. Cells whose tags meet share one list: more candidates, never a match lost.
    struct Slots {
        uint64_t* s = nullptr;
        size_t mask = 0, used = 0;
        std::unique_ptr<uint64_t[]> grown;

        void init(uint64_t* room, size_t slots)
        {
            s = room;
            mask = slots - 1;
            std::memset(s, 0, slots * sizeof(uint64_t));
        }
        // The slot of the tag, or the empty slot where it would go.
        size_t find(uint32_t tag) const
        {
            size_t h = tag & mask;
            while (s[h] && (uint32_t)(s[h] >> 32) != tag) h = (h + 1) & mask;
            return h;
        }
        // The cell's latest group, -1 when empty.
        int value(size_t h) const { return (int)(uint32_t)s[h] - 1; }
        void set(size_t h, uint32_t tag, int value) { s[h] = (uint64_t)tag << 32 | (uint32_t)(value + 1); }
        // A new tag (h: the empty slot that ends the run from its home slot) goes to its home slot,
        // the run moved one slot on: the tags looked up next are mostly the latest.
        void put(size_t h, uint32_t tag, int value)
        {
            const size_t home = tag & mask;
            for (size_t at = h; at != home;) {
                const size_t before = (at - 1) & mask;
                s[at] = s[before];
                at = before;
            }
            set(home, tag, value);
            if (++used * 2 > mask + 1) grow();
        }
        // A new tag at the empty slot h that ends the run from its home slot.
        void add(size_t h, uint32_t tag, int value)
        {
            set(h, tag, value);
            if (++used * 2 > mask + 1) grow();
        }
        // Twice the slots: out of line, so that a new group's usual path makes no call.
        __attribute__((noinline)) void grow()
        {
            const size_t slots = (mask + 1) * 2;
            std::unique_ptr<uint64_t[]> bigger(new uint64_t[slots]());
            for (size_t e = 0; e <= mask; e++) {
                if (!s[e]) continue;
                size_t q = (size_t)(s[e] >> 32) & (slots - 1);
                while (bigger[q]) q = (q + 1) & (slots - 1);
                bigger[q] = s[e];
            }
            grown = std::move(bigger);
            s = grown.get();
            mask = slots - 1;
        }
    };

    float a2 = 0, b2 = 0;
    // Cell numbers are floor((x - origin) * inv); inv twice and the origin aligned, for the cell
    // tag's register of two lanes.
    double reach = 1;
    alignas(16) double inv[2] = {1, 1};
    alignas(16) double origin[3] = {0, 0, 0};
    Group* groups = nullptr;
    Window* windows = nullptr;  // mergePass's, by group
    int made = 0;
    // By sorted position: the member of its group before it (-1 none) as the pass writes it, or
    // the next member once advance() has passed that way (a later position: the two tell apart).
    // The pass writes at the vertex's own position, known early; written at the member before,
    // whose position comes from the group record, the store held back the look-ups after it.
    int* chain = nullptr;
    const SortedView* view = nullptr;
    Slots cells;
    std::vector<Link> links;

    void keep(int i, const CVector& p)
    {
        survivors[(size_t)kept] = i;
        positions[(size_t)kept] = p;
        index[(size_t)i] = kept++;
    }
    static uint32_t tagOf(int64_t x, int64_t y, int64_t z)
    {
        const uint64_t k = (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^
                           (uint64_t)z * 0x165667B19E3779F9ull;
        return (uint32_t)(k >> 32);
    }
    // The tag of a finite position's cell. The finite positions lie at or above the origin, their
    // least coordinates, so their cell numbers are not below 0 and the conversion's truncation is
    // their floor. x and y in one register of two doubles: the same operations lane by lane.
    uint32_t cellTag(const CVector& p) const
    {
        const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p.x)));
        const __m128d c = _mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(xy), _mm_load_pd(origin)), _mm_load_pd(inv));
        return tagOf(_mm_cvttsd_si64(c), _mm_cvttsd_si64(_mm_unpackhi_pd(c, c)),
                     (int64_t)(((double)p.z - origin[2]) * inv[0]));
    }
    bool passes(const Group& x, const SortedVertex& y) const { return dist2(x.p, y.p) < a2 && dist2(x.m, y.m) < b2; }
    // The 20 bytes of position and mapping (which begin both records) as a 16-byte unit and the
    // mapping's last 4 bytes, the pieces newGroup stores them in: a group made a few vertices
    // before is then read from those stores while they wait to be written (a unit that overlapped
    // both waited for them to be written).
    static bool sameBits(const Group& x, const SortedVertex& y)
    {
        const char* a = reinterpret_cast<const char*>(&x.p);
        const char* b = reinterpret_cast<const char*>(&y.p);
        const __m128i head = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
        uint32_t ta, tb;
        std::memcpy(&ta, a + 16, 4);
        std::memcpy(&tb, b + 16, 4);
        return ((unsigned)(_mm_movemask_epi8(head) ^ 0xFFFF) | (ta ^ tb)) == 0;
    }
    static_assert(offsetof(Group, m) == 12 && offsetof(SortedVertex, m) == 12 && sizeof(CVector2) == 8,
                  "both records begin with the 12 bytes of position and the 8 of mapping");
    void link(int g, int q)
    {
        links.push_back(Link{q, groups[g].near});
        groups[g].near = (int)links.size() - 1;
        links.push_back(Link{g, groups[q].near});
        groups[q].near = (int)links.size() - 1;
    }

    // The group of v's bits (v's cell: tag), made when new.
    int groupOf(const SortedVertex& v, uint32_t tag)
    {
        const size_t h = cells.find(tag);
        const int first = cells.s[h] ? cells.value(h) : -1;
        for (int q = first; q >= 0; q = groups[q].inCell)
            if (sameBits(groups[q], v)) return q;
        return newGroup(v, tag, h, first);
    }
    // A new group of v's bits at the head of its cell's list (slot h, whose list starts at first):
    // out of the main pass's line, which meets a group made already for most vertices.
    __attribute__((noinline)) int newGroup(const SortedVertex& v, uint32_t tag, size_t h, int first)
    {
        const int g = made++;
        groups[g] = Group{v.p, v.m, -1, -1, first};
        windows[g] = Window{-1, -1};
        if (first >= 0 || !inOneCell(v.p)) linkNear(g, v, tag, first);
        // At the head of its cell's list.
        if (first >= 0) cells.set(h, tag, g);
        else cells.put(h, tag, g);
        return g;
    }
    // The cells [c0, c1] of the box of the reach about p (1.001 times the tolerance, so that a
    // float distance that passes never lies outside it). No group lies in a cell below 0 (every
    // finite position is at or above the origin), so the box starts at cell 0 at the lowest, where
    // the truncation of a number below 0 lands; the box's high end is at or above the origin, its
    // truncation its floor. x and y in registers of two doubles: the same operations lane by lane.
    void box(const CVector& p, int64_t* c0, int64_t* c1) const
    {
        const __m128d xy = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p.x))));
        const __m128d r = _mm_set1_pd(reach), o = _mm_load_pd(origin), s = _mm_load_pd(inv);
        const __m128d low = _mm_mul_pd(_mm_sub_pd(_mm_sub_pd(xy, r), o), s);
        const __m128d high = _mm_mul_pd(_mm_sub_pd(_mm_add_pd(xy, r), o), s);
        const double z = p.z;
        c0[0] = std::max<int64_t>(0, _mm_cvttsd_si64(low));
        c0[1] = std::max<int64_t>(0, _mm_cvttsd_si64(_mm_unpackhi_pd(low, low)));
        c0[2] = std::max<int64_t>(0, (int64_t)((z - reach - origin[2]) * inv[0]));
        c1[0] = _mm_cvttsd_si64(high);
        c1[1] = _mm_cvttsd_si64(_mm_unpackhi_pd(high, high));
        c1[2] = (int64_t)((z + reach - origin[2]) * inv[0]);
    }
    // Whether box(p) lies in one cell on every axis (c0 == c1), from the same ends truncated in 32-bit
    // lanes, two to a conversion, where box() converts six times to 64 bits: the same cell numbers
    // below 2^31 (max(low, 0) truncated is box()'s c0). A number of 2^31 or more converts to the
    // lowest int, below 0: false then, and linkNear decides from box().
    bool inOneCell(const CVector& p) const
    {
        const __m128d xy = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p.x))));
        const __m128d r = _mm_set1_pd(reach), o = _mm_load_pd(origin), s = _mm_load_pd(inv), zero = _mm_setzero_pd();
        const __m128d low = _mm_mul_pd(_mm_sub_pd(_mm_sub_pd(xy, r), o), s);
        const __m128d high = _mm_mul_pd(_mm_sub_pd(_mm_add_pd(xy, r), o), s);
        // z's low and high ends (z - reach as z + -reach: the same rounding); the high end is above 0,
        // which its max leaves.
        const __m128d z = _mm_mul_pd(
            _mm_sub_pd(_mm_add_pd(_mm_set1_pd((double)p.z), _mm_setr_pd(-reach, reach)), _mm_set1_pd(origin[2])),
            _mm_set1_pd(inv[0]));
        const __m128i c0 = _mm_cvttpd_epi32(_mm_max_pd(low, zero)), c1 = _mm_cvttpd_epi32(high);
        const __m128i cz = _mm_cvttpd_epi32(_mm_max_pd(z, zero));
        // Lanes x, y, z and z again: the low ends against the high ends, whose numbers are not below 0.
        const __m128i ends0 = _mm_unpacklo_epi64(c0, cz);
        const __m128i ends1 = _mm_unpacklo_epi64(c1, _mm_shuffle_epi32(cz, _MM_SHUFFLE(3, 2, 0, 1)));
        const __m128i same = _mm_andnot_si128(ends1, _mm_cmpeq_epi32(ends0, ends1));
        return _mm_movemask_ps(_mm_castsi128_ps(same)) == 15;
    }
    // Links new group g (v's bits, in the cell of `tag`, whose list starts at first) with the
    // groups before it within the tolerances: its own cell's, then those of the other cells its
    // box touches. Out of newGroup's line: most new groups start a cell whose box they fill.
    __attribute__((noinline)) void linkNear(int g, const SortedVertex& v, uint32_t tag, int first)
    {
        for (int q = first; q >= 0; q = groups[q].inCell)
            if (passes(groups[q], v)) link(g, q);
        linkOtherCells(g, v, tag);
    }
    // The same with the groups of the cells other than its own (tag) that its box touches.
    __attribute__((noinline)) void linkOtherCells(int g, const SortedVertex& v, uint32_t tag)
    {
        int64_t c0[3], c1[3];
        box(v.p, c0, c1);
        if (c0[0] == c1[0] && c0[1] == c1[1] && c0[2] == c1[2]) return;
        for (int64_t cz = c0[2]; cz <= c1[2]; cz++)
            for (int64_t cy = c0[1]; cy <= c1[1]; cy++)
                for (int64_t cx = c0[0]; cx <= c1[0]; cx++) {
                    const uint32_t t = tagOf(cx, cy, cz);
                    if (t == tag) continue;  // its own list, seen above
                    const size_t e = cells.find(t);
                    if (!cells.s[e]) continue;
                    for (int q = cells.value(e); q >= 0; q = groups[q].inCell)
                        if (passes(groups[q], v)) link(g, q);
                }
    }

    // Group g's earliest member at or after `from` among those met so far, or -1.
    int earliest(int g, int64_t from)
    {
        const Group& x = groups[g];
        if (x.head < 0 || x.head >= from) return x.head;
        return advance(g, from);
    }
    // The same once g's earliest member fell behind `from`. Where the chain still gives the member
    // before, the members after are walked from the latest back and each given its next: every
    // member is walked once.
    __attribute__((noinline)) int advance(int g, int64_t from)
    {
        Group& x = groups[g];
        Window& w = windows[g];
        do {
            if (x.head == w.last) {
                x.head = -1;
                break;
            }
            if (chain[x.head] < x.head)
                for (int at = w.last, before = chain[at];;) {
                    const int earlier = chain[before];
                    chain[before] = at;
                    if (before == x.head) break;
                    at = before;
                    before = earlier;
                }
            x.head = chain[x.head];
        } while (x.head < from);
        if (x.head >= 0) w.headNew = index[(size_t)view->vertex(x.head)];
        return x.head;
    }

    // A record's key: x, y, z and the mapping's first (NaN as 0), the mapping's second, and the
    // hash's tag.
    struct BitsKey {
        __m128i head;
        uint32_t second, tag;
    };
    // The grouping's comparison of each new group's record (the survivor's, when it survives) with
    // the first, as it makes the group (the record, read for its key a little before, is still in
    // the first-level cache): the first's units, the bits in which some such record differs from
    // them (its xors or-ed), and the mapping coordinates' lanes where one's is not a number (it
    // compares as 0, so that the group's mapping is not its record's bits).
    struct RestScan {
        RecordUnits first, differ;
        __m128 nanMaps;
    };
    // Whether the scan found the groups' records the same but for their positions, normals and
    // mappings.
    static bool restShared(const RestScan& scan)
    {
        if (_mm_movemask_ps(scan.nanMaps) != 0) return false;
        unsigned char d[112];
        std::memcpy(d, &scan.differ.u, 96);
        std::memcpy(d + 96, &scan.differ.last, 16);
        const auto within = [](size_t at, size_t field, size_t bytes) { return at >= field && at < field + bytes; };
        for (size_t k = 0; k < sizeof d; k++) {
            const size_t at = k < 96 ? k : k - (sizeof d - sizeof(CVertex));  // the last unit: bytes 92 to 108
            const bool made = within(at, offsetof(CVertex, Stok), sizeof(CVector)) ||
                              within(at, offsetof(CVertex, Norm), sizeof(CVector)) ||
                              within(at, offsetof(CVertex, Map), sizeof(CVector2));
            if (!made && d[k]) return false;
        }
        return true;
    }
    // The groups' table's slots, two kinds: one that holds the bits themselves (32 bytes: a
    // look-up reads one slot), for a table that the second-level cache holds; and one of 8 bytes,
    // the tag above the id + 1, whose look-up compares the bits in the group's record (which the
    // groups' array holds in any case), for a larger one. With the bits in the slots the table
    // took four times the bytes, and its lines, fetched from memory for each vertex's look-up,
    // were most of the grouping's wait: with 8 bytes (at the fills below) the grouping of the
    // spheres' soups of 50,000 to 200,000 faces takes 0.72 to 0.87 of its time. A look-up that
    // meets a group loads its record after the slot: on the scans' soups, whose copies of a point
    // lie far apart in the input, that record is out of the caches (their grouping 1.01 to 1.14,
    // their welds 1.00 to 1.06; fetching the records a block ahead from the home slots, or turning
    // to wide slots once the look-ups showed such a soup, cost more), and for a table in the
    // second-level cache the extra load cost more than the smaller table saved. Each slot is 0
    // when empty and gives the tag for the table's growth.
    struct WideSlot {
        alignas(32) __m128i head;
        uint32_t second, tag;
        int id, unused;
        bool empty() const { return id == 0; }
        uint32_t tagOf() const { return tag; }
        // The group of key's bits when this slot holds them, else -1.
        int match(const BitsKey& key, const Group*) const
        {
            return _mm_movemask_epi8(_mm_cmpeq_epi32(head, key.head)) == 0xFFFF && second == key.second ? id - 1 : -1;
        }
        static WideSlot of(const BitsKey& key, int g) { return WideSlot{key.head, key.second, key.tag, g + 1, 0}; }
    };
    static_assert(sizeof(WideSlot) == 32, "a wide slot is 32 bytes");
    struct NarrowSlot {
        uint64_t v;
        bool empty() const { return v == 0; }
        uint32_t tagOf() const { return (uint32_t)(v >> 32); }
        // The group's bits as the grouping stored them at its making: the 16-byte head (the
        // position and the mapping's first) and the mapping's second.
        int match(const BitsKey& key, const Group* groups) const
        {
            if (tagOf() != key.tag) return -1;
            const Group& q = groups[(uint32_t)v - 1];
            uint32_t second;
            std::memcpy(&second, &q.m.y, sizeof second);
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&q.p));
            const bool same = _mm_movemask_epi8(_mm_cmpeq_epi32(head, key.head)) == 0xFFFF && second == key.second;
            return same ? (int)(uint32_t)v - 1 : -1;
        }
        static NarrowSlot of(const BitsKey& key, int g)
        {
            return NarrowSlot{(uint64_t)key.tag << 32 | (uint32_t)(g + 1)};
        }
    };
    // Group ids by a hash of the bits of position and mapping (mappingOf): open addressing, the
    // slot given by the tag; at most half full, doubled when passed.
    template <class Slot>
    struct BitsTable {
        Slot* s = nullptr;
        size_t mask = 0, used = 0;
        std::unique_ptr<Slot[]> grown;

        __attribute__((noinline)) void grow()
        {
            const size_t slots = (mask + 1) * 2;
            std::unique_ptr<Slot[]> bigger(new Slot[slots]());
            for (size_t e = 0; e <= mask; e++) {
                if (s[e].empty()) continue;
                size_t q = (size_t)s[e].tagOf() & (slots - 1);
                while (!bigger[q].empty()) q = (q + 1) & (slots - 1);
                bigger[q] = s[e];
            }
            grown = std::move(bigger);
            s = grown.get();
            mask = slots - 1;
        }
    };

    // A key's tag (which also gives its slot), from its head (x, y, z and the mapping's first) and
    // the mapping's second: by multiplications on any processor, by CRC32 on one with AVX2 (two
    // instructions a word). Which one only places the groups in the table.
    struct MultiplyHash {
        uint32_t operator()(__m128i head, uint32_t second) const
        {
            const uint64_t h = (uint64_t)_mm_cvtsi128_si64(head) * 0x9E3779B97F4A7C15ull ^
                               (uint64_t)_mm_cvtsi128_si64(_mm_unpackhi_epi64(head, head)) * 0xC2B2AE3D27D4EB4Full ^
                               (uint64_t)second * 0x165667B19E3779F9ull;
            return (uint32_t)((h ^ (h >> 32)) * 0x9E3779B97F4A7C15ull >> 32);
        }
    };
    struct CrcHash {
        __attribute__((target("sse4.2"))) uint32_t operator()(__m128i head, uint32_t second) const
        {
            const uint64_t c = _mm_crc32_u64(_mm_crc32_u64(0, (uint64_t)_mm_cvtsi128_si64(head)),
                                             (uint64_t)_mm_cvtsi128_si64(_mm_unpackhi_epi64(head, head)));
            return _mm_crc32_u32((uint32_t)c, second);
        }
    };

    // Record x's key into key, its slot in the table (slots, mask) fetched. A function inlined where
    // it is called, not a lambda: a lambda in the grouping made for AVX2 is not made for it, and
    // took the hash as a call.
    template <class Hash, class Slot>
    static inline __attribute__((always_inline)) void recordKey(const CVertex& x, BitsKey& key, const Slot* slots,
                                                                size_t mask)
    {
        const Hash hash;
        const __m128 three = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        // Twice READ_AHEAD ahead, each of a record's lines (with one fetch a record, the pass took
        // 1.05 times as long at 100,000 to 200,000 faces), fetched as read once: the records (16 to
        // 65 MB in the benchmark's larger soups) then pass without pushing the table's slots and the
        // groups out of the caches.
        __builtin_prefetch(reinterpret_cast<const char*>(&x) + 2 * READ_AHEAD, 0, 0);
        __builtin_prefetch(reinterpret_cast<const char*>(&x) + 2 * READ_AHEAD + 64, 0, 0);
        const __m128 c = _mm_and_ps(_mm_loadu_ps(&x.Stok.x), three);
        const __m128 raw = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&x.Map)));
        const __m128 m = _mm_and_ps(raw, _mm_cmpord_ps(raw, raw));  // a NaN coordinate compares as 0
        key.head = _mm_castps_si128(_mm_movelh_ps(c, _mm_unpacklo_ps(_mm_movehl_ps(c, c), m)));
        key.second = (uint32_t)_mm_cvtsi128_si32(_mm_castps_si128(_mm_shuffle_ps(m, m, 1)));
        key.tag = hash(key.head, key.second);
        __builtin_prefetch(&slots[key.tag & mask]);
    }

    // Records [i0, i1) of X into groups of equal bits, in their order: each record's group into
    // gid, a new group (made: the groups so far) taking the record's values and its index as its
    // head, its position going into the bounds (a record of finite bits stands for the records of
    // its group; a position that is not finite counted in notFinite, its record a group of its
    // own): in a pass over the groups after, they were read again. A new group whose position or mapping is not finite goes into no table, so that it
    // keeps its record alone: the test is made for new groups only, as a record's bits equal to
    // a group's in the table are finite. The stop is asked between calls. Each record's key and
    // tag are made KEYS_AHEAD records before its look-up, its table slot fetched then (a slot lies
    // anywhere in a table larger than the caches), the key of the record that far on made after
    // each look-up: with the keys of a block of records made before the block's look-ups, the
    // fetches of the records came in bursts that waited on each other, and the look-ups left the
    // memory idle (the grouping of the spheres' soups of 50,000 to 200,000 faces took 1.1 to 1.2
    // times as long).
    template <class Hash, bool SCAN, class Slot>
    static inline __attribute__((always_inline)) void groupBody(const CVertex* X, int i0, int i1, int* gid,
                                                                Group* groups, BitsTable<Slot>& table, int& made,
                                                                FirstBounds& bounds, int& notFinite, RestScan& rest)
    {
        using Key = BitsKey;
        // In registers for the chunk.
        RestScan scan = rest;
        const __m128 three = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        int next = made;
        Slot* slots = table.s;
        size_t mask = table.mask;
        // A ring of the keys ahead; 64 or 256 took longer.
        constexpr int KEYS_AHEAD = 128;
        Key keys[KEYS_AHEAD];
        // Each slot is fetched by the table as it is then: a slot the table's growth moved is only
        // a fetch of no use.
        for (int k = 0; k < std::min(KEYS_AHEAD, i1 - i0); k++) recordKey<Hash>(X[i0 + k], keys[k], slots, mask);
        for (int i = i0; i < i1; i++) {
            Key& key = keys[(i - i0) % KEYS_AHEAD];
            size_t at = key.tag & mask;
            int g;
            for (;; at = (at + 1) & mask) {
                const Slot& e = slots[at];
                if (e.empty()) {
                    g = -1;
                    break;
                }
                g = e.match(key, groups);
                if (g >= 0) break;
            }
            if (g < 0) {
                if (SCAN) {  // (RestScan)
                    const __m128 raw = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&X[i].Map)));
                    scan.nanMaps = _mm_or_ps(scan.nanMaps, _mm_cmpunord_ps(raw, raw));
                    RecordUnits u;
                    unitsOf(X[i], u);
                    for (int k = 0; k < 3; k++) scan.differ.u[k] |= u.u[k] ^ scan.first.u[k];
                    scan.differ.last |= u.last ^ scan.first.last;
                }
                g = next++;
                Group& q = groups[g];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&q.p), key.head);
                std::memcpy(&q.m.y, &key.second, sizeof key.second);
                q.head = i;
                q.near = q.inCell = -1;
                // c < low ? c : low, c > high ? c : high: a NaN leaves the bound.
                const __m128 c = _mm_and_ps(_mm_castsi128_ps(key.head), three);
                bounds.boxLo = _mm_min_ps(c, bounds.boxLo);
                bounds.boxHi = _mm_max_ps(c, bounds.boxHi);
                if (finiteLanes(c) != 15) {
                    notFinite++;
                } else {
                    bounds.lo = _mm_min_ps(c, bounds.lo);
                    bounds.hi = _mm_max_ps(c, bounds.hi);
                }
                const __m128 second = _mm_castsi128_ps(_mm_cvtsi32_si128((int)key.second));
                if (finiteLanes(_mm_castsi128_ps(key.head), second) == 15) {
                    slots[at] = Slot::of(key, g);
                    if (++table.used * 2 > mask + 1) {
                        table.grow();
                        slots = table.s;
                        mask = table.mask;
                    }
                }
            }
            gid[i] = g;
            // The ring's entry, looked up, takes the key of the record KEYS_AHEAD on.
            if (i + KEYS_AHEAD < i1) recordKey<Hash>(X[i + KEYS_AHEAD], key, slots, mask);
        }
        made = next;
        rest = scan;
    }
    template <class Slot, bool SCAN>
    static __attribute__((noinline)) void groupRecords(const CVertex* X, int i0, int i1, int* gid, Group* groups,
                                                       BitsTable<Slot>& table, int& made, FirstBounds& bounds,
                                                       int& notFinite, RestScan& rest)
    {
        groupBody<MultiplyHash, SCAN>(X, i0, i1, gid, groups, table, made, bounds, notFinite, rest);
    }
    template <class Slot, bool SCAN>
    static __attribute__((noinline, target("avx2"))) void groupRecordsWide(const CVertex* X, int i0, int i1, int* gid,
                                                                          Group* groups, BitsTable<Slot>& table,
                                                                          int& made, FirstBounds& bounds,
                                                                          int& notFinite, RestScan& rest)
    {
        groupBody<CrcHash, SCAN>(X, i0, i1, gid, groups, table, made, bounds, notFinite, rest);
    }
    // Records [0, nv) of X grouped (groupRecords) through a table of Slot with `slots` slots taken
    // from room, the stop asked between chunks; with SCAN, compared with the first record into rest.
    template <class Slot, bool SCAN>
    static void groupAll(const CVertex* X, int nv, size_t slots, int* gid, Group* groups, int& made,
                         FirstBounds& bounds, int& notFinite, RestScan& rest, Scratch& room, const Team& team)
    {
        BitsTable<Slot> table;
        table.s = room.take<Slot>(slots);
        table.mask = slots - 1;
        std::memset(static_cast<void*>(table.s), 0, slots * sizeof(Slot));
        const auto group = AVX2_PROCESSOR && WELD_WIDE_WRITER ? groupRecordsWide<Slot, SCAN> : groupRecords<Slot, SCAN>;
        for (int i0 = 0; i0 < nv; i0 += Team::POLL) {
            if (team.stopAt((size_t)i0)) throw WeldCancelled{};
            group(X, i0, std::min(nv, i0 + Team::POLL), gid, groups, table, made, bounds, notFinite, rest);
        }
    }

public:
    // The weld of an input without a selection at tolerances above 0, from its groups of equal
    // bits (all members of a group stand in one slice, so its head, the member first in the
    // input, is the one first in the sorted order, and within the window of each later member):
    // the records grouped in one pass in the input's order, then only the groups are sorted, linked
    // to the groups within the tolerances and numbered. A group linked to none merges all its
    // members into its head; the members of linked groups are merged by the windowed search over
    // them alone, in the sorted order. The face records are read once, after the numbering: each
    // face's fields go out with its new corners (fields) as its centroid is made, and no new index
    // by vertex is made. At tolerances byBitsTolerances takes, on one thread (the room taken after
    // the caller's mark is the caller's to give back). Returns 1 when made, 0 when the tolerance
    // gives no useful grid for the positions (as run()'s false), -1 when a face is selected (tag2),
    // found as the faces are read: nothing of use is made then. With `records`, the survivors'
    // records are to be written from the input's (writeInOrder): sharedRest is then looked for.
    int byBits(const CObject3D* o, float a, float b, SortedView& s, Team& team, Scratch& room, bool records)
    {
        const int nv = o->nVertices, nf = o->nFaces;
        a2 = a * a;
        b2 = b < 0.0f ? 1000000.0f : b * b;
        index = Room<int>();  // the face writer takes the new corners instead
        // Each vertex's group, and one more entry: a group past the last, that of a face's corner out
        // of range (which no face of a valid object has).
        int* const gid = room.take<int>((size_t)nv + 1);
        int* const faceOrder = room.take<int>((size_t)nf);
        float* const faceCoef = room.take<float>((size_t)nf);
        float* const coefSorted = room.take<float>((size_t)nf);
        groups = room.take<Group>((size_t)nv);
        const size_t passRoom = room.mark();
        size_t slots = 1024;
        // A face soup has about a group per six vertices, a shared mesh a group per vertex (about
        // one per two faces): the table of wide slots is at most a quarter full then, and that of
        // narrow ones an eighth (a look-up that goes on past its tag's slot waits on that slot and
        // guesses its branch wrong, which cost more than clearing twice the slots: the grouping
        // took 1.05 to 1.3 times as long at half full, and 1.08 to 1.10 at a quarter with narrow
        // slots). Sized for a soup alone, the table of a shared sphere of 10,000 faces grew twice,
        // a third of its weld.
        const size_t shared = std::min((size_t)nv, (size_t)nf / 2);
        while (slots < (size_t)nv / 3 * 2 || slots < 4 * shared) slots *= 2;
        // A small input's table holds every vertex as a group of its own (at most 128 KB): a
        // reduced mesh's corners, split by their mappings, are mostly such groups, and the
        // table's growth took a tenth of their weld.
        if (nv <= 2048)
            while (slots < 2 * (size_t)nv) slots *= 2;
        const __m128 up = _mm_set1_ps(HUGE_VALF), down = _mm_set1_ps(-HUGE_VALF);
        FirstBounds bounds{up, down, up, down};
        int notFinite = 0;  // the records whose positions are not finite
        made = 0;
        // The groups' records compared with the first beyond a few MB of records, where the
        // survivors' pass then reads them again from memory (below, they are still in the caches,
        // and the comparisons cost more than they save). A table of wide slots holds fewer records
        // than that.
        const bool scanned = records && (size_t)nv * sizeof(CVertex) > ((size_t)4 << 20);
        RestScan scan{};
        unitsOf(o->Vertices[0], scan.first);
        scan.nanMaps = _mm_setzero_ps();
        // Wide slots while their table takes at most 512 KB, which the second-level cache holds.
        if (slots * sizeof(WideSlot) <= ((size_t)512 << 10))
            groupAll<WideSlot, false>(o->Vertices, nv, slots, gid, groups, made, bounds, notFinite, scan, room, team);
        else if (scanned)
            groupAll<NarrowSlot, true>(o->Vertices, nv, slots * 2, gid, groups, made, bounds, notFinite, scan, room,
                                       team);
        else
            groupAll<NarrowSlot, false>(o->Vertices, nv, slots * 2, gid, groups, made, bounds, notFinite, scan, room,
                                        team);
        team.check();
        sharedRest = scanned && restShared(scan) ? &o->Vertices[0] : nullptr;
        const int finite = nv - notFinite;  // the records whose positions are finite
        room.rewind(passRoom);
        team.check();
        float lo[4], hi[4], boxLo[4], boxHi[4];
        _mm_storeu_ps(lo, bounds.lo);
        _mm_storeu_ps(hi, bounds.hi);
        _mm_storeu_ps(boxLo, bounds.boxLo);
        _mm_storeu_ps(boxHi, bounds.boxHi);

        // The vertices' slices are their groups': each group's slice, and the groups within the
        // tolerances linked.
        ReorderSlicing slicing{0, 0, 0};
        gid[nv] = made;
        float* const along = room.take<float>((size_t)made + 1);  // each group's coordinate on the axis
        along[made] = 0.0f;
        int* const slice = nv >= 256 ? room.take<int>((size_t)made) : nullptr;
        if (slice) slicing = ReorderYSlicing(CVector{boxLo[0], boxLo[1], boxLo[2]}, CVector{boxHi[0], boxHi[1], boxHi[2]});
        for (int g = 0; g < made; g++) {
            const CVector& p = groups[g].p;
            along[g] = slicing.axis == 0 ? p.x : slicing.axis == 1 ? p.y : p.z;
            if (slice) slice[g] = ReorderYSlice(along[g], slicing.lo, slicing.hi);
        }
        team.check();
        if (finite > 0) {
            if (!grid(a, lo, hi, finite)) return 0;
            linkGroups(room, team);
        }
        team.check();
        s = SortedView();

        // The linked groups' members merged by the windowed search, in the sorted order: which
        // groups' heads merged, and each member's survivor's group.
        char* const dropped = links.empty() ? nullptr : room.take<char>((size_t)made);
        std::vector<std::pair<int, int>> met;  // (sorted position, vertex) of the linked groups' members
        std::vector<int> metRep;               // each one's survivor's group
        // A linked group's member's new index, by vertex: only the members' entries are written
        // and read (a hash map of them took a fifth of the weld of a reduced mapped sphere, whose
        // seams' copies are mostly such members).
        int* const linkedNew = dropped ? room.take<int>((size_t)nv) : nullptr;
        int* const number = room.take<int>((size_t)made + 1);  // each group's new index (-2: by member)
        number[made] = -1;
        survivors = Room<int>(room, (size_t)made);
        positions = Room<CVector>(room, (size_t)made + 1);  // one more: TriangleFaceNormals reads past the last
        if (sharedRest) maps = Room<CVector2>(room, (size_t)made);
        fields = room.take<FaceFields>((size_t)nf);
        heads = room.take<FaceHead>((size_t)nf);
        std::vector<int> byMember;  // the faces with a corner numbered by member (-2 first)
        const TailMask mask;
        {
            const char* first = reinterpret_cast<const char*>(&o->Faces[0]);
            const __m128i* tail = reinterpret_cast<const __m128i*>(first + FACE_TAIL);
            for (int u = 0; u < 3; u++) sharedTail[u] = _mm_and_si128(_mm_loadu_si128(tail + u), mask.unit[u]);
        }
        shortUntil = nf;  // until a face's tail differs
        // The orders are made when the faces' centroids spread along the axis (never below 256
        // vertices): the survivors are numbered as if they were, and again in the input's order when
        // the centroids show that they are not (the centroids stay: they come from the positions).
        for (bool ordered = slice != nullptr, first = true;; ordered = false, first = false) {
            if (dropped) {
                std::memset(dropped, 0, (size_t)made);
                met.clear();
                metRep.clear();
                searchLinked(nv, gid, ordered ? slice : nullptr, dropped, met, metRep);
            }
            numberSurvivors(ordered ? slice : nullptr, dropped, number);
            team.check();
            if (dropped) {
                for (size_t k = 0; k < met.size(); k++) linkedNew[met[k].second] = number[metRep[k]];
                for (const auto& m : met) number[gid[m.second]] = -2;
            }
            // Each face's fields with its new corners (-1 first when it collapses), and its centroid
            // on the axis in the first round.
            float least = 10000000.0f, greatest = -10000000.0f;
            byMember.clear();
            for (int j0 = 0; j0 < nf; j0 += Team::POLL) {
                if (team.stopAt((size_t)j0)) throw WeldCancelled{};
                const int j1 = std::min(nf, j0 + Team::POLL);
                if (!first) {
                    faceFields<false>(o->Faces, j0, j1, nv, gid, along, number, fields, heads, shortUntil, sharedTail,
                                      faceCoef, least, greatest, mask, byMember);
                } else if (!faceFields<true>(o->Faces, j0, j1, nv, gid, along, number, fields, heads, shortUntil,
                                             sharedTail, faceCoef, least, greatest, mask, byMember)) {
                    _mm_sfence();
                    return -1;
                }
            }
            // The stores past the caches are seen by the stores and reads after.
            _mm_sfence();
            for (int j : byMember) {  // the linked groups' members' new indices
                const CFace& t = o->Faces[j];
                int c[3] = {t.v0, t.v1, t.v2};
                for (int& v : c) {
                    const int n = (unsigned)v < (unsigned)nv ? number[gid[v]] : -1;
                    v = n == -2 ? linkedNew[v] : n;
                }
                if (c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) c[0] = -1;
                int* n = j < shortUntil ? &heads[j].v0 : &fields[j].v0;
                for (int k = 0; k < 3; k++) n[k] = c[k];
            }
            team.check();
            if (!ordered) break;
            const size_t sliceRoom = room.mark();
            const bool orders =
                ReorderYFaceOrder(faceCoef, nf, least, greatest, room.take<int>((size_t)nf), faceOrder, coefSorted);
            room.rewind(sliceRoom);
            if (orders) {
                s.fOrder = faceOrder;
                s.fCoefSorted = coefSorted;
                break;
            }
        }
        if (slice) s.fCoef = faceCoef;  // the centroids are the coefs from 256 vertices on
        return 1;
    }

private:
    // Faces [j0, j1) of F: each one's new corners from its corners' groups (gid, nv + 1 entries: a
    // corner out of range takes the last) and their numbers (-1 first when it collapses; -2 first
    // when a corner is numbered -2, the face then listed in byMember for the caller). In the first
    // round (FIRST) they go into each face's fields, made from its record and stored past the
    // caches, and its centroid on the axis (from the groups' coordinates along) into coef, which
    // least and greatest bound; false at once for a face that is selected (tag2). A face before
    // shortUntil whose masked tail is `shared` gets only its head (heads); the first that differs
    // becomes shortUntil, and it and every face after get their fields. In a later round only the
    // corners are stored again. A function of its own, the stop asked between calls: with the
    // stop's call in the loop, its values did not stay in registers.
    template <bool FIRST>
    static __attribute__((noinline)) bool faceFields(const CFace* F, int j0, int j1, int nv, const int* gid,
                                                     const float* along, const int* number, FaceFields* fields,
                                                     FaceHead* heads, int& shortUntil, const __m128i* shared,
                                                     float* coef, float& least, float& greatest, const TailMask& mask,
                                                     std::vector<int>& byMember)
    {
        int until = shortUntil;
        float l = least, g = greatest;
        const unsigned last = (unsigned)nv;
        for (int j = j0; j < j1; j++) {
            const CFace& f = F[j];
            if (FIRST) {
                // As FaceCorners fetches the records: two lines a face, three times READ_AHEAD ahead.
                for (int k = 0; k < 2; k++) __builtin_prefetch(reinterpret_cast<const char*>(&f) + 3 * READ_AHEAD + 64 * k);
                if (f.tag2 != 0) return false;
            }
            const unsigned v0 = std::min((unsigned)f.v0, last), v1 = std::min((unsigned)f.v1, last),
                           v2 = std::min((unsigned)f.v2, last);
            const int g0 = gid[v0], g1 = gid[v1], g2 = gid[v2];
            int n0 = number[g0];
            const int n1 = number[g1], n2 = number[g2];
            if (((n0 | n1 | n2) < 0) | (n0 == n1) | (n1 == n2) | (n0 == n2))
                n0 = (n0 == -2) | (n1 == -2) | (n2 == -2) ? -2 : -1;
            if (__builtin_expect(n0 == -2, 0)) byMember.push_back(j);
            if (!FIRST) {
                int* c = j < until ? &heads[j].v0 : &fields[j].v0;
                c[0] = n0;
                c[1] = n1;
                c[2] = n2;
                continue;
            }
            if (j < until) {
                const __m128i* tail = reinterpret_cast<const __m128i*>(reinterpret_cast<const char*>(&f) + FACE_TAIL);
                __m128i same = _mm_set1_epi32(-1);
                for (int u = 0; u < 3; u++) {
                    const __m128i carried = _mm_and_si128(_mm_loadu_si128(tail + u), mask.unit[u]);
                    same = _mm_and_si128(same, _mm_cmpeq_epi32(carried, shared[u]));
                }
                if (_mm_movemask_epi8(same) != 0xFFFF) until = j;
            }
            if (j < until) _mm_stream_si128(reinterpret_cast<__m128i*>(&heads[j]), _mm_setr_epi32(n0, n1, n2, f.tag));
            else storeFields(&fields[j], f, n0, n1, n2, mask);
            const float c = (along[g0] + along[g1] + along[g2]) * 0.33333334f;
            coef[j] = c;
            if (c < l) l = c;
            if (c > g) g = c;
        }
        least = l;
        greatest = g;
        shortUntil = until;
        return true;
    }

    // Pass over the groups in the order made: each one of finite values into the cells, linked to
    // the groups before it within the tolerances (newGroup's steps). A block of groups at a time:
    // the next block's cell tags are made, each one's cell slot fetched (the cells lie apart in a
    // table larger than the caches), while this block's look-ups are made: fetched in the block of
    // their look-ups, the first groups' slots were not in yet, and the pass waited on them for a
    // third of its time. A group whose box of the reach lies in one cell takes its tag from the
    // box's cell numbers, made for that test anyway.
    __attribute__((noinline)) void linkGroups(Scratch& room, const Team& team)
    {
        // At most a quarter full with a group a cell, as the groups' table: a look-up or a new
        // cell that goes on past its home slot waits on the slots after it.
        size_t slots = 1024;
        while (slots < 4 * (size_t)made) slots *= 2;
        cells.init(room.take<uint64_t>(slots), slots);
        constexpr int BLOCK = 64;
        uint32_t tags[2][BLOCK];
        signed char kind[2][BLOCK];  // -1 not finite, 1 its box in one cell, 0 not
        const __m128d r = _mm_set1_pd(reach), o = _mm_load_pd(origin), in = _mm_load_pd(inv), zero = _mm_setzero_pd();
        const __m128d zr = _mm_setr_pd(-reach, reach), zo = _mm_set1_pd(origin[2]), zi = _mm_set1_pd(inv[0]);
        // The tags and kinds of the block of groups from g0 into the ring's entry b, their slots fetched.
        const auto tagBlock = [&](int g0, int b) {
            const int n = std::min(BLOCK, made - g0);
            for (int k = 0; k < n; k++) {
                const Group& q = groups[g0 + k];
                if (finiteLanes(_mm_loadu_ps(&q.p.x), _mm_load_ss(&q.m.y)) != 15) {
                    kind[b][k] = -1;
                    continue;
                }
                // inOneCell's ends, and their low end's cell numbers.
                const __m128d xy = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&q.p.x))));
                const __m128d low = _mm_mul_pd(_mm_sub_pd(_mm_sub_pd(xy, r), o), in);
                const __m128d high = _mm_mul_pd(_mm_sub_pd(_mm_add_pd(xy, r), o), in);
                const __m128d z = _mm_mul_pd(_mm_sub_pd(_mm_add_pd(_mm_set1_pd((double)q.p.z), zr), zo), zi);
                const __m128i c0 = _mm_cvttpd_epi32(_mm_max_pd(low, zero)), c1 = _mm_cvttpd_epi32(high);
                const __m128i cz = _mm_cvttpd_epi32(_mm_max_pd(z, zero));
                const __m128i ends0 = _mm_unpacklo_epi64(c0, cz);
                const __m128i ends1 = _mm_unpacklo_epi64(c1, _mm_shuffle_epi32(cz, _MM_SHUFFLE(3, 2, 0, 1)));
                const __m128i same = _mm_andnot_si128(ends1, _mm_cmpeq_epi32(ends0, ends1));
                const bool one = _mm_movemask_ps(_mm_castsi128_ps(same)) == 15;
                kind[b][k] = one ? 1 : 0;
                // In one cell, p's cell is the box's (the ends bound it); else cellTag's own.
                tags[b][k] = one ? tagOf(_mm_cvtsi128_si32(ends0), _mm_cvtsi128_si32(_mm_srli_si128(ends0, 4)),
                                         _mm_cvtsi128_si32(_mm_srli_si128(ends0, 8)))
                                 : cellTag(q.p);
                // A slot that the table's growth moves before its look-up is only a fetch of no use.
                __builtin_prefetch(&cells.s[tags[b][k] & cells.mask]);
            }
        };
        if (made > 0) tagBlock(0, 0);
        for (int g0 = 0, b = 0; g0 < made; g0 += BLOCK, b ^= 1) {
            if (team.stopAt((size_t)g0)) throw WeldCancelled{};
            const int n = std::min(BLOCK, made - g0);
            if (g0 + BLOCK < made) tagBlock(g0 + BLOCK, b ^ 1);
            for (int k = 0; k < n; k++) {
                if (kind[b][k] < 0) continue;
                const int g = g0 + k;
                const uint32_t tag = tags[b][k];
                const size_t h = cells.find(tag);
                const int first = cells.s[h] ? cells.value(h) : -1;
                groups[g].inCell = first;
                const SortedVertex v{groups[g].p, groups[g].m, g};
                for (int q = first; q >= 0; q = groups[q].inCell)
                    if (passes(groups[q], v)) link(g, q);
                if (kind[b][k] == 0) linkOtherCells(g, v, tag);
                if (first >= 0) cells.set(h, tag, g);
                else cells.add(h, tag, g);
            }
        }
    }

    // The survivors numbered in the sorted order, by slice (null: the input's order), each slice's
    // by head; the groups `dropped` (null: none) have none. Each group's new index into number.
    void numberSurvivors(const int* slice, const char* dropped, int* number)
    {
        int at[REORDER_SLICES] = {};
        if (slice) {
            for (int g = 0; g < made; g++) at[slice[g]] += !(dropped && dropped[g]);
            for (int k = 0, sum = 0; k < REORDER_SLICES; k++) {
                const int c = at[k];
                at[k] = sum;
                sum += c;
            }
        }
        kept = 0;
        for (int g = 0; g < made; g++) {
            if (dropped && dropped[g]) {
                number[g] = -1;
                continue;
            }
            const int k = slice ? at[slice[g]]++ : kept;
            kept++;
            number[g] = k;
            survivors[(size_t)k] = groups[g].head;
            positions[(size_t)k] = groups[g].p;
            if (sharedRest) maps[(size_t)k] = groups[g].m;
        }
    }

    // The windowed search over the members of the linked groups (links made), as mergePass makes
    // it over every vertex: each member in the sorted order merges into the earliest member inside
    // the window of its group or of a group linked to it, met before it, taking that one's
    // survivor; a member without one survives (only a group's head can: its head lies inside the
    // window of its later members). gid: each vertex's group; slice: each group's (null when the
    // orders are not made: the input's order stands). Fills dropped (groups whose head merged),
    // met (sorted position and vertex of each member, in the sorted order) and metRep (each one's
    // survivor's group).
    __attribute__((noinline)) void searchLinked(int nv, const int* gid, const int* slice, char* dropped,
                                                std::vector<std::pair<int, int>>& met, std::vector<int>& metRep)
    {
        // Each vertex's sorted position: its slice's start and the vertices of its slice before it.
        std::vector<int> start(REORDER_SLICES, 0);
        int64_t window = 2 * (int64_t)nv;
        if (slice) {
            for (int i = 0; i < nv; i++) start[(size_t)slice[gid[i]]]++;
            int most = 0;
            for (int k = 0, sum = 0; k < REORDER_SLICES; k++) {
                const int c = start[(size_t)k];
                most = std::max(most, c);
                start[(size_t)k] = sum;
                sum += c;
            }
            window = 2 * (int64_t)std::min(most, nv);
        }
        for (int i = 0; i < nv; i++) {
            const int g = gid[i];
            const int pos = slice ? start[(size_t)slice[g]]++ : i;
            if (groups[g].near >= 0) met.emplace_back(pos, i);
        }
        std::sort(met.begin(), met.end());
        // Each linked group's members met so far (sorted position, survivor's group), the earliest
        // not yet left behind by the window's start at `head`; and the earliest member found for
        // its last member (sorted position, survivor's group, -1 when none was), which stands for
        // its next one while inside the window, as every member met since lies after it (where cut
        // pieces leave many copies of a point, a group has hundreds of linked groups and thousands
        // of members, and looking at every linked group for each member took half the weld).
        struct Members {
            std::vector<std::pair<int, int>> list;
            size_t head = 0;
            int found = 0;
            int foundRep = -1;
        };
        std::unordered_map<int, Members> members;
        metRep.resize(met.size());
        for (size_t k = 0; k < met.size(); k++) {
            const int pos = met[k].first, g = gid[met[k].second];
            const int64_t from = pos - window;
            int best = pos, rep = -1;
            auto look = [&](int q) {
                Members& x = members[q];
                while (x.head < x.list.size() && x.list[x.head].first < from) x.head++;
                if (x.head < x.list.size() && x.list[x.head].first < best) {
                    best = x.list[x.head].first;
                    rep = x.list[x.head].second;
                }
            };
            Members& own = members[g];
            if (own.foundRep >= 0 && own.found >= from) {
                rep = own.foundRep;
            } else {
                look(g);
                for (int l = groups[g].near; l >= 0; l = links[(size_t)l].next) look(links[(size_t)l].group);
                own.found = best;
                own.foundRep = rep;
            }
            if (rep < 0) rep = g;
            else if (groups[g].head == met[k].second) dropped[g] = 1;
            own.list.emplace_back(pos, rep);
            metRep[k] = rep;
        }
    }
};

// The face fields a weld carries from its source face or from a face's fields, less the normal;
// the others stay zero.
template <class Source>
void copyFaceFields(CFace& d, const Source& s)
{
    d.tag = s.tag;
    d.coef = s.coef;
    d.mp0 = s.mp0;
    d.mp1 = s.mp1;
    d.mp2 = s.mp2;
    d.nT = s.nT;
    d.nT2 = s.nT2;
    d.flag = s.flag;
    d.nL = s.nL;
    d.nLV = s.nLV;
    d.tag2 = s.tag2;
    d.Flag = s.Flag;
}

void copyFace(CFace& d, const CFace& s)
{
    d.Norm = s.Norm;
    copyFaceFields(d, s);
}

// The same from a face's fields, less the coef (the caller's: SortedView::coefAt).
void copyFace(CFace& d, const FaceFields& s)
{
    std::memcpy(reinterpret_cast<char*>(&d) + FACE_TAIL, s.tail, sizeof s.tail);
    d.tag = s.tag;
}

// A face's corners t (indices of nv vertices) made their new indices, -1 first when the face
// collapses; false then.
bool newCorners(int* t, const int* newIndex, int nv)
{
    // In registers, stored once: t could be one of newIndex's entries, so each store would make
    // the next look-up read t again.
    int c[3];
    for (int k = 0; k < 3; k++) c[k] = (unsigned)t[k] < (unsigned)nv ? newIndex[(size_t)t[k]] : -1;
    if (c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) c[0] = -1;
    for (int k = 0; k < 3; k++) t[k] = c[k];
    return c[0] >= 0;
}

// Fetches every line of the bytes at p (their last byte's too).
void fetchLines(const void* p, size_t bytes)
{
    const char* c = static_cast<const char*>(p);
    for (size_t k = 0; k < bytes; k += 64) __builtin_prefetch(c + k);
    __builtin_prefetch(c + bytes - 1);
}

// The faces' fields, read in the sorted order, lie apart: fetched some faces ahead, further when
// their corners' new indices are fetched too.
constexpr int RECORDS_AHEAD = 32, RECORDS_AHEAD_APART = 64;
// Where the corners lie apart, a face's new indices are fetched this many faces ahead, from its
// corners in its fields (fetched by then).
constexpr int CORNERS_AHEAD = 16;

// run(face, fetch) with face(k) the input face at sorted position k and fetch whether the listing
// fetches the kept faces' corners (apart): a loop for each kind of face order and fetch, so that no
// face asks which it is.
template <class Run>
int byFaceOrder(const SortedView& s, bool apart, Run run)
{
    const auto sorted = [order = s.fOrder](int k) { return order[(size_t)k]; };
    const auto same = [](int k) { return k; };
    const std::true_type fetch;
    const std::false_type noFetch;
    if (s.fOrder) return apart ? run(sorted, fetch) : run(sorted, noFetch);
    return apart ? run(same, fetch) : run(same, noFetch);
}

// From sorted position j on, up to most kept faces (the new indices of their fields' corners, not
// collapsed): their new corners into tri and their sorted positions into from, and the fields of a
// face further on fetched. With `apart` (cornersApart), the new indices of the face CORNERS_AHEAD
// on and the position and sum of each kept face's greatest corner are fetched too; else they lie
// in about the order read, which the processor fetches by itself, and the fetches only took the
// listing's load slots. Returns how many, j left past the last one looked at. A function of its
// own: inlined in the face writer, its values did not stay in registers.
__attribute__((noinline)) int listKept(const SortedView& s, int& j, int nf0, int most, bool apart, const int* newIndex,
                                       int nv, const FaceFields* fields, const CVector* positions, const float* sums,
                                       TriangleCorners* tri, int* from)
{
    const unsigned n = (unsigned)nv;
    const auto run = [&](auto face, auto fetch) {
        constexpr int ahead = fetch ? RECORDS_AHEAD_APART : RECORDS_AHEAD;
        int k = 0, at = j;
        for (; at < nf0 && k < most; at++) {
            if (at + ahead < nf0) __builtin_prefetch(&fields[face(at + ahead)]);
            if (fetch && at + CORNERS_AHEAD < nf0) {
                const unsigned v = (unsigned)fields[face(at + CORNERS_AHEAD)].v0;
                __builtin_prefetch(newIndex + (v < n ? v : 0));
            }
            const FaceFields& f = fields[face(at)];
            const unsigned v0 = (unsigned)f.v0, v1 = (unsigned)f.v1, v2 = (unsigned)f.v2;
            const int c0 = v0 < n ? newIndex[v0] : -1, c1 = v1 < n ? newIndex[v1] : -1, c2 = v2 < n ? newIndex[v2] : -1;
            if (((c0 | c1 | c2) < 0) | (c0 == c1) | (c1 == c2) | (c0 == c2)) continue;
            if (fetch) {
                // Only the greatest corner's: the survivors lie in the sorted order too, so a face's
                // lesser corners are mostly those of the faces just before, already fetched.
                const int last = std::max(c0, std::max(c1, c2));
                __builtin_prefetch(&positions[last]);
                if (sums) __builtin_prefetch(sums + 4 * (size_t)last);
            }
            tri[k] = TriangleCorners{c0, c1, c2};
            from[k++] = at;
        }
        j = at;
        return k;
    };
    return byFaceOrder(s, apart, run);
}

// listKept's listing from fields that hold the faces' new corners (-1 first when the face
// collapses) rather than from the new indices of their corners: the heads of the faces before
// shortUntil, the fields of the others.
__attribute__((noinline)) int listMade(const SortedView& s, int& j, int nf0, int most, bool apart,
                                       const FaceFields* fields, const FaceHead* heads, int shortUntil,
                                       const CVector* positions, const float* sums, TriangleCorners* tri, int* from)
{
    const auto corners = [fields, heads, shortUntil](int fi) -> const int* {
        return fi < shortUntil ? &heads[fi].v0 : &fields[fi].v0;
    };
    const auto run = [&](auto face, auto fetch) {
        constexpr int ahead = fetch ? RECORDS_AHEAD_APART : RECORDS_AHEAD;
        int k = 0, at = j;
        for (; at < nf0 && k < most; at++) {
            if (at + ahead < nf0) __builtin_prefetch(corners(face(at + ahead)));
            const int* c = corners(face(at));
            const TriangleCorners t{c[0], c[1], c[2]};
            if (t.v0 < 0) continue;
            if (fetch) {
                const int last = std::max(t.v0, std::max(t.v1, t.v2));
                __builtin_prefetch(&positions[last]);
                if (sums) __builtin_prefetch(sums + 4 * (size_t)last);
            }
            tri[k] = t;
            from[k++] = at;
        }
        j = at;
        return k;
    };
    return byFaceOrder(s, apart, run);
}

// Whether the sorted faces' corners lie apart in the input (a face soup's vertices, and so their
// new indices and survivors, then lie apart too): more than one in eight of some pairs of faces
// next to each other in the sorted order, spread over them, have first corners further apart than
// a few lines of new indices.
bool cornersApart(const SortedView& s, const CFace* input, int nf0)
{
    const int pairs = std::min(256, nf0 - 1);
    int far = 0;
    for (int p = 0; p < pairs; p++) {
        const int a = 1 + (int)((int64_t)(nf0 - 1) * p / pairs);
        far += std::abs((int64_t)input[s.face(a)].v0 - input[s.face(a - 1)].v0) > 64;
    }
    return pairs > 0 && far * 8 > pairs;
}

// The survivors' records, read in the sorted order, are fetched further ahead than the faces'
// fields: with their normals made four at a time, at 32 they still waited on memory.
constexpr int SURVIVORS_AHEAD = 48;

// The survivors' records into V after the face writer, each normal its sum (four floats a
// survivor) divided by the sum's length when that is above 0, written once, whole, past the
// caches. With `rest` (the records all the same but their positions, normals and mappings: this
// one's), each record is made from it and the survivor's position and mapping (positions, maps,
// in order) rather than read again from its input record, which lies apart in the sorted order.
// A function of its own: inlined in the face writer, it moved the writer's registers.
__attribute__((noinline)) void writeSurvivors(CVertex* V, const CObject3D* o, const int* survivor, const float* sums,
                                              int kept, const CVertex* rest, const CVector* positions,
                                              const CVector2* maps, const Team& team)
{
    static_assert(sizeof(CVertex) == 6 * 16 + 12 && offsetof(CVertex, Norm) == 2 * 16 + 4,
                  "a vertex record is six 16-byte units and three lanes, its normal the third unit's last three");
    static_assert(offsetof(CVertex, Stok) == 0 && offsetof(CVertex, Map) == 3 * 16 + 12,
                  "the position is the first unit's first three lanes, the mapping the fourth unit's last lane and "
                  "the fifth's first");
    // rest's units, its position and mapping lanes 0.
    __m128i shared[7] = {};
    if (rest) {
        const char* from = reinterpret_cast<const char*>(rest);
        for (int k = 0; k < 6; k++) shared[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from) + k);
        shared[6] = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + sizeof(CVertex) - 16)), 4);
        shared[0] = _mm_and_si128(shared[0], _mm_setr_epi32(0, 0, 0, -1));
        shared[3] = _mm_and_si128(shared[3], _mm_setr_epi32(-1, -1, -1, 0));
        shared[4] = _mm_and_si128(shared[4], _mm_setr_epi32(0, -1, -1, -1));
    }
    // Survivor v's record in registers: its input record's 27 lanes (six units and three lanes,
    // the fourth 0), its normal (x, y, z, 0) in the third unit's last three.
    auto record = [&](int v, __m128 normal, __m128i u[7]) {
        if (rest) {
            for (int k = 0; k < 7; k++) u[k] = shared[k];
            // 16 bytes from the position: positions holds one more than the survivors.
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&positions[v]));
            const __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&maps[v]));
            u[0] = _mm_or_si128(u[0], _mm_and_si128(p, _mm_setr_epi32(-1, -1, -1, 0)));
            u[3] = _mm_or_si128(u[3], _mm_slli_si128(m, 12));
            u[4] = _mm_or_si128(u[4], _mm_srli_si128(m, 4));
        } else {
            if (v + SURVIVORS_AHEAD < kept) fetchLines(&o->Vertices[survivor[v + SURVIVORS_AHEAD]], sizeof(CVertex));
            const char* from = reinterpret_cast<const char*>(&o->Vertices[survivor[v]]);
            for (int k = 0; k < 6; k++) u[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from) + k);
            u[6] = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + sizeof(CVertex) - 16)), 4);
        }
        const __m128 lanes = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(normal), 4));  // 0, x, y, z
        u[2] = _mm_castps_si128(_mm_move_ss(lanes, _mm_castsi128_ps(u[2])));
    };
    // Survivor v's normal alone, NormaliseVertexSum of its sum.
    auto normalOf = [&](int v) {
        const float* sum = sums + 4 * (size_t)v;
        CVector n;
        n.Init(sum[0], sum[1], sum[2]);
        NormaliseVertexSum(n);
        return _mm_setr_ps(n.x, n.y, n.z, 0.0f);
    };
    // Four records are 27 whole units: made of the records' lanes, each unit stored past the caches
    // as it is whole, the lanes of a record that fill no unit of their own left for the next.
    const bool verticesStreamed = ((uintptr_t)V & 15) == 0;
    int v = 0;
    if (verticesStreamed)
        for (; v + 4 <= kept; v += 4) {
            if (team.stopAt((size_t)v)) throw WeldCancelled{};
            __m128i* d = reinterpret_cast<__m128i*>(&V[v]);
            __m128 normal[4];
            NormaliseFourSums(sums + 4 * (size_t)v, normal);
            __m128i u[7];
            record(v, normal[0], u);
            for (int k = 0; k < 6; k++) _mm_stream_si128(d++, u[k]);
            __m128i left = u[6];  // three lanes
            record(v + 1, normal[1], u);
            _mm_stream_si128(d++, _mm_or_si128(left, _mm_slli_si128(u[0], 12)));
            for (int k = 0; k < 6; k++) _mm_stream_si128(d++, _mm_or_si128(_mm_srli_si128(u[k], 4), _mm_slli_si128(u[k + 1], 12)));
            left = _mm_srli_si128(u[6], 4);  // two lanes
            record(v + 2, normal[2], u);
            _mm_stream_si128(d++, _mm_unpacklo_epi64(left, u[0]));
            for (int k = 0; k < 6; k++)
                _mm_stream_si128(d++, _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(u[k]), _mm_castsi128_pd(u[k + 1]), 1)));
            left = _mm_srli_si128(u[6], 8);  // one lane
            record(v + 3, normal[3], u);
            _mm_stream_si128(d++, _mm_or_si128(left, _mm_slli_si128(u[0], 4)));
            for (int k = 0; k < 6; k++) _mm_stream_si128(d++, _mm_or_si128(_mm_srli_si128(u[k], 12), _mm_slli_si128(u[k + 1], 4)));
        }
    // The rest one record at a time, by plain stores (the last unit the record's last 16 bytes).
    for (; v < kept; v++) {
        if (team.stopAt((size_t)v)) throw WeldCancelled{};
        __m128i u[7];
        record(v, normalOf(v), u);
        char* to = reinterpret_cast<char*>(&V[v]);
        for (int k = 0; k < 6; k++) _mm_storeu_si128(reinterpret_cast<__m128i*>(to) + k, u[k]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + sizeof(CVertex) - 16), _mm_or_si128(_mm_srli_si128(u[5], 12), _mm_slli_si128(u[6], 4)));
    }
}

// A face's normal (x, y, z, 0) added to its corners' sums (four floats each, 16-byte aligned), in
// the order of its corners: TriangleNormals' adds.
inline void addToCorners(float* sums, const TriangleCorners& t, __m128 normal)
{
    for (int c : {t.v0, t.v1, t.v2}) {
        float* sum = sums + 4 * (size_t)c;
        _mm_store_ps(sum, _mm_add_ps(_mm_load_ps(sum), normal));
    }
}

// The n kept faces tri (sorted positions from) of a block on a processor with AVX2, their records
// from to on: each face's normal (TriangleFaceNormals' bits) added to its corners' sums and its
// record's first four units made (the corners, their vertices' addresses, three products at once,
// and the normal) and given to record(units, sorted position, record) in the faces' order, eight at
// a time from eightLanes' registers, without storing the normals and whether each was made and
// reading them back. An eight with an undecided lane and the last few go through
// TriangleFaceNormals. The lambdas that take AVX2's operations are made for it too (else they
// could not be inlined).
template <class Record>
__attribute__((target("avx2"))) void wideBlock(const TriangleCorners* tri, const int* from, int n, const CVector* positions,
                                               float* sums, const CVertex* V, CFace* to, Record record)
{
    const __m256i base = _mm256_set1_epi64x((long long)(uintptr_t)V), size = _mm256_set1_epi64x((long long)sizeof(CVertex));
    const auto write = [&](int q, __m128i nq) __attribute__((target("avx2"))) {
        const TriangleCorners& t = tri[q];
        __m128i h[4];
        h[0] = _mm_setr_epi32(t.v0, t.v1, t.v2, 0);
        const __m256i at = _mm256_add_epi64(base, _mm256_mul_epu32(_mm256_cvtepu32_epi64(h[0]), size));
        h[1] = _mm256_castsi256_si128(at);
        h[2] = _mm_unpacklo_epi64(_mm256_extracti128_si256(at, 1), nq);
        h[3] = _mm_srli_si128(nq, 8);
        record(h, from[q], to + q);
    };
    const auto some = [&](int q0, int count) __attribute__((target("avx2"))) {
        alignas(16) float normal[8][4];
        unsigned char made[8];
        TriangleFaceNormals(tri + q0, count, positions, normal[0], made);
        for (int l = 0; l < count; l++) {
            const __m128 nl = _mm_load_ps(normal[l]);
            if (made[l]) addToCorners(sums, tri[q0 + l], nl);
            write(q0 + l, _mm_castps_si128(nl));
        }
    };
    int q = 0;
    for (; q + 8 <= n; q += 8) {
        __m256 r[4];
        if (_mm256_movemask_ps(eightLanes(positions, tri + q, r)) != 0xff) {
            some(q, 8);
            continue;
        }
        const auto face = [&](int l, __m128 nl) __attribute__((target("avx2"))) {
            addToCorners(sums, tri[q + l], nl);
            write(q + l, _mm_castps_si128(nl));
        };
        for (int k = 0; k < 4; k++) face(k, _mm256_castps256_ps128(r[k]));
        for (int k = 0; k < 4; k++) face(k + 4, _mm256_extractf128_ps(r[k], 1));
    }
    if (q < n) some(q, n - q);
}

// The result's records on one thread after the in-order weld, for an input without morph keys:
// one pass over the faces in the sorted order that finds their new corners, makes the kept faces'
// normals a block at a time (TriangleFaceNormals; on a processor with AVX2, eight at a time in
// registers as the faces are written: wideBlock), adds them to their corners' sums
// (TriangleNormals' sums, in its order) and writes the faces, then one over the survivors that
// makes each normal from its sum as it writes the record: no list of the kept faces, arrays of
// normals or passes over them of their own. Each face and vertex record is written once, whole,
// past the caches (a plain store first reads in the line it fills). fields: each input face's,
// with its new corners when the weld made them there (w.fields; w's heads and shared tail for its
// faces before w.shortUntil), else with its own. Returns the faces written (0: none is left).
int writeInOrder(CObject3D* r, const CObject3D* o, const SortedView& s, const FaceFields* fields, const InOrderWeld& w,
                 int mode, bool vertexMapping, const Team& team, Scratch& room)
{
    const int nv = o->nVertices, nf0 = o->nFaces, kept = w.kept;
    const int* const newIndex = w.index.p;
    const CVector* const positions = w.positions.p;
    // Each survivor's sum of its faces' normals: x, y, z and a lane unused, from 0.
    float* const sums = room.take<float>((size_t)kept * 4);
    std::memset(sums, 0, sizeof(float) * 4 * (size_t)kept);

    CFace* const F = r->Faces;
    CVertex* const V = r->Vertices;
    const bool apart = cornersApart(s, o->Faces, nf0);
    const bool facesStreamed = ((uintptr_t)F & 15) == 0;
    const bool wide = AVX2_PROCESSOR && WELD_WIDE_WRITER;
    // A block of RECORDS kept faces at a time.
    constexpr int RECORDS = 16;
    // Two blocks' new corners and sorted positions: the next block's are listed while this one is
    // made, and their positions and sums fetched (they lie apart in a mesh's sorted order).
    TriangleCorners corner[2][RECORDS];
    int sorted[2][RECORDS];
    alignas(16) float normal[RECORDS][4];  // x, y, z, 0
    unsigned char made[RECORDS];
    int nf = 0, j = 0;
    const int* const order = s.fOrder;
    const float* const coefSorted = s.fCoefSorted;
    auto list = [&](TriangleCorners* tri, int* from) {
        if (w.fields)
            return listMade(s, j, nf0, RECORDS, apart, fields, w.heads, w.shortUntil, positions, sums, tri, from);
        return listKept(s, j, nf0, RECORDS, apart, newIndex, nv, fields, positions, sums, tri, from);
    };
    // Face record to from its sorted position at and its first four units h (head: the corners and
    // padding, their vertices and the normal, from the new corners t and normal nq): nine 16-byte
    // units made in registers and stored as they are: those four, the tag and coef, zeros (the
    // centre and the neighbours), then the fields' tail. Made on the stack, a record's units read
    // back at once from the smaller stores that made them would wait for them. The values it reads
    // are its own copies, which its stores (that may write anything) cannot change.
    const auto head = [V](const TriangleCorners& t, __m128i nq, __m128i u[4]) {
        u[0] = _mm_setr_epi32(t.v0, t.v1, t.v2, 0);
        u[1] = _mm_set_epi64x((long long)(uintptr_t)&V[t.v1], (long long)(uintptr_t)&V[t.v0]);
        u[2] = _mm_unpacklo_epi64(_mm_cvtsi64_si128((long long)(uintptr_t)&V[t.v2]), nq);
        u[3] = _mm_srli_si128(nq, 8);
    };
    const FaceHead* const heads = w.heads;
    const int shortUntil = w.shortUntil;
    const __m128i* const sharedTail = w.sharedTail;
    const auto record = [fields, heads, shortUntil, sharedTail, order, coefSorted, o, &s](
                            auto streamed, auto numbered, auto byInput, auto ordered, auto coefsSorted, const __m128i h[4],
                            int at, CFace* to) {
        const int fi = ordered ? order[(size_t)at] : at;
        const bool shortFace = fi < shortUntil;
        const int tag = shortFace ? heads[fi].tag : fields[fi].tag;
        const __m128i* const tail = shortFace ? sharedTail : fields[fi].tail;
        __m128i u[9];
        for (int k = 0; k < 4; k++) u[k] = h[k];
        const float coef = coefsSorted ? coefSorted[(size_t)at] : s.coefAt(at, o->Faces[fi], fi);
        u[4] = _mm_unpacklo_epi32(_mm_cvtsi32_si128(tag), _mm_castps_si128(_mm_set_ss(coef)));
        u[5] = _mm_setzero_si128();
        for (int k = 0; k < 3; k++) u[6 + k] = _mm_load_si128(&tail[k]);
        if (byInput) {  // by the input's corners (the fields may hold the new ones)
            const CFace& in = o->Faces[fi];
            auto map = [o](int v) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&o->Vertices[v].Map)); };
            u[6] = _mm_unpacklo_epi64(map(in.v0), map(in.v1));
            u[7] = _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(u[7]), _mm_castsi128_pd(map(in.v2))));
        }
        if (numbered) u[8] = _mm_castps_si128(_mm_move_ss(_mm_castsi128_ps(u[8]), _mm_castsi128_ps(_mm_cvtsi32_si128(at))));
        __m128i* d = reinterpret_cast<__m128i*>(to);
        if (streamed)
            for (int k = 0; k < 9; k++) _mm_stream_si128(d + k, u[k]);
        else
            for (int k = 0; k < 9; k++) _mm_storeu_si128(d + k, u[k]);
    };
    // The usual weld's records (stored past the caches, not numbered, the mappings the fields', a
    // face order and its sorted coefs) by code of their own: no test a face, and no value read
    // again after each record's stores, where they were.
    const bool usual = facesStreamed && mode != 0 && !vertexMapping && order && coefSorted;
    const auto usualRecord = [record](const __m128i h[4], int at, CFace* to) {
        record(std::true_type{}, std::false_type{}, std::false_type{}, std::true_type{}, std::true_type{}, h, at, to);
    };
    for (int b = 0, n = list(corner[0], sorted[0]); n > 0; b ^= 1) {
        if (team.stopAt((size_t)nf)) throw WeldCancelled{};
        const TriangleCorners* const tri = corner[b];
        const int* const from = sorted[b];
        const int next = list(corner[b ^ 1], sorted[b ^ 1]);
        CFace* const to = F + nf;
        if (usual && wide) {
            wideBlock(tri, from, n, positions, sums, V, to, usualRecord);
        } else {
            TriangleFaceNormals(tri, n, positions, normal[0], made);
            for (int q = 0; q < n; q++)
                if (made[q]) addToCorners(sums, tri[q], _mm_load_ps(normal[q]));
            const auto records = [&](auto streamed, auto numbered, auto byInput, auto ordered, auto coefsSorted) {
                for (int q = 0; q < n; q++) {
                    __m128i h[4];
                    head(tri[q], _mm_load_si128(reinterpret_cast<const __m128i*>(normal[q])), h);
                    record(streamed, numbered, byInput, ordered, coefsSorted, h, from[q], to + q);
                }
            };
            if (usual)
                records(std::true_type{}, std::false_type{}, std::false_type{}, std::true_type{}, std::true_type{});
            else
                records(facesStreamed, mode == 0, vertexMapping, order != nullptr, coefSorted != nullptr);
        }
        nf += n;
        n = next;
    }
    if (nf == 0) return 0;
    team.check();
    // The survivors the same way, each normal its sum divided by the sum's length when that is
    // above 0 (TriangleNormals' operations, in its order).
    writeSurvivors(V, o, w.survivors.p, sums, kept, w.sharedRest, positions, w.maps.p, team);
    // The stores past the caches are seen by the caller's reads after.
    _mm_sfence();
    return nf;
}

CObject3D* newZeroed(int nv, int nf)
{
    CObject3D* r = new CObject3D;
    r->Init(nv, nf);
    if (r->Vertices) std::memset(static_cast<void*>(r->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    if (r->Faces) std::memset(static_cast<void*>(r->Faces), 0, sizeof(CFace) * (size_t)nf);
    return r;
}

// The object values a weld carries from its source.
void carryObjectValues(CObject3D* r, CObject3D* o)
{
    CarryRebuildSettings(r, o, CARRY_ALL);
    CopyObjectName(r, o);
    r->KeyNames = CopyKeyNames(o);
}

// Step 9 (the vertex pointers set): normals and the carried object values.
void finishWeld(CObject3D* r, CObject3D* o)
{
    r->CalculateNormals(-1);
    carryObjectValues(r, o);
}

void clearFaceMarks(CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].tag = 0;
        o->Faces[j].tag2 = 0;
    }
}

// Each face's group number into its tag, its selection mark cleared.
void groupsIntoTags(CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].tag = o->Faces[j].nL;
        o->Faces[j].tag2 = 0;
    }
}

}  // namespace

CObject3D* OptimizeZ(CObject3D* obj)
{
    CObject3D* c = obj->Duplicate2();
    int F = c->nFaces;
    CObject3D* o = nullptr;
    for (;;) {
        clearFaceMarks(c);
        CObject3D* w = ConvertLinear(c, SMALLF, SMALLF2);
        ReleaseObject(c);
        if (!w) return o;  // nothing left to weld: the last good pass (null on the first)
        clearFaceMarks(w);
        int G;
        CObject3D* r = w->OptimizeMeshBooleanTag(1, false);
        if (!r) {
            r = w->Duplicate2();
            G = r->nFaces;
        } else {
            G = r->nFaces;
            if (G > F) {
                ReleaseObject(r);
                r = w->Duplicate2();
            }
        }
        ReleaseObject(w);
        if (o) ReleaseObject(o);
        o = r;
        if (G >= F) break;
        F = G;
        c = o->Duplicate2();
    }
    o->Group = obj->Group;
    return o;
}

namespace {

// The result while it is made: released unless handed out; a weld given up (its stop said so)
// frees its records behind the caller's return.
struct ReleasedObject {
    void operator()(CObject3D* o) const
    {
        if (std::uncaught_exceptions() == 0) {
            ReleaseObject(o);
            return;
        }
        FreeObjectLater(o);
        delete o;
    }
};
using MadeObject = std::unique_ptr<CObject3D, ReleasedObject>;

// Whether one of some faces spread over o (its first and last among them; 16, and 64 from 4,096
// faces, where their reads cost nothing beside the weld) is selected (tag2): the weld by groups of
// equal bits, which finds a selection only once it has grouped the records, is then not tried (a
// selection that none of them meets costs it that grouping, about a third of the weld).
bool someSelected(const CObject3D* o)
{
    const int n = o->nFaces, looks = n >= 4096 ? 64 : 16;
    for (int k = 0; k < looks; k++)
        if (o->Faces[(int64_t)(n - 1) * k / (looks - 1)].tag2 != 0) return true;
    return false;
}

// The core weld; with vertexMapping each face's corner mappings are taken from its vertices'
// (those SetMappingFacesFromVertices would give a copy of the input), the input left unchanged.
// Throws WeldCancelled once the stop answered true.
CObject3D* weldPasses(CObject3D* o, float a, float b, int mode, bool vertexMapping, bool (*stop)())
{
    if (!o || o->nVertices <= 0 || !o->Vertices || o->nFaces <= 0 || !o->Faces) return nullptr;
    const int nv = o->nVertices, nf0 = o->nFaces;
    Team team(weldWorkers((int64_t)nv + nf0), stop);
    const int workers = team.size();
    Scratch room;
    SortedView s;
    const int nk = std::min(o->nKeys, 1024);
    // Without morph keys the normals are made as the faces are written (CalculateNormals(-1)'s
    // steps, each vertex's sum in face order).
    const bool normalsHere = nk == 0;
    // The weld by groups of equal bits, which reads the face records after the grouping; given up
    // for the weld by vertices (its room given back) when a face is selected, or for the threads'
    // weld when the tolerance gives no useful grid.
    bool gridUsable = true;
    if (workers == 1 && normalsHere && InOrderWeld::byBitsTolerances(a, b) && !someSelected(o)) {
        const size_t before = room.mark();
        InOrderWeld bits;
        const int made = bits.byBits(o, a, b, s, team, room, true);
        if (made > 0) {
            MadeObject result(new CObject3D);
            CObject3D* r = result.get();
            r->InitUncleared(bits.kept, nf0);
            r->nKeys = 0;
            const int nf = writeInOrder(r, o, s, bits.fields, bits, mode, vertexMapping, team, room);
            if (nf == 0) return nullptr;
            r->nFaces = nf;
            carryObjectValues(r, o);
            return result.release();
        }
        room.rewind(before);
        s = SortedView();
        gridUsable = made < 0;
    }
    // One range writes the faces from their fields (the normal is made anew), which it reads in
    // the sorted order.
    const FaceCorners corners(o, team, room, workers == 1 && normalsHere);
    // The new indices, by the corners tri holds: survivors in order, a merged vertex its survivor's.
    Room<int> index;
    int kept = 0;
    Room<int> survivors;  // the survivors' input vertices, in order
    // Each input face's corners as sorted positions, then (below) its new corners: for the passes
    // of the threads' weld.
    int* tri = corners.ranks;
    InOrderWeld inOrder;
    // The new indices go by input vertex: the face writer takes each face's corners from its record.
    bool ownCorners = false;
    if (workers == 1 && gridUsable && inOrder.run(o, corners, a, b, s, team, room)) {
        index = inOrder.index;
        survivors = inOrder.survivors;
        kept = inOrder.kept;
        ownCorners = true;
    } else {
        Groups g(o, true, corners.input, s, team, room);
        // The corners' sorted positions are left uncleared: every entry is written, by the threads
        // that make its pages.
        const Room<int> first = mergeTable(o, s, g, &corners, a, b, 2, true, team, room);
        g = Groups();
        index = Room<int>(room, (size_t)nv);  // in sorted positions
        if (workers == 1) {
            // One range: survivors and merged vertices numbered in one pass (a match lies earlier,
            // its entry already final).
            survivors = Room<int>(room, (size_t)nv);
            for (int l = 0; l < nv; l++) {
                const int m = first[(size_t)l];
                if (m >= 0) {
                    index[(size_t)l] = index[(size_t)m];
                    continue;
                }
                survivors[(size_t)kept] = s.vertex(l);
                index[(size_t)l] = kept++;
            }
        } else {
            std::vector<int> keptBefore((size_t)workers + 1, 0);  // each range's first survivor number
            team.run(workers, [&](int w) {
                int count = 0;
                for (int l = rangeStart(nv, w, workers), end = rangeStart(nv, w + 1, workers); l < end; l++)
                    count += first[(size_t)l] < 0;
                keptBefore[(size_t)w + 1] = count;
            });
            for (int w = 0; w < workers; w++) keptBefore[(size_t)w + 1] += keptBefore[(size_t)w];
            kept = keptBefore[(size_t)workers];
            survivors = Room<int>(room, (size_t)kept);
            // Each range numbers its survivors, then its merged vertices whose match lies earlier in
            // the range (its entry already final); a match in an earlier range, or one left for later,
            // leaves the vertex for the pass after, which takes the ranges in order.
            std::vector<std::vector<int>> later((size_t)workers);
            team.run(workers, [&](int w) {
                const int l0 = rangeStart(nv, w, workers), l1 = rangeStart(nv, w + 1, workers);
                int at = keptBefore[(size_t)w];
                for (int l = l0; l < l1; l++)
                    if (first[(size_t)l] < 0) {
                        survivors[(size_t)at] = s.vertex(l);
                        index[(size_t)l] = at++;
                    }
                std::vector<int>& left = later[(size_t)w];
                for (int l = l0; l < l1; l++) {
                    const int m = first[(size_t)l];
                    if (m < 0) continue;
                    index[(size_t)l] = m >= l0 ? index[(size_t)m] : -1;
                    if (index[(size_t)l] < 0) left.push_back(l);
                }
            });
            for (const std::vector<int>& left : later)
                for (int l : left) index[(size_t)l] = index[(size_t)first[(size_t)l]];
        }
    }

    // The records are written once in the result's order (survivors by sorted position, faces in
    // the sorted face order), in fixed ranges: range w of the survivors and of the sorted faces
    // goes to one thread, and each face range's place in the result follows from the counts of
    // the ranges before it.
    MadeObject result(new CObject3D);
    CObject3D* r = result.get();
    r->InitUncleared(kept, nf0);  // room for every face: the count is known once the ranges ran
    for (int k = 0; k < nk; k++) r->Keys[k] = new float[(size_t)kept * 6];
    r->nKeys = nk;
    if (ownCorners && normalsHere) {
        const int nf = writeInOrder(r, o, s, corners.fields, inOrder, mode, vertexMapping, team, room);
        if (nf == 0) return nullptr;
        r->nFaces = nf;
        carryObjectValues(r, o);
        return result.release();
    }
    // The records read in sorted order lie apart: each is fetched some records ahead, every line
    // it touches (its last byte's too); 32 ahead, as 8 left the passes waiting on memory on a
    // scan's soup (a tenth of the weld of the elephant's).
    const int AHEAD = 32;
    std::vector<int> faceStart((size_t)workers + 1, 0);
    // The survivors' records go out a block of RECORDS at a time (whole 16-byte units), made on
    // the stack and stored past the caches: a plain store first reads in each line it fills, and
    // the pass waited on those reads; the faces' pass reads few of these lines again before they
    // would have left the caches anyway.
    constexpr int RECORDS = 16;
    const bool streamed = ((uintptr_t)r->Vertices & 15) == 0;
    team.run(workers, [&](int w) {
        const int v0 = rangeStart(kept, w, workers), v1 = rangeStart(kept, w + 1, workers);
        // Survivor `at` into d.
        auto copy = [&](int at, CVertex& d) {
            if (at + AHEAD < v1) fetchLines(&o->Vertices[survivors[(size_t)(at + AHEAD)]], sizeof(CVertex));
            const int i = survivors[(size_t)at];
            d = o->Vertices[i];
            if (normalsHere) d.Norm.Init(0, 0, 0);
            for (int k = 0; k < nk; k++) {
                if (o->Keys[k]) std::memcpy(r->Keys[k] + (size_t)at * 6, o->Keys[k] + (size_t)i * 6, sizeof(float) * 6);
                else std::memset(r->Keys[k] + (size_t)at * 6, 0, sizeof(float) * 6);
            }
        };
        // Plain stores up to the range's first whole block and after its last.
        const int b0 = streamed ? std::min(v1, (v0 + RECORDS - 1) / RECORDS * RECORDS) : v1;
        const int b1 = streamed ? std::max(b0, v1 / RECORDS * RECORDS) : v1;
        int at = v0;
        for (; at < b0; at++) {
            if (team.stopAt((size_t)at)) return;
            copy(at, r->Vertices[at]);
        }
        alignas(16) CVertex block[RECORDS];
        static_assert(sizeof block % 16 == 0, "a block of whole 16-byte units");
        for (; at < b1; at += RECORDS) {
            if (team.stopAt((size_t)at)) break;
            for (int k = 0; k < RECORDS; k++) copy(at + k, block[k]);
            const __m128i* from = reinterpret_cast<const __m128i*>(block);
            __m128i* to = reinterpret_cast<__m128i*>(&r->Vertices[at]);
            for (size_t u = 0; u < sizeof block / 16; u++) _mm_stream_si128(to + u, _mm_load_si128(from + u));
        }
        // The stores past the caches are seen by the other threads and the passes after.
        _mm_sfence();
        for (; at < v1; at++) {
            if (team.stopAt((size_t)at)) return;
            copy(at, r->Vertices[at]);
        }
        // Each face's new corners in place (-1 first when it collapses); the sorted order visits
        // every input face once, so the ranges write apart. One range makes them as it writes
        // the faces, in the order it writes them.
        if (workers == 1) return;
        int count = 0;
        for (int j = rangeStart(nf0, w, workers), end = rangeStart(nf0, w + 1, workers); j < end; j++)
            count += newCorners(&tri[(size_t)s.face(j) * 3], index.p, nv);
        faceStart[(size_t)w + 1] = count;
    });
    for (int w = 0; w < workers; w++) faceStart[(size_t)w + 1] += faceStart[(size_t)w];
    if (workers > 1 && faceStart[(size_t)workers] == 0) {
        return nullptr;
    }

    // Each written face's corners and normal, -1 first when its normal is not added to them: for
    // the pass after, in which each range of vertices takes its own. One range adds each block's
    // normals to its corners at once instead (the same sums, in face order).
    struct Made {
        int v[3];
        CVector n;
    };
    // Left uncleared (each range writes its own entries), so the threads make its pages too.
    Made* made = normalsHere && workers > 1 ? room.take<Made>((size_t)faceStart[(size_t)workers]) : nullptr;
    CFace zero;
    std::memset(static_cast<void*>(&zero), 0, sizeof zero);
    team.run(workers, [&](int w) {
        // Normals a block of written faces at a time, while the block is in the caches.
        const int NORMAL_BLOCK = 256;
        unsigned char added[NORMAL_BLOCK];
        const int j1 = rangeStart(nf0, w + 1, workers);
        int at = faceStart[(size_t)w], normalsDone = at;
        // The loop's own copies of what it reads for every face: its stores into the face
        // records could otherwise alias them, and each face would read them again.
        CVertex* const V = r->Vertices;
        CFace* const F = r->Faces;
        const int* const newIndex = index.p;
        const int n = nv;
        const bool one = workers == 1, own = ownCorners, withNormals = normalsHere, mappings = vertexMapping,
                   numbered = mode == 0;
        auto normals = [&](int end) {
            if (!made) {
                FaceNormalePrecalcRange(r, normalsDone, end);
                normalsDone = end;
                return;
            }
            FaceNormalsRange(r, normalsDone, end, added);
            for (int k = normalsDone; k < end; k++) {
                const CFace& f = r->Faces[k];
                made[(size_t)k] = Made{{added[k - normalsDone] ? f.v0 : -1, f.v1, f.v2}, f.Norm};
            }
            normalsDone = end;
        };
        // Face j of the sorted order (input face fi) from its record or its fields f.
        auto put = [&](int j, int fi, const auto& f) {
            int mine[3] = {f.v0, f.v1, f.v2};
            int* t = own ? mine : &tri[(size_t)fi * 3];
            if (one ? !newCorners(t, newIndex, n) : t[0] < 0) return;
            // The corners' positions and normal sums, for the block's normals.
            if (withNormals)
                for (int k = 0; k < 3; k++) {
                    const CVertex& c = V[t[k]];
                    __builtin_prefetch(&c.Stok);
                    __builtin_prefetch(&c.Norm + 1, 1);
                }
            CFace& d = F[at++];
            d = zero;
            d.Init(t[0], t[1], t[2]);
            d.p0 = &V[t[0]];
            d.p1 = &V[t[1]];
            d.p2 = &V[t[2]];
            copyFace(d, f);
            if (mappings) {  // by the input's corners (mine holds the new ones now)
                d.mp0 = o->Vertices[f.v0].Map;
                d.mp1 = o->Vertices[f.v1].Map;
                d.mp2 = o->Vertices[f.v2].Map;
            }
            d.coef = s.coefAt(j, o->Faces[fi], fi);
            if (numbered) d.nL = j;
        };
        const FaceFields* const fields = corners.fields;
        // What is read of face fi: its fields when made, else its record.
        auto record = [&](int fi) -> std::pair<const void*, size_t> {
            if (fields) return {&fields[fi], sizeof(FaceFields)};
            return {&o->Faces[fi], sizeof(CFace)};
        };
        for (int j = rangeStart(nf0, w, workers); j < j1; j++) {
            if (team.stopAt((size_t)j)) return;
            if (withNormals && at - normalsDone >= NORMAL_BLOCK) normals(at);
            if (!own) {
                if (j + AHEAD < j1) {
                    const int ahead = s.face(j + AHEAD);
                    const auto rec = record(ahead);
                    fetchLines(rec.first, rec.second);
                    __builtin_prefetch(&tri[(size_t)ahead * 3]);
                }
            } else {
                // The corners are read with the face (the copy in tri would cost a line more per
                // face, the faces lying apart in the sorted order), and their new indices lie
                // apart too (by input vertex): the faces are fetched twice as far ahead, the
                // indices once their corners are in.
                if (j + 2 * AHEAD < j1) {
                    const auto rec = record(s.face(j + 2 * AHEAD));
                    fetchLines(rec.first, rec.second);
                }
                if (j + AHEAD < j1) {
                    const int ahead = s.face(j + AHEAD);
                    const int c[3] = {fields ? fields[ahead].v0 : o->Faces[ahead].v0,
                                      fields ? fields[ahead].v1 : o->Faces[ahead].v1,
                                      fields ? fields[ahead].v2 : o->Faces[ahead].v2};
                    for (int v : c)
                        if (v >= 0 && v < n) __builtin_prefetch(&newIndex[(size_t)v]);
                }
            }
            const int fi = s.face(j);
            if (fields) put(j, fi, fields[fi]);
            else put(j, fi, o->Faces[fi]);
        }
        if (normalsHere) normals(at);
        if (workers == 1) faceStart[1] = at;
    });
    const int nf = faceStart[(size_t)workers];
    if (nf == 0) {
        return nullptr;
    }
    r->nFaces = nf;
    if (!normalsHere) {
        finishWeld(r, o);
        return result.release();
    }
    if (!made) {
        NormaliseVertexNormals(r, 0, kept);
        carryObjectValues(r, o);
        return result.release();
    }
    // Each vertex's normal: the sum of its faces' normals in face order, then divided by its
    // length. Each range of vertices takes the faces' normals for its own vertices only.
    team.run(workers, [&](int w) {
        const int v0 = rangeStart(kept, w, workers), v1 = rangeStart(kept, w + 1, workers);
        CVertex* V = r->Vertices;
        auto mine = [&](int v) { return v >= v0 && v < v1; };
        for (int k = 0; k < nf; k++) {
            if (team.stopAt((size_t)k)) return;
            const Made& m = made[(size_t)k];
            if (m.v[0] < 0) continue;
            for (int v : m.v)
                if (mine(v)) vaccum(V[v].Norm, m.n);
        }
        NormaliseVertexNormals(r, v0, v1);
    });
    carryObjectValues(r, o);
    return result.release();
}

CObject3D* weldCore(CObject3D* o, float a, float b, int mode, bool vertexMapping, bool (*stop)())
{
    try {
        return weldPasses(o, a, b, mode, vertexMapping, stop);
    } catch (const WeldCancelled&) {
        return nullptr;
    }
}

// The reduction's writer after the weld by groups of equal bits: the kept faces in writeInOrder's
// order, a block at a time, then the survivors; no normals, no records. Returns the faces handed on.
int handOn(const CObject3D* o, const SortedView& s, const InOrderWeld& w, const Team& team, WeldReceiver& to)
{
    const int nv = o->nVertices, nf0 = o->nFaces, kept = w.kept;
    const bool apart = cornersApart(s, o->Faces, nf0);
    constexpr int RECORDS = 16;
    TriangleCorners tri[RECORDS];
    int sorted[RECORDS];
    WeldedFace out[RECORDS];
    int nf = 0, j = 0;
    for (;;) {
        if (team.stopAt((size_t)nf)) throw WeldCancelled{};
        const int n = w.fields ? listMade(s, j, nf0, RECORDS, apart, w.fields, w.heads, w.shortUntil, w.positions.p, nullptr,
                                          tri, sorted)
                               : listKept(s, j, nf0, RECORDS, apart, w.index.p, nv, w.fields, w.positions.p, nullptr, tri, sorted);
        if (n == 0) break;
        for (int q = 0; q < n; q++) {
            const int fi = s.fOrder ? s.fOrder[(size_t)sorted[q]] : sorted[q];
            const char* tail = reinterpret_cast<const char*>(fi < w.shortUntil ? w.sharedTail : w.fields[fi].tail);
            WeldedFace& f = out[q];
            f.v[0] = tri[q].v0;
            f.v[1] = tri[q].v1;
            f.v[2] = tri[q].v2;
            std::memcpy(f.mp, tail + (offsetof(CFace, mp0) - FACE_TAIL), sizeof f.mp);
            std::memcpy(&f.nT, tail + (offsetof(CFace, nT) - FACE_TAIL), sizeof f.nT);
            std::memcpy(&f.nT2, tail + (offsetof(CFace, nT2) - FACE_TAIL), sizeof f.nT2);
            std::memcpy(&f.flag, tail + (offsetof(CFace, flag) - FACE_TAIL), sizeof f.flag);
        }
        to.faces(nf, out, n);
        nf += n;
    }
    if (nf == 0) return 0;
    for (int v = 0; v < kept; v += Team::POLL) {
        if (team.stopAt((size_t)v)) throw WeldCancelled{};
        to.vertices(v, o, w.survivors.p + v, std::min(Team::POLL, kept - v));
    }
    return nf;
}

}  // namespace

CObject3D* ConvertLinear(CObject3D* o, float a, float b, int mode) { return weldCore(o, a, b, mode, false, nullptr); }

CObject3D* ConvertLinear(CObject3D* o, float a, float b, int mode, bool (*stop)())
{
    return weldCore(o, a, b, mode, false, stop);
}

CObject3D* ConvertLinearVertexMapping(CObject3D* o, float a, float b) { return weldCore(o, a, b, 1, true, nullptr); }

CObject3D* ConvertLinear(CObject3D* o, float a, float b) { return ConvertLinear(o, a, b, 1); }

CObject3D* ConvertLinearA(CObject3D* o, float a, float b) { return ConvertLinear(o, a, b, 1); }

CObject3D* ConvertLinear(CObject3D* o) { return ConvertLinear(o, SMALLF, 0.001f, 1); }

CObject3D* ConvertLinearSel(CObject3D* o, float a, float b)
{
    CleanNaN(o);
    bool selected = false, unselected = false;
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].tag = o->Faces[j].tag2 ? 1 : 0;
        if (o->Faces[j].tag2) selected = true;
        else unselected = true;
    }
    if (selected && unselected) {
        CObject3D* sel = o->DuplicateSelected2(1);
        CObject3D* rest = o->DuplicateSelected2(0);
        CObject3D* welded = sel ? ConvertLinear(sel, a, b, 1) : nullptr;
        if (sel) ReleaseObject(sel);
        if (welded && rest) {
            rest->Add(welded);
            ReleaseObject(welded);
            return rest;
        }
        if (welded) ReleaseObject(welded);
        if (rest) ReleaseObject(rest);
        return o->Duplicate2();
    }
    if (!selected) return o->Duplicate2();
    return ConvertLinear(o, a, b, 1);
}

CObject3D* zConvertLinear(CObject3D* o, float a, float /*b*/)
{
    CleanNaN(o);
    if (o->nVertices <= 0 || !o->Vertices || o->nFaces <= 0 || !o->Faces) return nullptr;
    const int nv = o->nVertices;
    Team team(weldWorkers((int64_t)nv + o->nFaces));
    Scratch room;
    SortedView s;
    Groups g(o, false, nullptr, s, team, room);
    const Room<int> rep = mergeTable(o, s, g, nullptr, a, 0.0f, 4, false, team, room);
    team.end();  // the rest runs on this thread
    // Each merged vertex points at the survivor its match points at (matches come earlier, so
    // their entries are already final when rewritten in place).
    for (int l = 0; l < nv; l++) {
        const int m = rep[(size_t)l];
        if (m >= 0 && rep[(size_t)m] >= 0) rep[(size_t)l] = rep[(size_t)m];
    }
    auto corners = [&](int j, int c[3]) {
        const CFace& f = o->Faces[s.face(j)];
        c[0] = s.rank(f.v0, nv);
        c[1] = s.rank(f.v1, nv);
        c[2] = s.rank(f.v2, nv);
        return c[0] != c[1] && c[1] != c[2] && c[0] != c[2];
    };
    int nf = 0;
    for (int j = 0; j < o->nFaces; j++) {
        int c[3];
        if (corners(j, c)) nf++;
    }
    if (nf == 0) return nullptr;
    CObject3D* r = newZeroed(nv, nf);
    for (int i = 0; i < nv; i++) {
        CVertex& d = r->Vertices[i];
        d = o->Vertices[s.vertex(i)];
        if (rep[(size_t)i] >= 0) d.Stok = o->Vertices[s.vertex(rep[(size_t)i])].Stok;
    }
    int at = 0;
    for (int j = 0; j < o->nFaces; j++) {
        int c[3];
        if (!corners(j, c)) continue;
        const int fi = s.face(j);
        const CFace& f = o->Faces[fi];
        CFace& d = r->Faces[at++];
        d.Init(c[0], c[1], c[2]);
        copyFace(d, f);
        d.coef = s.coefAt(j, f, fi);
    }
    r->SetFaces();
    finishWeld(r, o);
    return r;
}

namespace {

// Whether the triangle a, b, c has no area beside its longest edge (its corners on one line):
// within a part in 10^6 of that edge's square, some ten times a float's rounding.
bool withoutArea(const CVector& a, const CVector& b, const CVector& c)
{
    const CVector n = vcross(vsub(b, a), vsub(c, a));
    const float e = std::max({vdist2(a, b), vdist2(b, c), vdist2(c, a)});
    return !(vdot(n, n) > 1e-12f * e * e);
}

// Splits away the faces of o whose corners lie on one line. Where a region's outline runs on
// straight through a point it keeps, its triangulation may cut an ear of three points of that run:
// a face of no area a, b, e (b between a and e) whose long side e -> a the face a, e, f on the
// other side runs back along. The two become a, b, f and b, e, f: the same surface cut at b, so
// the volume, the outline and the closing edges stay. Edges are matched by position (each
// region has its own copies of its points). Answers whether a face changed.
bool splitFlatFaces(CObject3D* o)
{
    std::vector<int> flat;
    auto P = [o](int v) -> const CVector& { return o->Vertices[v].Stok; };
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        if (withoutArea(P(f.v0), P(f.v1), P(f.v2))) flat.push_back(j);
    }
    if (flat.empty()) return false;
    // Position numbers of the points, and the directed edges by their pair of numbers.
    std::vector<int> id((size_t)o->nVertices, -1);
    std::unordered_map<uint64_t, std::vector<int>> byPosition;
    auto key = [](const CVector& p) {
        const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};  // -0 as 0
        uint32_t b[3];
        std::memcpy(b, c, sizeof b);
        return ((uint64_t)b[0] * 0x9E3779B97F4A7C15ull) ^ ((uint64_t)b[1] * 0xC2B2AE3D27D4EB4Full) ^ b[2];
    };
    for (int v = 0; v < o->nVertices; v++) {
        std::vector<int>& same = byPosition[key(P(v))];
        for (int u : same)
            if (vdist2(P(u), P(v)) == 0.0f) id[(size_t)v] = id[(size_t)u];
        if (id[(size_t)v] < 0) {
            id[(size_t)v] = v;
            same.push_back(v);
        }
    }
    std::unordered_map<uint64_t, int> byEdge;
    auto edge = [&](int a, int b) { return (uint64_t)(uint32_t)id[(size_t)a] << 32 | (uint32_t)id[(size_t)b]; };
    auto file = [&](int j, bool in) {
        const CFace& f = o->Faces[j];
        const int c[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            if (in) byEdge[edge(c[k], c[(k + 1) % 3])] = j;
            else byEdge.erase(edge(c[k], c[(k + 1) % 3]));
        }
    };
    for (int j = 0; j < o->nFaces; j++) file(j, true);
    bool changed = false;
    // A neighbour that is flat too is split in a later pass, once its own neighbour has been.
    for (int pass = 0; pass < 4 && !flat.empty(); pass++) {
        size_t left = 0;
        for (int j : flat) {
            CFace& f = o->Faces[j];
            const int c[3] = {f.v0, f.v1, f.v2};
            if (!withoutArea(P(c[0]), P(c[1]), P(c[2]))) continue;
            int longest = 0;
            float best = -1;
            for (int k = 0; k < 3; k++) {
                const float d = vdist2(P(c[(k + 2) % 3]), P(c[k]));
                if (d > best) {
                    best = d;
                    longest = k;
                }
            }
            const int a = c[longest], b = c[(longest + 1) % 3], e = c[(longest + 2) % 3];
            auto it = byEdge.find(edge(a, e));
            int far = -1;
            if (it != byEdge.end() && it->second != j) {
                const CFace& g = o->Faces[it->second];
                const int d[3] = {g.v0, g.v1, g.v2};
                for (int k = 0; k < 3; k++)
                    if (id[(size_t)d[k]] == id[(size_t)a] && id[(size_t)d[(k + 1) % 3]] == id[(size_t)e]) far = d[(k + 2) % 3];
            }
            // b must split the long side strictly inside, and the neighbour must have area.
            if (far < 0 || vdist2(P(a), P(b)) == 0.0f || vdist2(P(b), P(e)) == 0.0f || withoutArea(P(a), P(e), P(far))) {
                flat[left++] = j;
                continue;
            }
            const int m = it->second;
            file(j, false);
            file(m, false);
            CFace& g = o->Faces[m];
            f.v0 = a;
            f.v1 = b;
            f.v2 = far;
            g.v0 = b;
            g.v1 = e;
            g.v2 = far;
            file(j, true);
            file(m, true);
            changed = true;
        }
        if (left == flat.size()) break;
        flat.resize(left);
    }
    return changed;
}

}  // namespace

CObject3D* Optimize(CObject3D* o) { return Optimize(o, false); }

CObject3D* Optimize(CObject3D* o, bool keepSlivers)
{
    CObject3D* w = ConvertLinear(o, SMALLF, 0.001f, 1);
    if (!w) return nullptr;
    clearFaceMarks(w);
    CObject3D* r = w->OptimizeMeshBooleanTag(1, false, keepSlivers);
    if (!r) r = w->Duplicate2();
    ReleaseObject(w);
    if (splitFlatFaces(r)) {
        r->SetFaces();
        r->CalculateNormals(-1);
    }
    r->Group = o->Group;
    r->RefObject = o->RefObject;
    return r;
}

namespace {

float faceArea(const CFace& f)
{
    const CVector &p0 = f.p0->Calc, &p1 = f.p1->Calc, &p2 = f.p2->Calc;
    float ux = p1.x - p0.x, uy = p1.y - p0.y, uz = p1.z - p0.z;
    float vx = p2.x - p0.x, vy = p2.y - p0.y, vz = p2.z - p0.z;
    float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    return 0.5f * std::sqrt(cx * cx + cy * cy + cz * cz);
}

}  // namespace

float AverageArea(CObject3D* o)
{
    if (o->nFaces <= 0) return 0.0f;
    float s = 0;
    for (int j = 0; j < o->nFaces; j++) s += faceArea(o->Faces[j]);
    return s / (float)o->nFaces;
}

float MinimumArea(CObject3D* o)
{
    if (o->nFaces <= 0) return 0.0f;
    float m = 10000000.0f;
    for (int j = 0; j < o->nFaces; j++) m = std::min(m, faceArea(o->Faces[j]));
    return m;
}

CObject3D* ConvertLinearTag(CObject3D* obj, float dpos, float dmap)
{
    const int nv = obj->nVertices;
    for (int i = 0; i < nv; i++) obj->Vertices[i].tag = 0;
    for (int j = 0; j < obj->nFaces; j++) {
        const CFace& f = obj->Faces[j];
        for (int v : {f.v0, f.v1, f.v2})
            if (v >= 0 && v < nv) obj->Vertices[v].tag = f.tag;
    }
    // Grid keys over the bounding sphere; vertices meet only inside one key, so each vertex is
    // compared with the earlier vertices of its own key (in index order) only.
    float R2 = 0;
    for (int i = 0; i < nv; i++) {
        const CVector& p = obj->Vertices[i].Stok;
        float l2 = p.x * p.x + p.y * p.y + p.z * p.z;
        if (l2 > R2) R2 = l2;
    }
    const float R = std::sqrt(R2);
    const float s = R > 0 ? 256.0f / R : 0.0f;
    auto axis = [&](float x) {
        float t = x * s + 256.0f;
        return t >= 0.0f && t <= 512.0f ? (int)t : -1;
    };
    std::vector<int> key((size_t)nv);
    for (int i = 0; i < nv; i++) {
        const CVector& p = obj->Vertices[i].Stok;
        int xi = axis(p.x), yi = axis(p.y), zi = axis(p.z);
        key[(size_t)i] = xi < 0 || yi < 0 || zi < 0 ? -1 - i : (zi * 512 + yi) * 512 + xi;
        obj->Vertices[i].tag2 = key[(size_t)i];
    }
    std::vector<int> m((size_t)nv, -1);
    std::unordered_map<int, std::vector<int>> byKey;
    byKey.reserve((size_t)nv);
    const float p2 = dpos * dpos, m2 = dmap * dmap;
    for (int i = 0; i < nv; i++) {
        CVertex& vi = obj->Vertices[i];
        std::vector<int>& same = byKey[key[(size_t)i]];
        if (i >= 1 && vi.tag >= 0) {
            const int own = vi.tag;
            for (int j : same) {
                const CVertex& vj = obj->Vertices[j];
                if (!(dist2(vi.Stok, vj.Stok) < p2 && dist2(vi.Map, vj.Map) < m2)) continue;
                vi.tag = -1;
                if (vj.tag == own) {
                    m[(size_t)i] = j;
                    break;
                }
                vi.Stok = vj.Stok;
            }
        }
        same.push_back(i);
    }
    int kept = 0;
    for (int i = 0; i < nv; i++)
        if (m[(size_t)i] < 0) obj->Vertices[i].tag2 = kept++;
    auto newIndex = [&](int v) {
        if (v < 0 || v >= nv) return -1;
        return m[(size_t)v] < 0 ? obj->Vertices[v].tag2 : obj->Vertices[m[(size_t)v]].tag2;
    };
    int nf = 0;
    for (int j = 0; j < obj->nFaces; j++) {
        const CFace& f = obj->Faces[j];
        int a0 = newIndex(f.v0), a1 = newIndex(f.v1), a2 = newIndex(f.v2);
        if (a0 >= 0 && a1 >= 0 && a2 >= 0 && a0 != a1 && a1 != a2 && a0 != a2) nf++;
    }
    CObject3D* r = newZeroed(kept, nf);
    for (int i = 0, at = 0; i < nv; i++) {
        if (m[(size_t)i] >= 0) continue;
        const CVertex& s0 = obj->Vertices[i];
        CVertex& d = r->Vertices[at++];
        d.Stok = s0.Stok;
        d.Calc = s0.Calc;
        d.Norm = s0.Norm;
        d.NormCalc = s0.NormCalc;
        d.Map = s0.Map;
        d.Diffuse = s0.Diffuse;
        std::memcpy(d.Index, s0.Index, sizeof d.Index);
    }
    for (int j = 0, at = 0; j < obj->nFaces; j++) {
        const CFace& f = obj->Faces[j];
        int a0 = newIndex(f.v0), a1 = newIndex(f.v1), a2 = newIndex(f.v2);
        if (a0 < 0 || a1 < 0 || a2 < 0 || a0 == a1 || a1 == a2 || a0 == a2) continue;
        CFace& d = r->Faces[at++];
        d.Init(a0, a1, a2);
        d.Norm = f.Norm;
        d.NormCalc = f.NormCalc;
        d.tag = f.tag;
        d.nT = f.nT;
        d.nT2 = f.nT2;
        d.flag = f.flag;
        d.nL = f.nL;
        d.Tag3 = (short)(f.Tag3 & 0xFF);
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    r->Coo = obj->Coo;
    r->Rot = obj->Rot;
    CopyObjectName(r, obj);
    if (r->Rare.EitherMade(obj->Rare)) {
        std::memcpy(r->Rare->Params, obj->Rare->Params, sizeof r->Rare->Params);
        r->Rare->nPlanes = obj->Rare->nPlanes;
    }
    r->Attribut.CopyFirst(obj->Attribut, 16);
    r->Status = obj->Status;
    r->Status3 = obj->Status3;
    r->Status4 = obj->Status4;
    r->Env = obj->Env;
    r->Group = obj->Group;
    // The attribute text belongs to the welded object from now on (the input is freed after).
    r->KeyNames = obj->KeyNames;
    obj->KeyNames = nullptr;
    return r;
}

CObject3D* PostBoolCP(CObject3D* o)
{
    groupsIntoTags(o);
    CObject3D* r = ConvertLinearTag(o, SMALLF, SMALLF2);
    r->Group = o->Group;
    return r;
}

CObject3D* OptimizeCP(CObject3D* o)
{
    CObject3D* z = OptimizeZ(o);
    if (!z) return nullptr;
    groupsIntoTags(z);
    CObject3D* r = ConvertLinearTag(z, SMALLF, SMALLF2);
    ReleaseObject(z);
    r->Group = o->Group;
    return r;
}

CObject3D* OEF_Function(CObject3D* o, float x) { return OEF_Function(o, x, nullptr); }

CObject3D* OEF_Function(CObject3D* o, float x, bool (*stop)())
{
    // No scale to rebuild at, or no faces to weld (the weld would give nothing back): the copy.
    if (!(x > 0.0f) || !std::isfinite(x) || o->nVertices <= 0 || !o->Vertices || o->nFaces <= 0 || !o->Faces)
        return o->Duplicate2(stop);
    auto stopped = [stop](CObject3D* partial) {
        if (!stop || !stop()) return false;
        ReleaseObject(partial);
        return true;
    };
    CObject3D* c = o->Duplicate2(stop);
    if (!c) return nullptr;
    CMatrix S, I;
    S.Id();
    S.Scaling(1.0f / x, 1.0f / x, 1.0f / x);
    I.Id();
    c->Apply(S, I);
    if (stopped(c)) return nullptr;
    // The first weld joins the points that lie together at the object's own scale: at the
    // rebuild's, it joined the two sides of a thin part (a finger) and pinched them.
    CObject3D* w = ConvertLinear(c, SMALLF / x, SMALLF2 * 0.1f);
    ReleaseObject(c);
    if (!w) return o->Duplicate2(stop);
    if (stopped(w)) return nullptr;
    // The boolean clean-up's weld joins every two points closer than about 0.003 (here, at the
    // rebuild's scale): on a fine mesh that pinched it into edges met by four faces and opened
    // it. The short edges collapse instead, where the surface stays one, and the coplanar
    // regions are re-triangulated as the clean-up does, the faces of no area that leaves
    // repaired.
    CObject3D* k = CollapseShortEdges(w, std::sqrt(SMALLF), stop);
    ReleaseObject(w);
    if (!k) return nullptr;
    if (k->nFaces == 0) {
        ReleaseObject(k);
        return o->Duplicate2(stop);
    }
    const int unpaired = CountUnpairedEdges(k);
    CObject3D* t = k->OptimizeMeshBoolean_simple(stop);
    if (!t) {
        ReleaseObject(k);
        return nullptr;
    }
    t->Group = k->Group;
    t->Env = k->Env;
    if (stopped(t)) {
        ReleaseObject(k);
        return nullptr;
    }
    CObject3D* b = RepairDegenerateFaces(t, stop);
    if (!b) {
        ReleaseObject(k);
        return nullptr;
    }
    // A region that the collapse folded over itself re-triangulates into faces laid over each
    // other, whose edges no longer close the surface: the collapsed faces stay as they are.
    if (b->nFaces == 0 || CountUnpairedEdges(b) > unpaired) {
        ReleaseObject(b);
        b = k;
    } else {
        ReleaseObject(k);
    }
    S.Id();
    S.Scaling(x, x, x);
    b->Apply(S, I);
    CObject3D* r = ConvertLinear(b, SMALLF, SMALLF2 * 0.1f);
    ReleaseObject(b);
    if (!r) return o->Duplicate2(stop);
    if (stopped(r)) return nullptr;
    CopyObjectName(r, o);
    r->Group = o->Group;
    return r;
}

namespace {

void clearMarks(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag = 0;
        o->Vertices[i].tag2 = 0;
    }
    clearFaceMarks(o);
}

// A face the clean-up removes: a bad or repeated index, an edge of at most SMALLF, a flat face
// (two corners whose edges run the same way within SMALLF2: the third corner lies between them,
// whichever corner that is), a stored normal shorter than 0.5, or a fold: a neighbour turned back
// onto it (normals opposite within SMALLF2; an edge merely sharper than a right angle, as CAD
// parts have, is no fault).
bool faceToRemove(const CObject3D* o, int j)
{
    const CFace& f = o->Faces[j];
    const int nv = o->nVertices;
    const int v[3] = {f.v0, f.v1, f.v2};
    for (int k = 0; k < 3; k++)
        if (v[k] < 0 || v[k] >= nv || v[k] == v[(k + 1) % 3]) return true;
    if (vdot(f.Norm, f.Norm) < 0.25f) return true;
    for (int n : {f.f01, f.f12, f.f20})
        if (n >= 0 && n < o->nFaces && vdot(f.Norm, o->Faces[n].Norm) < -(1.0f - SMALLF2)) return true;
    CVector p[3];
    for (int k = 0; k < 3; k++) p[k] = o->Vertices[v[k]].Stok;
    CVector e[3];  // e[k]: from corner k to corner k + 1
    for (int k = 0; k < 3; k++) {
        e[k] = vsub(p[(k + 1) % 3], p[k]);
        if (!(vdot(e[k], e[k]) > SMALLF * SMALLF)) return true;
        e[k] = vscale(e[k], 1.0f / std::sqrt(vdot(e[k], e[k])));
    }
    int flat = 0;  // corners whose two edges leave in the same direction
    for (int k = 0; k < 3; k++)
        if (-vdot(e[k], e[(k + 2) % 3]) > 1.0f - SMALLF2) flat++;
    return flat >= 2;
}

// Marks (face tag 1) the faces faceToRemove names; the count marked. Neighbours are found through
// shared positions: the re-triangulation gives lone faces vertices of their own.
int markFacesToRemove(CObject3D* o)
{
    clearMarks(o);
    o->SetF012Near();
    int n = 0;
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].tag = faceToRemove(o, j) ? 1 : 0;
        n += o->Faces[j].tag;
    }
    return n;
}

}  // namespace

CObject3D* DEF_Function(CObject3D* obj)
{
    CObject3D* w = ConvertLinear(obj, SMALLF, SMALLF2);
    if (!w) return nullptr;
    CObject3D* o = w->OptimizeMeshBoolean_simple();
    ReleaseObject(w);
    if (!o) return nullptr;
    markFacesToRemove(o);
    CObject3D* d = o->DuplicateSelected2(0);
    ReleaseObject(o);
    // Every face marked: nothing is left to clean (keeping them would keep every bad face).
    if (!d) return nullptr;
    o = ConvertLinear(d, SMALLF, SMALLF2);
    ReleaseObject(d);
    if (!o) return nullptr;
    // The last re-triangulation may fan through straight corners (faces without area): then the
    // weld of the kept faces is the result.
    CObject3D* r = o->OptimizeMeshBoolean_simple();
    if (r && (r->nFaces <= 0 || markFacesToRemove(r) > 0)) {
        ReleaseObject(r);
        r = nullptr;
    }
    if (r) ReleaseObject(o);
    else r = o;
    clearMarks(r);
    r->Group = obj->Group;
    return r;
}

void ResetWO(CObject3D* o)
{
    o->Modified = 1;
    clearFaceMarks(o);
    CVector mn, mx;
    mn.Init(10000000.0f, 10000000.0f, 10000000.0f);
    mx.Init(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        mn.x = std::min(mn.x, p.x);
        mn.y = std::min(mn.y, p.y);
        mn.z = std::min(mn.z, p.z);
        mx.x = std::max(mx.x, p.x);
        mx.y = std::max(mx.y, p.y);
        mx.z = std::max(mx.z, p.z);
    }
    o->BoxMin = mn;
    o->BoxMax = mx;
}

int ConvertLinearInto(CObject3D* o, float a, float b, bool (*stop)(), WeldReceiver& to)
{
    if (!o || o->nVertices <= 0 || !o->Vertices || o->nFaces <= 0 || !o->Faces) return 0;
    // The path writeInOrder takes after byBits in weldPasses, and no other.
    if (weldWorkers((int64_t)o->nVertices + o->nFaces) != 1 || o->nKeys > 0 || !InOrderWeld::byBitsTolerances(a, b) ||
        someSelected(o))
        return -1;
    try {
        Team team(1, stop);
        Scratch room;
        SortedView s;
        InOrderWeld bits;
        if (bits.byBits(o, a, b, s, team, room, false) <= 0) return -1;
        if (!to.room(bits.kept, o->nFaces)) return 0;
        return handOn(o, s, bits, team, to);
    } catch (const WeldCancelled&) {
        return 0;
    }
}
