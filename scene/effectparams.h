// Parameter sets that several scene passes hand to effects by name.
#pragma once

#include "core/maths.h"

class C3DAPIBASE;
class CVertexBuffer;
class CLightAPI;

// "Light", "Color", "Attenuation" (its inverse) and "Range" (range, 0.7 x range, 3.333333 / range)
// of a device light.
void LightParameters(CVertexBuffer* e, const CLightAPI& L);

// An effect's basic environment: "VECLIGHT" = `light` normalised (a zero vector stays zero),
// "CAMERA" = the effect's own reference position, "Ambient" = the device's ambient colour,
// "Color" = white. The Shd form gives "VECLIGHT" = (0, 0, 0) whatever `light`.
void BasicShaderEnv(CVertexBuffer* effect, C3DAPIBASE* device, CVector light);
void BasicShaderEnvShd(CVertexBuffer* effect, C3DAPIBASE* device, CVector light);
