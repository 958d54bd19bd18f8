// The tile placements of the last packed group atlas and the remapping of an object into them.
// Kept here, below the texture tools and the point-cloud texturing that also fill and read the
// table, because the seam tools of the modelling library pack atlases too.
#pragma once

#include "core/zerotable.h"

class CObject3D;

constexpr int TEXCOO_ROWS = 524288;  // tile indices the table holds

// One tile of an atlas: offset and size as fractions of the atlas width and height, and whether
// the packer laid it turned by a quarter turn (its u and v exchanged).
struct TexCoo {
    float u, v;    // offset
    float su, sv;  // size
    unsigned char turned;
};

// Row i: the placement of tile index i of the last atlas packed.
extern ZeroedArray<TexCoo[TEXCOO_ROWS]> texcoo;

// x when 0 <= x <= 1 (0 and 1 kept), 0 for a NaN, else its fractional part.
float modulone(float x);

// How RemapIntoTiles reads a face: coordinates wrapped by modulone first, and the row chosen by
// the lightmap number (faces with a negative one skipped whole) instead of the texture number.
enum { REMAP_WRAP = 1, REMAP_BY_LIGHTMAP = 2 };

// Every vertex's mapping, once per vertex (through its tag, cleared before and after), moved
// into the texcoo row of the first face (in face order) that reaches it: offset + coordinate x
// size, u and v exchanged in a turned tile; a row outside the table leaves the mapping as it is.
// Every face taken gives its texture number `slot`; sets Modified; returns the object.
CObject3D* RemapIntoTiles(CObject3D* obj, int slot, int how);
// RemapIntoTiles without wrapping, rows by texture number.
CObject3D* PTTS_remapNoMod(CObject3D* obj, int slot);
