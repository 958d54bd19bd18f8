// Memory the program keeps but does not use at the moment (a freed body's place in its block, the
// bytes between a table and its guard pages) marked unaddressable for AddressSanitizer, which then
// reports an access to it with its stack as it would one to freed memory; nothing without it.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_poison_memory_region(const volatile void* p, size_t size);
extern "C" void __asan_unpoison_memory_region(const volatile void* p, size_t size);
#endif

inline void MarkUnaddressable(const void* p, size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    __asan_poison_memory_region(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

// Addressable again, before the memory is used or given back (a later allocation there starts
// addressable).
inline void MarkAddressable(const void* p, size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}
