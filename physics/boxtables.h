// The box tables shared by the box, oriented-box and cylinder tests: fourteen box points in units
// of the half sizes (corners 0 to 7, face centres 8 to 13), fifteen segments (twelve edges, then
// the three lines joining opposite face centres) and six faces (four corners clockwise seen from
// outside for a right-handed frame, the outward normal, two in-face directions).
#pragma once

#include "core/maths.h"
#include "mesh/vecops.h"

#include <cmath>

struct BOX_FACE {
    int corners[4];
    int axis;     // outward normal: sign x axis number (0 U, 1 V, 2 W)
    float sign;
    int dir1, dir2;  // in-face directions (axis numbers); their half sizes bound the face
};

extern const float Cube[14][3];
extern const int Arretes[15][2];
extern const BOX_FACE Faces[6];

// d / |d|, or the zero vector for a zero d.
inline CVector unit(const CVector& d)
{
    float l2 = d.Norme2();
    if (!(l2 > 0.0f)) return vmake(0, 0, 0);
    float k = 1.0f / std::sqrt(l2);
    return vmake(d.x * k, d.y * k, d.z * k);
}

inline float length(const CVector& d)
{
    float l2 = d.Norme2();
    return l2 > 0.0f ? std::sqrt(l2) : 0.0f;
}

// The fourteen world points of a box centred at c (world) with world half axes h[3] (axis times
// half size), in Cube order.
inline void boxPoints(const CVector& c, const CVector h[3], CVector out[14])
{
    for (int k = 0; k < 14; k++)
        out[k] = vadd(vadd(vadd(c, vscale(h[0], Cube[k][0])), vscale(h[1], Cube[k][1])), vscale(h[2], Cube[k][2]));
}
