#include "script/fastmath.h"

#include <cmath>
#include <cstring>

namespace {

// Single-precision constants of the approximation, by their bits.
float fromBits(uint32_t b) {
    float f;
    memcpy(&f, &b, 4);
    return f;
}
const float INV_PI = fromBits(0x3EA2F983);
const float PI = fromBits(0x40490FDB);
const float FOUR_PI = fromBits(0x3FA2F983);
const float MINUS_4_PI2 = fromBits(0xBECF817A);
const float REFINE = fromBits(0x3E666666);
const float HALF_PI = fromBits(0x3FC90FDB);

// Each step rounds to float: the volatile-free form below keeps single precision because the
// build uses SSE arithmetic and no contraction (-ffp-contract=off).
float sine(float x, bool refined) {
    float t = x * INV_PI;
    int32_t k = ScriptTrunc(t);
    float f = t - (float)k;
    float y = f * PI;
    float a = y < 0 ? -y : y;
    float s = (a * MINUS_4_PI2 + FOUR_PI) * y;
    float r = s;
    if (refined) {
        float as = s < 0 ? -s : s;
        r = (as * s - s) * REFINE + s;
    }
    if (k & 1) r = -r;
    return r;
}

}  // namespace

float sinquick(float x) { return sine(x, false); }
float sinfast(float x) { return sine(x, true); }
float cosquick(float x) { return sine(x + HALF_PI, false); }
float cosfast(float x) { return sine(x + HALF_PI, true); }

float f_absolute(float x) {
    uint32_t b;
    memcpy(&b, &x, 4);
    b &= 0x7FFFFFFFu;
    memcpy(&x, &b, 4);
    return x;
}

int32_t ScriptIntDiv(int32_t a, int32_t b, int32_t byZero) {
    if (b == 0) return byZero;
    if (a == INT32_MIN && b == -1) return INT32_MIN;
    return a / b;
}

int32_t ScriptIntMod(int32_t a, int32_t b) {
    if (b == 0) return a;
    if (a == INT32_MIN && b == -1) return 0;
    return a % b;
}
