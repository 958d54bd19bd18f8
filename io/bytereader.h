// A bounded little-endian cursor over a file held in memory: the binary readers walk untrusted
// data with it. A read past the end gives zeros and sets `bad`, so a reader checks once per record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class ByteReader {
public:
    const unsigned char* data;
    size_t size;
    size_t at = 0;
    bool bad = false;

    ByteReader(const unsigned char* d, size_t n) : data(d), size(n) {}

    size_t left() const { return at <= size ? size - at : 0; }
    bool end() const { return at >= size; }
    bool take(void* out, size_t n) {
        if (bad || n > left()) {
            bad = true;
            std::memset(out, 0, n);
            return false;
        }
        std::memcpy(out, data + at, n);
        at += n;
        return true;
    }
    bool skip(size_t n) {
        if (bad || n > left()) {
            bad = true;
            return false;
        }
        at += n;
        return true;
    }
    uint8_t u8() {
        uint8_t v;
        take(&v, 1);
        return v;
    }
    uint16_t u16() {
        unsigned char b[2];
        take(b, 2);
        return (uint16_t)(b[0] | b[1] << 8);
    }
    uint32_t u32() {
        unsigned char b[4];
        take(b, 4);
        return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    }
    uint64_t u64() {
        const uint64_t lo = u32();
        return lo | (uint64_t)u32() << 32;
    }
    float f32() {
        const uint32_t u = u32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    // Text up to a line feed (dropped), at most `limit` bytes kept; a text without its line feed
    // runs to the end and sets bad.
    std::string line(size_t limit = 1024) {
        std::string s;
        while (!bad) {
            if (end()) {
                bad = true;
                break;
            }
            const char c = (char)data[at++];
            if (c == '\n') break;
            if (s.size() < limit) s.push_back(c);
        }
        return s;
    }
};
