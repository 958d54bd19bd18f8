// The soft shadow filters of the built-in texts, as the body of a [PSFUNCTIONS] section. They read
// the pixel constants pszero and psone, which every text using them declares.
#pragma once

#include <string>

// calcshadow, calcshadowdist, calcshadowpoint, calcshadowpointB, calcshadowsoft(pos, zval, blur)
// on the map of the given unit; directional: the rings also test the mean occluder depth.
std::string OneMapFilter(int unit, bool directional);
// calcshadow1..4, calcshadowdist1..4, calcshadowpoint1..4, calcshadowsoft1..4(pos, zval), map k on
// unit firstUnit + k - 1.
std::string FourMapFilter(int firstUnit);
// calcshadow, calcshadowdist, calcshadowpoint, calcshadowsoft(pos, zval) on unit 2.
std::string SpotFilter();
