// Reduction and re-texturing of scanned meshes: a lighter or rebuilt mesh, then a new texture
// transferred from the surface as it was (GenerateTextureFromVerticesColorRef). Commands of the
// editor's command worker; the bit-grid and generator-face tests beside them serve nothing yet.
#pragma once

#include <cstdint>

class CObject3D;
class CGenerator;

// A new object: `object` reduced to about `percent` % of its faces (mode 1: the edge variant of
// the simplifier; -666: not reduced, and then bump maps switched off), welded, re-textured from
// `object` and given its name, placement, settings, kind and group. `object` is not freed; its
// face tags and selection marks are cleared. "Processing can take long time." above 131,072
// faces of a reduction; "Object is obsolete with this triangulation." when no texture could be
// made (the object is returned all the same). Null, what it built freed, when the editor's
// command is cancelled (pointcloud/cancel.h); the two-halves forms below likewise.
CObject3D* ReModelizeObjectReduce(CObject3D* object, int percent, int mode);
// The same on two halves of the object split at its origin along its longest axis (z, else y,
// else x), appended.
CObject3D* ReModelizeObjectReduceTwice(CObject3D* object, int percent, int mode);
// The same on the two halves of the selected faces (selection mark tag2), the other faces kept
// as they are in front.
CObject3D* ReModelizeObjectReduceTwiceSelected(CObject3D* object, int percent, int mode);
// A welded copy of `object` re-textured from `reference`; without reference, from the edited
// scene's added objects by ray casting (the copy placed at the origin for the transfer, turned
// inside out for kind 0 and back). "Object is obsolete with this triangulation" on failure.
CObject3D* ReModelizeObjectPrev(CObject3D* object, CObject3D* reference);

// Bit (x, y) of a w x w bit grid (bit x + y w, lowest bit first in each byte), or 666 when
// x + y w is not below w x w.
int HASHGET(unsigned char* bits, uint64_t x, uint64_t y, uint64_t w);
// Sets that bit; nothing outside the grid.
void HASHSET(unsigned char* bits, uint64_t x, uint64_t y, uint64_t w);
// Whether some face of the generator uses a, b or c (but face `skip`).
bool SommetCommun(CGenerator* g, int a, int b, int c);
bool SommetCommun(CGenerator* g, int a, int b, int c, int skip);
// With fa the last face using a, fb the last other one using b and fc the last other than both
// using c (-1 for none): whether the three are pairwise different.
bool SommetCommunDisjoint(CGenerator* g, int a, int b, int c);
