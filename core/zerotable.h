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
// zeroed table kept for the process's life: `T (&name)[N] = ZeroedArray<T[N]>();` in place of
// `T name[N];` (and `extern T (&name)[N];` where it is declared). Indexing and sizeof read the
// same; the process maps it at its start, as it would clear it in its zeroed data, but neither
// touches its pages nor has LeakSanitizer read them at exit (nothing in it can keep a block alive).
// Not for arrays read by other files' static initialisers, which may run before it is bound.
template <class A>
A& ZeroedArray()
{
    static_assert(std::is_array<A>::value && std::is_trivial<std::remove_all_extents_t<A>>::value,
                  "an array of plain records");
    void* table = MapZeroedTable(sizeof(A), false);
    if (!table) {
        fprintf(stderr, "kestomar: no memory for a table of %zu bytes\n", sizeof(A));
        abort();
    }
    return *static_cast<A*>(table);
}
