// Recombination of a remeshed scan's colours into a chosen texture under a new mapping: every
// face's colours under its old mapping are painted, mixed with the chosen texture, into a copy of
// it at the face's new mapping; the copy becomes a new texture slot of the edited scene and every
// face uses it.
//
// Packed colour: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31. Texel of (u, v) in a
// W x H texture: each coordinate wrapped to c - trunc(c) (c > 0), c + 1 - trunc(c) (c <= 0), 0
// when not finite; column trunc(f(u) W) mod W, row trunc(f(v) H) mod H.
#pragma once

#include "core/vector.h"

class CObject3D;

// The texel of slot `slot` at uv with alpha 255; 0 when the slot is not in use.
unsigned ColorMapping2(int slot, CVector2 uv);
// Per channel (all four) trunc((b - a) t + a), clamped to 0 ... 255.
unsigned mixcol(unsigned a, unsigned b, float t);
// Paints the triangle uvA, uvB, uvC (texture coordinates of a width x height RGBA image) into
// target, sampling it as a fan of segments from the topmost corner twice as densely as its
// largest pixel extent; each sample's corner-interpolated colour mixed with source's texel at
// the same place (mode 0: the average; other modes: scaled by the texel's brightness) is written
// with alpha 255 when its red, green and blue are all non-zero. Pixel positions wrap around the
// image; a triangle on one texel paints that texel. Positions are bounded to 1,000 images around
// the texture and the sampling to 8 image sizes a side, so wild coordinates cost no more than that.
void TriMapColor(char* target, char* source, int width, int height, CVector2& uvA, CVector2& uvB, CVector2& uvC,
                 unsigned colourA, unsigned colourB, unsigned colourC, int mode);
// Cylindrical remapping (CylindricalMappingOrtho; the old mapping kept in each vertex's second
// mapping pair) and recombination into a new slot mixed with slot `slot` (mode as TriMapColor's).
// Nothing changes for an object without faces, a slot not in use, or when no slot is free.
void RemodelizeCombineTex(CObject3D* object, int slot, int mode);
// The same with the planar mapping seen from above (u along x, v along z over the box).
void RemodelizeCombineTex2(CObject3D* object, int slot, int mode);
