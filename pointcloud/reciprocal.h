// The processor's approximate reciprocal refined by one Newton step: the quotient of the keypoint
// tests (edge ratio, texel coordinates) as the fitting code computes it, within about 2e-7 of 1/x
// but not always the correctly rounded value.
#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

inline float ReciprocalNewton(float x)
{
#if defined(__SSE__)
    float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
    return r * (2.0f - x * r);
#else
    return 1.0f / x;
#endif
}
