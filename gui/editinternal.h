// Helpers shared by the script editor's sources (gui/edit*.cpp).
#pragma once

#include <cstring>

namespace editdetail {

inline bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool isIdent(unsigned char c) { return isLetter(c) || isDigit(c) || c == '_'; }
inline bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

// Copies at most cap - 1 bytes of s[0, n) and a terminator into dst.
inline void copyCut(char* dst, int cap, const char* s, int n) {
    if (n > cap - 1) n = cap - 1;
    if (n < 0) n = 0;
    std::memcpy(dst, s, (size_t)n);
    dst[n] = 0;
}

// Offset of pattern p in s outside double-quoted parts (every '"' toggles), -1 when none.
inline int findOutsideQuotes(const char* s, const char* p) {
    const size_t pl = std::strlen(p);
    bool quoted = false;
    for (int i = 0; s[i]; i++) {
        if (s[i] == '"') {
            quoted = !quoted;
            continue;
        }
        // The first byte is tested before the comparison call, which most positions never reach.
        if (!quoted && (pl == 0 || s[i] == p[0]) && std::strncmp(s + i, p, pl) == 0) return i;
    }
    return -1;
}

// The line cut at its first '#' and, when its first '/' is followed by another '/', at that '/'.
inline void cutComment(char* s) {
    if (char* h = std::strchr(s, '#')) *h = 0;
    if (char* sl = std::strchr(s, '/'))
        if (sl[1] == '/') *sl = 0;
}

// Removes the contents of double-quoted strings: an opening quote stays, what follows it and the
// closing quote go.
inline void dropQuoted(char* s) {
    int w = 0;
    bool quoted = false;
    for (int r = 0; s[r]; r++) {
        if (quoted) {
            if (s[r] == '"') quoted = false;
            continue;
        }
        s[w++] = s[r];
        if (s[r] == '"') quoted = true;
    }
    s[w] = 0;
}

}  // namespace editdetail
