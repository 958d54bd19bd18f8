#include "core/utf8.h"

#include <cstring>

namespace {

// The bytes of the character a lead byte starts (0: a continuation or no lead byte).
size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

size_t Utf8Fit(const char* s, size_t max)
{
    const size_t n = strnlen(s, max + 1);
    if (n <= max) return n;
    // The byte past the cut is a continuation of a character begun at most three bytes before:
    // the cut moves to that character's lead byte when its sequence really crosses the cut.
    for (size_t back = 1; back <= 3 && back <= max; back++) {
        const unsigned char c = (unsigned char)s[max - back];
        if (continuation(c)) continue;
        const size_t length = sequenceLength(c);
        if (!continuation((unsigned char)s[max]) || length <= back) return max;
        for (size_t k = 1; k < length; k++)
            if (!continuation((unsigned char)s[max - back + k])) return max;
        return max - back;
    }
    return max;
}

void CopyUtf8(char* dst, size_t size, const char* src)
{
    if (size == 0) return;
    const size_t n = Utf8Fit(src, size - 1);
    std::memmove(dst, src, n);
    dst[n] = 0;
}
