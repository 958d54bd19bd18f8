// Numbers read as the C library's scanf conversions read them (io/scannumbers.h).
#include "io/scannumbers.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// A character that could carry a conversion on past a plain number: a letter (exponent,
// hexadecimal digit, "inf", "nan"), a digit, a point, a sign or the parenthesis of "nan(...)".
bool Extends(char c) {
    const char l = (char)(c | 0x20);
    return Digit(c) || (l >= 'a' && l <= 'z') || c == '.' || c == '+' || c == '-' || c == '(';
}

const char* SkipBlanks(const char* s) {
    while (ScanBlank(*s)) s++;
    return s;
}

// The C library's own conversion of the word at s (a conversion never crosses a blank).
template <class T>
const char* Library(const char* s, const char* format, T& v) {
    const char* end = s;
    while (*end && !ScanBlank(*end)) end++;
    const std::string word(s, (size_t)(end - s));
    T read{};
    int used = 0;
    if (std::sscanf(word.c_str(), format, &read, &used) != 1) return nullptr;
    v = read;
    return s + used;
}

// A plain decimal number ([sign] digits [. digits] [e [sign] digits], with a digit before or
// after the point) as its parts: value (-1)^negative w 10^e, where w holds the first 19
// significant digits (`whole` false when there were more).
struct Plain {
    bool negative = false, whole = true;
    uint64_t w = 0;
    int e = 0;
};

// The end of the plain number at p that nothing after it could extend, its parts in `n`; null
// when p holds another form. Inlined into its callers: called once per number of lists of
// hundreds of thousands, the call and the parts passed through memory cost a third of the time.
inline __attribute__((always_inline)) const char* PlainNumber(const char* p, Plain& n) {
    n.negative = *p == '-';
    if (*p == '+' || *p == '-') p++;
    const char* start = p;
    while (*p == '0') p++;  // leading zeros
    const char* significant = p;
    uint64_t w = 0;  // wraps past 19 digits, when it is not used
    while (Digit(*p)) w = w * 10 + (uint64_t)(*p++ - '0');
    ptrdiff_t digits = p - significant;
    bool any = p > start;
    if (*p == '.') {
        const char* fraction = ++p;
        if (digits == 0)
            while (*p == '0') p++;
        const char* rest = p;
        while (Digit(*p)) w = w * 10 + (uint64_t)(*p++ - '0');
        digits += p - rest;
        n.e = -(int)std::min<ptrdiff_t>(p - fraction, 1 << 20);
        any = any || p > fraction;
    }
    if (!any) return nullptr;
    n.w = w;
    n.whole = digits <= 19;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        const bool down = *q == '-';
        if (*q == '+' || *q == '-') q++;
        const char* exponent = q;
        int x = 0;
        for (; Digit(*q); q++)
            if (q - exponent < 4) x = x * 10 + (*q - '0');
        if (q == exponent) return nullptr;
        if (q - exponent > 4) n.whole = false;
        n.e += down ? -x : x;
        p = q;
    }
    return Extends(*p) ? nullptr : p;
}

// The exact case: a whole number w of at most 2^53 and a power of ten 10^e with |e| at most 22
// are both doubles, so one multiplication or division rounds w 10^e correctly, as the library's
// conversion does. A float rounded from that double is the float nearest the number unless the
// double fell exactly half way between two floats (or outside the normal floats): those, and
// every other case, go to the library's conversion.
template <class T>
inline __attribute__((always_inline)) bool Exact(Plain n, T& v) {
    static const double POWERS[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!n.whole) return false;
    if (n.w == 0) {
        v = n.negative ? -(T)0 : (T)0;
        return true;
    }
    const uint64_t most = (uint64_t)1 << 53;
    if (n.w > most || n.e < -22 || n.e > 22)
        while (n.w % 10 == 0 && n.e < 0) {  // trailing zeros of the fraction
            n.w /= 10;
            n.e++;
        }
    if (n.w > most || n.e < -22 || n.e > 22) return false;
    const double d = n.e >= 0 ? (double)n.w * POWERS[n.e] : (double)n.w / POWERS[-n.e];
    if (std::is_same<T, float>::value) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        if (!(d >= (double)FLT_MIN && d <= (double)FLT_MAX) || (bits & 0x1FFFFFFF) == 0x10000000) return false;
    }
    v = (T)(n.negative ? -d : d);
    return true;
}

template <class T>
const char* Real(const char* s, T& v, const char* format) {
    s = SkipBlanks(s);
    if (!*s) return nullptr;
    Plain n;
    if (const char* end = PlainNumber(s, n)) {
        if (Exact(n, v)) return end;
        T read;
        const char* from = *s == '+' ? s + 1 : s;  // from_chars takes no plus sign
        const std::from_chars_result r = std::from_chars(from, end, read);
        if (r.ec == std::errc() && r.ptr == end) {
            v = read;
            return end;
        }
    }
    return Library(s, format, v);
}

}  // namespace

const char* ScanPlainDouble(const char* s, double& v) {
    Plain n;
    const char* end = PlainNumber(s, n);
    return end && Exact(n, v) ? end : nullptr;
}

const char* ScanPlainFloat(const char* s, float& v) {
    Plain n;
    const char* end = PlainNumber(s, n);
    return end && Exact(n, v) ? end : nullptr;
}

const char* ScanFloat(const char* s, float& v) { return Real(s, v, "%f%n"); }
const char* ScanDouble(const char* s, double& v) { return Real(s, v, "%lf%n"); }

const char* ScanInt(const char* s, int& v) {
    s = SkipBlanks(s);
    if (!*s) return nullptr;
    const char* q = s;
    const bool negative = *q == '-';
    if (*q == '+' || *q == '-') q++;
    const char* digits = q;
    long long n = 0;
    while (Digit(*q) && q - digits < 10) n = n * 10 + (*q++ - '0');
    if (q == digits) return nullptr;
    // Ten digits or more may leave int's range: the library's saturation and conversion decide.
    if (Digit(*q) || q - digits == 10) return Library(s, "%d%n", v);
    v = (int)(negative ? -n : n);
    return q;
}
