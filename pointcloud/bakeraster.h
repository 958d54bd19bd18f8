// Mapped triangles of the texture bakers drawn with the processor rasteriser, cut first to what
// can be drawn. The rasteriser interpolates through 1 / depth, so a corner at or behind the eye
// (depth 0 or less) would wreck the whole triangle, and it spreads a span that a side of the
// surface cuts over the span's visible part only, so a face reaching past the left or right side
// of a patch image would be squeezed into it. The triangle is therefore cut at depth
// BAKE_NEAREST_DEPTH and at the surface's left and right sides (mapping interpolated along the
// cut edges) and drawn as a fan of the same winding.
#pragma once

#include "core/maths.h"

class CSoftwareRenderer;
struct InfoTexture;

constexpr float BAKE_NEAREST_DEPTH = 0.05f;

enum BakeFill { BAKE_RGB, BAKE_BLEND, BAKE_BLEND_WINDOW };

// Draws the triangle (screen x, y and depth, mapping pairs) with PrimitiveFlatMappingRGB,
// PrimitiveFlatMappingRGBBlend or PrimitiveFlatMappingRGBBlendDZ after the cuts.
void DrawBakeTriangle(CSoftwareRenderer& r, const CVector& a, const CVector& b, const CVector& c, const CVector2& ta,
                      const CVector2& tb, const CVector2& tc, BakeFill fill);

// A bake's renderer: near 0.01, far BAKE_ZFAR, a W x H surface made the target and cleared to
// value 0 and depth BAKE_ZFAR.
constexpr float BAKE_ZFAR = 100.0f;
void SetUpBakeRenderer(CSoftwareRenderer& r, int W, int H);
// The picture of the edited scene's slot nT, or null for a number outside the slot table or a
// slot without pixels: faces naming those are not drawn.
const InfoTexture* BakeTextureSlot(int nT);
