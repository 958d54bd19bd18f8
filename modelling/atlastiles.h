// The tile placements of the last packed group atlas and the remapping of an object into them.
// Kept here, below the texture tools and the point-cloud texturing that also fill and read the
// table, because the seam tools of the modelling library pack atlases too.
#pragma once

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
extern TexCoo texcoo[TEXCOO_ROWS];

// Every vertex's mapping, once per vertex (through its tag, cleared before and after), moved
// into the texcoo row of the texture number of the first face using it, without wrapping; a
// negative texture number leaves the mapping as it is. Then every face takes texture slot
// `slot`; sets Modified; returns the object.
CObject3D* PTTS_remapNoMod(CObject3D* obj, int slot);
