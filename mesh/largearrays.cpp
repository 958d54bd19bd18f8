#include "mesh/largearrays.h"

#include <cstdint>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>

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

namespace {

constexpr size_t KEPT_SMALLEST = size_t(32) << 20, KEPT_MOST = size_t(1024) << 20;

struct KeptArrays {
    std::mutex lock;
    struct Entry {
        void* p;
        size_t bytes;
    };
    std::vector<Entry> entries;  // oldest first
    size_t bytes = 0;
};

// Never destroyed: objects freed while the program ends still find it.
KeptArrays& Kept()
{
    static KeptArrays* kept = new KeptArrays;
    return *kept;
}

}  // namespace

bool KeepLargeArray(void* p, size_t bytes)
{
    if (!p || bytes < KEPT_SMALLEST || bytes > KEPT_MOST) return false;
    LendLargeArray(p, bytes);
    std::vector<void*> dropped;
    {
        KeptArrays& k = Kept();
        std::lock_guard<std::mutex> hold(k.lock);
        while (k.bytes + bytes > KEPT_MOST) {
            dropped.push_back(k.entries.front().p);
            k.bytes -= k.entries.front().bytes;
            k.entries.erase(k.entries.begin());
        }
        k.entries.push_back({p, bytes});
        k.bytes += bytes;
    }
    for (void* d : dropped) ::operator delete[](d);
    return true;
}

void* TakeLargeArray(size_t bytes)
{
    if (bytes < KEPT_SMALLEST) return nullptr;
    KeptArrays& k = Kept();
    std::lock_guard<std::mutex> hold(k.lock);
    size_t best = k.entries.size();
    for (size_t i = 0; i < k.entries.size(); i++)
        if (k.entries[i].bytes >= bytes && k.entries[i].bytes / 2 <= bytes &&
            (best == k.entries.size() || k.entries[i].bytes < k.entries[best].bytes))
            best = i;
    if (best == k.entries.size()) return nullptr;
    void* p = k.entries[best].p;
    k.bytes -= k.entries[best].bytes;
    k.entries.erase(k.entries.begin() + (std::ptrdiff_t)best);
    return p;
}
