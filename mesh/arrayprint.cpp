// Eight 64-bit lanes, each stripe of 64 bytes added as a product of its words' two halves
// against a key that depends on the stripe's place in its block of 1024 bytes, and the word
// itself into the neighbouring lane; each block ends with a scramble of the lanes. Moving a
// stripe within a block changes its key, moving it to another block changes what the scrambles
// do to it: reordered records give another digest. The lanes go through the widest vector unit
// the processor has; every path computes the same 64-bit lane values.
#include "mesh/arrayprint.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ARRAY_PRINT_X86 1
#endif

std::atomic<bool> ARRAY_PRINT_PORTABLE{false};

namespace {

constexpr uint64_t PRIME = 0x9E3779B1ull;

struct PrintKeys {
    uint64_t k[24];
    constexpr PrintKeys() : k() {
        uint64_t s = 0x243F6A8885A308D3ull;
        for (uint64_t& v : k) {
            s += 0x9E3779B97F4A7C15ull;
            uint64_t z = s;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            v = z ^ (z >> 31);
        }
    }
};
constexpr PrintKeys KEYS;

// Stripes s0 .. s1 - 1 of the block at b (keys of those places), without the scramble.
void stripesPortable(uint64_t* acc, const unsigned char* b, int s0, int s1) {
    for (int s = s0; s < s1; s++)
        for (int l = 0; l < 8; l++) {
            uint64_t d;
            std::memcpy(&d, b + 64 * s + 8 * l, 8);
            const uint64_t dk = d ^ KEYS.k[s + l];
            acc[l ^ 1] += d;
            acc[l] += (dk & 0xFFFFFFFFull) * (dk >> 32);
        }
}

void scramblePortable(uint64_t* acc) {
    for (int l = 0; l < 8; l++) {
        uint64_t a = acc[l];
        a ^= a >> 47;
        a ^= KEYS.k[16 + l];
        acc[l] = a * PRIME;
    }
}

void blocksPortable(uint64_t* acc, const unsigned char* p, size_t blocks) {
    for (size_t i = 0; i < blocks; i++) {
        stripesPortable(acc, p + i * ArrayPrint::BLOCK, 0, 16);
        scramblePortable(acc);
    }
}

#ifdef ARRAY_PRINT_X86
__attribute__((target("avx2"))) void blocksAvx2(uint64_t* acc, const unsigned char* p, size_t blocks) {
    __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc));
    __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + 4));
    const __m256i prime = _mm256_set1_epi64x((long long)PRIME);
    const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(KEYS.k + 16));
    const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(KEYS.k + 20));
    for (size_t i = 0; i < blocks; i++) {
        const unsigned char* b = p + i * ArrayPrint::BLOCK;
        for (int s = 0; s < 16; s++) {
            const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 64 * s));
            const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 64 * s + 32));
            const __m256i k0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(KEYS.k + s));
            const __m256i k1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(KEYS.k + s + 4));
            const __m256i x0 = _mm256_xor_si256(d0, k0), x1 = _mm256_xor_si256(d1, k1);
            a0 = _mm256_add_epi64(a0, _mm256_mul_epu32(x0, _mm256_srli_epi64(x0, 32)));
            a1 = _mm256_add_epi64(a1, _mm256_mul_epu32(x1, _mm256_srli_epi64(x1, 32)));
            a0 = _mm256_add_epi64(a0, _mm256_shuffle_epi32(d0, 0x4E));
            a1 = _mm256_add_epi64(a1, _mm256_shuffle_epi32(d1, 0x4E));
        }
        a0 = _mm256_xor_si256(_mm256_xor_si256(a0, _mm256_srli_epi64(a0, 47)), s0);
        a1 = _mm256_xor_si256(_mm256_xor_si256(a1, _mm256_srli_epi64(a1, 47)), s1);
        a0 = _mm256_add_epi64(_mm256_mul_epu32(a0, prime),
                              _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a0, 32), prime), 32));
        a1 = _mm256_add_epi64(_mm256_mul_epu32(a1, prime),
                              _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a1, 32), prime), 32));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc), a0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + 4), a1);
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

void blocks(uint64_t* acc, const unsigned char* p, size_t n) {
    if (n == 0) return;
#ifdef ARRAY_PRINT_X86
    if (!ARRAY_PRINT_PORTABLE.load(std::memory_order_relaxed) && hasAvx2()) return blocksAvx2(acc, p, n);
#endif
    blocksPortable(acc, p, n);
}

}  // namespace

ArrayPrint::ArrayPrint() {
    for (int l = 0; l < 8; l++) acc[l] = KEYS.k[l] ^ KEYS.k[23 - l];
}

void ArrayPrint::add(const void* p, size_t n) {
    if (!p || n == 0) return;
    const unsigned char* b = static_cast<const unsigned char*>(p);
    total += n;
    if (held) {
        const size_t take = n < BLOCK - held ? n : BLOCK - held;
        std::memcpy(tail + held, b, take);
        held += take;
        b += take;
        n -= take;
        if (held < BLOCK) return;
        blocks(acc, tail, 1);
        held = 0;
    }
    blocks(acc, b, n / BLOCK);
    b += n / BLOCK * BLOCK;
    n %= BLOCK;
    std::memcpy(tail, b, n);
    held = n;
}

uint64_t ArrayPrint::digest() const {
    uint64_t a[8];
    std::memcpy(a, acc, sizeof a);
    // The last part block: its whole stripes, then its last bytes as a stripe padded with zeros
    // (the length, mixed in below, tells the padding from zeros of the data).
    unsigned char last[BLOCK] = {};
    std::memcpy(last, tail, held);
    stripesPortable(a, last, 0, (int)((held + 63) / 64));
    uint64_t h = 1469598103934665603ull ^ total;
    for (uint64_t v : a) {
        h = (h ^ v) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
}

uint64_t ArrayDigest(const void* p, size_t n) {
    ArrayPrint a;
    a.add(p, n);
    return a.digest();
}
