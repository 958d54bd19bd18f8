// The text readers' number conversions against the C library's scanf: the same value and the same
// text consumed, for the plain forms they convert themselves and for every form they hand over.
#include "io/scannumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

// What sscanf's conversion gives: success, the value's bits and the characters it consumed.
template <class T>
struct Read {
    bool ok = false;
    T value{};
    int used = -1;
};

template <class T>
Read<T> Library(const char* text, const char* format) {
    Read<T> r;
    int used = -1;
    r.ok = std::sscanf(text, format, &r.value, &used) == 1;
    r.used = r.ok ? used : -1;
    if (!r.ok) r.value = T{};
    return r;
}

template <class T>
Read<T> Ours(const char* text, const char* (*scan)(const char*, T&)) {
    Read<T> r;
    const char* end = scan(text, r.value);
    r.ok = end != nullptr;
    r.used = r.ok ? (int)(end - text) : -1;
    if (!r.ok) r.value = T{};
    return r;
}

template <class T>
bool Same(const Read<T>& a, const Read<T>& b) {
    if (a.ok != b.ok || a.used != b.used) return false;
    if (std::is_floating_point<T>::value && std::isnan((double)a.value) && std::isnan((double)b.value)) return true;
    return std::memcmp(&a.value, &b.value, sizeof(T)) == 0;
}

void Check(const char* text) {
    EXPECT_TRUE(Same(Library<float>(text, "%f%n"), Ours<float>(text, ScanFloat))) << "float '" << text << "'";
    EXPECT_TRUE(Same(Library<double>(text, "%lf%n"), Ours<double>(text, ScanDouble))) << "double '" << text << "'";
    EXPECT_TRUE(Same(Library<int>(text, "%d%n"), Ours<int>(text, ScanInt))) << "int '" << text << "'";
    // The plain forms' fast paths, where they convert, give what the whole conversions give.
    const Read<float> plainFloat = Ours<float>(text, ScanPlainFloat);
    if (plainFloat.ok) {
        EXPECT_TRUE(Same(plainFloat, Ours<float>(text, ScanFloat))) << "plain float '" << text << "'";
    }
    const Read<double> plainDouble = Ours<double>(text, ScanPlainDouble);
    if (plainDouble.ok) {
        EXPECT_TRUE(Same(plainDouble, Ours<double>(text, ScanDouble))) << "plain double '" << text << "'";
    }
}

}  // namespace

TEST(ScanNumbers, FormsAsTheLibraryReadsThem) {
    const char* const cases[] = {
        // plain forms, with the separators the readers meet after them
        "0", "-0", "+7", "12;", "-3.25,", "1.5e-05", "2E+3;;", ".5", "5.", "-.75e2", "  \t\n 42 x",
        "123456789", "1234567890", "-2147483648", "2147483648", "99999999999999999999", "007",
        // forms the readers hand over: a dangling or doubled exponent, hexadecimal, words
        "1e", "66e", "35e-F", "4E+", "6e2e", "3e01e-E", "0x", "0x1p3", "-0X.8", " 0x.", "0x1p", "inf",
        "INFI", "INFINITY", "nan", "NAN(12)", "nanx",
        // out of range, nothing, not a number
        "1e40", "-1e-50", "1e400", "1e-400", "", "   ", "-", "+", ".", "-.", "e5", "x1", "1.2.3", "1..2",
        // long digit runs
        "0.000000000000000000000000000000000000000000001", "340282356779733661637539395458142568448",
    };
    for (const char* text : cases) Check(text);
}

TEST(ScanNumbers, RandomWordsAsTheLibraryReadsThem) {
    // Words of the characters numbers are made of, with blanks between: every branch of both
    // paths, the same answers (fixed seed, so a failure repeats).
    std::mt19937 random(20240917);
    const char alphabet[] = "0123456789012345.eE+-xXinfatyINFATY()pPaAbBcCdDfF ;,";
    for (int i = 0; i < 20000; i++) {
        char text[16];
        const int n = 1 + (int)(random() % 12);
        for (int k = 0; k < n; k++) text[k] = alphabet[random() % (sizeof alphabet - 1)];
        text[n] = 0;
        Check(text);
    }
}

TEST(ScanNumbers, DecimalNumbersRoundAsTheLibraryRoundsThem) {
    // Decimal numbers as exporters write them, of 1 to 20 significant digits and exponents up to
    // 30 either way (both sides of the exact case), and numbers half way between two floats,
    // which a float rounded from a double would get wrong.
    std::mt19937 random(7);
    for (int i = 0; i < 30000; i++) {
        std::string text = random() % 2 ? "-" : "";
        const int digits = 1 + (int)(random() % 20), point = (int)(random() % (digits + 1));
        for (int k = 0; k < digits; k++) {
            if (k == point) text += '.';
            text += (char)('0' + random() % 10);
        }
        if (random() % 3 == 0) text += "e" + std::to_string((int)(random() % 61) - 30);
        Check(text.c_str());
    }
    for (int i = 0; i < 2000; i++) {
        // 1 + (2k + 1) / 2^24, half way between two floats, to 16 digits: often the double
        // nearest that text is the half-way point itself while the text lies to one side.
        char text[64];
        std::snprintf(text, sizeof text, "%.15f", 1.0 + (double)(2 * (random() % (1u << 22)) + 1) / 16777216.0);
        Check(text);
    }
}

TEST(ScanNumbers, FloatsAsExportersPrintThemReadBack) {
    // Floats of every magnitude as "%e", "%g", "%.9g" and "%f" print them (the forms of the text
    // mesh formats): the fast paths convert most, and give the library's value where they do.
    std::mt19937 random(31);
    int plain = 0;
    for (int i = 0; i < 20000; i++) {
        uint32_t bits = (uint32_t)random();
        if (i % 2) bits = (bits & 0x807FFFFFu) | ((uint32_t)(111 + random() % 32) << 23);  // 1e-5 to 1e4
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f)) continue;
        for (const char* format : {"%e", "%g", "%.9g", "%f"}) {
            char text[64];
            std::snprintf(text, sizeof text, format, (double)f);
            Check(text);
            float v;
            plain += ScanPlainFloat(text, v) != nullptr;
        }
    }
    EXPECT_GT(plain, 20000);
}
