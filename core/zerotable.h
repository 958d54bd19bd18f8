// Fixed tables of plain records that a run mostly leaves untouched (a scene's per-object tables,
// the script editor's text and line tables): each is a mapping of its own, whose pages the kernel
// makes, as zeros, where first touched, so a process pays nothing for the pages it never writes.
// Under AddressSanitizer this also spares what a block of its allocator costs at that size: the
// guard marks written over the whole block's shadow when it is made and again when it is freed,
// tens of megabytes at each start and exit of a process holding such tables. An inaccessible page
// lies before and after each table, its end less than 16 bytes from the following one (its start
// aligned for any record), so an access running past either end stops the process; under
// AddressSanitizer the bytes between a table and its guard pages are unaddressable too, and any
// access beyond its ends is reported with its stack.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

// `bytes` of zeroed memory, or null when the system refuses them. A table that holds pointers to
// allocated blocks is shown to LeakSanitizer (where it runs) as a root region until it is
// unmapped, as the allocator's blocks are seen: the blocks it alone points to are not leaked.
void* MapZeroedTable(size_t bytes, bool holdsPointers);

// Gives back a table of MapZeroedTable with the same `bytes` and `holdsPointers`; null is ignored.
void UnmapZeroedTable(void* table, size_t bytes, bool holdsPointers);

// A file-scope array of plain records without pointers that most processes never touch, as a
// zeroed table kept for the process's life: `ZeroedArray<T[N]> name;` in place of `T name[N];`
// (and `extern ZeroedArray<T[N]> name;` where it is declared). Indexing, range-for and the decay
// to a pointer read the same; the size in bytes is `name.size_bytes()` (sizeof names the handle).
// The handle is constant-initialised (no code runs for it at the process's start) and maps the
// table at its first use, so another file's static initialiser may use it whatever the order of
// initialisation across files; two threads using it first at once share one table. Neither the
// start nor LeakSanitizer's exit scan touches its pages (nothing in it can keep a block alive).
template <class A>
class ZeroedArray {
    static_assert(std::is_array<A>::value && std::is_trivial<std::remove_all_extents_t<A>>::value,
                  "an array of plain records");

public:
    using Row = std::remove_extent_t<A>;

    constexpr ZeroedArray() = default;
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;

    A& get() const
    {
        A* t = table.load(std::memory_order_acquire);
        return t ? *t : bind();
    }
    operator A&() const { return get(); }
    // Any integer type, so that no built-in subscript through the decay competes with it.
    template <class I>
    Row& operator[](I i) const
    {
        static_assert(std::is_integral<I>::value || std::is_enum<I>::value, "an index");
        return get()[i];
    }
    Row* begin() const { return get(); }
    Row* end() const { return get() + std::extent<A>::value; }
    static constexpr size_t size() { return std::extent<A>::value; }
    static constexpr size_t size_bytes() { return sizeof(A); }

private:
    A& bind() const
    {
        void* mapped = MapZeroedTable(sizeof(A), false);
        if (!mapped) {
            fprintf(stderr, "kestomar: no memory for a table of %zu bytes\n", sizeof(A));
            abort();
        }
        A* none = nullptr;
        if (table.compare_exchange_strong(none, static_cast<A*>(mapped), std::memory_order_acq_rel)) return *static_cast<A*>(mapped);
        UnmapZeroedTable(mapped, sizeof(A), false);  // another thread bound it first
        return *none;
    }

    mutable std::atomic<A*> table{nullptr};
};
