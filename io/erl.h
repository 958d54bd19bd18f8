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

#include <cstddef>
#include <cstdint>
#include <functional>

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
// The same ball kernel with weight (1 - min(d / 3, 1)) to the power `power` (the centre 5), over
// the offsets from max(-3, -i) to min(3, R - 1 - i) on each axis (the kernel clipped to the grid;
// ERLSmooth's window ends at R - 3 - i near the far faces instead), the sum divided by the whole
// kernel's weight: the script volumes' smoothing (power 0.5).
void VoxelBallSmooth(const unsigned char* filled, int R, unsigned char* out, float power);

// The file's header: the 13-byte signature, the resolution and the box (min x, y, z, max x, y, z).
struct ERLHeader {
    char magic[13];
    int32_t R;
    float box[6];
};
constexpr size_t ERL_HEADER_BYTES = 41;
// The crossing layouts: version 1.0 (height, an unused uint16, one unused byte after a ray's
// first crossing), 1.1 (height alone), 1.2 (height and colour).
enum ERLLayout { ERL_LAYOUT_10, ERL_LAYOUT_11, ERL_LAYOUT_12 };
// The header of the n bytes at b; false when they are fewer than the header.
bool ERLReadHeader(const unsigned char* b, size_t n, ERLHeader* h);
// The one reader of the R x R rays that follow the header, every length checked: for each ray,
// x outer and y inner, row(x, y, heights, colours, kept) with its first `kept` crossings
// (colours 0xFFFF without them); a ray of more than cap crossings keeps cap of them, or fails
// the read when refuseOver is set. False when the bytes end before the rays do, or on such a ray.
bool ERLReadRows(const unsigned char* b, size_t n, int R, ERLLayout layout, int cap, bool refuseOver,
                 const std::function<void(int x, int y, const int* heights, const int* colours, int kept)>& row);

// Spherical coordinates (azimuth / 2 pi, (asin(y / |p|) + pi / 2) / pi) of a direction.
CVector2 MapSph(float x, float y, float z);
