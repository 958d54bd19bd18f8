// Texture tools that rewrite one slot's pixels from a mesh's point of view: the repacking of an
// object's mapping islands towards the bottom right of its texture (the unused upper rows cut
// off), the reduction of an image to a few colours, the tone curve of the texture equations,
// the deletion of selected vertices, and the small geometric routines they use.
#pragma once

#include "core/vector.h"

class CObject3D;
class CPhysicObject2D;

// Repacks the islands (faces joined by position and mapping) of the object's mapping inside the
// texture of face 0: each island, as a 2D body with its border outline (1 % margin, none while
// the left Shift key is held), is pushed down and right in half-texel steps without crossing the
// ones placed before it, 8 times; the texels follow, the rows above the packing are cut off and
// the v coordinates stretched to the shorter texture. Faces whose mapping is collinear are left
// out. Nothing changes when face 0 has no usable slot, every face is degenerate, there are more
// than 16383 islands, the packing still reaches the top ("Optimize Texture processing is not
// Efficient. Try to Invert Vertically.") or the command is cancelled (COMMAND_CANCEL) before the
// texels move. Runs on the command worker's thread: progress and the
// message go through the editor's bridges and the slot is uploaded on the next frame.
void OptimizeTexture(CObject3D* object);
// Copies the texels of triangle a, b, c (mapping coordinates, wrapped over the source) from
// source to destination shifted by (dx, dy) texels; transparent texels (alpha 0) and targets
// outside the image are skipped. Both images RGBA, width x height.
void TriMap(char* destination, char* source, int width, int height, CVector2& a, CVector2& b, CVector2& c, int dx,
            int dy);
// True when the three points are collinear (|cos| of two edges above 1 - SMALLF); coincident
// points skip the tests that need them, so three equal points are not degenerate.
bool Degen(CVector2& a, CVector2& b, CVector2& c);
float Area2(CVector2& a, CVector2& b, CVector2& c);
// True when the world boxes of the two bodies overlap or touch.
bool PHBound(CPhysicObject2D* a, CPhysicObject2D* b);
// Tone curve on one channel value: x = value / 255, x^4 + a x^3 + b x^2 + c x + d clamped to
// 0..1, times 255 truncated.
int poly(float a, float b, float c, float d, int value);
// A new width x height RGBA image (malloc; the caller owns it) with at most maxColors colours
// (at least 1): a palette of the opaque texels' colours (similar ones once), the closest pairs
// merged to their average, each texel painted with its nearest entry, alpha kept. An image
// without any non-transparent texel is copied unchanged. Null when out of memory.
char* MinimalColors(char* pixels, int width, int height, int maxColors);
// Removes the selected vertices and every face that uses one; faces and vertices left are
// renumbered in order.
void DeleteVerticesSelected(CObject3D* object);
