// The atlas of the textures of the current object or the selection, and the remaps of mapping
// coordinates into the atlas rectangles of texcoo (modelling/atlastiles.h), shared with the
// separation tools, the bakers and the point-cloud texturing. Main thread.
#pragma once

#include "modelling/atlastiles.h"

class CObject3D;

// 1 for every texture number used by the objects being packed.
extern int PTTS_tex[448];

// Marks PTTS_tex for the texture number (0 to 447) of every face of obj.
void PTTS_tagtex(CObject3D* obj);
// Each vertex into the texcoo row of the texture of the first face reaching it, coordinates
// wrapped by modulone; every face takes texture `tex`.
void PTTS_remap(CObject3D* obj, int tex);
// As PTTS_remap with rows by lightmap number; faces whose lightmap number is negative are left
// whole (neither remapped nor renumbered).
void PTTS_remapNL(CObject3D* obj, int tex);
// As PTTS_remap on the three mapping pairs of every face instead of the vertices.
void PTTS_remapMps(CObject3D* obj, int tex);
// As PTTS_remapMps with rows by lightmap number; faces whose lightmap number is negative are left
// whole. Moving the corners before the vertices are split by mapping keeps a vertex shared by two
// tiles from being moved into one of them only.
void PTTS_remapMpsNL(CObject3D* obj, int tex);
// Copies the w x h top-left block of colour slot `slot` into the RGBA buffer data at (x, y),
// rows of `stride` pixels: straight, or transposed (data(x + i, y + j) = texture(j, i)).
void PTTS_PasteTexture(int slot, char* data, int x, int y, int w, int h, int stride);
void PTTS_PasteTexture90(int slot, char* data, int x, int y, int w, int h, int stride);
// Mean colour of the RGBA pixels (R + G + B above 10) in the 16 x 16 window before (x, y) and
// after; 0 when none counts. The one-byte form counts bytes above 10.
void MakeBlur(unsigned char* data, int width, int height, int x, int y, int* r, int* g, int* b);
void MakeBlur(unsigned char* data, int width, int height, int x, int y, int* v);
// The largest of a, b, c, d and 0.
int compose(int a, int b, int c, int d);

// Packs the textures of the current object (world or added as TOGGLE_ADDED says) or of every
// selected object (TOGGLE_SELECTION) into one atlas in a free slot and remaps the objects to it.
// The slot, or -1 with a message when the objects use no texture or no slot is free.
int PackTexturesToSingle();
