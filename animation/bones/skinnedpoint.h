// The position and normal a bone palette gives a skinned vertex: its bones are Index[0..3] with
// the four floats of its colour as their weights. A vertex of two influences (the third and
// fourth weights 0) blends bone A by the first weight and bone B by the rest of 1, as the posing
// always did; one of more influences sums every bone by its weight, as the skinned effects draw
// it. An index at or past `entries` takes entry 0.
#pragma once

#include "core/matrix.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

inline bool SkinnedFourWays(const CVertex& v) { return v.Weights[2] != 0 || v.Weights[3] != 0; }

inline CVector SkinnedPoint(const CVertex& v, const CVector& p, const CMatrix* palette, int entries, bool direction)
{
    auto by = [&](int k) {
        const int b = v.Index[k] < entries ? v.Index[k] : 0;
        return direction ? vmulDir(p, palette[b]) : vmulPoint(p, palette[b]);
    };
    if (!SkinnedFourWays(v)) {
        const CVector a = by(0), b = by(1);
        return vadd(b, vscale(vsub(a, b), v.Weights[0]));
    }
    CVector s = vmake(0, 0, 0);
    for (int k = 0; k < 4; k++)
        if (v.Weights[k] != 0) s = vadd(s, vscale(by(k), v.Weights[k]));
    return s;
}
