// Window projection of world points for the view's markers and the region selections: the point,
// as the row vector (x, y, z, 1), goes through the render device's view, projection and screen
// matrices in turn, each product divided by its fourth coordinate. The first two results are
// window pixels in the coordinates of xMouse and yMouse (y down).
#pragma once

#include "core/vector.h"

class C3DAPIBASE;

struct WindowPoint {
    float x, y;      // window pixels (mirrored through the camera for a point behind it)
    float depth;     // screen depth, as the device's depth quads take it
    float viewZ;     // depth in view space: positive in front of the camera
    bool front;      // viewZ > 0 and every coordinate a number (markers draw only these; the
                     // region selections test x and y whatever the depth)
};

// p projected with the device's current matrices. viewShift moves the point along the view axis
// before the projection (negative: toward the camera) for the depth only; x and y stay those of
// the unmoved point.
WindowPoint ProjectToWindow(const C3DAPIBASE& device, const CVector& p, float viewShift = 0.0f);
