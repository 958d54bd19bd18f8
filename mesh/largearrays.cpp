#include "mesh/largearrays.h"

#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>

void AdviseLargeArray(void* p, size_t bytes)
{
    const uintptr_t page = 4096, large = 2u << 20;
    if (!p || bytes < 2 * large) return;
    const uintptr_t a = ((uintptr_t)p + page - 1) & ~(page - 1), e = ((uintptr_t)p + bytes) & ~(page - 1);
    if (e <= a) return;
    // Advice only: a system without large pages refuses it, and nothing changes.
    (void)madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
}

void LendLargeArray(void* p, size_t bytes)
{
    const uintptr_t page = 4096;
    if (!p) return;
    const uintptr_t a = ((uintptr_t)p + page - 1) & ~(page - 1), e = ((uintptr_t)p + bytes) & ~(page - 1);
    if (e <= a) return;
    (void)madvise(reinterpret_cast<void*>(a), e - a, MADV_FREE);
}

void KeepFreedMemory()
{
    (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the heap takes
    (void)mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

void* ReserveLargeRange(size_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    AdviseLargeArray(p, bytes);
    return p;
}
