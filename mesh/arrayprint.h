// A fast hash of large arrays (a mesh's vertex and face records), fed in pieces: the digest is the
// same wherever the pieces are cut, so a copy loop can hash each piece it has just read while it
// is still in the cache, and a later pass over the same bytes in one go gives the same digest.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct ArrayPrint {
    static constexpr size_t BLOCK = 1024;  // 16 stripes of 8 lanes of 8 bytes
    uint64_t acc[8];
    uint64_t total = 0;
    size_t held = 0;
    unsigned char tail[BLOCK];

    ArrayPrint();
    void add(const void* p, size_t n);
    uint64_t digest() const;
};

// The digest of n bytes at p in one piece.
uint64_t ArrayDigest(const void* p, size_t n);

// Tests: true takes the portable lane loop instead of the processor's vector one (the same digests).
extern std::atomic<bool> ARRAY_PRINT_PORTABLE;
