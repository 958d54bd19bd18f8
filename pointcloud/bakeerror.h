// How faithfully a baked texture reproduces its reference: the mean absolute difference of the
// red, green and blue channels (0 to 255) between the target's texture and the reference's, at
// seeded points spread over the target's surface by area, each compared with the nearest point
// of the reference's surface (local positions; textures of the edited scene's slots).
#pragma once

#include <cstdint>

class CObject3D;

// -1 when either mesh has no face of positive area. A point whose face has no texture, or whose
// nearest reference face has none, counts as black on that side.
double BakeColourError(const CObject3D* target, const CObject3D* reference, int samples, uint32_t seed);
