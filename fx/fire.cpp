/*
 * Advances one flame point per call, keeping no state: the caller owns position, velocity, radius
 * and time. Both entry points share the same flicker step and return a radius reduced by a
 * time-dependent amount.
 */
#include "fx/fire.h"

#include <cmath>

namespace {

const float FAST_B = 1.2732395f;   // 4 / pi
const float FAST_C = -0.4052847f;  // -4 / pi^2

void flicker(CVector& p, const CVector& v, float R, float t, float DT) {
    p.x = p.x + v.x * DT + fastSinTurns(4.0f * t) * 0.25f * R * fastSinTurns(4.0f * p.y);
    p.y = p.y + (0.01f * std::fabs(fastSinTurns(p.y)) + v.y) * DT;
    // Uses the y just updated above, whereas x used the old one; reordering these lines changes
    // the motion.
    p.z = p.z + v.z * DT + fastSinTurns(4.0f * p.y + 0.5f) * 0.25f * R;
}

}  // namespace

float fastSinTurns(float x) {
    if (!std::isfinite(x) || std::fabs(x) > 8388608.0f) return 0.0f;  // no whole turn count to take
    const long n = (long)x;
    const float f = (x - (float)n) * 3.1415927f;
    const float s = (std::fabs(f) * FAST_C + FAST_B) * f;
    // Odd half turns are negated: x = 1.5 leaves f = pi / 2, s = 1, result -1. Negative odd n
    // gives -1 here, which also counts as true.
    return n % 2 ? -s : s;
}

float fireCalculate(CVector& p, const CVector& v, float R, float t, float DT) {
    flicker(p, v, R, t, DT);
    return R - 0.0025f * DT * std::fabs(fastSinTurns(t));
}

float fireCalculateBasic(CVector& p, CVector& v, float R, float t, float DT) {
    // Changes the caller's velocity, so the effect builds up over calls, and comes first so that
    // this step already uses it.
    v.y -= 0.005f * DT;
    flicker(p, v, R, t, DT);
    return R - 0.005f * DT * std::fabs(fastSinTurns(t));
}
