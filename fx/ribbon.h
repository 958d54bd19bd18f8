// Ribbons: a textured strip through a script's polyline (positions and the strip's normal at
// each point, optionally a width scale per point), placed by a translation, scale and rotation.
#pragma once

#include "core/vector.h"

constexpr int RIBBON_POINTS = 64;

// The colour of the script's screen quads and ribbons (setColorQuad), 1 each at start.
extern float QUADS_R, QUADS_G, QUADS_B, QUADS_A;

extern const char RIBBON_EFFECT[];

// Draws the strip through nb points (3 floats each in pos and norms; scales, when given, one
// float a point) of half width size (times the point's scale) with texture nt; 50038 to 50058
// name the secondary surfaces. -1 for nb outside 2..64 (nothing drawn), else 0.
int ribbonDraw(const float* pos, const float* norms, const float* scales, int nb, CVector coo, CVector scl,
               CVector rot, float size, int nt);
