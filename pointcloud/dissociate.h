// Dissociated mapping: a new mapping of an object in which no two islands overlap, and a texture
// to go with it. The surface is cut into islands of faces facing roughly the same way (normals
// within 0.92), each island is projected onto a projection object placed along its mean normal,
// its coordinates are scaled to fill the unit square, and it gets an 8 x 8 tile of one light
// colour; the tiles are packed into one atlas in a free slot of the edited scene. The object then
// shows each island in its own flat colour. Main thread.
#pragma once

#include "core/maths.h"

class CObject3D;

constexpr int DISSOCIATE_ISLANDS = 32768;  // islands a 16-bit texture number tells apart

// Projection: any object whose vertices carry mapping (a flat grid with mode 1, 4 units behind
// each island and facing it; other modes keep it at the object's origin, turned towards the
// island). The rays from each corner run against the vertex normals for sign +1, along them for
// -1, over 4 times the object's radius. A corner whose ray meets no projection face keeps its
// mapping; an island whose projection is 1.125 or more across, or that no ray reached, goes to
// its tile's centre, as does the axis of an island of no extent. Tile colours: r, g, b each
// 100 + (n mod 155) from the generator x <- 214013 x + 2531011 (value (x >> 16) & 32767) started
// at 1 on every call, so a call repeats. False, with the object unchanged, when no slot is free
// or the object has more than 32,768 islands; true otherwise (also for an object without faces,
// which takes no slot and is not marked modified).
bool CalculateDissociateMapping(CObject3D* object, CObject3D* projection, float sign, int mode);
// The first face of the object, in face order, that the segment A-B crosses beyond A (its
// world positions; hit fraction above 0): its index in the object's HitFace, the hit point and
// fraction as IntersectFace left them.
bool IntersectObjet(CObject3D* object, CVector& A, CVector& B);
// Fills empty cells (first float below -555) of a width x height grid of mapping pairs from their
// set neighbours (first float above -555), in place, scanning x from 1 to width - 2 outside, y
// from 1 to height - 2 inside: a set cell copies itself into its empty neighbours left, right,
// up and down, so a value can travel along the scan. Nothing below 3 x 3.
void Propagation(CVector2* cells, int width, int height);
// An opaque black line from (x0, y0) to (x1, y1), its end point excluded, texels outside the image
// skipped.
void drawlinesurf(int x0, int y0, int x1, int y1, char* pixels, int width, int height);
