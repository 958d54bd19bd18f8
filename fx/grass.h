// Grass and fur: a static system of blades scattered over the faces of a world object that carry
// one texture, each blade lit by the day light or shaded, none where another object's face of
// another texture lies just above.
#pragma once

#include "fx/particles.h"

#include <cstdint>

class CObject3D;
class ZOR;

// Most blades one system holds: a larger object gets fewer blades per face.
constexpr int64_t GRASS_MAX_BLADES = (int64_t)1 << 20;

// Blades per face of world object n of z: the object's box area in x and z (world positions)
// x 25/512, and the number of its faces of texture nt; false when the object does not exist.
// Calculates the object's world positions first.
bool grassCounts(ZOR& z, int n, int nt, int64_t* perFace, int64_t* faces);
// Whether p is sheltered: among the other world objects whose box holds p strictly in x and z,
// one whose nearest face on the segment from 2 above to 2 below p lies above p and does not
// carry texture nt.
bool TextureObjectForGrass(ZOR& z, int n, const CVector& p, int nt);
// Up to perFace blades of texture ntgrass on every face of world object n with texture nt, at
// points drawn from the fixed random table; five sheltered candidates in a row end a face.
void grassBlades(particules& s, ZOR& z, int n, int nt, int ntgrass, int64_t perFace);
// Makes the grass system of world object n of the current scene, bakes it and stores it in
// slot cnt of the current bank (nothing when the object does not exist). False for a slot
// outside 0..127.
bool createFurOrGrass(int cnt, int n, int nt, int ntgrass);
