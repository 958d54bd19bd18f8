// ERL volume files. Layout (little-endian, no padding): the 13-byte magic, int32 R, float32
// min x, y, z and max x, y, z of the sampled box, then R x R ray records (x index outer, y
// inner), each a uint16 crossing count and per crossing, lowest first, the uint16 height step
// trunc((z - minZ)(R - 1) / (maxZ - minZ)) and the uint16 colour 0xRGB (0xFFFF: no texture).
// Version 1.1 crossings hold the height alone; version 1.0 crossings a height and an empty
// uint16, with one empty byte after a ray's first crossing.
//
// DUMP_ERL (io/exportfile.h) writes the scene; LOAD_ERL (io/readers.h) rebuilds a mesh.
#pragma once

#include "core/maths.h"

#include <cstdint>

class CObject3D;

constexpr const char* ERL_MAGIC_12 = "ERLv1.2(c)QVX";
constexpr const char* ERL_MAGIC_11 = "ERLv1.1(c)QVX";
constexpr const char* ERL_MAGIC_10 = "ERLv1.0(c)QVX";
constexpr int ERL_CROSSINGS = 8192;  // crossings kept on one ray
constexpr int ERL_MAX_RESOLUTION = 512;

// Margin of the writer's pre-filter of faces around a ray (0.01).
extern float ERLBORNE;

// The 12-bit colour of the face's texture at the world point P (u and v wrapped into the
// texture), 0xFFFF when the face's slot holds no texture.
uint16_t FaceColor(CObject3D* object, int face, CVector P);
// Cell size of the reader's mesher in hundredths of a voxel (250 at start).
extern int DIVISION_ERL;

// The reader's softening of a filled volume (R x R x R bytes, x fastest) by a spherical kernel
// of radius 3; out receives R x R x R bytes.
void ERLSmooth(const unsigned char* filled, int R, unsigned char* out);

// Spherical coordinates (azimuth / 2 pi, (asin(y / |p|) + pi / 2) / pi) of a direction.
CVector2 MapSph(float x, float y, float z);
