#include "core/zerotable.h"

#include "core/addresscheck.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

// LeakSanitizer reads the allocator's blocks, not mappings of our own: a process running it (the
// sanitizer flavour; fuzz targets linked with these libraries built without it) is told where the
// tables that hold pointers are.
extern "C" void __lsan_register_root_region(const void* p, size_t size) __attribute__((weak));
extern "C" void __lsan_unregister_root_region(const void* p, size_t size) __attribute__((weak));

namespace {
size_t Page()
{
    static const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return page;
}

// Tables start aligned for any record.
constexpr size_t ALIGN = alignof(std::max_align_t);

// The mapping of a table of `bytes`: its pages between the guard pages, and the unused bytes
// before the table (after the leading guard page) and after it (before the trailing one).
struct Span {
    size_t inner;
    size_t lead;
    size_t tail;
};

Span SpanOf(size_t bytes)
{
    const size_t page = Page();
    const size_t inner = (bytes + page - 1) / page * page;
    const size_t lead = (inner - bytes) / ALIGN * ALIGN;
    return Span{inner, lead, inner - bytes - lead};
}
}  // namespace

void* MapZeroedTable(size_t bytes, bool holdsPointers)
{
    if (bytes == 0 || bytes > SIZE_MAX / 2) return nullptr;
    const size_t page = Page();
    const Span span = SpanOf(bytes);
    void* all = mmap(nullptr, span.inner + 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (all == MAP_FAILED) return nullptr;
    char* usable = (char*)all + page;
    if (mprotect(usable, span.inner, PROT_READ | PROT_WRITE) != 0) {
        munmap(all, span.inner + 2 * page);
        return nullptr;
    }
    char* table = usable + span.lead;
    if (span.lead) MarkUnaddressable(usable, span.lead);
    if (span.tail) MarkUnaddressable(table + bytes, span.tail);
    if (holdsPointers && __lsan_register_root_region) __lsan_register_root_region(table, bytes);
    return table;
}

void UnmapZeroedTable(void* table, size_t bytes, bool holdsPointers)
{
    if (!table) return;
    if (holdsPointers && __lsan_unregister_root_region) __lsan_unregister_root_region(table, bytes);
    const size_t page = Page();
    const Span span = SpanOf(bytes);
    char* usable = (char*)table - span.lead;
    // The next mapping at these addresses starts addressable.
    if (span.lead) MarkAddressable(usable, span.lead);
    if (span.tail) MarkAddressable((char*)table + bytes, span.tail);
    munmap(usable - page, span.inner + 2 * page);
}
