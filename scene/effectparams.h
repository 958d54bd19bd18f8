// Parameter sets that several scene passes hand to effects by name.
#pragma once

class CVertexBuffer;
class CLightAPI;

// "Light", "Color", "Attenuation" (its inverse) and "Range" (range, 0.7 x range, 3.333333 / range)
// of a device light.
void LightParameters(CVertexBuffer* e, const CLightAPI& L);
