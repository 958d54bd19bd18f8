// Seams and packed group textures: an object's surface is cut into face groups (the seams lie
// between them), every group is mapped by itself, and a new scene texture gives each group one
// tile of a packed atlas, filled with a checkerboard of a random colour (rand(): r, g, b each
// rand() % 155 + 100) so the seams show.
//
// The new texture goes into the scene's first unused slot; with no slot free the object is left
// unchanged (with a message). The tile placements stay in texcoo (modelling/atlastiles.h).
#pragma once

class CObject3D;

// Checkerboard cells are 8 x 8 pixels: (r, g, b, 255) where bit 3 of x and of y differ, else the
// colour times 0.7692308, truncated.
constexpr float CHECKER_DARK = 0.7692308f;

// Groups the faces by normals (threshold x; neighbours by position when welded), maps each group
// (planar or cylindrical from its box), packs one checkerboard tile per group, sized 1024 / s of
// the group's scales rounded down to multiples of 16 (painted when both sizes reach 16), into a
// new texture, and remaps the object onto it. Returns the number of groups (0: nothing done).
int MappingCoordsSeams(CObject3D* obj, float x, bool welded);

// The same grouping, each group mapped upright by itself; no texture. Returns the group count.
int MappingCoordsSeamsBase(CObject3D* obj, float x, bool welded);

// One 32 x 32 checkerboard tile per connected group (neighbours by position), packed into a new
// texture; the existing mapping is fitted into the tiles. Returns the group count.
int UnwarpGroupTexture(CObject3D* obj);

// The vertex mapping scaled by the size of the first face's texture over a and wrapped into
// [0, 1] (t - trunc(t) above 0, t + 1 - trunc(t) at or below 0, 0 for a NaN or an infinity). An object without
// faces, a texture number outside the slots, or a not above 0 leave the mapping as it is.
CObject3D* RewarpGroupTexture(CObject3D* obj, float a);

// Floods group g from face f across edges while the normals of the faces on the two sides agree
// beyond x (f's own against p's for the first step); faces whose tag is not 0 stop it.
void TagCloseToCloseFacesXX(CObject3D* obj, int f, int p, int g, float x);

// A new width x height RGBA checkerboard (malloc; the caller frees); unfilled for a height of 0
// or less; null for a negative width or a size past 16384 on a side.
unsigned char* checkboard(int width, int height, int r, int g, int b);
