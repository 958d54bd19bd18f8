// Little-endian values appended to a byte buffer: the binary model writers build their files in
// one, then save it whole.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class ByteWriter {
public:
    std::vector<unsigned char> b;

    void byte(unsigned char c) { b.push_back(c); }
    void u16(uint16_t v) {
        b.push_back((unsigned char)v);
        b.push_back((unsigned char)(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; i++) b.push_back((unsigned char)(v >> (8 * i)));
    }
    void i32(int v) { u32((uint32_t)v); }
    void f32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        u32(u);
    }
    // n bytes as they are (a tag, a name with its zero).
    void text(const char* s, size_t n) {
        for (size_t i = 0; i < n; i++) b.push_back((unsigned char)s[i]);
    }
};
