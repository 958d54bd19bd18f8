// The fast and quick sine and cosine of scripts (sin, cos, sinq, cosq), in single precision: a
// parabola through the zeros and peaks of the sine, refined once for the fast pair. Trees, text
// evaluation and bytecode all use these, so a script gives the same values whichever way its
// statements run.
#pragma once

#include <cstdint>

float sinquick(float x);
float cosquick(float x);
float sinfast(float x);
float cosfast(float x);
// x with its sign bit cleared (the abs of scripts).
float f_absolute(float x);
// Float to int toward zero; NaN and values outside the 32-bit range give -2147483648: the
// processor's truncating conversion, which gives exactly that.
// (The instruction itself: a compiler folding a constant conversion would saturate instead.)
inline int32_t ScriptTrunc(float v) {
    int32_t r;
    __asm__("cvttss2si %1, %0" : "=r"(r) : "x"(v));
    return r;
}

// Script int arithmetic: a zero divisor gives `byZero` (999999 in trees and bytecode, 99999999
// in text evaluation), a zero modulus the dividend; -2147483648 / -1 wraps (remainder 0).
int32_t ScriptIntDiv(int32_t a, int32_t b, int32_t byZero);
int32_t ScriptIntMod(int32_t a, int32_t b);
