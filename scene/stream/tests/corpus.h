// Test and benchmark inputs: text, RGBA pixels, mesh-like float records and random bytes, made by
// a fixed generator so every run packs the same bytes.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace corpus {

// Xorshift step that updates the caller's state in place. The seed must be nonzero, since zero
// would map to itself forever.
inline uint32_t next(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

inline std::vector<unsigned char> text(size_t n, uint32_t seed = 1) {
    static const char* words[] = {"the", "scene", "object", "vertex", "face", "light", "shadow", "map",
                                  "texture", "and", "of", "a", "render", "buffer", "script", "function",
                                  "return", "float", "int", "while", "for", "if", "else", "{", "}", ";\n"};
    std::vector<unsigned char> v;
    v.reserve(n);
    while (v.size() < n) {
        const char* w = words[next(seed) % (sizeof words / sizeof words[0])];
        for (const char* c = w; *c && v.size() < n; c++) v.push_back((unsigned char)*c);
        // The check keeps the size exactly n even when the last word fills the buffer.
        if (v.size() < n) v.push_back(' ');
    }
    return v;
}

inline std::vector<unsigned char> pixels(size_t n, uint32_t seed = 2) {
    std::vector<unsigned char> v(n);
    for (size_t k = 0; k < n; k++) {
        size_t px = k / 4, c = k % 4, x = px % 512, y = px / 512;
        // Each channel mixes x and y with its own weights: x = 100, y = 20 gives 40, 60 and 80 for
        // channels 0 to 2.
        int base = c == 3 ? 255 : (int)((x * (c + 1) + y * (3 - c)) / 4);
        // Adds noise of 0 to 4, and the cast wraps modulo 256, so an alpha of 255 + 3 is stored as
        // 2.
        v[k] = (unsigned char)(base + (next(seed) % 5));
    }
    return v;
}

inline std::vector<unsigned char> floats(size_t n, uint32_t seed = 3) {
    std::vector<unsigned char> v(n);
    size_t k = 0;
    int i = 0;
    while (k < n) {
        // position, normal, mapping of a vertex on a wavy grid
        float rec[8] = {(float)(i % 100), std::sin(i * 0.01f) * 10.0f, (float)(i / 100),
                        0.0f, 1.0f, 0.0f, (i % 100) / 100.0f, (float)(next(seed) % 1000) / 1000.0f};
        // The last record is cut to fit: n = 40 takes one full 32-byte record and then 8 bytes of
        // the second.
        size_t m = n - k < sizeof rec ? n - k : sizeof rec;
        memcpy(&v[k], rec, m);
        k += m;
        i++;
    }
    return v;
}

inline std::vector<unsigned char> random(size_t n, uint32_t seed = 4) {
    std::vector<unsigned char> v(n);
    // Keeps the low byte of each 32-bit step, so one generator call is spent per output byte.
    for (auto& b : v) b = (unsigned char)next(seed);
    return v;
}

}  // namespace corpus
