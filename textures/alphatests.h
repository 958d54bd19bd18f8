// Transparency tests of textured triangles: whether the texels that a triangle's mapping covers
// in a colour slot are transparent somewhere, for more than a share of them, or everywhere; and
// the wrapping of mapping coordinates into the unit square that picking and the mapping tools
// share. Main thread (reads the scene's texture slots).
#pragma once

#include "core/vector.h"

// True when x is a NaN (magnitude bits above those of infinity).
bool nanish(float x);
// x wrapped into the unit square: 0 for a NaN; x - trunc(x) for x > 0 (into [0, 1)), and
// x + 1 - trunc(x) for x <= 0 (into (0, 1]: 0 and every negative integer give 1).
float UNMOD(float x);
CVector2 modUN(CVector2 uv);

// Texels of colour slot n covered by the triangle a, b, c (mapping pairs), row by row: texel
// coordinates trunc(UNMOD(u) w), trunc(UNMOD(v) h); rows from the top corner's up to (not
// including) the bottom corner's, each span between the long edge and the short edge with
// integer edge steps, wrapped by rows and columns, spans reaching w taken to the right border.
// True: some covered texel has alpha below 16. False for a free or empty slot.
bool AlphaTest(int n, CVector2& a, CVector2& b, CVector2& c);
// True when (covered texels) x ratio < (covered texels with alpha below 16); false when nothing
// is covered or the slot is free or empty.
bool AlphaTest(int n, CVector2& a, CVector2& b, CVector2& c, float ratio);
// False at the first covered texel with alpha above 16; true otherwise (nothing covered, free or
// empty slot included): alpha 16 counts as transparent here and as opaque for AlphaTest.
bool AlphaFullTest(int n, CVector2& a, CVector2& b, CVector2& c);
