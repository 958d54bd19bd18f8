// Grid clustering retriangulation of a dense textured mesh (a scan): vertices clustered on a
// 256 x 256 x 256 grid over the object's box, the first vertex of a cell representing it. Faces
// whose vertices all represent their cells stay; every other face is rebuilt between the
// representatives of its vertices' cells, on three vertices of its own, with a 2 x 2 texel patch
// of its old texture in a new texture. Texel address of a mapping (u, v) in a W x H texture:
// x = int(W u) mod W, y = int(H v) mod H, taken positive (4 bytes r, g, b, a per texel).
#pragma once

class CObject3D;
class CVertex;

// Retriangulates the object in place; the new texture goes into the scene's first free texture
// slot. An axis without extent is cell 0; the arrays take what is needed. With no free slot the
// object is left as it is; a first face whose texture holds no pixels reads as white. When no
// face is rebuilt no slot is taken (the vertex colours still change).
void Delaunay(CObject3D* obj);
// The texel of scene texture `slot` at (u, v) into r, g, b (0..255); 255 each when the slot
// holds no pixels.
void ColorTex(int slot, float u, float v, int* r, int* g, int* b);
// Writes (r, g, b, 255) at the vertex's mapping into scene texture `slot` (nothing when it holds
// no pixels).
void SetTex(int slot, int r, int g, int b, CVertex* vertex);
