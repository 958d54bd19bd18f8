// Large working arrays: the first touch of fresh memory costs a page fault per 4 KB page, which
// for arrays of hundreds of megabytes (the result of a bevel or a weld of a million faces) costs
// more than filling them. Such arrays are asked to be backed by large pages where the system
// offers them (a request the system may ignore; contents and behaviour are unchanged).
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

// Asks for large pages over [p, p + bytes) when it spans several of them and the system has free
// blocks of a large page for all of it; call before the first write to the memory. Without
// such blocks at hand the system would make them in the page faults by moving memory about (on a
// loaded machine short of memory, hundreds of milliseconds in one fault, which no stop can cut
// short): the array then gets small pages.
void AdviseLargeArray(void* p, size_t bytes);
// The same for a range kept between uses (ReserveLargeRange), of which `fresh` bytes may have to
// be made anew (the part its uses reach, which the system may have taken back meanwhile): without
// blocks for those at hand the advice is taken back, so that its pages made next come small.
// `large` says whether the range holds the advice for large pages (true after ReserveLargeRange)
// and follows it: the system is told only when the advice changes (a system call at every use,
// with the advice it already holds, cost a small weld a few percent).
void AdviseLargeRange(void* p, size_t bytes, size_t fresh, bool& large);
// The bytes of free memory in blocks of `block` bytes or more, from the text of the system's table
// of free blocks (/proc/buddyinfo: a line per memory zone, "Node 0, zone Normal" and the counts of
// free blocks of 1, 2, 4, ... pages of `page` bytes); -1 when the text holds no zone line.
long long FreeBytesInBlocks(const char* table, size_t page, size_t block);
// The same test holds under a memory limit (a container's, a session slice's): a large page is
// charged to the limit whole, and with less room under it than the array needs, each fault of one
// waits while the system takes pages back under the limit (a quarter of a second in one fault,
// seen under a cancel). RoomUnderMemoryLimits gives the least room (limit less usage) over the
// process's memory cgroup and those above it, from the text of /proc/self/cgroup (lines
// "id:controllers:path"; a "memory" controller line for the separate hierarchy, "0::" for the
// unified one), reading each cgroup's files through `value` (the file's number; false when the
// file is missing or sets no limit); -1 when no cgroup has a limit.
long long RoomUnderMemoryLimits(const char* cgroups, const std::function<bool(const std::string& file, long long& v)>& value);

// Memory kept for later use whose contents are no longer needed: the system may take its pages
// back when it runs short (they then read as zeros, made anew on the next touch); until it does,
// the next use finds them made.
void LendLargeArray(void* p, size_t bytes);

// The program's heap settings (set by its main, and by the benchmarks that time its readers, for
// both readers alike): memory freed at the heap's top is kept for later allocations, up to
// 256 MB, instead of going back to the system at once, and blocks of every size come from the
// heap. A model read makes and releases tens of megabytes of records; given back after each read,
// the next one paid a page fault and a clearing for every page of them. Blocks above 32 MB, mapped
// apart from the heap, went back at each release: the scene build of a million faces, whose
// working arrays are of that size, spent a sixth of its time making their pages anew.
void KeepFreedMemory();

// Address space for `bytes` of working memory, asked for large pages (AdviseLargeRange may take
// that back), whose pages are made (as zeros) where first touched; null when the system refuses it. It is never given back: kept for
// the program's life, lent between uses as above.
void* ReserveLargeRange(size_t bytes);

// Record arrays of at least 32 MB freed by objects are kept for the next arrays of about their
// size, up to 1 GB of them, lent to the system meanwhile (LendLargeArray). A model of a million
// faces freed and read again otherwise made every page of its records fresh, whose clearing cost
// more than writing the records; with the arrays kept, only pages the system took back in the
// meantime are made anew. A weld of a million-face soup frees 468 MB of input and 198 MB of
// result: within 512 MB the result's arrays went first, and the next weld made its result fresh.
// KeepLargeArray takes p, an array of `bytes` from new[] of a record type without a destructor;
// false when it is not kept (the caller deletes it). TakeLargeArray gives a kept array of
// `bytes` to `2 * bytes`, contents left over from its last use, or null.
bool KeepLargeArray(void* p, size_t bytes);
void* TakeLargeArray(size_t bytes);

// An allocator whose resizing leaves new elements of a trivial type unwritten, for arrays whose
// every element is written before it is read (a value-initialising resize clears them first, and
// a large array then pays for its fresh pages twice). With ADVISE, its arrays are advised as
// above.
template <class T, bool ADVISE = true>
struct Unwritten : std::allocator<T> {
    T* allocate(std::size_t n) {
        T* p = std::allocator<T>::allocate(n);
        if (ADVISE) AdviseLargeArray(p, n * sizeof(T));
        return p;
    }
    template <class U>
    struct rebind {
        using other = Unwritten<U, ADVISE>;
    };
    Unwritten() = default;
    template <class U>
    Unwritten(const Unwritten<U, ADVISE>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

// Reserves room for n elements in an empty vector and advises it as above.
template <class T>
void ReserveLarge(std::vector<T>& v, size_t n)
{
    v.reserve(n);
    AdviseLargeArray(v.data(), v.capacity() * sizeof(T));
}

// v made n copies of `value`. With `stop`, into an array asked for large pages, a piece of about
// 4 MB at a time, asking before each: false once it said so. The tables of a mesh of millions of
// faces are hundreds of megabytes, whose first writes took a second under load.
template <class T>
bool FillLarge(std::vector<T>& v, size_t n, const T& value, bool (*stop)())
{
    if (!stop) {
        v.assign(n, value);
        return true;
    }
    v.clear();
    ReserveLarge(v, n);
    const size_t piece = std::max<size_t>(1, ((size_t)4 << 20) / sizeof(T));
    while (v.size() < n) {
        if (stop()) return false;
        v.resize(std::min(n, v.size() + piece), value);
    }
    return true;
}

// Large arrays that an operation stopped by its caller no longer needs, freed on a background
// thread: giving a gigabyte or two of small pages back to the system takes a few hundred
// milliseconds under load, which a cancelled command spent before it could return.
// FreeLargeLater takes a vector's memory (v left empty; small ones are freed at once);
// AwaitLargeFrees returns once everything handed over is freed: the commands call it before they
// start, so the memory is back before the next one needs it, and the program's end waits too.
// LargeFreesPending: the bytes handed over and not freed yet.
void FreeLargeArraysLater(std::function<void()> release, size_t bytes);
void AwaitLargeFrees();
size_t LargeFreesPending();

// Free for an object of an operation that a stop ended: its vertex and face records (hundreds of
// megabytes on a mesh of millions of faces) are kept or deleted as Free does, behind the
// caller's return; the rest goes at once. The object is left empty, for the caller to delete.
class CObject3D;
void FreeObjectLater(CObject3D* o);

// The same for a block from malloc or calloc (p may be null; small ones are freed at once), and
// for an object that owns large arrays (a grid of millions of cells, each with its own small
// list: deleting it frees them one by one), deleted on that thread whatever its size.
void FreeBlockLater(void* p, size_t bytes);
template <class T>
void DeleteLater(T* p, size_t bytes)
{
    if (p) FreeLargeArraysLater([p] { delete p; }, bytes);
}

// On the way out of a scope, `release` (which hands what the scope built to the frees above) runs
// when `stopped()` says the scope's operation was stopped; nothing runs otherwise. Freeing the
// grids, builders and candidate lists of a mesh of millions of faces took tens to hundreds of
// milliseconds before a cancelled command could return.
template <class S, class F>
class LeftoversIfStopped {
public:
    LeftoversIfStopped(S s, F f) : stopped(std::move(s)), release(std::move(f)) {}
    ~LeftoversIfStopped()
    {
        if (stopped()) release();
    }
    LeftoversIfStopped(const LeftoversIfStopped&) = delete;
    LeftoversIfStopped& operator=(const LeftoversIfStopped&) = delete;

private:
    S stopped;
    F release;
};

template <class T>
void FreeLargeLater(std::vector<T>& v)
{
    const size_t bytes = v.capacity() * sizeof(T);
    if (bytes < ((size_t)32 << 20)) {
        std::vector<T>().swap(v);
        return;
    }
    auto* held = new std::vector<T>();
    held->swap(v);
    FreeLargeArraysLater([held] { delete held; }, bytes);
}
